// The skinned window's message handling: the replaced window procedure in
// its three stages, the runtime form's hook, the MDI client's hook, and the
// geometry of the skinned frame (client rectangle, hit testing, fitting the
// window around its client area).
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/fonts/DCText.h"
#include "platform/gdi/DC.h"
#include "platform/text/AnsiCodePage.h"
#include "platform/ui/Menus.h"
#include "platform/ui/components/Forms.h"
#include "skin/SkinComponent.h"
#include "skin/SkinControl.h"
#include "skin/SkinForm.h"
#include "skin/SkinManager.h"

namespace velmo {

namespace skinformproc {
namespace {

constexpr UINT WM_SKINCHANGED = 0x3401;
constexpr UINT WM_SKINREPAINT = 0x3502;
constexpr UINT WM_MDIREDRAWFRAME = 0x3516;
constexpr UINT WM_REBUILDSCROLLBAR = 0x3517;
constexpr UINT WM_MENUBARPOPUP = 0x3518;
constexpr UINT WM_PAINTINTODC = 0xBC4B;
constexpr UINT WM_ISSKINNED = 0xBC4D;
constexpr UINT WM_SKINFINISHED = 0xBC4E;
constexpr UINT WM_SYSCAPTIONDRAW = 0x00AE;
constexpr LPARAM SkinKey = 0x41A2;
constexpr UINT SC_KEYMENU_ = 0xF100;

DWORD StyleOf(HWND Wnd) { return DWORD(GetWindowLongW(Wnd, GWL_STYLE)); }

int SignExtend16(uint32_t V) { return int(int16_t(uint16_t(V & 0xFFFF))); }

// The system commands a WM_COMMAND may carry by mistake of its sender.
bool IsFrameCommand(UINT Code) {
    switch (Code) {
        case SC_SIZE:
        case SC_MOVE:
        case SC_MINIMIZE:
        case SC_MAXIMIZE:
        case SC_NEXTWINDOW:
        case SC_PREVWINDOW:
        case SC_CLOSE:
        case SC_RESTORE:
            return true;
        default:
            return false;
    }
}

}  // namespace
}  // namespace skinformproc

using namespace skinformproc;

void TWndSkinForm::CallDefault(vcl::TMessage& Message) {
    Message.Result =
        CallWindowProcW(FPrevWndProc, Hwnd, Message.Msg, Message.WParam, Message.LParam);
}

POINT TWndSkinForm::ScreenToWindow(int X, int Y) {
    POINT P{X, Y};
    ScreenToClient(Hwnd, &P);
    if (FormStyle == sfsMDIChild && Windowstate == swsMin) return P;
    P.x += bw.left;
    P.y += bw.top + MenuHeight;
    return P;
}

bool TWndSkinForm::MDIChildMax() {
    if (FormStyle != sfsMDIform || !ClientHwnd) return false;
    HWND Child = HWND(SendMessageW(ClientHwnd, WM_MDIGETACTIVE, 0, 0));
    return Child && IsZoomed(Child);
}

void TWndSkinForm::ReadWindowState() {
    WINDOWPLACEMENT P;
    if (!GetWindowPlacement(Hwnd, &P)) return;
    switch (P.showCmd) {
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE:
            Windowstate = swsMin;
            break;
        case SW_SHOWMAXIMIZED:
            Windowstate = swsMax;
            break;
        default:
            Windowstate = swsNormal;
    }
}

void TWndSkinForm::WndProc(vcl::TMessage& Message) {
    // Until the start message the frame is the system's, but it must not be
    // painted over the window the skinned frame is about to take.
    if (Skinstate == 0 && Message.Msg == WM_NCPAINT) {
        Message.Result = 0;
        return;
    }
    const bool MDIChild = FormStyle == sfsMDIChild;

    // Stage 1: every skinned window.
    bool Carry = false;
    switch (Message.Msg) {
        case WM_ERASEBKGND:
            CallDefault(Message);
            if (!FForm && fsd && fsd->BGBrush) {
                RECT R{};
                GetClientRect(Hwnd, &R);
                FillRect(HDC(Message.WParam), &R, fsd->BGBrush);
                Message.Result = 1;
            }
            return;
        case WM_NCDESTROY:
            Skinstate = 4;
            {
                // The window procedure is given back before the call goes on:
                // remember where to. Whoever hears of the window's end may free
                // this skinner meanwhile.
                const WNDPROC Prev = FPrevWndProc;
                const HWND Wnd = Hwnd;
                const std::weak_ptr<int> Life = FMenuHandlerLife;
                UnSubclass3();
                Message.Result =
                    CallWindowProcW(Prev, Wnd, Message.Msg, Message.WParam, Message.LParam);
                if (Life.expired()) return;
            }
            Skinstate = 6;
            return;
        case WM_NCACTIVATE:
            if (Skinstate == 0 && !MDIChild) {
                Message.Result = 0;
                return;
            }
            if (!sMainMenu) {
                CallDefault(Message);
                return;
            }
            Carry = true;
            break;
        case WM_SYSCAPTIONDRAW:
            Message.Result = 0;
            return;
        case WM_INITMENUPOPUP:
            if (SkinManager) SkinManager->menutype = HMENU(Message.WParam) == hsysmenu ? 2 : 1;
            CallDefault(Message);
            return;
        case WM_CTLCOLORBTN:
            CallDefault(Message);
            if (!FForm) SetBkMode(HDC(Message.WParam), TRANSPARENT);
            return;
        case WM_CTLCOLORSTATIC:
            CallDefault(Message);
            if (!FForm) {
                SetBkMode(HDC(Message.WParam), TRANSPARENT);
                if (fsd && fsd->BGBrush) Message.Result = LRESULT(fsd->BGBrush);
            }
            return;
        case SM_SKINSTART:
            SkinStart();
            Message.Result = 0;
            return;
        case WM_REBUILDSCROLLBAR:
            RebuildScrollbar(HWND(Message.WParam));
            Message.Result = 0;
            return;
        case SM_SKINQUERY:
            Message.Result = 1;
            PostMessageW(Hwnd, WM_SKINFINISHED, 0, SkinKey);
            return;
        default:
            if (!sMainMenu) {
                CallDefault(Message);
                return;
            }
            Carry = true;
    }

    // A child window (other than an MDI child) keeps the system's frame.
    if ((StyleOf(Hwnd) & WS_CHILD) && !MDIChild) {
        CallDefault(Message);
        return;
    }

    // Stage 2: state bookkeeping of a skinned frame.
    Carry = false;
    switch (Message.Msg) {
        case WM_SIZE:
            SizeHandler(Message);
            break;
        case WM_ACTIVATE:
        case WM_NCACTIVATE:
            FWindowActive = (Message.WParam & 0xFF) != 0;
            Carry = true;
            break;
        case WM_GETMINMAXINFO:
            CallDefault(Message);
            ReadWindowState();
            break;
        case WM_WINDOWPOSCHANGED:
            ReadWindowState();
            CallDefault(Message);
            break;
        case WM_SETICON:
            CallDefault(Message);
            RebuildIconBmp();
            break;
        case WM_COMMAND: {
            const UINT Code = UINT(Message.WParam & 0xFFFF);
            if (IsFrameCommand(Code))
                PostMessageW(Hwnd, WM_SYSCOMMAND, Code, 0);
            else
                CallDefault(Message);
            break;
        }
        case WM_SYSCOMMAND:
            SysCommandHandler(Message);
            break;
        case WM_MENUBARPOPUP: {
            const POINT P = ScreenToWindow(SignExtend16(uint32_t(Message.LParam)),
                                           SignExtend16(uint32_t(Message.LParam) >> 16));
            MenuBarOpenAt(P);
            Message.Msg = 0;
            Message.Result = 0;
            break;
        }
        case vcl::CM_MENUCHANGED: {
            const bool Saved = fsd ? fsd->MenuMsg : true;
            if (fsd) fsd->MenuMsg = false;
            CallDefault(Message);
            if (fsd) fsd->MenuMsg = Saved;
            if (HMENU M = GetMenu(Hwnd)) {
                if (menu && fsd && fsd->MenuUpdate()) MenuBarUpdate(M);
                SetMenu(Hwnd, nullptr);
            }
            break;
        }
        default:
            Carry = true;
    }

    // Stage 3: the skinned frame's geometry and painting.
    if (Skinstate == 0 || (MDIChild && Windowstate == swsMax)) {
        if (Carry) CallDefault(Message);
        return;
    }
    switch (Message.Msg) {
        case WM_SIZE:
            SizeHandler(Message);
            break;
        case WM_DRAWITEM:
            WMDrawItem(Message);
            break;
        case WM_MEASUREITEM:
            WMMeasureItem(Message);
            break;
        case WM_MENUSELECT:
            // The layer tells the owner window of the selection rather than
            // the message filter: the menu bar's right-to-left exchange and
            // its submenu rule follow it here.
            MenuSelect(Message.WParam, Message.LParam);
            CallDefault(Message);
            break;
        case WM_WINDOWPOSCHANGING:
            CallDefault(Message);
            break;
        case WM_NCCALCSIZE:
            NCCalcSize(Message);
            break;
        case WM_NCHITTEST:
            NCHitTest(Message);
            break;
        case WM_NCPAINT:
            NCPaint(Message);
            break;
        case WM_NCACTIVATE:
            NCActivate(Message);
            break;
        case WM_NCMOUSEMOVE:
        case WM_NCLBUTTONDOWN:
        case WM_NCLBUTTONUP:
        case WM_NCLBUTTONDBLCLK:
        case WM_NCRBUTTONDOWN:
            NCMouse(Message);
            break;
        case WM_SKINREPAINT:
            PaintFrame(nullptr);
            Message.Result = 0;
            break;
        default:
            if (Carry) CallDefault(Message);
    }
}

void TWndSkinForm::SizeHandler(vcl::TMessage& Message) {
    CallDefault(Message);
    switch (Message.WParam) {
        case 0:
            Windowstate = swsNormal;
            break;
        case 1:
            Windowstate = swsMin;
            break;
        case 2:
            Windowstate = swsMax;
            break;
        default:
            break;
    }
    if (Windowstate == swsMin) return;
    if (FormStyle == sfsMDIChild &&
        (Windowstate != swsNormal || (SkinManager && SkinManager->MDIMax)))
        return;
    if (Skinstate == 1 || Skinstate == 3) Cropwindow();
}

void TWndSkinForm::SysCommandHandler(vcl::TMessage& Message) {
    const UINT Cmd = UINT(Message.WParam & 0xFFF0);
    if (Cmd == SC_KEYMENU_ && !fInMenu) {
        const WPARAM Key = Message.LParam;
        if (Key == ' ') {
            PopSysMenu(bw.left, bw.top + MenuHeight);  // the client origin
        } else if (Key != '-' && !GetCapture()) {
            if (MenuBarKey(Key)) {
                Message.Result = 1;
                return;
            }
        }
    }
    const bool MDIChild = FormStyle == sfsMDIChild;
    switch (Cmd) {
        case SC_MINIMIZE:
            Windowstate = swsMin;
            if (MDIChild) EnableSysbtn(true);
            break;
        case SC_MAXIMIZE:
            Windowstate = swsMax;
            break;
        case SC_RESTORE:
            Windowstate = swsNormal;
            if (MDIChild) {
                EnableSysbtn(false);
                if (SkinManager && SkinManager->MDIMax) SkinManager->MDIMax = false;
            }
            break;
        default:
            break;
    }
    CallDefault(Message);
}

void TWndSkinForm::NCCalcSize(vcl::TMessage& Message) {
    CallDefault(Message);
    if (Message.WParam == 0) {
        Message.Result = 0;
        return;
    }
    auto* P = reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam);
    if (!P) return;
    if ((FormStyle == sfsMDIChild && Windowstate != swsNormal) || FormBorder == sbsNone) {
        P->rgrc[1] = P->rgrc[0];
        Message.Result = WVR_VALIDRECTS;
        return;
    }
    if (!P->lppos) return;
    const WINDOWPOS& W = *P->lppos;
    RECT& R = P->rgrc[0];
    R.left = W.x + bw.left;
    R.top = W.y + bw.top + MenuHeight;
    R.right = W.x + W.cx - bw.right;
    R.bottom = W.y + W.cy - bw.bottom;
    // A frame wider than the window leaves an empty client, never an
    // inverted one.
    R.right = std::max(R.right, R.left);
    R.bottom = std::max(R.bottom, R.top);
    P->rgrc[1] = R;
    Message.Result = WVR_VALIDRECTS;
    done = true;
}

