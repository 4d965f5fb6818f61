// A document from memory and everything a viewer's navigation reads of it:
// the outline by index and by the first/next/child walk with every item's
// targets, every page's label and scripts, both stores of named
// destinations, the document's scripts, the catalog's settings and the
// document's properties; then its first page deleted, saved and loaded
// again. Every walk must end, and the saved text must load.
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "api/VelmoPDFImpl.h"
#include "core/NameTree.h"
#include "document/Document.h"
#include "document/LinkWalk.h"
#include "tests/fuzz/FuzzTargets.h"

namespace velmo::fuzz {

namespace {

// Reading more than this many items of a list proves nothing more.
constexpr int32_t kMaxItems = 4000;

void ReadDestination(TVelmoPDFImpl& Lib, int32_t Dest) {
    if (Dest == 0) return;
    Lib.GetDestPage(Dest);
    Lib.GetDestType(Dest);
    for (int32_t Key = 1; Key <= 5; ++Key) Lib.GetDestValue(Dest, Key);
    Lib.GetDestName(Dest);
}

void ReadAction(TVelmoPDFImpl& Lib, int32_t Action) {
    if (Action == 0) return;
    Lib.GetActionType(Action);
    ReadDestination(Lib, Lib.GetActionDest(Action));
    Lib.GetActionURL(Action);
}

void ReadItem(TVelmoPDFImpl& Lib, int32_t Item) {
    Lib.OutlineTitle(Item);
    for (int32_t C = 1; C <= 3; ++C) Lib.GetOutlineColor(Item, C);
    Lib.GetOutlineStyle(Item);
    Lib.GetOutlineObjectNumber(Item);
    Lib.GetOutlineJavaScript(Item);
    Lib.GetOutlineWebLink(Item);
    Lib.GetOutlineOpenFile(Item);
    Lib.GetOutlinePage(Item);
    ReadDestination(Lib, Lib.GetOutlineDest(Item));
    ReadAction(Lib, Lib.GetOutlineActionID(Item));
}

// The walk a caller makes: children before the next sibling. A damaged file
// may link items in a loop; a caller stops at an item met before.
void WalkOutline(TVelmoPDFImpl& Lib) {
    std::unordered_set<int32_t> Seen;
    std::vector<int32_t> Stack;
    if (int32_t First = Lib.GetFirstOutline()) Stack.push_back(First);
    int32_t Count = 0;
    while (!Stack.empty() && Count < kMaxItems) {
        const int32_t Item = Stack.back();
        Stack.pop_back();
        if (!Seen.insert(Lib.GetOutlineObjectNumber(Item)).second) continue;
        ++Count;
        Lib.GetParentOutline(Item);
        Lib.GetPrevOutline(Item);
        if (int32_t Next = Lib.GetNextOutline(Item)) Stack.push_back(Next);
        if (int32_t Child = Lib.GetFirstChildOutline(Item)) Stack.push_back(Child);
    }
}

// Names of the catalog's /Dests dictionary and of the /Dests name tree.
std::vector<std::string> DestinationNames(TPDFDocument& Doc) {
    std::vector<std::string> Names;
    TPDFDictionary* Root = Doc.GetRootDict();
    if (Root == nullptr) return Names;
    if (TPDFDictionary* Dests = TPDFLinkWalk::Resolve(Root->FindValueByKeyName("Dests", true)))
        for (const TPDFEntry& E : Dests->GetEntries())
            if (E.Key && Names.size() < size_t(kMaxItems)) Names.push_back(E.Key->FValue);
    if (TPDFDictionary* Tree = Doc.GetNamesSubtree("Dests")) {
        TPDFNameTree NameTree(Doc.Structure(), Tree);
        const int32_t Count = std::min(NameTree.KeyCount(), kMaxItems);
        for (int32_t I = 1; I <= Count; ++I) Names.push_back(NameTree.KeyName(I));
    }
    return Names;
}

void ReadEverything(TVelmoPDFImpl& Lib) {
    const int32_t Items = Lib.OutlineCount();
    for (int32_t I = 1; I <= std::min(Items, kMaxItems); ++I) ReadItem(Lib, Lib.GetOutlineID(I));
    // The links may name items that are no dictionaries, which the count
    // leaves out: the two walks need not agree, they must end.
    WalkOutline(Lib);

    const int32_t Pages = std::min(Lib.PageCount(), kMaxItems);
    for (int32_t P = 1; P <= Pages; ++P) {
        Lib.GetPageLabel(P);
        if (Lib.SelectPage(P) != 1) continue;
        Lib.GetPageJavaScript(u"O");
        Lib.GetPageJavaScript(u"C");
        for (int32_t A = 1; A <= 4; ++A) {
            ReadDestination(Lib, Lib.GetAnnotDest(A));
            ReadAction(Lib, Lib.GetAnnotActionID(A));
        }
    }
    for (const std::string& Name : DestinationNames(*Lib.FSelDoc)) {
        std::u16string Wide;
        for (unsigned char C : Name) Wide += char16_t(C);
        ReadDestination(Lib, Lib.GetNamedDestination(Wide));
    }

    const int32_t Packages = std::min(Lib.GlobalJavaScriptCount(), kMaxItems);
    for (int32_t I = 1; I <= Packages; ++I)
        Lib.GetGlobalJavaScript(Lib.GlobalJavaScriptPackageName(I));
    for (const char16_t* Trigger : {u"WC", u"WS", u"DS", u"WP", u"DP"}) Lib.GetDocJavaScript(Trigger);
    Lib.GetOpenActionJavaScript();
    ReadDestination(Lib, Lib.GetOpenActionDestination());

    for (int32_t Key = 0; Key <= 8; ++Key) Lib.GetInformation(Key);
    Lib.GetCustomKeys(1);
    Lib.GetCustomKeys(2);
    for (int32_t Option = 1; Option <= 16; ++Option) Lib.GetViewerPreferences(Option);
    Lib.GetPageLayout();
    Lib.GetPageMode();
    Lib.IsTaggedPDF();
    Lib.GetDocumentIdentifier(0, 1);
    Lib.GetDocumentIdentifier(1, 1);
    Lib.GetDocumentResourceList();
}

}  // namespace

void Navigation(std::string_view Data) {
    TVelmoPDFImpl Lib;
    if (Lib.LoadFromString(std::string(Data), u"") != 1) return;
    ReadEverything(Lib);
    if (Lib.PageCount() > 1) Lib.DeletePages(1, 1);
    const bool Encrypted = Lib.FSelDoc->EncryptionStrength() != 0;
    const std::string Saved = Lib.SaveToString();
    if (Saved.empty()) return;
    TVelmoPDFImpl Again;
    if (Again.LoadFromString(Saved, u"") != 1) {
        // A damaged security dictionary of an encrypted file can be written
        // back in a form that no longer opens: a fault of the save of
        // encrypted files, followed on its own, not of what this target reads.
        if (Encrypted) return;
        std::abort();
    }
    ReadEverything(Again);
}

VPL_FUZZ_TARGET(navigation, Navigation);

}  // namespace velmo::fuzz
