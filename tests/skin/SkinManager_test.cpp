// The skin manager on the null host and its virtual clock: which windows
// and menu windows get a skinner, the deferred actions of its timer, what
// happens when a skinner is freed behind its back, the hooks of extra
// threads, and the shutdown that gives every window back.
#include "skin/SkinManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/gdi/Graphics.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Window.h"
#include "platform/ui/components/Forms.h"
#include "platform/ui/components/Menus.h"
#include "platform/ui/host/NullHost.h"
#include "skin/SkinComponent.h"
#include "skin/SkinDraw.h"
#include "skin/SkinForm.h"
#include "skin/SkinPopupMenu.h"
#include "tests/skin/SkinFixtures.h"

namespace velmo {
namespace skinmgrtest {

// The menu background: 8 x 8, corners of 2 x 2 in four colours, edges in
// one grey, the middle teal; margins of 2 on every side.
constexpr TColor BgTopLeft = RGB(200, 0, 0), BgTopRight = RGB(0, 200, 0),
                 BgBottomLeft = RGB(0, 0, 200), BgBottomRight = RGB(200, 200, 0),
                 BgEdge = RGB(90, 90, 90), BgMiddle = RGB(0, 128, 128);

TColor MenuBgPixel(int X, int Y) {
    const bool L = X < 2, R = X >= 6, T = Y < 2, B = Y >= 6;
    if (T && L) return BgTopLeft;
    if (T && R) return BgTopRight;
    if (B && L) return BgBottomLeft;
    if (B && R) return BgBottomRight;
    if (L || R || T || B) return BgEdge;
    return BgMiddle;
}

std::string MenuBgFile() {
    TBitmap B(8, 8, pf24bit);
    for (int Y = 0; Y < 8; ++Y)
        for (int X = 0; X < 8; ++X) B.SetPixel(X, Y, MenuBgPixel(X, Y));
    TMemoryStream M;
    B.SaveToStream(M);
    return M.Bytes();
}

// A packed skin, with or without a menu background.
std::string PackedSkin(bool WithMenuBg) {
    std::string Ini = "[Personality]\r\nSkinName=Manager\r\n";
    std::vector<skintest::TMember> Members;
    if (WithMenuBg) {
        Ini += "[MenuBackground]\r\nImage=menubg.bmp\r\nLeftWidth=2\r\nTopHeight=2\r\n"
               "RightWidth=2\r\nBottomHeight=2\r\nTile=0\r\n";
        Members.push_back({"menubg.bmp", MenuBgFile()});
    }
    Members.push_back({"manager.ini", Ini});
    return skintest::Container(skintest::UnpackedArchive(20000, Members));
}

std::vector<uint8_t> StreamValue(const std::string& Packed) {
    std::string V;
    skintest::PutInt32(V, int64_t(Packed.size()));
    V += Packed;
    return {V.begin(), V.end()};
}

vcl::TStoredComponent SkinEntry(std::u16string Name,
                                std::vector<std::pair<std::string, std::u16string>> Props,
                                const std::vector<uint8_t>& Stream) {
    vcl::TStoredComponent E;
    E.Create = [](vcl::TComponent* Root) -> vcl::TComponent* { return new TSkinData(Root); };
    E.Name = std::move(Name);
    E.Properties = std::move(Props);
    E.Binary.push_back({"SkinStream", std::span<const uint8_t>(Stream)});
    return E;
}

// A form that answers the skin query as told and may act while asked.
class TQueryForm : public vcl::TForm {
public:
    using vcl::TForm::TForm;
    LRESULT Answer = 0;
    std::function<void()> OnQuery;
    void WndProc(vcl::TMessage& M) override {
        if (M.Msg == SM_SKINQUERY) {
            if (OnQuery) OnQuery();
            M.Result = Answer;
            return;
        }
        vcl::TForm::WndProc(M);
    }
};

// Runs what is pending; a spinning peek reaches the next due timer, so the
// virtual clock moves on to each timer in turn.
void Pump(int Limit = 200) {
    MSG M;
    for (int I = 0; I < Limit && PeekMessageW(&M, nullptr, 0, 0, PM_REMOVE); ++I) {
        TranslateMessage(&M);
        DispatchMessageW(&M);
    }
}

// Whether SM_SKINSTART (wParam 0, lParam 1000) waits for Wnd; it is taken
// out of the queue.
bool TakeSkinStart(HWND Wnd) {
    MSG M;
    if (!PeekMessageW(&M, Wnd, SM_SKINSTART, SM_SKINSTART, PM_REMOVE)) return false;
    return M.wParam == 0 && M.lParam == 1000;
}

COLORREF PixelAt(HWND Root, int X, int Y) {
    const TBitmap* F = GetWindowFramebuffer(Root);
    if (!F || X < 0 || Y < 0 || X >= F->Width() || Y >= F->Height()) return 0xFFFFFFFF;
    const uint8_t* P = F->ScanLine(Y) + 4 * X;
    return COLORREF(P[2] | (P[1] << 8) | (P[0] << 16));
}

LRESULT PlainProc(HWND W, UINT Msg, WPARAM Wp, LPARAM Lp) { return DefWindowProcW(W, Msg, Wp, Lp); }

// A window procedure under a menu skinner: it destroys its own window on
// WM_USER + 7, and answers SM_SKINQUERY with QueryAnswer.
LRESULT QueryAnswer = 0;
WNDPROC BelowMenuPrev = nullptr;
LRESULT BelowMenuProc(HWND W, UINT Msg, WPARAM Wp, LPARAM Lp) {
    if (Msg == SM_SKINQUERY && QueryAnswer) return QueryAnswer;
    if (Msg == WM_USER + 7) {
        DestroyWindow(W);
        return 7;
    }
    return CallWindowProcW(BelowMenuPrev, W, Msg, Wp, Lp);
}

// A creation hook installed after the manager's, so it runs first: it puts
// BelowMenuProc under whatever the manager installs on a menu window.
HHOOK BelowHook = nullptr;
LRESULT BelowHookProc(int Code, WPARAM W, LPARAM L) {
    if (Code == HCBT_CREATEWND && GetClassNameString(reinterpret_cast<HWND>(W)) == u"#32768") {
        HWND Wnd = reinterpret_cast<HWND>(W);
        BelowMenuPrev = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(Wnd, GWL_WNDPROC));
        SetWindowLongPtrW(Wnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&BelowMenuProc));
    }
    return CallNextHookEx(BelowHook, Code, W, L);
}

