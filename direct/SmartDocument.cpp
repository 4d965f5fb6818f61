#include "direct/SmartDocument.h"

#include <string>
#include <string_view>

#include "core/Objects.h"
#include "core/Structure.h"
#include "direct/SmartInfo.h"
#include "direct/SmartReader.h"
#include "direct/SmartWriter.h"
#include "document/FormBase.h"
#include "fonts/FontCollection.h"
#include "render/ImageList.h"
#include "render/TextFunnelBase.h"

namespace velmo {

TSmartPDFDocument::TSmartPDFDocument(TSmartPDFReader& Reader)
    : FLocalStructure(std::make_unique<TPDFStructure>()), FReader(Reader) {}

TSmartPDFDocument::~TSmartPDFDocument() = default;

// ---------------------------------------------------------------------------
// Objects and the changed-object table

TPDFObject* TSmartPDFDocument::GetObject(int32_t ObjectNumber, TPDFStructure* Structure) {
    return nullptr;
}

int32_t TSmartPDFDocument::GetGenNum(int32_t ObjectNumber) const { return 0; }

int32_t TSmartPDFDocument::ObjectCount() const { return 0; }

int32_t TSmartPDFDocument::LSObjectCount() const { return 0; }

std::string TSmartPDFDocument::Status() const { return {}; }

void TSmartPDFDocument::UpdateObject(int32_t ObjNum, TPDFObject* Obj) {}

TPDFIndRef* TSmartPDFDocument::AddNewObject(TPDFObject* Obj) { return nullptr; }

bool TSmartPDFDocument::IsChanged(int32_t ObjNum) const { return false; }

TPDFObject* TSmartPDFDocument::ChangedObject(int32_t ObjNum) const { return nullptr; }

TPDFObject* TSmartPDFDocument::FindObject(TPDFIndRef* Ref) { return nullptr; }

TPDFObject* TSmartPDFDocument::DirectFindObject(TPDFIndRef* Ref) { return nullptr; }

TPDFObject* TSmartPDFDocument::FindTempObject(TPDFIndRef* Ref) { return nullptr; }

TPDFDictionary* TSmartPDFDocument::WriteNewObjects(TSmartPDFWriter& Writer) { return nullptr; }

// ---------------------------------------------------------------------------
// Catalog and information

void TSmartPDFDocument::LoadCatalog() {}

void TSmartPDFDocument::LoadAcroForm() {}

bool TSmartPDFDocument::HasCatalogEntry(std::string_view EntryName) const { return false; }

std::u16string TSmartPDFDocument::GetInformation(std::string_view Key) { return {}; }

void TSmartPDFDocument::SetInformation(std::string_view Key, std::u16string_view NewValue) {}

bool TSmartPDFDocument::SetPageMode(TPDFDAPageMode NewMode) { return false; }

bool TSmartPDFDocument::SetPageLayout(TPDFDAPageLayout NewLayout) { return false; }

TVPLOCGStateList TSmartPDFDocument::GetViewOCGList() const { return {}; }

// ---------------------------------------------------------------------------
// Page tree

int32_t TSmartPDFDocument::PageCount() { return 1; }

TPDFArray* TSmartPDFDocument::PageKids() { return nullptr; }

TPDFIndRef* TSmartPDFDocument::FindPage(int32_t Page) { return nullptr; }

TPDFIndRef* TSmartPDFDocument::GetNextPageRef(int32_t Page, TPDFIndRef* PrevRef) {
    return nullptr;
}

TPDFIndRef* TSmartPDFDocument::LocatePage(int32_t Page) { return nullptr; }

TPDFDictionary* TSmartPDFDocument::GetPageDict(int32_t Page) { return nullptr; }

TPDFDictionary* TSmartPDFDocument::GetRefDict(TPDFIndRef* Ref) { return nullptr; }

bool TSmartPDFDocument::IsPage(TPDFIndRef* Ref) { return false; }

void TSmartPDFDocument::GetPageInfo(TPDFPageInfoList& PageInfoList) {}

double TSmartPDFDocument::GetPageWidth(TPDFIndRef* PageRef) { return 0; }

double TSmartPDFDocument::GetPageHeight(TPDFIndRef* PageRef) { return 0; }

int32_t TSmartPDFDocument::GetPageRotation(TPDFIndRef* PageRef) { return 0; }

TPDFObject* TSmartPDFDocument::GetInheritedValue(TPDFDictionary* Dict, std::string_view Key) {
    return nullptr;
}

TPDFObject* TSmartPDFDocument::ReadInheritedValue(TPDFDictionary* Dict, std::string_view Key) {
    return nullptr;
}

TPDFObject* TSmartPDFDocument::GetPageInheritedValue(TPDFIndRef* PageRef, std::string_view Name) {
    return nullptr;
}

int32_t TSmartPDFDocument::KidPageCount(TPDFIndRef* Ref, TPDFStructure& Scratch, bool& Leaf) {
    Leaf = false;
    return 0;
}

TPDFObject* TSmartPDFDocument::Resolve(TPDFObject* Obj) { return Obj; }

TPDFObject* TSmartPDFDocument::InheritedValue(TPDFDictionary* Dict, std::string_view Key,
                                              bool Record) {
    return nullptr;
}

void TSmartPDFDocument::RecordHolder(TPDFDictionary* Holder, int32_t HolderNum,
                                     std::string_view Key) {}

bool TSmartPDFDocument::EncryptedFile() const { return false; }

// ---------------------------------------------------------------------------
// Capture and drawing, form and usage rights, text, images and rendering:
// nothing is done yet; each answers nil, 0, false or empty.

TPDFIndRef* TSmartPDFDocument::CapturePage(TPDFIndRef* PageRef, int32_t Options) {
    return nullptr;
}

void TSmartPDFDocument::DrawCapturedPage(TPDFIndRef* DestPage, TPDFIndRef* XObjectRef,
                                         double PntLeft, double PntBottom, double PntWidth,
                                         double PntHeight) {}

void TSmartPDFDocument::DrawRotatedCapturedPage(TPDFIndRef* DestPage, TPDFIndRef* XObjectRef,
                                                double PntLeft, double PntBottom, double PntWidth,
                                                double PntHeight, double Angle) {}

TPDFArray* TSmartPDFDocument::GetFieldsArray() { return nullptr; }

TPDFArray* TSmartPDFDocument::GetCOArray() { return nullptr; }

bool TSmartPDFDocument::RemoveUsageRights() { return false; }

std::u16string TSmartPDFDocument::ExtractPageText(TPDFIndRef* PageRef, int32_t Options,
                                                  const TVPLExtractionOptions& ExtractOptions) {
    return {};
}

std::unique_ptr<TPDFTextListBase> TSmartPDFDocument::GetPageTextList(
    TPDFIndRef* PageRef, int32_t Options, const TVPLExtractionOptions& ExtractOptions) {
    return nullptr;
}

TPDFImageList* TSmartPDFDocument::GetPageImages(TPDFIndRef* PageRef) { return nullptr; }

bool TSmartPDFDocument::HasImageList(const TPDFImageList* ImageList) const { return false; }

bool TSmartPDFDocument::ReleaseImageList(TPDFImageList* ImageList) { return false; }

int32_t TSmartPDFDocument::GetImageListCount(TPDFImageList* ImageList) { return 0; }

std::string TSmartPDFDocument::GetImageData(TPDFImageList* ImageList, int32_t ImageIndex) {
    return {};
}

int32_t TSmartPDFDocument::GetImageIntProperty(TPDFImageList* ImageList, int32_t ImageIndex,
                                               int32_t PropertyID) {
    return 0;
}

double TSmartPDFDocument::GetImageDblProperty(TPDFImageList* ImageList, int32_t ImageIndex,
                                              int32_t PropertyID) {
    return 0;
}

void TSmartPDFDocument::RenderPageToStream(TPDFIndRef* PageRef, int32_t Options, double DPI,
                                           int32_t JPEGQuality,
                                           const TGDIPlusSettings* GDIPlusSettings,
                                           TStream& Target, std::string& RenderError,
                                           const TVPLOCGStateList& OCGStateList) {}

std::string TSmartPDFDocument::RenderPageToString(TPDFIndRef* PageRef, int32_t Options, double DPI,
                                                  int32_t JPEGQuality,
                                                  const TGDIPlusSettings* GDIPlusSettings,
                                                  std::string& RenderError,
                                                  const TVPLOCGStateList& OCGStateList) {
    return {};
}

void TSmartPDFDocument::RenderPageToKPLRStream(TPDFIndRef* PageRef, int32_t Options, double DPI,
                                               int32_t JPEGQuality,
                                               const std::u16string& KPLRFileName,
                                               TStream& Target, std::string& RenderError,
                                               const TVPLOCGStateList& OCGStateList) {}

void TSmartPDFDocument::RenderPageToDC(TPDFIndRef* PageRef, double DPI, int32_t JPEGQuality,
                                       const TGDIPlusSettings* GDIPlusSettings, HDC__* TargetDC,
                                       std::string& RenderError, int32_t RenderCropType,
                                       int32_t OffsetX, int32_t OffsetY, bool ErasePage,
                                       const TVPLOCGStateList& OCGStateList) {}

void TSmartPDFDocument::RenderPageToCairoDC(TPDFIndRef* PageRef, double DPI, int32_t JPEGQuality,
                                            const std::u16string& CairoFileName, HDC__* TargetDC,
                                            std::string& RenderError, int32_t RenderCropType,
                                            int32_t OffsetX, int32_t OffsetY, bool ErasePage,
                                            const TVPLOCGStateList& OCGStateList) {}

void TSmartPDFDocument::RenderPageToKPLRDC(TPDFIndRef* PageRef, double DPI, int32_t JPEGQuality,
                                           const std::u16string& KPLRFileName, HDC__* TargetDC,
                                           std::string& RenderError, int32_t RenderCropType,
                                           int32_t OffsetX, int32_t OffsetY, bool ErasePage,
                                           const TVPLOCGStateList& OCGStateList) {}

}  // namespace velmo
