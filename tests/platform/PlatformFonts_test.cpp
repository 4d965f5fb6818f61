#include "platform/fonts/PlatformFonts.h"

#include <gtest/gtest.h>

#include "platform/fonts/SfntData.h"

#include <cstring>
#include <map>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "tests/support/TestSupport.h"

namespace velmo::platform {
namespace {

std::string ReadFile(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), {});
}

uint32_t BE32(const std::string& S, size_t At) {
    return uint32_t(uint8_t(S[At])) << 24 | uint32_t(uint8_t(S[At + 1])) << 16 |
           uint32_t(uint8_t(S[At + 2])) << 8 | uint8_t(S[At + 3]);
}

// A memory DC holding a font of Face at Pixels per em.
struct TFontDC {
    HDC Dc = CreateCompatibleDC(nullptr);
    HFONT Font = nullptr;
    TFontDC(const std::u16string& Face, int Pixels = 1000) {
        LOGFONTW L;
        L.lfFaceName = Face;
        L.lfHeight = -Pixels;
        Font = CreateFontIndirectW(L);
        SelectObject(Dc, Font);
    }
    ~TFontDC() {
        DeleteDC(Dc);
        DeleteObject(Font);
    }
};

// The file and face fontconfig's own tool names for a pattern.
std::pair<std::string, int> FcMatch(const std::string& Pattern) {
    auto R = vpltest::RunCommand({"fc-match", "-f", "%{file}\n%{index}", Pattern}, 60);
    std::istringstream In(R.out);
    std::string File;
    int Index = -1;
    std::getline(In, File);
    In >> Index;
    return {File, Index};
}

TEST(PlatformFonts, FontObjectsAreSelectedSavedAndKept) {
    HDC Dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetCurrentObject(Dc, OBJ_FONT), GetStockObject(SYSTEM_FONT));
    LOGFONTW L;
    L.lfFaceName = std::u16string(40, u'x');
    L.lfWeight = FW_BOLD;
    HFONT F = CreateFontIndirectW(L);
    LOGFONTW Out;
    ASSERT_TRUE(GetFontObject(F, Out));
    EXPECT_EQ(Out.lfFaceName.size(), 31u);
    EXPECT_EQ(Out.lfWeight, FW_BOLD);
    EXPECT_EQ(SelectObject(Dc, F), GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(GetCurrentObject(Dc, OBJ_FONT), F);
    EXPECT_FALSE(DeleteObject(F)) << "selected";
    const int Depth = SaveDC(Dc);
    SelectObject(Dc, GetStockObject(SYSTEM_FONT));
    EXPECT_FALSE(DeleteObject(F)) << "kept by a save";
    RestoreDC(Dc, Depth);
    EXPECT_EQ(GetCurrentObject(Dc, OBJ_FONT), F);
    SelectObject(Dc, GetStockObject(SYSTEM_FONT));
    EXPECT_TRUE(DeleteObject(F));
    EXPECT_FALSE(GetFontObject(F, Out));
    // The stock font names no installed font.
    EXPECT_EQ(GetFontData(Dc, 0, 0, nullptr, 0), GDI_ERROR);
    DeleteDC(Dc);
}

