// The document's font list over files made in the test: new fonts and their
// names, the form's standard fonts, the fonts of a loaded file, replacing
// fonts by the standard ones, font resources of pages and the HTML fonts.
#include <gtest/gtest.h>

#include "platform/files/Stream.h"

#include <regex>
#include <string>

#include "core/Structure.h"
#include "document/Document.h"
#include "document/PageServices.h"
#include "document/PageTree.h"
#include "fonts/Font.h"
#include "tests/document/DocTestSupport.h"
#include "tests/document/PdfBuilder.h"
#include "tests/support/EngineServices.h"

namespace velmo {
namespace {

using vpltest::PdfBuilder;

// One page using five simple fonts and a composite one:
// 4 ArialMT (TrueType, embedded program 7), 5 Arial,Bold, 8 ABCDEF+Calibri
// (with a ToUnicode map), 10 a Type0 font over 11, 12 TimesNewRoman
// (embedded program 14), 15 a Type3 font.
std::string FontFile() {
    PdfBuilder b;
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.Obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.Obj(3,
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font "
          "<< /F1 4 0 R /F2 5 0 R /F3 8 0 R /F4 10 0 R /F5 12 0 R /F6 15 0 R >> >> >>");
    b.Obj(4,
          "<< /Type /Font /Subtype /TrueType /BaseFont /ArialMT /FirstChar 32 /LastChar 33 "
          "/Widths [278 278] /FontDescriptor 6 0 R >>");
    b.Obj(5, "<< /Type /Font /Subtype /TrueType /BaseFont /Arial,Bold >>");
    b.Obj(6, "<< /Type /FontDescriptor /FontName /ArialMT /Ascent 905 /FontFile2 7 0 R >>");
    b.Stream(7, "/Length1 4", "abcd");
    b.Obj(8,
          "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Calibri /FirstChar 32 "
          "/LastChar 32 /Widths [226] /ToUnicode 9 0 R >>");
    b.Stream(9, "", "begincmap\nendcmap\n");
    b.Obj(10,
          "<< /Type /Font /Subtype /Type0 /BaseFont /Foo /Encoding /Identity-H "
          "/DescendantFonts [11 0 R] >>");
    b.Obj(11, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Foo /W [1 [500]] >>");
    b.Obj(12,
          "<< /Type /Font /Subtype /TrueType /BaseFont /TimesNewRoman /FontDescriptor 13 0 R >>");
    b.Obj(13, "<< /Type /FontDescriptor /FontName /TimesNewRoman /FontFile2 14 0 R >>");
    b.Stream(14, "/Length1 4", "wxyz");
    b.Obj(15,
          "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [1 0 0 1 0 0] "
          "/CharProcs << >> /Encoding << /Differences [] >> /FirstChar 0 /LastChar 0 "
          "/Widths [0] >>");
    const int64_t x = b.Table("/Size 16 /Root 1 0 R");
    b.StartXRef(x);
    return b.data;
}

std::unique_ptr<TPDFDocument> Load(const std::string& Text) {
    return vpltest::LoadText(Text, vpltest::EngineServices());
}

TPDFDictionary* Dict(TPDFDocument& D, int32_t Num) {
    TPDFIndRef* R = D.Structure()->NewIndirectRef(Num, 0);
    return ObjAs<TPDFDictionary>(R->Obj());
}

std::string Entry(TPDFDictionary* D, std::string_view Key) {
    TPDFObject* O = D ? D->FindValueByKeyName(Key, false) : nullptr;
    if (O == nullptr) return "(none)";
    std::string S = O->Output();
    while (!S.empty() && (S.back() == '\n' || S.back() == ' ')) S.pop_back();
    return S;
}

TEST(DocumentFontList, NewFontsAreNamedAndKept) {
    TPDFDocument Doc{*vpltest::EngineServices()};
    Doc.CreateBlank();
    TPDFFontBase* F = Doc.NewStdFont(sfTimesBold);
    ASSERT_NE(F, nullptr);
    EXPECT_TRUE(std::regex_match(F->FName, std::regex("VelmoPDFF[0-9a-f]{8}"))) << F->FName;
    EXPECT_EQ(F->FFontName, "Times-Bold");
    EXPECT_FALSE(F->FCompress);
    EXPECT_TRUE(Doc.IsFont(F));
    EXPECT_TRUE(Doc.FontExists(F->FIndRef->ObjNum, F->FIndRef->GenNum));
    // A loader that fails adds nothing; one that succeeds got the
    // document's compression before it ran.
    Doc.FCompressFonts = 1;
    TStringStream NotAFont(std::string("not a font"));
    EXPECT_EQ(Doc.NewOpenTypeFont(NotAFont), nullptr);
    EXPECT_EQ(Doc.NewTrueTypeFontFromStream(NotAFont), nullptr);
    EXPECT_EQ(Doc.NewType1Font(u"/no/such.pfb"), nullptr);
    EXPECT_EQ(Doc.FontCount(), 1);
    // The built-in CJK fonts are never compressed.
    TPDFFontBase* CJK = Doc.NewCJKFont(1);
    ASSERT_NE(CJK, nullptr);
    EXPECT_FALSE(CJK->FCompress);
    EXPECT_EQ(Doc.FontCount(), 2);
    TPDFFontBase* TT = Doc.NewTrueTypeFont("Arial", false, false, true);
    ASSERT_NE(TT, nullptr);
    EXPECT_TRUE(TT->FCompress);
    EXPECT_EQ(Doc.FontCount(), 3);
}

TEST(DocumentFontList, StandardFontOfTheForm) {
    TPDFDocument Doc{*vpltest::EngineServices()};
    Doc.CreateBlank();
    struct TCase {
        int32_t Id;
        const char* Name;
        const char* Base;
    };
    const TCase Cases[] = {{99, "Helv", "Helvetica"},        {-1, "Helv", "Helvetica"},
                           {0, "Cour", "Courier"},           {2, "CoBO", "Courier-BoldOblique"},
                           {11, "TiBI", "Times-BoldItalic"}, {13, "ZaDb", "ZapfDingbats"}};
    for (const TCase& C : Cases) {
        TPDFIndRef* R = Doc.StandardFont(C.Id);
        ASSERT_NE(R, nullptr);
        TPDFFontBase* F = Doc.Font(Doc.FontCount() - 1);
        EXPECT_EQ(F->FName, C.Name);
        EXPECT_EQ(F->FFontName, C.Base);
        EXPECT_EQ(Entry(ObjAs<TPDFDictionary>(R->Obj()), "BaseFont"), std::string("/") + C.Base);
    }
}

TEST(DocumentFontList, FindFontsTwice) {
    auto Doc = Load(FontFile());
    // 4, 5, 8, 10 (composite: counted, not kept), 11, 12 and 15.
    EXPECT_EQ(Doc->FindFonts(), 7);
    EXPECT_EQ(Doc->FontCount(), 6);
    EXPECT_FALSE(Doc->FontExists(10, 0));
    EXPECT_TRUE(Doc->FontExists(11, 0));
    // Only the composite font is met again.
    EXPECT_EQ(Doc->FindFonts(), 1);
    EXPECT_EQ(Doc->FontCount(), 6);
    auto* Arial = dynamic_cast<TPDFFont*>(Doc->Font(0));
    ASSERT_NE(Arial, nullptr);
    EXPECT_EQ(Arial->FFontName, "ArialMT");
    EXPECT_EQ(Arial->FAscent, 905);
    EXPECT_TRUE(Arial->FIsEmbedded);
    EXPECT_EQ(Arial->CharWidth(33), 278);
}

TEST(DocumentFontList, ReplaceFontsByStandardOnes) {
    {
        auto Doc = Load(FontFile());
        Doc->ReplaceFonts(0);
        TPDFDictionary* Arial = Dict(*Doc, 4);
        EXPECT_EQ(Entry(Arial, "Subtype"), "/Type1");
        EXPECT_EQ(Entry(Arial, "BaseFont"), "/Helvetica");
        for (const char* K : {"FirstChar", "LastChar", "Widths", "FontDescriptor"})
            EXPECT_EQ(Entry(Arial, K), "(none)") << K;
        EXPECT_EQ(Entry(Dict(*Doc, 5), "BaseFont"), "/Helvetica-Bold");
        // The program is emptied; the subset font matching no name stays.
        auto* Program = ObjAs<TPDFStream>(Doc->Structure()->NewIndirectRef(7, 0)->Obj());
        ASSERT_NE(Program, nullptr);
        EXPECT_TRUE(Program->GetDecodedStream().empty());
        EXPECT_EQ(Entry(Dict(*Doc, 8), "BaseFont"), "/ABCDEF+Calibri");
        EXPECT_EQ(Entry(Dict(*Doc, 8), "ToUnicode"), "9 0 R");
        EXPECT_EQ(Entry(Dict(*Doc, 10), "Subtype"), "/Type0");
        EXPECT_EQ(Entry(Dict(*Doc, 15), "Subtype"), "/Type3");
    }
    {
        auto Doc = Load(FontFile());
        Doc->ReplaceFonts(1);
        TPDFDictionary* Calibri = Dict(*Doc, 8);
        EXPECT_EQ(Entry(Calibri, "Encoding"), "/WinAnsiEncoding");
        for (const char* K : {"FirstChar", "LastChar", "ToUnicode"})
            EXPECT_EQ(Entry(Calibri, K), "(none)") << K;
        EXPECT_NE(Entry(Calibri, "Widths"), "(none)");
        EXPECT_EQ(Entry(Dict(*Doc, 4), "Encoding"), "/WinAnsiEncoding");
    }
    {
        auto Doc = Load(FontFile());
        const size_t Before = Doc->FIndObjList.size();
        Doc->ReplaceFonts(10);
        EXPECT_EQ(Entry(Dict(*Doc, 13), "FontFile2"), "(none)");
        EXPECT_EQ(Entry(Dict(*Doc, 12), "Subtype"), "/TrueType");
        EXPECT_EQ(Entry(Dict(*Doc, 6), "FontFile2"), "(none)");
        EXPECT_EQ(Doc->FIndObjList.size(), Before - 2);  // the two programs are gone
        // Saved and loaded again, the file is whole.
        const std::string Saved = Doc->SaveToString();
        auto Again = vpltest::LoadText(Saved);
        EXPECT_EQ(Again->PageCount(), 1);
    }
    {
        auto Doc = Load(FontFile());
        Doc->ReplaceFonts(11);
        EXPECT_EQ(Entry(Dict(*Doc, 4), "BaseFont"), "/ArialMT");
        EXPECT_EQ(Entry(Dict(*Doc, 6), "FontFile2"), "7 0 R");
    }
}

TEST(DocumentFontList, HasFontResources) {
    auto Build = [](const std::string& PageRes, const std::string& RootRes) {
        PdfBuilder b;
        b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
        b.Obj(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 " + RootRes + " >>");
        b.Obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] " + PageRes + " >>");
        b.Obj(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>");
        b.StartXRef(b.Table("/Size 5 /Root 1 0 R"));
        return b.data;
    };
    auto OnPage = vpltest::LoadText(Build("/Resources << /Font << >> >>", ""));
    EXPECT_TRUE(OnPage->HasFontResources(0));
    EXPECT_TRUE(OnPage->HasFontResources(1));
    EXPECT_FALSE(OnPage->HasFontResources(2));
    auto OnRootEmpty = vpltest::LoadText(Build("", "/Resources << /Font << >> >>"));
    EXPECT_FALSE(OnRootEmpty->HasFontResources(0));
    auto OnRoot = vpltest::LoadText(Build("", "/Resources << /Font << /F1 << >> >> >>"));
    EXPECT_TRUE(OnRoot->HasFontResources(0));
    EXPECT_TRUE(OnRoot->HasFontResources(2));
}

// Records what the document hands to its painter.
class TRecordingPainter : public TPDFPainterBase {
public:
    TRecordingPainter() : TPDFPainterBase(nullptr) {}
    void SetHTMLNormalFont(TPDFFontBase* F) override { Fonts[0] = F; }
    void SetHTMLBoldFont(TPDFFontBase* F) override { Fonts[1] = F; }
    void SetHTMLItalicFont(TPDFFontBase* F) override { Fonts[2] = F; }
    void SetHTMLBoldItalicFont(TPDFFontBase* F) override { Fonts[3] = F; }
    void SetHTMLTagEquivalent(std::string_view N, std::string_view E) override {
        Tags.push_back({std::string(N), std::string(E)});
    }
    std::array<TPDFFontBase*, 4> Fonts{};
    std::vector<TStringPair> Tags;
};

TEST(DocumentFontList, HTMLFonts) {
    TPDFDocument Doc{*vpltest::EngineServices()};
    Doc.CreateBlank();
    EXPECT_EQ(Doc.GetHTMLFont(0), nullptr);
    EXPECT_EQ(Doc.GetHTMLFont(5), nullptr);
    TPDFFontBase* A = Doc.NewStdFont(sfCourier);
    TPDFFontBase* B = Doc.NewStdFont(sfSymbol);
    // The first call fills every slot; later ones only their own.
    Doc.SetHTMLFont("ignored", 2, A);
    for (int32_t I = 1; I <= 4; ++I) EXPECT_EQ(Doc.GetHTMLFont(I), A) << I;
    Doc.SetHTMLFont("", 3, B);
    EXPECT_EQ(Doc.GetHTMLFont(3), B);
    EXPECT_EQ(Doc.GetHTMLFont(2), A);

    EXPECT_FALSE(Doc.SetHTMLOption("EquivalentTag", " MyTag = B "));
    EXPECT_FALSE(Doc.SetHTMLOption("EquivalentTag", "no equals"));
    EXPECT_FALSE(Doc.SetHTMLOption("equivalenttag", "x=y"));
    ASSERT_EQ(Doc.HTMLEquivalentTags.size(), 1u);
    EXPECT_EQ(Doc.HTMLEquivalentTags[0], " mytag = b ");

    auto P = std::make_unique<TRecordingPainter>();
    TRecordingPainter* Rec = P.get();
    Doc.PageTree()->FPainter = std::move(P);
    Doc.SetHTMLFonts();
    EXPECT_EQ(Rec->Fonts[0], A);
    EXPECT_EQ(Rec->Fonts[2], B);
    ASSERT_EQ(Rec->Tags.size(), 1u);
    EXPECT_EQ(Rec->Tags[0], (TStringPair{"mytag", "b"}));

    // A new document gets the four Helvetica fonts when it has none.
    TPDFDocument Fresh{*vpltest::EngineServices()};
    Fresh.CreateBlank();
    Fresh.AddDefaultHTMLFonts();
    const char* Bases[] = {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique",
                           "Helvetica-BoldOblique"};
    for (int32_t I = 1; I <= 4; ++I) EXPECT_EQ(Fresh.GetHTMLFont(I)->FFontName, Bases[I - 1]);
    Fresh.AddDefaultHTMLFonts();
    EXPECT_EQ(Fresh.FontCount(), 4);
}

}  // namespace
}  // namespace velmo
