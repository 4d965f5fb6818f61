// The device canvas as the interpreter's page device, text extraction and
// the image list (which read the page through the same calls and paint
// nothing of it), and the choice of device for a destination.
#include "render/PageDevice.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace velmo {

using TRun = TPDFRenderer::TContentRun;

// ---- State -------------------------------------------------------------------

void TPDFCanvasPageDevice::SaveState(TRun& Run) {
    if (Run.OwnStateStack() && Run.R.Picasso)
        Run.R.Picasso->SaveState();
    else if (TPDFRenderCanvas* D = Run.Dev())
        Run.GS.ClipRegion = D->SaveClip();
}

void TPDFCanvasPageDevice::RestoreState(TRun& Run, bool Reselect) {
    TPDFRenderer& R = Run.R;
    if (Run.OwnStateStack()) {
        // A cairo mask layer holds a state of its own above the one
        // being restored: it ends first.
        if (!Run.Masks.empty()) Run.EndMasks(Run.States.size() + 1);
        if (R.Picasso) R.Picasso->RestoreState();
    } else if (TPDFRenderCanvas* D = Run.Dev()) {
        D->RestoreClip(Run.GS.ClipRegion);
    }
    if (!Run.Masks.empty()) Run.EndMasks(Run.States.size() + 1);
    if (!Run.Lifted.empty()) Run.RestoreLiftedMasks();
    R.CanvasMat = Run.GS.CTM;
    if (TPDFRenderCanvas* D = Run.Dev()) D->SetCurrentXForm(R.CanvasMat);
    if (Reselect) R.SelectFont(Run);
}

void TPDFCanvasPageDevice::Concat(TRun& Run, const TPDFXForm&) { MatrixChanged(Run); }

void TPDFCanvasPageDevice::MatrixChanged(TRun& Run) {
    if (TPDFRenderCanvas* D = Run.Dev()) D->SetCurrentXForm(Run.R.CanvasMat);
}

void TPDFCanvasPageDevice::SetLineWidth(TRun& Run, double W) {
    // 0 stays 0: the thinnest line the device shows.
    Run.GS.LineWidth = W > 1000 ? 1 : W;
}

void TPDFCanvasPageDevice::SetLineCap(TRun& Run, int32_t Cap) { Run.GS.LineCap = Cap; }

void TPDFCanvasPageDevice::SetLineJoin(TRun& Run, int32_t Join) { Run.GS.LineJoin = Join; }

void TPDFCanvasPageDevice::SetMiterLimit(TRun& Run, double Limit) { Run.GS.MiterLimit = Limit; }

// ---- Paths -------------------------------------------------------------------

void TPDFCanvasPageDevice::NewPath(TRun& Run) {
    if (!Run.GS.Degenerate) Run.Dev()->BeginPath();
}

void TPDFCanvasPageDevice::MoveTo(TRun& Run, double X, double Y) {
    double DX, DY;
    if (Run.GS.Degenerate || !Run.ToDevice(X, Y, DX, DY)) return;
    Run.Dev()->MoveTo(DX, DY);
    Run.GS.XPos = DX;
    Run.GS.YPos = DY;
}

void TPDFCanvasPageDevice::LineTo(TRun& Run, double X, double Y) {
    TPDFGraphicsState& GS = Run.GS;
    double DX, DY;
    if (GS.Degenerate || !Run.ToDevice(X, Y, DX, DY)) return;
    if (DX == GS.XPos && DY == GS.YPos) {
        // A zero-length segment still paints a dot.
        Run.Dev()->AddLineToPath(DX - GS.LineWidth * 0.01, DY - GS.LineWidth * 0.01);
    } else {
        Run.Dev()->AddLineToPath(DX, DY);
    }
    GS.XPos = DX;
    GS.YPos = DY;
}

void TPDFCanvasPageDevice::CurveTo(TRun& Run, double X1, double Y1, double X2, double Y2, double X3,
                                   double Y3) {
    if (!Run.GS.Degenerate) Run.CanvasCurveTo(X1, Y1, X2, Y2, X3, Y3);
}

void TPDFCanvasPageDevice::CurveToV(TRun& Run, double X2, double Y2, double X3, double Y3) {
    TPDFGraphicsState& GS = Run.GS;
    if (GS.Degenerate) return;
    double P[4];
    if (!Run.ToDevice(X2, Y2, P[0], P[1]) || !Run.ToDevice(X3, Y3, P[2], P[3])) return;
    Run.Dev()->AddBezierToPath(GS.XPos, GS.YPos, P[0], P[1], P[2], P[3]);
    GS.XPos = P[2];
    GS.YPos = P[3];
}