TEST(PlatformFonts, FontDataOfCollectionsFacesAndTables) {
    VPL_REQUIRE_TOOL("fc-match");
    const auto [WqyFile, WqyIndex] = FcMatch("WenQuanYi Zen Hei Mono");
    const auto [SansFile, SansIndex] = FcMatch("Liberation Sans");
    if (WqyIndex != 1 || SansFile.find("LiberationSans") == std::string::npos)
        VPL_SKIP_MISSING("WenQuanYi Zen Hei (fonts-wqy-zenhei) and Liberation Sans "
                         "(fonts-liberation2) are not installed");
    const std::string Wqy = ReadFile(WqyFile);
    const std::string Sans = ReadFile(SansFile);
    const uint32_t Face1 = BE32(Wqy, 16);  // second entry of the collection's offsets

    TFontDC Collection(u"WenQuanYi Zen Hei Mono");
    TFontDC Single(u"Liberation Sans");
    struct Case {
        HDC Dc;
        uint32_t Table, Offset;
        uint32_t Expected;
    };
    const Case Cases[] = {
        {Collection.Dc, TTCF_TAG, 0, uint32_t(Wqy.size())},
        {Collection.Dc, 0, 0, uint32_t(Wqy.size() - Face1)},
        {Collection.Dc, 0, 100, uint32_t(Wqy.size() - Face1 - 100)},
        {Collection.Dc, FontTag("head"), 0, 54},
        {Collection.Dc, FontTag("head"), 54, 0},
        {Collection.Dc, FontTag("head"), 55, GDI_ERROR},
        {Collection.Dc, FontTag("zzzz"), 0, GDI_ERROR},
        {Single.Dc, TTCF_TAG, 0, GDI_ERROR},
        {Single.Dc, 0, 0, uint32_t(Sans.size())},
        {Single.Dc, 0, uint32_t(Sans.size()) + 1, GDI_ERROR},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(GetFontData(C.Dc, C.Table, C.Offset, nullptr, 0), C.Expected)
            << std::hex << C.Table << " at " << std::dec << C.Offset;

    // Copies: the face's data starts at its table directory, so the
    // collection size less the face size is the face's offset.
    std::string Buffer(64, '\0');
    EXPECT_EQ(GetFontData(Collection.Dc, 0, 0, Buffer.data(), 64), 64u);
    EXPECT_EQ(Buffer, Wqy.substr(Face1, 64));
    EXPECT_EQ(GetFontData(Single.Dc, 0, uint32_t(Sans.size()) - 10, Buffer.data(), 64), 10u);
    EXPECT_EQ(Buffer.substr(0, 10), Sans.substr(Sans.size() - 10));
    // The shared face data is the same bytes, built once.
    auto Data = GetFaceData(WqyFile, 1);
    ASSERT_TRUE(Data);
    EXPECT_EQ(*Data, Wqy.substr(Face1));
    EXPECT_EQ(Data.get(), GetFaceData(WqyFile, 1).get());
    EXPECT_EQ(GetFaceData(WqyFile, 3), nullptr);
    EXPECT_EQ(GetFaceData(SansFile, 1), nullptr);
}

// A collection of one face: the header, then Body (tables at the offsets
// the entries give, counted from the file's start), then the face's table
// directory listing Entries (tag, offset, length), Count of them claimed.
struct TEntry {
    const char* Tag;
    uint32_t Offset, Length;
};
std::string CollectionOf(const std::string& Body, const std::vector<TEntry>& Entries,
                         int Count = -1) {
    auto Put = [](std::string& S, uint32_t V, int Bytes) {
        for (int K = Bytes - 1; K >= 0; --K) S += char(V >> (8 * K) & 0xFF);
    };
    std::string F = "ttcf";
    Put(F, 0x00010000, 4);
    Put(F, 1, 4);
    const uint32_t Dir = uint32_t(16 + Body.size());
    Put(F, Dir, 4);
    F += Body;
    Put(F, 0x00010000, 4);
    Put(F, uint32_t(Count < 0 ? Entries.size() : size_t(Count)), 2);
    Put(F, 0, 6);
    for (const TEntry& E : Entries) {
        F += std::string(E.Tag, 4);
        Put(F, 0x12345678, 4);
        Put(F, E.Offset, 4);
        Put(F, E.Length, 4);
    }
    return F;
}

TEST(PlatformFonts, CollectionFaceStandsAlone) {
    // Tables from offset 16: "glyf" 10 bytes, "head" 4, "cmap" 7.
    const std::string Body = "GGGGGGGGGGHHHHCCCCCCC";
    const std::string Glyf = Body.substr(0, 10), Head = Body.substr(10, 4), Cmap = Body.substr(14, 7);
    using TTables = std::map<std::string, std::string>;
    struct TCase {
        const char* What;
        std::vector<TEntry> Entries;
        int Count;
        TTables Expected;  // empty: no font
    };
    const uint32_t Size = uint32_t(16 + Body.size());
    const TCase Cases[] = {
        {"tables before the directory, listed out of order",
         {{"head", 26, 4}, {"glyf", 16, 10}, {"cmap", 30, 7}}, -1,
         {{"cmap", Cmap}, {"glyf", Glyf}, {"head", Head}}},
        {"a table past the end is left out", {{"glyf", 16, 10}, {"head", 1u << 20, 4}}, -1,
         {{"glyf", Glyf}}},
        {"a tag given twice keeps its first table", {{"head", 26, 4}, {"head", 16, 10}}, -1,
         {{"head", Head}}},
        {"a directory claiming more entries than it holds", {{"glyf", 16, 10}}, 40,
         {{"glyf", Glyf}}},
        {"one table named over and over", std::vector<TEntry>(400, {"glyf", 0, Size}), -1, {}},
        {"no entries", {}, -1, {}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        const std::string File = CollectionOf(Body, C.Entries, C.Count);
        const std::string Face = sfnt::StandaloneFace(File, BE32(File, 12));
        if (C.Expected.empty()) {
            EXPECT_EQ(Face, "");
            continue;
        }
        ASSERT_GE(Face.size(), 12u);
        EXPECT_EQ(BE32(Face, 0), 0x00010000u);
        const size_t N = C.Expected.size();
        EXPECT_EQ(sfnt::U16(Face, 4), N);
        // searchRange, entrySelector and rangeShift of N entries.
        size_t Selector = 0;
        while ((size_t(2) << Selector) <= N) ++Selector;
        EXPECT_EQ(sfnt::U16(Face, 6), 16u << Selector);
        EXPECT_EQ(sfnt::U16(Face, 8), Selector);
        EXPECT_EQ(sfnt::U16(Face, 10), N * 16 - (16u << Selector));
        TTables Got;
        std::string Previous;
        for (size_t I = 0; I < N; ++I) {
            const std::string Tag = Face.substr(12 + 16 * I, 4);
            EXPECT_LT(Previous, Tag);
            Previous = Tag;
            EXPECT_EQ(sfnt::U32(Face, 12 + 16 * I + 4), 0x12345678u);  // the checksum kept
            EXPECT_EQ(sfnt::U32(Face, 12 + 16 * I + 8) % 4, 0u);
            const char T[5] = {Tag[0], Tag[1], Tag[2], Tag[3], 0};
            Got[Tag] = std::string(sfnt::FaceTable(Face, 0, reinterpret_cast<const char(&)[5]>(T)));
        }
        EXPECT_EQ(Got, C.Expected);
        EXPECT_EQ(Face.size() % 4, 0u);
    }
    EXPECT_EQ(sfnt::StandaloneFace("ttcf", 100), "");
}

TEST(PlatformFonts, GlyphOutlineCallSizesCopiesAndMeasures) {
    TFontDC Sans(u"Liberation Sans");
    if (GetFontData(Sans.Dc, 0, 0, nullptr, 0) == GDI_ERROR)
        VPL_SKIP_MISSING("Liberation Sans (fonts-liberation2) is not installed");
    GLYPHMETRICS M;
    const uint32_t Size = GetGlyphOutlineW(Sans.Dc, 'A', GGO_NATIVE, &M, 0, nullptr);
    ASSERT_NE(Size, GDI_ERROR);
    ASSERT_GT(Size, 16u);
    // Advance 1366 of 2048 units at 1000 pixels per em.
    EXPECT_EQ(M.gmCellIncX, 667);
    std::string Buffer(Size, '\0');
    EXPECT_EQ(GetGlyphOutlineW(Sans.Dc, 'A', GGO_NATIVE, nullptr, Size, Buffer.data()), Size);
    uint32_t Type;
    std::memcpy(&Type, Buffer.data() + 4, 4);
    EXPECT_EQ(Type, TT_POLYGON_TYPE);
    EXPECT_EQ(GetGlyphOutlineW(Sans.Dc, 'A', GGO_NATIVE, nullptr, Size - 1, Buffer.data()),
              GDI_ERROR);
    EXPECT_EQ(GetGlyphOutlineW(Sans.Dc, 'A', 1 /* GGO_BITMAP */, nullptr, 0, nullptr), GDI_ERROR);
    // A space has an advance and no contours.
    EXPECT_EQ(GetGlyphOutlineW(Sans.Dc, ' ', GGO_NATIVE, &M, 0, nullptr), 0u);
    EXPECT_EQ(M.gmCellIncX, 278);
}

TEST(PlatformFonts, SyntheticStylesAreKept) {
    TResolvedFont R;
    // Liberation Sans has a bold italic face; WenQuanYi Zen Hei has only a
    // regular one, which stands for both.
    if (!ResolvePlatformFont({"Liberation Sans", true, true, 1, 16}, R))
        VPL_SKIP_MISSING("Liberation Sans (fonts-liberation2) is not installed");
    EXPECT_FALSE(R.SyntheticBold);
    EXPECT_FALSE(R.SyntheticOblique);
    TResolvedFont W;
    ASSERT_TRUE(ResolvePlatformFont({"WenQuanYi Zen Hei", true, true, 1, 16}, W));
    if (W.File.find("wqy") == std::string::npos)
        VPL_SKIP_MISSING("WenQuanYi Zen Hei (fonts-wqy-zenhei) is not installed");
    EXPECT_TRUE(W.SyntheticBold);
    EXPECT_TRUE(W.SyntheticOblique);
}

TEST(PlatformFonts, FullNamesAskForTheirFace) {
    // "Family Style" names, as the catalogue lists them, find that face of
    // the family, whatever style the request carries besides.
    TResolvedFont Bold;
    if (!ResolvePlatformFont({"Liberation Sans", true, false, 1, 16}, Bold) ||
        Bold.File.find("LiberationSans-Bold") == std::string::npos)
        VPL_SKIP_MISSING("Liberation Sans Bold (fonts-liberation2) is not installed");
    struct TCase {
        TPlatformFont Font;
        const char* File;
    } const Cases[] = {
        {{"Liberation Sans Bold", false, false, 1, 16}, "LiberationSans-Bold."},
        {{"liberation sans bold", true, false, 1, 16}, "LiberationSans-Bold."},
        {{"Liberation Sans Bold", true, true, 1, 16}, "LiberationSans-BoldItalic."},
        {{"Liberation Sans Italic", false, false, 1, 16}, "LiberationSans-Italic."},
        {{"Liberation Sans", false, false, 1, 16}, "LiberationSans-Regular."},
    };
    for (const TCase& C : Cases) {
        TResolvedFont R;
        ASSERT_TRUE(ResolvePlatformFont(C.Font, R)) << C.Font.Family;
        EXPECT_NE(R.File.find(C.File), std::string::npos) << C.Font.Family << ": " << R.File;
        EXPECT_FALSE(R.SyntheticBold) << C.Font.Family;
    }
}

}  // namespace
}  // namespace velmo::platform
