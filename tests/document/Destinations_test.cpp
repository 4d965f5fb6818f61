// Destination arrays, named destinations, open actions and the destinations
// of annotations, on small documents made in code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/Document.h"
#include "document/FileSpec.h"
#include "document/PageTree.h"
#include "tests/document/DocTestSupport.h"
#include "tests/document/PdfBuilder.h"

using namespace velmo;

namespace {

// A catalog (1), a flat page tree (2) and one 612 x 792 page per rotation
// given (objects 3, 4, ...); Extra is added to the catalog, More are objects
// 20, 21, ...
std::unique_ptr<TPDFDocument> DestDoc(const std::vector<int>& Rotations,
                                      const std::string& Extra = "",
                                      const std::vector<std::string>& More = {}) {
    vpltest::PdfBuilder b;
    std::string kids;
    for (size_t i = 0; i < Rotations.size(); ++i) kids += std::to_string(3 + i) + " 0 R ";
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R " + Extra + " >>");
    b.Obj(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(Rotations.size()) +
                 " >>");
    for (size_t i = 0; i < Rotations.size(); ++i)
        b.Obj(3 + static_cast<int>(i), "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Rotate " +
                                           std::to_string(Rotations[i]) + " >>");
    for (size_t i = 0; i < More.size(); ++i) b.Obj(20 + static_cast<int>(i), More[i]);
    b.StartXRef(b.Table("/Root 1 0 R"));
    return vpltest::LoadText(b.data);
}

std::string OpenActionD(TPDFDocument& D) {
    TPDFArray* A = D.GetOpenActionDestination();
    return A ? A->Output() : "nil";
}

TEST(Destinations, OpenActionCornerPerRotationAndZoom) {
    struct Case {
        int Rotation;
        int32_t Zoom;
        const char* Expected;
    } Cases[] = {
        {0, 100, "[ 3 0 R /XYZ 0 792 1 ]"},
        {90, 100, "[ 3 0 R /XYZ 0 0 1 ]"},
        {180, 100, "[ 3 0 R /XYZ 612 0 1 ]"},
        {270, 100, "[ 3 0 R /XYZ 612 792 1 ]"},
        {0, 0, "[ 3 0 R /XYZ 0 792 0 ]"},
        // Past 1600 the zoom is still written: a page alone is no valid
        // destination.
        {0, 2000, "[ 3 0 R /XYZ 0 792 20 ]"},
        {0, 6400, "[ 3 0 R /XYZ 0 792 64 ]"},
        {0, -1, "[ 3 0 R /Fit ]"},
        {0, -2, "[ 3 0 R /FitH 792 ]"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Rotation) + " " + std::to_string(C.Zoom));
        auto D = DestDoc({C.Rotation});
        ASSERT_TRUE(D->SetOpenActionDestination(1, C.Zoom));
        EXPECT_EQ(OpenActionD(*D), C.Expected);
    }
}

TEST(Destinations, OpenActionKeepsTheSelectedPage) {
    auto D = DestDoc({0, 0, 0});
    D->PageTree()->SetPage(3);
    ASSERT_TRUE(D->SetOpenActionDestination(2, 100));
    EXPECT_EQ(D->PageTree()->Page(), 3);
    EXPECT_EQ(OpenActionD(*D), "[ 4 0 R /XYZ 0 792 1 ]");
    ASSERT_TRUE(D->SetOpenActionDestinationFull(1, 100, 3, 0, 500, 0, 0));
    EXPECT_EQ(D->PageTree()->Page(), 3);
    EXPECT_EQ(OpenActionD(*D), "[ 3 0 R /FitH 500 ]");
}

TEST(Destinations, OpenActionPageOutOfRangeChangesNothing) {
    auto D = DestDoc({0, 0}, "/OpenAction [3 0 R /Fit]");
    for (int32_t Page : {0, 3}) {
        EXPECT_FALSE(D->SetOpenActionDestination(Page, 100));
        EXPECT_FALSE(D->SetOpenActionDestinationFull(Page, 100, 2, 0, 0, 0, 0));
    }
    EXPECT_EQ(OpenActionD(*D), "[ 3 0 R /Fit ]");
}

