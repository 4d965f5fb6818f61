#include "skin/SkinScrollBars.h"

#include <algorithm>
#include <string>

#include "platform/gdi/DC.h"
#include "platform/ui/CommCtrlExtra.h"
#include "platform/ui/components/Graphics.h"
#include "skin/SkinComponent.h"
#include "skin/SkinDraw.h"
#include "skin/SkinForm.h"

namespace velmo {

namespace skinscroll_detail {
namespace {

constexpr UINT WM_SKINPAINTFRAME = 0xBC4B;
constexpr UINT WM_LISTSCROLLED = 0x1AE;

TColor FaceOf(const TSkinData* Skin) { return Skin ? TColor(Skin->Colors[3]) : vcl::clBtnFace; }
TColor ShadowOf(const TSkinData* Skin) { return Skin ? TColor(Skin->Colors[7]) : vcl::clBtnShadow; }

void Fill(HDC Dc, const RECT& R, TColor C) {
    if (R.right <= R.left || R.bottom <= R.top) return;
    HBRUSH B = CreateSolidBrush(vcl::ColorToRGB(C));
    FillRect(Dc, &R, B);
    DeleteObject(B);
}

void Frame(HDC Dc, const RECT& R, TColor C) {
    if (R.right <= R.left || R.bottom <= R.top) return;
    HBRUSH B = CreateSolidBrush(vcl::ColorToRGB(C));
    FrameRect(Dc, &R, B);
    DeleteObject(B);
}

bool Empty(const RECT& R) { return R.right <= R.left || R.bottom <= R.top; }

std::string LowerProp(std::string S) {
    for (char& C : S)
        if (C >= 'A' && C <= 'Z') C = char(C + 32);
    return S;
}

// Where the client area starts inside the window rectangle.
POINT ClientOffset(HWND Wnd) {
    RECT W{};
    GetWindowRect(Wnd, &W);
    POINT O{0, 0};
    ClientToScreen(Wnd, &O);
    return POINT{O.x - W.left, O.y - W.top};
}

// Sizes Buf to W x H, keeping it when it has that size already.
bool Reuse(TBitmap& Buf, int W, int H) {
    if (W <= 0 || H <= 0) return false;
    if (Buf.Width() != W || Buf.Height() != H || Buf.PixelFormat() != pf24bit) {
        Buf.SetPixelFormat(pf24bit);
        Buf.SetSize(W, H);
        SetStretchBltMode(Buf.Canvas().Handle(), COLORONCOLOR);
    }
    return Buf.Canvas().Handle() != nullptr;
}

bool GetBarInfo(HWND Wnd, LONG Object, SCROLLBARINFO& Info) {
    InitSkinComponentUnit();
    if (!pGetScrollBarInfo || !Wnd) return false;
    Info = SCROLLBARINFO{};
    return pGetScrollBarInfo(Wnd, Object, &Info) != FALSE;
}

HWND FormWindow(vcl::TComponent* SkinForm) {
    auto* F = dynamic_cast<TWndSkinForm*>(SkinForm);
    return F ? F->Hwnd : nullptr;
}

// A scroll message's request shown on the cover of the bar it came from.
void ShowScrolled(TWScrollbar* Bar, WPARAM Request) {
    if (!Bar) return;
    Bar->scrollpos = LOWORD(Request);
    Bar->Invalidate();
}

// The box where two shown bars meet, in window coordinates, in the skin's
// face colour.
void FillCorner(HDC Dc, HWND Wnd, const TWScrollbar* H, const TWScrollbar* V,
                const TSkinData* Skin) {
    if (!H || !V || !H->sbVisible || !V->sbVisible) return;
    const POINT O = ClientOffset(Wnd);
    Fill(Dc,
         RECT{V->sbRect.left + O.x, H->sbRect.top + O.y, V->sbRect.right + O.x,
              H->sbRect.bottom + O.y},
         FaceOf(Skin));
}

}  // namespace
}  // namespace skinscroll_detail

using namespace skinscroll_detail;

// --- Geometry and cells ---------------------------------------------------------------------

int ScrollHitTest(int a, int CW, int ThumbTop, int ThumbBottom, int Len) {
    if (a < CW) return spFirstArrow;
    if (a < ThumbTop) return spTrackBefore;
    if (a < ThumbBottom) return spThumb;
    if (a < Len - CW) return spTrackAfter;
    return spSecondArrow;
}

TThumbExtent ControlThumb(int Len, int CW, int Min, int Max, int Page, int Pos, bool MinThumb) {
    int64_t Range = int64_t(Max) - Min;
    if (Range == 0) Range = 9999999;
    const int R = int(std::clamp<int64_t>(Range, INT32_MIN, INT32_MAX));
    const int Track = Len - 2 * CW;
    const int Off = Pos - Min;
    TThumbExtent T;
    int Length;
    if (Page > 0) {
        Length = MulDiv(Track, Page - 1, R);
        if (!MinThumb || Length > 7) {
            T.Start = Pos == Min ? CW : MulDiv(Track, Off, R) + CW;
        } else {
            Length = 8;
            T.Start = Pos == Min ? CW : MulDiv(Track - 8, Off, R) + CW;
        }
    } else {
        Length = CW;
        T.Start = Pos == Min ? CW : MulDiv(Len - 3 * CW, Off, R) + CW;
    }
    // A track no longer than the thumb holds none.
    if (Length <= 0 || Track <= Length) return TThumbExtent{CW, CW};
    T.End = T.Start + Length;
    return T;
}

int FollowThumb(int TrackThumb, int Delta, int CW, int Len, int ThumbLength) {
    const int Start = TrackThumb + Delta;
    return std::max(CW, std::min(Start, Len - CW - ThumbLength));
}

int ScrollBarThickness(int ArrowStripHeight, int CW) {
    return std::abs(ArrowStripHeight - CW) > 2 ? CW : ArrowStripHeight;
}

int ScrollArrowLength(int Len, int CW) { return Len < 2 * CW ? Len / 2 : CW; }

TScrollBarCells ScrollBarCells(const TScrollBarLook& L) {
    TScrollBarCells C;
    C.Track = L.Enabled ? 1 : 3;
    C.First = L.Vertical ? 9 : 1;
    C.Second = L.Vertical ? 13 : 5;
    if (!L.Enabled) return C;
    const int Step = L.Down ? 1 : 3;
    if (L.ScrollPos == spFirstArrow) C.First += Step;
    if (L.ScrollPos == spSecondArrow) C.Second += Step;
    {
        const bool Held = L.ScrollPos == spThumb && L.Down;
        const bool Hot = L.ScrollPos == spThumb;
        C.Thumb = Held ? 2 : Hot ? 3 : 1;
        C.Grip = (L.Vertical ? 20 : 17) + (Held ? 1 : Hot ? 2 : 0);
    }
    return C;
}

TScrollBarLayout ScrollBarLayout(const TScrollBarLook& L) {
    auto Along = [&](int From, int To) {
        if (To <= From || L.Thickness <= 0) return RECT{};
        return L.Vertical ? RECT{0, From, L.Thickness, To} : RECT{From, 0, To, L.Thickness};
    };
    TScrollBarLayout Out;
    Out.Track = Along(L.CW, L.Len - L.CW);
    const int A = ScrollArrowLength(L.Len, L.CW);
    Out.First = Along(0, A);
    Out.Second = Along(L.Len - A, L.Len);
    if (!L.Enabled) return Out;
    const int Start = L.Thumb.Start, End = L.Thumb.End, Length = End - Start;
    if (Length <= 0) return Out;
    if (Start >= 0 && End <= L.Room) Out.Thumb = Along(Start, End);
    if (L.GripLen > 0 && L.GripLen < Length + 2) {
        const int G = Start + (Length - L.GripLen) / 2;
        if (G >= 0 && G + L.GripLen <= L.Room) Out.Grip = Along(G, G + L.GripLen);
    }
    return Out;
}

void PaintSkinScrollBar(HDC Dc, const TScrollBarLook& L, TSkinData& Skin) {
    TDataSkinObject* Arrows = Skin.SArrow.get();
    TDataSkinObject* Track = (L.Vertical ? Skin.VBar : Skin.HBar).get();
    TDataSkinObject* Thumb = (L.Vertical ? Skin.VSlider : Skin.HSlider).get();
    if (!Dc || !Arrows || Arrows->Map.Empty() || !Track || !Thumb) return;
    const RECT All = L.Vertical ? RECT{0, 0, L.Thickness, L.Len} : RECT{0, 0, L.Len, L.Thickness};
    Fill(Dc, All, FaceOf(&Skin));
    const TScrollBarCells C = ScrollBarCells(L);
    const TScrollBarLayout P = ScrollBarLayout(L);
    if (!Empty(P.Track) && !Track->Map.Empty())
        DrawSkinRect(Dc, P.Track, Track->Map, Track->r, C.Track, 4, Track->trans == 1,
                     Track->Tile != 0, false);
    const int N = Arrows->Frames();
    if (!Empty(P.First)) DrawSkinFrame(Dc, P.First, Arrows->Map, true, N, C.First);
    if (!Empty(P.Second)) DrawSkinFrame(Dc, P.Second, Arrows->Map, true, N, C.Second);
    if (C.Thumb && !Empty(P.Thumb) && !Thumb->Map.Empty())
        DrawSkinRect(Dc, P.Thumb, Thumb->Map, Thumb->r, C.Thumb, Thumb->Frames(), Thumb->trans == 1,
                     false, false);
    if (C.Grip && !Empty(P.Grip)) DrawSkinFrame(Dc, P.Grip, Arrows->Map, true, N, C.Grip);
}

int DragPosition(int o, int Track, int Thumb, int Min, int Max, int Page) {
    o = std::max(o, 0);
    int Pos;
    if (Page > 0) {
        if (o > Track - Thumb) o = Track - Thumb + 1;
        Pos = MulDiv(o, Max - Min - Page, Track - Thumb) + Min;
        if (Pos >= Max - Page) Pos = Max - Page + 1;
    } else {
        o = std::min(o, Track - Thumb);
        Pos = MulDiv(o, Max - Min, Track) + Min;
        Pos = std::min(Pos, Max);
    }
    return std::max(Pos, Min);
}

// --- TWScrollbar ------------------------------------------------------------------------------

TWScrollbar::TWScrollbar(vcl::TComponent* AOwner) : vcl::TCustomPanel(AOwner) {
    CW = GetSystemMetrics(SM_CXHSCROLL);
    SetTabStop(false);
    SetBevelOuter(vcl::bvNone);
    // Shown only once placed over a visible bar.
    SetVisible(false);
}

TWScrollbar::~TWScrollbar() = default;

void TWScrollbar::CreateParams(vcl::TCreateParams& Params) {
    vcl::TCustomPanel::CreateParams(Params);
    Params.ExStyle |= WS_EX_TOOLWINDOW;
}

void TWScrollbar::Attach(TSkinControl* aobj, vcl::TWinControl* aControl, uint8_t aType) {
    if (!aobj || !aControl) return;
    obj = aobj;
    control = aControl;
    hwnd = aControl->Handle();
    sbType = aType;
    sbDir = aType;
    SetColor(aobj->GetParentColor(FaceOf(aobj->fsd)));
    if (aType == 2)
        sbDir = LowerProp(vcl::GetEnumPropByName(aControl, "Kind")) == "sbhorizontal" ? 0 : 1;
    if (HWND P = GetParent(hwnd)) SetParentWindow(P);
    SetPosition(hwnd);
}

void TWScrollbar::AttachHwnd(TSkinControl* aobj, HWND ahwnd, uint8_t aType) {
    if (!aobj || !ahwnd) return;
    obj = aobj;
    hwnd = ahwnd;
    sbType = aType;
    sbDir = aType == 2 ? 1 : aType;
    if (HWND P = GetParent(hwnd)) SetParentWindow(P);
    SetPosition(hwnd);
}

bool TWScrollbar::BarInfo(SCROLLBARINFO& Info) {
    if (!hwnd || !IsWindow(hwnd)) return false;
    if (sbType != 2) return GetBarInfo(hwnd, sbDir ? OBJID_VSCROLL : OBJID_HSCROLL, Info);
    // A scroll-bar control: the bar is the control itself.
    Info = SCROLLBARINFO{};
    RECT R{};
    if (!GetWindowRect(hwnd, &R)) return false;
    Info.rcScrollBar = R;
    SCROLLINFO S;
    S.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
    if (!GetScrollInfo(hwnd, SB_CTL, &S)) return false;
    const int L = sbDir ? R.bottom - R.top : R.right - R.left;
    const TThumbExtent T = ControlThumb(L, CW, S.nMin, S.nMax, int(S.nPage), S.nPos, true);
    Info.xyThumbTop = T.Start;
    Info.xyThumbBottom = std::max(T.Start, T.End);
    if (!IsWindowVisible(hwnd)) Info.rgstate[0] |= STATE_SYSTEM_INVISIBLE;
    if (!IsWindowEnabled(hwnd)) Info.rgstate[0] |= STATE_SYSTEM_UNAVAILABLE;
    return true;
}

void TWScrollbar::SetPosition(HWND ahwnd) {
    hwnd = ahwnd;
    SCROLLBARINFO Info;
    if (!BarInfo(Info)) {
        sbVisible = false;
        return;
    }
    if (!(DWORD(GetWindowLongW(hwnd, GWL_STYLE)) & WS_VISIBLE) ||
        (Info.rgstate[0] & STATE_SYSTEM_INVISIBLE)) {
        HideScrollbar();
        return;
    }
    const RECT S = Info.rcScrollBar;
    POINT A{S.left, S.top}, B{S.right, S.bottom};
    ::velmo::ScreenToClient(hwnd, &A);
    ::velmo::ScreenToClient(hwnd, &B);
    sbRect =
        sbType == 2 ? RECT{0, 0, S.right - S.left, S.bottom - S.top} : RECT{A.x, A.y, B.x, B.y};
    Len = sbDir ? S.bottom - S.top : S.right - S.left;
    OffsetSC = POINT{S.left, S.top};
    POINT At{S.left, S.top};
    if (HWND P = GetParent(hwnd)) ::velmo::ScreenToClient(P, &At);
    const HWND Me = Handle();
    sbVisible = true;
    SetVisible(true);
    ShowWindow(Me, SW_SHOWNA);
    // Just above the covered window.
    HWND Before = GetWindow(hwnd, GW_HWNDPREV);
    if (Before == Me) Before = GetWindow(Me, GW_HWNDPREV);
    SetWindowPos(Me, Before ? Before : HWND_TOP, At.x, At.y, S.right - S.left, S.bottom - S.top,
                 SWP_NOACTIVATE);
    MoveWindow(Me, At.x, At.y, S.right - S.left, S.bottom - S.top, TRUE);
}

void TWScrollbar::HideScrollbar() {
    if (HandleAllocated()) ShowWindow(Handle(), SW_HIDE);
    sbVisible = false;
    SetVisible(false);
}

void TWScrollbar::ButtonUp() {
    fdown = false;
    ReleaseCapture();
    if (sbType == 2) Invalidate();
}

bool TWScrollbar::Look(TScrollBarLook& L) {
    if (!obj || !obj->fsd) return false;
    SCROLLBARINFO Info;
    if (!BarInfo(Info) || (Info.rgstate[0] & STATE_SYSTEM_INVISIBLE)) return false;
    const RECT S = Info.rcScrollBar;
    const int W = S.right - S.left, H = S.bottom - S.top;
    if (W < 0 || H < 0) return false;
    if (sbType != 2 && (W > Width() || H > Height())) return false;
    L.Vertical = sbDir != 0;
    L.CW = CW;
    L.Enabled = !(Info.rgstate[0] & STATE_SYSTEM_UNAVAILABLE);
    L.Len = L.Vertical ? H : W;
    Len = L.Len;
    TDataSkinObject* Arrows = obj->fsd->SArrow.get();
    L.GripLen = Arrows ? Arrows->Map.Height() : 0;
    L.Thickness = ScrollBarThickness(L.GripLen, CW);
    L.ScrollPos = scrollpos;
    L.Down = fdown;
    L.Room = L.Vertical ? Height() : Width();
    if (sbType == 2) L.Room = L.Len;
    const int Length = Info.xyThumbBottom - Info.xyThumbTop;
    if (fdown && scrollpos == spThumb && sbType != 2) {
        POINT C{};
        GetCursorPos(&C);
        const int Delta = L.Vertical ? C.y - trackp.y : C.x - trackp.x;
        thumbTop = FollowThumb(trackthumb, Delta, CW, L.Len, Length);
    } else {
        thumbTop = Info.xyThumbTop;
    }
    thumbbottom = thumbTop + Length;
    L.Thumb = TThumbExtent{thumbTop, thumbbottom};
    return true;
}

void TWScrollbar::Paint() {
    TScrollBarLook L;
    if (!Look(L) || !obj || !obj->fsd) return;
    const int BW = L.Vertical ? L.Thickness : L.Len, BH = L.Vertical ? L.Len : L.Thickness;
    if (!Reuse(FBuf, BW, BH)) return;
    PaintSkinScrollBar(FBuf.Canvas().Handle(), L, *obj->fsd);
    HDC Dc = Canvas().Handle();
    if (!Dc) return;
    HDC Src = FBuf.Canvas().Handle();
    if (sbType == 2) {
        SetStretchBltMode(Dc, COLORONCOLOR);
        StretchBlt(Dc, 0, 0, Width(), Height(), Src, 0, 0, BW, BH, SRCCOPY);
    } else {
        BitBlt(Dc, 0, 0, BW, BH, Src, 0, 0, SRCCOPY);
    }
}

void TWScrollbar::MouseDownOnBar(vcl::TMessage& Message) {
    GetCursorPos(&trackp);
    POINT P{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
    SCROLLBARINFO Info;
    if (!BarInfo(Info)) return;
    if (sbType == 2) {
        // The press works on the control's own numbers, without the
        // painted thumb's least length.
        RECT R{};
        GetClientRect(hwnd, &R);
        const int L = sbDir ? R.bottom : R.right;
        const int Min = int(vcl::GetOrdPropByName(control, "Min"));
        const int Max = int(vcl::GetOrdPropByName(control, "Max"));
        const int Page = int(std::max<int64_t>(0, vcl::GetOrdPropByName(control, "PageSize")));
        const int Pos = int(vcl::GetOrdPropByName(control, "Position"));
        if (control && vcl::FindPropInfo(control, "Position")) {
            const TThumbExtent T = ControlThumb(L, CW, Min, Max, Page, Pos, false);
            Info.xyThumbTop = T.Start;
            Info.xyThumbBottom = std::max(T.Start, T.End);
        }
    }
    trackthumb = Info.xyThumbTop;
    thumbTop = Info.xyThumbTop;
    thumbbottom = Info.xyThumbBottom;
    scrollpos = ScrollHitTest(sbDir ? P.y : P.x, CW, thumbTop, thumbbottom, Len);
    if (sbType != 2) {
        OffsetSC = POINT{Info.rcScrollBar.left, Info.rcScrollBar.top};
        P.x += OffsetSC.x;
        P.y += OffsetSC.y;
    }
    fdown = true;
    Invalidate();
    ReleaseCapture();
    const HWND Target = hwnd;
    const TSkinRef<TSkinControl> Owner(obj);
    // The layer's own tracking of the real bar runs inside this call.
    if (sbType == 2)
        SendMessageW(Target, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(P.x, P.y));
    else
        SendMessageW(Target, WM_NCLBUTTONDOWN, sbDir ? HTVSCROLL : HTHSCROLL, MAKELPARAM(P.x, P.y));
    if (!Owner.Get()) return;
    fdown = false;
    ReleaseCapture();
    Invalidate();
}

void TWScrollbar::WndProc(vcl::TMessage& Message) {
    switch (Message.Msg) {
        case WM_ERASEBKGND:
            Message.Result = 1;
            return;
        case WM_MOUSEMOVE: {
            vcl::TCustomPanel::WndProc(Message);
            const int a = sbDir ? GET_Y_LPARAM(Message.LParam) : GET_X_LPARAM(Message.LParam);
            const int Part = ScrollHitTest(a, CW, thumbTop, thumbbottom, Len);
            if (Part != scrollpos) {
                scrollpos = Part;
                Invalidate();
            }
            if (HandleAllocated()) TrackMouseLeave(Handle());
            return;
        }
        case WM_MOUSELEAVE:
            vcl::TCustomPanel::WndProc(Message);
            if (!fdown) {
                scrollpos = spNone;
                Invalidate();
            }
            return;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            vcl::TCustomPanel::WndProc(Message);
            MouseDownOnBar(Message);
            return;
        case WM_LBUTTONUP: {
            vcl::TCustomPanel::WndProc(Message);
            POINT P{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
            if (sbType != 2) {
                P.x += OffsetSC.x;
                P.y += OffsetSC.y;
            }
            fdown = false;
            ReleaseCapture();
            if (sbType == 2) {
                PostMessageW(hwnd, WM_LBUTTONUP, MK_LBUTTON, MAKELPARAM(P.x, P.y));
                Invalidate();
            } else {
                PostMessageW(hwnd, WM_NCLBUTTONUP, sbDir ? HTVSCROLL : HTHSCROLL,
                             MAKELPARAM(P.x, P.y));
            }
            return;
        }
        default:
            vcl::TCustomPanel::WndProc(Message);
            return;
    }
}

// --- TSkinScrollbar ----------------------------------------------------------------------------

TSkinScrollbar::TSkinScrollbar(vcl::TComponent* AOwner) : TSkinControl(AOwner) {}

TSkinScrollbar::~TSkinScrollbar() { FreeBars(); }

void TSkinScrollbar::FreeBars() {
    delete hb;
    hb = nullptr;
    delete vb;
    vb = nullptr;
}

void TSkinScrollbar::Init(vcl::TComponent* sf, TSkinData* sd, vcl::TCanvas* acanvas, bool) {
    if (Inited) return;
    InitScrollbar(OwnerControl(), sd, acanvas, sf);
}

void TSkinScrollbar::InitScrollbar(vcl::TWinControl* acontrol, TSkinData* sd, vcl::TCanvas* acanvas,
                                   vcl::TComponent* sf) {
    if (Inited || !BindControl(acontrol, sd, acanvas, sf)) return;
    border = LowerProp(vcl::GetEnumPropByName(control, "BorderStyle")) != "bsnone";
    if (std::string_view(control->ClassName()) == "TImageScrollBox" || kind == 1) border = false;
    const vcl::TPropInfo* Fixed = vcl::FindPropInfo(control, "FixedColor");
    if (Fixed && Fixed->Kind == vcl::TTypeKind::tkInteger && Fixed->GetOrd && Fixed->SetOrd) {
        oldcolor = TColor(Fixed->GetOrd(*control));
        newColor = true;
        Fixed->SetOrd(*control, int64_t(FaceOf(fsd)));
    }
    hb = new TWScrollbar(this);
    hb->Attach(this, control, 0);
    vb = new TWScrollbar(this);
    vb->Attach(this, control, 1);
    hb->SetEnabled(control->Enabled());
    vb->SetEnabled(control->Enabled());
    if (!control->Visible()) {
        hb->HideScrollbar();
        vb->HideScrollbar();
    }
    OldWndProc = control->WindowProc();
    control->SetWindowProc(vcl::WndMethod<&TSkinControl::NewWndProc>(this));
    Inited = true;
    skinstate = 1;
}

void TSkinScrollbar::SkinChange() {
    if (!newColor || !control) return;
    const vcl::TPropInfo* Fixed = vcl::FindPropInfo(control, "FixedColor");
    if (Fixed && Fixed->SetOrd) Fixed->SetOrd(*control, int64_t(FaceOf(fsd)));
}

void TSkinScrollbar::Unsubclass() {
    if (newColor && control && !control->Destroying()) {
        const vcl::TPropInfo* Fixed = vcl::FindPropInfo(control, "FixedColor");
        if (Fixed && Fixed->SetOrd) Fixed->SetOrd(*control, int64_t(oldcolor));
    }
    newColor = false;
    TSkinControl::Unsubclass();
    if (skinstate != 6) FreeBars();
}

void TSkinScrollbar::DrawBorder(HDC Dc) {
    RECT W{};
    if (!Dc || !GetWindowRect(hwnd, &W)) return;
    RECT R{0, 0, W.right - W.left, W.bottom - W.top};
    Frame(Dc, R, ShadowOf(fsd));
    R.left += 1, R.top += 1, R.right -= 1, R.bottom -= 1;
    Frame(Dc, R, FaceOf(fsd));
}

bool TSkinScrollbar::BeforeProc(vcl::TMessage& Message) {
    if (Message.Msg == WM_NCPAINT && border) {
        CallDefault(Message);
        if (HDC Dc = GetWindowDC(hwnd)) {
            DrawBorder(Dc);
            ReleaseDC(hwnd, Dc);
        }
        return false;
    }
    return TSkinControl::BeforeProc(Message);
}

void TSkinScrollbar::AfterProc(vcl::TMessage& Message) {
    switch (Message.Msg) {
        case WM_SIZE:
        case WM_WINDOWPOSCHANGED:
            if (hb) hb->SetPosition(hwnd);
            if (vb) vb->SetPosition(hwnd);
            break;
        case WM_HSCROLL:
        case WM_VSCROLL:
            ShowScrolled(Message.Msg == WM_HSCROLL ? hb : vb, Message.WParam);
            break;
        case WM_MOUSEWHEEL:
            if (hb && hb->sbVisible) hb->Invalidate();
            if (vb && vb->sbVisible) vb->Invalidate();
            break;
        case vcl::CM_VISIBLECHANGED:
            for (TWScrollbar* B : {hb, vb}) {
                if (!B) continue;
                if (Message.WParam)
                    B->SetPosition(hwnd);
                else
                    B->HideScrollbar();
            }
            break;
        case vcl::CM_ENABLEDCHANGED:
            if (control) {
                if (hb) hb->SetEnabled(control->Enabled());
                if (vb) vb->SetEnabled(control->Enabled());
            }
            break;
        case vcl::CM_RECREATEWND:
            // The form skinner makes a new skinner for the new window.
            if (HWND F = FormWindow(skinform))
                PostMessageW(F, SM_REBUILDSCROLLBAR, WPARAM(hwnd), 0);
            break;
        case WM_SKINPAINTFRAME:
            if (Message.LParam == vcl::SkinMessageMark) {
                if (Message.WParam) DrawBorder(reinterpret_cast<HDC>(Message.WParam));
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

void TSkinScrollbar::DrawControl(HDC dc, const RECT&) {
    const DWORD Style = DWORD(GetWindowLongW(hwnd, GWL_STYLE));
    if (vb) {
        if (vb->sbVisible)
            vb->Invalidate();
        else if (Style & WS_VSCROLL)
            vb->SetPosition(hwnd);
    }
    if (hb) {
        if (hb->sbVisible)
            hb->Invalidate();
        else if (Style & WS_HSCROLL)
            hb->SetPosition(hwnd);
    }
    FillCorner(dc, hwnd, hb, vb, fsd);
}

// --- TSkinListView ------------------------------------------------------------------------------

void TSkinListView::InitScrollbar(vcl::TWinControl* acontrol, TSkinData* sd, vcl::TCanvas* acanvas,
                                  vcl::TComponent* sf) {
    const bool Was = Inited;
    TSkinScrollbar::InitScrollbar(acontrol, sd, acanvas, sf);
    if (Was || !Inited || !hwnd) return;
    HWND Header = reinterpret_cast<HWND>(SendMessageW(hwnd, LVM_GETHEADER, 0, 0));
    if (!Header || !IsWindow(Header)) return;
    if (TSkinControl* H = CreateSkinControl("TSkinHeader", control->Owner())) {
        header = TSkinRef<TSkinControl>(H);
        H->Inithwnd(Header, fsd, fCanvas, skinform);
    }
}

// --- TSkinScrollbarH ---------------------------------------------------------------------------

TSkinScrollbarH::TSkinScrollbarH(vcl::TComponent* AOwner) : TSkinControl(AOwner) {}

TSkinScrollbarH::~TSkinScrollbarH() {
    delete hb;
    hb = nullptr;
    delete vb;
    vb = nullptr;
}

void TSkinScrollbarH::Inithwnd(HWND ahwnd, TSkinData* sd, vcl::TCanvas* acanvas,
                               vcl::TComponent* sf) {
    if (Inited) return;
    control = nullptr;
    TSkinControl::Inithwnd(ahwnd, sd, acanvas, sf);
    if (!Inited) return;
    hb = new TWScrollbar(this);
    hb->AttachHwnd(this, hwnd, 0);
    vb = new TWScrollbar(this);
    vb->AttachHwnd(this, hwnd, 1);
}

void TSkinScrollbarH::Unsubclass() {
    TSkinControl::Unsubclass();
    if (skinstate == 6) return;
    delete hb;
    hb = nullptr;
    delete vb;
    vb = nullptr;
}

void TSkinScrollbarH::AfterProc(vcl::TMessage& Message) {
    // A hidden window shows no bars.
    if (hwnd && !IsWindowVisible(hwnd)) {
        if (vb) vb->HideScrollbar();
        if (hb) hb->HideScrollbar();
    }
    switch (Message.Msg) {
        case WM_SIZE:
        case WM_NCPAINT: {
            if (hb) hb->SetPosition(hwnd);
            if (vb) vb->SetPosition(hwnd);
            // The repaint's own frame paint must not start another.
            static thread_local bool Busy = false;
            if (!Busy) {
                Busy = true;
                Redraw();
                Busy = false;
            }
            break;
        }
        case WM_HSCROLL:
        case WM_VSCROLL:
            ShowScrolled(Message.Msg == WM_HSCROLL ? hb : vb, Message.WParam);
            break;
        default:
            TSkinControl::AfterProc(Message);
            break;
    }
}

void TSkinScrollbarH::DrawControl(HDC dc, const RECT&) {
    if (hb && hb->sbVisible) hb->Invalidate();
    if (vb && vb->sbVisible) vb->Invalidate();
    FillCorner(dc, hwnd, hb, vb, fsd);
}

// --- TSkinScControl ----------------------------------------------------------------------------

TSkinScControl::TSkinScControl(vcl::TComponent* AOwner) : TSkinControl(AOwner) {}

TSkinScControl::~TSkinScControl() {
    delete sb;
    sb = nullptr;
}

void TSkinScControl::Init(vcl::TComponent* sf, TSkinData* sd, vcl::TCanvas* acanvas, bool) {
    if (Inited) return;
    InitScrollbar(OwnerControl(), sd, acanvas, sf);
}

void TSkinScControl::InitScrollbar(vcl::TWinControl* acontrol, TSkinData* sd, vcl::TCanvas* acanvas,
                                   vcl::TComponent* sf) {
    if (Inited || !BindControl(acontrol, sd, acanvas, sf)) return;
    sb = new TWScrollbar(this);
    sb->SetShowHint(control->ShowHint());
    sb->SetHint(control->Hint());
    sb->Attach(this, control, 2);
    if (!control->Visible()) sb->HideScrollbar();
    OldWndProc = control->WindowProc();
    control->SetWindowProc(vcl::WndMethod<&TSkinControl::NewWndProc>(this));
    Inited = true;
    skinstate = 1;
}

void TSkinScControl::Unsubclass() {
    TSkinControl::Unsubclass();
    if (skinstate == 6) return;
    delete sb;
    sb = nullptr;
}

void TSkinScControl::AfterProc(vcl::TMessage& Message) {
    switch (Message.Msg) {
        case WM_WINDOWPOSCHANGED:
            if (sb) sb->SetPosition(hwnd);
            break;
        case WM_NCPAINT:
            if (control && control->HandleAllocated()) hwnd = control->Handle();
            if (sb) sb->SetPosition(hwnd);
            break;
        case SBM_SETSCROLLINFO:
        case vcl::CN_VSCROLL:
        case vcl::CN_HSCROLL:
            if (sb) sb->Invalidate();
            break;
        case vcl::CM_VISIBLECHANGED:
            if (sb) {
                if (Message.WParam)
                    sb->SetPosition(hwnd);
                else
                    sb->HideScrollbar();
            }
            break;
        default:
            TSkinControl::AfterProc(Message);
            break;
    }
}

void TSkinScControl::DrawControl(HDC, const RECT&) {
    if (sb) sb->Invalidate();
}

// --- TComboxScrollBar ----------------------------------------------------------------------------

TComboxScrollBar::TComboxScrollBar(vcl::TComponent* AOwner) : TSkinControl(AOwner) {
    control = nullptr;
    cw = GetSystemMetrics(SM_CXHSCROLL);
}

bool TComboxScrollBar::BeforeProc(vcl::TMessage& Message) {
    switch (Message.Msg) {
        case WM_NCPAINT:
            return true;
        case WM_NCMOUSEMOVE:
            return !(Message.WParam == HTHSCROLL || Message.WParam == HTVSCROLL);
        case WM_NCLBUTTONDOWN:
            if (Message.WParam == HTVSCROLL &&
                DragThumb(POINT{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)})) {
                Message.Result = 0;
                return false;
            }
            return true;
        case WM_CAPTURECHANGED:
            if (FDragging && reinterpret_cast<HWND>(Message.LParam) != hwnd) {
                // Wakes the drag loop, which ends as on a release.
                FCaptureLost = true;
                PostMessageW(hwnd, WM_NULL, 0, 0);
            }
            return true;
        default:
            return TSkinControl::BeforeProc(Message);
    }
}

void TComboxScrollBar::AfterProc(vcl::TMessage& Message) {
    switch (Message.Msg) {
        case WM_NCPAINT:
        case WM_HSCROLL:
        case WM_VSCROLL:
        case WM_LISTSCROLLED:
            PaintControl(nullptr);
            break;
        default:
            TSkinControl::AfterProc(Message);
            break;
    }
}

void TComboxScrollBar::DrawControl(HDC dc, const RECT& rc) {
    if (!fsd || !dc) return;
    SCROLLBARINFO Info;
    if (!GetBarInfo(hwnd, OBJID_VSCROLL, Info) || (Info.rgstate[0] & STATE_SYSTEM_INVISIBLE))
        return;
    RECT W{};
    if (!GetWindowRect(hwnd, &W)) return;
    const RECT S = Info.rcScrollBar;
    const int BarW = S.right - S.left, BarH = S.bottom - S.top;
    if (BarW <= 0 || BarH <= 0) return;
    TScrollBarLook L;
    L.Vertical = true;
    L.CW = cw;
    L.Enabled = !(Info.rgstate[0] & STATE_SYSTEM_UNAVAILABLE);
    // The arrows lie at the bar's own ends.
    L.Len = BarH;
    len = L.Len;
    TDataSkinObject* Arrows = fsd->SArrow.get();
    L.GripLen = Arrows ? Arrows->Map.Height() : 0;
    L.Thickness = ScrollBarThickness(L.GripLen, cw);
    L.ScrollPos = spNone;
    L.Room = rc.bottom - (S.top - W.top);
    thumbtop = Info.xyThumbTop;
    thumbBottom = Info.xyThumbBottom;
    L.Thumb = TThumbExtent{thumbtop, thumbBottom};
    if (!Reuse(FBuf, L.Thickness, L.Len)) return;
    PaintSkinScrollBar(FBuf.Canvas().Handle(), L, *fsd);
    BitBlt(dc, S.left - W.left, S.top - W.top, std::min(BarW, L.Thickness), L.Len,
           FBuf.Canvas().Handle(), 0, 0, SRCCOPY);
}

bool TComboxScrollBar::DragThumb(POINT P) {
    SCROLLBARINFO Info;
    if (FDragging || !GetBarInfo(hwnd, OBJID_VSCROLL, Info)) return false;
    const int a = P.y - Info.rcScrollBar.top;
    if (Info.xyThumbBottom <= Info.xyThumbTop || a < Info.xyThumbTop || a > Info.xyThumbBottom)
        return false;
    const HWND List = hwnd;
    SetCapture(List);
    POINT Start{};
    GetCursorPos(&Start);
    SCROLLINFO S;
    S.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
    GetScrollInfo(List, SB_VERT, &S);
    const int Offset0 = Info.xyThumbTop - cw;
    const int Track = (Info.rcScrollBar.bottom - Info.rcScrollBar.top) - 2 * cw;
    const int Thumb = Info.xyThumbBottom - Info.xyThumbTop;
    int Last = S.nPos;
    const TSkinRef<TSkinControl> Self(this);
    FDragging = true;
    FCaptureLost = false;
    // Waits for each message; a release, a loss of the capture or a quit
    // ends the drag (the quit is posted again for the loops outside).
    RunNestedLoop(MSGF_SCROLLBAR, [&](MSG& M) {
        if (!Self.Get() || !IsWindow(List)) return false;
        switch (M.message) {
            case WM_NCMOUSEMOVE:
            case WM_MOUSEMOVE: {
                TranslateMessage(&M);
                DispatchMessageW(&M);
                if (!Self.Get() || !IsWindow(List)) return false;
                POINT C{};
                GetCursorPos(&C);
                const int Pos = DragPosition(Offset0 + (C.y - Start.y), Track, Thumb, S.nMin,
                                             S.nMax, int(S.nPage));
                if (Pos != Last) SendMessageW(List, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, Pos), 0);
                Last = Pos;
                break;
            }
            case WM_NCLBUTTONUP:
            case WM_LBUTTONUP:
                return false;
            default:
                TranslateMessage(&M);
                DispatchMessageW(&M);
                break;
        }
        if (!Self.Get() || !IsWindow(List)) return false;
        return !FCaptureLost && GetCapture() == List;
    });
    if (Self.Get()) FDragging = false;
    if (!IsWindow(List)) return true;
    if (GetCapture() == List) ReleaseCapture();
    SendMessageW(List, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, Last), 0);
    PostMessageW(List, WM_VSCROLL, SB_ENDSCROLL, 0);
    return true;
}

// --- Registration
// ---------------------------------------------------------------------------------

void RegisterScrollBarSkinners() {
    RegisterSkinControl("TSkinScrollbar",
                        [](vcl::TComponent* O) -> TSkinControl* { return new TSkinScrollbar(O); });
    RegisterSkinControl("TSkinListView",
                        [](vcl::TComponent* O) -> TSkinControl* { return new TSkinListView(O); });
    RegisterSkinControl("TSkinScrollbarH",
                        [](vcl::TComponent* O) -> TSkinControl* { return new TSkinScrollbarH(O); });
    RegisterSkinControl("TSkinScControl",
                        [](vcl::TComponent* O) -> TSkinControl* { return new TSkinScControl(O); });
    RegisterSkinControl("TComboxScrollBar", [](vcl::TComponent* O) -> TSkinControl* {
        return new TComboxScrollBar(O);
    });
}

}  // namespace velmo
