#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/Flate.h"
#include "core/Objects.h"
#include "core/Structure.h"
#include "direct/SmartDocument.h"
#include "direct/SmartInfo.h"
#include "direct/SmartReader.h"
#include "direct/SmartWriter.h"
#include "document/ByteSource.h"
#include "platform/files/Stream.h"
#include "tests/direct/DAFiles.h"
#include "tests/support/TestSupport.h"
#include "tests/support/EngineServices.h"

using namespace velmo;

namespace dadoc {

using datest::ClassicFile;
using datest::Row;
using datest::StreamBody;

// A file opened in the direct-access mode: reader, information and
// document, as the library opens one.
struct Doc {
    std::string Bytes;
    std::unique_ptr<TPDFMemorySource> Source;
    std::unique_ptr<TSmartPDFReader> Reader;
    std::unique_ptr<TSmartPDFInfo> Info;
    std::unique_ptr<TSmartPDFDocument> D;
    TSmartPDFDocument* operator->() { return D.get(); }
};

std::unique_ptr<Doc> OpenDoc(std::string Bytes, const std::u16string& Password = u"") {
    auto d = std::make_unique<Doc>();
    d->Bytes = std::move(Bytes);
    d->Source = std::make_unique<TPDFMemorySource>(d->Bytes);
    d->Reader = std::make_unique<TSmartPDFReader>(*d->Source);
    EXPECT_EQ(d->Reader->ErrorCode(), ecNone);
    d->Info = std::make_unique<TSmartPDFInfo>(*d->Reader, Password);
    d->D = std::make_unique<TSmartPDFDocument>(*d->Reader, vpltest::EngineServices());
    d->D->SetSmartInfo(d->Info.get());
    return d;
}

// The file with the document's changes appended as an update, as the
// library's append does it.
std::string AppendUpdate(Doc& D) {
    D.Reader->FixTrailer();
    TMemoryStream m;
    TSmartPDFWriter w(m);
    TPDFDictionary* t = D->WriteNewObjects(w);
    EXPECT_NE(t, nullptr);
    const auto offset = static_cast<int64_t>(D.Bytes.size());
    if (D.Reader->HasXRefStream())
        w.AddXRefStream(t, offset, false, 0);
    else
        w.AddTrailer(t, offset, false, 0);
    return D.Bytes + m.Bytes();
}

// Objects with their own numbers and generations, in a classic table.
struct Numbered {
    int Num;
    int Gen;
    std::string Body;
};

std::string FileWithGenerations(const std::vector<Numbered>& Objs, const std::string& Trailer) {
    std::string s = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    int maxNum = 0;
    for (const auto& o : Objs) maxNum = std::max(maxNum, o.Num);
    std::vector<std::string> rows(static_cast<size_t>(maxNum + 1), Row(0, 0, 'f'));
    rows[0] = Row(0, 65535, 'f');
    for (const auto& o : Objs) {
        rows[static_cast<size_t>(o.Num)] = Row(static_cast<int64_t>(s.size()), o.Gen, 'n');
        s += datest::Obj(o.Num, o.Body, o.Gen);
    }
    const size_t xref = s.size();
    s += "xref\n0 " + std::to_string(maxNum + 1) + "\n";
    for (const auto& r : rows) s += r;
    s += "trailer\n<< /Size " + std::to_string(maxNum + 1) + " " + Trailer + " >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
    return s;
}

int32_t Num(TPDFIndRef* R) { return R ? R->ObjNum : 0; }

std::string Text(TPDFObject* O) { return O ? O->Output() : "<nil>"; }

// Pages 5..10 under two intermediate nodes, boxes on the root.
std::string BalancedTree() {
    return ClassicFile({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 6 /MediaBox [0 0 612 792] >>",
        "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R 7 0 R] /Count 3 >>",
        "<< /Type /Pages /Parent 2 0 R /Kids [8 0 R 9 0 R 10 0 R] /Count 3 /Rotate 90 >>",
        "<< /Type /Page /Parent 3 0 R >>",
        "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 100 200] >>",
        "<< /Type /Page /Parent 3 0 R >>",
        "<< /Type /Page /Parent 4 0 R >>",
        "<< /Type /Page /Parent 4 0 R /Rotate 0 >>",
        "<< /Type /Page /Parent 4 0 R >>",
    });
}

const std::string kFileID = "<00112233445566778899AABBCCDDEEFF>";

// Objects of a file read in the clear, enciphered by our own handler for
// the password "user" (owner "0wner"), by number; the encryption
// dictionary goes in as object EncNum.
std::map<int32_t, std::string> Encipher(const std::string& Plain,
                                        TSmartPDFEncryptionStrength Strength,
                                        const std::vector<int32_t>& Numbers, int32_t EncNum) {
    TPDFMemorySource src(Plain);
    TSmartPDFReader r(src);
    TSmartPDFInfo info(r, u"");
    r.FixTrailer();
    TPDFDictionary* enc = info.Encrypt("0wner", "user", Strength, TSmartPDFPermissions::All(),
                                       TSmartPDFExtraPermissions::All(), EncNum);
    std::map<int32_t, std::string> bodies;
    TPDFStructure scratch;
    for (int32_t n : Numbers) {
        TPDFObject* o = r.GetObject(n, &scratch);
        if (!o) continue;
        info.CryptObject(o, n, 0);
        bodies[n] = o->Output();
    }
    bodies[EncNum] = enc->Output();
    return bodies;
}

// A string value of a cached object as stored.
std::string Stored(Doc& D, int32_t Num, const char* Key) {
    auto* dict = ObjAs<TPDFDictionary>(D.Reader->GetCachedObject(Num));
    auto* str = dict ? ObjAs<TPDFString>(dict->FindValueByKeyName(Key, false)) : nullptr;
    return str ? str->AsString() : "<none>";
}

}  // namespace dadoc

