#include "codecs/JBIG2Decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "codecs/JBIG2Flags.h"
#include "codecs/JBIG2Regions.h"
#include "tests/codecs/JBIG2Fixtures.h"

using namespace velmo;
using namespace jbig2test;

namespace {

TPicture Page(const TVPLJBIG2Decoder& D) {
    TPicture P(D.Width(), D.Height());
    TJBIG2ByteArray Row;
    for (int Y = 0; Y < D.Height(); ++Y) {
        D.GetScanline(Y, Row);
        for (int X = 0; X < D.Width(); ++X) P.Set(X, Y, Row[size_t(X)]);
    }
    return P;
}

bool Decode(const std::string& Data, TVPLJBIG2Decoder& D, const std::string& Globals = {}) {
    return D.LoadFromBytes(Data, Globals);
}

}  // namespace

TEST(JBIG2Arithmetic, IntegerAndSymbolIDSequencesRoundTrip) {
    const std::vector<int64_t> Values = {0, 1, -1, 3, 4, -4, 19, 20, 83, 84, 339, 340, 4435, 4436, -70000, 1 << 30};
    TMQEncoder E;
    std::vector<uint8_t> A(512), B(512), IDs(1 << 6);
    for (int64_t V : Values) {
        E.EncodeInt(A, V);
        E.EncodeInt(B, -V);
    }
    E.EncodeInt(A, 0, true);
    for (uint32_t ID = 0; ID < 32; ID += 3) E.EncodeIAID(IDs, 5, ID);
    const std::string Data = E.Finish();

    jbig2::TArithmeticDecoder D(reinterpret_cast<const uint8_t*>(Data.data()), Data.size());
    D.start(0);
    jbig2::TArithmeticDecoderStats DA(512), DB(512), DIDs(1 << 6);
    for (int64_t V : Values) {
        int32_t X = 0, Y = 0;
        ASSERT_TRUE(D.decodeInt(DA, X));
        EXPECT_EQ(X, V);
        if (V == 0) {
            // -0 is the out-of-band value's sign with a zero: plain 0 here.
            D.decodeInt(DB, Y);
            continue;
        }
        ASSERT_TRUE(D.decodeInt(DB, Y));
        EXPECT_EQ(Y, -V);
    }
    int32_t X = 7;
    EXPECT_FALSE(D.decodeInt(DA, X));
    for (uint32_t ID = 0; ID < 32; ID += 3) EXPECT_EQ(D.decodeIAID(DIDs, 5), ID);
    // A finished code takes at most a couple of fill bytes at its marker.
    EXPECT_LE(D.PastEnd(), 2u);
}

TEST(JBIG2Generic, TemplatesPredictionAndAdaptivePixels) {
    const int8_t Custom[8] = {-2, 0, 4, -1, -5, -2, 1, -3};
    struct {
        int Template;
        bool TPGDON;
        bool CustomAT;
    } Cases[] = {{0, false, false}, {0, true, false}, {0, false, true}, {0, true, true},
                 {1, false, false}, {1, true, true},  {2, false, false}, {2, true, true},
                 {3, false, false}, {3, true, true}};
    TPicture P = RandomPicture(64, 32, 7);
    // Repeated and blank rows exercise typical prediction.
    for (int X = 0; X < 64; ++X) P.Set(X, 0, 0), P.Set(X, 10, P.Get(X, 9)), P.Set(X, 11, P.Get(X, 9));
    for (const auto& C : Cases) {
        const int8_t* AT = C.CustomAT ? Custom : NominalAT[C.Template];
        const std::string Data = Segment(0, 48, {}, PageInfo(64, 32)) +
                                 Segment(1, 38, {}, GenericRegionData(P, 0, 0, C.Template, C.TPGDON, AT));
        TVPLJBIG2Decoder D;
        ASSERT_TRUE(Decode(Data, D)) << C.Template;
        EXPECT_EQ(D.Width(), 64);
        EXPECT_EQ(D.Height(), 32);
        EXPECT_EQ(Page(D).Px, P.Px) << "template " << C.Template << " TPGDON " << C.TPGDON << " AT "
                                    << C.CustomAT;
    }
}

TEST(JBIG2Generic, FirstRowPredictedFromNothingIsWhite) {
    TPicture P(16, 4);
    for (int X = 0; X < 16; X += 2) P.Set(X, 2, 1);
    const std::string Data =
        Segment(0, 48, {}, PageInfo(16, 4)) + Segment(1, 38, {}, GenericRegionData(P, 0, 0, 0, true, NominalAT[0]));
    TVPLJBIG2Decoder D;
    ASSERT_TRUE(Decode(Data, D));
    EXPECT_EQ(Page(D).Px, P.Px);
}

TEST(JBIG2Page, RegionsAtNegativePositionsAreClipped) {
    TPicture P = RandomPicture(20, 10, 3);
    const std::string Data = Segment(0, 48, {}, PageInfo(16, 8)) +
                             Segment(1, 38, {}, GenericRegionData(P, -3, -2, 0, false, NominalAT[0]));
    TVPLJBIG2Decoder D;
    ASSERT_TRUE(Decode(Data, D));
    const TPicture Got = Page(D);
    for (int Y = 0; Y < 8; ++Y)
        for (int X = 0; X < 16; ++X) ASSERT_EQ(Got.Get(X, Y), P.Get(X + 3, Y + 2)) << X << "," << Y;
}

