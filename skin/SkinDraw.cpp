#include "skin/SkinDraw.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/ui/components/Controls.h"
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

// Copies columns [Sx, Sx + W) of rows [Sy, Sy + Sh) of Src onto columns
// [X, X + W) of a Width × Height target, stretched to its full height; only
// the columns inside the target are copied, so any extent is safe.
void CopyColumns(HDC Dc, int Width, int Height, int64_t X, int64_t W, HDC Src, int64_t Sx, int Sy,
                 int Sh) {
    const int64_t From = std::max<int64_t>(X, 0), To = std::min<int64_t>(X + W, Width);
    if (To <= From || Height <= 0 || Sh <= 0) return;
    Stretch(Dc, int(From), 0, int(To - From), Height, Src, Clamp(Sx + (From - X)), Sy,
            int(To - From), Sh);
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

void DrawThreePart(TCanvas& Canvas, const RECT& Rect, TBitmap& Image, const RECT& Margins, int I,
                   int N, bool Transparent, bool Vertical) {
    if (Inverted(Rect)) return;
    const int W = Clamp(int64_t(Rect.right) - Rect.left);
    const int H = Clamp(int64_t(Rect.bottom) - Rect.top);
    TBitmap Out(W, H);
    if (Out.Empty()) return;
    const TFrame F = FrameOf(Image, N, I, Vertical);
    if (!Image.Empty() && F.W > 0 && F.H > 0) {
        TCanvasLock OutLock(Out.Canvas());
        TCanvasLock ImageLock(Image.Canvas());
        HDC Dc = Out.Canvas().Handle();
        HDC Src = Image.Canvas().Handle();
        if (Dc && Src) {
            SetStretchBltMode(Dc, COLORONCOLOR);
            const int64_t L = Margins.left, R = Margins.right;
            if (L > 0) CopyColumns(Dc, W, H, 0, L, Src, F.X, F.Y, F.H);
            // The middle columns, repeated unscaled across from x = L while
            // a copy starts left of the right cap; each copy is the same
            // piece, so it is stretched to the height once and laid as tiles.
            const int64_t Pw = int64_t(F.W) - L - R;
            const int64_t Stop = std::min<int64_t>(int64_t(W) - R, W);
            if (Pw > 0 && L < Stop) {
                int64_t X = L;
                if (X < 0) X += -X / Pw * Pw;  // copies wholly left of 0 are skipped
                if (Pw <= W) {
                    TBitmap Piece(int(Pw), H);
                    {
                        TCanvasLock PieceLock(Piece.Canvas());
                        HDC PieceDc = Piece.Canvas().Handle();
                        SetStretchBltMode(PieceDc, COLORONCOLOR);
                        CopyColumns(PieceDc, int(Pw), H, 0, Pw, Src, int64_t(F.X) + L, F.Y, F.H);
                    }
                    TileBitmap(Out.Canvas(), RECT{int(X), 0, int(Stop), H}, Piece,
                               RECT{0, 0, int(Pw), H});
                } else {
                    // Copies wider than the target: at most two show.
                    for (; X < Stop; X += Pw)
                        CopyColumns(Dc, W, H, X, Pw, Src, int64_t(F.X) + L, F.Y, F.H);
                }
            }
            if (R > 0) CopyColumns(Dc, W, H, W - R, R, Src, int64_t(F.X) + F.W - R, F.Y, F.H);
        }
    }
    TCanvasLock Lock(Canvas);
    if (HDC Dc = Canvas.Handle()) Put(Dc, Clamp(Rect.left), Clamp(Rect.top), Out, Transparent);
}

void StretchThreePart(HDC Dc, const RECT& Rect, TBitmap& Image, const RECT& Margins, int I, int N,
                      bool Vertical) {
    const int64_t W = int64_t(Rect.right) - Rect.left, H = int64_t(Rect.bottom) - Rect.top;
    if (W <= 0 || H <= 0 || Image.Empty()) return;
    const TFrame F = FrameOf(Image, N, I, Vertical);
    if (F.W <= 0 || F.H <= 0) return;
    TCanvasLock Lock(Image.Canvas());
    HDC Src = Image.Canvas().Handle();
    if (!Src) return;
    // One part: target columns [X, X + Dw) of Rect from frame columns
    // [Sx, Sx + Sw), over the full height.
    auto Part = [&](int64_t X, int64_t Dw, int64_t Sx, int64_t Sw) {
        if (Dw <= 0 || Sw <= 0) return;
        Stretch(Dc, Clamp(Rect.left + X), Rect.top, Clamp(Dw), Clamp(H), Src, Clamp(F.X + Sx), F.Y,
                Clamp(Sw), F.H);
    };
    if (F.W > W) {
        Part(0, W, 0, F.W);
        return;
    }
    const int64_t L = std::max<int64_t>(Margins.left, 0), R = std::max<int64_t>(Margins.right, 0);
    Part(0, L, 0, L);
    Part(L, W - L - R, L, F.W - L - R);
    Part(W - R, R, F.W - R, R);
}

void DrawSkinFrame(HDC Dc, const RECT& Rect, TBitmap& Image, bool Transparent, int N, int I) {
    if (Inverted(Rect) || Image.Empty()) return;
    const TFrame F = FrameOf(Image, N, I, false);
    if (F.W <= 0 || F.H <= 0) return;
    TBitmap Frame(Clamp(int64_t(Rect.right) - Rect.left), Clamp(int64_t(Rect.bottom) - Rect.top));
    if (Frame.Empty()) return;
    {
        TCanvasLock FrameLock(Frame.Canvas());
        TCanvasLock ImageLock(Image.Canvas());
        HDC FrameDc = Frame.Canvas().Handle();
        // One source pixel per target pixel: averaged or masked pixels
        // next to the key colour would leave fringes in a transparent draw.
        SetStretchBltMode(FrameDc, COLORONCOLOR);
        Stretch(FrameDc, 0, 0, Frame.Width(), Frame.Height(), Image.Canvas().Handle(), F.X, F.Y,
                F.W, F.H);
    }
    Put(Dc, Rect.left, Rect.top, Frame, Transparent);
}

HRGN BitmapToRegion(TBitmap& Image, int Dx, int Dy, uint32_t KeyColour, uint8_t RedTolerance,
                    uint8_t GreenTolerance, uint8_t BlueTolerance) {
    if (Image.Height() <= 0) return nullptr;
    const uint32_t Key = ResolveSkinColor(KeyColour);
    const int Kr = int(Key & 0xFF), Kg = int((Key >> 8) & 0xFF), Kb = int((Key >> 16) & 0xFF);
    const int Hr = std::min(255, Kr + RedTolerance), Hg = std::min(255, Kg + GreenTolerance),
              Hb = std::min(255, Kb + BlueTolerance);
    TCanvasLock Lock(Image.Canvas());
    Image.SetPixelFormat(pf32bit);

    // Region data: the header, then room for the rectangles, grown in
    // steps; every full block becomes a region of its own, OR-ed into the
    // result, so the buffer never holds more than one block.
    constexpr size_t Step = 500, Block = 2000;
    constexpr size_t HeaderSize = sizeof(RGNDATAHEADER);
    static_assert(HeaderSize == 32 && sizeof(RECT) == 16);
    std::vector<uint8_t> Data(HeaderSize + Step * sizeof(RECT));
    size_t Room = Step, Count = 0;
    RECT Bound{};
    HRGN Result = nullptr;
    auto Flush = [&] {
        RGNDATAHEADER Header;
        Header.nCount = DWORD(Count);
        Header.nRgnSize = DWORD(Count * sizeof(RECT));
        Header.rcBound = Bound;
        std::memcpy(Data.data(), &Header, HeaderSize);
        HRGN Part = ExtCreateRegion(nullptr, DWORD(HeaderSize + Count * sizeof(RECT)), Data.data());
        if (!Result) {
            Result = Part;
        } else if (Part) {
            CombineRgn(Result, Result, Part, RGN_OR);
            DeleteObject(Part);
        }
        Count = 0;
    };
    auto Add = [&](int64_t X1, int64_t X2, int64_t Y) {
        if (Count == Room) {
            Room += Step;
            Data.resize(HeaderSize + Room * sizeof(RECT));
        }
        const RECT Rc{Clamp(X1 + Dx), Clamp(Y + Dy), Clamp(X2 + Dx), Clamp(Y + 1 + Dy)};
        if (Count == 0) Bound = Rc;
        Bound.left = std::min(Bound.left, Rc.left);
        Bound.top = std::min(Bound.top, Rc.top);
        Bound.right = std::max(Bound.right, Rc.right);
        Bound.bottom = std::max(Bound.bottom, Rc.bottom);
        std::memcpy(Data.data() + HeaderSize + Count * sizeof(RECT), &Rc, sizeof Rc);
        if (++Count == Block) Flush();
    };

    const int W = Image.Width();
    for (int Y = 0; Y < Image.Height(); ++Y) {
        const uint8_t* Row = Image.ScanLine(Y);  // bytes B, G, R, A
        auto IsKey = [Row, Kr, Kg, Kb, Hr, Hg, Hb](int X) {
            const uint8_t* P = Row + size_t(X) * 4;
            return P[2] >= Kr && P[2] <= Hr && P[1] >= Kg && P[1] <= Hg && P[0] >= Kb && P[0] <= Hb;
        };
        for (int X = 0; X < W;) {
            while (X < W && IsKey(X)) ++X;
            const int X1 = X;
            while (X < W && !IsKey(X)) ++X;
            if (X > X1) Add(X1, X, Y);
        }
    }
    if (Count > 0 || !Result) Flush();
    return Result;
}

void PaintParentBackground(vcl::TControl* Control, HDC Dc) {
    if (!Control || !Control->Parent() || !Dc) return;
    const int Saved = SaveDC(Dc);
    if (!Saved) return;
    // The caller's origin and clip come back however the parent's painting
    // ends.
    struct TRestore {
        HDC Dc;
        int Saved;
        ~TRestore() { RestoreDC(Dc, Saved); }
    } Restore{Dc, Saved};
    POINT Org{};
    GetViewportOrgEx(Dc, &Org);
    const int64_t Left = Control->Left(), Top = Control->Top();
    SetViewportOrgEx(Dc, Clamp(Org.x - Left), Clamp(Org.y - Top), nullptr);
    IntersectClipRect(Dc, Clamp(Left), Clamp(Top), Clamp(Left + Control->Width()),
                      Clamp(Top + Control->Height()));
    vcl::TWinControl* Parent = Control->Parent();
    Parent->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(Dc), 0);
    Parent->Perform(WM_PAINT, reinterpret_cast<WPARAM>(Dc), 0);
}

