// The device canvas of one render: paths, fills, strokes, clipping, images
// and transparency drawn through one of five drawing models, chosen once per
// canvas.
//
// pmGDI draws on a platform TCanvas with plain device-context calls; pmGDIPlus
// draws through the GDI+ binding on a canvas, a caller's device context or an
// EMF+ recording, and falls back to pmGDI on the same canvas when the library
// cannot be loaded or started; pmHTML5 writes an HTML page whose script draws
// the paths; pmCairo and pmKPLR draw through libraries bound at run time. A
// canvas whose model could not be set up stays at pmUnknown, accepts every
// call and draws nothing.
//
// Coordinates of the path operations are device pixels for every model but
// pmKPLR, which receives user space and the current transform.
//
// The canvas holds the state every model reads; each model's handles and
// what it does with that state live in the model's device (PicassoDevice.h),
// chosen with the model. The canvas also holds the GDI+ binding, which the
// GDI+ model draws through and the other models load privately for image
// conversions.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/GDIPlusBinding.h"
#include "core/GenericCanvas.h"
#include "core/StringList.h"
#include "core/XForm.h"
#include "document/RenderSettings.h"
#include "fonts/DirectFontCanvas.h"
#include "platform/com/StreamAdapter.h"
#include "platform/files/Stream.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Canvas.h"
#include "platform/gdiplus/GdiPlusFlat.h"
#include "render/LibraryBindings.h"
#include "render/PatternDigest.h"
#include "render/PicassoDevice.h"

namespace velmo::gdiplus {
struct TGpXForm;
struct TGpPlacedCoverage;
}  // namespace velmo::gdiplus

namespace velmo {

// A blue-green-red-alpha pixel with its colour weighed by its alpha, as the
// rasteriser weighs straight-alpha pixels when it reads them (a clear pixel
// becomes all zero).
inline void PremultiplyPixel(uint8_t* P) {
    const unsigned A = P[3];
    if (A == 255) return;
    for (int C = 0; C < 3; ++C) P[C] = A == 0 ? 0 : uint8_t((P[C] * A + 127) / 255);
}

using HWND = struct HWND__*;

enum TKPLImagePrintMode : uint8_t { pmNormal, pmOptimizeImages };

// The COM stream through which GDI+ reads and writes a caller's stream (held
// by reference, never owned), with direct access to byte ranges. An image
// load from it is lent the decoder of metafile images it was made with.
class TImageBytesStreamAdapter : public TStreamAdapter, public TGpImageDecoding {
public:
    // {025D1823-6C7D-447B-BBDB-A3CBC3DFA2FC}: the byte-access interface.
    static const TGUID IID_ByteAccess;

    explicit TImageBytesStreamAdapter(TStream& Stream,
                                      TMetafileImageDecoder MetafileImages = nullptr)
        : TStreamAdapter(Stream), FMetafileImages(MetafileImages) {}
    TMetafileImageDecoder MetafileImageDecoder() const override { return FMetafileImages; }

    HRESULT QueryInterface(const TGUID& Iid, void** Object) override;
    // *pcb := the stream's size.
    HRESULT CountBytes(uint64_t* pcb);
    // Reads cb bytes at ulOffset into a new entry of LockedBytes and hands
    // out its first byte. A range that does not lie inside the stream is
    // refused (E_INVALIDARG, nothing appended).
    HRESULT LockBytes(uint32_t cb, uint64_t ulOffset, void** ppvBytes);
    // Empties the entry whose first byte is pvBytes; an unknown pointer is
    // ignored.
    HRESULT UnlockBytes(void* pvBytes, uint32_t cb, uint64_t ulOffset);

