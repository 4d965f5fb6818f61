// Pages of a direct-access file printed through a private CUPS scheduler:
// pages 1-3 of a four-page file become one job of three pages (pdfinfo).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <velmopdf/VelmoPDF.h>
#include "platform/print/Printer.h"
#include "render/Printing.h"
#include "tests/direct/DAPageFiles.h"
#include "tests/support/PrivateCups.h"
#include "tests/support/TestSupport.h"

namespace velmo {
namespace {

namespace fs = std::filesystem;

// Four pages, each with its number in large text and a frame.
std::string FourPages() {
    std::vector<std::string> Bodies = {"<< /Type /Catalog /Pages 2 0 R >>",
                                       "<< /Type /Pages /Kids [3 0 R 5 0 R 7 0 R 9 0 R] /Count 4 "
                                       "/MediaBox [0 0 612 792] /Resources << /Font << /F1 11 0 "
                                       "R >> >> >>"};
    for (int I = 1; I <= 4; ++I) {
        Bodies.push_back("<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(2 * I + 2) +
                         " 0 R >>");
        Bodies.push_back(datest::StreamBody(
            "", "2 w 50 50 512 692 re S BT /F1 72 Tf 250 400 Td (" + std::to_string(I) +
                    ") Tj ET"));
    }
    Bodies.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    return datest::ClassicFile(Bodies);
}

}  // namespace

TEST(oracle, direct_print) {
    VPL_REQUIRE_FILE("/usr/sbin/cupsd", "cups-daemon");
    VPL_REQUIRE_FILE("/usr/sbin/lpadmin", "cups-client");
    VPL_REQUIRE_TOOL("pdfinfo");
    TVelmoPDF Lib;  // installs the renderer's services
    vpltest::TempDir Temp;
    vpltest::TPrivateCups Cups(Temp.path());
    ASSERT_TRUE(Cups.Start()) << Cups.Problem;
    const auto Add = vpltest::RunCommand(
        {"/usr/sbin/lpadmin", "-h", Cups.Socket.string(), "-p", "vpltest", "-E", "-v",
         "file://" + Cups.Out.string(), "-P", (Cups.Dir / "vpltest.ppd").string()},
        60);
    ASSERT_EQ(Add.exitCode, 0) << Add.err;

    datest::DAOpened O(FourPages());
    ASSERT_EQ(O->PageCount(), 4);
    TPrinter Printer;
    Printer.SetPrinter("vpltest", "WINSPOOL", "", nullptr);
    {
        TVPLPrinterJob Job(&Printer, u"", false);
        Job.SetTitle(u"Direct access pages");
        Job.BeginDoc();
        ASSERT_TRUE(Job.Printing());
        O->RenderPageToPrinter(&Job, 1, 3, 0, nullptr);
        Job.EndDoc();
    }
    EXPECT_EQ(O->FindTempObject(O->FindPage(1)), nullptr);

    auto Pages = [&]() -> std::string {
        if (!fs::exists(Cups.Out) || fs::file_size(Cups.Out) == 0) return {};
        const auto I = vpltest::RunCommand({"pdfinfo", Cups.Out.string()}, 60);
        if (I.exitCode != 0) return {};
        const size_t At = I.out.find("Pages:");
        if (At == std::string::npos) return {};
        const size_t End = I.out.find('\n', At);
        std::string V = I.out.substr(At + 6, End - At - 6);
        V.erase(0, V.find_first_not_of(' '));
        return V;
    };
    EXPECT_TRUE(vpltest::WaitUntil([&] { return Pages() == "3"; }, 60))
        << "pages: " << Pages() << vpltest::ReadFile(Cups.Dir / "logs/error_log");
}

}  // namespace velmo
