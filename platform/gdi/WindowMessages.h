// Messages to windows from code that does not link the window layer. The
// engine reports the progress of rendering and printing as messages to a
// window its caller named. The caller may give a handler of its own, which
// receives the messages; otherwise they go to the receiver the window's
// owner attached to the handle (the window layer attaches one to each
// window it makes and to each handle it is given a handler for).
#pragma once

#include <cstdint>
#include <functional>

namespace velmo {

using HWND = struct HWND__*;

using TWindowMessageEvent =
    std::function<void(HWND Window, uint32_t Message, uintptr_t WParam, intptr_t LParam)>;

// Attaches Receiver to Window, replacing the one it had; an empty Receiver
// removes it. The owner of the handle removes it when the handle goes.
void SetWindowMessageReceiver(HWND Window, TWindowMessageEvent Receiver);

// Sends the message to Handler when it is set, else to the window's
// receiver; with neither, or no window, the message goes nowhere, as a
// message to a handle that names no window. The receiver runs on the calling
// thread and may itself send messages or change receivers.
void SendWindowMessage(const TWindowMessageEvent* Handler, HWND Window, uint32_t Message,
                       uintptr_t WParam, intptr_t LParam);

}  // namespace velmo
