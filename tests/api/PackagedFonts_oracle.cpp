// A font pack written by the test from the installed Liberation Sans, its
// metrics and WinAnsi widths taken from the font's tables by fontTools,
// made into a font of a page and read back by qpdf, pdffonts and pdftotext.
#include <gtest/gtest.h>

#include <sstream>

#include "api/VelmoPDFImpl.h"
#include "content/Painter.h"
#include "document/PageTree.h"
#include "fonts/Font.h"
#include "tests/api/EmbeddedFontChecks.h"
#include "tests/support/TestSupport.h"

namespace velmo {
namespace {

// The font's PostScript name, then its box, italic angle, cap height,
// ascent, descent, largest and average advance, then the widths of the
// WinAnsi codes 32 … 255 (0 for a code without a character or glyph), all
// in thousandths of an em.
const char* const kPackMetricsScript = R"py(
import sys
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1])
em = f['head'].unitsPerEm
k = lambda v: round(v * 1000 / em)
head, os2, hhea = f['head'], f['OS/2'], f['hhea']
cmap, hmtx = f.getBestCmap(), f['hmtx'].metrics
print(f['name'].getDebugName(6))
print(k(head.xMin), k(head.yMin), k(head.xMax), k(head.yMax), int(f['post'].italicAngle),
      k(os2.sCapHeight), k(hhea.ascent), k(hhea.descent), k(hhea.advanceWidthMax),
      k(os2.xAvgCharWidth))
widths = []
for c in range(32, 256):
    try:
        u = ord(bytes([c]).decode('cp1252'))
    except UnicodeDecodeError:
        widths.append(0)
        continue
    g = cmap.get(u)
    widths.append(k(hmtx[g][0]) if g else 0)
print(*widths)
)py";

void PutPackInt(std::string& Out, int32_t V) {
    for (int I = 0; I < 4; ++I) Out += char((uint32_t(V) >> (8 * I)) & 0xFF);
}

std::vector<int32_t> PackNumbers(const std::string& Line) {
    std::vector<int32_t> V;
    std::istringstream In(Line);
    for (int32_t N; In >> N;) V.push_back(N);
    return V;
}

TEST(oracle, packaged_fonts) {
    for (const char* Tool : {"qpdf", "pdffonts", "pdftotext", "fc-match"}) VPL_REQUIRE_TOOL(Tool);
    const std::string FontFile = fontcheck::MatchedFontFile("Liberation Sans");
    ASSERT_NE(FontFile.find("LiberationSans"), std::string::npos) << FontFile;
    const std::string FontData = vpltest::ReadFile(FontFile);
    ASSERT_FALSE(FontData.empty());
    const auto Metrics =
        vpltest::RunCommand({"/usr/bin/python3", "-c", kPackMetricsScript, FontFile});
    ASSERT_EQ(Metrics.exitCode, 0) << Metrics.err;
    std::istringstream MetricLines(Metrics.out);
    std::string Name, Values, WidthText;
    std::getline(MetricLines, Name);
    std::getline(MetricLines, Values);
    std::getline(MetricLines, WidthText);
    const std::vector<int32_t> M = PackNumbers(Values);
    const std::vector<int32_t> Widths = PackNumbers(WidthText);
    ASSERT_EQ(Name, "LiberationSans");
    ASSERT_EQ(M.size(), 10u) << Values;
    ASSERT_EQ(Widths.size(), 224u);

    vpltest::TempDir Dir;
    std::string Pack;
    PutPackInt(Pack, int32_t(Name.size()));
    Pack += Name;
    PutPackInt(Pack, int32_t(FontData.size()));
    Pack += FontData;
    for (int32_t V : M) PutPackInt(Pack, V);
    PutPackInt(Pack, 32);
    PutPackInt(Pack, 255);
    PutPackInt(Pack, int32_t(Widths.size()));
    for (int32_t W : Widths) PutPackInt(Pack, W);
    const auto PackFile = Dir / "LiberationSans.fontpack";
    vpltest::WriteFile(PackFile, Pack);

    const auto File = Dir / "packaged.pdf";
    const std::u16string Text = u"Packaged Liberation Sans: \u00C4pfel \u20AC 12,50 \u00E9t\u00E9";
    TVelmoPDFImpl Lib;
    TPDFFont Font(Lib.FSelDoc->Structure(), "VelmoPack1");
    Font.FCompress = true;
    ASSERT_TRUE(Font.NewPackagedFont(PackFile.u16string()));
    Lib.FSelDoc->PageTree()->UseFont(&Font);
    const std::string Codes = Font.GetCharacterCodes(Text);
    ASSERT_EQ(Codes.size(), Text.size());
    auto* P = dynamic_cast<TPDFPainter*>(Lib.FSelDoc->PageTree()->Painter());
    ASSERT_NE(P, nullptr);
    P->Add(fontcheck::TextLine(Font.FName, 780, Codes), '\n');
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
    const auto Named = PageFonts.find(Font.FName);
    ASSERT_NE(Named, PageFonts.end()) << "the pack's font is not a font of the page";
    const auto Row = Listed.find(Named->second);
    ASSERT_NE(Row, Listed.end()) << Listing;
    EXPECT_EQ(Row->second.Name, "LiberationSans") << Listing;
    EXPECT_EQ(Row->second.Type, "TrueType") << Listing;
    EXPECT_EQ(Row->second.Encoding, "WinAnsi") << Listing;
    EXPECT_TRUE(Row->second.Emb) << Listing;

    const std::string Dict = Objects.Show(Named->second);
    const std::string WrittenWidths = Objects.Value(Dict, "Widths");
    ASSERT_FALSE(WrittenWidths.empty()) << Dict;
    EXPECT_EQ(PackNumbers(WrittenWidths.substr(1)), Widths) << Dict;
    const std::string Descriptor = Objects.Show(Objects.Reference(Dict, "FontDescriptor"));
    const int Program = Objects.Reference(Descriptor, "FontFile2");
    ASSERT_NE(Program, 0) << Descriptor;
    const std::string Embedded = Objects.StreamData(Program);
    EXPECT_EQ(Embedded.size(), FontData.size());
    EXPECT_TRUE(Embedded == FontData) << "the embedded program differs from the font file";

    std::string Error;
    EXPECT_EQ(fontcheck::ExtractedLines(File, Error),
              std::vector<std::string>{fontcheck::Utf8Of(Text)})
        << Error;
}

}  // namespace
}  // namespace velmo
