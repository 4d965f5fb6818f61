// Loading every corpus PDF and counting its pages, against
// `qpdf --show-npages` on the same files in the same run.
//
// Two comparisons: in process (our load against nothing, for a per-file
// figure) and as programs (this binary started with --npages FILE once per
// file, against qpdf started the same way), whose ratio is printed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "document/Document.h"
#include "api/EngineServices.h"

namespace {

// One set of the engine's services for every document the benchmark makes.
const velmo::TPDFEngineServices& BenchServices() {
    static const std::unique_ptr<velmo::TPDFEngineServices> Services = velmo::MakeEngineServices();
    return *Services;
}

namespace fs = std::filesystem;

int32_t CountPages(const std::string& file) {
    velmo::TPDFDocument d(BenchServices());
    const std::u16string name(file.begin(), file.end());
    try {
        if (d.LoadFromFile(name, u"") != velmo::lrOkay) return -1;
    } catch (...) {
        return -1;
    }
    return d.PageCount();
}

std::vector<std::string> gFiles;
std::string gSelf;

void BM_LoadAndCountPages(benchmark::State& state) {
    int64_t pages = 0;
    for (auto _ : state) {
        for (const auto& f : gFiles) pages += std::max(0, CountPages(f));
    }
    state.counters["files"] = static_cast<double>(gFiles.size());
    state.counters["pages/iter"] = static_cast<double>(pages) / static_cast<double>(state.iterations());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--npages") {
        for (int i = 2; i < argc; ++i) std::printf("%d\n", CountPages(argv[i]));
        return 0;
    }
    gSelf = fs::absolute(argv[0]).string();
    gFiles = vplbench::CorpusFiles(vplbench::FindCorpus(argv[0]));
    if (gFiles.empty()) {
        std::cerr << "corpus folder not found (set CORPUS_DIR)\n";
        return 0;
    }
    benchmark::RegisterBenchmark("LoadAndCountPages/corpus", BM_LoadAndCountPages)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // As programs: one start per file each, three rounds, best round kept.
    double ours = 1e30, qpdf = 1e30;
    for (int round = 0; round < 3; ++round) {
        ours = std::min(ours, vplbench::TimeEach({gSelf, "--npages"}, gFiles));
        qpdf = std::min(qpdf, vplbench::TimeEach({"qpdf", "--show-npages"}, gFiles));
    }
    std::printf("%zu files, one process per file: ours %.3f s, qpdf --show-npages %.3f s, "
                "ratio ours/qpdf %.2f\n",
                gFiles.size(), ours, qpdf, ours / qpdf);
    return 0;
}