    // One entry per lock, never removed: a deque, so the bytes handed out
    // stay where they are while later locks append entries.
    std::deque<std::string> LockedBytes;

private:
    TMetafileImageDecoder FMetafileImages;
};

enum TPDFPicassoHorzAlign : uint8_t { haLeft, haCenter, haRight };
enum TPDFPicassoVertAlign : uint8_t { vaTop, vaCenter, vaBottom };
enum TPDFPicassoRotateAspect : uint8_t { raNone, raClockwise, raAntiClockwise };

struct TPDFPicassoImageAlign {
    bool ShrinkLargeImages = false;
    bool ExpandSmallImages = false;
    TPDFPicassoHorzAlign HorizontalAlignment = haLeft;
    TPDFPicassoVertAlign VerticalAlignment = vaTop;
    TPDFPicassoHorzAlign SmallHorizontalAlignment = haLeft;
    TPDFPicassoVertAlign SmallVerticalAlignment = vaTop;
    TPDFPicassoRotateAspect RotateMatchAspec = raNone;
};

using TGPDashArray = std::vector<float>;

// Hands a 24-bit bitmap to the printer as it is (JPEG or PNG pass-through).
// A canvas has none, and draws images through GDI+, until printing gives it
// one; tests give it a recording stand-in.
using TPrintBitmapPassThroughProc = bool (*)(HDC DC, TBitmap& BM, int32_t Left, int32_t Top,
                                             int32_t Width, int32_t Height, int32_t PrintMode);
// False (the bitmap is not taken) when PassThrough is nil.
bool PrintBitmapPassThrough(TPrintBitmapPassThroughProc PassThrough, HDC DC, TBitmap& BM,
                            int32_t Left, int32_t Top, int32_t Width, int32_t Height,
                            int32_t PrintMode);

class TPDFPicasso : public TPDFGenericCanvas, public TPDFDirectFontCanvas {
public:
    TPDFPicasso();
    ~TPDFPicasso() override;
    TPDFPicasso(const TPDFPicasso&) = delete;
    TPDFPicasso& operator=(const TPDFPicasso&) = delete;

    // Models and set-up.
    void UseGDIModel(TCanvas* Canvas);
    void UseGDIPlusModel(TCanvas* Canvas, const TGDIPlusSettings& Settings);
    void UseCairoModel(HDC TargetDC, const std::u16string& CairoDLL, bool EraseBackground);
    void UseRendererModel(HDC TargetDC, const std::u16string& RendererDLL, bool EraseBackground);
    void UseRendererModelMemory(int32_t Width, int32_t Height, const std::u16string& RendererDLL);
    void UseHTML5Model(TStream* Target);
    // Before UseGDIPlusModel: draw into an EMF+ recording written to Target,
    // or on a caller's device context, instead of on a canvas.
    void SetupMetafile(int32_t Width, int32_t Height, TStream& Target);
    void SetupDeviceContext(int32_t Width, int32_t Height, HDC TargetDC);
    // The decoder of metafile images the GDI+ image loads are lent (the
    // facade reads none by itself); whoever owns the metafile layer gives it.
    void LendMetafileImageDecoder(TMetafileImageDecoder Decoder);

    // Finishing.
    void FinishKPLR(HDC TargetDC);
    void FinishKPLRMemory(void* Target, int32_t Width, int32_t Height, int32_t BitsPerPixel);
    void FinishHTML5(int32_t Width, int32_t Height);

    // Graphics state.
    void SetFillColor(uint8_t Red, uint8_t Green, uint8_t Blue);
    void SetFillColor(uint32_t Color);
    void SetStrokeColor(uint8_t Red, uint8_t Green, uint8_t Blue);
    void SetStrokeColor(uint32_t Color);
    void SetFillPattern(const TVPLPattern* Pattern);
    // The fill pattern with the matrix from pattern space to the device;
    // ForShading: painted by the sh operator (no /Background).
    void SetFillPattern(const TVPLPattern* Pattern, const TPDFXForm& PatternToDevice,
                        bool ForShading);
    void SetStrokePattern(const TVPLPattern* Pattern);
    // The stroke pattern with the matrix from pattern space to the device.
    void SetStrokePattern(const TVPLPattern* Pattern, const TPDFXForm& PatternToDevice);
    void SetFillAlpha(double NewFillAlpha);
    void SetStrokeAlpha(double NewStrokeAlpha);
    void SetBlendMode(TPDFBlendMode NewBlendMode);
    void SetLineCapStyle(int32_t Style);
    void SetLineJoinStyle(int32_t Style);
    void SetMiterLimit(double Limit);
    void SetLineWidth(double NewWidth);
    void SetLineDash(const TGPDashArray& DashArray, double Phase);
    void SetLineDashDouble(const std::vector<double>& DashArray, double Phase);
    void SetFillMode(TPDFFillMode NewMode);

