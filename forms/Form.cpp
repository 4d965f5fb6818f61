// The form's field list: loading the field tree, looking fields up by
// reference, and making, attaching, detaching and deleting fields.
#include "forms/Form.h"

#include <algorithm>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/Structure.h"

namespace velmo {

namespace {

uint64_t FieldRefKey(const TPDFIndRef* Ref) {
    return uint64_t(uint32_t(Ref->ObjNum)) << 32 | uint32_t(Ref->GenNum);
}

}  // namespace

std::unique_ptr<TPDFField> TPDFForm::MakeField(TPDFIndRef* Ref) {
    auto F = std::make_unique<TPDFField>();
    F->OnFindObject = OnFindObject;
    F->Load(Ref);
    F->Form = this;
    return F;
}

TPDFField* TPDFForm::Append(std::unique_ptr<TPDFField> Field) {
    TPDFField* F = Field.get();
    const size_t Index = FPDFFields.size();
    F->FListIndex = int32_t(Index);
    if (FIndexesValidBelow == Index) FIndexesValidBelow = Index + 1;
    FPDFFields.push_back(std::move(Field));
    if (TPDFIndRef* Ref = F->FieldRef())
        if (!FByRef.try_emplace(FieldRefKey(Ref), F).second) FSharedRefs = true;
    return F;
}

void TPDFForm::RebuildRefIndex() {
    FByRef.clear();
    FSharedRefs = false;
    for (const auto& F : FPDFFields)
        if (TPDFIndRef* Ref = F->FieldRef())
            if (!FByRef.try_emplace(FieldRefKey(Ref), F.get()).second) FSharedRefs = true;
}

void TPDFForm::Load(TPDFDictionary* AFormDict) {
    FPDFFields.clear();
    FByRef.clear();
    FSharedRefs = false;
    FIndexesValidBelow = 0;
    FAppearanceUsers.clear();
    FAppearanceUsersCounted = false;
    TPDFFormBase::Load(AFormDict);
    if (!FFields) return;

    // Depth first, each field before its kids and the kids in /Kids order.
    // A dictionary met again (a /Kids chain back to an ancestor, or a field
    // listed twice) is not loaded again.
    struct TPending {
        TPDFIndRef* Ref;
        TPDFField* Parent;
        int32_t Depth;
    };
    std::vector<TPending> Pending;
    std::unordered_set<const TPDFDictionary*> Seen;
    auto PushKids = [&Pending](TPDFArray* Kids, TPDFField* Parent, int32_t Depth) {
        for (int32_t I = Kids->Count() - 1; I >= 0; --I)
            if (auto* Ref = ObjAs<TPDFIndRef>(Kids->GetItem(I)))
                Pending.push_back({Ref, Parent, Depth});
    };
    PushKids(FFields, nullptr, 0);
    while (!Pending.empty()) {
        const TPending Item = Pending.back();
        Pending.pop_back();
        auto* Dict = ObjAs<TPDFDictionary>(FindObject(Item.Ref));
        if (!Dict || !Seen.insert(Dict).second) continue;
        std::unique_ptr<TPDFField> New = MakeField(Item.Ref);
        New->Parent = Item.Parent;
        TPDFField* F = Append(std::move(New));
        // A field /Fields lists may still name a /Parent: the widget of a
        // radio group listed by its widgets does. Reading leaves it alone,
        // since without it the widget leaves its group when the file is
        // saved.
        const TPDFFieldType Type = F->GetFieldType();
        // The kids of check boxes and radio buttons are their widgets.
        if (Type == TPDFFieldType::ftCheckbox || Type == TPDFFieldType::ftRadioButton) continue;
        auto* Kids = ObjAs<TPDFArray>(Entry(Dict, "Kids"));
        if (!Kids) continue;
        F->HasKids = true;
        if (Item.Depth + 1 < kMaxFieldDepth) PushKids(Kids, F, Item.Depth + 1);
    }
}

TPDFField* TPDFForm::Field(int32_t Index) const {
    if (Index < 0 || size_t(Index) >= FPDFFields.size()) return nullptr;
    return FPDFFields[size_t(Index)].get();
}

TPDFField* TPDFForm::FindField(TPDFIndRef* Ref) {
    if (!Ref) return nullptr;
    auto It = FByRef.find(FieldRefKey(Ref));
    if (It == FByRef.end()) return nullptr;
    if (SameObjectRef(It->second->FieldRef(), Ref)) return It->second;
    // A field's reference was renumbered since it was entered.
    RebuildRefIndex();
    It = FByRef.find(FieldRefKey(Ref));
    return It == FByRef.end() ? nullptr : It->second;
}

int32_t TPDFForm::GetFormFieldIndex(TPDFIndRef* Ref) {
    TPDFField* F = FindField(Ref);
    if (!F) return -1;
    if (size_t(F->FListIndex) >= FIndexesValidBelow || F->FListIndex < 0) {
        for (size_t I = FIndexesValidBelow; I < FPDFFields.size(); ++I)
            FPDFFields[I]->FListIndex = int32_t(I);
        FIndexesValidBelow = FPDFFields.size();
    }
    return F->FListIndex;
}

std::u16string TPDFForm::GetFormFieldByTitle(std::u16string_view Title) {
    for (const auto& F : FPDFFields)
        if (F->GetTitle() == Title) return F->GetValue();
    return {};
}

bool TPDFForm::SetFormFieldByTitle(std::u16string_view Title, std::u16string_view NewValue) {
    bool Any = false;
    for (const auto& F : FPDFFields)
        if (F->GetTitle() == Title) {
            F->SetValue(NewValue);
            Any = true;
        }
    return Any;
}

TPDFFieldBase* TPDFForm::NewField(std::u16string_view Title, TPDFFieldType FieldType,
                                  TPDFIndRef* IndRef) {
    std::u16string Partial;
    for (char16_t C : Title)
        if (C != u'.') Partial += C;
    TPDFField* F = Append(MakeField(IndRef));
    if (FFields && IndRef) FFields->Add(IndRef);
    F->SetChildTitle(Partial);
    F->HasKids = false;
    F->Parent = nullptr;

    auto* Dict = ObjAs<TPDFDictionary>(FindObject(IndRef));
    TPDFStructure* S = Dict ? Dict->Owner() : nullptr;
    if (!S) return F;
    using enum TPDFFieldType;
    if (FieldType != ftRadioButton && FieldType != ftParent) {
        Dict->Add("Type", S->NewName("Annot"));
        Dict->Add("Subtype", S->NewName("Widget"));
    }
    auto Num = [S](double V) { return S->NewNumeric(V); };
    auto AddTitle = [&] { Dict->Add("T", S->NewTextString(Partial)); };
    switch (FieldType) {
        case ftUnknown:
            break;
        case ftText:
            Dict->Add("FT", S->NewName("Tx"));
            Dict->Add("F", Num(4));
            AddTitle();
            break;
        case ftPushButton:
            Dict->Add("FT", S->NewName("Btn"));
            Dict->Add("Ff", Num(65536));
            Dict->Add("F", Num(4));
            AddTitle();
            break;
        case ftCheckbox: {
            Dict->Add("FT", S->NewName("Btn"));
            Dict->Add("Ff", Num(0));
            Dict->Add("F", Num(4));
            AddTitle();
            Dict->Add("AS", S->NewName("Off"));
            Dict->Add("V", S->NewName("Off"));
            TPDFIndRef* On = NewIndObj(S->NewStream(std::string(), false));
            TPDFIndRef* Off = NewIndObj(S->NewStream(std::string(), false));
            if (On && Off) {
                TPDFDictionary* N = S->NewDictionary();
                N->Add("Yes", On);
                N->Add("Off", Off);
                TPDFDictionary* AP = S->NewDictionary();
                AP->Add("N", N);
                Dict->Add("AP", AP);
            }
            break;
        }
        case ftRadioButton:
            Dict->Add("FT", S->NewName("Btn"));
            Dict->Add("Ff", Num(32768));
            AddTitle();
            Dict->Add("AS", S->NewName("Off"));
            Dict->Add("V", S->NewName("Off"));
            Dict->Add("Kids", S->NewArray());
            break;
        case ftChoice:
            Dict->Add("FT", S->NewName("Ch"));
            AddTitle();
            Dict->Add("Opt", S->NewArray());
            Dict->Add("F", Num(4));
            Dict->Add("Ff", Num(131072));
            Dict->Add("TU", S->NewName("dropdownfield"));
            break;
        case ftSignature:
            if (FFormDict) FFormDict->Add("SigFlags", Num(3));
            Dict->Add("FT", S->NewName("Sig"));
            AddTitle();
            Dict->Add("F", Num(4));
            break;
        case ftParent:
            AddTitle();
            break;
    }
    return F;
}

bool TPDFForm::AttachField(TPDFIndRef* FieldRef) {
    if (!FieldRef || FindField(FieldRef)) return false;
    if (!ObjAs<TPDFDictionary>(FindObject(FieldRef))) return false;
    TPDFField* F = Append(MakeField(FieldRef));
    if (FFields) FFields->Add(FieldRef);
    if (FAppearanceUsersCounted) {
        std::unordered_set<const TPDFDictionary*> Seen;
        CountAppearances(F, Seen);
    }
    return true;
}

void TPDFForm::CountAppearances(TPDFField* F, std::unordered_set<const TPDFDictionary*>& Seen) {
    TPDFDictionary* Widget = F->SourceDict();
    if (!Widget || !Seen.insert(Widget).second) return;
    CountWidgetAppearances(Widget);
    // The widgets of a check box or radio button are its kids, not fields
    // of the list.
    const TPDFFieldType Type = F->GetFieldType();
    if (Type != TPDFFieldType::ftCheckbox && Type != TPDFFieldType::ftRadioButton) return;
    if (auto* Kids = ObjAs<TPDFArray>(Entry(Widget, "Kids")))
        for (TPDFObject* Item : Kids->LiveItems())
            if (auto* Ref = ObjAs<TPDFIndRef>(Item)) {
                auto* Kid = ObjAs<TPDFDictionary>(FindObject(Ref));
                if (Kid && Seen.insert(Kid).second) CountWidgetAppearances(Kid);
            }
}

void TPDFForm::CountWidgetAppearances(TPDFDictionary* Widget) {
    // One widget counts once for an object it names in several places (a
    // down appearance that is its normal one).
    std::vector<uint64_t> Named;
    auto Note = [&](TPDFObject* V) -> TPDFObject* {
        auto* R = ObjAs<TPDFIndRef>(V);
        if (!R) return V;
        Named.push_back(FieldRefKey(R));
        return FindObject(R);
    };
    if (auto* AP = ObjAs<TPDFDictionary>(Note(Widget->FindValueByKeyName("AP", false))))
        for (const char* Key : {"N", "R", "D"})
            if (auto* States = ObjAs<TPDFDictionary>(Note(AP->FindValueByKeyName(Key, false))))
                for (const TPDFEntry& E : States->GetEntries()) Note(E.Value);
    std::sort(Named.begin(), Named.end());
    Named.erase(std::unique(Named.begin(), Named.end()), Named.end());
    for (const uint64_t Key : Named) ++FAppearanceUsers[Key];
}

void TPDFForm::CountAllAppearances() {
    if (FAppearanceUsersCounted) return;
    FAppearanceUsersCounted = true;
    std::unordered_set<const TPDFDictionary*> Seen;
    for (const auto& F : FPDFFields) CountAppearances(F.get(), Seen);
}

int32_t TPDFForm::AppearanceUsers(const TPDFIndRef* Ref) {
    if (!Ref) return 0;
    CountAllAppearances();
    auto It = FAppearanceUsers.find(FieldRefKey(Ref));
    return It == FAppearanceUsers.end() ? 0 : It->second;
}

void TPDFForm::LeaveAppearance(int32_t ObjNum, int32_t GenNum) {
    auto It = FAppearanceUsers.find(uint64_t(uint32_t(ObjNum)) << 32 | uint32_t(GenNum));
    if (It != FAppearanceUsers.end() && It->second > 0) --It->second;
}

void TPDFForm::Unlist(TPDFIndRef* Ref) {
    if (!Ref) return;
    if (FFields) FFields->DeleteObj(Ref, true);
    if (FCO) FCO->DeleteObj(Ref, true);
}

std::unique_ptr<TPDFFieldBase> TPDFForm::DeleteField(int32_t FieldIndex) {
    if (FieldIndex < 0 || size_t(FieldIndex) >= FPDFFields.size()) return nullptr;
    // Counted (once) while the field still names its appearances: one
    // flattened leaves them drawn on its page.
    CountAllAppearances();
    TPDFField* F = FPDFFields[size_t(FieldIndex)].get();
    F->DeleteFromParent();
    if (TPDFDictionary* Dict = F->SourceDict()) Dict->Clear();
    std::unique_ptr<TPDFFieldBase> Out = std::move(FPDFFields[size_t(FieldIndex)]);
    FPDFFields.erase(FPDFFields.begin() + FieldIndex);
    FIndexesValidBelow = std::min(FIndexesValidBelow, size_t(FieldIndex));
    if (TPDFIndRef* Ref = F->FieldRef()) {
        auto It = FByRef.find(FieldRefKey(Ref));
        if (It != FByRef.end() && It->second == F) {
            FByRef.erase(It);
            if (FSharedRefs)
                for (const auto& Other : FPDFFields)
                    if (SameObjectRef(Other->FieldRef(), Ref)) {
                        FByRef.emplace(FieldRefKey(Ref), Other.get());
                        break;
                    }
        }
    }
    // Kids still in the list no longer have this field above them: the
    // caller frees it.
    for (const auto& Other : FPDFFields)
        if (Other->Parent == F) Other->Parent = nullptr;
    Unlist(F->FieldRef());
    return Out;
}

void TPDFForm::DetachField(int32_t FieldIndex) {
    if (TPDFField* F = Field(FieldIndex)) Unlist(F->FieldRef());
}

}  // namespace velmo
