#include "platform/ui/Messages.h"

#include "platform/gdi/WindowMessages.h"

#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace velmo {

namespace {

struct THandlerTable {
    std::mutex Lock;
    std::unordered_map<HWND, TWindowMessageHandler> Handlers;
    // The layer's live windows.
    std::unordered_set<HWND> Windows;
};

THandlerTable& HandlerTable() {
    static THandlerTable T;
    return T;
}

// Messages that layers below this one send to Wnd (the engine's progress
// reports) reach it while it is a window of the layer or has a handler.
// Called with the table locked, so that the receiver follows the table.
void FollowReceiver(THandlerTable& T, HWND Wnd) {
    if (T.Windows.count(Wnd) == 0 && T.Handlers.count(Wnd) == 0) {
        SetWindowMessageReceiver(Wnd, nullptr);
        return;
    }
    SetWindowMessageReceiver(Wnd, [](HWND Window, uint32_t Msg, uintptr_t W, intptr_t L) {
        SendMessageW(Window, Msg, W, L);
    });
}

}  // namespace

void RegisterWindowMessageHandler(HWND Wnd, TWindowMessageHandler Handler) {
    THandlerTable& T = HandlerTable();
    std::lock_guard<std::mutex> G(T.Lock);
    if (Handler)
        T.Handlers[Wnd] = std::move(Handler);
    else
        T.Handlers.erase(Wnd);
    FollowReceiver(T, Wnd);
}

void UnregisterWindowMessageHandler(HWND Wnd) { RegisterWindowMessageHandler(Wnd, nullptr); }

namespace ui {

void WindowLives(HWND Wnd, bool Alive) {
    THandlerTable& T = HandlerTable();
    std::lock_guard<std::mutex> G(T.Lock);
    if (Alive)
        T.Windows.insert(Wnd);
    else
        T.Windows.erase(Wnd);
    FollowReceiver(T, Wnd);
}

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
