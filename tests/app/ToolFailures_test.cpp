// The conversion tool as a new user meets it, on the null host: converting
// a folder to JPEG with "delete originals" never loses a picture, every
// input that cannot work and every failure is said on the progress line in
// a final state with nothing written, and progress lines stay within the
// window and clear when their inputs change.
//
// The tools run with the file permissions of an ordinary user: tests run as
// root in CI, and root passes over permission bits. The file-system user of
// the test's thread is switched to "nobody" while a tool runs (files made
// before stay root's), so a folder without write permission refuses new
// files and a sticky folder refuses to delete root's files, as they do for
// any user.
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "app/Utilities.h"
#include "app/imaging/Imaging.h"
#include "codecs/JPEGImage.h"
#include "core/Unicode.h"
#include "platform/files/Stream.h"
#include "platform/files/WideFile.h"
#include "platform/ui/host/NullHost.h"
#include "tests/app/AppTestHelpers.h"
#include "tests/app/NullHostWindow.h"
#include "tests/app/PdfToImagesFixture.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace velmo::app {
namespace {

// While it lives, the thread's file accesses are checked as those of the
// user "nobody" when the test runs as root; otherwise it changes nothing.
class TOrdinaryUserFiles {
public:
    TOrdinaryUserFiles() {
        if (::geteuid() != 0) return;
        ::setfsuid(65534);
        FSwitched = ::setfsuid(uid_t(-1)) == 65534;
    }
    ~TOrdinaryUserFiles() {
        if (FSwitched) ::setfsuid(0);
    }
    TOrdinaryUserFiles(const TOrdinaryUserFiles&) = delete;
    TOrdinaryUserFiles& operator=(const TOrdinaryUserFiles&) = delete;
    // True when permission bits bind the tools: not root, or root able to
    // take another file-system user.
    static bool PermissionsBind() {
        if (::geteuid() != 0) return true;
        TOrdinaryUserFiles Probe;
        return Probe.FSwitched;
    }
    // True when files of another user (root's) can be arranged: as root
    // able to take another file-system user.
    static bool OtherOwnerPossible() { return ::geteuid() == 0 && PermissionsBind(); }

private:
    bool FSwitched = false;
};

std::u16string CountText(uint64_t N) { return FileSystemNameToWide(std::to_string(N)); }

// Every entry below Root: files with their bytes, folders as "<dir>".
std::map<std::string, std::string> Tree(const fs::path& Root) {
    std::map<std::string, std::string> R;
    for (const auto& E : fs::recursive_directory_iterator(Root))
        R[fs::relative(E.path(), Root).string()] = E.is_directory() ? std::string("<dir>")
                                                   : E.is_regular_file()
                                                       ? vpltest::ReadFile(E.path())
                                                       : std::string("<other>");
    return R;
}

using vpltest::Magick;

// A photo-like picture; the seed tells pictures apart. The format follows
// the name's extension.
void MakePicture(const fs::path& P, int Seed) {
    Magick({"-seed", std::to_string(Seed), "-size", "64x48", "plasma:fractal", "-blur", "0x1.5",
            "-depth", "8", P.string()});
}

// Partly transparent shapes on a fully transparent ground whose hidden
// colour is black.
void MakeTransparentPng(const fs::path& P) {
    Magick({"-size", "64x48", "xc:none", "-fill", "rgba(200,40,30,0.6)", "-draw",
            "rectangle 4,4 40,30", "-fill", "rgba(20,60,220,1)", "-draw", "circle 44,26 56,26",
            "PNG32:" + P.string()});
}

// The PSNR in dB of Image against Reference as ImageMagick's compare gives
// it (on its error output; it exits 1 when the images differ at all).
double Psnr(const fs::path& Image, const fs::path& Reference) {
    const auto R = vpltest::RunCommand(
        {"compare", "-metric", "PSNR", Image.string(), Reference.string(), "null:"});
    EXPECT_TRUE(R.exitCode == 0 || R.exitCode == 1) << R.err;
    if (R.err.rfind("inf", 0) == 0) return std::numeric_limits<double>::infinity();
    char* End = nullptr;
    const double V = std::strtod(R.err.c_str(), &End);
    EXPECT_NE(End, R.err.c_str()) << R.err;
    return End == R.err.c_str() ? 0 : V;
}

using TWindow = TNullHostWindow;

TEST(App, BatchConvertNeverLosesAPicture) {
    VPL_REQUIRE_TOOL("convert");
    VPL_REQUIRE_TOOL("compare");
    vpltest::TempDir Dir;
    const std::string Long(251, 'n');  // "<Long>.png" is 255 bytes, the longest name

    enum TKind { Picture, Transparent, Broken, ReadOnly, SubFolder, Pipe };
    struct TFile {
        std::string Name;
        TKind Kind;
        int Seed;
    };
    struct TRow {
        std::string Folder;
        std::vector<TFile> Files;
        // Each source picture with the one JPEG holding it afterwards.
        std::vector<std::pair<std::string, std::string>> Jpegs;
        // What stays as it was (a JPEG source is its own JPEG).
        std::vector<std::string> Kept;
        int Done, Failed;
        std::u16string FirstFailure;
        // The sources belong to another user in a sticky folder: the JPEG
        // can be written beside them, the source cannot be deleted.
        bool OtherOwner = false;
    };
    const std::vector<TRow> Rows = {
        // One stem in three formats: three JPEGs, none replacing another.
        {"same-stem",
         {{"photo.png", Picture, 1}, {"photo.bmp", Picture, 2}, {"photo.gif", Picture, 3}},
         {{"photo.bmp", "photo.jpg"},
          {"photo.gif", "photo (2).jpg"},
          {"photo.png", "photo (3).jpg"}},
         {},
         3,
         0,
         u""},
        // Names taken before the run, in any letter case and by a folder.
        {"taken",
         {{"x.png", Picture, 4},
          {"x.jpg", Picture, 5},
          {"y.png", Picture, 6},
          {"Y.JPG", Picture, 7},
          {"z.png", Picture, 8},
          {"z.jpg", SubFolder, 0}},
         {{"x.jpg", "x.jpg"},
          {"x.png", "x (2).jpg"},
          {"Y.JPG", "Y.JPG"},
          {"y.png", "y (2).jpg"},
          {"z.png", "z (2).jpg"}},
         {"x.jpg", "Y.JPG", "z.jpg"},
         5,
         0,
         u""},
        // A broken picture is kept and counted; the good one is converted.
        {"broken",
         {{"broken.png", Broken, 0}, {"good.gif", Picture, 9}},
         {{"good.gif", "good.jpg"}},
         {"broken.png"},
         1,
         1,
         u"broken.png（不是能读取的图片，或图片已损坏）"},
        // A pipe named like a picture is never read (nothing would ever
        // come) and is left where it is.
        {"pipe", {{"pipe.png", Pipe, 0}}, {}, {"pipe.png"}, 0, 1, u"pipe.png（不是普通文件）"},
        // A read-only picture in a folder that takes changes: it is read,
        // converted and removed like any other.
        {"read-only-file", {{"ro.bmp", ReadOnly, 10}}, {{"ro.bmp", "ro.jpg"}}, {}, 1, 0, u""},
        // Transparent pixels come out white.
        {"transparent", {{"t.png", Transparent, 0}}, {{"t.png", "t.jpg"}}, {}, 1, 0, u""},
        // The next free name is longer than a name can be: the picture
        // stays, nothing is replaced, the failure is counted.
        {"long-name",
         {{Long + ".png", Picture, 11}, {Long + ".jpg", Picture, 12}},
         {{Long + ".jpg", Long + ".jpg"}},
         {Long + ".png", Long + ".jpg"},
         1,
         1,
         FileSystemNameToWide(Long) + u".png（无法写入" + FileSystemNameToWide(Long) +
             u" (2).jpg（文件名太长））"},
        // The original cannot be deleted: its JPEG stays beside it and the
        // failure is counted.
        {"undeletable",
         {{"keep.png", Picture, 13}},
         {{"keep.png", "keep.jpg"}},
         {"keep.png"},
         0,
         1,
         u"keep.png（已生成keep.jpg，但无法删除原文件（没有权限））",
         true},
    };

    TWindow W;
    TForm_main& Form = *W.Form;
    const fs::path Refs = Dir / "refs";
    fs::create_directory(Refs);
    int Serial = 0;
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Folder);
        if (Row.OtherOwner && !TOrdinaryUserFiles::OtherOwnerPossible()) {
            std::cout << "[ NOTE     ] row '" << Row.Folder
                      << "' needs files of another user (run as root to check it)\n";
            continue;
        }
        const fs::path Folder = Dir / Row.Folder;
        fs::create_directory(Folder);
        fs::permissions(Folder, Row.OtherOwner ? fs::perms(01777) : fs::perms(0777));
        for (const TFile& F : Row.Files) {
            const fs::path P = Folder / F.Name;
            switch (F.Kind) {
                case Picture:
                case ReadOnly:
                    // Made under a short name: ImageMagick's own temporary
                    // names would not fit beside the longest one.
                    MakePicture(Refs / ("made" + fs::path(F.Name).extension().string()), F.Seed);
                    fs::rename(Refs / ("made" + fs::path(F.Name).extension().string()), P);
                    if (F.Kind == ReadOnly) fs::permissions(P, fs::perms(0444));
                    break;
                case Transparent:
                    MakeTransparentPng(P);
                    break;
                case Broken:
                    vpltest::WriteFile(P, "\x89PNG\r\n\x1a\n but nothing more");
                    break;
                case SubFolder:
                    fs::create_directory(P);
                    break;
                case Pipe:
                    ASSERT_EQ(::mkfifo(P.c_str(), 0666), 0);
                    break;
            }
        }
        // ImageMagick's own view of each source, over white.
        std::map<std::string, fs::path> Reference;
        for (const auto& [Source, Jpeg] : Row.Jpegs) {
            const fs::path Src = Refs / ("src" + fs::path(Source).extension().string());
            Reference[Jpeg] = Refs / ("ref-" + std::to_string(Serial++) + ".png");
            fs::copy_file(Folder / Source, Src);
            Magick({Src.string(), "-background", "white", "-flatten", Reference[Jpeg].string()});
            fs::remove(Src);
        }
        const auto Before = Tree(Folder);

