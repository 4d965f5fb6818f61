// Opens a PDF file, renders page 1 to a PNG file and prints the text of page 1.
//   render_and_text <file.pdf> <page1.png>
#include <velmopdf/VelmoPDF.h>

#include <filesystem>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 3) return std::cerr << "usage: render_and_text <file.pdf> <page1.png>\n", 2;
    velmo::TVelmoPDF pdf;
    if (pdf.LoadFromFile(std::filesystem::path(argv[1]).u16string(), u"") != 1)
        return std::cerr << "cannot load: error " << pdf.LastErrorCode() << "\n", 1;
    if (pdf.RenderPageToFile(72, 1, velmo::kRenderPNG,
                             std::filesystem::path(argv[2]).u16string()) != 1)
        return std::cerr << "cannot render page 1\n", 1;
    pdf.SelectPage(1);
    // path converts UTF-16 to the system's multi-byte form (UTF-8).
    std::cout << std::filesystem::path(pdf.GetPageText(velmo::kTextOptionLines)).string() << "\n";
}
