// The imaging layer against ImageMagick: scaled pixels close to its
// -resize, and every written file read back by identify.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Utilities.h"
#include "app/imaging/Imaging.h"
#include "codecs/JPEGImage.h"
#include "core/PNG.h"
#include "platform/files/Stream.h"
#include "platform/files/WideFile.h"
#include "tests/app/AppTestHelpers.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using namespace velmo;

namespace {

// Soft shapes over gradients, like a photo without noise.
TBitmap Photo(int w, int h) {
    TBitmap b(w, h, pf24bit);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = b.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            if (w < 10 || h < 10) {  // a few pixels: a plain ramp
                row[3 * x] = uint8_t(60 + 40 * x + 20 * y);
                row[3 * x + 1] = uint8_t(200 - 30 * x);
                row[3 * x + 2] = uint8_t(90 + 25 * y);
                continue;
            }
            const double u = double(x) / w, v = double(y) / h;
            const double d = std::hypot(u - 0.4, v - 0.5);
            row[3 * x] = uint8_t(255 * u);
            row[3 * x + 1] = uint8_t(127.5 + 127 * std::sin(6 * v + 3 * u));
            row[3 * x + 2] = uint8_t(d < 0.25 ? 230 - 200 * d : 40 + 100 * v);
        }
    }
    return b;
}

void SavePng(const TBitmap& b, const fs::path& p) {
    TPNGWriter w(b);
    w.SaveToFile(vpltest::Wide(p));
}

TBitmap LoadPng(const fs::path& p) {
    TImagingImage i;
    i.LoadFromFile(vpltest::Wide(p));
    return i.Bitmap();
}