        Form.edt3->SetText(vpltest::Wide(Folder));
        Form.chk1->SetChecked(true);
        {
            TOrdinaryUserFiles User;
            Form.btn8Click(nullptr);
        }

        // Exactly the JPEGs and the kept files are there afterwards.
        std::map<std::string, std::string> Expected;
        uint64_t Written = 0;
        for (const auto& [Source, Jpeg] : Row.Jpegs) Expected[Jpeg];
        for (const std::string& K : Row.Kept) Expected[K];
        const auto After = Tree(Folder);
        std::vector<std::string> Names, WantNames;
        for (const auto& E : After) Names.push_back(E.first);
        for (const auto& E : Expected) WantNames.push_back(E.first);
        EXPECT_EQ(Names, WantNames);
        // Nothing that was there is changed, unless it was a source that
        // went.
        for (const std::string& K : Row.Kept) {
            ASSERT_TRUE(After.count(K)) << K;
            EXPECT_TRUE(After.at(K) == Before.at(K)) << K << " was changed";
        }
        // Each source picture is in its JPEG.
        for (const auto& [Source, Jpeg] : Row.Jpegs) {
            ASSERT_TRUE(After.count(Jpeg)) << Jpeg;
            EXPECT_EQ(DetectImageFormat(After.at(Jpeg)), TImageFormat::JPEG) << Jpeg;
            const double Db = Psnr(Folder / Jpeg, Reference[Jpeg]);
            EXPECT_GE(Db, 30.0) << Source << " -> " << Jpeg;
            Written += After.at(Jpeg).size();
        }
        std::u16string Final = Row.Failed ? u"进度：转换结束，" : u"进度：转换完成！";
        Final += u"成功" + CountText(Row.Done) + u"个文件，失败" + CountText(Row.Failed) +
                 u"个，生成文件总大小为：" + FormatFileSize(Written);
        if (Row.Failed) Final += u"。失败的文件：" + Row.FirstFailure;
        EXPECT_EQ(Form.lbl11->Caption(), Final);
    }
}

