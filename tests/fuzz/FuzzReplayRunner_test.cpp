// The replay program CTest runs once per fuzz target: a broken input must
// fail its entry, whether it aborts, trips only a sanitizer or hangs, and
// every registered target must have an entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

struct ReplayCase {
    const char* name;
    std::map<std::string, std::string> inputs;  // file name -> bytes
    bool passes;
    const char* said;  // in the program's output
};

std::vector<ReplayCase> Cases() {
    std::vector<ReplayCase> C = {
        {"clean", {{"a", "fine"}, {"b", "also fine"}}, true, "2 inputs replayed"},
        // The failing seed comes last: the inputs before it ran clean.
        {"abort", {{"a", "fine"}, {"z", "abort"}}, false, "/z (5 bytes)"},
        {"slow", {{"s", "spin"}}, false, "SLOW: "},
        {"none", {}, false, "no inputs for replay_selftest"},
    };
#ifdef __SANITIZE_ADDRESS__
    C.push_back({"sanitizer", {{"o", "overflow"}}, false, "heap-buffer-overflow"});
#endif
    return C;
}

class FuzzReplayRunner : public testing::TestWithParam<ReplayCase> {};

TEST_P(FuzzReplayRunner, FailsOnABrokenInput) {
    const ReplayCase& C = GetParam();
    vpltest::TempDir Dir;
    for (const auto& [Name, Bytes] : C.inputs) vpltest::WriteFile(Dir / Name, Bytes);
    // The spinning input takes half a second; the limit is set below it.
    vpltest::ScopedEnv Limit("VPL_FUZZ_REPLAY_SECONDS", std::string("0.2"));
    const vpltest::CommandResult R =
        vpltest::RunCommand({VPL_FUZZ_REPLAY, "replay_selftest", Dir.path().string()}, 120);
    ASSERT_FALSE(R.timedOut);
    EXPECT_EQ(R.exitCode == 0, C.passes) << "exit " << R.exitCode << "\n" << R.out << R.err;
    EXPECT_NE((R.out + R.err).find(C.said), std::string::npos) << R.out << R.err;
}

INSTANTIATE_TEST_SUITE_P(Inputs, FuzzReplayRunner, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<ReplayCase>& I) {
                             return std::string(I.param.name);
                         });

TEST(FuzzReplayEntries, EveryRegisteredTargetHasAnEntry) {
    const vpltest::CommandResult R = vpltest::RunCommand({VPL_FUZZ_REPLAY, "--list"}, 120);
    ASSERT_EQ(R.exitCode, 0) << R.err;
    std::vector<std::string> Registered, Entries;
    std::istringstream Lines(R.out);
    for (std::string L; std::getline(Lines, L);)
        if (!L.empty() && L != "replay_selftest") Registered.push_back(L);
    std::istringstream Names(VPL_FUZZ_ENTRY_NAMES);
    for (std::string N; std::getline(Names, N, ',');) Entries.push_back(N);
    std::sort(Registered.begin(), Registered.end());
    std::sort(Entries.begin(), Entries.end());
    EXPECT_EQ(Registered, Entries);
}

TEST(FuzzReplayEntries, AnUnknownTargetFails) {
    const vpltest::CommandResult R =
        vpltest::RunCommand({VPL_FUZZ_REPLAY, "no_such_target", "/dev/null"}, 120);
    EXPECT_NE(R.exitCode, 0);
    EXPECT_NE(R.err.find("no fuzz target named"), std::string::npos) << R.err;
}

}  // namespace