    // State stack and transform.
    void SaveState();
    void RestoreState();
    void SetCurrentXForm(const TPDFXForm& NewCurrentXForm) override;
    TPDFXForm GetCurrentXForm() override;
    void SetPageMatrix(const TPDFXForm& MR);

    // GDI+ clip snapshots: the current clip as a region kept until the
    // canvas is freed (nullptr outside pmGDIPlus), and putting one back.
    TPicassoClip GetCurrentClipRegion();
    void SetClippingRegion(TPicassoClip ClipRegion);

    // GDI+ quality modes.
    void SetGDIPlusTextMode();
    void SetGDIPlusImageMode();
    void SetFastestMode();
    // The caller's device context the GDI+ model draws on (or was set up
    // to draw on); null when none.
    HDC GetDeviceContext() const;

    // GDI+ ARGB of the fill and stroke colours with their alphas.
    GpARGB FillARGB() const;
    GpARGB StrokeARGB() const;

    // A binding made only for image conversions in the other models.
    void SetupPrivateGDIPlus();
    void ReleasePrivateGDIPlus();

    // Paths.
    void BeginPath() override;
    void MoveTo(double NewX, double NewY) override;
    void AddLineToPath(double EndX, double EndY) override;
    void AddBezierToPath(double CtAX, double CtAY, double CtBX, double CtBY, double EndX,
                         double EndY) override;
    void AddQBezierToPath(double QX, double QY, double EndX, double EndY) override;
    void ClosePath() override;
    void StrokePath() override;
    void FillPath() override;
    void StrokeAndFillPath() override;
    // The clip is applied by the next painting or no-paint operation.
    void SetClippingPath(TPDFFillMode FillMode);
    void NullPath();
    void FillClippingPath();
    void GetPathBounds(GpRectF* Bounds);

    // Glyph masks, on a bitmap of the GDI+ model: whether masks may be laid
    // now instead of filling outlines (a solid fill under no clip,
    // rectangles, masks cut at edges that fall between pixels, or a clip of
    // other shapes of modest size), with the world-to-device matrix and the
    // smoothing and pixel centres they are drawn for.
    bool GlyphMasksReady(gdiplus::TGpXForm& WorldToDevice, bool& AntiAlias, bool& HalfPixelCentres);
    // Lays the masks in the fill colour; false, and nothing laid, when
    // their outlines must be filled instead. Left receives the masks that
    // a clip shape's outline crosses, not laid: their outlines are filled.
    bool FillGlyphMasks(const std::vector<gdiplus::TGpPlacedCoverage>& Masks,
                        std::vector<size_t>& Left);

