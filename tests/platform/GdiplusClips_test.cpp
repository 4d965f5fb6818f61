// Clips kept as a chain of items: rectangles are intersected once, when
// they are added, and every other item is clipped as a path. A clip whose
// rectangles arrive as plain paths (a rectangle with a point in the middle
// of an edge is no longer taken for one) must paint the same pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gdiplus/GraphicsCore.h"
#include "tests/platform/GdiplusFixture.h"
#include "tests/support/TestSupport.h"

using namespace velmo;
namespace gp = velmo::gdiplus;

namespace gdiplus_clips {

using TClipTarget = velmo::gdiplustest::TImageTarget;

struct TClipShape {
    // A rectangle (X, Y, W, H), or an ellipse in that box.
    float X, Y, W, H;
    bool Ellipse = false;
};

// The rectangle as four corners, or (Split) with a fifth point halfway
// along its top edge, which makes it an ordinary path.
GpPath* RectPath(const TClipShape& C, bool Split) {
    GpPath* P = nullptr;
    EXPECT_EQ(gp::GdipCreatePath(FillModeAlternate, &P), gsOk);
    if (Split) {
        gp::GdipAddPathLine(P, C.X, C.Y, C.X + C.W / 2, C.Y);
        gp::GdipAddPathLine(P, C.X + C.W / 2, C.Y, C.X + C.W, C.Y);
    } else {
        gp::GdipAddPathLine(P, C.X, C.Y, C.X + C.W, C.Y);
    }
    gp::GdipAddPathLine(P, C.X + C.W, C.Y + C.H, C.X, C.Y + C.H);
    gp::GdipClosePathFigure(P);
    return P;
}

GpPath* EllipsePath(const TClipShape& C) {
    const float K = 0.5523f, Rx = C.W / 2, Ry = C.H / 2, Cx = C.X + Rx, Cy = C.Y + Ry;
    GpPath* P = nullptr;
    EXPECT_EQ(gp::GdipCreatePath(FillModeWinding, &P), gsOk);
    gp::GdipAddPathBezier(P, Cx + Rx, Cy, Cx + Rx, Cy + K * Ry, Cx + K * Rx, Cy + Ry, Cx, Cy + Ry);
    gp::GdipAddPathBezier(P, Cx, Cy + Ry, Cx - K * Rx, Cy + Ry, Cx - Rx, Cy + K * Ry, Cx - Rx, Cy);
    gp::GdipAddPathBezier(P, Cx - Rx, Cy, Cx - Rx, Cy - K * Ry, Cx - K * Rx, Cy - Ry, Cx, Cy - Ry);
    gp::GdipAddPathBezier(P, Cx, Cy - Ry, Cx + K * Rx, Cy - Ry, Cx + Rx, Cy - K * Ry, Cx + Rx, Cy);
    gp::GdipClosePathFigure(P);
    return P;
}

// Clips T by Clips (rectangles split or not), then fills most of it.
void PaintUnder(TClipTarget& T, const std::vector<TClipShape>& Clips, bool Split, bool AntiAlias,
                float Rotation) {
    gp::GdipSetSmoothingMode(T.G, AntiAlias ? SmoothingModeAntiAlias : SmoothingModeNone);
    if (Rotation == 90) {
        // Turned about the middle of the 120 x 100 target.
        // A quarter turn exactly, so that rectangles stay axis-aligned.
        const double C = 0, S = 1;
        GpMatrix* M = nullptr;
        ASSERT_EQ(
            gp::GdipCreateMatrix2(GpREAL(C), GpREAL(S), GpREAL(-S), GpREAL(C),
                                  GpREAL(60 - 60 * C + 50 * S), GpREAL(50 - 60 * S - 50 * C), &M),
            gsOk);
        ASSERT_EQ(gp::GdipSetWorldTransform(T.G, M), gsOk);
        gp::GdipDeleteMatrix(M);
    }
    for (const TClipShape& C : Clips) {
        GpPath* P = C.Ellipse ? EllipsePath(C) : RectPath(C, Split);
        ASSERT_EQ(gp::GdipSetClipPath(T.G, P, CombineModeIntersect), gsOk);
        gp::GdipDeletePath(P);
    }
    GpSolidFill* Brush = nullptr;
    gp::GdipCreateSolidFill(0xC0205080, &Brush);
    GpPath* All = RectPath({-50, -50, 300, 300}, false);
    ASSERT_EQ(gp::GdipFillPath(T.G, reinterpret_cast<GpBrush*>(Brush), All), gsOk);
    gp::GdipDeletePath(All);
    gp::GdipDeleteBrush(reinterpret_cast<GpBrush*>(Brush));
}

}  // namespace gdiplus_clips

