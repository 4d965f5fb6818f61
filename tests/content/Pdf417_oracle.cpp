// PDF417 symbols read back by an independent reader: every shape, level and
// compaction mix must give back exactly the bytes that went in.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "content/barcodes/PDF417.h"
#include "platform/text/AnsiCodePage.h"
#include "tests/support/BarcodeTestData.h"
#include "tests/support/TestSupport.h"

using namespace velmo;

namespace {

struct TReadBackCase {
    const char* Name;
    std::string Bytes;
    int FixedCols;
    int FixedRows;
    int Level;
};

std::string Repeat(const std::string& S, int N) {
    std::string R;
    for (int I = 0; I < N; ++I) R += S;
    return R;
}

// A grey image of the module matrix: 3 pixels a module across, 9 a row
// down, and a light margin.
void WritePgm(const TKorbexPDFLibraryPDF417& Symbol, const std::filesystem::path& File) {
    const int Margin = 30, Mw = 3, Mh = 9;
    const int W = Symbol.Cols() * Mw + 2 * Margin, H = Symbol.Rows() * Mh + 2 * Margin;
    std::string Pixels(size_t(W) * size_t(H), char(255));
    for (int R = 1; R <= Symbol.Rows(); ++R)
        for (int C = 1; C <= Symbol.Cols(); ++C)
            if (Symbol.GetModule(R, C))
                for (int Y = 0; Y < Mh; ++Y)
                    for (int X = 0; X < Mw; ++X)
                        Pixels[size_t(Margin + (R - 1) * Mh + Y) * size_t(W) +
                               size_t(Margin + (C - 1) * Mw + X)] = 0;
    std::ofstream Out(File, std::ios::binary);
    Out << "P5\n" << W << " " << H << "\n255\n" << Pixels;
}

std::string HexBytes(const std::string& S) {
    static const char Digits[] = "0123456789ABCDEF";
    std::string R;
    for (unsigned char C : S) {
        R += Digits[C >> 4];
        R += Digits[C & 15];
    }
    return R;
}

}  // namespace

TEST(Pdf417ReadBack, EverySymbolReadsBackItsBytes) {
    VPL_REQUIRE_TOOL("ZXingReader");
    std::vector<TReadBackCase> Cases = {
        {"automatic", "PDF417 BARCODE", 0, 0, -1},
        {"mixed text", "Invoice #42: 3 items, $17.50 (paid) <ok> {x} ~end~\r\n\tnext line", 0, 0,
         -1},
        {"lower and upper", "abcDEFghIJKLmnoPQrstUvwXYZ punct;<>@[\\]_`!\"|'", 0, 0, -1},
        {"thirteen digits", "ABC1234567890123DEF", 0, 0, -1},
        {"long number", std::string(300, '7') + "0123456789", 0, 0, -1},
        {"eight digits", "12345678", 0, 0, -1},
        {"twelve bytes", std::string(12, char(0xE9)), 0, 0, -1},
        {"thirteen bytes", std::string(13, char(0xE9)), 0, 0, -1},
        {"zero byte", std::string("AB\0CD", 5), 0, 0, -1},
        {"zero bytes", std::string("\0\0\0\0\0\0\0x", 8), 0, 0, -1},
        {"fixed columns", "fixed columns of the symbol", 5, 0, -1},
        {"fixed rows", "fixed rows of the symbol", 0, 10, -1},
        {"fixed rectangle", "rectangle", 12, 12, -1},
        {"too small rectangle", Repeat("rectangle ", 20), 3, 3, -1},
        {"fall-back 16 x 58", "wide", 20, 90, -1},
        {"fall-back 29 x 32", "wider", 30, 90, -1},
        {"bytes at the limit", vpltest::SpreadBytes(1108), 0, 0, 0},
        {"text near the limit", Repeat("Text And 123 Digits, ", 40), 0, 0, -1},
        {"digits near the limit", std::string(2600, '5'), 0, 0, 0},
        {"mixture", "Name: " + vpltest::SpreadBytes(200) + " 12345678901234567890 end", 0, 0, -1},
    };
    for (int Level = 0; Level <= 8; ++Level)
        Cases.push_back({"level", "error correction level " + std::to_string(Level), 0, 0, Level});

    const std::filesystem::path Dir =
        std::filesystem::temp_directory_path() / ("pdf417-oracle-" + std::to_string(getpid()));
    std::filesystem::create_directories(Dir);
    int Index = 0;
    for (const TReadBackCase& C : Cases) {
        SCOPED_TRACE(std::string(C.Name) + " level " + std::to_string(C.Level));
        TKorbexPDFLibraryPDF417 Symbol;
        Symbol.SetFixedCols(C.FixedCols);
        Symbol.SetFixedRows(C.FixedRows);
        Symbol.SetErrorLevel(C.Level);
        ASSERT_TRUE(Symbol.Encode(AnsiToWide(C.Bytes)));
        const std::filesystem::path File = Dir / ("s" + std::to_string(Index++) + ".pgm");
        WritePgm(Symbol, File);
        const vpltest::CommandResult R =
            vpltest::RunCommand({"ZXingReader", "-format", "PDF417", "-bytes", File.string()}, 60);
        EXPECT_EQ(HexBytes(R.out), HexBytes(C.Bytes)) << R.err;
    }
    if (!getenv("PDF417_KEEP")) std::filesystem::remove_all(Dir);
}
