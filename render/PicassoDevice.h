// The drawing models behind the device canvas: one class per model, chosen
// once when the canvas's model is set, to which TPDFPicasso forwards every
// operation that differs between models.
//
// The canvas keeps the state every model reads (colours, patterns, line
// style, the path's validity, the transform, the current point), which a
// device reads through the canvas's accessors; each device owns its model's
// handles (the GDI canvas, the GDI+ graphics, path, clip snapshots and
// layers, the HTML5 stream, the libraries' bindings, surfaces, contexts and
// layers). Layers and clip snapshots cross the interface as opaque handles. The base class answers
// every operation with "nothing drawn", which is what a canvas without a working model (pmUnknown)
// does; each model overrides what it draws, and its class comment says what it leaves out.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/GDIPlusBinding.h"
#include "core/XForm.h"
#include "document/RenderSettings.h"
#include "platform/files/Stream.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdiplus/GdiPlusFlat.h"
#include "render/LibraryBindings.h"
#include "render/PatternDigest.h"
#include "render/ShadingRaster.h"

namespace velmo::gdiplus {
struct TGpXForm;
struct TGpPlacedCoverage;
}  // namespace velmo::gdiplus

namespace velmo {

enum TPDFPicassoModel : uint8_t { pmUnknown, pmGDI, pmGDIPlus, pmHTML5, pmCairo, pmKPLR };
enum TPDFFillMode : uint8_t { pfUnknown, pfWinding, pfAlternate };

class TPDFPicasso;
class TCanvas;
class TImageBytesStreamAdapter;
struct TPDFPicassoImageAlign;

// Where a GDI+ canvas draws when it does not draw on a platform canvas: an
// EMF+ recording written through Adapter (which holds one reference to the
// caller's stream), or a caller's device context. The canvas keeps what
// SetupMetafile and SetupDeviceContext ask for until the GDI+ device is
// made, which takes the record over.
struct TPDFMetafileInfo {
    bool UseMetafile = false;
    int32_t Width = 0, Height = 0;                // pixels
    TImageBytesStreamAdapter* Adapter = nullptr;  // one reference held
};

struct TPDFDeviceContextInfo {
    bool UseDeviceContext = false;
    int32_t Width = 0, Height = 0;
    HDC TargetDC = nullptr;
};

struct TPDFGDIPlusTargets {
    TPDFMetafileInfo Metafile;
    TPDFDeviceContextInfo DeviceContext;
};

// Handles that cross the device interface without naming a back end: a
// snapshot of the clip (kept by the model that took it until the canvas
// goes) and a layer the model draws on. Only the model that handed one out
// knows what stands behind it; null is "none".
struct TPicassoClipSnapshot;
using TPicassoClip = TPicassoClipSnapshot*;
struct TPicassoLayerRecord;
using TPicassoLayer = TPicassoLayerRecord*;

class TPicassoDevice {
public:
    explicit TPicassoDevice(TPDFPicasso& Canvas) : Canvas(Canvas) {}
    virtual ~TPicassoDevice() = default;
    TPicassoDevice(const TPicassoDevice&) = delete;
    TPicassoDevice& operator=(const TPicassoDevice&) = delete;

    virtual TPDFPicassoModel Model() const { return pmUnknown; }

    // Questions the canvas's neighbours ask instead of naming a model.
    // The GDI+ binding the canvas holds is the model's own (released with
    // the canvas), not a private one made for image conversions.
    virtual bool OwnsGDIPlus() const { return false; }
    // The binding through which installed-font glyphs may be drawn as text.
    virtual TKVPLGDIPlus* DirectFontGDIPlus() const { return nullptr; }
    // The model draws on a GDI device context, so a soft mask the model
    // cannot compose may be drawn as an image instead.
    virtual bool DrawsOnDeviceContext() const { return false; }
    // The model composes soft masks, blend modes and transparency groups
    // itself, through layers, on the page bitmap of the plain bitmap
    // destination (not recorded).
    virtual bool ComposesLayersOnBitmap() const { return false; }
    // The same through groups of its own library, on its own destination.
    virtual bool ComposesLayersInLibrary() const { return false; }
    // Paths reach the model in user space with the current transform
    // (the others receive device pixels).
    virtual bool TakesUserSpace() const { return false; }
    // The device-space bounds of the visible clip; false when the model
    // keeps none it can tell.
    virtual bool VisibleClipBounds(double& X0, double& Y0, double& X1, double& Y1) const;

    // Giving the model's handles back when the canvas goes.
    virtual void Release() {}
    // Handing the page drawn by the library to a device context or memory.
    virtual void FinishToDC(HDC) {}
    virtual void FinishToMemory(void*, int32_t, int32_t, int32_t) {}

