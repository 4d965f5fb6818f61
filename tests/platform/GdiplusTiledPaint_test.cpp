// Sampled sources (tiled textures, gradients, images) as the raster device
// lays them: a tiled texture is sampled alike whatever its size and however
// far from its origin the paint lies, and a 24-bit target gets the pixels a
// 32-bit one gets; a texture that takes its pixels over paints as a copied
// one. And the areas paints are laid on: a rectangle on whole pixels painted
// without a mask, a stroke on an area closer to its path.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gdiplus/GraphicsCore.h"
#include "tests/platform/GdiplusFixture.h"
#include "tests/support/TestSupport.h"

using namespace velmo;
namespace gp = velmo::gdiplus;

namespace gdiplus_tiled {

// An image of W x H in Format, its pixels from Colour(X, Y) (0xAARRGGBB),
// with a graphics on it.
struct TTiledTarget {
    TTiledTarget(int W, int H, GpPixelFormat Format, uint32_t (*Colour)(int, int)) {
        TGPStatus S;
        B = gp::NewBitmap(W, H, Format, S);
        EXPECT_EQ(S, gsOk);
        const int Step = Format == PixelFormat24bppRGB ? 3 : 4;
        for (int Y = 0; Y < H; ++Y)
            for (int X = 0; X < W; ++X) {
                const uint32_t C = Colour(X, Y);
                uint8_t* P = B->Row(Y) + Step * X;
                P[0] = uint8_t(C), P[1] = uint8_t(C >> 8), P[2] = uint8_t(C >> 16);
                if (Step == 4) P[3] = uint8_t(C >> 24);
            }
        EXPECT_EQ(gp::GdipGetImageGraphicsContext(B, &G), gsOk);
    }
    ~TTiledTarget() {
        EXPECT_EQ(gp::GdipDeleteGraphics(G), gsOk);
        gp::DisposeLiveImage(B);
    }
    TTiledTarget(const TTiledTarget&) = delete;
    TTiledTarget& operator=(const TTiledTarget&) = delete;
    // B, G, R of every pixel, whatever the format.
    std::vector<uint8_t> Rgb() const {
        const int Step = B->Format == PixelFormat24bppRGB ? 3 : 4;
        std::vector<uint8_t> Out;
        for (int Y = 0; Y < B->Height; ++Y)
            for (int X = 0; X < B->Width; ++X)
                Out.insert(Out.end(), B->Row(Y) + Step * X, B->Row(Y) + Step * X + 3);
        return Out;
    }
    GpBitmap* B = nullptr;
    GpGraphics* G = nullptr;
};

uint32_t WhitePixels(int, int) { return 0xFFFFFFFF; }
uint32_t StripedPixels(int X, int Y) {
    return 0xFF000000u | uint32_t((X * 7) & 0xFF) << 16 | uint32_t((Y * 5) & 0xFF) << 8 | 0x40;
}

// A tile of W x H pixels, partly transparent, repeated RX x RY times.
GpBitmap* TileImage(int W, int H, int RX, int RY) {
    TGPStatus S;
    GpBitmap* B = gp::NewBitmap(W * RX, H * RY, PixelFormat32bppARGB, S);
    EXPECT_EQ(S, gsOk);
    for (int Y = 0; Y < H * RY; ++Y)
        for (int X = 0; X < W * RX; ++X) {
            const int I = (Y % H) * W + X % W;
            const uint32_t C = I % 3 == 0 ? 0xFF1030C0 : I % 3 == 1 ? 0x80E02010 : 0xFF20B040;
            std::memcpy(B->Row(Y) + 4 * X, &C, 4);
        }
    return B;
}

GpPath* TiledRect(float X, float Y, float W, float H) {
    GpPath* P = nullptr;
    EXPECT_EQ(gp::GdipCreatePath(FillModeAlternate, &P), gsOk);
    gp::GdipAddPathLine(P, X, Y, X + W, Y);
    gp::GdipAddPathLine(P, X + W, Y + H, X, Y + H);
    gp::GdipClosePathFigure(P);
    return P;
}

void TiledFill(GpGraphics* G, GpBrush* Brush, float X, float Y, float W, float H) {
    GpPath* P = TiledRect(X, Y, W, H);
    EXPECT_EQ(gp::GdipFillPath(G, Brush, P), gsOk);
    gp::GdipDeletePath(P);
}

// A tiled texture brush over Image, its tile pixels mapped by M.
GpTexture* TiledTexture(GpBitmap* Image, const float (&M)[6]) {
    GpTexture* Brush = nullptr;
    EXPECT_EQ(gp::GdipCreateTexture2(Image, WrapModeTile, 0, 0, GpREAL(Image->Width),
                                     GpREAL(Image->Height), &Brush),
              gsOk);
    GpMatrix* Matrix = nullptr;
    EXPECT_EQ(gp::GdipCreateMatrix2(M[0], M[1], M[2], M[3], M[4], M[5], &Matrix), gsOk);
    EXPECT_EQ(gp::GdipSetTextureTransform(Brush, Matrix), gsOk);
    gp::GdipDeleteMatrix(Matrix);
    return Brush;
}

}  // namespace gdiplus_tiled

