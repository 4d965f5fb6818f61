// One library object drawing page after page: each page comes out as it
// does from an object that draws nothing else, whatever was drawn before
// it, at whatever size and resolution.
#include <gtest/gtest.h>
#include <velmopdf/VelmoPDF.h>

#include <string>
#include <vector>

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

}  // namespace
}  // namespace velmo
