// What the tests of the libraries opened on first use look at: whether a
// library is mapped into this process, and a check run in a new run of the
// test program, which has mapped only what it needs by then and whose
// library tables are first looked up there (after a stand-in module may have
// taken a library's name).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

namespace vpltest {

// Whether a file named Soname, or Soname and more version numbers
// ("libtiff.so.6.0.0"), is mapped into this process.
inline bool IsMapped(std::string_view Soname) {
    std::ifstream Maps("/proc/self/maps");
    for (std::string Line; std::getline(Maps, Line);) {
        const size_t Slash = Line.rfind('/');
        if (Slash == std::string::npos) continue;
        const std::string_view File = std::string_view(Line).substr(Slash + 1);
        if (File.starts_with(Soname) &&
            (File.size() == Soname.size() || File[Soname.size()] == '.'))
            return true;
    }
    return false;
}

// The same for a module name as the module layer takes it (ASCII).
inline bool IsMapped(std::u16string_view Soname) {
    return IsMapped(std::string(Soname.begin(), Soname.end()));
}

// Runs Check in a new run of this program ("threadsafe" death-test style);
// Check returns what went wrong, which the child writes to its standard
// error for the report.
inline void InNewProcess(const std::function<std::string()>& Check) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::string Failures = Check();
            std::fputs(Failures.c_str(), stderr);
            std::exit(Failures.empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace vpltest
