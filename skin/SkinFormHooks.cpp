// Where the caption buttons, the skinned system menu and the menu bar come
// in to the skinned window's message handling.
#include "skin/SkinForm.h"
#include "skin/SkinMenuBar.h"

namespace velmo {

// --- Caption buttons and system menu ---------------------------------------------

void TWndSkinForm::NCMouse(vcl::TMessage& Message) {
    switch (Message.Msg) {
        case WM_NCMOUSEMOVE:
            WMNCMouseMove(Message);
            break;
        case WM_NCLBUTTONDOWN:
            WMNCLButtonDown(Message);
            break;
        case WM_NCLBUTTONUP:
            WMNCLButtonUp(Message);
            break;
        case WM_NCLBUTTONDBLCLK:
            WMNCLButtonDblClk(Message);
            break;
        case WM_NCRBUTTONDOWN:
            WMNCRButtonDown(Message);
            break;
        default:
            CallDefault(Message);
            break;
    }
}

void TWndSkinForm::PopSysMenu(int X, int Y) {
    RECT W{};
    GetWindowRect(Hwnd, &W);
    PopupSysMenu(POINT{X + W.left, Y + W.top});
}

// --- Menu bar ----------------------------------------------------------------------

bool TWndSkinForm::MenuBarKey(WPARAM Key) {
    vcl::TMessage M{WM_SYSCOMMAND, SC_KEYMENU, LPARAM(Key), 0};
    return KeyMenu(M);
}

void TWndSkinForm::MenuBarOpenAt(POINT P) {
    if (menu) CheckMenu(menu->FindBtn(P));
}

void TWndSkinForm::MenuBarUpdate(HMENU M) {
    if (!menu) return;
    if (M) menu->hmenu = M;
    menu->UpdataBtn();
}

void TWndSkinForm::MenuBarDialogChar(vcl::TMessage& Message) { DialogChar(Message); }

void TWndSkinForm::DrawMenuBar(HDC Dc) {
    if (menu) menu->DrawMenu(Dc, RECT{bw.left, bw.top, fwidth - bw.right, bw.top + MenuHeight});
}

}  // namespace velmo
