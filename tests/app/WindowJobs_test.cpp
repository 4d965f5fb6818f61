// The main window around its jobs, on the null host: input that arrives
// while a job runs is dropped and never starts a second job, the job's
// progress line counts, its result line shows whole with the first
// failure, the wheel scrolls the list under the pointer, and the README
// behind the credit lines is found where the program is installed or
// built.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "core/Unicode.h"
#include "platform/ui/Controls.h"
#include "platform/ui/host/NullHost.h"
#include "tests/app/AppTestHelpers.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace velmo::app::jobstest {
namespace {

class TJobWindow {
public:
    TJobWindow() : Host(std::make_shared<TNullHost>()) {
        SetWindowHost(Host);
        Form = std::make_unique<TForm_main>(nullptr);
        Form->Show();
        Form->btn2Click(nullptr);
        vcl::Application()->ProcessMessages();
    }
    ~TJobWindow() {
        Form.reset();
        SetWindowHost(std::make_shared<TNullHost>());
    }
    POINT Middle(vcl::TWinControl& C) {
        RECT R;
        GetWindowRect(C.Handle(), &R);
        return POINT{(R.left + R.right) / 2, (R.top + R.bottom) / 2};
    }
    void Click(vcl::TWinControl& C) {
        const POINT P = Middle(C);
        Host->MouseMove(P.x, P.y);
        Host->MouseDown(P.x, P.y);
        Host->MouseUp(P.x, P.y);
    }
    std::shared_ptr<TNullHost> Host;
    std::unique_ptr<TForm_main> Form;
};

void MakePictures(const fs::path& Dir, int Count, const std::string& Stem) {
    for (int I = 0; I < Count; ++I) {
        const auto R = vpltest::RunCommand({"convert", "-size", "40x30",
                                            "xc:rgb(" + std::to_string(20 + I * 9) + ",90,160)",
                                            (Dir / (Stem + std::to_string(I) + ".png")).string()});
        ASSERT_EQ(R.exitCode, 0) << R.err;
    }
}

// Clicks on start buttons, a page button and keys that wait in the queue
// when a job lets messages run are dropped: no job starts inside the job
// or after it, the page stays, nothing is typed. A close asked for during
// the job closes the window once the job is done.
TEST(App, InputDuringAJobIsDroppedAndNeverStartsAnother) {
    VPL_REQUIRE_TOOL("convert");
    vpltest::TempDir Dir;
    MakePictures(Dir.path(), 4, "p");
    TJobWindow W;
    TForm_main& F = *W.Form;
    F.edt3->SetText(vpltest::Wide(Dir.path()));
    F.edt6->SetText(u"20");
    F.edt4->SetText(vpltest::Wide(Dir.path()));
    int Jobs = 0;
    for (vcl::TButton* B : {F.btn8, F.btn10}) {
        const auto Start = B->OnClick;
        B->OnClick = [&, Start](vcl::TObject* S) {
            if (!F.Busy()) ++Jobs;
            Start(S);
        };
    }
    F.edt4->SetFocus();
    // What the user does while the job runs: it waits in the queue until
    // the job's first step lets messages run.
    W.Click(*F.btn8);
    W.Click(*F.btn10);
    W.Click(*F.btn3);
    W.Host->Text(u"xyz");
    W.Host->KeyDown(VK_RETURN);
    PostMessageW(F.Handle(), WM_CLOSE, 0, 0);
    // The job's steps show how far it is.
    const auto Line = F.lbl11;
    F.btn8->Click();
    EXPECT_EQ(Jobs, 1);
    EXPECT_FALSE(F.Busy());
    EXPECT_TRUE(Line->Caption().starts_with(u"进度：转换完成！成功4个文件"))
        << WideToUTF8(Line->Caption());
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(Jobs, 1) << "input made during the job was replayed";
    EXPECT_EQ(F.pgc1->ActivePageIndex(), 2);
    EXPECT_EQ(F.edt4->Text(), vpltest::Wide(Dir.path()));
    EXPECT_FALSE(IsWindowVisible(F.Handle())) << "the close asked for during the job was lost";

    // Without a job, a click starts one at once.
    F.Show();
    vcl::Application()->ProcessMessages();
    W.Click(*F.btn10);
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(Jobs, 2);
    EXPECT_TRUE(F.lbl13->Caption().starts_with(u"进度：转换完成！"))
        << WideToUTF8(F.lbl13->Caption());
}

// What a line said each time a job let messages run: its group box
// repaints then, and a procedure put in front of the box's records it.
std::vector<std::u16string>* GSeen = nullptr;
vcl::TLabel* GLine = nullptr;
WNDPROC GBoxProc = nullptr;
LRESULT SpyProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
    if (Msg == WM_PAINT && GSeen && GLine && (GSeen->empty() || GSeen->back() != GLine->Caption()))
        GSeen->push_back(GLine->Caption());
    return CallWindowProcW(GBoxProc, Wnd, Msg, W, L);
}

