// A page tree holding a dictionary that is half page, half node, or nodes
// whose /Count is wrong, reads as the same pages on every road: loaded into
// memory, opened for direct access, merged in one pass and linearized.
#include <gtest/gtest.h>
#include <velmopdf/VelmoPDF.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/api/ApiTestHelpers.h"
#include "tests/api/PageLetters.h"
#include "tests/document/StrayTreeCases.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace velmo {
namespace stray_tree_roads_test {

using vpltest::DirectPageLetters;
using vpltest::LoadedPageLetters;
using vpltest::Wide;

std::string Letters(const std::vector<std::string>& Contents) {
    std::string out;
    for (const std::string& c : Contents) {
        const size_t at = c.find('(');
        out += at == std::string::npos ? '?' : c[at + 1];
    }
    return out;
}

// Root 2 lists nodes 3 (pages 4 and 5: A, B) and 6 (pages 7 and 8: C, D),
// with the counts and kids each case gives; node 10 and page 11 (E) are
// there for the cases that list them. Every page shows its letter.
std::vector<vpltest::StrayTreeCase> MiscountedTreeCases() {
    const std::string res = " /Resources << /Font << /F1 9 0 R >> >>";
    auto page = [&res](int Parent, int Contents) {
        return "<< /Type /Page /Parent " + std::to_string(Parent) +
               " 0 R /MediaBox [0 0 612 792] /Contents " + std::to_string(Contents) + " 0 R" +
               res + " >>";
    };
    const std::string letters = "ABCDE";
    auto shows = [](char Letter) {
        return std::string("BT /F1 12 Tf 72 700 Td (") + Letter + ") Tj ET";
    };
    struct Case {
        const char* Name;
        std::string Root, Node3, Node6, Node10;  // each node's /Kids and /Count
        std::string Pages;
    };
    const Case cases[] = {
        {"a node counting too few", "[3 0 R 6 0 R] /Count 4", "[4 0 R 5 0 R] /Count 1",
         "[7 0 R 8 0 R] /Count 2", "[] /Count 0", "ABCD"},
        {"a node counting none", "[3 0 R 6 0 R] /Count 4", "[4 0 R 5 0 R] /Count 0",
         "[7 0 R 8 0 R] /Count 2", "[] /Count 0", "ABCD"},
        {"a node counting below none", "[3 0 R 6 0 R] /Count 4", "[4 0 R 5 0 R] /Count -3",
         "[7 0 R 8 0 R] /Count 2", "[] /Count 0", "ABCD"},
        {"the root and both nodes counting too few", "[3 0 R 6 0 R] /Count 2",
         "[4 0 R 5 0 R] /Count 1", "[7 0 R 8 0 R] /Count 1", "[] /Count 0", "ABCD"},
        {"the root alone counting too few", "[3 0 R 6 0 R] /Count 1", "[4 0 R 5 0 R] /Count 2",
         "[7 0 R 8 0 R] /Count 2", "[] /Count 0", "ABCD"},
        {"a node counting too many", "[3 0 R 6 0 R] /Count 4", "[4 0 R 5 0 R] /Count 5",
         "[7 0 R 8 0 R] /Count 2", "[] /Count 0", "ABCD"},
        {"a node without /Count", "[3 0 R 6 0 R] /Count 4", "[4 0 R 5 0 R]",
         "[7 0 R 8 0 R] /Count 2", "[] /Count 0", "ABCD"},
        {"a deeper node counting too few", "[3 0 R 6 0 R] /Count 5", "[4 0 R 5 0 R] /Count 2",
         "[7 0 R 10 0 R] /Count 2", "[8 0 R 11 0 R] /Count 1", "ABCDE"},
        {"nodes counting too few and too many", "[3 0 R 6 0 R 11 0 R] /Count 5",
         "[4 0 R 5 0 R] /Count 1", "[7 0 R 8 0 R] /Count 9", "[] /Count 0", "ABCDE"},
        {"a page listed twice, its parent the second node", "[3 0 R 6 0 R] /Count 5",
         "[4 0 R 5 0 R] /Count 2", "[7 0 R 4 0 R 8 0 R] /Count 3", "[] /Count 0", "ABCAD"},
        // Kids written in place in /Kids, not as references.
        {"a page written in place in a node", "[3 0 R 6 0 R] /Count 4", "[4 0 R 5 0 R] /Count 2",
         "[7 0 R " + page(6, 17) + "] /Count 2", "[] /Count 0", "ABCE"},
        {"a page written in place in the root", "[3 0 R " + page(2, 17) + " 6 0 R] /Count 5",
         "[4 0 R 5 0 R] /Count 2", "[7 0 R 8 0 R] /Count 2", "[] /Count 0", "ABECD"},
        {"a node written in place in the root",
         "[3 0 R << /Type /Pages /Parent 2 0 R /Kids [7 0 R 8 0 R] /Count 2 >>] /Count 4",
         "[4 0 R 5 0 R] /Count 2", "[] /Count 0", "[] /Count 0", "ABCD"},
    };
    std::vector<vpltest::StrayTreeCase> out;
    for (const Case& c : cases) {
        // Each page names as its parent the last node listing it.
        const std::pair<int, const std::string*> nodes[] = {
            {2, &c.Root}, {3, &c.Node3}, {6, &c.Node6}, {10, &c.Node10}};
        auto parent = [&nodes](int Page) {
            int found = 2;
            for (const auto& [num, kids] : nodes)
                if (kids->find("[" + std::to_string(Page) + " 0 R") != std::string::npos ||
                    kids->find(" " + std::to_string(Page) + " 0 R") != std::string::npos)
                    found = num;
            return found;
        };
        vpltest::PdfBuilder b;
        b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
        b.Obj(2, "<< /Type /Pages /Kids " + c.Root + " >>");
        b.Obj(3, "<< /Type /Pages /Parent 2 0 R /Kids " + c.Node3 + " >>");
        b.Obj(4, page(parent(4), 13)).Obj(5, page(parent(5), 14));
        b.Obj(6, "<< /Type /Pages /Parent 2 0 R /Kids " + c.Node6 + " >>");
        b.Obj(7, page(parent(7), 15)).Obj(8, page(parent(8), 16));
        b.Obj(9, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
        b.Obj(10, "<< /Type /Pages /Parent 6 0 R /Kids " + c.Node10 + " >>");
        b.Obj(11, page(parent(11), 17));
        for (size_t i = 0; i < letters.size(); ++i)
            b.Stream(13 + static_cast<int>(i), "", shows(letters[i]));
        b.StartXRef(b.Table("/Root 1 0 R"));
        std::vector<std::string> contents;
        for (char l : c.Pages) contents.push_back(shows(l));
        out.push_back({c.Name, b.data, contents});
    }
    return out;
}

TEST(StrayTreeRoads, EveryRoadReadsTheSamePages) {
    vpltest::TempDir dir;
    const fs::path in = dir / "in.pdf", merged = dir / "merged.pdf", linear = dir / "linear.pdf",
                   saved = dir / "saved.pdf";
    std::vector<vpltest::StrayTreeCase> all = vpltest::StrayTreeCases();
    for (vpltest::StrayTreeCase& c : MiscountedTreeCases()) all.push_back(std::move(c));
    for (const vpltest::StrayTreeCase& c : all) {
        SCOPED_TRACE(c.Name);
        const std::string want = Letters(c.Pages);
        vpltest::WriteFile(in, c.File);
        EXPECT_EQ(LoadedPageLetters(in), want);
        {
            TVelmoPDF L;
            const int32_t H = L.DAOpenFileReadOnly(Wide(in), u"");
            ASSERT_NE(H, 0);
            EXPECT_EQ(L.DAGetPageCount(H), static_cast<int32_t>(want.size()));
        }
        EXPECT_EQ(DirectPageLetters(in), want);
        EXPECT_EQ(DirectPageLetters(in, true), want);
        // A direct-access save keeps every page it counted.
        {
            fs::remove(saved);
            TVelmoPDF L;
            const int32_t H = L.DAOpenFile(Wide(in), u"");
            ASSERT_NE(H, 0);
            EXPECT_EQ(L.DAGetPageCount(H), static_cast<int32_t>(want.size()));
            EXPECT_EQ(L.DASaveAsFile(H, Wide(saved)), 1);
            EXPECT_EQ(LoadedPageLetters(saved), want);
            EXPECT_EQ(DirectPageLetters(saved), want);
        }

        fs::remove(merged);
        TVelmoPDF M;
        M.AddToFileList(u"m", Wide(in));
        M.AddToFileList(u"m", Wide(in));
        EXPECT_EQ(M.MergeFileListFast(u"m", Wide(merged)), 2);
        EXPECT_EQ(LoadedPageLetters(merged), want + want);
        EXPECT_EQ(DirectPageLetters(merged), want + want);

        fs::remove(linear);
        TVelmoPDF Z;
        EXPECT_EQ(Z.LinearizeFile(Wide(in), u"", Wide(linear), 0), 1);
        EXPECT_EQ(LoadedPageLetters(linear), want);
        EXPECT_EQ(DirectPageLetters(linear), want);
    }
}

}  // namespace stray_tree_roads_test
}  // namespace velmo
