// Paths the device-canvas tests draw.
#pragma once

#include "render/Picasso.h"

namespace vpltest {

// A closed rectangle path with corners (X0, Y0) and (X1, Y1), started at
// the first and going through (X1, Y0) next.
inline void RectPath(velmo::TPDFPicasso& P, double X0, double Y0, double X1, double Y1) {
    P.BeginPath();
    P.MoveTo(X0, Y0);
    P.AddLineToPath(X1, Y0);
    P.AddLineToPath(X1, Y1);
    P.AddLineToPath(X0, Y1);
    P.ClosePath();
}

}  // namespace vpltest
