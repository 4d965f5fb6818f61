#include "skin/SkinManager.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "platform/ui/components/Forms.h"
#include "platform/ui/components/Menus.h"
#include "skin/SkinComponent.h"
#include "skin/SkinData.h"
#include "skin/SkinDraw.h"
#include "skin/SkinForm.h"
#include "skin/SkinPopupMenu.h"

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

// --- Liveness registry -------------------------------------------------------------

namespace skinlive {
namespace {

struct TRegistry {
    std::mutex Lock;
    std::unordered_map<const void*, uint64_t> Live;
    uint64_t Next = 0;
};

// Never destroyed: skinners may still leave it while the program ends.
TRegistry& Registry() {
    static TRegistry* R = new TRegistry;
    return *R;
}

}  // namespace

uint64_t Enter(const void* P) {
    if (!P) return 0;
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> G(R.Lock);
    return R.Live[P] = ++R.Next;
}

void Leave(const void* P) {
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> G(R.Lock);
    R.Live.erase(P);
}

uint64_t GenerationOf(const void* P) {
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> G(R.Lock);
    auto It = R.Live.find(P);
    return It == R.Live.end() ? 0 : It->second;
}

}  // namespace skinlive

namespace skinmgr {
namespace {

// Form skinners are components, freed by their form as often as by the
// manager: this component hears of every one of them going and ends its
// registration, so no list entry finds it afterwards.
class TFormWatch : public vcl::TComponent {
public:
    TFormWatch() : vcl::TComponent(nullptr) {}
    void Watch(TWndSkinForm* F) {
        skinlive::Enter(F);
        FWatched.emplace_back(F, F);
        FreeNotification(F);
    }

protected:
    void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override {
        if (Operation != vcl::opRemove) return;
        for (auto It = FWatched.begin(); It != FWatched.end(); ++It)
            if (It->first == AComponent) {
                skinlive::Leave(It->second);
                FWatched.erase(It);
                return;
            }
    }

private:
    // Each skinner as a component and as the object registered.
    std::vector<std::pair<vcl::TComponent*, const TWndSkinForm*>> FWatched;
};

TFormWatch& FormWatch() {
    static TFormWatch* W = new TFormWatch;
    return *W;
}

void InitControlAtom() {
    // The component layer's own name for the property that holds a
    // window's control, so the property read under SkinAtom is the control.
    SkinAtomString = vcl::ControlAtomString();
    SkinObjectMsg = RegisterWindowMessageW(SkinAtomString.c_str());
    SkinInstance = GetModuleHandleW(nullptr);
    SkinAtom = GlobalAddAtomW(SkinAtomString.c_str());
}

std::u16string Lower(std::u16string S) {
    for (char16_t& C : S)
        if (C >= u'A' && C <= u'Z') C = char16_t(C - u'A' + u'a');
    return S;
}

bool Contains(const std::u16string& S, std::u16string_view Part) {
    return S.find(Part) != std::u16string::npos;
}

// A child window that is not an MDI child.
bool IsChildWindow(HWND Wnd) {
    const LONG_PTR Style = GetWindowLongPtrW(Wnd, GWL_STYLE);
    const LONG_PTR Ex = GetWindowLongPtrW(Wnd, GWL_EXSTYLE);
    if (!(Style & WS_CHILD) || (Ex & WS_EX_MDICHILD)) return false;
    return Lower(GetClassNameString(GetParent(Wnd))) != u"mdiclient";
}

// The hook of the calling thread among the extra threads' entries.
HHOOK ThreadHookOf(const TSkinManage& M) {
    if (!M.Threadlist) return nullptr;
    const uint32_t Me = GetCurrentThreadId();
    for (TSkinThread* T : *M.Threadlist)
        if (T->ThreadID == Me) return T->hook;
    return nullptr;
}

// Every runtime popup menu among Root's components, depth first.
vcl::TPopupMenu* FindPopupIn(vcl::TComponent* Root, HMENU Menu, int& Budget) {
    if (!Root) return nullptr;
    for (vcl::TComponent* C : Root->ComponentList()) {
        if (--Budget < 0) return nullptr;
        if (auto* P = dynamic_cast<vcl::TPopupMenu*>(C); P && P->HandleAllocated() && P->Handle() == Menu)
            return P;
        if (vcl::TPopupMenu* P = FindPopupIn(C, Menu, Budget)) return P;
    }
    return nullptr;
}

// The part both window-creation hooks share of a window being created: a
// size grip under a skinned window is skinned. The creation parameters,
// with Class set to the window's class; null when the hook gave none.
const CREATESTRUCTW* CreatingWindow(TSkinManage& M, HWND Wnd, LPARAM L, std::u16string& Class) {
    const auto* Cbt = reinterpret_cast<const CBT_CREATEWNDW*>(L);
    const CREATESTRUCTW* Cs = Cbt ? Cbt->lpcs : nullptr;
    if (!Cs) return nullptr;
    Class = GetClassNameString(Wnd);
    if (Class == u"ScrollBar" && (DWORD(Cs->style) & SBS_SIZEGRIP))
        if (TWndSkinForm* F = M.FindForm(Cs->hwndParent)) F->AddControlh(Wnd);
    return Cs;
}

// A window activated: the first activation starts the manager's work, and
// the window is skinned if it should be.
void WindowActivated(TSkinManage& M, HWND Wnd) {
    if (M.state == 0) M.state = 1;
    M.AddForm(Wnd);
}

}  // namespace
}  // namespace skinmgr

