// Pictures of skinned windows kept as goldens: made by our own code, looked
// at by a person when committed under tests/data/skin/, and compared pixel
// for pixel afterwards.
//
// VPL_WRITE_SKIN_GOLDENS=dir writes the pictures into dir (under the same
// relative names) instead of comparing them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/gdi/Bitmap.h"
#include "tests/support/RenderSupport.h"
#include "tests/support/TestSupport.h"

namespace velmo::skingolden {

inline std::filesystem::path GoldenDir() {
    return vpltest::SourceDir() / "tests" / "data" / "skin";
}

// Compares Got with the golden Name (a PNG, relative to the goldens'
// folder), or writes it when goldens are being made.
inline void CheckGolden(const TBitmap& Got, const std::string& Name) {
    vpltest::TRgbRaster Pixels(Got.Width(), Got.Height());
    for (int Y = 0; Y < Got.Height(); ++Y)
        for (int X = 0; X < Got.Width(); ++X) {
            const TColor C = Got.GetPixel(X, Y);
            uint8_t* P = Pixels.Pixel(X, Y);
            P[0] = uint8_t(C & 0xFF), P[1] = uint8_t((C >> 8) & 0xFF),
            P[2] = uint8_t((C >> 16) & 0xFF);
        }
    if (const char* Dir = std::getenv("VPL_WRITE_SKIN_GOLDENS")) {
        const std::filesystem::path Out = std::filesystem::path(Dir) / Name;
        std::filesystem::create_directories(Out.parent_path());
        ASSERT_TRUE(vpltest::WritePngRaster(Out, Pixels));
        return;
    }
    const auto Path = GoldenDir() / Name;
    vpltest::TRgbRaster Want;
    std::string Why;
    ASSERT_TRUE(vpltest::ReadPngRaster(Path, Want, &Why)) << Path << ": " << Why;
    ASSERT_EQ(Want.width, Pixels.width) << Name;
    ASSERT_EQ(Want.height, Pixels.height) << Name;
    int N = 0;
    std::string First;
    for (int Y = 0; Y < Want.height; ++Y)
        for (int X = 0; X < Want.width; ++X)
            if (!std::equal(Want.Pixel(X, Y), Want.Pixel(X, Y) + 3, Pixels.Pixel(X, Y)) && !N++)
                First = " first at " + std::to_string(X) + "," + std::to_string(Y);
    EXPECT_EQ(N, 0) << Name << ": pixels differ" << First;
}

}  // namespace velmo::skingolden