TEST(JBIG2Page, CombinationOperators) {
    TPicture A(8, 1), B(8, 1);
    for (int X = 0; X < 8; ++X) A.Set(X, 0, X & 1), B.Set(X, 0, (X >> 1) & 1);
    const int Expect[5][8] = {{0, 1, 1, 1, 0, 1, 1, 1},
                              {0, 0, 0, 1, 0, 0, 0, 1},
                              {0, 1, 1, 0, 0, 1, 1, 0},
                              {1, 0, 0, 1, 1, 0, 0, 1},
                              {0, 0, 1, 1, 0, 0, 1, 1}};
    for (int Op = 0; Op < 5; ++Op) {
        const std::string Data = Segment(0, 48, {}, PageInfo(10, 1)) +
                                 Segment(1, 38, {}, GenericRegionData(A, 1, 0, 2, false, NominalAT[2])) +
                                 Segment(2, 38, {}, GenericRegionData(B, 1, 0, 2, false, NominalAT[2], Op));
        TVPLJBIG2Decoder D;
        ASSERT_TRUE(Decode(Data, D));
        const TPicture Got = Page(D);
        EXPECT_EQ(Got.Get(0, 0), 0);
        EXPECT_EQ(Got.Get(9, 0), 0);
        for (int X = 0; X < 8; ++X) EXPECT_EQ(Got.Get(X + 1, 0), Expect[Op][X]) << "op " << Op << " x " << X;
    }
}

TEST(JBIG2Page, UnknownHeightGrowsWithRegions) {
    TPicture P = RandomPicture(32, 60, 11);
    const std::string Data = Segment(0, 48, {}, PageInfo(32, 0xFFFFFFFF, 0, 0x8000 | 128)) +
                             Segment(1, 38, {}, GenericRegionData(P, 0, 100, 1, false, NominalAT[1]));
    TVPLJBIG2Decoder D;
    ASSERT_TRUE(Decode(Data, D));
    EXPECT_EQ(D.Height(), 160);
    const TPicture Got = Page(D);
    for (int Y = 0; Y < 60; ++Y)
        for (int X = 0; X < 32; ++X) ASSERT_EQ(Got.Get(X, Y + 100), P.Get(X, Y));
}

TEST(JBIG2Page, UnknownLengthRegionEndsAtItsMarkerAndRowCount) {
    TPicture P = RandomPicture(24, 12, 5);
    std::string Region = GenericRegionData(P, 0, 0, 0, false, NominalAT[0], 0, 0xFFFFFFFF);
    Put32(Region, 12);
    TPicture Q = RandomPicture(24, 4, 9);
    const std::string Data = Segment(0, 48, {}, PageInfo(24, 16)) + Segment(1, 38, {}, Region, true) +
                             Segment(2, 38, {}, GenericRegionData(Q, 0, 12, 3, false, NominalAT[3]));
    TVPLJBIG2Decoder D;
    ASSERT_TRUE(Decode(Data, D));
    const TPicture Got = Page(D);
    for (int Y = 0; Y < 16; ++Y)
        for (int X = 0; X < 24; ++X) ASSERT_EQ(Got.Get(X, Y), Y < 12 ? P.Get(X, Y) : Q.Get(X, Y - 12)) << Y;
}

TEST(JBIG2Stream, SegmentHeadersAndSkippedSegments) {
    TPicture P = RandomPicture(16, 8, 2);
    const std::string Region = GenericRegionData(P, 0, 0, 2, false, NominalAT[2]);
    // Long-form referred-to count (10 segments, 2 retention bytes), an
    // extension of 10 bytes, and numbers needing 2- and 4-byte references.
    std::string Long;
    Put32(Long, 5);
    Long.push_back(char(62));
    Long += std::string("\xE0\x00\x00\x0A", 4) + std::string(2, '\0');
    for (int I = 0; I < 10; ++I) Long.push_back(char(I));
    Long.push_back(char(1));
    Put32(Long, 10);
    Long += std::string(10, '\x55');
    const std::string Data = Segment(0, 48, {}, PageInfo(16, 8)) + Long + Segment(300, 62, {1, 2}, "abc") +
                             Segment(70000, 38, {1}, Region);
    TVPLJBIG2Decoder D;
    ASSERT_TRUE(Decode(Data, D));
    EXPECT_EQ(Page(D).Px, P.Px);
}

TEST(JBIG2Stream, ScanlinesOutsideThePage) {
    TPicture P = RandomPicture(9, 3, 4);
    TVPLJBIG2Decoder D;
    ASSERT_TRUE(Decode(Segment(0, 48, {}, PageInfo(9, 3)) +
                           Segment(1, 38, {}, GenericRegionData(P, 0, 0, 0, false, NominalAT[0])),
                       D));
    TJBIG2ByteArray Row;
    for (int R : {-1, 3}) {
        EXPECT_FALSE(D.GetScanline(R, Row));
        EXPECT_EQ(Row, TJBIG2ByteArray(9, 0));
    }
    EXPECT_TRUE(D.GetScanline(2, Row));
}

TEST(JBIG2Stream, FailuresAndTruncation) {
    TVPLJBIG2Decoder D;
    EXPECT_FALSE(Decode("", D));
    // No page information segment.
    TPicture P = RandomPicture(16, 16, 8);
    const std::string Region = Segment(1, 38, {}, GenericRegionData(P, 0, 0, 0, false, NominalAT[0]));
    EXPECT_FALSE(Decode(Region, D));
    // A truncated region keeps the page; an unknown type stops the loop.
    const std::string Full = Segment(0, 48, {}, PageInfo(16, 16, 1)) + Region;
    EXPECT_TRUE(Decode(Full.substr(0, Full.size() - 10), D));
    EXPECT_EQ(D.Height(), 16);
    EXPECT_TRUE(Decode(Segment(0, 48, {}, PageInfo(16, 16, 1)) + Segment(1, 33, {}, "xx") + Region, D));
    EXPECT_EQ(Page(D).Px, std::vector<uint8_t>(256, 1));
}