// A tile of 3 x 2 pixels and the same tile repeated into 48 x 32 paint the
// same pixels: under a far translation, scaled, turned, with each filter.
TEST_F(Gdiplus, TiledTexturesSampleAlikeWhateverTheirSize) {
    using namespace gdiplus_tiled;
    struct TCase {
        const char* Name;
        float M[6];
    } Cases[] = {
        {"far from the origin", {1, 0, 0, 1, 29999.25f, -20001.5f}},
        {"scaled by 1.3", {1.3f, 0, 0, 1.3f, 0.4f, 0.7f}},
        {"scaled by 0.7, far", {0.7f, 0, 0, 0.7f, -15000.3f, 9000}},
        {"turned 30 degrees, far", {0.866f, 0.5f, -0.5f, 0.866f, -20000.5f, 12345.6f}},
        {"turned and stretched", {1.732f, 1, -0.25f, 0.433f, 3.3f, 2.2f}},
    };
    GpBitmap* Small = TileImage(3, 2, 1, 1);
    GpBitmap* Wide = TileImage(3, 2, 16, 16);
    for (const TCase& C : Cases)
        for (GpInterpolationMode Mode :
             {InterpolationModeNearestNeighbor, InterpolationModeBilinear,
              InterpolationModeHighQualityBicubic}) {
            SCOPED_TRACE(testing::Message() << C.Name << ", interpolation " << Mode);
            TTiledTarget A(150, 110, PixelFormat24bppRGB, WhitePixels),
                B(150, 110, PixelFormat24bppRGB, WhitePixels);
            for (TTiledTarget* T : {&A, &B}) {
                ASSERT_EQ(gp::GdipSetInterpolationMode(T->G, Mode), gsOk);
                ASSERT_EQ(gp::GdipSetSmoothingMode(T->G, SmoothingModeAntiAlias), gsOk);
                GpTexture* Brush = TiledTexture(T == &A ? Small : Wide, C.M);
                TiledFill(T->G, reinterpret_cast<GpBrush*>(Brush), 5.5f, 3.25f, 140, 100);
                TiledFill(T->G, reinterpret_cast<GpBrush*>(Brush), 60, 40, 7, 5);
                gp::GdipDeleteBrush(reinterpret_cast<GpBrush*>(Brush));
            }
            EXPECT_EQ(A.Rgb(), B.Rgb());
            EXPECT_NE(A.Rgb(), TTiledTarget(150, 110, PixelFormat24bppRGB, WhitePixels).Rgb());
        }
    gp::DisposeLiveImage(Small);
    gp::DisposeLiveImage(Wide);
}

// A tile of two pixels whose origin lies thousands of pixels from the paint
// costs no more than one beside it, and one placed beyond the reach of the
// samples' fixed-point numbers still paints.
TEST_F(Gdiplus, TilesFarFromTheirOriginPaintQuickly) {
    using namespace gdiplus_tiled;
    GpBitmap* Small = TileImage(2, 1, 1, 1);
    double Seconds = 0;
    for (float Far : {12000.5f, 30000.5f}) {
        SCOPED_TRACE(Far);
        TTiledTarget T(600, 400, PixelFormat24bppRGB, WhitePixels);
        ASSERT_EQ(gp::GdipSetInterpolationMode(T.G, InterpolationModeBilinear), gsOk);
        GpTexture* Brush = TiledTexture(Small, {0.866f, 0.5f, -0.5f, 0.866f, Far, -Far});
        const double Start = vpltest::ThreadSeconds();
        for (int I = 0; I < 2; ++I)
            TiledFill(T.G, reinterpret_cast<GpBrush*>(Brush), 0, 0, 600, 400);
        Seconds += vpltest::ThreadSeconds() - Start;
        gp::GdipDeleteBrush(reinterpret_cast<GpBrush*>(Brush));
        EXPECT_NE(T.Rgb(), TTiledTarget(600, 400, PixelFormat24bppRGB, WhitePixels).Rgb());
    }
    EXPECT_LT(Seconds, 5.0);
    gp::DisposeLiveImage(Small);
}

