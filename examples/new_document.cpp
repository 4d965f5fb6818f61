// Makes a new two-page document: text in a standard font and in a TrueType
// font, a picture, a barcode, a web link and a link to page 2, a bookmark
// for each page and a text field to fill in.
//   new_document <out.pdf> <picture.png|.jpg> [font.ttf]
// Without a font file a TrueType file under the system's font folders is
// used.
#include <velmopdf/VelmoPDF.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

namespace {

// Values the header has no names for, named here.
constexpr int32_t kNoParent = 0;            // NewOutline: a top-level bookmark
constexpr int32_t kLinkBorder = 1;          // link Options: draw a border around it
constexpr int32_t kLibraryDrawsFields = 0;  // SetNeedAppearances: the library draws
                                            // the fields, not the reader
constexpr double kPageTop = 0;              // link and bookmark views open at the top
constexpr int32_t kCompressFontFiles = 1;   // CompressFonts: Flate-compress them

std::u16string Wide(const std::filesystem::path& Path) { return Path.u16string(); }

// Stops the program when a call failed, printing the library's error code.
void Require(velmo::TVelmoPDF& Pdf, bool Succeeded, const char* What) {
    if (Succeeded) return;
    std::cerr << What << " failed: error " << Pdf.LastErrorCode() << "\n";
    std::exit(1);
}

// Draws one line of text. A character the selected font cannot draw comes
// out as a space: the call still returns 1 and reports kErrorMissingGlyphs.
void Text(velmo::TVelmoPDF& Pdf, double X, double Y, const std::u16string& Line) {
    Require(Pdf, Pdf.DrawText(X, Y, Line) == 1, "DrawText");
    if (Pdf.LastErrorCode() == velmo::kErrorMissingGlyphs)
        std::cerr << "warning: the font lacks some characters of a line\n";
}

// A TrueType file under the usual font folders: a common sans-serif face
// when there is one, else the first file in name order; empty when none.
std::filesystem::path FindTrueTypeFont() {
    std::vector<std::filesystem::path> Found;
    for (const char* Folder : {"/usr/share/fonts", "/usr/local/share/fonts"}) {
        std::error_code Error;
        for (std::filesystem::recursive_directory_iterator It(Folder, Error), End;
             !Error && It != End; It.increment(Error))
            if (It->path().extension() == ".ttf") Found.push_back(It->path());
    }
    std::sort(Found.begin(), Found.end());
    for (const char* Name : {"DejaVuSans.ttf", "LiberationSans-Regular.ttf", "FreeSans.ttf"})
        for (const std::filesystem::path& File : Found)
            if (File.filename() == Name) return File;
    return Found.empty() ? std::filesystem::path() : Found.front();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::cerr << "usage: new_document <out.pdf> <picture.png|.jpg> [font.ttf]\n";
        return 2;
    }
    const std::filesystem::path Out = argv[1], Picture = argv[2];
    const std::filesystem::path FontFile = argc == 4 ? argv[3] : FindTrueTypeFont();
    if (FontFile.empty()) {
        std::cerr << "no TrueType font found: name one on the command line\n";
        return 1;
    }

    // A new object holds one blank document with one page. Positions below
    // are in points from the top left corner of the page.
    velmo::TVelmoPDF Pdf;
    Require(Pdf, Pdf.SetMeasurementUnits(velmo::kUnitsPoints) == 1, "SetMeasurementUnits");
    Require(Pdf, Pdf.SetOrigin(velmo::kOriginTopLeft) == 1, "SetOrigin");
    Require(Pdf, Pdf.SetPageSize(u"A4") == 1, "SetPageSize");
    // The second page takes the size of the selected one; make it now so
    // that page 1 can link to it.
    Require(Pdf, Pdf.NewPage() == 2, "NewPage");
    Require(Pdf, Pdf.SelectPage(1) == 1, "SelectPage");

