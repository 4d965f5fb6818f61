#include "skin/SkinMenuBar.h"

#include <algorithm>
#include <memory>
#include <string>

#include "platform/fonts/DCText.h"
#include "platform/gdi/Canvas.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/components/Forms.h"
#include "platform/ui/components/Graphics.h"
#include "platform/ui/components/Menus.h"
#include "skin/SkinDraw.h"
#include "skin/SkinForm.h"
#include "skin/SkinImageUtil.h"
#include "skin/SkinManager.h"
#include "skin/SkinMenuItems.h"

namespace velmo {

namespace skinmenubar {
namespace {

// Menus are small; a deeper or longer one is cut here rather than walked.
constexpr int MaxDepth = 32;
constexpr int MaxItems = 4096;
constexpr LONG WS_EX_LAYOUTRTL = 0x00400000;

bool Contains(const RECT& R, POINT P) {
    return P.x >= R.left && P.x < R.right && P.y >= R.top && P.y < R.bottom;
}

COLORREF SchemeColor(const TSkinData* Fsd, int Index) {
    return Fsd ? COLORREF(ResolveSkinColor(Fsd->Colors[size_t(Index)])) : COLORREF(0);
}

bool OldSystem() {
    const DWORD Version = WinVersion ? WinVersion : GetVersion();
    const int Major = int(Version & 0xFF), Minor = int((Version >> 8) & 0xFF);
    return (IsNT && Major < 5) || (Major == 4 && Minor == 0);
}

// The state of the one popup opened from a menu bar.
struct TTrack {
    HHOOK Hook = nullptr;
    TWndSkinForm* Form = nullptr;
    std::weak_ptr<int> FormLife;
    int Index = -1;
    // The item last selected in the popup: the menu that holds it and, for
    // an item with sub-items, its submenu.
    bool Selected = false;
    HMENU SelectedIn = nullptr;
    HMENU SelectedSub = nullptr;
    vcl::TMenuItem* SelectedItem = nullptr;
    POINT LastMouse{};
    bool Switching = false;
    bool FirstSeen = false;
};
TTrack& Track() {
    static TTrack T;
    return T;
}

TWndSkinForm* TrackedForm() {
    TTrack& T = Track();
    return T.FormLife.expired() ? nullptr : T.Form;
}

void ClearSelection(TTrack& T) {
    T.Selected = false;
    T.SelectedIn = T.SelectedSub = nullptr;
    T.SelectedItem = nullptr;
}

LRESULT MenuFilter(int Code, WPARAM W, LPARAM L) {
    TTrack& T = Track();
    auto* M = reinterpret_cast<MSG*>(L);
    TWndSkinForm* F = TrackedForm();
    // In a right-to-left menu the arrows point the other way.
    if (M && F && T.Selected && F->MenuRightToLeft()) {
        if (M->wParam == VK_LEFT)
            M->wParam = VK_RIGHT;
        else if (M->wParam == VK_RIGHT)
            M->wParam = VK_LEFT;
    }
    const LRESULT R = CallNextHookEx(T.Hook, Code, W, L);
    if (R || Code != MSGF_MENU || !M) return R;
    if (!T.FirstSeen) {
        T.FirstSeen = true;
        PostMessageW(M->hwnd, WM_KEYDOWN, VK_DOWN, 0);
    }
    if (!F || !F->menu) return 0;
    const std::vector<TMenuBtn*>& Buttons = F->menu->Buttons;
    const int N = int(Buttons.size());
    TMenuBtn* Next = nullptr;
    switch (M->message) {
        case WM_KEYDOWN:
            if (M->wParam == VK_RETURN || M->wParam == VK_ESCAPE) {
                T.Switching = false;
            } else if (M->wParam == VK_LEFT && N > 0 && T.Index >= 0) {
                const bool Deeper =
                    T.Selected && T.SelectedIn != F->activemenu && T.SelectedSub != F->activemenu;
                if (!Deeper) Next = Buttons[size_t((T.Index - 1 + N) % N)];
            } else if (M->wParam == VK_RIGHT && N > 0 && T.Index >= 0) {
                if (!(T.Selected && T.SelectedSub)) Next = Buttons[size_t((T.Index + 1) % N)];
            }
            break;
        case WM_SYSKEYUP:
            if (M->wParam == VK_MENU) {
                F->fInMenu = false;
                return 0;
            }
            break;
        case WM_MENUSELECT:
            F->MenuSelect(M->wParam, M->lParam);
            return 0;
        case WM_MOUSEMOVE:
            if (M->pt.x != T.LastMouse.x || M->pt.y != T.LastMouse.y) {
                RECT Wr{};
                GetWindowRect(F->Hwnd, &Wr);
                Next = F->menu->FindBtn(POINT{M->pt.x - Wr.left, M->pt.y - Wr.top});
                T.LastMouse = M->pt;
            }
            break;
        default:
            break;
    }
    if (Next && Next->index != T.Index) {
        T.Switching = true;
        F->ClickButton(Next);
    }
    return 0;
}

void InstallFilter() {
    TTrack& T = Track();
    T.Switching = false;
    T.FirstSeen = false;
    GetCursorPos(&T.LastMouse);
    if (!T.Hook)
        T.Hook = SetWindowsHookExW(WH_MSGFILTER, &MenuFilter, nullptr, GetCurrentThreadId());
}

void RemoveFilter() {
    TTrack& T = Track();
    if (T.Hook) UnhookWindowsHookEx(T.Hook);
    T.Hook = nullptr;
    ClearSelection(T);
    T.Index = -1;
    T.FirstSeen = false;
}

// A text's extent in the DC's font.
int CaptionWidth(HDC Dc, const std::u16string& Caption) {
    if (Caption.empty()) return 0;
    RECT R{0, 0, 0, 0};
    DrawTextW(Dc, Caption.c_str(), int(Caption.size()), &R,
              DT_CALCRECT | DT_NOCLIP | DT_SINGLELINE);
    return std::max<int>(0, R.right - R.left);
}

void MarkItems(HMENU Menu, int Depth) {
    if (!Menu || Depth > MaxDepth) return;
    const int Count = std::min(GetMenuItemCount(Menu), MaxItems);
    for (int I = 0; I < Count; ++I) {
        MENUITEMINFOW Info;
        Info.fMask = MIIM_FTYPE | MIIM_SUBMENU;
        if (!GetMenuItemInfoW(Menu, UINT(I), TRUE, &Info)) continue;
        if (!(Info.fType & MFT_OWNERDRAW)) {
            MENUITEMINFOW Set;
            Set.fMask = MIIM_FTYPE;
            Set.fType = Info.fType | MFT_OWNERDRAW;
            SetMenuItemInfoW(Menu, UINT(I), TRUE, &Set);
        }
        if (Info.hSubMenu) MarkItems(Info.hSubMenu, Depth + 1);
    }
}

// The visible top-level item of the runtime menu at a position of its
// menu handle (hidden items take no position there).
vcl::TMenuItem* VisibleItemAt(vcl::TMenu* Menu, int Pos) {
    if (!Menu || !Menu->Items()) return nullptr;
    vcl::TMenuItem* Root = Menu->Items();
    for (int I = 0, P = 0; I < Root->Count(); ++I) {
        vcl::TMenuItem* It = Root->Items(I);
        if (!It->Visible()) continue;
        if (P++ == Pos) return It;
    }
    return nullptr;
}

// A top-level item of a window's menu as the bar shows it.
struct TBarItem {
    std::u16string Caption;
    UINT Id = 0;
    HMENU Sub = nullptr;
    bool Enabled = true;
    vcl::TMenuItem* Item = nullptr;  // its runtime item, if found
};

// Item Pos of the window's menu H. Its runtime item in Menu, when found,
// gives the caption, state and command, and takes the sub-menu away from
// an item without sub-items; with OnlyNameless, only for an item without
// text of its own.
TBarItem ReadBarItem(HMENU H, int Pos, vcl::TMenu* Menu, bool OnlyNameless) {
    char16_t Buf[81] = {};
    MENUITEMINFOW Info;
    Info.fMask = MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_TYPE;
    Info.dwTypeData = Buf;
    Info.cch = 80;
    GetMenuItemInfoW(H, UINT(Pos), TRUE, &Info);
    TBarItem B{std::u16string(Buf), Info.wID, Info.hSubMenu,
               !(Info.fState & (MFS_GRAYED | MFS_DISABLED)), nullptr};
    if (!Menu || (OnlyNameless && !B.Caption.empty())) return B;
    // An item with sub-items carries no command in the window's menu: its
    // runtime item is the one at its position.
    B.Item = B.Sub ? VisibleItemAt(Menu, Pos) : Menu->FindItem(B.Id, vcl::fkCommand);
    if (B.Item) {
        B.Caption = B.Item->Caption();
        B.Enabled = B.Item->Enabled();
        B.Id = B.Item->Command();
        if (B.Item->Count() == 0) B.Sub = nullptr;
    }
    return B;
}

}  // namespace
}  // namespace skinmenubar

int SkinMenuOpenIndex() { return skinmenubar::Track().Index; }

// --- Buttons ---------------------------------------------------------------------------

void TMenuBtn::Draw() {
    if (!SF || !SF->menu || !IsWindow(SF->Hwnd)) return;
    TWndSkinMenu& M = *SF->menu;
    if (bounds.right <= bounds.left) return;
    HDC Dc = GetWindowDC(SF->Hwnd);
    if (!Dc) return;
    if (M.bkmap && !M.bkmap->Empty()) {
        const int H = M.Bar.bottom - M.Bar.top;
        BitBlt(Dc, bounds.left, M.Bar.top, bounds.right - bounds.left, H,
               M.bkmap->Canvas().Handle(), bounds.left - M.Bar.left, 0, SRCCOPY);
    }
    if (state == stPressed || state == stHot) {
        HBRUSH B = CreateSolidBrush(skinmenubar::SchemeColor(fsd, 5));
        FrameRect(Dc, &bounds, B);
        DeleteObject(B);
    }
    vcl::TCanvas C;
    C.SetHandle(Dc);
    skinmenuitems::AssignMenuFont(C.Font());
    C.Font().SetStyle(0);
    C.Font().SetColor(TColor(skinmenubar::SchemeColor(fsd, itemenabled ? 14 : 7)));
    HDC T = C.TextHandle();
    SetBkMode(T, TRANSPARENT);
    RECT R = bounds;
    DrawTextW(T, caption.c_str(), int(caption.size()), &R, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    C.SetHandle(nullptr);
    ReleaseDC(SF->Hwnd, Dc);
}

// --- The bar ---------------------------------------------------------------------------

TWndSkinMenu::TWndSkinMenu(vcl::TComponent* AOwner) : vcl::TComponent(AOwner) {
    bkmap = new TBitmap;
}

TWndSkinMenu::~TWndSkinMenu() {
    FreeButtons();
    delete bkmap;
    bkmap = nullptr;
}

void TWndSkinMenu::FreeButtons() {
    for (TMenuBtn* B : Buttons) {
        // The hot object must not outlive its button.
        if (SF && SF->ActiveBtn == B) SF->ActiveBtn = nullptr;
        delete B;
    }
    Buttons.clear();
    count = 0;
}

void TWndSkinMenu::NewButton(int Index, const std::u16string& Caption, UINT Id, HMENU Sub,
                             bool Enabled, bool Visible, vcl::TMenuItem* Item) {
    auto* B = new TMenuBtn;
    B->SF = SF;
    B->fsd = FSD;
    B->index = Index;
    B->caption = Caption;
    B->mid = Id;
    B->hsubmenu = Sub;
    B->itemenabled = Enabled;
    B->visible = Visible;
    B->menuitem = Item;
    Buttons.push_back(B);
}

void TWndSkinMenu::UpdataBtn() {
    if (skinmenubar::OldSystem()) {
        UpdataBtn1();
        return;
    }
    if (!SF) return;
    if (HMENU H = GetMenu(SF->Hwnd)) hmenu = H;
    if (!hmenu) return;
    if (SF->FForm) {
        menu = SF->FForm->Menu();
        if (!menu) return;
    }
    FreeButtons();
    const int N = std::min(GetMenuItemCount(hmenu), skinmenubar::MaxItems);
    if (N <= 0) return;
    for (int I = 0; I < N; ++I) {
        const skinmenubar::TBarItem B = skinmenubar::ReadBarItem(hmenu, I, menu, false);
        NewButton(I, B.Caption, B.Id, B.Sub, B.Enabled, true, B.Item);
    }
    count = int(Buttons.size());
    SetMenu(SF->Hwnd, nullptr);
}

void TWndSkinMenu::UpdataBtn1() {
    if (!SF) return;
    if (HMENU H = GetMenu(SF->Hwnd)) hmenu = H;
    if (SF->FForm) menu = SF->FForm->Menu();
    if (!menu || !menu->Items()) return;
    FreeButtons();
    vcl::TMenuItem* Root = menu->Items();
    const int N = std::min(Root->Count(), skinmenubar::MaxItems);
    HMENU H = menu->Handle();
    for (int I = 0, Pos = 0; I < N; ++I) {
        vcl::TMenuItem* It = Root->Items(I);
        HMENU Sub = nullptr;
        if (It->Visible()) {
            if (It->Count() > 0) Sub = GetSubMenu(H, Pos);
            ++Pos;
        }
        NewButton(I, It->Caption(), It->Command(), Sub, It->Enabled(), It->Visible(), It);
    }
    count = int(Buttons.size());
    SetMenu(SF->Hwnd, nullptr);
}

void TWndSkinMenu::UpdataBtn3() {
    UpdataBtn1();
    if (SF) SF->ActiveBtn = nullptr;
}

void TWndSkinMenu::UpdataBtn2(HMENU) {
    if (!SF) return;
    if (HMENU H = GetMenu(SF->Hwnd)) hmenu = H;
    if (!hmenu) return;
    FreeButtons();
    const int N = std::min(GetMenuItemCount(hmenu), skinmenubar::MaxItems);
    for (int I = 0; I < N; ++I) {
        const skinmenubar::TBarItem B = skinmenubar::ReadBarItem(hmenu, I, menu, true);
        NewButton(I, B.Caption, B.Id, B.Sub, B.Enabled, true, B.Item);
    }
    count = int(Buttons.size());
    SetMenu(SF->Hwnd, nullptr);
    SetMenuRect();
}

int TWndSkinMenu::StartX(int StripWidth) const {
    const TDataSkinObject* B = FSD ? FSD->Menubar.get() : nullptr;
    if (!B || B->Map.Empty()) return 6;
    const int X = SF && SF->MenuRightToLeft() ? B->r.right + 8 : B->r.left + 4;
    return X > StripWidth ? 12 : X;
}

void TWndSkinMenu::LayOut(HDC Dc, int Width, int Height, POINT Origin, bool ForDrawing) {
    const bool Rtl = SF && SF->MenuRightToLeft();
    int X = StartX(Width);
    int C = Width - X;
    if (Rtl && ForDrawing && SF && SF->FormStyle == sfsMDIform && SkinManager &&
        SkinManager->MDIMax)
        for (TWinSysButton* S : SF->SysBtn)
            if (S && S->data && S->data->Visibility == 100 && !S->data->Map.Empty())
                C = std::min<int>(C, S->bounds.left - 5);
    for (TMenuBtn* B : Buttons) {
        if (!B->visible) {
            B->bounds = RECT{};
            continue;
        }
        int W = skinmenubar::CaptionWidth(Dc, B->caption);
        if (W > 0) W += 10;
        RECT R;
        if (Rtl) {
            R = RECT{C - W, 0, C, Height - 1};
            C -= W;
        } else {
            R = RECT{X, 0, X + W, Height - 1};
            X += W;
        }
        if (ForDrawing) {
            SetTextColor(Dc, skinmenubar::SchemeColor(FSD, B->itemenabled ? 14 : 7));
            RECT T = R;
            DrawTextW(Dc, B->caption.c_str(), int(B->caption.size()), &T,
                      DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
        B->bounds = RECT{R.left + Origin.x, Origin.y, R.right + Origin.x, Origin.y + Height - 1};
    }
}

void TWndSkinMenu::DrawMenu(HDC dc, const RECT& rc) {
    const int W = rc.right - rc.left, H = rc.bottom - rc.top;
    if (W <= 0 || H <= 0 || !FSD) return;
    TSkinTempLease Lease;
    std::unique_ptr<TBitmap> Own;
    TBitmap* Buf = Lease.Bitmap();
    if (!Buf) {
        Own = std::make_unique<TBitmap>(W, H);
        Buf = Own.get();
    }
    Buf->SetSize(W, H);
    HDC B = Buf->Canvas().Handle();
    const RECT Strip{0, 0, W, H};
    TDataSkinObject* Skin = FSD->Menubar.get();
    if (Skin && !Skin->Map.Empty()) {
        const int Frame = SF && !SF->FWindowActive ? 2 : 1;
        if (Skin->Tile == 1)
            DrawSkinRect(B, Strip, Skin->Map, Skin->r, Frame, 2, false, false, true);
        else
            DrawThreePart(Buf->Canvas(), Strip, Skin->Map, RECT{Skin->r.left, 0, Skin->r.right, 0},
                          Frame, 2, false, true);
    } else {
        HBRUSH Fill = CreateSolidBrush(skinmenubar::SchemeColor(FSD, 13));
        FillRect(B, &Strip, Fill);
        DeleteObject(Fill);
    }
    Bar = rc;
    bkmap->SetSize(W, H);
    BitBlt(bkmap->Canvas().Handle(), 0, 0, W, H, B, 0, 0, SRCCOPY);

    vcl::TCanvas C;
    C.SetHandle(B);
    skinmenuitems::AssignMenuFont(C.Font());
    C.Font().SetColor(TColor(skinmenubar::SchemeColor(FSD, 14)));
    HDC T = C.TextHandle();
    SetBkMode(T, TRANSPARENT);
    topmenu = true;
    LayOut(T, W, H, POINT{rc.left, rc.top}, true);
    topmenu = false;
    C.SetHandle(nullptr);

    // A maximised MDI child's buttons sit in the bar.
    if (SF && SF->FormStyle == sfsMDIform && SkinManager && SkinManager->MDIMax) {
        for (TWinSysButton* S : SF->SysBtn) {
            if (!S || !S->data || S->data->Visibility != 100 || S->data->Map.Empty()) continue;
            RECT R = S->bounds;
            R = RECT{R.left - SF->bw.left, R.top - SF->bw.top, R.right - SF->bw.left,
                     R.bottom - SF->bw.top};
            DrawSkinFrame(B, R, S->data->Map, true, S->data->Frames(), 1);
        }
    }
    BitBlt(dc, rc.left, rc.top, W, H, B, 0, 0, SRCCOPY);
}

void TWndSkinMenu::SetMenuRect() {
    if (!SF) return;
    const RECT Strip{SF->bw.left, SF->bw.top, SF->fwidth - SF->bw.right,
                     SF->bw.top + SF->MenuHeight};
    const int W = Strip.right - Strip.left, H = Strip.bottom - Strip.top;
    if (W <= 0 || H <= 0) return;
    Bar = Strip;
    HDC Dc = GetDC(nullptr);
    vcl::TCanvas C;
    C.SetHandle(Dc);
    skinmenuitems::AssignMenuFont(C.Font());
    LayOut(C.TextHandle(), W, H, POINT{Strip.left, Strip.top}, false);
    C.SetHandle(nullptr);
    ReleaseDC(nullptr, Dc);
}

TMenuBtn* TWndSkinMenu::FindBtn(POINT p) const {
    for (TMenuBtn* B : Buttons)
        if (!B->caption.empty() && skinmenubar::Contains(B->bounds, p)) return B;
    return nullptr;
}

// --- The form skinner's side --------------------------------------------------------

void TWndSkinForm::InitMenuBar() {
    if (menu) return;
    menu = new TWndSkinMenu(this);
    menu->FSD = fsd;
    menu->SF = this;
    MenuHeight = GetSystemMetrics(SM_CYMENU);
    menu->menu = FForm ? FForm->Menu() : nullptr;
    menu->UpdataBtn();
}

void TWndSkinForm::ReleaseMenuBar(bool GiveBack) {
    if (!menu) return;
    if (GiveBack && menu->hmenu && IsWindow(Hwnd) && IsMenu(menu->hmenu) && !GetMenu(Hwnd))
        SetMenu(Hwnd, menu->hmenu);
    if (skinmenubar::TrackedForm() == this) skinmenubar::Track().Form = nullptr;
    TWndSkinMenu* M = menu;
    menu = nullptr;
    M->FreeButtons();
    delete M;
}

bool TWndSkinForm::MenuRightToLeft() const {
    return (FForm && FForm->BiDiMode() == vcl::bdRightToLeft) ||
           (IsWindow(Hwnd) && (GetWindowLongW(Hwnd, GWL_EXSTYLE) & skinmenubar::WS_EX_LAYOUTRTL));
}

void TWndSkinForm::MarkOwnerDraw(HMENU Menu) { skinmenubar::MarkItems(Menu, 0); }

bool TWndSkinForm::CheckMenu(TMenuBtn* Button) {
    if (!Button) return false;
    PostMessageW(Hwnd, WM_COMMAND, WPARAM(Button->mid), 0);
    if (!Button->hsubmenu) return false;
    skinmenubar::TTrack& T = skinmenubar::Track();
    T.Form = this;
    T.FormLife = FMenuHandlerLife;
    T.Index = Button->index;
    GetWindowRect(Hwnd, &wTr);
    if (!skinmenubar::OldSystem()) MarkOwnerDraw(Button->hsubmenu);
    fInMenu = true;
    const bool Rtl = MenuRightToLeft();
    const int X = (Rtl ? Button->bounds.right : Button->bounds.left) + wTr.left;
    const int Y = Button->bounds.bottom + wTr.top;
    const UINT Flags =
        Rtl ? TPM_RIGHTBUTTON | TPM_NONOTIFY | TPM_RIGHTALIGN : TPM_RIGHTBUTTON | TPM_NONOTIFY;
    if (SkinManager) {
        SkinManager->menutype = 1;
        SkinManager->menuactive = true;
    }
    activemenu = Button->hsubmenu;
    skinmenubar::InstallFilter();
    std::weak_ptr<int> Life = FMenuHandlerLife;
    if (Button->itemenabled) TrackPopupMenu(Button->hsubmenu, Flags, X, Y, 0, Hwnd, nullptr);
    skinmenubar::RemoveFilter();
    if (Life.expired()) return true;
    fInMenu = false;
    return true;
}

void TWndSkinForm::ClickButton(TMenuBtn* Button) {
    if (!Button) return;
    GetWindowRect(Hwnd, &wTr);
    const int X = Button->bounds.left + wTr.left + 1, Y = Button->bounds.top + wTr.top + 1;
    PostMessageW(Hwnd, WM_NCLBUTTONDOWN, 1, MAKELPARAM(X, Y));
}

TMenuBtn* TWndSkinForm::AccelButton(char16_t Key) const {
    if (!menu || !Key) return nullptr;
    const char16_t Want = FoldMnemonic(Key);
    for (TMenuBtn* B : menu->Buttons)
        if (B->itemenabled && B->visible && MnemonicOf(B->caption) == Want) return B;
    return nullptr;
}

void TWndSkinForm::MenuSelect(WPARAM W, LPARAM L) {
    skinmenubar::TTrack& T = skinmenubar::Track();
    if (HIWORD(W) == 0xFFFF && L == 0) {
        if (!T.Switching) fInMenu = false;
        return;
    }
    T.Switching = false;
    skinmenubar::ClearSelection(T);
    vcl::TMenu* Main = FForm ? FForm->Menu() : nullptr;
    if (!Main) return;
    const HMENU In = reinterpret_cast<HMENU>(L);
    T.Selected = true;
    T.SelectedIn = In;
    if (HIWORD(W) & MF_POPUP)
        T.SelectedSub = GetSubMenu(In, int(LOWORD(W)));
    else
        T.SelectedItem = Main->FindItem(UINT(LOWORD(W)), vcl::fkCommand);
}

bool TWndSkinForm::KeyMenu(vcl::TMessage& Message) {
    if (SkinMenuOpenIndex() >= 0 || GetCapture()) return false;
    const char16_t Key = char16_t(Message.LParam & 0xFFFF);
    if (Key == u' ' || Key == u'-') return false;
    if (Key == 0) {
        if (menu && !menu->Buttons.empty()) CheckMenu(menu->Buttons.front());
        Message.Result = 1;
        return true;
    }
    if (TMenuBtn* B = AccelButton(Key)) {
        CheckMenu(B);
        Message.Result = 1;
        return true;
    }
    return false;
}

void TWndSkinForm::PopupMenuBarAt(LPARAM ScreenPoint) {
    if (!menu) return;
    RECT W{};
    GetWindowRect(Hwnd, &W);
    const POINT P{GET_X_LPARAM(ScreenPoint) - W.left, GET_Y_LPARAM(ScreenPoint) - W.top};
    CheckMenu(menu->FindBtn(P));
}

void TWndSkinForm::DialogChar(vcl::TMessage& Message) {
    if (OldWndProc) OldWndProc(Message);
    if (Message.Result) return;
    TMenuBtn* B = AccelButton(char16_t(Message.WParam));
    // Alt alone among the modifiers, as the key data tells it.
    const bool Alt = Message.LParam & (LPARAM(1) << 29);
    if (B && Alt) {
        ClickButton(B);
        Message.Result = 1;
        done2 = true;
        return;
    }
    if (FormStyle == sfsMDIChild) {
        auto* Frame = SkinManager ? dynamic_cast<vcl::TControl*>(SkinManager->MDIForm) : nullptr;
        if (Frame && Frame->Perform(Message.Msg, Message.WParam, Message.LParam)) return;
    } else if (FForm) {
        vcl::TCustomForm* Main = vcl::Application()->MainForm();
        // A modal form keeps its keys; the toolkit's forms show modally
        // only as dialogs, which have no runtime form here.
        if (Main && Main != FForm) Main->Perform(Message.Msg, Message.WParam, Message.LParam);
    }
    Message.Result = 0;
}

}  // namespace velmo
