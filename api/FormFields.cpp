// Form fields through the public class: finding fields by index, kid index
// and title, reading and setting their names, values, flags, visibility,
// position, page, tab order and actions.
#include <cmath>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "api/FormFieldAccess.h"
#include "content/Painter.h"
#include "core/StringHelpers.h"
#include "core/Structure.h"
#include "core/Unicode.h"
#include "document/FormBase.h"
#include "document/PageTree.h"
#include "platform/text/AnsiCodePage.h"

namespace velmo {

namespace {

constexpr uint32_t kCombFlag = 0x1000000;
constexpr uint32_t kComboFlag = 0x20000;
constexpr uint32_t kEditFlag = 0x40000;
constexpr uint32_t kMultiSelectFlag = 0x200000;

// The /Annots array of a page dictionary, nil when it has none.
TPDFArray* AnnotsOf(TPDFDictionary* Page) {
    return Page ? ObjAs<TPDFArray>(Page->FindValueByKeyName("Annots", true)) : nullptr;
}

bool SameRef(const TPDFIndRef* A, const TPDFIndRef* B) {
    return A && B && A->ObjNum == B->ObjNum && A->GenNum == B->GenNum;
}

// Position (0-based) of the first /Annots entry naming Ref; -1 when none.
int32_t AnnotPosition(TPDFArray* Annots, const TPDFIndRef* Ref) {
    if (!Annots || !Ref) return -1;
    for (int32_t I = 0; I < Annots->Count(); ++I)
        if (SameRef(ObjAs<TPDFIndRef>(Annots->GetItem(I)), Ref)) return I;
    return -1;
}

uint64_t RefKey(const TPDFIndRef* Ref) {
    return uint64_t(uint32_t(Ref->ObjNum)) << 32 | uint32_t(Ref->GenNum);
}

}  // namespace

std::vector<int32_t> PagesListing(TPDFPageTree* Tree, const std::vector<const TPDFIndRef*>& Refs) {
    std::vector<int32_t> Out;
    std::unordered_set<uint64_t> Keys;
    for (const TPDFIndRef* R : Refs)
        if (R) Keys.insert(RefKey(R));
    if (!Tree || Keys.empty()) return Out;
    const int32_t Count = Tree->PageCount();
    for (int32_t N = 1; N <= Count; ++N) {
        TPDFArray* Annots = AnnotsOf(Tree->GetPage(N));
        if (!Annots) continue;
        for (TPDFObject* Item : Annots->LiveItems())
            if (auto* R = ObjAs<TPDFIndRef>(Item); R && Keys.count(RefKey(R))) {
                Out.push_back(N);
                break;
            }
    }
    if (Tree->Page() > 0) Tree->GetPage(Tree->Page());
    return Out;
}

void ReleaseFromPages(TPDFPageTree* Tree, const std::vector<const TPDFIndRef*>& Refs) {
    std::unordered_set<uint64_t> Keys;
    for (const TPDFIndRef* R : Refs)
        if (R) Keys.insert(RefKey(R));
    if (!Tree || Keys.empty()) return;
    const int32_t Count = Tree->PageCount();
    for (int32_t N = 1; N <= Count; ++N) {
        TPDFArray* Annots = AnnotsOf(Tree->GetPage(N));
        if (!Annots) continue;
        for (int32_t I = Annots->Count() - 1; I >= 0; --I)
            if (auto* R = ObjAs<TPDFIndRef>(Annots->GetItem(I)); R && Keys.count(RefKey(R)))
                Annots->Delete(I);
    }
    if (Tree->Page() > 0) Tree->GetPage(Tree->Page());
}

// ---------------------------------------------------------------------------
// Look-ups

TSelectedPageKeeper::TSelectedPageKeeper(TVelmoPDFImpl& Lib)
    : FLib(Lib), FDoc(Lib.FSelDoc), FPage(0), FTextSize(0) {
    TPDFPageTree* Tree = FDoc ? FDoc->PageTree() : nullptr;
    FPage = Tree ? Tree->Page() : 0;
    FTextSize = Lib.PainterTextSize();
}

TSelectedPageKeeper::~TSelectedPageKeeper() {
    try {
        TPDFPageTree* Tree = FDoc == FLib.FSelDoc && FDoc ? FDoc->PageTree() : nullptr;
        if (Tree && Tree->Page() != FPage) FLib.RestoreSelectedPage(FPage, FTextSize);
    } catch (...) {
        // A destructor, run also while a failure leaves the method: it
        // must not raise, and the failure being reported is the first one.
    }
}

TPDFFormBase* TVelmoPDFImpl::SelForm() {
    if (!FSelDoc || !FSelDoc->HasFormData()) return nullptr;
    return FSelDoc->AcroForm();
}

TPDFFieldBase* TVelmoPDFImpl::FindListField(int32_t Index) {
    TPDFFormBase* Form = SelForm();
    if (!Form || Index < 1 || Index > Form->GetCount()) return nullptr;
    return Form->GetField(Index - 1);
}

TPDFFieldBase* TVelmoPDFImpl::FindField(int32_t Index, std::unique_ptr<TPDFFieldBase>& Temp) {
    Temp.reset();
    if (!IsKidIndex(Index)) return FindListField(Index);
    TPDFFieldBase* Parent = FindListField(KidParentIndex(Index));
    if (!Parent) return nullptr;
    Temp = Parent->MakeTempChild(KidNumber(Index));
    return Temp.get();
}

int32_t TVelmoPDFImpl::FieldPageNumber(TPDFFieldBase* F) {
    if (!F) return 0;
    const int32_t Known = F->GetPage();
    if (Known > 0) return Known;
    TPDFIndRef* Ref = F->FieldRef();
    TPDFPageTree* Tree = FSelDoc->PageTree();
    if (!Ref || !Tree) return 0;
    // The pages are read, not selected: the selected page stays as it is.
    const int32_t Count = Tree->PageCount();
    int32_t Found = 0;
    for (int32_t N = 1; N <= Count && Found == 0; ++N)
        if (AnnotPosition(AnnotsOf(Tree->GetPage(N)), Ref) >= 0) Found = N;
    if (Tree->Page() > 0) Tree->GetPage(Tree->Page());
    if (Found > 0) F->SetPage(Found);
    return Found;
}

// ---------------------------------------------------------------------------
// Counting and finding

int32_t TVelmoPDFImpl::FormFieldCount() {
    return Guarded(0, [&] {
        TPDFFormBase* Form = SelForm();
        return Form ? Form->GetCount() : 0;
    });
}

int32_t TVelmoPDFImpl::FindFormFieldByTitle(const std::u16string& Title) {
    return Guarded(0, [&] {
        TPDFFormBase* Form = SelForm();
        if (!Form) return 0;
        const int32_t Count = Form->GetCount();
        for (int32_t I = 0; I < Count; ++I)
            if (TPDFFieldBase* F = Form->GetField(I); F && F->GetTitle() == Title) return I + 1;
        return 0;
    });
}

int32_t TVelmoPDFImpl::GetFormFieldKidCount(int32_t Index) {
    return Guarded(0, [&] {
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        return F ? F->KidCount() : 0;
    });
}

int32_t TVelmoPDFImpl::GetFormFieldKidTempIndex(int32_t Index, int32_t KidIndex) {
    return Guarded(0, [&] {
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        if (!F || KidIndex < 1 || KidIndex > F->KidCount()) return 0;
        // A kid index cannot name the kid of a kid: it has no room for it.
        return MakeKidIndex(Index, KidIndex);
    });
}

int32_t TVelmoPDFImpl::FormFieldHasParent(int32_t Index) {
    return Guarded(0, [&] {
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        return F && F->HasParent() ? 1 : 0;
    });
}

int32_t TVelmoPDFImpl::GetFormFieldObjectNumber(int32_t Index) {
    return Guarded(0, [&] {
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        return F && F->FieldRef() ? F->FieldRef()->ObjNum : 0;
    });
}

int32_t TVelmoPDFImpl::IsAnnotFormField(int32_t Index) {
    return Guarded(0, [&] {
        TPDFFormBase* Form = SelForm();
        TPDFPageTree* Tree = FSelDoc->PageTree();
        TPDFAnnotsBase* A = Tree ? Tree->Annots() : nullptr;
        if (!Form || !A || Index < 1 || Index > A->Count()) return 0;
        const int32_t I = Index - 1;
        if (A->AnnotSubtype(I) != "Widget" || A->AnnotHasParent(I)) return 0;
        TPDFIndRef* Ref = A->GetAnnotRef(I);
        if (!Ref) return 0;
        return Form->FindFormField(Ref) ? 1 : 2;
    });
}

int32_t TVelmoPDFImpl::AttachAnnotToForm(int32_t Index) {
    return Guarded(0, [&] {
        if (IsAnnotFormField(Index) != 2) return 0;
        TPDFFormBase* Form = SelForm();
        TPDFIndRef* Ref = FSelDoc->PageTree()->Annots()->GetAnnotRef(Index - 1);
        if (!Form || !Ref) return 0;
        TPDFIndRef* Own = FSelDoc->Structure()->NewIndirectRef(Ref->ObjNum, Ref->GenNum);
        return Form->AttachField(Own) ? 1 : 0;
    });
}

// ---------------------------------------------------------------------------
// Titles and values

std::u16string TVelmoPDFImpl::GetFormFieldTitle(int32_t Index) {
    return Guarded(std::u16string(), [&]() -> std::u16string {
        if (!IsKidIndex(Index)) {
            TPDFFieldBase* F = FindListField(Index);
            return F ? F->GetTitle() : std::u16string();
        }
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* Kid = FindField(Index, Temp);
        if (!Kid) return {};
        switch (Kid->GetFieldType()) {
            case TPDFFieldType::ftRadioButton: {
                // The kid's state: its first appearance name other than Off.
                const int32_t Count = Kid->SubCount();
                for (int32_t I = 0; I < Count; ++I)
                    if (std::string Name = Kid->GetSubName(I); Name != "Off" && !Name.empty())
                        return UTF8ToWide(Name);
                return {};
            }
            case TPDFFieldType::ftText:
                return Kid->GetTitle() + AnsiToWide(std::to_string(KidNumber(Index)));
            default:
                return {};
        }
    });
}

std::u16string TVelmoPDFImpl::GetFormFieldChildTitle(int32_t Index) {
    return Guarded(std::u16string(), [&] {
        TPDFFieldBase* F = FindListField(Index);
        return F ? F->ChildTitle() : std::u16string();
    });
}

int32_t TVelmoPDFImpl::SetFormFieldChildTitle(int32_t Index, const std::u16string& NewTitle) {
    return Guarded(0, [&] {
        TPDFFieldBase* F = FindListField(Index);
        if (!F) return 0;
        F->SetTitle(NewTitle);
        return 1;
    });
}

int32_t TVelmoPDFImpl::SetFormFieldTitle(int32_t Index, const std::u16string& NewTitle) {
    return Guarded(0, [&] {
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        if (!F) return 0;
        F->SetTitle(NewTitle);
        return 1;
    });
}

int32_t TVelmoPDFImpl::GetFormFieldType(int32_t Index) {
    return Guarded(0, [&] {
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        return F ? int32_t(F->GetFieldType()) : 0;
    });
}

std::u16string TVelmoPDFImpl::GetFormFieldValue(int32_t Index) {
    return Guarded(std::u16string(), [&] {
        TPDFFieldBase* F = FindListField(Index);
        return F ? F->GetValue() : std::u16string();
    });
}

int32_t TVelmoPDFImpl::SetFormFieldValue(int32_t Index, const std::u16string& NewValue) {
    return Guarded(0, [&] {
        TPDFFieldBase* F = FindListField(Index);
        if (!F) return 0;
        F->SetValue(NewValue);
        return 1;
    });
}

std::u16string TVelmoPDFImpl::GetFormFieldValueByTitle(const std::u16string& Title) {
    return Guarded(std::u16string(), [&] {
        TPDFFormBase* Form = SelForm();
        return Form ? Form->GetFormFieldByTitle(Title) : std::u16string();
    });
}

int32_t TVelmoPDFImpl::SetFormFieldValueByTitle(const std::u16string& Title,
                                            const std::u16string& NewValue) {
    return Guarded(0, [&] {
        TPDFFormBase* Form = SelForm();
        return Form && Form->SetFormFieldByTitle(Title, NewValue) ? 1 : 0;
    });
}

std::u16string TVelmoPDFImpl::GetFormFieldDefaultValue(int32_t Index) {
    return Guarded(std::u16string(), [&] {
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        return F ? F->GetDefaultValue() : std::u16string();
    });
}

int32_t TVelmoPDFImpl::SetFormFieldDefaultValue(int32_t Index, const std::u16string& NewDefaultValue) {
    return Guarded(0, [&] {
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        if (!F) return 0;
        F->SetDefaultValue(NewDefaultValue);
        return 1;
    });
}

std::u16string TVelmoPDFImpl::GetFormFieldDescription(int32_t Index) {
    return Guarded(std::u16string(), [&] {
        TPDFFieldBase* F = FindListField(Index);
        return F ? F->GetDescription() : std::u16string();
    });
}

int32_t TVelmoPDFImpl::SetFormFieldDescription(int32_t Index, const std::u16string& NewDescription) {
    return Guarded(0, [&] {
        TPDFFieldBase* F = FindListField(Index);
        if (!F) return 0;
        F->SetDescription(NewDescription);
        return 1;
    });
}

std::u16string TVelmoPDFImpl::GetFormFieldRichTextString(int32_t Index, const std::u16string& Key) {
    return Guarded(std::u16string(), [&] {
        TPDFFieldBase* F = FindListField(Index);
        return F ? F->GetRichTextValue(Key) : std::u16string();
    });
}

int32_t TVelmoPDFImpl::SetFormFieldRichTextString(int32_t Index, const std::u16string& Key,
                                              const std::u16string& NewValue) {
    return Guarded(0, [&] {
        TPDFFieldBase* F = FindListField(Index);
        if (!F) return 0;
        F->SetRichTextValue(Key, NewValue);
        return 1;
    });
}

int32_t TVelmoPDFImpl::GetFormFieldSubCount(int32_t Index) {
    return Guarded(0, [&] {
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        return F ? F->SubCount() : 0;
    });
}

std::u16string TVelmoPDFImpl::GetFormFieldSubName(int32_t Index, int32_t SubIndex) {
    return Guarded(std::u16string(), [&] {
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        return F ? UTF8ToWide(F->GetSubName(ZeroBased(SubIndex))) : std::u16string();
    });
}

std::u16string TVelmoPDFImpl::GetFormFieldSubDisplayName(int32_t Index, int32_t SubIndex) {
    return Guarded(std::u16string(), [&] {
        TPDFFieldBase* F = FindListField(Index);
        return F ? UTF8ToWide(F->GetDisplayName(ZeroBased(SubIndex))) : std::u16string();
    });
}

// ---------------------------------------------------------------------------
// Flags

int32_t TVelmoPDFImpl::GetFormFieldFlags(int32_t Index) {
    return Guarded(0, [&] {
        TPDFFieldBase* F = FindListField(Index);
        return F ? F->GetFlags() : 0;
    });
}

int32_t TVelmoPDFImpl::SetFormFieldFlags(int32_t Index, int32_t NewFlags) {
    return Guarded(0, [&] {
        TPDFFieldBase* F = FindListField(Index);
        if (!F) return 0;
        F->SetFlags(NewFlags);
        return 1;
    });
}

int32_t TVelmoPDFImpl::GetFormFieldReadOnly(int32_t Index) {
    return Guarded(0, [&] {
        TPDFFieldBase* F = FindListField(Index);
        return F && F->GetReadOnly() ? 1 : 0;
    });
}

int32_t TVelmoPDFImpl::GetFormFieldRequired(int32_t Index) {
    return Guarded(0, [&] {
        TPDFFieldBase* F = FindListField(Index);
        return F && F->GetRequired() ? 1 : 0;
    });
}

int32_t TVelmoPDFImpl::GetFormFieldNoExport(int32_t Index) {
    return Guarded(0, [&] {
        TPDFFieldBase* F = FindListField(Index);
        return F && F->GetNoExport() ? 1 : 0;
    });
}

int32_t TVelmoPDFImpl::SetFormFieldReadOnly(int32_t Index, int32_t ReadOnly) {
    return Guarded(0, [&] {
        TPDFFieldBase* F = FindListField(Index);
        if (!F) return 0;
        F->SetReadOnly(ReadOnly != 0);
        return 1;
    });
}

int32_t TVelmoPDFImpl::SetFormFieldRequired(int32_t Index, int32_t Required) {
    return Guarded(0, [&] {
        TPDFFieldBase* F = FindListField(Index);
        if (!F) return 0;
        F->SetRequired(Required != 0);
        return 1;
    });
}

int32_t TVelmoPDFImpl::SetFormFieldNoExport(int32_t Index, int32_t NoExport) {
    return Guarded(0, [&] {
        TPDFFieldBase* F = FindListField(Index);
        if (!F) return 0;
        F->SetNoExport(NoExport != 0);
        return 1;
    });
}

int32_t TVelmoPDFImpl::GetFormFieldTextFlags(int32_t Index, int32_t ValueKey) {
    return Guarded(0, [&] {
        static constexpr int32_t Bits[] = {13, 14, 21, 23, 24, 25};
        if (ValueKey < 1 || ValueKey > 6) return 0;
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        if (!F) return 0;
        return (uint32_t(F->GetFlags()) >> (Bits[ValueKey - 1] - 1) & 1u) ? 1 : 0;
    });
}

int32_t TVelmoPDFImpl::SetFormFieldTextFlags(int32_t Index, int32_t Multiline, int32_t Password,
                                         int32_t FileSelect, int32_t DoNotSpellCheck,
                                         int32_t DoNotScroll) {
    return Guarded(0, [&] {
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        if (!F) return 0;
        F->SetTextFlags(Multiline == 1, Password == 1, FileSelect == 1, DoNotSpellCheck == 1,
                        DoNotScroll == 1, false);
        return 1;
    });
}

int32_t TVelmoPDFImpl::GetFormFieldComb(int32_t Index) {
    return Guarded(0, [&] {
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        return F && (uint32_t(F->GetFlags()) & kCombFlag) ? 1 : 0;
    });
}

int32_t TVelmoPDFImpl::SetFormFieldComb(int32_t Index, int32_t Comb) {
    return Guarded(0, [&] {
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        if (!F) return 0;
        F->SetComb(Comb == 1);
        return 1;
    });
}

int32_t TVelmoPDFImpl::GetFormFieldMaxLen(int32_t Index) {
    return Guarded(0, [&] {
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        return F ? F->GetMaxLen() : 0;
    });
}

int32_t TVelmoPDFImpl::SetFormFieldMaxLen(int32_t Index, int32_t NewMaxLen) {
    return Guarded(0, [&] {
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        if (!F) return 0;
        F->SetMaxLen(NewMaxLen < 0 ? 0 : NewMaxLen);
        return 1;
    });
}

int32_t TVelmoPDFImpl::GetFormFieldChoiceType(int32_t Index) {
    return Guarded(0, [&] {
        TPDFFieldBase* F = FindListField(Index);
        if (!F || F->GetFieldType() != TPDFFieldType::ftChoice) return 0;
        const uint32_t Ff = uint32_t(F->GetFlags());
        if ((Ff & kComboFlag) && (Ff & kEditFlag)) return 4;
        if (Ff & kComboFlag) return 2;
        if (Ff & kMultiSelectFlag) return 3;
        return 1;
    });
}

int32_t TVelmoPDFImpl::SetFormFieldChoiceType(int32_t Index, int32_t ChoiceType) {
    return Guarded(0, [&] {
        TPDFFieldBase* F = FindListField(Index);
        if (!F || F->GetFieldType() != TPDFFieldType::ftChoice) return 0;
        if (ChoiceType < 1 || ChoiceType > 4) return 0;
        uint32_t Ff = uint32_t(F->GetFlags()) & ~(kComboFlag | kEditFlag | kMultiSelectFlag);
        if (ChoiceType == 2) Ff |= kComboFlag;
        if (ChoiceType == 3) Ff |= kMultiSelectFlag;
        if (ChoiceType == 4) Ff |= kComboFlag | kEditFlag;
        F->SetFlags(int32_t(Ff));
        return 1;
    });
}

int32_t TVelmoPDFImpl::GetFormFieldAnnotFlags(int32_t Index) {
    return Guarded(0, [&] {
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        return F ? F->GetAnnotFlags() : 0;
    });
}

int32_t TVelmoPDFImpl::SetFormFieldAnnotFlags(int32_t Index, int32_t NewFlags) {
    return Guarded(0, [&] {
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        if (!F) return 0;
        F->SetAnnotFlags(NewFlags);
        return 1;
    });
}

int32_t TVelmoPDFImpl::GetFormFieldVisible(int32_t Index) {
    return Guarded(0, [&] {
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        return F && F->GetVisible() ? 1 : 0;
    });
}

int32_t TVelmoPDFImpl::SetFormFieldVisible(int32_t Index, int32_t Visible) {
    return Guarded(0, [&] {
        TPDFFieldBase* F = FindListField(Index);
        if (!F) return 0;
        F->SetVisible(Visible == 1);
        return 1;
    });
}

int32_t TVelmoPDFImpl::GetFormFieldPrintable(int32_t Index) {
    return Guarded(0, [&] {
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        return F && F->GetPrintable() ? 1 : 0;
    });
}

int32_t TVelmoPDFImpl::SetFormFieldPrintable(int32_t Index, int32_t Printable) {
    return Guarded(0, [&] {
        TPDFFieldBase* F = FindListField(Index);
        if (!F) return 0;
        F->SetPrintable(Printable == 1);
        return 1;
    });
}

// ---------------------------------------------------------------------------
// Position, page and order

double TVelmoPDFImpl::GetFormFieldBound(int32_t Index, int32_t Edge) {
    return Guarded(0.0, [&] {
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        if (!F) return 0.0;
        const double Scale = FSelDoc->FScale;
        const int32_t Origin = FSelDoc->FOrigin;
        switch (Edge) {
            case 0: {
                const double V = F->Left() * Scale;
                return Origin == 2 || Origin == 3 ? PageWidth() - V : V;
            }
            case 1: {
                const double V = F->Top() * Scale;
                return Origin == 1 || Origin == 2 ? PageHeight() - V : V;
            }
            case 2:
                return F->Width() * Scale;
            case 3:
                return F->Height() * Scale;
            default:
                return 0.0;
        }
    });
}

int32_t TVelmoPDFImpl::SetFormFieldBounds(int32_t Index, double Left, double Top, double Width,
                                      double Height) {
    return Guarded(0, [&] {
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        if (!F) return 0;
        F->SetBounds(XToPoints(Left), YToPoints(Top), UnitsToPoints(Width), UnitsToPoints(Height));
        return 1;
    });
}

int32_t TVelmoPDFImpl::GetFormFieldPage(int32_t Index) {
    return Guarded(0, [&] {
        std::unique_ptr<TPDFFieldBase> Temp;
        return FieldPageNumber(FindField(Index, Temp));
    });
}

int32_t TVelmoPDFImpl::SetFormFieldPage(int32_t Index, int32_t NewPage) {
    return Guarded(0, [&] {
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        TPDFPageTree* Tree = FSelDoc->PageTree();
        if (!F || !Tree) return 0;
        TSelectedPageKeeper Keep(*this);
        const int32_t Old = F->GetPage();
        if (Old > 0 && SelectPage(Old) == 1) Tree->ReleaseField(F->FieldRef(), F->SourceDict());
        if (SelectPage(NewPage) != 1) return 0;
        F->SetPageRef(NewPage, Tree->PageRef());
        if (TPDFIndRef* Ref = F->FieldRef())
            Tree->UseField(FSelDoc->Structure()->NewIndirectRef(Ref->ObjNum, Ref->GenNum));
        return 1;
    });
}

int32_t TVelmoPDFImpl::GetFormFieldTabOrder(int32_t Index) {
    return Guarded(0, [&] {
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        TPDFPageTree* Tree = FSelDoc->PageTree();
        const int32_t Page = FieldPageNumber(F);
        if (!F || !Tree || Page < 1) return 0;
        TPDFArray* Annots = AnnotsOf(Tree->GetPage(Page));
        if (Tree->Page() > 0) Tree->GetPage(Tree->Page());
        return AnnotPosition(Annots, F->FieldRef()) + 1;
    });
}

int32_t TVelmoPDFImpl::SetFormFieldTabOrder(int32_t Index, int32_t Order) {
    return Guarded(0, [&] {
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        TPDFPageTree* Tree = FSelDoc->PageTree();
        const int32_t Page = FieldPageNumber(F);
        if (!F || !Tree || Page < 1) return 0;
        TPDFArray* Annots = AnnotsOf(Tree->GetPage(Page));
        if (Tree->Page() > 0) Tree->GetPage(Tree->Page());
        const int32_t From = AnnotPosition(Annots, F->FieldRef());
        if (From < 0 || Order < 1 || Order > Annots->Count()) return 0;
        Annots->Move(From, Order - 1);
        return 1;
    });
}

int32_t TVelmoPDFImpl::GetFormFieldTabOrderEx(int32_t Index, int32_t Options) {
    return Guarded(0, [&] {
        if (Options != 0 && Options != 1) return 0;
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        TPDFFormBase* Form = SelForm();
        TPDFPageTree* Tree = FSelDoc->PageTree();
        if (!F || !Form || !Tree || !F->FieldRef()) return 0;
        int32_t Page = F->GetPage();
        if (Page < 1 && F->KidCount() > 0)
            if (std::unique_ptr<TPDFFieldBase> Kid = F->MakeTempChild(1)) Page = Kid->GetPage();
        if (Page < 1) Page = FieldPageNumber(F);
        if (Page < 1) return 0;
        TPDFArray* Annots = AnnotsOf(Tree->GetPage(Page));
        if (Tree->Page() > 0) Tree->GetPage(Tree->Page());
        if (!Annots) return 0;

        // References are told apart by their object and generation numbers
        // as a pair: 5 0 R and 4 1 R are different objects.
        const uint64_t Own = RefKey(F->FieldRef());
        int32_t Number = 0;
        uint64_t PrevParent = 0;
        bool PrevHasParent = false;
        int32_t ParentMatch = 0;
        for (int32_t I = 0; I < Annots->Count(); ++I) {
            auto* Ref = ObjAs<TPDFIndRef>(Annots->GetItem(I));
            if (!Ref) continue;
            auto* Dict = ObjAs<TPDFDictionary>(Ref->Obj());
            auto* ParentRef =
                Dict ? ObjAs<TPDFIndRef>(Dict->FindValueByKeyName("Parent", false)) : nullptr;
            TPDFFieldBase* Match = Form->FindFormField(Ref);
            if (!Match && ParentRef) Match = Form->FindFormField(ParentRef);
            const TPDFFieldType Type = Match ? Match->GetFieldType() : TPDFFieldType::ftUnknown;
            const uint64_t Parent = ParentRef ? RefKey(ParentRef) : 0;
            if (Number == 0 || Options == 1)
                ++Number;
            else if (ParentRef && PrevHasParent && Parent == PrevParent)
                Number += Type == TPDFFieldType::ftCheckbox ? 1 : 0;
            else
                ++Number;
            PrevParent = Parent;
            PrevHasParent = ParentRef != nullptr;
            if (RefKey(Ref) == Own) return Number;
            if (ParentMatch == 0 && ParentRef && Parent == Own) ParentMatch = Number;
        }
        return ParentMatch;
    });
}

std::u16string TVelmoPDFImpl::GetTabOrderMode() {
    return Guarded(std::u16string(), [&] { return AnsiToWide(FSelDoc->GetTabOrderMode()); });
}

int32_t TVelmoPDFImpl::SetTabOrderMode(const std::u16string& Mode) {
    return Guarded(0, [&] { return FSelDoc->SetTabOrderMode(WideToAnsi(Mode)); });
}

int32_t TVelmoPDFImpl::SetFormFieldCalcOrder(int32_t Index, int32_t Order) {
    return Guarded(0, [&] {
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        TPDFFormBase* Form = SelForm();
        if (!F || !Form || !F->FieldRef()) return 0;
        TPDFIndRef* Ref = F->FieldRef();
        Form->SetCalcOrder(FSelDoc->Structure()->NewIndirectRef(Ref->ObjNum, Ref->GenNum), Order);
        return 1;
    });
}

// ---------------------------------------------------------------------------
// Actions

int32_t TVelmoPDFImpl::FormFieldJavaScriptAction(int32_t Index, const std::u16string& ActionType,
                                             const std::u16string& JavaScript) {
    return Guarded(0, [&] {
        TPDFFieldBase* F = FindListField(Index);
        if (!F) return 0;
        const TPDFStorageMode Mode = FSelDoc->FJavaScriptMode;
        F->AddJavaScriptAction(WideToAnsi(ActionType), JavaScript, Mode == smString,
                               Mode == smCompressedStream);
        return 1;
    });
}

std::u16string TVelmoPDFImpl::GetFormFieldJavaScript(int32_t Index, const std::u16string& ActionType) {
    return Guarded(std::u16string(), [&] {
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        return F ? F->GetJavaScriptAction(WideToAnsi(ActionType)) : std::u16string();
    });
}

int32_t TVelmoPDFImpl::FormFieldWebLinkAction(int32_t Index, const std::u16string& ActionType,
                                          const std::u16string& Link) {
    return Guarded(0, [&] {
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        if (!F) return 0;
        F->AddWebLinkAction(WideToAnsi(ActionType), WideToAnsi(Link));
        return 1;
    });
}

std::u16string TVelmoPDFImpl::GetFormFieldWebLink(int32_t Index, const std::u16string& ActionType) {
    return Guarded(std::u16string(), [&] {
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        return F ? AnsiToWide(F->GetWebLinkAction(WideToAnsi(ActionType))) : std::u16string();
    });
}

int32_t TVelmoPDFImpl::SetFormFieldSubmitAction(int32_t Index, const std::u16string& ActionType,
                                            const std::u16string& Link) {
    return SetFormFieldSubmitActionEx(Index, ActionType, Link, -1);
}

int32_t TVelmoPDFImpl::SetFormFieldSubmitActionEx(int32_t Index, const std::u16string& ActionType,
                                              const std::u16string& Link, int32_t Flags) {
    return Guarded(0, [&] {
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        if (!F) return 0;
        F->AddSubmitAction(WideToAnsi(ActionType), WideToAnsi(Link), Flags);
        return 1;
    });
}

std::u16string TVelmoPDFImpl::GetFormFieldSubmitActionString(int32_t Index,
                                                         const std::u16string& ActionType) {
    return Guarded(std::u16string(), [&] {
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        return F ? F->GetSubmitActionString(ActionType) : std::u16string();
    });
}

int32_t TVelmoPDFImpl::SetFormFieldResetAction(int32_t Index, const std::u16string& ActionType) {
    return Guarded(0, [&] {
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        if (!F) return 0;
        F->AddResetAction(WideToAnsi(ActionType));
        return 1;
    });
}

int32_t TVelmoPDFImpl::GetFormFieldActionID(int32_t Index, const std::u16string& TriggerEvent) {
    return Guarded(0, [&] {
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        if (!F) return 0;
        TPDFDictionary* Action = F->GetAction(WideToAnsi(TriggerEvent));
        // Only an action of the selected document's store gets an ID.
        if (!Action || Action->Owner() != FSelDoc->Structure()) return 0;
        return ActionToID(Action);
    });
}

}  // namespace velmo