    // Images.
    void DrawBitmap(TBitmap* BM, double& ULX, double& ULY, double& URX, double& URY, double& LLX,
                    double& LLY) override;
    void DrawImage(double Left, double Top, double Width, double Height, TBitmap& BM);
    void DrawAnyImage(double Left, double Top, double Width, double Height, TStream& Stream,
                      int32_t Page, bool UseICM);
    void DrawImagePoints(double ULX, double ULY, double URX, double URY, double LLX, double LLY,
                         TBitmap& BM);
    // The same for a pf32bit raster of blue, green, red and straight alpha,
    // handed to GDI+ as it is (no encoded round trip): masked images,
    // stencils in their fill colour and colour-keyed images arrive so.
    // Premultiplied: the colours are already weighed by the alpha, and the
    // rows are read in place. Otherwise BM is the caller's scratch raster:
    // a model may change its pixels (GDI+ premultiplies them in place
    // rather than copying them).
    void DrawImagePointsAlpha(double ULX, double ULY, double URX, double URY, double LLX,
                              double LLY, TBitmap& BM, bool Premultiplied = false);
    // A stencil's coverage (pf8bit, one byte of opacity a pixel) painted in
    // Fill, read in place; false when the device cannot, and nothing was
    // drawn.
    bool DrawStencilCoverage(double ULX, double ULY, double URX, double URY, double LLX,
                             double LLY, const TBitmap& Coverage, TColor Fill);
    void DrawAnyImagePoints(double ULX, double ULY, double URX, double URY, double LLX, double LLY,
                            TStream& Stream);
    void DrawAnyImagePointsChroma(double ULX, double ULY, double URX, double URY, double LLX,
                                  double LLY, TStream& Stream, int32_t Width, int32_t Height,
                                  uint32_t Min, uint32_t Max);
    void DrawTransparentImage(double ULX, double ULY, double URX, double URY, double LLX,
                              double LLY, TStream& Stream, double Transparency);
    void DrawAnyImageFast(int32_t Left, int32_t Top, int32_t Width, int32_t Height,
                          TStream& Stream);
    void DrawAnyImageAlign(double Left, double Top, double Width, double Height, double HDPI,
                           double VDPI, const TPDFPicassoImageAlign& Alignment, TStream& Stream);
    // Corners (L, T), (R, T), (R, B), (L, B) of an IW × IH image placed in
    // a box, all in inches, rotated as the alignment asks.
    static std::array<TPDFDoublePoint, 4> ComputeAlignedImagePoints(
        double IW, double IH, double BoxLeft, double BoxTop, double BoxWidth, double BoxHeight,
        const TPDFPicassoImageAlign& Alignment);
    void DrawDirectImage(const void* Source, int32_t RowLength, int32_t Width, int32_t Height,
                         int32_t Format, bool Interpolate, int32_t Min, int32_t Max);
    void DrawDirectImageWithPalette(const void* Source, int32_t RowLength, int32_t Width,
                                    int32_t Height, int32_t Format, const void* Palette,
                                    bool Interpolate, int32_t Min, int32_t Max);
    void DrawStencilImage(const void* Source, int32_t RowLength, int32_t Width, int32_t Height,
                          int32_t Format, const void* Palette, bool Interpolate);
    // A stencil mask painted with the fill pattern (GDI+ and cairo models):
    // BM is a pf32bit raster whose alpha is the stencil, placed as
    // DrawImagePointsAlpha places it. The pattern is drawn over the image's
    // area and laid onto the page through the stencil's device coverage.
    // False when the model cannot do it (nothing is drawn then).
    bool DrawStencilWithFillPattern(double ULX, double ULY, double URX, double URY, double LLX,
                                    double LLY, const TBitmap& BM);
    void DrawDirectString(GpFont* Font, char16_t UnicodeChar, const TPDFXForm& TextMatrix) override;
    // The GDI+ binding while the model is pmGDIPlus: installed-font glyphs
    // may then be drawn as text.
    TKVPLGDIPlus* DirectFontGDIPlus() override { return FDevice->DirectFontGDIPlus(); }

    // Conversions through the canvas's GDI+ binding. A Dpi above 0 replaces
    // the resolution the input carries (a BMP file holds only whole pixels
    // per metre: 72 dots per inch would come back as 71.98).
    bool ConvertStream(TStream& InputStream, TStream& OutputStream, const TGUID& Encoder,
                       double Dpi = 0);
    bool ConvertStreamToG4(TStream& InputStream, TStream& OutputStream, double Dpi = 0);
    // The same from the rows of a 24-bit bitmap, read in place, at Dpi
    // dots per inch; Encoder null: as ConvertStreamToG4. False for other
    // pixel formats.
    bool ConvertBitmap(const TBitmap& Bitmap, double Dpi, TStream& OutputStream,
                       const TGUID* Encoder);
    bool ConvertFile(const std::u16string& InputFile, const std::u16string& OutputFile,
                     const TGUID& Encoder);
    // A BMP or JPEG stream re-encoded as PNG; nullptr for anything else.
    std::unique_ptr<TMemoryStream> CairoConvertImage(TStream& Stream);
    // The image of a BMP, PNG or other stream as a bitmap; nullptr when none.
    std::unique_ptr<TBitmap> KPLRConvertImage(TStream& Stream);
    // Renderer-library pixel format (0 = 32, 1 = 24, 2 = 8, 3 = 1 bits, −1
    // other) and row length in bytes of a bitmap (0 for another format).
    static void KPLRImageLayout(const TBitmap& BM, int32_t& Format, int32_t& RowLength);

