#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/Objects.h"
#include "core/Structure.h"
#include "direct/SmartDocument.h"
#include "tests/direct/CaptureFiles.h"
#include "tests/direct/DAFiles.h"
#include "tests/direct/DAPageFiles.h"

using namespace velmo;
using namespace datest;

namespace captest {

// 1 catalog, 2 root (RootExtra), 3 page one (PageExtra, content 4),
// 5 page two (own /Resources << >>, content 6, Page2Extra), 7 a font,
// 8 an indirect box [0 0 200 300], 9 a form XObject with /BBox Box,
// then Extra objects from 10 on.
struct CapFile {
    std::string RootExtra = "/MediaBox [0 0 500 700]";
    std::string PageExtra = "";
    std::string Page2 = "/Contents 6 0 R /Resources << >>";
    std::string Box = "[0 0 612 792]";
    std::vector<std::string> Extra = {};
};

constexpr int32_t kPage1 = 3, kPage2 = 5, kXObject = 9;
const std::string kContent1 = "BT /F1 12 Tf (one) Tj ET";

std::vector<std::string> Bodies(const CapFile& F) {
    std::vector<std::string> b = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 " + F.RootExtra +
            " /Resources << /Font << /F1 7 0 R >> /Properties << /MC0 << /Name (layer) >> >> >> >>",
        "<< /Type /Page /Parent 2 0 R /Contents 4 0 R " + F.PageExtra + " >>",
        StreamBody("", kContent1),
        "<< /Type /Page /Parent 2 0 R " + F.Page2 + " >>",
        StreamBody("", "(two) Tj"),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "[0 0 200 300]",
        StreamBody(F.Box.empty() ? "/Type /XObject /Subtype /Form"
                                 : "/Type /XObject /Subtype /Form /BBox " + F.Box,
                   "0 0 m"),
    };
    for (const std::string& e : F.Extra) b.push_back(e);
    return b;
}

std::string File(const CapFile& F) { return ClassicFile(Bodies(F)); }

TPDFIndRef* Ref(DAOpened& O, int32_t Num) {
    return O.Doc->ReaderStructure()->NewIndirectRef(Num, 0);
}

// The /Contents of a page as the saved file holds it, resolved once.
std::string ContentsOf(DAOpened& O, int32_t Page) {
    TPDFStructure s;
    auto* d = ObjAs<TPDFDictionary>(PlainObject(O, Page, s));
    TPDFObject* c = d ? d->FindValueByKeyName("Contents", false) : nullptr;
    if (auto* r = ObjAs<TPDFIndRef>(c)) return Flat(c) + " -> " + PlainText(O, r->ObjNum);
    return Flat(c);
}

// The entry Key of object Num's dictionary (a stream's dictionary too).
std::string EntryOf(DAOpened& O, int32_t Num, const char* Key) {
    TPDFStructure s;
    TPDFObject* o = PlainObject(O, Num, s);
    if (auto* st = ObjAs<TPDFStream>(o)) o = st->Dictionary();
    auto* d = ObjAs<TPDFDictionary>(o);
    return d ? Flat(d->FindValueByKeyName(Key, false)) : "<no dict>";
}

bool HasNonFinite(const std::string& Bytes) {
    for (const char* bad : {"nan", "NaN", "inf", "Inf"})
        if (Bytes.find(bad) != std::string::npos) return true;
    return false;
}

}  // namespace captest

using namespace captest;

