// Text off the page's x axis: turned runs and blocks, characters along a
// circle (checked by where they land, not by the numbers that put them
// there), and characters at given advances.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "content/Painter.h"
#include "tests/content/TextFonts.h"

namespace velmo {
namespace {

const std::string kTurnHead = "/F1 12 Tf\n0 0 0 rg\n";

TEST(RotatedText, TurnedRunsAndBlocks) {
    struct TCase {
        const char* Name;
        std::function<void(TPDFPainter&)> Draw;
        std::string Content;
    };
    const std::string Back = "0 -1 1 0  0 0 cm\n1 0 0 1 -100 -200 cm\n";
    const TCase Cases[] = {
        {"a run turned by 90 at (100, 200)",
         [](TPDFPainter& P) { P.DrawRotatedWideText(100, 200, 90, u"ab"); },
         "0 1 -1 0  100 200 cm\n" + kTurnHead + "BT\n1 0 0 1 0 0 Tm\n(ab)Tj\nET\n" + Back},
        // 'a' is 0.333 wide: the centred run starts half of 9.25463 back,
        // written with 8 decimals.
        {"centred on its start point",
         [](TPDFPainter& P) {
             P.SelectFont(P.FSelFont, 11.11);
             P.FTextAlign = paCenter;
             P.DrawRotatedWideText(100, 200, 90, u"ab");
         },
         "0 1 -1 0  100 200 cm\n/F1 11.11 Tf\n0 0 0 rg\nBT\n1 0 0 1 -4.627315 0 Tm\n(ab)Tj\nET\n" +
             Back},
        {"the byte form", [](TPDFPainter& P) { P.DrawRotatedText(100, 200, 90, "ab"); },
         "0 1 -1 0  100 200 cm\n" + kTurnHead + "BT\n1 0 0 1 0 0 Tm\n(ab)Tj\nET\n" + Back},
        {"a block, never justified",
         [](TPDFPainter& P) {
             P.FTextAlign = paForceJustified;
             P.DrawRotatedMultiLineWideText(100, 200, 90, u"|", u"a b|c");
         },
         "0 1 -1 0  100 200 cm\n" + kTurnHead + "BT\n1 0 0 1 0 12 Tm\n12 TL\n(a b)'\n(c)'\nET\n" +
             Back},
        {"turned by 45", [](TPDFPainter& P) { P.DrawRotatedText(0, 0, 45, "a"); },
         "0.70710678 0.70710678 -0.70710678 0.70710678  0 0 cm\n" + kTurnHead +
             "BT\n1 0 0 1 0 0 Tm\n(a)Tj\nET\n0.70710678 -0.70710678 0.70710678 0.70710678  0 0 "
             "cm\n1 0 0 1 0 0 cm\n"},
        {"an angle that is not a number",
         [](TPDFPainter& P) { P.DrawRotatedWideText(100, 200, NAN, u"ab"); }, ""},
        {"an infinite start", [](TPDFPainter& P) { P.DrawRotatedText(INFINITY, 200, 90, "ab"); },
         ""},
    };
    for (const TCase& C : Cases) {
        TBoxFont F;
        F.Widths['a'] = 333;
        TQuietPainter Q(&F);
        C.Draw(Q.P);
        EXPECT_EQ(Q.P.FSourceStream, C.Content) << C.Name;
        EXPECT_EQ(Q.P.PDFPrecNum, 4) << C.Name;
    }
    TPDFPainter NoFont(nullptr);
    NoFont.DrawRotatedWideText(100, 200, 90, u"ab");
    EXPECT_EQ(NoFont.FSourceStream, "");
    // A run that fails still turns and moves back, and the precision comes
    // back.
    TFailingFont Bad;
    TQuietPainter Q(&Bad);
    EXPECT_THROW(Q.P.DrawRotatedWideText(100, 200, 90, u"ab"), std::runtime_error);
    EXPECT_EQ(Q.P.PDFPrecNum, 4);
    const std::string& S = Q.P.FSourceStream;
    ASSERT_GE(S.size(), Back.size());
    EXPECT_EQ(S.substr(S.size() - Back.size()), Back);
}

// The placement "cm" lines of every character of an arc: the turn in
// degrees and the start point.
struct TPlaced {
    double Angle, X, Y;
};

std::vector<TPlaced> PlacedCharacters(const std::string& S) {
    std::vector<TPlaced> Out;
    std::istringstream In(S);
    std::string Line;
    while (std::getline(In, Line)) {
        if (Line.size() < 3 || Line.compare(Line.size() - 3, 3, " cm") != 0) continue;
        std::istringstream L(Line);
        double C, Sn, NS, C2, X, Y;
        L >> C >> Sn >> NS >> C2 >> X >> Y;
        // Only the turns into a character carry its position; the turns
        // back are at the origin and are followed by a move.
        if (X == 0 && Y == 0) continue;
        if (C == 1 && Sn == 0 && NS == 0 && C2 == 1 && Line.rfind("1 0 0 1 -", 0) == 0) continue;
        Out.push_back({std::atan2(Sn, C) * 180 / std::numbers::pi, X, Y});
    }
    return Out;
}

TEST(RotatedText, Arcs) {
    // Characters 6 wide on a circle 36 characters round: each takes 10
    // degrees.
    const double R = 216 / (2 * std::numbers::pi);
    struct TCase {
        const char* Name;
        TPDFAlignment Align;
        double Angle;
        int32_t Options;
        std::vector<double> Middles;  // degrees clockwise from the top
    };
    const TCase Cases[] = {
        {"left, from the top", paLeft, 0, 0, {5, 15, 25}},
        {"centred on the top", paCenter, 0, 0, {-10, 0, 10}},
        {"right, ending at the top", paRight, 0, 0, {-25, -15, -5}},
        {"around the bottom, centred", paCenter, 180, 1, {190, 180, 170}},
    };
    for (const TCase& C : Cases) {
        TBoxFont F;
        TQuietPainter Q(&F);
        Q.P.FTextAlign = C.Align;
        Q.P.DrawWideTextArc(300, 400, R, C.Angle, u"abc", C.Options);
        EXPECT_EQ(Q.P.FTextAlign, C.Align) << C.Name;
        EXPECT_EQ(Q.P.PDFPrecNum, 4) << C.Name;
        const std::vector<TPlaced> Got = PlacedCharacters(Q.P.FSourceStream);
        ASSERT_EQ(Got.size(), 3u) << C.Name << "\n" << Q.P.FSourceStream;
        for (size_t I = 0; I < 3; ++I) {
            const double K = C.Middles[I] * std::numbers::pi / 180;
            // The character is turned to stand on the circle (upside down
            // from the outside when set counter-clockwise) ...
            double Turn = -C.Middles[I] + (C.Options == 1 ? 180 : 0);
            Turn = std::remainder(Turn, 360);
            EXPECT_NEAR(std::remainder(Got[I].Angle - Turn, 360), 0, 1e-5) << C.Name << " " << I;
            // ... and its middle, half its width along its baseline, is on
            // the circle at that angle.
            const double A = Got[I].Angle * std::numbers::pi / 180;
            EXPECT_NEAR(Got[I].X + 3 * std::cos(A), 300 + R * std::sin(K), 2e-4) << C.Name << I;
            EXPECT_NEAR(Got[I].Y + 3 * std::sin(A), 400 + R * std::cos(K), 2e-4) << C.Name << I;
        }
        // Each character is its own run, left-aligned at its start.
        EXPECT_NE(Q.P.FSourceStream.find("BT\n1 0 0 1 0 0 Tm\n(b)Tj\nET\n"), std::string::npos);
    }
    {
        // Centred, the middle character stands upright at the top.
        TBoxFont F;
        TQuietPainter Q(&F);
        Q.P.FTextAlign = paCenter;
        Q.P.DrawWideTextArc(300, 400, R, 0, u"abc", 0);
        EXPECT_NE(Q.P.FSourceStream.find("1 0 0 1  297 434.37746771 cm\n"), std::string::npos)
            << Q.P.FSourceStream;
    }
    {
        // The byte form places the same.
        TBoxFont F;
        TQuietPainter Wide(&F), Bytes(&F);
        Wide.P.DrawWideTextArc(300, 400, R, 30, u"abc", 0);
        Bytes.P.DrawTextArc(300, 400, R, 30, "abc", 0);
        EXPECT_EQ(Wide.P.FSourceStream, Bytes.P.FSourceStream);
    }
    // A circle without length, or numbers that are not finite, draw
    // nothing.
    const std::function<void(TPDFPainter&)> Nothing[] = {
        [](TPDFPainter& P) { P.DrawWideTextArc(300, 400, 0, 0, u"abc", 0); },
        [](TPDFPainter& P) { P.DrawTextArc(300, 400, 0, 0, "abc", 1); },
        [](TPDFPainter& P) { P.DrawWideTextArc(300, 400, 1e-310, 0, u"abc", 0); },
        [](TPDFPainter& P) { P.DrawWideTextArc(300, 400, NAN, 0, u"abc", 0); },
        [](TPDFPainter& P) { P.DrawWideTextArc(300, 400, 50, INFINITY, u"abc", 0); },
        [](TPDFPainter& P) { P.DrawTextArc(300, 400, 50, 0, "", 0); },
    };
    for (const auto& Draw : Nothing) {
        TBoxFont F;
        TQuietPainter Q(&F);
        Draw(Q.P);
        EXPECT_EQ(Q.P.FSourceStream, "");
    }
}

TEST(RotatedText, SpacedText) {
    struct TCase {
        const char* Name;
        std::function<void(TPDFPainter&)> Draw;
        std::string Content;
        double LastX, LastY;
    };
    const std::vector<double> Five{5, 6, 7};
    const TCase Cases[] = {
        {"advances 5, 6, 7", [&](TPDFPainter& P) { P.DrawSpacedText(10, 20, 0, u"abc", Five); },
         kTurnHead + "BT\n1 0 0 1 10 20 Tm\n0 0 Td\n(a)Tj\n5 0 Td\n(b)Tj\n6 0 Td\n(c)Tj\nET\n", 28,
         20},
        {"no advances: one run of its own width",
         [](TPDFPainter& P) { P.DrawSpacedText(10, 20, 0, u"abc", {}); },
         kTurnHead + "BT\n1 0 0 1 10 20 Tm\n(abc)Tj\nET\n", 28, 20},
        {"centred on the advances",
         [&](TPDFPainter& P) {
             P.FTextAlign = paCenter;
             P.DrawSpacedText(10, 20, 0, u"abc", Five);
         },
         kTurnHead + "BT\n1 0 0 1 1 20 Tm\n0 0 Td\n(a)Tj\n5 0 Td\n(b)Tj\n6 0 Td\n(c)Tj\nET\n", 19,
         20},
        // At 90 degrees the end is W (18) up from the start: right-aligned
        // text starts 18 down the page.
        {"angle 900, right-aligned",
         [](TPDFPainter& P) {
             P.FTextAlign = paRight;
             P.DrawSpacedText(10, 20, 900, u"abc", {});
         },
         kTurnHead +
             "1 0 0 1 10 2 cm\n0 1 -1 0  0 0 cm\nBT\n(abc)Tj\nET\n0 -1 1 0  0 0 cm\n1 0 0 1 -10 -2 "
             "cm\n",
         28, 2},
        {"joins the run before it",
         [&](TPDFPainter& P) {
             P.DrawText(0, 0, "x");
             P.DrawSpacedText(10, 20, 0, u"ab", Five);
         },
         kTurnHead +
             "BT\n1 0 0 1 0 0 Tm\n(x)Tj\n1 0 0 1 10 20 Tm\n0 0 Td\n(a)Tj\n5 0 Td\n(b)Tj\nET\n",
         21, 20},
        // Characters beyond the advances take their own widths (6 each).
        {"fewer advances than characters, right-aligned",
         [](TPDFPainter& P) {
             P.FTextAlign = paRight;
             P.DrawSpacedText(10, 20, 0, u"abc", std::vector<double>{5, 6});
         },
         kTurnHead + "BT\n1 0 0 1 -7 20 Tm\n0 0 Td\n(a)Tj\n5 0 Td\n(b)Tj\n6 0 Td\n(c)Tj\nET\n", 10,
         20},
        {"one advance: one run, the others their own widths",
         [](TPDFPainter& P) {
             P.FTextAlign = paRight;
             P.DrawSpacedText(10, 20, 0, u"abc", std::vector<double>{5});
         },
         kTurnHead + "BT\n1 0 0 1 -7 20 Tm\n(abc)Tj\nET\n", 10, 20},
        {"an empty text with advances",
         [&](TPDFPainter& P) { P.DrawSpacedText(10, 20, 0, u"", Five); },
         kTurnHead + "BT\n1 0 0 1 10 20 Tm\n()Tj\nET\n", 10, 20},
        // The codes the font gives, also for a font that is not a subset.
        {"the euro sign of a one-byte font",
         [&](TPDFPainter& P) { P.DrawSpacedText(10, 20, 0, u"\u20ACa", Five); },
         kTurnHead + "BT\n1 0 0 1 10 20 Tm\n0 0 Td\n(\x80)Tj\n5 0 Td\n(a)Tj\nET\n", 21, 20},
        {"the euro sign as one run",
         [](TPDFPainter& P) { P.DrawSpacedText(10, 20, 0, u"\u20ACa", {}); },
         kTurnHead + "BT\n1 0 0 1 10 20 Tm\n(\x80"
                     "a)Tj\nET\n",
         22, 20},
        {"advances that are not finite",
         [](TPDFPainter& P) {
             P.DrawSpacedText(10, 20, 0, u"abc", std::vector<double>{5, NAN, 7});
         },
         "", 0, 0},
        {"advances whose sum overflows",
         [](TPDFPainter& P) {
             P.DrawSpacedText(10, 20, 0, u"abc", std::vector<double>{1e308, 1e308, 1});
         },
         "", 0, 0},
        {"an angle that is not finite",
         [](TPDFPainter& P) { P.DrawSpacedText(10, 20, INFINITY, u"abc", {}); }, "", 0, 0},
    };
    for (const TCase& C : Cases) {
        TBoxFont F;
        TQuietPainter Q(&F);
        C.Draw(Q.P);
        EXPECT_EQ(Q.P.FSourceStream, C.Content) << C.Name;
        EXPECT_NEAR(Q.P.FLastX, C.LastX, 1e-6) << C.Name;
        EXPECT_NEAR(Q.P.FLastY, C.LastY, 1e-6) << C.Name;
        if (!C.Content.empty()) {
            EXPECT_FALSE(Q.P.FontChanged) << C.Name;
        }
        EXPECT_EQ(Q.P.PDFPrecNum, 4) << C.Name;
    }
    {
        // Two-byte codes, and a surrogate pair kept together at its
        // advances' sum.
        TBoxFont F("F1", true);
        TQuietPainter Q(&F);
        Q.P.DrawSpacedText(10, 20, 0, u"\u20AC\U0001F600a", std::vector<double>{5, 2, 3, 4});
        std::string Want =
            kTurnHead + "BT\n1 0 0 1 10 20 Tm\n0 0 Td\n(\x20\xAC)Tj\n5 0 Td\n(\xD8\x3D\xDE";
        Want += '\0';
        Want += ")Tj\n5 0 Td\n(";
        Want += '\0';
        Want += "a)Tj\nET\n";
        EXPECT_EQ(Q.P.FSourceStream, Want);
    }
    {
        // The underline's width follows the font's weight; the painter's
        // own width stays.
        for (const char* Name : {"Helvetica", "Arial[Bold"}) {
            TBoxFont F;
            F.FFontName = Name;
            TQuietPainter Q(&F);
            Q.P.FTextUnderline = usSingle;
            Q.P.FUnderlineWidth = 3;
            Q.P.DrawSpacedText(10, 20, 0, u"abc", {});
            const bool Bold = std::string(Name).find("[Bold") != std::string::npos;
            EXPECT_NE(Q.P.FSourceStream.find(Bold ? " 0.96 w " : " 0.48 w "), std::string::npos)
                << Q.P.FSourceStream;
            EXPECT_NE(Q.P.FSourceStream.find("10 18.5 m 28 18.5 l S\n"), std::string::npos)
                << Q.P.FSourceStream;
            EXPECT_EQ(Q.P.FUnderlineWidth, 3);
        }
    }
    {
        // Turned text keeps its highlight box and underline with it: both
        // inside the turn, the box before the text and its colour after.
        TBoxFont F;
        TQuietPainter Q(&F);
        Q.P.FTextHighlight = hsSquare;
        Q.P.FTextUnderline = usSingle;
        Q.P.DrawSpacedText(10, 20, 900, u"abc", {});
        const std::string& S = Q.P.FSourceStream;
        const size_t Turn = S.find("0 1 -1 0  0 0 cm\n"), Box = S.find(" re\n"),
                     Color = S.find("0 0 0 rg\nBT\n"), Text = S.find("(abc)Tj"),
                     Stroke = S.find("0 -1.5 m 18 -1.5 l S\n"), Back = S.find("0 -1 1 0  0 0 cm\n");
        EXPECT_EQ(S.find("1 0 0 1 10 20 cm\n"), 0u) << S;
        EXPECT_LT(Turn, Box) << S;
        EXPECT_LT(Box, Color) << S;
        EXPECT_LT(Color, Text) << S;
        EXPECT_LT(Text, Stroke) << S;
        EXPECT_LT(Stroke, Back) << S;
        EXPECT_NE(Back, std::string::npos) << S;
    }
    {
        // The turn is undone when the run fails.
        TFailingFont Bad;
        TQuietPainter Q(&Bad);
        EXPECT_THROW(Q.P.DrawSpacedText(10, 20, 900, u"abc", {}), std::runtime_error);
        const std::string& S = Q.P.FSourceStream;
        const std::string Back = "0 -1 1 0  0 0 cm\n1 0 0 1 -10 -20 cm\n";
        ASSERT_GE(S.size(), Back.size());
        EXPECT_EQ(S.substr(S.size() - Back.size()), Back);
    }
}

}  // namespace
}  // namespace velmo
