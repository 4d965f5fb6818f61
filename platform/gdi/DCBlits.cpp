// Pixel transfers: raster-operation fills and blits, stretching, masked
// blits, and reading bitmaps out in DIB layout.
#include "platform/gdi/DC.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/gdi/DCInternal.h"
#include "platform/gdi/PixmanLibrary.h"

namespace velmo {

using namespace dcimpl;

namespace {

uint32_t ValueMask(const TBitmap& B) {
    switch (B.PixelFormat()) {
        case pf1bit:
            return 1;
        case pf4bit:
            return 0xF;
        case pf8bit:
            return 0xFF;
        case pf24bit:
            return 0xFFFFFF;
        case pf32bit:
            return 0xFFFFFFFF;
    }
    return 0xFFFFFF;
}

// Colour (packed, no fourth byte) of a pixel value of B.
uint32_t ColourOf(const TBitmap& B, uint32_t V) {
    if (!IsIndexed(B)) return V & 0xFFFFFF;
    const auto& Pal = B.Palette();
    if (V >= Pal.size()) return 0;
    const TRGBQuad& Q = Pal[V];
    return uint32_t(Q.rgbBlue) | (uint32_t(Q.rgbGreen) << 8) | (uint32_t(Q.rgbRed) << 16);
}

// Turns source pixel values into values of the target format.
class TConverter {
public:
    TConverter(const TBitmap& Src, COLORREF SrcBk, const TBitmap& Dst, COLORREF DstText,
               COLORREF DstBk)
        : FSrc(Src),
          FDst(Dst),
          FSrcBk(Packed(SrcBk)),
          FDstText(Packed(DstText)),
          FDstBk(Packed(DstBk)),
          FNearest(Dst),
          FSamePalette(Src.PixelFormat() == Dst.PixelFormat() && IsIndexed(Src) &&
                       Src.Palette() == Dst.Palette()) {}

    uint32_t operator()(uint32_t V) {
        const bool SrcMono = FSrc.PixelFormat() == pf1bit;
        if (FDst.PixelFormat() == pf1bit) {
            if (SrcMono) return V & 1;
            return ColourOf(FSrc, V) == FSrcBk ? 1 : 0;
        }
        if (FSamePalette) return V;
        uint32_t Colour;
        if (SrcMono)
            Colour = (V & 1) ? FDstBk : FDstText;
        else if (!IsIndexed(FSrc))
            Colour = V;  // keeps a 32-bit source's fourth byte
        else
            Colour = ColourOf(FSrc, V);
        if (IsIndexed(FDst)) return FNearest(Colour & 0xFFFFFF);
        return Colour;
    }