    // Graphics state.
    virtual double LineWidthFor(double Width) const { return Width; }
    virtual void SetFillMode(TPDFFillMode) {}
    virtual void SaveState() {}
    virtual void RestoreState() {}
    virtual void SetPageMatrix(const TPDFXForm&) {}
    virtual TPicassoClip CurrentClipRegion() { return nullptr; }
    virtual void SetClipRegion(TPicassoClip) {}
    virtual void SetTextMode() {}
    virtual void SetImageMode() {}
    virtual void SetFastestMode() {}
    virtual bool GlyphMasksReady(gdiplus::TGpXForm&, bool&, bool&) { return false; }
    virtual bool FillGlyphMasks(const std::vector<gdiplus::TGpPlacedCoverage>&,
                                std::vector<size_t>&) {
        return false;
    }

    // Paths. The canvas has checked the coordinates (finite) and keeps the
    // current point, which still holds the start of a segment here.
    virtual void BeginPath() {}
    virtual void MoveTo(double, double) {}
    virtual void LineTo(double, double) {}
    virtual void CurveTo(double, double, double, double, double, double) {}
    // A quadratic segment the model writes as it is; false: the canvas
    // raises it to a cubic one.
    virtual bool QuadTo(double, double, double, double) { return false; }
    virtual void ClosePath() {}
    // The next painting or no-paint operation also clips.
    virtual void MarkClip() {}
    // Fill, stroke or both, and the pending clip.
    virtual void PaintPath(bool, bool) {}
    virtual void NullPath() {}
    // Makes the visible clip's box the current path, before it is filled.
    virtual void ClipAreaPath() {}
    virtual void GetPathBounds(GpRectF*) {}

    // Images.
    virtual void DrawImage(double, double, double, double, TBitmap&) {}
    virtual void DrawAnyImage(double, double, double, double, TStream&, int32_t, bool) {}
    virtual void DrawImagePoints(double, double, double, double, double, double, TBitmap&) {}
    virtual void DrawImagePointsAlpha(double, double, double, double, double, double, TBitmap&,
                                      bool) {}
    virtual bool DrawStencilCoverage(double, double, double, double, double, double,
                                     const TBitmap&, TColor) {
        return false;
    }
    virtual void DrawAnyImagePoints(double, double, double, double, double, double, TStream&) {}
    virtual void DrawAnyImagePointsChroma(double, double, double, double, double, double, TStream&,
                                          int32_t, int32_t, uint32_t, uint32_t) {}
    virtual void DrawTransparentImage(double, double, double, double, double, double, TStream&,
                                      double) {}
    virtual void DrawAnyImageFast(int32_t, int32_t, int32_t, int32_t, TStream&) {}
    virtual void DrawAnyImageAlign(double, double, double, double, double, double,
                                   const TPDFPicassoImageAlign&, TStream&) {}
    virtual void DrawDirectImage(const void*, int32_t, int32_t, int32_t, int32_t, bool, int32_t,
                                 int32_t) {}
    virtual void DrawDirectImageWithPalette(const void*, int32_t, int32_t, int32_t, int32_t,
                                            const void*, bool, int32_t, int32_t) {}
    virtual void DrawStencilImage(const void*, int32_t, int32_t, int32_t, int32_t, const void*,
                                  bool) {}
    virtual void DrawDirectString(GpFont*, char16_t, const TPDFXForm&) {}
    // The fill pattern's shading painted over the clip (sh).
    virtual void DrawShading() {}

    // Soft masks, blend layers, knock-out and transparency groups.
    virtual bool BeginMaskLayer(int32_t, int32_t, int32_t, int32_t) { return false; }
    virtual bool BeginBlendLayer(int32_t, int32_t) { return false; }
    virtual void EndBlendLayer(TPDFBlendMode, double, TBitmap*, double, double, double, double,
                               double) {}
    virtual bool BeginKnockout(TBitmap*, bool) { return false; }
    virtual bool BeginKnockoutObject(int32_t, int32_t, double, double, double, double, bool) {
        return false;
    }
    virtual bool BeginBoxedLayer(int32_t, int32_t, double, double, double, double, bool) {
        return false;
    }
    virtual void BeginGroup() {}
    virtual void EndGroup(double, TPDFBlendMode) {}
    // The mask layer begun last laid on through the coverage bytes (the
    // rows of Box, Outside elsewhere; no Box: the whole layer's rows, 0
    // past their end); the layers still open, the pixels the last GDI+
    // layer changed when it ended (empty: none), whether objects drawn now
    // fall in a knock-out group, and ending the knock-out group begun last.
    virtual void EndMaskLayer(const std::vector<uint8_t>&, const RECT*, uint8_t) {}
    virtual int32_t MaskLayerCount() const { return 0; }
    virtual RECT LastMaskBox() const { return RECT{}; }
    // Ends the only layer open, begun by BeginMaskLayer, without laying it
    // on anything: its premultiplied pixels move to Pixels. False, and
    // nothing ended, when another number of layers is open.
    virtual bool TakeMaskLayer(std::vector<uint32_t>&) { return false; }
    // Pixels a layer begun later may take for its own instead of fresh
    // memory (a large buffer handed back by whoever had the last layer).
    virtual void OfferLayerPixels(std::vector<uint32_t>&&) {}
    virtual bool KnockoutActive() const { return false; }
    virtual void EndKnockout() {}

