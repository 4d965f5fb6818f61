// Pictures for the skin drawing tests: pixels held as plain values, and
// the nearest-neighbour stretch, tiling and pasting the drawing routines'
// results are compared against.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/Bitmap.h"
#include "skin/SkinImageUtil.h"

namespace velmo {
namespace skindrawtest {

inline constexpr uint32_t Rgb(int R, int G, int B) {
    return uint32_t(R) | uint32_t(G) << 8 | uint32_t(B) << 16;
}

// Pixels as $00BBGGRR, row by row.
struct TPicture {
    int W = 0, H = 0;
    std::vector<uint32_t> P;
    TPicture(int W_, int H_, uint32_t Fill = 0) : W(W_), H(H_), P(size_t(W_) * size_t(H_), Fill) {}
    explicit TPicture(const TBitmap& B) : TPicture(B.Width(), B.Height()) {
        for (int Y = 0; Y < H; ++Y)
            for (int X = 0; X < W; ++X) P[size_t(Y) * W + X] = uint32_t(B.GetPixel(X, Y));
    }
    bool In(int64_t X, int64_t Y) const { return X >= 0 && Y >= 0 && X < W && Y < H; }
    uint32_t& At(int X, int Y) { return P[size_t(Y) * W + X]; }
    uint32_t At(int X, int Y) const { return P[size_t(Y) * W + X]; }
};

// First differing pixel, or an empty string.
inline std::string Diff(const TPicture& Got, const TPicture& Want) {
    if (Got.W != Want.W || Got.H != Want.H)
        return "size " + std::to_string(Got.W) + "x" + std::to_string(Got.H) + " vs " +
               std::to_string(Want.W) + "x" + std::to_string(Want.H);
    for (int Y = 0; Y < Got.H; ++Y)
        for (int X = 0; X < Got.W; ++X)
            if (Got.At(X, Y) != Want.At(X, Y))
                return "pixel " + std::to_string(X) + "," + std::to_string(Y);
    return "";
}

inline TBitmap ToBitmap(const TPicture& Pic) {
    TBitmap B(Pic.W, Pic.H);
    for (int Y = 0; Y < Pic.H; ++Y)
        for (int X = 0; X < Pic.W; ++X) B.SetPixel(X, Y, TColor(Pic.At(X, Y)));
    return B;
}

// An image whose pixels all differ (and none is magenta).
inline TPicture Strip(int W, int H) {
    TPicture P(W, H);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) P.At(X, Y) = Rgb(X * 5 + 1, Y * 7 + 2, (X * 13 + Y * 3) & 0x7F);
    return P;
}

// Nearest-neighbour stretch of the source box (Sx, Sy, Sw, Sh) onto the
// target box (Dx, Dy, Dw, Dh): target pixel d of an extent of D takes
// source pixel floor((2d + 1)·S / (2D)). Source pixels outside the image
// copy nothing; extents are positive here. Positions may lie far outside
// int (frames far past the strip).
inline void Stretch(TPicture& Dst, int64_t Dx, int64_t Dy, int64_t Dw, int64_t Dh,
                    const TPicture& Src, int64_t Sx, int64_t Sy, int64_t Sw, int64_t Sh) {
    if (Dw <= 0 || Dh <= 0 || Sw <= 0 || Sh <= 0) return;
    for (int64_t Y = 0; Y < Dh; ++Y)
        for (int64_t X = 0; X < Dw; ++X) {
            const int64_t Px = Sx + (2 * X + 1) * Sw / (2 * Dw);
            const int64_t Py = Sy + (2 * Y + 1) * Sh / (2 * Dh);
            if (Src.In(Px, Py) && Dst.In(Dx + X, Dy + Y))
                Dst.At(int(Dx + X), int(Dy + Y)) = Src.At(int(Px), int(Py));
        }
}

// Copies of the source box laid from (Left, Top) while they start inside
// the box's right and bottom, each copied whole.
inline void Tile(TPicture& Dst, int64_t Left, int64_t Top, int64_t Right, int64_t Bottom,
                 const TPicture& Src, int64_t SLeft, int64_t STop, int64_t SRight,
                 int64_t SBottom) {
    const int64_t W = SRight - SLeft, H = SBottom - STop;
    if (W <= 0 || H <= 0) return;
    for (int64_t Y = Top; Y < Bottom; Y += H)
        for (int64_t X = Left; X < Right; X += W)
            Stretch(Dst, X, Y, W, H, Src, SLeft, STop, W, H);
}
inline void Tile(TPicture& Dst, RECT R, const TPicture& Src, RECT S) {
    Tile(Dst, R.left, R.top, R.right, R.bottom, Src, S.left, S.top, S.right, S.bottom);
}

// Pastes Pic at (X, Y), leaving out Key pixels when Transparent.
inline void Paste(TPicture& Dst, int X, int Y, const TPicture& Pic, bool Transparent) {
    for (int Py = 0; Py < Pic.H; ++Py)
        for (int Px = 0; Px < Pic.W; ++Px)
            if (Dst.In(X + Px, Y + Py) && !(Transparent && Pic.At(Px, Py) == SkinKeyColor))
                Dst.At(X + Px, Y + Py) = Pic.At(Px, Py);
}

}  // namespace skindrawtest
}  // namespace velmo
