// Annotation builders through the public class: the refusals, what the
// checks let through, unit conversion, and files read for stamps and media.
#include <gtest/gtest.h>

#include <string>

#include "api/VelmoPDFImpl.h"
#include "document/Document.h"
#include "document/PageTree.h"
#include "tests/api/ApiTestHelpers.h"
#include "tests/support/TestSupport.h"

namespace velmo {
namespace {

using vpltest::Wide;

// The selected page's annotations; nil when it has none.
TPDFArray* Annots(TVelmoPDFImpl& L) {
    return ObjAs<TPDFArray>(
        L.FSelDoc->PageTree()->ThisPage()->FindValueByKeyName("Annots", true));
}

int32_t AnnotCount(TVelmoPDFImpl& L) {
    TPDFArray* A = Annots(L);
    return A ? A->Count() : 0;
}

// The dictionary of annotation Index (0-based).
TPDFDictionary* Annot(TVelmoPDFImpl& L, int32_t Index) {
    TPDFArray* A = Annots(L);
    auto* R = A ? ObjAs<TPDFIndRef>(A->GetItem(Index)) : nullptr;
    return R ? ObjAs<TPDFDictionary>(R->Obj()) : nullptr;
}

std::string Entry(TPDFDictionary* D, std::string_view Key) {
    TPDFObject* V = D ? D->FindValueByKeyName(Key, false) : nullptr;
    return V ? V->Output() : "(none)";
}

TEST(AnnotationBuildersApi, RefusalsAddNothing) {
    TVelmoPDFImpl L;
    const int32_t Objects = L.FSelDoc->ObjCount();
    EXPECT_EQ(L.AddLinkToFile(10, 700, 100, 20, u"b.pdf", 0, 0, 0, 0), 0);
    EXPECT_EQ(L.AddRelativeLinkToFile(10, 700, 100, 20, u"b.pdf", -1, 0, 0, 0), 0);
    EXPECT_EQ(L.AddLinkToFileDest(10, 700, 100, 20, u"b.pdf", u"", 0, 0, 0), 0);
    EXPECT_EQ(L.AddRelativeLinkToFileDest(10, 700, 100, 20, u"b.pdf", u"", 0, 0, 0), 0);
    EXPECT_EQ(L.AddLinkToFileEx(10, 700, 100, 20, u"b.pdf", 0, 0, 0, 100, 1, 0, 0, 0, 0), 0);
    for (const int32_t DestType : {0, 9, -1})
        EXPECT_EQ(L.AddLinkToFileEx(10, 700, 100, 20, u"b.pdf", 1, 0, 0, 100, DestType, 0, 0, 0, 0), 0);
    EXPECT_EQ(L.AddRelativeLinkToFileEx(10, 700, 100, 20, u"b.pdf", 1, 0, 0, 100, 9, 0, 0, 0, 0), 0);
    EXPECT_EQ(L.AddLinkToDestination(10, 700, 100, 20, 12345, 0), 0);
    EXPECT_EQ(L.AddTextMarkupAnnotation(5, 10, 700, 100, 20), 0);
    EXPECT_EQ(L.AddTextMarkupAnnotation(0, 10, 700, 100, 20), 0);
    EXPECT_EQ(L.AddStampAnnotationFromImageID(10, 700, 100, 20, 12345, u"", u"", 0, 0, 0, 0), 0);
    EXPECT_EQ(L.AddSVGAnnotationFromFile(10, 700, 100, 20, u"/no/such/file.svg", 0), 0);
    EXPECT_EQ(L.AddSWFAnnotationFromFile(10, 700, 100, 20, u"/no/such/file.swf", u"", 0), 0);
    EXPECT_EQ(L.AddU3DAnnotationFromFile(10, 700, 100, 20, u"/no/such/file.u3d", 0), 0);
    // Free text at an angle that is no multiple of 90: done, nothing added.
    EXPECT_EQ(L.AddFreeTextAnnotation(10, 700, 100, 40, u"x", 45, 0), 1);
    EXPECT_EQ(L.AddFreeTextAnnotationEx(10, 700, 100, 40, u"x", 100, 0, 50), 1);
    EXPECT_EQ(AnnotCount(L), 0);
    // The free-text check only made sure of a font.
    EXPECT_GE(L.FSelDoc->ObjCount(), Objects);
}

TEST(AnnotationBuildersApi, LinksInTheCallersUnits) {
    TVelmoPDFImpl L;
    ASSERT_EQ(L.SetOrigin(1), 1);  // top left
    ASSERT_EQ(L.AddLinkToFile(10, 92, 100, 20, u"C:\\docs\\b.pdf", 3, 42, 1, 1), 1);
    TPDFDictionary* A = Annot(L, 0);
    EXPECT_EQ(Entry(A, "Rect"), "[ 10 700 110 680 ]");
    EXPECT_EQ(Entry(A, "A"),
              "<<\n/Type /Action\n/S /GoToR\n/F <<\n/UF (/C/docs/b.pdf)\n/F (/C/docs/b.pdf)\n>>\n"
              "/NewWindow true\n/D [ 2 /XYZ 0 750 0 ]\n>>\n");
    ASSERT_EQ(L.AddLinkToFileEx(10, 92, 100, 20, u"b.pdf", 2, 0, 0, 150, 1, 5, 6, 7, 8), 1);
    EXPECT_EQ(Entry(Annot(L, 1), "A").substr(Entry(Annot(L, 1), "A").find("/D")),
              "/D [ 1 /XYZ 5 6 1.5 ]\n>>\n");
    ASSERT_EQ(L.AddLinkToFileDest(10, 92, 100, 20, u"C:\\b.pdf", u"intro", 0, 0, 0), 1);
    // The named-destination link keeps the file name as given.
    EXPECT_NE(Entry(Annot(L, 2), "A").find("/UF (C:\\\\b.pdf)"), std::string::npos);
    ASSERT_EQ(L.AddLinkToLocalFile(10, 92, 100, 20, u"C:\\a.txt", 2), 1);
    EXPECT_NE(Entry(Annot(L, 3), "A").find("/UF (/C/a.txt)"), std::string::npos);
    ASSERT_EQ(L.AddLinkToWeb(10, 92, 100, 20, u"https://example.org/", 0), 1);
    EXPECT_NE(Entry(Annot(L, 4), "A").find("/URI (https://example.org/)"), std::string::npos);
    ASSERT_EQ(L.SetJavaScriptMode(2), 1);
    ASSERT_EQ(L.AddLinkToJavaScript(10, 92, 100, 20, u"app.alert(1);", 0), 1);
    auto* JS = ObjAs<TPDFIndRef>(
        ObjAs<TPDFDictionary>(Annot(L, 5)->FindValueByKeyName("A", false))->FindValueByKeyName("JS", false));
    ASSERT_NE(JS, nullptr);
    EXPECT_EQ(ObjAs<TPDFStream>(JS->Obj())->GetDecodedTextStream(), u"app.alert(1);");
    // A link to a page the document does not have is refused and adds
    // nothing; so is a link to a destination that names its page by
    // number, as the link to another file above does.
    EXPECT_EQ(L.AddLinkToPage(10, 92, 100, 20, 7, 0, 0), 0);
    const int32_t Remote = L.GetActionDest(L.GetAnnotActionID(1));
    ASSERT_NE(Remote, 0);
    EXPECT_EQ(L.AddLinkToDestination(10, 92, 100, 20, Remote, 0), 0);
    EXPECT_EQ(AnnotCount(L), 6);
    const int32_t Dest = L.NewDestination(1, 0, 2, 0, 0, 0, 0);
    ASSERT_NE(Dest, 0);
    ASSERT_EQ(L.AddLinkToDestination(10, 92, 100, 20, Dest, 1), 1);
    EXPECT_NE(Entry(Annot(L, 6), "Dest").find("/Fit"), std::string::npos);

    EXPECT_EQ(L.SetBaseURL(u"https://example.org/base/"), 1);
    EXPECT_EQ(L.GetBaseURL(), u"https://example.org/base/");
}

TEST(AnnotationBuildersApi, MarkupAndFreeText) {
    TVelmoPDFImpl L;
    ASSERT_EQ(L.AddTextMarkupAnnotation(1, 10, 700, 100, 20), 1);
    EXPECT_EQ(Entry(Annot(L, 0), "Subtype"), "/Highlight");
    ASSERT_EQ(L.AddNoteAnnotation(10, 700, 0, 50, 650, 200, 100, u"T", u"C", 1, 1, 0, 1), 1);
    EXPECT_EQ(AnnotCount(L), 3);  // the note and its pop-up
    EXPECT_EQ(Entry(Annot(L, 2), "Open"), "true");
    // The standard stamp picture comes with the library.
    ASSERT_EQ(L.AddStampAnnotation(10, 700, 120, 99, 6, u"", u"", 1, 0, 0, 0), 1);
    TPDFDictionary* Stamp = Annot(L, 3);
    EXPECT_EQ(Entry(Stamp, "Name"), "/Confidential");
    EXPECT_EQ(Entry(Stamp, "Rect"), "[ 10 700 130 667 ]");
    auto* AP = ObjAs<TPDFDictionary>(Stamp->FindValueByKeyName("AP", false));
    ASSERT_NE(AP, nullptr);
    auto* Picture = ObjAs<TPDFStream>(ObjAs<TPDFIndRef>(AP->FindValueByKeyName("N", false))->Obj());
    ASSERT_NE(Picture, nullptr);
    EXPECT_FALSE(Picture->GetDecodedStream().empty());
    // Free text turned by 270 degrees, drawn with the font made sure of.
    ASSERT_EQ(L.AddFreeTextAnnotation(10, 700, 100, 40, u"Turned", 270, 2), 1);
    TPDFDictionary* Box = Annot(L, 4);
    EXPECT_EQ(Entry(Box, "Subtype"), "/FreeText");
    EXPECT_EQ(Entry(Box, "Rotate"), "270");
    EXPECT_EQ(Entry(Box, "Rect"), "[ 10 660 110 700 ]");
    ASSERT_EQ(L.AddFreeTextAnnotationEx(10, 700, 100, 40, u"Faint", -90, 0, 60), 1);
    EXPECT_EQ(Entry(Annot(L, 5), "CA"), "0.4");
}

TEST(AnnotationBuildersApi, FilesReadForStampsAndMedia) {
    vpltest::TempDir Dir;
    TVelmoPDFImpl L;
    // A file that holds no image adds nothing.
    vpltest::WriteFile(Dir / "not-an-image.png", "not an image at all");
    EXPECT_EQ(L.AddStampAnnotationFromImage(10, 700, 100, 20, Wide(Dir / "not-an-image.png"),
                                            u"", u"", 0, 0, 0, 0),
              0);
    EXPECT_EQ(L.AddStampAnnotationFromImage(10, 700, 100, 20, u"", u"", u"", 0, 0, 0, 0), 0);
    EXPECT_EQ(AnnotCount(L), 0);

    std::string Model(70000, '\0');
    for (size_t I = 0; I < Model.size(); ++I) Model[I] = char(I * 7 + I / 251);
    vpltest::WriteFile(Dir / "model.u3d", Model);
    ASSERT_EQ(L.AddU3DAnnotationFromFile(10, 700, 100, 20, Wide(Dir / "model.u3d"), 1), 1);
    auto* Data = ObjAs<TPDFIndRef>(Annot(L, 0)->FindValueByKeyName("3DD", false));
    ASSERT_NE(Data, nullptr);
    EXPECT_EQ(ObjAs<TPDFStream>(Data->Obj())->GetDecodedStream(), Model);
    EXPECT_EQ(Entry(Annot(L, 0), "3DI"), "true");

    vpltest::WriteFile(Dir / "drawing.svg", "<svg/>");
    ASSERT_EQ(L.AddSVGAnnotationFromFile(10, 700, 100, 20, Wide(Dir / "drawing.svg"), 0), 1);
    EXPECT_EQ(Entry(Annot(L, 1), "T"), "(drawing.svg)");

    vpltest::WriteFile(Dir / "movie.swf", "FWS");
    ASSERT_EQ(L.AddSWFAnnotationFromFile(10, 700, 100, 20, Wide(Dir / "movie.swf"), u"Movie", 2), 1);
    EXPECT_EQ(Entry(Annot(L, 2), "T"), "(Movie)");
    EXPECT_NE(Entry(Annot(L, 2), "AA").find("/D "), std::string::npos);
}

}  // namespace
}  // namespace velmo
