// Coverage masks laid under a rectangle clip: the clip must keep or drop
// every pixel of the target whole, and an edge that lies outside the target
// cuts nothing, so a clip a hair larger than the page is no clip. Masks laid
// under such a clip paint what filling the same path under it paints.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "platform/gdi/PixmanLibrary.h"
#include "platform/gdiplus/ClipPixels.h"
#include "platform/gdiplus/Coverage.h"
#include "platform/gdiplus/GraphicsCore.h"
#include "tests/platform/GdiplusFixture.h"

using namespace velmo;
namespace gp = velmo::gdiplus;

TEST(GdiplusCoverage, ClipRectanglePixels) {
    struct TCase {
        const char* Name;
        double L, T, R, B, Shift;
        bool Whole;
        gp::TGpPixelBox Box;
    };
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    // A 20 x 16 target.
    const std::vector<TCase> Cases = {
        {"on pixel edges", 2, 3, 10, 12, 0, true, {2, 3, 10, 12}},
        {"a little larger than the target", 0, -0.1, 20.1, 16.1, 0, true, {0, 0, 20, 16}},
        {"far larger than the target", -1e9, -3.3, 1e9, 99.9, 0, true, {0, 0, 20, 16}},
        {"an edge between pixels", 2.5, 3, 10, 12, 0, false, {}},
        {"an edge between pixels at the target's edge", 0, 0, 19.5, 16, 0, false, {}},
        {"edges outside, the others on pixel edges", -3.7, 4, 8, 25.2, 0, true, {0, 4, 8, 16}},
        {"pixel centres on whole coordinates", 1.5, 2.5, 9.5, 11.5, 0.5, true, {2, 3, 10, 12}},
        {"whole coordinates between pixel edges", 2, 3, 10, 12, 0.5, false, {}},
        {"outside the target", 25.3, 1, 30.7, 5, 0, true, {}},
        {"meeting the target at an edge", -4.2, 1, 0, 5.5, 0, true, {}},
        {"not finite", NaN, 0, 20, 16, 0, false, {}},
        {"unbounded", 0, 0, std::numeric_limits<double>::infinity(), 16, 0, false, {}},
    };
    for (const TCase& C : Cases) {
        gp::TGpPixelBox Box{7, 7, 9, 9};
        EXPECT_EQ(gp::ClipRectPixels(C.L, C.T, C.R, C.B, C.Shift, 20, 16, Box), C.Whole) << C.Name;
        if (!C.Whole) continue;
        EXPECT_EQ(Box.Empty(), C.Box.Empty()) << C.Name;
        if (C.Box.Empty()) continue;
        EXPECT_EQ(Box.X0, C.Box.X0) << C.Name;
        EXPECT_EQ(Box.Y0, C.Box.Y0) << C.Name;
        EXPECT_EQ(Box.X1, C.Box.X1) << C.Name;
        EXPECT_EQ(Box.Y1, C.Box.Y1) << C.Name;
    }
}

namespace gdiplus_coverage {

// A triangle with a curved side that reaches over the target's left and
// bottom edges, in device pixels.
gp::TDevicePath Shape() {
    gp::TDevicePath P;
    P.XY = {-3.3, 4.2, 21.6, 9.7, 10.2, 31.1, 4.0, 20.0, 1.0, 25.0, -3.3, 4.2};
    P.Types = {PathPointTypeStart,  PathPointTypeLine,
               PathPointTypeLine,   PathPointTypeBezier,
               PathPointTypeBezier, PathPointTypeBezier | PathPointTypeCloseSubpath};
    P.Fill = FillModeWinding;
    return P;
}

GpPath* PathOf(const gp::TDevicePath& D) {
    GpPath* P = nullptr;
    EXPECT_EQ(gp::GdipCreatePath(D.Fill, &P), gsOk);
    for (size_t I = 0; I < D.Types.size(); ++I) {
        P->Points.push_back(GpPointF{GpREAL(D.XY[2 * I]), GpREAL(D.XY[2 * I + 1])});
        P->Types.push_back(D.Types[I]);
    }
    return P;
}

void ClipTo(velmo::gdiplustest::TImageTarget& T, float X, float Y, float W, float H) {
    GpPath* P = nullptr;
    ASSERT_EQ(gp::GdipCreatePath(FillModeAlternate, &P), gsOk);
    gp::GdipAddPathLine(P, X, Y, X + W, Y);
    gp::GdipAddPathLine(P, X + W, Y, X + W, Y + H);
    gp::GdipAddPathLine(P, X + W, Y + H, X, Y + H);
    gp::GdipClosePathFigure(P);
    ASSERT_EQ(gp::GdipSetClipPath(T.G, P, CombineModeReplace), gsOk);
    gp::GdipDeletePath(P);
}

}  // namespace gdiplus_coverage

