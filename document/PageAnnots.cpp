// Removing annotations from the selected page's /Annots.
#include "document/PageTree.h"

namespace velmo {

bool TPDFPageTree::DeleteAnnotation(int32_t Index) {
    if (!FPageDict) return false;
    auto* Annots = ObjAs<TPDFArray>(FPageDict->FindValueByKeyName("Annots", true));
    if (!Annots) {
        if (FAnnots) FAnnots->Clear();
        return false;
    }
    if (Index < 0 || Index >= Annots->Count()) return false;
    if (Annots->Count() == 1) {
        FPageDict->PurgeKey("Annots");
        if (FAnnots) FAnnots->Clear();
        return true;
    }
    Annots->Delete(Index);
    if (FAnnots) FAnnots->Attach(Annots);
    return true;
}

bool TPDFPageTree::CheckPageAnnots() {
    if (!FPageDict || !FStructure) return false;
    auto* Annots = ObjAs<TPDFArray>(FPageDict->FindValueByKeyName("Annots", true));
    if (!Annots) return false;
    bool Removed = false;
    // From the end, so the positions still to visit do not move.
    for (int32_t I = Annots->Count() - 1; I >= 0; --I) {
        auto* Ref = ObjAs<TPDFIndRef>(Annots->GetItem(I));
        if (!Ref) continue;
        auto* D = ObjAs<TPDFDictionary>(Ref->Obj());
        if (!D) continue;
        const std::string Type = D->DictType();
        const bool HasRect = ObjAs<TPDFArray>(D->FindValueByKeyName("Rect", true)) != nullptr;
        if ((!Type.empty() && Type != "Annot") || !HasRect) {
            Annots->Delete(I);
            Removed = true;
        }
    }
    if (Removed && FAnnots) FAnnots->Attach(Annots);
    return Removed;
}

}  // namespace velmo
