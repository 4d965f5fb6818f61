#include "skin/SkinEditCombo.h"

#include <algorithm>
#include <string>

#include "platform/gdi/DC.h"
#include "platform/ui/CommCtrlExtra.h"
#include "platform/ui/components/Graphics.h"
#include "skin/SkinComponent.h"
#include "skin/SkinDraw.h"
#include "skin/SkinForm.h"
#include "skin/SkinScrollBars.h"
#include "skin/SkinTrackSpin.h"

namespace velmo {

namespace skinedit_detail {
namespace {

constexpr UINT WM_SKINPAINTCLIENT = 0xBC4A;

TColor Face(const TSkinData* Skin) { return Skin ? TColor(Skin->Colors[3]) : vcl::clBtnFace; }
TColor Shadow(const TSkinData* Skin) { return Skin ? TColor(Skin->Colors[7]) : vcl::clBtnShadow; }

void FrameIn(HDC Dc, const RECT& R, TColor C) {
    if (R.right <= R.left || R.bottom <= R.top) return;
    HBRUSH B = CreateSolidBrush(vcl::ColorToRGB(C));
    FrameRect(Dc, &R, B);
    DeleteObject(B);
}

RECT Inflated(RECT R, int D) { return RECT{R.left - D, R.top - D, R.right + D, R.bottom + D}; }

std::u16string LowerClass(HWND Wnd) {
    char16_t Buf[128] = {};
    const int N = GetClassNameW(Wnd, Buf, 127);
    std::u16string S(Buf, size_t(std::max(N, 0)));
    for (char16_t& C : S)
        if (C >= u'A' && C <= u'Z') C = char16_t(C + 32);
    return S;
}

// The window's client size and window size.
bool Sizes(HWND Wnd, SIZE& Client, SIZE& Window) {
    RECT C{}, W{};
    if (!GetClientRect(Wnd, &C) || !GetWindowRect(Wnd, &W)) return false;
    Client = SIZE{C.right - C.left, C.bottom - C.top};
    Window = SIZE{W.right - W.left, W.bottom - W.top};
    return true;
}

}  // namespace
}  // namespace skinedit_detail

using namespace skinedit_detail;

// --- Cells and geometry -------------------------------------------------------------------

int ComboCell(uint8_t state, bool focused, bool enabled) {
    if (!enabled) return 3;
    if (state & scsPressed) return 2;
    if (focused || (state & scsHot)) return 4;
    return 1;
}

int ComboCellStyle1(uint8_t state, bool focused, bool enabled) {
    if (state & scsPressed) return 2;
    if (focused || (state & scsHot)) return 4;
    return enabled ? 1 : 3;
}

TComboParts ComboStyle0Parts(int W, int H, int f, bool LeftScrollBar) {
    // The button stands inside the border, which frames the whole box.
    if (LeftScrollBar) return {{f + 4, 2, W - 2, H - 2}, {2, 2, f + 2, H - 2}, {2, 2, f + 2, H - 2}};
    return {{2, 2, W - f - 4, H - 2}, {W - f - 2, 2, W - 2, H - 2}, {W - f - 2, 2, W - 2, H - 2}};
}

RECT ComboStyle1Image(int W, int H, int c, int cw, int ch, bool LeftScrollBar) {
    const RECT Inner{2, 2, W - 2, H - 2};
    RECT R = LeftScrollBar ? RECT{Inner.left, Inner.top, Inner.left + cw, Inner.bottom}
                           : RECT{Inner.right - cw, Inner.top, Inner.right, Inner.bottom};
    if (ch < c) R.bottom = R.top + ch;
    return R;
}

bool HasEditBorder(int ClientW, int ClientH, int WindowW, int WindowH) {
    return ClientW != WindowW && ClientH != WindowH;
}

int ArrowButtonLeft(int PickerW, int cw, bool LeftScrollBar) {
    return LeftScrollBar ? 2 : PickerW - cw - 4;
}

// --- TSkinEdit ------------------------------------------------------------------------------

TSkinEdit::TSkinEdit(vcl::TComponent* AOwner) : TSkinControl(AOwner) {}

void TSkinEdit::PrintBorder(HDC dc) {
    SIZE C{}, W{};
    if (!dc || !Sizes(hwnd, C, W)) return;
    if (C.cx + 2 >= W.cx || C.cy + 2 >= W.cy) return;
    FrameIn(dc, RECT{1, 1, W.cx - 1, W.cy - 1}, Shadow(fsd));
}

void TSkinEdit::AfterProc(vcl::TMessage& Message) {
    switch (Message.Msg) {
        case WM_PAINT:
            PaintControl(reinterpret_cast<HDC>(Message.WParam));
            break;
        case WM_PRINTCLIENT: {
            HDC Dc = reinterpret_cast<HDC>(Message.WParam);
            const bool Own = Dc == nullptr;
            if (Own) Dc = GetWindowDC(hwnd);
            try {
                PrintBorder(Dc);
            } catch (...) {
            }
            if (Own && Dc) ReleaseDC(hwnd, Dc);
            break;
        }
        case WM_SKINPAINTCLIENT:
            if (Message.LParam == vcl::SkinMessageMark) {
                if (Message.WParam) {
                    // The edit box paints its client area into the DC given.
                    vcl::TMessage Paint{WM_PAINT, Message.WParam, 0, 0};
                    CallDefault(Paint);
                }
                Message.Result = vcl::SkinMessageMark;
                break;
            }
            TSkinControl::AfterProc(Message);
            break;
        default:
            TSkinControl::AfterProc(Message);
            break;
    }
}

void TSkinEdit::DrawControl(HDC dc, const RECT& rc) {
    if (fsd && fsd->SkinControls().Contains(xcSpin) && !updown.Get()) {
        for (HWND C = GetTopWindow(hwnd); C; C = GetWindow(C, GW_HWNDNEXT)) {
            const std::u16string Class = LowerClass(C);
            if (Class != u"msctls_updown32" && Class.find(u"spin") == std::u16string::npos &&
                Class.find(u"updown") == std::u16string::npos)
                continue;
            vcl::TComponent* Owner = control ? control->Owner() : skinform;
            if (TSkinControl* S = CreateSkinControl("TSkinUpDown", Owner)) {
                updown = TSkinRef<TSkinControl>(S);
                S->Inithwnd(C, fsd, fCanvas, skinform);
                if (auto* U = dynamic_cast<TSkinUpDown*>(S))
                    U->inedit = true;
                else
                    vcl::SetPropByName(S, "inedit", u"True");
            }
            break;
        }
    }
    SIZE C{}, W{};
    if (!Sizes(hwnd, C, W)) return;
    if (C.cx == rc.right - rc.left || C.cy == rc.bottom - rc.top) return;
    FrameIn(dc, rc, Shadow(fsd));
    FrameIn(dc, Inflated(rc, -1), vcl::clWhite);
    FrameIn(dc, Inflated(rc, -2), vcl::clWhite);
}

// --- TSkinComBox -------------------------------------------------------------------------------

TSkinComBox::TSkinComBox(vcl::TComponent* AOwner) : TSkinControl(AOwner) {}

TSkinComBox::~TSkinComBox() {
    UnhookChild();
    delete vb.Get();
    // The dropped list's skinner is of no use once the combo box's goes.
    delete db.Get();
}

void TSkinComBox::ListProperties(vcl::TPropList& Out) const {
    static const vcl::TPropInfo HasButtonProp = vcl::BoolProp<TSkinComBox>(
        "HasButton", &TSkinComBox::GetHasButton, &TSkinComBox::SetHasButton);
    TSkinControl::ListProperties(Out);
    Out.push_back(&HasButtonProp);
}

void TSkinComBox::HookChild() {
    if (FBtnObjectInst) return;
    hbtn = GetTopWindow(hwnd);
    if (!hbtn) return;
    const TSkinRef<TSkinControl> Self(this);
    FBtnPrevWndProc = reinterpret_cast<WNDPROC>(GetWindowLongW(hbtn, GWL_WNDPROC));
    const WNDPROC Prev = FBtnPrevWndProc;
    FBtnObjectInst = MakeObjectInstance([this, Self, Prev](HWND W, UINT Msg, WPARAM Wp, LPARAM Lp) {
        const LRESULT R = CallWindowProcW(Prev, W, Msg, Wp, Lp);
        if (!Self.Get() || !skinned) return R;
        switch (Msg) {
            case WM_PAINT:
                PaintControl(nullptr);
                break;
            case WM_LBUTTONDOWN:
            case WM_LBUTTONDBLCLK:
                state |= scsPressed;
                Redraw();
                break;
            case WM_LBUTTONUP:
                state &= uint8_t(~scsPressed);
                Redraw();
                break;
            default:
                break;
        }
        return R;
    });
    SetWindowLongW(hbtn, GWL_WNDPROC, LONG_PTR(FBtnObjectInst));
}

void TSkinComBox::UnhookChild() {
    if (!FBtnObjectInst) return;
    if (hbtn && IsWindow(hbtn) &&
        reinterpret_cast<WNDPROC>(GetWindowLongW(hbtn, GWL_WNDPROC)) == FBtnObjectInst)
        SetWindowLongW(hbtn, GWL_WNDPROC, LONG_PTR(FBtnPrevWndProc));
    FreeObjectInstance(FBtnObjectInst);
    FBtnObjectInst = nullptr;
}

void TSkinComBox::Init(vcl::TComponent* sf, TSkinData* sd, vcl::TCanvas* acanvas, bool acolor) {
    if (Inited) return;
    TSkinControl::Init(sf, sd, acanvas, acolor);
    if (!Inited) return;
    dwStyle = DWORD(GetWindowLongW(hwnd, GWL_STYLE));
    vb = {};
    if ((dwStyle & 3) != CBS_SIMPLE) {
        info = COMBOBOXINFO{};
        if ((dwStyle & CBS_DROPDOWN) && GetComboBoxInfo(hwnd, &info) && info.hwndList) {
            hlist = info.hwndList;
            auto* D = new TComboxScrollBar(control ? control->Owner() : nullptr);
            db = TSkinRef<TSkinControl>(D);
            D->Inithwnd(hlist, fsd, nullptr, skinform);
        }
        // Every one of our windows is Unicode: the child is hooked always.
        HookChild();
        hlist = nullptr;
        return;
    }
    info = COMBOBOXINFO{};
    GetComboBoxInfo(hwnd, &info);
    hlist = info.hwndList;
    if (!hlist) return;
    dwStyle = DWORD(GetWindowLongW(hlist, GWL_STYLE));
    if (!IsPopupList(hlist) && (dwStyle & WS_CHILD)) {
        auto* V = new TSkinScrollbarH(this);
        vb = TSkinRef<TSkinControl>(V);
        V->Inithwnd(hlist, fsd, fCanvas, skinform);
    }
}

void TSkinComBox::Inithwnd(HWND ahwnd, TSkinData* sd, vcl::TCanvas* acanvas, vcl::TComponent* sf) {
    if (Inited) return;
    TSkinControl::Inithwnd(ahwnd, sd, acanvas, sf);
    if (!Inited) return;
    dwStyle = DWORD(GetWindowLongW(hwnd, GWL_STYLE));
    info = COMBOBOXINFO{};
    if ((dwStyle & 3) != CBS_SIMPLE) {
        if ((dwStyle & CBS_DROPDOWN) && GetComboBoxInfo(hwnd, &info)) hlist = info.hwndList;
        HookChild();
        hlist = nullptr;
        return;
    }
    GetComboBoxInfo(hwnd, &info);
    hlist = info.hwndList;
    if (hlist) dwStyle = DWORD(GetWindowLongW(hlist, GWL_STYLE));
}

void TSkinComBox::Unsubclass() {
    TSkinControl::Unsubclass();
    UnhookChild();
    for (TSkinRef<TSkinControl>* R : {&vb, &db})
        if (TSkinControl* S = R->Get()) {
            S->Unsubclass();
            delete S;
            *R = {};
        }
}

void TSkinComBox::AfterProc(vcl::TMessage& Message) {
    auto Repaint = [this] {
        // A repaint that raises a frame paint must not start another.
        if (FInRedraw) return;
        FInRedraw = true;
        Redraw();
        FInRedraw = false;
    };
    switch (Message.Msg) {
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            break;
        case WM_MOUSEMOVE: {
            if (!IsWindowEnabled(hwnd)) break;
            const POINT P{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
            const bool In =
                P.x >= rBtn.left && P.x < rBtn.right && P.y >= rBtn.top && P.y < rBtn.bottom;
            if ((state & scsHot) && !In) {
                state &= uint8_t(~scsHot);
                Repaint();
            } else if (!(state & scsHot) && In) {
                state |= scsHot;
                Repaint();
            }
            break;
        }
        case WM_DRAWITEM:
        case WM_NCPAINT:
            Repaint();
            break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            state |= scsPressed;
            Repaint();
            break;
        case WM_LBUTTONUP:
            state &= uint8_t(~scsPressed);
            Repaint();
            break;
        case vcl::CM_MOUSELEAVE:
            if (state & scsHot) {
                state &= uint8_t(~scsHot);
                Repaint();
            }
            break;
        case vcl::CN_COMMAND:
            if (HIWORD(Message.WParam) == CBN_DROPDOWN) isDrop = true;
            if (HIWORD(Message.WParam) == CBN_CLOSEUP) isDrop = false;
            break;
        default:
            TSkinControl::AfterProc(Message);
            break;
    }
}

void TSkinComBox::PaintStyle1(HDC dc, const RECT& rc) {
    TDataSkinBorder* Combo = fsd->combox.get();
    const int Cell = ComboCellStyle1(state, focused, enabled);
    const int N = Combo->Frames();
    const int cw = Combo->Map.Width() / N, ch = Combo->Map.Height();
    const int c = GetSystemMetrics(SM_CYVTHUMB);
    const int W = rc.right - rc.left, H = rc.bottom - rc.top;
    const bool Left = (ExStyle & WS_EX_LEFTSCROLLBAR) != 0;
    if (auto B = reinterpret_cast<HBRUSH>(GetCurrentObject(dc, OBJ_BRUSH))) {
        const RECT Outer{1, 1, W - 1, H - 1};
        FrameRect(dc, &Outer, B);
        const RECT Strip = Left ? RECT{2, 2, 2 + c, H - 2} : RECT{W - 2 - c, 2, W - 2, H - 2};
        if (Strip.right > Strip.left && Strip.bottom > Strip.top) FillRect(dc, &Strip, B);
    }
    const RECT Image = ComboStyle1Image(W, H, c, cw, ch, Left);
    FrameIn(dc, RECT{0, 0, W, H}, Shadow(fsd));
    rBtn = Image;
    DrawSkinMap1(dc, Image, &Combo->Map, Cell, Combo->frame);
}

void TSkinComBox::DrawControl(HDC dc, const RECT& rc) {
    if (!fsd || !dc || !fsd->combox || fsd->combox->Map.Empty()) return;
    TDataSkinBorder* Combo = fsd->combox.get();
    dwStyle = DWORD(GetWindowLongW(hwnd, GWL_STYLE));
    ExStyle = DWORD(GetWindowLongW(hwnd, GWL_EXSTYLE));
    info = COMBOBOXINFO{};
    if (GetComboBoxInfo(hwnd, &info)) {
        rBtn = info.rcButton;
        if (info.stateButton & STATE_SYSTEM_INVISIBLE) return;
    }
    focused = GetFocus() == hwnd;
    enabled = !(dwStyle & WS_DISABLED);
    if (Combo->style == 1) {
        PaintStyle1(dc, rc);
        return;
    }
    const int Cell = ComboCell(state, focused, enabled);
    const int f = GetSystemMetrics(SM_CXHSCROLL);
    const int W = rc.right - rc.left, H = rc.bottom - rc.top;
    const bool Left = (ExStyle & WS_EX_LEFTSCROLLBAR) != 0;

    if (HasButton) {
        SIZE Cs{}, Ws{};
        if (Sizes(hwnd, Cs, Ws) && HasEditBorder(Cs.cx, Cs.cy, Ws.cx, Ws.cy)) {
            FrameIn(dc, rc, Shadow(fsd));
            FrameIn(dc, Inflated(rc, -1), vcl::clWhite);
        }
        if (!hbtn || !FBtnObjectInst || !IsWindow(hbtn) || !fsd->comboxarrow) return;
        RECT Cr{}, Wr{};
        GetWindowRect(hbtn, &Cr);
        GetWindowRect(hwnd, &Wr);
        const RECT At{Cr.left - Wr.left, Cr.top - Wr.top, Cr.right - Wr.left, Cr.bottom - Wr.top};
        FillFace(dc, At);
        DrawSkinMap1(dc, At, &fsd->comboxarrow->Map, Cell, fsd->comboxarrow->frame);
        return;
    }
    if (Combo->style == 2) {
        TDataSkinObject* O = Combo;
        if (Left && fsd->Comboxborder && !fsd->Comboxborder->Map.Empty())
            O = fsd->Comboxborder.get();
        DrawSkinRect(dc, rc, O->Map, O->r, Cell, O->Frames(), true, false, false);
        return;
    }
    TDataSkinObject* Border = fsd->Comboxborder.get();
    if (!Border) return;
    const TComboParts P = ComboStyle0Parts(W, H, f, Left);
    const int Saved = SaveDC(dc);
    // The text area is the combo box's own.
    ExcludeClipRect(dc, P.Text.left, P.Text.top, P.Text.right, P.Text.bottom);
    DrawSkinMap(dc, rc, Border, Cell, Border->frame);
    DrawSkinMap2(dc, P.Button, Left ? &Combo->MaskMap : &Combo->Map, Cell, Combo->frame);
    rBtn = P.Button;
    if (TDataSkinObject* X = fsd->ExtraImages.get(); X && !X->Map.Empty()) {
        const int cw = X->Map.Width() / X->Frames(), ch = X->Map.Height();
        const int GX = P.Glyph.left + (P.Glyph.right - P.Glyph.left - cw) / 2;
        const int GY = P.Glyph.top + (P.Glyph.bottom - P.Glyph.top - ch) / 2;
        DrawSkinMap1(dc, RECT{GX, GY, GX + cw, GY + ch}, &X->Map, Cell, X->frame);
    }
    if (Saved) RestoreDC(dc, Saved);
}

// --- TSkinDateTime ------------------------------------------------------------------------------

TSkinDateTime::TSkinDateTime(vcl::TComponent* AOwner) : TSkinControl(AOwner) {}

void TSkinDateTime::Init(vcl::TComponent* sf, TSkinData* sd, vcl::TCanvas* acanvas, bool acolor) {
    if (Inited) return;
    TSkinControl::Init(sf, sd, acanvas, acolor);
    if (!Inited || !control) return;
    arrow = new TArrowButton(this);
    arrow->Attach(this, control);
}

void TSkinDateTime::AfterProc(vcl::TMessage& Message) {
    if (Message.Msg == WM_SIZE) {
        if (arrow) arrow->Invalidate();
        return;
    }
    TSkinControl::AfterProc(Message);
}

void TSkinDateTime::DrawControl(HDC dc, const RECT& rc) {
    if (arrow) arrow->MoveArrow(rc);
    SIZE C{}, W{};
    if (!Sizes(hwnd, C, W)) return;
    if (C.cx == rc.right - rc.left || C.cy == rc.bottom - rc.top) return;
    FrameIn(dc, rc, Shadow(fsd));
    FrameIn(dc, Inflated(rc, -1), vcl::clWhite);
}

// --- TArrowButton -----------------------------------------------------------------------------

TArrowButton::TArrowButton(vcl::TComponent* AOwner) : vcl::TCustomControl(AOwner) {
    cw = GetSystemMetrics(SM_CXHSCROLL);
    SetTabStop(false);
}

void TArrowButton::Attach(TSkinControl* aobj, vcl::TWinControl* acontrol) {
    if (!aobj || !acontrol) return;
    obj = aobj;
    control = acontrol;
    hwnd = acontrol->Handle();
    SetParentWindow(hwnd);
    const bool Left = DWORD(GetWindowLongW(hwnd, GWL_EXSTYLE)) & WS_EX_LEFTSCROLLBAR;
    SetBounds(ArrowButtonLeft(acontrol->Width(), cw, Left), 0, cw, acontrol->Height() - 4);
    SetWindowLongW(hwnd, GWL_STYLE, LONG(DWORD(GetWindowLongW(hwnd, GWL_STYLE)) | WS_CLIPCHILDREN));
    Handle();
}

void TArrowButton::MoveArrow(const RECT& r) {
    if (!hwnd) return;
    const bool Left = DWORD(GetWindowLongW(hwnd, GWL_EXSTYLE)) & WS_EX_LEFTSCROLLBAR;
    SetLeft(Left ? 2 : r.right - cw - 4);
}

void TArrowButton::WndProc(vcl::TMessage& Message) {
    switch (Message.Msg) {
        case vcl::CM_MOUSEENTER:
        case vcl::CM_MOUSELEAVE:
            vcl::TCustomControl::WndProc(Message);
            if (hwnd && IsWindowEnabled(hwnd)) {
                state = Message.Msg == vcl::CM_MOUSEENTER;
                Invalidate();
            }
            return;
        case WM_LBUTTONDOWN: {
            vcl::TCustomControl::WndProc(Message);
            if (!hwnd) return;
            const int X = GET_X_LPARAM(Message.LParam) + Left();
            const int Y = GET_Y_LPARAM(Message.LParam) + Top();
            // The picker sees a click on its own button and opens.
            PostMessageW(hwnd, WM_LBUTTONDOWN, Message.WParam | MK_LBUTTON, MAKELPARAM(X, Y));
            PostMessageW(hwnd, WM_LBUTTONUP, Message.WParam & ~WPARAM(MK_LBUTTON),
                         MAKELPARAM(X, Y));
            Invalidate();
            return;
        }
        case WM_LBUTTONUP:
            vcl::TCustomControl::WndProc(Message);
            if (hwnd) ::velmo::SetFocus(hwnd);
            return;
        default:
            vcl::TCustomControl::WndProc(Message);
            return;
    }
}

void TArrowButton::Paint() {
    HDC Dc = Canvas().Handle();
    if (!Dc || !control) return;
    const RECT R{0, 0, Width(), control->Height() - 4};
    TSkinData* Skin = obj ? obj->fsd : nullptr;
    HBRUSH B = CreateSolidBrush(vcl::ColorToRGB(Face(Skin)));
    FillRect(Dc, &R, B);
    DeleteObject(B);
    if (!Skin || !Skin->comboxarrow || Skin->comboxarrow->Map.Empty()) return;
    TBitmap& Map = Skin->comboxarrow->Map;
    const RECT Cell =
        SkinCellRect(Map.Width(), Map.Height(), state ? 4 : 1, Skin->comboxarrow->frame);
    Canvas().CopyRect(R, Map.Canvas(), Cell);
}

// --- Registration ------------------------------------------------------------------------------

void RegisterEditComboSkinners() {
    RegisterScrollBarSkinners();
    RegisterSkinControl("TSkinEdit",
                        [](vcl::TComponent* O) -> TSkinControl* { return new TSkinEdit(O); });
    RegisterSkinControl("TSkinComBox",
                        [](vcl::TComponent* O) -> TSkinControl* { return new TSkinComBox(O); });
    RegisterSkinControl("TSkinDateTime",
                        [](vcl::TComponent* O) -> TSkinControl* { return new TSkinDateTime(O); });
}

}  // namespace velmo
