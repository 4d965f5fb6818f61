#include "direct/SmartDocument.h"

#include "render/TextFunnelBase.h"

namespace velmo {

// Text, images and rendering: nothing is done yet; each answers nil, 0,
// false or empty.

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
                                           const TGDIPlusSettings* GDIPlusSettings, TStream& Target,
                                           std::string& RenderError,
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
                                               const std::u16string& KPLRFileName, TStream& Target,
                                               std::string& RenderError,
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
