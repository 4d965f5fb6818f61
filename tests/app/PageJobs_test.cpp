// PDF to images with the pages drawn on several threads, on the null host:
// every number of drawing threads writes the same files as one thread, the
// progress line still counts each page in order on its repaints, and a
// write that fails at one page leaves the pages before it whole and
// nothing of the pages after it, however far the drawers had got.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "app/imaging/Imaging.h"
#include "core/Unicode.h"
#include "platform/ui/host/NullHost.h"
#include "tests/app/AppTestHelpers.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace velmo::app::pagejobs {
namespace {

std::string Stream(const std::string& Ops) {
    return "<< /Length " + std::to_string(Ops.size()) + " >>\nstream\n" + Ops + "\nendstream";
}

// Pages that differ from each other in what the renderer keeps between
// pages: text in two standard fonts, an image, shapes and sizes. Sizes
// gives each page's MediaBox; object 3 holds the fonts and the image.
std::string VariedPdf(const std::vector<std::string>& Sizes) {
    const int N = int(Sizes.size());
    const int FirstPage = 6;
    std::string Kids;
    for (int I = 0; I < N; ++I) Kids += std::to_string(FirstPage + I) + " 0 R ";
    std::vector<std::string> Objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [" + Kids + "] /Count " + std::to_string(N) + " >>",
        "<< /Font << /F1 4 0 R /F2 5 0 R >> /XObject << /Im1 " + std::to_string(FirstPage + 2 * N) +
            " 0 R >> >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Bold >>",
    };
    for (int I = 0; I < N; ++I)
        Objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [" + Sizes[size_t(I)] +
                          "] /Resources 3 0 R /Contents " + std::to_string(FirstPage + N + I) +
                          " 0 R >>");
    for (int I = 0; I < N; ++I) {
        const std::string K = std::to_string(I);
        const std::string Grey = std::to_string(0.1 * (I % 9));
        Objects.push_back(Stream(Grey + " 0.3 0.6 rg " + std::to_string(10 + 7 * I) +
                                 " 20 50 40 re f\n"
                                 "0 0 0 rg BT /F" +
                                 std::to_string(1 + I % 2) + " " + std::to_string(9 + I) +
                                 " Tf 8 60 Td (Page " + K +
                                 " of the book) Tj ET\n"
                                 "q 30 0 0 20 " +
                                 std::to_string(5 + 3 * I) +
                                 " 70 cm /Im1 Do Q\n"
                                 "0.2 0.7 0.1 RG 2 w 0 0 m " +
                                 std::to_string(40 + 5 * I) + " 90 l S\n"));
    }
    // A 4 x 2 RGB image of eight colours.
    Objects.push_back(
        "<< /Type /XObject /Subtype /Image /Width 4 /Height 2 /ColorSpace /DeviceRGB "
        "/BitsPerComponent 8 /Length 24 >>\nstream\n" +
        std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\x00"
                    "\x00\xFF\xFF\xFF\x00\xFF\x80\x80\x80\x20\x40\x60",
                    24) +
        "\nendstream");
    return vpltest::PdfFromObjects(Objects);
}

// Every file name of a folder with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& Dir) {
    std::map<std::string, std::string> R;
    for (const auto& E : fs::directory_iterator(Dir))
        R[E.path().filename().string()] = vpltest::ReadFile(E.path());
    return R;
}

// What the panel of the progress line showed each time it was painted.
std::vector<std::u16string>* GSeen = nullptr;
vcl::TLabel* GLine = nullptr;
WNDPROC GPanelProc = nullptr;
LRESULT SpyProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
    if (Msg == WM_PAINT && GSeen && GLine && (GSeen->empty() || GSeen->back() != GLine->Caption()))
        GSeen->push_back(GLine->Caption());
    return CallWindowProcW(GPanelProc, Wnd, Msg, W, L);
}

struct TJob {
    std::u16string Result;
    std::vector<std::u16string> Painted;
};

// Converts Pdf into Out in the format of the list's item Item, as a click
// on the convert button does, with the progress line's repaints recorded.
TJob Convert(const fs::path& Pdf, const fs::path& Out, int Item) {
    SetWindowHost(std::make_shared<TNullHost>());
    TJob Job;
    {
        TForm_main F(nullptr);
        F.Show();
        F.btn1Click(nullptr);
        vcl::Application()->ProcessMessages();
        F.edt1->SetText(vpltest::Wide(Pdf));
        F.edt2->SetText(vpltest::Wide(Out));
        F.cbb1->SetItemIndex(Item);
        GSeen = &Job.Painted;
        GLine = F.lbl8;
        const HWND Panel = F.dp1->Handle();
        GPanelProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(Panel, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SpyProc)));
        F.btn5->Click();
        SetWindowLongPtrW(Panel, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(GPanelProc));
        GSeen = nullptr;
        GLine = nullptr;
        Job.Result = F.lbl8->Caption();
    }
    SetWindowHost(std::make_shared<TNullHost>());
    return Job;
}

