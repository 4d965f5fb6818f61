// Merges two PDF files into one, then copies some of the merged file's
// pages into another file.
//   merge_and_extract <first.pdf> <second.pdf> <merged.pdf> <pages.pdf> <ranges>
// Ranges is a page list such as "1-3,7": pages in ascending order, each once.
#include <velmopdf/VelmoPDF.h>

#include <filesystem>
#include <iostream>
#include <string>

namespace {

std::u16string Wide(const char* Text) { return std::filesystem::path(Text).u16string(); }

// The number of pages of a PDF file; 0 (with the reason printed) when it
// cannot be loaded.
int32_t PageCountOf(const char* File) {
    velmo::TVelmoPDF Pdf;
    if (Pdf.LoadFromFile(Wide(File), u"") != 1) {
        std::cerr << "cannot load " << File << ": error " << Pdf.LastErrorCode() << "\n";
        return 0;
    }
    return Pdf.PageCount();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::cerr << "usage: merge_and_extract <first.pdf> <second.pdf> <merged.pdf> "
                     "<pages.pdf> <ranges>\n";
        return 2;
    }
    const char *First = argv[1], *Second = argv[2], *Merged = argv[3], *Pages = argv[4];
    velmo::TVelmoPDF Pdf;

    // MergeFiles works on the files without loading them whole. The output
    // is written through a temporary file: a failure leaves no partial file.
    if (Pdf.MergeFiles(Wide(First), Wide(Second), Wide(Merged)) != 1) {
        const int32_t Error = Pdf.LastErrorCode();
        std::cerr << "cannot merge: error " << Error
                  << (Error == velmo::kErrorMergeInputEncrypted ? " (an input is encrypted)" : "")
                  << "\n";
        return 1;
    }

    // The pages of the range list, copied into a new file (no password: the
    // merged file is not encrypted).
    if (Pdf.ExtractFilePages(Wide(Merged), u"", Wide(Pages), Wide(argv[5])) != 1) {
        const int32_t Error = Pdf.LastErrorCode();
        std::cerr << "cannot extract pages " << argv[5] << ": error " << Error
                  << (Error == velmo::kErrorNoPages ? " (the ranges select no page)" : "") << "\n";
        return 1;
    }

    const int32_t MergedPages = PageCountOf(Merged), ExtractedPages = PageCountOf(Pages);
    if (MergedPages == 0 || ExtractedPages == 0) return 1;
    std::cout << Merged << ": " << MergedPages << " pages\n"
              << Pages << ": " << ExtractedPages << " pages\n";
    return 0;
}
