#include <gtest/gtest.h>

#include "document/Document.h"
#include "document/PageTree.h"
#include "core/Flate.h"
#include "platform/files/SharedBytesStream.h"
#include "tests/document/PdfBuilder.h"
#include "tests/document/StreamKeywordCases.h"
#include "tests/support/TestSupport.h"
#include "tests/support/EngineServices.h"

namespace velmo {
namespace {

using vpltest::PdfBuilder;

std::string ValueText(TPDFDocument& d, int num) {
    TPDFIndObj* io = d.FindObj(num, 0);
    if (!io) return "<none>";
    TPDFObject* v = io->GetObj();
    return v ? v->Output() : "<nil>";
}

TEST(DocumentLoad, MinimalFile) {
    TPDFDocument d{*vpltest::EngineServices()};
    ASSERT_EQ(d.LoadFromString(vpltest::MinimalPdf(), u""), lrOkay);
    EXPECT_EQ(d.Version(), "1.4");
    EXPECT_EQ(d.PageCount(), 1);
    EXPECT_FALSE(d.Repaired());
    EXPECT_FALSE(d.Linearized());
    EXPECT_FALSE(d.NoPagesDict());
    EXPECT_EQ(d.FXRefPos, static_cast<int64_t>(vpltest::MinimalPdf().find("xref\n")));
    // Selecting page 1 gave it an engine layer, object 4.
    EXPECT_EQ(d.MaxObjNum(), 5);
    TPDFDictionary* page = d.PageTree()->GetPage(1);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->IndObjNum(), 3);
    EXPECT_EQ(d.PageTree()->Page(), 1);
}

TEST(DocumentLoad, HeaderVariants) {
    struct Case {
        const char* name;
        std::string header;
        TVPLLoadResult result;
        std::string version;
    } cases[] = {
        {"plain", "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n", lrOkay, "1.7"},
        {"PostScript header", "%!PS-Adobe-3.0 PDF-1.4\n", lrOkay, "1.4"},
        // Without a usable header the file still opens when its objects
        // do, as a damaged one, with the default version.
        {"empty version", "%PDF-\n", lrOkay, "1.4"},
        {"dots only", "%PDF-.\n", lrOkay, "1.4"},
        {"two dots", "%PDF-1..4\n", lrOkay, "1.4"},
        {"no header", "%XYZ-1.4\n", lrOkay, "1.4"},
    };
    for (const auto& c : cases) {
        PdfBuilder b = vpltest::MinimalBody(c.header);
        b.StartXRef(b.Table("/Root 1 0 R"));
        TPDFDocument d{*vpltest::EngineServices()};
        EXPECT_EQ(d.LoadFromString(b.data, u""), c.result) << c.name;
        if (c.result == lrOkay) {
            EXPECT_EQ(d.Version(), c.version) << c.name;
            EXPECT_EQ(d.PageCount(), 1) << c.name;
        } else {
            EXPECT_EQ(d.PageCount(), 0) << c.name;
            EXPECT_EQ(d.ObjCount(), 0) << c.name;
        }
    }
}

TEST(DocumentLoad, LeadingJunkBeforeHeader) {
    // Offsets counted from the header: the first attempt repairs or fails,
    // the retry on the cut source reads the table.
    const std::string pdf = std::string(500, 'J') + "\n" + vpltest::MinimalPdf();
    TPDFDocument d{*vpltest::EngineServices()};
    ASSERT_EQ(d.LoadFromString(pdf, u""), lrOkay);
    EXPECT_EQ(d.PageCount(), 1);
    EXPECT_EQ(d.PageTree()->GetPage(1)->IndObjNum(), 3);

    // Beyond the first 1024 bytes the header check itself needs the retry.
    const std::string far = std::string(3000, 'J') + "\n" + vpltest::MinimalPdf();
    TPDFDocument d2(*vpltest::EngineServices());
    ASSERT_EQ(d2.LoadFromString(far, u""), lrOkay);
    EXPECT_EQ(d2.PageCount(), 1);
}

// Documents loaded from the same shared bytes, directly or through a
// shared-bytes stream, read them in place: none copies or changes them, a
// load that has to drop leading bytes included, and each keeps them alive
// after the caller lets go, until it is freed.
TEST(DocumentLoad, SharedBytesAreReadInPlaceAndHeldByEachDocument) {
    const struct {
        const char* name;
        std::string pdf;
        size_t header;  // where the document's bytes begin
    } cases[] = {
        {"plain", vpltest::MinimalPdf(), 0},
        {"leading junk", std::string(3000, 'J') + "\n" + vpltest::MinimalPdf(), 3001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = std::make_shared<const std::string>(c.pdf);
        const std::weak_ptr<const std::string> held = bytes;
        {
            TPDFDocument a{*vpltest::EngineServices()};
            TPDFDocument b{*vpltest::EngineServices()};
            ASSERT_EQ(a.LoadFromShared(bytes, u""), lrOkay);
            {
                // A stream's position does not matter: the whole file loads.
                TSharedBytesStream in(bytes);
                in.Seek(5, soBeginning);
                ASSERT_EQ(b.LoadFromStream(in, u""), lrOkay);
            }
            EXPECT_EQ(*bytes, c.pdf);
            EXPECT_EQ(a.Source().data(), bytes->data() + c.header);
            EXPECT_EQ(b.Source().data(), bytes->data() + c.header);
            EXPECT_EQ(a.Source().size(), c.pdf.size() - c.header);
            bytes.reset();
            EXPECT_FALSE(held.expired());
            // Objects are still read from the bytes once the caller let go.
            EXPECT_EQ(a.PageCount(), 1);
            EXPECT_EQ(ValueText(a, 3), ValueText(b, 3));
            EXPECT_NE(ValueText(a, 3).find("/MediaBox"), std::string::npos);
            a.Initialize();
            EXPECT_FALSE(held.expired());  // b still reads them
        }
        EXPECT_TRUE(held.expired());
    }
    TPDFDocument none{*vpltest::EngineServices()};
    EXPECT_EQ(none.LoadFromShared(nullptr, u""), lrError);
}

TEST(DocumentLoad, IncrementalUpdateReplacesOrDeletesObject) {
    auto base = [] {
        PdfBuilder b = vpltest::MinimalBody();
        b.Obj(5, "(old)");
        return b;
    };
    {
        PdfBuilder b = base();
        const int64_t old = b.Table("/Root 1 0 R");
        b.Obj(5, "(new)");
        b.StartXRef(b.Update({{5, 'n'}}, "/Size 6 /Root 1 0 R /Prev " + std::to_string(old)));
        TPDFDocument d{*vpltest::EngineServices()};
        ASSERT_EQ(d.LoadFromString(b.data, u""), lrOkay);
        EXPECT_EQ(ValueText(d, 5), "(new)");
    }
    {
        PdfBuilder b = base();
        const int64_t old = b.Table("/Root 1 0 R");
        b.StartXRef(b.Update({{5, 'f'}}, "/Size 6 /Root 1 0 R /Prev " + std::to_string(old)));
        TPDFDocument d{*vpltest::EngineServices()};
        ASSERT_EQ(d.LoadFromString(b.data, u""), lrOkay);
        // The newer revision deleted the object: the older entry is not used.
        EXPECT_EQ(ValueText(d, 5), "<none>");
    }
    {
        // Freed, then used again by a still newer revision.
        PdfBuilder b = base();
        const int64_t old = b.Table("/Root 1 0 R");
        const int64_t mid = b.Update({{5, 'f'}}, "/Size 6 /Root 1 0 R /Prev " + std::to_string(old));
        b.Obj(5, "(again)");
        b.StartXRef(b.Update({{5, 'n'}}, "/Size 6 /Root 1 0 R /Prev " + std::to_string(mid)));
        TPDFDocument d{*vpltest::EngineServices()};
        ASSERT_EQ(d.LoadFromString(b.data, u""), lrOkay);
        EXPECT_EQ(ValueText(d, 5), "(again)");
    }
    {
        // A hybrid file lists its compressed objects as free in the classic
        // section and as compressed in the stream its /XRefStm names: both
        // are one revision, so the stream's entry stands.
        PdfBuilder b = base();
        const int64_t old = b.Table("/Root 1 0 R");
        b.Stream(6, "/Type /ObjStm /N 1 /First 4", "7 0 (packed)");
        const int64_t xs = b.XRefStream(8, {{2, 6, 0}}, {1, 2, 1}, "/Size 9 /Index [7 1]");
        b.StartXRef(b.Update({{6, 'n'}, {7, 'f'}}, "/Size 9 /Root 1 0 R /XRefStm " +
                                                      std::to_string(xs) + " /Prev " +
                                                      std::to_string(old)));
        TPDFDocument d{*vpltest::EngineServices()};
        ASSERT_EQ(d.LoadFromString(b.data, u""), lrOkay);
        EXPECT_EQ(ValueText(d, 7), "(packed)");
        EXPECT_EQ(ValueText(d, 5), "(old)");
    }
}

TEST(DocumentLoad, TableOfZerosIsRepaired) {
    PdfBuilder b = vpltest::MinimalBody();
    b.Obj(4, "(a)").Obj(5, "(b)").Obj(6, "(c)");
    const int64_t at = static_cast<int64_t>(b.data.size());
    b.Raw("xref\n0 7\n" + PdfBuilder::Entry(0, 65535, 'f'));
    for (int i = 1; i < 7; ++i) b.Raw(PdfBuilder::Entry(0, 0, 'n'));
    b.Raw("trailer\n<< /Size 7 /Root 1 0 R >>\n");
    b.StartXRef(at);
    TPDFDocument d{*vpltest::EngineServices()};
    ASSERT_EQ(d.LoadFromString(b.data, u""), lrOkay);
    EXPECT_TRUE(d.Repaired());
    EXPECT_EQ(d.PageCount(), 1);
    EXPECT_EQ(ValueText(d, 6), "(c)");
}

// A comment among the rows puts the rows after it out of step: those
// objects would get garbage offsets or none, and a save without having
// read them would drop them. The file is read by a scan instead.
TEST(DocumentLoad, TableWithRowsOutOfStepIsRepaired) {
    PdfBuilder b = vpltest::MinimalBody();
    b.Obj(4, "(four)").Obj(5, "(five)").Obj(6, "(six)");
    const int64_t at = static_cast<int64_t>(b.data.size());
    b.Raw("xref\n0 7\n" + PdfBuilder::Entry(0, 65535, 'f'));
    for (int i = 1; i < 7; ++i) {
        if (i == 4) b.Raw("% 14159265358979323846264338327950288419716939937510\n");
        b.Raw(PdfBuilder::Entry(b.offsets.at(i), 0, 'n'));
    }
    b.Raw("trailer\n<< /Size 7 /Root 1 0 R >>\n");
    b.StartXRef(at);
    TPDFDocument d{*vpltest::EngineServices()};
    ASSERT_EQ(d.LoadFromString(b.data, u""), lrOkay);
    EXPECT_TRUE(d.Repaired());
    // Saved before anything was read, every object is there.
    TPDFDocument again{*vpltest::EngineServices()};
    ASSERT_EQ(again.LoadFromString(d.SaveToString(), u""), lrOkay);
    EXPECT_FALSE(again.Repaired());
    EXPECT_EQ(ValueText(again, 4), "(four)");
    EXPECT_EQ(ValueText(again, 5), "(five)");
    EXPECT_EQ(ValueText(again, 6), "(six)");
}

TEST(DocumentLoad, RepairKeepsTheLastCopyOfAnObject) {
    PdfBuilder b = vpltest::MinimalBody();
    b.Obj(5, "(first)");
    b.Obj(5, "(second)");
    b.Raw("trailer\n<< /Root 1 0 R >>\n");  // no usable table at all
    TPDFDocument d{*vpltest::EngineServices()};
    ASSERT_EQ(d.LoadFromString(b.data, u""), lrOkay);
    EXPECT_TRUE(d.Repaired());
    EXPECT_EQ(ValueText(d, 5), "(second)");
}

// Object stream 10 holding objects 3 (the page) and 7.
std::string ObjectStreamBody(std::string& Index) {
    const std::string o3 = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>";
    const std::string o7 = "(in stream)";
    Index = "3 0 7 " + std::to_string(o3.size() + 1) + " ";
    return Index + o3 + " " + o7;
}

TEST(DocumentLoad, ObjectStreamsThroughXRefStream) {
    std::string index;
    const std::string body = ObjectStreamBody(index);
    PdfBuilder b("%PDF-1.5\n");
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.Obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    const std::string packed = FlateCompress(body);
    b.Stream(10, "/Type /ObjStm /N 2 /First " + std::to_string(index.size()) + " /Filter /FlateDecode",
             packed);
    const int64_t xs = b.XRefStream(
        11,
        {{0, 0, 255}, {1, (uint64_t)b.offsets[1], 0}, {1, (uint64_t)b.offsets[2], 0}, {2, 10, 0},
         {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {2, 10, 1}, {0, 0, 0}, {0, 0, 0},
         {1, (uint64_t)b.offsets[10], 0}, {1, (uint64_t)b.data.size(), 0}},
        {1, 4, 2}, "/Size 12 /Root 1 0 R");
    b.StartXRef(xs);
    TPDFDocument d{*vpltest::EngineServices()};
    ASSERT_EQ(d.LoadFromString(b.data, u""), lrOkay);
    EXPECT_FALSE(d.Repaired());
    EXPECT_EQ(d.PageCount(), 1);
    EXPECT_EQ(ValueText(d, 7), "(in stream)");
    TPDFIndObj* io7 = d.FindObj(7, 0);
    EXPECT_TRUE(io7->Compact());
    EXPECT_FALSE(io7->DecodeError());
    // The trailer is the stream's dictionary without its table keys.
    EXPECT_EQ(d.Trailer()->FindValueByKeyName("W", false), nullptr);
    EXPECT_NE(d.Trailer()->FindValueByKeyName("Root", false), nullptr);

    // Damage the cross-reference stream: the raw scan must still find the
    // objects inside the object stream.
    std::string damaged = b.data;
    damaged.replace(damaged.find("/Type /XRef"), 11, "/Type /XRex");
    damaged += "trailer\n<< /Root 1 0 R >>\n";
    TPDFDocument d2(*vpltest::EngineServices());
    ASSERT_EQ(d2.LoadFromString(damaged, u""), lrOkay);
    EXPECT_TRUE(d2.Repaired());
    EXPECT_EQ(d2.PageCount(), 1);
    EXPECT_EQ(ValueText(d2, 7), "(in stream)");
}

TEST(DocumentLoad, MissingPagesAndEncryption) {
    {
        PdfBuilder b;
        b.Obj(1, "<< /Type /Catalog >>");
        b.StartXRef(b.Table("/Root 1 0 R"));
        TPDFDocument d{*vpltest::EngineServices()};
        // No page tree anywhere: the document opens without pages, and says so.
        EXPECT_EQ(d.LoadFromString(b.data, u""), lrOkay);
        EXPECT_TRUE(d.NoPagesDict());
        EXPECT_EQ(d.PageCount(), 0);
    }
    {
        PdfBuilder b = vpltest::MinimalBody();
        b.Obj(4, "<< /Filter /Standard /V 1 /R 2 /O <00> /U <00> /P -4 >>");
        b.StartXRef(b.Table("/Root 1 0 R /Encrypt 4 0 R"));
        TPDFDocument d{*vpltest::EngineServices()};
        EXPECT_EQ(d.LoadFromString(b.data, u""), lrWrongPassword);
        EXPECT_TRUE(d.NoPagesDict());
        EXPECT_EQ(d.PageCount(), 0);
    }
}

// The file loads without pages; the empty tree made for it is an object
// of its own, not the catalog, and the saved file opens again so.
void ExpectPagelessWithATreeOfItsOwn(const std::string& Data) {
    TPDFDocument d{*vpltest::EngineServices()};
    ASSERT_EQ(d.LoadFromString(Data, u""), lrOkay);
    EXPECT_EQ(d.PageCount(), 0);
    TPDFDictionary* catalog = d.GetRootDict();
    ASSERT_NE(catalog, nullptr);
    EXPECT_NE(catalog, d.GetPagesDict());
    EXPECT_EQ(catalog->FindValueByKeyName("Kids", false), nullptr);

    const std::string saved = d.SaveToString();
    TPDFDocument again{*vpltest::EngineServices()};
    ASSERT_EQ(again.LoadFromString(saved, u""), lrOkay);
    EXPECT_EQ(again.PageCount(), 0);
    EXPECT_NE(again.GetRootDict(), again.GetPagesDict());
}

// A trailer whose /Root names an object the file lacks, and no page tree:
// the catalog and the empty tree made for it are two objects, so the new
// tree does not take the number the trailer names and become its own
// catalog, and the saved file opens again without pages.
TEST(DocumentLoad, MissingCatalogAndPagesGetTwoObjects) {
    for (const int missing : {1, 2}) {
        SCOPED_TRACE(missing);
        PdfBuilder b;
        if (missing == 2) b.Obj(1, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
        b.StartXRef(b.Table("/Root " + std::to_string(missing) + " 0 R"));
        ExpectPagelessWithATreeOfItsOwn(b.data);
    }
}

// A catalog whose /Pages names an object the file lacks: the empty tree
// made for it is an object of its own, not the catalog, and the saved file
// opens again without pages.
TEST(DocumentLoad, CatalogNamingAMissingTreeGetsATreeOfItsOwn) {
    PdfBuilder b;
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.StartXRef(b.Table("/Root 1 0 R"));
    ExpectPagelessWithATreeOfItsOwn(b.data);
}

// Files in which no page tree is found and nothing mends that: no catalog
// named or found, or a catalog whose tree the file holds in an object
// stream that cannot be read. They do not load (an empty document would
// pass for the file).
TEST(DocumentLoad, NoCatalogOrUnreadableTreeDoesNotLoad) {
    // The first objects of a file, cut before its catalog and trailer.
    PdfBuilder cut;
    cut.Obj(1, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    cut.Obj(2, "<< /Length 4 >>\nstream\nBT ET\nendstream");
    // A trailer naming no catalog, and none in the file.
    PdfBuilder unnamed;
    unnamed.Obj(1, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    unnamed.StartXRef(unnamed.Table("/Info 1 0 R"));
    // The catalog's tree lies in an object stream whose data does not
    // decode.
    PdfBuilder lost("%PDF-1.5\n");
    lost.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    lost.Stream(3, "/Type /ObjStm /N 1 /First 4 /Filter /FlateDecode", "not deflated data");
    const std::vector<std::vector<uint64_t>> rows = {{0, 0, 255},
                                                     {1, (uint64_t)lost.offsets[1], 0},
                                                     {2, 3, 0},
                                                     {1, (uint64_t)lost.offsets[3], 0},
                                                     {1, (uint64_t)lost.data.size(), 0}};
    const int64_t xs = lost.XRefStream(4, rows, {1, 4, 2}, "/Size 5 /Root 1 0 R");
    lost.StartXRef(xs);
    const struct {
        const char* Name;
        std::string Data;
    } cases[] = {{"cut before its catalog and trailer", cut.data},
                 {"trailer naming no catalog", unnamed.data},
                 {"tree in an object stream that does not decode", lost.data}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TPDFDocument d{*vpltest::EngineServices()};
        EXPECT_EQ(d.LoadFromString(c.Data, u""), lrError);
    }
}

// A header naming object 0, the head of the free list, is damage: the scan
// of the file takes no object of that number. Such an object would be saved
// without a row of the table and be reached only by "0 2 R", so the saved
// file would open with other pages.
TEST(DocumentLoad, RepairTakesNoObjectNumberedZero) {
    PdfBuilder b;
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    // Where the table puts object 2, its header says "0 2 obj".
    b.Obj(0, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 /MediaBox [ 0 0 200 200 ] >>", 2);
    b.offsets[2] = b.offsets[0];
    b.offsets.erase(0);
    b.Obj(3, "<< /Type /Page /Parent 2 0 R >>");
    b.StartXRef(b.Table("/Root 1 0 R"));
    TPDFDocument d{*vpltest::EngineServices()};
    ASSERT_EQ(d.LoadFromString(b.data, u""), lrOkay);
    for (int32_t i = 0; i < d.ObjCount(); ++i) EXPECT_GT(d.IndObj(i)->ObjNum(), 0);
    const int32_t pages = d.PageCount();
    const std::string saved = d.SaveToString();
    EXPECT_EQ(saved.find("\n0 2 obj"), std::string::npos);
    TPDFDocument again{*vpltest::EngineServices()};
    ASSERT_EQ(again.LoadFromString(saved, u""), lrOkay);
    EXPECT_EQ(again.PageCount(), pages);
}

// A catalog whose /Pages names a node of another type: the pages node that
// stands in for it becomes the catalog's tree, so the document saves the
// tree it reads. Otherwise a later load stands in another node (the last
// inner one, here the root of a merged document) and opens other pages.
TEST(DocumentLoad, StandInPagesNodeBecomesTheCatalogsTree) {
    PdfBuilder b;
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.Obj(2, "<< /Type /Pajes /Kids [ 3 0 R 5 0 R ] /Count 2 >>");
    b.Obj(3, "<< /Type /Pages /Parent 2 0 R /Kids [ 4 0 R ] /Count 1 >>");
    b.Obj(4, "<< /Type /Page /Parent 3 0 R /MediaBox [ 0 0 200 200 ] >>");
    b.Obj(5, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 300 300 ] >>");
    b.StartXRef(b.Table("/Root 1 0 R"));
    TPDFDocument d{*vpltest::EngineServices()};
    ASSERT_EQ(d.LoadFromString(b.data, u""), lrOkay);
    ASSERT_EQ(d.PageCount(), 1);
    EXPECT_EQ(ValueText(d, 1), "<<\n/Type /Catalog\n/Pages 3 0 R\n>>\n");

    TPDFDocument other{*vpltest::EngineServices()};
    ASSERT_EQ(other.LoadFromString(vpltest::MinimalPdf(), u""), lrOkay);
    ASSERT_EQ(other.PageCount(), 1);
    ASSERT_TRUE(d.Merge(&other));
    ASSERT_EQ(d.PageCount(), 2);
    TPDFDocument again{*vpltest::EngineServices()};
    ASSERT_EQ(again.LoadFromString(d.SaveToString(), u""), lrOkay);
    EXPECT_EQ(again.PageCount(), 2);
}

TEST(DocumentLoad, Linearized) {
    PdfBuilder b;
    b.Obj(4, "<< /Linearized 1 /L 1000 >>");
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.Obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.Obj(3, "<< /Type /Page /Parent 2 0 R >>");
    b.StartXRef(b.Table("/Root 1 0 R"));
    TPDFDocument d{*vpltest::EngineServices()};
    ASSERT_EQ(d.LoadFromString(b.data, u""), lrOkay);
    EXPECT_TRUE(d.Linearized());
    EXPECT_EQ(ValueText(d, 4), "<<\n>>\n");

    // The catalog's /Pages names the object of the linearization
    // parameters: the repair takes it for the one page, and it stays one
    // when the parameters are dropped.
    PdfBuilder p;
    p.Obj(3, "<< /Linearized 1 /L 2266 /H [ 726 129 ] /O 5 /E 1667 /N 1 /T 2080 >>");
    p.Obj(1, "<< /Type /Catalog /Pages 3 0 R >>");
    p.StartXRef(p.Table("/Root 1 0 R"));
    TPDFDocument paged{*vpltest::EngineServices()};
    ASSERT_EQ(paged.LoadFromString(p.data, u""), lrOkay);
    EXPECT_TRUE(paged.Linearized());
    ASSERT_EQ(paged.PageCount(), 1);
    TPDFDictionary* page = paged.PageTree()->GetPage(1);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->FindIndexByKeyName("Linearized"), -1);
    TPDFDocument again{*vpltest::EngineServices()};
    ASSERT_EQ(again.LoadFromString(paged.SaveToString(), u""), lrOkay);
    ASSERT_EQ(again.PageCount(), 1);
    EXPECT_NE(again.PageTree()->GetPage(1), nullptr);
}

TEST(DocumentLoad, ShiftedNumbering) {
    // A table that numbers its objects from 2 while the file writes them from 1.
    PdfBuilder b;
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.Obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.Obj(3, "<< /Type /Page /Parent 2 0 R >>");
    const int64_t at = static_cast<int64_t>(b.data.size());
    b.Raw("xref\n2 3\n");
    for (int n = 1; n <= 3; ++n) b.Raw(PdfBuilder::Entry(b.offsets[n], 0, 'n'));
    b.Raw("trailer\n<< /Size 4 /Root 1 0 R >>\n");
    b.StartXRef(at);
    TPDFDocument d{*vpltest::EngineServices()};
    ASSERT_EQ(d.LoadFromString(b.data, u""), lrOkay);
    EXPECT_FALSE(d.Repaired());
    EXPECT_EQ(d.PageCount(), 1);
}

TEST(IndObj, OffsetTolerance) {
    struct Case {
        const char* name;
        int64_t shift;  // added to the recorded offset of object 12
        int mode;
        bool ok;
    } cases[] = {
        {"exact, mode 2", 0, 2, true},
        {"one byte too far, mode 2", 1, 2, true},
        {"one byte too far, mode 0", 1, 0, true},
        {"four bytes early, mode 2", -4, 2, true},
        {"five bytes too far, mode 2", 5, 2, true},
        // Further off, the raw scan finds the header.
        {"far off, mode 2", 40, 2, true},
        {"far off, mode 0", 40, 0, true},
        {"beyond the file", 1 << 20, 2, true},
    };
    for (const auto& c : cases) {
        PdfBuilder b = vpltest::MinimalBody();
        b.Raw("% padding line here\n");
        b.Obj(12, "(twelve)");
        b.offsets[12] += c.shift;
        b.StartXRef(b.Table("/Root 1 0 R"));
        TPDFDocument d{*vpltest::EngineServices()};
        d.SetDecodeMode(c.mode);
        ASSERT_EQ(d.LoadFromString(b.data, u""), lrOkay) << c.name;
        TPDFIndObj* io = d.FindObj(12, 0);
        ASSERT_NE(io, nullptr) << c.name;
        EXPECT_EQ(io->GetObj()->Output(), c.ok ? "(twelve)" : "null") << c.name;
        EXPECT_EQ(io->DecodeError(), !c.ok) << c.name;
    }
}

TEST(IndObj, StreamDataLocation) {
    const std::string data = "0123456789ABCDEFGHIJ";
    const std::string damaged = data + "\nenxstream";
    struct Case {
        const char* name;
        std::string dict;
        int mode;
        std::string expected;
        std::string keyword = "endstream";  // what ends the data
    } cases[] = {
        {"right length", "<< /Length 20 >>", 2, data},
        {"too short, keyword first", "<< /Length 10 >>", 2, data},
        {"too long, keyword first", "<< /Length 30 >>", 2, data},
        {"no length", "<< >>", 2, data},
        {"indirect length", "<< /Length 9 0 R >>", 2, data},
        {"right length, length first", "<< /Length 20 >>", 0, data},
        {"too short, length first", "<< /Length 10 >>", 0, data + "\n"},
        // A damaged "endstream": a length that fits before "endobj" holds;
        // otherwise the data runs to "endobj". The later object's keyword
        // is not this stream's end.
        {"damaged keyword, right length, keyword first", "<< /Length 20 >>", 2, data, "enxstream"},
        {"damaged keyword, right length, length first", "<< /Length 20 >>", 0, data, "enxstream"},
        {"damaged keyword, no length, keyword first", "<< >>", 2, damaged, "enxstream"},
        {"damaged keyword, no length, length first", "<< >>", 0, damaged, "enxstream"},
        {"damaged keyword, too long, keyword first", "<< /Length 60 >>", 2, damaged, "enxstream"},
        {"damaged keyword, too long, length first", "<< /Length 60 >>", 0, damaged, "enxstream"},
        {"no keyword, too short, length first", "<< /Length 10 >>", 0, data.substr(0, 10), ""},
    };
    for (const auto& c : cases) {
        PdfBuilder b = vpltest::MinimalBody();
        b.Obj(8, c.dict + "\nstream\r\n" + data + "\n" + c.keyword);
        b.Obj(9, "20");
        b.Obj(10, "<< /Length 5 >>\nstream\nlater\nendstream");
        b.StartXRef(b.Table("/Root 1 0 R"));
        TPDFDocument d{*vpltest::EngineServices()};
        d.SetDecodeMode(c.mode);
        ASSERT_EQ(d.LoadFromString(b.data, u""), lrOkay) << c.name;
        auto* s = ObjAs<TPDFStream>(d.FindObj(8, 0)->GetObj());
        ASSERT_NE(s, nullptr) << c.name;
        EXPECT_EQ(s->Stream(), c.expected) << c.name;
        EXPECT_FALSE(s->HasChanged()) << c.name;
        auto* later = ObjAs<TPDFStream>(d.FindObj(10, 0)->GetObj());
        ASSERT_NE(later, nullptr) << c.name;
        EXPECT_EQ(later->Stream(), "later") << c.name;
    }
    // Mode 3: dictionaries without data.
    PdfBuilder b = vpltest::MinimalBody();
    b.Obj(8, "<< /Length 20 >>\nstream\n" + data + "\nendstream");
    b.StartXRef(b.Table("/Root 1 0 R"));
    TPDFDocument d{*vpltest::EngineServices()};
    d.SetDecodeMode(3);
    ASSERT_EQ(d.LoadFromString(b.data, u""), lrOkay);
    EXPECT_NE(ObjAs<TPDFDictionary>(d.FindObj(8, 0)->GetObj()), nullptr);
}

TEST(IndObj, StreamOnlyWhereTheKeywordFollows) {
    for (const int mode : {0, 2}) {
        for (const auto& c : vpltest::StreamKeywordCases()) {
            SCOPED_TRACE(std::string(c.Name) + ", mode " + std::to_string(mode));
            PdfBuilder b = vpltest::MinimalBody();
            b.Obj(8, c.Body);
            b.Obj(10, "<< /Length 5 >>\nstream\nlater\nendstream");
            b.StartXRef(b.Table("/Root 1 0 R"));
            TPDFDocument d{*vpltest::EngineServices()};
            d.SetDecodeMode(mode);
            ASSERT_EQ(d.LoadFromString(b.data, u""), lrOkay);
            TPDFObject* v = d.FindObj(8, 0)->GetObj();
            if (c.Data) {
                auto* s = ObjAs<TPDFStream>(v);
                ASSERT_NE(s, nullptr);
                EXPECT_EQ(s->Stream(), c.Data);
            } else {
                EXPECT_NE(ObjAs<TPDFDictionary>(v), nullptr) << (v ? v->Output() : "<nil>");
                // Nothing of the next object is taken for data.
                EXPECT_EQ(d.FindObj(8, 0)->Output().find("stream"), std::string::npos);
            }
            auto* later = ObjAs<TPDFStream>(d.FindObj(10, 0)->GetObj());
            ASSERT_NE(later, nullptr);
            EXPECT_EQ(later->Stream(), "later");
        }
    }
}

TEST(IndObj, HeaderReading) {
    struct Case {
        std::string text;
        int num, gen;
        std::string keyword;
    } cases[] = {
        {"12 0 obj\n<<", 12, 0, "obj"},
        {"12 0 obj<</A 1>>", 12, 0, "obj"},
        {"\n\n7 3 obj (x)", 7, 3, "obj"},
        {"5 0 objx ", 5, 0, "objx"},
        {"5 0 obj", 5, 0, ""},
    };
    for (const auto& c : cases) {
        const TPDFObjHeader h = ReadObjHeader(c.text, 0);
        EXPECT_EQ(h.ObjNum, c.num) << c.text;
        EXPECT_EQ(h.GenNum, c.gen) << c.text;
        EXPECT_EQ(std::string(h.Keyword), c.keyword) << c.text;
    }
}

TEST(IndObj, OutputOfAStream) {
    PdfBuilder b = vpltest::MinimalBody();
    b.Stream(8, "", "Hello");
    b.StartXRef(b.Table("/Root 1 0 R"));
    TPDFDocument d{*vpltest::EngineServices()};
    ASSERT_EQ(d.LoadFromString(b.data, u""), lrOkay);
    EXPECT_EQ(d.FindObj(8, 0)->Output(),
              "8 0 obj\n<<\n/Length 5\n>>\nstream\nHello\nendstream\nendobj\n");
    EXPECT_EQ(d.FindObj(1, 0)->Output(),
              "1 0 obj\n<<\n/Type /Catalog\n/Pages 2 0 R\n>>\nendobj\n");
}

}  // namespace
}  // namespace velmo

namespace velmo {
namespace {

TEST(DocumentLoad, FileThatCannotBeOpenedRaises) {
    TPDFDocument d{*vpltest::EngineServices()};
    EXPECT_ANY_THROW(d.LoadFromFile(u"/nonexistent/folder/file.pdf", u""));
}

TEST(DocumentLoad, LargeNumbersAndPositions) {
    PdfBuilder b = vpltest::MinimalBody();
    const int64_t at = b.Table("/Root 1 0 R");
    // An update naming object 2147483646 at an offset beyond 4 GiB.
    const int64_t top = static_cast<int64_t>(b.data.size());
    b.Raw("xref\n2147483646 1\n" + PdfBuilder::Entry(5000000000LL, 0, 'n') +
          "trailer\n<< /Size 2147483647 /Root 1 0 R /Prev " + std::to_string(at) + " >>\n");
    b.StartXRef(top);
    TPDFDocument d{*vpltest::EngineServices()};
    ASSERT_EQ(d.LoadFromString(b.data, u""), lrOkay);
    EXPECT_FALSE(d.Repaired());
    TPDFIndObj* io = d.FindObj(2147483646, 0);
    ASSERT_NE(io, nullptr);
    EXPECT_EQ(io->FPosition, 5000000000LL);
    EXPECT_EQ(io->GetObj()->Output(), "null");
    EXPECT_TRUE(io->DecodeError());
    EXPECT_EQ(d.ObjCount(), 5);  // three objects, the engine layer, the far one
}

TEST(IndObj, RecodeAndSpool) {
    TPDFDocument d{*vpltest::EngineServices()};
    ASSERT_EQ(d.LoadFromString(vpltest::MinimalPdf(), u""), lrOkay);
    TPDFIndObj* io = d.FindObj(1, 0);
    io->GetObj();
    io->Recode();
    EXPECT_TRUE(io->Recoded());
    EXPECT_FALSE(io->Decoded());
    EXPECT_EQ(io->GetObj()->Output(), "<<\n/Type /Catalog\n/Pages 2 0 R\n>>\n");

    // Long texts go to the temporary file while it is open.
    vpltest::TempDir tmp;
    const std::string name = (tmp / "spool.tmp").string();
    ASSERT_TRUE(d.SetTempFileName(std::u16string(name.begin(), name.end())));
    ASSERT_TRUE(d.OpenTempFile());
    TPDFIndObj* big = d.AddIndObj(d.Structure()->NewString(std::string(3000, 'x'), smLiteral), true);
    big->Recode();
    EXPECT_TRUE(big->FSpooled);
    EXPECT_EQ(ObjAs<TPDFString>(big->GetObj())->AsString(), std::string(3000, 'x'));
    d.StoreData(77, "seventy-seven");
    EXPECT_EQ(d.GetData(77), "seventy-seven");
    EXPECT_EQ(d.GetData(big->ObjNum()).size(), big->Source().size());  // found again from the start
    d.CloseTempFile();
    EXPECT_EQ(d.GetData(77), "");
}

}  // namespace
}  // namespace velmo

namespace velmo {
namespace {

TEST(DocumentLoad, ObjectsTheTableOmitsAreRecoveredByTheirHeaders) {
    // The table lists the page tree and one array; the 3000 objects the
    // array names are in the file but not in the table (a cut table).
    vpltest::PdfBuilder b = vpltest::MinimalBody();
    std::string refs;
    for (int n = 10; n < 3010; ++n) refs += std::to_string(n) + " 0 R ";
    b.Obj(4, "[" + refs + "]");
    b.Obj(6, "(six)");  // the table runs to 6, with 5 free
    const std::map<int, int64_t> listed = b.offsets;
    for (int n = 10; n < 3010; ++n) b.Obj(n, "(v" + std::to_string(n) + ")");
    b.Obj(5, "(deleted)");  // listed free: stays deleted
    b.offsets = listed;
    b.StartXRef(b.Table("/Root 1 0 R"));
    TPDFDocument d{*vpltest::EngineServices()};
    ASSERT_EQ(d.LoadFromString(b.data, u""), lrOkay);
    EXPECT_FALSE(d.Repaired());
    auto* arr = ObjAs<TPDFArray>(d.FindObj(4, 0)->GetObj());
    ASSERT_NE(arr, nullptr);
    for (int32_t i = 0; i < arr->Count(); ++i) {
        auto* s = ObjAs<TPDFString>(ObjAs<TPDFIndRef>(arr->GetItem(i))->Obj());
        ASSERT_NE(s, nullptr) << i;
        EXPECT_EQ(s->AsString(), "v" + std::to_string(10 + i));
    }
    EXPECT_TRUE(d.Repaired());  // the table was incomplete: saving writes a new one
    for (int n = 10; n < 3010; n += 499) EXPECT_NE(d.FindObj(n, 0), nullptr) << n;
    TPDFIndRef* five = d.Structure()->NewIndirectRef(5, 0);
    EXPECT_EQ(five->Obj(), nullptr);
    // New objects take numbers above every recovered one.
    EXPECT_GE(d.CreateNewObject(), 3010);
    const std::string saved = d.SaveToString();
    TPDFDocument again{*vpltest::EngineServices()};
    ASSERT_EQ(again.LoadFromString(saved, u""), lrOkay);
    EXPECT_FALSE(again.Repaired());
    EXPECT_NE(again.FindObj(3009, 0), nullptr);
}

}  // namespace
}  // namespace velmo
