// The GIF writer's files read by giflib's tools as by our decoder, and the GIF decoder against
// ImageMagick on files it made.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>

#include "codecs/GIFDecoder.h"
#include "codecs/GIFWriter.h"
#include "tests/support/TestSupport.h"

using namespace velmo;

namespace {

TEST(GIFCodecsOracle, WriterOutputReadByGiflib) {
    VPL_REQUIRE_TOOL("giftext");
    VPL_REQUIRE_TOOL("gif2rgb");
    vpltest::TempDir D;
    std::srand(3);
    for (auto [W, H, Colours] : {std::tuple{97, 41, 200}, std::tuple{1, 1, 1}, std::tuple{300, 120, 256}}) {
        SCOPED_TRACE(W);
        TBitmap B(W, H, pf24bit);
        std::vector<TColor> Table;
        for (int I = 0; I < Colours; ++I) Table.push_back(TColor(std::rand() & 0xFFFFFF));
        for (int Y = 0; Y < H; ++Y)
            for (int X = 0; X < W; ++X) B.SetPixel(X, Y, Table[size_t(std::rand() % Colours)]);
        TMemoryStream S;
        SaveBitmapAsGIF(B, S);
        vpltest::WriteFile(D / "p.gif", S.Bytes());
        const auto Text = vpltest::RunCommand({"giftext", (D / "p.gif").string()});
        ASSERT_EQ(Text.exitCode, 0) << Text.err;
        EXPECT_NE(Text.out.find("Width = " + std::to_string(W) + ", Height = " + std::to_string(H)),
                  std::string::npos)
            << Text.out;
        EXPECT_NE(Text.out.find("Image #1"), std::string::npos);
        EXPECT_EQ(Text.out.find("Image #2"), std::string::npos);
        EXPECT_NE(Text.out.find("BitsPerPixel = 8"), std::string::npos) << Text.out;
        const auto Rgb = vpltest::RunCommand({"gif2rgb", "-1", "-o", (D / "p.rgb").string(), (D / "p.gif").string()});
        ASSERT_EQ(Rgb.exitCode, 0) << Rgb.err;
        // At most 256 colours: giflib sees the page's own colours, also
        // those that share a 5-5-5 cell.
        const std::string Px = vpltest::ReadFile(D / "p.rgb");
        ASSERT_EQ(Px.size(), size_t(W) * size_t(H) * 3);
        for (int Y = 0; Y < H; ++Y)
            for (int X = 0; X < W; ++X) {
                const size_t I = 3 * (size_t(Y) * size_t(W) + size_t(X));
                const TColor C = B.GetPixel(X, Y);
                ASSERT_EQ(TColor(uint8_t(Px[I]) | uint8_t(Px[I + 1]) << 8 | uint8_t(Px[I + 2]) << 16), C)
                    << X << "," << Y;
            }
    }
}

// The quantized page as giflib's dump and ImageMagick decode the file: each
// pixel the palette entry of its index in the writer's 8-bit bitmap. Pages
// with and without reductions, and a 32-bit source.
TEST(GIFCodecsOracle, WriterOutputDecodedByGifbuildAndImageMagick) {
    VPL_REQUIRE_TOOL("gifbuild");
    VPL_REQUIRE_TOOL("convert");
    vpltest::TempDir D;
    std::srand(4);
    struct TCase {
        const char* Name;
        int W, H;
        TPixelFormat Format;
        int Colours;  // random picks from this many colours; 0: a gradient of thousands
    };
    const TCase Cases[] = {
        {"gradient", 410, 37, pf24bit, 0},
        {"200 colours", 130, 70, pf24bit, 200},
        {"32-bit source", 64, 50, pf32bit, 0},
        {"every colour random", 150, 90, pf24bit, 1 << 24},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TBitmap B(C.W, C.H, C.Format);
        std::vector<TColor> Table;
        for (int I = 0; C.Colours && C.Colours < 256 * 256 && I < C.Colours; ++I)
            Table.push_back(TColor(std::rand() & 0xFFFFFF));
        for (int Y = 0; Y < C.H; ++Y)
            for (int X = 0; X < C.W; ++X) {
                TColor V = TColor((X * 5) % 256 | ((Y * 7 + X / 2) % 256) << 8 | ((X * Y) % 256) << 16);
                if (!Table.empty()) V = Table[size_t(std::rand()) % Table.size()];
                if (C.Colours >= 256 * 256) V = TColor(std::rand() & 0xFFFFFF);
                B.SetPixel(X, Y, V);
            }
        TPDFGIFWriter W;
        W.Assign(B);
        TMemoryStream S;
        W.SaveToStream(S);
        const std::string Gif = (D / "w.gif").string();
        vpltest::WriteFile(Gif, S.Bytes());
        const TBitmap& Q = *W.Bitmap();
        auto Expected = [&](int X, int Y) {
            const TRGBQuad E = Q.Palette()[size_t(Q.GetPixelIndex(X, Y))];
            return std::array<int, 3>{E.rgbRed, E.rgbGreen, E.rgbBlue};
        };

        const auto Dump = vpltest::RunCommand({"gifbuild", "-d", Gif});
        ASSERT_EQ(Dump.exitCode, 0) << Dump.err;
        std::vector<std::array<int, 3>> Map;
        std::istringstream In(Dump.out);
        std::string Line;
        std::smatch M;
        while (std::getline(In, Line)) {
            if (std::regex_search(Line, M, std::regex("^\\s*rgb (\\d+) (\\d+) (\\d+)")))
                Map.push_back({std::stoi(M[1]), std::stoi(M[2]), std::stoi(M[3])});
            if (Line.rfind("image bits", 0) == 0) break;
        }
        ASSERT_EQ(Map.size(), 256u);
        EXPECT_EQ(Line, "image bits " + std::to_string(C.W) + " by " + std::to_string(C.H) + " hex");
        for (int Y = 0; Y < C.H; ++Y) {
            ASSERT_TRUE(std::getline(In, Line));
            ASSERT_EQ(Line.size(), size_t(2 * C.W)) << Y;
            for (int X = 0; X < C.W; ++X) {
                const int Index = std::stoi(Line.substr(size_t(2 * X), 2), nullptr, 16);
                ASSERT_EQ(Map[size_t(Index)], Expected(X, Y)) << X << "," << Y;
            }
        }

        const auto Rgb = vpltest::RunCommand({"convert", Gif, "-depth", "8", "rgb:-"});
        ASSERT_EQ(Rgb.exitCode, 0) << Rgb.err;
        ASSERT_EQ(Rgb.out.size(), size_t(C.W) * size_t(C.H) * 3);
        for (int Y = 0; Y < C.H; ++Y)
            for (int X = 0; X < C.W; ++X) {
                const size_t I = 3 * (size_t(Y) * size_t(C.W) + size_t(X));
                const std::array<int, 3> Got = {uint8_t(Rgb.out[I]), uint8_t(Rgb.out[I + 1]), uint8_t(Rgb.out[I + 2])};
                ASSERT_EQ(Got, Expected(X, Y)) << X << "," << Y;
            }
        // Without reductions the page keeps its own colours.
        if (!Table.empty())
            for (int Y = 0; Y < C.H; ++Y)
                for (int X = 0; X < C.W; ++X) {
                    const auto E = Expected(X, Y);
                    ASSERT_EQ(TColor(E[0] | E[1] << 8 | E[2] << 16), B.GetPixel(X, Y));
                }
    }
}

TEST(GIFCodecsOracle, DecoderMatchesImageMagick) {
    VPL_REQUIRE_TOOL("convert");
    vpltest::TempDir D;
    for (const char* Interlace : {"none", "gif"}) {
        SCOPED_TRACE(Interlace);
        const std::string Gif = (D / "x.gif").string();
        ASSERT_EQ(vpltest::RunCommand({"convert", "-size", "53x29", "plasma:fractal", "-seed", "9", "-colors", "64",
                                       "-interlace", Interlace, Gif}).exitCode, 0);
        const auto Rgb = vpltest::RunCommand({"convert", Gif, "-depth", "8", "rgb:-"});
        ASSERT_EQ(Rgb.exitCode, 0);
        TPDFGIFDecoder G;
        G.LoadFromString(vpltest::ReadFile(Gif));
        TBitmap B;
        G.SaveToBitmap(B);
        ASSERT_EQ(B.Width(), 53);
        ASSERT_EQ(Rgb.out.size(), 53u * 29u * 3u);
        for (int Y = 0; Y < 29; ++Y)
            for (int X = 0; X < 53; ++X) {
                const size_t I = 3 * (size_t(Y) * 53 + size_t(X));
                ASSERT_EQ(B.GetPixel(X, Y), TColor(uint8_t(Rgb.out[I]) | uint8_t(Rgb.out[I + 1]) << 8 |
                                                   uint8_t(Rgb.out[I + 2]) << 16))
                    << X << "," << Y;
            }
    }
}

}  // namespace
