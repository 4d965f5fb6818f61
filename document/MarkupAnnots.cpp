// Markup annotations of the selected page: sticky notes with their pop-ups,
// standard and image stamps, and text markup.
#include <array>

#include "core/Flate.h"
#include "core/StringHelpers.h"
#include "document/AnnotBuild.h"
#include "document/ImageBase.h"
#include "document/PageTree.h"
#include "document/StampHook.h"
#include "core/ScopeGuard.h"

namespace velmo {

namespace {

struct TNoteIcon {
    std::string_view Name;
    double Width, Height;
};
constexpr std::array<TNoteIcon, 7> kNoteIcons = {{{"Note", 20, 24},
                                                   {"Comment", 22, 24},
                                                   {"Help", 22, 24},
                                                   {"Insert", 14, 14},
                                                   {"Key", 26, 16},
                                                   {"NewParagraph", 22, 24},
                                                   {"Paragraph", 22, 24}}};

// The sticky note's picture: a white rounded box with a yellow speech
// bubble, in an 18 x 18 box.
constexpr std::string_view kNoteAppearance =
    "q 1 1 1 rg 0 i 1 w 4 M 1 j 0 J []0 d /GS0 gs 1 0 0 1 9 5.0908 cm 7.74 12.616 m -7.74 12.616 "
    "l -8.274 12.616 -8.707 12.184 -8.707 11.649 c -8.707 -3.831 l -8.707 -4.365 -8.274 -4.798 "
    "-7.74 -4.798 c 7.74 -4.798 l 8.274 -4.798 8.707 -4.365 8.707 -3.831 c 8.707 11.649 l 8.707 "
    "12.184 8.274 12.616 7.74 12.616 c h f Q 0 G 1 1 0 rg 0 i 0.60 w 4 M 1 j 0 J []0 d  1 0 0 rg "
    "0 G 0 i 0.59 w 4 M 1 j 0 J []0 d  1 0 0 1 9 5.0908 cm 0 0 m -0.142 0 -0.28 0.008 -0.418 "
    "0.015 c -2.199 -1.969 -5.555 -2.242 -4.642 -1.42 c -4.024 -0.862 -3.916 0.111 -3.954 0.916 c "
    "-5.658 1.795 -6.772 3.222 -6.772 4.839 c -6.772 7.509 -3.74 9.674 0 9.674 c 3.74 9.674 6.772 "
    "7.509 6.772 4.839 c 6.772 2.167 3.74 0 0 0 c 7.74 12.616 m -7.74 12.616 l -8.274 12.616 "
    "-8.707 12.184 -8.707 11.649 c -8.707 -3.831 l -8.707 -4.365 -8.274 -4.798 -7.74 -4.798 c "
    "7.74 -4.798 l 8.274 -4.798 8.707 -4.365 8.707 -3.831 c 8.707 11.649 l 8.707 12.184 8.274 "
    "12.616 7.74 12.616 c b ";

TPDFDictionary* NewMarkupAnnot(TPDFStructure& S, std::string_view Subtype) {
    TPDFDictionary* Annot = S.NewDictionary();
    Annot->Add("Type", S.NewCommonName("Annot"));
    if (!Subtype.empty()) Annot->Add("Subtype", S.NewCommonName(Subtype));
    return Annot;
}

// /C, /T, /Contents and /F of stamps.
void AddStampEntries(TPDFStructure& S, TPDFDictionary* Annot, double R, double G, double B,
                     std::u16string_view Title, std::u16string_view Contents) {
    Annot->Add("C", S.NewDoubleArray({R, G, B}));
    Annot->Add("T", S.NewTextString(Title));
    Annot->Add("Contents", S.NewTextString(Contents));
    Annot->Add("F", S.NewNumeric(4));
}

// The stamp drawing the image ImageRef scaled to W x H: an outer form
// drawing an inner one, which draws the image.
bool AddImageStamp(TPDFPageTree& Tree, double X, double Y, double W, double H,
                   TPDFIndRef* ImageRef, std::u16string_view Title,
                   std::u16string_view Contents, double R, double G, double B) {
    TPDFArray* Annots = AnnotsArrayOf(Tree);
    if (!Annots) return false;
    TPDFStructure& S = *Tree.FStructure;
    TPDFStream* Outer = S.NewStream(std::string("/F Do"), false);
    TPDFDictionary* OD = Outer->Dictionary();
    OD->Add("BBox", S.NewDoubleArray({0, 0, W, H}));
    TPDFIndRef* OuterRef = RegisterAnnotObj(S, Outer);

    TPDFStream* Inner = S.NewStream("q " + FormatNumber(W, 5) + " 0 0 " + FormatNumber(H, 5) +
                                        " 0 0 cm /Im1 Do Q",
                                    false);
    TPDFDictionary* ID = Inner->Dictionary();
    ID->Add("Type", S.NewCommonName("XObject"));
    ID->Add("Subtype", S.NewCommonName("Form"));
    TPDFDictionary* InnerXO = S.NewDictionary();
    InnerXO->Add("Im1", ImageRef);
    TPDFDictionary* InnerRes = S.NewDictionary();
    InnerRes->Add("XObject", InnerXO);
    ID->Add("Resources", InnerRes);
    ID->Add("BBox", S.NewDoubleArray({0, 0, W, H}));
    TPDFIndRef* InnerRef = RegisterAnnotObj(S, Inner);

    TPDFDictionary* OuterXO = S.NewDictionary();
    OuterXO->Add("F", InnerRef);
    TPDFDictionary* OuterRes = S.NewDictionary();
    OuterRes->Add("XObject", OuterXO);
    OD->Add("Resources", OuterRes);
    OD->Add("FormType", S.NewNumeric(1));
    OD->Add("Name", S.NewCommonName("FRM"));
    OD->Add("Type", S.NewCommonName("XObject"));
    OD->Add("Subtype", S.NewCommonName("Form"));

    TPDFDictionary* Annot = NewMarkupAnnot(S, "Stamp");
    Annot->Add("Name", S.NewCommonName("Draft"));
    Annot->Add("Rect", S.NewDoubleArray({X, Y, X + W, Y - H}));
    AddStampEntries(S, Annot, R, G, B, Title, Contents);
    Annot->Add("AP", NormalAppearance(S, OuterRef));
    AppendAnnot(S, Annots, Annot);
    return true;
}

}  // namespace

void TPDFPageTree::AddNoteAnnotation(double X, double Y, int32_t AnnotType, double PopupX,
                                     double PopupY, double PopupWidth, double PopupHeight,
                                     std::u16string_view Title, std::u16string_view Contents,
                                     double ColorR, double ColorG, double ColorB, bool Open) {
    TPDFArray* Annots = AnnotsArrayOf(*this);
    if (!Annots) return;
    TPDFStructure& S = *FStructure;
    const int32_t Index = AnnotType >= 100 ? AnnotType - 100 : AnnotType;
    const TNoteIcon& Icon = kNoteIcons[Index >= 0 && Index <= 6 ? size_t(Index) : 0];
    const std::string Now = NowAsPDFDate();

    TPDFDictionary* Note = NewMarkupAnnot(S, "Text");
    if (AnnotType < 100) Note->Add("M", S.NewString(Now, smLiteral));
    Note->Add("Name", S.NewCommonName(Icon.Name));
    Note->Add("Rect", S.NewDoubleArray({X, Y - Icon.Height, X + Icon.Width, Y}));
    Note->Add("C", S.NewDoubleArray({ColorR, ColorG, ColorB}));
    Note->Add("T", S.NewTextString(Title));
    Note->Add("Contents", S.NewTextString(Contents));
    Note->Add("F", S.NewNumeric(28));
    TPDFIndRef* NoteRef = RegisterAnnotObj(S, Note);

    TPDFDictionary* Popup = NewMarkupAnnot(S, "Popup");
    Popup->Add("Parent", NoteRef);
    Popup->Add("Rect", S.NewDoubleArray({PopupX, PopupY - PopupHeight, PopupX + PopupWidth,
                                         PopupY}));
    Popup->Add("F", S.NewNumeric(25));
    Popup->Add("Open", S.NewBoolean(Open));
    TPDFIndRef* PopupRef = RegisterAnnotObj(S, Popup);
    Note->Add("Popup", PopupRef);
    Annots->Add(S.NewIndirectRef(NoteRef->ObjNum, NoteRef->GenNum));
    Annots->Add(S.NewIndirectRef(PopupRef->ObjNum, PopupRef->GenNum));

    // The picture selects /GS0; it gets resources of its own in which GS0
    // changes nothing. Sharing the page's resources would enter the name
    // there, where a /GS0 of the page may already mean something else.
    TPDFStream* AP = S.NewStream(std::string(kNoteAppearance), true);
    TPDFDictionary* APD = AP->Dictionary();
    APD->Add("Subtype", S.NewCommonName("Form"));
    APD->Add("Type", S.NewCommonName("XObject"));
    APD->Add("Resources", S.Decode("<< /ExtGState << /GS0 << /Type /ExtGState >> >> >>"));
    APD->Add("BBox", S.NewIntArray({0, 0, 18, 18}));
    Note->Add("AP", NormalAppearance(S, RegisterAnnotObj(S, AP)));
    if (TPDFIndRef* Page = PageRef()) Note->Add("P", S.NewIndirectRef(Page->ObjNum, Page->GenNum));
    Note->Add("Subj", S.NewString("Sticky Note", smLiteral));
    Note->Add("NM", S.NewString(Now, smLiteral));
    Note->Add("CreationDate", S.NewString(Now, smLiteral));
}

bool TPDFPageTree::AddStampAnnotation(double X, double Y, double Width, double Height,
                                      int32_t StampType, std::u16string_view Title,
                                      std::u16string_view Contents, double ColorR, double ColorG,
                                      double ColorB, int32_t Options) {
    TPDFArray* Annots = AnnotsArrayOf(*this);
    if (!Annots) return false;
    TPDFStructure& S = *FStructure;
    const std::string_view Name =
        kStandardStampNames[StampType >= 0 && StampType <= 13 ? size_t(StampType) : 0];
    // Without the pictures (a program without the forms library) the stamp
    // has no appearance and viewers draw their own for the name.
    std::string Picture;
    if (FServices && FServices->StampAppearance) Picture = FServices->StampAppearance(Name);
    TPDFIndRef* APRef = nullptr;
    if (!Picture.empty()) {
        TPDFStream* AP = S.NewStream(std::move(Picture), true);
        AP->Dictionary()->Add("BBox", S.NewIntArray({0, 0, 120, 33}));
        APRef = RegisterAnnotObj(S, AP);
    }
    TPDFDictionary* Annot = NewMarkupAnnot(S, "Stamp");
    Annot->Add("Name", S.NewCommonName(Name));
    Annot->Add("Rect", S.NewDoubleArray({X, Y, X + Width, Y - Width * kStampBoxHeight /
                                                                   kStampBoxWidth}));
    AddStampEntries(S, Annot, ColorR, ColorG, ColorB, Title, Contents);
    if (APRef) Annot->Add("AP", NormalAppearance(S, APRef));
    AppendAnnot(S, Annots, Annot);
    return true;
}

bool TPDFPageTree::AddStampAnnotationFromImage(double X, double Y, double Width, double Height,
                                               std::string_view ImageData,
                                               int32_t ImageOptions, std::u16string_view Title,
                                               std::u16string_view Contents, double ColorR,
                                               double ColorG, double ColorB, int32_t Options) {
    if (!FPageDict || !FStructure || !FStructure->OnNewIndObj) return false;
    // The image is made first: bytes that are no image add nothing.
    std::unique_ptr<TPDFImageBase> Image =
        NewImageObject(FServices, FStructure, "Im1", FIncludedFonts);
    if (!Image) return false;
    Image->FCompress = 1;
    TMemoryStream In;
    if (!ImageData.empty()) In.Write(ImageData.data(), int64_t(ImageData.size()));
    In.SetPosition(0);
    const TNewIndObjEvent Saved = FStructure->OnNewIndObj;
    bool Made = false;
    {
        TOnUnwind restore([&] { FStructure->OnNewIndObj = Saved; });
        Made = Image->NewImageFromStream(In, ImageOptions);
    }
    FStructure->OnNewIndObj = Saved;
    TPDFIndRef* Ref = Image->IndRef();
    if (!Made || !Ref) return false;
    return AddImageStamp(*this, X, Y, Width, Height,
                         FStructure->NewIndirectRef(Ref->ObjNum, Ref->GenNum), Title, Contents,
                         ColorR, ColorG, ColorB);
}

bool TPDFPageTree::AddStampAnnotationFromImageID(double X, double Y, double Width, double Height,
                                                 TPDFImageBase* PDFImage, int32_t ImageOptions,
                                                 std::u16string_view Title,
                                                 std::u16string_view Contents, double ColorR,
                                                 double ColorG, double ColorB, int32_t Options) {
    TPDFIndRef* Ref = PDFImage ? PDFImage->IndRef() : nullptr;
    if (!Ref || !FStructure) return false;
    return AddImageStamp(*this, X, Y, Width, Height,
                         FStructure->NewIndirectRef(Ref->ObjNum, Ref->GenNum), Title, Contents,
                         ColorR, ColorG, ColorB);
}

bool TPDFPageTree::AddTextMarkupAnnotation(double X, double Y, double W, double H,
                                           int32_t MarkupType) {
    // An annotation without a subtype means nothing to a viewer.
    static constexpr std::string_view Kinds[] = {"Highlight", "Underline", "Squiggly",
                                                  "StrikeOut"};
    if (MarkupType < 1 || MarkupType > 4) return false;
    TPDFArray* Annots = AnnotsArrayOf(*this);
    if (!Annots) return false;
    TPDFStructure& S = *FStructure;
    TPDFDictionary* Annot = NewMarkupAnnot(S, Kinds[MarkupType - 1]);
    Annot->Add("Rect", S.NewDoubleArray({X, Y - H, X + W, Y}));
    Annot->Add("QuadPoints", S.NewDoubleArray({X, Y, X + W, Y, X, Y - H, X + W, Y - H}));
    Annot->Add("C", S.NewDoubleArray({1, 1, 0.22}));
    Annot->Add("Border", S.NewIntArray({0, 0, 1}));
    Annot->Add("CA", S.NewNumeric(0.8));
    AppendAnnot(S, Annots, Annot);
    return true;
}

}  // namespace velmo