// --- Hooks ---------------------------------------------------------------------------

LRESULT SkinHookProc(int Code, WPARAM W, LPARAM L) {
    if (HookClosed) return CallNextHookEx(CBTHook, Code, W, L);
    TSkinManage* M = SkinManager;
    if (Code >= 0 && M && M->state != 4) {
        HWND Wnd = reinterpret_cast<HWND>(W);
        switch (Code) {
            case HCBT_CREATEWND: {
                std::u16string Class;
                const CREATESTRUCTW* Cs = skinmgr::CreatingWindow(*M, Wnd, L, Class);
                if (!Cs) break;
                if (!(DWORD(Cs->style) & WS_CHILD) && Class == u"#32768" && !M->mmgr) M->AddPopupMenu(Wnd);
                if (Cs->dwExStyle & WS_EX_MDICHILD) M->AddForm(Wnd);
                break;
            }
            case HCBT_DESTROYWND:
                M->DeletePopupMenu(Wnd);
                break;
            case HCBT_ACTIVATE:
                skinmgr::WindowActivated(*M, Wnd);
                break;
            default:
                break;
        }
    }
    return CallNextHookEx(CBTHook, Code, W, L);
}

// The hook of an extra thread. A scroll bar created under a skinned window
// is skinned as the main hook does it, and its creation always goes on.
LRESULT ThreadHookProc(int Code, WPARAM W, LPARAM L) {
    TSkinManage* M = SkinManager;
    const HHOOK Next = M ? skinmgr::ThreadHookOf(*M) : nullptr;
    if (Code >= 0 && M && M->state != 4) {
        HWND Wnd = reinterpret_cast<HWND>(W);
        switch (Code) {
            case HCBT_CREATEWND: {
                std::u16string Class;
                if (!skinmgr::CreatingWindow(*M, Wnd, L, Class)) break;
                if (Class == u"#32768") M->AddPopupMenu(Wnd);
                break;
            }
            case HCBT_DESTROYWND:
                M->DeletePopupMenu(Wnd);
                M->DeleteForm(Wnd);
                break;
            case HCBT_ACTIVATE:
                skinmgr::WindowActivated(*M, Wnd);
                break;
            default:
                break;
        }
    }
    return Next ? CallNextHookEx(Next, Code, W, L) : 0;
}

// --- Unit start and end --------------------------------------------------------------

void InitSkinManagerUnit() {
    static std::once_flag Once;
    std::call_once(Once, [] {
        const DWORD V = GetVersion();
        IsNT = (V & 0x80000000u) == 0;
        NotVersion6 = (V & 0xFF) != 6;
        skinmgr::InitControlAtom();
        HookClosed = false;
    });
}

