// Name-tree look-ups through /Limits, on trees made in small files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/Document.h"
#include "document/NameTrees.h"
#include "tests/document/DocTestSupport.h"
#include "tests/document/PdfBuilder.h"

using namespace velmo;

namespace {

// The catalog's /Names /Dests is object 10; objects 10 … hold the tree.
std::unique_ptr<TPDFDocument> TreeDoc(const std::vector<std::string>& Bodies) {
    vpltest::PdfBuilder b;
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R /Names << /Dests 10 0 R >> >>");
    b.Obj(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    for (size_t i = 0; i < Bodies.size(); ++i) b.Obj(10 + static_cast<int>(i), Bodies[i]);
    b.StartXRef(b.Table("/Root 1 0 R"));
    return vpltest::LoadText(b.data);
}

struct LookupCase {
    const char* Name;
    std::vector<std::string> Tree;
    const char* Key;
    const char* Expected;  // the value's PDF text, "nil" for none
};

TEST(NameTrees, FindNameTreeValue) {
    const LookupCase Cases[] = {
        {"leaf, last of a repeated key wins",
         {"<< /Names [(a) 1 (b) [3 0 R /Fit] (a) 2] >>"}, "a", "2"},
        {"direct array value", {"<< /Names [(a) 1 (b) [3 0 R /Fit]] >>"}, "b", "[ 3 0 R /Fit ]"},
        {"absent key", {"<< /Names [(a) 1] >>"}, "c", "nil"},
        {"both Kids and Names", {"<< /Names [(a) 1] /Kids [] >>"}, "a", "nil"},
        {"neither", {"<< /Limits [(a) (z)] >>"}, "a", "nil"},
        {"descends through the covering kid",
         {"<< /Kids [11 0 R 12 0 R] >>", "<< /Limits [(a) (f)] /Names [(a) 1 (f) 2] >>",
          "<< /Limits [(g) (z)] /Names [(g) 3 (m) 4] >>"},
         "m", "4"},
        {"first covering kid ends the search",
         {"<< /Kids [11 0 R 12 0 R] >>", "<< /Limits [(a) (z)] /Names [(a) 1] >>",
          "<< /Limits [(a) (z)] /Names [(m) 4] >>"},
         "m", "nil"},
        {"prefix sorts first",
         {"<< /Kids [11 0 R] >>", "<< /Limits [(ab) (b)] /Names [(abc) 7] >>"}, "abc", "7"},
        {"bytes compared unsigned",
         {"<< /Kids [11 0 R] >>", "<< /Limits [(a) <ff>] /Names [<e9> 8] >>"}, "\xe9", "8"},
        {"a kid looping back to the root",
         {"<< /Kids [11 0 R] >>", "<< /Limits [(a) (z)] /Kids [10 0 R] >>"}, "m", "nil"},
        {"a kid that is its own kid",
         {"<< /Kids [11 0 R] >>", "<< /Limits [(a) (z)] /Kids [11 0 R] >>"}, "m", "nil"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto D = TreeDoc(C.Tree);
        TPDFDictionary* Dests = D->GetNamesSubtree("Dests");
        ASSERT_NE(Dests, nullptr);
        TPDFObject* V = FindNameTreeValue(Dests, C.Key);
        EXPECT_EQ(V ? V->Output() : "nil", C.Expected);
    }
}

TEST(NameTrees, GetNamesSubtreeCreatesNothing) {
    auto D = TreeDoc({"<< /Names [] >>"});
    EXPECT_EQ(D->GetNamesSubtree("EmbeddedFiles"), nullptr);
    EXPECT_EQ(D->GetRootDict()->FindValueByKeyName("Names", true)->Output(), "<<\n/Dests 10 0 R\n>>\n");
    EXPECT_EQ(FindNameTreeValue(nullptr, "a"), nullptr);
}

TEST(NameTrees, AddNumberTreeEntry) {
    struct Case {
        const char* Name;
        const char* Root;
        int32_t Key;
        const char* Expected;
    };
    const Case Cases[] = {
        {"no nums", "<< >>", 3, "[ 3 (v) ]"},
        {"nums of another kind", "<< /Nums 5 >>", 3, "[ 3 (v) ]"},
        {"front", "<< /Nums [2 (a) 4 (b)] >>", 1, "[ 1 (v) 2 (a) 4 (b) ]"},
        {"middle", "<< /Nums [2 (a) 4 (b)] >>", 3, "[ 2 (a) 3 (v) 4 (b) ]"},
        {"end", "<< /Nums [2 (a) 4 (b)] >>", 5, "[ 2 (a) 4 (b) 5 (v) ]"},
        {"replace", "<< /Nums [2 (a) 4 (b)] >>", 4, "[ 2 (a) 4 (v) ]"},
        // A value that is a number is no key.
        {"numeric values", "<< /Nums [2 9 4 1] >>", 3, "[ 2 9 3 (v) 4 1 ]"},
        {"kids are not consulted", "<< /Kids [] /Nums [2 (a)] >>", 1, "[ 1 (v) 2 (a) ]"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto D = TreeDoc({C.Root});
        TPDFDictionary* Root = D->GetNamesSubtree("Dests");
        ASSERT_NE(Root, nullptr);
        AddNumberTreeEntry(Root, C.Key, D->Structure()->NewString("v", smLiteral));
        EXPECT_EQ(Root->FindValueByKeyName("Nums", true)->Output(), C.Expected);
    }
}

TEST(NameTrees, ListNumberTree) {
    struct Case {
        const char* Name;
        std::vector<std::string> Tree;
        const char* Expected;  // key:value pairs in list order
    };
    const Case Cases[] = {
        {"leaf", {"<< /Nums [0 (a) 3 (b) 7] >>"}, "0:(a) 3:(b) "},
        {"values as stored", {"<< /Nums [1 11 0 R] >>", "<< /S /D >>"}, "1:11 0 R "},
        {"keys that are no numbers are skipped", {"<< /Nums [(x) (a) 2 (b)] >>"}, "2:(b) "},
        {"kids in order, a kid's nums ignored beside its kids",
         {"<< /Kids [11 0 R 12 0 R] >>", "<< /Kids [13 0 R] /Nums [9 (no)] >>",
          "<< /Nums [5 (c)] >>", "<< /Nums [1 (a)] >>"},
         "1:(a) 5:(c) "},
        {"each node once in a loop",
         {"<< /Kids [11 0 R 11 0 R 10 0 R] >>", "<< /Kids [10 0 R 12 0 R] >>", "<< /Nums [4 (d)] >>"},
         "4:(d) "},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto D = TreeDoc(C.Tree);
        TPDFNumTreeList List;
        ListNumberTree(D->GetNamesSubtree("Dests"), List);
        std::string Got;
        for (const auto& I : List) Got += std::to_string(I.Num) + ":" + I.Obj->Output() + " ";
        EXPECT_EQ(Got, C.Expected);
    }
    TPDFNumTreeList Empty;
    ListNumberTree(nullptr, Empty);
    EXPECT_TRUE(Empty.empty());
}

}  // namespace
