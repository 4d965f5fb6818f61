// WMF playback into EMF: the frame from the placeable box, WMF object slots
// mapped to EMF handles, each record kind written as its EMF record, and
// damaged records left out. Also the platform metafile's two loading roads.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/files/Stream.h"
#include "platform/metafile/Metafile.h"
#include "platform/metafile/MetafileReader.h"
#include "platform/metafile/MetafileRecords.h"
#include "tests/platform/WmfFixtures.h"

namespace wmftoemf_test {

using namespace velmo;
using namespace velmo::metafile;
using vpltest::TWmfBuilder;

struct TRec {
    uint32_t Type;
    std::string Bytes;
    int32_t I32(size_t At) const {
        TByteReader R(Bytes, At);
        return R.I32();
    }
    int16_t I16(size_t At) const {
        TByteReader R(Bytes, At);
        return R.I16();
    }
};

std::vector<TRec> Records(const std::string& Emf) {
    std::vector<TRec> Out;
    EnumerateEmf(Emf, [&](const TEmfRecord& R) {
        Out.push_back({R.Type, std::string(R.Bytes)});
        return true;
    });
    return Out;
}

// The records after the playback's own opening (map mode, window and
// viewport), without the end record.
std::vector<TRec> Drawn(const std::string& Emf) {
    std::vector<TRec> All = Records(Emf);
    if (All.size() < 7) return {};
    return std::vector<TRec>(All.begin() + 6, All.end() - 1);
}

// 2 × 1 inches at 1440 units per inch.
TWmfBuilder Twips() { return TWmfBuilder(0, 0, 2880, 1440, 1440); }

TEST(WmfToEmf, FrameFromPlaceableBox) {
    struct TCase {
        int16_t L, T, R, B;
        uint16_t Inch;
        int32_t FrameR, FrameB, DevW, DevH;
    } Cases[] = {
        {0, 0, 2880, 1440, 1440, 5079, 2539, 192, 96},         // twips
        {100, 200, 1100, 700, 1000, 2539, 1269, 96, 48},       // an origin off 0
        {-500, -500, 500, 500, 96, 26457, 26457, 1000, 1000},  // pixels
    };
    for (const TCase& C : Cases) {
        const std::string Emf = PlayWmfToEmf(TWmfBuilder(C.L, C.T, C.R, C.B, C.Inch).Finish());
        ASSERT_FALSE(Emf.empty());
        TMetafileInfo Info;
        ASSERT_TRUE(ReadMetafileInfo(Emf, Info));
        EXPECT_EQ(Info.Frame[0], 0);
        EXPECT_EQ(Info.Frame[1], 0);
        EXPECT_EQ(Info.Frame[2], C.FrameR) << C.Inch;
        EXPECT_EQ(Info.Frame[3], C.FrameB) << C.Inch;
        EXPECT_EQ(Info.Bounds[2], C.DevW - 1);
        EXPECT_EQ(Info.Bounds[3], C.DevH - 1);
        // The reference device is 96 DPI.
        TByteReader Dev(Emf, 72);
        const int32_t Px = Dev.I32(), PxY = Dev.I32(), Mm = Dev.I32();
        (void)PxY;
        EXPECT_NEAR(Px / (Mm / 25.4), 96.0, 0.1);
        // The box becomes the window, under MM_ANISOTROPIC, onto the frame.
        const std::vector<TRec> R = Records(Emf);
        ASSERT_GE(R.size(), 6u);
        EXPECT_EQ(R[1].Type, 17u);
        EXPECT_EQ(R[1].I32(8), 8);
        EXPECT_EQ(R[2].Type, 10u);
        EXPECT_EQ(R[2].I32(8), C.L);
        EXPECT_EQ(R[2].I32(12), C.T);
        EXPECT_EQ(R[3].Type, 9u);
        EXPECT_EQ(R[3].I32(8), C.R - C.L);
        EXPECT_EQ(R[3].I32(12), C.B - C.T);
        EXPECT_EQ(R[5].Type, 11u);
        EXPECT_EQ(R[5].I32(8), C.DevW);
        EXPECT_EQ(R[5].I32(12), C.DevH);
        EXPECT_TRUE(ValidateEmf(Emf));
    }
}

TEST(WmfToEmf, RefusesWhatHasNoBox) {
    EXPECT_TRUE(PlayWmfToEmf(TWmfBuilder(0, 0, 0, 100, 96).Finish()).empty());
    EXPECT_TRUE(PlayWmfToEmf(TWmfBuilder(10, 10, 5, 100, 96).Finish()).empty());
    EXPECT_TRUE(PlayWmfToEmf(TWmfBuilder(0, 0, 100, 100, 0).Finish()).empty());
    // A WMF without the placeable header has no size.
    const std::string Placeable = TWmfBuilder(0, 0, 100, 100, 96).Finish();
    EXPECT_TRUE(PlayWmfToEmf(Placeable.substr(22)).empty());
    EXPECT_TRUE(PlayWmfToEmf("not a metafile").empty());
}

// Objects go to the lowest free WMF slot; a region takes a slot but is no
// EMF object; EMF handles follow the slots.
TEST(WmfToEmf, HandleSlots) {
    TWmfBuilder W = Twips();
    W.Words(0x02FA, {0, 1, 0, 0xFF, 0});                        // pen: slot 0
    W.Words(0x02FC, {0, 0xFF00, 0, 0});                         // brush: slot 1
    W.Words(0x02FC, {0, 0x00FF, 0, 0});                         // brush: slot 2
    W.Words(0x01F0, {1});                                       // slot 1 free
    W.Words(0x06FF, {0, 6, 0, 0, 0, 0, 0, 0, 10, 10, 20, 20});  // region: slot 1
    W.Words(0x02FA, {0, 2, 0, 0, 0});                           // pen: slot 3
    W.Words(0x01F0, {1});                                       // region gone: slot 1 free
    W.Words(0x02FC, {1, 0, 0, 0});                              // hollow brush: slot 1
    W.Words(0x012D, {3});                                       // select pen of slot 3
    W.Words(0x012D, {1});                                       // select brush of slot 1
    W.Words(0x012D, {7});                                       // an empty slot: left out
    const std::string Emf = PlayWmfToEmf(W.Finish());
    std::vector<std::pair<uint32_t, int32_t>> Seen;
    for (const TRec& R : Drawn(Emf)) Seen.push_back({R.Type, R.I32(8)});
    const std::vector<std::pair<uint32_t, int32_t>> Want = {{38, 1}, {39, 2}, {39, 3}, {40, 2},
                                                            {38, 4}, {39, 2}, {37, 4}, {37, 2}};
    EXPECT_EQ(Seen, Want);
    TByteReader H(Emf, 56);
    EXPECT_GE(H.U16(), 5);
    EXPECT_TRUE(ValidateEmf(Emf));
}

TEST(WmfToEmf, RecordKinds) {
    struct TCase {
        const char* Name;
        uint16_t Function;
        std::vector<int32_t> Words;
        uint32_t Type;
        // Fields of the EMF record: byte offset and the 32-bit value there.
        std::vector<std::pair<size_t, int32_t>> Fields;
    } Cases[] = {
        {"polygon",
         0x0324,
         {3, 1, 2, 30, 4, 5, 60},
         86,
         {{8, 1}, {12, 2}, {16, 30}, {20, 60}, {24, 3}, {28, 1 | 2 << 16}, {32, 30 | 4 << 16}}},
        {"polyline", 0x0325, {2, -1, 2, 3, 4}, 87, {{24, 2}, {28, int32_t(0xFFFF | 2 << 16)}}},
        {"polypolygon",
         0x0538,
         {2, 3, 2, 0, 0, 9, 0, 9, 9, 1, 1, 2, 2},
         91,
         {{24, 2}, {28, 5}, {32, 3}, {36, 2}, {40, 0}, {52, 1 | 1 << 16}}},
        {"rectangle", 0x041B, {40, 30, 20, 10}, 43, {{8, 10}, {12, 20}, {16, 30}, {20, 40}}},
        {"ellipse", 0x0418, {40, 30, 20, 10}, 42, {{8, 10}, {12, 20}, {16, 30}, {20, 40}}},
        {"roundrect", 0x061C, {6, 5, 40, 30, 20, 10}, 44, {{8, 10}, {20, 40}, {24, 5}, {28, 6}}},
        {"arc",
         0x0817,
         {8, 7, 6, 5, 40, 30, 20, 10},
         45,
         {{8, 10}, {20, 40}, {24, 5}, {28, 6}, {32, 7}, {36, 8}}},
        {"chord", 0x0830, {8, 7, 6, 5, 40, 30, 20, 10}, 46, {{24, 5}}},
        {"pie", 0x081A, {8, 7, 6, 5, 40, 30, 20, 10}, 47, {{36, 8}}},
        {"moveto", 0x0214, {20, 10}, 27, {{8, 10}, {12, 20}}},
        {"lineto", 0x0213, {-20, 10}, 54, {{8, 10}, {12, -20}}},
        {"setpixel", 0x041F, {0x00FF, 0x0012, 20, 10}, 15, {{8, 10}, {12, 20}, {16, 0x1200FF}}},
        {"text colour", 0x0209, {0x3456, 0x0012}, 24, {{8, 0x123456}}},
        {"background colour", 0x0201, {0x3456, 0x0012}, 25, {{8, 0x123456}}},
        {"background mode", 0x0102, {2, 0}, 18, {{8, 2}}},
        {"fill mode", 0x0106, {2}, 19, {{8, 2}}},
        {"raster op", 0x0104, {13}, 20, {{8, 13}}},
        {"stretch mode", 0x0107, {3}, 21, {{8, 3}}},
        {"text align", 0x012E, {24}, 22, {{8, 24}}},
        {"window origin", 0x020B, {-20, 10}, 10, {{8, 10}, {12, -20}}},
        {"window extent", 0x020C, {200, 100}, 9, {{8, 100}, {12, 200}}},
        {"scale window", 0x0410, {4, 3, 2, 1}, 32, {{8, 1}, {12, 2}, {16, 3}, {20, 4}}},
        {"save", 0x001E, {}, 33, {}},
        {"intersect clip", 0x0416, {40, 30, 20, 10}, 30, {{8, 10}, {12, 20}, {16, 30}, {20, 40}}},
        {"exclude clip", 0x0415, {40, 30, 20, 10}, 29, {{8, 10}, {20, 40}}},
        {"offset clip", 0x0220, {-2, 3}, 26, {{8, 3}, {12, -2}}},
        {"flood fill", 0x0419, {0xFF, 0, 20, 10}, 53, {{8, 10}, {12, 20}, {16, 0xFF}, {20, 0}}},
        {"pattern blt",
         0x061D,
         {0x0021, 0x00F0, 40, 30, 20, 10},
         76,
         {{24, 10}, {28, 20}, {32, 30}, {36, 40}, {40, 0x00F00021}, {88, 0}}},
    };
    for (const TCase& C : Cases) {
        TWmfBuilder W = Twips();
        W.Words(C.Function, C.Words);
        const std::vector<TRec> R = Drawn(PlayWmfToEmf(W.Finish()));
        ASSERT_EQ(R.size(), 1u) << C.Name;
        EXPECT_EQ(R[0].Type, C.Type) << C.Name;
        for (const auto& [At, Value] : C.Fields)
            EXPECT_EQ(R[0].I32(At), Value) << C.Name << " @" << At;
    }
}

// Map mode and viewport records leave the mapping onto the frame alone.
TEST(WmfToEmf, MappingStaysOnTheFrame) {
    TWmfBuilder W = Twips();
    W.Words(0x0103, {1});       // MM_TEXT
    W.Words(0x020E, {50, 50});  // viewport extent
    W.Words(0x020D, {5, 5});    // viewport origin
    W.Words(0x020C, {0, 100});  // a zero window extent: nothing
    W.Words(0x020B, {7, 3});
    W.Words(0x020F, {1, 2});  // offset: the origin becomes 5, 8
    const std::vector<TRec> R = Drawn(PlayWmfToEmf(W.Finish()));
    ASSERT_EQ(R.size(), 2u);
    EXPECT_EQ(R[0].Type, 10u);
    EXPECT_EQ(R[1].Type, 10u);
    EXPECT_EQ(R[1].I32(8), 5);
    EXPECT_EQ(R[1].I32(12), 8);
}

TEST(WmfToEmf, TextThroughTheAnsiCodePage) {
    TWmfBuilder W = Twips();
    // TEXTOUT "Caf\xE9\x80" at 10, 20.
    W.Record(0x0521, std::string("\x05\x00"
                                 "Caf\xE9\x80\x00"
                                 "\x14\x00\x0A\x00",
                                 12));
    // EXTTEXTOUT "ab" at 1, 2, clipped to a box, with advances 7 and 9.
    W.Record(0x0A32, std::string("\x02\x00\x01\x00\x02\x00\x04\x00"
                                 "\x00\x00\x00\x00\x64\x00\x32\x00"
                                 "ab\x07\x00\x09\x00",
                                 22));
    const std::vector<TRec> R = Drawn(PlayWmfToEmf(W.Finish()));
    ASSERT_EQ(R.size(), 2u);
    const TRec& T = R[0];
    EXPECT_EQ(T.Type, 84u);
    EXPECT_EQ(T.I32(36), 10);
    EXPECT_EQ(T.I32(40), 20);
    ASSERT_EQ(T.I32(44), 5);
    const size_t S = size_t(T.I32(48));
    const std::u16string Want = u"Caf\u00E9\u20AC";
    for (size_t I = 0; I < Want.size(); ++I)
        EXPECT_EQ(char16_t(uint16_t(T.I16(S + 2 * I))), Want[I]);
    EXPECT_EQ(T.I32(72), 0);  // no advances
    const TRec& E = R[1];
    EXPECT_EQ(E.Type, 84u);
    EXPECT_EQ(E.I32(36), 1);
    EXPECT_EQ(E.I32(40), 2);
    EXPECT_EQ(E.I32(52), 4);    // ETO_CLIPPED
    EXPECT_EQ(E.I32(64), 100);  // the box's right
    const size_t Dx = size_t(E.I32(72));
    ASSERT_NE(Dx, 0u);
    EXPECT_EQ(E.I32(Dx), 7);
    EXPECT_EQ(E.I32(Dx + 4), 9);
}

TEST(WmfToEmf, FontRecord) {
    TWmfBuilder W = Twips();
    std::string P("\xF0\xFF\x00\x00\x84\x03\x00\x00\xBC\x02\x01\x00\x00\x00\x00\x00\x00\x00", 18);
    P += std::string("Arial\0", 6);
    W.Record(0x02FB, P);
    const std::vector<TRec> R = Drawn(PlayWmfToEmf(W.Finish()));
    ASSERT_EQ(R.size(), 1u);
    EXPECT_EQ(R[0].Type, 82u);
    EXPECT_EQ(R[0].I32(8), 1);              // slot 0
    EXPECT_EQ(R[0].I32(12), -16);           // height
    EXPECT_EQ(R[0].I32(20), 900);           // escapement
    EXPECT_EQ(R[0].I32(28), 700);           // weight
    EXPECT_EQ(uint8_t(R[0].Bytes[32]), 1);  // italic
    std::u16string Face;
    for (size_t At = 40; R[0].I16(At) != 0 && At < 104; At += 2) Face += char16_t(R[0].I16(At));
    EXPECT_EQ(Face, u"Arial");
}

// A 2 × 2 24-bit DIB.
std::string PackedDib() {
    TByteWriter B;
    B.U32(40), B.I32(2), B.I32(2), B.U16(1), B.U16(24), B.U32(0), B.U32(16);
    B.I32(0), B.I32(0), B.U32(0), B.U32(0);
    for (int I = 0; I < 16; ++I) B.U8(uint8_t(I * 10));
    return std::move(B.Data());
}

TEST(WmfToEmf, BltsBecomeStretchDIBits) {
    struct TCase {
        const char* Name;
        uint16_t Function;
        std::vector<int32_t> Words;  // before the DIB
        int32_t XDst, YDst, CxDst, CyDst, XSrc, YSrc, CxSrc, CySrc;
    } Cases[] = {
        // ROP, usage, src h, src w, y src, x src, dst h, dst w, y dst, x dst
        {"stretchdib",
         0x0F43,
         {0x0020, 0x00CC, 0, 2, 2, 0, 0, 40, 30, 20, 10},
         10,
         20,
         30,
         40,
         0,
         0,
         2,
         2},
        // ROP, y src, x src, h, w, y dst, x dst
        {"dibbitblt", 0x0940, {0x0020, 0x00CC, 1, 0, 1, 2, 7, 5}, 5, 7, 2, 1, 0, 1, 2, 1},
        // ROP, src h, src w, y src, x src, dst h, dst w, y dst, x dst
        {"dibstretchblt", 0x0B41, {0x0020, 0x00CC, 2, 2, 0, 0, 9, 8, 7, 6}, 6, 7, 8, 9, 0, 0, 2, 2},
        // usage, scans, start, y dib, x dib, h, w, y dst, x dst
        {"setdibtodev", 0x0D33, {0, 2, 0, 0, 0, 2, 2, 4, 3}, 3, 4, 2, 2, 0, 0, 2, 2},
    };
    for (const TCase& C : Cases) {
        TByteWriter P;
        for (int32_t V : C.Words) P.U16(uint16_t(V));
        P.Bytes(PackedDib());
        TWmfBuilder W = Twips();
        W.Record(C.Function, P.Data());
        const std::vector<TRec> R = Drawn(PlayWmfToEmf(W.Finish()));
        ASSERT_EQ(R.size(), 1u) << C.Name;
        const TRec& S = R[0];
        EXPECT_EQ(S.Type, 81u) << C.Name;
        EXPECT_EQ(S.I32(24), C.XDst) << C.Name;
        EXPECT_EQ(S.I32(28), C.YDst) << C.Name;
        EXPECT_EQ(S.I32(72), C.CxDst) << C.Name;
        EXPECT_EQ(S.I32(76), C.CyDst) << C.Name;
        EXPECT_EQ(S.I32(32), C.XSrc) << C.Name;
        EXPECT_EQ(S.I32(36), C.YSrc) << C.Name;
        EXPECT_EQ(S.I32(40), C.CxSrc) << C.Name;
        EXPECT_EQ(S.I32(44), C.CySrc) << C.Name;
        EXPECT_EQ(S.I32(68), 0x00CC0020) << C.Name;
        // The bitmap: the 40-byte header and 16 bytes of bits, inside.
        const uint32_t OffBmi = uint32_t(S.I32(48)), CbBmi = uint32_t(S.I32(52));
        const uint32_t OffBits = uint32_t(S.I32(56)), CbBits = uint32_t(S.I32(60));
        EXPECT_EQ(CbBmi, 40u) << C.Name;
        EXPECT_EQ(CbBits, 16u) << C.Name;
        ASSERT_LE(OffBits + CbBits, S.Bytes.size());
        EXPECT_EQ(S.Bytes.substr(OffBmi, CbBmi), PackedDib().substr(0, 40));
        EXPECT_EQ(S.Bytes.substr(OffBits, CbBits), PackedDib().substr(40));
    }
}

// Pattern brushes, palettes, 16-bit device bitmaps and blts without a
// bitmap.
TEST(WmfToEmf, BrushPaletteAndDeviceBitmapRecords) {
    TWmfBuilder W = Twips();
    {
        TByteWriter P;  // DIB pattern brush: style BS_DIBPATTERNPT, DIB_RGB_COLORS
        P.U16(6), P.U16(0);
        P.Bytes(PackedDib());
        W.Record(0x0142, P.Data());
    }
    {
        TByteWriter P;  // pattern brush of a 1-bit 8 × 2 device bitmap
        P.U16(0), P.U16(8), P.U16(2), P.U16(2), P.U8(1), P.U8(1), P.U32(0);
        for (int I = 0; I < 18; ++I) P.U8(0);
        P.U16(0x00F0), P.U16(0x000F);
        W.Record(0x01F9, P.Data());
    }
    W.Words(0x00F7, {0x0300, 2, 0x00FF, 0, 0xFF00, 0});  // palette of 2
    W.Words(0x0234, {2});
    W.Words(0x0035, {});
    {
        TByteWriter P;  // BITBLT of a 1-bit 8 × 2 device bitmap
        for (int32_t V : {0x0020, 0x00CC, 0, 0, 2, 8, 30, 20}) P.U16(uint16_t(V));
        P.U16(0), P.U16(8), P.U16(2), P.U16(2), P.U8(1), P.U8(1);
        P.U16(0x00F0), P.U16(0x000F);
        W.Record(0x0922, P.Data());
    }
    // STRETCHBLT without a bitmap: ROP, src h, w, y, x, reserved, dst h, w, y, x.
    W.Words(0x0B23, {0x0021, 0x00F0, 1, 1, 0, 0, 0, 40, 30, 20, 10});
    const std::vector<TRec> R = Drawn(PlayWmfToEmf(W.Finish()));
    ASSERT_EQ(R.size(), 7u);
    EXPECT_EQ(R[0].Type, 94u);
    EXPECT_EQ(R[0].I32(8), 1);
    EXPECT_EQ(R[0].I32(12), 0);   // DIB_RGB_COLORS
    EXPECT_EQ(R[0].I32(20), 40);  // the header
    EXPECT_EQ(R[0].I32(28), 16);  // the bits
    EXPECT_EQ(R[1].Type, 93u);    // a monochrome brush
    EXPECT_EQ(R[1].I32(8), 2);
    EXPECT_EQ(R[1].I32(32 + 14), 1);  // 1 bit per pixel
    EXPECT_EQ(R[2].Type, 49u);
    EXPECT_EQ(R[2].I32(8), 3);
    EXPECT_EQ(R[2].I16(14), 2);
    EXPECT_EQ(R[3].Type, 48u);
    EXPECT_EQ(R[3].I32(8), 3);
    EXPECT_EQ(R[4].Type, 52u);
    EXPECT_EQ(R[5].Type, 81u);
    EXPECT_EQ(R[5].I32(24), 20);  // x
    EXPECT_EQ(R[5].I32(28), 30);  // y
    EXPECT_EQ(R[5].I32(72), 8);
    EXPECT_EQ(R[5].I32(76), 2);
    // The rows, bottom first, padded to 4 bytes.
    const size_t Bits = size_t(R[5].I32(56));
    EXPECT_EQ(uint8_t(R[5].Bytes[Bits]), 0x0F);
    EXPECT_EQ(uint8_t(R[5].Bytes[Bits + 4]), 0xF0);
    EXPECT_EQ(R[6].Type, 76u);
    EXPECT_EQ(R[6].I32(24), 10);
    EXPECT_EQ(R[6].I32(32), 30);
    EXPECT_EQ(R[6].I32(36), 40);
    EXPECT_EQ(R[6].I32(40), 0x00F00021);
}

// A region selected as the clip is written in device pixels; filled, in
// logical units with its brush's handle.
TEST(WmfToEmf, Regions) {
    TWmfBuilder W = Twips();
    W.Words(0x02FC, {0, 0xFF, 0, 0});  // brush: slot 0
    // Region of one scan from y 144 to 288 with x 0 to 1440: slot 1.
    W.Words(0x06FF, {0, 6, 0, 0, 0, 1, 0, 0, 0, 1440, 288, 2, 144, 288, 0, 1440, 2});
    W.Words(0x012C, {1});
    W.Words(0x0228, {1, 0});
    W.Words(0x012C, {5});  // no such region: clipping ends
    const std::vector<TRec> R = Drawn(PlayWmfToEmf(W.Finish()));
    ASSERT_EQ(R.size(), 4u);
    EXPECT_EQ(R[1].Type, 75u);
    EXPECT_EQ(R[1].I32(12), 5);  // RGN_COPY
    // 1440 twips are 96 pixels, 144 are 9.6.
    EXPECT_EQ(R[1].I32(16 + 32), 0);
    EXPECT_EQ(R[1].I32(20 + 32), 10);
    EXPECT_EQ(R[1].I32(24 + 32), 96);
    EXPECT_EQ(R[1].I32(28 + 32), 19);
    EXPECT_EQ(R[2].Type, 71u);
    EXPECT_EQ(R[2].I32(28), 1);              // the brush of slot 0
    EXPECT_EQ(R[2].I32(32 + 32 + 8), 1440);  // logical units
    EXPECT_EQ(R[3].Type, 75u);
    EXPECT_EQ(R[3].I32(8), 0);
}

// A record too short for what it announces is left out; the records after
// it play.
TEST(WmfToEmf, DamagedRecordsAreLeftOut) {
    TWmfBuilder W = Twips();
    W.Words(0x0324, {100, 1, 2});  // 100 points announced, 1 there
    W.Words(0x041B, {1, 2});       // a rectangle of two words
    W.Words(0x02FA, {0});          // a pen cut off still takes its slot
    W.Words(0x02FA, {0, 1, 0, 0, 0});
    W.Words(0x0213, {20, 10});
    const std::vector<TRec> R = Drawn(PlayWmfToEmf(W.Finish()));
    ASSERT_EQ(R.size(), 2u);
    EXPECT_EQ(R[0].Type, 38u);
    EXPECT_EQ(R[0].I32(8), 2);  // slot 1
    EXPECT_EQ(R[1].Type, 54u);
}

// One of every kind the playback writes, with objects.
std::string EveryKindWmf() {
    TWmfBuilder W = Twips();
    W.Words(0x02FA, {0, 1, 0, 0xFF, 0});
    W.Words(0x02FC, {0, 0xFF00, 0, 0});
    W.Words(0x06FF, {0, 6, 0, 0, 0, 1, 0, 0, 0, 1440, 288, 2, 144, 288, 0, 1440, 2});
    W.Words(0x012D, {0});
    W.Words(0x012C, {2});
    W.Words(0x0228, {2, 1});
    W.Words(0x0324, {3, 1, 2, 30, 4, 5, 60});
    W.Words(0x0538, {2, 3, 2, 0, 0, 9, 0, 9, 9, 1, 1, 2, 2});
    W.Words(0x0817, {8, 7, 6, 5, 40, 30, 20, 10});
    W.Record(0x0A32, std::string("\x02\x00\x01\x00\x02\x00\x04\x00"
                                 "\x00\x00\x00\x00\x64\x00\x32\x00"
                                 "ab\x07\x00\x09\x00",
                                 22));
    TByteWriter P;
    for (int32_t V : {0x0020, 0x00CC, 0, 2, 2, 0, 0, 40, 30, 20, 10}) P.U16(uint16_t(V));
    P.Bytes(PackedDib());
    W.Record(0x0F43, P.Data());
    W.Words(0x001E, {});
    W.Words(0x0127, {-1});
    return W.Finish();
}

TEST(WmfToEmf, DamagedFilesNeverCrashThePlayback) {
    const std::string Good = EveryKindWmf();
    ASSERT_GT(Drawn(PlayWmfToEmf(Good)).size(), 10u);
    std::mt19937 Rng(46);
    for (int I = 0; I < 3000; ++I) {
        std::string Bad = Good;
        const int Changes = 1 + int(Rng() % 4);
        for (int K = 0; K < Changes; ++K) Bad[22 + Rng() % (Bad.size() - 22)] = char(Rng());
        if (I % 7 == 0) Bad.resize(22 + Rng() % (Bad.size() - 22));
        const std::string Emf = PlayWmfToEmf(Bad);
        if (!Emf.empty()) {
            EXPECT_TRUE(EnumerateEmf(Emf, [](const TEmfRecord&) { return true; }));
        }
        TMetafile M;
        M.LoadForConversion(Bad);
    }
}

// A region of many rectangles filled again and again: what the playback
// writes stays bounded.
TEST(WmfToEmf, OutputIsBounded) {
    TWmfBuilder W = Twips();
    W.Words(0x02FC, {0, 0, 0, 0});
    std::vector<int32_t> Region = {0, 6, 0, 0, 0, 1, 0, 0, 0, 30000, 10, 0, 0, 10};
    Region[11] = 8000;  // one scan of 4,000 rectangles
    for (int I = 0; I < 4000; ++I) Region.push_back(I * 2), Region.push_back(I * 2 + 1);
    Region.push_back(8000);
    W.Words(0x06FF, Region);
    for (int I = 0; I < 5000; ++I) W.Words(0x0228, {1, 0});
    const std::string Wmf = W.Finish();
    const std::string Emf = PlayWmfToEmf(Wmf);
    ASSERT_FALSE(Emf.empty());
    EXPECT_LE(Emf.size(), std::max<size_t>(size_t(17) << 20, Wmf.size() * 17));
    EXPECT_TRUE(EnumerateEmf(Emf, [](const TEmfRecord&) { return true; }));
}

TEST(PlatformMetafile, LoadedWmfHoldsItsEmf) {
    const std::string Wmf = Twips().Words(0x0213, {20, 10}).Finish();
    TMetafile M;
    TStringStream In(Wmf);
    ASSERT_TRUE(M.LoadFromStream(In));
    EXPECT_FALSE(M.Enhanced());
    EXPECT_EQ(M.Width(), 192);
    EXPECT_EQ(M.Height(), 96);
    EXPECT_EQ(M.MMWidth(), 5080);
    EXPECT_EQ(M.MMHeight(), 2540);
    EXPECT_EQ(DetectMetafile(M.Data()), TMetafileKind::Emf);
    // It saves as a WMF again.
    TMemoryStream Out;
    M.SaveToStream(Out);
    EXPECT_EQ(DetectMetafile(Out.Bytes()), TMetafileKind::Wmf);
}

TEST(PlatformMetafile, ConversionLoadingNeedsOnlyTheFraming) {
    TEmfWriter W(100, 50);
    W.Record(EMR_POLYLINETO, std::string(20, '\xFF'));  // a count far past its record
    W.Point(EMR_LINETO, 5, 5);
    const std::string Emf = W.Finish();
    ASSERT_FALSE(ValidateEmf(Emf));
    TMetafile M;
    TStringStream In(Emf);
    EXPECT_FALSE(M.LoadFromStream(In));
    ASSERT_TRUE(M.LoadForConversion(Emf));
    EXPECT_TRUE(M.Enhanced());
    EXPECT_EQ(M.Data(), Emf);
    EXPECT_EQ(M.Width(), 100);
    EXPECT_EQ(M.MMWidth(), FrameFromPixels(100) + 1);
    EXPECT_FALSE(M.EmfPlusOnly());
    EXPECT_FALSE(M.LoadForConversion("junk"));
    EXPECT_TRUE(M.Data().empty());

    TEmfPlusWriter Plus(40, 30);
    ASSERT_TRUE(M.LoadForConversion(Plus.Finish()));
    EXPECT_TRUE(M.EmfPlusOnly());
}

}  // namespace wmftoemf_test