using namespace dadoc;

TEST(DADocument, FindPageInOrderAndAtRandom) {
    auto d = OpenDoc(BalancedTree());
    EXPECT_EQ((*d)->PageCount(), 6);
    for (int32_t p = 1; p <= 6; ++p) EXPECT_EQ(Num((*d)->FindPage(p)), p + 4) << "page " << p;
    for (int32_t p : {4, 2, 6, 1, 5, 3}) EXPECT_EQ(Num((*d)->FindPage(p)), p + 4) << "page " << p;
    EXPECT_EQ((*d)->FindPage(7), nullptr);
    EXPECT_EQ((*d)->FindPage(0), nullptr);
    EXPECT_EQ(Num((*d)->LocatePage(3)), 7);
    EXPECT_EQ((*d)->ChangedCount(), 0);  // finding pages changes nothing

    TPDFPageInfoList info;
    (*d)->GetPageInfo(info);
    ASSERT_EQ(info.size(), 6u);
    EXPECT_EQ(info[0].Width, 612);
    EXPECT_EQ(info[1].Width, 100);
    EXPECT_EQ(info[1].Height, 200);
    EXPECT_EQ(info[0].Rotate, 0);
    EXPECT_EQ(info[3].Rotate, 90);
    EXPECT_EQ(info[4].Rotate, 0);
    EXPECT_EQ(info[5].Height, 792);
}

// The next page is found by a step to the next kid, the others by counting
// from the root. A node whose /Count is too low must not tell them apart:
// counting takes the pages the node holds, so each page number names one
// page whatever was asked before (the pages a load reads, 5, 6, 7).
TEST(DADocument, FindPageStepsToTheNextKid) {
    const std::string file = ClassicFile({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 3 >>",
        "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 1 >>",
        "<< /Type /Pages /Parent 2 0 R /Kids [7 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 3 0 R >>",
        "<< /Type /Page /Parent 3 0 R >>",
        "<< /Type /Page /Parent 4 0 R >>",
    });
    struct Case {
        std::vector<int32_t> Calls;
        std::vector<int32_t> Found;
    };
    const Case cases[] = {
        {{2}, {6}},              // counted from the root
        {{1, 2}, {5, 6}},        // stepped from page 1
        {{1, 2, 3}, {5, 6, 7}},  // no kid after 6: counted
        {{1, 2, 3, 4, 1, 2}, {5, 6, 7, 0, 5, 6}},
        {{3, 1, 2}, {7, 5, 6}},
        {{1, 3, 2}, {5, 7, 6}},  // 3 does not follow 1: counted
    };
    for (const Case& c : cases) {
        auto d = OpenDoc(file);
        std::vector<int32_t> found;
        for (int32_t p : c.Calls) found.push_back(Num((*d)->FindPage(p)));
        EXPECT_EQ(found, c.Found) << "calls " << testing::PrintToString(c.Calls);
    }
}

