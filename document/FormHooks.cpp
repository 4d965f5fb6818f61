// The document's interactive form: finding and loading it, making an empty
// one, and removing usage rights; and the dictionary work of the form base.
#include <array>
#include <string_view>

#include "core/Structure.h"
#include "document/Document.h"
#include "document/EngineServices.h"
#include "document/FontBase.h"
#include "document/FormBase.h"

namespace velmo {

// ---------------------------------------------------------------------------
// Form base

namespace {

// The resource names of the standard fonts, by standard font number.
constexpr std::array<std::string_view, 14> kStandardFontNames = {
    "Cour", "CoBo", "CoBO", "CoOb", "Helv", "HeBo", "HeBO",
    "HeOb", "Time", "TiBo", "TiIt", "TiBI", "Symb", "ZaDb"};

}  // namespace

TPDFObject* TPDFFormBase::FindObject(TPDFIndRef* Ref) const {
    if (!Ref) return nullptr;
    return OnFindObject ? OnFindObject(Ref) : Ref->Obj();
}

TPDFIndRef* TPDFFormBase::NewIndObj(TPDFObject* Obj) {
    if (!Obj || !FStructure || !FStructure->OnNewIndObj) return nullptr;
    int32_t N = 0, G = 0;
    FStructure->OnNewIndObj(this, Obj, N, G);
    return FStructure->NewIndirectRef(N, G);
}

// The value of Key with one reference followed through the form's resolver.
TPDFObject* TPDFFormBase::Entry(TPDFDictionary* Dict, std::string_view Key) const {
    if (!Dict) return nullptr;
    TPDFObject* V = Dict->FindValueByKeyName(Key, false);
    if (auto* R = ObjAs<TPDFIndRef>(V)) return FindObject(R);
    return V;
}

namespace {

// Whether there is nothing usable under the key at all (no entry, a null
// or a reference to no object), as opposed to a value of another kind.
bool IsMissing(TPDFObject* V) { return V == nullptr || V->SpyType == TPDFNull::Tag; }

}  // namespace

void TPDFFormBase::Load(TPDFDictionary* AFormDict) {
    FFormDict = AFormDict;
    FStructure = AFormDict ? AFormDict->Owner() : nullptr;
    FFields = FCO = nullptr;
    FDR = nullptr;
    if (!AFormDict || !FStructure) return;
    TPDFStructure& S = *FStructure;
    TPDFObject* V = Entry(AFormDict, "Fields");
    FFields = ObjAs<TPDFArray>(V);
    if (IsMissing(V)) {
        FFields = S.NewArray();
        AFormDict->Add("Fields", FFields);
    }
    V = Entry(AFormDict, "CO");
    FCO = ObjAs<TPDFArray>(V);
    if (IsMissing(V)) {
        FCO = S.NewArray();
        AFormDict->Add("CO", FCO);
    }
    V = Entry(AFormDict, "DR");
    FDR = ObjAs<TPDFDictionary>(V);
    if (IsMissing(V)) {
        FDR = S.NewDictionary();
        AFormDict->Add("DR", FDR);
    }
}

void TPDFFormBase::SetCalcOrder(TPDFIndRef* Ref, int32_t Order) {
    if (!Ref || !FFormDict || !FStructure) return;
    TPDFObject* V = Entry(FFormDict, "CO");
    auto* CO = ObjAs<TPDFArray>(V);
    if (IsMissing(V)) {
        CO = FStructure->NewArray();
        FFormDict->Add("CO", CO);
    }
    if (!CO) return;
    FCO = CO;
    const int32_t Index = CO->ItemIndexMatch(Ref);
    const int32_t Count = CO->Count();
    if (Index < 0) {
        TPDFIndRef* Item = FStructure->NewIndirectRef(Ref->ObjNum, Ref->GenNum);
        if (Order < 0 || Order >= Count)
            CO->Add(Item);
        else
            CO->Insert(Order, Item);
        return;
    }
    if (Order < 0 || Order >= Count) Order = Count - 1;
    CO->Move(Index, Order);
}

TPDFDictionary* TPDFFormBase::GetFormFontDict() {
    auto* DR = ObjAs<TPDFDictionary>(Entry(FFormDict, "DR"));
    return DR ? ObjAs<TPDFDictionary>(Entry(DR, "Font")) : nullptr;
}

int32_t TPDFFormBase::GetFontCount() {
    TPDFDictionary* Fonts = GetFormFontDict();
    return Fonts ? Fonts->Count() : 0;
}

std::string TPDFFormBase::GetFontKey(int32_t FontIndex) {
    TPDFDictionary* Fonts = GetFormFontDict();
    if (!Fonts || FontIndex < 1 || FontIndex > Fonts->Count()) return {};
    TPDFName* Key = Fonts->GetEntry(FontIndex - 1).Key;
    return Key ? Key->Name() : std::string();
}

std::string TPDFFormBase::GetDefaultFontKey() { return GetFontCount() > 0 ? GetFontKey(1) : ""; }

namespace {

std::string BaseFontOf(TPDFFormBase& Form, TPDFObject* FontEntry) {
    auto* R = ObjAs<TPDFIndRef>(FontEntry);
    auto* Font = ObjAs<TPDFDictionary>(R ? Form.FindObject(R) : FontEntry);
    if (!Font) return {};
    TPDFObject* B = Font->FindValueByKeyName("BaseFont", false);
    if (auto* BR = ObjAs<TPDFIndRef>(B)) B = Form.FindObject(BR);
    auto* Name = ObjAs<TPDFName>(B);
    return Name ? Name->Name() : std::string();
}

}  // namespace

std::string TPDFFormBase::GetFormFontName(int32_t Index) {
    TPDFDictionary* Fonts = GetFormFontDict();
    if (!Fonts || Index < 1 || Index > Fonts->Count()) return {};
    return BaseFontOf(*this, Fonts->GetEntry(Index - 1).Value);
}

std::string TPDFFormBase::GetFontName(std::string_view ResourceName) {
    TPDFDictionary* Fonts = GetFormFontDict();
    return Fonts ? BaseFontOf(*this, Fonts->FindValueByKeyName(ResourceName, false)) : "";
}

TPDFIndRef* TPDFFormBase::GetFontRef(std::string_view ResourceName) {
    if (TPDFDictionary* Fonts = GetFormFontDict())
        if (auto* R = ObjAs<TPDFIndRef>(Fonts->FindValueByKeyName(ResourceName, false))) return R;
    for (size_t Id = 0; Id < kStandardFontNames.size(); ++Id)
        if (kStandardFontNames[Id] == ResourceName)
            return OnStandardFont ? OnStandardFont(int32_t(Id)) : nullptr;
    return nullptr;
}

TPDFDictionary* TPDFFormBase::ResourceSubDict(std::string_view Key) {
    TPDFStructure& S = *FStructure;
    auto* DR = ObjAs<TPDFDictionary>(Entry(FFormDict, "DR"));
    if (!DR) {
        DR = S.NewDictionary();
        FFormDict->Add("DR", DR);
        FDR = DR;
    }
    auto* Sub = ObjAs<TPDFDictionary>(Entry(DR, Key));
    if (!Sub) {
        Sub = S.NewDictionary();
        DR->Add(Key, Sub);
    }
    return Sub;
}

int32_t TPDFFormBase::AddFont(TPDFFontBase* Font) {
    if (!FFormDict || !FStructure) return 0;
    TPDFDictionary* Fonts = ResourceSubDict("Font");
    if (!Font || !Font->FIndRef || Font->FName.empty()) return Fonts->Count();
    Fonts->Add(Font->FName, Font->FIndRef);
    if (FFormDict->FindIndexByKeyName("DA") < 0)
        FFormDict->Add("DA", FStructure->NewString("/" + Font->FName + " 0 Tf 0 0 0 rg", smLiteral));
    return Fonts->Count();
}

void TPDFFormBase::UseSeparationColor(std::string_view CSName, TPDFIndRef* CS) {
    if (!FFormDict || !FStructure || !CS) return;
    ResourceSubDict("ColorSpace")->Add(CSName, CS);
}

std::string TPDFFormBase::GetNeedAppearances() {
    TPDFObject* V = FFormDict ? FFormDict->FindValueByKeyName("NeedAppearances", false) : nullptr;
    return V ? V->Output() : std::string();
}

void TPDFFormBase::NeedAppearances(bool AddKey) {
    if (!FFormDict || !FStructure) return;
    FFormDict->DeleteEntryByKeyName("NeedAppearances");
    FFormDict->Add("NeedAppearances", FStructure->NewBoolean(AddKey));
}

// ---------------------------------------------------------------------------
// Document hooks

bool TPDFDocument::HasFormData() {
    if (!FormSearched) {
        FormSearched = true;
        TPDFDictionary* Form = nullptr;
        if (TPDFDictionary* Root = GetRootDict()) {
            Form = ObjAs<TPDFDictionary>(Root->FindValueByKeyName("AcroForm", true));
            if (!Form) {
                // Some writers spell the key with a lower-case f; the form is
                // read from there and the key written back as it should be.
                Form = ObjAs<TPDFDictionary>(Root->FindValueByKeyName("Acroform", true));
                if (Form) {
                    Root->DeleteEntryByKeyName("AcroForm");
                    Root->RenameKey("Acroform", "AcroForm");
                }
            }
        }
        if (Form) {
            FAcroForm.reset();
            std::unique_ptr<TPDFFormBase> NewForm = NewFormObject(FServices);
            NewForm->OnNewIndObj = [this](TObject* S, TPDFObject* O, int32_t& N, int32_t& G) {
                NewIndObj(S, O, N, G);
            };
            NewForm->OnStandardFont = [this](int32_t Id) { return StandardFont(Id); };
            NewForm->Load(Form);
            FAcroForm = std::move(NewForm);
        }
    }
    return FAcroForm != nullptr;
}

bool TPDFDocument::ReloadFormData() {
    FormSearched = false;
    return HasFormData();
}

void TPDFDocument::ResetForm() {
    FormSearched = false;
    HasFormData();
}

void TPDFDocument::NewAcroForm() {
    TPDFDictionary* Root = GetRootDict();
    if (!Root) return;
    FormSearched = false;
    // A form dictionary held directly in the catalog stays; anything else
    // under the key (a reference included) gives way to a new form object.
    if (ObjAs<TPDFDictionary>(Root->FindValueByKeyName("AcroForm", false))) return;
    TPDFDictionary* Form = FStructure->NewDictionary();
    Form->Add("Fields", FStructure->NewArray());
    int32_t N = 0, G = 0;
    NewIndObj(this, Form, N, G);
    Root->Add("AcroForm", FStructure->NewIndirectRef(N, G));
}

bool TPDFDocument::RemoveUsageRights() {
    TPDFDictionary* Root = GetRootDict();
    auto* Perms = Root ? ObjAs<TPDFDictionary>(Root->FindValueByKeyName("Perms", true)) : nullptr;
    if (!Perms) return false;
    Perms->DeleteEntryByKeyName("UR");
    Perms->DeleteEntryByKeyName("UR3");
    if (Perms->Count() == 0) Root->DeleteEntryByKeyName("Perms");
    return true;
}

}  // namespace velmo
