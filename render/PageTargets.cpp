// What a page is drawn on through the device canvas: what each target makes
// for the page, how it places the page on its pixels, which drawing model
// draws there, the clip it starts with and how it finishes.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "render/PageDevice.h"
#include "render/PicassoDevice.h"

namespace velmo {

namespace {

TPDFXForm Compose(const TPDFXForm& A, const TPDFXForm& B) {
    TPDFXForm R;
    MultiplyXForm(R, A, B);
    return R;
}

// Page user space to device pixels, y downwards, the box's top edge at Top.
void PlaceTopDown(TPDFRenderer& R, double Top) {
    R.CanvasMat =
        Compose(TPDFRenderer::MakeXForm(R.FDPI / 72, 0, 0, -R.FDPI / 72, 0, Top), R.CanvasMat);
}

TPDFCanvasTarget LibraryFlags() {
    TPDFCanvasTarget T;
    T.Library = true;
    return T;
}

}  // namespace

using TCanvasDevice = TPDFCanvasPageDevice;

// The box's top edge lands on the device's top edge: a page whose height is
// no whole number of pixels has its part pixel at the bottom, not its
// content pushed down by it.
void TPDFPageDevice::PlacePage(TPDFRenderer& R, TPDFPageSetUp& Page) {
    PlaceTopDown(R, Page.Height * R.FDPI / 72);
}

void TCanvasDevice::UseCanvasModel(TPDFRenderer& R, TPDFPicasso& P, TCanvas* Canvas) {
    if (R.GDIPlusSettings().UseGDIPlus)
        P.UseGDIPlusModel(Canvas, R.GDIPlusSettings());
    else
        P.UseGDIModel(Canvas);
}

bool TCanvasDevice::SizePixels(TPDFRenderer& R, TPDFPageSetUp& Page, bool OnBitmap) {
    if (!R.DeviceSize(Page.Width, Page.Height, Page.PixelWidth, Page.PixelHeight)) return false;
    if (OnBitmap) {
        // A source drawn in part has a bitmap of that part only.
        const TPDFRenderer::TSourceWindow& Win = R.FSourceWindow;
        // A source drawn on a layer of its own leaves the bitmap unused.
        if (R.FSourceLayer != nullptr)
            R.FBitmap.SetSize(1, 1);
        else if (Win.W > 0 && Win.H > 0)
            R.FBitmap.SetSize(Win.W, Win.H);
        else  // cleared to the paper before anything is drawn
            R.FBitmap.SetSize(Page.PixelWidth, Page.PixelHeight, true);
        Page.Canvas = &R.FBitmap.Canvas();
    }
    return true;
}

void TCanvasDevice::SetUpModel(TPDFRenderer& R, TPDFPicasso& P, const TPDFPageSetUp& Page) {
    if (Page.Canvas != nullptr) UseCanvasModel(R, P, Page.Canvas);
}

// ---- The renderer's bitmap -----------------------------------------------------

class TCanvasDevice::TBitmapTarget final : public TCanvasDevice {
public:
    TBitmapTarget() : TCanvasDevice(Flags()) {}
    bool BeginPage(TPDFRenderer& R, TPDFPageSetUp& Page) override {
        return SizePixels(R, Page, true);
    }
    bool BeginSource(TPDFRenderer& R, TPDFPageSetUp& Page) override { return BeginPage(R, Page); }
    // The bitmap model composes masks itself; plain GDI cannot.
    bool ImagesSoftMasks(const TPicassoDevice& Model) const override {
        return !Model.ComposesLayersOnBitmap();
    }

private:
    static TPDFCanvasTarget Flags() {
        TPDFCanvasTarget T;
        T.BitmapPage = true;
        return T;
    }
};

// ---- Metafiles -----------------------------------------------------------------

// A WMF or EMF recorded by the metafile canvas, one unit a pixel.
class TCanvasDevice::TMetafileTarget final : public TCanvasDevice {
public:
    explicit TMetafileTarget(bool Enhanced) : FEnhanced(Enhanced) {}
    bool BeginPage(TPDFRenderer& R, TPDFPageSetUp& Page) override {
        const double FW = std::nearbyint(Page.Width * R.FDPI / 72);
        const double FH = std::nearbyint(Page.Height * R.FDPI / 72);
        if (!std::isfinite(FW) || !std::isfinite(FH) || FW > TPDFRenderer::kMaxDeviceSide ||
            FH > TPDFRenderer::kMaxDeviceSide || FW < 0 || FH < 0) {
            R.FailDevice("Page too large to render at this resolution");
            return false;
        }
        R.FMetafile->Clear();
        R.FMetafile->SetEnhanced(FEnhanced);
        R.FMetafile->SetSize(int32_t(FW), int32_t(FH));
        Page.PixelWidth = R.FMetafile->Width();
        Page.PixelHeight = R.FMetafile->Height();
        R.FMetafileCanvas = NewMetafileCanvas(R.FMetafile.get(), R.FBitmap.Canvas().Handle());
        return true;
    }
    // Without a recording canvas nothing is drawn.
    void SetUpModel(TPDFRenderer& R, TPDFPicasso& P, const TPDFPageSetUp&) override {
        if (R.FMetafileCanvas && R.FMetafileCanvas->Canvas() != nullptr)
            UseCanvasModel(R, P, R.FMetafileCanvas->Canvas());
    }
    bool ImagesSoftMasks(const TPicassoDevice&) const override { return true; }

private:
    bool FEnhanced;
};

// An EMF+ recording written to the caller's stream.
class TCanvasDevice::TEMFPlusTarget final : public TCanvasDevice {
public:
    bool BeginPage(TPDFRenderer& R, TPDFPageSetUp& Page) override {
        return SizePixels(R, Page, false);
    }
    bool BeginSource(TPDFRenderer& R, TPDFPageSetUp& Page) override { return BeginPage(R, Page); }
    void SetUpModel(TPDFRenderer& R, TPDFPicasso& P, const TPDFPageSetUp& Page) override {
        if (R.FEMFPlusTarget != nullptr)
            P.SetupMetafile(Page.PixelWidth, Page.PixelHeight, *R.FEMFPlusTarget);
        UseCanvasModel(R, P, Page.Canvas);
    }
    bool ImagesSoftMasks(const TPicassoDevice&) const override { return true; }
};

// ---- A caller's device context ---------------------------------------------------

class TCanvasDevice::TDeviceContextTarget final : public TCanvasDevice {
public:
    TDeviceContextTarget() : TCanvasDevice(Flags()) {}
    bool BeginPage(TPDFRenderer& R, TPDFPageSetUp& Page) override {
        return SizePixels(R, Page, false);
    }
    void PrepareDevice(TPDFRenderer& R, TPDFPageSetUp& Page) override {
        if (R.FDeviceContextTarget != nullptr) {
            // The page draws only into its own rectangle of the caller's
            // device.
            const int64_t X = R.FDeviceContextOffsetX, Y = R.FDeviceContextOffsetY;
            const int R2 = int(std::min<int64_t>(X + Page.PixelWidth, INT32_MAX));
            const int B2 = int(std::min<int64_t>(Y + Page.PixelHeight, INT32_MAX));
            IntersectClipRect(R.FDeviceContextTarget, int(X), int(Y), R2, B2);
            if (R.FDeviceContextErasePage)
                PatBlt(R.FDeviceContextTarget, int(X), int(Y), R2 - int(X), B2 - int(Y), WHITENESS);
        }
        R.CanvasMat = Compose(
            TPDFRenderer::MakeXForm(1, 0, 0, 1, R.FDeviceContextOffsetX, R.FDeviceContextOffsetY),
            R.CanvasMat);
    }
    void SetUpModel(TPDFRenderer& R, TPDFPicasso& P, const TPDFPageSetUp& Page) override {
        P.SetupDeviceContext(Page.PixelWidth, Page.PixelHeight, R.FDeviceContextTarget);
        UseCanvasModel(R, P, Page.Canvas);
    }
    // The caller's initial clip rectangles, in device pixels.
    void StartClip(TPDFRenderer& R, const TPDFPageSetUp&) override {
        if (R.FClipBBoxArray.empty()) return;
        TPDFRenderCanvas* D = R.Device();
        D->BeginPath();
        for (const TKPLRPrinterBBox& Bx : R.FClipBBoxArray) {
            D->MoveTo(Bx.Left, Bx.Top);
            D->AddLineToPath(Bx.Left, Bx.Bottom);
            D->AddLineToPath(Bx.Right, Bx.Bottom);
            D->AddLineToPath(Bx.Right, Bx.Top);
        }
        D->ClosePath();
        D->SetClippingPath(pfWinding);
        D->NullPath();
    }
    bool ImagesSoftMasks(const TPicassoDevice&) const override { return true; }
    void PageOrigin(const TPDFRenderer& R, double& X, double& Y) const override {
        X = R.FDeviceContextOffsetX;
        Y = R.FDeviceContextOffsetY;
    }

private:
    static TPDFCanvasTarget Flags() {
        TPDFCanvasTarget T;
        T.DeviceContext = true;
        return T;
    }
};

// ---- Printers --------------------------------------------------------------------

// The printer job's canvas. With Regions, the first pass of two: what the
// printer does not reproduce faithfully is left to the renderer library's
// pass over the recorded regions, copied onto the paper when the page ends.
class TCanvasDevice::TPrinterTarget final : public TCanvasDevice {
public:
    explicit TPrinterTarget(bool Regions) : TCanvasDevice(Flags(Regions)), FRegions(Regions) {}
    bool NeedsRendererLibrary() const override { return FRegions; }
    bool BeginPage(TPDFRenderer& R, TPDFPageSetUp& Page) override {
        Page.Printer = dynamic_cast<TVPLPrinter*>(R.FVPLPrinter);
        if (Page.Printer == nullptr) return false;  // no printing library yet
        Page.Canvas = Page.Printer->Canvas();
        Page.PixelWidth = Page.Printer->PageWidth();
        Page.PixelHeight = Page.Printer->PageHeight();
        R.GDIPlusSettings().IsPrinting = true;
        // Each printed page records its own regions: those of an earlier
        // page would keep its elements off this page's first pass.
        if (FRegions) R.PrinterBBoxArray().clear();
        return true;
    }
    // The printable area or the whole paper, scaled, turned and centred as
    // the print options ask.
    void PlacePage(TPDFRenderer& R, TPDFPageSetUp& Page) override {
        TVPLPrinter* Printer = Page.Printer;
        const TPDFPrintOptions& Options = R.PrintOptions();
        TPDFXForm& M = R.CanvasMat;
        double& W = Page.Width;
        double& H = Page.Height;
        int32_t& PW = Page.PixelWidth;
        int32_t& PH = Page.PixelHeight;
        const double DPI = R.FDPI;
        double OffX = Printer->PrintOffsetX(), OffY = Printer->PrintOffsetY();
        if (Printer->HasPreview()) M = Compose(TPDFRenderer::MakeXForm(1, 0, 0, 1, OffX, OffY), M);
        if (Options.PageScaling != psNone) {
            OffX = OffY = 0;
        } else {
            PW = Printer->FullPageWidth();
            PH = Printer->FullPageHeight();
        }
        if (Options.AutoRotateCenter && ((W > H && PW < PH) || (W < H && PW > PH))) {
            int32_t& Rot = Page.Rotation;
            Rot = Options.AutoRotateCenter180 ? (Rot - 90) % 360 : (Rot + 90) % 360;
            if (Rot < 0) Rot += 360;
            std::swap(W, H);
        }
        M = Compose(TPDFRenderer::MakeXForm(1, 0, 0, 1, -OffX, -OffY), M);
        M = Compose(TPDFRenderer::MakeXForm(DPI / 72, 0, 0, -DPI / 72, 0, 0), M);
        double S = 1;
        if (Options.PageScaling != psNone) {
            S = std::min(PW * 72 / DPI / W, PH * 72 / DPI / H);
            if (Options.PageScaling == psShrinkLargePages && S > 1) S = 1;
            if (!std::isfinite(S) || S <= 0) S = 1;
        }
        if (S != 1) M = Compose(TPDFRenderer::MakeXForm(S, 0, 0, S, 0, 0), M);
        M = Compose(TPDFRenderer::MakeXForm(1, 0, 0, 1, 0, -H), M);
        if (Options.AutoRotateCenter) {
            const double OX = (W * S - PW * 72 / DPI) / 2, OY = (H * S - PH * 72 / DPI) / 2;
            M = Compose(TPDFRenderer::MakeXForm(1, 0, 0, 1, -OX / S, OY / S), M);
        }
    }
    void EndPage(TPDFRenderer& R, const TPDFPageSetUp& Page) override {
        if (FRegions) R.PrinterSecondPass(Page.Canvas, Page.Height);
    }
    // The first pass of two leaves masked drawing to the library's pass.
    bool ImagesSoftMasks(const TPicassoDevice&) const override { return !FRegions; }

private:
    static TPDFCanvasTarget Flags(bool Regions) {
        TPDFCanvasTarget T;
        T.Printer = true;
        T.PrinterRegions = Regions;
        return T;
    }
    bool FRegions;
};

// ---- HTML5 -----------------------------------------------------------------------

// A canvas script written to the caller's stream.
class TCanvasDevice::THTML5Target final : public TCanvasDevice {
public:
    bool BeginPage(TPDFRenderer& R, TPDFPageSetUp& Page) override {
        return SizePixels(R, Page, false);
    }
    void SetUpModel(TPDFRenderer& R, TPDFPicasso& P, const TPDFPageSetUp&) override {
        P.UseHTML5Model(R.FHTML5Target);
    }
    void FinishPage(TPDFRenderer&, TPDFPicasso& P, const TPDFPageSetUp& Page) override {
        P.FinishHTML5(Page.PixelWidth, Page.PixelHeight);
    }
};

// ---- cairo -----------------------------------------------------------------------

// cairo on the caller's device context, or on the renderer's bitmap.
class TCanvasDevice::TCairoTarget final : public TCanvasDevice {
public:
    explicit TCairoTarget(bool OnBitmap) : TCanvasDevice(Flags()), FOnBitmap(OnBitmap) {}
    bool BeginPage(TPDFRenderer& R, TPDFPageSetUp& Page) override {
        return SizePixels(R, Page, FOnBitmap);
    }
    void SetUpModel(TPDFRenderer& R, TPDFPicasso& P, const TPDFPageSetUp&) override {
        P.UseCairoModel(FOnBitmap ? R.FBitmap.Canvas().Handle() : R.FCairoTarget, R.FCairoFileName,
                        R.FCairoErasePage);
    }

private:
    static TPDFCanvasTarget Flags() {
        TPDFCanvasTarget T;
        T.Cairo = true;
        return T;
    }
    bool FOnBitmap;
};

// ---- The renderer library ------------------------------------------------------

// The library draws in device pixels from the page's matrix, clipped first
// to the initial clip rectangles or to the page. Where it draws is the
// kind's (below).
class TCanvasDevice::TLibraryTarget : public TCanvasDevice {
public:
    TLibraryTarget() : TCanvasDevice(LibraryFlags()) {}
    bool NeedsRendererLibrary() const override { return true; }
    void StartClip(TPDFRenderer& R, const TPDFPageSetUp& Page) override {
        TPDFPicasso& P = *R.Picasso;
        P.SetCurrentXForm(IdentityXForm);
        P.SetPageMatrix(IdentityXForm);
        TKorbexPDFLibraryKPLR* L = P.RendererDLL();
        if (!R.FClipBBoxArray.empty() && L != nullptr && P.Device().TakesUserSpace()) {
            PKPLR_renderer_t H = P.RendererHandle();
            L->KPLR_set_fill_rule(H, KPLR_FILL_RULE_WINDING);
            L->KPLR_new_path(H);
            for (const TKPLRPrinterBBox& Bx : R.FClipBBoxArray) {
                L->KPLR_move_to(H, Bx.Left, Bx.Top);
                L->KPLR_line_to(H, Bx.Right, Bx.Top);
                L->KPLR_line_to(H, Bx.Right, Bx.Bottom);
                L->KPLR_line_to(H, Bx.Left, Bx.Bottom);
                L->KPLR_close_path(H);
            }
            L->KPLR_set_bin_clip(H);
        } else {
            const int32_t PW = Page.PixelWidth, PH = Page.PixelHeight;
            P.SetFillMode(pfWinding);
            P.BeginPath();
            P.MoveTo(0, 0);
            P.AddLineToPath(0, PH);
            P.AddLineToPath(PW, PH);
            P.AddLineToPath(PW, 0);
            P.ClosePath();
            P.SetClippingPath(pfWinding);
        }
        P.NullPath();
        R.CanvasMat.eDx -= R.FKPLROffsetX;
        R.CanvasMat.eDy -= R.FKPLROffsetY;
        P.SetPageMatrix(R.CanvasMat);
        R.FPageMatrix = R.CanvasMat;
    }
};

namespace {

// The library on the caller's device context.
class TLibraryOnTarget final : public TPDFCanvasPageDevice::TLibraryTarget {
public:
    bool BeginPage(TPDFRenderer& R, TPDFPageSetUp& Page) override {
        return SizePixels(R, Page, false);
    }
    void SetUpModel(TPDFRenderer& R, TPDFPicasso& P, const TPDFPageSetUp&) override {
        P.UseRendererModel(R.FKPLRTarget, R.FKPLRFileName, R.FKPLRErasePage);
    }
    void FinishPage(TPDFRenderer& R, TPDFPicasso& P, const TPDFPageSetUp&) override {
        P.FinishKPLR(R.FKPLRTarget);
    }
};

// The library on the renderer's bitmap.
class TLibraryOnBitmap final : public TPDFCanvasPageDevice::TLibraryTarget {
public:
    bool BeginPage(TPDFRenderer& R, TPDFPageSetUp& Page) override {
        return SizePixels(R, Page, true);
    }
    void SetUpModel(TPDFRenderer& R, TPDFPicasso& P, const TPDFPageSetUp&) override {
        P.UseRendererModel(R.FBitmap.Canvas().Handle(), R.FKPLRFileName, R.FKPLRErasePage);
    }
    void FinishPage(TPDFRenderer& R, TPDFPicasso& P, const TPDFPageSetUp&) override {
        P.FinishKPLR(R.FBitmap.Canvas().Handle());
    }
};

// The library into the caller's memory, of the caller's size: the page's
// top edge on the memory's top row.
class TLibraryInMemory final : public TPDFCanvasPageDevice::TLibraryTarget {
public:
    bool BeginPage(TPDFRenderer& R, TPDFPageSetUp& Page) override {
        R.FBitmap.SetSize(1, 1);
        Page.PixelWidth = R.FKPLRMemoryWidth;
        Page.PixelHeight = R.FKPLRMemoryHeight;
        return true;
    }
    void PlacePage(TPDFRenderer& R, TPDFPageSetUp& Page) override {
        PlaceTopDown(R, double(Page.PixelHeight));
    }
    void SetUpModel(TPDFRenderer& R, TPDFPicasso& P, const TPDFPageSetUp&) override {
        P.UseRendererModelMemory(R.FKPLRMemoryWidth, R.FKPLRMemoryHeight, R.FKPLRFileName);
    }
    void FinishPage(TPDFRenderer& R, TPDFPicasso& P, const TPDFPageSetUp&) override {
        P.FinishKPLRMemory(R.FKPLRMemoryTarget, R.FKPLRMemoryWidth, R.FKPLRMemoryHeight,
                           R.FKPLRMemoryBitsPerPixel);
    }
};

}  // namespace

std::unique_ptr<TPDFPageDevice> NewBitmapPageDevice() {
    return std::make_unique<TCanvasDevice::TBitmapTarget>();
}
std::unique_ptr<TPDFPageDevice> NewMetafilePageDevice(bool Enhanced) {
    return std::make_unique<TCanvasDevice::TMetafileTarget>(Enhanced);
}
std::unique_ptr<TPDFPageDevice> NewEMFPlusPageDevice() {
    return std::make_unique<TCanvasDevice::TEMFPlusTarget>();
}
std::unique_ptr<TPDFPageDevice> NewDeviceContextPageDevice() {
    return std::make_unique<TCanvasDevice::TDeviceContextTarget>();
}
std::unique_ptr<TPDFPageDevice> NewPrinterPageDevice(bool Regions) {
    return std::make_unique<TCanvasDevice::TPrinterTarget>(Regions);
}
std::unique_ptr<TPDFPageDevice> NewHTML5PageDevice() {
    return std::make_unique<TCanvasDevice::THTML5Target>();
}
std::unique_ptr<TPDFPageDevice> NewCairoPageDevice(bool OnBitmap) {
    return std::make_unique<TCanvasDevice::TCairoTarget>(OnBitmap);
}
std::unique_ptr<TPDFPageDevice> NewLibraryPageDevice() {
    return std::make_unique<TLibraryOnTarget>();
}
std::unique_ptr<TPDFPageDevice> NewLibraryBitmapPageDevice() {
    return std::make_unique<TLibraryOnBitmap>();
}
std::unique_ptr<TPDFPageDevice> NewLibraryMemoryPageDevice() {
    return std::make_unique<TLibraryInMemory>();
}

}  // namespace velmo
