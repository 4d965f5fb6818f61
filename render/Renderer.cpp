// The renderer's life cycle, targets, caches, look-ups and page geometry.
#include "render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/StringHelpers.h"
#include "document/ImageServices.h"
#include "document/PageServices.h"
#include "document/PatternBase.h"
#include "fonts/FontCollection.h"
#include "platform/gdi/CairoLibrary.h"
#include "platform/gdi/PixmanLibrary.h"
#include "platform/gdi/DC.h"
#include "platform/metafile/MetafileReader.h"
#include "platform/metafile/MetafileRecorder.h"
#include "platform/gdiplus/GdiPlusFlat.h"
#include "render/ContentRun.h"
#include "render/ImageDrawing.h"
#include "render/PageDevice.h"
#include "render/ImageList.h"
#include "render/MetafilePattern.h"
#include "render/PageTIFFWriters.h"
#include "core/ScopeGuard.h"

namespace velmo {

// ---------------------------------------------------------------------------
// Nesting guard

bool TPDFRenderNesting::Enter(const void* Key) {
    if (FDepth >= MaxDepth) return false;
    if (Key != nullptr && !FActive.insert(Key).second) return false;
    ++FDepth;
    return true;
}

void TPDFRenderNesting::Leave(const void* Key) {
    if (Key != nullptr) FActive.erase(Key);
    if (FDepth > 0) --FDepth;
}

// ---------------------------------------------------------------------------
// The device canvas behind the device-family operations.

namespace {

class TPicassoRenderCanvas : public TPDFRenderCanvas {
public:
    explicit TPicassoRenderCanvas(TPDFPicasso* P) : FP(P) {}
    void BeginPath() override { FP->BeginPath(); }
    void MoveTo(double X, double Y) override { FP->MoveTo(X, Y); }
    void AddLineToPath(double X, double Y) override { FP->AddLineToPath(X, Y); }
    void AddBezierToPath(double X1, double Y1, double X2, double Y2, double X3,
                         double Y3) override {
        FP->AddBezierToPath(X1, Y1, X2, Y2, X3, Y3);
    }
    void ClosePath() override { FP->ClosePath(); }
    void StrokePath() override { FP->StrokePath(); }
    void FillPath() override { FP->FillPath(); }
    void StrokeAndFillPath() override { FP->StrokeAndFillPath(); }
    void NullPath() override { FP->NullPath(); }
    void SetClippingPath(TPDFFillMode Mode) override { FP->SetClippingPath(Mode); }
    void FillClippingPath() override { FP->FillClippingPath(); }
    void SetFillColor(uint32_t C) override { FP->SetFillColor(C); }
    void SetStrokeColor(uint32_t C) override { FP->SetStrokeColor(C); }
    void SetFillAlpha(double A) override { FP->SetFillAlpha(A); }
    void SetStrokeAlpha(double A) override { FP->SetStrokeAlpha(A); }
    void SetFillMode(TPDFFillMode M) override { FP->SetFillMode(M); }
    void SetLineWidth(double W) override { FP->SetLineWidth(W); }
    void SetLineDash(const TGPDashArray& D, double Phase) override { FP->SetLineDash(D, Phase); }
    void SetLineCapStyle(int32_t S) override { FP->SetLineCapStyle(S); }
    void SetLineJoinStyle(int32_t S) override { FP->SetLineJoinStyle(S); }
    void SetMiterLimit(double L) override { FP->SetMiterLimit(L); }
    void SetCurrentXForm(const TPDFXForm& M) override { FP->SetCurrentXForm(M); }
    void SetFillPattern(const TVPLPattern* P, const TPDFXForm& M, bool ForShading) override {
        FP->SetFillPattern(P, M, ForShading);
    }
    void SetStrokePattern(const TVPLPattern* P, const TPDFXForm& M) override {
        FP->SetStrokePattern(P, M);
    }
    TPicassoClip SaveClip() override { return FP->GetCurrentClipRegion(); }
    void RestoreClip(TPicassoClip R) override {
        // No snapshot (a Q without its q, or no snapshot could be taken):
        // the clip stays as it is.
        if (R != nullptr) FP->SetClippingRegion(R);
    }

private:
    TPDFPicasso* FP;
};

TPDFXForm Mul(const TPDFXForm& A, const TPDFXForm& B) {
    TPDFXForm R;
    MultiplyXForm(R, A, B);
    return R;
}

}  // namespace

// ---------------------------------------------------------------------------
// Life cycle

namespace {

// Fonts drawn directly hold objects of the canvas they were drawn on: they
// are freed before that canvas goes.
void ReleaseDirectFonts(TPDFFontCollectionBase* Col) {
    auto* Fonts = dynamic_cast<TPDFFontCollection*>(Col);
    if (Fonts == nullptr || !Fonts->FDirectFonts) return;
    for (size_t I = 0; I < Fonts->FontDataCount(); ++I)
        if (TPDFFontCollectionData* E = Fonts->FontData(I); E && E->Rasterizer)
            E->Rasterizer->ReleaseDirectFont();
}

}  // namespace

TPDFRenderer::TPDFRenderer(TPDFFontCollectionBase* FontCollection,
                           std::shared_ptr<const TPDFRenderServices> Services)
    : TPDFRendererBase(FontCollection),
      FMetafile(std::make_unique<TMetafile>()),
      FEPS(std::make_unique<TPDFEPSExport>()),
      FColorManager(std::make_unique<TPDFSimpleColorManager>()),
      FNesting(std::make_shared<TPDFRenderNesting>()) {
    FRenderServices = std::move(Services);
    FOwnedFunnel = NewTextFunnel(FRenderServices.get());
    FFunnel = FOwnedFunnel.get();
    InitGDIPlusSettings(FGDIPlusSettings);
    // A glyph drawn on one page is not rasterized again on the next.
    if (TPDFFontCollection* Col = Fonts()) {
        if (!Col->FGlyphMasks) Col->FGlyphMasks = std::make_shared<TGlyphCache>();
        FGlyphCache = Col->FGlyphMasks;
    } else {
        FGlyphCache = std::make_shared<TGlyphCache>();
    }
}

TPDFRenderer::~TPDFRenderer() {
    Picasso.reset();
    ClearCachedResources();
    FTotalImageCollectionSize = 0;
}

void TPDFRenderer::SetEPS(std::unique_ptr<TPDFEPSExport> Writer) {
    FEPS = Writer ? std::move(Writer) : std::make_unique<TPDFEPSExport>();
}

void TPDFRenderer::SetTextFunnel(TPDFTextFunnelBase* Value) {
    if (FFunnel == nullptr) return;
    if (!FExternalFunnel) FOwnedFunnel.reset();
    FFunnel = Value;
    FExternalFunnel = true;
}

std::unique_ptr<TObject> TPDFRenderer::FunnelTextList() {
    if (!FFunnel) return nullptr;
    return std::unique_ptr<TObject>(FFunnel->GetTextList().release());
}

std::u16string TPDFRenderer::FunnelCSV() { return FFunnel ? FFunnel->GetCSV() : std::u16string(); }

std::u16string TPDFRenderer::FunnelRawText() {
    return FFunnel ? FFunnel->GetRawText() : std::u16string();
}

std::u16string TPDFRenderer::FunnelTextLines() {
    if (!FFunnel) return {};
    FFunnel->SetTokenAdjacency();
    return FFunnel->CreateTextLines();
}

void TPDFRenderer::ClearCachedResources() {
    FSeparationColors.clear();
    FLabColors.clear();
    FDeviceNColors.clear();
    FIndexedColors.clear();
    FImageCollection.clear();
    FPatternIndex.clear();
    FShadingDigests.clear();
    FTileIndex.clear();
    FTileShapes.clear();
    FTileCachePixels = 0;
    FPatterns.clear();
    if (FCellParts) FCellParts->Clear();
    FRecentMasks.Clear();
    FColorSpaceByArray.clear();
}

// ---------------------------------------------------------------------------
// Caches

TPDFImageDecoderBase* TPDFRenderer::FindCachedImage(const TPDFStructure* Structure, int32_t ObjNum,
                                                    int32_t GenNum, int32_t DecodeMode) const {
    const int64_t Hash = int64_t(uint64_t(uint32_t(ObjNum)) << 32) + GenNum;
    for (const TPDFDecodedImage& E : FImageCollection)
        if (E.Structure == Structure && E.Hash == Hash && E.DecodeMode == DecodeMode)
            return E.ID.get();
    return nullptr;
}

void TPDFRenderer::TrimImageCache() {
    int64_t Total = 0;
    for (const TPDFDecodedImage& E : FImageCollection)
        if (E.ID) Total += E.ID->ImageDataSize();
    if (Total > 100000000 || FImageCollection.size() > 100) {
        FImageCollection.clear();
        Total = 0;
    }
    FTotalImageCollectionSize = uint32_t(std::min<int64_t>(Total, UINT32_MAX));
}

// ---------------------------------------------------------------------------
// Look-ups

TPDFObject* TPDFRenderer::FindObject(TPDFIndRef* Ref) {
    if (Ref == nullptr) return nullptr;
    if (OnFindObject) return OnFindObject(Ref);
    return Ref->Obj();
}

TPDFObject* TPDFRenderer::FindInheritedValue(TPDFDictionary* Dict, std::string_view Key) {
    std::unordered_set<const TPDFDictionary*> Seen;
    while (Dict != nullptr) {
        // A /Parent chain that comes back to a dictionary already seen ends
        // the look-up: the value counts as absent.
        if (!Seen.insert(Dict).second) return nullptr;
        TPDFObject* V = Dict->FindValueByKeyName(Key, false);
        if (auto* R = ObjAs<TPDFIndRef>(V)) V = FindObject(R);
        if (V != nullptr) return V;
        TPDFObject* P = Dict->FindValueByKeyName("Parent", false);
        if (auto* R = ObjAs<TPDFIndRef>(P)) P = FindObject(R);
        Dict = ObjAs<TPDFDictionary>(P);
    }
    return nullptr;
}

bool TPDFRenderer::GetPageBox(std::string_view Name, double& Left, double& Bottom, double& Right,
                              double& Top) {
    TPDFObject* V = FindInheritedValue(FPageDict, Name);
    if (V == nullptr) {
        if (Name == "CropBox") {
            V = FindInheritedValue(FPageDict, "MediaBox");
        } else if (Name != "MediaBox") {
            V = FindInheritedValue(FPageDict, "CropBox");
            if (V == nullptr) V = FindInheritedValue(FPageDict, "MediaBox");
        }
    }
    auto* A = ObjAs<TPDFArray>(V);
    if (A == nullptr || A->Count() < 4) return false;
    double Box[4];
    for (int32_t I = 0; I < A->Count(); ++I) {
        TPDFObject* It = A->GetItem(I);
        if (auto* R = ObjAs<TPDFIndRef>(It)) It = FindObject(R);
        auto* N = ObjAs<TPDFNumeric>(It);
        if (N == nullptr || !std::isfinite(N->FValue)) return false;
        if (I < 4) Box[I] = N->FValue;
    }
    Left = std::min(Box[0], Box[2]);
    Right = std::max(Box[0], Box[2]);
    Bottom = std::min(Box[1], Box[3]);
    Top = std::max(Box[1], Box[3]);
    return true;
}

int32_t TPDFRenderer::ObjectToID(const void* Item) {
    if (Item == nullptr) return 0;
    auto [It, Added] = FIntCastIndex.try_emplace(Item, int32_t(FIntCasts.size()));
    if (Added) FIntCasts.push_back(Item);
    return kIDBase + It->second;
}

const void* TPDFRenderer::IDToObject(int32_t ID) const {
    if ((ID & kIDBase) != kIDBase) return nullptr;
    const size_t Index = size_t(ID & 0x07FFFFFF);
    return Index < FIntCasts.size() ? FIntCasts[Index] : nullptr;
}

TPDFXForm TPDFRenderer::MakeXForm(double M11, double M12, double M21, double M22, double Dx,
                                  double Dy) {
    return TPDFXForm{M11, M12, M21, M22, Dx, Dy};
}

void TPDFRenderer::PointToDevice(const TPDFDoublePoint& P, TPDFDoublePoint& R) const {
    TransformPoint(CanvasMat, P, R);
}

void TPDFRenderer::AppendNumber(std::string& S, double Value) {
    S += FormatNumber(Value, 3);
    S += ' ';
}

TPDFPageDevice& TPDFRenderer::PageDevice() {
    if (!FPageDevice || FPageDeviceFor != FDestination) {
        FPageDevice = NewPageDevice(FDestination);
        FPageDeviceFor = FDestination;
    }
    return *FPageDevice;
}

TPDFRenderCanvas* TPDFRenderer::Device() {
    if (FCanvasRecorder != nullptr) return FCanvasRecorder;
    if (!FPicassoDevice && Picasso)
        FPicassoDevice = std::make_unique<TPicassoRenderCanvas>(Picasso.get());
    return FPicassoDevice.get();
}

// ---------------------------------------------------------------------------
// Device size

bool TPDFRenderer::DeviceSize(double W, double H, int32_t& PW, int32_t& PH) {
    const double FW = W * FDPI / 72, FH = H * FDPI / 72;
    if (!std::isfinite(FDPI) || FDPI < 0 || !std::isfinite(FW) || !std::isfinite(FH) || !(FW > 0) ||
        !(FH > 0)) {
        FailDevice("Invalid page size or resolution");
        return false;
    }
    if (!PixelSize(W, H, FDPI, PW, PH)) {
        FailDevice("Page too large to render at this resolution");
        return false;
    }
    return true;
}

bool TPDFRenderer::PixelSize(double W, double H, double DPI, int32_t& PW, int32_t& PH) {
    const double FW = W * DPI / 72, FH = H * DPI / 72;
    if (!std::isfinite(DPI) || DPI < 0 || !std::isfinite(FW) || !std::isfinite(FH) || !(FW > 0) ||
        !(FH > 0))
        return false;
    double RW = std::nearbyint(FW), RH = std::nearbyint(FH);
    if (RW * 72 < W * DPI) RW += 1;
    if (RH * 72 < H * DPI) RH += 1;
    if (RW < 1) RW = 1;
    if (RH < 1) RH = 1;
    if (RW > kMaxDeviceSide || RH > kMaxDeviceSide || RW * RH > double(TBitmap::MaxPixels))
        return false;
    PW = int32_t(RW);
    PH = int32_t(RH);
    return true;
}

void TPDFRenderer::FailDevice(const std::string& Reason) {
    FBitmap.SetSize(1, 1);
    RECT R;
    R.right = 1;
    R.bottom = 1;
    FBitmap.Canvas().Brush().Color = 0xFFFFFF;
    FBitmap.Canvas().Brush().Style = bsSolid;
    FBitmap.Canvas().FillRect(R);
    FMaxX = FMaxY = 1;
    FErrorDesc = Reason;
    FDeviceFailed = true;
    NoteDiagnostic(Diagnostics(), ekLimit, Reason);
}

// ---------------------------------------------------------------------------
// Render

void TPDFRenderer::Render() {
    TPDFPageDevice& Device = PageDevice();
    if (Device.NeedsRendererLibrary() && FKPLRFileName.empty()) return;
    // Another thread may read the bitmap only between renders.
    TCanvasLock Hold(FBitmap.Canvas());
    FUseInitialState = false;
    FDirectFonts.clear();
    FErrorDesc.clear();
    FDeviceFailed = false;
    FColorManager->SetFixedGamma(FGDIPlusSettings.UseGammaCorrection);
    // The fonts learn whether this pass extracts text, and whether installed
    // fonts are drawn directly (once asked for, for good).
    if (auto* Fonts = dynamic_cast<TPDFFontCollection*>(FFontCol)) {
        Fonts->FUsingTextFunnel = Device.ExtractsText();
        if (FGDIPlusSettings.DirectFonts) Fonts->FDirectFonts = true;
    }
    if (FDPI == 0) FDPI = 1;
    if (!std::isfinite(FDPI) || FDPI < 0) {
        FailDevice("Invalid resolution");
        return;
    }

    // Page geometry.
    double L = 0, B = 0, R = 612, T = 792;
    double ML = 0, MB = 0, MR = 612, MT = 792;
    static constexpr std::string_view kBoxes[] = {"MediaBox", "CropBox", "BleedBox", "TrimBox",
                                                  "ArtBox"};
    const int32_t Sel = std::clamp(FCropType, 1, 5);
    GetPageBox(kBoxes[Sel - 1], L, B, R, T);
    GetPageBox("MediaBox", ML, MB, MR, MT);
    // A box without area cannot be drawn: a media box of zero width or
    // height gives way to the default page, and a selected box that leaves
    // nothing of the media box gives way to the media box. The page still
    // renders; the error text says which box was replaced.
    std::string BoxNote;
    const bool MediaReplaced = !(MR - ML > 0) || !(MT - MB > 0);
    if (MediaReplaced) {
        ML = 0, MB = 0, MR = 612, MT = 792;
        BoxNote = "Page media box has no area; 612 x 792 points used in its place";
    }
    L = std::max(L, ML);
    B = std::max(B, MB);
    R = std::min(R, MR);
    T = std::min(T, MT);
    if (!(R - L > 0) || !(T - B > 0)) {
        if (BoxNote.empty())
            BoxNote = "Page box " + std::string(kBoxes[Sel - 1]) +
                      " has no area inside the media box; the media box used in its place";
        L = ML, B = MB, R = MR, T = MT;
    }
    // The note leads whatever the content reports, on every way out.
    struct TBoxNote {
        std::string& Desc;
        std::string Note;
        ~TBoxNote() {
            if (!Note.empty()) Desc = Desc.empty() ? Note : Note + "; " + Desc;
        }
    } KeepNote{FErrorDesc, std::move(BoxNote)};
    double W = R - L, H = T - B;
    if (W == 0) W = 1;
    if (H == 0) H = 1;
    int32_t Rot = 0;
    if (auto* N = ObjAs<TPDFNumeric>(FindInheritedValue(FPageDict, "Rotate"))) {
        const double V = std::nearbyint(N->FValue);
        if (std::isfinite(V) && std::fabs(V) < 1e9) Rot = int32_t(V);
    }
    Rot = (Rot / 90) % 4 * 90;
    if (Rot < 0) Rot += 360;
    if (Rot == 90 || Rot == 270) std::swap(W, H);
    CanvasMat = IdentityXForm;

    TPDFPageSetUp Page;
    Page.Left = L, Page.Bottom = B, Page.Right = R, Page.Top = T;
    Page.MediaWidth = MR - ML, Page.MediaHeight = MT - MB;
    Page.MediaReplaced = MediaReplaced;
    Page.Width = W, Page.Height = H;
    Page.Rotation = Rot;
    // Devices of pixels draw through cairo, which the first such page opens,
    // and their regions and blits go through pixman: without either the page
    // fails at once, as with a missing renderer library. A device that reads
    // the page in user space (text, the image list, EPS) draws no pixels and
    // opens neither, so a process that only reads text never loads them.
    if (!Device.ReadsUserSpace()) {
        if (PixmanApi() == nullptr) {
            FailDevice("The drawing library (libpixman-1.so.0) cannot be loaded");
            return;
        }
        if (CairoApi() == nullptr) {
            FailDevice("The drawing library (libcairo.so.2) cannot be loaded");
            return;
        }
    }
    if (!Device.BeginPage(*this, Page)) return;
    FMaxX = Page.PixelWidth;
    FMaxY = Page.PixelHeight;

    if (Device.ReadsUserSpace()) {
        // No device: the content is interpreted in page user space.
        FMaxX = int32_t(std::clamp(std::nearbyint(R), -2.0e9, 2.0e9)) + 1;
        FMaxY = int32_t(std::clamp(std::nearbyint(T), -2.0e9, 2.0e9)) + 1;
        CanvasMat = IdentityXForm;
        Picasso = std::make_unique<TPDFPicasso>();
        FPicassoDevice.reset();
        StartMatrix = CanvasMat;
        {
            TOnUnwind dropDevice([&] {
                FPicassoDevice.reset();
                Picasso.reset();
            });
            RenderContent(FPageDict, {}, nullptr);
        }
        FPicassoDevice.reset();
        Picasso.reset();
        Device.EndPage(*this, Page);
        return;
    }

    // Clearing.
    if (TCanvas* Canvas = Page.Canvas) {
        Canvas->Lock();
        Canvas->Brush().Color = 0xFFFFFF;
        Canvas->Brush().Style = bsSolid;
        RECT Rc;
        Rc.right = Page.PixelWidth;
        Rc.bottom = Page.PixelHeight;
        Canvas->FillRect(Rc);
        Canvas->Unlock();
    }
    Device.PrepareDevice(*this, Page);
    // Device matrix.
    Device.PlacePage(*this, Page);
    W = Page.Width, H = Page.Height;
    TPDFXForm RotM = IdentityXForm;
    switch (Page.Rotation) {
        case 90:
            RotM = MakeXForm(0, -1, 1, 0, 0, H);
            break;
        case 180:
            RotM = MakeXForm(-1, 0, 0, -1, W, H);
            break;
        case 270:
            RotM = MakeXForm(0, 1, -1, 0, W, 0);
            break;
        default:
            break;
    }
    CanvasMat = Mul(RotM, CanvasMat);
    CanvasMat = Mul(MakeXForm(1, 0, 0, 1, -L, -B), CanvasMat);
    RenderDevice(Page);
    Device.EndPage(*this, Page);
}

void TPDFRenderer::RenderDevice(const TPDFPageSetUp& Page) {
    // The previous page's library is gone: so are the masks it called.
    FLibrarySoftmasks.clear();
    Picasso = std::make_unique<TPDFPicasso>();
    FPicassoDevice.reset();
    struct TDrop {
        TPDFRenderer* R;
        ~TDrop() {
            ReleaseDirectFonts(R->FFontCol);
            R->FPicassoDevice.reset();
            R->Picasso.reset();
            // Freeing the metafile canvas completes the metafile.
            R->FMetafileCanvas.reset();
        }
    } Drop{this};
    Picasso->SetPathCombineMode(FGDIPlusSettings.PathCombineMode);
    Picasso->SetPageHeight(Page.Height);
    TPDFPageDevice& PageDev = PageDevice();
    PageDev.SetUpModel(*this, *Picasso, Page);
    PageDev.StartClip(*this, Page);
    Picasso->SetCurrentXForm(CanvasMat);
    StartMatrix = CanvasMat;
    ResetMaskImages(FPageDict, nullptr);
    {
        // A page that blends is its own transparent group on the paper.
        struct TPageGroup {
            TPDFRenderer& R;
            bool Layer = false, Cairo = false;
            ~TPageGroup() {
                if (Layer) R.Picasso->EndBlendLayer(bmNormal, 1, &R.FBitmap);
                if (!Cairo) return;
                R.FCairoPageGroup = false;
                R.Picasso->EndGroup(1, bmNormal);
                if (TCairoDLL* C = R.Picasso->CairoDLL(); C && C->cairo_set_operator)
                    C->cairo_set_operator(R.Picasso->CairoHandle(), CAIRO_OPERATOR_OVER);
            }
        } PageGroup{*this};
        const TPicassoDevice& Device = Picasso->Device();
        if (((Device.ComposesLayersOnBitmap() && PageDev.Target().BitmapPage &&
              FCanvasRecorder == nullptr) ||
             (Device.ComposesLayersInLibrary() && PageDev.Target().Cairo &&
              Picasso->CairoHandle() != nullptr)) &&
            ResourcesBlend(ObjAs<TPDFDictionary>(FindInheritedValue(FPageDict, "Resources")))) {
            if (Device.ComposesLayersInLibrary()) {
                Picasso->BeginGroup();
                PageGroup.Cairo = FCairoPageGroup = true;
            } else {
                PageGroup.Layer = Picasso->BeginBlendLayer(Page.PixelWidth, Page.PixelHeight);
            }
        }
        RenderContent(FPageDict, {}, nullptr);
    }
    PageDev.FinishPage(*this, *Picasso, Page);
}

void TPDFRenderer::RenderSource(TPDFObject* Source, TPDFIndRef* ContainerIR, double PageLeft,
                                double PageBottom, double PageWidth, double PageHeight) {
    TCanvasLock Hold(FBitmap.Canvas());
    FUseInitialState = false;
    FDirectFonts.clear();
    FErrorDesc.clear();
    FDeviceFailed = false;
    if (FDPI == 0) FDPI = 1;
    CanvasMat = IdentityXForm;
    if (!std::isfinite(PageWidth) || !std::isfinite(PageHeight) || !std::isfinite(PageLeft) ||
        !std::isfinite(PageBottom) || !(std::fabs(PageWidth) > 0) || !(std::fabs(PageHeight) > 0)) {
        FailDevice("Empty source rectangle");
        return;
    }
    TPDFPageSetUp Page;
    Page.Width = std::fabs(PageWidth), Page.Height = std::fabs(PageHeight);
    // Only some devices draw sources.
    TPDFPageDevice& Device = PageDevice();
    if (!Device.BeginSource(*this, Page)) return;
    const int32_t PW = Page.PixelWidth, PH = Page.PixelHeight;
    // A window draws its part of the whole source's bitmap, on a bitmap of
    // its own size (the device made it so).
    const bool Windowed = FSourceWindow.W > 0 && FSourceWindow.H > 0;
    const int32_t BW = Windowed ? FSourceWindow.W : PW, BH = Windowed ? FSourceWindow.H : PH;
    TCanvas* Canvas = Page.Canvas;
    const bool Layered = FSourceLayer != nullptr;
    // The storage the caller hands in becomes the layer's (below).
    std::vector<uint32_t> LayerStorage;
    if (Layered) {
        LayerStorage = std::move(*FSourceLayer);
        LayerStorage.clear();
        FSourceLayer->clear();
    }
    if (Canvas != nullptr && FHasSourceBackground && !Layered) {
        Canvas->Brush().Color = FSourceBackground;
        Canvas->Brush().Style = bsSolid;
        RECT Rc;
        Rc.right = BW;
        Rc.bottom = BH;
        Canvas->FillRect(Rc);
    }
    FMaxX = BW;
    FMaxY = BH;
    CanvasMat = Mul(MakeXForm(1, 0, 0, 1, -PageLeft, -PageBottom),
                    MakeXForm(PW / PageWidth, 0, 0, -PH / PageHeight, 0, PH));
    if (Windowed)
        CanvasMat = Mul(CanvasMat, MakeXForm(1, 0, 0, 1, -double(FSourceWindow.X),
                                             -double(FSourceWindow.Y)));
    Picasso = std::make_unique<TPDFPicasso>();
    FPicassoDevice.reset();
    struct TDrop {
        TPDFRenderer* R;
        ~TDrop() {
            ReleaseDirectFonts(R->FFontCol);
            R->FPicassoDevice.reset();
            R->Picasso.reset();
        }
    } Drop{this};
    Picasso->SetPageHeight(PageHeight);
    Device.SetUpModel(*this, *Picasso, Page);
    Picasso->SetCurrentXForm(CanvasMat);
    StartMatrix = CanvasMat;
    if (FCellColored) {
        FInitialState = TPDFGraphicsState();
        FInitialState.FillColor = FInitialState.StrokeColor = FCellColor;
        FUseInitialState = true;
    }
    // The layer lies over the whole source; clips and the content's own
    // layers work on it as on a page.
    if (Layered) Picasso->OfferLayerPixels(std::move(LayerStorage));
    if (Layered && !(Picasso->Device().ComposesLayersOnBitmap() && FCanvasRecorder == nullptr &&
                     Picasso->BeginMaskLayer(BW, BH)))
        return;
    ResetMaskImages(Source, ContainerIR);
    RenderContent(Source, {}, ContainerIR);
    if (Layered && !Picasso->TakeMaskLayer(*FSourceLayer)) FSourceLayer->clear();
}

void TPDFRenderer::ShareWithSecond(TPDFRenderer& Second) const {
    Second.FGDIPlusSettings = FGDIPlusSettings;
    Second.OnFindObject = OnFindObject;
    Second.OnDecrypt = OnDecrypt;
    Second.OnEncrypt = OnEncrypt;
    Second.FNesting = FNesting;
    Second.FOCGStateList = FOCGStateList;
    Second.FNoMaskImages = FNoMaskImages;
}

bool TPDFRenderer::RenderGroupBitmap(TContentRun& Run, TPDFStream* G, TPDFIndRef* Ref,
                                     const TPDFXForm& Mat, const double* Box, TColor Background,
                                     TBitmap& Out, const POINT* Extent) {
    return RenderSecondOnBitmap(G, Ref, Run.Resources, Mat, Box, Background, false, nullptr, Out,
                                Extent);
}

bool TPDFRenderer::RenderSecondOnBitmap(TPDFObject* Source, TPDFIndRef* Ref,
                                        TPDFDictionary* Parent, const TPDFXForm& Mat,
                                        const double* Box, TColor Background,
                                        bool ForceBitmapModel, std::vector<TMaskImage>* Sink,
                                        TBitmap& Out, const POINT* Extent) {
    if (FMaxX <= 0 || FMaxY <= 0) return false;
    // A smaller bitmap keeps the device's corner and coordinates: its
    // pixels are the whole device's, as the same arithmetic draws them.
    int32_t W = FMaxX, H = FMaxY;
    if (Extent != nullptr) {
        W = std::min<int32_t>(W, int32_t(Extent->x));
        H = std::min<int32_t>(H, int32_t(Extent->y));
        if (W <= 0 || H <= 0) return false;
    }
    TPDFRenderer Second(FFontCol, FRenderServices);
    // A group that sets its own mask again ends instead of recursing.
    ShareWithSecond(Second);
    if (ForceBitmapModel) Second.FGDIPlusSettings.UseGDIPlus = true;
    if (Sink != nullptr) {
        // Drawing this render again from its start, while the contents that
        // lead to this point are still being interpreted: the pass has a
        // guard of its own. It cannot repeat itself: neither it nor any
        // renderer under it makes such a pass.
        Second.FNesting = std::make_shared<TPDFRenderNesting>();
        Second.FNoMaskImages = true;
        // The images may take the pixels of a few pages, no more.
        Second.FMaskImageSink = Sink;
        Second.FMaskImageBudget = 4 * int64_t(FMaxX) * FMaxY;
    }
    if (FCellColored && Sink != nullptr) {
        // Drawing this render again: an uncoloured cell in its colour.
        Second.FCellColored = true;
        Second.FCellColor = FCellColor;
        Second.FInitialState = TPDFGraphicsState();
        Second.FInitialState.FillColor = Second.FInitialState.StrokeColor = FCellColor;
        Second.FUseInitialState = true;
    }
    Second.FDPI = FDPI;
    Second.FDestination = rdBitmap;
    Second.FPageDict = FPageDict;
    Second.FMaxX = W;
    Second.FMaxY = H;
    Second.FBitmap.SetSize(W, H);
    {
        TCanvas& C = Second.FBitmap.Canvas();
        C.Brush().Color = Background;
        C.Brush().Style = bsSolid;
        RECT Rc;
        Rc.right = W;
        Rc.bottom = H;
        C.FillRect(Rc);
    }
    Second.Picasso = std::make_unique<TPDFPicasso>();
    struct TDrop {
        TPDFRenderer* R;
        ~TDrop() {
            ReleaseDirectFonts(R->FFontCol);
            R->FPicassoDevice.reset();
            R->Picasso.reset();
        }
    } Drop{&Second};
    if (Second.FGDIPlusSettings.UseGDIPlus)
        Second.Picasso->UseGDIPlusModel(&Second.FBitmap.Canvas(), Second.FGDIPlusSettings);
    else
        Second.Picasso->UseGDIModel(&Second.FBitmap.Canvas());
    if (Picasso) Second.Picasso->SetPageHeight(Picasso->PageHeight());
    Second.CanvasMat = Mat;
    Second.StartMatrix = Mat;
    Second.Picasso->SetCurrentXForm(Mat);
    Second.ParentResources = Parent;
    if (Box != nullptr) {
        TPDFRenderCanvas* D = Second.Device();
        TPDFDoublePoint P[4], Q;
        P[0] = {Box[0], Box[1]};
        P[1] = {Box[0], Box[3]};
        P[2] = {Box[2], Box[3]};
        P[3] = {Box[2], Box[1]};
        D->BeginPath();
        for (int K = 0; K < 4; ++K) {
            TransformPoint(Mat, P[K], Q);
            if (!std::isfinite(Q.X) || !std::isfinite(Q.Y)) return false;
            K == 0 ? D->MoveTo(Q.X, Q.Y) : D->AddLineToPath(Q.X, Q.Y);
        }
        D->ClosePath();
        D->SetClippingPath(pfWinding);
        D->NullPath();
    }
    Second.RenderContent(Source, {}, Ref);
    if (FErrorDesc.empty() && !Second.FErrorDesc.empty()) FErrorDesc = Second.FErrorDesc;
    ReleaseDirectFonts(FFontCol);
    Second.FPicassoDevice.reset();
    Second.Picasso.reset();
    Out = std::move(Second.FBitmap);
    return true;
}

void TPDFRenderer::PrepareSourceRenderer(TPDFRenderer& Second, double PageWidth,
                                         double PageHeight, double& Scale,
                                         const TColor* CellColor,
                                         const TSourceWindow* Window) const {
    Second.FOuterCellParts = FCellParts;
    if (CellColor != nullptr) {
        Second.FCellColored = true;
        Second.FCellColor = *CellColor;
    }
    // A cell that draws itself ends instead of recursing.
    ShareWithSecond(Second);
    double D = 0;
    SourceResolution(PageWidth, PageHeight, D, Scale);
    Second.FDPI = D;
    if (Window != nullptr) Second.FSourceWindow = *Window;
    Second.FDestination = rdBitmap;
    Second.FPageDict = FPageDict;
}

void TPDFRenderer::RenderSourceToBitmap(TPDFObject* Source, TPDFIndRef* ContainerIR,
                                        double PageLeft, double PageBottom, double PageWidth,
                                        double PageHeight, double& Scale, const TColor* CellColor,
                                        const TColor* Background, TBitmap& Out,
                                        const TSourceWindow* Window) {
    TPDFRenderer Second(FFontCol, FRenderServices);
    if (Background != nullptr) {
        Second.FHasSourceBackground = true;
        Second.FSourceBackground = *Background;
    }
    PrepareSourceRenderer(Second, PageWidth, PageHeight, Scale, CellColor, Window);
    Second.RenderSource(Source, ContainerIR, PageLeft, PageBottom, PageWidth, PageHeight);
    if (FErrorDesc.empty() && !Second.FErrorDesc.empty()) FErrorDesc = Second.FErrorDesc;
    // The second renderer is done with its bitmap: its pixels move over
    // rather than being held twice while they are copied.
    Out = std::move(Second.FBitmap);
}

bool TPDFRenderer::RenderSourceToCell(TPDFObject* Source, TPDFIndRef* ContainerIR,
                                      double PageLeft, double PageBottom, double PageWidth,
                                      double PageHeight, double& Scale, const TColor* CellColor,
                                      std::vector<uint32_t>& Out, int32_t& OW, int32_t& OH,
                                      const TSourceWindow* Window) {
    Out.clear();
    OW = OH = 0;
    // Only the bitmap model draws on layers of its own.
    if (!FGDIPlusSettings.UseGDIPlus) return false;
    TPDFRenderer Second(FFontCol, FRenderServices);
    PrepareSourceRenderer(Second, PageWidth, PageHeight, Scale, CellColor, Window);
    Second.FSourceLayer = &Out;
    Second.RenderSource(Source, ContainerIR, PageLeft, PageBottom, PageWidth, PageHeight);
    if (FErrorDesc.empty() && !Second.FErrorDesc.empty()) FErrorDesc = Second.FErrorDesc;
    const bool Windowed = Second.FSourceWindow.W > 0 && Second.FSourceWindow.H > 0;
    OW = Windowed ? Second.FSourceWindow.W : Second.FMaxX;
    OH = Windowed ? Second.FSourceWindow.H : Second.FMaxY;
    if (OW <= 0 || OH <= 0 || Out.size() != size_t(OW) * size_t(OH)) {
        Out.clear();
        OW = OH = 0;
        return false;
    }
    // Straight colour, as a drawing over white and over black would give
    // it back: the premultiplied value over the alpha, cut at full.
    for (uint32_t& P : Out) {
        const uint32_t A = P >> 24;
        if (A == 0) {
            P = 0;
            continue;
        }
        if (A == 255) continue;
        uint32_t Q = A << 24;
        for (int Shift = 0; Shift <= 16; Shift += 8)
            Q |= std::min<uint32_t>(255, (P >> Shift & 0xFF) * 255 / A) << Shift;
        P = Q;
    }
    return true;
}

void TPDFRenderer::SourceResolution(double PageWidth, double PageHeight, double& DPI,
                                    double& Scale) const {
    const double Dpi = FDPI == 0 ? 1 : FDPI;
    double D = Dpi;
    const double AW = std::fabs(PageWidth), AH = std::fabs(PageHeight);
    if (AW * D / 72 < 10 && AH * D / 72 < 10) D = 10 * D;
    const double PWpx = AW * D / 72, PHpx = AH * D / 72;
    const double Side = FSourceMaxSide;
    const double Dx = PWpx > Side ? Side / PWpx * Dpi : D;
    const double Dy = PHpx > Side ? Dpi * Side / PHpx : D;
    D = std::min(Dx, Dy);
    Scale = Dpi / D;
    DPI = D;
}

bool TPDFRenderer::SourceBitmapSize(double PageWidth, double PageHeight, double& DPI,
                                    double& Scale, int32_t& PW, int32_t& PH) const {
    SourceResolution(PageWidth, PageHeight, DPI, Scale);
    return std::isfinite(PageWidth) && std::isfinite(PageHeight) &&
           std::fabs(PageWidth) > 0 && std::fabs(PageHeight) > 0 &&
           PixelSize(std::fabs(PageWidth), std::fabs(PageHeight), DPI, PW, PH);
}

void TPDFRenderer::RenderSourceToStream(TPDFObject* Source, TPDFIndRef* ContainerIR,
                                        TStream& Stream, double PageLeft, double PageBottom,
                                        double PageWidth, double PageHeight, double& Scale,
                                        const TColor* CellColor) {
    TBitmap Cell;
    RenderSourceToBitmap(Source, ContainerIR, PageLeft, PageBottom, PageWidth, PageHeight, Scale,
                         CellColor, nullptr, Cell);
    Cell.SaveToStream(Stream);
    Stream.Seek(0, soBeginning);
}

TMetafileCanvas::TMetafileCanvas(TMetafile* Metafile, HDC ReferenceDevice)
    : FMetafile(Metafile), FReferenceDevice(ReferenceDevice) {
    if (!FMetafile || FMetafile->Width() <= 0 || FMetafile->Height() <= 0) return;
    FPage = std::make_unique<TBitmap>(FMetafile->Width(), FMetafile->Height(), pf24bit);
    TCanvas& C = FPage->Canvas();
    {
        TCanvasLock Lock(C);
        C.Brush().Color = clWhite;
        C.Brush().Style = bsSolid;
        C.FillRect(RECT{0, 0, FPage->Width(), FPage->Height()});
    }
    FDc = C.Handle();
    if (FDc == nullptr) return;
    FRecorder = std::make_shared<metafile::TEmfRecorder>(FPage->Width(), FPage->Height());
    SetDcRecorder(FDc, FRecorder);
    metafile::AttachGpRecording(FDc);
}

TMetafileCanvas::~TMetafileCanvas() {
    auto* Recorder = dynamic_cast<metafile::TEmfRecorder*>(FRecorder.get());
    if (FDc) SetDcRecorder(FDc, nullptr);
    if (Recorder && FMetafile) FMetafile->SetData(Recorder->Finish());
}

TCanvas* TMetafileCanvas::Canvas() { return FRecorder ? &FPage->Canvas() : nullptr; }

void TPDFRenderer::SaveMetafileToStream(TStream& Target) {
    if (FMetafile) FMetafile->SaveToStream(Target);
}

std::unique_ptr<TMetafileCanvas> NewMetafileCanvas(TMetafile* Metafile, HDC ReferenceDevice) {
    return std::make_unique<TMetafileCanvas>(Metafile, ReferenceDevice);
}

}  // namespace velmo
