// Shared helpers of the test executables: the corpus folder, oracle commands
// run as child processes, and work isolated in a child with a time limit.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vpltest {

// Root of the source tree.
std::filesystem::path SourceDir();

// Folder of real-world PDFs: $CORPUS_DIR, else ../shared/corpus beside the
// project. Empty when that folder does not exist.
std::filesystem::path CorpusDir();

// Folder of the files whose pages are still drawn wrong, kept apart from the
// corpus (read them in place, never copy them): $FAULTS_DIR, else
// ../shared/faults beside the project, else faults beside the corpus folder.
// Empty when none of these exists.
std::filesystem::path FaultsDir();

// The *.pdf files below the corpus folder (any case of the extension) that
// this run checks, sorted: every one on a machine of eight processors or
// more; on a smaller one, the share CorpusShare() gives, so that a run of
// every test stays within CI's budget there.
std::vector<std::filesystem::path> CorpusPdfs();

// The share of the corpus files a run checks, as Taken of Of: every file
// (Of 0) on eight processors or more; else Taken = the usable processors of
// twenty, a tenth of the files on two. VPL_CORPUS_SHARE overrides it ("all",
// or "K/N"). Which files a share holds follows from their path inside the
// corpus alone, so every run of one share checks the same files, and the
// share of fewer processors lies inside that of more.
struct TCorpusShare {
    unsigned Taken = 0, Of = 0;
    bool All() const { return Of == 0 || Taken >= Of; }
};
TCorpusShare CorpusShare();

// Every corpus file, whatever the share: for a test of a rare kind whose
// files a cheap look at their bytes finds, so that a share never leaves it
// without files.
std::vector<std::filesystem::path> AllCorpusPdfs();

// How many files (or pages, where a test counts pages) of its kind the
// running test checked (calls add up): those it compared, not those it
// looked at to find them. Each test of a
// *_corpus.cpp file that draws on CorpusPdfs() says it once it has checked
// them, and fails when it does not. At the test's end the test programs'
// main (InstallCorpusShareReport) prints the share it ran on, as
// "corpus share: 2/20 (80 of 846 files); checked by this test: 3",
// and judges a count of none: under a share the test is skipped, with a
// message naming the share (the files of its kind lie outside it); over the
// whole corpus it fails, since the corpus holds nothing it can check.
void CorpusChecked(size_t Files);

// A check that the corpus holds something rare (Count of it more than none)
// that a share may lack: expected over the whole corpus; under a share a
// count of none prints that the check is left to a run over every file.
// What names the thing: "font replaced by ReplaceFonts(0)".
void ExpectInCorpus(long Count, const std::string& What);

// "corpus share: 2/20 (80 of 846 files)", or "corpus share: all (846
// files)": the share the corpus tests of this run check (tools/test prints
// it before running them, through `vpl_peer_pass --share`).
std::string CorpusShareLine();

// Installs the report of CorpusChecked; the test programs' main calls it
// once gtest has read its flags.
void InstallCorpusShareReport();

// The step through CorpusPdfs() of a test of a slow kind: every tenth file
// of the whole corpus; every other file of a share, which is small already
// (a twentieth of the corpus on two processors).
size_t SlowKindStep();

// The processors this process may run on (its affinity, which a machine
// shared by `taskset` or a container narrows), at least 1.
unsigned UsableCores();

// The worker processes a corpus test that spreads its files starts: half
// the usable cores, 1 to 4, so that CTest can run another test beside it.
// CTest is told the same count (the PROCESSORS of tests/CMakeLists.txt).
unsigned CorpusWorkers();

// Runs Fn(0) .. Fn(Count - 1) on eight threads: the work is peer tools
// asked for many files at once, and a thread mostly waits for its tool (a
// short run is mostly the tool's start), so even two cores keep eight busy.
void ParallelFor(size_t Count, const std::function<void(size_t)>& Fn);
// The same on Threads threads (at least one).
void ParallelFor(size_t Count, const std::function<void(size_t)>& Fn, unsigned Threads);

// Processor time of the calling thread, in seconds. The limits that guard
// against quadratic or endless work are measured with it: the corpus tests
// share the machine, and a busy machine stretches the wall clock, not the
// work.
double ThreadSeconds();

// True when an executable of that name is on PATH.
bool HaveTool(const std::string& name);