// Sampled sources laid onto 24-bit pixels give what they give on 32-bit
// ones: a turned texture, a gradient, a scaled image, each blended and
// copied.
TEST_F(Gdiplus, SampledSourcesPaintAlikeOn24And32BitTargets) {
    using namespace gdiplus_tiled;
    GpBitmap* Image = TileImage(3, 2, 3, 4);
    struct TCase {
        const char* Name;
        void (*Paint)(GpGraphics* G, GpBitmap* Image);
    } Cases[] = {
        {"texture",
         [](GpGraphics* G, GpBitmap* Image) {
             GpTexture* Brush = TiledTexture(Image, {1.7f, 0.9f, -0.9f, 1.7f, 11.3f, 7.1f});
             TiledFill(G, reinterpret_cast<GpBrush*>(Brush), 3.5f, 2.25f, 90, 60);
             gp::GdipDeleteBrush(reinterpret_cast<GpBrush*>(Brush));
         }},
        {"gradient",
         [](GpGraphics* G, GpBitmap*) {
             const GpPointF A{10, 5}, B{80, 60};
             GpLineGradient* Brush = nullptr;
             ASSERT_EQ(
                 gp::GdipCreateLineBrush(&A, &B, 0xC0FF2000, 0x6000A0FF, WrapModeTile, &Brush),
                 gsOk);
             TiledFill(G, reinterpret_cast<GpBrush*>(Brush), 0.5f, 0.5f, 99, 69);
             gp::GdipDeleteBrush(reinterpret_cast<GpBrush*>(Brush));
         }},
        {"image",
         [](GpGraphics* G, GpBitmap* Image) {
             ASSERT_EQ(gp::GdipDrawImageRect(G, reinterpret_cast<GpImage*>(Image), 7.3f, 4.6f,
                                             71.5f, 53.2f),
                       gsOk);
         }},
    };
    for (const TCase& C : Cases)
        for (GpCompositingMode Mode : {CompositingModeSourceOver, CompositingModeSourceCopy}) {
            SCOPED_TRACE(testing::Message() << C.Name << (Mode ? ", copied" : ", blended"));
            TTiledTarget A(100, 70, PixelFormat24bppRGB, StripedPixels),
                B(100, 70, PixelFormat32bppRGB, StripedPixels);
            for (TTiledTarget* T : {&A, &B}) {
                ASSERT_EQ(gp::GdipSetSmoothingMode(T->G, SmoothingModeAntiAlias), gsOk);
                ASSERT_EQ(gp::GdipSetCompositingMode(T->G, Mode), gsOk);
                C.Paint(T->G, Image);
            }
            EXPECT_EQ(A.Rgb(), B.Rgb());
            EXPECT_NE(A.Rgb(), TTiledTarget(100, 70, PixelFormat24bppRGB, StripedPixels).Rgb());
        }
    gp::DisposeLiveImage(Image);
}

namespace gdiplus_tiled {

// Straight ARGB pixels of every opacity, W x H.
std::vector<uint32_t> StraightPixels(int W, int H) {
    std::vector<uint32_t> P(size_t(W) * size_t(H));
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) {
            const uint32_t A = uint32_t((X * 37 + Y * 11) % 256);
            P[size_t(Y) * size_t(W) + size_t(X)] = A << 24 | uint32_t((X * 9) & 0xFF) << 16 |
                                                   uint32_t((Y * 13) & 0xFF) << 8 | 0x5A;
        }
    return P;
}

int Releases = 0;
void CountRelease(void*) { ++Releases; }

// Fills a rectangle path through Brush, its pixels mapped by M.
void TextureFill(GpGraphics* G, GpTexture* Brush, const float (&M)[6]) {
    GpMatrix* Matrix = nullptr;
    EXPECT_EQ(gp::GdipCreateMatrix2(M[0], M[1], M[2], M[3], M[4], M[5], &Matrix), gsOk);
    EXPECT_EQ(gp::GdipSetTextureTransform(Brush, Matrix), gsOk);
    gp::GdipDeleteMatrix(Matrix);
    TiledFill(G, reinterpret_cast<GpBrush*>(Brush), 2.5f, 1.75f, 90, 60);
}

}  // namespace gdiplus_tiled