    // Layers and knock-out mode of a library that keeps them. The layer
    // drawn on now; a new layer of the current one's size, which becomes
    // the current one; putting one back; and giving one up (never the page
    // itself).
    virtual TPicassoLayer CurrentLayer() { return nullptr; }
    virtual TPicassoLayer NewLayerSurface(bool) { return nullptr; }
    virtual void SelectSurface(TPicassoLayer) {}
    virtual void RemoveSurface(TPicassoLayer) {}
    virtual void SetBackdrop(TPicassoLayer, TPicassoLayer, bool) {}
    virtual bool BeginLayerKnockout(bool) { return false; }
    virtual void ClearPunchSurface() {}
    virtual void DrawIsolatedSurface(TPicassoLayer, TPicassoLayer) {}
    // The pattern paint of a fill or stroke set up in the library.
    virtual void SetupPattern(const TVPLPattern*, bool) {}
    virtual void SetupLibraryPattern(const TVPLPattern* const*, int32_t) {}

protected:
    TPDFPicasso& Canvas;
};

// Plain GDI on a platform canvas: device-context paths with a solid brush
// and pen. It draws no patterns, alphas or blend modes; line caps, joins,
// miter limits and dashes are ignored (the pen is a solid round one of the
// line width); images are copied as bitmaps only (DrawImage); no layers.
class TGDIPicassoDevice final : public TPicassoDevice {
public:
    using TPicassoDevice::TPicassoDevice;
    TPDFPicassoModel Model() const override { return pmGDI; }
    bool DrawsOnDeviceContext() const override { return true; }

    // The platform canvas drawn on (not owned).
    void SetCanvas(TCanvas* Target) { FCanvas = Target; }

    void BeginPath() override;
    void MoveTo(double X, double Y) override;
    void LineTo(double X, double Y) override;
    void CurveTo(double CtAX, double CtAY, double CtBX, double CtBY, double EndX,
                 double EndY) override;
    void ClosePath() override;
    void PaintPath(bool Fill, bool Stroke) override;
    void NullPath() override;

    void DrawImage(double Left, double Top, double Width, double Height, TBitmap& BM) override;

private:
    // The canvas has a device context to draw on.
    bool Ready() const;
    // The pen width of the line width in device pixels, at least one.
    int32_t PenWidth() const;
    // Fills, strokes or both the path built on the device context.
    void Finish(bool Fill, bool Stroke);

    TCanvas* FCanvas = nullptr;
};

// GDI+ on a canvas, a caller's device context or an EMF+ recording: every
// operation of the canvas but the library surfaces and the library's
// direct images. The binding is the canvas's (it also serves the image
// conversions); the device owns what it makes with it: the graphics drawn
// on, the path, the clip snapshots, the layers and the recording.
class TGDIPlusPicassoDevice final : public TPicassoDevice {
public:
    // Takes over the targets the canvas was set up for.
    TGDIPlusPicassoDevice(TPDFPicasso& Canvas, TPDFGDIPlusTargets Targets);
    ~TGDIPlusPicassoDevice() override;
    TPDFPicassoModel Model() const override { return pmGDIPlus; }
    // The platform canvas drawn on, when the model draws on one (not owned).
    void SetCanvas(TCanvas* Target) { FCanvas = Target; }
    bool OwnsGDIPlus() const override { return true; }
    TKVPLGDIPlus* DirectFontGDIPlus() const override;
    bool DrawsOnDeviceContext() const override { return true; }
    bool ComposesLayersOnBitmap() const override { return true; }
    bool VisibleClipBounds(double& X0, double& Y0, double& X1, double& Y1) const override;

    // Set-up, with the canvas's binding loaded: starting the library (and
    // its notification hook when the background thread is suppressed),
    // then making the graphics of the recording, the device context or the
    // canvas. False when it failed; Abandon then undoes what was made.
    bool Startup(bool SuppressBackgroundThread);
    bool CreateGraphics();
    void Abandon();

