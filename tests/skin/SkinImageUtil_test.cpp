// Pixel and colour helpers of the skinning layer: colour mixing and
// saturation, the gradient cache and clipped gradient fills, the key colour,
// mirror, flip and rotations.
#include "skin/SkinImageUtil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "platform/gdi/DC.h"
#include "platform/ui/Window.h"

namespace velmo {
namespace imageutiltest {

constexpr uint32_t Rgb(int R, int G, int B) {
    return uint32_t(R) | uint32_t(G) << 8 | uint32_t(B) << 16;
}

// A bitmap whose every pixel has its own colour.
TBitmap Numbered(int W, int H, TPixelFormat Format = pf24bit) {
    TBitmap B(W, H, Format);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X)
            B.SetPixel(X, Y, TColor(Rgb(10 + X * 20, 5 + Y * 30, X * 3 + Y)));
    return B;
}

TBitmap Filled(int W, int H, uint32_t C) {
    TBitmap B(W, H);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) B.SetPixel(X, Y, TColor(C));
    return B;
}

TEST(SkinImageUtil, Table) {
    const uint32_t SysFace = 0xFF00000F;
    const uint32_t Face = GetSysColor(15) & 0xFFFFFF;

    // Colour mixing: per cent below weight 100, per mille from 100 on.
    struct TMix {
        uint32_t C1, C2;
        int Weight;
        uint32_t Want;
    };
    const TMix Mixes[] = {
        {Rgb(128, 128, 128), 0, 150, Rgb(19, 19, 19)},               // 15 % of 128, rounded
        {Rgb(10, 20, 30), Rgb(200, 100, 50), 0, Rgb(200, 100, 50)},  // weight 0: the second
        {Rgb(255, 255, 255), 0, 100, Rgb(26, 26, 26)},               // 100 is 10 %, not all of C1
        {Rgb(200, 100, 0), Rgb(100, 0, 255), 50, Rgb(150, 50, 128)},
        {Rgb(255, 0, 0), Rgb(0, 0, 255), 999, Rgb(255, 0, 0)},
        {SysFace, SysFace, 50, Face},                       // system colours looked up
        {Rgb(255, 255, 255), 0, 2000, Rgb(255, 255, 255)},  // no carry into the next channel
        {0, Rgb(255, 255, 255), -100, Rgb(255, 255, 255)},
    };
    for (const TMix& M : Mixes)
        EXPECT_EQ(MixColors(M.C1, M.C2, M.Weight), M.Want)
            << std::hex << M.C1 << " " << M.C2 << " " << std::dec << M.Weight;

    struct TSat {
        uint32_t C;
        int Want;
    };
    const TSat Sats[] = {
        {Rgb(255, 0, 0), 255},   {Rgb(100, 50, 50), 200}, {Rgb(200, 200, 200), 0},
        {Rgb(159, 0, 159), 200}, {Rgb(160, 0, 0), 255},   {Rgb(255, 128, 128), 127},
        {Rgb(170, 170, 167), 5},  // 4.5 rounds up
    };
    for (const TSat& S : Sats) EXPECT_EQ(ColorSaturation(S.C), S.Want) << std::hex << S.C;

    // Gradient tables: rounding of rising and falling channels, one colour.
    struct TGrad {
        int N;
        uint32_t First, Last;
        std::vector<uint32_t> Want;
    };
    const TGrad Grads[] = {
        {3, 0, Rgb(255, 0, 0), {0, Rgb(128, 0, 0), Rgb(255, 0, 0)}},
        {3, Rgb(255, 0, 0), 0, {Rgb(255, 0, 0), Rgb(128, 0, 0), Rgb(1, 0, 0)}},
        {4,
         Rgb(0, 90, 9),
         Rgb(30, 0, 0),
         {Rgb(0, 90, 9), Rgb(10, 61, 7), Rgb(20, 31, 4), Rgb(30, 1, 1)}},
        {1, Rgb(10, 40, 0), Rgb(21, 20, 0), {Rgb(15, 30, 0)}},
    };
    for (const TGrad& G : Grads)
        EXPECT_EQ(GradientTable(GetGradient(G.N, G.First, G.Last)), G.Want);
    EXPECT_THROW(GetGradient(0, 0, 1), std::invalid_argument);

    // The same request is found again, falling channels included.
    EXPECT_EQ(GetGradient(3, Rgb(255, 0, 0), 0), GetGradient(3, Rgb(255, 0, 0), 0));

    // Sixteen slots filled round robin: the seventeenth table replaces the
    // first, which is then made afresh in the next slot.
    const int First = GetGradient(7001, 0, Rgb(1, 2, 3));
    std::set<int> Slots{First};
    for (int K = 1; K < GradientSlots; ++K) Slots.insert(GetGradient(7001 + K, 0, Rgb(1, 2, 3)));
    EXPECT_EQ(Slots.size(), size_t(GradientSlots));
    EXPECT_EQ(GetGradient(7001 + GradientSlots, 0, Rgb(1, 2, 3)), First);
    EXPECT_EQ(GradientTable(First).size(), size_t(7001 + GradientSlots));
    const int Again = GetGradient(7001, 0, Rgb(1, 2, 3));
    EXPECT_EQ(Again, (First + 1) % GradientSlots);
    EXPECT_EQ(GradientTable(Again).size(), 7001u);

    // Gradient fills, clipped and not: the visible lines carry the colours
    // they have in the whole rectangle; nothing outside the clip changes.
    struct TFill {
        RECT Rect;
        int Vertical;
        RECT Clip;
    };
    const TFill Fills[] = {
        {{2, 3, 18, 23}, 1, {0, 0, 30, 13}},   // lower half clipped away
        {{2, 3, 18, 23}, 1, {0, 13, 30, 30}},  // upper half clipped away
        {{4, 0, 28, 10}, 0, {16, 0, 30, 30}},  // left half clipped away
        {{4, 0, 28, 10}, 0, {0, 0, 30, 30}},
        {{4, 0, 28, 10}, 0, {0, 20, 30, 30}},  // nothing visible
    };
    const uint32_t From = Rgb(250, 10, 30), To = Rgb(0, 200, 90), Back = Rgb(7, 7, 7);
    for (const TFill& F : Fills) {
        TBitmap B = Filled(30, 30, Back);
        HDC Dc = B.Canvas().Handle();
        IntersectClipRect(Dc, F.Clip.left, F.Clip.top, F.Clip.right, F.Clip.bottom);
        GradientFill(Dc, F.Rect, From, F.Vertical, To);
        const int N = F.Vertical ? F.Rect.bottom - F.Rect.top : F.Rect.right - F.Rect.left;
        const std::vector<uint32_t>& Table = GradientTable(GetGradient(N, From, To));
        for (int Y = 0; Y < 30; ++Y)
            for (int X = 0; X < 30; ++X) {
                const bool In = X >= F.Rect.left && X < F.Rect.right && Y >= F.Rect.top &&
                                Y < F.Rect.bottom && X >= F.Clip.left && X < F.Clip.right &&
                                Y >= F.Clip.top && Y < F.Clip.bottom;
                const uint32_t Want =
                    !In ? Back : Table[size_t(F.Vertical ? Y - F.Rect.top : X - F.Rect.left)];
                ASSERT_EQ(uint32_t(B.GetPixel(X, Y)), Want) << X << "," << Y;
            }
    }
    {
        // System colours are looked up before the fill.
        TBitmap B = Filled(4, 4, Back);
        GradientFill(B.Canvas().Handle(), RECT{0, 0, 4, 4}, SysFace, 1, SysFace);
        EXPECT_EQ(uint32_t(B.GetPixel(3, 3)), Face);
    }

    // Quarter turns, mirror and flip move every pixel where it belongs.
    const TBitmap Src = Numbered(5, 3);
    TBitmap Left = Src;
    RotateBitmapLeft(Left);
    TBitmap Right = Src;
    RotateBitmapRight(Right);
    TBitmap Mirror = Src;
    MirrorBitmap(Mirror);
    TBitmap Flip = Src;
    FlipBitmap(Flip);
    ASSERT_EQ(Left.Width(), 3);
    ASSERT_EQ(Left.Height(), 5);
    ASSERT_EQ(Right.Width(), 3);
    ASSERT_EQ(Right.Height(), 5);
    for (int Y = 0; Y < 3; ++Y)
        for (int X = 0; X < 5; ++X) {
            const TColor C = Src.GetPixel(X, Y);
            EXPECT_EQ(Left.GetPixel(Y, 4 - X), C);
            EXPECT_EQ(Right.GetPixel(2 - Y, X), C);
            EXPECT_EQ(Mirror.GetPixel(4 - X, Y), C);
            EXPECT_EQ(Flip.GetPixel(X, 2 - Y), C);
        }
    RotateBitmapRight(Left);
    for (int Y = 0; Y < 3; ++Y)
        for (int X = 0; X < 5; ++X) EXPECT_EQ(Left.GetPixel(X, Y), Src.GetPixel(X, Y));

    // Palette bitmaps mirror and flip by index and keep their format; a
    // rotation gives 24 bits.
    for (TPixelFormat Format : {pf1bit, pf4bit, pf8bit, pf32bit}) {
        TBitmap P(11, 3, Format);
        for (int Y = 0; Y < 3; ++Y)
            for (int X = 0; X < 11; ++X)
                P.SetPixel(X, Y, (X * 3 + Y) % 4 == 0 ? clWhite : TColor(Rgb(255, 0, 0)));
        TBitmap M = P;
        MirrorBitmap(M);
        TBitmap F = P;
        FlipBitmap(F);
        TBitmap R = P;
        RotateBitmapLeft(R);
        EXPECT_EQ(M.PixelFormat(), Format);
        EXPECT_EQ(F.PixelFormat(), Format);
        EXPECT_EQ(R.PixelFormat(), pf24bit);
        for (int Y = 0; Y < 3; ++Y)
            for (int X = 0; X < 11; ++X) {
                EXPECT_EQ(M.GetPixel(10 - X, Y), P.GetPixel(X, Y)) << Format << " " << X;
                EXPECT_EQ(F.GetPixel(X, 2 - Y), P.GetPixel(X, Y)) << Format << " " << X;
                EXPECT_EQ(R.GetPixel(Y, 10 - X), P.GetPixel(X, Y)) << Format << " " << X;
            }
    }
    TBitmap Empty;
    RotateBitmapLeft(Empty);
    MirrorBitmap(Empty);
    EXPECT_TRUE(Empty.Empty());

    // Key colour: only exact magenta changes; other formats become 24-bit.
    struct TKey {
        TPixelFormat Format;
        uint32_t Color, Want;
    };
    const TKey Keys[] = {
        {pf24bit, Rgb(0, 128, 255), Rgb(0, 128, 255)},
        {pf8bit, Rgb(1, 2, 3), Rgb(1, 2, 3)},
        {pf24bit, SysFace, Face},
    };
    for (const TKey& K : Keys) {
        TBitmap B(4, 1, K.Format);
        B.SetPixel(0, 0, TColor(SkinKeyColor));
        B.SetPixel(1, 0, TColor(Rgb(254, 0, 255)));
        B.SetPixel(2, 0, TColor(Rgb(255, 0, 254)));
        B.SetPixel(3, 0, TColor(SkinKeyColor));
        const TColor Near1 = B.GetPixel(1, 0), Near2 = B.GetPixel(2, 0);
        ReplaceKeyColor(B, K.Color);
        EXPECT_EQ(B.PixelFormat(), pf24bit);
        EXPECT_EQ(uint32_t(B.GetPixel(0, 0)), K.Want);
        EXPECT_EQ(uint32_t(B.GetPixel(3, 0)), K.Want);
        if (K.Format == pf24bit) {
            EXPECT_EQ(B.GetPixel(1, 0), Near1);
            EXPECT_EQ(B.GetPixel(2, 0), Near2);
        }
    }
}

}  // namespace imageutiltest
}  // namespace velmo
