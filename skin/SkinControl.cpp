#include "skin/SkinControl.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "platform/fonts/DCText.h"
#include "platform/ui/components/Graphics.h"
#include "skin/SkinComponent.h"
#include "skin/SkinDraw.h"
#include "skin/SkinForm.h"
#include "skin/SkinManager.h"

namespace velmo {

namespace skincontrol_detail {
namespace {

constexpr uint32_t KeyColour = 0xFF00FF;

bool Inverted(const RECT& R) { return R.right < R.left || R.bottom < R.top; }

void Shift(RECT& R, int Dx, int Dy) {
    R.left += Dx;
    R.right += Dx;
    R.top += Dy;
    R.bottom += Dy;
}

// Cell I of N of Image (side by side, full height) stretched to Width x
// Height; null when there is nothing to take.
std::unique_ptr<TBitmap> StretchedCell(TBitmap& Image, int Width, int Height, int I, int N) {
    if (Image.Empty() || Width <= 0 || Height <= 0) return nullptr;
    const RECT Cell = SkinCellRect(Image.Width(), Image.Height(), I, N);
    if (Cell.right <= Cell.left) return nullptr;
    auto Out = std::make_unique<TBitmap>(Width, Height, pf24bit);
    Out->Canvas().CopyRect(RECT{0, 0, Width, Height}, Image.Canvas(), Cell);
    return Out;
}

// A solid brush of Colour, deleted on leaving.
struct TSolidBrush {
    explicit TSolidBrush(TColor Colour) : Brush(CreateSolidBrush(vcl::ColorToRGB(Colour))) {}
    ~TSolidBrush() {
        if (Brush) DeleteObject(Brush);
    }
    TSolidBrush(const TSolidBrush&) = delete;
    TSolidBrush& operator=(const TSolidBrush&) = delete;
    HBRUSH Brush;
};

std::string LowerName(std::string_view Name) {
    std::string S(Name);
    for (char& C : S)
        if (C >= 'A' && C <= 'Z') C = char(C + 32);
    return S;
}

std::unordered_map<std::string, TSkinControlMaker>& SkinnerMakers() {
    static std::unordered_map<std::string, TSkinControlMaker> Makers;
    return Makers;
}

}  // namespace
}  // namespace skincontrol_detail

TSkinControl::TSkinControl(vcl::TComponent* AOwner) : vcl::TComponent(AOwner) {
    skinlive::Enter(this);
}

TSkinControl::~TSkinControl() {
    skinlive::Leave(this);
    // A control that is itself going takes its handler chain with it.
    vcl::TControl* Target = control;
    if (!Target) Target = GControl;
    if (OldWndProc) {
        if (Target && !Target->Destroying()) Target->SetWindowProc(OldWndProc);
        OldWndProc = {};
    }
    if (FObjectInst) {
        // Handles are never reused, so a window that went is not taken
        // for another.
        if (hwnd && IsWindow(hwnd)) SetWindowLongW(hwnd, GWL_WNDPROC, LONG_PTR(FPrevWndProc));
        FreeObjectInstance(FObjectInst);
        FObjectInst = nullptr;
    }
    if (auto* Form = dynamic_cast<TWndSkinForm*>(skinform)) Form->DeleteControl(this);
}

// --- Attaching ----------------------------------------------------------------------

vcl::TWinControl* TSkinControl::OwnerControl() {
    auto* Ctl = dynamic_cast<vcl::TWinControl*>(Owner());
    return Ctl ? Ctl : control;
}

bool TSkinControl::BindControl(vcl::TWinControl* acontrol, TSkinData* sd, vcl::TCanvas* acanvas,
                               vcl::TComponent* sf) {
    if (!acontrol) return false;
    HWND Wnd = nullptr;
    try {
        Wnd = acontrol->Handle();
    } catch (...) {
        return false;
    }
    if (!Wnd) return false;
    fsd = sd;
    skinform = sf;
    fCanvas = acanvas;
    control = acontrol;
    hwnd = Wnd;
    isunicode = IsWindowUnicode(hwnd) != 0;
    if (auto* Form = dynamic_cast<TWndSkinForm*>(sf)) Form->AddControlList(this);
    return true;
}

bool TSkinControl::AttachTarget(vcl::TWinControl*& Ctl, HWND& Wnd) {
    Ctl = OwnerControl();
    if (!Ctl) return false;
    try {
        Wnd = Ctl->Handle();
    } catch (...) {
        return false;
    }
    return Wnd != nullptr;
}

void TSkinControl::Init(vcl::TComponent* sf, TSkinData* sd, vcl::TCanvas* acanvas, bool acolor) {
    if (Inited) return;
    vcl::TWinControl* Ctl = nullptr;
    HWND Wnd = nullptr;
    if (!AttachTarget(Ctl, Wnd)) return;
    newColor = acolor;
    fsd = sd;
    skinform = sf;
    fCanvas = acanvas;
    control = Ctl;
    hwnd = Wnd;
    isunicode = IsWindowUnicode(hwnd) != 0;
    OldWndProc = control->WindowProc();
    control->SetWindowProc(vcl::WndMethod<&TSkinControl::NewWndProc>(this));
    if (auto* Form = dynamic_cast<TWndSkinForm*>(sf)) Form->AddControlList(this);
    if (newColor && fsd) {
        oldcolor = control->Color();
        FColorHeld = true;
        control->SetColor(TColor(fsd->Colors[3]));
    }
    control->Invalidate();
    Inited = true;
    skinstate = 1;
}

void TSkinControl::Inithwnd(HWND ahwnd, TSkinData* sd, vcl::TCanvas* acanvas, vcl::TComponent* sf) {
    if (Inited || !IsWindow(ahwnd)) return;
    fsd = sd;
    fCanvas = acanvas;
    skinform = sf;
    hwnd = ahwnd;
    enabled = true;
    kind = 0;
    if (auto* Form = dynamic_cast<TWndSkinForm*>(sf)) Form->AddControlList(this);
    isunicode = IsWindowUnicode(hwnd) != 0;
    caption = GetWindowCaption(hwnd);
    FObjectInst = MakeObjectInstance([this](HWND, UINT Msg, WPARAM W, LPARAM L) {
        vcl::TMessage M;
        M.Msg = Msg;
        M.WParam = W;
        M.LParam = L;
        NewWndProc(M);
        return M.Result;
    });
    FPrevWndProc = reinterpret_cast<WNDPROC>(GetWindowLongW(hwnd, GWL_WNDPROC));
    SetWindowLongW(hwnd, GWL_WNDPROC, LONG_PTR(FObjectInst));
    InvalidateRect(hwnd, nullptr, TRUE);
    Inited = true;
    skinstate = 1;
}

void TSkinControl::InitGraphicControl(vcl::TComponent* sf, TSkinData* sd, vcl::TCanvas* acanvas) {
    if (Inited) return;
    auto* G = dynamic_cast<vcl::TGraphicControl*>(Owner());
    if (!G) G = GControl;
    if (!G) return;
    fsd = sd;
    fCanvas = acanvas;
    GControl = G;
    skinform = sf;
    OldWndProc = GControl->WindowProc();
    GControl->SetWindowProc(vcl::WndMethod<&TSkinControl::NewWndProc>(this));
    if (auto* Form = dynamic_cast<TWndSkinForm*>(sf)) Form->AddControlList(this);
    Inited = true;
    skinstate = 1;
}

void TSkinControl::InitScrollbar(vcl::TWinControl* acontrol, TSkinData* sd, vcl::TCanvas* acanvas,
                                 vcl::TComponent* sf) {
    if (!control) control = acontrol;
    Init(sf, sd, acanvas, false);
}

void TSkinControl::Unsubclass() {
    // The colour goes back once, whether skinning was switched off before
    // or not; a window that is going keeps what it has.
    if (FColorHeld) {
        FColorHeld = false;
        if (skinstate != 6 && control && !control->Destroying()) control->SetColor(oldcolor);
    }
    skinned = false;
}

// --- Message routing -----------------------------------------------------------------

void TSkinControl::NewWndProc(vcl::TMessage& Message) {
    if (Message.Msg == SM_SKINCONTROL) {
        skinned = Message.WParam > 0;
        if (skinned) Redraw();
        return;
    }
    if (!skinned) {
        CallDefault(Message);
        return;
    }
    // The previous handler may free this skinner (its control or window
    // going, its form unskinned); then nothing of it runs afterwards.
    const TSkinRef<TSkinControl> Self(this);
    if (!BeforeProc(Message) || !Self.Get()) return;
    CallDefault(Message);
    if (Self.Get()) AfterProc(Message);
}

void TSkinControl::CallDefault(vcl::TMessage& Message) {
    if (OldWndProc)
        OldWndProc(Message);
    else if (FPrevWndProc && hwnd)
        Message.Result =
            CallWindowProcW(FPrevWndProc, hwnd, Message.Msg, Message.WParam, Message.LParam);
}

bool TSkinControl::BeforeProc(vcl::TMessage& Message) {
    switch (Message.Msg) {
        case WM_NCDESTROY: {
            skinstate = 6;
            const TSkinRef<TSkinControl> Self(this);
            CallDefault(Message);
            if (Self.Get() && skinned) Unsubclass();
            return false;
        }
        case SM_SKINQUERY:
            Message.Result = 1;
            return false;
        default:
            return true;
    }
}

void TSkinControl::AfterProc(vcl::TMessage& Message) {
    switch (Message.Msg) {
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
        case WM_ENABLE:
        case WM_SETTEXT:
        case vcl::CM_ENABLEDCHANGED:
            Redraw();
            break;
        case WM_PAINT:
            PaintControl(reinterpret_cast<HDC>(Message.WParam));
            break;
        case SM_SKINCONTROL:
            skinned = Message.WParam > 0;
            break;
        default:
            break;
    }
}

void TSkinControl::SkinChange() {}
int TSkinControl::GetState() { return 1; }

void TSkinControl::Redraw() {
    if (GControl) {
        GControl->Invalidate();
        return;
    }
    if (!hwnd) return;
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateWindow(hwnd);
}

void TSkinControl::MouseLeave() {
    if (hwnd) SendMessageW(hwnd, vcl::CM_MOUSELEAVE, 0, 0);
}

// --- Painting -------------------------------------------------------------------------

void TSkinControl::PaintControl(HDC adc) {
    if (!hwnd) return;
    RECT R;
    if (!GetWindowRect(hwnd, &R)) return;
    boundsrect = R;
    const RECT rc{0, 0, R.right - R.left, R.bottom - R.top};
    // A painter that fails leaves the window as the control drew it.
    if (adc) {
        try {
            DrawControl(adc, rc);
        } catch (...) {
        }
        return;
    }
    HDC Dc = GetWindowDC(hwnd);
    if (!Dc) return;
    try {
        DrawControl(Dc, rc);
    } catch (...) {
    }
    ReleaseDC(hwnd, Dc);
}

void TSkinControl::DrawControl(HDC, const RECT&) {}

void TSkinControl::WMPaint(vcl::TMessage& Message) {
    if (!hwnd) return;
    HDC Dc = reinterpret_cast<HDC>(Message.WParam);
    PAINTSTRUCT Ps{};
    const bool Began = Dc == nullptr;
    if (Began) Dc = BeginPaint(hwnd, &Ps);
    RECT R;
    if (Dc && GetWindowRect(hwnd, &R)) {
        boundsrect = R;
        try {
            DrawControl(Dc, RECT{0, 0, R.right - R.left, R.bottom - R.top});
        } catch (...) {
        }
    }
    if (Began) EndPaint(hwnd, &Ps);
}

void TSkinControl::WMEraseBkgnd(vcl::TMessage& Message) {
    HDC Dc = reinterpret_cast<HDC>(Message.WParam);
    if (Dc) {
        if (control) {
            PaintParentBackground(control, Dc);
        } else if (hwnd) {
            RECT R;
            if (GetClientRect(hwnd, &R)) FillFace(Dc, R);
        }
    }
    Message.Result = 1;
}

void TSkinControl::FillFace(HDC dc, const RECT& rc) {
    FillColor(dc, rc, fsd ? TColor(fsd->Colors[3]) : vcl::clBtnFace);
}

void TSkinControl::FillColor(HDC dc, const RECT& rc, TColor acolor) {
    skincontrol_detail::TSolidBrush B(acolor);
    FillRect(dc, &rc, B.Brush);
}

void TSkinControl::FillParentColor(HDC dc, const RECT& rc) {
    FillColor(dc, rc, GetParentColor(fsd ? TColor(fsd->Colors[3]) : vcl::clBtnFace));
}

void TSkinControl::DrawFocus(HDC dc, UINT flags, const RECT& rc) {
    RECT M = rc;
    SkinDrawText(dc, caption, M, flags | DT_CALCRECT | DT_NOCLIP);
    const int W = rc.right - rc.left, H = rc.bottom - rc.top;
    const int w = M.right - M.left, h = M.bottom - M.top;
    if (flags & DT_CENTER) skincontrol_detail::Shift(M, (W - w) / 2, (H - h) / 2 - 1);
    if (flags & DT_RIGHT) skincontrol_detail::Shift(M, W - w, 0);
    M.left -= 2;
    M.right += 2;
    M.top -= 1;
    M.bottom += 1;
    M.left = std::max(M.left, rc.left);
    M.top = std::max(M.top, rc.top);
    M.right = std::min(M.right, rc.right);
    M.bottom = std::min(M.bottom, rc.bottom);
    DrawFocusRect(dc, &M);
}

void TSkinControl::ForwardMouseDown(vcl::TMessage& Message) {
    if (!control) return;
    int X, Y;
    if (control->Width() > 0x8000 || control->Height() > 0x8000) {
        POINT P{};
        GetCursorPos(&P);
        P = control->ScreenToClient(P);
        X = P.x;
        Y = P.y;
    } else {
        X = int16_t(LOWORD(Message.LParam));
        Y = int16_t(HIWORD(Message.LParam));
    }
    control->MouseDown(vcl::mbLeft, vcl::MouseShift(Message.WParam), X, Y);
}

TColor TSkinControl::GetParentColor(TColor acolor) {
    if (!control) return acolor;
    vcl::TWinControl* Parent = control->Parent();
    if (!Parent) return acolor;
    // Colours may be negative (system colours), so the property is looked
    // up rather than told from a neutral -1.
    const vcl::TPropInfo* P = vcl::FindPropInfo(Parent, "Color");
    if (!P || P->Kind != vcl::TTypeKind::tkInteger || !P->GetOrd) return acolor;
    return TColor(P->GetOrd(*Parent));
}

UINT TSkinControl::CheckBiDi(UINT dw) {
    if ((control && control->BiDiMode() == vcl::bdRightToLeft) ||
        (GControl && GControl->BiDiMode() == vcl::bdRightToLeft))
        dw |= DT_RTLREADING;
    return dw;
}

int TSkinControl::TextHeight(HDC dc, const std::u16string& s) {
    SIZE Sz{};
    if (!GetTextExtentPoint32W(dc, s.c_str(), int(s.size()), &Sz)) return 0;
    return Sz.cy;
}

// --- Skin images ----------------------------------------------------------------------

void TSkinControl::DrawSkinMap(HDC dc, const RECT& rc, TDataSkinObject* aObject, int I, int N) {
    if (skincontrol_detail::Inverted(rc) || !aObject || aObject->Map.Empty()) return;
    DrawSkinRect(dc, rc, aObject->Map, aObject->r, I, N, aObject->trans == 1, aObject->Tile != 0,
                 false);
}

void TSkinControl::DrawSkinMap1(HDC dc, const RECT& rc, TBitmap* bmp, int I, int N) {
    DrawSkinMap2(dc, rc, bmp, I, N);
}

void TSkinControl::DrawSkinMap2(HDC dc, const RECT& rc, TBitmap* bmp, int I, int N) {
    if (skincontrol_detail::Inverted(rc) || !bmp || !dc) return;
    auto Cell =
        skincontrol_detail::StretchedCell(*bmp, rc.right - rc.left, rc.bottom - rc.top, I, N);
    if (Cell) DrawTransparent(dc, rc, *Cell, skincontrol_detail::KeyColour);
}

void TSkinControl::DrawSkinMap3(vcl::TCanvas* acanvas, const RECT& rc, TBitmap* bmp, int I, int N) {
    if (!acanvas) return;
    DrawSkinMap2(acanvas->Handle(), rc, bmp, I, N);
}

void TSkinControl::DrawBMPSkin(TBitmap* abmp, const RECT& rc, TDataSkinObject* aObject, int I,
                               int N, int trans) {
    if (!abmp || skincontrol_detail::Inverted(rc) || !aObject || aObject->Map.Empty()) return;
    auto B = BuildSkinBitmap(rc, aObject->Map, aObject->r, false, aObject->Tile != 0, N, I);
    HDC Dc = abmp->Canvas().Handle();
    if (!Dc) return;
    FillFace(Dc, rc);
    if (!B || B->Empty()) return;
    const RECT At{0, 0, B->Width(), B->Height()};
    if (trans == 1)
        DrawTransparent(Dc, At, *B, skincontrol_detail::KeyColour);
    else if (HDC Src = B->Canvas().Handle())
        BitBlt(Dc, 0, 0, B->Width(), B->Height(), Src, 0, 0, SRCCOPY);
}

void TSkinControl::DrawSkin(const RECT& rc, TDataSkinObject* aObject, int I, int N, int trans) {
    DrawBMPSkin(SkinTempBitmap, rc, aObject, I, N, trans);
}

void TSkinControl::DrawBuf(HDC dc, const RECT& rc) {
    if (!SkinTempBitmap || !dc) return;
    HDC Src = SkinTempBitmap->Canvas().Handle();
    if (Src)
        BitBlt(dc, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, Src, 0, 0, SRCCOPY);
}

void TSkinControl::DrawCaption(vcl::TCanvas* acanvas, const RECT& rc, const std::u16string& text,
                               bool aenabled, bool, UINT Alignment) {
    if (!acanvas) return;
    acanvas->Brush().Style = bsClear;
    acanvas->Font().SetStyle(0);
    if (!aenabled) acanvas->Font().SetColor(vcl::clBtnShadow);
    HDC Dc = acanvas->TextHandle();
    if (!Dc) return;
    SetBkMode(Dc, TRANSPARENT);
    RECT M = rc;
    SkinDrawText(Dc, text, M, Alignment | DT_EXPANDTABS | DT_CALCRECT | DT_NOCLIP);
    const int W = rc.right - rc.left, H = rc.bottom - rc.top;
    const int w = M.right - M.left, h = M.bottom - M.top;
    if (Alignment & DT_CENTER) {
        skincontrol_detail::Shift(M, (W - w) / 2, (H - h) / 2 - 1);
    } else {
        skincontrol_detail::Shift(M, 0, (H - h) / 2 - 1);
        M.left = rc.left;
        M.right = rc.right;
    }
    SkinDrawText(Dc, text, M, CheckBiDi(Alignment | DT_EXPANDTABS));
}

void TSkinControl::DrawImgCaption(vcl::TCanvas* acanvas, const RECT& rc, HIMAGELIST ImgList,
                                  int imgIndex, const std::u16string& text, int talign) {
    if (!acanvas) return;
    const int W = rc.right - rc.left, H = rc.bottom - rc.top;
    int cx = 0, cy = 0;
    if (ImgList) ImageList_GetIconSize(ImgList, &cx, &cy);
    const bool Image = imgIndex != -1 && ImgList && cx < W;
    if (!Image) cx = 0;
    if (!text.empty()) {
        acanvas->Brush().Style = bsClear;
        acanvas->Font().SetStyle(0);
        if (!enabled) acanvas->Font().SetColor(vcl::clBtnShadow);
    }
    HDC Dc = acanvas->TextHandle();
    if (!Dc) return;
    RECT M = rc;
    int w = 0, h = 0;
    if (!text.empty()) {
        M = RECT{rc.left, rc.top, rc.right + (Image ? cx + 2 : 0), rc.bottom};
        SkinDrawText(Dc, text, M,
                     DT_END_ELLIPSIS | DT_CALCRECT | DT_NOCLIP | DT_EXPANDTABS | DT_WORDBREAK);
        w = M.right - M.left;
        h = M.bottom - M.top;
    }
    int x = talign == 1 ? (W - cx - w) / 2 : talign == 2 ? W - cx - w - 2 : 3;
    if (x < 2) x = 1;
    if (Image)
        ImageList_Draw(ImgList, imgIndex, Dc, rc.left + x, rc.top + (H - cx) / 2, ILD_TRANSPARENT);
    if (text.empty()) return;
    skincontrol_detail::Shift(M, x + cx, (H - h) / 2);
    M.left = std::max(M.left, rc.left);
    M.right = std::min(M.right, rc.right);
    SetBkMode(Dc, TRANSPARENT);
    SkinDrawText(Dc, text, M, CheckBiDi(DT_END_ELLIPSIS | DT_EXPANDTABS | DT_WORDBREAK));
}

// --- Helpers of the skinners -----------------------------------------------------------

std::u16string GetWindowCaption(HWND hwnd) {
    if (!IsWindow(hwnd)) return {};
    if (IsNT) {
        const int Len = GetWindowTextLengthW(hwnd);
        if (Len <= 0) return {};
        std::u16string S(size_t(Len) + 1, u'\0');
        const int Got = GetWindowTextW(hwnd, S.data(), Len + 1);
        S.resize(size_t(std::clamp(Got, 0, Len)));
        return S;
    }
    std::u16string S(1000, u'\0');
    const LRESULT Got = SendMessageW(hwnd, WM_GETTEXT, 1000, reinterpret_cast<LPARAM>(S.data()));
    S.resize(size_t(std::clamp<LRESULT>(Got, 0, 999)));
    return S;
}

void CopyBitmap(const TBitmap& src, TBitmap& dst) {
    if (&src == &dst) return;
    dst.Assign(src);
}

bool IsPopupList(HWND hwnd) {
    if (!hwnd) return false;
    if (DWORD(GetWindowLongW(hwnd, GWL_STYLE)) & WS_POPUP) return true;
    return GetParent(hwnd) == GetDesktopWindow();
}

void DrawCenteredText(vcl::TCanvas& canvas, const RECT& rc, const std::u16string& text,
                      vcl::TAlignment alignment, bool enabled) {
    const UINT Align = alignment == vcl::taRightJustify ? DT_RIGHT
                       : alignment == vcl::taCenter     ? DT_CENTER
                                                        : DT_LEFT;
    canvas.Brush().Style = bsClear;
    canvas.Font().SetStyle(0);
    if (!enabled) canvas.Font().SetColor(vcl::clBtnShadow);
    HDC Dc = canvas.TextHandle();
    if (!Dc) return;
    SetBkMode(Dc, TRANSPARENT);
    RECT M = rc;
    SkinDrawText(Dc, text, M, DT_CALCRECT | DT_NOCLIP | DT_SINGLELINE | DT_EXPANDTABS | Align);
    const int W = rc.right - rc.left, H = rc.bottom - rc.top;
    const int w = M.right - M.left, h = M.bottom - M.top;
    skincontrol_detail::Shift(M, (W - w) / 2, (H - h) / 2);
    SkinDrawText(Dc, text, M, DT_SINGLELINE | DT_EXPANDTABS | Align);
}

int PushButtonCell(uint8_t state, bool focusedOrDefault, bool enabled) {
    if (!enabled) return 3;
    if (state & scsPressed) return 2;
    if (state & scsHot) return 4;
    if (focusedOrDefault) return 5;
    return 1;
}

RECT SkinCellRect(int Width, int Height, int I, int N) {
    if (N < 1) N = 1;
    const int W = Width / N;
    return RECT{(I - 1) * W, 0, I * W, Height};
}

// --- Skinner classes by name ---------------------------------------------------

void RegisterSkinControl(std::string_view Name, TSkinControlMaker Maker) {
    if (!Maker) {
        UnRegisterSkinControl(Name);
        return;
    }
    skincontrol_detail::SkinnerMakers()[skincontrol_detail::LowerName(Name)] = std::move(Maker);
}

void UnRegisterSkinControl(std::string_view Name) {
    skincontrol_detail::SkinnerMakers().erase(skincontrol_detail::LowerName(Name));
}

TSkinControl* CreateSkinControl(std::string_view Name, vcl::TComponent* AOwner) {
    auto& Makers = skincontrol_detail::SkinnerMakers();
    auto It = Makers.find(skincontrol_detail::LowerName(Name));
    if (It == Makers.end()) return nullptr;
    return It->second(AOwner);
}

bool IsSkinControlRegistered(std::string_view Name) {
    return skincontrol_detail::SkinnerMakers().count(skincontrol_detail::LowerName(Name)) != 0;
}

}  // namespace velmo
