#include "platform/gdi/WindowMessages.h"

#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace velmo {

namespace {

// The receivers by window. A receiver is held by a shared pointer so a send
// can call it outside the lock while its window's owner replaces it.
struct TReceivers {
    std::mutex Lock;
    std::unordered_map<HWND, std::shared_ptr<const TWindowMessageEvent>> ByWindow;
};

TReceivers& Receivers() {
    static TReceivers R;
    return R;
}

}  // namespace

void SetWindowMessageReceiver(HWND Window, TWindowMessageEvent Receiver) {
    if (Window == nullptr) return;
    // Declared before the guard, so the replaced receiver is freed after the
    // lock is let go: what it captured may send messages as it goes.
    std::shared_ptr<const TWindowMessageEvent> Old;
    TReceivers& R = Receivers();
    std::lock_guard<std::mutex> Guard(R.Lock);
    auto It = R.ByWindow.find(Window);
    if (It != R.ByWindow.end()) Old = std::move(It->second);
    if (Receiver)
        R.ByWindow[Window] = std::make_shared<const TWindowMessageEvent>(std::move(Receiver));
    else if (It != R.ByWindow.end())
        R.ByWindow.erase(It);
}

void SendWindowMessage(const TWindowMessageEvent* Handler, HWND Window, uint32_t Message,
                       uintptr_t WParam, intptr_t LParam) {
    if (Window == nullptr) return;
    if (Handler != nullptr && *Handler) {
        (*Handler)(Window, Message, WParam, LParam);
        return;
    }
    std::shared_ptr<const TWindowMessageEvent> Receiver;
    {
        TReceivers& R = Receivers();
        std::lock_guard<std::mutex> Guard(R.Lock);
        auto It = R.ByWindow.find(Window);
        if (It != R.ByWindow.end()) Receiver = It->second;
    }
    if (Receiver) (*Receiver)(Window, Message, WParam, LParam);
}

}  // namespace velmo
