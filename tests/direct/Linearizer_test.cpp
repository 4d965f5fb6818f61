// The linearizer on files built here: failure results, the sections and
// numbering of the output, which objects a page owns and which it shares,
// an /OpenAction to a page, inherited page values, the file identifier, an
// encrypted source, the hint tables as written, and a second pass when the
// hint stream outgrows its first reserve.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/Flate.h"
#include "core/Objects.h"
#include "core/Structure.h"
#include "direct/Linearizer.h"
#include "direct/SmartDocument.h"
#include "direct/SmartInfo.h"
#include "direct/SmartReader.h"
#include "document/ByteSource.h"
#include "platform/files/Stream.h"
#include "tests/direct/DAPageFiles.h"
#include "tests/direct/LinearizeFiles.h"

namespace velmo {
namespace linearizer_test {

using datest::ClassicFile;
using datest::DAOpened;
using datest::StreamBody;

struct Output {
    TKPLLinearizeResult Open = plCannotRead;
    bool Saved = false;
    std::string Bytes;
    std::unique_ptr<TKPLLinearizer> Lin;
};

Output Linearize(const std::string& In, const std::u16string& Password = u"") {
    Output o;
    TMemoryStream src;
    src.WriteBuffer(In);
    o.Lin = std::make_unique<TKPLLinearizer>();
    o.Open = o.Lin->OpenPDF(&src, Password);
    if (o.Open != plOkay) return o;
    TMemoryStream dst;
    o.Saved = o.Lin->SaveToStream(&dst);
    o.Bytes = dst.Bytes();
    return o;
}

// Where "N 0 obj" starts in the output, by object number.
std::map<int, size_t> ObjectStarts(const std::string& F) {
    std::map<int, size_t> out;
    size_t at = 0;
    while ((at = F.find(" 0 obj\n", at)) != std::string::npos) {
        size_t b = at;
        while (b > 0 && std::isdigit(static_cast<unsigned char>(F[b - 1]))) --b;
        if (b < at && (b == 0 || F[b - 1] == '\n' || F[b - 1] == ' '))
            out.emplace(std::atoi(F.c_str() + b), b);
        at += 7;
    }
    return out;
}

int64_t DictValue(const std::string& F, const std::string& Key) {
    const size_t lin = F.find("/Linearized");
    const size_t at = F.find(Key, lin);
    return at == std::string::npos ? -1 : std::atoll(F.c_str() + at + Key.size());
}

// The number of the first object whose text holds Mark.
int ObjectWith(const std::string& F, const std::string& Mark) {
    const size_t at = F.find(Mark);
    if (at == std::string::npos) return -1;
    const size_t head = F.rfind(" 0 obj\n", at);
    size_t b = head;
    while (b > 0 && std::isdigit(static_cast<unsigned char>(F[b - 1]))) --b;
    return std::atoi(F.c_str() + b);
}

// Linearizes In, whose pages the direct-access reader counts as Pages: the
// copy is saved, states that many pages in its linearization dictionary,
// and opens with them and a catalog.
Output LinearizedWithItsPages(const std::string& In, int32_t Pages) {
    DAOpened source(In);
    EXPECT_EQ(source->PageCount(), Pages);
    Output o = Linearize(In);
    EXPECT_TRUE(o.Saved);
    if (!o.Saved) return o;
    EXPECT_EQ(DictValue(o.Bytes, "/N "), Pages);
    DAOpened back(o.Bytes);
    EXPECT_EQ(back->PageCount(), Pages);
    EXPECT_NE(back->RootDict(), nullptr);
    return o;
}

TEST(Linearizer, RefusesWhatItCannotRead) {
    TKPLLinearizer lin;
    EXPECT_EQ(lin.OpenPDF(nullptr, u""), plCannotRead);
    EXPECT_FALSE(lin.SaveToStream(nullptr));
    TMemoryStream junk;
    junk.WriteBuffer(std::string("not a PDF file at all"));
    EXPECT_EQ(lin.OpenPDF(&junk, u""), plCannotRead);
    TMemoryStream out;
    EXPECT_FALSE(lin.SaveToStream(&out));
    EXPECT_EQ(out.Size(), 0);

    datest::LinSpec s;
    Output o = Linearize(datest::LinFile(s));
    ASSERT_EQ(o.Open, plOkay);
    EXPECT_TRUE(o.Saved);
    TMemoryStream again;
    EXPECT_FALSE(o.Lin->SaveToStream(&again)) << "one save per opening";
    EXPECT_FALSE(o.Lin->SaveToStream(nullptr));
}

// One page: the first-page table spans the linearization dictionary to the
// hint stream, the main table holds only what no page needs.
TEST(Linearizer, OnePage) {
    datest::LinSpec s;
    const Output o = Linearize(datest::LinFile(s));
    ASSERT_TRUE(o.Saved);
    const std::string& f = o.Bytes;
    EXPECT_EQ(f.rfind("%PDF-1.4\n", 0), 0u);
    EXPECT_EQ(DictValue(f, "/L "), static_cast<int64_t>(f.size()));
    EXPECT_EQ(DictValue(f, "/N "), 1);
    const auto starts = ObjectStarts(f);
    const int lin = o.Lin->LinDictObjNum(), hint = o.Lin->HintStreamObjNum();
    ASSERT_TRUE(starts.count(lin));
    EXPECT_LT(starts.at(lin), 40u);  // right after the header
    EXPECT_NE(f.find("xref\n" + std::to_string(lin) + " " + std::to_string(hint - lin + 1) + "\n"),
              std::string::npos);
    EXPECT_NE(f.find("xref\r0 " + std::to_string(lin) + "\r"), std::string::npos);
    // The page is /O, the highest number but the hint stream's.
    EXPECT_EQ(DictValue(f, "/O "), ObjectWith(f, "/Type /Page\n"));
    const std::vector<TKPLPageInfo>& pages = o.Lin->PageInfo();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].PageNum, 1);
    EXPECT_TRUE(pages[0].SharedObjects.empty());
    // Page, content and font; the information dictionary and the page tree
    // are numbered below the linearization dictionary.
    EXPECT_EQ(pages[0].PageObjects.size(), 3u);
    EXPECT_LT(ObjectWith(f, "/Title (Linearizer fixture)"), lin);
    EXPECT_LT(ObjectWith(f, "/Type /Pages"), lin);
    EXPECT_GT(ObjectWith(f, "(page 1)"), lin);
    EXPECT_EQ(DictValue(f, "/E "), static_cast<int64_t>(starts.at(ObjectWith(f, "/Type /Pages"))));
    EXPECT_EQ(o.Lin->Passes(), 1);
    EXPECT_EQ(o.Lin->HintStreamReserve(), TKPLLinearizer::kMinHintReserve);
}

