// The X server's connection under SDL's windows, kept apart because the
// system's window header it needs defines names that clash with ours.
#pragma once

struct SDL_Window;

namespace velmo {

// The file descriptor of the X server connection SDL shows Window on; -1
// on another video system or when it cannot be had.
int SdlServerConnection(SDL_Window* Window);

// Whether the X server has its keyboard focus on Window now (false on
// another video system).
bool SdlServerFocusOn(SDL_Window* Window);

// Gives Window the shape of Count rectangles (x, y, width, height, in
// window coordinates, four ints each) on the X server, in place; no
// rectangles give back the plain rectangular window. False on another
// video system or a server without the shape extension.
bool SdlServerShape(SDL_Window* Window, const int* Rects, int Count);

// The X window under Window; 0 on another video system.
unsigned long SdlServerWindowId(SDL_Window* Window);

// Iconifies Window as the window manager's minimise does (the ICCCM
// change-state request); with no window manager running the window is
// unmapped instead, so it leaves the screen all the same. False on another
// video system.
bool SdlServerIconify(SDL_Window* Window);

// Maps an iconified Window again and asks the window manager to activate
// it. False on another video system.
bool SdlServerDeiconify(SDL_Window* Window);

// Names Window in the old WM_NAME property as UTF-8 (type UTF8_STRING), as
// _NET_WM_NAME names it, so that window lists reading only the old one
// show the name as it is. False on another video system.
bool SdlServerSetName(SDL_Window* Window, const char* Utf8);

// Where the window manager has put Window is ours to keep: when it has
// made Window fullscreen, asks it to take that back and answers true.
bool SdlServerRefuseFullscreen(SDL_Window* Window);

}  // namespace velmo
