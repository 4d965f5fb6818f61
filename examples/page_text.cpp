// Prints the text of every page of a PDF file in reading order, one line of
// output per line of text, with a form feed after each page.
//   page_text <file.pdf> [password]
#include <velmopdf/VelmoPDF.h>

#include <filesystem>
#include <iostream>
#include <string>

namespace {

// The library takes and gives text and file names as UTF-16;
// std::filesystem::path converts them from and to the system's multi-byte
// form (UTF-8).
std::u16string Wide(const char* Text) { return std::filesystem::path(Text).u16string(); }
std::string Narrow(const std::u16string& Text) { return std::filesystem::path(Text).string(); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: page_text <file.pdf> [password]\n";
        return 2;
    }
    velmo::TVelmoPDF Pdf;
    // Most methods return 1 for success and 0 for failure; LastErrorCode then
    // tells why (the README lists the codes).
    if (Pdf.LoadFromFile(Wide(argv[1]), argc == 3 ? Wide(argv[2]) : u"") != 1) {
        std::cerr << "cannot load " << argv[1] << ": error " << Pdf.LastErrorCode() << "\n";
        return 1;
    }
    const int32_t Pages = Pdf.PageCount();
    for (int32_t Page = 1; Page <= Pages; ++Page) {
        if (Pdf.SelectPage(Page) != 1) {
            std::cerr << "cannot select page " << Page << ": error " << Pdf.LastErrorCode() << "\n";
            return 1;
        }
        // kTextOptionLines is plain text in reading order. GetPageText clears
        // the error code first, so a code read afterwards is its own.
        const std::u16string Text = Pdf.GetPageText(velmo::kTextOptionLines);
        if (const int32_t Error = Pdf.LastErrorCode(); Error != velmo::kErrorNone) {
            std::cerr << "cannot read the text of page " << Page << ": error " << Error << "\n";
            return 1;
        }
        std::cout << Narrow(Text) << '\f';
    }
    return 0;
}
