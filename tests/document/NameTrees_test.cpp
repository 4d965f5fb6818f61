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

}  // namespace
