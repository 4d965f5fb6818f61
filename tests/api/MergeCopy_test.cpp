// Pages between documents: merging, copying chosen pages, extracting pages
// into a new document, and pages captured as form XObjects; the document
// engine's operations and the public class's methods over them. Every
// result is saved and read back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "api/VelmoPDFImpl.h"
#include "core/Flate.h"
#include "core/Structure.h"
#include "document/Document.h"
#include "document/PageTree.h"
#include "tests/api/ApiTestHelpers.h"
#include "tests/document/DocTestSupport.h"
#include "tests/document/PdfBuilder.h"
#include "tests/support/EngineServices.h"

namespace velmo {
namespace {

using vpltest::PdfBuilder;

std::unique_ptr<TPDFDocument> LoadPdf(const std::string& Bytes, const std::u16string& Password = u"") {
    auto d = std::make_unique<TPDFDocument>(*vpltest::EngineServices());
    EXPECT_EQ(d->LoadFromString(Bytes, Password), lrOkay);
    return d;
}

std::unique_ptr<TPDFDocument> BlankDoc() {
    auto d = std::make_unique<TPDFDocument>(*vpltest::EngineServices());
    d->CreateBlank();
    return d;
}

// A finished file: the classic table over every object written.
std::string Finish(PdfBuilder& B, const std::string& Trailer = "/Root 1 0 R") {
    B.StartXRef(B.Table(Trailer));
    return B.data;
}

// The decoded content of a page: its streams joined by a blank.
std::string PageContent(TPDFDictionary* Page) {
    if (!Page) return "(no page)";
    TPDFObject* c = Page->FindValueByKeyName("Contents", true);
    std::string out;
    auto add = [&](TPDFObject* O) {
        auto* s = ObjAs<TPDFStream>(O);
        const std::string data = s ? s->GetDecodedStream() : std::string();
        if (data.empty()) return;
        if (!out.empty()) out += ' ';
        out += data;
    };
    if (auto* a = ObjAs<TPDFArray>(c)) {
        for (TPDFObject* it : a->LiveItems()) {
            auto* r = ObjAs<TPDFIndRef>(it);
            add(r ? r->Obj() : it);
        }
    } else {
        add(c);
    }
    return out;
}

// The first content stream of a page.
TPDFStream* FirstStream(TPDFDictionary* Page) {
    TPDFObject* c = Page ? Page->FindValueByKeyName("Contents", true) : nullptr;
    if (auto* a = ObjAs<TPDFArray>(c)) {
        c = a->GetItem(0);
        if (auto* r = ObjAs<TPDFIndRef>(c)) c = r->Obj();
    }
    return ObjAs<TPDFStream>(c);
}

// The page markers "(Pn)" of every page, in page order.
std::vector<std::string> Marks(TPDFDocument& D) {
    std::vector<std::string> marks;
    for (int32_t p = 1; p <= D.PageCount(); ++p) {
        const std::string c = PageContent(D.PageTree()->GetPage(p));
        const size_t at = c.find("(P");
        marks.push_back(at == std::string::npos ? "-" : c.substr(at + 1, c.find(')', at) - at - 1));
    }
    return marks;
}

std::string Flat(TPDFObject* O) { return O ? vpltest::FlatText(O->Output()) : "(none)"; }

// The document saved and loaded again; the load must succeed.
std::unique_ptr<TPDFDocument> Reloaded(TPDFDocument& D, const std::u16string& Password = u"") {
    const std::string saved = D.SaveToString();
    EXPECT_FALSE(saved.empty());
    auto again = std::make_unique<TPDFDocument>(*vpltest::EngineServices());
    EXPECT_EQ(again->LoadFromString(saved, Password), lrOkay);
    return again;
}

// Pages 1..Pages, page n drawing "(Pn) Tj" and Width 100 + n wide. Objects:
// catalog 1, pages 2, page n at 2n+1 and its content at 2n+2.
PdfBuilder MarkedBody(int Pages, const std::string& RootExtra = "",
                      const std::string& CatalogExtra = "") {
    PdfBuilder b;
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R " + CatalogExtra + " >>");
    std::string kids;
    for (int n = 1; n <= Pages; ++n) kids += std::to_string(2 * n + 1) + " 0 R ";
    b.Obj(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(Pages) + " " +
                 RootExtra + " >>");
    for (int n = 1; n <= Pages; ++n) {
        b.Obj(2 * n + 1, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(100 + n) +
                             " 200] /Contents " + std::to_string(2 * n + 2) + " 0 R >>");
        b.Stream(2 * n + 2, "/LC /uZTN", "BT (P" + std::to_string(n) + ") Tj ET");
    }
    return b;
}

std::string MarkedPdf(int Pages) {
    PdfBuilder b = MarkedBody(Pages);
    return Finish(b);
}

// ---------------------------------------------------------------------------
// Merge

TEST(MergeCopy, MergeKeepsGapsAndNumbersObjectsAboveTheTarget) {
    // Object numbers 1..5, then 9 and 40: the numbers between are unused.
    PdfBuilder b;
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.Obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.Obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 101 200] /Contents 4 0 R /X 5 0 R >>");
    // Marked as the engine's own layer, so that loading adds none.
    b.Stream(4, "/LC /uZTN", "BT (P1) Tj ET");
    b.Obj(5, "<< /Kind /Five /Far 40 0 R >>");
    b.Obj(9, "(nine)");
    b.Obj(40, "<< /Back 9 0 R /Missing 33 0 R >>");
    auto next = LoadPdf(Finish(b));
    auto target = LoadPdf(MarkedPdf(2));
    const int32_t before = target->ObjCount();
    int32_t offset = 0;
    for (int32_t i = 0; i < target->ObjCount(); ++i)
        offset = std::max(offset, target->IndObj(i)->FObjNum);

    ASSERT_TRUE(target->Merge(next.get()));
    EXPECT_EQ(target->PageCount(), 3);
    EXPECT_EQ(Marks(*target), (std::vector<std::string>{"P1", "P2", "P1"}));
    // Seven objects came over, no more: the unused numbers stay unused.
    EXPECT_EQ(target->ObjCount(), before + 7);
    for (int n : {1, 2, 3, 4, 5, 9, 40})
        EXPECT_NE(target->FindObj(n + offset, 0), nullptr) << n;
    for (int n : {6, 7, 8, 10, 33, 39}) EXPECT_EQ(target->FindObj(n + offset, 0), nullptr) << n;
    EXPECT_EQ(Flat(target->FindObj(5 + offset, 0)->GetObj()),
              "<< /Kind /Five /Far " + std::to_string(40 + offset) + " 0 R >>");
    // A reference to a number the other document does not use names null.
    EXPECT_EQ(Flat(target->FindObj(40 + offset, 0)->GetObj()),
              "<< /Back " + std::to_string(9 + offset) + " 0 R /Missing null >>");
    // The merged document's root holds the other tree; the other document
    // is left as it was.
    EXPECT_EQ(Flat(target->FindObj(2 + offset, 0)->GetObj()),
              "<< /Type /Pages /Kids [ " + std::to_string(3 + offset) + " 0 R ] /Count 1 /Parent 2 0 R >>");
    EXPECT_EQ(next->PageCount(), 1);
    EXPECT_EQ(Flat(next->FindObj(5, 0)->GetObj()), "<< /Kind /Five /Far 40 0 R >>");

