#include "skin/SkinImageUtil.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "platform/ui/Window.h"

namespace velmo {

namespace {

uint32_t Channel(uint32_t C, int Shift) { return (C >> Shift) & 0xFF; }

// Reads and writes pixel X of a scan line of a 1-, 4- or 8-bit row (the
// leftmost pixel in the high bits).
uint8_t IndexAt(const uint8_t* Row, int X, int Bits) {
    const int64_t Bit = int64_t(X) * Bits;
    const int Shift = 8 - Bits - int(Bit % 8);
    return uint8_t((Row[Bit / 8] >> Shift) & ((1 << Bits) - 1));
}
void SetIndexAt(uint8_t* Row, int X, int Bits, uint8_t V) {
    const int64_t Bit = int64_t(X) * Bits;
    const int Shift = 8 - Bits - int(Bit % 8);
    const uint8_t M = uint8_t(((1 << Bits) - 1) << Shift);
    Row[Bit / 8] = uint8_t((Row[Bit / 8] & ~M) | ((V << Shift) & M));
}

// The gradient tables. Each slot also keeps the request it was made for, so
// that a look-up finds a table even where the rounded last entry differs
// from the colour asked for (descending channels end one step short).
struct TGradientCache {
    std::mutex Lock;
    std::array<std::vector<uint32_t>, GradientSlots> Tables;
    struct TKey {
        int N = 0;
        uint32_t First = 0, Last = 0;
    };
    std::array<TKey, GradientSlots> Keys;
    int Next = 0;
};

TGradientCache& Cache() {
    static TGradientCache C;
    return C;
}

// Entry I of a gradient of N colours (C = N − 1): each channel is First's
// plus (C div 2 + I × delta) div C, truncated toward zero; one colour is
// First plus half the difference.
uint32_t GradientEntry(int N, uint32_t First, uint32_t Last, int I) {
    uint32_t Out = 0;
    const int64_t C = N - 1;
    for (int Shift = 0; Shift < 24; Shift += 8) {
        const int64_t F = Channel(First, Shift);
        const int64_t D = int64_t(Channel(Last, Shift)) - F;
        const int64_t Step = C == 0 ? D / 2 : (C / 2 + int64_t(I) * D) / C;
        Out |= uint32_t(std::clamp<int64_t>(F + Step, 0, 255)) << Shift;
    }
    return Out;
}

// Tables longer than this are not cached: a huge rectangle would otherwise
// claim one entry per line even though only the visible lines are drawn.
constexpr int MaxCachedGradient = 1 << 16;

}  // namespace

uint32_t ResolveSkinColor(uint32_t Color) {
    if (int32_t(Color) < 0) return GetSysColor(int(Color & 0xFF)) & 0xFFFFFF;
    return Color & 0xFFFFFF;
}

void ReplaceKeyColor(TBitmap& Bmp, uint32_t Color) {
    const uint32_t C = ResolveSkinColor(Color);
    if (Bmp.PixelFormat() != pf24bit) Bmp.SetPixelFormat(pf24bit);
    const uint8_t R = uint8_t(Channel(C, 0)), G = uint8_t(Channel(C, 8)),
                  B = uint8_t(Channel(C, 16));
    for (int Y = 0; Y < Bmp.Height(); ++Y) {
        uint8_t* P = Bmp.ScanLine(Y);
        for (int X = 0; X < Bmp.Width(); ++X, P += 3) {
            if (P[0] == 255 && P[1] == 0 && P[2] == 255) {
                P[0] = B;
                P[1] = G;
                P[2] = R;
            }
        }
    }
}

void MirrorBitmap(TBitmap& Bmp) {
    const int W = Bmp.Width();
    const int Bits = Bmp.BitsPerPixel();
    for (int Y = 0; Y < Bmp.Height(); ++Y) {
        uint8_t* Row = Bmp.ScanLine(Y);
        if (Bits >= 8) {
            const int Bytes = Bits / 8;
            for (int L = 0, R = W - 1; L < R; ++L, --R)
                std::swap_ranges(Row + size_t(L) * Bytes, Row + size_t(L + 1) * Bytes,
                                 Row + size_t(R) * Bytes);
        } else {
            for (int L = 0, R = W - 1; L < R; ++L, --R) {
                const uint8_t A = IndexAt(Row, L, Bits), B = IndexAt(Row, R, Bits);
                SetIndexAt(Row, L, Bits, B);
                SetIndexAt(Row, R, Bits, A);
            }
        }
    }
}

void FlipBitmap(TBitmap& Bmp) {
    const size_t Stride = Bmp.BytesPerScanLine();
    for (int Top = 0, Bottom = Bmp.Height() - 1; Top < Bottom; ++Top, --Bottom)
        std::swap_ranges(Bmp.ScanLine(Top), Bmp.ScanLine(Top) + Stride, Bmp.ScanLine(Bottom));
}

namespace {

// Reads the bitmap once as 32-bit bottom-up rows, then writes it turned a
// quarter into its 24-bit scan lines. Left: (x, y) -> (y, W − 1 − x);
// right: (x, y) -> (H − 1 − y, x).
void Rotate(TBitmap& Bmp, bool Left) {
    const int W = Bmp.Width(), H = Bmp.Height();
    if (W <= 0 || H <= 0) return;
    std::vector<uint8_t> Bits(size_t(W) * size_t(H) * 4);
    HDC Dc = CreateCompatibleDC(nullptr);
    if (!Dc) return;
    BITMAPINFO Info{};
    Info.bmiHeader.biSize = 40;
    Info.bmiHeader.biWidth = W;
    Info.bmiHeader.biHeight = H;
    Info.bmiHeader.biPlanes = 1;
    Info.bmiHeader.biBitCount = 32;
    Info.bmiHeader.biCompression = 0;
    const int Rows = GetDIBits(Dc, Bmp.Handle(), 0, UINT(H), Bits.data(), &Info, DIB_RGB_COLORS);
    DeleteDC(Dc);
    if (Rows != H) return;
    if (Bmp.PixelFormat() != pf24bit) Bmp.SetPixelFormat(pf24bit);
    Bmp.SetSize(H, W);
    for (int Y = 0; Y < H; ++Y) {
        const uint8_t* Src = Bits.data() + size_t(H - 1 - Y) * size_t(W) * 4;  // bottom-up
        for (int X = 0; X < W; ++X, Src += 4) {
            const int Nx = Left ? Y : H - 1 - Y;
            const int Ny = Left ? W - 1 - X : X;
            uint8_t* P = Bmp.ScanLine(Ny) + size_t(Nx) * 3;
            P[0] = Src[0];
            P[1] = Src[1];
            P[2] = Src[2];
        }
    }
}

}  // namespace

void RotateBitmapLeft(TBitmap& Bmp) { Rotate(Bmp, true); }
void RotateBitmapRight(TBitmap& Bmp) { Rotate(Bmp, false); }

uint32_t MixColors(uint32_t C1, uint32_t C2, int Weight) {
    C1 = ResolveSkinColor(C1);
    C2 = ResolveSkinColor(C2);
    const int64_t S = Weight < 100 ? 100 : 1000;
    const int64_t W = Weight;
    uint32_t Out = 0;
    for (int Shift = 0; Shift < 24; Shift += 8) {
        const int64_t V =
            (int64_t(Channel(C1, Shift)) * W + int64_t(Channel(C2, Shift)) * (S - W) + S / 2) / S;
        // A weight outside 0 .. scale would carry into the next channel.
        Out |= uint32_t(std::clamp<int64_t>(V, 0, 255)) << Shift;
    }
    return Out;
}

int ColorSaturation(uint32_t Color) {
    const int R = int(Channel(Color, 0)), G = int(Channel(Color, 8)), B = int(Channel(Color, 16));
    const int Max = std::max({R, G, B}), Min = std::min({R, G, B});
    if (Max <= 159) return 200;
    return ((Max - Min) * 255 * 2 + Max) / (2 * Max);
}

int GetGradient(int N, uint32_t First, uint32_t Last) {
    if (N <= 0) throw std::invalid_argument("Assertion failure");
    First &= 0xFFFFFF;
    Last &= 0xFFFFFF;
    TGradientCache& C = Cache();
    std::lock_guard<std::mutex> Guard(C.Lock);
    for (int Slot = GradientSlots - 1; Slot >= 0; --Slot) {
        const auto& K = C.Keys[size_t(Slot)];
        if (K.N == N && K.First == First && K.Last == Last) return Slot;
    }
    const int Slot = C.Next;
    C.Next = (C.Next + 1) % GradientSlots;
    std::vector<uint32_t>& T = C.Tables[size_t(Slot)];
    T.resize(size_t(N));
    for (int I = 0; I < N; ++I) T[size_t(I)] = GradientEntry(N, First, Last, I);
    C.Keys[size_t(Slot)] = {N, First, Last};
    return Slot;
}

const std::vector<uint32_t>& GradientTable(int Slot) {
    static const std::vector<uint32_t> Empty;
    if (Slot < 0 || Slot >= GradientSlots) return Empty;
    return Cache().Tables[size_t(Slot)];
}

void GradientFill(HDC Dc, const RECT& Rect, uint32_t First, int Vertical, uint32_t Last) {
    if (!RectVisible(Dc, &Rect)) return;
    First = ResolveSkinColor(First);
    Last = ResolveSkinColor(Last);
    const bool Rows = Vertical == 1;
    const int64_t N = Rows ? int64_t(Rect.bottom) - Rect.top : int64_t(Rect.right) - Rect.left;
    if (N <= 0 || N > INT32_MAX) return;
    RECT Box{};
    if (GetClipBox(Dc, &Box) == ERROR) return;
    const int64_t Start = Rows ? Rect.top : Rect.left;
    const int64_t Lo = std::max<int64_t>(Start, Rows ? Box.top : Box.left) - Start;
    const int64_t Hi = std::min<int64_t>(Start + N, Rows ? Box.bottom : Box.right) - Start;
    if (Lo >= Hi) return;
    const std::vector<uint32_t>* Table = nullptr;
    if (N <= MaxCachedGradient) Table = &GradientTable(GetGradient(int(N), First, Last));
    for (int64_t I = Lo; I < Hi; ++I) {
        const uint32_t C = Table ? (*Table)[size_t(I)] : GradientEntry(int(N), First, Last, int(I));
        RECT Line = Rect;
        if (Rows) {
            Line.top = LONG(Start + I);
            Line.bottom = Line.top + 1;
        } else {
            Line.left = LONG(Start + I);
            Line.right = Line.left + 1;
        }
        HBRUSH Brush = CreateSolidBrush(C);
        FillRect(Dc, &Line, Brush);
        DeleteObject(Brush);
    }
}

}  // namespace velmo