TEST(Capture, PageBecomesFormXObjectAndLeavesTheTree) {
    DAOpened o(File({}));
    TPDFIndRef* x = o->CapturePage(o->FindPage(1), 0);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(o->LastPage, -1);
    EXPECT_EQ(o->PageCount(), 1);

    DAOpened back(Appended(o));
    EXPECT_EQ(back->PageCount(), 1);
    EXPECT_EQ(PageOrder(*back.Doc), (std::vector<int32_t>{kPage2}));
    EXPECT_EQ(StreamData(back, x->ObjNum), kContent1);
    EXPECT_EQ(EntryOf(back, x->ObjNum, "Type"), "/XObject");
    EXPECT_EQ(EntryOf(back, x->ObjNum, "Subtype"), "/Form");
    EXPECT_EQ(EntryOf(back, x->ObjNum, "FormType"), "1");
    EXPECT_EQ(EntryOf(back, x->ObjNum, "Filter"), "[/FlateDecode]");
    EXPECT_EQ(EntryOf(back, x->ObjNum, "BBox"), "[0 0 500 700]");
    EXPECT_EQ(EntryOf(back, x->ObjNum, "Matrix"), "<nil>");
    // The inherited resources, copied: references still name the file's
    // objects.
    EXPECT_EQ(EntryOf(back, x->ObjNum, "Resources"),
              "<< /Font << /F1 7 0 R >> /Properties << /MC0 << /Name (layer) >> >> >>");
    // The page's stream is emptied; the page object itself stays.
    EXPECT_EQ(StreamData(back, 4), "");
    EXPECT_EQ(StoredText(back, kPage1), "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>");

    // A reference that names no dictionary captures nothing.
    DAOpened none(File({}));
    EXPECT_EQ(none->CapturePage(Ref(none, 6), 0), nullptr);
    EXPECT_EQ(none->CapturePage(nullptr, 0), nullptr);
    EXPECT_EQ(none->PageCount(), 2);
}

TEST(Capture, BoxChosenByOptionsWithFallbacks) {
    const std::string boxes = "/CropBox [1 2 3 4] /BleedBox [9 9 99 99]";
    struct Case {
        const char* Name;
        std::string RootExtra, PageExtra;
        int32_t Options;
        const char* BBox;
    } cases[] = {
        {"trim falls back to the inherited media box", "/MediaBox [0 0 500 700]", "", 3,
         "[0 0 500 700]"},
        {"trim falls back to the inherited crop box",
         "/MediaBox [0 0 500 700] /CropBox [5 5 495 695]", "", 3, "[5 5 495 695]"},
        {"bleed box of its own", "/MediaBox [0 0 500 700]", boxes, 2, "[9 9 99 99]"},
        {"art box falls back to the crop box", "/MediaBox [0 0 500 700]", boxes, 4, "[1 2 3 4]"},
        {"crop box", "/MediaBox [0 0 500 700]", boxes, 1, "[1 2 3 4]"},
        {"media box", "/MediaBox [0 0 500 700]", boxes, 0, "[0 0 500 700]"},
        {"another option reads the media box", "/MediaBox [0 0 500 700]", boxes, 7,
         "[0 0 500 700]"},
        {"crop box that is no array", "/MediaBox [0 0 500 700]", "/CropBox (junk)", 1,
         "[0 0 500 700]"},
        {"no box at all", "", "", 1, "[0 0 612 792]"},
        {"no box, media box asked", "", "", 0, "[0 0 612 792]"},
        {"an indirect box is copied", "", "/MediaBox 8 0 R", 2, "[0 0 200 300]"},
    };
    for (const Case& c : cases) {
        DAOpened o(File({.RootExtra = c.RootExtra, .PageExtra = c.PageExtra}));
        TPDFIndRef* x = o->CapturePage(o->FindPage(1), c.Options);
        ASSERT_NE(x, nullptr) << c.Name;
        DAOpened back(Appended(o));
        EXPECT_EQ(EntryOf(back, x->ObjNum, "BBox"), c.BBox) << c.Name;
    }
}

