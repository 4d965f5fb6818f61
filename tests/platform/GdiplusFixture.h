// The fixture of the Gdiplus test suite, shared by every file that adds
// tests to it: the library is started for each test and shut down after,
// and no cairo context may have entered an error state meanwhile. Also the
// image the suite's drawing tests draw on.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gdiplus/GraphicsCore.h"

class Gdiplus : public ::testing::Test {
protected:
    void SetUp() override {
        velmo::GdiplusStartupInput In;
        ASSERT_EQ(velmo::gdiplus::GdiplusStartup(&Token, &In, nullptr), velmo::gsOk);
    }
    void TearDown() override {
        EXPECT_EQ(velmo::gdiplus::CairoFaults(), 0);
        velmo::gdiplus::GdiplusShutdown(Token);
    }
    velmo::GpULONG_PTR Token = 0;
};

namespace velmo::gdiplustest {

// A white 24bppRGB image with a graphics on it.
class TImageTarget {
public:
    TImageTarget(int W, int H) {
        TGPStatus S;
        B = gdiplus::NewBitmap(W, H, PixelFormat24bppRGB, S);
        EXPECT_EQ(S, gsOk);
        for (int Y = 0; Y < H; ++Y) std::memset(B->Row(Y), 0xFF, size_t(W) * 3);
        EXPECT_EQ(gdiplus::GdipGetImageGraphicsContext(B, &G), gsOk);
    }
    ~TImageTarget() {
        EXPECT_EQ(gdiplus::GdipDeleteGraphics(G), gsOk);
        gdiplus::DisposeLiveImage(B);
    }
    TImageTarget(const TImageTarget&) = delete;
    TImageTarget& operator=(const TImageTarget&) = delete;
    // Pixel as 0xRRGGBB.
    uint32_t At(int X, int Y) const {
        const uint8_t* P = B->Row(Y) + 3 * X;
        return (uint32_t(P[2]) << 16) | (uint32_t(P[1]) << 8) | P[0];
    }
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> Out;
        for (int Y = 0; Y < B->Height; ++Y)
            Out.insert(Out.end(), B->Row(Y), B->Row(Y) + B->Width * 3);
        return Out;
    }
    // Nothing drawn: every pixel still white.
    bool Blank() const {
        for (uint8_t V : Bytes())
            if (V != 0xFF) return false;
        return true;
    }
    GpBitmap* B = nullptr;
    GpGraphics* G = nullptr;
};

}  // namespace velmo::gdiplustest
