#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/Objects.h"
#include "core/Rectangle.h"
#include "core/Structure.h"
#include "direct/SmartDocument.h"
#include "tests/direct/DAFiles.h"
#include "tests/direct/DAPageFiles.h"
#include "tests/support/TestSupport.h"

using namespace velmo;
using namespace datest;

namespace {

// /Count of each Pages node of the tree file: 2, 3, 4, 5.
std::vector<int> NodeCounts(DAOpened& O) {
    std::vector<int> out;
    for (int32_t n : {2, 3, 4, 5}) {
        TPDFStructure s;
        auto* d = ObjAs<TPDFDictionary>(O.Reader->GetObject(n, &s));
        out.push_back(d ? d->IntValue("Count", -1) : -1);
    }
    return out;
}

std::vector<int32_t> PageObjs(std::initializer_list<int> Pages) {
    std::vector<int32_t> out;
    for (int k : Pages) out.push_back(PageObj(k));
    return out;
}

TEST(DADocument, NewPagesGoToTheRootOfADeepTree) {
    DAOpened o(TreeFile());
    ASSERT_EQ(o->PageCount(), 10);
    o->NewPages(3);
    EXPECT_EQ(o->PageCount(), 13);
    TPDFIndRef* last = o->NewPage();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->ObjNum, 31);
    EXPECT_EQ(o->PageCount(), 14);
    o->NewPages(0);
    o->NewPages(-2);
    EXPECT_EQ(o->PageCount(), 14);

