// Content streams of the selected page through the public class: reading,
// replacing and wrapping them, the page matrix, tag replacement, and page
// normalization with its annotation and balancing steps.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <locale>
#include <string>
#include <vector>

#include "api/VelmoPDFImpl.h"
#include "core/Objects.h"
#include "document/Document.h"
#include "document/PageServices.h"
#include "document/PageTree.h"
#include "tests/document/PdfBuilder.h"

namespace velmo {
namespace {

using Nums = std::vector<double>;

TPDFObject* Follow(TPDFObject* O) {
    if (auto* R = ObjAs<TPDFIndRef>(O)) return R->Obj();
    return O;
}

// The numbers of an array (references followed); empty for anything else.
Nums NumbersOf(TPDFObject* O) {
    Nums R;
    if (auto* A = ObjAs<TPDFArray>(Follow(O)))
        for (TPDFObject* I : A->LiveItems())
            if (auto* N = ObjAs<TPDFNumeric>(Follow(I))) R.push_back(N->AsDouble());
    return R;
}

TPDFDictionary* SelectedPageDict(TVelmoPDFImpl& Lib) { return Lib.FSelDoc->PageTree()->ThisPage(); }

Nums PageEntry(TVelmoPDFImpl& Lib, const char* Key) {
    return NumbersOf(SelectedPageDict(Lib)->FindValueByKeyName(Key, true));
}

// Object Num of the selected document.
TPDFDictionary* Dict(TVelmoPDFImpl& Lib, int32_t Num) {
    TPDFObject* O = Lib.FSelDoc->Structure()->NewIndirectRef(Num, 0)->Obj();
    if (auto* S = ObjAs<TPDFStream>(O)) return S->FDictionary;
    return ObjAs<TPDFDictionary>(O);
}

Nums Entry(TVelmoPDFImpl& Lib, int32_t Num, const char* Key) {
    TPDFDictionary* D = Dict(Lib, Num);
    return D ? NumbersOf(D->FindValueByKeyName(Key, true)) : Nums{};
}

// The reference to annotation Num's normal appearance (State of a
// dictionary of states when given).
TPDFIndRef* AppearanceRef(TVelmoPDFImpl& Lib, int32_t Num, const char* State = nullptr) {
    TPDFDictionary* A = Dict(Lib, Num);
    auto* AP = A ? ObjAs<TPDFDictionary>(A->FindValueByKeyName("AP", true)) : nullptr;
    TPDFObject* N = AP ? AP->FindValueByKeyName("N", false) : nullptr;
    if (State != nullptr)
        if (auto* States = ObjAs<TPDFDictionary>(Follow(N))) N = States->FindValueByKeyName(State, false);
    return ObjAs<TPDFIndRef>(N);
}

Nums AppearanceMatrix(TVelmoPDFImpl& Lib, int32_t Num, const char* State = nullptr) {
    TPDFIndRef* R = AppearanceRef(Lib, Num, State);
    return R ? Entry(Lib, R->ObjNum, "Matrix") : Nums{};
}

std::string StreamText(TVelmoPDFImpl& Lib, int32_t Index) {
    EXPECT_EQ(Lib.SelectContentStream(Index), 1);
    return Lib.GetContentStreamToString();
}

std::string FirstStream(TVelmoPDFImpl& Lib) { return StreamText(Lib, 1); }
std::string LastStream(TVelmoPDFImpl& Lib) { return StreamText(Lib, Lib.ContentStreamCount()); }

// Page 1 (crop box [10 20 610 820] inside a larger media box, /Rotate
// Rotation, content Content) holds a square annotation (5) and a widget
// (7, /MK /R 90) sharing appearance 6, and an annotation (8) whose normal
// appearance is a dictionary of states (11). Page 2 (/Rotate 90) holds a
// widget (9) of the same form with appearance 12.
std::string TwoPageFile(int32_t Rotation, const std::string& Content) {
    vpltest::PdfBuilder B;
    B.Obj(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [7 0 R 9 0 R] >> >>");
    B.Obj(2, "<< /Type /Pages /Kids [3 0 R 10 0 R] /Count 2 >>");
    B.Obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 700 900] /CropBox [10 20 610 820] "
             "/Rotate " + std::to_string(Rotation) +
                 " /Contents 4 0 R /Annots [5 0 R 7 0 R 8 0 R] >>");
    B.Stream(4, "", Content);
    B.Obj(5, "<< /Type /Annot /Subtype /Square /Rect [100 200 300 250] /AP << /N 6 0 R >> >>");
    B.Stream(6, "/Type /XObject /Subtype /Form /BBox [0 0 200 50] /Matrix [1 0 0 1 0 0]",
             "0 0 200 50 re f");
    B.Obj(7, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (a) /P 3 0 R /Rect [400 500 450 520] "
             "/MK << /R 90 >> /AP << /N 6 0 R >> >>");
    B.Obj(8, "<< /Type /Annot /Subtype /Widget /FT /Btn /T (b) /Rect [20 30 40 50] "
             "/AP << /N << /On 11 0 R >> >> >>");
    B.Obj(9, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (c) /P 10 0 R /Rect [10 10 50 30] "
             "/MK << /R 0 >> /AP << /N 12 0 R >> >>");
    B.Obj(10, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Rotate 90 "
              "/Contents 13 0 R /Annots [9 0 R] >>");
    B.Stream(11, "/Type /XObject /Subtype /Form /BBox [0 0 20 20] /Matrix [0 1 -1 0 0 0]", "");
    B.Stream(12, "/Type /XObject /Subtype /Form /BBox [0 0 40 20] /Matrix [1 0 0 1 0 0]", "");
    B.Stream(13, "", "0 0 m");
    B.StartXRef(B.Table("/Root 1 0 R"));
    return B.data;
}

void LoadTwoPages(TVelmoPDFImpl& Lib, int32_t Rotation, const std::string& Content = "0 0 m") {
    ASSERT_EQ(Lib.LoadFromString(TwoPageFile(Rotation, Content), u""), 1);
    ASSERT_EQ(Lib.SelectPage(1), 1);
}

TEST(ContentStreams, PageContentJoinsStreamsAndKeepsTheCurrentOne) {
    TVelmoPDFImpl Lib;
    Lib.SetContentStreamFromString("a");
    ASSERT_GT(Lib.NewContentStream(), 0);
    Lib.SetContentStreamFromString("b");
    const int32_t Count = Lib.ContentStreamCount();
    ASSERT_EQ(Lib.SelectContentStream(Count - 1), 1);
    EXPECT_EQ(Lib.GetPageContentToString(), "a b");
    EXPECT_EQ(Lib.GetContentStreamToString(), "a");
    EXPECT_EQ(Lib.SelectContentStream(Count + 5), 0);
}

TEST(ContentStreams, CompressingKeepsContentAndSelection) {
    TVelmoPDFImpl Lib;
    ASSERT_EQ(Lib.NewPages(2), 3);
    ASSERT_EQ(Lib.SelectPage(2), 1);
    Lib.SetContentStreamFromString("0 0 m 10 10 l S");
    EXPECT_EQ(Lib.CompressContent(), 1);
    EXPECT_EQ(Lib.SelectedPage(), 2);
    EXPECT_EQ(Lib.GetPageContentToString(), "0 0 m 10 10 l S");
    EXPECT_EQ(Lib.CompressPage(), 1);
    EXPECT_EQ(Lib.SelectedPage(), 2);
    EXPECT_EQ(Lib.ContentStreamSafe(), 1);
    EXPECT_EQ(Lib.EditableContentStream(), 1);
}

TEST(ContentStreams, WrappingTheCurrentStream) {
    struct Case {
        const char* name;
        const char* content;
        int32_t (TVelmoPDFImpl::*wrap)();
        const char* result;
    };
    const Case cases[] = {
        {"encapsulate", "a", &TVelmoPDFImpl::EncapsulateContentStream, "q a Q "},
        {"balance open", "q q Q", &TVelmoPDFImpl::BalanceContentStream, "q q q Q Q  Q"},
        // A restore without a save gets a save of its own before the
        // content; the wrapping save stays.
        {"balance restores", "Q q q", &TVelmoPDFImpl::BalanceContentStream, "q q Q q q Q  Q Q"},
        // The final restore right after a string counts: no restore too many.
        {"balance final", "q (a)Q", &TVelmoPDFImpl::BalanceContentStream, "q q (a)Q Q "},
        {"balance nothing", "", &TVelmoPDFImpl::BalanceContentStream, "q  Q "},
    };
    for (const Case& c : cases) {
        TVelmoPDFImpl Lib;
        Lib.SetContentStreamFromString(c.content);
        EXPECT_EQ((Lib.*c.wrap)(), 1) << c.name;
        EXPECT_EQ(Lib.GetContentStreamToString(), c.result) << c.name;
    }
}

TEST(ContentStreams, OptionalContentNeedsAGroup) {
    TVelmoPDFImpl Lib;
    Lib.SetContentStreamFromString("a");
    EXPECT_EQ(Lib.SetContentStreamOptional(0), 0);
    EXPECT_EQ(Lib.SetContentStreamOptional(Lib.GetDocumentID(1)), 0);  // an ID of another kind
    EXPECT_EQ(Lib.GetContentStreamToString(), "a");
}

TEST(ContentStreams, OptionalContentWrapsTheStream) {
    TVelmoPDFImpl Lib;
    Lib.SetContentStreamFromString("0 0 m");
    TPDFIndRef* Group = Lib.FSelDoc->NewOCG(u"Layer");
    ASSERT_NE(Group, nullptr);
    const int32_t ID = Lib.ObjectToID(Group, TVPLIDKind::idOCG, Lib.FSelDoc);
    ASSERT_EQ(Lib.SetContentStreamOptional(ID), 1);
    auto* Props = ObjAs<TPDFDictionary>(
        Lib.FSelDoc->PageTree()->Resources()->FindValueByKeyName("Properties", true));
    ASSERT_NE(Props, nullptr);
    ASSERT_EQ(Props->Count(), 1);
    const std::string Name = Props->GetEntry(0).Key->Name();
    EXPECT_EQ(ObjAs<TPDFIndRef>(Props->GetEntry(0).Value)->ObjNum, Group->ObjNum);
    EXPECT_EQ(Lib.GetContentStreamToString(), "q /OC /" + Name + " BDC 0 0 m EMC Q ");
}

TEST(ContentStreams, ReplaceTag) {
    struct Case {
        const char16_t* tag;
        const char16_t* value;
        int32_t count;
        const char* result;
    };
    const Case cases[] = {
        {u"AB", u"xy", 2, "xxy yxyz"},
        // A value holding the tag is not searched again.
        {u"AB", u"ABAB", 2, "xABAB yABABz"},
        {u"Q", u"", 0, "xAB yABz"},
        {u"", u"z", 0, "xAB yABz"},
        // Converted to the ANSI code page before the search.
        {u"\u00e9", u"e", 0, "xAB yABz"},
    };
    for (const Case& c : cases) {
        TVelmoPDFImpl Lib;
        Lib.SetContentStreamFromString("xAB");
        ASSERT_GT(Lib.NewContentStream(), 0);
        Lib.SetContentStreamFromString("yABz");
        EXPECT_EQ(Lib.ReplaceTag(c.tag, c.value), c.count) << c.result;
        // Found or not, the page ends with one stream.
        EXPECT_EQ(Lib.ContentStreamCount(), 1) << c.result;
        EXPECT_EQ(Lib.GetPageContentToString(), c.result);
        EXPECT_EQ(Lib.DeleteContentStream(), 0);
    }
    TVelmoPDFImpl Lib;
    Lib.SetContentStreamFromString("caf\xe9");
    EXPECT_EQ(Lib.ReplaceTag(u"\u00e9", u"e"), 1);
    EXPECT_EQ(Lib.GetPageContentToString(), "cafe");
}

// Decimal commas in the C++ global locale (and the C locale when the
// system has one of these): numbers must not follow them.
struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

TEST(ContentStreams, AddPageMatrixWritesPlainDecimals) {
    const std::locale OldGlobal = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    const std::string OldC = std::setlocale(LC_ALL, nullptr);
    bool CommaC = false;
    for (const char* Name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE", "fr_FR"})
        if (std::setlocale(LC_ALL, Name)) {
            CommaC = true;
            break;
        }
    if (!CommaC) std::printf("no comma locale in the C library; the C++ locale has one\n");
    struct Case {
        double xs, ys, xo, yo;
        const char* first;
    };
    const Case cases[] = {
        {0.5, 0.5, 0, 0, "0.5 0 0 0.5 0 0 cm "},
        // Tiny and long numbers: plain decimal, 15 significant digits.
        {1e-7, 123456789.123456789, -0.000001, 1e-25, "0.0000001 0 0 123456789.123457 -0.000001 0 cm "},
        {-0.0, 1e15, 2.5e-10, 1234567.8, "0 0 0 1000000000000000 0.00000000025 1234567.8 cm "},
    };
    for (const Case& c : cases) {
        TVelmoPDFImpl Lib;
        Lib.SetContentStreamFromString("1 0 0 RG");
        EXPECT_EQ(Lib.AddPageMatrix(c.xs, c.ys, c.xo, c.yo), 1);
        EXPECT_EQ(FirstStream(Lib), c.first);
        EXPECT_EQ(Lib.GetPageContentToString().find("1 0 0 RG"), std::strlen(c.first) + 1);
    }
    std::setlocale(LC_ALL, OldC.c_str());
    std::locale::global(OldGlobal);
}

TEST(ContentStreams, NormalizeRotatedPage) {
    TVelmoPDFImpl Lib;
    LoadTwoPages(Lib, 90);
    Lib.SetMeasurementUnits(1);
    Lib.SetOrigin(1);
    const int32_t Streams = Lib.ContentStreamCount();
    ASSERT_EQ(Lib.NormalizePage(1), 1);
    // Units and origin stay the caller's.
    EXPECT_DOUBLE_EQ(Lib.FSelDoc->FScale, 25.4 / 72);
    EXPECT_EQ(Lib.GetOrigin(), 1);
    EXPECT_NEAR(Lib.PageWidth(), 800 * 25.4 / 72, 1e-9);
    for (const char* Box : {"MediaBox", "CropBox", "BleedBox", "TrimBox", "ArtBox"})
        EXPECT_EQ(PageEntry(Lib, Box), (Nums{0, 0, 800, 600})) << Box;
    EXPECT_EQ(Lib.PageRotation(), 0);
    EXPECT_EQ(Lib.ContentStreamCount(), Streams + 2);
    EXPECT_EQ(FirstStream(Lib), "q 0 -1 1 0 0 600 cm 1 0 0 1 -10 -20 cm ");
    EXPECT_EQ(LastStream(Lib), " Q ");

    // Annotations move and turn with the content.
    EXPECT_EQ(Entry(Lib, 5, "Rect"), (Nums{180, 310, 230, 510}));
    EXPECT_EQ(Entry(Lib, 7, "Rect"), (Nums{480, 160, 500, 210}));
    EXPECT_EQ(Entry(Lib, 8, "Rect"), (Nums{10, 570, 30, 590}));
    // The widget's rotation is taken back by the page's.
    auto* MK = ObjAs<TPDFDictionary>(Dict(Lib, 7)->FindValueByKeyName("MK", true));
    ASSERT_NE(MK, nullptr);
    EXPECT_EQ(ObjAs<TPDFNumeric>(MK->FindValueByKeyName("R", true))->AsDouble(), 0);
    // Every appearance is turned, widgets with /MK too. The page gets its own
    // turned copy of a stream: one for both of its annotations, while the
    // stream itself, which other pages may show, stays as it was.
    EXPECT_EQ(AppearanceMatrix(Lib, 5), (Nums{0, -1, 1, 0, 0, 0}));
    EXPECT_EQ(AppearanceMatrix(Lib, 7), (Nums{0, -1, 1, 0, 0, 0}));
    ASSERT_NE(AppearanceRef(Lib, 5), nullptr);
    EXPECT_NE(AppearanceRef(Lib, 5)->ObjNum, 6);
    EXPECT_EQ(AppearanceRef(Lib, 5)->ObjNum, AppearanceRef(Lib, 7)->ObjNum);
    EXPECT_EQ(Entry(Lib, 6, "Matrix"), (Nums{1, 0, 0, 1, 0, 0}));
    EXPECT_EQ(AppearanceMatrix(Lib, 8, "On"), (Nums{1, 0, 0, 1, 0, 0}));
    EXPECT_EQ(Entry(Lib, 11, "Matrix"), (Nums{0, 1, -1, 0, 0, 0}));
    // The copy draws what the stream drew.
    {
        TPDFIndRef* R = AppearanceRef(Lib, 5);
        auto* S = ObjAs<TPDFStream>(R->Obj());
        ASSERT_NE(S, nullptr);
        EXPECT_EQ(S->GetDecodedStream(), "0 0 200 50 re f");
        EXPECT_EQ(NumbersOf(S->FDictionary->FindValueByKeyName("BBox", true)), (Nums{0, 0, 200, 50}));
    }

    // The widget of the other page is not touched.
    EXPECT_EQ(Entry(Lib, 9, "Rect"), (Nums{10, 10, 50, 30}));
    EXPECT_EQ(Entry(Lib, 12, "Matrix"), (Nums{1, 0, 0, 1, 0, 0}));
    auto* OtherMK = ObjAs<TPDFDictionary>(Dict(Lib, 9)->FindValueByKeyName("MK", true));
    EXPECT_EQ(ObjAs<TPDFNumeric>(OtherMK->FindValueByKeyName("R", true))->AsDouble(), 0);
}

TEST(ContentStreams, NormalizeEachRotation) {
    struct Case {
        int32_t rotation;
        const char* first;
        Nums box, rect, matrix;
    };
    const Case cases[] = {
        // Unrotated with an offset crop box: the annotations move with the
        // content by (-L, -B), appearances keep their matrix.
        {0, "q 1 0 0 1 -10 -20 cm ", {0, 0, 600, 800}, {90, 180, 290, 230}, {1, 0, 0, 1, 0, 0}},
        {180, "q -1 0 0 -1 600 800 cm 1 0 0 1 -10 -20 cm ", {0, 0, 600, 800},
         {310, 570, 510, 620}, {-1, 0, 0, -1, 0, 0}},
        {270, "q 0 1 -1 0 800 0 cm 1 0 0 1 -10 -20 cm ", {0, 0, 800, 600},
         {570, 90, 620, 290}, {0, 1, -1, 0, 0, 0}},
        {-90, "q 0 1 -1 0 800 0 cm 1 0 0 1 -10 -20 cm ", {0, 0, 800, 600},
         {570, 90, 620, 290}, {0, 1, -1, 0, 0, 0}},
        {450, "q 0 -1 1 0 0 600 cm 1 0 0 1 -10 -20 cm ", {0, 0, 800, 600},
         {180, 310, 230, 510}, {0, -1, 1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        for (int32_t Options = 0; Options <= 3; ++Options) {
            TVelmoPDFImpl Lib;
            LoadTwoPages(Lib, c.rotation);
            ASSERT_EQ(Lib.NormalizePage(Options), 1);
            EXPECT_EQ(FirstStream(Lib), c.first) << c.rotation;
            EXPECT_EQ(LastStream(Lib), " Q ") << c.rotation;
            EXPECT_EQ(PageEntry(Lib, "MediaBox"), c.box) << c.rotation;
            EXPECT_EQ(PageEntry(Lib, "ArtBox"), c.box) << c.rotation;
            EXPECT_EQ(Lib.PageRotation(), 0);
            EXPECT_EQ(Entry(Lib, 5, "Rect"), c.rect) << c.rotation;
            EXPECT_EQ(AppearanceMatrix(Lib, 5), c.matrix) << c.rotation;
        }
    }
}

TEST(ContentStreams, NormalizeRefusesUnknownOptions) {
    for (int32_t Options : {4, -1}) {
        TVelmoPDFImpl Lib;
        LoadTwoPages(Lib, 90);
        const int32_t Streams = Lib.ContentStreamCount();
        EXPECT_EQ(Lib.NormalizePage(Options), 0);
        EXPECT_EQ(Lib.ContentStreamCount(), Streams);
        EXPECT_EQ(Lib.PageRotation(), 90);
        EXPECT_EQ(PageEntry(Lib, "CropBox"), (Nums{10, 20, 610, 820}));
        EXPECT_EQ(Entry(Lib, 5, "Rect"), (Nums{100, 200, 300, 250}));
    }
}

TEST(ContentStreams, NormalizeLeavesSharedBoxesOfOtherPages) {
    vpltest::PdfBuilder B;
    B.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    B.Obj(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 7 0 R] /Count 3 >>");
    B.Obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox 5 0 R /Rotate 90 /Contents 6 0 R >>");
    B.Obj(4, "<< /Type /Page /Parent 2 0 R /MediaBox 5 0 R /Contents 6 0 R >>");
    B.Obj(5, "[0 0 300 500]");
    B.Stream(6, "", "0 0 m");
    // An empty box: nothing to normalize to.
    B.Obj(7, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 0 0] /Rotate 90 /Contents 6 0 R >>");
    B.StartXRef(B.Table("/Root 1 0 R"));
    TVelmoPDFImpl Lib;
    ASSERT_EQ(Lib.LoadFromString(B.data, u""), 1);
    ASSERT_EQ(Lib.SelectPage(1), 1);
    ASSERT_EQ(Lib.NormalizePage(1), 1);
    EXPECT_EQ(PageEntry(Lib, "MediaBox"), (Nums{0, 0, 500, 300}));
    EXPECT_EQ(NumbersOf(Lib.FSelDoc->Structure()->NewIndirectRef(5, 0)->Obj()), (Nums{0, 0, 300, 500}));
    ASSERT_EQ(Lib.SelectPage(2), 1);
    EXPECT_EQ(PageEntry(Lib, "MediaBox"), (Nums{0, 0, 300, 500}));
    ASSERT_EQ(Lib.SelectPage(3), 1);
    const int32_t Streams = Lib.ContentStreamCount();
    EXPECT_EQ(Lib.NormalizePage(1), 0);
    EXPECT_EQ(Lib.PageRotation(), 90);
    EXPECT_EQ(Lib.ContentStreamCount(), Streams);
}

TEST(ContentStreams, NormalizeBalancesRestoresWithoutSaves) {
    struct Case {
        const char* content;
        int32_t options;
        const char* first;
        const char* last;
    };
    const char* M = "q 0 -1 1 0 0 600 cm 1 0 0 1 -10 -20 cm ";
    const Case cases[] = {
        // The content's extra restore pops a save of its own, not the one
        // holding the matrix, so what follows it is still turned.
        {"Q 0 0 m 10 10 l S", 1, "q ", " Q "},
        {"Q Q q 0 0 m", 3, "q q ", " Q  Q"},
        {"q q 0 0 m", 1, "", " Q  Q Q"},
        {"q (a)Q", 1, "", " Q "},
        // Options 0 and 2 do not balance.
        {"Q 0 0 m", 0, "", " Q "},
        {"q q 0 0 m", 2, "", " Q "},
    };
    for (const Case& c : cases) {
        TVelmoPDFImpl Lib;
        LoadTwoPages(Lib, 90, c.content);
        ASSERT_EQ(Lib.NormalizePage(c.options), 1);
        EXPECT_EQ(FirstStream(Lib), std::string(M) + c.first) << c.content;
        EXPECT_EQ(LastStream(Lib), c.last) << c.content;
        if (c.options == 1 || c.options == 3) {
            std::unique_ptr<TPDFContentStreamStackBalancerBase> B = NewPageStackBalancer(Lib.FServices.get());
            B->Process(Lib.GetPageContentToString());
            EXPECT_EQ(B->FUnmatchedRestoreCount, 0) << c.content;
            EXPECT_EQ(B->FOpenStateCount, 0) << c.content;
        }
    }
}

}  // namespace
}  // namespace velmo
