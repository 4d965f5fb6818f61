// Writes, for every PDF file under a folder, a digest of each of pages 1-3
// as every drawing model and page writer gives it (PNG through GDI+, cairo
// and GDI; EMF, EMF+, WMF, EPS and HTML5) and of the page's text in
// extraction options 0, 7 and 8. Two runs over two builds compare line by
// line: a change to the code's shape that draws or reads anything otherwise
// shows as the lines that differ.
//
//   vpl_page_digests [--jobs N] [--timeout S] [--pages N] <folder> > digests.txt
//
// A line: "<file relative to the folder> <page> <what> <SHA-256 of the
// bytes>|empty|failed <error code>"; a PNG's digest is of its image (its
// chunks but the image data, and its rows as decoded), so that the same
// pixels compressed otherwise give the same line, and one a strict reader
// refuses (a chunk's CRC, bytes after IEND, IEND missing, the image data
// short, long or corrupt, ...) gives "badpng:<fault>:<SHA-256 of the
// bytes>" (tests/support/PngDigest.h); a file that does not load gives
// "<file> - load failed", one that crashes or runs out of time
// "<file> - crashed" or "<file> - timed out". Lines come sorted by file.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/Unicode.h"
#include "platform/files/WideFile.h"
#include "tests/support/PngDigest.h"
#include "tests/support/TestSupport.h"
#include "velmopdf/VelmoPDF.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kCairo = "/usr/lib/x86_64-linux-gnu/libcairo.so.2";

struct TDestination {
    const char* name;
    int renderer;  // 1 GDI+ (or GDI with gdi set), 2 cairo
    bool gdi;
    int options;  // the page writer
};

constexpr TDestination kDestinations[] = {
    {"png-gdiplus", 1, false, 5}, {"png-cairo", 2, false, 5}, {"png-gdi", 1, true, 5},
    {"emf", 1, false, 3},         {"emfplus", 1, false, 8},   {"wmf", 1, false, 2},
    {"eps", 1, false, 4},         {"html5", 1, false, 9},
};

constexpr int kTextOptions[] = {0, 7, 8};

int DigestFile(const fs::path& File, const std::string& Rel, int MaxPages, std::string& Report) {
    velmo::TVelmoPDF L;
    if (L.LoadFromFile(velmo::FileSystemNameToWide(File.string()), u"") != 1) {
        Report = Rel + " - load failed\n";
        return 0;
    }
    const bool HaveCairo = fs::exists(kCairo) &&
                           L.SetCairoFileName(velmo::FileSystemNameToWide(kCairo)) == 1;
    const int Pages = std::min(L.PageCount(), MaxPages);
    for (int Page = 1; Page <= Pages; ++Page) {
        const std::string At = Rel + " " + std::to_string(Page) + " ";
        for (const TDestination& D : kDestinations) {
            if (D.renderer == 2 && !HaveCairo) {
                Report += At + D.name + " no cairo\n";
                continue;
            }
            L.SelectRenderer(D.renderer);
            L.SetGDIPlusOptions(0, D.gdi ? 0 : 1);
            const std::string Bytes = L.RenderPageToString(72, Page, D.options);
            Report += At + D.name + " " +
                      (Bytes.empty() ? "failed " + std::to_string(L.LastErrorCode())
                                     : vpltest::PageDigest(Bytes)) +
                      "\n";
        }
        L.SelectRenderer(1);
        L.SetGDIPlusOptions(0, 1);
        L.SelectPage(Page);
        for (int Option : kTextOptions)
            Report += At + "text" + std::to_string(Option) + " " +
                      vpltest::PageDigest(velmo::WideToUTF8(L.GetPageText(Option))) + "\n";
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned Jobs = std::max(1u, std::thread::hardware_concurrency());
    double Timeout = 300;
    int MaxPages = 3;
    fs::path Folder;
    for (int I = 1; I < argc; ++I) {
        const std::string A = argv[I];
        if (A == "--jobs" && I + 1 < argc) Jobs = unsigned(std::max(1, std::atoi(argv[++I])));
        else if (A == "--timeout" && I + 1 < argc) Timeout = std::atof(argv[++I]);
        else if (A == "--pages" && I + 1 < argc) MaxPages = std::max(1, std::atoi(argv[++I]));
        else Folder = A;
    }
    if (Folder.empty() || !fs::is_directory(Folder)) {
        std::fprintf(stderr, "usage: vpl_page_digests [--jobs N] [--timeout S] [--pages N] <folder>\n");
        return 2;
    }
    std::vector<fs::path> Files;
    for (const auto& E : fs::recursive_directory_iterator(Folder))
        if (E.is_regular_file() && E.path().extension() == ".pdf") Files.push_back(E.path());
    std::sort(Files.begin(), Files.end());
    std::vector<double> Weights;
    for (const fs::path& F : Files) Weights.push_back(double(fs::file_size(F)));
    const auto Results = vpltest::RunIsolatedBatchParallel(
        Files.size(),
        [&](size_t I, std::string& Report) {
            return DigestFile(Files[I], fs::relative(Files[I], Folder).string(), MaxPages, Report);
        },
        Timeout, Jobs, Weights, 1);
    for (size_t I = 0; I < Files.size(); ++I) {
        const vpltest::ChildResult& R = Results[I];
        if (R.outcome == vpltest::ChildOutcome::Ok)
            std::fputs(R.report.c_str(), stdout);
        else
            std::printf("%s - %s\n", fs::relative(Files[I], Folder).string().c_str(),
                        vpltest::ChildOutcomeText(R));
    }
    return 0;
}
