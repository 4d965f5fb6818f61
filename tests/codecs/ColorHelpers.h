// Colour values of the image tests.
#pragma once

#include "platform/gdi/Graphics.h"

namespace vpltest {

// A colour of the red, green and blue values, 0 to 255 each.
inline velmo::TColor RGB(int R, int G, int B) { return velmo::TColor(R | (G << 8) | (B << 16)); }

}  // namespace vpltest
