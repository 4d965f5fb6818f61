// Font files added for this process: a small description file naming a
// font file's face, and a process-wide list of added files whose faces the
// font catalogue lists and the font resolution finds before the installed
// fonts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/fonts/PlatformFonts.h"

namespace velmo::platform {

// Writes the description file ResourceFile for the TrueType or OpenType
// font file FontFile (face 0 of a collection): "FONTRES:", the face's family
// name in the ANSI code page and a NUL. The family is the name table's
// family name (name ID 1), the Windows English record first. False when the
// font file is not an sfnt font with a family name, or ResourceFile exists
// already or cannot be written. Hidden and CurrentPath are not used.
bool CreateScalableFontResourceW(uint32_t Hidden, const char16_t* ResourceFile,
                                 const char16_t* FontFile, const char16_t* CurrentPath);

// Adds the faces of a TrueType or OpenType font file or collection for this
// process; the number of faces added, 0 when the file has none with a
// family name. A file added again is counted again.
int AddFontResourceW(const char16_t* FileName);

// Takes back one addition of FileName; false when it is not added.
bool RemoveFontResourceW(const char16_t* FileName);

// Changes whenever the list of added files changes, so that lists made from
// the catalogue can tell they are out of date.
uint64_t FontResourceGeneration();

// The families of the added faces that support the fontconfig language Lang
// ("" for every face), each once, in the order added.
std::vector<std::string> AddedFontFamilies(const char* Lang);

// The added face whose family is Font's (ASCII case ignored), the one that
// matches Font's weight and slant best; false when none is added.
bool ResolveAddedFont(const TPlatformFont& Font, TResolvedFont& Out);

}  // namespace velmo::platform
