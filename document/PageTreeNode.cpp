#include "document/PageTreeNode.h"

#include <string_view>

namespace velmo {

bool IsPageTreeNode(TPDFDictionary* D, int32_t SelfNum, const TPageTreeResolve& Resolve) {
    auto* t = ObjAs<TPDFName>(D->FindValueByKeyName("Type", false));
    const std::string_view type = t ? std::string_view(t->Name()) : std::string_view();
    if (type == "Pages") return true;
    TPDFObject* value = D->FindValueByKeyName("Kids", false);
    auto names = [&](TPDFObject* V) {
        auto* r = ObjAs<TPDFIndRef>(V);
        return r && SelfNum > 0 && r->ObjNum == SelfNum;
    };
    const bool namesSelf = names(value);
    TPDFObject* kids = namesSelf ? static_cast<TPDFObject*>(D) : Resolve(value);
    auto* list = ObjAs<TPDFArray>(kids);
    // A /Kids that lists nothing (a name, a number, null) makes no node.
    if (!list && !ObjAs<TPDFDictionary>(kids)) return false;
    // Contents are drawn on pages only; a /Type is weighed with them. Where
    // the two agree they decide; where they disagree (a page without
    // contents, an untyped dictionary with them) the dictionary is a node
    // only when its /Kids lists another page or node to keep.
    const bool drawn = D->FindIndexByKeyName("Contents") >= 0;
    if (type == "Page" && drawn) return false;
    if (type != "Page" && !drawn) return true;
    if (!list) return kids != D;
    // The first few kids tell; a list longer than that is a node's, and a
    // tree listing such a dictionary many times is not looked through each
    // time.
    constexpr int32_t kKidsLooked = 32;
    if (list->Count() > kKidsLooked) return true;
    for (int32_t i = 0; i < list->Count(); ++i) {
        TPDFObject* item = list->GetItem(i);
        if (names(item)) continue;
        item = Resolve(item);
        if (ObjAs<TPDFDictionary>(item) && item != D) return true;
    }
    return false;
}

bool IsPageTreeNode(TPDFDictionary* D) {
    return IsPageTreeNode(D, 0, [](TPDFObject* V) -> TPDFObject* {
        if (auto* r = ObjAs<TPDFIndRef>(V)) return r->Obj();
        return V;
    });
}

}  // namespace velmo
