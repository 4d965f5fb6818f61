// Metafile import through the public library class.
//   bench_metafile_import write <output folder> <pdf>...
//     page 1 of each PDF written as EMF (150 DPI) by the page writers
//   bench_metafile_import convert <output folder> <metafile>...
//     each metafile made into a PDF of its own: AddImageFromFile, a page of
//     the picture's size, DrawImage over it
// bench/metafile_import.sh times `convert` against LibreOffice.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include <velmopdf/VelmoPDF.h>
#include "platform/files/WideFile.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc < 4 || (std::strcmp(argv[1], "write") != 0 && std::strcmp(argv[1], "convert") != 0)) {
        std::fprintf(stderr, "usage: %s write|convert <output folder> <file>...\n", argv[0]);
        return 2;
    }
    const bool write = std::strcmp(argv[1], "write") == 0;
    int failed = 0;
    for (int i = 3; i < argc; ++i) {
        velmo::TVelmoPDF lib;
        const std::string stem = fs::path(argv[i]).stem().string();
        if (write) {
            if (lib.LoadFromFile(velmo::FileSystemNameToWide(argv[i]), u"") == 0) continue;
            const fs::path out = fs::path(argv[2]) / (stem + ".emf");
            if (lib.RenderPageToFile(150, 1, 3, velmo::FileSystemNameToWide(out.string())) == 0) {
                std::fprintf(stderr, "not written: %s\n", argv[i]);
                fs::remove(out);
            }
            continue;
        }
        lib.NewDocument();
        if (lib.AddImageFromFile(velmo::FileSystemNameToWide(argv[i]), 0) == 0) {
            std::fprintf(stderr, "not read: %s\n", argv[i]);
            ++failed;
            continue;
        }
        const int32_t w = lib.ImageWidth();
        const int32_t h = lib.ImageHeight();
        lib.SetPageDimensions(w, h);
        lib.DrawImage(0, h, w, h);
        const fs::path out = fs::path(argv[2]) / (stem + ".pdf");
        if (lib.SaveToFile(velmo::FileSystemNameToWide(out.string())) != 1) ++failed;
    }
    return failed ? 1 : 0;
}
