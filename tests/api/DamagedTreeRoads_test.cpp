// A damaged page tree (a table that lost its last rows, a broken /Type key on
// a node or a page, an object written twice, a kid that names no page) reads
// as the same pages on every road: loaded into memory, opened for direct
// access, linearized, transformed into a compact file and merged in one
// pass.
#include <gtest/gtest.h>
#include <velmopdf/VelmoPDF.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/api/ApiTestHelpers.h"
#include "tests/api/PageLetters.h"
#include "tests/document/PdfBuilder.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace velmo {
namespace damaged_tree_roads_test {

using vpltest::PdfBuilder;
using vpltest::Wide;

// The letters of the pages of File and its page count, as direct access
// reads them and loaded into memory.
std::string DirectLetters(const fs::path& File) {
    int32_t n = 0;
    const std::string letters = vpltest::DirectPageLetters(File, false, &n);
    return letters == "not opened" ? letters : letters + " (" + std::to_string(n) + ")";
}

std::string LoadedLetters(const fs::path& File) {
    int32_t n = 0;
    const std::string letters = vpltest::LoadedPageLetters(File, &n);
    return letters == "not loaded" ? letters : letters + " (" + std::to_string(n) + ")";
}

// The references to object 0 that the /Kids arrays of a file's text hold.
int KidsNamingObjectZero(const std::string& Text) {
    int found = 0;
    for (size_t at = Text.find("/Kids"); at != std::string::npos; at = Text.find("/Kids", at + 1)) {
        const size_t open = Text.find_first_not_of(" \r\n", at + 5);
        if (open == std::string::npos || Text[open] != '[') continue;
        const size_t close = Text.find(']', open);
        const std::string kids = " " + Text.substr(open + 1, close - open - 1);
        for (size_t z = kids.find(" 0 0 R"); z != std::string::npos; z = kids.find(" 0 0 R", z + 1))
            ++found;
    }
    return found;
}

// The page count a linearized file states: its /N, and the /Count of its
// root (the largest /Count of the file); -1 for one not found.
std::pair<int, int> StatedPages(const std::string& Text) {
    auto numberAfter = [&](size_t At) {
        const size_t digit = Text.find_first_not_of(" \r\n", At);
        return digit == std::string::npos ? -1 : std::atoi(Text.c_str() + digit);
    };
    const size_t lin = Text.find("/Linearized");
    const size_t n = lin == std::string::npos ? lin : Text.find("/N", lin);
    int count = -1;
    for (size_t at = Text.find("/Count"); at != std::string::npos; at = Text.find("/Count", at + 1))
        count = std::max(count, numberAfter(at + 6));
    return {n == std::string::npos ? -1 : numberAfter(n + 2), count};
}

struct Case {
    std::string Name;
    std::string File;
    std::string Pages;   // the letters every road reads, in order
    bool Merges = true;  // false: a one-pass merge may refuse the file
};

std::string Page(int Parent, int Contents) {
    return "<< /Type /Page /Parent " + std::to_string(Parent) +
           " 0 R /MediaBox [0 0 612 792] /Contents " + std::to_string(Contents) +
           " 0 R /Resources << /Font << /F1 9 0 R >> >> >>";
}

// Catalog 1; root 2 lists page 3 (A), page 4 (B) and node 6, which lists
// page 5 (C) and page 7 (D); font 9; contents 13 to 16. Objects 1 to 7 as
// Body gives them, then the case's extra objects.
std::vector<std::string> Body() {
    return {"",
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R 4 0 R 6 0 R] /Count 4 >>",
            Page(2, 13),
            Page(2, 14),
            Page(6, 15),
            "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 7 0 R] /Count 2 >>",
            Page(6, 16)};
}

