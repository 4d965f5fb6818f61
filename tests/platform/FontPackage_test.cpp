#include "platform/fonts/FontPackage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/fonts/FreeTypeHandles.h"
#include "tests/fonts/SfntWriter.h"
#include "tests/support/TestSupport.h"

namespace velmo::platform {
namespace {

using test::TCmapSubtable;
using test::TFace;
using test::TFreeType;

// Blocks handed out through the callbacks, so a test sees that the package
// is the caller's to free and that a failure leaves nothing behind.
int gLiveBlocks = 0;
int gAllocs = 0;
int gReallocs = 0;
void* CountingAlloc(size_t N) {
    ++gAllocs;
    ++gLiveBlocks;
    return std::malloc(N);
}
void* CountingRealloc(void* P, size_t N) {
    ++gReallocs;
    if (!P) ++gLiveBlocks;
    return std::realloc(P, N);
}
void CountingFree(void* P) {
    if (P) --gLiveBlocks;
    std::free(P);
}

struct TResult {
    uint32_t Code = 0;
    std::string Font;
};

TResult Subset(const std::string& Font, uint16_t Platform, uint16_t Encoding,
               const std::vector<uint16_t>& Keep) {
    uint8_t* Package = nullptr;
    uint32_t PackageSize = 0, Written = 0;
    TResult R;
    R.Code = CreateFontPackage(
        reinterpret_cast<const uint8_t*>(Font.data()), uint32_t(Font.size()), &Package,
        &PackageSize, &Written, TTFCFP_FLAGS_SUBSET, 0, TTFCFP_SUBSET, 0, Platform, Encoding,
        Keep.data(), uint16_t(Keep.size()), CountingAlloc, CountingRealloc, CountingFree, nullptr);
    if (R.Code == kFontPackageOk) {
        EXPECT_NE(Package, nullptr);
        EXPECT_GE(PackageSize, Written);
        R.Font.assign(reinterpret_cast<const char*>(Package), Written);
        CountingFree(Package);
    } else {
        EXPECT_EQ(Package, nullptr) << "a failure hands out nothing";
    }
    return R;
}

test::TSfntContour Box(int X0, int Y0, int X1, int Y1) {
    return {{X0, Y0}, {X1, Y0}, {X1, Y1}, {X0, Y1}};
}

// Glyphs: 0 .notdef, 1 A, 2 B, 3 acute, 4 Aacute (A + acute), 5 C, 6 a
// composite of the composite 4 and B.
std::vector<std::string> TestGlyphs() {
    test::TSfntComponent A, Acute, Aacute, B;
    A.Glyph = 1;
    Acute.Glyph = 3;
    Acute.Arg2 = 700;
    Aacute.Glyph = 4;
    B.Glyph = 2;
    B.Arg1 = 600;
    return {test::SimpleGlyph({Box(0, 0, 500, 700)}),
            test::SimpleGlyph({Box(10, 0, 490, 700)}),
            test::SimpleGlyph({Box(20, 0, 480, 700), Box(100, 100, 200, 200)}),
            test::SimpleGlyph({{{100, 0}, {200, 100}, {150, 150}}}),
            test::CompositeGlyph({A, Acute}),
            test::SimpleGlyph({Box(30, 0, 470, 700)}),
            test::CompositeGlyph({Aacute, B})};
}

std::string TestFont(std::vector<TCmapSubtable> Cmaps) {
    test::TTestFont F;
    F.Glyphs = TestGlyphs();
    F.Advances = {500, 510, 520, 300, 510, 530, 1100};
    F.Cmaps = std::move(Cmaps);
    return F.Build();
}

std::string Format12(const std::map<uint32_t, uint32_t>& Map) {
    std::string Groups;
    for (const auto& [Code, G] : Map) Groups += test::BE32(Code) + test::BE32(Code) + test::BE32(G);
    return test::BE16(12) + test::BE16(0) + test::BE32(uint32_t(16 + Groups.size())) +
           test::BE32(0) + test::BE32(uint32_t(Map.size())) + Groups;
}

// Code → glyph through the package's cmap, which must be a lone (3, 1)
// subtable.
std::map<uint32_t, uint32_t> PackageCmap(FT_Face Face) {
    std::map<uint32_t, uint32_t> Out;
    EXPECT_EQ(Face->num_charmaps, 1);
    if (Face->num_charmaps != 1) return Out;
    EXPECT_EQ(Face->charmaps[0]->platform_id, 3);
    EXPECT_EQ(Face->charmaps[0]->encoding_id, 1);
    FT_Set_Charmap(Face, Face->charmaps[0]);
    FT_UInt G = 0;
    for (FT_ULong C = FT_Get_First_Char(Face, &G); G != 0; C = FT_Get_Next_Char(Face, C, &G))
        Out[uint32_t(C)] = G;
    return Out;
}

// Points of a glyph's outline, components included; -1 when it cannot load.
int Points(FT_Face Face, unsigned Glyph) {
    if (FT_Load_Glyph(Face, Glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING)) return -1;
    return Face->glyph->outline.n_points;
}

TEST(FontPackage, KeepsTheGlyphsOfTheCodesWithTheirPartsAtTheirIndices) {
    const std::string Font = TestFont(
        {{3, 1, test::CmapFormat4({{'A', 1}, {'B', 2}, {0xC1, 4}, {'C', 5}, {0x1E00, 6}})}});
    TFreeType Ft;
    TFace Source(Ft.Lib, Font);
    ASSERT_NE(Source.Face, nullptr);
    struct Case {
        std::vector<uint16_t> Keep;
        std::map<uint32_t, uint32_t> Cmap;
        std::vector<unsigned> Kept;  // glyphs with their outlines, .notdef always
        int GlyphCount;
    };
    const Case Cases[] = {
        // The composite brings its parts, though no code of theirs is kept.
        {{0xC1, 'C'}, {{0xC1, 4}, {'C', 5}}, {0, 1, 3, 4, 5}, 6},
        // Parts of parts; duplicates and unmapped codes in the keep list.
        {{0x1E00, 0x1E00, 'z'}, {{0x1E00, 6}}, {0, 1, 2, 3, 4, 6}, 7},
        {{'B'}, {{'B', 2}}, {0, 2}, 3},
        {{}, {}, {0}, 1},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::PrintToString(C.Keep));
        const TResult R = Subset(Font, 3, 1, C.Keep);
        ASSERT_EQ(R.Code, kFontPackageOk);
        TFace Package(Ft.Lib, R.Font);
        ASSERT_NE(Package.Face, nullptr);
        EXPECT_EQ(Package.Face->num_glyphs, C.GlyphCount);
        EXPECT_EQ(PackageCmap(Package.Face), C.Cmap);
        for (unsigned G = 0; G < unsigned(C.GlyphCount); ++G) {
            const bool Kept = std::find(C.Kept.begin(), C.Kept.end(), G) != C.Kept.end();
            EXPECT_EQ(Points(Package.Face, G), Kept ? Points(Source.Face, G) : 0) << "glyph " << G;
        }
    }
    EXPECT_EQ(gLiveBlocks, 0);
}

TEST(FontPackage, ReadsTheKeepListAsCodesOfTheSubtableAskedFor) {
    const std::map<uint16_t, uint16_t> Latin = {{'A', 1}, {'B', 2}, {'C', 5}};
    const std::map<uint16_t, uint16_t> Private = {{0xF041, 1}, {0xF042, 2}, {0xF043, 5}};
    struct Case {
        const char* Name;
        std::vector<TCmapSubtable> Cmaps;
        uint16_t Platform, Encoding;
        std::vector<uint16_t> Keep;
        std::map<uint32_t, uint32_t> Cmap;  // of the package
    };
    const Case Cases[] = {
        {"symbol codes at F000",
         {{3, 0, test::CmapFormat4(Private)}},
         3,
         0,
         {'A', 'C'},
         {{'A', 1}, {'C', 5}}},
        {"symbol codes kept as given",
         {{3, 0, test::CmapFormat4(Private)}},
         3,
         0,
         {0xF042},
         {{0xF042, 2}}},
        {"symbol codes below F000", {{3, 0, test::CmapFormat4(Latin)}}, 3, 0, {'B'}, {{'B', 2}}},
        // Each subtable answers for its own codes only.
        {"Unicode beside symbol",
         {{3, 0, test::CmapFormat4({{'A', 2}})}, {3, 1, test::CmapFormat4(Latin)}},
         3,
         1,
         {'A'},
         {{'A', 1}}},
        {"symbol beside Unicode",
         {{3, 1, test::CmapFormat4(Latin)}, {3, 0, test::CmapFormat4({{'A', 2}})}},
         3,
         0,
         {'A'},
         {{'A', 2}}},
        {"Unicode platform, any encoding",
         {{1, 0, test::CmapFormat0({{'A', 5}})}, {0, 4, Format12({{'A', 1}, {'C', 2}})}},
         0,
         TTFCFP_DONT_CARE,
         {'A', 'C'},
         {{'A', 1}, {'C', 2}}},
        {"format 6",
         {{3, 1, test::CmapFormat6('A', {1, 2, 5})}},
         3,
         1,
         {'C', 'B'},
         {{'B', 2}, {'C', 5}}},
        {"format 0", {{1, 0, test::CmapFormat0(Latin)}}, 1, 0, {'C'}, {{'C', 5}}},
        {"FFFF left out",
         {{3, 10, Format12({{0xFFFF, 2}, {'A', 1}})}},
         3,
         10,
         {0xFFFF, 'A'},
         {{'A', 1}}},
        {"format 12 on a Windows subtable",
         {{3, 10, Format12({{0x1E00, 4}})}},
         3,
         10,
         {0x1E00},
         {{0x1E00, 4}}},
    };
    TFreeType Ft;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const TResult R = Subset(TestFont(C.Cmaps), C.Platform, C.Encoding, C.Keep);
        ASSERT_EQ(R.Code, kFontPackageOk);
        TFace Package(Ft.Lib, R.Font);
        ASSERT_NE(Package.Face, nullptr);
        EXPECT_EQ(PackageCmap(Package.Face), C.Cmap);
    }
}

