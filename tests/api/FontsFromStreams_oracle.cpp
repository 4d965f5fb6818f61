// Fonts made from font files rather than from installed families: whole
// TrueType files and the CFF program of an OpenType file read from streams,
// and font files added through the library interface, read back by
// pdffonts, pdftotext, qpdf and FreeType.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "api/VelmoPDFImpl.h"
#include "content/Painter.h"
#include "document/PageTree.h"
#include "fonts/Font.h"
#include "fonts/TrueTypeFonts.h"
#include "platform/files/Stream.h"
#include "tests/api/EmbeddedFontChecks.h"
#include "tests/fonts/FreeTypeHandles.h"
#include "tests/support/TestSupport.h"

namespace velmo {
namespace {

const std::u16string kMixedText =
    u"Gr\u00FC\u00DFe \u01FB\u01FE \u1E31 \u0395\u03BB\u03BB\u03AC\u03B4\u03B1 \u03CE\u0390 "
    u"\u0401\u043B\u043A\u0430 \u0439\u0407";
// The OpenType file has no glyphs of U+1E31.
const std::u16string kOpenTypeText =
    u"Gr\u00FC\u00DFe \u01FB\u01FE \u0395\u03BB\u03BB\u03AC\u03B4\u03B1 \u03CE\u0390 "
    u"\u0401\u043B\u043A\u0430 \u0439\u0407";

// Runs a fontTools script with Debian's python, which has fontTools.
vpltest::CommandResult FontTools(const std::string& Script, std::vector<std::string> Args) {
    std::vector<std::string> Argv{"/usr/bin/python3", "-c", Script};
    Argv.insert(Argv.end(), Args.begin(), Args.end());
    return vpltest::RunCommand(Argv, 120);
}

// The font file without its (0,3) cmap subtable.
const char* const kDropUnicodeBmpCmap = R"(
import sys
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1])
c = f['cmap']
c.tables = [t for t in c.tables if (t.platformID, t.platEncID) != (0, 3)]
f.save(sys.argv[2])
)";

// The font file with family, full, PostScript and typographic family names
// of a family of its own.
const char* const kRename = R"(
import sys
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1])
family = sys.argv[3]
values = {1: family, 4: family, 6: family.replace(' ', '') + '-Regular', 16: family}
n = f['name']
for r in n.names:
    if r.nameID in values:
        r.string = values[r.nameID]
for i, v in values.items():
    n.setName(v, i, 3, 1, 0x409)
f.save(sys.argv[2])
)";

// A subset of the font file with the Latin characters U+0020 to U+017F.
const char* const kSubset = R"(
import sys
from fontTools import subset
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1])
s = subset.Subsetter(subset.Options())
s.populate(unicodes=range(0x20, 0x180))
s.subset(f)
f.save(sys.argv[2])
)";

// Big-endian 16-bit codes of a content string.
std::vector<uint32_t> Codes16(const std::string& Codes) {
    std::vector<uint32_t> Out;
    for (size_t I = 0; I + 1 < Codes.size(); I += 2)
        Out.push_back(uint32_t(uint8_t(Codes[I])) << 8 | uint8_t(Codes[I + 1]));
    return Out;
}

// A font the test writes and what it expects of it in the saved file.
struct TWritten {
    std::string Label;
    TPDFFontBase* Font = nullptr;
    std::u16string Text;
    std::string Codes;        // what the content shows
    std::string SourceFile;   // the font file's bytes
    bool Cff = false;         // CIDFontType0 with the file's CFF table
    bool Composite = true;    // Type0 with glyph-index codes; else a simple TrueType font
    std::string ProgramWant;  // the embedded program's bytes
};

