// The GIF writer (octree quantizer, LZW encoder) and the GIF decoder.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "codecs/GIFDecoder.h"
#include "codecs/GIFWriter.h"
#include "codecs/TIFFWriters.h"

using namespace velmo;

namespace {

std::string GIFOf(const TBitmap& B) {
    TMemoryStream S;
    SaveBitmapAsGIF(B, S);
    return S.Bytes();
}

TBitmap Decode(const std::string& File) {
    TPDFGIFDecoder D;
    D.LoadFromString(File);
    TBitmap B;
    D.SaveToBitmap(B);
    return B;
}

TEST(GIFWriter, OnePixelFile) {
    TBitmap B(1, 1, pf24bit);
    B.SetPixel(0, 0, TColor(0x1E140A));  // red 10, green 20, blue 30
    const std::string F = GIFOf(B);
    std::string Expected = std::string("GIF87a\x01\x00\x01\x00\x70\x00\x00", 13) +
                           std::string(",\0\0\0\0\x01\x00\x01\x00\x87", 10) +
                           std::string("\x0A\x14\x1E", 3) + std::string(255 * 3, '\0') +
                           // minimum code size 8; clear 256, pixel 0, end 257 at 9 bits
                           std::string("\x08\x04\x00\x01\x04\x04\x00;", 8);
    EXPECT_EQ(F, Expected);
}

TEST(GIFWriter, OneColourIsOneLeafAndUnusedEntriesAreBlack) {
    TBitmap B(40, 9, pf24bit);
    for (int Y = 0; Y < 9; ++Y)
        for (int X = 0; X < 40; ++X) B.SetPixel(X, Y, TColor(0xC0FFEE));
    TPDFGIFWriter W;
    W.Assign(B);
    ASSERT_NE(W.Bitmap(), nullptr);
    for (int Y = 0; Y < 9; ++Y)
        for (int X = 0; X < 40; ++X) ASSERT_EQ(W.Bitmap()->GetPixelIndex(X, Y), 0);
    TMemoryStream S;
    W.SaveToStream(S);
    const std::string& F = S.Bytes();
    EXPECT_EQ(F.substr(23, 3), "\xEE\xFF\xC0");
    EXPECT_EQ(F.substr(26, 255 * 3), std::string(255 * 3, '\0'));
}

TEST(GIFWriter, SidesAboveTheHeaderLimitAreRefused) {
    for (auto [W, H] : {std::pair{70000, 1}, std::pair{1, 70000}}) {
        TBitmap B(W, H, pf24bit);
        TMemoryStream S;
        EXPECT_THROW(SaveBitmapAsGIF(B, S), EPageWriterError);
        EXPECT_EQ(S.Size(), 0);
    }
    TBitmap Edge(65535, 1, pf24bit);
    TMemoryStream S;
    SaveBitmapAsGIF(Edge, S);
    EXPECT_EQ(S.Bytes().substr(6, 4), std::string("\xFF\xFF\x01\x00", 4));
}

// Up to 256 colours come back exactly, also colours that share a 5-5-5
// cell (anti-aliased shades of grey: eight to a cell, all 256 of them).
// Noise of 200 colours over 60,000 pixels assigns code 4094 many times, so
// the file holds clears and codes restarting at 9 bits.
TEST(GIFWriter, FewColoursRoundTripExactly) {
    std::vector<TColor> Random, Greys, Near;
    std::srand(7);
    for (int I = 0; I < 200; ++I) Random.push_back(TColor(std::rand() & 0xFFFFFF));
    for (int I = 0; I < 256; ++I) Greys.push_back(TColor(uint32_t(I) * 0x010101));
    // Two colours one step apart, in one cell.
    Near = {TColor(0x808080), TColor(0x818080)};
    struct TCase {
        const char* Name;
        int W, H;
        const std::vector<TColor>* Colours;
        bool Noise;  // random picks, else colour (X + Y) mod Count
        int Count;
    };
    const TCase Cases[] = {
        {"noise", 300, 200, &Random, true, 200},
        {"one pixel", 1, 1, &Random, false, 5},
        {"five colours", 17, 3, &Random, false, 5},
        {"noise, two rows", 255, 2, &Random, true, 200},
        {"every grey", 256, 3, &Greys, false, 256},
        {"two colours of one cell", 9, 4, &Near, false, 2},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::vector<TColor>& Colours = *C.Colours;
        TBitmap B(C.W, C.H, pf24bit);
        for (int Y = 0; Y < C.H; ++Y)
            for (int X = 0; X < C.W; ++X)
                B.SetPixel(X, Y,
                           Colours[size_t(C.Noise ? std::rand() % C.Count : (X + Y) % C.Count)]);
        const TBitmap D = Decode(GIFOf(B));
        ASSERT_EQ(D.Width(), C.W);
        ASSERT_EQ(D.Height(), C.H);
        for (int Y = 0; Y < C.H; ++Y)
            for (int X = 0; X < C.W; ++X)
                ASSERT_EQ(D.GetPixel(X, Y), B.GetPixel(X, Y)) << X << "," << Y;
    }
}

// More than 256 colours on one row: the row's reductions bring the tree
// back to 256 leaves, and every pixel maps to a colour near its own.
TEST(GIFWriter, ManyColoursAreReducedNearby) {
    TBitmap B(600, 4, pf24bit);
    for (int Y = 0; Y < 4; ++Y)
        for (int X = 0; X < 600; ++X)
            B.SetPixel(X, Y, TColor((X * 7) % 256 | ((X / 3) % 256) << 8 | (Y * 60) << 16));
    TPDFGIFWriter W;
    W.Assign(B);
    std::set<int> Used;
    for (int Y = 0; Y < 4; ++Y)
        for (int X = 0; X < 600; ++X) Used.insert(W.Bitmap()->GetPixelIndex(X, Y));
    EXPECT_LE(Used.size(), 256u);
    const TBitmap D = Decode([&] {
        TMemoryStream S;
        W.SaveToStream(S);
        return S.Bytes();
    }());
    for (int Y = 0; Y < 4; ++Y)
        for (int X = 0; X < 600; ++X) {
            const TColor A = B.GetPixel(X, Y), C = D.GetPixel(X, Y);
            int Sum = 0;
            for (int Shift : {0, 8, 16})
                Sum += std::abs(int((A >> Shift) & 0xFF) - int((C >> Shift) & 0xFF));
            ASSERT_LE(Sum, 96) << X << "," << Y;
        }
}

// ---------------------------------------------------------------------------
// Quantizer

// The fixed outputs of the writer: pages with reductions (a gradient of
// more than 256 colours, noise of every colour), an exact page of 200
// colours, a 32-bit source and a page of text-like runs. Any change of
// reduction order, palette order, colour lookup or LZW coding shows here.
TEST(GIFWriter, OutputsAreFixed) {
    std::srand(11);
    auto Crc = [](const TBitmap& B, size_t* Size) {
        TMemoryStream S;
        SaveBitmapAsGIF(B, S);
        *Size = S.Bytes().size();
        return uint32_t(
            crc32(0, reinterpret_cast<const Bytef*>(S.Bytes().data()), uInt(S.Bytes().size())));
    };
    struct TCase {
        const char* Name;
        TBitmap Bitmap;
        uint32_t Crc;
        size_t Size;
    };
    std::vector<TCase> Cases;
    {
        TBitmap B(600, 40, pf24bit);
        for (int Y = 0; Y < 40; ++Y)
            for (int X = 0; X < 600; ++X)
                B.SetPixel(X, Y, TColor((X * 7) % 256 | ((X / 3) % 256) << 8 | (Y * 6) << 16));
        Cases.push_back({"gradient", std::move(B), 0x0ed16314u, 8754});
    }
    {
        TBitmap B(257, 130, pf24bit);
        for (int Y = 0; Y < 130; ++Y)
            for (int X = 0; X < 257; ++X) B.SetPixel(X, Y, TColor(std::rand() & 0xFFFFFF));
        Cases.push_back({"noise of every colour", std::move(B), 0x089ea048u, 45761});
    }
    {
        std::vector<TColor> T;
        for (int I = 0; I < 200; ++I) T.push_back(TColor(std::rand() & 0xFFFFFF));
        TBitmap B(300, 200, pf24bit);
        for (int Y = 0; Y < 200; ++Y)
            for (int X = 0; X < 300; ++X) B.SetPixel(X, Y, T[size_t(std::rand() % 200)]);
        Cases.push_back({"200 colours", std::move(B), 0x0f5b6e7au, 81809});
    }
    {
        TBitmap B(120, 90, pf32bit);
        for (int Y = 0; Y < 90; ++Y)
            for (int X = 0; X < 120; ++X)
                B.SetPixel(X, Y, TColor((X * 2) | (Y * 2) << 8 | ((X + Y) % 256) << 16));
        Cases.push_back({"32-bit source", std::move(B), 0x4d1060f8u, 5793});
    }
    {
        TBitmap B(1200, 1000, pf24bit);
        for (int Y = 0; Y < 1000; ++Y)
            for (int X = 0; X < 1200; ++X)
                B.SetPixel(X, Y,
                           (X / 40 + Y / 40) % 3
                               ? TColor(0xFFFFFF)
                               : TColor(((X * Y) & 0xFF) | (X & 0xFF) << 8 | (Y & 0x3F) << 16));
        Cases.push_back({"runs", std::move(B), 0xc74627a5u, 211401});
    }
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        size_t Size = 0;
        EXPECT_EQ(Crc(C.Bitmap, &Size), C.Crc);
        EXPECT_EQ(Size, C.Size);
    }
}

