// What the menu sources share: the menu objects, their registry and the
// limits the calls keep to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/Menus.h"

namespace velmo::menuimpl {

inline constexpr size_t kMaxMenus = 1u << 16;
inline constexpr size_t kMaxItems = 4096;   // items of one menu
inline constexpr size_t kMaxItemText = 4096;    // units of an item's text
inline constexpr int kMaxDepth = 32;        // submenu nesting followed by searches and tracking
inline constexpr int kFrame = 3;            // a popup's frame on each side
inline constexpr int kSeparatorHeight = 8;
inline constexpr int kBarPadding = 8;       // each side of a bar item's text

struct TMenuItem {
    UINT Type = MFT_STRING;
    UINT State = 0;
    UINT Id = 0;
    HMENU Sub = nullptr;
    ULONG_PTR Data = 0;
    std::u16string Text;
    HBITMAP Checked = nullptr;
    HBITMAP Unchecked = nullptr;
    HBITMAP Bitmap = nullptr;
    RECT Rect;  // last layout: popup client or bar window coordinates
};

struct TMenu {
    bool System = false;
    std::vector<TMenuItem> Items;
    POINT Origin;  // screen position of the item rectangles' origin
    bool Laid = false;
};

struct TRegistry {
    std::unordered_map<uintptr_t, std::shared_ptr<TMenu>> ByHandle;
    uintptr_t Next = 0x004D0000;
    std::unordered_map<HWND, HMENU> SystemMenus;
};

inline TRegistry& Registry() {
    static auto* R = new TRegistry;
    return *R;
}

inline TMenu* FindMenu(HMENU H) {
    auto& M = Registry().ByHandle;
    auto It = M.find(uintptr_t(H));
    return It == M.end() ? nullptr : It->second.get();
}

inline bool BadMenu() {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return false;
}

}  // namespace velmo::menuimpl
