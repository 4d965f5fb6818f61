// What the tools keep whole, on the null host: an animated picture keeps
// its frames (converted from its first, never deleted or rewritten as one
// frame), a JPEG cut short is a failure with its reason in every tool, and
// a disk that fills during PDF to images leaves only whole pictures.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "app/Utilities.h"
#include "app/imaging/Imaging.h"
#include "core/Unicode.h"
#include "platform/files/WideFile.h"
#include "platform/ui/host/NullHost.h"
#include "tests/app/AppTestHelpers.h"
#include "tests/app/NullHostWindow.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace velmo::app {
namespace {

using vpltest::Magick;

// Every file name of a folder with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& Dir) {
    std::map<std::string, std::string> R;
    for (const auto& E : fs::directory_iterator(Dir))
        R[E.path().filename().string()] = vpltest::ReadFile(E.path());
    return R;
}

using TWindow = TNullHostWindow;

// The colour at the centre of a picture file as R, G, B.
std::array<int, 3> CentreColour(const fs::path& P) {
    TImagingImage I;
    I.LoadFromFile(vpltest::Wide(P));
    const int C = I.Bitmap().PixelFormat() == pf32bit ? 4 : 3;
    const uint8_t* Px = I.Bitmap().ScanLine(I.Height() / 2) + size_t(I.Width() / 2) * C;
    return {Px[2], Px[1], Px[0]};
}

bool IsRed(const std::array<int, 3>& C) { return C[0] > 200 && C[1] < 60 && C[2] < 60; }

// A two-frame animation (red, then blue), one under a ".jpg" name, an
// animated PNG, a two-page TIFF under a ".png" name and still pictures go
// through the three batch tools, with and without deleting originals: no
// original of several frames is deleted or rewritten, each is counted as
// failed with its reason, and a JPEG made from an animation shows its first frame.
TEST(App, BatchNeverLosesAFrameOrAFile) {
    vpltest::TempDir Tmp;
    const fs::path Src = Tmp / "src";
    fs::create_directories(Src);
    Magick({"-size", "40x30", "xc:red", "xc:blue", "-loop", "0", (Src / "anim.gif").string()});
    fs::copy_file(Src / "anim.gif", Src / "moving.jpg");
    Magick({"-size", "40x30", "xc:red", "xc:blue", "tiff:" + (Src / "pages.png").string()});
    Magick({"-size", "40x30", "xc:green", (Src / "still.png").string()});
    {
        // An animated PNG: an animation control chunk (two frames) after
        // the header of a still picture.
        std::string Png = vpltest::ReadFile(Src / "still.png");
        std::string Chunk("\0\0\0\x08" "acTL" "\0\0\0\x02" "\0\0\0\0", 16);
        const uint32_t Crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(Chunk.data() + 4), 12));
        for (int I = 3; I >= 0; --I) Chunk.push_back(char(Crc >> (8 * I)));
        Png.insert(33, Chunk);
        vpltest::WriteFile(Src / "loop.png", Png);
    }
    Magick({"-size", "40x30", "xc:green", "-quality", "90", (Src / "photo.jpeg").string()});
    const auto Original = Snapshot(Src);
    const std::vector<std::string> Kept = {"anim.gif", "moving.jpg", "pages.png", "loop.png"};

    struct TCase {
        const char* Name;
        int Tool;  // 0 convert, 1 scale, 2 quality
        bool Delete;
        int Failed;
        std::u16string Reason;
    };
    const TCase Cases[] = {
        {"convert", 0, false, 1, u""},
        {"convert, deleting originals", 0, true, 4, u"帧的动画图片，JPG只能存下其中一帧"},
        {"scale", 1, false, 4, u"帧的动画图片，缩放后只能存下其中一帧"},
        {"quality", 2, false, 1, u"不是JPG图片"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const fs::path Dir = Tmp / C.Name;
        fs::copy(Src, Dir);
        TWindow W;
        vcl::TLabel* Progress = nullptr;
        switch (C.Tool) {
            case 0:
                W.Form->edt3->SetText(vpltest::Wide(Dir));
                W.Form->chk1->SetChecked(C.Delete);
                W.Form->btn8Click(nullptr);
                Progress = W.Form->lbl11;
                break;
            case 1:
                W.Form->edt4->SetText(vpltest::Wide(Dir));
                W.Form->edt6->SetText(u"20");
                W.Form->btn10Click(nullptr);
                Progress = W.Form->lbl13;
                break;
            default:
                W.Form->edt5->SetText(vpltest::Wide(Dir));
                W.Form->edt7->SetText(u"50");
                W.Form->btn12Click(nullptr);
                Progress = W.Form->lbl15;
        }
        const std::u16string Line = Progress->Caption();
        EXPECT_NE(Line.find(u"失败" + FileSystemNameToWide(std::to_string(C.Failed)) + u"个"),
                  std::u16string::npos)
            << WideToUTF8(Line);
        EXPECT_NE(Line.find(C.Reason), std::u16string::npos) << WideToUTF8(Line);
        const auto After = Snapshot(Dir);
        for (const std::string& K : Kept) {
            ASSERT_TRUE(After.count(K)) << K << " is gone";
            EXPECT_TRUE(After.at(K) == Original.at(K)) << K << " was rewritten";
        }
        if (C.Tool == 0) {
            EXPECT_EQ(After.count("still.png"), C.Delete ? 0u : 1u);
            EXPECT_TRUE(fs::exists(Dir / "still.jpg"));
            if (C.Delete) {
                EXPECT_FALSE(fs::exists(Dir / "anim.jpg"));
                EXPECT_FALSE(fs::exists(Dir / "moving (2).jpg"));
            } else {
                // The still a viewer shows: the first frame, red.
                EXPECT_TRUE(IsRed(CentreColour(Dir / "anim.jpg")));
                EXPECT_TRUE(IsRed(CentreColour(Dir / "moving (2).jpg")));
            }
        }
    }
}