TRGBQuad Quad(uint8_t R, uint8_t G, uint8_t B) { return RGBQuad(R, G, B); }

// Reductions fold the most recently made node of the deepest level that has
// one; its leaf takes the pixel-weighted average, truncated.
TEST(ColorQuantizer, ReductionOrder) {
    TColorQuantizer Q(256, 8);
    // Two pairs, each pair differing only in the lowest bits: each pair
    // shares its level-7 node; the second pair's node is the newer one.
    Q.AddColor(0, 0, 0);
    Q.AddColor(1, 1, 1);
    Q.AddColor(200, 100, 50);
    for (int I = 0; I < 3; ++I) Q.AddColor(201, 101, 51);
    EXPECT_EQ(Q.LeafCount(), 4);
    TRGBQuadArray T;
    ASSERT_EQ(Q.GetColorTable(T), 4);
    EXPECT_EQ(T[3], Quad(201, 101, 51));
    EXPECT_EQ(T[4], Quad(0, 0, 0));  // past the leaves: black
    // The same table as logical palette entries: red first.
    std::array<TPaletteEntry, 256> P;
    Q.GetPalette(P);
    EXPECT_EQ(P[3], (TPaletteEntry{201, 101, 51, 0}));
    EXPECT_EQ(P[4], TPaletteEntry{});

    ASSERT_TRUE(Q.ReduceOctree());
    EXPECT_EQ(Q.LeafCount(), 3);
    ASSERT_EQ(Q.GetColorTable(T), 3);
    EXPECT_EQ(T[0], Quad(0, 0, 0));
    EXPECT_EQ(T[1], Quad(1, 1, 1));
    EXPECT_EQ(T[2], Quad(200, 100, 50));  // (200 + 3 × 201) / 4 = 200.75

    ASSERT_TRUE(Q.ReduceOctree());
    EXPECT_EQ(Q.LeafCount(), 2);
    ASSERT_EQ(Q.GetColorTable(T), 2);
    EXPECT_EQ(T[0], Quad(0, 0, 0));  // 0.5 truncated
    EXPECT_EQ(T[1], Quad(200, 100, 50));

    // Level 7 is used up: the newest level-6 node has one child, so the
    // leaf count stays.
    ASSERT_TRUE(Q.ReduceOctree());
    EXPECT_EQ(Q.LeafCount(), 2);
    EXPECT_EQ(Q.ReducibleNodes()[7], nullptr);
    // Down to the root: one leaf of the average of all pixels.
    while (Q.ReduceOctree()) {
    }
    EXPECT_EQ(Q.LeafCount(), 1);
    ASSERT_EQ(Q.GetColorTable(T), 1);
    EXPECT_EQ(T[0], Quad((0 + 1 + 200 + 603) / 6, (0 + 1 + 100 + 303) / 6, (0 + 1 + 50 + 153) / 6));
    EXPECT_TRUE(Q.Tree()->IsLeaf);
}

