// Operations of the direct-access document across the objects of a file:
// the objects a subset of pages needs, external file streams embedded, a
// filter searched for, every object decrypted, a new file identifier, and
// the objects a resource dictionary reaches.
#include <string>
#include <string_view>
#include <vector>

#include "core/Objects.h"
#include "core/StringList.h"
#include "core/Structure.h"
#include "direct/SmartDocument.h"

namespace velmo {

void TSmartPDFDocument::ExtractObjects(const std::vector<int32_t>& PageList, bool IgnoreOutlines) {}

int32_t TSmartPDFDocument::ExtractObjectCount() const { return ExtractList.Count(); }

int32_t TSmartPDFDocument::GetExtractObjectNumber(int32_t ExtractIndex) const {
    return ExtractList.GetValue(ExtractIndex - 1);
}

void TSmartPDFDocument::AddExtractObject(int32_t ObjNum) {}

int32_t TSmartPDFDocument::GetEncryptionDictObjNum() { return 0; }

bool TSmartPDFDocument::EmbedFileStreams(const std::u16string& RootPath) { return false; }

bool TSmartPDFDocument::SearchForFilter(std::string_view FilterName, bool StopOnFirst) {
    return false;
}

void TSmartPDFDocument::PartialDecrypt() {}

void TSmartPDFDocument::SetFileID() {}

TPDFDictionary* TSmartPDFDocument::GetPageResources(TPDFIndRef* PageRef) { return nullptr; }

void TSmartPDFDocument::GetReferencedObjects(TPDFDictionary* Resources, TVelmoPDFStringList& List,
                                             TVelmoPDFStringList& Searched) {}

void TSmartPDFDocument::GetReferencedObjects(TPDFIndRef* Ref, TVelmoPDFStringList& List,
                                             TVelmoPDFStringList& Searched) {}

}  // namespace velmo