void FreeSkinManager() {
    TSkinManage* M = SkinManager;
    SkinManager = nullptr;
    delete M;
}

void StartSkinning() {
    InitSkinManagerUnit();
    StartSkinDraw();
    InitSkinComponentUnit();
    // Started again after a shutdown: the look-ups are made anew.
    if (!User32Lib) ReloadSkinUser32();
}

void ShutdownSkinning() {
    FreeSkinUser32();
    StopSkinDraw();
    FreeSkinManager();
}

// --- The manager ----------------------------------------------------------------------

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
        Flist = new std::vector<TSkinRef<TWndSkinForm>>;
        Mlist = new std::vector<TSkinRef<TWndSkinPopMenu>>;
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
        if (!Flist->empty() || !sublist->empty()) DeleteAllForms();
        delete Flist;
        // Menu skinners give their windows back before they go.
        for (const TSkinRef<TWndSkinPopMenu>& R : std::vector<TSkinRef<TWndSkinPopMenu>>(*Mlist))
            if (TWndSkinPopMenu* P = R.Get()) P->Release();
        delete Mlist;
        delete Dlist;
        for (TSkinManage* S : std::vector<TSkinManage*>(*sublist)) S->AssignData(nullptr);
        delete sublist;
    } else {
        if (mmgr) mmgr->DeleteSub(this);
        if (Flist) DeleteAllForms();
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
            // Nothing else refers to the entry: it goes with its removal.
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
    if (Dlist) {
        auto It = std::find(Dlist->begin(), Dlist->end(), adata);
        if (It != Dlist->end()) Dlist->erase(It);
        if (std::find(Dlist->begin(), Dlist->end(), adata) != Dlist->end()) return;
    }
    if (MainData == adata) MainData = nullptr;
    if (UpdateData == adata) UpdateData = nullptr;
}

// --- Form skinners --------------------------------------------------------------------

vcl::TWinControl* TSkinManage::FindTForm(HWND hwnd) const {
    if (!hwnd || !IsWindow(hwnd)) return nullptr;
    vcl::TScreen* S = vcl::Screen();
    for (int I = 0; I < S->FormCount(); ++I) {
        vcl::TCustomForm* F = S->Forms(I);
        if (F && F->HandleAllocated() && F->Handle() == hwnd) return F;
    }
    return static_cast<vcl::TWinControl*>(GetPropW(hwnd, MAKEINTATOM(SkinAtom)));
}

TWndSkinForm* TSkinManage::FindForm(HWND hwnd) const {
    if (!Flist || !hwnd) return nullptr;
    for (const TSkinRef<TWndSkinForm>& R : *Flist)
        if (TWndSkinForm* F = R.Get(); F && F->Hwnd == hwnd) return F;
    return nullptr;
}

std::vector<TSkinRef<TWndSkinForm>> TSkinManage::Forms() const {
    return Flist ? *Flist : std::vector<TSkinRef<TWndSkinForm>>{};
}

bool TSkinManage::CanSkin(HWND hwnd, const std::u16string& aclass) {
    if (!MainData) return true;
    bool Result = true;
    const std::u16string Low = skinmgr::Lower(aclass);
    if (!MainData->Options().Contains(xoPreview) && skinmgr::Contains(Low, u"preview")) Result = false;
    if (aclass == u"#32770" && (GetWindowLongPtrW(hwnd, GWL_STYLE) & DS_SETFOREGROUND)) Result = false;
    if (Low == u"tpopupdbtreeview") Result = false;
    MainData->DoFormSkin(hwnd, aclass, Result);
    return Result;
}