// Whatever the image and the palette size, at most that many colours after
// each row, every index inside the table, and the table in depth-first
// (colour-cube) order of its leaves.
TEST(ColorQuantizer, PaletteLimit) {
    std::srand(5);
    TBitmap B(97, 23, pf24bit);
    for (int Y = 0; Y < 23; ++Y)
        for (int X = 0; X < 97; ++X) B.SetPixel(X, Y, TColor(std::rand() & 0xFFFFFF));
    for (int Max : {256, 37, 8, 1}) {
        SCOPED_TRACE(Max);
        TColorQuantizer Q(Max, 8);
        const auto Out = Q.ProcessImage(B);
        EXPECT_LE(Q.LeafCount(), Max);
        ASSERT_EQ(Out->PixelFormat(), pf8bit);
        ASSERT_EQ(Out->Palette().size(), 256u);
        for (int Y = 0; Y < 23; ++Y)
            for (int X = 0; X < 97; ++X) ASSERT_LT(Out->GetPixelIndex(X, Y), Q.LeafCount());
    }
}

// The 5-5-5 cache: the first palette entry of a cell owns it; a miss
// searches for the smallest sum of distances (lowest index on ties) and
// every later colour of the cell gets that answer.
TEST(FastColorLookup, CellsAndNearestSearch) {
    const TRGBQuad Palette[] = {Quad(10, 10, 10), Quad(12, 12, 12), Quad(100, 0, 0),
                                Quad(0, 100, 0), Quad(200, 200, 200)};
    TFastColorLookup L(Palette, 5);
    EXPECT_EQ(L.Lookup(12, 12, 12), 0);  // entry 1 shares entry 0's cell
    EXPECT_EQ(L.Lookup(60, 60, 0), 2);   // 100 from entries 2 and 3: the lower index
    EXPECT_EQ(L.Lookup(57, 63, 0), 2);   // same cell: no new search although entry 3 is nearer
    EXPECT_EQ(L.Lookup(190, 190, 190), 4);
    EXPECT_EQ(L.Lookup(255, 255, 255), 4);
    // Only the given count is searched.
    TFastColorLookup Two(Palette, 2);
    EXPECT_EQ(Two.Lookup(200, 200, 200), 1);
}

