// One small page per class of wrong page met on real files, made here so
// that unit and peer tests draw the same bytes: page boxes without area,
// images of an unusable colour space, soft-mask transfers beyond 0 … 1,
// JPEG 2000 images whose opacity is in the codestream, standard fonts
// without programs, link borders without appearances, 1-bit scans drawn far
// smaller than their samples, small images under huge soft masks, embedded
// TrueType fonts whose programs and dictionaries disagree, soft masks lifted
// in a nested state, vertical text with character spacing and dashed
// strokes with butt caps. The image pages
// put their image at 50..150 on a blue ground.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "codecs/Jpeg2000Bitmap.h"
#include "core/Flate.h"
#include "platform/files/Stream.h"
#include "tests/codecs/JBIG2Fixtures.h"
#include "tests/fonts/SfntWriter.h"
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

}  // namespace vpltest::faultclass
