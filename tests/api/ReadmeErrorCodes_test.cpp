// The README's table of error codes is the caller's list of what
// LastErrorCode returns: it names every kError constant of the public header
// with that constant's value, and nothing else.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "tests/support/TestSupport.h"

namespace readme_error_codes {

namespace fs = std::filesystem;

// Name -> value of the kError constants the header declares.
std::map<std::string, int> HeaderCodes() {
    const std::string Text =
        vpltest::ReadFile(fs::path(VPL_SOURCE_DIR) / "include/velmopdf/VelmoPDF.h");
    const std::regex Constant(R"(inline constexpr int32_t (kError\w+) = (\d+);)");
    std::map<std::string, int> Out;
    for (auto It = std::sregex_iterator(Text.begin(), Text.end(), Constant);
         It != std::sregex_iterator(); ++It)
        Out[(*It)[1]] = std::stoi((*It)[2]);
    return Out;
}

// Name -> code of the README table's rows "| code | `name` | meaning |".
std::map<std::string, int> ReadmeCodes() {
    std::istringstream In(vpltest::ReadFile(fs::path(VPL_SOURCE_DIR) / "README.md"));
    const std::regex Row(R"(^\| (\d+) \| `(k\w+)` \| .+ \|$)");
    std::map<std::string, int> Out;
    std::smatch M;
    for (std::string Line; std::getline(In, Line);)
        if (std::regex_match(Line, M, Row)) Out[M[2]] = std::stoi(M[1]);
    return Out;
}

TEST(ReadmeErrorCodes, TableMatchesTheHeader) {
    const std::map<std::string, int> Header = HeaderCodes();
    ASSERT_GE(Header.size(), 20u) << "the header's kError constants were not found";
    EXPECT_EQ(ReadmeCodes(), Header);
}

}  // namespace readme_error_codes
