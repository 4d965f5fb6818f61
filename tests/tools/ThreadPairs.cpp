// Draws and reads PDF files on two threads at once, one library object per
// thread, as programs that use the library from several threads do: thread
// k takes files k, k+2, k+4... of the sorted list, draws pages 1-3 of each
// as PNG and EMF and reads their text. Built with ThreadSanitizer
// (tests/tools/tsan-check), it shows races between documents of real files
// in the engine, its process-wide caches and its platform layer. Prints one
// line per file and thread; the exit status is 0 when every thread ends.
//
//   vpl_thread_pairs [--every N] [--threads N] <folder>
//
// --every N takes every Nth file of the sorted list (default 1), so a
// sanitized run can sample a large folder.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/WideFile.h"
#include "velmopdf/VelmoPDF.h"

namespace fs = std::filesystem;

namespace {

void Work(const std::vector<fs::path>& Files, size_t First, size_t Step) {
    for (size_t I = First; I < Files.size(); I += Step) {
        velmo::TVelmoPDF Lib;
        const std::u16string Name = velmo::FileSystemNameToWide(Files[I].string());
        if (Lib.LoadFromFile(Name, u"") != 1) {
            std::printf("%s not loaded\n", Files[I].string().c_str());
            continue;
        }
        const int32_t Pages = std::min<int32_t>(Lib.PageCount(), 3);
        size_t Bytes = 0, Text = 0;
        for (int32_t P = 1; P <= Pages; ++P) {
            for (int32_t Format : {velmo::kRenderPNG, velmo::kRenderEMF}) {
                velmo::TMemoryStream Out;
                if (Lib.RenderPageToStream(72, P, Format, Out)) Bytes += Out.Bytes().size();
            }
            Lib.SelectPage(P);
            Text += Lib.GetPageText(velmo::kTextOptionLines).size();
        }
        std::printf("%s %d pages %zu bytes %zu characters\n", Files[I].string().c_str(), int(Pages),
                    Bytes, Text);
    }
}

}  // namespace

int main(int argc, char** argv) {
    size_t Every = 1, Threads = 2;
    fs::path Folder;
    for (int I = 1; I < argc; ++I) {
        const std::string A = argv[I];
        if (A == "--every" && I + 1 < argc)
            Every = size_t(std::max(1, std::atoi(argv[++I])));
        else if (A == "--threads" && I + 1 < argc)
            Threads = size_t(std::max(1, std::atoi(argv[++I])));
        else
            Folder = A;
    }
    if (Folder.empty()) {
        std::fprintf(stderr, "usage: vpl_thread_pairs [--every N] [--threads N] <folder>\n");
        return 2;
    }
    std::vector<fs::path> All;
    for (const auto& E : fs::recursive_directory_iterator(Folder))
        if (E.is_regular_file() && E.path().extension() == ".pdf") All.push_back(E.path());
    std::sort(All.begin(), All.end());
    std::vector<fs::path> Files;
    for (size_t I = 0; I < All.size(); I += Every) Files.push_back(All[I]);
    std::vector<std::thread> Workers;
    for (size_t T = 0; T < Threads; ++T) Workers.emplace_back(Work, std::cref(Files), T, Threads);
    for (std::thread& W : Workers) W.join();
    return 0;
}
