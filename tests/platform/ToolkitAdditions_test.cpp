// Components made by class name from a stored form, the double-click time,
// the cursor position, shortcut text, and hooks of threads other than the
// user-interface thread.
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/components/Forms.h"
#include "platform/ui/components/Menus.h"
#include "platform/ui/components/StdCtrls.h"
#include "tests/platform/WindowFixture.h"

namespace velmo::uitest {
namespace {

using namespace vcl;

class ToolkitAdditions : public WindowTest {};

// A component known to the stored form only by its class name.
struct TNamedClass : TComponent {
    using TComponent::TComponent;
    int FLevel = 0;
    std::vector<uint8_t> Data;
    bool WasLoaded = false;
    const char* ClassName() const override { return "TNamedClass"; }
    int Level() const { return FLevel; }
    void SetLevel(int V) { FLevel = V; }
    void ListProperties(TPropList& Out) const override {
        static const std::vector<TPropInfo> Props = {
            IntProp<TNamedClass, int>("Level", &TNamedClass::Level, &TNamedClass::SetLevel)};
        TComponent::ListProperties(Out);
        for (const auto& P : Props) Out.push_back(&P);
    }
    void DefineProperties(TFiler& Filer) override {
        Filer.DefineBinaryProperty(
            "Stream",
            [this](TByteReader& R) {
                Data.resize(R.Size());
                R.Read(Data.data(), Data.size());
            },
            !Data.empty());
    }
    void Loaded() override {
        TComponent::Loaded();
        WasLoaded = true;
    }
};

TEST_F(ToolkitAdditions, ClassRegistryAndStoredEntriesByName) {
    static const uint8_t Bytes[] = {4, 5, 6};
    auto Entry = [](std::string Class, std::u16string Name, std::u16string Level) {
        TStoredComponent E;
        E.ClassName = std::move(Class);
        E.Name = std::move(Name);
        E.Properties = {{"Level", std::move(Level)}};
        E.Binary = {{"Stream", std::span<const uint8_t>(Bytes)}};
        return E;
    };
    const std::vector<TStoredComponent> Table = {
        {{}, u"Form_main", {}, {{"ClientWidth", u"300"}}, {}, {}},
        Entry("TNamedClass", u"Named1", u"7"),
        Entry("TNeverRegistered", u"Missing1", u"1"),
        {[](TComponent* Root) -> TComponent* { return new TPanel(Root); }, u"pnl1", u"Form_main",
         {{"Height", u"40"}}, {}, {}},
        Entry("tnamedclass", u"Named2", u"9"),  // names compare without case
    };
    struct TCase {
        const char* What;
        bool Registered;
        std::vector<std::u16string> Present, Absent;
    };
    const TCase Cases[] = {
        {"registered", true, {u"Named1", u"pnl1", u"Named2"}, {u"Missing1"}},
        {"unregistered", false, {u"pnl1"}, {u"Named1", u"Named2", u"Missing1"}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        if (C.Registered) RegisterClass<TNamedClass>("TNamedClass");
        else UnRegisterClass("TNAMEDCLASS");
        EXPECT_EQ(FindClass("TNamedClass") != nullptr, C.Registered);
        EXPECT_EQ(FindClass("TNeverRegistered"), nullptr);

        TForm Form(nullptr);
        Form.ReadStoredForm(Table);
        EXPECT_EQ(Form.Name(), u"Form_main");
        EXPECT_EQ(Form.ClientWidth(), 300);
        for (const auto& N : C.Present) EXPECT_NE(Form.FindComponent(N), nullptr) << NarrowAscii(N);
        for (const auto& N : C.Absent) EXPECT_EQ(Form.FindComponent(N), nullptr) << NarrowAscii(N);
        auto* Pnl = dynamic_cast<TPanel*>(Form.FindComponent(u"pnl1"));
        ASSERT_NE(Pnl, nullptr);
        EXPECT_EQ(Pnl->Height(), 40);
        EXPECT_EQ(Pnl->Parent(), &Form);
        if (C.Registered) {
            auto* A = dynamic_cast<TNamedClass*>(Form.FindComponent(u"Named1"));
            auto* B = dynamic_cast<TNamedClass*>(Form.FindComponent(u"Named2"));
            ASSERT_NE(A, nullptr);
            ASSERT_NE(B, nullptr);
            EXPECT_EQ(A->Owner(), &Form);
            EXPECT_EQ(A->Level(), 7);
            EXPECT_EQ(B->Level(), 9);
            EXPECT_EQ(A->Data, (std::vector<uint8_t>{4, 5, 6}));
            EXPECT_TRUE(A->WasLoaded);
            EXPECT_FALSE(A->Loading());
            // Its published property reads back by name.
            EXPECT_EQ(GetOrdPropByName(A, "level"), 7);
        }
    }
    UnRegisterClass("TNamedClass");
}

LRESULT CountingProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
    Trace().push_back(MessageName(Msg));
    return DefWindowProcW(Wnd, Msg, W, L);
}

TEST_F(ToolkitAdditions, DoubleClickTimeBoundsTheSecondPress) {
    EXPECT_EQ(GetDoubleClickTime(), 500u);
    WNDCLASSEXW Wc;
    Wc.lpfnWndProc = CountingProc;
    Wc.lpszClassName = u"Counting";
    Wc.style = CS_DBLCLKS;
    ASSERT_TRUE(RegisterClassExW(&Wc));
    HWND Wnd = CreateWindowExW(0, u"Counting", u"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 20, 400, 300, nullptr,
                               nullptr, nullptr, nullptr);
    ASSERT_TRUE(Wnd);
    Pump();
    struct TCase {
        uint32_t Gap;
        bool Double;
    };
    const TCase Cases[] = {{0, true}, {GetDoubleClickTime(), true}, {GetDoubleClickTime() + 1, false}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Gap);
        Host->Advance(5000);  // nothing pending from the case before
        Pump();
        Trace().clear();
        Host->MouseDown(200, 200);
        Host->MouseUp(200, 200);
        Pump();
        Host->Advance(C.Gap);
        Host->MouseDown(200, 200);
        Host->MouseUp(200, 200);
        Pump();
        int Downs = 0, Doubles = 0;
        for (const auto& E : Trace()) {
            if (E == MessageName(WM_LBUTTONDOWN)) ++Downs;
            if (E == MessageName(WM_LBUTTONDBLCLK)) ++Doubles;
        }
        EXPECT_EQ(Downs, C.Double ? 1 : 2);
        EXPECT_EQ(Doubles, C.Double ? 1 : 0);
    }
    DestroyWindow(Wnd);
    UnregisterClassW(u"Counting", nullptr);
}

TEST_F(ToolkitAdditions, CursorPosFollowsHostPointerEvents) {
    HWND Wnd = Make("frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 20, 400, 300);
    ASSERT_TRUE(Wnd);
    Pump();
    EXPECT_FALSE(GetCursorPos(nullptr));
    struct TCase {
        const char* What;
        std::function<void()> Event;
        POINT Expect;
    };
    const TCase Cases[] = {
        {"move over the window", [&] { Host->MouseMove(50, 60); }, {50, 60}},
        {"press elsewhere in it", [&] { Host->MouseDown(120, 130); }, {120, 130}},
        {"drag under capture", [&] { SetCapture(Wnd); Host->MouseMove(700, 500); }, {700, 500}},
        {"release", [&] { Host->MouseUp(710, 505); ReleaseCapture(); }, {710, 505}},
        {"move over no window of ours", [&] { Host->MouseMove(900, 700); }, {900, 700}},
        {"move naming the host window", [&] { Host->MouseMove(30, 40, Wnd); }, {30, 40}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        C.Event();
        Pump();
        POINT P{-1, -1};
        ASSERT_TRUE(GetCursorPos(&P));
        EXPECT_EQ(P.x, C.Expect.x);
        EXPECT_EQ(P.y, C.Expect.y);
    }
}

TEST(ShortCutText, RoundTripAndInvalidText) {
    struct TCase {
        TShortCut Key;
        const char16_t* Text;
    };
    const TCase Both[] = {
        {TShortCut(scCtrl | 'S'), u"Ctrl+S"},
        {TShortCut(scAlt | VK_F4), u"Alt+F4"},
        {TShortCut(scShift | VK_DELETE), u"Shift+Del"},
        {TShortCut(VK_INSERT), u"Ins"},
        {TShortCut(scCtrl | VK_INSERT), u"Ctrl+Ins"},
        {TShortCut(VK_F1), u"F1"},
        {TShortCut(VK_F1 + 11), u"F12"},
        {TShortCut(scShift | (VK_F1 + 23)), u"Shift+F24"},
        {TShortCut('0'), u"0"},
        {TShortCut(scCtrl | scShift | '7'), u"Shift+Ctrl+7"},
        {TShortCut(scShift | scCtrl | scAlt | 'Z'), u"Shift+Ctrl+Alt+Z"},
        {TShortCut(scCtrl | VK_RETURN), u"Ctrl+Enter"},
        {TShortCut(VK_ESCAPE), u"Esc"},
        {TShortCut(scAlt | VK_BACK), u"Alt+BkSp"},
        {TShortCut(VK_TAB), u"Tab"},
        {TShortCut(VK_SPACE), u"Space"},
        {TShortCut(VK_PRIOR), u"PgUp"},
        {TShortCut(VK_NEXT), u"PgDn"},
        {TShortCut(VK_HOME), u"Home"},
        {TShortCut(VK_END), u"End"},
        {TShortCut(scCtrl | VK_LEFT), u"Ctrl+Left"},
        {TShortCut(VK_UP), u"Up"},
        {TShortCut(VK_RIGHT), u"Right"},
        {TShortCut(VK_DOWN), u"Down"},
    };
    for (const TCase& C : Both) {
        SCOPED_TRACE(NarrowAscii(C.Text));
        EXPECT_EQ(ShortCutToText(C.Key), C.Text);
        EXPECT_EQ(TextToShortCut(C.Text), C.Key);
    }
    // Text that reads as a shortcut written another way.
    const TCase Read[] = {
        {TShortCut(scAlt | VK_F4), u"ALT+F4"},
        {TShortCut(scCtrl | 'S'), u"ctrl+s"},
        {TShortCut(scCtrl | scAlt | 'S'), u"Alt+Ctrl+S"},
        {TShortCut(scShift | VK_DELETE), u"SHIFT+DEL"},
    };
    for (const TCase& C : Read) {
        SCOPED_TRACE(NarrowAscii(C.Text));
        EXPECT_EQ(TextToShortCut(C.Text), C.Key);
    }
    // Text that names no shortcut.
    for (const char16_t* Bad : {u"", u"Ctrl+", u"Alt+Shift+", u"Ctrl+Foo", u"Hyper+S", u"F25", u"F0", u"Ctrl S",
                                u" Ctrl+S", u"Ctrl+S ", u"SS", u"+S", u"Ctrl+-"}) {
        SCOPED_TRACE(NarrowAscii(Bad));
        EXPECT_EQ(TextToShortCut(Bad), 0);
    }
    // Shortcuts whose key has no name give no text.
    for (TShortCut None : {TShortCut(0), TShortCut(scCtrl), TShortCut(scAlt | 0x07), TShortCut(0xFF)}) {
        SCOPED_TRACE(None);
        EXPECT_EQ(ShortCutToText(None), u"");
    }
}

// A thread of its own that runs jobs handed to it, one at a time.
class TWorker {
public:
    template <class F>
    auto Run(F Job) {
        decltype(Job()) Result{};
        std::unique_lock<std::mutex> G(FLock);
        FJob = [&] { Result = Job(); };
        FWake.notify_all();
        FWake.wait(G, [&] { return !FJob; });
        return Result;
    }
    TWorker() : FThread([this] { Loop(); }) { Id = Run([] { return GetCurrentThreadId(); }); }
    ~TWorker() {
        {
            std::lock_guard<std::mutex> G(FLock);
            FStop = true;
        }
        FWake.notify_all();
        FThread.join();
    }
    DWORD Id = 0;

private:
    void Loop() {
        std::unique_lock<std::mutex> G(FLock);
        for (;;) {
            FWake.wait(G, [&] { return FStop || FJob; });
            if (FStop) return;
            FJob();
            FJob = nullptr;
            FWake.notify_all();
        }
    }
    std::mutex FLock;
    std::condition_variable FWake;
    std::function<void()> FJob;
    bool FStop = false;
    std::thread FThread;
};

struct TThreadHookLog {
    std::mutex Lock;
    std::vector<std::string> Calls;
    HHOOK Older = nullptr, Newer = nullptr;
    int Depth = 0;
    void Add(std::string S) {
        std::lock_guard<std::mutex> G(Lock);
        Calls.push_back(std::move(S));
    }
    std::vector<std::string> Take() {
        std::lock_guard<std::mutex> G(Lock);
        return std::exchange(Calls, {});
    }
};
TThreadHookLog& HookLog() {
    static TThreadHookLog L;
    return L;
}

LRESULT UiFilter(int Code, WPARAM W, LPARAM L) {
    HookLog().Add("ui " + std::to_string(Code));
    return CallNextHookEx(nullptr, Code, W, L);
}
LRESULT OlderFilter(int Code, WPARAM, LPARAM) {
    HookLog().Add("older " + std::to_string(Code));
    return 1;
}
LRESULT NewerFilter(int Code, WPARAM W, LPARAM L) {
    HookLog().Add("newer " + std::to_string(Code));
    return CallNextHookEx(HookLog().Newer, Code, W, L);
}
LRESULT WorkerCbt(int Code, WPARAM W, LPARAM L) {
    HookLog().Add("cbt " + std::to_string(Code));
    return CallNextHookEx(nullptr, Code, W, L);
}
// Calls the filter again from inside itself, without end.
LRESULT Recursing(int Code, WPARAM, LPARAM L) {
    ++HookLog().Depth;
    return CallMsgFilterW(reinterpret_cast<MSG*>(L), Code);
}

TEST_F(ToolkitAdditions, HooksOfAnotherThread) {
    TWorker Worker;
    ASSERT_NE(Worker.Id, GetCurrentThreadId());
    HookLog().Take();
    HHOOK Ui = SetWindowsHookExW(WH_MSGFILTER, UiFilter, nullptr, 0);
    HookLog().Older = SetWindowsHookExW(WH_MSGFILTER, OlderFilter, nullptr, Worker.Id);
    // The worker hooks itself (ThreadId 0 from its own side).
    HookLog().Newer = Worker.Run([] { return SetWindowsHookExW(WH_MSGFILTER, NewerFilter, nullptr, 0); });
    HHOOK Cbt = SetWindowsHookExW(WH_CBT, WorkerCbt, nullptr, Worker.Id);
    ASSERT_TRUE(Ui && HookLog().Older && HookLog().Newer && Cbt);

    auto FilterOnWorker = [&](int Code) {
        return Worker.Run([Code] {
            MSG M;
            M.message = WM_KEYDOWN;
            return CallMsgFilterW(&M, Code);
        });
    };
    auto FilterOnUi = [](int Code) {
        MSG M;
        M.message = WM_KEYDOWN;
        return CallMsgFilterW(&M, Code);
    };
    struct TCase {
        const char* What;
        std::function<BOOL()> Call;
        BOOL Result;
        std::vector<std::string> Calls;
    };
    const TCase Cases[] = {
        {"worker's filter: its hooks, newest first, chained", [&] { return FilterOnWorker(MSGF_MENU); }, TRUE,
         {"newer 2", "older 2"}},
        {"UI thread's filter: its own hook only", [&] { return FilterOnUi(MSGF_DIALOGBOX); }, FALSE, {"ui 0"}},
        {"a window made on the UI thread: no worker CBT hook",
         [&] {
             HWND W = Make("made", WS_OVERLAPPED, 0, 0, 20, 20);
             DestroyWindow(W);
             return BOOL(W != nullptr);
         },
         TRUE, {}},
        {"newer removed from the UI thread",
         [&] {
             EXPECT_TRUE(UnhookWindowsHookEx(HookLog().Newer));
             EXPECT_FALSE(UnhookWindowsHookEx(HookLog().Newer));
             return FilterOnWorker(MSGF_MESSAGEBOX);
         },
         TRUE, {"older 1"}},
        {"older removed by the worker",
         [&] {
             EXPECT_TRUE(Worker.Run([] { return UnhookWindowsHookEx(HookLog().Older); }));
             return FilterOnWorker(MSGF_MENU);
         },
         FALSE, {}},
        {"UI hook removed", [&] {
             EXPECT_TRUE(UnhookWindowsHookEx(Ui));
             return FilterOnUi(MSGF_MENU);
         },
         FALSE, {}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        EXPECT_EQ(C.Call(), C.Result);
        EXPECT_EQ(HookLog().Take(), C.Calls);
    }
    EXPECT_TRUE(UnhookWindowsHookEx(Cbt));

    // A hook of the worker that calls the filter from inside itself ends.
    HHOOK Loop = SetWindowsHookExW(WH_MSGFILTER, Recursing, nullptr, Worker.Id);
    ASSERT_TRUE(Loop);
    HookLog().Depth = 0;
    EXPECT_EQ(FilterOnWorker(MSGF_MENU), FALSE);
    EXPECT_GT(HookLog().Depth, 1);
    EXPECT_LE(HookLog().Depth, 64);
    EXPECT_TRUE(UnhookWindowsHookEx(Loop));
    // Bad kinds and procedures are refused for other threads too.
    EXPECT_EQ(SetWindowsHookExW(WH_MSGFILTER, nullptr, nullptr, Worker.Id), nullptr);
    EXPECT_EQ(SetWindowsHookExW(12345, UiFilter, nullptr, Worker.Id), nullptr);
}

}  // namespace
}  // namespace velmo::uitest
