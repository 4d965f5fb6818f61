// What the tests of the libraries opened on first use look at: whether a
// library is mapped into this process, and a check run in a new run of the
// test program, which has mapped only what it needs by then and whose
// library tables are first looked up there (after a stand-in module may have
// taken a library's name).
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

namespace vpltest {

// Whether the shared object of that SONAME (the name the engine opens it by,
// platform/modules/LibraryNames.h) is loaded into this process: the loader
// finds a loaded object by it without loading one.
inline bool IsMapped(std::string_view Soname) {
    void* Object = dlopen(std::string(Soname).c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (Object != nullptr) dlclose(Object);
    return Object != nullptr;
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
