// Text boxes: the lines a box keeps and where it puts them, fitting the size
// to a box against a scan of every size, comb cells, and boxes placed by a
// matrix or turned about their corner.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

#include "content/Painter.h"
#include "tests/content/TextFonts.h"

namespace velmo {
namespace {

const std::string kBoxHead = "/F1 12 Tf\n0 0 0 rg\n";
const std::u16string kFive = u"l1\r\nl2\r\nl3\r\nl4\r\nl5";

TEST(TextBoxes, KeptLinesAndPlacement) {
    struct TCase {
        const char* Name;
        std::function<int32_t(TPDFPainter&)> Draw;
        int32_t Kept;
        std::string Content;
    };
    // Boxes at Left 50, Top 700, Width 100; lines 12 high, no spacing.
    const TCase Cases[] = {
        {"five lines in a box of three, centred",
         [](TPDFPainter& P) { return P.DrawWideTextBox(50, 700, 100, 40, kFive, 0, u"\r\n"); }, 3,
         kBoxHead + "BT\n1 0 0 1 50 698 Tm\n12 TL\n(l1)'\n(l2)'\n(l3)'\nET\n"},
        {"top",
         [](TPDFPainter& P) { return P.DrawWideTextBox(50, 700, 100, 40, kFive, 1, u"\r\n"); }, 3,
         kBoxHead + "BT\n1 0 0 1 50 700 Tm\n12 TL\n(l1)'\n(l2)'\n(l3)'\nET\n"},
        {"bottom",
         [](TPDFPainter& P) { return P.DrawWideTextBox(50, 700, 100, 40, kFive, 2, u"\r\n"); }, 3,
         kBoxHead + "BT\n1 0 0 1 50 696 Tm\n12 TL\n(l1)'\n(l2)'\n(l3)'\nET\n"},
        {"all lines fit",
         [](TPDFPainter& P) { return P.DrawWideTextBox(50, 700, 100, 60, kFive, 1, u"\r\n"); }, 5,
         kBoxHead + "BT\n1 0 0 1 50 700 Tm\n12 TL\n(l1)'\n(l2)'\n(l3)'\n(l4)'\n(l5)'\nET\n"},
        {"Options 4: the first line touching the top",
         [](TPDFPainter& P) { return P.DrawWideTextBox(50, 700, 100, 40, kFive, 4, u"\r\n"); }, 1,
         kBoxHead + "BT\n1 0 0 1 50 700 Tm\n12 TL\n(l1)'\nET\n"},
        {"Options 5: the first line at the bottom",
         [](TPDFPainter& P) { return P.DrawWideTextBox(50, 700, 100, 40, kFive, 5, u"\r\n"); }, 1,
         kBoxHead + "BT\n1 0 0 1 50 672 Tm\n12 TL\n(l1)'\nET\n"},
        {"Options 7 and above: the first line centred",
         [](TPDFPainter& P) { return P.DrawWideTextBox(50, 700, 100, 40, kFive, 9, u"\r\n"); }, 1,
         kBoxHead + "BT\n1 0 0 1 50 686 Tm\n12 TL\n(l1)'\nET\n"},
        {"two trailing break strings: the empty last line goes",
         [](TPDFPainter& P) {
             return P.DrawWideTextBox(50, 700, 100, 60, u"ab\r\n\r\n", 1, u"\r\n");
         },
         1, kBoxHead + "BT\n1 0 0 1 50 700 Tm\n12 TL\n(ab)'\nET\n"},
        {"one trailing break string makes no empty line",
         [](TPDFPainter& P) { return P.DrawWideTextBox(50, 700, 100, 60, u"ab\r\n", 1, u"\r\n"); },
         1, kBoxHead + "BT\n1 0 0 1 50 700 Tm\n12 TL\n(ab)'\nET\n"},
        {"an empty line inside stays",
         [](TPDFPainter& P) {
             return P.DrawWideTextBox(50, 700, 100, 60, u"ab\r\n\r\ncd", 1, u"\r\n");
         },
         3, kBoxHead + "BT\n1 0 0 1 50 700 Tm\n12 TL\n(ab)'\n()'\n(cd)'\nET\n"},
        {"wrapped to the width, right-aligned in the box",
         [](TPDFPainter& P) {
             P.FTextAlign = paRight;
             return P.DrawWideTextBox(50, 700, 60, 60, u"aaaaaaaa bb", 1, u"");
         },
         2, kBoxHead + "BT\n1 0 0 1 62 688 Tm\n(aaaaaaaa)Tj\n1 0 0 1 98 676 Tm\n(bb)Tj\nET\n"},
        {"centred in the box",
         [](TPDFPainter& P) {
             P.FTextAlign = paCenter;
             return P.DrawWideTextBox(50, 700, 100, 60, u"ab", 1, u"");
         },
         1, kBoxHead + "BT\n1 0 0 1 94 688 Tm\n(ab)Tj\nET\n"},
        {"a box lower than a line keeps nothing",
         [](TPDFPainter& P) { return P.DrawWideTextBox(50, 700, 100, 11, u"ab", 0, u""); }, 0, ""},
        {"a line pitch of 0 or less keeps nothing",
         [](TPDFPainter& P) {
             P.FTextSpacing = -12;
             return P.DrawWideTextBox(50, 700, 100, 5, kFive, 0, u"\r\n");
         },
         0, ""},
        {"single draws the first line whatever the height",
         [](TPDFPainter& P) { return P.DrawWideTextBox(50, 700, 100, 0, kFive, 4, u"\r\n"); }, 1,
         kBoxHead + "BT\n1 0 0 1 50 700 Tm\n12 TL\n(l1)'\nET\n"},
        {"byte form",
         [](TPDFPainter& P) {
             return P.DrawTextBox(50, 700, 100, 40, "l1\r\nl2\r\nl3\r\nl4\r\nl5", 0, "\r\n");
         },
         3, kBoxHead + "BT\n1 0 0 1 50 698 Tm\n12 TL\n(l1)'\n(l2)'\n(l3)'\nET\n"},
        {"byte form: a carriage return inside a line ends it",
         [](TPDFPainter& P) { return P.DrawTextBox(50, 700, 100, 60, "ab\rcd|ef", 1, "|"); }, 3,
         kBoxHead + "BT\n1 0 0 1 50 700 Tm\n12 TL\n(ab)'\n(cd)'\n(ef)'\nET\n"},
        {"byte form, single at the bottom",
         [](TPDFPainter& P) { return P.DrawTextBox(50, 700, 100, 40, "l1|l2", 5, "|"); }, 1,
         kBoxHead + "BT\n1 0 0 1 50 672 Tm\n12 TL\n(l1)'\nET\n"},
        // Justification divides by the scaling: at 0 the lines are left as
        // they are.
        {"scaling 0: no justification",
         [](TPDFPainter& P) {
             P.SetTextScaling(0);
             P.FTextAlign = paForceJustified;
             return P.DrawWideTextBox(50, 700, 100, 60, u"a b", 1, u"");
         },
         1, kBoxHead + "0 Tz\nBT\n1 0 0 1 50 700 Tm\n12 TL\n(a b)'\nET\n"},
        {"scaling 100 justifies",
         [](TPDFPainter& P) {
             P.FTextAlign = paForceJustified;
             return P.DrawWideTextBox(50, 700, 100, 60, u"a b", 1, u"");
         },
         1, kBoxHead + "BT\n1 0 0 1 50 700 Tm\n12 TL\n82 Tw\n(a b)'\nET\n"},
        {"a height that is not a number",
         [](TPDFPainter& P) { return P.DrawWideTextBox(50, 700, 100, NAN, kFive, 0, u"\r\n"); }, 0,
         ""},
        {"an infinite width",
         [](TPDFPainter& P) { return P.DrawTextBox(50, 700, INFINITY, 40, "ab", 0, ""); }, 0, ""},
    };
    for (const TCase& C : Cases) {
        TBoxFont F;
        TQuietPainter Q(&F);
        EXPECT_EQ(C.Draw(Q.P), C.Kept) << C.Name;
        EXPECT_EQ(Q.P.FSourceStream, C.Content) << C.Name;
    }
    TPDFPainter NoFont(nullptr);
    EXPECT_EQ(NoFont.DrawWideTextBox(0, 100, 100, 100, u"ab", 0, u""), 0);
    EXPECT_EQ(NoFont.FSourceStream, "");
}

// The size of the last font line written.
double LastFontSize(const std::string& S) {
    const size_t Tf = S.rfind(" Tf\n");
    if (Tf == std::string::npos) return -1;
    const size_t Start = S.rfind(' ', Tf - 1) + 1;
    return std::stod(S.substr(Start, Tf - Start));
}

TEST(TextBoxes, FitsFindTheLargestFittingSize) {
    struct TCase {
        const char* Name;
        std::u16string Text;
        double Width, Height, Start;
        int32_t Options;
    };
    const TCase Cases[] = {
        {"shrinks a paragraph", u"aaaa bbbb cccc dddd eeee ffff", 100, 60, 40, 0},
        {"shrinks a paragraph, bottom", u"aaaa bbbb cccc dddd eeee ffff", 100, 60, 40, 2},
        {"grows a short word to the box", u"Hi", 100, 50, 5, 1000},
        {"grows a paragraph", u"aaaa bbbb cccc dddd eeee ffff", 130, 90, 3, 1000},
        {"no cut words: a long word shrinks to fit on a line", u"abcdefghij", 50, 100, 40, 100},
        {"cut words allowed", u"abcdefghij", 50, 100, 40, 0},
        {"grows, no cut words", u"ab abcdefghij", 77, 300, 2, 1100},
        {"single line, as high as the box", u"ab", 100, 10, 40, 3},
    };
    for (const TCase& C : Cases) {
        TBoxFont F;
        const bool Grow = C.Options >= 1000, NoCut = C.Options % 1000 >= 100;
        // The largest size that fits, by a scan in hundredths refined in
        // ten-thousandths below the first size that does not.
        TPDFPainter Scan(nullptr);
        auto Fits = [&](double S) {
            Scan.SelectFont(&F, S);
            TPDFTextBlockFlags Flags;
            if (Scan.GetWrappedWideTextHeight(C.Width, C.Text, u"", Flags) > C.Height) return false;
            for (size_t I = 0; I + 1 < Flags.size(); ++I)
                if (NoCut && Flags[I].WordBreak) return false;
            return true;
        };
        double Bad = 0.01;
        while (Fits(Bad)) Bad += 0.01;
        double Best = Bad - 0.01;
        for (double S = Bad - 0.01; S < Bad; S += 0.0001)
            if (Fits(S)) Best = S;
        const double Want = Grow ? Best : std::min(Best, C.Start);

        TQuietPainter Q(&F, C.Start);
        Q.P.PDFPrecNum = 8;
        Q.P.FUnderlineWidth = 3;
        Q.P.FitWideTextBox(50, 700, C.Width, C.Height, C.Text, C.Options, u"");
        const double Got = LastFontSize(Q.P.FSourceStream);
        EXPECT_NEAR(Got, Want, 0.002) << C.Name << "\n" << Q.P.FSourceStream;
        EXPECT_TRUE(Fits(Got)) << C.Name << " " << Got;
        // The starting size is selected again, its font line pending.
        EXPECT_EQ(Q.P.FTextSize, C.Start) << C.Name;
        EXPECT_TRUE(Q.P.FontChanged) << C.Name;
        EXPECT_DOUBLE_EQ(Q.P.FUnderlineWidth, C.Start * 6.25 / 100) << C.Name;
    }
    {
        // A short word in a large box keeps the current size.
        TBoxFont F;
        TQuietPainter Q(&F, 5);
        Q.P.FitWideTextBox(50, 700, 100, 50, u"Hi", 0, u"");
        EXPECT_EQ(Q.P.FSourceStream,
                  "/F1 5 Tf\n0 0 0 rg\nBT\n1 0 0 1 50 677.5 Tm\n5 TL\n(Hi)'\nET\n");
    }
    {
        // The byte form never grows; it shrinks in steps down to a
        // hundredth (three lines of two words fit up to size 20).
        TBoxFont F;
        TQuietPainter Q(&F, 22);
        Q.P.FitTextBox(50, 700, 100, 60, "aaaa bbbb cccc dddd eeee ffff", 0, "");
        const double Got = LastFontSize(Q.P.FSourceStream);
        EXPECT_NEAR(Got, 20, 0.011);
        Q.P.SelectFont(&F, Got);
        EXPECT_LE(Q.P.GetWrappedTextHeight(100, "aaaa bbbb cccc dddd eeee ffff", ""), 60);
        Q.P.SelectFont(&F, Got + 0.011);
        EXPECT_GT(Q.P.GetWrappedTextHeight(100, "aaaa bbbb cccc dddd eeee ffff", ""), 60);
        TQuietPainter Small(&F, 5);
        Small.P.FitTextBox(50, 700, 100, 50, "Hi", 1000, "");
        EXPECT_EQ(LastFontSize(Small.P.FSourceStream), 5);
    }
}

TEST(TextBoxes, Comb) {
    struct TCase {
        TPDFAlignment Align;
        std::string Content;
    };
    // Cells of 20 from x 0; a character 6 wide is centred at 7 into its
    // cell, the line 12 high centred in the height of 20.
    const std::string One = kBoxHead + "BT\n1 0 0 1 ", Tail = " 84 Tm\n";
    const TCase Cases[] = {
        {paRight, One + "67" + Tail + "(1)Tj\nET\n" + One + "87" + Tail + "(2)Tj\nET\n"},
        {paLeft, One + "7" + Tail + "(1)Tj\nET\n" + One + "27" + Tail + "(2)Tj\nET\n"},
        {paCenter, One + "7" + Tail + "(1)Tj\nET\n" + One + "27" + Tail + "(2)Tj\nET\n"},
    };
    for (const TCase& C : Cases) {
        TBoxFont F;
        TQuietPainter Q(&F);
        Q.P.FTextAlign = C.Align;
        Q.P.WideComb(0, 100, 100, 20, u"12", 5);
        EXPECT_EQ(Q.P.FSourceStream, C.Content) << C.Align;
        EXPECT_EQ(Q.P.FTextAlign, C.Align);
    }
    TBoxFont F;
    TQuietPainter Q(&F);
    Q.P.FTextAlign = paRight;
    Q.P.Comb(0, 100, 100, 20, "12", 5);
    EXPECT_EQ(Q.P.FSourceStream, Cases[1].Content) << "the byte form fills the first cells";
    TQuietPainter None(&F);
    None.P.WideComb(0, 100, 100, 20, u"12", 0);
    None.P.Comb(0, 100, 100, 20, "12", -1);
    EXPECT_EQ(None.P.FSourceStream, "");
    // Too many characters: the cells take the first ones.
    TQuietPainter More(&F);
    More.P.WideComb(0, 100, 40, 20, u"123", 2);
    EXPECT_EQ(More.P.FSourceStream.find("(3)"), std::string::npos);
    // The alignment comes back when a character fails.
    TFailingFont Bad;
    TQuietPainter Failing(&Bad);
    Failing.P.FTextAlign = paRight;
    EXPECT_THROW(Failing.P.WideComb(0, 100, 100, 20, u"12", 5), std::runtime_error);
    EXPECT_EQ(Failing.P.FTextAlign, paRight);
    EXPECT_EQ(Failing.P.FTextSize, 12);
}

TEST(TextBoxes, MatrixAndRotatedBoxes) {
    struct TCase {
        const char* Name;
        std::function<int32_t(TPDFPainter&)> Draw;
        int32_t Kept;
        std::string Content;
    };
    const TCase Cases[] = {
        {"matrix",
         [](TPDFPainter& P) {
             return P.DrawWideTextBoxMatrix(200, 50, u"ab", 1, u"", 1, 0, 0, 1, 10, 20);
         },
         1,
         "q\nq\n1 0 0 1 10 20 cm\n0.005 0 0 0.02 0 0 cm\n" + kBoxHead +
             "BT\n1 0 0 1 0 50 Tm\n12 TL\n(ab)'\nET\nQ\nQ\n"},
        // A box without area has no unit square to map.
        {"matrix of width 0",
         [](TPDFPainter& P) {
             return P.DrawWideTextBoxMatrix(0, 50, u"ab", 1, u"", 1, 0, 0, 1, 10, 20);
         },
         0, ""},
        {"matrix of height 0",
         [](TPDFPainter& P) {
             return P.DrawWideTextBoxMatrix(200, 0, u"ab", 1, u"", 1, 0, 0, 1, 10, 20);
         },
         0, ""},
        {"matrix of a width whose inverse overflows",
         [](TPDFPainter& P) {
             return P.DrawWideTextBoxMatrix(1e-310, 50, u"ab", 1, u"", 1, 0, 0, 1, 10, 20);
         },
         0, ""},
        {"matrix with an infinite entry",
         [](TPDFPainter& P) {
             return P.DrawWideTextBoxMatrix(200, 50, u"ab", 1, u"", INFINITY, 0, 0, 1, 10, 20);
         },
         0, ""},
        {"turned by 90, 8 decimals",
         [](TPDFPainter& P) {
             return P.DrawRotatedWideTextBox(100.123456, 700, 200, 50, 90, u"ab", 1, u"");
         },
         1,
         "1 0 0 1 100.123456 700 cm\n0 1 -1 0  0 0 cm\n" + kBoxHead +
             "BT\n1 0 0 1 0 0 Tm\n12 TL\n(ab)'\nET\n0 -1 1 0  0 0 cm\n1 0 0 1 -100.123456 -700 "
             "cm\n"},
        {"turned by 30",
         [](TPDFPainter& P) { return P.DrawRotatedTextBox(0, 0, 200, 50, 30, "ab", 1, ""); }, 1,
         "1 0 0 1 0 0 cm\n0.8660254 0.5 -0.5 0.8660254  0 0 cm\n" + kBoxHead +
             "BT\n1 0 0 1 0 0 Tm\n12 TL\n(ab)'\nET\n0.8660254 -0.5 0.5 0.8660254  0 0 cm\n"
             "1 0 0 1 0 0 cm\n"},
        {"turned with a frame",
         [](TPDFPainter& P) {
             return P.DrawRotatedWideTextBoxEx(10, 20, 200, 50, 90, u"ab", 1, u"", 1, 0, false,
                                               true);
         },
         1,
         "1 0 0 1 10 20 cm\n0 1 -1 0  0 0 cm\n1 1 1 rg\n0 -50 200 50 re\nS\n" + kBoxHead +
             "BT\n1 0 0 1 0 0 Tm\n12 TL\n(ab)'\nET\n0 -1 1 0  0 0 cm\n1 0 0 1 -10 -20 cm\n"},
        {"turned by an angle that is not a number",
         [](TPDFPainter& P) {
             return P.DrawRotatedWideTextBox(10, 20, 200, 50, NAN, u"ab", 1, u"");
         },
         0, ""},
    };
    for (const TCase& C : Cases) {
        TBoxFont F;
        TQuietPainter Q(&F);
        EXPECT_EQ(C.Draw(Q.P), C.Kept) << C.Name;
        EXPECT_EQ(Q.P.FSourceStream, C.Content) << C.Name;
        EXPECT_EQ(Q.P.PDFPrecNum, 4) << C.Name;
    }
    {
        // A fit inside the turn selects its sizes with 8 decimals.
        TBoxFont F;
        TQuietPainter Q(&F, 40);
        Q.P.FitRotatedWideTextBox(0, 0, 100, 60, 90, u"aaaa bbbb cccc dddd eeee ffff", 0, u"");
        const std::string& S = Q.P.FSourceStream;
        EXPECT_EQ(S.rfind("1 0 0 1 0 0 cm\n0 1 -1 0  0 0 cm\n", 0), 0u) << S;
        const size_t Tf = S.find(" Tf\n"), Name = S.find("/F1 ");
        ASSERT_NE(Tf, std::string::npos);
        ASSERT_LT(Name, Tf);
        const std::string Size = S.substr(Name + 4, Tf - Name - 4);
        EXPECT_GT(Size.size() - Size.find('.'), 5u) << Size;
        EXPECT_EQ(Q.P.PDFPrecNum, 4);
        EXPECT_EQ(Q.P.FTextSize, 40);
    }
    {
        // What the turned box changed comes back when its text fails.
        TFailingFont F;
        TQuietPainter Q(&F);
        EXPECT_THROW(Q.P.DrawRotatedWideTextBox(10, 20, 200, 50, 90, u"ab", 1, u""),
                     std::runtime_error);
        EXPECT_EQ(Q.P.PDFPrecNum, 4);
        const std::string& S = Q.P.FSourceStream;
        const std::string Back = "0 -1 1 0  0 0 cm\n1 0 0 1 -10 -20 cm\n";
        ASSERT_GE(S.size(), Back.size());
        EXPECT_EQ(S.substr(S.size() - Back.size()), Back);
        TQuietPainter M(&F);
        EXPECT_THROW(M.P.DrawWideTextBoxMatrix(200, 50, u"ab", 1, u"", 1, 0, 0, 1, 10, 20),
                     std::runtime_error);
        EXPECT_EQ(M.P.FSourceStream.substr(M.P.FSourceStream.size() - 4), "Q\nQ\n");
    }
}

}  // namespace
}  // namespace velmo
