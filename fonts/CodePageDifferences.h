// The encodings of simple TrueType fonts whose name asks for a Windows code
// page other than 1252: a Differences array over WinAnsiEncoding that names
// the glyphs of the code page's characters, and the ToUnicode map of such an
// array.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmo {

class TPDFArray;

// The Differences array, as PDF text, for code page CodePage; empty for a
// code page that has none. 1252, 1254 and 1258 are fixed texts; 437, 850,
// 852, 874, 1250, 1251, 1253, 1255, 1256 and 1257 are made at first use
// from the code page's characters and the glyph list, and kept for the
// process. Pages that name every code of a range name an unassigned code
// space; pages that name only the codes differing from Windows-1252 leave
// unassigned codes out. The no-break space is named space. Empty as well
// when the system cannot convert the code page. Thread-safe.
std::string_view CodePageDifferences(int32_t CodePage);

// The text of a ToUnicode CMap for a Differences array: one bfchar line per
// name, from the code a number sets (advancing by one per name) to the
// Unicode value of the name in the glyph list. A name the list lacks gives
// 0000, except the form "uni" plus four hexadecimal digits, which gives
// that value (the form names characters that have no glyph-list name).
// EncodingName is not used.
std::string BuildDifferencesToUnicode(std::string_view EncodingName, const TPDFArray* Differences);

}  // namespace velmo
