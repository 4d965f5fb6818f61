// The annotation builders of the page tree: the objects each one writes, in
// the order it registers them, over the cases that change what is written;
// the filespec strings of file links; and the builders that must
// add nothing.
#include <gtest/gtest.h>

#include <functional>
#include <algorithm>
#include <cstring>
#include <regex>
#include <string>

#include "content/Image.h"
#include "content/Painter.h"
#include "document/Document.h"
#include "document/ImageBase.h"
#include "document/PageTree.h"
#include "document/StampHook.h"
#include "document/TableBase.h"
#include "fonts/Font.h"
#include "tests/document/DocTestSupport.h"
#include "tests/document/PdfBuilder.h"
#include "tests/support/EngineServices.h"

namespace velmo {
namespace {

using vpltest::LoadText;
using vpltest::PdfBuilder;

// Two pages (objects 3 and 4); page 1 holds PageEntries. Object 5 is a
// destination array, 6 a graphics state the page's resources name /GS0.
std::unique_ptr<TPDFDocument> LoadBuilderDoc(const std::string& PageEntries,
                                             const TPDFEngineServices* Services) {
    PdfBuilder b;
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.Obj(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
    b.Obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + PageEntries + " >>");
    b.Obj(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    b.Obj(5, "[ 4 0 R /Fit ]");
    b.Obj(6, "<< /Type /ExtGState /CA 0.5 >>");
    b.StartXRef(b.Table("/Root 1 0 R"));
    auto D = LoadText(b.data, Services);
    D->PageTree()->SetPage(1);
    return D;
}

// Dates and made-up names differ from run to run.
std::string Steady(std::string S) {
    S = std::regex_replace(S, std::regex(R"(\(D:[0-9+\-Z']*\))"), "(NOW)");
    S = std::regex_replace(S, std::regex("VelmoPDFGS[0-9A-Za-z]+"), "VelmoPDFGS#");
    return S;
}

// "n g obj", then the object (a stream as its dictionary without /Length
// and its decoded data), for every object registered from index From on.
std::string NewObjects(TPDFDocument& D, int32_t From) {
    std::string S;
    for (int32_t I = From; I < D.ObjCount(); ++I) {
        TPDFIndObj* IO = D.IndObj(I);
        S += std::to_string(IO->ObjNum()) + " " + std::to_string(IO->GenNum()) + " obj ";
        TPDFObject* O = IO->GetObj();
        if (auto* Stm = ObjAs<TPDFStream>(O))
            // The stored length depends on the compressor's build.
            S += std::regex_replace(Stm->Dictionary()->Output(), std::regex("/Length [0-9]+\n"), "") +
                 "stream{" + Stm->GetDecodedStream() + "}\n";
        else
            S += O ? O->Output() : "(nil)\n";
    }
    return Steady(S);
}

std::string EntryText(TPDFDictionary* D, std::string_view Key) {
    TPDFObject* V = D ? D->FindValueByKeyName(Key, false) : nullptr;
    return V ? Steady(V->Output()) : "(none)";
}

TPDFArray* PageAnnots(TPDFPageTree& T) {
    return ObjAs<TPDFArray>(T.ThisPage()->FindValueByKeyName("Annots", true));
}

// The documents of each test get the content writer's painter, images and
// tables, the fonts and a stamp picture source of the test's own.
class AnnotationBuilders : public ::testing::Test {
protected:
    void SetUp() override {
        Services->StampAppearance = [](std::string_view Name) {
            return "0 0 1 rg 0 0 m 120 33 l h f* % " + std::string(Name) + "\r\n";
        };
    }
    // Two pages (see LoadBuilderDoc) made with the test's services.
    std::unique_ptr<TPDFDocument> BuilderDoc(const std::string& PageEntries = "") {
        return LoadBuilderDoc(PageEntries, Services.get());
    }
    const std::unique_ptr<TPDFEngineServices> Services = vpltest::MakeEngineServices();
};

// A Link annotation with the rectangle [10 700 110 680] and its border.
std::string LinkText(int Border, const std::string& Rest) {
    return "<<\n/Type /Annot\n/Subtype /Link\n/Rect [ 10 700 110 680 ]\n/Border [ 0 0 " +
           std::to_string(Border) + " ]\n" + Rest + ">>\n";
}

std::string RemoteText(const char* File, bool NewWindow, const std::string& D) {
    return "/A <<\n/Type /Action\n/S /GoToR\n/F <<\n/UF (" + std::string(File) + ")\n/F (" +
           File + ")\n>>\n/NewWindow " + (NewWindow ? "true" : "false") + "\n/D " + D + "\n>>\n";
}

// The page tree of D, then N, its first new object's number, in the text.
std::string Numbered(std::string S, int32_t First) {
    for (int K = 0; K < 10; ++K) {
        const std::string Key = "@" + std::to_string(K);
        for (size_t At; (At = S.find(Key)) != std::string::npos;)
            S.replace(At, Key.size(), std::to_string(First + K));
    }
    return S;
}

TEST_F(AnnotationBuilders, LinksWriteTheirObjectsInOrder) {
    struct TCase {
        const char* Name;
        std::function<void(TPDFDocument&, TPDFPageTree&)> Add;
        // @0, @1 ... stand for the numbers of the new objects.
        std::string Objects;
    };
    const TCase Cases[] = {
        {"script as a string",
         [](TPDFDocument&, TPDFPageTree& T) {
             T.AddLinkToJavaScript(10, 700, 100, 20, u"app.alert(1);", 1, true, false);
         },
         "@0 0 obj " + LinkText(1, "/A <<\n/Type /Action\n/S /JavaScript\n/JS (app.alert\\(1\\);)\n>>\n")},
        {"script as a compressed stream, registered first",
         [](TPDFDocument&, TPDFPageTree& T) {
             T.AddLinkToJavaScript(10, 700, 100, 20, u"app.alert(1);", 2, false, true);
         },
         "@0 0 obj <<\n/Filter /FlateDecode\n>>\nstream{app.alert(1);}\n"
         "@1 0 obj " + LinkText(0, "/A <<\n/Type /Action\n/S /JavaScript\n/JS @0 0 R\n>>\n")},
        {"file page 1",
         [](TPDFDocument&, TPDFPageTree& T) {
             T.AddLinkToFile(10, 700, 100, 20, u"/C/docs/b.pdf", 1, 500, true, 1);
         },
         "@0 0 obj " + LinkText(1, RemoteText("/C/docs/b.pdf", true, "[ 0 /XYZ 0 500 0 ]"))},
        {"file view XYZ, zoom 150",
         [](TPDFDocument&, TPDFPageTree& T) {
             T.AddLinkToFileEx(10, 700, 100, 20, u"b.pdf", 3, 150, 1, 10, 20, 30, 40, false, 2);
         },
         "@0 0 obj " + LinkText(0, RemoteText("b.pdf", false, "[ 2 /XYZ 10 20 1.5 ]"))},
        {"file view FitR",
         [](TPDFDocument&, TPDFPageTree& T) {
             T.AddLinkToFileEx(10, 700, 100, 20, u"b.pdf", 3, 150, 5, 10, 20, 30, 40, false, 0);
         },
         "@0 0 obj " + LinkText(0, RemoteText("b.pdf", false, "[ 2 /FitR 10 40 30 20 ]"))},
        {"file view FitBV",
         [](TPDFDocument&, TPDFPageTree& T) {
             T.AddLinkToFileEx(10, 700, 100, 20, u"b.pdf", 1, 0, 8, 10, 20, 30, 40, true, 0);
         },
         "@0 0 obj " + LinkText(0, RemoteText("b.pdf", true, "[ 0 /FitBV 10 ]"))},
        {"file view type 9: the page alone",
         [](TPDFDocument&, TPDFPageTree& T) {
             T.AddLinkToFileEx(10, 700, 100, 20, u"b.pdf", 3, 150, 9, 10, 20, 30, 40, false, 0);
         },
         "@0 0 obj " + LinkText(0, RemoteText("b.pdf", false, "[ 2 ]"))},
        {"named destination of a file",
         [](TPDFDocument&, TPDFPageTree& T) {
             T.AddLinkToFileDest(10, 700, 100, 20, u"b.pdf", u"chapter 2", 5, true, 0);
         },
         "@0 0 obj " + LinkText(0, RemoteText("b.pdf", true, "(chapter 2)"))},
        {"destination of its own: a reference",
         [](TPDFDocument& D, TPDFPageTree& T) {
             T.AddLinkToDestination(10, 700, 100, 20,
                                    ObjAs<TPDFArray>(D.FindObj(5, 0)->GetObj()), 0);
         },
         "@0 0 obj " + LinkText(0, "/Dest 5 0 R\n")},
        {"direct destination: a copy",
         [](TPDFDocument& D, TPDFPageTree& T) {
             T.AddLinkToDestination(
                 10, 700, 100, 20,
                 ObjAs<TPDFArray>(D.Structure()->Decode("[ 0 /XYZ 0 100 0 ]")), 1);
         },
         "@0 0 obj " + LinkText(1, "/Dest [ 0 /XYZ 0 100 0 ]\n")},
        {"attachment icon 4 at 25: a name and /CA, no appearance",
         [](TPDFDocument& D, TPDFPageTree& T) {
             T.AddLinkToEmbeddedFile(10, 700, 100, 20, D.Structure()->NewIndirectRef(5, 0),
                                     u"Title", u"Contents", 4, 25);
         },
         "@0 0 obj <<\n/Type /Annot\n/Subtype /FileAttachment\n/Rect [ 10 700 110 680 ]\n"
         "/FS 5 0 R\n/Contents (Contents)\n/T (Title)\n/CA 0.75\n/Name /Paperclip\n>>\n"},
        {"attachment icon 0: the viewer's icon",
         [](TPDFDocument& D, TPDFPageTree& T) {
             T.AddLinkToEmbeddedFile(10, 700, 100, 20, D.Structure()->NewIndirectRef(5, 0),
                                     u"", u"", 0, 0);
         },
         "@0 0 obj <<\n/Type /Annot\n/Subtype /FileAttachment\n/Rect [ 10 700 110 680 ]\n"
         "/FS 5 0 R\n/Contents ()\n/T ()\n/CA 1\n>>\n"},
        {"attachment icon 6 at 25: a white square under the opacity",
         [](TPDFDocument& D, TPDFPageTree& T) {
             T.AddLinkToEmbeddedFile(10, 700, 100, 20, D.Structure()->NewIndirectRef(5, 0),
                                     u"Title", u"Contents", 6, 25);
         },
         "@0 0 obj <<\n/Type /ExtGState\n/SMask /None\n/ca 0.75\n/CA 0.75\n>>\n"
         "@1 0 obj <<\n/Filter /FlateDecode\n/Subtype /Form\n/Resources <<\n/ExtGState <<\n"
         "/VelmoPDFGS# @0 0 R\n>>\n>>\n/BBox [ 0 0 10 10 ]\n>>\n"
         "stream{q /VelmoPDFGS# gs 1 1 1 rg 0 0 10 10 re f Q}\n"
         "@2 0 obj <<\n/Type /Annot\n/Subtype /FileAttachment\n/Rect [ 10 700 110 680 ]\n"
         "/FS 5 0 R\n/Contents (Contents)\n/T (Title)\n/AP <<\n/N @1 0 R\n>>\n>>\n"},
        {"attachment icon 2: an empty appearance",
         [](TPDFDocument& D, TPDFPageTree& T) {
             T.AddLinkToEmbeddedFile(10, 700, 100, 20, D.Structure()->NewIndirectRef(5, 0),
                                     u"", u"", 2, 100);
         },
         "@0 0 obj <<\n/Type /ExtGState\n/SMask /None\n/ca 0\n/CA 0\n>>\n"
         "@1 0 obj <<\n/Filter /FlateDecode\n/Subtype /Form\n/Resources <<\n/ExtGState <<\n"
         "/VelmoPDFGS# @0 0 R\n>>\n>>\n/BBox [ 0 0 10 10 ]\n>>\nstream{}\n"
         "@2 0 obj <<\n/Type /Annot\n/Subtype /FileAttachment\n/Rect [ 10 700 110 680 ]\n"
         "/FS 5 0 R\n/Contents ()\n/T ()\n/AP <<\n/N @1 0 R\n>>\n>>\n"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto D = BuilderDoc();
        TPDFPageTree& T = *D->PageTree();
        const int32_t From = D->ObjCount();
        C.Add(*D, T);
        ASSERT_GT(D->ObjCount(), From);
        const int32_t First = D->IndObj(From)->ObjNum();
        EXPECT_EQ(NewObjects(*D, From), Numbered(C.Objects, First));
        // The annotation, registered last, is the one entry of /Annots.
        EXPECT_EQ(PageAnnots(T)->Output(),
                  "[ " + std::to_string(D->IndObj(D->ObjCount() - 1)->ObjNum()) + " 0 R ]");
    }
}

TEST_F(AnnotationBuilders, AttachmentIconPicture) {
    auto D = BuilderDoc();
    const int32_t From = D->ObjCount();
    D->PageTree()->AddLinkToEmbeddedFile(10, 700, 100, 20, D->Structure()->NewIndirectRef(5, 0),
                                         u"", u"", 1, 0);
    auto* Form = ObjAs<TPDFStream>(D->IndObj(From + 1)->GetObj());
    ASSERT_NE(Form, nullptr);
    const std::string Content = Steady(Form->GetDecodedStream());
    // A 28 x 28 RGB inline image over the 10 x 10 box, its pixels as
    // hexadecimal zlib data.
    const std::string Head = "q /VelmoPDFGS# gs 10 0 0 10 0 0 cm BI /W 28 /H 28 /CS /RGB /BPC 8 "
                             "/F [ /AHx /Fl ] ID ";
    ASSERT_EQ(Content.substr(0, Head.size()), Head);
    ASSERT_EQ(Content.substr(Content.size() - 6), "> EI Q");
    const std::string Hex = Content.substr(Head.size(), Content.size() - Head.size() - 6);
    EXPECT_GT(Hex.size(), 20u);
    EXPECT_EQ(Hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
}

TEST_F(AnnotationBuilders, FileSpecStrings) {
    struct TCase {
        const char16_t* FileName;
        const char16_t* AbsolutePath;
        const char16_t* Result;
    };
    const TCase Cases[] = {
        {u"C:\\docs\\b.pdf", u"", u"/C/docs/b.pdf"},
        {u"docs\\b.pdf", u"", u"docs\\b.pdf"},  // no drive: unchanged
        {u"C:\\docs\\b.pdf", u"C:\\docs\\a.pdf", u"b.pdf"},
        {u"c:\\docs\\b.pdf", u"C:\\docs\\a.pdf", u"b.pdf"},  // the drive letter upper-cased
        {u"C:\\docs\\sub\\b.pdf", u"C:\\docs\\a.pdf", u"sub/b.pdf"},
        {u"C:\\other\\b.pdf", u"C:\\docs\\a.pdf", u"../other/b.pdf"},
        {u"C:\\b.pdf", u"C:\\docs\\deep\\a.pdf", u"../../b.pdf"},
        {u"C:\\docs2\\b.pdf", u"C:\\docs\\a.pdf", u"../docs2/b.pdf"},  // whole folder names
        {u"D:\\docs\\b.pdf", u"C:\\docs\\a.pdf", u"/D/docs/b.pdf"},    // another drive
        {u"/home/u/b.pdf", u"/home/u/x/a.pdf", u"../b.pdf"},
        {u"b.pdf", u"a.pdf", u"b.pdf"},                                // no folder at all
        {u"C:\\docs\\b.pdf", u"a.pdf", u"/C/docs/b.pdf"},
        {u"", u"C:\\docs\\a.pdf", u""},
        {u"", u"", u""},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(std::string(C.FileName, C.FileName + std::char_traits<char16_t>::length(C.FileName)) + " | " +
                     std::string(C.AbsolutePath, C.AbsolutePath + std::char_traits<char16_t>::length(C.AbsolutePath)));
        EXPECT_EQ(TPDFPageTree::ConvertToFileSpecString(C.FileName, C.AbsolutePath), C.Result);
    }
}

TEST_F(AnnotationBuilders, BaseURL) {
    auto D = BuilderDoc();
    EXPECT_EQ(D->GetBaseURL(), "");
    D->SetBaseURL("https://example.org/docs/");
    EXPECT_EQ(D->GetBaseURL(), "https://example.org/docs/");
    EXPECT_EQ(EntryText(D->RootDict(), "URI"), "<<\n/Base (https://example.org/docs/)\n>>\n");
    // A /URI that is no dictionary is replaced.
    auto E = BuilderDoc();
    E->RootDict()->Add("URI", E->Structure()->NewNumeric(3));
    E->SetBaseURL("x");
    EXPECT_EQ(E->GetBaseURL(), "x");
}

TEST_F(AnnotationBuilders, NoteBeforeItsPopup) {
    // The page's resources already name a /GS0 of their own.
    auto D = BuilderDoc("/Resources << /ExtGState << /GS0 6 0 R >> >>");
    TPDFPageTree& T = *D->PageTree();
    const std::string PageResources = EntryText(T.ThisPage(), "Resources");
    const int32_t From = D->ObjCount();
    T.AddNoteAnnotation(10, 700, 104, 50, 650, 200, 100, u"Title", u"Contents", 1, 0.5, 0, true);
    const int32_t First = D->IndObj(From)->ObjNum();
    const std::string Objects = NewObjects(*D, From);
    const std::string Note =
        "@0 0 obj <<\n/Type /Annot\n/Subtype /Text\n/Name /Key\n/Rect [ 10 684 36 700 ]\n"
        "/C [ 1 0.5 0 ]\n/T (Title)\n/Contents (Contents)\n/F 28\n/Popup @1 0 R\n"
        "/AP <<\n/N @2 0 R\n>>\n/P 3 0 R\n/Subj (Sticky Note)\n/NM (NOW)\n/CreationDate (NOW)\n>>\n"
        "@1 0 obj <<\n/Type /Annot\n/Subtype /Popup\n/Parent @0 0 R\n/Rect [ 50 550 250 650 ]\n"
        "/F 25\n/Open true\n>>\n"
        // The picture's own resources: a /GS0 that changes nothing.
        "@2 0 obj <<\n/Filter /FlateDecode\n/Subtype /Form\n/Type /XObject\n"
        "/Resources <<\n/ExtGState <<\n/GS0 <<\n/Type /ExtGState\n>>\n>>\n>>\n"
        "/BBox [ 0 0 18 18 ]\n>>\nstream{q 1 1 1 rg 0 i 1 w 4 M 1 j 0 J []0 d /GS0 gs ";
    EXPECT_EQ(Objects.substr(0, Numbered(Note, First).size()), Numbered(Note, First));
    EXPECT_TRUE(Objects.ends_with("8.274 12.616 7.74 12.616 c b }\n"));
    EXPECT_EQ(PageAnnots(T)->Output(), Numbered("[ @0 0 R @1 0 R ]", First));
    EXPECT_EQ(EntryText(T.ThisPage(), "Resources"), PageResources);

    // Types 0..6 and 100..106 pick the icons; others give the note. Only
    // types below 100 carry a modification date.
    struct TIcon {
        int32_t Type;
        const char* Name;
        const char* Rect;
        bool Dated;
    };
    const TIcon Icons[] = {{0, "Note", "[ 0 76 20 100 ]", true},
                           {3, "Insert", "[ 0 86 14 100 ]", true},
                           {9, "Note", "[ 0 76 20 100 ]", true},
                           {-1, "Note", "[ 0 76 20 100 ]", true},
                           {99, "Note", "[ 0 76 20 100 ]", true},
                           {106, "Paragraph", "[ 0 76 22 100 ]", false},
                           {107, "Note", "[ 0 76 20 100 ]", false}};
    for (const TIcon& I : Icons) {
        SCOPED_TRACE(I.Type);
        const int32_t At = D->ObjCount();
        T.AddNoteAnnotation(0, 100, I.Type, 0, 0, 0, 0, u"", u"", 0, 0, 0, false);
        auto* Dict = ObjAs<TPDFDictionary>(D->IndObj(At)->GetObj());
        EXPECT_EQ(EntryText(Dict, "Name"), std::string("/") + I.Name);
        EXPECT_EQ(EntryText(Dict, "Rect"), I.Rect);
        EXPECT_EQ(EntryText(Dict, "M") != "(none)", I.Dated);
    }
}

TEST_F(AnnotationBuilders, StandardStamps) {
    auto D = BuilderDoc();
    TPDFPageTree& T = *D->PageTree();
    const int32_t From = D->ObjCount();
    // Height plays no part; type 20 is out of range and gives Approved.
    EXPECT_TRUE(T.AddStampAnnotation(10, 700, 240, 5, 20, u"Title", u"Contents", 1, 0, 0, 0));
    EXPECT_EQ(NewObjects(*D, From),
              Numbered("@0 0 obj <<\n/Filter /FlateDecode\n/BBox [ 0 0 120 33 ]\n>>\n"
                       "stream{0 0 1 rg 0 0 m 120 33 l h f* % Approved\r\n}\n"
                       "@1 0 obj <<\n/Type /Annot\n/Subtype /Stamp\n/Name /Approved\n"
                       "/Rect [ 10 700 250 634 ]\n/C [ 1 0 0 ]\n/T (Title)\n/Contents (Contents)\n"
                       "/F 4\n/AP <<\n/N @0 0 R\n>>\n>>\n",
                       D->IndObj(From)->ObjNum()));
    for (const auto& [Type, Name] : {std::pair{12, "Draft"}, std::pair{13, "ForPublicRelease"},
                                     std::pair{-1, "Approved"}, std::pair{14, "Approved"}}) {
        SCOPED_TRACE(Type);
        const int32_t At = D->ObjCount();
        EXPECT_TRUE(T.AddStampAnnotation(0, 100, 120, 0, Type, u"", u"", 0, 0, 0, 0));
        auto* AP = ObjAs<TPDFStream>(D->IndObj(At)->GetObj());
        ASSERT_NE(AP, nullptr);
        EXPECT_EQ(AP->GetDecodedStream(), "0 0 1 rg 0 0 m 120 33 l h f* % " + std::string(Name) + "\r\n");
        auto* Annot = ObjAs<TPDFDictionary>(D->IndObj(At + 1)->GetObj());
        EXPECT_EQ(EntryText(Annot, "Name"), std::string("/") + Name);
        EXPECT_EQ(EntryText(Annot, "Rect"), "[ 0 100 120 67 ]");
    }
    // Without the pictures the stamp is written without an appearance.
    Services->StampAppearance = nullptr;
    const int32_t At = D->ObjCount();
    EXPECT_TRUE(T.AddStampAnnotation(0, 100, 120, 0, 3, u"", u"", 0, 0, 0, 0));
    ASSERT_EQ(D->ObjCount(), At + 1);
    auto* Annot = ObjAs<TPDFDictionary>(D->IndObj(At)->GetObj());
    EXPECT_EQ(EntryText(Annot, "Name"), "/AsIs");
    EXPECT_EQ(EntryText(Annot, "AP"), "(none)");
}

// A 2 x 1 BMP file, 24 bits per pixel.
std::string TinyBMP() {
    std::string B = "BM";
    auto U32 = [&B](uint32_t V) { for (int I = 0; I < 4; ++I) B += char(V >> (8 * I)); };
    auto U16 = [&B](uint16_t V) { B += char(V); B += char(V >> 8); };
    U32(62); U16(0); U16(0); U32(54);
    U32(40); U32(2); U32(1); U16(1); U16(24); U32(0); U32(8); U32(2835); U32(2835); U32(0); U32(0);
    B += std::string("\0\0\xFF\0\xFF\0\0\0", 8);
    return B;
}

TEST_F(AnnotationBuilders, ImageStamps) {
    auto D = BuilderDoc();
    TPDFPageTree& T = *D->PageTree();
    const int32_t From = D->ObjCount();
    ASSERT_TRUE(T.AddStampAnnotationFromImage(10, 700, 80, 40.5, TinyBMP(), 0, u"T", u"C", 0, 0,
                                              1, 0));
    // The image comes first, then the outer form, the inner form and the
    // annotation.
    const int32_t Count = D->ObjCount();
    ASSERT_GE(Count - From, 4);
    const int32_t Image = D->IndObj(From)->ObjNum();
    const int32_t Outer = D->IndObj(Count - 3)->ObjNum();
    EXPECT_EQ(EntryText(ObjAs<TPDFStream>(D->IndObj(From)->GetObj())->Dictionary(), "Subtype"),
              "/Image");
    EXPECT_EQ(NewObjects(*D, Count - 3),
              Numbered("@0 0 obj <<\n/BBox [ 0 0 80 40.5 ]\n/Resources <<\n/XObject <<\n"
                       "/F @1 0 R\n>>\n>>\n/FormType 1\n/Name /FRM\n/Type /XObject\n"
                       "/Subtype /Form\n>>\nstream{/F Do}\n"
                       "@1 0 obj <<\n/Type /XObject\n/Subtype /Form\n/Resources <<\n"
                       "/XObject <<\n/Im1 " + std::to_string(Image) + " 0 R\n>>\n>>\n"
                       "/BBox [ 0 0 80 40.5 ]\n>>\nstream{q 80 0 0 40.5 0 0 cm /Im1 Do Q}\n"
                       "@2 0 obj <<\n/Type /Annot\n/Subtype /Stamp\n/Name /Draft\n"
                       "/Rect [ 10 700 90 659.5 ]\n/C [ 0 0 1 ]\n/T (T)\n/Contents (C)\n/F 4\n"
                       "/AP <<\n/N @0 0 R\n>>\n>>\n",
                       Outer));

    // The same image again by its object.
    auto Img = NewImageObject(Services.get(), D->Structure(), "Im1", nullptr);
    TStringStream In(TinyBMP());
    ASSERT_TRUE(Img->NewImageFromStream(In, 0));
    const int32_t At = D->ObjCount();
    ASSERT_TRUE(T.AddStampAnnotationFromImageID(0, 100, 10, 10, Img.get(), 0, u"", u"", 0, 0, 0, 0));
    ASSERT_EQ(D->ObjCount(), At + 3);
    auto* Inner = ObjAs<TPDFStream>(D->IndObj(At + 1)->GetObj());
    EXPECT_EQ(EntryText(Inner->Dictionary(), "Resources"),
              "<<\n/XObject <<\n/Im1 " + std::to_string(Img->IndRef()->ObjNum) + " 0 R\n>>\n>>\n");

    // Bytes that are no image, no bytes and no image object add nothing.
    const std::string AnnotsBefore = PageAnnots(T)->Output();
    const int32_t Before = D->ObjCount();
    EXPECT_FALSE(T.AddStampAnnotationFromImage(0, 100, 10, 10, "no image", 0, u"", u"", 0, 0, 0, 0));
    EXPECT_FALSE(T.AddStampAnnotationFromImage(0, 100, 10, 10, "", 0, u"", u"", 0, 0, 0, 0));
    EXPECT_FALSE(T.AddStampAnnotationFromImageID(0, 100, 10, 10, nullptr, 0, u"", u"", 0, 0, 0, 0));
    EXPECT_EQ(D->ObjCount(), Before);
    EXPECT_EQ(PageAnnots(T)->Output(), AnnotsBefore);
    auto E = BuilderDoc();
    EXPECT_FALSE(E->PageTree()->AddStampAnnotationFromImage(0, 100, 10, 10, "x", 0, u"", u"", 0,
                                                            0, 0, 0));
    EXPECT_EQ(EntryText(E->PageTree()->ThisPage(), "Annots"), "(none)");
}

TEST_F(AnnotationBuilders, TextMarkup) {
    const char* Kinds[] = {"Highlight", "Underline", "Squiggly", "StrikeOut"};
    auto D = BuilderDoc();
    TPDFPageTree& T = *D->PageTree();
    for (int32_t M = 1; M <= 4; ++M) {
        SCOPED_TRACE(M);
        const int32_t From = D->ObjCount();
        EXPECT_TRUE(T.AddTextMarkupAnnotation(10, 700, 100, 20, M));
        EXPECT_EQ(NewObjects(*D, From),
                  std::to_string(D->IndObj(From)->ObjNum()) + " 0 obj <<\n/Type /Annot\n/Subtype /" +
                      Kinds[M - 1] + "\n/Rect [ 10 680 110 700 ]\n"
                      "/QuadPoints [ 10 700 110 700 10 680 110 680 ]\n/C [ 1 1 0.22 ]\n"
                      "/Border [ 0 0 1 ]\n/CA 0.8\n>>\n");
    }
    // Any other type would make an annotation without a subtype.
    const int32_t Before = D->ObjCount();
    for (const int32_t M : {0, 5, -1})
        EXPECT_FALSE(T.AddTextMarkupAnnotation(10, 700, 100, 20, M));
    EXPECT_EQ(D->ObjCount(), Before);
    EXPECT_EQ(PageAnnots(T)->Count(), 4);
}

// The free-text boxes: the page painter with Helvetica at 10 points, blue
// text, line width 3 and the dash 3 2.
class FreeTextBoxes : public AnnotationBuilders {
protected:
    void SetUp() override {
        AnnotationBuilders::SetUp();
        D = BuilderDoc();
        T = D->PageTree();
        P = dynamic_cast<TPDFPainter*>(T->Painter());
        ASSERT_NE(P, nullptr);
        Font = D->NewStdFont(sfHelvetica);
        ASSERT_NE(Font, nullptr);
        P->SelectFont(Font, 10);
        P->SetLineWidth(3);
        P->SetLineDash(3, 2);
        P->SetTextColor(0, 0, 1);
    }
    // The annotation and the appearance content of the last box added.
    TPDFDictionary* Annot() { return ObjAs<TPDFDictionary>(D->IndObj(D->ObjCount() - 1)->GetObj()); }
    std::string Content(int32_t Back) {
        auto* S = ObjAs<TPDFStream>(D->IndObj(D->ObjCount() - 1 - Back)->GetObj());
        return S ? S->GetDecodedStream() : "(none)";
    }
    std::unique_ptr<TPDFDocument> D;
    TPDFPageTree* T = nullptr;
    TPDFPainter* P = nullptr;
    TPDFFontBase* Font = nullptr;
};

TEST_F(FreeTextBoxes, FilledBoxInsetByHalfTheBorder) {
    P->SetFillColor("0.5 g");
    const int32_t From = D->ObjCount();
    T->AddFreeTextAnnotation(10, 700, 100, 40, u"Hello world", 1, 0);
    ASSERT_EQ(D->ObjCount(), From + 3);  // the font, the appearance, the annotation
    const int32_t First = D->IndObj(From)->ObjNum();
    const std::string F = Font->FName;
    const std::string Head = Numbered("@0 0 obj <<\n/BaseFont /Helvetica\n/Name /Helv\n/Encoding /WinAnsiEncoding\n"
                       "/Subtype /Type1\n/Type /Font\n>>\n@1 0 obj <<\n"
                       "/BBox [ 0 0 100 40 ]\n/FormType 1\n/Matrix [ 1 0 0 1 0 0 ]\n/Subtype /Form\n"
                       "/Type /XObject\n/Resources <<\n/ProcSet [ /PDF ]\n/Font <<\n/Helv @0 0 R\n/" +
                           F + " " + std::to_string(Font->FIndRef->ObjNum) + " 0 R\n>>\n>>\n>>\n",
                       First);
    EXPECT_EQ(NewObjects(*D, From).substr(0, Head.size()), Head);
    EXPECT_EQ(Steady(Annot()->Output()),
              "<<\n/Type /Annot\n/Subtype /FreeText\n/Subj /Text#20Box\n/F 4\n/Rotate 0\n"
              "/Rect [ 10 660 110 700 ]\n/CreationDate (NOW)\n/C [ 0.5 ]\n"
              "/BS <<\n/D [ 3 2 ]\n/S /D\n/W 0\n>>\n/Contents (Hello world)\n/Q 0\n"
              "/DA (0 0 0 RG 0 0 1 rg 0 Tc 0 Tw 0 TL /" + F + " 10 Tf)\n"
              "/DS (font: Helvetica,sans-serif 10pt; text-align:left; color:#0000FF)\n"
              "/AP <<\n/N " + std::to_string(First + 1) + " 0 R\n>>\n>>\n");
    const std::string C = Content(1);
    EXPECT_EQ(C.substr(0, 10), "/Tx BMC q ");
    EXPECT_NE(C.find("1 1 98 38 re\nf\n"), std::string::npos);  // BW 2: inset by 1, no outline
    EXPECT_NE(C.find("0 0 0 RG 0 0 1 rg 0 Tc 0 Tw 0 TL /" + F + " 10 Tf q\n"), std::string::npos);
    EXPECT_NE(C.find("(Hello world)'"), std::string::npos);
    EXPECT_TRUE(C.ends_with("ET\nQ\n Q EMC"));
}

TEST_F(FreeTextBoxes, OutlinedCMYKBoxTurnedBy90) {
    P->SetFillColor(0.1, 0.2, 0.3, 0.4);
    P->SetTextAlign(paRight);
    T->AddFreeTextAnnotation(10, 700, 100, 40, u"Hello world", 2, 90);
    EXPECT_EQ(EntryText(Annot(), "C"), "[ 0.1 0.2 0.3 0.4 ]");
    EXPECT_EQ(EntryText(Annot(), "Rotate"), "90");
    EXPECT_EQ(EntryText(Annot(), "BS"), "<<\n/D [ 3 2 ]\n/S /D\n/W 3\n>>\n");
    EXPECT_EQ(EntryText(Annot(), "Q"), "2");
    EXPECT_NE(EntryText(Annot(), "DS").find("text-align:right; "), std::string::npos);
    const std::string C = Content(1);
    EXPECT_NE(C.find("1.5 1.5 97 37 re\nB\n"), std::string::npos);  // inset by 1.5, outlined
    EXPECT_NE(C.find("0 1 -1 0  100 0 \ncm\n"), std::string::npos);
    // Wrapped to 40 - 4 x 3 = 28: one word a line.
    EXPECT_NE(C.find("(Hello)"), std::string::npos);
    EXPECT_NE(C.find("(world)"), std::string::npos);
    EXPECT_EQ(C.find("Hello world"), std::string::npos);
}

TEST_F(FreeTextBoxes, SolidBorderAndNoBox) {
    P->SetLineDash(0, 0);
    P->SetFillColor(0.2, 0.4, 0.6);
    T->AddFreeTextAnnotation(10, 700, 100, 40, u"Hi", 0, 180);
    EXPECT_EQ(EntryText(Annot(), "BS"), "<<\n/S /S\n/W 3\n>>\n");
    EXPECT_EQ(EntryText(Annot(), "C"), "[ 0.2 0.4 0.6 ]");
    EXPECT_EQ(Content(1).find(" re\n"), std::string::npos);
    // A fill given otherwise than by a colour gives no /C.
    P->SetFillColor("/CS0 cs 1 scn");
    T->AddFreeTextAnnotation(10, 700, 100, 40, u"Hi", 3, 270);
    EXPECT_EQ(EntryText(Annot(), "C"), "(none)");
    EXPECT_EQ(EntryText(Annot(), "BS"), "<<\n/S /S\n/W 0\n>>\n");
}

TEST_F(FreeTextBoxes, TransparentBoxInThreeForms) {
    struct TCase {
        int32_t Transparency;
        const char* CA;
    };
    for (const TCase& C : {TCase{150, "0"}, TCase{-5, "1"}, TCase{25, "0.75"}}) {
        SCOPED_TRACE(C.Transparency);
        const int32_t From = D->ObjCount();
        T->AddFreeTextAnnotationEx(10, 700, 100, 40, u"Hi", 0, 0, C.Transparency);
        ASSERT_EQ(D->ObjCount(), From + 7);
        const int32_t First = D->IndObj(From)->ObjNum();
        EXPECT_EQ(EntryText(Annot(), "CA"), C.CA);
        const std::string Objects = NewObjects(*D, From);
        // The graphics state, its dictionary, the group form, the content
        // form, the font, the appearance, the annotation.
        const std::string Head = Numbered(
            "@0 0 obj <<\n/AIS false\n/CA " + std::string(C.CA) + "\n/ca " + C.CA +
                "\n/Type /ExtGState\n>>\n@1 0 obj <<\n/R0 @0 0 R\n>>\n@2 0 obj <<\n"
                "/BBox [ 0 0 100 40 ]\n/FormType 1\n/Group <<\n/S /Transparency\n>>\n"
                "/Matrix [ 1 0 0 1 0 0 ]\n/Subtype /Form\n/Type /XObject\n/Resources <<\n"
                "/ProcSet [ /PDF ]\n/XObject <<\n/Form @3 0 R\n>>\n>>\n>>\nstream{/Form Do }\n"
                "@3 0 obj <<\n",
            First);
        EXPECT_EQ(Objects.substr(0, Head.size()), Head);
        const std::string Inner = ObjAs<TPDFStream>(D->IndObj(From + 3)->GetObj())
                                      ->Dictionary()
                                      ->FindValueByKeyName("Resources", false)
                                      ->Output();
        EXPECT_EQ(Inner, Numbered("<<\n/ProcSet [ /PDF /Text ]\n/Font <<\n/Helv @4 0 R\n/" +
                                      Font->FName + " " + std::to_string(Font->FIndRef->ObjNum) +
                                      " 0 R\n>>\n>>\n",
                                  First));
        const std::string Outer = Numbered("@5 0 obj <<\n/BBox [ 0 0 100 40 ]\n/FormType 1\n"
                           "/Matrix [ 1 0 0 1 0 0 ]\n/Subtype /Form\n/Type /XObject\n"
                           "/Resources <<\n/ProcSet [ /PDF ]\n/ExtGState @1 0 R\n/XObject <<\n"
                           "/MWFOForm @2 0 R\n>>\n>>\n>>\nstream{/R0 gs /MWFOForm Do }\n",
                           First);
        EXPECT_EQ(NewObjects(*D, From + 5).substr(0, Outer.size()), Outer);
    }
}

TEST_F(FreeTextBoxes, WithoutAFontTheBoxNamesHelvetica) {
    P->FSelFont = nullptr;
    T->AddFreeTextAnnotation(10, 700, 100, 40, u"Hi", 0, 0);
    EXPECT_EQ(EntryText(Annot(), "DA"), "(0 0 0 RG 0 0 1 rg 0 Tc 0 Tw 0 TL /Helv 10 Tf)");
    auto* AP = ObjAs<TPDFStream>(D->IndObj(D->ObjCount() - 2)->GetObj());
    EXPECT_EQ(EntryText(AP->Dictionary(), "Resources"),
              "<<\n/ProcSet [ /PDF ]\n/Font <<\n/Helv " +
                  std::to_string(D->IndObj(D->ObjCount() - 3)->ObjNum()) + " 0 R\n>>\n>>\n");
}

// A source that hands out two bytes a read and claims more than it holds.
class TTrickle : public TStream {
public:
    explicit TTrickle(std::string D) : Data(std::move(D)) {}
    int64_t Read(void* Buffer, int64_t Count) override {
        const int64_t N = std::min<int64_t>({Count, 2, int64_t(Data.size()) - Pos});
        std::memcpy(Buffer, Data.data() + Pos, size_t(N));
        Pos += N;
        return N;
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
        return Origin == soBeginning ? (Pos = Offset) : Pos;
    }
    int64_t GetSize() override { return int64_t(Data.size()) + 100; }
    std::string Data;
    int64_t Pos = 0;
};

TEST_F(AnnotationBuilders, EmbeddedMedia) {
    auto D = BuilderDoc();
    TPDFPageTree& T = *D->PageTree();
    {
        SCOPED_TRACE("Flash");
        for (const auto& [Options, Event] :
             {std::pair{2, "D"}, std::pair{1, "E"}, std::pair{0, "PV"}, std::pair{7, "PV"}}) {
            const int32_t From = D->ObjCount();
            TStringStream Src("movie");
            T.AddSWFAnnotation(10, 700, 100, 40, Src, u"Movie", "m.swf", Options);
            EXPECT_EQ(NewObjects(*D, From),
                      Numbered("@0 0 obj <<\n/Type /Annot\n/Subtype /Screen\n"
                               "/Rect [ 10 660 110 700 ]\n/T (Movie)\n/F 4\n/A @1 0 R\n/P 3 0 R\n"
                               "/AA <<\n/" + std::string(Event) + " @1 0 R\n>>\n>>\n"
                               "@1 0 obj <<\n/S /Rendition\n/OP 0\n/AN @0 0 R\n/R <<\n/S /MR\n"
                               "/N (Rendition for Flash Insert)\n/C <<\n/Type /MediaClip\n/S /MCD\n"
                               "/N (Media clip for Flash Insert)\n"
                               "/CT (application/x-shockwave-flash)\n/P <<\n/TF (TEMPACCESS)\n>>\n"
                               "/D @2 0 R\n>>\n>>\n>>\n"
                               "@2 0 obj <<\n/Type /Filespec\n/F (m.swf)\n/EF <<\n/F @3 0 R\n>>\n>>\n"
                               "@3 0 obj <<\n/Filter /FlateDecode\n/Type /EmbeddedFile\n"
                               "/Params <<\n/Size 5\n>>\n/Subtype /application#2Fx-shockwave-flash\n"
                               ">>\nstream{movie}\n",
                               D->IndObj(From)->ObjNum()));
        }
        // An empty source: no data, still compressed, size 0.
        const int32_t From = D->ObjCount();
        TStringStream Empty;
        T.AddSWFAnnotation(10, 700, 100, 40, Empty, u"", "", 0);
        auto* Data = ObjAs<TPDFStream>(D->IndObj(From + 3)->GetObj());
        EXPECT_EQ(EntryText(Data->Dictionary(), "Filter"), "/FlateDecode");
        EXPECT_EQ(EntryText(Data->Dictionary(), "Params"), "<<\n/Size 0\n>>\n");
        EXPECT_EQ(Data->GetDecodedStream(), "");
    }
    {
        SCOPED_TRACE("U3D");
        for (const auto& [Options, Interactive] : {std::pair{3, "true"}, std::pair{2, "false"}}) {
            const int32_t From = D->ObjCount();
            TStringStream Src(Options == 3 ? "model" : "");
            T.AddU3DAnnotation(10, 700, 100, 40, Src, "ignored", Options);
            EXPECT_EQ(NewObjects(*D, From),
                      Numbered(std::string("@0 0 obj <<\n/Filter /FlateDecode\n/Type /3D\n")
                               + "/Subtype /U3D\n>>\nstream{" + (Options == 3 ? "model" : "") + "}\n"
                               "@1 0 obj <<\n/Type /Annot\n/Subtype /3D\n/Rect [ 10 660 110 700 ]\n"
                               "/Border [ 0 0 0 ]\n/F 4\n/3DA <<\n/A /PO\n/DIS /I\n>>\n/3DI " +
                                   Interactive + "\n/3DD @0 0 R\n/AP <<\n/N @2 0 R\n>>\n>>\n"
                               "@2 0 obj <<\n/Type /XObject\n/Subtype /Form\n"
                               "/BBox [ 0 0 100 40 ]\n>>\nstream{}\n",
                               D->IndObj(From)->ObjNum()));
        }
    }
    {
        SCOPED_TRACE("SVG");
        const int32_t From = D->ObjCount();
        TStringStream Src("<svg/>");
        T.AddSVGAnnotation(10, 700, 100, 40, Src, "dr\x80w.svg", 0);
        EXPECT_EQ(NewObjects(*D, From),
                  Numbered("@0 0 obj <<\n/Type /Filespec\n/F (dr\x80w.svg)\n/EF <<\n/F @1 0 R\n>>\n>>\n"
                           "@1 0 obj <<\n/Filter /FlateDecode\n/Type /EmbeddedFile\n"
                           "/Subtype /image#2Fsvg+xml\n>>\nstream{<svg/>}\n"
                           "@2 0 obj <<\n/Type /Annot\n/Subtype /SVG\n/Rect [ 10 660 110 700 ]\n"
                           "/T (dr\xA0w.svg)\n/TU (dr\xA0w.svg)\n/StartResource (dr\x80w.svg)\n"
                           "/Resources <<\n/Names [ (dr\x80w.svg) @0 0 R ]\n>>\n/F 4\n/H /P\n"
                           "/FT /Btn\n/Ff 65536\n>>\n",
                           D->IndObj(From)->ObjNum()));
        // /T and /TU are one object.
        auto* Annot = ObjAs<TPDFDictionary>(D->IndObj(From + 2)->GetObj());
        EXPECT_EQ(Annot->FindValueByKeyName("T", false), Annot->FindValueByKeyName("TU", false));
    }
    {
        SCOPED_TRACE("a source read to its end");
        const std::string Bytes = "0123456789abcdefghij";
        TTrickle Src(Bytes);
        const int32_t From = D->ObjCount();
        T.AddSWFAnnotation(10, 700, 100, 40, Src, u"", "", 0);
        auto* Data = ObjAs<TPDFStream>(D->IndObj(From + 3)->GetObj());
        EXPECT_EQ(Data->GetDecodedStream(), Bytes);
        EXPECT_EQ(EntryText(Data->Dictionary(), "Params"), "<<\n/Size 20\n>>\n");
    }
}

TEST_F(AnnotationBuilders, NothingWithoutPageOrRegistration) {
    const std::function<void(TPDFDocument&, TPDFPageTree&)> Builders[] = {
        [](TPDFDocument&, TPDFPageTree& T) { T.AddLinkToJavaScript(0, 10, 10, 10, u"x", 0, true, false); },
        [](TPDFDocument&, TPDFPageTree& T) { T.AddLinkToFile(0, 10, 10, 10, u"x", 1, 0, false, 0); },
        [](TPDFDocument&, TPDFPageTree& T) {
            T.AddLinkToFileEx(0, 10, 10, 10, u"x", 1, 0, 1, 0, 0, 0, 0, false, 0);
        },
        [](TPDFDocument&, TPDFPageTree& T) { T.AddLinkToFileDest(0, 10, 10, 10, u"x", u"d", 0, false, 0); },
        [](TPDFDocument& D, TPDFPageTree& T) {
            T.AddLinkToDestination(0, 10, 10, 10, ObjAs<TPDFArray>(D.Structure()->Decode("[0 /Fit]")), 0);
        },
        [](TPDFDocument&, TPDFPageTree& T) { T.AddLinkToEmbeddedFile(0, 10, 10, 10, nullptr, u"", u"", 6, 0); },
        [](TPDFDocument&, TPDFPageTree& T) {
            T.AddNoteAnnotation(0, 10, 0, 0, 0, 0, 0, u"", u"", 0, 0, 0, false);
        },
        [](TPDFDocument&, TPDFPageTree& T) {
            EXPECT_FALSE(T.AddStampAnnotation(0, 10, 10, 10, 0, u"", u"", 0, 0, 0, 0));
        },
        [](TPDFDocument&, TPDFPageTree& T) {
            EXPECT_FALSE(T.AddStampAnnotationFromImage(0, 10, 10, 10, TinyBMP(), 0, u"", u"", 0, 0, 0, 0));
        },
        [](TPDFDocument&, TPDFPageTree& T) { EXPECT_FALSE(T.AddTextMarkupAnnotation(0, 10, 10, 10, 1)); },
        [](TPDFDocument&, TPDFPageTree& T) { T.AddFreeTextAnnotation(0, 10, 10, 10, u"x", 1, 0); },
        [](TPDFDocument&, TPDFPageTree& T) { T.AddFreeTextAnnotationEx(0, 10, 10, 10, u"x", 1, 0, 5); },
        [](TPDFDocument&, TPDFPageTree& T) {
            TStringStream S("x");
            T.AddSVGAnnotation(0, 10, 10, 10, S, "x", 0);
        },
        [](TPDFDocument&, TPDFPageTree& T) {
            TStringStream S("x");
            T.AddSWFAnnotation(0, 10, 10, 10, S, u"x", "x", 0);
        },
        [](TPDFDocument&, TPDFPageTree& T) {
            TStringStream S("x");
            T.AddU3DAnnotation(0, 10, 10, 10, S, "x", 1);
        },
    };
    for (size_t B = 0; B < std::size(Builders); ++B) {
        SCOPED_TRACE(B);
        auto D = BuilderDoc();
        const int32_t Objects = D->ObjCount();
        TNewIndObjEvent Saved = D->Structure()->OnNewIndObj;
        D->Structure()->OnNewIndObj = nullptr;
        Builders[B](*D, *D->PageTree());
        D->Structure()->OnNewIndObj = Saved;
        EXPECT_EQ(EntryText(D->PageTree()->ThisPage(), "Annots"), "(none)");
        EXPECT_EQ(D->ObjCount(), Objects);
        TPDFDocument Empty(*Services);
        Builders[B](Empty, *Empty.PageTree());
        EXPECT_EQ(Empty.ObjCount(), 0);
    }
    // A nil destination adds nothing either.
    auto D = BuilderDoc();
    D->PageTree()->AddLinkToDestination(0, 10, 10, 10, nullptr, 0);
    EXPECT_EQ(EntryText(D->PageTree()->ThisPage(), "Annots"), "(none)");
}

}  // namespace
}  // namespace velmo