    void Release() override;

    // What the canvas's neighbours and tests read.
    GpGraphics* Graphics() const { return FGraphics; }
    GpPath* Path() const { return FPath; }
    bool CalledStartup() const { return FCalledStartup; }
    HDC TargetDC() const { return FTargets.DeviceContext.TargetDC; }
    int32_t ClipRegionCount() const { return FClipRegionCount; }
    size_t ClipRegionCapacity() const { return FClipRegions.size(); }
    // Clip snapshots are kept in blocks of this many entries.
    static constexpr size_t ClipSnapshotBlock = 100;
    const std::vector<GpPointF>& CombinedPathPoints() const { return FCombinedPathPoints; }
    const std::vector<uint8_t>& CombinedPathPointTypes() const { return FCombinedPathPointTypes; }
    int32_t CombinedPathPointCount() const { return FCombinedPathPointCount; }

    // Brushes of patterns: an axial or coloured-tile pattern's (nullptr for
    // the others), a shading drawn by our rasteriser over the painted box,
    // and a tiling pattern kept as one cell placed at every step that meets
    // the painted box. The caller deletes them.
    GpBrush* CreatePatternBrush(const TVPLPattern* Pattern, bool Stroke = false);
    GpBrush* CreateShadingBrush(const TVPLPattern* Pattern, bool Stroke = false);
    GpBrush* CreatePlacedCellBrush(const TVPLPattern* Pattern, bool Stroke);
    // Whether the graphics samples a brush as the image of a fill's box
    // that CreatePlacedCellBrush draws would: into pixels at once, with the
    // same matrix, pixel offset and interpolation.
    bool SamplesAsABox();
    // Fills the path with the fill pattern's one cell, when the box is large
    // and the path a rectangle, a band of rows at a time; false (nothing
    // drawn) when the fill is not of that kind.
    bool FillPlacedCellInBands();
    // A tile drawn on demand whose period the fill's box does not span:
    // only the tile pixels the box samples, drawn now, as a texture placed
    // where the repeating tile would put them (Brush; null when nothing
    // can be drawn). False: the box spans a period, or is not known.
    bool CreateTilePartBrush(const TVPLPattern* Pattern, bool Stroke, GpBrush*& Brush);
    // The device pixels a fill (its path within the visible clip) or a
    // stroke (the visible clip) can paint; false when none.
    bool PaintBox(bool Stroke, int32_t& X0, int32_t& Y0, int32_t& W, int32_t& H);

    double LineWidthFor(double Width) const override;
    void SetFillMode(TPDFFillMode Mode) override;
    TPicassoClip CurrentClipRegion() override;
    void SetClipRegion(TPicassoClip ClipRegion) override;
    void SetTextMode() override;
    void SetImageMode() override;
    void SetFastestMode() override;
    bool GlyphMasksReady(gdiplus::TGpXForm& WorldToDevice, bool& AntiAlias,
                         bool& HalfPixelCentres) override;
    bool FillGlyphMasks(const std::vector<gdiplus::TGpPlacedCoverage>& Masks,
                        std::vector<size_t>& Left) override;

    void BeginPath() override;
    void MoveTo(double X, double Y) override;
    void LineTo(double X, double Y) override;
    void CurveTo(double CtAX, double CtAY, double CtBX, double CtBY, double EndX,
                 double EndY) override;
    void ClosePath() override;
    void MarkClip() override;
    void PaintPath(bool Fill, bool Stroke) override;
    void NullPath() override;
    void ClipAreaPath() override;
    void GetPathBounds(GpRectF* Bounds) override;

    void DrawImage(double Left, double Top, double Width, double Height, TBitmap& BM) override;
    void DrawAnyImage(double Left, double Top, double Width, double Height, TStream& Stream,
                      int32_t Page, bool UseICM) override;
    void DrawImagePoints(double ULX, double ULY, double URX, double URY, double LLX, double LLY,
                         TBitmap& BM) override;
    void DrawImagePointsAlpha(double ULX, double ULY, double URX, double URY, double LLX,
                              double LLY, TBitmap& BM, bool Premultiplied) override;
    bool DrawStencilCoverage(double ULX, double ULY, double URX, double URY, double LLX,
                             double LLY, const TBitmap& Coverage, TColor Fill) override;
    void DrawAnyImagePoints(double ULX, double ULY, double URX, double URY, double LLX, double LLY,
                            TStream& Stream) override;
    void DrawAnyImagePointsChroma(double ULX, double ULY, double URX, double URY, double LLX,
                                  double LLY, TStream& Stream, int32_t Width, int32_t Height,
                                  uint32_t Min, uint32_t Max) override;
    void DrawTransparentImage(double ULX, double ULY, double URX, double URY, double LLX,
                              double LLY, TStream& Stream, double Transparency) override;
    void DrawAnyImageFast(int32_t Left, int32_t Top, int32_t Width, int32_t Height,
                          TStream& Stream) override;
    void DrawAnyImageAlign(double Left, double Top, double Width, double Height, double HDPI,
                           double VDPI, const TPDFPicassoImageAlign& Alignment,
                           TStream& Stream) override;
    void DrawDirectString(GpFont* Font, char16_t UnicodeChar, const TPDFXForm& TM) override;

