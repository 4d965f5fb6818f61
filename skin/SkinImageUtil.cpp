#include "skin/SkinImageUtil.h"

namespace velmo {
uint32_t ResolveSkinColor(uint32_t Color) { return Color; }
void ReplaceKeyColor(TBitmap&, uint32_t) {}
void MirrorBitmap(TBitmap&) {}
void FlipBitmap(TBitmap&) {}
void RotateBitmapLeft(TBitmap&) {}
void RotateBitmapRight(TBitmap&) {}
uint32_t MixColors(uint32_t C1, uint32_t, int) { return C1; }
int ColorSaturation(uint32_t) { return 0; }
int GetGradient(int, uint32_t, uint32_t) { return 0; }
const std::vector<uint32_t>& GradientTable(int) {
    static const std::vector<uint32_t> Empty;
    return Empty;
}
void GradientFill(HDC, const RECT&, uint32_t, int, uint32_t) {}
}  // namespace velmo