std::string Identify(const std::string& format, const fs::path& p) {
    auto r = vpltest::RunCommand({"identify", "-format", format, p.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

TEST(ImagingOracle, ScaleAgreesWithImageMagick) {
    VPL_REQUIRE_TOOL("convert");
    vpltest::TempDir dir;
    struct Case {
        int w, h, width;  // source size and the width asked for
        int outW, outH;
    };
    const Case cases[] = {
        {1000, 750, 800, 800, 600},
        {3, 2, 2, 2, 1},
        {2, 3, 1, 1, 2},
        {120, 90, 300, 300, 225},  // enlarging
    };
    for (const auto& c : cases) {
        const fs::path src = dir / "src.png", ours = dir / "ours.png", ref = dir / "ref.png";
        SavePng(Photo(c.w, c.h), src);
        int w = 0, h = 0;
        GetImageSize(vpltest::Wide(src), w, h);
        const int H = int(RoundHalfUp(h * (double(c.width) / w)));
        ASSERT_EQ(H, c.outH);
        fs::copy_file(src, ours, fs::copy_options::overwrite_existing);
        ResizeImageFile(vpltest::Wide(ours), vpltest::Wide(ours), c.width, H);
        const std::string geometry = std::to_string(c.outW) + "x" + std::to_string(c.outH) + "!";
        auto r = vpltest::RunCommand({"convert", src.string(), "-resize", geometry, ref.string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(Identify("%m %w %h", ours),
                  "PNG " + std::to_string(c.outW) + " " + std::to_string(c.outH));
        const TBitmap a = LoadPng(ours), b = LoadPng(ref);
        ASSERT_EQ(a.Width(), b.Width());
        ASSERT_EQ(a.Height(), b.Height());
        double sum = 0;
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width() * 3; ++x)
                sum += std::abs(int(a.ScanLine(y)[x]) - int(b.ScanLine(y)[x]));
        const double mean = sum / (double(a.Width()) * a.Height() * 3);
        EXPECT_LE(mean, 3.0) << c.w << "x" << c.h << " -> " << geometry;
    }
}

TEST(ImagingOracle, EncodersReadBack) {
    VPL_REQUIRE_TOOL("identify");
    vpltest::TempDir dir;
    SavePng(Photo(64, 48), dir / "src.png");
    struct Case {
        const char* dest;
        const char* magick;
        TImageFormat format;
    };
    const Case cases[] = {{"o.jpg", "JPEG", TImageFormat::JPEG},
                          {"o.bmp", "BMP", TImageFormat::BMP},
                          {"o.gif", "GIF", TImageFormat::GIF},
                          {"o.png", "PNG", TImageFormat::PNG}};
    for (const auto& c : cases) {
        // A scale to the same size marks the image changed, so every format
        // goes through its encoder.
        TImagingImage image;
        image.LoadFromFile(vpltest::Wide(dir / "src.png"));
        image.Scale(64, 48);
        image.SetSaveFormat(c.format);
        ConvertImageFile(vpltest::Wide(dir / "src.png"), vpltest::Wide(dir / c.dest));
        image.SaveToFile(vpltest::Wide(dir / (std::string("scaled-") + c.dest)));
        for (const fs::path& p : {dir / c.dest, dir / (std::string("scaled-") + c.dest)}) {
            const std::string got = Identify("%m %w %h", p);
            EXPECT_TRUE(got.rfind(c.magick, 0) == 0 && got.ends_with(" 64 48")) << p << ": " << got;
        }
    }
    // The default JPEG quality, and the re-encoding table.
    EXPECT_EQ(Identify("%Q", dir / "o.jpg"), std::to_string(DefaultJPEGQuality));
    const std::pair<double, int> table[] = {{75.9, 75}, {0, 1}, {256, 1}, {150, 100}};
    for (auto [given, used] : table) {
        fs::copy_file(dir / "o.jpg", dir / "q.jpg", fs::copy_options::overwrite_existing);
        RecompressJPEGFile(vpltest::Wide(dir / "q.jpg"), int(given));
        EXPECT_EQ(Identify("%Q", dir / "q.jpg"), std::to_string(used)) << given;
    }
}

}  // namespace

namespace {

// PNG files of every layout the reader takes apart row by row, written by
// ImageMagick: our pixels (alpha too) match ImageMagick's own reading of
// them, within one step where 16-bit samples are cut to 8 bits.
TEST(ImagingOracle, PngLayoutsReadAsImageMagickReadsThem) {
    vpltest::TempDir dir;
    struct TCase {
        const char* Name;
        std::vector<std::string> Options;
        std::string Output;
        int Tolerance;
    };
    const std::vector<TCase> cases = {
        {"rgb", {}, "PNG24:", 0},
        {"interlaced", {"-interlace", "PNG"}, "PNG24:", 0},
        {"rgb16", {"-depth", "16"}, "PNG48:", 1},
        {"rgba", {"-alpha", "set", "-channel", "A", "-fx", "(i+j)/80", "+channel"}, "PNG32:", 0},
        {"grey-alpha",
         {"-colorspace", "Gray", "-alpha", "set", "-channel", "A", "-fx", "j/32", "+channel",
          "-depth", "8"},
         "PNG:",
         0},
        {"grey4", {"-colorspace", "Gray", "-depth", "4"}, "PNG:", 0},
        {"palette-alpha",
         {"-colors", "16", "-alpha", "set", "-channel", "A", "-fx", "i<20?0:1", "+channel"},
         "PNG8:",
         0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path file = dir / (std::string(c.Name) + ".png");
        std::vector<std::string> make = {"convert", "-seed", "4", "-size", "48x32", "plasma:fractal"};
        make.insert(make.end(), c.Options.begin(), c.Options.end());
        make.push_back(c.Output + file.string());
        auto made = vpltest::RunCommand(make);
        ASSERT_EQ(made.exitCode, 0) << made.err;
        auto ref = vpltest::RunCommand({"convert", file.string(), "-depth", "8", "rgba:-"});
        ASSERT_EQ(ref.exitCode, 0) << ref.err;
        ASSERT_EQ(ref.out.size(), size_t(48 * 32 * 4));
        const TBitmap ours = LoadPng(file);
        ASSERT_EQ(ours.Width(), 48);
        ASSERT_EQ(ours.Height(), 32);
        const bool alpha = ours.PixelFormat() == pf32bit;
        const int n = alpha ? 4 : 3;
        int worst = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 48; ++x) {
                const uint8_t* p = ours.ScanLine(y) + x * n;
                const auto* r = reinterpret_cast<const uint8_t*>(ref.out.data()) + (y * 48 + x) * 4;
                const int a = alpha ? p[3] : 255;
                worst = std::max(worst, std::abs(a - r[3]));
                // Colour under full transparency is whatever was stored.
                if (r[3] == 0) continue;
                worst = std::max({worst, std::abs(p[2] - r[0]), std::abs(p[1] - r[1]),
                                  std::abs(p[0] - r[2])});
            }
        EXPECT_LE(worst, c.Tolerance);
    }
}

}  // namespace