int MinInt(int A, int B) { return A < B ? A : B; }

void MDIChildrenChanged() {}

// --- Shared objects -----------------------------------------------------------------

struct TSkinTempState {
    TBitmap Bitmap;
    bool InUse = false;
};

TBitmap* SkinTempBitmap = nullptr;
std::vector<std::u16string>* SkinStringList = nullptr;

namespace {

std::mutex& SharedLock() {
    static std::mutex M;
    return M;
}
// The owners behind the two references; reached only under SharedLock.
std::shared_ptr<TSkinTempState>& SharedState() {
    static auto* S = new std::shared_ptr<TSkinTempState>();
    return *S;
}
std::unique_ptr<std::vector<std::u16string>>& SharedStrings() {
    static auto* S = new std::unique_ptr<std::vector<std::u16string>>();
    return *S;
}

// A bitmap whose canvas samples one source pixel per target pixel.
void SampleNearest(TBitmap& Bitmap) {
    TCanvasLock Lock(Bitmap.Canvas());
    if (HDC Dc = Bitmap.Canvas().Handle()) SetStretchBltMode(Dc, COLORONCOLOR);
}

}  // namespace

void StartSkinDraw() {
    std::lock_guard<std::mutex> Guard(SharedLock());
    if (!SharedState()) {
        auto State = std::make_shared<TSkinTempState>();
        SampleNearest(State->Bitmap);
        SharedState() = State;
        SkinTempBitmap = &State->Bitmap;
    }
    if (!SharedStrings()) {
        SharedStrings() = std::make_unique<std::vector<std::u16string>>();
        SkinStringList = SharedStrings().get();
    }
}

void StopSkinDraw() {
    std::shared_ptr<TSkinTempState> Dropped;  // freed outside the lock
    std::unique_ptr<std::vector<std::u16string>> Strings;
    std::lock_guard<std::mutex> Guard(SharedLock());
    Dropped.swap(SharedState());
    Strings.swap(SharedStrings());
    SkinTempBitmap = nullptr;
    SkinStringList = nullptr;
}

TSkinTempLease::TSkinTempLease() {
    {
        std::lock_guard<std::mutex> Guard(SharedLock());
        const std::shared_ptr<TSkinTempState>& State = SharedState();
        if (!State) return;
        if (!State->InUse) {
            State->InUse = true;
            FShared = State;
            FBitmap = &State->Bitmap;
            return;
        }
    }
    FOwn = std::make_unique<TBitmap>();
    SampleNearest(*FOwn);
    FBitmap = FOwn.get();
}

TSkinTempLease::~TSkinTempLease() {
    if (!FShared) return;
    std::lock_guard<std::mutex> Guard(SharedLock());
    FShared->InUse = false;
}

}  // namespace velmo
