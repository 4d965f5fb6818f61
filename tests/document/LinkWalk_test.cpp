// Walks over damaged link structures end, visit each dictionary once and
// keep pre-order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/Document.h"
#include "document/LinkWalk.h"
#include "tests/document/DocTestSupport.h"
#include "tests/document/PdfBuilder.h"

using namespace velmo;

namespace {

// Objects 10 … are the structure under test; the catalog points at 10.
std::unique_ptr<TPDFDocument> WalkDoc(const std::vector<std::string>& Bodies) {
    vpltest::PdfBuilder b;
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R /Test 10 0 R >>");
    b.Obj(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    for (size_t i = 0; i < Bodies.size(); ++i) b.Obj(10 + static_cast<int>(i), Bodies[i]);
    b.StartXRef(b.Table("/Root 1 0 R"));
    return vpltest::LoadText(b.data);
}

TPDFObject* TestRoot(TPDFDocument& D) { return D.GetRootDict()->FindValueByKeyName("Test", false); }

std::string Names(const std::vector<TPDFDictionary*>& Ds) {
    std::string S;
    for (auto* D : Ds) S += D->StringValue("N") + " ";
    return S;
}

struct LinkedCase {
    const char* Name;
    std::vector<std::string> Objects;
    std::string Expected;  // names in pre-order, each with its depth
};

TEST(LinkWalk, LinkedPreOrderEndsOnDamagedOutlines) {
    const LinkedCase Cases[] = {
        {"plain",
         {"<< /N (r) /First 11 0 R >>", "<< /N (a) /First 13 0 R /Next 12 0 R >>",
          "<< /N (b) >>", "<< /N (a1) /Next 14 0 R >>", "<< /N (a2) >>"},
         "r0 a1 a12 a22 b1 "},
        {"next back to an earlier sibling",
         {"<< /N (r) /First 11 0 R >>", "<< /N (a) /Next 12 0 R >>", "<< /N (b) /Next 11 0 R >>"},
         "r0 a1 b1 "},
        {"item inside its own subtree",
         {"<< /N (r) /First 11 0 R >>", "<< /N (a) /First 12 0 R >>", "<< /N (b) /First 11 0 R >>"},
         "r0 a1 b2 "},
        {"child pointing at the root",
         {"<< /N (r) /First 11 0 R >>", "<< /N (a) /Next 10 0 R /First 10 0 R >>"}, "r0 a1 "},
        {"non-dictionary links",
         {"<< /N (r) /First 11 0 R >>", "<< /N (a) /Next 5 /First 99 0 R >>"}, "r0 a1 "},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto D = WalkDoc(C.Objects);
        TPDFLinkWalk W;
        std::string Got;
        W.LinkedPreOrder(TestRoot(*D), "First", "Next", [&](TPDFDictionary* X, int32_t Depth) {
            Got += X->StringValue("N") + std::to_string(Depth) + " ";
            return true;
        });
        EXPECT_EQ(Got, C.Expected);
    }
}

TEST(LinkWalk, KidsPreOrderEndsOnLoopsAndHonoursDepth) {
    auto D = WalkDoc({"<< /N (r) /Kids [11 0 R 12 0 R 10 0 R] >>", "<< /N (a) /Kids [10 0 R 12 0 R] >>",
                      "<< /N (b) /Kids [13 0 R] >>", "<< /N (c) /Kids [11 0 R] >>"});
    std::vector<TPDFDictionary*> Seen;
    TPDFLinkWalk W;
    W.KidsPreOrder(TestRoot(*D), "Kids", [&](TPDFDictionary* X, int32_t) {
        Seen.push_back(X);
        return true;
    });
    EXPECT_EQ(Names(Seen), "r a b c ");

    Seen.clear();
    TPDFLinkWalk Shallow(1);
    Shallow.KidsPreOrder(TestRoot(*D), "Kids", [&](TPDFDictionary* X, int32_t) {
        Seen.push_back(X);
        return true;
    });
    EXPECT_EQ(Names(Seen), "r a b ");

    // Stopping early ends the walk at once.
    Seen.clear();
    TPDFLinkWalk Stop;
    Stop.KidsPreOrder(TestRoot(*D), "Kids", [&](TPDFDictionary* X, int32_t) {
        Seen.push_back(X);
        return Seen.size() < 2;
    });
    EXPECT_EQ(Names(Seen), "r a ");
}

TEST(LinkWalk, ChainStopsAtTheFirstRepeat) {
    auto D = WalkDoc({"<< /N (1) /Next 11 0 R >>", "<< /N (2) /Next 12 0 R >>", "<< /N (3) /Next 11 0 R >>"});
    std::vector<TPDFDictionary*> Seen;
    TPDFLinkWalk W;
    EXPECT_EQ(W.Chain(TestRoot(*D), "Next", [&](TPDFDictionary* X) {
        Seen.push_back(X);
        return true;
    }), 3);
    EXPECT_EQ(Names(Seen), "1 2 3 ");
    EXPECT_TRUE(W.WasVisited(TestRoot(*D)));
    W.Clear();
    EXPECT_FALSE(W.WasVisited(TestRoot(*D)));
}

// A long sibling list is not nesting: it is walked whole, without recursion.
TEST(LinkWalk, LongSiblingChainIsWalkedWhole) {
    const int N = 20000;
    std::vector<std::string> Objects{"<< /First 11 0 R >>"};
    for (int i = 0; i < N; ++i)
        Objects.push_back(i + 1 < N ? "<< /Next " + std::to_string(12 + i) + " 0 R >>" : "<< >>");
    auto D = WalkDoc(Objects);
    int Count = 0;
    TPDFLinkWalk W(2);
    W.LinkedPreOrder(TestRoot(*D), "First", "Next", [&](TPDFDictionary*, int32_t Depth) {
        Count += Depth == 1;
        return true;
    });
    EXPECT_EQ(Count, N);
}

}  // namespace