TEST(FontPackage, RefusesWhatItCannotSubset) {
    const std::string Font = TestFont({{3, 1, test::CmapFormat4({{'A', 1}})}});
    const std::vector<uint16_t> Keep = {'A'};
    test::TTestFont F;
    F.Glyphs = TestGlyphs();
    F.Advances = {500};
    F.Cmaps = {{3, 1, test::CmapFormat4({{'A', 1}})}};
    struct Case {
        const char* Name;
        std::string Font;
        uint16_t Platform, Encoding;
        uint32_t Code;
    };
    const Case Cases[] = {
        {"CFF-flavoured", F.Writer().Build(0x4F54544F), 3, 1, kFontPackageNotTrueType},
        {"collection", test::Collection({F.Writer()}), 3, 1, kFontPackageNotTrueType},
        {"no such subtable", Font, 3, 0, kFontPackageNoCmap},
        {"empty", std::string(), 3, 1, kFontPackageBadFont},
        {"header only", Font.substr(0, 12), 3, 1, kFontPackageBadFont},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(Subset(C.Font, C.Platform, C.Encoding, Keep).Code, C.Code);
    }
    // Only the plain subset is made.
    uint8_t* Package = nullptr;
    uint32_t Size = 0, Written = 0;
    const auto* Data = reinterpret_cast<const uint8_t*>(Font.data());
    for (auto [Flag, Format] : {std::pair<uint16_t, uint16_t>{0, 0}, {3, 0}, {1, 1}})
        EXPECT_EQ(CreateFontPackage(Data, uint32_t(Font.size()), &Package, &Size, &Written, Flag, 0,
                                    Format, 0, 3, 1, Keep.data(), 1, CountingAlloc, CountingRealloc,
                                    CountingFree, nullptr),
                  kFontPackageBadArgument);
    EXPECT_EQ(Package, nullptr);
    EXPECT_EQ(gLiveBlocks, 0);
}

