// The field model: loading, the field type, names and the field tree,
// bounds and page, field and annotation flags, and the rule that decides
// when a change rebuilds the appearance.
#include "forms/Field.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/Structure.h"

namespace velmo {

namespace {

constexpr uint32_t kPushButtonFlag = 0x10000;  // bit 17
constexpr uint32_t kRadioFlag = 0x8000;        // bit 16
constexpr uint32_t kCombFlag = 0x1000000;      // bit 25

bool IsNumber(TPDFObject* O) { return ObjAs<TPDFNumeric>(O) != nullptr; }

int32_t IntOf(TPDFObject* O) {
    auto* N = ObjAs<TPDFNumeric>(O);
    return N ? N->AsInteger() : 0;
}

double NumberOf(TPDFObject* O) {
    auto* N = ObjAs<TPDFNumeric>(O);
    return N ? N->AsDouble() : 0;
}

TPDFFieldType ButtonType(uint32_t Ff) {
    if (Ff & kPushButtonFlag) return TPDFFieldType::ftPushButton;
    if (!(Ff & kRadioFlag)) return TPDFFieldType::ftCheckbox;
    return TPDFFieldType::ftRadioButton;
}

}  // namespace

TPDFObject* TPDFField::FindObject(TPDFIndRef* Ref) const {
    if (!Ref) return nullptr;
    return OnFindObject ? OnFindObject(Ref) : Ref->Obj();
}

TPDFObject* TPDFField::Own(std::string_view Key) const {
    if (!FSourceDict) return nullptr;
    TPDFObject* V = FSourceDict->FindValueByKeyName(Key, false);
    if (auto* R = ObjAs<TPDFIndRef>(V)) return FindObject(R);
    return V;
}

void TPDFField::Load(TPDFIndRef* SourceRef) {
    Parent = nullptr;
    HasKids = false;
    FPage = -1;
    FFieldType = TPDFFieldType::ftUnknown;
    FGotSubNames = FGotDisplayNames = false;
    auto* Dict = ObjAs<TPDFDictionary>(FindObject(SourceRef));
    if (!Dict) return;
    FFieldRef = SourceRef;
    FSourceDict = Dict;

    // The widget: the field itself, or its one kid when that is a widget.
    FAnnotRef = FFieldRef;
    FAnnotDict = FSourceDict;
    FMergedAnnot = true;
    TPDFObject* Kids = Own("Kids");
    TPDFIndRef* KidRef = nullptr;
    if (auto* A = ObjAs<TPDFArray>(Kids))
        KidRef = A->Count() == 1 ? ObjAs<TPDFIndRef>(A->GetItem(0)) : nullptr;
    else
        KidRef = ObjAs<TPDFIndRef>(Kids);
    if (auto* Kid = ObjAs<TPDFDictionary>(FindObject(KidRef))) {
        TPDFObject* Subtype = Kid->FindValueByKeyName("Subtype", false);
        if (auto* R = ObjAs<TPDFIndRef>(Subtype)) Subtype = FindObject(R);
        auto* Name = ObjAs<TPDFName>(Subtype);
        if (Name && Name->Name() == "Widget") {
            FAnnotRef = KidRef;
            FAnnotDict = Kid;
            FMergedAnnot = false;
        }
    }

    FStructure = Dict->Owner();
    FFieldType = ComputeType();

    if (auto* Rect = ObjAs<TPDFArray>(Dict->FindValueByKeyName("Rect", false))) {
        const double X1 = NumberOf(Rect->GetItem(0)), Y1 = NumberOf(Rect->GetItem(1));
        const double X2 = NumberOf(Rect->GetItem(2)), Y2 = NumberOf(Rect->GetItem(3));
        FLeft = std::min(X1, X2);
        FWidth = std::fabs(X2 - X1);
        FTop = std::max(Y1, Y2);
        FHeight = std::fabs(Y2 - Y1);
    }
    auto* T = ObjAs<TPDFString>(Own("T"));
    FTitle = T ? FieldTextString(T) : std::u16string();
}

TPDFObject* TPDFField::GetInheritableValue(std::string_view Key) {
    std::vector<TPDFDictionary*> Seen;
    TPDFDictionary* D = FSourceDict;
    // The field object whose dictionary D is, while the walk follows the
    // field tree: a kid that the file lists in its parent's /Kids but that
    // names no /Parent still takes what its parent holds.
    const TPDFFieldBase* Node = this;
    for (int32_t Depth = 0; D && Depth <= kMaxFieldDepth; ++Depth) {
        // A /Parent chain that comes back to a dictionary already read ends
        // there.
        if (std::find(Seen.begin(), Seen.end(), D) != Seen.end()) return nullptr;
        Seen.push_back(D);
        TPDFObject* V = D->FindValueByKeyName(Key, false);
        if (V) {
            if (auto* R = ObjAs<TPDFIndRef>(V)) return FindObject(R);
            return V;
        }
        TPDFObject* P = D->FindValueByKeyName("Parent", false);
        if (auto* R = ObjAs<TPDFIndRef>(P)) P = FindObject(R);
        TPDFDictionary* Next = ObjAs<TPDFDictionary>(P);
        const TPDFFieldBase* Up = Node ? Node->Parent : nullptr;
        TPDFDictionary* UpDict = Up ? Up->SourceDict() : nullptr;
        if (!Next && !P) Next = UpDict;
        Node = Next && Next == UpDict ? Up : nullptr;
        D = Next;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Type

TPDFFieldType TPDFField::ComputeType() {
    if (!FSourceDict) return TPDFFieldType::ftUnknown;
    auto* FT = ObjAs<TPDFName>(GetInheritableValue("FT"));
    if (!FT) return TPDFFieldType::ftUnknown;
    const std::string& Kind = FT->Name();
    if (Kind == "Tx") return TPDFFieldType::ftText;
    if (Kind == "Ch") return TPDFFieldType::ftChoice;
    if (Kind == "Sig") return TPDFFieldType::ftSignature;
    if (Kind != "Btn") return TPDFFieldType::ftUnknown;

    const bool OwnKids = FSourceDict->FindIndexByKeyName("Kids") >= 0;
    uint32_t Ff = uint32_t(IntOf(GetInheritableValue("Ff")));
    TPDFFieldType Type = ButtonType(Ff);
    if (Type == TPDFFieldType::ftRadioButton) HasKids = OwnKids;
    if (Type == TPDFFieldType::ftCheckbox) {
        // A group whose first kid carries the radio bit is a radio group.
        if (TPDFObject* Kids = Own("Kids")) {
            HasKids = true;
            if (auto* A = ObjAs<TPDFArray>(Kids)) {
                TPDFObject* First = A->GetItem(0);
                if (auto* R = ObjAs<TPDFIndRef>(First)) First = FindObject(R);
                if (auto* Kid = ObjAs<TPDFDictionary>(First)) {
                    TPDFObject* KidFf = Kid->FindValueByKeyName("Ff", false);
                    if (IsNumber(KidFf)) {
                        Ff = uint32_t(IntOf(KidFf));
                        Type = ButtonType(Ff);
                        if (Type == TPDFFieldType::ftRadioButton) HasKids = OwnKids;
                    }
                }
            }
        }
    }
    return Type;
}

TPDFFieldType TPDFField::GetFieldType() {
    if (FFieldType == TPDFFieldType::ftUnknown) FFieldType = ComputeType();
    if ((FFieldType == TPDFFieldType::ftUnknown || FFieldType == TPDFFieldType::ftText) && HasKids)
        return TPDFFieldType::ftParent;
    return FFieldType;
}

// ---------------------------------------------------------------------------
// Field flags

int32_t TPDFField::GetFlags() { return IntOf(GetInheritableValue("Ff")); }

void TPDFField::SetFlags(int32_t Value) {
    if (!FSourceDict || !FStructure) return;
    if (auto* N = ObjAs<TPDFNumeric>(Own("Ff")))
        N->SetTo(Value);
    else
        FSourceDict->Add("Ff", FStructure->NewNumeric(Value));
    AppearanceChanged();
}

bool TPDFField::GetFieldFlags(int32_t Bit) {
    if (Bit < 1 || Bit > 32) return false;
    auto* N = ObjAs<TPDFNumeric>(Own("Ff"));
    return N && (uint32_t(N->AsInteger()) >> (Bit - 1) & 1u);
}

bool TPDFField::InheritedBit(int32_t Bit) { return uint32_t(GetFlags()) >> (Bit - 1) & 1u; }

void TPDFField::SetOwnBit(int32_t Bit, bool Value) {
    if (!FSourceDict || !FStructure) return;
    const uint32_t Mask = 1u << (Bit - 1);
    auto* N = ObjAs<TPDFNumeric>(Own("Ff"));
    if (!N) {
        FSourceDict->Add("Ff", FStructure->NewNumeric(Value ? double(int32_t(Mask)) : 0.0));
        return;
    }
    const uint32_t Ff = uint32_t(N->AsInteger());
    N->SetTo(int32_t(Value ? Ff | Mask : Ff & ~Mask));
}

void TPDFField::SetFieldFlag(int32_t Bit, bool Value) {
    if (!FSourceDict || !FStructure) return;
    const uint32_t Mask = 1u << (Bit - 1);
    auto* N = ObjAs<TPDFNumeric>(FSourceDict->FindValueByKeyName("Ff", false));
    if (!N) {
        FSourceDict->Add("Ff", FStructure->NewNumeric(Value ? double(int32_t(Mask)) : 0.0));
        return;
    }
    const uint32_t Ff = uint32_t(N->AsInteger());
    if (Value)
        N->SetTo(int32_t(Ff | Mask));
    else if (Ff & Mask)
        N->SetTo(int32_t(Ff - Mask));
}

void TPDFField::SetComb(bool Value) {
    const uint32_t Ff = uint32_t(GetFlags());
    // Clearing takes bit 32 along with the comb bit.
    SetFlags(int32_t(Value ? Ff | kCombFlag : Ff & 0x7EFFFFFFu));
}

void TPDFField::SetTextFlags(bool MultiLine, bool Password, bool FileSelect, bool DoNotSpellCheck,
                             bool DoNotScroll, bool Comb) {
    if (GetFieldType() == TPDFFieldType::ftText) {
        SetFieldFlag(13, MultiLine);
        SetFieldFlag(14, Password);
        SetFieldFlag(21, FileSelect);
        SetFieldFlag(23, DoNotSpellCheck);
        SetFieldFlag(24, DoNotScroll);
        SetFieldFlag(25, Comb);
    }
    AppearanceChanged();
}

bool TPDFField::FlagIsSet(int32_t Bit) {
    static constexpr std::array<int32_t, 7> kText = {13, 14, 21, 23, 24, 25, 28};
    static constexpr std::array<int32_t, 3> kButton = {16, 17, 26};
    static constexpr std::array<int32_t, 6> kChoice = {18, 19, 20, 22, 23, 27};
    auto Listed = [Bit](const auto& Bits) {
        return std::find(Bits.begin(), Bits.end(), Bit) != Bits.end();
    };
    bool Valid = false;
    switch (GetFieldType()) {
        case TPDFFieldType::ftText:
            Valid = Listed(kText);
            break;
        case TPDFFieldType::ftPushButton:
        case TPDFFieldType::ftCheckbox:
        case TPDFFieldType::ftRadioButton:
            Valid = Listed(kButton);
            break;
        case TPDFFieldType::ftChoice:
            Valid = Listed(kChoice);
            break;
        default:
            break;
    }
    return Valid && InheritedBit(Bit);
}

// ---------------------------------------------------------------------------
// Annotation flags

int32_t TPDFField::GetAnnotFlags() { return IntOf(Own("F")); }

void TPDFField::SetAnnotFlags(int32_t Value) {
    if (!FSourceDict || !FStructure) return;
    if (auto* N = ObjAs<TPDFNumeric>(Own("F")))
        N->SetTo(Value);
    else
        FSourceDict->Add("F", FStructure->NewNumeric(Value));
    AppearanceChanged();
}

bool TPDFField::GetVisible() {
    auto* N = ObjAs<TPDFNumeric>(Own("F"));
    if (!N) return true;
    const uint32_t View = uint32_t(N->AsInteger()) & 0x26u;
    return View == 0 || View == 4;
}

bool TPDFField::GetPrintable() {
    auto* N = ObjAs<TPDFNumeric>(Own("F"));
    if (!N) return false;
    const uint32_t View = uint32_t(N->AsInteger()) & 0x26u;
    return View == 4 || View == 36;
}

void TPDFField::SetViewFlags(bool Visible, bool Printable) {
    if (!FSourceDict || !FStructure) return;
    const bool Hidden = !Visible && !Printable;
    auto* N = ObjAs<TPDFNumeric>(Own("F"));
    if (!N) {
        FSourceDict->Add("F", FStructure->NewNumeric((Printable ? 4 : 0) + (Hidden ? 2 : 0) +
                                                     (Visible ? 0 : 32)));
        return;
    }
    uint32_t F = uint32_t(N->AsInteger());
    auto Put = [&F](uint32_t Bit, bool On) { F = On ? F | Bit : F & ~Bit; };
    Put(2, Hidden);
    Put(4, Printable);
    Put(32, !Visible);
    N->SetTo(int32_t(F));
}

// ---------------------------------------------------------------------------
// Alignment

int32_t TPDFField::GetAlignment() { return IntOf(GetInheritableValue("Q")); }

void TPDFField::SetAlignment(int32_t Value) {
    if (!FSourceDict || !FStructure) return;
    FSourceDict->PurgeKey("Q");
    FSourceDict->Add("Q", FStructure->NewNumeric(Value));
    AppearanceChanged();
}

// ---------------------------------------------------------------------------
// Page

TPDFIndRef* TPDFField::GetPageRef() {
    return FSourceDict ? ObjAs<TPDFIndRef>(FSourceDict->FindValueByKeyName("P", false)) : nullptr;
}

void TPDFField::SetPageRef(int32_t PageNumber, TPDFIndRef* Ref) {
    if (FSourceDict && Ref) FSourceDict->Add("P", Ref);
    FPage = PageNumber;
}

int32_t TPDFField::GetPage() {
    if (FPage >= 0) return FPage;
    TPDFIndRef* Node = GetPageRef();
    auto* NodeDict = ObjAs<TPDFDictionary>(FindObject(Node));
    if (!NodeDict) return FPage;
    // Pages before this one: at every level up the tree, what the kids in
    // front of the node hold. Each node of the tree is read once.
    int64_t Before = 0;
    std::vector<TPDFDictionary*> Seen{NodeDict};
    for (int32_t Depth = 0; Depth < kMaxObjectDepth; ++Depth) {
        auto* ParentRef = ObjAs<TPDFIndRef>(NodeDict->FindValueByKeyName("Parent", false));
        auto* ParentDict = ObjAs<TPDFDictionary>(FindObject(ParentRef));
        if (!ParentDict || std::find(Seen.begin(), Seen.end(), ParentDict) != Seen.end()) break;
        Seen.push_back(ParentDict);
        TPDFObject* KidsObj = ParentDict->FindValueByKeyName("Kids", false);
        if (auto* R = ObjAs<TPDFIndRef>(KidsObj)) KidsObj = FindObject(R);
        if (auto* Kids = ObjAs<TPDFArray>(KidsObj)) {
            for (TPDFObject* Item : Kids->LiveItems()) {
                auto* KidRef = ObjAs<TPDFIndRef>(Item);
                if (!KidRef) continue;
                if (SameObjectRef(KidRef, Node)) break;
                auto* Kid = ObjAs<TPDFDictionary>(FindObject(KidRef));
                if (!Kid) continue;
                TPDFObject* Type = Kid->FindValueByKeyName("Type", false);
                if (auto* R = ObjAs<TPDFIndRef>(Type)) Type = FindObject(R);
                auto* TypeName = ObjAs<TPDFName>(Type);
                if (!TypeName) continue;
                if (TypeName->Name() == "Pages") {
                    TPDFObject* Count = Kid->FindValueByKeyName("Count", false);
                    if (auto* R = ObjAs<TPDFIndRef>(Count)) Count = FindObject(R);
                    Before += IntOf(Count);
                } else if (TypeName->Name() == "Page") {
                    Before += 1;
                }
                Before = std::clamp<int64_t>(Before, 0, INT32_MAX - 1);
            }
        }
        Node = ParentRef;
        NodeDict = ParentDict;
    }
    FPage = int32_t(1 + Before);
    return FPage;
}

// ---------------------------------------------------------------------------
// Names

std::u16string TPDFField::GetTitle() {
    // The names of this field and of those above it.
    std::vector<const TPDFFieldBase*> Chain;
    for (const TPDFFieldBase* F = this; F && int32_t(Chain.size()) <= kMaxFieldDepth;
         F = F->Parent) {
        if (std::find(Chain.begin(), Chain.end(), F) != Chain.end()) break;
        Chain.push_back(F);
    }
    // A field listed on its own (a widget that /Fields names directly) may
    // still name the field it belongs to through /Parent: its name is that
    // field's, reached through the dictionaries. Nodes there without /T
    // name nothing, and a widget without a /T of its own adds no part.
    std::vector<std::u16string> Above;
    std::vector<const TPDFDictionary*> Seen;
    for (const TPDFFieldBase* F : Chain) Seen.push_back(F->SourceDict());
    const TPDFFieldBase* Top = Chain.back();
    TPDFDictionary* D = Top->SourceDict();
    for (int32_t Depth = int32_t(Chain.size()); D && Depth <= kMaxFieldDepth; ++Depth) {
        TPDFObject* P = D->FindValueByKeyName("Parent", false);
        if (auto* R = ObjAs<TPDFIndRef>(P)) P = FindObject(R);
        D = ObjAs<TPDFDictionary>(P);
        if (!D || std::find(Seen.begin(), Seen.end(), D) != Seen.end()) break;
        Seen.push_back(D);
        TPDFObject* T = D->FindValueByKeyName("T", false);
        if (auto* R = ObjAs<TPDFIndRef>(T)) T = FindObject(R);
        if (auto* S = ObjAs<TPDFString>(T)) Above.push_back(FieldTextString(S));
    }
    std::u16string Title;
    if (Above.empty()) {
        for (auto It = Chain.rbegin(); It != Chain.rend(); ++It) {
            if (It != Chain.rbegin()) Title += u'.';
            Title += (*It)->ChildTitle();
        }
        return Title;
    }
    std::vector<std::u16string> Parts(Above.rbegin(), Above.rend());
    for (auto It = Chain.rbegin(); It != Chain.rend(); ++It) Parts.push_back((*It)->ChildTitle());
    for (const std::u16string& Part : Parts) {
        if (Part.empty()) continue;
        if (!Title.empty()) Title += u'.';
        Title += Part;
    }
    return Title;
}

void TPDFField::SetTitle(std::u16string_view NewTitle) {
    if (!FSourceDict || !FStructure) return;
    if (auto* T = ObjAs<TPDFString>(Own("T")))
        T->SetToTextString(NewTitle);
    else
        FSourceDict->Add("T", FStructure->NewTextString(NewTitle));
    FTitle = NewTitle;
    AppearanceChanged();
}

std::u16string TPDFField::GetDescription() {
    auto* S = ObjAs<TPDFString>(Own("TU"));
    return S ? FieldTextString(S) : std::u16string();
}

void TPDFField::SetDescription(std::u16string_view Value) {
    if (!FSourceDict || !FStructure) return;
    if (auto* S = ObjAs<TPDFString>(Own("TU")))
        S->SetToTextString(Value);
    else
        FSourceDict->Add("TU", FStructure->NewTextString(Value));
    AppearanceChanged();
}

// ---------------------------------------------------------------------------
// Bounds

void TPDFField::SetBounds(double ALeft, double ATop, double AWidth, double AHeight) {
    if (!FSourceDict || !FStructure) return;
    TPDFStructure& S = *FStructure;
    auto* Rect = ObjAs<TPDFArray>(Own("Rect"));
    if (!Rect || Rect->Count() != 4) {
        Rect = S.NewDoubleArray({0, 0, 0, 0});
        FSourceDict->Add("Rect", Rect);
    }
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    const double Values[4] = {ALeft, ATop - AHeight, ALeft + AWidth, ATop};
    for (int32_t I = 0; I < 4; ++I) {
        if (auto* N = ObjAs<TPDFNumeric>(Rect->GetItem(I)))
            N->SetTo(Values[I]);
        else
            Rect->Replace(I, S.NewNumeric(Values[I]));
    }
    Rect->SetChanged(true);
    AppearanceChanged();
}

// ---------------------------------------------------------------------------
// Field tree

int32_t TPDFField::KidCount() {
    auto* Kids = ObjAs<TPDFArray>(Own("Kids"));
    return Kids ? Kids->Count() : 0;
}

std::unique_ptr<TPDFFieldBase> TPDFField::MakeTempChild(int32_t KidIndex) {
    auto* Kids = ObjAs<TPDFArray>(Own("Kids"));
    if (!Kids || KidIndex < 1 || KidIndex > Kids->Count()) return nullptr;
    auto* KidRef = ObjAs<TPDFIndRef>(Kids->GetItem(KidIndex - 1));
    if (!KidRef) return nullptr;
    auto Child = std::make_unique<TPDFField>();
    Child->OnFindObject = OnFindObject;
    Child->Load(KidRef);
    Child->Parent = this;
    Child->FTemp = true;
    Child->Form = Form;
    return Child;
}

void TPDFField::AddChild(TPDFFieldBase* ChildField) {
    if (!ChildField || !FSourceDict || !FStructure) return;
    // A field cannot become the kid of itself or of one of its kids.
    for (const TPDFFieldBase* F = this; F; F = F->Parent)
        if (F == ChildField) return;
    HasKids = true;
    TPDFStructure& S = *FStructure;
    if (TPDFIndRef* Ref = ChildField->FieldRef()) {
        auto* Kids = ObjAs<TPDFArray>(Own("Kids"));
        if (!Kids) {
            Kids = S.NewArray();
            FSourceDict->Add("Kids", Kids);
        }
        Kids->Add(S.NewIndirectRef(Ref->ObjNum, Ref->GenNum));
    }
    if (TPDFDictionary* ChildDict = ChildField->SourceDict(); ChildDict && FFieldRef)
        ChildDict->Add("Parent", S.NewIndirectRef(FFieldRef->ObjNum, FFieldRef->GenNum));
    ChildField->Parent = this;
}

void TPDFField::DeleteKid(TPDFIndRef* KidRef) {
    auto* Kids = ObjAs<TPDFArray>(Own("Kids"));
    if (!Kids || !KidRef) return;
    const int32_t Before = Kids->Count();
    Kids->DeleteObj(KidRef, false);
    // A kid entered as a reference of its own is found by its numbers.
    if (Kids->Count() == Before) Kids->DeleteObj(KidRef, true);
    if (Kids->Count() == 0) DeleteFromParent();
}

void TPDFField::DeleteFromParent() {
    if (auto* P = dynamic_cast<TPDFField*>(Parent)) P->DeleteKid(FFieldRef);
}

bool TPDFField::DeleteParentKey() {
    if (FSourceDict) FSourceDict->DeleteEntryByKeyName("Parent");
    return true;
}

// ---------------------------------------------------------------------------
// Appearance refresh

void TPDFField::AppearanceChanged() {
    if (!Form) return;
    if (Form->GetNeedAppearances().empty()) Form->NeedAppearances(true);
    if (Form->GetNeedAppearances() != "false") return;
    switch (GetFieldType()) {
        case TPDFFieldType::ftText:
        case TPDFFieldType::ftPushButton:
        case TPDFFieldType::ftCheckbox:
        case TPDFFieldType::ftRadioButton:
        case TPDFFieldType::ftChoice:
            UpdateAppearanceStream(false);
            break;
        default:
            break;
    }
}

}  // namespace velmo