// A page listed twice: stepping goes on from where it stands, so the third
// page is the one counting finds.
TEST(DADocument, FindPageStepsPastARepeatedKid) {
    const std::string file = ClassicFile({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 3 0 R 4 0 R] /Count 3 >>",
        "<< /Type /Page /Parent 2 0 R >>",
        "<< /Type /Page /Parent 2 0 R >>",
    });
    auto d = OpenDoc(file);
    EXPECT_EQ(Num((*d)->FindPage(1)), 3);
    EXPECT_EQ(Num((*d)->FindPage(2)), 3);
    EXPECT_EQ(Num((*d)->FindPage(3)), 4);
    EXPECT_EQ(Num((*d)->LocatePage(3)), 4);
}

// Stepping sees the kids as the document holds them now: changed in
// place, or replaced by another object under the node's number.
TEST(DADocument, FindPageStepsThroughChangedKids) {
    const std::string file = ClassicFile({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
        "<< /Type /Page /Parent 2 0 R >>",
        "<< /Type /Page /Parent 2 0 R >>",
        "<< /Type /Page /Parent 2 0 R >>",
        "<< /Type /Page /Parent 2 0 R >>",
    });
    {
        auto d = OpenDoc(file);
        EXPECT_EQ(Num((*d)->FindPage(1)), 3);
        EXPECT_EQ(Num((*d)->FindPage(2)), 4);
        TPDFArray* kids = (*d)->PageKids();
        ASSERT_NE(kids, nullptr);
        kids->Insert(2, kids->Owner()->NewIndirectRef(6, 0));
        EXPECT_EQ(Num((*d)->FindPage(3)), 6);
        EXPECT_EQ(Num((*d)->FindPage(4)), 5);
    }
    {
        auto d = OpenDoc(file);
        EXPECT_EQ(Num((*d)->FindPage(1)), 3);
        EXPECT_EQ(Num((*d)->FindPage(2)), 4);
        TPDFStructure* s = (*d)->ReaderStructure();
        (*d)->UpdateObject(2, s->Decode("<< /Type /Pages /Kids [3 0 R 4 0 R 6 0 R] /Count 3 >>"));
        EXPECT_EQ(Num((*d)->FindPage(3)), 6);
    }
}

TEST(DADocument, CatalogPointingAtAPageGetsAPagesNode) {
    auto d = OpenDoc(ClassicFile({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Page /Contents 3 0 R /MediaBox [0 0 100 200] >>",
        StreamBody("", "0 0 m"),
    }));
    EXPECT_EQ((*d)->PageCount(), 1);  // no /Count
    EXPECT_EQ((*d)->ChangedCount(), 0);
    TPDFIndRef* page = (*d)->FindPage(1);
    EXPECT_EQ(Num(page), 2);
    EXPECT_EQ((*d)->GetPageWidth(page), 100);
    ASSERT_EQ(Num((*d)->PagesRef()), 4);
    EXPECT_EQ(Text((*d)->ChangedObject(4)), "<<\n/Type /Pages\n/Kids [ 2 0 R ]\n/Count 1\n>>\n");
    EXPECT_EQ(Text((*d)->RootDict()->FindValueByKeyName("Pages", false)), "4 0 R");
    EXPECT_TRUE((*d)->IsChanged(1));
    EXPECT_EQ((*d)->ObjectCount(), 4);
    // From now on the page is found below the new node.
    EXPECT_EQ(Num((*d)->LocatePage(1)), 2);
    EXPECT_EQ((*d)->PageCount(), 1);

    auto back = OpenDoc(AppendUpdate(*d));
    EXPECT_EQ(Num((*back)->PagesRef()), 4);
    EXPECT_EQ(Num((*back)->FindPage(1)), 2);
}

TEST(DADocument, WithoutPageTree) {
    for (const std::string catalog :
         {"<< /Type /Catalog >>", "<< /Type /Catalog /Pages << /Type /Pages /Kids [] >> >>",
          "<< /Type /Catalog /Pages 9 0 R >>"}) {
        auto d = OpenDoc(ClassicFile({catalog}));
        EXPECT_EQ((*d)->PageCount(), 1) << catalog;
        EXPECT_EQ((*d)->FindPage(1), nullptr) << catalog;
        EXPECT_EQ((*d)->PageKids(), nullptr) << catalog;
        TPDFPageInfoList info;
        (*d)->GetPageInfo(info);
        EXPECT_EQ(info.size(), 1u) << catalog;
        EXPECT_EQ((*d)->ChangedCount(), 0) << catalog;
    }
}

