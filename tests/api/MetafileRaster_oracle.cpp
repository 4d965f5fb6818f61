// Metafile pictures on the rasterising road: with Options -1 an EMF, a WMF
// and an EMF+ file become bitmaps of the frame's pixel size at the frame's
// resolution, whose pixels (as pdftoppm renders the saved page) are those
// of the picture's own replay; the document's EMF entry gives a form, a
// bitmap or a form with recompressed bitmaps by its general options.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include <velmopdf/VelmoPDF.h>
#include "content/Image.h"
#include "document/Document.h"
#include "platform/files/Stream.h"
#include "platform/gdi/Bitmap.h"
#include "platform/metafile/Metafile.h"
#include "platform/metafile/MetafileRecords.h"
#include "platform/metafile/MetafileReplay.h"
#include "tests/api/ApiTestHelpers.h"
#include "tests/support/EngineServices.h"
#include "tests/support/RenderSupport.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace metafileraster_oracle {

using namespace velmo;
using namespace velmo::metafile;

// A 24-bit DIB of W × H pixels in bands of colour.
TDib Bands(int W, int H) {
    TBitmap B(W, H, pf24bit);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X)
            B.SetPixel(X, Y, X < W / 3 ? 0x2040E0 : X < 2 * W / 3 ? 0x30C060 : 0xC08020);
    return DibFromBitmap(B, RECT{0, 0, W, H});
}

// A photo-like bitmap: more colours than an indexed image holds, and
// larger than the smallest picture recompression takes.
TDib Gradient(int W, int H) {
    TBitmap B(W, H, pf24bit);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) B.SetPixel(X, Y, (X * 255 / W) | (Y * 255 / H) << 8 | 0x400000);
    return DibFromBitmap(B, RECT{0, 0, W, H});
}

// 320 × 200 pixels: two filled squares, a thick line and two bitmaps.
std::string PictureEmf() {
    TEmfWriter W(320, 200);
    const uint32_t Brush = W.CreateBrush(false, 0x0000C0);
    const uint32_t Pen = W.CreatePen(0, 6, 0x804000);
    W.Select(Brush);
    W.Select(Pen);
    for (int I = 0; I < 2; ++I) {
        const int X0 = 20 + 150 * I, Y0 = 20;
        W.Simple(EMR_BEGINPATH);
        W.Point(EMR_MOVETOEX, X0, Y0);
        W.Points(EMR_POLYLINETO, {{X0 + 120, Y0}, {X0 + 120, Y0 + 90}, {X0, Y0 + 90}});
        W.Simple(EMR_CLOSEFIGURE);
        W.Simple(EMR_ENDPATH);
        W.Bounds(EMR_STROKEANDFILLPATH);
    }
    W.StretchDIBits(40, 130, 240, 50, Bands(24, 5));
    W.StretchDIBits(230, 110, 80, 80, Gradient(96, 96));
    return W.Finish();
}

std::string PictureEmfPlus() {
    TEmfPlusWriter P(300, 180);
    P.PathObject(0, {10, 10, 290, 10, 290, 170, 10, 170}, {0, 1, 1, 0x81});
    P.FillPath(0, 0xFF20A040);
    P.PathObject(1, {60, 40, 240, 40, 150, 150}, {0, 1, 0x81});
    P.FillPath(1, 0xFFE02020);
    return P.Finish();
}

struct TFixture {
    const char* Name;
    std::string Bytes;
};

std::vector<TFixture> Fixtures() {
    const std::string Emf = PictureEmf();
    return {{"picture.emf", Emf},
            {"picture.wmf", EmfToWmf(Emf, 320, 200)},
            {"plus.emf", PictureEmfPlus()}};
}

void WriteFile(const fs::path& P, const std::string& Bytes) {
    std::ofstream(P, std::ios::binary).write(Bytes.data(), std::streamsize(Bytes.size()));
}