struct CommandResult {
    int exitCode = -1;  // exit status, or -1 when killed or not started
    bool timedOut = false;
    // Timed out on its processor limit (not the clock's), which a loaded
    // machine does not stretch.
    bool outOfProcessorTime = false;
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs argv[0] (looked up on PATH) with the arguments; standard input is
// `input` (empty: /dev/null). The child is killed after timeoutSeconds.
// With cpuSeconds, it is also stopped once it has used that much processor
// time (timed out too): a tool looping on a file then costs that, not the
// whole limit of the clock, which stays for a tool that waits or crawls on
// a loaded machine.
CommandResult RunCommand(const std::vector<std::string>& argv, double timeoutSeconds = 120,
                         const std::string& input = std::string(), double cpuSeconds = 0);

// Hex SHA-256 of the bytes.
std::string Sha256Hex(std::string_view Data);
// "path|size|modification time" of a file, empty when it does not exist.
std::string FileStamp(const std::filesystem::path& File);
// Hex SHA-256 of the file's bytes, kept per path, size and time for the life
// of the process; empty when the file cannot be read.
std::string FileContentDigest(const std::filesystem::path& File);

// A tool's result on files the build does not change (the corpus), kept in
// the user's cache by those files' content, the other arguments and the
// tool's identity (its version line and its program file), so a later test
// run, in any build tree, reads it instead of running the tool again. Only
// for tools whose whole result is their exit status and output: an argument
// equal to one of Inputs stands for that file's content. A run the clock
// stopped runs once more with twice the limits (a loaded machine, not the
// file, may have stretched it); only when that one times out too is it
// kept, as timed out for that longer limit or a shorter one. A run stopped
// by its processor limit is kept as timed out at once, for its limit. The
// cache is
// ToolOutputCacheDir(); without one the tool just runs.
// A tool run under prlimit is known by prlimit's identity and the tool's.
// InputKeys, when given, stands for the inputs' contents in the key (by
// input): a digest the caller makes of an input whose bytes vary from run
// to run only where the tool's answer cannot depend on them.
CommandResult CachedToolRun(const std::vector<std::string>& argv, double timeoutSeconds,
                            const std::vector<std::filesystem::path>& Inputs, double cpuSeconds = 0,
                            const std::vector<std::string>& InputKeys = {});
// CachedToolRun for a tool whose answer is also the files it writes: those
// whose path starts with Out (a folder's path ending in a separator: every
// file in that folder) are kept with the entry and written back there by a
// later run. Out must name files the tool alone writes (a fresh folder or
// a name of its own), as files there before the run count as its output;
// an empty Out keeps no file (a tool that only prints, given a path that
// CachedToolRun would not see as its input's, such as "picture.tif[0]").
// An argument holding Out's path, an input's or one of Scratch's (a folder
// the tool keeps its own state in, with no bearing on the answer, such as a
// profile) stands for it in the key, anywhere in the argument; an input
// stands for its content and its file name, which a tool may name its
// output after. A run that times out is not kept.
CommandResult CachedToolFilesRun(const std::vector<std::string>& argv, double timeoutSeconds,
                                 const std::vector<std::filesystem::path>& Inputs,
                                 const std::filesystem::path& Out,
                                 const std::vector<std::filesystem::path>& Scratch = {},
                                 double cpuSeconds = 0);
// The problems `qpdf --check File` reported in R, each with the file's name
// taken out and every run of digits (numbers, offsets) made one "#", so the
// problems of a written file and of its source compare.
std::set<std::string> CheckProblems(const CommandResult& R, const std::filesystem::path& File);
// One font row of pdffonts' listing.
struct PdffontsRow {
    std::string Name;  // empty for "[none]"
    std::string Type;  // as listed without "(OT)": "Type 1C", "CID TrueType", ...
    bool Embedded = false, Subset = false;
    int Gen = 0;
};
// pdffonts' rows of File by object number, through CachedToolRun when
// Cached (File must then be one the build does not change).
std::map<int, PdffontsRow> PdffontsRows(const std::filesystem::path& File, bool Cached = true);

// $VPL_TOOL_CACHE when set, else velmo-tests/tool-output in $XDG_CACHE_HOME
// or ~/.cache; empty when there is neither.
std::filesystem::path ToolOutputCacheDir();

// Argv run under prlimit with an address-space limit of Bytes (as is when
// prlimit is missing). A peer tool given a decompression bomb then fails at
// its first large allocation instead of working until its time limit.
std::vector<std::string> WithAddressSpaceLimit(std::vector<std::string> argv, uint64_t Bytes);

enum class ChildOutcome { Ok, Failed, Crashed, TimedOut };

struct ChildResult {
    ChildOutcome outcome = ChildOutcome::Crashed;
    int exitCode = -1;
    std::string report;  // what the child wrote into its report string
};

// Runs fn in a forked child so that a crash or hang of the code under test
// is caught per input file. fn returns 0 for success and fills `report`; a
// sanitizer report or a signal gives Crashed, any other status Failed.
ChildResult RunIsolated(const std::function<int(std::string& report)>& fn, double timeoutSeconds);

// "timed out", "crashed" or "failed" for a child that did not end Ok.
const char* ChildOutcomeText(const ChildResult& child);

// RunIsolated over the items 0 .. count-1 with fewer processes: one forked
// child works through up to itemsPerChild items in turn (0: all of them),
// each with its own time limit. When an item crashes or hangs, the child is
// ended, that item alone gets Crashed or TimedOut, and a new child goes on
// with the next item. fn(item, report) returns 0 for success; results come
// back by item. State an item leaves in the child's memory is seen by the
// items after it in the same child: fn starts each item from its own inputs.
std::vector<ChildResult> RunIsolatedBatch(
    size_t count, const std::function<int(size_t item, std::string& report)>& fn,
    double timeoutSeconds, size_t itemsPerChild = 64);

// RunIsolatedBatch spread over Workers processes forked from this one, each
// running its share of the items through RunIsolatedBatch and sending the
// results back; the results are the same as one batch's, by item. Items are
// dealt out heaviest first, each to the worker with the least weight so far
// (Weights by item, e.g. file sizes; none: all alike). Call it while this
// process runs no other thread. Workers of 1 or less is RunIsolatedBatch.
std::vector<ChildResult> RunIsolatedBatchParallel(
    size_t count, const std::function<int(size_t item, std::string& report)>& fn,
    double timeoutSeconds, unsigned Workers, const std::vector<double>& Weights = {},
    size_t itemsPerChild = 64);

// The pages qpdf walks in a file (`qpdf --show-pages`): exitCode is qpdf's
// (0 clean, 3 with warnings, 2 refused), pages -1 unless it opened the file;
// needsPassword when it refused for the password.
struct QpdfPageList {
    int exitCode = -1;
    int pages = -1;
    bool needsPassword = false;
    std::vector<int> objects;  // object number of each page
};
// Cached: through the tool cache, for a corpus file opened without a
// password (the command the peer pass runs).
QpdfPageList QpdfPages(const std::filesystem::path& file, const std::string& password = "",
                       bool Cached = false);

// A PDF file of the given object bodies, numbered from 1, with a
// cross-reference table; object 1 is the catalog.
std::string PdfFromObjects(const std::vector<std::string>& bodies,
                           const std::string& version = "1.7");

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& data);

