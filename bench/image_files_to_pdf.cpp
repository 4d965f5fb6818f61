// Turns each image file given into a PDF of its own through the public
// library class (one page sized to the image, the image over the whole
// page). bench/image_files_to_pdf.sh times it against img2pdf and tiff2pdf.
//   bench_image_files_to_pdf <output folder> <image file>...
#include <cstdio>
#include <filesystem>
#include <string>

#include <velmopdf/VelmoPDF.h>
#include "platform/files/WideFile.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <output folder> <image file>...\n", argv[0]);
        return 2;
    }
    int failed = 0;
    for (int i = 2; i < argc; ++i) {
        velmo::TVelmoPDF lib;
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
        const fs::path out = fs::path(argv[1]) / (fs::path(argv[i]).filename().string() + ".pdf");
        if (lib.SaveToFile(velmo::FileSystemNameToWide(out.string())) != 1) ++failed;
    }
    return failed ? 1 : 0;
}
