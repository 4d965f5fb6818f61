#include "skin/SkinHeader.h"

#include <algorithm>

#include "platform/ui/components/Graphics.h"
#include "skin/SkinComponent.h"
#include "skin/SkinDraw.h"

namespace velmo {

namespace skinheader_detail {

// More headings than this are not painted (nor tracked): no header shows
// that many, and the count comes from the control.
constexpr int MaxHeadings = 4096;

}  // namespace skinheader_detail

int HeaderHotItem(const std::vector<RECT>& Items, POINT Point, int Current) {
    int Hot = Current;
    for (size_t I = 0; I < Items.size(); ++I) {
        const RECT& R = Items[I];
        if (Point.x >= R.left && Point.x < R.right && Point.y >= R.top && Point.y < R.bottom)
            Hot = int(I);
    }
    return Hot;
}

int HeaderTextAlign(int Format) {
    switch (Format & HDF_JUSTIFYMASK) {
        case HDF_RIGHT:
            return 2;
        case HDF_CENTER:
            return 1;
        default:
            return 0;
    }
}

int HeaderImageIndex(int Format, int Image) {
    return (Format & (HDF_IMAGE | HDF_OWNERDRAW)) ? Image : -1;
}

THeaderItemLayout HeaderItemLayout(int Width, int Height, int Cx, int TextW, int TextH, int Align) {
    int x = Align == 1 ? (Width - Cx - TextW) / 2 : Align == 2 ? Width - Cx - TextW - 2 : 3;
    if (x < 2) x = 1;
    THeaderItemLayout L;
    // The image is centred by its width, as the images are square.
    L.Image = POINT{x, (Height - Cx) / 2};
    const int Top = (Height - TextH) / 2;
    L.Text = RECT{std::max(x + Cx, 0), Top, std::min(x + Cx + TextW, Width), Top + TextH};
    return L;
}

TSkinHeader::~TSkinHeader() { Items.clear(); }

void TSkinHeader::Init(vcl::TComponent* sf, TSkinData* sd, vcl::TCanvas* acanvas, bool acolor) {
    TSkinControl::Init(sf, sd, acanvas, acolor);
    indexitem = -1;
}

void TSkinHeader::Inithwnd(HWND ahwnd, TSkinData* sd, vcl::TCanvas* acanvas, vcl::TComponent* sf) {
    TSkinControl::Inithwnd(ahwnd, sd, acanvas, sf);
    indexitem = -1;
}

bool TSkinHeader::BeforeProc(vcl::TMessage& Message) {
    switch (Message.Msg) {
        case WM_PAINT:
            WMPaint(Message);
            return false;
        case WM_ERASEBKGND:
            if (!fsd || !fsd->Header || fsd->Header->Map.Empty()) return true;
            Message.Result = 1;
            return false;
        default:
            return TSkinControl::BeforeProc(Message);
    }
}

void TSkinHeader::AfterProc(vcl::TMessage& Message) {
    switch (Message.Msg) {
        case WM_MOUSEMOVE: {
            const POINT P{int16_t(LOWORD(Message.LParam)), int16_t(HIWORD(Message.LParam))};
            const int Hot = HeaderHotItem(Items, P, indexitem);
            if (Hot != indexitem) {
                indexitem = Hot;
                Redraw();
            }
            if (hwnd) TrackMouseLeave(hwnd);
            break;
        }
        case WM_MOUSELEAVE:
            indexitem = -1;
            Redraw();
            break;
        default:
            TSkinControl::AfterProc(Message);
            break;
    }
}

void TSkinHeader::DrawControl(HDC dc, const RECT& rc) {
    if (!dc || !hwnd || !fsd || !fsd->Header || fsd->Header->Map.Empty()) return;
    TDataSkinObject& H = *fsd->Header;
    const int W = rc.right - rc.left, Ht = rc.bottom - rc.top;
    if (W <= 0 || Ht <= 0) return;
    TCanvasLock Lock(FBuf.Canvas());
    if (FBuf.Width() != W || FBuf.Height() != Ht) FBuf.SetSize(W, Ht);
    HDC B = FBuf.Canvas().Handle();
    if (!B) return;
    HFONT Font = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
    enabled = true;

    HIMAGELIST Images = reinterpret_cast<HIMAGELIST>(SendMessageW(hwnd, HDM_GETIMAGELIST, 0, 0));
    const int N = std::clamp(int(SendMessageW(hwnd, HDM_GETITEMCOUNT, 0, 0)), 0,
                             skinheader_detail::MaxHeadings);
    Items.assign(size_t(N), RECT{});
    int m = 0;
    TCanvasLock MapLock(H.Map.Canvas());
    for (int I = 0; I < N; ++I) {
        RECT R{};
        if (!SendMessageW(hwnd, HDM_GETITEMRECT, WPARAM(I), reinterpret_cast<LPARAM>(&R))) continue;
        // Headings scrolled out of the window show nothing.
        if (R.right > 0 && R.left < W) DrawItem(Images, B, I, R, Font);
        Items[size_t(I)] = RECT{R.left + 3, R.top, R.right - 3, R.bottom};
        m = std::max(m, int(R.right));
    }
    if (m < rc.right)
        DrawSkinRect(B, RECT{m, 0, W, Ht}, H.Map, H.r, 1, H.Frames(), false, H.Tile != 0, false);
    BitBlt(dc, rc.left, rc.top, W, Ht, B, 0, 0, SRCCOPY);
}

void TSkinHeader::DrawItem(HIMAGELIST Images, HDC Target, int I, const RECT& Rect, HFONT Font) {
    TDataSkinObject& H = *fsd->Header;
    char16_t Text[201] = {};
    HDITEMW Item;
    Item.mask = HDI_TEXT | HDI_FORMAT | HDI_IMAGE;
    Item.pszText = Text;
    Item.cchTextMax = 201;
    SendMessageW(hwnd, HDM_GETITEMW, WPARAM(I), reinterpret_cast<LPARAM>(&Item));
    Text[200] = 0;
    const std::u16string S(Text);

    const int W = Rect.right - Rect.left, Ht = Rect.bottom - Rect.top;
    if (W <= 0 || Ht <= 0) return;
    TCanvasLock Lock(FCell.Canvas());
    if (FCell.Width() != W || FCell.Height() != Ht) FCell.SetSize(W, Ht);
    HDC C = FCell.Canvas().Handle();
    if (!C) return;
    DrawSkinRect(C, RECT{0, 0, W, Ht}, H.Map, H.r, I == indexitem ? 2 : 1, H.Frames(), false,
                 H.Tile != 0, false);

    if (!S.empty()) {
        const int Align = HeaderTextAlign(Item.fmt);
        const int Index = HeaderImageIndex(Item.fmt, Item.iImage);
        int cx = 0, cy = 0;
        if (Images) ImageList_GetIconSize(Images, &cx, &cy);
        const bool Image = Index != -1 && Images && cx < W;
        if (!Image) cx = 0;
        HGDIOBJ OldFont = Font ? SelectObject(C, Font) : nullptr;
        RECT M{0, 0, W + (Image ? cx + 2 : 0), Ht};
        SkinDrawText(C, S, M, DT_END_ELLIPSIS | DT_EXPANDTABS | DT_CALCRECT | DT_NOCLIP);
        const THeaderItemLayout L =
            HeaderItemLayout(W, Ht, cx, M.right - M.left, M.bottom - M.top, Align);
        if (Image) ImageList_Draw(Images, Index, C, L.Image.x, L.Image.y, ILD_TRANSPARENT);
        SetBkMode(C, TRANSPARENT);
        if (fsd->hasColors[0]) SetTextColor(C, vcl::ColorToRGB(TColor(fsd->Colors[0])));
        if (!enabled) SetTextColor(C, vcl::ColorToRGB(vcl::clBtnShadow));
        RECT T = L.Text;
        SkinDrawText(C, S, T, CheckBiDi(DT_END_ELLIPSIS | DT_EXPANDTABS));
        if (OldFont) SelectObject(C, OldFont);
    }
    BitBlt(Target, Rect.left, Rect.top, W, Ht, C, 0, 0, SRCCOPY);
}

}  // namespace velmo
