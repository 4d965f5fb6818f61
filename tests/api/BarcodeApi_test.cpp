// The public barcode methods: text checks and error codes, check digits,
// rotation suffixes, option refusals, units, the black default fill and
// the painter state they put back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "api/VelmoPDFImpl.h"
#include "content/Painter.h"
#include "document/PageTree.h"

namespace velmo {
namespace {

TPDFPainter& BarcodePainterOf(TVelmoPDFImpl& Lib) {
    return *dynamic_cast<TPDFPainter*>(Lib.FSelDoc->PageTree()->Painter());
}
const std::string& ContentOf(TVelmoPDFImpl& Lib) { return BarcodePainterOf(Lib).FSourceStream; }

size_t Count(const std::string& S, const std::string& What) {
    size_t N = 0;
    for (size_t At = S.find(What); At != std::string::npos; At = S.find(What, At + 1)) ++N;
    return N;
}

TEST(BarcodeApi, LinearTextChecksAndErrorCodes) {
    struct TCase {
        const char* Name;
        const char16_t* Text;
        int32_t Barcode, Options;
        int32_t Result, ErrorCode;
        size_t Bars;  // rectangles drawn (POSTNET: bars; others: filled elements)
    };
    const TCase Cases[] = {
        {"EAN-13 drawn", u"4006381333931", 2, 0, 1, 0, 30},
        {"EAN-13 options 4", u"4006381333931", 2, 4, 0, 301, 0},
        {"Code 39 options 1", u"ABC", 1, 1, 0, 301, 0},
        {"unknown kind", u"ABC", 6, 0, 0, 301, 0},
        {"EAN-13 wrong check digit", u"4006381333932", 2, 0, 0, 303, 0},
        {"EAN-13 letter", u"40063813339A1", 2, 0, 0, 302, 0},
        {"EAN-13 short", u"400638133393", 2, 0, 0, 0, 0},
        {"Code 128 outside 32-126", u"ab\u00e9", 3, 0, 0, 0, 0},
        {"Code 39 inner asterisk", u"A*B", 1, 0, 0, 0, 0},
        // 0123: start 2 + 2 pairs x 5 bars + stop 2
        {"I2of5 four digits, options 0", u"1234", 5, 0, 1, 0, 2 + 5 + 5 + 2},
        {"I2of5 three digits, options 1 (check digit)", u"123", 5, 1, 1, 0, 2 + 5 + 5 + 2},
        {"I2of5 three digits, options 0", u"123", 5, 0, 0, 0, 0},
        {"I2of5 four digits, options 1", u"1234", 5, 1, 0, 0, 0},
        {"POSTNET nine digits and a hyphen", u"12345-6789", 4, 0, 1, 0, 2 + 5 * 10},
        {"POSTNET eight digits", u"1234-5678", 4, 0, 0, 0, 0},
        {"options 10: bar width reduction", u"ABC", 1, 10, 1, 0, 5 * 5},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TVelmoPDFImpl Lib;
        Lib.FLastErrorCode = 77;
        const size_t Before = ContentOf(Lib).size();
        EXPECT_EQ(Lib.DrawBarcode(10, 500, 200, 50, C.Text, C.Barcode, C.Options), C.Result);
        EXPECT_EQ(Lib.LastErrorCode(), C.ErrorCode);
        EXPECT_EQ(Count(ContentOf(Lib).substr(Before), " re\n"), C.Bars);
    }
}

TEST(BarcodeApi, CheckDigitAndReductionReachThePainter) {
    // 123 becomes 1236 (3 x (1 + 3) + 2 = 14, check 6): the same bars as 1236.
    TVelmoPDFImpl A, B;
    ASSERT_EQ(A.DrawBarcode(10, 500, 200, 50, u"123", 5, 1), 1);
    ASSERT_EQ(B.DrawBarcode(10, 500, 200, 50, u"1236", 5, 0), 1);
    EXPECT_EQ(ContentOf(A), ContentOf(B));

    TVelmoPDFImpl Plain, Reduced;
    ASSERT_EQ(Plain.DrawBarcode(0, 500, 325, 50, u"abc", 1, 0), 1);
    ASSERT_EQ(Reduced.DrawBarcode(0, 500, 325, 50, u"abc", 1, 10), 1);
    EXPECT_NE(ContentOf(Plain).find("\n0 50 4 -50 re\n"), std::string::npos);
    EXPECT_NE(ContentOf(Reduced).find("\n0.2 50 3.6 -50 re\n"), std::string::npos);
}

TEST(BarcodeApi, RotationSuffixIsCaseSensitive) {
    TVelmoPDFImpl Upper, Lower, Plain;
    ASSERT_EQ(Upper.DrawBarcode(10, 500, 200, 50, u"ABC/RU", 3, 0), 1);
    ASSERT_EQ(Lower.DrawBarcode(10, 500, 200, 50, u"ABC/ru", 3, 0), 1);
    ASSERT_EQ(Plain.DrawBarcode(10, 500, 200, 50, u"ABC", 3, 0), 1);
    EXPECT_NE(ContentOf(Upper).find("-1 0 0 -1  210 500 cm\n"), std::string::npos);
    EXPECT_NE(ContentOf(Lower).find("1 0 0 1  10 450 cm\n"), std::string::npos);
    // The suffix is not encoded: the same bars as the bare text.
    const auto Bars = [](const std::string& S) { return S.substr(S.find("cm\n")); };
    EXPECT_EQ(Bars(ContentOf(Upper)), Bars(ContentOf(Plain)));
    EXPECT_GT(Count(ContentOf(Lower), " re\n"), Count(ContentOf(Plain), " re\n"));
}

TEST(BarcodeApi, TwoDimensionalOptionRefusals) {
    struct TCase {
        const char* Name;
        int32_t (*Call)(TVelmoPDFImpl&);
        int32_t Result;
    };
    const TCase Cases[] = {
        {"PDF417 Ex options 4",
         [](TVelmoPDFImpl& L) { return L.DrawPDF417SymbolEx(10, 500, u"ABC", 4, 0, 0, -1, 1, 3); }, 0},
        {"PDF417 Ex options 3",
         [](TVelmoPDFImpl& L) { return L.DrawPDF417SymbolEx(10, 500, u"ABC", 3, 0, 0, -1, 1, 3); }, 1},
        {"PDF417 options -1", [](TVelmoPDFImpl& L) { return L.DrawPDF417Symbol(10, 500, u"A", -1); },
         0},
        {"QR draw options 4", [](TVelmoPDFImpl& L) { return L.DrawQRCode(10, 500, 50, u"A", 0, 4); },
         0},
        {"QR encode options 6", [](TVelmoPDFImpl& L) { return L.DrawQRCode(10, 500, 50, u"A", 6, 0); },
         0},
        {"QR drawn", [](TVelmoPDFImpl& L) { return L.DrawQRCode(10, 500, 50, u"A", 0, 3); }, 1},
        {"Data Matrix encoding 2",
         [](TVelmoPDFImpl& L) { return L.DrawDataMatrixSymbol(10, 500, 2, u"AB", 2, 0, 0); }, 0},
        {"Data Matrix size 30",
         [](TVelmoPDFImpl& L) { return L.DrawDataMatrixSymbol(10, 500, 2, u"AB", 1, 30, 0); }, 0},
        {"Data Matrix options 4",
         [](TVelmoPDFImpl& L) { return L.DrawDataMatrixSymbol(10, 500, 2, u"AB", 1, 0, 4); }, 0},
        {"Data Matrix options 1003",
         [](TVelmoPDFImpl& L) { return L.DrawDataMatrixSymbol(10, 500, 2, u"AB", 1, 0, 1003); }, 0},
        {"Data Matrix drawn",
         [](TVelmoPDFImpl& L) { return L.DrawDataMatrixSymbol(10, 500, 2, u"AB", 1, 0, 903); }, 1},
        {"Data Matrix over the size",
         [](TVelmoPDFImpl& L) { return L.DrawDataMatrixSymbol(10, 500, 2, u"1234567890", 1, 1, 0); },
         0},
        {"Intelligent Mail drawn",
         [](TVelmoPDFImpl& L) {
             return L.DrawIntelligentMailBarcode(10, 500, 1.44, 9, 3, 1.4,
                                                 u"01234567094987654321/RC", 10);
         },
         1},
        {"Intelligent Mail refused",
         [](TVelmoPDFImpl& L) {
             return L.DrawIntelligentMailBarcode(10, 500, 1.44, 9, 3, 1.4, u"0123", 0);
         },
         0},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TVelmoPDFImpl Lib;
        const size_t Before = ContentOf(Lib).size();
        EXPECT_EQ(C.Call(Lib), C.Result);
        if (C.Result == 0) EXPECT_EQ(ContentOf(Lib).size(), Before);
        else EXPECT_GT(ContentOf(Lib).size(), Before);
    }
}

TEST(BarcodeApi, WidthsInTheCallersUnits) {
    struct TCase {
        int32_t Units;
        double Nominal;
        const char16_t* Text;
        int32_t Barcode;
        double Expected;
    };
    const TCase Cases[] = {
        {1, 0.25, u"abc", 1, 0.25 * 325 / 4},        // mm, Code 39
        {2, 0.01, u"abc", 1, 0.01 * 325 / 4},        // inches
        {1, 0.33, u"4006381333931", 2, 0.33 * 95},  // mm, EAN-13
        {2, 0.01, u"123", 5, 0.01 * 81 / 2},        // 1236 with its check digit
        {0, 1, u"12345", 4, 32},                    // POSTNET: bars
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(::testing::Message() << C.Units << " " << C.Barcode);
        TVelmoPDFImpl Lib;
        Lib.SetMeasurementUnits(C.Units);
        EXPECT_NEAR(Lib.GetBarcodeWidth(C.Nominal, C.Text, C.Barcode), C.Expected, 1e-9);
    }
}

TEST(BarcodeApi, WidthRefusals) {
    TVelmoPDFImpl Lib;
    Lib.FLastErrorCode = 5;
    EXPECT_EQ(Lib.GetBarcodeWidth(1, u"ABC", 6), 0.0);
    EXPECT_EQ(Lib.LastErrorCode(), 5);  // not cleared on entry
    EXPECT_EQ(Lib.GetBarcodeWidth(1, u"4006381333932", 2), 0.0);
    EXPECT_EQ(Lib.LastErrorCode(), 303);
    EXPECT_EQ(Lib.GetBarcodeWidth(1, u"A*B", 1), 0.0);
    EXPECT_EQ(Lib.GetBarcodeWidth(1, u"1234", 4), 0.0);
}

TEST(BarcodeApi, DefaultFillFontAndStatePutBack) {
    TVelmoPDFImpl Lib;
    Lib.FSelFont = nullptr;
    TPDFPainter& P = BarcodePainterOf(Lib);
    P.SetFillColor(0.0, 0.0, 1.0);
    ASSERT_EQ(Lib.DrawBarcode(10, 500, 200, 50, u"4006381333931", 2, 3), 1);
    EXPECT_NE(Lib.FSelFont, nullptr);  // a font was added for the digits
    const std::string& S = ContentOf(Lib);
    EXPECT_NE(S.find("q\n0 0 0 rg\n"), std::string::npos);
    EXPECT_NE(S.find("(>)"), std::string::npos);
    EXPECT_FALSE(P.FillSet);
    EXPECT_EQ(P.FillColor(), "0 0 1 rg");

    // A fill colour the host chose is kept.
    P.FillSet = true;
    const size_t At = S.size();
    const std::string Kept = P.GetState();
    ASSERT_EQ(Lib.DrawQRCode(10, 500, 50, u"A", 0, 0), 1);
    EXPECT_NE(S.find("0 0 1 rg\nf\n", At), std::string::npos);
    EXPECT_EQ(P.GetState(), Kept);
}

}  // namespace
}  // namespace velmo
