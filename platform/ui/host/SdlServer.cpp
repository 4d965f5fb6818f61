#include "platform/ui/host/SdlServer.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

namespace velmo {

namespace {

// The X server's display and window under an SDL window; false on another
// video system.
bool ServerWindowOf(SDL_Window* Window, Display*& Server, ::Window& Id) {
    SDL_SysWMinfo Info;
    SDL_VERSION(&Info.version);
    if (!Window || !SDL_GetWindowWMInfo(Window, &Info) || Info.subsystem != SDL_SYSWM_X11)
        return false;
    Server = Info.info.x11.display;
    Id = Info.info.x11.window;
    return Server != nullptr;
}

// An entry point of the X library SDL has loaded (SDL loads it itself, so
// it is looked up there); null when it is not loaded.
template <class F>
F ServerCall(const char* Name) {
    void* Lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!Lib) return nullptr;
    auto Fn = reinterpret_cast<F>(dlsym(Lib, Name));
    dlclose(Lib);  // SDL keeps it loaded
    return Fn;
}

}  // namespace

int SdlServerConnection(SDL_Window* Window) {
    Display* Server = nullptr;
    ::Window Id = 0;
    if (!ServerWindowOf(Window, Server, Id)) return -1;
    auto Number = ServerCall<int (*)(Display*)>("XConnectionNumber");
    return Number ? Number(Server) : -1;
}

bool SdlServerFocusOn(SDL_Window* Window) {
    Display* Server = nullptr;
    ::Window Id = 0;
    if (!ServerWindowOf(Window, Server, Id)) return false;
    auto GetFocus = ServerCall<int (*)(Display*, ::Window*, int*)>("XGetInputFocus");
    if (!GetFocus) return false;
    ::Window Focus = 0;
    int Revert = 0;
    GetFocus(Server, &Focus, &Revert);
    return Focus == Id;
}

}  // namespace velmo
