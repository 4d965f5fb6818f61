// The analysis of font dictionaries made in the test: kinds, glyph names,
// widths, metrics, the composite machinery, and the faults it must survive
// (hostile width arrays, composite fonts that nest, programs that fail).
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/CMap.h"
#include "core/Structure.h"
#include "fonts/FontCollection.h"
#include "fonts/FontSubstitution.h"
#include "fonts/PlatformOutlines.h"
#include "fonts/TrueTypeRasterizer.h"
#include "fonts/Type1Decoder.h"
#include "fonts/Type3Rasterizer.h"
#include "tests/core/CodecTestHelpers.h"
#include "tests/fonts/CffWriter.h"
#include "tests/fonts/FamilyLists.h"
#include "tests/fonts/RecordingCanvas.h"
#include "tests/fonts/SfntWriter.h"
#include "tests/fonts/Type1CffFixtures.h"

namespace velmo {
namespace {

// Fonts made from PDF text; objects are numbered by the test and found
// through the collection's look-up.
class TFonts {
public:
    TFonts() {
        Col.FInstallFonts = true;
        Col.FOnFindObject = [this](TPDFIndRef* Ref) -> TPDFObject* {
            auto It = Objects.find(Ref->ObjNum);
            return It == Objects.end() ? nullptr : It->second;
        };
    }
    TPDFObject* Add(int32_t Num, std::string_view Text) {
        TPDFObject* O = S.Decode(Text);
        Objects[Num] = O;
        return O;
    }
    TPDFStream* AddStream(int32_t Num, std::string Data, std::string_view Dict = "<< >>") {
        auto* D = ObjAs<TPDFDictionary>(S.Decode(Dict));
        TPDFStream* St = S.NewStreamWithDict(std::move(Data), D);
        Objects[Num] = St;
        return St;
    }
    // Analyses object Num and returns its entry.
    TPDFFontCollectionData& Analyse(int32_t Num) {
        TPDFIndRef* Ref = S.NewIndirectRef(Num, 0);
        const size_t Before = Col.FontDataCount();
        Col.GetFontData(Ref);
        EXPECT_EQ(Col.FontDataCount(), Before + 1) << "one entry per font";
        return *Col.FoundFontData();
    }

