// One small page per class of wrong page met on real files, made here so
// that unit and peer tests draw the same bytes: page boxes without area,
// images of an unusable colour space, soft-mask transfers beyond 0 … 1,
// JPEG 2000 images whose opacity is in the codestream, standard fonts
// without programs, link borders without appearances and embedded
// TrueType fonts whose programs and dictionaries disagree. The image pages
// put their image at 50..150 on a blue ground.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "codecs/Jpeg2000Bitmap.h"
#include "platform/files/Stream.h"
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

}  // namespace vpltest::faultclass
