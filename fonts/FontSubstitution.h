// Installed faces standing in for fonts of a document whose program is not
// embedded: Latin names normalised and matched against the installed
// families, and CJK fonts given one of a few Japanese, Chinese or Korean
// faces with a CID-to-Unicode table chosen by their CMap.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/Encodings.h"
#include "core/FontConst.h"
#include "core/Glyphs.h"
#include "core/NumberLists.h"
#include "fonts/CMapResources.h"
#include "platform/fonts/PlatformFonts.h"

namespace velmo {

// The name row Row stands for ("Arial,Bold"); empty outside 1 … 14.
std::string StandardFontName(int Row);

// The name without its subset tag ("ABCDEF+") and without "MT" at its end
// or before a hyphen, as the standard font table knows it.
std::string StandardFontKey(std::string_view BaseFont);

// Sets Font to the installed URW face that stands for a standard font (the
// fourteen names, their common aliases and style suffixes, and the narrow
// sans: Helvetica-Narrow and its styles), before any other substitution.
// False, Font untouched, for other names, for Symbol and ZapfDingbats (the
// built-in faces draw them) and when the URW family is not installed.
// Families: the installed families the functions below look in (nil or
// empty: the platform's font catalogue).
bool StandardFontFace(std::string_view BaseFont, platform::TPlatformFont& Font,
                      const TFontFamilySource* Families = nullptr);

// The glyph names of the Dingbats font's built-in encoding ("a1" … "a191")
// at their codes; ".notdef" where it has none.
void GetDingbatsEncodingNames(TPDFCharsetNames& Names);

// Sets Font's family and style from a font's BaseFont and descriptor flags:
// the subset tag and "MT" dropped, standard names mapped, style suffixes
// read, then the installed families searched; without a match a family by
// the flags (serif, fixed pitch, italic).
void MatchSystemFont(platform::TPlatformFont& Font, std::string_view BaseFont, int32_t Flags,
                     const TFontFamilySource* Families = nullptr);

// The CMap and CID-to-Unicode table of a CJK font by its encoding name and
// character collection, and the platform character set that goes with them
// (128, 134, 129, 136, or 0 without a table).
struct TCIDTableChoice {
    int CMapId = -1;
    const TVPLWordPairList* Table = nullptr;  // shared, never owned
    int CharSet = 0;
};
TCIDTableChoice SelectCIDToUnicodeTable(TPDFCMapResources& CMaps, std::string_view Encoding,
                                        std::string_view CIDSystemInfo);

// The character a substitute face is asked for when the CID-to-Unicode
// table gives CID as Unicode. The Japanese table gives the proportional
// space (CID 1) as U+00A0 and the ideographic space (CID 633) as U+2003,
// characters many CJK faces lack and would draw as their .notdef frame:
// those two are asked for as U+0020 and U+3000, blank in every such face.
// Any other pair keeps its value.
uint16_t SubstituteFaceCharacter(uint16_t CID, uint16_t Unicode);

// The CJK face for a font without a program, by its name, then Panose, then
// flags. Charset may be forced (a BaseFont of "MS-Mincho" takes 128).
std::string ChooseCJKFace(std::string_view BaseFont, std::string_view Panose, int32_t Flags,
                          bool TrueTypeFlavour, int& Charset);

// Sets Font to an installed face for Face in character set Charset: the face
// itself when installed, its native name, or the Latin match.
void SetupCJKSystemFont(platform::TPlatformFont& Font, std::string_view BaseFont, int Charset,
                        std::string_view Face, const TFontFamilySource* Families = nullptr);

}  // namespace velmo
