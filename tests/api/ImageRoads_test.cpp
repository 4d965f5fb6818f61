// Image objects from BMP, GIF and TIFF files: the bitmap road and the TIFF
// roads, with the exact entries they write, and the library operations
// around them (page counts, optional content, render settings).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "api/VelmoPDFImpl.h"
#include "codecs/CodecServices.h"
#include "codecs/TIFFReader.h"
#include "content/Image.h"
#include "core/Flate.h"
#include "core/Structure.h"
#include "document/Document.h"
#include "document/ImageServices.h"
#include "platform/files/Stream.h"
#include "platform/gdi/Bitmap.h"
#include "render/Renderer.h"
#include "tests/api/ApiTestHelpers.h"
#include "tests/api/ImageFileFixtures.h"
#include "tests/content/ImageFixtures.h"
#include "tests/support/EngineServices.h"
#include "tests/support/RenderSupport.h"
#include "tests/support/TestSupport.h"

using namespace velmo;
using namespace vpltest;

namespace {

using TBuilt = TBuiltImage;

std::unique_ptr<TBuilt> Build(const std::string& File, int32_t Options = 0, int32_t Compress = 0,
                              int32_t EMFType = 0, bool Recompress = false) {
    return BuildImage(File, Options, Compress, EMFType, Recompress, EngineServices());
}

int32_t CountPages(const std::string& File) {
    TRegistry R;
    TPDFImage Image(&R.S, "X", nullptr);
    Image.FServices = EngineServices();
    TStringStream In(File);
    return Image.CountImagePages(In);
}

std::string Bytes(std::initializer_list<int> V) {
    std::string S;
    for (int X : V) S.push_back(char(X));
    return S;
}

// A one-page TIFF of one strip.
std::string OneStripTiff(uint32_t W, uint32_t H, uint32_t Bits, uint32_t Compression,
                         uint32_t Photometric, uint32_t Samples, const std::string& Strip,
                         std::vector<TTiffEntry> More = {}, bool BigEndian = false) {
    TTiffPageSpec P;
    P.Tags = TiffTags(W, H, Bits, Compression, Photometric, Samples, H);
    P.Tags.insert(P.Tags.end(), More.begin(), More.end());
    P.Strips = {Strip};
    return TiffFile({P}, BigEndian);
}

}  // namespace

// ---- The bitmap road ----------------------------------------------------------------

TEST(BitmapRoad, BMPHeadersAndPalettes) {
    const std::string OneBitRow = PadRows({Bytes({0x80})});
    const std::string Gray8 = [] {
        std::string S;
        for (int I = 0; I < 4; ++I) S.push_back(char(I * 60));
        return S;
    }();
    std::vector<uint32_t> Ramp(256);
    for (uint32_t I = 0; I < 256; ++I) Ramp[I] = I * 0x010101;
    std::vector<uint32_t> NotRamp = Ramp;
    NotRamp[60] = 0xFF0000;
    const struct {
        const char* What;
        std::string File;
        const char* Dict;  // the dictionary after /Name
        std::string Data;
        int32_t HDPI;
    } Cases[] = {
        {"1-bit, entry 0 black", BmpFile(1, 1, 1, {0x000000, 0xFFFFFF}, OneBitRow),
         "/ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [ 0 1 ]", Bytes({0x80}), 0},
        {"1-bit, entry 0 white", BmpFile(1, 1, 1, {0xFFFFFF, 0x000000}, OneBitRow),
         "/ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [ 1 0 ]", Bytes({0x80}), 0},
        {"1-bit, two colours keep them", BmpFile(1, 1, 1, {0xFF0000, 0x0000FF}, OneBitRow, 2835),
         "/ColorSpace [ /Indexed /DeviceRGB 1 <FF00000000FF> ] /BitsPerComponent 1", Bytes({0x80}),
         72},
        {"8-bit gray ramp", BmpFile(4, 1, 8, Ramp, PadRows({Gray8})),
         "/ColorSpace /DeviceGray /BitsPerComponent 8", Gray8, 0},
        {"8-bit other palette", BmpFile(4, 1, 8, NotRamp, PadRows({Gray8})),
         "/ColorSpace /DeviceRGB /BitsPerComponent 8",
         Bytes({0, 0, 0, 255, 0, 0, 120, 120, 120, 180, 180, 180}), 0},
        {"core header has no resolution",
         BmpFile(1, 1, 24, {}, PadRows({Bytes({1, 2, 3})}), 0, true),
         "/ColorSpace /DeviceRGB /BitsPerComponent 8", Bytes({3, 2, 1}), 0},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        auto B = Build(C.File);
        ASSERT_TRUE(B->Ok);
        EXPECT_EQ(B->Image->ImageType(), itBMP);
        const std::string Text = B->Text();
        EXPECT_NE(Text.find(std::string("/Name /VelmoPDFIm00000001 ") + C.Dict), std::string::npos)
            << Text;
        EXPECT_EQ(B->Raw(), C.Data);
        EXPECT_EQ(B->Image->HorizontalDPI(), C.HDPI);
    }
}

TEST(BitmapRoad, RowsComeOutUprightWhicheverWayTheFileStoresThem) {
    // Red above blue: bottom-up files store the blue row first, top-down
    // files (negative height) the red row.
    const std::string Red = Bytes({0, 0, 255}), Blue = Bytes({255, 0, 0});
    for (const bool TopDown : {false, true}) {
        SCOPED_TRACE(TopDown ? "top-down" : "bottom-up");
        const std::string File = BmpFile(1, TopDown ? -2 : 2, 24, {},
                                         TopDown ? PadRows({Red, Blue}) : PadRows({Blue, Red}));
        auto B = Build(File);
        ASSERT_TRUE(B->Ok);
        EXPECT_EQ(B->Raw(), Bytes({255, 0, 0, 0, 0, 255}));
    }
}

