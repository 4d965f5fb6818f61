// Pages whose inline images hold what real files of these classes hold.
#include <string>
#include <vector>

#include "tests/api/UnseenFaultClasses.h"
#include "tests/support/RenderSupport.h"

namespace vpltest::unseen {
namespace {

// Hexadecimal text of a 20 x 10 RGB picture (a red frame around a yellow
// field with a blue bar), lines of 32 digits, ended by ">".
std::string HexPicture() {
    std::string Digits;
    for (int Y = 0; Y < 10; ++Y)
        for (int X = 0; X < 20; ++X) {
            const bool Frame = X < 2 || X > 17 || Y < 2 || Y > 7;
            const bool Bar = Y >= 4 && Y <= 5 && X >= 5 && X <= 14;
            Digits += Frame ? "ff0000" : Bar ? "0000ff" : "ffff00";
        }
    std::string Hex;
    for (size_t I = 0; I < Digits.size(); I += 32) Hex += Digits.substr(I, 32) + "\n";
    return Hex + " >";
}

// An inline image whose filter is given under both names: the abbreviation
// for hexadecimal text, then the full name for ASCII85, which wins, over
// hexadecimal text without ASCII85's end mark. Its data run to the EI and
// decode as ASCII85 (coloured noise), the image after it stays in place; a
// green rectangle lies under each image.
std::string FilterUnderBothNamesPdf() {
    std::string Content;
    auto Image = [&](int X, const std::string& Keys) {
        Content += "q 0 1 0 rg " + std::to_string(X) + " 20 200 100 re f 200 0 0 100 " +
                   std::to_string(X) + " 20 cm\nBI /W 20 /H 10 /BPC 8 /CS /RGB " + Keys + "\nID\n" +
                   HexPicture() + "\nEI\nQ\n";
    };
    Image(10, "/F [/AHx] /Filter [/A85] /Length 1240");
    Image(230, "/F [/AHx] /L 1240");
    return OnePagePdf("/MediaBox [0 0 440 140]", "", Content);
}

}  // namespace

std::vector<TUnseenPage> InlineImagePages() {
    return {
        {"inline image filter under both names, no ASCII85 end mark",
         FilterUnderBothNamesPdf(),
         TJudge::Both,
         {},
         {}},
    };
}

}  // namespace vpltest::unseen