void TPDFCanvasPageDevice::CurveToY(TRun& Run, double X1, double Y1, double X3, double Y3) {
    if (!Run.GS.Degenerate) Run.CanvasCurveTo(X1, Y1, X3, Y3, X3, Y3);
}

void TPDFCanvasPageDevice::Rectangle(TRun& Run, double X, double Y, double W, double H) {
    if (Run.GS.Degenerate) return;
    double P[8];
    if (!Run.ToDevice(X, Y, P[0], P[1]) || !Run.ToDevice(X + W, Y, P[2], P[3]) ||
        !Run.ToDevice(X + W, Y + H, P[4], P[5]) || !Run.ToDevice(X, Y + H, P[6], P[7]))
        return;
    TPDFRenderCanvas* D = Run.Dev();
    D->MoveTo(P[0], P[1]);
    D->AddLineToPath(P[2], P[3]);
    D->AddLineToPath(P[4], P[5]);
    D->AddLineToPath(P[6], P[7]);
    D->ClosePath();
    Run.GS.XPos = P[0];
    Run.GS.YPos = P[1];
}

void TPDFCanvasPageDevice::ClosePath(TRun& Run) {
    if (!Run.GS.Degenerate) Run.Dev()->ClosePath();
}

void TPDFCanvasPageDevice::Paint(TRun& Run, TOp Op) {
    // Nothing was begun on the canvas under a degenerate matrix.
    if (Run.GS.Degenerate) return;
    Run.PaintOnCanvas(Op);
}

void TPDFCanvasPageDevice::Clip(TRun& Run, bool EvenOdd) {
    if (!Run.GS.Degenerate && !Run.PathInvalid)
        Run.Dev()->SetClippingPath(EvenOdd ? pfAlternate : pfWinding);
}

// The canvas clips boxes by the even-odd rule; for one rectangle it gives
// the same area as the non-zero one.
void TPDFCanvasPageDevice::ClipBox(TRun& Run) { Clip(Run, true); }

void TPDFCanvasPageDevice::EndPath(TRun& Run) {
    if (!Run.GS.Degenerate) Run.Dev()->NullPath();
}

void TPDFCanvasPageDevice::Shading(TRun& Run, std::string_view Name) {
    if (Run.GS.Degenerate || !Run.Visible) return;
    Run.ShadingOnCanvas(Name);
}

// ---- Text and images ---------------------------------------------------------

void TPDFCanvasPageDevice::ShowText(TRun& Run) { Run.R.ShowText(Run, nullptr); }

void TPDFCanvasPageDevice::BeginImage(TRun&) {}

void TPDFCanvasPageDevice::PrepareStencil(TRun& Run) {
    if (Run.DrawsThroughLibrary() || Run.Dev() == nullptr) return;
    Run.ApplyFillState(pfWinding);
}

// ---- Around the content ------------------------------------------------------

bool TPDFCanvasPageDevice::Ready(TRun& Run) {
    return Run.R.Picasso || Run.R.FCanvasRecorder != nullptr;
}

void TPDFCanvasPageDevice::SoftMask(TRun& Run, TPDFDictionary* Mask) {
    Run.R.ApplySoftMask(Run, Mask);
}

void TPDFCanvasPageDevice::LinkBorder(TRun& Run, const double* Rect, double Width) {
    TPDFGraphicsState& GS = Run.GS;
    TPDFRenderCanvas* D = Run.Dev();
    Run.ApplyStrokeState();
    Run.RectanglePath(Rect[0], Rect[1], Rect[2], Rect[3]);
    // The border lies inside the rectangle: the stroke is clipped to it.
    Run.Clip(true);
    const bool Drawable = Width != 0 && !GS.Degenerate && !Run.PathInvalid;
    Run.EndPath();
    if (Drawable) {
        // Its whole width lies inside: the line runs half a width in from
        // the edges, so a border of one unit on whole units covers whole
        // pixels instead of straddling two.
        const double Left = std::min(Rect[0], Rect[2]), Right = std::max(Rect[0], Rect[2]);
        const double Bottom = std::min(Rect[1], Rect[3]), Top = std::max(Rect[1], Rect[3]);
        const double Inset = std::min({Width / 2, (Right - Left) / 2, (Top - Bottom) / 2});
        Run.RectanglePath(Left + Inset, Bottom + Inset, Right - Inset, Top - Inset);
        if (!GS.Degenerate && !Run.PathInvalid)
            D->StrokePath();
        else
            Run.EndPath();
    }
    Run.PathStarted = false;
    Run.PathInvalid = false;
}

