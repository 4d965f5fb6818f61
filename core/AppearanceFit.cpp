#include "core/AppearanceFit.h"

#include <algorithm>
#include <cmath>

namespace velmo {

bool AppearanceFit(const double Rect[4], const double Box[4], const TPDFXForm& F,
                   TPDFXForm& Out) {
    const double Left = std::min(Rect[0], Rect[2]), Right = std::max(Rect[0], Rect[2]);
    const double Bottom = std::min(Rect[1], Rect[3]), Top = std::max(Rect[1], Rect[3]);
    // The bounds of all four corners: a turned matrix moves every corner.
    double XMin = 0, XMax = 0, YMin = 0, YMax = 0;
    for (int32_t K = 0; K < 4; ++K) {
        const double BX = Box[(K & 1) != 0 ? 2 : 0], BY = Box[(K & 2) != 0 ? 3 : 1];
        const double X = BX * F.eM11 + BY * F.eM21 + F.eDx;
        const double Y = BX * F.eM12 + BY * F.eM22 + F.eDy;
        if (K == 0 || X < XMin) XMin = X;
        if (K == 0 || X > XMax) XMax = X;
        if (K == 0 || Y < YMin) YMin = Y;
        if (K == 0 || Y > YMax) YMax = Y;
    }
    if (!(XMax - XMin > 0) || !(YMax - YMin > 0)) return false;
    const double SX = (Right - Left) / (XMax - XMin);
    const double SY = (Top - Bottom) / (YMax - YMin);
    Out = {SX, 0, 0, SY, Left - XMin * SX, Top - YMax * SY};
    for (double V : {Out.eM11, Out.eM12, Out.eM21, Out.eM22, Out.eDx, Out.eDy})
        if (!std::isfinite(V)) return false;
    return true;
}

}  // namespace velmo