TEST(Destinations, CreateDestinationByType) {
    struct Case {
        int32_t Type;
        const char* Expected;
    } Cases[] = {
        {1, "[ 3 0 R /XYZ 10 20 1.5 ]"}, {2, "[ 3 0 R /Fit ]"},
        {3, "[ 3 0 R /FitH 20 ]"},       {4, "[ 3 0 R /FitV 10 ]"},
        {5, "[ 3 0 R /FitR 10 40 30 20 ]"},  // left bottom right top
        {6, "[ 3 0 R /FitB ]"},          {7, "[ 3 0 R /FitBH 20 ]"},
        {8, "[ 3 0 R /FitBV 10 ]"},      {9, "[ 3 0 R ]"},
        {0, "[ 3 0 R ]"},
    };
    auto D = DestDoc({0});
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Type);
        TPDFIndRef* R = D->Structure()->NewIndirectRef(3, 0);
        TPDFArray* A = D->CreateDestination(R, 150, C.Type, 10, 20, 30, 40, false);
        EXPECT_EQ(A->Output(), C.Expected);
        EXPECT_FALSE(A->IsIndirect());
    }
    TPDFArray* Numbered = D->CreateDestination(D->Structure()->NewNumeric(4), 100, 2, 0, 0, 0, 0, true);
    EXPECT_EQ(Numbered->Output(), "[ 4 /Fit ]");
    EXPECT_TRUE(Numbered->IsIndirect());
}

TEST(Destinations, NamedDestinationsRepointAndLookUp) {
    auto D = DestDoc({0, 0});
    TPDFStructure* S = D->Structure();
    TPDFArray* First = D->CreateDestination(S->NewIndirectRef(3, 0), 0, 2, 0, 0, 0, 0, false);
    EXPECT_FALSE(D->NewNamedDestination("a", nullptr));
    ASSERT_TRUE(D->NewNamedDestination("a", First));
    EXPECT_TRUE(First->IsIndirect());  // stored behind a reference
    EXPECT_EQ(D->GetNamedDestination("a"), First);
    EXPECT_EQ(D->GetDestName(First), "a");

    TPDFArray* Second = D->CreateDestination(S->NewIndirectRef(4, 0), 0, 2, 0, 0, 0, 0, false);
    EXPECT_FALSE(D->NewNamedDestination("a", Second));  // re-pointed, reported False
    EXPECT_EQ(D->GetNamedDestination("a"), Second);
    EXPECT_EQ(D->GetDestName(Second), "a");
    EXPECT_EQ(D->GetDestName(First), "");
    EXPECT_EQ(D->GetNamedDestination("b"), nullptr);
}

TEST(Destinations, CatalogDestsPreferredOverTheNameTree) {
    auto D = DestDoc({0, 0}, "/Dests << /x [4 0 R /Fit] >> /Names << /Dests 20 0 R >>",
                     {"<< /Names [(x) 21 0 R (y) 22 0 R] >>", "[3 0 R /Fit]",
                      "<< /D [3 0 R /FitH 5] >>"});
    TPDFObject* X = D->GetNamedDestination("x");
    ASSERT_NE(X, nullptr);
    EXPECT_EQ(X->Output(), "[ 4 0 R /Fit ]");
    TPDFObject* Y = D->GetNamedDestination("y");
    ASSERT_NE(Y, nullptr);
    EXPECT_EQ(Y->Output(), "<<\n/D [ 3 0 R /FitH 5 ]\n>>\n");
}

