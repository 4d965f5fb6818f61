// Caption buttons of a skinned window: the frames each state draws, the
// commands their clicks give, the icon's double click, the skinned system
// menu, dragging the caption and the hover hints.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "skin/SkinDraw.h"
#include "skin/SkinForm.h"
#include "skin/SkinImageUtil.h"
#include "skin/SkinManager.h"
#include "skin/SkinResources.h"
#include "skin/SkinSysButton.h"
#include "tests/skin/SkinFixtures.h"
#include "tests/skin/SkinPictures.h"

namespace velmo {
namespace captiontest {

using skindrawtest::TPicture;

// A strip of Frames frames of 20 x 16 whose pixels all differ, with key
// pixels on a diagonal so transparency shows.
TPicture ButtonStrip(int Frames) {
    TPicture P = skindrawtest::Strip(20 * Frames, 16);
    for (int Y = 0; Y < P.H; ++Y)
        for (int X = 0; X < P.W; ++X)
            if ((X + 3 * Y) % 11 == 0) P.At(X, Y) = SkinKeyColor;
    return P;
}

std::unique_ptr<TDataSkinSysButton> Entry(int Action, int Frames, int StripFrames) {
    auto B = std::make_unique<TDataSkinSysButton>(u"button");
    B->Action = Action;
    B->frame = Frames;
    B->Map = skindrawtest::ToBitmap(ButtonStrip(StripFrames));
    B->trans = 1;
    return B;
}

std::unique_ptr<TSkinData> LoadSkin(bool Hints) {
    auto D = skintest::OwnSkinData();
    TSkinOptions O = D->Options();
    if (Hints)
        O.Include(xoCaptionButtonHint);
    else
        O.Exclude(xoCaptionButtonHint);
    D->SetOptions(O);
    return D;
}

LPARAM ScreenPoint(HWND Wnd, POINT WindowPoint) {
    RECT W{};
    GetWindowRect(Wnd, &W);
    return MAKELPARAM(WindowPoint.x + W.left, WindowPoint.y + W.top);
}

POINT Centre(const RECT& R) { return POINT{(R.left + R.right) / 2, (R.top + R.bottom) / 2}; }

// The messages waiting for the window, taken off the queue.
struct TPosted {
    UINT Msg;
    WPARAM W;
};
std::vector<TPosted> TakePosted(HWND Wnd) {
    std::vector<TPosted> Out;
    MSG M;
    for (int N = 0; N < 1000 && PeekMessageW(&M, Wnd, 0, 0, PM_REMOVE); ++N) {
        if (M.message == WM_PAINT || M.message == WM_TIMER)
            DispatchMessageW(&M);
        else
            Out.push_back({M.message, M.wParam});
    }
    return Out;
}

bool HasPosted(const std::vector<TPosted>& L, UINT Msg, WPARAM W) {
    for (const TPosted& P : L)
        if (P.Msg == Msg && P.W == W) return true;
    return false;
}

// What the window shows at R.
TPicture Shown(HWND Wnd, const RECT& R) {
    const TBitmap* F = GetWindowFramebuffer(Wnd);
    TPicture P(R.right - R.left, R.bottom - R.top);
    for (int Y = 0; Y < P.H; ++Y)
        for (int X = 0; X < P.W; ++X) P.At(X, Y) = uint32_t(F->GetPixel(R.left + X, R.top + Y));
    return P;
}

// Frame I (from 1) of a strip of FrameW-pixel frames over Under, key
// pixels letting Under through.
TPicture Expected(const TPicture& Strip, int I, const TPicture& Under, int FrameW = 20) {
    TPicture Out = Under;
    for (int Y = 0; Y < Out.H; ++Y)
        for (int X = 0; X < Out.W; ++X) {
            const uint32_t C = Strip.At((I - 1) * FrameW + X, Y);
            if (C != SkinKeyColor) Out.At(X, Y) = C;
        }
    return Out;
}

struct TSysItem {
    std::u16string Caption;
    intptr_t Tag;
    int Image;
    bool Enabled;
    std::u16string Shortcut;
};
std::vector<TSysItem> ItemsOf(vcl::TPopupMenu& M) {
    std::vector<TSysItem> Out;
    for (int I = 0; I < M.Items()->Count(); ++I) {
        vcl::TMenuItem* It = M.Items()->Items(I);
        Out.push_back({It->Caption(), It->Tag(), It->ImageIndex(), It->Enabled(),
                       vcl::ShortCutToText(It->ShortCut())});
    }
    return Out;
}

// Frees the form on WM_APP + 1, as a window may go while its menu shows.
std::function<void()> OnFree;
WNDPROC FreePrev = nullptr;
LRESULT FreeProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
    if (Msg == WM_APP + 1) {
        if (OnFree) OnFree();
        return 0;
    }
    return CallWindowProcW(FreePrev, Wnd, Msg, W, L);
}

}  // namespace captiontest

