// The QR encoder read through its codewords and module matrix: segment bit
// layouts, the mode each option gives, capacity limits, version and format
// information, the penalty rules and mask choice, and the internal checks
// that refuse a symbol instead of drawing a wrong one. The tables themselves
// are checked by reading symbols back (QrCode_oracle.cpp).
#include "content/barcodes/QRCode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace velmo;

namespace {

// The first Count data bits of a version 1 to 9 symbol with one block, as
// '0' and '1'.
std::string LeadingBits(const TQRCode& Code, size_t Count) {
    std::string s;
    for (size_t i = 0; i < Count && i / 8 < size_t(Code.NumDataBytes); ++i)
        s += ((Code.Codewords[i / 8] >> (7 - i % 8)) & 1) ? '1' : '0';
    return s;
}

// Reads a value of Width bits from the data codewords at bit Pos.
uint32_t ReadBits(const TQRCode& Code, size_t& Pos, int Width) {
    uint32_t v = 0;
    for (int i = 0; i < Width; ++i, ++Pos)
        v = (v << 1) | ((Code.Codewords[Pos / 8] >> (7 - Pos % 8)) & 1);
    return v;
}

bool AllCellsSet(const TByteMatrix& M) {
    return std::none_of(M.Bytes().begin(), M.Bytes().end(), [](uint8_t v) { return v > 1; });
}

TByteMatrix MatrixOf(const std::vector<std::string>& Rows) {
    TByteMatrix m(int(Rows[0].size()), int(Rows.size()));
    for (size_t y = 0; y < Rows.size(); ++y)
        for (size_t x = 0; x < Rows[y].size(); ++x)
            m.Set(int(x), int(y), Rows[y][x] == '1' ? 1 : 0);
    return m;
}

// Remainder of a polynomial over GF(2) (bit i the coefficient of x^i).
uint32_t PolyMod(uint32_t Value, uint32_t Poly) {
    const int pb = 31 - __builtin_clz(Poly);
    for (int b = 31; b >= pb; --b)
        if (Value & (1u << b)) Value ^= Poly << (b - pb);
    return Value;
}

struct TLayoutCase {
    std::u16string Text;
    int Options;
    std::string Bits;  // header, data and terminator
};

TEST(QrCode, SegmentBitLayout) {
    const std::vector<TLayoutCase> cases = {
        // mode 0001, count 5 in 10 bits, 123 in 10, 45 in 7, terminator
        {u"12345", 0,
         "0001"
         "0000000101"
         "0001111011"
         "0101101"
         "0000"},
        {u"01234567", 0,
         "0001"
         "0000001000"
         "0000001100"
         "0101011001"
         "1000011"
         "0000"},
        // pairs as 45 x first + second in 11 bits, a last single in 6
        {u"AC-42", 0,
         "0010"
         "000000101"
         "00111001110"
         "11100111001"
         "000010"
         "0000"},
        {u"\u00e9", 3,
         "0100"
         "00000001"
         "11101001"
         "0000"},
    };
    for (const auto& c : cases) {
        TEncoder encoder;
        TQRCode code;
        ASSERT_TRUE(encoder.EncodeText(c.Text, c.Options, code));
        EXPECT_EQ(code.Version, 1);
        EXPECT_EQ(LeadingBits(code, c.Bits.size()), c.Bits)
            << std::string(c.Text.begin(), c.Text.end());
    }

    // "12345" whole: pad to the byte, then 236 and 17 alternately; version 1
    // at level L is 19 data and 7 correction codewords in one block.
    TEncoder encoder;
    TQRCode code;
    ASSERT_TRUE(encoder.EncodeText(u"12345", 0, code));
    EXPECT_EQ(code.Mode, TMode::qmNumeric);
    EXPECT_EQ(code.MatrixWidth, 21);
    EXPECT_EQ(code.NumTotalBytes, 26);
    EXPECT_EQ(code.NumDataBytes, 19);
    EXPECT_EQ(code.NumECBytes, 7);
    EXPECT_EQ(code.NumRSBlocks, 1);
    ASSERT_EQ(code.Codewords.size(), 26u);
    const std::vector<uint8_t> data = {0x10, 0x14, 0x7B, 0x5A, 0x00, 236, 17, 236, 17, 236,
                                       17,   236,  17,   236,  17,   236, 17, 236, 17};
    EXPECT_EQ(std::vector<uint8_t>(code.Codewords.begin(), code.Codewords.begin() + 19), data);
    EXPECT_FALSE(encoder.EncoderError());
}

struct TModeCase {
    const char* Name;
    std::u16string Text;
    int Options;
    TMode Mode;
    int Count;
    std::string Bytes;  // byte mode only
};

TEST(QrCode, ModeAndKeptCharacters) {
    const std::vector<TModeCase> cases = {
        {"digits", u"12345", 0, TMode::qmNumeric, 5, ""},
        {"capitals", u"HELLO WORLD", 0, TMode::qmAlphanumeric, 11, ""},
        {"lower case", u"hello world", 0, TMode::qmByte, 11, "hello world"},
        {"latin-1", u"caf\u00e9", 0, TMode::qmByte, 4, "caf\xe9"},
        {"above 255", u"x\u0100", 0, TMode::qmByte, 6, "\xEF\xBB\xBFx\xC4\x80"},
        {"empty", u"", 0, TMode::qmByte, 3, "\xEF\xBB\xBF"},
        {"option 1 keeps digits", u"A1b2-C3", 1, TMode::qmNumeric, 3, ""},
        {"option 1 without digits", u"abc", 1, TMode::qmNumeric, 0, ""},
        {"option 2 keeps its set", u"ab-CD 1x", 2, TMode::qmAlphanumeric, 5, ""},
        {"option 3 drops above 255", u"\u00e9\u20ac!", 3, TMode::qmByte, 2, "\xe9!"},
        {"option 3 digits stay bytes", u"123", 3, TMode::qmByte, 3, "123"},
        {"option 4 marks", u"ab", 4, TMode::qmByte, 5,
         "\xEF\xBB\xBF"
         "ab"},
        {"option 5 plain", u"\u20ac", 5, TMode::qmByte, 3, "\xE2\x82\xAC"},
        {"other options keep nothing", u"abc", 9, TMode::qmByte, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TEncoder encoder;
        TQRCode code;
        ASSERT_TRUE(encoder.EncodeText(c.Text, c.Options, code));
        EXPECT_EQ(code.Mode, c.Mode);
        EXPECT_EQ(code.Version, 1);
        ASSERT_EQ(code.Matrix.Width(), 21);
        EXPECT_EQ(code.Matrix.Height(), 21);
        EXPECT_TRUE(AllCellsSet(code.Matrix));
        size_t pos = 0;
        EXPECT_EQ(ReadBits(code, pos, 4), uint32_t(ModeIndicator(c.Mode)));
        EXPECT_EQ(ReadBits(code, pos, CharacterCountBits(c.Mode, 1)), uint32_t(c.Count));
        if (c.Mode == TMode::qmByte) {
            std::string bytes;
            for (int i = 0; i < c.Count; ++i) bytes += char(ReadBits(code, pos, 8));
            EXPECT_EQ(bytes, c.Bytes);
        }
    }
}

struct TCapacityCase {
    const char* Name;
    std::u16string Text;
    int Options;
    int Version;  // 0: refused
};

TEST(QrCode, CapacityOfVersion40) {
    const std::vector<TCapacityCase> cases = {
        {"2953 latin-1 automatic", std::u16string(2953, u'\u00e9'), 0, 40},
        {"2953 latin-1 option 3", std::u16string(2953, u'\u00e9'), 3, 40},
        {"2954 latin-1 automatic", std::u16string(2954, u'\u00e9'), 0, 0},
        {"2954 latin-1 option 3", std::u16string(2954, u'\u00e9'), 3, 0},
        {"2950 with the mark", std::u16string(2950, u'a'), 4, 40},
        {"2951 with the mark", std::u16string(2951, u'a'), 4, 0},
        {"7089 digits", std::u16string(7089, u'9'), 0, 40},
        {"7090 digits", std::u16string(7090, u'9'), 0, 0},
        {"4296 capitals", std::u16string(4296, u'Q'), 0, 40},
        {"4297 capitals", std::u16string(4297, u'Q'), 0, 0},
        {"dropped characters do not count", std::u16string(7090, u'x') + u"12", 1, 1},
        {"a huge text", std::u16string(1u << 20, u'\u4e00'), 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TEncoder encoder;
        TQRCode code;
        EXPECT_EQ(encoder.EncodeText(c.Text, c.Options, code), c.Version != 0);
        EXPECT_EQ(code.Version, c.Version != 0 ? c.Version : -1);
        EXPECT_EQ(code.Matrix.Empty(), c.Version == 0);
        EXPECT_FALSE(encoder.EncoderError());
        TByteMatrix m(3, 3);
        EXPECT_EQ(QRCodeToMatrix(c.Text, c.Options, m), c.Version != 0);
        EXPECT_EQ(m.Width(), c.Version != 0 ? 17 + 4 * c.Version : 0);
    }
}

// Both copies of the format information carry level L and the mask; version
// 7 and above carry the version in both 6 x 3 blocks, lower versions have
// data modules there.
TEST(QrCode, FormatAndVersionInformation) {
    const std::vector<uint8_t> none;
    for (int v = 1; v <= 40; ++v) {
        SCOPED_TRACE(v);
        const TVersion& version = *TVersion::GetVersionForNumber(v);
        const int n = version.DimensionForVersion();
        for (int mask : {0, 5}) {
            TByteMatrix m;
            ASSERT_TRUE(TMatrixUtil::BuildMatrix(none, version, mask, m));
            ASSERT_EQ(m.Width(), n);
            EXPECT_TRUE(AllCellsSet(m));
            EXPECT_TRUE(m.IsDark(8, n - 8));
            // First copy: column 8 from row 0 down (skipping the timing row),
            // then row 8 from column 7 leftwards; second copy: row 8 from the
            // right edge, then column 8 from row n - 7 down.
            uint32_t first = 0, second = 0;
            const int firstXY[15][2] = {{8, 0}, {8, 1}, {8, 2}, {8, 3}, {8, 4},
                                        {8, 5}, {8, 7}, {8, 8}, {7, 8}, {5, 8},
                                        {4, 8}, {3, 8}, {2, 8}, {1, 8}, {0, 8}};
            for (int i = 0; i < 15; ++i) {
                first |= uint32_t(m.Get(firstXY[i][0], firstXY[i][1])) << i;
                const int b = i < 8 ? m.Get(n - 1 - i, 8) : m.Get(8, n - 7 + i - 8);
                second |= uint32_t(b) << i;
            }
            EXPECT_EQ(first, second);
            const uint32_t format = first ^ 0x5412;
            EXPECT_EQ(PolyMod(format, 0x537), 0u);
            EXPECT_EQ(format >> 10, uint32_t((1 << 3) | mask));

            uint32_t lowerLeft = 0, upperRight = 0;
            bool blockIsMask = true;
            int k = 0;
            for (int i = 0; i < 6; ++i)
                for (int j = 0; j < 3; ++j, ++k) {
                    lowerLeft |= uint32_t(m.Get(i, n - 11 + j)) << k;
                    upperRight |= uint32_t(m.Get(n - 11 + j, i)) << k;
                    blockIsMask =
                        blockIsMask &&
                        m.Get(i, n - 11 + j) ==
                            int(TMaskUtil::GetDataMaskBit(mask, i, n - 11 + j)) &&
                        m.Get(n - 11 + j, i) == int(TMaskUtil::GetDataMaskBit(mask, n - 11 + j, i));
                }
            if (v >= 7) {
                EXPECT_EQ(lowerLeft, upperRight);
                EXPECT_EQ(lowerLeft >> 12, uint32_t(v));
                EXPECT_EQ(PolyMod(lowerLeft, 0x1F25), 0u);
            } else {
                // No data was given: every data module is the mask alone.
                EXPECT_TRUE(blockIsMask);
            }
        }
    }
    // The smallest texts of versions 6 and 7.
    TEncoder encoder;
    TQRCode code;
    ASSERT_TRUE(encoder.EncodeText(std::u16string(134, u'v'), 3, code));
    EXPECT_EQ(code.Version, 6);
    ASSERT_TRUE(encoder.EncodeText(std::u16string(135, u'v'), 3, code));
    EXPECT_EQ(code.Version, 7);
}

struct TPenaltyCase {
    const char* Name;
    std::vector<std::string> Rows;
    int Rule;
    int Penalty;
};

TEST(QrCode, PenaltyRules) {
    const std::vector<TPenaltyCase> cases = {
        {"run of 4", {"1111"}, 1, 0},
        {"run of 5", {"11111"}, 1, 3},
        {"run of 7", {"1111111"}, 1, 5},
        {"two runs", {"1111100000"}, 1, 6},
        {"run in a column", {"0", "0", "0", "0", "0", "0"}, 1, 4},
        {"2 x 2 blocks overlap", {"000", "000", "000"}, 2, 12},
        {"no block", {"01", "10"}, 2, 0},
        {"finder then light", {"10111010000"}, 3, 40},
        {"light then finder", {"00001011101"}, 3, 40},
        {"light on both sides once", {"000010111010000"}, 3, 40},
        {"finder in a column", {"1", "0", "1", "1", "1", "0", "1", "0", "0", "0", "0"}, 3, 40},
        {"edge is not light", {"1011101"}, 3, 0},
        {"three light only", {"0001011101000"}, 3, 0},
        {"exactly 25 % dark", {"1000"}, 4, 0},
        {"exactly 75 % dark", {"1110"}, 4, 0},
        {"20 % dark", {"10000"}, 4, 1},
        {"80 % dark", {"11110"}, 4, 1},
        {"balanced", {"10"}, 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TByteMatrix m = MatrixOf(c.Rows);
        const int got = c.Rule == 1   ? TMaskUtil::ApplyMaskPenaltyRule1(m)
                        : c.Rule == 2 ? TMaskUtil::ApplyMaskPenaltyRule2(m)
                        : c.Rule == 3 ? TMaskUtil::ApplyMaskPenaltyRule3(m)
                                      : TMaskUtil::ApplyMaskPenaltyRule4(m);
        EXPECT_EQ(got, c.Penalty);
    }
}

// Texts whose symbols tie for the lowest penalty: the lower mask is kept.
TEST(QrCode, MaskTiesKeepTheLowerNumber) {
    const struct {
        std::u16string Text;
        int Mask;
        int Tied;
    } cases[] = {{u"31", 0, 2}, {u"119", 1, 2}, {u"294", 1, 2}, {u"313", 3, 2}, {u"348", 0, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Text.begin(), c.Text.end()));
        TEncoder encoder;
        TQRCode code;
        ASSERT_TRUE(encoder.EncodeText(c.Text, 0, code));
        const TVersion& version = *TVersion::GetVersionForNumber(code.Version);
        int penalties[8];
        for (int mask = 0; mask < 8; ++mask) {
            TByteMatrix m;
            ASSERT_TRUE(TMatrixUtil::BuildMatrix(code.Codewords, version, mask, m));
            penalties[mask] = TMaskUtil::CalculateMaskPenalty(m);
            if (mask == code.MaskPattern) {
                EXPECT_TRUE(
                    std::equal(m.Bytes().begin(), m.Bytes().end(), code.Matrix.Bytes().begin()));
            }
        }
        const int best = *std::min_element(penalties, penalties + 8);
        EXPECT_EQ(std::count(penalties, penalties + 8, best), c.Tied);
        EXPECT_EQ(code.MaskPattern, c.Mask);
        EXPECT_EQ(penalties[c.Mask], best);
    }
}

// The encoder's own checks: a count wider than its field, data beyond the
// capacity, and block tables that do not add up to the codeword total are
// refused (and EncodeText then builds no matrix) instead of producing a
// symbol that reads wrong.
TEST(QrCode, InternalChecksRefuse) {
    TBitArray bits;
    EXPECT_FALSE(TEncoder::AppendLengthInfo(256, 9, TMode::qmByte, bits));
    EXPECT_FALSE(TEncoder::AppendLengthInfo(1024, 1, TMode::qmNumeric, bits));
    EXPECT_FALSE(TEncoder::AppendLengthInfo(512, 9, TMode::qmAlphanumeric, bits));
    EXPECT_FALSE(TEncoder::AppendLengthInfo(-1, 1, TMode::qmByte, bits));
    EXPECT_FALSE(TEncoder::AppendLengthInfo(1, 1, TMode::qmTerminator, bits));
    EXPECT_EQ(bits.Size(), 0);
    EXPECT_TRUE(TEncoder::AppendLengthInfo(255, 9, TMode::qmByte, bits));
    EXPECT_TRUE(TEncoder::AppendLengthInfo(1024, 10, TMode::qmNumeric, bits));
    EXPECT_EQ(bits.Size(), 8 + 12);

    TBitArray full;
    full.AppendBits(0xABCDEF, 24);
    TBitArray over = full;
    EXPECT_FALSE(TEncoder::TerminateBits(2, over));
    EXPECT_TRUE(TEncoder::TerminateBits(3, full));
    EXPECT_EQ(full.Size(), 24);

    const std::vector<uint8_t> data(19, 0x5A);
    std::vector<uint8_t> out;
    const TECBlocks good{7, {TECB{1, 19}, TECB{}}};
    EXPECT_TRUE(TEncoder::InterleaveWithECBytes(data, 26, good, out));
    EXPECT_EQ(out.size(), 26u);
    EXPECT_FALSE(TEncoder::InterleaveWithECBytes(data, 27, good, out));  // wrong total
    const TECBlocks short_{7, {TECB{1, 18}, TECB{}}};
    EXPECT_FALSE(TEncoder::InterleaveWithECBytes(data, 26, short_, out));
    const TECBlocks noCorrection{0, {TECB{1, 19}, TECB{}}};
    EXPECT_FALSE(TEncoder::InterleaveWithECBytes(data, 19, noCorrection, out));

    // Codewords beyond the free modules of a version.
    const std::vector<uint8_t> tooMany(27, 0);
    TByteMatrix m;
    EXPECT_FALSE(TMatrixUtil::BuildMatrix(tooMany, *TVersion::GetVersionForNumber(1), 0, m));
    EXPECT_FALSE(TMatrixUtil::BuildMatrix(data, *TVersion::GetVersionForNumber(1), 8, m));
}

// Two groups of blocks: data codewords go column by column over the blocks,
// the longer blocks' last codewords after all others, then the correction
// codewords the same way.
TEST(QrCode, BlockInterleaving) {
    std::vector<uint8_t> data(5);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i + 1);
    const TECBlocks blocks{2, {TECB{1, 2}, TECB{1, 3}}};
    std::vector<uint8_t> out;
    ASSERT_TRUE(TEncoder::InterleaveWithECBytes(data, 9, blocks, out));
    ASSERT_EQ(out.size(), 9u);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 5),
              (std::vector<uint8_t>{1, 3, 2, 4, 5}));

    // Each block's correction codewords, from its data alone.
    std::vector<uint8_t> one = {1, 2, 0, 0}, two = {3, 4, 5, 0, 0};
    TReedSolomonEncoder rs(TGenericGF::QRCodeField256());
    ASSERT_TRUE(rs.Encode(one, 2));
    ASSERT_TRUE(rs.Encode(two, 2));
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 5, out.end()),
              (std::vector<uint8_t>{one[2], two[3], one[3], two[4]}));
}

}  // namespace