// Objects reached from several pages are shared: the ones page 1 uses go
// with page 1, the others after the last page; a page's own objects follow
// its dictionary, its content first.
TEST(Linearizer, SharedAndPrivateObjects) {
    datest::LinSpec s;
    s.Pages = 3;
    s.Image = true;  // pages 2 and 3 only
    s.Fonts = 2;
    const Output o = Linearize(datest::LinFile(s));
    ASSERT_TRUE(o.Saved);
    const std::string& f = o.Bytes;
    const auto starts = ObjectStarts(f);
    const int lin = o.Lin->LinDictObjNum();
    const int font = ObjectWith(f, "/BaseFont /Helvetica");
    const int image = ObjectWith(f, "/Subtype /Image");
    const int page2 = ObjectWith(f, "(page 2)") - 1;
    const int page3 = ObjectWith(f, "(page 3)") - 1;
    EXPECT_GT(font, lin);  // with page 1
    EXPECT_LT(image, lin);
    EXPECT_GT(starts.at(image), starts.at(page3));  // after the last page
    EXPECT_LT(starts.at(image), starts.at(ObjectWith(f, "/Type /Pages")));
    EXPECT_EQ(page3, page2 + 2);  // page, content: numbered in order written
    const std::vector<TKPLPageInfo>& pages = o.Lin->PageInfo();
    ASSERT_EQ(pages.size(), 3u);
    // Page 1: page, content, two fonts. Pages 2 and 3: page and content,
    // sharing both fonts (entries 2 and 3) and the image (entry 4).
    EXPECT_EQ(pages[0].PageObjects.size(), 4u);
    EXPECT_TRUE(pages[0].SharedObjects.empty());
    for (int p : {1, 2}) {
        EXPECT_EQ(pages[p].PageObjects.size(), 2u);
        std::vector<int32_t> ids = pages[p].SharedObjects;
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, (std::vector<int32_t>{2, 3, 4}));
        EXPECT_GT(pages[p].ContentStreamOffset, 0);
        EXPECT_GT(pages[p].ContentStreamLength, 0);
        EXPECT_EQ(pages[p].PageLength,
                  static_cast<int64_t>(starts.at(page2 + 2) - starts.at(page2)));
    }
}

