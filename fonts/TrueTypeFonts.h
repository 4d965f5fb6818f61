// The pieces of the TrueType font constructors that stand on their own: the
// requested-name syntax of installed fonts, the W array and ToUnicode texts
// of composite fonts, and the keep-list sort.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

// A requested installed-font name: face name, an optional code-page suffix
// "{" number "}" and an optional style suffix (" [Bold]", " [Italic]",
// " [BoldItalic]").
struct TTrueTypeFontName {
    std::string Face;       // the name without its suffixes, trimmed
    bool UseWinAnsi = true; // no code-page suffix was given
    int32_t CodePage = -1;  // the suffix's number (0 when it is not one)
    int32_t CharSet = 1;    // the platform character set of the code page
    bool Bold = false;
    bool Italic = false;
};

// The platform character set of a Windows code page; 1 (default) for a
// page without one.
int32_t CodePageCharSet(int32_t CodePage);

// Cuts a style suffix off the end of Name and sets the style. The three
// suffixes are tried in the order Bold, Italic, BoldItalic, each on what the
// previous test left, and a later match sets the style anew.
void CutStyleSuffix(std::string& Name, bool& Bold, bool& Italic);

// Splits a requested name. "{" without a later "}" leaves the code page at
// its default.
TTrueTypeFontName ParseTrueTypeFontName(std::string_view BaseFont);

// The W array text (without its outer brackets) for the codes Codes with
// widths Widths, in order: lists of consecutive codes and ranges of codes
// of one width. Codes may repeat; each appears as often as given.
std::string BuildWidthArrayText(const std::vector<uint16_t>& Codes,
                                const std::vector<int32_t>& Widths);

// One bfrange line of a ToUnicode CMap: codes First..Last map to the
// characters Value, Value + 1, ...
struct TBFRangeLine {
    uint16_t First = 0, Last = 0, Value = 0;
};
// Merges each line with the following ones while they continue it (the next
// first code is the last code + 1, its value the value of that code, and the
// codes share their high byte), and writes the lines in bfrange blocks of at
// most 100.
std::string BuildBFRangeBlocks(const std::vector<TBFRangeLine>& Lines);

class TStream;

// True when the font file in Stream (read from its start) holds CFF
// outlines: a "CFF " table in its table directory.
bool FontFileHasCFF(TStream& Stream);

// Sorts Values[0..High] ascending.
void QSortWordArray(std::vector<uint16_t>& Values, int32_t High);

}  // namespace velmo