    // HTML5 page output.
    void HTML5Write(const std::string& HTMLCommand);
    static std::string HTML5Number(double Number);
    static std::string HTML5HexColor(int32_t Value);

    // GDI+ brush of an axial or coloured-tile pattern of the fill or the
    // stroke; nullptr for the others. The caller deletes it.
    GpBrush* CreatePatternBrush(const TVPLPattern* Pattern, bool Stroke = false);
    // GDI+ soft-mask layers: what is drawn after BeginMaskLayer goes to a
    // transparent W × H layer, which EndMaskLayer lays onto what was drawn
    // before through Mask (W × H coverage bytes, row-major). False (and
    // drawing stays where it was) outside the GDI+ model or when the layer
    // cannot be made. A layer laid on only within a box (EndMaskLayer with
    // Box) may start at the box's corner (X0, Y0): under the GDI+ model it
    // then holds no pixel above or left of it.
    bool BeginMaskLayer(int32_t W, int32_t H, int32_t X0 = 0, int32_t Y0 = 0);
    // A W × H mask layer whose group the model's library keeps: EndMaskLayer
    // hands it back to the model.
    void PushLibraryMaskLayer(int32_t W, int32_t H);
    void EndMaskLayer(const std::vector<uint8_t>& Mask);
    // The same with a mask of Box's pixels only (rows of Box's width):
    // outside Box the mask is Outside. The GDI+ model lays on only Box, so
    // nothing may have been drawn on the layer outside it unless Outside
    // is 0.
    void EndMaskLayer(const std::vector<uint8_t>& Mask, const RECT& Box, uint8_t Outside);
    // The device box of the clip; false when the model has none to give.
    bool VisibleClipBounds(double& X0, double& Y0, double& X1, double& Y1) const {
        return FDevice->VisibleClipBounds(X0, Y0, X1, Y1);
    }
    int32_t MaskLayerCount() const { return FDevice->MaskLayerCount(); }
    bool TakeMaskLayer(std::vector<uint32_t>& Pixels) { return FDevice->TakeMaskLayer(Pixels); }
    void OfferLayerPixels(std::vector<uint32_t>&& Pixels) {
        FDevice->OfferLayerPixels(std::move(Pixels));
    }
    // GDI+ blend layers: what is drawn after BeginBlendLayer goes to a
    // transparent W × H layer, which EndBlendLayer composes onto what lies
    // beneath (the layer below it, else Page, the bitmap the page is drawn
    // on) through Mode at Alpha; only the device pixels within (L, T) …
    // (Rt, B) are composed, the whole layer by default. False (and drawing
    // stays where it was) outside the GDI+ model or when the layer cannot
    // be made.
    // ObjectAlpha is the alpha the layer's object was drawn with, by which
    // a knock-out group tells the object's shape from its opacity; below 0
    // for a group drawn as one object of a knock-out group, whose opacity
    // is taken to be the largest alpha it left.
    bool BeginBlendLayer(int32_t W, int32_t H);
    void EndBlendLayer(TPDFBlendMode Mode, double Alpha, TBitmap* Page, double ObjectAlpha = 1,
                       double L = 0, double T = 0, double Rt = INFINITY, double B = INFINITY);
    // GDI+ knock-out groups: until EndKnockout, a blend layer ended onto
    // what is now the drawing target composes its object onto what the
    // target held when the group began (Page when the target is the page),
    // and puts the result in place of the target's pixels under the
    // object's shape, so the group's objects do not show through one
    // another. Only the pixels within the visible clip are kept: nothing of
    // the group is drawn elsewhere. Transparent: the group draws on a layer
    // of its own that was just made, whose transparency is the backdrop
    // (nothing is kept). False when the target cannot be kept.
    bool BeginKnockout(TBitmap* Page, bool Transparent = false);
    void EndKnockout();
    // A blend layer for one object of a knock-out group on a W × H page,
    // holding only the object's device box (L, T) … (Rt, B), which is
    // composed whole: each object costs its own area, not the page's.
    // Ended by EndBlendLayer. Group: the object is a group drawn within its
    // own saved state, whose clips stay on the layer (an object's own clip
    // reaches what lies beneath). False when no knock-out group is being
    // drawn or the layer cannot be made.
    bool BeginKnockoutObject(int32_t W, int32_t H, double L, double T, double Rt, double B,
                             bool Group = false);
    // A blend layer like BeginKnockoutObject's, in or outside a knock-out
    // group: a blended object or group whose device box is known costs its
    // box, not the page. The layer holds the box's pixels only (within the
    // page) and is drawn on in the page's device pixels; boxed layers nest,
    // each composed onto what lies beneath where both hold pixels. False
    // when the layer cannot be made (the model has none, or too many
    // layers are open); BeginBlendLayer then still gives a layer of the
    // page's size.
    bool BeginBoxedLayer(int32_t W, int32_t H, double L, double T, double Rt, double B,
                         bool Group = false);
    // Whether objects drawn now fall in a knock-out group.
    bool KnockoutActive() const { return FDevice->KnockoutActive(); }
    // The pixels the last GDI+ layer changed when it ended (empty: none).
    RECT LastMaskBox() const { return FDevice->LastMaskBox(); }
    // GDI+: the device pixels a fill (its path within the visible clip) or a
    // stroke (the visible clip) can paint; false when none (and under the
    // other models).
    bool PaintBox(bool Stroke, int32_t& X0, int32_t& Y0, int32_t& W, int32_t& H);