TEST_F(Gdiplus, RectangleClipsPaintAsTheirPaths) {
    using namespace gdiplus_clips;
    struct TCase {
        const char* Name;
        std::vector<TClipShape> Clips;
        bool Blank;  // nothing may be painted
    };
    const std::vector<TCase> Cases = {
        {"nested, between pixels",
         {{10.3f, 8.6f, 90.2f, 70.7f}, {14.75f, 3.2f, 60.1f, 55.5f}},
         false},
        {"on pixel edges", {{10, 10, 50, 40}, {20, 5, 50, 20}}, false},
        {"with an ellipse between",
         {{5.5f, 5.5f, 100, 80}, {20, 10, 70, 60, true}, {30.25f, 0, 40, 90}},
         false},
        {"disjoint", {{10.5f, 10, 20, 20}, {32.5f, 10, 20, 20}}, true},
        {"meeting at an edge", {{10, 10, 20, 20}, {30, 10, 20, 20}}, true},
        {"closer than the padding", {{10.2f, 10, 20, 20}, {30.9f, 10, 20, 20}}, true},
    };
    for (const TCase& C : Cases)
        for (bool AntiAlias : {true, false})
            for (float Rotation : {0.0f, 90.0f}) {
                SCOPED_TRACE(testing::Message() << C.Name << (AntiAlias ? ", smooth" : ", aliased")
                                                << ", rotated " << Rotation);
                TClipTarget Folded(120, 100), Paths(120, 100);
                PaintUnder(Folded, C.Clips, false, AntiAlias, Rotation);
                PaintUnder(Paths, C.Clips, true, AntiAlias, Rotation);
                EXPECT_EQ(Folded.Bytes(), Paths.Bytes());
                EXPECT_EQ(Folded.Blank(), C.Blank);
            }
}

// Every saved state holds the clip; a long chain is shared by the copies and
// freed without recursing through it.
TEST_F(Gdiplus, LongClipChainsAreSharedAndFreed) {
    using namespace gdiplus_clips;
    TClipTarget T(64, 64);
    std::vector<GpRegion*> Saved;
    constexpr int Count = 200000;
    for (int I = 0; I < Count; ++I) {
        const float D = float(I) * 0.0001f;
        GpPath* P = RectPath({D, D, 60 - 2 * D, 60 - 2 * D}, (I % 1000) == 0);
        ASSERT_EQ(gp::GdipSetClipPath(T.G, P, CombineModeIntersect), gsOk);
        gp::GdipDeletePath(P);
        if (I % 20000 == 0) {
            Saved.push_back(nullptr);
            ASSERT_EQ(gp::GdipCreateRegion(&Saved.back()), gsOk);
            ASSERT_EQ(gp::GdipGetClip(T.G, Saved.back()), gsOk);
        }
    }
    EXPECT_EQ(Saved.back()->Count(), size_t(Count - 20000 + 1));
    EXPECT_EQ(Saved.front()->Last->Count, size_t(1));
    // The visible bounds are the innermost rectangle's.
    GpRectF Bounds{};
    ASSERT_EQ(gp::GdipGetVisibleClipBounds(T.G, &Bounds), gsOk);
    EXPECT_NEAR(Bounds.X, 19.9999, 1e-3);
    EXPECT_NEAR(Bounds.Width, 60 - 2 * 19.9999, 1e-3);
    GpSolidFill* Brush = nullptr;
    gp::GdipCreateSolidFill(0xFF000000, &Brush);
    GpPath* All = RectPath({0, 0, 64, 64}, false);
    ASSERT_EQ(gp::GdipFillPath(T.G, reinterpret_cast<GpBrush*>(Brush), All), gsOk);
    gp::GdipDeletePath(All);
    gp::GdipDeleteBrush(reinterpret_cast<GpBrush*>(Brush));
    EXPECT_EQ(T.B->Row(32)[32 * 3], 0);
    EXPECT_EQ(T.B->Row(10)[10 * 3], 0xFF);
    // Dropping the graphics' own chain first, then the snapshots, frees
    // the chain from its last item and from the middle.
    GpRegion* Infinite = nullptr;
    gp::GdipCreateRegion(&Infinite);
    gp::GdipSetClipRegion(T.G, Infinite, CombineModeReplace);
    gp::GdipDeleteRegion(Infinite);
    for (GpRegion* R : Saved) gp::GdipDeleteRegion(R);
}