// The progress line of a batch run names the file in hand and counts the
// files.
TEST(App, BatchProgressCountsTheFiles) {
    VPL_REQUIRE_TOOL("convert");
    vpltest::TempDir Dir;
    MakePictures(Dir.path(), 3, "c");
    TJobWindow W;
    TForm_main& F = *W.Form;
    F.edt4->SetText(vpltest::Wide(Dir.path()));
    F.edt6->SetText(u"30");
    std::vector<std::u16string> Seen;
    GSeen = &Seen;
    GLine = F.lbl13;
    const HWND Box = F.grp2->Handle();
    GBoxProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(Box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SpyProc)));
    ASSERT_NE(GBoxProc, nullptr);
    F.btn10->Click();
    SetWindowLongPtrW(Box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(GBoxProc));
    GSeen = nullptr;
    GLine = nullptr;
    std::vector<std::u16string> Steps;
    for (const auto& S : Seen)
        if (S.starts_with(u"进度：正在转换")) Steps.push_back(S);
    // In the folder's order, counted from 1.
    ASSERT_EQ(Steps.size(), 3u);
    std::vector<std::u16string> Names;
    for (size_t I = 0; I < Steps.size(); ++I) {
        const std::u16string Head =
            u"进度：正在转换第" + UTF8ToWide(std::to_string(I + 1)) + u"个，共3个：";
        EXPECT_TRUE(Steps[I].starts_with(Head)) << WideToUTF8(Steps[I]);
        Names.push_back(Steps[I].substr(std::min(Head.size(), Steps[I].size())));
    }
    std::sort(Names.begin(), Names.end());
    EXPECT_EQ(Names, (std::vector<std::u16string>{u"c0.png", u"c1.png", u"c2.png"}));
    EXPECT_TRUE(F.lbl13->Caption().starts_with(u"进度：转换完成！成功3个文件"));
}

// A result line longer than the room of one line in the line's font is
// shown whole (wrapped, in a smaller font where needed), with the first
// failing file and why.
TEST(App, BatchResultLineShowsWholeWithTheFirstFailure) {
    VPL_REQUIRE_TOOL("convert");
    vpltest::TempDir Dir;
    MakePictures(Dir.path(), 14, "holiday-photo-");
    {
        std::ofstream(Dir.path() / "zz-scanned-receipt.png", std::ios::binary)
            << "not a picture at all";
    }
    TJobWindow W;
    TForm_main& F = *W.Form;
    F.edt3->SetText(vpltest::Wide(Dir.path()));
    F.btn8->Click();
    auto* Line = dynamic_cast<TStatusLine*>(F.lbl11);
    ASSERT_NE(Line, nullptr);
    const std::u16string Text = Line->Caption();
    EXPECT_NE(Text.find(u"成功14个文件，失败1个"), std::u16string::npos) << WideToUTF8(Text);
    EXPECT_NE(Text.find(u"zz-scanned-receipt.png（"), std::u16string::npos) << WideToUTF8(Text);
    EXPECT_FALSE(Line->Shortened()) << WideToUTF8(Line->ShownText());
    EXPECT_EQ(Line->ShownText(), Text);
    EXPECT_TRUE(Line->Wrapped());
    // Within its group box, in a font that still reads.
    EXPECT_LE(Line->Left() + Line->Width(), F.grp1->ClientWidth());
    EXPECT_LE(Line->Top() + Line->Height(), F.grp1->ClientHeight());
    EXPECT_GE(-Line->Font()->Height(), 11);
    // A short line afterwards is in the line's own font again.
    F.edt3->SetText(u"");
    F.btn8->Click();
    EXPECT_EQ(Line->Font()->Height(), -16);
    EXPECT_FALSE(Line->Wrapped());
}

