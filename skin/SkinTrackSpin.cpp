#include "skin/SkinTrackSpin.h"

#include <algorithm>

#include "platform/ui/components/Graphics.h"
#include "skin/SkinDraw.h"
#include "skin/SkinHeader.h"
#include "skin/SkinImageUtil.h"
#include "skin/SkinManager.h"

namespace velmo {

namespace skintrackspin_detail {
namespace {

constexpr uint32_t KeyColour = 0xFF00FF;

COLORREF Rgb(uint32_t SkinColour) { return vcl::ColorToRGB(TColor(SkinColour)); }

void FillSolid(HDC Dc, const RECT& R, COLORREF Colour) {
    HBRUSH B = CreateSolidBrush(Colour);
    FillRect(Dc, &R, B);
    DeleteObject(B);
}

DWORD TrackStyleOf(HWND Wnd) { return DWORD(GetWindowLongW(Wnd, GWL_STYLE)); }

// Src's (Sx, Sy, Sw, Sh) stretched to (X, Y, W, H) of Dc; nothing when
// either has no positive size.
void Part(HDC Dc, int X, int Y, int W, int H, HDC Src, int Sx, int Sy, int Sw, int Sh) {
    if (W <= 0 || H <= 0 || Sw <= 0 || Sh <= 0) return;
    StretchBlt(Dc, X, Y, W, H, Src, Sx, Sy, Sw, Sh, SRCCOPY);
}

// Binds a component canvas to a bitmap for as long as it lives.
struct TBitmapCanvas {
    explicit TBitmapCanvas(TBitmap& Bmp) { Canvas.SetHandle(Bmp.Canvas().Handle()); }
    ~TBitmapCanvas() { Canvas.SetHandle(nullptr); }
    TBitmapCanvas(const TBitmapCanvas&) = delete;
    TBitmapCanvas& operator=(const TBitmapCanvas&) = delete;
    vcl::TCanvas Canvas;
};

}  // namespace
}  // namespace skintrackspin_detail

using namespace skintrackspin_detail;

// --- Track bar -------------------------------------------------------------------------

TTrackDrawStep TrackBarDrawStep(DWORD Stage, DWORD_PTR Item) {
    if (Stage == CDDS_PREPAINT) return {CDRF_NOTIFYITEMDRAW, TTrackPart::None};
    if (Stage == CDDS_ITEMPREPAINT) {
        if (Item == TBCD_THUMB) return {CDRF_SKIPDEFAULT, TTrackPart::Thumb};
        if (Item == TBCD_CHANNEL) return {CDRF_SKIPDEFAULT, TTrackPart::Channel};
    }
    return {CDRF_DODEFAULT, TTrackPart::None};
}

void DrawTrackChannel(HDC dc, const RECT& Channel, bool Vertical, TSkinData& sd) {
    if (!dc) return;
    TDataSkinObject* Obj = Vertical && sd.TrackBarVert ? sd.TrackBarVert.get() : sd.TrackBar.get();
    if (!Obj || Obj->Map.Empty()) return;
    const bool Upright = Vertical && Obj == sd.TrackBarVert.get();
    TBitmap& Map = Obj->Map;
    TCanvasLock Lock(Map.Canvas());
    HDC Src = Map.Canvas().Handle();
    if (!Src) return;
    const int mw = Map.Width(), mh = Map.Height();
    const RECT& r = Obj->r;
    // Pixels copied as they are, whatever the DC was set to.
    const int OldMode = SetStretchBltMode(dc, COLORONCOLOR);
    struct TRestore {
        HDC Dc;
        int Mode;
        ~TRestore() {
            if (Mode) SetStretchBltMode(Dc, Mode);
        }
    } Restore{dc, OldMode};
    if (Upright) {
        // The control gives a vertical channel as if it lay.
        const RECT C{Channel.top, Channel.left, Channel.bottom, Channel.right};
        const int W = C.right - C.left, H = C.bottom - C.top;
        const int X = C.left + (mw < W ? (W - mw) / 2 : 0);
        Part(dc, X, C.top, mw, r.top, Src, 0, 0, mw, r.top);
        Part(dc, X, C.top + r.top, mw, H - r.top - r.bottom, Src, 0, r.top, mw,
             mh - r.top - r.bottom);
        Part(dc, X, C.bottom - r.bottom, mw, r.bottom, Src, 0, mh - r.bottom, mw, r.bottom);
        return;
    }
    const RECT& C = Channel;
    const int W = C.right - C.left, H = C.bottom - C.top;
    const int Y = C.top + (mh < H ? (H - mh) / 2 : 0);
    Part(dc, C.left, Y, r.left, mh, Src, 0, 0, r.left, mh);
    Part(dc, C.left + r.left, Y, W - r.left - r.right, mh, Src, r.left, 0, mw - r.left - r.right,
         mh);
    Part(dc, C.right - r.right, Y, r.right, mh, Src, mw - r.right, 0, r.right, mh);
}

void DrawTrackThumb(HDC dc, const RECT& Thumb, bool Vertical, TSkinData& sd) {
    if (!dc) return;
    TDataSkinObject* Obj = Vertical && sd.TrackVert ? sd.TrackVert.get() : sd.TrackHorz.get();
    if (Obj && !Obj->Map.Empty()) {
        if (Thumb.right <= Thumb.left || Thumb.bottom <= Thumb.top) return;
        TCanvasLock Lock(Obj->Map.Canvas());
        DrawSkinFrame(dc, Thumb, Obj->Map, true, 5, 2);
        return;
    }
    vcl::TCanvas C;
    C.SetHandle(dc);
    C.Pen().Color = TColor(Rgb(sd.Colors[7]));
    C.Pen().Style = vcl::psSolid;
    C.Brush().Color = vcl::clWhite;
    C.Brush().Style = vcl::bsSolid;
    C.Rectangle(Thumb.left, Thumb.top, Thumb.right, Thumb.bottom);
    C.SetHandle(nullptr);
}

bool TSkinTrackBar::BeforeProc(vcl::TMessage& Message) {
    if (Message.Msg != WM_NOTIFY && Message.Msg != vcl::CN_NOTIFY)
        return TSkinControl::BeforeProc(Message);
    // The skinning layer's own message of this number carries its mark, not
    // a notification.
    if (Message.Msg == vcl::CN_NOTIFY && Message.LParam == vcl::SkinMessageMark)
        return TSkinControl::BeforeProc(Message);
    const auto* Hdr = reinterpret_cast<const NMHDR*>(Message.LParam);
    if (!Hdr || Hdr->code != NM_CUSTOMDRAW) return true;
    const auto* Cd = reinterpret_cast<const NMCUSTOMDRAW*>(Message.LParam);
    const TTrackDrawStep Step = TrackBarDrawStep(Cd->dwDrawStage, Cd->dwItemSpec);
    if (fsd && hwnd && Step.Paint != TTrackPart::None) {
        const bool Vertical = (TrackStyleOf(hwnd) & TBS_VERT) != 0;
        if (Step.Paint == TTrackPart::Channel) {
            RECT R{};
            SendMessageW(hwnd, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&R));
            DrawTrackChannel(Cd->hdc, R, Vertical, *fsd);
        } else if (IsWindow(hwnd)) {
            RECT R{};
            SendMessageW(hwnd, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&R));
            DrawTrackThumb(Cd->hdc, R, Vertical, *fsd);
        }
    }
    Message.Result = Step.Answer;
    return false;
}

