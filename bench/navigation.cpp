// Outlines, page labels and named destinations through the public library
// class.
//   bench_navigation make <pdf> [items] [pages]
//     writes a file with a three-level outline of `items` items (default
//     50,000; a tenth of them go through named destinations) and `pages`
//     pages (default 20,000) labelled in ranges of ten pages
//   bench_navigation read <pdf> [names file]
//     loads the file and reads every outline item (title, page) by index,
//     every page's label and, for each line of the names file, the page of
//     that named destination; prints the counts
//   bench_navigation delete <pdf> <divisor>
//     loads the file and deletes its first pages / divisor pages, timing
//     DeletePages alone
// bench/navigation.sh times `read` against qpdf's JSON of the outline and
// the labels, and `delete` with the divisors 4 and 2.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <velmopdf/VelmoPDF.h>
#include "core/Unicode.h"
#include "platform/files/WideFile.h"

namespace {

std::u16string W(const std::string& S) { return velmo::UTF8ToWide(S); }

int Make(const char* File, int Items, int Pages) {
    velmo::TVelmoPDF L;
    if (Pages > 1 && L.NewPages(Pages - 1) != Pages) return 1;
    for (int P = 1; P <= Pages; P += 10)
        L.AddPageLabels(P, 1 + (P / 10) % 5, 1,
                        W(std::string(1, 'R').append(std::to_string(P / 10)).append(1, '-')));
    // Named destinations, one for every tenth item.
    const int Named = Items / 10;
    for (int N = 0; N < Named; ++N) {
        const int32_t D = L.NewDestination(1 + N % Pages, 0, 2, 0, 0, 0, 0);
        L.NewNamedDestination(W("dest" + std::to_string(N)), D);
    }
    // Top-level items with seven sections each, each section with six
    // items below it: 50 items a top-level item.
    int Made = 0, Top = 0;
    while (Made < Items) {
        const int32_t T = L.NewOutline(0, W("Part " + std::to_string(++Top)), 1 + Made % Pages, 0);
        ++Made;
        for (int S = 0; S < 7 && Made < Items; ++S) {
            const int32_t Sec = L.NewOutline(T, W("Section " + std::to_string(S + 1)), 1 + Made % Pages, 0);
            ++Made;
            for (int K = 0; K < 6 && Made < Items; ++K, ++Made) {
                const int32_t It = L.NewStaticOutline(Sec, W("Item " + std::to_string(Made)));
                if (Made % 10 == 0)
                    L.SetOutlineNamedDestination(It, W("dest" + std::to_string((Made / 10) % Named)));
                else
                    L.SetOutlineDestination(It, 1 + Made % Pages, 100);
            }
        }
    }
    return L.SaveToFile(velmo::FileSystemNameToWide(File)) == 1 ? 0 : 1;
}

int Read(const char* File, const char* NamesFile) {
    velmo::TVelmoPDF L;
    if (L.LoadFromFile(velmo::FileSystemNameToWide(File), u"") != 1) return 1;
    using Clock = std::chrono::steady_clock;
    auto Ms = [](Clock::time_point From) {
        return std::chrono::duration<double, std::milli>(Clock::now() - From).count();
    };
    long long Sum = 0;
    auto Start = Clock::now();
    const int32_t Items = L.OutlineCount();
    for (int32_t I = 1; I <= Items; ++I) {
        const int32_t Id = L.GetOutlineID(I);
        Sum += static_cast<long long>(L.OutlineTitle(Id).size()) + L.GetOutlinePage(Id);
    }
    const double OutlineMs = Ms(Start);
    Start = Clock::now();
    const int32_t Pages = L.PageCount();
    for (int32_t P = 1; P <= Pages; ++P) Sum += static_cast<long long>(L.GetPageLabel(P).size());
    const double LabelMs = Ms(Start);
    Start = Clock::now();
    int Names = 0;
    if (NamesFile != nullptr) {
        std::ifstream In(NamesFile);
        std::string Name;
        while (std::getline(In, Name)) {
            const int32_t D = L.GetNamedDestination(W(Name));
            Sum += D != 0 ? L.GetDestPage(D) : 0;
            ++Names;
        }
    }
    std::printf("%d items in %.1f ms, %d labels in %.1f ms, %d names in %.1f ms, checksum %lld\n",
                Items, OutlineMs, Pages, LabelMs, Names, Ms(Start), Sum);
    return 0;
}

int Delete(const char* File, int Divisor) {
    velmo::TVelmoPDF L;
    if (L.LoadFromFile(velmo::FileSystemNameToWide(File), u"") != 1 || Divisor < 1) return 1;
    const int32_t Pages = L.PageCount();
    const int32_t Count = Pages / Divisor;
    const auto Start = std::chrono::steady_clock::now();
    const int32_t R = L.DeletePages(1, Count);
    const double Ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
    std::printf("deleted %d of %d pages in %.1f ms (result %d, %d outline items left)\n", Count,
                Pages, Ms, R, L.OutlineCount());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "make") == 0)
        return Make(argv[2], argc > 3 ? std::atoi(argv[3]) : 50000, argc > 4 ? std::atoi(argv[4]) : 20000);
    if (argc >= 3 && std::strcmp(argv[1], "read") == 0) return Read(argv[2], argc > 3 ? argv[3] : nullptr);
    if (argc == 4 && std::strcmp(argv[1], "delete") == 0) return Delete(argv[2], std::atoi(argv[3]));
    std::fprintf(stderr,
                 "usage: bench_navigation make <pdf> [items] [pages] | read <pdf> [names] | "
                 "delete <pdf> <divisor>\n");
    return 2;
}
