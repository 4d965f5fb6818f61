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

struct TOwnSkinPicture {
    std::string Name;
    std::string Bytes;
    int Bits;       // bits per pixel the file must have
    int Colours;    // colour-table entries, 0 for none
};

TEST(oracle, skin_images_read_by_imagemagick) {
    VPL_REQUIRE_TOOL("identify");
    VPL_REQUIRE_TOOL("convert");

    std::vector<TOwnSkinPicture> Pictures;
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

    // Every picture written out; ImageMagick runs once per step over all
    // of them: identify, then convert BMP to PNG, then PNG to raw RGB.
    const fs::path Dir = fs::temp_directory_path() / ("skinimages-" + std::to_string(getpid()));
    fs::remove_all(Dir);
    fs::create_directories(Dir / "png");
    fs::create_directories(Dir / "rgb");
    std::vector<std::string> Bmps;
    for (const TOwnSkinPicture& P : Pictures) {
        std::ofstream Out(Dir / P.Name, std::ios::binary);
        Out << P.Bytes;
        Bmps.push_back((Dir / P.Name).string());
    }
    std::vector<std::string> Identify = {"identify", "-format", "%f %m %w %h %z %r\\n"};
    Identify.insert(Identify.end(), Bmps.begin(), Bmps.end());
    const vpltest::CommandResult Id = vpltest::RunCommand(Identify);
    ASSERT_EQ(Id.exitCode, 0) << Id.err;
    // Picture K becomes png/K.png, then rgb/K.rgb.
    std::vector<std::string> ToPng = {"convert"};
    ToPng.insert(ToPng.end(), Bmps.begin(), Bmps.end());
    ToPng.insert(ToPng.end(), {"+adjoin", (Dir / "png" / "%d.png").string()});
    ASSERT_EQ(vpltest::RunCommand(ToPng).exitCode, 0);
    std::vector<std::string> ToRgb = {"convert"};
    for (size_t K = 0; K < Pictures.size(); ++K)
        ToRgb.push_back((Dir / "png" / (std::to_string(K) + ".png")).string());
    ToRgb.insert(ToRgb.end(), {"-depth", "8", "+adjoin", (Dir / "rgb" / "%d.rgb").string()});
    ASSERT_EQ(vpltest::RunCommand(ToRgb).exitCode, 0);

    for (size_t Index = 0; Index < Pictures.size(); ++Index) {
        const TOwnSkinPicture& P = Pictures[Index];
        SCOPED_TRACE(P.Name);
        TBitmap Ours;
        {
            TMemoryStream S;
            S.WriteBuffer(P.Bytes);
            S.SetPosition(0);
            Ours.LoadFromStream(S);
        }
        ASSERT_FALSE(Ours.Empty());
        EXPECT_EQ(Ours.BitsPerPixel(), P.Bits);

        // Size, bits per channel or index, and class: 24 bits are three
        // 8-bit channels of direct colour; palette files are pseudo-class
        // with their colour table.
        const std::string Expected = P.Name + " BMP3 " + std::to_string(Ours.Width()) + " " +
                                     std::to_string(Ours.Height()) + " " +
                                     std::to_string(P.Bits == 24 ? 8 : P.Bits) + " " +
                                     (P.Bits == 24 ? "DirectClass sRGB" : "PseudoClass");
        EXPECT_NE(Id.out.find(Expected), std::string::npos) << Expected << "\n" << Id.out;
        if (P.Colours) {
            const vpltest::CommandResult Verbose =
                vpltest::RunCommand({"identify", "-verbose", (Dir / P.Name).string()});
            EXPECT_NE(Verbose.out.find("Colormap entries: " + std::to_string(P.Colours)), std::string::npos);
        }

        // Through PNG to raw RGB: pixel for pixel ours.
        const std::string Rgb = skintest::ReadWholeFile(Dir / "rgb" / (std::to_string(Index) + ".rgb"));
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