TEST_F(Gdiplus, MasksUnderAClipPastTheTargetsEdgesAreLaidAsUnderItsPart) {
    struct TCase {
        const char* Name;
        float X, Y, W, H;  // the clip
        GpPixelOffsetMode Offset;
        // The whole-pixel clip that keeps the same pixels (none when W is
        // 0), or the masks refused.
        bool Masks;
        float SX, SY, SW, SH;
    };
    // A 24 x 20 target.
    const std::vector<TCase> Cases = {
        {"a hair larger than the target", 0, -0.1f, 24.1f, 20.2f, PixelOffsetModeHalf, true, 0, 0,
         0, 0},
        {"larger, pixel centres on whole coordinates", -0.5f, -0.7f, 25, 21, PixelOffsetModeNone,
         true, 0, 0, 0, 0},
        {"off the target on three sides", -2.3f, -1.9f, 14.3f, 40, PixelOffsetModeHalf, true, 0, 0,
         12, 20},
        {"off the target but for an edge between pixels", 0, -0.1f, 12.4f, 20.2f,
         PixelOffsetModeHalf, false, 0, 0, 0, 0},
        {"between pixels, pixel centres on whole coordinates", 0, 0, 24, 20, PixelOffsetModeNone,
         false, 0, 0, 0, 0},
    };
    const gp::TDevicePath D = gdiplus_coverage::Shape();
    for (const TCase& C : Cases)
        for (bool AntiAlias : {true, false}) {
            SCOPED_TRACE(testing::Message() << C.Name << (AntiAlias ? ", smooth" : ", aliased"));
            velmo::gdiplustest::TImageTarget Masked(24, 20), Same(24, 20), Filled(24, 20);
            GpSolidFill* Brush = nullptr;
            ASSERT_EQ(gp::GdipCreateSolidFill(0xE0306090, &Brush), gsOk);
            for (velmo::gdiplustest::TImageTarget* T : {&Masked, &Same, &Filled}) {
                gp::GdipSetSmoothingMode(T->G,
                                         AntiAlias ? SmoothingModeAntiAlias : SmoothingModeNone);
                gp::GdipSetPixelOffsetMode(T->G, C.Offset);
                if (T != &Same)
                    gdiplus_coverage::ClipTo(*T, C.X, C.Y, C.W, C.H);
                else if (C.SW > 0)
                    gdiplus_coverage::ClipTo(*T, C.SX, C.SY, C.SW, C.SH);
            }
            EXPECT_EQ(gp::CoverageClipPlain(Masked.G), C.Masks);
            gp::TGpXForm ToDevice;
            bool MaskAntiAlias = false, HalfPixel = false;
            ASSERT_TRUE(gp::CoverageState(Masked.G, ToDevice, MaskAntiAlias, HalfPixel));
            // The mask made at a whole-pixel offset and laid back there.
            gp::TDevicePath Moved = D;
            for (size_t I = 0; I < Moved.XY.size(); ++I) Moved.XY[I] -= I % 2 ? 5 : 3;
            gp::TGpCoverage Mask;
            ASSERT_TRUE(gp::RasterizeCoverage(Moved, MaskAntiAlias, HalfPixel, Mask));
            const gp::TGpPlacedCoverage Placed{&Mask, 3, 5};
            auto* B = reinterpret_cast<GpBrush*>(Brush);
            EXPECT_EQ(gp::FillCoverages(Masked.G, B, &Placed, 1),
                      C.Masks ? gsOk : gsNotImplemented);
            GpPath* P = gdiplus_coverage::PathOf(D);
            ASSERT_EQ(gp::GdipFillPath(Filled.G, B, P), gsOk);
            gp::GdipDeletePath(P);
            EXPECT_FALSE(Filled.Blank());
            if (!C.Masks) {
                EXPECT_TRUE(Masked.Blank());
                gp::GdipDeleteBrush(B);
                continue;
            }
            ASSERT_EQ(gp::FillCoverages(Same.G, B, &Placed, 1), gsOk);
            gp::GdipDeleteBrush(B);
            EXPECT_EQ(Masked.Bytes(), Same.Bytes());
            // And what the fill paints but for a few levels where the path
            // meets the clip's or the target's edges.
            const std::vector<uint8_t> M = Masked.Bytes(), F = Filled.Bytes();
            int Most = 0;
            for (size_t I = 0; I < M.size(); ++I) Most = std::max(Most, std::abs(M[I] - F[I]));
            EXPECT_LE(Most, 12);
        }
}

