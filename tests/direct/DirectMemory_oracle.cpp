// Direct access reads a file object by object: the memory an operation
// takes must not grow with the file. Each operation runs in a process of
// its own under /usr/bin/time -v, on a file of N pages and one of 2N pages
// (64 MB more of page images), in both file forms; its peak resident size
// may grow by less than 16 MB. Loading the whole file into memory, the
// control, grows by at least 48 MB: the files are large enough to show a
// road that holds them. The file tools are measured the same way:
// linearizing, both transforms, extracting every other page, merging two
// copies of the file in one pass, rendering the last page as PNG, the text
// of every page, capturing every other page onto the first, encrypting,
// decrypting what was encrypted, and signing.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/direct/SignFiles.h"
#include "tests/support/LargePdf.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPages = 1000;
constexpr double kBoundedGrowthMB = 16;
constexpr double kControlGrowthMB = 48;

struct TOperation {
    const char* Name;
    bool Control;  // loads the whole file
    bool Writes;   // writes a file, given as the last argument
    int Round;
};
// They run in three rounds: "sign" opens its file exclusively, "decrypt"
// reads what "encrypt" wrote, and "append" changes its file.
const TOperation kOperations[] = {
    {"count", false, false, 0},     {"pages", false, false, 0},    {"save", false, true, 0},
    {"load", true, false, 0},       {"linearize", false, true, 0}, {"transform1", false, true, 0},
    {"transform2", false, true, 0}, {"extract", false, true, 0},   {"merge", false, true, 0},
    {"render", false, true, 0},     {"text", false, false, 0},     {"capture", false, true, 0},
    {"encrypt", false, true, 0},    {"sign", false, true, 1},      {"decrypt", false, true, 1},
    {"append", false, false, 2}};

// The page count an operation answers with for a file of Pages pages.
int ExpectedPages(const std::string& Operation, int Pages) {
    if (Operation == "append") return Pages + 3;
    if (Operation == "extract") return (Pages + 1) / 2;
    if (Operation == "merge") return 2 * Pages;
    // Pages 3, 5, ... are captured, each taken out of the tree.
    if (Operation == "capture") return Pages - (Pages >= 3 ? (Pages - 3) / 2 + 1 : 0);
    return Pages;
}

struct TRun {
    std::string Operation;
    std::string Form;  // "table" or "object streams"
    int Pages = 0;
    fs::path File;
    double MaxRssMB = -1;
    std::string Problem;  // empty when the operation succeeded
};

// Maximum resident set size in MB from /usr/bin/time -v's report; -1 when
// absent.
double MaxRssMB(const std::string& Report) {
    static const std::regex Line(R"(Maximum resident set size \(kbytes\): (\d+))");
    std::smatch M;
    if (!std::regex_search(Report, M, Line)) return -1;
    return std::stod(M[1].str()) / 1024.0;
}

void Measure(TRun& Run, const fs::path& Work) {
    std::vector<std::string> Argv = {"/usr/bin/time", "-v", VPL_DIRECT_ACCESS_PROBE, Run.Operation,
                                     Run.File.string()};
    const fs::path Out = Work / (Run.File.stem().string() + "-" + Run.Operation + ".out");
    bool Writes = false;
    for (const TOperation& Op : kOperations)
        if (Run.Operation == Op.Name) Writes = Op.Writes;
    if (Writes) Argv.push_back(Out.string());
    if (Run.Operation == "sign") Argv.insert(Argv.end(), {(Work / "key.pfx").string(), "secret"});
    const vpltest::CommandResult R = vpltest::RunCommand(Argv, 600);
    Run.MaxRssMB = MaxRssMB(R.err);
    if (R.exitCode != 0 || R.timedOut)
        Run.Problem = "exit " + std::to_string(R.exitCode) + (R.timedOut ? " (timed out)" : "") +
                      ": " + vpltest::OneLine(R.err, 400);
    else if (Run.MaxRssMB < 0)
        Run.Problem = "no resident size in the report";
    else if (R.out.find(std::to_string(ExpectedPages(Run.Operation, Run.Pages)) + " pages") != 0)
        Run.Problem = "unexpected answer: " + vpltest::OneLine(R.out);
    if (Run.Operation == "save" && Run.Problem.empty()) {
        std::error_code Ec;
        if (fs::file_size(Out, Ec) < fs::file_size(Run.File, Ec))
            Run.Problem = "the saved file is shorter than its source";
    }
    // What "encrypt" wrote is the input of "decrypt".
    std::error_code Ec;
    if (Run.Operation != "encrypt") fs::remove(Out, Ec);
}