    auto again = Reloaded(*target);
    EXPECT_EQ(Marks(*again), (std::vector<std::string>{"P1", "P2", "P1"}));
    EXPECT_EQ(again->FindObj(7 + offset, 0), nullptr);
    EXPECT_EQ(Flat(again->FindObj(9 + offset, 0)->GetObj()), "(nine)");
}

TEST(MergeCopy, MergeOfAnObjectNumberedInTheMillionsStaysSmall) {
    PdfBuilder b;
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.Obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.Obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 101 200] /Contents 4 0 R /Far 2500000 0 R >>");
    b.Stream(4, "", "BT (P1) Tj ET");
    b.Obj(2500000, "(far away)");
    // A table of the objects written only, one subsection each.
    const int64_t at = static_cast<int64_t>(b.data.size());
    b.data += "xref\n0 5\n" + PdfBuilder::Entry(0, 65535, 'f');
    for (int n = 1; n <= 4; ++n) b.data += PdfBuilder::Entry(b.offsets[n], 0, 'n');
    b.data += "2500000 1\n" + PdfBuilder::Entry(b.offsets[2500000], 0, 'n');
    b.data += "trailer\n<< /Size 2500001 /Root 1 0 R >>\n";
    b.StartXRef(at);
    auto next = LoadPdf(b.data);
    auto target = LoadPdf(MarkedPdf(1));
    const int32_t before = target->ObjCount();
    ASSERT_TRUE(target->Merge(next.get()));
    EXPECT_LT(target->ObjCount(), before + 10);
    auto* page = target->PageTree()->GetPage(2);
    ASSERT_NE(page, nullptr);
    auto* far = ObjAs<TPDFIndRef>(page->FindValueByKeyName("Far", false));
    ASSERT_NE(far, nullptr);
    EXPECT_GT(far->ObjNum, 2500000);
    EXPECT_EQ(Flat(far->Obj()), "(far away)");
    const std::string saved = target->SaveToString();
    EXPECT_LT(saved.size(), 16384u);
    auto again = LoadPdf(saved);
    EXPECT_EQ(Marks(*again), (std::vector<std::string>{"P1", "P1"}));
}

TEST(MergeCopy, MergePastTheObjectNumberLimitIsRefused) {
    // The other document's highest number plus the target's must stay
    // within what a file can hold.
    struct Case {
        int32_t Far;  // number of the other document's last object
        bool Merged;
    };
    auto target0 = LoadPdf(MarkedPdf(2));
    int32_t highest = 0;
    for (int32_t i = 0; i < target0->ObjCount(); ++i)
        highest = std::max(highest, target0->IndObj(i)->FObjNum);
    const Case cases[] = {{TPDFDocument::kMaxObjectNumber - highest, true},
                          {TPDFDocument::kMaxObjectNumber - highest + 1, false},
                          {TPDFDocument::kMaxObjectNumber, false}};
    for (const Case& c : cases) {
        PdfBuilder b = MarkedBody(1);
        b.Obj(c.Far, "(last)");
        const int64_t at = static_cast<int64_t>(b.data.size());
        b.data += "xref\n0 5\n" + PdfBuilder::Entry(0, 65535, 'f');
        for (int n = 1; n <= 4; ++n) b.data += PdfBuilder::Entry(b.offsets[n], 0, 'n');
        b.data += std::to_string(c.Far) + " 1\n" + PdfBuilder::Entry(b.offsets[c.Far], 0, 'n');
        b.data += "trailer\n<< /Size " + std::to_string(c.Far + 1) + " /Root 1 0 R >>\n";
        b.StartXRef(at);
        auto next = LoadPdf(b.data);
        ASSERT_EQ(next->ObjCount(), 5);
        auto target = LoadPdf(MarkedPdf(2));
        const int32_t objects = target->ObjCount();
        EXPECT_EQ(target->Merge(next.get()), c.Merged) << c.Far;
        if (c.Merged) {
            EXPECT_EQ(target->PageCount(), 3);
            EXPECT_NE(target->FindObj(TPDFDocument::kMaxObjectNumber, 0), nullptr);
            auto again = Reloaded(*target);
            EXPECT_EQ(again->PageCount(), 3);
        } else {
            EXPECT_EQ(target->PageCount(), 2) << c.Far;
            EXPECT_EQ(target->ObjCount(), objects) << c.Far;
            EXPECT_EQ(Marks(*target), (std::vector<std::string>{"P1", "P2"}));
            EXPECT_EQ(next->PageCount(), 1);
        }
    }
}

TEST(MergeCopy, StrayObjectsNumberedPastTheLimitDoNotStopAMerge) {
    // A damaged file without a cross-reference table whose repair finds an
    // object numbered past what a file can hold, merged with itself: the
    // stray object cannot be written, the pages can.
    PdfBuilder b = MarkedBody(1);
    b.Obj(2147483647, "<< /Root 1 0 R >>");
    auto target = LoadPdf(b.data);
    auto next = LoadPdf(b.data);
    ASSERT_EQ(target->PageCount(), 1);
    ASSERT_TRUE(target->Merge(next.get()));
    EXPECT_EQ(Marks(*target), (std::vector<std::string>{"P1", "P1"}));
    auto again = Reloaded(*target);
    EXPECT_EQ(Marks(*again), (std::vector<std::string>{"P1", "P1"}));
}

TEST(MergeCopy, MergeWithoutAJoinableTreeChangesNothing) {
    // A page tree root written in place in the catalog, in either document.
    PdfBuilder direct;
    direct.Obj(1, "<< /Type /Catalog /Pages << /Type /Pages /Kids [3 0 R] /Count 1 >> >>");
    direct.Obj(3, "<< /Type /Page /MediaBox [0 0 101 200] /Contents 4 0 R >>");
    direct.Stream(4, "/LC /uZTN", "BT (P1) Tj ET");
    const std::string directFile = Finish(direct);
    for (int which = 0; which < 2; ++which) {
        auto target = LoadPdf(which == 0 ? MarkedPdf(2) : directFile);
        auto next = LoadPdf(which == 0 ? directFile : MarkedPdf(2));
        ASSERT_EQ(Marks(*target).size(), which == 0 ? 2u : 1u);
        const int32_t objects = target->ObjCount();
        const std::vector<std::string> before = Marks(*target);
        EXPECT_FALSE(target->Merge(next.get())) << which;
        EXPECT_EQ(target->ObjCount(), objects) << which;
        EXPECT_EQ(Marks(*target), before) << which;
    }
    // The target's root without /Kids, and a target without its own tree.
    {
        auto target = LoadPdf(MarkedPdf(2));
        auto next = LoadPdf(MarkedPdf(1));
        target->GetPagesDict()->DeleteEntryByKeyName("Kids");
        const int32_t objects = target->ObjCount();
        EXPECT_FALSE(target->Merge(next.get()));
        EXPECT_EQ(target->ObjCount(), objects);
    }
    {
        auto target = LoadPdf(MarkedPdf(2));
        EXPECT_FALSE(target->Merge(target.get()));
        EXPECT_FALSE(target->Merge(nullptr));
    }
    // A catalog whose /Pages names a page: the tree the document reads its
    // pages from is the one joined.
    PdfBuilder named;
    named.Obj(1, "<< /Type /Catalog /Pages 3 0 R >>");
    named.Obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    named.Obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 101 200] /Contents 4 0 R >>");
    named.Stream(4, "/LC /uZTN", "BT (P1) Tj ET");
    const std::string namedFile = Finish(named);
    auto target = LoadPdf(namedFile);
    auto next = LoadPdf(namedFile);
    ASSERT_TRUE(target->Merge(next.get()));
    EXPECT_EQ(Marks(*target), (std::vector<std::string>{"P1", "P1"}));
    auto again = Reloaded(*target);
    EXPECT_EQ(Marks(*again), (std::vector<std::string>{"P1", "P1"}));
}

