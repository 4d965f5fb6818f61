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

}  // namespace velmo
