// Outline items, destinations, actions and the open action of the selected
// document, named by IDs, with positions in the caller's units and origin.
#include <cmath>

#include "api/VelmoPDFImpl.h"
#include "content/Painter.h"
#include "core/Structure.h"
#include "core/TextStrings.h"
#include "document/FontBase.h"
#include "document/FileSpec.h"
#include "document/LinkWalk.h"
#include "document/PageTree.h"
#include "platform/text/AnsiCodePage.h"

namespace velmo {

namespace {

// The greatest zoom (percent) the public methods accept.
constexpr int32_t kMaxZoom = 6400;

bool ValidDestType(int32_t DestType) { return DestType >= 1 && DestType <= 8; }

TPDFObject* Followed(TPDFObject* Obj) {
    if (Obj != nullptr && Obj->SpyType == TPDFIndRef::Tag) return static_cast<TPDFIndRef*>(Obj)->Obj();
    return Obj;
}

// DestType by the fit name of a destination array; 0 for any other name.
int32_t DestTypeOfName(std::string_view Name) {
    static constexpr std::string_view Names[] = {"XYZ",  "Fit",   "FitH",  "FitV",
                                                 "FitR", "FitB",  "FitBH", "FitBV"};
    for (int32_t I = 0; I < 8; ++I)
        if (Names[I] == Name) return I + 1;
    return 0;
}

// Where value ValueKey (1 left, 2 top, 3 bottom, 4 right, 5 zoom) sits in a
// destination of DestType; -1 when that type has no such value.
int32_t DestValueIndex(int32_t DestType, int32_t ValueKey) {
    switch (ValueKey) {
        case 1:
            return DestType == 1 || DestType == 4 || DestType == 5 || DestType == 8 ? 2 : -1;
        case 2:
            if (DestType == 1) return 3;
            if (DestType == 3 || DestType == 7) return 2;
            return DestType == 5 ? 5 : -1;
        case 3:
            return DestType == 5 ? 3 : -1;
        case 4:
            return DestType == 5 ? 4 : -1;
        case 5:
            return DestType == 1 ? 4 : -1;
        default:
            return -1;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// IDs

TVelmoPDFImpl::TVPLNavObjects& TVelmoPDFImpl::NavObjects() {
    TVPLNavObjects& N = FNavObjects[FSelDoc];
    // A document that was closed may have left its entry to a new one at
    // the same address: its IDs differ.
    const int32_t DocID = ObjectToID(FSelDoc, TVPLIDKind::idDocument);
    if (N.DocID != DocID) {
        N = TVPLNavObjects{};
        N.DocID = DocID;
    }
    if (N.Keeper == nullptr) N.Keeper = FSelDoc->Structure()->NewArray();
    return N;
}

void TVelmoPDFImpl::KeepNavObject(TPDFObject* Obj) {
    TVPLNavObjects& N = NavObjects();
    if (N.Kept.insert(Obj).second) N.Keeper->Add(Obj);
}

int32_t TVelmoPDFImpl::OutlineToID(TPDFIndRef* DocRef) {
    if (DocRef == nullptr) return 0;
    TVPLNavObjects& N = NavObjects();
    TPDFIndRef*& Ref = N.OutlineRefs[DocRef->ObjNum];
    if (Ref == nullptr || Ref->GenNum != DocRef->GenNum) {
        // A reference of our own: the document's may be freed or changed
        // when the tree changes.
        Ref = FSelDoc->Structure()->NewIndirectRef(DocRef->ObjNum, DocRef->GenNum);
        KeepNavObject(Ref);
    }
    return ObjectToID(Ref, TVPLIDKind::idOutline, FSelDoc);
}

int32_t TVelmoPDFImpl::DestToID(TPDFObject* Dest) {
    if (Dest == nullptr) return 0;
    KeepNavObject(Dest);
    return ObjectToID(Dest, TVPLIDKind::idDestination, FSelDoc);
}

int32_t TVelmoPDFImpl::ActionToID(TPDFDictionary* Action) {
    if (Action == nullptr) return 0;
    KeepNavObject(Action);
    return ObjectToID(Action, TVPLIDKind::idAction, FSelDoc);
}

TPDFIndRef* TVelmoPDFImpl::FindOutlineRef(int32_t ID) {
    auto* Ref = static_cast<TPDFIndRef*>(IDToObject(ID, TVPLIDKind::idOutline));
    if (Ref == nullptr || Ref->Owner() != FSelDoc->Structure()) return nullptr;
    TPDFObject* Item = Ref->Obj();
    return Item != nullptr && Item->SpyType == TPDFDictionary::Tag ? Ref : nullptr;
}

TPDFDictionary* TVelmoPDFImpl::FindActionDict(int32_t ID) {
    auto* Action = static_cast<TPDFDictionary*>(IDToObject(ID, TVPLIDKind::idAction));
    return Action != nullptr && Action->Owner() == FSelDoc->Structure() ? Action : nullptr;
}

TPDFArray* TVelmoPDFImpl::DestArrayOf(TPDFObject* Obj) {
    Obj = Followed(Obj);
    if (Obj == nullptr) return nullptr;
    if (Obj->SpyType == TPDFArray::Tag) return static_cast<TPDFArray*>(Obj);
    if (Obj->SpyType == TPDFString::Tag || Obj->SpyType == TPDFName::Tag) {
        const std::string& Name = Obj->SpyType == TPDFString::Tag
                                      ? static_cast<TPDFString*>(Obj)->FValue
                                      : static_cast<TPDFName*>(Obj)->FValue;
        Obj = Followed(FSelDoc->GetNamedDestination(Name));
        if (Obj == nullptr) return nullptr;
        if (Obj->SpyType == TPDFArray::Tag) return static_cast<TPDFArray*>(Obj);
    }
    // An action, an outline item or a named destination's dictionary: its
    // /D when that is an array.
    if (Obj->SpyType != TPDFDictionary::Tag) return nullptr;
    return ObjAs<TPDFArray>(static_cast<TPDFDictionary*>(Obj)->FindValueByKeyName("D", true));
}

TPDFArray* TVelmoPDFImpl::FindDestArray(int32_t ID) {
    TPDFObject* Obj = static_cast<TPDFObject*>(IDToObject(ID, TVPLIDKind::idDestination));
    if (Obj == nullptr) Obj = static_cast<TPDFDictionary*>(IDToObject(ID, TVPLIDKind::idAction));
    if (Obj == nullptr) Obj = FindOutlineRef(ID);
    if (Obj == nullptr || Obj->Owner() != FSelDoc->Structure()) return nullptr;
    return DestArrayOf(Obj);
}

int32_t TVelmoPDFImpl::DestPageOf(TPDFArray* Dest) {
    if (Dest == nullptr || Dest->Count() < 1) return 0;
    TPDFObject* First = Dest->GetItem(0);
    if (First == nullptr) return 0;
    if (First->SpyType == TPDFNumeric::Tag) {
        const double N = static_cast<TPDFNumeric*>(First)->AsDouble();
        if (!std::isfinite(N) || N < 0 || N >= INT32_MAX - 1) return 0;
        return static_cast<TPDFNumeric*>(First)->AsInteger() + 1;
    }
    if (First->SpyType != TPDFIndRef::Tag) return 0;
    // Only a page counts: the number of anything else would be made up.
    auto* Page = ObjAs<TPDFDictionary>(static_cast<TPDFIndRef*>(First)->Obj());
    auto* Type = Page ? ObjAs<TPDFName>(Page->FindValueByKeyName("Type", true)) : nullptr;
    if (Type == nullptr || Type->FValue != "Page") return 0;
    return FSelDoc->GetPageFromRef(static_cast<TPDFIndRef*>(First)) + 1;
}

void TVelmoPDFImpl::ForgetReplaced(TPDFObject* Old, TPDFObject* Now) {
    // An indirect object may serve elsewhere (an action shared by items, a
    // named destination); a direct one belonged to its place alone.
    if (Old == nullptr || Old == Now || Old->IsIndirect()) return;
    auto It = FNavObjects.find(FSelDoc);
    if (It != FNavObjects.end() && It->second.Kept.count(Old) != 0) ForgetObject(Old);
}

void TVelmoPDFImpl::RestoreSelectedPage(int32_t Page, double TextSize) {
    // The document moves through its page tree by itself, which leaves the
    // painter without the selected font: select the page again as the host
    // would, so that the font is registered there, and keep the text size.
    if (Page < 1 || SelectPage(Page) == 0 || TextSize <= 0) return;
    auto* Font = dynamic_cast<TPDFFontBase*>(FSelFont);
    TPDFPainter* P = Painter();
    if (Font != nullptr && P != nullptr) P->SelectFont(Font, TextSize);
}

// ---------------------------------------------------------------------------
// Outline tree

int32_t TVelmoPDFImpl::NewOutline(int32_t Parent, const std::u16string& Title, int32_t DestPage,
                              double DestPosition) {
    TPDFIndRef* ParentRef = nullptr;
    if (Parent != 0 && (ParentRef = FindOutlineRef(Parent)) == nullptr) return 0;
    // An item whose destination names a page the document lacks would
    // lead nowhere: refused before anything is added.
    TPDFPageTree* Tree = FSelDoc->PageTree();
    if (Tree == nullptr || Tree->CreatePageRef(DestPage) == nullptr) return 0;
    return OutlineToID(FSelDoc->NewOutline(ParentRef, Title, DestPage, YToPoints(DestPosition)));
}

int32_t TVelmoPDFImpl::NewStaticOutline(int32_t Parent, const std::u16string& Title) {
    TPDFIndRef* ParentRef = nullptr;
    if (Parent != 0 && (ParentRef = FindOutlineRef(Parent)) == nullptr) return 0;
    return OutlineToID(FSelDoc->NewStaticOutline(ParentRef, Title));
}

int32_t TVelmoPDFImpl::OutlineCount() { return FSelDoc->OutlineCount(); }

int32_t TVelmoPDFImpl::GetOutlineID(int32_t Index) {
    return OutlineToID(FSelDoc->GetOutlineFromIndex(Index));
}

int32_t TVelmoPDFImpl::GetFirstOutline() { return OutlineToID(FSelDoc->FirstOutline()); }

int32_t TVelmoPDFImpl::GetFirstChildOutline(int32_t OutlineID) {
    TPDFIndRef* Ref = FindOutlineRef(OutlineID);
    return Ref ? OutlineToID(FSelDoc->FirstChildOutline(Ref)) : 0;
}

int32_t TVelmoPDFImpl::GetNextOutline(int32_t OutlineID) {
    TPDFIndRef* Ref = FindOutlineRef(OutlineID);
    return Ref ? OutlineToID(FSelDoc->NextOutline(Ref)) : 0;
}

int32_t TVelmoPDFImpl::GetPrevOutline(int32_t OutlineID) {
    TPDFIndRef* Ref = FindOutlineRef(OutlineID);
    return Ref ? OutlineToID(FSelDoc->PrevOutline(Ref)) : 0;
}

int32_t TVelmoPDFImpl::GetParentOutline(int32_t OutlineID) {
    TPDFIndRef* Ref = FindOutlineRef(OutlineID);
    return Ref ? OutlineToID(FSelDoc->ParentOutline(Ref)) : 0;
}

std::u16string TVelmoPDFImpl::OutlineTitle(int32_t OutlineID) {
    TPDFIndRef* Ref = FindOutlineRef(OutlineID);
    return Ref ? FSelDoc->OutlineTitle(Ref) : std::u16string();
}

int32_t TVelmoPDFImpl::SetOutlineTitle(int32_t OutlineID, const std::u16string& NewTitle) {
    TPDFIndRef* Ref = FindOutlineRef(OutlineID);
    if (Ref == nullptr) return 0;
    FSelDoc->SetOutlineTitle(Ref, NewTitle);
    return 1;
}

int32_t TVelmoPDFImpl::SetOutlineColor(int32_t OutlineID, double Red, double Green, double Blue) {
    TPDFIndRef* Ref = FindOutlineRef(OutlineID);
    if (Ref == nullptr) return 0;
    FSelDoc->SetOutlineColor(Ref, Red, Green, Blue);
    return 1;
}

double TVelmoPDFImpl::GetOutlineColor(int32_t OutlineID, int32_t ColorComponent) {
    TPDFIndRef* Ref = FindOutlineRef(OutlineID);
    return Ref ? FSelDoc->GetOutlineColor(Ref, ColorComponent) : 0.0;
}

int32_t TVelmoPDFImpl::SetOutlineStyle(int32_t OutlineID, int32_t SetItalic, int32_t SetBold) {
    TPDFIndRef* Ref = FindOutlineRef(OutlineID);
    if (Ref == nullptr) return 0;
    FSelDoc->SetOutlineStyle(Ref, SetItalic == 1, SetBold == 1);
    return 1;
}

int32_t TVelmoPDFImpl::GetOutlineStyle(int32_t OutlineID) {
    TPDFIndRef* Ref = FindOutlineRef(OutlineID);
    if (Ref == nullptr) return 0;
    return (FSelDoc->OutlineIsItalic(Ref) ? 1 : 0) + (FSelDoc->OutlineIsBold(Ref) ? 2 : 0);
}

int32_t TVelmoPDFImpl::OpenOutline(int32_t OutlineID) {
    TPDFIndRef* Ref = FindOutlineRef(OutlineID);
    if (Ref == nullptr) return 0;
    FSelDoc->OpenOutline(Ref);
    return 1;
}

int32_t TVelmoPDFImpl::CloseOutline(int32_t OutlineID) {
    TPDFIndRef* Ref = FindOutlineRef(OutlineID);
    if (Ref == nullptr) return 0;
    FSelDoc->CloseOutline(Ref);
    return 1;
}

int32_t TVelmoPDFImpl::RemoveOutline(int32_t OutlineID) {
    TPDFIndRef* Ref = FindOutlineRef(OutlineID);
    if (Ref == nullptr) return 0;
    // The item goes with its subtree: their IDs must resolve to nothing.
    std::vector<int32_t> Gone;
    TPDFLinkWalk().LinkedPreOrder(Ref, "First", "Next", [&](TPDFDictionary* D, int32_t) {
        Gone.push_back(D->IndObjNum());
        return true;
    });
    const int32_t RefNum = Ref->ObjNum;
    if (!FSelDoc->RemoveOutline(Ref)) return 0;
    TVPLNavObjects& N = NavObjects();
    Gone.push_back(RefNum);
    for (int32_t Num : Gone) {
        auto It = N.OutlineRefs.find(Num);
        if (It == N.OutlineRefs.end()) continue;
        ForgetObject(It->second);
        N.OutlineRefs.erase(It);
    }
    return 1;
}

int32_t TVelmoPDFImpl::MoveOutlineAfter(int32_t OutlineID, int32_t SiblingID) {
    TPDFIndRef* Ref = FindOutlineRef(OutlineID);
    TPDFIndRef* Sibling = FindOutlineRef(SiblingID);
    if (Ref == nullptr || Sibling == nullptr || Ref->ObjNum == Sibling->ObjNum) return 0;
    return FSelDoc->MoveOutline(Ref, Sibling, false) ? 1 : 0;
}

int32_t TVelmoPDFImpl::MoveOutlineBefore(int32_t OutlineID, int32_t SiblingID) {
    TPDFIndRef* Ref = FindOutlineRef(OutlineID);
    TPDFIndRef* Sibling = FindOutlineRef(SiblingID);
    if (Ref == nullptr || Sibling == nullptr || Ref->ObjNum == Sibling->ObjNum) return 0;
    return FSelDoc->MoveOutline(Ref, Sibling, true) ? 1 : 0;
}

int32_t TVelmoPDFImpl::CompareOutlines(int32_t FirstOutlineID, int32_t SecondOutlineID) {
    auto* A = static_cast<TPDFIndRef*>(IDToObject(FirstOutlineID, TVPLIDKind::idOutline));
    auto* B = static_cast<TPDFIndRef*>(IDToObject(SecondOutlineID, TVPLIDKind::idOutline));
    return A != nullptr && B != nullptr && A->ObjNum == B->ObjNum && A->GenNum == B->GenNum ? 1
                                                                                          : 0;
}

int32_t TVelmoPDFImpl::GetOutlineObjectNumber(int32_t OutlineID) {
    TPDFIndRef* Ref = FindOutlineRef(OutlineID);
    return Ref ? Ref->ObjNum : 0;
}

// ---------------------------------------------------------------------------
// Outline targets

// Sets an item's target through Set(Ref), which answers whether it did;
// the IDs of the destination and action it replaced resolve to nothing
// afterwards. 0 for an ID that names no item.
template <class TSet>
int32_t TVelmoPDFImpl::ReplaceOutlineTarget(int32_t OutlineID, TSet&& Set) {
    TPDFIndRef* Ref = FindOutlineRef(OutlineID);
    if (Ref == nullptr) return 0;
    TPDFObject* Old = FSelDoc->GetOutlineDest(Ref);
    TPDFDictionary* OldAction = FSelDoc->GetOutlineAction(Ref);
    const bool Done = Set(Ref);
    ForgetReplaced(Old, FSelDoc->GetOutlineDest(Ref));
    ForgetReplaced(OldAction, FSelDoc->GetOutlineAction(Ref));
    return Done ? 1 : 0;
}

int32_t TVelmoPDFImpl::SetOutlineDestination(int32_t OutlineID, int32_t DestPage,
                                         double DestPosition) {
    return SetOutlineDestinationZoom(OutlineID, DestPage, DestPosition, 0);
}

int32_t TVelmoPDFImpl::SetOutlineDestinationZoom(int32_t OutlineID, int32_t DestPage,
                                             double DestPosition, int32_t Zoom) {
    if (Zoom < -2 || Zoom > kMaxZoom) return 0;
    return ReplaceOutlineTarget(OutlineID, [&](TPDFIndRef* Ref) {
        // Zooms above 1600 are XYZ views too: a destination holding only its
        // page would be invalid.
        return FSelDoc->SetOutlineDest(Ref, DestPage, YToPoints(DestPosition), Zoom);
    });
}

int32_t TVelmoPDFImpl::SetOutlineDestinationFull(int32_t OutlineID, int32_t DestPage, int32_t Zoom,
                                             int32_t DestType, double Left, double Top,
                                             double Right, double Bottom) {
    if (Zoom < 0 || Zoom > kMaxZoom || !ValidDestType(DestType)) return 0;
    return ReplaceOutlineTarget(OutlineID, [&](TPDFIndRef* Ref) {
        return
            FSelDoc->SetOutlineDestFull(Ref, DestPage, Zoom, DestType, XToPoints(Left),
                                        YToPoints(Top), XToPoints(Right), YToPoints(Bottom));
    });
}

int32_t TVelmoPDFImpl::SetOutlineRemoteDestination(int32_t OutlineID, const std::u16string& FileName,
                                               int32_t OpenPage, int32_t Zoom, int32_t DestType,
                                               double PntLeft, double PntTop, double PntRight,
                                               double PntBottom, int32_t NewWindow) {
    if (!ValidDestType(DestType)) return 0;
    return ReplaceOutlineTarget(OutlineID, [&](TPDFIndRef* Ref) {
        FSelDoc->SetOutlineRemoteDestination(Ref, WideToAnsi(FileName), OpenPage, Zoom, DestType,
                                             PntLeft, PntTop, PntRight, PntBottom, NewWindow == 1);
        return true;
    });
}

int32_t TVelmoPDFImpl::SetOutlineNamedDestination(int32_t OutlineID, const std::u16string& DestName) {
    return ReplaceOutlineTarget(OutlineID, [&](TPDFIndRef* Ref) {
        FSelDoc->SetOutlineNamedDest(Ref, WideToAnsi(DestName));
        return true;
    });
}

int32_t TVelmoPDFImpl::SetOutlineJavaScript(int32_t OutlineID, const std::u16string& JavaScript) {
    return ReplaceOutlineTarget(OutlineID, [&](TPDFIndRef* Ref) {
        FSelDoc->SetOutlineJS(Ref, JavaScript);
        return true;
    });
}

std::u16string TVelmoPDFImpl::GetOutlineJavaScript(int32_t OutlineID) {
    TPDFIndRef* Ref = FindOutlineRef(OutlineID);
    return Ref ? FSelDoc->GetOutlineJS(Ref) : std::u16string();
}

int32_t TVelmoPDFImpl::SetOutlineWebLink(int32_t OutlineID, const std::u16string& Link) {
    return ReplaceOutlineTarget(OutlineID, [&](TPDFIndRef* Ref) {
        FSelDoc->SetOutlineWebLink(Ref, WideToAnsi(Link));
        return true;
    });
}

std::u16string TVelmoPDFImpl::GetOutlineWebLink(int32_t OutlineID) {
    TPDFIndRef* Ref = FindOutlineRef(OutlineID);
    return Ref ? AnsiToWide(FSelDoc->GetOutlineWebLink(Ref)) : std::u16string();
}

int32_t TVelmoPDFImpl::SetOutlineOpenFile(int32_t OutlineID, const std::u16string& FileName) {
    return ReplaceOutlineTarget(OutlineID, [&](TPDFIndRef* Ref) {
        FSelDoc->SetOutlineOpenFile(Ref, WideToAnsi(FileName));
        return true;
    });
}

std::u16string TVelmoPDFImpl::GetOutlineOpenFile(int32_t OutlineID) {
    TPDFIndRef* Ref = FindOutlineRef(OutlineID);
    return Ref ? AnsiToWide(FSelDoc->GetOutlineOpenFile(Ref)) : std::u16string();
}

int32_t TVelmoPDFImpl::GetOutlineDest(int32_t OutlineID) {
    TPDFIndRef* Ref = FindOutlineRef(OutlineID);
    return Ref ? DestToID(FSelDoc->GetOutlineDest(Ref)) : 0;
}

int32_t TVelmoPDFImpl::GetOutlineActionID(int32_t OutlineID) {
    TPDFIndRef* Ref = FindOutlineRef(OutlineID);
    return Ref ? ActionToID(FSelDoc->GetOutlineAction(Ref)) : 0;
}

int32_t TVelmoPDFImpl::CloneOutlineAction(int32_t OutlineID) {
    TPDFIndRef* Ref = FindOutlineRef(OutlineID);
    if (Ref == nullptr) return 0;
    FSelDoc->CloneOutlineAction(Ref);
    return 1;
}

int32_t TVelmoPDFImpl::GetOutlinePage(int32_t OutlineID) {
    TPDFIndRef* Ref = FindOutlineRef(OutlineID);
    if (Ref == nullptr) return 0;
    if (TPDFObject* Dest = FSelDoc->GetOutlineDest(Ref)) return DestPageOf(DestArrayOf(Dest));
    if (TPDFDictionary* Action = FSelDoc->GetOutlineAction(Ref))
        return DestPageOf(DestArrayOf(Action->FindValueByKeyName("D", true)));
    return 0;
}

// ---------------------------------------------------------------------------
// Destinations

int32_t TVelmoPDFImpl::NewDestination(int32_t DestPage, int32_t Zoom, int32_t DestType, double Left,
                                  double Top, double Right, double Bottom) {
    if (!ValidDestType(DestType)) return 0;
    TPDFPageTree* Tree = FSelDoc->PageTree();
    TPDFIndRef* PageRef = Tree ? Tree->CreatePageRef(DestPage) : nullptr;
    if (PageRef == nullptr) return 0;
    return DestToID(FSelDoc->CreateDestination(PageRef, Zoom, DestType, XToPoints(Left),
                                               YToPoints(Top), XToPoints(Right),
                                               YToPoints(Bottom), false));
}

int32_t TVelmoPDFImpl::NewNamedDestination(const std::u16string& DestName, int32_t DestID) {
    TPDFArray* Dest = FindDestArray(DestID);
    if (Dest == nullptr) return 0;
    return FSelDoc->NewNamedDestination(WideToAnsi(DestName), Dest) ? 1 : 0;
}

int32_t TVelmoPDFImpl::GetNamedDestination(const std::u16string& DestName) {
    TPDFObject* Found = FSelDoc->GetNamedDestination(WideToAnsi(DestName));
    // Producers also write the keys as text strings in their UTF-16 form;
    // such a key names the same destination.
    if (Found == nullptr && !DestName.empty())
        Found = FSelDoc->GetNamedDestination(WideStringToPDFTextString(DestName, true));
    return DestToID(Followed(Found));
}

std::u16string TVelmoPDFImpl::GetDestName(int32_t DestID) {
    auto* Obj = static_cast<TPDFObject*>(IDToObject(DestID, TVPLIDKind::idDestination));
    if (Obj == nullptr || Obj->Owner() != FSelDoc->Structure()) return {};
    if (Obj->SpyType == TPDFName::Tag) return AnsiToWide(static_cast<TPDFName*>(Obj)->FValue);
    if (Obj->SpyType == TPDFString::Tag)
        return AnsiToWide(static_cast<TPDFString*>(Obj)->FValue);
    return {};
}

int32_t TVelmoPDFImpl::GetDestPage(int32_t DestID) { return DestPageOf(FindDestArray(DestID)); }

int32_t TVelmoPDFImpl::GetDestType(int32_t DestID) {
    TPDFArray* Dest = FindDestArray(DestID);
    if (Dest == nullptr || Dest->Count() < 2) return 0;
    auto* Name = ObjAs<TPDFName>(Dest->GetItem(1));
    return Name ? DestTypeOfName(Name->FValue) : 0;
}

double TVelmoPDFImpl::GetDestValue(int32_t DestID, int32_t ValueKey) {
    TPDFArray* Dest = FindDestArray(DestID);
    if (Dest == nullptr || Dest->Count() < 2) return 0.0;
    auto* Name = ObjAs<TPDFName>(Dest->GetItem(1));
    const int32_t Index = DestValueIndex(Name ? DestTypeOfName(Name->FValue) : 0, ValueKey);
    if (Index < 0 || Index >= Dest->Count()) return 0.0;
    auto* Value = ObjAs<TPDFNumeric>(Dest->GetItem(Index));
    if (Value == nullptr) return 0.0;
    const double V = Value->AsDouble();
    const int32_t Origin = FSelDoc->FOrigin;
    switch (ValueKey) {
        case 1:
        case 4: {
            const double X = V * FSelDoc->FScale;
            return Origin == 2 || Origin == 3 ? PageWidth() - X : X;
        }
        case 2:
        case 3: {
            const double Y = V * FSelDoc->FScale;
            return Origin == 1 || Origin == 2 ? PageHeight() - Y : Y;
        }
        default:
            return V * 100;
    }
}

int32_t TVelmoPDFImpl::SetDestValue(int32_t DestID, int32_t ValueKey, double NewValue) {
    TPDFArray* Dest = FindDestArray(DestID);
    if (Dest == nullptr || Dest->Count() < 2) return 0;
    auto* Name = ObjAs<TPDFName>(Dest->GetItem(1));
    const int32_t Index = DestValueIndex(Name ? DestTypeOfName(Name->FValue) : 0, ValueKey);
    if (Index < 0 || Index >= Dest->Count()) return 0;
    auto* Value = ObjAs<TPDFNumeric>(Dest->GetItem(Index));
    if (Value == nullptr) return 0;
    switch (ValueKey) {
        case 1:
        case 4:
            Value->SetTo(XToPoints(NewValue));
            break;
        case 2:
        case 3:
            Value->SetTo(YToPoints(NewValue));
            break;
        default:
            Value->SetTo(NewValue / 100);
    }
    Dest->SetChanged(true);
    return 1;
}

int32_t TVelmoPDFImpl::SetDestProperties(int32_t DestID, int32_t Zoom, int32_t DestType, double Left,
                                     double Top, double Right, double Bottom) {
    if (Zoom < 0 || Zoom > kMaxZoom || !ValidDestType(DestType)) return 0;
    TPDFArray* Dest = FindDestArray(DestID);
    if (Dest == nullptr || Dest->Count() < 1) return 0;
    while (Dest->Count() > 1) Dest->Delete(Dest->Count() - 1);
    TPDFStructure* S = FSelDoc->Structure();
    static constexpr std::string_view Names[] = {"XYZ",  "Fit",   "FitH",  "FitV",
                                                 "FitR", "FitB",  "FitBH", "FitBV"};
    Dest->Add(S->NewName(Names[DestType - 1]));
    switch (DestType) {
        case 1:
            Dest->Add(S->NewNumeric(Left));
            Dest->Add(S->NewNumeric(Top));
            Dest->Add(S->NewNumeric(Zoom / 100.0));
            break;
        case 3:
        case 7:
            Dest->Add(S->NewNumeric(Top));
            break;
        case 4:
        case 8:
            Dest->Add(S->NewNumeric(Left));
            break;
        case 5:
            Dest->Add(S->NewNumeric(Left));
            Dest->Add(S->NewNumeric(Bottom));
            Dest->Add(S->NewNumeric(Right));
            Dest->Add(S->NewNumeric(Top));
            break;
        default:
            break;
    }
    Dest->SetChanged(true);
    return 1;
}

int32_t TVelmoPDFImpl::GetAnnotDest(int32_t Index) {
    TPDFPageTree* Tree = FSelDoc->PageTree();
    TPDFAnnotsBase* Annots = Tree ? Tree->Annots() : nullptr;
    return Annots ? DestToID(Annots->GetAnnotDest(ZeroBased(Index))) : 0;
}

// ---------------------------------------------------------------------------
// Actions

std::u16string TVelmoPDFImpl::GetActionType(int32_t ActionID) {
    TPDFDictionary* Action = FindActionDict(ActionID);
    auto* S = Action ? ObjAs<TPDFName>(Action->FindValueByKeyName("S", true)) : nullptr;
    return S ? AnsiToWide(S->FValue) : std::u16string();
}

int32_t TVelmoPDFImpl::GetActionDest(int32_t ActionID) {
    TPDFDictionary* Action = FindActionDict(ActionID);
    return Action ? DestToID(Action->FindValueByKeyName("D", true)) : 0;
}

std::u16string TVelmoPDFImpl::GetActionURL(int32_t ActionID) {
    TPDFDictionary* Action = FindActionDict(ActionID);
    TPDFObject* F = Action ? Action->FindValueByKeyName("F", true) : nullptr;
    return F ? TVPLFileSpec(F).GetURL() : std::u16string();
}

int32_t TVelmoPDFImpl::SetActionURL(int32_t ActionID, const std::u16string& NewURL) {
    TPDFDictionary* Action = FindActionDict(ActionID);
    if (Action == nullptr) return 0;
    TPDFObject* F = Action->FindValueByKeyName("F", true);
    if (F == nullptr) {
        F = FSelDoc->Structure()->NewDictionary();
        Action->Add("F", F);
    }
    TVPLFileSpec(F).SetURL(NewURL);
    Action->SetChanged(true);
    return 1;
}

int32_t TVelmoPDFImpl::GetAnnotActionID(int32_t Index) {
    TPDFPageTree* Tree = FSelDoc->PageTree();
    TPDFAnnotsBase* Annots = Tree ? Tree->Annots() : nullptr;
    return Annots ? ActionToID(Annots->GetAnnotAction(ZeroBased(Index))) : 0;
}

// ---------------------------------------------------------------------------
// Open action and page actions

int32_t TVelmoPDFImpl::SetOpenActionDestination(int32_t OpenPage, int32_t Zoom) {
    if (Zoom < -2 || Zoom > kMaxZoom) return 0;
    TPDFPageTree* Tree = FSelDoc->PageTree();
    if (Tree == nullptr) return 0;
    const int32_t Selected = Tree->Page();
    const double TextSize = Painter() ? Painter()->FTextSize : 0;
    TPDFArray* Old = FSelDoc->GetOpenActionDestination();
    const bool Done = FSelDoc->SetOpenActionDestination(OpenPage, Zoom);
    RestoreSelectedPage(Selected, TextSize);
    ForgetReplaced(Old, FSelDoc->GetOpenActionDestination());
    return Done ? 1 : 0;
}

int32_t TVelmoPDFImpl::SetOpenActionDestinationFull(int32_t OpenPage, int32_t Zoom, int32_t DestType,
                                                double Left, double Top, double Right,
                                                double Bottom) {
    if (Zoom < 0 || Zoom > kMaxZoom || !ValidDestType(DestType)) return 0;
    TPDFPageTree* Tree = FSelDoc->PageTree();
    if (Tree == nullptr) return 0;
    const int32_t Selected = Tree->Page();
    const double TextSize = Painter() ? Painter()->FTextSize : 0;
    TPDFArray* Old = FSelDoc->GetOpenActionDestination();
    // Converted against the selected page, before the document moves it.
    const double L = XToPoints(Left), T = YToPoints(Top), R = XToPoints(Right),
                 B = YToPoints(Bottom);
    const bool Done = FSelDoc->SetOpenActionDestinationFull(OpenPage, Zoom, DestType, L, T, R, B);
    RestoreSelectedPage(Selected, TextSize);
    ForgetReplaced(Old, FSelDoc->GetOpenActionDestination());
    return Done ? 1 : 0;
}

int32_t TVelmoPDFImpl::GetOpenActionDestination() {
    return DestToID(FSelDoc->GetOpenActionDestination());
}

int32_t TVelmoPDFImpl::SetOpenActionMenu(const std::u16string& MenuItem) {
    TPDFArray* Old = FSelDoc->GetOpenActionDestination();
    const bool Done = FSelDoc->SetOpenActionMenu(WideToAnsi(MenuItem));
    ForgetReplaced(Old, FSelDoc->GetOpenActionDestination());
    return Done ? 1 : 0;
}

int32_t TVelmoPDFImpl::SetPageActionMenu(const std::u16string& MenuItem) {
    return FSelDoc->SetPageActionMenu(WideToAnsi(MenuItem)) ? 1 : 0;
}

int32_t TVelmoPDFImpl::RemoveOpenAction() {
    TPDFDictionary* Root = FSelDoc->GetRootDict();
    if (Root == nullptr || Root->FindValueByKeyName("OpenAction", false) == nullptr) return 0;
    TPDFArray* Old = FSelDoc->GetOpenActionDestination();
    const bool Done = FSelDoc->RemoveOpenAction();
    ForgetReplaced(Old, FSelDoc->GetOpenActionDestination());
    return Done ? 1 : 0;
}

}  // namespace velmo
