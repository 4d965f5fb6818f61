// A new document written through the public class as a program writes one,
// then read back by other tools: barcodes drawn after a coloured fill on an
// earlier page (zbarimg, dmtxread, ZXingReader at 300 dpi), Chinese and
// Latin text in a face of a font collection (pdftotext, the embedded
// program's size), the pages of a lossless TIFF file (pdfimages, pixel for
// pixel), a JPEG file cut short (refused), links and outline items to a
// page the document lacks (refused), kerned text measured as it is drawn
// (pdftotext's word boxes), and the whole file (qpdf --check, mutool).
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/api/ApiTestHelpers.h"
#include "tests/api/EmbeddedFontChecks.h"
#include "tests/support/RenderSupport.h"
#include "tests/support/TestSupport.h"
#include "velmopdf/VelmoPDF.h"

namespace velmo {
namespace newdocument {
namespace {

namespace fs = std::filesystem;
using fontcheck::ListedFonts;
using fontcheck::TQpdfObjects;
using fontcheck::Utf8Of;
using vpltest::OneLine;
using vpltest::ReadPngRaster;
using vpltest::RunCommand;
using vpltest::TRgbRaster;

const char* const kTools[] = {"qpdf",    "mutool",    "pdftotext",   "pdfimages", "pdftoppm",
                              "pdffonts", "zbarimg", "dmtxread", "ZXingReader", "cjpeg"};
const fs::path kCollection = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";

constexpr int32_t kCode128 = 3;
constexpr int kTiffWidth = 160, kTiffHeight = 100;

// The lines of pdftotext's text of one page, trailing blanks dropped.
std::vector<std::string> PageLines(const fs::path& File, int Page, std::string& Error) {
    std::vector<std::string> Lines;
    const auto R = RunCommand({"pdftotext", "-enc", "UTF-8", "-f", std::to_string(Page), "-l",
                               std::to_string(Page), File.string(), "-"});
    if (R.exitCode != 0) Error = "pdftotext: " + OneLine(R.err);
    std::istringstream In(R.out);
    for (std::string L; std::getline(In, L);) {
        while (!L.empty() && (L.back() == '\f' || L.back() == ' ')) L.pop_back();
        while (!L.empty() && L.front() == '\f') L.erase(0, 1);
        if (!L.empty()) Lines.push_back(L);
    }
    return Lines;
}

// The words of one page with their boxes, as pdftotext -bbox gives them.
struct TWord {
    std::string Text;
    double XMin = 0, YMin = 0, XMax = 0;
};
std::vector<TWord> PageWords(const fs::path& File, int Page, std::string& Error) {
    std::vector<TWord> Words;
    const auto R = RunCommand({"pdftotext", "-bbox", "-f", std::to_string(Page), "-l",
                               std::to_string(Page), File.string(), "-"});
    if (R.exitCode != 0) Error = "pdftotext -bbox: " + OneLine(R.err);
    static const std::regex Word(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="[0-9.]+">)re"
        R"re(([^<]*)</word>)re");
    for (auto It = std::sregex_iterator(R.out.begin(), R.out.end(), Word);
         It != std::sregex_iterator(); ++It)
        Words.push_back({(*It)[4], std::stod((*It)[1]), std::stod((*It)[2]), std::stod((*It)[3])});
    return Words;
}

// The samples of TIFF page P (1-based): colour that changes along both axes
// and from page to page, fully opaque.
uint8_t Sample(int P, int X, int Y, int C) {
    switch (C) {
        case 0: return uint8_t((X * 255 / (kTiffWidth - 1)) ^ (P * 40));
        case 1: return uint8_t(Y * 2 + P * 10);
        case 2: return uint8_t((X * Y + P * 77) & 0xFF);
        default: return 255;
    }
}

// Three pages built alike: RGB plus alpha, LZW-compressed, in strips.
bool WriteRgbaTiff(const fs::path& File) {
    TIFF* T = TIFFOpen(File.c_str(), "w");
    if (T == nullptr) return false;
    bool Ok = true;
    for (int P = 1; P <= 3 && Ok; ++P) {
        const uint16_t Extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(T, TIFFTAG_IMAGEWIDTH, uint32_t(kTiffWidth));
        TIFFSetField(T, TIFFTAG_IMAGELENGTH, uint32_t(kTiffHeight));
        TIFFSetField(T, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
        TIFFSetField(T, TIFFTAG_SAMPLESPERPIXEL, uint16_t(4));
        TIFFSetField(T, TIFFTAG_EXTRASAMPLES, uint16_t(1), Extra);
        TIFFSetField(T, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
        TIFFSetField(T, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
        TIFFSetField(T, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_LZW));
        TIFFSetField(T, TIFFTAG_ROWSPERSTRIP, uint32_t(25));
        TIFFSetField(T, TIFFTAG_SUBFILETYPE, uint32_t(FILETYPE_PAGE));
        TIFFSetField(T, TIFFTAG_PAGENUMBER, uint16_t(P - 1), uint16_t(3));
        std::vector<uint8_t> Row(size_t(kTiffWidth) * 4);
        for (int Y = 0; Y < kTiffHeight && Ok; ++Y) {
            for (int X = 0; X < kTiffWidth; ++X)
                for (int C = 0; C < 4; ++C) Row[size_t(X) * 4 + size_t(C)] = Sample(P, X, Y, C);
            Ok = TIFFWriteScanline(T, Row.data(), uint32_t(Y), 0) == 1;
        }
        Ok = Ok && TIFFWriteDirectory(T) == 1;
    }
    TIFFClose(T);
    return Ok;
}

// A photograph-like JPEG of some kilobytes, made by cjpeg from a PPM.
bool WriteJpeg(const fs::path& Dir, const fs::path& File, std::string& Error) {
    const int W = 120, H = 90;
    std::string Ppm = "P6\n" + std::to_string(W) + " " + std::to_string(H) + "\n255\n";
    uint32_t Noise = 12345;
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) {
            Noise = Noise * 1103515245u + 12345u;
            Ppm += char(X * 2 + int(Noise >> 28));
            Ppm += char(Y * 2 + int((Noise >> 24) & 15));
            Ppm += char((X + Y) & 0xFF);
        }
    vpltest::WriteFile(Dir / "photo.ppm", Ppm);
    const auto R = RunCommand(
        {"cjpeg", "-quality", "90", "-outfile", File.string(), (Dir / "photo.ppm").string()});
    if (R.exitCode != 0) Error = "cjpeg: " + OneLine(R.err);
    return R.exitCode == 0;
}

// One row of pdfimages -list.
struct TListedImage {
    std::string Type, Encoding;
    int Width = 0, Height = 0;
};
std::vector<TListedImage> ListedImages(const fs::path& File, int Page, std::string& Error) {
    std::vector<TListedImage> Rows;
    const auto R = RunCommand({"pdfimages", "-list", "-f", std::to_string(Page), "-l",
                               std::to_string(Page), File.string()});
    if (R.exitCode != 0) Error = "pdfimages -list: " + OneLine(R.err);
    std::istringstream In(R.out);
    std::string Line;
    std::getline(In, Line);  // heading
    std::getline(In, Line);  // rule
    while (std::getline(In, Line)) {
        std::istringstream F(Line);
        int PageNo = 0, Num = 0;
        TListedImage Row;
        std::string Color, Comp, Bpc;
        if (F >> PageNo >> Num >> Row.Type >> Row.Width >> Row.Height >> Color >> Comp >> Bpc >>
            Row.Encoding)
            Rows.push_back(Row);
    }
    return Rows;
}

}  // namespace

TEST(oracle, new_document_roundtrip) {
    for (const char* Tool : kTools) VPL_REQUIRE_TOOL(Tool);
    VPL_REQUIRE_FILE(kCollection, "fonts-wqy-zenhei");
    vpltest::TempDir Dir;
    const fs::path Pdf = Dir / "new.pdf", Tiff = Dir / "pages.tif", Jpeg = Dir / "photo.jpg",
                   CutJpeg = Dir / "cut.jpg";
    ASSERT_TRUE(WriteRgbaTiff(Tiff));
    std::string Error;
    ASSERT_TRUE(WriteJpeg(Dir.path(), Jpeg, Error)) << Error;
    const std::string JpegBytes = vpltest::ReadFile(Jpeg);
    ASSERT_GT(JpegBytes.size(), 2000u);
    vpltest::WriteFile(CutJpeg, JpegBytes.substr(0, 600));

    const std::u16string Latin = u"Hello collection", Chinese = u"中文字体测试";
    const std::u16string Kerned = u"AVATAR";
    struct TKerned {
        const char* Font;
        double Width = 0;  // GetTextWidth with kerning on
        double Y = 0;      // the baseline, from the bottom of the page
    };
    std::vector<TKerned> KernedLines = {{"Liberation Sans"}, {"Liberation Serif"}};
    const double PageSide = 400;

    TVelmoPDF L;
    {
        // Page 1: a coloured fill that the barcodes of later pages must not
        // take, and the links, some refused.
        ASSERT_EQ(L.SetPageDimensions(PageSide, PageSide), 1);
        L.SetFillColor(1, 0.9, 0.6);
        EXPECT_EQ(L.DrawBox(20, 380, 360, 360, 1), 1);
        // Page 2: Code 128 and QR; page 3: Data Matrix and PDF417.
        L.NewPage();
        ASSERT_EQ(L.SetPageDimensions(PageSide, PageSide), 1);
        EXPECT_EQ(L.DrawBarcode(40, 370, 320, 80, u"NEWDOC 128", kCode128, 0), 1);
        EXPECT_EQ(L.DrawQRCode(140, 230, 120, u"NEWDOC QR", 0, 0), 1);
        L.NewPage();
        ASSERT_EQ(L.SetPageDimensions(PageSide, PageSide), 1);
        EXPECT_EQ(L.DrawDataMatrixSymbol(150, 370, 5, u"NEWDOC DM", 1, 0, 0), 1);
        EXPECT_EQ(L.DrawPDF417SymbolEx(40, 180, u"NEWDOC PDF417", 0, 0, 0, -1, 1.2, 3), 1);

        // Page 4: a face of a font collection, subset, with two scripts.
        L.NewPage();
        ASSERT_EQ(L.SetPageDimensions(PageSide, PageSide), 1);
        EXPECT_NE(L.AddTrueTypeSubsettedFont(u"WenQuanYi Zen Hei", Latin + Chinese, 0), 0);
        L.SetTextSize(20);
        EXPECT_EQ(L.DrawText(20, 340, Latin), 1);
        EXPECT_EQ(L.DrawText(20, 300, Chinese), 1);
        EXPECT_EQ(L.LastErrorCode(), 0);

        // Page 5: kerned words, each measured before it is drawn.
        L.NewPage();
        ASSERT_EQ(L.SetPageDimensions(PageSide, PageSide), 1);
        for (size_t I = 0; I < KernedLines.size(); ++I) {
            TKerned& K = KernedLines[I];
            SCOPED_TRACE(K.Font);
            const std::string Face = K.Font;
            const int32_t Font = L.AddTrueTypeFont(std::u16string(Face.begin(), Face.end()), 0);
            ASSERT_NE(Font, 0);
            ASSERT_EQ(L.SelectFont(Font), 1);
            EXPECT_EQ(L.FontHasKerning(), 1);
            L.SetTextSize(40);
            ASSERT_EQ(L.UseKerning(0), 1);
            const double Plain = L.GetTextWidth(Kerned);
            ASSERT_EQ(L.UseKerning(1), 1);
            K.Width = L.GetTextWidth(Kerned);
            // The pairs AV, VA, AT and TA draw the word narrower.
            EXPECT_LT(K.Width, Plain - 2);
            K.Y = 300 - 100 * double(I);
            EXPECT_EQ(L.DrawText(30, K.Y, Kerned), 1);
        }

        // Page 6: the three TIFF pages, then a whole JPEG; the JPEG cut
        // short gives no image and leaves the selection alone.
        L.NewPage();
        ASSERT_EQ(L.SetPageDimensions(PageSide, PageSide), 1);
        for (int32_t P = 1; P <= 3; ++P) {
            SCOPED_TRACE(P);
            ASSERT_NE(L.AddImageFromFile(vpltest::Wide(Tiff), P), 0);
            EXPECT_EQ(L.ImageWidth(), kTiffWidth);
            EXPECT_EQ(L.DrawImage(20, 390 - 110 * double(P - 1), kTiffWidth, kTiffHeight), 1);
        }
        const int32_t Photo = L.AddImageFromFile(vpltest::Wide(Jpeg), 0);
        ASSERT_NE(Photo, 0);
        EXPECT_EQ(L.DrawImage(200, 390, 120, 90), 1);
        EXPECT_EQ(L.AddImageFromFile(vpltest::Wide(CutJpeg), 0), 0);
        EXPECT_EQ(L.AddImageFromString(JpegBytes.substr(0, 600), 0), 0);
        EXPECT_EQ(L.SelectedImage(), Photo);
        // As a program that does not look at the result draws: the whole
        // photograph again.
        EXPECT_EQ(L.DrawImage(200, 290, 120, 90), 1);

        // Links and outline items: to pages there are, and to page 99,
        // which every call refuses.
        ASSERT_EQ(L.SelectPage(1), 1);
        EXPECT_EQ(L.AddLinkToPage(30, 370, 100, 20, 6, 400, 0), 1);
        EXPECT_EQ(L.AddLinkToPage(30, 340, 100, 20, 99, 400, 0), 0);
        const int32_t Item = L.NewOutline(0, u"Barcodes", 2, 400);
        EXPECT_NE(Item, 0);
        EXPECT_EQ(L.NewOutline(0, u"Nowhere", 99, 400), 0);
        EXPECT_EQ(L.NewOutline(Item, u"Nowhere below", 99, 400), 0);
        EXPECT_EQ(L.SetOutlineDestination(Item, 99, 400), 0);
        EXPECT_EQ(L.SetOutlineDestinationZoom(Item, 99, 400, 100), 0);
        EXPECT_EQ(L.SetOutlineDestinationFull(Item, 99, 100, 1, 0, 400, 0, 0), 0);
        EXPECT_EQ(L.NewDestination(99, 100, 1, 0, 400, 0, 0), 0);
        EXPECT_EQ(L.SetOpenActionDestination(99, 100), 0);
        EXPECT_EQ(L.AnnotationCount(), 1);
        EXPECT_EQ(L.OutlineCount(), 1);
        ASSERT_EQ(L.SaveToFile(vpltest::Wide(Pdf)), 1);
    }

    // The whole file, as two readers check it.
    {
        SCOPED_TRACE("file checks");
        const auto Check = RunCommand({"qpdf", "--check", Pdf.string()});
        EXPECT_EQ(Check.exitCode, 0) << OneLine(Check.out + Check.err, 2000);
        EXPECT_EQ((Check.out + Check.err).find("WARNING"), std::string::npos)
            << OneLine(Check.out + Check.err, 2000);
        const auto Info = RunCommand({"mutool", "info", Pdf.string()});
        EXPECT_EQ(Info.exitCode, 0) << OneLine(Info.err, 2000);
        EXPECT_EQ(Info.err.find("error"), std::string::npos) << OneLine(Info.err, 2000);
        // Drawing every page decodes every image and font.
        const auto Draw = RunCommand(
            {"mutool", "draw", "-q", "-r", "36", "-o", (Dir / "m%d.png").string(), Pdf.string()},
            300);
        EXPECT_EQ(Draw.exitCode, 0) << OneLine(Draw.err, 2000);
        // Nothing to say but that this build of the tool has no colour
        // management.
        std::istringstream Said(Draw.err);
        for (std::string Line; std::getline(Said, Line);)
            if (!Line.empty() && Line.find("ICC support is not available") == std::string::npos)
                ADD_FAILURE() << "mutool draw: " << Line;
    }

    // Read back through the public class: one link, one outline item, and
    // both lead to pages of the file.
    {
        SCOPED_TRACE("read back");
        TVelmoPDF Back;
        ASSERT_NE(Back.LoadFromFile(vpltest::Wide(Pdf), u""), 0);
        EXPECT_EQ(Back.PageCount(), 6);
        EXPECT_EQ(Back.OutlineCount(), 1);
        EXPECT_EQ(Back.GetOutlinePage(Back.GetFirstOutline()), 2);
        ASSERT_EQ(Back.SelectPage(1), 1);
        EXPECT_EQ(Back.AnnotationCount(), 1);
    }

    // Barcodes at 300 dpi, black whatever page 1 filled with.
    {
        SCOPED_TRACE("barcodes");
        const auto R = RunCommand({"pdftoppm", "-r", "300", "-gray", "-f", "2", "-l", "3",
                                   Pdf.string(), (Dir / "bars").string()},
                                  300);
        ASSERT_EQ(R.exitCode, 0) << OneLine(R.err);
        std::vector<fs::path> Images;
        for (const auto& E : fs::directory_iterator(Dir.path()))
            if (E.path().extension() == ".pgm") Images.push_back(E.path());
        std::sort(Images.begin(), Images.end());
        ASSERT_EQ(Images.size(), 2u);
        // Black bars, not the fill of page 1 (a pale grey here).
        for (const fs::path& Image : Images) {
            const std::string Pgm = vpltest::ReadFile(Image);
            const size_t Pixels = size_t(PageSide / 72 * 300) * size_t(PageSide / 72 * 300);
            ASSERT_GT(Pgm.size(), Pixels);
            EXPECT_GT(std::count_if(Pgm.end() - std::ptrdiff_t(Pixels), Pgm.end(),
                                    [](char C) { return uint8_t(C) < 64; }),
                      20000)
                << Image.filename();
        }
        const auto Zbar =
            RunCommand({"zbarimg", "--nodbus", "--raw", "-q", Images[0].string()}, 60);
        std::set<std::string> Read;
        std::istringstream In(Zbar.out);
        for (std::string Line; std::getline(In, Line);)
            if (!Line.empty()) Read.insert(Line);
        EXPECT_EQ(Read, (std::set<std::string>{"NEWDOC 128", "NEWDOC QR"})) << OneLine(Zbar.err);
        const auto Dmtx = RunCommand({"dmtxread", "-N1", Images[1].string()}, 90);
        EXPECT_EQ(Dmtx.out.substr(0, Dmtx.out.find_last_not_of("\r\n") + 1), "NEWDOC DM")
            << OneLine(Dmtx.err);
        const auto Zxing =
            RunCommand({"ZXingReader", "-format", "PDF417", Images[1].string()}, 90);
        EXPECT_NE(Zxing.out.find("\"NEWDOC PDF417\""), std::string::npos)
            << OneLine(Zxing.out + Zxing.err);
    }

    // The collection's face: every character back, a small program.
    {
        SCOPED_TRACE("font collection");
        EXPECT_EQ(PageLines(Pdf, 4, Error),
                  (std::vector<std::string>{Utf8Of(Latin), Utf8Of(Chinese)}))
            << Error;
        std::string Listing;
        const TQpdfObjects Q(Pdf);
        int Programs = 0;
        for (const auto& [Obj, Row] : ListedFonts(Pdf, Listing)) {
            if (Row.Name.find("WenQuanYi") == std::string::npos) continue;
            EXPECT_TRUE(Row.Emb) << Listing;
            std::string Dict = Q.Show(Obj);
            if (const int Descendant = TQpdfObjects::Reference(Dict, "DescendantFonts"))
                Dict = Q.Show(Descendant);
            const int Desc = TQpdfObjects::Reference(Dict, "FontDescriptor");
            const int Program = Desc ? TQpdfObjects::Reference(Q.Show(Desc), "FontFile2") : 0;
            ASSERT_NE(Program, 0) << Dict;
            ++Programs;
            EXPECT_LT(Q.StreamData(Program).size(), size_t(200 * 1024));
        }
        EXPECT_GE(Programs, 1) << Listing;
    }

    // Kerned words: as wide on the page as measured.
    {
        SCOPED_TRACE("kerning");
        std::vector<TWord> Words = PageWords(Pdf, 5, Error);
        ASSERT_EQ(Words.size(), KernedLines.size()) << Error;
        // Top of the page first, as the words were drawn.
        std::sort(Words.begin(), Words.end(),
                  [](const TWord& A, const TWord& B) { return A.YMin < B.YMin; });
        for (size_t I = 0; I < Words.size(); ++I) {
            SCOPED_TRACE(KernedLines[I].Font);
            EXPECT_EQ(Words[I].Text, Utf8Of(Kerned));
            EXPECT_NEAR(Words[I].XMin, 30, 0.05);
            EXPECT_NEAR(Words[I].XMax - Words[I].XMin, KernedLines[I].Width, 0.05);
        }
    }

    // The TIFF pages, sample for sample; the JPEG as DCT data.
    {
        SCOPED_TRACE("images");
        const std::vector<TListedImage> Rows = ListedImages(Pdf, 6, Error);
        const auto R = RunCommand({"pdfimages", "-png", "-f", "6", "-l", "6", Pdf.string(),
                                   (Dir / "img").string()});
        ASSERT_EQ(R.exitCode, 0) << OneLine(R.err);
        int TiffPage = 0, Jpegs = 0;
        for (size_t I = 0; I < Rows.size(); ++I) {
            if (Rows[I].Type != "image") continue;
            if (Rows[I].Encoding == "jpeg" && Rows[I].Width == 120) {
                ++Jpegs;
                continue;
            }
            ++TiffPage;
            SCOPED_TRACE(TiffPage);
            EXPECT_NE(Rows[I].Encoding, "jpeg");
            char Name[32];
            std::snprintf(Name, sizeof Name, "img-%03zu.png", I);
            TRgbRaster Got;
            ASSERT_TRUE(ReadPngRaster(Dir / Name, Got, &Error)) << Error;
            ASSERT_EQ(Got.width, kTiffWidth);
            ASSERT_EQ(Got.height, kTiffHeight);
            int64_t Different = 0;
            for (int Y = 0; Y < kTiffHeight; ++Y)
                for (int X = 0; X < kTiffWidth; ++X)
                    for (int C = 0; C < 3; ++C)
                        Different += Got.Pixel(X, Y)[C] != Sample(TiffPage, X, Y, C);
            EXPECT_EQ(Different, 0);
        }
        EXPECT_EQ(TiffPage, 3) << Error;
        EXPECT_EQ(Jpegs, 2) << Error;
    }
}

}  // namespace newdocument
}  // namespace velmo
