// Scripts attached to the document: the JavaScript open action, the
// scripts of document events under the catalog's /AA, and the packages of
// the /Names /JavaScript name tree. Nothing here runs a script.
#include "core/NameTree.h"
#include "core/Structure.h"
#include "core/TextStrings.h"
#include "document/Document.h"
#include "document/LinkWalk.h"

namespace velmo {

namespace {

// The dictionary under Key of D, references followed; nil when none.
TPDFDictionary* ScriptDictEntry(TPDFDictionary* D, std::string_view Key) {
    return D ? ObjAs<TPDFDictionary>(D->FindValueByKeyName(Key, true)) : nullptr;
}

// The dictionary under Key of D; a missing entry, or one that is no
// dictionary, is replaced by a new direct one.
TPDFDictionary* EnsureScriptDictEntry(TPDFStructure& S, TPDFDictionary* D, std::string_view Key) {
    if (TPDFDictionary* Found = ScriptDictEntry(D, Key)) return Found;
    TPDFDictionary* New = S.NewDictionary();
    D->PurgeKey(Key);
    D->Add(Key, New);
    return New;
}

// The action dictionary of a package's value: behind a reference or,
// as other producers write them, direct.
TPDFDictionary* PackageAction(TPDFObject* Value) { return TPDFLinkWalk::Resolve(Value); }

}  // namespace

// ---------------------------------------------------------------------------
// Storage of script text

TPDFObject* TPDFDocument::NewJavaScriptValue(std::u16string_view JavaScript) {
    if (FJavaScriptMode == smString) return FStructure->NewTextString(JavaScript);
    return NewObjRef(FStructure->NewTextStream(JavaScript, FJavaScriptMode == smCompressedStream));
}

bool TPDFDocument::SetJavaScriptText(TPDFObject* JS, std::u16string_view JavaScript) {
    if (auto* Ref = ObjAs<TPDFIndRef>(JS)) JS = Ref->Obj();
    if (auto* S = ObjAs<TPDFString>(JS)) {
        S->SetToTextString(JavaScript);
        return true;
    }
    if (auto* S = ObjAs<TPDFStream>(JS)) {
        S->SetToTextString(JavaScript, FJavaScriptMode == smCompressedStream);
        return true;
    }
    return false;
}

std::u16string TPDFDocument::JavaScriptText(TPDFObject* JS) {
    if (auto* Ref = ObjAs<TPDFIndRef>(JS)) JS = Ref->Obj();
    if (auto* S = ObjAs<TPDFString>(JS)) return S->AsTextString();
    if (auto* S = ObjAs<TPDFStream>(JS)) return S->GetDecodedTextStream();
    return {};
}

// ---------------------------------------------------------------------------
// Open action and document events

namespace {

TPDFDictionary* NewJavaScriptAction(TPDFDocument& Doc, std::u16string_view JavaScript) {
    TPDFStructure& S = *Doc.Structure();
    TPDFDictionary* Action = S.NewDictionary();
    Action->Add("Type", S.NewCommonName("Action"));
    Action->Add("S", S.NewCommonName("JavaScript"));
    Action->Add("JS", Doc.NewJavaScriptValue(JavaScript));
    return Action;
}

}  // namespace

bool TPDFDocument::SetOpenActionJavaScript(std::u16string_view JavaScript) {
    TPDFDictionary* Root = GetRootDict();
    Root->PurgeKey("OpenAction");
    Root->Add("OpenAction", NewJavaScriptAction(*this, JavaScript));
    return true;
}

std::u16string TPDFDocument::GetOpenActionJavaScript() {
    TPDFDictionary* Action = ScriptDictEntry(GetRootDict(), "OpenAction");
    return Action ? JavaScriptText(Action->FindValueByKeyName("JS", false)) : std::u16string();
}

bool TPDFDocument::DocJavaScriptAction(std::string_view ActionType,
                                       std::u16string_view JavaScript) {
    TPDFDictionary* AA = EnsureScriptDictEntry(*FStructure, GetRootDict(), "AA");
    AA->PurgeKey(ActionType);
    AA->Add(ActionType, NewJavaScriptAction(*this, JavaScript));
    return true;
}

std::u16string TPDFDocument::GetDocJavaScript(std::string_view ActionType) {
    TPDFDictionary* Action = ScriptDictEntry(ScriptDictEntry(GetRootDict(), "AA"), ActionType);
    return Action ? JavaScriptText(Action->FindValueByKeyName("JS", false)) : std::u16string();
}

// ---------------------------------------------------------------------------
// Packages of the /Names /JavaScript tree

namespace {

// The /Names /JavaScript dictionary, made when missing.
TPDFDictionary* EnsureJavaScriptTree(TPDFDocument& Doc) {
    TPDFStructure& S = *Doc.Structure();
    TPDFDictionary* Names = EnsureScriptDictEntry(S, Doc.GetRootDict(), "Names");
    if (TPDFDictionary* Found = ScriptDictEntry(Names, "JavaScript")) return Found;
    TPDFDictionary* Tree = S.NewDictionary();
    Tree->Add("Names", S.NewArray());
    Names->PurgeKey("JavaScript");
    Names->Add("JavaScript", Tree);
    return Tree;
}

// The /Names /JavaScript dictionary when it exists; nothing is made.
TPDFDictionary* FindJavaScriptTree(TPDFDocument& Doc) {
    return ScriptDictEntry(ScriptDictEntry(Doc.GetRootDict(), "Names"), "JavaScript");
}

}  // namespace

void TPDFDocument::AddGlobalJavaScript(std::u16string_view PackageName,
                                       std::u16string_view JavaScript) {
    const std::string Key = WideStringToPDFTextString(PackageName);
    TPDFNameTree Tree(FStructure.get(), EnsureJavaScriptTree(*this));
    if (Tree.HasKey(Key)) {
        if (TPDFDictionary* Action = PackageAction(Tree.FindValue(Key))) {
            TPDFObject* JS = Action->FindValueByKeyName("JS", false);
            if (!SetJavaScriptText(JS, JavaScript)) {
                // No script there to keep the kind of: the caller's script
                // is stored by the mode, not dropped.
                Action->PurgeKey("JS");
                Action->Add("JS", NewJavaScriptValue(JavaScript));
            }
            return;
        }
        // A value that holds no action cannot take the script: it goes, and
        // the package is made anew below.
        while (Tree.DeleteAnyKey(Key)) {
        }
    }
    if (Tree.Arrays.empty()) {
        // A root without a readable leaf (/Kids of nothing, no /Names) holds
        // no package and would take none: it becomes a single leaf.
        TPDFDictionary* Root = Tree.Root();
        Root->PurgeKey("Kids");
        Root->PurgeKey("Names");
        Root->Add("Names", FStructure->NewArray());
        Tree = TPDFNameTree(FStructure.get(), Root);
    }
    TPDFDictionary* Action = FStructure->NewDictionary();
    Action->Add("S", FStructure->NewCommonName("JavaScript"));
    Action->Add("JS", NewJavaScriptValue(JavaScript));
    Tree.AddKey(Key, NewObjRef(Action));
}

std::u16string TPDFDocument::GetGlobalJavaScript(std::u16string_view PackageName) {
    TPDFDictionary* Root = FindJavaScriptTree(*this);
    // An empty root holds no package; opening the tree would add /Names.
    if (Root == nullptr || Root->Count() == 0) return {};
    TPDFNameTree Tree(FStructure.get(), Root);
    TPDFDictionary* Action = PackageAction(Tree.FindValue(WideStringToPDFTextString(PackageName)));
    return Action ? JavaScriptText(Action->FindValueByKeyName("JS", false)) : std::u16string();
}

int32_t TPDFDocument::GlobalJavaScriptCount() {
    TPDFDictionary* Root = FindJavaScriptTree(*this);
    return Root ? TPDFNameTree(FStructure.get(), Root).KeyCount() : 0;
}

std::u16string TPDFDocument::GlobalJavaScriptPackageName(int32_t Index) {
    TPDFDictionary* Root = FindJavaScriptTree(*this);
    if (Root == nullptr) return {};
    return PDFTextStringToWideString(TPDFNameTree(FStructure.get(), Root).KeyName(Index));
}

bool TPDFDocument::RemoveGlobalJavaScript(std::u16string_view PackageName) {
    const std::string Key = WideStringToPDFTextString(PackageName);
    TPDFNameTree Tree(FStructure.get(), EnsureJavaScriptTree(*this));
    if (!Tree.HasKey(Key)) return false;
    // Every pair of the name goes, so no earlier one shows through. The
    // emptied action stays in the object table.
    for (;;) {
        TPDFObject* Value = Tree.FindValue(Key);
        if (Value == nullptr) break;
        if (TPDFDictionary* Action = PackageAction(Value)) {
            TPDFObject* JS = Action->FindValueByKeyName("JS", true);
            if (auto* S = ObjAs<TPDFString>(JS)) S->SetToTextString(u"");
            if (auto* S = ObjAs<TPDFStream>(JS)) S->SetTo(std::string(), false);
        }
        if (!Tree.DeleteAnyKey(Key)) break;
    }
    return true;
}

}  // namespace velmo
