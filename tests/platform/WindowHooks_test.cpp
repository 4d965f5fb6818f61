// Creation, activation, focus and destruction through the CBT hook, the
// message filter of nested loops, and the watch on the pointer's leaving.
#include <gtest/gtest.h>

#include "tests/platform/WindowFixture.h"

namespace velmo::uitest {
namespace {

class WindowHooks : public WindowTest {};

struct THookState {
    HHOOK First = nullptr;
    HHOOK Second = nullptr;
    int Veto = -1;              // the HCBT_ code the first hook refuses
    bool SecondSwallows = false;
    CREATESTRUCTW Seen;
    std::u16string SeenClass;
    std::vector<std::pair<int, UINT>> Filtered;
    UINT FilterRefuses = 0;
};
THookState& Hooks() {
    static THookState S;
    return S;
}

const char* CbtName(int Code) {
    switch (Code) {
    case HCBT_CREATEWND: return "CREATEWND";
    case HCBT_DESTROYWND: return "DESTROYWND";
    case HCBT_ACTIVATE: return "ACTIVATE";
    case HCBT_SETFOCUS: return "SETFOCUS";
    case HCBT_MINMAX: return "MINMAX";
    default: return "OTHER";
    }
}

LRESULT FirstCbt(int Code, WPARAM W, LPARAM L) {
    HWND Wnd = reinterpret_cast<HWND>(W);
    Trace().push_back(std::string("cbt1 ") + CbtName(Code) + " " + NameOf(Wnd));
    if (Code == HCBT_CREATEWND) {
        auto* C = reinterpret_cast<CBT_CREATEWNDW*>(L);
        Hooks().Seen = *C->lpcs;
        Hooks().SeenClass = C->lpcs->lpszClass;
    }
    if (Code == Hooks().Veto) return 1;
    return CallNextHookEx(Hooks().First, Code, W, L);
}

LRESULT SecondCbt(int Code, WPARAM W, LPARAM L) {
    Trace().push_back(std::string("cbt2 ") + CbtName(Code));
    if (Hooks().SecondSwallows) return 1;
    return CallNextHookEx(Hooks().Second, Code, W, L);
}

LRESULT Filter(int Code, WPARAM, LPARAM L) {
    auto* M = reinterpret_cast<MSG*>(L);
    Hooks().Filtered.push_back({Code, M->message});
    return M->message == Hooks().FilterRefuses ? 1 : 0;
}

TEST_F(WindowHooks, CbtOrderVetoAndChain) {
    Hooks() = THookState();
    Hooks().First = SetWindowsHookExW(WH_CBT, FirstCbt, nullptr, GetCurrentThreadId());
    ASSERT_NE(Hooks().First, nullptr);

    // Creation: the hook, then the window's first messages in order; the
    // hook sees the creation parameters.
    HWND Frame = Make("frame", WS_OVERLAPPEDWINDOW, 10, 20, 400, 300);
    ASSERT_NE(Frame, nullptr);
    EXPECT_EQ(Hooks().SeenClass, u"Traced");
    EXPECT_EQ(DWORD(Hooks().Seen.style), WS_OVERLAPPEDWINDOW);
    EXPECT_EQ(Hooks().Seen.cx, 400);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"cbt1 CREATEWND frame", "frame WM_GETMINMAXINFO",
                                                 "frame WM_NCCREATE", "frame WM_NCCALCSIZE", "frame WM_CREATE",
                                                 "frame WM_SIZE", "frame WM_MOVE"}));
    HWND Kid = Make("kid", WS_CHILD | WS_VISIBLE, 5, 5, 50, 50, Frame);
    ASSERT_NE(Kid, nullptr);

    // Showing activates: hook, then non-client and client activation, then focus.
    Trace().clear();
    ShowWindow(Frame, SW_SHOW);
    EXPECT_EQ(TraceOf({"ACTIVATE", "WM_NCACTIVATE", "WM_ACTIVATE", "SETFOCUS"}),
              (std::vector<std::string>{"cbt1 ACTIVATE frame", "frame WM_ACTIVATEAPP", "frame WM_NCACTIVATE",
                                        "frame WM_ACTIVATE", "cbt1 SETFOCUS frame", "frame WM_SETFOCUS"}));
    EXPECT_EQ(GetActiveWindow(), Frame);
    EXPECT_EQ(GetFocus(), Frame);
    EXPECT_EQ(Host->Calls().back().What, "activated");

    // Vetoes: no window and no message; no activation; no focus change; no
    // destruction.
    Hooks().Veto = HCBT_CREATEWND;
    Trace().clear();
    EXPECT_EQ(Make("vetoed", WS_OVERLAPPED, 0, 0, 10, 10), nullptr);
    EXPECT_EQ(TraceOf({"vetoed WM_"}), std::vector<std::string>{});
    Hooks().Veto = HCBT_ACTIVATE;
    HWND Other = Make("other", WS_POPUP, 0, 0, 10, 10);
    ShowWindow(Other, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(Other));
    EXPECT_EQ(GetActiveWindow(), Frame);
    EXPECT_EQ(TraceOf({"other WM_ACTIVATE", "frame WM_NCACTIVATE"}), std::vector<std::string>{});
    Hooks().Veto = HCBT_SETFOCUS;
    EXPECT_EQ(SetFocus(Kid), nullptr);
    EXPECT_EQ(GetFocus(), Frame);
    Hooks().Veto = HCBT_DESTROYWND;
    EXPECT_FALSE(DestroyWindow(Frame));
    EXPECT_TRUE(IsWindow(Frame));
    EXPECT_TRUE(IsWindow(Kid));
    Hooks().Veto = -1;
    EXPECT_EQ(SetFocus(Kid), Frame);
    EXPECT_EQ(GetFocus(), Kid);

    // Two hooks: the newer runs first and passes on to the older; one that
    // answers without passing on decides alone.
    Hooks().Second = SetWindowsHookExW(WH_CBT, SecondCbt, nullptr, 0);
    Trace().clear();
    SetFocus(Frame);
    EXPECT_EQ(TraceOf({"cbt"}), (std::vector<std::string>{"cbt2 SETFOCUS", "cbt1 SETFOCUS frame"}));
    Hooks().SecondSwallows = true;
    Trace().clear();
    EXPECT_EQ(SetFocus(Kid), nullptr);
    EXPECT_EQ(TraceOf({"cbt"}), std::vector<std::string>{"cbt2 SETFOCUS"});
    Hooks().SecondSwallows = false;
    EXPECT_TRUE(UnhookWindowsHookEx(Hooks().Second));
    EXPECT_FALSE(UnhookWindowsHookEx(Hooks().Second));

    // Destruction: the hook, then WM_DESTROY parent first and WM_NCDESTROY
    // child first.
    Trace().clear();
    EXPECT_TRUE(DestroyWindow(Frame));
    EXPECT_EQ(TraceOf({"DESTROY"}),
              (std::vector<std::string>{"cbt1 DESTROYWND frame", "frame WM_DESTROY", "kid WM_DESTROY",
                                        "kid WM_NCDESTROY", "frame WM_NCDESTROY"}));
    EXPECT_FALSE(IsWindow(Frame));
    EXPECT_FALSE(IsWindow(Kid));
    EXPECT_TRUE(UnhookWindowsHookEx(Hooks().First));
}