TEST(MergeCopy, MergedPagesKeepWhatTheyInherited) {
    // The other document's pages inherit box, rotation and resources from
    // their root; the target's root has a rotation and a box of its own,
    // which the merged pages must not take over.
    PdfBuilder b;
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.Obj(2, "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 /MediaBox [0 0 300 400] "
             "/Resources << /Font << /F1 7 0 R >> >> >>");
    b.Obj(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>");
    b.Stream(4, "", "BT (P1) Tj ET");
    b.Obj(5, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /MediaBox [0 0 50 60] /Rotate 180 >>");
    b.Stream(6, "", "BT (P2) Tj ET");
    b.Obj(7, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    auto next = LoadPdf(Finish(b));
    PdfBuilder t = MarkedBody(1, "/Rotate 90 /CropBox [5 5 50 50]");
    auto target = LoadPdf(Finish(t));
    ASSERT_TRUE(target->Merge(next.get()));
    TPDFDictionary* p2 = target->PageTree()->GetPage(2);
    TPDFDictionary* p3 = target->PageTree()->GetPage(3);
    ASSERT_NE(p2, nullptr);
    ASSERT_NE(p3, nullptr);
    EXPECT_EQ(Flat(p2->FindValueByKeyName("MediaBox", false)), "[ 0 0 300 400 ]");
    EXPECT_EQ(Flat(p2->FindValueByKeyName("CropBox", false)), "[ 0 0 300 400 ]");
    EXPECT_EQ(Flat(p2->FindValueByKeyName("Rotate", false)), "0");
    auto* fonts = ObjAs<TPDFDictionary>(
        ObjAs<TPDFDictionary>(p2->FindValueByKeyName("Resources", true))->FindValueByKeyName("Font", true));
    ASSERT_NE(fonts, nullptr);
    EXPECT_EQ(Flat(ObjAs<TPDFIndRef>(fonts->FindValueByKeyName("F1", false))->Obj()),
              "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    EXPECT_EQ(Flat(p3->FindValueByKeyName("MediaBox", false)), "[ 0 0 50 60 ]");
    EXPECT_EQ(Flat(p3->FindValueByKeyName("CropBox", false)), "[ 0 0 50 60 ]");
    EXPECT_EQ(Flat(p3->FindValueByKeyName("Rotate", false)), "180");
    auto again = Reloaded(*target);
    EXPECT_EQ(Marks(*again), (std::vector<std::string>{"P1", "P1", "P2"}));
}

TEST(MergeCopy, MergeReadsObjectStreamsOfTheOtherDocument) {
    // The other document keeps its page and resources in an object stream,
    // found through a cross-reference stream.
    PdfBuilder b;
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.Obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.Stream(4, "", "BT (P1) Tj ET");
    const std::string inner = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 101 200] /Contents 4 0 R "
                              "/Resources 6 0 R >> << /ProcSet [/PDF /Text] >>";
    const std::string index = "3 0 6 " + std::to_string(inner.find(">> <<") + 3) + " ";
    b.Stream(5, "/Type /ObjStm /N 2 /First " + std::to_string(index.size()) + " /Filter /FlateDecode",
             FlateCompress(index + inner));
    const uint64_t self = b.data.size();
    const int64_t x = b.XRefStream(7,
                                   {{0, 0, 65535},
                                    {1, static_cast<uint64_t>(b.offsets[1]), 0},
                                    {1, static_cast<uint64_t>(b.offsets[2]), 0},
                                    {2, 5, 0},
                                    {1, static_cast<uint64_t>(b.offsets[4]), 0},
                                    {1, static_cast<uint64_t>(b.offsets[5]), 0},
                                    {2, 5, 1},
                                    {1, self, 0}},
                                   {1, 4, 2}, "/Size 8 /Root 1 0 R");
    b.StartXRef(x);
    auto next = LoadPdf(b.data);
    ASSERT_EQ(next->PageCount(), 1);
    auto target = LoadPdf(MarkedPdf(1));
    ASSERT_TRUE(target->Merge(next.get()));
    EXPECT_EQ(Marks(*target), (std::vector<std::string>{"P1", "P1"}));
    TPDFDictionary* p2 = target->PageTree()->GetPage(2);
    ASSERT_NE(p2, nullptr);
    EXPECT_EQ(Flat(p2->FindValueByKeyName("Resources", true)), "<< /ProcSet [ /PDF /Text ] >>");
    // The other file's object and cross-reference streams are not carried.
    for (int32_t i = 0; i < target->ObjCount(); ++i) {
        auto* s = ObjAs<TPDFStream>(target->IndObj(i)->GetObj());
        if (!s) continue;
        const std::string type = s->Dictionary()->DictType();
        EXPECT_NE(type, "ObjStm");
        EXPECT_NE(type, "XRef");
    }
    auto again = Reloaded(*target);
    EXPECT_EQ(Marks(*again), (std::vector<std::string>{"P1", "P1"}));
}

// A document whose page 1 holds a text field (object 7) with calculation
// order and form fonts; the form's entries after /Fields are Extra.
std::string FormPdf(const std::string& FormExtra, const std::string& FieldName = "Name",
                    int FieldGen = 0) {
    PdfBuilder b;
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 5 0 R >>");
    b.Obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.Obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 101 200] /Contents 4 0 R "
             "/Annots [7 " + std::to_string(FieldGen) + " R] >>");
    b.Stream(4, "", "BT (P1) Tj ET");
    b.Obj(5, "<< /Fields [7 " + std::to_string(FieldGen) + " R] /CO [7 " + std::to_string(FieldGen) +
                 " R] " + FormExtra + " >>");
    b.Obj(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    b.Obj(7,
          "<< /Type /Annot /Subtype /Widget /FT /Tx /T (" + FieldName +
              ") /Rect [10 10 90 30] /P 3 0 R >>",
          FieldGen);
    return Finish(b);
}

TEST(MergeCopy, MergeIntoADocumentWithoutAForm) {
    auto next = LoadPdf(FormPdf("/DR << /Font << /Helv 6 0 R >> >> /NeedAppearances true"));
    auto target = BlankDoc();
    ASSERT_FALSE(target->HasFormData());
    ASSERT_TRUE(target->Merge(next.get()));
    ASSERT_TRUE(target->HasFormData());
    TPDFFormBase* form = target->AcroForm();
    EXPECT_EQ(form->GetNeedAppearances(), "true");
    ASSERT_EQ(form->FieldsArray()->Count(), 1);
    ASSERT_EQ(form->COArray()->Count(), 1);
    auto* field = ObjAs<TPDFIndRef>(form->FieldsArray()->GetItem(0));
    ASSERT_NE(field, nullptr);
    EXPECT_NE(Flat(field->Obj()).find("/T (Name)"), std::string::npos);
    auto* co = ObjAs<TPDFIndRef>(form->COArray()->GetItem(0));
    ASSERT_NE(co, nullptr);
    EXPECT_EQ(co->ObjNum, field->ObjNum);
    // The new form's /DR had no fonts: it takes the other's whole /Font.
    auto* fonts = ObjAs<TPDFDictionary>(form->DRDict()->FindValueByKeyName("Font", true));
    ASSERT_NE(fonts, nullptr);
    ASSERT_EQ(fonts->Count(), 1);
    EXPECT_EQ(Flat(ObjAs<TPDFIndRef>(fonts->FindValueByKeyName("Helv", false))->Obj()),
              "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    // The widget on the merged page points at its own page.
    TPDFDictionary* p2 = target->PageTree()->GetPage(2);
    ASSERT_NE(p2, nullptr);
    auto* p = ObjAs<TPDFIndRef>(ObjAs<TPDFDictionary>(field->Obj())->FindValueByKeyName("P", false));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->ObjNum, p2->IndObjNum());

    auto again = Reloaded(*target);
    ASSERT_TRUE(again->HasFormData());
    EXPECT_EQ(again->AcroForm()->GetNeedAppearances(), "true");
    EXPECT_EQ(again->AcroForm()->FieldsArray()->Count(), 1);
}

TEST(MergeCopy, MergeJoinsTwoForms) {
    auto target = LoadPdf(FormPdf(
        "/DR << /Font << /Helv 6 0 R /Keep 6 0 R >> >> /NeedAppearances false", "First"));
    auto next = LoadPdf(FormPdf("/DR << /Font << /Helv 6 0 R /ZaDb 6 0 R >> >> /NeedAppearances true",
                                "Second"));
    ASSERT_TRUE(target->Merge(next.get()));
    ASSERT_TRUE(target->ReloadFormData());
    TPDFFormBase* form = target->AcroForm();
    // A form that was there keeps its own setting.
    EXPECT_EQ(form->GetNeedAppearances(), "false");
    ASSERT_EQ(form->FieldsArray()->Count(), 2);
    EXPECT_EQ(form->COArray()->Count(), 2);
    std::vector<std::string> names;
    for (TPDFObject* it : form->FieldsArray()->LiveItems()) {
        auto* d = ObjAs<TPDFDictionary>(ObjAs<TPDFIndRef>(it)->Obj());
        ASSERT_NE(d, nullptr);
        names.push_back(Flat(d->FindValueByKeyName("T", false)));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"(First)", "(Second)"}));
    auto* fonts = ObjAs<TPDFDictionary>(form->DRDict()->FindValueByKeyName("Font", true));
    ASSERT_NE(fonts, nullptr);
    EXPECT_EQ(fonts->Count(), 3);
    // The other's /Helv replaces the target's entry of that name.
    auto* helv = ObjAs<TPDFIndRef>(fonts->FindValueByKeyName("Helv", false));
    auto* keep = ObjAs<TPDFIndRef>(fonts->FindValueByKeyName("Keep", false));
    ASSERT_NE(helv, nullptr);
    ASSERT_NE(keep, nullptr);
    EXPECT_EQ(keep->ObjNum, 6);
    EXPECT_GT(helv->ObjNum, 6);
    auto again = Reloaded(*target);
    ASSERT_TRUE(again->HasFormData());
    EXPECT_EQ(again->AcroForm()->FieldsArray()->Count(), 2);
}

