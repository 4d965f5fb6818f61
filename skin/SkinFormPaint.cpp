#include "skin/SkinForm.h"

namespace velmo {

// Frame painting is not built yet: the window keeps the system's frame.
void TWndSkinForm::Cropwindow() {}
void TWndSkinForm::Uncropwindow() {}

}  // namespace velmo