TSkinData* TSkinManage::FindSkinData(HWND hwnd) {
    if (!Dlist || Dlist->empty()) return nullptr;
    TSkinData* Found = nullptr;
    for (TSkinData* D : *Dlist) {
        if (D->SkinFormtype() != sfOnlyThisForm) continue;
        auto* Owner = dynamic_cast<vcl::TWinControl*>(D->Owner());
        if (Owner && Owner->HandleAllocated() && Owner->Handle() == hwnd) Found = D;
    }
    if (Found) return Found;
    const std::u16string Low = skinmgr::Lower(GetClassNameString(hwnd));
    if (Low == u"tmessageform" || Low == u"#32770") {
        for (TSkinData* D : *Dlist)
            if (D->SkinFormtype() == sfDialog) Found = D;
        if (Found) return Found;
    }
    for (TSkinData* D : *Dlist)
        if (D->SkinFormtype() == sfMainform) Found = D;
    return Found ? Found : Dlist->front();
}

bool TSkinManage::AddForm(HWND aHwnd) {
    if (!active) return false;
    PurgeForms();
    if (!aHwnd || !IsWindow(aHwnd) || !Flist) return false;
    if (std::find(FAdding.begin(), FAdding.end(), aHwnd) != FAdding.end()) return false;
    // The window's answer may do anything, close itself included.
    if (SendMessageW(aHwnd, SM_SKINQUERY, 0, 0) == 1) return false;
    if (!IsWindow(aHwnd) || !active || !Flist || FindForm(aHwnd)) return false;
    vcl::TWinControl* f = FindTForm(aHwnd);
    if (!skinchildform && skinmgr::IsChildWindow(aHwnd)) return false;
    const std::u16string Class = GetClassNameString(aHwnd);
    if (!f && reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(aHwnd, GWL_HINSTANCE)) != SkinInstance &&
        Class != u"#32770")
        return false;
    RECT R{};
    GetWindowRect(aHwnd, &R);
    const int64_t Area = int64_t(R.right - R.left) * int64_t(R.bottom - R.top);
    if (Area == 0 && !(GetWindowLongPtrW(aHwnd, GWL_EXSTYLE) & WS_EX_MDICHILD)) return false;
    // 99 never skins a form, whatever number the skin disables controls by.
    if (f && f->Tag() == 99) return false;
    if (skinmgr::Contains(Class, u"TcxPopupEditPopupWindow") || skinmgr::Contains(Class, u"TTERenderWindow") ||
        Class == u"TApplication")
        return false;
    if (!CanSkin(aHwnd, Class)) return false;
    TSkinData* D = FindSkinData(aHwnd);
    if (!D || D->Empty) return false;

    auto* Form = dynamic_cast<vcl::TForm*>(f);
    auto* F = new TWndSkinForm(Form);
    skinmgr::FormWatch().Watch(F);
    const TSkinRef<TWndSkinForm> Ref(F);
    F->Hwnd = aHwnd;
    F->mode = mode;
    F->formclass = Class;
    FAdding.push_back(aHwnd);
    if (Form)
        F->InitTform(D, Form);
    else
        F->InitDlg(D);
    FAdding.erase(std::find(FAdding.begin(), FAdding.end(), aHwnd));
    // The set-up may have ended the window, or the form with its skinner.
    if (!Ref.Get()) return false;
    if (!IsWindow(aHwnd) || !Flist || state == 4) {
        delete F;
        return false;
    }
    Flist->push_back(Ref);
    PostMessageW(aHwnd, SM_SKINSTART, 0, 1000);
    return true;
}

void TSkinManage::Attach(TWndSkinForm* F) {
    if (!F || !Flist) return;
    skinmgr::FormWatch().Watch(F);
    Flist->push_back(TSkinRef<TWndSkinForm>(F));
}

void TSkinManage::AddTForm(vcl::TCustomForm* f) {
    if (!f || !f->Visible() || !f->HandleAllocated()) return;
    HWND H = f->Handle();
    if (GetWindowLongPtrW(H, GWL_STYLE) & WS_CHILD) return;
    AddForm(H);
}

void TSkinManage::Unlist(const TSkinRef<TWndSkinForm>& R) {
    if (!Flist) return;
    auto It = std::find(Flist->begin(), Flist->end(), R);
    if (It != Flist->end()) Flist->erase(It);
}

void TSkinManage::FreeForm(const TSkinRef<TWndSkinForm>& R) {
    Unlist(R);
    delete R.Get();
}

