// Subsets of installed TrueType fonts, written once for a whole text and
// grown after their first use, read back by pdffonts, pdftotext, qpdf and
// FreeType: every character's code leads through the CID-to-glyph map to a
// glyph of the embedded program with the outline of that character in the
// installed font file, and the widths are the file's advances.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "api/VelmoPDFImpl.h"
#include "content/Painter.h"
#include "document/PageTree.h"
#include "fonts/Font.h"
#include "tests/api/EmbeddedFontChecks.h"
#include "tests/fonts/FreeTypeHandles.h"
#include "tests/support/TestSupport.h"

namespace velmo {
namespace {

// Latin, Greek and Cyrillic; most accented letters here are composite
// glyphs in both fonts.
const std::u16string kSubsetText =
    u"\u01FA\u01FB \u01FE\u01FF \u1E31 \u1E9E \u00F1\u00F6 "
    u"\u0395\u03BB\u03BB\u03AC\u03B4\u03B1 \u03AC\u03CE\u0390 "
    u"\u0401\u043B\u043A\u0430 \u0439\u0407\u045E";
// The first use of a growing font, and what is written with it later.
const size_t kFirstPart = 17;

// How a font is made and grown.
enum class TGrowth { None, FixWideText, UpdateSubset };

struct TSubsetCase {
    const char* Family;  // requested name, and fontconfig's family to find its file
    int32_t Options;
    TGrowth Growth;
};

const TSubsetCase kSubsetCases[] = {
    {"Arial", 0, TGrowth::None},
    {"Arial", 4, TGrowth::FixWideText},
    {"Arial", 2, TGrowth::UpdateSubset},
    {"DejaVu Sans", 0, TGrowth::None},
    {"DejaVu Sans", 4, TGrowth::FixWideText},
    {"DejaVu Sans", 2, TGrowth::UpdateSubset},
};

std::string CaseName(const TSubsetCase& C) {
    static const char* const Growth[] = {"final", "grown by FixWideText",
                                         "grown by UpdateTrueTypeSubsettedFont"};
    return std::string(C.Family) + ", options " + std::to_string(C.Options) + ", " +
           Growth[int(C.Growth)];
}

// Big-endian 16-bit values of the characters.
std::string Utf16BE(std::u16string_view S) {
    std::string Out;
    for (char16_t C : S) {
        Out += char(C >> 8);
        Out += char(C & 0xFF);
    }
    return Out;
}

TEST(oracle, truetype_subsets) {
    for (const char* Tool : {"qpdf", "pdffonts", "pdftotext", "fc-match"}) VPL_REQUIRE_TOOL(Tool);
    vpltest::TempDir Dir;
    const auto File = Dir / "subsets.pdf";
    test::TFreeType FT;
    ASSERT_TRUE(FT.Lib);

    // The installed files the fonts come from.
    std::map<std::string, std::string> FileData;
    for (const TSubsetCase& C : kSubsetCases) {
        if (FileData.count(C.Family)) continue;
        const std::string Path = fontcheck::MatchedFontFile(C.Family);
        ASSERT_FALSE(Path.empty()) << C.Family;
        FileData[C.Family] = vpltest::ReadFile(Path);
        ASSERT_FALSE(FileData[C.Family].empty()) << Path;
    }
    // The text must reach composite glyphs in each file, or it does not test
    // what it is meant to.
    for (const auto& [Family, Data] : FileData) {
        test::TFace Face(FT.Lib, Data);
        ASSERT_TRUE(Face.Face) << Family;
        ASSERT_EQ(FT_Select_Charmap(Face.Face, FT_ENCODING_UNICODE), 0);
        int Composites = 0;
        for (char16_t C : kSubsetText) {
            const FT_UInt G = FT_Get_Char_Index(Face.Face, C);
            ASSERT_NE(G, 0u) << Family << " has no glyph of U+" << std::hex << int(C);
            Composites += fontcheck::CompositeGlyph(Face.Face, G);
        }
        EXPECT_GE(Composites, 10) << Family;
    }

    TVelmoPDFImpl Lib;
    std::vector<TPDFFont*> Fonts;
    std::vector<std::string> Expected;  // pdftotext's lines
    std::string Content;
    int Y = 780;
    const std::u16string First = kSubsetText.substr(0, kFirstPart);
    const std::u16string Rest = kSubsetText.substr(kFirstPart);
    for (const TSubsetCase& C : kSubsetCases) {
        SCOPED_TRACE(CaseName(C));
        const std::u16string Family(C.Family, C.Family + std::strlen(C.Family));
        const bool Grows = C.Growth != TGrowth::None;
        ASSERT_NE(Lib.AddTrueTypeSubsettedFont(Family, Grows ? First : kSubsetText, C.Options), 0);
        auto* F = dynamic_cast<TPDFFont*>(Lib.FSelDoc->Font(Lib.FSelDoc->FontCount() - 1));
        ASSERT_NE(F, nullptr);
        Fonts.push_back(F);
        const std::u16string Ref = Lib.FontReference();
        ASSERT_EQ(Ref, std::u16string(F->FName.begin(), F->FName.end()));
        const std::string Resource(Ref.begin(), Ref.end());
        // The content carries each character's 16-bit value.
        const std::u16string Before = Grows ? First : kSubsetText;
        const std::string Codes = F->GetCharacterCodes(Before);
        EXPECT_EQ(Codes, Utf16BE(Before));
        Content += fontcheck::TextLine(Resource, Y, Codes);
        Expected.push_back(fontcheck::Utf8Of(Before));
        Y -= 30;
        if (!Grows) continue;
        if (C.Growth == TGrowth::FixWideText) {
            EXPECT_EQ(F->FixWideText(Rest), Rest);
        } else {
            Lib.UpdateTrueTypeSubsettedFont(Rest);
        }
        const std::string Later = F->GetCharacterCodes(Rest);
        EXPECT_EQ(Later, Utf16BE(Rest));
        Content += fontcheck::TextLine(Resource, Y, Later);
        Expected.push_back(fontcheck::Utf8Of(Rest));
        Y -= 30;
    }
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
    std::set<int> Seen;
    for (size_t K = 0; K < Fonts.size(); ++K) {
        const TSubsetCase& C = kSubsetCases[K];
        SCOPED_TRACE(CaseName(C));
        const auto Named = PageFonts.find(Fonts[K]->FName);
        ASSERT_NE(Named, PageFonts.end()) << Fonts[K]->FName << " is not a font of the page";
        const int FontObject = Named->second;
        EXPECT_TRUE(Seen.insert(FontObject).second) << "two resources share object " << FontObject;
        const auto Row = Listed.find(FontObject);
        ASSERT_NE(Row, Listed.end()) << Listing;
        EXPECT_EQ(Row->second.Type, "CID TrueType") << Listing;
        EXPECT_TRUE(Row->second.Emb) << Listing;
        EXPECT_TRUE(Row->second.Sub) << Listing;
        EXPECT_TRUE(Row->second.Uni) << Listing;

        const std::string Type0 = Objects.Show(FontObject);
        EXPECT_EQ(Objects.Name(Type0, "Subtype"), "Type0") << Type0;
        EXPECT_EQ(Objects.Name(Type0, "Encoding"), "Identity-H") << Type0;
        const std::string CIDFont = Objects.Show(Objects.Reference(Type0, "DescendantFonts"));
        ASSERT_EQ(Objects.Name(CIDFont, "Subtype"), "CIDFontType2") << CIDFont;
        const int MapObject = Objects.Reference(CIDFont, "CIDToGIDMap");
        ASSERT_NE(MapObject, 0) << "no CID-to-glyph map stream: " << CIDFont;
        const std::string Map = Objects.StreamData(MapObject);
        const auto Widths = Objects.Widths(Objects.Value(CIDFont, "W"));
        const std::string Descriptor = Objects.Show(Objects.Reference(CIDFont, "FontDescriptor"));
        const int ProgramObject = Objects.Reference(Descriptor, "FontFile2");
        ASSERT_NE(ProgramObject, 0) << Descriptor;
        const std::string Program = Objects.StreamData(ProgramObject);

        const std::string& Original = FileData[C.Family];
        test::TFace Embedded(FT.Lib, Program), Source(FT.Lib, Original);
        ASSERT_TRUE(Embedded.Face)
            << "FreeType cannot open the embedded program (" << Program.size() << " bytes)";
        ASSERT_TRUE(Source.Face);
        ASSERT_EQ(FT_Select_Charmap(Source.Face, FT_ENCODING_UNICODE), 0);
        // A subset of a few dozen characters is a small part of the face.
        EXPECT_LT(Program.size(), Original.size() / 4);

        std::set<char16_t> Done;
        for (char16_t Ch : kSubsetText) {
            if (!Done.insert(Ch).second) continue;
            SCOPED_TRACE(fontcheck::CharLabel(Ch));
            const uint32_t Code = Ch;  // the content's code, a CID
            const FT_UInt Want = FT_Get_Char_Index(Source.Face, Ch);
            const auto W = Widths.find(Code);
            if (W == Widths.end()) {
                ADD_FAILURE() << "no width for CID " << Code;
            } else {
                const double Exact = fontcheck::Advance1000(Source.Face, Want);
                EXPECT_TRUE(fontcheck::RoundedWidth(W->second, Exact))
                    << "W " << W->second << ", advance " << Exact;
            }
            if (2 * size_t(Code) + 2 > Map.size()) {
                ADD_FAILURE() << "the map of " << Map.size() << " bytes ends before CID " << Code;
                continue;
            }
            const FT_UInt Glyph = FT_UInt(uint8_t(Map[2 * Code]) << 8 | uint8_t(Map[2 * Code + 1]));
            if (Glyph == 0 || FT_Long(Glyph) >= Embedded.Face->num_glyphs) {
                ADD_FAILURE() << "the map sends CID " << Code << " to glyph " << Glyph << " of "
                              << Embedded.Face->num_glyphs;
                continue;
            }
            EXPECT_EQ(fontcheck::GlyphDifference(Source.Face, Want, Embedded.Face, Glyph), "");
        }
    }
}

}  // namespace
}  // namespace velmo
