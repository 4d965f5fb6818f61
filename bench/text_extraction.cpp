// Page text through the public library class, as bench/text_extraction.sh
// times it against pdftotext -raw:
//   bench_text_extraction <option> <in.pdf> <first page> <last page>
// loads the file and writes the text of each page from first to last (as far
// as the file goes) read with GetPageText(option), UTF-8, each page ended by
// a form feed as pdftotext ends its pages. Exits 0, or 1 when the file does
// not load or the arguments are wrong.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <velmopdf/VelmoPDF.h>
#include "core/Unicode.h"
#include "platform/files/WideFile.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <option> <in.pdf> <first page> <last page>\n", argv[0]);
        return 1;
    }
    const int Option = std::atoi(argv[1]);
    const int First = std::atoi(argv[3]);
    const int Last = std::atoi(argv[4]);
    velmo::TVelmoPDF L;
    if (L.LoadFromFile(velmo::FileSystemNameToWide(argv[2]), u"") == 0) return 1;
    std::string Out;
    for (int Page = First; Page >= 1 && Page <= Last && Page <= L.PageCount(); ++Page) {
        if (L.SelectPage(Page) != 1) continue;
        Out += velmo::WideToUTF8(L.GetPageText(Option));
        Out += '\f';
    }
    std::fwrite(Out.data(), 1, Out.size(), stdout);
    return 0;
}
