#include "skin/SkinDraw.h"

#include <algorithm>
#include <cstring>

#include "skin/SkinImageUtil.h"

namespace velmo {

namespace {

// Frame I of N: its size and origin in the strip. Positions are computed
// wide and kept within reach of int so that odd frame numbers cannot
// overflow; frames outside the image simply copy nothing.
struct TFrame {
    int X = 0, Y = 0, W = 0, H = 0;
};

int Clamp(int64_t V) { return int(std::clamp<int64_t>(V, -(int64_t(1) << 30), int64_t(1) << 30)); }

TFrame FrameOf(const TBitmap& Image, int N, int I, bool Vertical) {
    if (N <= 0) N = 1;
    TFrame F;
    if (Vertical) {
        F.W = Image.Width();
        F.H = Image.Height() / N;
        F.Y = Clamp((int64_t(I) - 1) * F.H);
    } else {
        F.W = Image.Width() / N;
        F.H = Image.Height();
        F.X = Clamp((int64_t(I) - 1) * F.W);
    }
    return F;
}

bool Inverted(const RECT& R) { return R.right < R.left || R.bottom < R.top; }

// Copies Src (x, y, width, height) of a DC onto Dst of another, stretching.
// Coordinates are worked out wide by the callers and kept within reach of
// int here.
void Stretch(HDC Dst, int64_t X, int64_t Y, int64_t W, int64_t H, HDC Src, int64_t Sx, int64_t Sy,
             int64_t Sw, int64_t Sh) {
    StretchBlt(Dst, Clamp(X), Clamp(Y), Clamp(W), Clamp(H), Src, Clamp(Sx), Clamp(Sy), Clamp(Sw),
               Clamp(Sh), SRCCOPY);
}

// Draws Bmp at (X, Y), transparent or plain.
void Put(HDC Dc, int X, int Y, TBitmap& Bmp, bool Transparent) {
    if (Bmp.Empty()) return;
    if (Transparent) {
        DrawTransparent(Dc, RECT{X, Y, X + Bmp.Width(), Y + Bmp.Height()}, Bmp, SkinKeyColor);
        return;
    }
    TCanvasLock Lock(Bmp.Canvas());
    BitBlt(Dc, X, Y, Bmp.Width(), Bmp.Height(), Bmp.Canvas().Handle(), 0, 0, SRCCOPY);
}

}  // namespace

std::unique_ptr<TBitmap> BuildSkinBitmap(const RECT& Rect, TBitmap& Image, const RECT& Margins,
                                         bool Vertical, bool Tile, int N, int I) {
    const TFrame F = FrameOf(Image, N, I, Vertical);
    const int W = Clamp(int64_t(Rect.right) - Rect.left);
    const int H = Clamp(int64_t(Rect.bottom) - Rect.top);
    // The margins come from a skin and are only claims: a negative one
    // counts as none, and a pair that does not fit the target is dropped on
    // its axis. What is left lies within the target, and every position
    // below is worked out in 64 bits.
    int64_t L = std::max<int64_t>(Margins.left, 0), T = std::max<int64_t>(Margins.top, 0),
            R = std::max<int64_t>(Margins.right, 0), B = std::max<int64_t>(Margins.bottom, 0);
    if (W < L + R) L = R = 0;
    if (H < T + B) T = B = 0;

    auto Out = std::make_unique<TBitmap>(std::max(W, 0), std::max(H, 0));
    if (Out->Empty() || Image.Empty()) return Out;
    TCanvasLock OutLock(Out->Canvas());
    TCanvasLock ImageLock(Image.Canvas());
    HDC Dc = Out->Canvas().Handle();
    HDC Src = Image.Canvas().Handle();
    if (!Dc || !Src) return Out;
    SetStretchBltMode(Dc, COLORONCOLOR);
    const int64_t X0 = F.X, Y0 = F.Y, Fw = F.W, Fh = F.H;

    if (L > 0 && T > 0) Stretch(Dc, 0, 0, L, T, Src, X0, Y0, L, T);
    if (L > 0 && B > 0) Stretch(Dc, 0, H - B, L, B, Src, X0, Y0 + Fh - B, L, B);
    if (R > 0 && T > 0) Stretch(Dc, W - R, 0, R, T, Src, X0 + Fw - R, Y0, R, T);
    if (L > 0) Stretch(Dc, 0, T, L, H - B - T, Src, X0, Y0 + T, L, Fh - B - T);
    if (T > 0) Stretch(Dc, L, 0, W - R - L, T, Src, X0 + L, Y0, Fw - R - L, T);
    if (Tile)
        TileBitmap(Out->Canvas(), RECT{Clamp(L), Clamp(T), Clamp(W - R), Clamp(H - B)}, Image,
                   RECT{Clamp(X0 + L), Clamp(Y0 + T), Clamp(X0 + Fw - R), Clamp(Y0 + Fh - B)});
    else
        Stretch(Dc, L, T, W - R - L, H - B - T, Src, X0 + L, Y0 + T, Fw - R - L, Fh - B - T);
    // The right and bottom parts come last: they cover tiles that ran past
    // the centre.
    if (R > 0 && B > 0) Stretch(Dc, W - R, H - B, R, B, Src, X0 + Fw - R, Y0 + Fh - B, R, B);
    if (R > 0) Stretch(Dc, W - R, T, R, H - B - T, Src, X0 + Fw - R, Y0 + T, R, Fh - B - T);
    if (B > 0) Stretch(Dc, L, H - B, W - R - L, B, Src, X0 + L, Y0 + Fh - B, Fw - R - L, B);
    return Out;
}

void DrawSkinRect(HDC Dc, const RECT& Rect, TBitmap& Image, const RECT& Margins, int I, int N,
                  bool Transparent, bool Tile, bool Vertical) {
    if (Inverted(Rect)) return;
    std::unique_ptr<TBitmap> Bmp = BuildSkinBitmap(Rect, Image, Margins, Vertical, Tile, N, I);
    Put(Dc, Rect.left, Rect.top, *Bmp, Transparent);
}

void DrawSkinFrameCentered(HDC Dc, const RECT& Rect, TBitmap& Image, bool Transparent, int N,
                           int I) {
    if (Inverted(Rect)) return;
    const TFrame F = FrameOf(Image, N, I, false);
    if (F.W <= 0 || F.H <= 0) return;
    TBitmap Frame(F.W, F.H);
    {
        TCanvasLock FrameLock(Frame.Canvas());
        TCanvasLock ImageLock(Image.Canvas());
        BitBlt(Frame.Canvas().Handle(), 0, 0, F.W, F.H, Image.Canvas().Handle(), F.X, F.Y, SRCCOPY);
    }
    const int64_t X = Rect.left + (int64_t(Rect.right) - Rect.left - F.W) / 2;
    const int64_t Y = Rect.top + (int64_t(Rect.bottom) - Rect.top - F.H) / 2;
    Put(Dc, Clamp(X), Clamp(Y), Frame, Transparent);
}

void TileBitmap(TCanvas& Canvas, const RECT& Rect, TBitmap& Image, const RECT& Source) {
    const int64_t W = int64_t(Source.right) - Source.left;
    const int64_t H = int64_t(Source.bottom) - Source.top;
    if (W <= 0 || H <= 0) return;
    const int64_t Across = int64_t(Rect.right) - Rect.left;
    const int64_t Down = int64_t(Rect.bottom) - Rect.top;
    if (Across <= 0 || Down <= 0) return;
    // Copies start at Left, Left + W, ... while below Right, each drawn
    // whole: the area covered ends at the first multiple of W at or past
    // Right (likewise down).
    const int64_t EndX = Rect.left + (Across + W - 1) / W * W;
    const int64_t EndY = Rect.top + (Down + H - 1) / H * H;
    // Only what the canvas can show is made: a huge rectangle or source
    // costs no more than the canvas.
    RECT Clip{};
    {
        TCanvasLock CanvasLock(Canvas);
        HDC Dc = Canvas.Handle();
        if (!Dc || GetClipBox(Dc, &Clip) == ERROR) return;
    }
    const int64_t VX0 = std::max<int64_t>(Rect.left, Clip.left), VX1 = std::min<int64_t>(EndX, Clip.right);
    const int64_t VY0 = std::max<int64_t>(Rect.top, Clip.top), VY1 = std::min<int64_t>(EndY, Clip.bottom);
    if (VX1 <= VX0 || VY1 <= VY0) return;
    const int VW = int(VX1 - VX0), VH = int(VY1 - VY0);

    // The visible part as one picture: pixel (x, y) takes the source pixel
    // at the offsets of its copy, black where the source lies past the
    // image. Columns repeat every W and rows every H, so one period is
    // copied from the image (a copy's columns wrap at most once within it)
    // and the rest repeated by scan lines.
    TBitmap Part(VW, VH);
    {
        TCanvasLock PartLock(Part.Canvas());
        TCanvasLock ImageLock(Image.Canvas());
        HDC PartDc = Part.Canvas().Handle();
        HDC ImageDc = Image.Canvas().Handle();
        if (!PartDc || !ImageDc) return;
        const int PW = int(std::min<int64_t>(W, VW)), PH = int(std::min<int64_t>(H, VH));
        // Where the first visible pixel falls within its copy.
        const int64_t OX = (VX0 - Rect.left) % W, OY = (VY0 - Rect.top) % H;
        // The period in at most two runs per axis: from the offset to the
        // copy's end, then from the copy's start.
        struct TRun {
            int At;         // in the picture
            int64_t From;   // in the source, from its left (top) edge
            int Length;
        };
        auto Runs = [](int64_t Offset, int64_t Size, int Period, TRun Out[2]) {
            const int First = int(std::min<int64_t>(Size - Offset, Period));
            Out[0] = {0, Offset, First};
            Out[1] = {First, 0, Period - First};
        };
        TRun Xr[2], Yr[2];
        Runs(OX, W, PW, Xr);
        Runs(OY, H, PH, Yr);
        for (const TRun& Y : Yr)
            for (const TRun& X : Xr)
                if (X.Length > 0 && Y.Length > 0)
                    BitBlt(PartDc, X.At, Y.At, X.Length, Y.Length, ImageDc,
                           Clamp(Source.left + X.From), Clamp(Source.top + Y.From), SRCCOPY);
    }
    const size_t PeriodBytes = size_t(std::min<int64_t>(W, VW)) * 3, RowBytes = size_t(VW) * 3;
    for (int Y = 0; Y < VH; ++Y) {
        uint8_t* Row = Part.ScanLine(Y);
        if (Y >= H) {
            const uint8_t* Above = Part.ScanLine(int(Y - H));
            std::copy(Above, Above + RowBytes, Row);
            continue;
        }
        // Whole periods doubled along the row.
        for (size_t Have = PeriodBytes; Have < RowBytes;) {
            const size_t N = std::min(Have, RowBytes - Have);
            std::memcpy(Row + Have, Row, N);
            Have += N;
        }
    }
    TCanvasLock CanvasLock(Canvas);
    TCanvasLock PartLock(Part.Canvas());
    HDC Dc = Canvas.Handle();
    HDC PartDc = Part.Canvas().Handle();
    if (Dc && PartDc) BitBlt(Dc, int(VX0), int(VY0), VW, VH, PartDc, 0, 0, SRCCOPY);
}

void DrawTransparent(HDC Dc, const RECT& Rect, TBitmap& Image, uint32_t KeyColour) {
    if (Inverted(Rect)) return;
    // Pixels beyond the image copy nothing, so the blit covers at most the
    // image (the mask is the image's size).
    const int W = int(std::min<int64_t>(int64_t(Rect.right) - Rect.left, Image.Width()));
    const int H = int(std::min<int64_t>(int64_t(Rect.bottom) - Rect.top, Image.Height()));
    if (W <= 0 || H <= 0) return;
    const uint32_t Key = ResolveSkinColor(KeyColour);
    const uint8_t Kr = uint8_t(Key), Kg = uint8_t(Key >> 8), Kb = uint8_t(Key >> 16);

    // The mask: 1 where the image is opaque (the source is copied there),
    // 0 on key pixels (the destination stays).
    TBitmap Mask(W, H, pf1bit);
    const TBitmap* Pixels = &Image;
    TBitmap Converted;
    if (Image.PixelFormat() != pf24bit && Image.PixelFormat() != pf32bit) {
        Converted.Assign(Image);
        Converted.SetPixelFormat(pf24bit);
        Pixels = &Converted;
    }
    const int Bytes = Pixels->BitsPerPixel() / 8;
    for (int Y = 0; Y < H; ++Y) {
        const uint8_t* P = Pixels->ScanLine(Y);
        uint8_t* M = Mask.ScanLine(Y);
        std::fill(M, M + Mask.BytesPerScanLine(), 0);
        for (int X = 0; X < W; ++X, P += Bytes)
            if (P[0] != Kb || P[1] != Kg || P[2] != Kr) M[X >> 3] |= uint8_t(0x80 >> (X & 7));
    }
    HBITMAP MaskObject = CreateBitmapObject(Mask);
    if (!MaskObject) return;
    {
        TCanvasLock Lock(Image.Canvas());
        MaskBlt(Dc, Rect.left, Rect.top, W, H, Image.Canvas().Handle(), 0, 0, MaskObject, 0, 0,
                MAKEROP4(SRCCOPY, 0x00AA0029));
    }
    DeleteObject(MaskObject);
}

}  // namespace velmo