TEST(FontPackage, CodesThatDoNotFitOneCmapSubtableFail) {
    // Every other code of the plane, all on one glyph: a segment each, far
    // beyond the subtable's 16-bit length.
    std::map<uint32_t, uint32_t> All;
    std::vector<uint16_t> Keep;
    for (uint32_t C = 2; C < 0xFFF0; C += 2) {
        All[C] = 1;
        Keep.push_back(uint16_t(C));
    }
    EXPECT_EQ(Subset(TestFont({{3, 10, Format12(All)}}), 3, 10, Keep).Code,
              kFontPackageCmapTooLarge);
    // Consecutive codes on consecutive glyphs fit in one segment.
    std::map<uint32_t, uint32_t> Run;
    Keep.clear();
    for (uint32_t C = 0x4E00; C < 0x4E06; ++C) {
        Run[C] = C - 0x4E00 + 1;
        Keep.push_back(uint16_t(C));
    }
    EXPECT_EQ(Subset(TestFont({{3, 1, Format12(Run)}}), 3, 1, Keep).Code, kFontPackageOk);
}

TEST(FontPackage, GrowsOrReusesTheCallersBlock) {
    const std::string Font = TestFont({{3, 1, test::CmapFormat4({{'A', 1}})}});
    const std::vector<uint16_t> Keep = {'A'};
    const auto* Data = reinterpret_cast<const uint8_t*>(Font.data());
    for (uint32_t Given : {16u, 1u << 20}) {
        SCOPED_TRACE(Given);
        uint8_t* Package = static_cast<uint8_t*>(CountingAlloc(Given));
        uint8_t* const Before = Package;
        uint32_t Size = Given, Written = 0;
        const int Reallocs = gReallocs;
        ASSERT_EQ(CreateFontPackage(Data, uint32_t(Font.size()), &Package, &Size, &Written,
                                    TTFCFP_FLAGS_SUBSET, 0, TTFCFP_SUBSET, 0, 3, 1, Keep.data(), 1,
                                    CountingAlloc, CountingRealloc, CountingFree, nullptr),
                  kFontPackageOk);
        EXPECT_GT(Written, 16u);
        EXPECT_GE(Size, Written);
        if (Given < Written) {
            EXPECT_EQ(gReallocs, Reallocs + 1);
        } else {
            EXPECT_EQ(Package, Before);
            EXPECT_EQ(Size, Given);
        }
        CountingFree(Package);
    }
    EXPECT_EQ(gLiveBlocks, 0);
}