TEST(JBIG2Stream, RegionDataCutBeforeTheirMarkerEndTheSegments) {
    // A region kept for later, then a refinement of it and a region drawn
    // onto the page. Cut before its end marker, the kept region's data run
    // on into the segments after it: the page keeps only what came before.
    TPicture First = RandomPicture(32, 16, 3), Kept = RandomPicture(32, 16, 4);
    TPicture Bar(4, 16);
    for (int Y = 0; Y < 16; ++Y)
        for (int X = 0; X < 4; ++X) Bar.Set(X, Y, 1);
    const std::string KeptData = GenericRegionData(Kept, 0, 0, 0, true, NominalAT[0]);
    std::string Refine = RegionInfo(32, 16, 0, 0, 2);
    Refine.push_back(char(1));
    Refine += std::string("\x00\x00", 2);
    auto Page1 = [&](const std::string& KeptSegment, const std::string& Refinement) {
        return Segment(0, 48, {}, PageInfo(32, 16)) +
               Segment(1, 38, {}, GenericRegionData(First, 0, 0, 0, false, NominalAT[0])) +
               KeptSegment + Segment(3, 42, {2}, Refinement) +
               Segment(4, 38, {}, GenericRegionData(Bar, 28, 0, 0, false, NominalAT[0])) +
               Segment(5, 49, {}, "");
    };
    for (const size_t Cut : {size_t(2), size_t(0)}) {
        SCOPED_TRACE(Cut);
        TVPLJBIG2Decoder D;
        ASSERT_TRUE(Decode(Page1(Segment(2, 36, {}, KeptData.substr(0, 26 + Cut)), Refine), D));
        EXPECT_TRUE(Page(D).Px == First.Px);
    }
    // Whole, the kept region and its refinement end at their markers and
    // every segment is read: the bar is drawn.
    const int8_t RAT[4] = {-1, -1, -1, -1};
    TVPLJBIG2Decoder D;
    ASSERT_TRUE(Decode(Page1(Segment(2, 36, {}, KeptData),
                             RefinementRegionData(Kept, Kept, 0, 0, 1, false, RAT, 2)),
                       D));
    const TPicture Got = Page(D);
    for (int Y = 0; Y < 16; ++Y) EXPECT_EQ(Got.Get(30, Y), 1) << Y;
}

TEST(JBIG2Stream, GlobalSegmentsComeFirst) {
    // The page information in the globals, the region in the data.
    TPicture P = RandomPicture(16, 8, 6);
    TVPLJBIG2Decoder D;
    ASSERT_TRUE(Decode(Segment(1, 38, {}, GenericRegionData(P, 0, 0, 0, false, NominalAT[0])), D,
                       Segment(0, 48, {}, PageInfo(16, 8))));
    EXPECT_EQ(Page(D).Px, P.Px);
}

TEST(JBIG2Stream, HostileCountsEndQuickly) {
    // Text regions and dictionaries with counts far beyond their data, and a
    // page beyond the pixel cap.
    std::string Text = RegionInfo(64, 64, 0, 0);
    Text += std::string("\x00\x00", 2);
    Put32(Text, 0xFFFFFFFF);
    Text += std::string(40, '\x00');
    std::string Dict("\x00\x00", 2);
    Dict += std::string("\x03\xFF\xFD\xFF\xFE\xFE\xFE\xFE", 8);
    Put32(Dict, 0xFFFFFFFF);
    Put32(Dict, 0xFFFFFFFF);
    Dict += std::string(40, '\x00');
    const std::string Data = Segment(0, 48, {}, PageInfo(64, 64)) + Segment(1, 0, {}, Dict) +
                             Segment(2, 6, {1}, Text) + Segment(3, 48, {}, PageInfo(1 << 30, 1 << 30));
    const auto Start = std::chrono::steady_clock::now();
    TVPLJBIG2Decoder D;
    EXPECT_TRUE(Decode(Data, D));
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(5));
    TVPLJBIG2Decoder Big;
    EXPECT_FALSE(Decode(Segment(0, 48, {}, PageInfo(1 << 30, 1 << 30)), Big));
}

// Refinement regions of 2^26 pixels, four to a stream, over a small
// intermediate region: each must cost what its data and its reference can
// justify, not what its size declares. A predicted one (every row typical)
// looks only at the pixels whose reference neighbourhood meets the
// reference, the rest being white, and still decodes the reference's own
// pixels, black at both edges, exactly. One of a few bytes, without
// prediction, decodes from the fill only as long as those bytes justify.
TEST(JBIG2Refinement, RegionsFarLargerThanTheirDataEndQuickly) {
    const int8_t RAT[4] = {-1, -1, -1, -1};
    TPicture Ref = RandomPicture(24, 16, 91);
    for (int Y = 0; Y < 16; ++Y) Ref.Set(0, Y, 1), Ref.Set(23, Y, 1);
    // The reference with the two white columns whose pixels still see it.
    TPicture Wider(26, 16);
    DrawOr(Wider, Ref, 0, 0);
    auto Widened = [](std::string Region, uint32_t W, uint32_t H) {
        std::string Size;
        Put32(Size, W);
        Put32(Size, H);
        return Region.replace(0, 8, Size);
    };
    TPicture OnPage(40, 16);
    DrawOr(OnPage, Ref, 0, 0);
    struct Case {
        const char* Name;
        std::string Region;
        bool Exact;  // the page shows the reference
    };
    const std::vector<Case> Cases = {
        {"predicted, template 0", Widened(RefinementRegionData(Wider, Ref, 0, 0, 0, true, RAT), 1u << 22, 16), true},
        {"predicted, template 1", Widened(RefinementRegionData(Wider, Ref, 0, 0, 1, true, RAT), 1u << 22, 16), true},
        {"a few bytes", Widened(RefinementRegionData(TPicture(1, 1), Ref, 0, 0, 0, false, RAT), 1u << 13, 1u << 13),
         false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::string Data = Segment(0, 48, {}, PageInfo(40, 16)) +
                           Segment(1, 36, {}, GenericRegionData(Ref, 0, 0, 0, false, NominalAT[0]));
        for (uint32_t N = 2; N < 6; ++N) Data += Segment(N, 42, {1}, C.Region);
        const auto Start = std::chrono::steady_clock::now();
        TVPLJBIG2Decoder D;
        ASSERT_TRUE(Decode(Data, D));
        EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(5));
        if (C.Exact) {
            EXPECT_TRUE(Page(D).Px == OnPage.Px);
        }
    }
}

