#include "skin/SkinForm.h"
#include "skin/SkinManager.h"

namespace velmo {

// Message handling is not built yet: the window keeps its own answers.
void TWndSkinForm::WndProc(vcl::TMessage& Message) {
    if (Message.Msg == SM_SKINSTART) {
        SkinStart();
        Message.Result = 0;
        return;
    }
    Message.Result = CallWindowProcW(FPrevWndProc, Hwnd, Message.Msg, Message.WParam, Message.LParam);
}
void TWndSkinForm::FormProc(vcl::TMessage& Message) {
    if (OldWndProc) OldWndProc(Message);
}
void TWndSkinForm::MDIClientProc(vcl::TMessage& Message) {
    Message.Result = CallWindowProcW(FMDIWndProc, ClientHwnd, Message.Msg, Message.WParam, Message.LParam);
}
void TWndSkinForm::FitToSkin(bool) {}
void TWndSkinForm::ReadWindowState() {}

}  // namespace velmo
