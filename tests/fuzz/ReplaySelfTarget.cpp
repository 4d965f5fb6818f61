// A target that exists only to test the replay program: it fails on purpose
// for inputs that ask it to, so the runner's test can show that a broken
// seed fails the replay. Linked into the replay program alone, never fuzzed.
#include <time.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/fuzz/FuzzTargets.h"

namespace velmo::fuzz {
namespace {

double ThreadSeconds() {
    timespec T{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
    return double(T.tv_sec) + double(T.tv_nsec) / 1e9;
}

// Half a second of this thread's processor time, as a hang cut short.
void Spin() {
    const double Start = ThreadSeconds();
    while (ThreadSeconds() - Start < 0.5) {
    }
}

constexpr size_t kMB = size_t(1) << 20;

void ReplaySelfTest(std::string_view Data) {
    if (Data.substr(0, 5) == "abort") std::abort();
    if (Data.substr(0, 8) == "overflow") {
        // A read past a heap block: only the sanitizers notice it.
        std::vector<char> Block(Data.begin(), Data.end());
        volatile char Past = Block.data()[Block.size()];
        (void)Past;
    }
    if (Data.substr(0, 4) == "spin") Spin();
    // The same work on a thread of its own, the caller waiting idle.
    if (Data.substr(0, 6) == "thread") std::thread(Spin).join();
    if (Data.substr(0, 6) == "memory") {
        // 1.5 GB in blocks of 48 MB, each written, none larger than any
        // one-block limit would allow.
        std::vector<std::unique_ptr<char[]>> Blocks;
        for (size_t Total = 0; Total < 1536 * kMB; Total += 48 * kMB) {
            Blocks.emplace_back(new char[48 * kMB]);
            std::memset(Blocks.back().get(), 1, 48 * kMB);
        }
    }
    if (Data.substr(0, 5) == "block") {
        // One block of 1.5 GB, of which only the first page is written.
        volatile size_t Size = 1536 * kMB;
        std::unique_ptr<char[]> Block(new char[Size]);
        Block[0] = 1;
    }
}

}  // namespace

VPL_FUZZ_TARGET(replay_selftest, ReplaySelfTest);

}  // namespace velmo::fuzz
