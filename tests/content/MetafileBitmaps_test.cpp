// Bitmap records of the metafile converter: DIBs of every kind under every
// blt record, the source rectangle, per-pixel and constant alpha, masks,
// colour keys, fills by raster operation, and hostile records.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "content/Image.h"
#include "content/Metafile.h"
#include "core/Objects.h"
#include "document/EngineServices.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DC.h"
#include "tests/content/MetafileFixtures.h"

using namespace velmo;
using namespace vpltest;

namespace {

// ---- DIBs ----

struct TDib {
    std::string Info;  // header and colour table
    std::string Bits;
};

// The colours the test pictures use ($00BBGGRR).
const std::vector<uint32_t> kColors = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF,
                                       0x102030, 0x405060, 0x708090, 0xA0B0C0};

// Palette index of pixel (X, Y) (0 the top row) in a picture of N colours.
int IndexAt(int X, int Y, int N) { return (X + 2 * Y) % N; }

std::string Table(int N) {
    TParams P;
    for (int I = 0; I < N; ++I) {
        const uint32_t C = kColors[size_t(I) % kColors.size()];
        P.U8(uint8_t(C >> 16)).U8(uint8_t(C >> 8)).U8(uint8_t(C)).U8(0);
    }
    return P.Data();
}

enum TKind { k1, k4, k8, kRle8, kRle4, k24, k32 };
const char* KindName(TKind K) {
    static const char* Names[] = {"1bit", "4bit", "8bit", "rle8", "rle4", "24bit", "32bit"};
    return Names[K];
}

// A W × H picture of the kind, rows stored bottom-up.
TDib MakeDib(TKind Kind, int W, int H) {
    TDib D;
    const int Bits = Kind == k1 ? 1 : Kind == k4 || Kind == kRle4 ? 4 : Kind == k24 ? 24
                                  : Kind == k32                    ? 32
                                                                   : 8;
    const int N = Bits == 1 ? 2 : 8;
    const uint32_t Compression = Kind == kRle8 ? 1 : Kind == kRle4 ? 2 : 0;
    std::string Data;
    for (int Row = H - 1; Row >= 0; --Row) {
        std::string Line;
        if (Kind == kRle8 || Kind == kRle4) {
            for (int X = 0; X < W; ++X) {
                const int I = IndexAt(X, Row, N);
                Line += char(1);
                Line += char(Kind == kRle8 ? I : I << 4);
            }
            Line += std::string(2, '\0');  // end of line
            Data += Line;
            continue;
        }
        if (Bits == 1 || Bits == 4) {
            std::string Packed((size_t(W) * Bits + 7) / 8, '\0');
            for (int X = 0; X < W; ++X) {
                const int I = IndexAt(X, Row, N);
                if (Bits == 1)
                    Packed[size_t(X) / 8] |= char(I << (7 - X % 8));
                else
                    Packed[size_t(X) / 2] |= char(X % 2 ? I : I << 4);
            }
            Line = Packed;
        } else {
            for (int X = 0; X < W; ++X) {
                const uint32_t C = kColors[size_t(IndexAt(X, Row, N))];
                if (Bits == 8) {
                    Line += char(IndexAt(X, Row, N));
                } else {
                    Line += char(C >> 16), Line += char(C >> 8), Line += char(C);
                    if (Bits == 32) Line += char(0xFF);
                }
            }
        }
        while (Line.size() % 4) Line += '\0';
        Data += Line;
    }
    if (Compression) Data += std::string("\0\1", 2);  // end of bitmap
    D.Info = DibHeader(W, H, uint16_t(Bits), Compression, Compression ? uint32_t(Data.size()) : 0,
                       Bits == 8 ? 16 : 0) +
             (Bits <= 8 ? Table(Bits == 1 ? 2 : 16) : "");
    D.Bits = Data;
    return D;
}

// What the image shows at (X, Y): a 1-bit DIB clear bits black and set
// bits white, any other its colours.
uint32_t Expected(TKind Kind, int X, int Y) {
    if (Kind == k1) return IndexAt(X, Y, 2) ? 0xFFFFFF : 0;
    return kColors[size_t(IndexAt(X, Y, 8))];
}

// ---- Records ----

constexpr uint32_t kSrcCopy = 0x00CC0020;

// The source block shared by BITBLT, STRETCHBLT, MASKBLT, ALPHABLEND and
// TRANSPARENTBLT: bounds, destination, raster operation (or blend function
// or transparent colour), source origin, source transform, background,
// usage, then the offsets of the DIB, which follows the fixed part.
struct TBlt {
    uint32_t Type = 76;
    int32_t X = 10, Y = 20, CX = 40, CY = 30;
    uint32_t Rop = kSrcCopy;
    int32_t XSrc = 0, YSrc = 0, CXSrc = 0, CYSrc = 0;
    TDib Dib;
    bool NoBitmap = false;
    TDib Mask;  // MASKBLT and PLGBLT; empty: none
    int32_t XMask = 0, YMask = 0;
    // PLGBLT: upper-left, upper-right, lower-left.
    int32_t Pts[6] = {10, 20, 50, 20, 10, 50};
    // Bits offset given instead of the real one, when not 0.
    uint32_t BitsOffsetOverride = 0;
};

