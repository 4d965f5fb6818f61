#include "platform/ui/host/SdlServer.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <vector>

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

// An entry point of the X extension library, which SDL's own shaped
// windows use too; loaded once and kept for the program's life.
template <class F>
F ExtensionCall(const char* Name) {
    static void* Lib = dlopen("libXext.so.6", RTLD_NOW);
    return Lib ? reinterpret_cast<F>(dlsym(Lib, Name)) : nullptr;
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

bool SdlServerShape(SDL_Window* Window, const int* Rects, int Count) {
    Display* Server = nullptr;
    ::Window Id = 0;
    if (!ServerWindowOf(Window, Server, Id)) return false;
    auto Query = ExtensionCall<Bool (*)(Display*, int*, int*)>("XShapeQueryExtension");
    auto Combine =
        ExtensionCall<void (*)(Display*, ::Window, int, int, int, XRectangle*, int, int, int)>(
            "XShapeCombineRectangles");
    auto Reset = ExtensionCall<void (*)(Display*, ::Window, int, int, int, Pixmap, int)>(
        "XShapeCombineMask");
    auto Flush = ServerCall<int (*)(Display*)>("XFlush");
    int Event = 0, Error = 0;
    if (!Query || !Combine || !Reset || !Flush || !Query(Server, &Event, &Error)) return false;
    // The extension's constants: the bounding shape, replaced, in no
    // particular order.
    constexpr int BoundingShape = 0, ReplaceShape = 0, AnyOrder = 0;
    if (Count <= 0) {
        Reset(Server, Id, BoundingShape, 0, 0, None, ReplaceShape);
    } else {
        std::vector<XRectangle> Pieces(static_cast<size_t>(Count));
        for (int I = 0; I < Count; ++I) {
            const int* R = Rects + 4 * I;
            XRectangle& P = Pieces[static_cast<size_t>(I)];
            P.x = static_cast<short>(R[0]);
            P.y = static_cast<short>(R[1]);
            P.width = static_cast<unsigned short>(R[2] > 0 ? R[2] : 0);
            P.height = static_cast<unsigned short>(R[3] > 0 ? R[3] : 0);
        }
        Combine(Server, Id, BoundingShape, 0, 0, Pieces.data(), Count, ReplaceShape, AnyOrder);
    }
    Flush(Server);
    return true;
}

}  // namespace velmo