namespace gdiplus_coverage {

// A glyph-like triangle with a curved side, 3.4 x 3.1 pixels, at (X, Y).
gp::TDevicePath SmallShape(double X, double Y) {
    gp::TDevicePath P;
    P.XY = {X, Y + 0.3, X + 3.4, Y + 0.8, X + 1.6, Y + 3.1,
            X + 1.1, Y + 2.2, X + 0.2, Y + 1.9, X, Y + 0.3};
    P.Types = {PathPointTypeStart,  PathPointTypeLine,
               PathPointTypeLine,   PathPointTypeBezier,
               PathPointTypeBezier, PathPointTypeBezier | PathPointTypeCloseSubpath};
    P.Fill = FillModeWinding;
    return P;
}

// A pentagon over the whole 24 x 20 target and more: it covers every pixel
// a clip on the target can reach.
gp::TDevicePath CoverShape() {
    gp::TDevicePath P;
    P.XY = {-5.2, -4.9, 29.3, -5.1, 30.1, 25.7, 12.4, 27.9, -4.6, 26.2};
    P.Types = {PathPointTypeStart, PathPointTypeLine, PathPointTypeLine, PathPointTypeLine,
               PathPointTypeLine | PathPointTypeCloseSubpath};
    P.Fill = FillModeAlternate;
    return P;
}

}  // namespace gdiplus_coverage