std::string Build(const TBlt& B) {
    const bool HasMask = !B.Mask.Info.empty();
    size_t Fixed;
    switch (B.Type) {
        case 76: Fixed = 100; break;
        case 78: Fixed = 128; break;
        case 79: Fixed = 140; break;
        case 81: Fixed = 80; break;
        default: Fixed = 108; break;
    }
    const uint32_t OffBmi = B.NoBitmap ? 0 : uint32_t(Fixed);
    const uint32_t OffBits = B.NoBitmap ? 0 : uint32_t(Fixed + B.Dib.Info.size());
    const uint32_t CbBmi = B.NoBitmap ? 0 : uint32_t(B.Dib.Info.size());
    const uint32_t CbBits = B.NoBitmap ? 0 : uint32_t(B.Dib.Bits.size());
    const uint32_t MaskBmi = HasMask ? uint32_t(Fixed + B.Dib.Info.size() + B.Dib.Bits.size()) : 0;
    const uint32_t MaskBits = HasMask ? uint32_t(MaskBmi + B.Mask.Info.size()) : 0;
    const uint32_t Bits = B.BitsOffsetOverride ? B.BitsOffsetOverride : OffBits;
    TParams P;
    P.Ints({0, 0, 100, 100});
    auto Xform = [&P] { P.F32(1).F32(0).F32(0).F32(1).F32(0).F32(0); };
    if (B.Type == 81) {
        P.Ints({B.X, B.Y, B.XSrc, B.YSrc, B.CXSrc, B.CYSrc});
        P.U32(OffBmi).U32(CbBmi).U32(Bits).U32(CbBits).U32(0).U32(B.Rop).Ints({B.CX, B.CY});
    } else if (B.Type == 79) {
        for (int32_t V : B.Pts) P.I32(V);
        P.Ints({B.XSrc, B.YSrc, B.CXSrc, B.CYSrc});
        Xform();
        P.U32(0).U32(0).U32(OffBmi).U32(CbBmi).U32(Bits).U32(CbBits);
        P.Ints({B.XMask, B.YMask, 0});
        P.U32(MaskBmi).U32(uint32_t(B.Mask.Info.size())).U32(MaskBits);
        P.U32(uint32_t(B.Mask.Bits.size()));
    } else {
        P.Ints({B.X, B.Y, B.CX, B.CY}).U32(B.Rop).Ints({B.XSrc, B.YSrc});
        Xform();
        P.U32(0).U32(0).U32(OffBmi).U32(CbBmi).U32(Bits).U32(CbBits);
        if (B.Type == 78) {
            P.Ints({B.XMask, B.YMask, 0});
            P.U32(MaskBmi).U32(uint32_t(B.Mask.Info.size())).U32(MaskBits);
            P.U32(uint32_t(B.Mask.Bits.size()));
        } else if (B.Type != 76) {
            P.Ints({B.CXSrc, B.CYSrc});
        }
    }
    EXPECT_EQ(P.Offset(), Fixed);
    if (!B.NoBitmap) P.Bytes(B.Dib.Info).Bytes(B.Dib.Bits);
    if (HasMask) P.Bytes(B.Mask.Info).Bytes(B.Mask.Bits);
    return EmfRecord(B.Type, P);
}

// ---- Reading the result ----

// A converter fed records one by one after the frame's start, so that tests
// can set the device context between them.
struct TRun {
    TConverter C;
    TRun() { C.M.BeginProcess(100, 100); }
    void Feed(const std::string& Rec) { C.M.HandleRecord(Rec); }
    std::string Finish() {
        C.M.EndProcess();
        return AfterScale(C.M.Content());
    }
    TPDFImage* Image(size_t I) {
        return I < C.Bitmaps.size() ? dynamic_cast<TPDFImage*>(C.Bitmaps[I].get()) : nullptr;
    }
};

std::string DictText(TPDFImage* I) {
    std::string T = I && I->FImageDictionary ? I->FImageDictionary->Output() : "";
    for (char& Ch : T)
        if (Ch == '\n') Ch = ' ';
    return T;
}

TPDFObject* Resolve(TConverter& C, TPDFObject* O) {
    auto* Ref = ObjAs<TPDFIndRef>(O);
    return Ref ? C.R.Objects.at(size_t(Ref->ObjNum) - 1) : O;
}

// The pixels of an RGB or indexed 8-bit image ($00BBGGRR each).
std::vector<uint32_t> Pixels(TPDFImage* I) {
    std::vector<uint32_t> Out;
    auto* S = ObjAs<TPDFStream>(I->FIndRef->Obj());
    if (!S) return Out;
    const std::string Data = S->GetDecodedStream();
    TPDFObject* CS = I->FImageDictionary->FindValueByKeyName("ColorSpace", true);
    if (auto* A = ObjAs<TPDFArray>(CS)) {
        const std::string& T = ObjAs<TPDFString>(A->GetItem(3))->AsString();
        for (char C : Data) {
            const size_t At = size_t(uint8_t(C)) * 3;
            Out.push_back(uint32_t(uint8_t(T[At])) | uint32_t(uint8_t(T[At + 1])) << 8 |
                          uint32_t(uint8_t(T[At + 2])) << 16);
        }
    } else {
        for (size_t At = 0; At + 2 < Data.size(); At += 3)
            Out.push_back(uint32_t(uint8_t(Data[At])) | uint32_t(uint8_t(Data[At + 1])) << 8 |
                          uint32_t(uint8_t(Data[At + 2])) << 16);
    }
    return Out;
}

