// The document's interactive form: finding and loading it, making an empty
// one, and removing usage rights; and the dictionary work of the form base.
#include "document/Document.h"
#include "document/FontBase.h"
#include "document/FormBase.h"

namespace velmo {

TPDFFormFactory& FormFactory() {
    static TPDFFormFactory factory;
    return factory;
}

// ---------------------------------------------------------------------------
// Form base

namespace {

// The value of Key (one reference followed) when it is of kind T. Missing
// tells whether there is nothing usable under the key at all (no entry, a
// null or a reference to no object), as opposed to a value of another kind.
template <class T>
T* FormEntry(TPDFDictionary* Dict, std::string_view Key, bool& Missing) {
    TPDFObject* V = Dict->FindValueByKeyName(Key, true);
    Missing = V == nullptr || V->SpyType == TPDFNull::Tag;
    return ObjAs<T>(V);
}

}  // namespace

void TPDFFormBase::Load(TPDFDictionary* AFormDict) {
    FFormDict = AFormDict;
    FFields = FCO = nullptr;
    FDR = nullptr;
    if (!AFormDict || !AFormDict->Owner()) return;
    TPDFStructure& S = *AFormDict->Owner();
    bool Missing = false;
    FFields = FormEntry<TPDFArray>(AFormDict, "Fields", Missing);
    if (Missing) {
        FFields = S.NewArray();
        AFormDict->Add("Fields", FFields);
    }
    FCO = FormEntry<TPDFArray>(AFormDict, "CO", Missing);
    if (Missing) {
        FCO = S.NewArray();
        AFormDict->Add("CO", FCO);
    }
    FDR = FormEntry<TPDFDictionary>(AFormDict, "DR", Missing);
    if (Missing) {
        FDR = S.NewDictionary();
        AFormDict->Add("DR", FDR);
    }
}

TPDFDictionary* TPDFFormBase::GetFormFontDict() {
    if (!FFormDict) return nullptr;
    auto* DR = ObjAs<TPDFDictionary>(FFormDict->FindValueByKeyName("DR", true));
    return DR ? ObjAs<TPDFDictionary>(DR->FindValueByKeyName("Font", true)) : nullptr;
}

int32_t TPDFFormBase::AddFont(TPDFFontBase* Font) {
    if (!FFormDict || !FFormDict->Owner()) return 0;
    TPDFStructure& S = *FFormDict->Owner();
    auto* DR = ObjAs<TPDFDictionary>(FFormDict->FindValueByKeyName("DR", true));
    if (!DR) {
        DR = S.NewDictionary();
        FFormDict->Add("DR", DR);
        FDR = DR;
    }
    auto* Fonts = ObjAs<TPDFDictionary>(DR->FindValueByKeyName("Font", true));
    if (!Fonts) {
        Fonts = S.NewDictionary();
        DR->Add("Font", Fonts);
    }
    if (!Font || !Font->FIndRef || Font->FName.empty()) return Fonts->Count();
    Fonts->Add(Font->FName, Font->FIndRef);
    if (FFormDict->FindIndexByKeyName("DA") < 0)
        FFormDict->Add("DA", S.NewString("/" + Font->FName + " 0 Tf 0 0 0 rg", smLiteral));
    return Fonts->Count();
}

std::string TPDFFormBase::GetNeedAppearances() {
    TPDFObject* V = FFormDict ? FFormDict->FindValueByKeyName("NeedAppearances", false) : nullptr;
    return V ? V->Output() : std::string();
}

void TPDFFormBase::NeedAppearances(bool AddKey) {
    if (!FFormDict || !FFormDict->Owner()) return;
    FFormDict->DeleteEntryByKeyName("NeedAppearances");
    FFormDict->Add("NeedAppearances", FFormDict->Owner()->NewBoolean(AddKey));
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
            const TPDFFormFactory& Factory = FormFactory();
            std::unique_ptr<TPDFFormBase> NewForm = Factory ? Factory() : nullptr;
            if (!NewForm) NewForm = std::make_unique<TPDFFormBase>();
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