TEST_F(WindowHooks, MessageFilterSeesEveryMessageOfNestedLoops) {
    Hooks() = THookState();
    HHOOK H = SetWindowsHookExW(WH_MSGFILTER, Filter, nullptr, GetCurrentThreadId());
    ASSERT_NE(H, nullptr);
    HWND Wnd = Make("w", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
    ASSERT_NE(Wnd, nullptr);
    Pump();
    Hooks().Filtered.clear();

    // A loop of the layer's own: the filter sees each message with the
    // loop's code before the loop does; what it takes, the loop never sees.
    PostMessageW(Wnd, WM_USER + 1, 0, 0);
    PostMessageW(Wnd, WM_USER + 2, 0, 0);
    PostMessageW(Wnd, WM_USER + 3, 0, 0);
    SetTimer(Wnd, 4, 50, nullptr);
    Hooks().FilterRefuses = WM_USER + 2;
    std::vector<UINT> Handled;
    RunNestedLoop(MSGF_MENU, [&](MSG& M) {
        Handled.push_back(M.message);
        return M.message != WM_TIMER;
    });
    KillTimer(Wnd, 4);
    EXPECT_EQ(Hooks().Filtered, (std::vector<std::pair<int, UINT>>{
                                    {MSGF_MENU, WM_USER + 1}, {MSGF_MENU, WM_USER + 2},
                                    {MSGF_MENU, WM_USER + 3}, {MSGF_MENU, WM_TIMER}}));
    EXPECT_EQ(Handled, (std::vector<UINT>{WM_USER + 1, WM_USER + 3, WM_TIMER}));

    // The move loop behind a caption drag passes its messages with MSGF_SIZE.
    Hooks().Filtered.clear();
    Hooks().FilterRefuses = 0;
    Host->MouseDown(200, 110);
    Host->MouseMove(230, 140);
    Host->MouseUp(230, 140);
    Pump();
    RECT R;
    GetWindowRect(Wnd, &R);
    EXPECT_EQ(R.left, 130);
    EXPECT_EQ(R.top, 130);
    ASSERT_EQ(Hooks().Filtered.size(), 2u);
    EXPECT_EQ(Hooks().Filtered[0], (std::pair<int, UINT>{MSGF_SIZE, WM_MOUSEMOVE}));
    EXPECT_EQ(Hooks().Filtered[1], (std::pair<int, UINT>{MSGF_SIZE, WM_LBUTTONUP}));
    EXPECT_TRUE(UnhookWindowsHookEx(H));
}

// Windows that ask, on each pointer move over them, to hear when the pointer
// leaves (as hot-tracking controls do), and note what they hear.
struct TLeaveState {
    bool Ask = true;
    DWORD Flags = TME_LEAVE;
    std::vector<std::string> Heard;
};
TLeaveState& Leaves() {
    static TLeaveState S;
    return S;
}

LRESULT LeaveProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
    const bool NonClient = Leaves().Flags & TME_NONCLIENT;
    if (Leaves().Ask && Msg == (NonClient ? WM_NCMOUSEMOVE : WM_MOUSEMOVE)) {
        TRACKMOUSEEVENT T;
        T.dwFlags = Leaves().Flags;
        T.hwndTrack = Wnd;
        EXPECT_TRUE(TrackMouseEvent(&T));
    }
    if (Msg == WM_MOUSELEAVE) Leaves().Heard.push_back(NameOf(Wnd) + " leave");
    if (Msg == WM_NCMOUSELEAVE) Leaves().Heard.push_back(NameOf(Wnd) + " ncleave");
    return DefWindowProcW(Wnd, Msg, W, L);
}