// The soft mask of an image: its opacity per pixel (0 to 1), Decode applied.
std::vector<double> SoftMask(TConverter& C, TPDFImage* I) {
    std::vector<double> Out;
    auto* M = ObjAs<TPDFStream>(Resolve(C, I->FImageDictionary->FindValueByKeyName("SMask", false)));
    if (!M) return Out;
    const std::string Data = M->GetDecodedStream();
    TPDFDictionary* D = M->Dictionary();
    const int32_t W = D->IntValue("Width", 0), H = D->IntValue("Height", 0);
    const int32_t Bits = D->IntValue("BitsPerComponent", 8);
    double D0 = 0, D1 = 1;
    if (auto* Dec = ObjAs<TPDFArray>(D->FindValueByKeyName("Decode", true))) {
        D0 = ObjAs<TPDFNumeric>(Dec->GetItem(0))->AsDouble();
        D1 = ObjAs<TPDFNumeric>(Dec->GetItem(1))->AsDouble();
    }
    const size_t RowBytes = (size_t(W) * Bits + 7) / 8;
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) {
            const uint8_t B = uint8_t(Data[size_t(Y) * RowBytes + (Bits == 1 ? X / 8 : X)]);
            const double V = Bits == 1 ? ((B >> (7 - X % 8)) & 1) : B / 255.0;
            Out.push_back(D0 + V * (D1 - D0));
        }
    return Out;
}

// ---- DIB kinds under each record ----

struct TRecordCase {
    const char* Name;
    uint32_t Type;
};
const TRecordCase kRecords[] = {{"BITBLT", 76},        {"STRETCHBLT", 77}, {"MASKBLT", 78},
                                {"PLGBLT", 79},        {"STRETCHDIBITS", 81},
                                {"ALPHABLEND", 114},   {"TRANSPARENTBLT", 116}};

TEST(MetafileBitmaps, EveryDibKindUnderEveryBltRecord) {
    const int W = 5, H = 3;
    for (const TRecordCase& Rec : kRecords)
        for (TKind Kind : {k1, k4, k8, kRle8, kRle4, k24, k32}) {
            SCOPED_TRACE(std::string(Rec.Name) + " " + KindName(Kind));
            TBlt B;
            B.Type = Rec.Type;
            B.Dib = MakeDib(Kind, W, H);
            B.CX = W, B.CY = H, B.CXSrc = W, B.CYSrc = H;
            if (Rec.Type == 114) B.Rop = 0x00FF0000;       // constant alpha 255
            if (Rec.Type == 116) B.Rop = 0x00030201;       // a colour the picture lacks
            TRun Run;
            Run.Feed(Build(B));
            const std::string Content = Run.Finish();
            ASSERT_EQ(Run.C.Bitmaps.size(), 1u);
            TPDFImage* I = Run.Image(0);
            ASSERT_NE(I, nullptr);
            EXPECT_EQ(I->Width(), W);
            EXPECT_EQ(I->Height(), H);
            const std::vector<uint32_t> Px = Pixels(I);
            ASSERT_EQ(Px.size(), size_t(W * H)) << DictText(I);
            for (int Y = 0; Y < H; ++Y)
                for (int X = 0; X < W; ++X)
                    EXPECT_EQ(Px[size_t(Y * W + X)], Expected(Kind, X, Y)) << X << "," << Y;
            EXPECT_EQ(DictText(I).find("/Mask"), std::string::npos);
            EXPECT_NE(Content.find("/" + I->Name() + " Do"), std::string::npos) << Content;
            EXPECT_TRUE(BalancedQ(Content)) << Content;
        }
}

// ---- The source rectangle ----

TEST(MetafileBitmaps, CutsTheSourceRectangleWhiteOutsideTheDib) {
    struct TCase {
        int32_t XSrc, YSrc, CX, CY;
        int DibW, DibH;
    } Cases[] = {
        {1, 1, 2, 2, 5, 3},      // inside
        {10, 0, 100, 3, 100, 3},  // right 10 columns beyond the DIB
        {-2, -1, 4, 3, 5, 3},    // before the DIB's top-left corner
        {0, 0, 0, 0, 5, 3},      // no source size: the DIB's
    };
    for (const TCase& T : Cases) {
        SCOPED_TRACE(T.XSrc);
        TBlt B;
        B.Type = 81;
        B.Dib = MakeDib(k24, T.DibW, T.DibH);
        B.XSrc = T.XSrc, B.YSrc = T.YSrc, B.CXSrc = T.CX, B.CYSrc = T.CY;
        TRun Run;
        Run.Feed(Build(B));
        EXPECT_TRUE(BalancedQ(Run.Finish()));
        TPDFImage* I = Run.Image(0);
        ASSERT_NE(I, nullptr);
        const int W = T.CX ? T.CX : T.DibW, H = T.CY ? T.CY : T.DibH;
        ASSERT_EQ(I->Width(), W);
        ASSERT_EQ(I->Height(), H);
        const std::vector<uint32_t> Px = Pixels(I);
        for (int Y = 0; Y < H; ++Y)
            for (int X = 0; X < W; ++X) {
                const int SX = T.XSrc + X, SY = T.YSrc + Y;
                const bool Inside = SX >= 0 && SY >= 0 && SX < T.DibW && SY < T.DibH;
                EXPECT_EQ(Px[size_t(Y * W + X)], Inside ? Expected(k24, SX, SY) : 0xFFFFFFu)
                    << X << "," << Y;
            }
    }
}

