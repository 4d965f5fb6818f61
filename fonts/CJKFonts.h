// The built-in CJK fonts: Japanese and Korean CID fonts that are never
// embedded, shown through predefined Unicode CMaps so that a content stream
// carries each character as its 16-bit value.
#pragma once

#include <string>
#include <string_view>

namespace velmo {

// The code-width table of a built-in CJK font by its font name: blocks of
// 513 bytes, each a high byte followed by the 256 widths (two bytes, high
// byte first) of the characters under it; a width of 0 stands for 1000.
// Empty for a font without widths of its own (every width is then 1000) and
// for a name that is no built-in font. Built once per process.
const std::string& CJKCodeWidthTable(std::string_view FontName);

}  // namespace velmo
