// JBIG2 streams written by the test (arithmetic generic regions of every
// template, MMR regions around Group 4 strips from tiffcp, unknown-length
// regions, pages of unknown height) decode to their source bits and equal
// jbig2dec's page. JPEG 2000 files from opj_compress decode within one of
// opj_decompress, and our saves read back through opj_decompress.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "codecs/JBIG2Decoder.h"
#include "codecs/Jpeg2000Bitmap.h"
#include "platform/files/Stream.h"
#include "tests/codecs/JBIG2Fixtures.h"
#include "tests/codecs/PNM.h"
#include "tests/codecs/TIFFFiles.h"
#include "tests/support/TestSupport.h"

using namespace velmo;
using namespace jbig2test;

namespace {

// An uncompressed min-is-white TIFF of one strip.
std::string PlainTiff(const TPicture& P) {
    const int RowBytes = (P.W + 7) / 8;
    std::string Data(size_t(RowBytes) * size_t(P.H), '\0');
    for (int Y = 0; Y < P.H; ++Y)
        for (int X = 0; X < P.W; ++X)
            if (P.Get(X, Y)) Data[size_t(Y * RowBytes + X / 8)] |= char(0x80 >> (X % 8));
    const uint16_t Tags[9][2] = {{256, 4}, {257, 4}, {258, 3}, {259, 3}, {262, 3},
                                 {273, 4}, {277, 3}, {278, 4}, {279, 4}};
    const uint32_t Values[9] = {uint32_t(P.W), uint32_t(P.H), 1, 1, 0, 8 + 2 + 12 * 9 + 4, 1, uint32_t(P.H),
                                uint32_t(Data.size())};
    std::string T = "II" + tifftest::Le16(42) + tifftest::Le32(8) + tifftest::Le16(9);
    for (int I = 0; I < 9; ++I)
        T += tifftest::Le16(Tags[I][0]) + tifftest::Le16(Tags[I][1]) + tifftest::Le32(1) +
             (Tags[I][1] == 3 ? tifftest::Le16(Values[I]) + tifftest::Le16(0)
                              : tifftest::Le32(Values[I]));
    return T + tifftest::Le32(0) + Data;
}

// The single strip of a TIFF that tiffcp wrote.
std::string FirstStrip(const std::string& F) {
    const uint32_t Ifd = tifftest::GetLe(F, 4, 4), N = tifftest::GetLe(F, Ifd, 2);
    uint32_t Offset = 0, Count = 0;
    for (uint32_t I = 0; I < N; ++I) {
        const size_t E = Ifd + 2 + 12 * I;
        const uint32_t Tag = tifftest::GetLe(F, E, 2), Type = tifftest::GetLe(F, E + 2, 2);
        const uint32_t V = Type == 3 ? tifftest::GetLe(F, E + 8, 2) : tifftest::GetLe(F, E + 8, 4);
        if (Tag == 273) Offset = V;
        if (Tag == 279) Count = V;
    }
    return F.substr(Offset, Count);
}

std::string G4Strip(const TPicture& P, const vpltest::TempDir& Dir) {
    const std::string Src = (Dir / "src.tif").string(), Coded = (Dir / "g4.tif").string();
    vpltest::WriteFile(Src, PlainTiff(P));
    const auto R = vpltest::RunCommand({"tiffcp", "-r", std::to_string(P.H), "-c", "g4", Src, Coded});
    EXPECT_EQ(R.exitCode, 0) << R.err;
    return FirstStrip(vpltest::ReadFile(Coded));
}

TPicture Ours(const std::string& Data) {
    TVPLJBIG2Decoder D;
    EXPECT_TRUE(D.LoadFromBytes(Data));
    TPicture P(D.Width(), D.Height());
    TJBIG2ByteArray Row;
    for (int Y = 0; Y < D.Height(); ++Y) {
        D.GetScanline(Y, Row);
        for (int X = 0; X < D.Width(); ++X) P.Set(X, Y, Row[size_t(X)]);
    }
    return P;
}

TPicture Jbig2dec(const std::string& Data, const vpltest::TempDir& Dir) {
    const std::string In = (Dir / "in.jb2").string(), Out = (Dir / "out.pbm").string();
    vpltest::WriteFile(In, Data);
    std::remove(Out.c_str());
    vpltest::RunCommand({"jbig2dec", "-e", "-t", "pbm", "-o", Out, In});
    TPNM N;
    TPicture P;
    if (!std::filesystem::exists(Out) || !ReadPNM(vpltest::ReadFile(Out), N)) return P;
    P = TPicture(N.W, N.H);
    for (size_t I = 0; I < N.Samples.size(); ++I) P.Px[I] = uint8_t(N.Samples[I]);
    return P;
}

// The stream decoded by poppler: pdfimages writes the image of a W x H
// image XObject that holds it.
TPicture Pdfimages(const std::string& Data, int W, int H, const vpltest::TempDir& Dir) {
    const std::string Content = "q " + std::to_string(W) + " 0 0 " + std::to_string(H) + " 0 0 cm /Im Do Q";
    std::vector<std::string> Objs = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(W) + " " + std::to_string(H) +
            "] /Contents 4 0 R /Resources << /XObject << /Im 5 0 R >> >> >>",
        "<< /Length " + std::to_string(Content.size()) + " >>\nstream\n" + Content + "\nendstream",
        "<< /Type /XObject /Subtype /Image /Width " + std::to_string(W) + " /Height " + std::to_string(H) +
            " /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode /Length " +
            std::to_string(Data.size()) + " >>\nstream\n" + Data + "\nendstream"};
    std::string Pdf = "%PDF-1.5\n";
    std::vector<size_t> Offsets;
    for (size_t I = 0; I < Objs.size(); ++I) {
        Offsets.push_back(Pdf.size());
        Pdf += std::to_string(I + 1) + " 0 obj\n" + Objs[I] + "\nendobj\n";
    }
    const size_t Xref = Pdf.size();
    Pdf += "xref\n0 " + std::to_string(Objs.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t O : Offsets) {
        char Line[24];
        std::snprintf(Line, sizeof Line, "%010zu 00000 n \n", O);
        Pdf += Line;
    }
    Pdf += "trailer\n<< /Size " + std::to_string(Objs.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(Xref) + "\n%%EOF\n";
    const std::string In = (Dir / "in.pdf").string(), Out = (Dir / "img").string();
    vpltest::WriteFile(In, Pdf);
    std::remove((Out + "-000.pbm").c_str());
    vpltest::RunCommand({"pdfimages", In, Out});
    TPNM N;
    TPicture P;
    if (!std::filesystem::exists(Out + "-000.pbm") || !ReadPNM(vpltest::ReadFile(Out + "-000.pbm"), N)) return P;
    P = TPicture(N.W, N.H);
    for (size_t I = 0; I < N.Samples.size(); ++I) P.Px[I] = uint8_t(N.Samples[I]);
    return P;
}

}  // namespace