// ---- Alpha ----

// A 1 × 2 32-bit DIB: premultiplied (100, 50, 0) at alpha 128, then a
// transparent pixel.
TDib AlphaDib() {
    TDib D;
    D.Info = DibHeader(2, 1, 32);
    TParams P;
    P.U8(0).U8(25).U8(50).U8(128);  // B, G, R, A
    P.U8(0).U8(0).U8(0).U8(0);
    D.Bits = P.Data();
    return D;
}

TEST(MetafileBitmaps, PerPixelAlphaBecomesTheSoftMask) {
    TBlt B;
    B.Type = 114;
    B.Dib = AlphaDib();
    B.CX = 2, B.CY = 1, B.CXSrc = 2, B.CYSrc = 1;
    B.Rop = 0x01FF0000;  // AC_SRC_ALPHA, constant 255
    TRun Run;
    Run.Feed(Build(B));
    EXPECT_TRUE(BalancedQ(Run.Finish()));
    ASSERT_EQ(Run.C.Bitmaps.size(), 2u);  // the image and its mask
    TPDFImage* I = Run.Image(0);
    const std::vector<uint32_t> Px = Pixels(I);
    ASSERT_EQ(Px.size(), 2u);
    // Un-premultiplied: 50 × 255 / 128 and 25 × 255 / 128, rounded.
    EXPECT_EQ(Px[0], 0x003264u);
    const std::vector<double> Mask = SoftMask(Run.C, I);
    ASSERT_EQ(Mask.size(), 2u);
    EXPECT_NEAR(Mask[0], 128 / 255.0, 1e-9);
    EXPECT_EQ(Mask[1], 0);

    // Without AC_SRC_ALPHA the alpha is not used.
    TBlt C = B;
    C.Rop = 0x00FF0000;
    TRun Plain;
    Plain.Feed(Build(C));
    Plain.Finish();
    ASSERT_EQ(Plain.C.Bitmaps.size(), 1u);
    EXPECT_EQ(DictText(Plain.Image(0)).find("/SMask"), std::string::npos);
}

TEST(MetafileBitmaps, EqualConstantAlphasShareOneGraphicsState) {
    TBlt B;
    B.Type = 114;
    B.Dib = MakeDib(k24, 2, 2);
    B.Rop = 0x00800000;  // constant alpha 128
    TRun Run;
    Run.Feed(Build(B));
    Run.Feed(Build(B));
    B.Rop = 0x00400000;
    Run.Feed(Build(B));
    const std::string Content = Run.Finish();
    ASSERT_EQ(Run.C.GSs.size(), 2u);
    auto* G = dynamic_cast<TEMFGraphicState*>(Run.C.GSs[0].get());
    ASSERT_NE(G, nullptr);
    EXPECT_EQ(G->FuncName, "AlphaBlend");
    EXPECT_DOUBLE_EQ(G->Transparency, 128 / 255.0);
    auto* Dict = ObjAs<TPDFDictionary>(Resolve(Run.C, G->GS));
    ASSERT_NE(Dict, nullptr);
    EXPECT_EQ(Dict->StringValue("Type"), "ExtGState");
    EXPECT_DOUBLE_EQ(ObjAs<TPDFNumeric>(Dict->FindValueByKeyName("ca", false))->AsDouble(),
                     128 / 255.0);
    EXPECT_DOUBLE_EQ(ObjAs<TPDFNumeric>(Dict->FindValueByKeyName("CA", false))->AsDouble(),
                     128 / 255.0);
    // Both records of alpha 128 set the same state.
    const std::string Set = "/" + G->GSName + " gs";
    const size_t First = Content.find(Set);
    ASSERT_NE(First, std::string::npos) << Content;
    EXPECT_NE(Content.find(Set, First + 1), std::string::npos) << Content;
    EXPECT_TRUE(BalancedQ(Content));
}

TEST(MetafileBitmaps, AlphaBlendClosesItsLevelWhenTheRecordFails) {
    TBlt B;
    B.Type = 114;
    B.Dib = MakeDib(k24, 4, 4);
    B.Rop = 0x00800000;
    B.BitsOffsetOverride = 0x7FFFFFF0;  // the bits lie outside the record
    TRun Run;
    Run.Feed(Build(B));
    const std::string Content = Run.Finish();
    EXPECT_TRUE(Run.C.Bitmaps.empty());
    EXPECT_NE(Content.find("q"), std::string::npos) << Content;
    EXPECT_TRUE(BalancedQ(Content)) << Content;
}

