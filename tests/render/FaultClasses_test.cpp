// Pages of the fault classes in FaultClassFixtures.h drawn by the renderer
// at 72 DPI: boxes without area fall back to a usable box and say so, images
// whose colour space cannot describe them are left out, soft-mask transfers
// stay within 0 … 1, the opacity of JPEG 2000 codestreams masks their
// images, and images drawn far smaller than their samples are averaged.
#include <cairo.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/Flate.h"
#include "core/Structure.h"
#include "document/Document.h"
#include "document/PageTree.h"
#include "render/BlendModes.h"
#include "render/SoftMask.h"
#include "tests/render/FaultClassFixtures.h"
#include "tests/support/RenderSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/EngineServices.h"

namespace {

struct TDrawn {
    vpltest::TRgbRaster Raster;
    std::string Error;
    std::array<int, 3> At(int X, int Y) const {
        const uint8_t* P = Raster.Pixel(X, Y);
        return {P[0], P[1], P[2]};
    }
};

TDrawn Draw(const std::string& Pdf) {
    vpltest::TempDir Dir;
    const auto File = Dir / "page.pdf";
    vpltest::WriteFile(File, Pdf);
    TDrawn D;
    EXPECT_TRUE(vpltest::RenderPageToRaster(File, 1, 72, D.Raster, D.Error)) << D.Error;
    return D;
}

const std::array<int, 3> kRed{255, 0, 0}, kBlue{0, 0, 255};

}  // namespace

TEST(PageBoxFallback, BoxesWithoutAreaFallBack) {
    struct TCase {
        const char* Name;
        std::string Boxes;
        int Width, Height;
        const char* Note;  // in the error text; empty: a clean render
    } Cases[] = {
        {"crop box outside the media box", "/MediaBox [0 0 200 100] /CropBox [300 300 400 400]",
         200, 100, "CropBox has no area inside the media box"},
        {"crop box of zero width", "/MediaBox [0 0 200 100] /CropBox [50 0 50 100]", 200, 100,
         "CropBox has no area inside the media box"},
        {"media box of zero width", "/MediaBox [0 0 0 100]", 612, 792, "media box has no area"},
        {"media box of no area at all", "/MediaBox [0 0 0 0]", 612, 792, "media box has no area"},
        {"media box of zero width away from the origin", "/MediaBox [-50 -50 -50 100]", 612, 792,
         "media box has no area"},
        {"empty media box under a usable crop box", "/MediaBox [0 0 0 0] /CropBox [0 0 150 120]",
         150, 120, "media box has no area"},
        // Boxes with area are drawn as before.
        {"inverted media box", "/MediaBox [200 100 0 0]", 200, 100, ""},
        {"inverted crop box", "/MediaBox [0 0 200 100] /CropBox [150 80 20 10]", 130, 70, ""},
        {"crop box partly outside", "/MediaBox [0 0 200 100] /CropBox [100 50 300 300]", 100, 50,
         ""},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const TDrawn D = Draw(vpltest::faultclass::DegeneratePageBoxPdf(C.Boxes));
        EXPECT_EQ(D.Raster.width, C.Width);
        EXPECT_EQ(D.Raster.height, C.Height);
        if (*C.Note)
            EXPECT_NE(D.Error.find(C.Note), std::string::npos) << D.Error;
        else
            EXPECT_EQ(D.Error, "");
    }
    // The page is drawn in the box it falls back to: the square of the
    // media box's corner shows.
    const TDrawn D = Draw(vpltest::faultclass::DegeneratePageBoxPdf());
    EXPECT_EQ(D.At(30, 60), kRed);
    EXPECT_EQ(D.At(100, 20)[1], 255);
}

