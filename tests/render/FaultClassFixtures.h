// One small page per class of wrong page met on real files, made here so
// that unit and peer tests draw the same bytes: page boxes without area,
// images of an unusable colour space, soft-mask transfers beyond 0 … 1,
// JPEG 2000 images whose opacity is in the codestream, standard fonts
// without programs and link borders without appearances. The image pages
// put their image at 50..150 on a blue ground.
#pragma once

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

// Blend modes in transparency groups, on a 400 x 600 page of 4 x 6 cells
// of 87 points (BlendCellOrigin gives a cell's lower-left corner). Cells 0
// to 15 draw the sixteen modes in order (BlendModeNames), cell 16
// Compatible: each a backdrop bar (0.2 0.4 0.8) over the cell's left 60
// points and a group square (0.9 0.5 0.2) over 20..87 x 10..77 drawn by
// that mode, so the square meets the bar at x 20..60 and the white page at
// 60..87. Cell 17 is a Darken group of light pink (1 0.8 0.8) over a dark
// blue bar (0 0 0.5). Cell 18 an isolated group: yellow at 20..50, then a
// cyan square at 20..87 multiplied (green over the yellow, cyan over the
// group's own transparent backdrop elsewhere). Cell 19 a knock-out group:
// red at 20..60, then half-transparent blue at 40..87 (over the bar at
// 40..60, not over the red). Cells 20 to 23 blend one square each
// directly by ExtGState (Multiply, Hue, Difference, Luminosity), the last
// two with /BM arrays whose first name is unknown.
inline const std::vector<std::string>& BlendModeNames() {
    static const std::vector<std::string> Names = {
        "Normal",     "Multiply",  "Screen",     "Overlay",    "Darken",     "Lighten",
        "ColorDodge", "ColorBurn", "HardLight",  "SoftLight",  "Difference", "Exclusion",
        "Hue",        "Saturation", "Color",     "Luminosity", "Compatible"};
    return Names;
}

inline void BlendCellOrigin(int Cell, int& X, int& Y) {
    X = 10 + 97 * (Cell % 4);
    Y = 600 - 97 * (Cell / 4 + 1);
}

inline std::string BlendModesInGroupsPdf() {
    const std::string Group = "/Type /XObject /Subtype /Form /BBox [0 0 87 87] ";
    const std::vector<std::string> Objects = {
        // 5: the square of cells 0 … 16.
        FixtureStream(Group + "/Group << /S /Transparency >>", "0.9 0.5 0.2 rg 20 10 67 67 re f"),
        // 6: the light square of the Darken cell.
        FixtureStream(Group + "/Group << /S /Transparency >>", "1 0.8 0.8 rg 20 10 67 67 re f"),
        // 7: the isolated group.
        FixtureStream(Group +
                          "/Group << /S /Transparency /I true >> "
                          "/Resources << /ExtGState << /M << /BM /Multiply >> >> >>",
                      "1 1 0 rg 20 10 30 67 re f /M gs 0 1 1 rg 20 10 67 67 re f"),
        // 8: the knock-out group.
        FixtureStream(Group +
                          "/Group << /S /Transparency /K true >> "
                          "/Resources << /ExtGState << /H << /ca 0.5 >> >> >>",
                      "1 0 0 rg 20 10 40 67 re f /H gs 0 0 1 rg 40 10 47 67 re f"),
    };
    std::string States, Content;
    const std::vector<std::string>& Names = BlendModeNames();
    for (size_t I = 0; I < Names.size(); ++I)
        States += "/B" + std::to_string(I) + " << /BM /" + Names[I] + " >> ";
    States += "/D1 << /BM [/NoSuchMode /Difference /Screen] >> /D2 << /BM [/Foo /Luminosity] >> ";
    auto Cell = [&](int Index, const std::string& Bar, const std::string& Draw) {
        int X, Y;
        BlendCellOrigin(Index, X, Y);
        Content += "q 1 0 0 1 " + std::to_string(X) + " " + std::to_string(Y) + " cm " + Bar +
                   " rg 0 0 60 87 re f " + Draw + " Q\n";
    };
    for (size_t I = 0; I < Names.size(); ++I)
        Cell(int(I), "0.2 0.4 0.8", "/B" + std::to_string(I) + " gs /Sq Do");
    Cell(17, "0 0 0.5", "/B4 gs /Lt Do");
    Cell(18, "0.2 0.4 0.8", "/Iso Do");
    Cell(19, "0.2 0.4 0.8", "/KO Do");
    const std::string Square = " 0.9 0.5 0.2 rg 20 10 67 67 re f";
    Cell(20, "0.2 0.4 0.8", "/B1 gs" + Square);
    Cell(21, "0.2 0.4 0.8", "/B12 gs" + Square);
    Cell(22, "0.2 0.4 0.8", "/D1 gs" + Square);
    Cell(23, "0.2 0.4 0.8", "/D2 gs" + Square);
    return OnePagePdf("/MediaBox [0 0 400 600]",
                      "/ExtGState << " + States +
                          ">> /XObject << /Sq 5 0 R /Lt 6 0 R /Iso 7 0 R /KO 8 0 R >>",
                      Content, Objects);
}

}  // namespace vpltest::faultclass
