// Pixel and colour helpers of the skinning layer: the key colour, mirror,
// flip and rotations of 24-bit bitmaps, colour mixing and saturation, and
// two-colour gradients drawn from a small cache of colour tables.
//
// Colours are $00BBGGRR values (red in bits 0-7); a value whose top byte is
// 0xFF names the system colour of its low byte.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DC.h"

namespace velmo {

// The key colour of skin images: magenta.
constexpr uint32_t SkinKeyColor = 0xFF00FF;

// The RGB value of a colour, with a system colour looked up.
uint32_t ResolveSkinColor(uint32_t Color);

// Converts the bitmap to 24 bits and sets every magenta pixel to Color.
void ReplaceKeyColor(TBitmap& Bmp, uint32_t Color);
// Left to right mirror image; size and pixel format stay.
void MirrorBitmap(TBitmap& Bmp);
// Upside down; size and pixel format stay.
void FlipBitmap(TBitmap& Bmp);
// Quarter turns: the result is height × width at 24 bits. Left (anti-
// clockwise) takes pixel (x, y) to (y, width − 1 − x); right (clockwise)
// to (height − 1 − y, x).
void RotateBitmapLeft(TBitmap& Bmp);
void RotateBitmapRight(TBitmap& Bmp);

// C1 × Weight + C2 × (scale − Weight), per channel, rounded: the scale is
// 100 for weights below 100 and 1000 from 100 on (150 means 15 % of C1).
uint32_t MixColors(uint32_t C1, uint32_t C2, int Weight);
// 0 .. 255: 200 for a colour with no channel above 159, else
// (max − min) / max × 255 rounded.
int ColorSaturation(uint32_t Color);

// Number of cached gradient tables; they are filled round robin.
constexpr int GradientSlots = 16;
// The slot holding a table of N colours from First to Last, made when no
// slot holds one. N must be positive (std::invalid_argument otherwise).
int GetGradient(int N, uint32_t First, uint32_t Last);
// The table of a slot (0 .. GradientSlots − 1); empty before it is filled.
const std::vector<uint32_t>& GradientTable(int Slot);
// Fills Rect with a gradient from First to Last, top to bottom when
// Vertical is 1, left to right when 0. Only the lines inside the DC's clip
// box are drawn, with the colours they have in the whole rectangle.
void GradientFill(HDC Dc, const RECT& Rect, uint32_t First, int Vertical, uint32_t Last);

}  // namespace velmo