using namespace captiontest;

class CaptionButtons : public ::testing::Test {
protected:
    void SetUp() override {
        Host = std::make_shared<TNullHost>();
        Host->RealWaitMs = 50;
        SetWindowHost(Host);
        FreeSkinManager();
    }
    void TearDown() override {
        Forms.clear();
        Datas.clear();
        FreeSkinManager();
        SetWindowHost(std::make_shared<TNullHost>());
    }

    // A shown form skinned the way the manager does it, with caption
    // buttons close, maximise, minimise, help, icon and a custom action
    // laid out along the caption; its timer is left to the test.
    TWndSkinForm* Skin(DWORD Style = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
                                     WS_MAXIMIZEBOX,
                       bool Hints = false) {
        Datas.push_back(LoadSkin(Hints));
        Data = Datas.back().get();
        Data->SysBtn.clear();
        for (int A : {0, 1, 2, 4, 3, 50}) Data->SysBtn.push_back(Entry(A, 4, 4));
        auto F = std::make_unique<vcl::TForm>(nullptr);
        F->SetBounds(100, 80, 400, 300);
        F->Show();
        SetWindowLongW(
            F->Handle(), GWL_STYLE,
            LONG((GetWindowLongW(F->Handle(), GWL_STYLE) & ~LONG(0x00FF0000)) | LONG(Style)));
        TWndSkinForm* SF = Start(F.get());
        for (size_t I = 0; I < SF->SysBtn.size(); ++I) {
            TWinSysButton* B = SF->SysBtn[I];
            const int X = 200 - 24 * int(I);
            B->bounds = RECT{X, 4, X + 20, 20};
            B->visible = true;
            B->enabled = true;
        }
        TakePosted(SF->Hwnd);
        Forms.push_back(std::move(F));
        return SF;
    }

    // The skin started on a shown form with Data, as the manager starts
    // it; its timer is left to the test.
    TWndSkinForm* Start(vcl::TForm* F) {
        auto* SF = new TWndSkinForm(F);
        SF->Hwnd = F->Handle();
        SF->formclass = u"TForm";
        SF->InitTform(Data, F);
        SendMessageW(F->Handle(), SM_SKINSTART, 0, 1000);
        SF->timer->SetEnabled(false);
        return SF;
    }

    static TWinSysButton* ByAction(TWndSkinForm* SF, int Action) {
        for (TWinSysButton* B : SF->SysBtn)
            if (B->data->Action == Action) return B;
        return nullptr;
    }

    static vcl::TMessage Msg(TWndSkinForm* SF, UINT M, WPARAM Hit, POINT WindowPoint) {
        return vcl::TMessage{M, Hit, ScreenPoint(SF->Hwnd, WindowPoint), 0};
    }

    // A press and release on a caption button as the window procedure
    // hands them over.
    static void Click(TWndSkinForm* SF, TWinSysButton* B) {
        vcl::TMessage Down = Msg(SF, WM_NCLBUTTONDOWN, HTCAPTION, Centre(B->bounds));
        SF->WMNCLButtonDown(Down);
        vcl::TMessage Up = Msg(SF, WM_NCLBUTTONUP, HTCAPTION, Centre(B->bounds));
        SF->WMNCLButtonUp(Up);
    }

    std::shared_ptr<TNullHost> Host;
    // Kept until the forms skinned with them are gone.
    std::vector<std::unique_ptr<TSkinData>> Datas;
    TSkinData* Data = nullptr;
    std::vector<std::unique_ptr<vcl::TForm>> Forms;
};