// A texture that takes its pixels over paints as one copied from a bitmap
// of the same straight pixels: a rectangle within rows wider than it, every
// opacity, on whole pixels and scaled, clamped and tiled; premultiplied
// pixels handed in as such paint the same. The pixels go back once, when
// the last brush sharing them (a pen's copy included) goes, and a refused
// call takes and changes nothing.
TEST_F(Gdiplus, TexturesTakingPixelsPaintAsCopiedOnes) {
    using namespace gdiplus_tiled;
    const int W = 40, H = 30, X = 3, Y = 2, TW = 31, TH = 25;
    const std::vector<uint32_t> Straight = StraightPixels(W, H);
    TGPStatus S;
    GpBitmap* Image = gp::NewBitmap(W, H, PixelFormat32bppARGB, S);
    ASSERT_EQ(S, gsOk);
    for (int R = 0; R < H; ++R)
        std::memcpy(Image->Row(R), Straight.data() + size_t(R) * W, size_t(W) * 4);
    const float Maps[][6] = {{1, 0, 0, 1, 4, 3}, {1.6f, 0, 0, 1.4f, 0.3f, 0.6f}};
    for (GpWrapMode Wrap : {WrapModeClamp, WrapModeTile})
        for (const auto& M : Maps)
            for (bool Pre : {false, true}) {
                SCOPED_TRACE(testing::Message() << "wrap " << Wrap << ", scale " << M[0]
                                                << (Pre ? ", premultiplied" : ""));
                TTiledTarget A(100, 70, PixelFormat24bppRGB, StripedPixels),
                    B(100, 70, PixelFormat24bppRGB, StripedPixels);
                GpTexture* Copied = nullptr;
                ASSERT_EQ(gp::GdipCreateTexture2(Image, Wrap, X, Y, TW, TH, &Copied), gsOk);
                TextureFill(A.G, Copied, M);
                std::vector<uint32_t> Pixels = Straight;
                if (Pre)
                    for (int R = 0; R < TH; ++R)
                        gp::ReadRowPARGB(*Image, Y + R, Pixels.data() + size_t(Y + R) * W);
                // ReadRowPARGB gives whole rows: put the columns beside
                // the rectangle back as they were, which must stay so.
                if (Pre)
                    for (int R = 0; R < TH; ++R)
                        for (int C = 0; C < W; ++C)
                            if (C < X || C >= X + TW)
                                Pixels[size_t(Y + R) * W + C] = Straight[size_t(Y + R) * W + C];
                const std::vector<uint32_t> Before = Pixels;
                Releases = 0;
                GpTexture* Taken = nullptr;
                ASSERT_EQ(gp::VplGdipCreateTextureFromPixels(Pixels.data(), W, X, Y, TW, TH, Pre,
                                                             Wrap, CountRelease, nullptr, &Taken),
                          gsOk);
                TextureFill(B.G, Taken, M);
                EXPECT_EQ(A.Rgb(), B.Rgb());
                for (int R = 0; R < H; ++R) {
                    for (int C = 0; C < W; ++C) {
                        if (R < Y || R >= Y + TH || C < X || C >= X + TW) {
                            ASSERT_EQ(Pixels[size_t(R) * W + C], Before[size_t(R) * W + C]);
                        }
                    }
                }
                GpPen* Pen = nullptr;
                ASSERT_EQ(gp::GdipCreatePen2(reinterpret_cast<GpBrush*>(Taken), 2, UnitPixel, &Pen),
                          gsOk);
                gp::GdipDeleteBrush(reinterpret_cast<GpBrush*>(Taken));
                EXPECT_EQ(Releases, 0);
                // A pen of the copied texture keeps its pixels when the
                // brush goes first, and strokes as the other pen does.
                GpPen* CopiedPen = nullptr;
                ASSERT_EQ(gp::GdipCreatePen2(reinterpret_cast<GpBrush*>(Copied), 2, UnitPixel,
                                             &CopiedPen),
                          gsOk);
                gp::GdipDeleteBrush(reinterpret_cast<GpBrush*>(Copied));
                GpPath* Outline = TiledRect(6.5f, 5.25f, 70, 40);
                EXPECT_EQ(gp::GdipDrawPath(A.G, CopiedPen, Outline), gsOk);
                EXPECT_EQ(gp::GdipDrawPath(B.G, Pen, Outline), gsOk);
                gp::GdipDeletePath(Outline);
                EXPECT_EQ(A.Rgb(), B.Rgb());
                gp::GdipDeletePen(CopiedPen);
                gp::GdipDeletePen(Pen);
                EXPECT_EQ(Releases, 1);
            }
    gp::DisposeLiveImage(Image);
    // Refused: a rectangle past the rows, no pixels, no release.
    std::vector<uint32_t> Pixels = Straight;
    Releases = 0;
    GpTexture* None = nullptr;
    EXPECT_EQ(gp::VplGdipCreateTextureFromPixels(Pixels.data(), W, 10, 0, W - 9, 5, false,
                                                 WrapModeClamp, CountRelease, nullptr, &None),
              gsInvalidParameter);
    EXPECT_EQ(gp::VplGdipCreateTextureFromPixels(nullptr, W, 0, 0, 5, 5, false, WrapModeClamp,
                                                 CountRelease, nullptr, &None),
              gsInvalidParameter);
    EXPECT_EQ(None, nullptr);
    EXPECT_EQ(Releases, 0);
    EXPECT_EQ(Pixels, Straight);
}