TEST(App, FailuresAreReported) {
    VPL_REQUIRE_TOOL("qpdf");
    vpltest::TempDir Dir;
    // Pictures in a folder that takes no new files, one that does, a PDF,
    // the same PDF locked by a user password, and a file where a folder
    // would be needed.
    const fs::path Locked = Dir / "locked", Pics = Dir / "pics";
    fs::create_directories(Locked);
    fs::create_directories(Pics);
    for (const fs::path& F : {Locked / "a.jpg", Pics / "a.jpg"}) {
        TBitmap B(8, 6, pf24bit);
        for (int Y = 0; Y < 6; ++Y)
            for (int X = 0; X < 24; ++X) B.ScanLine(Y)[X] = uint8_t(X * 9 + Y * 17);
        TPDFJPEGImage Jpeg;
        Jpeg.Assign(B);
        TMemoryStream S;
        Jpeg.SaveToStream(S);
        vpltest::WriteFile(F, S.Bytes());
    }
    // The others take new files from anyone, so only the cause a case
    // names can refuse it.
    fs::permissions(Locked, fs::perms(0555));
    fs::permissions(Dir.path(), fs::perms(0777));
    fs::permissions(Pics, fs::perms(0777));
    const fs::path Pdf = Dir / "doc.pdf", LockedPdf = Dir / "secret.pdf";
    vpltest::WriteFile(Pdf, vpltest::ThreePagePdf());
    const auto Q = vpltest::RunCommand(
        {"qpdf", "--encrypt", "user", "owner", "256", "--", Pdf.string(), LockedPdf.string()});
    ASSERT_EQ(Q.exitCode, 0) << Q.err;
    const std::u16string L = vpltest::Wide(Locked), P = vpltest::Wide(Pics);

    TWindow W;
    TForm_main& F = *W.Form;
    struct TCase {
        const char* What;
        std::function<void()> Fill;
        void (TForm_main::*Start)(TObject*);
        vcl::TLabel* TForm_main::*Line;
        std::u16string Says;
        // Refused by permission bits: unchecked where they bind nobody.
        bool Permissions = false;
    };
    const std::u16string NoWrite = u"（没有权限）";
    const TCase Cases[] = {
        {"convert, no folder", [&] { F.edt3->SetText(u""); }, &TForm_main::btn8Click,
         &TForm_main::lbl11, u"进度：请先指定文件夹"},
        {"scale, width abc",
         [&] {
             F.edt4->SetText(P);
             F.edt6->SetText(u"abc");
         },
         &TForm_main::btn10Click, &TForm_main::lbl13,
         u"进度：统一宽度必须是1到65535之间的整数：“abc”"},
        {"re-encode, quality 300",
         [&] {
             F.edt5->SetText(P);
             F.edt7->SetText(u"300");
         },
         &TForm_main::btn12Click, &TForm_main::lbl15, u"进度：图片质量必须是1到100之间的数：“300”"},
        {"convert, read-only folder",
         [&] {
             F.edt3->SetText(L);
             F.chk1->SetChecked(true);
         },
         &TForm_main::btn8Click, &TForm_main::lbl11,
         u"进度：无法在文件夹中写入文件：" + L + NoWrite, true},
        {"scale, read-only folder",
         [&] {
             F.edt4->SetText(L);
             F.edt6->SetText(u"4");
         },
         &TForm_main::btn10Click, &TForm_main::lbl13,
         u"进度：无法在文件夹中写入文件：" + L + NoWrite, true},
        {"re-encode, read-only folder",
         [&] {
             F.edt5->SetText(L);
             F.edt7->SetText(u"50");
         },
         &TForm_main::btn12Click, &TForm_main::lbl15,
         u"进度：无法在文件夹中写入文件：" + L + NoWrite, true},
        {"images to PDF, no output name",
         [&] {
             F.lst1->ClearItems();
             F.lst1->AddItem(vpltest::Wide(Pics / "a.jpg"));
             F.edt8->SetText(u"");
         },
         &TForm_main::btn17Click, &TForm_main::lbl19, u"进度：请先设定要保存的PDF文件名"},
        {"images to PDF, empty list and no output name",
         [&] {
             F.lst1->ClearItems();
             F.edt8->SetText(u"");
         },
         &TForm_main::btn17Click, &TForm_main::lbl19, u"进度：请先设定要保存的PDF文件名"},
        {"images to PDF, read-only folder",
         [&] {
             F.lst1->ClearItems();
             F.lst1->AddItem(vpltest::Wide(Pics / "a.jpg"));
             F.edt8->SetText(L + u"/out.pdf");
         },
         &TForm_main::btn17Click, &TForm_main::lbl19,
         u"进度：无法保存PDF文件：" + L + u"/out.pdf" + NoWrite, true},
        {"PDF to images, empty fields",
         [&] {
             F.edt1->SetText(u"");
             F.edt2->SetText(u"");
         },
         &TForm_main::btn5Click, &TForm_main::lbl8, u"进度：请先选择PDF文件"},
        {"PDF to images, no folder",
         [&] {
             F.edt1->SetText(vpltest::Wide(Pdf));
             F.edt2->SetText(u"");
         },
         &TForm_main::btn5Click, &TForm_main::lbl8, u"进度：请先指定保存图片的文件夹"},
        {"PDF to images, encrypted PDF without password",
         [&] {
             F.edt1->SetText(vpltest::Wide(LockedPdf));
             F.edt2->SetText(vpltest::Wide(Dir / "pages"));
         },
         &TForm_main::btn5Click, &TForm_main::lbl8,
         u"进度：无法打开PDF文件：" + vpltest::Wide(LockedPdf) +
             u"（文件已加密，需要密码才能打开）"},
        {"PDF to images, read-only folder",
         [&] {
             F.edt1->SetText(vpltest::Wide(Pdf));
             F.edt2->SetText(L);
         },
         &TForm_main::btn5Click, &TForm_main::lbl8, u"进度：无法在文件夹中写入文件：" + L + NoWrite,
         true},
        {"PDF to images, new folder inside a read-only folder",
         [&] {
             F.edt1->SetText(vpltest::Wide(Pdf));
             F.edt2->SetText(L + u"/new/deeper");
         },
         &TForm_main::btn5Click, &TForm_main::lbl8,
         u"进度：无法创建文件夹：" + L + u"/new/deeper" + NoWrite, true},
        {"PDF to images, folder below a file",
         [&] {
             F.edt1->SetText(vpltest::Wide(Pdf));
             F.edt2->SetText(vpltest::Wide(Pdf) + u"/pages");
         },
         &TForm_main::btn5Click, &TForm_main::lbl8,
         u"进度：无法创建文件夹：" + vpltest::Wide(Pdf) + u"/pages（" + vpltest::Wide(Pdf) +
             u"是一个文件，不是文件夹）"},
    };
    const auto Before = Tree(Dir.path());
    const bool Permissions = TOrdinaryUserFiles::PermissionsBind();
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        if (C.Permissions && !Permissions) {
            std::cout << "[ NOTE     ] '" << C.What
                      << "' is not checked: permission bits do not bind this process\n";
            continue;
        }
        C.Fill();
        {
            TOrdinaryUserFiles User;
            (F.*C.Start)(nullptr);
        }
        vcl::TLabel* Line = F.*C.Line;
        EXPECT_EQ(Line->Caption(), C.Says);
        // A final state: the action's result, not a line saying it works.
        auto* S = dynamic_cast<TStatusLine*>(Line);
        ASSERT_NE(S, nullptr);
        EXPECT_TRUE(S->ShowsResult);
        EXPECT_EQ(Tree(Dir.path()), Before) << "something was written";
    }
    fs::permissions(Locked, fs::perms(0755));
}

