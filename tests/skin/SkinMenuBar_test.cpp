// The skinned menu bar of a test form with a main menu: its buttons, F10,
// Alt with a letter, the arrows moving between top-level menus (wrapping
// round, exchanged right to left), the mouse moving between them, disabled
// items and plain commands, captions without text, and the popups
// skinned by the manager with the menu background or left the system's.
#include "skin/SkinMenuBar.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/components/Forms.h"
#include "platform/ui/components/Menus.h"
#include "platform/ui/host/NullHost.h"
#include "skin/SkinData.h"
#include "skin/SkinForm.h"
#include "skin/SkinImageUtil.h"
#include "skin/SkinManager.h"
#include "skin/SkinResources.h"
#include "tests/skin/SkinFixtures.h"

namespace velmo {
namespace menubartest {

using vcl::TMenuItem;

// What reached the window while the bar ran: the bar's open popup at each
// item selection, and the commands.
struct TSeen {
    std::vector<int> Opened;
    std::vector<WPARAM> Commands;
};
TSeen& Seen() {
    static TSeen S;
    return S;
}

// Stands in for the window procedure's routing to the bar: presses in the
// frame go to the skinner, selections are noted, commands recorded.
TWndSkinForm* Routed = nullptr;
WNDPROC RoutedPrev = nullptr;
// Run for WM_APP + 1: frees the form and its skinner.
std::function<void()> FreeForm;
LRESULT RouteProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
    switch (Msg) {
        case WM_NCLBUTTONDOWN: {
            vcl::TMessage M{Msg, W, L, 0};
            Routed->WMNCLButtonDown(M);
            return M.Result;
        }
        case WM_MENUSELECT:
            if (!(HIWORD(W) == 0xFFFF && L == 0)) {
                const int Open = SkinMenuOpenIndex();
                if (Seen().Opened.empty() || Seen().Opened.back() != Open)
                    Seen().Opened.push_back(Open);
            }
            Routed->MenuSelect(W, L);
            return 0;
        case WM_COMMAND:
            Seen().Commands.push_back(W);
            return 0;
        case WM_APP + 1:
            if (FreeForm) FreeForm();
            return 0;
        default:
            return CallWindowProcW(RoutedPrev, Wnd, Msg, W, L);
    }
}

void MenuBarPump() {
    MSG M;
    for (int N = 0; N < 10000 && PeekMessageW(&M, nullptr, 0, 0, PM_REMOVE); ++N) {
        TranslateMessage(&M);
        DispatchMessageW(&M);
    }
}

std::unique_ptr<TSkinData> LoadSkin() {
    auto D = skintest::OwnSkinData();
    TSkinControlTypes T = TSkinControlTypes::All();
    T.Exclude(xcMenuItem);
    D->SetSkinControls(T);
    return D;
}

TMenuItem* Item(vcl::TComponent* Owner, TMenuItem* Parent, const std::u16string& Caption,
                bool Enabled = true) {
    auto* I = new TMenuItem(Owner);
    I->SetCaption(Caption);
    I->SetEnabled(Enabled);
    Parent->Add(I);
    return I;
}

// The null host, the skin and one test form at a time.
class TBarRig {
public:
    TBarRig() {
        Host = std::make_shared<TNullHost>();
        Host->RealWaitMs = 50;
        SetWindowHost(Host);
        FreeSkinManager();
        Data = LoadSkin();
        Seen() = {};
    }
    ~TBarRig() {
        Form.reset();
        Data.reset();
        Routed = nullptr;
        FreeForm = nullptr;
        FreeSkinManager();
        SetWindowHost(std::make_shared<TNullHost>());
    }

    // A shown form with the menu Build makes, skinned, its bar laid out
    // along the strip below the caption, and the routing in place.
    TWndSkinForm* Skin(const std::function<void(vcl::TMainMenu&)>& Build,
                       vcl::TBiDiMode Mode = vcl::bdLeftToRight) {
        Form = std::make_unique<vcl::TForm>(nullptr);
        Form->SetBounds(100, 80, 500, 300);
        Form->SetBiDiMode(Mode);
        auto* MM = new vcl::TMainMenu(Form.get());
        Build(*MM);
        Form->SetMenu(MM);
        Form->Show();
        auto* SF = new TWndSkinForm(Form.get());
        SF->Hwnd = Form->Handle();
        SF->formclass = u"TForm";
        SF->InitTform(Data.get(), Form.get());
        SendMessageW(Form->Handle(), SM_SKINSTART, 0, 1000);
        SF->timer->SetEnabled(false);
        if (SF->menu) {
            RECT W{};
            GetWindowRect(SF->Hwnd, &W);
            const RECT Strip{SF->bw.left, SF->bw.top, (W.right - W.left) - SF->bw.right,
                             SF->bw.top + SF->MenuHeight};
            HDC Dc = GetWindowDC(SF->Hwnd);
            SF->menu->DrawMenu(Dc, Strip);
            ReleaseDC(SF->Hwnd, Dc);
        }
        Routed = SF;
        RoutedPrev = reinterpret_cast<WNDPROC>(GetWindowLongW(SF->Hwnd, GWL_WNDPROC));
        SetWindowLongW(SF->Hwnd, GWL_WNDPROC, LONG_PTR(&RouteProc));
        MenuBarPump();
        Seen() = {};
        return SF;
    }