    DAOpened back(Appended(o));
    EXPECT_EQ(back->PageCount(), 14);
    EXPECT_EQ(StoredText(back, 2),
              "<< /Type /Pages /Kids [3 0 R 4 0 R 28 0 R 29 0 R 30 0 R 31 0 R] /Count 14 "
              "/MediaBox [0 0 500 700] >>");
    EXPECT_EQ(StoredText(back, 28),
              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << >> >>");
    std::vector<int32_t> order = PageObjs({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    for (int32_t n : {28, 29, 30, 31}) order.push_back(n);
    EXPECT_EQ(PageOrder(*back.Doc), order);
    // The intermediate nodes are untouched.
    EXPECT_EQ(NodeCounts(back), (std::vector<int>{14, 5, 5, 2}));
}

TEST(DADocument, NewPageNeedsRootKids) {
    DAOpened o(ClassicFile({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Count 0 >>"}));
    EXPECT_EQ(o->NewPage(), nullptr);
    EXPECT_EQ(o.Doc->ChangedCount(), 0);
}

TEST(DADocument, HidePageTwoLevelsDeep) {
    DAOpened o(TreeFile());
    EXPECT_TRUE(o->HidePage(o->FindPage(1)));
    DAOpened back(Appended(o));
    EXPECT_EQ(NodeCounts(back), (std::vector<int>{9, 4, 5, 1}));
    EXPECT_EQ(PageOrder(*back.Doc), PageObjs({2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // The page object itself stays as it was.
    EXPECT_EQ(StoredText(back, PageObj(1)), "<< /Type /Page /Parent 5 0 R /Contents 16 0 R >>");
}

// A page its parent does not list, or without a parent, changes nothing.
TEST(DADocument, HidePageOfAnUnlistedPage) {
    std::vector<std::string> b = TreeBodies();
    b.push_back("<< /Type /Page /Parent 4 0 R >>");  // 28: claims a parent that does not list it
    b.push_back("<< /Type /Page >>");                // 29: no parent
    DAOpened o(TreeFile(b));
    for (int32_t n : {28, 29}) {
        TPDFStructure s;
        TPDFIndRef* r = s.NewIndirectRef(n, 0);
        EXPECT_FALSE(o->HidePage(r)) << n;
    }
    EXPECT_EQ(o.Doc->ChangedCount(), 0);
    EXPECT_EQ(o->PageCount(), 10);
}

TEST(DADocument, MovePage) {
    struct Case {
        const char* Name;
        int Page, Target;
        bool Before;
        std::vector<int> Order;   // pages by their old numbers
        std::vector<int> Counts;  // of nodes 2, 3, 4, 5
    };
    const Case cases[] = {
        {"deep page after the last", 1, 10, false, {2, 3, 4, 5, 6, 7, 8, 9, 10, 1}, {10, 4, 6, 1}},
        {"deep page before the last", 1, 10, true, {2, 3, 4, 5, 6, 7, 8, 9, 1, 10}, {10, 4, 6, 1}},
        {"last page before the first", 10, 1, true, {10, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 6, 4, 3}},
        {"within one parent", 8, 6, true, {1, 2, 3, 4, 5, 8, 6, 7, 9, 10}, {10, 5, 5, 2}},
        {"within one parent, after", 6, 8, false, {1, 2, 3, 4, 5, 7, 8, 6, 9, 10}, {10, 5, 5, 2}},
    };
    for (const Case& c : cases) {
        DAOpened o(TreeFile());
        TPDFStructure s;
        TPDFIndRef* page = s.NewIndirectRef(PageObj(c.Page), 0);
        TPDFIndRef* target = s.NewIndirectRef(PageObj(c.Target), 0);
        EXPECT_TRUE(o->MovePage(page, target, c.Before)) << c.Name;
        DAOpened back(Appended(o));
        std::vector<int32_t> order;
        for (int k : c.Order) order.push_back(PageObj(k));
        EXPECT_EQ(PageOrder(*back.Doc), order) << c.Name;
        EXPECT_EQ(NodeCounts(back), c.Counts) << c.Name;
        TPDFStructure t;
        auto* moved = ObjAs<TPDFDictionary>(back.Reader->GetObject(PageObj(c.Page), &t));
        auto* targetDict = ObjAs<TPDFDictionary>(back.Reader->GetObject(PageObj(c.Target), &t));
        ASSERT_TRUE(moved && targetDict) << c.Name;
        EXPECT_EQ(Flat(moved->FindValueByKeyName("Parent", false)),
                  Flat(targetDict->FindValueByKeyName("Parent", false)))
            << c.Name;
    }
}

// A move that cannot complete changes nothing and answers false: the target
// or the page not listed by its parent, the page its own target, or a Pages
// node moved below itself.
TEST(DADocument, MovePageCheckedFirst) {
    std::vector<std::string> b = TreeBodies();
    b.push_back("<< /Type /Page /Parent 4 0 R >>");  // 28: not among 4's kids
    const struct {
        const char* Name;
        int32_t Page, Target;
    } cases[] = {
        {"target not listed", PageObj(1), 28},          {"page not listed", 28, PageObj(1)},
        {"page is the target", PageObj(3), PageObj(3)}, {"target not a page", PageObj(3), 999},
        {"node below itself", 5, PageObj(1)},
    };
    for (const auto& c : cases) {
        DAOpened o(TreeFile(b));
        TPDFStructure s;
        EXPECT_FALSE(o->MovePage(s.NewIndirectRef(c.Page, 0), s.NewIndirectRef(c.Target, 0), true))
            << c.Name;
        EXPECT_EQ(o.Doc->ChangedCount(), 0) << c.Name;
        EXPECT_EQ(PageOrder(*o.Doc), PageObjs({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})) << c.Name;
    }
}

// Counts climb to the root once each even when /Parent links form a cycle,
// and a count held in an object of its own is saved with it.
TEST(DADocument, AdjustPageCountStopsAtCycles) {
    std::vector<std::string> b = TreeBodies();
    b[1] = "<< /Type /Pages /Parent 5 0 R /Kids [3 0 R 4 0 R] /Count 28 0 R >>";
    b.push_back("10");  // 28
    DAOpened o(TreeFile(b));
    TPDFStructure s;
    o->AdjustPageCount(s.NewIndirectRef(5, 0), -1);
    DAOpened back(Appended(o));
    EXPECT_EQ(StoredText(back, 28), "9");
    TPDFStructure t;
    EXPECT_EQ(ObjAs<TPDFDictionary>(back.Reader->GetObject(3, &t))->IntValue("Count", 0), 4);
    EXPECT_EQ(ObjAs<TPDFDictionary>(back.Reader->GetObject(5, &t))->IntValue("Count", 0), 1);
}

TEST(DADocument, SetPageSizeOnAnInheritedBox) {
    DAOpened o(TreeFile());
    TPDFIndRef* p = o->FindPage(1);
    EXPECT_EQ(o->GetPageBox(p, 1, pdWidth), 500);
    o->SetPageSize(p, 595, 842);
    EXPECT_EQ(o->GetPageBox(p, 1, pdWidth), 595);
    EXPECT_EQ(o->GetPageBox(p, 2, pdHeight), 842);
    DAOpened back(Appended(o));
    EXPECT_EQ(StoredText(back, PageObj(1)),
              "<< /Type /Page /Parent 5 0 R /Contents 16 0 R /MediaBox [0 0 595 842] "
              "/CropBox [0 0 595 842] >>");
    // The root's box, which the other pages inherit, is unchanged.
    TPDFStructure s;
    EXPECT_EQ(Flat(ObjAs<TPDFDictionary>(back.Reader->GetObject(2, &s))
                       ->FindValueByKeyName("MediaBox", false)),
              "[0 0 500 700]");
    EXPECT_EQ(back->GetPageBox(back->FindPage(2), 1, pdWidth), 500);
}

// A box held in an object of its own is changed there; a box that is not
// four numbers is refilled.
TEST(DADocument, SetPageBoxForms) {
    std::vector<std::string> b = TreeBodies();
    b[PageObj(1) - 1] = "<< /Type /Page /Parent 5 0 R /MediaBox 28 0 R /CropBox [0 0 1] >>";
    b.push_back("[0 0 300 300]");  // 28
    DAOpened o(TreeFile(b));
    TPDFIndRef* p = o->FindPage(1);
    o->SetPageSize(p, 200, 100);
    DAOpened back(Appended(o));
    EXPECT_EQ(StoredText(back, 28), "[0 0 200 100]");
    EXPECT_EQ(StoredText(back, PageObj(1)),
              "<< /Type /Page /Parent 5 0 R /MediaBox 28 0 R /CropBox [0 0 200 100] >>");
}

TEST(DADocument, PageBoxesStoredAsGivenReadNormalised) {
    DAOpened o(TreeFile());
    TPDFIndRef* p = o->FindPage(4);
    o->SetPageBox(p, 3, 10, 20, 5, 8);
    EXPECT_TRUE(o->HasPageBox(p, 3));
    EXPECT_FALSE(o->HasPageBox(p, 1));  // inherited only
    EXPECT_FALSE(o->HasPageBox(p, 6));
    const struct {
        int Box;
        TPDFDimension D;
        double Want;
    } reads[] = {
        {3, pdLeft, 5},    {3, pdRight, 10},  {3, pdBottom, 8},   {3, pdTop, 20},
        {3, pdWidth, 5},   {3, pdHeight, 12}, {4, pdWidth, 500},  {5, pdHeight, 700},
        {2, pdWidth, 500}, {0, pdWidth, 500}, {9, pdHeight, 700},
    };
    for (const auto& r : reads)
        EXPECT_EQ(o->GetPageBox(p, r.Box, r.D), r.Want) << r.Box << " " << r.D;
    o->SetPageBox(p, 0, 1, 2, 3, 4);
    o->SetPageBox(p, 6, 1, 2, 3, 4);
    DAOpened back(Appended(o));
    EXPECT_EQ(StoredText(back, PageObj(4)),
              "<< /Type /Page /Parent 3 0 R /Contents 19 0 R /BleedBox [10 20 5 8] >>");
}

TEST(DADocument, PageRotation) {
    std::vector<std::string> b = TreeBodies();
    b[PageObj(2) - 1] = "<< /Type /Page /Parent 5 0 R /Rotate 28 0 R >>";
    b.push_back("0");  // 28
    DAOpened o(TreeFile(b));
    EXPECT_TRUE(o->SetPageRotation(o->FindPage(1), 90, 0));
    EXPECT_TRUE(o->SetPageRotation(o->FindPage(2), 270, 0));
    TPDFStructure s;
    EXPECT_FALSE(o->SetPageRotation(s.NewIndirectRef(999, 0), 90, 0));
    DAOpened back(Appended(o));
    EXPECT_EQ(back->GetPageRotation(back->FindPage(1)), 90);
    EXPECT_EQ(back->GetPageRotation(back->FindPage(2)), 270);
    EXPECT_EQ(StoredText(back, 28), "270");
}

// Each call on a fresh page whose /Contents is one stream: the call makes it
// a one-item array.
TEST(DADocument, SingleIndirectContentStream) {
    {
        DAOpened o(TreeFile());
        TPDFIndRef* p = o->FindPage(3);
        EXPECT_EQ(o->ContentStreamCount(p), 1);
        EXPECT_EQ(Flat(o->GetRefDict(p)->FindValueByKeyName("Contents", false)), "[18 0 R]");
        DAOpened back(Appended(o));
        EXPECT_EQ(StoredText(back, PageObj(3)),
                  "<< /Type /Page /Parent 3 0 R /Contents [18 0 R] >>");
    }
    {
        DAOpened o(TreeFile());
        EXPECT_TRUE(o->SetContentStream(o->FindPage(3), 1, "1 w"));
        DAOpened back(Appended(o));
        EXPECT_EQ(back->GetPageContents(back->FindPage(3), nullptr), "1 w");
        EXPECT_EQ(StoredText(back, PageObj(3)),
                  "<< /Type /Page /Parent 3 0 R /Contents [18 0 R] >>");
    }
    {
        DAOpened o(TreeFile());
        EXPECT_FALSE(o->SetContentStream(o->FindPage(3), 2, "2 w"));
        DAOpened back(Appended(o));
        EXPECT_EQ(back->GetPageContents(back->FindPage(3), nullptr), "(page 3) Tj");
        EXPECT_EQ(StoredText(back, PageObj(3)),
                  "<< /Type /Page /Parent 3 0 R /Contents [18 0 R] >>");
    }
}

// Streams are joined with one blank, so that "ET" and "q" stay two tokens;
// a direct item of the array is no stream of the file and is skipped.
TEST(DADocument, JoinedContentsWithOneBlank) {
    std::vector<std::string> b = TreeBodies();
    b[PageObj(1) - 1] = "<< /Type /Page /Parent 5 0 R /Contents [16 0 R 17 0 R (x) 28 0 R] >>";
    b[ContentObj(1) - 1] = StreamBody("", "BT (a) Tj ET");
    b[ContentObj(2) - 1] = StreamBody("/Filter /ASCIIHexDecode", "7120512>");  // "q Q"
    b.push_back(StreamBody("", ""));                                           // 28
    DAOpened o(TreeFile(b));
    TPDFIndRef* p = o->FindPage(1);
    EXPECT_EQ(o->GetPageContents(p, nullptr), "BT (a) Tj ET q Q  ");
    EXPECT_EQ(o->GetEncodedPageContents(p, nullptr), "BT (a) Tj ET7120512>");
    EXPECT_EQ(o->GetPageContents(o->FindPage(3), nullptr), "(page 3) Tj");
    TPDFStructure s;
    EXPECT_EQ(o->GetPageContents(s.NewIndirectRef(999, 0), nullptr), "");
    // Read-only: nothing recorded.
    EXPECT_EQ(o.Doc->ChangedCount(), 0);
}

TEST(DADocument, Layers) {
    std::vector<std::string> b = TreeBodies();
    b[PageObj(1) - 1] = "<< /Type /Page /Parent 5 0 R >>";                   // none
    b[PageObj(2) - 1] = "<< /Type /Page /Parent 5 0 R /Contents 28 0 R >>";  // indirect array
    b[PageObj(3) - 1] = "<< /Type /Page /Parent 3 0 R /Contents [18 0 R 19 0 R] >>";  // direct
    b[PageObj(4) - 1] = "<< /Type /Page /Parent 3 0 R /Contents 5 >>";                // neither
    b.push_back("[17 0 R 20 0 R]");                                                   // 28
    DAOpened o(TreeFile(b));
    TPDFIndRef* none = o->FindPage(1);
    TPDFIndRef* indirect = o->FindPage(2);
    TPDFIndRef* direct = o->FindPage(3);
    TPDFIndRef* other = o->FindPage(4);
    TPDFIndRef* single = o->FindPage(5);

    EXPECT_EQ(o->ContentStreamCount(indirect), 2);
    EXPECT_EQ(o->ContentStreamCount(direct), 2);
    EXPECT_EQ(o->ContentStreamCount(other), 0);
    EXPECT_EQ(o->NewLayer(other), 0);
    EXPECT_FALSE(o->MoveLayer(other, 1, 2));
    EXPECT_FALSE(o->SetContentStream(other, 1, "x"));

    EXPECT_EQ(o->NewLayer(none), 1);      // 29
    EXPECT_EQ(o->NewLayer(indirect), 1);  // 30
    EXPECT_EQ(o->NewLayer(direct), 1);    // 31
    EXPECT_EQ(o->NewLayer(single), 1);    // 32
    EXPECT_TRUE(o->MoveLayer(indirect, 3, 1));
    EXPECT_TRUE(o->MoveLayer(direct, 1, 9));  // outside: nothing moves
    EXPECT_TRUE(o->MoveLayer(direct, INT32_MIN, INT32_MAX));
    EXPECT_TRUE(o->SetContentStream(direct, INT32_MIN, "x"));
    EXPECT_FALSE(o->SetContentStream(indirect, INT32_MIN, "x"));
    EXPECT_TRUE(o->SetContentStream(direct, 3, "3 w"));
    EXPECT_TRUE(o->SetContentStream(direct, 7, "7 w"));  // a direct array answers true
    EXPECT_TRUE(o->SetContentStream(indirect, 1, "1 w"));
    EXPECT_FALSE(o->SetContentStream(indirect, 4, "4 w"));
    o->ClearContents(single);

    DAOpened back(Appended(o));
    EXPECT_EQ(StoredText(back, PageObj(1)), "<< /Type /Page /Parent 5 0 R /Contents [29 0 R] >>");
    EXPECT_EQ(StoredText(back, 28), "[30 0 R 17 0 R 20 0 R]");
    EXPECT_EQ(StoredText(back, PageObj(3)),
              "<< /Type /Page /Parent 3 0 R /Contents [18 0 R 19 0 R 31 0 R] >>");
    EXPECT_EQ(StoredText(back, PageObj(5)),
              "<< /Type /Page /Parent 3 0 R /Contents [20 0 R 32 0 R] >>");
    // Stream 20 is page 5's and page 2's: emptied with page 5.
    EXPECT_EQ(back->GetPageContents(back->FindPage(2), nullptr), "1 w (page 2) Tj ");
    EXPECT_EQ(back->GetPageContents(back->FindPage(3), nullptr), "(page 3) Tj (page 4) Tj 3 w");
    EXPECT_EQ(back->GetPageContents(back->FindPage(5), nullptr), " ");
}

// FixPages writes the inherited boxes into the pages that lack them and
// records those; an inherited /Rotate alone is added in memory only.
TEST(DADocument, FixPagesPushesBoxesDown) {
    std::vector<std::string> b = TreeBodies();
    b[4] = "<< /Type /Pages /Parent 3 0 R /Kids [6 0 R 7 0 R] /Count 2 /Rotate 90 >>";
    b[PageObj(1) - 1] = "<< /Type /Page /Parent 5 0 R /MediaBox [0 0 10 10] /CropBox [1 1 9 9] >>";
    DAOpened o(TreeFile(b));
    o->FixPages();
    TPDFIndRef* p1 = o->FindPage(1);
    EXPECT_EQ(Flat(o->GetRefDict(p1)->FindValueByKeyName("Rotate", false)), "90");
    EXPECT_FALSE(o.Doc->IsChanged(PageObj(1)));
    for (int k = 2; k <= 10; ++k) EXPECT_TRUE(o.Doc->IsChanged(PageObj(k))) << k;
    // Each page has a box of its own: setting one leaves the others.
    TPDFIndRef* p4 = o->FindPage(4);
    o->SetPageBox(p4, 2, 1, 2, 3, 4);
    DAOpened back(Appended(o));
    EXPECT_EQ(StoredText(back, PageObj(4)),
              "<< /Type /Page /Parent 3 0 R /Contents 19 0 R /MediaBox [0 0 500 700] "
              "/CropBox [1 2 3 4] /Rotate 0 >>");
    EXPECT_EQ(StoredText(back, PageObj(2)),
              "<< /Type /Page /Parent 5 0 R /Contents 17 0 R /MediaBox [0 0 500 700] "
              "/CropBox [0 0 500 700] /Rotate 90 >>");
    EXPECT_EQ(back->GetPageBox(back->FindPage(5), 2, pdWidth), 500);
}

TEST(DADocument, AnnotationCountAndFingerprint) {
    std::vector<std::string> b = TreeBodies();
    b[PageObj(1) - 1] = "<< /Type /Page /Parent 5 0 R /Contents 16 0 R /Annots [28 0 R 28 0 R] >>";
    b.push_back("<< /Type /Annot /Subtype /Text /Rect [0 0 1 1] >>");  // 28
    DAOpened o(TreeFile(b));
    EXPECT_EQ(o->GetAnnotationCount(o->FindPage(1)), 2);
    EXPECT_EQ(o->GetAnnotationCount(o->FindPage(2)), 0);
    const std::string h1 = o->GetPageDXPageHash1(o->FindPage(1));
    const std::string h2 = o->GetPageDXPageHash1(o->FindPage(2));
    EXPECT_EQ(h1.size(), 32u);
    EXPECT_EQ(h1.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_NE(h1, h2);
    EXPECT_EQ(h1, o->GetPageDXPageHash1(o->FindPage(1)));
}

// The update after a run of page operations is a sound file for qpdf, with
// the page count the document reports.
TEST(DADocument, UpdateAfterPageOperationsPassesQpdf) {
    VPL_REQUIRE_TOOL("qpdf");
    DAOpened o(TreeFile());
    o->NewPages(2);
    EXPECT_TRUE(o->HidePage(o->FindPage(3)));
    TPDFStructure s;
    EXPECT_TRUE(
        o->MovePage(s.NewIndirectRef(PageObj(1), 0), s.NewIndirectRef(PageObj(10), 0), false));
    o->SetPageSize(o->FindPage(2), 300, 400);
    o->SetPageBox(o->FindPage(2), 3, 1, 2, 3, 4);
    EXPECT_TRUE(o->SetPageRotation(o->FindPage(4), 90, 0));
    EXPECT_EQ(o->NewLayer(o->FindPage(5)), 1);
    EXPECT_TRUE(o->SetContentStream(o->FindPage(5), 2, "0 0 m 10 10 l S"));
    o->FixPages();
    vpltest::TempDir dir;
    vpltest::WriteFile(dir / "upd.pdf", Appended(o));
    const auto check = vpltest::RunCommand({"qpdf", "--check", (dir / "upd.pdf").string()});
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    const auto pages = vpltest::RunCommand({"qpdf", "--show-npages", (dir / "upd.pdf").string()});
    EXPECT_EQ(pages.out, "11\n");
}

}  // namespace
