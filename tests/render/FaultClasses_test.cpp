// Pages of the fault classes in FaultClassFixtures.h drawn by the renderer
// at 72 DPI: boxes without area fall back to a usable box and say so, images
// whose colour space cannot describe them are left out, soft-mask transfers
// stay within 0 … 1, the opacity of JPEG 2000 codestreams masks their
// images, and images drawn far smaller than their samples are averaged.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/Flate.h"
#include "core/Structure.h"
#include "render/SoftMask.h"
#include "tests/render/FaultClassFixtures.h"
#include "tests/support/RenderSupport.h"
#include "tests/support/TestSupport.h"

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
    vpltest::InstallPageRenderServices();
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
