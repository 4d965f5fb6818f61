// A target that holds a window of the device plane, away from its corner:
// whatever is drawn on it must be, pixel for pixel, the window's part of
// what the same drawing leaves on a target holding the whole plane, under
// every clip, source and way of painting the rasteriser has, up to the
// window's edges.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdiplus/Coverage.h"
#include "platform/gdiplus/GraphicsCore.h"
#include "platform/gdiplus/TargetWindow.h"
#include "tests/platform/GdiplusFixture.h"

using namespace velmo;
namespace gp = velmo::gdiplus;

namespace gdiplus_origin {

constexpr int PlaneW = 64, PlaneH = 48;

// A premultiplied 32-bit or a 24-bit bitmap, filled with a pattern so that
// composing shows, with a graphics on it.
struct TPlaneTarget {
    // OX, OY: the device pixel of bitmap pixel (0, 0), where the pattern
    // starts.
    TPlaneTarget(int W, int H, GpPixelFormat Format, int OX = 0, int OY = 0) {
        TGPStatus S;
        B = gp::NewBitmap(W, H, Format, S);
        EXPECT_EQ(S, gsOk);
        for (int Y = 0; Y < H; ++Y)
            for (int X = 0; X < W; ++X) {
                // Opaque light colours, or premultiplied half-transparent
                // ones.
                const int V = (OX + X) * 5 + (OY + Y) * 3;
                const uint8_t A = Format == PixelFormat24bppRGB ? 0xFF : uint8_t(0x80 + V % 64);
                const uint8_t C[4] = {uint8_t(A - V % 41), uint8_t(A - V % 29), uint8_t(A - V % 17),
                                      A};
                std::memcpy(B->Row(Y) + X * Bpp(), C, size_t(Bpp()));
            }
        EXPECT_EQ(gp::GdipGetImageGraphicsContext(B, &G), gsOk);
    }
    ~TPlaneTarget() {
        gp::GdipDeleteGraphics(G);
        gp::DisposeLiveImage(B);
    }
    TPlaneTarget(const TPlaneTarget&) = delete;
    TPlaneTarget& operator=(const TPlaneTarget&) = delete;
    int Bpp() const { return B->Format == PixelFormat24bppRGB ? 3 : 4; }
    // The bytes of W x H pixels from target pixel (X, Y) on.
    std::string Window(int X, int Y, int W, int H) const {
        std::string Out;
        for (int R = Y; R < Y + H; ++R)
            Out.append(reinterpret_cast<const char*>(B->Row(R)) + size_t(X) * size_t(Bpp()),
                       size_t(W) * size_t(Bpp()));
        return Out;
    }
    GpBitmap* B = nullptr;
    GpGraphics* G = nullptr;
};

GpPath* PlanePath(std::initializer_list<GpPointF> Points, bool Curve = false) {
    GpPath* P = nullptr;
    EXPECT_EQ(gp::GdipCreatePath(FillModeWinding, &P), gsOk);
    const std::vector<GpPointF> V(Points);
    gp::GdipStartPathFigure(P);
    if (Curve && V.size() == 4)
        gp::GdipAddPathBezier(P, V[0].X, V[0].Y, V[1].X, V[1].Y, V[2].X, V[2].Y, V[3].X, V[3].Y);
    else
        for (size_t I = 0; I + 1 < V.size(); ++I)
            gp::GdipAddPathLine(P, V[I].X, V[I].Y, V[I + 1].X, V[I + 1].Y);
    gp::GdipClosePathFigure(P);
    return P;
}

void PlaneFill(GpGraphics* G, GpARGB Colour, GpPath* P) {
    GpSolidFill* Brush = nullptr;
    ASSERT_EQ(gp::GdipCreateSolidFill(Colour, &Brush), gsOk);
    EXPECT_EQ(gp::GdipFillPath(G, reinterpret_cast<GpBrush*>(Brush), P), gsOk);
    gp::GdipDeleteBrush(reinterpret_cast<GpBrush*>(Brush));
    gp::GdipDeletePath(P);
}

void PlaneClip(GpGraphics* G, GpPath* P) {
    EXPECT_EQ(gp::GdipSetClipPath(G, P, CombineModeIntersect), gsOk);
    gp::GdipDeletePath(P);
}

GpPath* PlaneRect(double L, double T, double R, double B) {
    return PlanePath({{GpREAL(L), GpREAL(T)},
                      {GpREAL(R), GpREAL(T)},
                      {GpREAL(R), GpREAL(B)},
                      {GpREAL(L), GpREAL(B)}});
}

GpPath* PlaneDiamond(double CX, double CY, double R) {
    return PlanePath({{GpREAL(CX), GpREAL(CY - R)},
                      {GpREAL(CX + R), GpREAL(CY)},
                      {GpREAL(CX), GpREAL(CY + R)},
                      {GpREAL(CX - R), GpREAL(CY)}});
}

// Glyph-like masks laid with FillCoverages, falling back to fills where
// the clip asks for the outline.
void PlaneMasks(GpGraphics* G, bool ClipEdges) {
    gp::TGpXForm ToDevice;
    bool AntiAlias = false, Half = false;
    ASSERT_TRUE(gp::CoverageState(G, ToDevice, AntiAlias, Half));
    gp::TDevicePath D;
    D.XY = {0.3, 0.2, 7.6, 1.1, 3.4, 9.8};
    D.Types = {PathPointTypeStart, PathPointTypeLine,
               PathPointTypeLine | PathPointTypeCloseSubpath};
    gp::TGpCoverage Mask;
    ASSERT_TRUE(gp::RasterizeCoverage(D, AntiAlias, Half, Mask));
    std::vector<gp::TGpPlacedCoverage> Placed;
    for (int I = 0; I < 12; ++I) Placed.push_back({&Mask, 4 + 5 * I, 3 + 3 * I});
    GpSolidFill* Brush = nullptr;
    ASSERT_EQ(gp::GdipCreateSolidFill(0xC0208040, &Brush), gsOk);
    std::vector<size_t> Left;
    const TGPStatus S = gp::FillCoverages(G, reinterpret_cast<GpBrush*>(Brush), Placed.data(),
                                          Placed.size(), ClipEdges, &Left);
    EXPECT_TRUE(S == gsOk || S == gsNotImplemented);
    if (S == gsNotImplemented)
        for (size_t I = 0; I < Placed.size(); ++I) Left.push_back(I);
    for (size_t I : Left) {
        const double X = Placed[I].X, Y = Placed[I].Y;
        GpPath* P = PlanePath({{GpREAL(X + 0.3), GpREAL(Y + 0.2)},
                               {GpREAL(X + 7.6), GpREAL(Y + 1.1)},
                               {GpREAL(X + 3.4), GpREAL(Y + 9.8)}});
        EXPECT_EQ(gp::GdipFillPath(G, reinterpret_cast<GpBrush*>(Brush), P), gsOk);
        gp::GdipDeletePath(P);
    }
    gp::GdipDeleteBrush(reinterpret_cast<GpBrush*>(Brush));
}

}  // namespace gdiplus_origin

