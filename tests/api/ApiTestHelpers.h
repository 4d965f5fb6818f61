// Small helpers shared by the library-interface tests.
#pragma once

#include <filesystem>
#include <string>

#include "platform/files/WideFile.h"

namespace vpltest {

// A file path as the library's wide file-name arguments take it.
inline std::u16string Wide(const std::filesystem::path& P) {
    return velmo::FileSystemNameToWide(P.string());
}

// The body of a stream object: its dictionary entries, the length and the data.
inline std::string StreamObject(const std::string& Dict, const std::string& Data) {
    return "<< " + Dict + " /Length " + std::to_string(Data.size()) + " >>\nstream\n" + Data +
           "\nendstream";
}

}  // namespace vpltest
