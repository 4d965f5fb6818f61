// Link annotations of the selected page: the exact annotations of the three
// builders, where they go for each kind of /Annots entry, the cases that
// change nothing, and the file names of link targets given as bytes.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "document/Document.h"
#include "document/PageTree.h"
#include "tests/document/DocTestSupport.h"
#include "tests/document/PdfBuilder.h"
#include "tests/support/EngineServices.h"

namespace velmo {
namespace {

using vpltest::LoadText;
using vpltest::PdfBuilder;

// Three pages (objects 3, 4, 5); page 1 holds PageEntries; objects 6 and 7
// are an annotation array and an annotation.
std::unique_ptr<TPDFDocument> LinkDoc(const std::string& PageEntries) {
    PdfBuilder b;
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.Obj(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>");
    b.Obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + PageEntries + " >>");
    b.Obj(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    b.Obj(5, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    b.Obj(6, "[ 7 0 R ]");
    b.Obj(7, "<< /Type /Annot /Subtype /Text /Rect [0 0 1 1] >>");
    b.StartXRef(b.Table("/Root 1 0 R"));
    auto D = LoadText(b.data);
    D->PageTree()->SetPage(1);
    return D;
}

std::string LinkEntryText(TPDFDictionary* D, std::string_view Key) {
    TPDFObject* V = D ? D->FindValueByKeyName(Key, false) : nullptr;
    return V ? V->Output() : "(none)";
}

// The dictionary of the annotation last appended to Annots.
TPDFDictionary* LastAnnot(TPDFArray* Annots) {
    if (!Annots || Annots->Count() == 0) return nullptr;
    auto* R = ObjAs<TPDFIndRef>(Annots->GetItem(Annots->Count() - 1));
    return R ? ObjAs<TPDFDictionary>(R->Obj()) : nullptr;
}

TEST(PageLinks, ExactAnnotations) {
    struct TCase {
        const char* Name;
        std::function<void(TPDFPageTree&)> Add;
        const char* Annot;
    };
    const TCase Cases[] = {
        {"web with border",
         [](TPDFPageTree& T) { T.AddLinkToWeb(10, 700, 100, 20, "https://example.org/a?b=1", 1); },
         "<<\n/Type /Annot\n/Subtype /Link\n/Rect [ 10 700 110 680 ]\n/Border [ 0 0 1 ]\n"
         "/A <<\n/Type /Action\n/S /URI\n/URI (https://example.org/a?b=1)\n>>\n>>\n"},
        {"web, option 2 draws no border",
         [](TPDFPageTree& T) { T.AddLinkToWeb(0, 20, 5, 30, "x", 2); },
         "<<\n/Type /Annot\n/Subtype /Link\n/Rect [ 0 20 5 -10 ]\n/Border [ 0 0 0 ]\n"
         "/A <<\n/Type /Action\n/S /URI\n/URI (x)\n>>\n>>\n"},
        {"page",
         [](TPDFPageTree& T) { T.AddLinkToPage(72, 500.5, 50, 12.25, 2, 400, 0); },
         "<<\n/Type /Annot\n/Subtype /Link\n/Rect [ 72 500.5 122 488.25 ]\n/Border [ 0 0 0 ]\n"
         "/A <<\n/Type /Action\n/S /GoTo\n/D [ 4 0 R /XYZ 0 400 0 ]\n>>\n>>\n"},
        {"page of the link itself",
         [](TPDFPageTree& T) { T.AddLinkToPage(1, 2, 3, 1, 1, 792, 1); },
         "<<\n/Type /Annot\n/Subtype /Link\n/Rect [ 1 2 4 1 ]\n/Border [ 0 0 1 ]\n"
         "/A <<\n/Type /Action\n/S /GoTo\n/D [ 3 0 R /XYZ 0 792 0 ]\n>>\n>>\n"},
        {"local file, new window",
         [](TPDFPageTree& T) { T.AddLinkToLocalFile(10, 700, 100, 20, u"docs/a.pdf", 2); },
         "<<\n/Type /Annot\n/Subtype /Link\n/Rect [ 10 700 110 680 ]\n/Border [ 0 0 0 ]\n"
         "/A <<\n/Type /Action\n/S /Launch\n/NewWindow true\n"
         "/F <<\n/UF (docs/a.pdf)\n/F (docs/a.pdf)\n>>\n>>\n>>\n"},
        {"local file, border only",
         [](TPDFPageTree& T) { T.AddLinkToLocalFile(10, 700, 100, 20, u"a.pdf", 1); },
         "<<\n/Type /Annot\n/Subtype /Link\n/Rect [ 10 700 110 680 ]\n/Border [ 0 0 1 ]\n"
         "/A <<\n/Type /Action\n/S /Launch\n/NewWindow false\n"
         "/F <<\n/UF (a.pdf)\n/F (a.pdf)\n>>\n>>\n>>\n"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto D = LinkDoc("");
        TPDFPageTree& T = *D->PageTree();
        const int32_t Objects = D->ObjCount();
        C.Add(T);
        // One new object: the annotation; its action is direct.
        EXPECT_EQ(D->ObjCount(), Objects + 1);
        auto* Annots = ObjAs<TPDFArray>(T.ThisPage()->FindValueByKeyName("Annots", false));
        ASSERT_NE(Annots, nullptr);
        EXPECT_EQ(Annots->Output(), "[ " + std::to_string(D->IndObj(Objects)->FObjNum) + " 0 R ]");
        TPDFDictionary* Annot = LastAnnot(Annots);
        ASSERT_NE(Annot, nullptr);
        EXPECT_EQ(Annot->Output(), C.Annot);
    }
}

TEST(PageLinks, FileNameOutsideAscii) {
    auto D = LinkDoc("");
    TPDFPageTree& T = *D->PageTree();
    T.AddLinkToLocalFile(0, 10, 10, 10, u"C:\\d\u00E9j\u00E0\\\u65E5.pdf", 0);
    auto* Annots = ObjAs<TPDFArray>(T.ThisPage()->FindValueByKeyName("Annots", false));
    TPDFDictionary* Annot = LastAnnot(Annots);
    ASSERT_NE(Annot, nullptr);
    auto* Action = ObjAs<TPDFDictionary>(Annot->FindValueByKeyName("A", false));
    ASSERT_NE(Action, nullptr);
    auto* FileSpec = ObjAs<TPDFDictionary>(Action->FindValueByKeyName("F", false));
    ASSERT_NE(FileSpec, nullptr);
    auto* UF = ObjAs<TPDFString>(FileSpec->FindValueByKeyName("UF", false));
    auto* F = ObjAs<TPDFString>(FileSpec->FindValueByKeyName("F", false));
    ASSERT_TRUE(UF && F);
    // The text string keeps every character; the byte string is the
    // Windows-1252 form, with '?' for what that code page lacks.
    EXPECT_EQ(UF->AsTextString(), u"C:\\d\u00E9j\u00E0\\\u65E5.pdf");
    EXPECT_EQ(F->AsString(), "C:\\d\xE9j\xE0\\?.pdf");
}

TEST(PageLinks, WhereTheAnnotationGoes) {
    struct TCase {
        const char* Page;
        const char* AnnotsAfter;  // the page's /Annots entry afterwards; N: the new annotation
        const char* ArrayAfter;   // object 6 afterwards
    };
    const TCase Cases[] = {
        {"", "[ N 0 R ]", "[ 7 0 R ]"},
        {"/Annots [ 7 0 R ]", "[ 7 0 R N 0 R ]", "[ 7 0 R ]"},
        {"/Annots 6 0 R", "6 0 R", "[ 7 0 R N 0 R ]"},
        {"/Annots 7 0 R", "[ N 0 R ]", "[ 7 0 R ]"},  // a dictionary, not an array
        {"/Annots null", "[ N 0 R ]", "[ 7 0 R ]"},
        {"/Annots 9 0 R", "[ N 0 R ]", "[ 7 0 R ]"},  // names no object
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Page);
        auto D = LinkDoc(C.Page);
        TPDFPageTree& T = *D->PageTree();
        const int32_t Objects = D->ObjCount();
        T.AddLinkToWeb(10, 700, 100, 20, "https://example.org", 0);
        const std::string N = std::to_string(D->IndObj(Objects)->FObjNum);
        auto Expand = [&](std::string S) {
            const size_t At = S.find('N');
            return At == std::string::npos ? S : S.replace(At, 1, N);
        };
        EXPECT_EQ(LinkEntryText(T.ThisPage(), "Annots"), Expand(C.AnnotsAfter));
        EXPECT_EQ(D->FindObj(6, 0)->GetObj()->Output(), Expand(C.ArrayAfter));
        // The page's annotation list reads the array the link went into.
        auto* Annots = ObjAs<TPDFArray>(T.ThisPage()->FindValueByKeyName("Annots", true));
        EXPECT_EQ(T.Annots()->Annots(), Annots);
    }
}

TEST(PageLinks, NothingChangesWithoutPageOrRegistration) {
    const std::function<void(TPDFPageTree&)> Builders[] = {
        [](TPDFPageTree& T) { T.AddLinkToWeb(0, 10, 10, 10, "x", 1); },
        [](TPDFPageTree& T) { T.AddLinkToPage(0, 10, 10, 10, 2, 0, 1); },
        [](TPDFPageTree& T) { T.AddLinkToLocalFile(0, 10, 10, 10, u"x", 1); },
    };
    for (size_t B = 0; B < std::size(Builders); ++B) {
        SCOPED_TRACE(B);
        // The store has no way to register new objects.
        auto D = LinkDoc("");
        const int32_t Objects = D->ObjCount();
        TNewIndObjEvent Saved = D->Structure()->OnNewIndObj;
        D->Structure()->OnNewIndObj = nullptr;
        Builders[B](*D->PageTree());
        D->Structure()->OnNewIndObj = Saved;
        EXPECT_EQ(LinkEntryText(D->PageTree()->ThisPage(), "Annots"), "(none)");
        EXPECT_EQ(D->ObjCount(), Objects);
        // A document without pages has no selected page.
        TPDFDocument Empty{*vpltest::EngineServices()};
        ASSERT_EQ(Empty.PageTree()->ThisPage(), nullptr);
        Builders[B](*Empty.PageTree());
        EXPECT_EQ(Empty.ObjCount(), 0);
    }
    // A target page that does not exist.
    for (const int32_t Page : {0, -1, 4, INT32_MAX}) {
        SCOPED_TRACE(Page);
        auto D = LinkDoc("");
        const int32_t Objects = D->ObjCount();
        D->PageTree()->AddLinkToPage(0, 10, 10, 10, Page, 0, 0);
        EXPECT_EQ(LinkEntryText(D->PageTree()->ThisPage(), "Annots"), "(none)");
        EXPECT_EQ(D->ObjCount(), Objects);
    }
}

TEST(PageLinks, FileLinkNameFromBytes) {
    struct TCase {
        const char* Bytes;
        const char16_t* Name;
    };
    const TCase Cases[] = {
        {"plain.pdf", u"plain.pdf"},
        {"", u""},
        {"r\xC3\xA9sum\xC3\xA9.pdf", u"r\u00E9sum\u00E9.pdf"},  // UTF-8
        {"\xE6\x97\xA5.pdf", u"\u65E5.pdf"},
        {"r\xE9sum\xE9.pdf", u"r\u00E9sum\u00E9.pdf"},  // not UTF-8: one character per byte
        {"\xC3\xA9\xFF", u"\u00C3\u00A9\u00FF"},         // valid start, invalid end
        {"\xED\xA0\x80", u"\u00ED\u00A0\u0080"},         // an encoded surrogate
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Bytes);
        EXPECT_EQ(FileLinkName(C.Bytes), C.Name);
    }
}

}  // namespace
}  // namespace velmo
