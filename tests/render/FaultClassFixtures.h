// Small pages, one per class of wrong pages mended in the renderer, made
// here as PDF bytes so that a test can draw them and compare with the peers.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/support/RenderSupport.h"

namespace vpltest::faultclass {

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

}  // namespace vpltest::faultclass