PdfBuilder Objects(const std::vector<std::string>& B) {
    PdfBuilder b;
    for (int i = 1; i <= 7; ++i) b.Obj(i, B[static_cast<size_t>(i)]);
    b.Obj(9, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const char letters[] = "ABCD";
    for (int i = 0; i < 4; ++i)
        b.Stream(13 + i, "", std::string("BT /F1 12 Tf 72 700 Td (") + letters[i] + ") Tj ET");
    return b;
}

std::string Whole(const std::vector<std::string>& B) {
    PdfBuilder b = Objects(B);
    b.StartXRef(b.Table("/Root 1 0 R"));
    return b.data;
}

// A table (and /Size) that lists objects 1 to Rows - 1 only, at their right
// offsets: the objects after them stand in the file unlisted.
std::string ShortTable(int Rows) {
    PdfBuilder b = Objects(Body());
    const int64_t at = static_cast<int64_t>(b.data.size());
    b.Raw("xref\n0 " + std::to_string(Rows) + "\n" + PdfBuilder::Entry(0, 65535, 'f'));
    for (int n = 1; n < Rows; ++n) b.Raw(PdfBuilder::Entry(b.offsets[n], 0, 'n'));
    b.Raw("trailer\n<< /Size " + std::to_string(Rows) + " /Root 1 0 R >>\n");
    b.StartXRef(at);
    return b.data;
}

// A cross-reference section whose rows are garbled: the file is read from a
// scan of its object headers.
const std::string kBrokenTable =
    "xref\n0 4\n0000000000 65535 f \n00000000150004 00000 n \ntrailer\n"
    "<< /Size 17 /Root 1 0 R >>\nstartxref\n9\n%%EOF\n";

// A page 4 whose dictionary ends at a glued key and whose text runs into
// bytes that end no object.
const std::string kDamagedPage = "<< /Type /Page /Paren4   0 Rt>>\ne\x17\x17 /Contentam\n0 0 m S\nendstream";

std::vector<Case> Cases() {
    std::vector<Case> out;
    out.push_back({"a table that lists the first objects only", ShortTable(4), "ABCD", false});
    out.push_back({"a table that lists the catalog and root only", ShortTable(3), "ABCD", false});
    out.push_back({"a table that lists the catalog only", ShortTable(2), "ABCD", false});
    auto with = [](int Num, const std::string& Text) {
        std::vector<std::string> b = Body();
        b[static_cast<size_t>(Num)] = Text;
        return Whole(b);
    };
    // A key broken by a ']' ends the dictionary there: the node is an empty
    // dictionary, a page of no content.
    out.push_back({"a node whose /Type key is broken",
                   with(6, "<< ]Type /Pages /Parent 2 0 R /Kids [5 0 R 7 0 R] /Count 2 >>"), "AB?"});
    out.push_back({"a node whose /Type value lost its slash",
                   with(6, "<< /Type Pages /Parent 2 0 R /Kids [5 0 R 7 0 R] /Count 2 >>"), "ABCD"});
    out.push_back({"a node whose /Type is misspelt",
                   with(6, "<< /Type /Pagse /Parent 2 0 R /Kids [5 0 R 7 0 R] /Count 2 >>"),
                   "ABCD"});
    out.push_back({"a page whose /Type key is broken",
                   with(4, "<< ]Type /Page /Parent 2 0 R /Contents 14 0 R >>"), "A?CD"});
    out.push_back({"a page whose /Type is misspelt",
                   with(4, "<< /Type /Pag /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 14 0 R "
                           "/Resources << /Font << /F1 9 0 R >> >> >>"),
                   "ABCD"});
    out.push_back({"a page typed /Pages",
                   with(4, "<< /Type /Pages /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 14 0 R "
                           "/Resources << /Font << /F1 9 0 R >> >> >>"),
                   "ACD"});
    out.push_back({"a kid that names no object",
                   with(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 99 0 R 6 0 R] /Count 4 >>"), "ABCD"});
    out.push_back({"a kid that names object 0",
                   with(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 0 0 R 6 0 R] /Count 4 >>"), "ABCD"});
    out.push_back({"a node listed twice",
                   with(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 6 0 R 6 0 R] /Count 4 >>"), "ABCDCD"});
    out.push_back({"a kid that names a stream",
                   with(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 13 0 R 6 0 R] /Count 4 >>"), "ABCD"});
    {
        // The table names the damaged first version of page 4.
        std::vector<std::string> b = Body();
        b[4] = kDamagedPage;
        PdfBuilder p = Objects(b);
        const auto first = p.offsets;
        p.Obj(4, Page(2, 14));
        p.offsets = first;
        p.StartXRef(p.Table("/Root 1 0 R"));
        out.push_back({"a page written twice, the table naming the damaged one", p.data, "A?CD"});
    }
    {
        // The scan takes the later version of a number.
        std::vector<std::string> b = Body();
        b[4] = kDamagedPage;
        PdfBuilder p = Objects(b);
        p.Obj(4, Page(2, 14)).Raw(kBrokenTable);
        out.push_back({"a page written twice, damaged first, a broken table", p.data, "ABCD"});
    }
    {
        PdfBuilder p = Objects(Body());
        p.Obj(4, kDamagedPage).Raw(kBrokenTable);
        out.push_back({"a page written twice, damaged second, a broken table", p.data, "A?CD"});
    }
    {
        PdfBuilder p = Objects(Body());
        p.Obj(6, "<< ]Type /Pages /Parent 2 0 R /Kids [5 0 R 7 0 R] /Count 2 >>").Raw(kBrokenTable);
        out.push_back({"a node written twice, damaged second, a broken table", p.data, "AB?"});
    }
    return out;
}

TEST(DamagedTreeRoads, EveryRoadReadsTheSamePages) {
    vpltest::TempDir dir;
    const fs::path in = dir / "in.pdf", merged = dir / "merged.pdf", linear = dir / "linear.pdf",
                   compact = dir / "compact.pdf";
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.Name);
        const std::string want = c.Pages + " (" + std::to_string(c.Pages.size()) + ")";
        vpltest::WriteFile(in, c.File);
        EXPECT_EQ(LoadedLetters(in), want);
        EXPECT_EQ(DirectLetters(in), want);

        fs::remove(linear);
        TVelmoPDF Z;
        EXPECT_EQ(Z.LinearizeFile(Wide(in), u"", Wide(linear), 0), 1);
        EXPECT_EQ(LoadedLetters(linear), want);
        EXPECT_EQ(DirectLetters(linear), want);
        const std::string linearText = vpltest::ReadFile(linear);
        EXPECT_EQ(KidsNamingObjectZero(linearText), 0);
        const int pages = static_cast<int>(c.Pages.size());
        EXPECT_EQ(StatedPages(linearText), std::make_pair(pages, pages));

        for (int32_t type : {1, 2}) {
            SCOPED_TRACE("transform type " + std::to_string(type));
            fs::remove(compact);
            TVelmoPDF T;
            EXPECT_EQ(T.TransformFile(Wide(in), u"", Wide(compact), type, 0), 1);
            EXPECT_EQ(LoadedLetters(compact), want);
            EXPECT_EQ(DirectLetters(compact), want);
        }

        // A merge of the file with itself holds its pages twice, or is
        // refused: it never holds other pages.
        fs::remove(merged);
        TVelmoPDF M;
        M.AddToFileList(u"m", Wide(in));
        M.AddToFileList(u"m", Wide(in));
        const int32_t made = M.MergeFileListFast(u"m", Wide(merged));
        if (c.Merges) {
            EXPECT_EQ(made, 2);
        }
        if (made == 2) {
            const std::string twice =
                c.Pages + c.Pages + " (" + std::to_string(2 * c.Pages.size()) + ")";
            EXPECT_EQ(LoadedLetters(merged), twice);
            EXPECT_EQ(DirectLetters(merged), twice);
        } else {
            EXPECT_EQ(made, 0);
            EXPECT_FALSE(fs::exists(merged));
        }
    }
}

}  // namespace damaged_tree_roads_test
}  // namespace velmo
