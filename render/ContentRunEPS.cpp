// What the EPS writer receives instead of a canvas: paths and line state
// in user space, through its own operators. The state stack, the matrix
// and the path's start and close go to it from their operators' own code.
#include <algorithm>
#include <cmath>

#include "render/ContentRun.h"

namespace velmo {

using TRun = TPDFRenderer::TContentRun;

bool TRun::ExecuteForEPS(TOp Op) {
    TPDFEPSExport* PS = R.FEPS.get();
    switch (Op) {
        case op_w:
            PS->PSSetLineWidth(PopNumber());
            return true;
        case op_J:
        case op_j: {
            const double V = PopNumber();
            const int32_t I = int32_t(std::clamp(std::nearbyint(V), -1e6, 1e6));
            Op == op_J ? PS->PSSetLineCap(I) : PS->PSSetLineJoin(I);
            return true;
        }
        case op_M:
            PS->PSSetMiterLimit(PopNumber());
            return true;
        case op_c: {
            const double Y3 = PopNumber(), X3 = PopNumber(), Y2 = PopNumber(), X2 = PopNumber(),
                         Y1 = PopNumber(), X1 = PopNumber();
            PS->PSCurveTo(X1, Y1, X2, Y2, X3, Y3);
            return true;
        }
        case op_v: {
            const double Y3 = PopNumber(), X3 = PopNumber(), Y2 = PopNumber(), X2 = PopNumber();
            PS->PSCurveToV(X2, Y2, X3, Y3);
            return true;
        }
        case op_y: {
            const double Y3 = PopNumber(), X3 = PopNumber(), Y1 = PopNumber(), X1 = PopNumber();
            PS->PSCurveToY(X1, Y1, X3, Y3);
            return true;
        }
        case op_re: {
            const double H = PopNumber(), W = PopNumber(), Y = PopNumber(), X = PopNumber();
            StartPath();
            PS->PSMoveTo(X, Y);
            PS->PSLineTo(X + W, Y);
            PS->PSLineTo(X + W, Y + H);
            PS->PSLineTo(X, Y + H);
            PS->PSClosePath();
            return true;
        }
        case op_sh:
            // Shadings are not written.
            PopString();
            return true;
        default:
            return false;
    }
}

void TRun::PaintForEPS(TOp Op) {
    const bool Stroke =
        Op == op_S || Op == op_s || Op == op_B || Op == op_Bstar || Op == op_b || Op == op_bstar;
    const bool Fill = Op != op_S && Op != op_s;
    const bool EvenOdd = Op == op_fstar || Op == op_Bstar || Op == op_bstar;
    TPDFEPSExport* PS = R.FEPS.get();
    if (Op == op_b || Op == op_bstar) PS->PSClosePath();
    const bool Draw = Visible && !GS.Degenerate;
    if (Fill) {
        PS->PSSetColor(GS.FillColorEPS);
        if (Draw) PS->PSFill(EvenOdd);
    }
    if (Stroke) {
        PS->PSSetColor(GS.StrokeColorEPS);
        if (Op == op_s) PS->PSClosePath();
        if (Draw) PS->PSStroke();
    }
    PathStarted = false;
    PathInvalid = false;
}

}  // namespace velmo