// An /OpenAction to page 3 pulls nothing into the document section: the
// page keeps its own section, and the page tree stays with the other
// objects.
TEST(Linearizer, OpenActionToAPage) {
    datest::LinSpec s;
    s.Pages = 4;
    s.OpenActionPage = 3;
    const Output o = Linearize(datest::LinFile(s));
    ASSERT_TRUE(o.Saved);
    const std::string& f = o.Bytes;
    const int lin = o.Lin->LinDictObjNum();
    const int catalog = ObjectWith(f, "/Type /Catalog");
    EXPECT_EQ(catalog, lin + 1);
    const int page1 = static_cast<int>(DictValue(f, "/O "));
    EXPECT_EQ(page1, catalog + 1) << "only the catalog before the first page";
    EXPECT_LT(ObjectWith(f, "(page 3)"), lin);
    EXPECT_LT(ObjectWith(f, "/Type /Pages"), lin);
    EXPECT_EQ(o.Lin->PageInfo()[2].PageObjects.size(), 2u);
}

// Values a page inherits from the tree are written into the page; the tree
// nodes keep none.
TEST(Linearizer, InheritedValuesMoveToThePages) {
    datest::LinSpec s;
    s.Pages = 12;
    s.InheritResources = true;
    const Output o = Linearize(datest::LinFile(s));
    ASSERT_TRUE(o.Saved);
    DAOpened back(o.Bytes);
    ASSERT_EQ(back->PageCount(), 12);
    for (int32_t p = 1; p <= 12; ++p) {
        TPDFDictionary* page = back->GetPageDict(p);
        ASSERT_NE(page, nullptr);
        EXPECT_NE(page->FindValueByKeyName("MediaBox", false), nullptr) << p;
        EXPECT_NE(page->FindValueByKeyName("Resources", false), nullptr) << p;
        EXPECT_EQ(back->GetPageContents(back->FindPage(p), nullptr),
                  "BT /F1 12 Tf 72 700 Td (page " + std::to_string(p) + ") Tj ET");
    }
    EXPECT_EQ(back->PagesDict()->FindValueByKeyName("MediaBox", false), nullptr);
    EXPECT_EQ(back->PagesDict()->FindValueByKeyName("Resources", false), nullptr);
}

// A node of /Type /Pages whose /Kids is lost holds no page, as the readers
// count it, and every node's /Count states the pages written below it,
// whatever the source claimed: a reader that trusts the root's count meets
// the pages /N and the hint tables describe.
TEST(Linearizer, NodesCountThePagesWrittenBelowThem) {
    const std::string in = ClassicFile({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 4 /MediaBox [0 0 612 792] >>",
        "<< /Type /Pages /Parent 2 0 R /K d[5si 0 R 6 0 R] /Count 2 >>",
        "<< /Type /Pages /Parent 2 0 R /Kids [7 0 R 8 0 R] /Count 5 >>",
        "<< /Type /Page /Parent 3 0 R >>",
        "<< /Type /Page /Parent 3 0 R >>",
        "<< /Type /Page /Parent 4 0 R >>",
        "<< /Type /Page /Parent 4 0 R >>",
    });
    const Output o = Linearize(in);
    ASSERT_TRUE(o.Saved);
    EXPECT_EQ(DictValue(o.Bytes, "/N "), 2);
    DAOpened back(o.Bytes);
    EXPECT_EQ(back->PageCount(), 2);
    auto* count = ObjAs<TPDFNumeric>(back->PagesDict()->FindValueByKeyName("Count", false));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->AsDouble(), 2);
    // The kid-less node stays a node, counted empty; the other counts two.
    EXPECT_NE(o.Bytes.find("/Count 0"), std::string::npos);
    EXPECT_EQ(o.Bytes.find("/Count 4"), std::string::npos);
    EXPECT_EQ(o.Bytes.find("/Count 5"), std::string::npos);
}