TEST(oracle, direct_memory) {
    VPL_REQUIRE_FILE("/usr/bin/time", "time");
    vpltest::TempDir Work;
    struct TForm {
        const char* Name;
        bool ObjectStreams;
    };
    const TForm Forms[] = {{"table", false}, {"object streams", true}};
    std::map<std::pair<std::string, int>, fs::path> Files;
    for (const TForm& F : Forms)
        for (int Pages : {kPages, 2 * kPages}) {
            const fs::path P =
                Work / ((F.ObjectStreams ? "objstm-" : "table-") + std::to_string(Pages) + ".pdf");
            vpltest::WriteLargePdf(P, Pages, F.ObjectStreams);
            Files[{F.Name, Pages}] = P;
        }
    vpltest::WriteFile(Work / "key.pfx", signtest::MakePFX("secret", true));

    // The quarantine would keep freed blocks resident and hide what the
    // code itself holds; the project's other sanitizer options stay.
    const char* Old = std::getenv("ASAN_OPTIONS");
    const std::string Options =
        std::string(Old != nullptr && *Old != '\0' ? std::string(Old) + ":" : "") +
        "quarantine_size_mb=0";
    vpltest::ScopedEnv Env("ASAN_OPTIONS", Options);

    std::vector<TRun> Runs;
    for (const TOperation& Op : kOperations)
        for (const TForm& F : Forms)
            for (int Pages : {kPages, 2 * kPages}) {
                fs::path File = Files[{F.Name, Pages}];
                if (std::string(Op.Name) == "decrypt")
                    File = Work / (File.stem().string() + "-encrypt.out");
                Runs.push_back({Op.Name, F.Name, Pages, File, -1, {}});
            }
    std::vector<size_t> Rounds[3];
    for (size_t I = 0; I < Runs.size(); ++I)
        for (const TOperation& Op : kOperations)
            if (Runs[I].Operation == Op.Name) Rounds[Op.Round].push_back(I);
    // A few processes at a time: each holds up to a few hundred MB.
    const unsigned Threads = std::min(4u, vpltest::UsableCores());
    for (const std::vector<size_t>* Batch : {&Rounds[0], &Rounds[1], &Rounds[2]}) {
        std::atomic<size_t> Next{0};
        std::vector<std::thread> Pool;
        for (unsigned T = 0; T < Threads; ++T)
            Pool.emplace_back([&] {
                for (size_t I; (I = Next++) < Batch->size();)
                    Measure(Runs[(*Batch)[I]], Work.path());
            });
        for (std::thread& T : Pool) T.join();
    }

    std::printf("%-10s %-15s %12s %12s %10s\n", "op", "form", "N peak MB", "2N peak MB",
                "growth MB");
    for (const TOperation& Op : kOperations)
        for (const TForm& F : Forms) {
            const TRun* Small = nullptr;
            const TRun* Large = nullptr;
            for (const TRun& R : Runs)
                if (R.Operation == Op.Name && R.Form == F.Name)
                    (R.Pages == kPages ? Small : Large) = &R;
            const double Growth = Large->MaxRssMB - Small->MaxRssMB;
            std::printf("%-10s %-15s %12.1f %12.1f %10.1f\n", Op.Name, F.Name, Small->MaxRssMB,
                        Large->MaxRssMB, Growth);
            for (const TRun* R : {Small, Large})
                EXPECT_TRUE(R->Problem.empty())
                    << Op.Name << " on " << R->Pages << " pages (" << F.Name << "): " << R->Problem;
            if (!Small->Problem.empty() || !Large->Problem.empty()) continue;
            if (Op.Control)
                EXPECT_GE(Growth, kControlGrowthMB)
                    << Op.Name << " (" << F.Name << ") should hold the whole file";
            else
                EXPECT_LT(Growth, kBoundedGrowthMB)
                    << Op.Name << " (" << F.Name << ") grows with the file";
        }
    std::fflush(stdout);
}

}  // namespace