namespace gdiplus_clips {

// Fills the whole target in Color under the graphics' clip.
void FillAll(TClipTarget& T, GpARGB Color) {
    GpSolidFill* Brush = nullptr;
    gp::GdipCreateSolidFill(Color, &Brush);
    GpPath* All = RectPath({-50, -50, 300, 300}, false);
    EXPECT_EQ(gp::GdipFillPath(T.G, reinterpret_cast<GpBrush*>(Brush), All), gsOk);
    gp::GdipDeletePath(All);
    gp::GdipDeleteBrush(reinterpret_cast<GpBrush*>(Brush));
}

void ClipTo(TClipTarget& T, const TClipShape& C) {
    GpPath* P = C.Ellipse ? EllipsePath(C) : RectPath(C, true);
    EXPECT_EQ(gp::GdipSetClipPath(T.G, P, CombineModeIntersect), gsOk);
    gp::GdipDeletePath(P);
}

}  // namespace gdiplus_clips

// Under many nested shapes a paint takes their coverage kept from the
// last paint instead of clipping by every shape again. Ellipses that lie
// well inside one another clip as the innermost alone; clips made and
// dropped under the chain (saved and restored) each start from the chain,
// not from the one dropped before them.
TEST_F(Gdiplus, DeepShapeClipsPaintAsTheirInnermost) {
    using namespace gdiplus_clips;
    std::vector<TClipShape> Nest;
    for (int I = 0; I < 9; ++I)
        Nest.push_back({4.0f + 4 * I, 3.0f + 3 * I, 112.0f - 8 * I, 94.0f - 6 * I, true});
    const TClipShape Left{0, 0, 55.3f, 100}, Right{62.6f, 0, 58, 100};
    for (bool AntiAlias : {true, false}) {
        SCOPED_TRACE(AntiAlias ? "smooth" : "aliased");
        TClipTarget Deep(120, 100), Innermost(120, 100);
        for (TClipTarget* T : {&Deep, &Innermost}) {
            gp::GdipSetSmoothingMode(T->G,
                                     AntiAlias ? SmoothingModeAntiAlias : SmoothingModeNone);
            if (T == &Deep) {
                // Painted (with nothing) under the chain as it grows, so
                // that masks of its shallower parts are made and kept too.
                for (const TClipShape& C : Nest) {
                    ClipTo(*T, C);
                    FillAll(*T, 0x00808080);
                }
            } else {
                ClipTo(*T, Nest.back());
            }
            FillAll(*T, 0xFF808080);
            GpRegion* Chain = nullptr;
            ASSERT_EQ(gp::GdipCreateRegion(&Chain), gsOk);
            ASSERT_EQ(gp::GdipGetClip(T->G, Chain), gsOk);
            ClipTo(*T, Left);
            FillAll(*T, 0xC0D02020);
            ASSERT_EQ(gp::GdipSetClipRegion(T->G, Chain, CombineModeReplace), gsOk);
            ClipTo(*T, Right);
            FillAll(*T, 0xC02020D0);
            gp::GdipDeleteRegion(Chain);
        }
        // Aliased coverage is all or nothing and must agree exactly; a
        // smoothed edge may round by a level or two where the kept coverage
        // multiplies with a shape clipped after it.
        const std::vector<uint8_t> A = Deep.Bytes(), B = Innermost.Bytes();
        ASSERT_EQ(A.size(), B.size());
        int Worst = 0;
        for (size_t K = 0; K < A.size(); ++K) Worst = std::max(Worst, std::abs(A[K] - B[K]));
        EXPECT_LE(Worst, AntiAlias ? 2 : 0);
        // Both sides were painted: the right one is not clipped by the left.
        EXPECT_NE(Deep.At(50, 50), Deep.At(70, 50));
        EXPECT_NE(Deep.At(70, 50), 0x808080u);
    }
}

