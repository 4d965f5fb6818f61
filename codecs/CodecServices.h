// The image codecs as the image writer reaches them through the engine
// services: the TIFF reader, the GIF decoder and the JPEG encoder. The library
// interface puts them into the services it hands its documents.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "document/ImageServices.h"

namespace velmo {

// The TIFF file in Data (ReqPageNo: the zero-based page to prepare, -1 all).
std::unique_ptr<TTIFFSource> OpenTIFFSource(std::string_view Data, int32_t ReqPageNo);
// A reader holding that one page, as if loaded from a file of it.
std::unique_ptr<TTIFFSource> TIFFSourceOfPage(TTIFFPage&& Page);
// Paints the GIF file in Data onto Target; false when nothing could be read.
bool DecodeGIFOnto(std::string_view Data, TBitmap& Target);
// A baseline JPEG file of the bitmap at the quality given (1..100).
std::string EncodeBitmapAsJPEG(const TBitmap& Bitmap, int32_t Quality);

}  // namespace velmo