TEST(oracle, metafile_raster) {
    VPL_REQUIRE_TOOL("pdftoppm");
    VPL_REQUIRE_TOOL("qpdf");
    vpltest::TempDir Dir;
    for (const TFixture& F : Fixtures()) {
        SCOPED_TRACE(F.Name);
        ASSERT_FALSE(F.Bytes.empty());
        const fs::path File = Dir / F.Name;
        WriteFile(File, F.Bytes);
        TBitmap Replay;
        ASSERT_TRUE(ReplayMetafile(F.Bytes, Replay));
        TMetafile M;
        ASSERT_TRUE(M.LoadForConversion(F.Bytes));

        TVelmoPDF Lib;
        Lib.NewDocument();
        ASSERT_NE(Lib.AddImageFromFile(vpltest::Wide(File), -1), 0);
        const int32_t W = Lib.ImageWidth(), H = Lib.ImageHeight();
        EXPECT_EQ(W, Replay.Width());
        EXPECT_EQ(H, Replay.Height());
        EXPECT_EQ(Lib.ImageHorizontalResolution(),
                  int32_t(std::lround(W / (M.MMWidth() / 2540.0))));
        Lib.SetPageDimensions(W, H);
        Lib.DrawImage(0, H, W, H);
        const fs::path Pdf = Dir / (std::string(F.Name) + ".pdf");
        ASSERT_NE(Lib.SaveToFile(vpltest::Wide(Pdf)), 0);

        const auto Check = vpltest::RunCommand({"qpdf", "--check", Pdf.string()});
        EXPECT_EQ(Check.exitCode, 0) << Check.out << Check.err;
        const fs::path Png = Dir / (std::string(F.Name) + "-page");
        const auto Render = vpltest::RunCommand(
            {"pdftoppm", "-r", "72", "-png", "-singlefile", Pdf.string(), Png.string()});
        ASSERT_EQ(Render.exitCode, 0) << Render.err;
        vpltest::TRgbRaster Page;
        std::string Why;
        ASSERT_TRUE(vpltest::ReadPngRaster(Png.string() + ".png", Page, &Why)) << Why;
        const vpltest::TRenderComparison C =
            vpltest::CompareRenders(Page, vpltest::RasterFromBitmap(Replay));
        EXPECT_TRUE(C.similar) << vpltest::DescribeComparison(C);
    }
}

// The vector road through the library interface: EMF and WMF files added
// and drawn give a page that qpdf finds clean, drawing the form.
TEST(oracle, metafile_raster_library_vector_road) {
    VPL_REQUIRE_TOOL("qpdf");
    vpltest::TempDir Dir;
    for (const TFixture& F : Fixtures()) {
        if (std::string(F.Name) == "plus.emf") continue;  // rasterised: above
        SCOPED_TRACE(F.Name);
        const fs::path File = Dir / F.Name;
        WriteFile(File, F.Bytes);
        TVelmoPDF Lib;
        Lib.NewDocument();
        ASSERT_NE(Lib.AddImageFromFile(vpltest::Wide(File), 0), 0);
        // 320 × 200 pixels at 96 DPI: 240 × 150 points.
        EXPECT_EQ(Lib.ImageWidth(), 240);
        EXPECT_EQ(Lib.ImageHeight(), 150);
        Lib.SetPageDimensions(240, 150);
        Lib.DrawImage(0, 150, 240, 150);
        const fs::path Pdf = Dir / (std::string(F.Name) + ".pdf");
        ASSERT_NE(Lib.SaveToFile(vpltest::Wide(Pdf)), 0);
        const auto Check = vpltest::RunCommand({"qpdf", "--check", Pdf.string()});
        EXPECT_EQ(Check.exitCode, 0) << Check.out << Check.err;
        const auto Forms = vpltest::RunCommand({"qpdf", "--qdf", Pdf.string(), "-"});
        EXPECT_NE(Forms.out.find("/Subtype /Form"), std::string::npos);
        EXPECT_NE(Forms.out.find(" Do"), std::string::npos);
    }
}

// The filter of an image object the conversion made.
std::string FilterOf(TObject* O) {
    auto* Img = dynamic_cast<TPDFImage*>(O);
    if (!Img || !Img->FImageDictionary) return "";
    return Img->FImageDictionary->StringValue("Filter");
}

TEST(oracle, metafile_raster_general_options) {
    TVelmoPDF Lib;  // the content writer's and the renderer's services
    TPDFDocument Doc{*vpltest::EngineServices()};
    Doc.CreateBlank();
    const std::string Emf = PictureEmf();
    TBitmap Replay;
    ASSERT_TRUE(ReplayMetafile(Emf, Replay));
    for (int32_t General : {0, 1, 2}) {
        SCOPED_TRACE(General);
        TStringStream In(Emf);
        TPDFImageBase* Img = Doc.NewEMFFromStream(In, 0, General);
        ASSERT_NE(Img, nullptr);
        ASSERT_NE(Img->FImageDictionary, nullptr);
        if (General == 1) {
            EXPECT_EQ(Img->FImageType, itBMP);
            EXPECT_EQ(Img->FImageDictionary->StringValue("Subtype"), "Image");
            EXPECT_EQ(Img->FWidth, Replay.Width());
            EXPECT_EQ(Img->FHeight, Replay.Height());
            continue;
        }
        EXPECT_EQ(Img->FImageType, itEMF);
        EXPECT_EQ(Img->FImageDictionary->StringValue("Subtype"), "Form");
        // Bitmaps inside the form are recompressed with GeneralOptions 2
        // only, and then only those an indexed image cannot hold.
        ASSERT_EQ(Img->FIncludedBitmaps.size(), 2u);
        EXPECT_EQ(FilterOf(Img->FIncludedBitmaps[0].get()), "FlateDecode");
        EXPECT_EQ(FilterOf(Img->FIncludedBitmaps[1].get()), General == 2 ? "DCTDecode" : "FlateDecode");
    }
}

}  // namespace metafileraster_oracle