// ---------------------------------------------------------------------------
// Page copy

TEST(MergeCopy, CopyOrderAndDuplicates) {
    struct Case {
        const char* Ranges;
        bool Sort, Duplicates;
        std::vector<std::string> Pages;
    };
    const Case cases[] = {
        {"3-1", false, false, {"P3", "P2", "P1"}},
        {"3-1", true, false, {"P1", "P2", "P3"}},
        {"1,1,2", false, false, {"P1", "P2"}},
        {"1,1,2", false, true, {"P1", "P1", "P2"}},
        {"3,1,1", true, false, {"P1", "P3"}},
        {"3,1,1", false, true, {"P3", "P1", "P1"}},
        {"2,9,x", false, false, {"P2"}},
    };
    for (const Case& c : cases) {
        auto source = LoadPdf(MarkedPdf(3));
        auto target = BlankDoc();
        ASSERT_TRUE(target->CopyPagesFromDoc(source.get(), c.Ranges, c.Sort, c.Duplicates))
            << c.Ranges;
        // The placeholder page is gone.
        EXPECT_EQ(Marks(*target), c.Pages) << c.Ranges;
        auto again = Reloaded(*target);
        EXPECT_EQ(Marks(*again), c.Pages) << c.Ranges;
        EXPECT_EQ(Marks(*source), (std::vector<std::string>{"P1", "P2", "P3"}));
    }
    // A list naming no page of the source changes nothing.
    auto source = LoadPdf(MarkedPdf(3));
    auto target = LoadPdf(MarkedPdf(2));
    const int32_t objects = target->ObjCount();
    for (const char* r : {"", "4-9", "0", "x"})
        EXPECT_FALSE(target->CopyPagesFromDoc(source.get(), r, true, false)) << r;
    EXPECT_EQ(target->ObjCount(), objects);
    EXPECT_EQ(Marks(*target), (std::vector<std::string>{"P1", "P2"}));
}

TEST(MergeCopy, CopyAfterEarlierPagesAndSharedObjects) {
    // Two copied pages share their font; the copy shares it too, once.
    PdfBuilder b;
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.Obj(2, "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>");
    b.Obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "
             "/Resources << /Font << /F1 7 0 R >> >> >>");
    b.Stream(4, "/Filter /FlateDecode", FlateCompress("BT /F1 9 Tf (P1) Tj ET"));
    b.Obj(5, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 6 0 R "
             "/Resources << /Font << /F1 7 0 R >> >> >>");
    b.Stream(6, "", "BT /F1 9 Tf (P2) Tj ET");
    b.Obj(7, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
    auto source = LoadPdf(Finish(b));
    auto target = LoadPdf(MarkedPdf(2));
    // The caller's placeholder after the target's own pages.
    target->PageTree()->NewPages(3, 1, 612, 792);
    ASSERT_TRUE(target->CopyPagesFromDoc(source.get(), "1-2", true, false));
    EXPECT_EQ(Marks(*target), (std::vector<std::string>{"P1", "P2", "P1", "P2"}));
    auto fontOf = [&](int32_t p) {
        auto* res = ObjAs<TPDFDictionary>(target->PageTree()->GetPage(p)->FindValueByKeyName("Resources", true));
        auto* fonts = ObjAs<TPDFDictionary>(res->FindValueByKeyName("Font", true));
        return ObjAs<TPDFIndRef>(fonts->FindValueByKeyName("F1", false));
    };
    ASSERT_NE(fontOf(3), nullptr);
    EXPECT_EQ(fontOf(3)->ObjNum, fontOf(4)->ObjNum);
    EXPECT_EQ(Flat(fontOf(3)->Obj()), "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
    // The stream keeps its data as stored, filter included.
    TPDFStream* s = FirstStream(target->PageTree()->GetPage(3));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Stream(), FlateCompress("BT /F1 9 Tf (P1) Tj ET"));
    EXPECT_EQ(Flat(s->Dictionary()->FindValueByKeyName("Filter", false)), "/FlateDecode");
    auto again = Reloaded(*target);
    EXPECT_EQ(Marks(*again), (std::vector<std::string>{"P1", "P2", "P1", "P2"}));
}

TEST(MergeCopy, CopyWritesInheritedAndMissingBoxes) {
    PdfBuilder b;
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.Obj(2, "<< /Type /Pages /Kids [8 0 R 5 0 R] /Count 2 >>");
    b.Obj(8, "<< /Type /Pages /Parent 2 0 R /Kids [3 0 R] /Count 1 /MediaBox [0 0 300 400] /Rotate 90 "
             "/Resources << /ProcSet [/PDF] >> >>");
    b.Obj(3, "<< /Type /Page /Parent 8 0 R /Contents 4 0 R >>");
    b.Stream(4, "", "BT (P1) Tj ET");
    b.Obj(5, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>");
    b.Stream(6, "", "BT (P2) Tj ET");
    auto source = LoadPdf(Finish(b));
    auto target = BlankDoc();
    ASSERT_TRUE(target->CopyPagesFromDoc(source.get(), "1-2", true, false));
    struct Expect {
        const char *MediaBox, *CropBox, *Rotate, *Resources;
    };
    const Expect expect[] = {{"[ 0 0 300 400 ]", "[ 0 0 300 400 ]", "90", "<< /ProcSet [ /PDF ] >>"},
                             {"[ 0 0 612 792 ]", "[ 0 0 612 792 ]", "0", "<< >>"}};
    auto again = Reloaded(*target);
    for (TPDFDocument* d : {target.get(), again.get()}) {
        for (int32_t p = 1; p <= 2; ++p) {
            TPDFDictionary* page = d->PageTree()->GetPage(p);
            ASSERT_NE(page, nullptr);
            const Expect& e = expect[p - 1];
            EXPECT_EQ(Flat(page->FindValueByKeyName("MediaBox", true)), e.MediaBox) << p;
            EXPECT_EQ(Flat(page->FindValueByKeyName("CropBox", true)), e.CropBox) << p;
            EXPECT_EQ(Flat(page->FindValueByKeyName("Rotate", true)), e.Rotate) << p;
            EXPECT_EQ(Flat(page->FindValueByKeyName("Resources", true)), e.Resources) << p;
        }
    }
    // The copied source pages now carry those entries themselves.
    EXPECT_EQ(Flat(source->PageTree()->GetPage(1)->FindValueByKeyName("MediaBox", false)),
              "[ 0 0 300 400 ]");
    EXPECT_EQ(Flat(source->PageTree()->GetPage(2)->FindValueByKeyName("MediaBox", false)),
              "[ 0 0 612 792 ]");
}

TEST(MergeCopy, CopiedLinksToPagesNotCopiedAreNull) {
    PdfBuilder b;
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 20 0 R >>");
    b.Obj(2, "<< /Type /Pages /Kids [3 0 R 5 0 R 7 0 R] /Count 3 >>");
    b.Obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 101 200] /Contents 4 0 R "
             "/Annots [10 0 R 11 0 R 12 0 R] >>");
    b.Stream(4, "", "BT (P1) Tj ET");
    b.Obj(5, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 102 200] /Contents 6 0 R >>");
    b.Stream(6, "", "BT (P2) Tj ET");
    b.Obj(7, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 103 200] /Contents 8 0 R >>");
    b.Stream(8, "", "BT (P3) Tj ET");
    b.Obj(10, "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /Dest [7 0 R /XYZ 0 200 0] >>");
    b.Obj(11, "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /A << /S /GoTo /D [5 0 R /Fit] >> >>");
    b.Obj(12, "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /Dest [3 0 R /Fit] /Item 21 0 R >>");
    b.Obj(20, "<< /Type /Outlines /First 21 0 R /Last 21 0 R /Count 1 >>");
    b.Obj(21, "<< /Title (Three) /Parent 20 0 R /Dest [7 0 R /Fit] >>");
    auto source = LoadPdf(Finish(b));
    auto target = BlankDoc();
    ASSERT_TRUE(target->CopyPagesFromDoc(source.get(), "2,1", false, false));
    auto check = [](TPDFDocument& D) {
        TPDFDictionary* p1 = D.PageTree()->GetPage(1);  // source page 2
        TPDFDictionary* p2 = D.PageTree()->GetPage(2);  // source page 1
        ASSERT_NE(p1, nullptr);
        ASSERT_NE(p2, nullptr);
        auto* annots = ObjAs<TPDFArray>(p2->FindValueByKeyName("Annots", true));
        ASSERT_NE(annots, nullptr);
        ASSERT_EQ(annots->Count(), 3);
        auto annot = [&](int32_t i) {
            return ObjAs<TPDFDictionary>(ObjAs<TPDFIndRef>(annots->GetItem(i))->Obj());
        };
        // Page 3 is not copied: its place in the destination is null, not
        // some other object of the target.
        EXPECT_EQ(Flat(annot(0)->FindValueByKeyName("Dest", false)), "[ null /XYZ 0 200 0 ]");
        auto* action = ObjAs<TPDFDictionary>(annot(1)->FindValueByKeyName("A", false));
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(Flat(action->FindValueByKeyName("D", false)),
                  "[ " + std::to_string(p1->IndObjNum()) + " 0 R /Fit ]");
        EXPECT_EQ(Flat(annot(2)->FindValueByKeyName("Dest", false)),
                  "[ " + std::to_string(p2->IndObjNum()) + " 0 R /Fit ]");
        // An outline item reached by a reference comes along; its page is
        // not copied either.
        auto* item = ObjAs<TPDFIndRef>(annot(2)->FindValueByKeyName("Item", false));
        ASSERT_NE(item, nullptr);
        auto* itemDict = ObjAs<TPDFDictionary>(item->Obj());
        ASSERT_NE(itemDict, nullptr);
        EXPECT_EQ(Flat(itemDict->FindValueByKeyName("Dest", false)), "[ null /Fit ]");
    };
    check(*target);
    auto again = Reloaded(*target);
    check(*again);
}

