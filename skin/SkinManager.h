// The process-wide skin manager: the lists of form skinners, menu skinners
// and skin components, the flags that say whether new windows get skinned,
// the one-shot action timer and the window-creation hook of the user-
// interface thread. The first skin component that finishes loading creates
// it; the first activation of a window starts the skinning.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/Bitmap.h"
#include "platform/ui/Window.h"

namespace velmo {

namespace vcl {
class TComponent;
class TCustomForm;
class TTimer;
class TWinControl;
}  // namespace vcl

class TSkinData;
class TWndSkinForm;
class TWndSkinPopMenu;
class TSkinManage;

// Private window messages.
inline constexpr UINT SM_SKINQUERY = 0x3523;
inline constexpr UINT SM_SKINSTART = 0x3503;

// --- Liveness of skinners ---------------------------------------------------------
// A skinner can be freed behind the manager's back: by the form that owns
// it, or while its window is destroyed inside a timer action, a hook call
// or one of its own messages. The lists therefore hold references that know
// whether their object still lives: each live skinner is registered under
// a generation number, and a reference finds its object only while that
// same registration lasts, so an object later made at the same address is
// never taken for the old one.
namespace skinlive {
// Registers P (again: a new generation) and answers its generation.
uint64_t Enter(const void* P);
// P is gone; references to it find nothing from now on.
void Leave(const void* P);
// P's generation, or 0 when P is not a live registered object.
uint64_t GenerationOf(const void* P);
}  // namespace skinlive

template <class T>
class TSkinRef {
public:
    TSkinRef() = default;
    // A reference to a registered object (null when it is not registered).
    explicit TSkinRef(T* P) : FPtr(P), FGen(P ? skinlive::GenerationOf(P) : 0) {}
    // The object while it lives, else null.
    T* Get() const { return FPtr && FGen && skinlive::GenerationOf(FPtr) == FGen ? FPtr : nullptr; }
    bool operator==(const TSkinRef&) const = default;

private:
    T* FPtr = nullptr;
    uint64_t FGen = 0;
};

// An extra thread with a hook of its own.
class TSkinThread {
public:
    HHOOK hook = nullptr;
    uint32_t ThreadID = 0;
};

class TSkinManage {
public:
    // amode 0: the main manager, which owns the lists; any other value: a
    // secondary manager for that module instance, without lists of its own.
    explicit TSkinManage(intptr_t amode);
    ~TSkinManage();
    TSkinManage(const TSkinManage&) = delete;
    TSkinManage& operator=(const TSkinManage&) = delete;

    // Records the platform version and hooks window creation and activation
    // on the calling thread.
    void InstallHook();
    // Hooks window creation and activation of another thread; once per
    // thread.
    void InstallThread(uint32_t aThreadID);
    // Unhooks that thread and frees its entry.
    void UnInstallThread(uint32_t aThreadID);
    // Registers a skin component; the first of type sfMainform becomes
    // MainData. A component that is freed leaves the lists by itself.
    void AddSkinData(TSkinData* adata);
    void RemoveSkinData(TSkinData* adata);

    // --- Form skinners ------------------------------------------------------------
    // The skinning decision for one window: True when a form skinner was
    // attached (and SM_SKINSTART posted to the window).
    bool AddForm(HWND aHwnd);
    // Whether the main skin lets this window class be skinned.
    bool CanSkin(HWND hwnd, const std::u16string& aclass);
    // The skin component for a window, or null.
    TSkinData* FindSkinData(HWND hwnd);
    // The form skinner of a window, or null.
    TWndSkinForm* FindForm(HWND hwnd) const;
    // Lists a form skinner made elsewhere (a test, a nested set-up), watched
    // like those AddForm makes.
    void Attach(TWndSkinForm* F);
    // The runtime form whose window is hwnd, else the runtime control kept
    // on the window under SkinAtom, else null.
    vcl::TWinControl* FindTForm(HWND hwnd) const;
    // Unskins and frees the form skinner of a runtime form's window; False
    // for another window or while closing.
    bool DeleteForm(HWND aHwnd);
    // Drops the entry of a window from the list without freeing its
    // skinner (the skinner's own destructor calls it).
    void DeleteForm2(HWND aHwnd);
    // Frees every form skinner whose window is gone (Skinstate 6).
    void DeleteForm3();
    // Drops dead entries and frees the skinners of gone windows of this
    // manager's mode.
    void PurgeForms();
    // The live form skinners, first to last (a snapshot: a skinner freed
    // meanwhile is found dead through its reference).
    std::vector<TSkinRef<TWndSkinForm>> Forms() const;

