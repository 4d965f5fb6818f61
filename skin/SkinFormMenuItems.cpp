#include "skin/SkinForm.h"

namespace velmo {

// Owner drawing of menu items is not built yet: menus keep the system's look.
void TWndSkinForm::InitPopMenu(vcl::TWinControl*, bool, bool) {}
void TWndSkinForm::InitMainMenu(vcl::TWinControl*, bool, bool) {}
void TWndSkinForm::SetMenuItemDraw(vcl::TMenuItem*, bool) {}

}  // namespace velmo
