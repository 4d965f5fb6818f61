// Modal dialogs on a real X server, with no window manager and under
// openbox. The conversion tool as a user starts it (skinned, its dialogs
// too), with its file chooser and folder chooser opened from the PDF page;
// and the toolkit's message box over a form of this process, on the SDL
// host on the same server (the tool itself shows no message box in a flow
// a user can reach; this form is drawn the system's way). Each round
// clicks the owner while the dialog is open, checks on the screen that the
// dialog stays above it and active, finishes the dialog with the keyboard
// or a click, then presses Space: the focus is back on the opener, which
// opens the dialog again. Screens of each round are kept as artifacts.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/MainWindow.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/host/NullHost.h"
#include "platform/ui/host/SdlHost.h"
#include "tests/skin/SkinnedMainWindow.h"
#include "tests/support/RenderSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Xvfb.h"

extern char** environ;

namespace velmo::app {
namespace {

using namespace velmo::vcl;
using Clock = std::chrono::steady_clock;

// Client coordinates, in Wnd's top-level window, of the centre of Wnd.
POINT CentreInRoot(HWND Wnd) {
    RECT R;
    GetWindowRect(Wnd, &R);
    POINT O{0, 0};
    ClientToScreen(GetAncestor(Wnd, GA_ROOT), &O);
    return POINT{(R.left + R.right) / 2 - O.x, (R.top + R.bottom) / 2 - O.y};
}

// What the test needs of the program's main window, measured on a copy of
// the form made here on the null host: control centres in client
// coordinates.
struct TPlaces {
    POINT Open;     // btn4: the file chooser
    POINT Save;     // btn6: the folder chooser
    POINT PdfPage;  // btn1: shows the PDF page
};

TPlaces MeasurePlaces() {
    SetWindowHost(std::make_shared<TNullHost>());
    TPlaces P{};
    {
        auto Form = std::make_unique<TForm_main>(nullptr);
        Form->Show();
        Form->btn1->Click();
        P = {CentreInRoot(Form->btn4->Handle()), CentreInRoot(Form->btn6->Handle()),
             CentreInRoot(Form->btn1->Handle())};
    }
    SetWindowHost(std::make_shared<TNullHost>());
    return P;
}

uint32_t Rgb(COLORREF C) {
    return uint32_t(GetRValue(C)) << 16 | uint32_t(GetGValue(C)) << 8 | GetBValue(C);
}

// What the rounds need of a window's frame: where its client starts in
// the window and how much larger the window is, and the caption's look:
// on Row (from the window's top) at the columns Probes gives for the
// window's width, the colours of an active and an inactive caption.
struct TFrameLook {
    POINT ClientOrigin{};
    SIZE Extra{};
    int Row = 0;
    std::function<std::vector<int>(int Width)> Probes;
    uint32_t Active = 0, Inactive = 0;
    // A skinned window takes the skin's frame at its first activation,
    // after it shows: the rounds begin once it has this outer size (0: at
    // once).
    SIZE Outer{};
};

// A window in the system's frame of Style and ExStyle.
TFrameLook SystemFrame(DWORD Style, DWORD ExStyle) {
    RECT F{0, 0, 0, 0};
    AdjustWindowRectEx(&F, Style, FALSE, ExStyle);
    TFrameLook L;
    L.ClientOrigin = POINT{-F.left, -F.top};
    L.Extra = SIZE{F.right - F.left, F.bottom - F.top};
    L.Row = -F.top - GetSystemMetrics(SM_CYCAPTION);
    L.Active = Rgb(GetSysColor(COLOR_ACTIVECAPTION));
    L.Inactive = Rgb(GetSysColor(COLOR_INACTIVECAPTION));
    return L;
}
// The owner: its caption away from the buttons.
TFrameLook SystemOwnerFrame() {
    TFrameLook L = SystemFrame(WS_OVERLAPPEDWINDOW, 0);
    L.Probes = [](int W) { return std::vector<int>{W - 120}; };
    return L;
}
// A dialog: its caption near both ends and in the middle.
TFrameLook SystemDialogFrame() {
    TFrameLook L =
        SystemFrame(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_DLGMODALFRAME);
    const int Edge = L.ClientOrigin.x;
    L.Probes = [Edge](int W) { return std::vector<int>{Edge + 2, W / 2, W - Edge - 30}; };
    return L;
}

// The program's windows, skinned: the main window as measured, and its
// dialogs in the same skin's frame. The caption is probed where the
// skin's goldens of the main window differ active and inactive, between
// the title and the caption buttons, where the caption's middle is
// stretched the same for any width.
TFrameLook SkinnedProgramFrame() {
    const skinnedmain::TSkinnedMainFrame M = skinnedmain::MeasureSkinnedMainWindow();
    EXPECT_TRUE(M.Skinned);
    TFrameLook L;
    L.ClientOrigin = M.ClientOrigin;
    L.Extra = SIZE{M.Outer.cx - M.Client.cx, M.Outer.cy - M.Client.cy};
    L.Outer = M.Outer;
    L.Row = -1;
    constexpr int FromRight = 120;
    L.Probes = [](int W) { return std::vector<int>{W - FromRight}; };
    const auto Dir = vpltest::SourceDir() / "tests" / "data" / "skin";
    vpltest::TRgbRaster Active, Inactive;
    std::string Why;
    EXPECT_TRUE(vpltest::ReadPngRaster(Dir / "main-window-frame-active.png", Active, &Why)) << Why;
    EXPECT_TRUE(vpltest::ReadPngRaster(Dir / "main-window-frame-inactive.png", Inactive, &Why))
        << Why;
    if (Active.width != M.Outer.cx || Inactive.width != M.Outer.cx) {
        ADD_FAILURE() << "the frame goldens are not of the skinned window's width";
        return L;
    }
    const int X = M.Outer.cx - FromRight;
    for (int Y = 0; Y < M.ClientOrigin.y && L.Row < 0; ++Y) {
        const uint8_t* A = Active.Pixel(X, Y);
        const uint8_t* I = Inactive.Pixel(X, Y);
        if (!std::equal(A, A + 3, I)) {
            L.Row = Y;
            L.Active = uint32_t(A[0]) << 16 | uint32_t(A[1]) << 8 | A[2];
            L.Inactive = uint32_t(I[0]) << 16 | uint32_t(I[1]) << 8 | I[2];
        }
    }
    EXPECT_GE(L.Row, 0) << "the skin's caption looks the same active and inactive";
    return L;
}

// The program, ended however the test ends.
class TProgram {
public:
    explicit TProgram(const std::string& Path) {
        // No desktop file choosers on its path: its own dialogs show.
        std::vector<std::string> Env;
        for (char** E = environ; *E; ++E)
            if (std::string(*E).rfind("PATH=", 0) != 0) Env.push_back(*E);
        Env.push_back("PATH=" + Path);
        std::vector<char*> Envp;
        for (auto& V : Env) Envp.push_back(V.data());
        Envp.push_back(nullptr);
        const char* Argv[] = {VPL_CONVERT_PROGRAM, nullptr};
        if (posix_spawn(&Pid, VPL_CONVERT_PROGRAM, nullptr, nullptr, const_cast<char**>(Argv),
                        Envp.data()) != 0)
            Pid = -1;
    }
    ~TProgram() {
        if (Pid > 0) {
            kill(Pid, SIGKILL);
            waitpid(Pid, nullptr, 0);
        }
    }
    // Exit status within Seconds; -1 when it runs on.
    int Wait(double Seconds) {
        const auto Until = Clock::now() + std::chrono::duration<double>(Seconds);
        while (Pid > 0) {
            int Status = 0;
            if (waitpid(Pid, &Status, WNOHANG) == Pid) {
                Pid = -1;
                return WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
            }
            if (Clock::now() >= Until) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
    bool Running() { return Pid > 0 && waitpid(Pid, nullptr, WNOHANG) == 0; }
    pid_t Pid = -1;
};

std::vector<std::string> Words(const std::string& Text) {
    std::vector<std::string> Out;
    std::istringstream In(Text);
    for (std::string W; In >> W;) Out.push_back(W);
    return Out;
}

// A dialog the rounds open: the server's name of its window (a pattern),
// its opener on the owner (client coordinates), the key that finishes it
// and the button a click finishes it with (client coordinates of the
// dialog, from its client size).
struct TDialogKind {
    const char* Name;
    std::string Title;
    POINT Opener;
    const char* FinishKey;
    POINT (*FinishButton)(int ClientW, int ClientH);
};

// Cancel of the choosers.
POINT ChooserCancel(int, int) { return POINT{412, 280}; }
// The one button of a message box: centred, a margin above the bottom.
POINT BoxButton(int ClientW, int ClientH) { return POINT{ClientW / 2, ClientH - 12 - 11}; }

// An owner window on the server and the rounds of a dialog over it, worked
// with xdotool and grabs. What it needs of the window layer is measured
// when it is made, so the rounds may run on a thread of their own while
// the layer's thread sits in a dialog's loop.
class TSession {
public:
    TSession(vpltest::Xvfb& X, const TFrameLook& Owner, const TFrameLook& Dialog)
        : X(X), Owner(Owner), Dialog(Dialog) {}

    // The owner: the first visible window whose name matches, waited for
    // up to Seconds while Alive holds.
    bool FindMain(const std::string& Title, double Seconds, const std::function<bool()>& Alive) {
        const auto Until = Clock::now() + std::chrono::duration<double>(Seconds);
        while (Main.empty() && Clock::now() < Until && Alive()) {
            const double Left = std::chrono::duration<double>(Until - Clock::now()).count();
            if (Owner.Outer.cx > 0) {
                Main =
                    X.FindWindowOfSize(Title, Owner.Outer.cx, Owner.Outer.cy, std::min(Left, 1.0));
                continue;
            }
            std::vector<std::string> Ids = Visible(Title);
            if (!Ids.empty())
                Main = Ids.front();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (Main.empty()) return false;
        auto G = X.WindowGeometry(Main);
        if (G) MainG = *G;
        return G.has_value();
    }

    // Client point of the owner to screen.
    POINT OnMain(POINT C) const {
        return POINT{MainG.x + Owner.ClientOrigin.x + C.x, MainG.y + Owner.ClientOrigin.y + C.y};
    }
    bool ClickAt(POINT S) {
        return X.Xdotool({"mousemove", "--sync", std::to_string(S.x), std::to_string(S.y)})
                       .exitCode == 0 &&
               X.Xdotool({"click", "1"}).exitCode == 0;
    }
    bool Key(const std::string& K) { return X.Xdotool({"key", K}).exitCode == 0; }
    // Away from any dialog, on the owner's client area.
    bool ClickOwner() { return ClickAt(OnMain(POINT{8, 30})); }

    // One round: open, click the owner, look, finish, then the focus is
    // back on the opener: Space opens the dialog again.
    void Run(const TDialogKind& K, bool ByClick, const std::string& Tag) {
        SCOPED_TRACE(std::string(K.Name) +
                     (ByClick ? ", finished by a click" : ", finished by the keyboard"));
        ASSERT_TRUE(ClickAt(OnMain(K.Opener)));
        const std::string Dlg = DialogOf(K, 15);
        ASSERT_FALSE(Dlg.empty()) << "the dialog did not appear";
        auto G = X.WindowGeometry(Dlg);
        ASSERT_TRUE(G);

        // The owner clicked, away from the dialog: the dialog stays above
        // it and active.
        ASSERT_TRUE(ClickOwner());
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        auto Shot = X.Grab("root", vpltest::ArtifactDir() / (Tag + ".png"));
        ASSERT_TRUE(Shot);
        const int CaptionTop = G->y + Dialog.Row;
        for (int Xp : Dialog.Probes(G->width))
            EXPECT_EQ(Shot->Pixel(G->x + Xp, CaptionTop), Dialog.Active)
                << "dialog caption at " << G->x + Xp << "," << CaptionTop;
        for (int Xp : Owner.Probes(MainG.width))
            EXPECT_EQ(Shot->Pixel(MainG.x + Xp, MainG.y + Owner.Row), Owner.Inactive)
                << "the owner's caption";

        // Finished: the dialog goes, whatever order the windows are in.
        if (ByClick) {
            const int ClientW = G->width - Dialog.Extra.cx, ClientH = G->height - Dialog.Extra.cy;
            const POINT B = K.FinishButton(ClientW, ClientH);
            ASSERT_TRUE(ClickAt(
                POINT{G->x + Dialog.ClientOrigin.x + B.x, G->y + Dialog.ClientOrigin.y + B.y}));
        } else {
            ASSERT_TRUE(Key(K.FinishKey));
        }
        ASSERT_TRUE(GoneWithin(Dlg, 10)) << "the dialog did not close";

        // The focus is back on the button that opened it.
        ASSERT_TRUE(Key("space"));
        const std::string Again = DialogOf(K, 15);
        ASSERT_FALSE(Again.empty()) << "Space on the owner did not press the opener again";
        ASSERT_TRUE(Key("Escape"));
        ASSERT_TRUE(GoneWithin(Again, 10)) << "the reopened dialog did not close";
    }

private:
    // The visible windows whose name matches.
    std::vector<std::string> Visible(const std::string& Name) {
        return Words(X.Xdotool({"search", "--onlyvisible", "--name", Name}, 10).out);
    }
    // The dialog's window other than the owner, waiting up to Seconds.
    std::string DialogOf(const TDialogKind& K, double Seconds) {
        const auto Until = Clock::now() + std::chrono::duration<double>(Seconds);
        for (;;) {
            std::vector<std::string> Ids = Visible(K.Title);
            Ids.erase(std::remove(Ids.begin(), Ids.end(), Main), Ids.end());
            if (!Ids.empty()) return Ids.front();
            if (Clock::now() >= Until) return {};
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    bool GoneWithin(const std::string& Id, double Seconds) {
        const auto Until = Clock::now() + std::chrono::duration<double>(Seconds);
        for (;;) {
            std::vector<std::string> Ids = Visible(".");
            if (std::find(Ids.begin(), Ids.end(), Id) == Ids.end()) return true;
            if (Clock::now() >= Until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    vpltest::Xvfb& X;
    const TFrameLook Owner;
    const TFrameLook Dialog;
    std::string Main;
    vpltest::Xvfb::Geometry MainG;
};

// The choosers of the program, each finished by the keyboard, then each by
// a click; then the program ends on Alt+F4 with success.
void ChooserRounds(vpltest::Xvfb& X, const TPlaces& P, const TFrameLook& Skinned,
                   const std::filesystem::path& Bin, const std::string& Prefix) {
    TProgram Program(Bin.string());
    ASSERT_GT(Program.Pid, 0);
    TSession S(X, Skinned, Skinned);
    ASSERT_TRUE(S.FindMain("OrvekanPDF", 30, [&] { return Program.Running(); }))
        << "the program's window did not appear";
    ASSERT_TRUE(S.ClickAt(S.OnMain(P.PdfPage)));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const TDialogKind Kinds[] = {
        {"file chooser", "^打开$", P.Open, "Escape", ChooserCancel},
        {"folder chooser", "^选择文件夹$", P.Save, "Escape", ChooserCancel},
    };
    int N = 0;
    for (bool ByClick : {false, true}) {
        for (const TDialogKind& K : Kinds) {
            S.Run(K, ByClick, Prefix + std::to_string(++N));
            if (::testing::Test::HasFatalFailure()) break;
        }
        if (::testing::Test::HasFatalFailure()) break;
    }
    // The program still answers and ends as asked.
    ASSERT_TRUE(S.ClickOwner());
    EXPECT_TRUE(S.Key("alt+F4"));
    EXPECT_EQ(Program.Wait(15), 0);
}

// Runs the layer's messages until Done holds or Seconds pass.
template <class F>
bool PumpUntil(double Seconds, F Done) {
    const auto Until = Clock::now() + std::chrono::duration<double>(Seconds);
    while (!Done()) {
        if (Clock::now() >= Until) return false;
        Application()->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The toolkit's message box over a form of this process, on the SDL host:
// this thread runs the form and sits in the box's loop while a driver
// thread works the server as a user would, finishing the box by the
// keyboard, then by a click; then Alt+F4 closes the form.
void MessageBoxRounds(vpltest::Xvfb& X, const std::string& Prefix, const std::string& Where) {
    // The null host comes back (and SDL lets go of the display) before the
    // server ends.
    struct TNullHostAfter {
        ~TNullHostAfter() { SetWindowHost(std::make_shared<TNullHost>()); }
    } Restore;
    ASSERT_EQ(StartSdlHost(), "") << "SDL video did not start";
    auto Form = std::make_unique<TForm>(nullptr);
    Form->SetCaption(u"VelmoBoxOwner");
    Form->SetBounds(120, 90, 640, 440);
    auto* Opener = new TButton(Form.get());
    Opener->SetParent(Form.get());
    Opener->SetBounds(24, 80, 140, 32);
    Opener->SetCaption(u"Convert");
    const HWND Owner = Form->Handle();
    int Boxes = 0, Answers = 0;
    Opener->OnClick = [&](TObject*) {
        ++Boxes;
        if (MessageBoxW(Owner, u"Nothing to convert.", u"VelmoBoxTitle", MB_OK | MB_ICONSTOP) ==
            IDOK)
            ++Answers;
    };
    Form->Show();
    PumpUntil(0.3, [] { return false; });

    TSession S(X, SystemOwnerFrame(), SystemDialogFrame());
    const TDialogKind Box{"message box", "^VelmoBoxTitle$", CentreInRoot(Opener->Handle()),
                          "Return", BoxButton};
    std::atomic<bool> Done{false};
    // Should the driver stop while a box is open, the box is finished, so
    // that this thread comes out of its loop.
    TModalHandler Previous = SetModalHandler([&](HWND Dlg) {
        if (Done) PostMessageW(Dlg, WM_COMMAND, IDOK, 0);
    });
    std::thread Driver([&] {
        [&] {
            SCOPED_TRACE("message box rounds " + Where);
            ASSERT_TRUE(S.FindMain("^VelmoBoxOwner$", 15, [] { return true; }))
                << "the form did not appear";
            int N = 0;
            for (bool ByClick : {false, true}) {
                S.Run(Box, ByClick, Prefix + "box-" + std::to_string(++N));
                if (::testing::Test::HasFatalFailure()) return;
            }
            ASSERT_TRUE(S.ClickOwner());
            EXPECT_TRUE(S.Key("alt+F4"));
        }();
        Done = true;
        PostMessageW(Owner, WM_NULL, 0, 0);  // wakes a loop waiting for input
    });
    PumpUntil(600, [&] { return Done.load(); });
    Driver.join();
    SetModalHandler(Previous);
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_TRUE(PumpUntil(10, [&] { return !IsWindowVisible(Owner); }))
        << "Alt+F4 did not close the form";
    EXPECT_EQ(Boxes, 4);
    EXPECT_EQ(Answers, 4);
}

TEST(oracle, app_modal_dialogs_xvfb) {
    VPL_REQUIRE_XVFB_TOOLS();
    const TPlaces Places = MeasurePlaces();
    const TFrameLook Program = SkinnedProgramFrame();
    if (::testing::Test::HasFailure()) return;
    vpltest::TempDir Tmp;
    std::filesystem::create_directories(Tmp / "bin");
    for (bool Managed : {false, true}) {
        const std::string Where = Managed ? "under openbox" : "with no window manager";
        SCOPED_TRACE(Where);
        const std::string Prefix = Managed ? "openbox-" : "bare-";
        const auto Started = Clock::now();
        vpltest::Xvfb X;
        ASSERT_TRUE(X.Running()) << X.Error();
        if (Managed) {
            ASSERT_EQ(X.StartWindowManager(), "");
        }
        ChooserRounds(X, Places, Program, Tmp / "bin", Prefix);
        if (::testing::Test::HasFatalFailure()) return;
        const auto Choosers = Clock::now();
        MessageBoxRounds(X, Prefix, Where);
        std::cout << Prefix << "choosers took "
                  << std::chrono::duration<double>(Choosers - Started).count() << " s, message box "
                  << std::chrono::duration<double>(Clock::now() - Choosers).count() << " s\n";
        if (::testing::Test::HasFatalFailure()) return;
    }
}

}  // namespace
}  // namespace velmo::app
