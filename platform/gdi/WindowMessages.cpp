#include "platform/gdi/WindowMessages.h"

#include <atomic>

namespace velmo {

namespace {

std::atomic<TWindowMessageSink> GSink{nullptr};

}  // namespace

void SetWindowMessageSink(TWindowMessageSink Sink) { GSink.store(Sink, std::memory_order_release); }

void SendWindowMessage(const TWindowMessageEvent* Handler, HWND Window, uint32_t Message,
                       uintptr_t WParam, intptr_t LParam) {
    if (Window == nullptr) return;
    if (Handler != nullptr && *Handler) {
        (*Handler)(Window, Message, WParam, LParam);
        return;
    }
    if (TWindowMessageSink Sink = GSink.load(std::memory_order_acquire))
        Sink(Window, Message, WParam, LParam);
}

}  // namespace velmo