// Masks laid under a clip rectangle whose edges fall between pixels, cut at
// those edges, against the fill of the same outlines under the same clip:
// a pixel the glyph does not reach, or the clip drops, is the fill's
// exactly; one the glyph covers whole takes the very coverage the fill
// gives the rectangle, and one the clip keeps whole what the mask paints
// with no clip (both but for a level or two of rounding); where both the
// glyph's and the clip's edges cross a pixel, the product of the two
// coverages stands for the coverage of their intersection, within a
// quarter of full coverage (two half-covering edges side by side).
TEST_F(Gdiplus, MasksCutAtClipEdgesBetweenPixelsPaintWhatTheFillPaints) {
    struct TCase {
        const char* Name;
        float X, Y, W, H;  // the clip
        GpPixelOffsetMode Offset;
    };
    // A 24 x 20 target; glyphs on a grid over all of it fall inside the
    // clip, outside it, across each edge and corner.
    const std::vector<TCase> Cases = {
        {"every edge between pixels", 3.3f, 2.6f, 14.45f, 12.8f, PixelOffsetModeHalf},
        {"edges on quarter pixels", 4.25f, 3.75f, 11.25f, 8.5f, PixelOffsetModeHalf},
        {"edges a hair off pixel edges", 5.01f, 3.99f, 9.99f, 10.02f, PixelOffsetModeHalf},
        {"both side edges in one column", 10.2f, 2.5f, 0.6f, 14, PixelOffsetModeHalf},
        {"side edges in neighbouring columns", 10.6f, 3.3f, 1, 8.9f, PixelOffsetModeHalf},
        {"top and bottom edges in one row", 2.5f, 8.4f, 16.2f, 0.7f, PixelOffsetModeHalf},
        {"only the right edge on the target", -2, -1.5f, 14.7f, 30, PixelOffsetModeHalf},
        {"whole coordinates, pixel centres on them", 3, 2, 15, 12, PixelOffsetModeNone},
    };
    for (const TCase& C : Cases)
        for (bool AntiAlias : {true, false})
            for (bool Cover : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << C.Name << (AntiAlias ? ", smooth" : ", aliased")
                             << (Cover ? ", one shape over the target" : ", small glyphs"));
                std::vector<gp::TDevicePath> Shapes;
                if (Cover)
                    Shapes.push_back(gdiplus_coverage::CoverShape());
                else
                    for (int I = 0; I < 5; ++I)
                        for (int J = 0; J < 5; ++J)
                            Shapes.push_back(
                                gdiplus_coverage::SmallShape(-2.1 + 5.3 * I, -1.7 + 4.7 * J));
                velmo::gdiplustest::TImageTarget Masked(24, 20), Filled(24, 20);
                for (velmo::gdiplustest::TImageTarget* T : {&Masked, &Filled}) {
                    gp::GdipSetSmoothingMode(T->G,
                                             AntiAlias ? SmoothingModeAntiAlias : SmoothingModeNone);
                    gp::GdipSetPixelOffsetMode(T->G, C.Offset);
                    gdiplus_coverage::ClipTo(*T, C.X, C.Y, C.W, C.H);
                }
                EXPECT_FALSE(gp::CoverageClipPlain(Masked.G));
                ASSERT_TRUE(gp::CoverageClipRectangles(Masked.G));
                gp::TGpXForm ToDevice;
                bool MaskAntiAlias = false, HalfPixel = false;
                ASSERT_TRUE(gp::CoverageState(Masked.G, ToDevice, MaskAntiAlias, HalfPixel));
                // Each mask made at the shape's own phase, as the glyph cache
                // makes them, and laid back by whole pixels; the coverage of
                // every glyph on one map of the target.
                std::vector<gp::TGpCoverage> Masks(Shapes.size());
                std::vector<gp::TGpPlacedCoverage> Placed;
                std::vector<int> Glyph(24 * 20, 0);
                for (size_t K = 0; K < Shapes.size(); ++K) {
                    const int DX = int(std::floor(Shapes[K].XY[0]));
                    const int DY = int(std::floor(Shapes[K].XY[1]));
                    gp::TDevicePath Moved = Shapes[K];
                    for (size_t I = 0; I < Moved.XY.size(); ++I) Moved.XY[I] -= I % 2 ? DY : DX;
                    ASSERT_TRUE(gp::RasterizeCoverage(Moved, MaskAntiAlias, HalfPixel, Masks[K]));
                    Placed.push_back({&Masks[K], DX, DY});
                    const gp::TGpCoverage& M = Masks[K];
                    for (int Y = 0; Y < M.Height; ++Y)
                        for (int X = 0; X < M.Width; ++X) {
                            const int TX = M.X + DX + X, TY = M.Y + DY + Y;
                            if (TX >= 0 && TX < 24 && TY >= 0 && TY < 20)
                                Glyph[size_t(TY * 24 + TX)] += M.Bits[size_t(Y * M.Stride + X)];
                        }
                }
                GpSolidFill* Brush = nullptr;
                ASSERT_EQ(gp::GdipCreateSolidFill(0xFF204080, &Brush), gsOk);
                auto* B = reinterpret_cast<GpBrush*>(Brush);
                ASSERT_EQ(gp::FillCoverages(Masked.G, B, Placed.data(), Placed.size(), true), gsOk);
                for (const gp::TDevicePath& S : Shapes) {
                    GpPath* P = gdiplus_coverage::PathOf(S);
                    ASSERT_EQ(gp::GdipFillPath(Filled.G, B, P), gsOk);
                    gp::GdipDeletePath(P);
                }
                gp::GdipDeleteBrush(B);
                EXPECT_FALSE(Filled.Blank());
                // The clip in pixel space, where pixel (X, Y) spans X to X + 1.
                const double Shift = C.Offset == PixelOffsetModeNone ? 0.5 : 0;
                const double L = C.X + Shift, T = C.Y + Shift;
                const double R = double(C.X) + C.W + Shift, Bt = double(C.Y) + C.H + Shift;
                int Most = 0, Cut = 0;
                for (int Y = 0; Y < 20; ++Y)
                    for (int X = 0; X < 24; ++X) {
                        const uint32_t A = Masked.At(X, Y), F = Filled.At(X, Y);
                        int Off = 0;
                        for (int Ch = 0; Ch < 24; Ch += 8)
                            Off = std::max(Off, std::abs(int((A >> Ch) & 0xFF) -
                                                         int((F >> Ch) & 0xFF)));
                        const int G = Glyph[size_t(Y * 24 + X)];
                        const bool ClipWhole = X >= L && X + 1 <= R && Y >= T && Y + 1 <= Bt;
                        const bool ClipNone = X + 1 <= L || X >= R || Y + 1 <= T || Y >= Bt;
                        if (G == 0 || ClipNone) {
                            EXPECT_EQ(A, F) << "pixel " << X << ", " << Y << ", glyph " << G;
                        } else if (G == 255 || ClipWhole) {
                            // What a mask paints where no clip edge cuts it
                            // (a level or two of rounding, a few more where
                            // the outline leaves the target), or the
                            // clip's own coverage.
                            EXPECT_LE(Off, 12) << "pixel " << X << ", " << Y;
                        } else {
                            ++Cut;
                            Most = std::max(Most, Off);
                        }
                    }
                EXPECT_LE(Most, 64);
                if (!AntiAlias) {
                    EXPECT_EQ(Most, 0);
                }
                if (Cover) {
                    EXPECT_EQ(Cut, 0);
                }
            }
}

