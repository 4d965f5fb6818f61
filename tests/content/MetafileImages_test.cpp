// Image objects that hold a metafile: the form's box and size in points,
// pictures without a size refused, a WMF through the document's EMF entry,
// and pictures drawn only in EMF+ records rasterised instead of converted.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "content/Image.h"
#include "core/Objects.h"
#include "document/Document.h"
#include "document/ImageServices.h"
#include "platform/files/Stream.h"
#include "platform/gdi/Bitmap.h"
#include "platform/metafile/Metafile.h"
#include "platform/metafile/MetafileRecords.h"
#include "platform/metafile/MetafileReplay.h"
#include "tests/content/ImageFixtures.h"
#include "tests/platform/WmfFixtures.h"
#include "tests/support/EngineServices.h"

namespace metafileimages_test {

using namespace velmo;
using namespace velmo::metafile;
using vpltest::TRegistry;

// An EMF whose frame is W × H hundredths of a millimetre, drawing a line.
std::string EmfOfFrame(int32_t MMW, int32_t MMH, int Px = 100, int PxH = 50) {
    TEmfWriter W(Px, PxH);
    W.SetFrame(0, 0, MMW - 1, MMH - 1);
    W.Point(EMR_MOVETOEX, 0, 0);
    W.Point(EMR_LINETO, Px, PxH);
    return W.Finish();
}

struct TImage {
    // Services: the image's (nil: none).
    explicit TImage(const TPDFEngineServices* Services = nullptr) { Image.FServices = Services; }
    TRegistry R;
    std::vector<TObject*> Fonts;
    TPDFImage Image{&R.S, "VelmoPDFImtest0001", &Fonts};
    bool Build(const std::string& File, int32_t Options) {
        TStringStream In(File);
        return Image.NewImageFromStream(In, Options);
    }
    std::string Dict() const {
        return Image.FImageDictionary ? Image.FImageDictionary->Output() : "";
    }
};

// Full services in which the renderer's rasterising stands in through the
// replay of the picture.
class TRasteriseByReplay {
public:
    TRasteriseByReplay() {
        Services->Codecs.Rasterise = [](TBitmap& Target, std::string_view Data, int32_t,
                                        const TGDIPlusSettings&) {
            TBitmap Picture;
            if (!ReplayMetafile(Data, Picture)) return;
            for (int Y = 0; Y < std::min(Target.Height(), Picture.Height()); ++Y)
                for (int X = 0; X < std::min(Target.Width(), Picture.Width()); ++X)
                    Target.SetPixel(X, Y, Picture.GetPixel(X, Y));
        };
    }
    const std::unique_ptr<TPDFEngineServices> Services = vpltest::MakeEngineServices();
};

TEST(MetafileImages, FormBoxFromTheSizeInPoints) {
    struct TCase {
        int32_t MMW, MMH, W, H;
        double BoxW, BoxH;
    } Cases[] = {
        {20000, 10000, 567, 283, 567.0 / 283, 1},  // 200 mm × 100 mm
        {10000, 20000, 283, 567, 1, 567.0 / 283},
        {5080, 5080, 144, 144, 1, 1},
    };
    for (const TCase& C : Cases) {
        TImage I;
        ASSERT_TRUE(I.Build(EmfOfFrame(C.MMW, C.MMH), 0)) << C.MMW;
        EXPECT_EQ(I.Image.FImageType, itEMF);
        EXPECT_EQ(I.Image.FWidth, C.W);
        EXPECT_EQ(I.Image.FHeight, C.H);
        ASSERT_NE(I.Image.FIndRef, nullptr);
        TPDFDictionary* D = I.Image.FImageDictionary;
        ASSERT_NE(D, nullptr);
        EXPECT_EQ(D->StringValue("Subtype"), "Form");
        EXPECT_EQ(D->IntValue("FormType", 0), 1);
        auto* Box = ObjAs<TPDFArray>(D->FindValueByKeyName("BBox", true));
        ASSERT_NE(Box, nullptr);
        ASSERT_EQ(Box->Count(), 4);
        auto Num = [&](int K) { return ObjAs<TPDFNumeric>(Box->GetItem(K))->AsDouble(); };
        EXPECT_EQ(Num(0), 0);
        EXPECT_EQ(Num(1), 0);
        EXPECT_NEAR(Num(2), C.BoxW, 1e-4);
        EXPECT_NEAR(Num(3), C.BoxH, 1e-4);
        EXPECT_NE(I.Dict().find("/Matrix [ 1 0 0 1 0 0 ]"), std::string::npos) << I.Dict();
        // A form with content.
        auto* Stream = ObjAs<TPDFStream>(I.R.Objects.back());
        ASSERT_NE(Stream, nullptr);
        EXPECT_FALSE(Stream->Stream().empty());
    }
}

TEST(MetafileImages, PicturesWithoutASizeAreRefused) {
    auto Patched = [](std::string Emf, size_t At, int32_t V) {
        for (int K = 0; K < 4; ++K) Emf[At + size_t(K)] = char((uint32_t(V) >> (8 * K)) & 0xFF);
        return Emf;
    };
    const std::string Good = EmfOfFrame(20000, 10000);
    struct TCase {
        const char* Name;
        std::string File;
    } Cases[] = {
        {"zero frame width", Patched(Good, 32, 0)},
        {"zero frame height", Patched(Good, 36, 0)},
        {"a width of 0 points", EmfOfFrame(10, 10000)},
        {"a height of 0 points", EmfOfFrame(10000, 10)},
        {"no reference device", Patched(Good, 72, 0)},
        {"no reference device size", Patched(Good, 84, 0)},
        {"an empty placeable box", vpltest::TWmfBuilder(0, 0, 0, 100, 96).Finish()},
    };
    for (const TCase& C : Cases) {
        for (int32_t Options : {0, 1}) {
            TImage I;
            EXPECT_FALSE(I.Build(C.File, Options)) << C.Name;
            EXPECT_EQ(I.Image.FIndRef, nullptr) << C.Name;
        }
        TImage E;
        TStringStream In(C.File);
        EXPECT_FALSE(E.Image.NewEMFFromStream(In, 0, 0)) << C.Name;
    }
    TImage Bare;
    Bare.R.S.OnNewIndObj = nullptr;
    EXPECT_FALSE(Bare.Build(Good, 0));
    TMetafile M;
    ASSERT_TRUE(M.LoadForConversion(Good));
    EXPECT_FALSE(Bare.Image.NewImageFromMetafile(M, 0, false));
}

TEST(MetafileImages, WmfThroughTheDocumentsEmfEntry) {
    TPDFDocument Doc{*vpltest::EngineServices()};
    Doc.CreateBlank();
    // 2 × 1 inches: 144 × 72 points.
    vpltest::TWmfBuilder W(0, 0, 2880, 1440, 1440);
    W.Words(0x02FA, {0, 1, 0, 0xFF, 0});
    W.Words(0x012D, {0});
    W.Words(0x0214, {0, 0});
    W.Words(0x0213, {1440, 2880});
    TStringStream In(W.Finish());
    TPDFImageBase* Img = Doc.NewEMFFromStream(In, 0, 0);
    ASSERT_NE(Img, nullptr);
    EXPECT_EQ(Img->FImageType, itEMF);
    EXPECT_EQ(Img->FWidth, 144);
    EXPECT_EQ(Img->FHeight, 72);
    EXPECT_EQ(Img->FImageDictionary->StringValue("Subtype"), "Form");
    EXPECT_EQ(Doc.ImageCount(), 1);
    // Refused data adds nothing.
    TStringStream Junk(std::string("no picture"));
    EXPECT_EQ(Doc.NewEMFFromStream(Junk, 0, 0), nullptr);
    EXPECT_EQ(Doc.ImageCount(), 1);
}

// A picture drawn only in EMF+ records would convert to an empty form: it
// takes the rasterising road, on every entry.
TEST(MetafileImages, EmfPlusOnlyPicturesAreRasterised) {
    TRasteriseByReplay Raster;
    TEmfPlusWriter P(40, 30);
    P.PathObject(0, {5, 5, 35, 5, 35, 25, 5, 25}, {0, 1, 1, 0x81});
    P.FillPath(0, 0xFF0000FF);
    const std::string Plus = P.Finish();
    TImage I(Raster.Services.get());
    ASSERT_TRUE(I.Build(Plus, 0));
    EXPECT_EQ(I.Image.FImageType, itBMP);
    EXPECT_EQ(I.Dict().find("/Form"), std::string::npos);
    EXPECT_EQ(I.Image.FWidth, 40);
    EXPECT_EQ(I.Image.FHeight, 30);
    EXPECT_EQ(I.Image.FHDPI, 96);

    TPDFDocument Doc{*Raster.Services};
    Doc.CreateBlank();
    TStringStream In(Plus);
    TPDFImageBase* Img = Doc.NewEMFFromStream(In, 0, 0);
    ASSERT_NE(Img, nullptr);
    EXPECT_EQ(Img->FImageType, itBMP);
    EXPECT_EQ(Img->FImageDictionary->StringValue("Subtype"), "Image");

    TImage F(Raster.Services.get());
    TMetafile M;
    ASSERT_TRUE(M.LoadForConversion(Plus));
    ASSERT_TRUE(F.Image.NewImageFromMetafile(M, 0, false));
    EXPECT_EQ(F.Image.FImageDictionary->StringValue("Subtype"), "Image");
}

// Options -1: the picture's pixels at the frame's resolution.
TEST(MetafileImages, RasterRoadKeepsTheFrameResolution) {
    TRasteriseByReplay Raster;
    TImage I(Raster.Services.get());
    // 200 mm at 756 pixels: 96 DPI; 100 mm at 189 pixels: 48 DPI.
    TEmfWriter W(756, 378);
    W.SetFrame(0, 0, 19999, 9999);
    W.Point(EMR_LINETO, 10, 10);
    ASSERT_TRUE(I.Build(W.Finish(), -1));
    EXPECT_EQ(I.Image.FImageType, itBMP);
    EXPECT_EQ(I.Image.FWidth, 756);
    EXPECT_EQ(I.Image.FHeight, 378);
    EXPECT_EQ(I.Image.FHDPI, 96);
    EXPECT_EQ(I.Image.FVDPI, 96);
    // Without the renderer nothing is rasterised.
    Raster.Services->Codecs.Rasterise = nullptr;
    TImage None(Raster.Services.get());
    EXPECT_FALSE(None.Build(EmfOfFrame(20000, 10000), -1));
}

}  // namespace metafileimages_test
