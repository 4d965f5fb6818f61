#include "platform/ui/host/SdlServer.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>

#include <cstring>
#include <vector>

#include "platform/ui/host/X11Library.h"

namespace velmo {

namespace {

// The X server's display and window under an SDL window; false on another
// video system, or without the X library (which SDL has loaded when it
// shows a window on an X server).
bool ServerWindowOf(SDL_Window* Window, Display*& Server, ::Window& Id) {
    SDL_SysWMinfo Info;
    SDL_VERSION(&Info.version);
    if (!Window || !SDL_GetWindowWMInfo(Window, &Info) || Info.subsystem != SDL_SYSWM_X11)
        return false;
    Server = Info.info.x11.display;
    Id = Info.info.x11.window;
    return Server != nullptr && X11Api() != nullptr;
}

// Whether a window manager that follows the desktop conventions runs on
// Server's default screen.
bool WindowManagerRuns(Display* Server) {
    const Atom Check = vx11::XInternAtom(Server, "_NET_SUPPORTING_WM_CHECK", True);
    if (Check == None) return false;
    Atom Type = None;
    int Format = 0;
    unsigned long Count = 0, After = 0;
    unsigned char* Data = nullptr;
    const int Got =
        vx11::XGetWindowProperty(Server, vx11::XDefaultRootWindow(Server), Check, 0, 1, False,
                                 XA_WINDOW, &Type, &Format, &Count, &After, &Data);
    const bool Runs = Got == Success && Type == XA_WINDOW && Count == 1 && Data;
    if (Data) vx11::XFree(Data);
    return Runs;
}

// The atoms of Id's _NET_WM_STATE; empty when it has none.
std::vector<Atom> NetState(Display* Server, ::Window Id) {
    Atom Type = None;
    int Format = 0;
    unsigned long Count = 0, After = 0;
    unsigned char* Data = nullptr;
    std::vector<Atom> States;
    if (vx11::XGetWindowProperty(Server, Id, vx11::XInternAtom(Server, "_NET_WM_STATE", False), 0,
                                 64, False, XA_ATOM, &Type, &Format, &Count, &After,
                                 &Data) == Success &&
        Type == XA_ATOM && Format == 32 && Data) {
        const Atom* A = reinterpret_cast<const Atom*>(Data);
        States.assign(A, A + Count);
    }
    if (Data) vx11::XFree(Data);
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
    if (WindowManagerRuns(Server))
        vx11::XIconifyWindow(Server, Id, vx11::XDefaultScreen(Server));
    else
        vx11::XUnmapWindow(Server, Id);
    vx11::XFlush(Server);
    return true;
}

bool SdlServerDeiconify(SDL_Window* Window) {
    Display* Server = nullptr;
    ::Window Id = 0;
    if (!ServerWindowOf(Window, Server, Id)) return false;
    // Mapping an iconic window makes it normal again; the activation
    // request gives it the keyboard as a task list's click would.
    vx11::XMapRaised(Server, Id);
    if (WindowManagerRuns(Server)) {
        XEvent E{};
        E.xclient.type = ClientMessage;
        E.xclient.window = Id;
        E.xclient.message_type = vx11::XInternAtom(Server, "_NET_ACTIVE_WINDOW", False);
        E.xclient.format = 32;
        E.xclient.data.l[0] = 1;  // from an application
        E.xclient.data.l[1] = CurrentTime;
        vx11::XSendEvent(Server, vx11::XDefaultRootWindow(Server), False,
                         SubstructureRedirectMask | SubstructureNotifyMask, &E);
    }
    vx11::XFlush(Server);
    return true;
}

int SdlServerConnection(SDL_Window* Window) {
    Display* Server = nullptr;
    ::Window Id = 0;
    if (!ServerWindowOf(Window, Server, Id)) return -1;
    return vx11::XConnectionNumber(Server);
}

bool SdlServerFocusOn(SDL_Window* Window) {
    Display* Server = nullptr;
    ::Window Id = 0;
    if (!ServerWindowOf(Window, Server, Id)) return false;
    ::Window Focus = 0;
    int Revert = 0;
    vx11::XGetInputFocus(Server, &Focus, &Revert);
    return Focus == Id;
}

bool SdlServerSetName(SDL_Window* Window, const char* Utf8) {
    Display* Server = nullptr;
    ::Window Id = 0;
    if (!Utf8 || !ServerWindowOf(Window, Server, Id)) return false;
    const Atom Utf8String = vx11::XInternAtom(Server, "UTF8_STRING", False);
    if (Utf8String == None) return false;
    vx11::XChangeProperty(Server, Id, XA_WM_NAME, Utf8String, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(Utf8), int(std::strlen(Utf8)));
    vx11::XFlush(Server);
    return true;
}

bool SdlServerRefuseFullscreen(SDL_Window* Window) {
    Display* Server = nullptr;
    ::Window Id = 0;
    if (!ServerWindowOf(Window, Server, Id) || !WindowManagerRuns(Server)) return false;
    const Atom Fullscreen = vx11::XInternAtom(Server, "_NET_WM_STATE_FULLSCREEN", False);
    const std::vector<Atom> States = NetState(Server, Id);
    bool Is = false;
    for (Atom A : States) Is = Is || A == Fullscreen;
    if (!Is) return false;
    // The desktop conventions' state request: remove (0) the one state.
    XEvent E{};
    E.xclient.type = ClientMessage;
    E.xclient.window = Id;
    E.xclient.message_type = vx11::XInternAtom(Server, "_NET_WM_STATE", False);
    E.xclient.format = 32;
    E.xclient.data.l[0] = 0;
    E.xclient.data.l[1] = long(Fullscreen);
    E.xclient.data.l[2] = 0;
    E.xclient.data.l[3] = 1;  // from an application
    vx11::XSendEvent(Server, vx11::XDefaultRootWindow(Server), False,
                     SubstructureRedirectMask | SubstructureNotifyMask, &E);
    vx11::XFlush(Server);
    return true;
}

bool SdlServerShape(SDL_Window* Window, const int* Rects, int Count) {
    Display* Server = nullptr;
    ::Window Id = 0;
    if (!ServerWindowOf(Window, Server, Id) || XextApi() == nullptr) return false;
    int Event = 0, Error = 0;
    if (!vxext::XShapeQueryExtension(Server, &Event, &Error)) return false;
    if (Count <= 0) {
        vxext::XShapeCombineMask(Server, Id, ShapeBounding, 0, 0, None, ShapeSet);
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
        vxext::XShapeCombineRectangles(Server, Id, ShapeBounding, 0, 0, Pieces.data(), Count,
                                       ShapeSet, Unsorted);
    }
    vx11::XFlush(Server);
    return true;
}

}  // namespace velmo