    TPDFStructure S;
    std::map<int32_t, TPDFObject*> Objects;
    TPDFFontCollection Col;
};

TEST(FontAnalysis, StandardFontsWithoutDescriptor) {
    TFonts F;
    // Without a program loader, the installed face standing in for a
    // standard font is read by the TrueType rasterizer whatever its flavour.
    F.Col.FProgramLoader = nullptr;
    F.Add(1,
          "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>");
    TPDFFontCollectionData& E = F.Analyse(1);
    EXPECT_EQ(E.FontName, "Arial,Bold");
    EXPECT_EQ(E.Ascent, 718);
    EXPECT_EQ(E.Descent, -207);
    EXPECT_EQ(E.Widths['A'], 722);  // Helvetica-Bold's A
    EXPECT_EQ(E.Widths[' '], 278);
    EXPECT_NE(dynamic_cast<TPDFTrueTypeRasterizer2*>(E.Rasterizer.get()), nullptr);
    EXPECT_FALSE(E.Embedded);

    F.Add(2, "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>");
    TPDFFontCollectionData& Sym = F.Analyse(2);
    EXPECT_EQ(Sym.Encoding[0x61], "U+03B1");  // alpha
    EXPECT_EQ(Sym.Enc, peSymbol);

    // ZapfDingbats draws from the built-in program, with or without a
    // descriptor.
    F.Add(3, "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>");
    F.Add(4, "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats /FontDescriptor 5 0 R >>");
    F.Add(5, "<< /Type /FontDescriptor /Flags 4 >>");
    for (int32_t Num : {3, 4}) {
        auto* T = dynamic_cast<TPDFTrueTypeRasterizer2*>(F.Analyse(Num).Rasterizer.get());
        ASSERT_NE(T, nullptr) << Num;
        EXPECT_TRUE(T->IsZapfDingbats);
        EXPECT_GT(T->Parser().GlyphCount(), 100) << Num;
    }
}

TEST(FontAnalysis, SimpleFontFields) {
    TFonts F;
    // Widths: FirstChar 32, LastChar clamped to 255, MissingWidth below.
    std::string W = "[";
    for (int I = 32; I <= 300; ++I) W += std::to_string(I) + " ";
    W += "]";
    F.Add(1,
          "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Foo /FirstChar 32 "
          "/LastChar 300 /Widths " +
              W + " /FontDescriptor 2 0 R >>");
    F.Add(2, "<< /Type /FontDescriptor /MissingWidth 111 /Ascent 0.8 /Descent -0.2 /Flags 32 >>");
    TPDFFontCollectionData& E = F.Analyse(1);
    EXPECT_TRUE(E.Subsetted);
    EXPECT_EQ(E.FirstChar, 32);
    EXPECT_EQ(E.LastChar, 255);
    EXPECT_EQ(E.Widths[31], 111);
    EXPECT_EQ(E.Widths[32], 32);
    EXPECT_EQ(E.Widths[255], 255);
    EXPECT_DOUBLE_EQ(E.Ascent, 800);
    EXPECT_DOUBLE_EQ(E.Descent, -200);

    // Ascent and descent 0: the cap height stands in.
    F.Add(3, "<< /Type /Font /Subtype /TrueType /BaseFont /Bar /FontDescriptor 4 0 R >>");
    F.Add(4, "<< /Type /FontDescriptor /Ascent 0 /Descent 0 /CapHeight 700 >>");
    TPDFFontCollectionData& Cap = F.Analyse(3);
    EXPECT_DOUBLE_EQ(Cap.Ascent, 700);
    EXPECT_DOUBLE_EQ(Cap.Descent, 0);

    // An unknown subtype still gets a drawing face.
    F.Add(5, "<< /Type /Font /Subtype /Foo /BaseFont /Times-Roman >>");
    EXPECT_NE(F.Analyse(5).Rasterizer, nullptr);
    // Not a dictionary at all: one plain entry.
    F.Add(6, "42");
    EXPECT_EQ(F.Analyse(6).FontName, "Arial");
}

TEST(FontAnalysis, CompositeFonts) {
    TFonts F;
    F.Add(1,
          "<< /Type /Font /Subtype /Type0 /BaseFont /Foo /Encoding /Identity-H "
          "/DescendantFonts [2 0 R] >>");
    F.Add(2,
          "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Foo /CIDToGIDMap /Identity "
          "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
          "/DW 1000 /W [1 [500 600] 10 12 700 5 [500 /x 700]] /DW2 [900 -900] >>");
    TPDFFontCollectionData& E = F.Analyse(1);
    EXPECT_TRUE(E.IsComposite);
    EXPECT_EQ(E.CIDEncoding, "Identity-H");
    EXPECT_NE(E.GIDToCIDMap, -1);
    EXPECT_EQ(E.CIDToGIDMap, nullptr);
    EXPECT_FALSE(E.SingleByteCMap);
    EXPECT_EQ(E.CIDSystemInfo, "Adobe-Identity-0");
    ASSERT_NE(E.CIDWidths, nullptr);
    EXPECT_EQ(E.CIDWidths->Default(), 1000);
    EXPECT_EQ(E.CIDWidths->Width(1), 500);
    EXPECT_EQ(E.CIDWidths->Width(2), 600);
    EXPECT_EQ(E.CIDWidths->Width(11), 700);
    // 5 [500 /x 700]: CID 6 has no width of its own, 7 does. CID 5 came
    // earlier from nothing: first definition wins.
    EXPECT_EQ(E.CIDWidths->Width(6), std::nullopt);
    EXPECT_EQ(E.CIDWidths->Width(7), 700);
    EXPECT_EQ(E.DW2_v, 900);
    EXPECT_EQ(E.DW2_w1, -900);

    // DW2 with one number keeps the defaults.
    F.Add(3, "<< /Type /Font /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [4 0 R] >>");
    F.Add(4, "<< /Type /Font /Subtype /CIDFontType2 /DW2 [900] >>");
    TPDFFontCollectionData& D = F.Analyse(3);
    EXPECT_EQ(D.DW2_v, 880);
    EXPECT_EQ(D.DW2_w1, -1000);
}

TEST(FontAnalysis, CompositeFontsWithoutProgramGetCJKFaces) {
    TGivenFamilies Given({{128, {"MS Mincho", "MS PMincho"}},
                          {0, {"Arial", "Courier"}},
                          {1, {"Arial", "Courier", "MS Mincho", "MS PMincho"}}});
    TFonts F;
    F.Col.FFontFamilies = Given.Source();
    F.Add(1,
          "<< /Type /Font /Subtype /Type0 /BaseFont /KozMinPr6N-Regular-UniJIS-UCS2-H "
          "/Encoding /UniJIS-UCS2-H /DescendantFonts [2 0 R] >>");
    F.Add(2,
          "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /KozMinPr6N-Regular "
          "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 6 >> "
          "/FontDescriptor 3 0 R >>");
    F.Add(3, "<< /Type /FontDescriptor /FontName /KozMinPr6N-Regular /Flags 4 >>");
    TPDFFontCollectionData& J = F.Analyse(1);
    EXPECT_EQ(J.CIDToGIDMap, GetCIDToUnicodeTable(932));
    EXPECT_FALSE(J.AdobeGIDType0);
    auto* JR = dynamic_cast<TPDFSimpleTrueTypeRasterizer*>(J.Rasterizer.get());
    ASSERT_NE(JR, nullptr);
    EXPECT_EQ(JR->Font().Family, "MS PMincho");
    EXPECT_EQ(JR->Font().CharSet, 128);

    F.Add(4,
          "<< /Type /Font /Subtype /Type0 /BaseFont /CourierStd /Encoding /Identity-H "
          "/DescendantFonts [5 0 R] >>");
    F.Add(5,
          "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /CourierStd "
          "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
          "/FontDescriptor 6 0 R >>");
    F.Add(6, "<< /Type /FontDescriptor /FontName /CourierStd /Flags 1 >>");
    TPDFFontCollectionData& C = F.Analyse(4);
    EXPECT_TRUE(C.AdobeGIDType0);
    EXPECT_EQ(C.CIDToGIDMap, nullptr);
    auto* CR = dynamic_cast<TPDFSimpleTrueTypeRasterizer*>(C.Rasterizer.get());
    ASSERT_NE(CR, nullptr);
    EXPECT_EQ(CR->Font().Family, "Courier");
    EXPECT_EQ(CR->Font().CharSet, 0);
}

// A composite font's page text where no ToUnicode map says what a code is:
// the character its CID has in the collection's table (named by
// /CIDSystemInfo, else by the predefined CMap), else under a Unicode CMap
// the code itself, and nothing for a collection without a table. A ToUnicode map
// that leaves codes out gives way to the table for those codes only.
TEST(FontAnalysis, CompositeCodesReadThroughTheirCharacterCollection) {
    const struct {
        const char* Encoding;
        const char* Ordering;  // none: no /CIDSystemInfo
        std::string Shown;
        std::u16string Text;
    } Cases[] = {
        {"Identity-H", "Japan1", vpltest::Bytes({0x0C, 0xD4, 0x00, 0x22}), u"\u65E5A"},
        {"90ms-RKSJ-H", "Japan1", vpltest::Bytes({0x8A, 0xBF, 0x41}), u"\u6F22A"},
        {"UniJIS-UCS2-H", "Japan1", vpltest::Bytes({0x67, 0x71, 0x00, 0x41}), u"\u6771A"},
        {"UniJIS-UTF16-H", "Japan1", vpltest::Bytes({0xD8, 0x40, 0xDC, 0x0B, 0x67, 0x71}),
         u"\U0002000B\u6771"},
        {"UniJIS-UTF8-H", "Japan1", vpltest::Bytes({0xE6, 0x9D, 0xB1, 0x41}), u"\u6771A"},
        {"UniJIS-UTF32-H", "Japan1", vpltest::Bytes({0, 0, 0x67, 0x71}), u"\u6771"},
        {"Identity-H", "GB1", vpltest::Bytes({0x11, 0xCF}), u"\u4E2D"},
        {"GBK-EUC-H", nullptr, vpltest::Bytes({0xD6, 0xD0}), u"\u4E2D"},
        {"Identity-H", "Korea1", vpltest::Bytes({0x0C, 0xE0}), u"\uD55C"},
        {"ETen-B5-H", "CNS1", vpltest::Bytes({0xBB, 0x4F}), u"\u81FA"},
        // A private-use code reads as its CID's character, here one beyond
        // 16 bits.
        {"UniCNS-UTF16-H", "CNS1", vpltest::Bytes({0xE6, 0x87}), u"\U0002555B"},
        {"Identity-H", "Identity", vpltest::Bytes({0x0C, 0xD4}), u""},
    };
    int32_t Num = 1;
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Encoding) + " " + (C.Ordering ? C.Ordering : "-"));
        TFonts F;
        F.Add(Num, std::string("<< /Type /Font /Subtype /Type0 /Encoding /") + C.Encoding +
                       " /DescendantFonts [" + std::to_string(Num + 1) + " 0 R] >>");
        std::string CSI;
        if (C.Ordering)
            CSI = std::string("/CIDSystemInfo << /Registry (Adobe) /Ordering (") + C.Ordering +
                  ") /Supplement 4 >>";
        F.Add(Num + 1, "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /MinchoPro " + CSI +
                           " /FontDescriptor " + std::to_string(Num + 2) + " 0 R >>");
        F.Add(Num + 2, "<< /Type /FontDescriptor /FontName /MinchoPro /Flags 4 >>");
        F.Analyse(Num);
        TCMapCodeList Codes;
        std::vector<uint8_t> Sizes;
        F.Col.GetCodeList(C.Shown, Codes, &Sizes);
        std::u16string Text;
        for (size_t I = 0; I < Codes.size(); ++I) Text += F.Col.PageText(Codes[I], Sizes[I]);
        EXPECT_EQ(Text, C.Text);
        Num += 3;
    }

    TFonts F;
    F.Add(1,
          "<< /Type /Font /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [2 0 R] "
          "/ToUnicode 4 0 R >>");
    F.Add(2,
          "<< /Type /Font /Subtype /CIDFontType2 /CIDSystemInfo << /Registry (Adobe) "
          "/Ordering (Japan1) /Supplement 4 >> /FontDescriptor 3 0 R >>");
    F.Add(3, "<< /Type /FontDescriptor /FontName /GothicPro /Flags 4 >>");
    F.AddStream(4,
                "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                "1 beginbfchar <0CD4> <0058> endbfchar\n");
    F.Analyse(1);
    EXPECT_EQ(F.Col.PageText(0x0CD4, 2), u"X");
    EXPECT_EQ(F.Col.PageText(0x0022, 2), u"A");
}

// A ToUnicode map as the page text reads it, in a composite and a simple
// font alike: an entry listed later corrects an earlier range; the codes
// it leaves out come from the Adobe collection whose UCS2 CMap it uses
// (read as CIDs), never from a used CMap of another name.
TEST(FontAnalysis, ToUnicodeMapsReadLaterEntriesAndTheirUsedCollection) {
    const std::string Own =
        "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
        "2 beginbfrange <0010> <0077> <0E01> <0CE0> <0CE0> <0058> endbfrange\n"
        "1 beginbfrange <004A> <0066> <0E3F> endbfrange\n";
    const struct {
        const char* Uses;  // the usecmap name, none when null
        std::uint32_t Code;
        std::u16string Text;
    } Cases[] = {
        {nullptr, 0x0010, u"\u0E01"},
        {nullptr, 0x004B, u"\u0E40"},
        {nullptr, 0x0CE0, u"X"},
        {nullptr, 0x04B4, u""},
        {"Adobe-Korea1-UCS2", 0x004B, u"\u0E40"},  // its own entries first
        {"Adobe-Korea1-UCS2", 0x0CE0, u"X"},
        {"Adobe-Korea1-UCS2", 0x04B4, u"\uAD6D"},  // CID 1204
        {"Adobe-Japan1-UCS2", 0x0CD4, u"\u65E5"},
        {"Adobe-GB1-UCS2", 0x11CF, u"\u4E2D"},
        {"Adobe-Korea1-2", 0x04B4, u""},
        {"UniKS-UCS2-H", 0x04B4, u""},
    };
    int32_t Num = 1;
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Uses ? C.Uses : "-") + " " + std::to_string(C.Code));
        TFonts F;
        F.Add(Num, "<< /Type /Font /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [" +
                       std::to_string(Num + 1) + " 0 R] /ToUnicode " + std::to_string(Num + 3) +
                       " 0 R >>");
        F.Add(Num + 1,
              "<< /Type /Font /Subtype /CIDFontType0 /CIDSystemInfo << /Registry (Unidocs) "
              "/Ordering (UCS) /Supplement 0 >> /FontDescriptor " +
                  std::to_string(Num + 2) + " 0 R >>");
        F.Add(Num + 2, "<< /Type /FontDescriptor /FontName /UDGothic /Flags 4 >>");
        F.AddStream(Num + 3, "/CIDInit /ProcSet findresource begin 12 dict begin begincmap " +
                                 (C.Uses ? "/" + std::string(C.Uses) + " usecmap " : "") +
                                 "/CMapType 2 def\n" + Own + "endcmap end end\n");
        F.Analyse(Num);
        EXPECT_EQ(F.Col.PageText(C.Code, 2), C.Text);
        Num += 4;
    }

    // A simple font's one-byte codes, through the map and through the
    // display table alike.
    TFonts F;
    F.Add(1, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 2 0 R >>");
    F.AddStream(2,
                "begincmap 1 begincodespacerange <00> <FF> endcodespacerange\n"
                "1 beginbfrange <20> <7F> <0E01> endbfrange\n"
                "1 beginbfchar <5A> <0E3F> endbfchar endcmap\n");
    F.Analyse(1);
    EXPECT_EQ(F.Col.PageText(0x5A, 1), u"\u0E3F");
    EXPECT_EQ(F.Col.PageText(0x59, 1), u"\u0E3A");
    EXPECT_EQ(F.Col.GetWideMap(0x5A), u"\u0E3F");
}

