// The popup-menu skinner: one per menu window ("#32768") the manager
// accepts. It takes over the window's procedure and paints the menu's frame
// and background from the skin's menu background image; the items are
// drawn by the system, or by the form skinner when the menu is owner-drawn
// (it borrows the background through the manager).
#pragma once

#include <memory>

#include "platform/gdi/Bitmap.h"
#include "platform/ui/Window.h"

namespace velmo {

class TSkinData;

class TWndSkinPopMenu {
public:
    TWndSkinPopMenu();
    ~TWndSkinPopMenu();
    TWndSkinPopMenu(const TWndSkinPopMenu&) = delete;
    TWndSkinPopMenu& operator=(const TWndSkinPopMenu&) = delete;

    // Takes over ahwnd's procedure; afsd is the skin, amenu the menu shown
    // (0 until the form skinner names it).
    void InitSkin(HWND ahwnd, TSkinData* afsd, HMENU amenu);
    // Gives the window its procedure back and drops the background.
    void UnSubClass();
    // Frees the skinner now, or, while one of its own messages is still
    // being handled, as soon as the outermost one returns.
    void Release();
    bool Subclassed() const { return FObjectInst != nullptr; }

    LRESULT CallDefault(UINT Msg, WPARAM W, LPARAM L);
    LRESULT MenuWndProc(UINT Msg, WPARAM W, LPARAM L);

    WNDPROC FPrevWndProc = nullptr;
    WNDPROC FObjectInst = nullptr;
    bool done = false;
    HWND hwnd = nullptr;
    TSkinData* fsd = nullptr;
    int SelIndex = -1;
    // The background at the window's current size (empty until painted).
    std::unique_ptr<TBitmap> MenuBg;
    HMENU hmenu = nullptr;
    bool crop = false;
    HRGN clientRgn = nullptr;
    bool ownerdraw = false;

private:
    LRESULT WMEraseBkgnd(UINT Msg, WPARAM W, LPARAM L);
    LRESULT WMNCPaint(UINT Msg, WPARAM W, LPARAM L);
    LRESULT WMPrint(UINT Msg, WPARAM W, LPARAM L);
    // Builds MenuBg at the window's size; false (MenuBg untouched) when the
    // skin has no usable menu background.
    bool BuildBackground();
    // The skin has a menu background image to paint.
    bool HasBackground() const;
    int FDepth = 0;
    bool FFreePending = false;
};

}  // namespace velmo
