// Sampled sources (tiled textures, gradients, images) as the raster device
// lays them: a tiled texture is sampled alike whatever its size and however
// far from its origin the paint lies, and a 24-bit target gets the pixels a
// 32-bit one gets.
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