// Painting under a chain of thousands of nested shapes, a paint after
// each, must take time linear in the chain: clipping every paint by every
// shape before it would not finish.
TEST_F(Gdiplus, ThousandsOfNestedShapeClipsPaintInLinearTime) {
    using namespace gdiplus_clips;
    TClipTarget T(64, 64);
    gp::GdipSetSmoothingMode(T.G, SmoothingModeAntiAlias);
    constexpr int Count = 4000;
    for (int I = 0; I < Count; ++I) {
        const float D = float(I) * 0.004f;
        ClipTo(T, {2 + D, 2 + D, 60 - 2 * D, 60 - 2 * D, true});
        FillAll(T, I % 2 ? 0xFF000000 : 0xFF0000FF);
    }
    EXPECT_EQ(T.At(32, 32), 0x000000u);
    EXPECT_EQ(T.At(1, 1), 0xFFFFFFu);
}

namespace gdiplus_clips {

// A wavy ring of N corners about (60, 50), each edge given in Split equal
// pieces: the same shape however it is split.
GpPath* RingPath(int N, int Split) {
    GpPath* P = nullptr;
    EXPECT_EQ(gp::GdipCreatePath(FillModeAlternate, &P), gsOk);
    auto Corner = [N](int I, double& X, double& Y) {
        const double A = 2 * M_PI * I / N, R = 1 + 0.15 * std::sin(9 * A);
        // On a grid of 1/128 pixel, so that the pieces' ends lie on it too.
        X = std::round((60 + 52 * R * std::cos(A)) * 128) / 128;
        Y = std::round((50 + 42 * R * std::sin(A)) * 128) / 128;
    };
    for (int I = 0; I < N; ++I) {
        double X0, Y0, X1, Y1;
        Corner(I, X0, Y0);
        Corner(I + 1, X1, Y1);
        for (int K = 0; K < Split; ++K)
            gp::GdipAddPathLine(
                P, GpREAL(X0 + (X1 - X0) * K / Split), GpREAL(Y0 + (Y1 - Y0) * K / Split),
                GpREAL(X0 + (X1 - X0) * (K + 1) / Split), GpREAL(Y0 + (Y1 - Y0) * (K + 1) / Split));
    }
    gp::GdipClosePathFigure(P);
    return P;
}

}  // namespace gdiplus_clips

// A clip by a long path is rasterised once and its coverage kept for the
// paints under it, rather than laid again for each: it paints as the same
// shape given by few points, every paint inside it, none outside.
TEST_F(Gdiplus, LongClipPathsPaintAsShortOnes) {
    using namespace gdiplus_clips;
    for (bool AntiAlias : {true, false}) {
        SCOPED_TRACE(AntiAlias ? "smooth" : "aliased");
        TClipTarget Long(120, 100), Short(120, 100);
        for (TClipTarget* T : {&Long, &Short}) {
            gp::GdipSetSmoothingMode(T->G, AntiAlias ? SmoothingModeAntiAlias : SmoothingModeNone);
            // 400 corners, each edge a line of two points: 1,600 points
            // with the edges split in halves, 800 with them whole.
            GpPath* P = RingPath(400, T == &Long ? 2 : 1);
            ASSERT_EQ(gp::GdipSetClipPath(T->G, P, CombineModeIntersect), gsOk);
            gp::GdipDeletePath(P);
            FillAll(*T, 0xFF808080);
            // Small squares on whole pixels, over the edge and beyond it.
            for (int I = 0; I < 300; ++I) {
                GpSolidFill* Brush = nullptr;
                gp::GdipCreateSolidFill(0xC0000000u | uint32_t(I * 0x050311), &Brush);
                GpPath* Square =
                    RectPath({float(I * 37 % 116) - 0.5f, float(I * 53 % 96) - 0.5f, 4, 4}, false);
                EXPECT_EQ(gp::GdipFillPath(T->G, reinterpret_cast<GpBrush*>(Brush), Square), gsOk);
                gp::GdipDeletePath(Square);
                gp::GdipDeleteBrush(reinterpret_cast<GpBrush*>(Brush));
            }
        }
        // Smoothed edges may round by a level or two. Aliased, a pixel
        // whose centre the edge meets within the rasteriser's rounding may
        // fall either way: a few of the ring's 600 or so edge pixels.
        int Worst = 0, Pixels = 0;
        for (int Y = 0; Y < 100; ++Y)
            for (int X = 0; X < 120; ++X) {
                const uint32_t A = Long.At(X, Y), B = Short.At(X, Y);
                int D = 0;
                for (int Shift = 0; Shift <= 16; Shift += 8)
                    D = std::max(D, std::abs(int(A >> Shift & 0xFF) - int(B >> Shift & 0xFF)));
                Worst = std::max(Worst, D);
                Pixels += D > 0;
            }
        if (AntiAlias)
            EXPECT_LE(Worst, 2);
        else
            EXPECT_LE(Pixels, 10);
        EXPECT_EQ(Long.At(1, 1), 0xFFFFFFu);
        EXPECT_NE(Long.At(60, 50), 0xFFFFFFu);
    }
}

