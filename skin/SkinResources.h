// The program's own skin data built in at build time: our packed skin
// archive and the named program bitmaps (the caption-menu glyphs, the
// built-in track grooves and the media player's button glyphs). Resources
// are numbered; the named bitmaps are found through a small name table.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/gdi/Bitmap.h"
#include "resources/Resources.h"

namespace velmo {

// Resource ids. The packed skin archive, raw bytes, is the resource table's
// own entry: the main window's stored form carries it too.
inline constexpr int kOwnSkinArchiveId = Resources::kOwnSkinArchive;
inline constexpr int kMenuGlyphsId = 17001;  // "DIRIVEDAVIR": 64 x 16, one bit
inline constexpr int kTrackId = 17002;       // "TRACK": 16 x 4, 16 colours
inline constexpr int kTrackVertId = 17003;   // "TRACKVERT": 4 x 16, 16 colours
// The media player's glyphs, 16 x 16 on 0x008080: "EN_MPPLAY" ...
// "EN_MPEJECT", then the "DI_" and the "CL_" looks, in the same kind order.
inline constexpr int kMediaGlyphFirstId = 17010;
inline constexpr int kMediaGlyphCount = 27;

// The resource id of a named program bitmap (names match without regard to
// ASCII case), or 0 for an unknown name.
int SkinResourceId(const std::string& Name);

// Loads the named program bitmap (a BMP file) into Bmp. False, with Bmp
// emptied, when the name is unknown, the resource absent or unreadable.
bool LoadFromResourceName(TBitmap& Bmp, const std::string& Name);

// The packed skin archive built into the program; empty when absent.
std::span<const uint8_t> OwnSkinArchive();

}  // namespace velmo