TEST(Destinations, OpenActionReadBack) {
    struct Case {
        const char* Name;
        const char* OpenAction;
        const char* Expected;
    } Cases[] = {
        {"array", "/OpenAction [3 0 R /Fit]", "[ 3 0 R /Fit ]"},
        {"go-to", "/OpenAction << /S /GoTo /D [3 0 R /Fit] >>", "[ 3 0 R /Fit ]"},
        {"script", "/OpenAction << /Type /Action /S /JavaScript /JS (x) >>", "nil"},
        {"foreign type", "/OpenAction << /Type /Annot /S /GoTo /D [3 0 R /Fit] >>", "nil"},
        {"named destination", "/OpenAction << /S /GoTo /D (x) >>", "nil"},
        {"none", "", "nil"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto D = DestDoc({0}, C.OpenAction);
        EXPECT_EQ(OpenActionD(*D), C.Expected);
    }
}

TEST(Destinations, OpenActionMenuAndRemoval) {
    auto D = DestDoc({0}, "/OpenAction [3 0 R /Fit]");
    ASSERT_TRUE(D->SetOpenActionMenu("NextPage"));
    TPDFObject* OA = D->GetRootDict()->FindValueByKeyName("OpenAction", true);
    ASSERT_NE(OA, nullptr);
    EXPECT_EQ(OA->Output(), "<<\n/Type /Action\n/S /Named\n/N /NextPage\n>>\n");
    EXPECT_TRUE(D->RemoveOpenAction());
    EXPECT_EQ(D->GetRootDict()->FindValueByKeyName("OpenAction", true), nullptr);
    EXPECT_TRUE(D->RemoveOpenAction());
}

TEST(Destinations, PageActionMenuReplacesAA) {
    auto D = DestDoc({0});
    TPDFDictionary* Page = D->PageTree()->GetPage(1);
    ASSERT_NE(Page, nullptr);
    D->PageTree()->SetPage(1);
    Page->Add("AA", D->Structure()->Decode("<< /C << /S /Named /N /FirstPage >> >>"));
    ASSERT_TRUE(D->SetPageActionMenu("LastPage"));
    TPDFObject* AA = Page->FindValueByKeyName("AA", true);
    ASSERT_NE(AA, nullptr);
    EXPECT_EQ(AA->Output(), "<<\n/O <<\n/S /Named\n/N /LastPage\n>>\n>>\n");
}

TEST(Destinations, AnnotationDestinations) {
    struct Case {
        const char* Name;
        const char* Annot;
        const char* Expected;
    } Cases[] = {
        {"explicit", "<< /Subtype /Link /Dest [3 0 R /Fit] >>", "[ 3 0 R /Fit ]"},
        {"named, dictionary with D", "<< /Subtype /Link /Dest (d) >>", "[ 3 0 R /FitH 7 ]"},
        {"named, array", "<< /Subtype /Link /Dest (a) >>", "[ 3 0 R /Fit ]"},
        {"unknown name", "<< /Subtype /Link /Dest (zz) >>", "nil"},
        {"a name object is not resolved", "<< /Subtype /Link /Dest /a >>", "nil"},
        {"go-to action", "<< /Subtype /Link /A << /S /GoTo /D [3 0 R /Fit] >> >>",
         "[ 3 0 R /Fit ]"},
        {"remote go-to", "<< /Subtype /Link /A << /S /GoToR /F (x.pdf) /D [0 /Fit] >> >>",
         "[ 0 /Fit ]"},
        {"URI action", "<< /Subtype /Link /A << /S /URI /URI (http://x) >> >>", "nil"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto D = DestDoc({0}, "/Names << /Dests 20 0 R >>",
                         {"<< /Names [(a) 21 0 R (d) 22 0 R] >>", "[3 0 R /Fit]",
                          "<< /D [3 0 R /FitH 7] >>", C.Annot});
        TPDFArray* A = D->GetAnnotDest(D->Structure()->NewIndirectRef(23, 0));
        EXPECT_EQ(A ? A->Output() : "nil", C.Expected);
    }
}

TEST(Destinations, OutlineDestAndAction) {
    auto D = DestDoc({0}, "", {"<< /Dest 21 0 R /A << /S /URI /URI (u) >> >>", "[3 0 R /Fit]",
                               "<< /A 23 0 R >>", "<< /S /URI /URI (v) >>", "<< /A [1] >>"});
    TPDFStructure* S = D->Structure();
    TPDFObject* Dest = D->GetOutlineDest(S->NewIndirectRef(20, 0));
    ASSERT_NE(Dest, nullptr);
    EXPECT_EQ(Dest->Output(), "[ 3 0 R /Fit ]");
    ASSERT_NE(D->GetOutlineAction(S->NewIndirectRef(22, 0)), nullptr);
    EXPECT_EQ(D->GetOutlineAction(S->NewIndirectRef(24, 0)), nullptr);
    EXPECT_EQ(D->GetOutlineDest(S->NewIndirectRef(22, 0)), nullptr);
    EXPECT_EQ(D->GetOutlineDest(nullptr), nullptr);
    EXPECT_EQ(D->GetOutlineDest(S->NewIndirectRef(99, 0)), nullptr);
}

TEST(Destinations, AnnotationOfTheBoundArray) {
    auto D = DestDoc({0}, "", {"[21 0 R << /Dest (n) >> 5 22 0 R]",
                               "<< /Dest [3 0 R /Fit] /A 23 0 R >>", "<< /A [1] >>",
                               "<< /S /URI /URI (u) >>"});
    TPDFAnnotsBase Annots;
    Annots.Attach(ObjAs<TPDFArray>(D->Structure()->NewIndirectRef(20, 0)->Obj()));
    ASSERT_NE(Annots.Annots(), nullptr);
    EXPECT_EQ(Annots.GetAnnotDict(-1), nullptr);
    EXPECT_EQ(Annots.GetAnnotDict(2), nullptr);  // a number
    EXPECT_EQ(Annots.GetAnnotDict(4), nullptr);
    ASSERT_NE(Annots.GetAnnotDest(0), nullptr);
    EXPECT_EQ(Annots.GetAnnotDest(0)->Output(), "[ 3 0 R /Fit ]");
    EXPECT_EQ(Annots.GetAnnotDest(1)->Output(), "(n)");
    ASSERT_NE(Annots.GetAnnotAction(0), nullptr);
    EXPECT_EQ(Annots.GetAnnotAction(0)->StringValue("URI"), "u");
    EXPECT_EQ(Annots.GetAnnotAction(1), nullptr);
    EXPECT_EQ(Annots.GetAnnotAction(3), nullptr);  // /A is no dictionary
    Annots.Clear();
    EXPECT_EQ(Annots.GetAnnotDict(0), nullptr);
}

TEST(Destinations, FilespecForms) {
    auto D = DestDoc({0});
    TPDFStructure* S = D->Structure();
    auto* Dict = ObjAs<TPDFDictionary>(S->Decode("<< /FS /URL /F (old) /UF (old) >>"));
    TVPLFileSpec Full(Dict);
    EXPECT_TRUE(Full.ValidFileSpec());
    EXPECT_FALSE(Full.IsSimpleFileSpec());
    EXPECT_EQ(Full.GetFileSystem(), "URL");
    Full.SetURL(u"http://a/é一");
    EXPECT_EQ(Dict->Output(), "<<\n/FS /URL\n/F (http://a/\351?)\n>>\n");
    EXPECT_EQ(Full.GetURL(), u"http://a/é?");

    auto* Empty = S->NewDictionary();
    TVPLFileSpec New(Empty);
    New.SetURL(u"x");
    EXPECT_EQ(Empty->Output(), "<<\n/FS /URL\n/F (x)\n>>\n");

    TPDFString* Str = S->NewString("a.pdf", smLiteral);
    TVPLFileSpec Simple(Str);
    EXPECT_TRUE(Simple.IsSimpleFileSpec());
    EXPECT_EQ(Simple.GetFileSystem(), "");
    Simple.SetFileSystem("URL");
    Simple.SetURL(u"b.pdf");
    EXPECT_EQ(Str->AsString(), "b.pdf");
    EXPECT_EQ(Simple.GetURL(), u"b.pdf");

    TVPLFileSpec Number(S->NewNumeric(3));
    EXPECT_FALSE(Number.ValidFileSpec());
    EXPECT_EQ(Number.GetURL(), u"");
    Number.SetURL(u"x");
    Number.SetFileSystem("URL");
    EXPECT_EQ(Number.GetFileSystem(), "");
}

}  // namespace
