// The peer pass: runs every peer command the corpus tests share
// (CorpusPeerCommands.h) and the text peers once on each corpus file,
// spread over the cores, into the tool cache, which the corpus tests then
// read. CTest runs it as corpus.peer_pass before any corpus test (a fixture
// they require). It compares nothing: a tool that fails or hangs on a file
// is kept as such for the tests to judge. It ends with 0 when it kept the
// answers, and with CTest's skip code when there is no corpus or no cache to
// keep them in, so that a run without them shows the pass as skipped.
// With --share it only prints the share of the corpus the tests check.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/CorpusPeerCommands.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TextAgreement.h"

namespace fs = std::filesystem;

namespace {
// CTest's code for a skipped test (SKIP_RETURN_CODE of corpus.peer_pass).
constexpr int kSkippedExitCode = 77;
}  // namespace

int main(int argc, char** argv) {
    // --share: only print the share of the corpus this run's tests check
    // (tools/test shows it in the log, where passing tests print nothing).
    if (argc > 1 && std::string(argv[1]) == "--share") {
        std::printf("%s\n", vpltest::CorpusDir().empty() ? "corpus share: no corpus folder"
                                                         : vpltest::CorpusShareLine().c_str());
        return 0;
    }
    const std::vector<fs::path> Files = vpltest::CorpusPdfs();
    if (Files.empty()) {
        std::printf("peer pass: no corpus folder (set CORPUS_DIR), nothing to do\n");
        return kSkippedExitCode;
    }
    if (vpltest::ToolOutputCacheDir().empty()) {
        std::printf("peer pass: no user cache folder (XDG_CACHE_HOME or HOME), nothing kept\n");
        return kSkippedExitCode;
    }
    // One work item a command on a file; the text peers are two more. The
    // items of one file are spread over the threads, so the runs of a file a
    // tool hangs on end together instead of one after another. One thread a
    // processor CTest gives the pass (PROCESSORS of tests/CMakeLists.txt):
    // the tools' starts are work for the processor, not waits, so more
    // threads only share it, and a tool that loops on a file then reaches
    // its processor limit, kept at once, before the clock's, which a shared
    // processor reaches first and which is tried again with twice the limits.
    const size_t PerFile = vpltest::PeerPassCommands(Files.front()).size() + 2;
    std::mutex Lock;
    std::map<std::string, int> TimedOut;  // by tool
    size_t Ran = 0;
    const auto Start = std::chrono::steady_clock::now();
    const unsigned Threads = std::clamp(vpltest::UsableCores(), 1u, 4u);
    vpltest::ParallelFor(Files.size() * PerFile, [&](size_t Item) {
        const fs::path& File = Files[Item / PerFile];
        const size_t Which = Item % PerFile;
        std::string Tool;
        bool Hung = false;
        if (Which + 2 < PerFile) {
            const vpltest::TPeerCommand Command = vpltest::PeerPassCommands(File)[Which];
            if (!vpltest::HaveTool(Command.argv[0])) return;
            Tool = Command.argv[0];
            Hung = vpltest::RunCorpusPeer(Command, File).timedOut;
        } else {
            const auto Peer = Which + 2 == PerFile ? vpltest::TTextPeer::Pdftotext
                                                   : vpltest::TTextPeer::Mutool;
            Tool = vpltest::TextPeerName(Peer);
            if (!vpltest::HaveTool(Tool)) return;
            const vpltest::TPeerPageTexts Texts = vpltest::PeerPageTexts(
                Peer, File, vpltest::kCorpusPeerPages, vpltest::kCorpusTextPeerSeconds);
            Hung = Texts.error.find("timed out") != std::string::npos;
        }
        std::lock_guard<std::mutex> Guard(Lock);
        ++Ran;
        if (Hung) ++TimedOut[Tool];
    }, Threads);
    const double Seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    std::string Hangs;
    for (const auto& [Tool, Count] : TimedOut) Hangs += " " + Tool + " " + std::to_string(Count);
    std::printf("peer pass: %zu files, %zu peer answers in %.1f s (from the cache or run), "
                "timed out:%s\n",
                Files.size(), Ran, Seconds, Hangs.empty() ? " none" : Hangs.c_str());
    return 0;
}