// The wheel scrolls the images-to-PDF list while the pointer is over it,
// wherever the focus is.
TEST(App, WheelScrollsTheListUnderThePointer) {
    TJobWindow W;
    TForm_main& F = *W.Form;
    F.btn3Click(nullptr);
    for (int I = 0; I < 40; ++I)
        F.lst1->AddItem(u"/tmp/picture-" + UTF8ToWide(std::to_string(I)) + u".jpg");
    vcl::Application()->ProcessMessages();
    F.edt8->SetFocus();
    const HWND List = F.lst1->Handle();
    ASSERT_EQ(SendMessageW(List, LB_GETTOPINDEX, 0, 0), 0);
    const POINT Over = W.Middle(*F.lst1);
    W.Host->MouseMove(Over.x, Over.y);
    THostEvent Wheel;
    Wheel.Kind = THostEventKind::MouseWheel;
    Wheel.Screen = Over;
    Wheel.WheelDelta = -120;
    W.Host->Inject(Wheel);
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(SendMessageW(List, LB_GETTOPINDEX, 0, 0), 3);
    EXPECT_EQ(GetFocus(), F.edt8->Handle());
    // Over a button the wheel moves nothing.
    const POINT Button = W.Middle(*F.btn13);
    W.Host->MouseMove(Button.x, Button.y);
    Wheel.Screen = Button;
    W.Host->Inject(Wheel);
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(SendMessageW(List, LB_GETTOPINDEX, 0, 0), 3);
}

// The README is found installed beside the program, next to it, in the
// system's data folders or in the source tree, in that order; nowhere, the
// answer is empty (and the window says so).
TEST(App, ReadmeIsFoundWhereTheProgramIsInstalledOrBuilt) {
    vpltest::TempDir Dir;
    const fs::path Root = Dir.path();
    auto Put = [](const fs::path& P) {
        fs::create_directories(P.parent_path());
        std::ofstream(P) << "# readme\n";
        return P;
    };
    const char* OldData = std::getenv("XDG_DATA_DIRS");
    const std::optional<std::string> Saved =
        OldData ? std::optional<std::string>(OldData) : std::nullopt;
    setenv("XDG_DATA_DIRS", (Root / "data").c_str(), 1);

    const fs::path Installed = Put(Root / "prefix/share/doc/velmo-convert/README.md");
    const fs::path Beside = Put(Root / "build/app/README.md");
    const fs::path Data = Put(Root / "data/doc/velmo-convert/README.md");
    const fs::path Source = Put(Root / "src/README.md");
    struct TCase {
        const char* What;
        fs::path Program;
        fs::path SourceDir;
        fs::path Want;
    };
    const TCase Cases[] = {
        {"installed", Root / "prefix/bin/velmo-convert", Root / "src", Installed},
        {"next to the program", Root / "build/app/velmo-convert", Root / "src", Beside},
        {"the data folders", Root / "elsewhere/bin/velmo-convert", Root / "src", Data},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        EXPECT_EQ(FindReadme(vpltest::Wide(C.Program), vpltest::Wide(C.SourceDir)),
                  vpltest::Wide(C.Want));
    }
    fs::remove(Data);
    EXPECT_EQ(FindReadme(vpltest::Wide(Root / "elsewhere/bin/velmo-convert"),
                         vpltest::Wide(Root / "src")),
              vpltest::Wide(Source));
    EXPECT_EQ(FindReadme(vpltest::Wide(Root / "elsewhere/bin/velmo-convert"), u""), u"");
    EXPECT_EQ(FindReadme(u"", u""), u"");
    // The program itself, run from this build tree, finds one.
    EXPECT_TRUE(ProjectPageAddress().ends_with(u"/README.md"));

    if (Saved)
        setenv("XDG_DATA_DIRS", Saved->c_str(), 1);
    else
        unsetenv("XDG_DATA_DIRS");
}

}  // namespace
}  // namespace velmo::app::jobstest
