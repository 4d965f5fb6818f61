// Text, images and renders of one page of the direct-access document. Each
// call builds its own font collection and renderer over a scratch structure,
// points them at the document (references resolved with the document's
// changes seen; streams of an encrypted file deciphered around each use),
// renders the one page and frees them again: nothing is cached between
// calls, so memory stays bounded by one page.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>

#include "codecs/TIFFMaker.h"
#include "core/Objects.h"
#include "core/Structure.h"
#include "direct/SmartDocument.h"
#include "direct/SmartInfo.h"
#include "direct/SmartReader.h"
#include "document/EngineServices.h"
#include "document/PageServices.h"
#include "document/PageTree.h"
#include "document/RenderSettings.h"
#include "fonts/FontCollection.h"
#include "platform/files/Stream.h"
#include "render/ImageDrawing.h"
#include "render/ImageList.h"
#include "render/Renderer.h"
#include "render/TextFunnelBase.h"

namespace velmo {

namespace {

// The scratch structure of one call: FTempStruct while the call runs, and
// what it was before (nil) again when the call ends, however it ends. It is
// declared before the fonts and the renderer of the call, which may hold its
// objects, so it is freed after them.
class TCallScratch {
public:
    TCallScratch(TPDFStructure*& Slot, std::unordered_map<int32_t, TPDFObject*>*& ObjectsSlot,
                 const TPDFStructure& Local)
        : FSlot(Slot), FPrevious(Slot), FObjectsSlot(ObjectsSlot), FPreviousObjects(ObjectsSlot) {
        // References parsed into it resolve through the document.
        FStructure.OnIndObjLookup = Local.OnIndObjLookup;
        FSlot = &FStructure;
        FObjectsSlot = &FObjects;
    }
    ~TCallScratch() {
        FSlot = FPrevious;
        FObjectsSlot = FPreviousObjects;
    }
    TCallScratch(const TCallScratch&) = delete;
    TCallScratch& operator=(const TCallScratch&) = delete;

private:
    TPDFStructure FStructure;
    std::unordered_map<int32_t, TPDFObject*> FObjects;
    TPDFStructure*& FSlot;
    TPDFStructure* FPrevious;
    std::unordered_map<int32_t, TPDFObject*>*& FObjectsSlot;
    std::unordered_map<int32_t, TPDFObject*>* FPreviousObjects;
};

// A DPI as the image writers' integer density, halves to even; 0 for a
// value that is not finite or does not fit.
int32_t WriterDPI(double DPI) {
    if (!std::isfinite(DPI) || DPI < 0 || DPI > std::numeric_limits<int32_t>::max()) return 0;
    return static_cast<int32_t>(std::nearbyint(DPI));
}

// The /DecodeParms dictionary of a stream with one filter (the first of an
// array).
TPDFDictionary* FaxParms(TPDFDictionary* Dict) {
    TPDFObject* P = Dict->FindValueByKeyName("DecodeParms", true);
    if (auto* A = ObjAs<TPDFArray>(P)) P = A->Count() > 0 ? A->GetItem(0) : nullptr;
    return ObjAs<TPDFDictionary>(P);
}

}  // namespace

// ---------------------------------------------------------------------------
// What every call is built from

std::unique_ptr<TPDFFontCollection> TSmartPDFDocument::NewCallFonts(bool ForText) {
    auto Fonts = std::make_unique<TPDFFontCollection>();
    Fonts->FInstallFonts = true;
    Fonts->FUsingTextFunnel = ForText;
    Fonts->FOnFindObject = [this](TPDFIndRef* Ref) { return DirectFindObject(Ref); };
    Fonts->FType3InlineImageParser = ParseType3InlineImage;
    if (EncryptedFile()) {
        Fonts->FOnDecrypt = [this](TPDFStream* S, TPDFIndRef* Ref) { RendererDecrypt(S, Ref); };
        Fonts->FOnEncrypt = [this](TPDFStream* S, TPDFIndRef* Ref) { RendererEncrypt(S, Ref); };
    }
    return Fonts;
}

std::unique_ptr<TPDFRenderer> TSmartPDFDocument::NewCallRenderer(TPDFFontCollection& Fonts,
                                                                 TPDFDictionary* PageDict) {
    // The document's services make it, lending it the collecting funnel and
    // the stamp pictures; without them it is a bare renderer.
    std::unique_ptr<TPDFRenderer> R;
    if (std::unique_ptr<TPDFRendererBase> Made = NewPageRenderer(FServices, &Fonts)) {
        if (auto* Full = dynamic_cast<TPDFRenderer*>(Made.get())) {
            Made.release();
            R.reset(Full);
        }
    }
    if (!R) R = std::make_unique<TPDFRenderer>(&Fonts, nullptr);
    R->FPageDict = PageDict;
    R->OnFindObject = [this](TPDFIndRef* Ref) { return DirectFindObject(Ref); };
    if (EncryptedFile()) {
        R->OnDecrypt = [this](TPDFStream* S, TPDFIndRef* Ref) { RendererDecrypt(S, Ref); };
        R->OnEncrypt = [this](TPDFStream* S, TPDFIndRef* Ref) { RendererEncrypt(S, Ref); };
    }
    return R;
}

void TSmartPDFDocument::RendererDecrypt(TPDFStream* Source, TPDFIndRef* Ref) {
    if (!Source || !Ref || !FSmartInfo || FReader.IsCompact(Ref->ObjNum)) return;
    TSmartPDFCrypt& C = FSmartInfo->Crypt();
    C.DecryptObject(Ref->ObjNum, Ref->GenNum, Source);
}

void TSmartPDFDocument::RendererEncrypt(TPDFStream* Source, TPDFIndRef* Ref) {
    if (!Source || !Ref || !FSmartInfo || FReader.IsCompact(Ref->ObjNum)) return;
    TSmartPDFCrypt& C = FSmartInfo->Crypt();
    C.EncryptObject(Ref->ObjNum, Ref->GenNum, Source);
}

// ---------------------------------------------------------------------------
// Text

std::unique_ptr<TPDFRenderer> TSmartPDFDocument::RenderTextPass(
    TPDFIndRef* PageRef, int32_t Options, const TVPLExtractionOptions& ExtractOptions,
    TPDFFontCollection& Fonts) {
    TPDFDictionary* Page = GetRefDict(PageRef);
    if (!Page || GetPageContents(PageRef, FTempStruct).empty()) return nullptr;
    std::unique_ptr<TPDFRenderer> R = NewCallRenderer(Fonts, Page);
    R->FDestination = rdTextFunnel;
    // Text leaves out what a render of the default view hides.
    R->FOCGStateList = GetViewOCGList();
    TPDFTextFunnelBase* Funnel = R->TextFunnel();
    if (!Funnel) return nullptr;
    Funnel->SetPageSize(GetPageWidth(PageRef), GetPageHeight(PageRef));
    SetUpPageTextFunnel(*Funnel, Options);
    TVPLExtractionOptions O = PageTextOptions(ExtractOptions, Options);
    // Underscore lines are kept in this mode.
    O.RemoveUnderscoreLines = false;
    Funnel->SetExtractionOptions(O, true);
    R->Render();
    return R;
}

std::u16string TSmartPDFDocument::ExtractPageText(TPDFIndRef* PageRef, int32_t Options,
                                                  const TVPLExtractionOptions& ExtractOptions) {
    TCallScratch Scratch(FTempStruct, FCallObjects, *FLocalStructure);
    if (Options == 1) Options = 2;
    std::unique_ptr<TPDFFontCollection> Fonts = NewCallFonts(true);
    if (Options >= 3 && Options <= 8) {
        std::unique_ptr<TPDFRenderer> R = RenderTextPass(PageRef, Options, ExtractOptions, *Fonts);
        if (!R) return {};
        TPDFTextFunnelBase* Funnel = R->TextFunnel();
        if (Options <= 6) return Funnel->GetCSV();
        if (Options == 7) {
            Funnel->SetTokenAdjacency();
            return Funnel->CreateTextLines();
        }
        return Funnel->GetRawText();
    }
    TPDFDictionary* Page = GetRefDict(PageRef);
    if (!Page) return {};
    const std::string Content = GetPageContents(PageRef, FTempStruct);
    if (Content.empty()) return {};
    TPDFObject* Res = ReadInheritedValue(Page, "Resources");
    if (auto* Ref = ObjAs<TPDFIndRef>(Res)) Res = FReader.GetObject(Ref->ObjNum, FTempStruct);
    std::unique_ptr<TPDFExtractorBase> X =
        NewPageExtractor(FServices, ObjAs<TPDFDictionary>(Res), Fonts.get());
    X->OnFindObject = [this](TPDFIndRef* Ref) { return DirectFindObject(Ref); };
    X->FOCGStateList = GetViewOCGList();
    return X->ExtractTextW(Content, Options);
}

std::unique_ptr<TPDFTextListBase> TSmartPDFDocument::GetPageTextList(
    TPDFIndRef* PageRef, int32_t Options, const TVPLExtractionOptions& ExtractOptions) {
    if (Options != 3 && Options != 4) return nullptr;
    TCallScratch Scratch(FTempStruct, FCallObjects, *FLocalStructure);
    std::unique_ptr<TPDFFontCollection> Fonts = NewCallFonts(true);
    std::unique_ptr<TPDFRenderer> R = RenderTextPass(PageRef, Options, ExtractOptions, *Fonts);
    if (!R) return nullptr;
    return R->TextFunnel()->GetTextList();
}

void TSmartPDFDocument::ExtractPageTextToFunnel(TPDFIndRef* PageRef, TPDFTextFunnelBase* Funnel) {
    TCallScratch Scratch(FTempStruct, FCallObjects, *FLocalStructure);
    TPDFDictionary* Page = GetRefDict(PageRef);
    if (!Page || !Funnel) return;
    std::unique_ptr<TPDFFontCollection> Fonts = NewCallFonts(true);
    std::unique_ptr<TPDFRenderer> R = NewCallRenderer(*Fonts, Page);
    R->FDestination = rdTextFunnel;
    R->FOCGStateList = GetViewOCGList();
    R->SetTextFunnel(Funnel);
    R->Render();
}

// ---------------------------------------------------------------------------
// Images

TPDFImageList* TSmartPDFDocument::GetPageImages(TPDFIndRef* PageRef) {
    TCallScratch Scratch(FTempStruct, FCallObjects, *FLocalStructure);
    FImageListArray.push_back(std::make_unique<TPDFImageList>());
    TPDFImageList* List = FImageListArray.back().get();
    std::unique_ptr<TPDFFontCollection> Fonts = NewCallFonts(false);
    std::unique_ptr<TPDFRenderer> R = NewCallRenderer(*Fonts, GetRefDict(PageRef));
    R->FDPI = 72;
    R->FDestination = rdImageList;
    R->FImageList = List;
    R->Render();
    return List;
}

bool TSmartPDFDocument::HasImageList(const TPDFImageList* ImageList) const {
    if (!ImageList) return false;
    for (const auto& L : FImageListArray)
        if (L.get() == ImageList) return true;
    return false;
}

bool TSmartPDFDocument::ReleaseImageList(TPDFImageList* ImageList) {
    for (auto It = FImageListArray.begin(); It != FImageListArray.end(); ++It)
        if (It->get() == ImageList && ImageList) {
            FImageListArray.erase(It);
            return true;
        }
    return false;
}

int32_t TSmartPDFDocument::GetImageListCount(TPDFImageList* ImageList) {
    return ImageList ? ImageList->ImageCount() : 0;
}

std::string TSmartPDFDocument::GetImageData(TPDFImageList* ImageList, int32_t ImageIndex) {
    return ImageList ? ImageList->ImageData(ImageIndex) : std::string();
}

int32_t TSmartPDFDocument::GetImageIntProperty(TPDFImageList* ImageList, int32_t ImageIndex,
                                               int32_t PropertyID) {
    if (!ImageList) return 0;
    switch (PropertyID) {
        case 400:
            return static_cast<int32_t>(ImageList->ImageType(ImageIndex)) & 0x7F;
        case 401:
            return ImageList->ImagePixelWidth(ImageIndex);
        case 402:
            return ImageList->ImagePixelHeight(ImageIndex);
        default:
            return 0;
    }
}

double TSmartPDFDocument::GetImageDblProperty(TPDFImageList* ImageList, int32_t ImageIndex,
                                              int32_t PropertyID) {
    if (!ImageList || PropertyID < 501 || PropertyID > 508) return 0;
    // Pairs of x and y: top left, top right, bottom right, bottom left.
    static constexpr TPDFImageListItemCorner Corners[4] = {icTopLeft, icTopRight, icBottomRight,
                                                          icBottomLeft};
    return ImageList->ImageCorner(ImageIndex, Corners[(PropertyID - 501) / 2],
                                  (PropertyID - 501) % 2 == 0);
}

std::string TSmartPDFDocument::FastGetPageImageData(TPDFIndRef* PageRef, int32_t& ImageWidth,
                                                    int32_t& ImageHeight) {
    ImageWidth = 0;
    ImageHeight = 0;
    TCallScratch Scratch(FTempStruct, FCallObjects, *FLocalStructure);
    TPDFDictionary* Res = GetPageResources(PageRef);
    if (!Res) return {};
    auto* XObjects = ObjAs<TPDFDictionary>(Res->GetEntry(Res->FindIndexByKeyName("XObject")).Value);
    if (!XObjects || XObjects->Count() == 0) return {};
    auto* Ref = ObjAs<TPDFIndRef>(XObjects->GetEntry(0).Value);
    if (!Ref) return {};
    // A copy of its own: the stored data may be deciphered below.
    auto* Image = ObjAs<TPDFStream>(GetObject(Ref->ObjNum, FTempStruct));
    if (!Image || !Image->FDictionary) return {};
    const std::string Filter = Image->FDictionary->StringValue("Filter");
    if (Filter == "[ /FlateDecode ]") return "Flate";
    if (Filter != "CCITTFaxDecode") return {};
    TPDFTIFFMaker M;
    M.Width = Image->FDictionary->IntValue("Width", 0);
    M.Height = Image->FDictionary->IntValue("Height", 0);
    ImageWidth = M.Width;
    ImageHeight = M.Height;
    // The coding the data is in; the TIFF tags say the same.
    int32_t K = 0;
    if (TPDFDictionary* P = FaxParms(Image->FDictionary)) {
        K = P->IntValue("K", 0);
        if (auto* B = ObjAs<TPDFBoolean>(P->FindValueByKeyName("EncodedByteAlign", true)))
            M.EncodedByteAlign = B->FValue;
    }
    M.Compression = K < 0 ? ttCCITT4 : K == 0 ? ttCCITT31d : ttCCITT32d;
    // Taken as a full US Letter page.
    M.HorizontalDPI = static_cast<int32_t>(std::nearbyint(M.Width / 8.5));
    M.VerticalDPI = static_cast<int32_t>(std::nearbyint(M.Height / 11.0));
    // The data of an encrypted file is handed out plain; the stream keeps
    // its stored form (a changed object is the table's own).
    if (EncryptedFile()) {
        RendererDecrypt(Image, Ref);
        M.Source = Image->Stream();
        RendererEncrypt(Image, Ref);
    } else {
        M.Source = Image->Stream();
    }
    return M.WriteTIFFToString();
}

// ---------------------------------------------------------------------------
// Rendering

void TSmartPDFDocument::RenderCallPage(TPDFIndRef* PageRef, double DPI,
                                       const TGDIPlusSettings* GDIPlusSettings,
                                       const TVPLOCGStateList& OCGStateList,
                                       const std::function<void(TPDFRenderer&)>& Draw) {
    TCallScratch Scratch(FTempStruct, FCallObjects, *FLocalStructure);
    std::unique_ptr<TPDFFontCollection> Fonts = NewCallFonts(false);
    std::unique_ptr<TPDFRenderer> R = NewCallRenderer(*Fonts, GetRefDict(PageRef));
    R->SetGDIPlusSettings(GDIPlusSettings);
    R->FDPI = DPI;
    R->FOCGStateList = OCGStateList;
    Draw(*R);
}

void TSmartPDFDocument::RenderPageToStream(TPDFIndRef* PageRef, int32_t Options, double DPI,
                                           int32_t JPEGQuality,
                                           const TGDIPlusSettings* GDIPlusSettings, TStream& Target,
                                           std::string& RenderError,
                                           const TVPLOCGStateList& OCGStateList) {
    RenderCallPage(PageRef, DPI, GDIPlusSettings, OCGStateList, [&](TPDFRenderer& R) {
        TPageWriterOptions W;
        if (FServices) W.Writers = &FServices->PageWriters;
        W.JPEGQuality = JPEGQuality;
        W.JPEGDPI = WriterDPI(DPI);
        W.TIFFSettings = GDIPlusSettings;
        RenderStreamPage(R, Options, true, DPI, Target, W, RenderError);
    });
}

std::string TSmartPDFDocument::RenderPageToString(TPDFIndRef* PageRef, int32_t Options, double DPI,
                                                  int32_t JPEGQuality,
                                                  const TGDIPlusSettings* GDIPlusSettings,
                                                  std::string& RenderError,
                                                  const TVPLOCGStateList& OCGStateList) {
    TStringStream Out;
    RenderPageToStream(PageRef, Options, DPI, JPEGQuality, GDIPlusSettings, Out, RenderError,
                       OCGStateList);
    return Out.DataString();
}

void TSmartPDFDocument::RenderPageToKPLRStream(TPDFIndRef* PageRef, int32_t Options, double DPI,
                                               int32_t JPEGQuality,
                                               const std::u16string& KPLRFileName, TStream& Target,
                                               std::string& RenderError,
                                               const TVPLOCGStateList& OCGStateList) {
    // The renderer keeps its own settings.
    RenderCallPage(PageRef, DPI, nullptr, OCGStateList, [&](TPDFRenderer& R) {
        R.FDestination = rdKPLRBitmap;
        R.SetKPLRTarget(KPLRFileName, nullptr, true, 0, 0);
        TPageWriterOptions W;
        if (FServices) W.Writers = &FServices->PageWriters;
        W.JPEGQuality = JPEGQuality;
        W.JPEGDPI = WriterDPI(DPI);
        W.TIFFSettings = nullptr;  // the writers' default settings
        RenderStreamPage(R, Options, false, DPI, Target, W, RenderError);
    });
}

void TSmartPDFDocument::RenderPageToDC(TPDFIndRef* PageRef, double DPI, int32_t JPEGQuality,
                                       const TGDIPlusSettings* GDIPlusSettings, HDC__* TargetDC,
                                       std::string& RenderError, int32_t RenderCropType,
                                       int32_t OffsetX, int32_t OffsetY, bool ErasePage,
                                       const TVPLOCGStateList& OCGStateList) {
    RenderCallPage(PageRef, DPI, GDIPlusSettings, OCGStateList, [&](TPDFRenderer& R) {
        R.FDestination = rdDeviceContext;
        R.FCropType = RenderCropType;
        R.SetDeviceContextTarget(TargetDC, ErasePage, OffsetX, OffsetY);
        R.Render();
        RenderError = R.FErrorDesc;
    });
}

void TSmartPDFDocument::RenderPageToCairoDC(TPDFIndRef* PageRef, double DPI, int32_t JPEGQuality,
                                            const std::u16string& CairoFileName, HDC__* TargetDC,
                                            std::string& RenderError, int32_t RenderCropType,
                                            int32_t OffsetX, int32_t OffsetY, bool ErasePage,
                                            const TVPLOCGStateList& OCGStateList) {
    RenderCallPage(PageRef, DPI, nullptr, OCGStateList, [&](TPDFRenderer& R) {
        R.FDestination = rdCairo;
        R.FCropType = RenderCropType;
        R.SetCairoTarget(CairoFileName, TargetDC, ErasePage, OffsetX, OffsetY);
        R.SetDeviceContextTarget(TargetDC, ErasePage, OffsetX, OffsetY);
        R.Render();
        RenderError = R.FErrorDesc;
    });
}

void TSmartPDFDocument::RenderPageToKPLRDC(TPDFIndRef* PageRef, double DPI, int32_t JPEGQuality,
                                           const std::u16string& KPLRFileName, HDC__* TargetDC,
                                           std::string& RenderError, int32_t RenderCropType,
                                           int32_t OffsetX, int32_t OffsetY, bool ErasePage,
                                           const TVPLOCGStateList& OCGStateList) {
    RenderCallPage(PageRef, DPI, nullptr, OCGStateList, [&](TPDFRenderer& R) {
        R.FDestination = rdKPLR;
        R.FCropType = RenderCropType;
        R.SetKPLRTarget(KPLRFileName, TargetDC, ErasePage, OffsetX, OffsetY);
        R.SetDeviceContextTarget(TargetDC, ErasePage, OffsetX, OffsetY);
        R.Render();
        RenderError = R.FErrorDesc;
    });
}

void TSmartPDFDocument::RenderPageToPrinter(TVPLPrinter* VPLPrinter, int32_t StartPage,
                                            int32_t EndPage, int32_t Options,
                                            const TGDIPlusSettings* GDIPlusSettings) {
    TCallScratch Scratch(FTempStruct, FCallObjects, *FLocalStructure);
    std::unique_ptr<TPDFFontCollection> Fonts = NewCallFonts(false);
    std::unique_ptr<TPDFRenderer> R = NewCallRenderer(*Fonts, nullptr);
    R->SetGDIPlusSettings(GDIPlusSettings);
    R->FDestination = rdPrinter;
    R->FVPLPrinter = VPLPrinter;
    R->FDPI = VPLPrinter ? VPLPrinter->GetDPI() : 0;
    const int32_t Scaling = Options & 15;
    R->FPrintOptions.PageScaling = Scaling == 1   ? psFitToPaper
                                   : Scaling == 2 ? psShrinkLargePages
                                                  : psNone;
    R->FPrintOptions.AutoRotateCenter = (Options & 16) != 0;
    R->FPrintOptions.AutoRotateCenter180 = false;
    // Pages past the last are not there to print (a range up to a huge
    // number would otherwise search the tree that many times).
    const int32_t Last = std::min(EndPage, PageCount());
    for (int32_t Page = StartPage; Page >= 1 && Page <= Last; ++Page) {
        if (Page > StartPage && VPLPrinter) VPLPrinter->NewPage();
        R->FPageDict = GetPageDict(Page);
        R->Render();
    }
}

void TSmartPDFDocument::RenderPageAreaToBitmap(TPDFIndRef* PageRef, double Left, double Top,
                                               double Width, double Height, double DPI,
                                               TBitmap& BM,
                                               const TGDIPlusSettings* GDIPlusSettings,
                                               std::string& RenderError,
                                               const TVPLOCGStateList& OCGStateList) {
    TCallScratch Scratch(FTempStruct, FCallObjects, *FLocalStructure);
    TPDFDictionary* Page = GetRefDict(PageRef);
    // The page's own crop box, put back when the render ends, however it
    // ends: the dictionary is the document's cached page.
    class TCropBoxSwap {
    public:
        TCropBoxSwap(TPDFDictionary* Page, TPDFArray* Area) : FPage(Page) {
            if (!FPage) return;
            FOld = FPage->FindValueByKeyName("CropBox", false);
            FPage->Add("CropBox", Area);
        }
        ~TCropBoxSwap() {
            if (!FPage) return;
            if (FOld)
                FPage->Add("CropBox", FOld);
            else
                FPage->DeleteEntryByKeyName("CropBox");
        }
        TCropBoxSwap(const TCropBoxSwap&) = delete;
        TCropBoxSwap& operator=(const TCropBoxSwap&) = delete;

    private:
        TPDFDictionary* FPage;
        TPDFObject* FOld = nullptr;
    };
    TCropBoxSwap Swap(Page, FTempStruct->NewDoubleArray(
                                {Left, Top - Height, Left + Width, Top}));
    std::unique_ptr<TPDFFontCollection> Fonts = NewCallFonts(false);
    std::unique_ptr<TPDFRenderer> R = NewCallRenderer(*Fonts, Page);
    R->SetGDIPlusSettings(GDIPlusSettings);
    R->FDPI = DPI;
    R->FOCGStateList = OCGStateList;
    R->FDestination = rdBitmap;
    R->Render();
    RenderError = R->FErrorDesc;
    BM.Assign(R->FBitmap);
}

}  // namespace velmo
