// Converts every page of one PDF to image files at 72 dpi through the main
// window's PDF-to-images handler on the null host, as a click on its
// convert button does. bench/app_pdf_to_images.sh times it against
// pdftoppm on the same file.
//   bench_app_pdf_to_images <pdf> <output folder> [JPG|PNG|TIFF|BMP]
// The format is JPG when none is given. VPL_PAGE_THREADS=1 in the
// environment draws the pages on one thread.
#include <cstdio>
#include <memory>
#include <string>

#include "app/MainWindow.h"
#include "platform/files/WideFile.h"
#include "platform/ui/host/NullHost.h"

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
        Form.btn5Click(Form.btn5);
        Done = Form.lbl8->Caption() == u"进度：转换完成！";
    }
    if (!Done) std::fprintf(stderr, "%s was not converted\n", argv[1]);
    return Done ? 0 : 1;
}