TEST(MergeCopy, CopyOfALongReferenceChain) {
    // Page 1 leads to a chain of 100,000 objects, each naming the next.
    constexpr int kChain = 100000;
    PdfBuilder b;
    b.data.reserve(kChain * 40);
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.Obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.Obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 101 200] /Contents 4 0 R /Chain 5 0 R >>");
    b.Stream(4, "", "BT (P1) Tj ET");
    for (int n = 5; n < 5 + kChain - 1; ++n) b.Obj(n, "<< /Next " + std::to_string(n + 1) + " 0 R >>");
    b.Obj(5 + kChain - 1, "<< /End true >>");
    auto source = LoadPdf(Finish(b));
    auto chainLength = [](TPDFDocument& D, int32_t Page) {
        int count = 0;
        TPDFDictionary* page = D.PageTree()->GetPage(Page);
        auto* r = page ? ObjAs<TPDFIndRef>(page->FindValueByKeyName("Chain", false)) : nullptr;
        std::unordered_set<int32_t> seen;
        while (r && seen.insert(r->ObjNum).second) {
            auto* d = ObjAs<TPDFDictionary>(r->Obj());
            if (!d) break;
            ++count;
            r = ObjAs<TPDFIndRef>(d->FindValueByKeyName("Next", false));
        }
        return count;
    };
    auto target = BlankDoc();
    ASSERT_TRUE(target->CopyPagesFromDoc(source.get(), "1", true, false));
    EXPECT_EQ(chainLength(*target, 1), kChain);
    auto again = Reloaded(*target);
    EXPECT_EQ(chainLength(*again, 1), kChain);
    // The merge of the same document.
    auto merged = BlankDoc();
    ASSERT_TRUE(merged->Merge(source.get()));
    EXPECT_EQ(chainLength(*merged, 2), kChain);
}

TEST(MergeCopy, CopyOfFormFieldsUsesTheCopysNumbers) {
    // The field is object 7 generation 3; its copy is a new object of
    // generation 0, and the form names it so.
    PdfBuilder b;
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 5 0 R >>");
    b.Obj(2, "<< /Type /Pages /Kids [3 0 R 8 0 R] /Count 2 >>");
    b.Obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 101 200] /Contents 4 0 R /Annots [7 3 R] >>");
    b.Stream(4, "", "BT (P1) Tj ET");
    b.Obj(5, "<< /Fields [7 3 R 9 0 R] /CO [9 0 R 7 3 R] /DR << /Font << /Helv 6 0 R >> >> >>");
    b.Obj(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    b.Obj(7, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (One) /Rect [10 10 90 30] /P 3 0 R >>", 3);
    b.Obj(8, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 102 200] /Contents 10 0 R /Annots [9 0 R] >>");
    b.Obj(9, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (Two) /Rect [10 10 90 30] /P 8 0 R >>");
    b.Stream(10, "", "BT (P2) Tj ET");
    // The table gives object 7 its generation 3.
    const int64_t at = static_cast<int64_t>(b.data.size());
    b.data += "xref\n0 11\n" + PdfBuilder::Entry(0, 65535, 'f');
    for (int n = 1; n <= 10; ++n) b.data += PdfBuilder::Entry(b.offsets[n], n == 7 ? 3 : 0, 'n');
    b.data += "trailer\n<< /Size 11 /Root 1 0 R >>\n";
    b.StartXRef(at);
    const std::string file = b.data;
    auto source = LoadPdf(file);
    auto target = BlankDoc();
    ASSERT_TRUE(target->CopyPagesFromDoc(source.get(), "1", true, false));
    auto check = [](TPDFDocument& D) {
        ASSERT_TRUE(D.ReloadFormData());
        TPDFFormBase* form = D.AcroForm();
        ASSERT_EQ(form->FieldsArray()->Count(), 1);  // page 2's field stays behind
        ASSERT_EQ(form->COArray()->Count(), 1);
        auto* field = ObjAs<TPDFIndRef>(form->FieldsArray()->GetItem(0));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->GenNum, 0);
        TPDFIndObj* io = D.FindObj(field->ObjNum, 0);
        ASSERT_NE(io, nullptr);
        EXPECT_EQ(io->FGenNum, 0);
        EXPECT_NE(Flat(field->Obj()).find("/T (One)"), std::string::npos);
        auto* fonts = ObjAs<TPDFDictionary>(form->DRDict()->FindValueByKeyName("Font", true));
        ASSERT_NE(fonts, nullptr);
        EXPECT_NE(fonts->FindValueByKeyName("Helv", true), nullptr);
    };
    check(*target);
    auto again = Reloaded(*target);
    check(*again);
}

// A three-page document with a compressed content stream and a string,
// encrypted by our own security handler with Strength.
std::string EncryptedPdf(TPDFEncryptionStrength Strength) {
    PdfBuilder b;
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.Obj(2, "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>");
    b.Obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 101 200] /Contents 4 0 R /Note (Secret note) >>");
    b.Stream(4, "/Filter /FlateDecode", FlateCompress("BT (P1) Tj (Secret text) Tj ET"));
    b.Obj(5, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 102 200] /Contents 6 0 R >>");
    b.Stream(6, "", "BT (P2) Tj ET");
    auto plain = LoadPdf(Finish(b, "/Root 1 0 R /ID [<0123456789ABCDEF0123456789ABCDEF> "
                                   "<0123456789ABCDEF0123456789ABCDEF>]"));
    EXPECT_TRUE(plain->Encrypt("owner", "user", Strength, TPDFPermissions::All(),
                               TPDFExtraPermissions::All()));
    const std::string bytes = plain->SaveToString();
    EXPECT_EQ(bytes.find("Secret"), std::string::npos);
    return bytes;
}