TEST_F(Gdiplus, MovedTargetDrawsItsWindowOfThePlane) {
    using namespace gdiplus_origin;
    struct TCase {
        const char* Name;
        std::function<void(GpGraphics*)> Draw;
    };
    const std::vector<TCase> Cases = {
        {"smooth fills over the window's edges",
         [](GpGraphics* G) {
             PlaneFill(G, 0xFF3366CC, PlaneDiamond(30.3, 20.6, 18.2));
             PlaneFill(G, 0x80CC3311,
                       PlanePath({{2.5, 40.2}, {20.7, 3.3}, {50.1, 44.9}, {61.3, 10.4}}, true));
         }},
        {"a stroke",
         [](GpGraphics* G) {
             GpPen* Pen = nullptr;
             ASSERT_EQ(gp::GdipCreatePen1(0xB0102030, 3.5, UnitPixel, &Pen), gsOk);
             GpPath* P = PlanePath({{5.2, 5.7}, {58.3, 12.1}, {40.6, 44.4}, {9.9, 30.3}});
             EXPECT_EQ(gp::GdipDrawPath(G, Pen, P), gsOk);
             gp::GdipDeletePath(P);
             gp::GdipDeletePen(Pen);
         }},
        {"a clip rectangle between pixels",
         [](GpGraphics* G) {
             PlaneClip(G, PlaneRect(12.5, 9.25, 40.75, 33.5));
             PlaneFill(G, 0xFF00A050, PlaneRect(0, 0, PlaneW, PlaneH));
         }},
        {"a deep chain of clip shapes, kept as a mask",
         [](GpGraphics* G) {
             for (int I = 0; I < 6; ++I)
                 PlaneClip(G, PlaneDiamond(30 + I * 0.7, 22 - I * 0.4, 26 - I));
             PlaneFill(G, 0xE0802020, PlaneRect(0, 0, PlaneW, PlaneH));
         }},
        {"a gradient",
         [](GpGraphics* G) {
             GpPointF A{3, 4}, B{60, 40};
             GpLineGradient* Ramp = nullptr;
             ASSERT_EQ(gp::GdipCreateLineBrush(&A, &B, 0xFFFF0000, 0x600000FF, WrapModeTile, &Ramp),
                       gsOk);
             GpPath* P = PlaneDiamond(32, 24, 23.5);
             EXPECT_EQ(gp::GdipFillPath(G, reinterpret_cast<GpBrush*>(Ramp), P), gsOk);
             gp::GdipDeletePath(P);
             gp::GdipDeleteBrush(reinterpret_cast<GpBrush*>(Ramp));
         }},
        {"an image",
         [](GpGraphics* G) {
             TGPStatus S;
             GpBitmap* Image = gp::NewBitmap(5, 4, PixelFormat32bppPARGB, S);
             ASSERT_EQ(S, gsOk);
             for (int Y = 0; Y < 4; ++Y)
                 for (int X = 0; X < 5; ++X) {
                     const uint32_t A = 0x60u + uint32_t(X * 30), C = uint32_t(Y * 40) * A / 255;
                     const uint32_t V = A << 24 | C << 16 | (A / 2) << 8 | (A - C);
                     std::memcpy(Image->Row(Y) + 4 * X, &V, 4);
                 }
             gp::GdipSetInterpolationMode(G, InterpolationModeBilinear);
             EXPECT_EQ(gp::GdipDrawImageRect(G, Image, 6.3, 4.6, 51.2, 37.7), gsOk);
             gp::DisposeLiveImage(Image);
         }},
        {"a clear within a clip",
         [](GpGraphics* G) {
             PlaneClip(G, PlaneDiamond(33, 25, 14.3));
             EXPECT_EQ(gp::GdipGraphicsClear(G, 0x80406080), gsOk);
         }},
        {"masks, no clip", [](GpGraphics* G) { PlaneMasks(G, false); }},
        {"masks under a clip rectangle on pixel edges",
         [](GpGraphics* G) {
             PlaneClip(G, PlaneRect(14, 9, 47, 31));
             PlaneMasks(G, false);
         }},
        {"masks under a clip rectangle between pixels",
         [](GpGraphics* G) {
             PlaneClip(G, PlaneRect(14.5, 9.25, 47.75, 31.5));
             PlaneMasks(G, true);
         }},
        {"masks under a clip shape",
         [](GpGraphics* G) {
             PlaneClip(G, PlaneDiamond(32, 24, 17.5));
             PlaneMasks(G, true);
         }},
    };
    // Windows of the plane: inside it, at its corners and edges, and one
    // pixel.
    struct TWindow {
        int X, Y, W, H;
    };
    const TWindow Windows[] = {{17, 11, 30, 20},   {0, 0, 23, 17},      {41, 30, 23, 18},
                               {0, 19, PlaneW, 9}, {50, 0, 14, PlaneH}, {31, 23, 1, 1}};
    for (const GpPixelFormat Format : {PixelFormat32bppPARGB, PixelFormat24bppRGB})
        for (const bool Smooth : {true, false})
            for (const TCase& C : Cases) {
                SCOPED_TRACE(testing::Message()
                             << C.Name << (Smooth ? ", smooth" : ", aliased")
                             << (Format == PixelFormat24bppRGB ? ", 24" : ", 32"));
                TPlaneTarget Whole(PlaneW, PlaneH, Format);
                auto Prepare = [Smooth](GpGraphics* G) {
                    gp::GdipSetSmoothingMode(G,
                                             Smooth ? SmoothingModeAntiAlias : SmoothingModeNone);
                    gp::GdipSetPixelOffsetMode(
                        G, Smooth ? PixelOffsetModeHalf : PixelOffsetModeDefault);
                    gp::GdipSetPageUnit(G, UnitPixel);
                };
                Prepare(Whole.G);
                C.Draw(Whole.G);
                EXPECT_NE(Whole.Window(0, 0, PlaneW, PlaneH),
                          TPlaneTarget(PlaneW, PlaneH, Format).Window(0, 0, PlaneW, PlaneH));
                for (const TWindow& Wn : Windows) {
                    SCOPED_TRACE(testing::Message() << "window at " << Wn.X << ", " << Wn.Y);
                    TPlaneTarget Part(Wn.W, Wn.H, Format, Wn.X, Wn.Y);
                    ASSERT_EQ(gp::SetTargetWindow(Part.G, Wn.X, Wn.Y, PlaneW, PlaneH), gsOk);
                    Prepare(Part.G);
                    // The clip's bounds are the plane's, as on the whole.
                    GpRectF Visible{};
                    ASSERT_EQ(gp::GdipGetVisibleClipBounds(Part.G, &Visible), gsOk);
                    EXPECT_EQ(Visible.X, 0);
                    EXPECT_EQ(Visible.Width, GpREAL(PlaneW));
                    EXPECT_EQ(Visible.Height, GpREAL(PlaneH));
                    C.Draw(Part.G);
                    EXPECT_TRUE(Part.Window(0, 0, Wn.W, Wn.H) ==
                                Whole.Window(Wn.X, Wn.Y, Wn.W, Wn.H));
                }
            }
}

TEST_F(Gdiplus, TargetWindowRefusals) {
    gdiplus_origin::TPlaneTarget T(8, 8, PixelFormat32bppPARGB);
    EXPECT_EQ(gp::SetTargetWindow(nullptr, 1, 1, 20, 20), gsInvalidParameter);
    EXPECT_EQ(gp::SetTargetWindow(T.G, 5, 6, 20, 20), gsOk);
    // Windows that do not lie within their plane leave the target as it
    // was.
    struct {
        int X, Y, W, H;
    } const Refused[] = {{-1, 0, 20, 20},  {0, -3, 20, 20}, {13, 0, 20, 20},
                         {0, 0, 7, 8},     {0, 0, 8, 7},    {1 << 30, 0, 1 << 30, 8},
                         {0, 0, 1 << 30, 1 << 30}};
    for (const auto& R : Refused)
        EXPECT_EQ(gp::SetTargetWindow(T.G, R.X, R.Y, R.W, R.H), gsInvalidParameter)
            << R.X << ", " << R.Y << " of " << R.W << " x " << R.H;
    GpRectF Visible{};
    ASSERT_EQ(gp::GdipGetVisibleClipBounds(T.G, &Visible), gsOk);
    EXPECT_EQ(Visible.Width, 20);
}
