// Printing through a private CUPS scheduler: a cupsd whose configuration,
// spool, cache, logs, PID file and Unix socket all lie in a temporary
// folder, with one queue writing its jobs to a file there. The public class
// lists exactly the scheduler's destinations, prints a page range as one
// PDF job (page count by qpdf, line widths by pdftoppm at 600 DPI), and
// pauses, resumes and deletes jobs through the status requests.
//
// The queue uses a PPD whose one filter copies the job through: the
// scheduler runs no process at all for a raw queue on a file device, so a
// raw queue would never write its file.
#include <gtest/gtest.h>

#include <cups/cups.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <velmopdf/VelmoPDF.h>
#include "tests/support/PrivateCups.h"
#include "tests/support/TestSupport.h"

namespace velmo {
namespace {

namespace fs = std::filesystem;

using vpltest::TPrivateCups;

// Dark rows of a column of a binary grey map (pdftoppm -gray output).
struct TGrey {
    int W = 0, H = 0;
    std::string Pixels;
};
bool ReadPgm(const fs::path& File, TGrey& G) {
    const std::string Data = vpltest::ReadFile(File);
    std::istringstream In(Data);
    std::string Magic;
    int Max = 0;
    In >> Magic >> G.W >> G.H >> Max;
    if (Magic != "P5" || G.W <= 0 || G.H <= 0) return false;
    In.get();
    const size_t Start = size_t(In.tellg());
    if (Data.size() < Start + size_t(G.W) * G.H) return false;
    G.Pixels = Data.substr(Start, size_t(G.W) * G.H);
    return true;
}
// Lengths of the runs of dark pixels down column X.
std::vector<int> DarkRuns(const TGrey& G, int X) {
    std::vector<int> Runs;
    int Run = 0;
    for (int Y = 0; Y < G.H; ++Y) {
        if (uint8_t(G.Pixels[size_t(Y) * G.W + X]) < 128) {
            ++Run;
        } else if (Run > 0) {
            Runs.push_back(Run);
            Run = 0;
        }
    }
    if (Run > 0) Runs.push_back(Run);
    return Runs;
}

std::string ThreePages() {
    // A 1-point line and a 0-width line on each page.
    const std::string Content = "0 0 0 RG 1 w 100 700 m 500 700 l S 0 w 100 600 m 500 600 l S";
    std::vector<std::string> Objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
    };
    for (int I = 0; I < 3; ++I)
        Objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R >>");
    Objects.push_back("<< /Length " + std::to_string(Content.size()) + " >>\nstream\n" + Content +
                      "\nendstream");
    return vpltest::PdfFromObjects(Objects);
}

// Waits until Done() holds or Seconds pass.
template <typename F>
bool WaitFor(F Done, double Seconds) {
    const auto End = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
    while (std::chrono::steady_clock::now() < End) {
        if (Done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return Done();
}

TEST(CupsPrintJob, PrivateSchedulerListsPrintsPausesResumesAndDeletes) {
    VPL_REQUIRE_FILE("/usr/sbin/cupsd", "cups-daemon");
    VPL_REQUIRE_FILE("/usr/sbin/lpadmin", "cups-client");
    VPL_REQUIRE_FILE("/usr/bin/lpstat", "cups-client");
    VPL_REQUIRE_TOOL("qpdf");
    VPL_REQUIRE_TOOL("pdftoppm");
    vpltest::TempDir Temp;
    TPrivateCups Cups(Temp.path());
    ASSERT_TRUE(Cups.Start()) << Cups.Problem;
    const std::string Sock = Cups.Socket.string();
    const auto Add = vpltest::RunCommand({"/usr/sbin/lpadmin", "-h", Sock, "-p", "vpltest", "-E",
                                          "-v", "file://" + Cups.Out.string(), "-P",
                                          (Cups.Dir / "vpltest.ppd").string()},
                                         60);
    ASSERT_EQ(Add.exitCode, 0) << Add.err;

    // The lists agree with the scheduler's.
    const auto Lp = vpltest::RunCommand({"/usr/bin/lpstat", "-h", Sock, "-e"}, 60);
    ASSERT_EQ(Lp.exitCode, 0) << Lp.err;
    std::u16string Expected;
    std::istringstream Lines(Lp.out);
    for (std::string Line; std::getline(Lines, Line);) {
        if (Line.empty()) continue;
        if (!Expected.empty()) Expected += u',';
        Expected += u"\"" + std::u16string(Line.begin(), Line.end()) + u"\"";
    }
    TVelmoPDF Lib;
    EXPECT_EQ(Lib.GetLatestPrinterNames(), Expected);
    EXPECT_EQ(Lib.GetPrinterBins(u"vpltest"), u"7,\"Automatic\"\r\n257,\"Tray 9\"\r\n");

    // One job of three pages.
    ASSERT_NE(Lib.LoadFromString(ThreePages(), u""), 0);
    ASSERT_EQ(Lib.PrintPages(u"vpltest", u"1-3", 0), 1);
    auto Pages = [&] {
        if (!fs::exists(Cups.Out)) return std::string();
        const auto Q = vpltest::RunCommand({"qpdf", "--show-npages", Cups.Out.string()}, 60);
        return Q.exitCode == 0 ? Q.out : std::string();
    };
    ASSERT_TRUE(WaitFor([&] { return Pages() == "3\n"; }, 60))
        << "pages: " << Pages() << vpltest::ReadFile(Cups.Dir / "logs/error_log");

    // Line widths on the paper: a 1-point line is 8 or 9 pixels at 600 DPI
    // (its width scaled by the device matrix), a 0-width line one pixel.
    const auto Ppm = vpltest::RunCommand({"pdftoppm", "-r", "600", "-f", "1", "-l", "1", "-gray",
                                          Cups.Out.string(), (Cups.Dir / "page").string()},
                                         120);
    ASSERT_EQ(Ppm.exitCode, 0) << Ppm.err;
    fs::path Pgm;
    for (const auto& E : fs::directory_iterator(Cups.Dir))
        if (E.path().extension() == ".pgm") Pgm = E.path();
    TGrey G;
    ASSERT_TRUE(ReadPgm(Pgm, G));
    EXPECT_EQ(G.W, 5100);
    EXPECT_EQ(G.H, 6600);
    const std::vector<int> Runs = DarkRuns(G, 300 * 600 / 72);
    ASSERT_EQ(Runs.size(), 2u);
    EXPECT_TRUE(Runs[0] == 8 || Runs[0] == 9) << Runs[0];
    EXPECT_EQ(Runs[1], 1);

    // A job that starts paused waits until it is resumed.
    fs::remove(Cups.Out);
    EXPECT_EQ(Lib.RequestPrinterStatus(103), 1);
    ASSERT_EQ(Lib.PrintPages(u"vpltest", u"1-3", 0), 1);
    EXPECT_NE(Lib.RequestPrinterStatus(201), 0);
    EXPECT_EQ(Lib.RequestPrinterStatus(200), 1);
    EXPECT_EQ(Lib.RequestPrinterStatus(301), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(fs::exists(Cups.Out) && fs::file_size(Cups.Out) > 0);
    EXPECT_EQ(Lib.RequestPrinterStatus(402), 1);
    EXPECT_TRUE(WaitFor([&] { return Lib.RequestPrinterStatus(313) == 1; }, 60));
    EXPECT_EQ(Lib.RequestPrinterStatus(301), 0);
    EXPECT_TRUE(WaitFor([&] { return Pages() == "3\n"; }, 60));

    // Another paused job is deleted.
    ASSERT_EQ(Lib.PrintPages(u"vpltest", u"2", 0), 1);
    EXPECT_EQ(Lib.RequestPrinterStatus(301), 1);
    EXPECT_EQ(Lib.RequestPrinterStatus(403), 1);
    EXPECT_TRUE(WaitFor([&] { return Lib.RequestPrinterStatus(309) == 1; }, 30));
    EXPECT_EQ(Lib.RequestPrinterStatus(313), 0);
}

}  // namespace
}  // namespace velmo