void TSkinTrackBar::SkinChange() {
    if (!hwnd) return;
    const HWND Had = GetFocus();
    SetFocus(hwnd);
    if (Had && Had != hwnd && IsWindow(Had)) SetFocus(Had);
}

// --- Up-down -----------------------------------------------------------------------------

TSpinStates SpinButtonStates(bool Vertical, int Width, int Height, POINT Cursor, uint8_t state,
                             bool Enabled) {
    if (!Enabled) return {3, 3};
    const int Button = (state & scsPressed) ? 2 : (state & scsHot) ? 4 : 1;
    const bool InFirst = Vertical ? Cursor.y < Height / 2 : Cursor.x < Width / 2;
    return InFirst ? TSpinStates{Button, 1} : TSpinStates{1, Button};
}

RECT SpinRectInEdit(const RECT& rc, const RECT& SpinWindow, const RECT& EditWindow) {
    RECT R = rc;
    R.top += std::max(0, 3 - (SpinWindow.top - EditWindow.top));
    R.bottom -= std::max(0, 3 - (EditWindow.bottom - SpinWindow.bottom));
    R.right -= std::max(0, 3 - (EditWindow.right - SpinWindow.right));
    return R;
}

void DrawArrowGlyph(vcl::TCanvas& Canvas, int x, int y, int Kind) {
    auto Line = [&](int X1, int Y1, int X2, int Y2) {
        Canvas.MoveTo(X1, Y1);
        Canvas.LineTo(X2, Y2);
    };
    switch (Kind) {
        // The up and down arrows are filled triangles four rows high, drawn
        // row by row: diagonal strokes would leave pixels of the wide row
        // out, depending on how lines are rasterised.
        case 0:
            for (int K = 0; K < 4; ++K) Line(x - K, y + K, x + K + 1, y + K);
            break;
        case 1:
            for (int K = 0; K < 4; ++K) Line(x - K, y + 3 - K, x + K + 1, y + 3 - K);
            break;
        case 2:
            Canvas.MoveTo(x, y);
            Canvas.LineTo(x + 1, y + 2);
            Canvas.LineTo(x + 1, y - 2);
            Canvas.LineTo(x - 1, y);
            Canvas.LineTo(x + 1, y + 2);
            break;
        case 3:
            Canvas.MoveTo(x, y);
            Canvas.LineTo(x - 1, y + 2);
            Canvas.LineTo(x - 1, y - 2);
            Canvas.LineTo(x + 1, y);
            Canvas.LineTo(x - 1, y + 2);
            break;
        default:
            break;
    }
}

