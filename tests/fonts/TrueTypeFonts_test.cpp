// TrueType fonts for new text: simple fonts of installed faces, composite
// subsets that grow, and composite fonts of font files given as streams.
// Faces made in the test are added for the process from a temporary file;
// the installed Liberation faces stand for the families the names ask for.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/Flate.h"
#include "core/Structure.h"
#include "fonts/Font.h"
#include "fonts/TrueTypeFonts.h"
#include "fonts/TrueTypeParser.h"
#include "platform/files/Stream.h"
#include "platform/fonts/FontResources.h"
#include "platform/fonts/PlatformFonts.h"
#include "tests/fonts/FontStore.h"
#include "tests/fonts/SfntWriter.h"
#include "tests/support/TestSupport.h"

namespace velmo {
namespace {

using test::BE16;
using test::BE32;

using test::TFontStore;

bool Installed(const char* Family, const char* FileStem) {
    platform::TResolvedFont R;
    platform::TPlatformFont F;
    F.Family = Family;
    return platform::ResolvePlatformFont(F, R) && R.File.find(FileStem) != std::string::npos;
}

#define REQUIRE_LIBERATION()                                                            \
    if (!Installed("Arial", "LiberationSans"))                                          \
    VPL_SKIP_MISSING("Liberation Sans (fonts-liberation2), which stands for Arial, is not " \
                     "installed")

// A face made in the test with known table values: 1000 units per em,
// glyphs 1.. for the characters given, a (3,1) cmap unless told otherwise,
// and a family name.
struct TTestFace {
    std::u16string Family = u"Velmo Test Face";
    uint32_t Version = 0x00010000;
    uint16_t UnitsPerEm = 2048;
    std::u16string Chars = u"AB";
    std::vector<uint16_t> Advances = {1000, 1229, 1366};  // glyph 0, then per char
    std::vector<test::TCmapSubtable> Cmaps;                // empty: (3,1) of Chars
    bool FixedPitch = false;
    int32_t ItalicAngle = 0;  // 16.16