    bool BeginMaskLayer(int32_t W, int32_t H, int32_t X0, int32_t Y0) override;
    void EndMaskLayer(const std::vector<uint8_t>& Mask, const RECT* Box, uint8_t Outside) override;
    int32_t MaskLayerCount() const override { return int32_t(FMaskLayers.size()); }
    RECT LastMaskBox() const override { return FLastMaskBox; }
    bool TakeMaskLayer(std::vector<uint32_t>& Pixels) override;
    void OfferLayerPixels(std::vector<uint32_t>&& Pixels) override {
        GiveBackLayer(std::move(Pixels));
    }
    bool BeginBlendLayer(int32_t W, int32_t H) override;
    void EndBlendLayer(TPDFBlendMode Mode, double Alpha, TBitmap* Page, double ObjectAlpha,
                       double L, double T, double Rt, double B) override;
    bool BeginKnockout(TBitmap* Page, bool Transparent) override;
    void EndKnockout() override;
    bool KnockoutActive() const override {
        return !FKnockouts.empty() && FKnockouts.back().Depth == FMaskLayers.size();
    }
    bool BeginKnockoutObject(int32_t W, int32_t H, double L, double T, double Rt, double B,
                             bool Group) override;
    bool BeginBoxedLayer(int32_t W, int32_t H, double L, double T, double Rt, double B,
                         bool Group) override;

private:
    // The canvas's binding.
    TKVPLGDIPlus* Gdip() const;
    // Fill, stroke and the pending clip with the path prepared.
    void PaintPrepared(bool Fill, bool Stroke);
    // The recording of the metafile target, with ReferenceDC.
    bool StartMetafileRecording(HDC ReferenceDC);
    // The quality modes the settings force, on the graphics drawn on or G.
    void ForceQualitySettings();
    void ForceQualitySettingsOn(GpGraphics* G);
    // The modes of text and vector painting, on G.
    void ApplyTextModeTo(GpGraphics* G);
    // Creates the GDI+ path of a combined path and gives a two-point path a
    // zero-length line at its end.
    void PrepareGDIPlusPath();
    // The pen of the stroke; FPenMemo's pen (not to be deleted) when it is
    // the one the last stroke drew with.
    GpPen* CreateGDIPlusPen();
    // The pen of the last stroke in a plain colour and what made it: a page
    // of many small strokes made and freed a pen for each.
    struct TPenMemo {
        GpPen* Pen = nullptr;
        GpARGB Color = 0;
        double Width = 0, Phase = 0, Miter = 0;
        double M11 = 0, M12 = 0, M21 = 0, M22 = 0;
        int32_t Join = 0, Cap = 0;
        std::vector<float> Dashes;  // as TGPDashArray
        // Everything but the pen and the dashes is the same.
        bool SameStroke(const TPenMemo& O) const {
            return Color == O.Color && Width == O.Width && Phase == O.Phase && Miter == O.Miter &&
                   M11 == O.M11 && M12 == O.M12 && M21 == O.M21 && M22 == O.M22 &&
                   Join == O.Join && Cap == O.Cap;
        }
    };
    TPenMemo FPenMemo;
    void DropPenMemo();
    // A new pen of the stroke (S: device pixels per user unit).
    GpPen* MakeGDIPlusPen(double S);
    // The pen of the stroke colour, or of the stroke pattern's brush.
    GpPen* CreateGDIPlusPenOf(GpREAL Width, GpUnit Unit);
    GpBrush* CreateGDIPlusBrush();
    // Fills the prepared path with Brush: a pattern's background first, and
    // an axial ramp cut off at the ends it does not extend.
    void GDIPlusFillWith(GpBrush* Brush);
    void ApplyGDIPlusClip();
    void DeleteGDIPlusPath();
    void AppendCombinedPoint(double X, double Y, uint8_t Type);