TEST(JBIG2DecodeOracle, FixturesEqualSourceAndJbig2dec) {
    VPL_REQUIRE_TOOL("jbig2dec");
    VPL_REQUIRE_TOOL("tiffcp");
    vpltest::TempDir Dir;
    const int8_t Custom[8] = {-3, 0, 5, -1, -6, -2, 1, -4};
    struct TCase {
        std::string Name;
        std::string Data;
        TPicture Source;
    };
    std::vector<TCase> Cases;
    for (int T = 0; T < 4; ++T)
        for (bool TP : {false, true})
            for (bool AT : {false, true}) {
                TPicture P = RandomPicture(203, 77, uint32_t(T * 4 + TP * 2 + AT + 1));
                for (int X = 0; X < P.W; ++X) P.Set(X, 40, P.Get(X, 39)), P.Set(X, 41, P.Get(X, 39));
                Cases.push_back({"template " + std::to_string(T) + (TP ? " TPGDON" : "") + (AT ? " custom AT" : ""),
                                 Segment(0, 48, {}, PageInfo(203, 77)) +
                                     Segment(1, 38, {}, GenericRegionData(P, 0, 0, T, TP, AT ? Custom : NominalAT[T])),
                                 P});
            }
    // MMR regions around Group 4 strips, one of unknown length.
    for (uint32_t Seed : {3u, 4u}) {
        const TPicture P = RandomPicture(1728, 40, Seed, 30);
        const std::string Strip = G4Strip(P, Dir);
        Cases.push_back({"MMR " + std::to_string(Seed),
                         Segment(0, 48, {}, PageInfo(1728, 40)) + Segment(1, 38, {}, MMRRegionData(1728, 40, 0, 0, Strip)),
                         P});
    }
    {
        const TPicture P = RandomPicture(300, 50, 9, 30);
        std::string Region = MMRRegionData(300, 50, 0, 0, G4Strip(P, Dir));
        Region.replace(4, 4, std::string("\xFF\xFF\xFF\xFF", 4));
        Region += std::string(2, '\0');
        Put32(Region, 50);
        Cases.push_back({"MMR unknown length", Segment(0, 48, {}, PageInfo(300, 50)) + Segment(1, 38, {}, Region, true), P});
    }
    {
        const TPicture P = RandomPicture(120, 33, 12);
        std::string Region = GenericRegionData(P, 0, 0, 1, true, NominalAT[1], 0, 0xFFFFFFFF);
        Put32(Region, 33);
        Cases.push_back({"arithmetic unknown length",
                         Segment(0, 48, {}, PageInfo(120, 33)) + Segment(1, 38, {}, Region, true), P});
    }
    {
        // A page of unknown height built of two stripes.
        const TPicture A = RandomPicture(96, 20, 21), B = RandomPicture(96, 25, 22);
        TPicture P(96, 45);
        for (int Y = 0; Y < 45; ++Y)
            for (int X = 0; X < 96; ++X) P.Set(X, Y, Y < 20 ? A.Get(X, Y) : B.Get(X, Y - 20));
        std::string E1, E2;
        Put32(E1, 19);
        Put32(E2, 44);
        Cases.push_back({"unknown height",
                         Segment(0, 48, {}, PageInfo(96, 0xFFFFFFFF, 0, 0x8000 | 32)) +
                             Segment(1, 38, {}, GenericRegionData(A, 0, 0, 0, false, NominalAT[0])) +
                             Segment(2, 50, {}, E1) +
                             Segment(3, 38, {}, GenericRegionData(B, 0, 20, 0, false, NominalAT[0])) +
                             Segment(4, 50, {}, E2) + Segment(5, 49, {}, ""),
                         P});
    }
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const TPicture Mine = Ours(C.Data);
        EXPECT_EQ(Mine.W, C.Source.W);
        EXPECT_EQ(Mine.H, C.Source.H);
        EXPECT_TRUE(Mine.Px == C.Source.Px);
        const TPicture Peer = Jbig2dec(C.Data, Dir);
        EXPECT_EQ(Peer.W, Mine.W);
        EXPECT_EQ(Peer.H, Mine.H);
        EXPECT_TRUE(Peer.Px == Mine.Px);
    }
}

