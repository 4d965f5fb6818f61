// Messages to windows from code that does not link the window layer. The
// engine reports the progress of rendering and printing as messages to a
// window its caller named; the window layer, once it makes a window,
// installs itself here as the process's sink, and a caller without a window
// layer gives a handler of its own, which receives the messages instead.
#pragma once

#include <cstdint>
#include <functional>

namespace velmo {

using HWND = struct HWND__*;

using TWindowMessageEvent =
    std::function<void(HWND Window, uint32_t Message, uintptr_t WParam, intptr_t LParam)>;
using TWindowMessageSink = void (*)(HWND Window, uint32_t Message, uintptr_t WParam,
                                    intptr_t LParam);

// The process's sink; nullptr removes it.
void SetWindowMessageSink(TWindowMessageSink Sink);

// Sends the message to Handler when it is set, else to the process's sink;
// with neither, or no window, the message goes nowhere, as a message to a
// handle that names no window.
void SendWindowMessage(const TWindowMessageEvent* Handler, HWND Window, uint32_t Message,
                       uintptr_t WParam, intptr_t LParam);

}  // namespace velmo
