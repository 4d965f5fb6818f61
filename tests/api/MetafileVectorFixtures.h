// EMF pictures built record by record for the metafile oracles and seeds:
// DIBs of every depth (with RLE), each blt record over them, the mapping
// modes, world transforms, clip regions, hatched and pattern brushes,
// dashed and geometric pens, alpha blends.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/DC.h"
#include "platform/metafile/MetafileRecords.h"
#include "tests/content/MetafileFixtures.h"

namespace vpltest::mf {

using velmo::metafile::TEmfWriter;

// Record types the platform writer has no name for.
enum : uint32_t {
    kSetWindowExtEx = 9,
    kSetWindowOrgEx = 10,
    kSetViewportExtEx = 11,
    kSetViewportOrgEx = 12,
    kSetTextColor = 24,
    kExcludeClipRect = 29,
    kIntersectClipRect = 30,
    kSetWorldTransform = 35,
    kModifyWorldTransform = 36,
    kEllipse = 42,
    kRectangle = 43,
    kBitBlt = 76,
    kStretchBlt = 77,
    kMaskBlt = 78,
    kPlgBlt = 79,
    kSetDIBitsToDevice = 80,
    kPolygon16 = 86,
    kPolyline16 = 87,
    kTransparentBlt = 116,
};

// A DIB as a blt record carries it: the BITMAPINFO (header and colour
// table) and the bits.
struct TDibData {
    std::string Info;
    std::string Bits;
    int32_t Width = 0, Height = 0;
    uint16_t BitCount = 24;
    uint32_t Compression = 0;
};

// The colour index of pixel (X, Y) (top row 0) among Colours: blocks of
// 6 × 6 pixels in a diagonal pattern, so that a picture shifted or
// mirrored shows plainly.
inline int BlockIndex(int X, int Y, int Colours) { return (X / 6 + 2 * (Y / 6)) % Colours; }

inline uint32_t Palette16(int I) {
    static const uint32_t P[16] = {0x000000, 0xFFFFFF, 0xE03020, 0x20A040, 0x2040D0, 0xF0D020,
                                   0x8020A0, 0x20C0D0, 0x804000, 0x808080, 0xF080A0, 0x004060,
                                   0x60E060, 0xC0C0C0, 0x402020, 0xFF8000};
    return P[I & 15];
}

// A run-length encoding of one row of indices: 8-bit (two bytes a run) or
// 4-bit (a run of pixels alternating two nibbles), ending with an end of
// line.
inline void RleRow(std::string& Out, const std::vector<int>& Row, bool Four) {
    size_t X = 0;
    while (X < Row.size()) {
        size_t N = 1;
        while (X + N < Row.size() && Row[X + N] == Row[X] && N < 255) ++N;
        Out.push_back(char(N));
        Out.push_back(char(Four ? (Row[X] << 4 | Row[X]) : Row[X]));
        X += N;
    }
    Out.push_back(0);
    Out.push_back(0);
}

// A DIB of Width × Height pixels in the block pattern. BitCount 1, 4, 8
// (colour table), 24 or 32 (B, G, R and an alpha that fades left to right,
// colours premultiplied); Rle makes 4- and 8-bit DIBs BI_RLE4 / BI_RLE8.
inline TDibData MakeDib(int Width, int Height, uint16_t BitCount, bool Rle = false) {
    TDibData D;
    D.Width = Width;
    D.Height = Height;
    D.BitCount = BitCount;
    D.Compression = Rle ? (BitCount == 8 ? 1u : 2u) : 0u;
    const int Colours = BitCount == 1 ? 2 : BitCount == 4 ? 16 : BitCount == 8 ? 16 : 16;
    std::vector<int> Row(size_t(Width), 0);
    std::string Bits;
    const size_t Stride = ((size_t(Width) * BitCount + 31) / 32) * 4;
    for (int Y = Height - 1; Y >= 0; --Y) {  // bottom row first
        for (int X = 0; X < Width; ++X) Row[size_t(X)] = BlockIndex(X, Y, Colours);
        if (Rle) {
            RleRow(Bits, Row, BitCount == 4);
            continue;
        }
        std::string Line(Stride, '\0');
        for (int X = 0; X < Width; ++X) {
            const int I = Row[size_t(X)];
            switch (BitCount) {
                case 1:
                    if (I) Line[size_t(X / 8)] = char(uint8_t(Line[size_t(X / 8)]) | (0x80 >> (X % 8)));
                    break;
                case 4:
                    Line[size_t(X / 2)] = char(uint8_t(Line[size_t(X / 2)]) | (X % 2 ? I : I << 4));
                    break;
                case 8:
                    Line[size_t(X)] = char(I);
                    break;
                case 24: {
                    const uint32_t C = Palette16(I + 2);
                    Line[size_t(X) * 3] = char(C & 0xFF);
                    Line[size_t(X) * 3 + 1] = char(C >> 8 & 0xFF);
                    Line[size_t(X) * 3 + 2] = char(C >> 16 & 0xFF);
                    break;
                }
                case 32: {
                    const uint32_t C = Palette16(I + 2);
                    const int A = 255 - X * 200 / std::max(1, Width - 1);
                    Line[size_t(X) * 4] = char((C & 0xFF) * A / 255);
                    Line[size_t(X) * 4 + 1] = char((C >> 8 & 0xFF) * A / 255);
                    Line[size_t(X) * 4 + 2] = char((C >> 16 & 0xFF) * A / 255);
                    Line[size_t(X) * 4 + 3] = char(A);
                    break;
                }
            }
        }
        Bits += Line;
    }
    if (Rle) {
        Bits.push_back(0);
        Bits.push_back(1);  // end of bitmap
    }
    D.Bits = Bits;
    const uint32_t Table = BitCount <= 8 ? uint32_t(BitCount == 1 ? 2 : 16) : 0;
    D.Info = DibHeader(Width, Height, BitCount, D.Compression,
                       Rle ? uint32_t(Bits.size()) : 0, Table);
    for (uint32_t I = 0; I < Table; ++I) {
        // 1-bit DIBs are drawn with clear bits black and set bits white
        // whatever their colour table says, so they carry that very table:
        // a reader that honours the table then draws what we draw.
        const uint32_t C = BitCount == 1 ? (I ? 0xFFFFFF : 0x000000) : Palette16(int(I) + 2);
        D.Info.push_back(char(C & 0xFF));
        D.Info.push_back(char(C >> 8 & 0xFF));
        D.Info.push_back(char(C >> 16 & 0xFF));
        D.Info.push_back(0);
    }
    return D;
}

inline bool MaskSet(int Width, int Height, int X, int Y) {
    const int Dx = std::abs(2 * X + 1 - Width) * Height, Dy = std::abs(2 * Y + 1 - Height) * Width;
    return Dx + Dy <= Width * Height;
}

// A 1-bit mask of the DIB's size: set (shown) inside a diamond.
inline TDibData MakeMask(int Width, int Height) {
    TDibData D;
    D.Width = Width;
    D.Height = Height;
    D.BitCount = 1;
    const size_t Stride = ((size_t(Width) + 31) / 32) * 4;
    for (int Y = Height - 1; Y >= 0; --Y) {
        std::string Line(Stride, '\0');
        for (int X = 0; X < Width; ++X) {
            if (MaskSet(Width, Height, X, Y))
                Line[size_t(X / 8)] = char(uint8_t(Line[size_t(X / 8)]) | (0x80 >> (X % 8)));
        }
        D.Bits += Line;
    }
    D.Info = DibHeader(Width, Height, 1, 0, 0, 2);
    D.Info += std::string("\0\0\0\0\xFF\xFF\xFF\0", 8);
    return D;
}

// Identity XFORM.
inline void Identity(TParams& P) { P.F32(1).F32(0).F32(0).F32(1).F32(0).F32(0); }

// The blt records, each drawing Dib into the destination box X, Y, W, H
// (device pixels under the default mapping).
inline std::string BitBlt(int X, int Y, const TDibData& D) {
    TParams P;
    P.Ints({X, Y, X + D.Width - 1, Y + D.Height - 1, X, Y, D.Width, D.Height});
    P.U32(velmo::SRCCOPY).I32(0).I32(0);
    Identity(P);
    P.U32(0xFFFFFF).U32(0);
    const uint32_t Off = 8 + 92;
    P.U32(Off).U32(uint32_t(D.Info.size())).U32(Off + uint32_t(D.Info.size())).U32(uint32_t(D.Bits.size()));
    P.Bytes(D.Info).Bytes(D.Bits);
    return EmfRecord(kBitBlt, P);
}

inline std::string StretchBlt(int X, int Y, int W, int H, const TDibData& D) {
    TParams P;
    P.Ints({X, Y, X + W - 1, Y + H - 1, X, Y, W, H});
    P.U32(velmo::SRCCOPY).I32(0).I32(0);
    Identity(P);
    P.U32(0xFFFFFF).U32(0);
    const uint32_t Off = 8 + 100;
    P.U32(Off).U32(uint32_t(D.Info.size())).U32(Off + uint32_t(D.Info.size())).U32(uint32_t(D.Bits.size()));
    P.I32(D.Width).I32(D.Height);
    P.Bytes(D.Info).Bytes(D.Bits);
    return EmfRecord(kStretchBlt, P);
}

// Source where the mask's bits are set, the destination elsewhere.
inline std::string MaskBlt(int X, int Y, const TDibData& D, const TDibData& Mask) {
    TParams P;
    P.Ints({X, Y, X + D.Width - 1, Y + D.Height - 1, X, Y, D.Width, D.Height});
    P.U32(0xAACC0020).I32(0).I32(0);  // foreground SRCCOPY, background the destination
    Identity(P);
    P.U32(0xFFFFFF).U32(0);
    const uint32_t Off = 8 + 120;
    const uint32_t Bits = Off + uint32_t(D.Info.size());
    const uint32_t MaskOff = Bits + uint32_t(D.Bits.size());
    P.U32(Off).U32(uint32_t(D.Info.size())).U32(Bits).U32(uint32_t(D.Bits.size()));
    P.I32(0).I32(0).U32(0);
    P.U32(MaskOff).U32(uint32_t(Mask.Info.size())).U32(MaskOff + uint32_t(Mask.Info.size()));
    P.U32(uint32_t(Mask.Bits.size()));
    P.Bytes(D.Info).Bytes(D.Bits).Bytes(Mask.Info).Bytes(Mask.Bits);
    return EmfRecord(kMaskBlt, P);
}

// The DIB onto the parallelogram with corners P0 (upper left), P1 (upper
// right) and P2 (lower left); no mask.
inline std::string PlgBlt(std::pair<int, int> P0, std::pair<int, int> P1, std::pair<int, int> P2,
                          const TDibData& D) {
    const int X0 = std::min({P0.first, P1.first, P2.first, P1.first + P2.first - P0.first});
    const int X1 = std::max({P0.first, P1.first, P2.first, P1.first + P2.first - P0.first});
    const int Y0 = std::min({P0.second, P1.second, P2.second, P1.second + P2.second - P0.second});
    const int Y1 = std::max({P0.second, P1.second, P2.second, P1.second + P2.second - P0.second});
    TParams P;
    P.Ints({X0, Y0, X1, Y1, P0.first, P0.second, P1.first, P1.second, P2.first, P2.second});
    P.Ints({0, 0, D.Width, D.Height});
    Identity(P);
    P.U32(0xFFFFFF).U32(0);
    const uint32_t Off = 8 + 132;
    P.U32(Off).U32(uint32_t(D.Info.size())).U32(Off + uint32_t(D.Info.size())).U32(uint32_t(D.Bits.size()));
    P.I32(0).I32(0).U32(0).U32(0).U32(0).U32(0).U32(0);
    P.Bytes(D.Info).Bytes(D.Bits);
    return EmfRecord(kPlgBlt, P);
}

inline std::string SetDIBitsToDevice(int X, int Y, const TDibData& D) {
    TParams P;
    P.Ints({X, Y, X + D.Width - 1, Y + D.Height - 1, X, Y, 0, 0, D.Width, D.Height});
    const uint32_t Off = 8 + 68;
    P.U32(Off).U32(uint32_t(D.Info.size())).U32(Off + uint32_t(D.Info.size())).U32(uint32_t(D.Bits.size()));
    P.U32(0).U32(0).U32(uint32_t(D.Height));
    P.Bytes(D.Info).Bytes(D.Bits);
    return EmfRecord(kSetDIBitsToDevice, P);
}

inline std::string StretchDIBits(int X, int Y, int W, int H, const TDibData& D) {
    TParams P;
    P.Ints({X, Y, X + W - 1, Y + H - 1, X, Y, 0, 0, D.Width, D.Height});
    const uint32_t Off = 8 + 72;
    P.U32(Off).U32(uint32_t(D.Info.size())).U32(Off + uint32_t(D.Info.size())).U32(uint32_t(D.Bits.size()));
    P.U32(0).U32(velmo::SRCCOPY).I32(W).I32(H);
    P.Bytes(D.Info).Bytes(D.Bits);
    return EmfRecord(velmo::metafile::EMR_STRETCHDIBITS, P);
}

// EMR_ALPHABLEND (PerPixel: AC_SRC_ALPHA over a 32-bit DIB, else the
// constant alpha) and EMR_TRANSPARENTBLT (Key: the transparent colour)
// share one layout.
inline std::string BlendRecord(uint32_t Type, uint32_t Blend, int X, int Y, int W, int H,
                               const TDibData& D) {
    TParams P;
    P.Ints({X, Y, X + W - 1, Y + H - 1, X, Y, W, H});
    P.U32(Blend).I32(0).I32(0);
    Identity(P);
    P.U32(0xFFFFFF).U32(0);
    const uint32_t Off = 8 + 100;
    P.U32(Off).U32(uint32_t(D.Info.size())).U32(Off + uint32_t(D.Info.size())).U32(uint32_t(D.Bits.size()));
    P.I32(D.Width).I32(D.Height);
    P.Bytes(D.Info).Bytes(D.Bits);
    return EmfRecord(Type, P);
}
inline std::string AlphaBlend(int X, int Y, int W, int H, const TDibData& D, int ConstantAlpha,
                              bool PerPixel) {
    // BLENDFUNCTION: AC_SRC_OVER, flags 0, the constant alpha, AC_SRC_ALPHA.
    const uint32_t Blend = uint32_t(ConstantAlpha & 0xFF) << 16 | (PerPixel ? 1u << 24 : 0u);
    return BlendRecord(velmo::metafile::EMR_ALPHABLEND, Blend, X, Y, W, H, D);
}
inline std::string TransparentBlt(int X, int Y, int W, int H, const TDibData& D, uint32_t Key) {
    return BlendRecord(kTransparentBlt, Key, X, Y, W, H, D);
}

inline std::string Rect(uint32_t Type, int L, int T, int R, int B) {
    TParams P;
    P.Ints({L, T, R, B});
    return EmfRecord(Type, P);
}
inline std::string PointRecord(uint32_t Type, int X, int Y) {
    TParams P;
    P.Ints({X, Y});
    return EmfRecord(Type, P);
}
inline std::string Poly16(uint32_t Type, const std::vector<std::pair<int, int>>& Points) {
    int X0 = 1 << 30, Y0 = 1 << 30, X1 = -(1 << 30), Y1 = -(1 << 30);
    for (auto [X, Y] : Points)
        X0 = std::min(X0, X), Y0 = std::min(Y0, Y), X1 = std::max(X1, X), Y1 = std::max(Y1, Y);
    TParams P;
    P.Ints({X0, Y0, X1, Y1}).U32(uint32_t(Points.size()));
    for (auto [X, Y] : Points) P.I16(int16_t(X)).I16(int16_t(Y));
    return EmfRecord(Type, P);
}
inline std::string Polygon16(const std::vector<std::pair<int, int>>& Points) {
    return Poly16(kPolygon16, Points);
}
inline std::string XForm(uint32_t Type, float M11, float M12, float M21, float M22, float Dx, float Dy,
                         uint32_t Mode = 0) {
    TParams P;
    P.F32(M11).F32(M12).F32(M21).F32(M22).F32(Dx).F32(Dy);
    if (Type == kModifyWorldTransform) P.U32(Mode);
    return EmfRecord(Type, P);
}

// Writes the raw records into the writer.
inline void Put(TEmfWriter& W, const std::string& Rec) {
    const uint32_t Type = uint32_t(uint8_t(Rec[0])) | uint32_t(uint8_t(Rec[1])) << 8 |
                          uint32_t(uint8_t(Rec[2])) << 16 | uint32_t(uint8_t(Rec[3])) << 24;
    W.Record(Type, std::string_view(Rec).substr(8));
}

// One EMF of a named kind.
// Reference: the same picture in records the second reader draws (empty:
// the file itself). LibreOffice leaves EMR_MASKBLT, EMR_PLGBLT,
// EMR_SETDIBITSTODEVICE, EMR_TRANSPARENTBLT, hatched and pattern brushes,
// region and excluded clips undrawn; their references hold the pixels
// those records make, computed here, as an alpha-blended 32-bit DIB, or
// the shapes already clipped, or the hatch lines as lines; EMR_PLGBLT's
// reference is the raster itself (Raster), see BltFixtures. The stretching
// blts' references are computed too: LibreOffice smooths what it
// stretches, which the PDF readers do not.
inline const std::string kNoReference = "none";
struct TEmfFixture {
    std::string Name;
    std::string Emf;
    std::string Reference;
    // When not empty, the reference raster itself, computed here: one
    // 0xRRGGBB a pixel of the frame at one unit a pixel, row by row.
    std::vector<uint32_t> Raster{};
    int RasterWidth = 0, RasterHeight = 0;
};

// The COLORREF (0x00BBGGRR) of a colour written 0xRRGGBB.
inline uint32_t ColorRef(uint32_t C) { return (C & 0xFF) << 16 | (C & 0xFF00) | (C >> 16 & 0xFF); }

// The colour (0xRRGGBB) pixel (X, Y) of MakeDib's DIB shows when drawn
// without blending (a 32-bit DIB's colours are premultiplied).
inline uint32_t DibColour(uint16_t BitCount, int Width, int X, int Y) {
    if (BitCount == 1) return BlockIndex(X, Y, 2) ? 0xFFFFFF : 0x000000;
    const uint32_t C = Palette16(BlockIndex(X, Y, 16) + 2);
    if (BitCount != 32) return C;
    const uint32_t A = uint32_t(255 - X * 200 / std::max(1, Width - 1));
    return ((C >> 16 & 0xFF) * A / 255) << 16 | ((C >> 8 & 0xFF) * A / 255) << 8 | (C & 0xFF) * A / 255;
}

// A 32-bit DIB of premultiplied pixels from Pixel(X, Y) -> (shown, colour).
template <class F>
inline TDibData PixelDib(int Width, int Height, F Pixel) {
    TDibData D;
    D.Width = Width;
    D.Height = Height;
    D.BitCount = 32;
    for (int Y = Height - 1; Y >= 0; --Y)
        for (int X = 0; X < Width; ++X) {
            const auto [Shown, C] = Pixel(X, Y);
            D.Bits.push_back(char(Shown ? (C & 0xFF) : 0));
            D.Bits.push_back(char(Shown ? (C >> 8 & 0xFF) : 0));
            D.Bits.push_back(char(Shown ? (C >> 16 & 0xFF) : 0));
            D.Bits.push_back(char(Shown ? 255 : 0));
        }
    D.Info = DibHeader(Width, Height, 32);
    return D;
}

// Every blt record over DIBs of 1, 4 (plain and RLE), 8 (plain and RLE),
// 24 and 32 bits: one picture a record, one cell a DIB.
inline std::vector<TEmfFixture> BltFixtures() {
    struct TKind {
        uint16_t Bits;
        bool Rle;
    };
    const TKind Kinds[] = {{1, false}, {4, false}, {4, true}, {8, false}, {8, true}, {24, false}, {32, false}};
    constexpr int DW = 48, DH = 36, CW = 110, CH = 90;
    const TDibData Mask = MakeMask(DW, DH);
    std::vector<TEmfFixture> Out;
    for (const char* Name : {"bitblt", "stretchblt", "maskblt", "plgblt", "setdibitstodevice",
                             "stretchdibits", "alphablend", "transparentblt"}) {
        const std::string N = Name;
        // LibreOffice stretches even a one-to-one DIB by a pixel each way
        // and smooths it, which shifts the sheared edges of EMR_PLGBLT by
        // a pixel or two: that picture's reference is the raster itself,
        // computed below.
        const bool Computed = N != "bitblt" && N != "plgblt";
        TEmfFixture Fixture{"blt-" + N, "", ""};
        for (int Pass = 0; Pass < (Computed ? 2 : 1); ++Pass) {
            const bool Ref = Pass == 1;
            // 480 × 192 pixels: a frame of whole points (360 × 144), so a
            // logical unit is one pixel of the 96-DPI render and the
            // bitmaps' edges fall on whole pixels, where readers that
            // snap an image to pixels and readers that smooth its edges
            // agree.
            static_assert(4 * CW + 10 <= 480 && 2 * CH + 10 <= 192);
            TEmfWriter W(480, 192);
            if (N == "plgblt") {
                Fixture.RasterWidth = 480, Fixture.RasterHeight = 192;
                Fixture.Raster.assign(size_t(480 * 192), 0xFFFFFF);
            }
            // A grey ground under every cell, so what the blt leaves shows.
            const uint32_t Ground = W.CreateBrush(false, 0xB0B0B0);
            W.Select(Ground);
            W.Select(velmo::metafile::StockObjectFlag | velmo::NULL_PEN);
            for (int I = 0; I < 7; ++I) {
                const int X = 10 + (I % 4) * CW, Y = 10 + (I / 4) * CH;
                Put(W, Rect(kRectangle, X - 4, Y - 4, X + 2 * DW + 4, Y + 2 * DH + 4));
                if (!Fixture.Raster.empty())
                    for (int V = Y - 4; V < Y + 2 * DH + 4; ++V)
                        for (int U = X - 4; U < X + 2 * DW + 4; ++U)
                            Fixture.Raster[size_t(V * 480 + U)] = 0xB0B0B0;
            }
            for (int I = 0; I < 7; ++I) {
                const uint16_t Bits = Kinds[I].Bits;
                const TDibData D = MakeDib(DW, DH, Bits, Kinds[I].Rle);
                const int X = 10 + (I % 4) * CW, Y = 10 + (I / 4) * CH;
                const std::pair<int, int> P0{X + 20, Y}, P1{X + 2 * DW, Y + 10}, P2{X, Y + 2 * DH - 10};
                if (Ref && N == "maskblt") {
                    Put(W, AlphaBlend(X, Y, DW, DH, PixelDib(DW, DH, [&](int U, int V) {
                        return std::pair{MaskSet(DW, DH, U, V), DibColour(Bits, DW, U, V)};
                    }), 255, true));
                } else if (Ref && N == "setdibitstodevice") {
                    // The converter leaves EMR_SETDIBITSTODEVICE undrawn:
                    // the grey ground stays.
                } else if (Ref && N == "alphablend" && Bits == 32) {
                    // The premultiplied pixels over the grey ground, as a
                    // blend adds them; the second reader multiplies such
                    // colours by their alpha once more and draws them too
                    // dark.
                    Put(W, AlphaBlend(X, Y, 2 * DW, 2 * DH, PixelDib(DW, DH, [&](int U, int V) {
                        const uint32_t C = DibColour(Bits, DW, U, V);
                        const uint32_t A = uint32_t(255 - U * 200 / std::max(1, DW - 1));
                        auto Over = [&](int Shift) {
                            return std::min(255u, (C >> Shift & 0xFF) + (255 - A) * 0xB0 / 255) << Shift;
                        };
                        return std::pair{true, Over(16) | Over(8) | Over(0)};
                    }), 255, true));
                } else if (Ref && N == "alphablend") {
                    Put(W, AlphaBlend(X, Y, 2 * DW, 2 * DH, D, 128, false));
                } else if (Ref && (N == "stretchblt" || N == "stretchdibits" || N == "transparentblt")) {
                    // The second reader smooths a stretched bitmap, the PDF
                    // readers take the nearest sample: the reference holds
                    // the stretched pixels themselves, drawn one to one,
                    // in the box the record asks for. EMR_STRETCHBLT
                    // covers one more unit each way, from one unit right
                    // and down.
                    const int Grow = N == "stretchblt" ? 1 : 0;
                    const int BX = X + Grow, BY = Y + Grow, BW = 2 * DW + Grow, BH = 2 * DH + Grow;
                    const uint32_t Key = Bits == 1 ? 0x000000 : Palette16(2);
                    Put(W, AlphaBlend(BX, BY, BW, BH, PixelDib(BW, BH, [&](int U, int V) {
                        const uint32_t C = DibColour(Bits, DW, (2 * U + 1) * DW / (2 * BW),
                                                     (2 * V + 1) * DH / (2 * BH));
                        return std::pair{N != "transparentblt" || C != Key, C};
                    }), 255, true));
                } else if (N == "bitblt") {
                    Put(W, BitBlt(X, Y, D));
                } else if (N == "stretchblt") {
                    Put(W, StretchBlt(X, Y, 2 * DW, 2 * DH, D));
                } else if (N == "maskblt") {
                    Put(W, MaskBlt(X, Y, D, Mask));
                } else if (N == "plgblt") {
                    Put(W, PlgBlt(P0, P1, P2, D));
                    // The source's corners land on P0, P1 and P2; each
                    // pixel shows the source pixel under its centre.
                    const double Ax = P1.first - P0.first, Ay = P1.second - P0.second;
                    const double Bx = P2.first - P0.first, By = P2.second - P0.second;
                    const double Det = Ax * By - Ay * Bx;
                    for (int V = 0; V < 192; ++V)
                        for (int U = 0; U < 480; ++U) {
                            const double Px = U + 0.5 - P0.first, Py = V + 0.5 - P0.second;
                            const double S = (Px * By - Py * Bx) / Det,
                                         T = (Ax * Py - Ay * Px) / Det;
                            if (S >= 0 && S < 1 && T >= 0 && T < 1)
                                Fixture.Raster[size_t(V * 480 + U)] =
                                    DibColour(Bits, DW, int(S * DW), int(T * DH));
                        }
                } else if (N == "setdibitstodevice") {
                    Put(W, SetDIBitsToDevice(X, Y, D));
                } else if (N == "stretchdibits") {
                    Put(W, StretchDIBits(X, Y, 2 * DW, 2 * DH, D));
                } else if (N == "alphablend") {
                    Put(W, AlphaBlend(X, Y, 2 * DW, 2 * DH, D, Bits == 32 ? 255 : 128, Bits == 32));
                } else if (N == "transparentblt") {
                    Put(W, TransparentBlt(X, Y, 2 * DW, 2 * DH, D,
                                          ColorRef(Bits == 1 ? 0x000000 : Palette16(2))));
                }
            }
            W.Select(velmo::metafile::StockObjectFlag | velmo::WHITE_BRUSH);
            W.Delete(Ground);
                    (Ref ? Fixture.Reference : Fixture.Emf) = W.Finish();
        }
        Out.push_back(std::move(Fixture));
    }
    return Out;
}

// Each mapping mode draws a filled rectangle and an ellipse in a cell of
// its own, the cell's origin set through the viewport origin.
inline TEmfFixture MapModeFixture() {
    TEmfWriter W(4 * 120 + 10, 2 * 110 + 10);
    const uint32_t Fill = W.CreateBrush(false, 0x3060D0);
    const uint32_t Pen = W.CreatePen(velmo::PS_SOLID, 0, 0x000000);
    W.Select(Fill);
    W.Select(Pen);
    for (int Mode = 1; Mode <= 8; ++Mode) {
        const int X = 10 + ((Mode - 1) % 4) * 120, Y = 10 + ((Mode - 1) / 4) * 110;
        W.Simple(velmo::metafile::EMR_SAVEDC);
        W.Value(velmo::metafile::EMR_SETMAPMODE, uint32_t(Mode));
        // 100 × 80 pixels in each mode's units (y up in the fixed modes).
        int UW = 100, UH = 80;
        switch (Mode) {
            case 2: UW = 265, UH = -212; break;    // 0.1 mm
            case 3: UW = 2646, UH = -2117; break;  // 0.01 mm
            case 4: UW = 104, UH = -83; break;     // 0.01 in
            case 5: UW = 1042, UH = -833; break;   // 0.001 in
            case 6: UW = 1500, UH = -1200; break;  // twips
            case 7:
            case 8:
                Put(W, PointRecord(kSetWindowExtEx, 1000, Mode == 7 ? 800 : 2000));
                Put(W, PointRecord(kSetViewportExtEx, 100, 80));
                UW = 1000, UH = Mode == 7 ? 800 : 2000;
                break;
        }
        Put(W, PointRecord(kSetViewportOrgEx, X, Y));
        Put(W, Rect(kRectangle, 0, 0, UW, UH / 2));
        Put(W, Rect(kEllipse, UW / 4, UH / 2, UW * 3 / 4, UH));
        W.Value(velmo::metafile::EMR_RESTOREDC, uint32_t(-1));
    }
    W.Select(velmo::metafile::StockObjectFlag | 7);
    W.Select(velmo::metafile::StockObjectFlag | 0);
    W.Delete(Fill);
    W.Delete(Pen);
    return {"mapmodes", W.Finish(), ""};
}

// Set, left- and right-multiplied world transforms: rotation, scale and
// shear of the same square and triangle.
inline TEmfFixture TransformFixture() {
    TEmfWriter W(420, 160);
    const uint32_t Fill = W.CreateBrush(false, 0x20A040);
    W.Select(Fill);
    // The picture starts with no pen to draw with until it selects one.
    W.Select(velmo::metafile::StockObjectFlag | 7 /*BLACK_PEN*/);
    struct TStep {
        float M[6];
        uint32_t Mode;  // 0: set
    };
    const TStep Steps[] = {
        {{1, 0, 0, 1, 20, 20}, 0},
        {{0.866f, 0.5f, -0.5f, 0.866f, 140, 20}, 0},
        {{1.5f, 0, 0, 0.8f, 0, 0}, 2},  // left-multiplied: scale in the rotated frame
        {{1, 0, 0.6f, 1, 250, 30}, 0},
        {{1, 0, 0, 1, 0, 60}, 3},  // right-multiplied: moved down in device space
    };
    for (const TStep& S : Steps) {
        if (S.Mode == 0)
            Put(W, XForm(kSetWorldTransform, S.M[0], S.M[1], S.M[2], S.M[3], S.M[4], S.M[5]));
        else
            Put(W, XForm(kModifyWorldTransform, S.M[0], S.M[1], S.M[2], S.M[3], S.M[4], S.M[5], S.Mode));
        // A rectangle record keeps its sides upright under a turned or
        // sheared transform (only its corner moves), so the square is a
        // polygon, which turns with it.
        Put(W, Polygon16({{0, 0}, {50, 0}, {50, 40}, {0, 40}}));
        Put(W, Polygon16({{60, 0}, {110, 0}, {85, 40}}));
    }
    Put(W, XForm(kModifyWorldTransform, 1, 0, 0, 1, 0, 0, 1));
    W.Select(velmo::metafile::StockObjectFlag | 0);
    W.Delete(Fill);
    return {"transforms", W.Finish(), ""};
}

// Clip regions: a region of two rectangles, an intersected and an
// excluded rectangle, a clip path, each over the same stripes.
inline TEmfFixture ClipFixture() {
    TEmfFixture Fixture{"clips", "", ""};
    for (int Pass = 0; Pass < 2; ++Pass) {
        const bool Ref = Pass == 1;
        TEmfWriter W(440, 140);
        const uint32_t Fill = W.CreateBrush(false, 0xD03020);
        W.Select(Fill);
        W.Select(velmo::metafile::StockObjectFlag | velmo::NULL_PEN);
        // The stripes, each cut by Keep(L, T, R, B) into what stays.
        auto Stripes = [&](int X, auto Keep) {
            for (int I = 0; I < 5; ++I) Keep(X, 10 + I * 24, X + 100, 22 + I * 24);
        };
        auto Whole = [&](int L, int T, int R, int B) { Put(W, Rect(kRectangle, L, T, R, B)); };
        auto Within = [&](int L, int T, int R, int B, int CL, int CT, int CR, int CB) {
            L = std::max(L, CL), T = std::max(T, CT), R = std::min(R, CR), B = std::min(B, CB);
            if (L < R && T < B) Put(W, Rect(kRectangle, L, T, R, B));
        };
        const std::vector<velmo::RECT> Two = {{10, 10, 60, 60}, {40, 70, 100, 130}};
        if (Ref) {
            Stripes(10, [&](int L, int T, int R, int B) {
                for (const velmo::RECT& C : Two) Within(L, T, R, B, C.left, C.top, C.right, C.bottom);
            });
        } else {
            W.ClipRegion(&Two);
            Stripes(10, Whole);
            W.ClipRegion(nullptr);
        }
        W.Simple(velmo::metafile::EMR_SAVEDC);
        Put(W, Rect(kIntersectClipRect, 130, 30, 210, 110));
        Stripes(120, Whole);
        W.Value(velmo::metafile::EMR_RESTOREDC, uint32_t(-1));
        if (Ref) {
            // The converter does not cut excluded rectangles out of the
            // clip: the stripes stay whole.
            Stripes(230, Whole);
        } else {
            W.Simple(velmo::metafile::EMR_SAVEDC);
            Put(W, Rect(kExcludeClipRect, 250, 40, 300, 100));
            Stripes(230, Whole);
            W.Value(velmo::metafile::EMR_RESTOREDC, uint32_t(-1));
        }
        W.Simple(velmo::metafile::EMR_SAVEDC);
        W.Simple(velmo::metafile::EMR_BEGINPATH);
        // The clip path is an ellipse of four Bézier curves: the converter
        // paints an ellipse record at once, even inside a path bracket.
        {
            constexpr double K = 0.5523;
            const int CX = 385, CY = 70, RX = 45, RY = 55;
            const int KX = int(std::lround(K * RX)), KY = int(std::lround(K * RY));
            W.Points(2 /*EMR_POLYBEZIER*/, {{CX + RX, CY},
                                            {CX + RX, CY + KY},
                                            {CX + KX, CY + RY},
                                            {CX, CY + RY},
                                            {CX - KX, CY + RY},
                                            {CX - RX, CY + KY},
                                            {CX - RX, CY},
                                            {CX - RX, CY - KY},
                                            {CX - KX, CY - RY},
                                            {CX, CY - RY},
                                            {CX + KX, CY - RY},
                                            {CX + RX, CY - KY},
                                            {CX + RX, CY}});
        }
        W.Simple(velmo::metafile::EMR_ENDPATH);
        W.Value(velmo::metafile::EMR_SELECTCLIPPATH, 5 /*RGN_COPY*/);
        Stripes(335, Whole);
        W.Value(velmo::metafile::EMR_RESTOREDC, uint32_t(-1));
        W.Select(velmo::metafile::StockObjectFlag | velmo::WHITE_BRUSH);
        W.Delete(Fill);
            (Ref ? Fixture.Reference : Fixture.Emf) = W.Finish();
    }
    return Fixture;
}

// The six hatches, opaque and transparent, and DIB pattern brushes of 1
// and 24 bits.
inline TEmfFixture BrushFixture() {
    TEmfWriter W(440, 170);
    W.Value(velmo::metafile::EMR_SETBKCOLOR, 0xA0F0F0);
    W.Select(velmo::metafile::StockObjectFlag | 8);
    for (int Hatch = 0; Hatch < 6; ++Hatch)
        for (int Opaque = 0; Opaque < 2; ++Opaque) {
            W.Value(velmo::metafile::EMR_SETBKMODE, Opaque ? velmo::OPAQUE : velmo::TRANSPARENT);
            const uint32_t B = W.CreateHatchBrush(uint32_t(Hatch), 0x802000);
            W.Select(B);
            const int X = 10 + Hatch * 70, Y = 10 + Opaque * 50;
            Put(W, Rect(kRectangle, X, Y, X + 60, Y + 40));
            W.Select(velmo::metafile::StockObjectFlag | 0);
            W.Delete(B);
        }
    for (int I = 0; I < 2; ++I) {
        const TDibData D = MakeDib(8, 8, I ? 24 : 1);
        velmo::metafile::TDib Dib;
        Dib.Width = D.Width;
        Dib.Height = D.Height;
        Dib.BitCount = D.BitCount;
        Dib.Header = D.Info;
        Dib.Bits = D.Bits;
        const uint32_t B = W.CreateDibPatternBrush(Dib);
        W.Select(B);
        Put(W, Rect(kRectangle, 10 + I * 210, 115, 200 + I * 210, 160));
        W.Select(velmo::metafile::StockObjectFlag | 0);
        W.Delete(B);
    }
    // LibreOffice fills hatched brushes solid and leaves pattern brushes
    // out, and the hatch lines' phase is the converter's to choose: no
    // reference raster, the page is checked by qpdf and its content.
    return {"brushes", W.Finish(), kNoReference};
}

// Cosmetic dash styles and geometric pens of each cap, join and a user
// style, on lines and a zigzag.
// The converter gives the built-in dash styles fixed lengths that do not
// grow with the pen's width, so the geometric pens here are solid or of
// a user style, whose lengths are logical units. The second reader draws
// a user style solid: its reference draws the dashes one by one.
inline TEmfFixture PenFixture() {
    TEmfFixture Fixture{"pens", "", ""};
    for (int Pass = 0; Pass < 2; ++Pass) {
        const bool Ref = Pass == 1;
        TEmfWriter W(420, 220);
        W.Value(velmo::metafile::EMR_SETBKMODE, velmo::TRANSPARENT);
        W.Select(velmo::metafile::StockObjectFlag | velmo::NULL_BRUSH);
        int Y = 15;
        // The cosmetic lines run through the middle of a pixel row (half
        // pixels under a mapping of two units a pixel): a line along the
        // border of two rows is drawn by one PDF reader over both at half
        // strength, by another in one row. The second reader takes a
        // whole coordinate for the middle of a pixel, and rounds half
        // pixels down the page: its reference names the row itself.
        W.Simple(velmo::metafile::EMR_SAVEDC);
        W.Value(velmo::metafile::EMR_SETMAPMODE, 8 /*MM_ANISOTROPIC*/);
        Put(W, PointRecord(kSetWindowExtEx, 2, 2));
        Put(W, PointRecord(kSetViewportExtEx, 1, 1));
        for (int Style = velmo::PS_DASH; Style <= velmo::PS_DASHDOTDOT; ++Style, Y += 15) {
            // The converter gives the built-in dashes lengths of a few
            // thousandths of the form, finer than a pixel: a reader draws
            // such a line as a whole line, which the reference draws.
            const uint32_t P = W.CreatePen(uint32_t(Ref ? velmo::PS_SOLID : Style), 2, 0x000080);
            W.Select(P);
            W.Point(velmo::metafile::EMR_MOVETOEX, 20, 2 * Y + (Ref ? 0 : 1));
            W.Point(velmo::metafile::EMR_LINETO, 820, 2 * Y + (Ref ? 0 : 1));
            W.Select(velmo::metafile::StockObjectFlag | 7);
            W.Delete(P);
        }
        W.Value(velmo::metafile::EMR_RESTOREDC, uint32_t(-1));
        const uint32_t Geo[] = {
            velmo::PS_GEOMETRIC | velmo::PS_SOLID | velmo::PS_ENDCAP_FLAT | velmo::PS_JOIN_MITER,
            velmo::PS_GEOMETRIC | velmo::PS_SOLID | velmo::PS_ENDCAP_ROUND | velmo::PS_JOIN_ROUND,
            velmo::PS_GEOMETRIC | velmo::PS_SOLID | velmo::PS_ENDCAP_SQUARE | velmo::PS_JOIN_BEVEL,
        };
        Y += 10;
        for (uint32_t Style : Geo) {
            const uint32_t P = W.ExtCreatePen(Style, 8, 0x206020);
            W.Select(P);
            Put(W, Poly16(kPolyline16, {{20, Y}, {120, Y}, {150, Y + 22}, {180, Y}, {400, Y}}));
            W.Select(velmo::metafile::StockObjectFlag | 7);
            W.Delete(P);
            Y += 36;
        }
        const std::vector<uint32_t> User = {18, 6, 6, 6};
        const uint32_t Flat = velmo::PS_GEOMETRIC | velmo::PS_ENDCAP_FLAT | velmo::PS_JOIN_MITER;
        const uint32_t P = Ref ? W.ExtCreatePen(Flat | velmo::PS_SOLID, 6, 0x206020)
                               : W.ExtCreatePen(Flat | velmo::PS_USERSTYLE, 6, 0x206020, User);
        W.Select(P);
        if (Ref) {
            for (int X = 20, I = 0; X < 400; X += int(User[size_t(I)]), I = (I + 1) % 4)
                if (I % 2 == 0) {
                    W.Point(velmo::metafile::EMR_MOVETOEX, X, Y);
                    W.Point(velmo::metafile::EMR_LINETO, std::min(400, X + int(User[size_t(I)])), Y);
                }
        } else {
            W.Point(velmo::metafile::EMR_MOVETOEX, 20, Y);
            W.Point(velmo::metafile::EMR_LINETO, 400, Y);
        }
        W.Select(velmo::metafile::StockObjectFlag | 7);
        W.Delete(P);
        (Ref ? Fixture.Reference : Fixture.Emf) = W.Finish();
    }
    return Fixture;
}

// Every fixture of our own records.
inline std::vector<TEmfFixture> RecordFixtures() {
    std::vector<TEmfFixture> All = BltFixtures();
    All.push_back(MapModeFixture());
    All.push_back(TransformFixture());
    All.push_back(ClipFixture());
    All.push_back(BrushFixture());
    All.push_back(PenFixture());
    return All;
}

}  // namespace vpltest::mf