namespace {

// A picture changed in a few places: a copy of P with pixels flipped.
TPicture Touched(const TPicture& P, uint32_t Seed, int Count) {
    TPicture Q = P;
    uint32_t S = Seed;
    for (int I = 0; I < Count; ++I) {
        S = S * 1103515245u + 12345u;
        const int X = int((S >> 8) % uint32_t(P.W)), Y = int((S >> 20) % uint32_t(P.H));
        Q.Set(X, Y, 1 - Q.Get(X, Y));
    }
    return Q;
}

// P grown or shrunk to W x H (new pixels white).
TPicture Resized(const TPicture& P, int W, int H) {
    TPicture Q(W, H);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) Q.Set(X, Y, P.Get(X, Y));
    return Q;
}

}  // namespace

// Refined and aggregated symbols, refinement regions with typical
// prediction, and streams whose end is cut or padded: each decodes as
// jbig2dec decodes it, and where the test knows the picture, to it.
TEST(JBIG2DecodeOracle, RefinementAndCutStreamsEqualJbig2dec) {
    VPL_REQUIRE_TOOL("jbig2dec");
    VPL_REQUIRE_TOOL("pdfimages");
    vpltest::TempDir Dir;
    // jbig2dec is the peer, except where it cannot decode the case: it
    // rejects the nominal refinement pixels of template 0 inside aggregated
    // symbols, leaves intermediate generic regions undecoded, and decodes a
    // refinement of the page area into noise; poppler (pdfimages) judges
    // those. Typical prediction of refinements: poppler decodes it otherwise
    // than both, and jbig2dec takes another context for the row bit of
    // template 1 than the files of the corpus are coded with (it decodes
    // those into noise); there the source alone judges.
    enum TPeer { ByJbig2dec, ByPoppler, SourceOnly };
    struct TCase {
        std::string Name;
        std::string Data;
        TPicture Source;  // empty: only the peer is known
        TPeer Peer = ByJbig2dec;
        int SourceRows = -1;  // rows of Source known to decode (-1: all)
    };
    std::vector<TCase> Cases;
    const std::vector<TPicture> Inputs = {RandomPicture(9, 12, 31), RandomPicture(14, 12, 32),
                                          RandomPicture(11, 15, 33)};
    for (int RT = 0; RT < 2; ++RT) {
        // One refinement per symbol, at offsets 0 and beside.
        std::vector<TAggSymbol> Syms(3);
        Syms[0] = {9, 12, {{0, 0, 0, true, Touched(Inputs[0], 1, 6)}}};
        Syms[1] = {14, 12, {{1, 0, 0, true, Touched(Inputs[1], 2, 9), 1, -1}}};
        Syms[2] = {13, 16, {{2, 0, 0, true, Resized(Touched(Inputs[2], 3, 5), 13, 16), 0, 1}}};
        std::vector<TPicture> New;
        const std::string Dict = RefAggSymbolDictionaryData(Inputs, Syms, RT, New);
        std::vector<TPicture> All = Inputs;
        All.insert(All.end(), New.begin(), New.end());
        std::vector<TInstance> Place;
        TPicture Page(120, 40);
        for (int K = 0; K < 6; ++K) {
            Place.push_back({K, 2 + 19 * K, 3});
            DrawOr(Page, All[size_t(K)], 2 + 19 * K, 3);
        }
        Cases.push_back({"one refinement per symbol, template " + std::to_string(RT),
                         Segment(0, 48, {}, PageInfo(120, 40)) + Segment(1, 0, {}, SymbolDictionaryData(Inputs)) +
                             Segment(2, 0, {1}, Dict) + Segment(3, 6, {2}, TextRegionData(120, 40, All, Place)),
                         Page});
        // Aggregates of several instances, refined or not, one of them
        // built on a symbol of the same dictionary.
        std::vector<TAggSymbol> Agg(3);
        Agg[0] = {30, 16, {{0, 0, 2}, {1, 10, 0, true, Touched(Inputs[1], 4, 7)}, {2, 16, 1}}};
        Agg[1] = {26, 16, {{1, 0, 0}, {0, 14, 2}}};
        std::vector<TPicture> Known = Inputs;
        Known.push_back(AggSymbolBitmap(Agg[0], Known));
        Agg[2] = {40, 20, {{3, 0, 0, true, Touched(Known[3], 5, 12), 0, 0}, {0, 30, 5}, {1, 20, 8, true,
                                                                                        Resized(Inputs[1], 15, 11)}}};
        const std::string AggDict = RefAggSymbolDictionaryData(Inputs, Agg, RT, New);
        All = Inputs;
        All.insert(All.end(), New.begin(), New.end());
        Place.clear();
        Page = TPicture(160, 30);
        for (int K = 3; K < 6; ++K) {
            Place.push_back({K, 2 + 50 * (K - 3), 4});
            DrawOr(Page, All[size_t(K)], 2 + 50 * (K - 3), 4);
        }
        Cases.push_back({"aggregated symbols, template " + std::to_string(RT),
                         Segment(0, 48, {}, PageInfo(160, 30)) + Segment(1, 0, {}, SymbolDictionaryData(Inputs)) +
                             Segment(2, 0, {1}, AggDict) + Segment(3, 6, {2}, TextRegionData(160, 30, All, Place)),
                         Page, RT == 0 ? ByPoppler : ByJbig2dec});
    }
    // Refinement regions with typical prediction: of the page under them,
    // and of an intermediate region.
    const int8_t RAT[4] = {-1, -1, -1, -1};
    for (int RT = 0; RT < 2; ++RT)
        for (bool TP : {false, true}) {
            const std::string Tag = " template " + std::to_string(RT) + (TP ? " TPGRON" : "");
            TPicture Base = RandomPicture(90, 40, 41 + uint32_t(RT));
            for (int Y = 10; Y < 25; ++Y)
                for (int X = 0; X < 90; ++X) Base.Set(X, Y, X > 30 && X < 60);
            const TPicture Target = Touched(Base, 7 + uint32_t(RT), 40);
            TPicture Page(100, 50);
            DrawOr(Page, Target, 5, 6);
            // The page refinement is combined with its operator (OR here):
            // pixels it clears stay set.
            TPicture Ored = Page;
            DrawOr(Ored, Base, 5, 6);
            Cases.push_back({"page refinement" + Tag,
                             Segment(0, 48, {}, PageInfo(100, 50)) +
                                 Segment(1, 38, {}, GenericRegionData(Base, 5, 6, 0, false, NominalAT[0])) +
                                 Segment(2, 42, {}, RefinementRegionData(Target, Base, 5, 6, RT, TP, RAT)),
                             Ored, TP ? SourceOnly : ByPoppler});
            Cases.push_back({"intermediate refinement" + Tag,
                             Segment(0, 48, {}, PageInfo(100, 50)) +
                                 Segment(1, 36, {}, GenericRegionData(Base, 5, 6, 0, false, NominalAT[0])) +
                                 Segment(2, 42, {1}, RefinementRegionData(Target, Base, 5, 6, RT, TP, RAT)),
                             Page, TP ? SourceOnly : ByPoppler});
        }
    for (int RT = 0; RT < 2; ++RT)
        for (bool TP : {false, true}) {
            // A refinement of an intermediate text region.
            std::vector<TInstance> Place;
            TPicture Base(70, 30);
            for (int K = 0; K < 3; ++K) {
                Place.push_back({K, 3 + 20 * K, 5});
                DrawOr(Base, Inputs[size_t(K)], 3 + 20 * K, 5);
            }
            const TPicture Target = Touched(Base, 17 + uint32_t(RT), 30);
            TPicture Page(80, 40);
            DrawOr(Page, Target, 4, 3);
            std::string Text = TextRegionData(70, 30, Inputs, Place);
            Cases.push_back({"text refinement template " + std::to_string(RT) + (TP ? " TPGRON" : ""),
                             Segment(0, 48, {}, PageInfo(80, 40)) + Segment(1, 0, {}, SymbolDictionaryData(Inputs)) +
                                 Segment(2, 4, {1}, Text) +
                                 Segment(3, 42, {2}, RefinementRegionData(Target, Base, 4, 3, RT, TP, RAT)),
                             Page, TP && RT == 1 ? SourceOnly : ByJbig2dec});
        }
    // Streams cut or padded after their last segment.
    {
        const TPicture A = RandomPicture(96, 20, 51), B = RandomPicture(96, 25, 52);
        std::string E1, E2;
        Put32(E1, 19);
        Put32(E2, 90);
        const std::string Head = Segment(0, 48, {}, PageInfo(96, 0xFFFFFFFF, 0, 0x8000 | 32)) +
                                 Segment(1, 38, {}, GenericRegionData(A, 0, 0, 0, false, NominalAT[0])) +
                                 Segment(2, 50, {}, E1) +
                                 Segment(3, 38, {}, GenericRegionData(B, 0, 20, 0, false, NominalAT[0]));
        Cases.push_back({"end of stripe past the data", Head + Segment(4, 50, {}, E2), {}});
        Cases.push_back({"no final end of stripe", Head, {}});
        Cases.push_back({"no end of stripe at all, stripes of 0x7FFF",
                         Segment(0, 48, {}, PageInfo(96, 0xFFFFFFFF, 0, 0xFFFF)) +
                             Segment(1, 38, {}, GenericRegionData(A, 0, 0, 0, false, NominalAT[0])),
                         {}});
        Cases.push_back({"padded with zeros", Head + Segment(4, 50, {}, E2) + std::string(7, '\0'), {}});
        std::string Region = GenericRegionData(B, 0, 0, 0, false, NominalAT[0]);
        Cases.push_back({"final region of unknown length without its end",
                         Segment(0, 48, {}, PageInfo(96, 25)) + Segment(1, 38, {}, Region.substr(0, Region.size() - 2), true),
                         {}});
        // Cut inside its coded data, the region keeps the rows its bytes
        // hold; the peers draw nothing (jbig2dec) or noise (poppler) below.
        const std::string Whole = Segment(0, 48, {}, PageInfo(96, 25)) + Segment(1, 38, {}, Region);
        Cases.push_back({"final segment cut short", Whole.substr(0, Whole.size() - Region.size() / 3), B, SourceOnly,
                         12});
    }
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const TPicture Mine = Ours(C.Data);
        if (C.Source.W) {
            EXPECT_EQ(Mine.W, C.Source.W);
            EXPECT_EQ(Mine.H, C.Source.H);
            const size_t Known = C.SourceRows < 0 ? C.Source.Px.size() : size_t(C.SourceRows) * size_t(C.Source.W);
            EXPECT_TRUE(Mine.Px.size() >= Known && std::equal(C.Source.Px.begin(), C.Source.Px.begin() + std::ptrdiff_t(Known), Mine.Px.begin()));
        }
        if (C.Peer == SourceOnly) continue;
        const TPicture Peer = C.Peer == ByJbig2dec ? Jbig2dec(C.Data, Dir) : Pdfimages(C.Data, Mine.W, Mine.H, Dir);
        EXPECT_EQ(Peer.W, Mine.W);
        EXPECT_EQ(Peer.H, Mine.H);
        EXPECT_TRUE(Peer.Px == Mine.Px);
    }
}