TEST(BitmapRoad, MetafileBitmapsReduceTheirColours) {
    // Two colours: an indexed space of high value 1, one byte per pixel.
    const std::string File =
        BmpFile(3, 1, 24, {}, PadRows({Bytes({0, 0, 255, 255, 0, 0, 0, 0, 255})}));
    auto B = Build(File, 0, 0, 1);
    ASSERT_TRUE(B->Ok);
    EXPECT_NE(B->Text().find("/ColorSpace [ /Indexed /DeviceRGB 1 <0000FFFF0000> ]"),
              std::string::npos)
        << B->Text();
    EXPECT_EQ(B->Raw(), Bytes({1, 0, 1}));
    // 257 colours are too many.
    std::string Row;
    for (int I = 0; I < 257; ++I) Row += Bytes({I & 0xFF, I >> 8, 7});
    auto Many = Build(BmpFile(257, 1, 24, {}, PadRows({Row})), 0, 0, 1);
    ASSERT_TRUE(Many->Ok);
    EXPECT_NE(Many->Text().find("/ColorSpace /DeviceRGB"), std::string::npos);
}

TEST(BitmapRoad, ColoursAreReducedOnlyWhileTheImageIsNoMask) {
    // The same two-colour metafile bitmap built into an image object that
    // already holds an image: one that serves as a soft or stencil mask
    // keeps its samples, any other is reduced.
    const std::string TwoColours =
        BmpFile(3, 1, 24, {}, PadRows({Bytes({0, 0, 255, 255, 0, 0, 0, 0, 255})}));
    std::vector<uint32_t> Ramp(256);
    for (uint32_t I = 0; I < 256; ++I) Ramp[I] = I * 0x010101;
    const std::string Gray = BmpFile(1, 1, 8, Ramp, PadRows({Bytes({9})}));
    const std::string BlackWhite = BmpFile(1, 1, 1, {0x000000, 0xFFFFFF}, PadRows({Bytes({0x80})}));
    const std::string Colour = BmpFile(1, 1, 24, {}, PadRows({Bytes({1, 2, 3})}));
    const struct {
        const char* What;
        std::string Before;  // empty: a new image object
        bool Stencil;        // the earlier image made a stencil mask
        bool Reduced;
    } Cases[] = {
        {"new image", "", false, true},
        {"earlier colour image", Colour, false, true},
        {"earlier gray image (a soft mask)", Gray, false, false},
        {"earlier stencil mask", BlackWhite, true, false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        auto B = std::make_unique<TBuilt>();
        B->Image = std::make_unique<TPDFImage>(&B->R.S, "VelmoPDFIm00000001", nullptr);
        B->Image->FServices = EngineServices();
        if (!C.Before.empty()) {
            TStringStream In(C.Before);
            ASSERT_TRUE(B->Image->NewImageFromStream(In, 0));
            if (C.Stencil) {
                ASSERT_TRUE(B->Image->SetImageAsMask(TPDFImage::mtStencilMask));
            }
        }
        B->Image->FEMFImageType = 1;
        TBitmap Bitmap;
        TStringStream In(TwoColours);
        Bitmap.LoadFromStream(In);
        ASSERT_TRUE(B->Image->NewImageFromBitmap(Bitmap, nullptr, false, false));
        if (C.Reduced) {
            EXPECT_NE(B->Text().find("/ColorSpace [ /Indexed /DeviceRGB 1 <0000FFFF0000> ]"),
                      std::string::npos)
                << B->Text();
            EXPECT_EQ(B->Raw(), Bytes({1, 0, 1}));
        } else {
            EXPECT_NE(B->Text().find("/ColorSpace /DeviceRGB /BitsPerComponent 8"),
                      std::string::npos)
                << B->Text();
            EXPECT_EQ(B->Raw(), Bytes({255, 0, 0, 0, 0, 255, 255, 0, 0}));
        }
    }
}

TEST(BitmapRoad, RecompressionAboveSixtyFourPixels) {
    for (const int Size : {64, 65}) {
        SCOPED_TRACE(Size);
        std::vector<std::string> Rows;
        for (int Y = 0; Y < Size; ++Y) {
            std::string R;
            for (int X = 0; X < Size; ++X) R += Bytes({X * 3 & 0xFF, Y * 3 & 0xFF, (X + Y) & 0xFF});
            Rows.push_back(R);
        }
        auto B = Build(BmpFile(Size, Size, 24, {}, PadRows(Rows)), 2, 1, 0, true);
        ASSERT_TRUE(B->Ok);
        const bool DCT = B->Text().find("/Filter /DCTDecode") != std::string::npos;
        EXPECT_EQ(DCT, Size == 65) << B->Text();
    }
}

TEST(BitmapRoad, GIFFilesAreBitmapsAndAlwaysCompressed) {
    auto B = Build(OneRedPixelGif());
    ASSERT_TRUE(B->Ok);
    EXPECT_EQ(B->Image->ImageType(), itBMP);
    EXPECT_NE(B->Text().find("/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode"),
              std::string::npos)
        << B->Text();
    EXPECT_EQ(B->Decoded(), Bytes({255, 0, 0}));
    EXPECT_EQ(B->Image->FCompress, 0);
    // A screen of no pixels gives no image rather than an empty one.
    std::string Empty = OneRedPixelGif();
    Empty[6] = Empty[8] = 0;
    EXPECT_FALSE(Build(Empty)->Ok);
    EXPECT_EQ(CountPages(OneRedPixelGif()), 1);
}

TEST(BitmapRoad, RasterisedBMPIsUpright) {
    // Quadrants red, green (top), blue, white (bottom), 8 × 8 pixels each.
    std::vector<std::string> Rows;
    for (int Y = 0; Y < 16; ++Y) {
        std::string R;
        for (int X = 0; X < 16; ++X) {
            const bool Top = Y >= 8, Left = X < 8;  // stored bottom-up
            R += Top ? (Left ? Bytes({0, 0, 255}) : Bytes({0, 255, 0}))
                     : (Left ? Bytes({255, 0, 0}) : Bytes({255, 255, 255}));
        }
        Rows.push_back(R);
    }
    auto B = Build(BmpFile(16, 16, 24, {}, PadRows(Rows)), -1);
    ASSERT_TRUE(B->Ok);
    const std::string D = B->Decoded();
    ASSERT_EQ(D.size(), 16u * 16 * 3);
    auto At = [&](int X, int Y) {
        const size_t I = (size_t(Y) * 16 + X) * 3;
        return std::to_string(uint8_t(D[I])) + "," + std::to_string(uint8_t(D[I + 1])) + "," +
               std::to_string(uint8_t(D[I + 2]));
    };
    EXPECT_EQ(At(3, 3), "255,0,0");
    EXPECT_EQ(At(12, 3), "0,255,0");
    EXPECT_EQ(At(3, 12), "0,0,255");
    EXPECT_EQ(At(12, 12), "255,255,255");
}

TEST(BitmapRoad, BMPPageCounts) {
    const std::string File = BmpFile(1, 1, 24, {}, PadRows({Bytes({1, 2, 3})}));
    EXPECT_EQ(CountPages(File), 1);
    EXPECT_EQ(CountPages(File.substr(0, 30)), 0);
}

// ---- The TIFF roads -----------------------------------------------------------------

TEST(TiffRoads, OneStripCarriedAsStored) {
    const std::string Strip = "\x12\x34\x56\x78";
    const struct {
        const char* What;
        std::string File;
        const char* Dict;
        std::string Data;
    } Cases[] = {
        {"Group 4", OneStripTiff(16, 2, 1, 4, 0, 1, Strip),
         "/Width 16 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [ 1 0 ] "
         "/Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 16 /Rows 2 /BlackIs1 true >>",
         Strip},
        {"Group 3 2-D, byte-aligned, fill order 2",
         OneStripTiff(16, 2, 1, 3, 1, 1, Strip, {{292, 4, {5}}, {266, 3, {2}}}),
         "/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode /DecodeParms << /K 1 "
         "/Columns 16 /Rows 2 /BlackIs1 true /EncodedByteAlign true /EndOfLine true >>",
         Bytes({0x48, 0x2C, 0x6A, 0x1E})},
        {"uncompressed RGB", OneStripTiff(1, 1, 8, 1, 2, 3, "abc"),
         "/ColorSpace /DeviceRGB /BitsPerComponent 8", "abc"},
        {"Deflate, 4-bit predictor 2", OneStripTiff(2, 2, 4, 8, 1, 1, Strip, {{317, 3, {2}}}),
         "/Filter /FlateDecode /DecodeParms << /Predictor 2 /Colors 1 /BitsPerComponent 4 /Columns "
         "2 >>",
         Strip},
        {"short colour map", OneStripTiff(2, 2, 2, 1, 3, 1, "ab", {{320, 3, {0xFF00, 0x1200}}}),
         "/ColorSpace [ /Indexed /DeviceRGB 3 <FF0000120000000000000000> ]", "ab"},
        {"RowsPerStrip 2^32 - 1 is one strip",
         [&] {
             TTiffPageSpec P;
             P.Tags = TiffTags(1, 3, 8, 1, 1, 1, 0xFFFFFFFF);
             P.Strips = {"xyz"};
             return TiffFile({P});
         }(),
         "/Width 1 /Height 3 /ColorSpace /DeviceGray", "xyz"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        auto B = Build(C.File);
        ASSERT_TRUE(B->Ok);
        EXPECT_EQ(B->Image->ImageType(), itTIFF);
        EXPECT_NE(B->Text().find(C.Dict), std::string::npos) << B->Text();
        EXPECT_EQ(B->Raw(), C.Data);
    }
}

TEST(TiffRoads, SmallLZWStripsBecomeInlineImages) {
    TTiffPageSpec P;
    P.Tags = TiffTags(4, 10, 8, 5, 1, 1, 1);
    P.Tags.push_back({317, 3, {2}});
    for (int I = 0; I < 10; ++I) P.Strips.push_back(std::string("\x80\x01\x00", 3));
    auto B = Build(TiffFile({P}));
    ASSERT_TRUE(B->Ok);
    EXPECT_NE(B->Text().find("/Subtype /Form /BBox [ 0 0 1 1 ]"), std::string::npos) << B->Text();
    EXPECT_EQ(B->Text().find("/Resources"), std::string::npos);
    const std::string Content = B->Decoded();
    size_t N = 0;
    for (size_t At = 0; (At = Content.find("\nBI\n", At)) != std::string::npos; ++At) ++N;
    EXPECT_EQ(N, 10u);
    EXPECT_NE(Content.find("q 1 0 0 0.1 0 0.9 cm\nBI\n/W 4 /H 1 /CS /G /BPC 8 /F [ /Fl /LZW ] "
                           "/DP [ null << /Predictor 2 /Colors 1 /Columns 4 >> ]\nID\n" +
                           FlateCompressStored(std::string("\x80\x01\x00", 3)) + "\nEI\nQ\n"),
              std::string::npos);
}

TEST(TiffRoads, StripsAndTilesArePlacedInAForm) {
    // Three strips of 4, 4 and 2 rows: the last holds the rows that remain.
    TTiffPageSpec Strips;
    Strips.Tags = TiffTags(2, 10, 8, 1, 1, 1, 4);
    Strips.Strips = {std::string(8, 'a'), std::string(8, 'b'), std::string(4, 'c')};
    auto B = Build(TiffFile({Strips}));
    ASSERT_TRUE(B->Ok);
    const std::string Content = B->Decoded();
    EXPECT_NE(Content.find("q 1 0 0 0.4 0 0.6 cm /VelmoPDFIm"), std::string::npos) << Content;
    EXPECT_NE(Content.find("q 1 0 0 0.4 0 0.2 cm /VelmoPDFIm"), std::string::npos) << Content;
    EXPECT_NE(Content.find("q 1 0 0 0.2 0 0 cm /VelmoPDFIm"), std::string::npos) << Content;
    auto* XObjects = ObjAs<TPDFDictionary>(
        ObjAs<TPDFDictionary>(B->Dict()->FindValueByKeyName("Resources", true))
            ->FindValueByKeyName("XObject", true));
    ASSERT_NE(XObjects, nullptr);
    ASSERT_EQ(XObjects->Count(), 3);
    std::vector<std::string> Heights;
    for (int32_t I = 0; I < 3; ++I) {
        auto* Im = ObjAs<TPDFStream>(
            XObjects->FindValueByKeyName(XObjects->GetEntry(I).Key->Name(), true));
        ASSERT_NE(Im, nullptr);
        Heights.push_back(std::to_string(
            ObjAs<TPDFNumeric>(Im->Dictionary()->FindValueByKeyName("Height", true))->AsInteger()));
    }
    EXPECT_EQ(Heights, (std::vector<std::string>{"4", "4", "2"}));

    // Tiles of 8 × 8 over 10 × 10: those at the right and bottom edges run
    // past the page and the bounding box cuts them.
    TTiffPageSpec Tiles;
    Tiles.Tags = TiffTags(10, 10, 8, 1, 1, 1);
    Tiles.Tags.push_back({322, 3, {8}});
    Tiles.Tags.push_back({323, 3, {8}});
    Tiles.Tiles = true;
    for (int I = 0; I < 4; ++I) Tiles.Strips.push_back(std::string(64, char('0' + I)));
    auto T = Build(TiffFile({Tiles}));
    ASSERT_TRUE(T->Ok);
    const std::string TC = T->Decoded();
    for (const char* Place : {"q 0.8 0 0 0.8 0 0.2 cm", "q 0.8 0 0 0.8 0.8 0.2 cm",
                              "q 0.8 0 0 0.8 0 -0.6 cm", "q 0.8 0 0 0.8 0.8 -0.6 cm"})
        EXPECT_NE(TC.find(Place), std::string::npos) << Place << "\n" << TC;

    // One tile larger than the page: still a form, whose box cuts the tile.
    TTiffPageSpec Lone;
    Lone.Tags = TiffTags(10, 10, 8, 1, 1, 1);
    Lone.Tags.push_back({322, 3, {16}});
    Lone.Tags.push_back({323, 3, {16}});
    Lone.Tiles = true;
    Lone.Strips = {std::string(256, 'x')};
    auto L = Build(TiffFile({Lone}));
    ASSERT_TRUE(L->Ok);
    EXPECT_NE(L->Text().find("/Subtype /Form"), std::string::npos) << L->Text();
    EXPECT_NE(L->Decoded().find("q 1.6 0 0 1.6 0 -0.6 cm /VelmoPDFIm"), std::string::npos)
        << L->Decoded();
    // The same for a PackBits tile.
    Lone.Tags[3] = {259, 3, {32773}};
    Lone.Strips = {Bytes({0x81, 'x', 0x81, 'x'})};
    auto PB = Build(TiffFile({Lone}));
    ASSERT_TRUE(PB->Ok);
    EXPECT_NE(PB->Text().find("/Subtype /Form"), std::string::npos) << PB->Text();
    EXPECT_NE(PB->Decoded().find("q 1.6 0 0 1.6 0 -0.6 cm /VelmoPDFIm"), std::string::npos)
        << PB->Decoded();
}

TEST(TiffRoads, PackBitsColumnsAndColourSpaces) {
    const std::string Run = Bytes({0xFD, 0x07});  // four bytes of 7
    const struct {
        const char* What;
        uint32_t Photometric, Samples;
        const char* CS;
    } Cases[] = {
        {"gray", 1, 1, "/ColorSpace /DeviceGray"},
        {"CMYK", 5, 4, "/ColorSpace /DeviceCMYK"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        auto B = Build(OneStripTiff(4 / C.Samples, 1, 8, 32773, C.Photometric, C.Samples, Run));
        ASSERT_TRUE(B->Ok);
        EXPECT_NE(B->Text().find(C.CS), std::string::npos) << B->Text();
        EXPECT_NE(B->Text().find("/Filter [ /FlateDecode /RunLengthDecode ]"), std::string::npos);
        EXPECT_EQ(FlateDecompress(B->Raw()), Run);
    }
}

TEST(TiffRoads, JPEGStripsInvertCMYKOnlyWithTheAdobeSegment) {
    const std::string Adobe = Segment(0xEE, std::string("Adobe\x00\x64\x00\x00\x00\x00\x00", 12));
    const std::string Plain = Jpeg("", Frame(0xC0, 4, 2, 4)) + EOI();
    const std::string Marked = Jpeg(Adobe, Frame(0xC0, 4, 2, 4)) + EOI();
    for (const bool WithAdobe : {false, true}) {
        SCOPED_TRACE(WithAdobe);
        auto B = Build(OneStripTiff(4, 2, 8, 7, 5, 4, WithAdobe ? Marked : Plain));
        ASSERT_TRUE(B->Ok);
        EXPECT_NE(B->Text().find("/ColorSpace /DeviceCMYK"), std::string::npos) << B->Text();
        EXPECT_EQ(B->Text().find("/Decode") != std::string::npos, WithAdobe) << B->Text();
    }
    // Several small strips: inline images, inverted likewise.
    TTiffPageSpec P;
    P.Tags = TiffTags(4, 10, 8, 7, 5, 4, 2);
    for (int I = 0; I < 5; ++I) P.Strips.push_back(I == 0 ? Marked : Plain);
    auto B = Build(TiffFile({P}));
    ASSERT_TRUE(B->Ok);
    const std::string Content = B->Decoded();
    EXPECT_NE(Content.find("/W 4 /H 2 /CS /CMYK /D [ 1 0 1 0 1 0 1 0 ] /BPC 8 /F /DCT"),
              std::string::npos)
        << Content;
    EXPECT_NE(Content.find("/W 4 /H 2 /CS /CMYK /BPC 8 /F /DCT"), std::string::npos);

    // Two strips: a form of two DCT images, only the marked one inverted.
    for (const bool MarkedFirst : {false, true}) {
        SCOPED_TRACE(MarkedFirst ? "marked strip first" : "plain strip first");
        TTiffPageSpec Two;
        Two.Tags = TiffTags(4, 4, 8, 7, 5, 4, 2);
        Two.Strips = MarkedFirst ? std::vector<std::string>{Marked, Plain}
                                 : std::vector<std::string>{Plain, Marked};
        auto F = Build(TiffFile({Two}));
        ASSERT_TRUE(F->Ok);
        EXPECT_NE(F->Text().find("/Subtype /Form"), std::string::npos) << F->Text();
        auto* Res = ObjAs<TPDFDictionary>(F->Dict()->FindValueByKeyName("Resources", true));
        ASSERT_NE(Res, nullptr);
        auto* XObjects = ObjAs<TPDFDictionary>(Res->FindValueByKeyName("XObject", true));
        ASSERT_NE(XObjects, nullptr);
        ASSERT_EQ(XObjects->Count(), 2);
        const std::string Form = F->Decoded();
        for (int32_t I = 0; I < 2; ++I) {
            const std::string Name = XObjects->GetEntry(I).Key->Name();
            auto* Im = ObjAs<TPDFStream>(XObjects->FindValueByKeyName(Name, true));
            ASSERT_NE(Im, nullptr);
            const std::string Text = Im->Dictionary()->Output();
            EXPECT_NE(Text.find("/Filter /DCTDecode"), std::string::npos) << Text;
            EXPECT_NE(Text.find("/DeviceCMYK"), std::string::npos) << Text;
            // Strip I is drawn in the upper or lower half by its name.
            const bool Upper =
                Form.find(I == 0 ? "q 1 0 0 0.5 0 0.5 cm /" + Name
                                 : "q 1 0 0 0.5 0 0 cm /" + Name) != std::string::npos;
            EXPECT_TRUE(Upper) << Form;
            const bool IsMarked = (I == 0) == MarkedFirst;
            EXPECT_EQ(Text.find("/Decode [ 1 0 1 0 1 0 1 0 ]") != std::string::npos, IsMarked)
                << Text;
        }
    }
}

TEST(TiffRoads, InlineImagesOnlyForSmallCompressedStrips) {
    auto Page = [](uint32_t W, uint32_t Compression, int StripCount, const std::string& Strip) {
        TTiffPageSpec P;
        P.Tags = TiffTags(W, uint32_t(StripCount), 8, Compression, 1, 1, 1);
        P.Strips.assign(size_t(StripCount), Strip);
        return TiffFile({P});
    };
    const std::string Zeros = FlateCompress(std::string(4, '\0'));
    const struct {
        const char* What;
        std::string File;
        bool Inline;
    } Cases[] = {
        {"five small Deflate strips", Page(4, 8, 5, Zeros), true},
        {"four small Deflate strips", Page(4, 8, 4, Zeros), false},
        {"five small uncompressed strips", Page(4, 1, 5, std::string(4, 'x')), false},
        // 2^29 columns × 1 row × 8 bits × 1 sample is 2^32: zero in 32 bits.
        {"five strips of 2^29 columns", Page(uint32_t(1) << 29, 8, 5, Zeros), false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        auto B = Build(C.File);
        ASSERT_TRUE(B->Ok);
        EXPECT_NE(B->Text().find("/Subtype /Form"), std::string::npos) << B->Text();
        const std::string Content = B->Decoded();
        EXPECT_EQ(Content.find("\nBI\n") != std::string::npos, C.Inline) << Content;
        EXPECT_EQ(B->Text().find("/Resources") == std::string::npos, C.Inline) << B->Text();
    }
}

TEST(TiffRoads, CCITTLastStripHoldsTheRowsThatRemain) {
    // Strips of 2 rows over 5 rows (image objects) and over 9 rows (inline
    // images): the last strip has one row, in its height and its /Rows.
    for (const uint32_t Height : {5u, 9u}) {
        SCOPED_TRACE(Height);
        TTiffPageSpec P;
        P.Tags = TiffTags(16, Height, 1, 4, 0, 1, 2);
        P.Strips.assign((Height + 1) / 2, std::string("\x12\x34", 2));
        auto B = Build(TiffFile({P}));
        ASSERT_TRUE(B->Ok);
        const std::string Content = B->Decoded();
        if (Height == 9) {
            EXPECT_NE(
                Content.find("q 1 0 0 0.111111 0 0 cm\nBI\n/W 16 /H 1 /CS /G /BPC 1 /D [ 1 0 ] "
                             "/F /CCF /DP << /K -1 /Columns 16 /Rows 1 /BlackIs1 true >>\nID\n"),
                std::string::npos)
                << Content;
            EXPECT_NE(Content.find("/W 16 /H 2 /CS /G /BPC 1 /D [ 1 0 ] /F /CCF /DP << /K -1 "
                                   "/Columns 16 /Rows 2 /BlackIs1 true >>"),
                      std::string::npos);
            continue;
        }
        auto* Res = ObjAs<TPDFDictionary>(B->Dict()->FindValueByKeyName("Resources", true));
        ASSERT_NE(Res, nullptr);
        auto* XObjects = ObjAs<TPDFDictionary>(Res->FindValueByKeyName("XObject", true));
        ASSERT_NE(XObjects, nullptr);
        ASSERT_EQ(XObjects->Count(), 3);
        for (int32_t I = 0; I < 3; ++I) {
            const std::string Name = XObjects->GetEntry(I).Key->Name();
            auto* Im = ObjAs<TPDFStream>(XObjects->FindValueByKeyName(Name, true));
            ASSERT_NE(Im, nullptr);
            std::string Text = Im->Dictionary()->Output();
            std::replace(Text.begin(), Text.end(), '\n', ' ');
            const std::string Rows = I == 2 ? "1" : "2";
            EXPECT_NE(Text.find("/Width 16 /Height " + Rows + " "), std::string::npos) << Text;
            EXPECT_NE(
                Text.find("/DecodeParms << /K -1 /Columns 16 /Rows " + Rows + " /BlackIs1 true >>"),
                std::string::npos)
                << Text;
        }
        EXPECT_NE(Content.find("q 1 0 0 0.2 0 0 cm /"), std::string::npos) << Content;
    }
}

TEST(TiffRoads, ExtraAndSixteenBitSamplesAreDecoded) {
    // RGB plus alpha, uncompressed and Deflate: the colour samples only.
    const std::string RGBA = Bytes({10, 20, 30, 255, 40, 50, 60, 0});
    // The second pixel as differences from the first, sample by sample.
    const std::string RGBADiffs = Bytes({10, 20, 30, 255, 30, 30, 30, 1});
    const struct {
        const char* What;
        uint32_t Compression, Predictor;
        std::string Strip;
    } RGBACases[] = {
        {"uncompressed", 1, 1, RGBA},
        {"Deflate", 8, 1, FlateCompress(RGBA)},
        {"Deflate, predictor 2", 8, 2, FlateCompress(RGBADiffs)},
        {"PackBits", 32773, 1, Bytes({7}) + RGBA},
    };
    for (const auto& C : RGBACases) {
        SCOPED_TRACE(C.What);
        auto B = Build(OneStripTiff(2, 1, 8, C.Compression, 2, 4, C.Strip,
                                    {{338, 3, {2}}, {317, 3, {C.Predictor}}}));
        ASSERT_TRUE(B->Ok);
        EXPECT_NE(B->Text().find("/ColorSpace /DeviceRGB /BitsPerComponent 8"), std::string::npos)
            << B->Text();
        EXPECT_EQ(B->Decoded(), Bytes({10, 20, 30, 40, 50, 60}));
    }
    // Gray plus one, two or three extra samples keeps the gray sample.
    for (const uint32_t Samples : {2u, 3u, 4u}) {
        SCOPED_TRACE(Samples);
        std::string Strip;
        for (const int Gray : {9, 99}) {
            Strip.push_back(char(Gray));
            for (uint32_t K = 1; K < Samples; ++K) Strip.push_back(char(200 + K));
        }
        auto G = Build(OneStripTiff(2, 1, 8, 1, 1, Samples, Strip, {{338, 3, {1}}}));
        ASSERT_TRUE(G->Ok);
        EXPECT_NE(G->Text().find("/ColorSpace /DeviceGray"), std::string::npos) << G->Text();
        EXPECT_EQ(G->Raw(), Bytes({9, 99}));
    }

    // 16-bit gray of an "II" file with predictor 2: values 0x0102 and
    // 0x0305 stored little-endian as differences; PDF reads them big-endian.
    const std::string Diffs = Bytes({0x02, 0x01, 0x03, 0x02});
    auto W = Build(OneStripTiff(2, 1, 16, 8, 1, 1, FlateCompress(Diffs), {{317, 3, {2}}}));
    ASSERT_TRUE(W->Ok);
    EXPECT_TRUE(W->Image->Contains16Bit());
    EXPECT_NE(W->Text().find("/BitsPerComponent 16"), std::string::npos) << W->Text();
    EXPECT_EQ(W->Text().find("/DecodeParms"), std::string::npos);
    EXPECT_EQ(W->Decoded(), Bytes({0x01, 0x02, 0x03, 0x05}));
    // The same in an "MM" file is carried as stored, its predictor told the
    // sample size.
    auto M = Build(OneStripTiff(2, 1, 16, 8, 1, 1, FlateCompress(Diffs), {{317, 3, {2}}}, true));
    ASSERT_TRUE(M->Ok);
    EXPECT_TRUE(M->Image->Contains16Bit());
    EXPECT_NE(
        M->Text().find("/DecodeParms << /Predictor 2 /Colors 1 /BitsPerComponent 16 /Columns 2 >>"),
        std::string::npos)
        << M->Text();
}

TEST(TiffRoads, BrokenPagesAreRefused) {
    TTiffPageSpec ZeroTile;
    ZeroTile.Tags = TiffTags(4, 4, 8, 1, 1, 1);
    ZeroTile.Tags.push_back({322, 3, {0}});
    ZeroTile.Tags.push_back({323, 3, {4}});
    ZeroTile.Tiles = true;
    ZeroTile.Strips = {std::string(16, 'x'), std::string(16, 'y')};
    TTiffPageSpec FewTiles = ZeroTile;
    FewTiles.Tags[6] = {322, 3, {1}};
    TTiffPageSpec NoStrips;
    NoStrips.Tags = TiffTags(4, 4, 8, 1, 1, 1, 4);
    const std::string Tiny = Jpeg("", Frame(0xC0, 0, 0, 3)) + EOI();
    const struct {
        const char* What;
        std::string File;
    } Cases[] = {
        {"predictor 3", OneStripTiff(1, 1, 8, 8, 1, 1, "x", {{317, 3, {3}}})},
        {"floating-point samples", OneStripTiff(1, 1, 16, 1, 1, 1, "xy", {{339, 3, {3}}})},
        {"signed samples", OneStripTiff(2, 1, 8, 1, 1, 1, "xy", {{339, 3, {2}}})},
        {"3-bit samples", OneStripTiff(8, 1, 3, 1, 1, 1, "xyz")},
        {"YCbCr strips", OneStripTiff(1, 1, 8, 8, 6, 3, "xyz")},
        {"CIELab strips", OneStripTiff(1, 1, 8, 1, 8, 3, "xyz")},
        {"transparency mask", OneStripTiff(8, 1, 1, 1, 4, 1, "x")},
        {"PackBits YCbCr", OneStripTiff(1, 1, 8, 32773, 6, 3, "\x02xyz")},
        {"JPEG strip without size", OneStripTiff(4, 2, 8, 7, 2, 3, Tiny)},
        {"JPEG strip cut short",
         OneStripTiff(4, 2, 8, 7, 2, 3, Jpeg("", Frame(0xC0, 4, 2, 3)).substr(0, 31))},
        {"no strip data", TiffFile({NoStrips})},
        {"zero tile size", TiffFile({ZeroTile})},
        {"fewer tiles than the page needs", TiffFile({FewTiles})},
        {"fewer samples than colours", OneStripTiff(1, 1, 8, 1, 2, 1, "x")},
        {"Group 4 transparency mask", OneStripTiff(16, 2, 1, 4, 4, 1, "\x12\x34")},
        {"Group 4 YCbCr", OneStripTiff(16, 2, 1, 4, 6, 1, "\x12\x34")},
        {"Group 3 CIELab", OneStripTiff(16, 2, 1, 3, 8, 1, "\x12\x34")},
        {"Group 4 RGB of one sample", OneStripTiff(16, 2, 1, 4, 2, 1, "\x12\x34")},
        // 256 samples per pixel: the reader's decoders give no bitmap.
        {"decoded to no bitmap, uncompressed",
         OneStripTiff(1, 1, 8, 1, 1, 256, std::string(256, 'x'))},
        {"decoded to no bitmap, LZW", OneStripTiff(1, 1, 8, 5, 1, 256, "\x80\x01\x00")},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        EXPECT_FALSE(Build(C.File)->Ok);
    }
}

TEST(TiffRoads, PageChoiceAndCounts) {
    std::vector<TTiffPageSpec> Pages;
    for (uint32_t W = 1; W <= 3; ++W) {
        TTiffPageSpec P;
        P.Tags = TiffTags(W, 1, 8, 1, 1, 1, 1);
        P.Tags.push_back({282, 5, {150 * W, 1}});
        P.Tags.push_back({283, 5, {150 * W, 1}});
        P.Tags.push_back({296, 3, {3}});  // per centimetre
        P.Strips = {std::string(W, 'x')};
        Pages.push_back(P);
    }
    for (const bool BigEndian : {false, true}) {
        SCOPED_TRACE(BigEndian);
        const std::string File = TiffFile(Pages, BigEndian);
        const struct {
            int32_t Options, Width, HDPI;
        } Cases[] = {{0, 1, 381}, {2, 2, 762}, {3, 3, 1143}, {7, 3, 1143}};
        for (const auto& C : Cases) {
            auto B = Build(File, C.Options);
            ASSERT_TRUE(B->Ok) << C.Options;
            EXPECT_EQ(B->Image->Width(), C.Width) << C.Options;
            EXPECT_EQ(B->Image->HorizontalDPI(), C.HDPI) << C.Options;
        }
        EXPECT_EQ(CountPages(File), 3);
        EXPECT_EQ(CountPages(TiffFile({Pages[0]}, BigEndian)), 1);
        // A chain that comes back to its first directory counts none.
        EXPECT_EQ(CountPages(TiffFile(Pages, BigEndian, true)), 0);
    }
}

TEST(TiffRoads, ReaderDecodesColourPlusAlphaAsBGRA) {
    TTIFFPage P;
    P.Width = 1;
    P.Height = 1;
    P.Compression = ttNone;
    P.PhotometricInterpretation = piRGB;
    P.BitsPerSample = 8;
    P.SamplesPerPixel = 4;
    P.ExtraSamples = 2;
    P.RowsPerStrip = 1;
    P.Strips = {Bytes({10, 20, 30, 40})};
    TPDFTIFF T(P);
    T.SimpleExtract(1);
    ASSERT_EQ(T.Bitmap().PixelFormat(), pf32bit);
    const uint8_t* Px = T.Bitmap().ScanLine(0);
    EXPECT_EQ(Bytes({Px[0], Px[1], Px[2], Px[3]}), Bytes({30, 20, 10, 40}));
    P.PhotometricInterpretation = piCMYK;
    TPDFTIFF C(P);
    C.SimpleExtract(1);
    const uint8_t* Cx = C.Bitmap().ScanLine(0);
    EXPECT_EQ(Bytes({Cx[0], Cx[1], Cx[2], Cx[3]}), Bytes({40, 30, 20, 10}));
}

// ---- Library operations -------------------------------------------------------------

namespace {

class TImageLibrary : public TVelmoPDFImpl {
public:
    using TVelmoPDFImpl::FGDIPlusSettings;
    using TVelmoPDFImpl::FindDocImage;
    using TVelmoPDFImpl::FSelDoc;
};

}  // namespace

TEST(BitmapRoad, ImageOptionalContentAndRenderSettings) {
    TImageLibrary L;
    const std::string File = BmpFile(1, 1, 24, {}, PadRows({Bytes({1, 2, 3})}));
    const int32_t Id = L.AddImageFromString(File, 0);
    ASSERT_NE(Id, 0);
    TPDFStructure* S = L.FSelDoc->Structure();
    TPDFDictionary* Group = S->NewDictionary();
    Group->Add("Type", S->NewName("OCG"));
    int32_t Num = 0, Gen = 0;
    S->OnNewIndObj(nullptr, Group, Num, Gen);
    TPDFIndRef* Ref = S->NewIndirectRef(Num, Gen);
    const int32_t GroupId = L.ObjectToID(Ref, TVPLIDKind::idOCG, L.FSelDoc);
    EXPECT_EQ(L.SetImageOptional(Id), 0) << "an image ID names no group";
    ASSERT_EQ(L.SetImageOptional(GroupId), 1);
    auto* OC =
        ObjAs<TPDFIndRef>(L.FindDocImage(Id)->FImageDictionary->FindValueByKeyName("OC", false));
    ASSERT_NE(OC, nullptr);
    EXPECT_EQ(OC->ObjNum, Num);

    // Options -1 hands the library's render settings to an image added
    // from a file; the other add operations keep the document's.
    L.FGDIPlusSettings->MonoThreshold = 77;
    L.FGDIPlusSettings->EnhanceThinLines = 5;
    TempDir Dir;
    const auto Path = Dir / "one.bmp";
    WriteFile(Path, File);
    const int32_t FromString = L.AddImageFromString(File, -1);
    ASSERT_NE(FromString, 0);
    TStringStream Stream(File);
    ASSERT_NE(L.AddImageFromStream(Stream, -1), 0);
    ASSERT_NE(L.AddImageFromFileOffset(Wide(Path), 0, int32_t(File.size()), -1), 0);
    EXPECT_EQ(L.FSelDoc->ImageGDIPlusSettings.EnhanceThinLines, 0);
    EXPECT_EQ(L.FindDocImage(FromString)->GDIPlusSettings.EnhanceThinLines, 0);
    const int32_t Raster = L.AddImageFromFile(Wide(Path), -1);
    ASSERT_NE(Raster, 0);
    EXPECT_EQ(L.FSelDoc->ImageGDIPlusSettings.EnhanceThinLines, 5);
    EXPECT_EQ(L.FindDocImage(Raster)->GDIPlusSettings.EnhanceThinLines, 5);
    // What rasterising sets itself wins.
    EXPECT_EQ(L.FindDocImage(Raster)->GDIPlusSettings.MonoThreshold, 0);
    EXPECT_EQ(L.FindDocImage(Id)->GDIPlusSettings.EnhanceThinLines, 0);
}

TEST(TiffRoads, SixteenBitPagesRaiseTheDocumentVersion) {
    const struct {
        const char* What;
        uint32_t Bits;
        bool BigEndian;
        const char* Version;
    } Cases[] = {
        {"8-bit", 8, false, "1.4"},
        {"16-bit, little-endian", 16, false, "1.5"},
        {"16-bit, big-endian", 16, true, "1.5"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        TImageLibrary L;
        ASSERT_EQ(L.FSelDoc->Version(), "1.4");
        const std::string File = OneStripTiff(
            2, 1, C.Bits, 8, 1, 1, FlateCompress(std::string(C.Bits / 4, '\x11')), {}, C.BigEndian);
        ASSERT_NE(L.AddImageFromString(File, 0), 0);
        EXPECT_EQ(L.FSelDoc->Version(), C.Version);
    }
}

TEST(TiffRoads, EveryPageStaysLosslessWhateverItsNumber) {
    // Three RGBA pages of many colours, each a little different. For a
    // TIFF file the options number the page, so page 2 is no request for
    // recompression; a BMP given the same options is.
    const uint32_t Side = 70;
    std::vector<TTiffPageSpec> Pages;
    std::vector<std::string> RGB;
    for (uint32_t Page = 1; Page <= 3; ++Page) {
        std::string Samples, Colours;
        for (uint32_t Y = 0; Y < Side; ++Y)
            for (uint32_t X = 0; X < Side; ++X) {
                const std::string Px = Bytes({int(X * 3 + Page), int(Y * 3), int((X * Y) & 0xFF)});
                Colours += Px;
                Samples += Px + Bytes({255});
            }
        TTiffPageSpec P;
        P.Tags = TiffTags(Side, Side, 8, 1, 2, 4, Side);
        P.Tags.push_back({338, 3, {2}});
        P.Strips = {Samples};
        Pages.push_back(P);
        RGB.push_back(Colours);
    }
    const std::string File = TiffFile(Pages);
    TImageLibrary L;
    for (int32_t Page = 1; Page <= 3; ++Page) {
        SCOPED_TRACE(Page);
        const int32_t Id = L.AddImageFromString(File, Page);
        ASSERT_NE(Id, 0);
        TPDFImageBase* Image = L.FindDocImage(Id);
        const std::string Dict = Image->FImageDictionary->Output();
        EXPECT_EQ(Dict.find("DCTDecode"), std::string::npos) << Dict;
        auto* Stream = ObjAs<TPDFStream>(Image->FIndRef->Obj());
        ASSERT_NE(Stream, nullptr);
        EXPECT_TRUE(Stream->GetDecodedStream() == RGB[size_t(Page - 1)]);
    }
    std::string BmpRows;
    for (size_t Y = Side; Y-- > 0;) {
        std::string Row;
        for (size_t X = 0; X < Side; ++X) {
            const char* Px = RGB[0].data() + 3 * (Y * Side + X);
            Row += std::string{Px[2], Px[1], Px[0]};
        }
        BmpRows += PadRows({Row});
    }
    const int32_t Bmp = L.AddImageFromString(BmpFile(Side, Side, 24, {}, BmpRows), 2);
    ASSERT_NE(Bmp, 0);
    EXPECT_NE(L.FindDocImage(Bmp)->FImageDictionary->Output().find("DCTDecode"),
              std::string::npos);
}