// Masks laid under a clip of other shapes: a mask the clip's outline does
// not come near is laid whole or not at all, and the masks it crosses are
// handed back unpainted; filling those as paths gives the pixels of the
// fill of every outline under the clip. A clip that holds a rectangle
// between pixels besides cuts the masks at its edges as without shapes.
TEST_F(Gdiplus, MasksUnderClipShapesLeaveThoseTheOutlineCrosses) {
    struct TCase {
        const char* Name;
        std::vector<double> XY;        // the shape's outline, closed
        std::vector<uint8_t> Types;
        GpFillMode Fill;
        bool Rect;                     // a rectangle between pixels besides
    };
    const uint8_t S = PathPointTypeStart, L = PathPointTypeLine, B = PathPointTypeBezier,
                  Z = PathPointTypeCloseSubpath;
    const std::vector<TCase> Cases = {
        {"a triangle", {1.3, 0.6, 22.9, 3.1, 4.2, 19.4}, {S, L, uint8_t(L | Z)},
         FillModeAlternate, false},
        {"a ring, even-odd",
         {-1, -1, 25, -1, 25, 21, -1, 21, 7.5, 5.5, 15.3, 5.5, 15.3, 13.2, 7.5, 13.2},
         {S, L, L, uint8_t(L | Z), S, L, L, uint8_t(L | Z)},
         FillModeAlternate, false},
        {"a ring, both figures one way round",
         {-1, -1, 25, -1, 25, 21, -1, 21, 7.5, 5.5, 15.3, 5.5, 15.3, 13.2, 7.5, 13.2},
         {S, L, L, uint8_t(L | Z), S, L, L, uint8_t(L | Z)},
         FillModeWinding, false},
        {"curves", {12, 0.5, 26, 0.5, 26, 19.5, 12, 19.5, -2, 19.5, -2, 0.5, 12, 0.5},
         {S, B, B, B, B, B, uint8_t(B | Z)}, FillModeWinding, false},
        {"an open figure, closed by the fill", {3.2, 2.2, 20.5, 2.7, 19.8, 17.1, 2.6, 16.4},
         {S, L, L, L}, FillModeWinding, false},
        {"a triangle and a rectangle between pixels", {1.3, 0.6, 22.9, 3.1, 4.2, 19.4},
         {S, L, uint8_t(L | Z)}, FillModeAlternate, true},
    };
    for (const TCase& C : Cases)
        for (bool AntiAlias : {true, false}) {
            SCOPED_TRACE(testing::Message() << C.Name << (AntiAlias ? ", smooth" : ", aliased"));
            std::vector<gp::TDevicePath> Shapes;
            for (int I = 0; I < 5; ++I)
                for (int J = 0; J < 5; ++J)
                    Shapes.push_back(gdiplus_coverage::SmallShape(-2.1 + 5.3 * I, -1.7 + 4.7 * J));
            gp::TDevicePath Clip;
            Clip.XY = C.XY, Clip.Types = C.Types, Clip.Fill = C.Fill;
            velmo::gdiplustest::TImageTarget Masked(24, 20), Filled(24, 20);
            for (velmo::gdiplustest::TImageTarget* T : {&Masked, &Filled}) {
                gp::GdipSetSmoothingMode(T->G,
                                         AntiAlias ? SmoothingModeAntiAlias : SmoothingModeNone);
                gp::GdipSetPixelOffsetMode(T->G, PixelOffsetModeHalf);
                GpPath* P = gdiplus_coverage::PathOf(Clip);
                ASSERT_EQ(gp::GdipSetClipPath(T->G, P, CombineModeReplace), gsOk);
                gp::GdipDeletePath(P);
                if (C.Rect) {
                    gp::TDevicePath Box;
                    Box.XY = {2.6, 3.3, 20.05, 3.3, 20.05, 16.1, 2.6, 16.1};
                    Box.Types = {S, L, L, uint8_t(L | Z)};
                    GpPath* R = gdiplus_coverage::PathOf(Box);
                    ASSERT_EQ(gp::GdipSetClipPath(T->G, R, CombineModeIntersect), gsOk);
                    gp::GdipDeletePath(R);
                }
            }
            EXPECT_FALSE(gp::CoverageClipRectangles(Masked.G));
            ASSERT_TRUE(gp::CoverageClipShapes(Masked.G));
            gp::TGpXForm ToDevice;
            bool MaskAntiAlias = false, HalfPixel = false;
            ASSERT_TRUE(gp::CoverageState(Masked.G, ToDevice, MaskAntiAlias, HalfPixel));
            std::vector<gp::TGpCoverage> Masks(Shapes.size());
            std::vector<gp::TGpPlacedCoverage> Placed;
            for (size_t K = 0; K < Shapes.size(); ++K) {
                const int DX = int(std::floor(Shapes[K].XY[0]));
                const int DY = int(std::floor(Shapes[K].XY[1]));
                gp::TDevicePath Moved = Shapes[K];
                for (size_t I = 0; I < Moved.XY.size(); ++I) Moved.XY[I] -= I % 2 ? DY : DX;
                ASSERT_TRUE(gp::RasterizeCoverage(Moved, MaskAntiAlias, HalfPixel, Masks[K]));
                Placed.push_back({&Masks[K], DX, DY});
            }
            GpSolidFill* Brush = nullptr;
            ASSERT_EQ(gp::GdipCreateSolidFill(0xFF204080, &Brush), gsOk);
            auto* Br = reinterpret_cast<GpBrush*>(Brush);
            // Without Left the shapes are refused whole.
            std::vector<size_t> Left;
            EXPECT_EQ(gp::FillCoverages(Masked.G, Br, Placed.data(), Placed.size(), true),
                      gsNotImplemented);
            EXPECT_TRUE(Masked.Blank());
            ASSERT_EQ(gp::FillCoverages(Masked.G, Br, Placed.data(), Placed.size(), true, &Left),
                      gsOk);
            // Some glyphs lie across the outline (on so small a target, with
            // the margin a mask keeps around its glyph, most of them).
            EXPECT_GT(Left.size(), 0u);
            for (size_t K : Left) {
                ASSERT_LT(K, Shapes.size());
                GpPath* P = gdiplus_coverage::PathOf(Shapes[K]);
                ASSERT_EQ(gp::GdipFillPath(Masked.G, Br, P), gsOk);
                gp::GdipDeletePath(P);
            }
            for (const gp::TDevicePath& Sh : Shapes) {
                GpPath* P = gdiplus_coverage::PathOf(Sh);
                ASSERT_EQ(gp::GdipFillPath(Filled.G, Br, P), gsOk);
                gp::GdipDeletePath(P);
            }
            gp::GdipDeleteBrush(Br);
            EXPECT_FALSE(Filled.Blank());
            // What a mask paints against the fill of its outline, a level or
            // two of rounding; with the rectangle, pixels on its edges by the
            // product of coverages. A mask laid where the clip drops it, or
            // dropped where it keeps it, differs by far more.
            const std::vector<uint8_t> M = Masked.Bytes(), F = Filled.Bytes();
            for (size_t I = 0; I < M.size(); ++I) {
                const int X = int(I / 3 % 24), Y = int(I / 3 / 24);
                const bool OnEdge = C.Rect && (X == 2 || X == 20 || Y == 3 || Y == 16);
                EXPECT_LE(std::abs(int(M[I]) - int(F[I])), OnEdge ? 64 : 12)
                    << "pixel " << X << ", " << Y;
            }
        }
}

