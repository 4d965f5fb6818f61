// The program's skinned main window on a real X server: the program as a
// user starts it, closed through the skin's own close button; and the
// window in this process on the SDL host, photographed (the screen shows
// what the layer drew, the frame as its golden, the desktop through the
// frame's transparent corners) and worked through the skin's minimise and
// maximise buttons.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>

#include "tests/skin/SkinnedWindowOracle.h"
#include "tests/support/RenderSupport.h"
#include "tests/support/TestSupport.h"

extern char** environ;

namespace velmo {

TEST(oracle, skin_main_window_xvfb) {
    using namespace skinoracle;
    using vpltest::RunMessagesFor;
    using vpltest::RunMessagesUntil;
    using vpltest::WaitExit;
    VPL_REQUIRE_XVFB_TOOLS();
    const skinnedmain::TSkinnedMainFrame M = skinnedmain::MeasureSkinnedMainWindow();
    ASSERT_TRUE(M.Skinned);
    for (const RECT& B : {M.Close, M.Maximise, M.Minimise}) ASSERT_GT(B.right - B.left, 0);
    vpltest::Xvfb X;
    ASSERT_TRUE(X.Running()) << X.Error();
    const auto Artifacts = vpltest::ArtifactDir();

    // ---- the program, as started by a user, closed by the skin's button ----
    {
        const char* Argv[] = {VPL_CONVERT_PROGRAM, nullptr};
        pid_t Pid = -1;
        ASSERT_EQ(posix_spawn(&Pid, VPL_CONVERT_PROGRAM, nullptr, nullptr, const_cast<char**>(Argv),
                              environ),
                  0);
        vpltest::CommandResult Found = X.Xdotool({"search", "--sync", "--name", "OrvekanPDF"}, 20);
        // Skinned at its first activation, after it shows.
        const std::string Id = Found.exitCode == 0
                                   ? X.FindWindowOfSize("OrvekanPDF", M.Outer.cx, M.Outer.cy, 20)
                                   : std::string();
        if (Id.empty()) {
            kill(Pid, SIGKILL);
            WaitExit(Pid, 5);
            FAIL() << "the program's skinned window did not appear within 20 s";
        }
        auto G = X.WindowGeometry(Id);
        ASSERT_TRUE(G);
        X.Grab(Id, Artifacts / "program.png");
        const POINT Close = skinnedmain::Centre(M.Close);
        EXPECT_TRUE(ClickAt(X, POINT{G->x + Close.x, G->y + Close.y}));
        const int Status = WaitExit(Pid, 10);
        if (Status < 0) kill(Pid, SIGKILL), WaitExit(Pid, 5);
        EXPECT_EQ(Status, 0) << "the skin's close button did not end the program well";
    }

    // ---- the window in this process ----
    // A desktop of a colour of its own, which the layer never draws (the
    // server's root is black, as the skin's key is drawn).
    constexpr uint32_t Desktop = 0x2E7D5B;
    const auto Tile = Artifacts / "desktop-tile.png";
    ASSERT_EQ(
        vpltest::RunCommand({"convert", "-size", "16x16", "xc:#2E7D5B", Tile.string()}).exitCode,
        0);
    vpltest::RunCommand({"display", "-display", X.Display(), "-window", "root", Tile.string()}, 30);
    auto Before = X.Grab("root", Artifacts / "root-before.png");
    ASSERT_TRUE(Before);
    ASSERT_EQ(Before->Pixel(5, 5), Desktop) << "the desktop's colour could not be set";
    ASSERT_EQ(StartSdlHost(), "") << "SDL video did not start";
    TSkinnedSession Session;
    TShownSkinnedWindow Shown;
    ASSERT_NO_FATAL_FAILURE(ShowSkinnedMainWindow(X, M, Session, Shown));
    const HWND Wnd = Shown.Wnd;
    TWndSkinForm* const SF = Shown.SF;
    const std::string& Id = Shown.Id;
    RECT Wr{};
    ASSERT_TRUE(GetWindowRect(Wnd, &Wr));
    const int W = Wr.right - Wr.left, H = Wr.bottom - Wr.top;
    const TBitmap* Fb = GetWindowFramebuffer(Wnd);
    ASSERT_NE(Fb, nullptr);
    ASSERT_EQ(Fb->Width(), W);
    ASSERT_EQ(Fb->Height(), H);
    HRGN Region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(Wnd, Region), ERROR);
    struct TRegionBack {
        HRGN R;
        ~TRegionBack() { DeleteObject(R); }
    } RegionBack{Region};

