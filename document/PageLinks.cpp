// Link annotations of the selected page: to a web address, to a page of the
// same document or of another file, to a destination, to JavaScript and to
// a local file launched by the viewer; and the steps every annotation
// builder shares.
#include <algorithm>

#include "core/StringHelpers.h"
#include "core/Unicode.h"
#include "document/AnnotBuild.h"
#include "document/Document.h"
#include "document/PageTree.h"

namespace velmo {

TPDFArray* AnnotsArrayOf(TPDFPageTree& Tree) {
    if (!Tree.FPageDict || !Tree.FStructure || !Tree.FStructure->OnNewIndObj) return nullptr;
    if (auto* A = ObjAs<TPDFArray>(Tree.FPageDict->FindValueByKeyName("Annots", true))) return A;
    Tree.FPageDict->PurgeKey("Annots");
    TPDFArray* A = Tree.FStructure->NewArray();
    Tree.FPageDict->Add("Annots", A);
    if (Tree.FAnnots) Tree.FAnnots->Attach(A);
    return A;
}

TPDFIndRef* RegisterAnnotObj(TPDFStructure& S, TPDFObject* Obj) {
    int32_t N = 0, G = 0;
    S.OnNewIndObj(&S, Obj, N, G);
    return S.NewIndirectRef(N, G);
}

TPDFIndRef* AppendAnnot(TPDFStructure& S, TPDFArray* Annots, TPDFDictionary* Annot) {
    TPDFIndRef* Ref = RegisterAnnotObj(S, Annot);
    Annots->Add(Ref);
    return S.NewIndirectRef(Ref->ObjNum, Ref->GenNum);
}

TPDFDictionary* NormalAppearance(TPDFStructure& S, TPDFIndRef* Ref) {
    TPDFDictionary* AP = S.NewDictionary();
    AP->Add("N", Ref);
    return AP;
}

std::string ReadToEnd(TStream& Source) {
    // Read until the stream gives nothing more: a size reported ahead of
    // time may promise bytes that never arrive.
    std::string Data;
    char Buffer[65536];
    for (;;) {
        const int64_t Got = Source.Read(Buffer, sizeof Buffer);
        if (Got <= 0) break;
        Data.append(Buffer, size_t(Got));
    }
    return Data;
}

namespace {

TPDFArray* LinkAnnotsArray(TPDFPageTree& Tree) { return AnnotsArrayOf(Tree); }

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

// The filespec of remote and launch actions: the name as a text
// string and in the system code page.
TPDFDictionary* LinkFileSpec(TPDFStructure& S, std::u16string_view FileName) {
    TPDFDictionary* FileSpec = S.NewDictionary();
    FileSpec->Add("UF", S.NewTextString(FileName));
    FileSpec->Add("F", S.NewString(WideToAnsiACP(FileName), smLiteral));
    return FileSpec;
}

// A GoToR action to FileName; the caller adds /D.
TPDFDictionary* RemoteAction(TPDFStructure& S, std::u16string_view FileName, bool NewWindow) {
    TPDFDictionary* Action = NewAction(S, "GoToR");
    Action->Add("F", LinkFileSpec(S, FileName));
    Action->Add("NewWindow", S.NewBoolean(NewWindow));
    return Action;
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

void TPDFPageTree::AddLinkToJavaScript(double X, double Y, double W, double H,
                                       std::u16string_view JavaScript, int32_t Options,
                                       bool AsString, bool Compress) {
    if (FPage < 1 || !GetPage(FPage)) return;
    TPDFArray* Annots = LinkAnnotsArray(*this);
    if (!Annots) return;
    TPDFStructure& S = *FStructure;
    // The script stream is an object of its own, registered before the
    // annotation.
    TPDFObject* JS = AsString ? static_cast<TPDFObject*>(S.NewTextString(JavaScript))
                              : RegisterAnnotObj(S, S.NewTextStream(JavaScript, Compress));
    TPDFDictionary* Annot = NewLinkAnnot(S, X, Y, W, H, Options);
    TPDFDictionary* Action = NewAction(S, "JavaScript");
    Action->Add("JS", JS);
    Annot->Add("A", Action);
    AppendAnnot(S, Annots, Annot);
}

void TPDFPageTree::AddLinkToFile(double X, double Y, double W, double H,
                                 std::u16string_view FileName, int32_t Page, double Position,
                                 bool NewWindow, int32_t Options) {
    TPDFArray* Annots = LinkAnnotsArray(*this);
    if (!Annots) return;
    TPDFStructure& S = *FStructure;
    TPDFDictionary* Annot = NewLinkAnnot(S, X, Y, W, H, Options);
    TPDFDictionary* Action = RemoteAction(S, FileName, NewWindow);
    Action->Add("D", S.NewArray({S.NewNumeric(double(Page) - 1), S.NewCommonName("XYZ"),
                                 S.NewNumeric(0), S.NewNumeric(Position), S.NewNumeric(0)}));
    Annot->Add("A", Action);
    AppendAnnot(S, Annots, Annot);
}

void TPDFPageTree::AddLinkToFileEx(double X, double Y, double W, double H,
                                   std::u16string_view FileName, int32_t DestPage, int32_t Zoom,
                                   int32_t DestType, double DestLeft, double DestTop,
                                   double DestRight, double DestBottom, bool NewWindow,
                                   int32_t Options) {
    TPDFArray* Annots = LinkAnnotsArray(*this);
    if (!Annots) return;
    TPDFStructure& S = *FStructure;
    TPDFDictionary* Annot = NewLinkAnnot(S, X, Y, W, H, Options);
    TPDFDictionary* Action = RemoteAction(S, FileName, NewWindow);
    TPDFArray* D = S.NewArray({S.NewNumeric(double(DestPage) - 1)});
    auto View = [&](std::string_view Kind, std::initializer_list<double> Values) {
        D->Add(S.NewCommonName(Kind));
        for (double V : Values) D->Add(S.NewNumeric(V));
    };
    switch (DestType) {
        case 1: View("XYZ", {DestLeft, DestTop, Zoom / 100.0}); break;
        case 2: View("Fit", {}); break;
        case 3: View("FitH", {DestTop}); break;
        case 4: View("FitV", {DestLeft}); break;
        case 5: View("FitR", {DestLeft, DestBottom, DestRight, DestTop}); break;
        case 6: View("FitB", {}); break;
        case 7: View("FitBH", {DestTop}); break;
        case 8: View("FitBV", {DestLeft}); break;
        default: break;
    }
    Action->Add("D", D);
    Annot->Add("A", Action);
    AppendAnnot(S, Annots, Annot);
}

void TPDFPageTree::AddLinkToFileDest(double X, double Y, double W, double H,
                                     std::u16string_view FileName, std::u16string_view NamedDest,
                                     double Position, bool NewWindow, int32_t Options) {
    TPDFArray* Annots = LinkAnnotsArray(*this);
    if (!Annots) return;
    TPDFStructure& S = *FStructure;
    TPDFDictionary* Annot = NewLinkAnnot(S, X, Y, W, H, Options);
    TPDFDictionary* Action = RemoteAction(S, FileName, NewWindow);
    Action->Add("D", S.NewTextString(NamedDest));
    Annot->Add("A", Action);
    AppendAnnot(S, Annots, Annot);
}

void TPDFPageTree::AddLinkToDestination(double X, double Y, double W, double H, TPDFArray* Dest,
                                        int32_t Options) {
    if (!Dest) return;
    TPDFArray* Annots = LinkAnnotsArray(*this);
    if (!Annots) return;
    TPDFStructure& S = *FStructure;
    TPDFDictionary* Annot = NewLinkAnnot(S, X, Y, W, H, Options);
    if (Dest->IsIndirect() && Dest->IndObjNum() > 0 && Dest->Owner() == &S)
        Annot->Add("Dest", S.NewIndirectRef(Dest->IndObjNum(), Dest->IndGenNum()));
    else
        Annot->Add("Dest", S.Decode(Dest->Output()));
    AppendAnnot(S, Annots, Annot);
}

std::u16string TPDFPageTree::ConvertToFileSpecString(std::u16string_view FileName,
                                                     std::u16string_view AbsolutePath) {
    if (FileName.empty()) return {};
    auto Slashed = [](std::u16string_view V) {
        std::u16string R(V);
        std::replace(R.begin(), R.end(), u'\\', u'/');
        return R;
    };
    // C:\dir\a.pdf becomes /C/dir/a.pdf; other names stay as they are.
    auto Absolute = [&](std::u16string_view Name) -> std::u16string {
        if (Name.size() < 2 || Name[1] != u':') return std::u16string(Name);
        std::u16string R = u"/";
        R += Name[0];
        R += Slashed(Name.substr(2));
        return R;
    };
    if (AbsolutePath.empty()) return Absolute(FileName);
    std::u16string File = Slashed(FileName);
    std::u16string Folder = Slashed(AbsolutePath);
    const size_t Cut = Folder.rfind(u'/');
    Folder.resize(Cut == std::u16string::npos ? 0 : Cut + 1);
    if (File.size() >= 2 && File[1] == u':' && File[0] >= u'a' && File[0] <= u'z')
        File[0] = char16_t(File[0] - u'a' + u'A');
    if (Folder.empty() || File[0] != Folder[0]) return Absolute(File);
    // The common leading part ends after the last folder separator both
    // share; every separator of the folder after it is one level to climb.
    size_t Common = 0;
    for (size_t I = 0; I < File.size() && I < Folder.size() && File[I] == Folder[I]; ++I)
        if (Folder[I] == u'/') Common = I + 1;
    const size_t Levels =
        size_t(std::count(Folder.begin() + ptrdiff_t(Common), Folder.end(), u'/'));
    std::u16string Rest = File.substr(Common);
    if (Levels == 0 && !Rest.empty() && Rest[0] == u'/') Rest.erase(0, 1);
    std::u16string R;
    for (size_t I = 0; I < Levels; ++I) R += u"../";
    return R + Rest;
}

}  // namespace velmo
