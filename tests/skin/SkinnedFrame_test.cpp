// The skinned window's frame: message handling and geometry (client kept,
// window grown by the skin's borders, hit testing against the system's own
// answers, the stages a window gets), and the frame's painting and region
// (goldens of the main window, the region per pixel, caption-button
// visibility and placement, the title, a minimised window).
//
// VPL_WRITE_SKIN_GOLDENS=dir writes the main window's frame goldens into
// dir instead of comparing them; they are committed in tests/data/skin/.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "platform/gdi/DC.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Icons.h"
#include "platform/ui/components/Forms.h"
#include "platform/ui/components/Menus.h"
#include "platform/ui/components/StdCtrls.h"
#include "platform/ui/host/NullHost.h"
#include "skin/SkinDraw.h"
#include "skin/SkinForm.h"
#include "skin/SkinImageUtil.h"
#include "skin/SkinManager.h"
#include "skin/SkinResources.h"
#include "skin/SkinSysButton.h"
#include "tests/skin/SkinFixtures.h"
#include "tests/skin/SkinGoldens.h"
#include "tests/support/RenderSupport.h"
#include "tests/support/TestSupport.h"

namespace velmo {
namespace skinnedframetest {

using skingolden::CheckGolden;

// Our built-in skin in a component of its own, with the main window's
// choice of what is skinned.
std::unique_ptr<TSkinData> FrameSkinData() { return skintest::MainWindowSkinData(); }

SIZE WindowSize(HWND W) {
    RECT R{};
    GetWindowRect(W, &R);
    return SIZE{R.right - R.left, R.bottom - R.top};
}

SIZE ClientSize(HWND W) {
    RECT R{};
    GetClientRect(W, &R);
    return SIZE{R.right, R.bottom};
}

LPARAM PointParam(int X, int Y) { return LPARAM((uint32_t(uint16_t(Y)) << 16) | uint16_t(X)); }

// The children of Wnd in z-order with their rectangles in Wnd's client.
struct TChild {
    HWND Wnd;
    RECT Rect;
};
std::vector<TChild> Children(HWND Wnd) {
    std::vector<TChild> Out;
    for (HWND C = GetTopWindow(Wnd); C; C = GetWindow(C, GW_HWNDNEXT)) {
        RECT R{};
        GetWindowRect(C, &R);
        POINT A{R.left, R.top}, B{R.right, R.bottom};
        ScreenToClient(Wnd, &A);
        ScreenToClient(Wnd, &B);
        Out.push_back({C, RECT{A.x, A.y, B.x, B.y}});
    }
    return Out;
}

// Pixels outside the window's region set to black: the layer paints none
// there.
void BlankOutsideRegion(TBitmap& Pic, HWND Wnd) {
    HRGN R = CreateRectRgn(0, 0, 0, 0);
    if (GetWindowRgn(Wnd, R) != ERROR)
        for (int Y = 0; Y < Pic.Height(); ++Y)
            for (int X = 0; X < Pic.Width(); ++X)
                if (!PtInRegion(R, X, Y)) Pic.SetPixel(X, Y, 0);
    DeleteObject(R);
}

// The window's pixels with its client area and what lies outside its
// region blanked: what the frame shows.
TBitmap NonClientPixels(HWND Wnd) {
    const TBitmap* Fb = GetWindowFramebuffer(Wnd);
    TBitmap Out;
    if (!Fb) return Out;
    Out.Assign(*Fb);
    Out.SetPixelFormat(pf24bit);
    RECT C{};
    GetClientRect(Wnd, &C);
    POINT O{0, 0};
    ClientToScreen(Wnd, &O);
    RECT W{};
    GetWindowRect(Wnd, &W);
    for (int Y = 0; Y < C.bottom; ++Y)
        for (int X = 0; X < C.right; ++X) {
            const int Px = X + O.x - W.left, Py = Y + O.y - W.top;
            if (Px >= 0 && Py >= 0 && Px < Out.Width() && Py < Out.Height())
                Out.SetPixel(Px, Py, 0);
        }
    BlankOutsideRegion(Out, Wnd);
    return Out;
}

// Pixels that differ, with the first one described.
std::string Differences(const TBitmap& A, const TBitmap& B) {
    if (A.Width() != B.Width() || A.Height() != B.Height())
        return "size " + std::to_string(A.Width()) + "x" + std::to_string(A.Height()) + " vs " +
               std::to_string(B.Width()) + "x" + std::to_string(B.Height());
    int N = 0;
    std::string First;
    for (int Y = 0; Y < A.Height(); ++Y)
        for (int X = 0; X < A.Width(); ++X)
            if ((A.GetPixel(X, Y) & 0xFFFFFF) != (B.GetPixel(X, Y) & 0xFFFFFF)) {
                if (!N++) First = " first at " + std::to_string(X) + "," + std::to_string(Y);
            }
    return N ? std::to_string(N) + " pixels differ" + First : "";
}

bool IsKey(TColor C) {
    const int R = C & 0xFF, G = (C >> 8) & 0xFF, B = (C >> 16) & 0xFF;
    return R == 255 && G <= 1 && B == 255;
}

// Which pixels of a W x H window the region must hold: the client part
// inside the borders, and of each side its whole rectangle or, for a
// transparent piece, the pixels its drawn strip does not key out.
std::vector<bool> ExpectedRegion(TWndSkinForm& SF, int W, int H) {
    std::vector<bool> In(size_t(W) * size_t(H), false);
    auto Set = [&](int X, int Y) {
        if (X >= 0 && Y >= 0 && X < W && Y < H) In[size_t(Y) * size_t(W) + size_t(X)] = true;
    };
    const RECT B = SF.bw;
    for (int Y = B.top; Y < H - B.bottom; ++Y)
        for (int X = B.left; X < W - B.right; ++X) Set(X, Y);
    bool AnyTrans = false;
    for (int P = 1; P <= 4; ++P) AnyTrans |= SF.fsd->border[size_t(P)]->trans == 1;
    if (!AnyTrans) {
        std::fill(In.begin(), In.end(), true);
        return In;
    }
    const RECT Sides[5] = {{},
                           {0, 0, B.left, H},
                           {W - B.right, 0, W, H},
                           {B.left, 0, W - B.right, B.top},
                           {B.left, H - B.bottom, W - B.right, H}};
    for (int P = 1; P <= 4; ++P) {
        const RECT S = Sides[P];
        const int Sw = S.right - S.left, Sh = S.bottom - S.top;
        if (Sw <= 0 || Sh <= 0) continue;
        if (SF.fsd->border[size_t(P)]->trans != 1) {
            for (int Y = S.top; Y < S.bottom; ++Y)
                for (int X = S.left; X < S.right; ++X) Set(X, Y);
            continue;
        }
        TBitmap Strip(Sw, Sh);
        SF.DrawBorder(P, RECT{0, 0, Sw, Sh}, Strip.Canvas().Handle());
        for (int Y = 0; Y < Sh; ++Y)
            for (int X = 0; X < Sw; ++X)
                if (!IsKey(Strip.GetPixel(X, Y))) Set(S.left + X, S.top + Y);
    }
    return In;
}

// Pixels where the window's region and Want disagree, with the first one.
std::string RegionDifferences(HWND Wnd, const std::vector<bool>& Want, int W, int H) {
    HRGN R = CreateRectRgn(0, 0, 0, 0);
    const bool Has = GetWindowRgn(Wnd, R) != ERROR;
    int N = 0;
    std::string First;
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) {
            const bool Got = Has ? bool(PtInRegion(R, X, Y)) : true;
            if (Got != Want[size_t(Y) * size_t(W) + size_t(X)] && !N++)
                First = " first at " + std::to_string(X) + "," + std::to_string(Y) +
                        (Got ? " (in)" : " (out)");
        }
    DeleteObject(R);
    return N ? std::to_string(N) + " pixels differ" + First : "";
}

// A form that answers the custom visibility query for code 1500 only.
class TQueryForm : public vcl::TForm {
public:
    using vcl::TForm::TForm;
    void WndProc(vcl::TMessage& M) override {
        if (M.Msg == 0x3515) {
            ++Queries;
            M.Result = M.WParam == 1500 ? 1 : 0;
            return;
        }
        vcl::TForm::WndProc(M);
    }
    int Queries = 0;
};

INT_PTR FrameQuietDialogProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

}  // namespace skinnedframetest

