// The content interpreter's paths: construction in device space, painting
// and clipping, the paint state handed to the canvas, and the blend layers
// of painted objects.
#include <algorithm>
#include <cmath>

#include "render/ContentRun.h"
#include "render/PageDevice.h"

namespace velmo {

using TRun = TPDFRenderer::TContentRun;

// ---- Bounds of what is painted ----------------------------------------------

void TRun::GrowPathBox(double X, double Y) {
    if (PathBoxEmpty) {
        PathMinX = PathMaxX = X;
        PathMinY = PathMaxY = Y;
        PathBoxEmpty = false;
        return;
    }
    PathMinX = std::min(PathMinX, X);
    PathMaxX = std::max(PathMaxX, X);
    PathMinY = std::min(PathMinY, Y);
    PathMaxY = std::max(PathMaxY, Y);
}

bool TRun::PlainPaint(bool Fill, bool Stroke) const {
    if (GS.BlendMode != bmNormal || GS.Softmask || !Masks.empty()) return false;
    if (Fill && (GS.FillAlpha < 1 || GS.FillPattern != nullptr || PatternSpace(GS.FillColorSpace)))
        return false;
    if (Stroke &&
        (GS.StrokeAlpha < 1 || GS.StrokePattern != nullptr || PatternSpace(GS.StrokeColorSpace)))
        return false;
    return true;
}

bool TRun::PlainImage(bool Stencil) const {
    return !Stencil && GS.FillAlpha >= 1 && GS.BlendMode == bmNormal && !GS.Softmask &&
           Masks.empty();
}

void TRun::UnitSquareBounds(double& L, double& T, double& Rt, double& B) const {
    const TPDFXForm& M = R.CanvasMat;
    const double Xs[4] = {M.eDx, M.eM11 + M.eDx, M.eM21 + M.eDx, M.eM11 + M.eM21 + M.eDx};
    const double Ys[4] = {M.eDy, M.eM12 + M.eDy, M.eM22 + M.eDy, M.eM12 + M.eM22 + M.eDy};
    L = *std::min_element(Xs, Xs + 4);
    Rt = *std::max_element(Xs, Xs + 4);
    T = *std::min_element(Ys, Ys + 4);
    B = *std::max_element(Ys, Ys + 4);
}

// ---- Construction ----------------------------------------------------------

bool TRun::ToDevice(double X, double Y, double& DX, double& DY) {
    if (DrawsThroughLibrary()) {
        DX = X;
        DY = Y;
        return true;
    }
    const TPDFXForm& M = R.CanvasMat;
    DX = X * M.eM11 + Y * M.eM21 + M.eDx;
    DY = X * M.eM12 + Y * M.eM22 + M.eDy;
    if (!std::isfinite(DX) || !std::isfinite(DY)) {
        PathInvalid = true;
        return false;
    }
    GrowPathBox(DX, DY);
    return true;
}

void TRun::StartPath() {
    if (PathStarted) return;
    PathStarted = true;
    PathBoxEmpty = true;
    PageDevice.NewPath(*this);
}

void TRun::MoveTo(double X, double Y) {
    StartPath();
    PageDevice.MoveTo(*this, X, Y);
}

void TRun::LineTo(double X, double Y) { PageDevice.LineTo(*this, X, Y); }

void TRun::RectanglePath(double X0, double Y0, double X1, double Y1) {
    StartPath();
    MoveTo(X0, Y0);
    LineTo(X0, Y1);
    LineTo(X1, Y1);
    LineTo(X1, Y0);
    ClosePath();
}

void TRun::CanvasCurveTo(double X1, double Y1, double X2, double Y2, double X3, double Y3) {
    double P[6];
    if (!ToDevice(X1, Y1, P[0], P[1]) || !ToDevice(X2, Y2, P[2], P[3]) ||
        !ToDevice(X3, Y3, P[4], P[5]))
        return;
    Dev()->AddBezierToPath(P[0], P[1], P[2], P[3], P[4], P[5]);
    GS.XPos = P[4];
    GS.YPos = P[5];
}

void TRun::ClosePath() { PageDevice.ClosePath(*this); }

// ---- Paint state -----------------------------------------------------------

void TRun::ApplyStrokeState() {
    TPDFRenderCanvas* D = Dev();
    D->SetStrokeAlpha(GS.StrokeAlpha);
    D->SetStrokeColor(uint32_t(GS.StrokeColor));
    D->SetLineWidth(GS.LineWidth);
    TGPDashArray Dash;
    Dash.reserve(GS.DashArray.size());
    for (double V : GS.DashArray) Dash.push_back(float(V));
    D->SetLineDash(Dash, GS.DashPhase);
    D->SetLineJoinStyle(GS.LineJoin);
    D->SetLineCapStyle(GS.LineCap);
    D->SetMiterLimit(GS.MiterLimit);
    ApplyCairoBlendMode();
    if (DrawsThroughLibrary()) {
        ApplyLibraryPaintState(true);
    } else if (GS.StrokePattern != nullptr) {
        TPDFXForm M = GS.StrokePatternBase;
        TryMultiplyXForm(GS.StrokePattern->FMatrix, GS.StrokePatternBase, M);
        D->SetStrokePattern(GS.StrokePattern, M);
    }
}

void TRun::ApplyFillState(TPDFFillMode Mode) {
    TPDFRenderCanvas* D = Dev();
    D->SetFillAlpha(GS.FillAlpha);
    D->SetFillMode(Mode);
    D->SetFillColor(uint32_t(GS.FillColor));
    ApplyCairoBlendMode();
    if (DrawsThroughLibrary()) {
        ApplyLibraryPaintState(false);
    } else if (GS.FillPattern != nullptr) {
        TPDFXForm M = GS.FillPatternBase;
        TryMultiplyXForm(GS.FillPattern->FMatrix, GS.FillPatternBase, M);
        D->SetFillPattern(GS.FillPattern, M, false);
    }
}

void TRun::PrepareStencilPaint() { PageDevice.PrepareStencil(*this); }

void TRun::ApplyCairoBlendMode() {
    if (CairoBlends()) R.Picasso->SetBlendMode(GS.BlendMode);
}

void TRun::ApplyLibraryPaintState(bool Stroke) {
    if (!R.Picasso) return;
    R.Picasso->SetBlendMode(GS.BlendMode);
    const TVPLPattern* Pattern = Stroke ? GS.StrokePattern : GS.FillPattern;
    if (Pattern == nullptr) return;
    R.Picasso->SetCurrentXForm(R.CanvasMat);
    if (Stroke)
        R.Picasso->SetStrokePattern(Pattern);
    else
        R.Picasso->SetFillPattern(Pattern);
}

// ---- Blend layers of painted objects ---------------------------------------

bool TRun::BeginObjectBlend(double Alpha, double L, double T, double Rt, double B) {
    if (!LayersAvailable()) return false;
    const bool Knockout = R.Picasso->KnockoutActive();
    if (Knockout && (GS.BlendMode != bmNormal || Alpha < 1) &&
        R.Picasso->BeginKnockoutObject(R.FMaxX, R.FMaxY, L, T, Rt, B))
        return true;
    if (GS.BlendMode == bmNormal && !(Alpha < 1 && Knockout)) return false;
    // The layer need only hold the object's box: nothing else of it is
    // composed.
    return R.Picasso->BeginBoxedLayer(R.FMaxX, R.FMaxY, L, T, Rt, B) ||
           R.Picasso->BeginBlendLayer(R.FMaxX, R.FMaxY);
}

bool TRun::BeginKnockoutObjectBlend(double Alpha, double L, double T, double Rt, double B) {
    return LayersAvailable() && R.Picasso->KnockoutActive() &&
           (GS.BlendMode != bmNormal || Alpha < 1) &&
           R.Picasso->BeginKnockoutObject(R.FMaxX, R.FMaxY, L, T, Rt, B);
}

void TRun::EndObjectBlend(double L, double T, double Rt, double B, double ObjectAlpha) {
    R.Picasso->EndBlendLayer(GS.BlendMode, 1, &R.FBitmap, ObjectAlpha, L, T, Rt, B);
}

// ---- Painting and clipping -------------------------------------------------

void TRun::Paint(TOp Op) {
    PageDevice.Paint(*this, Op);
    PathStarted = false;
    PathInvalid = false;
}

void TRun::PaintOnCanvas(TOp Op) {
    const bool Stroke =
        Op == op_S || Op == op_s || Op == op_B || Op == op_Bstar || Op == op_b || Op == op_bstar;
    const bool Fill = Op != op_S && Op != op_s;
    const bool EvenOdd = Op == op_fstar || Op == op_Bstar || Op == op_bstar;
    const bool Close = Op == op_s || Op == op_b || Op == op_bstar;
    TPDFRenderCanvas* D = Dev();
    double Pad = 0;
    if (Stroke) {
        const TPDFXForm& M = R.CanvasMat;
        Pad = std::max(1.0, GS.LineWidth * std::sqrt(std::fabs(M.eM11 * M.eM22 - M.eM12 * M.eM21)));
    }
    if (!Visible || PathInvalid) {
        D->NullPath();
    } else if (RegionPass() && !PathBoxEmpty &&
               R.PrinterPassSkips(PathMinX - Pad, PathMinY - Pad, PathMaxX + Pad, PathMaxY + Pad,
                                  PlainPaint(Fill, Stroke))) {
        // Left to the renderer library's pass.
        D->NullPath();
    } else {
        const double Alpha = Fill && Stroke ? std::min(GS.FillAlpha, GS.StrokeAlpha)
                             : Fill         ? GS.FillAlpha
                                            : GS.StrokeAlpha;
        // A mitred corner reaches past half the width: the box of a
        // knock-out object's layer holds the whole stroke.
        const double Reach = Stroke && GS.LineJoin == 0 && std::isfinite(GS.MiterLimit)
                                 ? Pad * std::clamp(GS.MiterLimit / 2, 1.0, 50.0)
                                 : Pad;
        const bool Layered = PathBoxEmpty
                                 ? BeginObjectBlend(Alpha, 0, 0, R.FMaxX, R.FMaxY)
                                 : BeginObjectBlend(Alpha, PathMinX - Reach, PathMinY - Reach,
                                                    PathMaxX + Reach, PathMaxY + Reach);
        if (Stroke) ApplyStrokeState();
        if (Fill) ApplyFillState(EvenOdd ? pfAlternate : pfWinding);
        if (Close) D->ClosePath();
        if (Stroke && Fill)
            D->StrokeAndFillPath();
        else if (Stroke)
            D->StrokePath();
        else
            D->FillPath();
        if (Layered) {
            if (PathBoxEmpty)
                EndObjectBlend(0, 0, R.FMaxX, R.FMaxY, Alpha);
            else
                EndObjectBlend(PathMinX - Pad, PathMinY - Pad, PathMaxX + Pad, PathMaxY + Pad,
                               Alpha);
        }
    }
}

void TRun::Clip(bool EvenOdd) { PageDevice.Clip(*this, EvenOdd); }

void TRun::EndPath() {
    PageDevice.EndPath(*this);
    PathStarted = false;
    PathInvalid = false;
}

void TRun::ShadingOnCanvas(std::string_view Name) {
    const TVPLPattern* Pat = R.FindPattern(*this, Name);
    if (Pat == nullptr) return;
    if (RegionPass()) {
        // A shading is never plain: its area goes to the second pass.
        double L, T, Rt, B;
        R.PrinterAreaBounds(L, T, Rt, B);
        R.PrinterPassSkips(L, T, Rt, B, false);
        return;
    }
    ApplyFillState(pfWinding);
    if (DrawsThroughLibrary()) {
        // The library paints the shading from its current pattern, placed
        // by the current matrix.
        if (R.Picasso) {
            R.Picasso->SetCurrentXForm(R.CanvasMat);
            R.Picasso->SetFillPattern(Pat);
            R.Picasso->DrawShading();
        }
        return;
    }
    // The shading covers the visible clip.
    int32_t X0 = 0, Y0 = 0, W = 0, H = 0;
    const bool Layered = R.Picasso && LayersAvailable() && R.Picasso->KnockoutActive() &&
                         R.Picasso->PaintBox(true, X0, Y0, W, H) &&
                         BeginKnockoutObjectBlend(GS.FillAlpha, X0, Y0, X0 + W, Y0 + H);
    Dev()->SetFillPattern(Pat, R.CanvasMat, true);
    Dev()->FillClippingPath();
    Dev()->SetFillColor(uint32_t(GS.FillColor));
    if (Layered) EndObjectBlend(X0, Y0, X0 + W, Y0 + H, GS.FillAlpha);
}

// ---- Operators -------------------------------------------------------------

void TRun::ExecutePath(TOp Op) {
    switch (Op) {
        case op_m: {
            const double Y = PopNumber(), X = PopNumber();
            MoveTo(X, Y);
            break;
        }
        case op_l: {
            const double Y = PopNumber(), X = PopNumber();
            LineTo(X, Y);
            break;
        }
        case op_c: {
            const double Y3 = PopNumber(), X3 = PopNumber(), Y2 = PopNumber(), X2 = PopNumber(),
                         Y1 = PopNumber(), X1 = PopNumber();
            PageDevice.CurveTo(*this, X1, Y1, X2, Y2, X3, Y3);
            break;
        }
        case op_v: {
            const double Y3 = PopNumber(), X3 = PopNumber(), Y2 = PopNumber(), X2 = PopNumber();
            PageDevice.CurveToV(*this, X2, Y2, X3, Y3);
            break;
        }
        case op_y: {
            const double Y3 = PopNumber(), X3 = PopNumber(), Y1 = PopNumber(), X1 = PopNumber();
            PageDevice.CurveToY(*this, X1, Y1, X3, Y3);
            break;
        }
        case op_re: {
            const double H = PopNumber(), W = PopNumber(), Y = PopNumber(), X = PopNumber();
            StartPath();
            PageDevice.Rectangle(*this, X, Y, W, H);
            break;
        }
        case op_h:
            ClosePath();
            break;
        case op_S:
        case op_s:
        case op_f:
        case op_F:
        case op_fstar:
        case op_B:
        case op_Bstar:
        case op_b:
        case op_bstar:
            Paint(Op == op_F ? op_f : Op);
            break;
        case op_n:
            EndPath();
            break;
        case op_W:
        case op_Wstar:
            Clip(Op == op_Wstar);
            break;
        case op_sh:
            // The shading paints the clip in user space; the fill colour and
            // pattern stay as they were.
            PageDevice.Shading(*this, PopString());
            break;
        default:
            break;
    }
}

}  // namespace velmo