void DrawSpinPlain(vcl::TCanvas& Canvas, const RECT& Rect, int a, int State, const TSkinData& sd) {
    Canvas.Brush().Style = vcl::bsSolid;
    Canvas.Brush().Color = TColor(Rgb(State == 2 || State == 4 ? sd.Colors[7] : sd.Colors[3]));
    Canvas.Pen().Style = vcl::psSolid;
    Canvas.Pen().Color = TColor(Rgb(sd.Colors[8]));
    Canvas.Rectangle(Rect.left, Rect.top, Rect.right, Rect.bottom);
    const int W = Rect.right - Rect.left, H = Rect.bottom - Rect.top;
    const int x = Rect.left + W / 2;
    const int y = Rect.top + H / 2 - (a < 2 ? 2 : 0);
    DrawArrowGlyph(Canvas, x, y, a);
}

void TSkinUpDown::ListProperties(vcl::TPropList& Out) const {
    using U = TSkinUpDown;
    static const std::vector<vcl::TPropInfo> Props = {
        vcl::IntProp<U, int>("dir", &U::Dir, &U::SetDir),
        vcl::BoolProp<U>("inedit", &U::InEdit, &U::SetInEdit),
    };
    TSkinControl::ListProperties(Out);
    for (const auto& P : Props) Out.push_back(&P);
}

bool TSkinUpDown::BeforeProc(vcl::TMessage& Message) {
    switch (Message.Msg) {
        case WM_PAINT:
            WMPaint(Message);
            return false;
        case WM_ERASEBKGND:
            if (!control && hwnd && Message.WParam) {
                RECT R{};
                GetClientRect(hwnd, &R);
                FillSolid(reinterpret_cast<HDC>(Message.WParam), R, 0xFFFFFF);
            }
            Message.Result = 1;
            return false;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            const TSkinRef<TSkinControl> Self(this);
            CallDefault(Message);
            if (!Self.Get()) return false;
            state |= scsPressed;
            PaintControl(nullptr);
            return false;
        }
        case WM_LBUTTONUP: {
            state &= uint8_t(~scsPressed);
            const TSkinRef<TSkinControl> Self(this);
            CallDefault(Message);
            if (Self.Get()) PaintControl(nullptr);
            return false;
        }
        default:
            return TSkinControl::BeforeProc(Message);
    }
}

