// Page files joined into one multipage TIFF, in both byte orders, read back
// by libtiff's tools: every directory found, each split piece equal to the
// page it came from, out-of-line values still in place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codecs/TIFFWriters.h"
#include "render/PageTIFFWriters.h"
#include "tests/support/TestSupport.h"

using namespace velmo;

namespace {

TBitmap Picture(int W, int H, int Seed) {
    TBitmap B(W, H, pf24bit);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X)
            B.SetPixel(X, Y,
                       TColor((X * (40 + Seed)) % 256 | ((Y * 70) % 256) << 8 |
                              ((X ^ Y) * Seed % 256) << 16));
    return B;
}

size_t Count(const std::string& S, const std::string& What) {
    size_t N = 0;
    for (size_t At = S.find(What); At != std::string::npos; At = S.find(What, At + 1)) ++N;
    return N;
}

TEST(TIFFJoinOracle, BothByteOrdersReadByLibtiff) {
    for (const char* Tool : {"tiffcp", "tiffset", "tiffinfo", "tiffdump", "tiffsplit", "tiffcmp"})
        VPL_REQUIRE_TOOL(Tool);
    vpltest::TempDir Dir;
    // Our own page files: two RGB pages and a Group 4 page.
    std::vector<std::string> Ours;
    {
        TMemoryStream A, B, C;
        SaveBitmapAsTIFF(Picture(300, 200, 3), A, nullptr, 150);
        SaveBitmapAsTIFF(Picture(17, 5, 5), B, nullptr, 0);
        SaveBitmapAsG4TIFF(Picture(220, 150, 7), C, nullptr, 300);
        Ours = {A.Bytes(), B.Bytes(), C.Bytes()};
    }
    // Each page rewritten by libtiff in the byte order under test: many
    // strips (an array of offsets), one strip, and a description long
    // enough to stand outside its entry.
    const std::vector<std::vector<std::string>> Layout = {
        {"-r", "16"}, {"-s", "-r", "5"}, {"-r", "40"}};
    const std::string Description = "page joined behind others";
    for (const bool Big : {false, true}) {
        SCOPED_TRACE(Big ? "MM" : "II");
        std::vector<std::string> Pages;
        std::vector<std::string> Files;
        for (size_t I = 0; I < Ours.size(); ++I) {
            const std::string In = (Dir / ("ours" + std::to_string(I) + ".tif")).string();
            const std::string Out =
                (Dir / ((Big ? "mm" : "ii") + std::to_string(I) + ".tif")).string();
            vpltest::WriteFile(In, Ours[I]);
            std::vector<std::string> Cp = {"tiffcp", Big ? "-B" : "-L"};
            Cp.insert(Cp.end(), Layout[I].begin(), Layout[I].end());
            Cp.insert(Cp.end(), {In, Out});
            const auto R = vpltest::RunCommand(Cp);
            ASSERT_EQ(R.exitCode, 0) << R.err;
            ASSERT_EQ(vpltest::RunCommand(
                          {"tiffset", "-s", "270", Description + " " + std::to_string(I), Out})
                          .exitCode,
                      0);
            Pages.push_back(vpltest::ReadFile(Out));
            ASSERT_EQ(Pages.back().substr(0, 2), Big ? "MM" : "II");
            Files.push_back(Out);
        }
        // The same file through the appender and through the page writer.
        TMemoryStream Appended;
        Appended.WriteBuffer(Pages[0]);
        TMemoryStream Written;
        TMultipageTIFFWriter W(Written);
        for (size_t I = 0; I < Pages.size(); ++I) {
            TMemoryStream P, Q;
            P.WriteBuffer(Pages[I]);
            Q.WriteBuffer(Pages[I]);
            if (I > 0) {
                ASSERT_TRUE(AppendTIFFStream(Appended, P));
            }
            ASSERT_TRUE(W.AddPage(Q));
        }
        ASSERT_EQ(Appended.Bytes(), Written.Bytes());
        const std::string Joined = (Dir / (Big ? "joined-mm.tif" : "joined-ii.tif")).string();
        vpltest::WriteFile(Joined, Appended.Bytes());

        const auto Dump = vpltest::RunCommand({"tiffdump", Joined});
        ASSERT_EQ(Dump.exitCode, 0) << Dump.err;
        EXPECT_NE(Dump.out.find(Big ? "<big-endian>" : "<little-endian>"), std::string::npos)
            << Dump.out;
        const auto Info = vpltest::RunCommand({"tiffinfo", Joined});
        ASSERT_EQ(Info.exitCode, 0) << Info.err;
        EXPECT_EQ(Info.err, "");
        EXPECT_EQ(Count(Info.out, "TIFF Directory at offset"), 3u) << Info.out;
        for (size_t I = 0; I < Pages.size(); ++I)
            EXPECT_EQ(Count(Info.out, Description + " " + std::to_string(I)), 1u) << Info.out;

        const std::string Prefix = (Dir / (Big ? "piece-mm-" : "piece-ii-")).string();
        const auto Split = vpltest::RunCommand({"tiffsplit", Joined, Prefix});
        ASSERT_EQ(Split.exitCode, 0) << Split.err;
        const char* Pieces[] = {"aaa", "aab", "aac"};
        for (size_t I = 0; I < 3; ++I) {
            SCOPED_TRACE(Pieces[I]);
            const auto Cmp =
                vpltest::RunCommand({"tiffcmp", Prefix + Pieces[I] + ".tif", Files[I]});
            EXPECT_EQ(Cmp.exitCode, 0) << Cmp.out << Cmp.err;
        }
    }
}

}  // namespace