TEST_F(WindowHooks, MouseLeave) {
    WNDCLASSEXW C;
    C.lpfnWndProc = LeaveProc;
    C.lpszClassName = u"Leaving";
    ASSERT_NE(RegisterClassExW(&C), 0);
    Leaves() = TLeaveState();
    auto Make = [&](const std::string& Name, DWORD Style, RECT R, HWND Parent) {
        HWND H = CreateWindowExW(0, u"Leaving", nullptr, Style, R.left, R.top, R.right - R.left,
                                 R.bottom - R.top, Parent, nullptr, nullptr, nullptr);
        Names()[H] = Name;
        return H;
    };
    HWND Frame = Make("frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 100, 500, 400}, nullptr);
    HWND Left = Make("left", WS_CHILD | WS_VISIBLE, {10, 10, 110, 110}, Frame);
    HWND Right = Make("right", WS_CHILD | WS_VISIBLE, {200, 10, 300, 110}, Frame);
    ASSERT_TRUE(Frame && Left && Right);
    Pump();
    auto Centre = [](HWND W) {
        RECT R;
        GetWindowRect(W, &R);
        return POINT{(R.left + R.right) / 2, (R.top + R.bottom) / 2};
    };
    auto MoveTo = [&](POINT P, int Dx = 0) {
        Host->MouseMove(P.x + Dx, P.y, Frame);
        Pump();
    };
    auto Heard = [&] {
        std::vector<std::string> H = std::move(Leaves().Heard);
        Leaves().Heard.clear();
        return H;
    };
    auto Query = [] {
        TRACKMOUSEEVENT T;
        T.dwFlags = TME_QUERY;
        EXPECT_TRUE(TrackMouseEvent(&T));
        return std::pair{T.hwndTrack, T.dwFlags};
    };
    using TList = std::vector<std::string>;

    // Moves inside one window, each asking again: nothing yet; the move to
    // another window tells the first once.
    MoveTo(Centre(Left));
    MoveTo(Centre(Left), 5);
    MoveTo(Centre(Left), -5);
    EXPECT_EQ(Heard(), TList{});
    EXPECT_EQ(Query(), (std::pair{Left, TME_LEAVE}));
    MoveTo(Centre(Right));
    MoveTo(Centre(Right), 3);
    EXPECT_EQ(Heard(), TList{"left leave"});
    EXPECT_EQ(Query(), (std::pair{Right, TME_LEAVE}));

    // Leaving the host window (for none of ours) tells the window under it;
    // a second report of it tells nobody.
    Host->PointerLeave(Frame);
    Pump();
    Host->PointerLeave(Frame);
    Pump();
    EXPECT_EQ(Heard(), TList{"right leave"});
    EXPECT_EQ(Query(), (std::pair{HWND(nullptr), DWORD(0)}));

    // Asking while the pointer is elsewhere: told at once, once.
    Leaves().Ask = false;
    MoveTo(Centre(Right));
    TRACKMOUSEEVENT T;
    T.dwFlags = TME_LEAVE;
    T.hwndTrack = Left;
    EXPECT_TRUE(TrackMouseEvent(&T));
    MoveTo(Centre(Right), 2);
    EXPECT_EQ(Heard(), TList{"left leave"});

    // A cancelled request tells nothing.
    T.hwndTrack = Right;
    EXPECT_TRUE(TrackMouseEvent(&T));
    EXPECT_EQ(Query(), (std::pair{Right, TME_LEAVE}));
    T.dwFlags = TME_LEAVE | TME_CANCEL;
    EXPECT_TRUE(TrackMouseEvent(&T));
    EXPECT_EQ(Query(), (std::pair{HWND(nullptr), DWORD(0)}));
    MoveTo(Centre(Left));
    EXPECT_EQ(Heard(), TList{});

    // While the window has the capture the pointer counts as over it; it
    // hears of the leaving when it lets the capture go.
    Leaves().Ask = true;
    MoveTo(Centre(Left), 1);
    SetCapture(Left);
    MoveTo(Centre(Right));
    Host->PointerLeave(Frame);
    MoveTo(Centre(Right), 1);
    EXPECT_EQ(Heard(), TList{});
    ReleaseCapture();
    Pump();
    EXPECT_EQ(Heard(), TList{"left leave"});
    MoveTo(Centre(Right), 2);  // Right asks now: nothing to tell yet
    EXPECT_EQ(Heard(), TList{});

    // The frame: asked from its caption, told when the pointer goes into
    // its client area.
    Leaves().Flags = TME_LEAVE | TME_NONCLIENT;
    RECT Fr;
    GetWindowRect(Frame, &Fr);
    MoveTo(POINT{(Fr.left + Fr.right) / 2, Fr.top + GetSystemMetrics(SM_CYCAPTION) / 2 + 2});
    EXPECT_EQ(Query(), (std::pair{Frame, TME_LEAVE | TME_NONCLIENT}));
    EXPECT_EQ(Heard(), TList{"right leave"});
    MoveTo(POINT{Fr.left + 150, Fr.top + 250});
    EXPECT_EQ(Heard(), TList{"frame ncleave"});

    // A watched window that goes away is watched no more; bad requests fail.
    Leaves().Flags = TME_LEAVE;
    MoveTo(Centre(Left));
    EXPECT_EQ(Query().first, Left);
    DestroyWindow(Left);
    EXPECT_EQ(Query(), (std::pair{HWND(nullptr), DWORD(0)}));
    MoveTo(Centre(Right));
    EXPECT_EQ(Heard(), TList{});
    T.dwFlags = TME_LEAVE;
    T.hwndTrack = Left;
    EXPECT_FALSE(TrackMouseEvent(&T));
    T.cbSize = 8;
    T.hwndTrack = Right;
    EXPECT_FALSE(TrackMouseEvent(&T));
    EXPECT_FALSE(TrackMouseEvent(nullptr));
    DestroyWindow(Frame);
    UnregisterClassW(u"Leaving", nullptr);
}

TEST_F(WindowHooks, MouseLeaveWhenCaptureGoesElsewhere) {
    // The pointer rests on a watched window while the capture changes
    // hands, with no pointer move after it. Taken by another window or by
    // the watched one itself, released, or taken after a cancel.
    WNDCLASSEXW C;
    C.lpfnWndProc = LeaveProc;
    C.lpszClassName = u"Leaving";
    ASSERT_NE(RegisterClassExW(&C), 0);
    HWND Frame = CreateWindowExW(0, u"Leaving", nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100,
                                 400, 300, nullptr, nullptr, nullptr, nullptr);
    HWND Watched = CreateWindowExW(0, u"Leaving", nullptr, WS_CHILD | WS_VISIBLE, 10, 10, 100, 100,
                                   Frame, nullptr, nullptr, nullptr);
    HWND Other = CreateWindowExW(0, u"Leaving", nullptr, WS_CHILD | WS_VISIBLE, 200, 10, 100, 100,
                                 Frame, nullptr, nullptr, nullptr);
    ASSERT_TRUE(Frame && Watched && Other);
    Names()[Watched] = "watched";
    Names()[Other] = "other";
    Pump();
    using TList = std::vector<std::string>;
    struct TCase {
        const char* What;
        HWND Taker;    // takes the capture (null: nobody)
        bool Cancel;   // the watch is cancelled first
        bool Release;  // the capture is let go again
        TList Heard;
    };
    const TCase Cases[] = {
        {"another window takes the capture", Other, false, false, {"watched leave"}},
        {"the watched window takes it", Watched, false, false, {}},
        {"it takes it and lets it go", Watched, false, true, {}},
        {"another window takes it after a cancel", Other, true, false, {}},
    };
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.What);
        Leaves() = TLeaveState();
        Leaves().Ask = false;
        RECT R;
        GetWindowRect(Watched, &R);
        Host->MouseMove((R.left + R.right) / 2, (R.top + R.bottom) / 2, Frame);
        Pump();
        TRACKMOUSEEVENT T;
        T.dwFlags = TME_LEAVE;
        T.hwndTrack = Watched;
        ASSERT_TRUE(TrackMouseEvent(&T));
        if (K.Cancel) {
            T.dwFlags = TME_LEAVE | TME_CANCEL;
            ASSERT_TRUE(TrackMouseEvent(&T));
        }
        if (K.Taker) SetCapture(K.Taker);
        Pump();
        if (K.Release) ReleaseCapture();
        Pump();
        EXPECT_EQ(Leaves().Heard, K.Heard);
        // The watch ended with its one message.
        TRACKMOUSEEVENT Q;
        Q.dwFlags = TME_QUERY;
        ASSERT_TRUE(TrackMouseEvent(&Q));
        EXPECT_EQ(Q.hwndTrack, K.Heard.empty() && !K.Cancel ? Watched : nullptr);
        ReleaseCapture();
        T.dwFlags = TME_LEAVE | TME_CANCEL;
        TrackMouseEvent(&T);
        Pump();
    }
    DestroyWindow(Frame);
    UnregisterClassW(u"Leaving", nullptr);
}

}  // namespace
}  // namespace velmo::uitest