// ---- Headers ----

TEST(MetafileBitmaps, V5HeaderKeepsItsWholePalette) {
    // A 124-byte header with 256 colours is longer than 1,064 bytes.
    TParams H;
    H.U32(124).I32(2).I32(1).U16(1).U16(8).U32(0).U32(0).I32(0).I32(0).U32(256).U32(0);
    H.Bytes(std::string(124 - 40, '\0'));
    TParams T;
    for (int I = 0; I < 256; ++I) T.U8(uint8_t(I)).U8(0).U8(uint8_t(255 - I)).U8(0);
    TBlt B;
    B.Type = 81;
    B.Dib.Info = H.Data() + T.Data();
    B.Dib.Bits = std::string("\x01\xFF\0\0", 4);
    TRun Run;
    Run.Feed(Build(B));
    Run.Finish();
    ASSERT_EQ(Run.C.Bitmaps.size(), 1u);
    const std::vector<uint32_t> Px = Pixels(Run.Image(0));
    ASSERT_EQ(Px.size(), 2u);
    EXPECT_EQ(Px[0], 0x0100FEu);  // entry 1: blue 1, red 254
    EXPECT_EQ(Px[1], 0xFF0000u);  // entry 255: blue 255, red 0
}

// ---- Recompression ----

TEST(MetafileBitmaps, RecompressesOnlyWhenThePictureAsksForIt) {
    TPDFEngineServices Services;
    int Calls = 0;
    Services.Codecs.EncodeJPEG = [&Calls](const TBitmap&, int32_t) {
        ++Calls;
        return std::string("\xFF\xD8\xFF\xD9", 4);
    };
    // Many colours, larger than 64 × 64: a photo.
    TDib D;
    D.Info = DibHeader(80, 80, 24);
    for (int I = 0; I < 80 * 80; ++I) D.Bits += char(I), D.Bits += char(I / 7), D.Bits += char(I / 31);
    for (bool Recompress : {false, true}) {
        Calls = 0;
        TBlt B;
        B.Dib = D;
        B.CX = 80, B.CY = 80;
        TRun Run;
        Run.C.M.FServices = &Services;
        Run.C.M.FRecompressImages = Recompress;
        Run.Feed(Build(B));
        Run.Finish();
        ASSERT_EQ(Run.C.Bitmaps.size(), 1u);
        EXPECT_EQ(Calls, Recompress ? 1 : 0);
        EXPECT_NE(DictText(Run.Image(0)).find(Recompress ? "/DCTDecode" : "/FlateDecode"),
                  std::string::npos);
    }
}

// ---- Masks ----

// A 1-bit mask DIB of W × H whose set bits are where Set says.
TDib MaskDib(int W, int H, const std::function<bool(int, int)>& Set) {
    TDib D;
    D.Info = DibHeader(W, H, 1) + Table(2);
    for (int Row = H - 1; Row >= 0; --Row) {
        std::string Line((size_t(W) + 7) / 8, '\0');
        for (int X = 0; X < W; ++X)
            if (Set(X, Row)) Line[size_t(X) / 8] |= char(0x80 >> (X % 8));
        while (Line.size() % 4) Line += '\0';
        D.Bits += Line;
    }
    return D;
}

TEST(MetafileBitmaps, MaskShowsTheSourceWhereGdiDoes) {
    const int W = 6, H = 4;
    auto Set = [](int X, int Y) { return (X + Y) % 3 == 0 || X == 5; };
    const TDib Mask = MaskDib(W + 2, H + 1, Set);
    const int XMask = 1, YMask = 1;

    // What the platform's MaskBlt shows: source where the mask's bit is 1,
    // the white destination elsewhere.
    TBitmap Source(W, H, pf24bit), Target(W, H, pf24bit), MaskBits;
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) Source.SetPixel(X, Y, 0x0000FF), Target.SetPixel(X, Y, 0xFFFFFF);
    {
        TStringStream In(std::string("BM") + std::string(4, '\0') + std::string(4, '\0') +
                         std::string("\x3E\0\0\0", 4) + Mask.Info + Mask.Bits);
        MaskBits.LoadFromStream(In);
    }
    HDC Src = CreateCompatibleDC(nullptr), Dst = CreateCompatibleDC(nullptr);
    SelectObject(Src, Source.Handle());
    SelectObject(Dst, Target.Handle());
    ASSERT_TRUE(MaskBlt(Dst, 0, 0, W, H, Src, 0, 0, static_cast<HBITMAP>(MaskBits.Handle()), XMask, YMask,
                        MAKEROP4(SRCCOPY, 0x00AA0029)));
    DeleteDC(Src);
    DeleteDC(Dst);

    for (uint32_t Type : {78u, 79u}) {
        SCOPED_TRACE(Type);
        TBlt B;
        B.Type = Type;
        B.Dib = MakeDib(k24, W, H);
        B.CX = W, B.CY = H, B.CXSrc = W, B.CYSrc = H;
        B.Pts[2] = 10 + W, B.Pts[5] = 20 + H;
        B.Mask = Mask;
        B.XMask = XMask, B.YMask = YMask;
        TRun Run;
        Run.Feed(Build(B));
        EXPECT_TRUE(BalancedQ(Run.Finish()));
        ASSERT_EQ(Run.C.Bitmaps.size(), 2u);
        const std::vector<double> Soft = SoftMask(Run.C, Run.Image(0));
        ASSERT_EQ(Soft.size(), size_t(W * H));
        for (int Y = 0; Y < H; ++Y)
            for (int X = 0; X < W; ++X) {
                const bool Shown = Target.GetPixel(X, Y) == 0x0000FF;
                EXPECT_EQ(Soft[size_t(Y * W + X)], Shown ? 1.0 : 0.0) << X << "," << Y;
            }
    }
}

