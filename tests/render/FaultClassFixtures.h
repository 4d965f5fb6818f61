// One small page per class of wrong page met on real files, made here so
// that unit and peer tests draw the same bytes: page boxes without area,
// images of an unusable colour space, soft-mask transfers beyond 0 … 1,
// JPEG 2000 images whose opacity is in the codestream, standard fonts
// without programs, link borders without appearances, 1-bit scans drawn far
// smaller than their samples, small images under huge soft masks, embedded
// TrueType fonts whose programs and dictionaries disagree or whose tables
// are damaged, CID-to-GID maps that give glyph 0, widths given through
// references, soft masks lifted in a nested state, vertical text with
// character spacing, dashed strokes with butt caps, font programs under
// keys or font types that do not name them, programs with their own font
// matrix and encoding CMaps of mixed code lengths, tiling cells of two
// units over large areas or far from their pattern's origin and regions
// clipped by long paths. The image pages put their image at 50..150 on a
// blue ground.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "codecs/Jpeg2000Bitmap.h"
#include "core/Flate.h"
#include "platform/files/Stream.h"
#include "tests/codecs/JBIG2Fixtures.h"
#include "tests/fonts/CffWriter.h"
#include "tests/fonts/SfntWriter.h"
#include "tests/fonts/Type1CffFixtures.h"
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

// A red page under a luminosity soft mask whose group is grey LeftGrey on
// the left half and white on the right, with the transfer Transfer (a
// function object text): 2x - 0.5 by default, which gives -0.5 at black
// and 1.5 at white.
inline std::string SoftMaskTransferOutOfRangePdf(
    const std::string& Transfer = "<< /FunctionType 2 /Domain [0 1] /C0 [-0.5] /C1 [1.5] /N 1 >>",
    const std::string& LeftGrey = "0.25") {
    const std::string Group = FixtureStream(
        "/Type /XObject /Subtype /Form /BBox [0 0 200 200] "
        "/Group << /S /Transparency /CS /DeviceRGB >>",
        LeftGrey + " g 0 0 100 200 re f 1 g 100 0 100 200 re f");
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

// A fax-like scan: a 1-bit image of Width x Height samples (1 white) over a
// whole letter page, far more samples than device pixels at 72 DPI. It
// carries bands of 1-sample lines every 29 samples (vertical, then
// horizontal), lines of text-like marks (glyph cells of 1- and 2-sample
// strokes) and a thick bar. ImageMask draws the same bits as a stencil in
// black. Flate-compressed.
inline std::string FaxLikeOneBitBits(int Width, int Height) {
    const size_t RowBytes = size_t(Width + 7) / 8;
    std::string Bits(RowBytes * size_t(Height), '\xFF');
    auto Ink = [&](int X, int Y) {
        if (X < 0 || Y < 0 || X >= Width || Y >= Height) return;
        Bits[size_t(Y) * RowBytes + size_t(X / 8)] &= char(~(0x80 >> (X % 8)));
    };
    const double S = Width / 612.0;  // samples per point
    const auto P = [S](double Points) { return int(Points * S); };
    // Vertical hairlines, then horizontal ones.
    for (int Y = P(700); Y < P(760); ++Y)
        for (int X = P(36); X < P(576); X += 29) Ink(X, Y);
    for (int Y = P(620); Y < P(680); Y += 29)
        for (int X = P(36); X < P(576); ++X) Ink(X, Y);
    // Text-like lines: cells of 5 x 8 points with strokes chosen per cell.
    const int CellW = P(5), CellH = P(8);
    unsigned Seed = 12345;
    for (int Line = 0; Line < 20; ++Line) {
        const int Base = P(600) - Line * P(24);
        for (int X0 = P(36); X0 + CellW < P(576); X0 += CellW + P(1.5)) {
            Seed = Seed * 1103515245u + 12345u;
            const unsigned Shape = Seed >> 16;
            if ((Shape & 15) == 0) continue;  // a space
            const int Stroke = (Shape & 16) ? 2 : 1;
            for (int K = 0; K < Stroke; ++K) {
                if (Shape & 32)
                    for (int Y = 0; Y < CellH; ++Y) Ink(X0 + K, Base - Y);
                if (Shape & 64)
                    for (int Y = 0; Y < CellH; ++Y) Ink(X0 + CellW - 1 - K, Base - Y);
                if (Shape & 128)
                    for (int X = 0; X < CellW; ++X) Ink(X0 + X, Base - CellH + 1 + K);
                if (Shape & 256)
                    for (int X = 0; X < CellW; ++X) Ink(X0 + X, Base - CellH / 2 + K);
                if (Shape & 512)
                    for (int X = 0; X < CellW; ++X) Ink(X0 + X, Base - K);
                if (Shape & 1024)
                    for (int Y = 0; Y < CellH; ++Y) Ink(X0 + K + Y * (CellW - 1) / CellH, Base - Y);
            }
        }
    }
    // A thick bar.
    for (int Y = P(60); Y < P(80); ++Y)
        for (int X = P(36); X < P(576); ++X) Ink(X, Y);
    return Bits;
}

inline std::string FaxLikeOneBitPagePdf(int Width = 2550, int Height = 3300,
                                        bool ImageMask = false) {
    const std::string Data = velmo::FlateCompress(FaxLikeOneBitBits(Width, Height));
    const std::string Kind =
        ImageMask ? "/ImageMask true" : "/ColorSpace /DeviceGray /BitsPerComponent 1";
    return vpltest::OnePagePdf(
        "/MediaBox [0 0 612 792]", "/XObject << /Im1 5 0 R >>",
        "q 612 0 0 792 0 0 cm 0 g /Im1 Do Q",
        {FixtureStream("/Type /XObject /Subtype /Image /Width " + std::to_string(Width) +
                           " /Height " + std::to_string(Height) + " " + Kind +
                           " /Filter /FlateDecode",
                       Data)});
}

// A small red image (2 x 2) under a soft mask of MaskWidth x MaskHeight
// 8-bit samples, transparent on its left half and opaque on its right, drawn
// at 50..250 x 25..50 over a blue ground: the mask has far more samples than
// the 200 x 25 device pixels it covers.
inline std::string SmallImageHugeSoftMaskPdf(int MaskWidth = 20000, int MaskHeight = 2500) {
    std::string Row(size_t(MaskWidth), '\0');
    std::fill(Row.begin() + MaskWidth / 2, Row.end(), '\xFF');
    std::string Samples;
    Samples.reserve(Row.size() * size_t(MaskHeight));
    for (int Y = 0; Y < MaskHeight; ++Y) Samples += Row;
    const std::string Mask = FixtureStream(
        "/Type /XObject /Subtype /Image /Width " + std::to_string(MaskWidth) + " /Height " +
            std::to_string(MaskHeight) +
            " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode",
        velmo::FlateCompress(Samples));
    const std::string Image = FixtureStream(
        "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
        "/BitsPerComponent 8 /SMask 6 0 R",
        std::string("\xFF\0\0\xFF\0\0\xFF\0\0\xFF\0\0", 12));
    return vpltest::OnePagePdf("/MediaBox [0 0 300 100]", "/XObject << /Im1 5 0 R >>",
                               "0 0 1 rg 0 0 300 100 re f q 200 0 0 25 50 25 cm /Im1 Do Q",
                               {Image, Mask});
}

// One axial shading whose colours come from a PostScript function, painted
// by 2000 small fills: 1600 through ten patterns that name it with matrices
// of their own, 400 by sh within a clip. Page 200 x 200.
inline std::string ManyFillsOfOnePostScriptShadingPdf() {
    const std::string Function =
        FixtureStream("/FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1]",
                      "{ dup dup mul exch dup dup 0.5 lt { 2 mul } { 1 exch sub 2 mul } ifelse "
                      "exch 1 exch sub }");
    std::vector<std::string> Objects = {
        "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 40 0] /Extend [true true] "
        "/Function 6 0 R >>",
        Function};
    std::string Patterns;
    for (int I = 0; I < 10; ++I) {
        Patterns += "/P" + std::to_string(I) + " " + std::to_string(7 + I) + " 0 R ";
        Objects.push_back("<< /PatternType 2 /Shading 5 0 R /Matrix [" +
                          std::to_string(1 + I % 3) + " 0 0 1 " + std::to_string(I * 20) +
                          " 0] >>");
    }
    std::string Content = "/Pattern cs\n";
    for (int Y = 0; Y < 40; ++Y)
        for (int X = 0; X < 50; ++X) {
            const std::string Box = std::to_string(X * 4) + " " + std::to_string(Y * 5) + " 3 4 re";
            if (Y < 32)
                Content += "/P" + std::to_string((X + Y) % 10) + " scn " + Box + " f\n";
            else
                Content += "q " + Box + " W n /Sh sh Q\n";
        }
    return OnePagePdf("/MediaBox [0 0 200 200]",
                      "/Pattern << " + Patterns + ">> /Shading << /Sh 5 0 R >>", Content, Objects);
}

// Tiling patterns whose step is ten times their cell: a red cell with a
// blue centre every 100 x 80 units, drawn three times larger, fills the
// page (a whole fill and a thick stroke); a second one turned by 30
// degrees fills a band. Page 500 x 400.
inline std::string SparseTilingPatternPdf() {
    const std::string Cell = "1 0 0 rg 0 0 10 10 re f 0 0 1 rg 3 3 4 4 re f";
    const std::vector<std::string> Objects = {
        FixtureStream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 100 "
                      "/YStep 80 /Matrix [3 0 0 3 7 11] /Resources << >>",
                      Cell),
        FixtureStream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 100 "
                      "/YStep 90 /Matrix [2.598 1.5 -1.5 2.598 250 20] /Resources << >>",
                      Cell)};
    return OnePagePdf("/MediaBox [0 0 500 400]", "/Pattern << /A 5 0 R /B 6 0 R >>",
                      "/Pattern cs /A scn 0 0 500 250 re f /Pattern CS /A SCN 40 w "
                      "0 320 m 500 320 l S /B scn 250 0 250 400 re f",
                      Objects);
}

