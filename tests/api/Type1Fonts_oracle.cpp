// Embedded Type 1 fonts of the installed URW base 35 PFB files, each with a
// PFM file the test writes from the same font's AFM file, read back by
// pdffonts, qpdf, pdftotext and FreeType; and a line in Nimbus Sans drawn by
// pdftoppm against the same line in the standard Helvetica.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>

#include "api/VelmoPDFImpl.h"
#include "content/Painter.h"
#include "document/PageTree.h"
#include "fonts/Font.h"
#include "tests/api/EmbeddedFontChecks.h"
#include "tests/fonts/FreeTypeHandles.h"
#include "tests/fonts/PfmWriter.h"
#include "tests/support/RenderSupport.h"
#include "tests/support/TestSupport.h"

namespace velmo {
namespace type1oracle {
namespace {

namespace fs = std::filesystem;

const fs::path kPfbFolder = "/usr/share/fonts/X11/Type1";
const fs::path kAfmFolder = "/usr/share/fonts/type1/urw-base35";

// WinAnsi text: ASCII, accented letters and the codes 0x80 … 0x9F use.
const std::u16string kTextLine =
    u"Sphinx of black quartz, judge my vow: 0123456789 \u00C4\u00D6\u00DC\u00DF\u00E9 "
    u"\u20AC \u201Cq\u201D \u2030";

// The symbolic fonts' lines: characters whose WinAnsi codes select glyphs of
// the built-in encodings, the glyph names the AFM gives those codes and the
// characters a text extractor makes of them.
struct TSymbolicChar {
    char16_t Typed;
    const char* Glyph;
    char16_t Read;
};
const std::vector<TSymbolicChar> kSymbolChars = {
    {u'A', "Alpha", 0x0391},   {u'B', "Beta", 0x0392},  {u'G', "Gamma", 0x0393},
    {u'E', "Epsilon", 0x0395}, {u'a', "alpha", 0x03B1}, {u'b', "beta", 0x03B2},
    {u'g', "gamma", 0x03B3},   {u'd', "delta", 0x03B4}, {u'p', "pi", 0x03C0},
};
// The dingbats' names are outside the glyph list and the font is not named
// ZapfDingbats: the extractor gives their codes back.
const std::vector<TSymbolicChar> kDingbatChars = {
    {u'!', "a1", u'!'}, {u'"', "a2", u'"'}, {u'#', "a202", u'#'}, {u'$', "a3", u'$'}};

// The family each font's PFM declares.
uint8_t FamilyOf(const std::string& Stem) {
    static const std::pair<const char*, uint8_t> Families[] = {
        {"C059", test::pfm::kRoman},          {"NimbusRoman", test::pfm::kRoman},
        {"P052", test::pfm::kRoman},          {"URWBookman", test::pfm::kRoman},
        {"NimbusSans", test::pfm::kSwiss},    {"URWGothic", test::pfm::kSwiss},
        {"NimbusMonoPS", test::pfm::kModern}, {"Z003", test::pfm::kScript},
        {"D050000L", test::pfm::kDecorative}, {"StandardSymbolsPS", test::pfm::kDecorative},
    };
    for (const auto& [Prefix, Family] : Families)
        if (Stem.rfind(Prefix, 0) == 0) return Family;
    return test::pfm::kSwiss;
}

// The segments of a PFB file, read here on their own.
struct TSegments {
    std::string Data;
    int64_t Length1 = 0, Length2 = 0, Length3 = 0;
};
TSegments ReadSegments(const std::string& File) {
    TSegments S;
    size_t P = 0;
    while (P + 6 <= File.size() && uint8_t(File[P]) == 0x80) {
        const int Type = uint8_t(File[P + 1]);
        if (Type != 1 && Type != 2) break;
        size_t L = 0;
        for (int I = 3; I >= 0; --I) L = L << 8 | uint8_t(File[P + 2 + size_t(I)]);
        L = std::min(L, File.size() - P - 6);
        if (Type == 2)
            S.Length2 += int64_t(L);
        else if (S.Data.empty())
            S.Length1 = int64_t(L);
        else
            S.Length3 = int64_t(L);
        S.Data += File.substr(P + 6, L);
        P += 6 + L;
    }
    return S;
}

// "/Key 1234" of an object's text; -1 when it has none.
long NumberEntry(const std::string& Dict, const std::string& Key) {
    std::smatch M;
    return std::regex_search(Dict, M, std::regex("/" + Key + R"(\s+(-?\d+))"))
               ? std::stol(M[1].str())
               : -1;
}

std::vector<long> Numbers(const std::string& Array) {
    std::vector<long> Out;
    const std::regex N(R"(-?\d+)");
    for (auto It = std::sregex_iterator(Array.begin(), Array.end(), N);
         It != std::sregex_iterator(); ++It)
        Out.push_back(std::stol(It->str()));
    return Out;
}

// The box of one line of a page rendered at kDpi: from 8 points below the
// baseline to 24 above, across the page.
constexpr int kDpi = 150;
vpltest::TRgbRaster LineBand(const vpltest::TRgbRaster& Page, double PageHeight, double Baseline) {
    const double Scale = kDpi / 72.0;
    const int Top = int(std::lround((PageHeight - Baseline - 24) * Scale));
    const int Bottom = int(std::lround((PageHeight - Baseline + 8) * Scale));
    vpltest::TRgbRaster Band(Page.width, std::max(0, std::min(Bottom, Page.height) - Top));
    for (int Y = 0; Y < Band.height; ++Y)
        for (int X = 0; X < Band.width; ++X) {
            const uint8_t* Px = Page.Pixel(X, Top + Y);
            Band.SetPixel(X, Y, Px[0], Px[1], Px[2]);
        }
    return Band;
}

int InkPixels(const vpltest::TRgbRaster& R) {
    int N = 0;
    for (int Y = 0; Y < R.height; ++Y)
        for (int X = 0; X < R.width; ++X) N += R.Pixel(X, Y)[1] < 128;
    return N;
}

// A line in Nimbus Sans drawn by pdftoppm is similar to the same line in
// the standard Helvetica (which poppler draws with an installed face), and
// not to the line in Times.
void ExpectNimbusSansDrawnAsHelvetica() {
    vpltest::TempDir Dir;
    const fs::path Pfm = Dir / "NimbusSans-Regular.pfm";
    const test::TAfmFont Afm =
        test::ParseAfm(vpltest::ReadFile(kAfmFolder / "NimbusSans-Regular.afm"));
    vpltest::WriteFile(Pfm, test::WritePfm(test::PfmMetricsFromAfm(Afm, test::pfm::kSwiss)));
    fs::create_symlink(kPfbFolder / "NimbusSans-Regular.pfb", Dir / "NimbusSans-Regular.pfb");

    TVelmoPDFImpl Lib;
    const std::u16string Text = u"Sphinx of black quartz, judge my vow \u00C4\u00DF\u20AC";
    std::string Content;
    // Nimbus Sans on top, Helvetica and Times below.
    const int Baselines[3] = {700, 640, 580};
    std::vector<TPDFFont*> Fonts;
    ASSERT_NE(Lib.AddType1Font(Pfm.u16string()), 0);
    Fonts.push_back(dynamic_cast<TPDFFont*>(Lib.FSelDoc->Font(Lib.FSelDoc->FontCount() - 1)));
    ASSERT_NE(Lib.AddStandardFont(4), 0);  // Helvetica
    Fonts.push_back(dynamic_cast<TPDFFont*>(Lib.FSelDoc->Font(Lib.FSelDoc->FontCount() - 1)));
    ASSERT_NE(Lib.AddStandardFont(8), 0);  // Times-Roman
    Fonts.push_back(dynamic_cast<TPDFFont*>(Lib.FSelDoc->Font(Lib.FSelDoc->FontCount() - 1)));
    for (int I = 0; I < 3; ++I) {
        ASSERT_NE(Fonts[size_t(I)], nullptr);
        Content += "BT\n/" + Fonts[size_t(I)]->FName + " 20 Tf\n1 0 0 1 40 " +
                   std::to_string(Baselines[I]) + " Tm\n" +
                   fontcheck::HexStringOf(Fonts[size_t(I)]->GetCharacterCodes(Text)) + " Tj\nET\n";
    }
    // The same advances: the PFM's widths are Helvetica's.
    for (char16_t Ch : Text)
        EXPECT_EQ(Fonts[0]->CharWidth(Ch), Fonts[1]->CharWidth(Ch)) << fontcheck::CharLabel(Ch);
    auto* P = dynamic_cast<TPDFPainter*>(Lib.FSelDoc->PageTree()->Painter());
    ASSERT_NE(P, nullptr);
    P->Add(Content, '\n');
    if (P->OnChange) P->OnChange(P);
    const fs::path File = Dir / "lines.pdf";
    ASSERT_EQ(Lib.SaveToFile(File.u16string()), 1);

    const auto R = vpltest::RunCommand({"pdftoppm", "-r", std::to_string(kDpi), "-png",
                                        "-singlefile", File.string(), (Dir / "page").string()});
    ASSERT_EQ(R.exitCode, 0) << R.err;
    vpltest::TRgbRaster Page;
    std::string Error;
    ASSERT_TRUE(vpltest::ReadPngRaster(Dir / "page.png", Page, &Error)) << Error;
    const double PageHeight = Page.height * 72.0 / kDpi;
    const vpltest::TRgbRaster Nimbus = LineBand(Page, PageHeight, Baselines[0]);
    const vpltest::TRgbRaster Helvetica = LineBand(Page, PageHeight, Baselines[1]);
    const vpltest::TRgbRaster Times = LineBand(Page, PageHeight, Baselines[2]);
    ASSERT_GT(InkPixels(Nimbus), 1000) << "the Nimbus Sans line is not drawn";
    ASSERT_GT(InkPixels(Helvetica), 1000) << "the Helvetica line is not drawn";
    const vpltest::TRenderComparison Same = vpltest::CompareRenders(Nimbus, Helvetica);
    EXPECT_TRUE(Same.similar) << vpltest::DescribeComparison(Same);
    // The comparison tells another face apart.
    const vpltest::TRenderComparison Other = vpltest::CompareRenders(Nimbus, Times);
    EXPECT_FALSE(Other.similar) << vpltest::DescribeComparison(Other);
}

struct TFontCase {
    std::string Stem;
    test::TAfmFont Afm;
    std::u16string Line;
    std::string Expected;  // pdftotext's line
    TPDFFont* Font = nullptr;
};

TEST(oracle, type1_pfb_fonts) {
    for (const char* Tool : {"qpdf", "pdffonts", "pdftotext"}) VPL_REQUIRE_TOOL(Tool);
    if (!fs::is_directory(kPfbFolder) || !fs::is_directory(kAfmFolder))
        VPL_SKIP_MISSING("the Type 1 fonts of fonts-urw-base35 are not installed");
    std::vector<TFontCase> Cases;
    for (const auto& E : fs::directory_iterator(kPfbFolder))
        if (E.path().extension() == ".pfb") {
            TFontCase C;
            C.Stem = E.path().stem().string();
            Cases.push_back(std::move(C));
        }
    std::sort(Cases.begin(), Cases.end(),
              [](const TFontCase& A, const TFontCase& B) { return A.Stem < B.Stem; });
    ASSERT_EQ(Cases.size(), 35u);

    vpltest::TempDir Dir;
    TVelmoPDFImpl Lib;
    std::string Content;
    int Y = 770;
    int Symbolic = 0;
    for (TFontCase& C : Cases) {
        SCOPED_TRACE(C.Stem);
        const std::string AfmText = vpltest::ReadFile(kAfmFolder / (C.Stem + ".afm"));
        ASSERT_FALSE(AfmText.empty()) << "no AFM for " << C.Stem;
        C.Afm = test::ParseAfm(AfmText);
        // The PFM beside a link to the installed PFB, which is read in place.
        const fs::path Pfm = Dir / (C.Stem + ".pfm");
        vpltest::WriteFile(Pfm, test::WritePfm(test::PfmMetricsFromAfm(C.Afm, FamilyOf(C.Stem))));
        fs::create_symlink(kPfbFolder / (C.Stem + ".pfb"), Dir / (C.Stem + ".pfb"));
        ASSERT_NE(Lib.AddType1Font(Pfm.u16string()), 0);
        C.Font = dynamic_cast<TPDFFont*>(Lib.FSelDoc->Font(Lib.FSelDoc->FontCount() - 1));
        ASSERT_NE(C.Font, nullptr);
        ASSERT_EQ(C.Font->FFontType, ftType1);

        if (C.Afm.Symbolic()) {
            ++Symbolic;
            const auto& Chars = C.Stem == "D050000L" ? kDingbatChars : kSymbolChars;
            std::u16string Read;
            for (const TSymbolicChar& S : Chars) {
                C.Line += S.Typed;
                Read += S.Read;
                // The built-in encoding gives the typed character's code
                // this glyph.
                const auto W = C.Afm.WidthByName.find(S.Glyph);
                ASSERT_NE(W, C.Afm.WidthByName.end()) << S.Glyph;
                const auto ByCode = C.Afm.WidthByCode.find(int(S.Typed));
                ASSERT_NE(ByCode, C.Afm.WidthByCode.end());
                EXPECT_EQ(ByCode->second, W->second) << S.Glyph;
            }
            C.Expected = fontcheck::Utf8Of(Read);
        } else {
            C.Line = kTextLine;
            C.Expected = fontcheck::Utf8Of(kTextLine);
        }
        const std::string Resource = C.Font->FName;
        const std::string Codes = C.Font->GetCharacterCodes(C.Line);
        ASSERT_EQ(Codes.size(), C.Line.size()) << "every character has a code";
        Content += fontcheck::TextLine(Resource, Y, Codes);
        Y -= 20;
    }
    EXPECT_EQ(Symbolic, 2);
    auto* P = dynamic_cast<TPDFPainter*>(Lib.FSelDoc->PageTree()->Painter());
    ASSERT_NE(P, nullptr);
    P->Add(Content, '\n');
    if (P->OnChange) P->OnChange(P);
    const fs::path File = Dir / "type1.pdf";
    ASSERT_EQ(Lib.SaveToFile(File.u16string()), 1);

    const auto Check = vpltest::RunCommand({"qpdf", "--check", File.string()});
    EXPECT_EQ(Check.exitCode, 0) << Check.out << Check.err;

    std::string Error;
    std::vector<std::string> Expected;
    for (const TFontCase& C : Cases) Expected.push_back(C.Expected);
    EXPECT_EQ(fontcheck::ExtractedLines(File, Error), Expected) << Error;

    std::string Listing;
    const auto Listed = fontcheck::ListedFonts(File, Listing);
    const fontcheck::TQpdfObjects Objects(File);
    const auto Pages = vpltest::QpdfPages(File);
    ASSERT_EQ(Pages.pages, 1);
    const auto PageFonts = Objects.PageFonts(Pages.objects[0]);
    test::TFreeType FT;
    ASSERT_TRUE(FT.Lib);
    for (const TFontCase& C : Cases) {
        SCOPED_TRACE(C.Stem);
        const auto Named = PageFonts.find(C.Font->FName);
        ASSERT_NE(Named, PageFonts.end()) << C.Font->FName << " is not a font of the page";
        const auto Row = Listed.find(Named->second);
        ASSERT_NE(Row, Listed.end()) << Listing;
        EXPECT_EQ(Row->second.Type, "Type 1") << Listing;
        EXPECT_TRUE(Row->second.Emb) << Listing;
        EXPECT_EQ(Row->second.Name, C.Afm.FontName) << Listing;

        const std::string Dict = Objects.Show(Named->second);
        // Widths of codes 32 … 255: the AFM's widths of the glyphs the codes
        // select.
        EXPECT_EQ(NumberEntry(Dict, "FirstChar"), 32) << Dict;
        EXPECT_EQ(NumberEntry(Dict, "LastChar"), 255) << Dict;
        const std::array<int, 256> Want = test::AfmCodeWidths(C.Afm);
        const std::vector<long> Widths = Numbers(Objects.Value(Dict, "Widths"));
        ASSERT_EQ(Widths.size(), 224u) << Dict;
        for (int Code = 32; Code <= 255; ++Code)
            EXPECT_EQ(Widths[size_t(Code - 32)], Want[size_t(Code)]) << "code " << Code;
        EXPECT_EQ(Objects.Name(Dict, "Encoding"), C.Afm.Symbolic() ? "" : "WinAnsiEncoding");

        const std::string Descriptor = Objects.Show(Objects.Reference(Dict, "FontDescriptor"));
        EXPECT_EQ(Numbers(Objects.Value(Descriptor, "FontBBox")),
                  std::vector<long>(C.Afm.FontBBox.begin(), C.Afm.FontBBox.end()))
            << Descriptor;
        const int ProgramObject = Objects.Reference(Descriptor, "FontFile");
        ASSERT_NE(ProgramObject, 0) << Descriptor;
        const std::string ProgramDict = Objects.Show(ProgramObject);
        const std::string Program = Objects.StreamData(ProgramObject);
        const TSegments Segments = ReadSegments(vpltest::ReadFile(kPfbFolder / (C.Stem + ".pfb")));
        ASSERT_GT(Segments.Length2, 0);
        EXPECT_TRUE(Program == Segments.Data)
            << "the program differs from the PFB's segments: " << Program.size() << " bytes, "
            << Segments.Data.size() << " wanted";
        EXPECT_EQ(NumberEntry(ProgramDict, "Length1"), Segments.Length1) << ProgramDict;
        EXPECT_EQ(NumberEntry(ProgramDict, "Length2"), Segments.Length2) << ProgramDict;
        EXPECT_EQ(NumberEntry(ProgramDict, "Length3"), Segments.Length3) << ProgramDict;

        const std::string T1 = vpltest::ReadFile(kAfmFolder / (C.Stem + ".t1"));
        test::TFace Embedded(FT.Lib, Program), Installed(FT.Lib, T1);
        ASSERT_TRUE(Installed.Face) << "FreeType cannot open " << C.Stem << ".t1";
        ASSERT_TRUE(Embedded.Face) << "FreeType cannot open the embedded program";
        EXPECT_EQ(Embedded.Face->num_glyphs, Installed.Face->num_glyphs);
        EXPECT_EQ(std::string(FT_Get_Postscript_Name(Embedded.Face)), C.Afm.FontName);
    }

    VPL_REQUIRE_TOOL("pdftoppm");
    ExpectNimbusSansDrawnAsHelvetica();
}

}  // namespace
}  // namespace type1oracle
}  // namespace velmo