TEST(MergeCopy, EncryptedSourcesAreReadPlain) {
    for (TPDFEncryptionStrength strength : {es128Bit, esAES128Bit, esAES256Bit}) {
        const std::string file = EncryptedPdf(strength);
        auto check = [&](TPDFDocument& D, int32_t Page) {
            TPDFDictionary* page = D.PageTree()->GetPage(Page);
            ASSERT_NE(page, nullptr) << int(strength);
            EXPECT_EQ(PageContent(page), "BT (P1) Tj (Secret text) Tj ET") << int(strength);
            EXPECT_EQ(Flat(page->FindValueByKeyName("Note", false)), "(Secret note)") << int(strength);
            TPDFStream* s = FirstStream(page);
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->Stream(), FlateCompress("BT (P1) Tj (Secret text) Tj ET"));
        };
        {
            auto source = LoadPdf(file, u"user");
            auto target = BlankDoc();
            ASSERT_TRUE(target->Merge(source.get()));
            check(*target, 2);
            auto again = Reloaded(*target);
            check(*again, 2);
        }
        {
            auto source = LoadPdf(file, u"user");
            auto target = BlankDoc();
            ASSERT_TRUE(target->CopyPagesFromDoc(source.get(), "1", true, false));
            check(*target, 1);
            auto again = Reloaded(*target);
            check(*again, 1);
        }
        {
            // An encrypted target encrypts the merged objects by its own key
            // when it is saved.
            auto source = LoadPdf(file, u"user");
            auto target = LoadPdf(MarkedPdf(1));
            ASSERT_TRUE(target->Encrypt("o2", "u2", esAES128Bit, TPDFPermissions::All(),
                                        TPDFExtraPermissions::All()));
            ASSERT_TRUE(target->Merge(source.get()));
            const std::string saved = target->SaveToString();
            EXPECT_EQ(saved.find("Secret"), std::string::npos);
            auto again = LoadPdf(saved, u"u2");
            check(*again, 2);
        }
    }
}

// Every page a document's tree gives, from 1 to its count: "-" where the
// tree gives none.
std::vector<std::string> EveryPage(TPDFDocument& D) {
    std::vector<std::string> pages;
    for (int32_t p = 1; p <= D.PageCount(); ++p) {
        TPDFDictionary* page = D.PageTree()->GetPage(p);
        pages.push_back(!page ? "-" : page->FindIndexByKeyName("Filter") >= 0 ? "enc" : "page");
    }
    return pages;
}

TEST(MergeCopy, APageThatIsTheEncryptionDictionaryIsMergedAndCopied) {
    // An encrypted file updated so that its tree also lists the object of
    // its encryption dictionary: the reader takes it as a third page. The
    // merge leaves that object behind (a file needs it only in its own
    // trailer), and so lost the page while counting it.
    std::string file = EncryptedPdf(es128Bit);
    // The number after the last Key of the file.
    auto last = [&](const std::string& Key) {
        const size_t at = file.rfind(Key);
        return at == std::string::npos ? std::string("0")
                                       : std::to_string(std::stoll(file.substr(at + Key.size(), 24)));
    };
    const std::string encrypt = last("/Encrypt");
    const std::string prev = last("startxref");
    const size_t idAt = file.rfind("/ID");
    ASSERT_NE(encrypt, "0");
    ASSERT_NE(idAt, std::string::npos);
    const std::string id = file.substr(idAt, file.find(']', idAt) + 1 - idAt);
    PdfBuilder update;
    update.data = file;
    update.Obj(2, "<< /Type /Pages /Kids [3 0 R 5 0 R " + encrypt + " 0 R] /Count 3 >>");
    update.StartXRef(update.Update({{2, 'n'}}, "/Size 100 /Root 1 0 R /Encrypt " + encrypt +
                                                   " 0 R " + id + " /Prev " + prev));
    file = update.data;
    const std::vector<std::string> three{"page", "page", "enc"};
    ASSERT_EQ(EveryPage(*LoadPdf(file, u"user")), three);

    auto source = LoadPdf(file, u"user");
    auto target = LoadPdf(MarkedPdf(1));
    ASSERT_TRUE(target->Merge(source.get()));
    const std::vector<std::string> four{"page", "page", "page", "enc"};
    EXPECT_EQ(EveryPage(*target), four);
    EXPECT_EQ(EveryPage(*Reloaded(*target)), four);

    // The merged document's pages, last first, into another.
    auto copy = BlankDoc();
    ASSERT_TRUE(copy->CopyPagesFromDoc(target.get(), "4-1", false, false));
    const std::vector<std::string> reversed{"enc", "page", "page", "page"};
    EXPECT_EQ(EveryPage(*copy), reversed);
    EXPECT_EQ(EveryPage(*Reloaded(*copy)), reversed);
}

TEST(MergeCopy, CopiedPagesAreNumberedAsTheTreeNumbersThem) {
    // A tree changed after loading lists one page object twice: page 4 is
    // page 1 again, as every reader of the document sees it.
    auto source = LoadPdf(MarkedPdf(3));
    TPDFDictionary* root = source->PageTree()->FPagesDict;
    auto* kids = ObjAs<TPDFArray>(root->FindValueByKeyName("Kids", true));
    ASSERT_NE(kids, nullptr);
    kids->Add(source->Structure()->NewIndirectRef(3, 0));
    source->PageTree()->SetPageCount(4);
    ASSERT_EQ(Marks(*source), (std::vector<std::string>{"P1", "P2", "P3", "P1"}));
    auto target = BlankDoc();
    ASSERT_TRUE(target->CopyPagesFromDoc(source.get(), "4,2", false, false));
    EXPECT_EQ(Marks(*target), (std::vector<std::string>{"P1", "P2"}));
    EXPECT_EQ(Marks(*Reloaded(*target)), (std::vector<std::string>{"P1", "P2"}));
}

// ---------------------------------------------------------------------------
// Capture

TEST(MergeCopy, CaptureBoxes) {
    struct Case {
        const char* PageEntries;
        int32_t Options;
        double Width, Height, X, Y;
        const char* BBox;
    };
    const Case cases[] = {
        {"/MediaBox [0 0 612 792]", 0, 612, 792, 0, 0, "[ 0 0 612 792 ]"},
        {"/MediaBox [612 792 0 0]", 0, 612, 792, 0, 0, "[ 612 792 0 0 ]"},
        {"/MediaBox [0 0 612 792] /CropBox [10 20 310 420]", 7, 612, 792, 0, 0, "[ 0 0 612 792 ]"},
        {"/MediaBox [0 0 612 792] /CropBox [10 20 310 420]", 1, 300, 400, 10, 20, "[ 10 20 310 420 ]"},
        // No bleed box of its own or inherited: the media box.
        {"/MediaBox [0 0 500 600] /CropBox [10 20 310 420]", 2, 500, 600, 0, 0, "[ 0 0 500 600 ]"},
        {"/MediaBox [0 0 500 600] /TrimBox [1 2 3 4]", 3, 2, 2, 1, 2, "[ 1 2 3 4 ]"},
        {"/MediaBox [0 0 500 600] /ArtBox [5 5 105 55]", 4, 100, 50, 5, 5, "[ 5 5 105 55 ]"},
        // No media box anywhere: letter size.
        {"", 0, 612, 792, 0, 0, "[ 0 0 612 792 ]"},
    };
    for (const Case& c : cases) {
        PdfBuilder b;
        b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
        b.Obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /Resources << /ProcSet [/PDF] >> >>");
        b.Obj(3, std::string("<< /Type /Page /Parent 2 0 R ") + c.PageEntries +
                     " /Contents 4 0 R /Group << /S /Transparency >> >>");
        b.Stream(4, "", "0 0 1 rg 0 0 50 50 re f");
        auto d = LoadPdf(Finish(b));
        TPDFCapturedPage* cp = d->CapturePage(c.Options);
        ASSERT_NE(cp, nullptr) << c.PageEntries << " " << c.Options;
        EXPECT_TRUE(d->HasCapturedPage(cp));
        EXPECT_EQ(cp->OriginalWidth, c.Width) << c.PageEntries << " " << c.Options;
        EXPECT_EQ(cp->OriginalHeight, c.Height) << c.PageEntries << " " << c.Options;
        EXPECT_EQ(cp->XOffset, c.X) << c.PageEntries << " " << c.Options;
        EXPECT_EQ(cp->YOffset, c.Y) << c.PageEntries << " " << c.Options;
        EXPECT_EQ(cp->XObjectName.rfind("VelmoPDFXO", 0), 0u);
        EXPECT_EQ(cp->XObjectName.size(), 18u);
        auto* form = ObjAs<TPDFStream>(cp->XObject->Obj());
        ASSERT_NE(form, nullptr);
        TPDFDictionary* fd = form->Dictionary();
        EXPECT_EQ(Flat(fd->FindValueByKeyName("BBox", false)), c.BBox);
        EXPECT_EQ(Flat(fd->FindValueByKeyName("Type", false)), "/XObject");
        EXPECT_EQ(Flat(fd->FindValueByKeyName("Subtype", false)), "/Form");
        EXPECT_EQ(Flat(fd->FindValueByKeyName("FormType", false)), "1");
        EXPECT_EQ(Flat(fd->FindValueByKeyName("Filter", false)), "[ /FlateDecode ]");
        EXPECT_EQ(Flat(fd->FindValueByKeyName("Group", false)), "<< /S /Transparency >>");
        EXPECT_EQ(fd->FindValueByKeyName("Matrix", false), nullptr);
        TPDFDictionary* page = d->PageTree()->ThisPage();
        // The form uses the page's own resources, cloned from the parent.
        EXPECT_EQ(fd->FindValueByKeyName("Resources", false), page->FindValueByKeyName("Resources", false));
        EXPECT_EQ(Flat(fd->FindValueByKeyName("Resources", true)), "<< /ProcSet [ /PDF ] >>");
        EXPECT_NE(form->GetDecodedStream().find("0 0 1 rg 0 0 50 50 re f"), std::string::npos);
        // The page is left with one empty content stream.
        EXPECT_EQ(d->PageTree()->LayerCount(), 1);
        EXPECT_EQ(PageContent(page), "");
        auto again = Reloaded(*d);
        EXPECT_EQ(again->PageCount(), 1);
    }
}

