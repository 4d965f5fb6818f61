#include "direct/SmartDocument.h"

namespace velmo {

// ---------------------------------------------------------------------------
// Form fields, outlines and usage rights: nothing is done yet; each answers
// nil, false or empty.

bool TSmartPDFDocument::HasFields() const { return FAcroFormDict != nullptr; }

void TSmartPDFDocument::AddAcroForm() {}

TPDFArray* TSmartPDFDocument::GetFieldsArray() { return nullptr; }

TPDFArray* TSmartPDFDocument::GetCOArray() { return nullptr; }

void TSmartPDFDocument::AddFields(TPDFArray* SourceFields, TPDFArray* SourceCO, int32_t Offset,
                                  bool NeedAppearances) {}

TPDFDictionary* TSmartPDFDocument::AcroFormFonts() { return nullptr; }

void TSmartPDFDocument::AddFieldFonts(TPDFDictionary* FontDictionary, int32_t Offset) {}

bool TSmartPDFDocument::FormNeedAppearances() { return false; }

std::u16string TSmartPDFDocument::GetFieldName(TPDFIndRef* FieldRef) { return {}; }

std::u16string TSmartPDFDocument::GetFieldValue(TPDFIndRef* FieldRef) { return {}; }

bool TSmartPDFDocument::HasOutline() { return false; }

TPDFIndRef* TSmartPDFDocument::GetOutlineRef() { return nullptr; }

TPDFDictionary* TSmartPDFDocument::GetOutlineDict() { return nullptr; }

TPDFIndRef* TSmartPDFDocument::GetNamedOutlineRef(std::string_view Key) { return nullptr; }

TPDFDictionary* TSmartPDFDocument::GetNamedOutlineDict(std::string_view Key) { return nullptr; }

void TSmartPDFDocument::SetOutline(TPDFIndRef* OutlineRef, int32_t Offset) {}

void TSmartPDFDocument::GetTopLevelOutlines(std::vector<TPDFIndRef*>& List) {}

void TSmartPDFDocument::SetOutlineParent(const std::vector<TPDFIndRef*>& List,
                                         int32_t NewParentObjNum, int32_t NewParentGenNum) {}

void TSmartPDFDocument::AppendOutline(TSmartPDFDocument& Source, int32_t Offset) {}

bool TSmartPDFDocument::RemoveUsageRights() { return false; }

bool TSmartPDFDocument::AddShiftedRefs(TPDFArray* Target, TPDFArray* Source, int32_t Offset) {
    return false;
}

TPDFArray* TSmartPDFDocument::FormArray(std::string_view Key) { return nullptr; }

std::u16string TSmartPDFDocument::TextOfHeld(TPDFObject* Value, int32_t Num, int32_t Gen) {
    return {};
}

}  // namespace velmo