// A fill of a rectangle on whole pixels, painted without a coverage mask,
// gives the pixels the same rectangle gives when drawn through its mask (a
// path with a point in the middle of an edge is no rectangle to the
// device): solid colours opaque and not, a texture, copied over the target
// instead of blended, on 24- and 32-bit targets, under clip rectangles on
// and off whole pixels, with either pixel centre.
TEST_F(Gdiplus, RectanglesOnWholePixelsFillAsThroughTheirCoverage) {
    using namespace gdiplus_tiled;
    auto Rect = [](bool Split, float L, float T, float R, float B) {
        const GpPointF Corners[] = {{L, T}, {R, T}, {R, B}, {L, B}};
        const GpPointF Parted[] = {{L, T}, {(L + R) / 2, T}, {R, T}, {R, B}, {L, B}};
        const uint8_t Types[] = {PathPointTypeStart, PathPointTypeLine, PathPointTypeLine,
                                 PathPointTypeLine, PathPointTypeLine};
        uint8_t Last[5];
        std::memcpy(Last, Types, 5);
        const int N = Split ? 5 : 4;
        Last[N - 1] |= PathPointTypeCloseSubpath;
        GpPath* P = nullptr;
        EXPECT_EQ(gp::GdipCreatePath2(Split ? Parted : Corners, Last, N, FillModeAlternate, &P),
                  gsOk);
        return P;
    };
    GpBitmap* Tile = TileImage(3, 2, 1, 1);
    struct TClip {
        bool On;
        float X, Y, W, H;
    };
    const TClip Clips[] = {{false, 0, 0, 0, 0}, {true, 10, 6, 50, 30}, {true, 10.5f, 6, 50, 30.25f}};
    for (GpPixelFormat Format : {PixelFormat24bppRGB, PixelFormat32bppARGB})
        for (GpPixelOffsetMode Offset : {PixelOffsetModeNone, PixelOffsetModeHalf})
            for (int Paint = 0; Paint < 3; ++Paint)
                for (GpCompositingMode Mode : {CompositingModeSourceOver, CompositingModeSourceCopy})
                    for (const TClip& C : Clips) {
                        SCOPED_TRACE(testing::Message()
                                     << "format " << Format << ", offset " << Offset << ", paint "
                                     << Paint << ", mode " << Mode << ", clip " << C.X);
                        TTiledTarget A(80, 50, Format, StripedPixels),
                            B(80, 50, Format, StripedPixels);
                        for (TTiledTarget* T : {&A, &B}) {
                            ASSERT_EQ(gp::GdipSetSmoothingMode(T->G, SmoothingModeAntiAlias), gsOk);
                            ASSERT_EQ(gp::GdipSetPixelOffsetMode(T->G, Offset), gsOk);
                            ASSERT_EQ(gp::GdipSetCompositingMode(T->G, Mode), gsOk);
                            if (C.On) {
                                GpPath* Clip = TiledRect(C.X, C.Y, C.W, C.H);
                                ASSERT_EQ(gp::GdipSetClipPath(T->G, Clip, CombineModeReplace),
                                          gsOk);
                                gp::GdipDeletePath(Clip);
                            }
                            GpBrush* Brush = nullptr;
                            if (Paint == 2) {
                                const float M[6] = {1, 0, 0, 1, 0, 0};
                                Brush = reinterpret_cast<GpBrush*>(TiledTexture(Tile, M));
                            } else {
                                GpSolidFill* Fill = nullptr;
                                ASSERT_EQ(gp::GdipCreateSolidFill(
                                              Paint == 0 ? 0xFF2060A0u : 0x80C04020u, &Fill),
                                          gsOk);
                                Brush = reinterpret_cast<GpBrush*>(Fill);
                            }
                            // Whole pixels once the centres are placed.
                            const float Shift = Offset == PixelOffsetModeHalf ? 0.0f : 0.5f;
                            GpPath* P = Rect(T == &B, 4 - Shift, 3 - Shift, 70 - Shift, 41 - Shift);
                            EXPECT_EQ(gp::GdipFillPath(T->G, Brush, P), gsOk);
                            gp::GdipDeletePath(P);
                            gp::GdipDeleteBrush(Brush);
                        }
                        EXPECT_EQ(A.Rgb(), B.Rgb());
                        EXPECT_NE(A.Rgb(), TTiledTarget(80, 50, Format, StripedPixels).Rgb());
                    }
    gp::DisposeLiveImage(Tile);
}