TEST(FontAnalysis, EmbeddedEncodingCMapIsShared) {
    TFonts F;
    const std::string CMap =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Foo-H def "
        "/CMapType 1 def "
        "1 begincodespacerange <00> <FF> endcodespacerange 1 begincidrange <20> <7E> 1 "
        "endcidrange endcmap CMapName currentdict /CMap defineresource pop end end";
    F.AddStream(9, CMap, "<< /Type /CMap /CMapName /Foo-H >>");
    for (int32_t Num : {1, 3}) {
        F.Add(Num, "<< /Type /Font /Subtype /Type0 /Encoding 9 0 R /DescendantFonts [" +
                       std::to_string(Num + 1) + " 0 R] >>");
        F.Add(Num + 1, "<< /Type /Font /Subtype /CIDFontType2 >>");
    }
    TPDFFontCollectionData& A = F.Analyse(1);
    TPDFFontCollectionData& B = F.Analyse(3);
    EXPECT_TRUE(A.EncodingBuiltIn);
    EXPECT_EQ(A.CIDEncoding, "Foo-H");
    EXPECT_EQ(A.GIDToCIDMap, B.GIDToCIDMap);
    EXPECT_TRUE(A.SingleByteCMap);
    EXPECT_EQ(F.Col.ResourceCMapGetValue(A.GIDToCIDMap, 0x41), 0x41 - 0x20 + 1);
}