TEST(MetafileBitmaps, MaskBltWithAnEightBitMaskHasNoMask) {
    TBlt B;
    B.Type = 78;
    B.Dib = MakeDib(k24, 4, 2);
    B.Mask = MakeDib(k8, 4, 2);
    TRun Run;
    Run.Feed(Build(B));
    const std::string Content = Run.Finish();
    ASSERT_EQ(Run.C.Bitmaps.size(), 1u);
    EXPECT_EQ(DictText(Run.Image(0)).find("/SMask"), std::string::npos);
    EXPECT_NE(Content.find(" Do"), std::string::npos);
}

// ---- PLGBLT ----

TEST(MetafileBitmaps, PlgBltWithALevelLowerLeftPointDrawsNothing) {
    for (int32_t X2 : {10, 30}) {
        TBlt B;
        B.Type = 79;
        B.Dib = MakeDib(k24, 4, 2);
        B.Pts[4] = X2, B.Pts[5] = B.Pts[1];  // P2.y = P0.y
        TRun Run;
        Run.Feed(Build(B));
        EXPECT_EQ(Run.Finish(), "");
        EXPECT_TRUE(Run.C.Bitmaps.empty());
    }
    // A sheared parallelogram draws, with finite numbers only.
    TBlt B;
    B.Type = 79;
    B.Dib = MakeDib(k24, 4, 2);
    B.Pts[3] = 25, B.Pts[4] = 15;
    TRun Run;
    Run.Feed(Build(B));
    const std::string Content = Run.Finish();
    EXPECT_NE(Content.find(" Do"), std::string::npos);
    EXPECT_EQ(Content.find("nan"), std::string::npos);
    EXPECT_EQ(Content.find("inf"), std::string::npos);
}

// The image's upper-left, upper-right and lower-left corners land on the
// three points, however the parallelogram is sheared, turned or mirrored.
TEST(MetafileBitmaps, PlgBltCornersLandOnThePoints) {
    struct TCase {
        const char* Name;
        int32_t Pts[6];
    } Cases[] = {
        {"upright", {10, 20, 50, 20, 10, 50}},
        {"sheared both ways", {30, 10, 106, 20, 10, 72}},
        {"a quarter turn", {60, 10, 60, 50, 30, 10}},
        {"an eighth turn", {40, 10, 70, 40, 10, 40}},
        {"mirrored", {50, 20, 10, 20, 50, 50}},
    };
    for (const TCase& T : Cases) {
        SCOPED_TRACE(T.Name);
        TBlt B;
        B.Type = 79;
        B.Dib = MakeDib(k24, 4, 2);
        std::copy(std::begin(T.Pts), std::end(T.Pts), B.Pts);
        TRun Run;
        Run.Feed(Build(B));
        const std::string Content = Run.Finish();
        ASSERT_EQ(Run.C.Bitmaps.size(), 1u);
        EXPECT_TRUE(BalancedQ(Content));
        // The matrices that place the image's unit square, between its
        // level's "q" and the "Do".
        const size_t Do = Content.find(" Do");
        ASSERT_NE(Do, std::string::npos) << Content;
        const size_t Q = Content.rfind("q\n", Do);
        ASSERT_NE(Q, std::string::npos) << Content;
        std::vector<std::array<double, 6>> Cms;
        std::istringstream Lines(Content.substr(Q + 2, Do - Q - 2));
        for (std::string Line; std::getline(Lines, Line);) {
            if (Line.size() < 3 || Line.compare(Line.size() - 3, 3, " cm") != 0) continue;
            std::istringstream In(Line);
            std::array<double, 6> Cm{};
            for (double& V : Cm) ASSERT_TRUE(In >> V) << Line;
            Cms.push_back(Cm);
        }
        ASSERT_FALSE(Cms.empty()) << Content;
        // A point of the unit square on the page: the last matrix first.
        auto Page = [&](double U, double V) {
            for (auto It = Cms.rbegin(); It != Cms.rend(); ++It) {
                const std::array<double, 6>& K = *It;
                const double X = K[0] * U + K[2] * V + K[4], Y = K[1] * U + K[3] * V + K[5];
                U = X, V = Y;
            }
            return std::pair{U, V};
        };
        const TPDFMetafile& M = Run.C.M;
        auto Lands = [&](double U, double V, int I) {
            const double X = T.Pts[2 * I], Y = T.Pts[2 * I + 1];
            const auto [PX, PY] = Page(U, V);
            EXPECT_NEAR(PX, M.MapX(X, Y), 0.01) << "point " << I;
            EXPECT_NEAR(PY, M.MapY(X, Y), 0.01) << "point " << I;
        };
        Lands(0, 1, 0);
        Lands(1, 1, 1);
        Lands(0, 0, 2);
    }
}