// A lone stroked segment draws the same pixels whatever its join: a round
// or bevelled one is laid on an area closer to the path than a mitred one
// (one pen width, not the miter limit's), which must still hold all of it:
// every cap, pens thinner than a pixel (widened to one), thick ones,
// scaled, stretched one way and turned, dashed.
TEST_F(Gdiplus, StrokesReachNoFurtherThanTheAreaTheyAreLaidOn) {
    using namespace gdiplus_tiled;
    struct TMap {
        const char* Name;
        float M[6];
    } Maps[] = {{"identity", {1, 0, 0, 1, 0, 0}},
                {"scaled by 3", {3, 0, 0, 3, 0, 0}},
                {"stretched", {4, 0, 0, 0.5f, 0, 0}},
                {"turned and stretched", {1.732f, 1, -0.25f, 0.433f, 0, 0}}};
    for (GpPixelFormat Format : {PixelFormat24bppRGB})
        for (GpLineCap Cap : {LineCapFlat, LineCapSquare, LineCapRound, LineCapTriangle})
            for (float Width : {0.3f, 1.0f, 7.5f})
                for (const TMap& M : Maps)
                    for (bool Dashed : {false, true}) {
                        SCOPED_TRACE(testing::Message() << "format " << Format << ", cap " << Cap
                                                        << ", width " << Width << ", " << M.Name
                                                        << (Dashed ? ", dashed" : ""));
                        TTiledTarget A(120, 90, Format, StripedPixels),
                            B(120, 90, Format, StripedPixels);
                        for (TTiledTarget* T : {&A, &B}) {
                            ASSERT_EQ(gp::GdipSetSmoothingMode(T->G, SmoothingModeAntiAlias), gsOk);
                            GpPen* Pen = nullptr;
                            ASSERT_EQ(gp::GdipCreatePen1(0xC0203080u, Width, UnitWorld, &Pen), gsOk);
                            GpMatrix* Matrix = nullptr;
                            ASSERT_EQ(gp::GdipCreateMatrix2(M.M[0], M.M[1], M.M[2], M.M[3], 0, 0,
                                                            &Matrix),
                                      gsOk);
                            ASSERT_EQ(gp::GdipSetPenTransform(Pen, Matrix), gsOk);
                            gp::GdipDeleteMatrix(Matrix);
                            ASSERT_EQ(gp::GdipSetPenStartCap(Pen, Cap), gsOk);
                            ASSERT_EQ(gp::GdipSetPenEndCap(Pen, Cap), gsOk);
                            ASSERT_EQ(gp::GdipSetPenLineJoin(
                                          Pen, T == &A ? LineJoinMiter : LineJoinRound),
                                      gsOk);
                            ASSERT_EQ(gp::GdipSetPenMiterLimit(Pen, 10), gsOk);
                            if (Dashed) {
                                const GpREAL Dashes[] = {3, 1.5f};
                                ASSERT_EQ(gp::GdipSetPenDashArray(Pen, Dashes, 2), gsOk);
                            }
                            GpPath* P = nullptr;
                            ASSERT_EQ(gp::GdipCreatePath(FillModeAlternate, &P), gsOk);
                            gp::GdipAddPathLine(P, 30.3f, 40.7f, 85.2f, 52.1f);
                            EXPECT_EQ(gp::GdipDrawPath(T->G, Pen, P), gsOk);
                            gp::GdipDeletePath(P);
                            gp::GdipDeletePen(Pen);
                        }
                        EXPECT_EQ(A.Rgb(), B.Rgb());
                        EXPECT_NE(A.Rgb(), TTiledTarget(120, 90, Format, StripedPixels).Rgb());
                    }
}