    std::string Build() const {
        std::vector<std::string> Glyphs;
        for (size_t I = 0; I <= Chars.size(); ++I)
            Glyphs.push_back(test::SimpleGlyph({{{0, 0}, {int(100 + I * 10), 0}, {50, 700}}}));
        auto [Glyf, Loca] = test::GlyfLoca(Glyphs);
        std::map<uint16_t, uint16_t> Map;
        for (size_t I = 0; I < Chars.size(); ++I) Map[Chars[I]] = uint16_t(I + 1);
        test::TSfntWriter W;
        W.AddTable("head", test::HeadTable(UnitsPerEm, 1, {-100, -200, 2000, 1800}));
        W.AddTable("maxp", test::MaxpTable(uint16_t(Glyphs.size())));
        W.AddTable("loca", Loca);
        W.AddTable("glyf", Glyf);
        std::string Hhea = BE32(0x00010000) + BE16(1800) + BE16(uint16_t(-400)) + BE16(90) +
                           BE16(1500);
        Hhea += BE16(0) + BE16(0) + BE16(0) + BE16(1) + BE16(0) + BE16(0) + std::string(10, '\0');
        Hhea += BE16(uint32_t(Advances.size()));
        W.AddTable("hhea", Hhea);
        W.AddTable("hmtx", test::HmtxTable(Advances));
        std::string O = BE16(4) + BE16(1100);
        O.resize(68, '\0');
        O += BE16(1500) + BE16(uint16_t(-500)) + BE16(0) + BE16(1900) + BE16(450);
        O.resize(96, '\0');
        W.AddTable("OS/2", O);
        W.AddTable("post", BE32(0x00030000) + BE32(uint32_t(ItalicAngle)) + BE16(0) + BE16(0) +
                               BE32(FixedPitch ? 1 : 0) + std::string(16, '\0'));
        W.AddTable("cmap", test::CmapTable(Cmaps.empty() ? std::vector<test::TCmapSubtable>{
                                                               {3, 1, test::CmapFormat4(Map)}}
                                                         : Cmaps));
        W.AddTable("name", test::NameTable({{3, 1, 0x0409, 1, Family}, {3, 1, 0x0409, 4, Family}}));
        if (Version == 0x4F54544F) W.AddTable("CFF ", std::string(64, '\x01'));
        return W.Build(Version);
    }
};

using test::TAddedFace;

std::string Decoded(TPDFStream* S) { return S ? S->GetDecodedStream() : std::string(); }

// ---------------------------------------------------------------------------
// Names, W arrays, ToUnicode ranges

TEST(TrueTypeFonts, RequestedNames) {
    struct TCase {
        const char* Name;
        const char* Face;
        bool WinAnsi;
        int32_t CodePage, CharSet;
        bool Bold, Italic;
    };
    const TCase Cases[] = {
        {"Arial", "Arial", true, -1, 1, false, false},
        {"Arial {1251} [Bold]", "Arial", false, 1251, 204, true, false},
        {"Arial {1253}", "Arial", false, 1253, 161, false, false},
        {"Arial {932} [BoldItalic]", "Arial", false, 932, 128, true, true},
        {"Arial {abc}", "Arial", false, 0, 1, false, false},
        {"Arial {1251", "Arial {1251", true, -1, 1, false, false},
        {"Times New Roman [Bold]", "Times New Roman", true, -1, 1, true, false},
        // A later suffix sets the style anew: italic alone.
        {" [Italic] [Bold]", "", true, -1, 1, false, true},
    };
    for (const TCase& C : Cases) {
        const TTrueTypeFontName N = ParseTrueTypeFontName(C.Name);
        EXPECT_EQ(N.Face, C.Face) << C.Name;
        EXPECT_EQ(N.UseWinAnsi, C.WinAnsi) << C.Name;
        EXPECT_EQ(N.CodePage, C.CodePage) << C.Name;
        EXPECT_EQ(N.CharSet, C.CharSet) << C.Name;
        EXPECT_EQ(N.Bold, C.Bold) << C.Name;
        EXPECT_EQ(N.Italic, C.Italic) << C.Name;
    }
}

TEST(TrueTypeFonts, WidthArrays) {
    struct TCase {
        std::vector<uint16_t> Codes;
        std::vector<int32_t> Widths;
        const char* Want;
    };
    const TCase Cases[] = {
        {{65, 66, 67}, {500, 500, 500}, "65 67 500 "},
        {{65, 66, 67}, {500, 600, 700}, "65 [500 600 700] "},
        {{65, 67}, {500, 500}, "65 [500] 67 [500] "},
        {{40, 41, 42, 43}, {333, 333, 389, 584}, "40 41 333 42 [389 584] "},
        // A repeated code appears as often as it is given.
        {{72, 101, 108, 108, 111},
         {722, 556, 222, 222, 556},
         "72 [722] 101 [556] 108 [222] 108 [222] 111 [556] "},
        {{7}, {250}, "7 [250] "},
        {{}, {}, ""},
    };
    for (const TCase& C : Cases) EXPECT_EQ(BuildWidthArrayText(C.Codes, C.Widths), C.Want);
}

TEST(TrueTypeFonts, ToUnicodeRangesMergeWithinOneHighByteInBlocksOfHundred) {
    // Glyphs 36 and 37 for A and B make one line.
    EXPECT_EQ(BuildBFRangeBlocks({{36, 36, 0x41}, {37, 37, 0x42}}),
              "1 beginbfrange\n<0024> <0025> <0041>\nendbfrange\n");
    // Consecutive codes across a high byte stay apart; so do values that do
    // not continue.
    EXPECT_EQ(BuildBFRangeBlocks({{0xFF, 0xFF, 0xFF}, {0x100, 0x100, 0x100}, {0x101, 0x101, 0x200}}),
              "3 beginbfrange\n<00FF> <00FF> <00FF>\n<0100> <0100> <0100>\n"
              "<0101> <0101> <0200>\nendbfrange\n");
    // 250 lines that cannot merge: blocks of 100, 100 and 50.
    std::vector<TBFRangeLine> Lines;
    for (uint16_t I = 0; I < 250; ++I) Lines.push_back({uint16_t(2 * I), uint16_t(2 * I), uint16_t(2 * I)});
    const std::string Text = BuildBFRangeBlocks(Lines);
    std::vector<std::string> Counts;
    for (size_t At = 0; (At = Text.find(" beginbfrange", At)) != std::string::npos; ++At) {
        const size_t Start = Text.rfind('\n', At);
        Counts.push_back(Text.substr(Start == std::string::npos ? 0 : Start + 1,
                                     At - (Start == std::string::npos ? 0 : Start + 1)));
    }
    EXPECT_EQ(Counts, (std::vector<std::string>{"100", "100", "50"}));
}

TEST(TrueTypeFonts, KeepListSortsTheGivenPrefix) {
    std::vector<uint16_t> V = {0x6F, 0x48, 0x6C, 0x65, 0x6C, 0x01};
    QSortWordArray(V, 4);
    EXPECT_EQ(V, (std::vector<uint16_t>{0x48, 0x65, 0x6C, 0x6C, 0x6F, 0x01}));
    QSortWordArray(V, -1);  // nothing to sort
    std::vector<uint16_t> Empty;
    QSortWordArray(Empty, 10);
    EXPECT_TRUE(Empty.empty());
}

// ---------------------------------------------------------------------------
// Simple fonts of installed faces

TEST(TrueTypeFonts, MetricsOfAFaceWithKnownTables) {
    TTestFace Face;
    Face.ItalicAngle = int32_t(-12.5 * 65536);
    TAddedFace Added(Face.Build());
    ASSERT_TRUE(Added.Added());
    TFontStore T;
    auto F = T.NewFont();
    ASSERT_TRUE(F->NewTrueTypeFont("Velmo Test Face", false, false, true));
    auto* Desc = T.Dict(F->FFontDict, "FontDescriptor");
    ASSERT_NE(Desc, nullptr);
    // 2048 units per em: every value × 1000 / 2048, rounded.
    EXPECT_EQ(T.Out(T.Get(Desc, "FontBBox")), "[-49 -98 977 879]");
    EXPECT_EQ(T.Out(T.Get(Desc, "Ascent")), "732");       // typo ascender 1500
    EXPECT_EQ(T.Out(T.Get(Desc, "Descent")), "-244");     // typo descender -500
    EXPECT_EQ(T.Out(T.Get(Desc, "CapHeight")), "928");    // win ascent 1900
    EXPECT_EQ(T.Out(T.Get(Desc, "AvgWidth")), "537");     // xAvgCharWidth 1100
    EXPECT_EQ(T.Out(T.Get(Desc, "MaxWidth")), "732");     // advanceWidthMax 1500
    EXPECT_EQ(T.Out(T.Get(Desc, "ItalicAngle")), "-12");  // -125 tenths, truncated
    EXPECT_EQ(T.Out(T.Get(Desc, "Flags")), "32");
    EXPECT_EQ(T.Keys(Desc), (std::vector<std::string>{"Type", "FontName", "FontBBox", "Flags",
                                                      "MissingWidth", "StemV", "ItalicAngle",
                                                      "CapHeight", "Ascent", "Descent",
                                                      "MaxWidth", "AvgWidth"}));
    EXPECT_EQ(T.Keys(F->FFontDict),
              (std::vector<std::string>{"Type", "Subtype", "BaseFont", "Encoding", "FirstChar",
                                        "LastChar", "Widths", "FontDescriptor"}));
    EXPECT_EQ(T.Out(T.Get(F->FFontDict, "BaseFont")), "/VelmoTestFace");
    // A and B are the only characters: the codes 65 and 66.
    EXPECT_EQ(T.Out(T.Get(F->FFontDict, "FirstChar")), "65");
    EXPECT_EQ(T.Out(T.Get(F->FFontDict, "LastChar")), "66");
    EXPECT_EQ(T.Out(T.Get(F->FFontDict, "Widths")), "[600 667]");
    EXPECT_EQ(F->CharWidth(u'A'), 600);
    EXPECT_EQ(F->FAscent, 732);
    EXPECT_EQ(F->FDescent, -244);
    EXPECT_EQ(F->FAscentTM, 928);
    EXPECT_EQ(F->FDescentTM, -220);
    EXPECT_EQ(F->FFontType, ftTrueTypeRef);
    EXPECT_FALSE(F->FIsEmbedded);
    EXPECT_EQ(F->GetGIDToCID(1), u'A');
    EXPECT_EQ(F->GetGIDToCID(300), 0xFFFF);

    TTestFace Mono = Face;
    Mono.Family = u"Velmo Mono Face";
    Mono.FixedPitch = true;
    TAddedFace AddedMono(Mono.Build());
    auto G = T.NewFont();
    ASSERT_TRUE(G->NewTrueTypeFont("Velmo Mono Face", false, false, false));
    EXPECT_EQ(T.Out(T.Get(T.Dict(G->FFontDict, "FontDescriptor"), "Flags")), "33");
    EXPECT_FALSE(G->HasKernData());
}

TEST(TrueTypeFonts, EmbeddedFaceIsTheFontData) {
    TTestFace Face;
    const std::string Data = Face.Build();
    TAddedFace Added(Data);
    TFontStore T;
    auto F = T.NewFont();
    F->FCompress = true;
    ASSERT_TRUE(F->NewTrueTypeFont("Velmo Test Face [Bold]", true, false, true));
    EXPECT_TRUE(F->FIsEmbedded);
    EXPECT_EQ(F->FFontType, ftTrueTypeEmbed);
    EXPECT_EQ(F->FFontName, "Velmo Test Face [Bold]");
    EXPECT_EQ(T.Out(T.Get(F->FFontDict, "BaseFont")), "/VelmoTestFace,Bold");
    auto* Program = T.Stream(T.Dict(F->FFontDict, "FontDescriptor"), "FontFile2");
    ASSERT_NE(Program, nullptr);
    EXPECT_EQ(Decoded(Program), Data);
    EXPECT_EQ(T.Out(T.Get(Program->FDictionary, "Length1")), std::to_string(Data.size()));
    EXPECT_EQ(T.Out(T.Get(Program->FDictionary, "Filter")), "/FlateDecode");
}

TEST(TrueTypeFonts, FaceOfACollectionIsEmbeddedStandingAlone) {
    TTestFace A, B;
    A.Family = u"Velmo First Face";
    B.Family = u"Velmo Second Face";
    B.Chars = u"XYZ";
    B.Advances = {500, 600, 700, 800};
    // Each face's tables, as a collection places them.
    auto Writer = [](const TTestFace& F) {
        test::TSfntWriter W;
        // Rebuild the face's tables in a writer: parse the built face.
        TPDFTrueTypeParser P;
        P.OnlyTables = true;
        const std::string Data = F.Build();
        P.LoadFromString(Data);
        for (const TPDFTTDirectoryEntry& E : P.TableDirectory())
            W.AddTable(E.tagName, Data.substr(E.offset, E.length));
        return W;
    };
    const std::string Ttc = test::Collection({Writer(A), Writer(B)});
    TAddedFace Added(Ttc);
    ASSERT_TRUE(Added.Added());
    TFontStore T;
    auto F = T.NewFont();
    ASSERT_TRUE(F->NewTrueTypeFont("Velmo Second Face", true, false, false));
    const std::string Program = Decoded(T.Stream(T.Dict(F->FFontDict, "FontDescriptor"), "FontFile2"));
    TPDFTrueTypeParser P;
    P.LoadFromString(Program);
    EXPECT_EQ(P.GlyphCount(), 4);
    ASSERT_GE(P.Findcmap(3, 1), 0);
    EXPECT_EQ(P.Getcmap(P.Findcmap(3, 1)).GlyphOfCode(u'Z'), 3);
    EXPECT_EQ(P.GetWidth(3), 390);  // 390.6: the parser's widths truncate
}

TEST(TrueTypeFonts, EmbeddingWithoutTrueTypeDataWritesNothing) {
    TTestFace Face;
    Face.Family = u"Velmo Outline Face";
    Face.Version = 0x4F54544F;  // CFF outlines
    TAddedFace Added(Face.Build());
    ASSERT_TRUE(Added.Added());
    TFontStore T;
    auto F = T.NewFont();
    EXPECT_FALSE(F->NewTrueTypeFont("Velmo Outline Face", true, false, true));
    EXPECT_TRUE(T.Objects.empty());
    EXPECT_FALSE(F->FIsEmbedded);
    auto G = T.NewFont();
    EXPECT_FALSE(G->NewSubsettedTrueTypeFont("Velmo Outline Face", u"AB", 0, false, 0, true));
    EXPECT_TRUE(T.Objects.empty());
    // Referenced, the face needs no data.
    auto H = T.NewFont();
    EXPECT_TRUE(H->NewTrueTypeFont("Velmo Outline Face", false, false, true));
}

TEST(TrueTypeFonts, InstalledFamilies) {
    REQUIRE_LIBERATION();
    TFontStore T;
    auto Arial = T.NewFont();
    ASSERT_TRUE(Arial->NewTrueTypeFont("Arial", false, false, true));
    EXPECT_EQ(T.Out(T.Get(Arial->FFontDict, "Encoding")), "/WinAnsiEncoding");
    EXPECT_EQ(T.Get(Arial->FFontDict, "ToUnicode"), nullptr);
    EXPECT_EQ(T.Out(T.Get(Arial->FFontDict, "BaseFont")), "/Arial");
    EXPECT_EQ(Arial->CharWidth(0x20AC), 556);  // the Euro at code 128
    EXPECT_EQ(Arial->GetCharacterCodes(u"\u20AC"), "\x80");
    EXPECT_TRUE(Arial->HasKernData());
    EXPECT_NE(Arial->GetKernAmount(u'A', u'V'), 0);

    auto Cyr = T.NewFont();
    ASSERT_TRUE(Cyr->NewTrueTypeFont("Arial {1251}", false, false, false));
    auto* Enc = T.Dict(Cyr->FFontDict, "Encoding");
    ASSERT_NE(Enc, nullptr);
    EXPECT_EQ(T.Out(T.Get(Enc, "BaseEncoding")), "/WinAnsiEncoding");
    EXPECT_NE(T.Get(Enc, "Differences"), nullptr);
    EXPECT_NE(T.Stream(Cyr->FFontDict, "ToUnicode"), nullptr);
    EXPECT_EQ(T.Keys(Cyr->FFontDict),
              (std::vector<std::string>{"Type", "Subtype", "BaseFont", "ToUnicode", "Encoding",
                                        "FirstChar", "LastChar", "Widths", "FontDescriptor"}));
    EXPECT_EQ(Cyr->CharWidth(0x0410), Cyr->Widths[size_t(192 - Cyr->FirstChar)]);
    EXPECT_EQ(Cyr->GetCharacterCodes(u"\u0410\u044F"), "\xC0\xFF");

    // A double-byte page has no Differences: nothing encodes but widths are
    // known by the page's single-byte characters.
    auto Jp = T.NewFont();
    ASSERT_TRUE(Jp->NewTrueTypeFont("Arial {932}", false, false, false));
    EXPECT_EQ(T.Get(T.Dict(Jp->FFontDict, "Encoding"), "Differences"), nullptr);
    EXPECT_EQ(T.Get(Jp->FFontDict, "ToUnicode"), nullptr);
    EXPECT_FALSE(Jp->CharacterExists(u'A'));
    EXPECT_EQ(Jp->CharWidth(u'A'), Arial->CharWidth(u'A'));

    auto Symbol = T.NewFont();
    ASSERT_TRUE(Symbol->NewTrueTypeFont("Symbol", false, false, false));
    EXPECT_EQ(T.Get(Symbol->FFontDict, "Encoding"), nullptr);
    EXPECT_EQ(T.Out(T.Get(T.Dict(Symbol->FFontDict, "FontDescriptor"), "Flags")), "4");
    EXPECT_EQ(Symbol->GetCharacterCodes(std::u16string(1, char16_t(0xB7))), "\xB7");
    // Codes measure the glyphs they draw, also where the ANSI page would
    // read another character (128 is the Euro there).
    EXPECT_EQ(Symbol->CharWidth(0x80), Symbol->Widths[size_t(0x80 - Symbol->FirstChar)]);
    EXPECT_GT(Symbol->Widths[size_t(0x80 - Symbol->FirstChar)], 500);

    if (Installed("Courier New", "LiberationMono")) {
        auto Mono = T.NewFont();
        ASSERT_TRUE(Mono->NewTrueTypeFont("Courier New", false, false, false));
        EXPECT_EQ(T.Out(T.Get(T.Dict(Mono->FFontDict, "FontDescriptor"), "Flags")), "33");
    }
}

// ---------------------------------------------------------------------------
// Composite subsets

TEST(TrueTypeSubsets, HelloEmbedded) {
    REQUIRE_LIBERATION();
    TFontStore T;
    auto F = T.NewFont();
    ASSERT_TRUE(F->NewSubsettedTrueTypeFont("Arial", u"Hello", 0, false, 0, true));
    ASSERT_EQ(F->FFontName.size(), 12u);
    EXPECT_EQ(F->FFontName.substr(6), "+Arial");
    for (int I = 0; I < 6; ++I) EXPECT_TRUE(F->FFontName[size_t(I)] >= 'A' && F->FFontName[size_t(I)] <= 'Z');
    EXPECT_EQ(F->FFontFamily, "Arial");
    EXPECT_EQ(F->CIDKeepCodes, (std::vector<uint16_t>{0x48, 0x65, 0x6C, 0x6C, 0x6F}));
    auto* D = T.Descendant(*F);
    ASSERT_NE(D, nullptr);
    EXPECT_EQ(T.Out(T.Get(D, "W")), "[72 [722] 101 [556] 108 [222] 108 [222] 111 [556]]");
    EXPECT_EQ(T.Keys(F->FFontDict), (std::vector<std::string>{"ToUnicode", "DescendantFonts", "Type",
                                                              "Subtype", "Encoding", "BaseFont"}));
    EXPECT_EQ(T.Keys(D), (std::vector<std::string>{"CIDToGIDMap", "FontDescriptor", "W", "Type",
                                                   "Subtype", "BaseFont", "CIDSystemInfo", "DW"}));
    auto* Desc = T.Dict(D, "FontDescriptor");
    EXPECT_EQ(T.Keys(Desc).front(), "FontFile2");
    // Registration order: ToUnicode, CIDToGIDMap, descriptor, program,
    // descendant, font dictionary.
    std::vector<int32_t> Nums;
    for (auto* R : {ObjAs<TPDFIndRef>(F->FFontDict->FindValueByKeyName("ToUnicode", false)),
                    ObjAs<TPDFIndRef>(D->FindValueByKeyName("CIDToGIDMap", false)),
                    ObjAs<TPDFIndRef>(D->FindValueByKeyName("FontDescriptor", false)),
                    ObjAs<TPDFIndRef>(Desc->FindValueByKeyName("FontFile2", false)), F->FIndRef})
        Nums.push_back(R ? R->ObjNum : -1);
    EXPECT_TRUE(std::is_sorted(Nums.begin(), Nums.end())) << ::testing::PrintToString(Nums);
    // The code of each character is its value; the map sends it to the glyph
    // of the installed face, which the subset keeps.
    EXPECT_EQ(F->GetCharacterCodes(u"He"), std::string("\0H\0e", 4));
    const std::string Map = Decoded(T.Stream(D, "CIDToGIDMap"));
    ASSERT_EQ(Map.size(), 2u * 0x6F + 2);
    const uint16_t GlyphH = uint16_t(uint8_t(Map[2 * 0x48]) << 8 | uint8_t(Map[2 * 0x48 + 1]));
    EXPECT_EQ(GlyphH, F->GIDCodes[0x48]);
    TPDFTrueTypeParser P;
    P.LoadFromString(Decoded(T.Stream(Desc, "FontFile2")));
    EXPECT_GT(P.GetGlyphData(GlyphH).numberOfContours, 0);
    EXPECT_EQ(P.GetGlyphData(F->GIDCodes[u'A']).numberOfContours, 0) << "A is not kept";
    const std::string ToUnicode = Decoded(T.Stream(F->FFontDict, "ToUnicode"));
    EXPECT_NE(ToUnicode.find("<0048> <0048> <0048>\n<0065> <0065> <0065>\n"), std::string::npos);
    EXPECT_EQ(F->CharWidth(u'H'), 722);
    // The highest glyph index of the font answers one of its characters.
    const int32_t Top = int32_t(F->FGIDToCID.size()) - 1;
    EXPECT_EQ(F->GIDCodes[F->GetGIDToCID(Top)], Top);
}

TEST(TrueTypeSubsets, NotEmbedded) {
    REQUIRE_LIBERATION();
    TFontStore T;
    auto F = T.NewFont();
    ASSERT_TRUE(F->NewSubsettedTrueTypeFont("Arial [Bold]", u"Hi", 2, false, 0, false));
    EXPECT_FALSE(F->FIsEmbedded);
    EXPECT_EQ(F->FFontName, "Arial [Bold]");
    EXPECT_EQ(T.Out(T.Get(F->FFontDict, "BaseFont")), "/Arial#20#5BBold#5D");
    auto* D = T.Descendant(*F);
    EXPECT_EQ(T.Get(T.Dict(D, "FontDescriptor"), "FontFile2"), nullptr);
    EXPECT_EQ(F->CharWidth(u'H'), 722);  // bold H
    // A rebuild keeps using the untagged name.
    F->AddToSubset(u"x", false);
    F->UpdateSubsettedFont(true);
    EXPECT_FALSE(F->FNeedsUpdate);
    EXPECT_EQ(F->FFontName, "Arial [Bold]");
    EXPECT_EQ(F->FFontFamily, "Arial [Bold]");
    EXPECT_NE(T.Out(T.Get(D, "W")).find("120"), std::string::npos);
}

TEST(TrueTypeSubsets, OptionsDecideUpdatesAndTheKeepListsCmap) {
    // A face with only a Windows cmap: keep lists read on the Unicode
    // platform find nothing, and the subset fails.
    TTestFace Face;
    Face.Family = u"Velmo Windows Face";
    TAddedFace Added(Face.Build());
    ASSERT_TRUE(Added.Added());
    struct TCase {
        int32_t Options;
        bool CanUpdate, AutoUpdate, Succeeds;
    };
    for (const TCase& C : {TCase{0, false, false, true}, TCase{1, false, false, false},
                           TCase{2, true, false, true}, TCase{3, true, false, false},
                           TCase{4, true, true, true}, TCase{5, true, true, false},
                           TCase{6, false, false, true}}) {
        TFontStore T;
        auto F = T.NewFont();
        EXPECT_EQ(F->NewSubsettedTrueTypeFont("Velmo Windows Face", u"AB", C.Options, false, 0, true),
                  C.Succeeds)
            << C.Options;
        EXPECT_EQ(F->FCanUpdate, C.CanUpdate) << C.Options;
        EXPECT_EQ(F->FAutoUpdate, C.AutoUpdate) << C.Options;
        if (!C.Succeeds) {
            EXPECT_TRUE(T.Objects.empty()) << C.Options;
            EXPECT_EQ(F->FFontDict, nullptr);
        }
    }
}

TEST(TrueTypeSubsets, GrowingFonts) {
    REQUIRE_LIBERATION();
    TFontStore T;
    // Options 4: text given to FixWideText joins the subset once.
    auto F = T.NewFont();
    ASSERT_TRUE(F->NewSubsettedTrueTypeFont("Arial", u"H", 4, false, 0, true));
    EXPECT_FALSE(F->FNeedsUpdate);
    auto* D = T.Descendant(*F);
    auto* Program = T.Stream(T.Dict(D, "FontDescriptor"), "FontFile2");
    const std::string Before = Program->FStream;
    EXPECT_EQ(F->FixWideText(u"Hi!"), u"Hi!");
    EXPECT_FALSE(F->FNeedsUpdate);
    EXPECT_EQ(F->CIDKeepCodes, (std::vector<uint16_t>{u'!', u'H', u'i'}));
    const std::string Grown = Program->FStream;
    EXPECT_NE(Grown, Before);
    EXPECT_EQ(T.Out(T.Get(D, "W")), "[33 [278] 72 [722] 105 [222]]");
    EXPECT_NE(Decoded(T.Stream(F->FFontDict, "ToUnicode")).find("<0069> <0069> <0069>"),
              std::string::npos);
    F->FixWideText(u"Hi");
    EXPECT_EQ(Program->FStream, Grown);
    EXPECT_FALSE(F->FNeedsUpdate);

    // Options 2: characters added without widths are still rebuilt by the
    // save's update.
    auto G = T.NewFont();
    ASSERT_TRUE(G->NewSubsettedTrueTypeFont("Arial", u"H", 2, false, 0, true));
    G->AddToSubset(u"x", false);
    EXPECT_TRUE(G->FNeedsUpdate);
    G->AddToSubset(u"H", false);
    EXPECT_TRUE(G->FNeedsUpdate);
    G->UpdateSubsettedFont(true);
    EXPECT_FALSE(G->FNeedsUpdate);
    EXPECT_EQ(G->CIDKeepCodes, (std::vector<uint16_t>{u'H', u'x'}));
    EXPECT_EQ(G->CharWidth(u'x'), 500);
    // A font made for Options 0 does not grow.
    auto H = T.NewFont();
    ASSERT_TRUE(H->NewSubsettedTrueTypeFont("Arial", u"H", 0, false, 0, true));
    H->AddToSubset(u"x", true);
    EXPECT_FALSE(H->FNeedsUpdate);
    EXPECT_EQ(H->CIDKeepCodes, (std::vector<uint16_t>{u'H'}));
}

TEST(TrueTypeSubsets, AFailedRebuildLeavesTheObjects) {
    TTestFace Face;
    Face.Family = u"Velmo Windows Face";
    TAddedFace Added(Face.Build());
    TFontStore T;
    auto F = T.NewFont();
    ASSERT_TRUE(F->NewSubsettedTrueTypeFont("Velmo Windows Face", u"A", 2, false, 0, true));
    auto* D = T.Descendant(*F);
    const std::string W = T.Out(T.Get(D, "W"));
    const std::string Program = T.Stream(T.Dict(D, "FontDescriptor"), "FontFile2")->FStream;
    const size_t Count = T.Objects.size();
    // Read on the Unicode platform, the keep list finds no cmap.
    F->FOriginalOptions = 3;
    F->AddToSubset(u"B", false);
    F->UpdateSubsettedFont(true);
    EXPECT_EQ(T.Out(T.Get(D, "W")), W);
    EXPECT_EQ(T.Stream(T.Dict(D, "FontDescriptor"), "FontFile2")->FStream, Program);
    EXPECT_EQ(T.Objects.size(), Count);
    EXPECT_FALSE(F->FNeedsUpdate);
}

// ---------------------------------------------------------------------------
// Composite fonts of font files given as streams

TEST(FontsFromStreams, GlyphIndicesWidthsAndRanges) {
    TTestFace Face;
    Face.UnitsPerEm = 1000;
    // Glyphs 36 and 37 for A and B.
    Face.Chars = std::u16string(35, u'\u3000');
    for (size_t I = 0; I < 35; ++I) Face.Chars[I] = char16_t(0x4E00 + I);
    Face.Chars += u"AB";
    Face.Advances.assign(38, 0);
    for (size_t I = 0; I < 38; ++I) Face.Advances[I] = uint16_t(500 + I);
    std::map<uint16_t, uint16_t> Map;
    for (size_t I = 0; I < Face.Chars.size(); ++I) Map[Face.Chars[I]] = uint16_t(I + 1);
    Face.Cmaps = {{0, 3, test::CmapFormat4(Map)}};
    const std::string Data = Face.Build();

    TFontStore T;
    auto F = T.NewFont();
    TStringStream Source(Data);
    Source.Seek(17, soBeginning);  // read from its start wherever it stands
    ASSERT_TRUE(F->NewTrueTypeFontFromStream(Source));
    EXPECT_EQ(F->FFontName, "Velmo Test Face");
    EXPECT_TRUE(F->FIsEmbedded);
    EXPECT_FALSE(F->FIsSubsetted);
    EXPECT_EQ(F->FFontType, ftUnknown);
    EXPECT_EQ(F->LastChar, 37);
    ASSERT_EQ(F->Widths.size(), 39u);
    EXPECT_EQ(F->Widths.back(), 0);
    auto* D = T.Descendant(*F);
    ASSERT_NE(D, nullptr);
    std::string Want = "[0 [";
    for (size_t I = 0; I < 38; ++I) Want += (I ? " " : "") + std::to_string(500 + I);
    EXPECT_EQ(T.Out(T.Get(D, "W")), Want + "]]");
    EXPECT_EQ(F->GetCharacterCodes(u"AB"), std::string("\0\x24\0\x25", 4));
    EXPECT_EQ(F->CharWidth(u'B'), 537);
    EXPECT_EQ(F->CharWidth(u'z'), 500) << "an unmapped character measures as glyph 0";
    EXPECT_NE(Decoded(T.Stream(F->FFontDict, "ToUnicode")).find("<0024> <0025> <0041>\n"),
              std::string::npos);
    EXPECT_EQ(T.Out(T.Get(D, "Subtype")), "/CIDFontType2");
    auto* Program = T.Stream(T.Dict(D, "FontDescriptor"), "FontFile2");
    EXPECT_EQ(Decoded(Program), Data);
    EXPECT_EQ(T.Out(T.Get(Program->FDictionary, "Length1")), std::to_string(Data.size()));
    TStringStream Again(Data);
    EXPECT_FALSE(FontFileHasCFF(Again));
}

TEST(FontsFromStreams, BoxInGlyphSpaceLikeTheAscent) {
    TTestFace Face;  // 2048 units per em, box -100 -200 2000 1800
    TFontStore T;
    auto F = T.NewFont();
    TStringStream Source(Face.Build());
    ASSERT_TRUE(F->NewTrueTypeFontFromStream(Source));
    auto* Desc = T.Dict(T.Descendant(*F), "FontDescriptor");
    EXPECT_EQ(T.Out(T.Get(Desc, "FontBBox")), "[-49 -98 977 879]");
    EXPECT_EQ(F->FBound.Top, 879);
    EXPECT_EQ(T.Out(T.Get(Desc, "Ascent")), std::to_string(F->FAscent));
}

TEST(FontsFromStreams, WindowsCmapsGiveGlyphIndices) {
    std::map<uint16_t, uint16_t> Map = {{u'A', 1}, {u'B', 2}};
    std::map<uint32_t, uint16_t> Full = {{u'A', 1}, {u'B', 2}, {0x1F600, 1}};
    std::string Format12 = BE16(12) + BE16(0) + BE32(uint32_t(16 + 12 * Full.size())) + BE32(0) +
                           BE32(uint32_t(Full.size()));
    for (auto [C, G] : Full) Format12 += BE32(C) + BE32(C) + BE32(G);
    for (const auto& Cmaps : {std::vector<test::TCmapSubtable>{{3, 1, test::CmapFormat4(Map)}},
                              std::vector<test::TCmapSubtable>{{3, 10, Format12}}}) {
        TTestFace Face;
        Face.Cmaps = Cmaps;
        TFontStore T;
        auto F = T.NewFont();
        TStringStream Source(Face.Build());
        ASSERT_TRUE(F->NewTrueTypeFontFromStream(Source));
        EXPECT_EQ(F->GetCharacterCodes(u"BA"), std::string("\0\x02\0\x01", 4));
    }
}

// A format 2 subtable: bytes 0x20-0x7F stand alone (subheader 0) and 0x81
// leads two-byte codes (subheader 1, low bytes 0x40-0x41).
std::string CmapFormat2(const std::map<uint16_t, uint16_t>& Single,
                        const std::map<uint16_t, uint16_t>& Double) {
    std::string Keys;
    for (int H = 0; H < 256; ++H) Keys += BE16(H == 0x81 ? 8 : 0);
    std::string Glyphs0, Glyphs1;
    for (int C = 0x20; C < 0x80; ++C) Glyphs0 += BE16(Single.count(uint16_t(C)) ? Single.at(uint16_t(C)) : 0);
    for (int L = 0x40; L < 0x42; ++L)
        Glyphs1 += BE16(Double.count(uint16_t(0x8100 | L)) ? Double.at(uint16_t(0x8100 | L)) : 0);
    // idRangeOffset counts from the field itself to the subheader's glyphs.
    std::string Subs = BE16(0x20) + BE16(0x60) + BE16(0) + BE16(2 + 8);
    Subs += BE16(0x40) + BE16(2) + BE16(0) + BE16(2 + uint32_t(Glyphs0.size()));
    const std::string Body = Keys + Subs + Glyphs0 + Glyphs1;
    return BE16(2) + BE16(uint32_t(6 + Body.size())) + BE16(0) + Body;
}

TEST(FontsFromStreams, HighByteCmapsGiveGlyphIndices) {
    TTestFace Face;
    Face.Chars = u"ABC";
    Face.Advances = {1000, 1100, 1200, 1300};
    Face.Cmaps = {{3, 1, CmapFormat2({{u'A', 1}, {u'B', 2}}, {{0x8141, 3}})}};
    const std::string Data = Face.Build();
    TPDFTrueTypeParser P;
    P.LoadFromString(Data);
    const TPDFTTEncodingRecord& Rec = P.Getcmap(P.Findcmap(3, 1));
    EXPECT_EQ(Rec.GlyphOfCode(u'A'), 1);
    EXPECT_EQ(Rec.GlyphOfCode(u'B'), 2);
    EXPECT_EQ(Rec.GlyphOfCode(0x8141), 3);
    EXPECT_EQ(Rec.GlyphOfCode(0x8140), -1);
    EXPECT_EQ(Rec.GlyphOfCode(0x81), -1) << "a lead byte is no code of its own";
    TFontStore T;
    auto F = T.NewFont();
    TStringStream Source(Data);
    ASSERT_TRUE(F->NewTrueTypeFontFromStream(Source));
    EXPECT_EQ(F->GetCharacterCodes(u"BA"), std::string("\0\x02\0\x01", 4));
    // Damaged: every truncation reads within the table.
    for (size_t N = 0; N < Data.size(); N += 13) {
        TPDFTrueTypeParser Q;
        Q.LoadFromString(Data.substr(0, N));
    }
}

TEST(FontsFromStreams, OpenTypeOutlinesAndRefusals) {
    TTestFace Face;
    Face.Version = 0x4F54544F;
    const std::string Data = Face.Build();
    TFontStore T;
    auto F = T.NewFont();
    TStringStream Source(Data);
    EXPECT_TRUE(FontFileHasCFF(Source));
    ASSERT_TRUE(F->NewOpenTypeFont(Source));
    auto* D = T.Descendant(*F);
    EXPECT_EQ(T.Out(T.Get(D, "Subtype")), "/CIDFontType0");
    auto* Program = T.Stream(T.Dict(D, "FontDescriptor"), "FontFile3");
    ASSERT_NE(Program, nullptr);
    EXPECT_EQ(Decoded(Program), std::string(64, '\x01'));
    EXPECT_EQ(T.Out(T.Get(Program->FDictionary, "Subtype")), "/CIDFontType0C");
    // Given as TrueType, the same file is embedded whole.
    auto G = T.NewFont();
    ASSERT_TRUE(G->NewTrueTypeFontFromStream(Source));
    EXPECT_EQ(Decoded(T.Stream(T.Dict(T.Descendant(*G), "FontDescriptor"), "FontFile2")), Data);

    // No CFF outlines, or no font at all: refused with nothing written.
    TFontStore U;
    TTestFace Plain;
    TStringStream TrueType(Plain.Build());
    EXPECT_FALSE(U.NewFont()->NewOpenTypeFont(TrueType));
    for (const std::string& Junk : {std::string(), std::string("not a font at all"),
                                    std::string("\0\1\0\0\0\0", 6)}) {
        TStringStream S(Junk);
        EXPECT_FALSE(U.NewFont()->NewTrueTypeFontFromStream(S));
        EXPECT_FALSE(U.NewFont()->NewOpenTypeFont(S));
        EXPECT_FALSE(FontFileHasCFF(S));
    }
    EXPECT_TRUE(U.Objects.empty());
}

}  // namespace
}  // namespace velmo