bool TSkinManage::DeleteForm(HWND aHwnd) {
    if (state == 4) return false;
    TWndSkinForm* F = FindForm(aHwnd);
    if (!F || !F->FForm) return false;
    const TSkinRef<TWndSkinForm> R(F);
    F->Skinstate = 4;
    F->UnSubclass();
    FreeForm(R);
    return true;
}

void TSkinManage::DeleteForm2(HWND aHwnd) {
    if (state == 4 || !Flist) return;
    for (auto It = Flist->begin(); It != Flist->end(); ++It)
        if (TWndSkinForm* F = It->Get(); F && F->Hwnd == aHwnd) {
            Flist->erase(It);
            return;
        }
}

void TSkinManage::DeleteForm3() {
    if (state == 4) return;
    for (const TSkinRef<TWndSkinForm>& R : Forms())
        if (TWndSkinForm* F = R.Get(); F && F->Skinstate == 6) FreeForm(R);
}

void TSkinManage::PurgeForms() {
    if (state == 4 || !Flist) return;
    for (size_t I = Flist->size(); I-- > 0;) {
        if (I >= Flist->size()) continue;
        const TSkinRef<TWndSkinForm> R = (*Flist)[I];
        TWndSkinForm* F = R.Get();
        if (!F)
            Flist->erase(Flist->begin() + ptrdiff_t(I));
        else if (F->Skinstate == 6 && F->mode == mode)
            FreeForm(R);
    }
}

void TSkinManage::DeleteAllForms() {
    if (!Flist) return;
    const std::vector<TSkinRef<TWndSkinForm>> All = *Flist;
    for (size_t I = All.size(); I-- > 0;) {
        TWndSkinForm* F = All[I].Get();
        if (!F || F->mode != mode) continue;
        Unlist(All[I]);
        F->UnSubclass3();
        delete All[I].Get();
    }
}

// --- Popup-menu skinners -----------------------------------------------------------------

TWndSkinPopMenu* TSkinManage::FindMenuSkinner(HWND hwnd) const {
    if (!Mlist || !hwnd) return nullptr;
    for (const TSkinRef<TWndSkinPopMenu>& R : *Mlist)
        if (TWndSkinPopMenu* P = R.Get(); P && P->hwnd == hwnd) return P;
    return nullptr;
}

void TSkinManage::AddPopupMenu(HWND hwnd) {
    if (!active || !Mlist || !hwnd) return;
    if (SendMessageW(hwnd, SM_SKINQUERY, 0, 0) == 1) return;
    if (!IsWindow(hwnd) || !Mlist || FindMenuSkinner(hwnd)) return;
    TSkinData* D = FindSkinData(hwnd);
    if (!D || D->Empty) return;
    const TSkinControlTypes Kinds = D->SkinControls();
    switch (menutype) {
        case 0:
            if (!Kinds.Contains(xcPopupMenu)) return;
            break;
        case 1:
            if (!Kinds.Contains(xcMainMenu) && !Kinds.Contains(xcMenuItem)) return;
            break;
        case 2:
            if (!Kinds.Contains(xcSystemMenu)) return;
            break;
        default:
            break;
    }
    auto* P = new TWndSkinPopMenu;
    P->InitSkin(hwnd, D, nullptr);
    Mlist->push_back(TSkinRef<TWndSkinPopMenu>(P));
    if (menuactive) P->ownerdraw = true;
}

void TSkinManage::DeletePopupMenu(HWND hwnd) {
    if (!Mlist) return;
    // Dead entries go first; then the window's skinner leaves the list
    // before it is freed.
    std::erase_if(*Mlist, [](const TSkinRef<TWndSkinPopMenu>& R) { return !R.Get(); });
    for (auto It = Mlist->begin(); It != Mlist->end(); ++It)
        if (TWndSkinPopMenu* P = It->Get(); P && P->hwnd == hwnd) {
            Mlist->erase(It);
            P->Release();
            break;
        }
    if (Mlist && Mlist->empty()) {
        menuactive = false;
        menutype = 0;
    }
}

