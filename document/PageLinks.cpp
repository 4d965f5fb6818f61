// Link annotations of the selected page: to a web address, to a page of the
// same document, and to a local file launched by the viewer.
#include "core/StringHelpers.h"
#include "core/Unicode.h"
#include "document/PageTree.h"

namespace velmo {

namespace {

// The array new annotations go into: the page's /Annots (through a
// reference) when it is an array; otherwise a new direct array replaces the
// entry and the page's annotation list is bound to it. Nil when links
// cannot be made (no selected page, no way to register objects).
TPDFArray* LinkAnnotsArray(TPDFPageTree& Tree) {
    if (!Tree.FPageDict || !Tree.FStructure || !Tree.FStructure->OnNewIndObj) return nullptr;
    if (auto* A = ObjAs<TPDFArray>(Tree.FPageDict->FindValueByKeyName("Annots", true))) return A;
    Tree.FPageDict->PurgeKey("Annots");
    TPDFArray* A = Tree.FStructure->NewArray();
    Tree.FPageDict->Add("Annots", A);
    if (Tree.FAnnots) Tree.FAnnots->Attach(A);
    return A;
}

// A Link annotation over the area with its border; the caller adds the
// action.
TPDFDictionary* NewLinkAnnot(TPDFStructure& S, double X, double Y, double W, double H,
                             int32_t Options) {
    TPDFDictionary* Annot = S.NewDictionary();
    Annot->Add("Type", S.NewCommonName("Annot"));
    Annot->Add("Subtype", S.NewCommonName("Link"));
    Annot->Add("Rect", S.NewDoubleArray({X, Y, X + W, Y - H}));
    Annot->Add("Border", S.NewIntArray({0, 0, (Options & 1) != 0 ? 1 : 0}));
    return Annot;
}

TPDFDictionary* NewAction(TPDFStructure& S, std::string_view Kind) {
    TPDFDictionary* Action = S.NewDictionary();
    Action->Add("Type", S.NewCommonName("Action"));
    Action->Add("S", S.NewCommonName(Kind));
    return Action;
}

// Registers the annotation and appends its reference to Annots.
void AppendAnnot(TPDFStructure& S, TPDFArray* Annots, TPDFDictionary* Annot) {
    int32_t N = 0, G = 0;
    S.OnNewIndObj(&S, Annot, N, G);
    Annots->Add(S.NewIndirectRef(N, G));
}

}  // namespace

std::u16string FileLinkName(std::string_view Bytes) {
    std::u16string Name;
    if (UTF8ToUTF16(Bytes, Name, false, TUTF16Form::UTF16LE, TBOMMode::Drop, TInvalidMode::Fail))
        return Name;
    return AnsiBytesToWide(Bytes);
}

void TPDFPageTree::AddLinkToWeb(double X, double Y, double W, double H, std::string_view Link,
                                int32_t Options) {
    TPDFArray* Annots = LinkAnnotsArray(*this);
    if (!Annots) return;
    TPDFStructure& S = *FStructure;
    TPDFDictionary* Annot = NewLinkAnnot(S, X, Y, W, H, Options);
    TPDFDictionary* Action = NewAction(S, "URI");
    Action->Add("URI", S.NewString(Link, smLiteral));
    Annot->Add("A", Action);
    AppendAnnot(S, Annots, Annot);
}

void TPDFPageTree::AddLinkToPage(double X, double Y, double W, double H, int32_t Page,
                                 double Position, int32_t Options) {
    if (!FPageDict || !FStructure || !FStructure->OnNewIndObj) return;
    TPDFIndRef* Target = CreatePageRef(Page);
    if (!Target) return;
    TPDFArray* Annots = LinkAnnotsArray(*this);
    if (!Annots) return;
    TPDFStructure& S = *FStructure;
    TPDFDictionary* Annot = NewLinkAnnot(S, X, Y, W, H, Options);
    TPDFDictionary* Action = NewAction(S, "GoTo");
    Action->Add("D", S.NewArray({Target, S.NewCommonName("XYZ"), S.NewNumeric(0),
                                 S.NewNumeric(Position), S.NewNumeric(0)}));
    Annot->Add("A", Action);
    AppendAnnot(S, Annots, Annot);
}

void TPDFPageTree::AddLinkToLocalFile(double X, double Y, double W, double H,
                                      std::u16string_view FileName, int32_t Options) {
    TPDFArray* Annots = LinkAnnotsArray(*this);
    if (!Annots) return;
    TPDFStructure& S = *FStructure;
    TPDFDictionary* Annot = NewLinkAnnot(S, X, Y, W, H, Options);
    TPDFDictionary* Action = NewAction(S, "Launch");
    Action->Add("NewWindow", S.NewBoolean((Options & 2) != 0));
    TPDFDictionary* FileSpec = S.NewDictionary();
    FileSpec->Add("UF", S.NewTextString(FileName));
    FileSpec->Add("F", S.NewString(WideToAnsiACP(FileName), smLiteral));
    Action->Add("F", FileSpec);
    Annot->Add("A", Action);
    AppendAnnot(S, Annots, Annot);
}

}  // namespace velmo
