// Page labels: numbering styles, prefixes and start values read from label
// trees made in small files, ranges added and replaced, and the bounds on
// numbers and numerals that damaged files ask for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Unicode.h"
#include "document/Document.h"
#include "document/NameTrees.h"
#include "tests/document/DocTestSupport.h"
#include "tests/document/PdfBuilder.h"
#include "tests/support/EngineServices.h"

using namespace velmo;

namespace {

// The catalog's /PageLabels is object 10 when Bodies is not empty; objects
// 10 … hold the tree.
std::unique_ptr<TPDFDocument> LabelDoc(const std::vector<std::string>& Bodies) {
    vpltest::PdfBuilder b;
    b.Obj(1, Bodies.empty() ? "<< /Type /Catalog /Pages 2 0 R >>"
                            : "<< /Type /Catalog /Pages 2 0 R /PageLabels 10 0 R >>");
    b.Obj(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    for (size_t i = 0; i < Bodies.size(); ++i) b.Obj(10 + static_cast<int>(i), Bodies[i]);
    b.StartXRef(b.Table("/Root 1 0 R"));
    return vpltest::LoadText(b.data);
}

std::string LabelU8(const std::u16string& S) { return WideToUTF8(S); }

// Labels of pages First … Last joined by blanks.
std::string Labels(TPDFDocument& D, int32_t First, int32_t Last) {
    std::string S;
    for (int32_t P = First; P <= Last; ++P) S += (P > First ? " " : "") + LabelU8(D.GetPageLabel(P));
    return S;
}

std::string PageLabelsText(TPDFDocument& D) {
    TPDFObject* L = D.GetRootDict()->FindValueByKeyName("PageLabels", true);
    return L ? L->Output() : "nil";
}

TEST(PageLabels, StylesPrefixesAndRanges) {
    struct Case {
        const char* Name;
        std::vector<std::string> Tree;
        int32_t First, Last;
        const char* Expected;
    };
    const Case Cases[] = {
        {"roman, decimal, prefixed letters",
         {"<< /Nums [0 << /S /r >> 4 << /S /D >> 10 << /S /A /P (A-) >>] >>"}, 1, 12,
         "i ii iii iv 1 2 3 4 5 6 A-A A-B"},
        {"prefix alone", {"<< /Nums [0 << /P (Cover) >> 1 << /S /D >>] >>"}, 1, 3, "Cover 1 2"},
        {"start value and lower letters", {"<< /Nums [0 << /S /a /St 25 >>] >>"}, 1, 5,
         "y z aa bb cc"},
        {"start value from a referenced dictionary",
         {"<< /Nums [0 11 0 R] >>", "<< /S /R /St 1994 >>"}, 1, 2, "MCMXCIV MCMXCV"},
        {"a page before the first range is empty", {"<< /Nums [2 << /S /D >>] >>"}, 1, 3,
         "  1"},
        {"unknown style keeps the range before", {"<< /Nums [0 << /S /D >> 1 << /S /X >>] >>"},
         1, 2, "1 2"},
        {"label that is no dictionary is skipped", {"<< /Nums [0 << /S /D >> 1 5] >>"}, 1, 2,
         "1 2"},
        {"kids walked in order",
         {"<< /Kids [11 0 R 12 0 R] >>", "<< /Nums [0 << /S /r >>] >>",
          "<< /Nums [2 << /S /D /P (p) >>] >>"},
         1, 3, "i ii p1"},
        {"a kids loop ends the walk",
         {"<< /Kids [11 0 R] >>", "<< /Kids [10 0 R 11 0 R 12 0 R] >>", "<< /Nums [0 << /S /A >>] >>"},
         1, 2, "A B"},
        {"root with kids ignores its own nums",
         {"<< /Kids [11 0 R] /Nums [0 << /S /r >>] >>", "<< /Nums [0 << /S /D >>] >>"}, 1, 1,
         "1"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto D = LabelDoc(C.Tree);
        EXPECT_EQ(Labels(*D, C.First, C.Last), C.Expected);
    }
}

TEST(PageLabels, RomanAndLetterNumerals) {
    struct Case {
        const char* Style;
        int64_t N;
        std::string Expected;
    };
    const Case Cases[] = {
        {"R", 1994, "MCMXCIV"},
        {"R", 4000, "MMMM"},
        {"r", 49, "xlix"},
        {"R", 99999, std::string(99, 'M') + "CMXCIX"},
        // Whole thousands stay M's above 99999 while the numeral is short
        // enough; longer ones are decimal.
        {"R", 100001, std::string(100, 'M') + "I"},
        {"R", 256000, std::string(256, 'M')},
        {"R", 256001, "256001"},
        {"A", 26, "Z"},
        {"A", 27, "AA"},
        {"A", 53, "AAA"},
        {"a", 26 * 256, std::string(256, 'z')},
        {"a", 26 * 256 + 1, "6657"},
        {"A", 0, "0"},
        {"r", -3, "-3"},
        {"D", -3, "-3"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Style) + " " + std::to_string(C.N));
        auto D = LabelDoc(
            {"<< /Nums [0 << /S /" + std::string(C.Style) + " /St " + std::to_string(C.N) + " >>] >>"});
        EXPECT_EQ(LabelU8(D->GetPageLabel(1)), C.Expected);
    }
}

TEST(PageLabels, LargeStartValuesStayBoundedAndExact) {
    // 2^31 - 1 plus the page offset passes 32 bits; letters of such a number
    // would be tens of millions of characters long.
    auto D = LabelDoc({"<< /Nums [0 << /S /D /St 2147483647 >> 100 << /S /A /St 2147483647 >>] >>"});
    EXPECT_EQ(LabelU8(D->GetPageLabel(3)), "2147483649");
    EXPECT_EQ(LabelU8(D->GetPageLabel(102)), "2147483648");
    auto Huge = LabelDoc({"<< /Nums [0 << /S /r /St 99999999999999999999 >>] >>"});
    EXPECT_EQ(LabelU8(Huge->GetPageLabel(1)), "9007199254740992");
}

TEST(PageLabels, WithoutLabelsThePageNumber) {
    auto D = LabelDoc({});
    EXPECT_EQ(LabelU8(D->GetPageLabel(5)), "5");
    EXPECT_EQ(LabelU8(D->GetPageLabel(0)), "0");
    EXPECT_EQ(PageLabelsText(*D), "nil");  // reading creates nothing
}

TEST(PageLabels, AddReplacesOrInsertsInOrder) {
    TPDFDocument D{*vpltest::EngineServices()};
    D.CreateBlank();
    D.AddPageLabelEntry(5, "D", 0, u"");
    D.AddPageLabelEntry(1, "r", 0, u"");
    D.AddPageLabelEntry(11, "A", 0, u"A-");
    D.AddPageLabelEntry(3, "", 0, u"Map");
    EXPECT_EQ(Labels(D, 1, 12), "i ii Map Map 1 2 3 4 5 6 A-A A-B");
    // Offset 0 writes no /St; the same start replaces its range.
    D.AddPageLabelEntry(5, "R", 7, u"");
    EXPECT_EQ(Labels(D, 4, 6), "Map VII VIII");
    TPDFObject* L = D.GetRootDict()->FindValueByKeyName("PageLabels", false);
    ASSERT_NE(L, nullptr);
    EXPECT_EQ(L->SpyType, TPDFIndRef::Tag);  // made as an indirect object
    TPDFNumTreeList List;
    ListNumberTree(ObjAs<TPDFDictionary>(static_cast<TPDFIndRef*>(L)->Obj()), List);
    std::string Keys;
    for (const auto& I : List) Keys += std::to_string(I.Num) + ":" + I.Obj->Output() + ";";
    EXPECT_EQ(Keys,
              "0:<<\n/S /r\n>>\n;2:<<\n/P (Map)\n>>\n;4:<<\n/S /R\n/St 7\n>>\n;10:<<\n/S "
              "/A\n/P (A-)\n>>\n;");
    D.ClearPageLabels();
    EXPECT_EQ(PageLabelsText(D), "nil");
    EXPECT_EQ(LabelU8(D.GetPageLabel(4)), "4");
}

TEST(PageLabels, AddingToATreeWithKidsFlattensIt) {
    // Two leaves, one key in both (the later one is what readers see), and
    // a range in the root's own /Nums that no reader sees.
    auto D = LabelDoc({"<< /Kids [11 0 R 12 0 R] /Nums [0 << /S /a >>] >>",
                       "<< /Limits [0 4] /Nums [0 << /S /r >> 4 << /S /D >>] >>",
                       "<< /Limits [4 9] /Nums [4 << /S /D /P (x) >> 9 << /S /A >>] >>"});
    const std::string Before = Labels(*D, 1, 11);
    EXPECT_EQ(Before, "i ii iii iv x1 x2 x3 x4 x5 A B");
    D->AddPageLabelEntry(7, "R", 0, u"");
    EXPECT_EQ(Labels(*D, 1, 11), "i ii iii iv x1 x2 I II III A B");
    TPDFDictionary* Root = ObjAs<TPDFDictionary>(D->GetRootDict()->FindValueByKeyName("PageLabels", true));
    ASSERT_NE(Root, nullptr);
    EXPECT_LT(Root->FindIndexByKeyName("Kids"), 0);
    TPDFNumTreeList List;
    ListNumberTree(Root, List);
    std::string Keys;
    for (const auto& I : List) Keys += std::to_string(I.Num) + " ";
    EXPECT_EQ(Keys, "0 4 6 9 ");
}

}  // namespace

// The ranges are read once and kept: every change of the labels, and a
// file loaded in their place, is seen by the next label asked for.
TEST(PageLabels, EveryChangeIsSeenAfterLabelsWereRead) {
    auto D = LabelDoc({"<< /Nums [0 << /S /r >> 2 << /S /D >>] >>"});
    EXPECT_EQ(Labels(*D, 1, 4), "i ii 1 2");
    D->AddPageLabelEntry(2, "A", 0, u"X-");
    EXPECT_EQ(Labels(*D, 1, 4), "i X-A 1 2");
    D->AddPageLabelEntry(3, "R", 5, u"");
    EXPECT_EQ(Labels(*D, 1, 4), "i X-A V VI");
    D->ClearPageLabels();
    EXPECT_EQ(Labels(*D, 1, 4), "1 2 3 4");
    D->AddPageLabelEntry(1, "a", 0, u"");
    EXPECT_EQ(Labels(*D, 1, 2), "a b");

    vpltest::PdfBuilder b;
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R /PageLabels << /Nums [0 << /P (p) >>] >> >>");
    b.Obj(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    b.StartXRef(b.Table("/Root 1 0 R"));
    ASSERT_EQ(D->LoadFromString(b.data, u""), lrOkay);
    EXPECT_EQ(Labels(*D, 1, 2), "p p");
}
