// Pages whose embedded font programs hold what real files of these classes
// hold: TrueType headers that are byte-swapped or nonsense, and cmap
// subtables cut by the table's length.
#include <cstdint>
#include <string>
#include <string_view>

#include "tests/api/UnseenFaultClasses.h"
#include "tests/render/FaultClassFixtures.h"
#include "tests/support/TestSupport.h"

namespace vpltest::unseen {
namespace {

using vpltest::faultclass::FixtureStream;

uint32_t ReadBE32(const std::string& S, size_t At) {
    uint32_t V = 0;
    for (size_t K = 0; K < 4; ++K) V = V << 8 | uint8_t(S[At + K]);
    return V;
}

// The offset of table Tag in an sfnt font, or npos.
size_t TableOffset(const std::string& Font, std::string_view Tag) {
    const size_t Count = size_t(uint8_t(Font[4])) << 8 | uint8_t(Font[5]);
    for (size_t I = 0; I < Count; ++I)
        if (std::string_view(Font).substr(12 + 16 * I, 4) == Tag)
            return ReadBE32(Font, 12 + 16 * I + 8);
    return std::string::npos;
}

void SetBE16(std::string& Font, size_t At, uint16_t Value) {
    Font[At] = static_cast<char>(Value >> 8);
    Font[At + 1] = static_cast<char>(Value & 0xFF);
}

// A subset of a serif face (glyphs of "Broken head 2048", 2048 units to
// the em, short loca, cmap subtables (0,3) and (3,1)) whose head says
// unitsPerEm 0 and indexToLocFormat 256 (a byte-swapped 1) and whose cmap
// header counts 512 subtables (a byte-swapped 2): FreeType refuses such a
// program, and readers draw the text in a serif face of their own. Shown
// at size 30 under /WinAnsiEncoding with the face's widths.
std::string DamagedTrueTypeHeaderPdf() {
    std::string Font = vpltest::ReadFile(vpltest::SourceDir() / "tests/data/fonts/SerifSubset.ttf");
    const size_t Head = TableOffset(Font, "head");
    const size_t Cmap = TableOffset(Font, "cmap");
    SetBE16(Font, Head + 18, 0);    // unitsPerEm
    SetBE16(Font, Head + 50, 256);  // indexToLocFormat
    SetBE16(Font, Cmap + 2, 512);   // numTables
    std::string Widths;
    const std::pair<int, int> Known[] = {{32, 250},  {48, 500},  {50, 500},  {52, 500}, {56, 500},
                                         {66, 667},  {97, 444},  {100, 500}, {101, 444},
                                         {104, 500}, {107, 500}, {110, 500}, {111, 500},
                                         {114, 333}};
    for (int C = 32; C <= 114; ++C) {
        int W = 0;
        for (auto [Code, Width] : Known)
            if (Code == C) W = Width;
        Widths += std::to_string(W) + (C < 114 ? " " : "");
    }
    const std::vector<std::string> Objects = {
        "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+TimesNewRoman /Encoding "
        "/WinAnsiEncoding /FirstChar 32 /LastChar 114 /Widths [" +
            Widths + "] /FontDescriptor 6 0 R >>",  // 5
        "<< /Type /FontDescriptor /FontName /ABCDEF+TimesNewRoman /Flags 34 /FontBBox [-168 -216 "
        "1000 891] /ItalicAngle 0 /Ascent 891 /Descent -216 /CapHeight 662 /StemV 80 /FontFile2 7 "
        "0 R >>",                   // 6
        FixtureStream("", Font),  // 7
    };
    return vpltest::OnePagePdf("/MediaBox [0 0 300 150]", "/Font << /F1 5 0 R >>",
                               "BT /F1 30 Tf 20 60 Td (Broken head 2048) Tj ET\n", Objects);
}

}  // namespace

std::vector<TUnseenPage> FontHeaderPages() {
    return {
        {"TrueType header byte-swapped", DamagedTrueTypeHeaderPdf(), TJudge::Both, {}, {}},
    };
}

}  // namespace vpltest::unseen
