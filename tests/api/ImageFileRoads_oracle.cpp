// Image files of every kind the import reads, made with ImageMagick and
// tiffcp, turned into one-page PDFs and checked with qpdf, pdfimages and
// the page renders of pdftoppm, mutool and ours against the source pixels
// (as ImageMagick reads them, and for TIFF files as libtiff does too).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <velmopdf/VelmoPDF.h>
#include "tests/api/ApiTestHelpers.h"
#include "tests/api/ImageFileFixtures.h"
#include "tests/support/RenderSupport.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace velmo {
namespace {

const char* const kConvert = "/usr/local/bin/convert";

std::string ConvertTool() { return fs::exists(kConvert) ? kConvert : "/usr/bin/convert"; }

void RunTool(const std::vector<std::string>& Argv) {
    auto R = vpltest::RunCommand(Argv);
    ASSERT_EQ(R.exitCode, 0) << Argv[0] << " " << (Argv.size() > 1 ? Argv[1] : "") << ": " << R.err;
}

// Any image file as an 8-bit RGB raster (alpha dropped), through ImageMagick.
// The PNG holds no time of its making, so the same pixels make the same file
// (and the same reference PDF, whose renders the peer cache then keeps).
bool ToRaster(const std::string& Source, const fs::path& Png, vpltest::TRgbRaster& Out) {
    auto R = vpltest::RunCommand({ConvertTool(), Source, "-alpha", "off", "-colorspace", "sRGB",
                                  "-depth", "8", "-type", "TrueColor", "-define",
                                  "png:exclude-chunks=date,time", "PNG24:" + Png.string()});
    if (R.exitCode != 0) return false;
    std::string Why;
    return vpltest::ReadPngRaster(Png, Out, &Why);
}


// Lossless roads match the source exactly; palette pages within a step of
// rounding (the colour map keeps the high byte of each 16-bit value); JPEG
// and rasterised results by the render rule.
enum TRoad { rdLossless, rdPalette, rdJPEG, rdApprox };

struct TFixture {
    std::string Name;  // file name; its extension tells the kind
    // Commands that make it from base.png (and base2.png, base3.png) in the
    // folder; "%d" stands for the folder.
    std::vector<std::vector<std::string>> Make;
    TRoad Road = rdLossless;
    // What pdfimages -list says of a one-image result: "width height color
    // bpc enc"; empty for a form of several images.
    std::string List;
    int32_t Options = 0;
    // The source of the reference pixels: the file itself or a page of it.
    std::string Reference{};
    // CMYK pages: the CMYK file the reference PDF is made from.
    std::string CMYKReference{};
};

struct TBuiltPdf {
    int32_t Width = 0, Height = 0, HDPI = 0;
};

bool BuildPdf(const fs::path& File, int32_t Options, const fs::path& Out, TBuiltPdf& Info) {
    TVelmoPDF Lib;
    Lib.NewDocument();
    if (Lib.AddImageFromFile(vpltest::Wide(File), Options) == 0) return false;
    Info.Width = Lib.ImageWidth();
    Info.Height = Lib.ImageHeight();
    Info.HDPI = Lib.ImageHorizontalResolution();
    Lib.SetPageDimensions(Info.Width, Info.Height);
    Lib.DrawImage(0, Info.Height, Info.Width, Info.Height);
    return Lib.SaveToFile(vpltest::Wide(Out)) != 0;
}

std::vector<TFixture> Fixtures(const std::string& C) {
    auto Conv = [&](std::vector<std::string> Args) {
        Args.insert(Args.begin(), C);
        return Args;
    };
    auto Tiffcp = [](std::vector<std::string> Args, const std::string& In, const std::string& Out) {
        Args.insert(Args.begin(), "tiffcp");
        Args.push_back(In);
        Args.push_back(Out);
        return Args;
    };
    const std::string B = "%d/base.png", M = "%d/mono.tif", T = "%d/plain.tif";
    std::vector<TFixture> F = {
        {"none.tif", {Conv({B, "-compress", "None", "%d/none.tif"})}, rdLossless, "96 70 rgb 8 image"},
        {"lzw.tif", {Conv({B, "-compress", "LZW", "%d/lzw.tif"})}, rdLossless, "96 70 rgb 8 image"},
        {"lzwp2.tif", {Tiffcp({"-r", "70", "-c", "lzw:2"}, T, "%d/lzwp2.tif")}, rdLossless, "96 70 rgb 8 image"},
        {"zip.tif", {Tiffcp({"-r", "70", "-c", "zip:2"}, T, "%d/zip.tif")}, rdLossless, "96 70 rgb 8 image"},
        {"packbits.tif", {Tiffcp({"-r", "70", "-c", "packbits"}, T, "%d/packbits.tif")}, rdLossless,
         "96 70 rgb 8 image"},
        {"g31d.tif", {Tiffcp({"-r", "70", "-c", "g3:1d"}, M, "%d/g31d.tif")}, rdLossless, "96 70 gray 1 ccitt"},
        {"g32d.tif", {Tiffcp({"-r", "70", "-c", "g3:2d"}, M, "%d/g32d.tif")}, rdLossless, "96 70 gray 1 ccitt"},
        {"g3fill.tif", {Tiffcp({"-r", "70", "-c", "g3:1d:fill"}, M, "%d/g3fill.tif")}, rdLossless,
         "96 70 gray 1 ccitt"},
        {"g32dfill.tif", {Tiffcp({"-r", "70", "-c", "g3:2d:fill"}, M, "%d/g32dfill.tif")}, rdLossless,
         "96 70 gray 1 ccitt"},
        {"g3lsb.tif", {Tiffcp({"-r", "70", "-c", "g3:1d", "-f", "lsb2msb"}, M, "%d/g3lsb.tif")}, rdLossless,
         "96 70 gray 1 ccitt"},
        {"g4.tif", {Tiffcp({"-r", "70", "-c", "g4"}, M, "%d/g4.tif")}, rdLossless, "96 70 gray 1 ccitt"},
        {"jpegrgb.tif", {Tiffcp({"-r", "70", "-c", "jpeg:r"}, T, "%d/jpegrgb.tif")}, rdJPEG, "96 70 rgb 8 jpeg"},
        {"jpegycc.tif", {Tiffcp({"-r", "70", "-c", "jpeg"}, T, "%d/jpegycc.tif")}, rdJPEG, "96 70 rgb 8 jpeg"},
        {"jpegcmyk.tif",
         {Conv({B, "-colorspace", "CMYK", "-depth", "8", "-compress", "None", "%d/cmyk0.tif"}),
          Tiffcp({"-r", "70", "-c", "jpeg"}, "%d/cmyk0.tif", "%d/jpegcmyk.tif")},
         rdApprox, "96 70 cmyk 8 jpeg", 0, "", "%d/cmyk0.tif"},
        {"strips7.tif", {Tiffcp({"-c", "lzw", "-r", "7"}, T, "%d/strips7.tif")}, rdLossless, ""},
        {"tiles.tif", {Tiffcp({"-c", "zip", "-t", "-w", "64", "-l", "64"}, T, "%d/tiles.tif")},
         rdLossless, ""},
        {"bigendian.tif", {Tiffcp({"-r", "70", "-B", "-c", "lzw:2"}, T, "%d/bigendian.tif")}, rdLossless,
         "96 70 rgb 8 image"},
        {"depth16.tif", {Conv({B, "-depth", "16", "-compress", "Zip", "%d/depth16.tif"})}, rdLossless,
         "96 70 rgb 16 image"},
        {"rgba.tif", {Conv({B, "-alpha", "on", "-compress", "Zip", "%d/rgba.tif"})}, rdLossless,
         "96 70 rgb 8 image"},
        {"palette.tif",
         {Conv({B, "-colors", "16", "-type", "Palette", "-compress", "LZW", "%d/palette.tif"})},
         rdPalette, "96 70 index 4 image"},
        {"cmyk.tif",
         {Conv({B, "-colorspace", "CMYK", "-depth", "8", "-compress", "LZW", "%d/cmyk.tif"})},
         rdLossless, "96 70 cmyk 8 image", 0, "", "%d/cmyk.tif"},
        {"miniswhite.tif",
         {Conv({B, "-monochrome", "-depth", "1", "-compress", "None", "-define", "tiff:photometric=min-is-white",
                "%d/miniswhite.tif"})},
         rdLossless, "96 70 gray 1 image"},
        {"minisblack.tif",
         {Conv({B, "-monochrome", "-depth", "1", "-compress", "None", "-define", "tiff:photometric=min-is-black",
                "%d/minisblack.tif"})},
         rdLossless, "96 70 gray 1 image"},
        {"cm.tif",
         {Conv({B, "-units", "PixelsPerCentimeter", "-density", "40", "-compress", "LZW", "%d/cm.tif"})},
         rdLossless, "96 70 rgb 8 image"},
        {"multi.tif",
         {Conv({B, "%d/base2.png", "%d/base3.png", "-compress", "LZW", "%d/multi.tif"})},
         rdLossless, "96 70 rgb 8 image", 2, "%d/multi.tif[1]"},
        {"multi.tif", {}, rdApprox, "", -2, "%d/multi.tif[1]"},
        {"b1.bmp", {Conv({B, "-monochrome", "BMP3:%d/b1.bmp"})}, rdLossless, "96 70 gray 1 image"},
        // Two colours of the picture's own, neither black nor white.
        {"b1colour.bmp", {Conv({B, "-colors", "2", "-type", "Palette", "BMP3:%d/b1colour.bmp"})},
         rdLossless, "96 70 index 1 image"},
        {"b4gray.bmp",
         {Conv({B, "-colorspace", "Gray", "-depth", "4", "-type", "Palette", "BMP3:%d/b4gray.bmp"})},
         rdLossless, "96 70 rgb 8 image"},
        {"b4.bmp", {Conv({B, "-colors", "16", "-type", "Palette", "BMP3:%d/b4.bmp"})}, rdLossless,
         "96 70 rgb 8 image"},
        // ImageMagick's gray palette holds only the levels used: not the
        // ramp that makes an 8-bit bitmap gray, so it becomes RGB.
        {"b8gray.bmp", {Conv({B, "-colorspace", "Gray", "-type", "Palette", "BMP3:%d/b8gray.bmp"})},
         rdLossless, "96 70 rgb 8 image"},
        {"b8ramp.bmp", {}, rdLossless, "96 70 gray 8 image"},
        {"b8.bmp", {Conv({B, "-colors", "200", "-type", "Palette", "-compress", "None", "BMP3:%d/b8.bmp"})},
         rdLossless, "96 70 rgb 8 image"},
        {"b24.bmp", {Conv({B, "-type", "TrueColor", "BMP3:%d/b24.bmp"})}, rdLossless,
         "96 70 rgb 8 image"},
        {"b32.bmp", {Conv({B, "-alpha", "on", "BMP:%d/b32.bmp"})}, rdLossless, "96 70 rgb 8 image"},
        {"rle8.bmp",
         {Conv({B, "-colors", "200", "-type", "Palette", "-compress", "RLE", "BMP3:%d/rle8.bmp"})},
         rdLossless, "96 70 rgb 8 image"},
        {"core.bmp", {Conv({B, "BMP2:%d/core.bmp"})}, rdLossless, "96 70 rgb 8 image"},
        {"topdown.bmp", {}, rdLossless, "96 70 rgb 8 image", 0, "%d/base.png"},
        {"plain.gif", {Conv({B, "-colors", "64", "%d/plain.gif"})}, rdLossless, "96 70 rgb 8 image"},
        {"interlaced.gif", {Conv({B, "-colors", "64", "-interlace", "GIF", "%d/interlaced.gif"})},
         rdLossless, "96 70 rgb 8 image"},
        {"frames.gif", {Conv({B, "%d/base2.png", "-colors", "64", "%d/frames.gif"}),
                        Conv({"%d/frames.gif", "-coalesce", "%d/frame-%d.png"})},
         rdLossless, "96 70 rgb 8 image", 0, "%d/frame-1.png"},
    };
    return F;
}

std::string Expand(std::string S, const fs::path& Dir) {
    // "%d" is the folder, but "frame-%d.png" is ImageMagick's own number.
    const std::string D = Dir.string();
    for (size_t At = 0; (At = S.find("%d", At)) != std::string::npos;) {
        if (At >= 6 && S.compare(At - 6, 6, "frame-") == 0) {
            At += 2;
            continue;
        }
        S.replace(At, 2, D);
        At += D.size();
    }
    return S;
}

// Fixtures that libtiff's own reading serves as a second pixel reference:
// TIFF files, but not CMYK pages, whose conversion to RGB is a matter of
// each tool's choice.
bool HasTiffReference(const TFixture& F) {
    return fs::path(F.Name).extension() == ".tif" && F.CMYKReference.empty() && F.Options >= 0;
}

// That reference (tiff2rgba converts every directory): the page of
// Reference ("file[N]"), else the first.
bool TiffReference(const TFixture& F, const fs::path& Dir, vpltest::TRgbRaster& Out) {
    std::string Page = "[0]";
    if (const size_t At = F.Reference.rfind('['); At != std::string::npos) Page = F.Reference.substr(At);
    const fs::path Rgba = Dir / "tiff2rgba.tif";
    RunTool({"tiff2rgba", "-n", (Dir / F.Name).string(), Rgba.string()});
    return ToRaster(Rgba.string() + Page, Dir / "tiff2rgba.png", Out);
}

// "width height color bpc enc" of the only image pdfimages lists; empty
// when it lists another number of images.
std::string ListedImage(const fs::path& Pdf) {
    auto R = vpltest::RunCommand({"pdfimages", "-list", Pdf.string()});
    std::istringstream In(R.out);
    std::string Line, Found;
    int Count = 0;
    while (std::getline(In, Line)) {
        std::istringstream L(Line);
        std::string Page, Num, Type, W, H, Color, Comp, Bpc, Enc;
        if (!(L >> Page >> Num >> Type >> W >> H >> Color >> Comp >> Bpc >> Enc)) continue;
        if (Type != "image") continue;
        ++Count;
        Found = W + " " + H + " " + Color + " " + Bpc + " " + Enc;
    }
    return Count == 1 ? Found : std::string();
}

TEST(oracle, image_file_roads) {
    VPL_REQUIRE_TOOL("qpdf");
    VPL_REQUIRE_TOOL("pdfimages");
    VPL_REQUIRE_TOOL("pdftoppm");
    VPL_REQUIRE_TOOL("mutool");
    VPL_REQUIRE_TOOL("tiffcp");
    VPL_REQUIRE_TOOL("tiffinfo");
    VPL_REQUIRE_TOOL("tiff2rgba");
    VPL_REQUIRE_TOOL("img2pdf");
    VPL_REQUIRE_FILE(ConvertTool(), "imagemagick");
    vpltest::TempDir Dir;
    const std::string C = ConvertTool();
    for (int I = 1; I <= 3; ++I)
        RunTool({C, "-seed", std::to_string(I * 7), "-size", "96x70", "plasma:fractal",
                 "-depth", "8", (Dir / (I == 1 ? "base.png" : "base" + std::to_string(I) + ".png")).string()});
    RunTool({C, (Dir / "base.png").string(), "-compress", "None", (Dir / "plain.tif").string()});
    RunTool({C, (Dir / "base.png").string(), "-monochrome", "-depth", "1", "-compress", "None",
             (Dir / "mono.tif").string()});
    // A top-down BMP of the base image and a bottom-up 8-bit one of its
    // green samples over the full gray ramp, written here.
    {
        vpltest::TRgbRaster Base;
        std::string Why;
        ASSERT_TRUE(vpltest::ReadPngRaster(Dir / "base.png", Base, &Why)) << Why;
        std::vector<std::string> Rows;
        for (int Y = 0; Y < Base.height; ++Y) {
            std::string R;
            for (int X = 0; X < Base.width; ++X) {
                const size_t I = (size_t(Y) * Base.width + X) * 3;
                R += {char(Base.rgb[I + 2]), char(Base.rgb[I + 1]), char(Base.rgb[I])};
            }
            Rows.push_back(R);
        }
        std::vector<uint32_t> Ramp(256);
        for (uint32_t I = 0; I < 256; ++I) Ramp[I] = I * 0x010101;
        std::vector<std::string> GrayRows;
        for (int Y = Base.height - 1; Y >= 0; --Y) {
            std::string R;
            for (int X = 0; X < Base.width; ++X)
                R.push_back(char(Base.rgb[(size_t(Y) * Base.width + X) * 3 + 1]));
            GrayRows.push_back(R);
        }
        vpltest::WriteFile(Dir / "b8ramp.bmp",
                           vpltest::BmpFile(Base.width, Base.height, 8, Ramp, vpltest::PadRows(GrayRows)));
        vpltest::WriteFile(Dir / "topdown.bmp",
                           vpltest::BmpFile(Base.width, -Base.height, 24, {}, vpltest::PadRows(Rows)));
    }

    vpltest::TRenderCache Cache;
    int Index = 0;
    for (const TFixture& F : Fixtures(C)) {
        SCOPED_TRACE(F.Name + " options " + std::to_string(F.Options));
        for (const auto& Argv : F.Make) {
            std::vector<std::string> A;
            for (const std::string& S : Argv) A.push_back(Expand(S, Dir.path()));
            RunTool(A);
        }
        const fs::path Source = Dir / F.Name;
        ASSERT_TRUE(fs::exists(Source));
        const fs::path Pdf = Dir / ("out" + std::to_string(++Index) + ".pdf");
        TBuiltPdf Info;
        ASSERT_TRUE(BuildPdf(Source, F.Options, Pdf, Info));
        EXPECT_EQ(Info.Width, 96);
        EXPECT_EQ(Info.Height, 70);

        auto Check = vpltest::RunCommand({"qpdf", "--check", Pdf.string()});
        EXPECT_EQ(Check.exitCode, 0) << Check.out << Check.err;

        vpltest::TRgbRaster Reference;
        const std::string RefSource =
            F.Reference.empty() ? Source.string() + "[0]" : Expand(F.Reference, Dir.path());
        // A name of its own: the file's digest is remembered by its path.
        const fs::path RefPng = Dir / ("reference" + std::to_string(Index) + ".png");
        ASSERT_TRUE(ToRaster(RefSource, RefPng, Reference));
        vpltest::TRgbRaster LibtiffReference;
        const bool HaveLibtiff = HasTiffReference(F);
        if (HaveLibtiff) {
            ASSERT_TRUE(TiffReference(F, Dir.path(), LibtiffReference));
        }
        // Extracted or rendered pixels against libtiff's reading, by the
        // fixture's road.
        auto CheckLibtiff = [&](const vpltest::TRgbRaster& Got, const std::string& What) {
            if (!HaveLibtiff) return;
            const vpltest::TLosslessFigures L = vpltest::LosslessFigures(Got, LibtiffReference);
            if (F.Road == rdJPEG) {
                EXPECT_TRUE(vpltest::CompareRenders(Got, LibtiffReference).similar)
                    << What << " against tiff2rgba: mean " << L.mean;
            } else {
                EXPECT_TRUE(vpltest::IsLosslessMatch(L))
                    << What << " against tiff2rgba: mean " << L.mean << ", far " << L.farShare;
            }
        };

        if (!F.List.empty()) {
            EXPECT_EQ(ListedImage(Pdf), F.List);
            const fs::path Prefix = Dir / ("img" + std::to_string(Index));
            RunTool({"pdfimages", "-png", Pdf.string(), Prefix.string()});
            fs::path ExtractedFile = Prefix.string() + "-000.png";
            if (F.List.find(" index 1 ") != std::string::npos) {
                // pdfimages writes a 1-bit image as black and white whatever
                // its palette; mutool keeps the colours.
                const fs::path Out = Dir / ("mutool" + std::to_string(Index));
                fs::create_directory(Out);
                RunTool({"sh", "-c", "cd \"$0\" && mutool extract \"$1\"", Out.string(), Pdf.string()});
                for (const auto& E : fs::directory_iterator(Out))
                    if (E.path().extension() == ".png") ExtractedFile = E.path();
            }
            vpltest::TRgbRaster Extracted;
            ASSERT_TRUE(ToRaster(ExtractedFile.string(), Dir / "extracted.png", Extracted));
            const vpltest::TLosslessFigures X = vpltest::LosslessFigures(Extracted, Reference);
            CheckLibtiff(Extracted, "pdfimages -png");
            if (!F.CMYKReference.empty()) {
                // The CMYK samples themselves, as pdfimages writes them: equal
                // on lossless roads; through JPEG, the same conversion to RGB
                // of both within the render rule (a negative fails it).
                RunTool({"pdfimages", "-tiff", Pdf.string(), Prefix.string()});
                const std::string CMYKSource = Expand(F.CMYKReference, Dir.path());
                if (F.Road == rdLossless) {
                    auto Ours = vpltest::RunCommand({C, Prefix.string() + "-000.tif", "-depth", "8", "cmyk:-"});
                    auto Source = vpltest::RunCommand({C, CMYKSource, "-depth", "8", "cmyk:-"});
                    EXPECT_TRUE(!Ours.out.empty() && Ours.out == Source.out) << "CMYK samples differ";
                } else {
                    vpltest::TRgbRaster Ours, Source;
                    ASSERT_TRUE(ToRaster(Prefix.string() + "-000.tif", Dir / "cmyk-ours.png", Ours));
                    ASSERT_TRUE(ToRaster(CMYKSource, Dir / "cmyk-source.png", Source));
                    const vpltest::TRenderComparison R = vpltest::CompareRenders(Ours, Source);
                    EXPECT_TRUE(R.similar) << "CMYK samples: " << vpltest::DescribeComparison(R);
                }
            } else if (F.Road == rdLossless) {
                EXPECT_TRUE(X.sameSize && X.mean == 0) << "pdfimages -png differs: mean " << X.mean;
            } else if (F.Road == rdPalette) {
                EXPECT_TRUE(vpltest::IsLosslessMatch(X)) << "pdfimages -png mean " << X.mean;
            } else {
                EXPECT_TRUE(vpltest::CompareRenders(Extracted, Reference).similar)
                    << "pdfimages -png mean " << X.mean;
            }
        }

        // The page at 72 DPI, by both peers and by us, against each one's
        // render of the reference pixels carried losslessly by img2pdf: a
        // renderer's own resampling and colour conversion fall out.
        const fs::path RefPdf = Dir / ("reference" + std::to_string(Index) + ".pdf");
        const std::string RefImage =
            F.CMYKReference.empty() ? RefPng.string() : Expand(F.CMYKReference, Dir.path());
        // Written without a date or a random ID, img2pdf's PDF is a function
        // of the image alone: it is kept by the image's content.
        {
            const auto Made = vpltest::CachedToolRun(
                {"img2pdf", "--engine", "internal", "--nodate", "--pagesize", "96ptx70pt",
                 "--imgsize", "96ptx70pt", RefImage},
                120, {RefImage});
            ASSERT_TRUE(Made.exitCode == 0 && !Made.out.empty()) << "img2pdf: " << Made.err;
            vpltest::WriteFile(RefPdf, Made.out);
        }
        auto Render = [&](const std::string& Who, const fs::path& File, vpltest::TRgbRaster& Out) {
            if (Who == "ours") {
                std::string Error;
                return vpltest::RenderFilePageToPng(File, 1, 72, Out, Error);
            }
            const auto Peer = Who == "mutool" ? vpltest::TRenderPeer::Mutool : vpltest::TRenderPeer::Pdftoppm;
            const vpltest::TRenderResult R = Cache.Peer(Peer, File, 1, 72);
            Out = R.raster;
            if (!R.Ok()) ADD_FAILURE() << Who << ": " << R.error;
            return R.Ok();
        };
        for (const std::string Who : {"pdftoppm", "mutool", "ours"}) {
            vpltest::TRgbRaster Page, RefPage;
            ASSERT_TRUE(Render(Who, Pdf, Page)) << Who;
            ASSERT_TRUE(Render(Who, RefPdf, RefPage)) << Who << " (reference)";
            const vpltest::TLosslessFigures P = vpltest::LosslessFigures(Page, RefPage);
            // A form of strips or tiles is drawn piece by piece: the peers
            // resample each piece on its own, so only our raster is held to
            // the lossless match there.
            const bool Form = F.List.empty() && Who != "ours";
            if ((F.Road == rdLossless || F.Road == rdPalette) && !Form) {
                EXPECT_TRUE(vpltest::IsLosslessMatch(P)) << Who << ": mean " << P.mean << ", far " << P.farShare;
            }
            // Our page, drawn at one pixel per sample, is the source itself.
            if (Who == "ours" && F.Road == rdLossless && F.CMYKReference.empty()) {
                const vpltest::TLosslessFigures S = vpltest::LosslessFigures(Page, Reference);
                EXPECT_TRUE(vpltest::IsLosslessMatch(S)) << "ours against the source: mean " << S.mean
                                                         << ", far " << S.farShare;
                CheckLibtiff(Page, "our page");
            } else {
                EXPECT_TRUE(vpltest::CompareRenders(Page, RefPage).similar)
                    << Who << ": " << vpltest::DescribeComparison(vpltest::CompareRenders(Page, RefPage));
            }
        }

        // The resolution as tiffinfo and identify report it, in whole dots
        // per inch.
        if (F.Name == "cm.tif") {
            auto Id = vpltest::RunCommand({"identify", "-units", "PixelsPerInch", "-format", "%x",
                                           Source.string()});
            EXPECT_EQ(Info.HDPI, int32_t(std::lround(std::atof(Id.out.c_str())))) << Id.out;
            auto TI = vpltest::RunCommand({"tiffinfo", Source.string()});
            EXPECT_NE(TI.out.find("Resolution: 40, 40 pixels/cm"), std::string::npos) << TI.out;
            EXPECT_EQ(Info.HDPI, int32_t(std::lround(40 * 2.54)));
        }
    }
}

TEST(oracle, image_page_counts) {
    VPL_REQUIRE_TOOL("tiffinfo");
    VPL_REQUIRE_FILE(ConvertTool(), "imagemagick");
    vpltest::TempDir Dir;
    const std::string C = ConvertTool();
    RunTool({C, "-size", "16x12", "gradient:red-blue", (Dir / "page.png").string()});
    TVelmoPDF Lib;
    for (const int Pages : {1, 3, 5}) {
        for (const bool BigEndian : {false, true}) {
            SCOPED_TRACE(std::to_string(Pages) + (BigEndian ? " MM" : " II"));
            std::vector<std::string> Argv = {C};
            for (int I = 0; I < Pages; ++I) Argv.push_back((Dir / "page.png").string());
            Argv.push_back("-define");
            Argv.push_back(std::string("tiff:endian=") + (BigEndian ? "msb" : "lsb"));
            const fs::path File = Dir / ("p" + std::to_string(Pages) + (BigEndian ? "mm" : "ii") + ".tif");
            Argv.push_back(File.string());
            RunTool(Argv);
            EXPECT_EQ(vpltest::ReadFile(File).substr(0, 2), BigEndian ? "MM" : "II");
            auto Info = vpltest::RunCommand({"tiffinfo", File.string()});
            int Directories = 0;
            for (size_t At = 0; (At = Info.out.find("TIFF Directory at offset", At)) != std::string::npos;
                 ++At)
                ++Directories;
            EXPECT_EQ(Directories, Pages);
            EXPECT_EQ(Lib.GetImagePageCount(vpltest::Wide(File)), Directories);
        }
    }
    RunTool({C, (Dir / "page.png").string(), "BMP3:" + (Dir / "one.bmp").string()});
    RunTool({C, (Dir / "page.png").string(), (Dir / "one.gif").string()});
    EXPECT_EQ(Lib.GetImagePageCount(vpltest::Wide(Dir / "one.bmp")), 1);
    EXPECT_EQ(Lib.GetImagePageCount(vpltest::Wide(Dir / "one.gif")), 1);
    const std::string Bmp = vpltest::ReadFile(Dir / "one.bmp");
    EXPECT_EQ(Lib.GetImagePageCountFromString(Bmp.substr(0, Bmp.size() / 2)), 0);
    // A directory chain that comes back to its first directory.
    std::vector<vpltest::TTiffPageSpec> Two(2);
    for (auto& P : Two) {
        P.Tags = vpltest::TiffTags(1, 1, 8, 1, 1, 1, 1);
        P.Strips = {"x"};
    }
    EXPECT_EQ(Lib.GetImagePageCountFromString(vpltest::TiffFile(Two)), 2);
    EXPECT_EQ(Lib.GetImagePageCountFromString(vpltest::TiffFile(Two, false, true)), 0);
}

}  // namespace
}  // namespace velmo
