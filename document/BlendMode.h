// The PDF blend modes, in the order of their /BM names: the document writes
// them into graphics states and the renderer composes with them.
#pragma once

#include <cstdint>
#include <string_view>

namespace velmo {

enum TPDFBlendMode : uint8_t {
    bmNormal,
    bmMultiply,
    bmScreen,
    bmOverlay,
    bmDarken,
    bmLighten,
    bmColorDodge,
    bmColorBurn,
    bmHardLight,
    bmSoftLight,
    bmDifference,
    bmExclusion,
    bmHue,
    bmSaturation,
    bmColor,
    bmLuminosity
};

// The /BM name of a blend mode; "Normal" for a value outside the list.
std::string_view BlendModeName(TPDFBlendMode Mode);

}  // namespace velmo
