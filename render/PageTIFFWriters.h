// Rendered pages written as TIFF files through the graphics platform's image
// encoders, which the renderer's device canvas loads and starts.
#pragma once

#include "codecs/TIFFWriters.h"
#include "platform/files/Stream.h"
#include "platform/gdi/Bitmap.h"

namespace velmo {

struct TGDIPlusSettings;

// The bitmap as an LZW-compressed RGB TIFF at Target's position. DPI > 0 is
// written as the resolution (per inch); DPI <= 0 keeps the bitmap's own.
// Nil Settings: the defaults. Raises EPageWriterError when the encoder fails.
void SaveBitmapAsTIFF(const TBitmap& Bitmap, TStream& Target, const TGDIPlusSettings* Settings,
                      double DPI);

// The bitmap as a 1-bit CCITT Group 4 TIFF (min-is-white). With
// Settings->MonoThreshold >= 1, a 24-bit pixel whose blue + green + red sum
// is below 3 × MonoThreshold is made black first (on a copy; Bitmap is not
// changed). Raises EPageWriterError when the encoder fails.
void SaveBitmapAsG4TIFF(const TBitmap& Bitmap, TStream& Target, const TGDIPlusSettings* Settings,
                        double DPI);

}  // namespace velmo
