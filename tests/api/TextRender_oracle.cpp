// Pages of text written with a Liberation Sans subset through every text
// operation of the content writer (runs with every alignment, mode and
// decoration, wrapped and multi-line blocks with every alignment, boxes,
// fits, combs, matrix and rotated boxes, rotated, arc and spaced text),
// each rendered by us and judged against the peers' renders.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "api/VelmoPDFImpl.h"
#include "content/Painter.h"
#include "document/PageTree.h"
#include "tests/support/RenderSupport.h"
#include "tests/support/TestSupport.h"

namespace velmo {
namespace {

const std::u16string kParagraph =
    u"Text set in a column wraps at the words that fit; a long word such as "
    u"Verfassungsbeschwerdeverfahren is cut where it must. Accents: \u00E9t\u00E9, "
    u"\u00C5ngstr\u00F6m, \u0141\u00F3d\u017A.";

// Every character the pages use, for the subset.
std::u16string AllCharacters() {
    std::u16string S = kParagraph;
    for (char16_t C = 0x20; C < 0x7F; ++C) S += C;
    return S;
}

using TPageWriter = std::function<void(TPDFPainter&)>;

struct TPage {
    const char* Name;
    const char* Words;  // words the page must give back, so it is not blank
    TPageWriter Write;
};

const std::vector<TPage>& Pages() {
    static const std::vector<TPage> P = {
        {"runs", "Underlined text",
         [](TPDFPainter& P) {
             double Y = 750;
             for (TPDFAlignment A : {paLeft, paCenter, paRight}) {
                 P.FTextAlign = A;
                 P.DrawWideText(A == paLeft ? 40 : A == paCenter ? 300 : 560, Y, u"Aligned run");
                 Y -= 24;
             }
             P.FTextAlign = paLeft;
             for (int Mode : {0, 1, 2, 4, 5, 6}) {
                 P.SetTextMode(Mode);
                 P.SetLineColor(0.8, 0.1, 0.1);
                 P.SetLineWidth(0.4);
                 P.DrawWideText(40 + 90 * (Mode % 3), Y, u"Mode " + std::u16string(1, u'0' + Mode));
                 if (Mode % 3 == 2) Y -= 24;
             }
             P.SetTextMode(0);
             for (TPDFUnderlineStyle U : {usSingle, usDouble, usStrikeout, usOver}) {
                 P.FTextUnderline = U;
                 P.DrawWideText(40, Y, u"Underlined text");
                 Y -= 26;
             }
             P.FTextUnderline = usNone;
             P.SetHighlightColor(1, 1, 0);
             for (TPDFHighlightStyle H : {hsSquare, hsRounded}) {
                 P.FTextHighlight = H;
                 P.DrawWideText(40, Y, u"Highlighted text");
                 Y -= 26;
             }
             P.FTextHighlight = hsNone;
             P.SetTextCharSpacing(2);
             P.DrawWideText(40, Y, u"Character spacing");
             P.SetTextCharSpacing(0);
             P.SetTextWordSpacing(6);
             P.DrawWideText(300, Y, u"Word spacing here");
             P.SetTextWordSpacing(0);
             Y -= 26;
             P.SetTextScaling(70);
             P.DrawWideText(40, Y, u"Scaled to seventy");
             P.SetTextScaling(100);
             P.SetTextRise(4);
             P.DrawWideText(300, Y, u"Raised");
             P.SetTextRise(0);
             P.AppendText(u" and appended");
             P.SetTextColor(0.1, 0.3, 0.7);
             P.DrawWideText(40, Y - 26, u"Coloured text");
             P.SetTextColor(0, 0, 0);
         }},
        {"blocks", "Second line",
         [](TPDFPainter& P) {
             double Y = 760;
             for (TPDFAlignment A : {paLeft, paCenter, paRight, paJustified, paForceJustified,
                                     paLastJustified}) {
                 P.FTextAlign = A;
                 P.DrawWrappedWideText(40, Y, 250, kParagraph, u"\r\n");
                 Y -= 1 + P.GetWrappedWideTextHeight(250, kParagraph, u"\r\n") + 12;
                 if (Y < 200) break;
             }
             P.FTextAlign = paLeft;
             P.DrawMultiLineWideText(320, 740, u"\r\n", u"First line\r\nSecond line\r\n\r\nFourth", 0);
             P.FTextAlign = paRight;
             P.DrawMultiLineWideText(560, 680, u"\r\n", u"Right\r\naligned lines", 0);
             P.FTextAlign = paLeft;
         }},
        {"boxes", "A box placed by a matrix",
         [](TPDFPainter& P) {
             for (int Options = 0; Options < 6; ++Options) {
                 const double L = 40 + 180 * (Options % 3), T = 760 - 130 * (Options / 3);
                 P.Rectangle(L, T, 160, 110, false, true);
                 P.DrawWideTextBox(L, T, 160, 110, kParagraph, Options, u"\r\n");
             }
             P.Rectangle(40, 530, 200, 80, false, true);
             P.FitWideTextBox(40, 530, 200, 80, kParagraph, 1000, u"\r\n");
             P.Rectangle(300, 530, 200, 40, false, true);
             P.FitWideTextBox(300, 530, 200, 40, u"Verfassungsbeschwerde", 101, u"\r\n");
             P.Rectangle(40, 420, 250, 30, false, true);
             P.WideComb(40, 420, 250, 30, u"12345", 10);
             P.DrawWideTextBoxMatrix(150, 60, u"A box placed by a matrix", 0, u"\r\n", 150, 0, 0,
                                     60, 330, 360);
             P.DrawRotatedWideTextBox(120, 300, 160, 80, 30, kParagraph, 1, u"\r\n");
             P.DrawRotatedWideTextBoxEx(380, 300, 160, 80, -20, kParagraph, 0, u"\r\n", 2, 8,
                                        false, true);
         }},
        {"turned", "Upright",
         [](TPDFPainter& P) {
             P.DrawRotatedWideText(100, 600, 45, u"Turned by forty-five");
             P.DrawRotatedWideText(400, 560, 90, u"Upright");
             P.DrawRotatedMultiLineWideText(300, 400, -30, u"\r\n", u"Two lines\r\nturned");
             P.DrawWideTextArc(300, 200, 100, 270, u"Text along an arc of a circle", 0);
             P.DrawWideTextArc(300, 200, 70, 90, u"and below it", 1);
             const double Adv[] = {12, 14, 16, 18, 20, 22, 24};
             P.DrawSpacedText(40, 740, 0, u"Spaced!", Adv);
             P.DrawSpacedText(300, 720, 150, u"Spaced at an angle", {});
         }},
    };
    return P;
}

TEST(oracle, text_render) {
    for (const char* Tool : {"mutool", "pdftoppm"})
        VPL_REQUIRE_TOOL(Tool);
    vpltest::TempDir Dir;
    vpltest::TRenderCache Cache;
    // Everything is drawn inside the library's default page of 612 x 792.
    for (const auto& [Name, Words, Write] : Pages()) {
        SCOPED_TRACE(Name);
        TVelmoPDFImpl Lib;
        ASSERT_NE(Lib.AddTrueTypeSubsettedFont(u"Arial", AllCharacters(), 0), 0);
        auto* P = dynamic_cast<TPDFPainter*>(Lib.FSelDoc->PageTree()->Painter());
        ASSERT_NE(P, nullptr);
        P->SelectFont(Lib.FSelDoc->Font(Lib.FSelDoc->FontCount() - 1), 13);
        Write(*P);
        const auto File = Dir / (std::string(Name) + ".pdf");
        ASSERT_EQ(Lib.SaveToFile(File.u16string()), 1);
        const auto Check = vpltest::RunCommand({"qpdf", "--check", File.string()});
        EXPECT_EQ(Check.exitCode, 0) << Check.out << Check.err;
        const auto Text = vpltest::RunCommand({"pdftotext", File.string(), "-"});
        EXPECT_NE(Text.out.find(Words), std::string::npos) << Text.out;
        vpltest::ExpectPageAgreesWithPeers(Cache, File, 72, std::string("text_render-") + Name);
    }
}

}  // namespace
}  // namespace velmo