namespace {

// Symbols of two height classes, widths rising within each class.
std::vector<TPicture> TestSymbols() {
    return {RandomPicture(3, 4, 21), RandomPicture(5, 4, 22), RandomPicture(6, 4, 23), RandomPicture(4, 7, 24),
            RandomPicture(9, 7, 25)};
}

// The instances' symbols ORed into a W x H picture, clipped at its edges.
TPicture Place(int W, int H, const std::vector<TPicture>& Symbols, const std::vector<TInstance>& Instances) {
    TPicture P(W, H);
    for (const TInstance& I : Instances) {
        const TPicture& S = Symbols[size_t(I.Symbol)];
        for (int Y = 0; Y < S.H; ++Y)
            for (int X = 0; X < S.W; ++X) {
                const int PX = I.X + X, PY = I.Y + Y;
                if (S.Get(X, Y) && PX >= 0 && PY >= 0 && PX < W && PY < H) P.Set(PX, PY, 1);
            }
    }
    return P;
}

}  // namespace

TEST(JBIG2Text, DictionarySymbolsPlacedByEveryCornerAndStripLayout) {
    const std::vector<TPicture> Symbols = TestSymbols();
    // Some instances cross the region's edges, the first at a negative x.
    const std::vector<TInstance> Instances = {{0, -2, 1}, {3, 6, 0},  {1, 12, 2}, {4, 24, 3},
                                              {2, 2, 9},  {0, 10, 10}, {4, 27, 12}, {1, 5, -3}};
    struct {
        int Corner;
        bool Transposed;
        int LogStrips, DSOffset, Template;
    } Cases[] = {{1, false, 0, 0, 0}, {0, false, 1, 0, 1}, {3, false, 2, 2, 2}, {2, false, 0, -3, 3},
                 {1, true, 0, 0, 0},  {2, true, 1, 1, 0},  {0, true, 3, -1, 1}};
    const TPicture Want = Place(30, 16, Symbols, Instances);
    for (const auto& C : Cases) {
        SCOPED_TRACE("corner " + std::to_string(C.Corner) + " transposed " + std::to_string(C.Transposed) +
                     " strips " + std::to_string(1 << C.LogStrips) + " offset " + std::to_string(C.DSOffset));
        const std::string Data =
            Segment(0, 48, {}, PageInfo(30, 16)) + Segment(1, 0, {}, SymbolDictionaryData(Symbols, C.Template)) +
            Segment(2, 6, {1},
                    TextRegionData(30, 16, Symbols, Instances, C.Corner, C.Transposed, C.LogStrips, C.DSOffset));
        TVPLJBIG2Decoder D;
        ASSERT_TRUE(Decode(Data, D));
        EXPECT_EQ(Page(D).Px, Want.Px);
    }
}

TEST(JBIG2Text, HuffmanDictionaryTextRegionAndUserTable) {
    const std::vector<TPicture> Symbols = TestSymbols();
    // Rows of instances (strips of one row), S steps of every sign and size.
    const std::vector<TInstance> Instances = {{0, -2, 1}, {1, 5, 1}, {3, 13, 1}, {2, 3, 5},
                                              {4, 20, 5}, {0, 1, 11}, {1, 0, 11}, {2, -8, 11}};
    const TPicture Want = Place(30, 18, Symbols, Instances);
    // Standard tables throughout.
    {
        const std::string Data = Segment(0, 48, {}, PageInfo(30, 18)) +
                                 Segment(1, 0, {}, HuffmanSymbolDictionaryData(Symbols)) +
                                 Segment(2, 6, {1}, HuffmanTextRegionData(30, 18, Symbols, Instances));
        TVPLJBIG2Decoder D;
        ASSERT_TRUE(Decode(Data, D));
        EXPECT_EQ(Page(D).Px, Want.Px);
    }
    // S steps from a code-table segment: -4 .. 11 in three lines, lower
    // and upper ranges and out-of-band.
    {
        const auto [Table, Encoder] = CodeTableData(-4, {{3, 2}, {1, 2}, {2, 3}}, 5, 5, 4);
        const std::string Data = Segment(0, 48, {}, PageInfo(30, 18)) +
                                 Segment(1, 0, {}, HuffmanSymbolDictionaryData(Symbols)) + Segment(2, 53, {}, Table) +
                                 Segment(3, 6, {1, 2}, HuffmanTextRegionData(30, 18, Symbols, Instances, &Encoder));
        TVPLJBIG2Decoder D;
        ASSERT_TRUE(Decode(Data, D));
        EXPECT_EQ(Page(D).Px, Want.Px);
    }
}