HWND MakeMenuWindow(int W = 60, int H = 40) {
    return CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, u"#32768", nullptr, WS_POPUP | WS_BORDER,
                           300, 300, W, H, nullptr, nullptr, nullptr, nullptr);
}

class TFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Host = std::make_shared<TNullHost>();
        Host->RealWaitMs = 20;
        SetWindowHost(Host);
        FreeSkinManager();
        StartSkinning();
        WNDCLASSEXW C;
        C.lpfnWndProc = PlainProc;
        C.lpszClassName = u"SkinMgrPlain";
        RegisterClassExW(&C);
        C.lpszClassName = u"TPreviewPane";
        RegisterClassExW(&C);
        SavedInstance = SkinInstance;
    }
    void TearDown() override {
        SkinInstance = SavedInstance;
        ShutdownSkinning();
        Holder.reset();
        for (HWND H : Windows)
            if (IsWindow(H)) DestroyWindow(H);
        Pump();
        UnregisterClassW(u"SkinMgrPlain", nullptr);
        UnregisterClassW(u"TPreviewPane", nullptr);
        // The next tests find the component unit's look-ups as at start-up.
        ReloadSkinUser32();
    }

    // Streams the main skin component the way the program's form does.
    TSkinData* LoadMainSkin(std::vector<std::pair<std::string, std::u16string>> Props,
                            bool WithMenuBg = true) {
        Stream = StreamValue(PackedSkin(WithMenuBg));
        Holder = std::make_unique<vcl::TForm>(nullptr);
        Props.insert(Props.begin(), {"Active", u"True"});
        const auto Made = vcl::ReadStoredComponents(*Holder, {SkinEntry(u"SkinData1", Props, Stream)});
        return Made.empty() ? nullptr : dynamic_cast<TSkinData*>(Made[0]);
    }

    HWND Plain(const char16_t* Class, DWORD Style, int W, int H, HWND Parent = nullptr,
               DWORD Ex = 0) {
        HWND Wnd = CreateWindowExW(Ex, Class, u"plain", Style, 40, 40, W, H, Parent, nullptr, nullptr,
                                   nullptr);
        Windows.push_back(Wnd);
        return Wnd;
    }

    std::shared_ptr<TNullHost> Host;
    std::vector<uint8_t> Stream;
    std::unique_ptr<vcl::TForm> Holder;
    std::vector<HWND> Windows;
    HINSTANCE SavedInstance = nullptr;
};

}  // namespace skinmgrtest
}  // namespace velmo

// The suites carry the manager's name, which the layer also gives its
// process-wide variable: they live outside the layer's namespace.
class SkinManager : public velmo::skinmgrtest::TFixture {};

