// Finding the fonts of every corpus PDF and reading each as a font
// resource, against `pdffonts` on the same files in the same run, one
// process per file for both; the ratio of total times is printed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "api/EngineServices.h"
#include "bench/BenchSupport.h"
#include "document/Document.h"
#include "fonts/Font.h"

namespace {

namespace fs = std::filesystem;

// Loads the file, finds its fonts and reads every font dictionary of the
// file (composite ones too) as a font resource; the count of fonts read.
int32_t ReadFonts(const std::string& file) {
    static const std::unique_ptr<velmo::TPDFEngineServices> Services = velmo::MakeEngineServices();
    velmo::TPDFDocument d(*Services);
    const std::u16string name(file.begin(), file.end());
    try {
        if (d.LoadFromFile(name, u"") != velmo::lrOkay) return -1;
        return d.FindFonts();
    } catch (...) {
        return -1;
    }
}

std::vector<std::string> gFiles;
std::string gSelf;

void BM_FindAndReadFonts(benchmark::State& state) {
    int64_t fonts = 0;
    for (auto _ : state)
        for (const auto& f : gFiles) fonts += std::max(0, ReadFonts(f));
    state.counters["files"] = static_cast<double>(gFiles.size());
    state.counters["fonts/iter"] =
        static_cast<double>(fonts) / static_cast<double>(state.iterations());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--fonts") {
        for (int i = 2; i < argc; ++i) std::printf("%d\n", ReadFonts(argv[i]));
        return 0;
    }
    gSelf = fs::absolute(argv[0]).string();
    gFiles = vplbench::CorpusFiles(vplbench::FindCorpus(argv[0]));
    if (gFiles.empty()) {
        std::cerr << "corpus folder not found (set CORPUS_DIR)\n";
        return 0;
    }
    benchmark::RegisterBenchmark("FindAndReadFonts/corpus", BM_FindAndReadFonts)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // As programs: one start per file each, both under the same per-file
    // limit (pdffonts hangs on one corpus file), best of two rounds.
    double ours = 1e30, peer = 1e30;
    for (int round = 0; round < 2; ++round) {
        ours = std::min(ours, vplbench::TimeEach({"timeout", "10", gSelf, "--fonts"}, gFiles));
        peer = std::min(peer, vplbench::TimeEach({"timeout", "10", "pdffonts"}, gFiles));
    }
    std::printf(
        "%zu files, one process per file: ours %.3f s, pdffonts %.3f s, "
        "ratio ours/pdffonts %.2f\n",
        gFiles.size(), ours, peer, ours / peer);
    return 0;
}