    static void ThreeMenus(vcl::TMainMenu& MM) {
        TMenuItem* File = Item(&MM, MM.Items(), u"&File");
        Item(&MM, File, u"&Open");
        TMenuItem* Recent = Item(&MM, File, u"&Recent");
        Item(&MM, Recent, u"One");
        Item(&MM, Recent, u"Two");
        TMenuItem* Edit = Item(&MM, MM.Items(), u"&Edit");
        Item(&MM, Edit, u"Cu&t");
        TMenuItem* View = Item(&MM, MM.Items(), u"&View");
        Item(&MM, View, u"&Zoom");
    }

    static vcl::TMessage KeyMenu(char16_t Key) {
        return vcl::TMessage{WM_SYSCOMMAND, SC_KEYMENU, LPARAM(Key), 0};
    }

    POINT ScreenCentre(TWndSkinForm* SF, int Button) {
        RECT W{};
        GetWindowRect(SF->Hwnd, &W);
        const RECT& B = SF->menu->Buttons[size_t(Button)]->bounds;
        return POINT{W.left + (B.left + B.right) / 2, W.top + (B.top + B.bottom) / 2};
    }

    std::shared_ptr<TNullHost> Host;
    std::unique_ptr<TSkinData> Data;
    std::unique_ptr<vcl::TForm> Form;
};

}  // namespace menubartest

using namespace menubartest;