TEST(MergeCopy, FailedCaptureLeavesThePage) {
    for (const char* box : {"/MediaBox [0 0 612]", "/MediaBox (box)", "/MediaBox [0 0 612 792] /CropBox [0 0 1 /x]"}) {
        PdfBuilder b;
        b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
        b.Obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        b.Obj(3, std::string("<< /Type /Page /Parent 2 0 R ") + box + " /Contents [4 0 R 5 0 R] >>");
        b.Stream(4, "", "0 0 1 rg");
        b.Stream(5, "", "0 0 50 50 re f");
        auto d = LoadPdf(Finish(b));
        const int32_t objects = d->ObjCount();
        const int32_t layers = d->PageTree()->LayerCount();
        const std::string page = Flat(d->PageTree()->ThisPage());
        const int32_t options = std::string(box).find("CropBox") != std::string::npos ? 1 : 0;
        EXPECT_EQ(d->CapturePage(options), nullptr) << box;
        EXPECT_TRUE(d->CapturedPages.empty());
        EXPECT_EQ(d->ObjCount(), objects) << box;
        EXPECT_EQ(d->PageTree()->LayerCount(), layers) << box;
        EXPECT_EQ(Flat(d->PageTree()->ThisPage()), page) << box;
        EXPECT_EQ(PageContent(d->PageTree()->ThisPage()), "0 0 1 rg 0 0 50 50 re f") << box;
        EXPECT_FALSE(d->HasCapturedPage(nullptr));
    }
}

// ---------------------------------------------------------------------------
// The public class

using vpltest::MakePages;

std::vector<int> Widths(TVelmoPDFImpl& Lib) {
    std::vector<int> w;
    for (int32_t p = 1; p <= Lib.PageCount(); ++p) {
        Lib.SelectPage(p);
        w.push_back(static_cast<int>(Lib.PageWidth()));
    }
    return w;
}

// The selected document saved and loaded again by the public class.
std::vector<int> WidthsAfterReload(TVelmoPDFImpl& Lib) {
    TVelmoPDFImpl other;
    EXPECT_EQ(other.LoadFromString(Lib.SaveToString(), u""), 1);
    return Widths(other);
}

TEST(MergeCopy, ExtractPages) {
    struct Case {
        int32_t Start, Count, Result;
        std::vector<int> Pages;  // of the selected document afterwards
    };
    const Case cases[] = {
        {5, 10, 1, {103}},  // past the end: the last page only
        {2, 2, 1, {102, 103}},
        {1, 0, 0, {101, 102, 103}},  // nothing asked for: nothing extracted
        {2, -1, 0, {101, 102, 103}},
        {3, -2, 0, {101, 102, 103}},
    };
    for (const Case& c : cases) {
        TVelmoPDFImpl lib;
        MakePages(lib, 3);
        const int32_t source = lib.SelectedDocument();
        EXPECT_EQ(lib.ExtractPages(c.Start, c.Count), c.Result) << c.Start << "," << c.Count;
        EXPECT_EQ(lib.LastErrorCode(), c.Result ? 0 : 412);
        EXPECT_EQ(lib.DocumentCount(), 1);
        EXPECT_EQ(Widths(lib), c.Pages);
        // The source is replaced on success and stays selected otherwise.
        EXPECT_EQ(lib.SelectedDocument() == source, c.Result == 0);
        EXPECT_EQ(WidthsAfterReload(lib), c.Pages);
    }
}

TEST(MergeCopy, ExtractAndCopyPageRanges) {
    {
        TVelmoPDFImpl lib;
        MakePages(lib, 3);
        const int32_t source = lib.SelectedDocument();
        EXPECT_EQ(lib.ExtractPageRanges(u"3,1,1"), 1);
        EXPECT_EQ(lib.DocumentCount(), 2);
        EXPECT_NE(lib.SelectedDocument(), source);
        EXPECT_EQ(Widths(lib), (std::vector<int>{101, 103}));
        EXPECT_EQ(WidthsAfterReload(lib), (std::vector<int>{101, 103}));
        EXPECT_EQ(lib.SelectDocument(source), 1);
        EXPECT_EQ(Widths(lib), (std::vector<int>{101, 102, 103}));
        EXPECT_EQ(lib.ExtractPageRanges(u"7-9"), 0);
        EXPECT_EQ(lib.LastErrorCode(), 412);
        EXPECT_EQ(lib.SelectedDocument(), source);
        EXPECT_EQ(lib.DocumentCount(), 2);
    }
    struct Case {
        const char16_t* Ranges;
        int32_t Options, Result;
        std::vector<int> Pages;
    };
    const Case cases[] = {
        {u"3,1,1", 0, 1, {612, 101, 103}},
        {u"3,1,1", 1, 1, {612, 103, 101, 101}},
        {u"3-1", 0, 1, {612, 101, 102, 103}},
        {u"3-1", 1, 1, {612, 103, 102, 101}},
        {u"4,5", 0, 0, {612}},
    };
    for (const Case& c : cases) {
        TVelmoPDFImpl lib;
        MakePages(lib, 3);
        const int32_t source = lib.SelectedDocument();
        const int32_t target = lib.NewDocument();
        EXPECT_EQ(c.Options == 0 ? lib.CopyPageRanges(source, c.Ranges)
                                 : lib.CopyPageRangesEx(source, c.Ranges, c.Options),
                  c.Result);
        EXPECT_EQ(lib.LastErrorCode(), c.Result ? 0 : 412);
        EXPECT_EQ(lib.SelectedDocument(), target);
        if (c.Result == 0) {
            EXPECT_EQ(lib.SelectedPage(), 1);
        }
        EXPECT_EQ(Widths(lib), c.Pages);
        EXPECT_EQ(WidthsAfterReload(lib), c.Pages);
        EXPECT_EQ(lib.CopyPageRanges(target, u"1"), 0);  // its own ID
    }
}

