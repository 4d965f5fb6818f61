#include "direct/SmartDocument.h"

namespace velmo {

// ---------------------------------------------------------------------------
// Capture and drawing, form and usage rights: nothing is done yet; each
// answers nil, 0 or false.

TPDFIndRef* TSmartPDFDocument::CapturePage(TPDFIndRef* PageRef, int32_t Options) { return nullptr; }

void TSmartPDFDocument::DrawCapturedPage(TPDFIndRef* DestPage, TPDFIndRef* XObjectRef,
                                         double PntLeft, double PntBottom, double PntWidth,
                                         double PntHeight) {}

void TSmartPDFDocument::DrawRotatedCapturedPage(TPDFIndRef* DestPage, TPDFIndRef* XObjectRef,
                                                double PntLeft, double PntBottom, double PntWidth,
                                                double PntHeight, double Angle) {}

TPDFArray* TSmartPDFDocument::GetFieldsArray() { return nullptr; }

TPDFArray* TSmartPDFDocument::GetCOArray() { return nullptr; }

bool TSmartPDFDocument::RemoveUsageRights() { return false; }

}  // namespace velmo
