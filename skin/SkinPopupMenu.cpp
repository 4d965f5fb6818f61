#include "skin/SkinPopupMenu.h"

#include "platform/gdi/Canvas.h"
#include "platform/gdi/DC.h"
#include "skin/SkinData.h"
#include "skin/SkinDraw.h"
#include "skin/SkinManager.h"

namespace velmo {

namespace skinmenu {
namespace {

// The version value the painters go by: the one taken when the hook was
// installed, or the platform's own before that.
DWORD PaintVersion() { return WinVersion ? WinVersion : GetVersion(); }

// The NT family answers a version whose top bit is clear.
bool NTFamily() { return int32_t(skinmenu::PaintVersion()) >= 0; }

}  // namespace
}  // namespace skinmenu

TWndSkinPopMenu::TWndSkinPopMenu() { skinlive::Enter(this); }

TWndSkinPopMenu::~TWndSkinPopMenu() {
    skinlive::Leave(this);
    // A skinner freed while still subclassed gives its window back first,
    // so nothing is ever routed to a freed object.
    UnSubClass();
}

void TWndSkinPopMenu::InitSkin(HWND ahwnd, TSkinData* afsd, HMENU amenu) {
    if (FObjectInst) return;
    hwnd = ahwnd;
    fsd = afsd;
    hmenu = amenu;
    FObjectInst = MakeObjectInstance(
        [this](HWND, UINT Msg, WPARAM W, LPARAM L) { return MenuWndProc(Msg, W, L); });
    if (!FObjectInst) return;
    FPrevWndProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWL_WNDPROC));
    SetWindowLongPtrW(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(FObjectInst));
    ownerdraw = false;
}

void TWndSkinPopMenu::UnSubClass() {
    if (!FObjectInst) return;
    if (crop && clientRgn) DeleteObject(clientRgn);
    clientRgn = nullptr;
    crop = false;
    // The chain lets a saved procedure be put back even when another was
    // installed over ours since.
    if (IsWindow(hwnd)) SetWindowLongPtrW(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(FPrevWndProc));
    FreeObjectInstance(FObjectInst);
    FObjectInst = nullptr;
    MenuBg.reset();
}

void TWndSkinPopMenu::Release() {
    UnSubClass();
    if (FDepth > 0) {
        // One of our own messages is still running below: its frames use
        // this object until they return.
        FFreePending = true;
        skinlive::Leave(this);
        return;
    }
    delete this;
}

LRESULT TWndSkinPopMenu::CallDefault(UINT Msg, WPARAM W, LPARAM L) {
    return CallWindowProcW(FPrevWndProc, hwnd, Msg, W, L);
}

LRESULT TWndSkinPopMenu::MenuWndProc(UINT Msg, WPARAM W, LPARAM L) {
    // Asked before skinning: this window is already a menu skinner's.
    if (Msg == SM_SKINQUERY) return 1;
    ++FDepth;
    LRESULT R = 0;
    if (!SkinManager || !SkinManager->active) {
        R = CallDefault(Msg, W, L);
    } else {
        done = false;
        if (Msg == WM_DESTROY) UnSubClass();
        switch (Msg) {
            case WM_ERASEBKGND:
                R = skinmenu::NTFamily() ? WMEraseBkgnd(Msg, W, L) : 0;
                break;
            case WM_NCPAINT:
                R = WMNCPaint(Msg, W, L);
                break;
            case WM_PRINT:
                R = WMPrint(Msg, W, L);
                break;
            default:
                R = CallDefault(Msg, W, L);
                break;
        }
    }
    if (--FDepth == 0 && FFreePending) delete this;
    return R;
}

LRESULT TWndSkinPopMenu::WMEraseBkgnd(UINT Msg, WPARAM W, LPARAM L) {
    // With the background option the skinned paint covers the client, so
    // erasing does nothing; a skin without a background image paints
    // nothing there, so the system erases whatever the option says.
    if (!fsd || !fsd->Options().Contains(xoMenuBG) || !HasBackground()) CallDefault(Msg, W, L);
    return 1;
}

bool TWndSkinPopMenu::HasBackground() const {
    return fsd && !fsd->Empty && fsd->MenuitemBG && !fsd->MenuitemBG->Map.Empty();
}

bool TWndSkinPopMenu::BuildBackground() {
    if (!HasBackground()) return false;
    RECT Wr{};
    if (!GetWindowRect(hwnd, &Wr)) return false;
    const RECT Size{0, 0, Wr.right - Wr.left, Wr.bottom - Wr.top};
    if (Size.right <= 0 || Size.bottom <= 0) return false;
    TDataSkinObject& Bg = *fsd->MenuitemBG;
    MenuBg = BuildSkinBitmap(Size, Bg.Map, Bg.r, false, Bg.Tile == 1, 1, 1);
    return MenuBg != nullptr;
}

LRESULT TWndSkinPopMenu::WMNCPaint(UINT Msg, WPARAM W, LPARAM L) {
    // Only a paint of the whole frame is taken over.
    if (W != 1) return CallDefault(Msg, W, L);
    if (!BuildBackground()) return CallDefault(Msg, W, L);
    const DWORD V = skinmenu::PaintVersion();
    const int Major = int(V & 0xFF), Minor = int((V >> 8) & 0xFF);
    HDC Dc = skinmenu::NTFamily() && Major > 4 && Minor > 1
                 ? GetWindowDC(hwnd)
                 : GetDCEx(hwnd, reinterpret_cast<HRGN>(W), DCX_WINDOW | DCX_INTERSECTRGN | DCX_USESTYLE);
    if (!Dc) return 0;
    {
        TCanvasLock Lock(MenuBg->Canvas());
        BitBlt(Dc, 0, 0, MenuBg->Width(), MenuBg->Height(), MenuBg->Canvas().Handle(), 0, 0, SRCCOPY);
    }
    ReleaseDC(hwnd, Dc);
    done = true;
    return 0;
}

LRESULT TWndSkinPopMenu::WMPrint(UINT Msg, WPARAM W, LPARAM L) {
    HDC Dc = reinterpret_cast<HDC>(W);
    if (!Dc || !BuildBackground()) return CallDefault(Msg, W, L);
    {
        TCanvasLock Lock(MenuBg->Canvas());
        BitBlt(Dc, 0, 0, MenuBg->Width(), MenuBg->Height(), MenuBg->Canvas().Handle(), 0, 0, SRCCOPY);
    }
    // The items are drawn over the background, inside the frame.
    const int OldMode = SetBkMode(Dc, TRANSPARENT);
    HRGN Clip = CreateRectRgn(3, 3, MenuBg->Width() - 3, MenuBg->Height() - 3);
    SelectClipRgn(Dc, Clip);
    const LRESULT R = CallDefault(Msg, W, L);
    SelectClipRgn(Dc, nullptr);
    DeleteObject(Clip);
    SetBkMode(Dc, OldMode);
    return R;
}

}  // namespace velmo