    TCanvas* FCanvas = nullptr;
    TPDFGDIPlusTargets FTargets;
    GpMetafile* FMetafile = nullptr;
    HDC FMetafileDC = nullptr;
    // The library's start by this device, and its notification hook.
    bool FCalledStartup = false;
    GpULONG_PTR FToken = 0;
    TGdiplusStartupOutput FStartupOutput;
    GpULONG_PTR FThreadToken = 0;

    GpGraphics* FGraphics = nullptr;
    GpPath* FPath = nullptr;
    // The clip snapshots handed out, kept until the device goes.
    std::vector<GpRegion*> FClipRegions;
    int32_t FClipRegionCount = 0;
    bool FNeedClipRegion = true;
    GpRegion* FLastClipRegion = nullptr;
    // The points of a path built in cmCombinePaths mode.
    std::vector<GpPointF> FCombinedPathPoints;
    std::vector<uint8_t> FCombinedPathPointTypes;
    int32_t FCombinedPathPointCount = 0;

    // The last shading drawn for a brush, with what it was drawn from: a
    // page that strokes many paths with one shading pattern paints each
    // stroke over the whole visible clip, so the same image is asked for
    // stroke after stroke. The shading is held, so its address names it.
    struct TShadingImageMemo {
        std::shared_ptr<const TVPLShading> Shading;
        TPDFXForm ToDevice{};
        double X0 = 0, Y0 = 0, X1 = 0, Y1 = 0, Alpha = 0;
        bool Drawn = false;
        // The image's place; its pixels, shared with the textures made of
        // them, premultiplied once a texture has taken them.
        TShadingImage Image;
        std::shared_ptr<std::vector<uint32_t>> Pixels;
        bool Premultiplied = false;
    };
    TShadingImageMemo FShadingMemo;
    static constexpr int64_t MaxKeptShadingPixels = int64_t(4) << 20;

    struct TMaskLayer {
        GpGraphics* Saved = nullptr;
        GpBitmap* Bitmap = nullptr;
        std::vector<uint32_t> Pixels;  // premultiplied ARGB
        int32_t Width = 0, Height = 0;
        // Pixel (0, 0) of the layer is device pixel (OX, OY).
        int32_t OX = 0, OY = 0;
        // A boxed layer holds the device pixels of the box X0, Y0 … X1, Y1
        // (exclusive) only, which the layer's clip keeps drawing within; a
        // clip set while it is current applies to Saved as well, unless the
        // layer holds a group.
        bool Boxed = false, Group = false;
        // Outside a knock-out group a boxed layer is composed only where
        // the box EndBlendLayer is given overlaps its own.
        bool Knockout = false;
        int32_t X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
    };
    std::vector<std::unique_ptr<TMaskLayer>> FMaskLayers;
    struct TKnockout {
        size_t Depth = 0;                               // the layer count when it began
        std::vector<uint32_t> Backdrop;                 // premultiplied ARGB, the box's rows
        int32_t X0 = 0, Y0 = 0, Width = 0, Height = 0;  // the box kept
        bool Transparent = false;                       // the backdrop is transparent
    };
    std::vector<TKnockout> FKnockouts;
    // The pixels of the last boxed layer ended, kept for the next one: a
    // knock-out group's objects each take one in turn.
    std::vector<uint32_t> FSpareLayer;
    void GiveBackLayer(std::vector<uint32_t> Pixels);
    RECT FLastMaskBox{};
};

// The HTML5 canvas page: the path operators are written as script. Only
// solid colours are written; clipping, images, text as glyph runs, alphas,
// line style and layers are not written, and a path both filled and
// stroked is only filled.
class THTML5PicassoDevice final : public TPicassoDevice {
public:
    using TPicassoDevice::TPicassoDevice;
    TPDFPicassoModel Model() const override { return pmHTML5; }

    // The stream the page is written to (not owned).
    void SetTarget(TStream* Target) { FTarget = Target; }
    // Appends script; nothing without a target.
    void Write(const std::string& HTMLCommand);

    void BeginPath() override;
    void MoveTo(double X, double Y) override;
    void LineTo(double X, double Y) override;
    void CurveTo(double CtAX, double CtAY, double CtBX, double CtBY, double EndX,
                 double EndY) override;
    bool QuadTo(double QX, double QY, double EndX, double EndY) override;
    void ClosePath() override;
    void PaintPath(bool Fill, bool Stroke) override;

private:
    TStream* FTarget = nullptr;
};

// cairo, bound at run time: paths, clips, pattern sources, encoded images,
// groups, soft masks and knock-out layers. Glyph masks, GDI+ clip
// snapshots and the library's direct images are not drawn.
class TCairoPicassoDevice final : public TPicassoDevice {
public:
    // Made and destroyed where the layer record is complete.
    explicit TCairoPicassoDevice(TPDFPicasso& Canvas);
    ~TCairoPicassoDevice() override;