    // Fonts: a standard font (never embedded) and a TrueType font embedded
    // from its file, compressed.
    const int32_t Helvetica = Pdf.AddStandardFont(velmo::kStdFontHelvetica);
    Require(Pdf, Helvetica != 0, "AddStandardFont");
    Require(Pdf, Pdf.CompressFonts(kCompressFontFiles) == 1, "CompressFonts");
    const int32_t TrueType = Pdf.AddTrueTypeFontFromFile(Wide(FontFile));
    Require(Pdf, TrueType != 0, ("AddTrueTypeFontFromFile " + FontFile.string()).c_str());

    Require(Pdf, Pdf.SelectFont(Helvetica) == 1, "SelectFont");
    Require(Pdf, Pdf.SetTextSize(24) == 1, "SetTextSize");
    Text(Pdf, 72, 90, u"A new document");
    Require(Pdf, Pdf.SelectFont(TrueType) == 1, "SelectFont");
    Require(Pdf, Pdf.SetTextSize(14) == 1, "SetTextSize");
    Text(Pdf, 72, 130, u"Set in a TrueType font: caf\u00e9, gr\u00fc\u00dfe");

    // A picture from a file, drawn into a box 144 x 96 points.
    const int32_t Image = Pdf.AddImageFromFile(Wide(Picture), velmo::kImageOptionDefault);
    Require(Pdf, Image != 0, "AddImageFromFile");
    Require(Pdf, Pdf.DrawImage(72, 160, 144, 96) == 1, "DrawImage");

    // A Code 128 barcode filling its box.
    Require(Pdf,
            Pdf.DrawBarcode(72, 290, 240, 60, u"VELMO-2026", velmo::kBarcodeCode128,
                            velmo::kBarcodeOptionNone) == 1,
            "DrawBarcode");

    // Two links: to a web address and to page 2, each over a line of text.
    Require(Pdf, Pdf.SelectFont(Helvetica) == 1, "SelectFont");
    Require(Pdf, Pdf.SetTextSize(12) == 1, "SetTextSize");
    Text(Pdf, 72, 400, u"https://example.org/");
    Require(Pdf, Pdf.AddLinkToWeb(70, 386, 130, 18, u"https://example.org/", kLinkBorder) == 1,
            "AddLinkToWeb");
    Text(Pdf, 72, 430, u"Go to page 2");
    Require(Pdf, Pdf.AddLinkToPage(70, 416, 80, 18, 2, kPageTop, kLinkBorder) == 1,
            "AddLinkToPage");

    // Page 2: a text field, drawn by the library with its value.
    Require(Pdf, Pdf.SelectPage(2) == 1, "SelectPage");
    Text(Pdf, 72, 90, u"Second page: a form");
    Text(Pdf, 72, 135, u"Name:");
    const int32_t Field = Pdf.NewFormField(u"Name", velmo::kFieldText);
    Require(Pdf, Field != 0, "NewFormField");
    Require(Pdf, Pdf.SetNeedAppearances(kLibraryDrawsFields) == 1, "SetNeedAppearances");
    Require(Pdf, Pdf.SetFormFieldBounds(Field, 120, 120, 240, 22) == 1, "SetFormFieldBounds");
    Require(Pdf, Pdf.SetFormFieldStandardFont(Field, velmo::kStdFontHelvetica) == 1,
            "SetFormFieldStandardFont");
    Require(Pdf, Pdf.SetFormFieldTextSize(Field, 12) == 1, "SetFormFieldTextSize");
    Require(Pdf, Pdf.SetFormFieldValue(Field, u"Your name here") == 1, "SetFormFieldValue");

    // A bookmark for each page.
    Require(Pdf, Pdf.NewOutline(kNoParent, u"First page", 1, kPageTop) != 0, "NewOutline");
    Require(Pdf, Pdf.NewOutline(kNoParent, u"Second page", 2, kPageTop) != 0, "NewOutline");

    // SaveToFile sets no error code: a 0 means the file could not be written.
    if (Pdf.SaveToFile(Wide(Out)) != 1) {
        std::cerr << "cannot write " << Out << "\n";
        return 1;
    }
    std::cout << "wrote " << Out.string() << " with the font " << FontFile.string() << "\n";
    return 0;
}
