// What the tests of the installed library share: installing this build tree
// into a prefix, running shell commands and the programs built against the
// prefix, and describing their results.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TestSupport.h"

namespace vpltest::installed {

// The leak suppressions of the tests hold for the programs built against
// the installed library too: they link the same libraries.
inline const std::string kChildEnv = "LSAN_OPTIONS=suppressions=" VPL_LSAN_SUPPRESSIONS_FILE;

inline std::string Quote(const std::filesystem::path& P) { return "'" + P.string() + "'"; }

inline CommandResult Shell(const std::string& Command, double Timeout = 300) {
    return RunCommand({"sh", "-c", Command}, Timeout);
}

inline std::string Describe(const CommandResult& R) {
    return "exit " + std::to_string(R.exitCode) + (R.timedOut ? " (timed out)" : "") +
           "\n--- out\n" + OneLine(R.out, 2000) + "\n--- err\n" + OneLine(R.err, 4000);
}

// Installs the components of this build tree into Prefix; empty when all
// went in, else the failed command's description.
inline std::string Install(const std::filesystem::path& Prefix,
                           const std::vector<std::string>& Components) {
    for (const std::string& C : Components) {
        const auto R = RunCommand({VPL_CMAKE_COMMAND, "--install", VPL_BUILD_DIR, "--prefix",
                                   Prefix.string(), "--component", C},
                                  600);
        if (R.exitCode != 0) return "component " + C + ": " + Describe(R);
    }
    return {};
}

// Width and height from a PNG file's header; 0, 0 when it is not one.
inline std::pair<uint32_t, uint32_t> PngSize(const std::filesystem::path& File) {
    const std::string B = ReadFile(File);
    if (B.size() < 24 || B.compare(1, 3, "PNG") != 0) return {0, 0};
    auto Be = [&](size_t At) {
        return uint32_t(uint8_t(B[At])) << 24 | uint32_t(uint8_t(B[At + 1])) << 16 |
               uint32_t(uint8_t(B[At + 2])) << 8 | uint32_t(uint8_t(B[At + 3]));
    };
    return {Be(16), Be(20)};
}

}  // namespace vpltest::installed
