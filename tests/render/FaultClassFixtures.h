// Small pages, one per class of wrong pages mended in the renderer, made
// here as PDF bytes so that a test can draw them and compare with the peers.
#pragma once

#include <string>
#include <vector>

#include "tests/support/RenderSupport.h"

namespace vpltest::faultclass {

// Text in every standard font that a document names without embedding it,
// in its usual spellings: the fourteen standard names, the narrow and
// narrow-bold sans, and the common aliases with their style suffixes.
// Symbol and ZapfDingbats come without /Encoding (their own built-in
// encodings apply); the others use WinAnsiEncoding.
inline std::string StandardFontsWithoutPrograms() {
    const std::vector<std::string> Names = {
        "Times-Roman", "Times-Bold",        "Times-Italic",          "Times-BoldItalic",
        "Helvetica",   "Helvetica-Bold",    "Helvetica-Oblique",     "Helvetica-BoldOblique",
        "Courier",     "Courier-Bold",      "Courier-Oblique",       "Courier-BoldOblique",
        "Symbol",      "ZapfDingbats",      "Helvetica-Narrow",      "Helvetica-Narrow-Bold",
        "Arial,Bold",  "TimesNewRomanPSMT", "CourierNew,BoldItalic", "Arial-ItalicMT"};
    std::string Fonts, Content;
    for (size_t I = 0; I < Names.size(); ++I) {
        const std::string Tag = "/F" + std::to_string(I);
        const bool Symbolic = Names[I] == "Symbol" || Names[I] == "ZapfDingbats";
        Fonts += Tag + " << /Type /Font /Subtype /Type1 /BaseFont /" + Names[I] +
                 (Symbolic ? "" : " /Encoding /WinAnsiEncoding") + " >> ";
        Content += "BT " + Tag + " 14 Tf 10 " + std::to_string(382 - 18 * int(I)) +
                   " Td (Hxgb 0123 abcdefg) Tj ET\n";
    }
    return OnePagePdf("/MediaBox [0 0 300 400]", "/Font << " + Fonts + ">>", Content);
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
