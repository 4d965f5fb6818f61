// Data Matrix symbols: the codewords a text becomes, the size chosen for
// them, refusal of data over a size's capacity, the correction codewords of
// every size (their syndromes vanish), the finder pattern, and where the
// painter puts the background and the modules in each orientation.
#include "content/barcodes/DataMatrix.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace velmo;

namespace {

std::vector<int> DmBytes(std::string_view S) {
    std::vector<int> v;
    for (char c : S) v.push_back(uint8_t(c));
    return v;
}

struct TDmSizeCase {
    std::string Text;
    int Rows, Cols;
};

// The smallest size by data capacity, rectangles included where they come first.
TEST(DataMatrix, SizeChosenByCodewordCount) {
    const TDmSizeCase cases[] = {
        {"", 10, 10},
        {"abc", 10, 10},
        {"abcd", 12, 12},
        {"abcdef", 14, 14},
        {"abcdefghi", 8, 32},
        {"abcdefghij", 8, 32},
        {"abcdefghijk", 16, 16},
        {"abcdefghijkl", 16, 16},
        {"abcdefghijklm", 12, 26},
        {"abcdefghijklmnop", 12, 26},
        {std::string(1558, 'a'), 144, 144},
        {std::string(3116, '7'), 144, 144},
    };
    for (const auto& p : cases) {
        SCOPED_TRACE(p.Text.substr(0, 20) + " (" + std::to_string(p.Text.size()) + ")");
        TPDFDataMatrix dm;
        ASSERT_TRUE(dm.Encode(p.Text));
        EXPECT_TRUE(dm.IsAuto);
        EXPECT_EQ(dm.Rows(), p.Rows + 2);
        EXPECT_EQ(dm.Cols(), p.Cols + 2);
        EXPECT_EQ(dm.SymbolSize, ssAuto);
    }
}

struct TDmCodewordCase {
    const char* Name;
    std::string Text;
    std::vector<int> Message;  // the codewords before the pads
};

TEST(DataMatrix, MessageCodewords) {
    const TDmCodewordCase cases[] = {

        {"DigitPairs", "123456", {142, 164, 186}},
        {"OddDigit", "12a3", {142, 98, 52}},
        {"UpperShift", "\xE9\x80x", {235, 106, 235, 1, 121}},
        {"FiveCapitals", "ABCDE", {66, 67, 68, 69, 70}},
        // Two letters left over: one unlatch before them, none after.
        {"TwentyCapitals",
         "ABCDEFGHIJKLMNOPQRST",
         {230, 89, 233, 109, 36, 128, 95, 147, 154, 166, 213, 186, 16, 254, 84, 85, 129}},
        {"C40TailOfOne",
         "ABCDEFGHIJKLMNOPQRS",
         {230, 89, 233, 109, 36, 128, 95, 147, 154, 166, 213, 186, 16, 254, 84, 129}},
        {"C40NoTail",
         "ABCDEFGHIJKLMNOPQRSTU",
         {230, 89, 233, 109, 36, 128, 95, 147, 154, 166, 213, 186, 16, 205, 75, 254, 129}},
        // Equal lengths keep ASCII.
        {"C40NotShorter", "ABCDEFGHI", {66, 67, 68, 69, 70, 71, 72, 73, 74}},
    };
    for (const auto& p : cases) {
        SCOPED_TRACE(p.Name);
        TPDFDataMatrix dm;
        ASSERT_TRUE(dm.Encode(p.Text));
        ASSERT_EQ(dm.MessageCount(), int(p.Message.size()));
        EXPECT_EQ(DmBytes(std::string_view(dm.Codewords()).substr(0, p.Message.size())), p.Message);
    }
}

// "123456" fills 10 x 10 exactly; a short text is followed by 129 and pads
// scrambled by their position.
TEST(DataMatrix, PadsFillTheCapacity) {
    TPDFDataMatrix dm;
    ASSERT_TRUE(dm.Encode("123456"));
    EXPECT_EQ(dm.UsedSize(), ss10x10);
    EXPECT_EQ(dm.Codewords().size(), 8u);

    ASSERT_TRUE(dm.Encode("A"));
    EXPECT_EQ(DmBytes(std::string_view(dm.Codewords()).substr(0, 3)),
              (std::vector<int>{66, 129, 70}));

    ASSERT_TRUE(dm.Encode(""));
    EXPECT_EQ(dm.MessageCount(), 0);
    EXPECT_EQ(DmBytes(std::string_view(dm.Codewords()).substr(0, 3)),
              (std::vector<int>{129, 175, 70}));
}

struct TDmRefusalCase {
    const char* Name;
    std::string Text;
    int Size;
};

// Nothing is cut to fit: the encoder refuses and leaves no pattern.
TEST(DataMatrix, RefusesDataOverCapacity) {
    const TDmRefusalCase cases[] = {

        // The fourth codeword would have been the lone "7".
        {"DigitsOverForcedSize", "1234567", ss10x10},
        // 30 capitals take 23 codewords in C40; 20 x 20 holds 22.
        {"C40OverForcedSize", std::string(30, 'K'), ss20x20},
        {"OverLargest", std::string(1559, 'a'), ssAuto},
        {"DigitsOverLargest", std::string(3117, '1'), ssAuto},
        {"HugeText", std::string(1 << 20, 'a'), ssAuto},
        {"BytesOverLargest", std::string(780, '\xC4'), ss144x144},
        {"NotASize", "A", 31},
        {"NegativeSize", "A", -1},
    };
    for (const auto& p : cases) {
        SCOPED_TRACE(p.Name);
        TPDFDataMatrix dm;
        ASSERT_TRUE(dm.Encode("warm-up"));
        dm.SymbolSize = TPDFDataMatrixSymbolSize(p.Size);
        EXPECT_FALSE(dm.Encode(p.Text));
        EXPECT_EQ(dm.Rows(), 0);
        EXPECT_EQ(dm.Cols(), 0);
        EXPECT_FALSE(dm.GetModule(1, 1));
        EXPECT_TRUE(dm.Codewords().empty());
        EXPECT_EQ(dm.UsedSize(), ssAuto);
    }
}

TEST(DataMatrix, ForcedSizeThatHolds) {
    TPDFDataMatrix dm;
    dm.SymbolSize = ss8x18;
    ASSERT_TRUE(dm.Encode("ABC"));
    EXPECT_FALSE(dm.IsAuto);
    EXPECT_EQ(dm.UsedSize(), ss8x18);
    EXPECT_EQ(dm.Rows(), 10);
    EXPECT_EQ(dm.Cols(), 20);
    dm.SymbolSize = ss10x10;
    EXPECT_TRUE(dm.Encode("123456"));
    EXPECT_FALSE(dm.Encode("1234567"));
}

// The codeword polynomial of every block, evaluated at the generator's roots.
uint8_t DmSyndrome(const std::vector<uint8_t>& Block, int Root) {
    uint8_t s = 0;
    const uint8_t x = TReedSolomon::Power(Root);
    for (uint8_t c : Block) s = TReedSolomon::Multiply(s, x) ^ c;
    return s;
}

// Every size, filled to different depths: the blocks dealt round-robin
// (144 x 144 with its two shorter blocks) carry correction codewords whose
// syndromes all vanish.
TEST(DataMatrix, CorrectionCodewordsOfEverySize) {
    for (int size = ss10x10; size <= ss144x144; ++size) {
        const TDataMatrixSizeInfo* info = DataMatrixSizeInfo(size);
        ASSERT_NE(info, nullptr);
        for (int fill : {0, info->DataCount / 2, int(info->DataCount)}) {
            std::string text;
            for (int i = 0; i < fill; ++i) text += char('a' + i % 26);
            TPDFDataMatrix dm;
            dm.SymbolSize = TPDFDataMatrixSymbolSize(size);
            ASSERT_TRUE(dm.Encode(text)) << size;
            const std::string& cw = dm.Codewords();
            ASSERT_EQ(int(cw.size()), info->DataCount + info->ErrorCount);
            const int blocks = info->Interleave, errors = info->ErrorCount / blocks;
            for (int b = 0; b < blocks; ++b) {
                std::vector<uint8_t> block;
                for (int i = b; i < info->DataCount; i += blocks) block.push_back(uint8_t(cw[i]));
                for (int j = 0; j < errors; ++j)
                    block.push_back(uint8_t(cw[info->DataCount + j * blocks + b]));
                for (int root = 1; root <= errors; ++root)
                    ASSERT_EQ(DmSyndrome(block, root), 0) << "size " << size << " fill " << fill
                                                          << " block " << b << " root " << root;
            }
        }
    }
}

TEST(DataMatrix, GenerateECCCodesOverFirstDataCountBytes) {
    TReedSolomon rs(3, 5);
    std::string ecc = rs.GenerateECCCodes(
        "\x8E\xA4\xBA"
        "ignored");
    ASSERT_EQ(ecc.size(), 5u);
    std::vector<uint8_t> block = {0x8E, 0xA4, 0xBA};
    for (char c : ecc) block.push_back(uint8_t(c));
    for (int root = 1; root <= 5; ++root) EXPECT_EQ(DmSyndrome(block, root), 0);
}

// The margin is light; the finder's solid edges are the left column and the
// bottom row; the top row and the right column alternate, and so do the
// alignment lines between regions.
TEST(DataMatrix, FinderAndAlignmentPatterns) {
    for (auto [size, lineRow, lineCol] :
         {std::tuple{ss8x32, -1, 16}, std::tuple{ss36x36, 18, 18}, std::tuple{ss144x144, 24, 24}}) {
        TPDFDataMatrix dm;
        dm.SymbolSize = size;
        ASSERT_TRUE(dm.Encode("0123456789"));
        const int R = dm.Rows(), C = dm.Cols();
        for (int c = 1; c <= C; ++c) EXPECT_FALSE(dm.GetModule(1, c) || dm.GetModule(R, c));
        for (int r = 1; r <= R; ++r) EXPECT_FALSE(dm.GetModule(r, 1) || dm.GetModule(r, C));
        // Symbol row/column s is pattern row/column s + 2 (1-based, margin).
        for (int c = 0; c < C - 2; ++c) {
            EXPECT_TRUE(dm.GetModule(R - 1, c + 2));
            EXPECT_EQ(dm.GetModule(2, c + 2), c % 2 == 0) << c;
        }
        for (int r = 0; r < R - 2; ++r) {
            EXPECT_TRUE(dm.GetModule(r + 2, 2));
            EXPECT_EQ(dm.GetModule(r + 2, C - 1), r % 2 == 1) << r;
        }
        // The first vertical alignment pair: alternating, then solid.
        for (int r = 0; r < R - 2; ++r) {
            EXPECT_EQ(dm.GetModule(r + 2, lineCol + 1), r % 2 == 1);
            EXPECT_TRUE(dm.GetModule(r + 2, lineCol + 2));
        }
        if (lineRow > 0)
            for (int c = 0; c < C - 2; ++c) {
                EXPECT_TRUE(dm.GetModule(lineRow + 1, c + 2));
                EXPECT_EQ(dm.GetModule(lineRow + 2, c + 2), c % 2 == 0);
            }
    }
}

TEST(DataMatrix, MappingMatrixOutside) {
    TECC200MappingMatrix mm;
    mm.CreateMatrix(8, 8, "abcdefgh");
    EXPECT_EQ(mm.NRow, 8);
    EXPECT_FALSE(mm.GetBit(-1, 0));
    EXPECT_FALSE(mm.GetBit(8, 0));
    EXPECT_FALSE(mm.GetBit(0, 8));
    mm.CreateMatrix(2, 200, "x");
    EXPECT_EQ(mm.NRow, 0);
    EXPECT_FALSE(mm.GetBit(0, 0));
}

struct TDmLayoutCase {
    const char* Name;
    int Rows, Cols;  // of the pattern, margin included
    int Options;
    TDataMatrixLayout::TRect Background;
};

// Left 100, Top 200, module 2. The background holds the pattern, whose
// margin is the first quiet-zone module, plus any further modules; every
// module lies inside it, none on another, and turned symbols swap width and
// height.
TEST(DataMatrix, LayoutBackgroundAndModules) {
    const TDmLayoutCase cases[] = {
        {"Options0", 12, 12, 0, {100, 176, 24, 24}},
        {"Options100", 12, 12, 100, {100, 176, 24, 24}},
        {"Options200", 12, 12, 200, {98, 174, 28, 28}},
        {"Options201", 12, 12, 201, {98, 174, 28, 28}},
        {"Upright8x18", 10, 20, 0, {100, 180, 40, 20}},
        {"Turned8x18", 10, 20, 1, {100, 160, 20, 40}},
        {"HalfTurned8x18", 10, 20, 2, {100, 180, 40, 20}},
        {"TurnedClockwise8x18", 10, 20, 103, {100, 160, 20, 40}},
        {"OtherOrientation", 10, 20, 7, {100, 180, 40, 20}},
        {"Negative", 10, 20, -101, {100, 180, 40, 20}},
    };
    for (const auto& p : cases) {
        SCOPED_TRACE(p.Name);
        TDataMatrixLayout l(100, 200, 2, p.Rows, p.Cols, p.Options);
        auto bg = l.Background();
        EXPECT_DOUBLE_EQ(bg.X, p.Background.X);
        EXPECT_DOUBLE_EQ(bg.Y, p.Background.Y);
        EXPECT_DOUBLE_EQ(bg.W, p.Background.W);
        EXPECT_DOUBLE_EQ(bg.H, p.Background.H);

        const double q = l.Extra * 2.0;
        std::set<std::pair<double, double>> seen;
        for (int r = 0; r < p.Rows; ++r)
            for (int c = 0; c < p.Cols; ++c) {
                auto m = l.Module(r, c);
                ASSERT_EQ(m.W, 2);
                ASSERT_EQ(m.H, 2);
                ASSERT_GE(m.X, bg.X + q);
                ASSERT_GE(m.Y, bg.Y + q);
                ASSERT_LE(m.X + m.W, bg.X + bg.W - q);
                ASSERT_LE(m.Y + m.H, bg.Y + bg.H - q);
                ASSERT_TRUE(seen.insert({m.X, m.Y}).second);
            }
    }
}

// Where the pattern's top left module lands in each orientation.
TEST(DataMatrix, OrientationOfTheFirstModule) {
    struct {
        int Options;
        double X, Y;
    } cases[] = {{0, 100, 198}, {1, 100, 160}, {2, 138, 180}, {3, 118, 198}};
    for (auto c : cases) {
        TDataMatrixLayout l(100, 200, 2, 10, 20, c.Options);
        auto m = l.Module(0, 0);
        EXPECT_DOUBLE_EQ(m.X, c.X) << c.Options;
        EXPECT_DOUBLE_EQ(m.Y, c.Y) << c.Options;
    }
}

}  // namespace
