// One library object drawing page after page: each page comes out as it
// does from an object that draws nothing else, whatever was drawn before
// it, at whatever size and resolution.
#include <gtest/gtest.h>
#include <velmopdf/VelmoPDF.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/api/EmbeddedFonts.h"
#include "tests/document/PdfBuilder.h"

namespace velmo {
namespace {

// Page 1 is dark all over with text; page 2 is the same size and blank,
// so a bitmap left as page 1 had it would show; page 3 is smaller and
// blank; page 4 has text only, in the font of page 1 at other sizes.
std::string FourPagePdf() {
    vpltest::PdfBuilder B;
    B.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    B.Obj(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 >>");
    const std::string Res = "/Resources << /Font << /F1 7 0 R >> >>";
    B.Obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 120] " + Res + " /Contents 8 0 R >>");
    B.Obj(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 120] /Contents 9 0 R >>");
    B.Obj(5, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 90 150] /Contents 9 0 R >>");
    B.Obj(6,
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 120] " + Res + " /Contents 10 0 R >>");
    B.Obj(7, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    B.Stream(8, "",
             "0.1 0.1 0.3 rg 0 0 200 120 re f 1 1 0 rg BT /F1 18 Tf 10 50 Td (Dark page) Tj ET");
    B.Stream(9, "", "");
    B.Stream(10, "", "BT /F1 18 Tf 10 50 Td (Dark page) Tj /F1 7 Tf 0 -20 Td (small) Tj ET");
    B.StartXRef(B.Table("/Root 1 0 R /Size 11"));
    return B.data;
}

struct TDraw {
    int32_t Page;
    double DPI;
    int32_t Format;
};

std::string Draw(TVelmoPDF& Lib, const TDraw& D) {
    TMemoryStream Out;
    if (Lib.RenderPageToStream(D.DPI, D.Page, D.Format, Out) == 0) return {};
    return Out.Bytes();
}

TEST(ConsecutivePages, EachPageAsDrawnAlone) {
    const std::string Pdf = FourPagePdf();
    const std::vector<TDraw> Sequence = {
        {1, 72, kRenderBMP},  {2, 72, kRenderBMP},  {3, 72, kRenderBMP}, {1, 72, kRenderBMP},
        {4, 72, kRenderBMP},  {1, 150, kRenderBMP}, {2, 72, kRenderBMP}, {2, 150, kRenderPNG},
        {4, 150, kRenderPNG}, {3, 200, kRenderBMP}, {1, 36, kRenderPNG}, {2, 36, kRenderBMP},
    };
    TVelmoPDF Lib;
    ASSERT_EQ(Lib.LoadFromString(Pdf, u""), 1);
    for (size_t I = 0; I < Sequence.size(); ++I) {
        const TDraw& D = Sequence[I];
        SCOPED_TRACE("draw " + std::to_string(I) + ": page " + std::to_string(D.Page) + " at " +
                     std::to_string(int(D.DPI)) + " dpi");
        TVelmoPDF Alone;
        ASSERT_EQ(Alone.LoadFromString(Pdf, u""), 1);
        const std::string Expected = Draw(Alone, D);
        ASSERT_FALSE(Expected.empty());
        EXPECT_TRUE(Draw(Lib, D) == Expected);
    }
}

// Three pages of a book set in one embedded TrueType font at two sizes:
// kerned words starting at every fraction of a point, so that one glyph at
// one size and sub-pixel phase falls on many places of every page. The
// masks of glyphs are kept for the document's later pages; a mask made
// from wherever a glyph happened to be drawn first differs by the rounding
// of the larger coordinates from one made elsewhere, a level of grey at a
// few edge pixels, and pages would then depend on which page came first.
std::string BookPdf() {
    vpltest::PdfBuilder B;
    B.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    B.Obj(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>");
    for (int P = 0; P < 3; ++P)
        B.Obj(3 + P, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font "
                     "<< /F1 6 0 R >> >> /Contents " +
                         std::to_string(7 + P) + " 0 R >>");
    vpltest::EmbeddedTrueType(B, 6, 10, 11);
    static const char* const kWords[] = {"Compilers", "trace", "hot", "loops;", "we",
                                         "record", "types", "and", "guard", "them."};
    uint32_t Seed = 12345;
    const auto Next = [&Seed](uint32_t N) {
        Seed = Seed * 1103515245u + 12345u;
        return (Seed >> 16) % N;
    };
    for (int P = 0; P < 3; ++P) {
        std::string Text;
        for (int L = 0; L < 60; ++L) {
            char Start[80];
            std::snprintf(Start, sizeof Start, "BT %.2f %.2f Td /F1 %s Tf [", 40 + Next(2000) / 100.0,
                          770 - 12.8 * L, L % 3 ? "10.5" : "9");
            Text += Start;
            // Words kerned as a typesetter kerns them: every word at its own
            // fraction of a pixel.
            for (int W = 0; W < 9; ++W)
                Text += "(" + std::string(kWords[Next(10)]) + " )" +
                        std::to_string(int(Next(21)) - 10);
            Text += "] TJ ET ";
        }
        B.Stream(7 + P, "", Text);
    }
    B.StartXRef(B.Table("/Root 1 0 R /Size 12"));
    return B.data;
}

TEST(ConsecutivePages, GlyphsKeptFromOtherPagesDrawAsOnTheirOwn) {
    const std::string Pdf = BookPdf();
    std::vector<std::string> Alone;
    for (int32_t P = 1; P <= 3; ++P) {
        TVelmoPDF Lib;
        ASSERT_EQ(Lib.LoadFromString(Pdf, u""), 1);
        Alone.push_back(Draw(Lib, {P, 72, kRenderBMP}));
        ASSERT_FALSE(Alone.back().empty());
    }
    for (const std::vector<int32_t>& Order : {std::vector<int32_t>{1, 2, 3}, {3, 2, 1}, {2, 3, 1}}) {
        TVelmoPDF Lib;
        ASSERT_EQ(Lib.LoadFromString(Pdf, u""), 1);
        for (int32_t P : Order) {
            SCOPED_TRACE("page " + std::to_string(P) + " of the order starting " +
                         std::to_string(Order.front()));
            EXPECT_TRUE(Draw(Lib, {P, 72, kRenderBMP}) == Alone[size_t(P - 1)]);
        }
    }
}

}  // namespace
}  // namespace velmo
