// The EPS writer as the interpreter's page device: paths and line state go
// to it in user space, through its own operators, and it keeps the state
// stack and the matrix itself. It paints no shadings, soft masks or pattern
// cells; glyphs reach it as outlines.
#include "render/PageDevice.h"

namespace velmo {

using TRun = TPDFRenderer::TContentRun;

namespace {

class TEPSPageDevice final : public TPDFPageDevice {
public:
    // The writer is the renderer's, which a test may replace between
    // renders: it is looked up on each call.
    static TPDFEPSExport& PS(TRun& Run) { return *Run.R.EPS(); }

    void SaveState(TRun& Run) override { PS(Run).PSSaveGraphicsState(); }
    // The writer restores its own state; the interpreter's matrix and font
    // stay as they are.
    void RestoreState(TRun& Run, bool) override { PS(Run).PSRestoreGraphicsState(); }
    void Concat(TRun& Run, const TPDFXForm& M) override { PS(Run).PSConcat(M); }
    void MatrixChanged(TRun&) override {}
    // The line state goes to the writer as given, not into the state.
    void SetLineWidth(TRun& Run, double W) override { PS(Run).PSSetLineWidth(W); }
    void SetLineCap(TRun& Run, int32_t Cap) override { PS(Run).PSSetLineCap(Cap); }
    void SetLineJoin(TRun& Run, int32_t Join) override { PS(Run).PSSetLineJoin(Join); }
    void SetMiterLimit(TRun& Run, double Limit) override { PS(Run).PSSetMiterLimit(Limit); }

    void NewPath(TRun& Run) override { PS(Run).PSNewPath(); }
    void MoveTo(TRun& Run, double X, double Y) override { PS(Run).PSMoveTo(X, Y); }
    void LineTo(TRun& Run, double X, double Y) override { PS(Run).PSLineTo(X, Y); }
    void CurveTo(TRun& Run, double X1, double Y1, double X2, double Y2, double X3,
                 double Y3) override {
        PS(Run).PSCurveTo(X1, Y1, X2, Y2, X3, Y3);
    }
    void CurveToV(TRun& Run, double X2, double Y2, double X3, double Y3) override {
        PS(Run).PSCurveToV(X2, Y2, X3, Y3);
    }
    void CurveToY(TRun& Run, double X1, double Y1, double X3, double Y3) override {
        PS(Run).PSCurveToY(X1, Y1, X3, Y3);
    }
    void Rectangle(TRun& Run, double X, double Y, double W, double H) override {
        TPDFEPSExport& P = PS(Run);
        P.PSMoveTo(X, Y);
        P.PSLineTo(X + W, Y);
        P.PSLineTo(X + W, Y + H);
        P.PSLineTo(X, Y + H);
        P.PSClosePath();
    }
    void ClosePath(TRun& Run) override { PS(Run).PSClosePath(); }

    void Paint(TRun& Run, TOp Op) override {
        const bool Stroke = Op == TRun::op_S || Op == TRun::op_s || Op == TRun::op_B ||
                            Op == TRun::op_Bstar || Op == TRun::op_b || Op == TRun::op_bstar;
        const bool Fill = Op != TRun::op_S && Op != TRun::op_s;
        const bool EvenOdd = Op == TRun::op_fstar || Op == TRun::op_Bstar || Op == TRun::op_bstar;
        TPDFEPSExport& P = PS(Run);
        if (Op == TRun::op_b || Op == TRun::op_bstar) P.PSClosePath();
        const bool Draw = Run.Visible && !Run.GS.Degenerate;
        if (Fill) {
            P.PSSetColor(Run.GS.FillColorEPS);
            if (Draw) P.PSFill(EvenOdd);
        }
        if (Stroke) {
            P.PSSetColor(Run.GS.StrokeColorEPS);
            if (Op == TRun::op_s) P.PSClosePath();
            if (Draw) P.PSStroke();
        }
    }
    void Clip(TRun& Run, bool EvenOdd) override { PS(Run).PSClip(EvenOdd); }
    // Boxes are clipped by the non-zero rule; for one rectangle it gives the
    // same area as the even-odd one.
    void ClipBox(TRun& Run) override { Clip(Run, false); }
    void EndPath(TRun&) override {}
    // Shadings are not written.
    void Shading(TRun&, std::string_view) override {}

    void ShowText(TRun& Run) override { Run.R.ShowText(Run, Run.R.EPS()); }
    // A stencil mask paints in the fill colour's PostScript text.
    void BeginImage(TRun& Run) override { Run.R.FImageFillColorEPS = Run.GS.FillColorEPS; }
    void PrepareStencil(TRun&) override {}

    bool Ready(TRun&) override { return true; }
    void SoftMask(TRun&, TPDFDictionary*) override {}
    // Cells are read (uncoloured ones take their colour) but not drawn.
    bool ReadsPatternCells() const override { return true; }
    bool DrawsPatternCells() const override { return false; }
    // Annotations are placed as the page places them.
    bool PlacesUpright() const override { return false; }
    void ShapeLineWidth(TRun& Run, double W) override { PS(Run).PSSetLineWidth(W); }
    void LinkBorder(TRun& Run, const double* Rect, double) override {
        PS(Run).PSSetColor(Run.GS.StrokeColorEPS);
        Run.RectanglePath(Rect[0], Rect[1], Rect[2], Rect[3]);
        Run.Clip(false);
        Run.EndPath();
    }

    // The page is one EPS document of its box, in user space.
    bool ReadsUserSpace() const override { return true; }
    bool BeginPage(TPDFRenderer& R, TPDFPageSetUp& Page) override {
        R.EPS()->StartDocument(Page.Left, Page.Bottom, Page.Right, Page.Top);
        return true;
    }
    void EndPage(TPDFRenderer& R, const TPDFPageSetUp&) override { R.EPS()->FinishDocument(); }
    TPDFImageDrawMode ImageDrawMode() const override { return idmWriteEPS; }
};

}  // namespace

std::unique_ptr<TPDFPageDevice> NewEPSPageDevice() { return std::make_unique<TEPSPageDevice>(); }

}  // namespace velmo
