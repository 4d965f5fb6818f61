// The page's consumers as the content interpreter sees them. The
// interpreter keeps the state and reads the operators; whatever differs
// between the consumers of a page (the device canvas that draws pixels,
// the EPS writer that takes user-space paths, text extraction that reads
// the text and paints nothing) is asked of the device chosen for the
// render, through this one interface.
//
// The destination picks the device once (NewPageDevice); nothing the
// interpreter does afterwards looks at the destination for that purpose.
#pragma once

#include <memory>
#include <string_view>

#include "render/ContentRun.h"

namespace velmo {

class TPDFPageDevice {
public:
    using TRun = TPDFRenderer::TContentRun;
    using TOp = TRun::TOp;

    TPDFPageDevice() = default;
    explicit TPDFPageDevice(const TPDFCanvasTarget& Target) : FTarget(Target) {}
    virtual ~TPDFPageDevice() = default;
    TPDFPageDevice(const TPDFPageDevice&) = delete;
    TPDFPageDevice& operator=(const TPDFPageDevice&) = delete;

    const TPDFCanvasTarget& Target() const { return FTarget; }

    // ---- State ---------------------------------------------------------------
    // q, after the depth check and before the state is pushed.
    virtual void SaveState(TRun& Run) = 0;
    // Q, after the state has been popped: the device's own state, the masks
    // that end with the state, the matrix and (Reselect) the state's font.
    virtual void RestoreState(TRun& Run, bool Reselect) = 0;
    // cm: M the operand, CanvasMat already its product with the old matrix.
    virtual void Concat(TRun& Run, const TPDFXForm& M) = 0;
    // The current matrix was set apart from cm (forms, annotations).
    virtual void MatrixChanged(TRun& Run) = 0;
    // Line state operators (w, J, j, M).
    virtual void SetLineWidth(TRun& Run, double W) = 0;
    virtual void SetLineCap(TRun& Run, int32_t Cap) = 0;
    virtual void SetLineJoin(TRun& Run, int32_t Join) = 0;
    virtual void SetMiterLimit(TRun& Run, double Limit) = 0;

    // ---- Paths, in user space ------------------------------------------------
    virtual void NewPath(TRun& Run) = 0;
    virtual void MoveTo(TRun& Run, double X, double Y) = 0;
    virtual void LineTo(TRun& Run, double X, double Y) = 0;
    virtual void CurveTo(TRun& Run, double X1, double Y1, double X2, double Y2, double X3,
                         double Y3) = 0;
    // v: the first control point is the current point.
    virtual void CurveToV(TRun& Run, double X2, double Y2, double X3, double Y3) = 0;
    // y: the second control point is the end point.
    virtual void CurveToY(TRun& Run, double X1, double Y1, double X3, double Y3) = 0;
    virtual void Rectangle(TRun& Run, double X, double Y, double W, double H) = 0;
    virtual void ClosePath(TRun& Run) = 0;
    // S, s, f, f*, B, B*, b, b* (F arrives as f).
    virtual void Paint(TRun& Run, TOp Op) = 0;
    virtual void Clip(TRun& Run, bool EvenOdd) = 0;
    // Clips to one rectangle just built as the path (a form's /BBox, an
    // annotation's box), by the rule the device clips such boxes with.
    virtual void ClipBox(TRun& Run) = 0;
    virtual void EndPath(TRun& Run) = 0;
    // sh with its name operand.
    virtual void Shading(TRun& Run, std::string_view Name) = 0;

    // ---- Text and images -----------------------------------------------------
    // Tj, TJ, ' and " with their operands on the stack.
    virtual void ShowText(TRun& Run) = 0;
    // Before an image XObject or an inline image is drawn.
    virtual void BeginImage(TRun& Run) = 0;
    // Before a stencil mask is drawn: the fill paint reaches the device.
    virtual void PrepareStencil(TRun& Run) = 0;

    // ---- What the renderer draws around the content --------------------------
    // There is something to draw on (a content is not interpreted without).
    virtual bool Ready(TRun& Run) = 0;
    // An /SMask dictionary set by gs (the renderer library's masks aside).
    virtual void SoftMask(TRun& Run, TPDFDictionary* Mask) = 0;
    // A tiling pattern's cell content is read, and an uncoloured cell is a
    // pattern of its own for each colour it is used with; otherwise a cell
    // would serve nothing and is one pattern whatever its colour.
    virtual bool ReadsPatternCells() const = 0;
    // Coloured cells are drawn into tiles the device paints with.
    virtual bool DrawsPatternCells() const = 0;
    // An annotation flagged not to rotate is kept upright when the page
    // turns.
    virtual bool PlacesUpright() const = 0;
    // The line width of a shape the renderer draws itself (an annotation
    // without an appearance), already in the state.
    virtual void ShapeLineWidth(TRun& Run, double W) = 0;
    // The border of a link annotation without an appearance, inside Rect.
    virtual void LinkBorder(TRun& Run, const double* Rect, double Width) = 0;

private:
    TPDFCanvasTarget FTarget;
};

// The device canvas: paths mapped to device pixels by the current matrix
// and drawn by the canvas's model (or a test's recorder).
class TPDFCanvasPageDevice : public TPDFPageDevice {
public:
    using TPDFPageDevice::TPDFPageDevice;
    void SaveState(TRun& Run) override;
    void RestoreState(TRun& Run, bool Reselect) override;
    void Concat(TRun& Run, const TPDFXForm& M) override;
    void MatrixChanged(TRun& Run) override;
    void SetLineWidth(TRun& Run, double W) override;
    void SetLineCap(TRun& Run, int32_t Cap) override;
    void SetLineJoin(TRun& Run, int32_t Join) override;
    void SetMiterLimit(TRun& Run, double Limit) override;
    void NewPath(TRun& Run) override;
    void MoveTo(TRun& Run, double X, double Y) override;
    void LineTo(TRun& Run, double X, double Y) override;
    void CurveTo(TRun& Run, double X1, double Y1, double X2, double Y2, double X3,
                 double Y3) override;
    void CurveToV(TRun& Run, double X2, double Y2, double X3, double Y3) override;
    void CurveToY(TRun& Run, double X1, double Y1, double X3, double Y3) override;
    void Rectangle(TRun& Run, double X, double Y, double W, double H) override;
    void ClosePath(TRun& Run) override;
    void Paint(TRun& Run, TOp Op) override;
    void Clip(TRun& Run, bool EvenOdd) override;
    void ClipBox(TRun& Run) override;
    void EndPath(TRun& Run) override;
    void Shading(TRun& Run, std::string_view Name) override;
    void ShowText(TRun& Run) override;
    void BeginImage(TRun& Run) override;
    void PrepareStencil(TRun& Run) override;
    bool Ready(TRun& Run) override;
    void SoftMask(TRun& Run, TPDFDictionary* Mask) override;
    bool ReadsPatternCells() const override { return true; }
    bool DrawsPatternCells() const override { return true; }
    bool PlacesUpright() const override { return true; }
    void ShapeLineWidth(TRun&, double) override {}
    void LinkBorder(TRun& Run, const double* Rect, double Width) override;
};

// The device for a destination: the EPS writer for rdEPS, text extraction
// for rdTextFunnel, the image list for rdImageList, the device canvas for
// every other.
std::unique_ptr<TPDFPageDevice> NewPageDevice(TPDFRenderDest Destination);

}  // namespace velmo
