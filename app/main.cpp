// The conversion tool's program: start-up, the main window's message loop
// and shut-down.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include <SDL.h>

#include "app/MainWindow.h"
#include "app/UsageCounter.h"
#include "app/Utilities.h"
#include "core/Engine.h"
#include "platform/files/WideFile.h"
#include "platform/net/Http.h"
#include "platform/ui/FileChoosers.h"
#include "platform/ui/host/NullHost.h"
#include "platform/ui/host/SdlHost.h"
#include "skin/SkinComponent.h"
#include "skin/SkinManager.h"

namespace {

using namespace velmo;

bool Set(const char* Name) {
    const char* V = std::getenv(Name);
    return V && *V;
}

// Said before any window exists when there is no screen to show one on:
// none named, or the one named could not be opened.
int NoDisplay(const std::string& HostError) {
    std::string Why = "DISPLAY is not set";
    if (Set("DISPLAY"))
        Why = "the display \"" + std::string(std::getenv("DISPLAY")) + "\" named by DISPLAY could not be opened";
    else if (Set("WAYLAND_DISPLAY"))
        Why = "the display \"" + std::string(std::getenv("WAYLAND_DISPLAY")) +
              "\" named by WAYLAND_DISPLAY could not be opened";
    std::fprintf(stderr,
                 "velmo-convert: no display found; the conversion tool needs a graphical session (%s).\n",
                 Why.c_str());
    if (!HostError.empty()) std::fprintf(stderr, "velmo-convert: SDL: %s\n", HostError.c_str());
    return 2;
}

// The folder dialog of the tools: the desktop's folder chooser over the
// main window.
std::optional<std::u16string> ChooseFolder() {
    TFileChooserRequest Request;
    Request.Kind = TFileChooserKind::Folder;
    if (vcl::TCustomForm* Main = vcl::Application()->MainForm()) Request.Owner = Main->Handle();
    TFileChooserResult Result = ShowFileChooser(Request);
    if (!Result.Accepted || Result.Files.empty()) return std::nullopt;
    return Result.Files.front();
}

}  // namespace

int main() {
    // The internet library is set up before any thread exists; the usage
    // counter's thread is the first.
    InternetStartup();
    StartCounter();
    EngineStartup();

    if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) {
        EngineShutdown();
        return NoDisplay({});
    }
    // Only a screen someone looks at: without the hint SDL falls back to
    // drawing off screen when the display cannot be reached, and the
    // program would run with no window to see.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, Set("DISPLAY") ? "x11" : "wayland");
    if (std::string Error = StartSdlHost(); !Error.empty()) {
        EngineShutdown();
        return NoDisplay(Error);
    }
    SetFolderPicker(&ChooseFolder);
    // Our own chooser (where the desktop has none) speaks the tool's
    // language, and every chooser starts among the user's pictures (or
    // documents) rather than wherever the program was started.
    TFileChooserWords Words;
    Words.Open = u"打开";
    Words.Save = u"保存";
    Words.ChooseFolder = u"选择文件夹";
    Words.Choose = u"选择";
    Words.Cancel = u"取消";
    Words.Name = u"文件名：";
    Words.Folder = u"文件夹：";
    Words.Type = u"类型：";
    Words.FileMissing = u"文件不存在：";
    Words.FolderMissing = u"文件夹不存在：";
    Words.NotAFolder = u"这不是文件夹：";
    SetFileChooserWords(Words);
    std::u16string Start = XdgUserFolder("XDG_PICTURES_DIR");
    if (Start.empty()) Start = XdgUserFolder("XDG_DOCUMENTS_DIR");
    if (Start.empty() && Set("HOME")) Start = FileSystemNameToWide(std::getenv("HOME"));
    SetDefaultChooserFolder(Start);

    vcl::TApplication* App = vcl::Application();
    App->Initialize();
    App->SetTitle(u"OrvekanPDF图片转换工具");
    HICON Icon = app::MakeProgramIcon();
    App->Icon().SetHandle(Icon);
    // The main window's stored form names its skin component: with the
    // skin classes registered it reads it and is skinned at its first
    // activation.
    StartSkinning();
    RegisterSkinClasses();
    auto* Form = App->CreateForm<app::TForm_main>();
    // The window's caption shows the same icon; the application keeps it.
    SendMessageW(Form->Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(Icon));
    SendMessageW(Form->Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(Icon));
    App->Run();

    // The skinners give every window its own procedure back while the
    // forms they serve still exist; the window goes before the screen does.
    ShutdownSkinning();
    UnRegisterSkinClasses();
    delete Form;
    App->SetMainForm(nullptr);
    SetFolderPicker({});
    SetWindowHost(std::make_shared<TNullHost>());
    EngineShutdown();
    return 0;
}
