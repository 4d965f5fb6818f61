// Bitmap records of a metafile conversion: each DIB becomes an image object.
#include "content/Metafile.h"
#include "platform/gdi/Bitmap.h"

namespace velmo {

void TPDFMetafile::DoBitmapRecord(const TEmfFields& R) {}
std::string TPDFMetafile::RecordBitmapToBMP(const TEmfFields& R, int32_t XSrc, int32_t YSrc, int32_t SrcWidth, int32_t SrcHeight, uint32_t InfoOffset, uint32_t BitsOffset, uint32_t InfoSize) { return {}; }
std::unique_ptr<TBitmap> TPDFMetafile::DIBToBitmap(const TEmfFields& R, uint32_t InfoOffset, uint32_t InfoSize, uint32_t BitsOffset) { return nullptr; }

}  // namespace velmo