// A JPEG cut in the middle of its scan data: convert, the quality re-save
// and images to PDF each count it as a failure and say why; it is never
// taken as done, re-encoded with a grey half, deleted or embedded.
TEST(App, CutJPEGIsAFailureWithItsReason) {
    vpltest::TempDir Tmp;
    const fs::path Whole = Tmp / "whole.jpg", Other = Tmp / "other.jpg";
    Magick({"-seed", "1", "-size", "64x64", "plasma:fractal", "-quality", "90", Whole.string()});
    Magick({"-seed", "2", "-size", "64x64", "plasma:fractal", "-quality", "90", Other.string()});
    const std::string Bytes = vpltest::ReadFile(Whole), OtherBytes = vpltest::ReadFile(Other);
    const std::string Cut = OtherBytes.substr(0, OtherBytes.size() / 2);
    const std::u16string Reason = u"cut.jpg（JPG图片不完整，文件被截断或已损坏）";

    for (const bool Delete : {false, true}) {
        const fs::path Dir = Tmp / (Delete ? "convert-delete" : "convert");
        fs::create_directories(Dir);
        vpltest::WriteFile(Dir / "cut.jpg", Cut);
        vpltest::WriteFile(Dir / "cut2.jpeg", Cut);
        TWindow W;
        W.Form->edt3->SetText(vpltest::Wide(Dir));
        W.Form->chk1->SetChecked(Delete);
        W.Form->btn8Click(nullptr);
        const std::u16string Line = W.Form->lbl11->Caption();
        EXPECT_NE(Line.find(u"成功0个文件，失败2个"), std::u16string::npos) << WideToUTF8(Line);
        EXPECT_NE(Line.find(u"JPG图片不完整"), std::u16string::npos) << WideToUTF8(Line);
        EXPECT_EQ(vpltest::FilesIn(Dir), (std::vector<std::string>{"cut.jpg", "cut2.jpeg"}));
        EXPECT_TRUE(vpltest::ReadFile(Dir / "cut.jpg") == Cut);
    }
    {
        const fs::path Dir = Tmp / "quality";
        fs::create_directories(Dir);
        vpltest::WriteFile(Dir / "cut.jpg", Cut);
        TWindow W;
        W.Form->edt5->SetText(vpltest::Wide(Dir));
        W.Form->edt7->SetText(u"50");
        W.Form->btn12Click(nullptr);
        EXPECT_NE(W.Form->lbl15->Caption().find(Reason), std::u16string::npos)
            << WideToUTF8(W.Form->lbl15->Caption());
        EXPECT_TRUE(vpltest::ReadFile(Dir / "cut.jpg") == Cut);
    }
    {
        // Images to PDF: the whole picture makes the only page.
        const fs::path Dir = Tmp / "pdf";
        fs::create_directories(Dir);
        vpltest::WriteFile(Dir / "cut.jpg", Cut);
        fs::copy_file(Whole, Dir / "whole.jpg");
        TWindow W;
        W.Form->btn3Click(nullptr);
        W.Form->lst1->AddItem(vpltest::Wide(Dir / "cut.jpg"));
        W.Form->lst1->AddItem(vpltest::Wide(Dir / "whole.jpg"));
        const fs::path Out = Tmp / "out.pdf";
        W.Form->edt8->SetText(vpltest::Wide(Out));
        W.Form->btn17Click(nullptr);
        EXPECT_NE(W.Form->lbl19->Caption().find(u"已跳过1个无法读取的文件：" +
                                                vpltest::Wide(Dir) + u"/" + Reason),
                  std::u16string::npos)
            << WideToUTF8(W.Form->lbl19->Caption());
        ASSERT_TRUE(fs::exists(Out));
        const std::string Pdf = vpltest::ReadFile(Out);
        EXPECT_EQ(Pdf.find(Cut.substr(Cut.size() - 64)), std::string::npos);
        EXPECT_NE(Pdf.find(Bytes), std::string::npos);
    }
}

