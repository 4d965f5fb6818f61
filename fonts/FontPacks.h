// Font-pack files: a font name, a TrueType font file, its metrics and the
// widths of its codes, all numbers 32-bit signed little-endian.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

struct TFontPack {
    std::string FontName;
    std::string FontData;  // the TrueType font file
    int32_t Llx = 0, Lly = 0, Urx = 0, Ury = 0;
    int32_t ItalicAngle = 0, CapHeight = 0, Ascent = 0, Descent = 0;
    int32_t MaxWidth = 0, AvgWidth = 0;
    int32_t FirstChar = 0, LastChar = 0;
    std::vector<int32_t> Widths;
};

// The contents of a font pack's bytes. Lengths and counts are taken as far
// as the bytes go: a negative one reads nothing, a larger one reads what is
// there, so nothing is allocated beyond the size of the input. Values after
// the end of the input (and a value cut by it) are 0.
TFontPack ReadFontPack(std::string_view Bytes);

}  // namespace velmo
