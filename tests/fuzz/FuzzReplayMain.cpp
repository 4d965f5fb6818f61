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
// well, naming the input, when
// - an input takes more processor time than the limit, counted over every
//   thread of the process (a kept hang must stay fixed;
//   VPL_FUZZ_REPLAY_SECONDS, default 20: the fuzz runs allow 10 s an input,
//   this build is slower but not by this much). An input still running at
//   the limit ends the run there;
// - the process's peak resident memory passes the memory limit
//   (VPL_FUZZ_REPLAY_MB, default 1024, the cap the libFuzzer runs put on an
//   allocation), or, under the sanitizers, one allocation asks for more than
//   it. Either ends the run at once: the peak never falls again, so no
//   later input could be judged, and an input that keeps allocating must not
//   take the machine's memory with it;
// - no path holds an input at all.
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerInitialize(int* Argc, char*** Argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);

// The sanitizers' allocation hooks, there only in a sanitized build.
extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*MallocHook)(const volatile void*, size_t),
    void (*FreeHook)(const volatile void*)) __attribute__((weak));
extern "C" void __sanitizer_print_stack_trace() __attribute__((weak));

namespace {

namespace fs = std::filesystem;

// All threads' processor time: an input that hands its work to a thread of
// its own is measured as well.
double ProcessSeconds() {
    timespec T{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
    return double(T.tv_sec) + double(T.tv_nsec) / 1e9;
}

// The process's peak resident memory so far, in MB.
long PeakMB() {
    rusage U{};
    getrusage(RUSAGE_SELF, &U);
    return U.ru_maxrss / 1024;  // kilobytes on Linux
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

double PositiveEnv(const char* Name, double Default) {
    if (const char* Env = std::getenv(Name); Env && *Env) {
        const double V = std::atof(Env);
        if (V > 0) return V;
    }
    return Default;
}

double LimitSeconds() { return PositiveEnv("VPL_FUZZ_REPLAY_SECONDS", 20); }
long LimitMB() { return long(PositiveEnv("VPL_FUZZ_REPLAY_MB", 1024)); }

// The input being replayed and when it began, as the watcher and the
// allocation hook see them. Current points into a string that lives until
// the next input is named. Turn is odd while an input runs and steps on at
// its start and its end, so the watcher can tell that what it read belongs
// to one input.
std::atomic<const char*> Current{nullptr};
std::atomic<double> CurrentStart{0};
std::atomic<unsigned> Turn{0};
bool Running() { return Turn.load(std::memory_order_relaxed) & 1; }
long MemoryLimitMB = 1024;
size_t BlockLimit = size_t(1024) << 20;
double TimeLimit = 20;

// One report ends the run, whoever finds the fault first.
std::atomic_flag Ending = ATOMIC_FLAG_INIT;

[[noreturn]] void EndRun() {
    std::fflush(stdout);
    std::fflush(stderr);
    // No exit handlers: the leak checker would report what the cut-short
    // input still holds.
    std::_Exit(1);
}

const char* CurrentName() {
    const char* Name = Current.load();
    return Name ? Name : "(before the first input)";
}

// Fails the run when the peak has passed the limit; the input named is the
// one running, or the one just ended, since the main thread checks after
// each input before it names the next.
void CheckMemory() {
    const long Peak = PeakMB();
    if (Peak <= MemoryLimitMB || Ending.test_and_set()) return;
    std::fprintf(stderr, "OUT OF MEMORY: %s raised the peak resident memory to %ld MB (limit %ld MB)\n",
                 CurrentName(), Peak, MemoryLimitMB);
    EndRun();
}

// Under the sanitizers, every allocation passes here: one block over the
// limit fails at once, as it would in a libFuzzer run, whether or not the
// input then touches it.
void OnAllocation(const volatile void*, size_t Size) {
    if (Size <= BlockLimit || !Running() || Ending.test_and_set())
        return;
    std::fprintf(stderr, "OUT OF MEMORY: %s asked for one block of %zu MB (limit %ld MB)\n",
                 CurrentName(), Size >> 20, MemoryLimitMB);
    if (__sanitizer_print_stack_trace) __sanitizer_print_stack_trace();
    EndRun();
}

// The hooks come in pairs: the sanitizers take neither without the other.
void OnRelease(const volatile void*) {}

// Watches the input that is running: its memory, and its processor time,
// so that neither a runaway allocation nor a hang outlives the limit by
// more than a moment.
class TWatcher {
public:
    TWatcher() : FThread([this] { Watch(); }) {}
    ~TWatcher() {
        {
            std::lock_guard<std::mutex> Lock(FMutex);
            FStop = true;
        }
        FWake.notify_all();
        FThread.join();
    }
    TWatcher(const TWatcher&) = delete;
    TWatcher& operator=(const TWatcher&) = delete;

private:
    void Watch() {
        std::unique_lock<std::mutex> Lock(FMutex);
        while (!FWake.wait_for(Lock, std::chrono::milliseconds(50), [this] { return FStop; })) {
            const unsigned Seen = Turn.load();
            if (!(Seen & 1)) continue;
            CheckMemory();
            const double Took = ProcessSeconds() - CurrentStart.load();
            if (Took > TimeLimit && Turn.load() == Seen && !Ending.test_and_set()) {
                std::fprintf(stderr,
                             "SLOW: %s has taken %.2f s of processor time and is still running "
                             "(limit %.2f s)\n",
                             CurrentName(), Took, TimeLimit);
                EndRun();
            }
        }
    }

    std::mutex FMutex;
    std::condition_variable FWake;
    bool FStop = false;
    std::thread FThread;
};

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

    // Every name stays put while the watcher runs: it may still be reading
    // one input's name when the next starts.
    std::vector<std::string> Names;
    for (int I = 2; I < Argc; ++I)
        for (const fs::path& File : InputsOf(Argv[I])) Names.push_back(File.string());

    TimeLimit = LimitSeconds();
    MemoryLimitMB = LimitMB();
    BlockLimit = size_t(MemoryLimitMB) << 20;
    if (__sanitizer_install_malloc_and_free_hooks)
        __sanitizer_install_malloc_and_free_hooks(OnAllocation, OnRelease);
    TWatcher Watcher;

    int Count = 0, Slow = 0;
    for (const std::string& Name : Names) {
        std::ifstream In(Name, std::ios::binary);
        if (!In) {
            std::fprintf(stderr, "cannot read %s\n", Name.c_str());
            return 1;
        }
        const std::string Data{std::istreambuf_iterator<char>(In), {}};
        // Named before it runs: a crash report follows this line.
        std::fprintf(stderr, "input %s (%zu bytes)\n", Name.c_str(), Data.size());
        std::fflush(stderr);
        Current = Name.c_str();
        const double Start = ProcessSeconds();
        CurrentStart = Start;
        ++Turn;
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(Data.data()), Data.size());
        ++Turn;
        const double Took = ProcessSeconds() - Start;
        CheckMemory();
        if (Took > TimeLimit) {
            std::fprintf(stderr, "SLOW: %s took %.1f s of processor time (limit %.1f s)\n",
                         Name.c_str(), Took, TimeLimit);
            ++Slow;
        }
        ++Count;
    }
    if (Count == 0) {
        std::fprintf(stderr, "no inputs for %s in the paths given\n", Argv[1]);
        return 1;
    }
    std::printf("%s: %d inputs replayed, %d over the time limit, peak resident memory %ld MB\n",
                Argv[1], Count, Slow, PeakMB());
    return Slow == 0 ? 0 : 1;
}