TEST(FontPackage, DamagedFontsFailWithoutHarm) {
    const std::string Font =
        TestFont({{3, 1, test::CmapFormat4({{'A', 1}, {'B', 2}, {0xC1, 4}, {'C', 5}, {0x1E00, 6}})},
                  {0, 4, Format12({{'A', 1}, {0x1E00, 6}})}});
    const std::vector<uint16_t> Keep = {'A', 0xC1, 0x1E00, 'C'};
    int Failed = 0;
    for (size_t N = 0; N < Font.size(); N += 7)
        Failed += Subset(Font.substr(0, N), 3, 1, Keep).Code != 0;
    EXPECT_GT(Failed, 0);
    std::mt19937 Rng(42);
    for (int Round = 0; Round < 400; ++Round) {
        std::string Damaged = Font;
        for (int K = 0; K < 1 + Round % 8; ++K) Damaged[Rng() % Damaged.size()] = char(Rng());
        const TResult R =
            Subset(Damaged, Round % 2 ? 0 : 3, Round % 2 ? TTFCFP_DONT_CARE : 1, Keep);
        if (R.Code == kFontPackageOk) {
            EXPECT_GE(R.Font.size(), 12u);
        }
    }
    EXPECT_EQ(gLiveBlocks, 0);
}

TEST(FontPackage, APreparedSourceMakesTheSamePackages) {
    const std::string Font =
        TestFont({{3, 1, test::CmapFormat4({{'A', 1}, {'B', 2}, {0xC1, 4}, {'C', 5}, {0x1E00, 6}})}});
    const TFontPackageSource Source(std::make_shared<const std::string>(Font));
    for (const std::vector<uint16_t>& Keep :
         {std::vector<uint16_t>{'A'}, {'A', 0xC1}, {'B', 'C', 0x1E00}, {}}) {
        uint8_t* Package = nullptr;
        uint32_t PackageSize = 0, Written = 0;
        ASSERT_EQ(CreateFontPackage(Source, &Package, &PackageSize, &Written, TTFCFP_FLAGS_SUBSET, 0,
                                    TTFCFP_SUBSET, 0, 3, 1, Keep.data(), uint16_t(Keep.size()),
                                    CountingAlloc, CountingRealloc, CountingFree, nullptr),
                  kFontPackageOk);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(Package), Written),
                  Subset(Font, 3, 1, Keep).Font);
        CountingFree(Package);
    }
    // A source of no font fails like the bytes would.
    const TFontPackageSource Empty(nullptr);
    uint8_t* Package = nullptr;
    uint32_t PackageSize = 0, Written = 0;
    const uint16_t Keep[] = {'A'};
    EXPECT_NE(CreateFontPackage(Empty, &Package, &PackageSize, &Written, TTFCFP_FLAGS_SUBSET, 0,
                                TTFCFP_SUBSET, 0, 3, 1, Keep, 1, CountingAlloc, CountingRealloc,
                                CountingFree, nullptr),
              kFontPackageOk);
    EXPECT_EQ(gLiveBlocks, 0);
}