namespace gdiplus_coverage {

// A target of Format, W x H, whose every byte differs from its neighbours
// (the fourth byte of 32-bit pixels too), with a smooth graphics on it.
struct TPixelTarget {
    TPixelTarget(GpPixelFormat Format, int W, int H) {
        TGPStatus S;
        B = gp::NewBitmap(W, H, Format, S);
        EXPECT_EQ(S, gsOk);
        const int Bpp = Format == PixelFormat24bppRGB ? 3 : 4;
        for (int Y = 0; Y < H; ++Y)
            for (int X = 0; X < W * Bpp; ++X) B->Row(Y)[X] = uint8_t(37 * X + 91 * Y + 11);
        EXPECT_EQ(gp::GdipGetImageGraphicsContext(B, &G), gsOk);
        gp::GdipSetSmoothingMode(G, SmoothingModeAntiAlias);
        gp::GdipSetPixelOffsetMode(G, PixelOffsetModeHalf);
    }
    ~TPixelTarget() {
        EXPECT_EQ(gp::GdipDeleteGraphics(G), gsOk);
        gp::DisposeLiveImage(B);
    }
    TPixelTarget(const TPixelTarget&) = delete;
    TPixelTarget& operator=(const TPixelTarget&) = delete;
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> Out;
        const int Bpp = B->Format == PixelFormat24bppRGB ? 3 : 4;
        for (int Y = 0; Y < B->Height; ++Y)
            Out.insert(Out.end(), B->Row(Y), B->Row(Y) + B->Width * Bpp);
        return Out;
    }
    GpBitmap* B = nullptr;
    GpGraphics* G = nullptr;
};