// ---- Hostile records ----

TEST(MetafileBitmaps, HostileRecordsMakeNothing) {
    struct TCase {
        const char* Name;
        std::function<void(TBlt&)> Spoil;
    } Cases[] = {
        {"huge declared size with few bits",
         [](TBlt& B) { B.Dib.Info = DibHeader(100000, 100000, 24); }},
        {"huge run-length picture from a few bytes",
         [](TBlt& B) {
             B.Dib.Info = DibHeader(30000, 30000, 8, 1, 4) + Table(16);
             B.Dib.Bits = std::string("\x01\x01\0\x01", 4);
         }},
        {"rows missing", [](TBlt& B) { B.Dib.Bits.resize(B.Dib.Bits.size() / 2); }},
        {"bits outside the record", [](TBlt& B) { B.BitsOffsetOverride = 0xFFFFFFF0u; }},
        {"colour table outside the record",
         [](TBlt& B) {
             B.Dib.Info = DibHeader(2, 2, 8, 0, 0, 200);
             B.Dib.Bits.clear();
         }},
        {"header size unknown", [](TBlt& B) { B.Dib.Info[0] = 7; }},
        {"negative width", [](TBlt& B) { B.Dib.Info = DibHeader(-4, 2, 24); }},
        {"JPEG bits", [](TBlt& B) { B.Dib.Info = DibHeader(4, 2, 0, 4); }},
        {"huge source rectangle", [](TBlt& B) { B.CXSrc = 2000000000, B.CYSrc = 2000000000; }},
    };
    for (uint32_t Type : {77u, 81u}) {
        for (const TCase& T : Cases) {
            SCOPED_TRACE(std::string(T.Name) + " " + std::to_string(Type));
            TBlt B;
            B.Type = Type;
            B.Dib = MakeDib(k24, 4, 2);
            B.CXSrc = 4, B.CYSrc = 2;
            T.Spoil(B);
            TRun Run;
            Run.C.M.FFillColor = 0x123456;  // a fill shows where no bitmap is made
            Run.Feed(Build(B));
            const std::string Content = Run.Finish();
            EXPECT_TRUE(Run.C.Bitmaps.empty());
            EXPECT_TRUE(BalancedQ(Content));
            EXPECT_EQ(Content.find(" Do"), std::string::npos);
        }
    }
    // A mask outside the record skips the record before any image is made.
    TBlt M;
    M.Type = 78;
    M.Dib = MakeDib(k24, 4, 2);
    M.Mask = MaskDib(4, 2, [](int, int) { return true; });
    std::string Rec = Build(M);
    Rec.resize(Rec.size() - 4);
    for (int I = 0; I < 4; ++I) Rec[size_t(4 + I)] = char((Rec.size() >> (8 * I)) & 0xFF);
    TRun Run;
    Run.Feed(Rec);
    Run.Finish();
    EXPECT_TRUE(Run.C.Bitmaps.empty());
}

// ---- Records without a bitmap, colour keys, placement ----

TEST(MetafileBitmaps, FillsByRasterOperation) {
    struct TCase {
        const char* Name;
        uint32_t Type;
        uint32_t Rop;
        TColor Fill;
        bool HasFill;
        const char* Expect;  // the fill's rectangle; empty: nothing drawn
    } Cases[] = {
        {"BITBLT PATINVERT", 76, 0x005A0049, 0x0000FF, true, ""},
        {"BITBLT PATCOPY red brush", 76, 0x00F00021, 0x0000FF, true, "1 0 0 rg"},
        {"BITBLT white brush R 170", 76, 0x00AA0029, 0xFFFFFF, true, ""},
        {"BITBLT white brush R 240", 76, 0x00F00021, 0xFFFFFF, true, "1 1 1 rg"},
        {"BITBLT white brush R 240 no brush", 76, 0x00F00021, 0xFFFFFF, false, ""},
        {"BITBLT black brush R 90", 76, 0x005A0000, 0, true, ""},
        {"BITBLT black brush R 240", 76, 0x00F00021, 0, true, "0 0 0 rg"},
        {"STRETCHBLT black brush R 90", 77, 0x005A0000, 0, false, "re"},
        {"STRETCHBLT white brush R 136", 77, 0x00880000, 0xFFFFFF, false, ""},
        {"STRETCHDIBITS white brush R 238", 81, 0x00EE0000, 0xFFFFFF, false, ""},
        {"STRETCHDIBITS black brush R 90", 81, 0x005A0000, 0, false, "re"},
        {"STRETCHDIBITS other colour R 170", 81, 0x00AA0029, 0x00FF00, false, "re"},
    };
    for (const TCase& T : Cases) {
        SCOPED_TRACE(T.Name);
        TBlt B;
        B.Type = T.Type;
        B.Rop = T.Rop;
        B.NoBitmap = true;
        TRun Run;
        // What selecting the brush does: the model's colour and the
        // painter's.
        Run.C.M.FFillColor = T.Fill;
        Run.C.M.FHasFill = T.HasFill;
        Run.C.M.FPainter->SetFillColor((T.Fill & 0xFF) / 255.0, ((T.Fill >> 8) & 0xFF) / 255.0,
                                       ((T.Fill >> 16) & 0xFF) / 255.0);
        Run.Feed(Build(B));
        const std::string Content = Run.Finish();
        if (*T.Expect == 0) {
            EXPECT_EQ(Content, "");
        } else {
            EXPECT_NE(Content.find(T.Expect), std::string::npos) << Content;
            EXPECT_NE(Content.find(" re"), std::string::npos) << Content;
        }
        EXPECT_TRUE(BalancedQ(Content));
    }
}