// Tiling patterns of a 2 x 2 cell over large areas: a blue dot fills the
// page, a red stripe and green and yellow bars turned by a quarter fill two
// rectangles, and 150 small rectangles choose one of the three anew each.
// Every edge lies on the pixel grid at 72 DPI, where the peers agree. Page
// 300 x 240.
inline std::string SmallTilingCellsOverLargeAreasPdf() {
    const std::string Keys =
        "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 2 2] "
        "/XStep 2 /YStep 2 /Resources << >> /Matrix ";
    const std::vector<std::string> Objects = {
        FixtureStream(Keys + "[1 0 0 1 0 0]", "0.1 0.2 0.6 rg 0 0 1 1 re f"),
        FixtureStream(Keys + "[1 0 0 1 0 0]", "0.7 0.1 0.1 rg 0 0 2 1 re f"),
        FixtureStream(Keys + "[0 1 -1 0 0 0]",
                      "0.1 0.5 0.1 rg 0 0 1 2 re f 0.9 0.8 0.1 rg 1 0 1 1 re f")};
    std::string Content =
        "/Pattern cs /A scn 0 0 300 240 re f /B scn 20 20 120 200 re f "
        "/C scn 160 20 120 200 re f\n";
    for (int I = 0; I < 150; ++I)
        Content += std::string("/") + char('A' + I % 3) + " scn " +
                   std::to_string(10 + I * 37 % 270) + " " + std::to_string(10 + I * 53 % 210) +
                   " 12 9 re f\n";
    return OnePagePdf("/MediaBox [0 0 300 240]", "/Pattern << /A 5 0 R /B 6 0 R /C 7 0 R >>",
                      Content, Objects);
}

// Tiling patterns whose pattern space starts tens of thousands of units
// from the page: a red and blue checker of a 4-unit cell, placed from
// (40000, -36000) on the left half, and turned by a quarter and doubled
// from (-52000, 61000) on the right. Page 200 x 200.
inline std::string TilingPatternsFarFromTheirOriginPdf() {
    const std::string Cell = "1 0 0 rg 0 0 2 2 re f 0 0 1 rg 2 2 2 2 re f";
    const std::string Keys =
        "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 4 4] /XStep 4 /YStep 4 "
        "/Resources << >> /Matrix ";
    const std::vector<std::string> Objects = {
        FixtureStream(Keys + "[1 0 0 1 40000 -36000]", Cell),
        FixtureStream(Keys + "[0 2 -2 0 -52000 61000]", Cell)};
    return OnePagePdf("/MediaBox [0 0 200 200]", "/Pattern << /A 5 0 R /B 6 0 R >>",
                      "/Pattern cs /A scn 0 0 100 200 re f /B scn 100 0 100 200 re f", Objects);
}

// Long paths: two polylines of 1,500 segments stroked, and two regions
// clipped by wavy closed paths of 2,000 segments, each holding 300 small
// filled rectangles. Page 300 x 240.
inline std::string LongClipPathsPdf() {
    std::string Content = "0.8 w 1 J 1 j\n";
    uint32_t K = 12345;
    for (int I = 0; I < 2; ++I) {
        double X = 40 + I * 200, Y = 60 + I * 100;
        Content += (I ? "0.6 0.2 0.1 RG " : "0.1 0.3 0.7 RG ") + std::to_string(X) + " " +
                   std::to_string(Y) + " m\n";
        for (int J = 0; J < 1500; ++J) {
            K = K * 1103515245u + 12345u;
            X = std::clamp(X + double(int(K >> 8 & 0xFF) % 21 - 10) * 0.6, 5.0, 295.0);
            Y = std::clamp(Y + double(int(K >> 16 & 0xFF) % 21 - 10) * 0.6, 5.0, 235.0);
            char Point[48];
            std::snprintf(Point, sizeof Point, "%.2f %.2f l\n", X, Y);
            Content += Point;
        }
        Content += "S\n";
    }
    for (int R = 0; R < 2; ++R) {
        const double CX = 80 + R * 140, CY = 120;
        Content += "q\n";
        for (int J = 0; J < 2000; ++J) {
            const double A = 2 * 3.14159265358979 * J / 2000;
            const double Rad = 1 + 0.12 * std::sin(17 * A + R) + 0.05 * std::sin(53 * A);
            char Point[48];
            std::snprintf(Point, sizeof Point, "%.2f %.2f %s\n", CX + 60 * Rad * std::cos(A),
                          CY + 95 * Rad * std::sin(A), J ? "l" : "m");
            Content += Point;
        }
        Content += "h W n\n";
        for (int J = 0; J < 300; ++J) {
            char Fill[96];
            std::snprintf(Fill, sizeof Fill, "%.3f %.3f %.3f rg %d %d 7 5 re f\n", (J % 7) / 7.0,
                          R / 2.0, (J % 5) / 5.0, int(CX) - 75 + J * 37 % 150,
                          int(CY) - 110 + J * 53 % 220);
            Content += Fill;
        }
        Content += "Q\n";
    }
    return OnePagePdf("/MediaBox [0 0 300 240]", "", Content);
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
        // Room for any long long; the row keeps its ten digits.
        char Digits[24];
        std::snprintf(Digits, sizeof Digits, "%010lld", Offset);
        Pdf.replace(Row, 10, Digits, 10);
    }
    return Pdf;
}

// A TrueType program of four glyphs, 1000 units per em and every advance
// 1000 (so that an advance taken from the program shows), each starting at
// x 0 as its side bearing says: 0 empty, 1 a square of 400, 2 a triangle
// 400 wide and 600 high, 3 a bar 100 wide and 700 high. Cmaps: its cmap
// subtables (none: no cmap table at all).
inline std::string TinyTrueType(const std::vector<velmo::test::TCmapSubtable>& Cmaps = {}) {
    velmo::test::TTestFont F;
    F.Glyphs = {
        "",
        velmo::test::SimpleGlyph({{{0, 0}, {400, 0}, {400, 400}, {0, 400}}}),
        velmo::test::SimpleGlyph({{{0, 0}, {400, 0}, {200, 600}}}),
        velmo::test::SimpleGlyph({{{0, 0}, {100, 0}, {100, 700}, {0, 700}}}),
    };
    F.Advances = {1000, 1000, 1000, 1000};
    F.Cmaps = Cmaps;
    return F.Build();
}

