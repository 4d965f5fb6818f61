// Replays kept inputs through a fuzz target's entry point without libFuzzer:
// the ordinary sanitized test build links this main with FuzzEntry.cpp and
// the targets' work, and CTest runs it once per target over the target's
// seeds and the inputs that once made it fail.
//
// Usage: vpl_fuzz_replay TARGET PATH...   every file of each folder PATH
//                                         (or the file PATH) in name order
//        vpl_fuzz_replay --list           the registered targets
//
// An input that crashes or trips a sanitizer ends the program with the
// sanitizer's report, after the line naming the input. The run fails as
// well when an input takes more processor time than the limit (a kept hang
// must stay fixed; VPL_FUZZ_REPLAY_SECONDS, default 20: the fuzz runs allow
// 10 s an input, this build is slower but not by this much) or when no path
// holds an input at all.
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerInitialize(int* Argc, char*** Argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);

namespace {

namespace fs = std::filesystem;

double ThreadSeconds() {
    timespec T{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
    return double(T.tv_sec) + double(T.tv_nsec) / 1e9;
}

// The files a path names: itself, or a folder's regular files in name order.
// A path that does not exist names none (a target may have seeds only).
std::vector<fs::path> InputsOf(const fs::path& Path) {
    std::vector<fs::path> Files;
    std::error_code Ec;
    if (fs::is_regular_file(Path, Ec)) return {Path};
    for (auto It = fs::directory_iterator(Path, Ec); !Ec && It != fs::end(It); It.increment(Ec))
        if (It->is_regular_file(Ec)) Files.push_back(It->path());
    std::sort(Files.begin(), Files.end());
    return Files;
}

double LimitSeconds() {
    if (const char* Env = std::getenv("VPL_FUZZ_REPLAY_SECONDS"); Env && *Env) {
        const double V = std::atof(Env);
        if (V > 0) return V;
    }
    return 20;
}

}  // namespace

int main(int Argc, char** Argv) {
    if (Argc == 2 && std::string(Argv[1]) == "--list") {
        for (const velmo::fuzz::TFuzzTarget& T : velmo::fuzz::RegisteredTargets())
            std::printf("%s\n", T.Name);
        return 0;
    }
    if (Argc < 3) {
        std::fprintf(stderr, "usage: %s TARGET PATH... | --list\n", Argc > 0 ? Argv[0] : "replay");
        return 2;
    }
    // The entry point picks its target by this variable before its program
    // name; an unknown name ends the program there with the list of targets.
    setenv("VPL_FUZZ_TARGET", Argv[1], 1);
    LLVMFuzzerInitialize(&Argc, &Argv);

    const double Limit = LimitSeconds();
    int Count = 0, Slow = 0;
    for (int I = 2; I < Argc; ++I) {
        for (const fs::path& File : InputsOf(Argv[I])) {
            std::ifstream In(File, std::ios::binary);
            if (!In) {
                std::fprintf(stderr, "cannot read %s\n", File.c_str());
                return 1;
            }
            const std::string Data{std::istreambuf_iterator<char>(In), {}};
            // Named before it runs: a crash report follows this line.
            std::fprintf(stderr, "input %s (%zu bytes)\n", File.c_str(), Data.size());
            std::fflush(stderr);
            const double Start = ThreadSeconds();
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(Data.data()), Data.size());
            const double Took = ThreadSeconds() - Start;
            if (Took > Limit) {
                std::fprintf(stderr, "SLOW: %s took %.1f s of processor time (limit %.1f s)\n",
                             File.c_str(), Took, Limit);
                ++Slow;
            }
            ++Count;
        }
    }
    if (Count == 0) {
        std::fprintf(stderr, "no inputs for %s in the paths given\n", Argv[1]);
        return 1;
    }
    std::printf("%s: %d inputs replayed, %d over the time limit\n", Argv[1], Count, Slow);
    return Slow == 0 ? 0 : 1;
}