// ---------------------------------------------------------------------------
// LZW

TEST(GIFHashTable, InsertLookupClear) {
    THashTable T;
    // Keys of one home slot: ((Key >> 4) ^ Key) mod 8009 collides often for
    // keys a multiple of 8009 apart.
    std::vector<int32_t> Keys;
    for (int32_t K = 5; K < (1 << 20); K += 8009) Keys.push_back(K);
    for (int32_t K = 0; K < 4000; ++K) Keys.push_back(K * 255 + 7);
    std::sort(Keys.begin(), Keys.end());
    Keys.erase(std::unique(Keys.begin(), Keys.end()), Keys.end());
    Keys.resize(4094);
    for (size_t I = 0; I < Keys.size(); ++I) T.Insert(Keys[I], int16_t(I + 1));
    for (size_t I = 0; I < Keys.size(); ++I)
        ASSERT_EQ(T.Lookup(Keys[I]), int16_t(I + 1)) << Keys[I];
    EXPECT_EQ(T.Lookup(1 << 19 | 3), -1);
    T.Clear();
    EXPECT_EQ(T.Lookup(Keys[0]), -1);
}

// Reads the minimum code size, the sub-blocks and the terminator, then
// decodes the codes as any GIF reader does, noting each code and its width.
struct TLZWRead {
    int MinimumCodeSize = 0;
    std::vector<size_t> Blocks;
    std::vector<std::pair<int, int>> Codes;  // code, width
    std::string Pixels;
    size_t End = 0;  // the position after the terminator
};

TLZWRead ReadLZW(const std::string& S, size_t At) {
    TLZWRead R;
    R.MinimumCodeSize = uint8_t(S.at(At++));
    std::string Data;
    for (;;) {
        const size_t N = uint8_t(S.at(At++));
        if (N == 0) break;
        R.Blocks.push_back(N);
        Data += S.substr(At, N);
        At += N;
    }
    R.End = At;
    const int Clear = 1 << R.MinimumCodeSize, EOI = Clear + 1;
    int Width = R.MinimumCodeSize + 1, Next = Clear + 2, Prev = -1;
    std::vector<std::string> Table(4096);
    for (int I = 0; I < Clear; ++I) Table[size_t(I)] = std::string(1, char(I));
    size_t Bit = 0;
    while (Bit + size_t(Width) <= Data.size() * 8) {
        int Code = 0;
        for (int I = 0; I < Width; ++I, ++Bit)
            Code |= ((uint8_t(Data[Bit / 8]) >> (Bit % 8)) & 1) << I;
        R.Codes.push_back({Code, Width});
        if (Code == Clear) {
            Width = R.MinimumCodeSize + 1;
            Next = Clear + 2;
            Prev = -1;
            continue;
        }
        if (Code == EOI) break;
        std::string Entry;
        if (Code < Next && (Code < Clear || Code > EOI))
            Entry = Table[size_t(Code)];
        else if (Code == Next && Prev >= 0)
            Entry = Table[size_t(Prev)] + Table[size_t(Prev)][0];
        else
            break;  // not a valid code: the caller sees the pixels stop
        R.Pixels += Entry;
        if (Prev >= 0 && Next < 4096) Table[size_t(Next++)] = Table[size_t(Prev)] + Entry[0];
        Prev = Code;
        if (Next == (1 << Width) && Width < 12) ++Width;
    }
    return R;
}

