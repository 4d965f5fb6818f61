// The process-wide skin manager: the lists of form skinners, menu skinners
// and skin components, the flags that say whether new windows get skinned,
// the one-shot action timer and the window-creation hook of the user-
// interface thread. The first skin component that finishes loading creates
// it. Form and menu skinners are attached by the skinned-windows layer; until
// then every look-up of a window's skinner finds none.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Window.h"

namespace velmo {

namespace vcl {
class TComponent;
class TTimer;
}  // namespace vcl

class TSkinData;
class TWndSkinForm;
class TWndSkinPopMenu;
class TSkinManage;

// Private window messages.
inline constexpr UINT SM_SKINQUERY = 0x3523;
inline constexpr UINT SM_SKINSTART = 0x3503;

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
    void InstallThread(uint32_t aThreadID);
    void UnInstallThread(uint32_t aThreadID);
    // Registers a skin component; the first of type sfMainform becomes
    // MainData. A component that is freed leaves the lists by itself.
    void AddSkinData(TSkinData* adata);
    void RemoveSkinData(TSkinData* adata);
    // The skinning decision for one window: True when a form skinner was
    // attached. No form skinner exists yet, so it is always False.
    bool AddForm(HWND aHwnd);
    // The form skinner of a window, or null.
    TWndSkinForm* FindForm(HWND hwnd) const;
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

    std::unique_ptr<vcl::TTimer> Timer;
    void* SBLib = nullptr;
    void* pinitApp = nullptr;
    void* pUninitApp = nullptr;
    void* pinitSB = nullptr;
    void* pUninitSb = nullptr;
    std::vector<TWndSkinForm*>* Flist = nullptr;
    std::vector<TWndSkinPopMenu*>* Mlist = nullptr;
    std::vector<TSkinData*>* Dlist = nullptr;
    std::vector<TSkinThread*>* Threadlist = nullptr;
    std::vector<TSkinManage*>* sublist = nullptr;
    bool active = false;
    bool skinchildform = false;
    // 0 created, 1 running (first activation seen), 4 closing.
    int32_t state = 0;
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
    void Forget(TSkinData* adata);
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

}  // namespace velmo
