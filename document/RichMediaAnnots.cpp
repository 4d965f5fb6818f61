// Media embedded on the selected page: an SVG drawing, a Flash movie and a
// U3D model, each carried as a compressed stream of the document.
#include <cmath>

#include "core/TextStrings.h"
#include "document/AnnotBuild.h"
#include "document/PageTree.h"

namespace velmo {

namespace {

TPDFDictionary* NewMediaAnnot(TPDFStructure& S, std::string_view Subtype, double X, double Y,
                              double W, double H) {
    TPDFDictionary* Annot = S.NewDictionary();
    Annot->Add("Type", S.NewCommonName("Annot"));
    Annot->Add("Subtype", S.NewCommonName(Subtype));
    Annot->Add("Rect", S.NewDoubleArray({X, Y - H, X + W, Y}));
    return Annot;
}

// The bytes of Source, from its position to its end, in a compressed
// stream.
TPDFStream* MediaStream(TPDFStructure& S, TStream& Source, int64_t* Size = nullptr) {
    std::string Data = ReadToEnd(Source);
    if (Size) *Size = int64_t(Data.size());
    TPDFStream* Stream = S.NewStreamWithDict(std::string(), S.NewDictionary());
    Stream->SetTo(std::move(Data), true);
    return Stream;
}

TPDFDictionary* EmbeddedFileSpec(TPDFStructure& S, TPDFObject* FileName) {
    TPDFDictionary* FileSpec = S.NewDictionary();
    FileSpec->Add("Type", S.NewCommonName("Filespec"));
    FileSpec->Add("F", FileName);
    return FileSpec;
}

void LinkEmbeddedStream(TPDFStructure& S, TPDFDictionary* FileSpec, TPDFIndRef* StreamRef) {
    TPDFDictionary* EF = S.NewDictionary();
    EF->Add("F", StreamRef);
    FileSpec->Add("EF", EF);
}

}  // namespace

void TPDFPageTree::AddSVGAnnotation(double X, double Y, double W, double H, TStream& Source,
                                    std::string_view Title, int32_t Options) {
    TPDFArray* Annots = AnnotsArrayOf(*this);
    if (!Annots) return;
    TPDFStructure& S = *FStructure;
    // The title serves the viewer's tool tip and names the drawing; one
    // string object is both /T and /TU.
    TPDFString* TitleText = S.NewString(WinAnsiToPDFDocEncoding(Title), smLiteral);
    TPDFString* TitleName = S.NewString(Title, smLiteral);
    TPDFDictionary* FileSpec = EmbeddedFileSpec(S, TitleName);
    TPDFIndRef* FileSpecRef = RegisterAnnotObj(S, FileSpec);
    TPDFStream* Data = MediaStream(S, Source);
    Data->Dictionary()->Add("Type", S.NewCommonName("EmbeddedFile"));
    Data->Dictionary()->Add("Subtype", S.NewName("image/svg+xml"));
    LinkEmbeddedStream(S, FileSpec, RegisterAnnotObj(S, Data));

    TPDFDictionary* Annot = NewMediaAnnot(S, "SVG", X, Y, W, H);
    Annot->Add("T", TitleText);
    Annot->Add("TU", TitleText);
    Annot->Add("StartResource", TitleName);
    TPDFDictionary* Resources = S.NewDictionary();
    Resources->Add("Names", S.NewArray({TitleName, FileSpecRef}));
    Annot->Add("Resources", Resources);
    Annot->Add("F", S.NewNumeric(4));
    Annot->Add("H", S.NewCommonName("P"));
    Annot->Add("FT", S.NewCommonName("Btn"));
    Annot->Add("Ff", S.NewNumeric(65536));
    AppendAnnot(S, Annots, Annot);
}

void TPDFPageTree::AddSWFAnnotation(double X, double Y, double W, double H, TStream& Source,
                                    std::u16string_view Title, std::string_view FileNameString,
                                    int32_t Options) {
    TPDFArray* Annots = AnnotsArrayOf(*this);
    if (!Annots) return;
    TPDFStructure& S = *FStructure;
    TPDFDictionary* Annot = NewMediaAnnot(S, "Screen", X, Y, W, H);
    Annot->Add("T", S.NewTextString(Title));
    Annot->Add("F", S.NewNumeric(4));
    TPDFIndRef* AnnotRef = AppendAnnot(S, Annots, Annot);

    TPDFDictionary* Action = S.NewDictionary();
    Action->Add("S", S.NewCommonName("Rendition"));
    Action->Add("OP", S.NewNumeric(0));
    Action->Add("AN", AnnotRef);
    TPDFIndRef* ActionRef = RegisterAnnotObj(S, Action);
    Annot->Add("A", ActionRef);
    if (TPDFIndRef* Page = PageRef()) Annot->Add("P", S.NewIndirectRef(Page->ObjNum, Page->GenNum));
    TPDFDictionary* AA = S.NewDictionary();
    AA->Add(Options == 1 ? "E" : Options == 2 ? "D" : "PV",
            S.NewIndirectRef(ActionRef->ObjNum, ActionRef->GenNum));
    Annot->Add("AA", AA);

    TPDFDictionary* FileSpec = EmbeddedFileSpec(S, S.NewString(FileNameString, smLiteral));
    TPDFIndRef* FileSpecRef = RegisterAnnotObj(S, FileSpec);
    TPDFDictionary* Clip = S.NewDictionary();
    Clip->Add("Type", S.NewCommonName("MediaClip"));
    Clip->Add("S", S.NewCommonName("MCD"));
    Clip->Add("N", S.NewString("Media clip for Flash Insert", smLiteral));
    Clip->Add("CT", S.NewString("application/x-shockwave-flash", smLiteral));
    Clip->Add("P", S.Decode("<< /TF (TEMPACCESS) >>"));
    Clip->Add("D", FileSpecRef);
    TPDFDictionary* Rendition = S.NewDictionary();
    Rendition->Add("S", S.NewCommonName("MR"));
    Rendition->Add("N", S.NewString("Rendition for Flash Insert", smLiteral));
    Rendition->Add("C", Clip);
    Action->Add("R", Rendition);

    int64_t Size = 0;
    TPDFStream* Data = MediaStream(S, Source, &Size);
    TPDFDictionary* DD = Data->Dictionary();
    DD->Add("Type", S.NewCommonName("EmbeddedFile"));
    TPDFDictionary* Params = S.NewDictionary();
    Params->Add("Size", S.NewNumeric(double(Size)));
    DD->Add("Params", Params);
    DD->Add("Subtype", S.NewName("application/x-shockwave-flash"));
    LinkEmbeddedStream(S, FileSpec, RegisterAnnotObj(S, Data));
}

void TPDFPageTree::AddU3DAnnotation(double X, double Y, double W, double H, TStream& Source,
                                    std::string_view Title, int32_t Options) {
    TPDFArray* Annots = AnnotsArrayOf(*this);
    if (!Annots) return;
    TPDFStructure& S = *FStructure;
    TPDFStream* Data = MediaStream(S, Source);
    Data->Dictionary()->Add("Type", S.NewCommonName("3D"));
    Data->Dictionary()->Add("Subtype", S.NewCommonName("U3D"));
    TPDFIndRef* DataRef = RegisterAnnotObj(S, Data);

    TPDFDictionary* Annot = NewMediaAnnot(S, "3D", X, Y, W, H);
    Annot->Add("Border", S.NewIntArray({0, 0, 0}));
    Annot->Add("F", S.NewNumeric(4));
    Annot->Add("3DA", S.Decode("<</A/PO/DIS/I>>"));
    Annot->Add("3DI", S.NewBoolean((Options & 1) != 0));
    Annot->Add("3DD", DataRef);
    AppendAnnot(S, Annots, Annot);
    // The appearance draws nothing, but it is a form with a box all the
    // same: viewers refuse a form stream without /BBox as malformed.
    TPDFStream* Blank = S.NewStream(std::string(), false);
    TPDFDictionary* BD = Blank->Dictionary();
    BD->Add("Type", S.NewCommonName("XObject"));
    BD->Add("Subtype", S.NewCommonName("Form"));
    BD->Add("BBox", S.NewDoubleArray({0, 0, std::fabs(W), std::fabs(H)}));
    TPDFIndRef* Empty = RegisterAnnotObj(S, Blank);
    Annot->Add("AP", NormalAppearance(S, Empty));
}

}  // namespace velmo
