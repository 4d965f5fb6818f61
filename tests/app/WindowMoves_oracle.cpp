// The conversion tool's window moved and resized by a window manager
// (openbox) on a real X server: the window layer keeps to where the window
// is on the screen, so the user's clicks and keys land on the control under
// the pointer however the window went there and back.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "core/Unicode.h"
#include "platform/ui/host/NullHost.h"
#include "platform/ui/host/SdlHost.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowOracle.h"
#include "tests/support/Xvfb.h"

namespace velmo::app::windowmoves {
namespace {

using vpltest::RunMessagesFor;
using vpltest::RunMessagesUntil;

std::string Prop(const std::string& Id, const std::string& Name) {
    return vpltest::RunCommand({"xprop", "-id", Id, Name}, 10).out;
}

bool Fullscreen(const std::string& Id) {
    return Prop(Id, "_NET_WM_STATE").find("_NET_WM_STATE_FULLSCREEN") != std::string::npos;
}

RECT LayerRect(HWND Wnd) {
    RECT R{};
    GetWindowRect(Wnd, &R);
    return R;
}

bool Same(const vpltest::Xvfb::Geometry& G, const RECT& R) {
    return G.x == R.left && G.y == R.top && G.width == R.right - R.left &&
           G.height == R.bottom - R.top;
}

std::string Text(const vpltest::Xvfb::Geometry& G) {
    return std::to_string(G.width) + "x" + std::to_string(G.height) + "+" + std::to_string(G.x) +
           "+" + std::to_string(G.y);
}
std::string Text(const RECT& R) {
    return Text(vpltest::Xvfb::Geometry{R.left, R.top, R.right - R.left, R.bottom - R.top});
}

// The main window moved away by the window manager and back to where it
// was, then made fullscreen by it, which the fixed-size window refuses:
// each time the layer's idea of the window is the server's. Then clicks at
// the centres of the three strip buttons switch to their pages, and a click
// on a field gives it the typed text.
TEST(oracle, app_window_moves_xvfb) {
    VPL_REQUIRE_XVFB_TOOLS();
    for (const char* Tool : {"xprop", "wmctrl"}) VPL_REQUIRE_TOOL(Tool);
    vpltest::Xvfb X;
    ASSERT_TRUE(X.Running()) << X.Error();
    ASSERT_EQ(X.StartWindowManager(), "");
    struct TNullHostAfter {
        ~TNullHostAfter() { SetWindowHost(std::make_shared<TNullHost>()); }
    } Restore;
    ASSERT_EQ(StartSdlHost(), "") << "SDL video did not start";

    auto Form = std::make_unique<TForm_main>(nullptr);
    TForm_main& F = *Form;
    F.Show();
    RunMessagesFor(1.0);
    const std::vector<std::string> Ids = X.FindWindows("OrvekanPDF", 20);
    ASSERT_EQ(Ids.size(), 1u);
    const std::string Id = Ids[0];
    X.Xdotool({"windowactivate", "--sync", Id});
    RunMessagesFor(0.5);
    const HWND Main = F.Handle();
    const auto Server = [&] { return X.WindowGeometry(Id); };
    // Runs the messages until the server has the window at Want (any place
    // other than From, when Want is not given) and for a moment after.
    const auto Settle = [&](std::optional<vpltest::Xvfb::Geometry> Want,
                            const vpltest::Xvfb::Geometry& From) {
        const bool There = RunMessagesUntil(10, [&] {
            auto G = Server();
            if (!G) return false;
            if (Want) return Text(*G) == Text(*Want);
            return Text(*G) != Text(From);
        });
        RunMessagesFor(0.5);
        return There;
    };
    const auto Start = Server();
    ASSERT_TRUE(Start);
    ASSERT_TRUE(Same(*Start, LayerRect(Main))) << Text(*Start) << " " << Text(LayerRect(Main));

    // Where the controls are in the window, from the layer while it agrees
    // with the server.
    const auto Offset = [&](vcl::TWinControl* C) {
        const RECT R = LayerRect(C->Handle());
        return POINT{(R.left + R.right) / 2 - Start->x, (R.top + R.bottom) / 2 - Start->y};
    };
    F.pgc1->SetActivePageIndex(1);
    RunMessagesFor(0.3);
    const POINT Field = Offset(F.edt1), Other = Offset(F.edt2);
    F.pgc1->SetActivePageIndex(0);
    RunMessagesFor(0.3);
    struct TStrip {
        const char* Name;
        vcl::TWinControl* Button;
        int Page;
    };
    const TStrip Strip[] = {{"btn2", F.btn2, 2}, {"btn3", F.btn3, 3}, {"btn1", F.btn1, 1}};
    std::vector<POINT> StripAt;
    for (const TStrip& S : Strip) StripAt.push_back(Offset(S.Button));

    // Away and back, by the window manager's own move request.
    const auto MoveTo = [&](int Left, int Top) {
        EXPECT_EQ(vpltest::RunCommand({"wmctrl", "-i", "-r", Id, "-e",
                                       "0," + std::to_string(Left) + "," + std::to_string(Top) +
                                           ",-1,-1"},
                                      10)
                      .exitCode,
                  0);
    };
    const auto Agree = [&](const char* When) {
        auto G = Server();
        ASSERT_TRUE(G) << When;
        EXPECT_TRUE(Same(*G, LayerRect(Main)))
            << When << ": the server has " << Text(*G) << ", the layer " << Text(LayerRect(Main));
    };
    MoveTo(Start->x + 150, Start->y + 90);
    EXPECT_TRUE(Settle(std::nullopt, *Start)) << "the window manager did not move the window";
    Agree("moved away");
    const auto Away = Server();
    ASSERT_TRUE(Away);
    MoveTo(Start->x, Start->y);
    EXPECT_TRUE(Settle(*Start, *Away)) << "the window manager did not move the window back";
    Agree("moved back");

    // Fullscreen asked of the window manager: refused, the window stays as
    // it was.
    EXPECT_EQ(vpltest::RunCommand({"wmctrl", "-i", "-r", Id, "-b", "add,fullscreen"}, 10).exitCode, 0);
    RunMessagesFor(1.5);
    EXPECT_TRUE(RunMessagesUntil(10, [&] { return !Fullscreen(Id); })) << Prop(Id, "_NET_WM_STATE");
    EXPECT_TRUE(Settle(*Start, *Start)) << "the window did not come back from fullscreen";
    Agree("fullscreen refused");
    const std::string Hints = Prop(Id, "WM_NORMAL_HINTS");
    const std::string Size = std::to_string(Start->width) + " by " + std::to_string(Start->height);
    EXPECT_NE(Hints.find("minimum size: " + Size), std::string::npos) << Hints;
    EXPECT_NE(Hints.find("maximum size: " + Size), std::string::npos) << Hints;
    X.Grab("root", vpltest::ArtifactDir() / "after-moves.png");

    // The user clicks where the server shows each control.
    const auto At = [&](POINT Offset) {
        auto G = Server();
        return std::vector<std::string>{std::to_string((G ? G->x : 0) + Offset.x),
                                        std::to_string((G ? G->y : 0) + Offset.y)};
    };
    const auto Click = [&](POINT Offset) {
        const auto P = At(Offset);
        X.Xdotool({"mousemove", "--sync", P[0], P[1]});
        RunMessagesFor(0.2);
        X.Xdotool({"click", "1"});
    };
    for (size_t I = 0; I < std::size(Strip); ++I) {
        SCOPED_TRACE(Strip[I].Name);
        Click(StripAt[I]);
        EXPECT_TRUE(RunMessagesUntil(5, [&] { return F.pgc1->ActivePageIndex() == Strip[I].Page; }))
            << "the page is " << F.pgc1->ActivePageIndex();
        RunMessagesFor(0.3);
    }
    X.Grab("root", vpltest::ArtifactDir() / "after-strip.png");
    ASSERT_EQ(F.pgc1->ActivePageIndex(), 1);
    // The keyboard is on another field first: typed text that reaches the
    // clicked field came by the click.
    F.edt1->SetText(u"");
    F.edt2->SetText(u"");
    Click(Other);
    RunMessagesFor(0.5);
    Click(Field);
    RunMessagesFor(0.5);
    X.Xdotool({"type", "--delay", "50", "abc"});
    EXPECT_TRUE(RunMessagesUntil(5, [&] { return F.edt1->Text() == u"abc"; }))
        << "the field has \"" << WideToUTF8(F.edt1->Text()) << "\"";
    EXPECT_EQ(F.edt2->Text(), u"");
    X.Grab("root", vpltest::ArtifactDir() / "after-typing.png");
    Form.reset();
}

}  // namespace
}  // namespace velmo::app::windowmoves
