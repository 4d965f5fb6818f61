// Named text styles: what saving keeps of the page painter's settings, what
// applying gives back (line settings only for the modes that stroke glyph
// outlines), exact names, and styles saved without a font.
#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <string>

#include "api/VelmoPDFImpl.h"
#include "content/Painter.h"
#include "document/PageTree.h"
#include "platform/text/AnsiCodePage.h"

namespace velmo {
namespace {

TPDFPainter& StylePainterOf(TVelmoPDFImpl& Lib) {
    return *dynamic_cast<TPDFPainter*>(Lib.FSelDoc->PageTree()->Painter());
}

// Every setting a style holds, as one text.
std::string StyleSettings(const TPDFPainter& P) {
    std::ostringstream S;
    S << P.FSelFont << "|" << P.FTextSize << "|" << P.FontColorLine << "|" << int(P.FTextAlign)
      << "|" << P.FTextScaling << "|" << P.FTextCharSpacing << "|" << P.FTextWordSpacing << "|"
      << P.FTextSpacing << "|" << int(P.FTextHighlight) << "|" << int(P.FTextUnderline) << "|"
      << P.HighlightColorLine << "|" << P.UnderlineColorLine << "|" << P.UnderlineDashOn << "|"
      << P.UnderlineDashOff << "|" << P.TextMode << "|" << P.LineColorLine << "|" << P.LineWidth
      << "|" << P.LineDashLine << "|" << P.FTextRise << "|" << P.FUnderlineWidth << "|"
      << P.FUnderlineDistance << "|" << P.FUseKerning << "|" << P.UnderlineCustomDash;
    return S.str();
}

// Times at 17 points and a value other than the default in every setting.
void SetEveryStyleField(TVelmoPDFImpl& Lib, int32_t Mode) {
    TPDFPainter& P = StylePainterOf(Lib);
    Lib.AddStandardFont(8);
    Lib.SetTextSize(17);
    Lib.SetTextColor(0.2, 0.4, 0.6);
    Lib.SetTextAlign(3);
    Lib.SetTextScaling(80);
    Lib.SetTextCharSpacing(1.5);
    Lib.SetTextWordSpacing(2.5);
    Lib.SetTextSpacing(3.5);
    Lib.SetTextHighlight(2);
    Lib.SetTextUnderline(2);
    Lib.SetTextHighlightColorCMYK(0, 0.1, 0.2, 0.3);
    Lib.SetTextUnderlineColor(0.9, 0.8, 0.7);
    Lib.SetTextUnderlineDash(3, 1);
    Lib.SetTextMode(Mode);
    P.SetLineColor(1, 0, 0);
    P.SetLineWidth(2);
    P.SetLineDash(4, 2);
    Lib.SetTextRise(1.25);
    Lib.SetTextUnderlineWidth(0.8);
    Lib.SetTextUnderlineDistance(0.6);
    Lib.UseKerning(1);
}

// Helvetica at 9 points and the defaults elsewhere, other line settings.
void SetOtherStyleFields(TVelmoPDFImpl& Lib) {
    TPDFPainter& P = StylePainterOf(Lib);
    Lib.AddStandardFont(4);
    Lib.SetTextSize(9);
    Lib.ClearTextFormatting();
    P.SetLineColor(0, 0, 1);
    P.SetLineWidth(0.5);
    P.SetLineDash(std::string_view("[] 0 d"));
    Lib.UseKerning(0);
}

TEST(TextStyles, EveryFieldComesBack) {
    TVelmoPDFImpl Lib;
    SetEveryStyleField(Lib, 5);
    const std::string Saved = StyleSettings(StylePainterOf(Lib));
    const int32_t Times = Lib.SelectedFont();
    ASSERT_EQ(Lib.SaveStyle(u"Body"), 1);
    SetOtherStyleFields(Lib);
    ASSERT_NE(StyleSettings(StylePainterOf(Lib)), Saved);
    ASSERT_EQ(Lib.ApplyStyle(u"Body"), 1);
    EXPECT_EQ(StyleSettings(StylePainterOf(Lib)), Saved);
    // Text is filtered and measured in the font the style gave the page.
    EXPECT_EQ(Lib.SelectedFont(), Times);
    EXPECT_EQ(Lib.FontName(), u"Times-Roman");
    EXPECT_DOUBLE_EQ(Lib.GetTextWidth(u"a"),
                     StylePainterOf(Lib).WideTextWidth(u"a") * Lib.FSelDoc->FScale);
}

TEST(TextStyles, AppliedOnAnotherPageTheFontEntersItsResources) {
    TVelmoPDFImpl Lib;
    SetEveryStyleField(Lib, 0);
    const std::u16string Ref = Lib.FontReference();
    Lib.SaveStyle(u"Body");
    Lib.NewPage();
    Lib.AddStandardFont(4);  // the new page now uses Helvetica only
    ASSERT_EQ(Lib.ApplyStyle(u"Body"), 1);
    auto* Fonts = ObjAs<TPDFDictionary>(
        Lib.FSelDoc->PageTree()->Resources()->FindValueByKeyName("Font", true));
    ASSERT_NE(Fonts, nullptr);
    EXPECT_NE(Fonts->FindValueByKeyName(std::string(Ref.begin(), Ref.end()), false), nullptr);
    Lib.DrawText(10, 700, u"x");
    EXPECT_NE(StylePainterOf(Lib).FSourceStream.find("/" + std::string(Ref.begin(), Ref.end()) +
                                                     " 17 Tf"),
              std::string::npos)
        << StylePainterOf(Lib).FSourceStream;
}

TEST(TextStyles, LineSettingsOnlyForModesThatStrokeGlyphs) {
    for (int32_t Mode = 0; Mode <= 7; ++Mode) {
        TVelmoPDFImpl Lib;
        SetEveryStyleField(Lib, Mode);
        const TPDFPainter& P = StylePainterOf(Lib);
        const std::string StyleLines = P.LineColorLine + P.LineWidthLine + P.LineDashLine;
        Lib.SaveStyle(u"S");
        SetOtherStyleFields(Lib);
        const std::string OtherLines = P.LineColorLine + P.LineWidthLine + P.LineDashLine;
        ASSERT_NE(StyleLines, OtherLines);
        ASSERT_EQ(Lib.ApplyStyle(u"S"), 1);
        const bool Strokes = Mode == 1 || Mode == 2 || Mode == 5 || Mode == 6;
        EXPECT_EQ(P.TextMode, Mode);
        EXPECT_EQ(P.LineColorLine + P.LineWidthLine + P.LineDashLine,
                  Strokes ? StyleLines : OtherLines)
            << "mode " << Mode;
        EXPECT_EQ(P.LineWidth, Strokes ? 2 : 0.5) << "mode " << Mode;
    }
}

TEST(TextStyles, SavedTwiceKeepsOneInItsPlace) {
    TVelmoPDFImpl Lib;
    TPDFDocument& Doc = *Lib.FSelDoc;
    Lib.SetTextSize(10);
    Lib.SaveStyle(u"A");
    Lib.SaveStyle(u"H");
    Lib.SaveStyle(u"B");
    Lib.SetTextSize(20);
    Lib.SetTextColor(1, 0, 0);
    Lib.SaveStyle(u"H");
    ASSERT_EQ(Doc.FStyles.size(), 3u);
    EXPECT_EQ(Doc.FindStyle("A"), 0);
    EXPECT_EQ(Doc.FindStyle("H"), 1);
    EXPECT_EQ(Doc.FindStyle("B"), 2);
    EXPECT_EQ(Doc.FStyles[1].FontSize, 20);
    EXPECT_EQ(Doc.FStyles[1].FontColor, "1 0 0 rg");
    EXPECT_EQ(Doc.FStyles[0].FontSize, 10);
    // The second settings are the ones applied.
    Lib.SetTextSize(5);
    ASSERT_EQ(Lib.ApplyStyle(u"H"), 1);
    EXPECT_EQ(Lib.GetTextSize(), 20);
    // Removing moves the later styles down.
    ASSERT_EQ(Lib.RemoveStyle(u"H"), 1);
    EXPECT_EQ(Doc.FindStyle("B"), 1);
    EXPECT_EQ(Doc.FindStyle("H"), -1);
    EXPECT_EQ(Lib.RemoveStyle(u"H"), 0);
    EXPECT_EQ(Lib.ApplyStyle(u"H"), 0);
}

TEST(TextStyles, NamesAreCaseSensitive) {
    struct TCase {
        const char16_t* Name;
        int32_t Found;
    };
    const TCase Cases[] = {{u"Heading", 1},  {u"heading", 0}, {u"HEADING", 0},
                           {u"Heading ", 0}, {u"Headin", 0},  {u"", 0}};
    for (size_t I = 0; I < std::size(Cases); ++I) {
        const TCase& C = Cases[I];
        TVelmoPDFImpl Lib;
        Lib.SetTextSize(30);
        Lib.SaveStyle(u"Heading");
        Lib.SetTextSize(8);
        EXPECT_EQ(Lib.FSelDoc->FindStyle(WideToAnsi(C.Name)), C.Found ? 0 : -1) << I;
        EXPECT_EQ(Lib.ApplyStyle(C.Name), C.Found) << I;
        // A name not saved changes nothing.
        EXPECT_EQ(Lib.GetTextSize(), C.Found ? 30 : 8) << I;
        EXPECT_EQ(Lib.RemoveStyle(C.Name), C.Found) << I;
        EXPECT_EQ(Lib.FSelDoc->FStyles.size(), C.Found ? 0u : 1u) << I;
    }
}

// A style saved while the painter had no font leaves the painter's font and
// size when applied, and gives back everything else.
TEST(TextStyles, StyleWithoutAFontKeepsThePaintersFont) {
    TVelmoPDFImpl Lib;
    TPDFPainter& P = StylePainterOf(Lib);
    ASSERT_EQ(P.FSelFont, nullptr);
    P.SetTextColor(0, 1, 0);
    P.SetTextMode(1);
    P.SetLineWidth(3);
    Lib.FSelDoc->SaveStyle("Bare");
    ASSERT_EQ(Lib.FSelDoc->FStyles[0].Font, nullptr);
    Lib.AddStandardFont(8);
    Lib.SetTextSize(15);
    TPDFFontBase* Times = P.FSelFont;
    P.ClearTextFormatting();
    P.SetLineWidth(1);
    ASSERT_EQ(Lib.ApplyStyle(u"Bare"), 1);
    EXPECT_EQ(P.FSelFont, Times);
    EXPECT_EQ(P.FTextSize, 15);
    EXPECT_EQ(Lib.FontName(), u"Times-Roman");
    EXPECT_EQ(P.FontColorLine, "0 1 0 rg");
    EXPECT_EQ(P.TextMode, 1);
    EXPECT_EQ(P.LineWidth, 3);
    // It draws in the font it kept.
    ASSERT_EQ(Lib.DrawText(10, 700, u"x"), 1);
    EXPECT_NE(P.FSourceStream.find(" 15 Tf"), std::string::npos) << P.FSourceStream;
    // Applied before any font exists, it selects none.
    TVelmoPDFImpl Fresh;
    Fresh.FSelDoc->SaveStyle("Bare");
    EXPECT_EQ(Fresh.ApplyStyle(u"Bare"), 1);
    EXPECT_EQ(StylePainterOf(Fresh).FSelFont, nullptr);
    EXPECT_EQ(Fresh.SelectedFont(), 0);
}

// A style without a custom underline dash keeps underlines as it saved
// them: solid stays solid, dashed keeps its lengths, custom comes back.
TEST(TextStyles, UnderlineDashesComeBackAsSaved) {
    struct TCase {
        const char* Name;
        double On, Off;
        const char16_t* Custom;  // nil: none
        const char* DashLine;    // what the underline of a run writes
    };
    const TCase Cases[] = {
        {"solid", 0, 0, nullptr, "[] 0 d\n"},
        {"dashed", 3, 1, nullptr, "[ 3 1 ] 0 d\n"},
        {"custom", 0, 0, u"5 2", "[ 5 2 ] 1 d\n"},
    };
    for (const TCase& C : Cases) {
        TVelmoPDFImpl Lib;
        TPDFPainter& P = StylePainterOf(Lib);
        Lib.AddStandardFont(4);  // selecting a font resets the underline width
        Lib.SetTextUnderline(1);
        Lib.SetTextUnderlineWidth(1);
        Lib.SetTextUnderlineDash(C.On, C.Off);
        if (C.Custom) Lib.SetTextUnderlineCustomDash(C.Custom, 1);
        Lib.SaveStyle(u"U");
        Lib.SetTextUnderlineCustomDash(u"9 9", 0);
        ASSERT_EQ(Lib.ApplyStyle(u"U"), 1);
        EXPECT_EQ(P.UnderlineCustomDash, C.Custom ? "[ 5 2 ] 1 d" : "") << C.Name;
        P.FSourceStream.clear();
        Lib.DrawText(10, 700, u"under");
        EXPECT_NE(P.FSourceStream.find(C.DashLine), std::string::npos) << C.Name << "\n"
                                                                       << P.FSourceStream;
    }
}

}  // namespace
}  // namespace velmo
