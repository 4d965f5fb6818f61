// Decoder of JBIG2 bi-level streams in the embedded organisation (the
// JBIG2Decode filter of PDF images), with an optional stream of global
// segments. Page 1 is decoded into a raster of one byte per pixel: 1 for a
// set (black) pixel, 0 otherwise.
//
// Inside (JBIG2StreamDecoder, JBIG2Regions and JBIG2Entropy), bitmaps are
// packed one bit per pixel. The input is untrusted: reads
// past the end give zeros, every bitmap and the sum of all bitmaps of one
// stream are capped in pixels, and a region or dictionary whose decoder runs
// on far past the end of its data stops. A stopped or capped
// stream ends as a truncated one does: the page keeps what was composed.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "codecs/JBIG2Entropy.h"

namespace velmo {

// Largest bitmap (pixels) and largest sum of the bitmaps of one stream.
constexpr int64_t JBIG2MaxBitmapPixels = int64_t(1) << 28;
constexpr int64_t JBIG2MaxStreamPixels = int64_t(1) << 31;

class TVPLJBIG2Decoder {
public:
    bool LoadFromByteArray(const TJBIG2ByteArray& ImageData, const TJBIG2ByteArray& GlobalData);
    bool LoadFromByteArray(const TJBIG2ByteArray& ImageData);
    bool LoadFromBytes(std::string_view ImageData, std::string_view GlobalData = {});
    // Data receives Width bytes: the row, true; zeros and false outside.
    bool GetScanline(int32_t Row, TJBIG2ByteArray& Data) const;
    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }

private:
    std::vector<uint8_t> FPacked;  // rows of (width + 7) / 8 bytes, MSB first
    int32_t FWidth = 0;
    int32_t FHeight = 0;
};

}  // namespace velmo
