// Destinations and actions of outline items, on small documents made in code.
#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "document/Document.h"
#include "tests/document/DocTestSupport.h"
#include "tests/document/PdfBuilder.h"

using namespace velmo;

namespace {

// Catalog 1, pages 2, three pages 3, 4, 5; items (or other objects) from 10.
std::unique_ptr<TPDFDocument> TargetDoc(const std::vector<std::string>& Objects) {
    vpltest::PdfBuilder b;
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 10 0 R >>");
    b.Obj(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>");
    for (int p = 3; p <= 5; ++p) b.Obj(p, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    for (size_t i = 0; i < Objects.size(); ++i) b.Obj(10 + static_cast<int>(i), Objects[i]);
    b.StartXRef(b.Table("/Root 1 0 R"));
    return vpltest::LoadText(b.data);
}

const std::vector<std::string> kItem = {"<< /First 11 0 R /Last 11 0 R /Count 1 >>",
                                        "<< /Title (a) /Parent 10 0 R /A << /S /URI /URI (u) >> >>"};

std::string Entry(TPDFDocument& D, int Num, const char* Key) {
    auto* Item = ObjAs<TPDFDictionary>(D.Structure()->NewIndirectRef(Num, 0)->Obj());
    TPDFObject* V = Item ? Item->FindValueByKeyName(Key, true) : nullptr;
    return V ? V->Output() : "nil";
}

TEST(OutlineTargets, DestinationSetters) {
    struct Case {
        int32_t Zoom;
        const char* Dest;
    } Cases[] = {
        {0, "[ 4 0 R /XYZ 0 300 0 ]"},
        {1601, "[ 4 0 R /XYZ 0 300 16.01 ]"},  // never the page alone
        {-1, "[ 4 0 R /Fit ]"},
        {-2, "[ 4 0 R /FitH 300 ]"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Zoom);
        auto D = TargetDoc(kItem);
        TPDFIndRef* R = D->Structure()->NewIndirectRef(11, 0);
        EXPECT_TRUE(D->SetOutlineDest(R, 2, 300, C.Zoom));
        EXPECT_EQ(Entry(*D, 11, "Dest"), C.Dest);
        EXPECT_EQ(Entry(*D, 11, "A"), "nil");
    }
    auto D = TargetDoc(kItem);
    TPDFIndRef* R = D->Structure()->NewIndirectRef(11, 0);
    const std::string Before = Entry(*D, 11, "A");
    // A page that does not exist leaves the item as it was.
    for (int32_t Page : {0, 4}) {
        EXPECT_FALSE(D->SetOutlineDest(R, Page, 300, 100));
        EXPECT_FALSE(D->SetOutlineDestFull(R, Page, 100, 2, 0, 0, 0, 0));
    }
    EXPECT_EQ(Entry(*D, 11, "Dest"), "nil");
    EXPECT_EQ(Entry(*D, 11, "A"), Before);
    EXPECT_FALSE(D->SetOutlineDest(nullptr, 1, 0, 0));
    EXPECT_TRUE(D->SetOutlineDestFull(R, 3, 100, 5, 1, 2, 3, 4));
    EXPECT_EQ(Entry(*D, 11, "Dest"), "[ 5 0 R /FitR 1 4 3 2 ]");
    EXPECT_EQ(D->GetOutlinePage(R), 3);
}

TEST(OutlineTargets, NamedDestinationKeepsTheAction) {
    auto D = TargetDoc(kItem);
    TPDFIndRef* R = D->Structure()->NewIndirectRef(11, 0);
    D->SetOutlineNamedDest(R, "chap1");
    EXPECT_EQ(Entry(*D, 11, "Dest"), "(chap1)");
    EXPECT_EQ(D->GetOutlineWebLink(R), "u");
}

TEST(OutlineTargets, Actions) {
    auto D = TargetDoc(kItem);
    TPDFIndRef* R = D->Structure()->NewIndirectRef(11, 0);
    // A script added to a URI action keeps the action's kind.
    D->SetOutlineJS(R, u"app.alert(1)");
    EXPECT_EQ(D->GetOutlineJS(R), u"app.alert(1)");
    auto* A = ObjAs<TPDFDictionary>(ObjAs<TPDFDictionary>(R->Obj())->FindValueByKeyName("A", true));
    ASSERT_NE(A, nullptr);
    EXPECT_EQ(A->FindValueByKeyName("S", false)->Output(), "/URI");

    D->SetOutlineWebLink(R, "http://x");
    EXPECT_EQ(D->GetOutlineWebLink(R), "http://x");
    D->SetOutlineDest(R, 1, 0, 0);
    EXPECT_EQ(D->GetOutlineWebLink(R), "");

    struct FileCase {
        const char* Given;
        const char* Stored;
    } Files[] = {{"report.pdf", "report.pdf"}, {"C:\\a/b.pdf", "/C/a\\/b.pdf"},
                 {"C:\\Docs\\a.pdf", "/C/Docs/a.pdf"}, {"\\\\srv\\x.pdf", "//srv/x.pdf"}};
    for (const FileCase& F : Files) {
        SCOPED_TRACE(F.Given);
        D->SetOutlineOpenFile(R, F.Given);
        EXPECT_EQ(D->GetOutlineOpenFile(R), F.Stored);
        EXPECT_EQ(Entry(*D, 11, "Dest"), "nil");
    }
    D->SetOutlineRemoteDestination(R, "other.pdf", 4, 100, 1, 10, 20, 0, 0, true);
    auto* G = ObjAs<TPDFDictionary>(ObjAs<TPDFDictionary>(R->Obj())->FindValueByKeyName("A", true));
    ASSERT_NE(G, nullptr);
    EXPECT_EQ(G->FindValueByKeyName("S", false)->Output(), "/GoToR");
    EXPECT_EQ(G->FindValueByKeyName("D", false)->Output(), "[ 4 /XYZ 10 20 1 ]");
    EXPECT_EQ(G->FindValueByKeyName("NewWindow", false)->Output(), "true");
    EXPECT_EQ(D->GetOutlineOpenFile(R), "other.pdf");
    EXPECT_EQ(D->GetOutlinePage(R), 0);  // a remote go-to names no page here
}

TEST(OutlineTargets, ReadingActionChains) {
    auto D = TargetDoc({"<< /First 11 0 R >>",
                        "<< /Title (a) /A << /S /JavaScript /JS (x) /Next 12 0 R >> >>",
                        "<< /S /URI /URI (http://second) /Next 13 0 R >>",
                        "<< /S /Launch /F << /DOS (dos.exe) >> /Next 12 0 R >>"});
    TPDFIndRef* R = D->Structure()->NewIndirectRef(11, 0);
    EXPECT_EQ(D->GetOutlineWebLink(R), "http://second");
    EXPECT_EQ(D->GetOutlineOpenFile(R), "dos.exe");  // and the loop back ends
    EXPECT_EQ(D->GetOutlineJS(R), u"x");
}

TEST(OutlineTargets, OutlinePage) {
    struct Case {
        const char* Name;
        const char* Item;
        int32_t Page;
        const char* DestAfter;
    } Cases[] = {
        {"reference", "<< /Dest [4 0 R /Fit] >>", 2, "[ 4 0 R /Fit ]"},
        {"page index repaired", "<< /Dest [2 /Fit] >>", 3, "[ 5 0 R /Fit ]"},
        {"page index of no page", "<< /Dest [7 /Fit] >>", 8, "[ 7 /Fit ]"},
        {"go-to action", "<< /A << /S /GoTo /D [5 0 R /Fit] >> >>", 3, "nil"},
        {"named", "<< /Dest (n) >>", 0, "(n)"},
        {"empty array", "<< /Dest [] >>", 0, "[ ]"},
        {"none", "<< >>", 0, "nil"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto D = TargetDoc({"<< /First 11 0 R >>", C.Item});
        EXPECT_EQ(D->GetOutlinePage(D->Structure()->NewIndirectRef(11, 0)), C.Page);
        EXPECT_EQ(Entry(*D, 11, "Dest"), C.DestAfter);
    }
}

TEST(OutlineTargets, CloneActionOneLevelDeep) {
    auto D = TargetDoc({"<< /First 11 0 R >>", "<< /Title (a) /A 12 0 R >>",
                        "<< /S /JavaScript /JS (a) /Next 13 0 R >>", "<< /S /URI /URI (b) >>"});
    TPDFIndRef* R = D->Structure()->NewIndirectRef(11, 0);
    D->CloneOutlineAction(R);
    auto* Item = ObjAs<TPDFDictionary>(R->Obj());
    auto* ARef = ObjAs<TPDFIndRef>(Item->FindValueByKeyName("A", false));
    ASSERT_NE(ARef, nullptr);
    EXPECT_NE(ARef->ObjNum, 12);
    auto* A = ObjAs<TPDFDictionary>(ARef->Obj());
    auto* Next = ObjAs<TPDFIndRef>(A->FindValueByKeyName("Next", false));
    ASSERT_NE(Next, nullptr);
    EXPECT_NE(Next->ObjNum, 13);
    EXPECT_EQ(ObjAs<TPDFDictionary>(Next->Obj())->StringValue("URI"), "b");
    // The originals are untouched.
    auto* Original = ObjAs<TPDFDictionary>(D->Structure()->NewIndirectRef(12, 0)->Obj());
    EXPECT_EQ(Original->FindValueByKeyName("Next", false)->Output(), "13 0 R");
}

TEST(OutlineTargets, UnlinkFromDeletedPages) {
    struct Case {
        const char* Name;
        const char* Item;
        const char* Gone;  // key removed, "" for none
    } Cases[] = {
        {"destination on a deleted page", "<< /Dest [4 0 R /Fit] >>", "Dest"},
        {"destination on a kept page", "<< /Dest [3 0 R /Fit] >>", ""},
        {"go-to on a deleted page", "<< /A << /S /GoTo /D [5 0 R /Fit] >> >>", "A"},
        {"URI action", "<< /A << /S /URI /URI (u) >> >>", ""},
        {"named destination", "<< /Dest (n) >>", ""},
    };
    const std::unordered_set<int32_t> Deleted = {4, 5};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto D = TargetDoc({"<< /First 11 0 R >>", C.Item});
        D->UnlinkOutlineFromPageList(D->Structure()->NewIndirectRef(11, 0), Deleted);
        for (const char* Key : {"Dest", "A"}) {
            const bool Had = std::string(C.Item).find(std::string("/") + Key + " ") != std::string::npos;
            EXPECT_EQ(Entry(*D, 11, Key) != "nil", Had && std::string(C.Gone) != Key) << Key;
        }
    }
}

}  // namespace