// Progress lines keep within their group box or page: a text with room
// below wraps, one without is cut with "..." and shown whole as a tool tip.
// A result goes as soon as an input of its action changes.
TEST(App, StatusLinesFitTheWindowAndClearWhenInputsChange) {
    vpltest::TempDir Dir;
    TWindow W;
    TForm_main& F = *W.Form;
    const std::u16string Missing = vpltest::Wide(Dir / std::string(120, 'm'));

    // The batch page: one line of room below each progress line.
    F.edt3->SetText(Missing);
    F.btn8Click(nullptr);
    auto* Batch = dynamic_cast<TStatusLine*>(F.lbl11);
    ASSERT_NE(Batch, nullptr);
    EXPECT_EQ(Batch->Caption(), u"进度：文件夹不存在：" + Missing);
    EXPECT_TRUE(Batch->Shortened());
    EXPECT_LE(Batch->Left() + Batch->Width(), F.grp1->ClientWidth());
    EXPECT_LE(Batch->Top() + Batch->Height(), F.grp1->ClientHeight());
    EXPECT_TRUE(Batch->ShowHint());
    EXPECT_EQ(Batch->Hint(), Batch->Caption());
    const std::u16string Shown = Batch->ShownText();
    ASSERT_GT(Shown.size(), 3u);
    EXPECT_EQ(Shown.substr(Shown.size() - 3), u"...");
    EXPECT_EQ(Batch->Caption().substr(0, Shown.size() - 3), Shown.substr(0, Shown.size() - 3));

    // Resting the mouse on it shows the whole text in a tool tip.
    F.btn2Click(nullptr);
    vcl::Application()->ProcessMessages();
    W.Host->ClearCalls();
    const POINT On = Batch->Parent()->ClientToScreen(POINT{Batch->Left() + 20, Batch->Top() + 4});
    W.Host->MouseMove(On.x, On.y);
    vcl::Application()->ProcessMessages();
    W.Host->Advance(1000);
    vcl::Application()->ProcessMessages();
    bool Tip = false;
    for (const auto& C : W.Host->Calls())
        Tip = Tip || (C.What == "title" && C.Title == Batch->Caption());
    EXPECT_TRUE(Tip) << "no tool tip with the whole text";

    // A short result shows whole, without a tool tip.
    F.edt3->SetText(u"");
    F.btn8Click(nullptr);
    EXPECT_FALSE(Batch->Shortened());
    EXPECT_FALSE(Batch->ShowHint());
    EXPECT_EQ(Batch->ShownText(), u"进度：请先指定文件夹");

    // The PDF page has room for a few lines: a long reason wraps and stays
    // whole.
    F.edt1->SetText(vpltest::Wide(Dir / std::string(40, 'm')) + u".pdf");
    F.edt2->SetText(vpltest::Wide(Dir / "out"));
    F.btn5Click(nullptr);
    auto* Pdf = dynamic_cast<TStatusLine*>(F.lbl8);
    ASSERT_NE(Pdf, nullptr);
    EXPECT_TRUE(Pdf->Wrapped());
    EXPECT_FALSE(Pdf->ShowHint());
    EXPECT_GT(Pdf->Height(), -Pdf->Font()->Height() * 3 / 2);
    EXPECT_LE(Pdf->Left() + Pdf->Width(), F.dp1->ClientWidth());
    EXPECT_LE(Pdf->Top() + Pdf->Height(), F.dp1->ClientHeight());

    // Each input of an action clears its result, and only its own.
    struct TInput {
        const char* What;
        std::function<void()> Change;
        vcl::TLabel* TForm_main::*Line;
    };
    const TInput Inputs[] = {
        {"folder to convert", [&] { F.edt3->SetText(u"/x"); }, &TForm_main::lbl11},
        {"delete originals", [&] { F.chk1->SetChecked(!F.chk1->Checked()); }, &TForm_main::lbl11},
        {"folder to scale", [&] { F.edt4->SetText(u"/x"); }, &TForm_main::lbl13},
        {"width", [&] { F.edt6->SetText(u"12"); }, &TForm_main::lbl13},
        {"folder to re-encode", [&] { F.edt5->SetText(u"/x"); }, &TForm_main::lbl15},
        {"quality", [&] { F.edt7->SetText(u"80"); }, &TForm_main::lbl15},
        {"PDF file", [&] { F.edt1->SetText(u"/x.pdf"); }, &TForm_main::lbl8},
        {"image folder", [&] { F.edt2->SetText(u"/x"); }, &TForm_main::lbl8},
        {"PDF name", [&] { F.edt8->SetText(u"/x.pdf"); }, &TForm_main::lbl19},
        {"page order",
         [&] {
             F.lst1->SetItemIndex(1);
             F.btn14Click(nullptr);
         },
         &TForm_main::lbl19},
    };
    vcl::TLabel* TForm_main::*const Lines[] = {&TForm_main::lbl8, &TForm_main::lbl11,
                                               &TForm_main::lbl13, &TForm_main::lbl15,
                                               &TForm_main::lbl19};
    for (const TInput& I : Inputs) {
        SCOPED_TRACE(I.What);
        F.lst1->ClearItems();
        F.lst1->AddItem(u"/a.jpg");
        F.lst1->AddItem(u"/b.jpg");
        for (auto Line : Lines) F.ShowResult(F.*Line, u"进度：上次的结果");
        I.Change();
        for (auto Line : Lines)
            EXPECT_EQ((F.*Line)->Caption(), Line == I.Line ? u"进度：" : u"进度：上次的结果");
    }
    // A line that shows no result (the list's total) stays.
    F.lbl19->SetCaption(u"进度：当前目录下图片文件总大小为：1 KB");
    F.btn14Click(nullptr);
    F.edt8->SetText(u"/y.pdf");
    EXPECT_EQ(F.lbl19->Caption(), u"进度：当前目录下图片文件总大小为：1 KB");
}