TEST(SkinMenus, BarPopupsOwnerDraw) {
    TBarRig Rig;
    auto& Host = Rig.Host;
    auto& Form = Rig.Form;
    auto Skin = [&](const std::function<void(vcl::TMainMenu&)>& Build,
                    vcl::TBiDiMode Mode = vcl::bdLeftToRight) { return Rig.Skin(Build, Mode); };
    auto ThreeMenus = &TBarRig::ThreeMenus;
    auto KeyMenu = &TBarRig::KeyMenu;
    auto ScreenCentre = [&](TWndSkinForm* SF, int B) { return Rig.ScreenCentre(SF, B); };
    {
        SCOPED_TRACE("the bar takes the window's menu");
        TWndSkinForm* SF = Skin(ThreeMenus);
        ASSERT_NE(SF->menu, nullptr);
        EXPECT_EQ(GetMenu(SF->Hwnd), nullptr);
        EXPECT_EQ(SF->MenuHeight, GetSystemMetrics(SM_CYMENU));
        const std::vector<std::u16string> Captions = {u"&File", u"&Edit", u"&View"};
        ASSERT_EQ(SF->menu->Buttons.size(), Captions.size());
        int Right = 0;
        for (size_t I = 0; I < Captions.size(); ++I) {
            const TMenuBtn& B = *SF->menu->Buttons[I];
            EXPECT_EQ(B.caption, Captions[I]);
            EXPECT_NE(B.hsubmenu, nullptr);
            EXPECT_EQ(B.menuitem, Form->Menu()->Items()->Items(int(I)));
            EXPECT_GT(B.bounds.right, B.bounds.left);
            EXPECT_GE(B.bounds.left, Right) << "left to right, in order";
            Right = B.bounds.right;
        }
        // A hot or pressed button is framed in the scheme's colour 5.
        TMenuBtn* Hot = SF->menu->Buttons[1];
        Hot->MouseEnter();
        EXPECT_EQ(SF->ActiveBtn, Hot);
        const TBitmap* Fb = GetWindowFramebuffer(SF->Hwnd);
        EXPECT_EQ(uint32_t(Fb->GetPixel(Hot->bounds.left, Hot->bounds.top)) & 0xFFFFFF,
                  ResolveSkinColor(Rig.Data->Colors[5]) & 0xFFFFFF);
        // Rebuilding the buttons leaves no hot object behind.
        SF->menu->UpdataBtn1();
        EXPECT_EQ(SF->ActiveBtn, nullptr);
        EXPECT_EQ(SF->menu->Buttons.size(), Captions.size());

        // Unskinning gives the menu back.
        const HMENU Kept = SF->menu->hmenu;
        SF->ReleaseMenuBar(true);
        EXPECT_EQ(GetMenu(SF->Hwnd), Kept);
        EXPECT_EQ(SF->menu, nullptr);
    }
    {
        SCOPED_TRACE("keys and arrows");
        struct TCase {
            const char* Name;
            char16_t Key;
            std::vector<UINT> Keys;
            std::vector<int> Opened;
            vcl::TBiDiMode Mode = vcl::bdLeftToRight;
        };
        const TCase Cases[] = {
            {"F10 opens the first", 0, {VK_ESCAPE}, {0}},
            {"Alt with a letter opens its menu", u'e', {VK_ESCAPE}, {1}},
            {"Alt with a capital letter", u'V', {VK_ESCAPE}, {2}},
            {"a letter that names none opens nothing", u'q', {}, {}},
            {"space is the system's", u' ', {}, {}},
            {"right, wrapping to the first",
             0,
             {VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_ESCAPE},
             {0, 1, 2, 0}},
            {"left, wrapping to the last", 0, {VK_LEFT, VK_LEFT, VK_ESCAPE}, {0, 2, 1}},
            {"right on an item with sub-items opens it",
             0,
             {VK_DOWN, VK_RIGHT, VK_LEFT, VK_ESCAPE},
             {0}},
            {"right to left: the arrows exchanged",
             0,
             {VK_RIGHT, VK_ESCAPE},
             {0, 2},
             vcl::bdRightToLeft},
            {"right to left: left goes on", 0, {VK_LEFT, VK_ESCAPE}, {0, 1}, vcl::bdRightToLeft},
        };
        for (const TCase& C : Cases) {
            SCOPED_TRACE(C.Name);
            TWndSkinForm* SF = Skin(ThreeMenus, C.Mode);
            for (UINT K : C.Keys) Host->KeyDown(K);
            vcl::TMessage M = KeyMenu(C.Key);
            const bool Taken = SF->KeyMenu(M);
            MenuBarPump();
            EXPECT_EQ(Taken, !C.Opened.empty());
            EXPECT_EQ(Seen().Opened, C.Opened);
            EXPECT_EQ(SkinMenuOpenIndex(), -1);
            EXPECT_FALSE(SF->fInMenu);
            // Each opened button told its command first.
            ASSERT_EQ(Seen().Commands.size(), C.Opened.size());
            for (size_t I = 0; I < C.Opened.size(); ++I)
                EXPECT_EQ(Seen().Commands[I], SF->menu->Buttons[size_t(C.Opened[I])]->mid);
            if (C.Mode == vcl::bdRightToLeft) {
                EXPECT_GT(SF->menu->Buttons[0]->bounds.left, SF->menu->Buttons[1]->bounds.left);
            }
        }
    }
    {
        SCOPED_TRACE("Alt with a letter through the dialog-char route");
        for (bool Alt : {true, false}) {
            TWndSkinForm* SF = Skin(ThreeMenus);
            Host->KeyDown(VK_ESCAPE);
            vcl::TMessage M{vcl::CM_DIALOGCHAR, u'v', Alt ? LPARAM(1) << 29 : 0, 0};
            SF->DialogChar(M);
            EXPECT_EQ(M.Result, Alt ? 1 : 0);
            MenuBarPump();
            EXPECT_EQ(Seen().Opened, Alt ? std::vector<int>{2} : std::vector<int>{});
            MSG Left;
            while (PeekMessageW(&Left, nullptr, 0, 0, PM_REMOVE)) {
            }
        }
    }
    {
        SCOPED_TRACE("the mouse moves to another button");
        TWndSkinForm* SF = Skin(ThreeMenus);
        const POINT To = ScreenCentre(SF, 2);
        Host->MouseMove(To.x, To.y);
        Host->KeyDown(VK_ESCAPE);
        vcl::TMessage M = KeyMenu(0);
        SF->KeyMenu(M);
        MenuBarPump();
        EXPECT_EQ(Seen().Opened, (std::vector<int>{0, 2}));
        // Asked by message 0x3518 at a screen point: the button there opens.
        Seen() = {};
        Host->KeyDown(VK_ESCAPE);
        const POINT Mid = ScreenCentre(SF, 1);
        SF->PopupMenuBarAt(MAKELPARAM(Mid.x, Mid.y));
        MenuBarPump();
        EXPECT_EQ(Seen().Opened, std::vector<int>{1});
        // A popup's items are owner-drawn once it was opened from the bar.
        HMENU Sub = SF->menu->Buttons[0]->hsubmenu;
        for (int I = 0; I < GetMenuItemCount(Sub); ++I) {
            MENUITEMINFOW Info;
            Info.fMask = MIIM_FTYPE;
            ASSERT_TRUE(GetMenuItemInfoW(Sub, UINT(I), TRUE, &Info));
            EXPECT_TRUE(Info.fType & MFT_OWNERDRAW) << I;
        }
    }
    {
        SCOPED_TRACE("disabled items, plain commands and empty captions");
        TMenuItem* Run = nullptr;
        TMenuItem* Off = nullptr;
        TWndSkinForm* SF = Skin([&](vcl::TMainMenu& MM) {
            TMenuItem* Go = Item(&MM, MM.Items(), u"&Go");
            Item(&MM, Go, u"&Now");
            Off = Item(&MM, MM.Items(), u"&Off", false);
            Item(&MM, Off, u"&Later");
            Run = Item(&MM, MM.Items(), u"&Run");
            Item(&MM, MM.Items(), u"");
        });
        ASSERT_EQ(SF->menu->Buttons.size(), 4u);
        TMenuBtn* OffBtn = SF->menu->Buttons[1];
        TMenuBtn* RunBtn = SF->menu->Buttons[2];
        EXPECT_FALSE(OffBtn->itemenabled);
        EXPECT_EQ(RunBtn->hsubmenu, nullptr);

        // A disabled item posts its command and shows no popup.
        EXPECT_TRUE(SF->CheckMenu(OffBtn));
        MenuBarPump();
        EXPECT_EQ(Seen().Commands, std::vector<WPARAM>{WPARAM(Off->Command())});
        EXPECT_TRUE(Seen().Opened.empty());
        EXPECT_EQ(SkinMenuOpenIndex(), -1);

        // A plain command posts its command and opens nothing.
        Seen() = {};
        EXPECT_FALSE(SF->CheckMenu(RunBtn));
        MenuBarPump();
        EXPECT_EQ(Seen().Commands, std::vector<WPARAM>{WPARAM(Run->Command())});
        EXPECT_TRUE(Seen().Opened.empty());

        // Alt with a disabled item's letter finds nothing.
        vcl::TMessage M = KeyMenu(u'o');
        EXPECT_FALSE(SF->KeyMenu(M));

        // A button without caption text is never found, wherever it lies.
        TMenuBtn* Empty = SF->menu->Buttons[3];
        EXPECT_TRUE(Empty->caption.empty());
        Empty->bounds = RECT{300, SF->bw.top, 340, SF->bw.top + SF->MenuHeight};
        EXPECT_EQ(SF->menu->FindBtn(POINT{310, SF->bw.top + 2}), nullptr);
        const RECT& G = SF->menu->Buttons[0]->bounds;
        EXPECT_EQ(SF->menu->FindBtn(POINT{G.left + 1, G.top + 1}), SF->menu->Buttons[0]);
    }
    {
        SCOPED_TRACE("the form freed while its popup is open");
        TWndSkinForm* SF = Skin(ThreeMenus);
        FreeForm = [&] { Form.reset(); };
        PostMessageW(SF->Hwnd, WM_APP + 1, 0, 0);
        vcl::TMessage M = KeyMenu(0);
        EXPECT_TRUE(SF->KeyMenu(M));
        EXPECT_EQ(Form, nullptr);
        EXPECT_EQ(SkinMenuOpenIndex(), -1);
        MenuBarPump();
        FreeForm = nullptr;
    }
    {
        SCOPED_TRACE("a menu whose captions are all empty");
        TWndSkinForm* SF = Skin([&](vcl::TMainMenu& MM) {
            Item(&MM, Item(&MM, MM.Items(), u""), u"inner");
            Item(&MM, MM.Items(), u"");
        });
        ASSERT_EQ(SF->menu->Buttons.size(), 2u);
        for (TMenuBtn* B : SF->menu->Buttons) {
            B->bounds = RECT{0, 0, 2000, 2000};
            EXPECT_EQ(SF->menu->FindBtn(POINT{10, 10}), nullptr);
        }
        vcl::TMessage M = KeyMenu(0);
        Host->KeyDown(VK_ESCAPE);
        EXPECT_TRUE(SF->KeyMenu(M));
        MenuBarPump();
    }
}

}  // namespace velmo