// An embedded CMap's writing mode is its own: the dictionary's /WMode,
// else the one its text defines; never its name, nor the CMap it uses. A
// named CMap tells it by its name. Codes the embedded CMap leaves to a
// predefined vertical CMap reach that one's horizontal parent.
TEST(FontAnalysis, EmbeddedCMapsWriteInTheirOwnModeAndInheritThroughEveryParent) {
    struct TCase {
        const char* Name;
        const char* Dictionary;  // extra keys of the CMap stream's dictionary
        const char* TextMode;    // a definition in the CMap's text
        const char* Uses;        // the CMap it uses
        bool Vertical;
    } const Cases[] = {
        {"Custom-X", "", "/WMode 1 def ", "90ms-RKSJ-H", true},
        {"Custom-X", "/WMode 1", "", "90ms-RKSJ-H", true},
        {"Custom-X", "/WMode 1", "/WMode 0 def ", "90ms-RKSJ-H", true},
        {"Custom-X", "/WMode 0", "/WMode 1 def ", "90ms-RKSJ-H", false},
        {"Custom-X", "", "/WModes 1 def ", "90ms-RKSJ-H", false},
        {"Custom-V", "", "", "90ms-RKSJ-H", false},
        {"Custom-X", "", "", "90ms-RKSJ-V", false},
        {"Custom-X", "", "/WMode 1 def ", "90ms-RKSJ-V", true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(std::string(C.Name) + " " + C.Dictionary + " " + C.TextMode + C.Uses);
        TFonts F;
        F.AddStream(9,
                    std::string("/CIDInit /ProcSet findresource begin 12 dict begin begincmap "
                                "/CMapName /") +
                        C.Name + " def /CMapType 1 def " + C.TextMode + "/" + C.Uses +
                        " usecmap endcmap CMapName currentdict /CMap defineresource pop end end",
                    std::string("<< /Type /CMap /CMapName /") + C.Name + " " + C.Dictionary +
                        " >>");
        F.Add(1, "<< /Type /Font /Subtype /Type0 /Encoding 9 0 R /DescendantFonts [2 0 R] >>");
        F.Add(2,
              "<< /Type /Font /Subtype /CIDFontType2 /CIDSystemInfo << /Registry (Adobe) "
              "/Ordering (Japan1) /Supplement 2 >> >>");
        TPDFFontCollectionData& E = F.Analyse(1);
        EXPECT_EQ(E.VerticalWriting(), C.Vertical);
        // Hiragana "a" (Shift-JIS 82 A0) is CID 843 in the horizontal CMap,
        // which the vertical one leaves it to.
        EXPECT_EQ(F.Col.ResourceCMapGetValue(E.GIDToCIDMap, 0x82A0, 2), 843);
    }
    TPDFFontCollectionData Named;
    for (const char* Name : {"90ms-RKSJ-V", "Identity-V", "90ms-RKSJ-H", "Identity-H"}) {
        Named.CIDEncoding = Name;
        EXPECT_EQ(Named.VerticalWriting(), std::string_view(Name).ends_with("-V")) << Name;
    }
}

TEST(FontAnalysis, HostileAndBrokenFonts) {
    TFonts F;
    // A width range over every CID costs one range.
    F.Add(1, "<< /Type /Font /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [2 0 R] >>");
    F.Add(2, "<< /Type /Font /Subtype /CIDFontType2 /W [0 2147483647 500 -5 [1] 3 /x 9] >>");
    TPDFFontCollectionData& E = F.Analyse(1);
    EXPECT_EQ(E.CIDWidths->Width(65535), 500);
    EXPECT_EQ(E.CIDWidths->Width(65536), std::nullopt);

    // Composite fonts whose descendant is a composite font again (here
    // itself), or no font, or several: one entry each, no recursion.
    F.Add(3,
          "<< /Type /Font /Subtype /Type0 /BaseFont /Loop /Encoding /Identity-H "
          "/DescendantFonts [3 0 R] >>");
    F.Add(4, "<< /Type /Font /Subtype /Type0 /DescendantFonts [5 0 R 2 0 R] >>");
    F.Add(5, "<< /Type /Font /Subtype /Type0 /DescendantFonts 99 0 R >>");
    for (int32_t Num : {3, 4, 5}) {
        TPDFFontCollectionData& B = F.Analyse(Num);
        EXPECT_TRUE(B.IsComposite) << Num;
        EXPECT_EQ(B.GIDToCIDMap, -1) << Num;
    }

    // A program whose filter fails: the installed face of the font's name,
    // one entry, and the failure noted.
    F.Add(6, "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /FontDescriptor 7 0 R >>");
    F.Add(7, "<< /Type /FontDescriptor /FontFile2 8 0 R >>");
    F.AddStream(8, "not a deflate stream", "<< /Filter /FlateDecode /Length 20 >>");
    const size_t Errors = F.Col.AnalysisErrors().size();
    TPDFFontCollectionData& Broken = F.Analyse(6);
    EXPECT_NE(Broken.Rasterizer, nullptr);
    EXPECT_LE(F.Col.AnalysisErrors().size(), Errors + 1);
}

TEST(FontAnalysis, WidthArraysCutToTheCIDRangeAndStopAtAStrayItem) {
    struct TCase {
        const char* W;
        std::vector<std::pair<uint32_t, std::optional<int32_t>>> Widths;
    };
    const TCase Cases[] = {
        // A negative first CID is cut to 0, in both forms.
        {"[-5 3 400]", {{0, 400}, {3, 400}, {4, std::nullopt}}},
        {"[-2 [100 200 300]]", {{0, 300}, {1, std::nullopt}}},
        {"[-2147483648 [1 2]]", {{0, std::nullopt}}},
        {"[65534 [1 2 3]]", {{65534, 1}, {65535, 2}, {65536, std::nullopt}}},
        // A name where a last CID or a list belongs ends the parse: nothing
        // after it counts.
        {"[1 [500] 3 /x 9 20 [800]]",
         {{1, 500}, {3, std::nullopt}, {9, std::nullopt}, {20, std::nullopt}}},
        // Inside a list a name only leaves its own CID without a width.
        {"[5 [500 /x 700] 20 [800]]", {{5, 500}, {6, std::nullopt}, {7, 700}, {20, 800}}},
    };
    for (const TCase& C : Cases) {
        TFonts F;
        F.Add(1,
              "<< /Type /Font /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [2 0 R] >>");
        F.Add(2, std::string("<< /Type /Font /Subtype /CIDFontType2 /W ") + C.W + " >>");
        TPDFFontCollectionData& E = F.Analyse(1);
        ASSERT_NE(E.CIDWidths, nullptr);
        for (auto [CID, Width] : C.Widths)
            EXPECT_EQ(E.CIDWidths->Width(CID), Width) << C.W << " " << CID;
    }

    // This face's built-in width table is empty: every CID takes DW and the
    // font's W is not read.
    TFonts F;
    F.Add(1,
          "<< /Type /Font /Subtype /Type0 /BaseFont /HeiseiKakuGo-W5-UniJIS-UCS2-H "
          "/Encoding /UniJIS-UCS2-H /DescendantFonts [2 0 R] >>");
    F.Add(2,
          "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /HeiseiKakuGo-W5 /DW 800 "
          "/W [1 [500]] /FontDescriptor 3 0 R "
          "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> >>");
    F.Add(3, "<< /Type /FontDescriptor /FontName /HeiseiKakuGo-W5 /Flags 4 >>");
    TPDFFontCollectionData& H = F.Analyse(1);
    ASSERT_NE(H.CIDWidths, nullptr);
    EXPECT_EQ(H.CIDWidths->Width(1), std::nullopt);
    EXPECT_EQ(H.CIDWidths->Default(), 800);
}

// Writers put widths in objects of their own anywhere in /W: the numbers of
// both forms, the lists, the array itself. Objects 10 to 13 hold 226, 500,
// a list [10 0 R 300] and an array that refers back to itself.
TEST(FontAnalysis, WidthsThroughReferences) {
    struct TCase {
        const char* Keys;
        std::vector<std::pair<uint32_t, std::optional<int32_t>>> Widths;
        std::optional<int32_t> Default = 1000;
    };
    const TCase Cases[] = {
        {"/W [0 [506 10 0 R 306]]", {{0, 506}, {1, 226}, {2, 306}}},
        {"/W [1 3 10 0 R 7 8 500]", {{1, 226}, {3, 226}, {7, 500}, {8, 500}}},
        {"/W [10 0 R [1 2] 11 0 R 11 0 R 10 0 R]", {{226, 1}, {227, 2}, {500, 226}}},
        {"/W [4 12 0 R]", {{4, 226}, {5, 300}, {6, std::nullopt}}},
        // A list that is the array itself is read once as a list.
        {"/W 13 0 R", {{1, 700}, {2, 1}, {3, std::nullopt}, {4, 2}}},
        {"/DW 10 0 R /W [1 [11 0 R]]", {{1, 500}, {2, std::nullopt}}, 226},
    };
    for (const TCase& C : Cases) {
        TFonts F;
        F.Add(1,
              "<< /Type /Font /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [2 0 R] >>");
        F.Add(2, std::string("<< /Type /Font /Subtype /CIDFontType2 ") + C.Keys + " >>");
        F.Add(10, "226");
        F.Add(11, "500");
        F.Add(12, "[10 0 R 300]");
        F.Add(13, "[1 [700] 2 13 0 R]");
        TPDFFontCollectionData& E = F.Analyse(1);
        ASSERT_NE(E.CIDWidths, nullptr);
        for (auto [CID, Width] : C.Widths)
            EXPECT_EQ(E.CIDWidths->Width(CID), Width) << C.Keys << " " << CID;
        EXPECT_EQ(E.CIDWidths->Default(), C.Default) << C.Keys;
    }

    // The simple font's widths and the vertical metrics the same way.
    TFonts F;
    F.Add(1, "<< /Type /Font /Subtype /Type3 /FirstChar 65 /LastChar 67 /Widths 3 0 R >>");
    F.Add(3, "[10 0 R 11 0 R 12 0 R]");
    F.Add(10, "226");
    F.Add(11, "500");
    F.Add(12, "[300]");
    TPDFFontCollectionData& S = F.Analyse(1);
    EXPECT_EQ(S.Widths[65], 226);
    EXPECT_EQ(S.Widths[66], 500);
    EXPECT_EQ(S.Widths[67], 0) << "a list is no width";
    F.Add(4,
          "<< /Type /Font /Subtype /Type0 /Encoding /Identity-V /DescendantFonts [<< /Type /Font "
          "/Subtype /CIDFontType2 /DW2 [10 0 R 5 0 R] >>] >>");
    F.Add(5, "-900");
    TPDFFontCollectionData& V = F.Analyse(4);
    EXPECT_EQ(V.DW2_v, 226);
    EXPECT_EQ(V.DW2_w1, -900);
}

TEST(FontAnalysis, AFailingProgramLoaderGivesTheInstalledFaceAndOneEntry) {
    int Calls = 0;
    TFonts F;
    F.Col.FProgramLoader = [&](auto&&...) -> std::unique_ptr<TPDFFontRasterizer> {
        ++Calls;
        throw std::runtime_error("broken charstrings");
    };
    F.Add(1, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Bold /FontDescriptor 2 0 R >>");
    F.Add(2, "<< /Type /FontDescriptor /FontName /Times-Bold /Flags 34 /FontFile3 3 0 R >>");
    F.AddStream(3, "not a program", "<< /Subtype /Type1C >>");
    const size_t Errors = F.Col.AnalysisErrors().size();
    TPDFFontCollectionData& E = F.Analyse(1);
    // Once for the program; where the URW face standing in for Times-Bold
    // is installed, once more for that CFF-flavoured face, which fails the
    // same way and gives way to the installed face matched by name.
    platform::TPlatformFont URW;
    EXPECT_EQ(Calls, StandardFontFace("Times-Bold", URW) ? 2 : 1);
    ASSERT_EQ(F.Col.AnalysisErrors().size(), Errors + 1);
    EXPECT_EQ(F.Col.AnalysisErrors().back().ObjNum, 1);
    EXPECT_EQ(F.Col.AnalysisErrors().back().Message, "broken charstrings");
    EXPECT_EQ(E.FontName, "Times-Bold");
    auto* T = dynamic_cast<TPDFTrueTypeRasterizer2*>(E.Rasterizer.get());
    ASSERT_NE(T, nullptr) << "the substitute system font";
}

// A TrueType program whose head gives an em no font can have (0, as when a
// byte lost before the tables shifts every one of them; a byte-swapped 2048;
// one above the largest) is not drawn: the font takes the substitute face
// its name and flags choose, at its /Widths, as for a Type 1 program that
// does not decode, and a symbolic font keeps its encoding's glyph names
// (the "CID:" names address the program's own cmap). An em in range keeps
// the program.
TEST(FontAnalysis, TrueTypeProgramsWithAnEmNoFontCanHaveGiveTheSubstitute) {
    for (const uint16_t Em : {0, 8, 20000, 1000}) {
        for (const int Flags : {34, 4}) {
            SCOPED_TRACE("em " + std::to_string(Em) + ", flags " + std::to_string(Flags));
            test::TTestFont Program;
            Program.UnitsPerEm = Em;
            Program.Glyphs = {
                test::SimpleGlyph({}),
                test::SimpleGlyph({{{0, 0, true}, {100, 0, true}, {100, 100, true}}})};
            Program.Advances = {500, 600};
            Program.Cmaps = {{3, 1, test::CmapFormat4({{'A', 1}, {'B', 1}})},
                             {3, 0, test::CmapFormat4({{0xF041, 1}, {0xF042, 1}})}};
            TFonts F;
            F.Add(1,
                  "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+TimesNewRoman "
                  "/Encoding /WinAnsiEncoding /FontDescriptor 2 0 R /FirstChar 65 /LastChar 66 "
                  "/Widths [611 667] >>");
            F.Add(2, "<< /Type /FontDescriptor /FontName /ABCDEF+TimesNewRoman /Flags " +
                         std::to_string(Flags) + " /FontFile2 3 0 R >>");
            F.AddStream(3, Program.Build());
            TPDFFontCollectionData& E = F.Analyse(1);
            EXPECT_TRUE(E.Embedded);
            ASSERT_NE(E.Rasterizer, nullptr);
            auto* T = dynamic_cast<TPDFTrueTypeRasterizer2*>(E.Rasterizer.get());
            const bool OwnProgram = T && T->Parser().GlyphCount() == 2;
            EXPECT_EQ(OwnProgram, Em == 1000);
            EXPECT_EQ(E.Widths['A'], 611);
            EXPECT_EQ(E.Widths['B'], 667);
            EXPECT_EQ(E.Encoding['A'], Em == 1000 && Flags == 4 ? "CID:65" : "A");
            if (Em != 1000) {
                EXPECT_EQ(E.DisplayCSW['A'], u"A");
            }
        }
    }
}

TEST(FontAnalysis, SymbolicTrueTypeWithDifferencesDrawsByCode) {
    test::TTestFont Program;
    Program.Glyphs = {test::SimpleGlyph({}),
                      test::SimpleGlyph({{{0, 0, true}, {100, 0, true}, {100, 100, true}}})};
    Program.Advances = {500, 600};
    Program.Cmaps = {{3, 0, test::CmapFormat4({{0xF041, 1}, {0xF042, 1}})}};
    for (bool Funnel : {false, true}) {
        SCOPED_TRACE(Funnel ? "text funnel" : "drawing");
        TFonts F;
        F.Col.FUsingTextFunnel = Funnel;
        F.Add(1,
              "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Sym /FontDescriptor 2 0 R "
              "/Encoding << /Differences [65 /alpha] >> /FirstChar 65 /LastChar 66 "
              "/Widths [600 600] >>");
        F.Add(2, "<< /Type /FontDescriptor /FontName /ABCDEF+Sym /Flags 4 /FontFile2 3 0 R >>");
        F.AddStream(3, Program.Build());
        TPDFFontCollectionData& E = F.Analyse(1);
        auto* T = dynamic_cast<TPDFTrueTypeRasterizer2*>(E.Rasterizer.get());
        ASSERT_NE(T, nullptr);
        // Drawing goes by code through the symbol cmap; the text funnel
        // keeps the names of the differences.
        EXPECT_EQ(E.Encoding['A'], Funnel ? "alpha" : "CID:65");
        EXPECT_EQ(E.Encoding['B'], "CID:66");
        EXPECT_EQ(T->GlyphIndexOf(E.Encoding['B']), 1);
        if (!Funnel) {
            EXPECT_EQ(T->GlyphIndexOf(E.Encoding['A']), 1);
        }
        // Either way the text of code 65 is the difference's character.
        EXPECT_EQ(E.DisplayCSW['A'], u"\u03B1");
    }
}

TEST(FontAnalysis, Type3AndDirectDictionaries) {
    TFonts F;
    F.AddStream(2, "0 0 m 1 1 l f");
    F.Add(1,
          "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] "
          "/CharProcs << /a 2 0 R >> /Encoding << /Differences [65 /a] >> "
          "/FirstChar 65 /LastChar 65 /Widths [1000] >>");
    TPDFFontCollectionData& E = F.Analyse(1);
    auto* T = dynamic_cast<TPDFType3Rasterizer*>(E.Rasterizer.get());
    ASSERT_NE(T, nullptr);
    EXPECT_TRUE(T->HasGlyph("a"));
    EXPECT_EQ(E.Encoding['A'], "a");
    EXPECT_EQ(E.Widths['A'], 1000);
}

// The text of a code by the name its font gives it: the Symbol font's own
// names are Unicode values, differences on top of them still count; names
// "C" and digits are decimal codes unless one of the font's names of that
// form holds a letter A to F, and a ToUnicode map still wins over them.
TEST(FontAnalysis, CodeTextsByTheFontsNamingHabits) {
    const char* const kProcs = "/CharProcs << >> /FontMatrix [0.001 0 0 0.001 0 0]";
    const struct {
        const char* Name;
        std::string Font;
        std::vector<std::pair<uint32_t, std::u16string>> Texts;
    } Cases[] = {
        {"Symbol by its own encoding",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>",
         {{0xB7, u"\u2022"}, {'a', u"\u03B1"}, {'"', u"\u2200"}, {'A', u"\u0391"}}},
        {"Symbol with differences",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol /Encoding << /Differences [97 /beta] "
         ">> >>",
         {{'a', u"\u03B2"}, {'b', u"\u03B2"}, {0xB7, u"\u2022"}}},
        {"decimal code names",
         std::string("<< /Type /Font /Subtype /Type3 ") + kProcs +
             " /Encoding << /Differences [65 /C65 66 /C66 80 /C80] >> >>",
         {{'A', u"A"}, {'B', u"B"}, {'P', u"P"}}},
        {"hexadecimal code names",
         std::string("<< /Type /Font /Subtype /Type3 ") + kProcs +
             " /Encoding << /Differences [80 /C50 111 /C6F 112 /C70 49 /C31] >> >>",
         {{'P', u"P"}, {'o', u"o"}, {'p', u"p"}, {'1', u"1"}}},
        {"hexadecimal code names in small letters",
         std::string("<< /Type /Font /Subtype /Type3 ") + kProcs +
             " /Encoding << /Differences [80 /C50 111 /C6f] >> >>",
         {{'P', u"P"}, {'o', u"o"}}},
        {"hexadecimal code names under a ToUnicode map",
         std::string("<< /Type /Font /Subtype /Type3 ") + kProcs +
             " /Encoding << /Differences [80 /C50 111 /C6F] >> /ToUnicode 2 0 R >>",
         {{'P', u"Z"}, {'o', u"o"}}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TFonts F;
        F.Add(1, C.Font);
        F.AddStream(2,
                    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                    "1 begincodespacerange <00> <FF> endcodespacerange\n"
                    "1 beginbfchar <50> <005A> endbfchar\nendcmap end end");
        F.Analyse(1);
        for (const auto& [Code, Text] : C.Texts) {
            SCOPED_TRACE(Code);
            EXPECT_EQ(F.Col.PageText(Code, 1), Text);
        }
    }
}

// Embedded Type 1 and CFF programs draw with their own glyphs through the
// collection's own loader, the decoder: a FontFile with its three
// lengths (the program's own encoding taken when the font names none), a
// FontFile2 that holds a Type 1 program, and a FontFile3 of subtype Type1C.
TEST(FontAnalysis, EmbeddedType1AndCffPrograms) {
    using namespace velmo::test;
    TFonts F;
    const TType1Portions P = MakeType1Program(
        {{".notdef", "0 500 hsbw endchar"},
         {"A", "100 600 hsbw 0 0 rmoveto 400 0 rlineto 0 400 rlineto closepath endchar"}},
        StandardSubrs());
    const TFontFileStream Stream = MakeFontFileStream(P, true);
    F.Add(1, "<< /Type /Font /Subtype /Type1 /BaseFont /BuiltTest /FontDescriptor 2 0 R >>");
    F.Add(2, "<< /Type /FontDescriptor /FontFile 3 0 R >>");
    F.AddStream(3, Stream.Data,
                "<< /Length1 " + std::to_string(Stream.Length1) + " /Length2 " +
                    std::to_string(Stream.Length2) + " /Length3 " +
                    std::to_string(Stream.Length3) + " >>");
    F.Add(4, "<< /Type /Font /Subtype /TrueType /BaseFont /BuiltTest /FontDescriptor 5 0 R >>");
    F.Add(5, "<< /Type /FontDescriptor /FontFile2 6 0 R >>");
    F.AddStream(6, P.Clear + P.Encrypted + P.Trailer);
    for (int32_t Num : {1, 4}) {
        SCOPED_TRACE(Num);
        TPDFFontCollectionData& E = F.Analyse(Num);
        auto* D = dynamic_cast<TPDFType1Decoder*>(E.Rasterizer.get());
        ASSERT_NE(D, nullptr);
        EXPECT_EQ(E.Encoding['A'], "A");
        TRecordingCanvas C;
        double X = 0, Y = 0;
        EXPECT_TRUE(D->RenderToCanvas(X, Y, &C, IdentityXForm, "A", peStandard));
        EXPECT_EQ(C.Text(), "M 100 0 L 500 0 L 500 400 Z");
    }
    // Header; Name INDEX "T"; Top DICT INDEX: CharStrings at 33; no strings,
    // no global subroutines; filler up to 33; the CharStrings INDEX:
    // .notdef (endchar) and space (0 0 rmoveto 16 0 rlineto endchar).
    const std::string Cff = std::string("\x01\x00\x04\x01", 4) +
                            std::string("\x00\x01\x01\x01\x02T", 6) +
                            std::string("\x00\x01\x01\x01\x03\xac\x11", 7) +
                            std::string("\x00\x00\x00\x00", 4) + std::string(12, '\x8b') +
                            std::string("\x00\x02\x01\x01\x02\x09\x0e", 7) +
                            std::string("\x8b\x8b\x15\x9b\x8b\x05\x0e", 7);
    F.Add(7, "<< /Type /Font /Subtype /Type1 /BaseFont /Cff /FontDescriptor 8 0 R >>");
    F.Add(8, "<< /Type /FontDescriptor /FontFile3 9 0 R >>");
    F.AddStream(9, Cff, "<< /Subtype /Type1C >>");
    TPDFFontCollectionData& E = F.Analyse(7);
    auto* D = dynamic_cast<TPDFType1Decoder*>(E.Rasterizer.get());
    ASSERT_NE(D, nullptr);
    TRecordingCanvas C;
    double X = 0, Y = 0;
    EXPECT_TRUE(D->RenderToCanvas(X, Y, &C, IdentityXForm, "space", peStandard));
    EXPECT_EQ(C.Text(), "M 0 0 L 16 0 Z");
}

}  // namespace
}  // namespace velmo

namespace velmo {
namespace {

TEST(FontAnalysis, ProgramFormatByItsBytes) {
    const struct {
        std::string Data;
        TPDFProgramFormat Format;
    } Cases[] = {
        {std::string("\0\1\0\0\0\x0b", 6), TPDFProgramFormat::TrueType},
        {"true\0\x0b", TPDFProgramFormat::TrueType},
        {"ttcf\0\1", TPDFProgramFormat::TrueType},
        {"OTTO\0\x0b", TPDFProgramFormat::OpenTypeCFF},
        {"%!PS-AdobeFont-1.0: X", TPDFProgramFormat::Type1},
        {"%!FontType1-1.0: X", TPDFProgramFormat::Type1},
        {"\x80\x01\x10\0\0\0%!", TPDFProgramFormat::Type1},
        {std::string("\1\0\4\1", 4), TPDFProgramFormat::CFF},
        {std::string("\1\0\4\7", 4), TPDFProgramFormat::Unknown},
        {"", TPDFProgramFormat::Unknown},
        {"junk", TPDFProgramFormat::Unknown},
    };
    for (const auto& C : Cases) EXPECT_EQ(SniffFontProgram(C.Data), C.Format) << C.Data;
}

// Programs whose key or stream Subtype names another format are read as
// what their bytes are: a TrueType program in a FontFile3 labelled
// CIDFontType0C (or Type1C) draws through the TrueType rasterizer, by CID
// as glyph index for the composite font.
TEST(FontAnalysis, MislabelledTrueTypeProgramGoesToTheTrueTypeRasterizer) {
    test::TTestFont Program;
    Program.Glyphs = {test::SimpleGlyph({}),
                      test::SimpleGlyph({{{0, 0, true}, {100, 0, true}, {100, 100, true}}})};
    Program.Advances = {500, 600};
    Program.Cmaps = {{3, 1, test::CmapFormat4({{0x41, 1}})}};
    const struct {
        const char* Font;
        const char* Stream;
    } Cases[] = {
        {"<< /Type /Font /Subtype /Type0 /BaseFont /F0 /Encoding /Identity-H "
         "/DescendantFonts [<< /Type /Font /Subtype /CIDFontType0 /BaseFont /F0 "
         "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
         "/FontDescriptor 2 0 R /DW 1000 >>] >>",
         "<< /Subtype /CIDFontType0C >>"},
        {"<< /Type /Font /Subtype /Type1 /BaseFont /F0 /FontDescriptor 2 0 R >>",
         "<< /Subtype /Type1C >>"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Font);
        TFonts F;
        F.Add(1, Case.Font);
        F.Add(2, "<< /Type /FontDescriptor /FontName /F0 /Flags 32 /FontFile3 3 0 R >>");
        F.AddStream(3, Program.Build(), Case.Stream);
        TPDFFontCollectionData& E = F.Analyse(1);
        EXPECT_EQ(E.Program, TPDFFontCollectionData::fpTrueType);
        EXPECT_TRUE(E.Embedded);
        auto* T = dynamic_cast<TPDFTrueTypeRasterizer2*>(E.Rasterizer.get());
        ASSERT_NE(T, nullptr);
        test::TRecordingCanvas C;
        double X = 0, Y = 0;
        if (E.IsComposite)
            T->RenderGlyphToCanvas(X, Y, &C, IdentityXForm, 1, peStandard);
        else
            T->RenderToCanvas(X, Y, &C, IdentityXForm, "A", peStandard);
        EXPECT_FALSE(C.Text().empty());
    }
    // And a bare CFF program in a FontFile2 goes to the CFF decoder.
    const std::string Cff = std::string("\x01\x00\x04\x01", 4) +
                            std::string("\x00\x01\x01\x01\x02T", 6) +
                            std::string("\x00\x01\x01\x01\x03\xac\x11", 7) +
                            std::string("\x00\x00\x00\x00", 4) + std::string(12, '\x8b') +
                            std::string("\x00\x02\x01\x01\x02\x09\x0e", 7) +
                            std::string("\x8b\x8b\x15\x9b\x8b\x05\x0e", 7);
    TFonts F;
    F.Add(1, "<< /Type /Font /Subtype /TrueType /BaseFont /Cff /FontDescriptor 2 0 R >>");
    F.Add(2, "<< /Type /FontDescriptor /FontFile2 3 0 R >>");
    F.AddStream(3, Cff);
    TPDFFontCollectionData& E = F.Analyse(1);
    EXPECT_EQ(E.Program, TPDFFontCollectionData::fpCFF);
    EXPECT_NE(dynamic_cast<TPDFType1Decoder*>(E.Rasterizer.get()), nullptr);
}

// A font whose descriptor holds its program under another font type's key
// still draws with it, read by what its bytes are.
TEST(FontAnalysis, ProgramsUnderAnotherKey) {
    using namespace velmo::test;
    TTestFont TrueType;
    TrueType.Glyphs = {SimpleGlyph({}),
                       SimpleGlyph({{{0, 0, true}, {100, 0, true}, {100, 100, true}}})};
    TrueType.Advances = {500, 600};
    TrueType.Cmaps = {{3, 1, CmapFormat4({{0x41, 1}})}};
    TCffProgram Cff;
    Cff.CharStrings = {"endchar", "0 0 rmoveto 10 0 rlineto endchar"};
    Cff.Names = {"A"};
    const std::vector<std::pair<std::string, std::string>> Glyphs = {
        {".notdef", "0 500 hsbw endchar"}, {"A", "0 500 hsbw 0 0 rmoveto 10 0 rlineto endchar"}};
    const TFontFileStream Type1 =
        MakeFontFileStream(MakeType1Program(Glyphs, StandardSubrs()), false);
    const struct {
        const char* Subtype;
        const char* Key;
        std::string Program;
        std::string StreamKeys;
        TPDFFontCollectionData::TProgram Kind;
    } Cases[] = {
        {"Type1", "FontFile2", TrueType.Build(), "<< >>", TPDFFontCollectionData::fpTrueType},
        {"TrueType", "FontFile3", Cff.Build(), "<< /Subtype /Type1C >>",
         TPDFFontCollectionData::fpCFF},
        {"TrueType", "FontFile", Type1.Data,
         "<< /Length1 " + std::to_string(Type1.Length1) + " /Length2 " +
             std::to_string(Type1.Length2) + " /Length3 " + std::to_string(Type1.Length3) + " >>",
         TPDFFontCollectionData::fpType1},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(std::string(Case.Subtype) + " " + Case.Key);
        TFonts F;
        F.Add(1, std::string("<< /Type /Font /Subtype /") + Case.Subtype +
                     " /BaseFont /F0 /FirstChar 65 /LastChar 65 /Widths [500] "
                     "/FontDescriptor 2 0 R >>");
        F.Add(2, std::string("<< /Type /FontDescriptor /FontName /F0 /Flags 32 /") + Case.Key +
                     " 3 0 R >>");
        F.AddStream(3, Case.Program, Case.StreamKeys);
        TPDFFontCollectionData& E = F.Analyse(1);
        EXPECT_TRUE(E.Embedded);
        EXPECT_EQ(E.Program, Case.Kind);
        ASSERT_NE(E.Rasterizer, nullptr);
        EXPECT_NE(E.Rasterizer->ResolveGlyph("A"), TPDFFontRasterizer::kNoGlyph);
        EXPECT_EQ(dynamic_cast<TPDFTrueTypeRasterizer2*>(E.Rasterizer.get()) != nullptr,
                  Case.Kind == TPDFFontCollectionData::fpTrueType);
    }
}

// CID fonts take their programs by what the bytes are under any key: a
// Type 1 program under /FontFile of a CIDFontType0 font is drawn by CID as
// glyph index (.notdef counted first), and CFF outlines in an OpenType
// font under /FontFile2 of a CIDFontType2 font take the numbers its
// CID-to-GID map gives as glyph indexes.
TEST(FontAnalysis, CIDFontsTakeTheirProgramsByTheirBytes) {
    using namespace velmo::test;
    const std::string Glyph = "0 500 hsbw 0 0 rmoveto 10 0 rlineto endchar";
    const TType1Portions T1 = MakeType1Program(
        {{"A", Glyph}, {"B", Glyph}, {".notdef", Glyph}, {"C", Glyph}}, StandardSubrs());
    TCffProgram Cff;
    Cff.CharStrings = {"endchar", "0 0 rmoveto 10 0 rlineto endchar",
                       "0 0 rmoveto 20 0 rlineto endchar"};
    Cff.Cid = true;
    Cff.Cids = {2, 1};
    Cff.FDMatrices = {""};
    const char* Font =
        "<< /Type /Font /Subtype /Type0 /BaseFont /F0 /Encoding /Identity-H "
        "/DescendantFonts [<< /Type /Font /Subtype /%s /BaseFont /F0 /CIDSystemInfo "
        "<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 2 0 R >>] >>";
    const struct {
        const char* Subtype;
        const char* Key;
        std::string Program;
        TPDFFontCollectionData::TProgram Kind;
        bool ByIndex;
    } Cases[] = {
        {"CIDFontType0", "FontFile", MakePfb(T1), TPDFFontCollectionData::fpType1, true},
        {"CIDFontType2", "FontFile2", OpenTypeCff(Cff.Build(), 1000, {0, 500, 500}),
         TPDFFontCollectionData::fpCFF, true},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Subtype);
        TFonts F;
        char Text[512];
        std::snprintf(Text, sizeof Text, Font, Case.Subtype);
        F.Add(1, Text);
        F.Add(2, std::string("<< /Type /FontDescriptor /FontName /F0 /Flags 4 /") + Case.Key +
                     " 3 0 R >>");
        F.AddStream(3, Case.Program);
        TPDFFontCollectionData& E = F.Analyse(1);
        EXPECT_EQ(E.Program, Case.Kind);
        auto* D = dynamic_cast<TPDFType1Decoder*>(E.Rasterizer.get());
        ASSERT_NE(D, nullptr);
        EXPECT_EQ(D->FGlyphIdsAreIndexes, Case.ByIndex);
        if (Case.Kind == TPDFFontCollectionData::fpType1)
            EXPECT_EQ(D->GetCharStringName(D->ResolveGlyphId(2)), "A");
        else
            EXPECT_EQ(D->ResolveGlyphId(1), 1);
    }
}

// A CIDFontType0 over an OpenType program with CFF outlines takes its CIDs
// to glyph indexes through its map stream, whether the CFF table is
// name-keyed or CID-keyed; a bare CFF program and a map by name keep the
// program's own numbering (the charset of a CID-keyed program).
TEST(FontAnalysis, OpenTypeCffUnderCIDFontType0FollowsTheMapStream) {
    using namespace velmo::test;
    TCffProgram CidKeyed;
    CidKeyed.CharStrings = {"endchar", "0 0 rmoveto 10 0 rlineto endchar",
                            "0 0 rmoveto 20 0 rlineto endchar"};
    CidKeyed.Cid = true;
    CidKeyed.Cids = {2, 1};
    CidKeyed.FDMatrices = {""};
    TCffProgram NameKeyed;
    NameKeyed.CharStrings = CidKeyed.CharStrings;
    NameKeyed.Names = {"A", "B"};
    // CID 5 is glyph 2, CID 6 glyph 1.
    const std::string Map = std::string(10, '\0') + BE16(2) + BE16(1);
    const char* Font =
        "<< /Type /Font /Subtype /Type0 /BaseFont /F0 /Encoding /Identity-H "
        "/DescendantFonts [<< /Type /Font /Subtype /CIDFontType0 /BaseFont /F0 /CIDSystemInfo "
        "<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 2 0 R "
        "/CIDToGIDMap %s >>] >>";
    const struct {
        const char* Name;
        std::string Program;
        const char* Subtype;
        const char* MapEntry;
        bool ByMap;
        int32_t Glyph1;  // the glyph number 1 resolves to: an index, or CID 1
    } Cases[] = {
        {"OpenType, CID-keyed", OpenTypeCff(CidKeyed.Build(), 1000, {0, 500, 500}), "OpenType",
         "4 0 R", true, 1},
        {"OpenType, name-keyed", OpenTypeCff(NameKeyed.Build(), 1000, {0, 500, 500}), "OpenType",
         "4 0 R", true, 1},
        {"bare CID-keyed CFF", CidKeyed.Build(), "CIDFontType0C", "4 0 R", false, 2},
        {"OpenType, map by name", OpenTypeCff(CidKeyed.Build(), 1000, {0, 500, 500}), "OpenType",
         "/Identity", false, 2},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TFonts F;
        char Text[512];
        std::snprintf(Text, sizeof Text, Font, Case.MapEntry);
        F.Add(1, Text);
        F.Add(2, "<< /Type /FontDescriptor /FontName /F0 /Flags 4 /FontFile3 3 0 R >>");
        F.AddStream(3, Case.Program, std::string("<< /Subtype /") + Case.Subtype + " >>");
        F.AddStream(4, Map);
        TPDFFontCollectionData& E = F.Analyse(1);
        auto* D = dynamic_cast<TPDFType1Decoder*>(E.Rasterizer.get());
        ASSERT_NE(D, nullptr);
        EXPECT_EQ(E.HasOwnCIDToGIDMap, Case.ByMap);
        EXPECT_EQ(D->FGlyphIdsAreIndexes, Case.ByMap);
        if (Case.ByMap) {
            uint16_t G = 0;
            ASSERT_TRUE(E.CIDToGIDMap->Lookup(5, G));
            EXPECT_EQ(G, 2);
            ASSERT_TRUE(E.CIDToGIDMap->Lookup(6, G));
            EXPECT_EQ(G, 1);
        }
        EXPECT_EQ(D->ResolveGlyphId(1), Case.Glyph1);
    }
}

}  // namespace
}  // namespace velmo