// Four pages, the third far larger than the others as a BMP.
std::string MixedSizePdf() {
    auto Stream = [](const std::string& Ops) {
        return "<< /Length " + std::to_string(Ops.size()) + " >>\nstream\n" + Ops + "\nendstream";
    };
    auto Page = [](const std::string& Box, int Contents) {
        return "<< /Type /Page /Parent 2 0 R /MediaBox [" + Box + "] /Contents " +
               std::to_string(Contents) + " 0 R >>";
    };
    return vpltest::PdfFromObjects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 >>",
        Page("0 0 100 100", 7),
        Page("0 0 100 100", 7),
        Page("0 0 600 800", 7),
        Page("0 0 100 100", 7),
        Stream("0.8 0.1 0.1 rg 10 10 60 60 re f"),
    });
}

// PDF to images with a file size limit no larger page fits in (the
// process's limit, set in a child, stops writes as a full disk does): the
// pages before the one that fails are whole pictures under their names,
// nothing is left of the failing page or begun for the pages after it, and
// the message names the page and the cause.
TEST(App, DiskFullLeavesWholePages) {
    vpltest::TempDir Tmp;
    const fs::path Pdf = Tmp / "book.pdf";
    vpltest::WriteFile(Pdf, MixedSizePdf());
    const fs::path Out = Tmp / "pages";
    fs::create_directories(Out);
    // A small page is 30,054 bytes as a BMP, the large one 1,440,054.
    const std::u16string Line = vpltest::RunUnderFileSizeLimit(Tmp.path(), 200000, [&] {
        TWindow W;
        W.Form->btn1Click(nullptr);
        W.Form->edt1->SetText(vpltest::Wide(Pdf));
        W.Form->edt2->SetText(vpltest::Wide(Out));
        W.Form->cbb1->SetItemIndex(0);
        W.Form->cbb1->SetText(u"BMP");
        W.Form->btn5Click(nullptr);
        return W.Form->lbl8->Caption();
    });
    EXPECT_EQ(Line, u"进度：转换失败：第3页无法写入（磁盘空间不足）") << WideToUTF8(Line);
    EXPECT_EQ(vpltest::FilesIn(Out),
              (std::vector<std::string>{"ORVK_0001.bmp", "ORVK_0002.bmp"}));
    for (const char* Name : {"ORVK_0001.bmp", "ORVK_0002.bmp"}) {
        TImagingImage Page;
        ASSERT_NO_THROW(Page.LoadFromFile(vpltest::Wide(Out / Name))) << Name;
        EXPECT_EQ(Page.Width(), 100);
        EXPECT_EQ(Page.Height(), 100);
        EXPECT_EQ(fs::file_size(Out / Name), 30054u);
    }
}