// A catalog whose /Pages names a page of a larger tree: that page alone is
// written, as the direct reader counts the source, under a node of its own,
// keeping what it inherited from the tree above it.
TEST(Linearizer, CatalogNamingAPageWritesThatPageAlone) {
    const std::string in = ClassicFile({
        "<< /Type /Catalog /Pages 3 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 300 400] /Rotate 90 >>",
        "<< /Type /Page /Parent 2 0 R >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>",
    });
    const Output o = LinearizedWithItsPages(in, 1);
    ASSERT_TRUE(o.Saved);
    DAOpened back(o.Bytes);
    TPDFDictionary* root = back->PagesDict();
    ASSERT_NE(root, nullptr);
    auto* count = ObjAs<TPDFNumeric>(root->FindValueByKeyName("Count", false));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->AsDouble(), 1);
    auto* kids = ObjAs<TPDFArray>(root->FindValueByKeyName("Kids", false));
    ASSERT_NE(kids, nullptr);
    ASSERT_EQ(kids->Count(), 1);
    auto* kid = ObjAs<TPDFIndRef>(kids->GetItem(0));
    ASSERT_NE(kid, nullptr);
    EXPECT_EQ(kid->ObjNum, static_cast<int32_t>(DictValue(o.Bytes, "/O ")));
    // The page names the made node as its parent and holds what it inherited.
    const std::string page = back.Reader->GetObjectSource(kid->ObjNum);
    EXPECT_NE(page.find("/MediaBox [ 0 0 300 400 ]"), std::string::npos) << page;
    EXPECT_NE(page.find("/Rotate 90"), std::string::npos) << page;
    EXPECT_NE(page.find("/Parent " + std::to_string(back->PagesRef()->ObjNum) + " 0 R"),
              std::string::npos)
        << page;
}

// A catalog whose /Pages entry was lost to damage (here a stray /Type name
// shifts its keys) opens on a page tree of the file; the linearized copy
// writes that tree, every page of it, and a catalog naming it. The table is
// found by repair, as in the damaged file this comes from.
TEST(Linearizer, CatalogThatLostItsPagesWritesTheFilesTree) {
    std::string in = ClassicFile({
        "<< /Type /Pages/Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 3 /MediaBox [0 0 300 300] /Rotate 90 >>",
        "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 /CropBox [10 10 290 290] >>",
        "<< /Type /Page /Parent 2 0 R /Rotate 0 >>",
        "<< /Type /Page /Parent 3 0 R >>",
        "<< /Parent 3 0 R >>",
    });
    const size_t startxref = in.rfind("startxref");
    ASSERT_NE(startxref, std::string::npos);
    in.replace(startxref + 5, 4, std::string(4, '\0'));
    const Output o = LinearizedWithItsPages(in, 3);
    ASSERT_TRUE(o.Saved);
    DAOpened back(o.Bytes);
    ASSERT_NE(back->RootDict(), nullptr);
    EXPECT_NE(ObjAs<TPDFIndRef>(back->RootDict()->FindValueByKeyName("Pages", false)), nullptr);
    // The inherited values reached the pages below the nodes that held them.
    const std::string pages = o.Bytes.substr(0, o.Bytes.rfind("trailer"));
    EXPECT_NE(pages.find("/CropBox [ 10 10 290 290 ]"), std::string::npos);
}