namespace {

std::string PNMFile(int Kind, int W, int H, int Max, const std::vector<int>& S, int Depth = 1) {
    std::string F;
    if (Kind == 7)
        F = "P7\nWIDTH " + std::to_string(W) + "\nHEIGHT " + std::to_string(H) + "\nDEPTH " + std::to_string(Depth) +
            "\nMAXVAL " + std::to_string(Max) + "\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    else
        F = "P" + std::to_string(Kind) + "\n" + std::to_string(W) + " " + std::to_string(H) + "\n" +
            std::to_string(Max) + "\n";
    for (int V : S) {
        if (Max > 255) F.push_back(char(V >> 8));
        F.push_back(char(V & 0xFF));
    }
    return F;
}

// An RGBA PNG: opj_compress writes the channel definition for its alpha.
std::string RGBAPng(int W, int H, const std::vector<int>& S) {
    std::string Samples;
    for (int V : S) Samples.push_back(char(V));
    return vpltest::PngOfSamples(W, H, 6, Samples);
}

std::vector<int> Ramp(size_t N, int Max, uint32_t Seed) {
    std::mt19937 R(Seed);
    std::vector<int> S(N);
    for (size_t I = 0; I < N; ++I) S[I] = int((I * 7 + R() % 5) % size_t(Max + 1));
    return S;
}

// Our samples in the peer's component order (grey; red, green, blue; alpha).
int OurSample(const TJpeg2000Bitmap& J, int X, int Y, int C) {
    const int N = J.PixelFormat() == pf24bit ? 3 : J.PixelFormat() == pf32bit ? 4 : 1;
    const int Byte = N == 1 ? 0 : C == 3 ? 3 : 2 - C;
    return J.ScanLine(Y)[X * N + Byte];
}

TPNM Opj(const std::string& Path, const std::string& Ext, const vpltest::TempDir& Dir) {
    const std::string Out = (Dir / ("peer" + Ext)).string();
    std::remove(Out.c_str());
    const auto R = vpltest::RunCommand({"opj_decompress", "-i", Path, "-o", Out});
    EXPECT_EQ(R.exitCode, 0) << R.err;
    TPNM P;
    EXPECT_TRUE(ReadPNM(vpltest::ReadFile(Out), P));
    return P;
}

}  // namespace

