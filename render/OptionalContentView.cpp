#include "render/OptionalContentView.h"

#include <cstdint>
#include <string>

#include "core/NameEscapes.h"

namespace velmo {

namespace {

TPDFDictionary* MarkedContentProperties(const TOptionalContentView& View,
                                        TPDFDictionary* Resources) {
    if (Resources == nullptr) return nullptr;
    TPDFObject* P = Resources->FindValueByKeyName("Properties", false);
    if (auto* Ref = ObjAs<TPDFIndRef>(P)) P = View.FindObject(Ref);
    return ObjAs<TPDFDictionary>(P);
}

}  // namespace

TPDFObject* TOptionalContentView::FindObject(TPDFIndRef* Ref) const {
    if (Ref == nullptr) return nullptr;
    if (FFind) return FFind(Ref);
    return Ref->Obj();
}

bool TOptionalContentView::StreamVisible(TPDFDictionary* Dict, bool Current) const {
    if (Dict == nullptr) return Current;
    auto* OCRef = ObjAs<TPDFIndRef>(Dict->FindValueByKeyName("OC", false));
    if (OCRef == nullptr) return true;
    auto* OC = ObjAs<TPDFDictionary>(FindObject(OCRef));
    if (OC == nullptr) return true;
    const std::string Type = OC->StringValue("Type");
    if (Type == "OCG") return ShowOf(OCRef, Current, true);
    if (Type == "OCMD") return OCMDVisible(OC);
    return true;
}

bool TOptionalContentView::ShowOf(const TPDFIndRef* Ref, bool Current, bool Last) const {
    if (!Last) return Current && OCGShown(Ref, FStates);
    bool V = Current;
    for (const TVPLOCGState& E : FStates) {
        if (E.OCGIndRef == nullptr) continue;
        if (E.OCGIndRef->ObjNum == Ref->ObjNum && E.OCGIndRef->GenNum == Ref->GenNum) V = E.Show;
    }
    return V;
}

// A visibility expression: [/And e1 e2 ...], [/Or ...] or [/Not e], each e
// a group or an expression. Nullopt when it is malformed or nested deeper
// than any real document needs (a cycle of arrays among them); Budget
// bounds the work on a wide one.
std::optional<bool> TOptionalContentView::VisibilityExpression(TPDFObject* E, int Depth,
                                                               int& Budget) const {
    if (Depth > 32 || --Budget < 0) return std::nullopt;
    if (auto* Ref = ObjAs<TPDFIndRef>(E)) {
        TPDFObject* Target = FindObject(Ref);
        if (ObjAs<TPDFDictionary>(Target)) return ShowOf(Ref, true, false);
        E = Target;
    }
    auto* A = ObjAs<TPDFArray>(E);
    if (A == nullptr || A->GetCount() < 2) return std::nullopt;
    TPDFObject* OpObj = A->GetItem(0);
    if (auto* Ref = ObjAs<TPDFIndRef>(OpObj)) OpObj = FindObject(Ref);
    auto* Op = ObjAs<TPDFName>(OpObj);
    if (Op == nullptr) return std::nullopt;
    const std::string& Name = Op->FValue;
    if (Name == "Not") {
        if (A->GetCount() != 2) return std::nullopt;
        const std::optional<bool> V = VisibilityExpression(A->GetItem(1), Depth + 1, Budget);
        if (!V) return std::nullopt;
        return !*V;
    }
    if (Name != "And" && Name != "Or") return std::nullopt;
    bool Result = Name == "And";
    for (int32_t I = 1; I < A->GetCount(); ++I) {
        const std::optional<bool> V = VisibilityExpression(A->GetItem(I), Depth + 1, Budget);
        if (!V) return std::nullopt;
        Result = Name == "And" ? Result && *V : Result || *V;
    }
    return Result;
}

bool TOptionalContentView::OCMDVisible(TPDFDictionary* OCMD) const {
    if (OCMD == nullptr) return true;
    // A visibility expression decides where there is one that can be
    // read; the groups and policy otherwise.
    if (TPDFObject* VE = OCMD->FindValueByKeyName("VE", false)) {
        int Budget = 10000;
        if (const std::optional<bool> V = VisibilityExpression(VE, 0, Budget)) return *V;
    }
    // The groups weighed by the policy, by the document's one rule.
    return velmo::OCMDVisible(OCMD, FStates, FFind);
}

void TMarkedContentVisibility::Begin(const TOptionalContentView& View, std::string_view Tag,
                                     std::string_view Properties, TPDFDictionary* Resources) {
    if (FSaved.size() >= kMaxDepth) {
        ++FUnweighed;
        return;
    }
    FSaved.push_back(Visible);
    if (Tag != "/OC" || Properties.size() < 2 || Properties[0] != '/') return;
    TPDFDictionary* Props = MarkedContentProperties(View, Resources);
    if (Props == nullptr) return;
    // The name as the content writes it, #xx escapes and all, names the
    // key the dictionary holds decoded.
    const std::string Key = DecodeNameEscapes(Properties.substr(1));
    TPDFObject* Entry = Props->FindValueByKeyName(Key, false);
    if (Entry == nullptr && Key != Properties.substr(1))
        Entry = Props->FindValueByKeyName(Properties.substr(1), false);
    auto* Ref = ObjAs<TPDFIndRef>(Entry);
    if (Ref == nullptr) return;
    auto* D = ObjAs<TPDFDictionary>(View.FindObject(Ref));
    if (D == nullptr) return;
    const std::string Type = D->StringValue("Type");
    // A section inside a hidden one stays hidden whatever its own group.
    if (Type == "OCG")
        Visible = View.ShowOf(Ref, Visible, false);
    else if (Type == "OCMD")
        Visible = Visible && View.OCMDVisible(D);
}

void TMarkedContentVisibility::End() {
    if (FUnweighed > 0) {
        --FUnweighed;
        return;
    }
    if (FSaved.empty()) return;
    Visible = FSaved.back();
    FSaved.pop_back();
}

}  // namespace velmo
