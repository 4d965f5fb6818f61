// What a finished job gives back to the system: PDF to images on four
// drawing threads through the main window's convert handler on the null
// host, as a click on the convert button runs it. A first job loads what
// every later one shares; a second job's peak resident set is measured from
// where the first left it, and after the job the resident set must be back
// within a quarter of what the job took on top (the drawing threads' freed
// arenas handed back to the system).
//
// This is the resident-set half of the test JobMemory (tests/app): the test
// builds of CI are sanitized, and the sanitizer's allocator, not the C
// library's, owns their heap, so there the test checks the live heap only.
// bench/app_job_memory.sh builds this in Release and runs it.
//   bench_app_job_memory <work folder>
// Prints the resident set before, at the peak of and after the second job,
// in MB, and exits 1 when the memory is not given back.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "core/Flate.h"
#include "platform/files/WideFile.h"
#include "platform/ui/host/NullHost.h"

namespace fs = std::filesystem;

namespace {

// A field of /proc/self/status in bytes (VmRSS, VmHWM).
int64_t StatusBytes(const std::string& Field) {
    std::ifstream In("/proc/self/status");
    std::string Line;
    while (std::getline(In, Line))
        if (Line.rfind(Field + ":", 0) == 0) return std::atoll(Line.c_str() + Field.size() + 1) * 1024;
    return -1;
}

std::string Stream(const std::string& Dict, const std::string& Data) {
    return "<< " + Dict + " /Length " + std::to_string(Data.size()) + " >>\nstream\n" + Data +
           "\nendstream";
}

std::string PdfFromObjects(const std::vector<std::string>& Bodies) {
    std::string Pdf = "%PDF-1.7\n";
    std::vector<size_t> Offsets;
    for (size_t I = 0; I < Bodies.size(); ++I) {
        Offsets.push_back(Pdf.size());
        Pdf += std::to_string(I + 1) + " 0 obj\n" + Bodies[I] + "\nendobj\n";
    }
    const size_t Xref = Pdf.size();
    Pdf += "xref\n0 " + std::to_string(Bodies.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t Off : Offsets) {
        char Line[24];
        std::snprintf(Line, sizeof Line, "%010zu 00000 n \n", Off);
        Pdf += Line;
    }
    Pdf += "trailer\n<< /Size " + std::to_string(Bodies.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(Xref) + "\n%%EOF\n";
    return Pdf;
}

// Pages each drawing a 1600 x 1600 RGB picture with a colour key: such an
// image is decoded at its full size, its mask too, so every page takes tens
// of megabytes while it is drawn, though the file is small.
std::string KeyedImagesPdf(int Pages) {
    std::string Kids;
    for (int I = 0; I < Pages; ++I) Kids += std::to_string(3 + 2 * I) + " 0 R ";
    std::vector<std::string> Objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [" + Kids + "] /Count " + std::to_string(Pages) + " >>"};
    const int Image = 3 + 2 * Pages;
    for (int I = 0; I < Pages; ++I) {
        Objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Contents " +
                          std::to_string(4 + 2 * I) + " 0 R /Resources << /XObject << /Im " +
                          std::to_string(Image) + " 0 R >> >> >>");
        Objects.push_back(Stream("", "q 400 0 0 400 0 0 cm /Im Do Q 0 0 1 rg 10 10 " +
                                         std::to_string(20 + I) + " 30 re f"));
    }
    const int Side = 1600;
    std::string Samples(size_t(Side) * Side * 3, '\0');
    for (int Y = 0; Y < Side; ++Y)
        for (int X = 0; X < Side; ++X) {
            char* P = &Samples[(size_t(Y) * Side + X) * 3];
            P[0] = char((X / 40) * 17);
            P[1] = char((Y / 40) * 29);
            P[2] = char(((X / 40 + Y / 40) % 2) * 255);
        }
    Objects.push_back(Stream("/Type /XObject /Subtype /Image /Width 1600 /Height 1600 "
                             "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Mask [0 0 0 0 0 0] "
                             "/Filter /FlateDecode",
                             velmo::FlateCompress(Samples)));
    return PdfFromObjects(Objects);
}

double MB(int64_t Bytes) { return double(Bytes) / (1024.0 * 1024.0); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <work folder>\n", argv[0]);
        return 2;
    }
    const fs::path Work = argv[1];
    fs::create_directories(Work);
    const fs::path Pdf = Work / "keyed.pdf";
    std::ofstream(Pdf, std::ios::binary) << KeyedImagesPdf(12);
    setenv("VPL_PAGE_THREADS", "4", 1);
    velmo::SetWindowHost(std::make_shared<velmo::TNullHost>());
    velmo::app::TForm_main Form(nullptr);
    Form.Show();
    Form.edt1->SetText(velmo::FileSystemNameToWide(Pdf.string()));
    Form.cbb1->SetItemIndex(5);
    auto Run = [&](const char* Folder) {
        Form.edt2->SetText(velmo::FileSystemNameToWide((Work / Folder).string()));
        Form.btn5Click(Form.btn5);
        return Form.lbl8->Caption() == u"进度：转换完成！";
    };
    if (!Run("first")) {
        std::fprintf(stderr, "the first job did not complete\n");
        return 1;
    }
    const int64_t Resident0 = StatusBytes("VmRSS");
    // The peak of the resident set is counted from here (Linux 4.0 on).
    std::ofstream Clear("/proc/self/clear_refs");
    Clear << "5";
    if (!Clear.flush()) {
        std::fprintf(stderr, "the peak of the resident set cannot be reset here\n");
        return 2;
    }
    if (!Run("second")) {
        std::fprintf(stderr, "the second job did not complete\n");
        return 1;
    }
    const int64_t Resident1 = StatusBytes("VmRSS");
    const int64_t Peak = StatusBytes("VmHWM");
    const int64_t Growth = Peak - Resident0;
    std::printf("resident before the job %.1f MB, at its peak %.1f MB, after it %.1f MB\n",
                MB(Resident0), MB(Peak), MB(Resident1));
    if (Growth < (int64_t(32) << 20)) {
        std::printf("FAIL: the job took %.1f MB, too little to tell\n", MB(Growth));
        return 1;
    }
    // Back within a quarter of what the job took on top of where it began.
    const bool Ok = Resident1 - Resident0 <= Growth / 4;
    std::printf("%s: %.1f MB kept of the %.1f MB the job took (at most a quarter)\n",
                Ok ? "ok" : "FAIL", MB(Resident1 - Resident0), MB(Growth));
    return Ok ? 0 : 1;
}