namespace velmo::menubartest {

// What the bar's open popup showed, looked at from the menu loop's filter.
struct TPopupLook {
    bool Seen = false;
    LRESULT Query = -1;
    int Width = 0, Height = 0;
    TColor Corners[4] = {};  // top-left, top-right, bottom-left, bottom-right
    bool Skinner = false;
};
TPopupLook& PopupLook() {
    static TPopupLook L;
    return L;
}
HHOOK& PopupFilter() {
    static HHOOK H = nullptr;
    return H;
}
LRESULT LookAtPopup(int Code, WPARAM W, LPARAM L) {
    TPopupLook& Look = PopupLook();
    if (Code == MSGF_MENU && !Look.Seen)
        if (HWND Menu = FindWindowW(u"#32768", nullptr); Menu && IsWindowVisible(Menu)) {
            Look.Seen = true;
            Look.Query = SendMessageW(Menu, SM_SKINQUERY, 0, 0);
            Look.Skinner = SkinManager && SkinManager->FindMenuSkinner(Menu);
            if (const TBitmap* Fb = GetWindowFramebuffer(Menu)) {
                const int Wd = Fb->Width(), Ht = Fb->Height();
                Look.Width = Wd, Look.Height = Ht;
                const POINT At[4] = {{0, 0}, {Wd - 1, 0}, {0, Ht - 1}, {Wd - 1, Ht - 1}};
                for (int I = 0; I < 4; ++I)
                    Look.Corners[I] = Fb->GetPixel(At[I].x, At[I].y) & 0xFFFFFF;
            }
            EndMenu();
        }
    return CallNextHookEx(PopupFilter(), Code, W, L);
}

}  // namespace velmo::menubartest

