#include "skin/SkinManager.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "platform/ui/components/Forms.h"
#include "skin/SkinData.h"

namespace velmo {

TSkinManage* SkinManager = nullptr;
HHOOK CBTHook = nullptr;
bool HookClosed = false;
DWORD WinVersion = 0;
bool IsNT = true;
bool NotVersion6 = true;
HINSTANCE SkinInstance = nullptr;
std::u16string SkinAtomString;
ATOM SkinAtom = 0;
UINT SkinObjectMsg = 0;

namespace {

void InitControlAtom() {
    SkinInstance = GetModuleHandleW(nullptr);
    char Buf[64];
    std::snprintf(Buf, sizeof Buf, "ControlOfs%.8X%.8X",
                  unsigned(uint32_t(reinterpret_cast<uintptr_t>(SkinInstance))),
                  unsigned(GetCurrentThreadId()));
    SkinAtomString.assign(Buf, Buf + std::char_traits<char>::length(Buf));
    SkinObjectMsg = RegisterWindowMessageW(SkinAtomString.c_str());
    SkinAtom = GlobalAddAtomW(SkinAtomString.c_str());
}

template <class T>
void EraseFirst(std::vector<T*>& L, T* P) {
    auto It = std::find(L.begin(), L.end(), P);
    if (It != L.end()) L.erase(It);
}

// Activation moves the manager to running and offers the window for
// skinning; everything is passed on.
LRESULT SkinHookProc(int Code, WPARAM W, LPARAM L) {
    if (HookClosed) return CallNextHookEx(CBTHook, Code, W, L);
    if (Code >= 0 && SkinManager && Code == HCBT_ACTIVATE) {
        if (SkinManager->state == 0) SkinManager->state = 1;
        SkinManager->AddForm(reinterpret_cast<HWND>(W));
    }
    return CallNextHookEx(CBTHook, Code, W, L);
}

LRESULT ThreadHookProc(int Code, WPARAM W, LPARAM L) {
    if (Code >= 0 && SkinManager && Code == HCBT_ACTIVATE) {
        if (SkinManager->state == 0) SkinManager->state = 1;
        SkinManager->AddForm(reinterpret_cast<HWND>(W));
    }
    return CallNextHookEx(nullptr, Code, W, L);
}

}  // namespace

void InitSkinManagerUnit() {
    static std::once_flag Once;
    std::call_once(Once, [] {
        const DWORD V = GetVersion();
        IsNT = (V & 0x80000000u) == 0;
        NotVersion6 = (V & 0xFF) != 6;
        InitControlAtom();
        HookClosed = false;
    });
}

void FreeSkinManager() {
    TSkinManage* M = SkinManager;
    SkinManager = nullptr;
    delete M;
}

// A component that watches the registered skin components: the component
// layer tells it when one is freed.
class TSkinManage::TDataWatch : public vcl::TComponent {
public:
    explicit TDataWatch(TSkinManage& M) : vcl::TComponent(nullptr), FManager(M) {}
    ~TDataWatch() override {
        for (auto& [C, D] : FWatched) RemoveFreeNotification(C);
    }
    void Watch(TSkinData* D) {
        vcl::TComponent* C = D;
        for (auto& [WC, WD] : FWatched)
            if (WD == D) return;
        FWatched.emplace_back(C, D);
        FreeNotification(C);
    }
    void Unwatch(TSkinData* D) {
        for (auto It = FWatched.begin(); It != FWatched.end(); ++It)
            if (It->second == D) {
                RemoveFreeNotification(It->first);
                FWatched.erase(It);
                return;
            }
    }

protected:
    void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override {
        if (Operation != vcl::opRemove) return;
        for (auto It = FWatched.begin(); It != FWatched.end(); ++It)
            if (It->first == AComponent) {
                TSkinData* D = It->second;
                FWatched.erase(It);
                FManager.Forget(D);
                return;
            }
    }

private:
    TSkinManage& FManager;
    std::vector<std::pair<vcl::TComponent*, TSkinData*>> FWatched;
};

TSkinManage::TSkinManage(intptr_t amode) {
    InitSkinManagerUnit();
    if (amode == 0) {
        Flist = new std::vector<TWndSkinForm*>;
        Mlist = new std::vector<TWndSkinPopMenu*>;
        Dlist = new std::vector<TSkinData*>;
        Threadlist = new std::vector<TSkinThread*>;
        sublist = new std::vector<TSkinManage*>;
    } else {
        mode = amode;
    }
    Timer = std::make_unique<vcl::TTimer>(nullptr);
    Timer->SetEnabled(false);
    Timer->SetInterval(100);
    Timer->SetOnTimer([this](vcl::TObject*) { DoTimer(); });
    FWatch = std::make_unique<TDataWatch>(*this);
}

TSkinManage::~TSkinManage() {
    state = 4;
    active = false;
    Timer.reset();
    if (mode == 0) {
        for (TSkinThread* T : *Threadlist) {
            if (T->hook) UnhookWindowsHookEx(T->hook);
            delete T;
        }
        delete Threadlist;
        delete Flist;
        delete Mlist;
        delete Dlist;
        for (TSkinManage* S : std::vector<TSkinManage*>(*sublist)) S->AssignData(nullptr);
        delete sublist;
    } else if (mmgr) {
        mmgr->DeleteSub(this);
    }
    Threadlist = nullptr;
    Flist = nullptr;
    Mlist = nullptr;
    Dlist = nullptr;
    sublist = nullptr;
    FWatch.reset();
    if (mode == 0) {
        if (CBTHook) UnhookWindowsHookEx(CBTHook);
        CBTHook = nullptr;
        HookClosed = true;
    }
    if (SkinManager == this) SkinManager = nullptr;
}

void TSkinManage::InstallHook() {
    WinVersion = GetVersion();
    if (CBTHook) UnhookWindowsHookEx(CBTHook);
    CBTHook = SetWindowsHookExW(WH_CBT, &SkinHookProc, nullptr, GetCurrentThreadId());
    HookClosed = false;
}

void TSkinManage::InstallThread(uint32_t aThreadID) {
    if (!Threadlist) return;
    for (TSkinThread* T : *Threadlist)
        if (T->ThreadID == aThreadID) return;
    auto* T = new TSkinThread;
    T->ThreadID = aThreadID;
    T->hook = SetWindowsHookExW(WH_CBT, &ThreadHookProc, nullptr, aThreadID);
    Threadlist->push_back(T);
}

void TSkinManage::UnInstallThread(uint32_t aThreadID) {
    if (!Threadlist) return;
    for (auto It = Threadlist->begin(); It != Threadlist->end(); ++It)
        if ((*It)->ThreadID == aThreadID) {
            TSkinThread* T = *It;
            Threadlist->erase(It);
            if (T->hook) UnhookWindowsHookEx(T->hook);
            // The entry is freed with its removal: nothing else refers to it.
            delete T;
            return;
        }
}

void TSkinManage::AddSkinData(TSkinData* adata) {
    if (!adata || !Dlist) return;
    Dlist->push_back(adata);
    FWatch->Watch(adata);
    if (!MainData && adata->SkinFormtype() == sfMainform) MainData = adata;
}

void TSkinManage::RemoveSkinData(TSkinData* adata) {
    if (!adata) return;
    FWatch->Unwatch(adata);
    Forget(adata);
}

void TSkinManage::Forget(TSkinData* adata) {
    if (Dlist) EraseFirst(*Dlist, adata);
    if (Dlist && std::find(Dlist->begin(), Dlist->end(), adata) != Dlist->end()) return;
    if (MainData == adata) MainData = nullptr;
    if (UpdateData == adata) UpdateData = nullptr;
}

bool TSkinManage::AddForm(HWND aHwnd) {
    (void)aHwnd;
    if (!active) return false;
    // No form skinner can be attached yet: the window stays as it is.
    return false;
}

TWndSkinForm* TSkinManage::FindForm(HWND hwnd) const {
    (void)hwnd;
    return nullptr;
}

void TSkinManage::SetAction(int acode, int Interval) {
    action = acode;
    Timer->SetInterval(Interval);
    if (state != 0) {
        if (mode == 0 && sublist)
            for (TSkinManage* S : *sublist) {
                S->UpdateData = UpdateData;
                if (acode == 1) {
                    S->active = true;
                    S->SetAction(1, 300);
                } else if (acode == 2) {
                    S->active = false;
                }
            }
        Timer->SetEnabled(true);
        return;
    }
    if (acode == 1) active = true;
    if (acode == 2) active = false;
}

void TSkinManage::DoTimer() {
    Timer->SetEnabled(false);
    TSkinData* D = UpdateData;
    if (!D) return;
    const bool OnlyThis = D->SkinFormtype() == sfOnlyThisForm;
    switch (action) {
        case 1:
            active = true;
            if (!OnlyThis) {
                WMSetDraw = false;
                if (mode == 0 && sublist)
                    for (TSkinManage* S : *sublist) {
                        S->UpdateData = D;
                        S->active = true;
                        S->SetAction(1, 300);
                    }
            }
            break;
        case 2:
            active = false;
            if (!OnlyThis && mode == 0 && sublist)
                for (TSkinManage* S : *sublist) S->active = false;
            break;
        case 7:
            // The window's skinner, if it had one, would be renewed here.
            AddForm(lpara);
            return;
        default:
            break;
    }
    D->DoSkinChanged();
    UpdateData = nullptr;
}

void TSkinManage::DeleteSysbtn() {
    // Only form skinners have caption buttons, and none is attached.
}

void TSkinManage::AssignData(TSkinManage* adata) {
    if (mode == 0) return;
    if (adata) {
        Flist = adata->Flist;
        Mlist = adata->Mlist;
        Dlist = adata->Dlist;
        Threadlist = adata->Threadlist;
        MainData = adata->MainData;
        mmgr = adata;
        state = 1;
        active = adata->active;
        if (adata->sublist) adata->sublist->push_back(this);
    } else {
        Flist = nullptr;
        Mlist = nullptr;
        Dlist = nullptr;
        Threadlist = nullptr;
        MainData = nullptr;
        active = false;
        state = 4;
        mmgr = nullptr;
        // A secondary manager has no hook of its own in this process: the
        // hook belongs to the main manager.
    }
}

void TSkinManage::DeleteSub(TSkinManage* p) {
    if (sublist) EraseFirst(*sublist, p);
}

}  // namespace velmo