TEST(JBIG2Halftone, PatternsPlacedByGreyValuesOnAClippedGrid) {
    // Pattern K of 4 x 4 has K pixels set in a fixed order.
    const int Order[16] = {0, 10, 2, 8, 5, 15, 7, 13, 1, 11, 3, 9, 4, 14, 6, 12};
    std::vector<TPicture> Patterns;
    for (int K = 0; K < 8; ++K) {
        TPicture P(4, 4);
        for (int I = 0; I < 2 * K; ++I) P.Set(Order[I] % 4, Order[I] / 4, 1);
        Patterns.push_back(P);
    }
    const int GW = 9, GH = 5;
    std::vector<uint32_t> Values;
    uint32_t Seed = 5;
    for (int I = 0; I < GW * GH; ++I) Values.push_back((Seed = Seed * 1103515245u + 12345u) >> 16 & 7);
    struct {
        int Template, Op, DefPixel;
    } Cases[] = {{0, 0, 0}, {1, 2, 0}, {2, 0, 1}, {3, 4, 1}, {0, 1, 1}, {1, 3, 0}};
    for (const auto& C : Cases) {
        SCOPED_TRACE("template " + std::to_string(C.Template) + " op " + std::to_string(C.Op));
        // The grid starts 2 pixels left of and 1 above the region.
        TPicture Want(32, 18);
        for (int Y = 0; Y < 18; ++Y)
            for (int X = 0; X < 32; ++X) Want.Set(X, Y, C.DefPixel);
        for (int M = 0; M < GH; ++M)
            for (int N = 0; N < GW; ++N) {
                const TPicture& P = Patterns[Values[size_t(M * GW + N)]];
                for (int Y = 0; Y < 4; ++Y)
                    for (int X = 0; X < 4; ++X) {
                        const int PX = -2 + 4 * N + X, PY = -1 + 4 * M + Y;
                        if (PX < 0 || PY < 0 || PX >= 32 || PY >= 18) continue;
                        const int D = Want.Get(PX, PY), S = P.Get(X, Y);
                        const int R[5] = {D | S, D & S, D ^ S, 1 - (D ^ S), S};
                        Want.Set(PX, PY, R[C.Op]);
                    }
            }
        const std::string Data =
            Segment(0, 48, {}, PageInfo(32, 18)) + Segment(1, 16, {}, PatternDictionaryData(Patterns, C.Template)) +
            Segment(2, 22, {1},
                    HalftoneRegionData(32, 18, GW, GH, Values, 8, -2 * 256, -256, 4 * 256, 0, C.Template, C.Op,
                                       C.DefPixel));
        TVPLJBIG2Decoder D;
        ASSERT_TRUE(Decode(Data, D));
        EXPECT_EQ(Page(D).Px, Want.Px);
    }
}

TEST(JBIG2Stream, EmptyAndCountlessBitmapsEndQuickly) {
    const auto Start = std::chrono::steady_clock::now();
    // A generic region without columns but with 2^31 rows, and a halftone
    // grid without columns, over a page that stays blank.
    std::string Empty = RegionInfo(0, 0x7FFFFFFF, 0, 0);
    Empty += std::string(9, '\0') + std::string(40, '\x5A');
    std::string Grid = RegionInfo(8, 8, 0, 0);
    Grid.push_back('\0');
    Put32(Grid, 0);
    Put32(Grid, 0xFFFFFFFF);
    Grid += std::string(12, '\0') + std::string(40, '\x5A');
    std::vector<TPicture> One = {TPicture(1, 1)};
    TVPLJBIG2Decoder D;
    ASSERT_TRUE(Decode(Segment(0, 48, {}, PageInfo(8, 8)) + Segment(1, 38, {}, Empty) +
                           Segment(2, 16, {}, PatternDictionaryData(One)) + Segment(3, 22, {2}, Grid),
                       D));
    EXPECT_EQ(Page(D).Px, std::vector<uint8_t>(64, 0));
    // Sixteen million 1 x 1 patterns: the stream ends there.
    std::string Many("\x00\x01\x01", 3);
    Put32(Many, 0x00FFFFFF);
    Many += std::string(40, '\0');
    TVPLJBIG2Decoder M;
    EXPECT_TRUE(Decode(Segment(0, 48, {}, PageInfo(8, 8)) + Segment(1, 16, {}, Many), M));
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(5));
}

TEST(JBIG2Halftone, MMRPlanesEachEndWithTheirEndOfBlock) {
    // Bits as text, each plane padded to a byte.
    auto Bytes = [](const std::string& Bits) {
        std::string Out((Bits.size() + 7) / 8, '\0');
        for (size_t I = 0; I < Bits.size(); ++I)
            if (Bits[I] == '1') Out[I / 8] = char(Out[I / 8] | (0x80 >> (I % 8)));
        return Out;
    };
    // Rows of 8 in Group 4: black under white (horizontal: white 0, black
    // 8), white under black (horizontal: white 8, black 0), white under
    // white (vertical 0).
    const std::string BlackOnWhite = "001" "00110101" "000101", WhiteOnBlack = "001" "10011" "0000110111",
                      WhiteOnWhite = "1", EOFB = "000000000001" "000000000001";
    // Grey 3 on the first row of cells, 1 on the second: Gray-coded planes
    // 1 0 / 0 1 (high plane first).
    const std::string Planes = Bytes(BlackOnWhite + WhiteOnBlack + EOFB) + Bytes(WhiteOnWhite + BlackOnWhite + EOFB);
    std::vector<TPicture> Patterns;
    for (int K = 0; K < 4; ++K) {
        TPicture P(2, 2);
        for (int I = 0; I < K; ++I) P.Set(I % 2, I / 2, 1);
        Patterns.push_back(P);
    }
    std::string Halftone = RegionInfo(16, 4, 0, 0);
    Halftone.push_back('\x01');
    Put32(Halftone, 8);
    Put32(Halftone, 2);
    Put32(Halftone, 0);
    Put32(Halftone, 0);
    Halftone += std::string("\x02\x00\x00\x00", 4);
    const std::string Data = Segment(0, 48, {}, PageInfo(16, 4)) + Segment(1, 16, {}, PatternDictionaryData(Patterns)) +
                             Segment(2, 22, {1}, Halftone + Planes);
    TVPLJBIG2Decoder D;
    ASSERT_TRUE(Decode(Data, D));
    const TPicture Got = Page(D);
    for (int Y = 0; Y < 4; ++Y)
        for (int X = 0; X < 16; ++X) EXPECT_EQ(Got.Get(X, Y), Patterns[Y < 2 ? 3 : 1].Get(X % 2, Y % 2)) << X << "," << Y;
}

