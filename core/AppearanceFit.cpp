#include "core/AppearanceFit.h"

#include <algorithm>
#include <cmath>

namespace velmo {

bool AppearanceFit(const double Rect[4], const double Box[4], const TPDFXForm& F,
                   TPDFXForm& Out) {
    const double Left = std::min(Rect[0], Rect[2]), Right = std::max(Rect[0], Rect[2]);
    const double Bottom = std::min(Rect[1], Rect[3]), Top = std::max(Rect[1], Rect[3]);
    double XMin = 0, XMax = 0, YMin = 0, YMax = 0;
    TransformedBounds(F, Box[0], Box[1], Box[2], Box[3], XMin, YMin, XMax, YMax);
    if (!(XMax - XMin > 0) || !(YMax - YMin > 0)) return false;
    const double SX = (Right - Left) / (XMax - XMin);
    const double SY = (Top - Bottom) / (YMax - YMin);
    Out = {SX, 0, 0, SY, Left - XMin * SX, Top - YMax * SY};
    for (double V : {Out.eM11, Out.eM12, Out.eM21, Out.eM22, Out.eDx, Out.eDy})
        if (!std::isfinite(V)) return false;
    return true;
}

}  // namespace velmo
