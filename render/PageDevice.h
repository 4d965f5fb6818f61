// The page's consumers as the content interpreter sees them. The
// interpreter keeps the state and reads the operators; whatever differs
// between the consumers of a page (the device canvas that draws pixels,
// the EPS writer that takes user-space paths, text extraction that reads
// the text and paints nothing) is asked of the device chosen for the
// render, through this one interface. So is what differs in setting up and
// finishing a page: what it is drawn on (the renderer's bitmap, a metafile,
// a caller's device context, a printer, the renderer library, cairo,
// HTML5), the drawing model there, and what happens to its images.
//
// The destination picks the device once (NewPageDevice); nothing the
// renderer or the interpreter does afterwards looks at the destination.
#pragma once

#include <memory>
#include <string_view>

#include "render/ContentRun.h"

namespace velmo {

class TPicassoDevice;

// The page as the renderer settled it, and what the device made to draw it
// on. The device's set-up may change the placement fields (a printer turns
// the page to fit the paper).
struct TPDFPageSetUp {
    // The page box drawn, in user space.
    double Left = 0, Bottom = 0, Right = 0, Top = 0;
    // The media box's size, and whether a media box without area gave way
    // to the default page.
    double MediaWidth = 0, MediaHeight = 0;
    bool MediaReplaced = false;
    // The box's size in points once turned by Rotation (0, 90, 180, 270).
    double Width = 1, Height = 1;
    int32_t Rotation = 0;
    // The device's pixels, and what is drawn on: a canvas, a printer job.
    int32_t PixelWidth = 10, PixelHeight = 10;
    TCanvas* Canvas = nullptr;
    TVPLPrinter* Printer = nullptr;
};

// What a device does with the page's images.
enum TPDFImageDrawMode : uint8_t {
    idmDraw,      // decoded for the device pixels they cover, drawn on the canvas
    idmWriteEPS,  // written whole into the EPS document
    idmList,      // listed with their stored data, not drawn
    idmSkip       // neither decoded nor drawn
};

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

    // ---- The page's set-up and finish (the renderer's Render) ---------------
    // Nothing is drawn without the renderer library's file.
    virtual bool NeedsRendererLibrary() const { return false; }
    // The fonts serve text extraction (they keep what maps codes to text).
    virtual bool ExtractsText() const { return false; }
    // Makes what the page is drawn on; false: the page is not drawn.
    virtual bool BeginPage(TPDFRenderer& R, TPDFPageSetUp& Page) = 0;
    // The content is read in page user space, with no device pixels.
    virtual bool ReadsUserSpace() const = 0;
    // After the canvas is cleared, before the device matrix is made.
    virtual void PrepareDevice(TPDFRenderer&, TPDFPageSetUp&) {}
    // Makes the renderer's matrix from page user space (turned and moved to
    // its box) to the device pixels, on what PrepareDevice left.
    virtual void PlacePage(TPDFRenderer& R, TPDFPageSetUp& Page);
    // Chooses the drawing model of the page (or RenderSource's source).
    virtual void SetUpModel(TPDFRenderer&, TPDFPicasso&, const TPDFPageSetUp&) {}
    // The clip the page starts with, before the content.
    virtual void StartClip(TPDFRenderer&, const TPDFPageSetUp&) {}
    // After the content was drawn, while the model is still there.
    virtual void FinishPage(TPDFRenderer&, TPDFPicasso&, const TPDFPageSetUp&) {}
    // After the page's drawing is over and its model gone.
    virtual void EndPage(TPDFRenderer&, const TPDFPageSetUp&) {}
    // Makes what a source of Page's Width × Height points (RenderSource) is
    // drawn on; false: the device does not draw sources.
    virtual bool BeginSource(TPDFRenderer&, TPDFPageSetUp&) { return false; }

    // ---- Images and soft masks -----------------------------------------------
    virtual TPDFImageDrawMode ImageDrawMode() const { return idmDraw; }
    // A soft mask the model cannot compose is placed as an image of the
    // masked area as the bitmap model draws it (MaskImages.cpp).
    virtual bool ImagesSoftMasks(const TPicassoDevice&) const { return false; }
    // Where the page's pixels start on the device.
    virtual void PageOrigin(const TPDFRenderer&, double& X, double& Y) const { X = Y = 0; }

private:
    TPDFCanvasTarget FTarget;
};

// The device canvas: paths mapped to device pixels by the current matrix
// and drawn by the canvas's model (or a test's recorder). The targets that
// differ in what the canvas draws on derive from it.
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

    // Without a target of its own the device draws on nothing: a canvas
    // given by a target is drawn on by GDI or GDI+.
    bool BeginPage(TPDFRenderer&, TPDFPageSetUp&) override { return true; }
    bool ReadsUserSpace() const override { return false; }
    void SetUpModel(TPDFRenderer& R, TPDFPicasso& P, const TPDFPageSetUp& Page) override;

    // The targets (PageTargets.cpp) and the consumers that read the page
    // through the canvas (PageDevice.cpp). Members, so that they reach the
    // renderer's page state as the device canvas does.
    class TBitmapTarget;
    class TMetafileTarget;
    class TEMFPlusTarget;
    class TDeviceContextTarget;
    class TPrinterTarget;
    class THTML5Target;
    class TCairoTarget;
    class TLibraryTarget;
    class TTextConsumer;
    class TImageListConsumer;

protected:
    // Draws on Canvas by GDI+ or GDI, as the renderer's settings say.
    static void UseCanvasModel(TPDFRenderer& R, TPDFPicasso& P, TCanvas* Canvas);
    // The page's pixels at the renderer's resolution; OnBitmap: the
    // renderer's bitmap takes that size and is drawn on. False (the error
    // text set) when the page cannot have them.
    static bool SizePixels(TPDFRenderer& R, TPDFPageSetUp& Page, bool OnBitmap);
};

// The device for a destination: the EPS writer for rdEPS, text extraction
// for rdTextFunnel, the image list for rdImageList, the device canvas on
// the destination's target for every other.
std::unique_ptr<TPDFPageDevice> NewPageDevice(TPDFRenderDest Destination);

// The makers NewPageDevice chooses from, each defined with its device.
std::unique_ptr<TPDFPageDevice> NewEPSPageDevice();
std::unique_ptr<TPDFPageDevice> NewBitmapPageDevice();
std::unique_ptr<TPDFPageDevice> NewMetafilePageDevice(bool Enhanced);
std::unique_ptr<TPDFPageDevice> NewEMFPlusPageDevice();
std::unique_ptr<TPDFPageDevice> NewDeviceContextPageDevice();
std::unique_ptr<TPDFPageDevice> NewPrinterPageDevice(bool Regions);
std::unique_ptr<TPDFPageDevice> NewHTML5PageDevice();
std::unique_ptr<TPDFPageDevice> NewCairoPageDevice(bool OnBitmap);
std::unique_ptr<TPDFPageDevice> NewLibraryPageDevice();
std::unique_ptr<TPDFPageDevice> NewLibraryBitmapPageDevice();
std::unique_ptr<TPDFPageDevice> NewLibraryMemoryPageDevice();

}  // namespace velmo