// Eleven pages (more than the drawers run ahead of the writer), in every
// raster format and two vector ones: the files of two, three and four
// drawing threads are those of one, byte for byte, and the progress line
// was painted at each page in turn.
TEST(PageJobs, AnyNumberOfThreadsWritesTheFilesOfOne) {
    vpltest::TempDir Tmp;
    const fs::path Pdf = Tmp / "book.pdf";
    std::vector<std::string> Sizes;
    for (int I = 0; I < 11; ++I)
        Sizes.push_back(I == 4 ? "0 0 300 200" : I == 7 ? "0 0 90 160" : "0 0 120 100");
    vpltest::WriteFile(Pdf, VariedPdf(Sizes));
    const struct {
        int Item;
        const char* Ext;
    } Formats[] = {{0, ".bmp"},  {1, ".jpg"}, {5, ".png"}, {6, ".gif"},
                   {7, ".tiff"}, {4, ".eps"}, {9, ".html"}};
    for (const auto& Fmt : Formats) {
        SCOPED_TRACE(Fmt.Ext);
        std::map<std::string, std::string> One;
        for (const char* Threads : {"1", "2", "3", "4"}) {
            SCOPED_TRACE(Threads);
            const vpltest::ScopedEnv Set("VPL_PAGE_THREADS", Threads);
            const fs::path Out = Tmp / (std::string(Fmt.Ext + 1) + "-" + Threads);
            const TJob Job = Convert(Pdf, Out, Fmt.Item);
            ASSERT_EQ(Job.Result, u"进度：转换完成！") << WideToUTF8(Job.Result);
            std::vector<std::u16string> Steps;
            for (const auto& S : Job.Painted)
                if (S.starts_with(u"进度：正在生成图片，第")) Steps.push_back(S);
            std::vector<std::u16string> Expected;
            for (int P = 1; P <= 11; ++P)
                Expected.push_back(u"进度：正在生成图片，第" + UTF8ToWide(std::to_string(P)) +
                                   u"页，共11页");
            EXPECT_EQ(Steps, Expected);
            const auto Files = Snapshot(Out);
            ASSERT_EQ(Files.size(), 11u);
            EXPECT_EQ(Files.begin()->first, std::string("ORVK_0001") + Fmt.Ext);
            for (const auto& [Name, Bytes] : Files) EXPECT_FALSE(Bytes.empty()) << Name;
            if (One.empty()) {
                One = Files;
                continue;
            }
            for (const auto& [Name, Bytes] : One) {
                const auto It = Files.find(Name);
                ASSERT_NE(It, Files.end()) << Name;
                EXPECT_TRUE(It->second == Bytes) << Name << " differs from the one-thread file";
            }
        }
    }
}

// A file size limit that only the large page passes over stops writes as a
// full disk does (the limit is set in a child, the process it binds). With
// the large page at k, pages 1..k-1 are whole pictures under their names,
// and nothing is left of page k or of the small pages after it that the
// drawers had drawn ahead: no page file, no temporary file.
TEST(PageJobs, AWriteFailureLeavesTheEarlierPagesWholeAndNothingAfter) {
    const struct {
        const char* Threads;
        int Large;  // the page that does not fit, of twelve
    } Cases[] = {{"1", 5}, {"2", 5}, {"4", 5}, {"4", 1}, {"4", 12}, {"3", 9}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string("threads ") + C.Threads + ", page " + std::to_string(C.Large));
        vpltest::TempDir Tmp;
        const fs::path Pdf = Tmp / "book.pdf";
        std::vector<std::string> Sizes(12, "0 0 100 100");
        Sizes[size_t(C.Large - 1)] = "0 0 600 800";
        vpltest::WriteFile(Pdf, VariedPdf(Sizes));
        const fs::path Out = Tmp / "pages";
        fs::create_directories(Out);
        // A small page is 30,054 bytes as a BMP, the large one 1,440,054.
        const std::u16string Line = vpltest::RunUnderFileSizeLimit(Tmp.path(), 200000, [&] {
            ::setenv("VPL_PAGE_THREADS", C.Threads, 1);
            return Convert(Pdf, Out, 0).Result;
        });
        EXPECT_EQ(Line, u"进度：转换失败：第" + UTF8ToWide(std::to_string(C.Large)) +
                            u"页无法写入（磁盘空间不足）")
            << WideToUTF8(Line);
        std::vector<std::string> Expected;
        for (int P = 1; P < C.Large; ++P) {
            char Name[32];
            std::snprintf(Name, sizeof Name, "ORVK_%04d.bmp", P);
            Expected.push_back(Name);
        }
        ASSERT_EQ(vpltest::FilesIn(Out), Expected);
        for (const std::string& Name : Expected) {
            TImagingImage Page;
            ASSERT_NO_THROW(Page.LoadFromFile(vpltest::Wide(Out / Name))) << Name;
            EXPECT_EQ(Page.Width(), 100);
            EXPECT_EQ(Page.Height(), 100);
            EXPECT_EQ(fs::file_size(Out / Name), 30054u) << Name;
        }
    }
}

}  // namespace
}  // namespace velmo::app::pagejobs
