// The conversion tool's window under a window manager (openbox) on a real X
// server, as a user meets it: minimised by its own caption button and by
// the window manager, given back from outside, and used during a long job.
// Screens are kept as artifacts.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/MainWindow.h"
#include "core/Unicode.h"
#include "platform/ui/host/NullHost.h"
#include "platform/ui/host/SdlHost.h"
#include "tests/skin/SkinnedMainWindow.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowOracle.h"
#include "tests/support/Xvfb.h"

extern char** environ;

namespace velmo::app::windowstates {
namespace {

namespace fs = std::filesystem;
using namespace velmo::vcl;
using Clock = std::chrono::steady_clock;
using vpltest::RunMessagesFor;
using vpltest::RunMessagesUntil;
using vpltest::WaitExit;

// Waits for Done on this thread without serving any window.
template <class F>
bool WaitFor(double Seconds, F Done) {
    const auto Until = Clock::now() + std::chrono::duration<double>(Seconds);
    while (!Done()) {
        if (Clock::now() >= Until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return true;
}

std::string Prop(const std::string& Id, const std::string& Name) {
    return vpltest::RunCommand({"xprop", "-id", Id, Name}, 10).out;
}

// The window manager's view: iconic (WM_STATE and _NET_WM_STATE_HIDDEN) or
// normal and shown.
bool Iconic(const std::string& Id) {
    return Prop(Id, "WM_STATE").find("Iconic") != std::string::npos &&
           Prop(Id, "_NET_WM_STATE").find("_NET_WM_STATE_HIDDEN") != std::string::npos;
}
bool ShownNormal(const std::string& Id) {
    return Prop(Id, "WM_STATE").find("Normal") != std::string::npos &&
           Prop(Id, "_NET_WM_STATE").find("_NET_WM_STATE_HIDDEN") == std::string::npos &&
           vpltest::RunCommand({"xwininfo", "-id", Id}, 10).out.find("IsViewable") !=
               std::string::npos;
}

// Pixels that differ between two grabs of one size; -1 when the sizes
// differ. Rows From..To (exclusive) only when given.
int Differing(const vpltest::RgbImage& A, const vpltest::RgbImage& B, int From = 0, int To = -1) {
    if (A.width != B.width || A.height != B.height) return -1;
    if (To < 0) To = A.height;
    int N = 0;
    for (int Y = std::max(0, From); Y < std::min(To, A.height); ++Y)
        for (int X = 0; X < A.width; ++X) N += A.Pixel(X, Y) != B.Pixel(X, Y);
    return N;
}

// A picture of a window, not an empty one: many pixels away from its most
// common colour.
bool Painted(const vpltest::RgbImage& I) {
    if (I.width <= 0 || I.height <= 0) return false;
    const uint32_t First = I.Pixel(I.width / 2, I.height / 2);
    int Other = 0;
    for (int Y = 0; Y < I.height; Y += 2)
        for (int X = 0; X < I.width; X += 2) Other += I.Pixel(X, Y) != First;
    return Other > I.width * I.height / 400;
}

struct TClientPlaces {
    POINT Batch;    // btn2, in client coordinates
    POINT PdfPage;  // btn1
};

TClientPlaces MeasureClientPlaces() {
    SetWindowHost(std::make_shared<TNullHost>());
    TClientPlaces P{};
    {
        auto Form = std::make_unique<TForm_main>(nullptr);
        Form->Show();
        auto Centre = [&](TWinControl* C) {
            RECT R;
            GetWindowRect(C->Handle(), &R);
            POINT O{0, 0};
            ClientToScreen(Form->Handle(), &O);
            return POINT{(R.left + R.right) / 2 - O.x, (R.top + R.bottom) / 2 - O.y};
        };
        P = {Centre(Form->btn2), Centre(Form->btn1)};
    }
    SetWindowHost(std::make_shared<TNullHost>());
    return P;
}

// The program as a user starts it: skinned, under openbox. Minimised by the
// skin's caption button and by the window manager, given back by an
// activation (a task list's click) and by mapping it; each time it comes
// back as it was and its buttons still work. It offers no maximise: its
// frame has no such button and the window manager allows none.
TEST(oracle, app_window_states_xvfb) {
    VPL_REQUIRE_XVFB_TOOLS();
    for (const char* Tool : {"xprop", "xwininfo"}) VPL_REQUIRE_TOOL(Tool);
    const skinnedmain::TSkinnedMainFrame M = skinnedmain::MeasureSkinnedMainWindow();
    ASSERT_TRUE(M.Skinned);
    ASSERT_GT(M.Minimise.right - M.Minimise.left, 0) << "the skinned frame has no minimise button";
    EXPECT_FALSE(M.MaximiseEnabled) << "the fixed-size window offers maximise";
    const TClientPlaces P = MeasureClientPlaces();
    vpltest::Xvfb X;
    ASSERT_TRUE(X.Running()) << X.Error();
    ASSERT_EQ(X.StartWindowManager(), "");
    const fs::path Art = vpltest::ArtifactDir();

    const char* Argv[] = {VPL_CONVERT_PROGRAM, nullptr};
    pid_t Pid = -1;
    ASSERT_EQ(
        posix_spawn(&Pid, VPL_CONVERT_PROGRAM, nullptr, nullptr, const_cast<char**>(Argv), environ),
        0);
    struct TKill {
        pid_t& Pid;
        ~TKill() {
            if (Pid > 0 && WaitExit(Pid, 0) < 0) kill(Pid, SIGKILL), WaitExit(Pid, 5);
        }
    } Kill{Pid};
    X.Xdotool({"search", "--sync", "--name", "OrvekanPDF"}, 20);
    const std::string Id = X.FindWindowOfSize("OrvekanPDF", M.Outer.cx, M.Outer.cy, 20);
    ASSERT_FALSE(Id.empty()) << "the program's skinned window did not appear";

    // No maximise: the window manager is told the size is fixed and so
    // allows no maximising.
    const std::string Hints = Prop(Id, "WM_NORMAL_HINTS");
    const std::string Size = std::to_string(M.Outer.cx) + " by " + std::to_string(M.Outer.cy);
    EXPECT_NE(Hints.find("minimum size: " + Size), std::string::npos) << Hints;
    EXPECT_NE(Hints.find("maximum size: " + Size), std::string::npos) << Hints;
    const std::string Allowed = Prop(Id, "_NET_WM_ALLOWED_ACTIONS");
    EXPECT_NE(Allowed.find("_NET_WM_ACTION_MINIMIZE"), std::string::npos) << Allowed;
    EXPECT_EQ(Allowed.find("_NET_WM_ACTION_MAXIMIZE"), std::string::npos) << Allowed;

    auto G = X.WindowGeometry(Id);
    ASSERT_TRUE(G);
    const auto Away = [&] { X.Xdotool({"mousemove", "--sync", "3", "3"}); };
    const auto ClickClient = [&](POINT C) {
        X.Xdotool({"mousemove", "--sync", std::to_string(G->x + M.ClientOrigin.x + C.x),
                   std::to_string(G->y + M.ClientOrigin.y + C.y)});
        X.Xdotool({"click", "1"});
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        Away();
    };
    // A grab once the picture has settled (two grabs alike).
    const auto Settled = [&](const std::string& Name) {
        std::optional<vpltest::RgbImage> Last;
        for (int I = 0; I < 20; ++I) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            auto Now = X.Grab(Id, Art / (Name + ".png"));
            if (Now && Last && Differing(*Now, *Last) == 0) return Now;
            Last = std::move(Now);
        }
        return Last;
    };
    Away();
    auto Before = Settled("before");
    ASSERT_TRUE(Before);
    ASSERT_TRUE(Painted(*Before));

    struct TRound {
        const char* Name;
        bool ByButton;         // minimised by the skin's caption button, else by xdotool
        const char* GiveBack;  // xdotool's command that gives it back
        POINT Next;            // a strip button to click after: the page changes
    };
    const TRound Rounds[] = {
        {"caption button, activated", true, "windowactivate", P.Batch},
        {"window manager, mapped", false, "windowmap", P.PdfPage},
        {"caption button, mapped", true, "windowmap", P.Batch},
        {"window manager, activated", false, "windowactivate", P.PdfPage},
    };
    int N = 0;
    for (const TRound& R : Rounds) {
        SCOPED_TRACE(R.Name);
        const std::string Tag = "round" + std::to_string(++N);
        if (R.ByButton) {
            const POINT C = skinnedmain::Centre(M.Minimise);
            X.Xdotool(
                {"mousemove", "--sync", std::to_string(G->x + C.x), std::to_string(G->y + C.y)});
            X.Xdotool({"click", "1"});
        } else {
            X.Xdotool({"windowminimize", Id});
        }
        EXPECT_TRUE(WaitFor(10, [&] { return Iconic(Id); })) << "not iconified";
        // Off the screen, not a strip left somewhere on it.
        EXPECT_TRUE(WaitFor(5, [&] {
            return X.Xdotool({"search", "--onlyvisible", "--name", "OrvekanPDF"}).out.empty();
        }));
        X.Grab("root", Art / (Tag + "-minimised.png"));
        Away();
        X.Xdotool({R.GiveBack, Id});
        EXPECT_TRUE(WaitFor(10, [&] { return ShownNormal(Id); })) << "not given back";
        auto G2 = X.WindowGeometry(Id);
        ASSERT_TRUE(G2);
        EXPECT_EQ(G2->width, G->width);
        EXPECT_EQ(G2->height, G->height);
        EXPECT_EQ(G2->x, G->x);
        EXPECT_EQ(G2->y, G->y);
        G = G2;
        // As it was, painted.
        auto Back = Settled(Tag + "-back");
        ASSERT_TRUE(Back);
        EXPECT_TRUE(Painted(*Back));
        EXPECT_EQ(Differing(*Back, *Before), 0) << "the window came back changed";
        // Its buttons work: a strip button switches the page.
        ClickClient(R.Next);
        auto After = Settled(Tag + "-clicked");
        ASSERT_TRUE(After);
        EXPECT_GT(Differing(*After, *Back, M.ClientOrigin.y + 69), 0)
            << "the page did not change after a click";
        Before = std::move(After);
    }

    // Where the skin draws a maximise button (greyed, beside minimise), a
    // click changes nothing.
    if (M.Maximise.right > M.Maximise.left) {
        auto Now = Settled("before-maximise");
        ASSERT_TRUE(Now);
        const POINT C = skinnedmain::Centre(M.Maximise);
        X.Xdotool({"mousemove", "--sync", std::to_string(G->x + C.x), std::to_string(G->y + C.y)});
        X.Xdotool({"click", "1"});
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        Away();
        auto G3 = X.WindowGeometry(Id);
        ASSERT_TRUE(G3);
        EXPECT_EQ(G3->width, G->width);
        EXPECT_EQ(G3->height, G->height);
        auto After = Settled("maximise-clicked");
        ASSERT_TRUE(After);
        EXPECT_EQ(Differing(*After, *Now), 0);
    }

    // It still ends as asked.
    X.Xdotool({"windowactivate", "--sync", Id});
    X.Xdotool({"mousemove", "--sync", std::to_string(G->x + G->width / 2),
               std::to_string(G->y + G->height / 2)});
    EXPECT_EQ(X.Xdotool({"key", "alt+F4"}).exitCode, 0);
    EXPECT_EQ(WaitExit(Pid, 10), 0);
    Pid = -1;
}

// A PDF of Pages pages, each filled with two hundred overlapping discs,
// so that a page takes a while to draw in any build: the curves and the
// large fills are work for the rasteriser as much as for the engine.
std::string SlowPdf(int Pages) {
    std::string Ops;
    for (int I = 0; I < 200; ++I) {
        const double X = 60 + (I * 37) % 480, Y = 60 + (I * 53) % 720, R = 40 + (I * 13) % 120;
        const double K = 0.5523 * R;  // a quarter circle's control distance
        char Disc[400];
        std::snprintf(Disc, sizeof Disc,
                      "0.%d 0.3 0.6 rg %g %g m %g %g %g %g %g %g c %g %g %g %g %g %g c "
                      "%g %g %g %g %g %g c %g %g %g %g %g %g c f\n",
                      I % 10, X + R, Y, X + R, Y + K, X + K, Y + R, X, Y + R, X - K, Y + R,
                      X - R, Y + K, X - R, Y, X - R, Y - K, X - K, Y - R, X, Y - R, X + K, Y - R,
                      X + R, Y - K, X + R, Y);
        Ops += Disc;
    }
    std::string Kids;
    for (int P = 0; P < Pages; ++P) Kids += std::to_string(4 + P) + " 0 R ";
    std::vector<std::string> Objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [" + Kids + "] /Count " + std::to_string(Pages) + " >>",
        "<< /Length " + std::to_string(Ops.size()) + " >>\nstream\n" + Ops + "\nendstream",
    };
    for (int P = 0; P < Pages; ++P)
        Objects.push_back(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 3 0 R >>");
    return vpltest::PdfFromObjects(Objects);
}

int FilesIn(const fs::path& Dir) {
    std::error_code Ec;
    int N = 0;
    for (auto It = fs::directory_iterator(Dir, Ec); !Ec && It != fs::directory_iterator();
         It.increment(Ec))
        N += It->path().extension() == ".jpg";
    return N;
}

// The pages the busy-input job needs to outlast the simulated user, from
// the time a page took in a first short job: the pages the user waits for
// by count (10 before acting, 15 after), and beside them enough for the
// user's clicks, keys and window changes (1 to 4 s; each window change is
// waited for up to 5 s) to fit in several times over. The cap keeps a very
// fast build to a few thousand small files.
int BusyJobPages(double PageSeconds) {
    constexpr double kUserSeconds = 16;
    constexpr int kCountedPages = 10 + 15, kLeast = 60, kMost = 4000;
    const double ForUser = kUserSeconds / std::max(PageSeconds, 1e-4);
    return int(std::clamp(kCountedPages + std::ceil(ForUser), double(kLeast), double(kMost)));
}

// A PDF to images in a window of this process, while a user clicks its
// start button again, clicks another page's button, presses keys and
// minimises and restores the window. None of it starts a second job,
// switches the page or is replayed after the job; meanwhile the window
// keeps its picture and its progress line counts the pages. The job is
// sized from how fast this build converts a page, so that it is still
// running when the user is done however fast the build is.
TEST(oracle, app_busy_input_xvfb) {
    VPL_REQUIRE_XVFB_TOOLS();
    vpltest::Xvfb X;
    ASSERT_TRUE(X.Running()) << X.Error();
    ASSERT_EQ(X.StartWindowManager(), "");
    struct TNullHostAfter {
        ~TNullHostAfter() { SetWindowHost(std::make_shared<TNullHost>()); }
    } Restore;
    ASSERT_EQ(StartSdlHost(), "") << "SDL video did not start";
    vpltest::TempDir Dir;
    const fs::path Pdf = Dir.path() / "book.pdf";
    const fs::path Out = Dir.path() / "pages";

    auto Form = std::make_unique<TForm_main>(nullptr);
    TForm_main& F = *Form;
    F.Show();
    RunMessagesFor(1.0);
    const std::vector<std::string> Ids = X.FindWindows("OrvekanPDF", 20);
    ASSERT_EQ(Ids.size(), 1u);
    const std::string Id = Ids[0];
    X.Xdotool({"windowactivate", "--sync", Id});
    F.btn1->Click();

    // A first job of a few pages of the same kind, in this window, times a
    // page of this build on this machine: by the quickest run of five
    // pages' files, so that what a job pays at its start (loading, first
    // use of the fonts and encoders, page drawers that load the file while
    // the first page is drawn) does not count, and by half of that, since a
    // job too long only costs time while one too short shows nothing.
    constexpr int TrialPages = 20;
    const fs::path TrialPdf = Dir.path() / "trial.pdf", TrialOut = Dir.path() / "trial";
    { std::ofstream(TrialPdf, std::ios::binary) << SlowPdf(TrialPages); }
    F.edt1->SetText(UTF8ToWide(TrialPdf.string()));
    F.edt2->SetText(UTF8ToWide(TrialOut.string()));
    const auto TrialStart = Clock::now();
    F.btn5->Click();
    const double TrialSeconds = std::chrono::duration<double>(Clock::now() - TrialStart).count();
    ASSERT_EQ(FilesIn(TrialOut), TrialPages) << "the first job did not convert its pages";
    std::error_code Ec;
    std::vector<fs::file_time_type> Written;
    for (int I = 1; I <= TrialPages && !Ec; ++I) {
        char Name[32];
        std::snprintf(Name, sizeof Name, "ORVK_%04d.jpg", I);
        Written.push_back(fs::last_write_time(TrialOut / Name, Ec));
    }
    double PageSeconds = 0;
    for (size_t I = 0; !Ec && I + 5 < Written.size(); ++I) {
        const double Run = std::chrono::duration<double>(Written[I + 5] - Written[I]).count() / 5;
        if (I == 0 || Run < PageSeconds) PageSeconds = Run;
    }
    PageSeconds /= 2;
    // Times the file system could not tell apart: the job's own time.
    if (Ec || !(PageSeconds > 0)) PageSeconds = TrialSeconds / TrialPages;
    const int Pages = BusyJobPages(PageSeconds);
    std::printf("a page took %.1f ms: the job has %d pages\n", PageSeconds * 1000, Pages);
    { std::ofstream(Pdf, std::ios::binary) << SlowPdf(Pages); }
    F.edt1->SetText(UTF8ToWide(Pdf.string()));
    F.edt2->SetText(UTF8ToWide(Out.string()));
    RunMessagesFor(0.5);

    // Jobs begun: a start that finds no job running.
    int Started = 0;
    const auto Start = F.btn5->OnClick;
    F.btn5->OnClick = [&](TObject* S) {
        if (!F.Busy()) ++Started;
        Start(S);
    };
    const auto CentreOf = [](TWinControl* C) {
        RECT R;
        GetWindowRect(C->Handle(), &R);
        return std::vector<std::string>{std::to_string((R.left + R.right) / 2),
                                        std::to_string((R.top + R.bottom) / 2)};
    };
    const std::vector<std::string> StartAt = CentreOf(F.btn5), BatchAt = CentreOf(F.btn2);
    RECT Wr;
    GetWindowRect(F.Handle(), &Wr);
    const POINT LineAt = F.lbl8->Parent()->ClientToScreen(POINT{F.lbl8->Left(), F.lbl8->Top()});
    const int LineTop = LineAt.y - Wr.top, LineBottom = LineTop + 3 * 19;

    // The user, on another thread, while this one runs the job.
    std::atomic<bool> Stop{false};
    std::atomic<int> FilesWhenDone{-1};
    std::atomic<double> ActingSeconds{0};
    std::optional<vpltest::RgbImage> Early, Late;
    std::string DriverFailure;
    std::thread User([&] {
        auto Xdo = [&](std::vector<std::string> A) { X.Xdotool(A, 10); };
        if (!WaitFor(60, [&] { return Stop || FilesIn(Out) >= 10; })) {
            DriverFailure = "the job did not begin";
            return;
        }
        const auto Acting = Clock::now();
        Early = X.Grab(Id, vpltest::ArtifactDir() / "early.png");
        Xdo({"mousemove", "--sync", StartAt[0], StartAt[1]});
        Xdo({"click", "--repeat", "2", "--delay", "150", "1"});
        Xdo({"key", "--delay", "100", "space", "Return", "a", "b"});
        Xdo({"mousemove", "--sync", BatchAt[0], BatchAt[1]});
        Xdo({"click", "1"});
        // Off the screen and back during the job: it repaints.
        Xdo({"windowminimize", Id});
        WaitFor(5, [&] { return Iconic(Id); });
        Xdo({"windowactivate", Id});
        WaitFor(5, [&] { return ShownNormal(Id); });
        ActingSeconds = std::chrono::duration<double>(Clock::now() - Acting).count();
        const int Now = FilesIn(Out);
        WaitFor(30, [&] { return Stop || FilesIn(Out) >= Now + 15; });
        Late = X.Grab(Id, vpltest::ArtifactDir() / "late.png");
        FilesWhenDone = FilesIn(Out);
    });
    F.btn5->Click();
    Stop = true;
    User.join();
    ASSERT_EQ(DriverFailure, "");
    // Whatever might have been kept for later has its chance now.
    RunMessagesFor(2.0);

    EXPECT_EQ(Started, 1) << "a second job started";
    EXPECT_EQ(F.pgc1->ActivePageIndex(), 1) << "a click made during the job was replayed";
    EXPECT_EQ(F.edt1->Text(), UTF8ToWide(Pdf.string()));
    EXPECT_EQ(F.lbl8->Caption(), u"进度：转换完成！");
    EXPECT_EQ(FilesIn(Out), Pages);
    ASSERT_GT(FilesWhenDone.load(), 0);
    ASSERT_LT(FilesWhenDone.load(), Pages)
        << "the job ended before the user was done: the test shows nothing (a page took "
        << PageSeconds * 1000 << " ms, the user acted for " << ActingSeconds.load() << " s)";
    std::printf("the user acted for %.1f s\n", ActingSeconds.load());
    // Two pictures during the job: both painted, alike but for the
    // progress line, which counts on.
    ASSERT_TRUE(Early && Late);
    EXPECT_TRUE(Painted(*Early));
    EXPECT_TRUE(Painted(*Late));
    EXPECT_GT(Differing(*Early, *Late, LineTop, LineBottom), 0) << "the page count did not move";
    EXPECT_EQ(Differing(*Early, *Late, 0, LineTop), 0) << "the window above the line changed";
    Form.reset();
}

}  // namespace
}  // namespace velmo::app::windowstates
