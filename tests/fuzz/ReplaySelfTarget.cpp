// A target that exists only to test the replay program: it fails on purpose
// for inputs that ask it to, so the runner's test can show that a broken
// seed fails the replay. Linked into the replay program alone, never fuzzed.
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <vector>

#include "tests/fuzz/FuzzTargets.h"

namespace velmo::fuzz {
namespace {

void ReplaySelfTest(std::string_view Data) {
    if (Data.substr(0, 5) == "abort") std::abort();
    if (Data.substr(0, 8) == "overflow") {
        // A read past a heap block: only the sanitizers notice it.
        std::vector<char> Block(Data.begin(), Data.end());
        volatile char Past = Block.data()[Block.size()];
        (void)Past;
    }
    if (Data.substr(0, 4) == "spin") {
        // Half a second of processor time, as a hang cut short.
        const std::clock_t Start = std::clock();
        while (std::clock() - Start < CLOCKS_PER_SEC / 2) {
        }
    }
}

}  // namespace

VPL_FUZZ_TARGET(replay_selftest, ReplaySelfTest);

}  // namespace velmo::fuzz
