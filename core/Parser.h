// The hex-string decoder shared by the object parser (TPDFStructure::Decode
// and kin, Parser.cpp) and the ASCIIHex filter; the byte classes of PDF
// syntax come with it from core/PdfLexer.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/PdfLexer.h"

namespace velmo {

// Bytes of "<...>" text: empty unless Source starts with '<' and ends with
// '>'; between them ASCII letters and digits count (upper-cased), everything
// else is dropped, an odd count gets a trailing '0', and each pair gives one
// byte (00 for a pair that is not hexadecimal).
std::string DecodeHexString(std::string_view Source);

// True for a group of one to three decimal digits whose value is at most 7,
// 77 or 777 respectively.
bool IsOctalEscapeText(std::string_view Group);

// The items of "[ Text ]" as the parser reads them: each number's value, NaN
// for an item that is no number; false when the text reads as no array.
// Text of plain digits and white space (the index of an object stream as
// writers write it) is read without making an object of each item.
bool ReadNumberArray(std::string_view Text, std::vector<double>& Items);

}  // namespace velmo
