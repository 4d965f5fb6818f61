// Small helpers shared by the application tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/WideFile.h"
#include "tests/support/TestSupport.h"

namespace vpltest {

// A file path as the wide file-name arguments of the tools take it.
inline std::u16string Wide(const std::filesystem::path& P) {
    return velmo::FileSystemNameToWide(P.string());
}

// The names in a folder, sorted; none when it is not a folder.
inline std::vector<std::string> FilesIn(const std::filesystem::path& Dir) {
    std::vector<std::string> Names;
    if (!std::filesystem::is_directory(Dir)) return Names;
    for (const auto& E : std::filesystem::directory_iterator(Dir))
        Names.push_back(E.path().filename());
    std::sort(Names.begin(), Names.end());
    return Names;
}

// Runs ImageMagick's convert with Args; the test fails when it does.
inline void Magick(const std::vector<std::string>& Args) {
    std::vector<std::string> A = {"convert"};
    A.insert(A.end(), Args.begin(), Args.end());
    const auto R = RunCommand(A);
    ASSERT_EQ(R.exitCode, 0) << R.err;
}

}  // namespace vpltest
