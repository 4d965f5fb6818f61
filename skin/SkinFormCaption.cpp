// Caption buttons of a skinned window (the hot-object protocol, their
// actions and hints), the non-client mouse messages that drive them and the
// menu-bar buttons, and the skinned system menu.
#include <algorithm>
#include <memory>
#include <string>
#include <type_traits>

#include "platform/ui/Menus.h"
#include "platform/ui/components/Forms.h"
#include "platform/ui/components/Graphics.h"
#include "platform/ui/components/Menus.h"
#include "skin/SkinDraw.h"
#include "skin/SkinForm.h"
#include "skin/SkinManager.h"
#include "skin/SkinMenuBar.h"
#include "skin/SkinMenuItems.h"
#include "skin/SkinSysButton.h"

namespace velmo {

namespace skincaption {
namespace {

constexpr UINT WM_SKINBUTTONACTION = 0x3514;
constexpr int SysMenuTag = 33333;

POINT PointOf(LPARAM L) { return POINT{GET_X_LPARAM(L), GET_Y_LPARAM(L)}; }

bool Contains(const RECT& R, POINT P) {
    return P.x >= R.left && P.x < R.right && P.y >= R.top && P.y < R.bottom;
}

bool IsIconAction(int Action) { return Action == 3 || Action == 11; }

// True on the systems whose system menu is the fixed one (NT before 5).
bool OldSystem() {
    const DWORD Version = WinVersion ? WinVersion : GetVersion();
    return IsNT && int(Version & 0xFF) < 5;
}

// The window's system menu. The skinned frame takes WS_SYSMENU off the
// window so that the system draws no buttons of its own, and the window
// layer then answers no system menu: the one taken when skinning started
// serves.
HMENU SystemMenuOf(const TWndSkinForm& F) {
    if (HMENU M = GetSystemMenu(F.Hwnd, FALSE)) return M;
    return F.hsysmenu && IsMenu(F.hsysmenu) ? F.hsysmenu : nullptr;
}

}  // namespace
}  // namespace skincaption

// --- The hot-object protocol ---------------------------------------------------------

// The frame painter places a button through the same fields the protocol
// reads: a button class declaring fields of its own under these names would
// hide them and split the two.
static_assert(std::is_same_v<decltype(&TWinSysButton::bounds), RECT TNCObject::*>);
static_assert(std::is_same_v<decltype(&TWinSysButton::visible), bool TNCObject::*>);
static_assert(std::is_same_v<decltype(&TWinSysButton::enabled), bool TNCObject::*>);
static_assert(std::is_same_v<decltype(&TWinSysButton::state), int TNCObject::*>);
static_assert(std::is_same_v<decltype(&TWinSysButton::SF), TWndSkinForm * TNCObject::*>);
static_assert(std::is_same_v<decltype(&TMenuBtn::bounds), RECT TNCObject::*>);
static_assert(std::is_same_v<decltype(&TMenuBtn::visible), bool TNCObject::*>);

void TNCObject::MouseDown() {
    if (SF && SF->ActiveBtn && SF->ActiveBtn != this) SF->ActiveBtn->MouseLeave();
    if (!visible || !SF) return;
    SF->ActiveBtn = this;
    state = stPressed;
    Draw();
}

void TNCObject::MouseUp() {
    if (!visible) return;
    state = stHot;
    Draw();
}

void TNCObject::MouseEnter() {
    if (!SF || SF->ActiveBtn == this) return;
    if (SF->ActiveBtn) SF->ActiveBtn->MouseLeave();
    if (!visible) return;
    SF->ActiveBtn = this;
    state = stHot;
    Draw();
}

void TNCObject::MouseLeave() {
    if (!visible || !SF) return;
    SF->ActiveBtn = nullptr;
    state = stNormal;
    Draw();
    SF->HideCaptionHint();
}

void TWinSysButton::Draw() {
    if (SF) SF->DrawSysButton(this, state);
}

// --- Drawing -------------------------------------------------------------------------

void TWndSkinForm::DrawSysButton(TWinSysButton* Button, int State) {
    if (!Button || !Button->data || !IsWindow(Hwnd)) return;
    TDataSkinSysButton& D = *Button->data;
    if (D.Map.Empty()) return;
    const RECT& B = Button->bounds;
    if (B.right <= B.left || B.bottom <= B.top) return;
    // A strip whose frame count is 0 counts as one frame; a state the strip
    // has no frame for shows the normal frame.
    const int N = D.Frames();
    int Frame = State;
    if (!Button->enabled)
        Frame = N > 3 ? 4 : 1;
    else if (State == TNCObject::stHot && D.Visibility == 100)
        Frame = 4;
    else if (State == TNCObject::stNormal && !FWindowActive && N > 3)
        Frame = 4;
    if (Frame < 1 || Frame > N) Frame = 1;
    HDC Dc = GetWindowDC(Hwnd);
    if (!Dc) return;
    // The new state goes over the caption as it was composed, not over the
    // state drawn before: a frame with transparent pixels would otherwise
    // keep showing the hot or pressed face it replaces.
    if (CaptionBack && !CaptionBack->Empty()) {
        const int L = std::max<int>(B.left, 0), T = std::max<int>(B.top, 0);
        const int R = std::min<int>(B.right, CaptionBack->Width());
        const int Bo = std::min<int>(B.bottom, CaptionBack->Height());
        if (R > L && Bo > T)
            BitBlt(Dc, L, T, R - L, Bo - T, CaptionBack->Canvas().Handle(), L, T, SRCCOPY);
    }
    // The icon's place shows the window's icon in every state, as the
    // caption paints it.
    if (skincaption::IsIconAction(D.Action))
        DrawFormIcon(Dc, B);
    else
        DrawSkinFrame(Dc, B, D.Map, true, N, Frame);
    ReleaseDC(Hwnd, Dc);
}

TWinSysButton* TWndSkinForm::FindSysButton(POINT P) const {
    for (TWinSysButton* B : SysBtn)
        if (B && B->visible && B->data && B->data->Action >= 0 &&
            skincaption::Contains(B->bounds, P))
            return B;
    return nullptr;
}

// --- Non-client mouse ----------------------------------------------------------------

namespace skincaption {
namespace {

// The message's screen point relative to the window's top-left.
POINT WindowPoint(HWND Wnd, LPARAM L) {
    RECT W{};
    GetWindowRect(Wnd, &W);
    const POINT S = PointOf(L);
    return POINT{S.x - W.left, S.y - W.top};
}

void Forward(TWndSkinForm& F, vcl::TMessage& M) {
    M.Result = F.FPrevWndProc ? CallWindowProcW(F.FPrevWndProc, F.Hwnd, M.Msg, M.WParam, M.LParam)
                              : DefWindowProcW(F.Hwnd, M.Msg, M.WParam, M.LParam);
}

TNCObject* ObjectAt(const TWndSkinForm& F, POINT P) {
    if (TWinSysButton* B = F.FindSysButton(P)) return B;
    return F.menu ? F.menu->FindBtn(P) : nullptr;
}

}  // namespace
}  // namespace skincaption

void TWndSkinForm::WMNCMouseMove(vcl::TMessage& Message) {
    if (!FWindowActive) {
        Message.Result = 0;
        return;
    }
    if (TNCObject* O =
            skincaption::ObjectAt(*this, skincaption::WindowPoint(Hwnd, Message.LParam))) {
        O->MouseEnter();
        Message.Result = 0;
        return;
    }
    if (ActiveBtn) {
        ActiveBtn->MouseLeave();
        ActiveBtn = nullptr;
    }
    skincaption::Forward(*this, Message);
}

void TWndSkinForm::WMNCLButtonDown(vcl::TMessage& Message) {
    HideCaptionHint();
    if (TNCObject* O =
            skincaption::ObjectAt(*this, skincaption::WindowPoint(Hwnd, Message.LParam))) {
        if (!FWindowActive) SetForegroundWindow(Hwnd);
        O->MouseDown();
        if (auto* B = dynamic_cast<TMenuBtn*>(O)) {
            // The popup runs a loop of its own, in which the window may go.
            std::weak_ptr<int> Life = FMenuHandlerLife;
            CheckMenu(B);
            if (Life.expired()) return;
            if (menu &&
                std::find(menu->Buttons.begin(), menu->Buttons.end(), B) != menu->Buttons.end())
                ActiveBtn = B;
        }
        Message.Result = 0;
        return;
    }
    if (Windowstate == swsMax && FWindowActive && Message.WParam == HTCAPTION)
        Message.WParam = HTMENU;
    skincaption::Forward(*this, Message);
}

void TWndSkinForm::WMNCLButtonUp(vcl::TMessage& Message) {
    HideCaptionHint();
    const POINT S = skincaption::PointOf(Message.LParam);
    if (TNCObject* O =
            skincaption::ObjectAt(*this, skincaption::WindowPoint(Hwnd, Message.LParam))) {
        if (auto* B = dynamic_cast<TWinSysButton*>(O); B && B == ActiveBtn) {
            std::weak_ptr<int> Life = FMenuHandlerLife;
            B->MouseUp();
            if (!Life.expired()) SysButtonClick(S.x, S.y);
        }
        Message.Result = 0;
        return;
    }
    skincaption::Forward(*this, Message);
}

void TWndSkinForm::WMNCLButtonDblClk(vcl::TMessage& Message) {
    if (TWinSysButton* B = FindSysButton(skincaption::WindowPoint(Hwnd, Message.LParam))) {
        if (skincaption::IsIconAction(B->data->Action)) {
            if (timer) timer->SetEnabled(false);
            PostMessageW(Hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        Message.Result = 0;
    } else if (Windowstate == swsMax || Windowstate == swsMin) {
        Restore();
        Message.Result = 0;
    } else if (FormIcons & (1 << sbiMax)) {
        Maximize();
        Message.Result = 0;
    } else {
        skincaption::Forward(*this, Message);
    }
    done = true;
}

void TWndSkinForm::WMNCRButtonDown(vcl::TMessage& Message) {
    HideCaptionHint();
    if (Message.WParam == HTCAPTION && FormStyle != sfsMDIChild) {
        PopupSysMenu(skincaption::PointOf(Message.LParam));
        Message.Result = 0;
        return;
    }
    skincaption::Forward(*this, Message);
}

// --- Actions -------------------------------------------------------------------------

void TWndSkinForm::SysButtonClick(int X, int Y) {
    auto* B = dynamic_cast<TWinSysButton*>(ActiveBtn);
    if (!B || !B->data) return;
    auto ToActiveChild = [this](WPARAM Command) {
        if (FormStyle != sfsMDIform || !ClientHwnd) return;
        if (HWND Child = reinterpret_cast<HWND>(SendMessageW(ClientHwnd, WM_MDIGETACTIVE, 0, 0)))
            SendMessageW(Child, WM_SYSCOMMAND, Command, 0);
    };
    switch (B->data->Action) {
        case 0:
            if (!HasCloseCommand()) return;
            if (timer) timer->SetEnabled(false);
            PostMessageW(Hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
            return;
        case 1:
        case 22:
            if (B->enabled) Maximize();
            return;
        case 2:
        case 23:
            if (B->enabled) Minimize();
            return;
        case 3:
        case 11:
        case 12:
            PopupSysMenu(POINT{X + 1, Y + 1});
            return;
        case 4:
            PostMessageW(Hwnd, WM_SYSCOMMAND, SC_CONTEXTHELP, 0);
            return;
        case 7:
        case 60:
            ToActiveChild(SC_MINIMIZE);
            return;
        case 8:
        case 61:
            ToActiveChild(SC_RESTORE);
            return;
        case 9:
        case 62:
            ToActiveChild(SC_CLOSE);
            return;
        default:
            PostMessageW(Hwnd, skincaption::WM_SKINBUTTONACTION, WPARAM(B->data->Action), 0);
            return;
    }
}

void TWndSkinForm::Maximize() {
    if (Windowstate == swsMax) {
        Restore();
        return;
    }
    if (FormStyle == sfsMDIChild && SkinManager) SkinManager->MDIMax = true;
    Windowstate = swsMax;
    PostMessageW(Hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    ActiveBtn = nullptr;
}

void TWndSkinForm::Minimize() {
    if (Windowstate == swsMin) {
        Restore();
        return;
    }
    Windowstate = swsMin;
    // The minimised window shows the system's caption: it needs its system
    // menu style back.
    if ((FormIcons & (1 << sbisystem)) && !(FormIcons & (1 << sbicaption)) && IsWindow(Hwnd))
        SetWindowLongW(Hwnd, GWL_STYLE, GetWindowLongW(Hwnd, GWL_STYLE) | LONG(WS_SYSMENU));
    PostMessageW(Hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
}

void TWndSkinForm::Restore() {
    Windowstate = swsNormal;
    PostMessageW(Hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
}

void TWndSkinForm::RestoreMDI() {
    if (FormStyle != sfsMDIform || !ClientHwnd) return;
    if (HWND Child = reinterpret_cast<HWND>(SendMessageW(ClientHwnd, WM_MDIGETACTIVE, 0, 0)))
        ShowWindow(Child, SW_RESTORE);
}

bool TWndSkinForm::HasCloseCommand() const {
    if (skincaption::OldSystem()) return true;
    HMENU M = skincaption::SystemMenuOf(*this);
    if (!M) return false;
    MENUITEMINFOW Info;
    Info.fMask = MIIM_ID;
    return GetMenuItemInfoW(M, SC_CLOSE, FALSE, &Info) != FALSE;
}

// --- The system menu -----------------------------------------------------------------

void TWndSkinForm::PopupSysMenu(POINT P) {
    if (SkinManager && SkinManager->mode != 0) return;
    const uint32_t Now = GetTickCount();
    if (DoubleTime < 0 || uint32_t(Now - poptime) > uint32_t(DoubleTime)) {
        if (SkinManager) SkinManager->menutype = 2;
        poptime = Now;
        BuildSysMenu();
        if (!sysmenu) return;
        // The popup runs a loop of its own, in which the window and this
        // skinner may go: the menu is held here until the popup is over.
        std::unique_ptr<vcl::TPopupMenu> Held(sysmenu);
        sysmenu = nullptr;
        std::weak_ptr<int> Life = FMenuHandlerLife;
        if (PopupRunner)
            PopupRunner(*Held, P.x, P.y);
        else
            Held->Popup(P.x, P.y);
        if (Life.expired()) return;
        if (!sysmenu) sysmenu = Held.release();
    } else if (ActiveBtn) {
        // The second click of a double click on the icon.
        if (timer) timer->SetEnabled(false);
        PostMessageW(Hwnd, WM_CLOSE, 0, 0);
    }
}

namespace skincaption {
namespace {

vcl::TPopupMenu* NewSysMenu(TWndSkinForm& F) {
    // Freed by the skinner itself, never with it by ownership, so that a
    // popup still showing it outlives the skinner.
    auto* M = new vcl::TPopupMenu(nullptr);
    M->SetTag(SysMenuTag);
    M->SetOwnerDraw(true);
    if (F.fsd) M->SetImages(F.fsd->bmpmenu.get());
    return M;
}

void GiveHandlers(TWndSkinForm& F, vcl::TMenuItem* Item) {
    Item->OnDrawItem = skinmenuitems::DrawHandler(F);
    Item->OnMeasureItem = skinmenuitems::MeasureHandler(F, true);
}

}  // namespace
}  // namespace skincaption

void TWndSkinForm::BuildSysMenu() {
    delete sysmenu;
    sysmenu = nullptr;
    if (skincaption::OldSystem()) {
        BuildFixedSysMenu();
        return;
    }
    HMENU H = skincaption::SystemMenuOf(*this);
    if (!H) return;
    sysmenu = skincaption::NewSysMenu(*this);
    const bool Max = Windowstate == swsMax, Min = Windowstate == swsMin;
    const int Count = GetMenuItemCount(H);
    for (int I = 0; I < Count; ++I) {
        char16_t Buf[81] = {};
        MENUITEMINFOW Info;
        Info.fMask = MIIM_STATE | MIIM_ID | MIIM_STRING;
        Info.dwTypeData = Buf;
        Info.cch = 80;
        if (!GetMenuItemInfoW(H, UINT(I), TRUE, &Info)) continue;
        std::u16string Text(Buf, std::min<size_t>(Info.cch, 80));
        Text.resize(std::char_traits<char16_t>::length(Text.c_str()));
        // The key that the item names after a tab is shown as the item's
        // shortcut.
        vcl::TShortCut Key = 0;
        if (const size_t Tab = Text.find(u'\t'); Tab != std::u16string::npos) {
            Key = vcl::TextToShortCut(std::u16string_view(Text).substr(Tab + 1));
            Text.resize(Tab);
        }
        auto* Item = new vcl::TMenuItem(sysmenu);
        Item->SetCaption(Text.empty() ? u"-" : Text);
        Item->SetTag(intptr_t(Info.wID));
        Item->SetShortCut(Key);
        const bool AsMenu = Info.fState != MFS_GRAYED;
        int Image = -1;
        bool Enabled = AsMenu;
        switch (Info.wID) {
            case SC_SIZE:
            case SC_MOVE:
                Enabled = !Max;
                break;
            case SC_MINIMIZE:
                Image = 2;
                Enabled = !Min && (FormIcons & (1 << sbiMin));
                break;
            case SC_MAXIMIZE:
                Image = 1;
                Enabled = !Max && (FormIcons & (1 << sbiMax));
                break;
            case SC_CLOSE:
                Image = 3;
                break;
            case SC_RESTORE:
                Image = 0;
                Enabled = Max || Min;
                break;
            default:
                break;
        }
        Item->SetImageIndex(Image);
        Item->SetEnabled(Enabled);
        if (Info.fState & MFS_CHECKED) Item->SetChecked(true);
        const HWND Wnd = Hwnd;
        Item->OnClick = [Wnd](vcl::TObject* Sender) {
            if (auto* It = dynamic_cast<vcl::TMenuItem*>(Sender))
                PostMessageW(Wnd, WM_SYSCOMMAND, WPARAM(It->Tag()), 0);
        };
        skincaption::GiveHandlers(*this, Item);
        sysmenu->Items()->Add(Item);
    }
}

void TWndSkinForm::BuildFixedSysMenu() {
    delete sysmenu;
    sysmenu = skincaption::NewSysMenu(*this);
    AddSysMenuitem(u" Restore ", 0);
    if (FormIcons & (1 << sbiMax)) AddSysMenuitem(u" Maximize ", 1);
    if (FormIcons & (1 << sbiMin)) AddSysMenuitem(u" Minimize ", 2);
    AddSysMenuitem(u"-", 100);
    AddSysMenuitem(u" Close ", 3);
}

void TWndSkinForm::AddSysMenuitem(const std::u16string& acaption, int action) {
    if (!sysmenu) return;
    auto* Item = new vcl::TMenuItem(sysmenu);
    Item->SetCaption(acaption);
    Item->SetTag(action);
    Item->SetImageIndex(action);
    skincaption::GiveHandlers(*this, Item);
    if (action == 3) Item->SetShortCut(vcl::TextToShortCut(u"ALT+F4"));
    std::weak_ptr<int> Life = FMenuHandlerLife;
    Item->OnClick = [this, Life](vcl::TObject* Sender) {
        auto* It = dynamic_cast<vcl::TMenuItem*>(Sender);
        if (!It || Life.expired()) return;
        switch (It->Tag()) {
            case 0:
                Restore();
                break;
            case 1:
                Maximize();
                break;
            case 2:
                Minimize();
                break;
            case 3:
                if (timer) timer->SetEnabled(false);
                PostMessageW(Hwnd, WM_CLOSE, 0, 0);
                break;
            default:
                break;
        }
    };
    sysmenu->Items()->Add(Item);
}

// --- Hints ---------------------------------------------------------------------------

std::u16string TWndSkinForm::ButtonHint(int Action) {
    switch (Action) {
        case 0:
        case 9:
        case 62:
            return u"Close";
        case 1:
        case 22:
            return u"Maximize";
        case 2:
        case 7:
        case 23:
        case 60:
            return u"Minimize";
        case 8:
        case 61:
            return u"Restore";
        default:
            return {};
    }
}

void TWndSkinForm::HideCaptionHint() {
    if (!fsd) return;
    fsd->hintcount = 0;
    fsd->HideHint();
}

void TWndSkinForm::TimerTick(vcl::TObject*) {
    if (fInMenu || SkinMenuOpenIndex() >= 0) return;
    if (!ActiveBtn || !fsd) return;
    RECT W{};
    GetWindowRect(Hwnd, &W);
    POINT C{};
    GetCursorPos(&C);
    const POINT P{C.x - W.left, C.y - W.top};
    if (!skincaption::Contains(ActiveBtn->bounds, P)) {
        ActiveBtn->MouseLeave();
        ActiveBtn = nullptr;
        HideCaptionHint();
        return;
    }
    auto* B = dynamic_cast<TWinSysButton*>(ActiveBtn);
    if (!B || !B->data) return;
    const vcl::TApplication* App = vcl::Application();
    const int64_t Show = 2 * int64_t(App->HintPause);
    const int64_t Hide = Show + App->HintHidePause;
    // The count stops once the hint is over, so a long rest cannot wrap it.
    if (fsd->hintcount <= Hide) fsd->hintcount += timer ? int32_t(timer->Interval()) : 250;
    if (fsd->hintcount >= Show && fsd->hintcount < Hide) {
        const std::u16string Text = ButtonHint(B->data->Action);
        if (!Text.empty()) {
            const int X = B->bounds.left + W.left, Y = C.y + 24;
            fsd->ActivateHint(RECT{X, Y, X, Y}, Text);
        }
    } else if (fsd->hintcount >= Hide) {
        fsd->HideHint();
    }
}

}  // namespace velmo
