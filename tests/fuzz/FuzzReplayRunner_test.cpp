// The replay program CTest runs once per fuzz target: a broken input must
// fail its entry, whether it aborts, trips only a sanitizer, hangs (on any
// thread) or takes more memory than a libFuzzer run allows, and every
// registered target must have an entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

// The sanitizers are on: GCC says so by a macro, clang by a feature test.
#if defined(__SANITIZE_ADDRESS__)
#define VPL_REPLAY_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VPL_REPLAY_SANITIZED 1
#endif
#endif

namespace {

struct ReplayCase {
    const char* name;
    std::map<std::string, std::string> inputs;  // file name -> bytes
    bool passes;
    std::vector<const char*> said;  // each in the program's output
    const char* seconds = "60";     // processor-time limit of an input
};

std::vector<ReplayCase> Cases() {
    std::vector<ReplayCase> C = {
        {"clean", {{"a", "fine"}, {"b", "also fine"}}, true, {"2 inputs replayed"}},
        // The failing seed comes last: the inputs before it ran clean.
        {"abort", {{"a", "fine"}, {"z", "abort"}}, false, {"/z (5 bytes)"}},
        // Half a second of processor time against a limit of 0.2 s, on the
        // replaying thread and on a thread of the input's own.
        {"slow", {{"s", "spin"}}, false, {"SLOW: ", "/s "}, "0.2"},
        {"slow_thread", {{"a", "fine"}, {"t", "thread"}}, false, {"SLOW: ", "/t "}, "0.2"},
        // 1.5 GB written in blocks of 48 MB, over the default limit of 1 GB.
        {"memory", {{"a", "fine"}, {"m", "memory"}}, false,
         {"OUT OF MEMORY: ", "/m raised the peak resident memory", "(limit 1024 MB)"}},
        {"none", {}, false, {"no inputs for replay_selftest"}},
    };
#ifdef VPL_REPLAY_SANITIZED
    C.push_back({"sanitizer", {{"o", "overflow"}}, false, {"heap-buffer-overflow"}});
    // One block of 1.5 GB, left almost untouched: no resident memory shows
    // it, the allocation does.
    C.push_back({"one_block", {{"b", "block"}}, false,
                 {"OUT OF MEMORY: ", "/b asked for one block of 1536 MB"}});
#endif
    return C;
}

void PrintTo(const ReplayCase& C, std::ostream* Os) { *Os << C.name; }

class FuzzReplayRunner : public testing::TestWithParam<ReplayCase> {};

TEST_P(FuzzReplayRunner, FailsOnABrokenInput) {
    const ReplayCase& C = GetParam();
    vpltest::TempDir Dir;
    for (const auto& [Name, Bytes] : C.inputs) vpltest::WriteFile(Dir / Name, Bytes);
    vpltest::ScopedEnv Limit("VPL_FUZZ_REPLAY_SECONDS", std::string(C.seconds));
    vpltest::ScopedEnv Memory("VPL_FUZZ_REPLAY_MB", std::nullopt);
    const vpltest::CommandResult R =
        vpltest::RunCommand({VPL_FUZZ_REPLAY, "replay_selftest", Dir.path().string()}, 120);
    ASSERT_FALSE(R.timedOut);
    EXPECT_EQ(R.exitCode == 0, C.passes) << "exit " << R.exitCode << "\n" << R.out << R.err;
    for (const char* Said : C.said)
        EXPECT_NE((R.out + R.err).find(Said), std::string::npos) << Said << "\n" << R.out << R.err;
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