TEST(DADocument, InheritedValuesAndTheirRecording) {
    const std::string file = ClassicFile({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 300 400] /Rotate 90 >>",
        "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R] /Count 1 /CropBox 5 0 R >>",
        "<< /Type /Page /Parent 3 0 R /Rotate 180 >>",
        "[10 20 30 40]",
    });
    {
        // Reading a box only the root holds records the parent and the
        // root, in that order; a key of the page itself records nothing.
        auto d = OpenDoc(file);
        TPDFDictionary* page = (*d)->GetRefDict((*d)->FindPage(1));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(Text((*d)->GetInheritedValue(page, "Rotate")), "180");
        EXPECT_EQ((*d)->ChangedCount(), 0);
        EXPECT_EQ(Text((*d)->GetInheritedValue(page, "MediaBox")), "[ 0 0 300 400 ]");
        EXPECT_EQ((*d)->ChangedCount(), 2);
        EXPECT_TRUE((*d)->IsChanged(3));
        EXPECT_TRUE((*d)->IsChanged(2));
        EXPECT_EQ((*d)->GetInheritedValue(page, "Missing"), nullptr);
        const std::string update = AppendUpdate(*d).substr(d->Bytes.size());
        EXPECT_LT(update.find("3 0 obj"), update.find("2 0 obj"));
        EXPECT_EQ(update.find("4 0 obj"), std::string::npos);
    }
    {
        auto d = OpenDoc(file);
        TPDFIndRef* ref = (*d)->FindPage(1);
        TPDFDictionary* page = (*d)->GetRefDict(ref);
        EXPECT_EQ(Text((*d)->ReadInheritedValue(page, "MediaBox")), "[ 0 0 300 400 ]");
        EXPECT_EQ(Text((*d)->ReadInheritedValue(page, "CropBox")), "5 0 R");
        EXPECT_EQ(Text((*d)->GetPageInheritedValue(ref, "CropBox")), "[ 10 20 30 40 ]");
        EXPECT_EQ((*d)->GetPageInheritedValue(ref, "ArtBox"), nullptr);
        EXPECT_EQ((*d)->GetPageWidth(ref), 300);
        EXPECT_EQ((*d)->GetPageHeight(ref), 400);
        EXPECT_EQ((*d)->GetPageRotation(ref), 180);
        EXPECT_EQ((*d)->ChangedCount(), 0);
    }
}

// Each object number once, in the order first changed, the newest version;
// an object of the file keeps its generation, a new one has 0.
TEST(DADocument, ChangedObjectsKeepOrderAndGeneration) {
    const std::string file = FileWithGenerations(
        {
            {1, 0, "<< /Type /Catalog /Pages 2 0 R >>"},
            {2, 0, "<< /Type /Pages /Kids [] /Count 0 >>"},
            {3, 300, "<< /Title (old) >>"},
            {4, 2, "(four)"},
        },
        "/Root 1 0 R /Info 3 300 R");
    auto d = OpenDoc(file);
    EXPECT_EQ((*d)->GetInformation("Title"), u"old");
    (*d)->SetInformation("Title", u"new");
    TPDFStructure* s = (*d)->ReaderStructure();
    (*d)->UpdateObject(4, s->NewString("first", smLiteral));
    (*d)->UpdateObject(3, (*d)->InfoDict());
    (*d)->UpdateObject(4, s->NewString("second", smLiteral));
    TPDFIndRef* added = (*d)->AddNewObject(s->NewString("added", smLiteral));
    EXPECT_EQ(Num(added), 5);
    EXPECT_EQ(added->GenNum, 0);
    EXPECT_EQ((*d)->ChangedCount(), 3);
    EXPECT_EQ((*d)->ObjectCount(), 5);
    // With a structure: a copy of the changed version.
    TPDFStructure scratch;
    TPDFObject* copy = (*d)->GetObject(4, &scratch);
    EXPECT_NE(copy, (*d)->ChangedObject(4));
    EXPECT_EQ(Text(copy), "(second)");
    EXPECT_EQ((*d)->GetObject(4, nullptr), (*d)->ChangedObject(4));
    // The form's look-up ignores the changes, the renderer's sees them, and
    // so does a reference of the file's own.
    TPDFIndRef* four = s->NewIndirectRef(4, 2);
    EXPECT_EQ(Text((*d)->FindObject(four)), "(four)");
    EXPECT_EQ(Text((*d)->DirectFindObject(four)), "(second)");
    EXPECT_EQ(Text(four->Obj()), "(second)");
    EXPECT_EQ(Text((*d)->FindTempObject(four)), "<nil>");

    const std::string saved = AppendUpdate(*d);
    const std::string update = saved.substr(file.size());
    EXPECT_LT(update.find("3 300 obj"), update.find("4 2 obj"));
    EXPECT_LT(update.find("4 2 obj"), update.find("5 0 obj"));
    EXPECT_EQ(update.find("(first)"), std::string::npos);
    EXPECT_NE(update.find("/Prev " + std::to_string(d->Reader->LastXRefPos())), std::string::npos);
    EXPECT_NE(update.find("/Size 6"), std::string::npos);

    auto back = OpenDoc(saved);
    EXPECT_EQ(back->Reader->GetGenNum(3), 300);
    EXPECT_EQ(back->Reader->GetGenNum(4), 2);
    EXPECT_EQ((*back)->GetInformation("Title"), u"new");
    EXPECT_EQ(Text((*back)->GetObject(4, nullptr)), "(second)");
    EXPECT_EQ(Text((*back)->GetObject(5, nullptr)), "(added)");
}

