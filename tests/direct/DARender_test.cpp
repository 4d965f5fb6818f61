// Renders, image lists and the scanned-page fast path of direct-access
// files: every output format against the in-memory document's bytes, the
// BMP resolution written into the BMP wherever it starts in the target, an
// area rendered through a crop box that is put back, printing page ranges,
// image properties against the in-memory list's, and CCITT data wrapped as
// a TIFF that libtiff's tools read at 300 dpi.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <velmopdf/VelmoPDF.h>
#include "codecs/TIFFMaker.h"
#include "core/Objects.h"
#include "direct/SmartDocument.h"
#include "direct/SmartReader.h"
#include "platform/gdi/Bitmap.h"
#include "render/ImageList.h"
#include "render/Renderer.h"
#include "render/TextFunnelBase.h"
#include "tests/direct/DALinkFiles.h"
#include "tests/direct/DAPageFiles.h"
#include "tests/direct/DATextFiles.h"
#include "tests/support/TestSupport.h"

namespace velmo {
namespace {

using datest::BothModes;
using datest::DAOpened;

uint32_t LE32(const std::string& S, size_t At) {
    uint32_t V = 0;
    for (int I = 3; I >= 0; --I) V = (V << 8) | uint8_t(S[At + size_t(I)]);
    return V;
}

// Each output format starts as its kind of file says, and the raster
// formats carry the same bytes as the page tree writes for that page.
TEST(DARender, EveryFormatAsThePageTreeWritesIt) {
    BothModes M(datest::TextPages());
    ASSERT_NE(M.Handle, 0);
    struct Case {
        int32_t Option;
        std::string Magic;
        size_t At;
        bool SameAsTree;
    };
    const Case Cases[] = {
        {0, "BM", 0, true},           {1, "\xFF\xD8\xFF", 0, true}, {3, " EMF", 40, false},
        {4, "%!PS", 0, false},        {5, "\x89PNG", 0, true},      {6, "GIF8", 0, true},
        {7, std::string("II*\0", 4), 0, true}, {10, std::string("II*\0", 4), 0, true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Option);
        const std::string Direct = M.Lib.DARenderPageToString(M.Handle, M.Page(1), C.Option, 36);
        ASSERT_GE(Direct.size(), C.At + C.Magic.size());
        EXPECT_EQ(Direct.substr(C.At, C.Magic.size()), C.Magic);
        EXPECT_EQ(M.Lib.LastRenderError(), u"");
        if (C.SameAsTree) {
            EXPECT_EQ(Direct, M.Lib.RenderPageToString(36, 1, C.Option));
        }
    }
    EXPECT_FALSE(M.Lib.DARenderPageToString(M.Handle, M.Page(1), 2, 36).empty());
    EXPECT_FALSE(M.Lib.DARenderPageToString(M.Handle, M.Page(1), 9, 36).empty());
    EXPECT_TRUE(M.Lib.DARenderPageToString(M.Handle, M.Page(1), 11, 36).empty());
    EXPECT_TRUE(M.Lib.DARenderPageToString(M.Handle, 4321, 5, 36).empty());
}

// The resolution goes into the BMP header where the BMP begins, however
// much the target held before; the bytes before it are left alone.
TEST(DARender, BmpResolutionPatchedWhereTheBmpBegins) {
    DAOpened O(datest::TextPages());
    for (size_t Before : {size_t(0), size_t(7), size_t(100)}) {
        SCOPED_TRACE(Before);
        const std::string Prefix(Before, 'x');
        TStringStream Target(Prefix);
        Target.Seek(0, soEnd);
        std::string Error;
        O->RenderPageToStream(O->FindPage(1), 0, 96, 75, nullptr, Target, Error, {});
        const std::string& Out = Target.DataString();
        ASSERT_GT(Out.size(), Before + 54);
        EXPECT_EQ(Out.substr(0, Before), Prefix);
        EXPECT_EQ(Out.substr(Before, 2), "BM");
        EXPECT_EQ(LE32(Out, Before + 38), 3779u);
        EXPECT_EQ(LE32(Out, Before + 42), 3779u);
    }
    // Through the library, into a stream that already holds bytes.
    BothModes M(datest::TextPages());
    TStringStream Target(std::string(10, 'y'));
    Target.Seek(0, soEnd);
    ASSERT_EQ(M.Lib.DARenderPageToStream(M.Handle, M.Page(1), 0, 72, Target), 1);
    EXPECT_EQ(Target.DataString().substr(0, 10), std::string(10, 'y'));
    EXPECT_EQ(LE32(Target.DataString(), 10 + 38), 2834u);
}

// The area's top-left corner is (Left, Top) with y up; the page's own
// crop box is back afterwards, or absent again when it had none.
TEST(DARender, AreaRenderPutsTheCropBoxBack) {
    auto Render = std::make_shared<TPDFRenderServices>(*vpltest::RenderServices());
    const std::unique_ptr<TPDFEngineServices> Services = vpltest::MakeEngineServices(Render);
    DAOpened O(datest::ImagePage(), u"", Services.get());
    TPDFIndRef* Page = O->FindPage(1);
    TPDFDictionary* Dict = O->GetRefDict(Page);
    TBitmap BM;
    std::string Error;
    O->RenderPageAreaToBitmap(Page, 50, 160, 200, 100, 72, BM, nullptr, Error, {});
    EXPECT_EQ(Error, "");
    EXPECT_EQ(Dict->FindValueByKeyName("CropBox", false), nullptr);
    ASSERT_EQ(BM.Width(), 200);
    ASSERT_EQ(BM.Height(), 100);
    // The image fills the area: red top left, green top right, blue bottom
    // left, white bottom right (TColor is 0x00BBGGRR).
    EXPECT_EQ(BM.GetPixel(50, 25), 0x0000FFu);
    EXPECT_EQ(BM.GetPixel(150, 25), 0x00FF00u);
    EXPECT_EQ(BM.GetPixel(50, 75), 0xFF0000u);
    EXPECT_EQ(BM.GetPixel(150, 75), 0xFFFFFFu);
    EXPECT_EQ(O->FindTempObject(Page), nullptr);

    DAOpened T(datest::TextPages(), u"", Services.get());
    TPDFIndRef* Cropped = T->FindPage(2);
    TPDFDictionary* CD = T->GetRefDict(Cropped);
    TPDFObject* Box = CD->FindValueByKeyName("CropBox", false);
    ASSERT_NE(Box, nullptr);
    const std::string Before = Box->Output();
    T->RenderPageAreaToBitmap(Cropped, 0, 792, 612, 792, 36, BM, nullptr, Error, {});
    EXPECT_EQ(BM.Width(), 306);
    EXPECT_EQ(CD->FindValueByKeyName("CropBox", false), Box);
    EXPECT_EQ(Box->Output(), Before);

    // A render that fails part way (no text funnel can be made for its
    // renderer) puts the box back too.
    TPDFTextFunnelFactory Saved = Render->NewTextFunnel;
    Render->NewTextFunnel = []() -> std::unique_ptr<TPDFTextFunnelBase> {
        throw std::runtime_error("no funnel");
    };
    EXPECT_THROW(T->RenderPageAreaToBitmap(Cropped, 10, 700, 50, 50, 36, BM, nullptr, Error, {}),
                 std::runtime_error);
    EXPECT_THROW(O->RenderPageAreaToBitmap(Page, 10, 200, 50, 50, 36, BM, nullptr, Error, {}),
                 std::runtime_error);
    Render->NewTextFunnel = Saved;
    EXPECT_EQ(CD->FindValueByKeyName("CropBox", false), Box);
    EXPECT_EQ(Box->Output(), Before);
    EXPECT_EQ(Dict->FindValueByKeyName("CropBox", false), nullptr);
    EXPECT_EQ(T->FindTempObject(Cropped), nullptr);
}

// The image list reads as the page tree's list of the same page, and is
// the document's until released.
TEST(DARender, ImageListAsThePageTreesList) {
    BothModes M(datest::ImagePage());
    const int32_t Direct = M.Lib.DAGetPageImageList(M.Handle, M.Page(1));
    ASSERT_NE(Direct, 0);
    const int32_t Tree = M.Lib.GetPageImageList(0);
    ASSERT_NE(Tree, 0);
    ASSERT_EQ(M.Lib.DAGetImageListCount(M.Handle, Direct), 1);
    EXPECT_EQ(M.Lib.GetImageListCount(Tree), 1);
    for (int32_t Id : {400, 401, 402, 403, 399})
        EXPECT_EQ(M.Lib.DAGetImageIntProperty(M.Handle, Direct, 1, Id),
                  Id == 403 ? 0 : M.Lib.GetImageListItemIntProperty(Tree, 1, Id))
            << Id;
    EXPECT_EQ(M.Lib.DAGetImageIntProperty(M.Handle, Direct, 1, 401), 2);
    const double Expected[] = {50, 160, 250, 160, 250, 60, 50, 60};
    for (int32_t Id = 501; Id <= 508; ++Id) {
        EXPECT_NEAR(M.Lib.DAGetImageDblProperty(M.Handle, Direct, 1, Id), Expected[Id - 501],
                    1e-6)
            << Id;
        EXPECT_DOUBLE_EQ(M.Lib.DAGetImageDblProperty(M.Handle, Direct, 1, Id),
                         M.Lib.GetImageListItemDblProperty(Tree, 1, Id));
    }
    const std::string Data = M.Lib.DAGetImageDataToString(M.Handle, Direct, 1);
    EXPECT_FALSE(Data.empty());
    EXPECT_EQ(Data, M.Lib.GetImageListItemDataToString(Tree, 1, 0));
    EXPECT_TRUE(M.Lib.DAGetImageDataToString(M.Handle, Direct, 2).empty());
    EXPECT_EQ(M.Lib.DAReleaseImageList(M.Handle, Direct), 1);
    EXPECT_EQ(M.Lib.DAReleaseImageList(M.Handle, Direct), 0);
    EXPECT_EQ(M.Lib.DAGetImageListCount(M.Handle, Direct), 0);

    DAOpened O(datest::ImagePage());
    TPDFImageList* A = O->GetPageImages(O->FindPage(1));
    TPDFImageList* B = O->GetPageImages(O->FindPage(1));
    EXPECT_TRUE(O->HasImageList(A));
    EXPECT_TRUE(O->ReleaseImageList(A));
    EXPECT_FALSE(O->HasImageList(A));
    EXPECT_TRUE(O->HasImageList(B));
    EXPECT_EQ(O->GetImageListCount(nullptr), 0);
    EXPECT_EQ(O->GetImageIntProperty(nullptr, 1, 401), 0);
}

// A print job that counts its pages.
class TCountingPrinter : public TVPLPrinter {
public:
    int32_t NewPages = 0;
    int32_t GetDPI() override { return 150; }
    void NewPage() override { ++NewPages; }
};

// A new printer page comes before every page but the first; an empty or
// reversed range prints nothing, and pages past the last are not there.
TEST(DARender, PrinterPageRanges) {
    DAOpened O(datest::TextPages());
    struct Case {
        int32_t Start, End, NewPages;
    };
    for (const Case& C : {Case{1, 3, 2}, Case{2, 2, 0}, Case{3, 2, 0}, Case{3, 1000000000, 1},
                          Case{0, 0, 0}}) {
        TCountingPrinter P;
        O->RenderPageToPrinter(&P, C.Start, C.End, 0, nullptr);
        EXPECT_EQ(P.NewPages, C.NewPages) << C.Start << "-" << C.End;
    }
}

// The pages of a file encrypted by our handler render as the plain file's.
TEST(DARender, EncryptedFileRendersAsThePlainFile) {
    DAOpened E(datest::EncryptedThreePages(ssAES128Bit, true), u"user");
    DAOpened P(datest::PlainThreePages());
    std::string Error;
    const std::string Enc = E->RenderPageToString(E->FindPage(3), 5, 36, 75, nullptr, Error, {});
    EXPECT_EQ(Error, "");
    EXPECT_FALSE(Enc.empty());
    EXPECT_EQ(Enc, P->RenderPageToString(P->FindPage(3), 5, 36, 75, nullptr, Error, {}));

    // Its images are deciphered for drawing and for the image list.
    DAOpened EI(datest::Encrypted(datest::ImagePage(), ss128Bit), u"user");
    DAOpened PI(datest::ImagePage());
    ASSERT_EQ(EI.Info->Encrypted(), spEncrypted);
    const std::string Stored = EI.Reader->GetObject(5, nullptr)->Output();
    EXPECT_EQ(EI->RenderPageToString(EI->FindPage(1), 5, 72, 75, nullptr, Error, {}),
              PI->RenderPageToString(PI->FindPage(1), 5, 72, 75, nullptr, Error, {}));
    TPDFImageList* EL = EI->GetPageImages(EI->FindPage(1));
    TPDFImageList* PL = PI->GetPageImages(PI->FindPage(1));
    ASSERT_EQ(EI->GetImageListCount(EL), 1);
    EXPECT_EQ(EI->GetImageData(EL, 1), PI->GetImageData(PL, 1));
    EXPECT_EQ(EI.Reader->GetObject(5, nullptr)->Output(), Stored);
}

// A page showing one CCITT image: its stored data in a TIFF of the page
// at letter size; a Flate image only its marker; other images nothing.
std::string ScannedPage(const std::string& ImageDict, const std::string& Data) {
    return datest::ClassicFile({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /ProcSet [/PDF] "
        "/XObject << /Im0 5 0 R /Im1 5 0 R >> >> /Contents 4 0 R >>",
        datest::StreamBody("", "q 612 0 0 792 0 0 cm /Im0 Do Q"),
        datest::StreamBody(ImageDict, Data),
    });
}

TEST(DARender, ScannedPageFastPath) {
    const std::string Fax = MakeAllOnesString(3300);
    DAOpened O(ScannedPage("/Type /XObject /Subtype /Image /Width 2550 /Height 3300 "
                           "/BitsPerComponent 1 /ColorSpace /DeviceGray /Filter /CCITTFaxDecode "
                           "/DecodeParms << /K -1 /Columns 2550 /Rows 3300 >>",
                           Fax));
    int32_t W = -1, H = -1;
    const std::string Tiff = O->FastGetPageImageData(O->FindPage(1), W, H);
    EXPECT_EQ(W, 2550);
    EXPECT_EQ(H, 3300);
    ASSERT_EQ(Tiff.substr(0, 4), std::string("II*\0", 4));
    EXPECT_NE(Tiff.find(Fax), std::string::npos);
    EXPECT_EQ(O->FindTempObject(O->FindPage(1)), nullptr);

    struct Other {
        std::string Dict, Result;
    };
    for (const Other& C : {Other{"/Subtype /Image /Width 8 /Height 8 /Filter [/FlateDecode]", "Flate"},
                           Other{"/Subtype /Image /Width 8 /Height 8 /Filter /DCTDecode", ""},
                           Other{"/Subtype /Image /Width 8 /Height 8", ""}}) {
        DAOpened P(ScannedPage(C.Dict, "xxxx"));
        W = H = -1;
        EXPECT_EQ(P->FastGetPageImageData(P->FindPage(1), W, H), C.Result) << C.Dict;
        EXPECT_EQ(W, 0);
        EXPECT_EQ(H, 0);
    }

    // Group 3 data is said to be Group 3 (compression 3 in the TIFF's
    // directory), and the data of an encrypted file is handed out plain.
    const std::string G3Tag("\x03\x01\x03\x00\x01\x00\x00\x00\x03\x00", 10);
    DAOpened G3(ScannedPage("/Subtype /Image /Width 16 /Height 4 /BitsPerComponent 1 "
                            "/Filter /CCITTFaxDecode /DecodeParms << /K 0 /Columns 16 >>",
                            "fax!"));
    EXPECT_NE(G3->FastGetPageImageData(G3->FindPage(1), W, H).find(G3Tag), std::string::npos);
    DAOpened Enc(datest::Encrypted(
                     ScannedPage("/Subtype /Image /Width 16 /Height 4 /BitsPerComponent 1 "
                                 "/Filter /CCITTFaxDecode /DecodeParms << /K -1 >>",
                                 "fax data"),
                     ss128Bit),
                 u"user");
    ASSERT_EQ(Enc.Info->Encrypted(), spEncrypted);
    const std::string Stored = Enc.Reader->GetObject(5, nullptr)->Output();
    const std::string Plain = Enc->FastGetPageImageData(Enc->FindPage(1), W, H);
    EXPECT_EQ(Plain.substr(128, 8), "fax data");  // the strip starts at 128
    EXPECT_EQ(Enc.Reader->GetObject(5, nullptr)->Output(), Stored);

    VPL_REQUIRE_TOOL("tiffinfo");
    vpltest::TempDir Dir;
    const std::filesystem::path File = Dir.path() / "scan.tif";
    vpltest::WriteFile(File, Tiff);
    const auto Info = vpltest::RunCommand({"tiffinfo", "-D", File.string()}, 60);
    EXPECT_EQ(Info.exitCode, 0) << Info.err;
    EXPECT_NE(Info.out.find("Image Width: 2550 Image Length: 3300"), std::string::npos) << Info.out;
    EXPECT_NE(Info.out.find("Resolution: 300, 300"), std::string::npos) << Info.out;
    EXPECT_NE(Info.out.find("CCITT Group 4"), std::string::npos) << Info.out;
}

}  // namespace
}  // namespace velmo