    // Pattern paint of the library models (PicassoLibrary.cpp): the
    // context's source for a cairo fill or stroke, the pattern or shading
    // set-up of the renderer library (PatternP is the address of the canvas
    // field holding the pattern, Stroke the slot: 0 fill, 1 stroke), and
    // the renderer library's shading paint of the fill pattern.
    void SetupCairoPattern(const TVPLPattern* Pattern, bool Stroke = false);
    void SetupKPLRPattern(const TVPLPattern* const* PatternP, int32_t Stroke);
    void DrawShading();

    // cairo layers for transparency groups. Layers are sized to the current
    // surface; the group code removes them before the canvas goes. Old is
    // the layer drawn on before, New the one made and now drawn on (null
    // when none could be made).
    void NewCairoSurface(TPicassoLayer& Old, TPicassoLayer& New, bool OnlyAlpha);
    void SelectCairoSurface(TPicassoLayer Layer);
    void RemoveCairoSurface(TPicassoLayer Layer);
    // Knock-out mode: until CancelCairoBackdrop, every fill, stroke and
    // image first puts the backdrop back under its shape, so objects of the
    // group do not show through one another. The backdrop is what the
    // current surface holds now; Isolate: the group draws on a layer of its
    // own, whose transparency is the backdrop (Backdrop is not used).
    void SetCairoBackdrop(TPicassoLayer Punch, TPicassoLayer Backdrop, bool Isolate);
    // Ends knock-out mode and draws on Layer again.
    void CancelCairoBackdrop(TPicassoLayer Layer);
    // Knock-out mode over the box of the current clip, with layers of that
    // box's size, until EndCairoKnockout; an outer group's mode comes back
    // then. Transparent as Isolate above. False (and no mode) when the
    // clip is empty or the layers cannot be made.
    bool BeginCairoKnockout(bool Transparent);
    void EndCairoKnockout();
    void CairoClearPunchSurface();
    // Where the punch surface has coverage the page becomes white and then
    // receives the layer.
    void DrawIsolatedCairoSurface(TPicassoLayer Punch, TPicassoLayer Layer);
    void BeginGroup();
    void EndGroup(double Alpha, TPDFBlendMode BlendMode);
    // The cairo surface and context drawn on, and the binding (null
    // outside pmCairo).
    cairo_surface_t* CairoSurface() const;
    cairo_t* CairoHandle() const;
    TCairoDLL* CairoDLL() const;
    const TVPLPattern* StrokePattern() const { return FStrokePattern; }