// Objects the cross-reference table leaves out (its rows for them lost)
// are still read where the file holds them, as every reader and writer
// reads them: the linearized copy writes them, the catalog among them.
TEST(Linearizer, ObjectsTheTableLeavesOutAreWritten) {
    const std::string in = ClassicFile({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 300 300] >>",
        "<< /Type /Page /Parent 2 0 R >>",
        "<< /Type /Page /Parent 2 0 R >>",
        "<< /Title (kept) >>",
    });
    // The table keeps its head and the last object's row only.
    const size_t xref = in.rfind("xref\n0 6\n");
    ASSERT_NE(xref, std::string::npos);
    const size_t rows = xref + 9;
    const std::string head = in.substr(rows, 20), last = in.substr(rows + 5 * 20, 20);
    const size_t trailer = in.find("trailer", rows);
    std::string damaged = in.substr(0, xref) + "xref\n0 1\n" + head + "5 1\n" + last +
                          in.substr(trailer, in.rfind("startxref") - trailer) + "startxref\n" +
                          std::to_string(xref) + "\n%%EOF\n";
    const Output o = LinearizedWithItsPages(damaged, 2);
    EXPECT_NE(o.Bytes.find("(kept)"), std::string::npos);
}

// A file without a catalog anywhere has no document to linearize: saving
// fails instead of writing a copy that names none.
TEST(Linearizer, NoCatalogNoCopy) {
    const std::string in = ClassicFile({"42", "<< /Type /Page >>", "<< /Title (no catalog) >>"});
    const Output o = Linearize(in);
    if (o.Open != plOkay) return;  // refused at once: as good
    EXPECT_FALSE(o.Saved);
}

// Outlines the catalog holds direct become an object of their own, which
// the outline hint table names; a file that opens on its outlines has them
// with the first page.
TEST(Linearizer, DirectOutlinesInTheCatalog) {
    const std::string source = ClassicFile(
        {"<< /Type /Catalog /Pages 2 0 R /PageMode /UseOutlines "
         "/Outlines << /Type /Outlines /First 5 0 R /Last 5 0 R /Count 1 >> >>",
         "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 200] >>",
         "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>", StreamBody("", "0 0 m 9 9 l S"),
         "<< /Title (Only chapter) /Dest [3 0 R /Fit] >>"});
    const Output o = Linearize(source);
    ASSERT_TRUE(o.Saved);
    const std::string& f = o.Bytes;
    const int outlines = ObjectWith(f, "/Type /Outlines");
    EXPECT_NE(f.find("/Outlines " + std::to_string(outlines) + " 0 R"), std::string::npos);
    const int page1 = static_cast<int>(DictValue(f, "/O "));
    EXPECT_GT(outlines, page1);
    EXPECT_GT(ObjectWith(f, "(Only chapter)"), page1);
    EXPECT_EQ(o.Lin->PageInfo()[0].PageObjects.size(), 4u);
}

// A source without /ID gets none; one with an /ID keeps its first half.
TEST(Linearizer, FileIdentifier) {
    datest::LinSpec s;
    s.Info = false;
    const Output without = Linearize(datest::LinFile(s));
    ASSERT_TRUE(without.Saved);
    EXPECT_EQ(without.Bytes.find("/ID"), std::string::npos);
    s.Info = true;
    const Output with = Linearize(datest::LinFile(s));
    ASSERT_TRUE(with.Saved);
    const size_t id = with.Bytes.find("/ID [");
    ASSERT_NE(id, std::string::npos);
    EXPECT_EQ(with.Bytes.find("<0123456789ABCDEF0123456789ABCDEF>", id), with.Bytes.find('<', id));
}

// A bit reader over the hint stream's decoded data.
struct Bits {
    const std::string& D;
    size_t Pos = 0;  // in bits
    uint64_t Get(int N) {
        uint64_t v = 0;
        for (int i = 0; i < N; ++i, ++Pos)
            v = (v << 1) | ((static_cast<uint8_t>(D[Pos / 8]) >> (7 - Pos % 8)) & 1);
        return v;
    }
    void Align() { Pos = (Pos + 7) / 8 * 8; }
};