using namespace skinnedframetest;

class SkinnedFrame : public ::testing::Test {
protected:
    void SetUp() override {
        Host = std::make_shared<TNullHost>();
        SetWindowHost(Host);
        FreeSkinManager();
        StartSkinDraw();
        Data = FrameSkinData();
        ASSERT_FALSE(Data->Empty);
    }
    void TearDown() override {
        Data.reset();
        StopSkinDraw();
        FreeSkinManager();
        SetModalHandler(nullptr);
        SetWindowHost(std::make_shared<TNullHost>());
    }

    // Skins a shown runtime form the way the manager does; Start delivers
    // the start message.
    TWndSkinForm* Skin(vcl::TForm& F, bool Start = true) {
        auto* SF = new TWndSkinForm(&F);
        SF->Hwnd = F.Handle();
        SF->formclass = vcl::Widen(F.ClassName());
        SF->InitTform(Data.get(), &F);
        if (Start) SendMessageW(F.Handle(), SM_SKINSTART, 0, 1000);
        return SF;
    }

    std::shared_ptr<TNullHost> Host;
    std::unique_ptr<TSkinData> Data;
};

TEST_F(SkinnedFrame, MessagesGeometry) {
    app::TForm_main Form(nullptr);
    Form.Show();
    const HWND H = Form.Handle();
    const SIZE Before = WindowSize(H);
    const TColor Colour = Form.Color();
    const vcl::TWndMethod OwnMethod = Form.WindowProc();
    const LONG_PTR OwnProc = GetWindowLongW(H, GWL_WNDPROC);
    TWndSkinForm* SF = Skin(Form);
    ASSERT_EQ(SF->Skinstate, 1);
    ASSERT_GT(SF->bw.left + SF->bw.top + SF->bw.right + SF->bw.bottom, 0);

    {
        SCOPED_TRACE("client kept, window grown by the borders");
        const SIZE C = ClientSize(H), W = WindowSize(H);
        EXPECT_EQ(C.cx, 713);
        EXPECT_EQ(C.cy, 474);
        EXPECT_EQ(W.cx, 713 + SF->bw.left + SF->bw.right);
        EXPECT_EQ(W.cy, 474 + SF->bw.top + SF->bw.bottom + SF->MenuHeight);
    }

    {
        SCOPED_TRACE("WM_NCCALCSIZE");
        const RECT B = SF->bw;
        struct TRow {
            const char* Label;
            WPARAM Valid;
            TSkinFormBorder Border;
            WINDOWPOS Pos;
            LRESULT Result;
            RECT First;  // with the default's own rectangle when Border is none
        };
        const std::vector<TRow> Rows = {
            {"a skinned frame", 1, sbsSizeable, WINDOWPOS{nullptr, nullptr, 10, 20, 300, 200, 0},
             WVR_VALIDRECTS, RECT{10 + B.left, 20 + B.top, 310 - B.right, 220 - B.bottom}},
            {"no valid rectangles asked", 0, sbsSizeable,
             WINDOWPOS{nullptr, nullptr, 10, 20, 300, 200, 0}, 0, RECT{}},
            {"a frame wider than the window gives an empty client", 1, sbsSizeable,
             WINDOWPOS{nullptr, nullptr, 0, 0, 4, 4, 0}, WVR_VALIDRECTS,
             RECT{B.left, B.top, B.left, B.top}},
            {"without a frame the default's rectangle stands", 1, sbsNone,
             WINDOWPOS{nullptr, nullptr, 10, 20, 300, 200, 0}, WVR_VALIDRECTS, RECT{}},
        };
        for (const TRow& R : Rows) {
            SCOPED_TRACE(R.Label);
            SF->FormBorder = R.Border;
            WINDOWPOS Pos = R.Pos;
            NCCALCSIZE_PARAMS P{};
            P.rgrc[0] = RECT{Pos.x, Pos.y, Pos.x + Pos.cx, Pos.y + Pos.cy};
            P.lppos = &Pos;
            NCCALCSIZE_PARAMS Default = P;
            if (R.Border == sbsNone) DefWindowProcW(H, WM_NCCALCSIZE, R.Valid, LPARAM(&Default));
            const LRESULT Got = SendMessageW(H, WM_NCCALCSIZE, R.Valid, LPARAM(&P));
            EXPECT_EQ(Got, R.Result);
            if (!R.Valid) continue;
            const RECT Want = R.Border == sbsNone ? Default.rgrc[0] : R.First;
            EXPECT_EQ(P.rgrc[0].left, Want.left);
            EXPECT_EQ(P.rgrc[0].top, Want.top);
            EXPECT_EQ(P.rgrc[0].right, Want.right);
            EXPECT_EQ(P.rgrc[0].bottom, Want.bottom);
            EXPECT_EQ(P.rgrc[1].left, P.rgrc[0].left);
            EXPECT_EQ(P.rgrc[1].top, P.rgrc[0].top);
            EXPECT_EQ(P.rgrc[1].right, P.rgrc[0].right);
            EXPECT_EQ(P.rgrc[1].bottom, P.rgrc[0].bottom);
        }
        SF->FormBorder = sbsSizeable;
    }

    {
        SCOPED_TRACE("hit testing against the system's own answers");
        const SIZE Skinned = WindowSize(H);
        for (const int Menu : {0, 19}) {
            SCOPED_TRACE(Menu ? "with a menu strip" : "without a menu strip");
            SF->MenuHeight = Menu;
            SF->FitToSkin(false);
            RECT W{};
            GetWindowRect(H, &W);
            const int Wd = W.right - W.left, Ht = W.bottom - W.top;
            int Captions = 0, Menus = 0, Kept = 0;
            for (int Y = -2; Y < Ht + 2; Y += 1)
                for (int X : {-1, 0, 2, 30, Wd / 2, Wd - 40, Wd - 3, Wd - 1, Wd}) {
                    const LPARAM L = PointParam(W.left + X, W.top + Y);
                    const LRESULT Default = DefWindowProcW(H, WM_NCHITTEST, 0, L);
                    const LRESULT Got = SendMessageW(H, WM_NCHITTEST, 0, L);
                    LRESULT Want = Default;
                    if (Default == HTNOWHERE || Default == HTCAPTION) {
                        if (Y > 3) Want = HTCAPTION;
                        if (Y > SF->bw.top && Menu > 0) Want = HTMENU;
                    }
                    EXPECT_EQ(Got, Want) << "at " << X << "," << Y << " default " << Default;
                    Captions += Got == HTCAPTION;
                    Menus += Got == HTMENU;
                    Kept += Got == Default;
                }
            EXPECT_GT(Captions, 0);
            EXPECT_EQ(Menus > 0, Menu > 0);
            EXPECT_GT(Kept, 0);
            // The caption's top rows and the client keep the system's answers.
            EXPECT_EQ(SendMessageW(H, WM_NCHITTEST, 0,
                                   PointParam(W.left + Wd / 2, W.top + SF->bw.top / 2)),
                      SF->bw.top / 2 > 3
                          ? HTCAPTION
                          : DefWindowProcW(H, WM_NCHITTEST, 0,
                                           PointParam(W.left + Wd / 2, W.top + SF->bw.top / 2)));
            EXPECT_EQ(SendMessageW(H, WM_NCHITTEST, 0, PointParam(W.left + Wd / 2, W.bottom - 60)),
                      HTCLIENT);
        }
        // The strip came out of the client; it goes back to it.
        SF->MenuHeight = 0;
        SetWindowPos(H, nullptr, 0, 0, Skinned.cx, Skinned.cy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        EXPECT_EQ(ClientSize(H).cy, 474);
    }

    {
        SCOPED_TRACE("frame commands sent as WM_COMMAND");
        MSG M{};
        while (PeekMessageW(&M, H, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE)) {
        }
        const struct {
            WPARAM Code;
            bool Posted;
        } Rows[] = {{SC_CLOSE, true}, {SC_MINIMIZE, true}, {SC_RESTORE, true},
                    {SC_MOVE, true},  {SC_KEYMENU, false}, {1234, false}};
        for (const auto& R : Rows) {
            SendMessageW(H, WM_COMMAND, R.Code, 0);
            const bool Got = PeekMessageW(&M, H, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE);
            EXPECT_EQ(Got, R.Posted) << std::hex << R.Code;
            if (Got) {
                EXPECT_EQ(M.wParam, R.Code);
                EXPECT_EQ(M.lParam, 0);
            }
        }
    }

    {
        SCOPED_TRACE("the skinned query");
        EXPECT_EQ(SendMessageW(H, 0xBC4D, 0, 0x41A2), 0x41A2);
        EXPECT_EQ(SendMessageW(H, 0xBC4D, 0, 0), 1);
        EXPECT_EQ(SendMessageW(H, 0xBC4D, 0, 0x41A3), 1);
        EXPECT_EQ(SendMessageW(H, SM_SKINQUERY, 0, 0), 1);
    }

    {
        SCOPED_TRACE("unskinning gives everything back");
        SF->UnSubclass();
        delete SF;
        const SIZE After = WindowSize(H);
        EXPECT_EQ(After.cx, Before.cx);
        EXPECT_EQ(After.cy, Before.cy);
        EXPECT_EQ(ClientSize(H).cx, 713);
        EXPECT_EQ(ClientSize(H).cy, 474);
        EXPECT_EQ(Form.Color(), Colour);
        EXPECT_TRUE(Form.WindowProc() == OwnMethod);
        EXPECT_EQ(GetWindowLongW(H, GWL_WNDPROC), OwnProc);
        EXPECT_NE(GetWindowLongW(H, GWL_STYLE) & WS_SYSMENU, 0);
        HRGN R = CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(GetWindowRgn(H, R), ERROR);
        DeleteObject(R);
        EXPECT_EQ(SendMessageW(H, 0xBC4D, 0, 0x41A2), 0);
    }
}

TEST_F(SkinnedFrame, StagesBeforeStartAndChildWindows) {
    {
        SCOPED_TRACE("before the start message");
        vcl::TForm F(nullptr);
        F.SetClientSize(300, 200);
        F.Show();
        const HWND H = F.Handle();
        // The whole window covered with a marker, which any frame painting
        // would overwrite.
        auto Mark = [H] {
            HDC Dc = GetWindowDC(H);
            HBRUSH Brush = CreateSolidBrush(0x123456);
            const SIZE S = WindowSize(H);
            const RECT All{0, 0, S.cx, S.cy};
            FillRect(Dc, &All, Brush);
            DeleteObject(Brush);
            ReleaseDC(H, Dc);
            TBitmap Marked;
            Marked.Assign(*GetWindowFramebuffer(H));
            return Marked;
        };
        const TBitmap Unskinned = Mark();
        SendMessageW(H, WM_NCPAINT, 1, 0);
        EXPECT_NE(Differences(*GetWindowFramebuffer(H), Unskinned), "") << "the system frame";
        TWndSkinForm* SF = Skin(F, false);
        ASSERT_EQ(SF->Skinstate, 0);
        const TBitmap Before = Mark();
        EXPECT_EQ(SendMessageW(H, WM_NCPAINT, 1, 0), 0);
        EXPECT_EQ(Differences(*GetWindowFramebuffer(H), Before), "");
        EXPECT_EQ(SendMessageW(H, WM_NCACTIVATE, 0, 0), 0);
        EXPECT_TRUE(SF->FWindowActive);
        SendMessageW(H, SM_SKINSTART, 0, 1000);
        EXPECT_EQ(SF->Skinstate, 1);
        EXPECT_EQ(SendMessageW(H, WM_NCACTIVATE, 0, 0), 1);
        EXPECT_FALSE(SF->FWindowActive);
        EXPECT_NE(Differences(*GetWindowFramebuffer(H), Before), "");
    }
    {
        SCOPED_TRACE("a child-style window gets the first stage only");
        vcl::TForm F(nullptr);
        F.SetClientSize(400, 300);
        F.Show();
        const DWORD Style = WS_CHILD | WS_VISIBLE | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU;
        HWND Child = CreateWindowExW(0, u"#32770", u"child", Style, 10, 10, 200, 150, F.Handle(),
                                     nullptr, nullptr, nullptr);
        HWND Twin = CreateWindowExW(0, u"#32770", u"twin", Style, 10, 10, 200, 150, F.Handle(),
                                    nullptr, nullptr, nullptr);
        ASSERT_NE(Child, nullptr);
        auto* SF = new TWndSkinForm(nullptr);
        SF->Hwnd = Child;
        SF->formclass = u"#32770";
        SF->InitDlg(Data.get());
        SendMessageW(Child, SM_SKINSTART, 0, 1000);
        EXPECT_EQ(SF->Skinstate, 1);
        EXPECT_EQ(SendMessageW(Child, 0xBC4D, 0, 0x41A2), 0);
        EXPECT_EQ(SendMessageW(Child, SM_SKINQUERY, 0, 0), 1);
        // The system's frame: size, client, hit test as an unskinned twin.
        EXPECT_EQ(WindowSize(Child).cx, WindowSize(Twin).cx);
        EXPECT_EQ(ClientSize(Child).cy, ClientSize(Twin).cy);
        WINDOWPOS Pos{nullptr, nullptr, 0, 0, 200, 150, 0};
        NCCALCSIZE_PARAMS A{}, B{};
        A.rgrc[0] = B.rgrc[0] = RECT{0, 0, 200, 150};
        A.lppos = B.lppos = &Pos;
        SendMessageW(Child, WM_NCCALCSIZE, 1, LPARAM(&A));
        SendMessageW(Twin, WM_NCCALCSIZE, 1, LPARAM(&B));
        EXPECT_EQ(A.rgrc[0].top, B.rgrc[0].top);
        EXPECT_EQ(A.rgrc[0].left, B.rgrc[0].left);
        RECT W{}, T{};
        GetWindowRect(Child, &W);
        GetWindowRect(Twin, &T);
        for (int Y = 0; Y < 40; ++Y)
            EXPECT_EQ(SendMessageW(Child, WM_NCHITTEST, 0, PointParam(W.left + 100, W.top + Y)),
                      SendMessageW(Twin, WM_NCHITTEST, 0, PointParam(T.left + 100, T.top + Y)))
                << Y;
        SendMessageW(Child, WM_COMMAND, SC_CLOSE, 0);
        MSG M{};
        EXPECT_FALSE(PeekMessageW(&M, Child, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE));
        delete SF;
        DestroyWindow(Child);
        DestroyWindow(Twin);
    }
}

TEST_F(SkinnedFrame, PaintRegion) {
    {
        SCOPED_TRACE("the main window's frame, active and inactive");
        app::TForm_main Form(nullptr);
        Form.Show();
        const HWND H = Form.Handle();
        TWndSkinForm* SF = Skin(Form);
        ASSERT_EQ(SF->Skinstate, 1);
        SendMessageW(H, WM_NCACTIVATE, 1, 0);
        EXPECT_TRUE(SF->FWindowActive);
        CheckGolden(NonClientPixels(H), "main-window-frame-active.png");
        SendMessageW(H, WM_NCACTIVATE, 0, 0);
        EXPECT_FALSE(SF->FWindowActive);
        const TBitmap Inactive = NonClientPixels(H);
        CheckGolden(Inactive, "main-window-frame-inactive.png");
        // Painting through the form's paint-into-DC message gives the same.
        TBitmap Into(Inactive.Width(), Inactive.Height());
        EXPECT_EQ(SendMessageW(H, 0xBC4B, WPARAM(Into.Canvas().Handle()), 0x41A2), 0x41A2);
        RECT C{};
        GetClientRect(H, &C);
        const int Top = SF->bw.top + SF->MenuHeight;
        for (int Y = 0; Y < C.bottom; ++Y)
            for (int X = 0; X < C.right; ++X) Into.SetPixel(X + SF->bw.left, Y + Top, 0);
        BlankOutsideRegion(Into, H);
        EXPECT_EQ(Differences(Into, Inactive), "");
        EXPECT_EQ(SendMessageW(H, 0xBC4B, WPARAM(Into.Canvas().Handle()), 0), 0);
        delete SF;
    }

    vcl::TForm F(nullptr);
    F.SetClientSize(320, 180);
    F.Show();
    const HWND H = F.Handle();
    TWndSkinForm* SF = Skin(F);
    ASSERT_EQ(SF->Skinstate, 1);
    {
        SCOPED_TRACE("the region per pixel against the drawn strips");
        const SIZE S = WindowSize(H);
        ASSERT_TRUE(SF->crop);
        EXPECT_EQ(RegionDifferences(H, ExpectedRegion(*SF, S.cx, S.cy), S.cx, S.cy), "");
        // The skin's corners are keyed out: the region is shaped.
        HRGN R = CreateRectRgn(0, 0, 0, 0);
        ASSERT_NE(GetWindowRgn(H, R), ERROR);
        EXPECT_FALSE(PtInRegion(R, 0, 0));
        EXPECT_TRUE(PtInRegion(R, S.cx / 2, S.cy / 2));
        DeleteObject(R);

        // The same size keeps the region; a new size makes it anew.
        const HRGN Kept = SF->WinRgn;
        SF->Cropwindow();
        EXPECT_EQ(SF->WinRgn, Kept);
        SetWindowPos(H, nullptr, 0, 0, S.cx + 40, S.cy + 30,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        EXPECT_NE(SF->WinRgn, Kept);
        EXPECT_EQ(
            RegionDifferences(H, ExpectedRegion(*SF, S.cx + 40, S.cy + 30), S.cx + 40, S.cy + 30),
            "");
    }
    {
        SCOPED_TRACE("transparency by piece");
        std::array<int32_t, 5> Saved{};
        for (int P = 1; P <= 4; ++P) Saved[size_t(P)] = Data->border[size_t(P)]->trans;
        TBitmap SavedBottom;
        SavedBottom.Assign(Data->border[4]->Map);
        struct TRow {
            const char* Label;
            std::array<int32_t, 5> Trans;
            bool KeyBottom;  // key out the bottom piece's two leftmost columns
            bool Rectangle;
        };
        const TRow Rows[] = {
            {"all pieces opaque give a rectangle", {0, 0, 0, 0, 0}, false, true},
            {"the bottom piece alone shapes the region", {0, 0, 0, 0, 1}, true, false},
        };
        for (const TRow& R : Rows) {
            SCOPED_TRACE(R.Label);
            for (int P = 1; P <= 4; ++P) Data->border[size_t(P)]->trans = R.Trans[size_t(P)];
            TBitmap& Map = Data->border[4]->Map;
            Map.Assign(SavedBottom);
            if (R.KeyBottom)
                for (int Y = 0; Y < Map.Height(); ++Y)
                    for (int X = 0; X < 2; ++X) Map.SetPixel(X, Y, TColor(SkinKeyColor));
            SF->crwidth = 0;  // as if the size changed
            SF->Cropwindow();
            const SIZE S = WindowSize(H);
            const std::vector<bool> Want = ExpectedRegion(*SF, S.cx, S.cy);
            EXPECT_EQ(RegionDifferences(H, Want, S.cx, S.cy), "");
            EXPECT_EQ(std::count(Want.begin(), Want.end(), true) == S.cx * S.cy, R.Rectangle);
            if (R.KeyBottom) {
                EXPECT_FALSE(Want[size_t(S.cy - 1) * size_t(S.cx) + size_t(SF->bw.left)]);
            }
        }
        for (int P = 1; P <= 4; ++P) Data->border[size_t(P)]->trans = Saved[size_t(P)];
        Data->border[4]->Map.Assign(SavedBottom);
    }
    {
        SCOPED_TRACE("a frame count of 0 counts as 1");
        std::array<int32_t, 5> Saved{};
        for (int P = 1; P <= 4; ++P) Saved[size_t(P)] = Data->border[size_t(P)]->frame;
        const RECT Was = SF->bw;
        TBitmap One(Was.left, 100);
        Data->border[1]->frame = 1;
        SF->DrawBorder(1, RECT{0, 0, Was.left, 100}, One.Canvas().Handle());
        for (int P = 1; P <= 4; ++P) Data->border[size_t(P)]->frame = 0;
        std::vector<int32_t> SavedButtons;
        for (auto& B : Data->SysBtn) SavedButtons.push_back(B->frame), B->frame = 0;
        SF->InitSkinData();
        EXPECT_EQ(SF->bw.left, Data->border[1]->Map.Width());
        EXPECT_EQ(SF->bw.top, Data->border[3]->Map.Height());
        TBitmap Zero(Was.left, 100);
        SF->DrawBorder(1, RECT{0, 0, Was.left, 100}, Zero.Canvas().Handle());
        EXPECT_EQ(Differences(Zero, One), "");
        SF->FWindowActive = false;
        SendMessageW(H, 0x3502, 0, 0);
        SF->FWindowActive = true;
        for (int P = 1; P <= 4; ++P) Data->border[size_t(P)]->frame = Saved[size_t(P)];
        for (size_t I = 0; I < Data->SysBtn.size(); ++I) Data->SysBtn[I]->frame = SavedButtons[I];
        SF->InitSkinData();
        EXPECT_EQ(SF->bw.left, Was.left);
    }
    delete SF;
}

TEST_F(SkinnedFrame, CaptionButtonsVisibilityAndPlace) {
    TQueryForm F(nullptr);
    F.SetClientSize(320, 180);
    F.Show();
    TWndSkinForm* SF = Skin(F);
    enum : TSkinFormIcons {
        Max = 1 << sbiMax,
        Min = 1 << sbiMin,
        Help = 1 << sbiHelp,
        Sys = 1 << sbisystem
    };
    struct TState {
        bool Maximised = false, Active = true;
        TSkinFormIcons Icons = Max | Min | Sys;
        TSkinFormBorder Border = sbsSizeable;
        bool MessageBox = false;
    };
    struct TRow {
        int Vis, Vis1, Action;
        TState State;
        bool Visible;
        int Enabled = -1;  // -1: not changed by the rule
    };
    const TState Normal{};
    const TState Maxed{true};
    const TState Inactive{false, false};
    auto Icons = [](TSkinFormIcons I) {
        TState S;
        S.Icons = I;
        return S;
    };
    auto Bordered = [](TSkinFormBorder B, bool MsgBox) {
        TState S;
        S.Border = B;
        S.MessageBox = MsgBox;
        return S;
    };
    const std::vector<TRow> Rows = {
        {0, 0, 5, Normal, true},
        {1, 0, 5, Maxed, true},
        {1, 0, 5, Normal, false},
        {0, 1, 5, Maxed, true},
        {0, 1, 5, Normal, false},
        {2, 0, 5, Normal, true},
        {2, 0, 5, Maxed, false},
        {0, 2, 5, Maxed, false},
        {3, 0, 5, Normal, true},
        {3, 0, 5, Inactive, false},
        {0, 3, 5, Inactive, false},
        {4, 0, 5, Inactive, true},
        {4, 0, 5, Normal, false},
        {0, 4, 5, Inactive, true},
        {5, 0, 5, Normal, false},
        {0, 5, 5, Normal, false},
        {6, 0, 5, Icons(Min | Sys), true},
        {6, 0, 5, Icons(Min), false},
        {8, 0, 5, Icons(Max | Sys), true},
        {6, 0, 5, Icons(Sys), false},
        {0, 6, 5, Icons(Min), true},
        {0, 8, 5, Icons(0), false},
        {7, 0, 5, Icons(Min), true},
        {7, 0, 5, Icons(Max), false},
        {0, 7, 5, Icons(Max), false},
        {9, 0, 5, Icons(Max), true},
        {9, 0, 5, Icons(Min), false},
        {0, 9, 5, Icons(Min), false},
        {10, 0, 5, Icons(Help | Sys), true},
        {10, 0, 5, Icons(Help | Min), false},
        {0, 10, 5, Icons(Help | Min), true},
        {0, 10, 5, Icons(Sys), false},
        {100, 0, 5, Normal, false},
        {0, 100, 5, Normal, true},
        {200, 0, 5, Bordered(sbsDialog, false), true},
        {200, 0, 5, Bordered(sbsDialog, true), false},
        {200, 0, 5, Normal, false},
        {0, 200, 5, Bordered(sbsDialog, false), true},
        {0, 200, 5, Normal, false},
        {201, 0, 5, Normal, true},
        {999, 201, 5, Normal, true},
        {1500, 0, 5, Normal, true},
        {1200, 0, 5, Normal, false},
        {0, 1200, 5, Normal, true},
        {2001, 0, 5, Normal, false},
        {-1, 0, 5, Normal, false},
        {11, 0, 5, Normal, false},
        {150, 0, 5, Normal, false},
        {0, -1, 5, Normal, false},
        {0, 2001, 5, Normal, false},
        // The action rule.
        {0, 0, 0, Icons(Max | Min | Sys), true},
        {0, 0, 0, Icons(Max | Min), false},
        {0, 0, 3, Bordered(sbsDialog, false), false},
        {0, 0, 11, Bordered(sbsDialog, true), false},
        {0, 0, 12, Bordered(sbsDialog, false), false},
        {0, 0, 3, Normal, true},
        {0, 0, 1, Icons(Max | Sys), true, 1},
        {0, 0, 1, Icons(Max), true, 0},
        {0, 0, 1, Icons(Min | Sys), true, 0},
        {0, 0, 2, Icons(Min | Sys), true, 1},
        {0, 0, 2, Icons(Min), true, 0},
    };
    TDataSkinSysButton Entry(u"test");
    Entry.Map.SetSize(40, 10);
    Entry.frame = 2;
    auto* B = new TWinSysButton;
    B->data = &Entry;
    B->SF = SF;
    SF->DeleteSysbtn();
    SF->SysBtn.push_back(B);
    const int QueriesBefore = F.Queries;
    int Queried = 0;
    for (const TRow& R : Rows) {
        SCOPED_TRACE("visibility " + std::to_string(R.Vis) + "/" + std::to_string(R.Vis1) +
                     " action " + std::to_string(R.Action));
        Entry.Visibility = R.Vis;
        Entry.Visibility1 = R.Vis1;
        Entry.Action = R.Action;
        SF->Windowstate = R.State.Maximised ? swsMax : swsNormal;
        SF->FWindowActive = R.State.Active;
        SF->FormIcons = R.State.Icons;
        SF->FormBorder = R.State.Border;
        SF->ismessagebox = R.State.MessageBox;
        B->enabled = true;
        B->visible = !R.Visible;
        EXPECT_EQ(SF->ButtonVisible(0), R.Visible);
        EXPECT_EQ(B->visible, R.Visible);
        if (R.Enabled >= 0)
            EXPECT_EQ(B->enabled, R.Enabled == 1);
        else
            EXPECT_TRUE(B->enabled);
        Queried += R.Vis >= 1000 && R.Vis <= 2000;
    }
    // Only the first table asks the window.
    EXPECT_EQ(F.Queries - QueriesBefore, Queried);

    {
        SCOPED_TRACE("placement by Align");
        SF->FormIcons = Max | Min | Sys;
        SF->FormBorder = sbsSizeable;
        SF->ismessagebox = false;
        SF->Windowstate = swsNormal;
        SF->fwidth = 400;
        SF->ctr = RECT{100, 5, 200, 25};
        SF->MenuHeight = 20;
        const int MenuLeft = Data->Menubar ? int(Data->Menubar->r.left) : 0;
        const RECT Bw = SF->bw;
        Entry.XCoord = 30;
        Entry.YCoord = 5;
        struct TPlace {
            int Align, Frame;
            RECT Bounds;
        };
        const std::vector<TPlace> Places = {
            {0, 2, {30, 5, 50, 15}},
            {1, 2, {370, 5, 390, 15}},
            {2, 2, {50, 5, 70, 15}},
            {8, 2, {50, 5, 70, 15}},
            {3, 2, {230, 5, 250, 15}},
            {9, 2, {230, 5, 250, 15}},
            {100,
             2,
             {400 - 30 - int(Bw.right) - MenuLeft, Bw.top + 5,
              400 - 30 - int(Bw.right) - MenuLeft + 20, Bw.top + 15}},
            {7, 2, {0, 0, 20, 10}},
            {-1, 2, {0, 0, 20, 10}},
            {1, 0, {370, 5, 410, 15}},
        };
        for (const TPlace& P : Places) {
            SCOPED_TRACE("align " + std::to_string(P.Align) + " frames " + std::to_string(P.Frame));
            Entry.Align = P.Align;
            Entry.frame = P.Frame;
            Entry.Visibility = 0;
            Entry.Visibility1 = 0;
            Entry.Action = 5;
            SF->ButtonVisible(0);
            B->bounds = RECT{-1, -1, -1, -1};
            SF->PlaceButtons();
            EXPECT_EQ(B->bounds.left, P.Bounds.left);
            EXPECT_EQ(B->bounds.top, P.Bounds.top);
            EXPECT_EQ(B->bounds.right, P.Bounds.right);
            EXPECT_EQ(B->bounds.bottom, P.Bounds.bottom);
        }
        // A hidden button is not placed.
        Entry.Visibility = 5;
        SF->ButtonVisible(0);
        B->bounds = RECT{-1, -1, -1, -1};
        SF->PlaceButtons();
        EXPECT_EQ(B->bounds.left, -1);
        SF->MenuHeight = 0;
    }
    SF->DeleteSysbtn();
    delete SF;
}

TEST_F(SkinnedFrame, TitleAndMinimisedWindow) {
    vcl::TForm F(nullptr);
    F.SetClientSize(360, 180);
    F.SetCaption(u"Title");
    F.Show();
    const HWND H = F.Handle();
    TWndSkinForm* SF = Skin(F);
    ASSERT_TRUE(Data->Title);
    const RECT M = Data->Title->r;
    const SIZE S = WindowSize(H);
    const RECT Area{SF->bw.left, 0, S.cx - SF->bw.right, SF->bw.top};
    TBitmap Buf(S.cx, SF->bw.top);
    vcl::TCanvas Canvas;
    Canvas.SetHandle(Buf.Canvas().Handle());
    SF->fwidth = S.cx;
    {
        SCOPED_TRACE("title placement by alignment and reading order");
        struct TRow {
            int Align;
            bool RightToLeft;
            std::function<void(const RECT& Ctr, const RECT& Text)> Check;
        };
        const int SavedAlign = Data->Title->Aligment;
        const std::vector<TRow> Rows = {
            {0, false, [&](const RECT& C, const RECT&) { EXPECT_EQ(C.left, Area.left + M.left); }},
            {2, false,
             [&](const RECT& C, const RECT&) { EXPECT_LE(C.right, Area.right - M.right); }},
            // A right-aligned title read from the right starts at the
            // title's left margin (and the reading order's 10 pixels).
            {2, true,
             [&](const RECT& C, const RECT&) { EXPECT_EQ(C.left, Area.left + M.left + 10); }},
            {0, true,
             [&](const RECT& C, const RECT&) {
                 EXPECT_GT(C.left, Area.left + M.left + 10);
                 EXPECT_LE(C.right, Area.right - SF->RightBtn + 10);
             }},
        };
        for (const TRow& R : Rows) {
            SCOPED_TRACE(std::to_string(R.Align) + (R.RightToLeft ? " right to left" : ""));
            Data->Title->Aligment = R.Align;
            SF->bidileft = R.RightToLeft;
            for (int I = 0; I < int(SF->SysBtn.size()); ++I) SF->ButtonVisible(I);
            SF->DrawTitle(Canvas, Area);
            R.Check(SF->ctr, SF->FTitleRect);
            EXPECT_EQ(SF->FTitleRect.left, SF->ctr.left + Data->Title->backleft);
            EXPECT_EQ(SF->FTitleRect.right, SF->ctr.right - Data->Title->backright);
        }
        Data->Title->Aligment = SavedAlign;
        SF->bidileft = false;
    }
    Canvas.SetHandle(nullptr);
    {
        SCOPED_TRACE("a new text repaints the caption");
        SendMessageW(H, 0x3502, 0, 0);
        const TBitmap Before = NonClientPixels(H);
        F.SetCaption(u"Another title, longer");
        const TBitmap After = NonClientPixels(H);
        EXPECT_NE(Differences(After, Before), "");
        // Only the caption changed.
        for (int Y = SF->bw.top; Y < After.Height(); ++Y)
            for (int X = 0; X < After.Width(); X += 7)
                ASSERT_EQ(After.GetPixel(X, Y), Before.GetPixel(X, Y)) << X << "," << Y;
    }
    {
        SCOPED_TRACE("the icon button shows the application's icon");
        vcl::TIcon& AppIcon = vcl::Application()->Icon();
        const HICON Saved = AppIcon.ReleaseHandle();
        SendMessageW(H, 0x3502, 0, 0);
        const TBitmap Without = NonClientPixels(H);
        AppIcon.SetHandle(HICON(
            CopyImage(LoadIconW(nullptr, MAKEINTRESOURCEW(IDI_APPLICATION)), IMAGE_ICON, 0, 0, 0)));
        ASSERT_FALSE(AppIcon.Empty());
        SendMessageW(H, 0x3502, 0, 0);
        const TBitmap With = NonClientPixels(H);
        AppIcon.SetHandle(Saved);
        const int Side = GetSystemMetrics(SM_CXSMICON);
        const int Top = (SF->FTitleRect.top + SF->FTitleRect.bottom) / 2 - Side / 2;
        int Inside = 0, Outside = 0;
        for (int Y = 0; Y < With.Height(); ++Y)
            for (int X = 0; X < With.Width(); ++X) {
                if (With.GetPixel(X, Y) == Without.GetPixel(X, Y)) continue;
                const bool In = X >= 8 && X < 8 + Side && Y >= Top && Y < Top + Side;
                (In ? Inside : Outside) += 1;
            }
        EXPECT_GT(Inside, 0);
        EXPECT_EQ(Outside, 0);
    }
    {
        SCOPED_TRACE("a minimised window is painted in the form colour");
        SF->Windowstate = swsMin;
        TBitmap Pic(S.cx, S.cy);
        SF->PaintFrame(Pic.Canvas().Handle());
        const TColor Face = TColor(ResolveSkinColor(Data->Colors[3])) & 0xFFFFFF;
        int Off = 0, Caption = 0;
        for (int Y = 0; Y < S.cy; ++Y)
            for (int X = 0; X < S.cx; ++X) {
                const bool IsFace = (Pic.GetPixel(X, Y) & 0xFFFFFF) == Face;
                if (Y >= SF->bw.top)
                    Off += !IsFace;
                else
                    Caption += !IsFace;
            }
        EXPECT_EQ(Off, 0);
        EXPECT_GT(Caption, 0);
        SF->Windowstate = swsNormal;
    }
    delete SF;
}

// A form with a main menu has it back once unskinned, with its colour and
// size.
TEST_F(SkinnedFrame, UnskinningGivesMenuBack) {
    vcl::TForm F(nullptr);
    F.SetClientSize(300, 160);
    auto* Main = new vcl::TMainMenu(&F);
    auto* File = new vcl::TMenuItem(nullptr);
    File->SetCaption(u"&File");
    Main->Items()->Add(File);
    F.SetMenu(Main);
    F.Show();
    const HWND H = F.Handle();
    const HMENU Menu = GetMenu(H);
    ASSERT_NE(Menu, nullptr);
    const SIZE Before = WindowSize(H);
    const TColor Colour = F.Color();
    TWndSkinForm* SF = Skin(F);
    ASSERT_EQ(SF->Skinstate, 1);
    SF->UnSubclass();
    delete SF;
    EXPECT_EQ(GetMenu(H), Menu);
    EXPECT_EQ(F.Color(), Colour);
    EXPECT_EQ(WindowSize(H).cx, Before.cx);
    EXPECT_EQ(WindowSize(H).cy, Before.cy);
}

// A skinned window that is destroyed gives its procedure back on the way
// and leaves its skinner marked, so nothing paints or crops for it again.
TEST_F(SkinnedFrame, DestroyedWindow) {
    TDialogTemplate T;
    T.Title = u"Going";
    T.Width = 300;
    T.Height = 200;
    T.Style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
    HWND Dlg = CreateDialogIndirectParamW(nullptr, &T, nullptr, &FrameQuietDialogProc, 0);
    ASSERT_NE(Dlg, nullptr);
    ShowWindow(Dlg, SW_SHOW);
    auto* SF = new TWndSkinForm(nullptr);
    SF->Hwnd = Dlg;
    SF->formclass = u"#32770";
    SF->InitDlg(Data.get());
    SendMessageW(Dlg, SM_SKINSTART, 0, 1000);
    ASSERT_EQ(SF->Skinstate, 1);
    ASSERT_TRUE(SF->crop);
    DestroyWindow(Dlg);
    EXPECT_FALSE(IsWindow(Dlg));
    EXPECT_EQ(SF->Skinstate, 6);
    EXPECT_EQ(SF->FObjectInst, nullptr);
    SF->Cropwindow();
    SF->PaintFrame(nullptr);
    delete SF;
}

// A message box whose caption is wider than its buttons: the box widens to
// show the caption, its children move right together, keep their sizes
// and keep their z-order, which is the dialog's Tab order.
TEST_F(SkinnedFrame, MessageBoxWithLongCaption) {
    std::vector<TChild> Before, After;
    std::vector<HWND> TabBefore, TabAfter;
    SIZE Client{}, Window{};
    int Needed = 0;
    bool Done = false;
    auto TabOrder = [](HWND Dlg) {
        std::vector<HWND> Out;
        HWND First = GetNextDlgTabItem(Dlg, nullptr, FALSE);
        for (HWND C = First; C && Out.size() < 20; C = GetNextDlgTabItem(Dlg, C, FALSE)) {
            if (!Out.empty() && C == First) break;
            Out.push_back(C);
        }
        return Out;
    };
    SetModalHandler([&](HWND Dlg) {
        if (!Done) {
            Done = true;
            Before = Children(Dlg);
            TabBefore = TabOrder(Dlg);
            auto* SF = new TWndSkinForm(nullptr);
            SF->Hwnd = Dlg;
            SF->formclass = u"#32770";
            SF->InitDlg(Data.get());
            SendMessageW(Dlg, SM_SKINSTART, 0, 1000);
            After = Children(Dlg);
            TabAfter = TabOrder(Dlg);
            Client = ClientSize(Dlg);
            Window = WindowSize(Dlg);
            const RECT M = Data->Title ? Data->Title->r : RECT{};
            Needed = M.left + SF->charwidth + M.right;
            delete SF;
        }
        PostMessageW(Dlg, WM_COMMAND, IDCANCEL, 0);
    });
    const std::u16string Caption(200, u'W');
    MessageBoxW(nullptr, u"Go on?", Caption.c_str(), MB_YESNOCANCEL);
    ASSERT_TRUE(Done);
    ASSERT_GE(Before.size(), 3u);
    ASSERT_EQ(After.size(), Before.size());
    EXPECT_EQ(Window.cx, Needed);
    const int Shift = After[0].Rect.left - Before[0].Rect.left;
    EXPECT_GT(Shift, 0);
    for (size_t I = 0; I < Before.size(); ++I) {
        SCOPED_TRACE(I);
        EXPECT_EQ(After[I].Wnd, Before[I].Wnd);
        EXPECT_EQ(After[I].Rect.left - Before[I].Rect.left, Shift);
        EXPECT_EQ(After[I].Rect.top, Before[I].Rect.top);
        EXPECT_EQ(After[I].Rect.right - After[I].Rect.left,
                  Before[I].Rect.right - Before[I].Rect.left);
        EXPECT_EQ(After[I].Rect.bottom - After[I].Rect.top,
                  Before[I].Rect.bottom - Before[I].Rect.top);
    }
    EXPECT_EQ(TabAfter, TabBefore);
    EXPECT_GE(TabAfter.size(), 3u);
}

}  // namespace velmo