TEST(GIFEncoder, CodesBlocksAndClears) {
    std::srand(9);
    struct TCase {
        const char* Name;
        int BitsPerPixel, W, H;
        int Colours;  // random pixels below this; 0: none (null data)
        int MinimumCodeSize;
    };
    const TCase Cases[] = {
        {"long noise", 8, 300, 200, 200, 8},
        {"one row", 8, 5000, 1, 3, 8},
        {"two colours at one bit", 1, 40, 30, 2, 2},
        {"four bits", 4, 64, 64, 16, 4},
        {"no data", 8, 0, 0, 0, 8},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::string Pixels;
        for (int I = 0; I < C.W * C.H; ++I) Pixels.push_back(char(std::rand() % C.Colours));
        TMemoryStream S;
        TGIFEncoder E;
        E.Compress(S, C.BitsPerPixel, C.W, C.H, false,
                   C.Colours ? reinterpret_cast<const uint8_t*>(Pixels.data()) : nullptr, 255);
        const std::string& Out = S.Bytes();
        const TLZWRead R = ReadLZW(Out, 0);
        EXPECT_EQ(R.MinimumCodeSize, C.MinimumCodeSize);
        EXPECT_EQ(R.End, Out.size());
        for (size_t I = 0; I + 1 < R.Blocks.size(); ++I) EXPECT_EQ(R.Blocks[I], 255u);
        EXPECT_EQ(R.Pixels, Pixels);
        const int Clear = 1 << C.MinimumCodeSize;
        ASSERT_FALSE(R.Codes.empty());
        EXPECT_EQ(R.Codes.back().first, Clear + 1);
        // Each clear (the first code too) is followed by codes of the
        // initial width; no code is wider than 12 bits.
        int Clears = 0;
        for (size_t I = 0; I < R.Codes.size(); ++I) {
            EXPECT_LE(R.Codes[I].second, 12);
            if (R.Codes[I].first != Clear) continue;
            ++Clears;
            if (I + 1 < R.Codes.size()) {
                EXPECT_EQ(R.Codes[I + 1].second, C.MinimumCodeSize + 1);
            }
        }
        if (C.Colours) {
            EXPECT_EQ(R.Codes.front().first, Clear);
        }
        if (std::string(C.Name) == "long noise") {
            EXPECT_GE(Clears, 5);  // the table fills many times
        }
    }
    // Without data: the end code alone, in 9 bits.
    TMemoryStream S;
    TGIFEncoder E;
    E.Compress(S, 8, 0, 0, false, nullptr, 255);
    EXPECT_EQ(S.Bytes(), std::string("\x08\x02\x01\x01\x00", 5));
}

// ---------------------------------------------------------------------------
// Decoder

// A file of one screen and the given images; each image a list of indices
// coded with minimum code size 2 as raw 3-bit codes after a clear.
std::string Indices3Bit(const std::vector<int>& Ix) {
    // Clear (4), then each index, then end (5); the code width stays 3 bits
    // only while fewer than 4 entries are added, so a clear precedes every
    // second index.
    std::vector<int> Codes = {4};
    for (size_t I = 0; I < Ix.size(); ++I) {
        Codes.push_back(Ix[I]);
        if (I % 2 == 1 && I + 1 < Ix.size()) Codes.push_back(4);
    }
    Codes.push_back(5);
    std::string Out;
    uint32_t Acc = 0;
    int Bits = 0;
    for (int C : Codes) {
        Acc |= uint32_t(C) << Bits;
        Bits += 3;
        while (Bits >= 8) {
            Out.push_back(char(Acc & 0xFF));
            Acc >>= 8;
            Bits -= 8;
        }
    }
    if (Bits > 0) Out.push_back(char(Acc & 0xFF));
    return Out;
}