TEST(ImageColourSpace, UnusableSpacesLeaveTheImageOut) {
    const std::string Profile2 = vpltest::faultclass::FixtureStream("/N 2", "");
    const std::string Profile3Foo = vpltest::faultclass::FixtureStream("/N 3 /Alternate /Foo", "");
    struct TCase {
        const char* Name;
        std::string Space;
        std::vector<std::string> Extra;
        bool Skipped;
        int Components;
    } Cases[] = {
        {"unknown name", "/Foo", {}, true, 1},
        {"array of an unknown family", "[/Foo /Bar]", {}, true, 1},
        {"empty array", "[]", {}, true, 1},
        {"number", "42", {}, true, 1},
        {"ICCBased without a profile", "[/ICCBased]", {}, true, 1},
        {"ICCBased of two components", "[/ICCBased 6 0 R]", {Profile2}, true, 1},
        {"Indexed of an unknown base", "[/Indexed /Foo 1 <FF000000FF00>]", {}, true, 1},
        {"Indexed without a lookup", "[/Indexed /DeviceRGB 1]", {}, true, 1},
        {"Indexed with a number for a lookup", "[/Indexed /DeviceRGB 1 5]", {}, true, 1},
        // Spaces read leniently stay drawn.
        {"ICCBased of three components with an unknown alternate",
         "[/ICCBased 6 0 R]",
         {Profile3Foo},
         false,
         3},
        {"Indexed with a short lookup", "[/Indexed /DeviceRGB 3 <FF0000>]", {}, false, 1},
        {"grey", "/DeviceGray", {}, false, 1},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const TDrawn D =
            Draw(vpltest::faultclass::InvalidImageColourSpacePdf(C.Space, C.Extra, C.Components));
        ASSERT_EQ(D.Raster.width, 200);
        if (C.Skipped) {
            EXPECT_EQ(D.At(100, 100), kBlue);
            EXPECT_EQ(D.At(60, 140), kBlue);
            EXPECT_EQ(D.Error, "Image with an invalid colour space; skipped");
        } else {
            EXPECT_NE(D.At(100, 100), kBlue);
            EXPECT_EQ(D.Error, "");
        }
    }
    // The page carries on after the image.
    const TDrawn D = Draw(vpltest::OnePagePdf(
        "/MediaBox [0 0 200 200]", "/XObject << /Im1 5 0 R >>",
        "q 100 0 0 100 50 50 cm /Im1 Do Q 0 1 0 rg 0 0 20 20 re f",
        {vpltest::faultclass::FixtureStream("/Type /XObject /Subtype /Image /Width 1 /Height 1 "
                                    "/BitsPerComponent 8 /ColorSpace /Foo",
                                    std::string(1, '\0'))}));
    EXPECT_EQ(D.At(100, 100), (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(D.At(10, 190), (std::array<int, 3>{0, 255, 0}));
}

TEST(ImageColourSpace, UnusableInlineSpacesLeaveTheImageOut) {
    struct TCase {
        const char* Name;
        std::string Space;
        bool Skipped;
    } Cases[] = {
        {"Indexed of an unknown base", "[/I /Foo 1 <FF000000FF00>]", true},
        {"Indexed without a lookup", "[/I /RGB 1]", true},
        {"abbreviated grey", "/G", false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const TDrawn D = Draw(vpltest::OnePagePdf(
            "/MediaBox [0 0 200 200]", "",
            "0 0 1 rg 0 0 200 200 re f q 100 0 0 100 50 50 cm BI /W 2 /H 2 /BPC 8 /CS " + C.Space +
                " /F /AHx ID 80808080> EI Q"));
        if (C.Skipped) {
            EXPECT_EQ(D.At(100, 100), kBlue);
            EXPECT_EQ(D.Error, "Image with an invalid colour space; skipped");
        } else {
            EXPECT_NE(D.At(100, 100), kBlue);
            EXPECT_EQ(D.Error, "");
        }
    }
}

// A transfer that leaves 0 … 1 is held to it: 2x - 0.5 gives no mask over
// black and a full one over white, not a wrapped or negative value.
TEST(SoftMaskTransfer, ResultsAreHeldToTheUnitRange) {
    velmo::TPDFStructure S;
    velmo::TVPLSoftmask M(nullptr);
    M.Populate(velmo::ObjAs<velmo::TPDFDictionary>(
        S.Decode("<< /S /Luminosity /TR << /FunctionType 2 /Domain [0 1] /C0 [-0.5] /C1 [1.5] "
                 "/N 1 >> >>")));
    for (const auto& [In, Out] : std::vector<std::pair<double, double>>{
             {0.0, 0.0}, {0.1, 0.0}, {0.5, 0.5}, {0.9, 1.0}, {1.0, 1.0}}) {
        SCOPED_TRACE(In);
        EXPECT_NEAR(M.GetFunctionValue(std::span<const double>(&In, 1)), Out, 1e-9);
        // The renderer library's call-back reads the same values.
        const velmo::TVPLSoftmask& Library = M;
        EXPECT_NEAR(Library.GetFunctionValue(std::vector<double>{In}), Out, 1e-9);
    }
    // On the page: the grey quarter maps to 0, so the left half stays white;
    // white maps to 1.5, so the right half is fully red.
    const TDrawn D = Draw(vpltest::faultclass::SoftMaskTransferOutOfRangePdf());
    EXPECT_EQ(D.Error, "");
    EXPECT_EQ(D.At(50, 100), (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(D.At(150, 100), kRed);
}

TEST(JpxCodestreamAlpha, OpacityInTheCodestreamMasksTheImage) {
    const std::string OpaqueMask = vpltest::faultclass::FixtureStream(
        "/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 "
        "/ColorSpace /DeviceGray",
        std::string(1, '\xFF'));
    struct TCase {
        const char* Name;
        std::string Keys;
        std::vector<std::string> Extra;
        bool LeftShowsGround;
    } Cases[] = {
        {"no /SMaskInData", "", {}, true},
        {"/SMaskInData 0", "/SMaskInData 0", {}, true},
        {"/SMaskInData 1", "/SMaskInData 1", {}, true},
        {"an /SMask of the dictionary wins", "/SMask 6 0 R", {OpaqueMask}, false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const TDrawn D = Draw(vpltest::faultclass::JpxCodestreamAlphaPdf(C.Keys, C.Extra));
        EXPECT_EQ(D.Error, "");
        EXPECT_EQ(D.At(70, 100), C.LeftShowsGround ? kBlue : kRed);
        EXPECT_EQ(D.At(130, 100), kRed);
    }
}

// Grey with an opacity channel, from opj_compress: a grey-and-alpha PNG
// whose left half is transparent black and right half opaque black.
TEST(JpxCodestreamAlpha, GreyWithOpacity) {
    VPL_REQUIRE_TOOL("opj_compress");
    vpltest::TempDir Dir;
    std::string Samples;
    for (int Y = 0; Y < 8; ++Y)
        for (int X = 0; X < 8; ++X) Samples += {'\0', X < 4 ? '\0' : '\xFF'};
    vpltest::WriteFile(Dir / "ga.png", vpltest::PngOfSamples(8, 8, 4, Samples));
    const auto R = vpltest::RunCommand({"opj_compress", "-i", (Dir / "ga.png").string(), "-o",
                                        (Dir / "ga.jp2").string(), "-n", "2"});
    ASSERT_EQ(R.exitCode, 0) << R.err;
    const TDrawn D =
        Draw(vpltest::faultclass::JpxCodestreamAlphaPdf("", {}, vpltest::ReadFile(Dir / "ga.jp2")));
    EXPECT_EQ(D.Error, "");
    EXPECT_EQ(D.At(70, 100), kBlue);
    EXPECT_EQ(D.At(130, 100), (std::array<int, 3>{0, 0, 0}));
}

// An 800 x 800 image with one vertical hairline (sample column 403) drawn at
// 100 x 100 device pixels, 8 samples to a pixel: the line keeps its share of
// ink as a light grey column instead of vanishing or staying whole black.
// Every way an image carries 1-bit or fine samples is held to that.
TEST(ImagesDrawnSmall, HairlinesBecomeCoverage) {
    constexpr int kSide = 800, kLine = 403;
    auto Bits = [](bool InkIsOne) {
        std::string B(size_t(kSide / 8) * kSide, InkIsOne ? '\0' : '\xFF');
        for (int Y = 0; Y < kSide; ++Y) {
            char& Byte = B[size_t(Y) * (kSide / 8) + kLine / 8];
            Byte = char(uint8_t(Byte) ^ (0x80 >> (kLine % 8)));
        }
        return B;
    };
    std::string Grey(size_t(kSide) * kSide, '\xFF');
    for (int Y = 0; Y < kSide; ++Y) Grey[size_t(Y) * kSide + kLine] = '\0';
    struct TCase {
        const char* Name;
        std::string Keys;  // after /Width /Height
        std::string Data;
    } Cases[] = {
        {"1-bit grey", "/ColorSpace /DeviceGray /BitsPerComponent 1", Bits(false)},
        {"1-bit grey decoded 1 0", "/ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0]",
         Bits(true)},
        // An image mask paints its 0 samples in the fill colour, black here.
        {"image mask", "/ImageMask true", Bits(false)},
        {"8-bit grey", "/ColorSpace /DeviceGray /BitsPerComponent 8", Grey},
        // A white image under a soft mask opaque only on the line.
        {"soft mask", "/ColorSpace /DeviceGray /BitsPerComponent 8 /SMask 6 0 R",
         std::string(size_t(kSide) * kSide, '\0')},
    };
    const std::string SoftMask = vpltest::faultclass::FixtureStream(
        "/Type /XObject /Subtype /Image /Width 800 /Height 800 /ColorSpace /DeviceGray "
        "/BitsPerComponent 8 /Filter /FlateDecode",
        velmo::FlateCompress([&] {
            std::string M = Grey;
            for (char& C : M) C = char(255 - uint8_t(C));
            return M;
        }()));
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const TDrawn D = Draw(vpltest::OnePagePdf(
            "/MediaBox [0 0 200 200]", "/XObject << /Im1 5 0 R >>",
            "q 100 0 0 100 50 50 cm 0 g /Im1 Do Q",
            {vpltest::faultclass::FixtureStream(
                 "/Type /XObject /Subtype /Image /Width 800 /Height 800 " + C.Keys +
                     " /Filter /FlateDecode",
                 velmo::FlateCompress(C.Data)),
             SoftMask}));
        ASSERT_EQ(D.Raster.width, 200);
        EXPECT_EQ(D.Error, "");
        // The soft-mask case draws the line white over a white page:
        // measured as the ink it would have over black instead.
        for (int Y : {60, 100, 140}) {
            int Ink = 0, Darkest = 255;
            for (int X = 50; X < 150; ++X) {
                const int V = D.At(X, Y)[0];
                Ink += 255 - V;
                Darkest = std::min(Darkest, V);
            }
            if (std::string(C.Name) == "soft mask") continue;
            // One sample in eight of one column: 255 / 8 of ink in the row.
            EXPECT_NEAR(Ink, 32, 12) << "row " << Y;
            EXPECT_GT(Darkest, 140) << "row " << Y;
        }
        if (std::string(C.Name) == "soft mask") {
            // Black ground, white image through the mask: the line shows
            // as a faint light column whatever pixels the mask is read at.
            const TDrawn Over = Draw(vpltest::OnePagePdf(
                "/MediaBox [0 0 200 200]", "/XObject << /Im1 5 0 R >>",
                "0 g 0 0 200 200 re f q 100 0 0 100 50 50 cm /Im1 Do Q",
                {vpltest::faultclass::FixtureStream(
                     "/Type /XObject /Subtype /Image /Width 800 /Height 800 " + C.Keys +
                         " /Filter /FlateDecode",
                     velmo::FlateCompress(std::string(size_t(kSide) * kSide, '\xFF'))),
                 SoftMask}));
            for (int Y : {60, 100, 140}) {
                int Light = 0, Brightest = 0;
                for (int X = 50; X < 150; ++X) {
                    Light += Over.At(X, Y)[0];
                    Brightest = std::max(Brightest, Over.At(X, Y)[0]);
                }
                EXPECT_NEAR(Light, 32, 12) << "row " << Y;
                EXPECT_LT(Brightest, 115) << "row " << Y;
            }
        }
    }
}

// A fax page at 72 DPI keeps its ink: the mean grey of the drawn page
// matches the share of black samples, and the hairlines show as light grey
// lines, none dropped and none kept whole black as picking columns gives.
TEST(ImagesDrawnSmall, FaxPageKeepsItsInk) {
    constexpr int kW = 2550, kH = 3300;
    const std::string Bits = vpltest::faultclass::FaxLikeOneBitBits(kW, kH);
    int64_t Black = 0;
    for (int Y = 0; Y < kH; ++Y)
        for (int X = 0; X < kW; ++X)
            Black += !((uint8_t(Bits[size_t(Y) * (kW / 8 + 1) + size_t(X / 8)]) >> (7 - X % 8)) & 1);
    const double Expected = 255.0 * (1.0 - double(Black) / (double(kW) * kH));
    for (bool Mask : {false, true}) {
        SCOPED_TRACE(Mask ? "image mask" : "1-bit grey");
        const TDrawn D = Draw(vpltest::faultclass::FaxLikeOneBitPagePdf(kW, kH, Mask));
        ASSERT_EQ(D.Raster.width, 612);
        double Sum = 0;
        for (int Y = 0; Y < 792; ++Y)
            for (int X = 0; X < 612; ++X) Sum += D.At(X, Y)[0];
        EXPECT_NEAR(Sum / (612.0 * 792.0), Expected, 1.0);
        // A row across the vertical hairlines (one every 7 points): every
        // line is there, as a quarter-ink grey.
        int Lines = 0, Darkest = 255;
        for (int X = 30; X < 582; ++X) {
            const int V = D.At(X, 730)[0];
            Lines += V < 250 && D.At(X - 1, 730)[0] >= 250;
            Darkest = std::min(Darkest, V);
        }
        EXPECT_EQ(Lines, 78);
        EXPECT_GT(Darkest, 150);
    }
}

// A 2 x 2 image under a 20000 x 2500 soft mask drawn at 200 x 25 device
// pixels: drawn, with the mask's halves in place, without composing either
// at the mask's sample size.
TEST(ImagesDrawnSmall, HugeSoftMaskOverASmallImage) {
    const TDrawn D = Draw(vpltest::faultclass::SmallImageHugeSoftMaskPdf());
    ASSERT_EQ(D.Raster.width, 300);
    EXPECT_EQ(D.Error, "");
    EXPECT_EQ(D.At(100, 62), kBlue);
    EXPECT_EQ(D.At(200, 62), kRed);
    EXPECT_EQ(D.At(200, 20), kBlue);
}
// Cross-reference data that points nowhere or ends before its trailer:
// the objects are still there, and the page draws as if nothing were
// wrong (the red square at 50..110 x 20..70 under a blue band).
TEST(BrokenCrossReference, PageDrawsFromTheObjectsFound) {
    for (const char* Kind : {"offsets", "truncated"}) {
        SCOPED_TRACE(Kind);
        const TDrawn D = Draw(vpltest::faultclass::BrokenCrossReferencePdf(Kind));
        ASSERT_EQ(D.Raster.width, 200);
        ASSERT_EQ(D.Raster.height, 120);
        EXPECT_EQ(D.At(80, 75), kRed);
        EXPECT_EQ(D.At(100, 30), kBlue);
        EXPECT_EQ(D.At(20, 75), (std::array<int, 3>{255, 255, 255}));
    }
}

// Embedded TrueType fonts whose dictionaries and programs disagree: each
// glyph is looked for at a point inside it (page points; the raster's y
// runs down from the page's top), and a point between glyphs stays white.
// Widths 600, 1000 and 400 at size 40 put the square, triangle and bar at
// x 10..26, 34..50 and 74..78 after an origin at 10.
TEST(EmbeddedTrueType, GlyphsLandWhereTheDocumentPlacesThem) {
    struct TPoint {
        const char* What;
        int X, Y;
        bool Ink;
    };
    struct TCase {
        const char* Name;
        std::string Pdf;
        int Height;
        std::vector<TPoint> Points;
    } Cases[] = {
        {"CID TrueType with a custom CMap",
         vpltest::faultclass::CidTrueTypeCustomCMapPdf(),
         160,
         {
             // A B C to CIDs 10 11 12 by a CMap named only in its text.
             {"square of A", 18, 108, true},
             {"triangle of B", 42, 106, true},
             {"bar of C", 76, 110, true},
             {"square of the second A", 98, 108, true},
             {"triangle of the second B", 122, 106, true},
             {"gap after the square", 30, 108, false},
             // The same name in another font's CMap maps A B C to 12 11 10:
             // bar (400), triangle (1000), square (600).
             {"bar of A", 12, 40, true},
             {"triangle of B", 34, 36, true},
             {"square of C", 74, 38, true},
             {"gap after the bar", 20, 40, false},
         }},
        {"simple TrueType fonts",
         vpltest::faultclass::EmbeddedTrueTypeProgramFaultsPdf(true),
         260,
         {
             // (3,0) codes under a non-symbolic font's WinAnsi names.
             {"square by F041", 18, 208, true},
             {"triangle by F042", 42, 206, true},
             {"bar by F043", 76, 210, true},
             // A symbolic program without a cmap: glyphs by number.
             {"glyph 1", 18, 148, true},
             {"glyph 2", 42, 146, true},
             {"glyph 3", 76, 150, true},
             // /Widths without /LastChar, under a name of 200 bytes.
             {"square of A", 18, 88, true},
             {"triangle of B", 42, 86, true},
             {"second square", 98, 88, true},
             {"second triangle", 122, 86, true},
             {"gap after the square", 30, 88, false},
             // Tz 50: the TJ adjustment scales once, like the widths.
             {"narrow square", 14, 28, true},
             {"narrow triangle after the adjustment", 46, 26, true},
             {"narrow bar", 63, 30, true},
             {"where the triangle lands with the adjustment halved twice", 36, 24, false},
         }},
        {"symbolic TrueType whose differences name (3,1) characters",
         vpltest::faultclass::EmbeddedTrueTypeProgramFaultsPdf(),
         260,
         {
             {"square of code 1", 18, 148, true},
             {"triangle of code 2", 42, 146, true},
             {"bar of code 3", 76, 150, true},
         }},
        // Inside the hollow .notdef box of these programs each point is
        // white: a glyph drawn as .notdef fails its point.
        {"TrueType programs with damaged tables",
         vpltest::faultclass::EmbeddedTrueTypeDamagedTablesPdf(),
         380,
         {
             {"square by a glyph array the length leaves out", 18, 328, true},
             {"triangle by a glyph array the length leaves out", 42, 326, true},
             {"bar by a glyph array the length leaves out", 76, 330, true},
             {"square of A, the same in (3,1)", 18, 268, true},
             {"bar of C, the same in (3,1)", 76, 270, true},
             {"square of A, Flate check value wrong", 18, 208, true},
             {"triangle of B, Flate check value wrong", 42, 206, true},
             {"square of A, Flate stream without check value", 18, 148, true},
             {"bar of C, Flate stream without check value", 76, 150, true},
             {"square by the segment kept before the cut", 18, 88, true},
             {"bar by the segment kept before the cut", 76, 90, true},
             {"square of code 1, the subtable cut", 18, 28, true},
             {"triangle of code 2, the subtable cut", 42, 26, true},
             {"gap after the square", 30, 28, false},
         }},
        // Widths 1000: the square at 10, .notdef boxes (500 x 700, borders
        // of 50) at 50, 90 and 130, the bar at 170.
        {"CID-to-GID map with glyph 0",
         vpltest::faultclass::CidToGidMapGlyphZeroPdf(),
         80,
         {
             {"square of CID 1", 18, 28, true},
             {"left border of the first .notdef box", 51, 30, true},
             {"inside that box, where glyph 2 (the triangle) would be", 58, 30, false},
             {"inside the third box", 138, 30, false},
             {"bar of CID 3, past the map", 172, 30, true},
         }},
        // Widths 450, 450 and 150 at size 30: the triples start at 10, 41.5
        // and 73, the bars at 37, 68.5 and 100 (3 wide); a width lost to
        // its reference moves the glyphs after it.
        {"widths through references",
         vpltest::faultclass::IndirectWidthsPdf(),
         140,
         {
             {"second bar, /W list", 70, 105, true},
             {"third square, /W list", 79, 104, true},
             {"after the third bar, /W list", 106, 105, false},
             {"second bar, /W ranges", 70, 60, true},
             {"after the third bar, /W ranges", 106, 60, false},
             {"second bar, /Widths", 70, 15, true},
             {"after the third bar, /Widths", 106, 15, false},
         }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const TDrawn D = Draw(C.Pdf);
        EXPECT_EQ(D.Error, "");
        ASSERT_EQ(D.Raster.height, C.Height);
        for (const TPoint& P : C.Points) {
            const std::array<int, 3> Px = D.At(P.X, C.Height - P.Y);
            const bool Ink = Px[0] < 128 && Px[1] < 128 && Px[2] < 128;
            EXPECT_EQ(Ink, P.Ink) << P.What << " at " << P.X << "," << P.Y;
        }
    }
}

namespace {

// Page 1 of a file drawn through the cairo model into a PNG, read back.
bool DrawThroughCairo(const std::string& Pdf, vpltest::TRgbRaster& Out, std::string& Error) {
    Dl_info Info{};
    if (dladdr(reinterpret_cast<void*>(&cairo_create), &Info) == 0 || Info.dli_fname == nullptr) {
        Error = "the cairo library's path is not known";
        return false;
    }
    vpltest::TempDir Dir;
    const auto File = Dir / "page.pdf";
    vpltest::WriteFile(File, Pdf);
    velmo::TPDFDocument Doc{*vpltest::EngineServices()};
    if (Doc.LoadFromFile(File.u16string(), u"") != velmo::lrOkay) {
        Error = "does not load";
        return false;
    }
    const auto Png = Dir / "out";
    std::filesystem::create_directory(Png);
    std::string RenderError;
    if (!Doc.PageTree()->RenderPageToCairoFile(
            72, 1, 1, 5, 80, std::filesystem::path(Info.dli_fname).u16string(),
            (Png / "page.png").u16string(), false, 0, RenderError, Doc.GetViewOCGList())) {
        Error = "RenderPageToCairoFile failed";
        return false;
    }
    Error = RenderError;
    for (const auto& E : std::filesystem::directory_iterator(Png))
        if (E.path().extension() == ".png") return vpltest::ReadPngRaster(E.path(), Out, &Error);
    Error = "no page written";
    return false;
}

// The pixel at (X, Y) points from the lower-left corner of a cell of the
// blend page.
std::array<int, 3> CellPixel(const vpltest::TRgbRaster& R, int Cell, int X, int Y) {
    int CX, CY;
    vpltest::faultclass::BlendCellOrigin(Cell, CX, CY);
    const uint8_t* P = R.Pixel(CX + X, 600 - 1 - (CY + Y));
    return {P[0], P[1], P[2]};
}

bool Near(const std::array<int, 3>& A, const std::array<int, 3>& B, int Tolerance = 3) {
    for (int I = 0; I < 3; ++I)
        if (std::abs(A[I] - B[I]) > Tolerance) return false;
    return true;
}

std::string Text(const std::array<int, 3>& A) {
    return std::to_string(A[0]) + "," + std::to_string(A[1]) + "," + std::to_string(A[2]);
}

}  // namespace

// The blend functions against values worked by hand from the formulas, for
// the backdrop (0.2 0.4 0.8) and the source (0.9 0.5 0.2) of the blend page.
TEST(BlendModes, FormulasOfTheSixteenModes) {
    const double Cb[3] = {0.2, 0.4, 0.8}, Cs[3] = {0.9, 0.5, 0.2}, White[3] = {1, 1, 1};
    struct TCase {
        velmo::TPDFBlendMode Mode;
        std::array<double, 3> OverBar, OverWhite;
    } const Cases[] = {
        {velmo::bmNormal, {0.9, 0.5, 0.2}, {0.9, 0.5, 0.2}},
        {velmo::bmMultiply, {0.18, 0.2, 0.16}, {0.9, 0.5, 0.2}},
        {velmo::bmScreen, {0.92, 0.7, 0.84}, {1, 1, 1}},
        // Overlay is hard light with the colours swapped.
        {velmo::bmOverlay, {0.36, 0.4, 0.68}, {1, 1, 1}},
        {velmo::bmDarken, {0.2, 0.4, 0.2}, {0.9, 0.5, 0.2}},
        {velmo::bmLighten, {0.9, 0.5, 0.8}, {1, 1, 1}},
        {velmo::bmColorDodge, {1, 0.8, 1}, {1, 1, 1}},
        {velmo::bmColorBurn, {0.11111111, 0, 0}, {1, 1, 1}},
        {velmo::bmHardLight, {0.84, 0.4, 0.32}, {1, 1, 0.4}},
        {velmo::bmSoftLight, {0.3984, 0.4, 0.704}, {1, 1, 1}},
        {velmo::bmDifference, {0.7, 0.1, 0.6}, {0.1, 0.5, 0.8}},
        {velmo::bmExclusion, {0.74, 0.5, 0.68}, {0.1, 0.5, 0.8}},
        {velmo::bmHue, {0.65228571, 0.30942857, 0.05228571}, {1, 1, 1}},
        {velmo::bmSaturation, {0.16933333, 0.40266667, 0.86933333}, {1, 1, 1}},
        {velmo::bmColor, {0.69457364, 0.29767442, 0}, {1, 1, 1}},
        {velmo::bmLuminosity, {0.40432692, 0.60288462, 1}, {0.587, 0.587, 0.587}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(int(C.Mode));
        double Out[3];
        velmo::BlendColour(C.Mode, Cb, Cs, Out);
        for (int I = 0; I < 3; ++I) EXPECT_NEAR(Out[I], C.OverBar[I], 1e-6) << I;
        velmo::BlendColour(C.Mode, White, Cs, Out);
        for (int I = 0; I < 3; ++I) EXPECT_NEAR(Out[I], C.OverWhite[I], 1e-6) << I;
    }
    // Composed with alphas: half a multiply over an opaque backdrop, and a
    // source over nothing keeps its own colour whatever the mode.
    double Out[3], Alpha;
    const double HalfCs[3] = {0.45, 0.25, 0.1};
    velmo::BlendPremultiplied(velmo::bmMultiply, Cb, 1, HalfCs, 0.5, Out, Alpha);
    EXPECT_NEAR(Alpha, 1, 1e-9);
    EXPECT_NEAR(Out[0], 0.5 * 0.2 + 0.5 * 0.18, 1e-9);
    EXPECT_NEAR(Out[2], 0.5 * 0.8 + 0.5 * 0.16, 1e-9);
    const double Nothing[3] = {0, 0, 0};
    velmo::BlendPremultiplied(velmo::bmDifference, Nothing, 0, Cs, 1, Out, Alpha);
    EXPECT_NEAR(Alpha, 1, 1e-9);
    EXPECT_NEAR(Out[0], 0.9, 1e-9);
    EXPECT_NEAR(Out[1], 0.5, 1e-9);
}

// The blend page drawn by the default model and by cairo: every mode takes
// effect in groups, a Darken group does not paint over a darker bar, an
// isolated group blends only with its own objects, a knock-out group's
// objects cover the group's backdrop instead of one another, objects blend
// directly by ExtGState, /BM arrays taking their first known mode, and a
// mode meets no backdrop where the page holds nothing (the paper is not
// blended with).
TEST(BlendModes, GroupsBlendInBothModels) {
    const std::string Pdf = vpltest::faultclass::BlendModesInGroupsPdf();
    struct TCase {
        const char* Name;
        int Cell, X, Y;
        std::array<int, 3> Want;
    } const Cases[] = {
        {"normal", 0, 40, 45, {230, 128, 51}},
        {"multiply over the bar", 1, 40, 45, {46, 51, 41}},
        {"multiply over the empty page", 1, 75, 45, {230, 128, 51}},
        {"screen", 2, 40, 45, {235, 179, 214}},
        {"overlay", 3, 40, 45, {92, 102, 173}},
        {"darken", 4, 40, 45, {51, 102, 51}},
        {"lighten", 5, 40, 45, {230, 128, 204}},
        {"colour dodge", 6, 40, 45, {255, 204, 255}},
        {"colour burn", 7, 40, 45, {28, 0, 0}},
        {"hard light", 8, 40, 45, {214, 102, 82}},
        // Where the page holds nothing a mode meets no backdrop: the square
        // shows its own colour.
        {"hard light over the empty page", 8, 75, 45, {230, 128, 51}},
        {"screen over the empty page", 2, 75, 45, {230, 128, 51}},
        {"soft light", 9, 40, 45, {102, 102, 180}},
        {"difference", 10, 40, 45, {179, 26, 153}},
        {"exclusion", 11, 40, 45, {189, 128, 173}},
        {"hue", 12, 40, 45, {166, 79, 13}},
        {"saturation", 13, 40, 45, {43, 103, 222}},
        {"colour", 14, 40, 45, {177, 76, 0}},
        {"luminosity", 15, 40, 45, {103, 154, 255}},
        {"luminosity over the empty page", 15, 75, 45, {230, 128, 51}},
        {"compatible", 16, 40, 45, {230, 128, 51}},
        {"darken group keeps the darker bar", 17, 40, 45, {0, 0, 128}},
        {"darken group over the empty page", 17, 75, 45, {255, 204, 204}},
        {"isolated: multiplied with its own yellow", 18, 35, 45, {0, 255, 0}},
        {"isolated: not multiplied with the bar", 18, 55, 45, {0, 255, 255}},
        {"knock-out: the red alone", 19, 30, 45, {255, 0, 0}},
        {"knock-out: half blue over the bar, not the red", 19, 50, 45, {26, 51, 230}},
        {"knock-out: half blue over the empty page", 19, 75, 45, {128, 128, 255}},
        {"direct multiply", 20, 40, 45, {46, 51, 41}},
        {"direct hue", 21, 40, 45, {166, 79, 13}},
        {"array: the first known mode", 22, 40, 45, {179, 26, 153}},
        {"array: a non-separable mode", 23, 40, 45, {103, 154, 255}},
        {"the bar beside the square", 1, 10, 45, {51, 102, 204}},
    };
    vpltest::TRgbRaster Cairo;
    std::string CairoError;
    ASSERT_TRUE(DrawThroughCairo(Pdf, Cairo, CairoError)) << CairoError;
    const TDrawn Default = Draw(Pdf);
    for (const vpltest::TRgbRaster* R : {&Default.Raster, static_cast<const vpltest::TRgbRaster*>(&Cairo)}) {
        const char* Model = R == &Cairo ? "cairo" : "default";
        SCOPED_TRACE(Model);
        ASSERT_EQ(R->width, 400);
        ASSERT_EQ(R->height, 600);
        for (const TCase& C : Cases) {
            const std::array<int, 3> Got = CellPixel(*R, C.Cell, C.X, C.Y);
            EXPECT_TRUE(Near(Got, C.Want)) << C.Name << ": " << Text(Got);
        }
    }
}

// A page that blends and leaves its saved states open still shows, blended,
// in both models.
TEST(BlendModes, PageWithUnbalancedSavesShows) {
    const std::string Pdf = vpltest::OnePagePdf(
        "/MediaBox [0 0 100 100]", "/ExtGState << /M << /BM /Multiply >> >>",
        "q q 0.2 0.4 0.8 rg 0 0 100 100 re f /M gs 0.9 0.5 0.2 rg 20 20 60 60 re f q");
    vpltest::TRgbRaster Cairo;
    std::string Error;
    ASSERT_TRUE(DrawThroughCairo(Pdf, Cairo, Error)) << Error;
    const TDrawn Default = Draw(Pdf);
    for (const vpltest::TRgbRaster* R :
         {&Default.Raster, static_cast<const vpltest::TRgbRaster*>(&Cairo)}) {
        SCOPED_TRACE(R == &Cairo ? "cairo" : "default");
        ASSERT_EQ(R->width, 100);
        const uint8_t* Centre = R->Pixel(50, 50);
        const uint8_t* Corner = R->Pixel(5, 5);
        EXPECT_TRUE(Near({Centre[0], Centre[1], Centre[2]}, {46, 51, 41}))
            << Text({Centre[0], Centre[1], Centre[2]});
        EXPECT_TRUE(Near({Corner[0], Corner[1], Corner[2]}, {51, 102, 204}))
            << Text({Corner[0], Corner[1], Corner[2]});
    }
}

// The knock-out page drawn by the default model and by cairo: in every
// group the later half-transparent object (a fill, a stroke, text, a
// shading) shows over the group's backdrop inside its shape, not over the
// earlier object; an isolated group's backdrop is transparent, so the
// cell shows through and a mode meets nothing; a group laid on at an
// alpha is one object at that alpha, also inside a plain group.
TEST(KnockoutGroups, LaterObjectsCoverEarlierOnesInBothModels) {
    const std::string Pdf = vpltest::faultclass::KnockoutGroupsPdf();
    const std::array<int, 3> Red{255, 0, 0}, BlueOverGreen{26, 77, 166},
        BlueOverWhite{128, 128, 255}, QuarterBlueOverGreen{38, 115, 121},
        QuarterBlueOverWhite{191, 191, 255}, HalfRedOverGreen{153, 77, 38};
    struct TCase {
        const char* Name;
        int Cell, X, Y;
        std::array<int, 3> Want;
    } const Cases[] = {
        {"squares: the red alone", 0, 15, 15, Red},
        {"squares: blue over the bar, not over the red", 0, 40, 50, BlueOverGreen},
        {"squares: blue over the paper, not over the red", 0, 60, 50, BlueOverWhite},
        {"squares: blue alone", 0, 85, 85, BlueOverWhite},
        {"isolated: blue over the bar shows the bar", 1, 40, 50, BlueOverGreen},
        {"isolated: blue over the paper", 1, 60, 50, BlueOverWhite},
        {"isolated: the red alone", 1, 15, 15, Red},
        {"strokes: blue over the bar where they cross", 2, 35, 50, BlueOverGreen},
        {"strokes: half red over the bar", 2, 10, 50, HalfRedOverGreen},
        {"strokes: half red over the paper", 2, 70, 50, {255, 128, 128}},
        {"text: the square over the red and the bar", 3, 35, 40, BlueOverGreen},
        {"text: the square over the red and the paper", 3, 65, 40, BlueOverWhite},
        {"text: the red beside the square", 3, 10, 40, Red},
        {"shading: over the red and the bar", 4, 40, 50, {26, 105, 166}},
        {"shading: over the red and the paper", 4, 60, 50, {128, 192, 255}},
        {"group alpha: the red at half", 5, 15, 15, HalfRedOverGreen},
        {"group alpha: blue at a quarter over the bar", 5, 40, 50, QuarterBlueOverGreen},
        {"group alpha: blue at a quarter over the paper", 5, 60, 50, QuarterBlueOverWhite},
        {"nested: the red at half", 6, 15, 15, HalfRedOverGreen},
        {"nested: blue at a quarter over the bar", 6, 40, 50, QuarterBlueOverGreen},
        {"isolated multiply meets nothing", 7, 40, 50, {0, 255, 255}},
        {"isolated multiply: the yellow alone", 7, 15, 15, {255, 255, 0}},
    };
    vpltest::TRgbRaster Cairo;
    std::string CairoError;
    ASSERT_TRUE(DrawThroughCairo(Pdf, Cairo, CairoError)) << CairoError;
    const TDrawn Default = Draw(Pdf);
    for (const vpltest::TRgbRaster* R :
         {&Default.Raster, static_cast<const vpltest::TRgbRaster*>(&Cairo)}) {
        SCOPED_TRACE(R == &Cairo ? "cairo" : "default");
        ASSERT_EQ(R->width, 400);
        ASSERT_EQ(R->height, 200);
        for (const TCase& C : Cases) {
            const int X = 100 * (C.Cell % 4) + C.X, Y = (C.Cell < 4 ? 100 : 200) - C.Y;
            const uint8_t* P = R->Pixel(X, Y);
            const std::array<int, 3> Got{P[0], P[1], P[2]};
            EXPECT_TRUE(Near(Got, C.Want)) << C.Name << ": " << Text(Got);
        }
    }
}

// A nested state's /SMask /None lifts the page's mask until its Q, and the
// mask holds again after it; a vertical font's glyph stays centred on its
// origin whatever the character spacing, which only moves the next glyph.
TEST(StateAndVerticalText, DrawnWhereTheStateSays) {
    struct TPoint {
        const char* What;
        int X, Y;
        bool Ink;
    };
    struct TCase {
        const char* Name;
        std::string Pdf;
        std::vector<TPoint> Points;
    } Cases[] = {
        {"soft mask lifted in a nested state",
         vpltest::faultclass::SoftMaskLiftedInNestedStatePdf(),
         {
             {"blue bar drawn without the mask", 150, 75, true},
             {"red bar masked after the restore", 150, 25, false},
             {"green bar inside the mask", 50, 25, true},
         }},
        {"vertical text with character spacing",
         vpltest::faultclass::VerticalTextWithCharSpacingPdf(),
         {
             {"first square on x 100", 100, 77, true},
             {"nothing right of the first square", 140, 77, false},
             {"second square 120 points lower", 100, 197, true},
             {"nothing right of the second square", 140, 197, false},
             {"nothing between the squares", 100, 137, false},
         }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const TDrawn D = Draw(C.Pdf);
        EXPECT_EQ(D.Error, "");
        for (const TPoint& P : C.Points) {
            const auto Px = D.At(P.X, P.Y);
            const bool Ink = Px[0] < 200 || Px[1] < 200 || Px[2] < 200;
            EXPECT_EQ(Ink, P.Ink) << P.What << " at " << P.X << "," << P.Y << ": " << Px[0] << " "
                                  << Px[1] << " " << Px[2];
        }
    }
}