    // Taking over the bound library; the surface and context drawn on are
    // made for TargetDC, and painted white when EraseBackground.
    void Attach(std::unique_ptr<TCairoDLL> Library, HDC TargetDC, bool EraseBackground);
    cairo_surface_t* Surface() const { return FCairoSurface; }
    cairo_t* Context() const { return FCairoHandle; }
    TCairoDLL* Library() const { return FCairoDLL.get(); }
    // Ends knock-out mode and draws on Layer again.
    void CancelBackdrop(TPicassoLayer Layer);
    // Ends the knock-out mode of BeginLayerKnockout; the outer one returns.
    void EndLayerKnockout();
    // Lays the group of BeginMaskLayer onto what lies beneath through the
    // W × H coverage bytes of Mask.
    void EndMaskGroup(int32_t W, int32_t H, const std::vector<uint8_t>& Mask);
    TPDFPicassoModel Model() const override { return pmCairo; }
    bool ComposesLayersInLibrary() const override { return true; }
    bool VisibleClipBounds(double& X0, double& Y0, double& X1, double& Y1) const override;

    void Release() override;

    void SetFillMode(TPDFFillMode Mode) override;
    void SaveState() override;
    void RestoreState() override;

    void BeginPath() override;
    void MoveTo(double X, double Y) override;
    void LineTo(double X, double Y) override;
    void CurveTo(double CtAX, double CtAY, double CtBX, double CtBY, double EndX,
                 double EndY) override;
    void ClosePath() override;
    void MarkClip() override;
    void PaintPath(bool Fill, bool Stroke) override;
    void NullPath() override;
    void ClipAreaPath() override;

    void DrawAnyImagePoints(double ULX, double ULY, double URX, double URY, double LLX, double LLY,
                            TStream& Stream) override;

    bool BeginMaskLayer(int32_t W, int32_t H, int32_t X0, int32_t Y0) override;
    // A mask group of W × H pixels pushed in the library, which
    // EndMaskLayer pops and lays on.
    void PushMaskGroup(int32_t W, int32_t H) { FMaskGroups.push_back({W, H}); }
    void EndMaskLayer(const std::vector<uint8_t>& Mask, const RECT* Box, uint8_t Outside) override;
    int32_t MaskLayerCount() const override { return int32_t(FMaskGroups.size()); }
    void BeginGroup() override;
    void EndGroup(double Alpha, TPDFBlendMode BlendMode) override;

    TPicassoLayer CurrentLayer() override;
    TPicassoLayer NewLayerSurface(bool OnlyAlpha) override;
    void SelectSurface(TPicassoLayer Layer) override;
    void RemoveSurface(TPicassoLayer Layer) override;
    void SetBackdrop(TPicassoLayer Punch, TPicassoLayer Backdrop, bool Isolate) override;
    bool BeginLayerKnockout(bool Transparent) override;
    void ClearPunchSurface() override;
    void DrawIsolatedSurface(TPicassoLayer Punch, TPicassoLayer Layer) override;
    void SetupPattern(const TVPLPattern* Pattern, bool Stroke) override;

private:
    // The record of a surface and its context, made when a layer is first
    // handed out; the page's own record lives as long as the device.
    TPicassoLayer RecordOf(cairo_surface_t* Surface, cairo_t* Context);

    std::vector<std::unique_ptr<TPicassoLayerRecord>> FLayers;

    // The knock-out step of a cairo paint while a backdrop is active, for
    // the current path filled, stroked or both.
    void CairoKnockOut(bool Fill = true, bool Stroke = false);
    // The same with the punch's fill rule given.
    void CairoKnockOutAs(TPDFFillMode Mode, bool Fill, bool Stroke);
    // The same for an image: the unit square under the current transform.
    void CairoKnockOutImage();
    // The stroke width in device pixels for cairo.
    double CairoLineWidth() const;
    // The cairo source of a fill or stroke: its pattern, else its colour.
    void CairoSource(bool Stroke);
    // A cairo source of a shading drawn by our rasteriser over the visible
    // clip: a device-space image at its pixel position (transparent when
    // nothing can be drawn).
    void CairoImageSource(const TVPLShading& Shading, const TPDFXForm& ToDevice, double Alpha);
    // A tiling pattern's rendered tile repeated over the plane.
    void CairoTileSource(const TVPLPattern& Pattern, bool Stroke, double Alpha);

