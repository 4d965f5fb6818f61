#include "resources/Resources.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/TestSupport.h"

namespace velmo {
namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(Resources, MissingResourceRaisesAndFindAnswersNothing) {
    EXPECT_FALSE(Resources::Find(4711).has_value());
    EXPECT_THROW(Resources::Get(4711), EResNotFound);
    EXPECT_THROW(Resources::Get(11000), EResNotFound);
    EXPECT_TRUE(Resources::PredefinedCMapName(0).empty());
    EXPECT_TRUE(Resources::PredefinedCMapName(166).empty());
}

TEST(Resources, EveryResourceIsThere) {
    for (int id : {11932, 11936, 11949, 11950, Resources::kSRGBProfile, Resources::kGlyphList,
                   Resources::kDingbatsFont})
        EXPECT_GT(Resources::Get(id).size(), 1000u) << id;
    for (int k = 1; k <= Resources::kCMapCount; ++k) {
        EXPECT_FALSE(Resources::PredefinedCMapName(k).empty()) << k;
        EXPECT_FALSE(Resources::Get(Resources::kCMapBase + k).empty()) << k;
    }
    EXPECT_EQ(Resources::PredefinedCMapName(1), "78-EUC-H");
    EXPECT_EQ(Resources::PredefinedCMapName(98), "Identity-H");
    EXPECT_EQ(Resources::PredefinedCMapName(165), "WP-Symbol");
}

TEST(Resources, ProfileIsStoredAsInstalled) {
    std::string_view icc = Resources::Get(Resources::kSRGBProfile);
    EXPECT_EQ(std::string(icc), ReadFile("/usr/share/color/icc/sRGB.icc"));
    EXPECT_EQ(icc.substr(36, 4), "acsp");
}

// Hexadecimal zlib data: upper-case digits, two a byte, of a zlib stream at
// the default level that inflates to the committed file.
TEST(Resources, HexZlibDataInflatesToItsFile) {
    const std::string Data = (vpltest::SourceDir() / "resources" / "data").string();
    const std::pair<int, std::string> Cases[] = {
        {Resources::kAttachmentIcon, Data + "/attachment-icon.rgb"},
        {Resources::kStampBase, Data + "/stamps/Approved.txt"},
        {Resources::kStampBase + Resources::kStampCount - 1, Data + "/stamps/ForPublicRelease.txt"},
    };
    for (const auto& [Id, Path] : Cases) {
        SCOPED_TRACE(Path);
        const std::string_view Hex = Resources::Get(Id);
        ASSERT_EQ(Hex.size() % 2, 0u);
        EXPECT_EQ(Hex.substr(0, 4), "789C");
        ASSERT_EQ(Hex.find_first_not_of("0123456789ABCDEF"), std::string_view::npos);
        std::string Packed;
        for (size_t I = 0; I < Hex.size(); I += 2)
            Packed.push_back(static_cast<char>(std::stoi(std::string(Hex.substr(I, 2)), nullptr, 16)));
        const std::string Expected = ReadFile(Path);
        ASSERT_FALSE(Expected.empty());
        std::string Out(Expected.size() + 1, '\0');
        uLongf OutLen = Out.size();
        ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(Out.data()), &OutLen,
                             reinterpret_cast<const Bytef*>(Packed.data()), Packed.size()),
                  Z_OK);
        Out.resize(OutLen);
        EXPECT_EQ(Out, Expected);
    }
    EXPECT_EQ(ReadFile(Data + "/attachment-icon.rgb").size(), 28u * 28u * 3u);
}

}  // namespace
}  // namespace velmo
