#include "codecs/JBIG2Decoder.h"

#include "codecs/JBIG2StreamDecoder.h"

namespace velmo {

bool TVPLJBIG2Decoder::LoadFromByteArray(const TJBIG2ByteArray& ImageData,
                                         const TJBIG2ByteArray& GlobalData) {
    return LoadFromBytes(
        std::string_view(reinterpret_cast<const char*>(ImageData.data()), ImageData.size()),
        std::string_view(reinterpret_cast<const char*>(GlobalData.data()), GlobalData.size()));
}

bool TVPLJBIG2Decoder::LoadFromByteArray(const TJBIG2ByteArray& ImageData) {
    return LoadFromByteArray(ImageData, {});
}

bool TVPLJBIG2Decoder::LoadFromBytes(std::string_view ImageData, std::string_view GlobalData) {
    FPacked.clear();
    FWidth = FHeight = 0;
    if (ImageData.empty()) return false;
    jbig2::TJBIG2StreamDecoder D;
    if (!GlobalData.empty()) D.setGlobalData(TJBIG2ByteArray(GlobalData.begin(), GlobalData.end()));
    try {
        D.decodeJBIG2(reinterpret_cast<const uint8_t*>(ImageData.data()), ImageData.size());
    } catch (const jbig2::TStop&) {
    }
    jbig2::TJBIG2Bitmap* Page = D.getPageAsJBIG2Bitmap(1);
    if (!Page || Page->width <= 0 || Page->height <= 0) return false;
    FWidth = Page->width;
    FHeight = Page->height;
    FPacked = std::move(Page->Data);
    return true;
}

bool TVPLJBIG2Decoder::GetScanline(int32_t Row, TJBIG2ByteArray& Data) const {
    Data.assign(size_t(std::max(FWidth, 0)), 0);
    if (Row < 0 || Row >= FHeight) return false;
    const size_t Stride = size_t(FWidth + 7) / 8;
    const uint8_t* P = FPacked.data() + size_t(Row) * Stride;
    for (int32_t X = 0; X < FWidth; ++X) Data[size_t(X)] = (P[X >> 3] >> (7 - (X & 7))) & 1;
    return true;
}

}  // namespace velmo