// An encoding CMap of one-byte codes whose CIDs are given as cidchar
// lines ("<41> 10"); Name is the name its text gives itself.
inline std::string OneByteCMapText(const std::string& Name, const std::vector<std::string>& Chars) {
    std::string T = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                    "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> def\n"
                    "/CMapName /" +
                    Name +
                    " def\n/CMapType 1 def\n1 begincodespacerange\n<00> <FF>\nendcodespacerange\n" +
                    std::to_string(Chars.size()) + " begincidchar\n";
    for (const std::string& C : Chars) T += C + "\n";
    return T + "endcidchar\nendcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

// CID-keyed TrueType fonts whose encoding is a CMap embedded in the
// document, with a CID-to-GID map stream and /W widths (600, 1000 and 400
// for CIDs 10 to 12, whose glyphs are the square, the triangle and the
// bar). /F1's CMap stream has no /CMapName of its own (only its text names
// it) and maps A B C to CIDs 10 11 12; /F2's names itself the same in its
// dictionary but maps A B C to CIDs 12 11 10. Both lines show "ABCAB" at
// size 40.
inline std::string CidTrueTypeCustomCMapPdf() {
    std::string CidToGid(13 * 2, '\0');
    CidToGid[21] = 1, CidToGid[23] = 2, CidToGid[25] = 3;
    auto Type0 = [](int CMap) {
        return "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Tiny /Encoding " +
               std::to_string(CMap) + " 0 R /DescendantFonts [7 0 R] >>";
    };
    const std::vector<std::string> Objects = {
        Type0(6),  // 5
        FixtureStream("", OneByteCMapText("Tiny-Custom", {"<41> 10", "<42> 11", "<43> 12"})),  // 6
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+Tiny /CIDSystemInfo "  // 7
        "<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 8 0 R "
        "/DW 1000 /W [10 [600 1000 400]] /CIDToGIDMap 9 0 R >>",
        "<< /Type /FontDescriptor /FontName /ABCDEF+Tiny /Flags 4 /FontBBox [0 0 1000 1000] "  // 8
        "/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 10 0 R >>",
        FixtureStream("", CidToGid),                  // 9
        FixtureStream("", TinyTrueType()),            // 10
        Type0(12),                                    // 11
        FixtureStream("/Type /CMap /CMapName /Tiny-Custom",  // 12
                      OneByteCMapText("Tiny-Custom", {"<41> 12", "<42> 11", "<43> 10"})),
    };
    return vpltest::OnePagePdf("/MediaBox [0 0 200 160]", "/Font << /F1 5 0 R /F2 11 0 R >>",
                               "BT /F1 40 Tf 10 100 Td (ABCAB) Tj ET\n"
                               "BT /F2 40 Tf 10 30 Td (ABCAB) Tj ET\n",
                               Objects);
}

// Simple TrueType fonts whose program and dictionary disagree, each line
// at size 40 drawing the square, triangle and bar of TinyTrueType with
// /Widths 600, 1000 and 400:
// 1. a non-symbolic font under WinAnsiEncoding whose program maps only
//    (3,0) codes F041 to F043, shown as (ABC);
// 2. a symbolic font shown as codes 1 to 3: its /Differences name them A,
//    B and C, which its program maps only as (3,1) characters; or, with
//    NoCmap, without /Encoding over a program that has no cmap table (the
//    peers draw nothing for that one);
// 3. a font whose /Widths come without /LastChar, under a resource name of
//    200 bytes, shown as (ABCAB);
// 4. the same font with horizontal scaling 50 and a TJ adjustment of -1000
//    between A and B, then C.
inline std::string EmbeddedTrueTypeProgramFaultsPdf(bool NoCmap = false) {
    using velmo::test::CmapFormat4;
    const std::string LongName(200, 'L');
    auto Font = [](int Flags, const std::string& Keys, int File) {
        return "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Tiny " + Keys +
               " /FontDescriptor << /Type /FontDescriptor /FontName /ABCDEF+Tiny /Flags " +
               std::to_string(Flags) +
               " /FontBBox [0 0 1000 1000] /ItalicAngle 0 /Ascent 800 /Descent -200 "
               "/CapHeight 700 /StemV 80 /FontFile2 " +
               std::to_string(File) + " 0 R >> >>";
    };
    const std::vector<std::string> Objects = {
        Font(32, "/Encoding /WinAnsiEncoding /FirstChar 65 /LastChar 67 /Widths [600 1000 400]",
             8),                                                                          // 5
        Font(4,
             std::string(NoCmap ? "" : "/Encoding << /Differences [1 /A /B /C] >> ") +
                 "/FirstChar 1 /LastChar 3 /Widths [600 1000 400]",
             NoCmap ? 9 : 10),  // 6
        Font(32, "/Encoding /WinAnsiEncoding /FirstChar 65 /Widths [600 1000 400]", 10),  // 7
        FixtureStream("", TinyTrueType({{3, 0, CmapFormat4({{0xF041, 1}, {0xF042, 2}, {0xF043, 3}})}})),
        FixtureStream("", TinyTrueType()),  // 9
        FixtureStream("", TinyTrueType({{3, 1, CmapFormat4({{0x41, 1}, {0x42, 2}, {0x43, 3}})}})),
    };
    return vpltest::OnePagePdf(
        "/MediaBox [0 0 200 260]", "/Font << /F1 5 0 R /F2 6 0 R /" + LongName + " 7 0 R >>",
        std::string("BT /F1 40 Tf 10 200 Td (ABC) Tj ET\n") +
            "BT /F2 40 Tf 10 140 Td <010203> Tj ET\nBT /" + LongName +
            " 40 Tf 10 80 Td (ABCAB) Tj ET\nBT /" + LongName +
            " 40 Tf 50 Tz 10 20 Td [(A) -1000 (B)] TJ (C) Tj ET\n",
        Objects);
}

// The glyphs of TinyTrueType, but with a .notdef of its own (a hollow box
// 500 wide and 700 high, so that a code drawn as .notdef shows), in a
// program whose cmap table comes last; with Cut, the data ends Cut bytes
// into that table (its directory entry still claims the whole table).
inline std::string TinyTrueTypeCmapLast(const std::vector<velmo::test::TCmapSubtable>& Cmaps,
                                        size_t Cut = std::string::npos) {
    using velmo::test::SimpleGlyph;
    const std::vector<std::string> Glyphs = {
        SimpleGlyph({{{0, 0}, {500, 0}, {500, 700}, {0, 700}},
                     {{50, 50}, {50, 650}, {450, 650}, {450, 50}}}),
        SimpleGlyph({{{0, 0}, {400, 0}, {400, 400}, {0, 400}}}),
        SimpleGlyph({{{0, 0}, {400, 0}, {200, 600}}}),
        SimpleGlyph({{{0, 0}, {100, 0}, {100, 700}, {0, 700}}}),
    };
    velmo::test::TSfntWriter W;
    auto [Glyf, Loca] = velmo::test::GlyfLoca(Glyphs);
    W.AddTable("head", velmo::test::HeadTable(1000));
    W.AddTable("maxp", velmo::test::MaxpTable(4));
    W.AddTable("loca", Loca);
    W.AddTable("glyf", Glyf);
    W.AddTable("hhea", velmo::test::HheaTable(4));
    W.AddTable("hmtx", velmo::test::HmtxTable({1000, 1000, 1000, 1000}));
    const std::string Table = velmo::test::CmapTable(Cmaps);
    W.AddTable("cmap", Table);
    std::string Font = W.Build();
    if (Cut < Table.size()) Font.resize(Font.size() - (Table.size() + 3) / 4 * 4 + Cut);
    return Font;
}

// Embedded TrueType programs whose tables are damaged, each line at size 40
// drawing the square, triangle and bar of TinyTrueTypeCmapLast with /Widths
// 600, 1000 and 400 (codes 1 to 3 and 65 to 67):
// 1. a symbolic font shown as <414243> whose (3,0) subtable maps F041 to
//    F043 through its glyph-index array, which the subtable's length leaves
//    out;
// 2. a non-symbolic font under WinAnsiEncoding shown as (ABC) whose (3,1)
//    subtable maps 41 to 43 in the same way;
// 3. line 2's program in a Flate stream whose Adler-32 check value is wrong;
// 4. line 2's program in a Flate stream that ends before its check value;
// 5. a symbolic font shown as <414243> whose (3,0) subtable maps F041 to
//    F043, the data ending inside the closing segment's idRangeOffset word;
// 6. a symbolic font shown as <010203> whose data ends three bytes into its
//    only subtable (glyphs by code).
inline std::string EmbeddedTrueTypeDamagedTablesPdf() {
    using velmo::test::CmapFormat4;
    using velmo::test::CmapFormat4Ranged;
    std::string Zeros;  // codes 4 to 64
    for (int I = 4; I < 65; ++I) Zeros += " 0";
    auto Font = [&Zeros](int Flags, const std::string& Keys, int File) {
        return "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Tiny " + Keys +
               " /FirstChar 1 /LastChar 67 /Widths [600 1000 400" + Zeros +
               " 600 1000 400] /FontDescriptor << /Type /FontDescriptor /FontName /ABCDEF+Tiny "
               "/Flags " +
               std::to_string(Flags) +
               " /FontBBox [0 0 1000 1000] /ItalicAngle 0 /Ascent 800 /Descent -200 "
               "/CapHeight 700 /StemV 80 /FontFile2 " +
               std::to_string(File) + " 0 R >> >>";
    };
    // The length word of a subtable set to its header and segment arrays
    // alone (two segments: 16 + 8 x 2 bytes).
    auto ArrayLeftOut = [](std::string Subtable) {
        return Subtable.replace(2, 2, velmo::test::BE16(32));
    };
    const std::string Ranged = TinyTrueTypeCmapLast(
        {{3, 0, ArrayLeftOut(CmapFormat4Ranged({{0xF041, 1}, {0xF042, 2}, {0xF043, 3}}))}});
    const std::string Unicode = TinyTrueTypeCmapLast(
        {{3, 1, ArrayLeftOut(CmapFormat4Ranged({{0x41, 1}, {0x42, 2}, {0x43, 3}}))}});
    const std::string Flated = velmo::FlateCompress(Unicode);
    std::string BadCheck = Flated;
    BadCheck.back() = char(BadCheck.back() ^ 0x5A);
    // After the cmap header and its record: the subtable's 14-byte header,
    // two end codes, the pad word and two words each of start codes, deltas
    // and range offsets, of which the cut keeps one byte of the last.
    const velmo::test::TCmapSubtable Symbols{3, 0,
                                             CmapFormat4({{0xF041, 1}, {0xF042, 2}, {0xF043, 3}})};
    const std::vector<std::string> Objects = {
        Font(4, "", 11),                                                                     // 5
        Font(32, "/Encoding /WinAnsiEncoding", 12),                                          // 6
        Font(32, "/Encoding /WinAnsiEncoding", 13),                                          // 7
        Font(32, "/Encoding /WinAnsiEncoding", 14),                                          // 8
        Font(4, "", 15),                                                                     // 9
        Font(4, "", 16),                                                                     // 10
        FixtureStream("", Ranged),                                                           // 11
        FixtureStream("", Unicode),                                                          // 12
        FixtureStream("/Filter /FlateDecode", BadCheck),                                     // 13
        FixtureStream("/Filter /FlateDecode", Flated.substr(0, Flated.size() - 4)),          // 14
        FixtureStream("", TinyTrueTypeCmapLast({Symbols}, 4 + 8 + 14 + 4 + 2 + 4 + 4 + 3)),  // 15
        FixtureStream("", TinyTrueTypeCmapLast({Symbols}, 4 + 8 + 3)),                       // 16
    };
    return vpltest::OnePagePdf(
        "/MediaBox [0 0 200 380]",
        "/Font << /F1 5 0 R /F2 6 0 R /F3 7 0 R /F4 8 0 R /F5 9 0 R /F6 10 0 R >>",
        "BT /F1 40 Tf 10 320 Td <414243> Tj ET\nBT /F2 40 Tf 10 260 Td (ABC) Tj ET\n"
        "BT /F3 40 Tf 10 200 Td (ABC) Tj ET\nBT /F4 40 Tf 10 140 Td (ABC) Tj ET\n"
        "BT /F5 40 Tf 10 80 Td <414243> Tj ET\nBT /F6 40 Tf 10 20 Td <010203> Tj ET\n",
        Objects);
}

// A Type0 font over Identity-H whose CIDFontType2 program is
// TinyTrueTypeCmapLast (its .notdef a hollow box; a (3,1) subtable maps A B
// C to the square, triangle and bar) and whose /CIDToGIDMap stream maps CID
// 1 to the square, CID 2 to glyph 0 and ends before CID 3. At size 40 with
// every width 1000, <00010002000200020003> draws the square, three
// .notdef boxes where the program has no glyph for CID 2 (none of them the
// triangle, glyph 2) and, for CID 3 past the map, glyph 3, the bar.
inline std::string CidToGidMapGlyphZeroPdf() {
    const std::string Map = std::string("\0\0\0\1\0\0", 6);
    const std::vector<std::string> Objects = {
        "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Tiny /Encoding /Identity-H "  // 5
        "/DescendantFonts [6 0 R] /ToUnicode 9 0 R >>",
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+Tiny /CIDSystemInfo "  // 6
        "<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 7 0 R "
        "/DW 1000 /CIDToGIDMap 8 0 R >>",
        "<< /Type /FontDescriptor /FontName /ABCDEF+Tiny /Flags 4 /FontBBox [0 0 1000 1000] "  // 7
        "/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 10 0 R >>",
        FixtureStream("", Map),  // 8
        FixtureStream("",        // 9
                      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                      "/CMapName /Tiny-UCS def\n1 begincodespacerange\n<0000> <FFFF>\n"
                      "endcodespacerange\n1 beginbfrange\n<0001> <0003> <0041>\nendbfrange\n"
                      "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n"),
        FixtureStream(
            "", TinyTrueTypeCmapLast(
                    {{3, 1, velmo::test::CmapFormat4({{0x41, 1}, {0x42, 2}, {0x43, 3}})}})),  // 10
    };
    return vpltest::OnePagePdf("/MediaBox [0 0 220 80]", "/Font << /F1 5 0 R >>",
                               "BT /F1 40 Tf 10 20 Td <00010002000200020003> Tj ET\n", Objects);
}

// Fonts whose widths sit in objects of their own, at size 30 over the
// square, triangle and bar of TinyTrueType (glyphs 1 to 3 of CIDs 1 to 3,
// and of codes 1 to 3 through a (3,0) subtable), whose widths are 450, 450
// and 150 (a width lost to
// a reference would be 1000, or 0):
// 1. a CIDFontType2 with /DW 10 0 R (1000) and /W [1 [450 11 0 R 150]];
// 2. a CIDFontType2 with /DW 1000 and /W 12 0 R, an array
//    [1 2 11 0 R 3 13 0 R] whose second item list is an object of its own
//    holding a reference ([14 0 R], 150);
// 3. a simple symbolic TrueType font with /Widths 15 0 R, [450 11 0 R 150].
// Each line shows its three glyphs three times.
inline std::string IndirectWidthsPdf() {
    auto Cid = [](const std::string& Widths) {
        return "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Tiny /Encoding /Identity-H "
               "/DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+Tiny "
               "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
               "/FontDescriptor 8 0 R /CIDToGIDMap /Identity " +
               Widths + " >>] >>";
    };
    const std::vector<std::string> Objects = {
        Cid("/DW 10 0 R /W [1 [450 11 0 R 150]]"),  // 5
        Cid("/DW 1000 /W 12 0 R"),                  // 6
        "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Tiny /FirstChar 1 /LastChar 3 "
        "/Widths 15 0 R /FontDescriptor 8 0 R >>",  // 7
        "<< /Type /FontDescriptor /FontName /ABCDEF+Tiny /Flags 4 /FontBBox [0 0 1000 1000] "
        "/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 9 0 R >>",
        FixtureStream(
            "",
            TinyTrueType(
                {{3, 0, velmo::test::CmapFormat4({{0xF001, 1}, {0xF002, 2}, {0xF003, 3}})}})),  // 9
        "1000",                   // 10
        "450",                    // 11
        "[1 2 11 0 R 3 13 0 R]",  // 12
        "[14 0 R]",               // 13
        "150",                    // 14
        "[450 11 0 R 150]",       // 15
    };
    const std::string Cids = "<000100020003000100020003000100020003>";
    return vpltest::OnePagePdf(
        "/MediaBox [0 0 240 140]", "/Font << /F1 5 0 R /F2 6 0 R /F3 7 0 R >>",
        "BT /F1 30 Tf 10 100 Td " + Cids + " Tj ET\nBT /F2 30 Tf 10 55 Td " + Cids +
            " Tj ET\nBT /F3 30 Tf 10 10 Td <010203010203010203> Tj ET\n",
        Objects);
}

// The square, triangle and bar of TinyTrueType as charstring text in an em
// of Em units, each advancing by a whole em: Type 1 (hsbw, closepath) or
// Type 2 (the advance as the first move's extra operand). .notdef first,
// empty.
inline std::vector<std::string> TinyCharstrings(int Em, bool Type1) {
    auto U = [Em](int V) {
        const int A = (std::abs(V) * Em + 500) / 1000;
        return std::to_string(V < 0 ? -A : A);
    };
    const std::vector<std::string> Steps = {
        U(400) + " 0 rlineto 0 " + U(400) + " rlineto " + U(-400) + " 0 rlineto",
        U(400) + " 0 rlineto " + U(-200) + " " + U(600) + " rlineto",
        U(100) + " 0 rlineto 0 " + U(700) + " rlineto " + U(-100) + " 0 rlineto",
    };
    const std::string E = std::to_string(Em);
    std::vector<std::string> Out = {Type1 ? "0 " + E + " hsbw endchar" : "endchar"};
    for (const std::string& S : Steps)
        Out.push_back(Type1 ? "0 " + E + " hsbw 0 0 rmoveto " + S + " closepath endchar"
                            : E + " 0 0 rmoveto " + S + " endchar");
    return Out;
}

// A Type 1 program of the glyphs of TinyCharstrings named A, B and C (and
// .notdef), in an em of Em units under that FontMatrix; the data of a
// /FontFile stream (binary encrypted part) and its stream keys.
inline std::pair<std::string, std::string> TinyType1FontFile(int Em,
                                                             const std::string& FontMatrix) {
    const std::vector<std::string> C = TinyCharstrings(Em, true);
    const velmo::test::TFontFileStream S = velmo::test::MakeFontFileStream(
        velmo::test::MakeType1Program({{".notdef", C[0]}, {"A", C[1]}, {"B", C[2]}, {"C", C[3]}},
                                      velmo::test::StandardSubrs(), FontMatrix),
        false);
    return {S.Data, "/Length1 " + std::to_string(S.Length1) + " /Length2 " +
                        std::to_string(S.Length2) + " /Length3 " + std::to_string(S.Length3)};
}

// The same glyphs as a bare CFF program: name-keyed (A, B, C) under the
// Top DICT's FontMatrix, or, with FDMatrix given, CID-keyed (CIDs 1 to 3)
// with one Font DICT of that FontMatrix ("-" for none).
inline std::string TinyCff(int Em, const std::string& FontMatrix,
                           const std::string& FDMatrix = "") {
    velmo::test::TCffProgram P;
    P.CharStrings = TinyCharstrings(Em, false);
    P.Names = {"A", "B", "C"};
    P.FontMatrix = FontMatrix;
    if (!FDMatrix.empty()) {
        P.Cid = true;
        P.Cids = {1, 2, 3};
        P.FDMatrices = {FDMatrix == "-" ? "" : FDMatrix};
    }
    return P.Build();
}

inline std::string CidFontFixture(const std::string& Subtype, const std::string& Keys,
                                  int Descriptor) {
    return "<< /Type /Font /Subtype /" + Subtype +
           " /BaseFont /ABCDEF+Tiny /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
           "/Supplement 0 >> /FontDescriptor " +
           std::to_string(Descriptor) + " 0 R /DW 1000 " + Keys + " >>";
}

inline std::string TinyDescriptor(const std::string& FileKey, int File) {
    return "<< /Type /FontDescriptor /FontName /ABCDEF+Tiny /Flags 4 /FontBBox [0 0 1000 1000] "
           "/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /" +
           FileKey + " " + std::to_string(File) + " 0 R >>";
}

inline std::string Type0Fixture(const std::string& Encoding, int Descendant) {
    return "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Tiny /Encoding " + Encoding +
           " /DescendantFonts [" + std::to_string(Descendant) + " 0 R] >>";
}

// Composite fonts (/Identity-H) whose CIDFontType0 descriptor carries a
// Type 1 program under /FontFile, its glyphs reached by CID as glyph index,
// counted with .notdef first as other readers count them. The programs
// hold the square (A), triangle (B) and bar (C) with /W 600, 1000 and 400
// for CIDs 1 to 3, and a .notdef drawn as a frame, which no CID shown
// reaches: /F1's program is a font stream with its three lengths, its
// CharStrings in the order A B C .notdef (so CIDs 1 2 3 are B C A); /F2's
// is in PFB segments in the order A B .notdef C (CIDs 1 2 3 are B A C).
// Both lines show CIDs 1 2 3 3 1 at size 40.
inline std::string CidType0Type1ProgramPdf() {
    const std::vector<std::string> C = TinyCharstrings(1000, true);
    const std::string Box =
        "0 1000 hsbw 0 0 rmoveto 500 0 rlineto 0 700 rlineto -500 0 rlineto closepath 50 50 "
        "rmoveto 0 600 rlineto 400 0 rlineto 0 -600 rlineto closepath endchar";
    const velmo::test::TFontFileStream S = velmo::test::MakeFontFileStream(
        velmo::test::MakeType1Program({{"A", C[1]}, {"B", C[2]}, {"C", C[3]}, {".notdef", Box}},
                                      velmo::test::StandardSubrs()),
        false);
    const std::string Lengths = "/Length1 " + std::to_string(S.Length1) + " /Length2 " +
                                std::to_string(S.Length2) + " /Length3 " +
                                std::to_string(S.Length3);
    const std::string Pfb = velmo::test::MakePfb(velmo::test::MakeType1Program(
        {{"A", C[1]}, {"B", C[2]}, {".notdef", Box}, {"C", C[3]}}, velmo::test::StandardSubrs()));
    const std::string W = "/W [1 [600 1000 400]]";
    const std::vector<std::string> Objects = {
        Type0Fixture("/Identity-H", 6),         // 5
        CidFontFixture("CIDFontType0", W, 7),   // 6
        TinyDescriptor("FontFile", 8),          // 7
        FixtureStream(Lengths, S.Data),         // 8
        Type0Fixture("/Identity-H", 10),        // 9
        CidFontFixture("CIDFontType0", W, 11),  // 10
        TinyDescriptor("FontFile", 12),         // 11
        FixtureStream("", Pfb),                 // 12
    };
    return vpltest::OnePagePdf("/MediaBox [0 0 200 160]", "/Font << /F1 5 0 R /F2 9 0 R >>",
                               "BT /F1 40 Tf 10 100 Td <00010002000300030001> Tj ET\n"
                               "BT /F2 40 Tf 10 30 Td <00010002000300030001> Tj ET\n",
                               Objects);
}

// CID-keyed TrueType fonts (/Identity-H) whose /FontFile2 holds CFF
// outlines in an em of 2048 units (FontMatrix 1/2048) and advances of a
// whole em, with /W 600, 1000 and 400 for the square, triangle and bar:
// /F1 an OpenType font with a CID-to-GID map stream taking CIDs 10 to 12 to
// glyphs 1 to 3, shown as CIDs 10 11 12 10; /F2 a bare CFF program with
// /CIDToGIDMap /Identity, shown as CIDs 1 2 3 1. Size 40.
inline std::string CidTrueTypeCffOutlinesPdf() {
    const std::string M = "0.00048828125 0 0 0.00048828125 0 0";
    const std::string Cff = TinyCff(2048, M);
    std::string CidToGid(13 * 2, '\0');
    CidToGid[21] = 1, CidToGid[23] = 2, CidToGid[25] = 3;
    const std::vector<std::string> Objects = {
        Type0Fixture("/Identity-H", 6),                                                  // 5
        CidFontFixture("CIDFontType2", "/W [10 [600 1000 400]] /CIDToGIDMap 8 0 R", 7),  // 6
        TinyDescriptor("FontFile2", 9),                                                  // 7
        FixtureStream("", CidToGid),                                                     // 8
        FixtureStream("", velmo::test::OpenTypeCff(Cff, 2048, {0, 2048, 2048, 2048})),   // 9
        Type0Fixture("/Identity-H", 11),                                                 // 10
        CidFontFixture("CIDFontType2", "/W [1 [600 1000 400]] /CIDToGIDMap /Identity", 12),
        TinyDescriptor("FontFile2", 13),  // 12
        FixtureStream("", Cff),           // 13
    };
    return vpltest::OnePagePdf("/MediaBox [0 0 200 160]", "/Font << /F1 5 0 R /F2 10 0 R >>",
                               "BT /F1 40 Tf 10 100 Td <000A000B000C000A> Tj ET\n"
                               "BT /F2 40 Tf 10 30 Td <0001000200030001> Tj ET\n",
                               Objects);
}

// Embedded fonts whose programs have a FontMatrix of their own (an em of
// 2048 units), each line at size 40 with the square, triangle and bar at
// /Widths (or /W) 600, 1000 and 400:
// 1. a Type 1 program under /FontFile, shown as (ABCAB) with a text rise
//    of 10;
// 2. a CFF program (/FontFile3 /Type1C) with FontMatrix 1/2048 in its Top
//    DICT, shown as (ABCAB);
// 3. a CID-keyed CFF program (/FontFile3 /CIDFontType0C, /Identity-H)
//    whose glyph matrix is its Font DICT's FontMatrix (FDMatrix, "-" for
//    none) times its Top DICT's (TopMatrix, empty for none): 1/1024 times
//    0.5 unless others are given. Shown as CIDs 1 2 3 1.
inline std::string ProgramFontMatrixPdf(
    const std::string& TopMatrix = "0.5 0 0 0.5 0 0",
    const std::string& FDMatrix = "0.0009765625 0 0 0.0009765625 0 0") {
    const auto [Data, Lengths] = TinyType1FontFile(2048, "[0.00048828125 0 0 0.00048828125 0 0]");
    auto Simple = [](int Descriptor) {
        return "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Tiny /FirstChar 65 /LastChar 67 "
               "/Widths [600 1000 400] /FontDescriptor " +
               std::to_string(Descriptor) + " 0 R >>";
    };
    const std::vector<std::string> Objects = {
        Simple(6),                        // 5
        TinyDescriptor("FontFile", 7),    // 6
        FixtureStream(Lengths, Data),     // 7
        Simple(9),                        // 8
        TinyDescriptor("FontFile3", 10),  // 9
        FixtureStream("/Subtype /Type1C",
                      TinyCff(2048, "0.00048828125 0 0 0.00048828125 0 0")),           // 10
        Type0Fixture("/Identity-H", 12),                                               // 11
        CidFontFixture("CIDFontType0", "/W [1 [600 1000 400]]", 13),                   // 12
        TinyDescriptor("FontFile3", 14),                                               // 13
        FixtureStream("/Subtype /CIDFontType0C", TinyCff(2048, TopMatrix, FDMatrix)),  // 14
    };
    return vpltest::OnePagePdf("/MediaBox [0 0 200 220]",
                               "/Font << /F1 5 0 R /F2 8 0 R /F3 11 0 R >>",
                               "BT /F1 40 Tf 10 Ts 10 160 Td (ABCAB) Tj ET\n"
                               "BT /F2 40 Tf 10 100 Td (ABCAB) Tj ET\n"
                               "BT /F3 40 Tf 10 30 Td <0001000200030001> Tj ET\n",
                               Objects);
}

// An encoding CMap whose code space mixes a one-byte range <20> with the
// two-byte range <0000>-<19FF>: two-byte codes are their own CIDs (a
// cidrange listed first, which also holds the two-byte <0020>) and the
// one-byte space is CID 3. A CIDFontType2 font over TinyTrueType
// (/CIDToGIDMap /Identity, /W 600, 1000 and 400 for CIDs 1 to 3) shows
// <0001 20 0002 20 0003 0001> at size 30 with word spacing 10, which
// moves only after the one-byte spaces: /F1 with /CIDSystemInfo, /F2
// without it (its codes still split by the CMap).
inline std::string MixedCodespaceCMapPdf() {
    const std::string CMap =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> def\n"
        "/CMapName /Tiny-Mixed def\n/CMapType 1 def\n"
        "2 begincodespacerange\n<20> <20>\n<0000> <19FF>\nendcodespacerange\n"
        "1 begincidrange\n<0000> <19FF> 0\nendcidrange\n"
        "1 begincidchar\n<20> 3\nendcidchar\n"
        "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    const std::string W = "/W [1 [600 1000 400]] /CIDToGIDMap /Identity";
    const std::string NoCollection =
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+Tiny /FontDescriptor 8 0 R "
        "/DW 1000 /W [1 [600 1000 400]] /CIDToGIDMap /Identity >>";
    const std::vector<std::string> Objects = {
        Type0Fixture("6 0 R", 7),                                  // 5
        FixtureStream("/Type /CMap /CMapName /Tiny-Mixed", CMap),  // 6
        CidFontFixture("CIDFontType2", W, 8),                      // 7
        TinyDescriptor("FontFile2", 9),                            // 8
        FixtureStream("", TinyTrueType()),                         // 9
        Type0Fixture("6 0 R", 11),                                 // 10
        NoCollection,                                              // 11
    };
    auto Line = [](const std::string& Font, int Y) {
        return "BT /" + Font + " 30 Tf 10 Tw 10 " + std::to_string(Y) +
               " Td <0001200002200003 0001> Tj ET\n";
    };
    return vpltest::OnePagePdf("/MediaBox [0 0 200 120]", "/Font << /F1 5 0 R /F2 10 0 R >>",
                               Line("F1", 70) + Line("F2", 20), Objects);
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

// Knock-out groups on a 400 x 200 page of eight 100 x 100 cells (cell i
// at x 100·(i mod 4), y 100 when i < 4, else 0), each over a green bar at
// 0..50 of the cell. A red square (5..75) then half-transparent blue at
// 25..95, in a non-isolated group (0) and an isolated one (1);
// half-transparent strokes 30 wide, red across at y 50, then blue down at
// x 35 (2); a red bar (5..95 x 5..70) under a half-transparent blue text
// square of TinyTrueType at 20..80 (3); the red square under a
// half-transparent blue-to-cyan shading painted by sh in the clip 25..95
// (4); cell 0's group laid on at alpha 0.5 (5) and inside a plain
// transparency group that lays it on at 0.5 (6); an isolated group of a
// yellow square and a cyan one multiplied (7). In every cell the later
// object covers the earlier one's shape, composed onto the group's
// backdrop (the cell, or transparency for the isolated groups). The
// overlaps are large, so that a page drawn without knocking out (or
// knocking out where the peer that does not, does not) tells.
inline std::string KnockoutGroupsPdf() {
    const std::string Form = "/Type /XObject /Subtype /Form /BBox [0 0 100 100] ";
    const std::string Resources =
        " /Resources << /ExtGState << /H << /ca 0.5 /CA 0.5 >> /M << /BM /Multiply >> >> "
        "/Shading << /Sh 12 0 R >> /Font << /F 13 0 R >> >>";
    auto Group = [&](const std::string& Keys, const std::string& Content) {
        return FixtureStream(Form + "/Group << /S /Transparency " + Keys + " >>" + Resources,
                             Content);
    };
    const std::string Squares = "1 0 0 rg 5 5 70 70 re f /H gs 0 0 1 rg 25 25 70 70 re f";
    const std::vector<std::string> Objects = {
        Group("/K true", Squares),          // 5
        Group("/K true /I true", Squares),  // 6
        Group("/K true",                    // 7
              "/H gs 30 w 1 0 0 RG 5 50 m 95 50 l S 0 0 1 RG 35 5 m 35 95 l S"),
        Group("/K true",  // 8
              "1 0 0 rg 5 5 90 65 re f /H gs 0 0 1 rg BT /F 150 Tf 20 20 Td <0001> Tj ET"),
        Group("/K true", "1 0 0 rg 5 5 70 70 re f /H gs q 25 25 70 70 re W n /Sh sh Q"),  // 9
        FixtureStream(Form + "/Group << /S /Transparency >> /Resources << /ExtGState << /Q << "  // 10
                             "/ca 0.5 >> >> /XObject << /KO 5 0 R >> >>",
                      "/Q gs /KO Do"),
        Group("/K true /I true",  // 11
              "1 1 0 rg 5 5 70 70 re f /M gs 0 1 1 rg 25 25 70 70 re f"),
        "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [25 0 95 0] /Function << "  // 12
        "/FunctionType 2 /Domain [0 1] /C0 [0 0 1] /C1 [0 1 1] /N 1 >> >>",
        "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Tiny /Encoding /Identity-H "  // 13
        "/DescendantFonts [14 0 R] >>",
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+Tiny /CIDSystemInfo "  // 14
        "<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 15 0 R "
        "/DW 1000 /CIDToGIDMap /Identity >>",
        "<< /Type /FontDescriptor /FontName /ABCDEF+Tiny /Flags 4 /FontBBox [0 0 1000 1000] "  // 15
        "/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 16 0 R >>",
        FixtureStream("", TinyTrueType()),  // 16
    };
    const char* Draws[] = {"/A Do", "/B Do",       "/C Do", "/D Do",
                           "/E Do", "/Q gs /A Do", "/G Do", "/I Do"};
    std::string Content;
    for (int I = 0; I < 8; ++I)
        Content += "q 1 0 0 1 " + std::to_string(100 * (I % 4)) + " " +
                   std::to_string(I < 4 ? 100 : 0) + " cm 0.2 0.6 0.3 rg 0 0 50 100 re f " +
                   Draws[I] + " Q\n";
    return vpltest::OnePagePdf("/MediaBox [0 0 400 200]",
                               "/ExtGState << /Q << /ca 0.5 >> >> /XObject << /A 5 0 R /B 6 0 R "
                               "/C 7 0 R /D 8 0 R /E 9 0 R /G 10 0 R /I 11 0 R >>",
                               Content, Objects);
}

// A soft mask lifted inside a nested state, on a 200 x 100 page: the
// page's state takes a luminosity mask that lets through only x 0..100;
// inside q … Q a state with /SMask /None draws a blue bar at 120..180 x
// 10..40 (unmasked); after Q the mask holds again: a red bar at 120..180 x
// 60..90 is masked away and a green one at 20..80 x 60..90 shows.
inline std::string SoftMaskLiftedInNestedStatePdf() {
    const std::vector<std::string> Objects = {
        FixtureStream("/Type /XObject /Subtype /Form /BBox [0 0 200 100] "  // 5
                      "/Group << /S /Transparency /CS /DeviceRGB >>",
                      "1 g 0 0 100 100 re f"),
    };
    return OnePagePdf("/MediaBox [0 0 200 100]",
                      "/ExtGState << /M << /SMask << /Type /Mask /S /Luminosity /G 5 0 R >> >> "
                      "/N << /SMask /None >> >>",
                      "/M gs q /N gs 0 0 1 rg 120 10 60 30 re f Q\n"
                      "1 0 0 rg 120 60 60 30 re f 0 1 0 rg 20 60 60 30 re f\n",
                      Objects);
}

// Vertical writing with character spacing, on a 200 x 300 page: an
// Identity-V CID TrueType font (the square of TinyTrueType as CID 1, /W
// 400) shows two squares at size 40 from (100, 250) with Tc -80. Each is
// centred on x 100 (its origin half its own width across, the spacing
// does not move it sideways); the second lies 120 points below the first
// (the advance of 40 plus the spacing of 80).
inline std::string VerticalTextWithCharSpacingPdf() {
    const std::vector<std::string> Objects = {
        "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Tiny /Encoding /Identity-V "  // 5
        "/DescendantFonts [6 0 R] >>",
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+Tiny /CIDSystemInfo "  // 6
        "<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 7 0 R "
        "/DW 1000 /W [1 [400]] /DW2 [880 -1000] /CIDToGIDMap /Identity >>",
        "<< /Type /FontDescriptor /FontName /ABCDEF+Tiny /Flags 4 /FontBBox [0 0 1000 1000] "  // 7
        "/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 8 0 R >>",
        FixtureStream("", TinyTrueType()),  // 8
    };
    return OnePagePdf("/MediaBox [0 0 200 300]", "/Font << /F1 5 0 R >>",
                      "BT /F1 40 Tf -80 Tc 1 0 0 1 100 250 Tm <00010001> Tj ET\n", Objects);
}

// "Potato" in standard Helvetica from a content stream whose "endstream"
// is damaged: the keyword becomes Keyword (as long as the original, so the
// cross-reference offsets stay right; blanks leave it out altogether).
inline std::string DamagedEndstreamPdf(const std::string& Keyword = "enxstream") {
    std::string Pdf = OnePagePdf(
        "/MediaBox [0 0 200 100]",
        "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
        "/Encoding /WinAnsiEncoding >> >>",
        "BT /F1 24 Tf 20 40 Td (Potato) Tj ET");
    const size_t At = Pdf.find("(Potato) Tj ET");
    const size_t End = At == std::string::npos ? At : Pdf.find("endstream", At);
    if (End != std::string::npos && Keyword.size() == 9) Pdf.replace(End, 9, Keyword);
    return Pdf;
}

// Text before and after malformed tokens: a run-together "ETBT" and a
// number in exponent form, which the interpreter passes over.
inline std::string MalformedContentTokensPdf() {
    return OnePagePdf("/MediaBox [0 0 200 100]",
                      "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                      "/Encoding /WinAnsiEncoding >> >>",
                      "BT /F1 24 Tf 20 60 Td (Before) Tj ETBT /F1 1e2 Tf ET "
                      "BT /F1 24 Tf 20 20 Td (After) Tj ET");
}

// A page turned a quarter with two widgets: one flagged not to rotate (its
// upright box hangs from where its upper-left corner shows) and one that
// turns with the page; each has a frame and a mark at its lower left.
inline std::string NoRotateWidgetsOnTurnedPagePdf() {
    const std::string Form = "/Type /XObject /Subtype /Form /BBox [0 0 80 50] ";
    const std::string Draw = " 6 w 3 3 74 44 re S 1 0 0 rg 8 8 15 15 re f";
    const std::vector<std::string> Objects = {
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (Upright) /F 20 /Rect [40 60 120 110] "
        "/AP << /N 7 0 R >> >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (Turning) /F 4 /Rect [150 60 230 110] "
        "/AP << /N 8 0 R >> >>",
        FixtureStream(Form, "0 0 1 RG" + Draw),
        FixtureStream(Form, "0 0.6 0 RG" + Draw),
    };
    return OnePagePdf("/MediaBox [0 0 300 200] /Rotate 90 /Annots [5 0 R 6 0 R]", "", "", Objects);
}

// Dashed strokes with butt caps and miter joins: widths 1 and 4 across the
// page and a width-4 polyline whose pattern runs on round its corner. At 72
// DPI every dash ends on a pixel edge, the thin line runs along pixel
// centres and the wide ones cover whole rows and columns.
inline std::string DashedLinesPdf() {
    return OnePagePdf("/MediaBox [0 0 200 100]", "",
                      "0 G 0 J 0 j 1 w [6 3] 0 d 20 79.5 m 180 79.5 l S "
                      "4 w [12 4] 0 d 20 60 m 180 60 l S "
                      "[10 5] 0 d 20 30 m 120 30 l 120 10 l S");
}

// A 100 x 100 JBIG2 image at 50..150 on a blue ground: words of symbols
// that a refinement/aggregate dictionary builds from the symbols of another
// (aggregates of several instances, some refined), placed by a text region,
// and a refinement of the text with typical prediction (template 0).
inline std::string JBIG2RefinedAndAggregatedSymbolsPdf() {
    using namespace jbig2test;
    const std::vector<TPicture> Inputs = {RandomPicture(9, 12, 31), RandomPicture(14, 12, 32),
                                          RandomPicture(11, 15, 33)};
    TPicture Refined = Inputs[1];
    for (int K = 0; K < 8; ++K) Refined.Set(K, K, 1 - Refined.Get(K, K));
    std::vector<TAggSymbol> Agg(2);
    Agg[0] = {30, 16, {{0, 0, 2}, {1, 10, 0, true, Refined}, {2, 16, 1}}};
    Agg[1] = {26, 16, {{1, 0, 0}, {0, 14, 2}}};
    std::vector<TPicture> New;
    const std::string Dict = RefAggSymbolDictionaryData(Inputs, Agg, 1, New);
    std::vector<TPicture> All = Inputs;
    All.insert(All.end(), New.begin(), New.end());
    std::vector<TInstance> Place;
    TPicture Text(100, 100);
    for (int Row = 0; Row < 4; ++Row)
        for (int K = 0; K < 3; ++K) {
            const int Symbol = 3 + (Row + K) % 2, X = 2 + 32 * K, Y = 4 + 24 * Row;
            Place.push_back({Symbol, X, Y});
            DrawOr(Text, All[size_t(Symbol)], X, Y);
        }
    TPicture Touched = Text;
    for (int K = 0; K < 40; ++K) Touched.Set((K * 37) % 100, (K * 53) % 100, 1 - Touched.Get((K * 37) % 100, (K * 53) % 100));
    const int8_t RAT[4] = {-1, -1, -1, -1};
    const std::string Data = Segment(0, 48, {}, PageInfo(100, 100)) + Segment(1, 0, {}, SymbolDictionaryData(Inputs)) +
                             Segment(2, 0, {1}, Dict) + Segment(3, 4, {2}, TextRegionData(100, 100, All, Place)) +
                             Segment(4, 42, {3}, RefinementRegionData(Touched, Text, 0, 0, 0, true, RAT));
    const std::vector<std::string> Objects = {
        FixtureStream("/Type /XObject /Subtype /Image /Width 100 /Height 100 /BitsPerComponent 1 "
                      "/ColorSpace /DeviceGray /Filter /JBIG2Decode",
                      Data)};
    return vpltest::OnePagePdf("/MediaBox [0 0 200 200]", "/XObject << /Im1 5 0 R >>",
                               "0 0 1 rg 0 0 200 200 re f q 100 0 0 100 50 50 cm /Im1 Do Q", Objects);
}

// A 100 x 100 JBIG2 image at 50..150 on a blue ground whose regions lose
// the end of their arithmetic data (the marker stripped): a generic region,
// or a refinement of the page under it, followed by a generic region ORed
// into the same page. Each decoder takes 0xFF bytes past its own data and
// never the next segment's header.
inline std::string JBIG2ArithmeticDataCutShortPdf(bool Refinement) {
    using namespace jbig2test;
    TPicture Blocks(100, 100), Bars(100, 40);
    for (int Y = 0; Y < 100; ++Y)
        for (int X = 0; X < 100; ++X) Blocks.Set(X, Y, (X / 10 + Y / 10) % 3 == 0);
    for (int Y = 0; Y < 40; ++Y)
        for (int X = 0; X < 100; ++X) Bars.Set(X, Y, X % 16 < 5);
    auto Cut = [](std::string Data) {
        Data.resize(Data.size() - 2);
        return Data;
    };
    std::string Data = Segment(0, 48, {}, PageInfo(100, 100));
    if (Refinement) {
        TPicture Refined = Blocks;
        for (int Y = 30; Y < 60; ++Y)
            for (int X = 20; X < 80; ++X) Refined.Set(X, Y, 1 - Blocks.Get(X, Y));
        const int8_t RAT[4] = {-1, -1, -1, -1};
        Data += Segment(1, 38, {}, GenericRegionData(Blocks, 0, 0, 0, false, NominalAT[0])) +
                Segment(2, 42, {}, Cut(RefinementRegionData(Refined, Blocks, 0, 0, 0, false, RAT, 4)));
    } else {
        Data += Segment(1, 38, {}, Cut(GenericRegionData(Blocks, 0, 0, 0, false, NominalAT[0])));
    }
    Data += Segment(3, 38, {}, GenericRegionData(Bars, 0, 55, 1, false, NominalAT[1]));
    const std::vector<std::string> Objects = {
        FixtureStream("/Type /XObject /Subtype /Image /Width 100 /Height 100 /BitsPerComponent 1 "
                      "/ColorSpace /DeviceGray /Filter /JBIG2Decode",
                      Data)};
    return vpltest::OnePagePdf("/MediaBox [0 0 200 200]", "/XObject << /Im1 5 0 R >>",
                               "0 0 1 rg 0 0 200 200 re f q 100 0 0 100 50 50 cm /Im1 Do Q", Objects);
}

// Inline images that give a key under both its names, the full name first
// in one cell and last in the next: width, height, depth, colour space,
// filter, decode array, decode parameters and image mask. The full name's
// value is the one that draws the 4 x 4 grey image (or the red stencil).
inline std::string InlineImageKeysGivenTwicePdf() {
    const std::string Grey("\x00\x55\xAA\xFF\xFF\xAA\x55\x00\x00\x00\xFF\xFF\xFF\xFF\x00\x00", 16);
    std::string Hex, Up;
    for (int I = 0; I < 16; ++I) {
        static const char Digits[] = "0123456789ABCDEF";
        Hex += Digits[uint8_t(Grey[size_t(I)]) >> 4];
        Hex += Digits[uint8_t(Grey[size_t(I)]) & 15];
        if (I % 4 == 0) Up += '\x02';
        Up += char(uint8_t(Grey[size_t(I)]) - (I >= 4 ? uint8_t(Grey[size_t(I - 4)]) : 0));
    }
    struct TPair {
        std::string Short, Full, Rest, Data;
    };
    const std::vector<TPair> Pairs = {
        {"/W 2", "/Width 4", "/H 4 /BPC 8 /CS /G", Grey},
        {"/H 2", "/Height 4", "/W 4 /BPC 8 /CS /G", Grey},
        {"/BPC 1", "/BitsPerComponent 8", "/W 4 /H 4 /CS /G", Grey},
        {"/CS /RGB", "/ColorSpace /G", "/W 4 /H 4 /BPC 8", Grey},
        {"/F /A85", "/Filter /AHx", "/W 4 /H 4 /BPC 8 /CS /G", Hex + ">"},
        {"/D [1 0]", "/Decode [0 1]", "/W 4 /H 4 /BPC 8 /CS /G", Grey},
        {"/DP << /Predictor 1 >>", "/DecodeParms << /Predictor 12 /Columns 4 >>",
         "/W 4 /H 4 /BPC 8 /CS /G /F /Fl", velmo::FlateCompress(Up)},
        {"/IM false", "/ImageMask true", "/W 4 /H 4 /BPC 1", std::string("\xA0\x50\xA0\x50", 4)},
    };
    std::string Content = "0 0 1 rg 0 0 400 400 re f 1 0 0 rg\n";
    int Cell = 0;
    for (const TPair& P : Pairs)
        for (const std::string& Keys :
             {P.Short + " " + P.Full + " " + P.Rest, P.Full + " " + P.Rest + " " + P.Short}) {
            const int X = 15 + Cell % 4 * 95, Y = 310 - Cell / 4 * 95;
            Content += "q 80 0 0 80 " + std::to_string(X) + " " + std::to_string(Y) + " cm BI " +
                       Keys + " ID " + P.Data + "\nEI Q\n";
            ++Cell;
        }
    return vpltest::OnePagePdf("/MediaBox [0 0 400 400]", "", Content);
}

// An AES-256 file whose encryption dictionary opens with "E<" where "<<"
// belongs. The page's content is a plain stream (a blue square) and a
// stream of cipher text, which stays unreadable.
inline std::string DamagedEncryptDictionaryPdf() {
    uint32_t Seed = 5;
    auto Bytes = [&Seed](size_t N) {
        std::string S;
        for (size_t I = 0; I < N; ++I) {
            Seed = Seed * 1103515245u + 12345u;
            S += char(Seed >> 16);
        }
        return S;
    };
    auto HexOf = [](const std::string& S) {
        static const char Digits[] = "0123456789abcdef";
        std::string H = "<";
        for (unsigned char C : S) H += {Digits[C >> 4], Digits[C & 15]};
        return H + ">";
    };
    const std::string Encrypt =
        "E< /CF << /StdCF << /AuthEvent /DocOpen /CFM /AESV3 /Length 32 >> >> /Filter /Standard "
        "/Length 256 /O " + HexOf(Bytes(48)) + " /OE " + HexOf(Bytes(32)) + " /P -4 /Perms " +
        HexOf(Bytes(16)) + " /R 6 /StmF /StdCF /StrF /StdCF /U " + HexOf(Bytes(48)) + " /UE " +
        HexOf(Bytes(32)) + " /V 5 >>";
    const std::string Plain = "0 0 1 rg 20 20 100 100 re f";
    std::string Pdf = vpltest::PdfFromObjects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents [6 0 R 4 0 R] >>",
         FixtureStream("/Filter /FlateDecode", Bytes(48)), Encrypt, FixtureStream("", Plain)});
    const std::string ID = HexOf(Bytes(16));
    const size_t Root = Pdf.rfind("/Root 1 0 R");
    Pdf.insert(Root + 11, " /Encrypt 5 0 R /ID [" + ID + ID + "]");
    return Pdf;
}

}  // namespace vpltest::faultclass