    // Properties.
    TPDFPicassoModel Model() const { return FDevice->Model(); }
    // The drawing model's device, for the questions callers ask of it.
    const TPicassoDevice& Device() const { return *FDevice; }
    TKVPLGDIPlus* GDIPlus() const { return FGDIPlus.get(); }
    // The GDI+ model's graphics drawn on and current path (null under the
    // other models).
    GpGraphics* Graphics() const;
    GpPath* Path() const;
    double LineWidth() const { return FLineWidth; }
    // The line width a model settled on when it stroked (a hairline's
    // width, a printer's width in device pixels): later strokes and path
    // bounds read it.
    void KeepLineWidth(double Width) { FLineWidth = Width; }
    TKPLImagePrintMode ImagePrintMode() const { return FImagePrintMode; }
    void SetImagePrintMode(TKPLImagePrintMode Mode) { FImagePrintMode = Mode; }
    TPrintBitmapPassThroughProc PrintPassThrough() const { return FPrintPassThrough; }
    void SetPrintPassThrough(TPrintBitmapPassThroughProc Value) { FPrintPassThrough = Value; }
    TKPLPathCombineMode PathCombineMode() const { return FPathCombineMode; }
    void SetPathCombineMode(TKPLPathCombineMode Mode) { FPathCombineMode = Mode; }
    const TVPLPattern* FillPattern() const { return FFillPattern; }
    double PageHeight() const { return FPageHeight; }
    void SetPageHeight(double Height) { FPageHeight = Height; }
    const CLSID& BMPEncoderGUID() const { return FBMPEncoderGUID; }
    const CLSID& PNGEncoderGUID() const { return FPNGEncoderGUID; }
    // The renderer library's binding and renderer (null outside pmKPLR).
    TKorbexPDFLibraryKPLR* RendererDLL() const;
    PKPLR_renderer_t RendererHandle() const;
    void SetRendererHandle(PKPLR_renderer_t Handle);
    const TPDFXForm& StartMatrix() const { return FStartMatrix; }
    void SetStartMatrix(const TPDFXForm& Matrix) { FStartMatrix = Matrix; }

    // The state every drawing model reads: colours and alphas, the blend
    // mode, the line style, the current point and transform, and the path's
    // validity and pending clip (which the models also settle).
    uint32_t FillColor() const { return FFillColor; }
    uint32_t StrokeColor() const { return FStrokeColor; }
    double FillAlpha() const { return FFillAlpha; }
    double StrokeAlpha() const { return FStrokeAlpha; }
    TPDFBlendMode BlendMode() const { return FBlendMode; }
    int32_t LineCapStyle() const { return FLineCapStyle; }
    int32_t LineJoinStyle() const { return FLineJoinStyle; }
    double MiterLimit() const { return FMiterLimit; }
    const std::vector<double>& LineDashDoubleArray() const { return FLineDashDoubleArray; }
    // Where the canvas keeps the fill's or the stroke's pattern: a library
    // that calls back while it draws reads the pattern set then.
    const TVPLPattern* const* PatternSlot(bool Stroke) const {
        return Stroke ? &FStrokePattern : &FFillPattern;
    }
    double LineDashDoublePhase() const { return FLineDashDoublePhase; }
    double LineDashPhase() const { return FLineDashPhase; }
    // The fill's or the stroke's pattern came with its matrix to the
    // device; the fill pattern is painted by the sh operator.
    bool HasPatternSpace(bool Stroke) const {
        return Stroke ? FHasStrokePatternSpace : FHasFillPatternSpace;
    }
    bool FillForShading() const { return FFillForShading; }
    double CurrentX() const { return FX; }
    double CurrentY() const { return FY; }
    const TPDFXForm& CurrentXForm() const { return FCurrentXForm; }
    // The matrix from pattern space to the device of the fill or stroke
    // pattern.
    TPDFXForm PatternToDevice(bool Stroke) const;
    // Device pixels per user unit of the current transform: the square root
    // of its determinant's magnitude, 1 when that is not a positive finite
    // number.
    double TransformScale() const;

