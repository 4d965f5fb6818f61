// Our encoder's streams, wrapped as members of a level-0 LHA archive of
// method "-lh1-", pass lhasa's test and extract to the original bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "skin/SkinLzh.h"
#include "tests/skin/LhaMember.h"
#include "tests/skin/SkinFixtures.h"

namespace velmo {
namespace {

using skintest::FirstFiles;
using skintest::RandomBytes;
using skintest::ReadWholeFile;

// One member holding our encoder's stream of Data.
std::string LhaMember(const std::string& Name, const std::string& Data) {
    return lhamember::LhaMember(Name, Data, TLZH::Pack(Data));
}

TEST(oracle, skin_lzh_decoded_by_lhasa) {
    VPL_REQUIRE_TOOL("lha");

    std::vector<std::pair<std::string, std::string>> Inputs;
    Inputs.emplace_back("spaces", std::string(100, ' '));
    Inputs.emplace_back("letters", std::string(10, 'q'));
    for (size_t S : {1, 59, 60, 61, 4036, 4097, 8192})
        Inputs.emplace_back("random" + std::to_string(S), RandomBytes(S, uint32_t(S), 256));
    Inputs.emplace_back("incompressible", RandomBytes(200000, 1, 256));
    Inputs.emplace_back("skewed", RandomBytes(100000, 2, 3));
    Inputs.emplace_back("oneletter", std::string(300000, 'z'));
    // The same files as the round trip: the first 500 under /usr/share/doc.
    {
        const auto Files = FirstFiles("/usr/share/doc", 500);
        for (size_t I = 0; I < Files.size(); ++I) {
            std::string Data = ReadWholeFile(Files[I]);
            if (!Data.empty()) Inputs.emplace_back("doc" + std::to_string(I), std::move(Data));
        }
    }

    const std::filesystem::path Dir =
        std::filesystem::temp_directory_path() / ("vpl-skin-lha-" + std::to_string(::getpid()));
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir / "out");
    std::string Archive;
    for (const auto& [Name, Data] : Inputs) Archive += LhaMember(Name, Data);
    Archive.push_back('\0');
    { std::ofstream(Dir / "members.lzh", std::ios::binary) << Archive; }
    const std::string Lzh = (Dir / "members.lzh").string();
    EXPECT_EQ(
        std::system(("lha -tq '" + Lzh + "' >'" + (Dir / "test.log").string() + "' 2>&1").c_str()),
        0)
        << ReadWholeFile(Dir / "test.log");
    EXPECT_EQ(std::system(("lha -xqfw='" + (Dir / "out").string() + "' '" + Lzh + "' >'" +
                           (Dir / "extract.log").string() + "' 2>&1")
                              .c_str()),
              0)
        << ReadWholeFile(Dir / "extract.log");
    for (const auto& [Name, Data] : Inputs)
        EXPECT_TRUE(ReadWholeFile(Dir / "out" / Name) == Data)
            << Name << ", " << Data.size() << " bytes";
    std::filesystem::remove_all(Dir);
}

}  // namespace
}  // namespace velmo
