#include "document/CapturedPage.h"

#include "core/Structure.h"

namespace velmo {

void TPDFCapturedPage::SetTransparencyGroup(std::string_view CS, bool IsolateFlag,
                                            bool KnockoutFlag) {
    if (!XObject) return;
    auto* form = ObjAs<TPDFStream>(XObject->Obj());
    if (!form || !form->Dictionary()) return;
    TPDFStructure* s = form->Owner();
    TPDFDictionary* dict = form->Dictionary();
    auto* group = ObjAs<TPDFDictionary>(dict->FindValueByKeyName("Group", true));
    if (!group) {
        group = s->NewDictionary();
        dict->Add("Group", group);
    }
    group->Add("Type", s->NewCommonName("Group"));
    group->Add("S", s->NewName("Transparency"));
    group->Add("CS", s->NewName(CS));
    group->Add("I", s->NewBoolean(IsolateFlag));
    group->Add("K", s->NewBoolean(KnockoutFlag));
}

}  // namespace velmo