    uint32_t Nearest(uint32_t Colour) { return FNearest(Colour); }

private:
    const TBitmap& FSrc;
    const TBitmap& FDst;
    uint32_t FSrcBk, FDstText, FDstBk;
    TNearest FNearest;
    bool FSamePalette;
};

// One axis of a blit: the destination positions inside the target and the
// source pixels (Lo .. Hi, inside the source) that each one takes.
struct TAxisStep {
    int Dest;
    int Lo, Hi;
};

// The start and extent of x .. x + w − 1, or of x + w .. x − 1 for w < 0.
void Normalise(int Pos, int Extent, int64_t& Start, int64_t& Length) {
    if (Extent < 0) {
        Start = int64_t(Pos) + Extent;
        Length = -int64_t(Extent);
    } else {
        Start = Pos;
        Length = Extent;
    }
}

std::vector<TAxisStep> MapAxis(int DPos, int DExt, int DLimit, int SPos, int SExt, int SLimit,
                               bool Combine) {
    std::vector<TAxisStep> Steps;
    int64_t D0, D, S0, S;
    Normalise(DPos, DExt, D0, D);
    Normalise(SPos, SExt, S0, S);
    if (D == 0 || S == 0) return Steps;
    const bool Mirror = (DExt < 0) != (SExt < 0);
    const int64_t First = std::max<int64_t>(0, -D0);
    const int64_t Last = std::min<int64_t>(D, int64_t(DLimit) - D0);  // exclusive
    const bool Span = Combine && S > D;
    for (int64_t d = First; d < Last; ++d) {
        // A mirrored blit is the unmirrored result turned around.
        const int64_t e = Mirror ? D - 1 - d : d;
        int64_t Lo, Hi;
        if (Span) {
            Lo = e * S / D;
            Hi = (e + 1) * S / D - 1;
        } else {
            Lo = Hi = (2 * e + 1) * S / (2 * D);
        }
        Lo = std::max<int64_t>(Lo + S0, 0);
        Hi = std::min<int64_t>(Hi + S0, int64_t(SLimit) - 1);
        if (Lo > Hi) continue;
        Steps.push_back({int(D0 + d), int(Lo), int(Hi)});
    }
    return Steps;
}

bool UsesSource(uint8_t Code) { return (((Code >> 2) ^ Code) & 0x33) != 0; }
bool UsesPattern(uint8_t Code) { return (((Code >> 4) ^ Code) & 0x0F) != 0; }

// The 1-bit mask of a masked blit: destination pixel (x, y) reads mask pixel
// (x + Dx, y + Dy); a 1 there applies the foreground code, a 0 Back.
struct TMaskSelect {
    const TBitmap* Mask = nullptr;
    int64_t Dx = 0, Dy = 0;
    uint8_t Back = 0;
    uint8_t Pick(uint8_t Fore, int X, int Y) const {
        if (!Mask) return Fore;
        return ReadValue(*Mask, int(X + Dx), int(Y + Dy)) ? Fore : Back;
    }
};

// Destination-only or brush-only fill of a rectangle; Brush (may be null
// when the code does not use it) gives P at each pixel, and a pixel where
// it puts nothing stays.
void FillRop(TBitmap& Dst, const TRegion* Clip, int X, int Y, int W, int H, uint8_t Code,
             const TBrushPaint* Brush, const TMaskSelect& Select = {}) {
    int64_t X0, Wn, Y0, Hn;
    Normalise(X, W, X0, Wn);
    Normalise(Y, H, Y0, Hn);
    const int64_t XA = std::max<int64_t>(X0, 0), XB = std::min<int64_t>(X0 + Wn, Dst.Width());
    const int64_t YA = std::max<int64_t>(Y0, 0), YB = std::min<int64_t>(Y0 + Hn, Dst.Height());
    const uint32_t Mask = ValueMask(Dst);
    for (int64_t Yi = YA; Yi < YB; ++Yi)
        for (int64_t Xi = XA; Xi < XB; ++Xi) {
            if (Clip && !Clip->Contains(int(Xi), int(Yi))) continue;
            uint32_t P = 0;
            if (Brush && !Brush->At(Xi, Yi, P)) continue;
            const uint32_t D = ReadValue(Dst, int(Xi), int(Yi));
            WriteValue(Dst, int(Xi), int(Yi),
                       ApplyRop3(Select.Pick(Code, int(Xi), int(Yi)), P, 0, D) & Mask);
        }
}

// Hands the pixels of a rectangle a call changed to the DC's recorder, cut
// to the bitmap and the clip's bounds.
void RecordPixels(const TDcState& D, const TBitmap& B, int64_t X0, int64_t Y0, int64_t X1,
                  int64_t Y1) {
    if (!D.Recorder) return;
    if (X1 < X0) std::swap(X0, X1);
    if (Y1 < Y0) std::swap(Y0, Y1);
    X0 = std::max<int64_t>(X0, 0), Y0 = std::max<int64_t>(Y0, 0);
    X1 = std::min<int64_t>(X1, B.Width()), Y1 = std::min<int64_t>(Y1, B.Height());
    if (D.Now.Clip) {
        const pixman_box32_t* E = vpixman::pixman_region32_extents(D.Now.Clip->Mut());
        X0 = std::max<int64_t>(X0, E->x1), Y0 = std::max<int64_t>(Y0, E->y1);
        X1 = std::min<int64_t>(X1, E->x2), Y1 = std::min<int64_t>(Y1, E->y2);
    }
    if (X1 <= X0 || Y1 <= Y0) return;
    D.Recorder->PixelsChanged(B, RECT{LONG(X0), LONG(Y0), LONG(X1), LONG(Y1)});
}

// A masked blit passes the mask bitmap (1-bit, at least the blit's size
// from MaskX, MaskY) and the background code.
struct TBlitMask {
    uintptr_t Bitmap = 0;
    int X = 0, Y = 0;
    uint8_t Back = 0;
};

// What a blit takes from the registry: the target DC's view, the source
// DC's state and bitmap (when the codes read the source) and the mask
// bitmap. Null objects make the blit fail where it would look them up.
struct TBlitObjects {
    TDrawView Target;
    TDcState Source;
    std::shared_ptr<TGdiObject> SourceBitmap, Mask;
};

// The pixel work of a blit, under the paint locks of every bitmap in O.
BOOL BlitPixels(const TBlitObjects& O, int X, int Y, int W, int H, int XSrc, int YSrc, int WSrc,
                int HSrc, DWORD Rop, const TBlitMask* Masked) {
    const TDcState& Target = O.Target.Dc;
    const uint8_t Code = Rop3Code(Rop);
    const uint8_t Back = Masked ? Masked->Back : Code;
    const bool NeedSource = UsesSource(Code) || UsesSource(Back);
    TBitmap& Dst = O.Target.Pixels();
    X += Target.ShiftX();
    Y += Target.ShiftY();
    if (NeedSource) {
        XSrc += O.Source.ShiftX();
        YSrc += O.Source.ShiftY();
    }
    std::optional<TRegion> Limit = Target.Now.Clip;
    if (Target.System) {
        if (Limit) Limit->Combine(*Limit, *Target.System, RGN_AND);
        else Limit = Target.System;
    }
    const TRegion* Clip = Limit ? &*Limit : nullptr;
    TMaskSelect Select;
    std::unique_ptr<TBitmap> MaskCopy;
    if (Masked) {
        if (!O.Mask || O.Mask->Kind != TObjectKind::Bitmap) return 0;
        const TBitmap& MaskBits = O.Mask->Pixels();
        int64_t X0, Wn, Y0, Hn;
        Normalise(X, W, X0, Wn);
        Normalise(Y, H, Y0, Hn);
        if (MaskBits.PixelFormat() != pf1bit || Masked->X < 0 || Masked->Y < 0 ||
            Masked->X + Wn > MaskBits.Width() || Masked->Y + Hn > MaskBits.Height())
            return 0;
        // A mask that is also the target is read as it was before the blit.
        if (&MaskBits == &Dst) MaskCopy = std::make_unique<TBitmap>(MaskBits);
        Select.Mask = MaskCopy ? MaskCopy.get() : &MaskBits;
        Select.Dx = Masked->X - X0;
        Select.Dy = Masked->Y - Y0;
        Select.Back = Back;
    }
    std::optional<TBrushPaint> Paint;
    if (UsesPattern(Code) || UsesPattern(Back)) {
        if (!O.Target.Brush) return 0;
        if (O.Target.Brush->Hollow) return 1;
        Paint.emplace(*O.Target.Brush, Target, Dst);
    }
    const TBrushPaint* P = Paint ? &*Paint : nullptr;
    if (!NeedSource) {
        FillRop(Dst, Clip, X, Y, W, H, Code, P, Select);
        return 1;
    }
    if (WSrc == 0 || HSrc == 0) return W == 0 || H == 0 ? 1 : 0;
    if (!O.SourceBitmap) return 0;
    // A blit within one bitmap reads the pixels as they were before it.
    std::unique_ptr<TBitmap> Copy;
    if (&O.SourceBitmap->Pixels() == &Dst) Copy = std::make_unique<TBitmap>(Dst);
    const TBitmap& Src = Copy ? *Copy : O.SourceBitmap->Pixels();

    const int Mode = Target.Now.StretchMode;
    const bool Combine = Mode != COLORONCOLOR;
    const auto Xs = MapAxis(X, W, Dst.Width(), XSrc, WSrc, Src.Width(), Combine);
    const auto Ys = MapAxis(Y, H, Dst.Height(), YSrc, HSrc, Src.Height(), Combine);
    if (Xs.empty() || Ys.empty()) return 1;

    TConverter Convert(Src, O.Source.Now.BkColor, Dst, Target.Now.TextColor, Target.Now.BkColor);
    const uint32_t Mask = ValueMask(Dst);
    const bool Indexed = IsIndexed(Dst);
    for (const TAxisStep& Ys_ : Ys) {
        for (const TAxisStep& Xs_ : Xs) {
            if (Clip && !Clip->Contains(Xs_.Dest, Ys_.Dest)) continue;
            uint32_t S;
            if (Xs_.Lo == Xs_.Hi && Ys_.Lo == Ys_.Hi) {
                S = Convert(ReadValue(Src, Xs_.Lo, Ys_.Lo));
            } else if (Mode == HALFTONE) {
                uint64_t Sum[4] = {0, 0, 0, 0};
                uint64_t N = 0;
                for (int Sy = Ys_.Lo; Sy <= Ys_.Hi; ++Sy)
                    for (int Sx = Xs_.Lo; Sx <= Xs_.Hi; ++Sx) {
                        uint32_t V = Convert(ReadValue(Src, Sx, Sy));
                        if (Indexed) V = ColourOf(Dst, V);
                        for (int C = 0; C < 4; ++C) Sum[C] += (V >> (8 * C)) & 0xFF;
                        ++N;
                    }
                S = 0;
                for (int C = 0; C < 4; ++C) S |= uint32_t((Sum[C] + N / 2) / N) << (8 * C);
                if (Indexed) S = Convert.Nearest(S & 0xFFFFFF);
            } else {
                const bool And = Mode != WHITEONBLACK;
                S = And ? 0xFFFFFFFF : 0;
                for (int Sy = Ys_.Lo; Sy <= Ys_.Hi; ++Sy)
                    for (int Sx = Xs_.Lo; Sx <= Xs_.Hi; ++Sx) {
                        const uint32_t V = Convert(ReadValue(Src, Sx, Sy));
                        S = And ? (S & V) : (S | V);
                    }
            }
            uint32_t Pv = 0;
            if (P && !P->At(Xs_.Dest, Ys_.Dest, Pv)) continue;
            const uint32_t D = ReadValue(Dst, Xs_.Dest, Ys_.Dest);
            WriteValue(Dst, Xs_.Dest, Ys_.Dest,
                       ApplyRop3(Select.Pick(Code, Xs_.Dest, Ys_.Dest), Pv, S & Mask, D) & Mask);
        }
    }
    return 1;
}

BOOL Blit(HDC Dc, int X, int Y, int W, int H, HDC Source, int XSrc, int YSrc, int WSrc, int HSrc,
          DWORD Rop, bool SourceAllowed, const TBlitMask* Masked = nullptr) {
    const uint8_t Code = Rop3Code(Rop);
    const uint8_t Back = Masked ? Masked->Back : Code;
    const bool NeedSource = UsesSource(Code) || UsesSource(Back);
    TBlitObjects O;
    {
        TRegistry& R = Registry();
        std::lock_guard<std::mutex> Guard(R.Lock);
        TMemoryDc* Target = R.FindDc(Dc);
        if (!Target) return 0;
        if (NeedSource && !SourceAllowed) return 0;
        if (NeedSource) {
            TMemoryDc* SrcDc = R.FindDc(Source);
            if (!SrcDc) return 0;
            O.Source = *SrcDc;
            O.SourceBitmap = R.ShareObject(SrcDc->Bitmap);
        }
        if (!TakeView(R, *Target, O.Target)) return 0;
        if (Masked) O.Mask = R.ShareObject(Masked->Bitmap);
    }
    TPaintLocks Hold(O.Target.Target.get(), O.SourceBitmap.get(), O.Mask.get());
    if (!Hold.Live()) return 0;
    const BOOL Done = BlitPixels(O, X, Y, W, H, XSrc, YSrc, WSrc, HSrc, Rop, Masked);
    if (Done) RecordPixels(O.Target.Dc, O.Target.Pixels(), X, Y, int64_t(X) + W, int64_t(Y) + H);
    return Done;
}

}  // namespace

int SetStretchBltMode(HDC Dc, int Mode) {
    if (Mode < BLACKONWHITE || Mode > HALFTONE) return 0;
    return WithDc(Dc, 0, [&](TMemoryDc& D) { return std::exchange(D.Now.StretchMode, Mode); });
}
int GetStretchBltMode(HDC Dc) {
    return WithDc(Dc, 0, [](TMemoryDc& D) { return D.Now.StretchMode; });
}

BOOL PatBlt(HDC Dc, int X, int Y, int Width, int Height, DWORD Rop) {
    return Blit(Dc, X, Y, Width, Height, nullptr, 0, 0, Width, Height, Rop, false);
}

BOOL BitBlt(HDC Dc, int X, int Y, int Width, int Height, HDC Source, int XSrc, int YSrc,
            DWORD Rop) {
    return Blit(Dc, X, Y, Width, Height, Source, XSrc, YSrc, Width, Height, Rop, true);
}

BOOL StretchBlt(HDC Dc, int X, int Y, int Width, int Height, HDC Source, int XSrc, int YSrc,
                int WidthSrc, int HeightSrc, DWORD Rop) {
    return Blit(Dc, X, Y, Width, Height, Source, XSrc, YSrc, WidthSrc, HeightSrc, Rop, true);
}

BOOL MaskBlt(HDC Dc, int X, int Y, int Width, int Height, HDC Source, int XSrc, int YSrc,
             HBITMAP Mask, int XMask, int YMask, DWORD Rop) {
    if (!Mask) return Blit(Dc, X, Y, Width, Height, Source, XSrc, YSrc, Width, Height, Rop, true);
    TBlitMask Masked;
    Masked.Bitmap = reinterpret_cast<uintptr_t>(Mask);
    Masked.X = XMask;
    Masked.Y = YMask;
    Masked.Back = uint8_t((Rop >> 24) & 0xFF);
    return Blit(Dc, X, Y, Width, Height, Source, XSrc, YSrc, Width, Height, Rop, true, &Masked);
}

int GetDIBits(HDC Dc, HBITMAP Bitmap, UINT Start, UINT Lines, void* Bits, BITMAPINFO* Info,
              UINT Usage) {
    if (!Info || Usage != DIB_RGB_COLORS) return 0;
    std::shared_ptr<TGdiObject> O;
    {
        TRegistry& R = Registry();
        std::lock_guard<std::mutex> Guard(R.Lock);
        O = R.ShareObject(Bitmap);
        if (!R.FindDc(Dc) || !O || O->Kind != TObjectKind::Bitmap) return 0;
    }
    TPaintLocks Hold(O.get());
    if (!Hold.Live()) return 0;
    const TBitmap& B = O->Pixels();
    BITMAPINFOHEADER& H = Info->bmiHeader;
    auto Stride = [](int64_t Width, int Bpp) { return ((Width * Bpp + 31) / 32) * 4; };
    if (H.biBitCount == 0) {
        // Only the header is asked for: the bitmap's own size and depth.
        H.biWidth = B.Width();
        H.biHeight = B.Height();
        H.biPlanes = 1;
        H.biBitCount = uint16_t(B.BitsPerPixel());
        H.biCompression = 0;
        H.biSizeImage = DWORD(Stride(B.Width(), B.BitsPerPixel()) * B.Height());
        H.biClrUsed = H.biClrImportant = 0;
        return B.Height();
    }
    const int Bpp = H.biBitCount;
    if ((Bpp != 1 && Bpp != 4 && Bpp != 8 && Bpp != 24 && Bpp != 32) || H.biCompression != 0 ||
        H.biWidth <= 0 || H.biHeight == 0 || H.biHeight == INT32_MIN)
        return 0;
    const bool TopDown = H.biHeight < 0;
    const int64_t Rows = TopDown ? -int64_t(H.biHeight) : int64_t(H.biHeight);
    const int64_t RowBytes = Stride(H.biWidth, Bpp);
    if (RowBytes * Rows > (int64_t(1) << 31)) return 0;
    H.biSizeImage = DWORD(RowBytes * Rows);
    H.biPlanes = 1;

    // The colour table: the bitmap's own one at its own depth, else the
    // default one of that depth.
    TPixelFormat Format = Bpp == 1 ? pf1bit : Bpp == 4 ? pf4bit : Bpp == 8 ? pf8bit
                          : Bpp == 24 ? pf24bit : pf32bit;
    TBitmap Table(1, 1, Format);
    const bool SameIndices = Bpp <= 8 && B.BitsPerPixel() == Bpp;
    if (Bpp <= 8) {
        Table.SetPalette(SameIndices ? B.Palette() : TBitmap::DefaultPalette(Format));
        const auto& Pal = Table.Palette();
        for (size_t I = 0; I < 256; ++I) Info->bmiColors[I] = RGBQUAD{};
        for (size_t I = 0; I < Pal.size() && I < 256; ++I)
            Info->bmiColors[I] = RGBQUAD{Pal[I].rgbBlue, Pal[I].rgbGreen, Pal[I].rgbRed, 0};
        H.biClrUsed = 0;
    }
    if (!Bits) return int(std::min<int64_t>(Rows, INT32_MAX));
    if (int64_t(Start) >= Rows) return 0;
    const int64_t Count = std::min<int64_t>(Lines, Rows - int64_t(Start));
    TNearest Nearest(Table);
    auto* Out = static_cast<uint8_t*>(Bits);
    for (int64_t I = 0; I < Count; ++I) {
        const int64_t Scan = int64_t(Start) + I;  // DIB scan line, in storage order
        const int64_t Row = TopDown ? Scan : Rows - 1 - Scan;  // from the top
        uint8_t* Dest = Out + I * RowBytes;
        std::memset(Dest, 0, size_t(RowBytes));
        if (Row >= B.Height()) continue;
        const int Width = int(std::min<int64_t>(H.biWidth, B.Width()));
        for (int X = 0; X < Width; ++X) {
            const uint32_t V = ReadValue(B, X, int(Row));
            switch (Bpp) {
                case 32:
                    Dest[size_t(X) * 4 + 3] = uint8_t(B.PixelFormat() == pf32bit ? V >> 24 : 0);
                    [[fallthrough]];
                case 24: {
                    const uint32_t C = ColourOf(B, V);
                    uint8_t* P = Dest + size_t(X) * (Bpp / 8);
                    P[0] = uint8_t(C), P[1] = uint8_t(C >> 8), P[2] = uint8_t(C >> 16);
                    break;
                }
                default: {
                    const uint32_t Index = SameIndices ? V : Nearest(ColourOf(B, V));
                    const int Bit = X * Bpp;
                    const int Shift = 8 - Bpp - (Bit & 7);
                    Dest[Bit >> 3] = uint8_t(Dest[Bit >> 3] | ((Index & ((1u << Bpp) - 1)) << Shift));
                    break;
                }
            }
        }
    }
    return int(Count);
}

}  // namespace velmo