TEST_F(SkinManager, DecisionsActionsTeardown) {
    using namespace velmo;
    using namespace velmo::skinmgrtest;
    TSkinData* D = LoadMainSkin({{"DisableTag", u"5"}});
    ASSERT_NE(D, nullptr);
    ASSERT_FALSE(D->Empty);
    TSkinManage* M = velmo::SkinManager;
    ASSERT_NE(M, nullptr);
    const HHOOK Hook = CBTHook;
    ASSERT_NE(Hook, nullptr);
    int Changed = 0;
    uint32_t ChangedAt = 0;
    D->fOnSkinChanged = [&](vcl::TObject*) {
        ++Changed;
        ChangedAt = GetTickCount();
    };

    // --- Before the first activation the install action only switches on ------------
    EXPECT_EQ(M->state, 0);
    EXPECT_TRUE(M->active);
    EXPECT_FALSE(M->Timer->Enabled());
    M->UpdateData = D;
    M->SetAction(1, 250);
    EXPECT_FALSE(M->Timer->Enabled());
    EXPECT_TRUE(M->active);
    Pump();
    EXPECT_EQ(Changed, 0);
    M->UpdateData = nullptr;

    // --- The first activation starts the skinning of the activated window ------------
    auto First = std::make_unique<TQueryForm>(nullptr);
    First->SetBounds(100, 100, 320, 200);
    const WNDPROC FirstProc = [&] {
        First->HandleNeeded();
        return reinterpret_cast<WNDPROC>(GetWindowLongPtrW(First->Handle(), GWL_WNDPROC));
    }();
    First->Show();
    const HWND FirstWnd = First->Handle();
    EXPECT_EQ(M->state, 1);
    TWndSkinForm* FirstSkin = M->FindForm(FirstWnd);
    ASSERT_NE(FirstSkin, nullptr);
    EXPECT_EQ(FirstSkin->Hwnd, FirstWnd);
    EXPECT_EQ(FirstSkin->FForm, First.get());
    EXPECT_EQ(FirstSkin->Owner(), First.get());
    EXPECT_EQ(FirstSkin->fsd, D);
    EXPECT_EQ(FirstSkin->formclass, GetClassNameString(FirstWnd));
    EXPECT_TRUE(TakeSkinStart(FirstWnd));
    // The control property the component layer keeps is what SkinAtom reads.
    EXPECT_EQ(GetPropW(FirstWnd, MAKEINTATOM(SkinAtom)), static_cast<vcl::TWinControl*>(First.get()));

    // --- The skinning decision, window by window ---------------------------------------
    const HINSTANCE Own = SkinInstance;
    const HINSTANCE Other = reinterpret_cast<HINSTANCE>(uintptr_t(0x10000000));
    struct TCase {
        const char* What;
        std::function<HWND()> Make;
        bool Skinned;
        HINSTANCE Instance;
    };
    std::vector<std::unique_ptr<TQueryForm>> Forms;
    const auto Form = [&](intptr_t Tag, LRESULT Answer) {
        auto F = std::make_unique<TQueryForm>(nullptr);
        F->SetBounds(120, 120, 200, 150);
        F->SetTag(Tag);
        F->Answer = Answer;
        HWND H = F->Handle();
        Forms.push_back(std::move(F));
        return H;
    };
    const DWORD Top = WS_OVERLAPPEDWINDOW;
    const TCase Cases[] = {
        {"form tagged 99 while the skin disables 5", [&] { return Form(99, 0); }, false, Own},
        {"form tagged with the skin's DisableTag", [&] { return Form(5, 0); }, true, Own},
        {"form answering the skin query with 1", [&] { return Form(0, 1); }, false, Own},
        {"form answering the skin query with 2", [&] { return Form(0, 2); }, true, Own},
        {"dialog of another module", [&] { return Plain(u"#32770", WS_POPUP | WS_CAPTION, 200, 100); }, true,
         Other},
        {"other window of another module", [&] { return Plain(u"SkinMgrPlain", Top, 200, 100); }, false,
         Other},
        {"other window of this module", [&] { return Plain(u"SkinMgrPlain", Top, 200, 100); }, true, Own},
        {"zero-size window", [&] { return Plain(u"SkinMgrPlain", WS_POPUP, 0, 0); }, false, Own},
        {"zero-height window", [&] { return Plain(u"SkinMgrPlain", WS_POPUP, 50, 0); }, false, Own},
        {"zero-size MDI child",
         [&] { return Plain(u"SkinMgrPlain", WS_POPUP, 0, 0, nullptr, WS_EX_MDICHILD); }, true, Own},
        {"child window", [&] { return Plain(u"SkinMgrPlain", WS_CHILD, 50, 50, FirstWnd); }, false, Own},
        {"foreground dialog", [&] { return Plain(u"#32770", WS_POPUP | DS_SETFOREGROUND, 200, 100); }, false,
         Own},
        {"preview window without xoPreview", [&] { return Plain(u"TPreviewPane", Top, 200, 100); }, false,
         Own},
        {"the application window", [&] { return vcl::Application()->Handle(); }, false, Own},
    };
    TSkinOptions Options = D->Options();
    Options.Exclude(xoPreview);
    D->SetOptions(Options);
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        HWND Wnd = C.Make();
        ASSERT_TRUE(IsWindow(Wnd));
        SkinInstance = C.Instance;
        // An MDI child is offered at its creation already.
        const bool Early = M->FindForm(Wnd) != nullptr;
        EXPECT_EQ(M->AddForm(Wnd) || Early, C.Skinned);
        SkinInstance = Own;
        EXPECT_EQ(M->FindForm(Wnd) != nullptr, C.Skinned);
        EXPECT_EQ(TakeSkinStart(Wnd), C.Skinned);
    }
    // A child window is taken while child forms are being skinned.
    {
        HWND Child = Plain(u"SkinMgrPlain", WS_CHILD, 50, 50, FirstWnd);
        M->skinchildform = true;
        EXPECT_TRUE(M->AddForm(Child));
        M->skinchildform = false;
    }

    // --- A second activation attaches nothing ----------------------------------------------
    {
        const size_t Count = M->Flist->size();
        HWND OtherTop = Plain(u"SkinMgrPlain", Top | WS_VISIBLE, 200, 100);
        SetActiveWindow(OtherTop);
        ASSERT_NE(M->FindForm(OtherTop), nullptr);
        SetActiveWindow(FirstWnd);
        EXPECT_EQ(GetActiveWindow(), FirstWnd);
        EXPECT_EQ(M->FindForm(FirstWnd), FirstSkin);
        EXPECT_EQ(M->Flist->size(), Count + 1);
        EXPECT_FALSE(M->AddForm(FirstWnd));
        EXPECT_EQ(M->Flist->size(), Count + 1);
        Pump();
    }

    // --- Popup menus by the kind of menu and the skinned kinds ---------------------------
    struct TMenuCase {
        int MenuType;
        TSkinControlTypes Kinds;
        LRESULT Answer;
        bool Skinned;
    };
    const TMenuCase MenuCases[] = {
        {0, {xcPopupMenu}, 0, true},
        {0, {xcMainMenu, xcMenuItem, xcSystemMenu}, 0, false},
        {1, {xcMainMenu}, 0, true},
        {1, {xcMenuItem}, 0, true},
        {1, {xcPopupMenu, xcSystemMenu}, 0, false},
        {2, {xcSystemMenu}, 0, true},
        {2, {xcPopupMenu, xcMainMenu, xcMenuItem}, 0, false},
        {0, {xcPopupMenu}, 1, false},
    };
    const TSkinControlTypes Kinds = D->SkinControls();
    BelowHook = SetWindowsHookExW(WH_CBT, &BelowHookProc, nullptr, GetCurrentThreadId());
    for (const TMenuCase& C : MenuCases) {
        SCOPED_TRACE("menutype " + std::to_string(C.MenuType) + ", answer " + std::to_string(C.Answer));
        D->SetSkinControls(C.Kinds);
        M->menutype = C.MenuType;
        QueryAnswer = C.Answer;
        HWND Menu = MakeMenuWindow();
        ASSERT_TRUE(IsWindow(Menu));
        TWndSkinPopMenu* P = M->FindMenuSkinner(Menu);
        EXPECT_EQ(P != nullptr, C.Skinned);
        QueryAnswer = 0;
        // A skinned menu window says so when asked.
        EXPECT_EQ(SendMessageW(Menu, SM_SKINQUERY, 0, 0), C.Skinned ? 1 : 0);
        if (P) {
            EXPECT_EQ(P->fsd, D);
            EXPECT_EQ(P->hmenu, nullptr);
            EXPECT_FALSE(P->ownerdraw);
        }
        DestroyWindow(Menu);
        EXPECT_EQ(M->FindMenuSkinner(Menu), nullptr);
        EXPECT_TRUE(M->Mlist->empty());
        EXPECT_EQ(M->menutype, 0);
    }
    UnhookWindowsHookEx(BelowHook);
    D->SetSkinControls(Kinds);
    // Menus opened while a runtime popup is shown are owner-drawn.
    {
        M->menuactive = true;
        HWND Menu = MakeMenuWindow();
        ASSERT_NE(M->FindMenuSkinner(Menu), nullptr);
        EXPECT_TRUE(M->FindMenuSkinner(Menu)->ownerdraw);
        DestroyWindow(Menu);
        EXPECT_FALSE(M->menuactive);
    }

    // --- The install action, once the skinning runs, waits for its timer ------------------
    {
        M->active = false;
        auto Late = std::make_unique<TQueryForm>(nullptr);
        Late->SetBounds(200, 200, 240, 160);
        Late->Show();
        const HWND LateWnd = Late->Handle();
        EXPECT_EQ(M->FindForm(LateWnd), nullptr);
        Pump();
        M->UpdateData = D;
        const uint32_t Start = GetTickCount();
        M->SetAction(1, 250);
        EXPECT_TRUE(M->Timer->Enabled());
        EXPECT_EQ(M->Timer->Interval(), 250);
        EXPECT_EQ(M->FindForm(LateWnd), nullptr);
        Pump();
        EXPECT_EQ(Changed, 1);
        EXPECT_EQ(ChangedAt - Start, 250u);
        EXPECT_TRUE(M->active);
        EXPECT_NE(M->FindForm(LateWnd), nullptr);
        EXPECT_FALSE(M->skinchildform);
        EXPECT_EQ(M->UpdateData, nullptr);
        EXPECT_FALSE(M->Timer->Enabled());
        Host->Advance(2000);
        Pump();
        EXPECT_EQ(Changed, 1);
        Forms.push_back(std::move(Late));
    }

    // --- Re-skin one window (7): a new skinner, no listeners told ------------------------
    {
        const TSkinRef<TWndSkinForm> Old(M->FindForm(FirstWnd));
        ASSERT_NE(Old.Get(), nullptr);
        M->lpara = FirstWnd;
        M->UpdateData = D;
        M->SetAction(7, 100);
        Pump();
        EXPECT_EQ(Old.Get(), nullptr);
        TWndSkinForm* Now = M->FindForm(FirstWnd);
        ASSERT_NE(Now, nullptr);
        EXPECT_EQ(Now->Owner(), First.get());
        EXPECT_EQ(Changed, 1);
        EXPECT_EQ(M->UpdateData, D);
        M->UpdateData = nullptr;
    }

    // --- Skin changed (3): the skinners stay; dead entries go first -----------------------
    {
        const size_t Before = M->Flist->size();
        const TSkinRef<TWndSkinForm> Kept(M->FindForm(FirstWnd));
        // A skinned form freed meanwhile takes its skinner with it.
        HWND Gone = Forms[1]->Handle();
        ASSERT_NE(M->FindForm(Gone), nullptr);
        Forms[1].reset();
        EXPECT_EQ(M->FindForm(Gone), nullptr);
        M->UpdateData = D;
        M->SetAction(3, 100);
        Pump();
        EXPECT_EQ(Changed, 2);
        EXPECT_EQ(Kept.Get(), M->FindForm(FirstWnd));
        EXPECT_EQ(M->Flist->size(), Before - 1);
    }

    // --- A component for one form: its uninstall takes only that form's skinner ----------
    {
        auto Own1 = std::make_unique<TQueryForm>(nullptr);
        Own1->SetBounds(150, 150, 200, 120);
        Own1->HandleNeeded();
        auto* OnlyThis = new TSkinData(Own1.get());
        OnlyThis->SetSkinFormtype(sfOnlyThisForm);
        TMemoryStream S;
        S.WriteBuffer(PackedSkin(false));
        OnlyThis->LoadFromStream(S);
        M->AddSkinData(OnlyThis);
        ASSERT_FALSE(OnlyThis->Empty);
        EXPECT_EQ(M->FindSkinData(Own1->Handle()), OnlyThis);
        EXPECT_EQ(M->FindSkinData(FirstWnd), D);
        Own1->Show();
        ASSERT_NE(M->FindForm(Own1->Handle()), nullptr);
        EXPECT_EQ(M->FindForm(Own1->Handle())->fsd, OnlyThis);
        const size_t Before = M->Flist->size();
        M->UpdateData = OnlyThis;
        M->SetAction(2, 100);
        Pump();
        EXPECT_EQ(M->FindForm(Own1->Handle()), nullptr);
        EXPECT_NE(M->FindForm(FirstWnd), nullptr);
        EXPECT_EQ(M->Flist->size(), Before - 1);
        EXPECT_FALSE(M->active);
        M->active = true;
        Own1.reset();
        EXPECT_EQ(M->FindSkinData(FirstWnd), D);
    }

    // --- Uninstall (2): every skinner goes, new windows stay as they are --------------------
    {
        std::vector<TSkinRef<TWndSkinForm>> All = M->Forms();
        ASSERT_GT(All.size(), 3u);
        M->UpdateData = D;
        M->SetAction(2, 100);
        Pump();
        EXPECT_EQ(Changed, 3);
        EXPECT_FALSE(M->active);
        EXPECT_TRUE(M->Flist->empty());
        for (const auto& R : All) EXPECT_EQ(R.Get(), nullptr);
        EXPECT_EQ(GetWindowLongPtrW(FirstWnd, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(FirstProc));
        HWND After = Plain(u"SkinMgrPlain", Top | WS_VISIBLE, 100, 100);
        SetActiveWindow(After);
        EXPECT_EQ(M->FindForm(After), nullptr);
        EXPECT_FALSE(TakeSkinStart(After));
    }

    // --- Shutdown: no hook, timer or skinner; every window keeps its procedure --------------
    {
        M->UpdateData = D;
        M->SetAction(1, 100);
        Pump();
        ASSERT_NE(M->FindForm(FirstWnd), nullptr);
        std::vector<TSkinRef<TWndSkinForm>> Skinned = M->Forms();
        HWND Menu = MakeMenuWindow();
        const TSkinRef<TWndSkinPopMenu> MenuSkin(M->FindMenuSkinner(Menu));
        ASSERT_NE(MenuSkin.Get(), nullptr);
        Windows.push_back(Menu);
        const WNDPROC MenuClassProc = MenuSkin.Get()->FPrevWndProc;
        // A pending action must never run once the manager is gone.
        M->UpdateData = D;
        M->SetAction(3, 100);
        ASSERT_TRUE(M->Timer->Enabled());

        ShutdownSkinning();
        EXPECT_EQ(velmo::SkinManager, nullptr);
        EXPECT_EQ(CBTHook, nullptr);
        EXPECT_TRUE(HookClosed);
        EXPECT_FALSE(UnhookWindowsHookEx(Hook));
        EXPECT_EQ(SkinTempBitmap, nullptr);
        for (const auto& R : Skinned) EXPECT_EQ(R.Get(), nullptr);
        EXPECT_EQ(MenuSkin.Get(), nullptr);
        EXPECT_EQ(GetWindowLongPtrW(Menu, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(MenuClassProc));
        EXPECT_EQ(SendMessageW(Menu, SM_SKINQUERY, 0, 0), 0);
        EXPECT_EQ(GetWindowLongPtrW(FirstWnd, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(FirstProc));
        Host->Advance(1000);
        Pump();
        EXPECT_EQ(Changed, 4);  // the install above, and nothing after the shutdown
        // Windows made and activated now meet no hook.
        HWND Later = Plain(u"SkinMgrPlain", Top | WS_VISIBLE, 100, 100);
        SetActiveWindow(Later);
        HWND LaterMenu = MakeMenuWindow();
        Windows.push_back(LaterMenu);
        EXPECT_EQ(SendMessageW(LaterMenu, SM_SKINQUERY, 0, 0), 0);
    }
    D->fOnSkinChanged = nullptr;
    Forms.clear();
    First.reset();
}

namespace velmo::skinmgrtest {

// A window procedure that closes its own window when asked whether to be
// skinned.
LRESULT ClosingProc(HWND W, UINT Msg, WPARAM Wp, LPARAM Lp) {
    if (Msg == SM_SKINQUERY) {
        DestroyWindow(W);
        return 0;
    }
    return DefWindowProcW(W, Msg, Wp, Lp);
}

}  // namespace velmo::skinmgrtest

// Skinners freed while the manager is busy with them: by their form inside
// a hook call or a timer action, and a menu skinner inside one of its own
// messages. Each leaves every list before it is freed; nothing freed is
// used again (the sanitizers check the second half).
TEST_F(SkinManager, FreedSkinnersLeaveTheLists) {
    using namespace velmo;
    using namespace velmo::skinmgrtest;
    TSkinData* D = LoadMainSkin({});
    ASSERT_NE(D, nullptr);
    TSkinManage* M = velmo::SkinManager;
    const auto NoDeadEntries = [&] {
        for (const auto& R : *M->Flist)
            if (!R.Get()) return false;
        return true;
    };

    // --- Inside a hook call: the activated form's answer frees another form ---------------
    auto A = std::make_unique<TQueryForm>(nullptr);
    A->SetBounds(50, 50, 200, 150);
    A->Show();
    const HWND AWnd = A->Handle();
    const TSkinRef<TWndSkinForm> ASkin(M->FindForm(AWnd));
    ASSERT_NE(ASkin.Get(), nullptr);
    auto B = std::make_unique<TQueryForm>(nullptr);
    B->SetBounds(80, 80, 200, 150);
    B->OnQuery = [&] { A.reset(); };
    B->Show();
    EXPECT_EQ(ASkin.Get(), nullptr);
    EXPECT_FALSE(IsWindow(AWnd));
    EXPECT_EQ(M->FindForm(AWnd), nullptr);
    ASSERT_NE(M->FindForm(B->Handle()), nullptr);
    EXPECT_TRUE(NoDeadEntries());

    // A window that closes itself when asked gets nothing.
    {
        WNDCLASSEXW C;
        C.lpfnWndProc = ClosingProc;
        C.lpszClassName = u"SkinMgrClosing";
        RegisterClassExW(&C);
        HWND Closing = Plain(u"SkinMgrClosing", WS_OVERLAPPEDWINDOW, 100, 100);
        EXPECT_FALSE(M->AddForm(Closing));
        EXPECT_FALSE(IsWindow(Closing));
        EXPECT_EQ(M->FindForm(Closing), nullptr);
        UnregisterClassW(u"SkinMgrClosing", nullptr);
    }

    // --- Inside a timer action: the install action walks forms that go under it ----------
    {
        M->active = false;
        std::vector<std::unique_ptr<TQueryForm>> Walked;
        for (int I = 0; I < 4; ++I) {
            auto F = std::make_unique<TQueryForm>(nullptr);
            F->SetBounds(100 + 10 * I, 100, 150, 100);
            F->Show();
            Walked.push_back(std::move(F));
        }
        // The last is asked first; its answer frees the next one to ask and
        // an earlier one.
        Walked[3]->OnQuery = [&] {
            Walked[2].reset();
            Walked[0].reset();
        };
        M->UpdateData = D;
        M->SetAction(1, 100);
        Pump();
        EXPECT_TRUE(M->active);
        EXPECT_NE(M->FindForm(Walked[3]->Handle()), nullptr);
        EXPECT_NE(M->FindForm(Walked[1]->Handle()), nullptr);
        EXPECT_TRUE(NoDeadEntries());
        // A listener that frees a skinned form right after the action.
        const TSkinRef<TWndSkinForm> Skin1(M->FindForm(Walked[1]->Handle()));
        D->fOnSkinChanged = [&](vcl::TObject*) { Walked[1].reset(); };
        M->UpdateData = D;
        M->SetAction(3, 100);
        Pump();
        EXPECT_EQ(Skin1.Get(), nullptr);
        D->fOnSkinChanged = nullptr;
        M->PurgeForms();
        EXPECT_TRUE(NoDeadEntries());
        // Re-skinning a window whose form is gone by then attaches nothing.
        HWND Gone = Walked[3]->Handle();
        Walked[3].reset();
        M->lpara = Gone;
        M->UpdateData = D;
        M->SetAction(7, 100);
        Pump();
        EXPECT_EQ(M->FindForm(Gone), nullptr);
        M->UpdateData = nullptr;
    }

    // --- A menu window destroyed inside its own skinner's message ---------------------------
    {
        BelowHook = SetWindowsHookExW(WH_CBT, &BelowHookProc, nullptr, GetCurrentThreadId());
        HWND Menu = MakeMenuWindow();
        const TSkinRef<TWndSkinPopMenu> Skin(M->FindMenuSkinner(Menu));
        ASSERT_NE(Skin.Get(), nullptr);
        EXPECT_EQ(SendMessageW(Menu, WM_USER + 7, 0, 0), 7);
        EXPECT_FALSE(IsWindow(Menu));
        EXPECT_EQ(Skin.Get(), nullptr);
        EXPECT_TRUE(M->Mlist->empty());
        UnhookWindowsHookEx(BelowHook);
    }

    // --- Destruction seen by an extra thread's hook ----------------------------------------
    {
        // A runtime form's skinner goes with it; a dialog's waits for its end.
        auto F = std::make_unique<TQueryForm>(nullptr);
        F->SetBounds(60, 60, 160, 120);
        F->Show();
        const TSkinRef<TWndSkinForm> FormSkin(M->FindForm(F->Handle()));
        ASSERT_NE(FormSkin.Get(), nullptr);
        HWND Dialog = Plain(u"#32770", WS_POPUP | WS_CAPTION, 200, 100);
        ASSERT_TRUE(M->AddForm(Dialog));
        const TSkinRef<TWndSkinForm> DialogSkin(M->FindForm(Dialog));
        ThreadHookProc(HCBT_DESTROYWND, reinterpret_cast<WPARAM>(F->Handle()), 0);
        ThreadHookProc(HCBT_DESTROYWND, reinterpret_cast<WPARAM>(Dialog), 0);
        EXPECT_EQ(FormSkin.Get(), nullptr);
        EXPECT_EQ(M->FindForm(F->Handle()), nullptr);
        EXPECT_NE(DialogSkin.Get(), nullptr);
        EXPECT_TRUE(IsWindow(F->Handle()));
        // A skinner whose window is gone is freed by the next purge.
        DialogSkin.Get()->Skinstate = 6;
        M->PurgeForms();
        EXPECT_EQ(DialogSkin.Get(), nullptr);
        EXPECT_EQ(M->FindForm(Dialog), nullptr);
    }
    B.reset();
}

// Extra threads get a hook of their own: one entry per thread, freed when
// it is taken off. Their hook skins a scroll bar as the main hook does and
// never refuses its creation.
TEST_F(SkinManager, ExtraThreadHooks) {
    using namespace velmo;
    using namespace velmo::skinmgrtest;
    TSkinData* D = LoadMainSkin({});
    ASSERT_NE(D, nullptr);
    TSkinManage* M = velmo::SkinManager;

    DWORD Id = 0;
    std::thread T([&] { Id = GetCurrentThreadId(); });
    T.join();
    ASSERT_NE(Id, GetCurrentThreadId());
    D->InstallThread(Id);
    D->InstallThread(Id);
    ASSERT_EQ(M->Threadlist->size(), 1u);
    const HHOOK First = (*M->Threadlist)[0]->hook;
    ASSERT_NE(First, nullptr);
    D->UnInstallThread(Id);
    EXPECT_TRUE(M->Threadlist->empty());
    EXPECT_FALSE(UnhookWindowsHookEx(First));
    D->UnInstallThread(Id);
    // Installed again, the entry is left for the shutdown to free.
    D->InstallThread(Id);
    ASSERT_EQ(M->Threadlist->size(), 1u);

    auto F = std::make_unique<TQueryForm>(nullptr);
    F->SetBounds(60, 60, 300, 200);
    F->Show();
    ASSERT_NE(M->FindForm(F->Handle()), nullptr);
    HWND Unskinned = Plain(u"SkinMgrPlain", WS_POPUP, 100, 100);
    struct TCase {
        const char* What;
        HWND Parent;
        DWORD Style;
    };
    const TCase Cases[] = {
        {"size grip under a skinned form", F->Handle(), WS_CHILD | SBS_SIZEGRIP},
        {"plain scroll bar under a skinned form", F->Handle(), WS_CHILD},
        {"size grip under another window", Unskinned, WS_CHILD | SBS_SIZEGRIP},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        HWND Bar = Plain(u"ScrollBar", C.Style, 16, 16, C.Parent);
        ASSERT_TRUE(IsWindow(Bar));
        CREATESTRUCTW Cs;
        Cs.hwndParent = C.Parent;
        Cs.style = LONG(C.Style);
        Cs.lpszClass = u"ScrollBar";
        CBT_CREATEWNDW Cbt{&Cs, HWND_TOP};
        EXPECT_EQ(ThreadHookProc(HCBT_CREATEWND, reinterpret_cast<WPARAM>(Bar), reinterpret_cast<LPARAM>(&Cbt)),
                  0);
        EXPECT_EQ(SkinHookProc(HCBT_CREATEWND, reinterpret_cast<WPARAM>(Bar), reinterpret_cast<LPARAM>(&Cbt)),
                  0);
    }
    // Activation through an extra thread's hook skins like the main one.
    HWND Dialog = Plain(u"#32770", WS_POPUP | WS_CAPTION, 200, 100);
    ThreadHookProc(HCBT_ACTIVATE, reinterpret_cast<WPARAM>(Dialog), 0);
    EXPECT_NE(M->FindForm(Dialog), nullptr);
    F.reset();
}

// The menu skinner: the nine-grid background at the menu window's size,
// its answer to the skin query, the erase rule, printing, and a real popup
// menu of the component layer.
class SkinPopupMenu : public velmo::skinmgrtest::TFixture {};

TEST_F(SkinPopupMenu, BackgroundQueryPrint) {
    using namespace velmo;
    using namespace velmo::skinmgrtest;
    constexpr int W = 64, H = 40;
    const COLORREF MenuColour = GetSysColor(COLOR_MENU);
    const auto Frame = [](HWND Wnd) {
        const TBitmap* F = GetWindowFramebuffer(Wnd);
        return F ? *F : TBitmap();
    };

    // The system's own look, for the menus the skin leaves alone.
    HWND Reference = MakeMenuWindow(W, H);
    Windows.push_back(Reference);
    ShowWindow(Reference, SW_SHOWNA);
    UpdateWindow(Reference);
    const TBitmap System = Frame(Reference);
    ASSERT_EQ(System.Width(), W);

    struct TCase {
        const char* What;
        bool WithMenuBg;
        bool MenuBgOption;
        DWORD Version;
        bool Skinned;   // the background is painted
        bool Covered;   // the client keeps it (erasing does nothing)
        LRESULT Erase;  // the answer to WM_ERASEBKGND
    };
    const TCase Cases[] = {
        {"background and option", true, true, 0x00000206, true, true, 1},
        {"background without the option", true, false, 0x00000206, true, false, 1},
        {"no background image", false, true, 0x00000206, false, false, 1},
        {"device context of the older call", true, true, 0x00000006, true, true, 1},
        {"the 9x family drops erasing", true, false, 0x80000004, true, true, 0},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        ShutdownSkinning();
        Holder.reset();
        StartSkinning();
        TSkinData* D = LoadMainSkin({}, C.WithMenuBg);
        ASSERT_NE(D, nullptr);
        TSkinOptions Options = D->Options();
        if (C.MenuBgOption)
            Options.Include(xoMenuBG);
        else
            Options.Exclude(xoMenuBG);
        D->SetOptions(Options);
        WinVersion = C.Version;
        HWND Menu = MakeMenuWindow(W, H);
        Windows.push_back(Menu);
        TSkinManage* M = velmo::SkinManager;
        TWndSkinPopMenu* P = M->FindMenuSkinner(Menu);
        ASSERT_NE(P, nullptr);
        EXPECT_EQ(SendMessageW(Menu, SM_SKINQUERY, 0, 0), 1);
        ShowWindow(Menu, SW_SHOWNA);
        UpdateWindow(Menu);
        const TBitmap Shown = Frame(Menu);
        ASSERT_EQ(Shown.Width(), W);
        if (!C.Skinned) {
            bool Same = true;
            for (int Y = 0; Y < H && Same; ++Y)
                for (int X = 0; X < W && Same; ++X) Same = Shown.GetPixel(X, Y) == System.GetPixel(X, Y);
            EXPECT_TRUE(Same);
            EXPECT_EQ(M->GetMenuBg(nullptr), nullptr);
            continue;
        }
        EXPECT_EQ(Shown.GetPixel(0, 0), BgTopLeft);
        EXPECT_EQ(Shown.GetPixel(W - 1, 0), BgTopRight);
        EXPECT_EQ(Shown.GetPixel(0, H - 1), BgBottomLeft);
        EXPECT_EQ(Shown.GetPixel(W - 1, H - 1), BgBottomRight);
        EXPECT_EQ(Shown.GetPixel(W / 2, 0), BgEdge);
        EXPECT_EQ(Shown.GetPixel(W / 2, H / 2), C.Covered ? BgMiddle : TColor(MenuColour));
        // The erase answer, and whether erasing paints.
        {
            TBitmap Target(8, 8, pf24bit);
            for (int Y = 0; Y < 8; ++Y)
                for (int X = 0; X < 8; ++X) Target.SetPixel(X, Y, clWhite);
            TCanvasLock Lock(Target.Canvas());
            EXPECT_EQ(SendMessageW(Menu, WM_ERASEBKGND, reinterpret_cast<WPARAM>(Target.Canvas().Handle()), 0),
                      C.Erase);
        }
        // The form skinner names the menu; the background is then found by it.
        HMENU Named = CreatePopupMenu();
        M->SetHMenu(Named);
        EXPECT_EQ(P->hmenu, Named);
        TBitmap* Bg = M->GetMenuBg(Named);
        ASSERT_NE(Bg, nullptr);
        EXPECT_EQ(Bg->Width(), W);
        EXPECT_EQ(Bg->Height(), H);
        M->SetPopMenu();
        EXPECT_TRUE(P->ownerdraw);
        DestroyMenu(Named);

        // Printing: the background under the menu's own drawing, the frame
        // left to the background, the device context given back as it was.
        TBitmap Print(W, H, pf24bit);
        {
            TCanvasLock Lock(Print.Canvas());
            HDC Dc = Print.Canvas().Handle();
            SetBkMode(Dc, OPAQUE);
            SendMessageW(Menu, WM_PRINT, reinterpret_cast<WPARAM>(Dc), PRF_NONCLIENT | PRF_CLIENT);
            EXPECT_EQ(GetBkMode(Dc), OPAQUE);
            RECT Box{};
            GetClipBox(Dc, &Box);
            EXPECT_EQ(Box.left, 0);
            EXPECT_EQ(Box.top, 0);
            EXPECT_EQ(Box.right, W);
            EXPECT_EQ(Box.bottom, H);
        }
        EXPECT_EQ(Print.GetPixel(0, 0), BgTopLeft);
        EXPECT_EQ(Print.GetPixel(W - 1, H - 1), BgBottomRight);
        EXPECT_EQ(Print.GetPixel(1, H / 2), BgEdge);

        // Destroyed: the window gets its procedure back before it goes.
        const WNDPROC Below = P->FPrevWndProc;
        const TSkinRef<TWndSkinPopMenu> Ref(P);
        SendMessageW(Menu, WM_DESTROY, 0, 0);
        EXPECT_FALSE(Ref.Get() && Ref.Get()->Subclassed());
        EXPECT_EQ(GetWindowLongPtrW(Menu, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(Below));
        DestroyWindow(Menu);
        EXPECT_EQ(Ref.Get(), nullptr);
    }
    WinVersion = GetVersion();
}

// A popup menu of the component layer is tracked in a "#32768" window made
// under the creation hook: it is skinned while shown and gone after.
TEST_F(SkinPopupMenu, RuntimePopupTracked) {
    using namespace velmo;
    using namespace velmo::skinmgrtest;
    TSkinData* D = LoadMainSkin({});
    ASSERT_NE(D, nullptr);
    TSkinOptions Options = D->Options();
    Options.Include(xoMenuBG);
    D->SetOptions(Options);
    TSkinManage* M = velmo::SkinManager;

    auto F = std::make_unique<TQueryForm>(nullptr);
    F->SetBounds(60, 60, 300, 200);
    F->Show();
    auto* Popup = new vcl::TPopupMenu(F.get());
    for (const char16_t* Caption : {u"One", u"Two"}) {
        auto* Item = new vcl::TMenuItem(Popup);
        Item->SetCaption(Caption);
        Popup->Items()->Add(Item);
    }
    static LRESULT SeenAnswer;
    static COLORREF SeenCorner;
    static bool SeenSkinner;
    static HHOOK Filter;
    SeenAnswer = -1;
    SeenCorner = 0;
    SeenSkinner = false;
    Filter = SetWindowsHookExW(
        WH_MSGFILTER,
        [](int Code, WPARAM W, LPARAM L) -> LRESULT {
            if (Code == MSGF_MENU && SeenAnswer < 0) {
                if (HWND Menu = FindWindowW(u"#32768", nullptr)) {
                    SeenAnswer = SendMessageW(Menu, SM_SKINQUERY, 0, 0);
                    SeenCorner = PixelAt(Menu, 0, 0);
                    SeenSkinner = velmo::SkinManager->FindMenuSkinner(Menu) != nullptr;
                    EndMenu();
                }
            }
            return CallNextHookEx(Filter, Code, W, L);
        },
        nullptr, GetCurrentThreadId());
    PostMessageW(F->Handle(), WM_NULL, 0, 0);
    Popup->Popup(120, 120);
    UnhookWindowsHookEx(Filter);
    EXPECT_EQ(SeenAnswer, 1);
    EXPECT_TRUE(SeenSkinner);
    EXPECT_EQ(SeenCorner, COLORREF(BgTopLeft));
    EXPECT_TRUE(M->Mlist->empty());
    EXPECT_EQ(M->menutype, 0);
    // While it is shown, the form skinner learns it is a runtime popup.
    EXPECT_FALSE(M->menuactive);
    M->FindPopupMenu(Popup->Handle());
    EXPECT_TRUE(M->menuactive);
    M->menuactive = false;
    HMENU Stranger = CreatePopupMenu();
    M->FindPopupMenu(Stranger);
    EXPECT_FALSE(M->menuactive);
    DestroyMenu(Stranger);
    F.reset();
}

// The MDI services over the skinners of MDI children, and secondary
// managers that share the main manager's lists.
TEST_F(SkinManager, MDIServicesAndSecondaryManagers) {
    using namespace velmo;
    using namespace velmo::skinmgrtest;
    TSkinData* D = LoadMainSkin({});
    ASSERT_NE(D, nullptr);
    TSkinManage* M = velmo::SkinManager;
    M->state = 1;

    std::vector<HWND> Children;
    for (int I = 0; I < 3; ++I) {
        HWND W = Plain(u"SkinMgrPlain", WS_POPUP, 100, 80);
        ASSERT_TRUE(M->AddForm(W));
        Children.push_back(W);
    }
    HWND Ordinary = Plain(u"SkinMgrPlain", WS_POPUP, 100, 80);
    ASSERT_TRUE(M->AddForm(Ordinary));
    for (HWND W : Children) M->FindForm(W)->FormStyle = sfsMDIChild;
    M->FindForm(Children[1])->Windowstate = swsMin;
    M->FindForm(Children[2])->Windowstate = swsMax;
    M->FindForm(Ordinary)->Windowstate = swsMax;
    EXPECT_EQ(M->GetMDIChildNum(), 3);

    // Restoring brings every child that is not minimised back to normal.
    M->MDIMax = true;
    M->SetMDIMax(false);
    EXPECT_FALSE(M->MDIMax);
    EXPECT_EQ(M->FindForm(Children[1])->Windowstate, swsMin);
    EXPECT_EQ(M->FindForm(Children[2])->Windowstate, swsNormal);
    EXPECT_EQ(M->FindForm(Ordinary)->Windowstate, swsMax);
    // With children that keep their own border only the flag changes.
    TSkinOptions Options = D->Options();
    Options.Include(xoMDIChildBorder);
    D->SetOptions(Options);
    M->FindForm(Children[2])->Windowstate = swsMax;
    M->MDIMax = true;
    M->SetMDIMax(false);
    EXPECT_FALSE(M->MDIMax);
    EXPECT_EQ(M->FindForm(Children[2])->Windowstate, swsMax);
    M->MDIMax = true;
    M->SetMDIMax2(false);
    EXPECT_EQ(M->FindForm(Children[2])->Windowstate, swsNormal);
    // Captions for every MDI child window, none for the others.
    M->SetCaption(true);
    for (HWND W : Children) EXPECT_EQ(GetWindowLongPtrW(W, GWL_STYLE) & WS_CAPTION, LONG_PTR(WS_CAPTION));
    EXPECT_EQ(GetWindowLongPtrW(Ordinary, GWL_STYLE) & WS_CAPTION, 0);

    // --- Secondary managers ---------------------------------------------------------------
    auto* Sub = new TSkinManage(0x20000000);
    auto* Kept = new TSkinManage(0x30000000);
    EXPECT_EQ(Sub->Flist, nullptr);
    Sub->AssignData(M);
    Kept->AssignData(M);
    EXPECT_EQ(Sub->Flist, M->Flist);
    EXPECT_EQ(Sub->MainData, M->MainData);
    EXPECT_EQ(Sub->state, 1);
    EXPECT_EQ(Sub->mmgr, M);
    ASSERT_EQ(M->sublist->size(), 2u);
    // The main manager hands its install action on.
    M->UpdateData = D;
    M->SetAction(1, 100);
    EXPECT_TRUE(Sub->active);
    EXPECT_EQ(Sub->UpdateData, D);
    EXPECT_TRUE(Sub->Timer->Enabled());
    EXPECT_EQ(Sub->Timer->Interval(), 300);
    // A secondary manager's own skinner goes with it; the main ones stay.
    HWND SubWnd = Plain(u"SkinMgrPlain", WS_POPUP, 100, 80);
    ASSERT_TRUE(Sub->AddForm(SubWnd));
    const TSkinRef<TWndSkinForm> SubSkin(M->FindForm(SubWnd));
    ASSERT_NE(SubSkin.Get(), nullptr);
    EXPECT_EQ(SubSkin.Get()->mode, 0x20000000);
    const size_t Before = M->Flist->size();
    delete Sub;
    EXPECT_EQ(SubSkin.Get(), nullptr);
    EXPECT_EQ(M->Flist->size(), Before - 1);
    ASSERT_EQ(*M->sublist, std::vector<TSkinManage*>{Kept});
    Pump();
    // A skinner of another mode whose window is gone: the main manager's
    // purge leaves it to its own manager, the drop action (6) frees it.
    HWND KeptWnd = Plain(u"SkinMgrPlain", WS_POPUP, 100, 80);
    ASSERT_TRUE(Kept->AddForm(KeptWnd));
    const TSkinRef<TWndSkinForm> KeptSkin(M->FindForm(KeptWnd));
    ASSERT_NE(KeptSkin.Get(), nullptr);
    KeptSkin.Get()->Skinstate = 6;
    M->PurgeForms();
    EXPECT_NE(KeptSkin.Get(), nullptr);
    M->UpdateData = D;
    M->SetAction(6, 100);
    Pump();
    EXPECT_EQ(KeptSkin.Get(), nullptr);
    EXPECT_EQ(M->FindForm(KeptWnd), nullptr);
    // The main manager's end detaches the one still there.
    ShutdownSkinning();
    EXPECT_EQ(Kept->state, 4);
    EXPECT_EQ(Kept->Flist, nullptr);
    EXPECT_EQ(Kept->mmgr, nullptr);
    EXPECT_FALSE(Kept->active);
    delete Kept;
}