// The batch tools and images to PDF under a file size limit their output
// outgrows (the process's limit, set in a child, stops writes as a full disk
// does): each says the disk is full rather than only that it could not
// write, and leaves the folder as it was.
TEST(App, DiskFullIsNamedByEveryWritingTool) {
    vpltest::TempDir Tmp;
    // Noise compresses badly: every output is far above the limit.
    const fs::path Png = Tmp / "noise.png", Jpg = Tmp / "noise.jpg";
    Magick({"-seed", "3", "-size", "200x200", "xc:", "+noise", "Random", Png.string()});
    Magick({Png.string(), "-quality", "95", Jpg.string()});
    constexpr rlim_t Limit = 20000;
    ASSERT_GT(fs::file_size(Jpg), Limit);

    const std::u16string Head =
        u"进度：转换结束，成功0个文件，失败1个，生成文件总大小为：0 B。失败的文件：";
    struct TCase {
        const char* What;
        fs::path Source;  // the folder's one picture
        std::function<void(TForm_main&, const fs::path& Dir)> Run;
        vcl::TLabel* TForm_main::*Line;
        std::function<std::u16string(const fs::path& Dir)> Says;
    };
    const TCase Cases[] = {
        {"convert to JPEG", Png,
         [](TForm_main& F, const fs::path& Dir) {
             F.edt3->SetText(vpltest::Wide(Dir));
             F.btn8Click(nullptr);
         },
         &TForm_main::lbl11,
         [&](const fs::path&) { return Head + u"noise.png（无法写入noise.jpg（磁盘空间不足））"; }},
        {"scale", Png,
         [](TForm_main& F, const fs::path& Dir) {
             F.edt4->SetText(vpltest::Wide(Dir));
             F.edt6->SetText(u"300");
             F.btn10Click(nullptr);
         },
         &TForm_main::lbl13,
         [&](const fs::path&) { return Head + u"noise.png（无法写入文件（磁盘空间不足））"; }},
        {"re-encode", Jpg,
         [](TForm_main& F, const fs::path& Dir) {
             F.edt5->SetText(vpltest::Wide(Dir));
             F.edt7->SetText(u"100");
             F.btn12Click(nullptr);
         },
         &TForm_main::lbl15,
         [&](const fs::path&) { return Head + u"noise.jpg（无法写入文件（磁盘空间不足））"; }},
        {"images to PDF", Jpg,
         [](TForm_main& F, const fs::path& Dir) {
             F.btn3Click(nullptr);
             F.lst1->AddItem(vpltest::Wide(Dir / "noise.jpg"));
             F.edt8->SetText(vpltest::Wide(Dir / "book.pdf"));
             F.btn17Click(nullptr);
         },
         &TForm_main::lbl19,
         [](const fs::path& Dir) {
             return u"进度：生成PDF失败，无法写入文件：" + vpltest::Wide(Dir / "book.pdf") +
                    u"（磁盘空间不足）";
         }},
    };
    int N = 0;
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        const fs::path Dir = Tmp / ("case" + std::to_string(++N));
        fs::create_directories(Dir);
        fs::copy_file(C.Source, Dir / C.Source.filename());
        const auto Before = Snapshot(Dir);
        const std::u16string Line = vpltest::RunUnderFileSizeLimit(Tmp.path(), Limit, [&] {
            TWindow W;
            C.Run(*W.Form, Dir);
            return ((*W.Form).*C.Line)->Caption();
        });
        EXPECT_EQ(Line, C.Says(Dir)) << WideToUTF8(Line);
        EXPECT_TRUE(Snapshot(Dir) == Before) << "the folder changed";
    }
}

}  // namespace
}  // namespace velmo::app
