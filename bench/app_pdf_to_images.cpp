// Converts every page of one PDF to image files at 72 dpi through the main
// window's PDF-to-images handler on the null host, as a click on its
// convert button does. bench/app_pdf_to_images.sh times it against
// pdftoppm on the same file.
//   bench_app_pdf_to_images <pdf> <output folder> [JPG|PNG|TIFF|BMP]
// The format is JPG when none is given. VPL_PAGE_THREADS=1 in the
// environment draws the pages on one thread. With VPL_REPORT_MEMORY=1 it
// prints the resident memory of the process with the window shown before
// the job ("fresh") and after it, the window still open ("after job"), in
// MB on standard error.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "app/MainWindow.h"
#include "platform/files/WideFile.h"
#include "platform/ui/host/NullHost.h"

namespace {

// Resident set of this process in MB (/proc/self/statm).
double ResidentMB() {
    std::ifstream In("/proc/self/statm");
    long Size = 0, Resident = 0;
    In >> Size >> Resident;
    return double(Resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s <pdf> <output folder> [JPG|PNG|TIFF|BMP]\n", argv[0]);
        return 2;
    }
    velmo::SetWindowHost(std::make_shared<velmo::TNullHost>());
    const std::string Format = argc == 4 ? argv[3] : "JPG";
    const int Item = Format == "BMP"    ? 0
                     : Format == "JPG"  ? 1
                     : Format == "PNG"  ? 5
                     : Format == "TIFF" ? 7
                                        : -1;
    if (Item < 0) {
        std::fprintf(stderr, "%s is none of JPG, PNG, TIFF, BMP\n", Format.c_str());
        return 2;
    }
    bool Done = false;
    {
        velmo::app::TForm_main Form(nullptr);
        Form.Show();
        Form.edt1->SetText(velmo::FileSystemNameToWide(argv[1]));
        Form.edt2->SetText(velmo::FileSystemNameToWide(argv[2]));
        Form.cbb1->SetItemIndex(Item);
        const char* Report = std::getenv("VPL_REPORT_MEMORY");
        const bool Memory = Report && std::string(Report) == "1";
        if (Memory) std::fprintf(stderr, "fresh %.1f MB\n", ResidentMB());
        Form.btn5Click(Form.btn5);
        if (Memory) std::fprintf(stderr, "after job %.1f MB\n", ResidentMB());
        Done = Form.lbl8->Caption() == u"进度：转换完成！";
    }
    if (!Done) std::fprintf(stderr, "%s was not converted\n", argv[1]);
    return Done ? 0 : 1;
}
