#include "platform/ui/host/SdlServer.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <dlfcn.h>

#include <cstring>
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

// Whether a window manager that follows the desktop conventions runs on
// Server's default screen.
bool WindowManagerRuns(Display* Server) {
    auto Intern = ServerCall<Atom (*)(Display*, const char*, Bool)>("XInternAtom");
    auto GetProperty =
        ServerCall<int (*)(Display*, ::Window, Atom, long, long, Bool, Atom, Atom*, int*,
                           unsigned long*, unsigned long*, unsigned char**)>("XGetWindowProperty");
    auto Free = ServerCall<int (*)(void*)>("XFree");
    auto Root = ServerCall<::Window (*)(Display*)>("XDefaultRootWindow");
    if (!Intern || !GetProperty || !Free || !Root) return false;
    const Atom Check = Intern(Server, "_NET_SUPPORTING_WM_CHECK", True);
    if (Check == None) return false;
    Atom Type = None;
    int Format = 0;
    unsigned long Count = 0, After = 0;
    unsigned char* Data = nullptr;
    const int Got = GetProperty(Server, Root(Server), Check, 0, 1, False, XA_WINDOW, &Type, &Format,
                                &Count, &After, &Data);
    const bool Runs = Got == Success && Type == XA_WINDOW && Count == 1 && Data;
    if (Data) Free(Data);
    return Runs;
}

// The atoms of Id's _NET_WM_STATE; empty when it has none.
std::vector<Atom> NetState(Display* Server, ::Window Id) {
    auto Intern = ServerCall<Atom (*)(Display*, const char*, Bool)>("XInternAtom");
    auto GetProperty =
        ServerCall<int (*)(Display*, ::Window, Atom, long, long, Bool, Atom, Atom*, int*,
                           unsigned long*, unsigned long*, unsigned char**)>("XGetWindowProperty");
    auto Free = ServerCall<int (*)(void*)>("XFree");
    if (!Intern || !GetProperty || !Free) return {};
    Atom Type = None;
    int Format = 0;
    unsigned long Count = 0, After = 0;
    unsigned char* Data = nullptr;
    std::vector<Atom> States;
    if (GetProperty(Server, Id, Intern(Server, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM,
                    &Type, &Format, &Count, &After, &Data) == Success &&
        Type == XA_ATOM && Format == 32 && Data) {
        const Atom* A = reinterpret_cast<const Atom*>(Data);
        States.assign(A, A + Count);
    }
    if (Data) Free(Data);
    return States;
}

}  // namespace

unsigned long SdlServerWindowId(SDL_Window* Window) {
    Display* Server = nullptr;
    ::Window Id = 0;
    return ServerWindowOf(Window, Server, Id) ? static_cast<unsigned long>(Id) : 0;
}

bool SdlServerIconify(SDL_Window* Window) {
    Display* Server = nullptr;
    ::Window Id = 0;
    if (!ServerWindowOf(Window, Server, Id)) return false;
    auto Iconify = ServerCall<Status (*)(Display*, ::Window, int)>("XIconifyWindow");
    auto Unmap = ServerCall<int (*)(Display*, ::Window)>("XUnmapWindow");
    auto Screen = ServerCall<int (*)(Display*)>("XDefaultScreen");
    auto Flush = ServerCall<int (*)(Display*)>("XFlush");
    if (!Iconify || !Unmap || !Screen || !Flush) return false;
    if (WindowManagerRuns(Server))
        Iconify(Server, Id, Screen(Server));
    else
        Unmap(Server, Id);
    Flush(Server);
    return true;
}

bool SdlServerDeiconify(SDL_Window* Window) {
    Display* Server = nullptr;
    ::Window Id = 0;
    if (!ServerWindowOf(Window, Server, Id)) return false;
    auto Map = ServerCall<int (*)(Display*, ::Window)>("XMapRaised");
    auto Intern = ServerCall<Atom (*)(Display*, const char*, Bool)>("XInternAtom");
    auto Send = ServerCall<Status (*)(Display*, ::Window, Bool, long, XEvent*)>("XSendEvent");
    auto Root = ServerCall<::Window (*)(Display*)>("XDefaultRootWindow");
    auto Flush = ServerCall<int (*)(Display*)>("XFlush");
    if (!Map || !Intern || !Send || !Root || !Flush) return false;
    // Mapping an iconic window makes it normal again; the activation
    // request gives it the keyboard as a task list's click would.
    Map(Server, Id);
    if (WindowManagerRuns(Server)) {
        XEvent E{};
        E.xclient.type = ClientMessage;
        E.xclient.window = Id;
        E.xclient.message_type = Intern(Server, "_NET_ACTIVE_WINDOW", False);
        E.xclient.format = 32;
        E.xclient.data.l[0] = 1;  // from an application
        E.xclient.data.l[1] = CurrentTime;
        Send(Server, Root(Server), False, SubstructureRedirectMask | SubstructureNotifyMask, &E);
    }
    Flush(Server);
    return true;
}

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

bool SdlServerSetName(SDL_Window* Window, const char* Utf8) {
    Display* Server = nullptr;
    ::Window Id = 0;
    if (!Utf8 || !ServerWindowOf(Window, Server, Id)) return false;
    auto Intern = ServerCall<Atom (*)(Display*, const char*, Bool)>("XInternAtom");
    auto Change = ServerCall<int (*)(Display*, ::Window, Atom, Atom, int, int, const unsigned char*,
                                     int)>("XChangeProperty");
    auto Flush = ServerCall<int (*)(Display*)>("XFlush");
    if (!Intern || !Change || !Flush) return false;
    const Atom Utf8String = Intern(Server, "UTF8_STRING", False);
    if (Utf8String == None) return false;
    Change(Server, Id, XA_WM_NAME, Utf8String, 8, PropModeReplace,
           reinterpret_cast<const unsigned char*>(Utf8), int(std::strlen(Utf8)));
    Flush(Server);
    return true;
}

bool SdlServerRefuseFullscreen(SDL_Window* Window) {
    Display* Server = nullptr;
    ::Window Id = 0;
    if (!ServerWindowOf(Window, Server, Id) || !WindowManagerRuns(Server)) return false;
    auto Intern = ServerCall<Atom (*)(Display*, const char*, Bool)>("XInternAtom");
    auto Send = ServerCall<Status (*)(Display*, ::Window, Bool, long, XEvent*)>("XSendEvent");
    auto Root = ServerCall<::Window (*)(Display*)>("XDefaultRootWindow");
    auto Flush = ServerCall<int (*)(Display*)>("XFlush");
    if (!Intern || !Send || !Root || !Flush) return false;
    const Atom Fullscreen = Intern(Server, "_NET_WM_STATE_FULLSCREEN", False);
    const std::vector<Atom> States = NetState(Server, Id);
    bool Is = false;
    for (Atom A : States) Is = Is || A == Fullscreen;
    if (!Is) return false;
    // The desktop conventions' state request: remove (0) the one state.
    XEvent E{};
    E.xclient.type = ClientMessage;
    E.xclient.window = Id;
    E.xclient.message_type = Intern(Server, "_NET_WM_STATE", False);
    E.xclient.format = 32;
    E.xclient.data.l[0] = 0;
    E.xclient.data.l[1] = long(Fullscreen);
    E.xclient.data.l[2] = 0;
    E.xclient.data.l[3] = 1;  // from an application
    Send(Server, Root(Server), False, SubstructureRedirectMask | SubstructureNotifyMask, &E);
    Flush(Server);
    return true;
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
