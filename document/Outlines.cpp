// The outline (bookmark) tree, edited in place in the catalog's /Outlines.
//
// Every node carries a signed /Count whose sign is the open state and whose
// magnitude changes by whole subtrees at every ancestor. Damaged files link
// items back to earlier ones or into their own subtrees: walks and count
// updates go through TPDFLinkWalk, so each item is met once and every walk
// ends. Link entries are removed without freeing the references they held:
// outline references may have been handed out.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "document/Document.h"
#include "document/LinkWalk.h"
#include "document/PageTree.h"

namespace velmo {

namespace {

TPDFIndRef* OutlLink(TPDFDictionary* D, std::string_view Key) {
    return D ? ObjAs<TPDFIndRef>(D->FindValueByKeyName(Key, false)) : nullptr;
}

TPDFDictionary* OutlDict(TPDFObject* Ref) {
    return ObjAs<TPDFIndRef>(Ref) ? TPDFLinkWalk::Resolve(Ref) : nullptr;
}

bool OutlSame(const TPDFIndRef* A, const TPDFIndRef* B) {
    return A != nullptr && B != nullptr && A->ObjNum == B->ObjNum && A->GenNum == B->GenNum;
}

// Key of X becomes a reference to V, or goes when V is nil.
void OutlSetLink(TPDFDictionary* X, std::string_view Key, const TPDFIndRef* V) {
    if (X == nullptr) return;
    X->DeleteEntryByKeyName(Key);
    if (V != nullptr) X->Add(Key, X->Owner()->NewIndirectRef(V->ObjNum, V->GenNum));
}

// A node's count: the number (a reference followed), 0 when there is none.
int64_t OutlCount(TPDFDictionary* D) {
    auto* N = ObjAs<TPDFNumeric>(D->FindValueByKeyName("Count", true));
    return N ? N->AsInteger() : 0;
}

void OutlSetCount(TPDFDictionary* D, int64_t C) {
    C = std::clamp<int64_t>(C, INT32_MIN + 1, INT32_MAX);
    D->Add("Count", D->Owner()->NewNumeric(static_cast<double>(C)));
}

// The number of nodes a subtree adds to each ancestor's count: the item
// itself and its own count's magnitude, whether it is open or closed.
int64_t OutlSubtreeSize(TPDFDictionary* Item) { return std::llabs(OutlCount(Item)) + 1; }

// Adds Amount (removals: a negative amount) to the magnitude of every count
// from Start up the /Parent chain; a repeated ancestor ends the climb.
void OutlGrowAncestors(TPDFIndRef* Start, int64_t Amount) {
    TPDFLinkWalk Walk;
    Walk.Chain(Start, "Parent", [&](TPDFDictionary* D) {
        const int64_t C = OutlCount(D);
        OutlSetCount(D, C < 0 ? C - Amount : C + Amount);
        return ObjAs<TPDFIndRef>(D->FindValueByKeyName("Parent", false)) != nullptr;
    });
}

}  // namespace

TPDFIndRef* TPDFDocument::OutlineRefOf(int32_t ObjNum, int32_t GenNum) {
    const uint64_t Key = (uint64_t(uint32_t(ObjNum)) << 32) | uint32_t(GenNum);
    auto [It, Fresh] = FOutlineRefs.try_emplace(Key, nullptr);
    if (Fresh) It->second = FStructure->NewIndirectRef(ObjNum, GenNum);
    return It->second;
}

void TPDFDocument::OutlineListChanged() {
    FOutlineList.clear();
    FOutlineListBuilt = false;
}

TPDFIndRef* TPDFDocument::GetOutlinesRoot() {
    TPDFDictionary* Catalog = GetRootDict();
    if (Catalog == nullptr) return nullptr;
    TPDFObject* Entry = Catalog->FindValueByKeyName("Outlines", false);
    if (auto* R = ObjAs<TPDFIndRef>(Entry)) {
        TPDFObject* Target = R->Obj();
        auto* D = ObjAs<TPDFDictionary>(Target);
        if (D == nullptr) return R;  // callers find no dictionary there
        auto* Type = ObjAs<TPDFName>(D->FindValueByKeyName("Type", false));
        if (Type != nullptr && Type->Name() == "Outline") {
            Type->SetTo("Outlines");
            D->SetChanged(true);
        }
        if (Type == nullptr || Type->Name() == "Outlines") return R;
    } else if (auto* Direct = ObjAs<TPDFDictionary>(Entry)) {
        // A root written straight into the catalog keeps its items: it
        // becomes an object of its own, so items and the catalog can refer
        // to it.
        auto* Type = ObjAs<TPDFName>(Direct->FindValueByKeyName("Type", false));
        if (Type != nullptr && Type->Name() == "Outline") Type->SetTo("Outlines");
        if (Type == nullptr || Type->Name() == "Outlines") {
            TPDFIndRef* Root = NewObjRef(Direct);
            Catalog->Add("Outlines", Root);
            OutlineListChanged();
            return Root;
        }
    }
    TPDFIndRef* Root = NewObjRef(FStructure->NewDictionary());
    Catalog->Add("Outlines", Root);
    OutlineListChanged();
    return Root;
}

TPDFIndRef* TPDFDocument::NewOutline(TPDFIndRef* ParentRef, std::u16string_view Title,
                                     int32_t DestPage, double DestPosition) {
    TPDFDictionary* Page = FPageTree ? FPageTree->GetPage(DestPage) : nullptr;
    TPDFObject* P = Page != nullptr && Page->IsIndirect()
                        ? static_cast<TPDFObject*>(
                              FStructure->NewIndirectRef(Page->IndObjNum(), Page->IndGenNum()))
                        : FStructure->NewNumeric(static_cast<double>(int64_t{DestPage} - 1));
    TPDFIndRef* Item = NewStaticOutline(ParentRef, Title);
    if (Item == nullptr) return nullptr;
    TPDFDictionary* D = OutlDict(Item);
    D->Add("Dest", FStructure->NewArray({P, FStructure->NewName("XYZ"), FStructure->NewNumeric(0),
                                         FStructure->NewNumeric(DestPosition),
                                         FStructure->NewNumeric(0)}));
    return Item;
}

TPDFIndRef* TPDFDocument::NewStaticOutline(TPDFIndRef* ParentRef, std::u16string_view Title) {
    TPDFIndRef* Parent = ParentRef ? ParentRef : GetOutlinesRoot();
    TPDFDictionary* PD = OutlDict(Parent);
    if (PD == nullptr) return nullptr;
    TPDFDictionary* D = FStructure->NewDictionary();
    D->Add("Title", FStructure->NewTextString(Title));
    D->Add("Parent", FStructure->NewIndirectRef(Parent->ObjNum, Parent->GenNum));
    TPDFIndRef* R = NewObjRef(D);
    if (TPDFIndRef* Last = OutlLink(PD, "Last")) {
        OutlSetLink(D, "Prev", Last);
        OutlSetLink(OutlDict(Last), "Next", R);
    } else {
        OutlSetLink(PD, "First", R);
    }
    OutlSetLink(PD, "Last", R);
    OutlGrowAncestors(Parent, 1);
    OutlineListChanged();
    return OutlineRefOf(R->ObjNum, R->GenNum);
}

namespace {

// Unlinks Item (its reference R) from its parent and siblings and lowers the
// ancestors' counts by the subtree's size. The item keeps its children
// unless DropChildren.
void OutlUnlink(TPDFIndRef* R, TPDFDictionary* Item, bool DropChildren) {
    TPDFIndRef* N = OutlLink(Item, "Next");
    TPDFIndRef* P = OutlLink(Item, "Prev");
    TPDFIndRef* Q = OutlLink(Item, "Parent");
    // Copies: the entries holding them go below.
    TPDFStructure* S = Item->Owner();
    if (N) N = S->NewIndirectRef(N->ObjNum, N->GenNum);
    if (P) P = S->NewIndirectRef(P->ObjNum, P->GenNum);
    if (Q) Q = S->NewIndirectRef(Q->ObjNum, Q->GenNum);
    for (std::string_view K : {"Next", "Prev", "Parent"}) Item->DeleteEntryByKeyName(K);
    if (DropChildren) {
        Item->DeleteEntryByKeyName("First");
        Item->DeleteEntryByKeyName("Last");
    }
    TPDFDictionary* QD = OutlDict(Q);
    if (TPDFDictionary* ND = OutlDict(N)) OutlSetLink(ND, "Prev", P);
    if (TPDFDictionary* PD = OutlDict(P)) OutlSetLink(PD, "Next", N);
    if (QD != nullptr) {
        if (OutlSame(OutlLink(QD, "Last"), R)) OutlSetLink(QD, "Last", P);
        if (OutlSame(OutlLink(QD, "First"), R)) OutlSetLink(QD, "First", N);
        OutlGrowAncestors(Q, -OutlSubtreeSize(Item));
    }
}

}  // namespace

bool TPDFDocument::RemoveOutline(TPDFIndRef* OutlineRef) {
    TPDFDictionary* Item = OutlDict(OutlineRef);
    if (Item == nullptr) return false;
    OutlUnlink(OutlineRef, Item, true);
    OutlineListChanged();
    return true;
}

bool TPDFDocument::MoveOutline(TPDFIndRef* OutlineRef, TPDFIndRef* SiblingRef, bool Before) {
    TPDFDictionary* Item = OutlDict(OutlineRef);
    TPDFDictionary* Sibling = OutlDict(SiblingRef);
    if (Item == nullptr || Sibling == nullptr) return false;
    // Linking the item next to itself or into its own subtree would make a
    // loop: refused before anything changes.
    bool Inside = false;
    TPDFLinkWalk Walk;
    Walk.Chain(SiblingRef, "Parent", [&](TPDFDictionary* D) {
        Inside = D == Item;
        return !Inside;
    });
    if (Inside) return false;

    OutlUnlink(OutlineRef, Item, false);
    TPDFIndRef* NS = OutlLink(Sibling, "Next");
    TPDFIndRef* PS = OutlLink(Sibling, "Prev");
    TPDFIndRef* QS = OutlLink(Sibling, "Parent");
    if (Before) {
        if (TPDFDictionary* PD = OutlDict(PS)) {
            OutlSetLink(PD, "Next", OutlineRef);
            OutlSetLink(Item, "Prev", PS);
        }
        OutlSetLink(Sibling, "Prev", OutlineRef);
        OutlSetLink(Item, "Next", SiblingRef);
    } else {
        if (TPDFDictionary* ND = OutlDict(NS)) {
            OutlSetLink(ND, "Prev", OutlineRef);
            OutlSetLink(Item, "Next", NS);
        }
        OutlSetLink(Sibling, "Next", OutlineRef);
        OutlSetLink(Item, "Prev", SiblingRef);
    }
    if (TPDFDictionary* QD = OutlDict(QS)) {
        if (Before && OutlSame(OutlLink(QD, "First"), SiblingRef)) OutlSetLink(QD, "First", OutlineRef);
        if (!Before && OutlSame(OutlLink(QD, "Last"), SiblingRef)) OutlSetLink(QD, "Last", OutlineRef);
        OutlGrowAncestors(QS, OutlSubtreeSize(Item));
        OutlSetLink(Item, "Parent", QS);
    }
    OutlineListChanged();
    return true;
}

TPDFIndRef* TPDFDocument::FirstOutline() {
    TPDFIndRef* R = OutlLink(OutlDict(GetOutlinesRoot()), "First");
    return R ? OutlineRefOf(R->ObjNum, R->GenNum) : nullptr;
}

TPDFIndRef* TPDFDocument::FirstChildOutline(TPDFIndRef* OutlineRef) {
    TPDFIndRef* R = OutlLink(OutlDict(OutlineRef), "First");
    return R ? OutlineRefOf(R->ObjNum, R->GenNum) : nullptr;
}

TPDFIndRef* TPDFDocument::NextOutline(TPDFIndRef* OutlineRef) {
    TPDFIndRef* R = OutlLink(OutlDict(OutlineRef), "Next");
    return R ? OutlineRefOf(R->ObjNum, R->GenNum) : nullptr;
}

TPDFIndRef* TPDFDocument::PrevOutline(TPDFIndRef* OutlineRef) {
    TPDFIndRef* R = OutlLink(OutlDict(OutlineRef), "Prev");
    return R ? OutlineRefOf(R->ObjNum, R->GenNum) : nullptr;
}

TPDFIndRef* TPDFDocument::ParentOutline(TPDFIndRef* OutlineRef) {
    TPDFIndRef* R = OutlLink(OutlDict(OutlineRef), "Parent");
    if (R == nullptr) return nullptr;
    if (TPDFDictionary* P = OutlDict(R)) {
        // The root has no parent: top-level items answer nil.
        if (OutlLink(P, "Parent") == nullptr) return nullptr;
    }
    return OutlineRefOf(R->ObjNum, R->GenNum);
}

int32_t TPDFDocument::OutlineCount() {
    TPDFIndRef* Root = GetOutlinesRoot();
    if (OutlDict(Root) == nullptr) return 0;
    if (!FOutlineListBuilt) {
        FOutlineList.clear();
        TPDFLinkWalk Walk;
        Walk.LinkedPreOrder(Root, "First", "Next", [&](TPDFDictionary* D, int32_t Depth) {
            if (Depth > 0 && D->IsIndirect())
                FOutlineList.emplace_back(D->IndObjNum(), D->IndGenNum());
            return FOutlineList.size() < size_t{INT32_MAX};
        });
        FOutlineListBuilt = true;
    }
    return static_cast<int32_t>(FOutlineList.size());
}

TPDFIndRef* TPDFDocument::GetOutlineFromIndex(int32_t Index) {
    GetOutlinesRoot();
    if (Index < 1) return nullptr;
    if (Index > OutlineCount()) return nullptr;
    const auto& [Num, Gen] = FOutlineList[static_cast<size_t>(Index) - 1];
    return OutlineRefOf(Num, Gen);
}

std::u16string TPDFDocument::OutlineTitle(TPDFIndRef* OutlineRef) {
    TPDFDictionary* D = OutlDict(OutlineRef);
    auto* T = D ? ObjAs<TPDFString>(D->FindValueByKeyName("Title", true)) : nullptr;
    return T ? T->AsTextString() : std::u16string();
}

void TPDFDocument::SetOutlineTitle(TPDFIndRef* OutlineRef, std::u16string_view NewTitle) {
    TPDFDictionary* D = OutlDict(OutlineRef);
    if (D == nullptr) return;
    D->DeleteEntryByKeyName("Title");
    D->Add("Title", FStructure->NewTextString(NewTitle));
}

void TPDFDocument::SetOutlineColor(TPDFIndRef* OutlineRef, double Red, double Green, double Blue) {
    TPDFDictionary* D = OutlDict(OutlineRef);
    if (D == nullptr) return;
    D->DeleteEntryByKeyName("C");
    D->Add("C", FStructure->NewDoubleArray({Red, Green, Blue}));
}

double TPDFDocument::GetOutlineColor(TPDFIndRef* OutlineRef, int32_t ColorComponent) {
    TPDFDictionary* D = OutlDict(OutlineRef);
    auto* C = D ? ObjAs<TPDFArray>(D->FindValueByKeyName("C", false)) : nullptr;
    if (C == nullptr) return 0;
    TPDFObject* V = nullptr;
    if (C->Count() == 1) V = C->GetItem(0);
    else if (C->Count() == 3) V = C->GetItem(std::clamp(ColorComponent, 0, 2));
    auto* N = ObjAs<TPDFNumeric>(V);
    return N ? N->AsDouble() : 0;
}

void TPDFDocument::SetOutlineStyle(TPDFIndRef* OutlineRef, bool Italic, bool Bold) {
    TPDFDictionary* D = OutlDict(OutlineRef);
    if (D == nullptr) return;
    D->DeleteEntryByKeyName("F");
    D->Add("F", FStructure->NewNumeric((Italic ? 1 : 0) + (Bold ? 2 : 0)));
}

bool TPDFDocument::OutlineIsBold(TPDFIndRef* OutlineRef) {
    TPDFDictionary* D = OutlDict(OutlineRef);
    auto* F = D ? ObjAs<TPDFNumeric>(D->FindValueByKeyName("F", false)) : nullptr;
    return F != nullptr && (F->AsInteger() & 2) != 0;
}

bool TPDFDocument::OutlineIsItalic(TPDFIndRef* OutlineRef) {
    TPDFDictionary* D = OutlDict(OutlineRef);
    auto* F = D ? ObjAs<TPDFNumeric>(D->FindValueByKeyName("F", false)) : nullptr;
    return F != nullptr && (F->AsInteger() & 1) != 0;
}

void TPDFDocument::OpenOutline(TPDFIndRef* OutlineRef) {
    TPDFDictionary* D = OutlDict(OutlineRef);
    auto* C = D ? ObjAs<TPDFNumeric>(D->FindValueByKeyName("Count", false)) : nullptr;
    if (C != nullptr && C->AsDouble() < 0) {
        C->SetTo(-C->AsDouble());
        D->SetChanged(true);
    }
}

void TPDFDocument::CloseOutline(TPDFIndRef* OutlineRef) {
    TPDFDictionary* D = OutlDict(OutlineRef);
    auto* C = D ? ObjAs<TPDFNumeric>(D->FindValueByKeyName("Count", false)) : nullptr;
    if (C != nullptr && C->AsDouble() > 0) {
        C->SetTo(-C->AsDouble());
        D->SetChanged(true);
    }
}

}  // namespace velmo
