// Targets that hold a window of the device plane: a layer that keeps only
// the pixels of a box, away from the page's corner, is drawn on in the
// page's own device coordinates, so clips, paths and transforms pass
// between the page's graphics and the layer's unchanged, and every pixel
// it keeps comes out as on a layer of the page's size.
#pragma once

#include <cstdint>

#include "platform/gdiplus/GdiPlusFlat.h"

namespace velmo::gdiplus {

// Makes the bitmap a graphics draws on the window of a PlaneWidth x
// PlaneHeight device plane: bitmap pixel (0, 0) becomes device pixel
// (X, Y). Every drawing is worked out as on a bitmap of the plane's size
// (the visible clip bounds are the plane's), and only the window's pixels
// are kept. gsInvalidParameter for a graphics not alive, one drawing on
// anything but a bitmap, or a window that does not lie within the plane;
// the target is then unchanged.
TGPStatus SetTargetWindow(GpGraphics* Graphics, int32_t X, int32_t Y, int32_t PlaneWidth,
                          int32_t PlaneHeight);

}  // namespace velmo::gdiplus
