// Metafile pictures from three independent writers go through
// AddImageFromFile and DrawImage onto a page of the picture's frame and are
// saved: drawings made here and written as EMF and WMF by LibreOffice,
// symbols written as EMF by zint, and EMFs of our own records (every blt
// record over every DIB depth with RLE, the mapping modes, world
// transforms, clip regions, hatched and pattern brushes, dashed and
// geometric pens, alpha blends). Every file is clean to qpdf and its
// content balanced and finite; on pages without text, pdftoppm's and
// mutool's renders at the frame's pixel size agree with the reference
// raster of the same metafile: LibreOffice's PNG, and for WMF also
// ImageMagick's; for a picture LibreOffice cannot draw faithfully, one
// computed with the picture (see TEmfFixture).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "platform/metafile/MetafileReader.h"
#include "tests/api/MetafileHarness.h"
#include "tests/api/MetafileVectorFixtures.h"
#include "tests/support/RenderSupport.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace velmo {
namespace {

// The real ImageMagick (its WMF coder); the stand-in at /usr/local/bin
// hands every call on to it.
std::string ImageMagick() { return fs::exists("/usr/bin/convert") ? "/usr/bin/convert" : "convert"; }

// Pages render at the 96-DPI reference device's resolution, at which the
// frame in points is the frame in pixels.
constexpr int kFrameDPI = 96;

// Drawings made as SVG and written by LibreOffice as EMF and WMF. No text,
// and nothing translucent: LibreOffice writes the translucent parts of a
// drawing in EMF+ records, which it reads back, and opaque in the EMF
// records beside them, which are what our conversion reads.
struct TDrawing {
    const char* Name;
    const char* Body;
};
const TDrawing kDrawings[] = {
    {"shapes",
     "<rect x='20' y='20' width='160' height='100' fill='#d02020'/>"
     "<ellipse cx='280' cy='80' rx='90' ry='50' fill='#2040c0' stroke='#000' stroke-width='4'/>"
     "<polygon points='40,280 120,160 200,280' fill='#20a040'/>"
     "<path d='M220 270 C 260 150, 330 150, 380 270' fill='none' stroke='#804000' "
     "stroke-width='8' stroke-dasharray='20 10'/>"},
    {"paint",
     "<defs><linearGradient id='g' x1='0' x2='1'><stop offset='0' stop-color='#ff0000'/>"
     "<stop offset='1' stop-color='#0000ff'/></linearGradient></defs>"
     "<rect x='20' y='20' width='360' height='80' fill='url(#g)'/>"
     "<g transform='rotate(20 120 200)'><rect x='60' y='150' width='120' height='80' fill='#f0a000'/></g>"
     "<circle cx='290' cy='200' r='70' fill='#00a060'/>"
     "<rect x='230' y='140' width='60' height='60' fill='#202080'/>"},
    {"lines",
     "<polyline points='20,40 100,120 180,40 260,120 340,40' fill='none' stroke='#000080' "
     "stroke-width='12' stroke-linecap='round' stroke-linejoin='round'/>"
     "<polygon points='200,150 225,230 150,180 250,180 175,230' fill='#c02080' fill-rule='evenodd'/>"
     "<line x1='20' y1='270' x2='380' y2='270' stroke='#206020' stroke-width='6' "
     "stroke-dasharray='4 8 16 8'/>"},
};

std::string Svg(const TDrawing& D) {
    return "<svg xmlns='http://www.w3.org/2000/svg' width='400' height='300' viewBox='0 0 400 300'>" +
           std::string(D.Body) + "</svg>";
}

struct TVectorFixture {
    std::string Name;
    fs::path File;
    // Pages with text, and pictures no reference draws, are checked by
    // qpdf and their content only.
    bool Text = false;
    // The file LibreOffice's reference raster comes from (see TEmfFixture);
    // empty: the fixture itself.
    fs::path Reference{};
    // A reference raster computed with the fixture, which stands in for
    // LibreOffice's (see TEmfFixture).
    vpltest::TRgbRaster Computed{};
};

// LibreOffice over every file in one run, in a profile of its own; its
// output lands in OutDir under each file's stem. Its answer is kept by the
// files' names and contents (the drawings and records are the same from
// run to run), so a later run reads the files instead of starting it.
vpltest::CommandResult Soffice(const fs::path& Profile, const std::string& Format, const fs::path& OutDir,
                               const std::vector<fs::path>& Files) {
    std::vector<std::string> Argv{"soffice", "-env:UserInstallation=file://" + Profile.string(),
                                  "--headless", "--convert-to", Format, "--outdir", OutDir.string()};
    for (const fs::path& F : Files) Argv.push_back(F.string());
    return vpltest::CachedToolFilesRun(Argv, 300, Files, OutDir / "", {Profile});
}

// The picture's size in 0.01 mm: the EMF frame or the placeable WMF's box.
bool FrameHundredths(const metafile::TMetafileInfo& Info, double& Width, double& Height) {
    if (Info.Kind == metafile::TMetafileKind::Wmf) {
        if (Info.WmfInch == 0) return false;
        Width = (Info.WmfBox[2] - Info.WmfBox[0]) * 2540.0 / Info.WmfInch;
        Height = (Info.WmfBox[3] - Info.WmfBox[1]) * 2540.0 / Info.WmfInch;
    } else {
        Width = Info.Frame[2] - Info.Frame[0];
        Height = Info.Frame[3] - Info.Frame[1];
    }
    return Width > 0 && Height > 0;
}

// LibreOffice's PNG shows the picture at its own size in the middle of a
// page of whole millimetres, at the reference device's resolution; it
// centres in 0.01 mm and snaps the corner to the nearest pixel. The
// reference is the frame's box cut out of that page, Width × Height from
// that corner: no trimming to the ink, which would lose the picture's
// margins and stretch what is left. Our page is the picture's size in
// whole points, and the picture's width fills it: the cut-out is resampled
// by that same factor (a pixel at most across the picture).
bool ReferenceFromPage(const fs::path& Png, const fs::path& Picture, const fs::path& Out,
                       int32_t PageWidthPoints, int Width, int Height, vpltest::TRgbRaster& Raster,
                       std::string& Why) {
    metafile::TMetafileInfo Info;
    double FrameW = 0, FrameH = 0;
    if (!metafile::ReadMetafileInfo(vpltest::ReadFile(Picture), Info) ||
        !FrameHundredths(Info, FrameW, FrameH)) {
        Why = "no frame in " + Picture.filename().string();
        return false;
    }
    const auto R = vpltest::CachedToolFilesRun({ImageMagick(), Png.string(), "-background", "white",
                                                "-alpha", "remove", "-alpha", "off", "-depth", "8",
                                                "PNG24:" + Out.string()},
                                               120, {Png}, Out);
    vpltest::TRgbRaster Page;
    if (R.exitCode != 0) {
        Why = "convert: " + vpltest::OneLine(R.err, 200);
        return false;
    }
    if (!vpltest::ReadPngRaster(Out, Page, &Why)) return false;
    constexpr double PixelsPerHundredth = kFrameDPI / 2540.0;
    const double PageW = std::round(Page.width / PixelsPerHundredth / 100) * 100;
    const double PageH = std::round(Page.height / PixelsPerHundredth / 100) * 100;
    if (FrameW > PageW || FrameH > PageH) {
        Why = "the picture is larger than LibreOffice's page";
        return false;
    }
    const int X0 = int(std::lround((PageW - FrameW) / 2 * PixelsPerHundredth));
    const int Y0 = int(std::lround((PageH - FrameH) / 2 * PixelsPerHundredth));
    // Reference pixels per pixel of ours.
    const double Step = FrameW * 72.0 / 2540.0 / PageWidthPoints;
    auto At = [&](int X, int Y, int C) -> double {
        X = std::clamp(X0 + X, 0, Page.width - 1), Y = std::clamp(Y0 + Y, 0, Page.height - 1);
        return Page.Pixel(X, Y)[C];
    };
    Raster = vpltest::TRgbRaster(Width, Height);
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X) {
            const double SX = std::max(0.0, (X + 0.5) * Step - 0.5), SY = std::max(0.0, (Y + 0.5) * Step - 0.5);
            const int IX = int(SX), IY = int(SY);
            const double FX = SX - IX, FY = SY - IY;
            uint8_t Rgb[3];
            for (int C = 0; C < 3; ++C) {
                const double Top = At(IX, IY, C) * (1 - FX) + At(IX + 1, IY, C) * FX;
                const double Bottom = At(IX, IY + 1, C) * (1 - FX) + At(IX + 1, IY + 1, C) * FX;
                Rgb[C] = uint8_t(std::lround(Top * (1 - FY) + Bottom * FY));
            }
            Raster.SetPixel(X, Y, Rgb[0], Rgb[1], Rgb[2]);
        }
    return vpltest::WritePngRaster(Out, Raster, &Why);
}

