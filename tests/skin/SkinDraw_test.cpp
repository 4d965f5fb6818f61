// The skin drawing routines against pictures computed here: nine-part grids
// (stretched and tiled centres, margins that do not fit), centred frames,
// tiling and transparent draws.
#include "skin/SkinDraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/DC.h"
#include "skin/SkinImageUtil.h"
#include "tests/skin/SkinPictures.h"

namespace velmo {
namespace skindrawtest {

// The nine-part picture: frame geometry, negative margins taken as none and
// a pair dropped when it does not fit, then each piece in drawing order.
TPicture NinePart(int W, int H, const TPicture& Img, RECT M, bool Vertical, bool TileCentre, int N,
                  int I) {
    if (N <= 0) N = 1;
    const int64_t Fw = Vertical ? Img.W : Img.W / N, Fh = Vertical ? Img.H / N : Img.H;
    const int64_t X0 = Vertical ? 0 : (int64_t(I) - 1) * Fw, Y0 = Vertical ? (int64_t(I) - 1) * Fh : 0;
    int64_t L = std::max<int64_t>(M.left, 0), T = std::max<int64_t>(M.top, 0),
            R = std::max<int64_t>(M.right, 0), B = std::max<int64_t>(M.bottom, 0);
    if (W < L + R) L = R = 0;
    if (H < T + B) T = B = 0;
    TPicture Out(W, H);
    if (L > 0 && T > 0) Stretch(Out, 0, 0, L, T, Img, X0, Y0, L, T);
    if (L > 0 && B > 0) Stretch(Out, 0, H - B, L, B, Img, X0, Y0 + Fh - B, L, B);
    if (R > 0 && T > 0) Stretch(Out, W - R, 0, R, T, Img, X0 + Fw - R, Y0, R, T);
    if (L > 0) Stretch(Out, 0, T, L, H - T - B, Img, X0, Y0 + T, L, Fh - T - B);
    if (T > 0) Stretch(Out, L, 0, W - L - R, T, Img, X0 + L, Y0, Fw - L - R, T);
    if (TileCentre)
        Tile(Out, L, T, W - R, H - B, Img, X0 + L, Y0 + T, X0 + Fw - R, Y0 + Fh - B);
    else
        Stretch(Out, L, T, W - L - R, H - T - B, Img, X0 + L, Y0 + T, Fw - L - R, Fh - T - B);
    if (R > 0 && B > 0) Stretch(Out, W - R, H - B, R, B, Img, X0 + Fw - R, Y0 + Fh - B, R, B);
    if (R > 0) Stretch(Out, W - R, T, R, H - T - B, Img, X0 + Fw - R, Y0 + T, R, Fh - T - B);
    if (B > 0) Stretch(Out, L, H - B, W - L - R, B, Img, X0 + L, Y0 + Fh - B, Fw - L - R, B);
    return Out;
}

TEST(SkinDraw, MatchesReference) {
    // Three frames of 12 × 10 side by side, and the same stacked.
    const TPicture Row = Strip(36, 10), Column = Strip(12, 30);
    struct TCase {
        const char* Name;
        const TPicture* Image;
        int W, H;
        RECT Margins;
        bool Vertical, Tile;
        int N, I;
    };
    const TCase Cases[] = {
        {"stretched grid", &Row, 40, 30, {3, 2, 4, 3}, false, false, 3, 2},
        {"tiled grid", &Row, 40, 30, {3, 2, 4, 3}, false, true, 3, 2},
        {"last frame", &Row, 17, 23, {1, 4, 2, 1}, false, true, 3, 3},
        {"stacked frames", &Column, 25, 17, {2, 3, 2, 1}, true, true, 3, 3},
        {"stacked stretched", &Column, 25, 17, {2, 3, 2, 1}, true, false, 3, 2},
        {"shrunk", &Row, 9, 7, {2, 2, 2, 2}, false, false, 3, 1},
        {"margins wider than target", &Row, 6, 4, {4, 3, 4, 3}, false, false, 3, 2},
        {"margins exactly the target", &Row, 7, 5, {3, 2, 4, 3}, false, true, 3, 2},
        {"margins wider across only", &Row, 6, 20, {4, 3, 4, 3}, false, true, 3, 2},
        {"margins higher only", &Row, 30, 5, {4, 3, 4, 3}, false, false, 3, 1},
        {"one frame tiled", &Row, 80, 23, {0, 0, 0, 0}, false, true, 1, 1},
        {"frame count 0", &Row, 50, 13, {5, 2, 5, 2}, false, false, 0, 1},
        {"frame count -2", &Row, 50, 13, {5, 2, 5, 2}, false, true, -2, 1},
        {"frame past the strip", &Row, 20, 12, {2, 2, 2, 2}, false, false, 3, 5},
        // A skin's margins are only claims: a negative one counts as none,
        // and the ends of the integer range neither overflow nor fit.
        {"negative margins", &Row, 40, 30, {-5, 2, 4, -1}, false, false, 3, 2},
        {"smallest margins", &Row, 40, 30, {INT_MIN, INT_MIN, INT_MIN, INT_MIN}, false, true, 3, 2},
        {"largest margins", &Row, 40, 30, {INT_MAX, INT_MAX, INT_MAX, INT_MAX}, false, false, 3, 2},
        {"extremes mixed", &Row, 40, 30, {INT_MIN, INT_MAX, INT_MAX, INT_MIN}, false, true, 3, 1},
        {"largest beside fitting ones", &Row, 40, 30, {3, 2, INT_MAX, 3}, false, false, 3, 2},
        {"smallest beside fitting ones", &Column, 25, 17, {INT_MIN, 3, 2, INT_MIN}, true, true, 3, 2},
        {"frame number of the largest integer", &Row, 20, 12, {2, 2, 2, 2}, false, true, 3, INT_MAX},
        {"frame number of the smallest integer", &Column, 20, 12, {2, 2, 2, 2}, true, false, 3,
         INT_MIN},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TBitmap Image = ToBitmap(*C.Image);
        const TPicture Want = NinePart(C.W, C.H, *C.Image, C.Margins, C.Vertical, C.Tile, C.N, C.I);
        const auto Built = BuildSkinBitmap(RECT{100, 50, 100 + C.W, 50 + C.H}, Image, C.Margins,
                                           C.Vertical, C.Tile, C.N, C.I);
        ASSERT_TRUE(Built);
        EXPECT_EQ(Diff(TPicture(*Built), Want), "");

        // Drawn into a larger target at an offset, plain and transparent
        // (the image has no key pixels, so both are a plain copy).
        for (bool Transparent : {false, true}) {
            TPicture Target(C.W + 20, C.H + 20, Rgb(9, 9, 9));
            TBitmap T = ToBitmap(Target);
            DrawSkinRect(T.Canvas().Handle(), RECT{7, 5, 7 + C.W, 5 + C.H}, Image, C.Margins, C.I,
                         C.N, Transparent, C.Tile, C.Vertical);
            Paste(Target, 7, 5, Want, false);
            EXPECT_EQ(Diff(TPicture(T), Target), "") << "transparent " << Transparent;
        }
    }

    // A one-frame strip without margins, tiled: the image repeated from the
    // target's top-left.
    {
        TBitmap Image = ToBitmap(Strip(5, 3));
        const auto Built = BuildSkinBitmap(RECT{0, 0, 23, 11}, Image, RECT{}, false, true, 1, 1);
        for (int Y = 0; Y < 11; ++Y)
            for (int X = 0; X < 23; ++X)
                ASSERT_EQ(Built->GetPixel(X, Y), Image.GetPixel(X % 5, Y % 3));
    }

    // Key pixels of the grid let the target show through.
    {
        TPicture Img = Strip(36, 10);
        for (int Y = 0; Y < 10; ++Y) Img.At(12 + (Y % 12), Y) = SkinKeyColor;  // frame 2's diagonal
        Img.At(12, 9) = Img.At(23, 0) = SkinKeyColor;                          // and two corners
        TBitmap Image = ToBitmap(Img);
        const RECT M{3, 2, 4, 3};
        TPicture Target(60, 50, Rgb(9, 9, 9));
        TBitmap T = ToBitmap(Target);
        DrawSkinRect(T.Canvas().Handle(), RECT{5, 7, 45, 37}, Image, M, 2, 3, true, false, false);
        Paste(Target, 5, 7, NinePart(40, 30, Img, M, false, false, 3, 2), true);
        EXPECT_EQ(Diff(TPicture(T), Target), "");
        EXPECT_EQ(uint32_t(T.GetPixel(5, 36)), Rgb(9, 9, 9));  // the bottom-left corner pixel

        // An inverted rectangle draws nothing.
        const TPicture Before(T);
        DrawSkinRect(T.Canvas().Handle(), RECT{30, 7, 20, 37}, Image, M, 2, 3, false, false, false);
        DrawSkinRect(T.Canvas().Handle(), RECT{5, 30, 45, 20}, Image, M, 2, 3, false, false, false);
        EXPECT_EQ(Diff(TPicture(T), Before), "");

        // Rectangles at the ends of the integer range lie off the canvas,
        // whatever their margins.
        const RECT Far[] = {{INT_MAX - 40, INT_MAX - 30, INT_MAX, INT_MAX},
                            {INT_MIN, INT_MIN, INT_MIN + 40, INT_MIN + 30},
                            {INT_MAX - 40, INT_MIN, INT_MAX, INT_MIN + 30}};
        for (const RECT& R : Far)
            for (bool Transparent : {false, true}) {
                DrawSkinRect(T.Canvas().Handle(), R, Image, RECT{INT_MAX, INT_MIN, 3, 2}, 2, 3,
                             Transparent, true, false);
                DrawSkinFrameCentered(T.Canvas().Handle(), R, Image, Transparent, 3, 2);
            }
        EXPECT_EQ(Diff(TPicture(T), Before), "");
    }

    // Centred frames: unscaled, at (Left + (width − fw) div 2, Top + (height −
    // fh) div 2), the division truncating toward zero for a small target.
    {
        TPicture Img = Strip(36, 10);
        Img.At(13, 1) = SkinKeyColor;
        TBitmap Image = ToBitmap(Img);
        struct TCentre {
            RECT Rect;
            int N, I;
            bool Transparent;
            int X, Y;  // where the frame lands
        };
        const TCentre Centres[] = {
            {{10, 10, 40, 30}, 3, 2, false, 19, 15}, {{10, 10, 41, 31}, 3, 2, true, 19, 15},
            {{10, 10, 15, 13}, 3, 1, false, 7, 7},  // (5 − 12) div 2 = −3
            {{0, 0, 50, 20}, 0, 1, false, 7, 5},    // count 0: the whole strip as one frame
            {{10, 10, 40, 30}, 3, 3, true, 19, 15},
            // The whole integer range: the centre is worked out wide.
            {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, 3, 2, false, -7, -6},
            {{INT_MIN, 7, INT_MAX, 30}, 3, 1, true, -7, 13},
            // A frame far past the strip: nothing of the image, a black cell.
            {{10, 10, 40, 30}, 3, INT_MAX, false, 19, 15},
        };
        for (const TCentre& C : Centres) {
            const int N = C.N <= 0 ? 1 : C.N, Fw = 36 / N;
            TPicture Frame(Fw, 10);
            Stretch(Frame, 0, 0, Fw, 10, Img, (int64_t(C.I) - 1) * Fw, 0, Fw, 10);
            TPicture Target(60, 50, Rgb(9, 9, 9));
            TBitmap T = ToBitmap(Target);
            DrawSkinFrameCentered(T.Canvas().Handle(), C.Rect, Image, C.Transparent, C.N, C.I);
            Paste(Target, C.X, C.Y, Frame, C.Transparent);
            EXPECT_EQ(Diff(TPicture(T), Target), "")
                << C.Rect.left << "," << C.Rect.right << " I " << C.I;
        }
        TBitmap T = ToBitmap(TPicture(60, 50, Rgb(9, 9, 9)));
        const TPicture Before(T);
        DrawSkinFrameCentered(T.Canvas().Handle(), RECT{40, 10, 10, 30}, Image, false, 3, 1);
        EXPECT_EQ(Diff(TPicture(T), Before), "");
    }

    // Tiling onto a canvas: copies laid while they start inside the
    // rectangle, the last ones drawn whole; small tiles over wide areas.
    {
        const TPicture Img = Strip(40, 12);
        TBitmap Image = ToBitmap(Img);
        struct TTiles {
            RECT Rect, Source;
            int W, H;  // the target canvas
        };
        const TTiles Tiles[] = {
            {{3, 4, 20, 15}, {2, 1, 7, 4}, 50, 40},
            {{0, 0, 700, 3}, {6, 6, 7, 7}, 720, 8},    // one pixel repeated
            {{5, 1, 1005, 4}, {1, 2, 4, 3}, 1010, 6},  // ends at 1007, past the right
            {{2, 2, 30, 1100}, {0, 0, 40, 1}, 80, 1110},
            {{3, 4, 20, 15}, {2, 1, 2, 4}, 50, 40},  // empty source
            {{3, 4, 20, 15}, {7, 1, 2, 4}, 50, 40},  // inverted source
            {{3, 4, 3, 15}, {2, 1, 7, 4}, 50, 40},   // empty target
            {{30, 20, 60, 50},
             {35, 8, 45, 16},
             50,
             40},  // source past the image, target past the canvas
        };
        for (const TTiles& C : Tiles) {
            TPicture Target(C.W, C.H, Rgb(9, 9, 9));
            TBitmap T = ToBitmap(Target);
            TileBitmap(T.Canvas(), C.Rect, Image, C.Source);
            // The copied part of the image (black where it lies past it).
            const int Sw = C.Source.right - C.Source.left, Sh = C.Source.bottom - C.Source.top;
            if (Sw > 0 && Sh > 0) {
                TPicture Piece(Sw, Sh);
                Stretch(Piece, 0, 0, Sw, Sh, Img, C.Source.left, C.Source.top, Sw, Sh);
                Tile(Target, C.Rect, Piece, RECT{0, 0, Sw, Sh});
            }
            EXPECT_EQ(Diff(TPicture(T), Target), "") << C.Rect.right << " " << C.Source.left;
        }
    }

    // Tiling from far away or from a huge source: the work stays within
    // the canvas (a one-pixel tile over the whole integer range is 2^64
    // copies), the copies keep their phase, source pixels past the image
    // are black, and a clip box limits what changes.
    {
        const TPicture Img = Strip(40, 12);
        TBitmap Image = ToBitmap(Img);
        const uint32_t Back = Rgb(9, 9, 9);
        struct TFar {
            RECT Rect, Source, Clip;  // an empty Clip: none
        };
        const TFar Fars[] = {
            {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {2, 1, 7, 4}, {}},
            {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {0, 0, 1, 1}, {}},
            {{-1000003, -7, 12, 9}, {1, 2, 4, 3}, {}},
            {{3, 4, 20, 15}, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {}},
            {{3, 4, 40, 30}, {-2, -1, 6, 3}, {}},                 // partly before the image
            {{3, 4, 20, 15}, {INT_MAX - 3, 0, INT_MAX, 5}, {}},   // all past it
            {{3, 4, 20, 15}, {30, 5, INT_MAX, 9}, {}},            // one copy, cut by the canvas
            {{INT_MIN, 2, INT_MAX, 38}, {33, 0, 47, 12}, {}},     // wraps within the canvas
            {{-5, -5, 70, 50}, {2, 1, 9, 6}, {10, 7, 31, 22}},
            {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {3, 3, 8, 9}, {11, 3, 29, 19}},
            {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {3, 3, 8, 9}, {60, 3, 70, 19}},  // clip off the canvas
        };
        for (const TFar& C : Fars) {
            TBitmap T = ToBitmap(TPicture(50, 40, Back));
            const bool Clipped = C.Clip.right > C.Clip.left;
            if (Clipped)
                IntersectClipRect(T.Canvas().Handle(), C.Clip.left, C.Clip.top, C.Clip.right,
                                  C.Clip.bottom);
            TileBitmap(T.Canvas(), C.Rect, Image, C.Source);
            // Each pixel from its place in its copy.
            const int64_t W = int64_t(C.Source.right) - C.Source.left;
            const int64_t H = int64_t(C.Source.bottom) - C.Source.top;
            const int64_t EndX = C.Rect.left + (int64_t(C.Rect.right) - C.Rect.left + W - 1) / W * W;
            const int64_t EndY = C.Rect.top + (int64_t(C.Rect.bottom) - C.Rect.top + H - 1) / H * H;
            TPicture Want(50, 40, Back);
            for (int Y = 0; Y < 40; ++Y)
                for (int X = 0; X < 50; ++X) {
                    if (X < C.Rect.left || X >= EndX || Y < C.Rect.top || Y >= EndY) continue;
                    if (Clipped && (X < C.Clip.left || X >= C.Clip.right || Y < C.Clip.top ||
                                    Y >= C.Clip.bottom))
                        continue;
                    const int64_t Sx = C.Source.left + (X - int64_t(C.Rect.left)) % W;
                    const int64_t Sy = C.Source.top + (Y - int64_t(C.Rect.top)) % H;
                    Want.At(X, Y) = Img.In(Sx, Sy) ? Img.At(int(Sx), int(Sy)) : 0;
                }
            EXPECT_EQ(Diff(TPicture(T), Want), "")
                << C.Rect.left << "," << C.Rect.top << " from " << C.Source.left << ","
                << C.Source.top << " clip " << C.Clip.left;
        }
    }

    // Transparent draws: key pixels leave the target; an image without
    // them equals a plain copy; the draw covers at most the image.
    {
        struct TTrans {
            TPixelFormat Format;
            bool Keys;
            RECT Rect;
            uint32_t Key;
        };
        const TTrans Trans[] = {
            {pf24bit, false, {4, 6, 20, 18}, SkinKeyColor},
            {pf24bit, true, {4, 6, 20, 18}, SkinKeyColor},
            {pf24bit, true, {4, 6, 10, 9}, SkinKeyColor},     // part of the image
            {pf24bit, true, {-3, -2, 40, 40}, SkinKeyColor},  // larger than the image, off the left
            {pf32bit, true, {4, 6, 20, 18}, SkinKeyColor},
            {pf8bit, true, {4, 6, 20, 18}, SkinKeyColor},
            {pf24bit, true, {4, 6, 20, 18}, Rgb(5, 2, 9)},  // another key
        };
        for (const TTrans& C : Trans) {
            TPicture Img = Strip(16, 12);
            if (C.Keys)
                for (int Y = 0; Y < 12; ++Y)
                    for (int X = 0; X < 16; ++X)
                        if ((X + 2 * Y) % 5 == 0) Img.At(X, Y) = SkinKeyColor;
            Img.At(15, 11) = Rgb(5, 2, 9);
            TBitmap Image = ToBitmap(Img);
            Image.SetPixelFormat(C.Format);
            const TPicture Seen(Image);  // the image as its format holds it

            TPicture Target(40, 30, Rgb(9, 9, 9));
            TBitmap T = ToBitmap(Target);
            DrawTransparent(T.Canvas().Handle(), C.Rect, Image, C.Key);
            TPicture Part(std::min(C.Rect.right - C.Rect.left, 16),
                          std::min(C.Rect.bottom - C.Rect.top, 12));
            Stretch(Part, 0, 0, Part.W, Part.H, Seen, 0, 0, Part.W, Part.H);
            for (uint32_t& P : Part.P)
                if (P == C.Key) P = SkinKeyColor;  // Paste leaves out the magenta ones
            for (int Y = 0; Y < Part.H; ++Y)
                for (int X = 0; X < Part.W; ++X)
                    if (Seen.At(X, Y) == SkinKeyColor && C.Key != SkinKeyColor)
                        Part.At(X, Y) = Rgb(200, 200, 201);  // magenta is no key here: copied
            TPicture Want = Target;
            Paste(Want, C.Rect.left, C.Rect.top, Part, true);
            for (int Y = 0; Y < Part.H; ++Y)
                for (int X = 0; X < Part.W; ++X)
                    if (Part.At(X, Y) == Rgb(200, 200, 201) &&
                        Want.In(C.Rect.left + X, C.Rect.top + Y))
                        Want.At(C.Rect.left + X, C.Rect.top + Y) = SkinKeyColor;
            EXPECT_EQ(Diff(TPicture(T), Want), "") << C.Format << " " << C.Rect.left;

            if (!C.Keys) {
                TBitmap Plain = ToBitmap(Target);
                BitBlt(Plain.Canvas().Handle(), C.Rect.left, C.Rect.top, 16, 12,
                       Image.Canvas().Handle(), 0, 0, SRCCOPY);
                EXPECT_EQ(Diff(TPicture(T), TPicture(Plain)), "");
            }
        }
        TBitmap Image = ToBitmap(Strip(16, 12));
        TBitmap T = ToBitmap(TPicture(40, 30, Rgb(9, 9, 9)));
        const TPicture Before(T);
        DrawTransparent(T.Canvas().Handle(), RECT{10, 6, 4, 18}, Image, SkinKeyColor);
        EXPECT_EQ(Diff(TPicture(T), Before), "");
    }
}

}  // namespace skindrawtest
}  // namespace velmo
