// Annotations added to the selected page through the public class: links,
// notes, stamps, free text, text markup and embedded media. Positions are
// converted from the caller's units and origin; the page tree builds.
#include <string>

#include "api/VelmoPDFImpl.h"
#include "core/FileHelpers.h"
#include "document/AnnotBuild.h"
#include "document/Document.h"
#include "document/PageTree.h"
#include "platform/text/AnsiCodePage.h"

namespace velmo {

namespace {

// The area in page units: left, top, width, height.
struct TAnnotArea {
    double X, Y, W, H;
};

TAnnotArea AreaOf(TVelmoPDFImpl& P, double Left, double Top, double Width, double Height) {
    return {P.XToPoints(Left), P.YToPoints(Top), P.UnitsToPoints(Width), P.UnitsToPoints(Height)};
}

}  // namespace

int32_t TVelmoPDFImpl::AddLinkToPage(double Left, double Top, double Width, double Height,
                                 int32_t Page, double Position, int32_t Options) {
    // A link to a page the document lacks would add nothing: it is refused
    // rather than reported as made.
    TPDFPageTree* Tree = FSelDoc->PageTree();
    if (Tree == nullptr || Tree->CreatePageRef(Page) == nullptr) return 0;
    const TAnnotArea A = AreaOf(*this, Left, Top, Width, Height);
    Tree->AddLinkToPage(A.X, A.Y, A.W, A.H, Page, YToPoints(Position), Options);
    return 1;
}

int32_t TVelmoPDFImpl::AddLinkToDestination(double Left, double Top, double Width, double Height,
                                        int32_t DestID, int32_t Options) {
    TPDFArray* Dest = FindDestArray(DestID);
    if (!Dest) return 0;
    // A link inside the document names its page by reference; a
    // destination that names it by number (that of a link to another file)
    // or names a page this document lacks would lead nowhere.
    TPDFPageTree* Tree = FSelDoc->PageTree();
    auto* PageRef = ObjAs<TPDFIndRef>(Dest->GetItem(0));
    if (Tree == nullptr || PageRef == nullptr) return 0;
    TPDFIndRef* Found = Tree->CreatePageRef(FSelDoc->GetPageFromRef(PageRef) + 1);
    if (Found == nullptr || Found->ObjNum != PageRef->ObjNum || Found->GenNum != PageRef->GenNum)
        return 0;
    const TAnnotArea A = AreaOf(*this, Left, Top, Width, Height);
    Tree->AddLinkToDestination(A.X, A.Y, A.W, A.H, Dest, Options);
    return 1;
}

int32_t TVelmoPDFImpl::AddLinkToWeb(double Left, double Top, double Width, double Height,
                                const std::u16string& Link, int32_t Options) {
    const TAnnotArea A = AreaOf(*this, Left, Top, Width, Height);
    if (TPDFPageTree* Tree = FSelDoc->PageTree())
        Tree->AddLinkToWeb(A.X, A.Y, A.W, A.H, WideToAnsi(Link), Options);
    return 1;
}

int32_t TVelmoPDFImpl::AddLinkToJavaScript(double Left, double Top, double Width, double Height,
                                       const std::u16string& JavaScript, int32_t Options) {
    const TAnnotArea A = AreaOf(*this, Left, Top, Width, Height);
    if (TPDFPageTree* Tree = FSelDoc->PageTree())
        Tree->AddLinkToJavaScript(A.X, A.Y, A.W, A.H, JavaScript, Options,
                                  FSelDoc->FJavaScriptMode == smString,
                                  FSelDoc->FJavaScriptMode == smCompressedStream);
    return 1;
}

int32_t TVelmoPDFImpl::AddLinkToFile(double Left, double Top, double Width, double Height,
                                 const std::u16string& FileName, int32_t Page, double Position,
                                 int32_t NewWindow, int32_t Options) {
    if (Page < 1) return 0;
    const TAnnotArea A = AreaOf(*this, Left, Top, Width, Height);
    if (TPDFPageTree* Tree = FSelDoc->PageTree())
        Tree->AddLinkToFile(A.X, A.Y, A.W, A.H, TPDFPageTree::ConvertToFileSpecString(FileName, {}),
                            Page, YToPoints(Position), NewWindow == 1, Options);
    return 1;
}

int32_t TVelmoPDFImpl::AddRelativeLinkToFile(double Left, double Top, double Width, double Height,
                                         const std::u16string& FileName, int32_t Page,
                                         double Position, int32_t NewWindow, int32_t Options) {
    if (Page < 1) return 0;
    const TAnnotArea A = AreaOf(*this, Left, Top, Width, Height);
    if (TPDFPageTree* Tree = FSelDoc->PageTree())
        Tree->AddLinkToFile(A.X, A.Y, A.W, A.H,
                            TPDFPageTree::ConvertToFileSpecString(FileName,
                                                                  FSelDoc->SourceFileName),
                            Page, YToPoints(Position), NewWindow == 1, Options);
    return 1;
}

int32_t TVelmoPDFImpl::AddLinkToFileDest(double Left, double Top, double Width, double Height,
                                     const std::u16string& FileName,
                                     const std::u16string& NamedDest, double Position,
                                     int32_t NewWindow, int32_t Options) {
    if (NamedDest.empty()) return 0;
    const TAnnotArea A = AreaOf(*this, Left, Top, Width, Height);
    if (TPDFPageTree* Tree = FSelDoc->PageTree())
        Tree->AddLinkToFileDest(A.X, A.Y, A.W, A.H, FileName, NamedDest, YToPoints(Position),
                                NewWindow == 1, Options);
    return 1;
}

int32_t TVelmoPDFImpl::AddRelativeLinkToFileDest(double Left, double Top, double Width,
                                             double Height, const std::u16string& FileName,
                                             const std::u16string& NamedDest, double Position,
                                             int32_t NewWindow, int32_t Options) {
    if (NamedDest.empty()) return 0;
    const TAnnotArea A = AreaOf(*this, Left, Top, Width, Height);
    if (TPDFPageTree* Tree = FSelDoc->PageTree())
        Tree->AddLinkToFileDest(
            A.X, A.Y, A.W, A.H,
            TPDFPageTree::ConvertToFileSpecString(FileName, FSelDoc->SourceFileName), NamedDest,
            YToPoints(Position), NewWindow == 1, Options);
    return 1;
}

int32_t TVelmoPDFImpl::AddLinkToFileEx(double Left, double Top, double Width, double Height,
                                   const std::u16string& FileName, int32_t DestPage,
                                   int32_t NewWindow, int32_t Options, int32_t Zoom,
                                   int32_t DestType, double DestLeft, double DestTop,
                                   double DestRight, double DestBottom) {
    if (DestPage < 1 || DestType < 1 || DestType > 8) return 0;
    const TAnnotArea A = AreaOf(*this, Left, Top, Width, Height);
    if (TPDFPageTree* Tree = FSelDoc->PageTree())
        Tree->AddLinkToFileEx(A.X, A.Y, A.W, A.H,
                              TPDFPageTree::ConvertToFileSpecString(FileName, {}), DestPage, Zoom,
                              DestType, DestLeft, DestTop, DestRight, DestBottom, NewWindow == 1,
                              Options);
    return 1;
}

int32_t TVelmoPDFImpl::AddRelativeLinkToFileEx(double Left, double Top, double Width, double Height,
                                           const std::u16string& FileName, int32_t DestPage,
                                           int32_t NewWindow, int32_t Options, int32_t Zoom,
                                           int32_t DestType, double DestLeft, double DestTop,
                                           double DestRight, double DestBottom) {
    if (DestPage < 1 || DestType < 1 || DestType > 8) return 0;
    const TAnnotArea A = AreaOf(*this, Left, Top, Width, Height);
    if (TPDFPageTree* Tree = FSelDoc->PageTree())
        Tree->AddLinkToFileEx(
            A.X, A.Y, A.W, A.H,
            TPDFPageTree::ConvertToFileSpecString(FileName, FSelDoc->SourceFileName), DestPage,
            Zoom, DestType, DestLeft, DestTop, DestRight, DestBottom, NewWindow == 1, Options);
    return 1;
}

int32_t TVelmoPDFImpl::AddLinkToLocalFile(double Left, double Top, double Width, double Height,
                                      const std::u16string& FileName, int32_t Options) {
    const TAnnotArea A = AreaOf(*this, Left, Top, Width, Height);
    if (TPDFPageTree* Tree = FSelDoc->PageTree())
        Tree->AddLinkToLocalFile(A.X, A.Y, A.W, A.H,
                                 TPDFPageTree::ConvertToFileSpecString(FileName, {}), Options);
    return 1;
}

int32_t TVelmoPDFImpl::AddRelativeLinkToLocalFile(double Left, double Top, double Width,
                                              double Height, const std::u16string& FileName,
                                              int32_t Options) {
    const TAnnotArea A = AreaOf(*this, Left, Top, Width, Height);
    if (TPDFPageTree* Tree = FSelDoc->PageTree())
        Tree->AddLinkToLocalFile(
            A.X, A.Y, A.W, A.H,
            TPDFPageTree::ConvertToFileSpecString(FileName, FSelDoc->SourceFileName), Options);
    return 1;
}

int32_t TVelmoPDFImpl::SetBaseURL(const std::u16string& NewBaseURL) {
    FSelDoc->SetBaseURL(WideToAnsi(NewBaseURL));
    return 1;
}

std::u16string TVelmoPDFImpl::GetBaseURL() { return AnsiToWide(FSelDoc->GetBaseURL()); }

int32_t TVelmoPDFImpl::AddNoteAnnotation(double Left, double Top, int32_t AnnotType,
                                     double PopupLeft, double PopupTop, double PopupWidth,
                                     double PopupHeight, const std::u16string& Title,
                                     const std::u16string& Contents, double Red, double Green,
                                     double Blue, int32_t Open) {
    if (TPDFPageTree* Tree = FSelDoc->PageTree())
        Tree->AddNoteAnnotation(XToPoints(Left), YToPoints(Top), AnnotType,
                                XToPoints(PopupLeft), YToPoints(PopupTop),
                                UnitsToPoints(PopupWidth), UnitsToPoints(PopupHeight), Title,
                                Contents, Red, Green, Blue, Open == 1);
    return 1;
}

int32_t TVelmoPDFImpl::AddStampAnnotation(double Left, double Top, double Width, double Height,
                                      int32_t StampType, const std::u16string& Title,
                                      const std::u16string& Contents, double Red, double Green,
                                      double Blue, int32_t Options) {
    const TAnnotArea A = AreaOf(*this, Left, Top, Width, Height);
    TPDFPageTree* Tree = FSelDoc->PageTree();
    return Tree && Tree->AddStampAnnotation(A.X, A.Y, A.W, A.H, StampType, Title, Contents, Red,
                                            Green, Blue, Options)
               ? 1
               : 0;
}

int32_t TVelmoPDFImpl::AddStampAnnotationFromImage(double Left, double Top, double Width,
                                               double Height, const std::u16string& FileName,
                                               const std::u16string& Title,
                                               const std::u16string& Contents, double Red,
                                               double Green, double Blue, int32_t Options) {
    std::string Data;
    if (!FileName.empty()) {
        // A file that cannot be opened raises to the caller.
        TVelmoPDFWideFileStream In(FileName, fmOpenRead | fmShareDenyWrite);
        Data = ReadToEnd(In);
    }
    const TAnnotArea A = AreaOf(*this, Left, Top, Width, Height);
    TPDFPageTree* Tree = FSelDoc->PageTree();
    return Tree && Tree->AddStampAnnotationFromImage(A.X, A.Y, A.W, A.H, Data, Options, Title,
                                                     Contents, Red, Green, Blue, Options)
               ? 1
               : 0;
}

int32_t TVelmoPDFImpl::AddStampAnnotationFromImageID(double Left, double Top, double Width,
                                                 double Height, int32_t ImageID,
                                                 const std::u16string& Title,
                                                 const std::u16string& Contents, double Red,
                                                 double Green, double Blue, int32_t Options) {
    const TAnnotArea A = AreaOf(*this, Left, Top, Width, Height);
    TPDFPageTree* Tree = FSelDoc->PageTree();
    return Tree && Tree->AddStampAnnotationFromImageID(A.X, A.Y, A.W, A.H, FindImage(ImageID),
                                                       Options, Title, Contents, Red, Green,
                                                       Blue, Options)
               ? 1
               : 0;
}

int32_t TVelmoPDFImpl::AddFreeTextAnnotation(double Left, double Top, double Width, double Height,
                                         const std::u16string& Text, int32_t Angle,
                                         int32_t Options) {
    EnsureFont();
    if (Angle % 90 != 0) return 1;
    const TAnnotArea A = AreaOf(*this, Left, Top, Width, Height);
    if (TPDFPageTree* Tree = FSelDoc->PageTree())
        Tree->AddFreeTextAnnotation(A.X, A.Y, A.W, A.H, Text, Options, Angle);
    return 1;
}

int32_t TVelmoPDFImpl::AddFreeTextAnnotationEx(double Left, double Top, double Width,
                                           double Height, const std::u16string& Text,
                                           int32_t Angle, int32_t Options,
                                           int32_t Transparency) {
    EnsureFont();
    if (Angle % 90 != 0) return 1;
    const TAnnotArea A = AreaOf(*this, Left, Top, Width, Height);
    if (TPDFPageTree* Tree = FSelDoc->PageTree())
        Tree->AddFreeTextAnnotationEx(A.X, A.Y, A.W, A.H, Text, Options, Angle, Transparency);
    return 1;
}

int32_t TVelmoPDFImpl::AddTextMarkupAnnotation(int32_t MarkupType, double Left, double Top,
                                           double Width, double Height) {
    if (MarkupType < 1 || MarkupType > 4) return 0;
    const TAnnotArea A = AreaOf(*this, Left, Top, Width, Height);
    if (TPDFPageTree* Tree = FSelDoc->PageTree())
        Tree->AddTextMarkupAnnotation(A.X, A.Y, A.W, A.H, MarkupType);
    return 1;
}

namespace {

// Opens FileName and hands the stream to Build; 0 when the file does not
// exist (a file that cannot be read gives its code at the boundary).
template <class TBuild>
int32_t WithMediaFile(const std::u16string& FileName, TBuild Build) {
    if (!FileExistsWide(FileName)) return 0;
    TVelmoPDFWideFileStream In(FileName, fmOpenRead | fmShareDenyWrite);
    Build(In);
    return 1;
}

}  // namespace

int32_t TVelmoPDFImpl::AddSVGAnnotationFromFile(double Left, double Top, double Width,
                                            double Height, const std::u16string& FileName,
                                            int32_t Options) {
    const TAnnotArea A = AreaOf(*this, Left, Top, Width, Height);
    TPDFPageTree* Tree = FSelDoc->PageTree();
    if (!Tree) return 0;
    return WithMediaFile(FileName, [&](TStream& In) {
        Tree->AddSVGAnnotation(A.X, A.Y, A.W, A.H, In, WideToAnsi(ExtractFileNameWide(FileName)),
                               0);
    });
}

int32_t TVelmoPDFImpl::AddSWFAnnotationFromFile(double Left, double Top, double Width,
                                            double Height, const std::u16string& FileName,
                                            const std::u16string& Title, int32_t Options) {
    const TAnnotArea A = AreaOf(*this, Left, Top, Width, Height);
    TPDFPageTree* Tree = FSelDoc->PageTree();
    if (!Tree) return 0;
    return WithMediaFile(FileName, [&](TStream& In) {
        Tree->AddSWFAnnotation(A.X, A.Y, A.W, A.H, In, Title,
                               WideToAnsi(ExtractFileNameWide(FileName)), Options);
    });
}

int32_t TVelmoPDFImpl::AddU3DAnnotationFromFile(double Left, double Top, double Width,
                                            double Height, const std::u16string& FileName,
                                            int32_t Options) {
    const TAnnotArea A = AreaOf(*this, Left, Top, Width, Height);
    TPDFPageTree* Tree = FSelDoc->PageTree();
    if (!Tree) return 0;
    return WithMediaFile(FileName, [&](TStream& In) {
        Tree->AddU3DAnnotation(A.X, A.Y, A.W, A.H, In,
                               WideToAnsi(ExtractFileNameWide(FileName)), Options);
    });
}

}  // namespace velmo