// Thousands of paints under one clip of thousands of points take time
// linear in the two, not their product.
TEST_F(Gdiplus, ManyPaintsUnderALongClipPathAreQuick) {
    using namespace gdiplus_clips;
    TClipTarget T(120, 100);
    gp::GdipSetSmoothingMode(T.G, SmoothingModeAntiAlias);
    GpPath* P = RingPath(10000, 1);
    ASSERT_EQ(gp::GdipSetClipPath(T.G, P, CombineModeIntersect), gsOk);
    gp::GdipDeletePath(P);
    const double Start = vpltest::ThreadSeconds();
    for (int I = 0; I < 4000; ++I) FillAll(T, I % 2 ? 0xFF000000 : 0xFF0000FF);
    EXPECT_LT(vpltest::ThreadSeconds() - Start, 3.0);
    EXPECT_EQ(T.At(60, 50), 0x000000u);
    EXPECT_EQ(T.At(1, 1), 0xFFFFFFu);
}

// A rectangle given on a page turned by quarter turns reaches the clip
// corner by corner, along an edge that may run down first; it clips as a
// rectangle all the same.
TEST_F(Gdiplus, QuarterTurnedRectanglesClipAsRectangles) {
    using namespace gdiplus_clips;
    const double S = 150.0 / 72;
    // User space to device: a page of 612 x 792 turned by 0, 90, 180, 270.
    const double Turns[4][6] = {{S, 0, 0, -S, 0, 792 * S},
                                {0, S, S, 0, 0, 0},
                                {-S, 0, 0, S, 612 * S, 0},
                                {0, -S, -S, 0, 792 * S, 612 * S}};
    for (const auto& M : Turns) {
        SCOPED_TRACE(testing::Message() << M[0] << " " << M[1] << " " << M[2] << " " << M[3]);
        TClipTarget T(8, 8);
        const double X = 72.3, Y = 101.7, W = 300.25, H = -211.5;
        const double Corners[4][2] = {{X, Y}, {X + W, Y}, {X + W, Y + H}, {X, Y + H}};
        GpPath* P = nullptr;
        ASSERT_EQ(gp::GdipCreatePath(FillModeWinding, &P), gsOk);
        double PX = 0, PY = 0;
        for (int I = 0; I < 4; ++I) {
            const double DX = Corners[I][0] * M[0] + Corners[I][1] * M[2] + M[4];
            const double DY = Corners[I][0] * M[1] + Corners[I][1] * M[3] + M[5];
            if (I == 0)
                gp::GdipStartPathFigure(P);
            else
                gp::GdipAddPathLine(P, GpREAL(PX), GpREAL(PY), GpREAL(DX), GpREAL(DY));
            PX = DX, PY = DY;
        }
        gp::GdipClosePathFigure(P);
        ASSERT_EQ(gp::GdipSetClipPath(T.G, P, CombineModeIntersect), gsOk);
        gp::GdipDeletePath(P);
        GpRegion* R = nullptr;
        ASSERT_EQ(gp::GdipCreateRegion(&R), gsOk);
        ASSERT_EQ(gp::GdipGetClip(T.G, R), gsOk);
        ASSERT_TRUE(R->Last);
        EXPECT_TRUE(R->Last->Rect);
        EXPECT_EQ(R->Last->Shape, nullptr);
        gp::GdipDeleteRegion(R);
    }
}

namespace gdiplus_clips {

// Coverage of each pixel of T, drawn in opaque black on its white.
std::vector<int> CoverageOf(const TClipTarget& T, int W, int H) {
    std::vector<int> Out(size_t(W) * size_t(H));
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) Out[size_t(Y * W + X)] = 255 - int(T.At(X, Y) & 0xFF);
    return Out;
}

}  // namespace gdiplus_clips

