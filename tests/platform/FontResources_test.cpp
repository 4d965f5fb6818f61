#include "platform/fonts/FontResources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fonts/FontCatalog.h"
#include "tests/fonts/SfntWriter.h"
#include "tests/support/TestSupport.h"

namespace velmo::platform {
namespace {

using test::TNameRecord;

test::TSfntWriter FontWriter(const std::vector<TNameRecord>& Names, uint16_t MacStyle = 0) {
    test::TTestFont F;
    F.Glyphs = {test::SimpleGlyph({{{0, 0}, {500, 0}, {500, 700}, {0, 700}}}),
                test::SimpleGlyph({{{0, 0}, {400, 0}, {200, 700}}})};
    F.Advances = {500, 400};
    F.Cmaps = {{3, 1, test::CmapFormat4({{'A', 1}})}};
    std::string Head = test::HeadTable(1000);
    Head[44] = char(MacStyle >> 8);
    Head[45] = char(MacStyle);
    test::TSfntWriter Out;
    Out.AddTable("head", Head);
    // The test font's tables, with a style and a name table.
    auto [Glyf, Loca] = test::GlyfLoca(F.Glyphs);
    Out.AddTable("maxp", test::MaxpTable(2));
    Out.AddTable("loca", Loca);
    Out.AddTable("glyf", Glyf);
    Out.AddTable("cmap", test::CmapTable(F.Cmaps));
    Out.AddTable("hhea", test::HheaTable(2));
    Out.AddTable("hmtx", test::HmtxTable(F.Advances));
    Out.AddTable("name", test::NameTable(Names));
    return Out;
}

std::u16string Wide(const std::filesystem::path& P) {
    const std::string S = P.string();
    return std::u16string(S.begin(), S.end());
}

bool Listed(int CharSet, const std::string& Family) {
    const std::vector<std::string> L = EnumFontFamiliesByCharset(CharSet);
    return std::find(L.begin(), L.end(), Family) != L.end();
}

TEST(FontResources, DescriptionFileNamesTheFamily) {
    using R = TNameRecord;
    struct Case {
        const char* Name;
        std::vector<TNameRecord> Records;
        std::string Written;  // empty: the call fails
    };
    const Case Cases[] = {
        {"Windows English first",
         {R{1, 0, 0, 1, u"Mac Name"}, R{3, 1, 0x0407, 1, u"Deutsch"},
          R{3, 1, 0x0409, 1, u"Velmo Face"}, R{3, 1, 0x0409, 4, u"Velmo Face Regular"}},
         std::string("FONTRES:Velmo Face\0", 19)},
        {"another Windows language before Macintosh",
         {R{1, 0, 0, 1, u"Mac Name"}, R{3, 1, 0x0407, 1, u"Deutsch"}},
         std::string("FONTRES:Deutsch\0", 16)},
        {"Macintosh Roman",
         {R{0, 3, 0, 1, u"Unicode"}, R{1, 0, 0, 1, u"Mac Name"}},
         std::string("FONTRES:Mac Name\0", 17)},
        {"Unicode platform", {R{0, 3, 0, 1, u"Unicode"}}, std::string("FONTRES:Unicode\0", 16)},
        {"in the ANSI code page",
         {R{3, 1, 0x0409, 1, u"Caf\u00e9 \u20ac \u0416"}},
         std::string("FONTRES:Caf\xe9 \x80 ?\0", 17)},
        {"no family", {R{3, 1, 0x0409, 4, u"Full Name"}}, ""},
        {"an empty family", {R{3, 1, 0x0409, 1, u""}}, ""},
    };
    vpltest::TempDir Dir;
    int N = 0;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const auto Font = Dir / ("f" + std::to_string(N) + ".ttf");
        const auto Res = Dir / ("f" + std::to_string(N++) + ".fot");
        vpltest::WriteFile(Font, FontWriter(C.Records).Build());
        const bool Ok =
            CreateScalableFontResourceW(1, Wide(Res).c_str(), Wide(Font).c_str(), nullptr);
        EXPECT_EQ(Ok, !C.Written.empty());
        if (Ok)
            EXPECT_EQ(vpltest::ReadFile(Res), C.Written);
        else
            EXPECT_FALSE(std::filesystem::exists(Res));
    }
    // An existing description file is not overwritten; a missing or
    // non-font file gives none.
    const auto Font = Dir / "f0.ttf";
    EXPECT_FALSE(
        CreateScalableFontResourceW(1, Wide(Dir / "f0.fot").c_str(), Wide(Font).c_str(), nullptr));
    vpltest::WriteFile(Dir / "text.ttf", "not a font at all");
    for (const char* Source : {"text.ttf", "missing.ttf"})
        EXPECT_FALSE(CreateScalableFontResourceW(1, Wide(Dir / "x.fot").c_str(),
                                                 Wide(Dir / Source).c_str(), nullptr));
    EXPECT_FALSE(std::filesystem::exists(Dir / "x.fot"));
}

TEST(FontResources, AddedFacesAreListedAndResolvedUntilTakenBack) {
    vpltest::TempDir Dir;
    const auto Path = Dir / "added.ttf";
    const std::string Family = "Velmo Added Face";
    vpltest::WriteFile(Path, FontWriter({{3, 1, 0x0409, 1, u"Velmo Added Face"}}).Build());
    const std::u16string File = Wide(Path);
    const TPlatformFont Request{"velmo added face", false, false, 1, 16};
    TResolvedFont R;
    const auto ResolvesToFile = [&](const TPlatformFont& F) {
        return ResolvePlatformFont(F, R) && R.File == Path.string();
    };
    EXPECT_FALSE(ResolvesToFile(Request));
    EXPECT_FALSE(Listed(DEFAULT_CHARSET, Family));
    const uint64_t Generation = FontResourceGeneration();

    ASSERT_EQ(AddFontResourceW(File.c_str()), 1);
    EXPECT_NE(FontResourceGeneration(), Generation);
    EXPECT_TRUE(Listed(DEFAULT_CHARSET, Family));
    // The face covers no language, so no other set lists it.
    EXPECT_FALSE(Listed(ANSI_CHARSET, Family));
    EXPECT_TRUE(ResolvesToFile(Request));
    EXPECT_EQ(R.FaceIndex, 0);
    EXPECT_FALSE(R.SyntheticBold);
    // A style the face lacks is made from it.
    EXPECT_TRUE(ResolvesToFile({Family, true, true, 1, 16}));
    EXPECT_TRUE(R.SyntheticBold);
    EXPECT_TRUE(R.SyntheticOblique);
    // The font data call reads the added file.
    {
        HDC Dc = CreateCompatibleDC(nullptr);
        LOGFONTW L;
        L.lfFaceName = u"Velmo Added Face";
        HFONT F = CreateFontIndirectW(L);
        SelectObject(Dc, F);
        EXPECT_EQ(GetFontData(Dc, 0, 0, nullptr, 0), std::filesystem::file_size(Path));
        DeleteDC(Dc);
        DeleteObject(F);
    }

    // Added twice, taken back twice.
    EXPECT_EQ(AddFontResourceW(File.c_str()), 1);
    EXPECT_TRUE(RemoveFontResourceW(File.c_str()));
    EXPECT_TRUE(Listed(DEFAULT_CHARSET, Family));
    EXPECT_TRUE(RemoveFontResourceW(File.c_str()));
    EXPECT_FALSE(RemoveFontResourceW(File.c_str()));
    EXPECT_FALSE(Listed(DEFAULT_CHARSET, Family));
    EXPECT_FALSE(ResolvesToFile(Request));
}

// A file added for a while, and its description file, leave no mapping of
// it behind: such files are often temporary, and a process that adds many
// would run out of mappings.
TEST(FontResources, AddedFilesAreNotLeftMapped) {
    vpltest::TempDir Dir;
    const auto Path = Dir / "mapped.ttf";
    vpltest::WriteFile(Path, FontWriter({{3, 1, 0x0409, 1, u"Velmo Mapped Face"}}).Build());
    const std::u16string File = Wide(Path);
    ASSERT_TRUE(
        CreateScalableFontResourceW(0, Wide(Dir / "mapped.fot").c_str(), File.c_str(), nullptr));
    ASSERT_EQ(AddFontResourceW(File.c_str()), 1);
    EXPECT_TRUE(RemoveFontResourceW(File.c_str()));
    const std::string Maps = vpltest::ReadFile("/proc/self/maps");
    EXPECT_EQ(Maps.find(Path.string()), std::string::npos);
}

TEST(FontResources, FacesOfACollectionAreAddedWithTheirStyles) {
    vpltest::TempDir Dir;
    const auto Path = Dir / "added.ttc";
    vpltest::WriteFile(
        Path, test::Collection(
                  {FontWriter({{3, 1, 0x0409, 1, u"Velmo Pair"}}),
                   FontWriter({{3, 1, 0x0409, 1, u"Velmo Pair"}}, 1),
                   FontWriter({{3, 1, 0x0409, 1, u"Velmo Other"}}),
                   FontWriter({{3, 1, 0x0409, 1, u"Velmo Face With A Family Name Of Forty"}})}));
    ASSERT_EQ(AddFontResourceW(Wide(Path).c_str()), 4);
    struct Case {
        TPlatformFont Font;
        int FaceIndex;
        bool SyntheticBold;
    };
    const Case Cases[] = {
        {{"Velmo Pair", false, false, 1, 16}, 0, false},
        {{"Velmo Pair", true, false, 1, 16}, 1, false},
        {{"VELMO OTHER", true, false, 1, 16}, 2, true},
        // As much of a long family as a font object keeps of a face name.
        {{"Velmo Face With A Family Name O", false, false, 1, 16}, 3, false},
    };
    for (const Case& C : Cases) {
        TResolvedFont R;
        ASSERT_TRUE(ResolveAddedFont(C.Font, R)) << C.Font.Family;
        EXPECT_EQ(R.File, Path.string());
        EXPECT_EQ(R.FaceIndex, C.FaceIndex) << C.Font.Family << C.Font.Bold;
        EXPECT_EQ(R.SyntheticBold, C.SyntheticBold);
    }
    const std::vector<std::string> Families = AddedFontFamilies("");
    EXPECT_EQ(std::count(Families.begin(), Families.end(), "Velmo Pair"), 1);
    EXPECT_TRUE(RemoveFontResourceW(Wide(Path).c_str()));
    EXPECT_TRUE(AddedFontFamilies("").empty());
}

TEST(FontResources, FilesWithoutFacesAreNotAdded) {
    vpltest::TempDir Dir;
    vpltest::WriteFile(Dir / "text.ttf", "not a font");
    vpltest::WriteFile(Dir / "nameless.ttf", FontWriter({}).Build());
    const uint64_t Generation = FontResourceGeneration();
    for (const char* Name : {"text.ttf", "nameless.ttf", "missing.ttf"})
        EXPECT_EQ(AddFontResourceW(Wide(Dir / Name).c_str()), 0) << Name;
    EXPECT_EQ(AddFontResourceW(u""), 0);
    EXPECT_EQ(AddFontResourceW(nullptr), 0);
    EXPECT_FALSE(RemoveFontResourceW(Wide(Dir / "text.ttf").c_str()));
    EXPECT_EQ(FontResourceGeneration(), Generation);
}

}  // namespace
}  // namespace velmo::platform
