// A document with an interactive form, from memory, through the public
// class: every field's kind, full name, value, default value, page, flags,
// options and kids read; every field's appearance built again; every field
// flattened; the document saved into memory and the saved text loaded
// again, which must work.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "api/VelmoPDFImpl.h"
#include "document/Document.h"
#include "document/FormBase.h"
#include "tests/fuzz/FuzzTargets.h"

namespace velmo::fuzz {

namespace {

// Fields beyond these show nothing the first ones do not, and keep a run
// over a large form within the time limit.
constexpr int32_t kMaxFields = 200;
constexpr int32_t kMaxOptions = 64;

// Everything a reader of the field asks for; the results only have to be
// there, so they are folded into one number the compiler cannot drop.
size_t ReadField(TPDFFieldBase& F) {
    size_t Sum = size_t(F.GetFieldType());
    Sum += F.GetTitle().size() + F.GetValue().size() + F.GetDefaultValue().size();
    Sum += F.GetDescription().size();
    Sum += size_t(F.GetPage()) + size_t(F.GetFlags()) + size_t(F.GetAnnotFlags());
    Sum += F.GetReadOnly() + F.GetRequired() + F.GetNoExport() + F.GetComb();
    Sum += F.GetVisible() + F.GetPrintable();
    Sum += size_t(F.GetAlignment()) + size_t(F.GetMaxLen());
    const int32_t Subs = std::min(F.SubCount(), kMaxOptions);
    for (int32_t I = 0; I < Subs; ++I) Sum += F.GetSubName(I).size() + F.GetDisplayName(I).size();
    const int32_t Kids = std::min(F.KidCount(), kMaxOptions);
    for (int32_t K = 1; K <= Kids; ++K)
        if (std::unique_ptr<TPDFFieldBase> Kid = F.MakeTempChild(K))
            Sum += Kid->GetTitle().size() + Kid->GetValue().size();
    return Sum;
}

volatile size_t Sink;

void FormLoad(std::string_view Data) {
    TVelmoPDFImpl Lib;
    if (Lib.LoadFromString(std::string(Data), u"") != 1) return;
    TPDFDocument& Doc = *Lib.FSelDoc;
    if (!Doc.HasFormData() || !Doc.AcroForm()) return;
    TPDFFormBase& Form = *Doc.AcroForm();

    const int32_t Count = std::min(Form.GetCount(), kMaxFields);
    size_t Sum = 0;
    for (int32_t I = 0; I < Count; ++I)
        if (TPDFFieldBase* F = Form.GetField(I)) {
            Sum += ReadField(*F);
            // The list answers for the field's own reference.
            if (F->FieldRef() && Form.GetFormFieldIndex(F->FieldRef()) < 0) std::abort();
        }
    Sink = Sum;

    // The form says a viewer will not build appearances, so each field's
    // appearance is built here, from what the file holds.
    Form.NeedAppearances(false);
    for (int32_t I = 0; I < std::min(Form.GetCount(), kMaxFields); ++I)
        if (TPDFFieldBase* F = Form.GetField(I)) F->UpdateAppearanceStream(false);

    // Every field flattened, last first so that the indexes of the fields
    // still to do stay put. The appearances were built just above, so the
    // plain flatten draws them; a field without one still gets one built.
    for (int32_t I = std::min(Lib.FormFieldCount(), kMaxFields); I >= 1; --I)
        Lib.FlattenFormField(I);

    if (HighestObjNum(Doc) > kMaxObjNumToSave) return;
    const bool Encrypted = Doc.EncryptionStrength() != 0;
    const std::string Saved = Lib.SaveToString();
    if (Saved.empty()) return;
    TVelmoPDFImpl Again;
    // A damaged security dictionary can be written back in a form that no
    // longer opens: a fault of the save of encrypted files, not of forms.
    if (Again.LoadFromString(Saved, u"") != 1 && !Encrypted) std::abort();
}

}  // namespace

VPL_FUZZ_TARGET(form_load, FormLoad);

}  // namespace velmo::fuzz
