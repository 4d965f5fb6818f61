#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/fonts/PlatformFonts.h"
#include "tests/fonts/SfntWriter.h"

namespace velmo::platform_font_metrics_test {
namespace {

using platform::KERNINGPAIR;
using platform::OUTLINETEXTMETRICW;
using platform::TFaceMetrics;
using test::BE16;
using test::BE32;
using test::TCmapSubtable;

struct TKernSubtable {
    uint16_t Coverage = 1;  // horizontal, format 0
    std::vector<std::array<int, 3>> Pairs;
};

std::string KernTable(const std::vector<TKernSubtable>& Subtables, uint16_t Version = 0) {
    std::string S = BE16(Version) + BE16(uint32_t(Subtables.size()));
    for (const auto& T : Subtables) {
        const auto N = uint32_t(T.Pairs.size());
        S += BE16(0) + BE16(14 + 6 * N) + BE16(T.Coverage) + BE16(N) + BE16(0) + BE16(0) + BE16(0);
        for (const auto& P : T.Pairs)
            S += BE16(uint16_t(P[0])) + BE16(uint16_t(P[1])) + BE16(uint16_t(P[2]));
    }
    return S;
}

// A format 12 subtable with one group per entry.
std::string CmapFormat12(const std::map<uint32_t, uint16_t>& Map) {
    std::string S = BE16(12) + BE16(0) + BE32(uint32_t(16 + 12 * Map.size())) + BE32(0) +
                    BE32(uint32_t(Map.size()));
    for (auto [C, G] : Map) S += BE32(C) + BE32(C) + BE32(G);
    return S;
}

// The tables the metric calls read, with values a test sets.
struct TFace {
    uint16_t UnitsPerEm = 2048;
    std::vector<int> Box = {-1361, -665, 4096, 2060};
    int HheaAscender = 1854, HheaDescender = -434, LineGap = 67, AdvanceMax = 2000;
    bool HasOS2 = true;
    int AvgWidth = 1176, TypoAscender = 1491, TypoDescender = -431;
    int WinAscent = 1854, WinDescent = 434;
    size_t OS2Length = 96;
    uint32_t ItalicAngle = 0;  // 16.16
    bool FixedPitch = false;
    std::vector<uint16_t> Advances = {1229, 1366, 569};
    uint16_t GlyphCount = 5;
    std::vector<TCmapSubtable> Cmaps;
    std::string Kern;

