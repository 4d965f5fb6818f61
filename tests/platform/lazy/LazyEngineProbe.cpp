// Reports what a program that uses the engine through its public class has
// mapped: at start, after constructing the class, after loading a file and
// after drawing its first page, and what constructing the class keeps on
// the heap. It links the engine as a program does and nothing else. One
// "key=value" line per fact on standard output.
//
//   vpl_lazy_engine_probe FILE FOLDER [--without-cairo|--without-pixman|--without-lcms2|
//                                      --without-openjp2|--text-and-save]
//
// FILE: a PDF file of at least one page; FOLDER: where the drawn page goes.
// --without-NAME: a stand-in module without a function takes that library's
// name first, as on a system without the library. --text-and-save: before
// the page is drawn, the text of page 1 is read with every option of
// GetPageText ("text"), page 1 is written as EPS into FOLDER ("eps"), its
// images are listed ("images"), and FILE is opened by direct access and
// saved whole into FOLDER ("saved").
#include <link.h>
#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's runtime keeps its own heap; GCC ships no header
// for this call of its allocator interface.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "platform/files/WideFile.h"
#include "platform/modules/LibraryNames.h"
#include "platform/modules/Modules.h"
#include "tests/platform/MappedLibraries.h"
#include "velmopdf/VelmoPDF.h"

namespace {

// Shared objects mapped, the program itself and the kernel's page aside.
int SharedObjects() {
    int Count = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* Info, size_t, void* Data) {
            const std::string_view Name = Info->dlpi_name ? Info->dlpi_name : "";
            if (!Name.empty() && Name.find("linux-vdso") == std::string_view::npos)
                ++*static_cast<int*>(Data);
            return 0;
        },
        &Count);
    return Count;
}

// Bytes the program holds on the heap now.
size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

void ReportMapped(const char* Stage) {
    const std::pair<const char*, std::u16string_view> Libraries[] = {
        {"cairo", velmo::kCairoLibrary},       {"crypto", velmo::kCryptoLibrary},
        {"lcms2", velmo::kLcms2Library},       {"openjp2", velmo::kOpenJpegLibrary},
        {"pixman", velmo::kPixmanLibrary},     {"fontconfig", velmo::kFontconfigLibrary},
        {"freetype", velmo::kFreeTypeLibrary}, {"x11", velmo::kX11Library}};
    for (const auto& [Key, Library] : Libraries)
        std::printf("%s.%s=%d\n", Stage, Key, vpltest::IsMapped(Library) ? 1 : 0);
    std::printf("%s.objects=%d\n", Stage, SharedObjects());
}

// The libraries a stand-in can take the place of, by their options.
struct TStandIn {
    std::string_view Option;
    std::u16string_view Library;
};
constexpr TStandIn StandIns[] = {{"--without-cairo", velmo::kCairoLibrary},
                                 {"--without-pixman", velmo::kPixmanLibrary},
                                 {"--without-lcms2", velmo::kLcms2Library},
                                 {"--without-openjp2", velmo::kOpenJpegLibrary}};

// Reads the text of page 1 with every option of GetPageText, writes the
// page as EPS into Folder, lists its images, then opens File by direct
// access and saves it whole into Folder; reports what each step mapped.
void ReadTextAndSave(velmo::TVelmoPDF& Pdf, const char* File, const std::string& Folder) {
    size_t Chars = 0;
    for (int32_t Option = velmo::kTextOptionPlain; Option <= velmo::kTextOptionRaw; ++Option) {
        Pdf.SelectPage(1);
        Chars += Pdf.GetPageText(Option).size();
    }
    std::printf("text.chars=%zu\n", Chars);
    ReportMapped("text");
    const std::u16string Eps = velmo::FileSystemNameToWide(Folder + "/page.eps");
    std::printf("eps=%d\n", Pdf.RenderPageToFile(72, 1, velmo::kRenderEPS, Eps));
    ReportMapped("eps");
    std::printf("images=%d\n", Pdf.GetPageImageList(0) != 0 ? 1 : 0);
    ReportMapped("images");
    const int32_t Handle = Pdf.DAOpenFile(velmo::FileSystemNameToWide(File), u"");
    const std::u16string Saved = velmo::FileSystemNameToWide(Folder + "/saved.pdf");
    const bool Ok = Handle != 0 && Pdf.DASaveAsFile(Handle, Saved) == 1;
    std::printf("save=%d\n", Ok ? 1 : 0);
    ReportMapped("saved");
}

}  // namespace

int main(int Argc, char** Argv) {
    const TStandIn* Without = nullptr;
    for (const TStandIn& S : StandIns)
        if (Argc == 4 && Argv[3] == S.Option) Without = &S;
    const bool TextAndSave = Argc == 4 && Argv[3] == std::string_view("--text-and-save");
    if (Argc < 3 || Argc > 4 || (Argc == 4 && !Without && !TextAndSave)) {
        std::fprintf(stderr,
                     "usage: %s FILE FOLDER [--without-cairo|--without-pixman|--without-lcms2|"
                     "--without-openjp2|--text-and-save]\n",
                     Argv[0]);
        return 2;
    }
    if (Without && !velmo::RegisterModule(Without->Library, {})) return 3;
    ReportMapped("start");
    const size_t HeapBefore = HeapInUse();
    velmo::TVelmoPDF Pdf;
    std::printf("constructed.heap=%zu\n", HeapInUse() - HeapBefore);
    ReportMapped("constructed");
    std::printf("load=%d\n", Pdf.LoadFromFile(velmo::FileSystemNameToWide(Argv[1]), u""));
    ReportMapped("loaded");
    if (TextAndSave) ReadTextAndSave(Pdf, Argv[1], Argv[2]);
    const std::string Page = std::string(Argv[2]) + "/page.png";
    std::printf("draw=%d\n", Pdf.RenderPageToFile(72, 1, velmo::kRenderPNG,
                                                  velmo::FileSystemNameToWide(Page)));
    std::printf("draw.error=%d\n", Pdf.LastRenderError().empty() ? 0 : 1);
    ReportMapped("drawn");
    return 0;
}