void TSkinUpDown::DrawControl(HDC dc, const RECT& rcIn) {
    if (!dc || !hwnd || !fsd) return;
    RECT rc = rcIn;
    if (inedit) {
        RECT Client{};
        GetClientRect(hwnd, &Client);
        FillSolid(dc, Client, 0xFFFFFF);
        RECT Own{}, Edit{};
        HWND Parent = GetParent(hwnd);
        if (Parent && GetWindowRect(hwnd, &Own) && GetWindowRect(Parent, &Edit))
            rc = SpinRectInEdit(rc, Own, Edit);
    }
    const int W = rc.right - rc.left, H = rc.bottom - rc.top;
    if (W <= 0 || H <= 0) return;
    TCanvasLock Lock(FBuf.Canvas());
    if (FBuf.Width() != W || FBuf.Height() != H) FBuf.SetSize(W, H);
    HDC B = FBuf.Canvas().Handle();
    if (!B) return;
    FillSolid(B, RECT{0, 0, W, H}, Rgb(fsd->Colors[3]));

    POINT Cursor{};
    GetCursorPos(&Cursor);
    ScreenToClient(hwnd, &Cursor);
    const DWORD Style = TrackStyleOf(hwnd);
    enabled = !(Style & WS_DISABLED);
    const bool Vertical = !(Style & UDS_HORZ) && dir != 1;
    const TSpinStates S = SpinButtonStates(Vertical, W, H, Cursor, state, enabled);
    const RECT First = Vertical ? RECT{0, 0, W, H / 2} : RECT{0, 0, W / 2, H};
    const RECT Second = Vertical ? RECT{0, H / 2, W, H} : RECT{W / 2, 0, W, H};

    TDataSkinBorder* Obj = Vertical ? fsd->VSpin.get() : fsd->HSpin.get();
    if (Obj && !Obj->Map.Empty()) {
        TCanvasLock MapLock(Obj->Map.Canvas());
        const bool Glyphs = !Obj->MaskMap.Empty();
        for (int I = 0; I < 2; ++I) {
            const RECT& R = I == 0 ? First : Second;
            const int Cell = SpinImageCell(I == 1, I == 0 ? S.First : S.Second);
            DrawSkinFrame(B, R, Obj->Map, true, 8, Cell);
            if (Glyphs) {
                TCanvasLock MaskLock(Obj->MaskMap.Canvas());
                DrawSkinFrameCentered(B, R, Obj->MaskMap, true, 8, Cell);
            }
        }
    } else {
        TBitmapCanvas C(FBuf);
        DrawSpinPlain(C.Canvas, First, Vertical ? 0 : 2, S.First, *fsd);
        DrawSpinPlain(C.Canvas, Second, Vertical ? 1 : 3, S.Second, *fsd);
    }
    BitBlt(dc, rc.left, rc.top, W, H, B, 0, 0, SRCCOPY);
}

// --- Progress bar -----------------------------------------------------------------------------

int ProgressFillLength(int Length, int Pos, int Min, int Max) {
    if (Max <= 0 || Pos <= 0 || Length <= 0) return 0;
    // An empty range (Max = Min) gives -1 here: nothing to fill.
    const int W = MulDiv(Length, Pos - Min, Max - Min);
    return W > 0 ? std::min(W, Length) : 0;
}

int ProgressChunkLength(int Length, int Pos, int Max) {
    if (Max <= 0 || Pos <= 0 || Length <= 0) return 0;
    const int W = MulDiv(Length, Pos, Max);
    return W > 0 ? std::min(W, Length) : 0;
}