    test::TSfntWriter Writer() const {
        test::TSfntWriter W;
        W.AddTable("head", test::HeadTable(UnitsPerEm, 1, Box));
        W.AddTable("maxp", test::MaxpTable(GlyphCount));
        auto [Glyf, Loca] = test::GlyfLoca(std::vector<std::string>(GlyphCount));
        W.AddTable("loca", Loca);
        W.AddTable("glyf", Glyf);
        std::string Hhea = BE32(0x00010000) + BE16(uint16_t(HheaAscender)) +
                           BE16(uint16_t(HheaDescender)) + BE16(uint16_t(LineGap)) +
                           BE16(uint16_t(AdvanceMax));
        Hhea += BE16(0) + BE16(0) + BE16(0) + BE16(1) + BE16(0) + BE16(0) + std::string(10, '\0');
        Hhea += BE16(uint32_t(Advances.size()));
        W.AddTable("hhea", Hhea);
        W.AddTable("hmtx", test::HmtxTable(Advances));
        if (HasOS2) {
            std::string O = BE16(4) + BE16(uint16_t(AvgWidth));
            O.resize(68, '\0');
            O += BE16(uint16_t(TypoAscender)) + BE16(uint16_t(TypoDescender)) + BE16(0) +
                 BE16(uint16_t(WinAscent)) + BE16(uint16_t(WinDescent));
            O.resize(96, '\0');
            O.resize(OS2Length);
            W.AddTable("OS/2", O);
        }
        W.AddTable("post", BE32(0x00030000) + BE32(ItalicAngle) + BE16(0) + BE16(0) +
                               BE32(FixedPitch ? 1 : 0) + std::string(16, '\0'));
        if (!Cmaps.empty()) W.AddTable("cmap", test::CmapTable(Cmaps));
        if (!Kern.empty()) W.AddTable("kern", Kern);
        return W;
    }
    std::string Build() const { return Writer().Build(); }
};

std::shared_ptr<const TFaceMetrics> Open(const std::string& Data, int FaceIndex = 0) {
    return TFaceMetrics::FromData(reinterpret_cast<const uint8_t*>(Data.data()), Data.size(),
                                  FaceIndex);
}

std::shared_ptr<const TFaceMetrics> Open(const TFace& F) { return Open(F.Build()); }

uint32_t Fixed(double Degrees) { return uint32_t(int32_t(Degrees * 65536)); }

TEST(PlatformFontMetrics, OutlineMetricsFollowTheTables) {
    struct TCase {
        const char* Name;
        TFace Face;
        RECT Box;  // left, top, right, bottom
        int OtmAscent, OtmDescent, ItalicAngle;
        int Ascent, Descent, Height, Internal, External, Average, Max;
        uint8_t Pitch;
    };
    TFace Upem2048;
    TFace NoOS2;
    NoOS2.UnitsPerEm = 1000;
    NoOS2.Box = {-50, -210, 650, 810};
    NoOS2.HasOS2 = false;
    NoOS2.HheaAscender = 800;
    NoOS2.HheaDescender = -200;
    NoOS2.LineGap = 90;
    NoOS2.AdvanceMax = 600;
    NoOS2.FixedPitch = true;
    // The win extent passes hhea's by 150: the line gap of 100 is used up.
    TFace WideWin = NoOS2;
    WideWin.HasOS2 = true;
    WideWin.FixedPitch = false;
    WideWin.HheaAscender = 900;
    WideWin.HheaDescender = -300;
    WideWin.LineGap = 100;
    WideWin.WinAscent = 1000;
    WideWin.WinDescent = 350;
    WideWin.TypoAscender = 750;
    WideWin.TypoDescender = -250;
    WideWin.AvgWidth = 480;
    WideWin.ItalicAngle = Fixed(-12.25);
    // Half of the gap is left.
    TFace HalfGap = WideWin;
    HalfGap.WinAscent = 950;
    HalfGap.WinDescent = 300;
    HalfGap.ItalicAngle = Fixed(10.99);
    TFace NoUnits = WideWin;
    NoUnits.UnitsPerEm = 0;

    const TCase Cases[] = {
        {"units 2048",
         Upem2048,
         {-665, 1006, 2000, -325},
         728,
         -210,
         0,  //
         905,
         212,
         1117,
         117,
         33,
         574,
         977,
         1},
        {"no OS/2, fixed pitch",
         NoOS2,
         {-50, 810, 650, -210},
         800,
         -200,
         0,  //
         800,
         200,
         1000,
         0,
         90,
         0,
         600,
         0},
        {"gap used up, italic",
         WideWin,
         {-50, 810, 650, -210},
         750,
         -250,
         -122,  //
         1000,
         350,
         1350,
         350,
         0,
         480,
         600,
         1},
        {"half the gap",
         HalfGap,
         {-50, 810, 650, -210},
         750,
         -250,
         109,  //
         950,
         300,
         1250,
         250,
         50,
         480,
         600,
         1},
        {"units per em 0",
         NoUnits,
         {-50, 810, 650, -210},
         750,
         -250,
         -122,  //
         1000,
         350,
         1350,
         350,
         0,
         480,
         600,
         1},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const auto M = Open(C.Face);
        ASSERT_TRUE(M);
        OUTLINETEXTMETRICW O;
        M->OutlineTextMetrics(1, true, O);
        EXPECT_EQ(O.otmrcFontBox.left, C.Box.left);
        EXPECT_EQ(O.otmrcFontBox.top, C.Box.top);
        EXPECT_EQ(O.otmrcFontBox.right, C.Box.right);
        EXPECT_EQ(O.otmrcFontBox.bottom, C.Box.bottom);
        EXPECT_EQ(O.otmAscent, C.OtmAscent);
        EXPECT_EQ(O.otmDescent, C.OtmDescent);
        EXPECT_EQ(O.otmItalicAngle, C.ItalicAngle);
        EXPECT_EQ(O.tmAscent, C.Ascent);
        EXPECT_EQ(O.tmDescent, C.Descent);
        EXPECT_EQ(O.tmHeight, C.Height);
        EXPECT_EQ(O.tmInternalLeading, C.Internal);
        EXPECT_EQ(O.tmExternalLeading, C.External);
        EXPECT_EQ(O.tmAveCharWidth, C.Average);
        EXPECT_EQ(O.tmMaxCharWidth, C.Max);
        EXPECT_EQ(O.tmPitchAndFamily & platform::TMPF_FIXED_PITCH, C.Pitch);
    }
}

TEST(PlatformFontMetrics, CharacterSetAndCharacterRange) {
    const std::map<uint16_t, uint16_t> Unicode = {{0x20, 1}, {0x41, 2}, {0x410, 3}, {0x20AC, 4}};
    const std::map<uint16_t, uint16_t> Symbol = {{0xF020, 1}, {0xF041, 2}, {0xF0FF, 3}};
    struct TCase {
        const char* Name;
        std::vector<TCmapSubtable> Cmaps;
        int CharSet;
        int TmCharSet;
        uint16_t FirstCode, LastCode, FirstChar, LastChar;
    };
    const TCase Cases[] = {
        {"default set", {{3, 1, test::CmapFormat4(Unicode)}}, 1, 0, 32, 128, 0x20, 0x20AC},
        {"ANSI set", {{3, 1, test::CmapFormat4(Unicode)}}, 0, 0, 32, 128, 0x20, 0x20AC},
        {"Russian set", {{3, 1, test::CmapFormat4(Unicode)}}, 204, 204, 32, 0xC0, 0x20, 0x410},
        {"symbol face", {{3, 0, test::CmapFormat4(Symbol)}}, 1, 2, 32, 255, 32, 255},
        {"symbol and Unicode subtables",
         {{3, 0, test::CmapFormat4(Symbol)}, {3, 1, test::CmapFormat4(Unicode)}},
         1,
         0,
         32,
         128,
         0x20,
         0x20AC},
        {"nothing from 32 to 255",
         {{3, 1, test::CmapFormat4({{0x4E2D, 1}})}},
         134,
         134,
         0,
         0,
         0,
         0},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TFace F;
        F.Cmaps = C.Cmaps;
        const auto M = Open(F);
        ASSERT_TRUE(M);
        OUTLINETEXTMETRICW A, W;
        M->OutlineTextMetrics(C.CharSet, true, A);
        M->OutlineTextMetrics(C.CharSet, false, W);
        EXPECT_EQ(A.tmCharSet, C.TmCharSet);
        EXPECT_EQ(A.tmFirstChar, C.FirstCode);
        EXPECT_EQ(A.tmLastChar, C.LastCode);
        EXPECT_EQ(W.tmFirstChar, C.FirstChar);
        EXPECT_EQ(W.tmLastChar, C.LastChar);
    }
}

TEST(PlatformFontMetrics, GlyphIndicesThroughCodePagesAndSymbolCodes) {
    TFace Sym;
    // 0x42 is mapped both directly and at F042: the code itself wins.
    Sym.Cmaps = {{3, 0, test::CmapFormat4({{0x42, 4}, {0xF041, 2}, {0xF042, 3}})}};
    TFace Uni;
    Uni.Cmaps = {{3, 1, test::CmapFormat4({{0x41, 1}, {0x410, 2}, {0x20AC, 3}})},
                 {3, 10, CmapFormat12({{0x41, 4}, {0x1F600, 4}})}};
    TFace Full;  // only a full-repertoire subtable
    Full.Cmaps = {{3, 10, CmapFormat12({{0x41, 4}, {0x1F600, 3}})}};
    struct TCase {
        const char* Name;
        const TFace* Face;
        uint32_t CodePage;
        unsigned char Byte;
        uint16_t FromByte;
        char16_t Char;
        uint16_t FromChar;
    };
    const TCase Cases[] = {
        {"symbol: F000 + code", &Sym, 1252, 0x41, 2, u'A', 2},
        {"symbol: the code first", &Sym, 1252, 0x42, 4, u'B', 4},
        {"symbol: private-use code", &Sym, 1252, 0x43, 0xFFFF, 0xF042, 3},
        {"symbol: code page not used", &Sym, 1251, 0x41, 2, 0xF041, 2},
        {"1252 euro", &Uni, 1252, 0x80, 3, 0x20AC, 3},
        {"1251 Cyrillic A", &Uni, 1251, 0xC0, 2, 0x410, 2},
        {"(3,1) before (3,10)", &Uni, 1252, 0x41, 1, u'A', 1},
        {"missing", &Uni, 1252, 0x42, 0xFFFF, u'B', 0xFFFF},
        {"unassigned byte", &Uni, 1253, 0xAA, 0xFFFF, 0xFFFF, 0xFFFF},
        {"lead byte", &Uni, 932, 0x81, 0xFFFF, 0x3000, 0xFFFF},
        {"(3,10) alone", &Full, 1252, 0x41, 4, u'A', 4},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const auto M = Open(*C.Face);
        ASSERT_TRUE(M);
        ASSERT_EQ(M->GlyphIndices().size(), 65536u);
        EXPECT_EQ(M->GlyphOfByte(C.Byte, C.CodePage), C.FromByte);
        EXPECT_EQ(M->GlyphIndices()[C.Char], C.FromChar);
    }
}

TEST(PlatformFontMetrics, WidthsScaleAdvancesAndUseGlyphZeroForMissing) {
    TFace F;  // advances 1229, 1366, 569 at 2048 units; glyphs 3 and 4 reuse the last
    const auto M = Open(F);
    ASSERT_TRUE(M);
    const std::pair<uint16_t, int> Cases[] = {{0, 600}, {1, 667},      {2, 278}, {3, 278},
                                              {4, 278}, {0xFFFF, 600}, {5, 0},   {0xFFFE, 0}};
    for (auto [Glyph, Width] : Cases) EXPECT_EQ(M->GlyphWidth(Glyph), Width) << Glyph;
}

TEST(PlatformFontMetrics, KerningPairsMapBackToByteCodes) {
    TFace F;
    // A, V, space (and no-break space), Cyrillic A, and a glyph no code reaches.
    F.Cmaps = {{3, 1, test::CmapFormat4({{0x20, 3}, {0x41, 1}, {0x56, 2}, {0xA0, 3}, {0x410, 4}})}};
    F.GlyphCount = 10;
    F.Kern = KernTable({
        {1, {{1, 2, -150}, {2, 1, -140}, {3, 1, -20}, {4, 2, -100}, {1, 9, -5}}},
        {1 | 4, {{1, 2, -999}}},   // cross-stream
        {1 | 2, {{2, 2, -999}}},   // minimum values
        {0x0201, {{1, 1, -999}}},  // format 2
        {0, {{2, 2, -999}}},       // vertical
    });
    const auto M = Open(F);
    ASSERT_TRUE(M);
    struct TCase {
        uint32_t CodePage;
        std::vector<std::array<int, 3>> Pairs;
    };
    const TCase Cases[] = {
        {1252, {{65, 86, -73}, {86, 65, -68}, {32, 65, -10}}},
        {1251, {{65, 86, -73}, {86, 65, -68}, {32, 65, -10}, {0xC0, 86, -49}}},
    };
    for (const TCase& C : Cases) {
        std::vector<std::array<int, 3>> Got;
        for (const KERNINGPAIR& P : M->KerningPairs(C.CodePage))
            Got.push_back({P.wFirst, P.wSecond, P.iKernAmount});
        EXPECT_EQ(Got, C.Pairs) << C.CodePage;
    }
    // The other version of the table is not read.
    F.Kern = BE32(0x00010000) + BE32(1) + BE32(16 + 6) + BE16(0) + BE16(0) + BE16(1) +
             std::string(6, '\0') + BE16(1) + BE16(2) + BE16(uint16_t(-150));
    EXPECT_TRUE(Open(F)->KerningPairs(1252).empty());
}

TEST(PlatformFontMetrics, DamagedTablesReadWithinTheirBounds) {
    // An OS/2 table cut inside the win fields: what is missing reads 0.
    TFace Cut;
    Cut.OS2Length = 74;
    OUTLINETEXTMETRICW O;
    Open(Cut)->OutlineTextMetrics(1, true, O);
    EXPECT_EQ(O.otmAscent, 728);
    EXPECT_EQ(O.otmDescent, -210);
    EXPECT_EQ(O.tmAscent, 0);
    EXPECT_EQ(O.tmDescent, 0);

    // More pairs announced than the table holds; subtables of length 0.
    TFace Kern;
    Kern.Cmaps = {{3, 1, test::CmapFormat4({{0x41, 1}, {0x56, 2}})}};
    Kern.Kern = BE16(0) + BE16(1) + BE16(0) + BE16(0) + BE16(1) + BE16(1000) +
                std::string(6, '\0') + BE16(1) + BE16(2) + BE16(uint16_t(-100)) + BE16(2) +
                BE16(1) + BE16(uint16_t(-50));
    EXPECT_EQ(Open(Kern)->KerningPairs(1252).size(), 2u);
    Kern.Kern = BE16(0) + BE16(0xFFFF);
    for (int I = 0; I < 4; ++I)
        Kern.Kern += BE16(0) + BE16(0) + BE16(1) + BE16(1) + std::string(6, '\0') + BE16(1) +
                     BE16(2) + BE16(uint16_t(-100));
    const auto Start = std::chrono::steady_clock::now();
    EXPECT_EQ(Open(Kern)->KerningPairs(1252).size(), 1u);
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(5));