    std::unique_ptr<TCairoDLL> FCairoDLL;
    cairo_surface_t* FCairoSurface = nullptr;
    cairo_t* FCairoHandle = nullptr;
    bool FCairoHasBackdrop = false;
    cairo_surface_t* FCairoBackdropSurface = nullptr;
    cairo_t* FCairoBackdropContext = nullptr;
    cairo_surface_t* FCairoPunchSurface = nullptr;
    cairo_t* FCairoPunchContext = nullptr;
    // Where the punch and backdrop surfaces' pixel (0, 0) lies on the page,
    // and whether the backdrop is transparent.
    int32_t FCairoKnockX = 0, FCairoKnockY = 0;
    bool FCairoKnockClear = false;
    // The knock-out modes begun by BeginLayerKnockout, with the mode each
    // put aside; and, for every pushed group, whether knock-out mode was on
    // when it was pushed (a nested group's objects do not knock out).
    struct TCairoKnockout {
        cairo_surface_t *Punch = nullptr, *Backdrop = nullptr;
        cairo_t* PunchContext = nullptr;
        bool OuterOn = false, OuterClear = false;
        cairo_surface_t *OuterPunch = nullptr, *OuterBackdrop = nullptr;
        cairo_t *OuterPunchContext = nullptr, *OuterBackdropContext = nullptr;
        int32_t OuterX = 0, OuterY = 0;
    };
    std::vector<TCairoKnockout> FCairoKnockouts;
    std::vector<bool> FCairoGroupKnockout;
    // The sizes of the mask groups pushed and not yet laid on.
    struct TMaskGroup {
        int32_t Width = 0, Height = 0;
    };
    std::vector<TMaskGroup> FMaskGroups;

    // A path with a coordinate that was not finite paints nothing and
    // drops a pending clip; true when that was the case.
    bool DropInvalidPath();
    // The stroke of the current path in the stroke source and width, and
    // the pending clip.
    void StrokeAndClip();
};

// The external renderer library, bound at run time: paths in user space
// with the current transform, patterns and shadings set up in the library,
// and raw image rows. Encoded images are decoded first; GDI+ clip
// snapshots, glyph masks and layers are not drawn.
class TRendererPicassoDevice final : public TPicassoDevice {
public:
    using TPicassoDevice::TPicassoDevice;
    TPDFPicassoModel Model() const override { return pmKPLR; }
    bool TakesUserSpace() const override { return true; }

    // Taking over the bound library and the renderer made with it.
    void Attach(std::unique_ptr<TKorbexPDFLibraryKPLR> Library, PKPLR_renderer_t Handle);
    TKorbexPDFLibraryKPLR* Library() const { return FLibrary.get(); }
    // The renderer drawn on; groups and soft masks swap in renderers of
    // their own for a while.
    PKPLR_renderer_t Handle() const { return FHandle; }
    void SetHandle(PKPLR_renderer_t Handle) { FHandle = Handle; }

    void Release() override;
    void FinishToDC(HDC TargetDC) override;
    void FinishToMemory(void* Target, int32_t Width, int32_t Height, int32_t BitsPerPixel) override;

    void SetFillMode(TPDFFillMode Mode) override;
    void SaveState() override;
    void RestoreState() override;
    void SetPageMatrix(const TPDFXForm& MR) override;

    void BeginPath() override;
    void MoveTo(double X, double Y) override;
    void LineTo(double X, double Y) override;
    void CurveTo(double CtAX, double CtAY, double CtBX, double CtBY, double EndX,
                 double EndY) override;
    void ClosePath() override;
    void MarkClip() override;
    void PaintPath(bool Fill, bool Stroke) override;
    void NullPath() override;

    void DrawAnyImagePoints(double ULX, double ULY, double URX, double URY, double LLX, double LLY,
                            TStream& Stream) override;
    void DrawDirectImage(const void* Source, int32_t RowLength, int32_t Width, int32_t Height,
                         int32_t Format, bool Interpolate, int32_t Min, int32_t Max) override;
    void DrawDirectImageWithPalette(const void* Source, int32_t RowLength, int32_t Width,
                                    int32_t Height, int32_t Format, const void* Palette,
                                    bool Interpolate, int32_t Min, int32_t Max) override;
    void DrawStencilImage(const void* Source, int32_t RowLength, int32_t Width, int32_t Height,
                          int32_t Format, const void* Palette, bool Interpolate) override;
    void DrawShading() override;
    void SetupLibraryPattern(const TVPLPattern* const* PatternP, int32_t Stroke) override;

private:
    // The line style of a stroke.
    void SetupStroke();
    // A fresh graphics state with the current transform.
    void Prepare();
    // The source of a fill or stroke: its pattern, else its colour.
    void Source(bool Stroke);

    std::unique_ptr<TKorbexPDFLibraryKPLR> FLibrary;
    PKPLR_renderer_t FHandle = nullptr;
};

}  // namespace velmo