TEST(MetafileBitmaps, ColourKeys) {
    struct TCase {
        const char* Name;
        uint32_t Type;
        uint32_t Rop;
        TDib Dib;
        const char* Mask;
    } Cases[] = {
        {"STRETCHBLT SRCAND: white", 77, 0x008800C6, MakeDib(k24, 4, 2),
         "/Mask [ 255 255 255 255 255 255 ]"},
        {"STRETCHBLT MERGEPAINT-like black list: black", 77, 0x00E20000, MakeDib(k24, 4, 2),
         "/Mask [ 0 0 0 0 0 0 ]"},
        {"STRETCHBLT R 170: everything", 77, 0x00AA0029, MakeDib(k24, 4, 2),
         "/Mask [ 0 255 0 255 0 255 ]"},
        {"TRANSPARENTBLT green, indexed image", 116, 0x0000FF00, MakeDib(k24, 4, 2),
         "/Mask [ 1 1 ]"},
    };
    for (const TCase& T : Cases) {
        SCOPED_TRACE(T.Name);
        TBlt B;
        B.Type = T.Type;
        B.Rop = T.Rop;
        B.Dib = T.Dib;
        B.CXSrc = 4, B.CYSrc = 2;
        TRun Run;
        Run.Feed(Build(B));
        Run.Finish();
        ASSERT_EQ(Run.C.Bitmaps.size(), 1u);
        EXPECT_NE(DictText(Run.Image(0)).find(T.Mask), std::string::npos) << DictText(Run.Image(0));
    }
    // An image of many colours keeps RGB samples: the key is (0, 1, 0).
    TBlt B;
    B.Type = 116;
    B.Rop = 0x0000FF00;
    B.Dib.Info = DibHeader(20, 20, 24);
    for (int I = 0; I < 400; ++I) B.Dib.Bits += char(I), B.Dib.Bits += char(I / 3), B.Dib.Bits += char(7);
    TRun Run;
    Run.Feed(Build(B));
    Run.Finish();
    ASSERT_EQ(Run.C.Bitmaps.size(), 1u);
    EXPECT_NE(DictText(Run.Image(0)).find("/Mask [ 0 0 255 255 0 0 ]"), std::string::npos)
        << DictText(Run.Image(0));
}

TEST(MetafileBitmaps, Placement) {
    // STRETCHBLT covers one more unit each way; STRETCHDIBITS of a 100 × 50
    // DIB fills 200 × 100 units with a 100 × 50 image.
    struct TCase {
        uint32_t Type;
        int DibW, DibH;
        int32_t X, Y, CX, CY;
        int32_t PX, PY, PCX, PCY;
    } Cases[] = {
        {77, 4, 2, 10, 20, 40, 30, 11, 21, 41, 31},
        {81, 100, 50, 10, 20, 200, 100, 10, 20, 200, 100},
    };
    for (const TCase& T : Cases) {
        SCOPED_TRACE(T.Type);
        TBlt B;
        B.Type = T.Type;
        B.Dib = MakeDib(k24, T.DibW, T.DibH);
        B.X = T.X, B.Y = T.Y, B.CX = T.CX, B.CY = T.CY;
        B.CXSrc = T.DibW, B.CYSrc = T.DibH;
        TRun Run;
        Run.Feed(Build(B));
        const std::string Content = Run.Finish();
        TPDFImage* I = Run.Image(0);
        ASSERT_NE(I, nullptr);
        EXPECT_EQ(I->Width(), T.DibW);
        EXPECT_EQ(I->Height(), T.DibH);
        const TPDFMetafile& M = Run.C.M;
        const TPDFPainter& P = *M.FPainter;
        const double W = M.MapWidth(T.PCX), H = M.MapHeight(T.PCY);
        const std::string Cm = P.NumberText(W) + P.NumberText(0) + P.NumberText(0) +
                               P.NumberText(H) + P.NumberText(M.MapX(T.PX, T.PY)) +
                               P.NumberText(M.MapY(T.PX, T.PY) - H) + "cm";
        EXPECT_NE(Content.find(Cm), std::string::npos) << Cm << "\n" << Content;
    }
}

}  // namespace
