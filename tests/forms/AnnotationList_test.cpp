// The page's annotation list: the tagged analysis, its cache, the setters
// and the sound and file exports, over small documents made here.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Structure.h"
#include "document/Document.h"
#include "document/PageTree.h"
#include "forms/Annots.h"
#include "tests/document/PdfBuilder.h"
#include "tests/support/EngineServices.h"

namespace velmo {
// Named, so that nothing here meets the helpers of other files batched
// into the same unity source.
namespace annotation_list_test {

// A one-page document whose /Annots lists objects 10, 11, ... in order,
// each given as its body; Extra objects are written as they are.
struct AnnotPage {
    std::unique_ptr<TPDFDocument> Doc;
    TPDFAnnots* List = nullptr;

    explicit AnnotPage(const std::vector<std::string>& Annots,
                       const std::vector<std::pair<int, std::string>>& Extra = {}) {
        vpltest::PdfBuilder B;
        std::string Refs;
        for (size_t I = 0; I < Annots.size(); ++I) Refs += std::to_string(10 + I) + " 0 R ";
        B.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
        B.Obj(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
        B.Obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + Refs + "] >>");
        B.Obj(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
        for (size_t I = 0; I < Annots.size(); ++I) B.Obj(int(10 + I), Annots[I]);
        for (const auto& [N, Body] : Extra) B.Obj(N, Body);
        B.StartXRef(B.Table("/Root 1 0 R"));
        Doc = std::make_unique<TPDFDocument>(*vpltest::EngineServices());
        EXPECT_EQ(Doc->LoadFromString(B.data, u""), lrOkay);
        Doc->PageTree()->SetPage(1);
        List = dynamic_cast<TPDFAnnots*>(Doc->PageTree()->Annots());
    }
    TPDFDictionary* Dict(int32_t I) { return List->GetAnnotDict(I); }
    std::string Entry(int32_t I, std::string_view Key) {
        TPDFObject* O = Dict(I)->FindValueByKeyName(Key, true);
        if (!O) return "(none)";
        // The written form with its layout reduced to single blanks.
        std::string Out;
        for (char C : O->Output()) {
            const bool Blank = C == ' ' || C == '\n' || C == '\r';
            if (Blank && (Out.empty() || Out.back() == ' ')) continue;
            Out += Blank ? ' ' : C;
        }
        if (!Out.empty() && Out.back() == ' ') Out.pop_back();
        return Out;
    }
};

std::string SoundObject(const std::string& Entries, const std::string& Bytes) {
    return "<< /Type /Sound " + Entries + " /Length " + std::to_string(Bytes.size()) +
           " >>\nstream\n" + Bytes + "\nendstream";
}

uint32_t LE32(const std::string& S, size_t At) {
    return uint32_t(uint8_t(S[At])) | uint32_t(uint8_t(S[At + 1])) << 8 |
           uint32_t(uint8_t(S[At + 2])) << 16 | uint32_t(uint8_t(S[At + 3])) << 24;
}

TEST(AnnotationList, TheFactoryMakesTheListAndEveryPageBindsIt) {
    AnnotPage P({"<< /Type /Annot /Subtype /Text /Rect [0 0 1 1] >>"});
    ASSERT_NE(P.List, nullptr);
    EXPECT_EQ(P.List->Count(), 1);
    P.Doc->PageTree()->SetPage(2);
    EXPECT_EQ(P.List->Count(), 0);
    EXPECT_EQ(P.List->GetAnnotDict(0), nullptr);
}

TEST(AnnotationList, RectangleIsReadInAscendingOrder) {
    AnnotPage P({"<< /Subtype /Square /Rect [200 700 100 650] >>",
                 "<< /Subtype /Square /Rect [10 /x] >>"});
    P.List->AnalyseAnnot(0);
    EXPECT_EQ(P.List->GetDoubleProp(105), 100);
    EXPECT_EQ(P.List->GetDoubleProp(106), 700);
    EXPECT_EQ(P.List->GetDoubleProp(107), 100);
    EXPECT_EQ(P.List->GetDoubleProp(108), 50);
    // Missing and non-numeric items count as 0.
    P.List->AnalyseAnnot(1);
    EXPECT_EQ(P.List->GetDoubleProp(105), 0);
    EXPECT_EQ(P.List->GetDoubleProp(107), 10);
    EXPECT_EQ(P.List->GetDoubleProp(108), 0);
}

TEST(AnnotationList, AuthorIsLeftOutForLinksAndWidgets) {
    AnnotPage P({"<< /Subtype /Link /T (a) /Rect [0 0 1 1] >>",
                 "<< /Subtype /Text /T (b) /Rect [0 0 1 1] >>",
                 "<< /Subtype /Widget /T (c) >>", "<< /T (d) >>",
                 "<< /Type /Page /Subtype /Text /T (e) >>"});
    const char16_t* Expected[] = {u"", u"b", u"", u"", u""};
    for (int32_t I = 0; I < 5; ++I) {
        P.List->AnalyseAnnot(I);
        EXPECT_EQ(P.List->GetStringProp(110), Expected[I]) << I;
    }
    // A dictionary of another type analyses to nothing at all.
    EXPECT_EQ(P.List->GetStringProp(101), u"");
}

TEST(AnnotationList, TagsOfActionsColoursAndTexts) {
    AnnotPage P(
        {"<< /Subtype /Link /A << /S /URI /URI (http://x.test/\xff\x61) >> /C [0.5] /F 4 "
         "/BS << /S /D >> /Contents (c) /NM (n) /Subj (s) /M (D:2020) /IRT 12 0 R >>",
         "<< /Subtype /Link /A << /S /Launch /Win << /F (w.exe) >> /F << /F (f.pdf) /UF (u.pdf) "
         ">> /NewWindow false >> /C [1 0 0.5 0.25] >>",
         "<< /Subtype /Link /A << /S /GoToR /F (r.pdf) /D [4 /Fit] /NewWindow true >> "
         "/C [0 1 0] /BS << /W 3 >> >>",
         "<< /Subtype /Link /A << /S /GoTo /D [4 0 R /Fit] >> /C [1 2] >>",
         "<< /Subtype /Widget /A << /S /JavaScript /JS (app.alert\\(1\\)) >> >>"});
    auto& L = *P.List;
    L.AnalyseAnnot(0);
    EXPECT_EQ(L.GetStringProp(101), u"Link");
    EXPECT_EQ(L.GetStringProp(111), u"http://x.test/a");
    EXPECT_EQ(L.GetStringProp(112), u"URI");
    EXPECT_EQ(L.GetStringProp(118), u"Gray");
    EXPECT_EQ(L.GetDoubleProp(119), 0.5);
    EXPECT_EQ(L.GetIntegerProp(109), 4);
    EXPECT_EQ(L.GetDoubleProp(132), 1.0);
    EXPECT_EQ(L.GetStringProp(102), u"c");
    EXPECT_EQ(L.GetStringProp(103), u"n");
    EXPECT_EQ(L.GetStringProp(127), u"s");
    EXPECT_EQ(L.GetStringProp(104), u"D:2020");
    EXPECT_EQ(L.GetIntegerProp(128), 3);
    L.AnalyseAnnot(1);
    EXPECT_EQ(L.GetStringProp(113), u"w.exe");
    EXPECT_EQ(L.GetStringProp(114), u"f.pdf");
    EXPECT_EQ(L.GetStringProp(129), u"u.pdf");
    EXPECT_EQ(L.GetIntegerProp(133), 2);
    EXPECT_EQ(L.GetStringProp(118), u"CMYK");
    EXPECT_EQ(L.GetDoubleProp(126), 0.25);
    EXPECT_EQ(L.GetDoubleProp(132), 0.0);
    L.AnalyseAnnot(2);
    EXPECT_EQ(L.GetStringProp(115), u"r.pdf");
    EXPECT_EQ(L.GetIntegerProp(116), 5);
    EXPECT_EQ(L.GetIntegerProp(133), 1);
    EXPECT_EQ(L.GetDoubleProp(121), 1.0);
    EXPECT_EQ(L.GetDoubleProp(132), 3.0);
    L.AnalyseAnnot(3);
    EXPECT_EQ(L.GetIntegerProp(131), 2);
    EXPECT_EQ(L.GetStringProp(118), u"");  // two colour items are no colour
    L.AnalyseAnnot(4);
    EXPECT_EQ(L.GetStringProp(134), u"app.alert(1)");
}

TEST(AnnotationList, OneReadForTwoAnalysesAndSettersDropTheCache) {
    AnnotPage P({"<< /Subtype /Link /Contents (old) /Rect [0 0 1 1] /A << /S /URI /URI (u) >> >>"});
    TPDFStructure& S = *P.Doc->Structure();
    int Reads = 0;
    auto Lookup = S.OnIndObjLookup;
    S.OnIndObjLookup = [&](TObject* Sender, int32_t N, int32_t G, TPDFObject*& Obj) {
        ++Reads;
        Lookup(Sender, N, G, Obj);
    };
    P.List->AnalyseAnnot(0);
    const int First = Reads;
    EXPECT_GT(First, 0);
    P.List->AnalyseAnnot(0);
    EXPECT_EQ(Reads, First);
    EXPECT_EQ(P.List->GetStringProp(102), u"old");

    // Contents of a link change; its action stays what it was.
    EXPECT_TRUE(P.List->SetStringProp(0, 102, u"new"));
    EXPECT_EQ(P.List->LastAnalysis(), -1);
    P.List->AnalyseAnnot(0);
    EXPECT_EQ(P.List->GetStringProp(102), u"new");
    EXPECT_EQ(P.List->GetStringProp(112), u"URI");
    EXPECT_EQ(P.Entry(0, "A"), "<< /S /URI /URI (u) >>");

    // Every change drops the analysis: the colour read next is the new one.
    P.List->AnalyseAnnot(0);
    EXPECT_TRUE(P.List->SetBorderColor(0, 1, 0, 0));
    P.List->AnalyseAnnot(0);
    EXPECT_EQ(P.List->GetStringProp(118), u"RGB");
    EXPECT_TRUE(P.List->SetContents(0, "bytes"));
    P.List->AnalyseAnnot(0);
    EXPECT_EQ(P.List->GetStringProp(102), u"bytes");
    // A rectangle drops it even for an index that names nothing.
    EXPECT_FALSE(P.List->SetRect(5, 0, 0, 1, 1));
    EXPECT_EQ(P.List->LastAnalysis(), -1);
}

TEST(AnnotationList, QuadrilateralsAreStoredFourthPointFirst) {
    AnnotPage P({"<< /Subtype /Highlight /Rect [0 0 1 1] >>"});
    P.List->SetAnnotQuadPoints(0, 2, 1, 2, 3, 4, 5, 6, 7, 8);
    EXPECT_EQ(P.Entry(0, "QuadPoints"), "[ 0 0 0 0 0 0 0 0 7 8 5 6 1 2 3 4 ]");
    EXPECT_EQ(P.List->GetAnnotQuadCount(0), 2);
    for (int32_t Point = 1; Point <= 8; ++Point)
        EXPECT_EQ(P.List->GetAnnotQuadPoints(0, 2, Point), Point);
    EXPECT_EQ(P.List->GetAnnotQuadPoints(0, 2, 9), 0);
    EXPECT_EQ(P.List->GetAnnotQuadPoints(0, 3, 1), 0);
    EXPECT_EQ(P.List->GetAnnotQuadPoints(0, 0, 1), 0);
}

TEST(AnnotationList, StringSettersWriteActionsOnlyWhereTheyMay) {
    AnnotPage P({"<< /Subtype /Text /Rect [0 0 1 1] >>", "<< /Subtype /Text /Rect [0 0 1 1] >>",
                 "<< /Subtype /Link /A << /S /URI /URI (x) /Next 1 0 R >> >>"});
    auto& L = *P.List;
    // A script needs an action to write into.
    EXPECT_FALSE(L.SetStringProp(0, 134, u"x()"));
    EXPECT_EQ(P.Entry(0, "A"), "(none)");
    EXPECT_TRUE(L.SetStringProp(2, 134, u"y()"));
    EXPECT_EQ(P.Entry(2, "A"), "<< /URI (x) /Next 1 0 R /Type /Action /S /JavaScript /JS (y\\(\\)) >>");
    // File names make the action.
    EXPECT_TRUE(L.SetStringProp(1, 130, u"b.pdf"));
    EXPECT_EQ(P.Entry(1, "A"), "<< /F << /UF (b.pdf) >> /S /GoToR >>");
    EXPECT_TRUE(L.SetStringProp(1, 111, u"http://y"));
    EXPECT_EQ(P.Entry(1, "A"), "<< /F << /UF (b.pdf) >> /URI (http://y) /S /URI >>");
    EXPECT_FALSE(L.SetStringProp(1, 104, u"D:1"));
    EXPECT_FALSE(L.SetStringProp(9, 102, u"x"));
}

TEST(AnnotationList, NumberSetters) {
    AnnotPage P({"<< /Subtype /Text /Rect [10 20 110 70] >>",
                 "<< /Subtype /Link /A << /S /GoToR /D [3 /Fit] >> >>",
                 "<< /Subtype /Link /A << /S /GoTo /D [3 0 R /Fit] >> >>"});
    auto& L = *P.List;
    EXPECT_TRUE(L.SetDoubleProp(0, 105, 0));
    EXPECT_TRUE(L.SetDoubleProp(0, 106, 500));
    EXPECT_EQ(P.Entry(0, "Rect"), "[ 0 450 100 500 ]");
    EXPECT_TRUE(L.SetDoubleProp(0, 107, 30));
    EXPECT_TRUE(L.SetDoubleProp(0, 108, 10));
    EXPECT_EQ(P.Entry(0, "Rect"), "[ 0 490 30 500 ]");
    EXPECT_FALSE(L.SetDoubleProp(0, 132, 2));
    // A missing rectangle starts from [0 0 0 0].
    EXPECT_TRUE(L.SetDoubleProp(1, 107, 5));
    EXPECT_EQ(P.Entry(1, "Rect"), "[ 0 0 5 0 ]");
    EXPECT_TRUE(L.SetIntegerProp(1, 116, 7));
    EXPECT_EQ(P.Entry(1, "A"), "<< /S /GoToR /D [ 6 /Fit ] >>");
    EXPECT_FALSE(L.SetIntegerProp(2, 116, 7));
    EXPECT_TRUE(L.SetIntegerProp(0, 109, 4));
    EXPECT_EQ(P.Entry(0, "F"), "4");
    TPDFIndRef* Page2 = P.Doc->PageTree()->GetPageRef(2);
    ASSERT_NE(Page2, nullptr);
    EXPECT_TRUE(L.SetIndRefProp(2, 131, Page2));
    L.AnalyseAnnot(2);
    EXPECT_EQ(L.GetIntegerProp(131), 2);
    EXPECT_FALSE(L.SetIndRefProp(1, 131, Page2));
}

TEST(AnnotationList, MarkupStyleWritesAFractionWithOrWithoutOpacity) {
    AnnotPage P({"<< /Subtype /Highlight /Rect [0 0 1 1] >>",
                 "<< /Subtype /Highlight /Rect [0 0 1 1] /C [1 1 0.22] /CA 0.8 >>"});
    for (int32_t I = 0; I < 2; ++I) {
        EXPECT_TRUE(P.List->SetMarkupAnnotStyle(I, 1, 0, 0, 50));
        EXPECT_EQ(P.Entry(I, "CA"), "0.5") << I;
        EXPECT_EQ(P.Entry(I, "C"), "[ 1 0 0 ]") << I;
    }
    EXPECT_FALSE(P.List->SetMarkupAnnotStyle(2, 1, 0, 0, 50));
}

TEST(AnnotationList, BorderStyleAndContents) {
    AnnotPage P({"<< /Subtype /Square /Rect [0 0 1 1] /Contents (a) /RC (<p/>) >>"});
    EXPECT_TRUE(P.List->SetBorderStyle(0, 2, "D", 3, 1));
    TPDFObject* BS = P.Dict(0)->FindValueByKeyName("BS", false);
    ASSERT_NE(ObjAs<TPDFIndRef>(BS), nullptr);
    EXPECT_EQ(P.Entry(0, "BS"), "<< /Type /Border /W 2 /S /D /D [ 3 1 ] >>");
    EXPECT_TRUE(P.List->SetBorderStyle(0, 1, "S", 3, 1));
    EXPECT_EQ(P.Entry(0, "BS"), "<< /Type /Border /W 1 /S /S >>");
    EXPECT_TRUE(P.List->SetContents(0, "b"));
    EXPECT_EQ(P.Entry(0, "Contents"), "(b)");
    EXPECT_EQ(P.Entry(0, "RC"), "(none)");
}

TEST(AnnotationList, SoundExport) {
    const std::string Bytes("\x01\x02\x03", 3);
    AnnotPage P({"<< /Subtype /Sound /Sound 20 0 R >>", "<< /Subtype /Sound /Sound 21 0 R >>",
                 "<< /Subtype /Sound /Sound 22 0 R >>", "<< /Subtype /Sound /Sound 23 0 R >>",
                 "<< /Subtype /Sound /Sound 24 0 R >>", "<< /Subtype /Sound /Sound 25 0 R >>"},
                {{20, SoundObject("/R 8000 /B 16 /E /Signed", Bytes)},
                 {21, SoundObject("/R 8000 /B 8 /E /Signed /C 2", Bytes)},
                 {22, SoundObject("/R 8000 /B 16 /E /Raw", Bytes)},
                 {23, SoundObject("/R 8000 /B 24 /E /Signed", Bytes)},
                 {24, SoundObject("/R 4294967295 /B 16 /E /Signed", Bytes)},
                 {25, SoundObject("/R 4000000000 /B 8 /E /Signed", Bytes)}});
    auto& L = *P.List;
    // 16-bit mono: samples swapped, one pad byte.
    const std::string Wave = L.GetSound(0, 1);
    ASSERT_EQ(Wave.size(), 48u);
    EXPECT_EQ(Wave.substr(0, 4), "RIFF");
    EXPECT_EQ(LE32(Wave, 4), 40u);
    EXPECT_EQ(Wave.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(LE32(Wave, 24), 8000u);
    EXPECT_EQ(LE32(Wave, 28), 16000u);
    EXPECT_EQ(Wave.substr(36, 4), "data");
    EXPECT_EQ(LE32(Wave, 40), 3u);
    EXPECT_EQ(Wave.substr(44), std::string("\x02\x01\x03\x00", 4));
    EXPECT_EQ(L.GetSound(0, 0), Bytes);
    // 8-bit samples stay in order and turn unsigned.
    const std::string Eight = L.GetSound(1, 1);
    ASSERT_EQ(Eight.size(), 48u);
    EXPECT_EQ(Eight.substr(44), std::string("\x81\x82\x83\x00", 4));
    // Raw encoding and 24 bits give no file, but their bytes.
    for (int32_t I : {2, 3}) {
        EXPECT_EQ(L.GetSound(I, 1), "") << I;
        EXPECT_EQ(L.GetSound(I, 0), Bytes) << I;
    }
    // A byte rate beyond 32 bits writes nothing; the largest rate of 8-bit
    // mono still fits.
    EXPECT_EQ(L.GetSound(4, 1), "");
    EXPECT_EQ(L.GetSound(5, 1).size(), 48u);
    EXPECT_EQ(L.GetSound(0, 2), "");
}

TEST(AnnotationList, AttachedFileAndItsName) {
    AnnotPage P({"<< /Subtype /FileAttachment /FS << /Type /Filespec /UF (u.txt) /EF << /F 20 0 R "
                 ">> >> >>",
                 "<< /Subtype /FileAttachment /FS << /F (f.txt) /UF (u.txt) >> >>"},
                {{20, "<< /Type /EmbeddedFile /Length 5 >>\nstream\nhello\nendstream"}});
    EXPECT_EQ(P.List->GetEmbeddedFileName(0), u"u.txt");
    EXPECT_EQ(P.List->GetFile(0), "hello");
    EXPECT_EQ(P.List->GetEmbeddedFileName(1), u"f.txt");
    EXPECT_EQ(P.List->GetFile(1), "");
}

TEST(AnnotationList, DeletingAndCheckingThePageList) {
    AnnotPage P({"<< /Subtype /Text /Rect [0 0 1 1] >>", "<< /Type /Page >>",
                 "<< /Subtype /Text >>", "<< /Subtype /Text /Rect [0 0 1 1] >>"});
    TPDFPageTree& Tree = *P.Doc->PageTree();
    EXPECT_TRUE(Tree.CheckPageAnnots());
    EXPECT_EQ(P.List->Count(), 2);
    EXPECT_FALSE(Tree.CheckPageAnnots());
    EXPECT_FALSE(Tree.DeleteAnnotation(7));
    EXPECT_FALSE(Tree.DeleteAnnotation(-1));
    EXPECT_EQ(P.List->Count(), 2);
    EXPECT_TRUE(Tree.DeleteAnnotation(1));
    EXPECT_EQ(P.List->Count(), 1);
    // One annotation left: a wrong index still removes nothing.
    EXPECT_FALSE(Tree.DeleteAnnotation(7));
    EXPECT_EQ(P.List->Count(), 1);
    EXPECT_TRUE(Tree.DeleteAnnotation(0));
    EXPECT_EQ(P.List->Count(), 0);
    EXPECT_EQ(Tree.ThisPage()->FindValueByKeyName("Annots", false), nullptr);
    EXPECT_FALSE(Tree.DeleteAnnotation(0));
}

}  // namespace annotation_list_test
}  // namespace velmo
