// The public text methods: the font they make sure of, unit and origin
// conversion, their refusals and results, the narrowest box, the colours
// PDF/A forbids, and separation and shading colours the document defined.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/VelmoPDFImpl.h"
#include "content/Painter.h"
#include "document/PageTree.h"

namespace velmo {
namespace {

TPDFPainter& TextPainterOf(TVelmoPDFImpl& Lib) {
    return *dynamic_cast<TPDFPainter*>(Lib.FSelDoc->PageTree()->Painter());
}

const std::string& TextContentOf(TVelmoPDFImpl& Lib) { return TextPainterOf(Lib).FSourceStream; }

// The lines of the content that show text ("Tj", "TJ" or "'").
size_t ShownTextLines(const std::string& S) {
    size_t N = 0, From = 0;
    while (From < S.size()) {
        size_t End = S.find('\n', From);
        if (End == std::string::npos) End = S.size();
        const std::string_view L(S.data() + From, End - From);
        if (L.ends_with("Tj") || L.ends_with("TJ") || L.ends_with("'")) ++N;
        From = End + 1;
    }
    return N;
}

// Helvetica's widths of the letters these tests measure, in thousandths.
constexpr double kHelvW = 944, kHelvA = 667, kHelvB = 667, kHelva = 556, kHelvb = 556, kHelvc = 500;

// ---------------------------------------------------------------------------
// The font the methods make sure of

TEST(ApiText, MethodsThatNeedAFontAddHelveticaAt12) {
    struct TCase {
        const char* Name;
        std::function<void(TVelmoPDFImpl&)> Call;
        bool AddsFont;
    };
    const TCase Cases[] = {
        {"GetTextWidth", [](TVelmoPDFImpl& L) { L.GetTextWidth(u"abc"); }, true},
        {"GetTextHeight", [](TVelmoPDFImpl& L) { L.GetTextHeight(); }, true},
        {"GetTextBound", [](TVelmoPDFImpl& L) { L.GetTextBound(1); }, true},
        {"DrawText", [](TVelmoPDFImpl& L) { L.DrawText(10, 10, u"a"); }, true},
        {"DrawSpacedText empty", [](TVelmoPDFImpl& L) { L.DrawSpacedText(10, 10, 5, u""); }, true},
        {"DrawWrappedText empty", [](TVelmoPDFImpl& L) { L.DrawWrappedText(10, 10, 100, u""); }, true},
        {"DrawMultiLineText", [](TVelmoPDFImpl& L) { L.DrawMultiLineText(10, 10, u"|", u"a|b"); },
         true},
        {"AppendText", [](TVelmoPDFImpl& L) { L.AppendText(u"a"); }, true},
        {"AppendSpace", [](TVelmoPDFImpl& L) { L.AppendSpace(1); }, true},
        {"SetTextSize", [](TVelmoPDFImpl& L) { L.SetTextSize(12); }, true},
        {"SaveStyle", [](TVelmoPDFImpl& L) { L.SaveStyle(u"S"); }, true},
        {"GetWrappedTextLineCount", [](TVelmoPDFImpl& L) { L.GetWrappedTextLineCount(100, u"a b"); },
         true},
        // Empty texts return before a font is needed; setters need none.
        {"DrawText empty", [](TVelmoPDFImpl& L) { L.DrawText(10, 10, u""); }, false},
        {"DrawMultiLineText empty", [](TVelmoPDFImpl& L) { L.DrawMultiLineText(1, 1, u"|", u""); },
         false},
        {"AppendText empty", [](TVelmoPDFImpl& L) { L.AppendText(u""); }, false},
        {"GetTextSize", [](TVelmoPDFImpl& L) { L.GetTextSize(); }, false},
        {"SetTextColor", [](TVelmoPDFImpl& L) { L.SetTextColor(1, 0, 0); }, false},
        {"ApplyStyle", [](TVelmoPDFImpl& L) { L.ApplyStyle(u"S"); }, false},
    };
    for (const TCase& C : Cases) {
        TVelmoPDFImpl Lib;
        ASSERT_EQ(Lib.FontCount(), 0) << C.Name;
        C.Call(Lib);
        if (!C.AddsFont) {
            EXPECT_EQ(Lib.FontCount(), 0) << C.Name;
            EXPECT_EQ(Lib.SelectedFont(), 0) << C.Name;
            continue;
        }
        EXPECT_EQ(Lib.FontCount(), 1) << C.Name;
        EXPECT_EQ(Lib.FontName(), u"Helvetica") << C.Name;
        EXPECT_NE(Lib.SelectedFont(), 0) << C.Name;
        EXPECT_EQ(TextPainterOf(Lib).FSelFont, Lib.FSelFont) << C.Name;
        // The page's resources name the font the content uses.
        const std::u16string Ref = Lib.FontReference();
        auto* Fonts = ObjAs<TPDFDictionary>(
            Lib.FSelDoc->PageTree()->Resources()->FindValueByKeyName("Font", true));
        ASSERT_NE(Fonts, nullptr) << C.Name;
        EXPECT_NE(Fonts->FindValueByKeyName(std::string(Ref.begin(), Ref.end()), false), nullptr)
            << C.Name;
    }
}

TEST(ApiText, NewDocumentMeasuresInHelvetica) {
    TVelmoPDFImpl Lib;
    EXPECT_DOUBLE_EQ(Lib.GetTextWidth(u"abc"), (kHelva + kHelvb + kHelvc) * 12 / 1000);
    EXPECT_EQ(Lib.GetTextSize(), 12);
    // Measuring twice adds no second font.
    Lib.GetTextWidth(u"abc");
    EXPECT_EQ(Lib.FontCount(), 1);
}

// ---------------------------------------------------------------------------
// Units and origin

TEST(ApiText, PositionsAndLengthsAreConvertedFromTheCallersUnits) {
    struct TCase {
        int32_t Units, Origin;
        double X, Y;
        const char* Tm;  // the run's position in points
    };
    // Page height 792. Millimetres: 25.4 / 72 per point.
    const TCase Cases[] = {
        {0, 0, 10, 20, "1 0 0 1 10 20 Tm"},      {0, 1, 10, 20, "1 0 0 1 10 772 Tm"},
        {0, 3, 10, 20, "1 0 0 1 602 20 Tm"},     {2, 0, 1, 2, "1 0 0 1 72 144 Tm"},
        {1, 0, 25.4, 50.8, "1 0 0 1 72 144 Tm"},
    };
    for (const TCase& C : Cases) {
        TVelmoPDFImpl Lib;
        Lib.SetMeasurementUnits(C.Units);
        Lib.SetOrigin(C.Origin);
        ASSERT_EQ(Lib.DrawText(C.X, C.Y, u"a"), 1);
        EXPECT_NE(TextContentOf(Lib).find(C.Tm), std::string::npos)
            << C.Units << "/" << C.Origin << "\n"
            << TextContentOf(Lib);
        // Lengths come back in the caller's units.
        const double Scale = Lib.FSelDoc->FScale;
        EXPECT_NEAR(Lib.GetTextWidth(u"a"), kHelva * 12 / 1000 * Scale, 1e-12);
        EXPECT_NEAR(Lib.GetTextHeight(), TextPainterOf(Lib).TextHeight() * Scale, 1e-12);
        // Spacings go in converted; rise and scaling are points and percent.
        Lib.SetTextWordSpacing(2);
        Lib.SetTextCharSpacing(3);
        Lib.SetTextSpacing(4);
        Lib.SetTextRise(5);
        Lib.SetTextScaling(90);
        EXPECT_DOUBLE_EQ(TextPainterOf(Lib).FTextWordSpacing, 2 / Scale);
        EXPECT_DOUBLE_EQ(TextPainterOf(Lib).FTextCharSpacing, 3 / Scale);
        EXPECT_DOUBLE_EQ(TextPainterOf(Lib).FTextSpacing, 4 / Scale);
        EXPECT_EQ(TextPainterOf(Lib).FTextRise, 5);
        EXPECT_EQ(TextPainterOf(Lib).FTextScaling, 90);
    }
}

TEST(ApiText, SpacedTextStepsInTheCallersUnits) {
    struct TCase {
        int32_t Units;
        double X, Y, Spacing;
        std::vector<std::string> Tm;
    };
    const TCase Cases[] = {
        {0, 10, 20, 5, {"1 0 0 1 10 20 Tm", "1 0 0 1 15 20 Tm"}},
        {2, 1, 2, 0.5, {"1 0 0 1 72 144 Tm", "1 0 0 1 108 144 Tm"}},
    };
    for (const TCase& C : Cases) {
        TVelmoPDFImpl Lib;
        Lib.SetMeasurementUnits(C.Units);
        ASSERT_EQ(Lib.DrawSpacedText(C.X, C.Y, C.Spacing, u"AB"), 1);
        const std::string& S = TextContentOf(Lib);
        const size_t First = S.find(C.Tm[0]), Second = S.find(C.Tm[1]);
        ASSERT_NE(First, std::string::npos) << S;
        ASSERT_NE(Second, std::string::npos) << S;
        EXPECT_LT(First, S.find("(A)Tj"));
        EXPECT_LT(S.find("(A)Tj"), Second);
        EXPECT_LT(Second, S.find("(B)Tj"));
    }
    // A character the font lacks keeps its cell; a surrogate pair is one
    // character.
    TVelmoPDFImpl Lib;
    Lib.DrawSpacedText(10, 20, 5, u"A\u4E2D\U0001F600B");
    EXPECT_NE(TextContentOf(Lib).find("1 0 0 1 25 20 Tm\n(B)Tj"), std::string::npos)
        << TextContentOf(Lib);
}

// ---------------------------------------------------------------------------
// Refusals and results

TEST(ApiText, SettersStoreWhatTheyAccept) {
    struct TCase {
        const char* Name;
        std::function<int32_t(TVelmoPDFImpl&)> Call;
        std::function<bool(const TPDFPainter&)> Holds;
    };
    const TCase Cases[] = {
        {"align 9", [](TVelmoPDFImpl& L) { return L.SetTextAlign(9); },
         [](const TPDFPainter& P) { return P.FTextAlign == paLeft; }},
        {"align -1", [](TVelmoPDFImpl& L) { return L.SetTextAlign(-1); },
         [](const TPDFPainter& P) { return P.FTextAlign == paLeft; }},
        {"align 5", [](TVelmoPDFImpl& L) { return L.SetTextAlign(5); },
         [](const TPDFPainter& P) { return P.FTextAlign == paLastJustified; }},
        {"align 2", [](TVelmoPDFImpl& L) { return L.SetTextAlign(2); },
         [](const TPDFPainter& P) { return P.FTextAlign == paRight; }},
        {"underline -1", [](TVelmoPDFImpl& L) { return L.SetTextUnderline(-1); },
         [](const TPDFPainter& P) { return P.FTextUnderline == usNone; }},
        {"underline 4", [](TVelmoPDFImpl& L) { return L.SetTextUnderline(4); },
         [](const TPDFPainter& P) { return P.FTextUnderline == usOver; }},
        {"underline 5", [](TVelmoPDFImpl& L) { return L.SetTextUnderline(5); },
         [](const TPDFPainter& P) { return P.FTextUnderline == usNone; }},
        {"highlight 2", [](TVelmoPDFImpl& L) { return L.SetTextHighlight(2); },
         [](const TPDFPainter& P) { return P.FTextHighlight == hsRounded; }},
        {"highlight 3", [](TVelmoPDFImpl& L) { return L.SetTextHighlight(3); },
         [](const TPDFPainter& P) { return P.FTextHighlight == hsNone; }},
        {"mode 9", [](TVelmoPDFImpl& L) { return L.SetTextMode(9); },
         [](const TPDFPainter& P) { return P.TextMode == 0; }},
        {"mode 7", [](TVelmoPDFImpl& L) { return L.SetTextMode(7); },
         [](const TPDFPainter& P) { return P.TextMode == 7; }},
        {"size 0", [](TVelmoPDFImpl& L) { return L.SetTextSize(0); },
         [](const TPDFPainter& P) { return P.FTextSize == 1; }},
        {"size -5", [](TVelmoPDFImpl& L) { return L.SetTextSize(-5); },
         [](const TPDFPainter& P) { return P.FTextSize == 1; }},
        {"size 14.5", [](TVelmoPDFImpl& L) { return L.SetTextSize(14.5); },
         [](const TPDFPainter& P) { return P.FTextSize == 14.5; }},
        {"colour", [](TVelmoPDFImpl& L) { return L.SetTextColor(1, 0, 0.5); },
         [](const TPDFPainter& P) {
             return P.FontColorLine == "1 0 0.5 rg" && P.UnderlineColorLine == "1 0 0.5 RG";
         }},
        {"cmyk", [](TVelmoPDFImpl& L) { return L.SetTextColorCMYK(0, 1, 0, 0.5); },
         [](const TPDFPainter& P) { return P.FontColorLine == "0 1 0 0.5 k"; }},
        {"underline colour", [](TVelmoPDFImpl& L) { return L.SetTextUnderlineColor(0, 0, 1); },
         [](const TPDFPainter& P) { return P.UnderlineColorLine == "0 0 1 RG"; }},
        {"highlight cmyk", [](TVelmoPDFImpl& L) { return L.SetTextHighlightColorCMYK(1, 0, 0, 0); },
         [](const TPDFPainter& P) { return P.HighlightColorLine == "1 0 0 0 k"; }},
        {"underline dash", [](TVelmoPDFImpl& L) { return L.SetTextUnderlineDash(3, 2); },
         [](const TPDFPainter& P) {
             return P.UnderlineDashOn == 3 && P.UnderlineDashOff == 2 &&
                    P.UnderlineCustomDash.empty();
         }},
        {"custom dash", [](TVelmoPDFImpl& L) { return L.SetTextUnderlineCustomDash(u"4 1", 2); },
         [](const TPDFPainter& P) { return P.UnderlineCustomDash == "[ 4 1 ] 2 d"; }},
        {"underline width", [](TVelmoPDFImpl& L) { return L.SetTextUnderlineWidth(2.5); },
         [](const TPDFPainter& P) { return P.FUnderlineWidth == 2.5; }},
        {"underline distance", [](TVelmoPDFImpl& L) { return L.SetTextUnderlineDistance(1.5); },
         [](const TPDFPainter& P) { return P.FUnderlineDistance == 1.5; }},
        {"clear",
         [](TVelmoPDFImpl& L) {
             L.SetTextColor(1, 0, 0);
             L.SetTextAlign(2);
             return L.ClearTextFormatting();
         },
         [](const TPDFPainter& P) {
             return P.FontColorLine == "0 0 0 rg" && P.FTextAlign == paLeft;
         }},
    };
    for (const TCase& C : Cases) {
        TVelmoPDFImpl Lib;
        Lib.SetTextAlign(1);
        Lib.SetTextUnderline(1);
        Lib.SetTextHighlight(1);
        Lib.SetTextMode(2);
        EXPECT_EQ(C.Call(Lib), 1) << C.Name;
        EXPECT_TRUE(C.Holds(TextPainterOf(Lib))) << C.Name;
    }
}

TEST(ApiText, EmptyTextsAndRefusalsDrawNothing) {
    struct TCase {
        const char* Name;
        std::function<int32_t(TVelmoPDFImpl&)> Call;
        int32_t Result;
    };
    const TCase Cases[] = {
        {"DrawText empty", [](TVelmoPDFImpl& L) { return L.DrawText(10, 10, u""); }, 1},
        {"DrawSpacedText empty", [](TVelmoPDFImpl& L) { return L.DrawSpacedText(1, 1, 5, u""); }, 1},
        {"DrawMultiLineText empty",
         [](TVelmoPDFImpl& L) { return L.DrawMultiLineText(1, 1, u"|", u""); }, 1},
        {"DrawWrappedText empty", [](TVelmoPDFImpl& L) { return L.DrawWrappedText(1, 1, 99, u""); }, 1},
        {"AppendText empty", [](TVelmoPDFImpl& L) { return L.AppendText(u""); }, 1},
        {"DrawWrappedText narrow", [](TVelmoPDFImpl& L) { return L.DrawWrappedText(1, 1, 5, u"a"); },
         0},
        {"DrawWrappedText NaN",
         [](TVelmoPDFImpl& L) { return L.DrawWrappedText(1, 1, std::nan(""), u"a"); }, 0},
        {"DrawWrappedText infinite",
         [](TVelmoPDFImpl& L) { return L.DrawWrappedText(1, 1, HUGE_VAL, u"a"); }, 0},
        {"ApplyStyle unknown", [](TVelmoPDFImpl& L) { return L.ApplyStyle(u"none"); }, 0},
        {"RemoveStyle unknown", [](TVelmoPDFImpl& L) { return L.RemoveStyle(u"none"); }, 0},
        {"SetTextShader unknown", [](TVelmoPDFImpl& L) { return L.SetTextShader(u"none"); }, 0},
        {"SetTextColorSep unknown", [](TVelmoPDFImpl& L) { return L.SetTextColorSep(u"none", 1); }, 0},
    };
    for (const TCase& C : Cases) {
        TVelmoPDFImpl Lib;
        Lib.AddStandardFont(4);
        TextPainterOf(Lib).FSourceStream.clear();
        const std::string Colours =
            TextPainterOf(Lib).FontColorLine + TextPainterOf(Lib).UnderlineColorLine;
        EXPECT_EQ(C.Call(Lib), C.Result) << C.Name;
        EXPECT_EQ(TextContentOf(Lib), "") << C.Name;
        EXPECT_EQ(TextPainterOf(Lib).FontColorLine + TextPainterOf(Lib).UnderlineColorLine, Colours)
            << C.Name;
    }
}

TEST(ApiText, MeasurementsOfTheSelectedFont) {
    TVelmoPDFImpl Lib;
    Lib.SetMeasurementUnits(2);  // inches
    const TPDFPainter& P = TextPainterOf(Lib);
    EXPECT_DOUBLE_EQ(Lib.GetTextWidth(u"AB"), (kHelvA + kHelvB) * 12 / 1000 / 72);
    for (int32_t Edge : {1, 2, 3, 4})
        EXPECT_DOUBLE_EQ(Lib.GetTextBound(Edge), P.TextBound(Edge) / 72) << Edge;
    EXPECT_NE(Lib.GetTextBound(2), 0);
    EXPECT_EQ(Lib.GetTextBound(0), 0);
    EXPECT_EQ(Lib.GetTextBound(5), 0);
    EXPECT_DOUBLE_EQ(Lib.GetTextHeight(), (Lib.GetTextBound(2) - Lib.GetTextBound(4)));
    EXPECT_DOUBLE_EQ(Lib.GetTextAscent(), P.TextAscent() / 72);
    EXPECT_DOUBLE_EQ(Lib.GetTextDescent(), P.TextDescent() / 72);
    EXPECT_LT(Lib.GetTextDescent(), 0);
    // A character Helvetica lacks is measured as the space drawn in its
    // place, and the caller is told; "?" is measured as itself.
    const double Missing = Lib.GetTextWidth(u"A\u4E2DB");
    EXPECT_EQ(Lib.LastErrorCode(), 701);
    EXPECT_DOUBLE_EQ(Missing, Lib.GetTextWidth(u"A B"));
    EXPECT_EQ(Lib.LastErrorCode(), 0);
    EXPECT_GT(Lib.GetTextWidth(u"?"), 0);
}

TEST(ApiText, MultiLineTextKeepsDelimitersAndDrawsMissingCharactersAsSpaces) {
    TVelmoPDFImpl Lib;
    ASSERT_EQ(Lib.DrawMultiLineText(10, 700, u"|", u"a\u4E2D|b|\u4E2Dc"), 1);
    EXPECT_EQ(Lib.LastErrorCode(), 701);
    const std::string& S = TextContentOf(Lib);
    EXPECT_EQ(ShownTextLines(S), 3u) << S;
    EXPECT_NE(S.find("(a )"), std::string::npos) << S;
    EXPECT_NE(S.find("(b)"), std::string::npos) << S;
    EXPECT_NE(S.find("( c)"), std::string::npos) << S;
    // A delimiter of two characters stays whole too.
    TVelmoPDFImpl Two;
    ASSERT_EQ(Two.DrawMultiLineText(10, 700, u"\r\n", u"x\r\n\u4E2D\r\ny"), 1);
    EXPECT_EQ(ShownTextLines(TextContentOf(Two)), 3u) << TextContentOf(Two);
}

TEST(ApiText, AppendTextContinuesWhereTheRunEnded) {
    TVelmoPDFImpl Lib;
    Lib.SetTextAlign(2);  // appending is always left-aligned
    Lib.DrawText(100, 700, u"a");
    ASSERT_EQ(Lib.AppendText(u"b"), 1);
    // The right-aligned "a" starts at 100 - 6.672 and ends at 100.
    EXPECT_NE(TextContentOf(Lib).find("1 0 0 1 100 700 Tm\n(b)Tj"), std::string::npos)
        << TextContentOf(Lib);
    EXPECT_EQ(TextPainterOf(Lib).FTextAlign, paRight);
    // A space of 0.5 text heights moves the next run on.
    const double Height = TextPainterOf(Lib).TextHeight();
    const double Before = TextPainterOf(Lib).FLastX;
    ASSERT_EQ(Lib.AppendSpace(0.5), 1);
    EXPECT_DOUBLE_EQ(TextPainterOf(Lib).FLastX, Before + Height * 0.5);
}

// ---------------------------------------------------------------------------
// The narrowest box: drawing refuses narrower than one "W", measuring also
// at exactly one "W"

TEST(ApiText, MinimalWidthComparisonsAtTheWidthOfW) {
    for (int32_t Units : {0, 1, 2}) {
        TVelmoPDFImpl Lib;
        Lib.SetMeasurementUnits(Units);
        const double W = Lib.GetTextWidth(u"W");
        ASSERT_DOUBLE_EQ(W, kHelvW * 12 / 1000 * Lib.FSelDoc->FScale);
        const std::u16string Text = u"W W";
        // Measuring: refused at W, answered just above.
        EXPECT_EQ(Lib.GetWrappedTextLineCount(W, Text), 0) << Units;
        EXPECT_EQ(Lib.GetWrappedTextHeight(W, Text), 0) << Units;
        EXPECT_EQ(Lib.GetWrappedText(W, u"|", Text), u"") << Units;
        EXPECT_EQ(Lib.GetWrappedTextBreakString(W, u"|", Text), u"") << Units;
        const double Above = W * (1 + 1e-9);
        EXPECT_EQ(Lib.GetWrappedTextLineCount(Above, Text), 2) << Units;
        EXPECT_EQ(Lib.GetWrappedText(Above, u"|", Text), u"W|W|") << Units;
        EXPECT_GT(Lib.GetWrappedTextHeight(Above, Text), 0) << Units;
        // Drawing: refused below W, drawn at W.
        EXPECT_EQ(Lib.DrawWrappedText(10, 700, W * (1 - 1e-9), Text), 0) << Units;
        EXPECT_EQ(ShownTextLines(TextContentOf(Lib)), 0u) << Units;
        EXPECT_EQ(Lib.DrawWrappedText(10, 700, W, Text), 1) << Units;
        EXPECT_EQ(ShownTextLines(TextContentOf(Lib)), 2u) << Units << "\n" << TextContentOf(Lib);
    }
}

TEST(ApiText, WrappedLineCountMatchesTheLinesDrawn) {
    const std::u16string Texts[] = {
        u"one two three four five six seven eight nine ten",
        u"first\r\nsecond line that is long enough to wrap twice over\r\n\r\nlast",
        u"\u4E2D\u4E2D\u4E2D words \u4E2D that Helvetica cannot show \u4E2D are dropped",
        u"Averyveryverylongwordthatmustbecut and more",
    };
    for (const std::u16string& T : Texts)
        for (double Width : {40.0, 90.0, 300.0}) {
            TVelmoPDFImpl Lib;
            const int32_t Count = Lib.GetWrappedTextLineCount(Width, T);
            ASSERT_EQ(Lib.DrawWrappedText(10, 700, Width, T), 1);
            EXPECT_EQ(size_t(Count), ShownTextLines(TextContentOf(Lib))) << Width << "\n"
                                                                         << TextContentOf(Lib);
        }
}

TEST(ApiText, BreakStringSeparatesWrappedLines) {
    TVelmoPDFImpl Lib;
    EXPECT_EQ(Lib.GetWrappedText(500, u"|", u"a\r\nb"), u"a|b|");
    ASSERT_EQ(Lib.SetBreakString(u"#"), 1);
    EXPECT_EQ(Lib.FSelDoc->BreakString, u"#");
    EXPECT_EQ(Lib.GetWrappedText(500, u"|", u"a#b#c"), u"a|b|c|");
    EXPECT_EQ(Lib.GetWrappedTextLineCount(500, u"a#b#c"), 3);
    // Filtering keeps the break string, also when Helvetica lacks what it
    // separates (which stays as the no-break space drawn in its place).
    EXPECT_EQ(Lib.GetWrappedText(500, u"|", u"a#\u4E2D#c"), u"a|\u00A0|c|");
}

// ---------------------------------------------------------------------------
// Error codes

TEST(ApiText, MeasuringClearsTheErrorCodeDrawingLeavesIt) {
    // Through the public class, whose forwarders clear the code of the
    // methods that clear it.
    TVelmoPDF Lib;
    ASSERT_EQ(Lib.SetPDFAMode(2), 1);
    struct TCase {
        const char* Name;
        std::function<void(TVelmoPDF&)> Call;
        int32_t Code;
    };
    const TCase Cases[] = {
        {"GetTextWidth", [](TVelmoPDF& L) { L.GetTextWidth(u"a"); }, 0},
        {"GetTextHeight", [](TVelmoPDF& L) { L.GetTextHeight(); }, 0},
        {"GetTextAscent", [](TVelmoPDF& L) { L.GetTextAscent(); }, 0},
        {"GetTextDescent", [](TVelmoPDF& L) { L.GetTextDescent(); }, 0},
        {"GetTextBound", [](TVelmoPDF& L) { L.GetTextBound(1); }, 0},
        {"DrawWrappedText", [](TVelmoPDF& L) { L.DrawWrappedText(1, 700, 99, u"a"); }, 601},
        {"GetWrappedTextLineCount", [](TVelmoPDF& L) { L.GetWrappedTextLineCount(99, u"a"); }, 601},
        {"DrawText", [](TVelmoPDF& L) { L.DrawText(1, 700, u"a"); }, 601},
    };
    for (const TCase& C : Cases) {
        ASSERT_EQ(Lib.SetTextColorCMYK(0, 0, 0, 1), 0);
        C.Call(Lib);
        EXPECT_EQ(Lib.LastErrorCode(), C.Code) << C.Name;
    }
}

// ---------------------------------------------------------------------------
// PDF/A

TEST(ApiText, PDFAModesRefuseDeviceCMYKSeparationsAndShaders) {
    struct TCase {
        const char* Name;
        std::function<int32_t(TVelmoPDFImpl&)> Call;
    };
    const TCase Cases[] = {
        {"SetTextColorCMYK", [](TVelmoPDFImpl& L) { return L.SetTextColorCMYK(0, 0, 0, 1); }},
        {"SetTextUnderlineColorCMYK",
         [](TVelmoPDFImpl& L) { return L.SetTextUnderlineColorCMYK(0, 0, 0, 1); }},
        {"SetTextHighlightColorCMYK",
         [](TVelmoPDFImpl& L) { return L.SetTextHighlightColorCMYK(0, 0, 0, 1); }},
        {"SetTextColorSep", [](TVelmoPDFImpl& L) { return L.SetTextColorSep(u"Spot", 1); }},
        {"SetTextUnderlineColorSep",
         [](TVelmoPDFImpl& L) { return L.SetTextUnderlineColorSep(u"Spot", 1); }},
        {"SetTextHighlightColorSep",
         [](TVelmoPDFImpl& L) { return L.SetTextHighlightColorSep(u"Spot", 1); }},
        {"SetTextShader", [](TVelmoPDFImpl& L) { return L.SetTextShader(u"Sh"); }},
    };
    for (int32_t Mode : {1, 2}) {
        for (const TCase& C : Cases) {
            TVelmoPDFImpl Lib;
            TPDFDocument& Doc = *Lib.FSelDoc;
            // The records exist: only the mode refuses them.
            const int32_t Num = Doc.CreateNewObject();
            Doc.SetObjectSource(Num,
                                "[/Separation /Spot /DeviceGray << /FunctionType 2 /Domain "
                                "[0 1] /C0 [1] /C1 [0] /N 1 >>]");
            Doc.FSeparationColors.push_back(
                {"Spot", "VelmoPDFCS1", Doc.Structure()->NewIndirectRef(Num, 0)});
            auto Sh = std::make_unique<TPDFShader>();
            Sh->ShaderName = "Sh";
            Sh->CSName = "VelmoPDFSh1";
            Sh->CS = Doc.NewEmptyDictRef();
            Doc.FShaders.push_back(std::move(Sh));
            if (Mode == 2)
                ASSERT_TRUE(Doc.SetPDFAMode(2));
            else
                Doc.FPDFAMode = 1;  // read from files; the document sets only mode 2
            const TPDFPainter& P = TextPainterOf(Lib);
            const std::string Before =
                P.FontColorLine + P.UnderlineColorLine + P.HighlightColorLine;
            EXPECT_EQ(C.Call(Lib), 0) << Mode << " " << C.Name;
            EXPECT_EQ(Lib.LastErrorCode(), 601) << Mode << " " << C.Name;
            EXPECT_EQ(P.FontColorLine + P.UnderlineColorLine + P.HighlightColorLine, Before)
                << C.Name;
            // RGB colours stay allowed.
            EXPECT_EQ(Lib.SetTextColor(0, 0, 1), 1);
            EXPECT_EQ(Lib.LastErrorCode(), 0);
            // Without the mode the same call is accepted.
            Doc.FPDFAMode = 0;
            EXPECT_EQ(C.Call(Lib), 1) << C.Name;
            EXPECT_EQ(Lib.LastErrorCode(), 0) << C.Name;
        }
    }
}

// ---------------------------------------------------------------------------
// Separation colours and shaders the document defined

// A document with two separation colours, Helvetica selected and no
// content yet.
struct TColourDoc {
    TColourDoc() {
        TPDFDocument& Doc = *Lib.FSelDoc;
        const int32_t Num = Doc.CreateNewObject();
        Doc.SetObjectSource(Num,
                            "[/Separation /Spot#20Blue /DeviceCMYK << /FunctionType 2 "
                            "/Domain [0 1] /C0 [0 0 0 0] /C1 [1 0.5 0 0] /N 1 >>]");
        Doc.FSeparationColors.push_back(
            {"Spot Blue", "VelmoPDFCS7", Doc.Structure()->NewIndirectRef(Num, 0)});
        // A colourant whose 8-bit name is what a character outside the code
        // page turns into.
        Doc.FSeparationColors.push_back(
            {"?", "VelmoPDFCS8", Doc.Structure()->NewIndirectRef(Num, 0)});
        Lib.AddStandardFont(4);
        TextPainterOf(Lib).FSourceStream.clear();
    }
    TPDFObject* PageResource(std::string_view Category, std::string_view Name) {
        auto* Cat = ObjAs<TPDFDictionary>(
            Lib.FSelDoc->PageTree()->Resources()->FindValueByKeyName(Category, true));
        return Cat ? Cat->FindValueByKeyName(Name, false) : nullptr;
    }
    TVelmoPDFImpl Lib;
};

TEST(ApiText, MissingSeparationsChangeNothing) {
    TColourDoc D;
    TVelmoPDFImpl& Lib = D.Lib;
    for (const std::u16string& Name :
         {std::u16string(u"Spot"), std::u16string(u"spot blue"), std::u16string(u"Spot Blue "),
          std::u16string(u"\u0141"), std::u16string(u"")}) {
        const TPDFPainter& P = TextPainterOf(Lib);
        const std::string Before = P.FontColorLine + P.UnderlineColorLine + P.HighlightColorLine;
        EXPECT_EQ(Lib.SetTextColorSep(Name, 1), 0);
        EXPECT_EQ(Lib.SetTextUnderlineColorSep(Name, 1), 0);
        EXPECT_EQ(Lib.SetTextHighlightColorSep(Name, 1), 0);
        EXPECT_EQ(P.FontColorLine + P.UnderlineColorLine + P.HighlightColorLine, Before);
        EXPECT_EQ(D.PageResource("ColorSpace", "VelmoPDFCS7"), nullptr);
        EXPECT_EQ(D.PageResource("ColorSpace", "VelmoPDFCS8"), nullptr);
    }
    EXPECT_EQ(Lib.LastErrorCode(), 0);
}

TEST(ApiText, SeparationEntersThePageAndTheRunPaintsWithIt) {
    struct TCase {
        const char* Name;
        std::function<int32_t(TVelmoPDFImpl&)> Set;
        const char* Line;  // what the drawn run writes
    };
    const TCase Cases[] = {
        {"text", [](TVelmoPDFImpl& L) { return L.SetTextColorSep(u"Spot Blue", 0.5); },
         "/VelmoPDFCS7 cs 0.5 scn\n"},
        {"underline",
         [](TVelmoPDFImpl& L) {
             L.SetTextUnderline(1);
             return L.SetTextUnderlineColorSep(u"Spot Blue", 0.25);
         },
         "/VelmoPDFCS7 CS 0.25 SCN\n"},
        {"highlight",
         [](TVelmoPDFImpl& L) {
             L.SetTextHighlight(1);
             return L.SetTextHighlightColorSep(u"Spot Blue", 0.75);
         },
         "/VelmoPDFCS7 cs 0.75 scn\n"},
    };
    for (const TCase& C : Cases) {
        TColourDoc D;
        TVelmoPDFImpl& Lib = D.Lib;
        ASSERT_EQ(C.Set(Lib), 1) << C.Name;
        auto* Ref = ObjAs<TPDFIndRef>(D.PageResource("ColorSpace", "VelmoPDFCS7"));
        ASSERT_NE(Ref, nullptr) << C.Name;
        EXPECT_EQ(Ref->ObjNum, Lib.FSelDoc->FSeparationColors[0].CS->ObjNum);
        ASSERT_EQ(Lib.DrawText(10, 700, u"Ink"), 1);
        EXPECT_NE(TextContentOf(Lib).find(C.Line), std::string::npos) << C.Name << "\n"
                                                                      << TextContentOf(Lib);
    }
}

TEST(ApiText, ShaderFillsTheTextWithItsPattern) {
    TColourDoc D;
    TVelmoPDFImpl& Lib = D.Lib;
    auto Sh = std::make_unique<TPDFShader>();
    Sh->ShaderName = "Sunset";
    Sh->CSName = "VelmoPDFSh3";
    Sh->CS = Lib.FSelDoc->NewEmptyDictRef();
    Lib.FSelDoc->FShaders.push_back(std::move(Sh));
    EXPECT_EQ(Lib.SetTextShader(u"sunset"), 0);
    EXPECT_EQ(D.PageResource("Pattern", "VelmoPDFSh3"), nullptr);
    ASSERT_EQ(Lib.SetTextShader(u"Sunset"), 1);
    EXPECT_NE(D.PageResource("Pattern", "VelmoPDFSh3"), nullptr);
    Lib.DrawText(10, 700, u"Glow");
    EXPECT_NE(TextContentOf(Lib).find("/Pattern cs /VelmoPDFSh3 scn\n"), std::string::npos)
        << TextContentOf(Lib);
}

// ---------------------------------------------------------------------------
// Rotated text, boxes, fitting and arcs

TEST(ApiText, RotatedTextAndArcRefusals) {
    struct TCase {
        const char* Name;
        std::function<int32_t(TVelmoPDFImpl&)> Call;
        int32_t Result;
        bool Draws;
    };
    const TCase Cases[] = {
        {"rotated empty", [](TVelmoPDFImpl& L) { return L.DrawRotatedText(10, 10, 45, u""); }, 0,
         false},
        {"rotated 360", [](TVelmoPDFImpl& L) { return L.DrawRotatedText(10, 10, 360, u"a"); }, 1, true},
        {"rotated 0", [](TVelmoPDFImpl& L) { return L.DrawRotatedText(10, 10, 0, u"a"); }, 1, true},
        {"rotated -1", [](TVelmoPDFImpl& L) { return L.DrawRotatedText(10, 10, -1, u"a"); }, 0, false},
        {"rotated 360.5", [](TVelmoPDFImpl& L) { return L.DrawRotatedText(10, 10, 360.5, u"a"); }, 0,
         false},
        {"rotated NaN", [](TVelmoPDFImpl& L) { return L.DrawRotatedText(10, 10, std::nan(""), u"a"); },
         0, false},
        {"rotated lines empty",
         [](TVelmoPDFImpl& L) { return L.DrawRotatedMultiLineText(10, 10, 90, u"|", u""); }, 0, false},
        {"rotated lines 400",
         [](TVelmoPDFImpl& L) { return L.DrawRotatedMultiLineText(10, 10, 400, u"|", u"a|b"); }, 0,
         false},
        {"rotated lines",
         [](TVelmoPDFImpl& L) { return L.DrawRotatedMultiLineText(10, 10, 90, u"|", u"a|b"); }, 1,
         true},
        {"arc empty", [](TVelmoPDFImpl& L) { return L.DrawTextArc(100, 100, 50, 0, u"", 0); }, 0,
         false},
        {"arc options 2", [](TVelmoPDFImpl& L) { return L.DrawTextArc(100, 100, 50, 0, u"ab", 2); }, 0,
         false},
        {"arc options -1", [](TVelmoPDFImpl& L) { return L.DrawTextArc(100, 100, 50, 0, u"ab", -1); },
         0, false},
        {"arc options 1", [](TVelmoPDFImpl& L) { return L.DrawTextArc(100, 100, 50, 0, u"ab", 1); }, 1,
         true},
    };
    for (const TCase& C : Cases) {
        TVelmoPDFImpl Lib;
        Lib.AddStandardFont(4);
        TextPainterOf(Lib).FSourceStream.clear();
        EXPECT_EQ(C.Call(Lib), C.Result) << C.Name;
        EXPECT_EQ(ShownTextLines(TextContentOf(Lib)) > 0, C.Draws) << C.Name << "\n"
                                                                   << TextContentOf(Lib);
    }
}

TEST(ApiText, RotatedTextTurnsAboutTheConvertedPoint) {
    struct TCase {
        int32_t Units, Origin;
        const char* Line;
    };
    const TCase Cases[] = {
        {0, 0, "0 1 -1 0  72 144 cm"},
        {2, 0, "0 1 -1 0  72 144 cm"},
        {2, 1, "0 1 -1 0  72 648 cm"},
    };
    for (const TCase& C : Cases) {
        TVelmoPDFImpl Lib;
        Lib.SetMeasurementUnits(C.Units);
        Lib.SetOrigin(C.Origin);
        const double X = C.Units == 2 ? 1 : 72, Y = C.Units == 2 ? 2 : 144;
        ASSERT_EQ(Lib.DrawRotatedText(X, Y, 90, u"a"), 1);
        EXPECT_NE(TextContentOf(Lib).find(C.Line), std::string::npos) << TextContentOf(Lib);
        // The multi-line form turns about the same point.
        TextPainterOf(Lib).FSourceStream.clear();
        ASSERT_EQ(Lib.DrawRotatedMultiLineText(X, Y, 90, u"|", u"a|b"), 1);
        EXPECT_NE(TextContentOf(Lib).find(C.Line), std::string::npos) << TextContentOf(Lib);
        EXPECT_EQ(ShownTextLines(TextContentOf(Lib)), 2u) << TextContentOf(Lib);
    }
}

TEST(ApiText, BoxOptionsAndTheNarrowestBox) {
    struct TCase {
        const char* Name;
        std::function<int32_t(TVelmoPDFImpl&, double W)> Call;
        int32_t Result;  // -1: the number of lines the box holds
    };
    // Five short lines; the box is three lines high.
    const std::u16string Five = u"one\r\ntwo\r\nthree\r\nfour\r\nfive";
    const TCase Cases[] = {
        {"box 0", [&](TVelmoPDFImpl& L, double W) { return L.DrawTextBox(10, 700, 100, W, Five, 0); },
         3},
        {"box 6", [&](TVelmoPDFImpl& L, double W) { return L.DrawTextBox(10, 700, 100, W, Five, 6); },
         0},
        {"box -1", [&](TVelmoPDFImpl& L, double W) { return L.DrawTextBox(10, 700, 100, W, Five, -1); },
         0},
        {"box 4", [&](TVelmoPDFImpl& L, double W) { return L.DrawTextBox(10, 700, 100, W, Five, 4); },
         1},
        {"box narrow",
         [&](TVelmoPDFImpl& L, double W) {
             return L.DrawTextBox(10, 700, L.GetTextWidth(u"W") * 0.99, W, Five, 0);
         },
         0},
        {"box at W",
         [&](TVelmoPDFImpl& L, double W) {
             return L.DrawTextBox(10, 700, L.GetTextWidth(u"W"), W, u"W", 0);
         },
         1},
        {"rotated box 7",
         [&](TVelmoPDFImpl& L, double W) { return L.DrawRotatedTextBox(10, 700, 100, W, 30, Five, 7); },
         0},
        {"rotated box 1",
         [&](TVelmoPDFImpl& L, double W) { return L.DrawRotatedTextBox(10, 700, 100, W, 30, Five, 1); },
         3},
        {"rotated box ex 2",
         [&](TVelmoPDFImpl& L, double W) {
             return L.DrawRotatedTextBoxEx(10, 700, 100, W, 30, Five, 2, 2, 5, 2);
         },
         3},
        {"rotated box ex 9",
         [&](TVelmoPDFImpl& L, double W) {
             return L.DrawRotatedTextBoxEx(10, 700, 100, W, 30, Five, 9, 1, 0, 0);
         },
         0},
        {"matrix box",
         [&](TVelmoPDFImpl& L, double W) {
             return L.DrawTextBoxMatrix(100, W, Five, 1, 1, 0, 0, 1, 10, 600);
         },
         3},
        {"matrix box narrow",
         [&](TVelmoPDFImpl& L, double W) {
             return L.DrawTextBoxMatrix(1, W, Five, 1, 1, 0, 0, 1, 10, 600);
         },
         0},
    };
    for (const TCase& C : Cases) {
        TVelmoPDFImpl Lib;
        Lib.AddStandardFont(4);
        const double ThreeLines = 3 * Lib.GetTextHeight() + 0.5;
        TextPainterOf(Lib).FSourceStream.clear();
        const int32_t Lines = C.Call(Lib, ThreeLines);
        EXPECT_EQ(Lines, C.Result) << C.Name;
        EXPECT_EQ(ShownTextLines(TextContentOf(Lib)), size_t(C.Result)) << C.Name << "\n"
                                                                        << TextContentOf(Lib);
    }
}

TEST(ApiText, FitTextBoxOptions) {
    for (int32_t Options : {0, 1, 2, 100, 101, 102, 1000, 1001, 1002}) {
        TVelmoPDFImpl Lib;
        EXPECT_EQ(Lib.FitTextBox(10, 700, 200, 100, u"fit me", Options), 1) << Options;
        EXPECT_GT(ShownTextLines(TextContentOf(Lib)), 0u) << Options;
        EXPECT_EQ(Lib.GetTextSize(), 12) << "the size is restored";
        EXPECT_EQ(Lib.FitRotatedTextBox(10, 700, 200, 100, 15, u"fit me", Options), 1) << Options;
    }
    for (int32_t Options : {-1, 3, 5, 99, 103, 199, 999, 1003, 1100, 1101, 2000}) {
        TVelmoPDFImpl Lib;
        Lib.AddStandardFont(4);
        TextPainterOf(Lib).FSourceStream.clear();
        EXPECT_EQ(Lib.FitTextBox(10, 700, 200, 100, u"fit me", Options), 0) << Options;
        EXPECT_EQ(Lib.FitRotatedTextBox(10, 700, 200, 100, 15, u"fit me", Options), 0) << Options;
        EXPECT_EQ(TextContentOf(Lib), "") << Options;
    }
}

}  // namespace
}  // namespace velmo