bool PaintProgress(TBitmap& Out, int Width, int Height, bool Vertical, int Pos, int Min, int Max,
                   TSkinData& sd) {
    TDataSkinBorder* P = sd.progress.get();
    if (!P || P->Map.Empty()) return false;
    // A vertical bar is drawn lying and turned upright at the end.
    const int BW = Vertical ? Height : Width, BH = Vertical ? Width : Height;
    if (BW <= 0 || BH <= 0) return false;
    TCanvasLock Lock(Out.Canvas());
    if (Out.PixelFormat() != pf24bit) Out.SetPixelFormat(pf24bit);
    if (Out.Width() != BW || Out.Height() != BH) Out.SetSize(BW, BH);
    HDC Dc = Out.Canvas().Handle();
    if (!Dc) return false;
    FillSolid(Dc, RECT{0, 0, BW, BH}, Rgb(sd.Colors[3]));
    TCanvasLock MapLock(P->Map.Canvas());
    const RECT All{0, 0, BW, BH};
    if (P->style != 1) {
        DrawSkinRect(Dc, All, P->Map, P->r, 1, 2, true, P->Tile != 0, false);
        const int W = ProgressFillLength(BW, Pos, Min, Max);
        if (W > 0)
            DrawSkinRect(Dc, RECT{0, 0, W, BH}, P->Map, P->r, 2, 2, true, P->Tile != 0, false);
    } else {
        DrawSkinRect(Dc, All, P->Map, P->r, 1, 1, true, false, false);
        TDataSkinObject* C = sd.progresschunk.get();
        const int W = ProgressChunkLength(BW, Pos, Max);
        if (C && !C->Map.Empty() && W > 0) {
            TCanvasLock ChunkLock(C->Map.Canvas());
            const RECT Cell = SkinCellRect(C->Map.Width(), C->Map.Height(), 1, C->Frames());
            const int cw = Cell.right - Cell.left, ch = Cell.bottom - Cell.top;
            HDC Src = C->Map.Canvas().Handle();
            if (C->Tile == 1 && cw > 0 && ch > 0) {
                TBitmap Strip(W, ch);
                TCanvasLock StripLock(Strip.Canvas());
                HDC S = Strip.Canvas().Handle();
                for (int X = 0; X < W; X += cw) BitBlt(S, X, 0, cw, ch, Src, Cell.left, 0, SRCCOPY);
                BitBlt(Dc, C->r.left + 2, (BH - ch) / 2, W, ch, S, 0, 0, SRCCOPY);
            } else if (C->Tile != 1 && BH - 4 > 0) {
                TBitmap Strip(W, BH - 4);
                TCanvasLock StripLock(Strip.Canvas());
                HDC S = Strip.Canvas().Handle();
                StretchThreePart(S, RECT{0, 0, W, BH}, C->Map, C->r, 1, C->Frames(), false);
                BitBlt(Dc, 2, 2, W, BH - 4, S, 0, 0, SRCCOPY);
            }
        }
    }
    if (Vertical) RotateBitmapLeft(Out);
    return true;
}

bool TSkinProgress::BeforeProc(vcl::TMessage& Message) {
    switch (Message.Msg) {
        case WM_PAINT:
            if (!fsd || !fsd->progress || fsd->progress->Map.Empty()) return true;
            WMPaint(Message);
            Message.Result = 0;
            return false;
        case WM_ERASEBKGND:
            Message.Result = 1;
            return false;
        default:
            return TSkinControl::BeforeProc(Message);
    }
}

void TSkinProgress::DrawControl(HDC dc, const RECT& rc) {
    if (!dc || !hwnd || !fsd) return;
    const int Pos = int(SendMessageW(hwnd, PBM_GETPOS, 0, 0));
    const int Max = int(SendMessageW(hwnd, PBM_GETRANGE, 0, 0));
    const int Min = int(SendMessageW(hwnd, PBM_GETRANGE, 1, 0));
    const bool Vertical = (TrackStyleOf(hwnd) & PBS_VERTICAL) != 0;
    const int W = rc.right - rc.left, H = rc.bottom - rc.top;
    if (!PaintProgress(FBuf, W, H, Vertical, Pos, Min, Max, *fsd)) return;
    TCanvasLock Lock(FBuf.Canvas());
    if (HDC Src = FBuf.Canvas().Handle()) BitBlt(dc, rc.left, rc.top, W, H, Src, 0, 0, SRCCOPY);
}

// --- Registration ------------------------------------------------------------------------------

void RegisterTrackSpinHeaderSkinners() {
    RegisterSkinControl("TSkinTrackBar",
                        [](vcl::TComponent* O) -> TSkinControl* { return new TSkinTrackBar(O); });
    RegisterSkinControl("TSkinUpDown",
                        [](vcl::TComponent* O) -> TSkinControl* { return new TSkinUpDown(O); });
    RegisterSkinControl("TSkinProgress",
                        [](vcl::TComponent* O) -> TSkinControl* { return new TSkinProgress(O); });
    RegisterSkinControl("TSkinHeader",
                        [](vcl::TComponent* O) -> TSkinControl* { return new TSkinHeader(O); });
}

}  // namespace velmo