std::string Image(int L, int T, int W, int H, const std::vector<int>& Ix, uint8_t Packed = 0,
                  const std::string& Table = "") {
    std::string S = ",";
    for (int V : {L, T, W, H}) {
        S.push_back(char(V & 0xFF));
        S.push_back(char(V >> 8));
    }
    S.push_back(char(Packed));
    S += Table;
    S.push_back(2);
    const std::string Data = Indices3Bit(Ix);
    S.push_back(char(Data.size()));
    S += Data;
    S.push_back(0);
    return S;
}

// Screen W × H with a global table of 4 entries: black, red, green, blue.
std::string Screen(int W, int H, uint8_t Aspect = 0) {
    std::string S = "GIF89a";
    S.push_back(char(W & 0xFF));
    S.push_back(char(W >> 8));
    S.push_back(char(H & 0xFF));
    S.push_back(char(H >> 8));
    S.push_back(char(0x81));  // global table of 4 entries
    S.push_back(0);
    S.push_back(char(Aspect));
    S += std::string("\0\0\0\xFF\0\0\0\xFF\0\0\0\xFF", 12);
    return S;
}

TEST(GIFDecoder, FramesPaintOverEachOther) {
    const std::string F = Screen(4, 2) + Image(0, 0, 4, 2, {1, 1, 1, 1, 1, 1, 1, 1}) +
                          std::string("!\xF9\x04\x01\x00\x00\x00\x00", 8) +  // transparent index 0
                          Image(1, 1, 2, 1, {0, 3}) + ";";
    const TBitmap B = Decode(F);
    ASSERT_EQ(B.Width(), 4);
    EXPECT_EQ(B.GetPixel(0, 0), TColor(0x0000FF));
    EXPECT_EQ(B.GetPixel(1, 1), TColor(0));         // index 0 painted opaquely
    EXPECT_EQ(B.GetPixel(2, 1), TColor(0xFF0000));  // blue
    EXPECT_EQ(B.GetPixel(3, 1), TColor(0x0000FF));
}

TEST(GIFDecoder, InterlacedRowsComeInFourPasses) {
    // Ten rows, one pixel each; stored order 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
    const std::vector<int> Stored = {1, 2, 3, 1, 2, 3, 1, 2, 3, 0};
    const std::vector<int> Rows = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
    const TBitmap B = Decode(Screen(1, 10) + Image(0, 0, 1, 10, Stored, 0x40) + ";");
    const TColor Table[4] = {0, 0x0000FF, 0x00FF00, 0xFF0000};
    for (size_t I = 0; I < 10; ++I) EXPECT_EQ(B.GetPixel(0, Rows[I]), Table[Stored[I]]) << Rows[I];
}

TEST(GIFDecoder, HeaderFields) {
    TPDFGIFDecoder D;
    D.LoadFromString(Screen(3, 3, 49) + ";");
    EXPECT_EQ(D.Version(), "89a");
    EXPECT_DOUBLE_EQ(D.PixelAspectRatio(), 1.0);
    EXPECT_EQ(D.ColorTableSize(), 4);
    D.LoadFromString("GIF90a");
    EXPECT_FALSE(D.ValidVersion());
    D.LoadFromString(Screen(3, 3) + std::string("!\xF9\x05", 3));
    EXPECT_TRUE(D.Error());
}

TEST(GIFDecoder, HostileSizesAndIndices) {
    // A frame reaching past the screen is clipped; a local table of 2
    // entries makes index 3 black; a frame larger than the pixel cap and a
    // screen larger than it paint nothing.
    const std::string Local = std::string("\xFF\xFF\xFF\x80\x80\x80", 6);
    const TBitmap B = Decode(Screen(3, 2) + Image(2, 1, 5000, 3000, {1, 3}, 0x80, Local) + ";");
    ASSERT_EQ(B.Width(), 3);
    EXPECT_EQ(B.GetPixel(2, 1), TColor(0x808080));
    EXPECT_EQ(B.GetPixel(0, 0), TColor(0));
    const TBitmap Huge = Decode(Screen(65535, 65535) + Image(0, 0, 65535, 65535, {1}) + ";");
    EXPECT_TRUE(Huge.Empty());
    const TBitmap Frame = Decode(Screen(2, 2) + Image(0, 0, 65535, 65535, {3, 1}) + ";");
    EXPECT_EQ(Frame.GetPixel(0, 0), TColor(0));  // too large a frame is skipped
    const TBitmap Out = Decode(Screen(2, 2) + Image(60000, 0, 2, 2, {3, 3, 3, 3}) + ";");
    EXPECT_EQ(Out.GetPixel(0, 0), TColor(0));
}

}  // namespace