void TWndSkinForm::NCHitTest(vcl::TMessage& Message) {
    CallDefault(Message);
    if (Message.Result != HTNOWHERE && Message.Result != HTCAPTION) return;
    const POINT P = ScreenToWindow(SignExtend16(uint32_t(Message.LParam)),
                                   SignExtend16(uint32_t(Message.LParam) >> 16));
    if (P.y > 3) Message.Result = HTCAPTION;
    if (P.y > bw.top && MenuHeight > 0) Message.Result = HTMENU;
}

void TWndSkinForm::NCPaint(vcl::TMessage& Message) {
    ShowSysMenuStyle(true);
    Message.Result = 0;
    if (!fsd || !fsd->MenuMsg) return;
    if ((FormStyle == sfsMDIChild && Windowstate == swsMax) || FormBorder == sbsNone) {
        CallDefault(Message);
        return;
    }
    PaintFrame(nullptr);
}

void TWndSkinForm::NCActivate(vcl::TMessage& Message) {
    FWindowActive = (Message.WParam & 0xFF) != 0;
    if (timer) timer->SetEnabled(FWindowActive);
    if (FormStyle == sfsMDIform && ClientHwnd)
        SendMessageW(ClientHwnd, WM_NCACTIVATE, Message.WParam, 0);
    if (FormStyle == sfsMDIChild) CallDefault(Message);
    if (!(FormStyle == sfsMDIChild && Windowstate == swsMax)) PaintFrame(nullptr);
    Message.Result = 1;
}

