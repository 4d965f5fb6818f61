#include "render/Picasso.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/Unicode.h"
#include "platform/gdi/DC.h"
#include "platform/gdiplus/Coverage.h"
#include "platform/metafile/MetafileRecorder.h"
#include "render/DeviceCoords.h"

namespace velmo {

namespace {

uint8_t AlphaByte(double Alpha) {
    // NaN counts as fully transparent; anything outside 0 … 1 is clamped.
    if (!(Alpha >= 0)) Alpha = 0;
    if (Alpha > 1) Alpha = 1;
    return static_cast<uint8_t>(std::nearbyint(Alpha * 255));
}

double ClampAlpha(double Alpha) {
    if (!(Alpha >= 0)) return 0;
    return Alpha > 1 ? 1 : Alpha;
}

GpARGB ToARGB(uint32_t Color, double Alpha) {
    const uint32_t R = Color & 0xFF, G = (Color >> 8) & 0xFF, B = (Color >> 16) & 0xFF;
    return (GpARGB(AlphaByte(Alpha)) << 24) | (R << 16) | (G << 8) | B;
}

// The folder of the running program, with its trailing separator. The path
// is read as at most 2,000 characters.
std::u16string ProgramFolder() {
    char Buffer[2048];
    const ssize_t N = readlink("/proc/self/exe", Buffer, 2000);
    if (N <= 0) return {};
    std::string Path(Buffer, static_cast<size_t>(N));
    const size_t Cut = Path.find_last_of("/\\:");
    if (Cut == std::string::npos) return {};
    return UTF8ToWide(std::string_view(Path).substr(0, Cut + 1));
}

}  // namespace


bool PrintBitmapPassThrough(TPrintBitmapPassThroughProc PassThrough, HDC DC, TBitmap& BM,
                            int32_t Left, int32_t Top, int32_t Width, int32_t Height,
                            int32_t PrintMode) {
    return PassThrough != nullptr && PassThrough(DC, BM, Left, Top, Width, Height, PrintMode);
}

// ---------------------------------------------------------------------------
// Construction, models, finishing

TPDFPicasso::TPDFPicasso()
    : FDevice(std::make_unique<TPicassoDevice>(*this)),
      FCustomColors(std::make_unique<TVelmoPDFStringList>()) {}

TPDFPicasso::~TPDFPicasso() {
    FDevice->Release();
    // The GDI+ model's binding goes with its device's handles; a private
    // binding of the image conversions, when one is still held, is shut
    // down.
    if (FDevice->OwnsGDIPlus()) FGDIPlus.reset();
    ReleasePrivateGDIPlus();
    // A metafile target no GDI+ device took over.
    if (FTargets.Metafile.Adapter != nullptr) FTargets.Metafile.Adapter->Release();
    FTargets.Metafile.Adapter = nullptr;
}

void TPDFPicasso::ChooseDevice(TPDFPicassoModel Model) {
    switch (Model) {
        case pmGDI:
            FDevice = std::make_unique<TGDIPicassoDevice>(*this);
            break;
        case pmGDIPlus:
            FDevice = std::make_unique<TGDIPlusPicassoDevice>(*this, std::exchange(FTargets, {}));
            break;
        case pmHTML5:
            FDevice = std::make_unique<THTML5PicassoDevice>(*this);
            break;
        case pmCairo:
            FDevice = std::make_unique<TCairoPicassoDevice>(*this);
            break;
        case pmKPLR:
            FDevice = std::make_unique<TRendererPicassoDevice>(*this);
            break;
        default:
            FDevice = std::make_unique<TPicassoDevice>(*this);
            break;
    }
}

void TPDFPicasso::UseGDIModel(TCanvas* Canvas) {
    ChooseDevice(pmGDI);
    static_cast<TGDIPicassoDevice&>(*FDevice).SetCanvas(Canvas);
}

void TPDFPicasso::UnloadGDIPlus() {
    if (FGDIPlus) FGDIPlus->GDIPlusFree();
    FGDIPlus.reset();
}

TGDIPlusPicassoDevice* TPDFPicasso::GDIPlusDevice() const {
    return Model() == pmGDIPlus ? static_cast<TGDIPlusPicassoDevice*>(FDevice.get()) : nullptr;
}

void TPDFPicasso::UseGDIPlusModel(TCanvas* Canvas, const TGDIPlusSettings& Settings) {
    FSettings = Settings;
    UnloadGDIPlus();
    FGDIPlus = std::make_unique<TKVPLGDIPlus>();
    FGDIPlus->MetafileImageDecoder = FMetafileImageDecoder;
    ChooseDevice(pmGDIPlus);
    TGDIPlusPicassoDevice& Device = *GDIPlusDevice();
    Device.SetCanvas(Canvas);

    const std::u16string Name = Settings.FileName.empty() ? u"gdiplus.dll" : Settings.FileName;
    if (FGDIPlus->GDIPlusStatus == gpUndefined)
        FGDIPlus->GDIPlusLoad(Name.c_str(), Settings.DLLAllowPiggyBack);
    if (FGDIPlus->GDIPlusStatus == gpMissing) {
        // A second try beside the program, always under the library's own
        // name.
        const std::u16string Beside = ProgramFolder() + u"gdiplus.dll";
        FGDIPlus->GDIPlusLoad(Beside.c_str(), Settings.DLLAllowPiggyBack);
    }
    if (FGDIPlus->GDIPlusStatus != gpReady) {
        FallBackToGDI(Canvas);
        return;
    }

    bool Start = false;
    switch (Settings.DLLStartup) {
        case dsNever:
            Start = false;
            break;
        case dsAlways:
            Start = true;
            break;
        case dsNotIfPiggyback:
            Start = !FGDIPlus->PiggyBack();
            break;
    }
    // An encoder list that cannot be read means nobody started the library.
    if (!Start && !FGDIPlus->GetEncoderClsid(u"image/bmp", FBMPEncoderGUID)) Start = true;

    if (Start && !Device.Startup(Settings.DLLSuppressBackgroundThread)) {
        FallBackToGDI(Canvas);
        return;
    }

    if (!FGDIPlus->GetEncoderClsid(u"image/bmp", FBMPEncoderGUID)) FBMPEncoderGUID = CLSID{};
    if (!FGDIPlus->GetEncoderClsid(u"image/png", FPNGEncoderGUID)) FPNGEncoderGUID = CLSID{};

    if (!Device.CreateGraphics()) FallBackToGDI(Canvas);
}

void TPDFPicasso::FallBackToGDI(TCanvas* Canvas) {
    if (TGDIPlusPicassoDevice* Device = GDIPlusDevice()) Device->Abandon();
    UseGDIModel(Canvas);
    UnloadGDIPlus();
}

void TPDFPicasso::SetupMetafile(int32_t Width, int32_t Height, TStream& Target) {
    TPDFMetafileInfo& Info = FTargets.Metafile;
    if (Info.Adapter != nullptr) Info.Adapter->Release();
    Info.UseMetafile = true;
    Info.Width = Width;
    Info.Height = Height;
    Info.Adapter = new TImageBytesStreamAdapter(Target);
}

void TPDFPicasso::LendMetafileImageDecoder(TMetafileImageDecoder Decoder) {
    FMetafileImageDecoder = Decoder;
    if (FGDIPlus) FGDIPlus->MetafileImageDecoder = Decoder;
}

void TPDFPicasso::SetupDeviceContext(int32_t Width, int32_t Height, HDC TargetDC) {
    TPDFDeviceContextInfo& Info = FTargets.DeviceContext;
    Info.UseDeviceContext = true;
    Info.Width = Width;
    Info.Height = Height;
    Info.TargetDC = TargetDC;
}

HDC TPDFPicasso::GetDeviceContext() const {
    if (const TGDIPlusPicassoDevice* D = GDIPlusDevice()) return D->TargetDC();
    return FTargets.DeviceContext.TargetDC;
}

void TPDFPicasso::UseCairoModel(HDC TargetDC, const std::u16string& CairoDLL,
                                bool EraseBackground) {
    auto Binding = std::make_unique<TCairoDLL>();
    if (!Binding->Attach(CairoDLL)) return;
    ChooseDevice(pmCairo);
    CairoDevice()->Attach(std::move(Binding), TargetDC, EraseBackground);
}

TCairoPicassoDevice* TPDFPicasso::CairoDevice() const {
    return Model() == pmCairo ? static_cast<TCairoPicassoDevice*>(FDevice.get()) : nullptr;
}

cairo_surface_t* TPDFPicasso::CairoSurface() const {
    const TCairoPicassoDevice* D = CairoDevice();
    return D != nullptr ? D->Surface() : nullptr;
}

cairo_t* TPDFPicasso::CairoHandle() const {
    const TCairoPicassoDevice* D = CairoDevice();
    return D != nullptr ? D->Context() : nullptr;
}

TCairoDLL* TPDFPicasso::CairoDLL() const {
    const TCairoPicassoDevice* D = CairoDevice();
    return D != nullptr ? D->Library() : nullptr;
}

TRendererPicassoDevice* TPDFPicasso::RendererDevice() const {
    return Model() == pmKPLR ? static_cast<TRendererPicassoDevice*>(FDevice.get()) : nullptr;
}

TKorbexPDFLibraryKPLR* TPDFPicasso::RendererDLL() const {
    const TRendererPicassoDevice* D = RendererDevice();
    return D != nullptr ? D->Library() : nullptr;
}

PKPLR_renderer_t TPDFPicasso::RendererHandle() const {
    const TRendererPicassoDevice* D = RendererDevice();
    return D != nullptr ? D->Handle() : nullptr;
}

void TPDFPicasso::SetRendererHandle(PKPLR_renderer_t Handle) {
    if (TRendererPicassoDevice* D = RendererDevice()) D->SetHandle(Handle);
}

void TPDFPicasso::UseRendererModel(HDC TargetDC, const std::u16string& RendererDLL, bool) {
    auto Binding = std::make_unique<TKorbexPDFLibraryKPLR>();
    if (!Binding->Attach(RendererDLL)) return;
    PKPLR_renderer_t Handle = nullptr;
    if (Binding->KPLR_renderer_win32_create != nullptr)
        Handle = Binding->KPLR_renderer_win32_create(TargetDC);
    ChooseDevice(pmKPLR);
    RendererDevice()->Attach(std::move(Binding), Handle);
}

void TPDFPicasso::UseRendererModelMemory(int32_t Width, int32_t Height,
                                         const std::u16string& RendererDLL) {
    auto Binding = std::make_unique<TKorbexPDFLibraryKPLR>();
    if (!Binding->Attach(RendererDLL)) return;
    PKPLR_renderer_t Handle = nullptr;
    if (Binding->KPLR_renderer_create != nullptr)
        Handle = Binding->KPLR_renderer_create(Width, Height);
    ChooseDevice(pmKPLR);
    RendererDevice()->Attach(std::move(Binding), Handle);
}

void TPDFPicasso::FinishKPLR(HDC TargetDC) { FDevice->FinishToDC(TargetDC); }

void TPDFPicasso::FinishKPLRMemory(void* Target, int32_t Width, int32_t Height,
                                   int32_t BitsPerPixel) {
    FDevice->FinishToMemory(Target, Width, Height, BitsPerPixel);
}

void TPDFPicasso::SetupPrivateGDIPlus() {
    if (FGDIPlus) return;
    FGDIPlus = std::make_unique<TKVPLGDIPlus>();
    FGDIPlus->MetafileImageDecoder = FMetafileImageDecoder;
    if (FGDIPlus->GDIPlusLoad(u"gdiplus.dll", true) != gpReady) {
        FGDIPlus.reset();
        return;
    }
    GdiplusStartupInput Input;
    Input.GdiplusVersion = 1;
    const bool Started = FGDIPlus->GdiplusStartup(&FPrivateToken, &Input, nullptr) == gsOk;
    if (!Started) FPrivateToken = 0;
    if (!FGDIPlus->GetEncoderClsid(u"image/bmp", FBMPEncoderGUID)) {
        FBMPEncoderGUID = CLSID{};
        if (Started) FGDIPlus->GdiplusShutdown(FPrivateToken);
        FPrivateToken = 0;
        FGDIPlus.reset();
    }
}

void TPDFPicasso::ReleasePrivateGDIPlus() {
    // Only the other models hold a private binding; the GDI+ model's own
    // binding is released with the canvas.
    if (!FGDIPlus || FDevice->OwnsGDIPlus()) return;
    if (FGDIPlus->GDIPlusStatus == gpReady) FGDIPlus->GdiplusShutdown(FPrivateToken);
    FPrivateToken = 0;
    FGDIPlus.reset();
}

// ---------------------------------------------------------------------------
// Graphics state

void TPDFPicasso::SetFillColor(uint8_t Red, uint8_t Green, uint8_t Blue) {
    SetFillColor(uint32_t(Blue) * 65536 + uint32_t(Green) * 256 + Red);
}
void TPDFPicasso::SetFillColor(uint32_t Color) {
    FFillColor = Color;
    FFillPattern = nullptr;
    FHasFillPatternSpace = false;
    FFillForShading = false;
}
void TPDFPicasso::SetStrokeColor(uint8_t Red, uint8_t Green, uint8_t Blue) {
    SetStrokeColor(uint32_t(Blue) * 65536 + uint32_t(Green) * 256 + Red);
}
void TPDFPicasso::SetStrokeColor(uint32_t Color) {
    FStrokeColor = Color;
    FStrokePattern = nullptr;
    FHasStrokePatternSpace = false;
}
void TPDFPicasso::SetFillPattern(const TVPLPattern* Pattern) {
    FFillPattern = Pattern;
    FHasFillPatternSpace = false;
    FFillForShading = false;
}
void TPDFPicasso::SetFillPattern(const TVPLPattern* Pattern, const TPDFXForm& PatternToDevice,
                                 bool ForShading) {
    FFillPattern = Pattern;
    FFillPatternSpace = PatternToDevice;
    FHasFillPatternSpace = true;
    FFillForShading = ForShading;
}
void TPDFPicasso::SetStrokePattern(const TVPLPattern* Pattern) {
    FStrokePattern = Pattern;
    FHasStrokePatternSpace = false;
}
void TPDFPicasso::SetStrokePattern(const TVPLPattern* Pattern, const TPDFXForm& PatternToDevice) {
    FStrokePattern = Pattern;
    FStrokePatternSpace = PatternToDevice;
    FHasStrokePatternSpace = true;
}
void TPDFPicasso::SetFillAlpha(double NewFillAlpha) { FFillAlpha = ClampAlpha(NewFillAlpha); }
void TPDFPicasso::SetStrokeAlpha(double NewStrokeAlpha) {
    FStrokeAlpha = ClampAlpha(NewStrokeAlpha);
}
void TPDFPicasso::SetBlendMode(TPDFBlendMode NewBlendMode) { FBlendMode = NewBlendMode; }
void TPDFPicasso::SetLineCapStyle(int32_t Style) { FLineCapStyle = Style; }
void TPDFPicasso::SetLineJoinStyle(int32_t Style) { FLineJoinStyle = Style; }
void TPDFPicasso::SetMiterLimit(double Limit) { FMiterLimit = Limit; }

void TPDFPicasso::SetLineWidth(double NewWidth) { FLineWidth = FDevice->LineWidthFor(NewWidth); }

void TPDFPicasso::SetLineDash(const TGPDashArray& DashArray, double Phase) {
    FLineDashArray = DashArray;
    FLineDashPhase = Phase;
}

void TPDFPicasso::SetLineDashDouble(const std::vector<double>& DashArray, double Phase) {
    FLineDashDoubleArray = DashArray;
    FLineDashDoublePhase = Phase;
}

void TPDFPicasso::SetFillMode(TPDFFillMode NewMode) {
    FFillMode = NewMode;
    FDevice->SetFillMode(NewMode);
}

GpARGB TPDFPicasso::FillARGB() const { return ToARGB(FFillColor, FFillAlpha); }

bool TPDFPicasso::GlyphMasksReady(gdiplus::TGpXForm& WorldToDevice, bool& AntiAlias,
                                  bool& HalfPixelCentres) {
    return FDevice->GlyphMasksReady(WorldToDevice, AntiAlias, HalfPixelCentres);
}

bool TPDFPicasso::FillGlyphMasks(const std::vector<gdiplus::TGpPlacedCoverage>& Masks,
                                 std::vector<size_t>& Left) {
    return FDevice->FillGlyphMasks(Masks, Left);
}
GpARGB TPDFPicasso::StrokeARGB() const { return ToARGB(FStrokeColor, FStrokeAlpha); }

// ---------------------------------------------------------------------------
// State stack, transform, clip snapshots

void TPDFPicasso::SaveState() { FDevice->SaveState(); }

void TPDFPicasso::RestoreState() { FDevice->RestoreState(); }

void TPDFPicasso::SetCurrentXForm(const TPDFXForm& NewCurrentXForm) {
    FCurrentXForm = NewCurrentXForm;
}

TPDFXForm TPDFPicasso::GetCurrentXForm() { return FCurrentXForm; }

void TPDFPicasso::SetPageMatrix(const TPDFXForm& MR) { FDevice->SetPageMatrix(MR); }

TPicassoClip TPDFPicasso::GetCurrentClipRegion() { return FDevice->CurrentClipRegion(); }

void TPDFPicasso::SetClippingRegion(TPicassoClip ClipRegion) {
    FDevice->SetClipRegion(ClipRegion);
}

// ---------------------------------------------------------------------------
// Quality modes

void TGDIPlusPicassoDevice::ForceQualitySettings() { ForceQualitySettingsOn(FGraphics); }

void TGDIPlusPicassoDevice::ForceQualitySettingsOn(GpGraphics* G) {
    if (Canvas.Settings().SmoothingMode > 0)
        Gdip()->GdipSetSmoothingMode(G, Canvas.Settings().SmoothingMode);
    if (Canvas.Settings().InterpolationMode > 0)
        Gdip()->GdipSetInterpolationMode(G, Canvas.Settings().InterpolationMode);
    if (Canvas.Settings().PixelOffsetMode > 0)
        Gdip()->GdipSetPixelOffsetMode(G, Canvas.Settings().PixelOffsetMode);
}

void TPDFPicasso::SetGDIPlusTextMode() { FDevice->SetTextMode(); }

void TGDIPlusPicassoDevice::ApplyTextModeTo(GpGraphics* G) {
    if (Canvas.Settings().IsPrinting) {
        Gdip()->GdipSetSmoothingMode(G, SmoothingModeHighQuality);
        Gdip()->GdipSetInterpolationMode(G, InterpolationModeHighQuality);
        Gdip()->GdipSetPixelOffsetMode(G, PixelOffsetModeHighQuality);
        return;
    }
    if (Canvas.Settings().Smoothing) {
        Gdip()->GdipSetSmoothingMode(G, SmoothingModeAntiAlias);
        Gdip()->GdipSetInterpolationMode(G, InterpolationModeBicubic);
        Gdip()->GdipSetPixelOffsetMode(G, PixelOffsetModeHalf);
    } else {
        Gdip()->GdipSetSmoothingMode(G, SmoothingModeNone);
        Gdip()->GdipSetInterpolationMode(G, InterpolationModeNearestNeighbor);
        Gdip()->GdipSetPixelOffsetMode(G, PixelOffsetModeHalf);
    }
    ForceQualitySettingsOn(G);
}

void TPDFPicasso::SetGDIPlusImageMode() { FDevice->SetImageMode(); }

void TPDFPicasso::SetFastestMode() { FDevice->SetFastestMode(); }

// ---------------------------------------------------------------------------
// Paths

double TPDFPicasso::TransformScale() const {
    const TPDFXForm& T = FCurrentXForm;
    const double Det = std::fabs(T.eM11 * T.eM22 - T.eM12 * T.eM21);
    const double S = std::sqrt(Det);
    return std::isfinite(S) && S > 0 ? S : 1.0;
}

void TGDIPlusPicassoDevice::AppendCombinedPoint(double X, double Y, uint8_t Type) {
    if (size_t(FCombinedPathPointCount) >= FCombinedPathPoints.size()) {
        const size_t NewSize = std::max<size_t>(32, FCombinedPathPoints.size() * 2);
        FCombinedPathPoints.resize(NewSize);
        FCombinedPathPointTypes.resize(NewSize);
    }
    GpPointF& P = FCombinedPathPoints[size_t(FCombinedPathPointCount)];
    P.X = static_cast<GpREAL>(X);
    P.Y = static_cast<GpREAL>(Y);
    FCombinedPathPointTypes[size_t(FCombinedPathPointCount)] = Type;
    ++FCombinedPathPointCount;
}

void TPDFPicasso::BeginPath() {
    FValidPath = true;
    FPathInvalid = false;
    FDevice->BeginPath();
}

void TPDFPicasso::MoveTo(double NewX, double NewY) {
    FX = NewX;
    FY = NewY;
    if (!Finite(NewX) || !Finite(NewY)) {
        FPathInvalid = true;
        return;
    }
    FDevice->MoveTo(NewX, NewY);
}

void TPDFPicasso::AddLineToPath(double EndX, double EndY) {
    if (!Finite(EndX) || !Finite(EndY) || !Finite(FX) || !Finite(FY)) {
        FPathInvalid = true;
        FX = EndX;
        FY = EndY;
        return;
    }
    FDevice->LineTo(EndX, EndY);
    FX = EndX;
    FY = EndY;
}

void TPDFPicasso::AddBezierToPath(double CtAX, double CtAY, double CtBX, double CtBY, double EndX,
                                  double EndY) {
    if (!Finite(CtAX) || !Finite(CtAY) || !Finite(CtBX) || !Finite(CtBY) || !Finite(EndX) ||
        !Finite(EndY) || !Finite(FX) || !Finite(FY)) {
        FPathInvalid = true;
        FX = EndX;
        FY = EndY;
        return;
    }
    FDevice->CurveTo(CtAX, CtAY, CtBX, CtBY, EndX, EndY);
    FX = EndX;
    FY = EndY;
}

void TPDFPicasso::AddQBezierToPath(double QX, double QY, double EndX, double EndY) {
    if (FDevice->QuadTo(QX, QY, EndX, EndY)) {
        FX = EndX;
        FY = EndY;
        return;
    }
    // The quadratic curve raised to a cubic one from the current point.
    const double C1X = FX + 2.0 / 3.0 * (QX - FX), C1Y = FY + 2.0 / 3.0 * (QY - FY);
    const double C2X = QX + 1.0 / 3.0 * (EndX - QX), C2Y = QY + 1.0 / 3.0 * (EndY - QY);
    TPDFPicasso::AddBezierToPath(C1X, C1Y, C2X, C2Y, EndX, EndY);
}

void TPDFPicasso::ClosePath() { FDevice->ClosePath(); }

void TPDFPicasso::SetClippingPath(TPDFFillMode FillMode) {
    SetFillMode(FillMode);
    FDevice->MarkClip();
}

// ---------------------------------------------------------------------------
// GDI+ painting helpers

void TGDIPlusPicassoDevice::PrepareGDIPlusPath() {
    if (Canvas.PathCombineMode() == cmCombinePaths && FCombinedPathPointCount >= 1) {
        DeleteGDIPlusPath();
        if (!Canvas.PathInvalid())
            Gdip()->GdipCreatePath2(
                FCombinedPathPoints.data(), FCombinedPathPointTypes.data(), FCombinedPathPointCount,
                Canvas.FillMode() == pfWinding ? FillModeWinding : FillModeAlternate, &FPath);
        // The points are consumed: a later fill of the clipping area must
        // not find them again.
        FCombinedPathPointCount = 0;
    }
    if (FPath != nullptr) {
        int32_t Count = 0;
        Gdip()->GdipGetPointCount(FPath, &Count);
        if (Count == 2 && Finite(Canvas.CurrentX()) && Finite(Canvas.CurrentY()))
            Gdip()->GdipAddPathLine(FPath, GpREAL(Canvas.CurrentX()), GpREAL(Canvas.CurrentY()),
                                    GpREAL(Canvas.CurrentX()), GpREAL(Canvas.CurrentY()));
    }
}

void TGDIPlusPicassoDevice::DeleteGDIPlusPath() {
    if (FPath != nullptr && Gdip()) Gdip()->GdipDeletePath(FPath);
    FPath = nullptr;
}

GpPen* TGDIPlusPicassoDevice::CreateGDIPlusPenOf(GpREAL Width, GpUnit Unit) {
    GpPen* Pen = nullptr;
    if (Canvas.StrokePattern() == nullptr) {
        Gdip()->GdipCreatePen1(Canvas.StrokeARGB(), Width, Unit, &Pen);
        return Pen;
    }
    // A stroke in a pattern colour space paints the pattern; a pattern that
    // gives no paint paints nothing.
    GpBrush* Brush = Canvas.StrokePattern()->FShading && Canvas.HasPatternSpace(true)
                         ? CreateShadingBrush(Canvas.StrokePattern(), true)
                         : CreatePatternBrush(Canvas.StrokePattern(), true);
    if (Brush == nullptr) return nullptr;
    if (Gdip()->GdipCreatePen2(Brush, Width, Unit, &Pen) != gsOk) Pen = nullptr;
    Gdip()->GdipDeleteBrush(Brush);
    return Pen;
}

GpPen* TGDIPlusPicassoDevice::CreateGDIPlusPen() {
    if (Canvas.LineDashArray().size() % 2 == 1) {
        // An odd dash array is the same array twice over, and stays so.
        TGPDashArray Doubled = Canvas.LineDashArray();
        const size_t N = Doubled.size();
        Doubled.resize(N * 2);
        std::copy_n(Doubled.begin(), N, Doubled.begin() + std::ptrdiff_t(N));
        Canvas.SetLineDash(Doubled, Canvas.LineDashPhase());
    }
    // Device pixels per user unit; a singular or broken transform counts
    // as 1.
    const double S = Canvas.TransformScale();
    if (!Canvas.Settings().IsPrinting) {
        // Width 0 asks for the thinnest line the device can show.
        if (!(Canvas.LineWidth() > 0) || !Finite(Canvas.LineWidth())) Canvas.KeepLineWidth(1.0 / S);
        // The last stroke's pen when everything it was made from is the
        // same.
        TPenMemo Key;
        const bool Plain = Canvas.StrokePattern() == nullptr;
        if (Plain) {
            const TPDFXForm& T = Canvas.CurrentXForm();
            Key.Color = Canvas.StrokeARGB();
            Key.Width = Canvas.LineWidth();
            Key.Phase = Canvas.LineDashPhase();
            Key.Miter = Canvas.MiterLimit();
            Key.M11 = T.eM11, Key.M12 = T.eM12, Key.M21 = T.eM21, Key.M22 = T.eM22;
            Key.Join = Canvas.LineJoinStyle();
            Key.Cap = Canvas.LineCapStyle();
            // The dashes are compared where they are, and copied only into
            // a new memo.
            if (FPenMemo.Pen != nullptr && FPenMemo.SameStroke(Key) &&
                FPenMemo.Dashes == Canvas.LineDashArray())
                return FPenMemo.Pen;
        }
        GpPen* Pen = MakeGDIPlusPen(S);
        if (Plain && Pen != nullptr) {
            DropPenMemo();
            Key.Dashes = Canvas.LineDashArray();
            FPenMemo = std::move(Key);
            FPenMemo.Pen = Pen;
        }
        return Pen;
    }
    return MakeGDIPlusPen(S);
}

void TGDIPlusPicassoDevice::DropPenMemo() {
    if (FPenMemo.Pen != nullptr) Gdip()->GdipDeletePen(FPenMemo.Pen);
    FPenMemo = TPenMemo{};
}

GpPen* TGDIPlusPicassoDevice::MakeGDIPlusPen(double S) {
    GpPen* Pen = nullptr;
    if (!Canvas.Settings().IsPrinting) {
        Pen = CreateGDIPlusPenOf(GpREAL(Canvas.LineWidth()), UnitWorld);
        if (Pen == nullptr) return nullptr;
        const TPDFXForm& T = Canvas.CurrentXForm();
        GpMatrix* Matrix = nullptr;
        if (Gdip()->GdipCreateMatrix2(GpREAL(T.eM11), GpREAL(T.eM12), GpREAL(T.eM21),
                                      GpREAL(T.eM22), 0, 0, &Matrix) == gsOk &&
            Matrix != nullptr) {
            Gdip()->GdipSetPenTransform(Pen, Matrix);
            Gdip()->GdipDeleteMatrix(Matrix);
        }
    } else {
        if (!(Canvas.LineWidth() > 0) || !Finite(Canvas.LineWidth()))
            Canvas.KeepLineWidth(1.0);  // one device pixel
        else
            Canvas.KeepLineWidth(Canvas.LineWidth() * S);
        Pen = CreateGDIPlusPenOf(GpREAL(Canvas.LineWidth()), UnitPixel);
        if (Pen == nullptr) return nullptr;
    }
    if (!Canvas.LineDashArray().empty()) {
        // Dash lengths are multiples of the pen width. Without printing the
        // pen transform scales dashes with the width, so user units divided
        // by the user width already give device lengths; when printing the
        // width is in device pixels and the dashes are scaled by S.
        const double Width = Canvas.LineWidth();
        const double Unit = Canvas.Settings().IsPrinting ? S / Width : 1.0 / Width;
        const TGPDashArray& Dash = Canvas.LineDashArray();
        std::vector<GpREAL> Dashes(Dash.size());
        for (size_t I = 0; I < Dashes.size(); ++I) Dashes[I] = GpREAL(double(Dash[I]) * Unit);
        Gdip()->GdipSetPenDashArray(Pen, Dashes.data(), int32_t(Dashes.size()));
        Gdip()->GdipSetPenDashOffset(Pen, GpREAL(Canvas.LineDashPhase() * Unit));
    }
    switch (Canvas.LineJoinStyle()) {
        case 0:
            Gdip()->GdipSetPenLineJoin(Pen, LineJoinMiter);
            break;
        case 1:
            Gdip()->GdipSetPenLineJoin(Pen, LineJoinRound);
            break;
        case 2:
            Gdip()->GdipSetPenLineJoin(Pen, LineJoinBevel);
            break;
        default:
            break;
    }
    switch (Canvas.LineCapStyle()) {
        case 0:
            Gdip()->GdipSetPenStartCap(Pen, LineCapFlat);
            Gdip()->GdipSetPenEndCap(Pen, LineCapFlat);
            Gdip()->GdipSetPenDashCap197819(Pen, DashCapFlat);
            break;
        case 1:
            Gdip()->GdipSetPenStartCap(Pen, LineCapRound);
            Gdip()->GdipSetPenEndCap(Pen, LineCapRound);
            Gdip()->GdipSetPenDashCap197819(Pen, DashCapRound);
            break;
        case 2:
            Gdip()->GdipSetPenStartCap(Pen, LineCapSquare);
            Gdip()->GdipSetPenEndCap(Pen, LineCapSquare);
            Gdip()->GdipSetPenDashCap197819(Pen, DashCapRound);
            break;
        default:
            break;
    }
    Gdip()->GdipSetPenMiterLimit(Pen, GpREAL(Canvas.MiterLimit()));
    return Pen;
}

GpBrush* TGDIPlusPicassoDevice::CreateGDIPlusBrush() {
    // A pattern that gives no paint (an empty digest) paints nothing.
    if (Canvas.FillPattern() != nullptr) {
        if (Canvas.FillPattern()->FShading && Canvas.HasPatternSpace(false))
            return CreateShadingBrush(Canvas.FillPattern());
        return CreatePatternBrush(Canvas.FillPattern());
    }
    GpSolidFill* Brush = nullptr;
    Gdip()->GdipCreateSolidFill(Canvas.FillARGB(), &Brush);
    return reinterpret_cast<GpBrush*>(Brush);
}

void TGDIPlusPicassoDevice::ApplyGDIPlusClip() {
    if (!Canvas.IsClippingPath()) return;
    if (FPath != nullptr && !Canvas.PathInvalid()) {
        Gdip()->GdipSetClipPath(FGraphics, FPath, CombineModeIntersect);
        // A knock-out object's layer is clipped to its box; the clip the
        // content sets belongs to what lies beneath.
        if (!FMaskLayers.empty() && FMaskLayers.back()->Boxed && !FMaskLayers.back()->Group)
            Gdip()->GdipSetClipPath(FMaskLayers.back()->Saved, FPath, CombineModeIntersect);
    }
    FLastClipRegion = nullptr;
    Canvas.SetClipPending(false);
}

// ---------------------------------------------------------------------------
// Painting

void TPDFPicasso::FillPath() { FDevice->PaintPath(true, false); }

void TPDFPicasso::StrokePath() { FDevice->PaintPath(false, true); }

void TPDFPicasso::StrokeAndFillPath() { FDevice->PaintPath(true, true); }

void TPDFPicasso::NullPath() { FDevice->NullPath(); }

void TPDFPicasso::FillClippingPath() {
    FDevice->ClipAreaPath();
    FillPath();
}

void TPDFPicasso::GetPathBounds(GpRectF* Bounds) { FDevice->GetPathBounds(Bounds); }

// ---------------------------------------------------------------------------
// What the GDI+ model's device keeps, for the canvas's neighbours

GpGraphics* TPDFPicasso::Graphics() const {
    const TGDIPlusPicassoDevice* D = GDIPlusDevice();
    return D != nullptr ? D->Graphics() : nullptr;
}

GpPath* TPDFPicasso::Path() const {
    const TGDIPlusPicassoDevice* D = GDIPlusDevice();
    return D != nullptr ? D->Path() : nullptr;
}

bool TPDFPicasso::GDIPlusCallStartup() const {
    const TGDIPlusPicassoDevice* D = GDIPlusDevice();
    return D != nullptr && D->CalledStartup();
}

int32_t TPDFPicasso::ClipRegionCount() const {
    const TGDIPlusPicassoDevice* D = GDIPlusDevice();
    return D != nullptr ? D->ClipRegionCount() : 0;
}

size_t TPDFPicasso::ClipRegionCapacity() const {
    const TGDIPlusPicassoDevice* D = GDIPlusDevice();
    return D != nullptr ? D->ClipRegionCapacity() : TGDIPlusPicassoDevice::ClipSnapshotBlock;
}

namespace {
const std::vector<GpPointF> NoPoints;
const std::vector<uint8_t> NoPointTypes;
}  // namespace

const std::vector<GpPointF>& TPDFPicasso::CombinedPathPoints() const {
    const TGDIPlusPicassoDevice* D = GDIPlusDevice();
    return D != nullptr ? D->CombinedPathPoints() : NoPoints;
}

const std::vector<uint8_t>& TPDFPicasso::CombinedPathPointTypes() const {
    const TGDIPlusPicassoDevice* D = GDIPlusDevice();
    return D != nullptr ? D->CombinedPathPointTypes() : NoPointTypes;
}

int32_t TPDFPicasso::CombinedPathPointCount() const {
    const TGDIPlusPicassoDevice* D = GDIPlusDevice();
    return D != nullptr ? D->CombinedPathPointCount() : 0;
}

GpBrush* TPDFPicasso::CreatePatternBrush(const TVPLPattern* Pattern, bool Stroke) {
    TGDIPlusPicassoDevice* D = GDIPlusDevice();
    return D != nullptr ? D->CreatePatternBrush(Pattern, Stroke) : nullptr;
}

bool TPDFPicasso::PaintBox(bool Stroke, int32_t& X0, int32_t& Y0, int32_t& W, int32_t& H) {
    TGDIPlusPicassoDevice* D = GDIPlusDevice();
    return D != nullptr && D->PaintBox(Stroke, X0, Y0, W, H);
}

// ---------------------------------------------------------------------------
// The models' set-up, state and paths

// Calls of the optional libraries through the device's canvas.
#define VPL_DEV_CAIRO(Name, ...) \
    if (FCairoDLL && FCairoDLL->Name) FCairoDLL->Name(__VA_ARGS__)
// Only the renderer library's device calls its library.
#define VPL_DEV_KPLR(Name, ...) \
    if (FLibrary && FLibrary->Name) FLibrary->Name(__VA_ARGS__)

bool TPicassoDevice::VisibleClipBounds(double&, double&, double&, double&) const { return false; }

// GDI
bool TGDIPicassoDevice::Ready() const { return FCanvas != nullptr && FCanvas->Handle() != nullptr; }

int32_t TGDIPicassoDevice::PenWidth() const {
    if (!(Canvas.LineWidth() > 0)) return 1;
    const double W = std::nearbyint(std::min(Canvas.LineWidth() * Canvas.TransformScale(), 1.0e6));
    return W >= 1 ? static_cast<int32_t>(W) : 1;
}

void TGDIPicassoDevice::Finish(bool Fill, bool Stroke) {
    if (!Ready()) return;
    if (Canvas.PathInvalid()) {
        AbortPath(FCanvas->Handle());
        return;
    }
    if (Fill) {
        FCanvas->Brush().Color = TColor(Canvas.FillColor() & 0xFFFFFF);
        FCanvas->Brush().Style = bsSolid;
    } else {
        FCanvas->Brush().Style = bsClear;
    }
    if (Stroke) {
        FCanvas->Pen().Color = TColor(Canvas.StrokeColor() & 0xFFFFFF);
        FCanvas->Pen().Width = PenWidth();
        FCanvas->Pen().Style = psSolid;
    } else {
        FCanvas->Pen().Style = psClear;
    }
    HDC Dc = FCanvas->Handle();
    EndPath(Dc);
    if (Fill) SetPolyFillMode(Dc, Canvas.FillMode() == pfWinding ? WINDING : ALTERNATE);
    if (Fill && Stroke)
        ::velmo::StrokeAndFillPath(Dc);
    else if (Fill)
        ::velmo::FillPath(Dc);
    else
        ::velmo::StrokePath(Dc);
}

void TGDIPicassoDevice::BeginPath() {
    if (Ready()) ::velmo::BeginPath(FCanvas->Handle());
}

void TGDIPicassoDevice::MoveTo(double NewX, double NewY) {
    if (Ready())
        MoveToEx(FCanvas->Handle(), RoundCoord(NewX), RoundCoord(NewY), nullptr);
}

void TGDIPicassoDevice::LineTo(double EndX, double EndY) {
    if (Ready())
        ::velmo::LineTo(FCanvas->Handle(), RoundCoord(EndX), RoundCoord(EndY));
}

void TGDIPicassoDevice::CurveTo(double CtAX, double CtAY, double CtBX, double CtBY, double EndX,
                                double EndY) {
    if (Ready()) {
        const POINT Points[3] = {{RoundCoord(CtAX), RoundCoord(CtAY)},
                                 {RoundCoord(CtBX), RoundCoord(CtBY)},
                                 {RoundCoord(EndX), RoundCoord(EndY)}};
        PolyBezierTo(FCanvas->Handle(), Points, 3);
    }
}

void TGDIPicassoDevice::ClosePath() {
    if (Ready()) CloseFigure(FCanvas->Handle());
}

void TGDIPicassoDevice::PaintPath(bool Fill, bool Stroke) { Finish(Fill, Stroke); }

void TGDIPicassoDevice::NullPath() {
    if (Ready()) AbortPath(FCanvas->Handle());
}

// GDI+
TGDIPlusPicassoDevice::TGDIPlusPicassoDevice(TPDFPicasso& Canvas, TPDFGDIPlusTargets Targets)
    : TPicassoDevice(Canvas), FTargets(Targets), FClipRegions(ClipSnapshotBlock, nullptr) {}

TGDIPlusPicassoDevice::~TGDIPlusPicassoDevice() {
    if (FTargets.Metafile.Adapter != nullptr) FTargets.Metafile.Adapter->Release();
    if (FMetafileDC != nullptr) DeleteDC(FMetafileDC);
}

TKVPLGDIPlus* TGDIPlusPicassoDevice::Gdip() const { return Canvas.GDIPlus(); }

bool TGDIPlusPicassoDevice::Startup(bool SuppressBackgroundThread) {
    GdiplusStartupInput Input;
    Input.GdiplusVersion = 1;
    Input.DebugEventCallback = nullptr;
    Input.SuppressBackgroundThread = SuppressBackgroundThread ? -1 : 0;
    Input.SuppressExternalCodecs = 0;
    TGPStatus Status;
    if (!SuppressBackgroundThread) {
        Status = Gdip()->GdiplusStartup(&FToken, &Input, nullptr);
        if (Status == gsOk) FCalledStartup = true;
    } else {
        FStartupOutput = TGdiplusStartupOutput{};
        Status = Gdip()->GdiplusStartup(&FToken, &Input, &FStartupOutput);
        if (Status == gsOk) {
            FCalledStartup = true;
            if (FStartupOutput.NotificationHook == nullptr) {
                FStartupOutput.NotificationUnhook = nullptr;
                Status = gsGenericError;
            } else {
                Status = FStartupOutput.NotificationHook(&FThreadToken);
                if (Status != gsOk) FStartupOutput.NotificationUnhook = nullptr;
            }
        }
    }
    return Status == gsOk;
}

bool TGDIPlusPicassoDevice::StartMetafileRecording(HDC ReferenceDC) {
    // Only the GDI+ set-up records, with its binding loaded.
    const TPDFMetafileInfo& Info = FTargets.Metafile;
    if (!Gdip() || Info.Adapter == nullptr) return false;
    GpRectF Frame;
    Frame.X = 0;
    Frame.Y = 0;
    Frame.Width = static_cast<GpREAL>(Info.Width);
    Frame.Height = static_cast<GpREAL>(Info.Height);
    return Gdip()->GdipRecordMetafileStream(Info.Adapter, ReferenceDC, 4, &Frame, UnitPixel,
                                            nullptr, &FMetafile) == gsOk;
}

bool TGDIPlusPicassoDevice::CreateGraphics() {
    TGPStatus Status = gsGenericError;
    if (FTargets.Metafile.UseMetafile) {
        FMetafileDC = CreateCompatibleDC(nullptr);
        // The reference DC says how the facade records: as EMF+, written by
        // the metafile layer.
        if (FMetafileDC != nullptr) metafile::AttachGpRecording(FMetafileDC);
        StartMetafileRecording(FMetafileDC);
        if (FMetafile != nullptr)
            Status = Gdip()->GdipGetImageGraphicsContext(reinterpret_cast<GpImage*>(FMetafile),
                                                         &FGraphics);
    } else if (FTargets.DeviceContext.UseDeviceContext) {
        Status = Gdip()->GdipCreateFromHDC(FTargets.DeviceContext.TargetDC, &FGraphics);
    } else if (FCanvas != nullptr) {
        HDC Dc = FCanvas->Handle();
        if (Dc != nullptr) Status = Gdip()->GdipCreateFromHDC(Dc, &FGraphics);
    }
    if (Status != gsOk || FGraphics == nullptr) return false;
    SetTextMode();
    Gdip()->GdipSetPageUnit(FGraphics, UnitPixel);
    FPath = nullptr;
    return true;
}

void TGDIPlusPicassoDevice::Abandon() {
    if (Gdip() && Gdip()->GDIPlusStatus == gpReady) {
        DropPenMemo();
        // What the failed set-up made is undone before the library goes.
        if (FGraphics != nullptr) Gdip()->GdipDeleteGraphics(FGraphics);
        if (FMetafile != nullptr) Gdip()->GdipDisposeImage(reinterpret_cast<GpImage*>(FMetafile));
        if (FCalledStartup) {
            if (FStartupOutput.NotificationUnhook != nullptr)
                FStartupOutput.NotificationUnhook(FThreadToken);
            Gdip()->GdiplusShutdown(FToken);
        }
    }
    FMetafile = nullptr;
    if (FMetafileDC != nullptr) DeleteDC(FMetafileDC);
    FMetafileDC = nullptr;
    FCalledStartup = false;
    FStartupOutput = TGdiplusStartupOutput{};
    FGraphics = nullptr;
    FToken = 0;
}

TKVPLGDIPlus* TGDIPlusPicassoDevice::DirectFontGDIPlus() const { return Canvas.GDIPlus(); }

void TGDIPlusPicassoDevice::Release() {
    if (Gdip() && Gdip()->GDIPlusStatus == gpReady) {
        DropPenMemo();
        while (!FMaskLayers.empty()) EndMaskLayer({}, nullptr, 0);
        if (FTargets.Metafile.UseMetafile) {
            if (FMetafile != nullptr)
                Gdip()->GdipDisposeImage(reinterpret_cast<GpImage*>(FMetafile));
            FMetafile = nullptr;
        }
        for (int32_t I = 0; I < FClipRegionCount; ++I)
            if (FClipRegions[size_t(I)] != nullptr)
                Gdip()->GdipDeleteRegion(FClipRegions[size_t(I)]);
        FClipRegionCount = 0;
        if (FPath != nullptr) Gdip()->GdipDeletePath(FPath);
        FPath = nullptr;
        if (FGraphics != nullptr) Gdip()->GdipDeleteGraphics(FGraphics);
        if (FCalledStartup) {
            if (Canvas.Settings().DLLSuppressBackgroundThread &&
                FStartupOutput.NotificationUnhook != nullptr)
                FStartupOutput.NotificationUnhook(FThreadToken);
            Gdip()->GdiplusShutdown(FToken);
        }
    }
    FGraphics = nullptr;
    FToken = 0;
}

double TGDIPlusPicassoDevice::LineWidthFor(double Width) const {
    if (Canvas.Settings().EnhanceThinLines != 0 && Width <= 1.0)
        return static_cast<double>(Canvas.Settings().EnhanceThinLines);
    return Width;
}

void TGDIPlusPicassoDevice::SetFillMode(TPDFFillMode NewMode) {
    if (FPath != nullptr && NewMode != pfUnknown)
        Canvas.GDIPlus()->GdipSetPathFillMode(
            FPath, NewMode == pfWinding ? FillModeWinding : FillModeAlternate);
}

bool TGDIPlusPicassoDevice::GlyphMasksReady(gdiplus::TGpXForm& WorldToDevice, bool& AntiAlias,
                                            bool& HalfPixelCentres) {
    // Only our own facade takes masks.
    if (!Canvas.GDIPlus() || FGraphics == nullptr || Canvas.FillPattern() != nullptr ||
        Canvas.Settings().IsPrinting || Canvas.GDIPlus()->GdipFillPath != &gdiplus::GdipFillPath)
        return false;
    return gdiplus::CoverageClipShapes(FGraphics) &&
           gdiplus::CoverageState(FGraphics, WorldToDevice, AntiAlias, HalfPixelCentres);
}

bool TGDIPlusPicassoDevice::FillGlyphMasks(const std::vector<gdiplus::TGpPlacedCoverage>& Masks,
                                           std::vector<size_t>& Left) {
    if (Canvas.FillPattern() != nullptr || FGraphics == nullptr) return false;
    GpBrush* Brush = CreateGDIPlusBrush();
    if (Brush == nullptr) return false;
    const TGPStatus Status =
        gdiplus::FillCoverages(FGraphics, Brush, Masks.data(), Masks.size(), true, &Left);
    Canvas.GDIPlus()->GdipDeleteBrush(Brush);
    return Status != gsNotImplemented && Status != gsInvalidParameter;
}

// A clip snapshot of this model is the GDI+ region itself.
static TPicassoClip AsClip(GpRegion* Region) { return reinterpret_cast<TPicassoClip>(Region); }

TPicassoClip TGDIPlusPicassoDevice::CurrentClipRegion() {
    if (!FNeedClipRegion) return AsClip(FLastClipRegion);
    FNeedClipRegion = false;
    GpRegion* Region = nullptr;
    if (Canvas.GDIPlus()->GdipCreateRegion(&Region) != gsOk || Region == nullptr) {
        // Without a snapshot the next call tries again.
        FNeedClipRegion = true;
        return nullptr;
    }
    Canvas.GDIPlus()->GdipGetClip(FGraphics, Region);
    FLastClipRegion = Region;
    if (size_t(FClipRegionCount) >= FClipRegions.size())
        FClipRegions.resize(size_t(FClipRegionCount) + 100, nullptr);
    FClipRegions[size_t(FClipRegionCount)] = Region;
    ++FClipRegionCount;
    // The array grows by 100 entries as soon as it is full.
    if (size_t(FClipRegionCount) == FClipRegions.size())
        FClipRegions.resize(FClipRegions.size() + 100, nullptr);
    return AsClip(Region);
}

void TGDIPlusPicassoDevice::SetClipRegion(TPicassoClip Snapshot) {
    GpRegion* ClipRegion = reinterpret_cast<GpRegion*>(Snapshot);
    if (ClipRegion == FLastClipRegion) return;
    FLastClipRegion = ClipRegion;
    Canvas.GDIPlus()->GdipSetClipRegion(FGraphics, ClipRegion, CombineModeReplace);
}

void TGDIPlusPicassoDevice::SetTextMode() {
    if (FGraphics == nullptr) return;
    ApplyTextModeTo(FGraphics);
}

void TGDIPlusPicassoDevice::SetImageMode() {
    if (FGraphics == nullptr || Canvas.Settings().IsPrinting) return;
    if (Canvas.Settings().SmoothImages) {
        Canvas.GDIPlus()->GdipSetSmoothingMode(FGraphics, SmoothingModeHighQuality);
        Canvas.GDIPlus()->GdipSetInterpolationMode(FGraphics, InterpolationModeHighQualityBilinear);
        Canvas.GDIPlus()->GdipSetPixelOffsetMode(FGraphics, PixelOffsetModeHighQuality);
    } else if (Canvas.Settings().Smoothing) {
        Canvas.GDIPlus()->GdipSetSmoothingMode(FGraphics, SmoothingModeNone);
        Canvas.GDIPlus()->GdipSetInterpolationMode(FGraphics, InterpolationModeNearestNeighbor);
        Canvas.GDIPlus()->GdipSetPixelOffsetMode(FGraphics, PixelOffsetModeHalf);
    } else {
        Canvas.GDIPlus()->GdipSetSmoothingMode(FGraphics, SmoothingModeHighQuality);
        Canvas.GDIPlus()->GdipSetInterpolationMode(FGraphics, InterpolationModeBicubic);
        Canvas.GDIPlus()->GdipSetPixelOffsetMode(FGraphics, PixelOffsetModeHighQuality);
    }
    ForceQualitySettings();
}

void TGDIPlusPicassoDevice::SetFastestMode() {
    if (FGraphics == nullptr) return;
    Canvas.GDIPlus()->GdipSetCompositingMode(FGraphics, CompositingModeSourceCopy);
    Canvas.GDIPlus()->GdipSetCompositingQuality(FGraphics, 1);
    Canvas.GDIPlus()->GdipSetSmoothingMode(FGraphics, SmoothingModeNone);
    Canvas.GDIPlus()->GdipSetInterpolationMode(FGraphics, InterpolationModeDefault);
    Canvas.GDIPlus()->GdipSetPixelOffsetMode(FGraphics, PixelOffsetModeHighSpeed);
}

void TGDIPlusPicassoDevice::BeginPath() {
    if (Canvas.PathCombineMode() == cmCombinePaths) {
        DeleteGDIPlusPath();
        FCombinedPathPoints.assign(32, GpPointF{});
        FCombinedPathPointTypes.assign(32, 0);
        FCombinedPathPointCount = 0;
    } else {
        // A path begun twice without painting is replaced, not kept.
        DeleteGDIPlusPath();
        Canvas.GDIPlus()->GdipCreatePath(
            Canvas.FillMode() == pfWinding ? FillModeWinding : FillModeAlternate, &FPath);
    }
}

void TGDIPlusPicassoDevice::MoveTo(double NewX, double NewY) {
    if (Canvas.PathCombineMode() == cmCombinePaths)
        AppendCombinedPoint(NewX, NewY, PathPointTypeStart);
    else if (FPath != nullptr)
        Canvas.GDIPlus()->GdipStartPathFigure(FPath);
}

void TGDIPlusPicassoDevice::LineTo(double EndX, double EndY) {
    if (Canvas.PathCombineMode() == cmCombinePaths)
        AppendCombinedPoint(EndX, EndY, PathPointTypeLine);
    else if (FPath != nullptr)
        Canvas.GDIPlus()->GdipAddPathLine(FPath, GpREAL(Canvas.CurrentX()),
                                          GpREAL(Canvas.CurrentY()), GpREAL(EndX), GpREAL(EndY));
}

void TGDIPlusPicassoDevice::CurveTo(double CtAX, double CtAY, double CtBX, double CtBY, double EndX,
                                    double EndY) {
    if (Canvas.PathCombineMode() == cmCombinePaths) {
        AppendCombinedPoint(CtAX, CtAY, PathPointTypeBezier);
        AppendCombinedPoint(CtBX, CtBY, PathPointTypeBezier);
        AppendCombinedPoint(EndX, EndY, PathPointTypeBezier);
    } else if (FPath != nullptr) {
        Canvas.GDIPlus()->GdipAddPathBezier(FPath, GpREAL(Canvas.CurrentX()),
                                            GpREAL(Canvas.CurrentY()), GpREAL(CtAX), GpREAL(CtAY),
                                            GpREAL(CtBX), GpREAL(CtBY), GpREAL(EndX), GpREAL(EndY));
    }
}

void TGDIPlusPicassoDevice::ClosePath() {
    if (Canvas.PathCombineMode() == cmCombinePaths) {
        if (FCombinedPathPointCount > 0)
            FCombinedPathPointTypes[size_t(FCombinedPathPointCount - 1)] |=
                PathPointTypeCloseSubpath;
    } else if (FPath != nullptr) {
        Canvas.GDIPlus()->GdipClosePathFigure(FPath);
    }
}

void TGDIPlusPicassoDevice::MarkClip() {
    Canvas.SetClipPending(true);
    FNeedClipRegion = true;
}

void TGDIPlusPicassoDevice::PaintPath(bool Fill, bool Stroke) {
    PrepareGDIPlusPath();
    GpPen* Pen = nullptr;
    GpBrush* Brush = nullptr;
    if (FPath != nullptr && !Canvas.PathInvalid()) {
        if (Stroke) Pen = CreateGDIPlusPen();
        if (Fill && !FillPlacedCellInBands()) {
            Brush = CreateGDIPlusBrush();
            if (Brush != nullptr) GDIPlusFillWith(Brush);
        }
        if (Pen != nullptr) Canvas.GDIPlus()->GdipDrawPath(FGraphics, Pen, FPath);
    }
    ApplyGDIPlusClip();
    if (Pen != nullptr && Pen != FPenMemo.Pen) Canvas.GDIPlus()->GdipDeletePen(Pen);
    if (Brush != nullptr) Canvas.GDIPlus()->GdipDeleteBrush(Brush);
    DeleteGDIPlusPath();
}

void TGDIPlusPicassoDevice::NullPath() {
    // A combined path exists only as points until it is prepared.
    if (FPath != nullptr ||
        (Canvas.PathCombineMode() == cmCombinePaths && FCombinedPathPointCount > 0)) {
        PrepareGDIPlusPath();
        if (Canvas.IsClippingPath()) {
            if (Canvas.Settings().ProcessNullPath && Canvas.ValidPath() && FPath != nullptr &&
                !Canvas.PathInvalid())
                Canvas.GDIPlus()->GdipSetClipPath(FGraphics, FPath, CombineModeIntersect);
            FLastClipRegion = nullptr;
        }
        DeleteGDIPlusPath();
    }
    // A clipping request without a path must not wait for the next
    // path.
    Canvas.SetClipPending(false);
}

void TGDIPlusPicassoDevice::ClipAreaPath() {
    GpRectF R;
    Canvas.GDIPlus()->GdipGetVisibleClipBounds(FGraphics, &R);
    DeleteGDIPlusPath();
    FCombinedPathPointCount = 0;
    Canvas.SetPathInvalid(false);
    Canvas.GDIPlus()->GdipCreatePath(FillModeWinding, &FPath);
    if (FPath != nullptr) {
        Canvas.GDIPlus()->GdipStartPathFigure(FPath);
        Canvas.GDIPlus()->GdipAddPathLine(FPath, R.X, R.Y, R.X + R.Width, R.Y);
        Canvas.GDIPlus()->GdipAddPathLine(FPath, R.X + R.Width, R.Y, R.X + R.Width, R.Y + R.Height);
        Canvas.GDIPlus()->GdipAddPathLine(FPath, R.X + R.Width, R.Y + R.Height, R.X,
                                          R.Y + R.Height);
        Canvas.GDIPlus()->GdipClosePathFigure(FPath);
    }
}

void TGDIPlusPicassoDevice::GetPathBounds(GpRectF* Bounds) {
    if (FPath == nullptr || Bounds == nullptr) return;
    Canvas.GDIPlus()->GdipGetPathWorldBounds(FPath, Bounds, nullptr, nullptr);
    Bounds->X -= GpREAL(Canvas.LineWidth());
    Bounds->Y -= GpREAL(Canvas.LineWidth());
    Bounds->Width += GpREAL(2 * Canvas.LineWidth());
    Bounds->Height += GpREAL(2 * Canvas.LineWidth());
}

// cairo
void TCairoPicassoDevice::Attach(std::unique_ptr<TCairoDLL> Library, HDC TargetDC,
                                 bool EraseBackground) {
    FCairoDLL = std::move(Library);
    if (FCairoDLL->cairo_win32_surface_create != nullptr)
        FCairoSurface = FCairoDLL->cairo_win32_surface_create(TargetDC);
    if (FCairoDLL->cairo_create != nullptr && FCairoSurface != nullptr)
        FCairoHandle = FCairoDLL->cairo_create(FCairoSurface);
    if (EraseBackground && FCairoHandle != nullptr) {
        VPL_DEV_CAIRO(cairo_set_source_rgba, FCairoHandle, 1, 1, 1, 1);
        VPL_DEV_CAIRO(cairo_paint, FCairoHandle);
    }
}

void TCairoPicassoDevice::Release() {
    VPL_DEV_CAIRO(cairo_destroy, FCairoHandle);
    VPL_DEV_CAIRO(cairo_surface_destroy, FCairoSurface);
    FCairoHandle = nullptr;
    FCairoSurface = nullptr;
    FCairoDLL.reset();
}

void TCairoPicassoDevice::SetFillMode(TPDFFillMode NewMode) {
    if (NewMode != pfUnknown)
        VPL_DEV_CAIRO(cairo_set_fill_rule, FCairoHandle,
                      NewMode == pfWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
}

void TCairoPicassoDevice::SaveState() { VPL_DEV_CAIRO(cairo_save, FCairoHandle); }

void TCairoPicassoDevice::RestoreState() { VPL_DEV_CAIRO(cairo_restore, FCairoHandle); }

void TCairoPicassoDevice::BeginPath() {
    VPL_DEV_CAIRO(
        cairo_set_fill_rule, FCairoHandle,
        Canvas.FillMode() == pfWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    VPL_DEV_CAIRO(cairo_new_path, FCairoHandle);
    if (FCairoHasBackdrop) VPL_DEV_CAIRO(cairo_new_path, FCairoPunchContext);
}

void TCairoPicassoDevice::MoveTo(double NewX, double NewY) {
    VPL_DEV_CAIRO(cairo_move_to, FCairoHandle, NewX, NewY);
    if (FCairoHasBackdrop)
        VPL_DEV_CAIRO(cairo_move_to, FCairoPunchContext, NewX, NewY);
}

void TCairoPicassoDevice::LineTo(double EndX, double EndY) {
    VPL_DEV_CAIRO(cairo_line_to, FCairoHandle, EndX, EndY);
    if (FCairoHasBackdrop)
        VPL_DEV_CAIRO(cairo_line_to, FCairoPunchContext, EndX, EndY);
}

void TCairoPicassoDevice::CurveTo(double CtAX, double CtAY, double CtBX, double CtBY, double EndX,
                                  double EndY) {
    VPL_DEV_CAIRO(cairo_curve_to, FCairoHandle, CtAX, CtAY, CtBX, CtBY, EndX, EndY);
    if (FCairoHasBackdrop)
        VPL_DEV_CAIRO(cairo_curve_to, FCairoPunchContext, CtAX, CtAY, CtBX, CtBY, EndX,
                      EndY);
}

void TCairoPicassoDevice::ClosePath() {
    VPL_DEV_CAIRO(cairo_close_path, FCairoHandle);
    if (FCairoHasBackdrop) VPL_DEV_CAIRO(cairo_close_path, FCairoPunchContext);
}

void TCairoPicassoDevice::MarkClip() { Canvas.SetClipPending(true); }

bool TCairoPicassoDevice::DropInvalidPath() {
    if (!Canvas.PathInvalid()) return false;
    VPL_DEV_CAIRO(cairo_new_path, FCairoHandle);
    Canvas.SetClipPending(false);
    return true;
}

void TCairoPicassoDevice::StrokeAndClip() {
    CairoSource(true);
    VPL_DEV_CAIRO(cairo_set_line_width, FCairoHandle, CairoLineWidth());
    if (Canvas.IsClippingPath()) {
        VPL_DEV_CAIRO(cairo_stroke_preserve, FCairoHandle);
        VPL_DEV_CAIRO(cairo_clip, FCairoHandle);
        Canvas.SetClipPending(false);
    } else {
        VPL_DEV_CAIRO(cairo_stroke, FCairoHandle);
    }
}

void TCairoPicassoDevice::PaintPath(bool Fill, bool Stroke) {
    if (DropInvalidPath()) return;
    CairoKnockOut(Fill, Stroke);
    if (!Stroke) {
        VPL_DEV_CAIRO(cairo_set_operator, FCairoHandle,
                      TCairoDLL::GetBlendMode(Canvas.BlendMode()));
        CairoSource(false);
        if (Canvas.IsClippingPath()) {
            VPL_DEV_CAIRO(cairo_fill_preserve, FCairoHandle);
            VPL_DEV_CAIRO(cairo_clip, FCairoHandle);
            Canvas.SetClipPending(false);
        } else if (FCairoDLL && FCairoDLL->cairo_status &&
                   FCairoDLL->cairo_status(FCairoHandle) == CAIRO_STATUS_SUCCESS) {
            VPL_DEV_CAIRO(cairo_fill, FCairoHandle);
        }
        return;
    }
    if (Fill) {
        VPL_DEV_CAIRO(cairo_set_operator, FCairoHandle,
                      TCairoDLL::GetBlendMode(Canvas.BlendMode()));
        CairoSource(false);
        VPL_DEV_CAIRO(cairo_fill_preserve, FCairoHandle);
    }
    StrokeAndClip();
}

void TCairoPicassoDevice::NullPath() {
    if (Canvas.IsClippingPath() && !Canvas.PathInvalid()) {
        VPL_DEV_CAIRO(cairo_clip, FCairoHandle);
    } else {
        VPL_DEV_CAIRO(cairo_new_path, FCairoHandle);
    }
    Canvas.SetClipPending(false);
}

void TCairoPicassoDevice::ClipAreaPath() {
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    VPL_DEV_CAIRO(cairo_clip_extents, FCairoHandle, &X1, &Y1, &X2, &Y2);
    VPL_DEV_CAIRO(cairo_new_path, FCairoHandle);
    VPL_DEV_CAIRO(cairo_move_to, FCairoHandle, X1, Y1);
    VPL_DEV_CAIRO(cairo_line_to, FCairoHandle, X2, Y1);
    VPL_DEV_CAIRO(cairo_line_to, FCairoHandle, X2, Y2);
    VPL_DEV_CAIRO(cairo_line_to, FCairoHandle, X1, Y2);
    VPL_DEV_CAIRO(cairo_close_path, FCairoHandle);
    if (FCairoHasBackdrop && FCairoPunchContext != nullptr) {
        VPL_DEV_CAIRO(cairo_new_path, FCairoPunchContext);
        VPL_DEV_CAIRO(cairo_rectangle, FCairoPunchContext, X1, Y1, X2 - X1, Y2 - Y1);
    }
    Canvas.SetPathInvalid(false);
}

// The renderer library
void TRendererPicassoDevice::Attach(std::unique_ptr<TKorbexPDFLibraryKPLR> Library,
                                    PKPLR_renderer_t Handle) {
    FLibrary = std::move(Library);
    FHandle = Handle;
}

void TRendererPicassoDevice::Release() {
    VPL_DEV_KPLR(KPLR_renderer_destroy, FHandle);
    FHandle = nullptr;
    FLibrary.reset();
}

void TRendererPicassoDevice::Prepare() {
    VPL_DEV_KPLR(KPLR_gState_init, FHandle);
    const TPDFXForm& T = Canvas.CurrentXForm();
    VPL_DEV_KPLR(KPLR_set_matrix, FHandle, T.eM11, T.eM12, T.eM21, T.eM22, T.eDx, T.eDy);
}

void TRendererPicassoDevice::FinishToDC(HDC TargetDC) {
    Canvas.ReleasePrivateGDIPlus();
    VPL_DEV_KPLR(KPLR_renderer_draw_to_DC, FHandle, TargetDC, 0, 0, 32);
}

void TRendererPicassoDevice::FinishToMemory(void* Target, int32_t Width, int32_t Height,
                                            int32_t BitsPerPixel) {
    Canvas.ReleasePrivateGDIPlus();
    VPL_DEV_KPLR(KPLR_renderer_draw_to_memory, FHandle,
                 static_cast<uint8_t*>(Target), Width, Height, BitsPerPixel);
}

void TRendererPicassoDevice::SetFillMode(TPDFFillMode NewMode) {
    if (NewMode != pfUnknown)
        VPL_DEV_KPLR(KPLR_set_fill_rule, FHandle,
                     NewMode == pfWinding ? KPLR_FILL_RULE_WINDING : KPLR_FILL_RULE_EVEN_ODD);
}

void TRendererPicassoDevice::SaveState() { VPL_DEV_KPLR(KPLR_save, FHandle); }

void TRendererPicassoDevice::RestoreState() { VPL_DEV_KPLR(KPLR_restore, FHandle); }

void TRendererPicassoDevice::SetPageMatrix(const TPDFXForm& MR) {
    VPL_DEV_KPLR(KPLR_set_page_matrix, FHandle, MR.eM11, MR.eM12, MR.eM21, MR.eM22,
                 MR.eDx, MR.eDy);
}

void TRendererPicassoDevice::BeginPath() {
    VPL_DEV_KPLR(KPLR_set_fill_rule, FHandle,
                 Canvas.FillMode() == pfWinding ? KPLR_FILL_RULE_WINDING : KPLR_FILL_RULE_EVEN_ODD);
    VPL_DEV_KPLR(KPLR_new_path, FHandle);
}

void TRendererPicassoDevice::MoveTo(double NewX, double NewY) {
    VPL_DEV_KPLR(KPLR_move_to, FHandle, NewX, NewY);
}

void TRendererPicassoDevice::LineTo(double EndX, double EndY) {
    VPL_DEV_KPLR(KPLR_line_to, FHandle, EndX, EndY);
}

void TRendererPicassoDevice::CurveTo(double CtAX, double CtAY, double CtBX, double CtBY,
                                     double EndX, double EndY) {
    VPL_DEV_KPLR(KPLR_curve_to, FHandle, CtAX, CtAY, CtBX, CtBY, EndX, EndY);
}

void TRendererPicassoDevice::ClosePath() { VPL_DEV_KPLR(KPLR_close_path, FHandle); }

void TRendererPicassoDevice::MarkClip() { Canvas.SetClipPending(true); }

void TRendererPicassoDevice::SetupStroke() {
    if (Canvas.LineCapStyle() >= 0 && Canvas.LineCapStyle() <= 2)
        VPL_DEV_KPLR(KPLR_set_line_cap, FHandle,
                     KPLR_line_cap_t(Canvas.LineCapStyle()));
    if (Canvas.LineJoinStyle() >= 0 && Canvas.LineJoinStyle() <= 2)
        VPL_DEV_KPLR(KPLR_set_line_join, FHandle,
                     KPLR_line_join_t(Canvas.LineJoinStyle()));
    VPL_DEV_KPLR(KPLR_set_line_width, FHandle, Canvas.LineWidth());
    VPL_DEV_KPLR(KPLR_set_miter_limit, FHandle, Canvas.MiterLimit());
    VPL_DEV_KPLR(KPLR_set_dash, FHandle, Canvas.LineDashDoubleArray().data(),
                 int32_t(Canvas.LineDashDoubleArray().size()), Canvas.LineDashDoublePhase());
}

void TRendererPicassoDevice::PaintPath(bool Fill, bool Stroke) {
    if (Canvas.PathInvalid()) {
        VPL_DEV_KPLR(KPLR_clear_path, FHandle);
        Canvas.SetClipPending(false);
        return;
    }
    Prepare();
    if (Fill && Stroke) {
        VPL_DEV_KPLR(KPLR_set_operator, FHandle,
                     TKorbexPDFLibraryKPLR::GetBlendMode(Canvas.BlendMode()));
        Source(false);
        VPL_DEV_KPLR(KPLR_set_fill_alpha, FHandle, Canvas.FillAlpha());
        Source(true);
        VPL_DEV_KPLR(KPLR_set_stroke_alpha, FHandle, Canvas.StrokeAlpha());
    } else if (Fill) {
        VPL_DEV_KPLR(KPLR_set_fill_alpha, FHandle, Canvas.FillAlpha());
        VPL_DEV_KPLR(KPLR_set_operator, FHandle,
                     TKorbexPDFLibraryKPLR::GetBlendMode(Canvas.BlendMode()));
        Source(false);
    } else {
        VPL_DEV_KPLR(KPLR_set_stroke_alpha, FHandle, Canvas.StrokeAlpha());
        VPL_DEV_KPLR(KPLR_set_operator, FHandle,
                     TKorbexPDFLibraryKPLR::GetBlendMode(Canvas.BlendMode()));
        Source(true);
    }
    if (Stroke) SetupStroke();
    if (Fill && Stroke) {
        VPL_DEV_KPLR(KPLR_stroke_and_fill_path, FHandle);
    } else if (Fill) {
        VPL_DEV_KPLR(KPLR_fill_path, FHandle);
    } else {
        VPL_DEV_KPLR(KPLR_stroke_path, FHandle);
    }
    if (Canvas.IsClippingPath()) {
        VPL_DEV_KPLR(KPLR_set_clip, FHandle);
        Canvas.SetClipPending(false);
    }
    VPL_DEV_KPLR(KPLR_clear_path, FHandle);
}

void TRendererPicassoDevice::NullPath() {
    if (Canvas.IsClippingPath() && !Canvas.PathInvalid()) {
        Prepare();
        VPL_DEV_KPLR(KPLR_set_clip, FHandle);
        VPL_DEV_KPLR(KPLR_clear_path, FHandle);
    } else {
        VPL_DEV_KPLR(KPLR_new_path, FHandle);
    }
    Canvas.SetClipPending(false);
}

}  // namespace velmo