// Fills and strokes that lie within the whole pixels a clip rectangle
// reaches, but cross its edges where those fall between pixels: each pixel
// the rectangle keeps whole takes what the unclipped drawing gives it (but
// for a few levels of rounding), one it drops nothing, and one an edge cuts
// no more than the smaller of the drawing's and the rectangle's own
// coverage, and no less than their intersection must hold. Aliased, a pixel
// is kept whole when its centre lies within the rectangle. Shapes whose
// extents begin inside the clip's outer pixels are the case that matters:
// they must be cut to the rectangle, not only to its whole pixels.
TEST_F(Gdiplus, DrawingsWithinAClipRectangleAreCutAtItsEdgesBetweenPixels) {
    using namespace gdiplus_clips;
    const uint8_t S = PathPointTypeStart, L = PathPointTypeLine, B = PathPointTypeBezier,
                  Z = PathPointTypeCloseSubpath;
    struct TCase {
        const char* Name;
        std::vector<double> XY;  // pixel space: pixel (X, Y) spans X to X + 1
        std::vector<uint8_t> Types;
        GpFillMode Fill = FillModeWinding;
        float Pen = 0;  // 0: filled; else stroked this wide
        GpLineJoin Join = LineJoinMiter;
        GpLineCap Start = LineCapFlat, End = LineCapFlat;
    };
    // A 24 x 20 target; the clip reaches pixels 3 to 19 across, 3 to 15
    // down, and cuts every pixel of its edges.
    const double CL = 3.8, CT = 3.75, CR = 19.25, CB = 15.2;
    const std::vector<TCase> Cases = {
        {"a glyph's outline over the top edge",
         {6.2, 3.3, 12.6, 3.3, 13.8, 5.0, 13.0, 8.2, 10.1, 9.4, 8.0, 10.1, 5.6, 8.6, 6.2, 3.3},
         {S, L, B, B, B, B, B, uint8_t(B | Z)}},
        {"a triangle over the left edge",
         {3.1, 6.2, 11.5, 8.3, 3.2, 12.6},
         {S, L, uint8_t(L | Z)},
         FillModeAlternate},
        {"a curved figure over the right edge",
         {13.5, 5.2, 16.5, 4.8, 19.9, 6.0, 19.9, 8.7, 19.9, 11.4, 16.5, 12.1, 13.5, 11.6},
         {S, B, B, B, B, B, uint8_t(B | Z)}},
        {"a ring over the bottom edge",
         {6.3, 10.4, 14.6, 10.2, 14.8, 15.9, 6.1, 15.8, 8.4, 12.1, 12.5, 12.1, 12.5, 14.2, 8.4,
          14.2},
         {S, L, L, uint8_t(L | Z), S, L, L, uint8_t(L | Z)},
         FillModeAlternate},
        {"a diamond over every edge",
         {3.15, 9.5, 11.5, 3.2, 19.85, 9.5, 11.5, 15.9},
         {S, L, L, uint8_t(L | Z)}},
        {"a rectangle over the top and left edges",
         {3.2, 3.1, 9.7, 3.1, 9.7, 8.4, 3.2, 8.4},
         {S, L, L, uint8_t(L | Z)}},
        {"a triangle reaching past the clip",
         {1.2, 2.1, 12, 5, 5, 14},
         {S, L, uint8_t(L | Z)}},
        {"a stroke with round joins over the top edge",
         {5.2, 4.6, 10.4, 4.7, 12.8, 9.5, 16.9, 4.8},
         {S, L, L, L},
         FillModeWinding,
         2.4f,
         LineJoinRound},
        {"a stroke with caps of its own over the right edge",
         {12.0, 12.6, 16.0, 7.5, 18.6, 11.0},
         {S, L, L},
         FillModeWinding,
         2,
         LineJoinBevel,
         LineCapTriangle,
         LineCapRound},
    };
    for (const TCase& C : Cases)
        for (bool AntiAlias : {true, false})
            for (GpPixelOffsetMode Offset : {PixelOffsetModeHalf, PixelOffsetModeNone}) {
                SCOPED_TRACE(
                    testing::Message()
                    << C.Name << (AntiAlias ? ", smooth" : ", aliased")
                    << (Offset == PixelOffsetModeNone ? ", centres on whole coordinates" : ""));
                // Device coordinates of pixel-space V.
                const double Shift = Offset == PixelOffsetModeNone ? 0.5 : 0;
                auto Dev = [&](double V) { return GpREAL(V - Shift); };
                TClipTarget Clipped(24, 20), Whole(24, 20);
                for (TClipTarget* T : {&Clipped, &Whole}) {
                    gp::GdipSetSmoothingMode(
                        T->G, AntiAlias ? SmoothingModeAntiAlias : SmoothingModeNone);
                    gp::GdipSetPixelOffsetMode(T->G, Offset);
                    GpPath* P = nullptr;
                    ASSERT_EQ(gp::GdipCreatePath(C.Fill, &P), gsOk);
                    for (size_t I = 0; I < C.Types.size(); ++I) {
                        P->Points.push_back(GpPointF{Dev(C.XY[2 * I]), Dev(C.XY[2 * I + 1])});
                        P->Types.push_back(C.Types[I]);
                    }
                    if (T == &Clipped) {
                        GpPath* R =
                            RectPath({Dev(CL), Dev(CT), GpREAL(CR - CL), GpREAL(CB - CT)}, false);
                        ASSERT_EQ(gp::GdipSetClipPath(T->G, R, CombineModeReplace), gsOk);
                        gp::GdipDeletePath(R);
                    }
                    if (C.Pen > 0) {
                        GpPen* Pen = nullptr;
                        ASSERT_EQ(gp::GdipCreatePen1(0xFF000000, C.Pen, UnitWorld, &Pen), gsOk);
                        gp::GdipSetPenLineJoin(Pen, C.Join);
                        gp::GdipSetPenStartCap(Pen, C.Start);
                        gp::GdipSetPenEndCap(Pen, C.End);
                        EXPECT_EQ(gp::GdipDrawPath(T->G, Pen, P), gsOk);
                        gp::GdipDeletePen(Pen);
                    } else {
                        GpSolidFill* Brush = nullptr;
                        ASSERT_EQ(gp::GdipCreateSolidFill(0xFF000000, &Brush), gsOk);
                        EXPECT_EQ(gp::GdipFillPath(T->G, reinterpret_cast<GpBrush*>(Brush), P),
                                  gsOk);
                        gp::GdipDeleteBrush(reinterpret_cast<GpBrush*>(Brush));
                    }
                    gp::GdipDeletePath(P);
                }
                const std::vector<int> G = CoverageOf(Clipped, 24, 20),
                                       F = CoverageOf(Whole, 24, 20);
                int Cut = 0;
                for (int Y = 0; Y < 20; ++Y)
                    for (int X = 0; X < 24; ++X) {
                        SCOPED_TRACE(testing::Message() << "pixel " << X << ", " << Y);
                        const int Got = G[size_t(Y * 24 + X)], Full = F[size_t(Y * 24 + X)];
                        auto Span = [](double A, double B, int P) {
                            return std::clamp(std::min(B, P + 1.0) - std::max(A, double(P)), 0.0,
                                              1.0);
                        };
                        const double Area = Span(CL, CR, X) * Span(CT, CB, Y);
                        if (!AntiAlias) {
                            const bool Kept =
                                X + 0.5 > CL && X + 0.5 < CR && Y + 0.5 > CT && Y + 0.5 < CB;
                            EXPECT_EQ(Got, Kept ? Full : 0);
                        } else if (Area == 0) {
                            EXPECT_EQ(Got, 0);
                        } else if (Area == 1) {
                            // The rasteriser's rounding differs by a few
                            // levels between a cut shape and a whole one.
                            EXPECT_NEAR(Got, Full, 6);
                        } else {
                            // Two edges, each placed to within a fraction of
                            // the rasteriser's sample grid.
                            const int Tolerance = 20, Clip = int(std::lround(Area * 255));
                            EXPECT_LE(Got, std::min(Full, Clip) + Tolerance);
                            EXPECT_GE(Got, Full + Clip - 255 - Tolerance);
                            if (Full > Clip + Tolerance) ++Cut;
                        }
                    }
                // The drawing crosses a cut edge where it covers more of a
                // pixel than the clip keeps.
                if (AntiAlias) {
                    EXPECT_GT(Cut, 0);
                }
            }
}