TEST(Capture, DrawPlacesTheBoxInTheRectangle) {
    const double none = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* Box;
        double L, B, W, H, Angle;  // Angle NaN: unrotated
        const char* Content;
    } cases[] = {
        {"[0 0 612 792]", 0, 0, 306, 396, none, "q 0.5 0 0 0.5 0 0 cm /VelmoPDFCap1 Do Q "},
        {"[10 20 110 220]", 50, 60, 200, 400, none, "q 2 0 0 2 30 20 cm /VelmoPDFCap1 Do Q "},
        {"[110 220 10 20]", 50, 60, 200, 400, none, "q 2 0 0 2 30 20 cm /VelmoPDFCap1 Do Q "},
        {"[0 0 300 300]", 0, 0, 100, 100, none, "q 0.33333 0 0 0.33333 0 0 cm /VelmoPDFCap1 Do Q "},
        {"[0 0 612 792]", 100, 50, 306, 396, 90,
         "q 0 1 -1 0 100 50 cm 0.5 0 0 0.5 0 0 cm /VelmoPDFCap1 Do Q "},
        {"[10 20 110 220]", 0, 0, 100, 200, 180,
         "q -1 0 0 -1 -10 -20 cm 1 0 0 1 0 0 cm /VelmoPDFCap1 Do Q "},
        {"[0 0 100 100]", 0, 0, 100, 100, 30,
         "q 0.86603 0.5 -0.5 0.86603 0 0 cm 1 0 0 1 0 0 cm /VelmoPDFCap1 Do Q "},
    };
    for (const Case& c : cases) {
        DAOpened o(File({.Box = c.Box}));
        const int32_t layer = o->ObjectCount() + 1;
        if (std::isnan(c.Angle))
            o->DrawCapturedPage(o->FindPage(2), Ref(o, kXObject), c.L, c.B, c.W, c.H);
        else
            o->DrawRotatedCapturedPage(o->FindPage(2), Ref(o, kXObject), c.L, c.B, c.W, c.H,
                                       c.Angle);
        DAOpened back(Appended(o));
        EXPECT_EQ(StreamData(back, layer), c.Content) << c.Box << " " << c.Angle;
        EXPECT_EQ(ContentsOf(back, kPage2), "[6 0 R " + std::to_string(layer) + " 0 R]");
        EXPECT_EQ(EntryOf(back, kPage2, "Resources"), "<< /XObject << /VelmoPDFCap1 9 0 R >> >>");
    }
}

// A box without width or height (or none) would put infinities or NaN into
// the matrix: the new stream stays empty and no resource is entered.
TEST(Capture, EmptyBoxDrawsNothing) {
    struct Case {
        const char* Box;
        double W;
    } cases[] = {
        {"[0 0 0 792]", 306}, {"[5 5 5 5]", 306}, {"[0 0 612 0]", 306},       {"[0 0 612]", 306},
        {"(no box)", 306},    {"", 306},          {"[0 0 0.00001 1]", 1e308},
    };
    for (const Case& c : cases) {
        for (bool rotated : {false, true}) {
            DAOpened o(File({.Box = c.Box}));
            const int32_t layer = o->ObjectCount() + 1;
            if (rotated)
                o->DrawRotatedCapturedPage(o->FindPage(2), Ref(o, kXObject), 0, 0, c.W, 396, 45);
            else
                o->DrawCapturedPage(o->FindPage(2), Ref(o, kXObject), 0, 0, c.W, 396);
            const std::string saved = Appended(o);
            EXPECT_FALSE(HasNonFinite(saved.substr(o.Bytes.size()))) << c.Box;
            DAOpened back(saved);
            EXPECT_EQ(StreamData(back, layer), "") << c.Box << " rotated " << rotated;
            EXPECT_EQ(EntryOf(back, kPage2, "Resources"), "<< >>") << c.Box;
        }
    }
    // Nor does an angle that is no number.
    DAOpened o(File({}));
    const int32_t layer = o->ObjectCount() + 1;
    o->DrawRotatedCapturedPage(o->FindPage(2), Ref(o, kXObject), 0, 0, 306, 396,
                               std::numeric_limits<double>::quiet_NaN());
    DAOpened back(Appended(o));
    EXPECT_EQ(StreamData(back, layer), "");
}

