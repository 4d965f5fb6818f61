// A page with one line in each of the standard 14 fonts, written with the
// codes and measured with the widths of our fonts, read back by qpdf,
// pdffonts and pdftotext, and by our own loader.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <sstream>

#include "api/VelmoPDFImpl.h"
#include "content/Painter.h"
#include "core/FontConst.h"
#include "document/PageTree.h"
#include "fonts/Font.h"
#include "tests/api/EmbeddedFontChecks.h"
#include "tests/support/TestSupport.h"
#include "tests/support/EngineServices.h"

namespace velmo {
namespace {

const char* const kBaseFonts[14] = {
    "Courier",     "Courier-Bold",   "Courier-BoldOblique",   "Courier-Oblique",
    "Helvetica",   "Helvetica-Bold", "Helvetica-BoldOblique", "Helvetica-Oblique",
    "Times-Roman", "Times-Bold",     "Times-Italic",          "Times-BoldItalic",
    "Symbol",      "ZapfDingbats"};

// The text written in font I, and what a text extractor gives back.
std::u16string LineText(int I) {
    if (I == 12) return u"\u03B1\u03B2\u03B3\u03A9\u2211";
    if (I == 13) return u"!\"#$";
    return u"W\u20AC\u00DF\u00C4\u0153\u2030\u00A0z";
}
std::u16string Extracted(int I) {
    if (I == 13) return u"\u2701\u2702\u2703\u2704";
    // The glyph Omega of the Symbol font comes back as the Ohm sign.
    if (I == 12) return u"\u03B1\u03B2\u03B3\u2126\u2211";
    return LineText(I);
}

TEST(oracle, standard_fonts) {
    for (const char* Tool : {"qpdf", "pdffonts", "pdftotext"})
        VPL_REQUIRE_TOOL(Tool);
    vpltest::TempDir Dir;
    const auto File = Dir / "standard14.pdf";

    TVelmoPDFImpl Lib;
    std::vector<TPDFFont*> Fonts;
    std::vector<double> LineWidths;
    std::string Content;
    for (int I = 0; I < 14; ++I) {
        const int32_t Id = Lib.AddStandardFont(I);
        ASSERT_NE(Id, 0);
        auto* F = dynamic_cast<TPDFFont*>(Lib.FSelDoc->Font(I));
        ASSERT_NE(F, nullptr);
        Fonts.push_back(F);
        const std::u16string Ref = Lib.FontReference();
        const std::u16string Text = LineText(I);
        double W = 0;
        for (char16_t C : Text) W += F->CharWidth(C) * 12.0 / 1000;
        LineWidths.push_back(W);
        Content += "BT\n/" + std::string(Ref.begin(), Ref.end()) + " 12 Tf\n1 0 0 1 40 " +
                   std::to_string(780 - 40 * I) + " Tm\n" + fontcheck::HexStringOf(F->GetCharacterCodes(Text)) +
                   " Tj\nET\n";
    }
    ASSERT_TRUE(fontcheck::SaveWithPageContent(Lib, Content, File));

    const auto Check = vpltest::RunCommand({"qpdf", "--check", File.string()});
    EXPECT_EQ(Check.exitCode, 0) << Check.out << Check.err;
    EXPECT_EQ(Check.err, "");

    // name  type  encoding  emb sub uni object ID
    const auto Listed = vpltest::RunCommand({"pdffonts", File.string()});
    ASSERT_EQ(Listed.exitCode, 0) << Listed.err;
    std::istringstream Rows(Listed.out);
    std::string Row;
    std::vector<std::string> Names;
    const std::regex Line(R"(^(\S+)\s+Type 1\s+\S+\s+no\s+no\s+\S+\s+\d+\s+\d+\s*$)");
    while (std::getline(Rows, Row)) {
        std::smatch M;
        if (std::regex_match(Row, M, Line)) Names.push_back(M[1]);
    }
    ASSERT_EQ(Names.size(), 14u) << Listed.out;
    for (int I = 0; I < 14; ++I)
        EXPECT_NE(std::find(Names.begin(), Names.end(), kBaseFonts[I]), Names.end())
            << kBaseFonts[I];

    const auto Text = vpltest::RunCommand({"pdftotext", "-layout", File.string(), "-"});
    ASSERT_EQ(Text.exitCode, 0) << Text.err;
    for (int I = 0; I < 14; ++I) {
        std::string Want = fontcheck::Utf8Of(Extracted(I));
        // The no-break space comes back as a space or as itself.
        const size_t Nb = Want.find("\xC2\xA0");
        if (Nb == std::string::npos) {
            EXPECT_NE(Text.out.find(Want), std::string::npos) << kBaseFonts[I] << "\n" << Text.out;
        } else {
            const std::string Head = Want.substr(0, Nb), Tail = Want.substr(Nb + 2);
            EXPECT_NE(Text.out.find(Head), std::string::npos) << kBaseFonts[I] << "\n" << Text.out;
            EXPECT_NE(Text.out.find(Tail), std::string::npos) << kBaseFonts[I];
        }
    }

    // Every line's width as the extractor measures it, from the start of its
    // first word to the end of its last (the no-break space of the Latin
    // lines may split them in two words).
    const auto Boxes = vpltest::RunCommand({"pdftotext", "-bbox", File.string(), "-"});
    ASSERT_EQ(Boxes.exitCode, 0) << Boxes.err;
    const std::regex Word(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">)re");
    struct TBox {
        double Y0, X0, X1;
    };
    std::vector<TBox> Words;
    for (auto It = std::sregex_iterator(Boxes.out.begin(), Boxes.out.end(), Word);
         It != std::sregex_iterator(); ++It)
        Words.push_back({std::stod((*It)[2]), std::stod((*It)[1]), std::stod((*It)[3])});
    std::sort(Words.begin(), Words.end(), [](const TBox& A, const TBox& B) { return A.Y0 < B.Y0; });
    // Lines top to bottom, in the order they were written.
    std::vector<std::pair<double, double>> Extent;
    double LastY = -1000;
    for (const TBox& B : Words) {
        if (B.Y0 - LastY > 20)
            Extent.push_back({B.X0, B.X1});
        else
            Extent.back() = {std::min(Extent.back().first, B.X0),
                             std::max(Extent.back().second, B.X1)};
        LastY = B.Y0;
    }
    ASSERT_EQ(Extent.size(), 14u) << Boxes.out;
    for (size_t I = 0; I < 14; ++I) {
        EXPECT_NEAR(Extent[I].second - Extent[I].first, LineWidths[I], 0.01) << kBaseFonts[I];
        EXPECT_NEAR(Extent[I].first, 40, 0.01) << kBaseFonts[I];
    }

    // Read back, the file's fonts are the standard ones with our widths.
    TPDFDocument Again{*vpltest::EngineServices()};
    ASSERT_EQ(Again.LoadFromFile(File.u16string(), u""), lrOkay);
    Again.FindFonts();
    int Standard = 0;
    for (int32_t K = 0; K < Again.FontCount(); ++K) {
        auto* F = dynamic_cast<TPDFFont*>(Again.Font(K));
        ASSERT_NE(F, nullptr);
        if (F->FFontType != ftStandard) continue;
        ++Standard;
        const auto Row = std::find_if(Fonts.begin(), Fonts.end(),
                                      [F](TPDFFont* W) { return W->FFontName == F->FFontName; });
        ASSERT_NE(Row, Fonts.end()) << F->FFontName;
        if (Row - Fonts.begin() >= 12) continue;
        for (int J = 0; J < kStandardGlyphCount; ++J) {
            if (StandardLatinCharSet[J].WinAnsi < 0) continue;
            const char16_t C = char16_t(StandardGlyphUnicodes[J]);
            EXPECT_EQ(F->CharWidth(C), (*Row)->CharWidth(C)) << F->FFontName << " U+" << int(C);
        }
    }
    EXPECT_EQ(Standard, 14);
}

}  // namespace
}  // namespace velmo