TEST(JPXCodecOracle, OpjFilesMatchOpjDecompress) {
    VPL_REQUIRE_TOOL("opj_compress");
    VPL_REQUIRE_TOOL("opj_decompress");
    vpltest::TempDir Dir;
    const int W = 61, H = 37;
    struct TCase {
        std::string Name, Input, Output, PeerExt;
        std::vector<std::string> Args;
        int Components;
    } Cases[] = {
        {"grey 8", PNMFile(5, W, H, 255, Ramp(W * H, 255, 1)), "g8.jp2", ".pgm", {}, 1},
        {"grey 12", PNMFile(5, W, H, 4095, Ramp(W * H, 4095, 2)), "g12.jp2", ".pgm", {}, 1},
        {"rgb", PNMFile(6, W, H, 255, Ramp(W * H * 3, 255, 3)), "rgb.jp2", ".ppm", {}, 3},
        {"rgb lossy", PNMFile(6, W, H, 255, Ramp(W * H * 3, 255, 4)), "rgbq.jp2", ".ppm", {"-r", "20"}, 3},
        {"raw codestream", PNMFile(6, W, H, 255, Ramp(W * H * 3, 255, 5)), "raw.j2k", ".ppm", {}, 3},
        {"rgba with cdef", RGBAPng(W, H, Ramp(W * H * 4, 255, 6)), "rgba.jp2", ".pnm", {}, 4},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Src = (Dir / ("src" + std::string(C.Components == 1 ? ".pgm" : C.Components == 3 ? ".ppm" : ".png"))).string();
        vpltest::WriteFile(Src, C.Input);
        const std::string Coded = (Dir / C.Output).string();
        std::vector<std::string> Args = {"opj_compress", "-i", Src, "-o", Coded};
        Args.insert(Args.end(), C.Args.begin(), C.Args.end());
        const auto R = vpltest::RunCommand(Args);
        ASSERT_EQ(R.exitCode, 0) << R.err;
        const TPNM Peer = Opj(Coded, C.PeerExt, Dir);
        ASSERT_EQ(Peer.Depth, C.Components);
        TJpeg2000Bitmap J;
        // Followed by other bytes: the stream stops right after the data.
        const std::string Bytes = vpltest::ReadFile(Coded);
        TMemoryStream S;
        S.WriteBuffer(Bytes + "trailing bytes");
        S.SetPosition(0);
        J.LoadFromStream(S);
        EXPECT_EQ(S.Position(), int64_t(Bytes.size()));
        ASSERT_FALSE(J.Failed());
        ASSERT_EQ(J.Width(), W);
        ASSERT_EQ(J.Height(), H);
        int Worst = 0;
        for (int Y = 0; Y < H; ++Y)
            for (int X = 0; X < W; ++X)
                for (int Ch = 0; Ch < C.Components; ++Ch) {
                    int Want = Peer.Samples[size_t((Y * W + X) * C.Components + Ch)];
                    if (Peer.Max != 255) Want = int(int64_t(Want) * 255 / Peer.Max);
                    Worst = std::max(Worst, std::abs(OurSample(J, X, Y, Ch) - Want));
                }
        EXPECT_LE(Worst, 1);
        if (C.Components == 4) {
            EXPECT_TRUE(J.HasAlpha());
            EXPECT_EQ(J.ChannelTypes(), (std::vector<int>{1, 2, 3, 7}));
        }
    }
    // Luma at full size and both chroma components at half in each
    // direction, coded without a component transform from raw planes: the
    // reference decoder reads such a file as sYCC and turns it into RGB.
    {
        const int SW = 62, SH = 38;
        const std::vector<int> Luma = Ramp(SW * SH, 255, 7), Cb = Ramp(SW * SH / 4, 255, 8),
                               Cr = Ramp(SW * SH / 4, 255, 9);
        std::string Raw;
        for (const auto* Plane : {&Luma, &Cb, &Cr})
            for (int V : *Plane) Raw.push_back(char(V));
        const std::string Src = (Dir / "sycc.raw").string(), Coded = (Dir / "sycc.jp2").string();
        vpltest::WriteFile(Src, Raw);
        const auto R = vpltest::RunCommand({"opj_compress", "-i", Src, "-o", Coded, "-F",
                                            std::to_string(SW) + "," + std::to_string(SH) + ",3,8,u@1x1:2x2:2x2",
                                            "-mct", "0"});
        ASSERT_EQ(R.exitCode, 0) << R.err;
        const TPNM Peer = Opj(Coded, ".ppm", Dir);
        ASSERT_EQ(Peer.Depth, 3);
        TJpeg2000Bitmap J;
        J.LoadFromBytes(vpltest::ReadFile(Coded));
        ASSERT_FALSE(J.Failed());
        ASSERT_EQ(J.Width(), SW);
        ASSERT_EQ(J.Height(), SH);
        ASSERT_EQ(J.PixelFormat(), pf24bit);
        int64_t Sum = 0;
        for (int Y = 0; Y < SH; ++Y)
            for (int X = 0; X < SW; ++X)
                for (int Ch = 0; Ch < 3; ++Ch)
                    Sum += std::abs(OurSample(J, X, Y, Ch) - Peer.Samples[size_t((Y * SW + X) * 3 + Ch)]);
        EXPECT_LE(double(Sum) / (SW * SH * 3), 2.0);
    }
    // Twelve-bit extremes scale as the bitmap scales them.
    {
        const std::string Src = (Dir / "ext.pgm").string(), Coded = (Dir / "ext.jp2").string();
        vpltest::WriteFile(Src, PNMFile(5, 2, 1, 4095, {4095, 2048}));
        ASSERT_EQ(vpltest::RunCommand({"opj_compress", "-i", Src, "-o", Coded, "-n", "1"}).exitCode, 0);
        TJpeg2000Bitmap J;
        J.LoadFromBytes(vpltest::ReadFile(Coded));
        EXPECT_EQ(J.ScanLine(0)[0], 255);
        EXPECT_EQ(J.ScanLine(0)[1], 127);
    }
    TJpeg2000Bitmap J;
    EXPECT_THROW(J.LoadFromBytes(PNMFile(5, 2, 2, 255, {1, 2, 3, 4})), EJpeg2000Error);
}