TEST_F(CaptionButtons, MouseActionsMenuHints) {
    {
        SCOPED_TRACE("frames of the hot-object protocol");
        TWndSkinForm* SF = Skin();
        TWinSysButton* B = ByAction(SF, 0);
        const TPicture Strip(B->data->Map);
        // A transparent draw lets what the window showed through its key
        // pixels.
        TPicture Under = Shown(SF->Hwnd, B->bounds);

        vcl::TMessage Move = Msg(SF, WM_NCMOUSEMOVE, HTCAPTION, Centre(B->bounds));
        SF->WMNCMouseMove(Move);
        EXPECT_EQ(SF->ActiveBtn, B);
        EXPECT_EQ(Diff(Shown(SF->Hwnd, B->bounds), Expected(Strip, 3, Under)), "") << "hot";

        Under = Shown(SF->Hwnd, B->bounds);
        vcl::TMessage Down = Msg(SF, WM_NCLBUTTONDOWN, HTCAPTION, Centre(B->bounds));
        SF->WMNCLButtonDown(Down);
        EXPECT_EQ(B->state, TNCObject::stPressed);
        EXPECT_EQ(Diff(Shown(SF->Hwnd, B->bounds), Expected(Strip, 2, Under)), "") << "pressed";

        // Moving to another button leaves the first.
        TWinSysButton* Other = ByAction(SF, 2);
        Under = Shown(SF->Hwnd, B->bounds);
        vcl::TMessage Across = Msg(SF, WM_NCMOUSEMOVE, HTCAPTION, Centre(Other->bounds));
        SF->WMNCMouseMove(Across);
        EXPECT_EQ(SF->ActiveBtn, Other);
        EXPECT_EQ(B->state, TNCObject::stNormal);
        EXPECT_EQ(Diff(Shown(SF->Hwnd, B->bounds), Expected(Strip, 1, Under)), "") << "left";

        // Off every button: nothing is hot and the message goes on.
        vcl::TMessage Away = Msg(SF, WM_NCMOUSEMOVE, HTCAPTION, POINT{40, 10});
        SF->WMNCMouseMove(Away);
        EXPECT_EQ(SF->ActiveBtn, nullptr);
        EXPECT_EQ(Other->state, TNCObject::stNormal);

        // Disabled and inactive buttons show frame 4 of a 4-frame strip,
        // frame 1 of a shorter one; a strip counted as 0 frames is one frame.
        struct TCase {
            const char* Name;
            int Frames, StripFrames;
            bool Enabled, Active;
            int State, Want;
        };
        const TCase Cases[] = {
            {"disabled", 4, 4, false, true, TNCObject::stHot, 4},
            {"disabled, three frames", 3, 3, false, true, TNCObject::stHot, 1},
            {"inactive", 4, 4, true, false, TNCObject::stNormal, 4},
            {"inactive, three frames", 3, 3, true, false, TNCObject::stNormal, 1},
            {"frame count 0", 0, 1, true, true, TNCObject::stHot, 1},
        };
        for (const TCase& C : Cases) {
            SCOPED_TRACE(C.Name);
            auto E = Entry(0, C.Frames, C.StripFrames);
            TDataSkinSysButton* Was = B->data;
            B->data = E.get();
            B->enabled = C.Enabled;
            SF->FWindowActive = C.Active;
            Under = Shown(SF->Hwnd, B->bounds);
            SF->DrawSysButton(B, C.State);
            EXPECT_EQ(Diff(Shown(SF->Hwnd, B->bounds), Expected(TPicture(E->Map), C.Want, Under)),
                      "");
            B->data = Was;
            B->enabled = true;
            SF->FWindowActive = true;
        }

        // An inactive window takes no hover and forwards nothing.
        SF->FWindowActive = false;
        vcl::TMessage Idle = Msg(SF, WM_NCMOUSEMOVE, HTCAPTION, Centre(B->bounds));
        Idle.Result = 77;
        SF->WMNCMouseMove(Idle);
        EXPECT_EQ(Idle.Result, 0);
        EXPECT_EQ(SF->ActiveBtn, nullptr);
        SF->FWindowActive = true;
    }
    {
        SCOPED_TRACE("clicks give the buttons' commands");
        struct TCase {
            int Action;
            bool Enabled;
            UINT Msg;
            WPARAM W;
        };
        const TCase Cases[] = {
            {0, true, WM_SYSCOMMAND, SC_CLOSE},
            {1, true, WM_SYSCOMMAND, SC_MAXIMIZE},
            {2, true, WM_SYSCOMMAND, SC_MINIMIZE},
            {4, true, WM_SYSCOMMAND, SC_CONTEXTHELP},
            {50, true, 0x3514, 50},
            {1, false, 0, 0},
            {2, false, 0, 0},
        };
        for (const TCase& C : Cases) {
            SCOPED_TRACE(C.Action);
            TWndSkinForm* SF = Skin();
            TWinSysButton* B = ByAction(SF, C.Action);
            B->enabled = C.Enabled;
            Click(SF, B);
            const std::vector<TPosted> Got = TakePosted(SF->Hwnd);
            if (C.Msg) {
                EXPECT_TRUE(HasPosted(Got, C.Msg, C.W));
                EXPECT_EQ(Got.size(), 1u);
            } else {
                EXPECT_TRUE(Got.empty());
            }
        }
        // The skinned frame takes WS_SYSMENU off the window: close and the
        // system menu still work from the menu taken when skinning started.
        {
            TWndSkinForm* SF = Skin();
            SetWindowLongW(SF->Hwnd, GWL_STYLE,
                           GetWindowLongW(SF->Hwnd, GWL_STYLE) & ~LONG(WS_SYSMENU));
            ASSERT_EQ(GetSystemMenu(SF->Hwnd, FALSE), nullptr);
            Click(SF, ByAction(SF, 0));
            EXPECT_TRUE(HasPosted(TakePosted(SF->Hwnd), WM_SYSCOMMAND, SC_CLOSE));
            int Items = 0;
            SF->PopupRunner = [&](vcl::TPopupMenu& M, int, int) { Items = M.Items()->Count(); };
            SF->PopupSysMenu(POINT{10, 10});
            EXPECT_EQ(Items, 7);
        }
        // A release over a button other than the one pressed does nothing.
        TWndSkinForm* SF = Skin();
        vcl::TMessage Down = Msg(SF, WM_NCLBUTTONDOWN, HTCAPTION, Centre(ByAction(SF, 0)->bounds));
        SF->WMNCLButtonDown(Down);
        vcl::TMessage Up = Msg(SF, WM_NCLBUTTONUP, HTCAPTION, Centre(ByAction(SF, 2)->bounds));
        SF->WMNCLButtonUp(Up);
        EXPECT_TRUE(TakePosted(SF->Hwnd).empty());

        // Maximise on a maximised window restores it; the skinner's state
        // follows at once.
        SF->Windowstate = swsMax;
        Click(SF, ByAction(SF, 1));
        EXPECT_TRUE(HasPosted(TakePosted(SF->Hwnd), WM_SYSCOMMAND, SC_RESTORE));
        EXPECT_EQ(SF->Windowstate, swsNormal);
    }
    {
        SCOPED_TRACE("two clicks on the icon within the double-click time close");
        TWndSkinForm* SF = Skin();
        TWinSysButton* Icon = ByAction(SF, 3);
        // The first click pops the system menu: Escape dismisses it.
        Host->KeyDown(VK_ESCAPE);
        Click(SF, Icon);
        ASSERT_NE(SF->sysmenu, nullptr);
        EXPECT_FALSE(HasPosted(TakePosted(SF->Hwnd), WM_CLOSE, 0));
        Host->Advance(GetDoubleClickTime() / 2);
        Click(SF, Icon);
        EXPECT_TRUE(HasPosted(TakePosted(SF->Hwnd), WM_CLOSE, 0));

        // Past the double-click time the menu pops again instead.
        Host->Advance(GetDoubleClickTime() + 1);
        int Popped = 0;
        SF->PopupRunner = [&](vcl::TPopupMenu&, int, int) { ++Popped; };
        Click(SF, Icon);
        EXPECT_EQ(Popped, 1);
        EXPECT_FALSE(HasPosted(TakePosted(SF->Hwnd), WM_CLOSE, 0));

        // A double-click message on the icon closes too.
        vcl::TMessage Dbl = Msg(SF, WM_NCLBUTTONDBLCLK, HTCAPTION, Centre(Icon->bounds));
        SF->WMNCLButtonDblClk(Dbl);
        EXPECT_TRUE(HasPosted(TakePosted(SF->Hwnd), WM_SYSCOMMAND, SC_CLOSE));
        // Off the buttons it maximises a normal window, restores a maximised one.
        vcl::TMessage OnCaption = Msg(SF, WM_NCLBUTTONDBLCLK, HTCAPTION, POINT{40, 10});
        SF->WMNCLButtonDblClk(OnCaption);
        EXPECT_TRUE(HasPosted(TakePosted(SF->Hwnd), WM_SYSCOMMAND, SC_MAXIMIZE));
        SF->WMNCLButtonDblClk(OnCaption);
        EXPECT_TRUE(HasPosted(TakePosted(SF->Hwnd), WM_SYSCOMMAND, SC_RESTORE));
    }
    {
        SCOPED_TRACE("the form freed while its system menu shows");
        TWndSkinForm* SF = Skin();
        vcl::TForm* F = Forms.back().get();
        FreePrev = reinterpret_cast<WNDPROC>(GetWindowLongW(SF->Hwnd, GWL_WNDPROC));
        SetWindowLongW(SF->Hwnd, GWL_WNDPROC, LONG_PTR(&FreeProc));
        OnFree = [&] {
            Forms.erase(std::remove_if(Forms.begin(), Forms.end(),
                                       [&](const auto& P) { return P.get() == F; }),
                        Forms.end());
        };
        PostMessageW(SF->Hwnd, WM_APP + 1, 0, 0);
        Click(SF, ByAction(SF, 3));
        OnFree = nullptr;
        EXPECT_TRUE(
            std::none_of(Forms.begin(), Forms.end(), [&](const auto& P) { return P.get() == F; }));
    }
    {
        SCOPED_TRACE("a right click on the caption pops the system menu");
        const std::vector<TSysItem> Normal = {
            {u"&Restore", SC_RESTORE, 0, false, u""},  {u"&Move", SC_MOVE, -1, true, u""},
            {u"&Size", SC_SIZE, -1, true, u""},        {u"Mi&nimize", SC_MINIMIZE, 2, true, u""},
            {u"Ma&ximize", SC_MAXIMIZE, 1, true, u""}, {u"-", 0, -1, true, u""},
            {u"&Close", SC_CLOSE, 3, true, u"Alt+F4"},
        };
        TWndSkinForm* SF = Skin();
        std::vector<TSysItem> Got;
        vcl::TPopupMenu* Shown = nullptr;
        POINT At{};
        SF->PopupRunner = [&](vcl::TPopupMenu& M, int X, int Y) {
            Got = ItemsOf(M);
            Shown = &M;
            At = {X, Y};
        };
        const POINT P{60, 10};
        vcl::TMessage R = Msg(SF, WM_NCRBUTTONDOWN, HTCAPTION, P);
        SF->WMNCRButtonDown(R);
        ASSERT_EQ(Got.size(), Normal.size());
        for (size_t I = 0; I < Got.size(); ++I) {
            SCOPED_TRACE(I);
            // The system's captions may differ in their markers; the
            // commands, images and states are what the skin decides.
            EXPECT_EQ(Got[I].Tag, Normal[I].Tag);
            EXPECT_EQ(Got[I].Image, Normal[I].Image);
            EXPECT_EQ(Got[I].Enabled, Normal[I].Enabled);
            EXPECT_EQ(Got[I].Shortcut, Normal[I].Shortcut);
            EXPECT_EQ(Got[I].Caption.find(u'\t'), std::u16string::npos);
        }
        ASSERT_EQ(Shown, SF->sysmenu);
        EXPECT_EQ(Shown->Tag(), 33333);
        EXPECT_TRUE(Shown->OwnerDraw());
        EXPECT_EQ(Shown->Images(), Data->bmpmenu.get());
        EXPECT_TRUE(Shown->Items()->Items(0)->OnDrawItem);
        EXPECT_EQ(At.x, GET_X_LPARAM(R.LParam));
        // Choosing an item posts its system command.
        Shown->Items()->Items(3)->Click();
        EXPECT_TRUE(HasPosted(TakePosted(SF->Hwnd), WM_SYSCOMMAND, SC_MINIMIZE));

        // Maximised: restore on, move, size and maximise off.
        Got.clear();
        ShowWindow(SF->Hwnd, SW_SHOWMAXIMIZED);
        SF->Windowstate = swsMax;
        Host->Advance(GetDoubleClickTime() + 1);
        SF->WMNCRButtonDown(R);
        ASSERT_EQ(Got.size(), Normal.size());
        const bool MaxEnabled[] = {true, false, false, true, false, true, true};
        for (size_t I = 0; I < Got.size(); ++I) EXPECT_EQ(Got[I].Enabled, MaxEnabled[I]) << I;
        ShowWindow(SF->Hwnd, SW_RESTORE);

        // Without a maximise box: maximise off in the menu.
        TWndSkinForm* Plain = Skin(WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
        Plain->PopupRunner = SF->PopupRunner;
        Got.clear();
        vcl::TMessage R2 = Msg(Plain, WM_NCRBUTTONDOWN, HTCAPTION, P);
        Plain->WMNCRButtonDown(R2);
        for (const TSysItem& I : Got)
            if (I.Tag == SC_MAXIMIZE) {
                EXPECT_FALSE(I.Enabled);
            }

        // An MDI child, and a press off the caption, get no skinned menu.
        Got.clear();
        Host->Advance(GetDoubleClickTime() + 1);
        SF->FormStyle = sfsMDIChild;
        SF->WMNCRButtonDown(R);
        SF->FormStyle = sfsNormal;
        vcl::TMessage Client = Msg(SF, WM_NCRBUTTONDOWN, HTBORDER, P);
        SF->WMNCRButtonDown(Client);
        EXPECT_TRUE(Got.empty());

        // The fixed menu of the older systems.
        const DWORD Was = WinVersion;
        WinVersion = 4;
        SF->WMNCRButtonDown(R);
        WinVersion = Was;
        const std::vector<TSysItem> Fixed = {
            {u" Restore ", 0, 0, true, u""},     {u" Maximize ", 1, 1, true, u""},
            {u" Minimize ", 2, 2, true, u""},    {u"-", 100, 100, true, u""},
            {u" Close ", 3, 3, true, u"Alt+F4"},
        };
        ASSERT_EQ(Got.size(), Fixed.size());
        for (size_t I = 0; I < Got.size(); ++I) {
            EXPECT_EQ(Got[I].Caption, Fixed[I].Caption) << I;
            EXPECT_EQ(Got[I].Tag, Fixed[I].Tag) << I;
            EXPECT_EQ(Got[I].Image, Fixed[I].Image) << I;
            EXPECT_EQ(Got[I].Shortcut, Fixed[I].Shortcut) << I;
        }
        SF->sysmenu->Items()->Items(4)->Click();
        EXPECT_TRUE(HasPosted(TakePosted(SF->Hwnd), WM_CLOSE, 0));
    }
    {
        SCOPED_TRACE("dragging the caption");
        for (bool Maximised : {false, true}) {
            SCOPED_TRACE(Maximised ? "maximised" : "normal");
            TWndSkinForm* SF = Skin();
            if (Maximised) {
                ShowWindow(SF->Hwnd, SW_SHOWMAXIMIZED);
                SF->Windowstate = swsMax;
            }
            RECT Before{};
            GetWindowRect(SF->Hwnd, &Before);
            const POINT Start{Before.left + 40, Before.top + 10};
            Host->MouseMove(Start.x + 30, Start.y + 20);
            Host->MouseUp(Start.x + 30, Start.y + 20);
            vcl::TMessage Down{WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(Start.x, Start.y), 0};
            SF->WMNCLButtonDown(Down);
            EXPECT_EQ(Down.WParam, WPARAM(Maximised ? HTMENU : HTCAPTION));
            RECT After{};
            GetWindowRect(SF->Hwnd, &After);
            EXPECT_EQ(After.left - Before.left, Maximised ? 0 : 30);
            EXPECT_EQ(After.top - Before.top, Maximised ? 0 : 20);
            TakePosted(SF->Hwnd);
            MSG M;
            while (PeekMessageW(&M, nullptr, 0, 0, PM_REMOVE)) {
            }
        }
    }
    {
        SCOPED_TRACE("hints");
        vcl::TApplication* App = vcl::Application();
        App->HintPause = 500;
        App->HintHidePause = 2500;
        for (bool Hints : {true, false}) {
            SCOPED_TRACE(Hints ? "with hints" : "without hints");
            TWndSkinForm* SF = Skin(
                WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, Hints);
            TWinSysButton* Close = ByAction(SF, 0);
            RECT W{};
            GetWindowRect(SF->Hwnd, &W);
            const POINT C = Centre(Close->bounds);
            Host->MouseMove(W.left + C.x, W.top + C.y);
            TakePosted(SF->Hwnd);
            MSG M;
            while (PeekMessageW(&M, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&M);
            vcl::TMessage Move = Msg(SF, WM_NCMOUSEMOVE, HTCAPTION, C);
            SF->WMNCMouseMove(Move);
            ASSERT_EQ(SF->ActiveBtn, Close);
            // Ticks of 250 ms: shown from twice the pause (tick 4) until the
            // further hide pause has passed (tick 14).
            for (int Tick = 1; Tick <= 15; ++Tick) {
                SF->TimerTick(nullptr);
                const bool Want = Hints && Tick >= 4 && Tick < 14;
                EXPECT_EQ(Data->IsHint(), Want) << Tick;
                if (Tick == 4 && Hints) {
                    RECT H{};
                    GetWindowRect(Data->fhintwindow->Handle(), &H);
                    EXPECT_EQ(H.left, Close->bounds.left + W.left);
                    EXPECT_EQ(H.top, W.top + C.y + 24);
                }
            }
            // Back on the button the count starts again; leaving hides.
            SF->HideCaptionHint();
            for (int Tick = 1; Tick <= 4; ++Tick) SF->TimerTick(nullptr);
            EXPECT_EQ(Data->IsHint(), Hints);
            Host->MouseMove(W.left + 40, W.top + 10);
            while (PeekMessageW(&M, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&M);
            SF->TimerTick(nullptr);
            EXPECT_FALSE(Data->IsHint());
            EXPECT_EQ(SF->ActiveBtn, nullptr);
            EXPECT_EQ(Close->state, TNCObject::stNormal);
        }
        // The icon has no hint.
        TWndSkinForm* SF = Skin(WS_CAPTION | WS_SYSMENU, true);
        TWinSysButton* Icon = ByAction(SF, 3);
        RECT W{};
        GetWindowRect(SF->Hwnd, &W);
        Host->MouseMove(W.left + Centre(Icon->bounds).x, W.top + Centre(Icon->bounds).y);
        MSG M;
        while (PeekMessageW(&M, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&M);
        vcl::TMessage Move = Msg(SF, WM_NCMOUSEMOVE, HTCAPTION, Centre(Icon->bounds));
        SF->WMNCMouseMove(Move);
        for (int Tick = 1; Tick <= 6; ++Tick) SF->TimerTick(nullptr);
        EXPECT_FALSE(Data->IsHint());
        EXPECT_EQ(SF->ActiveBtn, Icon);
    }
}

// A window of fixed size (a single border: minimise but no maximise box)
// with our own skin, placed and painted as the skin says: maximise shows
// the skin's disabled frame at rest and keeps it under the pointer and a
// press, and nothing asks the window to maximise. A button left for it
// goes back to its rest look.
TEST_F(CaptionButtons, FixedSizeWindowOffersNoMaximise) {
    // The frame is painted from the skin, which needs the shared drawing
    // bitmap.
    StartSkinDraw();
    struct TStop {
        ~TStop() { StopSkinDraw(); }
    } Stop;
    Datas.push_back(LoadSkin(false));
    Data = Datas.back().get();
    auto F = std::make_unique<vcl::TForm>(nullptr);
    F->SetBorderStyle(vcl::bsSingle);
    F->SetBounds(100, 80, 400, 300);
    F->Show();
    TWndSkinForm* SF = Start(F.get());
    TakePosted(SF->Hwnd);
    Forms.push_back(std::move(F));
    ASSERT_TRUE(SF->FWindowActive);

    auto Visible = [&](int Action) -> TWinSysButton* {
        for (TWinSysButton* B : SF->SysBtn)
            if (B->visible && B->data->Action == Action) return B;
        return nullptr;
    };
    TWinSysButton* Max = Visible(1);
    TWinSysButton* Min = Visible(2);
    TWinSysButton* Close = Visible(0);
    ASSERT_TRUE(Max && Min && Close);
    EXPECT_FALSE(Max->enabled);
    EXPECT_TRUE(Min->enabled);
    ASSERT_GE(Max->data->Frames(), 4) << "our skin's caption buttons have a disabled frame";

    // Whether What shows frame I of B's strip wherever that frame is not
    // transparent.
    auto ShowsFrame = [](const TPicture& What, TWinSysButton* B, int I) {
        const TPicture Strip(B->data->Map);
        const int W = Strip.W / B->data->Frames();
        return Diff(What, Expected(Strip, I, What, W)).empty();
    };
    auto At = [&](TWinSysButton* B) { return Shown(SF->Hwnd, B->bounds); };
    auto Move = [&](POINT P) {
        vcl::TMessage M = Msg(SF, WM_NCMOUSEMOVE, HTCAPTION, P);
        SF->WMNCMouseMove(M);
    };

    const TPicture MaxRest = At(Max), MinRest = At(Min), CloseRest = At(Close);
    EXPECT_TRUE(ShowsFrame(MaxRest, Max, 4)) << "maximise is not drawn disabled";
    EXPECT_FALSE(ShowsFrame(MaxRest, Max, 1)) << "maximise looks like a working button";
    EXPECT_TRUE(ShowsFrame(MinRest, Min, 1));
    EXPECT_TRUE(ShowsFrame(CloseRest, Close, 1));

    // Under the pointer, pressed and released: the same picture, no command.
    Move(Centre(Max->bounds));
    EXPECT_EQ(Diff(At(Max), MaxRest), "") << "hover";
    vcl::TMessage Down = Msg(SF, WM_NCLBUTTONDOWN, HTCAPTION, Centre(Max->bounds));
    SF->WMNCLButtonDown(Down);
    EXPECT_EQ(Diff(At(Max), MaxRest), "") << "pressed";
    vcl::TMessage Up = Msg(SF, WM_NCLBUTTONUP, HTCAPTION, Centre(Max->bounds));
    SF->WMNCLButtonUp(Up);
    EXPECT_EQ(Diff(At(Max), MaxRest), "") << "released";
    EXPECT_TRUE(TakePosted(SF->Hwnd).empty());
    EXPECT_EQ(SF->Windowstate, swsNormal);

    // From a hot or pressed neighbour onto maximise: the neighbour is drawn
    // as at rest (its normal frame has transparent pixels, which must not
    // keep the hot or pressed face).
    for (TWinSysButton* B : {Min, Close}) {
        const TPicture Rest = At(B);
        Move(Centre(B->bounds));
        EXPECT_TRUE(ShowsFrame(At(B), B, 3));
        EXPECT_NE(Diff(At(B), Rest), "");
        Move(Centre(Max->bounds));
        EXPECT_EQ(Diff(At(B), Rest), "") << "hot look left behind";
        EXPECT_EQ(Diff(At(Max), MaxRest), "");
        vcl::TMessage Press = Msg(SF, WM_NCLBUTTONDOWN, HTCAPTION, Centre(B->bounds));
        SF->WMNCLButtonDown(Press);
        EXPECT_TRUE(ShowsFrame(At(B), B, 2));
        Move(POINT{40, Centre(B->bounds).y});
        EXPECT_EQ(Diff(At(B), Rest), "") << "pressed look left behind";
        EXPECT_TRUE(TakePosted(SF->Hwnd).empty());
    }

    // The window's icon stays under the pointer and after it.
    if (TWinSysButton* Icon = Visible(3)) {
        const TPicture Rest = At(Icon);
        Move(Centre(Icon->bounds));
        EXPECT_EQ(Diff(At(Icon), Rest), "") << "icon under the pointer";
        Move(POINT{40, Centre(Icon->bounds).y});
        EXPECT_EQ(Diff(At(Icon), Rest), "") << "icon left";
    } else {
        ADD_FAILURE() << "our skin shows the window's icon";
    }

    // A double click on the caption does not maximise it either, and the
    // skinned system menu offers no maximise.
    vcl::TMessage Dbl = Msg(SF, WM_NCLBUTTONDBLCLK, HTCAPTION, POINT{40, 10});
    SF->WMNCLButtonDblClk(Dbl);
    EXPECT_FALSE(HasPosted(TakePosted(SF->Hwnd), WM_SYSCOMMAND, SC_MAXIMIZE));
    std::vector<TSysItem> Items;
    SF->PopupRunner = [&](vcl::TPopupMenu& M, int, int) { Items = ItemsOf(M); };
    SF->PopupSysMenu(POINT{10, 10});
    ASSERT_FALSE(Items.empty());
    for (const TSysItem& I : Items)
        if (I.Tag == SC_MAXIMIZE) {
            EXPECT_FALSE(I.Enabled);
        }
}

}  // namespace velmo
