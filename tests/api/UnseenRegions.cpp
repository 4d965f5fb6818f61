#include <velmopdf/VelmoPDF.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/Unicode.h"
#include "tests/api/UnseenFaultClasses.h"
#include "tests/codecs/JBIG2Fixtures.h"
#include "tests/support/MiniJson.h"
#include "tests/support/QpdfJson.h"
#include "tests/support/RenderSupport.h"
#include "tests/support/TestSupport.h"

namespace vpltest::unseen {

namespace {

std::string Stream(const std::string& Keys, const std::string& Data) {
    return "<< " + Keys + " /Length " + std::to_string(Data.size()) + " >>\nstream\n" + Data +
           "\nendstream";
}

std::string Join(const std::vector<std::string>& Names) {
    std::string Out;
    for (const std::string& N : Names) Out += (Out.empty() ? "" : ", ") + ("\"" + N + "\"");
    return "[" + Out + "]";
}

// The full names of the fields qpdf lists against the titles of our field
// list, both sorted: "" when they are the same.
std::string FieldNamesAgreeWithQpdf(const std::filesystem::path& File) {
    const CommandResult R =
        RunCommand({"qpdf", "--json", "--json-key=acroform", File.string()}, 60);
    JsonValue J;
    const JsonValue* Fields = nullptr;
    if (R.exitCode != 0 || !ParseJson(R.out, J) || !J.Get("acroform") ||
        !(Fields = J.Get("acroform")->Get("fields")) || !Fields->IsArray())
        return "qpdf lists no fields: exit " + std::to_string(R.exitCode) + " " + R.err;
    std::vector<std::string> Theirs, Ours;
    for (const JsonValue& F : Fields->items) Theirs.push_back(F.Text("fullname"));
    velmo::TVelmoPDF Lib;
    if (Lib.LoadFromFile(File.u16string(), u"") != 1) return "our load failed";
    for (int32_t I = 1; I <= Lib.FormFieldCount(); ++I)
        Ours.push_back(velmo::WideToUTF8(Lib.GetFormFieldTitle(I)));
    std::sort(Theirs.begin(), Theirs.end());
    std::sort(Ours.begin(), Ours.end());
    if (Theirs == Ours) return "";
    return "field names: ours " + Join(Ours) + ", qpdf's " + Join(Theirs);
}

// A radio group "veg" that /Fields lists by its two widgets: each names the
// group through /Parent and has no /T of its own.
std::string WidgetsListedWithTheirParentPdf() {
    const std::string On =
        Stream("/Type /XObject /Subtype /Form /BBox [0 0 20 20]", "0 g 4 4 12 12 re f");
    const std::string Off =
        Stream("/Type /XObject /Subtype /Form /BBox [0 0 20 20]", "0 G 1 1 18 18 re S");
    const std::vector<std::string> Objects = {
        "<< /Fields [6 0 R 7 0 R] >>",                                                    // 5
        "<< /Type /Annot /Subtype /Widget /Parent 8 0 R /Rect [40 100 60 120] /P 3 0 R "  // 6
        "/AS /Carrot /AP << /N << /Carrot 9 0 R /Off 10 0 R >> >> >>",
        "<< /Type /Annot /Subtype /Widget /Parent 8 0 R /Rect [80 100 100 120] /P 3 0 R "  // 7
        "/AS /Off /AP << /N << /Leek 9 0 R /Off 10 0 R >> >> >>",
        "<< /FT /Btn /Ff 49152 /T (veg) /V /Carrot /Kids [6 0 R 7 0 R] >>",  // 8
        On,                                                                  // 9
        Off,                                                                 // 10
    };
    return OnePagePdf("/MediaBox [0 0 200 200] /Annots [6 0 R 7 0 R]", "", "", Objects,
                      "/AcroForm 5 0 R");
}

// A JBIG2 page of 200 x 100: a black band drawn as an immediate region,
// then a region kept for later whose coded data are cut to two bytes (no
// end marker), then a refinement of it drawn with XOR onto the page. The
// cut data run on into the refinement's segment, which is lost: the page
// shows the band alone, not the refinement of noise. (The band has few
// edges: the peer's scaling softens every edge of a 1-bit image.)
std::string CutRegionRefinedOntoThePagePdf() {
    using namespace jbig2test;
    const int W = 200, H = 100;
    static const int8_t AT[8] = {3, -1, -3, -1, 2, -2, -2, -2};
    TPicture Band(W, H), Kept(W, H);
    for (int Y = 20; Y < 80; ++Y)
        for (int X = 20; X < 180; ++X) Band.Set(X, Y, 1);
    for (int Y = 30; Y < 70; ++Y)
        for (int X = 30; X < 170; ++X) Kept.Set(X, Y, (X / 4) % 2);
    // Region information, flags, four AT pixels, then two bytes of data.
    const std::string Cut = GenericRegionData(Kept, 0, 0, 0, true, AT).substr(0, 17 + 1 + 8 + 2);
    std::string Refine = RegionInfo(W, H, 0, 0, 2);
    Refine.push_back(char(1));  // template 1
    Refine += std::string("\x00\x00", 2);
    const std::string Data = Segment(0, 48, {}, PageInfo(W, H)) +
                             Segment(1, 38, {}, GenericRegionData(Band, 0, 0, 0, true, AT)) +
                             Segment(2, 36, {}, Cut) + Segment(3, 42, {2}, Refine) +
                             Segment(4, 49, {}, "");
    return OnePagePdf("/MediaBox [0 0 200 100]", "/XObject << /Im 5 0 R >>",
                      "q 200 0 0 100 0 0 cm /Im Do Q",
                      {Stream("/Type /XObject /Subtype /Image /Width 200 /Height 100 "
                              "/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode",
                              Data)});
}

// A smile of 399 x 400 (two dots and a thick arc) drawn on a JBIG2 page the
// way an encoder's test files draw it: a region whose coded data are the
// end marker alone, then with XOR the region that turns what the fill
// decodes to into the smile; refined, a second such region is kept and the
// region drawn second refines it (MarkerOnlyRegionsSegments). Drawn 1:1.
std::string MarkerOnlyRegionsPdf(bool Refined) {
    jbig2test::TPicture Smile(399, 400);
    auto Disc = [&](int CX, int CY, int R) {
        for (int Y = CY - R; Y <= CY + R; ++Y)
            for (int X = CX - R; X <= CX + R; ++X)
                if ((X - CX) * (X - CX) + (Y - CY) * (Y - CY) <= R * R) Smile.Set(X, Y, 1);
    };
    Disc(70, 120, 12);
    Disc(70, 280, 12);
    for (int Y = 80; Y <= 320; Y += 2) {
        const int DY = Y - 200;
        Disc(230 + (14400 - DY * DY) / 160, Y, 11);
    }
    return OnePagePdf("/MediaBox [0 0 399 400]", "/XObject << /Im 5 0 R >>",
                      "q 399 0 0 400 0 0 cm /Im Do Q",
                      {Stream("/Type /XObject /Subtype /Image /Width 399 /Height 400 "
                              "/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode",
                              jbig2test::MarkerOnlyRegionsSegments(Smile, Refined) +
                                  jbig2test::Segment(4, 49, {}, ""))});
}

// A Japanese font that is not embedded, its text written in UTF-16 with
// ideographic spaces (CID 633) and spaces (CID 1) between kana: drawn with
// a substitute face, a space leaves no ink.
std::string NonEmbeddedJapaneseSpacesPdf() {
    const std::vector<std::string> Objects = {
        "<< /Type /Font /Subtype /Type0 /BaseFont /MS-Mincho /Encoding /UniJIS-UCS2-H "
        "/DescendantFonts [6 0 R] >>",  // 5
        "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /MS-Mincho /CIDSystemInfo "
        "<< /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> /FontDescriptor 7 0 R "
        "/DW 1000 /W [1 [500]] >>",  // 6
        "<< /Type /FontDescriptor /FontName /MS-Mincho /Flags 6 /FontBBox [0 -141 1000 859] "
        "/ItalicAngle 0 /Ascent 859 /Descent -141 /CapHeight 700 /StemV 80 >>",  // 7
    };
    return OnePagePdf("/MediaBox [0 0 200 100]", "/Font << /F1 5 0 R >>",
                      "BT /F1 50 Tf 5 55 Td <300030420020300030443000> Tj ET\n"
                      "BT /F1 50 Tf 5 8 Td <002030463000300030480020> Tj ET",
                      Objects);
}

}  // namespace

std::vector<TUnseenPage> RegionAndFieldPages() {
    std::vector<TUnseenPage> Pages;
    Pages.push_back({"widgets-listed-with-their-parent",
                     WidgetsListedWithTheirParentPdf(),
                     TJudge::Custom,
                     {},
                     FieldNamesAgreeWithQpdf});
    Pages.push_back({"cut JBIG2 region refined onto the page", CutRegionRefinedOntoThePagePdf(),
                     TJudge::Pdftoppm,
                     {},
                     {}});
    Pages.push_back({"JBIG2 regions of the end marker alone",
                     MarkerOnlyRegionsPdf(false),
                     TJudge::Both,
                     {},
                     {}});
    // mutool's decoder takes no region kept for later, and draws the page
    // black: pdftoppm judges.
    Pages.push_back({"JBIG2 regions of the end marker alone, refined",
                     MarkerOnlyRegionsPdf(true),
                     TJudge::Pdftoppm,
                     {},
                     {}});
    // mutool draws the kana with a face of its own: pdftoppm judges.
    Pages.push_back(
        {"non-embedded-japanese-spaces", NonEmbeddedJapaneseSpacesPdf(), TJudge::Pdftoppm, {}, {}});
    return Pages;
}

}  // namespace vpltest::unseen
