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
#include "tests/skin/SkinFixtures.h"

namespace velmo {
namespace {

using skintest::FirstFiles;
using skintest::RandomBytes;
using skintest::ReadWholeFile;

uint16_t Crc16(const std::string& Data) {
    uint16_t Crc = 0;
    for (unsigned char C : Data) {
        Crc ^= C;
        for (int I = 0; I < 8; ++I)
            Crc = (Crc & 1) ? uint16_t((Crc >> 1) ^ 0xA001) : uint16_t(Crc >> 1);
    }
    return Crc;
}

void Put16(std::string& Out, uint32_t V) {
    Out.push_back(char(V & 0xFF));
    Out.push_back(char((V >> 8) & 0xFF));
}

void Put32(std::string& Out, uint32_t V) {
    Put16(Out, V & 0xFFFF);
    Put16(Out, V >> 16);
}

// One level-0 member: header size, checksum, method, sizes, DOS time,
// attribute, level, name and the CRC of the original, then the stream.
std::string LhaMember(const std::string& Name, const std::string& Data) {
    const std::string Packed = TLZH::Pack(Data);
    std::string H = "-lh1-";
    Put32(H, uint32_t(Packed.size()));
    Put32(H, uint32_t(Data.size()));
    Put16(H, 0x6000);  // 12:00:00
    Put16(H, 0x5A21);  // 2025-01-01
    H.push_back(char(0x20));
    H.push_back(char(0));
    H.push_back(char(Name.size()));
    H += Name;
    Put16(H, Crc16(Data));
    unsigned Sum = 0;
    for (unsigned char C : H) Sum += C;
    std::string Out;
    Out.push_back(char(H.size()));
    Out.push_back(char(Sum & 0xFF));
    return Out + H + Packed;
}

TEST(oracle, skin_lzh_decoded_by_lhasa) {
    if (std::system("command -v lha >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "lha (lhasa) is not installed";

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
