#include "skin/SkinDraw.h"

namespace velmo {
std::unique_ptr<TBitmap> BuildSkinBitmap(const RECT& Rect, TBitmap&, const RECT&, bool, bool, int,
                                         int) {
    return std::make_unique<TBitmap>(Rect.right - Rect.left, Rect.bottom - Rect.top);
}
void DrawSkinRect(HDC, const RECT&, TBitmap&, const RECT&, int, int, bool, bool, bool) {}
void DrawSkinFrameCentered(HDC, const RECT&, TBitmap&, bool, int, int) {}
void TileBitmap(TCanvas&, const RECT&, TBitmap&, const RECT&) {}
void DrawTransparent(HDC, const RECT&, TBitmap&, uint32_t) {}
}  // namespace velmo
