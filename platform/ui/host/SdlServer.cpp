#include "platform/ui/host/SdlServer.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

namespace velmo {

int SdlServerConnection(SDL_Window* Window) {
    SDL_SysWMinfo Info;
    SDL_VERSION(&Info.version);
    if (!Window || !SDL_GetWindowWMInfo(Window, &Info) || Info.subsystem != SDL_SYSWM_X11)
        return -1;
    Display* Server = Info.info.x11.display;
    // SDL loads the X library itself; its entry point is looked up there.
    void* Lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!Server || !Lib) return -1;
    using TConnectionNumber = int (*)(Display*);
    auto Number = reinterpret_cast<TConnectionNumber>(dlsym(Lib, "XConnectionNumber"));
    int Fd = Number ? Number(Server) : -1;
    dlclose(Lib);
    return Fd;
}

}  // namespace velmo