// pixman's OVER of the colour (ARGB, not premultiplied) through Mask laid
// at (X, Y) onto T's pixels, as pixman's own fill of a mask paints it.
void PixmanOver(TPixelTarget& T, pixman_format_code_t Format, uint32_t Colour,
                const gp::TGpCoverage& Mask, int X, int Y) {
    const uint32_t A = Colour >> 24;
    auto Channel = [A](uint32_t V) { return uint16_t((V * A + 127) / 255 * 257); };
    const pixman_color_t C{Channel((Colour >> 16) & 0xFF), Channel((Colour >> 8) & 0xFF),
                           Channel(Colour & 0xFF), uint16_t(A * 257)};
    pixman_image_t* Src = vpixman::pixman_image_create_solid_fill(&C);
    std::vector<uint8_t> Bits = Mask.Bits;
    pixman_image_t* M = vpixman::pixman_image_create_bits(
        PIXMAN_a8, Mask.Width, Mask.Height, reinterpret_cast<uint32_t*>(Bits.data()), Mask.Stride);
    pixman_image_t* D = vpixman::pixman_image_create_bits(
        Format, T.B->Width, T.B->Height, reinterpret_cast<uint32_t*>(T.B->Scan0), int(T.B->Stride));
    vpixman::pixman_image_composite32(PIXMAN_OP_OVER, Src, M, D, 0, 0, 0, 0, X + Mask.X, Y + Mask.Y,
                                      Mask.Width, Mask.Height);
    vpixman::pixman_image_unref(D);
    vpixman::pixman_image_unref(M);
    vpixman::pixman_image_unref(Src);
}

}  // namespace gdiplus_coverage