TEST(oracle, fonts_from_streams) {
    for (const char* Tool : {"qpdf", "pdffonts", "pdftotext", "fc-list"}) VPL_REQUIRE_TOOL(Tool);
    const std::string Liberation =
        "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
    const std::string DejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::string Nimbus;
    {
        const auto R = vpltest::RunCommand({"fc-list", "--format", "%{file}\n"});
        std::istringstream In(R.out);
        for (std::string L; std::getline(In, L);)
            if (L.size() > 23 && L.compare(L.size() - 23, 23, "/NimbusSans-Regular.otf") == 0)
                Nimbus = L;
    }
    ASSERT_FALSE(Nimbus.empty()) << "NimbusSans-Regular.otf is not installed (tools/deps)";
    for (const std::string& F : {Liberation, DejaVu})
        ASSERT_TRUE(std::filesystem::exists(F)) << F << " is not installed (tools/deps)";

    vpltest::TempDir Dir;
    test::TFreeType FT;
    ASSERT_TRUE(FT.Lib);

    // Files made for the test with fontTools.
    const auto NoBmp = Dir / "LiberationSans-no03.ttf";
    const auto Renamed = Dir / "Renamed.ttf";
    const auto Subset = Dir / "DejaVuSans-Latin.ttf";
    const std::string Family = "Qorvath Oracle Sans";
    for (const auto& [Script, Args] : std::vector<std::pair<const char*, std::vector<std::string>>>{
             {kDropUnicodeBmpCmap, {Liberation, NoBmp.string()}},
             {kRename, {Liberation, Renamed.string(), Family}},
             {kSubset, {DejaVu, Subset.string()}}}) {
        const auto R = FontTools(Script, Args);
        ASSERT_EQ(R.exitCode, 0) << R.err;
    }
    const std::string LiberationData = vpltest::ReadFile(Liberation);
    const std::string DejaVuData = vpltest::ReadFile(DejaVu);
    const std::string NimbusData = vpltest::ReadFile(Nimbus);
    const std::string NoBmpData = vpltest::ReadFile(NoBmp);
    const std::string RenamedData = vpltest::ReadFile(Renamed);
    const std::string SubsetData = vpltest::ReadFile(Subset);
    {
        // The fixtures are what they are meant to be.
        test::TFace F(FT.Lib, NoBmpData);
        ASSERT_TRUE(F.Face);
        bool Has03 = false, Has31 = false;
        for (int K = 0; K < F.Face->num_charmaps; ++K) {
            Has03 |= F.Face->charmaps[K]->platform_id == 0 && F.Face->charmaps[K]->encoding_id == 3;
            Has31 |= F.Face->charmaps[K]->platform_id == 3 && F.Face->charmaps[K]->encoding_id == 1;
        }
        EXPECT_FALSE(Has03);
        EXPECT_TRUE(Has31);
        test::TFace S(FT.Lib, SubsetData);
        ASSERT_TRUE(S.Face);
        EXPECT_STREQ(S.Face->family_name, "DejaVu Sans");
        EXPECT_LT(SubsetData.size(), DejaVuData.size() / 2);
        test::TFace N(FT.Lib, RenamedData);
        ASSERT_TRUE(N.Face);
        EXPECT_EQ(N.Face->family_name, Family);
    }
    std::string CffTable;
    {
        test::TFace F(FT.Lib, NimbusData);
        ASSERT_TRUE(F.Face);
        FT_ULong Length = 0;
        ASSERT_EQ(FT_Load_Sfnt_Table(F.Face, TTAG_CFF, 0, nullptr, &Length), 0);
        CffTable.resize(Length);
        ASSERT_EQ(FT_Load_Sfnt_Table(F.Face, TTAG_CFF, 0,
                                     reinterpret_cast<FT_Byte*>(CffTable.data()), &Length),
                  0);
    }

    // Which files hold a CFF program, each asked through a stream of its own.
    for (const auto& [Data, Cff] : {std::pair{&NimbusData, true}, std::pair{&LiberationData, false},
                                    std::pair{&DejaVuData, false}}) {
        TStringStream S(*Data);
        EXPECT_EQ(FontFileHasCFF(S), Cff) << Data->size() << " bytes";
    }

    TVelmoPDFImpl Lib;
    TPDFDocument* Doc = Lib.FSelDoc;
    {
        // A TrueType file has no CFF program to make a font of.
        TStringStream S(LiberationData);
        EXPECT_EQ(Doc->NewOpenTypeFont(S), nullptr);
    }
    std::vector<TWritten> Written;
    auto FromStream = [&](const std::string& Label, const std::string& Data, bool Cff,
                          const std::u16string& Text) {
        TStringStream S(Data);
        TWritten W;
        W.Label = Label;
        W.Font = Cff ? Doc->NewOpenTypeFont(S) : Doc->NewTrueTypeFontFromStream(S);
        W.Text = Text;
        W.SourceFile = Data;
        W.Cff = Cff;
        W.ProgramWant = Cff ? CffTable : Data;
        if (W.Font) Doc->PageTree()->UseFont(W.Font);
        Written.push_back(W);
    };
    FromStream("Liberation Sans from a stream", LiberationData, false, kMixedText);
    FromStream("DejaVu Sans from a stream", DejaVuData, false, kMixedText);
    FromStream("Liberation Sans without a (0,3) cmap from a stream", NoBmpData, false, kMixedText);
    FromStream("Nimbus Sans from a stream", NimbusData, true, kOpenTypeText);

    const std::u16string Before = Lib.GetInstalledFontsByCharset(2, 1);
    const std::u16string WideFamily(Family.begin(), Family.end());
    auto Lists = [&](const std::u16string& List) {
        return (u"\r\n" + List).find(u"\r\n" + WideFamily + u"\r\n") != std::u16string::npos;
    };
    ASSERT_FALSE(Before.empty());
    ASSERT_FALSE(Lists(Before)) << "the test's family is installed";
    auto FromFile = [&](const std::string& Label, const std::filesystem::path& Path,
                        const std::string& Data, bool Cff, const std::u16string& Text) {
        TWritten W;
        W.Label = Label;
        const int32_t Id = Lib.AddTrueTypeFontFromFile(Path.u16string());
        EXPECT_NE(Id, 0) << Label;
        if (Id != 0) {
            W.Font = Doc->Font(Doc->FontCount() - 1);
            EXPECT_EQ(Lib.FontReference(),
                      std::u16string(W.Font->FName.begin(), W.Font->FName.end()));
        }
        W.Text = Text;
        W.SourceFile = Data;
        W.Cff = Cff;
        W.Composite = Cff;
        W.ProgramWant = Cff ? CffTable : Data;
        Written.push_back(W);
    };
    FromFile("renamed Liberation Sans file", Renamed, RenamedData, false, u"Renamed family");
    FromFile("fontTools subset of DejaVu Sans", Subset, SubsetData, false,
             u"Subset \u00C5ngstr\u00F6m");
    FromFile("Nimbus Sans file", Nimbus, NimbusData, true, u"Nimbus \u0416\u03A9");
    EXPECT_EQ(Lib.AddTrueTypeFontFromFile((Dir / "missing.ttf").u16string()), 0);
    // The added files were the process's for a while only.
    EXPECT_FALSE(Lists(Lib.GetInstalledFontsByCharset(2, 1)));

    std::string Content;
    std::vector<std::string> Expected;
    int Y = 780;
    for (TWritten& W : Written) {
        SCOPED_TRACE(W.Label);
        ASSERT_NE(W.Font, nullptr);
        W.Codes = W.Font->GetCharacterCodes(W.Text);
        ASSERT_EQ(W.Codes.size(), W.Composite ? 2 * W.Text.size() : W.Text.size());
        Content += fontcheck::TextLine(W.Font->FName, Y, W.Codes);
        Expected.push_back(fontcheck::Utf8Of(W.Text));
        Y -= 30;
    }
    const auto File = Dir / "fonts-from-files.pdf";
    ASSERT_TRUE(fontcheck::SaveWithPageContent(Lib, Content, File));

    const auto Check = vpltest::RunCommand({"qpdf", "--check", File.string()});
    EXPECT_EQ(Check.exitCode, 0) << Check.out << Check.err;
    std::string Error;
    EXPECT_EQ(fontcheck::ExtractedLines(File, Error), Expected) << Error;

    std::string Listing;
    const auto Listed = fontcheck::ListedFonts(File, Listing);
    const fontcheck::TQpdfObjects Objects(File);
    const auto Pages = vpltest::QpdfPages(File);
    ASSERT_EQ(Pages.pages, 1);
    const auto PageFonts = Objects.PageFonts(Pages.objects[0]);
    for (const TWritten& W : Written) {
        SCOPED_TRACE(W.Label);
        const auto Named = PageFonts.find(W.Font->FName);
        ASSERT_NE(Named, PageFonts.end()) << W.Font->FName << " is not a font of the page";
        const auto Row = Listed.find(Named->second);
        ASSERT_NE(Row, Listed.end()) << Listing;
        EXPECT_EQ(Row->second.Type, W.Cff         ? "CID Type 0C"
                                    : W.Composite ? "CID TrueType"
                                                  : "TrueType")
            << Listing;
        EXPECT_TRUE(Row->second.Emb) << Listing;

        const std::string Dict = Objects.Show(Named->second);
        std::string Descendant = Dict;
        if (W.Composite) {
            EXPECT_EQ(Objects.Name(Dict, "Subtype"), "Type0") << Dict;
            EXPECT_EQ(Objects.Name(Dict, "Encoding"), "Identity-H") << Dict;
            Descendant = Objects.Show(Objects.Reference(Dict, "DescendantFonts"));
            EXPECT_EQ(Objects.Name(Descendant, "Subtype"), W.Cff ? "CIDFontType0" : "CIDFontType2")
                << Descendant;
        }
        const std::string Descriptor =
            Objects.Show(Objects.Reference(Descendant, "FontDescriptor"));
        const int ProgramObject = Objects.Reference(Descriptor, W.Cff ? "FontFile3" : "FontFile2");
        ASSERT_NE(ProgramObject, 0) << Descriptor;
        if (W.Cff) {
            EXPECT_EQ(Objects.Name(Objects.Show(ProgramObject), "Subtype"), "CIDFontType0C");
        }
        const std::string Program = Objects.StreamData(ProgramObject);
        EXPECT_TRUE(Program == W.ProgramWant)
            << "the embedded program (" << Program.size() << " bytes) is not the "
            << (W.Cff ? "file's CFF table (" : "file (") << W.ProgramWant.size() << " bytes)";
        if (!W.Composite) continue;

        // Each code is the glyph index the file's Unicode cmap gives, and
        // the embedded program draws the file's glyph there.
        test::TFace Embedded(FT.Lib, Program), Source(FT.Lib, W.SourceFile);
        ASSERT_TRUE(Embedded.Face) << "FreeType cannot open the embedded program";
        ASSERT_TRUE(Source.Face);
        ASSERT_EQ(FT_Select_Charmap(Source.Face, FT_ENCODING_UNICODE), 0);
        const auto Widths = Objects.Widths(Objects.Value(Descendant, "W"));
        const std::vector<uint32_t> Codes = Codes16(W.Codes);
        for (size_t I = 0; I < W.Text.size(); ++I) {
            const char16_t Ch = W.Text[I];
            SCOPED_TRACE(fontcheck::CharLabel(Ch));
            const FT_UInt Want = FT_Get_Char_Index(Source.Face, Ch);
            ASSERT_NE(Want, 0u) << "the file has no glyph of the character";
            EXPECT_EQ(Codes[I], Want);
            const auto Width = Widths.find(Codes[I]);
            if (Width == Widths.end()) {
                ADD_FAILURE() << "no width for glyph " << Codes[I];
            } else {
                // The whole glyph range's widths: the advance in thousandths
                // to the unit below or above.
                const double Exact = fontcheck::Advance1000(Source.Face, Want);
                EXPECT_LT(std::fabs(Width->second - Exact), 1.0)
                    << "W " << Width->second << ", advance " << Exact;
            }
            if (FT_Long(Codes[I]) >= Embedded.Face->num_glyphs) {
                ADD_FAILURE() << "code " << Codes[I] << " is beyond the program's "
                              << Embedded.Face->num_glyphs << " glyphs";
                continue;
            }
            EXPECT_EQ(fontcheck::GlyphDifference(Source.Face, Want, Embedded.Face, Codes[I]), "");
        }
    }
}

}  // namespace
}  // namespace velmo
