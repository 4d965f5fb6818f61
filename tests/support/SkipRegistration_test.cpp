// A unit suite runs as one CTest entry: a test in it that skips must show
// the entry as skipped, never as passed, and a failure beside the skip must
// still fail it. Shown by running CTest over the entry CMake registered for
// the probe suite below, with the probe told what to do.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/TestSupport.h"

namespace {

std::string ProbeMode() {
    const char* Env = std::getenv("VPL_SKIP_PROBE");
    return Env ? Env : "";
}

// Passes in an ordinary run; VPL_SKIP_PROBE makes some of it skip or fail.
TEST(SkipProbe, First) {
    if (ProbeMode() == "all" || ProbeMode() == "some" || ProbeMode() == "fail") GTEST_SKIP();
}
TEST(SkipProbe, Second) {
    if (ProbeMode() == "all") GTEST_SKIP();
    if (ProbeMode() == "fail") FAIL() << "failing as asked";
}
TEST(SkipProbe, NeedsAMissingTool) {
    if (ProbeMode() == "tool") VPL_REQUIRE_TOOL("vpl-no-such-tool");
}
TEST(SkipProbe, NeedsAMissingPackageFile) {
    if (ProbeMode() == "file") VPL_REQUIRE_FILE("/nonexistent/vpl-probe", "vpl-no-such-package");
}

// The lines of the build tree's CTest file that register the probe suite.
std::string ProbeRegistration() {
    std::ifstream In(std::string(VPL_TESTS_BINARY_DIR) + "/CTestTestfile.cmake");
    std::string Lines;
    for (std::string L; std::getline(In, L);)
        if (L.find("support/SkipProbe") != std::string::npos &&
            (L.rfind("add_test(", 0) == 0 || L.rfind("set_tests_properties(", 0) == 0))
            Lines += L + "\n";
    return Lines;
}

struct ProbeCase {
    const char* mode;
    const char* requireAll;  // VPL_REQUIRE_ALL_TOOLS, or null
    const char* shown;       // CTest's word for the entry
};

class SkipRegistration : public testing::TestWithParam<ProbeCase> {};

TEST_P(SkipRegistration, CTestShowsTheSuiteAs) {
    const ProbeCase& C = GetParam();
    const std::string Registration = ProbeRegistration();
    ASSERT_NE(Registration.find("add_test("), std::string::npos)
        << "no entry for support/SkipProbe in " << VPL_TESTS_BINARY_DIR;
    vpltest::TempDir Dir;
    vpltest::WriteFile(Dir / "CTestTestfile.cmake", Registration);
    vpltest::ScopedEnv Mode("VPL_SKIP_PROBE", std::string(C.mode));
    vpltest::ScopedEnv Require("VPL_REQUIRE_ALL_TOOLS",
                               C.requireAll ? std::optional<std::string>(C.requireAll)
                                            : std::nullopt);
    const vpltest::CommandResult R = vpltest::RunCommand(
        {VPL_CTEST_COMMAND, "--test-dir", Dir.path().string(), "--output-on-failure"}, 300);
    const std::string Out = R.out + R.err;
    EXPECT_NE(Out.find(C.shown), std::string::npos) << Out;
    const bool Failed = std::string(C.shown).find("Failed") != std::string::npos;
    EXPECT_EQ(R.exitCode != 0, Failed) << Out;
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SkipRegistration,
    testing::Values(ProbeCase{"", nullptr, "   Passed"},
                    ProbeCase{"all", nullptr, "***Skipped"},
                    // One test skipped beside a passing one: still seen.
                    ProbeCase{"some", nullptr, "***Skipped"},
                    // A skip does not hide a failure beside it.
                    ProbeCase{"fail", nullptr, "***Failed"},
                    ProbeCase{"tool", nullptr, "***Skipped"},
                    // Where every tool must be there, a missing one fails,
                    // and so does a missing file of a package.
                    ProbeCase{"tool", "1", "***Failed"},
                    ProbeCase{"file", nullptr, "***Skipped"},
                    ProbeCase{"file", "1", "***Failed"}),
    [](const testing::TestParamInfo<ProbeCase>& I) {
        return std::string(*I.param.mode ? I.param.mode : "none") +
               (I.param.requireAll ? "_required" : "");
    });

}  // namespace
