// What the image writer needs of the image codecs and the renderer, which sit
// above it: the TIFF reader, the GIF decoder, the JPEG encoder and the
// rasterising of an image file onto a bitmap. They reach it through the
// engine services; an image road whose service is missing builds nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "document/RenderSettings.h"
#include "document/TIFFPage.h"
#include "platform/gdi/Bitmap.h"

namespace velmo {

// A loaded TIFF file.
class TTIFFSource {
public:
    virtual ~TTIFFSource() = default;
    virtual bool Valid() const = 0;
    virtual int32_t PageCount() const = 0;
    // Old-style JPEG tags were met.
    virtual bool HasJPEGTags() const = 0;
    // Page Index (1-based) as the reader holds it, for the caller to use (or
    // take its strips from); nil outside the pages.
    virtual TTIFFPage* Page(int32_t Index) = 0;
    // Decode an uncompressed or an LZW page into Bitmap().
    virtual void SimpleExtract(int32_t Index) = 0;
    virtual void CompDecode(int32_t Index) = 0;
    virtual TBitmap& Bitmap() = 0;
};

struct TImageCodecServices {
    // Parses Data (ReqPageNo: the zero-based page to prepare, -1 all pages).
    std::function<std::unique_ptr<TTIFFSource>(std::string_view Data, int32_t ReqPageNo)> OpenTIFF;
    // A reader holding that one page, as if loaded from a file of it.
    std::function<std::unique_ptr<TTIFFSource>(TTIFFPage&& Page)> TIFFOfPage;
    // Paints a GIF file onto Target; false when nothing could be read.
    std::function<bool(std::string_view Data, TBitmap& Target)> DecodeGIF;
    // A baseline JPEG file of the bitmap at the quality given (1..100).
    std::function<std::string(const TBitmap& Bitmap, int32_t Quality)> EncodeJPEG;
    // Draws page Page (1-based) of the image file in Data over the whole of
    // Target with the given settings.
    std::function<void(TBitmap& Target, std::string_view Data, int32_t Page,
                       const TGDIPlusSettings& Settings)>
        Rasterise;
};

}  // namespace velmo
