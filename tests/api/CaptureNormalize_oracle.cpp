// Pages taken apart and put together again, against the peers.
//
// Capture: a page captured (its content made a form) and drawn full size
// on a new page of the captured box's size and the source page's rotation
// looks as the source page did: pdftoppm of the new page is similar to
// pdftoppm of the source page. The pages are made here (every rotation,
// boxes off the origin, boxes, rotation and resources inherited from the
// page list, a crop box captured alone) and taken from the corpus's rotated
// pages and pages whose boxes or rotation come from the page list.
//
// Normalization: pages of every rotation with an offset crop box, an
// annotation and a widget, normalized with each option. pdfinfo shows the
// five boxes at the origin and rotation 0, and pdftoppm draws each result
// like the original.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <velmopdf/VelmoPDF.h>
#include "platform/files/WideFile.h"
#include "tests/document/PdfBuilder.h"
#include "tests/support/ApiFaults.h"
#include "tests/support/CorpusDriver.h"
#include "tests/support/RenderSupport.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace velmo {
namespace capture_normalize_oracle {

constexpr int kPages = 5;
constexpr int kRotations[kPages] = {0, 90, 180, 270, 90};

// Pages 1-4 at /Rotate 0, 90, 180 and 270; page 5 at 90 restores one state
// more than it saves halfway through its content. Each page's crop box
// [10 20 410 620] lies inside a larger media box, and each holds a square
// annotation and a text widget whose appearances are not symmetric.
std::string NormalizeFixture() {
    vpltest::PdfBuilder B;
    B.Obj(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [] >> >>");
    std::string Kids;
    for (int P = 0; P < kPages; ++P) Kids += std::to_string(10 + 10 * P) + " 0 R ";
    B.Obj(2, "<< /Type /Pages /Kids [" + Kids + "] /Count " + std::to_string(kPages) + " >>");
    // The annotation's picture: red with a blue square on its left.
    B.Stream(3, "/Type /XObject /Subtype /Form /BBox [0 0 300 150] /Matrix [1 0 0 1 0 0]",
             "1 0 0 rg 0 0 300 150 re f 0 0 1 rg 0 0 100 150 re f");
    // The widget's picture, drawn turned by its own matrix.
    B.Stream(4, "/Type /XObject /Subtype /Form /BBox [0 0 120 240] /Matrix [0 1 -1 0 0 0]",
             "0 0.6 0 rg 0 0 120 240 re f 1 1 0 rg 0 160 120 80 re f");
    const std::string Drawing =
        "0.9 g 10 20 400 600 re f "
        "0 0 1 RG 8 w 40 60 m 40 500 l 200 500 l S "
        "0 0.5 0 rg 300 520 80 80 re f ";
    for (int P = 0; P < kPages; ++P) {
        const int Page = 10 + 10 * P;
        const std::string R = std::to_string(kRotations[P]);
        B.Obj(Page,
              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 500 700] "
              "/CropBox [10 20 410 620] /Rotate " +
                  R + " /Contents " + std::to_string(Page + 1) + " 0 R /Annots [" +
                  std::to_string(Page + 2) + " 0 R " + std::to_string(Page + 3) + " 0 R] >>");
        // Page 5: after "q ... Q Q" the rest still draws.
        const std::string Content =
            P == 4 ? "q 1 0 0 rg 20 30 50 50 re f Q Q " + Drawing : "q " + Drawing + "Q";
        B.Stream(Page + 1, "", Content);
        B.Obj(Page + 2,
              "<< /Type /Annot /Subtype /Square /Rect [60 80 360 230] /F 4 "
              "/AP << /N 3 0 R >> >>");
        B.Obj(Page + 3, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (w" + std::to_string(P) +
                            ") /F 4 /P " + std::to_string(Page) +
                            " 0 R /Rect [100 420 340 540] /MK << /R " + R +
                            " >> /AP << /N 4 0 R >> >>");
    }
    B.StartXRef(B.Table("/Root 1 0 R"));
    return B.data;
}

struct PageBoxes {
    std::vector<std::vector<double>> boxes;  // MediaBox, CropBox, BleedBox, TrimBox, ArtBox
    int rotation = -1;
};

// pdfinfo -box of pages 1..kPages.
std::vector<PageBoxes> ReadBoxes(const std::filesystem::path& File) {
    std::vector<PageBoxes> Out(kPages);
    const vpltest::CommandResult R = vpltest::RunCommand(
        {"pdfinfo", "-box", "-f", "1", "-l", std::to_string(kPages), File.string()}, 60);
    std::istringstream In(R.out);
    std::string Line;
    while (std::getline(In, Line)) {
        int Page = 0;
        char Key[32] = {};
        double V[4] = {};
        if (std::sscanf(Line.c_str(), "Page %d %31[A-Za-z]: %lf %lf %lf %lf", &Page, Key, &V[0],
                        &V[1], &V[2], &V[3]) < 3 ||
            Page < 1 || Page > kPages)
            continue;
        PageBoxes& P = Out[static_cast<size_t>(Page - 1)];
        if (std::string(Key) == "rot")
            P.rotation = int(V[0]);
        else if (std::string(Key).find("Box") != std::string::npos)
            P.boxes.push_back({V[0], V[1], V[2], V[3]});
    }
    return Out;
}

vpltest::TRgbRaster CropBoxRender(const std::filesystem::path& File, int Page,
                                  const std::filesystem::path& Root) {
    vpltest::RunCommand({"pdftoppm", "-r", "72", "-cropbox", "-png", "-f", std::to_string(Page),
                         "-l", std::to_string(Page), "-singlefile", File.string(), Root.string()},
                        60);
    vpltest::TRgbRaster R;
    vpltest::ReadPngRaster(Root.string() + ".png", R);
    return R;
}

void NormalizePages() {
    vpltest::TempDir Dir;
    const auto Source = Dir / "source.pdf";
    vpltest::WriteFile(Source, NormalizeFixture());
    std::vector<vpltest::TRgbRaster> Before;
    for (int P = 1; P < kPages; ++P) {
        Before.push_back(CropBoxRender(Source, P, Dir / ("before" + std::to_string(P))));
        ASSERT_GT(Before.back().width, 0) << "pdftoppm does not draw page " << P;
    }
    // pdftoppm stops drawing page 5 at its extra restore; mutool passes
    // over it and draws the rest, as the normalized page must.
    vpltest::RunCommand(
        {"mutool", "draw", "-r", "72", "-o", (Dir / "before5.png").string(), Source.string(), "5"},
        60);
    Before.emplace_back();
    vpltest::ReadPngRaster(Dir / "before5.png", Before.back());
    ASSERT_GT(Before.back().width, 0) << "mutool does not draw page 5";
    for (int32_t Options = 0; Options <= 3; ++Options) {
        SCOPED_TRACE("options " + std::to_string(Options));
        TVelmoPDF Lib;
        ASSERT_EQ(Lib.LoadFromFile(FileSystemNameToWide(Source.string()), u""), 1);
        for (int32_t P = 1; P <= kPages; ++P) {
            ASSERT_EQ(Lib.SelectPage(P), 1);
            ASSERT_EQ(Lib.NormalizePage(Options), 1);
        }
        const auto Result = Dir / ("normalized" + std::to_string(Options) + ".pdf");
        ASSERT_EQ(Lib.SaveToFile(FileSystemNameToWide(Result.string())), 1);
        const std::vector<PageBoxes> Boxes = ReadBoxes(Result);
        for (int P = 1; P <= kPages; ++P) {
            SCOPED_TRACE("page " + std::to_string(P) + ", /Rotate " +
                         std::to_string(kRotations[P - 1]));
            const bool Turned = kRotations[P - 1] % 180 != 0;
            const std::vector<double> Expected = {0, 0, Turned ? 600.0 : 400.0,
                                                  Turned ? 400.0 : 600.0};
            const PageBoxes& B = Boxes[static_cast<size_t>(P - 1)];
            EXPECT_EQ(B.rotation, 0);
            ASSERT_EQ(B.boxes.size(), 5u);
            for (const auto& Box : B.boxes) EXPECT_EQ(Box, Expected);
            // Without balancing, the extra restore of page 5 pops the saved
            // state that holds the matrix: only options 1 and 3 draw it right.
            if (P == 5 && (Options == 0 || Options == 2)) continue;
            const vpltest::TRgbRaster After = CropBoxRender(
                Result, P, Dir / ("after" + std::to_string(Options) + "-" + std::to_string(P)));
            const vpltest::TRenderComparison C = vpltest::CompareRenders(Before[P - 1], After);
            EXPECT_TRUE(C.similar) << vpltest::DescribeComparison(C);
        }
    }
}

// ---------------------------------------------------------------------------
// Capture

// pdftoppm's render of one page at 72 DPI, annotations left out (a capture
// takes the page's content only); of the crop box when CropBox is set.
vpltest::TRgbRaster PageRender(const fs::path& File, int Page, bool CropBox, const fs::path& Root,
                               std::string* Error = nullptr) {
    std::vector<std::string> Argv{"pdftoppm", "-r", "72", "-hide-annotations", "-png"};
    if (CropBox) Argv.push_back("-cropbox");
    for (const std::string& A :
         {std::string("-f"), std::to_string(Page), std::string("-l"), std::to_string(Page),
          std::string("-singlefile"), File.string(), Root.string()})
        Argv.push_back(A);
    const vpltest::CommandResult R = vpltest::RunCommand(Argv, 60);
    vpltest::TRgbRaster Raster;
    std::string Why;
    if (!vpltest::ReadPngRaster(Root.string() + ".png", Raster, &Why) && Error)
        *Error = "pdftoppm: " + vpltest::OneLine(R.err + " " + Why, 200);
    return Raster;
}

// The render rule between the source page and the page its capture is
// drawn on, with the ink check both ways: the pixel figures alone let a
// sparse page whose few marks are lost or misplaced pass. Empty when
// similar, else what differs.
std::string CaptureDifference(const vpltest::TRgbRaster& Source,
                              const vpltest::TRgbRaster& Result) {
    const vpltest::TRenderComparison C = vpltest::CompareWithPeer(Result, Source);
    if (!C.similar) return vpltest::DescribeComparison(C);
    const vpltest::TRenderComparison Back = vpltest::CompareWithPeer(Source, Result);
    if (!Back.similar) return "ink where the source has none: " + vpltest::DescribeComparison(Back);
    return std::string();
}

// Captures page Page of the loaded document with the box of Options (0 the
// media box, 1 the crop box) and draws the capture full size on a new last
// page: of that box's size and the captured page's rotation, or, Turned, of
// the size the rotation shows, unrotated, the capture turned onto it by
// DrawRotatedCapturedPage. The new page's number, or 0 with the reason in
// Why.
int32_t CaptureOntoNewPage(TVelmoPDF& L, int32_t Page, int32_t Options, bool Turned,
                           std::string& Why) {
    L.SetMeasurementUnits(0);
    L.SetOrigin(0);
    if (L.SelectPage(Page) != 1) {
        Why = "page " + std::to_string(Page) + " does not select";
        return 0;
    }
    const int32_t Rotation = L.PageRotation();
    const int32_t Box = Options == 1 ? 2 : 1;
    const double W = L.GetPageBox(Box, 2), H = L.GetPageBox(Box, 3);
    if (!(W > 0 && H > 0)) {
        Why = "no box of " + std::to_string(W) + " x " + std::to_string(H);
        return 0;
    }
    // A capture takes the page out of the page list, which a document must
    // not be left without: a one-page document gets a second page first.
    if (L.PageCount() < 2 && L.NewPage() == 0) {
        Why = "NewPage failed";
        return 0;
    }
    const int32_t Capture = Options == 0 ? L.CapturePage(Page) : L.CapturePageEx(Page, Options);
    if (Capture == 0) {
        Why = "CapturePage failed";
        return 0;
    }
    const int32_t Drawn = L.NewPage();
    // Clockwise quarter turns as shown.
    const int32_t Quarters = ((Rotation / 90) % 4 + 4) % 4;
    const bool Across = Turned && Quarters % 2 == 1;
    if (Drawn == 0 || L.SetPageDimensions(Across ? H : W, Across ? W : H) != 1 ||
        L.RotatePage(Turned ? 0 : Rotation) != 1) {
        Why = "the new page of " + std::to_string(W) + " x " + std::to_string(H) + " at /Rotate " +
              std::to_string(Rotation) + " cannot be made";
        return 0;
    }
    if (!Turned) {
        if (L.DrawCapturedPage(Capture, 0, H, W, H) != 1) {
            Why = "DrawCapturedPage failed";
            return 0;
        }
        return Drawn;
    }
    // Turned clockwise about its lower left corner, which then has to sit
    // where the turned box's lower left corner lands on the page.
    const double Left[4] = {0, 0, W, H}, Bottom[4] = {0, W, H, 0};
    if (L.DrawRotatedCapturedPage(Capture, Left[Quarters], Bottom[Quarters], W, H,
                                  -90.0 * Quarters) != 1) {
        Why = "DrawRotatedCapturedPage failed";
        return 0;
    }
    return Drawn;
}

// Pages made here. Their marks tell every corner apart: red at the lower
// left, blue at the upper right, a green line between, text, a translucent
// square through an inherited graphics state and, on page 2, a form of its
// own. The list's root gives a media box and the resources; a second level
// gives /Rotate 180 and another media box.
//   1: /Rotate 0, media box and resources inherited from the root
//   2: /Rotate 90, media box [50 100 450 400], resources of its own
//   3: /Rotate 270, crop box [40 60 340 440] inside the media box
//   4: /Rotate 180, media box and resources inherited through two levels
//   5: /Rotate -90 of its own over the inherited 180
//   6: /Rotate 90, media box and resources inherited
std::string Marks(double X, double Y, double W, double H, bool Form) {
    auto N = [](double V) {
        char B[32];
        std::snprintf(B, sizeof B, "%g", V);
        return std::string(B);
    };
    std::string S = "q 0.92 0.93 0.98 rg " + N(X) + " " + N(Y) + " " + N(W) + " " + N(H) +
                    " re f 1 0 0 rg " + N(X + 10) + " " + N(Y + 10) + " 60 40 re f 0 0 1 rg " +
                    N(X + W - 50) + " " + N(Y + H - 70) + " 40 60 re f 0 0.6 0 RG 6 w " +
                    N(X + 20) + " " + N(Y + H - 20) + " m " + N(X + W / 2) + " " + N(Y + H / 2) +
                    " l " + N(X + W - 20) + " " + N(Y + 30) + " l S BT /F1 28 Tf 0 g " + N(X + 30) +
                    " " + N(Y + H / 2 - 60) + " Td (Capture) Tj ET /Half gs 1 0.5 0 rg " +
                    N(X + W / 3) + " " + N(Y + H / 3) + " " + N(W / 3) + " " + N(H / 3) + " re f Q";
    if (Form) S += " q 1 0 0 1 " + N(X + 100) + " " + N(Y + 150) + " cm /Fm Do Q";
    return S;
}

constexpr int kCapturePages = 6;

std::string CaptureFixture() {
    vpltest::PdfBuilder B;
    B.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    B.Obj(2,
          "<< /Type /Pages /Kids [10 0 R 20 0 R 30 0 R 3 0 R 60 0 R] /Count 6 "
          "/MediaBox [0 0 300 400] /Resources 4 0 R >>");
    B.Obj(3,
          "<< /Type /Pages /Parent 2 0 R /Kids [40 0 R 50 0 R] /Count 2 /Rotate 180 "
          "/MediaBox [0 0 500 300] >>");
    B.Obj(4, "<< /Font << /F1 5 0 R >> /ExtGState << /Half 6 0 R >> >>");
    B.Obj(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    B.Obj(6, "<< /Type /ExtGState /ca 0.5 /CA 0.5 >>");
    B.Stream(7, "/Type /XObject /Subtype /Form /BBox [0 0 80 80]",
             "0.6 0 0.6 rg 0 0 80 40 re f 0 0.6 0.6 rg 0 40 40 40 re f");
    B.Obj(10, "<< /Type /Page /Parent 2 0 R /Contents 11 0 R >>");
    B.Stream(11, "", Marks(0, 0, 300, 400, false));
    B.Obj(20,
          "<< /Type /Page /Parent 2 0 R /Rotate 90 /MediaBox [50 100 450 400] "
          "/Resources << /Font << /F1 5 0 R >> /ExtGState << /Half 6 0 R >> "
          "/XObject << /Fm 7 0 R >> >> /Contents 21 0 R >>");
    B.Stream(21, "", Marks(50, 100, 400, 300, true));
    B.Obj(30,
          "<< /Type /Page /Parent 2 0 R /Rotate 270 /MediaBox [0 0 400 500] "
          "/CropBox [40 60 340 440] /Contents 31 0 R >>");
    B.Stream(31, "", Marks(0, 0, 400, 500, false) + " " + Marks(40, 60, 300, 380, false));
    B.Obj(40, "<< /Type /Page /Parent 3 0 R /Contents 41 0 R >>");
    B.Stream(41, "", Marks(0, 0, 500, 300, false));
    B.Obj(50, "<< /Type /Page /Parent 3 0 R /Rotate -90 /Contents 51 0 R >>");
    B.Stream(51, "", Marks(0, 0, 500, 300, false));
    B.Obj(60, "<< /Type /Page /Parent 2 0 R /Rotate 90 /Contents 61 0 R >>");
    B.Stream(61, "", Marks(0, 0, 300, 400, false));
    B.StartXRef(B.Table("/Root 1 0 R"));
    return B.data;
}

struct TCaptureCase {
    int32_t page;
    int32_t options;  // 0 the media box, 1 the crop box
    // Drawn turned on an unrotated page.
    bool turned;
    const char* what;
};

// pdftoppm's renders of every page of a file of Count pages, in one run
// (annotations left out, of the crop box when CropBox is set); an empty
// raster for a page it did not draw.
std::vector<vpltest::TRgbRaster> AllPageRenders(const fs::path& File, int Count, bool CropBox,
                                                const fs::path& Root) {
    std::vector<std::string> Argv{"pdftoppm", "-r", "72", "-hide-annotations", "-png"};
    if (CropBox) Argv.push_back("-cropbox");
    Argv.push_back(File.string());
    Argv.push_back(Root.string());
    vpltest::RunCommand(Argv, 60);
    // Page numbers in the names are padded to the digits of the page count.
    const int Digits = int(std::to_string(Count).size());
    std::vector<vpltest::TRgbRaster> Renders(static_cast<size_t>(Count));
    for (int P = 1; P <= Count; ++P) {
        std::string Number = std::to_string(P);
        Number.insert(0, size_t(Digits) - Number.size(), '0');
        vpltest::ReadPngRaster(Root.string() + "-" + Number + ".png", Renders[size_t(P - 1)]);
    }
    return Renders;
}

struct TMadeSource {
    fs::path file;
    std::vector<vpltest::TRgbRaster> media, crop;  // renders of each page's box
};

void CaptureMadePage(const TMadeSource& Source, const TCaptureCase& C,
                     const vpltest::TempDir& Dir) {
    SCOPED_TRACE("page " + std::to_string(C.page) + " (" + C.what + "), options " +
                 std::to_string(C.options) + (C.turned ? ", drawn turned" : ""));
    const std::string Stem = "p" + std::to_string(C.page) + "-o" + std::to_string(C.options) +
                             (C.turned ? "-turned" : "");
    const vpltest::TRgbRaster& Before =
        (C.options == 1 ? Source.crop : Source.media)[size_t(C.page - 1)];
    ASSERT_FALSE(Before.Empty()) << "pdftoppm does not draw the source page";
    TVelmoPDF L;
    ASSERT_EQ(L.LoadFromFile(FileSystemNameToWide(Source.file.string()), u""), 1);
    std::string Why;
    const int32_t Drawn = CaptureOntoNewPage(L, C.page, C.options, C.turned, Why);
    ASSERT_NE(Drawn, 0) << Why;
    const fs::path Result = Dir / (Stem + ".pdf");
    ASSERT_EQ(L.SaveToFile(FileSystemNameToWide(Result.string())), 1);
    std::string Error;
    const vpltest::TRgbRaster After =
        PageRender(Result, Drawn, false, Dir / (Stem + "-after"), &Error);
    ASSERT_FALSE(After.Empty()) << Error;
    EXPECT_EQ(CaptureDifference(Before, After), "");
}

void CaptureMadePages() {
    const TCaptureCase Cases[] = {
        {1, 0, false, "/Rotate 0, inherited media box and resources"},
        {2, 0, false, "/Rotate 90, media box off the origin, a form"},
        {3, 0, false, "/Rotate 270, media box"},
        {3, 1, false, "/Rotate 270, crop box inside the media box"},
        {4, 0, false, "/Rotate 180 and media box inherited through two levels"},
        {5, 0, false, "/Rotate -90 over an inherited 180"},
        {6, 0, false, "/Rotate 90"},
        {2, 0, true, "/Rotate 90, media box off the origin, a form"},
        {3, 0, true, "/Rotate 270, media box"},
        {4, 0, true, "/Rotate 180 and media box inherited through two levels"},
        {6, 0, true, "/Rotate 90"},
    };
    vpltest::TempDir Dir;
    TMadeSource Source;
    Source.file = Dir / "source.pdf";
    vpltest::WriteFile(Source.file, CaptureFixture());
    Source.media = AllPageRenders(Source.file, kCapturePages, false, Dir / "media");
    Source.crop = AllPageRenders(Source.file, kCapturePages, true, Dir / "crop");
    for (const TCaptureCase& C : Cases) CaptureMadePage(Source, C, Dir);
}

// Corpus pages: rotated pages, and pages whose boxes, rotation or resources
// come from the page list.
struct TCorpusPage {
    const char* file;
    int32_t page;
    int32_t options;
    const char* what;
};
const TCorpusPage kCorpusPages[] = {
    {"pdfjs/rotation.pdf", 2, 0, "/Rotate 90"},
    {"pdfjs/font_ascent_descent.pdf", 1, 0, "/Rotate 90, text"},
    {"pdfjs/issue16278.pdf", 1, 0, "/Rotate 90, crop box off the origin"},
    {"pdfjs/issue16278.pdf", 1, 1, "/Rotate 90, crop box off the origin"},
    {"pdfjs/pr20043.pdf", 1, 0, "/Rotate 270, annotations"},
    {"qpdf/fxo-blue.pdf", 2, 0, "/Rotate 90"},
    {"qpdf/fxo-blue.pdf", 3, 0, "/Rotate 180, crop box"},
    {"qpdf/fxo-blue.pdf", 3, 1, "/Rotate 180, crop box"},
    {"qpdf/rotated.pdf", 3, 0, "/Rotate 270"},
    {"qpdf/minimal-rotated.pdf", 1, 0, "/Rotate 180"},
    {"qpdf/inherited-rotate.pdf", 1, 0, "/Rotate 90 over an inherited 270"},
    {"qpdf/copy-foreign-objects-in.pdf", 1, 0, "/Rotate 180 inherited"},
    {"qpdf/page-inherit-mediabox.pdf", 2, 0, "media box and resources inherited"},
    {"pdfjs/calgray.pdf", 2, 0, "media box inherited"},
    {"pdfjs/bug1068432.pdf", 1, 0, "media box inherited, 200 x 50"},
    {"qpdf/form-xobjects-some-resources2.pdf", 1, 0, "resources inherited, forms"},
    {"pdfjs/issue4398.pdf", 1, 0, "resources inherited"},
};

// pdftoppm's renders of a file's listed pages; an empty render with the
// reason when it draws none.
struct TSourcePages {
    std::vector<TCorpusPage> pages;
    std::vector<vpltest::TRgbRaster> renders;
    std::vector<std::string> errors;
};

std::string CaseName(const TCorpusPage& P) {
    return "page " + std::to_string(P.page) + (P.options == 1 ? " crop box" : "") + " (" + P.what +
           ")";
}

std::string CaseStem(const fs::path& Rel, const TCorpusPage& P) {
    std::string S = Rel.string();
    for (char& C : S)
        if (C == '/' || C == '.') C = '_';
    return S + "-p" + std::to_string(P.page) + "-o" + std::to_string(P.options);
}

void CaptureCorpusPages() {
    if (vpltest::CorpusDir().empty()) {
        std::cout << "capture: corpus folder not found (set CORPUS_DIR); corpus pages not "
                     "captured\n";
        return;
    }
    vpltest::TempDir Dir;
    vpltest::CorpusSteps<TSourcePages> Steps;
    std::vector<std::string> Missing;
    for (const TCorpusPage& P : kCorpusPages) {
        const fs::path F = vpltest::CorpusDir() / P.file;
        if (!fs::exists(F)) {
            Missing.push_back(P.file);
            continue;
        }
        if (std::find(Steps.files.begin(), Steps.files.end(), F) == Steps.files.end())
            Steps.files.push_back(F);
    }
    // The peer's side: pdftoppm's render of each source page.
    Steps.peer = [&](const fs::path& File, std::string&) -> std::optional<TSourcePages> {
        TSourcePages View;
        const fs::path Rel = vpltest::CorpusRelative(File);
        for (const TCorpusPage& P : kCorpusPages) {
            if (Rel != P.file) continue;
            std::string Error;
            View.pages.push_back(P);
            View.renders.push_back(PageRender(File, P.page, P.options == 1,
                                              Dir / (CaseStem(Rel, P) + "-before"), &Error));
            View.errors.push_back(Error);
        }
        return View;
    };
    // Ours, in a child: one load and capture per page; the report names the
    // page drawn in each saved file, or why there is none.
    Steps.ours = [&](const fs::path& File, const TSourcePages& View, std::string& Report) {
        const fs::path Rel = vpltest::CorpusRelative(File);
        for (const TCorpusPage& P : View.pages) {
            TVelmoPDF L;
            std::string Why;
            int32_t Drawn = 0;
            if (!vpltest::LoadFile(L, File).Loaded())
                Why = "does not load";
            else
                Drawn = CaptureOntoNewPage(L, P.page, P.options, false, Why);
            const fs::path Out = Dir / (CaseStem(Rel, P) + ".pdf");
            if (Drawn != 0 && L.SaveToFile(FileSystemNameToWide(Out.string())) != 1) {
                Drawn = 0;
                Why = "SaveToFile failed";
            }
            Report += std::to_string(Drawn) + " " + vpltest::OneLine(Why, 200) + "\n";
        }
        return 0;
    };
    int Compared = 0, Similar = 0;
    Steps.compare = [&](const fs::path& File, const TSourcePages& View, const std::string& Report,
                        vpltest::CorpusFileCheck& Check) {
        const fs::path Rel = vpltest::CorpusRelative(File);
        std::istringstream Lines(Report);
        for (size_t I = 0; I < View.pages.size(); ++I) {
            const TCorpusPage& P = View.pages[I];
            std::string Line;
            std::getline(Lines, Line);
            if (View.renders[I].Empty()) {
                Check.Skip(CaseName(P) + ": the source page is not drawn: " + View.errors[I]);
                continue;
            }
            const int Drawn = std::atoi(Line.c_str());
            if (Drawn <= 0) {
                Check.Differ(Check.Rel() + " " + CaseName(P) + ": " +
                             Line.substr(std::min(Line.find(' ') + 1, Line.size())));
                continue;
            }
            std::string Error;
            const vpltest::TRgbRaster After =
                PageRender(Dir / (CaseStem(Rel, P) + ".pdf"), Drawn, false,
                           Dir / (CaseStem(Rel, P) + "-after"), &Error);
            ++Compared;
            const std::string Difference =
                After.Empty() ? Error : CaptureDifference(View.renders[I], After);
            if (Difference.empty())
                ++Similar;
            else
                Check.Differ(Check.Rel() + " " + CaseName(P) + ": " + Difference);
        }
    };
    Steps.timeoutSeconds = 60;
    const vpltest::CorpusResults Results = vpltest::CheckCorpusFiles(Steps);
    std::cout << "capture: " << Similar << " of " << Compared << " corpus pages similar";
    for (const std::string& M : Missing) std::cout << "; " << M << " is not in the corpus";
    std::cout << "\n" << Results.Listing();
    Results.ExpectNoFailures();
}

TEST(oracle, capture_normalize) {
    VPL_REQUIRE_TOOL("pdfinfo");
    VPL_REQUIRE_TOOL("pdftoppm");
    VPL_REQUIRE_TOOL("mutool");
    {
        SCOPED_TRACE("normalize");
        NormalizePages();
    }
    {
        SCOPED_TRACE("capture of pages made here");
        CaptureMadePages();
    }
    {
        SCOPED_TRACE("capture of corpus pages");
        CaptureCorpusPages();
    }
}
}  // namespace capture_normalize_oracle
}  // namespace velmo