// A PNG of W x H pixels of 8-bit samples (Samples: rows top down, Channels
// bytes a pixel, no filter byte) of the colour type: 0 grey, 2 RGB, 4 grey
// and alpha, 6 RGBA.
std::string PngOfSamples(int W, int H, int ColourType, const std::string& Samples);

// The data of a zlib stream as zlib's own inflate gives it (checking the
// stream and its Adler-32): nothing when it fails or holds more than
// MaxSize bytes.
std::optional<std::string> ZlibInflate(std::string_view Stream, size_t MaxSize);

// A tool's or child's message on one line of a failure list: line breaks
// become spaces and text beyond Max characters is cut with "...".
std::string OneLine(std::string S, size_t Max = 300);

// A fresh folder below the system temporary folder, removed on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Sets an environment variable (or unsets it, for no value) for the scope
// and puts the old state back.
class ScopedEnv {
public:
    ScopedEnv(const char* Name, const std::optional<std::string>& Value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace vpltest

// Skips the current test with a message when the corpus is absent.
#define VPL_REQUIRE_CORPUS()                                            \
    do {                                                                \
        if (::vpltest::CorpusDir().empty())                             \
            GTEST_SKIP() << "corpus folder not found (set CORPUS_DIR)"; \
    } while (0)

namespace vpltest {
// VPL_REQUIRE_ALL_TOOLS set (and not "0"): the run is one where tools/deps
// installed every tool the tests name (tools/test, CI), so a missing one is
// a fault of the set-up, not a reason to skip.
inline bool RequireAllTools() {
    const char* Env = std::getenv("VPL_REQUIRE_ALL_TOOLS");
    return Env != nullptr && *Env != '\0' && std::string_view(Env) != "0";
}
}  // namespace vpltest

// Skips the current test for something tools/deps installs that is missing
// or gives no answer (an oracle tool, a font package, a peer's script), with
// Why as the message; fails it instead where every tool must be there
// (RequireAllTools). Every skip of that kind goes through here, so a run
// that must have them all cannot pass without one.
#define VPL_SKIP_MISSING(why)                                                             \
    do {                                                                                  \
        const std::string vplWhy_ = (why);                                                \
        if (::vpltest::RequireAllTools())                                                 \
            FAIL() << vplWhy_ << " (VPL_REQUIRE_ALL_TOOLS is set: tools/deps installs "   \
                      "every tool and package the tests need)";                           \
        GTEST_SKIP() << vplWhy_;                                                          \
    } while (0)

// VPL_SKIP_MISSING when an oracle tool is not on PATH.
#define VPL_REQUIRE_TOOL(name)                                                            \
    do {                                                                                  \
        if (!::vpltest::HaveTool(name))                                                   \
            VPL_SKIP_MISSING("tool '" + std::string(name) + "' is not installed");       \
    } while (0)

// VPL_SKIP_MISSING when a file a package installs (a font, a program outside
// PATH) is not there; package names the package.
#define VPL_REQUIRE_FILE(file, package)                                                   \
    do {                                                                                  \
        const std::filesystem::path vplFile_ = (file);                                    \
        if (!std::filesystem::exists(vplFile_))                                           \
            VPL_SKIP_MISSING(vplFile_.string() + " is not installed (package " +         \
                             std::string(package) + ")");                                 \
    } while (0)