TEST(Capture, NextCaptureName) {
    struct Case {
        const char* XObjects;
        const char* Name;
    } cases[] = {
        {"", "VelmoPDFCap1"},
        {"/VelmoPDFCap2 20 0 R /VelmoPDFCap7 21 0 R", "VelmoPDFCap8"},
        {"/VelmoPDFCapX 20 0 R /Im1 21 0 R /VelmoPDF 22 0 R", "VelmoPDFCap1"},
        {"/Im0 9 0 R", "Im0"},
        {"/VelmoPDFCap3 9 0 R /VelmoPDFCap5 20 0 R", "VelmoPDFCap3"},
        {"/VelmoPDFCap2147483647 20 0 R", "VelmoPDFCap2147483648"},
        {"/VelmoPDFCap99999999999 20 0 R", "VelmoPDFCap1"},
    };
    for (const Case& c : cases) {
        DAOpened o(File({.Page2 = std::string("/Contents 6 0 R /Resources << /XObject << ") +
                                  c.XObjects + " >> >>"}));
        EXPECT_EQ(o->UseXObject(Ref(o, kXObject), o->FindPage(2)), c.Name) << c.XObjects;
        // A name the page has already changes nothing; a new one records
        // the page.
        const bool listed = std::string(c.XObjects).find(" 9 0 R") != std::string::npos;
        EXPECT_EQ(o.Doc->ChangedCount(), listed ? 0 : 1) << c.XObjects;
        // Asked again, the same name: the reference is found now.
        EXPECT_EQ(o->UseXObject(Ref(o, kXObject), o->FindPage(2)), c.Name) << c.XObjects;
        DAOpened back(Appended(o));
        TPDFStructure s;
        auto* page = ObjAs<TPDFDictionary>(PlainObject(back, kPage2, s));
        auto* res = ObjAs<TPDFDictionary>(page->FindValueByKeyName("Resources", false));
        auto* xo = ObjAs<TPDFDictionary>(res->FindValueByKeyName("XObject", false));
        EXPECT_EQ(Flat(xo->FindValueByKeyName(c.Name, false)), "9 0 R") << c.XObjects;
    }
    DAOpened o(File({}));
    EXPECT_EQ(o->UseXObject(Ref(o, kXObject), Ref(o, 40)), "");
}

// The object that holds the new entry is the one recorded: the page, its
// resource dictionary or its XObject dictionary.
TEST(Capture, ResourceHolders) {
    struct Case {
        const char* Name;
        std::string Page2;
        std::vector<std::string> Extra;
        int32_t Holder;
        const char* Text;
    } cases[] = {
        {"indirect resources",
         "/Contents 6 0 R /Resources 10 0 R",
         {"<< /ProcSet [/PDF] >>"},
         10,
         "<< /ProcSet [/PDF] /XObject << /VelmoPDFCap1 9 0 R >> >>"},
        {"indirect XObject dictionary",
         "/Contents 6 0 R /Resources << /XObject 10 0 R >>",
         {"<< /VelmoPDFCap4 9 0 R >>"},
         10,
         "<< /VelmoPDFCap4 9 0 R >>"},
        {"resources that are no dictionary",
         "/Contents 6 0 R /Resources 7",
         {},
         kPage2,
         "<< /Type /Page /Parent 2 0 R /Contents [6 0 R 10 0 R] /Resources << /XObject << "
         "/VelmoPDFCap1 9 0 R >> >> >>"},
    };
    for (const Case& c : cases) {
        DAOpened o(File({.Page2 = c.Page2, .Extra = c.Extra}));
        o->DrawCapturedPage(o->FindPage(2), Ref(o, kXObject), 0, 0, 306, 396);
        DAOpened back(Appended(o));
        EXPECT_EQ(PlainText(back, c.Holder), c.Text) << c.Name;
    }
}

// A page that inherits its resources keeps what it draws already: its own
// dictionary starts from the inherited one.
TEST(Capture, DrawingOnAPageWithInheritedResources) {
    DAOpened o(File({}));
    o->DrawCapturedPage(o->FindPage(1), Ref(o, kXObject), 0, 0, 306, 396);
    DAOpened back(Appended(o));
    EXPECT_EQ(EntryOf(back, kPage1, "Resources"),
              "<< /Font << /F1 7 0 R >> /Properties << /MC0 << /Name (layer) >> >> /XObject << "
              "/VelmoPDFCap1 9 0 R >> >>");
    // The root keeps its own.
    EXPECT_EQ(EntryOf(back, 2, "Resources"),
              "<< /Font << /F1 7 0 R >> /Properties << /MC0 << /Name (layer) >> >> >>");
}

