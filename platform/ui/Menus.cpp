// Menu objects and the calls that make, change and read them; layout,
// painting, tracking and the system menu are in MenuTracking.cpp.
#include "platform/ui/Menus.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "platform/fonts/DCText.h"
#include "platform/ui/MenusInternal.h"
#include "platform/ui/WindowInternal.h"

namespace velmo {

using namespace ui;
using namespace menuimpl;

char16_t FoldMnemonic(char16_t C) { return C >= u'A' && C <= u'Z' ? char16_t(C + 32) : C; }

char16_t MnemonicOf(std::u16string_view Caption) {
    for (size_t I = 0; I + 1 < Caption.size(); ++I) {
        if (Caption[I] != u'&') continue;
        if (Caption[I + 1] == u'&') {
            ++I;
            continue;
        }
        return FoldMnemonic(Caption[I + 1]);
    }
    return 0;
}

namespace {

HMENU NewMenu() {
    TRegistry& R = Registry();
    if (R.ByHandle.size() >= kMaxMenus) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    R.Next += 0x10;
    R.ByHandle[R.Next] = std::make_shared<TMenu>();
    return reinterpret_cast<HMENU>(R.Next);
}

std::u16string Bounded(LPCWSTR S) {
    if (!S) return {};
    size_t N = 0;
    while (N < kMaxItemText && S[N]) ++N;
    return std::u16string(S, N);
}

// A greyed item is disabled as well.
UINT NormalState(UINT S) {
    S &= MFS_GRAYED | MFS_CHECKED | MFS_HILITE | MFS_DEFAULT;
    if (S & MF_GRAYED) S |= MF_DISABLED;
    return S;
}

// Whether Target is Start or lies below it through submenus.
bool Reaches(HMENU Start, HMENU Target, std::unordered_set<uintptr_t>& Seen, int Depth) {
    if (Start == Target) return true;
    TMenu* M = FindMenu(Start);
    if (!M || Depth > kMaxDepth || !Seen.insert(uintptr_t(Start)).second) return false;
    for (const TMenuItem& It : M->Items)
        if (It.Sub && Reaches(It.Sub, Target, Seen, Depth + 1)) return true;
    return false;
}

// A submenu that would contain its own parent is refused, so walks over
// submenus always end.
bool AcceptableSub(HMENU Parent, HMENU Sub) {
    if (!Sub) return true;
    if (!FindMenu(Sub)) return false;
    std::unordered_set<uintptr_t> Seen;
    return !Reaches(Sub, Parent, Seen, 0);
}

struct TRef {
    HMENU Menu = nullptr;
    size_t Index = 0;
};

bool FindCommand(HMENU H, UINT Id, TRef& Out, std::unordered_set<uintptr_t>& Seen, int Depth) {
    TMenu* M = FindMenu(H);
    if (!M || Depth > kMaxDepth || !Seen.insert(uintptr_t(H)).second) return false;
    for (size_t I = 0; I < M->Items.size(); ++I) {
        const TMenuItem& It = M->Items[I];
        if (It.Sub) {
            if (FindCommand(It.Sub, Id, Out, Seen, Depth + 1)) return true;
        } else if (It.Id == Id) {
            Out = {H, I};
            return true;
        }
    }
    // A submenu item answers to its own identifier when nothing below does.
    for (size_t I = 0; I < M->Items.size(); ++I)
        if (M->Items[I].Sub && M->Items[I].Id == Id) {
            Out = {H, I};
            return true;
        }
    return false;
}

bool Locate(HMENU H, UINT Item, bool ByPosition, TRef& Out) {
    TMenu* M = FindMenu(H);
    if (!M) return BadMenu();
    if (ByPosition) {
        if (Item >= M->Items.size()) return false;
        Out = {H, Item};
        return true;
    }
    std::unordered_set<uintptr_t> Seen;
    return FindCommand(H, Item, Out, Seen, 0);
}

TMenuItem* ItemOf(const TRef& R) {
    TMenu* M = FindMenu(R.Menu);
    return M && R.Index < M->Items.size() ? &M->Items[R.Index] : nullptr;
}

bool ItemFromFlags(HMENU Menu, UINT Flags, UINT_PTR IdOrSub, LPCWSTR NewItem, TMenuItem& It) {
    It.Type = Flags & (MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR | MF_MENUBREAK | MF_MENUBARBREAK | MF_RIGHTJUSTIFY);
    It.State = NormalState(Flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT));
    It.Id = UINT(IdOrSub);
    if (Flags & MF_POPUP) {
        HMENU Sub = reinterpret_cast<HMENU>(IdOrSub);
        if (!FindMenu(Sub) || !AcceptableSub(Menu, Sub)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        It.Sub = Sub;
    }
    if (Flags & MF_OWNERDRAW)
        It.Data = ULONG_PTR(NewItem);
    else if (Flags & MF_BITMAP)
        It.Bitmap = reinterpret_cast<HBITMAP>(const_cast<char16_t*>(NewItem));
    else if (!(Flags & MF_SEPARATOR))
        It.Text = Bounded(NewItem);
    return true;
}

bool ApplyInfo(HMENU Menu, TMenuItem& It, const MENUITEMINFOW& I) {
    if ((I.fMask & MIIM_SUBMENU) && !AcceptableSub(Menu, I.hSubMenu)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (I.fMask & MIIM_FTYPE) It.Type = I.fType;
    if (I.fMask & MIIM_TYPE) {
        It.Type = I.fType;
        if (I.fType & MFT_BITMAP)
            It.Bitmap = reinterpret_cast<HBITMAP>(I.dwTypeData);
        else if (!(I.fType & (MFT_SEPARATOR | MFT_OWNERDRAW)))
            It.Text = Bounded(I.dwTypeData);
    }
    if (I.fMask & MIIM_STRING) It.Text = Bounded(I.dwTypeData);
    if (I.fMask & MIIM_STATE) It.State = NormalState(I.fState);
    if (I.fMask & MIIM_ID) It.Id = I.wID;
    if (I.fMask & MIIM_SUBMENU) It.Sub = I.hSubMenu;
    if (I.fMask & MIIM_DATA) It.Data = I.dwItemData;
    if (I.fMask & MIIM_CHECKMARKS) {
        It.Checked = I.hbmpChecked;
        It.Unchecked = I.hbmpUnchecked;
    }
    if (I.fMask & MIIM_BITMAP) It.Bitmap = I.hbmpItem;
    return true;
}

bool InsertAt(HMENU Menu, TMenuItem It, UINT Item, bool ByPosition) {
    TMenu* M = FindMenu(Menu);
    if (!M) return BadMenu();
    size_t At = M->Items.size();
    HMENU Into = Menu;
    if (ByPosition) {
        At = std::min<size_t>(Item, M->Items.size());
    } else if (Item != 0xFFFFFFFFu) {
        TRef R;
        if (!Locate(Menu, Item, false, R)) return false;
        Into = R.Menu;
        At = R.Index;
    }
    TMenu* Target = FindMenu(Into);
    if (Into != Menu && It.Sub && !AcceptableSub(Into, It.Sub)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (Target->Items.size() >= kMaxItems) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    Target->Items.insert(Target->Items.begin() + std::ptrdiff_t(At), std::move(It));
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------

HMENU CreateMenu() { return NewMenu(); }
HMENU CreatePopupMenu() { return NewMenu(); }

BOOL DestroyMenu(HMENU Menu) {
    if (!FindMenu(Menu)) return BadMenu();
    // Submenus go with their menu; the walk visits each menu once.
    std::vector<HMENU> Order{Menu};
    std::unordered_set<uintptr_t> Seen{uintptr_t(Menu)};
    for (size_t I = 0; I < Order.size(); ++I) {
        TMenu* M = FindMenu(Order[I]);
        if (!M) continue;
        for (const TMenuItem& It : M->Items)
            if (It.Sub && FindMenu(It.Sub) && Seen.insert(uintptr_t(It.Sub)).second) Order.push_back(It.Sub);
    }
    for (HMENU H : Order) Registry().ByHandle.erase(uintptr_t(H));
    return TRUE;
}

BOOL IsMenu(HMENU Menu) { return FindMenu(Menu) ? TRUE : FALSE; }

BOOL InsertMenuW(HMENU Menu, UINT Position, UINT Flags, UINT_PTR IdOrSub, LPCWSTR NewItem) {
    if (!FindMenu(Menu)) return BadMenu();
    TMenuItem It;
    if (!ItemFromFlags(Menu, Flags, IdOrSub, NewItem, It)) return FALSE;
    bool ByPosition = Flags & MF_BYPOSITION;
    return InsertAt(Menu, std::move(It), ByPosition && Position == 0xFFFFFFFFu ? UINT(-1) : Position,
                    ByPosition)
               ? TRUE
               : FALSE;
}

BOOL AppendMenuW(HMENU Menu, UINT Flags, UINT_PTR IdOrSub, LPCWSTR NewItem) {
    return InsertMenuW(Menu, 0xFFFFFFFFu, (Flags & ~MF_BYPOSITION) | MF_BYPOSITION, IdOrSub, NewItem);
}

BOOL InsertMenuItemW(HMENU Menu, UINT Item, BOOL ByPosition, const MENUITEMINFOW* Info) {
    if (!FindMenu(Menu)) return BadMenu();
    if (!Info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    TMenuItem It;
    if (!ApplyInfo(Menu, It, *Info)) return FALSE;
    return InsertAt(Menu, std::move(It), Item, ByPosition != FALSE) ? TRUE : FALSE;
}

BOOL SetMenuItemInfoW(HMENU Menu, UINT Item, BOOL ByPosition, const MENUITEMINFOW* Info) {
    TRef R;
    if (!Info || !Locate(Menu, Item, ByPosition != FALSE, R)) return FALSE;
    TMenuItem Copy = *ItemOf(R);
    if (!ApplyInfo(R.Menu, Copy, *Info)) return FALSE;
    *ItemOf(R) = std::move(Copy);
    return TRUE;
}

BOOL GetMenuItemInfoW(HMENU Menu, UINT Item, BOOL ByPosition, MENUITEMINFOW* Info) {
    TRef R;
    if (!Info || !Locate(Menu, Item, ByPosition != FALSE, R)) return FALSE;
    const TMenuItem& It = *ItemOf(R);
    auto CopyText = [&](const std::u16string& Text) {
        if (!Info->dwTypeData || Info->cch == 0) {
            Info->cch = UINT(Text.size());
            return;
        }
        size_t N = std::min<size_t>(Text.size(), Info->cch - 1);
        std::copy_n(Text.data(), N, Info->dwTypeData);
        Info->dwTypeData[N] = 0;
        Info->cch = UINT(N);
    };
    if (Info->fMask & (MIIM_TYPE | MIIM_FTYPE)) Info->fType = It.Type;
    if (Info->fMask & MIIM_TYPE) {
        if (It.Type & MFT_BITMAP) {
            Info->dwTypeData = reinterpret_cast<LPWSTR>(It.Bitmap);
            Info->cch = 0;
        } else if (It.Type & (MFT_SEPARATOR | MFT_OWNERDRAW)) {
            Info->cch = 0;
        } else {
            CopyText(It.Text);
        }
    }
    if (Info->fMask & MIIM_STRING) CopyText(It.Text);
    if (Info->fMask & MIIM_STATE) Info->fState = It.State;
    if (Info->fMask & MIIM_ID) Info->wID = It.Id;
    if (Info->fMask & MIIM_SUBMENU) Info->hSubMenu = It.Sub;
    if (Info->fMask & MIIM_DATA) Info->dwItemData = It.Data;
    if (Info->fMask & MIIM_CHECKMARKS) {
        Info->hbmpChecked = It.Checked;
        Info->hbmpUnchecked = It.Unchecked;
    }
    if (Info->fMask & MIIM_BITMAP) Info->hbmpItem = It.Bitmap;
    return TRUE;
}

namespace {
BOOL Remove(HMENU Menu, UINT Position, UINT Flags, bool DestroySub) {
    TRef R;
    if (!Locate(Menu, Position, (Flags & MF_BYPOSITION) != 0, R)) return FALSE;
    TMenu* M = FindMenu(R.Menu);
    HMENU Sub = M->Items[R.Index].Sub;
    M->Items.erase(M->Items.begin() + std::ptrdiff_t(R.Index));
    if (DestroySub && Sub && FindMenu(Sub)) DestroyMenu(Sub);
    return TRUE;
}
}  // namespace

BOOL RemoveMenu(HMENU Menu, UINT Position, UINT Flags) { return Remove(Menu, Position, Flags, false); }
BOOL DeleteMenu(HMENU Menu, UINT Position, UINT Flags) { return Remove(Menu, Position, Flags, true); }

int GetMenuItemCount(HMENU Menu) {
    TMenu* M = FindMenu(Menu);
    if (!M) {
        BadMenu();
        return -1;
    }
    return int(M->Items.size());
}

UINT GetMenuItemID(HMENU Menu, int Pos) {
    TMenu* M = FindMenu(Menu);
    if (!M || Pos < 0 || size_t(Pos) >= M->Items.size() || M->Items[size_t(Pos)].Sub) return 0xFFFFFFFFu;
    return M->Items[size_t(Pos)].Id;
}

HMENU GetSubMenu(HMENU Menu, int Pos) {
    TMenu* M = FindMenu(Menu);
    if (!M || Pos < 0 || size_t(Pos) >= M->Items.size()) return nullptr;
    HMENU Sub = M->Items[size_t(Pos)].Sub;
    return FindMenu(Sub) ? Sub : nullptr;
}

UINT GetMenuState(HMENU Menu, UINT Item, UINT Flags) {
    TRef R;
    if (!Locate(Menu, Item, (Flags & MF_BYPOSITION) != 0, R)) return 0xFFFFFFFFu;
    const TMenuItem& It = *ItemOf(R);
    UINT S = It.Type | It.State;
    if (It.Sub) {
        // A submenu item: its item count in the high byte, its flags below.
        TMenu* Sub = FindMenu(It.Sub);
        S = (UINT(std::min<size_t>(Sub ? Sub->Items.size() : 0, 0xFF)) << 8) | ((S | MF_POPUP) & 0xFF);
    }
    return S;
}

int GetMenuStringW(HMENU Menu, UINT Item, LPWSTR Buffer, int Max, UINT Flags) {
    TRef R;
    if (!Locate(Menu, Item, (Flags & MF_BYPOSITION) != 0, R)) return 0;
    const std::u16string& Text = ItemOf(R)->Text;
    if (!Buffer) return int(Text.size());
    if (Max <= 0) return 0;
    size_t N = std::min<size_t>(Text.size(), size_t(Max) - 1);
    std::copy_n(Text.data(), N, Buffer);
    Buffer[N] = 0;
    return int(N);
}

DWORD CheckMenuItem(HMENU Menu, UINT Item, UINT Check) {
    TRef R;
    if (!Locate(Menu, Item, (Check & MF_BYPOSITION) != 0, R)) return 0xFFFFFFFFu;
    TMenuItem& It = *ItemOf(R);
    DWORD Old = It.State & MF_CHECKED;
    It.State = (It.State & ~MF_CHECKED) | (Check & MF_CHECKED);
    return Old;
}

BOOL EnableMenuItem(HMENU Menu, UINT Item, UINT Enable) {
    TRef R;
    if (!Locate(Menu, Item, (Enable & MF_BYPOSITION) != 0, R)) return -1;
    TMenuItem& It = *ItemOf(R);
    BOOL Old = BOOL(It.State & (MF_GRAYED | MF_DISABLED));
    It.State = NormalState((It.State & ~(MF_GRAYED | MF_DISABLED)) | (Enable & (MF_GRAYED | MF_DISABLED)));
    return Old;
}

HMENU GetMenu(HWND Wnd) {
    TWindow* W = Find(Wnd);
    return W && !(W->Style & WS_CHILD) ? W->Menu : nullptr;
}

BOOL SetMenu(HWND Wnd, HMENU Menu) {
    TWindow* W = Find(Wnd);
    if (!W || (W->Style & WS_CHILD)) return FALSE;
    if (Menu && !FindMenu(Menu)) return BadMenu();
    W->Menu = Menu;
    SetWindowPos(Wnd, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

}  // namespace velmo