namespace velmo {

// The bar's popups are "#32768" windows that the manager's hook skins: with
// the skin's menu background they show its nine-grid at their size and say
// they are skinned; without it they keep the system's look.
TEST(SkinMenus, BarPopupBackground) {
    using namespace menubartest;
    struct TCase {
        const char* Name;
        bool Manager;     // the manager's hook skins menu windows
        bool Background;  // the skin has a menu background
    };
    const TCase Cases[] = {
        {"the system's popup, no manager", false, false},
        {"the skin's background", true, true},
        {"a skin without a menu background", true, false},
    };
    TPopupLook System;
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TBarRig Rig;
        if (!C.Background) Rig.Data->MenuitemBG.reset();
        TWndSkinForm* SF = Rig.Skin(&TBarRig::ThreeMenus);
        if (C.Manager) {
            Rig.Data->SetSkinFormtype(sfMainform);
            SkinManager = new TSkinManage(0);
            SkinManager->AddSkinData(Rig.Data.get());
            SkinManager->InstallHook();
            SkinManager->active = true;
        }
        PopupLook() = {};
        PopupFilter() =
            SetWindowsHookExW(WH_MSGFILTER, &LookAtPopup, nullptr, GetCurrentThreadId());
        Rig.Host->KeyDown(VK_ESCAPE);
        vcl::TMessage M = TBarRig::KeyMenu(0);
        EXPECT_TRUE(SF->KeyMenu(M));
        UnhookWindowsHookEx(PopupFilter());
        MenuBarPump();
        const TPopupLook& Look = PopupLook();
        ASSERT_TRUE(Look.Seen) << "no popup showed";
        ASSERT_GT(Look.Width, 4);
        ASSERT_GT(Look.Height, 4);
        EXPECT_EQ(Look.Skinner, C.Manager);
        EXPECT_EQ(Look.Query, C.Manager ? 1 : 0);
        if (!C.Manager) {
            System = Look;
            continue;
        }
        if (!C.Background) {
            for (int I = 0; I < 4; ++I)
                EXPECT_EQ(Look.Corners[I], System.Corners[I]) << "corner " << I;
            continue;
        }
        // The image's corners at the window's corners: the nine-grid laid
        // out at the popup's size.
        const TBitmap& Map = Rig.Data->MenuitemBG->Map;
        const int Mw = Map.Width(), Mh = Map.Height();
        ASSERT_GT(Mw, 0);
        const POINT From[4] = {{0, 0}, {Mw - 1, 0}, {0, Mh - 1}, {Mw - 1, Mh - 1}};
        for (int I = 0; I < 4; ++I) {
            EXPECT_EQ(Look.Corners[I], Map.GetPixel(From[I].x, From[I].y) & 0xFFFFFF)
                << "corner " << I;
            EXPECT_NE(Look.Corners[I], System.Corners[I]) << "corner " << I << " shows nothing new";
        }
    }
}

}  // namespace velmo