namespace velmo {
namespace {

std::string CidCMapText(std::string_view NameLine, std::string_view Body) {
    return "/CIDInit /ProcSet findresource begin 12 dict begin begincmap " + std::string(NameLine) +
           " /CMapType 1 def " + std::string(Body) +
           " endcmap CMapName currentdict /CMap defineresource pop end end";
}

TEST(FontAnalysis, EmbeddedEncodingCMapsAreTheirFontsOwn) {
    TFonts F;
    const std::string Codespace = "1 begincodespacerange <00> <FF> endcodespacerange ";
    struct TCase {
        const char* Name;
        std::string Text, Dict;
        std::string WantName;
        std::vector<std::pair<uint32_t, int>> CodeToCID;
    } Cases[] = {
        // Only the text names it: the stream still maps the codes.
        {"named in its text only",
         CidCMapText("/CMapName /Text-Only def", Codespace + "1 begincidchar <41> 10 endcidchar"),
         "<< /Type /CMap >>",
         "Text-Only",
         {{0x41, 10}}},
        // Named nowhere: still the font's encoding.
        {"named nowhere", CidCMapText("", Codespace + "1 begincidchar <41> 11 endcidchar"),
         "<< >>",
         "",
         {{0x41, 11}}},
        // A name met before with other text: a CMap of its own.
        {"same name, other text",
         CidCMapText("/CMapName /Text-Only def", Codespace + "1 begincidchar <41> 12 endcidchar"),
         "<< /Type /CMap /CMapName /Text-Only >>",
         "Text-Only",
         {{0x41, 12}}},
        // usecmap: the parent answers what the CMap does not map.
        {"usecmap in the text",
         CidCMapText("/CMapName /Over-H def /Identity-H usecmap",
                     "1 begincidchar <0041> 7 endcidchar"),
         "<< >>",
         "Over-H",
         {{0x0041, 7}, {0x1234, 0x1234}}},
        // The dictionary's /UseCMap names the parent.
        {"/UseCMap in the dictionary",
         CidCMapText("/CMapName /Under-H def", "1 begincidchar <0042> 9 endcidchar"),
         "<< /UseCMap /Identity-H >>",
         "Under-H",
         {{0x0042, 9}, {0x0300, 0x0300}}},
    };
    int32_t Num = 1;
    std::vector<int32_t> Ids;
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        F.AddStream(Num + 2, C.Text, C.Dict);
        F.Add(Num, "<< /Type /Font /Subtype /Type0 /Encoding " + std::to_string(Num + 2) +
                       " 0 R /DescendantFonts [" + std::to_string(Num + 1) + " 0 R] >>");
        F.Add(Num + 1, "<< /Type /Font /Subtype /CIDFontType2 >>");
        TPDFFontCollectionData& E = F.Analyse(Num);
        Num += 3;
        EXPECT_TRUE(E.EncodingBuiltIn);
        EXPECT_EQ(E.CIDEncoding, C.WantName);
        ASSERT_NE(E.GIDToCIDMap, -1);
        for (auto [Code, CID] : C.CodeToCID)
            EXPECT_EQ(F.Col.ResourceCMapGetValue(E.GIDToCIDMap, Code), CID) << Code;
        Ids.push_back(E.GIDToCIDMap);
    }
    EXPECT_NE(Ids[0], Ids[2]);
}

TEST(FontAnalysis, WidthsWithoutTheirBounds) {
    TFonts F;
    struct TCase {
        const char* Name;
        const char* Keys;
        int32_t FirstChar, LastChar;
        std::vector<std::pair<int, double>> Widths;  // code, width
    } Cases[] = {
        // The array's length stands in for a missing LastChar.
        {"no LastChar", "/FirstChar 65 /Widths [600 700 800]", 65, 67,
         {{64, 111}, {65, 600}, {67, 800}, {68, 111}}},
        // Counting from code 0 without FirstChar.
        {"no FirstChar, no LastChar", "/Widths [300 400]", 0, 1, {{0, 300}, {1, 400}, {2, 111}}},
        {"no FirstChar", "/LastChar 1 /Widths [300 400 500]", 0, 1,
         {{0, 300}, {1, 400}, {2, 111}}},
        // An array past code 255 stops there.
        {"no LastChar, long array", "/FirstChar 254 /Widths [1 2 3 4]", 254, 255,
         {{254, 1}, {255, 2}}},
    };
    int32_t Num = 1;
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        F.Add(Num, std::string("<< /Type /Font /Subtype /TrueType /BaseFont /Foo ") + C.Keys +
                       " /FontDescriptor " + std::to_string(Num + 1) + " 0 R >>");
        F.Add(Num + 1, "<< /Type /FontDescriptor /MissingWidth 111 /Flags 32 >>");
        const TPDFFontCollectionData& E = F.Analyse(Num);
        Num += 2;
        EXPECT_EQ(E.FirstChar, C.FirstChar);
        EXPECT_EQ(E.LastChar, C.LastChar);
        for (auto [Code, W] : C.Widths) EXPECT_EQ(E.Widths[size_t(Code)], W) << Code;
    }
}

}  // namespace
}  // namespace velmo