// The page offset and shared object tables as a reader of linearized files
// reads them: the page objects, the lengths of the pages and where the
// first page starts, with the hint stream's bytes left out of offsets.
TEST(Linearizer, HintTablesAsWritten) {
    datest::LinSpec s;
    s.Pages = 5;
    s.Image = true;
    s.Annots = true;
    const Output o = Linearize(datest::LinFile(s));
    ASSERT_TRUE(o.Saved);
    const std::string& f = o.Bytes;
    const auto starts = ObjectStarts(f);
    const int hint = o.Lin->HintStreamObjNum();
    const size_t h = starts.at(hint);
    const int64_t hOffset = [&] {
        const size_t at = f.find("/H[");
        return std::atoll(f.c_str() + at + 3);
    }();
    const int64_t hLength = [&] {
        const size_t at = f.find("/H[");
        return std::atoll(f.c_str() + f.find(' ', at) + 1);
    }();
    EXPECT_EQ(hOffset, static_cast<int64_t>(h));
    const size_t data = f.find("stream\n", h) + 7;
    const int64_t len = DictValue(f.substr(h), "/Length ");
    const size_t lenAt = f.find("/Length ", h);
    const std::string raw = FlateDecompress(f.substr(data, static_cast<size_t>(std::atoll(f.c_str() + lenAt + 8))));
    (void)len;
    ASSERT_FALSE(raw.empty());
    Bits b{raw};
    const int64_t minObjs = static_cast<int64_t>(b.Get(32));
    const int64_t firstPage = static_cast<int64_t>(b.Get(32));
    const int bObjs = static_cast<int>(b.Get(16));
    const int64_t minLen = static_cast<int64_t>(b.Get(32));
    const int bLen = static_cast<int>(b.Get(16));
    b.Get(32);
    b.Get(16);
    b.Get(32);
    b.Get(16);
    const int bShared = static_cast<int>(b.Get(16));
    const int bId = static_cast<int>(b.Get(16));
    b.Get(16);
    b.Get(16);
    const int page1 = static_cast<int>(DictValue(f, "/O "));
    EXPECT_EQ(firstPage + hLength, static_cast<int64_t>(starts.at(page1)));
    const auto& info = o.Lin->PageInfo();
    std::vector<int64_t> objs, lens;
    for (size_t p = 0; p < 5; ++p) objs.push_back(minObjs + static_cast<int64_t>(b.Get(bObjs)));
    b.Align();
    for (size_t p = 0; p < 5; ++p) lens.push_back(minLen + static_cast<int64_t>(b.Get(bLen)));
    b.Align();
    std::vector<int64_t> shared;
    for (size_t p = 0; p < 5; ++p) shared.push_back(static_cast<int64_t>(b.Get(bShared)));
    b.Align();
    EXPECT_EQ(shared[0], 0);
    for (size_t p = 0; p < 5; ++p) {
        EXPECT_EQ(objs[p], static_cast<int64_t>(info[p].PageObjects.size())) << p;
        EXPECT_EQ(shared[p], static_cast<int64_t>(info[p].SharedObjects.size())) << p;
        for (int64_t k = 0; k < shared[p]; ++k) b.Get(bId);
        // A page's objects are numbered in a row from its dictionary; its
        // length runs to the first object after them.
        const int first = p == 0 ? page1 : ObjectWith(f, "(page " + std::to_string(p + 1) + ")") - 1;
        const int after = first + static_cast<int>(objs[p]);
        const size_t end = p == 0 ? static_cast<size_t>(DictValue(f, "/E "))
                                  : (starts.count(after) ? starts.at(after) : f.find("xref\r"));
        EXPECT_EQ(lens[p], static_cast<int64_t>(end - starts.at(first))) << p;
    }
    // The widgets belong to the form, which the document needs at once:
    // they stand before the first page.
    EXPECT_GT(ObjectWith(f, "/T (field4)"), o.Lin->LinDictObjNum());
    EXPECT_LT(ObjectWith(f, "/T (field4)"), page1);
}

