// One small page per class of wrong page met on real files, made here so
// that unit and peer tests draw the same bytes: page boxes without area,
// images of an unusable colour space, soft-mask transfers beyond 0 … 1,
// JPEG 2000 images whose opacity is in the codestream, standard fonts
// without programs and link borders without appearances. The image pages
// put their image at 50..150 on a blue ground.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "codecs/Jpeg2000Bitmap.h"
#include "platform/files/Stream.h"
#include "tests/support/RenderSupport.h"

namespace vpltest::faultclass {

inline std::string FixtureStream(const std::string& Keys, const std::string& Data) {
    return "<< " + Keys + " /Length " + std::to_string(Data.size()) + " >>\nstream\n" + Data +
           "\nendstream";
}

// A page whose boxes leave no area: BoxKeys are the page's box entries
// (for example a crop box outside the media box). A red square at 10..60.
inline std::string DegeneratePageBoxPdf(
    const std::string& BoxKeys = "/MediaBox [0 0 200 100] /CropBox [300 300 400 400]") {
    return vpltest::OnePagePdf(BoxKeys, "", "1 0 0 rg 10 10 50 50 re f");
}

// A 4 x 4 image of grey 0x80 samples in the colour space Space (an object
// text) over a blue ground, object 5; Extra become objects 6, ...
inline std::string InvalidImageColourSpacePdf(const std::string& Space = "/Foo",
                                              const std::vector<std::string>& Extra = {},
                                              int Components = 1) {
    std::vector<std::string> Objects = {
        FixtureStream("/Type /XObject /Subtype /Image /Width 4 /Height 4 /BitsPerComponent 8 "
                      "/ColorSpace " +
                          Space,
                      std::string(size_t(16 * Components), '\x80'))};
    Objects.insert(Objects.end(), Extra.begin(), Extra.end());
    return vpltest::OnePagePdf("/MediaBox [0 0 200 200]", "/XObject << /Im1 5 0 R >>",
                               "0 0 1 rg 0 0 200 200 re f q 100 0 0 100 50 50 cm /Im1 Do Q",
                               Objects);
}

// A red page under a luminosity soft mask whose group is grey 0.5 on the
// left half and white on the right, with the transfer Transfer (a function
// object text): 2x - 0.5 by default, which gives -0.5 at black and 1.5 at
// white.
inline std::string SoftMaskTransferOutOfRangePdf(
    const std::string& Transfer = "<< /FunctionType 2 /Domain [0 1] /C0 [-0.5] /C1 [1.5] /N 1 >>") {
    const std::string Group = FixtureStream(
        "/Type /XObject /Subtype /Form /BBox [0 0 200 200] "
        "/Group << /S /Transparency /CS /DeviceRGB >>",
        "0.25 g 0 0 100 200 re f 1 g 100 0 100 200 re f");
    return vpltest::OnePagePdf(
        "/MediaBox [0 0 200 200]",
        "/ExtGState << /M << /SMask << /S /Luminosity /G 5 0 R /TR " + Transfer + " >> >> >>",
        "/M gs 1 0 0 rg 0 0 200 200 re f", {Group});
}

// An 8 x 8 JPEG 2000 image, red, transparent on its left half and opaque on
// its right, made by the engine's own encoder (a JP2 file whose channel
// definition marks the fourth component as opacity).
inline std::string RgbaJp2() {
    velmo::TJpeg2000Bitmap B;
    B.SetSize(8, 8);
    B.SetPixelFormat(velmo::pf32bit);
    for (int Y = 0; Y < 8; ++Y) {
        uint8_t* P = B.ScanLine(Y);
        for (int X = 0; X < 8; ++X, P += 4) {
            P[0] = 0, P[1] = 0, P[2] = 255;
            P[3] = X < 4 ? 0 : 255;
        }
    }
    B.SetLosslessCompression(true);
    velmo::TMemoryStream S;
    B.SaveToStream(S);
    return S.Bytes();
}

// That image over a blue ground, with ImageKeys added to its dictionary
// (/SMaskInData 1, an /SMask, ...); Extra become objects 6, ...
inline std::string JpxCodestreamAlphaPdf(const std::string& ImageKeys = "",
                                         const std::vector<std::string>& Extra = {},
                                         const std::string& Jp2 = RgbaJp2()) {
    std::vector<std::string> Objects = {
        FixtureStream("/Type /XObject /Subtype /Image /Width 8 /Height 8 /BitsPerComponent 8 "
                      "/ColorSpace /DeviceRGB /Filter /JPXDecode " +
                          ImageKeys,
                      Jp2)};
    Objects.insert(Objects.end(), Extra.begin(), Extra.end());
    return vpltest::OnePagePdf("/MediaBox [0 0 200 200]", "/XObject << /Im1 5 0 R >>",
                               "0 0 1 rg 0 0 200 200 re f q 100 0 0 100 50 50 cm /Im1 Do Q",
                               Objects);
}


// Text in every standard font that a document names without embedding it,
// in its usual spellings: the fourteen standard names, the narrow and
// narrow-bold sans, and the common aliases with their style suffixes.
// Symbol and ZapfDingbats come without /Encoding (their own built-in
// encodings apply); the others use WinAnsiEncoding. The last three lines
// have a font descriptor without a program (ZapfDingbats, Symbol, Courier).
inline std::string StandardFontsWithoutPrograms() {
    const std::vector<std::string> Names = {
        "Times-Roman", "Times-Bold",        "Times-Italic",          "Times-BoldItalic",
        "Helvetica",   "Helvetica-Bold",    "Helvetica-Oblique",     "Helvetica-BoldOblique",
        "Courier",     "Courier-Bold",      "Courier-Oblique",       "Courier-BoldOblique",
        "Symbol",      "ZapfDingbats",      "Helvetica-Narrow",      "Helvetica-Narrow-Bold",
        "Arial,Bold",  "TimesNewRomanPSMT", "CourierNew,BoldItalic", "Arial-ItalicMT"};
    const std::vector<std::pair<std::string, int>> Described = {
        {"ZapfDingbats", 4}, {"Symbol", 4}, {"Courier", 33}};
    std::string Fonts, Content;
    std::vector<std::string> Objects;
    const size_t Count = Names.size() + Described.size();
    for (size_t I = 0; I < Count; ++I) {
        const std::string Tag = "/F" + std::to_string(I);
        const bool Plain = I < Names.size();
        const std::string& Name = Plain ? Names[I] : Described[I - Names.size()].first;
        const bool Symbolic = Name == "Symbol" || Name == "ZapfDingbats";
        std::string Descriptor;
        if (!Plain) {
            // Objects 5, 6, ... : the descriptors.
            Descriptor = " /FirstChar 32 /LastChar 126 /FontDescriptor " +
                         std::to_string(5 + Objects.size()) + " 0 R";
            Objects.push_back("<< /Type /FontDescriptor /FontName /" + Name + " /Flags " +
                              std::to_string(Described[I - Names.size()].second) +
                              " /FontBBox [0 -200 1000 900] /ItalicAngle 0 /Ascent 800 "
                              "/Descent -200 /CapHeight 700 /StemV 80 >>");
        }
        Fonts += Tag + " << /Type /Font /Subtype /Type1 /BaseFont /" + Name +
                 (Symbolic ? "" : " /Encoding /WinAnsiEncoding") + Descriptor + " >> ";
        Content += "BT " + Tag + " 14 Tf 10 " + std::to_string(436 - 18 * int(I)) +
                   " Td (Hxgb 0123 abcdefg) Tj ET\n";
    }
    return OnePagePdf("/MediaBox [0 0 300 460]", "/Font << " + Fonts + ">>", Content, Objects);
}

// Link annotations without appearance streams: the default border, a
// one-unit /Border (on whole and on half units), none ([0 0 0]), a
// coloured one, a dashed /Border, a /BS width and a dashed /BS.
inline std::string LinkBordersWithoutAppearances() {
    const std::vector<std::string> Links = {
        "/Rect [10 150 90 180]",
        "/Rect [100 150 190 180] /Border [0 0 1]",
        "/Rect [200 150 290 180] /Border [0 0 1] /C [1 0 0]",
        "/Rect [10 100 90 130] /Border [0 0 0] /C [0 0 1]",
        "/Rect [100 100 190 130] /C [0 0 1]",
        "/Rect [200.5 100.5 290.5 130.5] /Border [0 0 1] /C [0 1 0]",
        "/Rect [10 50 90 80] /Border [0 0 2 [3 2]] /C [1 0 0]",
        "/Rect [100 50 190 80] /BS << /W 1 >> /C [1 0 0]",
        "/Rect [200 50 290 80] /BS << /W 3 /S /D /D [4 2] >> /C [0 0 1]",
    };
    std::string Refs;
    std::vector<std::string> Objects;
    for (size_t I = 0; I < Links.size(); ++I) {
        Refs += std::to_string(5 + I) + " 0 R ";
        Objects.push_back("<< /Type /Annot /Subtype /Link " + Links[I] + " >>");
    }
    return OnePagePdf("/MediaBox [0 0 300 200] /Annots [" + Refs + "]", "", "", Objects);
}

// Square and circle annotations without appearance streams, on a page of
// 400 x 200: a thick red square, a blue square filled yellow, a dashed
// green square, a half-transparent filled square; a thick red circle, a
// blue-filled circle without /C (no stroke), a green-filled circle with
// /Border [0 0 0] (no stroke) and a dashed circle filled grey.
inline std::string SquaresAndCirclesWithoutAppearances() {
    const std::vector<std::string> Annots = {
        "/Subtype /Square /Rect [10 110 90 190] /C [1 0 0] /BS << /W 6 >>",
        "/Subtype /Square /Rect [110 110 190 190] /C [0 0 1] /IC [1 1 0] /Border [0 0 3]",
        "/Subtype /Square /Rect [210 110 290 190] /C [0 0.5 0] /BS << /W 4 /S /D /D [6 3] >>",
        "/Subtype /Square /Rect [310 110 390 190] /C [0 0 0] /IC [1 0 0] /BS << /W 2 >> /CA 0.5",
        "/Subtype /Circle /Rect [10 10 90 90] /C [1 0 0] /BS << /W 5 >>",
        "/Subtype /Circle /Rect [110 10 190 90] /IC [0 0 1]",
        "/Subtype /Circle /Rect [210 10 290 90] /C [0 0 0] /IC [0 1 0] /Border [0 0 0]",
        "/Subtype /Circle /Rect [310 20 390 80] /C [0 0 1] /IC [0.5 0.5 0.5] /BS << /W 3 /S /D /D [5 5] >>",
    };
    std::string Refs;
    std::vector<std::string> Objects;
    for (size_t I = 0; I < Annots.size(); ++I) {
        Refs += std::to_string(5 + I) + " 0 R ";
        Objects.push_back("<< /Type /Annot " + Annots[I] + " >>");
    }
    return OnePagePdf("/MediaBox [0 0 400 200] /Annots [" + Refs + "]", "", "", Objects);
}

// A one-page file (a red square on a blue band) whose cross-reference data
// is damaged while every object is intact. Kind "offsets": every row
// points 5 bytes off; "truncated": the file ends inside the table, its
// trailer lost.
inline std::string BrokenCrossReferencePdf(const std::string& Kind = "offsets") {
    std::string Pdf = OnePagePdf("/MediaBox [0 0 200 120]", "",
                                 "0 0 1 rg 0 80 200 20 re f 1 0 0 rg 50 20 60 50 re f");
    const size_t XRef = Pdf.find("\nxref\n");
    const size_t Trailer = Pdf.find("trailer", XRef);
    if (XRef == std::string::npos || Trailer == std::string::npos) return Pdf;
    if (Kind == "truncated") return Pdf.substr(0, XRef + 31);
    // Rows are "oooooooooo ggggg n": each in-use offset moves by 5.
    for (size_t At = Pdf.find(" n", XRef); At < Trailer; At = Pdf.find(" n", At + 2)) {
        const size_t Row = At - 16;
        const long long Offset = std::stoll(Pdf.substr(Row, 10)) + 5;
        char Digits[11];
        std::snprintf(Digits, sizeof Digits, "%010lld", Offset);
        Pdf.replace(Row, 10, Digits);
    }
    return Pdf;
}

}  // namespace vpltest::faultclass
