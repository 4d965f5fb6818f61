// The X client libraries under SDL's windows: what SDL does not do for its
// windows on an X server (iconifying, the old name property, shaped
// windows, the window manager's state) is asked of the server directly.
// SDL loads libX11 itself when it shows its windows on an X server, and
// these are only used for such a window, so opening it here maps nothing
// new; libXext, which SDL's own shaped windows use too, is opened the first
// time a window is shaped.
//
// Callers write vx11::XFlush(Server) where they would write
// XFlush(Server) (platform/modules/LibraryTable.h). The X headers define
// short macro names (None, Status, Bool, ...): only the source that talks
// to the server includes this, and it is compiled on its own.
//
// Without a library every entry does nothing and answers zero, and the
// request fails as it does on another video system.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include "platform/modules/LibraryTable.h"

namespace velmo {

// Every function of libX11 that the engine calls.
#define VPL_X11_FUNCTIONS(X) \
    X(XChangeProperty)       \
    X(XConnectionNumber)     \
    X(XDefaultRootWindow)    \
    X(XDefaultScreen)        \
    X(XFlush)                \
    X(XFree)                 \
    X(XGetInputFocus)        \
    X(XGetWindowProperty)    \
    X(XIconifyWindow)        \
    X(XInternAtom)           \
    X(XMapRaised)            \
    X(XSendEvent)            \
    X(XUnmapWindow)

// Every function of libXext (the shape extension) that the engine calls.
#define VPL_XEXT_FUNCTIONS(X)  \
    X(XShapeCombineMask)       \
    X(XShapeCombineRectangles) \
    X(XShapeQueryExtension)

// TX11Api, X11Api() and vx11::Name; TXextApi, XextApi() and vxext::Name
// (platform/modules/LibraryTable.h).
VPL_LIBRARY_TABLE(VPL_X11_FUNCTIONS, TX11Api, X11Api, vx11, kX11Library, TMissingAsZero)
VPL_LIBRARY_TABLE(VPL_XEXT_FUNCTIONS, TXextApi, XextApi, vxext, kXextLibrary, TMissingAsZero)

}  // namespace velmo