TEST(DADocument, PageModeAndLayout) {
    auto d =
        OpenDoc(ClassicFile({"<< /Type /Catalog /PageMode /UseThumbs /PageLayout /OneColumn >>"}));
    const std::pair<TPDFDAPageMode, const char*> modes[] = {
        {pmUseNone, "/UseNone"},     {pmUseOutlines, "/UseOutlines"},
        {pmUseThumbs, "/UseThumbs"}, {pmFullScreen, "/FullScreen"},
        {pmUseOC, "/UseOC"},         {pmUseAttachments, "/UseAttachments"}};
    for (const auto& [m, name] : modes) {
        EXPECT_TRUE((*d)->SetPageMode(m));
        EXPECT_EQ(Text((*d)->RootDict()->FindValueByKeyName("PageMode", false)), name);
    }
    const std::pair<TPDFDAPageLayout, const char*> layouts[] = {
        {plSinglePage, "/SinglePage"},
        {plOneColumn, "/OneColumn"},
        {plTwoColumnLeft, "/TwoColumnLeft"},
        {plTwoColumnRight, "/TwoColumnRight"},
        {plTwoPageLeft, "/TwoPageLeft"},
        {plTwoPageRight, "/TwoPageRight"},
        {plNone, "<nil>"}};
    for (const auto& [l, name] : layouts) {
        EXPECT_TRUE((*d)->SetPageLayout(l));
        EXPECT_EQ(Text((*d)->RootDict()->FindValueByKeyName("PageLayout", false)), name);
    }
    EXPECT_TRUE((*d)->IsChanged(1));
    EXPECT_TRUE((*d)->HasCatalogEntry("PageMode"));
    EXPECT_FALSE((*d)->HasCatalogEntry("PageLayout"));

    auto none = OpenDoc(ClassicFile({"<< /Type /Catalog >>"}, {.TrailerExtra = " /Root 9 0 R"}));
    EXPECT_FALSE((*none)->SetPageMode(pmUseOC));
    EXPECT_FALSE((*none)->SetPageLayout(plNone));
}

// A form dictionary held directly in the catalog becomes an object of its
// own when the file is opened.
TEST(DADocument, DirectFormDictionaryGetsANumber) {
    auto d =
        OpenDoc(ClassicFile({"<< /Type /Catalog /AcroForm << /Fields [] /DA (/Helv 0 Tf) >> >>"}));
    ASSERT_NE((*d)->AcroForm(), nullptr);
    EXPECT_EQ(Num((*d)->AcroFormRef()), 2);
    EXPECT_EQ(Text((*d)->RootDict()->FindValueByKeyName("AcroForm", false)), "2 0 R");
    EXPECT_TRUE((*d)->IsChanged(1));
    EXPECT_EQ((*d)->ChangedObject(2), (*d)->AcroFormDict());
    auto back = OpenDoc(AppendUpdate(*d));
    EXPECT_EQ(Num((*back)->AcroFormRef()), 2);
    EXPECT_EQ(Text((*back)->AcroFormDict()->FindValueByKeyName("DA", false)), "(/Helv 0 Tf)");
}

// A new object never takes a number that a reference of the file names:
// a page tree's missing kids stay missing, whatever is added after them.
// Numbers far past the table's top are not tracked; they cost nothing.
TEST(DADocument, NewObjectsSkipNumbersDanglingReferencesName) {
    auto d = OpenDoc(ClassicFile(
        {"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [] >> /Far 3000000 0 R >>",
         "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /Extra [7 0 R] >>"}));
    EXPECT_EQ(Num((*d)->AcroFormRef()), 5);
    EXPECT_EQ((*d)->PageCount(), 0);
    TPDFStructure* s = (*d)->ReaderStructure();
    EXPECT_EQ(Num((*d)->AddNewObject(s->NewNull())), 6);
    EXPECT_EQ(Num((*d)->AddNewObject(s->NewNull())), 8);
    auto back = OpenDoc(AppendUpdate(*d));
    EXPECT_EQ((*back)->PageCount(), 0);
    EXPECT_EQ(Num((*back)->AcroFormRef()), 5);
}