void TSkinManage::SetPopMenu() {
    if (!Mlist) return;
    for (const TSkinRef<TWndSkinPopMenu>& R : *Mlist)
        if (TWndSkinPopMenu* P = R.Get()) P->ownerdraw = true;
}

void TSkinManage::SetHMenu(HMENU amenu) {
    if (!Mlist) return;
    for (size_t I = Mlist->size(); I-- > 0;)
        if (TWndSkinPopMenu* P = (*Mlist)[I].Get(); P && !P->hmenu) {
            P->hmenu = amenu;
            return;
        }
}

TBitmap* TSkinManage::GetMenuBg(HMENU amenu) const {
    if (!Mlist || !amenu) return nullptr;
    for (const TSkinRef<TWndSkinPopMenu>& R : *Mlist)
        if (TWndSkinPopMenu* P = R.Get(); P && P->hmenu == amenu) return P->MenuBg.get();
    return nullptr;
}

void TSkinManage::FindPopupMenu(HMENU amenu) {
    if (!amenu) return;
    // Popup menus are owned by forms or by the application; the walk is
    // bounded, however many components there are.
    int Budget = 100000;
    vcl::TScreen* S = vcl::Screen();
    for (int I = 0; I < S->FormCount(); ++I)
        if (skinmgr::FindPopupIn(S->Forms(I), amenu, Budget)) {
            menuactive = true;
            return;
        }
    if (skinmgr::FindPopupIn(vcl::Application(), amenu, Budget)) menuactive = true;
}

void TSkinManage::UpdateSkinMenu(HMENU) {}

// --- MDI services -----------------------------------------------------------------------

namespace skinmgr {
namespace {

// MDI children follow a maximised or restored child: maximised ones lose
// their region, restored ones get it back.
void ApplyMDIMax(TSkinManage& M, bool b) {
    for (const TSkinRef<TWndSkinForm>& R : M.Forms()) {
        TWndSkinForm* F = R.Get();
        if (!F || F->FormStyle != sfsMDIChild) continue;
        if (b) {
            if (F->crop) F->Uncropwindow();
        } else if (F->Windowstate != swsMin) {
            F->Windowstate = swsNormal;
            F->Cropwindow();
            if ((F = R.Get()) && !F->crop) F->Refresh();
        }
    }
    MDIChildrenChanged();
}

}  // namespace
}  // namespace skinmgr

void TSkinManage::SetMDIMax(bool b) {
    if (b == MDIMax) return;
    MDIMax = b;
    // Children that keep their own border need nothing.
    if (MainData && MainData->Options().Contains(xoMDIChildBorder)) return;
    skinmgr::ApplyMDIMax(*this, b);
}

void TSkinManage::SetMDIMax2(bool b) {
    if (b == MDIMax) return;
    MDIMax = b;
    skinmgr::ApplyMDIMax(*this, b);
}

void TSkinManage::SetCaption(bool) {
    for (const TSkinRef<TWndSkinForm>& R : Forms())
        if (TWndSkinForm* F = R.Get(); F && F->FormStyle == sfsMDIChild && IsWindow(F->Hwnd))
            SetWindowLongPtrW(F->Hwnd, GWL_STYLE, GetWindowLongPtrW(F->Hwnd, GWL_STYLE) | WS_CAPTION);
}

int TSkinManage::GetMDIChildNum() const {
    int N = 0;
    if (Flist)
        for (const TSkinRef<TWndSkinForm>& R : *Flist)
            if (TWndSkinForm* F = R.Get(); F && F->FormStyle == sfsMDIChild) ++N;
    return N;
}

// --- Actions ------------------------------------------------------------------------------

