// Small helpers shared by the core tests beyond the byte-level ones.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <limits>
#include <string>

#include "platform/files/WideFile.h"

namespace vpltest {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

// A file path as the wide file-name arguments take it.
inline std::u16string Wide(const std::filesystem::path& P) {
    return velmo::FileSystemNameToWide(P.string());
}

// A UTF-16 string of the given code units.
inline std::u16string Utf16Units(std::initializer_list<int> Units) {
    std::u16string S;
    for (int X : Units) S += static_cast<char16_t>(X);
    return S;
}

}  // namespace vpltest
