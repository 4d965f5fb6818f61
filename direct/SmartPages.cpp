// Page operations of the direct-access document: adding, hiding and moving
// pages, size, rotation and boxes, inherited attributes pushed down, and the
// content streams of a page.
#include <string>
#include <string_view>

#include "core/Objects.h"
#include "core/Structure.h"
#include "direct/SmartDocument.h"

namespace velmo {

TPDFIndRef* TSmartPDFDocument::NewPage() { return nullptr; }

void TSmartPDFDocument::NewPages(int32_t PageCount) {}

void TSmartPDFDocument::AddPages(int32_t ObjNum, int32_t GenNum, int32_t Count) {}

void TSmartPDFDocument::SetPagesParent(int32_t ObjNum, int32_t GenNum) {}

bool TSmartPDFDocument::HidePage(TPDFIndRef* PageRef) { return false; }

void TSmartPDFDocument::AdjustPageCount(TPDFIndRef* PageNodeRef, int32_t Change) {}

bool TSmartPDFDocument::MovePage(TPDFIndRef* PageRef, TPDFIndRef* TargetPageRef, bool Before) {
    return false;
}

void TSmartPDFDocument::SetPageSize(TPDFIndRef* Page, double PntWidth, double PntHeight) {}

bool TSmartPDFDocument::SetPageRotation(TPDFIndRef* PageRef, int32_t Angle, int32_t Options) {
    return false;
}

void TSmartPDFDocument::SetPageBox(TPDFIndRef* Page, int32_t BoxIndex, double X1, double Y1,
                                   double X2, double Y2) {}

bool TSmartPDFDocument::HasPageBox(TPDFIndRef* Page, int32_t BoxIndex) { return false; }

double TSmartPDFDocument::GetPageBox(TPDFIndRef* Page, int32_t BoxIndex, TPDFDimension Dimension) {
    return 0;
}

int32_t TSmartPDFDocument::GetAnnotationCount(TPDFIndRef* PageRef) { return 0; }

void TSmartPDFDocument::FixPages() {}

int32_t TSmartPDFDocument::ContentStreamCount(TPDFIndRef* PageRef) { return 0; }

int32_t TSmartPDFDocument::NewLayer(TPDFIndRef* PageRef) { return 0; }

bool TSmartPDFDocument::MoveLayer(TPDFIndRef* PageRef, int32_t FromLayer, int32_t ToLayer) {
    return false;
}

bool TSmartPDFDocument::SetContentStream(TPDFIndRef* PageRef, int32_t Index,
                                         std::string_view Source) {
    return false;
}

void TSmartPDFDocument::ClearContents(TPDFIndRef* PageRef) {}

std::string TSmartPDFDocument::GetPageContents(TPDFIndRef* PageRef, TPDFStructure* Structure) {
    return {};
}

std::string TSmartPDFDocument::GetEncodedPageContents(TPDFIndRef* PageRef,
                                                      TPDFStructure* Structure) {
    return {};
}

std::string TSmartPDFDocument::GetPageDXPageHash1(TPDFIndRef* PageRef) { return {}; }

}  // namespace velmo