// The same however the file writes the references, wherever the object
// parser reads one, and when the tree lies in a compressed object stream,
// where its references do not show in the file's bytes.
TEST(DADocument, NewObjectsSkipNumbersDanglingReferencesNameHoweverWritten) {
    const std::pair<const char*, std::string (*)(int)> spellings[] = {
        {"a byte above 127 after R",
         [](int n) { return std::to_string(n) + " 0 R\xff" + std::to_string(n + 1) + " 0 R\xff"; }},
        {"a comment between",
         [](int n) { return std::to_string(n) + " % kid\n0 R " + std::to_string(n + 1) + " 0 R"; }},
        {"a point in the generation",
         [](int n) { return std::to_string(n) + " 0.0 R " + std::to_string(n + 1) + " 0 R"; }},
    };
    const std::string catalog = "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [] >> >>";
    for (const auto& [spelling, spell] : spellings) {
        SCOPED_TRACE(spelling);
        // Objects 1 and 2: the table's top is 2, the kids 3 and 4.
        auto plain =
            OpenDoc(ClassicFile({catalog, "<< /Type /Pages /Kids [" + spell(3) + "] /Count 2 >>"}));
        EXPECT_EQ((*plain)->PageCount(), 0);
        EXPECT_EQ(Num((*plain)->AcroFormRef()), 5);
        // Objects 1 and 2 in object stream 3, the cross-reference stream 4:
        // the kids 5 and 6.
        const std::string head = "1 0 2 " + std::to_string(catalog.size() + 1) + " ";
        const std::string objects =
            catalog + "\n<< /Type /Pages /Kids [" + spell(5) + "] /Count 2 >>";
        auto packed = OpenDoc(datest::XRefStreamFile(
            {{1, "", 3, 0},
             {2, "", 3, 1},
             {3, StreamBody("/Type /ObjStm /N 2 /First " + std::to_string(head.size()) +
                                " /Filter /FlateDecode",
                            FlateCompress(head + objects))}}));
        EXPECT_EQ((*packed)->PageCount(), 0);
        EXPECT_EQ(Num((*packed)->AcroFormRef()), 7);
    }
}

// Cycles of any depth in /Kids and /Parent end every walk.
TEST(DADocument, CyclesInThePageTree) {
    struct Case {
        std::string Name;
        std::vector<std::string> Objects;  // from 2; object 1 is the catalog
    };
    const Case cases[] = {
        {"root lists itself",
         {"<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 5 >>", "<< /Type /Page /Parent 2 0 R >>"}},
        {"two nodes list each other",
         {"<< /Type /Pages /Kids [3 0 R] /Count 5 >>",
          "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R] /Count 5 >>",
          "<< /Type /Pages /Parent 3 0 R /Kids [3 0 R] /Count 5 >>"}},
        {"a kid leads back to the root",
         {"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 7 >>",
          "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R] /Count 6 >>",
          "<< /Type /Page /Parent 2 0 R >>",
          "<< /Type /Pages /Parent 3 0 R /Kids [2 0 R] /Count 6 >>"}},
        {"parents in a ring",
         {"<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "<< /Type /Page /Parent 4 0 R >>",
          "<< /Type /Pages /Parent 5 0 R >>", "<< /Type /Pages /Parent 4 0 R >>"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> objs{"<< /Type /Catalog /Pages 2 0 R >>"};
        objs.insert(objs.end(), c.Objects.begin(), c.Objects.end());
        auto d = OpenDoc(ClassicFile(objs));
        for (int32_t p = 1; p <= 8; ++p) (*d)->FindPage(p);
        for (int32_t p = 8; p >= 1; --p) (*d)->FindPage(p);
        TPDFPageInfoList info;
        (*d)->GetPageInfo(info);
        EXPECT_LE(info.size(), 8u) << c.Name;
        TPDFStructure refs;
        for (int32_t n = 2; n <= static_cast<int32_t>(objs.size()); ++n) {
            TPDFIndRef* ref = refs.NewIndirectRef(n, 0);
            TPDFDictionary* dict = (*d)->GetRefDict(ref);
            EXPECT_EQ((*d)->ReadInheritedValue(dict, "MediaBox"), nullptr) << c.Name;
            EXPECT_EQ((*d)->GetInheritedValue(dict, "MediaBox"), nullptr) << c.Name;
            EXPECT_EQ((*d)->GetPageInheritedValue(ref, "MediaBox"), nullptr) << c.Name;
            EXPECT_EQ((*d)->GetPageWidth(ref), 0) << c.Name;
            EXPECT_EQ((*d)->GetPageRotation(ref), 0) << c.Name;
        }
    }
}

// A chain of Pages nodes of any depth holds its page, found searching
// down and its size found climbing up, as the other readers of PDF find it.
TEST(DADocument, DeepPageTree) {
    const int depth = 1200;
    std::vector<std::string> objs{"<< /Type /Catalog /Pages 2 0 R >>"};
    for (int n = 2; n < depth + 2; ++n)
        objs.push_back("<< /Type /Pages /Parent " + std::to_string(n - 1) + " 0 R /Kids [" +
                       std::to_string(n + 1) + " 0 R] /Count 1" +
                       (n == 2 ? " /MediaBox [0 0 10 10]" : "") + " >>");
    objs.push_back("<< /Type /Page /Parent " + std::to_string(depth + 1) + " 0 R >>");
    auto d = OpenDoc(ClassicFile(objs));
    TPDFIndRef* page = (*d)->FindPage(1);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->ObjNum, depth + 2);
    TPDFStructure refs;
    EXPECT_EQ((*d)->GetPageWidth(refs.NewIndirectRef(depth + 2, 0)), 10);
    EXPECT_EQ((*d)->PageCount(), 1);
    TPDFPageInfoList info;
    (*d)->GetPageInfo(info);
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].Width, 10);
}