TEST(FontPackage, LiberationSansSubset) {
    const std::filesystem::path File =
        "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
    VPL_REQUIRE_FILE(File, "fonts-liberation2");
    const std::string Font = vpltest::ReadFile(File);
    TFreeType Ft;
    TFace Source(Ft.Lib, Font);
    ASSERT_NE(Source.Face, nullptr);
    ASSERT_EQ(FT_Select_Charmap(Source.Face, FT_ENCODING_UNICODE), 0);
    const std::u16string Text = u"Hello, Ǻé ЖΩ";
    std::vector<uint16_t> Keep(Text.begin(), Text.end());
    const TResult R = Subset(Font, 3, 1, Keep);
    ASSERT_EQ(R.Code, kFontPackageOk);
    EXPECT_LT(R.Font.size(), Font.size() / 4);
    TFace Package(Ft.Lib, R.Font);
    ASSERT_NE(Package.Face, nullptr);
    const std::map<uint32_t, uint32_t> Cmap = PackageCmap(Package.Face);
    unsigned Highest = 0;
    std::vector<unsigned> Parts;
    for (char16_t C : Text) {
        const unsigned G = FT_Get_Char_Index(Source.Face, C);
        ASSERT_NE(G, 0u) << int(C);
        EXPECT_EQ(Cmap.count(C) ? Cmap.at(C) : 0, G) << int(C);
        EXPECT_EQ(Points(Package.Face, G), Points(Source.Face, G)) << int(C);
        Highest = std::max(Highest, G);
        if (FT_Load_Glyph(Source.Face, G, FT_LOAD_NO_SCALE | FT_LOAD_NO_RECURSE) == 0 &&
            Source.Face->glyph->format == FT_GLYPH_FORMAT_COMPOSITE)
            for (FT_UInt K = 0; K < Source.Face->glyph->num_subglyphs; ++K) {
                FT_Int Index = 0, Arg1 = 0, Arg2 = 0;
                FT_UInt Flags = 0;
                FT_Matrix M;
                FT_Get_SubGlyph_Info(Source.Face->glyph, K, &Index, &Flags, &Arg1, &Arg2, &M);
                Parts.push_back(unsigned(Index));
            }
    }
    EXPECT_EQ(Cmap.size(), 10u) << "one entry per distinct character";
    ASSERT_FALSE(Parts.empty()) << "Ǻ and é are composites in Liberation Sans";
    for (unsigned G : Parts) EXPECT_EQ(Points(Package.Face, G), Points(Source.Face, G)) << G;
    EXPECT_GE(unsigned(Package.Face->num_glyphs), Highest + 1);
    // A glyph of no kept character is emptied.
    const unsigned Z = FT_Get_Char_Index(Source.Face, 'Z');
    EXPECT_GT(Points(Source.Face, Z), 0);
    EXPECT_EQ(Points(Package.Face, Z), 0);
}

}  // namespace
}  // namespace velmo::platform
