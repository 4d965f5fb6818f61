// libcups, libtiff, libcairo, libpixman, libcrypto, liblcms2 and libopenjp2
// are opened the first time printing reaches the print server, a TIFF is
// read or written, something is drawn, a digest, cipher or random bytes are
// asked for, a colour profile is converted or a JPEG 2000 picture is
// decoded, not when a program starts; and a program without them (pixman
// aside: nothing draws without it, and cairo needs it too) gets the failures
// it already handles: a server with no printers and no jobs, TIFF and JPEG
// 2000 images that fail as damaged ones do, pages that fail to draw, hashes
// that cannot be made, colours drawn as for a profile that cannot be read.
// Once opened, what such a library calls in the libraries under it is bound
// when first called.
//
// Whether a library is mapped at start is shown by a small program of its
// own (this one links libtiff for its image fixtures). The cases without a
// library run in a new run of this program ("threadsafe" death-test style),
// so that the library's table is first looked up there, after a stand-in
// module has taken the library's name.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "platform/crypto/CryptoApi.h"
#include "platform/crypto/CryptoLibrary.h"
#include "platform/files/WideFile.h"
#include "platform/fonts/FontCatalog.h"
#include "platform/fonts/FontconfigLibrary.h"
#include "platform/fonts/FreeTypeLibrary.h"
#include "platform/fonts/HarfBuzzSubsetLibrary.h"
#include "platform/fonts/PlatformFonts.h"
#include "platform/gdi/CairoLibrary.h"
#include "platform/gdi/LcmsLibrary.h"
#include "platform/gdi/OpenJpegLibrary.h"
#include "platform/gdi/PixmanLibrary.h"
#include "platform/gdiplus/GdiPlusFlat.h"
#include "platform/gdiplus/Internal.h"
#include "platform/gdiplus/TiffLibrary.h"
#include "platform/modules/LibraryNames.h"
#include "platform/modules/LibraryTable.h"
#include "platform/modules/Modules.h"
#include "platform/print/CupsLibrary.h"
#include "platform/print/Print.h"
#include "platform/xml/LibXml2Library.h"
#include "tests/codecs/Jpeg2000Sink.h"
#include "tests/platform/GdiplusEncoders.h"
#include "tests/platform/GdiplusImageFixtures.h"
#include "tests/platform/MappedLibraries.h"
#include "tests/support/TestSupport.h"