void TWndSkinForm::FormProc(vcl::TMessage& Message) {
    done2 = false;
    auto Forward = [&] {
        if (OldWndProc) OldWndProc(Message);
    };
    switch (Message.Msg) {
        case WM_SETTEXT:
            Forward();
            if (IsWindowVisible(Hwnd)) {
                if (Windowstate == swsMax && SkinManager && SkinManager->clienthwnd)
                    PostMessageW(SkinManager->clienthwnd, WM_MDIREDRAWFRAME, WPARAM(Hwnd), 0);
                if (Windowstate == swsMin)
                    PaintFrame(nullptr);
                else
                    Refresh();
            }
            done2 = true;
            return;
        case WM_SKINCHANGED:
            SkinChange();
            done = true;
            return;
        case vcl::CM_DIALOGCHAR:
            MenuBarDialogChar(Message);
            return;
        case WM_PAINTINTODC:
            if (Message.LParam == SkinKey) {
                if (Message.WParam) PaintFrame(HDC(Message.WParam));
                Message.Result = SkinKey;
            }
            return;
        case WM_ISSKINNED:
            Message.Result = Message.LParam == SkinKey ? SkinKey : 1;
            return;
        default:
            Forward();
    }
}

void TWndSkinForm::MDIClientProc(vcl::TMessage& Message) {
    auto Forward = [&] {
        Message.Result =
            CallWindowProcW(FMDIWndProc, ClientHwnd, Message.Msg, Message.WParam, Message.LParam);
    };
    switch (Message.Msg) {
        case WM_NCDESTROY: {
            Forward();
            // The client goes: its procedure goes back, the hook is freed.
            if (FMDIObjectInst) {
                SetWindowLongW(ClientHwnd, GWL_WNDPROC, LONG_PTR(FMDIWndProc));
                FreeObjectInstance(reinterpret_cast<WNDPROC>(FMDIObjectInst));
                FMDIObjectInst = nullptr;
            }
            return;
        }
        case WM_NCCALCSIZE:
            if (sMainMenu && fsd && !fsd->Options().Contains(xoMDIScrollbar))
                SetWindowLongW(ClientHwnd, GWL_STYLE,
                               LONG_PTR(StyleOf(ClientHwnd) & ~DWORD(WS_HSCROLL | WS_VSCROLL)));
            Forward();
            return;
        case WM_MDICREATE:
            if (fsd) fsd->SetMenuUpdate(false);
            Forward();
            return;
        case WM_MDIDESTROY: {
            Forward();
            if (!sMainMenu) return;
            if (SkinManager) SkinManager->MDIMax = MDIChildMax();
            const HWND Active = HWND(SendMessageW(ClientHwnd, WM_MDIGETACTIVE, 0, 0));
            if (!Active && menu && fsd) {
                fsd->SetMenuUpdate(menuauto);
                MenuBarUpdate(GetMenu(Hwnd));
            }
            return;
        }
        case WM_MDITILE:
        case WM_MDICASCADE:
            if (sMainMenu && SkinManager && SkinManager->MDIMax) SkinManager->MDIMax = false;
            Forward();
            return;
        case WM_MDISETMENU:
            Forward();
            if (!sMainMenu) return;
            if (Message.WParam && menu) MenuBarUpdate(HMENU(Message.WParam));
            SetMenu(Hwnd, nullptr);
            return;
        case WM_MDIREDRAWFRAME:
            RedrawWindow(Hwnd, nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
            Message.Result = 0;
            return;
        default:
            Forward();
    }
}

void TWndSkinForm::FitToSkin(bool FromWindow) {
    if (!IsWindow(Hwnd)) return;
    if (Windowstate == swsMax) {
        Refresh();
        return;
    }
    if (ismessagebox || Skinstate == 3) GetClientRect(Hwnd, &fClientRect);
    int Width = fClientRect.right + bw.left + bw.right;
    if (FromWindow) {
        GetClientRect(Hwnd, &fClientRect);
    } else if (FForm) {
        Width = FForm->ClientWidth() + bw.left + bw.right;
        fClientRect.bottom = FForm->ClientHeight() - (FormStyle == sfsMDIChild ? 0 : MenuHeight);
    }
    const int Height = fClientRect.bottom + bw.top + bw.bottom + MenuHeight;

    if (ismessagebox && !FromWindow) {
        caption = GetWindowTextOf(Hwnd);
        charwidth = CaptionTextWidth(caption);
        const RECT Margins = fsd && fsd->Title ? fsd->Title->r : RECT{};
        const int Needed = Margins.left + charwidth + Margins.right;
        if (Width < Needed) {
            // The children move right together and keep their z-order, which
            // is the dialog's Tab order.
            const int Shift = (Needed - Width) / 2;
            std::vector<HWND> Children;
            for (HWND C = GetTopWindow(Hwnd); C && Children.size() < 10000;
                 C = GetWindow(C, GW_HWNDNEXT))
                Children.push_back(C);
            for (HWND C : Children) {
                RECT R{};
                GetWindowRect(C, &R);
                POINT P{R.left, R.top};
                ScreenToClient(Hwnd, &P);
                SetWindowPos(C, nullptr, P.x + Shift, P.y, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSENDCHANGING |
                                 SWP_NOOWNERZORDER);
            }
            Width = Needed;
        }
    }
    SetWindowPos(Hwnd, nullptr, 0, 0, Width, Height,
                 SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE);
}

std::u16string TWndSkinForm::GetWindowTextOf(HWND Wnd) {
    if (isunicode) {
        std::u16string S(1001, u'\0');
        const int N = GetWindowTextW(Wnd, S.data(), 1000);
        S.resize(size_t(std::clamp(N, 0, 1000)));
        return S;
    }
    std::string A(1001, '\0');
    const LRESULT N = SendMessageW(Wnd, WM_GETTEXT, 1000, LPARAM(A.data()));
    A.resize(size_t(std::clamp<LRESULT>(N, 0, 1000)));
    return AnsiToWide(A);
}

int TWndSkinForm::CaptionTextWidth(const std::u16string& Text) {
    TBitmap Scratch(1, 1);
    vcl::TCanvas C;
    C.SetHandle(Scratch.Canvas().Handle());
    if (CaptionFont) C.Font().Assign(*CaptionFont);
    RECT R{0, 0, 0, 0};
    SkinDrawText(C.TextHandle(), Text, R, DT_CALCRECT | DT_NOCLIP | DT_NOPREFIX | DT_SINGLELINE);
    C.SetHandle(nullptr);
    return R.right - R.left;
}

}  // namespace velmo