// A solid colour laid through a mask, or filled through a path's coverage,
// onto 24- and 32-bit pixels, alone or as several masks in one call, gives
// the very bytes pixman's OVER of the same coverage gives: every coverage
// level, over pixels of every value, for opaque, translucent and nearly
// clear colours.
TEST_F(Gdiplus, SolidColoursOnDirectPixelsBlendAsPixmanOver) {
    struct TFormat {
        const char* Name;
        GpPixelFormat Format;
        pixman_format_code_t Pixman;
    };
    const TFormat Formats[] = {
        {"24-bit", PixelFormat24bppRGB, PIXMAN_r8g8b8},
        {"32-bit", PixelFormat32bppRGB, PIXMAN_x8r8g8b8},
        {"32-bit premultiplied", PixelFormat32bppPARGB, PIXMAN_a8r8g8b8},
    };
    const uint32_t Colours[] = {0xFF204080, 0xFFFFFFFF, 0x80FF8040, 0xF2103050, 0x01FFFFFF};
    // Every level once, 16 x 16, laid at (3, 2) of a 24 x 20 target; the
    // triangle's coverage as a fill of the path rasterises it.
    gp::TGpCoverage Levels;
    Levels.Width = Levels.Height = Levels.Stride = 16;
    for (int I = 0; I < 256; ++I) Levels.Bits.push_back(uint8_t(I * 7 % 256));
    // The triangle made smaller to lie inside the target with the margin a
    // fill rasterises around it: the fill's coverage is then the mask's.
    gp::TDevicePath Shape = gdiplus_coverage::Shape();
    for (size_t I = 0; I < Shape.XY.size(); I += 2) {
        Shape.XY[I] = 2 + (Shape.XY[I] + 3.3) * 0.6;
        Shape.XY[I + 1] = 1.5 + (Shape.XY[I + 1] - 4.2) * 0.55;
    }
    gp::TGpCoverage Fill;
    {
        gdiplus_coverage::TPixelTarget T(PixelFormat24bppRGB, 24, 20);
        gp::TGpXForm ToDevice;
        bool AntiAlias = false, HalfPixel = false;
        ASSERT_TRUE(gp::CoverageState(T.G, ToDevice, AntiAlias, HalfPixel));
        ASSERT_TRUE(gp::RasterizeCoverage(Shape, AntiAlias, HalfPixel, Fill));
    }
    for (const TFormat& F : Formats)
        for (uint32_t Colour : Colours) {
            SCOPED_TRACE(testing::Message() << F.Name << ", colour " << std::hex << Colour);
            GpSolidFill* Brush = nullptr;
            ASSERT_EQ(gp::GdipCreateSolidFill(Colour, &Brush), gsOk);
            auto* B = reinterpret_cast<GpBrush*>(Brush);

            gdiplus_coverage::TPixelTarget Laid(F.Format, 24, 20), Expected(F.Format, 24, 20);
            const gp::TGpPlacedCoverage Placed{&Levels, 3, 2};
            ASSERT_EQ(gp::FillCoverages(Laid.G, B, &Placed, 1), gsOk);
            gdiplus_coverage::PixmanOver(Expected, F.Pixman, Colour, Levels, 3, 2);
            EXPECT_EQ(Laid.Bytes(), Expected.Bytes()) << "mask";

            // Several masks in one call, overlapping, over a plain area
            // (the paper) and patterned pixels: runs of no and of whole
            // coverage, shorter and longer than eight pixels, from any
            // column, among partial levels.
            gdiplus_coverage::TPixelTarget Many(F.Format, 40, 20), ManyExpected(F.Format, 40, 20);
            for (gdiplus_coverage::TPixelTarget* T : {&Many, &ManyExpected}) {
                const int Bpp = F.Format == PixelFormat24bppRGB ? 3 : 4;
                for (int Y = 0; Y < 20; ++Y)
                    for (int X = 0; X < 22 * Bpp; ++X) T->B->Row(Y)[X] = uint8_t(0xF0 + X % Bpp);
            }
            gp::TGpCoverage Runs;
            Runs.Width = 30, Runs.Height = 6, Runs.Stride = 32;
            Runs.Bits.assign(size_t(Runs.Stride) * size_t(Runs.Height), 0);
            const int Lengths[] = {7, 8, 9, 17, 24, 30};
            for (int Y = 0; Y < Runs.Height; ++Y)
                for (int X = 0; X < Runs.Width; ++X) {
                    const int Start = Y % 3, End = Start + Lengths[Y];
                    uint8_t V = uint8_t(X * 53 % 256);
                    if (X >= Start && X < End) V = Y % 2 ? 0 : 255;
                    Runs.Bits[size_t(Y) * size_t(Runs.Stride) + size_t(X)] = V;
                }
            const gp::TGpPlacedCoverage All[] = {{&Levels, 3, 2}, {&Runs, 1, 5}, {&Levels, 12, 3},
                                                 {&Runs, 9, 12}, {&Levels, 20, 1}};
            ASSERT_EQ(gp::FillCoverages(Many.G, B, All, std::size(All)), gsOk);
            for (const gp::TGpPlacedCoverage& P : All)
                gdiplus_coverage::PixmanOver(ManyExpected, F.Pixman, Colour, *P.Mask, P.X, P.Y);
            EXPECT_EQ(Many.Bytes(), ManyExpected.Bytes()) << "masks";

            gdiplus_coverage::TPixelTarget Filled(F.Format, 24, 20), Reference(F.Format, 24, 20);
            GpPath* P = gdiplus_coverage::PathOf(Shape);
            ASSERT_EQ(gp::GdipFillPath(Filled.G, B, P), gsOk);
            gp::GdipDeletePath(P);
            gdiplus_coverage::PixmanOver(Reference, F.Pixman, Colour, Fill, 0, 0);
            EXPECT_EQ(Filled.Bytes(), Reference.Bytes()) << "fill";
            gp::GdipDeleteBrush(B);
        }
}
