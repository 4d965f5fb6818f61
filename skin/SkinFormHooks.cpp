// Where the caption buttons, the skinned system menu and the menu bar come
// in to the skinned window's message handling. Until they are built these
// keep the window's own behaviour: the non-client mouse goes on to the
// previous procedure, no skinned popup opens and the menu bar draws nothing.
#include "skin/SkinForm.h"

namespace velmo {

// --- Caption buttons and system menu ---------------------------------------------

void TWndSkinForm::NCMouse(vcl::TMessage& Message) { CallDefault(Message); }
void TWndSkinForm::PopSysMenu(int, int) {}

// --- Menu bar ----------------------------------------------------------------------

bool TWndSkinForm::MenuBarKey(WPARAM) { return false; }
void TWndSkinForm::MenuBarOpenAt(POINT) {}
void TWndSkinForm::MenuBarUpdate(HMENU) {}
void TWndSkinForm::MenuBarDialogChar(vcl::TMessage& Message) {
    if (OldWndProc) OldWndProc(Message);
}
void TWndSkinForm::DrawMenuBar(HDC) {}

}  // namespace velmo