namespace velmo {
namespace {

// An embedded font without /Widths does not advance by zero: a TrueType
// program's own advances serve, else the standard metrics its name stands
// for (the program being embedded, the name alone does not make it a
// standard font), else a Type 1 program's own advances.
TEST(FontAnalysis, EmbeddedFontsWithoutWidths) {
    using namespace velmo::test;
    TFonts F;
    const TType1Portions P = MakeType1Program(
        {{".notdef", "0 500 hsbw endchar"},
         {"A", "100 600 hsbw 0 0 rmoveto 400 0 rlineto 0 400 rlineto closepath endchar"},
         {"theta", "50 600 hsbw 0 0 rmoveto 400 0 rlineto 0 400 rlineto closepath endchar"}},
        StandardSubrs());
    const TFontFileStream Stream = MakeFontFileStream(P, true);
    F.AddStream(90, Stream.Data,
                "<< /Length1 " + std::to_string(Stream.Length1) + " /Length2 " +
                    std::to_string(Stream.Length2) + " /Length3 " +
                    std::to_string(Stream.Length3) + " >>");
    TTestFont T;
    T.Glyphs = {"", SimpleGlyph({{{0, 0}, {400, 0}, {400, 400}, {0, 400}}})};
    T.Advances = {1000, 900};
    T.Cmaps = {{3, 1, CmapFormat4({{0x41, 1}})}};
    F.AddStream(91, T.Build());
    struct TCase {
        const char* Name;
        const char* Font;  // the font dictionary's keys after /Subtype
        int Code;
        double Width;
    } Cases[] = {
        {"Type 1 of a standard name", "/Type1 /BaseFont /Helvetica", 'A', 667},
        {"subset Symbol by its differences",
         "/Type1 /BaseFont /ABCDEF+Symbol /Encoding << /Differences [113 /theta] >>", 113, 521},
        {"Type 1 of another name", "/Type1 /BaseFont /BuiltTest", 'A', 600},
        {"TrueType: the program's advance", "/TrueType /BaseFont /Helvetica", 'A', 900},
    };
    int32_t Num = 1;
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const bool TrueType = std::string_view(C.Font).starts_with("/TrueType");
        F.Add(Num, std::string("<< /Type /Font /Subtype ") + C.Font + " /FontDescriptor " +
                       std::to_string(Num + 1) + " 0 R >>");
        F.Add(Num + 1, std::string("<< /Type /FontDescriptor /Flags 32 ") +
                           (TrueType ? "/FontFile2 91 0 R" : "/FontFile 90 0 R") + " >>");
        const TPDFFontCollectionData& E = F.Analyse(Num);
        Num += 2;
        ASSERT_NE(E.Rasterizer, nullptr);
        EXPECT_EQ(E.Widths[size_t(C.Code)], C.Width);
    }
}

// An /Encoding or /BaseEncoding that names no encoding ("/NULL") is as
// good as none: an embedded program's own encoding stands, differences
// still apply on top; an encoding that is one still wins.
TEST(FontAnalysis, EncodingNameThatIsNoEncodingLeavesTheProgramsOwn) {
    using namespace velmo::test;
    TType1Portions P = MakeType1Program(
        {{".notdef", "0 500 hsbw endchar"}, {"bullet", "0 500 hsbw endchar"}}, StandardSubrs());
    const std::string Standard = "/Encoding StandardEncoding def\n";
    P.Clear.replace(P.Clear.find(Standard), Standard.size(),
                    "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n"
                    "dup 200 /bullet put\nreadonly def\n");
    const TFontFileStream Stream = MakeFontFileStream(P, false);
    struct TCase {
        const char* Encoding;
        const char* At200;
        const char* At201;
    };
    const TCase Cases[] = {
        {"/NULL", "bullet", ".notdef"},
        {"<< /BaseEncoding /NULL >>", "bullet", ".notdef"},
        {"<< /BaseEncoding /NULL /Differences [201 /A] >>", "bullet", "A"},
        {"/WinAnsiEncoding", "Egrave", "Eacute"},
    };
    int32_t Num = 1;
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Encoding);
        TFonts F;
        F.Add(Num, std::string("<< /Type /Font /Subtype /Type1 /BaseFont /BuiltTest /Encoding ") +
                       C.Encoding + " /FontDescriptor " + std::to_string(Num + 1) + " 0 R >>");
        F.Add(Num + 1, "<< /Type /FontDescriptor /FontFile " + std::to_string(Num + 2) + " 0 R >>");
        F.AddStream(Num + 2, Stream.Data,
                    "<< /Length1 " + std::to_string(Stream.Length1) + " /Length2 " +
                        std::to_string(Stream.Length2) + " /Length3 " +
                        std::to_string(Stream.Length3) + " >>");
        TPDFFontCollectionData& E = F.Analyse(Num);
        EXPECT_EQ(E.Encoding[200], C.At200);
        EXPECT_EQ(E.Encoding[201], C.At201);
    }
}

}  // namespace
}  // namespace velmo
