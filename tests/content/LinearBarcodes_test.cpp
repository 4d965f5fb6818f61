// The one-dimensional encoders: symbol sizes in their units, the Code 128
// symbol values, the texts each refuses, and what the drawing needs to know
// of EAN-13. Whether the patterns scan is the oracle test's business.
#include "content/barcodes/LinearBarcodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace velmo;

namespace {

int32_t SumOfWidths(const TBarArray& Bars) {
    int32_t S = 0;
    for (const auto& B : Bars) S += B.Width;
    return S;
}

size_t FilledCount(const TBarArray& Bars) {
    size_t N = 0;
    for (const auto& B : Bars) N += B.Filled ? 1 : 0;
    return N;
}

bool SameBars(const TBarArray& A, const TBarArray& B) {
    if (A.size() != B.size()) return false;
    for (size_t i = 0; i < A.size(); ++i)
        if (A[i].Width != B[i].Width || A[i].Filled != B[i].Filled) return false;
    return true;
}

// Elements alternate bar and space, starting with a bar.
bool Alternates(const TBarArray& Bars) {
    for (size_t i = 0; i < Bars.size(); ++i)
        if (Bars[i].Filled != (i % 2 == 0)) return false;
    return true;
}

// ---- sizes of accepted texts --------------------------------------------------

struct TSizeCase {
    int32_t Barcode;
    const char* Text;
    int32_t Units;    // the encoder's result
    size_t Elements;  // bars and spaces
    double Width;     // the width query at a narrow width of 1
};

class LinearBarcodesSize : public ::testing::TestWithParam<TSizeCase> {};

TEST_P(LinearBarcodesSize, UnitsElementsAndWidth) {
    const auto& C = GetParam();
    TBarArray Bars;
    const int32_t Units = EncodeBarcode(C.Barcode, C.Text, Bars);
    EXPECT_EQ(Units, C.Units);
    EXPECT_EQ(Bars.size(), C.Elements);
    if (C.Barcode != bkPOSTNET) {
        EXPECT_EQ(SumOfWidths(Bars), Units);
        // The POSTNET bars stand apart; the others are bars and spaces in turn.
        EXPECT_TRUE(Alternates(Bars));
    }
    EXPECT_DOUBLE_EQ(BarcodeWidth(C.Barcode, C.Text, 1.0), C.Width);
    EXPECT_DOUBLE_EQ(BarcodeWidth(C.Barcode, C.Text, 0.5), C.Width / 2);
}

INSTANTIATE_TEST_SUITE_P(Symbols, LinearBarcodesSize,
                         ::testing::Values(
                             // Upper-cased and wrapped in start and stop: 5 characters of 65 units.
                             TSizeCase{bkCode39, "abc", 325, 50, 81.25},
                             // Already wrapped: the pair is the start and stop, not data.
                             TSizeCase{bkCode39, "*ABC*", 325, 50, 81.25},
                             // The empty text is start and stop alone.
                             TSizeCase{bkCode39, "", 130, 20, 32.5},
                             TSizeCase{bkCode39, "-. $/+%09AZ", 845, 130, 211.25},
                             // An odd count gets a leading 0: 0123, 17 + 4 x 16 units.
                             TSizeCase{bkInterleaved2of5, "123", 81, 27, 40.5},
                             TSizeCase{bkInterleaved2of5, "12", 49, 17, 24.5},
                             TSizeCase{bkEAN13, "4006381333931", 95, 59, 95},
                             TSizeCase{bkEAN13, "0000000000000", 95, 59, 95},
                             TSizeCase{bkEAN13, "9780201379624", 95, 59, 95},
                             // Start C, 12, 34, check value, stop.
                             TSizeCase{bkCode128, "1234", 57, 31, 57},
                             TSizeCase{bkCode128, "[FNC1]0101", 68, 37, 68},
                             // Frame, five digits, check digit, frame.
                             TSizeCase{bkPOSTNET, "12345", 32, 32, 32},
                             TSizeCase{bkPOSTNET, "123456789", 52, 52, 52}));

// ---- Code 39 ---------------------------------------------------------------------

TEST(LinearBarcodes, Code39CharactersAreNineElementsWithThreeWideAndAGap) {
    TBarArray Bars;
    ASSERT_EQ(EncodeCode39("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%", Bars), 45 * 65);
    for (size_t c = 0; c < 45; ++c) {
        int Wide = 0;
        for (size_t k = 0; k < 9; ++k) {
            const auto& E = Bars[c * 10 + k];
            EXPECT_EQ(E.Filled, k % 2 == 0) << "character " << c;
            EXPECT_TRUE(E.Width == 4 || E.Width == 12);
            Wide += E.Width == 12;
        }
        EXPECT_EQ(Wide, 3) << "character " << c;
        EXPECT_EQ(Bars[c * 10 + 9].Width, 5);
        EXPECT_FALSE(Bars[c * 10 + 9].Filled);
    }
}

TEST(LinearBarcodes, Code39UpperCasesAndKeepsAWrappingPair) {
    TBarArray Lower, Upper, Wrapped;
    EncodeCode39("code-39 x", Lower);
    EncodeCode39("CODE-39 X", Upper);
    EncodeCode39("*CODE-39 X*", Wrapped);
    EXPECT_TRUE(SameBars(Lower, Upper));
    EXPECT_TRUE(SameBars(Lower, Wrapped));
}

// A character without a pattern used to be dropped, and an "*" inside the
// text ended the symbol for a scanner: either way the symbol said something
// else than the text. Such texts are refused, and their width is 0.
TEST(LinearBarcodes, Code39RefusesTextItCannotCarryAsGiven) {
    const std::string Refused[] = {
        "A*B",      // a stop inside the data
        "*AB",      // starts with "*" only: wrapping would put two in front
        "AB*",      //
        "*",        // one "*" is no pair
        "**A*",     //
        "A_B",      // no pattern
        "A\nB",     //
        "caf\xE9",  // bytes from 128 up
        std::string("A\0B", 3),
    };
    for (const auto& Text : Refused) {
        TBarArray Bars{{4, true}};
        EXPECT_EQ(EncodeCode39(Text, Bars), 0) << Text;
        EXPECT_TRUE(Bars.empty()) << Text;
        EXPECT_EQ(BarcodeWidth(bkCode39, Text, 1.0), 0.0) << Text;
    }
}

// ---- Interleaved 2 of 5, EAN-13, POSTNET ---------------------------------------------

TEST(LinearBarcodes, Interleaved2of5PadsAnOddCountWithALeadingZero) {
    TBarArray Odd, Padded;
    EncodeInterleaved2of5("123", Odd);
    EncodeInterleaved2of5("0123", Padded);
    EXPECT_TRUE(SameBars(Odd, Padded));
    // Each digit pair: two of five bars wide and two of five spaces wide.
    for (size_t p = 0; p < 2; ++p) {
        int WideBars = 0, WideSpaces = 0;
        for (size_t k = 0; k < 10; ++k) {
            const auto& E = Odd[4 + p * 10 + k];
            (E.Filled ? WideBars : WideSpaces) += E.Width == 5;
        }
        EXPECT_EQ(WideBars, 2);
        EXPECT_EQ(WideSpaces, 2);
    }
}

TEST(LinearBarcodes, Ean13HasItsGuardsAndThirtyBars) {
    for (const char* Text : {"4006381333931", "5901234123457", "0000000000000", "9999999999994"}) {
        TBarArray Bars;
        ASSERT_EQ(EncodeEAN13(Text, Bars), 95) << Text;
        ASSERT_EQ(Bars.size(), 59u);
        EXPECT_EQ(FilledCount(Bars), 30u) << Text;
        for (size_t g : EAN13GuardBars) {
            EXPECT_TRUE(Bars[g].Filled) << Text << " element " << g;
            EXPECT_EQ(Bars[g].Width, 1);
            EXPECT_TRUE(IsEAN13GuardBar(g));
        }
        for (size_t g : {27u, 29u, 31u}) EXPECT_FALSE(Bars[g].Filled);
        EXPECT_FALSE(IsEAN13GuardBar(1));
        EXPECT_FALSE(IsEAN13GuardBar(57));
    }
}

TEST(LinearBarcodes, PostnetAppendsTheCheckDigit) {
    TBarArray Bars, Five;
    ASSERT_EQ(EncodePOSTNET("12345", Bars), 32);
    EXPECT_TRUE(Bars.front().Filled);
    EXPECT_TRUE(Bars.back().Filled);
    // 1 + 2 + 3 + 4 + 5 = 15: the check digit is 5, drawn as the digit 5 is.
    ASSERT_EQ(EncodePOSTNET("5", Five), 12);
    for (size_t k = 0; k < 5; ++k) EXPECT_EQ(Bars[26 + k].Filled, Five[1 + k].Filled) << k;
    // Every digit is two full bars of five.
    for (size_t d = 0; d < 6; ++d) {
        int Full = 0;
        for (size_t k = 0; k < 5; ++k) Full += Bars[1 + d * 5 + k].Filled;
        EXPECT_EQ(Full, 2) << "digit " << d;
    }
}

TEST(LinearBarcodes, DigitEncodersRefuseOtherText) {
    struct TCase {
        int32_t Barcode;
        std::string Text;
    };
    const TCase Cases[] = {
        {bkInterleaved2of5, "12a4"},
        {bkInterleaved2of5, "12-4"},
        {bkEAN13, "400638133393"},
        {bkEAN13, "40063813339310"},
        {bkEAN13, "400638133393X"},
        {bkEAN13, ""},
        {bkPOSTNET, "12345-6789"},
        {bkPOSTNET, std::string("123\0", 4)},
        {0, "123"},
        {6, "123"},
    };
    for (const auto& C : Cases) {
        TBarArray Bars{{1, true}};
        EXPECT_EQ(EncodeBarcode(C.Barcode, C.Text, Bars), 0) << C.Barcode << " " << C.Text;
        EXPECT_TRUE(Bars.empty());
        EXPECT_EQ(BarcodeWidth(C.Barcode, C.Text, 1.0), 0.0);
    }
}

// ---- Code 128 -------------------------------------------------------------------------

struct TCode128Case {
    const char* Text;
    std::vector<int32_t> Values;  // start ... check value, stop
};

class LinearBarcodesCode128 : public ::testing::TestWithParam<TCode128Case> {};

TEST_P(LinearBarcodesCode128, ValuesAndWidths) {
    const auto& C = GetParam();
    EXPECT_EQ(Code128Values(C.Text), C.Values);
    TBarArray Bars;
    const int32_t Units = EncodeCode128(C.Text, Bars);
    EXPECT_EQ(Units, int32_t(11 * (C.Values.size() - 1) + 13));
    EXPECT_EQ(Bars.size(), 6 * (C.Values.size() - 1) + 7);
    EXPECT_TRUE(Alternates(Bars));
}

INSTANTIATE_TEST_SUITE_P(Texts, LinearBarcodesCode128,
                         ::testing::Values(
                             // Four digits start in set C.
                             TCode128Case{"1234", {105, 12, 34, 82, 106}},
                             // Three do not.
                             TCode128Case{"123", {104, 17, 18, 19, 8, 106}},
                             // The odd digit left at the end goes to set B.
                             TCode128Case{"12345", {105, 12, 34, 100, 21, 54, 106}},
                             // The leading FNC1 is skipped when the start is chosen.
                             TCode128Case{"[FNC1]0101", {105, 102, 1, 1, 6, 106}},
                             // FNC1 in set B; an odd run of digits in set B gives its first
                             // digit in B before changing to C.
                             TCode128Case{"AB[FNC1]C", {104, 33, 34, 102, 35, 33, 106}},
                             TCode128Case{"AB12345C",
                                          {104, 33, 34, 17, 99, 23, 45, 100, 35, 60, 106}},
                             TCode128Case{"", {104, 1, 106}}));

TEST(LinearBarcodes, Code128RefusesBytesOutside32To126) {
    const std::string Refused[] = {"A\x1F", "A\x7F", "caf\xE9",
                                   "\x86"
                                   "12",
                                   std::string("1\0"
                                               "2",
                                               3)};
    for (const std::string& Text : Refused) {
        TBarArray Bars{{1, true}};
        EXPECT_EQ(EncodeCode128(Text, Bars), 0);
        EXPECT_TRUE(Bars.empty());
        EXPECT_TRUE(Code128Values(Text).empty());
        EXPECT_EQ(BarcodeWidth(bkCode128, Text, 1.0), 0.0);
    }
}

TEST(LinearBarcodes, WidthQueryDividesByTheUnitsOfANarrowElement) {
    EXPECT_EQ(BarcodeUnitsPerNarrow(bkCode39), 4);
    EXPECT_EQ(BarcodeUnitsPerNarrow(bkInterleaved2of5), 2);
    EXPECT_EQ(BarcodeUnitsPerNarrow(bkEAN13), 1);
    EXPECT_EQ(BarcodeUnitsPerNarrow(0), 0);
    // 0.254 mm narrow bars: Code 39 "abc" is 325 / 4 of them.
    EXPECT_NEAR(BarcodeWidth(bkCode39, "abc", 0.254), 20.6375, 1e-12);
}

// ---- EAN-13 digits ----------------------------------------------------------------------

// The digits' size came from dividing by their measured width; without a
// font that width is 0, and the size was infinite. No size now means no
// digits.
TEST(LinearBarcodes, Ean13DigitSizeNeedsAMeasuredWidth) {
    const double Nan = std::numeric_limits<double>::quiet_NaN();
    const double Inf = std::numeric_limits<double>::infinity();
    struct TCase {
        double Measured, Module;
        bool Ok;
        double Size;
    };
    const TCase Cases[] = {
        {35, 1, true, 12},  // 42 modules of 1 from six digits 35 wide at size 10
        {28, 0.5, true, 7.5}, {0, 1, false, 0},  // no font: nothing measured
        {-3, 1, false, 0},    {Nan, 1, false, 0}, {Inf, 1, false, 0},        {35, Nan, false, 0},
        {35, Inf, false, 0},  {35, 0, false, 0},  {1e-320, 1e300, false, 0},  // overflows
    };
    for (const auto& C : Cases) {
        double Size = -1;
        EXPECT_EQ(EAN13DigitFontSize(C.Measured, C.Module, Size), C.Ok) << C.Measured;
        EXPECT_DOUBLE_EQ(Size, C.Size) << C.Measured;
    }
}

}  // namespace
