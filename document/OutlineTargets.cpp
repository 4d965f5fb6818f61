// Where an outline item leads: its destination (/Dest) or its action (/A).
// A destination setter drops the action and an action setter the
// destination. Removed entries are not freed: the library interface may
// have handed out the destination or action they held.
#include <cstdint>
#include <string>

#include "document/Document.h"
#include "document/LinkWalk.h"
#include "document/PageTree.h"

namespace velmo {

namespace {

TPDFDictionary* TgtItem(TPDFIndRef* Ref) {
    return Ref != nullptr ? TPDFLinkWalk::Resolve(Ref) : nullptr;
}

bool TgtNameIs(TPDFObject* Obj, std::string_view Name) {
    auto* N = ObjAs<TPDFName>(Obj);
    return N != nullptr && N->Name() == Name;
}

// A file name in the form of a filespec: a name with ':' or '\'
// gets '/' separators ("C:\Docs\a.pdf" becomes "/C/Docs/a.pdf"), its own
// '/' escaped as "\/".
std::string TgtFileSpecName(std::string_view Name) {
    if (Name.find(':') == std::string_view::npos && Name.find('\\') == std::string_view::npos)
        return std::string(Name);
    std::string S;
    S.reserve(Name.size() + 8);
    for (char C : Name) {
        if (C == '/') S += "\\/";
        else if (C == '\\') S += '/';
        else S += C;
    }
    if (S.size() >= 2 && S[1] == ':') {
        S = std::string{'/', S[0], '/'}.append(S, 2);
        if (S.size() >= 4 && S[2] == '/' && S[3] == '/') S.erase(2, 1);
    }
    return S;
}

}  // namespace

bool TPDFDocument::SetOutlineDest(TPDFIndRef* OutlineRef, int32_t DestPage, double DestPosition,
                                  int32_t Zoom) {
    TPDFDictionary* Item = TgtItem(OutlineRef);
    if (Item == nullptr || !FPageTree) return false;
    TPDFIndRef* Page = FPageTree->CreatePageRef(DestPage);
    if (Page == nullptr) return false;  // no such page: the item stays as it was
    TPDFArray* D = FStructure->NewArray({Page});
    if (Zoom == -1) {
        D->Add(FStructure->NewName("Fit"));
    } else if (Zoom == -2) {
        D->Add(FStructure->NewName("FitH"));
        D->Add(FStructure->NewNumeric(DestPosition));
    } else if (Zoom >= 0 && Zoom <= 6400) {
        D->Add(FStructure->NewName("XYZ"));
        D->Add(FStructure->NewNumeric(0));
        D->Add(FStructure->NewNumeric(DestPosition));
        D->Add(FStructure->NewNumeric(Zoom / 100.0));
    }
    Item->DeleteEntryByKeyName("Dest");
    Item->Add("Dest", D);
    Item->DeleteEntryByKeyName("A");
    return true;
}

bool TPDFDocument::SetOutlineDestFull(TPDFIndRef* OutlineRef, int32_t DestPage, int32_t Zoom,
                                      int32_t DestType, double Left, double Top, double Right,
                                      double Bottom) {
    TPDFDictionary* Item = TgtItem(OutlineRef);
    if (Item == nullptr || !FPageTree) return false;
    TPDFIndRef* Page = FPageTree->CreatePageRef(DestPage);
    if (Page == nullptr) return false;
    TPDFArray* D = CreateDestination(Page, Zoom, DestType, Left, Top, Right, Bottom, false);
    Item->DeleteEntryByKeyName("Dest");
    Item->Add("Dest", D);
    Item->DeleteEntryByKeyName("A");
    return true;
}

void TPDFDocument::SetOutlineNamedDest(TPDFIndRef* OutlineRef, std::string_view DestName) {
    TPDFDictionary* Item = TgtItem(OutlineRef);
    if (Item == nullptr) return;
    Item->DeleteEntryByKeyName("Dest");
    Item->Add("Dest", FStructure->NewString(DestName, smLiteral));
}

void TPDFDocument::SetOutlineJS(TPDFIndRef* OutlineRef, std::u16string_view JavaScript) {
    TPDFDictionary* Item = TgtItem(OutlineRef);
    if (Item == nullptr) return;
    Item->DeleteEntryByKeyName("Dest");
    auto NewJS = [&]() -> TPDFObject* {
        if (FJavaScriptMode == smString) return FStructure->NewTextString(JavaScript);
        return NewObjRef(
            FStructure->NewTextStream(JavaScript, FJavaScriptMode == smCompressedStream));
    };
    if (auto* A = ObjAs<TPDFDictionary>(Item->FindValueByKeyName("A", true))) {
        TPDFObject* JS = A->FindValueByKeyName("JS", true);
        if (auto* St = ObjAs<TPDFStream>(JS)) {
            St->SetToTextString(JavaScript, FJavaScriptMode == smCompressedStream);
        } else if (auto* Str = ObjAs<TPDFString>(JS)) {
            Str->SetToTextString(JavaScript);
        } else {
            A->Add("JS", NewJS());
        }
        A->SetChanged(true);
        return;
    }
    TPDFDictionary* A = FStructure->NewDictionary();
    A->Add("Type", FStructure->NewName("Action"));
    A->Add("S", FStructure->NewName("JavaScript"));
    A->Add("JS", NewJS());
    Item->DeleteEntryByKeyName("A");
    Item->Add("A", NewObjRef(A));
}

std::u16string TPDFDocument::GetOutlineJS(TPDFIndRef* OutlineRef) {
    TPDFDictionary* Item = TgtItem(OutlineRef);
    auto* A = Item ? ObjAs<TPDFDictionary>(Item->FindValueByKeyName("A", true)) : nullptr;
    if (A == nullptr) return {};
    TPDFObject* JS = A->FindValueByKeyName("JS", true);
    if (auto* St = ObjAs<TPDFStream>(JS)) return St->GetDecodedTextStream();
    if (auto* Str = ObjAs<TPDFString>(JS)) return Str->AsTextString();
    return {};
}

void TPDFDocument::SetOutlineWebLink(TPDFIndRef* OutlineRef, std::string_view Link) {
    TPDFDictionary* Item = TgtItem(OutlineRef);
    if (Item == nullptr) return;
    Item->DeleteEntryByKeyName("Dest");
    Item->DeleteEntryByKeyName("A");
    TPDFDictionary* A = FStructure->NewDictionary();
    A->Add("Type", FStructure->NewName("Action"));
    A->Add("S", FStructure->NewName("URI"));
    A->Add("URI", FStructure->NewString(Link, smLiteral));
    Item->Add("A", A);
}

namespace {

// The item's action dictionary, reused with its other entries when it has
// one, else a new one registered as an object; the item's destination goes
// and the action is typed /Action.
TPDFDictionary* TgtReusedAction(TPDFDocument& Doc, TPDFDictionary* Item) {
    TPDFStructure& S = *Doc.Structure();
    Item->DeleteEntryByKeyName("Dest");
    auto* A = ObjAs<TPDFDictionary>(Item->FindValueByKeyName("A", true));
    if (A == nullptr) {
        A = S.NewDictionary();
        Item->DeleteEntryByKeyName("A");
        Item->Add("A", Doc.NewObjRef(A));
    }
    A->Add("Type", S.NewName("Action"));
    return A;
}

// The first non-empty value Take finds in an action of kind S1 or S2 along
// the item's action chain.
template <class TakeFn>
std::string TgtFromActions(TPDFDictionary* Item, std::string_view S1, std::string_view S2,
                           TakeFn&& Take) {
    std::string Result;
    if (Item == nullptr) return Result;
    TPDFObject* A = Item->FindValueByKeyName("A", false);
    if (TPDFLinkWalk::Resolve(A) == nullptr) return Result;
    TPDFLinkWalk Walk;
    Walk.Chain(A, "Next", [&](TPDFDictionary* D) {
        TPDFObject* T = D->FindValueByKeyName("Type", true);
        if (T != nullptr && !TgtNameIs(T, "Action")) return true;
        TPDFObject* S = D->FindValueByKeyName("S", true);
        if (!TgtNameIs(S, S1) && !TgtNameIs(S, S2)) return true;
        Result = Take(D);
        return Result.empty();
    });
    return Result;
}

std::string TgtStringOf(TPDFObject* O) {
    auto* S = ObjAs<TPDFString>(O);
    return S ? S->AsString() : std::string();
}

}  // namespace

std::string TPDFDocument::GetOutlineWebLink(TPDFIndRef* OutlineRef) {
    return TgtFromActions(TgtItem(OutlineRef), "URI", "URI", [](TPDFDictionary* D) {
        return TgtStringOf(D->FindValueByKeyName("URI", true));
    });
}

std::string TPDFDocument::GetOutlineOpenFile(TPDFIndRef* OutlineRef) {
    return TgtFromActions(TgtItem(OutlineRef), "Launch", "GoToR", [](TPDFDictionary* D) {
        TPDFObject* F = D->FindValueByKeyName("F", true);
        if (auto* FileDict = ObjAs<TPDFDictionary>(F)) {
            std::string S = TgtStringOf(FileDict->FindValueByKeyName("F", true));
            return S.empty() ? TgtStringOf(FileDict->FindValueByKeyName("DOS", true)) : S;
        }
        return TgtStringOf(F);
    });
}

void TPDFDocument::SetOutlineOpenFile(TPDFIndRef* OutlineRef, std::string_view FileName) {
    TPDFDictionary* Item = TgtItem(OutlineRef);
    if (Item == nullptr) return;
    const std::string Name = TgtFileSpecName(FileName);
    TPDFDictionary* A = TgtReusedAction(*this, Item);
    A->Add("S", FStructure->NewName("Launch"));
    A->Add("F", FStructure->NewString(Name, smLiteral));
}

void TPDFDocument::SetOutlineRemoteDestination(TPDFIndRef* OutlineRef, std::string_view FileName,
                                               int32_t OpenPage, int32_t Zoom, int32_t DestType,
                                               double Left, double Top, double Right,
                                               double Bottom, bool NewWindow) {
    TPDFDictionary* Item = TgtItem(OutlineRef);
    if (Item == nullptr) return;
    const std::string Name = TgtFileSpecName(FileName);
    TPDFDictionary* A = TgtReusedAction(*this, Item);
    A->Add("S", FStructure->NewName("GoToR"));
    A->Add("F", FStructure->NewString(Name, smLiteral));
    A->Add("D", CreateDestination(FStructure->NewNumeric(OpenPage), Zoom, DestType, Left, Top,
                                  Right, Bottom, false));
    A->Add("NewWindow", FStructure->NewBoolean(NewWindow));
}

int32_t TPDFDocument::GetOutlinePage(TPDFIndRef* OutlineRef) {
    TPDFDictionary* Item = TgtItem(OutlineRef);
    if (Item == nullptr) return 0;
    if (Item->FindIndexByKeyName("Dest") >= 0) {
        auto* D = ObjAs<TPDFArray>(Item->FindValueByKeyName("Dest", true));
        if (D == nullptr || D->Count() < 1) return 0;
        TPDFObject* First = D->GetItem(0);
        if (auto* R = ObjAs<TPDFIndRef>(First)) return GetPageFromRef(R) + 1;
        auto* N = ObjAs<TPDFNumeric>(First);
        if (N == nullptr) return 0;
        const int64_t Page = int64_t{N->AsInteger()} + 1;
        if (Page < INT32_MIN || Page > INT32_MAX) return 0;
        // A page index written before the page existed becomes a reference
        // to the page now there.
        if (FPageTree) {
            TPDFDictionary* P = FPageTree->GetPage(static_cast<int32_t>(Page));
            if (P != nullptr && P->IsIndirect())
                D->Replace(0, FStructure->NewIndirectRef(P->IndObjNum(), P->IndGenNum()));
        }
        return static_cast<int32_t>(Page);
    }
    auto* A = ObjAs<TPDFDictionary>(Item->FindValueByKeyName("A", true));
    if (A == nullptr || !TgtNameIs(A->FindValueByKeyName("S", false), "GoTo")) return 0;
    auto* D = ObjAs<TPDFArray>(A->FindValueByKeyName("D", true));
    auto* R = D && D->Count() >= 1 ? ObjAs<TPDFIndRef>(D->GetItem(0)) : nullptr;
    return R ? GetPageFromRef(R) + 1 : 0;
}

void TPDFDocument::CloneOutlineAction(TPDFIndRef* OutlineRef) {
    TPDFDictionary* Item = TgtItem(OutlineRef);
    auto* A = Item ? ObjAs<TPDFDictionary>(Item->FindValueByKeyName("A", true)) : nullptr;
    if (A == nullptr) return;
    TPDFDictionary* Copy = FStructure->NewDictionary();
    Copy->AddDict(A);
    TPDFIndRef* CopyRef = NewObjRef(Copy);
    Item->DeleteEntryByKeyName("A");
    Item->Add("A", CopyRef);
    // One level deeper: dictionaries the action refers to get copies too.
    std::vector<std::pair<std::string, TPDFDictionary*>> Targets;
    for (const TPDFEntry& E : Copy->GetEntries()) {
        if (E.Key == nullptr || ObjAs<TPDFIndRef>(E.Value) == nullptr) continue;
        if (auto* D = ObjAs<TPDFDictionary>(static_cast<TPDFIndRef*>(E.Value)->Obj()))
            Targets.emplace_back(E.Key->Name(), D);
    }
    for (auto& [Key, D] : Targets) {
        TPDFDictionary* Inner = FStructure->NewDictionary();
        Inner->AddDict(D);
        Copy->Add(Key, NewObjRef(Inner));
    }
}

void TPDFDocument::UnlinkOutlineFromPageList(TPDFIndRef* OutlineRef,
                                             const std::unordered_set<int32_t>& PageObjNums) {
    TPDFDictionary* Item = TgtItem(OutlineRef);
    if (Item == nullptr || PageObjNums.empty()) return;
    std::string_view Key = "Dest";
    TPDFObject* Dest = nullptr;
    if (Item->FindIndexByKeyName("Dest") >= 0) {
        Dest = Item->FindValueByKeyName("Dest", true);
    } else if (auto* A = ObjAs<TPDFDictionary>(Item->FindValueByKeyName("A", true))) {
        if (!TgtNameIs(A->FindValueByKeyName("S", false), "GoTo")) return;
        Dest = A->FindValueByKeyName("D", true);
        Key = "A";
    }
    auto* D = ObjAs<TPDFArray>(Dest);
    auto* R = D && D->Count() >= 1 ? ObjAs<TPDFIndRef>(D->GetItem(0)) : nullptr;
    if (R != nullptr && PageObjNums.count(R->ObjNum) != 0) Item->DeleteEntryByKeyName(Key);
}

}  // namespace velmo
