#include "platform/ui/Messages.h"

#include "platform/gdi/WindowMessages.h"

#include <mutex>
#include <unordered_map>
#include <utility>

namespace velmo {

namespace {

struct THandlerTable {
    std::mutex Lock;
    std::unordered_map<HWND, TWindowMessageHandler> Handlers;
};

THandlerTable& HandlerTable() {
    static THandlerTable T;
    return T;
}

}  // namespace

void InstallWindowMessageSink() {
    static std::once_flag Once;
    std::call_once(Once, [] {
        SetWindowMessageSink([](HWND Wnd, uint32_t Msg, uintptr_t W, intptr_t L) {
            SendMessageW(Wnd, Msg, W, L);
        });
    });
}

void RegisterWindowMessageHandler(HWND Wnd, TWindowMessageHandler Handler) {
    InstallWindowMessageSink();
    THandlerTable& T = HandlerTable();
    std::lock_guard<std::mutex> G(T.Lock);
    if (Handler)
        T.Handlers[Wnd] = std::move(Handler);
    else
        T.Handlers.erase(Wnd);
}

void UnregisterWindowMessageHandler(HWND Wnd) { RegisterWindowMessageHandler(Wnd, nullptr); }

namespace ui {

bool CallRegisteredHandler(HWND Wnd, UINT Msg, WPARAM W, LPARAM L, LRESULT& Result) {
    TWindowMessageHandler H;
    {
        // The handler runs outside the lock, so that it may send or register.
        THandlerTable& T = HandlerTable();
        std::lock_guard<std::mutex> G(T.Lock);
        auto It = T.Handlers.find(Wnd);
        if (It == T.Handlers.end()) return false;
        H = It->second;
    }
    Result = H(Wnd, Msg, W, L);
    return true;
}

}  // namespace ui

}  // namespace velmo
