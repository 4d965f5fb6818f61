// The conversion tool's modal dialogs on a real X server, with no window
// manager and under openbox: the program as a user starts it, its file
// chooser, folder chooser and message box opened from the PDF page, the
// main window clicked while each is open, then the dialog finished with the
// keyboard or a click. Screens of each round are kept as artifacts.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/MainWindow.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/host/NullHost.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Xvfb.h"

extern char** environ;

namespace velmo::app {
namespace {

using namespace velmo::vcl;
using Clock = std::chrono::steady_clock;

// What the test needs of the main window, measured on a copy of the form
// made here on the null host: control centres in client coordinates.
struct TPlaces {
    POINT Open;     // btn4: the file chooser
    POINT Save;     // btn6: the folder chooser
    POINT Convert;  // btn5: with no folder named, a message box
    POINT PdfPage;  // btn1: shows the PDF page
};

TPlaces MeasurePlaces() {
    SetWindowHost(std::make_shared<TNullHost>());
    TPlaces P{};
    {
        auto Form = std::make_unique<TForm_main>(nullptr);
        Form->Show();
        Form->btn1->Click();
        auto Centre = [&](TWinControl* C) {
            RECT R;
            GetWindowRect(C->Handle(), &R);
            POINT O{0, 0};
            ClientToScreen(Form->Handle(), &O);
            return POINT{(R.left + R.right) / 2 - O.x, (R.top + R.bottom) / 2 - O.y};
        };
        P = {Centre(Form->btn4), Centre(Form->btn6), Centre(Form->btn5), Centre(Form->btn1)};
    }
    SetWindowHost(std::make_shared<TNullHost>());
    return P;
}

uint32_t Rgb(COLORREF C) {
    return uint32_t(GetRValue(C)) << 16 | uint32_t(GetGValue(C)) << 8 | GetBValue(C);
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

enum class TKind { FileChooser, FolderChooser, MessageBox };

struct TRound {
    TKind Kind;
    const char* Name;
    bool ByClick;  // finished with a click, else with the keyboard
};

class TSession {
public:
    TSession(vpltest::Xvfb& X, const TPlaces& P) : X(X), P(P) {}

    vpltest::Xvfb& X;
    const TPlaces& P;
    std::string Main;
    vpltest::Xvfb::Geometry MainG;

    // Client point of the main window to screen.
    POINT OnMain(POINT C) const {
        RECT F{0, 0, 0, 0};
        AdjustWindowRectEx(&F, WS_OVERLAPPEDWINDOW, FALSE, 0);
        return POINT{MainG.x - F.left + C.x, MainG.y - F.top + C.y};
    }
    bool ClickAt(POINT S) {
        return X.Xdotool({"mousemove", "--sync", std::to_string(S.x), std::to_string(S.y)})
                       .exitCode == 0 &&
               X.Xdotool({"click", "1"}).exitCode == 0;
    }
    bool Key(const std::string& K) { return X.Xdotool({"key", K}).exitCode == 0; }

    // The visible windows whose name matches.
    std::vector<std::string> Visible(const std::string& Name) {
        return Words(X.Xdotool({"search", "--onlyvisible", "--name", Name}, 10).out);
    }
    // The dialog of a kind: its window, waiting up to Seconds for it.
    std::string DialogOf(TKind K, double Seconds) {
        const auto Until = Clock::now() + std::chrono::duration<double>(Seconds);
        for (;;) {
            std::vector<std::string> Ids = Visible(K == TKind::FileChooser     ? "^Open$"
                                                   : K == TKind::FolderChooser ? "^Choose a folder$"
                                                                               : "OrvekanPDF");
            Ids.erase(std::remove(Ids.begin(), Ids.end(), Main), Ids.end());
            if (!Ids.empty()) return Ids.front();
            if (Clock::now() >= Until) return {};
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    bool GoneWithin(const std::string& Id, double Seconds) {
        const auto Until = Clock::now() + std::chrono::duration<double>(Seconds);
        for (;;) {
            std::vector<std::string> Ids =
                Words(X.Xdotool({"search", "--onlyvisible", "--name", "."}, 10).out);
            if (std::find(Ids.begin(), Ids.end(), Id) == Ids.end()) return true;
            if (Clock::now() >= Until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    POINT Opener(TKind K) const {
        return OnMain(K == TKind::FileChooser     ? P.Open
                      : K == TKind::FolderChooser ? P.Save
                                                  : P.Convert);
    }

    // One round: open, click the owner, look, finish, then the focus is
    // back on the opener: Space opens the dialog again.
    void Run(const TRound& R, const std::string& Tag) {
        SCOPED_TRACE(std::string(R.Name) +
                     (R.ByClick ? ", finished by a click" : ", finished by the keyboard"));
        ASSERT_TRUE(ClickAt(Opener(R.Kind)));
        const std::string Dlg = DialogOf(R.Kind, 15);
        ASSERT_FALSE(Dlg.empty()) << "the dialog did not appear";
        auto G = X.WindowGeometry(Dlg);
        ASSERT_TRUE(G);

        // The owner clicked, away from the dialog: the dialog stays above
        // it and active.
        ASSERT_TRUE(ClickAt(OnMain(POINT{8, 30})));
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        auto Shot = X.Grab("root", vpltest::ArtifactDir() / (Tag + ".png"));
        ASSERT_TRUE(Shot);
        RECT F{0, 0, 0, 0};
        AdjustWindowRectEx(&F, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, FALSE,
                           WS_EX_DLGMODALFRAME);
        const int Edge = -F.left, CaptionTop = G->y - F.top - GetSystemMetrics(SM_CYCAPTION);
        const uint32_t Active = Rgb(GetSysColor(COLOR_ACTIVECAPTION));
        for (int Xp : {G->x + Edge + 2, G->x + G->width / 2, G->x + G->width - Edge - 30})
            EXPECT_EQ(Shot->Pixel(Xp, CaptionTop), Active)
                << "dialog caption at " << Xp << "," << CaptionTop;
        RECT Mf{0, 0, 0, 0};
        AdjustWindowRectEx(&Mf, WS_OVERLAPPEDWINDOW, FALSE, 0);
        const int MainCaption = MainG.y - Mf.top - GetSystemMetrics(SM_CYCAPTION);
        EXPECT_EQ(Shot->Pixel(MainG.x + MainG.width - 120, MainCaption),
                  Rgb(GetSysColor(COLOR_INACTIVECAPTION)))
            << "the main window's caption";

        // Finished: the dialog goes, whatever order the windows are in.
        if (R.ByClick) {
            // Cancel of the choosers, the one button of the message box.
            const int ClientX = G->x - F.left, ClientY = G->y - F.top;
            const int ClientW = G->width - (F.right - F.left),
                      ClientH = G->height - (F.bottom - F.top);
            POINT B = R.Kind == TKind::MessageBox
                          ? POINT{ClientX + ClientW / 2, ClientY + ClientH - 12 - 11}
                          : POINT{ClientX + 412, ClientY + 280};
            ASSERT_TRUE(ClickAt(B));
        } else {
            ASSERT_TRUE(Key(R.Kind == TKind::MessageBox ? "Return" : "Escape"));
        }
        ASSERT_TRUE(GoneWithin(Dlg, 10)) << "the dialog did not close";

        // The focus is back on the button that opened it.
        ASSERT_TRUE(Key("space"));
        const std::string Again = DialogOf(R.Kind, 15);
        ASSERT_FALSE(Again.empty()) << "Space on the main window did not press the opener again";
        ASSERT_TRUE(Key("Escape"));
        ASSERT_TRUE(GoneWithin(Again, 10)) << "the reopened dialog did not close";
    }
};

TEST(oracle, app_modal_dialogs_xvfb) {
    VPL_REQUIRE_XVFB_TOOLS();
    const TPlaces Places = MeasurePlaces();
    vpltest::TempDir Tmp;
    std::filesystem::create_directories(Tmp / "bin");
    const TRound Rounds[] = {
        {TKind::FileChooser, "file chooser", false},
        {TKind::FolderChooser, "folder chooser", false},
        {TKind::MessageBox, "message box", false},
        {TKind::FileChooser, "file chooser", true},
        {TKind::FolderChooser, "folder chooser", true},
        {TKind::MessageBox, "message box", true},
    };
    for (bool Managed : {false, true}) {
        SCOPED_TRACE(Managed ? "under openbox" : "with no window manager");
        const auto Started = Clock::now();
        vpltest::Xvfb X;
        ASSERT_TRUE(X.Running()) << X.Error();
        if (Managed) ASSERT_EQ(X.StartWindowManager(), "");
        TProgram Program((Tmp / "bin").string());
        ASSERT_GT(Program.Pid, 0);
        TSession S(X, Places);
        const auto Until = Clock::now() + std::chrono::seconds(30);
        while (S.Main.empty() && Clock::now() < Until && Program.Running()) {
            std::vector<std::string> Ids = S.Visible("OrvekanPDF");
            if (!Ids.empty())
                S.Main = Ids.front();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ASSERT_FALSE(S.Main.empty()) << "the program's window did not appear";
        auto G = X.WindowGeometry(S.Main);
        ASSERT_TRUE(G);
        S.MainG = *G;
        ASSERT_TRUE(S.ClickAt(S.OnMain(Places.PdfPage)));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        int N = 0;
        for (const TRound& R : Rounds) {
            S.Run(R, std::string(Managed ? "openbox-" : "bare-") + std::to_string(++N));
            if (::testing::Test::HasFatalFailure()) break;
        }
        // The program still answers and ends as asked.
        ASSERT_TRUE(S.ClickAt(S.OnMain(POINT{8, 30})));
        EXPECT_TRUE(S.Key("alt+F4"));
        EXPECT_EQ(Program.Wait(15), 0);
        std::cout << (Managed ? "openbox" : "bare") << " round took "
                  << std::chrono::duration<double>(Clock::now() - Started).count() << " s\n";
        if (::testing::Test::HasFatalFailure()) return;
    }
}

}  // namespace
}  // namespace velmo::app