// A result naming a failed file by a long name, with a long reason, is
// shown whole on the batch page: wrapped, in a smaller font and over the
// width of its group box where the line's own place is too narrow. A short
// result afterwards is in the line's own place and font again.
TEST(App, LongBatchResultsShowWhole) {
    vpltest::TempDir Tmp;
    const std::string Long = "2023年国庆节全家福合影照片（第一版修改稿）";
    const fs::path Pics = Tmp / "pics", Jpgs = Tmp / "jpgs";
    fs::create_directories(Pics);
    fs::create_directories(Jpgs);
    vpltest::Magick(
        {"-size", "40x30", "xc:red", "xc:blue", "-loop", "0", (Pics / (Long + ".gif")).string()});
    for (const char* Name : {"a.png", "b.png", "c.png"})
        vpltest::Magick({"-size", "40x30", "xc:green", (Pics / Name).string()});
    // A GIF under a JPEG name, which re-encoding refuses.
    fs::copy_file(Pics / (Long + ".gif"), Jpgs / (Long + "（扫描件）.jpg"));

    struct TCase {
        const char* What;
        vcl::TEdit* TForm_main::*Folder;
        fs::path Dir;
        std::function<void(TForm_main&)> Options;
        void (TForm_main::*Start)(vcl::TObject*);
        vcl::TLabel* TForm_main::*Line;
        vcl::TGroupBox* TForm_main::*Group;
        std::u16string Says;  // the end of the result
    };
    const std::u16string Gif = UTF8ToWide(Long) + u".gif";
    const TCase Cases[] = {
        {"convert, deleting originals", &TForm_main::edt3, Pics,
         [](TForm_main& F) { F.chk1->SetChecked(true); }, &TForm_main::btn8Click,
         &TForm_main::lbl11, &TForm_main::grp1,
         Gif + u"（这是有2帧的动画图片，JPG只能存下其中一帧，未转换，已保留原文件）"},
        {"scale", &TForm_main::edt4, Pics, [](TForm_main& F) { F.edt6->SetText(u"20"); },
         &TForm_main::btn10Click, &TForm_main::lbl13, &TForm_main::grp2,
         Gif + u"（这是有2帧的动画图片，缩放后只能存下其中一帧，未修改，已保留原文件）"},
        {"re-encode", &TForm_main::edt5, Jpgs, [](TForm_main& F) { F.edt7->SetText(u"80"); },
         &TForm_main::btn12Click, &TForm_main::lbl15, &TForm_main::grp3,
         UTF8ToWide(Long) + u"（扫描件）.jpg（不是JPG图片）"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        TNullHostWindow W;
        TForm_main& F = *W.Form;
        auto* Line = dynamic_cast<TStatusLine*>(F.*C.Line);
        ASSERT_NE(Line, nullptr);
        const int DesignLeft = Line->Left(), DesignFont = Line->Font()->Height();
        (F.*C.Folder)->SetText(vpltest::Wide(C.Dir));
        C.Options(F);
        (F.*C.Start)(nullptr);
        const std::u16string Text = Line->Caption();
        EXPECT_TRUE(Text.ends_with(C.Says)) << WideToUTF8(Text);
        EXPECT_NE(Text.find(u"失败1个"), std::u16string::npos) << WideToUTF8(Text);
        EXPECT_FALSE(Line->Shortened()) << WideToUTF8(Line->ShownText());
        EXPECT_TRUE(Line->Wrapped());
        EXPECT_EQ(Line->ShownText(), Text);
        EXPECT_FALSE(Line->ShowHint());
        vcl::TGroupBox* Group = F.*C.Group;
        EXPECT_GT(Line->Left(), 0);
        EXPECT_LE(Line->Left() + Line->Width(), Group->ClientWidth());
        EXPECT_LE(Line->Top() + Line->Height(), Group->ClientHeight());
        EXPECT_GE(-Line->Font()->Height(), 11);

        // No folder: a short result in the line's own place.
        (F.*C.Folder)->SetText(u"");
        (F.*C.Start)(nullptr);
        EXPECT_EQ(Line->Caption(), u"进度：请先指定文件夹");
        EXPECT_EQ(Line->Left(), DesignLeft);
        EXPECT_EQ(Line->Font()->Height(), DesignFont);
        EXPECT_FALSE(Line->Wrapped());
    }
}

}  // namespace
}  // namespace velmo::app
