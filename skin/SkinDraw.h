// Drawing of skin images. A skin image is a strip of N equal frames, side
// by side or stacked; frames are numbered from 1, and a frame count of 0 or
// less counts as 1. Most images are drawn as a nine-part grid: the corners
// copied unscaled, the edges and the centre stretched (or the centre tiled)
// to the target, given the widths of the four borders as a RECT (left, top,
// right, bottom). Transparent draws leave out the key colour (magenta).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DC.h"

namespace velmo {

// A bitmap of Rect's size holding frame I of N of Image as a nine-part grid
// with the given margins; the centre is tiled when Tile is set, else
// stretched. A negative margin counts as none; margins that do not fit the
// target (left + right wider than it, top + bottom higher) are dropped on
// that axis.
std::unique_ptr<TBitmap> BuildSkinBitmap(const RECT& Rect, TBitmap& Image, const RECT& Margins,
                                         bool Vertical, bool Tile, int N, int I);
// BuildSkinBitmap of Rect's size drawn at Rect's top-left, the key colour
// left out when Transparent is set. Nothing for an inverted Rect.
void DrawSkinRect(HDC Dc, const RECT& Rect, TBitmap& Image, const RECT& Margins, int I, int N,
                  bool Transparent, bool Tile, bool Vertical);
// Frame I of a side-by-side strip of N, unscaled, centred in Rect.
void DrawSkinFrameCentered(HDC Dc, const RECT& Rect, TBitmap& Image, bool Transparent, int N,
                           int I);
// The Source part of Image repeated over Rect from its top-left; the last
// row and column of copies are not cut at Rect's right and bottom. Source
// pixels past the image come out black. The work is bounded by the
// canvas's clip box, however large Rect or Source.
void TileBitmap(TCanvas& Canvas, const RECT& Rect, TBitmap& Image, const RECT& Source);
// Image drawn at Rect's top-left over Rect's size, pixels of KeyColour left
// out. Nothing for an inverted Rect.
void DrawTransparent(HDC Dc, const RECT& Rect, TBitmap& Image, uint32_t KeyColour);

}  // namespace velmo