// An aggregated symbol is a text region inside the dictionary: its last
// strip ends with an out-of-band value that must be read, or every symbol
// after it decodes from the wrong place.
TEST(JBIG2Symbols, AggregatesAndRefinementsDecodeInTurn) {
    const std::vector<TPicture> Inputs = {RandomPicture(8, 10, 61), RandomPicture(12, 10, 62)};
    TPicture Refined = Inputs[1];
    Refined.Set(3, 4, 1 - Refined.Get(3, 4));
    Refined.Set(7, 9, 1 - Refined.Get(7, 9));
    for (int RT = 0; RT < 2; ++RT) {
        SCOPED_TRACE(RT);
        std::vector<TAggSymbol> Syms(3);
        Syms[0] = {24, 12, {{0, 0, 1}, {1, 9, 0, true, Refined}, {0, 14, 2}}};
        Syms[1] = {22, 12, {{1, 0, 2}, {0, 13, 0}}};
        Syms[2] = {12, 10, {{1, 0, 0, true, Refined, 0, 0}}};
        // Heights must not decrease: the single refinement comes first.
        std::swap(Syms[0], Syms[2]);
        std::vector<TPicture> New;
        const std::string Dict = RefAggSymbolDictionaryData(Inputs, Syms, RT, New);
        std::vector<TPicture> All = Inputs;
        All.insert(All.end(), New.begin(), New.end());
        std::vector<TInstance> Place;
        TPicture Expect(100, 20);
        for (int K = 2; K < 5; ++K) {
            Place.push_back({K, 30 * (K - 2), 2});
            DrawOr(Expect, All[size_t(K)], 30 * (K - 2), 2);
        }
        const std::string Data = Segment(0, 48, {}, PageInfo(100, 20)) +
                                 Segment(1, 0, {}, SymbolDictionaryData(Inputs)) + Segment(2, 0, {1}, Dict) +
                                 Segment(3, 6, {2}, TextRegionData(100, 20, All, Place));
        TVPLJBIG2Decoder D;
        ASSERT_TRUE(Decode(Data, D));
        EXPECT_TRUE(Page(D).Px == Expect.Px);
    }
}

// Typical prediction of a refinement: predicted rows copy the uniform
// reference pixels; the row bit has the context that shares its statistics
// with the pixels whose lone set reference pixel is at their own place.
TEST(JBIG2Refinement, TypicalPredictionOverPageAndIntermediateRegions) {
    const int8_t RAT[4] = {-1, -1, -1, -1};
    TPicture Base(60, 30);
    for (int Y = 5; Y < 25; ++Y)
        for (int X = 10; X < 50; ++X) Base.Set(X, Y, (X / 6 + Y / 4) % 3 != 0);
    TPicture Target = Base;
    for (int K = 0; K < 12; ++K) Target.Set(11 + 3 * K, 6 + K, 1 - Target.Get(11 + 3 * K, 6 + K));
    for (int RT = 0; RT < 2; ++RT) {
        SCOPED_TRACE(RT);
        TVPLJBIG2Decoder D;
        // A refinement of an intermediate region, drawn alone.
        ASSERT_TRUE(Decode(Segment(0, 48, {}, PageInfo(70, 40)) +
                               Segment(1, 36, {}, GenericRegionData(Base, 0, 0, 0, false, NominalAT[0])) +
                               Segment(2, 42, {1}, RefinementRegionData(Target, Base, 4, 5, RT, true, RAT)),
                           D));
        TPicture Expect(70, 40);
        DrawOr(Expect, Target, 4, 5);
        EXPECT_TRUE(Page(D).Px == Expect.Px);
        // A refinement of the page area under it combines with its own
        // operator: OR keeps the pixels the refinement clears, XOR leaves
        // the difference.
        for (int Op : {0, 2}) {
            ASSERT_TRUE(Decode(Segment(0, 48, {}, PageInfo(70, 40)) +
                                   Segment(1, 38, {}, GenericRegionData(Base, 4, 5, 0, false, NominalAT[0])) +
                                   Segment(2, 42, {}, RefinementRegionData(Target, Base, 4, 5, RT, true, RAT, Op)),
                               D));
            TPicture Want(70, 40);
            for (int Y = 0; Y < Base.H; ++Y)
                for (int X = 0; X < Base.W; ++X)
                    Want.Set(X + 4, Y + 5, Op == 0 ? Base.Get(X, Y) | Target.Get(X, Y) : Base.Get(X, Y) ^ Target.Get(X, Y));
            EXPECT_TRUE(Page(D).Px == Want.Px) << "operator " << Op;
        }
    }
}

// The ends of real streams: end-of-stripe rows past the data do not grow a
// page of unknown height, zero padding after the last segment is ignored,
// and a last generic region of unknown length whose marker and row count
// were cut off decodes with the height of its own field.
TEST(JBIG2Stream, CutAndPaddedEndsDecodeWhatIsThere) {
    const TPicture A = RandomPicture(64, 12, 71);
    const std::string Region = GenericRegionData(A, 0, 0, 0, false, NominalAT[0]);
    std::string Far;
    Put32(Far, 500);
    TVPLJBIG2Decoder D;
    ASSERT_TRUE(Decode(Segment(0, 48, {}, PageInfo(64, 0xFFFFFFFF, 0, 0x8000 | 8)) + Segment(1, 38, {}, Region) +
                           Segment(2, 50, {}, Far) + std::string(5, '\0'),
                       D));
    EXPECT_EQ(D.Height(), 12);
    EXPECT_TRUE(Page(D).Px == A.Px);

    ASSERT_TRUE(Decode(Segment(0, 48, {}, PageInfo(64, 12)) +
                           Segment(1, 38, {}, Region.substr(0, Region.size() - 2), true),
                       D));
    EXPECT_EQ(D.Height(), 12);
    EXPECT_TRUE(Page(D).Px == A.Px);
}

// The fixtures' own MQ decoder, written apart from the engine's, reads back
// what the encoder wrote: the pages below rely on it for what the fill
// decodes to.
TEST(JBIG2Fixtures, ReferenceDecoderReadsBackTheEncoder) {
    const TPicture P = RandomPicture(61, 23, 17);
    const std::string Region = GenericRegionData(P, 0, 0, 0, false, NominalAT[0]);
    const TPicture Back = DecodeGenericReference(Region.substr(18 + 8), 61, 23, 0, NominalAT[0]);
    EXPECT_TRUE(Back.Px == P.Px);
}

