// Receivers of glyph outlines as the outline rasterizers walk their glyph
// programs: each takes points in glyph space (thousandths of an em) and
// passes on moves, lines, curves and closes as they come, so that drawing a
// glyph decodes its program once and builds nothing in between.
//
// A receiver that draws maps every point with the same arithmetic as
// TPDFGenericCanvas::DrawShape, so a glyph walked onto a canvas lands on the
// same coordinates as its recorded shape replayed there.
#pragma once

#include <cmath>
#include <vector>

#include "core/GenericCanvas.h"
#include "core/XForm.h"

namespace velmo {
namespace outlinesink {

// P mapped by M as DrawShape maps it.
inline TPDFDoublePoint Map(const TPDFXForm& M, const TPDFDoublePoint& P) {
    return {P.X * M.eM11 + P.Y * M.eM21 + M.eDx, P.X * M.eM12 + P.Y * M.eM22 + M.eDy};
}

// Whether a point of magnitude at most Bound might leave the finite numbers
// under M: then the glyph is walked once only to check, before anything
// reaches the canvas, as DrawShape checks a shape. A NaN anywhere counts.
inline bool MayOverflow(double Bound, const TPDFXForm& M) {
    const double Reach =
        Bound * (std::fabs(M.eM11) + std::fabs(M.eM12) + std::fabs(M.eM21) + std::fabs(M.eM22)) +
        std::fabs(M.eDx) + std::fabs(M.eDy);
    return !(Reach < 1e300);
}

// Draws onto a canvas through M.
struct TCanvasSink {
    TPDFGenericCanvas* Canvas;
    TPDFXForm M;
    void Move(const TPDFDoublePoint& P) {
        const TPDFDoublePoint Q = Map(M, P);
        Canvas->MoveTo(Q.X, Q.Y);
    }
    void Line(const TPDFDoublePoint& P) {
        const TPDFDoublePoint Q = Map(M, P);
        Canvas->AddLineToPath(Q.X, Q.Y);
    }
    void Quad(const TPDFDoublePoint& C, const TPDFDoublePoint& E) {
        const TPDFDoublePoint A = Map(M, C), B = Map(M, E);
        Canvas->AddQBezierToPath(A.X, A.Y, B.X, B.Y);
    }
    void Cubic(const TPDFDoublePoint& C1, const TPDFDoublePoint& C2, const TPDFDoublePoint& E) {
        const TPDFDoublePoint A = Map(M, C1), B = Map(M, C2), D = Map(M, E);
        Canvas->AddBezierToPath(A.X, A.Y, B.X, B.Y, D.X, D.Y);
    }
    void Close() { Canvas->ClosePath(); }
};

// Draws nothing: raises EMathError (through TransformPoint) at the first
// point that M takes out of the finite numbers.
struct TCheckSink {
    TPDFXForm M;
    void Check(const TPDFDoublePoint& P) const {
        TPDFDoublePoint R = Map(M, P);
        if (!std::isfinite(R.X) || !std::isfinite(R.Y)) TransformPoint(M, P, R);
    }
    void Move(const TPDFDoublePoint& P) { Check(P); }
    void Line(const TPDFDoublePoint& P) { Check(P); }
    void Quad(const TPDFDoublePoint& C, const TPDFDoublePoint& E) {
        Check(C);
        Check(E);
    }
    void Cubic(const TPDFDoublePoint& C1, const TPDFDoublePoint& C2, const TPDFDoublePoint& E) {
        Check(C1);
        Check(C2);
        Check(E);
    }
    void Close() {}
};

// Collects the commands and points of a shape, for callers that keep one.
struct TShapeSink {
    std::vector<TPDFGenericShapeCommandType>& Types;
    std::vector<TPDFDoublePoint>& Points;
    void Move(const TPDFDoublePoint& P) {
        Types.push_back(ctMove);
        Points.push_back(P);
    }
    void Line(const TPDFDoublePoint& P) {
        Types.push_back(ctLine);
        Points.push_back(P);
    }
    void Quad(const TPDFDoublePoint& C, const TPDFDoublePoint& E) {
        Types.push_back(ctQBezier);
        Points.push_back(C);
        Points.push_back(E);
    }
    void Cubic(const TPDFDoublePoint& C1, const TPDFDoublePoint& C2, const TPDFDoublePoint& E) {
        Types.push_back(ctBezier);
        Points.push_back(C1);
        Points.push_back(C2);
        Points.push_back(E);
    }
    void Close() { Types.push_back(ctClose); }
};

}  // namespace outlinesink
}  // namespace velmo
