#include "document/LinkWalk.h"
#include "document/PageServices.h"

namespace velmo {

TPDFDictionary* TPDFAnnotsBase::GetAnnotDict(int32_t Index) const {
    if (FAnnots == nullptr || Index < 0 || Index >= FAnnots->Count()) return nullptr;
    return TPDFLinkWalk::Resolve(FAnnots->GetItem(Index));
}

TPDFObject* TPDFAnnotsBase::GetAnnotDest(int32_t Index) const {
    TPDFDictionary* D = GetAnnotDict(Index);
    return D ? D->FindValueByKeyName("Dest", true) : nullptr;
}

TPDFDictionary* TPDFAnnotsBase::GetAnnotAction(int32_t Index) const {
    TPDFDictionary* D = GetAnnotDict(Index);
    return D ? ObjAs<TPDFDictionary>(D->FindValueByKeyName("A", true)) : nullptr;
}

}  // namespace velmo
