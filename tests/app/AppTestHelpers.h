// Small helpers shared by the application tests.
#pragma once

#include <filesystem>
#include <string>

#include "platform/files/WideFile.h"

namespace vpltest {

// A file path as the wide file-name arguments of the tools take it.
inline std::u16string Wide(const std::filesystem::path& P) {
    return velmo::FileSystemNameToWide(P.string());
}

}  // namespace vpltest
