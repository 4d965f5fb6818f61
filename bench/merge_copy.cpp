// Merging two files and copying every page of one in reverse order, each
// through the public library class in a process of its own, as the peers
// bench/merge_copy.sh compares it with do it:
//   bench_merge_copy merge <a.pdf> <b.pdf> <out.pdf>
//     loads both files, merges the second into the first (MergeDocument)
//     and saves the result
//   bench_merge_copy reverse <a.pdf> <out.pdf>
//     loads the file, copies its pages last first into a new document
//     (CopyPageRangesEx with the range n-1), drops the new document's blank
//     first page and saves it
// Each prints the page count it saved and exits 0, or 1 on failure.
#include <cstdio>
#include <cstring>
#include <string>

#include <velmopdf/VelmoPDF.h>
#include "platform/files/WideFile.h"

namespace {

std::u16string Name(const char* File) { return velmo::FileSystemNameToWide(File); }

int Merge(const char* A, const char* B, const char* Out) {
    velmo::TVelmoPDF L;
    if (L.LoadFromFile(Name(A), u"") != 1) return 1;
    const int32_t Target = L.SelectedDocument();
    if (L.LoadFromFile(Name(B), u"") != 1) return 1;
    const int32_t Other = L.SelectedDocument();
    L.SelectDocument(Target);
    if (L.MergeDocument(Other) != 1) return 1;
    if (L.SaveToFile(Name(Out)) != 1) return 1;
    std::printf("%d pages\n", L.PageCount());
    return 0;
}

int Reverse(const char* A, const char* Out) {
    velmo::TVelmoPDF L;
    if (L.LoadFromFile(Name(A), u"") != 1) return 1;
    const int32_t Source = L.SelectedDocument();
    const int32_t Pages = L.PageCount();
    L.NewDocument();
    const std::string Range = std::to_string(Pages) + "-1";
    if (L.CopyPageRangesEx(Source, std::u16string(Range.begin(), Range.end()), 1) != 1) return 1;
    // The result is the count of pages left.
    if (L.DeletePages(1, 1) != Pages) return 1;
    if (L.SaveToFile(Name(Out)) != 1) return 1;
    std::printf("%d pages\n", L.PageCount());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "merge") == 0) return Merge(argv[2], argv[3], argv[4]);
    if (argc == 4 && std::strcmp(argv[1], "reverse") == 0) return Reverse(argv[2], argv[3]);
    std::fprintf(stderr, "usage: bench_merge_copy merge <a.pdf> <b.pdf> <out.pdf> | "
                         "reverse <a.pdf> <out.pdf>\n");
    return 2;
}
