// Fills in the fields of a PDF form and flattens it: each field's value is
// drawn into its page and the field removed, so that the values can no
// longer be changed and every reader shows them.
//   fill_and_flatten <form.pdf> <out.pdf> <field>=<value>...
// A field is named by its full title ("address.city" for a field "city"
// under "address").
#include <velmopdf/VelmoPDF.h>

#include <filesystem>
#include <iostream>
#include <string>

namespace {

std::u16string Wide(const std::string& Text) { return std::filesystem::path(Text).u16string(); }
std::string Narrow(const std::u16string& Text) { return std::filesystem::path(Text).string(); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: fill_and_flatten <form.pdf> <out.pdf> <field>=<value>...\n";
        return 2;
    }
    velmo::TVelmoPDF Pdf;
    if (Pdf.LoadFromFile(Wide(argv[1]), u"") != 1) {
        std::cerr << "cannot load " << argv[1] << ": error " << Pdf.LastErrorCode() << "\n";
        return 1;
    }
    if (Pdf.FormFieldCount() == 0) {
        std::cerr << argv[1] << " has no form fields\n";
        return 1;
    }

    // Fill in: every field of that full title takes the value.
    for (int I = 3; I < argc; ++I) {
        const std::string Assignment = argv[I];
        const size_t Equals = Assignment.find('=');
        if (Equals == std::string::npos) {
            std::cerr << "not <field>=<value>: " << Assignment << "\n";
            return 2;
        }
        const std::u16string Title = Wide(Assignment.substr(0, Equals));
        if (Pdf.SetFormFieldValueByTitle(Title, Wide(Assignment.substr(Equals + 1))) != 1) {
            std::cerr << "no field " << Narrow(Title) << ": error " << Pdf.LastErrorCode() << "\n";
            return 1;
        }
    }

    // Flatten, last field first: flattening removes a field from the list,
    // and the fields still to do keep their numbers. UpdateAndFlattenFormField
    // draws the field with its new value first. A parent field only groups
    // its kids: it has nothing to draw and stays, without them.
    for (int32_t Field = Pdf.FormFieldCount(); Field >= 1; --Field) {
        if (Pdf.GetFormFieldType(Field) == velmo::kFieldParent) continue;
        if (Pdf.UpdateAndFlattenFormField(Field) != 1) {
            std::cerr << "cannot flatten " << Narrow(Pdf.GetFormFieldTitle(Field)) << ": error "
                      << Pdf.LastErrorCode() << "\n";
            return 1;
        }
    }

    // SaveToFile sets no error code: a 0 means the file could not be written.
    if (Pdf.SaveToFile(Wide(argv[2])) != 1) {
        std::cerr << "cannot write " << argv[2] << "\n";
        return 1;
    }
    std::cout << "wrote " << argv[2] << "\n";
    return 0;
}
