// Damaged files whose objects are all still there: every kind of damage
// loads with the pages the file holds, each page the right one, in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/Flate.h"
#include "document/Document.h"
#include "document/PageTree.h"
#include "tests/document/PdfBuilder.h"
#include "tests/support/EngineServices.h"

namespace velmo {
namespace {

using vpltest::PdfBuilder;

std::string Page(int Parent, const std::string& Tag) {
    return "<< /Type /Page /Parent " + std::to_string(Parent) +
           " 0 R /MediaBox [0 0 200 200] /Tag (" + Tag + ") >>";
}

// Catalog 1, page tree 2 with pages 3 (tag a) and 4 (tag b), info 5.
PdfBuilder TwoPageBody() {
    PdfBuilder b;
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.Obj(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
    b.Obj(3, Page(2, "a"));
    b.Obj(4, Page(2, "b"));
    b.Obj(5, "<< /Title (repaired) >>");
    return b;
}

// An object stream (uncompressed) holding the given numbered objects;
// TypeEntry is its /Type entry, possibly empty.
std::string ObjectStream(const std::vector<std::pair<int, std::string>>& Objects,
                         const std::string& TypeEntry) {
    std::string index, body;
    for (const auto& [num, text] : Objects) {
        index += std::to_string(num) + " " + std::to_string(body.size()) + " ";
        body += text + "\n";
    }
    const std::string data = index + body;
    return "<< " + TypeEntry + " /N " + std::to_string(Objects.size()) + " /First " +
           std::to_string(index.size()) + " /Length " + std::to_string(data.size()) +
           " >>\nstream\n" + data + "\nendstream";
}

// Catalog 1 and pages 2, 3, 4 inside object stream 6 whose /Type is
// TypeEntry; info 5 plain; a cross-reference stream 7 names them.
std::string PagesInObjectStream(const std::string& TypeEntry, bool StartXRef) {
    PdfBuilder b("%PDF-1.5\n");
    b.Obj(5, "<< /Title (repaired) >>");
    b.Obj(6, ObjectStream({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                           {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
                           {3, Page(2, "a")},
                           {4, Page(2, "b")}},
                          TypeEntry));
    const uint64_t self = b.data.size();
    const int64_t x = b.XRefStream(
        7,
        {{0, 0, 65535}, {2, 6, 0}, {2, 6, 1}, {2, 6, 2}, {2, 6, 3}, {1, uint64_t(b.offsets[5]), 0},
         {1, uint64_t(b.offsets[6]), 0}, {1, self, 0}},
        {1, 4, 2}, "/Size 8 /Root 1 0 R /Info 5 0 R");
    if (StartXRef) b.StartXRef(x);
    return b.data;
}

struct TDamage {
    const char* Name;
    std::string Bytes;
    std::vector<std::string> Tags;  // the pages' tags, in page order
    bool Info = true;               // the trailer's /Info survives
};

std::vector<TDamage> Damages() {
    std::vector<TDamage> out;
    {
        PdfBuilder b = TwoPageBody();
        for (auto& [num, at] : b.offsets) at += 7;
        b.StartXRef(b.Table("/Root 1 0 R /Info 5 0 R"));
        out.push_back({"every offset wrong", b.data, {"a", "b"}});
    }
    {
        PdfBuilder b = TwoPageBody();
        const int64_t x = b.Table("/Root 1 0 R /Info 5 0 R");
        b.data.resize(static_cast<size_t>(x) + 40);  // cut inside the rows: no trailer left
        out.push_back({"table cut short, no trailer", b.data, {"a", "b"}, false});
    }
    {
        PdfBuilder b = TwoPageBody();
        b.Table("/Root 1 0 R /Info 5 0 R");
        b.StartXRef(999999);
        out.push_back({"startxref beyond the end", b.data, {"a", "b"}});
    }
    {
        PdfBuilder b = TwoPageBody();
        out.push_back({"no table, no trailer", b.data, {"a", "b"}, false});
    }
    out.push_back({"object stream without /Type", PagesInObjectStream("", true), {"a", "b"}});
    out.push_back(
        {"object stream with a wrong /Type", PagesInObjectStream("/Type /XObject", true), {"a", "b"}});
    out.push_back({"trailer only in a cross-reference stream, no startxref",
                   PagesInObjectStream("/Type /ObjStm", false), {"a", "b"}});
    out.push_back({"wrong /Type and no startxref", PagesInObjectStream("", false), {"a", "b"}});
    // A tree that reaches no page opens without pages, as the other
    // readers open it: page objects outside the tree are not shown.
    {
        PdfBuilder b;
        b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
        b.Obj(2, "<< /Type /Pages /Kids [] /Count 0 >>");
        b.Obj(4, Page(2, "b"));
        b.Obj(3, Page(2, "a"));
        b.Obj(5, "<< /Title (repaired) >>");
        b.StartXRef(b.Table("/Root 1 0 R /Info 5 0 R"));
        out.push_back({"catalog reaching no page", b.data, {}});
    }
    {
        PdfBuilder b;
        b.Obj(1, "<< /Type /Catalog >>");
        b.Obj(3, "<< /Type /Page /MediaBox [0 0 200 200] /Tag (a) >>");
        b.Obj(4, "<< /Type /Page /MediaBox [0 0 200 200] /Tag (b) >>");
        b.Obj(5, "<< /Title (repaired) >>");
        b.StartXRef(b.Table("/Root 1 0 R /Info 5 0 R"));
        out.push_back({"catalog without /Pages", b.data, {}});
    }
    return out;
}

TEST(RepairDamage, EachDamageLoadsWithItsPages) {
    for (const TDamage& D : Damages()) {
        SCOPED_TRACE(D.Name);
        TPDFDocument d{*vpltest::EngineServices()};
        ASSERT_EQ(d.LoadFromString(D.Bytes, u""), lrOkay);
        ASSERT_EQ(d.PageCount(), static_cast<int32_t>(D.Tags.size()));
        for (size_t i = 0; i < D.Tags.size(); ++i) {
            TPDFDictionary* page = d.PageTree()->GetPage(static_cast<int32_t>(i) + 1);
            ASSERT_NE(page, nullptr) << i;
            auto* tag = ObjAs<TPDFString>(page->FindValueByKeyName("Tag", true));
            ASSERT_NE(tag, nullptr) << i;
            EXPECT_EQ(tag->AsString(), D.Tags[i]) << i;
        }
        if (D.Info) {
            EXPECT_EQ(d.GetRawInfo("Title"), "repaired");
        }
        // Every mend of the file's structure is on the document's list.
        if (d.Repaired()) {
            EXPECT_FALSE(d.Diagnostics().Empty());
        }
        // What was mended is saved whole and reads back the same.
        TPDFDocument again{*vpltest::EngineServices()};
        ASSERT_EQ(again.LoadFromString(d.SaveToString(), u""), lrOkay);
        EXPECT_FALSE(again.Repaired());
        EXPECT_TRUE(again.Diagnostics().Empty());
        EXPECT_EQ(again.PageCount(), d.PageCount());
    }
}

TEST(RepairDamage, RebuiltTableIsNamedOnTheDiagnosticsList) {
    // A table whose rows are not rows: the load rebuilds it from a scan,
    // and the list says so, with what the scan found.
    PdfBuilder b = TwoPageBody();
    const int64_t x = static_cast<int64_t>(b.data.size());
    b.data += "xref\n0 6\nthese are not the rows of a table at all, nor a trailer\n";
    b.StartXRef(x);
    TPDFDocument d{*vpltest::EngineServices()};
    ASSERT_EQ(d.LoadFromString(b.data, u""), lrOkay);
    EXPECT_EQ(d.PageCount(), 2);
    EXPECT_TRUE(d.Repaired());
    const auto& items = d.Diagnostics().Items();
    const auto rebuilt = std::find_if(items.begin(), items.end(), [](const TPDFDiagnostic& I) {
        return I.Text.find("cross-reference table rebuilt") != std::string::npos;
    });
    ASSERT_NE(rebuilt, items.end());
    EXPECT_EQ(rebuilt->Code, ekDamagedData);
    EXPECT_NE(rebuilt->Text.find("5 objects found"), std::string::npos) << rebuilt->Text;

    // A second load starts a fresh list.
    PdfBuilder clean = TwoPageBody();
    clean.StartXRef(clean.Table("/Root 1 0 R /Info 5 0 R"));
    ASSERT_EQ(d.LoadFromString(clean.data, u""), lrOkay);
    EXPECT_TRUE(d.Diagnostics().Empty());
}

TEST(RepairDamage, FileWithoutHeaderOrTrailerStaysRefused) {
    // Object headers alone do not make a PDF file.
    TPDFDocument d{*vpltest::EngineServices()};
    EXPECT_EQ(d.LoadFromString("1 0 obj\n<< /Type /Catalog >>\nendobj\n", u""), lrError);
}

TEST(RepairDamage, NewObjectsAreNumberedAboveUnlistedOnes) {
    // Object 40 is in the file but not in the table; a new object must not
    // take its number, or a reference to 40 would find the new one.
    PdfBuilder b = vpltest::MinimalBody();
    const std::map<int, int64_t> listed = b.offsets;
    b.Obj(40, "(unlisted)");
    b.offsets = listed;
    b.StartXRef(b.Table("/Root 1 0 R"));
    TPDFDocument d{*vpltest::EngineServices()};
    ASSERT_EQ(d.LoadFromString(b.data, u""), lrOkay);
    EXPECT_GT(d.CreateNewObject(), 40);
    TPDFIndRef* forty = d.Structure()->NewIndirectRef(40, 0);
    auto* s = ObjAs<TPDFString>(forty->Obj());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->AsString(), "unlisted");
}

// A file whose page lists annotations it does not hold; Spell writes one
// reference. With Compressed, the page lies in a Flate-compressed object
// stream, where no reference shows in the file's bytes.
std::string DanglingAnnotations(const std::vector<int32_t>& Dangling,
                                const std::function<std::string(int32_t)>& Spell, bool Compressed) {
    std::string annots;
    for (int32_t n : Dangling) annots += Spell(n);
    const std::string page =
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + annots + "] >>";
    if (!Compressed) {
        PdfBuilder b;
        b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
        b.Obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        b.Obj(3, page);
        b.StartXRef(b.Table("/Root 1 0 R"));
        return b.data;
    }
    PdfBuilder b("%PDF-1.5\n");
    const std::string index = "1 0 2 34 3 76 ";
    const std::string objects =
        "<< /Type /Catalog /Pages 2 0 R >>\n"          // 34 bytes
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>\n"  // 42 bytes
        + page;
    b.Stream(4,
             "/Type /ObjStm /N 3 /First " + std::to_string(index.size()) + " /Filter /FlateDecode",
             FlateCompress(index + objects));
    const uint64_t self = b.data.size();
    b.StartXRef(b.XRefStream(5,
                             {{0, 0, 65535},
                              {2, 4, 0},
                              {2, 4, 1},
                              {2, 4, 2},
                              {1, uint64_t(b.offsets[4]), 0},
                              {1, self, 0}},
                             {1, 4, 2}, "/Size 6 /Root 1 0 R"));
    return b.data;
}

TEST(RepairDamage, NewObjectsTakeNoNumberADanglingReferenceNames) {
    // The page lists annotations that the file does not hold: a new object
    // taking one of their numbers would become one of its annotations, and a
    // merged document's objects are numbered above all of them. The numbers
    // run on from the file's own, or lie far above them. The references are
    // written in each way the object parser reads one.
    const std::vector<std::vector<int32_t>> cases = {
        {6, 8}, {6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}, {6, 9000}, {70000, 7}};
    const std::pair<const char*, std::function<std::string(int32_t)>> spellings[] = {
        {"plain", [](int32_t n) { return std::to_string(n) + " 0 R "; }},
        {"a byte above 127 after R", [](int32_t n) { return std::to_string(n) + " 0 R\xff"; }},
        {"a letter after R", [](int32_t n) { return std::to_string(n) + " 0 Rx "; }},
        {"a comment and a line of spaces between",
         [](int32_t n) { return std::to_string(n) + " % note\r" + std::string(60, ' ') + "0 R "; }},
        {"a point in the generation", [](int32_t n) { return std::to_string(n) + " 0.0 R "; }},
        {"the generation run into the R", [](int32_t n) { return std::to_string(n) + " 0R "; }},
    };
    for (const bool compressed : {false, true}) {
        for (const auto& [spelling, spell] : spellings) {
            for (const auto& dangling : cases) {
                const std::string file = DanglingAnnotations(dangling, spell, compressed);
                SCOPED_TRACE(std::string(spelling) +
                             (compressed ? ", in an object stream: " : ": ") +
                             std::to_string(dangling.front()) + "...");
                TPDFDocument d{*vpltest::EngineServices()};
                ASSERT_EQ(d.LoadFromString(file, u""), lrOkay);
                ASSERT_EQ(d.PageCount(), 1);
                for (size_t i = 0; i < dangling.size() + 2; ++i) {
                    const int32_t n = d.CreateNewObject();
                    EXPECT_TRUE(n > (compressed ? 5 : 3) &&
                                std::find(dangling.begin(), dangling.end(), n) == dangling.end())
                        << n;
                }

                TPDFDocument first{*vpltest::EngineServices()};
                ASSERT_EQ(first.LoadFromString(file, u""), lrOkay);
                TPDFDocument next{*vpltest::EngineServices()};
                ASSERT_EQ(next.LoadFromString(vpltest::MinimalPdf(), u""), lrOkay);
                ASSERT_TRUE(first.Merge(&next));
                EXPECT_EQ(first.PageCount(), 2);
                for (int32_t n : dangling) EXPECT_EQ(first.FindObj(n, 0), nullptr) << n;
            }
        }
    }
}

}  // namespace
}  // namespace velmo

namespace velmo {
namespace {

TEST(RepairDamage, AnObjectThatCannotBeReadIsNamedWithItsNumberAndOffset) {
    // Object 6, which the catalog names, nests deeper than any object may:
    // reading it fails, and the list says which object and where.
    PdfBuilder b;
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R /Extra 6 0 R >>");
    b.Obj(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
    b.Obj(3, Page(2, "a"));
    b.Obj(4, Page(2, "b"));
    b.Obj(5, "<< /Title (located) >>");
    b.Obj(6, std::string(600, '[') + std::string(600, ']'));
    const int64_t Start = b.offsets[6];
    const int64_t End = static_cast<int64_t>(b.data.size());
    b.StartXRef(b.Table("/Root 1 0 R /Info 5 0 R"));
    TPDFDocument d{*vpltest::EngineServices()};
    ASSERT_EQ(d.LoadFromString(b.data, u""), lrOkay);
    d.GetObjectSource(6);
    const auto& items = d.Diagnostics().Items();
    const auto syntax = std::find_if(items.begin(), items.end(), [](const TPDFDiagnostic& I) {
        return I.Text.find("object syntax") != std::string::npos;
    });
    ASSERT_NE(syntax, items.end());
    EXPECT_EQ(syntax->Code, ekLimit);
    EXPECT_EQ(syntax->ObjNum, 6);
    EXPECT_GT(syntax->Offset, Start);
    EXPECT_LT(syntax->Offset, End);
}

// A table that cannot be read where startxref points: the list says where
// it was looked for before the scan rebuilt it.
TEST(RepairDamage, ATableThatCannotBeReadIsNamedWithItsOffset) {
    PdfBuilder b;
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.Obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.Obj(3, Page(2, "a"));
    const int64_t Pointed = static_cast<int64_t>(b.data.size());
    b.data += "garbage where the table should be\ntrailer\n<< /Root 1 0 R >>\n";
    b.StartXRef(Pointed);
    TPDFDocument d{*vpltest::EngineServices()};
    ASSERT_EQ(d.LoadFromString(b.data, u""), lrOkay);
    EXPECT_EQ(d.PageCount(), 1);
    const auto& items = d.Diagnostics().Items();
    const auto table = std::find_if(items.begin(), items.end(), [](const TPDFDiagnostic& I) {
        return I.Text.find("cross-reference table not read") != std::string::npos;
    });
    ASSERT_NE(table, items.end());
    EXPECT_EQ(table->Code, ekDamagedData);
    EXPECT_EQ(table->Offset, Pointed);
}

}  // namespace
}  // namespace velmo
