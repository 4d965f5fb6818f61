// Destination arrays, named destinations, the document's open action, the
// selected page's open action, and the destinations of outline items and
// link annotations.
//
// Entries that hold actions or destinations are removed without freeing
// their values: the library interface may have handed those objects out,
// and they must stay alive as long as the document does.
#include <string>
#include <unordered_map>

#include "core/NameTree.h"
#include "document/Document.h"
#include "document/LinkWalk.h"
#include "document/NameTrees.h"
#include "document/PageTree.h"

namespace velmo {

namespace {

TPDFDictionary* DestDictOf(TPDFObject* Obj) { return ObjAs<TPDFDictionary>(Obj); }

// The dictionary a reference names (a direct dictionary too); nil otherwise.
TPDFDictionary* DestResolveDict(TPDFObject* Obj) { return TPDFLinkWalk::Resolve(Obj); }

bool DestNameIs(TPDFObject* Obj, std::string_view Name) {
    auto* N = ObjAs<TPDFName>(Obj);
    return N != nullptr && N->Name() == Name;
}

}  // namespace

TPDFArray* TPDFDocument::CreateDestination(TPDFObject* TargetPage, int32_t Zoom, int32_t DestType,
                                           double Left, double Top, double Right, double Bottom,
                                           bool CreateReference) {
    TPDFStructure* S = FStructure.get();
    TPDFArray* A = S->NewArray();
    A->Add(TargetPage);
    auto Num = [&](double V) { A->Add(S->NewNumeric(V)); };
    auto Name = [&](std::string_view N) { A->Add(S->NewName(N)); };
    switch (DestType) {
        case 1:
            Name("XYZ");
            Num(Left);
            Num(Top);
            Num(Zoom / 100.0);
            break;
        case 2: Name("Fit"); break;
        case 3:
            Name("FitH");
            Num(Top);
            break;
        case 4:
            Name("FitV");
            Num(Left);
            break;
        case 5:
            Name("FitR");
            Num(Left);
            Num(Bottom);
            Num(Right);
            Num(Top);
            break;
        case 6: Name("FitB"); break;
        case 7:
            Name("FitBH");
            Num(Top);
            break;
        case 8:
            Name("FitBV");
            Num(Left);
            break;
        default: break;  // the page alone
    }
    if (CreateReference) NewObjRef(A);
    return A;
}

bool TPDFDocument::NewNamedDestination(std::string_view DestName, TPDFArray* Dest) {
    if (Dest == nullptr) return false;
    TPDFDictionary* Root = GetRootDict();
    if (Root == nullptr) return false;
    TPDFDictionary* Names = DestDictOf(Root->FindValueByKeyName("Names", true));
    if (Names == nullptr) {
        Names = FStructure->NewDictionary();
        Root->Add("Names", Names);
    }
    TPDFDictionary* Dests = DestDictOf(Names->FindValueByKeyName("Dests", true));
    if (Dests == nullptr) {
        Dests = FStructure->NewDictionary();
        Dests->Add("Names", FStructure->NewArray());
        Names->Add("Dests", Dests);
    }
    TPDFIndRef* R = Dest->IsIndirect()
                        ? FStructure->NewIndirectRef(Dest->IndObjNum(), Dest->IndGenNum())
                        : NewObjRef(Dest);
    TPDFNameTree Tree(FStructure.get(), Dests);
    if (Tree.HasKey(DestName)) {
        // The name stays bound to its entry; a reference there now points at
        // the new array.
        if (auto* Old = ObjAs<TPDFIndRef>(FindNameTreeValue(Dests, DestName))) Old->CopyRef(R);
        return false;
    }
    Tree.AddKey(DestName, R);
    return true;
}

TPDFObject* TPDFDocument::GetNamedDestination(std::string_view DestName) {
    TPDFDictionary* Root = GetRootDict();
    if (Root == nullptr) return nullptr;
    if (TPDFDictionary* Dests = DestDictOf(Root->FindValueByKeyName("Dests", true))) {
        if (TPDFObject* V = Dests->FindValueByKeyName(DestName, true)) return V;
    }
    TPDFDictionary* Tree = GetNamesSubtree("Dests");
    if (Tree == nullptr) return nullptr;
    TPDFObject* V = FindNameTreeValue(Tree, DestName);
    if (auto* R = ObjAs<TPDFIndRef>(V)) V = R->Obj();
    return V;
}

std::string TPDFDocument::GetDestName(TPDFArray* Dest) {
    TPDFDictionary* DestsTree = GetNamesSubtree("Dests");
    // Only an indirect array can be named by the tree's references, so a
    // direct one is not made indirect just to find nothing.
    if (DestsTree == nullptr || Dest == nullptr || !Dest->IsIndirect()) return {};
    const int32_t Num = Dest->IndObjNum(), Gen = Dest->IndGenNum();
    TPDFNameTree Tree(FStructure.get(), DestsTree);
    // One pass over the leaves: the last reference stored for each name
    // counts, as in a look-up by name; names are tried in leaf order.
    std::unordered_map<std::string, TPDFIndRef*> Last;
    std::vector<std::string> Order;
    for (TPDFArray* Leaf : Tree.Arrays) {
        if (Leaf == nullptr) continue;
        for (int32_t i = 0; i + 1 < Leaf->Count(); i += 2) {
            auto* K = ObjAs<TPDFString>(Leaf->GetItem(i));
            if (K == nullptr || K->AsString().empty()) continue;
            auto [It, Fresh] = Last.try_emplace(K->AsString(), nullptr);
            if (Fresh) Order.push_back(K->AsString());
            It->second = ObjAs<TPDFIndRef>(Leaf->GetItem(i + 1));
        }
    }
    for (const std::string& Key : Order) {
        TPDFIndRef* R = Last[Key];
        if (R != nullptr && R->ObjNum == Num && R->GenNum == Gen) return Key;
    }
    return {};
}

bool TPDFDocument::SetOpenActionDestination(int32_t Page, int32_t Zoom) {
    if (!FPageTree || Page < 1 || Page > PageCount()) return false;
    TPDFDictionary* Root = GetRootDict();
    if (Root == nullptr) return false;
    const int32_t Previous = FPageTree->Page();
    FPageTree->SetPage(Page);
    TPDFIndRef* R = FPageTree->Page() == Page ? FPageTree->PageRef() : nullptr;
    TPDFArray* D = nullptr;
    if (R != nullptr) {
        const double W = FPageTree->PageWidth(), H = FPageTree->PageHeight();
        const int32_t Rotation = PageRotation();
        D = FStructure->NewArray({R});
        if (Zoom == -1) {
            D->Add(FStructure->NewName("Fit"));
        } else if (Zoom == -2) {
            D->Add(FStructure->NewName("FitH"));
            D->Add(FStructure->NewNumeric(H));
        } else if (Zoom >= 0 && Zoom <= 6400) {
            // The corner that shows at the top left of the rotated page.
            double X = 0, Y = H;
            if (Rotation == 90) X = 0, Y = 0;
            else if (Rotation == 180) X = W, Y = 0;
            else if (Rotation == 270) X = W, Y = H;
            D->Add(FStructure->NewName("XYZ"));
            D->Add(FStructure->NewNumeric(X));
            D->Add(FStructure->NewNumeric(Y));
            D->Add(FStructure->NewNumeric(Zoom / 100.0));
        }
    }
    // The caller's page stays selected, so what it registered on that page
    // (fonts, layers) still matches the selection.
    if (Previous >= 1 && Previous != FPageTree->Page()) FPageTree->SetPage(Previous);
    if (D == nullptr) return false;
    TPDFDictionary* Action = FStructure->NewDictionary();
    Action->Add("Type", FStructure->NewName("Action"));
    Action->Add("S", FStructure->NewName("GoTo"));
    Action->Add("D", D);
    Root->DeleteEntryByKeyName("OpenAction");
    Root->Add("OpenAction", Action);
    return true;
}

bool TPDFDocument::SetOpenActionDestinationFull(int32_t Page, int32_t Zoom, int32_t DestType,
                                                double Left, double Top, double Right,
                                                double Bottom) {
    if (!FPageTree || Page < 1 || Page > PageCount()) return false;
    TPDFDictionary* Root = GetRootDict();
    if (Root == nullptr) return false;
    const int32_t Previous = FPageTree->Page();
    FPageTree->SetPage(Page);
    TPDFIndRef* R = FPageTree->Page() == Page ? FPageTree->PageRef() : nullptr;
    if (Previous >= 1 && Previous != FPageTree->Page()) FPageTree->SetPage(Previous);
    if (R == nullptr) return false;
    TPDFDictionary* Action = FStructure->NewDictionary();
    Action->Add("Type", FStructure->NewName("Action"));
    Action->Add("S", FStructure->NewName("GoTo"));
    Action->Add("D", CreateDestination(R, Zoom, DestType, Left, Top, Right, Bottom, false));
    Root->DeleteEntryByKeyName("OpenAction");
    Root->Add("OpenAction", Action);
    return true;
}

TPDFArray* TPDFDocument::GetOpenActionDestination() {
    TPDFDictionary* Root = GetRootDict();
    if (Root == nullptr) return nullptr;
    TPDFObject* OA = Root->FindValueByKeyName("OpenAction", true);
    if (auto* A = ObjAs<TPDFArray>(OA)) return A;
    auto* D = ObjAs<TPDFDictionary>(OA);
    if (D == nullptr) return nullptr;
    if (TPDFObject* T = D->FindValueByKeyName("Type", true); T != nullptr && !DestNameIs(T, "Action"))
        return nullptr;
    if (!DestNameIs(D->FindValueByKeyName("S", true), "GoTo")) return nullptr;
    return ObjAs<TPDFArray>(D->FindValueByKeyName("D", true));
}

bool TPDFDocument::SetOpenActionMenu(std::string_view MenuItem) {
    TPDFDictionary* Root = GetRootDict();
    if (Root == nullptr) return false;
    TPDFDictionary* Action = FStructure->NewDictionary();
    Action->Add("Type", FStructure->NewName("Action"));
    Action->Add("S", FStructure->NewName("Named"));
    Action->Add("N", FStructure->NewName(MenuItem));
    Root->DeleteEntryByKeyName("OpenAction");
    Root->Add("OpenAction", Action);
    return true;
}

bool TPDFDocument::RemoveOpenAction() {
    if (TPDFDictionary* Root = GetRootDict()) Root->DeleteEntryByKeyName("OpenAction");
    return true;
}

bool TPDFDocument::SetPageActionMenu(std::string_view MenuItem) {
    TPDFDictionary* Page = FPageTree ? FPageTree->ThisPage() : nullptr;
    if (Page == nullptr) return false;
    TPDFDictionary* Action = FStructure->NewDictionary();
    Action->Add("S", FStructure->NewName("Named"));
    Action->Add("N", FStructure->NewName(MenuItem));
    TPDFDictionary* AA = FStructure->NewDictionary();
    AA->Add("O", Action);
    Page->DeleteEntryByKeyName("AA");
    Page->Add("AA", AA);
    return true;
}

TPDFObject* TPDFDocument::GetOutlineDest(TPDFIndRef* OutlineRef) {
    TPDFDictionary* Item = OutlineRef ? DestResolveDict(OutlineRef) : nullptr;
    return Item ? Item->FindValueByKeyName("Dest", true) : nullptr;
}

TPDFDictionary* TPDFDocument::GetOutlineAction(TPDFIndRef* OutlineRef) {
    TPDFDictionary* Item = OutlineRef ? DestResolveDict(OutlineRef) : nullptr;
    return Item ? ObjAs<TPDFDictionary>(Item->FindValueByKeyName("A", true)) : nullptr;
}

TPDFArray* TPDFDocument::GetAnnotDest(TPDFIndRef* AnnotRef) {
    TPDFDictionary* Annot = AnnotRef ? DestResolveDict(AnnotRef) : nullptr;
    if (Annot == nullptr) return nullptr;
    if (TPDFObject* Dest = Annot->FindValueByKeyName("Dest", true)) {
        if (auto* Name = ObjAs<TPDFString>(Dest)) {
            TPDFDictionary* Tree = GetNamesSubtree("Dests");
            if (Tree == nullptr) return nullptr;
            Dest = FindNameTreeValue(Tree, Name->AsString());
            if (auto* R = ObjAs<TPDFIndRef>(Dest)) Dest = R->Obj();
            if (auto* D = ObjAs<TPDFDictionary>(Dest)) Dest = D->FindValueByKeyName("D", true);
        }
        return ObjAs<TPDFArray>(Dest);
    }
    auto* Action = ObjAs<TPDFDictionary>(Annot->FindValueByKeyName("A", true));
    if (Action == nullptr) return nullptr;
    TPDFObject* S = Action->FindValueByKeyName("S", false);
    if (!DestNameIs(S, "GoTo") && !DestNameIs(S, "GoToR")) return nullptr;
    return ObjAs<TPDFArray>(Action->FindValueByKeyName("D", true));
}

}  // namespace velmo