    // Every cut and a spread of changed bytes of a whole face: no call reads
    // outside the data.
    TFace Whole;
    Whole.Cmaps = {{3, 1, test::CmapFormat4({{0x41, 1}, {0x410, 2}})}};
    Whole.Kern = KernTable({{1, {{1, 2, -150}}}});
    const std::string Data = Whole.Build();
    auto Exercise = [](const std::string& D) {
        const auto M = Open(D);
        if (!M) return;
        OUTLINETEXTMETRICW R;
        M->OutlineTextMetrics(204, false, R);
        M->KerningPairs(1251);
        for (uint32_t G = 0; G < 8; ++G) M->GlyphWidth(uint16_t(G));
    };
    for (size_t N = 0; N <= Data.size(); N += 3) Exercise(Data.substr(0, N));
    for (size_t At = 0; At < Data.size(); ++At) {
        std::string D = Data;
        D[At] = char(0xFF);
        Exercise(D);
    }
}

TEST(PlatformFontMetrics, FacesOfCollections) {
    TFace First, Second;
    Second.UnitsPerEm = 1000;
    Second.Box = {0, -100, 500, 900};
    const std::string Ttc = test::Collection({First.Writer(), Second.Writer()});
    const auto M = Open(Ttc, 1);
    ASSERT_TRUE(M);
    OUTLINETEXTMETRICW O;
    M->OutlineTextMetrics(1, true, O);
    EXPECT_EQ(O.otmrcFontBox.top, 900);
    EXPECT_EQ(O.otmEMSquare, 1000u);
    EXPECT_FALSE(Open(Ttc, 2));
    EXPECT_FALSE(Open(First.Build(), 1));
    EXPECT_FALSE(Open(std::string("not a font at all")));
}

// The calls on a device context answer what the face's own metrics say,
// through the code page of the font's character set.
TEST(PlatformFontMetrics, CallsOnTheFontOfADeviceContext) {
    using namespace platform;
    HDC Empty = CreateCompatibleDC(nullptr);
    OUTLINETEXTMETRICW O;
    uint16_t Index = 0;
    int32_t Width = 0;
    EXPECT_EQ(GetOutlineTextMetricsW(Empty, sizeof O, &O), 0u);
    EXPECT_EQ(GetGlyphIndicesA(Empty, "A", 1, &Index, GGI_MARK_NONEXISTING_GLYPHS), GDI_ERROR);
    EXPECT_FALSE(GetCharWidthW(Empty, 'A', 'A', &Width));
    EXPECT_EQ(GetKerningPairs(Empty, 0, nullptr), 0u);
    DeleteDC(Empty);

    TPlatformFont Font;
    Font.Family = "Liberation Sans";
    Font.CharSet = 204;
    TResolvedFont R;
    if (!ResolvePlatformFont(Font, R) || R.File.find("LiberationSans") == std::string::npos)
        VPL_SKIP_MISSING("Liberation Sans (fonts-liberation2) is not installed");
    const auto M = TFaceMetrics::ForFile(R.File, R.FaceIndex);
    ASSERT_TRUE(M);
    EXPECT_EQ(M, TFaceMetrics::ForFile(R.File, R.FaceIndex)) << "made once per face";

    HDC Dc = CreateCompatibleDC(nullptr);
    LOGFONTW L;
    L.lfFaceName = u"Liberation Sans";
    L.lfCharSet = 204;
    L.lfHeight = -1000;
    HFONT F = CreateFontIndirectW(L);
    SelectObject(Dc, F);

    EXPECT_EQ(GetOutlineTextMetricsW(Dc, 0, nullptr), sizeof O);
    ASSERT_EQ(GetOutlineTextMetricsW(Dc, sizeof O, &O), sizeof O);
    OUTLINETEXTMETRICW Own;
    M->OutlineTextMetrics(204, false, Own);
    EXPECT_EQ(O.tmHeight, Own.tmHeight);
    EXPECT_EQ(O.tmCharSet, 204);
    EXPECT_EQ(O.tmLastChar, Own.tmLastChar);
    OUTLINETEXTMETRICA OA;
    ASSERT_EQ(GetOutlineTextMetricsA(Dc, sizeof OA, &OA), sizeof OA);
    EXPECT_EQ(OA.tmLastChar, 255);
    EXPECT_EQ(O.tmLastChar, 0x44F);  // the byte 255 of 1251

    // Bytes through 1251; a byte without a character is missing.
    const char Bytes[] = {'A', char(0xC0), char(0x98)};
    uint16_t Marked[3], Plain[3];
    ASSERT_EQ(GetGlyphIndicesA(Dc, Bytes, 3, Marked, GGI_MARK_NONEXISTING_GLYPHS), 3u);
    ASSERT_EQ(GetGlyphIndicesA(Dc, Bytes, 3, Plain, 0), 3u);
    EXPECT_EQ(Marked[0], M->GlyphIndices()[u'A']);
    EXPECT_EQ(Marked[1], M->GlyphIndices()[0x410]);
    EXPECT_EQ(Marked[2], 0xFFFF);
    EXPECT_EQ(Plain[2], 0);
    const char16_t Chars[] = {0x410, 0xE000};
    ASSERT_EQ(GetGlyphIndicesW(Dc, Chars, 2, Marked, GGI_MARK_NONEXISTING_GLYPHS), 2u);
    EXPECT_EQ(Marked[0], Plain[1]);
    EXPECT_EQ(Marked[1], 0xFFFF);

    // A and B advance 1366 of 2048 units.
    int32_t Widths[2] = {0, 0};
    ASSERT_TRUE(GetCharWidthW(Dc, 'A', 'B', Widths));
    EXPECT_EQ(Widths[0], 667);
    EXPECT_EQ(Widths[1], 667);
    ASSERT_TRUE(GetCharWidth32W(Dc, 0xE000, 0xE000, Widths));
    EXPECT_EQ(Widths[0], M->GlyphWidth(0));
    EXPECT_FALSE(GetCharWidthW(Dc, 'B', 'A', Widths));

    const uint32_t Count = GetKerningPairs(Dc, 0, nullptr);
    EXPECT_GT(Count, 0u);
    std::vector<KERNINGPAIR> Pairs(Count + 1);
    EXPECT_EQ(GetKerningPairs(Dc, Count + 1, Pairs.data()), Count);
    EXPECT_EQ(GetKerningPairs(Dc, 1, Pairs.data()), 1u);

    DeleteDC(Dc);
    DeleteObject(F);
}

}  // namespace
}  // namespace velmo::platform_font_metrics_test
