// The skinned frame's painting: the four border strips, the caption with
// its title and caption buttons, the menu-bar strip, and the window region
// cut to the opaque pixels of the border pictures.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/fonts/DCText.h"
#include "platform/gdi/DC.h"
#include "platform/ui/Icons.h"
#include "platform/ui/components/Forms.h"
#include "platform/ui/components/Graphics.h"
#include "skin/SkinComponent.h"
#include "skin/SkinDraw.h"
#include "skin/SkinForm.h"
#include "skin/SkinImageUtil.h"
#include "skin/SkinManager.h"
#include "skin/SkinSysButton.h"

namespace velmo {

namespace skinformpaint {
namespace {

// Colour-scheme entries of the frame.
constexpr int ColTitleActive = 1, ColTitleInactive = 2, ColFace = 3;
// A caption wider or higher than this is cut, and a picture of the whole
// window larger than MaxFramePixels is not made: buffers stay bounded.
constexpr int MaxCaptionSide = 16384;
constexpr int64_t MaxFramePixels = int64_t(1) << 24;

bool FitsFrameBuffer(int W, int H) {
    return W > 0 && H > 0 && int64_t(W) * int64_t(H) <= MaxFramePixels;
}

void MoveRect(RECT& R, int Dx, int Dy) {
    R.left += Dx, R.right += Dx;
    R.top += Dy, R.bottom += Dy;
}

bool Has(TSkinFormIcons Icons, TSkinFormIcon I) { return Icons & (1 << I); }

TColor SchemeColor(const TSkinData* Fsd, int Index) {
    return TColor(ResolveSkinColor(Fsd->Colors[size_t(Index)]));
}

// A device context of the window for the frame, released on scope exit
// when it was taken here.
class TFrameDc {
public:
    TFrameDc(HWND Wnd, HDC Given) : FWnd(Wnd), FDc(Given) {
        if (!FDc) {
            FDc = GetWindowDC(Wnd);
            FOwn = true;
        }
    }
    ~TFrameDc() {
        if (FOwn && FDc) ReleaseDC(FWnd, FDc);
    }
    TFrameDc(const TFrameDc&) = delete;
    TFrameDc& operator=(const TFrameDc&) = delete;
    HDC Get() const { return FDc; }

private:
    HWND FWnd;
    HDC FDc;
    bool FOwn = false;
};

}  // namespace
}  // namespace skinformpaint

using namespace skinformpaint;

void TWndSkinForm::PaintFrame(HDC Dc) {
    if (!SkinTempBitmap || !(Skinstate == 1 || Skinstate == 3) || FormBorder == sbsNone || !fsd ||
        fsd->Empty)
        return;
    if (FormStyle == sfsMDIChild && Windowstate == swsMax) return;
    TFrameDc Frame(Hwnd, Dc);
    if (!Frame.Get()) return;
    // Painting never takes the window down: what cannot be drawn is left.
    try {
        GetWindowRect(Hwnd, &wTr);
        fwidth = wTr.right - wTr.left;
        fheight = wTr.bottom - wTr.top;
        const int W = fwidth, H = fheight;
        if (Windowstate == swsMin) {
            PaintCaption(Frame.Get());
        } else {
            DrawBorder(1, RECT{0, 0, bw.left, H}, Frame.Get());
            DrawBorder(2, RECT{W - bw.right, 0, W, H}, Frame.Get());
            DrawBorder(4, RECT{bw.left, H - bw.bottom, W - bw.right, H}, Frame.Get());
            PaintCaption(Frame.Get());
            if (menu) {
                DrawMenuBar(Frame.Get());
            } else if (MenuHeight > 0 && fsd->BGBrush) {
                const RECT Strip{bw.left, bw.top, W - bw.right, bw.top + MenuHeight};
                FillRect(Frame.Get(), &Strip, fsd->BGBrush);
            }
        }
    } catch (...) {
    }
    ActiveBtn = nullptr;
}

void TWndSkinForm::DrawBorder(int Piece, const RECT& Rect, HDC Dc) {
    if (Piece < 1 || Piece > 4 || !fsd) return;
    TDataSkinBorder* B = fsd->border[size_t(Piece)].get();
    const int W = Rect.right - Rect.left, H = Rect.bottom - Rect.top;
    if (!B || B->Map.Empty() || W <= 0 || H <= 0) return;
    const int N = B->Frames();
    const int I = (FWindowActive || N == 1) ? 1 : 2;
    auto Pic = BuildSkinBitmap(RECT{0, 0, W, H}, B->Map, B->r, Piece >= 3, B->Tile != 1, N, I);
    if (!Pic) return;
    BitBlt(Dc, Rect.left, Rect.top, W, H, Pic->Canvas().Handle(), 0, 0, SRCCOPY);
}

void TWndSkinForm::PaintCaption(HDC Dc) {
    if (!CaptionBuf) return;
    const int W = std::min(fwidth, MaxCaptionSide);
    const int Top = std::min<int>(bw.top, MaxCaptionSide);
    if (W <= 0) return;
    RECT Area{};
    if (Windowstate == swsMin) {
        const int H = std::min(fheight, MaxCaptionSide);
        if (!FitsFrameBuffer(W, H)) return;
        CaptionBuf->SetSize(W, H);
        const HBRUSH Face = CreateSolidBrush(COLORREF(SchemeColor(fsd, ColFace)));
        const RECT All{0, 0, W, H};
        FillRect(CaptionBuf->Canvas().Handle(), &All, Face);
        DeleteObject(Face);
        Area = RECT{0, 0, W, Top};
    } else {
        if (!FitsFrameBuffer(W, Top)) return;
        CaptionBuf->SetSize(W, Top);
        // The corners keep what the side borders painted.
        BitBlt(CaptionBuf->Canvas().Handle(), 0, 0, W, Top, Dc, 0, 0, SRCCOPY);
        Area = RECT{bw.left, 0, W - bw.right, Top};
    }
    const HDC BufDc = CaptionBuf->Canvas().Handle();
    DrawBorder(3, Area, BufDc);
    fCanvas->SetHandle(BufDc);
    for (int I = 0; I < int(SysBtn.size()); ++I) ButtonVisible(I);
    DrawTitle(*fCanvas, Area);
    if (CaptionBack) *CaptionBack = *CaptionBuf;
    PlaceButtons();
    DrawButtons(*fCanvas);
    fCanvas->SetHandle(nullptr);
    BitBlt(Dc, 0, 0, CaptionBuf->Width(), CaptionBuf->Height(), BufDc, 0, 0, SRCCOPY);
    SetBkMode(Dc, OPAQUE);
}

void TWndSkinForm::DrawTitle(vcl::TCanvas& Canvas, const RECT& Area) {
    if (!fsd) return;
    const std::u16string Text = bstr + GetWindowTextOf(Hwnd) + astr;
    const TDataSkinTitle* Title = fsd->Title.get();
    const RECT Margin = Title ? Title->r : RECT{};
    const int BackLeft = Title ? Title->backleft : 0, BackRight = Title ? Title->backright : 0;
    const int Align = Title ? Title->Aligment : 0;

    RightBtn = 0;
    for (TWinSysButton* B : SysBtn)
        if (B && B->data && B->data->Align == 1 && !B->data->Map.Empty() && B->visible)
            RightBtn = std::max<int>(RightBtn, B->data->XCoord);

    if (CaptionFont) Canvas.Font().Assign(*CaptionFont);
    const COLORREF TextColor =
        COLORREF(SchemeColor(fsd, FWindowActive ? ColTitleActive : ColTitleInactive));
    const HDC Dc = Canvas.TextHandle();
    const int OldMode = SetBkMode(Dc, TRANSPARENT);
    SetTextColor(Dc, TextColor);

    RECT T = Area;
    SkinDrawText(Dc, Text, T, DT_CALCRECT | DT_NOCLIP | DT_NOPREFIX);
    T.right += BackLeft + BackRight;
    const int AreaW = Area.right - Area.left, w = T.right - T.left;
    const int AreaH = Area.bottom - Area.top, h = T.bottom - T.top;
    int X = 0;
    if (bidileft) {
        X = Align == 0   ? AreaW - RightBtn - w
            : Align == 1 ? (AreaW - RightBtn - w) / 2
                         : Margin.left;
    } else {
        X = Align == 0 ? Margin.left : Align == 1 ? (AreaW - w) / 2 : AreaW - Margin.right - w;
    }
    const int Y = (AreaH - h) / 2 + Margin.top / 2;
    MoveRect(T, X, Y);
    if (bidileft && X <= 0) T.left = Margin.left;
    if (bidileft) {
        MoveRect(T, 10, 0);
    } else if (dwstyle & WS_POPUP) {
        const int Limit = Area.right - RightBtn - 5;
        if (RightBtn > 5 && Limit < T.right) T.right = Limit;
    } else {
        const int Limit = Area.right - Margin.right;
        if (Limit < T.right) T.right = Limit;
    }
    if (FormBorder == sbsDialog && Align == 0) T.left -= 16;
    ctr = T;
    if (Title && !Title->Map.Empty() && T.right > T.left)
        DrawThreePart(Canvas, RECT{T.left, Area.top, T.right, Area.bottom},
                      const_cast<TDataSkinTitle*>(Title)->Map, RECT{BackLeft, 0, BackRight, 0},
                      FWindowActive ? 1 : 2, 2, true, true);
    T.left += BackLeft;
    T.right -= BackRight;
    UINT Flags = DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
    if (bidileft) Flags |= DT_RIGHT | DT_RTLREADING;
    RECT Out = T;
    if (Out.right > Out.left) {
        // Drawing the title's back renews the canvas's font and brush, which
        // set the text colour and an opaque background again.
        const HDC TextDc = Canvas.TextHandle();
        SetBkMode(TextDc, TRANSPARENT);
        SetTextColor(TextDc, TextColor);
        SkinDrawText(TextDc, Text, Out, Flags);
    }
    FTitleRect = T;
    SetBkMode(Canvas.TextHandle(), OldMode);
}

bool TWndSkinForm::ButtonVisible(int Index) {
    if (Index < 0 || Index >= int(SysBtn.size()) || !SysBtn[size_t(Index)]) return false;
    TWinSysButton& B = *SysBtn[size_t(Index)];
    const TDataSkinSysButton* E = B.data;
    if (!E) return B.visible = false;
    const bool Max = Windowstate == swsMax;
    const bool IMin = Has(FormIcons, sbiMin), IMax = Has(FormIcons, sbiMax),
               IHelp = Has(FormIcons, sbiHelp), ISys = Has(FormIcons, sbisystem);
    const bool DialogFrame = !ismessagebox && FormBorder == sbsDialog;
    bool First = false;
    auto Code = [&](int C, bool Second) -> bool {
        switch (C) {
            case 0:
                return true;
            case 1:
                return Max;
            case 2:
                return !Max;
            case 3:
                return FWindowActive;
            case 4:
                return !FWindowActive;
            case 5:
                return false;
            case 6:
            case 8:
                return Second ? (IMin || IMax) : ((IMin || IMax) && ISys);
            case 7:
                return !IMax;
            case 9:
                return !IMin;
            case 10:
                return Second ? IHelp : (IHelp && !IMin && !IMax);
            case 100:
                return Second ? First : (FormStyle == sfsMDIform && MDIChildMax() && menu);
            case 200:
                return DialogFrame;
            default:
                if (C >= 201 && C <= 999) return true;
                if (C >= 1000 && C <= 2000)
                    return Second ? true
                                  : SendMessageW(Hwnd, 0x3515, WPARAM(C), LPARAM(E->Action)) > 0;
                return false;
        }
    };
    First = Code(E->Visibility, false);
    bool V = First && Code(E->Visibility1, true);
    switch (E->Action) {
        case 0:
            if (!ISys) V = false;
            break;
        case 1:
            B.enabled = IMax && ISys;
            break;
        case 2:
            B.enabled = IMin && ISys;
            break;
        case 3:
        case 11:
        case 12:
            if (FormBorder == sbsDialog) V = false;
            break;
        default:
            break;
    }
    B.visible = V;
    return V;
}

void TWndSkinForm::PlaceButtons() {
    for (TWinSysButton* B : SysBtn) {
        if (!B || !B->data || !B->visible || B->data->Map.Empty()) continue;
        const TDataSkinSysButton& E = *B->data;
        const int W = E.Map.Width() / E.Frames(), H = E.Map.Height();
        int L = 0, T = 0;
        switch (E.Align) {
            case 0:
                L = E.XCoord, T = E.YCoord;
                break;
            case 1:
                L = fwidth - E.XCoord, T = E.YCoord;
                break;
            case 2:
            case 8:
                L = ctr.left - W - E.XCoord, T = E.YCoord;
                break;
            case 3:
            case 9:
                L = ctr.right + E.XCoord, T = E.YCoord;
                break;
            case 100:
                L = fwidth - E.XCoord - bw.right -
                    (fsd && fsd->Menubar ? int(fsd->Menubar->r.left) : 0);
                T = bw.top + (MenuHeight - H) / 2;
                break;
            default:
                B->bounds = RECT{0, 0, W, H};
                continue;
        }
        B->bounds = RECT{L, T, L + W, T + H};
    }
}

void TWndSkinForm::DrawButtons(vcl::TCanvas& Canvas) {
    for (TWinSysButton* B : SysBtn) {
        if (!B || !B->data || !B->visible || B->data->Map.Empty()) continue;
        TDataSkinSysButton& E = *B->data;
        if (E.Visibility == 100) continue;
        if (E.Action == 3 || E.Action == 11) {
            DrawFormIcon(Canvas.Handle(), B->bounds);
            continue;
        }
        const int N = E.Frames();
        const int I = (N >= 4 && (!FWindowActive || !B->enabled)) ? 4 : 1;
        DrawSkinFrame(Canvas.Handle(), B->bounds, E.Map, true, N, I);
    }
}

void TWndSkinForm::RebuildIconBmp() {
    if (IconBmp) LoadFormIcon(*IconBmp);
}

void TWndSkinForm::LoadFormIcon(TBitmap& Bmp) {
    const int Cx = GetSystemMetrics(SM_CXSMICON), Cy = GetSystemMetrics(SM_CYSMICON);
    Bmp.SetPixelFormat(pf24bit);
    Bmp.SetSize(std::max(Cx, 1), std::max(Cy, 1));
    const HBRUSH Key = CreateSolidBrush(SkinKeyColor);
    const RECT All{0, 0, Bmp.Width(), Bmp.Height()};
    FillRect(Bmp.Canvas().Handle(), &All, Key);
    DeleteObject(Key);
    Iconx = Cx;
    DefIcon = HICON(SendMessageW(Hwnd, WM_GETICON, ICON_SMALL, 0));
    if (!DefIcon) DefIcon = HICON(SendMessageW(Hwnd, WM_GETICON, ICON_BIG, 0));
    if (!DefIcon) return;
    if (HICON Copy = HICON(CopyImage(DefIcon, IMAGE_ICON, Cx, Cy, LR_COPYFROMRESOURCE))) {
        DrawIconEx(Bmp.Canvas().Handle(), 0, 0, Copy, Cx, Cy, 0, nullptr, DI_NORMAL);
        DestroyIcon(Copy);
    }
}

void TWndSkinForm::DrawFormIcon(HDC Dc, const RECT& Rect) {
    HWND App = vcl::Application() ? vcl::Application()->Handle() : nullptr;
    DefIcon = App ? HICON(SendMessageW(App, WM_GETICON, ICON_SMALL, 0)) : nullptr;
    if (!DefIcon && App) DefIcon = HICON(SendMessageW(App, WM_GETICON, ICON_BIG, 0));
    if (DefIcon && Iconx > 0) {
        if (HICON Copy = HICON(CopyImage(DefIcon, IMAGE_ICON, Iconx, Iconx, LR_COPYFROMRESOURCE))) {
            const int Y = (FTitleRect.top + FTitleRect.bottom) / 2 - Iconx / 2;
            DrawIconEx(Dc, 8, Y, Copy, Iconx, Iconx, 0, nullptr, DI_NORMAL);
            DestroyIcon(Copy);
            return;
        }
    }
    if (IconBmp && !IconBmp->Empty()) DrawTransparent(Dc, Rect, *IconBmp, SkinKeyColor);
}

void TWndSkinForm::ShowSysMenuStyle(bool Hide) {
    if (Has(FormIcons, sbicaption) || !IsWindow(Hwnd)) return;
    dwstyle = DWORD(GetWindowLongW(Hwnd, GWL_STYLE));
    if (Hide)
        dwstyle &= ~DWORD(WS_SYSMENU);
    else if (Has(FormIcons, sbisystem))
        dwstyle |= WS_SYSMENU;
    SetWindowLongW(Hwnd, GWL_STYLE, LONG_PTR(dwstyle));
}

void TWndSkinForm::Cropwindow() {
    if (Skinstate == 6 || !sMainMenu || !fsd || !IsWindow(Hwnd)) return;
    RECT R{};
    GetWindowRect(Hwnd, &R);
    const int W = R.right - R.left, H = R.bottom - R.top;
    if (W <= 0 || H <= 0) return;
    if (FormStyle == sfsMDIChild && Windowstate != swsNormal) return;
    // The region follows the size only: the same size keeps it.
    if (FormStyle != sfsMDIChild && Skinstate != 3 && crop && W == crwidth && H == crheight) return;
    crop = false;
    WinRgn = nullptr;
    crwidth = W;
    crheight = H;

    auto Trans = [this](int I) {
        const TDataSkinBorder* B = fsd->border[size_t(I)].get();
        return B && B->trans == 1 && !B->Map.Empty();
    };
    HRGN Region = nullptr;
    if (!Trans(1) && !Trans(2) && !Trans(3) && !Trans(4)) {
        Region = CreateRectRgn(0, 0, W, H);
    } else {
        Region = CreateRectRgn(bw.left, bw.top, W - bw.right, H - bw.bottom);
        if (FormBorder != sbsNone) {
            // One side: the opaque pixels of its picture, or its rectangle.
            auto Side = [this](int Piece, const RECT& S, bool Shaped) -> HRGN {
                if (!Shaped) return CreateRectRgn(S.left, S.top, S.right, S.bottom);
                TBitmap Pic(S.right - S.left, S.bottom - S.top);
                DrawBorder(Piece, RECT{0, 0, Pic.Width(), Pic.Height()}, Pic.Canvas().Handle());
                HRGN G = BitmapToRegion(Pic, S.left, S.top, SkinKeyColor, 1, 1, 1);
                return G ? G : CreateRectRgn(0, 0, 0, 0);
            };
            const RECT L{0, 0, bw.left, H}, Rt{W - bw.right, 0, W, H};
            const RECT Bt{bw.left, H - bw.bottom, W - bw.right, H},
                Tp{bw.left, 0, W - bw.right, bw.top};
            HRGN RL = Side(1, L, Trans(1) && H > 1 && bw.left > 0);
            HRGN RR = Side(2, Rt, Trans(2) && H > 1 && bw.right > 0);
            HRGN RB = Side(4, Bt, Trans(4) && bw.bottom >= 2 && Bt.right > Bt.left);
            HRGN RT = Side(3, Tp, Trans(3) && bw.top > 1 && Tp.right > Tp.left);
            CombineRgn(RL, RL, RR, RGN_OR);
            CombineRgn(RT, RT, RB, RGN_OR);
            CombineRgn(RT, RT, RL, RGN_OR);
            CombineRgn(Region, Region, RT, RGN_OR);
            for (HRGN G : {RL, RR, RB, RT}) DeleteObject(G);
        }
    }
    // The layer takes the region and frees the one it replaces.
    WinRgn = Region;
    SetWindowRgn(Hwnd, Region, TRUE);
    crop = true;
}

void TWndSkinForm::Uncropwindow() {
    if (!crop) return;
    if (IsWindow(Hwnd)) SetWindowRgn(Hwnd, nullptr, FormStyle == sfsMDIChild);
    WinRgn = nullptr;
    crop = false;
    crwidth = crheight = 0;
}

void TWndSkinForm::getClipMap(TBitmap& fbmp) {
    RECT R{};
    GetWindowRect(Hwnd, &R);
    fwidth = R.right - R.left;
    fheight = R.bottom - R.top;
    const int W = std::clamp(fwidth, 0, MaxCaptionSide), H = std::clamp(fheight, 0, MaxCaptionSide);
    if (!FitsFrameBuffer(W, H)) return;
    fbmp.SetPixelFormat(pf24bit);
    fbmp.SetSize(W, H);
    const HBRUSH Face = CreateSolidBrush(COLORREF(ResolveSkinColor(SysColorValue(COLOR_BTNFACE))));
    const RECT All{0, 0, W, H};
    FillRect(fbmp.Canvas().Handle(), &All, Face);
    DeleteObject(Face);
    const HDC Dc = fbmp.Canvas().Handle();
    DrawBorder(1, RECT{0, 0, bw.left, H}, Dc);
    DrawBorder(2, RECT{W - bw.right, 0, W, H}, Dc);
    PaintCaption(Dc);
    DrawBorder(4, RECT{bw.left, H - bw.bottom, W - bw.right, H}, Dc);
}

void TWndSkinForm::UpdateMainMenu() {
    if (!menu) return;
    GetWindowRect(Hwnd, &wTr);
    fwidth = wTr.right - wTr.left;
    fheight = wTr.bottom - wTr.top;
    MenuBarUpdate(hmenu);
    skinformpaint::TFrameDc Frame(Hwnd, nullptr);
    if (Frame.Get()) DrawMenuBar(Frame.Get());
}

}  // namespace velmo
