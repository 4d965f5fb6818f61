// Edges, frames, focus rectangles, inversion and the check-mark glyph, all
// built on the DC's fills and blits, in the system colours.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/gdi/DC.h"

namespace velmo {

namespace {

// Indices of the system colour table the painters use.
constexpr int SysWindow = 5;
constexpr int SysWindowFrame = 6;
constexpr int SysBtnFace = 15;
constexpr int SysBtnShadow = 16;
constexpr int SysBtnHighlight = 20;
constexpr int Sys3dDkShadow = 21;
constexpr int Sys3dLight = 22;

constexpr COLORREF Rgb(int R, int G, int B) { return COLORREF(R | (G << 8) | (B << 16)); }

// The classic palette the system colour table starts from.
constexpr std::array<COLORREF, GdiSysColorCount> ClassicPalette = {
    Rgb(212, 208, 200),  // COLOR_SCROLLBAR
    Rgb(58, 110, 165),   // COLOR_BACKGROUND
    Rgb(10, 36, 106),    // COLOR_ACTIVECAPTION
    Rgb(128, 128, 128),  // COLOR_INACTIVECAPTION
    Rgb(212, 208, 200),  // COLOR_MENU
    Rgb(255, 255, 255),  // COLOR_WINDOW
    Rgb(0, 0, 0),        // COLOR_WINDOWFRAME
    Rgb(0, 0, 0),        // COLOR_MENUTEXT
    Rgb(0, 0, 0),        // COLOR_WINDOWTEXT
    Rgb(255, 255, 255),  // COLOR_CAPTIONTEXT
    Rgb(212, 208, 200),  // COLOR_ACTIVEBORDER
    Rgb(212, 208, 200),  // COLOR_INACTIVEBORDER
    Rgb(128, 128, 128),  // COLOR_APPWORKSPACE
    Rgb(10, 36, 106),    // COLOR_HIGHLIGHT
    Rgb(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    Rgb(212, 208, 200),  // COLOR_BTNFACE
    Rgb(128, 128, 128),  // COLOR_BTNSHADOW
    Rgb(128, 128, 128),  // COLOR_GRAYTEXT
    Rgb(0, 0, 0),        // COLOR_BTNTEXT
    Rgb(212, 208, 200),  // COLOR_INACTIVECAPTIONTEXT
    Rgb(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    Rgb(64, 64, 64),     // COLOR_3DDKSHADOW
    Rgb(212, 208, 200),  // COLOR_3DLIGHT
    Rgb(0, 0, 0),        // COLOR_INFOTEXT
    Rgb(255, 255, 225),  // COLOR_INFOBK
    Rgb(181, 181, 181),  // (unused index 25)
    Rgb(0, 0, 128),      // COLOR_HOTLIGHT
    Rgb(166, 202, 240),  // COLOR_GRADIENTACTIVECAPTION
    Rgb(192, 192, 192),  // COLOR_GRADIENTINACTIVECAPTION
    Rgb(10, 36, 106),    // COLOR_MENUHILIGHT
    Rgb(212, 208, 200),  // COLOR_MENUBAR
};

// Entries are read while another thread may set one.
struct TSysColorTable {
    std::array<std::atomic<COLORREF>, GdiSysColorCount> Entries;
    TSysColorTable() {
        for (size_t I = 0; I < Entries.size(); ++I) Entries[I].store(ClassicPalette[I]);
    }
};

TSysColorTable& SysColors() {
    static TSysColorTable Table;
    return Table;
}

// Fills a rectangle in one colour with a brush made for the call.
bool FillColour(HDC Dc, const RECT& Rc, COLORREF Colour) {
    if (Rc.right <= Rc.left || Rc.bottom <= Rc.top) return true;
    HBRUSH Brush = CreateSolidBrush(Colour);
    const bool Ok = FillRect(Dc, &Rc, Brush) != 0;
    DeleteObject(Brush);
    return Ok;
}

// One line of an edge: its top-left and bottom-right colours.
struct TEdgeLine {
    COLORREF TopLeft, BottomRight;
};

// The colours of the outer (Outer true) or inner line for the edge bits of
// that line, or false when the line is absent.
bool EdgeColours(UINT Edge, UINT Flags, bool Outer, TEdgeLine& Out) {
    const UINT Raised = Outer ? BDR_RAISEDOUTER : BDR_RAISEDINNER;
    const UINT Sunken = Outer ? BDR_SUNKENOUTER : BDR_SUNKENINNER;
    if (!(Edge & (Raised | Sunken))) return false;
    if (Flags & BF_MONO) {
        const COLORREF C = GdiSysColor(Outer ? SysWindowFrame : SysWindow);
        Out = {C, C};
        return true;
    }
    if (Flags & BF_FLAT) {
        const COLORREF C = GdiSysColor(Outer ? SysBtnShadow : SysBtnFace);
        Out = {C, C};
        return true;
    }
    const bool Soft = (Flags & BF_SOFT) != 0;
    int Tl, Br;
    if (Edge & Raised) {
        // Outer: light then dark shadow; inner: highlight then shadow.
        // Soft edges swap the two lights.
        Tl = Outer ? (Soft ? SysBtnHighlight : Sys3dLight) : (Soft ? Sys3dLight : SysBtnHighlight);
        Br = Outer ? Sys3dDkShadow : SysBtnShadow;
    } else {
        Tl = Outer ? (Soft ? Sys3dDkShadow : SysBtnShadow) : (Soft ? SysBtnShadow : Sys3dDkShadow);
        Br = Outer ? SysBtnHighlight : Sys3dLight;
    }
    Out = {GdiSysColor(Tl), GdiSysColor(Br)};
    return true;
}

// Draws one line of an edge just inside Rc on the sides Flags names and
// moves those sides in by one. The top and left run first; the bottom and
// right lines then take the corners they share with them.
bool DrawEdgeLine(HDC Dc, RECT& Rc, const TEdgeLine& Line, UINT Flags) {
    bool Ok = true;
    if (Flags & BF_TOP) Ok &= FillColour(Dc, {Rc.left, Rc.top, Rc.right, Rc.top + 1}, Line.TopLeft);
    if (Flags & BF_LEFT) Ok &= FillColour(Dc, {Rc.left, Rc.top, Rc.left + 1, Rc.bottom}, Line.TopLeft);
    if (Flags & BF_BOTTOM)
        Ok &= FillColour(Dc, {Rc.left, Rc.bottom - 1, Rc.right, Rc.bottom}, Line.BottomRight);
    if (Flags & BF_RIGHT)
        Ok &= FillColour(Dc, {Rc.right - 1, Rc.top, Rc.right, Rc.bottom}, Line.BottomRight);
    if (Flags & BF_TOP) ++Rc.top;
    if (Flags & BF_LEFT) ++Rc.left;
    if (Flags & BF_BOTTOM) --Rc.bottom;
    if (Flags & BF_RIGHT) --Rc.right;
    return Ok;
}

// Whether Dc names a live DC (its background mode is never 0).
bool LiveDc(HDC Dc) { return GetBkMode(Dc) != 0; }

}  // namespace

BOOL DrawEdge(HDC Dc, RECT* Rect, UINT Edge, UINT Flags) {
    if (!Rect || !LiveDc(Dc)) return 0;
    RECT Rc = *Rect;
    bool Ok = true;
    TEdgeLine Line;
    if (EdgeColours(Edge, Flags, true, Line)) Ok &= DrawEdgeLine(Dc, Rc, Line, Flags);
    if (EdgeColours(Edge, Flags, false, Line)) Ok &= DrawEdgeLine(Dc, Rc, Line, Flags);
    if (Flags & BF_MIDDLE)
        Ok &= FillColour(Dc, Rc, GdiSysColor(Flags & BF_MONO ? SysWindow : SysBtnFace));
    if (Flags & BF_ADJUST) *Rect = Rc;
    return Ok ? 1 : 0;
}

BOOL DrawFocusRect(HDC Dc, const RECT* Rect) {
    if (!Rect || !LiveDc(Dc)) return 0;
    const LONG L = std::min(Rect->left, Rect->right), R = std::max(Rect->left, Rect->right);
    const LONG T = std::min(Rect->top, Rect->bottom), B = std::max(Rect->top, Rect->bottom);
    if (R <= L || B <= T) return 1;
    // Every other pixel of the frame, on a checkerboard fixed to the logical
    // origin, so that the same rectangle drawn again inverts the same pixels.
    // Each pixel is visited once, however thin the rectangle, and only the
    // part of each side within the clip box, so a huge rectangle costs what
    // its visible part does.
    auto Dot = [&](LONG X, LONG Y) {
        if (((X + Y) & 1) == 0) PatBlt(Dc, X, Y, 1, 1, DSTINVERT);
    };
    RECT Clip{};
    if (GetClipBox(Dc, &Clip) == ERROR) return 1;
    const LONG X1 = std::max(L, Clip.left), X2 = std::min(R, Clip.right);
    const LONG Y1 = std::max<LONG>(T + 1, Clip.top), Y2 = std::min<LONG>(B - 1, Clip.bottom);
    for (LONG X = X1; X < X2; ++X) {
        Dot(X, T);
        if (B - 1 > T) Dot(X, B - 1);
    }
    for (LONG Y = Y1; Y < Y2; ++Y) {
        Dot(L, Y);
        if (R - 1 > L) Dot(R - 1, Y);
    }
    return 1;
}

int FrameRect(HDC Dc, const RECT* Rect, HBRUSH Brush) {
    if (!Rect) return 0;
    const RECT& Rc = *Rect;
    if (Rc.right <= Rc.left || Rc.bottom <= Rc.top) return LiveDc(Dc) ? 1 : 0;
    const RECT Sides[4] = {{Rc.left, Rc.top, Rc.right, Rc.top + 1},
                           {Rc.left, Rc.bottom - 1, Rc.right, Rc.bottom},
                           {Rc.left, Rc.top, Rc.left + 1, Rc.bottom},
                           {Rc.right - 1, Rc.top, Rc.right, Rc.bottom}};
    for (const RECT& Side : Sides)
        if (!FillRect(Dc, &Side, Brush)) return 0;
    return 1;
}

BOOL InvertRect(HDC Dc, const RECT* Rect) {
    if (!Rect) return 0;
    return PatBlt(Dc, Rect->left, Rect->top, Rect->right - Rect->left, Rect->bottom - Rect->top,
                  DSTINVERT);
}

TBitmap CheckMarkBitmap() {
    // A tick three pixels thick in the middle of the cell: 0 bits are the
    // mark (drawn in the text colour), 1 bits the background.
    static const char* const Rows[7] = {
        "......#", ".....##", "#...###", "##.###.", "#####..", ".###...", "..#....",
    };
    TBitmap Glyph(CheckMarkSize, CheckMarkSize, pf1bit);
    for (int Y = 0; Y < CheckMarkSize; ++Y)
        for (int X = 0; X < CheckMarkSize; ++X) Glyph.SetPixel(X, Y, 0xFFFFFF);
    for (int Y = 0; Y < 7; ++Y)
        for (int X = 0; X < 7; ++X)
            if (Rows[Y][X] == '#') Glyph.SetPixel(X + 3, Y + 3, 0x000000);
    return Glyph;
}

COLORREF GdiSysColor(int Index) {
    if (Index < 0 || Index >= GdiSysColorCount) return 0;
    return SysColors().Entries[size_t(Index)].load(std::memory_order_relaxed);
}

bool SetGdiSysColor(int Index, COLORREF Color) {
    if (Index < 0 || Index >= GdiSysColorCount) return false;
    SysColors().Entries[size_t(Index)].store(Color, std::memory_order_relaxed);
    return true;
}

int MulDiv(int Number, int Numerator, int Denominator) {
    if (Denominator == 0) return -1;
    const int64_t Product = int64_t(Number) * int64_t(Numerator);
    // Half away from zero: round the magnitudes, then put the sign back.
    const bool Negative = (Product < 0) != (Denominator < 0);
    const uint64_t P = Product < 0 ? uint64_t(0) - uint64_t(Product) : uint64_t(Product);
    const uint64_t D =
        Denominator < 0 ? uint64_t(0) - uint64_t(int64_t(Denominator)) : uint64_t(Denominator);
    const uint64_t Q = (P + D / 2) / D;
    if (Q > uint64_t(INT32_MAX) + (Negative ? 1u : 0u)) return -1;
    return Negative ? int(-int64_t(Q)) : int(Q);
}

BOOL RoundRect(HDC Dc, int Left, int Top, int Right, int Bottom, int EllipseWidth,
               int EllipseHeight) {
    if (!LiveDc(Dc)) return 0;
    if (Right < Left) std::swap(Left, Right);
    if (Bottom < Top) std::swap(Top, Bottom);
    // Pixel rows and columns of the shape: right and bottom excluded, as a
    // rectangle's.
    const int64_t W = int64_t(Right) - Left, H = int64_t(Bottom) - Top;
    if (W <= 0 || H <= 0) return 1;
    const double Rx = std::min(std::abs(double(EllipseWidth)) / 2, double(W) / 2);
    const double Ry = std::min(std::abs(double(EllipseHeight)) / 2, double(H) / 2);
    // Row I spans columns [A, W - 1 - A]: pixel centres inside the
    // corner ellipses, measured from the nearer edge so that every side
    // comes out alike. Past the last row: an empty span.
    auto Inset = [&](int64_t I) -> int64_t {
        if (I < 0 || I >= H) return W;
        const double D = double(std::min(I, H - 1 - I)) + 0.5;
        if (Ry <= 0 || D >= Ry) return 0;
        const double T = (Ry - D) / Ry;
        const double In = Rx - Rx * std::sqrt(std::max(0.0, 1 - T * T));
        return int64_t(std::ceil(In - 0.5));
    };
    // Only the rows the clip lets through are visited.
    RECT Clip{};
    int64_t First = 0, Last = H - 1;
    if (GetClipBox(Dc, &Clip) != ERROR) {
        First = std::max<int64_t>(First, int64_t(Clip.top) - Top);
        Last = std::min<int64_t>(Last, int64_t(Clip.bottom) - 1 - Top);
    }
    HBRUSH Brush = static_cast<HBRUSH>(GetCurrentObject(Dc, OBJ_BRUSH));
    POINT Saved{};
    MoveToEx(Dc, 0, 0, &Saved);
    auto Run = [&](int64_t Y, int64_t X1, int64_t X2, bool Outline) {
        if (X2 < X1) return;
        const int Y0 = int(Top + Y);
        if (Outline) {
            MoveToEx(Dc, int(Left + X1), Y0, nullptr);
            LineTo(Dc, int(Left + X2 + 1), Y0);
        } else if (Brush) {
            const RECT R{int(Left + X1), Y0, int(Left + X2 + 1), Y0 + 1};
            FillRect(Dc, &R, Brush);
        }
    };
    for (int64_t I = First; I <= Last; ++I) {
        const int64_t A = Inset(I), B = W - 1 - A;
        if (A > B) continue;
        // Inside pixels whose four neighbours are inside too take the
        // brush; the rest is the outline.
        const int64_t Up = Inset(I - 1), Down = Inset(I + 1);
        const int64_t InA = std::max({A + 1, Up, Down}),
                      InB = std::min({B - 1, W - 1 - Up, W - 1 - Down});
        if (InA > InB) {
            Run(I, A, B, true);
            continue;
        }
        Run(I, InA, InB, false);
        Run(I, A, InA - 1, true);
        Run(I, InB + 1, B, true);
    }
    MoveToEx(Dc, Saved.x, Saved.y, nullptr);
    return 1;
}

}  // namespace velmo
