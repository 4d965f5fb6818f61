// Strokes drawn one after another: the device keeps the pen of the last
// stroke while the next asks for the same one, so every stroke must still
// draw with its own colour, width, caps, joins, miter limit, dashes and
// transform after a stroke that differed in that alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/RenderSupport.h"
#include "tests/support/TestSupport.h"

namespace {

vpltest::TRgbRaster DrawPage(const std::string& Content) {
    vpltest::TempDir Dir;
    const auto File = Dir / "page.pdf";
    vpltest::WriteFile(File, vpltest::OnePagePdf("/MediaBox [0 0 200 100]", "", Content));
    vpltest::TRgbRaster R;
    std::string Error;
    EXPECT_TRUE(vpltest::RenderPageToRaster(File, 1, 72, R, Error)) << Error;
    EXPECT_EQ(Error, "");
    return R;
}

// Rows From .. To - 1 of R.
std::vector<uint8_t> Rows(const vpltest::TRgbRaster& R, int From, int To) {
    std::vector<uint8_t> Out;
    for (int Y = From; Y < To && Y < R.height; ++Y)
        Out.insert(Out.end(), R.Pixel(0, Y), R.Pixel(0, Y) + 3 * R.width);
    return Out;
}

}  // namespace

TEST(StrokePens, EachStrokeDrawsWithItsOwnPen) {
    // A polyline with a sharp join; the first stroke lies in the top half
    // of the page, the one compared in the bottom half.
    const std::string Before = " 20 80 m 100 92 l 180 80 l S ";
    const std::string After = " 20 20 m 100 32 l 180 20 l S ";
    struct TCase {
        const char* What;
        std::string First, Second;
    } Cases[] = {
        {"the same pen", "0 0 1 RG 4 w", "0 0 1 RG 4 w"},
        {"colour", "0 0 1 RG 4 w", "1 0 0 RG 4 w"},
        {"width", "0 0 1 RG 4 w", "0 0 1 RG 9 w"},
        {"cap", "0 0 1 RG 9 w 0 J", "0 0 1 RG 9 w 1 J"},
        {"join", "0 0 1 RG 9 w 0 j", "0 0 1 RG 9 w 2 j"},
        {"miter limit", "0 0 1 RG 9 w 0 j 10 M", "0 0 1 RG 9 w 0 j 1 M"},
        {"dashes", "0 0 1 RG 4 w [] 0 d", "0 0 1 RG 4 w [6 3] 0 d"},
        {"dash phase", "0 0 1 RG 4 w [6 3] 0 d", "0 0 1 RG 4 w [6 3] 4 d"},
        {"transform", "0 0 1 RG 4 w", "0 0 1 RG 4 w 1 0 0 0.6 0 8 cm"},
        {"width 0", "0 0 1 RG 3 w", "0 0 1 RG 0 w"},
    };
    const vpltest::TRgbRaster Blank = DrawPage("");
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        const vpltest::TRgbRaster Alone = DrawPage("q " + C.Second + After + "Q");
        const vpltest::TRgbRaster Both =
            DrawPage("q " + C.First + Before + "Q q " + C.Second + After + "Q");
        ASSERT_EQ(Alone.height, 100);
        EXPECT_EQ(Rows(Both, 50, 100), Rows(Alone, 50, 100));
        EXPECT_NE(Rows(Alone, 50, 100), Rows(Blank, 50, 100));
        EXPECT_NE(Rows(Both, 0, 50), Rows(Blank, 0, 50));
    }
}
