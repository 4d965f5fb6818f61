// Renders every page of a PDF file to a PNG file: page-1.png, page-2.png ...
// in the output folder (made when missing).
//   pages_to_png <file.pdf> <output-folder> [password]
#include <velmopdf/VelmoPDF.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

namespace {

// Resolution of the pictures: 150 dots per inch makes a Letter page
// 1275 x 1650 pixels.
constexpr double kDotsPerInch = 150;
// RenderPageToFile's result when the page was drawn but its file could not
// be written.
constexpr int32_t kRenderNotWritten = 2;

std::u16string Wide(const char* Text) { return std::filesystem::path(Text).u16string(); }
std::string Narrow(const std::u16string& Text) { return std::filesystem::path(Text).string(); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::cerr << "usage: pages_to_png <file.pdf> <output-folder> [password]\n";
        return 2;
    }
    const std::filesystem::path Folder = argv[2];
    std::error_code Made;
    std::filesystem::create_directories(Folder, Made);
    if (Made) {
        std::cerr << "cannot make " << Folder << ": " << Made.message() << "\n";
        return 1;
    }
    velmo::TVelmoPDF Pdf;
    if (Pdf.LoadFromFile(Wide(argv[1]), argc == 4 ? Wide(argv[3]) : u"") != 1) {
        std::cerr << "cannot load " << argv[1] << ": error " << Pdf.LastErrorCode() << "\n";
        return 1;
    }
    for (int32_t Page = 1; Page <= Pdf.PageCount(); ++Page) {
        const std::filesystem::path File = Folder / ("page-" + std::to_string(Page) + ".png");
        const int32_t Result =
            Pdf.RenderPageToFile(kDotsPerInch, Page, velmo::kRenderPNG, File.u16string());
        if (Result != 1) {
            std::cerr << "cannot render page " << Page << " to " << File
                      << (Result == kRenderNotWritten ? " (the file could not be written)" : "")
                      << ": error " << Pdf.LastErrorCode() << "\n";
            return 1;
        }
        // A page the renderer had trouble with is still written as far as it
        // was drawn; the problems are told here.
        const std::u16string Problems = Pdf.LastRenderError();
        if (!Problems.empty()) std::cerr << "page " << Page << ": " << Narrow(Problems) << "\n";
        std::cout << File.string() << "\n";
    }
    return 0;
}
