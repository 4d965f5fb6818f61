// The resolution of a TIFF structure's first directory, and the malformed
// structures that must give False without reading outside the data.
#include <string>

#include <gtest/gtest.h>

#include "content/ExifReader.h"
#include "tests/codecs/TIFFFiles.h"

using namespace velmo;

namespace {

std::string ExifBe16(uint32_t v) { return {char(v >> 8), char(v & 0xFF)}; }
std::string ExifBe32(uint32_t v) { return ExifBe16(v >> 16) + ExifBe16(v & 0xFFFF); }

// Little-endian: X as a rational at an offset, Y as a SHORT, unit as SHORT.
std::string LittleTiff(uint32_t XNum, uint32_t XDen, uint32_t RationalOffset = 50) {
    std::string t = "II" + tifftest::Le16(42) + tifftest::Le32(8) + tifftest::Le16(3);
    t += tifftest::Le16(282) + tifftest::Le16(5) + tifftest::Le32(1) +
         tifftest::Le32(RationalOffset);
    t += tifftest::Le16(283) + tifftest::Le16(3) + tifftest::Le32(1) + tifftest::Le16(150) +
         tifftest::Le16(0);
    t += tifftest::Le16(296) + tifftest::Le16(3) + tifftest::Le32(1) + tifftest::Le16(2) +
         tifftest::Le16(0);
    t += tifftest::Le32(0);
    t.resize(50, '\0');
    return t + tifftest::Le32(XNum) + tifftest::Le32(XDen);
}

}  // namespace

TEST(ExifReader, Resolution) {
    const struct {
        const char* Name;
        std::string Data;
        bool Ok;
        double X, Y;
        int Unit;
    } cases[] = {
        {"little-endian", LittleTiff(600, 2), true, 300, 150, 2},
        {"big-endian rationals",
         "MM" + ExifBe16(42) + ExifBe32(8) + ExifBe16(1) + ExifBe16(283) + ExifBe16(5) + ExifBe32(1) + ExifBe32(26) + ExifBe32(0) +
             ExifBe32(72) + ExifBe32(1),
         true, 0, 72, 0},
        {"zero denominator ignored", LittleTiff(600, 0), true, 0, 150, 2},
        {"rational outside the data ignored", LittleTiff(600, 2, 0xFFFFFFF0u), true, 0, 150, 2},
        {"directory outside the data", "II" + tifftest::Le16(42) + tifftest::Le32(0xFFFFFFF0u),
         false, 0, 0, 0},
        {"directory cut short",
         "II" + tifftest::Le16(42) + tifftest::Le32(8) + tifftest::Le16(40) + std::string(20, '\0'),
         false, 0, 0, 0},
        {"wrong magic", "II" + tifftest::Le16(43) + tifftest::Le32(8) + tifftest::Le16(0), false, 0,
         0, 0},
        {"not a TIFF", "JFIF....", false, 0, 0, 0},
        {"too short", "II*", false, 0, 0, 0},
        {"no entries", "II" + tifftest::Le16(42) + tifftest::Le32(8) + tifftest::Le16(0), true, 0,
         0, 0},
    };
    for (const auto& c : cases) {
        TExifResolution r;
        EXPECT_EQ(ReadTIFFResolution(c.Data, r), c.Ok) << c.Name;
        EXPECT_EQ(r.XRes, c.X) << c.Name;
        EXPECT_EQ(r.YRes, c.Y) << c.Name;
        EXPECT_EQ(r.Unit, c.Unit) << c.Name;
    }
}
