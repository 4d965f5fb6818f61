// ImageMagick reads our skin's pictures as we mean them: every member BMP
// at its size with 24 bits, the program bitmaps at one bit and at sixteen
// colours, and its PNG conversion has the pixels our BMP reader gives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/gdi/Bitmap.h"
#include "resources/Resources.h"
#include "skin/SkinResources.h"
#include "tests/skin/OwnSkinSupport.h"
#include "tests/skin/SkinFixtures.h"
#include "tests/support/TestSupport.h"

namespace velmo {
namespace {

namespace fs = std::filesystem;

struct TPicture {
    std::string Name;
    std::string Bytes;
    int Bits;       // bits per pixel the file must have
    int Colours;    // colour-table entries, 0 for none
};

TEST(oracle, skin_images_read_by_imagemagick) {
    if (!vpltest::HaveTool("identify") || !vpltest::HaveTool("convert"))
        GTEST_SKIP() << "ImageMagick (identify, convert) is not installed";

    std::vector<TPicture> Pictures;
    for (const auto& [Name, Body] : skintest::ArchiveMembers(OwnSkinArchive()))
        if (Name.size() > 4 && Name.compare(Name.size() - 4, 4, ".bmp") == 0)
            Pictures.push_back({Name, Body, 24, 0});
    ASSERT_GT(Pictures.size(), 40u) << "our skin is missing from the program";
    const struct {
        const char* Name;
        int Id, Bits, Colours;
    } Programs[] = {{"dirivedavir.bmp", kMenuGlyphsId, 1, 2},
                    {"track.bmp", kTrackId, 4, 16},
                    {"trackvert.bmp", kTrackVertId, 4, 16}};
    for (const auto& P : Programs) {
        const auto Data = Resources::Find(P.Id);
        ASSERT_TRUE(Data.has_value()) << P.Name;
        Pictures.push_back({P.Name, std::string(*Data), P.Bits, P.Colours});
    }

    const fs::path Dir = fs::temp_directory_path() / ("skinimages-" + std::to_string(getpid()));
    fs::create_directories(Dir);
    for (const TPicture& P : Pictures) {
        SCOPED_TRACE(P.Name);
        const fs::path File = Dir / P.Name;
        {
            std::ofstream Out(File, std::ios::binary);
            Out << P.Bytes;
        }
        TBitmap Ours;
        {
            TMemoryStream S;
            S.WriteBuffer(P.Bytes);
            S.SetPosition(0);
            Ours.LoadFromStream(S);
        }
        ASSERT_FALSE(Ours.Empty());

        // Size, bits per channel or index, and class: 24 bits are three
        // 8-bit channels of direct colour; palette files are pseudo-class
        // with their colour table.
        const vpltest::CommandResult Id =
            vpltest::RunCommand({"identify", "-format", "%m %w %h %z %r", File.string()});
        ASSERT_EQ(Id.exitCode, 0) << Id.err;
        const std::string Expected = "BMP3 " + std::to_string(Ours.Width()) + " " +
                                     std::to_string(Ours.Height()) + " " +
                                     std::to_string(P.Bits == 24 ? 8 : P.Bits) + " " +
                                     (P.Bits == 24 ? "DirectClass sRGB" : "PseudoClass");
        EXPECT_EQ(Id.out.substr(0, Expected.size()), Expected) << Id.out;
        if (P.Colours) {
            const vpltest::CommandResult Verbose = vpltest::RunCommand({"identify", "-verbose", File.string()});
            EXPECT_NE(Verbose.out.find("Colormap entries: " + std::to_string(P.Colours)), std::string::npos);
        }
        EXPECT_EQ(Ours.BitsPerPixel(), P.Bits);

        // Through PNG and back to raw RGB, pixel for pixel ours.
        const fs::path Png = Dir / (P.Name + ".png"), Raw = Dir / (P.Name + ".rgb");
        ASSERT_EQ(vpltest::RunCommand({"convert", File.string(), Png.string()}).exitCode, 0);
        ASSERT_EQ(vpltest::RunCommand({"convert", Png.string(), "-depth", "8", "rgb:" + Raw.string()}).exitCode,
                  0);
        const std::string Rgb = skintest::ReadWholeFile(Raw);
        ASSERT_EQ(Rgb.size(), size_t(Ours.Width()) * Ours.Height() * 3);
        int Differ = 0;
        for (int Y = 0; Y < Ours.Height(); ++Y)
            for (int X = 0; X < Ours.Width(); ++X) {
                const TColor C = Ours.GetPixel(X, Y);  // $00BBGGRR
                const size_t K = (size_t(Y) * Ours.Width() + X) * 3;
                const uint32_t Theirs = uint8_t(Rgb[K]) | uint8_t(Rgb[K + 1]) << 8 | uint8_t(Rgb[K + 2]) << 16;
                if (uint32_t(C) != Theirs && Differ++ < 3)
                    ADD_FAILURE() << "pixel " << X << "," << Y << ": ours " << std::hex << C << ", theirs "
                                  << Theirs;
            }
        EXPECT_EQ(Differ, 0);
    }
    fs::remove_all(Dir);
}

}  // namespace
}  // namespace velmo