// Regions whose coded data are the end marker alone are whole regions: the
// fill of ones decodes to every pixel of them, as other readers decode it,
// however few bytes stand behind it. A page drawn as such a region and, with
// XOR, the region that turns it into a picture shows the picture; refined,
// a second such region kept for later is refined into that difference. The
// regions are larger than the fill a region's own data justify.
TEST(JBIG2Stream, RegionsOfTheEndMarkerAloneDecodeWholeFromTheFill) {
    TPicture Target(399, 400);
    for (int Y = 0; Y < Target.H; ++Y)
        for (int X = 0; X < Target.W; ++X) {
            const int DX = X - 200, DY = Y - 200;
            Target.Set(X, Y, (DX * DX + DY * DY) / 900 % 3 == 0);
        }
    for (const bool Refined : {false, true}) {
        SCOPED_TRACE(Refined ? "refined" : "generic");
        TVPLJBIG2Decoder D;
        ASSERT_TRUE(Decode(MarkerOnlyRegionsSegments(Target, Refined), D));
        EXPECT_TRUE(Page(D).Px == Target.Px);
    }
}

// The fill decisions the regions of one stream may make past what their
// data justify are shared: a first region of the end marker alone decodes
// on until the stream's allowance is spent; a region after it decodes only
// what its own bytes justify.
TEST(JBIG2Arithmetic, FillBeyondTheDataIsBoundedByTheStreamsAllowance) {
    const std::string Data = MarkerOnly();
    jbig2::TArithmeticDecoder D(reinterpret_cast<const uint8_t*>(Data.data()), Data.size());
    jbig2::TArithmeticDecoderStats S(2);
    auto DecisionsUntilDry = [&] {
        D.start(0);
        uint64_t N = 0;
        while (!jbig2::RanDry(D) && N <= jbig2::StreamFillAllowance) {
            D.decodeBit(S[N & 1]);
            ++N;
        }
        return N;
    };
    EXPECT_EQ(DecisionsUntilDry(), jbig2::StreamFillAllowance + 1);
    EXPECT_EQ(DecisionsUntilDry(), jbig2::FillDecisionsPerByte * jbig2::PastEndLimit + 1);
}

// Arithmetic data that lost its end (the marker, or more): the decoder
// takes 0xFF bytes past its segment's data, as if they were there, and
// never the bytes of the segment after it, whatever those hold. Both
// regions also lose more than a finished code could need (16 to 24 bytes):
// they too decode to their end with the fill. The refinement's data (52
// bytes) then need more fill than they still hold.
TEST(JBIG2Stream, ArithmeticDataCutShortReadsFillNotTheNextSegment) {
    const TPicture A = RandomPicture(48, 32, 81), Below = RandomPicture(48, 32, 82);
    TPicture Refined = A;
    for (int K = 0; K < 30; ++K) Refined.Set(K % 48, K, 1 - A.Get(K % 48, K));
    const int8_t RAT[4] = {-1, -1, -1, -1};
    const std::string Head = Segment(0, 48, {}, PageInfo(48, 64));
    const std::vector<std::string> Next = {
        "", Segment(3, 38, {}, GenericRegionData(Below, 0, 32, 0, false, NominalAT[0])),
        Segment(3, 62, {}, std::string(24, '\0'))};
    for (const bool Refinement : {false, true})
        for (const size_t Cut : Refinement ? std::vector<size_t>{2, 3, 7, 16, 20, 24}
                                           : std::vector<size_t>{2, 3, 7, 20, 24}) {
            SCOPED_TRACE(std::string(Refinement ? "refinement" : "generic") + " cut " +
                         std::to_string(Cut));
            std::string Coded = Refinement ? RefinementRegionData(Refined, A, 0, 0, 0, false, RAT)
                                           : GenericRegionData(A, 0, 0, 0, false, NominalAT[0]);
            Coded.resize(Coded.size() - Cut);
            const int Type = Refinement ? 42 : 38;
            const std::string Base =
                Head + (Refinement ? Segment(1, 38, {}, GenericRegionData(A, 0, 0, 0, false, NominalAT[0]))
                                   : std::string());
            TVPLJBIG2Decoder D;
            ASSERT_TRUE(Decode(Base + Segment(2, Type, {}, Coded + std::string(Cut + 8, '\xFF')), D));
            const TPicture Filled = Page(D);
            for (const std::string& After : Next) {
                ASSERT_TRUE(Decode(Base + Segment(2, Type, {}, Coded) + After, D));
                const TPicture Got = Page(D);
                EXPECT_TRUE(std::equal(Got.Px.begin(), Got.Px.begin() + 48 * 32, Filled.Px.begin()));
            }
        }
}

TEST(JBIG2Flags, FieldsSplitFromTheFlagsValue) {
    jbig2::TTextRegionFlags Text;
    jbig2::THalftoneRegionFlags Halftone;
    jbig2::TSymbolDictionaryFlags Dictionary;
    // SB_DS_OFFSET is a signed 5-bit field; the bits around it are set so
    // that a wrong shift or mask shows.
    Text.setFlags(0x7C00 | 0x8000 | 0x0180 | 0x0030);
    Halftone.setFlags(0xDB);
    Dictionary.setFlags(0x1E03);
    const struct {
        const jbig2::TFlags& Flags;
        const char* Key;
        int32_t Value;
    } Cases[] = {
        {Text, "SB_DS_OFFSET", -1},  {Text, "SB_R_TEMPLATE", 1},  {Text, "SB_COMB_OP", 3},
        {Text, "REF_CORNER", 3},     {Text, "TRANSPOSED", 0},     {Text, "SB_HUFF_FS", 0},
        {Halftone, "H_MMR", 1},      {Halftone, "H_TEMPLATE", 1}, {Halftone, "H_ENABLE_SKIP", 1},
        {Halftone, "H_COMB_OP", 5},  {Halftone, "H_DEF_PIXEL", 1}, {Dictionary, "SD_HUFF", 1},
        {Dictionary, "SD_REF_AGG", 1}, {Dictionary, "BITMAP_CC_USED", 0}, {Dictionary, "BITMAP_CC_RETAINED", 1},
        {Dictionary, "SD_TEMPLATE", 3}, {Dictionary, "SD_R_TEMPLATE", 1},
    };
    for (const auto& C : Cases) EXPECT_EQ(C.Flags.getFlagValue(C.Key), C.Value) << C.Key;
    Text.setFlags(0x4000);
    EXPECT_EQ(Text.getFlagValue("SB_DS_OFFSET"), -16);
    EXPECT_EQ(Text.flagsAsInt, 0x4000);
}

