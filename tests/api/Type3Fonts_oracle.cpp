// A Type 3 subset of an installed font beside the TrueType font of the same
// face: one line each, at the same size, read back by qpdf, pdffonts and
// pdftotext and rendered by pdftoppm, where the two lines must look alike
// (the same shapes at the same advances); our render of the page must agree
// with the peers'.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "api/VelmoPDFImpl.h"
#include "content/Painter.h"
#include "document/PageTree.h"
#include "fonts/Font.h"
#include "platform/fonts/PlatformFonts.h"
#include "tests/api/EmbeddedFontChecks.h"
#include "tests/support/RenderSupport.h"
#include "tests/support/TestSupport.h"

namespace velmo::type3oracle {
namespace {

// WinAnsi text, so that the TrueType font shows every character too; the
// spaces have no outline.
const std::u16string kLine =
    u"Sphinx of black quartz, judge my vow: 0123 & \u00C4\u00D6\u00E9\u00DF!";
constexpr int kSize = 20;
constexpr int kLeft = 40;
constexpr int kBaseline[2] = {700, 650};  // the Type 3 line, then the TrueType line

// A part of a raster; parts outside it are left out.
vpltest::TRgbRaster Crop(const vpltest::TRgbRaster& R, int X, int Y, int W, int H) {
    X = std::clamp(X, 0, R.width);
    Y = std::clamp(Y, 0, R.height);
    W = std::clamp(W, 0, R.width - X);
    H = std::clamp(H, 0, R.height - Y);
    vpltest::TRgbRaster Out(W, H);
    for (int J = 0; J < H; ++J)
        for (int I = 0; I < W; ++I) {
            const uint8_t* P = R.Pixel(X + I, Y + J);
            Out.SetPixel(I, J, P[0], P[1], P[2]);
        }
    return Out;
}

// Pixels darker than mid-grey.
int Ink(const vpltest::TRgbRaster& R) {
    int N = 0;
    for (int Y = 0; Y < R.height; ++Y)
        for (int X = 0; X < R.width; ++X) {
            const uint8_t* P = R.Pixel(X, Y);
            N += (P[0] + P[1] + P[2]) < 3 * 128;
        }
    return N;
}

TEST(oracle, type3_subset_fonts) {
    for (const char* Tool : {"qpdf", "pdffonts", "pdftotext", "pdftoppm"}) VPL_REQUIRE_TOOL(Tool);
    {
        platform::TResolvedFont R;
        platform::TPlatformFont F;
        F.Family = "Arial";
        if (!platform::ResolvePlatformFont(F, R) ||
            R.File.find("LiberationSans") == std::string::npos)
            VPL_SKIP_MISSING("Liberation Sans (fonts-liberation2), which stands for Arial, is "
                             "not installed");
    }
    vpltest::TempDir Dir;
    const auto File = Dir / "type3.pdf";

    TVelmoPDFImpl Lib;
    ASSERT_NE(Lib.AddSubsettedFont(u"Arial", 1, kLine), 0);
    auto* Type3 = dynamic_cast<TPDFFont*>(Lib.FSelDoc->Font(Lib.FSelDoc->FontCount() - 1));
    ASSERT_NE(Type3, nullptr);
    const std::u16string Type3Ref = Lib.FontReference();
    ASSERT_NE(Lib.AddTrueTypeFont(u"Arial", 1), 0);
    auto* TrueType = dynamic_cast<TPDFFont*>(Lib.FSelDoc->Font(Lib.FSelDoc->FontCount() - 1));
    ASSERT_NE(TrueType, nullptr);
    const std::u16string TrueTypeRef = Lib.FontReference();
    EXPECT_EQ(Type3->FFontType, ftSubset);

    // The same advances, character by character.
    double Width = 0;
    for (char16_t C : kLine) {
        EXPECT_EQ(Type3->CharWidth(C), TrueType->CharWidth(C)) << fontcheck::CharLabel(C);
        Width += TrueType->CharWidth(C) * kSize / 1000.0;
    }
    ASSERT_GT(Width, 200);

    std::string Content;
    TPDFFont* Fonts[2] = {Type3, TrueType};
    const std::u16string* Refs[2] = {&Type3Ref, &TrueTypeRef};
    for (int K = 0; K < 2; ++K) {
        const std::string Codes = Fonts[K]->GetCharacterCodes(kLine);
        ASSERT_EQ(Codes.size(), kLine.size());
        Content += "BT\n/" + std::string(Refs[K]->begin(), Refs[K]->end()) + " " +
                   std::to_string(kSize) + " Tf\n1 0 0 1 " + std::to_string(kLeft) + " " +
                   std::to_string(kBaseline[K]) + " Tm\n" + fontcheck::HexStringOf(Codes) +
                   " Tj\nET\n";
    }
    auto* P = dynamic_cast<TPDFPainter*>(Lib.FSelDoc->PageTree()->Painter());
    ASSERT_NE(P, nullptr);
    P->Add(Content, '\n');
    // Raw content tells nobody: the page learns of it as of any drawing.
    if (P->OnChange) P->OnChange(P);
    ASSERT_EQ(Lib.SaveToFile(File.u16string()), 1);

    const auto Check = vpltest::RunCommand({"qpdf", "--check", File.string()});
    EXPECT_EQ(Check.exitCode, 0) << Check.out << Check.err;
    EXPECT_EQ(Check.err, "");

    std::string Listing;
    const auto Listed = fontcheck::ListedFonts(File, Listing);
    const fontcheck::TQpdfObjects Objects(File);
    const auto Pages = vpltest::QpdfPages(File);
    ASSERT_EQ(Pages.pages, 1);
    const auto PageFonts = Objects.PageFonts(Pages.objects[0]);
    const auto Named = PageFonts.find(Type3->FName);
    ASSERT_NE(Named, PageFonts.end()) << Type3->FName << " is not a font of the page";
    const auto Row = Listed.find(Named->second);
    ASSERT_NE(Row, Listed.end()) << Listing;
    EXPECT_EQ(Row->second.Type, "Type 3") << Listing;
    EXPECT_TRUE(Row->second.Uni) << Listing;

    std::string Error;
    const std::string Utf8 = fontcheck::Utf8Of(kLine);
    EXPECT_EQ(fontcheck::ExtractedLines(File, Error), (std::vector<std::string>{Utf8, Utf8}))
        << Error;

    // pdftoppm's crops of the two lines, from the left margin to past the
    // line's end and from below the descenders to above the accents.
    const auto Png = Dir / "page";
    const auto Drawn = vpltest::RunCommand(
        {"pdftoppm", "-r", "150", "-png", "-singlefile", File.string(), Png.string()});
    ASSERT_EQ(Drawn.exitCode, 0) << Drawn.err;
    vpltest::TRgbRaster Page;
    ASSERT_TRUE(vpltest::ReadPngRaster(Dir / "page.png", Page, &Error)) << Error;
    const double Scale = 150.0 / 72.0;
    const double PageHeight = Page.height / Scale;
    vpltest::TRgbRaster Lines[2];
    for (int K = 0; K < 2; ++K) {
        const double Top = PageHeight - (kBaseline[K] + 1.0 * kSize);
        Lines[K] =
            Crop(Page, int(std::lround((kLeft - 4) * Scale)), int(std::lround(Top * Scale)),
                 int(std::lround((Width + 8) * Scale)), int(std::lround(1.3 * kSize * Scale)));
    }
    // Both lines are drawn, with about as much ink.
    const int Ink3 = Ink(Lines[0]), InkTT = Ink(Lines[1]);
    EXPECT_GT(InkTT, 1000);
    EXPECT_GT(Ink3, InkTT * 9 / 10);
    EXPECT_LT(Ink3, InkTT * 11 / 10);
    const vpltest::TRenderComparison Same = vpltest::CompareRenders(Lines[0], Lines[1]);
    EXPECT_TRUE(Same.similar) << vpltest::DescribeComparison(Same);
    // The lines differ from each other less than a line differs from itself
    // moved by two pixels: the comparison would see a shift.
    const vpltest::TRgbRaster Shifted =
        Crop(Page, int(std::lround((kLeft - 4) * Scale)) + 2,
             int(std::lround((PageHeight - (kBaseline[1] + 1.0 * kSize)) * Scale)), Lines[1].width,
             Lines[1].height);
    EXPECT_LT(Same.meanDifference, vpltest::CompareRenders(Shifted, Lines[1]).meanDifference);

    vpltest::TRenderCache Cache;
    vpltest::ExpectPageAgreesWithPeers(Cache, File, 72, "type3_subset_fonts");
}

}  // namespace
}  // namespace velmo::type3oracle