// ImageMagick's render of a WMF at the reference device's resolution.
bool ReferenceFromImageMagick(const fs::path& Wmf, const fs::path& Out, int Width, int Height,
                              vpltest::TRgbRaster& Raster, std::string& Why) {
    const auto R = vpltest::CachedToolFilesRun(
        {ImageMagick(), "-density", std::to_string(kFrameDPI), Wmf.string(), "-background", "white",
         "-alpha", "remove", "-alpha", "off", "-resize",
         std::to_string(Width) + "x" + std::to_string(Height) + "!", "-depth", "8",
         "PNG24:" + Out.string()},
        120, {Wmf}, Out);
    if (R.exitCode != 0) {
        Why = "convert: " + vpltest::OneLine(R.err, 200);
        return false;
    }
    return vpltest::ReadPngRaster(Out, Raster, &Why);
}

vpltest::TRenderResult AsResult(vpltest::TRgbRaster Raster, bool Ok, std::string Why) {
    vpltest::TRenderResult R;
    R.status = Ok ? vpltest::TRenderStatus::Ok : vpltest::TRenderStatus::Failed;
    R.raster = std::move(Raster);
    R.error = std::move(Why);
    return R;
}

TEST(oracle, metafile_vector) {
    VPL_REQUIRE_TOOL("qpdf");
    VPL_REQUIRE_TOOL("pdftoppm");
    VPL_REQUIRE_TOOL("mutool");
    VPL_REQUIRE_TOOL("soffice");
    vpltest::TempDir Dir;
    const fs::path Profile = Dir.path() / "profile";
    std::vector<TVectorFixture> Fixtures;

    // LibreOffice's drawings, as EMF and as WMF.
    {
        const fs::path SvgDir = Dir.path() / "svg";
        fs::create_directories(SvgDir);
        std::vector<fs::path> Svgs;
        for (const TDrawing& D : kDrawings) {
            Svgs.push_back(SvgDir / (std::string(D.Name) + ".svg"));
            std::ofstream(Svgs.back()) << Svg(D);
        }
        for (const char* Ext : {"emf", "wmf"}) {
            const fs::path Out = Dir.path() / Ext;
            fs::create_directories(Out);
            const auto R = Soffice(Profile, Ext, Out, Svgs);
            ASSERT_EQ(R.exitCode, 0) << R.err;
            for (const TDrawing& D : kDrawings) {
                // Distinct stems: LibreOffice names its PNGs after them.
                const fs::path Made = Out / (std::string(D.Name) + "." + Ext);
                const fs::path File = Dir.path() / (std::string("lo-") + D.Name + "-" + Ext + "." + Ext);
                ASSERT_TRUE(fs::exists(Made)) << Made << "\n" << R.err;
                fs::rename(Made, File);
                Fixtures.push_back({File.stem().string(), File});
            }
        }
    }

    // zint's symbols; the linear ones carry their text. zint's unit is
    // 0.3 mm and a module two units times the scale: at 7.5 a module is
    // 17.0 pixels of the reference device, so the modules' edges fall on
    // whole pixels, where a reader that snaps rectangles to pixels and one
    // that smooths their edges draw the same.
    const bool HaveZint = vpltest::RunCommand({"sh", "-c", "command -v zint"}, 10).exitCode == 0;
    if (HaveZint) {
        struct TSymbol {
            const char* Name;
            const char* Type;
            const char* Data;
            const char* Scale;
            bool Text;
        };
        for (const TSymbol& S : {TSymbol{"qr", "58", "Metafile pictures become page content", "7.5", false},
                                 TSymbol{"datamatrix", "71", "EMF 0123456789", "7.5", false},
                                 TSymbol{"code128", "20", "VELMO-46", "3", true},
                                 TSymbol{"ean13", "13", "501234567890", "3", true}}) {
            const fs::path File = Dir.path() / (std::string("zint-") + S.Name + ".emf");
            const auto R = vpltest::RunCommand({"zint", "-b", S.Type, std::string("--scale=") + S.Scale,
                                                "--filetype=EMF", "-d", S.Data, "-o", File.string()});
            ASSERT_EQ(R.exitCode, 0) << S.Name << ": " << R.err;
            Fixtures.push_back({File.stem().string(), File, S.Text});
        }
    }

    // Our own records.
    for (const vpltest::mf::TEmfFixture& F : vpltest::mf::RecordFixtures()) {
        const fs::path File = Dir.path() / ("rec-" + F.Name + ".emf");
        std::ofstream(File, std::ios::binary) << F.Emf;
        TVectorFixture Fixture{File.stem().string(), File, F.Reference == vpltest::mf::kNoReference};
        if (!F.Raster.empty()) {
            Fixture.Computed = vpltest::TRgbRaster(F.RasterWidth, F.RasterHeight);
            for (int Y = 0; Y < F.RasterHeight; ++Y)
                for (int X = 0; X < F.RasterWidth; ++X) {
                    const uint32_t C = F.Raster[size_t(Y * F.RasterWidth + X)];
                    Fixture.Computed.SetPixel(X, Y, uint8_t(C >> 16), uint8_t(C >> 8), uint8_t(C));
                }
        } else if (!Fixture.Text && !F.Reference.empty()) {
            Fixture.Reference = Dir.path() / ("rec-" + F.Name + "-ref.emf");
            std::ofstream(Fixture.Reference, std::ios::binary) << F.Reference;
        }
        Fixtures.push_back(Fixture);
    }

    // The reference rasters: LibreOffice's PNG of every picture in one run.
    const fs::path PngDir = Dir.path() / "png";
    fs::create_directories(PngDir);
    {
        std::vector<fs::path> Files;
        for (const TVectorFixture& F : Fixtures)
            if (!F.Text && F.Computed.width == 0)
                Files.push_back(F.Reference.empty() ? F.File : F.Reference);
        const auto R = Soffice(Profile, "png", PngDir, Files);
        EXPECT_EQ(R.exitCode, 0) << R.err;
    }

    vpltest::TRenderCache Cache;
    int Judged = 0, Agreeing = 0;
    for (const TVectorFixture& F : Fixtures) {
        SCOPED_TRACE(F.Name);
        const fs::path Pdf = Dir.path() / (F.Name + ".pdf");
        vpltest::mf::TMetafilePage Page;
        std::string Why;
        if (!vpltest::mf::MetafileToPdf(F.File, Pdf, Page, Why)) {
            ADD_FAILURE() << Why;
            continue;
        }
        EXPECT_EQ(vpltest::mf::QpdfComplaint(Pdf), "");
        EXPECT_EQ(vpltest::mf::ContentComplaint(Pdf, Dir.path() / (F.Name + ".qdf")), "");
        if (F.Text) continue;

        // The frame's pixel size, which the page's render at 96 DPI has.
        metafile::TMetafileInfo Info;
        ASSERT_TRUE(metafile::ReadMetafileInfo(vpltest::ReadFile(F.File), Info));
        const vpltest::TRenderResult Mutool = Cache.Peer(vpltest::TRenderPeer::Mutool, Pdf, 1, kFrameDPI);
        const vpltest::TRenderResult Poppler = Cache.Peer(vpltest::TRenderPeer::Pdftoppm, Pdf, 1, kFrameDPI);
        ASSERT_TRUE(Mutool.Ok() || Poppler.Ok()) << Mutool.error << "; " << Poppler.error;
        const vpltest::TRgbRaster& Any = Poppler.Ok() ? Poppler.raster : Mutool.raster;
        EXPECT_LE(std::abs(Any.width - Info.WidthPixels), 2) << Any.width << " vs " << Info.WidthPixels;
        EXPECT_LE(std::abs(Any.height - Info.HeightPixels), 2) << Any.height << " vs " << Info.HeightPixels;

        // The references, scaled to the render's size (a pixel or two of
        // rounding between the frame in points and in pixels).
        vpltest::TRgbRaster Office, Magick;
        std::string OfficeWhy, MagickWhy;
        const fs::path& Drawn = F.Reference.empty() ? F.File : F.Reference;
        bool HaveOffice = false;
        if (F.Computed.width != 0) {
            // The computed raster is of the frame at one unit a pixel,
            // which the render at 96 DPI has.
            HaveOffice = F.Computed.width == Any.width && F.Computed.height == Any.height;
            if (HaveOffice)
                Office = F.Computed;
            else
                OfficeWhy = "the computed reference is " + std::to_string(F.Computed.width) +
                            " x " + std::to_string(F.Computed.height);
        } else {
            HaveOffice = ReferenceFromPage(PngDir / (Drawn.stem().string() + ".png"), Drawn,
                                           Dir.path() / (F.Name + "-lo.png"), Page.Width, Any.width,
                                           Any.height, Office, OfficeWhy);
        }
        bool HaveMagick = false;
        if (F.File.extension() == ".wmf")
            HaveMagick = ReferenceFromImageMagick(F.File, Dir.path() / (F.Name + "-im.png"), Any.width,
                                                  Any.height, Magick, MagickWhy);
        else
            MagickWhy = "not a WMF";
        ASSERT_TRUE(HaveOffice || HaveMagick) << OfficeWhy << "; " << MagickWhy;
        const vpltest::TRenderResult RefOffice = AsResult(Office, HaveOffice, OfficeWhy);
        const vpltest::TRenderResult RefMagick = AsResult(Magick, HaveMagick, MagickWhy);

        // Each peer's render of our page is judged against the references
        // by the render rule, the references standing where the peers do.
        for (const vpltest::TRenderResult* Render : {&Poppler, &Mutool}) {
            if (!Render->Ok()) continue;
            const std::string Who = Render == &Poppler ? "pdftoppm" : "mutool";
            const vpltest::TPeerVerdict V = vpltest::JudgeAgainstPeers(Render->raster, RefOffice, RefMagick);
            ++Judged;
            Agreeing += V.agrees;
            EXPECT_TRUE(V.agrees) << Who << "'s render against "
                                  << (F.Computed.width != 0 ? "the computed reference" : "LibreOffice") << ": "
                                  << (V.haveMutool ? vpltest::DescribeComparison(V.vsMutool) : OfficeWhy)
                                  << "; against ImageMagick: "
                                  << (V.havePdftoppm ? vpltest::DescribeComparison(V.vsPdftoppm) : MagickWhy);
            if (!V.agrees && std::getenv("VPL_KEEP_RENDERS")) {
                const fs::path Keep = std::getenv("VPL_KEEP_RENDERS");
                fs::create_directories(Keep);
                vpltest::WritePngRaster(Keep / (F.Name + "-" + Who + ".png"), Render->raster);
                // The picture and our PDF beside the renders, to look into.
                fs::copy_file(F.File, Keep / F.File.filename(), fs::copy_options::overwrite_existing);
                fs::copy_file(Pdf, Keep / Pdf.filename(), fs::copy_options::overwrite_existing);
                if (HaveOffice) vpltest::WritePngRaster(Keep / (F.Name + "-lo.png"), Office);
                if (HaveMagick) vpltest::WritePngRaster(Keep / (F.Name + "-im.png"), Magick);
            }
        }
    }
    std::cout << Fixtures.size() << " metafiles, " << Judged << " renders judged, " << Agreeing
              << " agree with the references\n";
    if (!HaveZint)
        VPL_SKIP_MISSING("tool 'zint' is not installed (package zint): its symbols were left out");
}

}  // namespace
}  // namespace velmo