    // BeginPath was called (a path is being built or was built).
    bool ValidPath() const { return FValidPath; }
    // A coordinate of the path was not finite: the path paints nothing.
    bool PathInvalid() const { return FPathInvalid; }
    void SetPathInvalid(bool Invalid) { FPathInvalid = Invalid; }
    // The clip of SetClippingPath waits for the next painting operation.
    void SetClipPending(bool Pending) { FIsClippingPath = Pending; }

    // Read access for the drawing code's neighbours and tests.
    const TGDIPlusSettings& Settings() const { return FSettings; }
    const TGPDashArray& LineDashArray() const { return FLineDashArray; }
    // The GDI+ model's combined path and clip snapshots (empty, and the
    // capacity a GDI+ device starts with, under the other models).
    const std::vector<GpPointF>& CombinedPathPoints() const;
    const std::vector<uint8_t>& CombinedPathPointTypes() const;
    int32_t CombinedPathPointCount() const;
    int32_t ClipRegionCount() const;
    // Allocated entries of the clip snapshot array.
    size_t ClipRegionCapacity() const;
    bool IsClippingPath() const { return FIsClippingPath; }
    TPDFFillMode FillMode() const { return FFillMode; }
    // The GDI+ model started the library itself.
    bool GDIPlusCallStartup() const;
    TVelmoPDFStringList* CustomColors() const { return FCustomColors.get(); }

private:
    // The one place that maps a model onto its device.
    void ChooseDevice(TPDFPicassoModel Model);
    // The GDI+ model's device; null under another model.
    TGDIPlusPicassoDevice* GDIPlusDevice() const;
    // The device of the renderer library; null under another model.
    TRendererPicassoDevice* RendererDevice() const;
    // The HTML5 page's device; null under another model.
    THTML5PicassoDevice* HTML5Device() const;
    // The cairo device; null under another model.
    TCairoPicassoDevice* CairoDevice() const;
    // The fall-back of UseGDIPlusModel: plain GDI on the canvas.
    void FallBackToGDI(TCanvas* Canvas);
    void UnloadGDIPlus();

    double FX = 0, FY = 0;
    TGDIPlusSettings FSettings;
    uint32_t FFillColor = 0, FStrokeColor = 0;
    double FLineWidth = 0;
    int32_t FLineCapStyle = 0, FLineJoinStyle = 0;
    double FMiterLimit = 0;
    TGPDashArray FLineDashArray;
    double FLineDashPhase = 0;
    std::vector<double> FLineDashDoubleArray;
    double FLineDashDoublePhase = 0;
    std::unique_ptr<TPicassoDevice> FDevice;
    std::unique_ptr<TKVPLGDIPlus> FGDIPlus;
    TMetafileImageDecoder FMetafileImageDecoder = nullptr;
    double FStrokeAlpha = 1.0, FFillAlpha = 1.0;
    TPDFBlendMode FBlendMode = bmNormal;
    TPDFFillMode FFillMode = pfUnknown;
    bool FIsClippingPath = false;
    std::unique_ptr<TVelmoPDFStringList> FCustomColors;
    const TVPLPattern* FFillPattern = nullptr;
    const TVPLPattern* FStrokePattern = nullptr;
    TPDFXForm FFillPatternSpace{};
    bool FHasFillPatternSpace = false;
    bool FFillForShading = false;
    TPDFXForm FStrokePatternSpace{};
    bool FHasStrokePatternSpace = false;
    double FPageHeight = 0;
    // What SetupMetafile and SetupDeviceContext asked for, until the GDI+
    // device takes it over.
    TPDFGDIPlusTargets FTargets;
    TPDFXForm FCurrentXForm{};
    bool FValidPath = false;
    // The start of a private binding's library (see SetupPrivateGDIPlus).
    uintptr_t FPrivateToken = 0;
    CLSID FBMPEncoderGUID{}, FPNGEncoderGUID{};
    TKPLImagePrintMode FImagePrintMode = pmNormal;
    TPrintBitmapPassThroughProc FPrintPassThrough = nullptr;
    TKPLPathCombineMode FPathCombineMode = cmNormalPaths;
    // A coordinate that was not finite reached the path under construction;
    // painting it would draw garbage, so the path paints nothing.
    bool FPathInvalid = false;
    TPDFXForm FStartMatrix{};
};

}  // namespace velmo