TEST(MergeCopy, MergeDocument) {
    TVelmoPDFImpl lib;
    MakePages(lib, 2);
    const int32_t first = lib.SelectedDocument();
    const int32_t second = lib.NewDocument();
    ASSERT_EQ(lib.SetPageDimensions(300, 200), 1);
    lib.FSelDoc->SetVersion("1.7");
    ASSERT_EQ(lib.SelectDocument(first), 1);
    lib.FSelDoc->SetRawInfo("Producer", "someone", smString);
    EXPECT_EQ(lib.MergeDocument(second), 1);
    EXPECT_EQ(lib.DocumentCount(), 1);
    EXPECT_EQ(lib.SelectedDocument(), first);
    EXPECT_EQ(lib.SelectDocument(second), 0);  // the merged document is gone
    EXPECT_EQ(lib.FSelDoc->Version(), "1.7");
    EXPECT_EQ(lib.FSelDoc->GetRawInfo("Producer"), VelmoPDFBanner);
    EXPECT_EQ(Widths(lib), (std::vector<int>{101, 102, 300}));
    EXPECT_EQ(WidthsAfterReload(lib), (std::vector<int>{101, 102, 300}));
    EXPECT_EQ(lib.MergeDocument(first), 0);
    EXPECT_EQ(lib.MergeDocument(0), 0);
}

TEST(MergeCopy, CapturedPagesThroughThePublicClass) {
    TVelmoPDFImpl lib;
    // One page: nothing to capture.
    EXPECT_EQ(lib.CapturePage(1), 0);
    EXPECT_EQ(lib.PageCount(), 1);
    ASSERT_EQ(lib.SetPageDimensions(400, 300), 1);
    ASSERT_EQ(lib.NewPage(), 2);
    ASSERT_EQ(lib.SetPageDimensions(612, 792), 1);
    ASSERT_EQ(lib.SelectPage(1), 1);
    ASSERT_EQ(lib.SetFillColor(0, 0, 1), 1);
    ASSERT_EQ(lib.DrawBox(10, 10, 50, 50, 1), 1);
    EXPECT_EQ(lib.CapturePage(3), 0);
    EXPECT_EQ(lib.CapturePage(0), 0);
    const int32_t id = lib.CapturePage(1);
    ASSERT_NE(id, 0);
    // The captured page left the page list.
    EXPECT_EQ(lib.PageCount(), 1);
    EXPECT_EQ(lib.PageWidth(), 612);
    auto* cp = static_cast<TPDFCapturedPage*>(lib.IDToObject(id, TVPLIDKind::idCapturedPage));
    ASSERT_NE(cp, nullptr);
    EXPECT_EQ(cp->OriginalWidth, 400);
    EXPECT_EQ(cp->OriginalHeight, 300);

    EXPECT_EQ(lib.DrawCapturedPage(id, 0, 0, 200, 150), 1);
    EXPECT_EQ(lib.DrawRotatedCapturedPage(id, 100, 100, 200, 150, 90), 1);
    EXPECT_EQ(lib.DrawCapturedPageMatrix(id, 200, 0, 0, 150, 10, 10), 1);
    const std::string content = lib.GetPageContentToString();
    size_t uses = 0;
    for (size_t at = content.find("/" + cp->XObjectName + " Do"); at != std::string::npos;
         at = content.find("/" + cp->XObjectName + " Do", at + 1))
        ++uses;
    EXPECT_EQ(uses, 3u) << content;
    auto* res = lib.FSelDoc->PageTree()->Resources();
    auto* xobjects = ObjAs<TPDFDictionary>(res->FindValueByKeyName("XObject", true));
    ASSERT_NE(xobjects, nullptr);
    auto* ref = ObjAs<TPDFIndRef>(xobjects->FindValueByKeyName(cp->XObjectName, false));
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->ObjNum, cp->XObject->ObjNum);

    // Optional content on the capture's form.
    const int32_t group = lib.NewOptionalContentGroup(u"Layer");
    ASSERT_NE(group, 0);
    EXPECT_EQ(lib.SetCapturedPageOptional(id, group), 1);
    auto* form = ObjAs<TPDFStream>(cp->XObject->Obj());
    ASSERT_NE(form, nullptr);
    auto* oc = ObjAs<TPDFIndRef>(form->Dictionary()->FindValueByKeyName("OC", false));
    ASSERT_NE(oc, nullptr);
    EXPECT_EQ(oc->ObjNum, static_cast<TPDFIndRef*>(lib.IDToObject(group, TVPLIDKind::idOCG))->ObjNum);
    EXPECT_EQ(lib.SetCapturedPageOptional(id, 0), 0);
    EXPECT_EQ(lib.SetCapturedPageOptional(0, group), 0);
    EXPECT_EQ(lib.SetCapturedPageOptional(group, id), 0);
    EXPECT_EQ(lib.DrawCapturedPage(group, 0, 0, 10, 10), 0);

    {
        TVelmoPDFImpl other;
        ASSERT_EQ(other.LoadFromString(lib.SaveToString(), u""), 1);
        EXPECT_EQ(other.PageCount(), 1);
        EXPECT_NE(other.GetPageContentToString().find("/" + cp->XObjectName + " Do"),
                  std::string::npos);
    }

    // A capture of another document cannot be drawn here.
    const int32_t doc = lib.SelectedDocument();
    ASSERT_NE(lib.NewDocument(), 0);
    EXPECT_EQ(lib.DrawCapturedPage(id, 0, 0, 10, 10), 0);
    EXPECT_EQ(lib.DrawRotatedCapturedPage(id, 0, 0, 10, 10, 0), 0);
    EXPECT_EQ(lib.DrawCapturedPageMatrix(id, 1, 0, 0, 1, 0, 0), 0);
    EXPECT_EQ(lib.SetCapturedPageOptional(id, group), 0);
    ASSERT_EQ(lib.SelectDocument(doc), 1);
    // Removing its document ends the capture.
    ASSERT_EQ(lib.RemoveDocument(doc), 1);
    EXPECT_EQ(lib.IDToObject(id, TVPLIDKind::idCapturedPage), nullptr);
}

TEST(MergeCopy, CapturedPageLeavesTheTreeCounted) {
    // Pages that do not name their parent: the page goes from the node
    // that holds it, and that node's count follows.
    PdfBuilder b;
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.Obj(2, "<< /Type /Pages /Kids [3 0 R 5 0 R 7 0 R] /Count 3 >>");
    for (int n = 1; n <= 3; ++n) {
        b.Obj(2 * n + 1, "<< /Type /Page /MediaBox [0 0 " + std::to_string(100 + n) +
                             " 200] /Contents " + std::to_string(2 * n + 2) + " 0 R >>");
        b.Stream(2 * n + 2, "/LC /uZTN", "BT (P" + std::to_string(n) + ") Tj ET");
    }
    TVelmoPDFImpl lib;
    ASSERT_EQ(lib.LoadFromString(Finish(b), u""), 1);
    ASSERT_NE(lib.CapturePage(2), 0);
    EXPECT_EQ(lib.PageCount(), 2);
    EXPECT_EQ(Flat(lib.FSelDoc->PageTree()->FPagesDict->FindValueByKeyName("Count", false)), "2");
    EXPECT_EQ(Marks(*lib.FSelDoc), (std::vector<std::string>{"P1", "P3"}));
    auto again = Reloaded(*lib.FSelDoc);
    EXPECT_EQ(Marks(*again), (std::vector<std::string>{"P1", "P3"}));
}

TEST(MergeCopy, CaptureOfAFlatBoxIsNotDrawn) {
    // A capture whose box has no height cannot be scaled to any size.
    TVelmoPDFImpl lib;
    ASSERT_EQ(lib.NewPage(), 2);
    ASSERT_EQ(lib.SelectPage(1), 1);
    lib.FSelDoc->PageTree()->ThisPage()->Add("MediaBox",
                                               lib.FSelDoc->Structure()->Decode("[0 0 100 0]"));
    const int32_t id = lib.CapturePage(1);
    ASSERT_NE(id, 0);
    const std::string before = lib.GetPageContentToString();
    EXPECT_EQ(lib.DrawCapturedPage(id, 0, 0, 10, 10), 0);
    EXPECT_EQ(lib.DrawRotatedCapturedPage(id, 0, 0, 10, 10, 0), 0);
    EXPECT_EQ(lib.DrawCapturedPageMatrix(id, 1, 0, 0, 1, 0, 0), 0);
    EXPECT_EQ(lib.GetPageContentToString(), before);
}

}  // namespace
}  // namespace velmo