    // The window's grab is what the layer drew, wherever the region shows it.
    auto Shot = X.Grab(Id, Artifacts / "window.png");
    ASSERT_TRUE(Shot);
    ASSERT_EQ(Shot->width, W);
    ASSERT_EQ(Shot->height, H);
    EXPECT_EQ(GrabDifferences(*Shot, Wnd, POINT{0, 0}, nullptr, "window"), 0);

    // Its frame, client and what lies outside the region blacked out, is
    // the golden of the active frame.
    {
        RECT C{};
        GetClientRect(Wnd, &C);
        POINT O{0, 0};
        ClientToScreen(Wnd, &O);
        const RECT Client{O.x - Wr.left, O.y - Wr.top, O.x - Wr.left + C.right,
                          O.y - Wr.top + C.bottom};
        vpltest::TRgbRaster Want;
        std::string Why;
        const auto Golden =
            vpltest::SourceDir() / "tests" / "data" / "skin" / "main-window-frame-active.png";
        ASSERT_TRUE(vpltest::ReadPngRaster(Golden, Want, &Why)) << Why;
        ASSERT_EQ(Want.width, W);
        ASSERT_EQ(Want.height, H);
        int Differ = 0;
        for (int Y = 0; Y < H; ++Y)
            for (int Xp = 0; Xp < W; ++Xp) {
                const bool Frame =
                    PtInRegion(Region, Xp, Y) && !(Xp >= Client.left && Xp < Client.right &&
                                                   Y >= Client.top && Y < Client.bottom);
                const uint32_t Got = Frame ? Shot->Pixel(Xp, Y) : 0;
                const uint8_t* P = Want.Pixel(Xp, Y);
                const uint32_t Expected = uint32_t(P[0]) << 16 | uint32_t(P[1]) << 8 | P[2];
                if (Got != Expected && Differ++ < 5)
                    ADD_FAILURE() << "the frame differs from its golden at " << Xp << "," << Y;
            }
        EXPECT_EQ(Differ, 0);
    }

    // Through a transparent corner pixel the screen shows the desktop as
    // it was before the window came, not what the layer drew there.
    {
        POINT Corner{-1, -1};
        for (int D = 0; D < std::min(W, H) / 4 && Corner.x < 0; ++D)
            if (!PtInRegion(Region, D, D)) Corner = POINT{D, D};
        ASSERT_GE(Corner.x, 0) << "the skin's frame has no transparent corner";
        auto Root = X.Grab("root", Artifacts / "root.png");
        ASSERT_TRUE(Root);
        const int Sx = Wr.left + Corner.x, Sy = Wr.top + Corner.y;
        EXPECT_EQ(Root->Pixel(Sx, Sy), Desktop);
        // Inside the region, the frame.
        const POINT In{W / 2, 1};
        ASSERT_TRUE(PtInRegion(Region, In.x, In.y));
        EXPECT_EQ(Root->Pixel(Wr.left + In.x, Wr.top + In.y), Rgb(Fb->GetPixel(In.x, In.y)));
    }

    // The skin's minimise and maximise buttons, clicked on the server.
    const auto ButtonOf = [&](int Action) {
        for (TWinSysButton* B : SF->SysBtn)
            if (B && B->visible && B->data && B->data->Action == Action) return B->bounds;
        return RECT{};
    };
    {
        SCOPED_TRACE("minimise");
        const POINT C = skinnedmain::Centre(ButtonOf(2));
        ASSERT_TRUE(ClickAt(X, POINT{Wr.left + C.x, Wr.top + C.y}));
        EXPECT_TRUE(RunMessagesUntil(5, [&] { return IsIconic(Wnd) != FALSE; }));
        X.Grab("root", Artifacts / "minimised.png");
        ShowWindow(Wnd, SW_RESTORE);
        ASSERT_TRUE(RunMessagesUntil(5, [&] { return !IsIconic(Wnd) && IsWindowVisible(Wnd); }));
        RunMessagesFor(0.5);
    }
    {
        // The window has one size: its maximise button, drawn greyed beside
        // minimise, does nothing.
        SCOPED_TRACE("maximise");
        RECT Now{};
        GetWindowRect(Wnd, &Now);
        const POINT C = skinnedmain::Centre(ButtonOf(1));
        ASSERT_TRUE(ClickAt(X, POINT{Now.left + C.x, Now.top + C.y}));
        RunMessagesFor(1.0);
        EXPECT_FALSE(IsZoomed(Wnd));
        RECT After{};
        GetWindowRect(Wnd, &After);
        EXPECT_EQ(After.right - After.left, Now.right - Now.left);
        EXPECT_EQ(After.bottom - After.top, Now.bottom - Now.top);
        X.Grab("root", Artifacts / "maximise-clicked.png");
    }
}

}  // namespace velmo
