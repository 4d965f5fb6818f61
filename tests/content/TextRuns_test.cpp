// Text of the content writer: measurement in the selected font, single runs
// with their exact content, decorations, and the painter's state string.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "content/Painter.h"
#include "core/StringHelpers.h"
#include "tests/content/TextFonts.h"

namespace velmo {
namespace {

// ---------------------------------------------------------------------------
// Measurement

TEST(TextMeasure, WidthsAndMetrics) {
    TTestFont F;
    F.Widths = {{'A', 667}, {'B', 667}, {'a', 556}, {'b', 556}, {' ', 278}};
    F.FBound = {-100, 900, 1100, -200};
    F.FAscent = 800;
    F.FDescent = -200;
    TPDFPainter P(nullptr);
    EXPECT_EQ(P.TextWidth("AB"), 0) << "no font";
    P.SelectFont(&F, 10);
    struct TCase {
        double CharSpacing, WordSpacing, Scaling;
        const char* Bytes;
        std::u16string Wide;
        double Width;
    };
    const TCase Cases[] = {
        {0, 0, 100, "", u"", 0},
        {2, 5, 50, "", u"", 0},
        {0, 0, 100, "AB", u"AB", 13.34},
        {2, 0, 100, "AB", u"AB", 13.34 + 4},
        {0, 5, 50, "a b", u"a b", (5.56 + 2.78 + 5.56 + 5) * 0.5},
        {0, 5, 50, "a\xA0"
                   "b",
         u"a\u00A0b", (5.56 + 2.78 + 5.56 + 0) * 0.5},
    };
    for (const TCase& C : Cases) {
        P.FTextCharSpacing = C.CharSpacing;
        P.FTextWordSpacing = C.WordSpacing;
        P.FTextScaling = C.Scaling;
        EXPECT_NEAR(P.WideTextWidth(C.Wide), C.Width + (std::u16string_view(C.Wide) == u"a\u00A0b" ? 2.5 : 0), 1e-9)
            << C.Bytes;
        EXPECT_NEAR(P.TextWidth(C.Bytes), C.Width, 1e-9) << C.Bytes;
    }
    P.FTextCharSpacing = P.FTextWordSpacing = 0;
    P.FTextScaling = 100;
    EXPECT_DOUBLE_EQ(P.TextBound(2), 9);
    EXPECT_DOUBLE_EQ(P.TextBound(4), -2);
    EXPECT_EQ(P.TextBound(0), 0);
    EXPECT_EQ(P.TextBound(5), 0);
    EXPECT_DOUBLE_EQ(P.TextHeight(), 11);
    EXPECT_DOUBLE_EQ(P.TextAscent(), 8);
    EXPECT_DOUBLE_EQ(P.TextDescent(), -2);

    // A CJK font measures whole two-byte codes; a trailing byte is not one.
    TTestFont K("K", true);
    K.FFontType = ftCJK;
    K.Widths = {{0x4E00, 1000}, {0x0020, 500}};
    P.SelectFont(&K, 10);
    EXPECT_DOUBLE_EQ(P.TextWidth(std::string("\x4E\x00\x4E", 3)), 10);
    P.FTextWordSpacing = 3;
    EXPECT_DOUBLE_EQ(P.TextWidth(std::string("\x4E\x00\x00\x20", 4)), 18);
    EXPECT_EQ(TPDFPainter::CountCodeSpaces(std::string("\x00\x20\x20\x00\x00\xA0", 6)), 2);
    EXPECT_EQ(TPDFPainter::CountWideWords(u""), 0);
    EXPECT_EQ(TPDFPainter::CountWideWords(u"a b\u00A0c"), 3);
    EXPECT_EQ(TPDFPainter::CountWords(""), 1);
}

// ---------------------------------------------------------------------------
// Runs

TEST(TextRuns, ContentOfRuns) {
    TTestFont F;
    struct TCase {
        const char* Name;
        std::function<void(TPDFPainter&)> Draw;
        const char* Content;
    };
    const TCase Cases[] = {
        {"Hi", [](TPDFPainter& P) { P.DrawText(100, 700, "Hi"); },
         "/F1 12 Tf\n0 0 0 rg\nBT\n1 0 0 1 100 700 Tm\n(Hi)Tj\nET\n"},
        {"joined", [](TPDFPainter& P) {
             P.DrawText(100, 700, "Hi");
             P.DrawText(100, 680, "Ho");
         },
         "/F1 12 Tf\n0 0 0 rg\nBT\n1 0 0 1 100 700 Tm\n(Hi)Tj\n1 0 0 1 100 680 Tm\n(Ho)Tj\nET\n"},
        {"escaped", [](TPDFPainter& P) { P.DrawText(0, 0, "a(b)\\c"); },
         "/F1 12 Tf\n0 0 0 rg\nBT\n1 0 0 1 0 0 Tm\n(a\\(b\\)\\\\c)Tj\nET\n"},
        {"mode", [](TPDFPainter& P) {
             P.SetTextMode(9);
             P.DrawText(0, 0, "x");
         },
         "0 Tr\n/F1 12 Tf\n0 0 0 rg\nBT\n1 0 0 1 0 0 Tm\n(x)Tj\nET\n"},
        {"stroking mode writes the line state", [](TPDFPainter& P) {
             P.SetTextMode(1);
             P.SetLineWidth(2);
             P.DrawText(0, 0, "x");
         },
         "1 Tr\n10 M 2 w 0 J 0 j\n/F1 12 Tf\n0 0 0 rg\nBT\n1 0 0 1 0 0 Tm\n(x)Tj\nET\n"},
    };
    for (const TCase& C : Cases) {
        TQuietPainter Q(&F);
        C.Draw(Q.P);
        EXPECT_EQ(Q.P.FSourceStream, C.Content) << C.Name;
    }
    // Fresh from Clear every flag is set.
    TPDFPainter P(nullptr);
    P.PDFPrecNum = 4;
    P.SelectFont(&F, 12);
    P.DrawText(100, 700, "Hi");
    EXPECT_EQ(P.FSourceStream,
              "0 Tr\n/F1 12 Tf\n0 0 0 rg\n100 Tz\n0 Ts\n0 Tw 0 Tc\nBT\n1 0 0 1 100 700 Tm\n"
              "(Hi)Tj\nET\n");
}

TEST(TextRuns, SettersCorrectTheirValues) {
    TTestFont F;
    TPDFPainter P(nullptr);
    P.PDFPrecNum = 4;
    P.SetTextColor(1.5, -2, 0.5);
    EXPECT_EQ(P.FontColorLine, "1 0 0.5 rg");
    EXPECT_EQ(P.UnderlineColorLine, "1 0 0.5 RG");
    EXPECT_EQ(P.HexColorLine, "#FF0080");
    P.SelectFont(&F, 0);
    EXPECT_EQ(P.FTextSize, 1);
    EXPECT_DOUBLE_EQ(P.FUnderlineWidth, 0.0625);
    P.SetTextMode(9);
    EXPECT_EQ(P.GetTextMode(), 0);
    P.SetTextWordSpacing(2.5);
    EXPECT_EQ(P.FontSpacingLine, "0 Tc 2.5 Tw");
    P.SetTextColor("Sep", 0.25);
    EXPECT_EQ(P.FontColorLine, "/Sep cs 0.25 scn");
    EXPECT_EQ(P.UnderlineColorLine, "/Sep CS 0.25 SCN");
    P.SetUnderlineCustomDash("3 1", 0);
    EXPECT_EQ(P.UnderlineCustomDash, "[ 3 1 ] 0 d");
    P.ClearTextFormatting();
    EXPECT_EQ(P.FontSpacingLine, "0 Tc 0 Tw");
    EXPECT_EQ(P.UnderlineCustomDash, "");
    EXPECT_EQ(P.HexColorLine, "#FF0080") << "the hex colour stays";
}

TEST(TextRuns, AlignmentAndAppend) {
    TTestFont F;
    F.Widths = {{'W', 1000}};
    TQuietPainter Q(&F, 10);
    Q.P.SetTextCharSpacing(1);
    Q.P.FontSpacingChanged = false;
    Q.P.FTextAlign = paCenter;
    // Ten W of 10 points, spacing 1 after each: drawn extent 109.
    Q.P.DrawWideText(200, 500, u"WWWWWWWWWW");
    EXPECT_NE(Q.P.FSourceStream.find("1 0 0 1 145.5 500 Tm"), std::string::npos) << Q.P.FSourceStream;
    EXPECT_DOUBLE_EQ(Q.P.FLastX, 145.5 + 110);
    Q.P.AppendText(u"W");
    EXPECT_EQ(Q.P.FTextAlign, paCenter) << "the alignment comes back";
    EXPECT_NE(Q.P.FSourceStream.find("1 0 0 1 255.5 500 Tm"), std::string::npos);
    // No font: nothing is drawn.
    TPDFPainter Empty(nullptr);
    Empty.DrawWideText(0, 0, u"x");
    Empty.AppendText(u"x");
    EXPECT_EQ(Empty.FSourceStream, "");
}

TEST(TextRuns, KerningWordSpacingAndCodes) {
    TTestFont F;
    F.Kerns = {{{'A', 'V'}, 80}, {{'V', 'A'}, 60}, {{0x80, 'A'}, 50}};
    {
        TQuietPainter Q(&F);
        Q.P.FUseKerning = true;
        Q.P.DrawText(0, 0, "AVA");
        EXPECT_NE(Q.P.FSourceStream.find("[\n(A)\n80 (V)\n60 (A)] TJ\n"), std::string::npos)
            << Q.P.FSourceStream;
    }
    {
        // Kerned wide text writes the font's codes and kerns by them: the
        // Euro is code 128 here, not the low byte of U+20AC.
        TQuietPainter Q(&F);
        Q.P.FUseKerning = true;
        Q.P.DrawWideText(0, 0, u"\u20ACA");
        EXPECT_NE(Q.P.FSourceStream.find("[\n(\x80)\n50 (A)] TJ\n"), std::string::npos)
            << Q.P.FSourceStream;
    }
    TTestFont Two("F2", true);
    {
        // Two-byte codes: one unkerned string.
        TQuietPainter Q(&Two);
        Q.P.FUseKerning = true;
        Q.P.DrawWideText(0, 0, u"\u0141A");
        EXPECT_NE(Q.P.FSourceStream.find(std::string("[\n(\x01\x41\x00\x41)] TJ\n", 13)),
                  std::string::npos);
    }
    {
        // Word spacing after each space's own code, not inside other codes.
        TQuietPainter Q(&Two);
        Q.P.SetTextWordSpacing(3);
        Q.P.DrawWideText(0, 0, u"A B");
        EXPECT_NE(Q.P.FSourceStream.find(std::string("[(\0A\0 )-250(\0B)]TJ\n", 19)),
                  std::string::npos);
        Q.P.FSourceStream.clear();
        Q.P.DrawWideText(0, 0, u"\u0100\u2000");
        EXPECT_NE(Q.P.FSourceStream.find(std::string("[(\x01\x00\x20\x00)]TJ\n", 11)),
                  std::string::npos)
            << "00 20 across two codes is no space";
        Q.P.SetTextWordSpacing(0);
        Q.P.FSourceStream.clear();
        Q.P.DrawWideText(0, 0, u"");
        EXPECT_NE(Q.P.FSourceStream.find("()Tj\n"), std::string::npos);
    }
    {
        // The adjustment divides by the size: at size 0, or with a spacing
        // no number holds, the space gets none.
        struct TCase {
            double Size, Spacing;
            const char* Adjustment;
        };
        const TCase Cases[] = {
            {0, 3, ")0("}, {12, 1e300, ")-1000000000000000("}, {12, 3, ")-250("}};
        for (const TCase& C : Cases) {
            TQuietPainter Q(&Two);
            Q.P.SetTextSize(C.Size);
            Q.P.SetTextWordSpacing(C.Spacing);
            Q.P.DrawWideText(0, 0, u"A B");
            EXPECT_NE(Q.P.FSourceStream.find(std::string("[(\0A\0 ", 6) + C.Adjustment),
                      std::string::npos)
                << Q.P.FSourceStream;
        }
    }
}

TEST(TextRuns, HighlightAndUnderline) {
    TTestFont F;
    F.Widths = {{'x', 1000}};
    F.FBound = {0, 900, 1000, -100};
    TQuietPainter Q(&F, 10);
    Q.P.FTextHighlight = hsSquare;
    Q.P.DrawText(100, 500, "x");
    EXPECT_EQ(Q.P.FSourceStream.rfind("0.5 0.5 0.5 rg\n99.5 499 11 10 re\nf\n", 0), 0u)
        << Q.P.FSourceStream;
    TQuietPainter U(&F, 20);
    U.P.FTextUnderline = usDouble;
    U.P.DrawText(0, 100, "x");
    EXPECT_NE(U.P.FSourceStream.find("0 97.5 m 20 97.5 l S\n"), std::string::npos);
    EXPECT_NE(U.P.FSourceStream.find("0 95 m 20 95 l S\n"), std::string::npos);
    // Strokes after "ET": the next run opens a text object of its own.
    U.P.FTextUnderline = usNone;
    U.P.DrawText(0, 50, "x");
    EXPECT_EQ(std::count(U.P.FSourceStream.begin(), U.P.FSourceStream.end(), 'B'), 2);
}

// ---------------------------------------------------------------------------
// State string

std::vector<std::string> Fields(const std::string& S) {
    std::vector<std::string> F;
    size_t Start = 0;
    for (size_t Tab; (Tab = S.find('\t', Start)) != std::string::npos; Start = Tab + 1)
        F.push_back(S.substr(Start, Tab - Start));
    return F;
}

TEST(PainterState, FieldsAndRoundTrip) {
    TPDFPainter P(nullptr);
    const auto F = Fields(P.GetState());
    ASSERT_EQ(F.size(), 28u);
    EXPECT_EQ(std::vector<std::string>(F.begin(), F.begin() + 9),
              (std::vector<std::string>{"0000000000000000", "0", "0 0 0 rg", "1 1 1 rg", "0 0 0 RG",
                                        "1 w", "[] 0 d", "100", "100 Tz"}));
    EXPECT_EQ(std::vector<std::string>(F.end() - 3, F.end()),
              (std::vector<std::string>{"0", "0", "1"}));

    TTestFont Font;
    TPDFPainter A(nullptr);
    A.PDFPrecNum = 2;
    A.SelectFont(&Font, 11.5);
    A.SetTextColor(0.2, 0.4, 0.6);
    A.FTextAlign = paRight;
    A.FTextUnderline = usOver;
    A.FTextAngle = 45;
    A.SetTextRise(1.25);
    const std::string State = A.GetState();
    TPDFPainter B(nullptr);
    B.PDFPrecNum = 2;
    B.TextModeChanged = B.FontChanged = false;
    B.SetState(State);
    EXPECT_EQ(B.FSelFont, &Font);
    EXPECT_EQ(B.FTextSize, 11.5);
    EXPECT_EQ(B.FontLine, "/F1 11.5 Tf");
    EXPECT_EQ(B.FTextAlign, paRight);
    EXPECT_EQ(B.FTextUnderline, usOver);
    EXPECT_EQ(B.FTextAngle, 45);
    EXPECT_EQ(B.FTextRise, 1.25);
    EXPECT_TRUE(B.TextModeChanged && B.FontChanged);
    EXPECT_EQ(B.GetState(), State);
}

TEST(PainterState, AHandleOfNoLiveFontIsRefused) {
    std::string State;
    {
        TTestFont Gone;
        TPDFPainter A(nullptr);
        A.SelectFont(&Gone, 12);
        State = A.GetState();
    }
    TTestFont Kept;
    TPDFPainter P(nullptr);
    P.SelectFont(&Kept, 9);
    const std::string Before = P.GetState();
    for (const std::string& Bad :
         {State, "00000000DEADBEEF" + State.substr(16), "not hex!" + State.substr(16),
          std::string("0000000000000000\t12\t"), std::string()}) {
        EXPECT_THROW(P.SetState(Bad), EConvertError) << Bad.substr(0, 20);
        EXPECT_EQ(P.GetState(), Before);
    }
    EXPECT_EQ(P.FSelFont, &Kept);
}

}  // namespace
}  // namespace velmo