TEST(JBIG2Statistics, ResetsKeepOnlyStatisticsOfTheSameTemplate) {
    jbig2::TArithmeticDecoderStats Kept(jbig2::GenericContextCount(1));
    Kept.setContextCodingTableValue(5, 17);
    // The same template carries the kept contexts on, into a copy that
    // later decoding does not share.
    jbig2::TArithmeticDecoderStats Stats;
    jbig2::resetStats(Stats, jbig2::GenericContextCount(1), &Kept);
    EXPECT_EQ(Stats.getContextSize(), 8192u);
    EXPECT_EQ(Stats.getContextCodingTableValue(5), 17);
    Stats[5] = 3;
    EXPECT_EQ(Kept.getContextCodingTableValue(5), 17);
    jbig2::resetStats(Stats, jbig2::GenericContextCount(1), &Kept);
    EXPECT_EQ(Stats.getContextCodingTableValue(5), 17);
    // Another template starts from nothing.
    jbig2::resetStats(Stats, jbig2::GenericContextCount(0), &Kept);
    EXPECT_EQ(Stats.getContextSize(), 65536u);
    EXPECT_EQ(Stats.getContextCodingTableValue(5), 0);
    jbig2::resetStats(Stats, jbig2::RefinementContextCount(1), nullptr);
    EXPECT_EQ(Stats.getContextSize(), 1024u);

    jbig2::TIntStats Int(0);
    Int.iadtStats[9] = 4;
    Int.resetIntStats(3);
    EXPECT_EQ(Int.iaidStats.getContextSize(), 16u);
    EXPECT_EQ(Int.iadtStats.getContextCodingTableValue(9), 0);
}

namespace {

// Bits as text, spaces between codes ignored; the last byte is padded.
std::vector<uint8_t> BitBytes(const std::string& Text) {
    std::string Bits;
    for (char C : Text)
        if (C != ' ') Bits.push_back(C);
    std::vector<uint8_t> Out((Bits.size() + 7) / 8, 0);
    for (size_t I = 0; I < Bits.size(); ++I)
        if (Bits[I] == '1') Out[I / 8] = uint8_t(Out[I / 8] | (0x80 >> (I % 8)));
    return Out;
}

}  // namespace

// Tables sent in a stream list code lengths only: the codes follow from the
// order of the lengths, and a zero length is no code at all.
TEST(JBIG2Huffman, BuiltTablesTakeCanonicalCodesInLengthOrder) {
    const std::vector<jbig2::THuffmanTable> Lines = {
        {10, 3, 0}, {11, 0, 0}, {12, 2, 0}, {13, 2, 0}};
    const jbig2::THuffmanTableArray T = jbig2::THuffmanDecoder::buildTable(Lines, Lines.size());
    ASSERT_EQ(T.Lines().size(), 4u);
    const int64_t Values[3] = {12, 13, 10};
    const uint32_t Prefixes[3] = {0b00, 0b01, 0b100};
    for (int I = 0; I < 3; ++I) {
        EXPECT_EQ(T.Lines()[size_t(I)].val, Values[I]);
        EXPECT_EQ(T.Lines()[size_t(I)].prefix, Prefixes[I]);
    }
    EXPECT_EQ(T.Lines()[3].rangeLen, jbig2::HuffmanEndOfTable);
    const std::vector<uint8_t> Data = BitBytes("01 100 00 11");
    jbig2::TStreamReader R(Data.data(), Data.size());
    jbig2::THuffmanDecoder H(R);
    for (int64_t Want : {13, 10, 12}) {
        const jbig2::TDecodeIntResult Got = H.decodeInt(T);
        EXPECT_TRUE(Got.booleanResult);
        EXPECT_EQ(Got.intResult, Want);
    }
    // 11 is the code of no line.
    EXPECT_FALSE(H.decodeInt(T).booleanResult);
}

// The standard tables: range bits after the prefix, the out-of-band line,
// and the lower and upper range lines of 32 bits.
TEST(JBIG2Huffman, StandardTableLines) {
    const std::string Three32 = std::string(30, '0') + "11", Seven32 = std::string(29, '0') + "111";
    struct {
        int Table;
        std::string Bits;
        bool InBand;
        int64_t Value;
    } Cases[] = {
        {1, "0 0101", true, 5},
        {1, "10 00000011", true, 19},
        {2, "111111", false, 0},
        {2, "1110 101", true, 8},
        {15, "100", true, -1},
        {15, "1111110 " + Three32, true, -28},
        {15, "1111111 " + Seven32, true, 32},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE("table " + std::to_string(C.Table) + " bits " + C.Bits);
        const std::vector<uint8_t> Data = BitBytes(C.Bits);
        jbig2::TStreamReader R(Data.data(), Data.size());
        jbig2::THuffmanDecoder H(R);
        const jbig2::TDecodeIntResult Got = H.decodeInt(jbig2::StandardTable(C.Table));
        EXPECT_EQ(Got.booleanResult, C.InBand);
        if (C.InBand) {
            EXPECT_EQ(Got.intResult, C.Value);
        }
        // Every bit of the code and its range is taken, no more.
        const size_t Taken = R.bytePointer() * 8 + size_t(7 - R.bitPointer());
        EXPECT_EQ(Taken, size_t(std::count_if(C.Bits.begin(), C.Bits.end(),
                                              [](char B) { return B != ' '; })));
    }
}
