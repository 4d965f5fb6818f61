// A path is taken into device coordinates once and shared by the operations
// that paint or clip with it; a change of the path after it was painted
// must reach the next operation all the same.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gdiplus/GraphicsCore.h"
#include "tests/platform/GdiplusFixture.h"

using namespace velmo;
namespace gp = velmo::gdiplus;

namespace gdiplus_device_paths {

using TPathTarget = velmo::gdiplustest::TImageTarget;

// A star of five points, whose middle the two fill modes tell apart.
GpPath* Star(GpFillMode Mode) {
    const GpPointF Points[5] = {{50, 5}, {78, 88}, {8, 36}, {92, 36}, {22, 88}};
    GpPath* P = nullptr;
    EXPECT_EQ(gp::GdipCreatePath(Mode, &P), gsOk);
    for (int I = 0; I + 1 < 5; ++I)
        gp::GdipAddPathLine(P, Points[I].X, Points[I].Y, Points[I + 1].X, Points[I + 1].Y);
    gp::GdipClosePathFigure(P);
    return P;
}

void Fill(TPathTarget& T, GpPath* P, GpARGB Color) {
    GpSolidFill* Brush = nullptr;
    gp::GdipCreateSolidFill(Color, &Brush);
    EXPECT_EQ(gp::GdipFillPath(T.G, reinterpret_cast<GpBrush*>(Brush), P), gsOk);
    gp::GdipDeleteBrush(reinterpret_cast<GpBrush*>(Brush));
}

void Stroke(TPathTarget& T, GpPath* P, GpARGB Color) {
    GpPen* Pen = nullptr;
    gp::GdipCreatePen1(Color, 5, UnitWorld, &Pen);
    gp::GdipSetPenLineJoin(Pen, LineJoinRound);
    EXPECT_EQ(gp::GdipDrawPath(T.G, Pen, P), gsOk);
    gp::GdipDeletePen(Pen);
}

}  // namespace gdiplus_device_paths

// Fill, then stroke of one path (a B operator), equals a fill of one path
// and a stroke of another with the same points, under a turned world and a
// clip made from the same path.
TEST_F(Gdiplus, OnePathFilledStrokedAndClippedAsSeparatePaths) {
    using namespace gdiplus_device_paths;
    for (bool AntiAlias : {true, false}) {
        SCOPED_TRACE(AntiAlias ? "smooth" : "aliased");
        TPathTarget Shared(100, 100), Separate(100, 100);
        for (TPathTarget* T : {&Shared, &Separate}) {
            gp::GdipSetSmoothingMode(T->G,
                                     AntiAlias ? SmoothingModeAntiAlias : SmoothingModeNone);
            GpMatrix* M = nullptr;
            gp::GdipCreateMatrix2(0.9f, 0.2f, -0.2f, 0.9f, 8, 2, &M);
            gp::GdipSetWorldTransform(T->G, M);
            gp::GdipDeleteMatrix(M);
            GpPath* A = Star(FillModeAlternate);
            GpPath* B = T == &Shared ? A : Star(FillModeAlternate);
            GpPath* C = T == &Shared ? A : Star(FillModeAlternate);
            Fill(*T, A, 0xFF3070C0);
            Stroke(*T, B, 0xFF000000);
            ASSERT_EQ(gp::GdipSetClipPath(T->G, C, CombineModeIntersect), gsOk);
            Fill(*T, A, 0x80FF0000);
            gp::GdipDeletePath(A);
            if (B != A) gp::GdipDeletePath(B);
            if (C != A) gp::GdipDeletePath(C);
        }
        EXPECT_EQ(Shared.Bytes(), Separate.Bytes());
    }
}

// A path painted, then changed (points added, its fill mode set, the
// world turned), paints as a new path with its final points.
TEST_F(Gdiplus, PathChangedAfterPaintingPaintsAsChanged) {
    using namespace gdiplus_device_paths;
    struct TCase {
        const char* Name;
        void (*Change)(GpGraphics*, GpPath*);
    };
    const TCase Cases[] = {
        {"point added",
         [](GpGraphics*, GpPath* P) {
             gp::GdipStartPathFigure(P);
             gp::GdipAddPathLine(P, 60, 60, 95, 60);
             gp::GdipAddPathLine(P, 95, 60, 95, 95);
             gp::GdipClosePathFigure(P);
         }},
        {"fill mode", [](GpGraphics*, GpPath* P) { gp::GdipSetPathFillMode(P, FillModeWinding); }},
        {"bezier added",
         [](GpGraphics*, GpPath* P) {
             gp::GdipAddPathBezier(P, 10, 90, 30, 60, 60, 99, 90, 90);
         }},
        {"world moved",
         [](GpGraphics* G, GpPath*) {
             GpMatrix* M = nullptr;
             gp::GdipCreateMatrix2(1, 0, 0, 1, 7, -5, &M);
             gp::GdipSetWorldTransform(G, M);
             gp::GdipDeleteMatrix(M);
         }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TPathTarget Changed(100, 100), Fresh(100, 100), Unchanged(100, 100);
        GpPath* P = Star(FillModeAlternate);
        Fill(Changed, P, 0xFF808080);
        ASSERT_EQ(gp::GdipGraphicsClear(Changed.G, 0xFFFFFFFF), gsOk);
        C.Change(Changed.G, P);
        Fill(Changed, P, 0xFF2060A0);
        gp::GdipDeletePath(P);
        GpPath* Q = Star(FillModeAlternate);
        C.Change(Fresh.G, Q);
        Fill(Fresh, Q, 0xFF2060A0);
        gp::GdipDeletePath(Q);
        GpPath* U = Star(FillModeAlternate);
        Fill(Unchanged, U, 0xFF2060A0);
        gp::GdipDeletePath(U);
        EXPECT_EQ(Changed.Bytes(), Fresh.Bytes());
        EXPECT_NE(Fresh.Bytes(), Unchanged.Bytes());
    }
}