namespace velmo::lazylibrariestest {
namespace {

namespace gp = velmo::gdiplus;
using vpltest::InNewProcess;
using vpltest::IsMapped;

// ---- Start-up -------------------------------------------------------------

TEST(LazyLibraries, AProcessMapsThemOnlyOnceItUsesThem) {
    vpltest::TempDir Dir;
    // No print server: asking about a queue finds nothing, at once.
    vpltest::ScopedEnv Server("CUPS_SERVER", (Dir / "no-server.sock").string());
    const vpltest::CommandResult R =
        vpltest::RunCommand({VPL_LAZY_LIBRARIES_PROBE, Dir.path().string()}, 120);
    ASSERT_EQ(R.exitCode, 0) << R.err;
    std::map<std::string, std::string> Facts;
    std::istringstream Lines(R.out);
    for (std::string Line; std::getline(Lines, Line);)
        if (const size_t Eq = Line.find('='); Eq != std::string::npos)
            Facts[Line.substr(0, Eq)] = Line.substr(Eq + 1);
    const std::string Ok = std::to_string(gsOk), Damaged = std::to_string(gsGenericError);
    const std::pair<std::string, std::string> Expected[] = {
        {"start.cups", "0"},    {"start.tiff", "0"},  // neither at start
        {"tiff.save", Ok},      {"tiff.load", Ok},    // a TIFF round trip works
        {"tiff.width", "3"},    {"tiff.damaged", Damaged},
        {"tiff.cups", "0"},     {"tiff.tiff", "1"},    // and maps libtiff alone
        {"local.print", "1"},   {"local.cups", "0"},   // program printers need no server
        {"server.exists", "0"}, {"server.cups", "1"},  // asking the server maps libcups
        {"start.cairo", "0"},   {"local.cairo", "1"},  // printing draws with cairo
    };
    for (const auto& [Key, Value] : Expected) EXPECT_EQ(Facts[Key], Value) << Key << "\n" << R.out;
}

// ---- Binding --------------------------------------------------------------

void NeverCalled() { ADD_FAILURE() << "a function of an incomplete module was called"; }

// One library's table, as the tests below load it: the file the engine
// opens it by, the number of its entries, and its loader, giving how many
// entries it filled and the name of its first entry.
struct TBinding {
    std::u16string FileName;
    size_t Entries;
    std::function<bool(const std::u16string& Module, size_t& Filled)> Load;
    const char* FirstEntry;
};

// Entries of a table that hold an address.
size_t FilledEntries(std::span<const TModuleImport> Imports) {
    size_t Filled = 0;
    for (const TModuleImport& I : Imports) {
        // Every entry is a pointer; its bytes are all zero when it is null.
        uintptr_t Bits = 0;
        std::memcpy(&Bits, I.Slot, sizeof Bits);
        Filled += Bits != 0;
    }
    return Filled;
}

template <class TApi>
TBinding Binding() {
    TApi Probe;
    const auto Imports = Probe.Imports();
    return {TApi::FileName, Imports.size(),
            [](const std::u16string& Module, size_t& Filled) {
                TApi Api;
                const bool Ok = LoadLibraryTable(Module, Api);
                Filled = FilledEntries(Api.Imports());
                return Ok;
            },
            Imports[0].Name};
}

// Every library the engine opens on first use but SDL's X client libraries,
// whose headers this program does not include (the window layer's own tests
// use them).
std::vector<TBinding> Bindings() {
    return {Binding<TCupsApi>(),    Binding<gp::TTiffApi>(),      Binding<TCairoApi>(),
            Binding<TPixmanApi>(),  Binding<TFontconfigApi>(),    Binding<TFreeTypeApi>(),
            Binding<TCryptoApi>(),  Binding<TLcmsApi>(),          Binding<TOpenJpegApi>(),
            Binding<TLibXml2Api>(), Binding<THarfBuzzSubsetApi>()};
}

TEST(LazyLibraries, TablesAreWholeOrEmpty) {
    for (const TBinding& B : Bindings()) {
        const std::string File(B.FileName.begin(), B.FileName.end());
        SCOPED_TRACE(File);
        size_t Filled = 0;
        // The file the engine opens the library by (the name the build read
        // from the library it was compiled against) is there and has every
        // entry the table names.
        EXPECT_TRUE(B.Load(B.FileName, Filled));
        EXPECT_EQ(Filled, B.Entries);
        // No such library.
        EXPECT_FALSE(B.Load(u"libvpl-no-such-library.so.0", Filled));
        EXPECT_EQ(Filled, 0u);
        // A module with only one of the entries: refused as a whole, and
        // released.
        const std::u16string Partial = u"vpl-partial-" + B.FileName;
        ASSERT_TRUE(RegisterModule(Partial, {{B.FirstEntry, &NeverCalled}}));
        EXPECT_FALSE(B.Load(Partial, Filled));
        EXPECT_EQ(Filled, 0u);
        EXPECT_EQ(GetModuleHandleW(Partial), nullptr);
        EXPECT_TRUE(UnregisterModule(Partial));
    }
}

// Every file name the build wrote opens a library on this system: the ones
// of the tables above, and those of the X client libraries.
TEST(LazyLibraries, EveryLibraryFileNameOpens) {
    const std::pair<const char*, std::u16string_view> Names[] = {
#define VPL_NAME(Id, File) {#Id, u"" File},
        VPL_LIBRARY_FILE_NAMES(VPL_NAME)
#undef VPL_NAME
    };
    EXPECT_EQ(std::size(Names), Bindings().size() + 2);
    for (const auto& [Id, File] : Names) {
        HMODULE M = LoadLibraryW(std::u16string(File));
        EXPECT_NE(M, nullptr) << Id;
        if (M != nullptr) FreeLibrary(M);
    }
}

// ---- Without the libraries ------------------------------------------------

// A stand-in libcups with one of the functions that listing printers calls.
int gFakeCupsCalls = 0;
int FakeGetDests2(http_t*, cups_dest_t** Dests) {
    ++gFakeCupsCalls;
    *Dests = nullptr;
    return 0;
}

TEST(LazyLibraries, WithoutLibCupsTheServerHasNoPrintersAndNoJobs) {
    vpltest::TempDir Dir;
    InNewProcess([&] {
        std::string Failures;
        if (!RegisterModule(kCupsLibrary,
                            {{"cupsGetDests2", reinterpret_cast<FARPROC>(&FakeGetDests2)}}))
            return std::string("the stand-in module could not be registered\n");
        TLocalPrinterInfo Local;
        Local.Name = "Lazy Printer";
        Local.Caps = {72, 72, 612, 792, 0, 0, 612, 792};
        RegisterLocalPrinter(Local);

        // What an unreachable server gives.
        if (ListPrinters() != std::vector<std::string>{Local.Name})
            Failures += "the list is not the program's printer alone\n";
        if (!DefaultPrinterName().empty()) Failures += "there is a default printer\n";
        if (PrinterExists("Office")) Failures += "a server queue exists\n";
        TPrinterCaps Caps;
        if (GetPrinterCaps("Office", nullptr, Caps)) Failures += "a server queue has caps\n";
        if (!GetPrinterBins("Office").empty() || !GetPrinterMediaTypes("Office").empty())
            Failures += "a server queue has bins or media types\n";
        TPrintJobInfo Info;
        if (GetPrintJob("Office", 7, Info) || HoldPrintJob("Office", 7) ||
            ReleasePrintJob("Office", 7) || CancelPrintJob("Office", 7))
            Failures += "a server job was found\n";
        if (HDC Dc = CreatePrinterDC("Office", nullptr)) {
            Failures += "a server queue has a device context\n";
            DeletePrinterDC(Dc);
        }

        // The program's printers print as before.
        if (!PrinterExists(Local.Name)) Failures += "the program's printer is missing\n";
        const std::string File = (Dir / "page.pdf").string();
        HDC Dc = CreatePrinterDC(Local.Name, nullptr);
        if (Dc == nullptr || !(StartDocW(Dc, {u"page", FileSystemNameToWide(File)}) > 0 &&
                               StartPage(Dc) > 0 && EndPage(Dc) > 0 && EndDoc(Dc) > 0))
            Failures += "the program's printer does not print\n";
        if (Dc != nullptr) DeletePrinterDC(Dc);
        std::ifstream Pdf(File, std::ios::binary);
        std::string Head(5, '\0');
        Pdf.read(Head.data(), 5);
        if (Head != "%PDF-") Failures += "the printed file is no PDF\n";

        if (gFakeCupsCalls != 0) Failures += "the incomplete module was called\n";
        if (GetModuleHandleW(kCupsLibrary) != nullptr)
            Failures += "the incomplete module stays loaded\n";
        if (IsMapped(kCupsLibrary)) Failures += "libcups itself is mapped\n";
        return Failures;
    });
}

// A 4 × 3 grey TIFF written by libtiff itself (linked into this program).
bool WriteTiff(const std::string& File) {
    TIFF* T = TIFFOpen(File.c_str(), "w");
    if (T == nullptr) return false;
    TIFFSetField(T, TIFFTAG_IMAGEWIDTH, 4);
    TIFFSetField(T, TIFFTAG_IMAGELENGTH, 3);
    TIFFSetField(T, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(T, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(T, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(T, TIFFTAG_ROWSPERSTRIP, 3);
    uint8_t Row[4] = {0, 80, 160, 240};
    bool Ok = true;
    for (uint32_t Y = 0; Y < 3; ++Y) Ok = Ok && TIFFWriteScanline(T, Row, Y, 0) >= 0;
    TIFFClose(T);
    return Ok;
}

TEST(LazyLibraries, WithoutLibTiffTiffFilesFailAsDamagedOnes) {
    vpltest::TempDir Dir;
    InNewProcess([&] {
        const std::string File = (Dir / "grey.tif").string();
        if (!WriteTiff(File)) return std::string("the TIFF file could not be made\n");
        if (!RegisterModule(kTiffLibrary, {}))
            return std::string("the stand-in module could not be registered\n");
        std::string Failures;
        GpULONG_PTR Token = 0;
        GdiplusStartupInput In;
        if (gp::GdiplusStartup(&Token, &In, nullptr) != gsOk) return std::string("no start-up\n");

        // Reading and writing give what a damaged file gives (a TIFF cut
        // short, whose directory cannot be read; the probe above shows it).
        GpImage* Image = nullptr;
        const TGPStatus Load =
            gp::GdipLoadImageFromFile(FileSystemNameToWide(File).c_str(), &Image);
        if (Load != gsGenericError) Failures += "load: " + std::to_string(Load) + "\n";
        if (Image != nullptr) {
            Failures += "an image was loaded\n";
            gp::GdipDisposeImage(Image);
        }
        uint8_t Pixels[16] = {};
        GpBitmap* Bitmap = nullptr;
        if (gp::GdipCreateBitmapFromScan0(2, 2, 8, PixelFormat24bppRGB, Pixels, &Bitmap) != gsOk)
            return std::string("no bitmap\n");
        const std::u16string Out = FileSystemNameToWide((Dir / "out.tif").string());
        const TGPStatus Save =
            gp::GdipSaveImageToFile(Bitmap, Out.c_str(), &vpltest::kTiff, nullptr);
        if (Save != gsGenericError) Failures += "save: " + std::to_string(Save) + "\n";
        // The other formats are untouched.
        const std::u16string Png = FileSystemNameToWide((Dir / "out.png").string());
        if (gp::GdipSaveImageToFile(Bitmap, Png.c_str(), &vpltest::kPng, nullptr) != gsOk)
            Failures += "a PNG cannot be saved\n";
        gp::GdipDisposeImage(Bitmap);
        gp::GdiplusShutdown(Token);

        if (GetModuleHandleW(kTiffLibrary) != nullptr)
            Failures += "the incomplete module stays loaded\n";
        return Failures;
    });
}

// ---- The engine -----------------------------------------------------------

// A file of one page with a filled rectangle, written to Folder.
std::string WriteOnePageFile(const vpltest::TempDir& Folder) {
    const std::string Content = "0 0 1 rg 72 72 200 100 re f\n";
    const std::vector<std::string> Objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R >>",
        "<< /Length " + std::to_string(Content.size()) + " >>\nstream\n" + Content +
            "endstream"};
    const std::string Pdf = vpltest::PdfFromObjects(Objects, "1.4");
    const std::string File = (Folder / "one-page.pdf").string();
    std::ofstream(File, std::ios::binary) << Pdf;
    return File;
}

// The facts the engine probe printed.
std::map<std::string, std::string> EngineFacts(const std::vector<std::string>& Arguments) {
    std::vector<std::string> Command = {VPL_LAZY_ENGINE_PROBE};
    Command.insert(Command.end(), Arguments.begin(), Arguments.end());
    const vpltest::CommandResult R = vpltest::RunCommand(Command, 120);
    EXPECT_EQ(R.exitCode, 0) << R.err;
    std::map<std::string, std::string> Facts;
    std::istringstream Lines(R.out);
    for (std::string Line; std::getline(Lines, Line);)
        if (const size_t Eq = Line.find('='); Eq != std::string::npos)
            Facts[Line.substr(0, Eq)] = Line.substr(Eq + 1);
    return Facts;
}

TEST(LazyLibraries, TheEngineMapsCairoAndPixmanOnlyWhenItDrawsAPageAndLibcryptoNotForAPlainFile) {
    vpltest::TempDir Dir;
    const std::string File = WriteOnePageFile(Dir);
    auto Facts = EngineFacts({File, Dir.path().string()});
    const std::pair<std::string, std::string> Expected[] = {
        {"start.cairo", "0"},
        {"constructed.cairo", "0"},  // not for the public class
        {"load", "1"},
        {"loaded.cairo", "0"},  // nor for loading a file
        {"draw", "1"},
        {"draw.error", "0"},   // drawing a page works
        {"drawn.cairo", "1"},  // and maps it
        // A file that is neither encrypted nor signed needs no digest,
        // cipher or random bytes to be read and drawn.
        {"start.crypto", "0"},
        {"constructed.crypto", "0"},
        {"loaded.crypto", "0"},
        {"drawn.crypto", "0"},
        // Nor, without a JPEG 2000 image or a colour profile, the JPEG 2000
        // codec or the colour-management library.
        {"start.openjp2", "0"},
        {"constructed.openjp2", "0"},
        {"loaded.openjp2", "0"},
        {"drawn.openjp2", "0"},
        {"start.lcms2", "0"},
        {"constructed.lcms2", "0"},
        {"loaded.lcms2", "0"},
        {"drawn.lcms2", "0"},
        // pixman's start-up code runs only in a process that draws.
        {"start.pixman", "0"},
        {"constructed.pixman", "0"},
        {"loaded.pixman", "0"},
        {"drawn.pixman", "1"},
        // Nor are fonts looked for, or read through FreeType, to load a
        // file (cairo, once drawing opens it, brings both with it).
        {"start.fontconfig", "0"},
        {"constructed.fontconfig", "0"},
        {"loaded.fontconfig", "0"},
        {"start.freetype", "0"},
        {"constructed.freetype", "0"},
        {"loaded.freetype", "0"},
    };
    for (const auto& [Key, Value] : Expected) EXPECT_EQ(Facts[Key], Value) << Key;
    EXPECT_TRUE(std::filesystem::exists(Dir / "page.png"));
}

// Reading a page's text, writing it as EPS, listing its images and saving a
// plain file by direct access draw no pixels and protect nothing: none opens
// cairo, pixman or libcrypto (pixman's start-up code alone costs a text
// process half a megabyte). Drawing the page afterwards still opens them.
TEST(LazyLibraries, TextEpsImageListsAndAPlainDirectAccessSaveOpenNoDrawingLibraryNorLibcrypto) {
    vpltest::TempDir Dir;
    const std::string Content = "0 0 1 rg 72 72 200 100 re f\n"
                                "BT /F1 24 Tf 20 150 Td (Lazy text) Tj ET\n";
    const std::vector<std::string> Objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R"
        " /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + std::to_string(Content.size()) + " >>\nstream\n" + Content +
            "endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    const std::string File = (Dir / "text-page.pdf").string();
    std::ofstream(File, std::ios::binary) << vpltest::PdfFromObjects(Objects, "1.4");
    auto Facts = EngineFacts({File, Dir.path().string(), "--text-and-save"});
    // The steps did their work.
    EXPECT_EQ(Facts["load"], "1");
    EXPECT_NE(Facts["text.chars"], "0");
    EXPECT_EQ(Facts["eps"], "1");
    EXPECT_EQ(Facts["images"], "1");
    EXPECT_EQ(Facts["save"], "1");
    EXPECT_EQ(Facts["draw"], "1");
    EXPECT_TRUE(std::filesystem::exists(Dir / "saved.pdf"));
    for (const char* Library : {"cairo", "pixman", "crypto"}) {
        for (const char* Stage : {"text", "eps", "images", "saved"})
            EXPECT_EQ(Facts[std::string(Stage) + "." + Library], "0") << Stage << " " << Library;
    }
    EXPECT_EQ(Facts["drawn.cairo"], "1");
    EXPECT_EQ(Facts["drawn.pixman"], "1");
}

TEST(LazyLibraries, ConstructingThePublicClassBuildsNoTableItDoesNotUse) {
    vpltest::TempDir Dir;
    const std::string File = WriteOnePageFile(Dir);
    auto Facts = EngineFacts({File, Dir.path().string()});
    ASSERT_FALSE(Facts["constructed.heap"].empty());
    // What the new object must keep: its blank document of one page with
    // its names and dates, the services, the lists (some 26 KB). Tables that
    // only drawing or saving uses, such as the GDI+ facade's export table
    // (some 12 KB more), are made when first used.
    EXPECT_LT(std::stoul(Facts["constructed.heap"]), 32u * 1024);
}

// The references that the dynamic loader bound for each shared object while
// the engine probe constructed the public class, loaded File and drew its
// first page, by the object's file name without its version ("libxcb" for
// libxcb.so.1): its LD_DEBUG report.
std::map<std::string, int> BindingsWhileDrawing(const std::string& File,
                                                const vpltest::TempDir& Dir) {
    const std::string Report = (Dir / "bindings").string();
    std::map<std::string, int> Bound;
    {
        vpltest::ScopedEnv Debug("LD_DEBUG", "bindings");
        vpltest::ScopedEnv Output("LD_DEBUG_OUTPUT", Report);
        const vpltest::CommandResult R =
            vpltest::RunCommand({VPL_LAZY_ENGINE_PROBE, File, Dir.path().string()}, 120);
        EXPECT_EQ(R.exitCode, 0) << R.err;
        EXPECT_NE(R.out.find("draw=1"), std::string::npos) << R.out;
    }
    // One report per process, named Report.PID; lines read
    // "PID: binding file /lib/.../libX.so.1 [0] to ...: normal symbol `f'".
    for (const auto& Entry : std::filesystem::directory_iterator(Dir.path())) {
        if (!Entry.path().filename().string().starts_with("bindings.")) continue;
        std::ifstream In(Entry.path());
        for (std::string Line; std::getline(In, Line);) {
            const size_t At = Line.find("binding file ");
            if (At == std::string::npos) continue;
            const size_t From = At + 13, To = Line.find(' ', From);
            const std::string Path = Line.substr(From, To - From);
            const std::string Name = Path.substr(Path.rfind('/') + 1);
            ++Bound[Name.substr(0, Name.find(".so"))];
        }
    }
    return Bound;
}

TEST(LazyLibraries, DrawingBindsOnlyWhatItCallsUnderCairo) {
    vpltest::TempDir Dir;
    const std::string File = WriteOnePageFile(Dir);
    const std::map<std::string, int> Bound = BindingsWhileDrawing(File, Dir);
    // The report is there: cairo itself is bound, and it binds its own
    // references at load.
    ASSERT_GT(Bound.count("libcairo"), 0u) << "no binding report of cairo";
    // The X client libraries come with cairo but a page drawn to memory calls
    // none of their functions: the loader must not have resolved their
    // references (over a hundred in libxcb, several hundred in libX11) at
    // load. A few are bound whatever the mode (data that points at
    // functions, their constructors).
    const std::pair<const char*, int> Unused[] = {{"libxcb", 20}, {"libX11", 300}};
    for (const auto& [Library, AtMost] : Unused) {
        const auto It = Bound.find(Library);
        EXPECT_LE(It == Bound.end() ? 0 : It->second, AtMost) << Library;
    }
}

TEST(LazyLibraries, WithoutLibCairoAPageFailsToDraw) {
    vpltest::TempDir Dir;
    const std::string File = WriteOnePageFile(Dir);
    // A stand-in module without cairo's functions has taken its name: the
    // file still loads, the page reports its failure as a device that cannot
    // draw does, and the process ends normally.
    auto Facts = EngineFacts({File, Dir.path().string(), "--without-cairo"});
    const std::pair<std::string, std::string> Expected[] = {
        {"load", "1"}, {"draw.error", "1"}, {"drawn.cairo", "0"}};
    for (const auto& [Key, Value] : Expected) EXPECT_EQ(Facts[Key], Value) << Key;
}

TEST(LazyLibraries, WithoutPixmanAPageFailsToDrawAndTheProcessGoesOn) {
    vpltest::TempDir Dir;
    const std::string File = WriteOnePageFile(Dir);
    // Every region and blit goes through pixman: without it the page fails
    // before anything is drawn, as without cairo, instead of the library
    // ending the process.
    auto Facts = EngineFacts({File, Dir.path().string(), "--without-pixman"});
    const std::pair<std::string, std::string> Expected[] = {
        {"load", "1"}, {"draw", "0"}, {"draw.error", "1"}};
    for (const auto& [Key, Value] : Expected) EXPECT_EQ(Facts[Key], Value) << Key;
}

// A lossless codestream of a 2 × 2 image of one grey, made by OpenJPEG
// itself (linked into this program).
std::string GreyCodestream(int Grey) {
    opj_image_cmptparm_t Component;
    std::memset(&Component, 0, sizeof Component);
    Component.dx = Component.dy = 1;
    Component.w = Component.h = 2;
    Component.prec = 8;
    opj_image_t* Image = opj_image_create(1, &Component, OPJ_CLRSPC_GRAY);
    if (Image == nullptr) return "";
    Image->x1 = Image->y1 = 2;
    for (int I = 0; I < 4; ++I) Image->comps[0].data[I] = Grey;
    opj_cparameters_t Params;
    opj_set_default_encoder_parameters(&Params);
    Params.numresolution = 1;
    vpltest::TJpeg2000Sink Out;
    opj_codec_t* Codec = opj_create_compress(OPJ_CODEC_J2K);
    opj_stream_t* Stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
    vpltest::WriteInto(Stream, Out);
    const bool Ok = opj_setup_encoder(Codec, &Params, Image) &&
                    opj_start_compress(Codec, Image, Stream) && opj_encode(Codec, Stream) &&
                    opj_end_compress(Codec, Stream);
    opj_stream_destroy(Stream);
    opj_destroy_codec(Codec);
    opj_image_destroy(Image);
    return Ok ? Out.Bytes : "";
}

// An image of a page: the entries of its dictionary beside its size and
// depth (2 × 2, 8 bits), its data, and the colour profile that is object 6
// where not empty.
struct TPageImage {
    std::string Entries, Data, Profile;
};

std::string StreamObject(const std::string& Entries, const std::string& Data) {
    return "<< " + Entries + " /Length " + std::to_string(Data.size()) + " >>\nstream\n" + Data +
           "\nendstream";
}

// A file of one page that draws Image over most of it, written to File.
std::string WriteImagePage(const std::filesystem::path& File, const TPageImage& Image) {
    std::vector<std::string> Objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R"
        " /Resources << /XObject << /Im 5 0 R >> >> >>",
        StreamObject("", "q 200 0 0 100 50 50 cm /Im Do Q\n"),
        StreamObject("/Type /XObject /Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 " +
                         Image.Entries,
                     Image.Data),
    };
    if (!Image.Profile.empty()) Objects.push_back(StreamObject("/N 3", Image.Profile));
    std::ofstream(File, std::ios::binary) << vpltest::PdfFromObjects(Objects, "1.5");
    return File.string();
}

TEST(LazyLibraries, WithoutOpenJpegOrLcms2ImagesDrawAsDamagedOnes) {
    vpltest::TempDir Dir;
    const std::string Jpx = "/ColorSpace /DeviceGray /Filter /JPXDecode";
    // A codestream whose image header cannot be read.
    const std::string BrokenJpx = std::string("\xFF\x4F\xFF\x51", 4) + std::string(40, '\0');
    const std::string Icc = "/ColorSpace [/ICCBased 6 0 R]";
    const std::string Grey(12, char(128));
    // Linear curves: a grey of 128 is 188 in sRGB through this profile.
    const std::string Profile = vpltest::LinearProfile();
    const struct {
        std::string Library;
        TPageImage Image, Damaged;
    } Cases[] = {
        {"openjp2", {Jpx, GreyCodestream(60), ""}, {Jpx, BrokenJpx, ""}},
        {"lcms2", {Icc, Grey, Profile}, {Icc, Grey, std::string(200, 'x')}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Library);
        ASSERT_FALSE(C.Image.Data.empty());
        const std::string File = WriteImagePage(Dir / (C.Library + ".pdf"), C.Image);
        const std::string Damaged = WriteImagePage(Dir / (C.Library + "-damaged.pdf"), C.Damaged);
        const auto Folder = [&](const std::string& Name) {
            const std::filesystem::path Path = Dir / (C.Library + "-" + Name);
            std::filesystem::create_directory(Path);
            return Path;
        };
        const std::filesystem::path With = Folder("with"), Without = Folder("without"),
                                    AsDamaged = Folder("damaged");
        auto WithFacts = EngineFacts({File, With.string()});
        auto WithoutFacts = EngineFacts({File, Without.string(), "--without-" + C.Library});
        auto DamagedFacts = EngineFacts({Damaged, AsDamaged.string()});
        // Loading the file does not open the library; drawing its image does.
        EXPECT_EQ(WithFacts["loaded." + C.Library], "0");
        EXPECT_EQ(WithFacts["drawn." + C.Library], "1");
        // Without it the page draws as the page with the damaged image, and
        // the process ends normally.
        EXPECT_EQ(WithoutFacts["load"], "1");
        EXPECT_EQ(WithoutFacts["drawn." + C.Library], "0");
        for (const std::string Key : {"draw", "draw.error"})
            EXPECT_EQ(WithoutFacts[Key], DamagedFacts[Key]) << Key;
        const std::string Page = vpltest::ReadFile(Without / "page.png");
        EXPECT_FALSE(Page.empty());
        EXPECT_EQ(Page, vpltest::ReadFile(AsDamaged / "page.png"));
        // What the library draws is not that.
        EXPECT_NE(Page, vpltest::ReadFile(With / "page.png"));
    }
}

TEST(LazyLibraries, WithoutLibcryptoHashesFailAsFailedCalls) {
    InNewProcess([] {
        if (!RegisterModule(kCryptoLibrary, {}))
            return std::string("the stand-in module could not be registered\n");
        std::string Failures;
        if (CryptoApi() != nullptr) Failures += "a table without the library\n";
        // Every entry answers as OpenSSL does when a call fails.
        if (vcrypto::EVP_MD_CTX_new() != nullptr) Failures += "a digest context was made\n";
        unsigned char Bytes[8] = {};
        if (vcrypto::RAND_bytes(Bytes, sizeof Bytes) != 0) Failures += "random bytes were given\n";
        // The hashing service refuses the hash instead of answering with a
        // value that was never computed.
        HCRYPTPROV Prov = nullptr;
        HCRYPTHASH Hash = nullptr;
        if (!CryptAcquireContextW(&Prov, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT))
            return Failures + "no provider\n";
        if (CryptCreateHash(Prov, CALG_SHA_256, 0, 0, &Hash)) {
            Failures += "a hash was made\n";
            CryptDestroyHash(Hash);
        }
        CryptReleaseContext(Prov, 0);
        return Failures;
    });
}

TEST(LazyLibraries, WithoutFontconfigNoFontIsInstalledButTheBuiltInFamiliesResolve) {
    InNewProcess([] {
        if (!RegisterModule(kFontconfigLibrary, {}))
            return std::string("the stand-in module could not be registered\n");
        std::string Failures;
        if (FontconfigApi() != nullptr) Failures += "a table without the library\n";
        // A look-up answers "no match" rather than success with nothing
        // written.
        FcChar8* Name = nullptr;
        if (vfontconfig::FcPatternGetString(nullptr, FC_FAMILY, 0, &Name) != FcResultNoMatch)
            Failures += "a look-up matched\n";
        if (vfontconfig::ObjectSetOf({FC_FAMILY}) != nullptr)
            Failures += "an object set was made\n";
        if (platform::FontFamilyInstalled("DejaVu Sans")) Failures += "a family is installed\n";
        platform::TResolvedFont Out;
        if (platform::ResolvePlatformFont({"No Such Family Anywhere"}, Out))
            Failures += "an unknown family resolved to " + Out.File + "\n";
        // The standard faces come from the engine's own data.
        if (!platform::ResolvePlatformFont({"Nimbus Sans"}, Out) || Out.File.empty())
            Failures += "Nimbus Sans did not resolve\n";
        return Failures;
    });
}

TEST(LazyLibraries, WithoutFreeTypeFacesFailToOpen) {
    InNewProcess([] {
        if (!RegisterModule(kFreeTypeLibrary, {}))
            return std::string("the stand-in module could not be registered\n");
        std::string Failures;
        if (FreeTypeApi() != nullptr) Failures += "a table without the library\n";
        // The first call of every use fails as FreeType fails, so that its
        // callers go no further.
        FT_Library Library = nullptr;
        if (vfreetype::FT_Init_FreeType(&Library) == 0) Failures += "FreeType started\n";
        if (vfreetype::FT_Get_Char_Index(nullptr, 'A') != 0) Failures += "a glyph was found\n";
        // A device context's text measures nothing instead of crashing.
        HDC Dc = CreateCompatibleDC(nullptr);
        if (!Dc) return Failures + "no device context\n";
        LOGFONTW Font;
        Font.lfHeight = -16;
        Font.lfFaceName = u"Helvetica";
        HGDIOBJ Old = SelectObject(Dc, CreateFontIndirectW(Font));
        int32_t Widths[2] = {-1, -1};
        platform::GetCharWidthW(Dc, 'A', 'B', Widths);
        DeleteObject(SelectObject(Dc, Old));
        DeleteDC(Dc);
        return Failures;
    });
}

TEST(LazyLibraries, WithoutLcms2ColourManagedLoadsKeepTheFilesColours) {
    const std::string Profile = vpltest::LinearProfile();
    InNewProcess([&] {
        if (!RegisterModule(kLcms2Library, {}))
            return std::string("the stand-in module could not be registered\n");
        std::string Failures;
        if (LcmsApi() != nullptr) Failures += "a table without the library\n";
        if (vlcms::cmsOpenProfileFromMem(Profile.data(), cmsUInt32Number(Profile.size())) !=
            nullptr)
            Failures += "a profile was opened\n";
        GpULONG_PTR Token = 0;
        GdiplusStartupInput In;
        if (gp::GdiplusStartup(&Token, &In, nullptr) != gsOk) return std::string("no start-up\n");
        // The file's grey of 128 stays 128 (188 through the profile), as with
        // a profile that cannot be read.
        for (const std::string& Embedded : {Profile, std::string(200, 'x')}) {
            GpImage* Image = nullptr;
            if (vpltest::Load(vpltest::GreyPng(Embedded), &Image, true) != gsOk) {
                Failures += "a colour-managed load failed\n";
                continue;
            }
            if (const uint32_t P = vpltest::Pixel(Image, 1, 1); P != 0xFF808080u)
                Failures += "the pixel is " + std::to_string(P) + "\n";
            gp::GdipDisposeImage(Image);
        }
        gp::GdiplusShutdown(Token);
        if (GetModuleHandleW(kLcms2Library) != nullptr)
            Failures += "the incomplete module stays loaded\n";
        return Failures;
    });
}

TEST(LazyLibraries, WithoutLibCairoPngFilesFailAndDrawingDoesNothing) {
    InNewProcess([] {
        if (!RegisterModule(kCairoLibrary, {}))
            return std::string("the stand-in module could not be registered\n");
        std::string Failures;
        if (CairoApi() != nullptr) Failures += "a table without the library\n";
        // Without the library, every entry answers as for an object in error.
        cairo_surface_t* Surface = vcairo::cairo_image_surface_create(CAIRO_FORMAT_A8, 4, 4);
        if (Surface != nullptr) Failures += "a surface was made\n";
        if (vcairo::cairo_surface_status(Surface) == CAIRO_STATUS_SUCCESS)
            Failures += "the missing surface is fine\n";
        vcairo::cairo_surface_destroy(Surface);
        if (vcairo::cairo_image_surface_get_format(Surface) != CAIRO_FORMAT_INVALID)
            Failures += "the missing surface has a format\n";

        GpULONG_PTR Token = 0;
        GdiplusStartupInput In;
        if (gp::GdiplusStartup(&Token, &In, nullptr) != gsOk) return std::string("no start-up\n");
        uint8_t Pixels[2][8] = {};
        GpBitmap* Bitmap = nullptr;
        if (gp::GdipCreateBitmapFromScan0(2, 2, 8, PixelFormat24bppRGB, &Pixels[0][0], &Bitmap) !=
            gsOk)
            return std::string("no bitmap\n");
        // A fill through the facade draws nothing and does not crash.
        GpGraphics* Graphics = nullptr;
        if (gp::GdipGetImageGraphicsContext(Bitmap, &Graphics) == gsOk) {
            GpSolidFill* Brush = nullptr;
            GpPath* Path = nullptr;
            gp::GdipCreateSolidFill(0xFFFF0000, &Brush);
            gp::GdipCreatePath(FillModeAlternate, &Path);
            gp::GdipAddPathLine(Path, 0, 0, 2, 0);
            gp::GdipAddPathLine(Path, 2, 0, 2, 2);
            gp::GdipAddPathLine(Path, 2, 2, 0, 2);
            gp::GdipFillPath(Graphics, reinterpret_cast<GpBrush*>(Brush), Path);
            gp::GdipDeletePath(Path);
            gp::GdipDeleteBrush(reinterpret_cast<GpBrush*>(Brush));
            gp::GdipDeleteGraphics(Graphics);
        }
        for (const auto& Row : Pixels)
            for (int I = 0; I < 6; ++I)
                if (Row[I] != 0) Failures += "a pixel was drawn\n";
        vpltest::TempDir Dir;
        const std::u16string Png = FileSystemNameToWide((Dir / "out.png").string());
        if (gp::GdipSaveImageToFile(Bitmap, Png.c_str(), &vpltest::kPng, nullptr) == gsOk)
            Failures += "a PNG was saved\n";
        gp::GdipDisposeImage(Bitmap);
        gp::GdiplusShutdown(Token);
        if (GetModuleHandleW(kCairoLibrary) != nullptr)
            Failures += "the incomplete module stays loaded\n";
        return Failures;
    });
}

}  // namespace
}  // namespace velmo::lazylibrariestest