TEST(JPXCodecOracle, SavesReadBackThroughOpjDecompress) {
    VPL_REQUIRE_TOOL("opj_decompress");
    vpltest::TempDir Dir;
    const int W = 97, H = 64;
    for (bool Alpha : {false, true})
        for (bool Lossless : {true, false}) {
            SCOPED_TRACE(std::string(Alpha ? "rgba" : "rgb") + (Lossless ? " lossless" : " quality 80"));
            TJpeg2000Bitmap B;
            B.SetSize(W, H);
            B.SetPixelFormat(Alpha ? pf32bit : pf24bit);
            const int N = Alpha ? 4 : 3;
            for (int Y = 0; Y < H; ++Y)
                for (int X = 0; X < W; ++X)
                    for (int C = 0; C < N; ++C)
                        B.ScanLine(Y)[X * N + C] =
                            uint8_t(128 + 100 * std::sin((X + 3 * C) / 9.0) * std::cos((Y - C) / 7.0));
            B.SetLosslessCompression(Lossless);
            TMemoryStream S;
            B.SaveToStream(S);
            std::string File(size_t(S.Size()), '\0');
            S.SetPosition(0);
            S.ReadBuffer(File.data(), int64_t(File.size()));
            // The channel definition: red, green, blue (and opacity).
            const size_t Cdef = File.find("cdef");
            ASSERT_NE(Cdef, std::string::npos);
            std::string Want = std::string(1, '\0') + char(N);
            for (int C = 0; C < N; ++C)
                Want += std::string{0, char(C), 0, char(C == 3 ? 1 : 0), 0, char(C == 3 ? 0 : C + 1)};
            EXPECT_EQ(File.substr(Cdef + 4, Want.size()), Want);
            const std::string Path = (Dir / "saved.jp2").string();
            vpltest::WriteFile(Path, File);
            const TPNM Peer = Opj(Path, Alpha ? ".pnm" : ".ppm", Dir);
            ASSERT_EQ(Peer.W, W);
            ASSERT_EQ(Peer.H, H);
            ASSERT_EQ(Peer.Depth, N);
            double Sq = 0;
            int Worst = 0;
            for (int Y = 0; Y < H; ++Y)
                for (int X = 0; X < W; ++X)
                    for (int C = 0; C < N; ++C) {
                        const int Ours = B.ScanLine(Y)[X * N + (C == 3 ? 3 : 2 - C)];
                        const int D = Ours - Peer.Samples[size_t((Y * W + X) * N + C)];
                        Sq += D * D;
                        Worst = std::max(Worst, std::abs(D));
                    }
            if (Lossless) {
                EXPECT_EQ(Worst, 0);
            } else {
                const double Mse = Sq / (W * H * N);
                EXPECT_GE(Mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / Mse), 30.0);
            }
        }
}
