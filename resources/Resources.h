#pragma once
// Numbered data built into the engine (the engine's stand-in for the
// numbered resources of an executable).
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include "velmopdf/Errors.h"

namespace velmo {

// Raised when a resource that must exist is absent.
class EResNotFound : public EVelmoError {
public:
    explicit EResNotFound(const std::string& Message) : EVelmoError(Message, ekInternal) {}
};

namespace Resources {

constexpr int kCMapBase = 11000;  // 11001..11165: predefined CMap texts, zlib
constexpr int kCMapCount = 165;
constexpr int kCIDToUnicodeBase = 11000;  // + code page 932/936/949/950, zlib
// + the same code pages: the CIDs whose values lie beyond U+FFFF, records of
// the CID (16 bits) and the value (32 bits), little-endian, zlib
constexpr int kCIDToUnicodeWideBase = 10900;
constexpr int kSRGBProfile = 12101;       // ICC profile, stored as it stands
constexpr int kGlyphList = 15902;         // indexed glyph list, as it stands
constexpr int kDingbatsFont = 15903;      // TrueType font, zlib
constexpr int kSymbolFont = 15904;        // TrueType font, as it stands
constexpr int kFontAliases = 15905;       // fontconfig rules, as they stand
// The OpenType faces of the standard fonts, as they stand: kStandardFaceBase
// + 4 * family + style, families Nimbus Mono PS, Nimbus Sans, Nimbus Roman,
// Nimbus Sans Narrow, styles regular, bold, italic (oblique), bold italic.
constexpr int kStandardFaceBase = 15910;
constexpr int kStandardFaceCount = 16;
// The standard stamp pictures, kStampBase + stamp number (0..kStampCount-1):
// page content drawing within 120 x 33 units, stored as upper-case
// hexadecimal text of its zlib stream.
constexpr int kStampBase = 16000;
constexpr int kStampCount = 14;
// The file-attachment icon: 28 x 28 RGB pixels, 8 bits each, row by row from
// the top, as upper-case hexadecimal text of their zlib stream (ready for an
// inline image filtered by /AHx /Fl).
constexpr int kAttachmentIcon = 16020;
// The program's own packed skin archive, as the skin generator made it.
constexpr int kOwnSkinArchive = 17000;

// The bytes of resource Id as stored, or nothing when there is none.
std::optional<std::string_view> Find(int Id);
// The bytes of resource Id as stored; raises EResNotFound when there is none.
std::string_view Get(int Id);
// The name of predefined CMap K (1-based, 1..kCMapCount), empty outside.
std::string_view PredefinedCMapName(int K);

}  // namespace Resources
}  // namespace velmo
