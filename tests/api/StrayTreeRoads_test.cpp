// A page tree holding a dictionary that is half page, half node reads as the
// same pages on every road: loaded into memory, opened for direct access,
// merged in one pass and linearized.
#include <gtest/gtest.h>
#include <velmopdf/VelmoPDF.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/api/ApiTestHelpers.h"
#include "tests/document/StrayTreeCases.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace velmo {
namespace stray_tree_roads_test {

using vpltest::Wide;

// The letter each page shows: what its content string shows, or what its
// extracted text holds, '?' for none or more than one.
char Letter(const std::u16string& Text) {
    char found = '?';
    for (char16_t c : Text) {
        if (c < u'A' || c > u'Z') continue;
        if (found != '?') return '?';
        found = static_cast<char>(c);
    }
    return found;
}

std::string Letters(const std::vector<std::string>& Contents) {
    std::string out;
    for (const std::string& c : Contents) {
        const size_t at = c.find('(');
        out += at == std::string::npos ? '?' : c[at + 1];
    }
    return out;
}

// The letters of the pages of File, as direct access reads their text.
std::string DirectLetters(const fs::path& File) {
    TVelmoPDF L;
    const int32_t H = L.DAOpenFileReadOnly(Wide(File), u"");
    if (H == 0) return "not opened";
    std::string out;
    for (int32_t p = 1; p <= L.DAGetPageCount(H) && p <= 20; ++p)
        out += Letter(L.DAExtractPageText(H, L.DAFindPage(H, p), 0));
    return out;
}

// The letters of the pages of File, loaded into memory.
std::string LoadedLetters(const fs::path& File) {
    TVelmoPDF L;
    if (L.LoadFromFile(Wide(File), u"") != 1) return "not loaded";
    std::string out;
    for (int32_t p = 1; p <= L.PageCount() && p <= 20; ++p) {
        L.SelectPage(p);
        out += Letter(L.GetPageText(0));
    }
    return out;
}

TEST(StrayTreeRoads, EveryRoadReadsTheSamePages) {
    vpltest::TempDir dir;
    const fs::path in = dir / "in.pdf", merged = dir / "merged.pdf", linear = dir / "linear.pdf";
    for (const vpltest::StrayTreeCase& c : vpltest::StrayTreeCases()) {
        SCOPED_TRACE(c.Name);
        const std::string want = Letters(c.Pages);
        vpltest::WriteFile(in, c.File);
        EXPECT_EQ(LoadedLetters(in), want);
        {
            TVelmoPDF L;
            const int32_t H = L.DAOpenFileReadOnly(Wide(in), u"");
            ASSERT_NE(H, 0);
            EXPECT_EQ(L.DAGetPageCount(H), static_cast<int32_t>(want.size()));
        }
        EXPECT_EQ(DirectLetters(in), want);

        fs::remove(merged);
        TVelmoPDF M;
        M.AddToFileList(u"m", Wide(in));
        M.AddToFileList(u"m", Wide(in));
        EXPECT_EQ(M.MergeFileListFast(u"m", Wide(merged)), 2);
        EXPECT_EQ(LoadedLetters(merged), want + want);
        EXPECT_EQ(DirectLetters(merged), want + want);

        fs::remove(linear);
        TVelmoPDF Z;
        EXPECT_EQ(Z.LinearizeFile(Wide(in), u"", Wide(linear), 0), 1);
        EXPECT_EQ(LoadedLetters(linear), want);
        EXPECT_EQ(DirectLetters(linear), want);
    }
}

}  // namespace stray_tree_roads_test
}  // namespace velmo
