// Runs the conversion tool's batch convert-to-JPEG tool over a folder: the
// main window's convert button on the null host, with the folder in its
// edit and "delete originals" unticked, so every file goes through the
// tool's own per-file step (decode, encode as JPEG, write under a new
// name). bench/app_image_folder.sh times it against mogrify on copies of
// the same files.
//   bench_app_image_convert <folder>
#include <cstdio>
#include <memory>
#include <string>

#include "app/MainWindow.h"
#include "platform/files/WideFile.h"
#include "platform/ui/host/NullHost.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    velmo::SetWindowHost(std::make_shared<velmo::TNullHost>());
    int status = 1;
    {
        velmo::app::TForm_main form(nullptr);
        form.edt3->SetText(velmo::FileSystemNameToWide(argv[1]));
        form.chk1->SetChecked(false);
        form.btn8Click(nullptr);
        // Any failure makes the timing meaningless.
        const std::u16string done = form.lbl11->Caption();
        status = done.find(u"失败0个") == std::u16string::npos ? 1 : 0;
        if (status != 0) std::fprintf(stderr, "not every file was converted\n");
    }
    velmo::SetWindowHost(std::make_shared<velmo::TNullHost>());
    return status;
}
