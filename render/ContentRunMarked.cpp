// The content interpreter's optional content: marked-content sections and
// the /OC entries of XObjects decide what is visible.
#include <optional>

#include "render/ContentRun.h"

namespace velmo {

using TRun = TPDFRenderer::TContentRun;

bool TRun::StreamVisible(TPDFDictionary* Dict) {
    auto* OCRef = ObjAs<TPDFIndRef>(Dict->FindValueByKeyName("OC", false));
    if (OCRef == nullptr) return true;
    auto* OC = ObjAs<TPDFDictionary>(R.FindObject(OCRef));
    if (OC == nullptr) return true;
    const std::string Type = OC->StringValue("Type");
    if (Type == "OCG") return ShowOf(OCRef, Visible, true);
    if (Type == "OCMD") return OCMDVisible(OC);
    return true;
}

bool TRun::ShowOf(const TPDFIndRef* Ref, bool Current, bool Last) {
    bool V = Current;
    for (const TVPLOCGState& E : R.FOCGStateList) {
        if (E.OCGIndRef == nullptr) continue;
        if (E.OCGIndRef->ObjNum == Ref->ObjNum && E.OCGIndRef->GenNum == Ref->GenNum)
            V = Last ? E.Show : (V && E.Show);
    }
    return V;
}

// A visibility expression: [/And e1 e2 ...], [/Or ...] or [/Not e], each e
// a group or an expression. Nullopt when it is malformed or nested deeper
// than any real document needs (a cycle of arrays among them); Budget
// bounds the work on a wide one.
std::optional<bool> TRun::VisibilityExpression(TPDFObject* E, int Depth, int& Budget) {
    if (Depth > 32 || --Budget < 0) return std::nullopt;
    if (auto* Ref = ObjAs<TPDFIndRef>(E)) {
        TPDFObject* Target = R.FindObject(Ref);
        if (ObjAs<TPDFDictionary>(Target)) return ShowOf(Ref, true, false);
        E = Target;
    }
    auto* A = ObjAs<TPDFArray>(E);
    if (A == nullptr || A->GetCount() < 2) return std::nullopt;
    auto* Op = ObjAs<TPDFName>(Resolve(A->GetItem(0)));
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

bool TRun::OCMDVisible(TPDFDictionary* OCMD) {
    // A visibility expression decides where there is one that can be
    // read; the groups and policy otherwise.
    if (TPDFObject* VE = OCMD->FindValueByKeyName("VE", false)) {
        int Budget = 10000;
        if (const std::optional<bool> V = VisibilityExpression(VE, 0, Budget)) return *V;
    }
    std::vector<TPDFIndRef*> Groups;
    TPDFObject* G = OCMD->FindValueByKeyName("OCGs", false);
    if (auto* Ref = ObjAs<TPDFIndRef>(G)) {
        if (ObjAs<TPDFDictionary>(R.FindObject(Ref))) Groups.push_back(Ref);
    } else if (auto* A = ObjAs<TPDFArray>(Resolve(G))) {
        for (TPDFObject* It : A->LiveItems())
            if (auto* Ref = ObjAs<TPDFIndRef>(It); Ref && ObjAs<TPDFDictionary>(R.FindObject(Ref)))
                Groups.push_back(Ref);
    }
    std::string Policy = "AnyOn";
    if (auto* P = ObjAs<TPDFName>(Resolve(OCMD->FindValueByKeyName("P", false))))
        Policy = P->FValue;
    size_t On = 0, Off = 0;
    for (TPDFIndRef* Ref : Groups) (ShowOf(Ref, true, false) ? On : Off)++;
    if (Policy == "AllOn") return Off == 0;
    if (Policy == "AnyOn") return On > 0;
    if (Policy == "AllOff") return On == 0;
    if (Policy == "AnyOff") return Off > 0;
    return false;
}

void TRun::BeginMarkedContent(std::string_view Tag, std::string_view Properties) {
    Marked.push_back(Visible);
    if (Tag != "/OC" || Properties.size() < 2 || Properties[0] != '/') return;
    TPDFDictionary* Props = SubDict(Resources, "Properties");
    if (Props == nullptr) return;
    auto* Ref = ObjAs<TPDFIndRef>(Props->FindValueByKeyName(Properties.substr(1), false));
    if (Ref == nullptr) return;
    auto* D = ObjAs<TPDFDictionary>(R.FindObject(Ref));
    if (D == nullptr) return;
    const std::string Type = D->StringValue("Type");
    if (Type == "OCG")
        Visible = ShowOf(Ref, Visible, false);
    else if (Type == "OCMD")
        Visible = OCMDVisible(D);
}

void TRun::EndMarkedContent() {
    if (Marked.empty()) {
        Visible = true;
        return;
    }
    Visible = Marked.back();
    Marked.pop_back();
}

}  // namespace velmo
