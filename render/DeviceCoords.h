// Numbers handed to the device layers: never NaN or infinity, and integer
// coordinates well inside the range of int.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace velmo {

inline bool Finite(double V) { return std::isfinite(V); }

// GDI coordinates: nearest integer, ties to even, kept well inside int; a
// value that is not a number becomes 0.
inline int32_t RoundCoord(double V) {
    if (!Finite(V)) return 0;
    return static_cast<int32_t>(std::nearbyint(std::clamp(V, -1073741824.0, 1073741824.0)));
}

// The integer at or below V (FloorCoord) or at or above it (CeilCoord),
// kept within -Limit .. Limit; a value that is not a number becomes 0.
inline int32_t FloorCoord(double V, double Limit = 1e9) {
    if (std::isnan(V)) return 0;
    return static_cast<int32_t>(std::floor(std::clamp(V, -Limit, Limit)));
}
inline int32_t CeilCoord(double V, double Limit = 1e9) {
    if (std::isnan(V)) return 0;
    return static_cast<int32_t>(std::ceil(std::clamp(V, -Limit, Limit)));
}

}  // namespace velmo
