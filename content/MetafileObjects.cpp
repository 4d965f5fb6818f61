// The object table of a metafile conversion: pens, brushes and stock objects.
#include "content/Metafile.h"
#include "platform/gdi/Bitmap.h"

namespace velmo {

void TPDFMetafile::DoCreatePen(const TEmfFields& R) {}
void TPDFMetafile::DoExtCreatePen(const TEmfFields& R) {}
void TPDFMetafile::DoCreateBrushIndirect(const TEmfFields& R) {}
void TPDFMetafile::DoCreatePatternBrush(const TEmfFields& R) {}
void TPDFMetafile::DoSelectObject(const TEmfFields& R) {}
void TPDFMetafile::DoDeleteObject(const TEmfFields& R) {}
void TPDFMetafile::SelectObjectByHandle(uint32_t Handle) {}
void TPDFMetafile::SelectStockObject(int32_t Index, uint32_t Handle) {}
TPDFPatternBase* TPDFMetafile::NewPattern(uint32_t Handle, std::unique_ptr<TBitmap> Bitmap) { return nullptr; }

std::unique_ptr<TBitmap> TPDFMetafile::HatchBitmap(int32_t Style) { return nullptr; }

}  // namespace velmo