// Numbers beyond what a table may hold: the reader drops such entries, the
// table refuses them, and a huge /Count sizes nothing: the pages are those
// the tree holds.
TEST(DADocument, HugeNumbers) {
    std::string file = ClassicFile({"<< /Type /Catalog /Pages 2 0 R >>",
                                    "<< /Type /Pages /Kids [3 0 R] /Count 2000000000 >>",
                                    "<< /Type /Page /Parent 2 0 R >>"});
    const size_t t = file.find("trailer");
    file.insert(t, "2000000000 1\n" + Row(9, 0, 'n'));
    auto d = OpenDoc(file);
    EXPECT_EQ((*d)->ObjectCount(), 3);
    EXPECT_EQ((*d)->PageCount(), 1);
    TPDFStructure* s = (*d)->ReaderStructure();
    for (int32_t n : {2000000000, -5, 0}) (*d)->UpdateObject(n, s->NewNull());
    EXPECT_EQ((*d)->ChangedCount(), 0);
    EXPECT_EQ((*d)->ObjectCount(), 3);
    EXPECT_EQ(Num((*d)->AddNewObject(s->NewNull())), 4);
    TPDFPageInfoList info;
    (*d)->GetPageInfo(info);
    EXPECT_EQ(info.size(), 1u);
    EXPECT_EQ(Num((*d)->FindPage(1)), 3);

    auto big = OpenDoc(ClassicFile(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 1000000000000 >>"}));
    EXPECT_EQ((*big)->PageCount(), 0);
}

// Information of an encrypted file reads in the clear while the cached
// objects keep their stored bytes; a value held by an object of its own is
// deciphered with that object's key; a new value is stored enciphered; a
// form dictionary moved out of the catalog takes the key of its number.
TEST(DADocument, EncryptedInformation) {
    const std::string plain = ClassicFile(
        {"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [] /DA (/Helv 0 Tf 0 g) >> >>",
         "<< /Type /Pages /Kids [4 0 R] /Count 1 >>", "<< /Title (Secret Title) /Author 5 0 R >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>", "(Indirect Author)"},
        {.TrailerExtra = " /Info 3 0 R /ID [" + kFileID + " " + kFileID + "]"});
    const std::pair<const char*, TSmartPDFEncryptionStrength> strengths[] = {
        {"RC4-40", ssStd},
        {"RC4-128", ss128Bit},
        {"AES-128", ssAES128Bit},
        {"AES-256", ssAES256BitAcroX}};
    for (const auto& [name, strength] : strengths) {
        auto e = Encipher(plain, strength, {1, 2, 3, 4, 5}, 6);
        const std::string file = ClassicFile(
            {e[1], e[2], e[3], e[4], e[5], e[6]},
            {.TrailerExtra = " /Info 3 0 R /Encrypt 6 0 R /ID [" + kFileID + " " + kFileID + "]"});
        auto d = OpenDoc(file, u"user");
        ASSERT_EQ(d->Info->Encrypted(), spEncrypted) << name;
        TPDFObject* cached = d->Reader->GetCachedObject(3);
        const std::string stored = Stored(*d, 3, "Title");
        EXPECT_NE(stored, "Secret Title") << name;
        EXPECT_EQ((*d)->GetInformation("Title"), u"Secret Title") << name;
        EXPECT_EQ((*d)->GetInformation("Author"), u"Indirect Author") << name;
        EXPECT_EQ((*d)->GetInformation("Missing"), u"") << name;
        EXPECT_EQ(d->Reader->GetCachedObject(3), cached) << name;
        EXPECT_EQ(Stored(*d, 3, "Title"), stored) << name;

        (*d)->SetInformation("Subject", u"New \u00FCber subject");
        EXPECT_EQ((*d)->GetInformation("Subject"), u"New \u00FCber subject") << name;
        EXPECT_EQ(Num((*d)->AcroFormRef()), 7) << name;

        auto back = OpenDoc(AppendUpdate(*d), u"user");
        EXPECT_EQ((*back)->GetInformation("Subject"), u"New \u00FCber subject") << name;
        EXPECT_EQ((*back)->GetInformation("Title"), u"Secret Title") << name;
        EXPECT_EQ((*back)->GetInformation("Author"), u"Indirect Author") << name;
        ASSERT_EQ(Num((*back)->AcroFormRef()), 7) << name;
        TPDFStructure scratch;
        auto* form = ObjAs<TPDFDictionary>(back->Reader->GetObject(7, &scratch));
        ASSERT_NE(form, nullptr) << name;
        back->Info->DecryptObject(form, 7, 0);
        EXPECT_EQ(Text(form->FindValueByKeyName("DA", false)), "(/Helv 0 Tf 0 g)") << name;
    }
}

// An information dictionary read from an object stream of an encrypted
// file was never enciphered on its own; written on its own in the update,
// it is.
TEST(DADocument, EncryptedCompactObjectWrittenEnciphered) {
    using datest::Item;
    const std::string extra = " /Info 3 0 R /ID [" + kFileID + " " + kFileID + "]";
    auto items = [](std::map<int32_t, std::string>& B) {
        return std::vector<Item>{{1, B[1]}, {2, B[2]}, {3, "", 6, 0},
                                 {4, B[4]}, {5, B[5]}, {6, B[6]}};
    };
    std::map<int32_t, std::string> plainBodies = {
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [4 0 R] /Count 1 >>"},
        {4, "<< /Type /Page /Parent 2 0 R >>"},
        {5, "null"},
        {6, datest::ObjStmBody({{3, "<< /Title (Compact Title) /Producer (us) >>"}})}};
    const std::string plain = datest::XRefStreamFile(items(plainBodies), "", extra);
    for (const auto strength : {ss128Bit, ssAES256BitAcroX}) {
        auto e = Encipher(plain, strength, {1, 2, 4, 6}, 5);
        const std::string file = datest::XRefStreamFile(items(e), "", extra + " /Encrypt 5 0 R");

        auto d = OpenDoc(file, u"user");
        ASSERT_EQ(d->Info->Encrypted(), spEncrypted);
        ASSERT_TRUE(d->Reader->IsCompact(3));
        EXPECT_EQ((*d)->GetInformation("Title"), u"Compact Title");
        (*d)->SetInformation("Title", u"Changed Title");
        EXPECT_EQ((*d)->GetInformation("Title"), u"Changed Title");
        const std::string saved = AppendUpdate(*d);
        EXPECT_EQ(saved.find("(Changed Title)"), std::string::npos);

        auto back = OpenDoc(saved, u"user");
        EXPECT_FALSE(back->Reader->IsCompact(3));
        EXPECT_EQ((*back)->GetInformation("Title"), u"Changed Title");
        EXPECT_EQ((*back)->GetInformation("Producer"), u"us");
        EXPECT_EQ((*back)->PageCount(), 1);

        // A save whose trailer no longer names the encryption (every object
        // deciphered for it) enciphers nothing.
        auto plainSave = OpenDoc(file, u"user");
        plainSave->Reader->TrailerDict()->DeleteEntryByKeyName("Encrypt");
        (*plainSave)->SetInformation("Title", u"Plain Title");
        EXPECT_NE(AppendUpdate(*plainSave).find("(Plain Title)"), std::string::npos);
    }
}