TEST(Capture, ContentsTakeTheNewStream) {
    struct Case {
        const char* Name;
        std::string Page2;
        std::vector<std::string> Extra;
        const char* Contents;  // %d: the new stream's number
        bool Drawn;
    } cases[] = {
        {"no contents", "/Resources << >>", {}, "[%d 0 R]", true},
        {"direct array", "/Contents [6 0 R] /Resources << >>", {}, "[6 0 R %d 0 R]", true},
        {"single stream", "/Contents 6 0 R /Resources << >>", {}, "[6 0 R %d 0 R]", true},
        {"indirect array",
         "/Contents 10 0 R /Resources << >>",
         {"[6 0 R]"},
         "10 0 R -> [6 0 R %d 0 R]",
         true},
        {"another form", "/Contents 7 /Resources << >>", {}, "7", false},
        {"a reference to no stream",
         "/Contents 7 0 R /Resources << >>",
         {},
         "7 0 R -> "
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
         false},
    };
    for (const Case& c : cases) {
        DAOpened o(File({.Page2 = c.Page2, .Extra = c.Extra}));
        const int32_t layer = o->ObjectCount() + 1;
        o->DrawCapturedPage(o->FindPage(2), Ref(o, kXObject), 0, 0, 306, 396);
        o->DrawCapturedPage(nullptr, Ref(o, kXObject), 0, 0, 306, 396);
        DAOpened back(Appended(o));
        std::string want = c.Contents;
        if (auto p = want.find("%d"); p != std::string::npos)
            want.replace(p, 2, std::to_string(layer));
        EXPECT_EQ(ContentsOf(back, kPage2), want) << c.Name;
        EXPECT_EQ(StreamData(back, layer),
                  c.Drawn ? "q 0.5 0 0 0.5 0 0 cm /VelmoPDFCap1 Do Q " : "<no stream>")
            << c.Name;
    }
}

TEST(Capture, SameXObjectTwiceOnOnePage) {
    DAOpened o(File({}));
    TPDFIndRef* x = o->CapturePage(o->FindPage(1), 0);
    ASSERT_NE(x, nullptr);
    TPDFIndRef* dest = o->FindPage(1);
    ASSERT_EQ(dest->ObjNum, kPage2);
    o->DrawCapturedPage(dest, x, 0, 0, 250, 350);
    o->DrawRotatedCapturedPage(dest, x, 250, 350, 250, 350, 90);
    DAOpened back(Appended(o));
    const std::string n = std::to_string(x->ObjNum);
    EXPECT_EQ(ContentsOf(back, kPage2), "[6 0 R " + std::to_string(x->ObjNum + 1) + " 0 R " +
                                            std::to_string(x->ObjNum + 2) + " 0 R]");
    EXPECT_EQ(EntryOf(back, kPage2, "Resources"),
              "<< /XObject << /VelmoPDFCap1 " + n + " 0 R >> >>");
    EXPECT_EQ(StreamData(back, x->ObjNum + 1), "q 0.5 0 0 0.5 0 0 cm /VelmoPDFCap1 Do Q ");
    EXPECT_EQ(StreamData(back, x->ObjNum + 2),
              "q 0 1 -1 0 250 350 cm 0.5 0 0 0.5 0 0 cm /VelmoPDFCap1 Do Q ");
}

