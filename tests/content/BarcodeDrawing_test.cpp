// Barcode symbols written by the painter: the exact lines of the linear
// symbols in each rotation, and the placement, counts and refusals of the
// two-dimensional and postal symbols.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content/Painter.h"
#include "content/barcodes/DataMatrix.h"
#include "content/barcodes/PDF417.h"
#include "content/barcodes/QRCode.h"
#include "tests/content/TextFonts.h"

using namespace velmo;

namespace {

size_t CountOf(const std::string& S, const std::string& What) {
    size_t N = 0;
    for (size_t At = S.find(What); At != std::string::npos; At = S.find(What, At + 1)) ++N;
    return N;
}

// A painter whose fill colour is black, as the library sets it.
struct TBlackPainter {
    TPDFPainter P{nullptr};
    TBlackPainter() {
        P.PDFPrecNum = 4;  // as a document sets it
        P.SetFillColor(0.0, 0.0, 0.0);
    }
};

// Interleaved 2 of 5 "12" is 49 units: the box 49 long makes one unit one
// page unit, so every bar's numbers can be read off the pattern.
constexpr const char* kI25Bars =
    "0 10 2 -10 re\n4 10 2 -10 re\n8 10 5 -10 re\n15 10 2 -10 re\n22 10 2 -10 re\n"
    "26 10 2 -10 re\n30 10 5 -10 re\n40 10 5 -10 re\n47 10 2 -10 re\n";

TEST(BarcodeDrawing, LinearSymbolLinesInEveryRotation) {
    struct TCase {
        const char* Name;
        double Width, Height;  // the box as it lies on the page
        TBarcodeRotation Rotate;
        int32_t Options;
        bool Reduction;
        std::string Expected;
    };
    const std::string Bars = kI25Bars;
    const TCase Cases[] = {
        {"normal", 49, 10, TBarcodeRotation::brNormal, 0, false,
         "q\n0 0 0 rg\n1 0 0 1  10 90 cm\n" + Bars + "f\nQ\n"},
        {"clockwise runs down the page", 10, 49, TBarcodeRotation::brClockwise, 0, false,
         "q\n0 0 0 rg\n0 -1 1 0  10 100 cm\n" + Bars + "f\nQ\n"},
        {"anticlockwise from the unexchanged box", 10, 49, TBarcodeRotation::brAntiClockwise, 0,
         false, "q\n0 0 0 rg\n0 1 -1 0  20 51 cm\n" + Bars + "f\nQ\n"},
        {"upside down", 49, 10, TBarcodeRotation::brUpsideDown, 0, false,
         "q\n0 0 0 rg\n-1 0 0 -1  59 100 cm\n" + Bars + "f\nQ\n"},
        {"bearer bars", 49, 10, TBarcodeRotation::brNormal, 2, false,
         "q\n0 0 0 rg\n1 0 0 1  10 90 cm\n" + Bars + "f\n0 4 49 6 re f\n0 0 49 6 re f\nQ\n"},
        {"bar width reduction", 49, 10, TBarcodeRotation::brNormal, 0, true,
         "q\n0 0 0 rg\n1 0 0 1  10 90 cm\n0.1 10 1.8 -10 re\n4.1 10 1.8 -10 re\n"
         "8.25 10 4.5 -10 re\n15.1 10 1.8 -10 re\n22.1 10 1.8 -10 re\n26.1 10 1.8 -10 re\n"
         "30.25 10 4.5 -10 re\n40.25 10 4.5 -10 re\n47.1 10 1.8 -10 re\nf\nQ\n"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TBlackPainter B;
        ASSERT_TRUE(B.P.DrawBarcode(10, 100, C.Width, C.Height, "12", bkInterleaved2of5,
                                    C.Options, C.Rotate, C.Reduction));
        EXPECT_EQ(B.P.FSourceStream, C.Expected);
    }
}

TEST(BarcodeDrawing, EAN13GuardBarsAndDigits) {
    // 95 modules in a box 95 long: a module is one unit; guard bars reach
    // 5 modules below the others under options 1 to 3.
    const std::string Head =
        "q\n0 0 0 rg\n1 0 0 1  0 50 cm\n0 50 1 -55 re\n2 50 1 -55 re\n6 50 2 -50 re\n";
    struct TCase {
        int32_t Options;
        bool Font;
        size_t LongGuards;
        bool Digits, Mark;
    };
    const TCase Cases[] = {
        {0, true, 0, false, false}, {1, true, 6, false, false}, {2, true, 6, true, false},
        {3, true, 6, true, true},   {2, false, 6, false, false},  // no font: no digits
        {3, false, 6, false, false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(::testing::Message() << "options " << C.Options << " font " << C.Font);
        TBlackPainter B;
        TTestFont F;
        if (C.Font) B.P.SelectFont(&F, 12);
        ASSERT_TRUE(B.P.DrawBarcode(0, 100, 95, 50, "4006381333931", bkEAN13, C.Options,
                                    TBarcodeRotation::brNormal, false));
        const std::string& S = B.P.FSourceStream;
        if (C.Options == 0) {
            EXPECT_EQ(S.rfind("q\n0 0 0 rg\n1 0 0 1  0 50 cm\n0 50 1 -50 re\n", 0), 0u);
        } else {
            EXPECT_EQ(S.rfind(Head, 0), 0u) << S.substr(0, 120);
        }
        EXPECT_EQ(CountOf(S, " -55 re\n"), C.LongGuards);
        EXPECT_EQ(CountOf(S, " re\n"), 30u);
        EXPECT_EQ(S.find("(4)") != std::string::npos, C.Digits);
        EXPECT_EQ(S.find("(006381)") != std::string::npos, C.Digits);
        EXPECT_EQ(S.find("(333931)") != std::string::npos, C.Digits);
        EXPECT_EQ(S.find("(>)") != std::string::npos, C.Mark);
        EXPECT_TRUE(S.ends_with("Q\n"));
        EXPECT_EQ(B.P.FTextAlign, paLeft);
    }
}

TEST(BarcodeDrawing, LinearRefusalsWriteNothing) {
    struct TCase {
        const char* Text;
        int32_t Barcode;
    };
    const TCase Cases[] = {{"ABC", 0}, {"ABC", 6}, {"A*B", bkCode39}, {"ab~", bkCode39},
                           {"12a", bkInterleaved2of5}, {"", bkEAN13}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Text);
        TBlackPainter B;
        EXPECT_FALSE(B.P.DrawBarcode(0, 100, 100, 30, C.Text, C.Barcode, 0,
                                     TBarcodeRotation::brNormal, false));
        EXPECT_TRUE(B.P.FSourceStream.empty());
    }
}

TEST(BarcodeDrawing, PostnetAndNonFiniteBoxes) {
    TBlackPainter B;
    ASSERT_TRUE(B.P.DrawBarcode(0, 100, 200, 20, "12345", bkPOSTNET, 0,
                                TBarcodeRotation::brNormal, false));
    const std::string& S = B.P.FSourceStream;
    // 32 bars at a pitch of 3.6, centred: the first starts at
    // (200 - (32 x 3.6 - 2.16)) / 2, all on (20 - 9) / 2.
    EXPECT_NE(S.find("1 0 0 1  0 80 cm\n43.48 5.5 1.44 9 re\n"), std::string::npos) << S;
    EXPECT_EQ(CountOf(S, " re\n"), 32u);

    TBlackPainter N;
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    ASSERT_TRUE(N.P.DrawBarcode(NaN, std::numeric_limits<double>::infinity(), NaN, 0, "ABC",
                                bkCode39, 0, TBarcodeRotation::brClockwise, true));
    EXPECT_EQ(N.P.FSourceStream.find("nan"), std::string::npos);
    EXPECT_EQ(N.P.FSourceStream.find("inf"), std::string::npos);
}

size_t DarkPDF417(const TKorbexPDFLibraryPDF417& E) {
    size_t N = 0;
    for (uint8_t V : E.Data()) N += V == 0;
    return N;
}

TEST(BarcodeDrawing, PDF417Orientations) {
    TKorbexPDFLibraryPDF417 E;
    E.SetErrorLevel(-1);
    ASSERT_TRUE(E.Encode(u"PDF417 on a page"));
    const int R = E.Rows(), C = E.Cols();
    // Module 1 wide and 3 high; the top left module (a start-pattern bar)
    // is dark in every row.
    struct TCase {
        int32_t Options;
        std::string Background, FirstModule;
    };
    const auto I = [](double V) { return std::to_string(static_cast<long long>(V)); };
    const TCase Cases[] = {
        {0, "0 100 " + I(C) + " " + I(-3 * R), "0 97 1 3 re\n"},
        {1, "0 100 " + I(3 * R) + " " + I(-C), "0 " + I(100 - C) + " 3 1 re\n"},
        {2, "0 100 " + I(C) + " " + I(-3 * R), I(C - 1) + " " + I(100 - 3 * R) + " 1 3 re\n"},
        {3, "0 100 " + I(3 * R) + " " + I(-C), I(3 * (R - 1)) + " 99 3 1 re\n"},
        {7, "0 100 " + I(C) + " " + I(-3 * R), "0 97 1 3 re\n"},
    };
    for (const TCase& T : Cases) {
        SCOPED_TRACE(T.Options);
        TBlackPainter B;
        ASSERT_TRUE(B.P.DrawPDF417Symbol(0, 100, u"PDF417 on a page", T.Options, 0, 0, -1, 1, 3));
        const std::string& S = B.P.FSourceStream;
        EXPECT_EQ(S.rfind(T.Background + " re\n1 1 1 rg\nf\n" + T.FirstModule, 0), 0u)
            << S.substr(0, 80);
        EXPECT_EQ(CountOf(S, " re\n"), DarkPDF417(E) + 1);
        EXPECT_TRUE(S.ends_with(" re\n0 0 0 rg\nf\n"));
    }
    TBlackPainter Big;
    EXPECT_FALSE(Big.P.DrawPDF417Symbol(0, 100, std::u16string(6000, u'\x01'), 0, 0, 0, -1, 1, 3));
    EXPECT_TRUE(Big.P.FSourceStream.empty());
}

TEST(BarcodeDrawing, DataMatrixBackgroundModulesAndRefusal) {
    TPDFDataMatrix M;
    ASSERT_TRUE(M.Encode("123456"));
    ASSERT_EQ(M.Rows(), 12);
    size_t Dark = 0;
    for (int r = 1; r <= M.Rows(); ++r)
        for (int c = 1; c <= M.Cols(); ++c) Dark += M.GetModule(r, c);
    struct TCase {
        int32_t Options;
        const char* Background;
    };
    const TCase Cases[] = {{0, "0 88 12 12 re\n"}, {100, "0 88 12 12 re\n"},
                           {200, "-1 87 14 14 re\n"}, {3, "0 88 12 12 re\n"}};
    for (const TCase& T : Cases) {
        SCOPED_TRACE(T.Options);
        TBlackPainter B;
        ASSERT_TRUE(B.P.DrawDataMatrixSymbol(0, 100, 1, "123456", 1, 0, T.Options));
        const std::string& S = B.P.FSourceStream;
        EXPECT_EQ(S.rfind(std::string(T.Background) + "1 1 1 rg\nf\n", 0), 0u) << S.substr(0, 60);
        EXPECT_EQ(CountOf(S, " re\n"), Dark + 1);
        EXPECT_TRUE(S.ends_with("0 0 0 rg\nf\n"));
    }
    // Five digit pairs do not fit 10 x 10; the symbol is not cut.
    for (int32_t Size : {int32_t(ss10x10), 31, -1}) {
        TBlackPainter B;
        EXPECT_FALSE(B.P.DrawDataMatrixSymbol(0, 100, 1, "1234567890", 1, Size, 0));
        EXPECT_TRUE(B.P.FSourceStream.empty());
    }
}

TEST(BarcodeDrawing, QRCodeOrientationsAndRefusal) {
    TByteMatrix M;
    ASSERT_TRUE(QRCodeToMatrix(u"12345", 0, M));
    ASSERT_EQ(M.Width(), 21);
    size_t Dark = 0;
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x) Dark += M.IsDark(x, y);
    // A 21-module symbol 42 wide: modules of 2. The top left finder corner
    // is dark, so each orientation's first rectangle shows where it went.
    const char* First[] = {"0 98 2 2 re\n", "0 58 2 2 re\n", "40 58 2 2 re\n", "40 98 2 2 re\n"};
    for (int32_t O = 0; O < 4; ++O) {
        SCOPED_TRACE(O);
        TBlackPainter B;
        ASSERT_TRUE(B.P.DrawQRCode(0, 100, 42, u"12345", 0, O));
        const std::string& S = B.P.FSourceStream;
        EXPECT_EQ(S.rfind("0 100 42 -42 re\n1 1 1 rg\nf\n", 0), 0u);
        EXPECT_NE(S.find(First[O]), std::string::npos);
        EXPECT_EQ(CountOf(S, " re\n"), Dark + 1);
        EXPECT_TRUE(S.ends_with("0 0 0 rg\nf\n"));
    }
    TBlackPainter B;
    EXPECT_FALSE(B.P.DrawQRCode(0, 100, 42, std::u16string(2954, u'a'), 3, 0));
    EXPECT_TRUE(B.P.FSourceStream.empty());
}

TEST(BarcodeDrawing, IntelligentMailBars) {
    TBlackPainter B;
    ASSERT_EQ(B.P.DrawIntelligentMailBarcode(10, 100, 1.44, 9, 3, 1.4, u"01234567094987654321",
                                             0, TBarcodeRotation::brNormal, false),
              1);
    const std::string& S = B.P.FSourceStream;
    EXPECT_EQ(S.rfind("q\n0 0 0 rg\n1 0 0 1  10 91 cm\n0 ", 0), 0u) << S.substr(0, 60);
    EXPECT_EQ(CountOf(S, " re\n"), 65u);
    // Bars stand in the band 0..9; trackers fill 3..6.
    EXPECT_EQ(CountOf(S, " 0 1.44 9 re\n") + CountOf(S, " 3 1.44 6 re\n") +
                  CountOf(S, " 0 1.44 6 re\n") + CountOf(S, " 3 1.44 3 re\n"),
              65u);
    EXPECT_TRUE(S.ends_with("f\nQ\n"));

    // A quarter turn puts the band L - FullBarHeight = 174.2 above the local
    // x axis: every bar starts at 174.2 or 177.2.
    TBlackPainter T;
    ASSERT_EQ(T.P.DrawIntelligentMailBarcode(10, 100, 1.44, 9, 3, 1.4, u"01234567094987654321",
                                             0, TBarcodeRotation::brClockwise, false),
              1);
    const std::string& Q = T.P.FSourceStream;
    EXPECT_NE(Q.find("0 -1 1 0  10 100 cm\n0 17"), std::string::npos);
    EXPECT_EQ(CountOf(Q, " 174.2 1.44 ") + CountOf(Q, " 177.2 1.44 "), 65u);

    TBlackPainter R;
    EXPECT_EQ(R.P.DrawIntelligentMailBarcode(10, 100, 1.44, 9, 3, 1.4, u"05234567094987654321",
                                             0, TBarcodeRotation::brNormal, false),
              0);
    EXPECT_TRUE(R.P.FSourceStream.empty());
}

}  // namespace
