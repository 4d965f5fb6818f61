// The built-in CJK fonts on a page, one line per font: every ID made by the
// document and the IDs the library interface offers, read back by qpdf,
// pdffonts and pdftotext (which finds the CMaps and CID orderings in
// poppler-data). The lines' extents as pdftotext measures them from the
// written widths equal what the fonts measure.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "api/VelmoPDFImpl.h"
#include "content/Painter.h"
#include "document/PageTree.h"
#include "fonts/Font.h"
#include "tests/api/EmbeddedFontChecks.h"
#include "tests/support/TestSupport.h"

namespace velmo {
namespace {

const char* const kCJKFontNames[4] = {"HeiseiKakuGo-W5", "HYGoThic-Medium", "HYSMyeongJo-Medium",
                                      "HYSMyeongJoStd-Medium"};
const char* const kCJKStyles[4] = {",Italic", "", ",Bold", ",BoldItalic"};

// Japanese for the Japanese font, Korean with Latin letters for the others.
std::u16string CJKLine(int32_t ID) {
    if (ID <= 4) return u"\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8";
    return u"AWim~ \uD55C\uAD6D\uC5B4 \uD14D\uC2A4\uD2B8";
}

struct TCJKLine {
    int32_t ID;
    bool Public;  // made through the library interface
    TPDFFont* Font;
    std::u16string Text;
    double Width;  // in points at 12 points
};

TEST(oracle, cjk_fonts) {
    for (const char* Tool : {"qpdf", "pdffonts", "pdftotext"}) VPL_REQUIRE_TOOL(Tool);
    vpltest::TempDir Dir;
    const auto File = Dir / "cjk.pdf";

    TVelmoPDFImpl Lib;
    std::vector<TCJKLine> Lines;
    std::string Content;
    for (int32_t K = 0; K < 24; ++K) {
        TCJKLine L{K < 16 ? K + 1 : K - 15, K >= 16, nullptr, {}, 0};
        SCOPED_TRACE(std::string(L.Public ? "AddCJKFont " : "NewCJKFont ") + std::to_string(L.ID));
        if (L.Public) {
            ASSERT_NE(Lib.AddCJKFont(L.ID), 0);
            L.Font = dynamic_cast<TPDFFont*>(Lib.FSelDoc->Font(Lib.FSelDoc->FontCount() - 1));
            ASSERT_NE(L.Font, nullptr);
            EXPECT_EQ(Lib.FontReference(),
                      std::u16string(L.Font->FName.begin(), L.Font->FName.end()));
        } else {
            L.Font = dynamic_cast<TPDFFont*>(Lib.FSelDoc->NewCJKFont(L.ID));
            ASSERT_NE(L.Font, nullptr);
            Lib.FSelDoc->PageTree()->UseFont(L.Font);
        }
        L.Text = CJKLine(L.ID);
        for (char16_t C : L.Text) L.Width += L.Font->CharWidth(C) * 12.0 / 1000;
        Content +=
            fontcheck::TextLine(L.Font->FName, 760 - 30 * K, L.Font->GetCharacterCodes(L.Text));
        Lines.push_back(L);
    }
    auto* P = dynamic_cast<TPDFPainter*>(Lib.FSelDoc->PageTree()->Painter());
    ASSERT_NE(P, nullptr);
    P->Add(Content, '\n');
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
    for (const TCJKLine& L : Lines) {
        SCOPED_TRACE(std::string(L.Public ? "AddCJKFont " : "NewCJKFont ") + std::to_string(L.ID));
        const auto Named = PageFonts.find(L.Font->FName);
        ASSERT_NE(Named, PageFonts.end()) << L.Font->FName << " is not a font of the page";
        const auto Row = Listed.find(Named->second);
        ASSERT_NE(Row, Listed.end()) << Listing;
        const std::string Name = kCJKFontNames[(L.ID - 1) / 4];
        const std::string Encoding = L.ID <= 4 ? "UniJIS-UCS2-H" : "UniKS-UCS2-H";
        EXPECT_EQ(Row->second.Name, Name + "-" + Encoding + kCJKStyles[L.ID % 4]) << Listing;
        EXPECT_EQ(Row->second.Type, "CID Type 0") << Listing;
        EXPECT_EQ(Row->second.Encoding, Encoding) << Listing;
        EXPECT_FALSE(Row->second.Emb) << Listing;
        const std::string Type0 = Objects.Show(Named->second);
        const std::string CIDFont = Objects.Show(Objects.Reference(Type0, "DescendantFonts"));
        EXPECT_EQ(Objects.Name(CIDFont, "BaseFont"), Name + kCJKStyles[L.ID % 4]) << CIDFont;
    }

    std::string Error;
    const auto Extracted = fontcheck::ExtractedLines(File, Error);
    ASSERT_EQ(Extracted.size(), Lines.size()) << Error;
    for (size_t K = 0; K < Lines.size(); ++K)
        EXPECT_EQ(Extracted[K], fontcheck::Utf8Of(Lines[K].Text)) << "line " << K;

    // Each line's extent, from its first word's start to its last word's
    // end, is the sum of the widths the font measures.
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
    std::stable_sort(Words.begin(), Words.end(),
                     [](const TBox& A, const TBox& B) { return A.Y0 < B.Y0; });
    std::vector<std::pair<double, double>> Extent;
    double LastY = -1000;
    for (const TBox& B : Words) {
        if (B.Y0 - LastY > 16)
            Extent.push_back({B.X0, B.X1});
        else
            Extent.back() = {std::min(Extent.back().first, B.X0),
                             std::max(Extent.back().second, B.X1)};
        LastY = B.Y0;
    }
    ASSERT_EQ(Extent.size(), Lines.size()) << Boxes.out;
    for (size_t K = 0; K < Lines.size(); ++K) {
        EXPECT_NEAR(Extent[K].first, 40, 0.01) << "line " << K;
        EXPECT_NEAR(Extent[K].second - Extent[K].first, Lines[K].Width, 0.01) << "line " << K;
    }
}

}  // namespace
}  // namespace velmo