// In an encrypted file the new streams and the copied resources carry the
// keys of their new numbers, so the saved file reads back in the clear.
TEST(Capture, EncryptedFile) {
    for (TSmartPDFEncryptionStrength strength : {ss128Bit, ssAES128Bit, ssAES256Bit}) {
        DAOpened o(EncipheredFile(Bodies({}), strength), u"user");
        ASSERT_EQ(o.Info->Encrypted(), spEncrypted);
        TPDFIndRef* x = o->CapturePage(o->FindPage(1), 0);
        ASSERT_NE(x, nullptr);
        o->DrawCapturedPage(o->FindPage(1), x, 0, 0, 250, 350);
        o->DrawCapturedPage(o->FindPage(1), Ref(o, kXObject), 0, 0, 612, 792);

        DAOpened back(Appended(o), u"user");
        ASSERT_EQ(back.Info->Encrypted(), spEncrypted);
        EXPECT_EQ(StreamData(back, x->ObjNum), kContent1) << strength;
        EXPECT_EQ(EntryOf(back, x->ObjNum, "Resources"),
                  "<< /Font << /F1 7 0 R >> /Properties << /MC0 << /Name (layer) >> >> >>")
            << strength;
        EXPECT_EQ(StreamData(back, 4), "");
        EXPECT_EQ(StreamData(back, x->ObjNum + 1), "q 0.5 0 0 0.5 0 0 cm /VelmoPDFCap1 Do Q ")
            << strength;
        EXPECT_EQ(StreamData(back, x->ObjNum + 2), "q 1 0 0 1 0 0 cm /VelmoPDFCap2 Do Q ")
            << strength;
        EXPECT_EQ(back->PageCount(), 1);
    }
}

// Pages and their parent inside an object stream of an encrypted file: the
// copied resources are read as they are (an object stream's objects are not
// enciphered one by one) and take the key of the object they go into, or
// stay plain in a page the save enciphers whole.
TEST(Capture, EncryptedFileWithObjectStreams) {
    const std::string content = "BT /F1 12 Tf (compact) Tj ET";
    const std::vector<Item> items = {
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "", 8, 0},
        {3, "", 8, 1},
        {4, StreamBody("", content)},
        {5, "", 8, 2},
        {6, StreamBody("", "(two) Tj")},
        {8, ObjStmBody({{2,
                         "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 /MediaBox [0 0 400 400] "
                         "/Resources << /Properties << /MC0 << /Name (layer) >> >> >> >>"},
                        {3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>"},
                        {5, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>"}})},
    };
    DAOpened o(EncipheredStreamFile(items, 7), u"user");
    ASSERT_EQ(o.Info->Encrypted(), spEncrypted);
    ASSERT_TRUE(o.Reader->IsCompact(5));
    TPDFIndRef* x = o->CapturePage(o->FindPage(1), 0);
    ASSERT_NE(x, nullptr);
    o->DrawCapturedPage(o->FindPage(1), x, 0, 0, 200, 200);

    DAOpened back(Appended(o), u"user");
    ASSERT_EQ(back.Info->Encrypted(), spEncrypted);
    EXPECT_FALSE(back.Reader->IsCompact(5));
    EXPECT_EQ(StreamData(back, x->ObjNum), content);
    EXPECT_EQ(EntryOf(back, x->ObjNum, "Resources"),
              "<< /Properties << /MC0 << /Name (layer) >> >> >>");
    EXPECT_EQ(EntryOf(back, 5, "Resources"),
              "<< /Properties << /MC0 << /Name (layer) >> >> /XObject << /VelmoPDFCap1 " +
                  std::to_string(x->ObjNum) + " 0 R >> >>");
    EXPECT_EQ(StreamData(back, x->ObjNum + 1), "q 0.5 0 0 0.5 0 0 cm /VelmoPDFCap1 Do Q ");
}

// A page whose /Parent chain loops still captures and draws.
TEST(Capture, ParentLoop) {
    DAOpened o(ClassicFile({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 /Parent 4 0 R >>",
        "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>",
        "<< /Type /Pages /Kids [2 0 R] /Count 1 /Parent 2 0 R >>",
        StreamBody("", "(x) Tj"),
        StreamBody("/Type /XObject /Subtype /Form /BBox [0 0 10 10]", ""),
    }));
    TPDFIndRef* page = o->FindPage(1);
    ASSERT_NE(page, nullptr);
    o->DrawCapturedPage(page, Ref(o, 6), 0, 0, 10, 10);
    TPDFIndRef* x = o->CapturePage(page, 3);
    ASSERT_NE(x, nullptr);
    DAOpened back(Appended(o));
    EXPECT_EQ(EntryOf(back, x->ObjNum, "BBox"), "[0 0 612 792]");
    // The content as the file held it when opened.
    EXPECT_EQ(StreamData(back, x->ObjNum), "(x) Tj");
}