void TSkinManage::SetAction(int acode, int Interval) {
    action = acode;
    Timer->SetInterval(Interval);
    // The component the action is for may go before it runs.
    if (UpdateData) FWatch->Watch(UpdateData);
    if (state != 0) {
        if (mode == 0 && sublist)
            for (TSkinManage* S : std::vector<TSkinManage*>(*sublist)) {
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
    const auto Uses = [D](TWndSkinForm* F) { return F && F->fsd == D; };
    // Unskinned, repainted the system's way, out of the list, freed.
    const auto Unskin = [this](const TSkinRef<TWndSkinForm>& R) {
        if (TWndSkinForm* F = R.Get()) F->UnSubclass();
        if (TWndSkinForm* F = R.Get()) F->RePaint(F->Hwnd);
        FreeForm(R);
    };
    vcl::TScreen* S = vcl::Screen();
    if (OnlyThis) {
        switch (action) {
            case 1:
                active = true;
                if (skinchildform)
                    for (int I = S->FormCount(); I-- > 0;)
                        if (I < S->FormCount() && S->Forms(I) == D->Owner()) {
                            AddTForm(S->Forms(I));
                            break;
                        }
                break;
            case 2: {
                active = false;
                PurgeForms();
                const auto All = Forms();
                for (size_t I = All.size(); I-- > 0;)
                    if (Uses(All[I].Get())) {
                        Unskin(All[I]);
                        break;
                    }
                break;
            }
            case 3:
                PurgeForms();
                for (const TSkinRef<TWndSkinForm>& R : Forms())
                    if (Uses(R.Get())) {
                        if (TWndSkinForm* F = R.Get()) F->DeleteSysbtn();
                        if (TWndSkinForm* F = R.Get()) F->InitSkinData();
                        if (TWndSkinForm* F = R.Get()) F->SkinChange();
                        break;
                    }
                break;
            case 6:
                DeleteForm3();
                break;
            default:
                break;
        }
    } else {
        switch (action) {
            case 1:
                active = true;
                WMSetDraw = false;
                skinchildform = true;
                PurgeForms();
                for (int I = S->FormCount(); I-- > 0;)
                    if (I < S->FormCount()) AddTForm(S->Forms(I));
                skinchildform = false;
                if (mode == 0 && sublist)
                    for (TSkinManage* Sub : std::vector<TSkinManage*>(*sublist)) {
                        Sub->UpdateData = D;
                        Sub->active = true;
                        Sub->SetAction(1, 300);
                    }
                break;
            case 2:
                active = false;
                PurgeForms();
                for (const TSkinRef<TWndSkinForm>& R : Forms()) Unskin(R);
                if (mode == 0 && sublist)
                    for (TSkinManage* Sub : *sublist) Sub->active = false;
                break;
            case 3: {
                PurgeForms();
                const auto All = Forms();
                for (const TSkinRef<TWndSkinForm>& R : All)
                    if (Uses(R.Get())) {
                        if (TWndSkinForm* F = R.Get()) F->DeleteSysbtn();
                        if (TWndSkinForm* F = R.Get()) F->InitSkinData();
                    }
                for (const TSkinRef<TWndSkinForm>& R : All)
                    if (TWndSkinForm* F = R.Get(); Uses(F)) F->SkinChange();
                break;
            }
            case 6:
                DeleteForm3();
                break;
            case 7: {
                const HWND W = lpara;
                if (TWndSkinForm* F = FindForm(W)) {
                    const TSkinRef<TWndSkinForm> R(F);
                    F->UnSubclass();
                    if ((F = R.Get())) F->Skinstate = 6;
                }
                PurgeForms();
                AddForm(W);
                return;
            }
            default:
                break;
        }
    }
    // The listeners hear of the action unless the component went meanwhile.
    const bool Alive = UpdateData == D || (Dlist && std::find(Dlist->begin(), Dlist->end(), D) != Dlist->end());
    if (Alive) D->DoSkinChanged();
    UpdateData = nullptr;
}

void TSkinManage::DeleteSysbtn() {
    if (!UpdateData) return;
    for (const TSkinRef<TWndSkinForm>& R : Forms())
        if (TWndSkinForm* F = R.Get(); F && F->fsd == UpdateData) F->DeleteSysbtn();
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
        // In one program the hook is the main manager's, which removes it
        // itself: a secondary manager has none of its own to remove.
    }
}

void TSkinManage::DeleteSub(TSkinManage* p) {
    if (sublist) std::erase(*sublist, p);
}

bool TSkinManage::initsb(HWND) { return false; }
bool TSkinManage::Uninitsb(HWND) { return false; }

}  // namespace velmo
