// A second program built against the installed library by the installed
// library test: it extracts the text of page 1, lists the page's
// annotations, adds a text field, sets and reads back its value, adds a
// stamp and saves the document.
//   forms_and_stamps <in.pdf> <out.pdf>
// Prints one line per fact ("text: ...", "annotations: N", "field: ...",
// "stamp: N", "saved: N", "reloaded annotations: N", "reloaded field: ...").
#include <velmopdf/VelmoPDF.h>

#include <filesystem>
#include <iostream>
#include <string>

namespace {

std::string Utf8(const std::u16string& S) { return std::filesystem::path(S).string(); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: forms_and_stamps <in.pdf> <out.pdf>\n";
        return 2;
    }
    const std::u16string In = std::filesystem::path(argv[1]).u16string();
    const std::u16string Out = std::filesystem::path(argv[2]).u16string();
    velmo::TVelmoPDF Pdf;
    if (Pdf.LoadFromFile(In, u"") != 1) {
        std::cerr << "cannot load: error " << Pdf.LastErrorCode() << "\n";
        return 1;
    }
    Pdf.SelectPage(1);
    std::cout << "text: " << Utf8(Pdf.GetPageText(0)) << "\n";
    std::cout << "annotations: " << Pdf.AnnotationCount() << "\n";
    const int32_t Field = Pdf.NewFormField(u"Name", 1);
    Pdf.SetFormFieldBounds(Field, 72, 200, 200, 24);
    Pdf.SetFormFieldValue(Field, u"Filled in");
    std::cout << "field: " << Utf8(Pdf.GetFormFieldValue(Field)) << "\n";
    std::cout << "stamp: "
              << Pdf.AddStampAnnotation(300, 400, 120, 40, 0, u"Stamp", u"", 1, 0, 0, 0) << "\n";
    std::cout << "saved: " << Pdf.SaveToFile(Out) << "\n";

    velmo::TVelmoPDF Again;
    if (Again.LoadFromFile(Out, u"") != 1) return 1;
    Again.SelectPage(1);
    std::cout << "reloaded annotations: " << Again.AnnotationCount() << "\n";
    std::cout << "reloaded field: "
              << Utf8(Again.GetFormFieldValue(Again.FindFormFieldByTitle(u"Name"))) << "\n";
    return 0;
}