// ---- Text extraction -----------------------------------------------------------

// Text extraction reads the page's text in user space: its paths are ended
// unpainted (clips still clip), whatever colour or pattern fills them,
// shadings are not painted, no pattern cell is drawn and images are not
// decoded.
class TPDFCanvasPageDevice::TTextConsumer final : public TPDFCanvasPageDevice {
public:
    void Paint(TRun& Run, TOp) override {
        if (!Run.GS.Degenerate) Run.Dev()->NullPath();
    }
    void Shading(TRun&, std::string_view) override {}
    void ShowText(TRun& Run) override { Run.R.ShowTextToFunnel(Run); }
    bool ReadsPatternCells() const override { return false; }
    bool DrawsPatternCells() const override { return false; }

    bool ExtractsText() const override { return true; }
    bool ReadsUserSpace() const override { return true; }
    bool BeginPage(TPDFRenderer& R, TPDFPageSetUp& Page) override {
        if (R.FFunnel) {
            R.FFunnel->Clear();
            // A media box without area leaves the funnel a page of no size
            // to lay its lines on: it gets the page drawn instead.
            if (Page.MediaReplaced) R.FFunnel->SetPageSize(Page.MediaWidth, Page.MediaHeight);
        }
        R.FTextBox[0] = Page.Left, R.FTextBox[1] = Page.Bottom;
        R.FTextBox[2] = Page.Right, R.FTextBox[3] = Page.Top;
        R.FDPI = 72;
        return true;
    }
    TPDFImageDrawMode ImageDrawMode() const override { return idmSkip; }
};

// The image list reads the page's images in user space (the image library
// takes them as they are met); pattern cells are not drawn.
class TPDFCanvasPageDevice::TImageListConsumer final : public TPDFCanvasPageDevice {
public:
    bool ReadsPatternCells() const override { return false; }
    bool DrawsPatternCells() const override { return false; }
    bool ReadsUserSpace() const override { return true; }
    TPDFImageDrawMode ImageDrawMode() const override { return idmList; }
};

// ---- The choice ------------------------------------------------------------------

namespace {

using TDeviceMaker = std::unique_ptr<TPDFPageDevice> (*)();

template <class TDevice>
std::unique_ptr<TPDFPageDevice> Make() {
    return std::make_unique<TDevice>();
}

// The device of each destination, in the order TPDFRenderDest lists them.
constexpr TDeviceMaker kDeviceMakers[] = {
    NewBitmapPageDevice,                             // rdBitmap
    [] { return NewMetafilePageDevice(false); },     // rdWMF
    [] { return NewMetafilePageDevice(true); },      // rdEMF
    NewEPSPageDevice,                                // rdEPS
    [] { return NewPrinterPageDevice(false); },      // rdPrinter
    Make<TPDFCanvasPageDevice::TTextConsumer>,       // rdTextFunnel
    Make<TPDFCanvasPageDevice::TImageListConsumer>,  // rdImageList
    NewEMFPlusPageDevice,                            // rdEMFPlus
    NewDeviceContextPageDevice,                      // rdDeviceContext
    NewHTML5PageDevice,                              // rdHTML5
    [] { return NewCairoPageDevice(false); },        // rdCairo
    [] { return NewCairoPageDevice(true); },         // rdCairoBitmap
    NewLibraryPageDevice,                            // rdKPLR
    NewLibraryBitmapPageDevice,                      // rdKPLRBitmap
    [] { return NewPrinterPageDevice(true); },       // rdKPLRPrinter
    NewLibraryMemoryPageDevice,                      // rdKPLRMemory
};
static_assert(std::size(kDeviceMakers) == size_t(rdKPLRMemory) + 1,
              "one device for each destination");

}  // namespace

std::unique_ptr<TPDFPageDevice> NewPageDevice(TPDFRenderDest Destination) {
    // A value outside the list draws on nothing.
    if (size_t(Destination) >= std::size(kDeviceMakers))
        return std::make_unique<TPDFCanvasPageDevice>();
    return kDeviceMakers[Destination]();
}

}  // namespace velmo
