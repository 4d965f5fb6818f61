// The JavaScript actions of the selected page's open and close events.
#include "document/PageTree.h"

namespace velmo {

namespace {

// The page the scripts act on: the selected one, while it is in the tree.
TPDFDictionary* ScriptPage(TPDFPageTree& Tree) {
    if (!Tree.FPageDict || Tree.FPage < 1 || Tree.FPage > Tree.PageCount()) return nullptr;
    return Tree.FPageDict;
}

TPDFDictionary* PageScriptDict(TPDFDictionary* D, std::string_view Key) {
    return D ? ObjAs<TPDFDictionary>(D->FindValueByKeyName(Key, true)) : nullptr;
}

}  // namespace

void TPDFPageTree::PageActionJavaScript(std::string_view ActionType,
                                        std::u16string_view JavaScript, bool AsString,
                                        bool Compress) {
    TPDFDictionary* Page = ScriptPage(*this);
    if (!Page || !FStructure || !FStructure->OnNewIndObj) return;
    TPDFStructure& S = *FStructure;
    TPDFDictionary* AA = PageScriptDict(Page, "AA");
    if (!AA) {
        AA = S.NewDictionary();
        Page->PurgeKey("AA");
        Page->Add("AA", AA);
    }
    TPDFDictionary* Action = PageScriptDict(AA, ActionType);
    if (!Action) {
        Action = S.NewDictionary();
        AA->PurgeKey(ActionType);
        AA->Add(ActionType, Action);
    }
    Action->Add("Type", S.NewCommonName("Action"));
    Action->Add("S", S.NewCommonName("JavaScript"));
    TPDFObject* JS = AsString ? static_cast<TPDFObject*>(S.NewTextString(JavaScript))
                              : Register(S.NewTextStream(JavaScript, Compress));
    if (JS) Action->Add("JS", JS);
}

std::u16string TPDFPageTree::GetPageJavaScript(std::string_view ActionType) {
    TPDFDictionary* Action = PageScriptDict(PageScriptDict(ScriptPage(*this), "AA"), ActionType);
    if (!Action) return {};
    TPDFObject* JS = Action->FindValueByKeyName("JS", true);
    if (auto* Str = ObjAs<TPDFString>(JS)) return Str->AsTextString();
    if (auto* Stm = ObjAs<TPDFStream>(JS)) return Stm->GetDecodedTextStream();
    return {};
}

}  // namespace velmo
