#pragma once
// The standard rubber stamps' pictures, built into the engine.

#include <string>
#include <string_view>

namespace velmo {

// The page content that draws the stamp named Name in a box of 120 × 33
// units: exact, case-sensitive match with the standard names
// (kStandardStampNames of document/StampHook.h); an empty or unknown name
// gives Draft. The data is inflated anew on every call; empty when it cannot
// be read.
std::string GetStampAppearanceContent(std::string_view Name);

}  // namespace velmo
