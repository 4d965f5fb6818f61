// Page normalization against the peers: pages of every rotation with an
// offset crop box, an annotation and a widget, normalized with each option.
// pdfinfo shows the five boxes at the origin and rotation 0, and pdftoppm
// draws each result like the original.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "api/VelmoPDF.h"
#include "platform/files/WideFile.h"
#include "tests/document/PdfBuilder.h"
#include "tests/support/RenderSupport.h"
#include "tests/support/TestSupport.h"

namespace velmo {
namespace {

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
        B.Obj(Page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 500 700] "
                    "/CropBox [10 20 410 620] /Rotate " + R + " /Contents " +
                        std::to_string(Page + 1) + " 0 R /Annots [" + std::to_string(Page + 2) +
                        " 0 R " + std::to_string(Page + 3) + " 0 R] >>");
        // Page 5: after "q ... Q Q" the rest still draws.
        const std::string Content =
            P == 4 ? "q 1 0 0 rg 20 30 50 50 re f Q Q " + Drawing : "q " + Drawing + "Q";
        B.Stream(Page + 1, "", Content);
        B.Obj(Page + 2, "<< /Type /Annot /Subtype /Square /Rect [60 80 360 230] /F 4 "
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
        if (std::string(Key) == "rot") P.rotation = int(V[0]);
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

TEST(oracle, normalize_pages) {
    VPL_REQUIRE_TOOL("pdfinfo");
    VPL_REQUIRE_TOOL("pdftoppm");
    VPL_REQUIRE_TOOL("mutool");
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
    vpltest::RunCommand({"mutool", "draw", "-r", "72", "-o", (Dir / "before5.png").string(),
                         Source.string(), "5"},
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
            const vpltest::TRgbRaster After =
                CropBoxRender(Result, P, Dir / ("after" + std::to_string(Options) + "-" + std::to_string(P)));
            const vpltest::TRenderComparison C = vpltest::CompareRenders(Before[P - 1], After);
            EXPECT_TRUE(C.similar) << vpltest::DescribeComparison(C);
        }
    }
}

}  // namespace
}  // namespace velmo