// A file encrypted with passwords "0wner" and "user": every object is
// enciphered again under its new number and reads back.
TEST(Linearizer, EncryptedSource) {
    for (TSmartPDFEncryptionStrength strength : {ss128Bit, ssAES128Bit, ssAES256BitAcroX}) {
        DAOpened plain(ClassicFile(
            {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [5 0 R] /Count 1 >>",
             "<< /Title (Secret Title) >>", StreamBody("", "BT (hidden) Tj ET"),
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents [4 0 R 6 0 R] >>",
             StreamBody("", "q Q")},
            {.TrailerExtra = " /Info 3 0 R /ID [<00112233445566778899AABBCCDDEEFF> "
                             "<00112233445566778899AABBCCDDEEFF>]"}));
        plain.Reader->FixTrailer();
        TPDFDictionary* enc = plain.Info->Encrypt("0wner", "user", strength,
                                                  TSmartPDFPermissions::All(),
                                                  TSmartPDFExtraPermissions::All(), 7);
        std::vector<std::string> bodies;
        TPDFStructure scratch;
        for (int32_t n = 1; n <= 6; ++n) {
            TPDFObject* obj = plain.Reader->GetObject(n, &scratch);
            plain.Info->CryptObject(obj, n, 0);
            bodies.push_back(obj->Output());
        }
        bodies.push_back(enc->Output());
        const std::string source = ClassicFile(
            bodies, {.TrailerExtra = " /Info 3 0 R /Encrypt 7 0 R /ID " +
                                     plain.Reader->TrailerDict()->FindValueByKeyName("ID", false)->Output()});
        EXPECT_EQ(Linearize(source, u"wrong").Open, plWrongPassword) << strength;
        const Output o = Linearize(source, u"0wner");
        ASSERT_TRUE(o.Saved) << strength;
        EXPECT_EQ(o.Bytes.find("Secret"), std::string::npos);
        EXPECT_EQ(o.Bytes.find("hidden"), std::string::npos);
        for (const std::u16string pw : {u"user", u"0wner"}) {
            DAOpened back(o.Bytes, pw);
            ASSERT_EQ(back.Info->Encrypted(), spEncrypted) << strength;
            ASSERT_TRUE(back.Info->CheckPassword(pw));
            back.Info->SetPassword(pw);
            back.Info->GetBasic();
            EXPECT_EQ(back->GetPageContents(back->FindPage(1), nullptr), "BT (hidden) Tj ET q Q")
                << strength;
            EXPECT_EQ(back->GetInformation("Title"), u"Secret Title") << strength;
        }
    }
}

// Pages that share many objects at random make page offset entries longer
// than the first estimate: the file is written again with a reserve of the
// real size and 1024 bytes more, and reads back whole.
TEST(Linearizer, SecondPassForALargeHintStream) {
    datest::LinSpec s;
    s.Pages = 400;
    s.Pool = 1500;
    s.PerPage = 40;
    const Output o = Linearize(datest::LinFile(s));
    ASSERT_TRUE(o.Saved);
    EXPECT_EQ(o.Lin->Passes(), 2);
    const std::string& f = o.Bytes;
    const auto starts = ObjectStarts(f);
    const size_t h = starts.at(o.Lin->HintStreamObjNum());
    const size_t end = f.find("endobj\n", h) + 7;
    EXPECT_EQ(o.Lin->HintStreamReserve(), static_cast<int64_t>(end - h) + 1024);
    EXPECT_EQ(DictValue(f, "/L "), static_cast<int64_t>(f.size()));
    DAOpened back(o.Bytes);
    EXPECT_EQ(back->PageCount(), 400);
    EXPECT_EQ(back->GetPageContents(back->FindPage(400), nullptr),
              "BT /F1 12 Tf 72 700 Td (page 400) Tj ET");
}

}  // namespace linearizer_test
}  // namespace velmo
