// Fonts and text of a metafile conversion.
#include "content/Metafile.h"
#include "platform/gdi/Bitmap.h"

namespace velmo {

void TPDFMetafile::DoExtCreateFont(const TEmfFields& R) {}
void TPDFMetafile::DoSetTextColor(const TEmfFields& R) {}
void TPDFMetafile::DoSetTextAlign(const TEmfFields& R) {}
void TPDFMetafile::DoExtTextOut(const TEmfFields& R) {}
void TPDFMetafile::DoPolyTextOut(const TEmfFields& R) {}
void TPDFMetafile::DoSmallTextOut(const TEmfFields& R) {}
void TPDFMetafile::SelectFontEntry(uint32_t Handle, const TEmfFontEntry& Entry) {}
void TPDFMetafile::SelectStockFont(int32_t Index, uint32_t Handle) {}
TPDFFontBase* TPDFMetafile::FindOrCreateFont(const std::string& Name, bool Bold, bool Italic, double Size) { return nullptr; }
std::vector<std::string> TPDFMetafile::InstalledFaceNames() { return {}; }

void TPDFMetafile::ReorderRightToLeft(std::u16string& Text, std::vector<double>& Advances) {}

}  // namespace velmo