    // --- Popup-menu skinners -------------------------------------------------------
    void AddPopupMenu(HWND hwnd);
    void DeletePopupMenu(HWND hwnd);
    // The menu skinner of a menu window, or null.
    TWndSkinPopMenu* FindMenuSkinner(HWND hwnd) const;
    // Every menu skinner becomes owner-drawn.
    void SetPopMenu();
    // The last menu skinner without a menu receives amenu.
    void SetHMenu(HMENU amenu);
    // The background bitmap of the menu skinner that shows amenu, or null.
    TBitmap* GetMenuBg(HMENU amenu) const;
    // Sets menuactive when a runtime popup menu has that handle.
    void FindPopupMenu(HMENU amenu);
    void UpdateSkinMenu(HMENU amenu);

    // --- MDI services -------------------------------------------------------------------
    void SetMDIMax(bool b);
    void SetMDIMax2(bool b);
    void SetCaption(bool b);
    int GetMDIChildNum() const;

    // Records a deferred action (1 install, 2 uninstall, 3 skin changed,
    // 6 drop dead skinners, 7 re-skin lpara). Before the first activation
    // (state 0) no timer runs: 1 switches active on, 2 off.
    void SetAction(int acode, int Interval);
    // Runs the pending action once.
    void DoTimer();
    // Drops the caption buttons of every form skinner of UpdateData.
    void DeleteSysbtn();
    // For a secondary manager: share adata's lists, or, with null, forget
    // them and close.
    void AssignData(TSkinManage* adata);
    void DeleteSub(TSkinManage* p);
    // No scroll-bar library is ever loaded: both answer False.
    bool initsb(HWND ahwnd);
    bool Uninitsb(HWND ahwnd);

    std::unique_ptr<vcl::TTimer> Timer;
    void* SBLib = nullptr;
    void* pinitApp = nullptr;
    void* pUninitApp = nullptr;
    void* pinitSB = nullptr;
    void* pUninitSb = nullptr;
    std::vector<TSkinRef<TWndSkinForm>>* Flist = nullptr;
    std::vector<TSkinRef<TWndSkinPopMenu>>* Mlist = nullptr;
    std::vector<TSkinData*>* Dlist = nullptr;
    std::vector<TSkinThread*>* Threadlist = nullptr;
    std::vector<TSkinManage*>* sublist = nullptr;
    bool active = false;
    bool skinchildform = false;
    // 0 created, 1 running (first activation seen), 4 closing.
    int32_t state = 0;
    // What kind of menu opens next: 0 popup, 1 main-menu drop-down,
    // 2 system menu.
    int32_t menutype = 0;
    bool menuactive = false;
    bool MDIMax = false;
    bool WMSetDraw = false;
    HWND clienthwnd = nullptr;
    vcl::TComponent* MDIForm = nullptr;
    int32_t action = 0;
    TSkinData* UpdateData = nullptr;
    bool SBinstall = false;
    TSkinData* MainData = nullptr;
    intptr_t mode = 0;
    HWND handle = nullptr;
    HWND lpara = nullptr;
    TSkinManage* mmgr = nullptr;

private:
    class TDataWatch;
    // Hears of freed skin components and drops them from the lists.
    std::unique_ptr<TDataWatch> FWatch;
    // Windows whose form skinner is being set up (a nested offer of the
    // same window attaches nothing).
    std::vector<HWND> FAdding;
    void Forget(TSkinData* adata);
    // Skins a runtime form that is visible and not a child window.
    void AddTForm(vcl::TCustomForm* f);
    // Takes the entry out of the list, then frees its skinner if it lives.
    void FreeForm(const TSkinRef<TWndSkinForm>& R);
    void Unlist(const TSkinRef<TWndSkinForm>& R);
    // Unskins and frees every form skinner of this mode, from the end.
    void DeleteAllForms();
};
// --- Process-wide values --------------------------------------------------------
// The manager, or null.
extern TSkinManage* SkinManager;
// The user-interface thread's hook.
extern HHOOK CBTHook;
// Set once the manager is gone: the hook passes everything on.
extern bool HookClosed;
extern DWORD WinVersion;
extern bool IsNT;
extern bool NotVersion6;
extern HINSTANCE SkinInstance;
// The name under which the component layer keeps each window's control
// object as a window property, its atom and the message registered under it.
extern std::u16string SkinAtomString;
extern ATOM SkinAtom;
extern UINT SkinObjectMsg;

// Sets the version flags, the control atom and HookClosed; runs once, on the
// first call (every use of the manager's unit calls it).
void InitSkinManagerUnit();
// Frees the manager (the end of the program, or a test).
void FreeSkinManager();

// The layer's start-up, made by the program before its first form, in
// order: the manager unit's values, the shared drawing objects, the
// component unit's look-ups. After a shutdown it starts everything anew.
void StartSkinning();
// The layer's end, made once by the program after its message loop and
// before the component layer destroys its forms: the component unit's
// look-ups, the shared drawing objects, then the manager with every
// skinner, hook and timer. Static destructors never do this.
void ShutdownSkinning();

// The window-creation hooks: of the user-interface thread, and of an extra
// thread installed through InstallThread.
LRESULT SkinHookProc(int Code, WPARAM W, LPARAM L);
LRESULT ThreadHookProc(int Code, WPARAM W, LPARAM L);

}  // namespace velmo
