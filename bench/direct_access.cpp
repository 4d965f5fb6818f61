// One direct-access operation on a file, in a process of its own, through
// the public library class: bench/direct_access.sh times it against the
// peer, and the memory test measures its peak resident size as the file
// grows.
//   bench_direct_access count <in.pdf>
//     opens the file for reading and prints its page count
//   bench_direct_access pages <in.pdf>
//     opens it, finds every page in order and reads its width and height
//   bench_direct_access save <in.pdf> <out.pdf>
//     opens it for reading and writes it whole to out.pdf (DASaveAsFile)
//   bench_direct_access append <in.pdf>
//     opens it, adds three new pages and appends them as an update
//   bench_direct_access load <in.pdf>
//     loads the whole file into memory (LoadFromFile) and prints its page
//     count: the in-memory road, for comparison
//   bench_direct_access make <out.pdf> <pages> [objstm]
//     writes a large file of that many 64 KB image pages (the tests' large
//     file, with object streams when asked)
// Each prints what it found and exits 0, or prints the failure and exits 1.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "api/VelmoPDF.h"
#include "platform/files/WideFile.h"
#include "tests/support/LargePdf.h"

namespace {

using velmo::TVelmoPDF;

std::u16string Name(const char* File) { return velmo::FileSystemNameToWide(File); }

int Fail(const char* What, TVelmoPDF& L) {
    std::fprintf(stderr, "%s failed (error %d)\n", What, L.LastErrorCode());
    return 1;
}

int Count(const char* In) {
    TVelmoPDF L;
    const int32_t H = L.DAOpenFileReadOnly(Name(In), u"");
    if (H == 0) return Fail("open", L);
    std::printf("%d pages\n", L.DAGetPageCount(H));
    return 0;
}

int Pages(const char* In) {
    TVelmoPDF L;
    const int32_t H = L.DAOpenFileReadOnly(Name(In), u"");
    if (H == 0) return Fail("open", L);
    const int32_t Count = L.DAGetPageCount(H);
    double Area = 0;
    for (int32_t P = 1; P <= Count; ++P) {
        const int32_t Ref = L.DAFindPage(H, P);
        if (Ref == 0) {
            std::fprintf(stderr, "page %d not found\n", P);
            return 1;
        }
        Area += L.DAGetPageWidth(H, Ref) * L.DAGetPageHeight(H, Ref);
    }
    std::printf("%d pages, %.0f square points\n", Count, Area);
    return 0;
}

int Save(const char* In, const char* Out) {
    TVelmoPDF L;
    const int32_t H = L.DAOpenFileReadOnly(Name(In), u"");
    if (H == 0) return Fail("open", L);
    const int32_t Count = L.DAGetPageCount(H);
    if (L.DASaveAsFile(H, Name(Out)) != 1) return Fail("save", L);
    std::printf("%d pages saved\n", Count);
    return 0;
}

int Append(const char* In) {
    TVelmoPDF L;
    const int32_t H = L.DAOpenFile(Name(In), u"");
    if (H == 0) return Fail("open", L);
    for (int I = 0; I < 3; ++I)
        if (L.DANewPage(H) == 0) return Fail("new page", L);
    const int32_t Count = L.DAGetPageCount(H);
    const int32_t R = L.DAAppendFile(H);
    if (R != 1) {
        std::fprintf(stderr, "append answered %d\n", R);
        return 1;
    }
    std::printf("%d pages after the update\n", Count);
    return 0;
}

int Load(const char* In) {
    TVelmoPDF L;
    if (L.LoadFromFile(Name(In), u"") != 1) return Fail("load", L);
    std::printf("%d pages\n", L.PageCount());
    return 0;
}

int Make(const char* Out, const char* Pages, bool ObjectStreams) {
    try {
        vpltest::WriteLargePdf(Out, std::atoi(Pages), ObjectStreams);
    } catch (const std::exception& E) {
        std::fprintf(stderr, "%s\n", E.what());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "count") == 0) return Count(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "pages") == 0) return Pages(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "save") == 0) return Save(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "append") == 0) return Append(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "load") == 0) return Load(argv[2]);
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "make") == 0)
        return Make(argv[2], argv[3], argc == 5 && std::strcmp(argv[4], "objstm") == 0);
    std::fprintf(stderr,
                 "usage: bench_direct_access count|pages|append|load <in.pdf> | "
                 "save <in.pdf> <out.pdf> | make <out.pdf> <pages> [objstm]\n");
    return 2;
}
