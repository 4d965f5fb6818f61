// Reports which of libcups, libtiff and libcairo this process has mapped: at start,
// after a TIFF round trip through the GDI+ facade, after printing to a
// program printer, and after asking the print server about a queue. It links
// the printing and GDI+ stand-ins and nothing else that would load one of
// the libraries. One "key=value" line per fact on standard output.
//
//   vpl_lazy_libraries_probe FOLDER   (FOLDER: where to write its files)
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/files/WideFile.h"
#include "platform/gdiplus/GdiPlusFlat.h"
#include "platform/gdiplus/Internal.h"
#include "platform/modules/LibraryNames.h"
#include "platform/print/Print.h"
#include "tests/platform/GdiplusEncoders.h"
#include "tests/platform/MappedLibraries.h"

namespace {

void Report(const char* Key, long Value) { std::printf("%s=%ld\n", Key, Value); }

void ReportMapped(const char* Stage) {
    using namespace velmo;
    std::printf("%s.cups=%d\n", Stage, vpltest::IsMapped(kCupsLibrary) ? 1 : 0);
    std::printf("%s.tiff=%d\n", Stage, vpltest::IsMapped(kTiffLibrary) ? 1 : 0);
    std::printf("%s.cairo=%d\n", Stage, vpltest::IsMapped(kCairoLibrary) ? 1 : 0);
}

// A 3 × 2 picture written as TIFF and read back: the statuses of the save
// and the load, and the width read back; and the status of loading the file
// cut short after its first directory's entry count, a damaged TIFF.
void TiffRoundTrip(const std::string& Folder) {
    using namespace velmo;
    namespace gp = velmo::gdiplus;
    GpULONG_PTR Token = 0;
    GdiplusStartupInput In;
    if (gp::GdiplusStartup(&Token, &In, nullptr) != gsOk) {
        Report("tiff.startup", 0);
        return;
    }
    uint8_t Pixels[2][12] = {{0, 0, 255, 0, 255, 0, 255, 0, 0, 9, 9, 9},
                             {9, 9, 9, 255, 0, 0, 0, 255, 0, 0, 0, 255}};
    GpBitmap* Bitmap = nullptr;
    gp::GdipCreateBitmapFromScan0(3, 2, 12, PixelFormat24bppRGB, &Pixels[0][0], &Bitmap);
    const std::u16string File = FileSystemNameToWide(Folder + "/probe.tif");
    Report("tiff.save", gp::GdipSaveImageToFile(Bitmap, File.c_str(), &vpltest::kTiff, nullptr));
    gp::GdipDisposeImage(Bitmap);
    GpImage* Image = nullptr;
    Report("tiff.load", gp::GdipLoadImageFromFile(File.c_str(), &Image));
    uint32_t Width = 0;
    if (Image != nullptr) gp::GdipGetImageWidth(Image, &Width);
    Report("tiff.width", Width);
    if (Image != nullptr) gp::GdipDisposeImage(Image);
    std::string Bytes;
    {
        std::ifstream Saved(Folder + "/probe.tif", std::ios::binary);
        Bytes.assign(std::istreambuf_iterator<char>(Saved), {});
    }
    std::ofstream(Folder + "/damaged.tif", std::ios::binary) << Bytes.substr(0, 10);
    Image = nullptr;
    const std::u16string Damaged = FileSystemNameToWide(Folder + "/damaged.tif");
    Report("tiff.damaged", gp::GdipLoadImageFromFile(Damaged.c_str(), &Image));
    if (Image != nullptr) gp::GdipDisposeImage(Image);
    gp::GdiplusShutdown(Token);
}

// One page printed into a file on a printer of the program: 1 when every
// step succeeded and the file is a PDF.
int PrintToFile(const std::string& Folder) {
    using namespace velmo;
    TLocalPrinterInfo Printer;
    Printer.Name = "Probe Printer";
    Printer.Caps = {72, 72, 612, 792, 0, 0, 612, 792};
    RegisterLocalPrinter(Printer);
    const std::string File = Folder + "/probe.pdf";
    HDC Dc = CreatePrinterDC(Printer.Name, nullptr);
    if (Dc == nullptr) return 0;
    const bool Ok = StartDocW(Dc, {u"probe", FileSystemNameToWide(File)}) > 0 &&
                    StartPage(Dc) > 0 && EndPage(Dc) > 0 && EndDoc(Dc) > 0;
    DeletePrinterDC(Dc);
    std::ifstream In(File, std::ios::binary);
    char Head[5] = {};
    In.read(Head, 5);
    return Ok && std::string_view(Head, 5) == "%PDF-" ? 1 : 0;
}

}  // namespace

int main(int Argc, char** Argv) {
    if (Argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", Argv[0]);
        return 2;
    }
    const std::string Folder = Argv[1];
    ReportMapped("start");
    TiffRoundTrip(Folder);
    ReportMapped("tiff");
    Report("local.print", PrintToFile(Folder));
    ReportMapped("local");
    Report("server.exists", velmo::PrinterExists("vpl-probe-queue") ? 1 : 0);
    ReportMapped("server");
    return 0;
}
