// Data Matrix symbols read back by dmtxread with error correction switched
// off, so a misplaced module or a wrong correction codeword fails the read
// instead of being repaired, and by ZXingReader where it is installed: every size chosen
// automatically and forced, in the four orientations, with digits, bytes above 127 and C40 with
// tails of none, one and two letters. Each symbol is rasterised from the module squares and
// background the painter will draw.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "content/barcodes/DataMatrix.h"
#include "tests/support/BarcodeTestData.h"
#include "tests/support/TestSupport.h"

using namespace velmo;
using namespace vpltest;

namespace {

constexpr int DmPixelsPerModule = 4;

// A grey PNG of the background and dark modules as the layout places them.
std::string RenderDataMatrix(const TPDFDataMatrix& Dm, int Options) {
    TDataMatrixLayout l(0, 0, DmPixelsPerModule, Dm.Rows(), Dm.Cols(), Options);
    const auto bg = l.Background();
    const int w = int(bg.W), h = int(bg.H);
    std::string px(size_t(w) * size_t(h), char(255));
    for (int r = 0; r < Dm.Rows(); ++r)
        for (int c = 0; c < Dm.Cols(); ++c) {
            if (!Dm.GetModule(r + 1, c + 1)) continue;
            const auto m = l.Module(r, c);
            const int x0 = int(m.X - bg.X), y0 = int(bg.Y + bg.H - (m.Y + m.H));
            for (int y = y0; y < y0 + DmPixelsPerModule; ++y)
                for (int x = x0; x < x0 + DmPixelsPerModule; ++x) px[size_t(y) * w + x] = 0;
        }
    return PngOfSamples(w, h, 0, px);
}

struct TDmReadCase {
    std::string Name;
    std::string Text;
    int Size;
    int Options;
    int ExpectRows, ExpectCols;  // 0: not checked
};

TEST(DataMatrixOracle, ReadBack) {
    VPL_REQUIRE_TOOL("dmtxread");
    std::vector<TDmReadCase> cases;
    for (int s = ss10x10; s <= ss144x144; ++s) {
        const auto* info = DataMatrixSizeInfo(s);
        // Forced, with pads after the text; every orientation and quiet zone.
        cases.push_back({"forced " + std::to_string(info->Rows) + "x" + std::to_string(info->Cols),
                         DmTextOfCodewords(std::max(info->DataCount - 3, 1), s), s,
                         (s % 3) * 100 + s % 4, info->Rows, info->Cols});
        // Automatic, filling the size exactly (the first of equal capacity).
        const auto* prev = DataMatrixSizeInfo(s - 1);
        if (!prev || prev->DataCount < info->DataCount)
            cases.push_back(
                {"auto " + std::to_string(info->Rows) + "x" + std::to_string(info->Cols),
                 DmTextOfCodewords(info->DataCount, s + 1), ssAuto, 300 + (s + 1) % 4, info->Rows,
                 info->Cols});
    }
    cases.push_back({"digits", "123456", ssAuto, 0, 10, 10});
    cases.push_back({"odd digits", "1234567890123", ssAuto, 200, 0, 0});
    cases.push_back({"bytes above 127", "\xC4\xD6\xDC\xE4\xF6\xFC\xDF\x80\xA0", ssAuto, 200, 0, 0});
    cases.push_back({"C40 tail 0", "ABCDEFGHIJKLMNOPQRSTU", ssAuto, 200, 0, 0});
    cases.push_back({"C40 tail 1", "ABCDEFGHIJKLMNOPQRS", ssAuto, 201, 0, 0});
    cases.push_back({"C40 tail 2", "ABCDEFGHIJKLMNOPQRST", ssAuto, 202, 18, 18});
    cases.push_back({"C40 long", std::string(200, 'X') + " 0123456789 AB", ssAuto, 203, 0, 0});
    cases.push_back({"C40 forced", "HELLO WORLD 2024 AB", ss12x36, 200, 12, 36});

    const bool haveZXing = HaveTool("ZXingReader");
    if (!haveZXing) std::cout << "ZXingReader is not installed: dmtxread alone reads back\n";
    TempDir dir;
    std::vector<std::string> failures;
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        TPDFDataMatrix dm;
        dm.SymbolSize = TPDFDataMatrixSymbolSize(c.Size);
        if (!dm.Encode(c.Text)) {
            failures.push_back(c.Name + ": refused");
            continue;
        }
        if (c.ExpectRows && (dm.Rows() != c.ExpectRows + 2 || dm.Cols() != c.ExpectCols + 2)) {
            failures.push_back(c.Name + ": size " + std::to_string(dm.Rows() - 2) + "x" +
                               std::to_string(dm.Cols() - 2));
            continue;
        }
        const auto file = dir / ("dm" + std::to_string(i) + ".png");
        WriteFile(file, RenderDataMatrix(dm, c.Options));
        auto r = RunCommand({"dmtxread", "-C0", "-N1", "-m", "20000", file.string()}, 60);
        if (r.exitCode != 0 || r.out != c.Text)
            failures.push_back(c.Name + ": exit " + std::to_string(r.exitCode) + " read \"" +
                               OneLine(r.out, 60) + "\" " + OneLine(r.err));
        // A second reader, strict where dmtxread is lenient (it skips a
        // stray unlatch in ASCII). It expects the other correction-codeword
        // interleaving of 144 x 144, so that size is left to dmtxread.
        if (haveZXing && dm.UsedSize() != ss144x144) {
            auto z =
                RunCommand({"ZXingReader", "-format", "DataMatrix", "-bytes", file.string()}, 60);
            if (z.exitCode != 0 || z.out != c.Text)
                failures.push_back(c.Name + ": ZXingReader exit " + std::to_string(z.exitCode) +
                                   " read \"" + OneLine(z.out, 60) + "\" " + OneLine(z.err));
        }
    }
    for (const auto& f : failures) ADD_FAILURE() << f;
}

}  // namespace
