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
    bool In(int X, int Y) const { return X >= 0 && Y >= 0 && X < W && Y < H; }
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
// copy nothing; extents are positive here.
inline void Stretch(TPicture& Dst, int Dx, int Dy, int Dw, int Dh, const TPicture& Src, int Sx,
                    int Sy, int Sw, int Sh) {
    if (Dw <= 0 || Dh <= 0 || Sw <= 0 || Sh <= 0) return;
    for (int Y = 0; Y < Dh; ++Y)
        for (int X = 0; X < Dw; ++X) {
            const int Px = Sx + int((2 * int64_t(X) + 1) * Sw / (2 * int64_t(Dw)));
            const int Py = Sy + int((2 * int64_t(Y) + 1) * Sh / (2 * int64_t(Dh)));
            if (Src.In(Px, Py) && Dst.In(Dx + X, Dy + Y)) Dst.At(Dx + X, Dy + Y) = Src.At(Px, Py);
        }
}

// Copies of the source box laid from (Left, Top) while they start inside
// the box's right and bottom, each copied whole.
inline void Tile(TPicture& Dst, RECT R, const TPicture& Src, RECT S) {
    const int W = S.right - S.left, H = S.bottom - S.top;
    if (W <= 0 || H <= 0) return;
    for (int Y = R.top; Y < R.bottom; Y += H)
        for (int X = R.left; X < R.right; X += W)
            Stretch(Dst, X, Y, W, H, Src, S.left, S.top, W, H);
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
