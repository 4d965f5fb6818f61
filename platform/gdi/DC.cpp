#include "platform/gdi/DC.h"

#include <cairo.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velmo {

namespace {

enum class TObjectKind { Bitmap, Brush, Pen, Region, Font };

// Coordinates of regions are kept within ±2^27 so that no sum or extent
// overflows 32 bits.
constexpr int64_t RegionLimit = int64_t(1) << 27;

int64_t ClampRegion(int64_t V) { return std::clamp(V, -RegionLimit, RegionLimit); }

// An owned pixman region.
class TRegion {
public:
    TRegion() { pixman_region32_init(&FR); }
    TRegion(int64_t L, int64_t T, int64_t R, int64_t B) {
        L = ClampRegion(L), T = ClampRegion(T), R = ClampRegion(R), B = ClampRegion(B);
        if (L > R) std::swap(L, R);
        if (T > B) std::swap(T, B);
        pixman_region32_init_rect(&FR, int(L), int(T), unsigned(R - L), unsigned(B - T));
    }
    TRegion(const TRegion& O) {
        pixman_region32_init(&FR);
        pixman_region32_copy(&FR, const_cast<pixman_region32_t*>(&O.FR));
    }
    TRegion& operator=(const TRegion& O) {
        if (this != &O) pixman_region32_copy(&FR, const_cast<pixman_region32_t*>(&O.FR));
        return *this;
    }
    ~TRegion() { pixman_region32_fini(&FR); }

    pixman_region32_t* Get() { return &FR; }
    const pixman_region32_t* Get() const { return &FR; }
    pixman_region32_t* Mut() const { return const_cast<pixman_region32_t*>(&FR); }

    int Type() const {
        const int N = pixman_region32_n_rects(Mut());
        return N == 0 ? NULLREGION : N == 1 ? SIMPLEREGION : COMPLEXREGION;
    }
    bool Contains(int X, int Y) const {
        return pixman_region32_contains_point(Mut(), X, Y, nullptr) != 0;
    }
    // Whether the region combines with A by Mode into this one; false for an
    // unknown mode.
    bool Combine(const TRegion& A, const TRegion& B, int Mode) {
        TRegion Out;
        switch (Mode) {
            case RGN_AND:
                pixman_region32_intersect(Out.Get(), A.Mut(), B.Mut());
                break;
            case RGN_OR:
                pixman_region32_union(Out.Get(), A.Mut(), B.Mut());
                break;
            case RGN_XOR: {
                TRegion Both, Either;
                pixman_region32_intersect(Both.Get(), A.Mut(), B.Mut());
                pixman_region32_union(Either.Get(), A.Mut(), B.Mut());
                pixman_region32_subtract(Out.Get(), Either.Get(), Both.Get());
                break;
            }
            case RGN_DIFF:
                pixman_region32_subtract(Out.Get(), A.Mut(), B.Mut());
                break;
            case RGN_COPY:
                Out = A;
                break;
            default:
                return false;
        }
        *this = Out;
        return true;
    }

private:
    pixman_region32_t FR;
};

struct TGdiObject {
    TObjectKind Kind = TObjectKind::Brush;
    bool Stock = false;
    // Brushes and pens.
    COLORREF Color = 0;
    bool Hollow = false;
    int Style = PS_SOLID;
    int Width = 0;
    // Pens: geometric pens are stroked as outlines with PenBits' cap and
    // join; cosmetic ones as one-pixel lines. Dashes alternate on and off
    // lengths (an even count; empty: solid), in pixels for cosmetic pens and
    // logical units for geometric ones.
    bool Geometric = false;
    DWORD PenBits = 0;
    std::vector<double> Dashes;
    // Brushes: BS_SOLID, BS_HATCHED (Hatch) or BS_PATTERN (the tile in
    // Bitmap; a 1-bit tile takes the DC's text and background colours).
    UINT BrushStyle = BS_SOLID;
    int Hatch = 0;
    // A pattern tile's values in the pixel format, palette and colours of
    // the target it was last painted on, kept for the fills that follow.
    struct TRealised {
        TPixelFormat Format = pf24bit;
        std::vector<TRGBQuad> Palette;
        COLORREF Text = 0, Back = 0;
        std::vector<uint32_t> Values;
    };
    std::shared_ptr<const TRealised> Realised;
    // Bitmaps; SelectedIn is the DC that holds it (0 when none).
    TBitmap Bitmap;
    uintptr_t SelectedIn = 0;
    // Set for an attached bitmap: the pixels live there, not in Bitmap.
    TBitmap* External = nullptr;
    // Regions.
    std::unique_ptr<TRegion> Region;
    // Fonts.
    LOGFONTW Font;

    TBitmap& Pixels() { return External ? *External : Bitmap; }
};

struct TDcSettings {
    COLORREF TextColor = 0x000000;
    COLORREF BkColor = 0xFFFFFF;
    int StretchMode = BLACKONWHITE;
    uintptr_t Brush = 0;
    uintptr_t Pen = 0;
    uintptr_t Font = 0;
    int PolyFillMode = ALTERNATE;
    int X = 0, Y = 0;  // current position
    int ViewX = 0, ViewY = 0;  // viewport origin: logical (0, 0) in device pixels
    int BkMode = OPAQUE;
    UINT TextAlign = 0;  // TA_* flags
    int BrushOrgX = 0, BrushOrgY = 0;  // device pixels
    // No value: no clip region. Held in bitmap pixels.
    std::optional<TRegion> Clip;
};

// One element of a path: a move, a line end, one of the three points of a
// Bézier segment, or the close of a figure.
enum class TPathOp : uint8_t { Move, Line, Bezier, Close };
struct TPathElement {
    TPathOp Op;
    int X, Y;
};

enum class TPathState { None, Open, Done };

// Elements above this make the path calls fail instead of growing further.
constexpr size_t MaxPathElements = size_t(1) << 22;

struct TMemoryDc {
    TDcSettings Now;
    // A window DC: device (0, 0) lies at (OrgX, OrgY) of the bitmap, and
    // nothing outside System (bitmap pixels) is ever touched.
    int OrgX = 0, OrgY = 0;
    std::optional<TRegion> System;
    int ShiftX() const { return OrgX + Now.ViewX; }
    int ShiftY() const { return OrgY + Now.ViewY; }
    uintptr_t Bitmap = 0;
    std::vector<TDcSettings> Saved;
    TPathState PathState = TPathState::None;
    std::vector<TPathElement> Path;
    std::shared_ptr<TDcRecorder> Recorder;
};

// Every live DC and object by handle value. Values only grow, so a handle
// that was freed never names a later object.
struct TRegistry {
    std::mutex Lock;
    uintptr_t Next = 0x10000;
    std::unordered_map<uintptr_t, std::unique_ptr<TMemoryDc>> Dcs;
    std::unordered_map<uintptr_t, std::unique_ptr<TGdiObject>> Objects;
    uintptr_t WhiteBrush = 0, NullBrush = 0, BlackPen = 0, NullPen = 0, DefaultBitmap = 0;
    uintptr_t SystemFont = 0;

    TRegistry() {
        auto Stock = [this](TObjectKind Kind) {
            auto Object = std::make_unique<TGdiObject>();
            Object->Kind = Kind;
            Object->Stock = true;
            return Add(std::move(Object));
        };
        WhiteBrush = Stock(TObjectKind::Brush);
        Objects[WhiteBrush]->Color = 0xFFFFFF;
        NullBrush = Stock(TObjectKind::Brush);
        Objects[NullBrush]->Hollow = true;
        BlackPen = Stock(TObjectKind::Pen);
        NullPen = Stock(TObjectKind::Pen);
        Objects[NullPen]->Style = PS_NULL;
        DefaultBitmap = Stock(TObjectKind::Bitmap);
        Objects[DefaultBitmap]->Bitmap = TBitmap(1, 1, pf1bit);
        SystemFont = Stock(TObjectKind::Font);
    }

    uintptr_t NewHandle() {
        Next += 16;
        return Next;
    }
    uintptr_t Add(std::unique_ptr<TGdiObject> Object) {
        uintptr_t H = NewHandle();
        Objects.emplace(H, std::move(Object));
        return H;
    }
    TMemoryDc* FindDc(HDC Dc) {
        auto It = Dcs.find(reinterpret_cast<uintptr_t>(Dc));
        return It == Dcs.end() ? nullptr : It->second.get();
    }
    TGdiObject* FindObject(uintptr_t H) {
        auto It = Objects.find(H);
        return It == Objects.end() ? nullptr : It->second.get();
    }
    TGdiObject* FindObject(HGDIOBJ H) { return FindObject(reinterpret_cast<uintptr_t>(H)); }
};

TRegistry& Registry() {
    // Never destroyed, so handles stay checkable during process exit.
    static TRegistry* R = new TRegistry;
    return *R;
}

HGDIOBJ ToHandle(uintptr_t H) { return reinterpret_cast<HGDIOBJ>(H); }

// Pixel values: palette formats hold the index; 24- and 32-bit formats hold
// B | G << 8 | R << 16 (| A << 24), the byte order of the row.
uint32_t ReadValue(const TBitmap& B, int X, int Y) {
    const uint8_t* Row = B.ScanLine(Y);
    switch (B.PixelFormat()) {
        case pf1bit:
            return (Row[X >> 3] >> (7 - (X & 7))) & 1;
        case pf4bit:
            return (Row[X >> 1] >> ((X & 1) ? 0 : 4)) & 0xF;
        case pf8bit:
            return Row[X];
        case pf24bit:
            Row += size_t(X) * 3;
            return uint32_t(Row[0]) | (uint32_t(Row[1]) << 8) | (uint32_t(Row[2]) << 16);
        case pf32bit:
            Row += size_t(X) * 4;
            return uint32_t(Row[0]) | (uint32_t(Row[1]) << 8) | (uint32_t(Row[2]) << 16) |
                   (uint32_t(Row[3]) << 24);
    }
    return 0;
}

void WriteValue(TBitmap& B, int X, int Y, uint32_t V) {
    uint8_t* Row = B.ScanLine(Y);
    switch (B.PixelFormat()) {
        case pf1bit: {
            const uint8_t Bit = uint8_t(0x80 >> (X & 7));
            Row[X >> 3] = uint8_t((V & 1) ? (Row[X >> 3] | Bit) : (Row[X >> 3] & ~Bit));
            break;
        }
        case pf4bit: {
            const int Shift = (X & 1) ? 0 : 4;
            Row[X >> 1] = uint8_t((Row[X >> 1] & ~(0xF << Shift)) | ((V & 0xF) << Shift));
            break;
        }
        case pf8bit:
            Row[X] = uint8_t(V);
            break;
        case pf24bit:
            Row += size_t(X) * 3;
            Row[0] = uint8_t(V);
            Row[1] = uint8_t(V >> 8);
            Row[2] = uint8_t(V >> 16);
            break;
        case pf32bit:
            Row += size_t(X) * 4;
            Row[0] = uint8_t(V);
            Row[1] = uint8_t(V >> 8);
            Row[2] = uint8_t(V >> 16);
            Row[3] = uint8_t(V >> 24);
            break;
    }
}

bool IsIndexed(const TBitmap& B) { return B.BitsPerPixel() <= 8; }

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

// COLORREF ($00BBGGRR) to the packed B | G << 8 | R << 16 form and back.
uint32_t Packed(COLORREF C) { return ((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF); }

// Colour (packed, no fourth byte) of a pixel value of B.
uint32_t ColourOf(const TBitmap& B, uint32_t V) {
    if (!IsIndexed(B)) return V & 0xFFFFFF;
    const auto& Pal = B.Palette();
    if (V >= Pal.size()) return 0;
    const TRGBQuad& Q = Pal[V];
    return uint32_t(Q.rgbBlue) | (uint32_t(Q.rgbGreen) << 8) | (uint32_t(Q.rgbRed) << 16);
}

// Maps colours to the nearest palette entry of one bitmap (the first of equal
// distance), remembering the answers of one blit.
class TNearest {
public:
    explicit TNearest(const TBitmap& B) : FPalette(B.Palette()) {}
    uint32_t operator()(uint32_t Colour) {
        auto It = FCache.find(Colour);
        if (It != FCache.end()) return It->second;
        const int R = int((Colour >> 16) & 0xFF), G = int((Colour >> 8) & 0xFF),
                  B = int(Colour & 0xFF);
        uint32_t Best = 0;
        int BestDistance = 1 << 30;
        for (size_t I = 0; I < FPalette.size(); ++I) {
            const int Dr = R - FPalette[I].rgbRed, Dg = G - FPalette[I].rgbGreen,
                      Db = B - FPalette[I].rgbBlue;
            const int Distance = Dr * Dr + Dg * Dg + Db * Db;
            if (Distance < BestDistance) {
                BestDistance = Distance;
                Best = uint32_t(I);
            }
        }
        FCache.emplace(Colour, Best);
        return Best;
    }

private:
    const std::vector<TRGBQuad>& FPalette;
    std::unordered_map<uint32_t, uint32_t> FCache;
};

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

// The 8 × 8 hatch tiles, a byte per row with the leftmost pixel in the high
// bit. The diagonal cross is the union of the two diagonals.
constexpr uint8_t HatchRows[6][8] = {
    {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // HS_HORIZONTAL
    {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},  // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // HS_BDIAGONAL
    {0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},  // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // HS_DIAGCROSS
};

// What a brush puts at each pixel of one target, resolved once per drawing
// call: one value for a solid brush, else a tile of values repeating from
// the brush origin, where a tile pixel may put nothing (a hatch gap on a
// TRANSPARENT DC).
class TBrushPaint {
public:
    TBrushPaint(TGdiObject& Brush, const TMemoryDc& D, const TBitmap& Target) {
        TNearest Nearest(Target);
        auto Value = [&](COLORREF C) {
            return IsIndexed(Target) ? Nearest(Packed(C)) : Packed(C);
        };
        if (Brush.BrushStyle == BS_HATCHED) {
            FW = FH = 8;
            FValues.resize(64);
            FOn.resize(64);
            const uint32_t Line = Value(Brush.Color), Gap = Value(D.Now.BkColor);
            const bool Opaque = D.Now.BkMode == OPAQUE;
            for (int Y = 0; Y < 8; ++Y)
                for (int X = 0; X < 8; ++X) {
                    const bool Set = (HatchRows[Brush.Hatch][Y] >> (7 - X)) & 1;
                    FValues[size_t(Y * 8 + X)] = Set ? Line : Gap;
                    FOn[size_t(Y * 8 + X)] = Set || Opaque;
                }
        } else if (Brush.BrushStyle == BS_PATTERN && !Brush.Bitmap.Empty()) {
            const TBitmap& Tile = Brush.Bitmap;
            FW = Tile.Width(), FH = Tile.Height();
            const bool Mono = Tile.PixelFormat() == pf1bit;
            auto R = Brush.Realised;
            if (!R || R->Format != Target.PixelFormat() || R->Palette != Target.Palette() ||
                (Mono && (R->Text != D.Now.TextColor || R->Back != D.Now.BkColor))) {
                auto New = std::make_shared<TGdiObject::TRealised>();
                New->Format = Target.PixelFormat();
                New->Palette = Target.Palette();
                New->Text = D.Now.TextColor;
                New->Back = D.Now.BkColor;
                New->Values.resize(size_t(FW) * size_t(FH));
                const uint32_t Fore = Value(D.Now.TextColor), Back = Value(D.Now.BkColor);
                for (int Y = 0; Y < FH; ++Y)
                    for (int X = 0; X < FW; ++X) {
                        const uint32_t V = ReadValue(Tile, X, Y);
                        New->Values[size_t(Y) * size_t(FW) + size_t(X)] =
                            Mono ? ((V & 1) ? Back : Fore) : Value(COLORREF(Tile.GetPixel(X, Y)));
                    }
                Brush.Realised = R = std::move(New);
            }
            FTile = std::move(R);
        } else {
            FValue = Value(Brush.Color);
            return;
        }
        // Device pixel (0, 0) lies at the DC's origin in the bitmap.
        FOx = int64_t(D.OrgX) + D.Now.BrushOrgX;
        FOy = int64_t(D.OrgY) + D.Now.BrushOrgY;
    }

    // Whether bitmap pixel (X, Y) gets paint, and the value it gets.
    // The one value of a plain brush; false for a hatch or a pattern.
    bool Solid(uint32_t& V) const {
        V = FValue;
        return FW == 0;
    }
    bool At(int64_t X, int64_t Y, uint32_t& V) const {
        if (FW == 0) {
            V = FValue;
            return true;
        }
        const size_t I = size_t(Wrap(Y - FOy, FH)) * size_t(FW) + size_t(Wrap(X - FOx, FW));
        if (FTile) {
            V = FTile->Values[I];
            return true;
        }
        V = FValues[I];
        return FOn[I];
    }

private:
    static int64_t Wrap(int64_t V, int64_t N) {
        const int64_t M = V % N;
        return M < 0 ? M + N : M;
    }
    uint32_t FValue = 0;
    int FW = 0, FH = 0;
    int64_t FOx = 0, FOy = 0;
    std::vector<uint32_t> FValues;  // a hatch tile
    std::vector<bool> FOn;
    std::shared_ptr<const TGdiObject::TRealised> FTile;  // a pattern tile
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

// Hands the clip region of a recording DC to its recorder.
void RecordClip(TMemoryDc& D) {
    if (!D.Recorder) return;
    if (!D.Now.Clip) {
        D.Recorder->ClipChanged(nullptr);
        return;
    }
    int N = 0;
    const pixman_box32_t* Boxes = pixman_region32_rectangles(D.Now.Clip->Mut(), &N);
    std::vector<RECT> Rects(size_t(std::max(N, 0)));
    for (int I = 0; I < N; ++I)
        Rects[size_t(I)] = RECT{Boxes[I].x1, Boxes[I].y1, Boxes[I].x2, Boxes[I].y2};
    D.Recorder->ClipChanged(&Rects);
}

// Hands the pixels of a rectangle a call changed to the DC's recorder, cut
// to the bitmap and the clip's bounds.
void RecordPixels(TMemoryDc& D, const TBitmap& B, int64_t X0, int64_t Y0, int64_t X1, int64_t Y1) {
    if (!D.Recorder) return;
    if (X1 < X0) std::swap(X0, X1);
    if (Y1 < Y0) std::swap(Y0, Y1);
    X0 = std::max<int64_t>(X0, 0), Y0 = std::max<int64_t>(Y0, 0);
    X1 = std::min<int64_t>(X1, B.Width()), Y1 = std::min<int64_t>(Y1, B.Height());
    if (D.Now.Clip) {
        const pixman_box32_t* E = pixman_region32_extents(D.Now.Clip->Mut());
        X0 = std::max<int64_t>(X0, E->x1), Y0 = std::max<int64_t>(Y0, E->y1);
        X1 = std::min<int64_t>(X1, E->x2), Y1 = std::min<int64_t>(Y1, E->y2);
    }
    if (X1 <= X0 || Y1 <= Y0) return;
    D.Recorder->PixelsChanged(B, RECT{LONG(X0), LONG(Y0), LONG(X1), LONG(Y1)});
}

TBitmap* TargetOf(TRegistry& R, TMemoryDc& D);

// A masked blit passes the mask bitmap (1-bit, at least the blit's size
// from MaskX, MaskY) and the background code.
struct TBlitMask {
    uintptr_t Bitmap = 0;
    int X = 0, Y = 0;
    uint8_t Back = 0;
};

BOOL BlitLocked(TRegistry& R, HDC Dc, int X, int Y, int W, int H, HDC Source, int XSrc,
                int YSrc, int WSrc, int HSrc, DWORD Rop, bool SourceAllowed,
                const TBlitMask* Masked = nullptr) {
    TMemoryDc* Target = R.FindDc(Dc);
    if (!Target) return 0;
    const uint8_t Code = Rop3Code(Rop);
    const uint8_t Back = Masked ? Masked->Back : Code;
    const bool NeedSource = UsesSource(Code) || UsesSource(Back);
    if (NeedSource && !SourceAllowed) return 0;
    TMemoryDc* SrcDc = nullptr;
    if (NeedSource) {
        SrcDc = R.FindDc(Source);
        if (!SrcDc) return 0;
    }
    TGdiObject* DstObject = R.FindObject(Target->Bitmap);
    if (!DstObject) return 0;
    TBitmap& Dst = DstObject->Pixels();
    X += Target->ShiftX();
    Y += Target->ShiftY();
    if (SrcDc) {
        XSrc += SrcDc->ShiftX();
        YSrc += SrcDc->ShiftY();
    }
    std::optional<TRegion> Limit = Target->Now.Clip;
    if (Target->System) {
        if (Limit) Limit->Combine(*Limit, *Target->System, RGN_AND);
        else Limit = Target->System;
    }
    const TRegion* Clip = Limit ? &*Limit : nullptr;
    TMaskSelect Select;
    std::unique_ptr<TBitmap> MaskCopy;
    if (Masked) {
        TGdiObject* M = R.FindObject(Masked->Bitmap);
        if (!M || M->Kind != TObjectKind::Bitmap) return 0;
        const TBitmap& MaskBits = M->Pixels();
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
        TGdiObject* Brush = R.FindObject(Target->Now.Brush);
        if (!Brush) return 0;
        if (Brush->Hollow) return 1;
        Paint.emplace(*Brush, *Target, Dst);
    }
    const TBrushPaint* P = Paint ? &*Paint : nullptr;
    if (!NeedSource) {
        FillRop(Dst, Clip, X, Y, W, H, Code, P, Select);
        return 1;
    }
    if (WSrc == 0 || HSrc == 0) return W == 0 || H == 0 ? 1 : 0;
    TGdiObject* SrcObject = R.FindObject(SrcDc->Bitmap);
    if (!SrcObject) return 0;
    // A blit within one bitmap reads the pixels as they were before it.
    std::unique_ptr<TBitmap> Copy;
    if (&SrcObject->Pixels() == &Dst) Copy = std::make_unique<TBitmap>(Dst);
    const TBitmap& Src = Copy ? *Copy : SrcObject->Pixels();

    const int Mode = Target->Now.StretchMode;
    const bool Combine = Mode != COLORONCOLOR;
    const auto Xs = MapAxis(X, W, Dst.Width(), XSrc, WSrc, Src.Width(), Combine);
    const auto Ys = MapAxis(Y, H, Dst.Height(), YSrc, HSrc, Src.Height(), Combine);
    if (Xs.empty() || Ys.empty()) return 1;

    TConverter Convert(Src, SrcDc->Now.BkColor, Dst, Target->Now.TextColor, Target->Now.BkColor);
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
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    const BOOL Done = BlitLocked(R, Dc, X, Y, W, H, Source, XSrc, YSrc, WSrc, HSrc, Rop,
                                 SourceAllowed, Masked);
    if (Done) {
        TMemoryDc* Target = R.FindDc(Dc);
        if (TBitmap* B = Target && Target->Recorder ? TargetOf(R, *Target) : nullptr)
            RecordPixels(*Target, *B, X, Y, int64_t(X) + W, int64_t(Y) + H);
    }
    return Done;
}

}  // namespace

HDC CreateCompatibleDC(HDC Dc) {
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    if (Dc && !R.FindDc(Dc)) return nullptr;
    auto New = std::make_unique<TMemoryDc>();
    New->Bitmap = R.DefaultBitmap;
    New->Now.Brush = R.WhiteBrush;
    New->Now.Pen = R.BlackPen;
    New->Now.Font = R.SystemFont;
    const uintptr_t H = R.NewHandle();
    R.Dcs.emplace(H, std::move(New));
    return reinterpret_cast<HDC>(H);
}

BOOL DeleteDC(HDC Dc) {
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    TMemoryDc* D = R.FindDc(Dc);
    if (!D) return 0;
    if (TGdiObject* B = R.FindObject(D->Bitmap); B && !B->Stock) B->SelectedIn = 0;
    R.Dcs.erase(reinterpret_cast<uintptr_t>(Dc));
    return 1;
}

HGDIOBJ SelectObject(HDC Dc, HGDIOBJ Object) {
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    TMemoryDc* D = R.FindDc(Dc);
    TGdiObject* O = R.FindObject(Object);
    if (!D || !O) return nullptr;
    const uintptr_t H = reinterpret_cast<uintptr_t>(Object);
    const uintptr_t DcH = reinterpret_cast<uintptr_t>(Dc);
    uintptr_t Previous = 0;
    switch (O->Kind) {
        case TObjectKind::Bitmap: {
            if (!O->Stock && O->SelectedIn != 0 && O->SelectedIn != DcH) return nullptr;
            Previous = D->Bitmap;
            if (TGdiObject* Old = R.FindObject(Previous); Old && !Old->Stock) Old->SelectedIn = 0;
            D->Bitmap = H;
            if (!O->Stock) O->SelectedIn = DcH;
            break;
        }
        case TObjectKind::Brush:
            Previous = D->Now.Brush;
            D->Now.Brush = H;
            break;
        case TObjectKind::Pen:
            Previous = D->Now.Pen;
            D->Now.Pen = H;
            break;
        case TObjectKind::Font:
            Previous = D->Now.Font;
            D->Now.Font = H;
            break;
        case TObjectKind::Region:
            return nullptr;  // clip regions are selected by SelectClipRgn
    }
    return ToHandle(Previous);
}

HGDIOBJ GetCurrentObject(HDC Dc, UINT Kind) {
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    TMemoryDc* D = R.FindDc(Dc);
    if (!D) return nullptr;
    switch (Kind) {
        case OBJ_BITMAP:
            return ToHandle(D->Bitmap);
        case OBJ_BRUSH:
            return ToHandle(D->Now.Brush);
        case OBJ_PEN:
            return ToHandle(D->Now.Pen);
        case OBJ_FONT:
            return ToHandle(D->Now.Font);
    }
    return nullptr;
}

HBRUSH CreateSolidBrush(COLORREF Color) {
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    auto O = std::make_unique<TGdiObject>();
    O->Kind = TObjectKind::Brush;
    O->Color = Color & 0xFFFFFF;
    return ToHandle(R.Add(std::move(O)));
}

namespace {

// Pen widths and user dash lengths are cut to these.
constexpr DWORD MaxPenWidth = 1u << 16;
constexpr DWORD MaxDashLength = 1u << 20;
constexpr DWORD MaxStyleEntries = 16;

// The dash pattern of a predefined style: device pixels for a cosmetic pen,
// pen widths for a geometric one. Empty for a solid style.
std::vector<double> StyleDashes(int Style, bool Geometric) {
    switch (Style) {
        case PS_DASH:
            return Geometric ? std::vector<double>{3, 1} : std::vector<double>{18, 6};
        case PS_DOT:
            return Geometric ? std::vector<double>{1, 1} : std::vector<double>{3, 3};
        case PS_DASHDOT:
            return Geometric ? std::vector<double>{3, 1, 1, 1} : std::vector<double>{9, 6, 3, 6};
        case PS_DASHDOTDOT:
            return Geometric ? std::vector<double>{3, 1, 1, 1, 1, 1}
                             : std::vector<double>{9, 3, 3, 3, 3, 3};
        case PS_ALTERNATE:
            return {1, 1};
        default:
            return {};
    }
}

// An odd count repeats once so that on and off alternate across periods;
// a pattern with nothing in it draws solid.
void NormaliseDashes(std::vector<double>& Dashes) {
    double Sum = 0;
    for (double V : Dashes) Sum += V;
    if (Sum <= 0) {
        Dashes.clear();
        return;
    }
    if (Dashes.size() % 2) {
        const size_t N = Dashes.size();
        for (size_t I = 0; I < N; ++I) Dashes.push_back(Dashes[I]);
    }
}

HPEN AddPen(std::unique_ptr<TGdiObject> O) {
    O->Kind = TObjectKind::Pen;
    NormaliseDashes(O->Dashes);
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    return ToHandle(R.Add(std::move(O)));
}

}  // namespace

HPEN CreatePen(int Style, int Width, COLORREF Color) {
    if (Style < PS_SOLID || Style > PS_INSIDEFRAME) return nullptr;
    auto O = std::make_unique<TGdiObject>();
    O->Style = Style;
    O->Width = int(std::clamp<int64_t>(Width, 0, MaxPenWidth));
    O->Color = Color & 0xFFFFFF;
    O->Geometric = O->Width > 1;
    O->Dashes = StyleDashes(Style, O->Geometric);
    if (O->Geometric)
        for (double& V : O->Dashes) V *= O->Width;
    return AddPen(std::move(O));
}

HPEN ExtCreatePen(DWORD Style, DWORD Width, const LOGBRUSH* Brush, DWORD StyleCount,
                  const DWORD* StyleEntries) {
    if (!Brush) return nullptr;
    const DWORD Type = Style & PS_TYPE_MASK;
    const int Kind = int(Style & PS_STYLE_MASK);
    if (Type != PS_COSMETIC && Type != PS_GEOMETRIC) return nullptr;
    const bool Geometric = Type == PS_GEOMETRIC;
    if (Style & ~(PS_TYPE_MASK | PS_STYLE_MASK | PS_ENDCAP_MASK | PS_JOIN_MASK)) return nullptr;
    if ((Style & PS_ENDCAP_MASK) > PS_ENDCAP_FLAT || (Style & PS_JOIN_MASK) > PS_JOIN_MITER)
        return nullptr;
    if (Kind > PS_ALTERNATE || (Kind == PS_ALTERNATE && Geometric)) return nullptr;
    if (Kind == PS_USERSTYLE) {
        if (StyleCount == 0 || StyleCount > MaxStyleEntries || !StyleEntries) return nullptr;
    } else if (StyleCount != 0) {
        return nullptr;
    }
    if (!Geometric && (Width != 1 || Brush->lbStyle != BS_SOLID)) return nullptr;
    auto O = std::make_unique<TGdiObject>();
    O->Geometric = Geometric;
    O->PenBits = Style;
    O->Width = int(std::min(Width, MaxPenWidth));
    // Only the brush's colour is drawn; a null brush draws nothing.
    O->Style = Brush->lbStyle == BS_NULL ? PS_NULL : Kind == PS_ALTERNATE ? PS_DOT : Kind;
    O->Color = Brush->lbColor & 0xFFFFFF;
    if (Kind == PS_USERSTYLE) {
        for (DWORD I = 0; I < StyleCount; ++I)
            O->Dashes.push_back(double(std::min(StyleEntries[I], MaxDashLength)));
    } else {
        O->Dashes = StyleDashes(Kind, Geometric);
        if (Geometric)
            for (double& V : O->Dashes) V *= std::max(O->Width, 1);
    }
    return AddPen(std::move(O));
}

HBRUSH CreateHatchBrush(int Hatch, COLORREF Color) {
    if (Hatch < HS_HORIZONTAL || Hatch > HS_DIAGCROSS) return nullptr;
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    auto O = std::make_unique<TGdiObject>();
    O->Kind = TObjectKind::Brush;
    O->BrushStyle = BS_HATCHED;
    O->Hatch = Hatch;
    O->Color = Color & 0xFFFFFF;
    return ToHandle(R.Add(std::move(O)));
}

namespace {

// Pattern tiles above this many pixels are refused.
constexpr int64_t MaxPatternPixels = int64_t(1) << 20;

HBRUSH AddPatternBrush(TBitmap Tile) {
    if (Tile.Empty() || int64_t(Tile.Width()) * Tile.Height() > MaxPatternPixels) return nullptr;
    auto O = std::make_unique<TGdiObject>();
    O->Kind = TObjectKind::Brush;
    O->BrushStyle = BS_PATTERN;
    O->Bitmap = std::move(Tile);
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    return ToHandle(R.Add(std::move(O)));
}

}  // namespace

HBRUSH CreatePatternBrush(HBITMAP Bitmap) {
    TBitmap Tile;
    {
        TRegistry& R = Registry();
        std::lock_guard<std::mutex> Guard(R.Lock);
        TGdiObject* O = R.FindObject(Bitmap);
        if (!O || O->Kind != TObjectKind::Bitmap) return nullptr;
        const TBitmap& Pixels = O->Pixels();
        if (Pixels.Empty() || int64_t(Pixels.Width()) * Pixels.Height() > MaxPatternPixels)
            return nullptr;
        Tile = Pixels;
    }
    return AddPatternBrush(std::move(Tile));
}

bool ReadPackedDib(const void* PackedDib, size_t Size, int64_t MaxPixels, TBitmap& Out) {
    if (!PackedDib || Size < 40 || Size > (size_t(1) << 30)) return false;
    const auto* In = static_cast<const uint8_t*>(PackedDib);
    auto Le32 = [&](size_t At) {
        return uint32_t(In[At]) | (uint32_t(In[At + 1]) << 8) | (uint32_t(In[At + 2]) << 16) |
               (uint32_t(In[At + 3]) << 24);
    };
    const uint32_t HeaderSize = Le32(0);
    if (HeaderSize < 40 || HeaderSize > Size) return false;
    const int32_t W = int32_t(Le32(4)), H = int32_t(Le32(8));
    if (W <= 0 || H == 0 || H == INT32_MIN || int64_t(W) * std::abs(int64_t(H)) > MaxPixels)
        return false;
    const uint32_t Bits = uint32_t(In[14]) | (uint32_t(In[15]) << 8), Compression = Le32(16);
    uint32_t Used = Le32(32);
    // Where the bits start: after the header, the bit-field masks of a
    // 40-byte header and the colour table.
    uint64_t Table = 0;
    if (Bits <= 8) Table = uint64_t(Used ? std::min<uint32_t>(Used, 1u << Bits) : (1u << Bits)) * 4;
    else if (Used) Table = uint64_t(std::min<uint32_t>(Used, 256)) * 4;
    if (HeaderSize == 40 && Compression == 3) Table += 12;
    const uint64_t Offset = 14 + uint64_t(HeaderSize) + Table;
    if (Offset - 14 > Size) return false;
    // Read as a BMP file: the file header, then the packed bitmap.
    TMemoryStream File;
    uint8_t Head[14] = {'B', 'M'};
    const uint64_t Total = 14 + uint64_t(Size);
    for (int I = 0; I < 4; ++I) {
        Head[2 + I] = uint8_t(Total >> (8 * I));
        Head[10 + I] = uint8_t(Offset >> (8 * I));
    }
    File.WriteBuffer(Head, 14);
    File.WriteBuffer(PackedDib, int64_t(Size));
    File.Seek(0, soBeginning);
    try {
        Out.LoadFromStream(File);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

HBRUSH CreateDIBPatternBrushPt(const void* PackedDib, UINT Usage, size_t Size) {
    TBitmap Tile;
    if (Usage != DIB_RGB_COLORS || !ReadPackedDib(PackedDib, Size, MaxPatternPixels, Tile))
        return nullptr;
    // The colours come from the bitmap's own table, not from the DC.
    if (Tile.PixelFormat() == pf1bit) Tile.SetPixelFormat(pf24bit);
    return AddPatternBrush(std::move(Tile));
}

HGDIOBJ GetStockObject(int Index) {
    TRegistry& R = Registry();
    switch (Index) {
        case WHITE_BRUSH:
            return ToHandle(R.WhiteBrush);
        case NULL_BRUSH:
            return ToHandle(R.NullBrush);
        case BLACK_PEN:
            return ToHandle(R.BlackPen);
        case NULL_PEN:
            return ToHandle(R.NullPen);
        case SYSTEM_FONT:
            return ToHandle(R.SystemFont);
    }
    return nullptr;
}

BOOL DeleteObject(HGDIOBJ Object) {
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    TGdiObject* O = R.FindObject(Object);
    if (!O) return 0;
    if (O->Stock) return 1;
    if (O->External) return 0;  // freed with the bitmap it draws into
    const uintptr_t H = reinterpret_cast<uintptr_t>(Object);
    if (O->SelectedIn) return 0;
    for (const auto& [Handle, D] : R.Dcs) {
        if (D->Now.Brush == H || D->Now.Pen == H || D->Now.Font == H) return 0;
        for (const TDcSettings& S : D->Saved)
            if (S.Brush == H || S.Pen == H || S.Font == H) return 0;
    }
    R.Objects.erase(H);
    return 1;
}

HFONT CreateFontIndirectW(const LOGFONTW& Font) {
    auto O = std::make_unique<TGdiObject>();
    O->Kind = TObjectKind::Font;
    O->Font = Font;
    if (O->Font.lfFaceName.size() > 31) O->Font.lfFaceName.resize(31);
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    return ToHandle(R.Add(std::move(O)));
}

bool GetFontObject(HFONT Font, LOGFONTW& Out) {
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    TGdiObject* O = R.FindObject(Font);
    if (!O || O->Kind != TObjectKind::Font) return false;
    Out = O->Font;
    return true;
}

HBITMAP CreateBitmapObject(const TBitmap& Bitmap) {
    if (Bitmap.Empty()) return nullptr;
    auto O = std::make_unique<TGdiObject>();
    O->Kind = TObjectKind::Bitmap;
    O->Bitmap = Bitmap;
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    return ToHandle(R.Add(std::move(O)));
}

bool GetBitmapObject(HBITMAP Bitmap, TBitmap& Out) {
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    TGdiObject* O = R.FindObject(Bitmap);
    if (!O || O->Kind != TObjectKind::Bitmap) return false;
    Out = O->Pixels();
    return true;
}

HBITMAP AttachBitmapObject(TBitmap& Bitmap) {
    auto O = std::make_unique<TGdiObject>();
    O->Kind = TObjectKind::Bitmap;
    O->External = &Bitmap;
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    return ToHandle(R.Add(std::move(O)));
}

void DetachBitmapObject(HBITMAP Bitmap) {
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    TGdiObject* O = R.FindObject(Bitmap);
    if (!O || O->Kind != TObjectKind::Bitmap || !O->External) return;
    const uintptr_t H = reinterpret_cast<uintptr_t>(Bitmap);
    for (auto& [Handle, D] : R.Dcs)
        if (D->Bitmap == H) D->Bitmap = R.DefaultBitmap;
    R.Objects.erase(H);
}

namespace {

// Runs Change on a live DC's settings under the lock; Failure otherwise.
template <typename T, typename F>
T WithDc(HDC Dc, T Failure, F Change) {
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    TMemoryDc* D = R.FindDc(Dc);
    return D ? Change(*D) : Failure;
}

}  // namespace

COLORREF SetTextColor(HDC Dc, COLORREF Color) {
    return WithDc(Dc, CLR_INVALID,
                  [&](TMemoryDc& D) { return std::exchange(D.Now.TextColor, Color & 0xFFFFFF); });
}
COLORREF GetTextColor(HDC Dc) {
    return WithDc(Dc, CLR_INVALID, [](TMemoryDc& D) { return D.Now.TextColor; });
}
COLORREF SetBkColor(HDC Dc, COLORREF Color) {
    return WithDc(Dc, CLR_INVALID,
                  [&](TMemoryDc& D) { return std::exchange(D.Now.BkColor, Color & 0xFFFFFF); });
}
COLORREF GetBkColor(HDC Dc) {
    return WithDc(Dc, CLR_INVALID, [](TMemoryDc& D) { return D.Now.BkColor; });
}
int SetStretchBltMode(HDC Dc, int Mode) {
    if (Mode < BLACKONWHITE || Mode > HALFTONE) return 0;
    return WithDc(Dc, 0, [&](TMemoryDc& D) { return std::exchange(D.Now.StretchMode, Mode); });
}
int GetStretchBltMode(HDC Dc) {
    return WithDc(Dc, 0, [](TMemoryDc& D) { return D.Now.StretchMode; });
}
UINT SetTextAlign(HDC Dc, UINT Align) {
    return WithDc(Dc, UINT(0xFFFFFFFF), [&](TMemoryDc& D) { return std::exchange(D.Now.TextAlign, Align); });
}
UINT GetTextAlign(HDC Dc) {
    return WithDc(Dc, UINT(0xFFFFFFFF), [](TMemoryDc& D) { return D.Now.TextAlign; });
}

BOOL SetBrushOrgEx(HDC Dc, int X, int Y, POINT* Previous) {
    return WithDc(Dc, BOOL(0), [&](TMemoryDc& D) -> BOOL {
        if (Previous) *Previous = POINT{D.Now.BrushOrgX, D.Now.BrushOrgY};
        D.Now.BrushOrgX = X;
        D.Now.BrushOrgY = Y;
        return 1;
    });
}

BOOL GetBrushOrgEx(HDC Dc, POINT* Origin) {
    if (!Origin) return 0;
    return WithDc(Dc, BOOL(0), [&](TMemoryDc& D) -> BOOL {
        *Origin = POINT{D.Now.BrushOrgX, D.Now.BrushOrgY};
        return 1;
    });
}

int SaveDC(HDC Dc) {
    return WithDc(Dc, 0, [](TMemoryDc& D) {
        if (D.Saved.size() >= 0x7FFF) return 0;
        D.Saved.push_back(D.Now);
        return int(D.Saved.size());
    });
}

BOOL RestoreDC(HDC Dc, int Saved) {
    return WithDc(Dc, BOOL(0), [&](TMemoryDc& D) -> BOOL {
        const int64_t Depth = int64_t(D.Saved.size());
        const int64_t Level = Saved > 0 ? Saved : Depth + 1 + int64_t(Saved);
        if (Saved == 0 || Level < 1 || Level > Depth) return 0;
        D.Now = D.Saved[size_t(Level - 1)];
        D.Saved.resize(size_t(Level - 1));
        RecordClip(D);
        return 1;
    });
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

namespace {

TRegion* FindRegion(TRegistry& R, HRGN H) {
    TGdiObject* O = R.FindObject(H);
    return O && O->Kind == TObjectKind::Region ? O->Region.get() : nullptr;
}

TBitmap* TargetOf(TRegistry& R, TMemoryDc& D) {
    TGdiObject* O = R.FindObject(D.Bitmap);
    return O ? &O->Pixels() : nullptr;
}

// The pixels a drawing call may touch: the clip region within the bitmap.
TRegion Drawable(const TMemoryDc& D, const TBitmap& B) {
    TRegion Area(0, 0, B.Width(), B.Height());
    if (D.System) Area.Combine(Area, *D.System, RGN_AND);
    if (D.Now.Clip) Area.Combine(Area, *D.Now.Clip, RGN_AND);
    return Area;
}

// A region given in device pixels, moved to bitmap pixels.
TRegion ToBitmap(const TMemoryDc& D, const TRegion& Device) {
    TRegion Out = Device;
    if (D.OrgX || D.OrgY) pixman_region32_translate(Out.Get(), D.OrgX, D.OrgY);
    return Out;
}

// A path in logical units, moved to bitmap pixels.
std::vector<TPathElement> Shifted(const TMemoryDc& D, std::vector<TPathElement> Path) {
    if (D.ShiftX() || D.ShiftY())
        for (TPathElement& E : Path) {
            E.X += D.ShiftX();
            E.Y += D.ShiftY();
        }
    return Path;
}

void WriteBox(const TRegion& Region, RECT* Box) {
    if (!Box) return;
    const pixman_box32_t* E = pixman_region32_extents(Region.Mut());
    if (pixman_region32_not_empty(Region.Mut()))
        *Box = RECT{E->x1, E->y1, E->x2, E->y2};
    else
        *Box = RECT{};
}

// The value of a colour in the pixel format of B.
uint32_t ValueOf(const TBitmap& B, COLORREF Color) {
    return IsIndexed(B) ? TNearest(B)(Packed(Color)) : Packed(Color);
}

// Paints every pixel of Area (in B) with the brush.
void PaintRegion(TBitmap& B, const TRegion& Area, const TBrushPaint& Brush) {
    int N = 0;
    const pixman_box32_t* Boxes = pixman_region32_rectangles(Area.Mut(), &N);
    uint32_t V = 0;
    // A plain brush on 24 or 32 bits fills rows whole: the page background
    // is filled so, every page.
    const int Bytes = B.PixelFormat() == pf24bit ? 3 : B.PixelFormat() == pf32bit ? 4 : 0;
    if (Bytes != 0 && Brush.Solid(V)) {
        std::vector<uint8_t> Row;
        for (int I = 0; I < N; ++I) {
            const int X1 = std::max(Boxes[I].x1, 0), X2 = std::min(Boxes[I].x2, B.Width());
            if (X2 <= X1) continue;
            Row.resize(size_t(X2 - X1) * size_t(Bytes));
            for (size_t K = 0; K < Row.size(); K += size_t(Bytes))
                for (int C = 0; C < Bytes; ++C) Row[K + size_t(C)] = uint8_t(V >> (8 * C));
            for (int Y = std::max(Boxes[I].y1, 0); Y < std::min(Boxes[I].y2, B.Height()); ++Y)
                std::memcpy(B.ScanLine(Y) + size_t(X1) * size_t(Bytes), Row.data(), Row.size());
        }
        return;
    }
    for (int I = 0; I < N; ++I)
        for (int Y = Boxes[I].y1; Y < Boxes[I].y2; ++Y)
            for (int X = Boxes[I].x1; X < Boxes[I].x2; ++X)
                if (Brush.At(X, Y, V)) WriteValue(B, X, Y, V);
}

// How a pen strokes: a geometric pen as an outline of Width with its cap
// and join, a cosmetic one as one-pixel lines; Dashes as the pen holds them.
struct TPenShape {
    bool Geometric = false;
    double Width = 1;
    cairo_line_cap_t Cap = CAIRO_LINE_CAP_ROUND;
    cairo_line_join_t Join = CAIRO_LINE_JOIN_ROUND;
    const std::vector<double>* Dashes = nullptr;
    bool Dashed() const { return Dashes && !Dashes->empty(); }
};

// The position in a dash pattern (on and off lengths, an even count with a
// positive sum) as a figure is walked.
class TDashWalk {
public:
    explicit TDashWalk(const std::vector<double>& Dashes) : FD(Dashes) {
        for (double V : FD) FPeriod += V;
        Restart();
    }
    void Restart() {
        FI = 0;
        FLeft = FD[0];
    }
    bool On() const { return (FI & 1) == 0; }
    // The length left of the current entry, moving past entries used up.
    double Left() {
        while (FLeft <= 0) Next();
        return FLeft;
    }
    void Use(double Length) { FLeft -= Length; }
    // Moves on by Length without visiting every dash on the way.
    void Skip(double Length) {
        if (Length < FLeft) {
            FLeft -= Length;
            return;
        }
        Length = std::fmod(Length - FLeft, FPeriod);
        Next();
        while (Length >= FLeft) {
            Length -= FLeft;
            Next();
        }
        FLeft -= Length;
    }

private:
    void Next() {
        FI = (FI + 1) % FD.size();
        FLeft = FD[FI];
    }
    const std::vector<double>& FD;
    double FPeriod = 0;
    size_t FI = 0;
    double FLeft = 0;
};

// Path coordinates are cut to this, within the range cairo holds exactly.
constexpr double PathLimit = double(1 << 22);

// The steps of a one-pixel line from (X0, Y0) to (X1, Y1), the end pixel
// left out: step K moves K pixels along the longer axis and lands, on the
// shorter one, on the pixel nearest the true line (a half rounded on). This
// is where the error-term walk in TMask::Line stands after K steps, so a
// walk can start at any step. Coordinates come from paths cut to PathLimit,
// so every product here stays far inside 64 bits.
struct TLineSteps {
    TLineSteps(int64_t FromX, int64_t FromY, int64_t ToX, int64_t ToY)
        : X0(FromX),
          Y0(FromY),
          A(ToX > FromX ? ToX - FromX : FromX - ToX),
          B(ToY > FromY ? ToY - FromY : FromY - ToY),
          Sx(FromX < ToX ? 1 : -1),
          Sy(FromY < ToY ? 1 : -1),
          Steps(std::max(A, B)) {}

    // The pixel of step K and the walk's error term there.
    void At(int64_t K, int64_t& X, int64_t& Y, int64_t& Err) const {
        const int64_t I = A >= B ? K : Nearest(K, A, B);
        const int64_t J = A >= B ? Nearest(K, B, A) : K;
        X = X0 + Sx * I;
        Y = Y0 + Sy * J;
        Err = A * (J + 1) - B * (I + 1);
    }

    // The first and last steps whose pixel may lie in the box Left .. Right
    // by Top .. Bottom (inclusive); First > Last when none can.
    std::pair<int64_t, int64_t> StepsWithin(int64_t Left, int64_t Top, int64_t Right,
                                            int64_t Bottom) const {
        const std::pair<int64_t, int64_t> None{1, 0};
        if (Steps == 0 || Left > Right || Top > Bottom) return None;
        // The offsets from the start, counted in the line's direction, that
        // fall in Lo .. Hi on one axis.
        auto Offsets = [](int64_t P0, int S, int64_t Lo, int64_t Hi) {
            return S > 0 ? std::pair{Lo - P0, Hi - P0} : std::pair{P0 - Hi, P0 - Lo};
        };
        const bool XMajor = A >= B;
        const auto [MajorLo, MajorHi] =
            XMajor ? Offsets(X0, Sx, Left, Right) : Offsets(Y0, Sy, Top, Bottom);
        auto [MinorLo, MinorHi] =
            XMajor ? Offsets(Y0, Sy, Top, Bottom) : Offsets(X0, Sx, Left, Right);
        const int64_t Minor = XMajor ? B : A;
        MinorLo = std::max<int64_t>(MinorLo, 0);
        MinorHi = std::min(MinorHi, Minor);
        int64_t First = std::max<int64_t>(MajorLo, 0), Last = std::min(MajorHi, Steps - 1);
        if (MinorLo > MinorHi || First > Last) return None;
        if (Minor > 0) {
            // Step K's minor offset is within half a pixel of K * Minor /
            // Steps; a whole pixel of slack keeps rounding on the safe side.
            const double Scale = double(Steps) / double(Minor);
            First = std::max(First, int64_t(std::floor(double(MinorLo - 1) * Scale)));
            Last = std::min(Last, int64_t(std::ceil(double(MinorHi + 1) * Scale)));
        }
        return {First, Last};
    }

    static int64_t Nearest(int64_t K, int64_t Minor, int64_t Major) {
        return (2 * Minor * K + Major) / (2 * Major);
    }

    int64_t X0, Y0, A, B;
    int Sx, Sy;
    int64_t Steps;
};

// An A8 coverage mask over the box Origin .. Origin + size of the device,
// every byte 0 or 255.
class TMask {
public:
    TMask(int X0, int Y0, int W, int H)
        : FX0(X0),
          FY0(Y0),
          FW(W),
          FH(H),
          FSurface(cairo_image_surface_create(CAIRO_FORMAT_A8, std::max(W, 1), std::max(H, 1))),
          FCr(cairo_create(FSurface)) {
        cairo_set_antialias(FCr, CAIRO_ANTIALIAS_NONE);
        cairo_translate(FCr, -X0, -Y0);
    }
    ~TMask() {
        cairo_destroy(FCr);
        cairo_surface_destroy(FSurface);
    }
    TMask(const TMask&) = delete;
    TMask& operator=(const TMask&) = delete;

    bool Ok() const {
        return cairo_status(FCr) == CAIRO_STATUS_SUCCESS &&
               cairo_surface_status(FSurface) == CAIRO_STATUS_SUCCESS;
    }
    cairo_t* Cr() { return FCr; }

    // Builds the path in the context, shifted by Shift, closing open figures
    // when Close is set.
    void SetPath(const std::vector<TPathElement>& Path, double Shift, bool Close) {
        auto C = [](int V) { return std::clamp(double(V), -PathLimit, PathLimit); };
        cairo_new_path(FCr);
        bool Open = false;
        for (size_t I = 0; I < Path.size(); ++I) {
            const TPathElement& E = Path[I];
            switch (E.Op) {
                case TPathOp::Move:
                    if (Open && Close) cairo_close_path(FCr);
                    cairo_move_to(FCr, C(E.X) + Shift, C(E.Y) + Shift);
                    Open = true;
                    break;
                case TPathOp::Line:
                    cairo_line_to(FCr, C(E.X) + Shift, C(E.Y) + Shift);
                    break;
                case TPathOp::Bezier:
                    if (I + 2 < Path.size()) {
                        const TPathElement& B = Path[I + 1];
                        const TPathElement& D = Path[I + 2];
                        cairo_curve_to(FCr, C(E.X) + Shift, C(E.Y) + Shift, C(B.X) + Shift,
                                       C(B.Y) + Shift, C(D.X) + Shift, C(D.Y) + Shift);
                    }
                    I += 2;
                    break;
                case TPathOp::Close:
                    cairo_close_path(FCr);
                    Open = false;
                    break;
            }
        }
        if (Open && Close) cairo_close_path(FCr);
    }

    void Fill(const std::vector<TPathElement>& Path, int Mode) {
        SetPath(Path, 0, true);
        cairo_set_fill_rule(FCr,
                            Mode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill(FCr);
    }

    // A mask over the same pixels.
    std::unique_ptr<TMask> Twin() const { return std::make_unique<TMask>(FX0, FY0, FW, FH); }

    // Strokes Path with Pen. With Gaps, the gaps of a dashed pen are covered
    // there (for an OPAQUE background).
    void Stroke(const std::vector<TPathElement>& Path, const TPenShape& Pen, TMask* Gaps) {
        if (Pen.Geometric) {
            // Through pixel centres, so that thin and wide lines share an axis.
            SetPath(Path, 0.5, false);
            cairo_set_line_width(FCr, std::max(Pen.Width, 1.0));
            cairo_set_line_cap(FCr, Pen.Cap);
            cairo_set_line_join(FCr, Pen.Join);
            if (!Pen.Dashed()) {
                cairo_stroke(FCr);
                return;
            }
            if (Gaps) {
                Gaps->SetPath(Path, 0.5, false);
                cairo_set_line_width(Gaps->FCr, std::max(Pen.Width, 1.0));
                cairo_set_line_cap(Gaps->FCr, Pen.Cap);
                cairo_set_line_join(Gaps->FCr, Pen.Join);
                cairo_stroke(Gaps->FCr);
            }
            DashPath(*Pen.Dashes, Pen.Width);
            cairo_stroke(FCr);
            return;
        }
        // One-pixel lines: each flattened segment from its start pixel up to,
        // not including, its end pixel.
        SetPath(Path, 0, false);
        cairo_path_t* Flat = cairo_copy_path_flat(FCr);
        cairo_new_path(FCr);
        cairo_surface_flush(FSurface);
        if (Gaps) cairo_surface_flush(Gaps->FSurface);
        std::optional<TDashWalk> Walk;
        if (Pen.Dashed()) Walk.emplace(*Pen.Dashes);
        if (Flat->status == CAIRO_STATUS_SUCCESS) {
            double Fx = 0, Fy = 0, Cx = 0, Cy = 0;
            for (int I = 0; I < Flat->num_data; I += Flat->data[I].header.length) {
                const cairo_path_data_t* D = &Flat->data[I];
                switch (D->header.type) {
                    case CAIRO_PATH_MOVE_TO:
                        Fx = Cx = D[1].point.x;
                        Fy = Cy = D[1].point.y;
                        if (Walk) Walk->Restart();
                        break;
                    case CAIRO_PATH_LINE_TO:
                        Line(Cx, Cy, D[1].point.x, D[1].point.y, Walk ? &*Walk : nullptr, Gaps);
                        Cx = D[1].point.x;
                        Cy = D[1].point.y;
                        break;
                    case CAIRO_PATH_CLOSE_PATH:
                        Line(Cx, Cy, Fx, Fy, Walk ? &*Walk : nullptr, Gaps);
                        Cx = Fx;
                        Cy = Fy;
                        break;
                    default:
                        break;
                }
            }
        }
        cairo_path_destroy(Flat);
        cairo_surface_mark_dirty(FSurface);
        if (Gaps) cairo_surface_mark_dirty(Gaps->FSurface);
    }

    bool Covered(int X, int Y) const {
        const int Lx = X - FX0, Ly = Y - FY0;
        if (Lx < 0 || Ly < 0 || Lx >= FW || Ly >= FH) return false;
        return cairo_image_surface_get_data(FSurface)[size_t(Ly) * Stride() + size_t(Lx)] != 0;
    }

    // Paints the covered pixels of Area with the brush.
    void Paint(TBitmap& B, const TRegion& Area, const TBrushPaint& Brush) {
        cairo_surface_flush(FSurface);
        int N = 0;
        const pixman_box32_t* Boxes = pixman_region32_rectangles(Area.Mut(), &N);
        uint32_t V = 0;
        for (int I = 0; I < N; ++I)
            for (int Y = Boxes[I].y1; Y < Boxes[I].y2; ++Y)
                for (int X = Boxes[I].x1; X < Boxes[I].x2; ++X)
                    if (Covered(X, Y) && Brush.At(X, Y, V)) WriteValue(B, X, Y, V);
    }

    // Writes Value to the covered pixels of Area.
    void Paint(TBitmap& B, const TRegion& Area, uint32_t Value) {
        cairo_surface_flush(FSurface);
        int N = 0;
        const pixman_box32_t* Boxes = pixman_region32_rectangles(Area.Mut(), &N);
        for (int I = 0; I < N; ++I)
            for (int Y = Boxes[I].y1; Y < Boxes[I].y2; ++Y)
                for (int X = Boxes[I].x1; X < Boxes[I].x2; ++X)
                    if (Covered(X, Y)) WriteValue(B, X, Y, Value);
    }

    // The covered pixels as a region.
    TRegion ToRegion() {
        cairo_surface_flush(FSurface);
        TRegion Out;
        std::vector<pixman_box32_t> Spans;
        for (int Y = 0; Y < FH; ++Y)
            for (int X = 0; X < FW;) {
                if (!Covered(X + FX0, Y + FY0)) {
                    ++X;
                    continue;
                }
                int E = X;
                while (E < FW && Covered(E + FX0, Y + FY0)) ++E;
                Spans.push_back({X + FX0, Y + FY0, E + FX0, Y + FY0 + 1});
                X = E;
            }
        if (!Spans.empty()) {
            pixman_region32_fini(Out.Get());
            pixman_region32_init_rects(Out.Get(), Spans.data(), int(Spans.size()));
        }
        return Out;
    }

private:
    size_t Stride() const { return size_t(cairo_image_surface_get_stride(FSurface)); }

    void Set(int64_t X, int64_t Y) {
        const int64_t Lx = X - FX0, Ly = Y - FY0;
        if (Lx < 0 || Ly < 0 || Lx >= FW || Ly >= FH) return;
        cairo_image_surface_get_data(FSurface)[size_t(Ly) * Stride() + size_t(Lx)] = 0xFF;
    }

    // Replaces the context's path (as SetPath left it) by its dashes: one
    // open subpath per dash, a dash running on across the corners it spans.
    // The pattern restarts with each figure. Segments beyond the mask (with
    // room for the pen) only move the pattern on, so a long path of fine
    // dashes costs what its visible part does.
    void DashPath(const std::vector<double>& Dashes, double Width) {
        cairo_path_t* Flat = cairo_copy_path_flat(FCr);
        cairo_new_path(FCr);
        if (Flat->status != CAIRO_STATUS_SUCCESS) {
            cairo_path_destroy(Flat);
            return;
        }
        const double Room = Width + 4;
        const double BoxL = FX0 - Room, BoxT = FY0 - Room, BoxR = FX0 + FW + Room,
                     BoxB = FY0 + FH + Room;
        TDashWalk Walk(Dashes);
        bool Open = false;
        auto Segment = [&](double Ax, double Ay, double Bx, double By) {
            const double Dx = Bx - Ax, Dy = By - Ay, Length = std::hypot(Dx, Dy);
            if (Length <= 0) return;
            // The part of the segment inside the box (Liang-Barsky).
            double T0 = 0, T1 = 1;
            auto Cut = [&](double P, double Q) {
                if (P == 0) return Q >= 0;
                const double R = Q / P;
                if (P < 0) {
                    if (R > T1) return false;
                    T0 = std::max(T0, R);
                } else {
                    if (R < T0) return false;
                    T1 = std::min(T1, R);
                }
                return true;
            };
            if (!(Cut(-Dx, Ax - BoxL) && Cut(Dx, BoxR - Ax) && Cut(-Dy, Ay - BoxT) &&
                  Cut(Dy, BoxB - Ay))) {
                Walk.Skip(Length);
                Open = false;
                return;
            }
            if (T0 > 0) {
                Walk.Skip(T0 * Length);
                Open = false;
            }
            double At = T0 * Length;
            const double End = T1 * Length;
            while (At < End) {
                const double Step = std::min(Walk.Left(), End - At);
                if (Walk.On()) {
                    if (!Open) cairo_move_to(FCr, Ax + Dx * At / Length, Ay + Dy * At / Length);
                    cairo_line_to(FCr, Ax + Dx * (At + Step) / Length,
                                  Ay + Dy * (At + Step) / Length);
                    Open = true;
                } else {
                    Open = false;
                }
                Walk.Use(Step);
                At += Step;
            }
            if (T1 < 1) {
                Walk.Skip((1 - T1) * Length);
                Open = false;
            }
        };
        double Fx = 0, Fy = 0, Cx = 0, Cy = 0;
        for (int I = 0; I < Flat->num_data; I += Flat->data[I].header.length) {
            const cairo_path_data_t* D = &Flat->data[I];
            switch (D->header.type) {
                case CAIRO_PATH_MOVE_TO:
                    Fx = Cx = D[1].point.x;
                    Fy = Cy = D[1].point.y;
                    Walk.Restart();
                    Open = false;
                    break;
                case CAIRO_PATH_LINE_TO:
                    Segment(Cx, Cy, D[1].point.x, D[1].point.y);
                    Cx = D[1].point.x;
                    Cy = D[1].point.y;
                    break;
                case CAIRO_PATH_CLOSE_PATH:
                    Segment(Cx, Cy, Fx, Fy);
                    Cx = Fx;
                    Cy = Fy;
                    break;
                default:
                    break;
            }
        }
        cairo_path_destroy(Flat);
    }

    // Bresenham from (X0, Y0) towards (X1, Y1), leaving out the end pixel.
    // With Walk, each pixel takes the next pixel of the dash pattern: on
    // pixels are covered here, off pixels in Gaps (when given). Only the
    // steps that can land in the mask are walked; the pattern moves on by
    // the steps before and after them, so a line far longer than the mask
    // costs what its visible part does and keeps its dash phase.
    void Line(double Ax, double Ay, double Bx, double By, TDashWalk* Walk, TMask* Gaps) {
        const int64_t X0 = std::llround(Ax), Y0 = std::llround(Ay);
        const int64_t X1 = std::llround(Bx), Y1 = std::llround(By);
        const TLineSteps L(X0, Y0, X1, Y1);
        const auto [First, Last] =
            L.StepsWithin(FX0, FY0, int64_t(FX0) + FW - 1, int64_t(FY0) + FH - 1);
        if (First > Last) {
            if (Walk && L.Steps > 0) Walk->Skip(double(L.Steps));
            return;
        }
        if (Walk && First > 0) Walk->Skip(double(First));
        int64_t X = 0, Y = 0, Err = 0;
        L.At(First, X, Y, Err);
        const int64_t Dx = L.A, Dy = -L.B;
        for (int64_t K = First; K <= Last; ++K) {
            if (!Walk) {
                Set(X, Y);
            } else {
                Walk->Left();
                if (Walk->On())
                    Set(X, Y);
                else if (Gaps)
                    Gaps->Set(X, Y);
                Walk->Use(1);
            }
            const int64_t E2 = 2 * Err;
            if (E2 >= Dy) {
                Err += Dy;
                X += L.Sx;
            }
            if (E2 <= Dx) {
                Err += Dx;
                Y += L.Sy;
            }
        }
        if (Walk && Last + 1 < L.Steps) Walk->Skip(double(L.Steps - 1 - Last));
    }

    int FX0, FY0, FW, FH;
    cairo_surface_t* FSurface;
    cairo_t* FCr;
};

// The mask covering the extents of Area.
std::unique_ptr<TMask> MaskFor(const TRegion& Area) {
    const pixman_box32_t* E = pixman_region32_extents(Area.Mut());
    return std::make_unique<TMask>(E->x1, E->y1, E->x2 - E->x1, E->y2 - E->y1);
}

// A box holding every pixel that filling or stroking Path with a pen of
// Width may cover: the box of its points (a Bézier segment stays within its
// control points) grown by half the pen and a margin for rounding. Drawing
// costs in proportion to this box rather than to the whole clip. Empty for
// an empty path.
TRegion PathBox(const std::vector<TPathElement>& Path, int64_t Width) {
    if (Path.empty()) return TRegion();
    auto C = [](int V) { return int64_t(std::clamp(double(V), -PathLimit, PathLimit)); };
    int64_t L = C(Path[0].X), R = L, T = C(Path[0].Y), B = T;
    for (const TPathElement& E : Path) {
        L = std::min(L, C(E.X)), R = std::max(R, C(E.X));
        T = std::min(T, C(E.Y)), B = std::max(B, C(E.Y));
    }
    const int64_t Grow = 2 + (Width > 1 ? std::min(Width, RegionLimit) / 2 + 2 : 0);
    return TRegion(L - Grow, T - Grow, R + Grow + 1, B + Grow + 1);
}

// Drawing Path with a pen of Width into Area: Part is what may be painted,
// the mask spans the extents of Area cut to the path's box. Each edge of the
// mask is thus either an edge of Area's extents or lies beyond every point of
// the geometry; cairo cuts what crosses the surface's edges (and a cut
// zero-area figure can leave a stray pixel on that edge), so this keeps the
// coverage the same as a mask over all of Area's extents.
struct TReach {
    TRegion Part;
    std::unique_ptr<TMask> Mask;
};

TReach Reach(const TRegion& Area, const std::vector<TPathElement>& Path, int64_t Width) {
    const TRegion Box = PathBox(Path, Width);
    TReach Out;
    Out.Part.Combine(Area, Box, RGN_AND);
    if (!pixman_region32_not_empty(Out.Part.Mut())) return Out;
    const pixman_box32_t* E = pixman_region32_extents(Area.Mut());
    TRegion Limits(E->x1, E->y1, E->x2, E->y2);
    Limits.Combine(Limits, Box, RGN_AND);
    Out.Mask = MaskFor(Limits);
    return Out;
}

enum TPaint { PaintFill = 1, PaintStroke = 2 };

TPenShape ShapeOf(const TGdiObject& Pen) {
    TPenShape Shape;
    Shape.Geometric = Pen.Geometric;
    Shape.Width = std::max(Pen.Width, 1);
    switch (Pen.PenBits & PS_ENDCAP_MASK) {
        case PS_ENDCAP_SQUARE:
            Shape.Cap = CAIRO_LINE_CAP_SQUARE;
            break;
        case PS_ENDCAP_FLAT:
            Shape.Cap = CAIRO_LINE_CAP_BUTT;
            break;
        default:
            Shape.Cap = CAIRO_LINE_CAP_ROUND;
    }
    switch (Pen.PenBits & PS_JOIN_MASK) {
        case PS_JOIN_BEVEL:
            Shape.Join = CAIRO_LINE_JOIN_BEVEL;
            break;
        case PS_JOIN_MITER:
            Shape.Join = CAIRO_LINE_JOIN_MITER;
            break;
        default:
            Shape.Join = CAIRO_LINE_JOIN_ROUND;
    }
    Shape.Dashes = &Pen.Dashes;
    return Shape;
}

// Paints Path into D's bitmap with its brush and/or pen, through the clip.
BOOL Render(TRegistry& R, TMemoryDc& D, const std::vector<TPathElement>& Path, int What) {
    TBitmap* B = TargetOf(R, D);
    TGdiObject* Brush = R.FindObject(D.Now.Brush);
    TGdiObject* Pen = R.FindObject(D.Now.Pen);
    if (!B || !Brush || !Pen) return 0;
    const TRegion Area = Drawable(D, *B);
    if (!pixman_region32_not_empty(Area.Mut())) return 1;
    if ((What & PaintFill) && !Brush->Hollow) {
        TReach To = Reach(Area, Path, 0);
        if (To.Mask) {
            if (!To.Mask->Ok()) return 0;
            To.Mask->Fill(Path, D.Now.PolyFillMode);
            To.Mask->Paint(*B, To.Part, TBrushPaint(*Brush, D, *B));
        }
    }
    if ((What & PaintStroke) && Pen->Style != PS_NULL) {
        const TPenShape Shape = ShapeOf(*Pen);
        // Miter joins may reach out to the miter limit (10) times half the
        // width; square caps half the diagonal.
        const int64_t Spread = !Shape.Geometric ? 0
                               : Shape.Join == CAIRO_LINE_JOIN_MITER
                                   ? int64_t(Shape.Width) * 10
                                   : int64_t(Shape.Width) * 2;
        TReach To = Reach(Area, Path, Spread);
        if (To.Mask) {
            if (!To.Mask->Ok()) return 0;
            std::unique_ptr<TMask> Gaps;
            if (Shape.Dashed() && D.Now.BkMode == OPAQUE) {
                Gaps = To.Mask->Twin();
                if (!Gaps->Ok()) return 0;
            }
            To.Mask->Stroke(Path, Shape, Gaps.get());
            if (Gaps) Gaps->Paint(*B, To.Part, ValueOf(*B, D.Now.BkColor));
            To.Mask->Paint(*B, To.Part, ValueOf(*B, Pen->Color));
        }
    }
    if (D.Recorder) {
        std::vector<TDcPathPoint> Points(Path.size());
        for (size_t I = 0; I < Path.size(); ++I)
            Points[I] = {TDcPathPoint::TOp(Path[I].Op), Path[I].X, Path[I].Y};
        D.Recorder->PathPainted(Points, What, D.Now.PolyFillMode,
                                TDcPenInfo{Pen->Style, Pen->Width, Pen->Color},
                                TDcBrushInfo{Brush->Hollow, Brush->Color});
    }
    return 1;
}

// Paints the completed path of a DC and drops it.
BOOL PaintPath(HDC Dc, int What) {
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    TMemoryDc* D = R.FindDc(Dc);
    if (!D || D->PathState != TPathState::Done) return 0;
    const std::vector<TPathElement> Path = Shifted(*D, std::move(D->Path));
    D->Path.clear();
    D->PathState = TPathState::None;
    return Render(R, *D, Path, What);
}

// Appends to an open path; false when the path would grow past its cap.
bool Append(TMemoryDc& D, std::initializer_list<TPathElement> Elements) {
    if (D.Path.size() + Elements.size() > MaxPathElements) return false;
    // A figure starts at the current position when no move opened it.
    if (Elements.begin()->Op != TPathOp::Move &&
        (D.Path.empty() || D.Path.back().Op == TPathOp::Close))
        D.Path.push_back({TPathOp::Move, D.Now.X, D.Now.Y});
    D.Path.insert(D.Path.end(), Elements);
    return true;
}

// Draws one figure from the current position with the pen, outside any
// path (a completed path waiting to be painted stays).
BOOL DrawFigure(HDC Dc, std::initializer_list<TPathElement> Elements) {
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    TMemoryDc* D = R.FindDc(Dc);
    if (!D) return 0;
    std::vector<TPathElement> Figure{{TPathOp::Move, D->Now.X, D->Now.Y}};
    Figure.insert(Figure.end(), Elements);
    D->Now.X = (Elements.end() - 1)->X;
    D->Now.Y = (Elements.end() - 1)->Y;
    return Render(R, *D, Shifted(*D, std::move(Figure)), PaintStroke);
}

}  // namespace

HRGN CreateRectRgn(int Left, int Top, int Right, int Bottom) {
    auto O = std::make_unique<TGdiObject>();
    O->Kind = TObjectKind::Region;
    O->Region = std::make_unique<TRegion>(Left, Top, Right, Bottom);
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    return ToHandle(R.Add(std::move(O)));
}

int CombineRgn(HRGN Dest, HRGN Src1, HRGN Src2, int Mode) {
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    TRegion* Out = FindRegion(R, Dest);
    TRegion* A = FindRegion(R, Src1);
    TRegion* B = Mode == RGN_COPY ? A : FindRegion(R, Src2);
    if (!Out || !A || !B) return ERROR;
    if (!Out->Combine(*A, *B, Mode)) return ERROR;
    return Out->Type();
}

int OffsetRgn(HRGN Region, int Dx, int Dy) {
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    TRegion* G = FindRegion(R, Region);
    if (!G) return ERROR;
    if (pixman_region32_not_empty(G->Mut())) {
        const pixman_box32_t* E = pixman_region32_extents(G->Mut());
        // A move that would carry the region beyond the coordinate range
        // fails and leaves it in place.
        if (int64_t(E->x1) + Dx < -RegionLimit || int64_t(E->x2) + Dx > RegionLimit ||
            int64_t(E->y1) + Dy < -RegionLimit || int64_t(E->y2) + Dy > RegionLimit)
            return ERROR;
        pixman_region32_translate(G->Get(), Dx, Dy);
    }
    return G->Type();
}

int GetRgnBox(HRGN Region, RECT* Box) {
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    TRegion* G = FindRegion(R, Region);
    if (!G) return ERROR;
    WriteBox(*G, Box);
    return G->Type();
}

BOOL PtInRegion(HRGN Region, int X, int Y) {
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    TRegion* G = FindRegion(R, Region);
    return G && G->Contains(X, Y) ? 1 : 0;
}

bool GetRegionRects(HRGN Region, std::vector<RECT>& Out) {
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    TRegion* G = FindRegion(R, Region);
    if (!G) return false;
    int N = 0;
    const pixman_box32_t* B = pixman_region32_rectangles(G->Mut(), &N);
    Out.clear();
    for (int I = 0; I < N; ++I) Out.push_back(RECT{B[I].x1, B[I].y1, B[I].x2, B[I].y2});
    return true;
}

int SelectClipRgn(HDC Dc, HRGN Region) {
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    TMemoryDc* D = R.FindDc(Dc);
    if (!D) return ERROR;
    if (!Region) {
        D->Now.Clip.reset();
        RecordClip(*D);
        return SIMPLEREGION;
    }
    TRegion* G = FindRegion(R, Region);
    if (!G) return ERROR;
    D->Now.Clip = ToBitmap(*D, *G);
    RecordClip(*D);
    return G->Type();
}

int ExtSelectClipRgn(HDC Dc, HRGN Region, int Mode) {
    if (Mode == RGN_COPY) return SelectClipRgn(Dc, Region);
    if (Mode < RGN_AND || Mode > RGN_DIFF || !Region) return ERROR;
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    TMemoryDc* D = R.FindDc(Dc);
    TRegion* G = FindRegion(R, Region);
    if (!D || !G) return ERROR;
    TBitmap* B = TargetOf(R, *D);
    if (!B) return ERROR;
    TRegion Clip = D->Now.Clip ? *D->Now.Clip : TRegion(0, 0, B->Width(), B->Height());
    Clip.Combine(Clip, ToBitmap(*D, *G), Mode);
    D->Now.Clip = Clip;
    RecordClip(*D);
    return Clip.Type();
}

bool WithDcTarget(HDC Dc,
                  const std::function<void(TBitmap& Bitmap, const pixman_region32* Clip)>& Body) {
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    TMemoryDc* D = R.FindDc(Dc);
    if (!D) return false;
    TBitmap* B = TargetOf(R, *D);
    if (!B) return false;
    if (D->System) {
        const TRegion Area = Drawable(*D, *B);
        Body(*B, Area.Get());
        return true;
    }
    Body(*B, D->Now.Clip ? D->Now.Clip->Get() : nullptr);
    return true;
}

namespace {

// The clip region (or the whole bitmap when there is none) combined with a
// rectangle in logical units.
int CombineClipRect(HDC Dc, int Left, int Top, int Right, int Bottom, int Mode) {
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    TMemoryDc* D = R.FindDc(Dc);
    if (!D) return ERROR;
    TBitmap* B = TargetOf(R, *D);
    if (!B) return ERROR;
    TRegion Clip = D->Now.Clip ? *D->Now.Clip : TRegion(0, 0, B->Width(), B->Height());
    const int64_t Dx = D->ShiftX(), Dy = D->ShiftY();
    Clip.Combine(Clip, TRegion(Left + Dx, Top + Dy, Right + Dx, Bottom + Dy), Mode);
    D->Now.Clip = Clip;
    RecordClip(*D);
    return Clip.Type();
}

}  // namespace

int IntersectClipRect(HDC Dc, int Left, int Top, int Right, int Bottom) {
    return CombineClipRect(Dc, Left, Top, Right, Bottom, RGN_AND);
}

int GetClipBox(HDC Dc, RECT* Box) {
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    TMemoryDc* D = R.FindDc(Dc);
    if (!D) return ERROR;
    TBitmap* B = TargetOf(R, *D);
    if (!B) return ERROR;
    TRegion Area = Drawable(*D, *B);
    if (D->ShiftX() || D->ShiftY()) pixman_region32_translate(Area.Get(), -D->ShiftX(), -D->ShiftY());
    WriteBox(Area, Box);
    return Area.Type();
}

int FillRect(HDC Dc, const RECT* Rect, HBRUSH Brush) {
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    TMemoryDc* D = R.FindDc(Dc);
    TGdiObject* Br = R.FindObject(Brush);
    if (!D || !Rect || !Br || Br->Kind != TObjectKind::Brush) return 0;
    TBitmap* B = TargetOf(R, *D);
    if (!B) return 0;
    if (Br->Hollow || Rect->right <= Rect->left || Rect->bottom <= Rect->top) return 1;
    TRegion Area = Drawable(*D, *B);
    const int64_t Dx = D->ShiftX(), Dy = D->ShiftY();
    Area.Combine(Area, TRegion(Rect->left + Dx, Rect->top + Dy, Rect->right + Dx, Rect->bottom + Dy), RGN_AND);
    PaintRegion(*B, Area, TBrushPaint(*Br, *D, *B));
    if (D->Recorder) {
        const RECT& Rc = *Rect;
        D->Recorder->PathPainted({{TDcPathPoint::Move, Rc.left, Rc.top},
                                  {TDcPathPoint::Line, Rc.right, Rc.top},
                                  {TDcPathPoint::Line, Rc.right, Rc.bottom},
                                  {TDcPathPoint::Line, Rc.left, Rc.bottom},
                                  {TDcPathPoint::Close, Rc.left, Rc.top}},
                                 PaintFill, ALTERNATE, TDcPenInfo{PS_NULL, 0, 0},
                                 TDcBrushInfo{false, Br->Color});
    }
    return 1;
}

BOOL BeginPath(HDC Dc) {
    return WithDc(Dc, BOOL(0), [](TMemoryDc& D) -> BOOL {
        D.Path.clear();
        D.PathState = TPathState::Open;
        return 1;
    });
}

BOOL EndPath(HDC Dc) {
    return WithDc(Dc, BOOL(0), [](TMemoryDc& D) -> BOOL {
        if (D.PathState != TPathState::Open) return 0;
        D.PathState = TPathState::Done;
        return 1;
    });
}

BOOL AbortPath(HDC Dc) {
    return WithDc(Dc, BOOL(0), [](TMemoryDc& D) -> BOOL {
        D.Path.clear();
        D.PathState = TPathState::None;
        return 1;
    });
}

BOOL MoveToEx(HDC Dc, int X, int Y, POINT* Previous) {
    return WithDc(Dc, BOOL(0), [&](TMemoryDc& D) -> BOOL {
        if (D.PathState == TPathState::Open && !Append(D, {{TPathOp::Move, X, Y}})) return 0;
        if (Previous) *Previous = POINT{D.Now.X, D.Now.Y};
        D.Now.X = X;
        D.Now.Y = Y;
        return 1;
    });
}

BOOL LineTo(HDC Dc, int X, int Y) {
    const int InPath = WithDc(Dc, -1, [&](TMemoryDc& D) -> int {
        if (D.PathState != TPathState::Open) return 0;
        if (!Append(D, {{TPathOp::Line, X, Y}})) return -1;
        D.Now.X = X;
        D.Now.Y = Y;
        return 1;
    });
    if (InPath != 0) return InPath > 0 ? 1 : 0;
    return DrawFigure(Dc, {{TPathOp::Line, X, Y}});
}

BOOL PolyBezierTo(HDC Dc, const POINT* Points, DWORD Count) {
    if (!Points || Count == 0 || Count % 3 != 0) return 0;
    BOOL Ok = 1;
    for (DWORD I = 0; I < Count && Ok; I += 3) {
        const std::initializer_list<TPathElement> Segment = {
            {TPathOp::Bezier, Points[I].x, Points[I].y},
            {TPathOp::Bezier, Points[I + 1].x, Points[I + 1].y},
            {TPathOp::Bezier, Points[I + 2].x, Points[I + 2].y}};
        const int InPath = WithDc(Dc, -1, [&](TMemoryDc& D) -> int {
            if (D.PathState != TPathState::Open) return 0;
            if (!Append(D, Segment)) return -1;
            D.Now.X = Points[I + 2].x;
            D.Now.Y = Points[I + 2].y;
            return 1;
        });
        Ok = InPath != 0 ? InPath > 0 : DrawFigure(Dc, Segment);
    }
    return Ok;
}

BOOL CloseFigure(HDC Dc) {
    return WithDc(Dc, BOOL(0), [](TMemoryDc& D) -> BOOL {
        if (D.PathState != TPathState::Open || D.Path.empty() || D.Path.back().Op == TPathOp::Close)
            return 0;
        return Append(D, {{TPathOp::Close, D.Now.X, D.Now.Y}}) ? 1 : 0;
    });
}

BOOL PolylineTo(HDC Dc, const POINT* Points, DWORD Count) {
    if (!Points || Count == 0 || Count > MaxPathElements) return 0;
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    TMemoryDc* D = R.FindDc(Dc);
    if (!D) return 0;
    if (D->PathState == TPathState::Open) {
        if (D->Path.size() + Count + 1 > MaxPathElements) return 0;
        if (D->Path.empty() || D->Path.back().Op == TPathOp::Close)
            D->Path.push_back({TPathOp::Move, D->Now.X, D->Now.Y});
        for (DWORD I = 0; I < Count; ++I) D->Path.push_back({TPathOp::Line, Points[I].x, Points[I].y});
        D->Now.X = Points[Count - 1].x;
        D->Now.Y = Points[Count - 1].y;
        return 1;
    }
    std::vector<TPathElement> Figure{{TPathOp::Move, D->Now.X, D->Now.Y}};
    for (DWORD I = 0; I < Count; ++I) Figure.push_back({TPathOp::Line, Points[I].x, Points[I].y});
    D->Now.X = Points[Count - 1].x;
    D->Now.Y = Points[Count - 1].y;
    return Render(R, *D, Shifted(*D, std::move(Figure)), PaintStroke);
}

namespace {

// Draws one figure through Points outside any path; a polygon is closed,
// filled and outlined.
BOOL DrawPoints(HDC Dc, const POINT* Points, int Count, bool Polygon) {
    if (!Points || Count < 2 || size_t(Count) > MaxPathElements) return 0;
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    TMemoryDc* D = R.FindDc(Dc);
    if (!D) return 0;
    std::vector<TPathElement> Figure;
    Figure.reserve(size_t(Count) + 1);
    Figure.push_back({TPathOp::Move, Points[0].x, Points[0].y});
    for (int I = 1; I < Count; ++I) Figure.push_back({TPathOp::Line, Points[I].x, Points[I].y});
    if (Polygon) Figure.push_back({TPathOp::Close, Points[0].x, Points[0].y});
    return Render(R, *D, Shifted(*D, std::move(Figure)),
                  Polygon ? PaintFill | PaintStroke : PaintStroke);
}

}  // namespace

BOOL Polyline(HDC Dc, const POINT* Points, int Count) {
    return DrawPoints(Dc, Points, Count, false);
}

BOOL Polygon(HDC Dc, const POINT* Points, int Count) {
    return DrawPoints(Dc, Points, Count, true);
}

BOOL FillRgn(HDC Dc, HRGN Region, HBRUSH Brush) {
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    TMemoryDc* D = R.FindDc(Dc);
    TGdiObject* Br = R.FindObject(Brush);
    TRegion* Rg = FindRegion(R, Region);
    if (!D || !Rg || !Br || Br->Kind != TObjectKind::Brush) return 0;
    TBitmap* B = TargetOf(R, *D);
    if (!B) return 0;
    if (Br->Hollow) return 1;
    TRegion Area = *Rg;
    if (D->ShiftX() || D->ShiftY()) pixman_region32_translate(Area.Get(), D->ShiftX(), D->ShiftY());
    Area.Combine(Area, Drawable(*D, *B), RGN_AND);
    PaintRegion(*B, Area, TBrushPaint(*Br, *D, *B));
    if (D->Recorder) {
        const pixman_box32_t* E = pixman_region32_extents(Area.Mut());
        if (pixman_region32_not_empty(Area.Mut()))
            D->Recorder->PixelsChanged(*B, RECT{E->x1, E->y1, E->x2, E->y2});
    }
    return 1;
}

BOOL FillPath(HDC Dc) { return PaintPath(Dc, PaintFill); }
BOOL StrokePath(HDC Dc) { return PaintPath(Dc, PaintStroke); }
BOOL StrokeAndFillPath(HDC Dc) { return PaintPath(Dc, PaintFill | PaintStroke); }

BOOL SelectClipPath(HDC Dc, int Mode) {
    if (Mode < RGN_AND || Mode > RGN_COPY) return 0;
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    TMemoryDc* D = R.FindDc(Dc);
    if (!D || D->PathState != TPathState::Done) return 0;
    TBitmap* B = TargetOf(R, *D);
    if (!B) return 0;
    const std::vector<TPathElement> Path = Shifted(*D, std::move(D->Path));
    D->Path.clear();
    D->PathState = TPathState::None;
    const TRegion Bounds(0, 0, B->Width(), B->Height());
    TRegion Shape;
    TReach To = Reach(Bounds, Path, 0);
    if (To.Mask) {
        auto& M = To.Mask;
        if (!M->Ok()) return 0;
        M->Fill(Path, D->Now.PolyFillMode);
        Shape = M->ToRegion();
    }
    TRegion Clip = D->Now.Clip ? *D->Now.Clip : Bounds;
    if (Mode == RGN_COPY)
        Clip = Shape;
    else
        Clip.Combine(Clip, Shape, Mode);
    D->Now.Clip = Clip;
    RecordClip(*D);
    return 1;
}

int SetPolyFillMode(HDC Dc, int Mode) {
    if (Mode != ALTERNATE && Mode != WINDING) return 0;
    return WithDc(Dc, 0, [&](TMemoryDc& D) { return std::exchange(D.Now.PolyFillMode, Mode); });
}

int GetPolyFillMode(HDC Dc) {
    return WithDc(Dc, 0, [](TMemoryDc& D) { return D.Now.PolyFillMode; });
}

bool SetDcRecorder(HDC Dc, std::shared_ptr<TDcRecorder> Recorder) {
    return WithDc(Dc, false, [&](TMemoryDc& D) {
        D.Recorder = std::move(Recorder);
        return true;
    });
}

std::shared_ptr<TDcRecorder> GetDcRecorder(HDC Dc) {
    return WithDc(Dc, std::shared_ptr<TDcRecorder>(), [](TMemoryDc& D) { return D.Recorder; });
}

}  // namespace velmo

namespace velmo {

BOOL SetViewportOrgEx(HDC Dc, int X, int Y, POINT* Previous) {
    return WithDc(Dc, BOOL(0), [&](TMemoryDc& D) -> BOOL {
        if (Previous) *Previous = POINT{D.Now.ViewX, D.Now.ViewY};
        D.Now.ViewX = X;
        D.Now.ViewY = Y;
        return 1;
    });
}

BOOL GetViewportOrgEx(HDC Dc, POINT* Origin) {
    return WithDc(Dc, BOOL(0), [&](TMemoryDc& D) -> BOOL {
        if (Origin) *Origin = POINT{D.Now.ViewX, D.Now.ViewY};
        return 1;
    });
}

BOOL SetDeviceOrigin(HDC Dc, int X, int Y, HRGN System) {
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    TMemoryDc* D = R.FindDc(Dc);
    if (!D) return 0;
    D->OrgX = X;
    D->OrgY = Y;
    if (!System) {
        D->System.reset();
        return 1;
    }
    TRegion* G = FindRegion(R, System);
    if (!G) return 0;
    D->System = *G;
    return 1;
}

BOOL GetDeviceOrigin(HDC Dc, POINT* Origin) {
    return WithDc(Dc, BOOL(0), [&](TMemoryDc& D) -> BOOL {
        if (Origin) *Origin = POINT{D.OrgX, D.OrgY};
        return 1;
    });
}

}  // namespace velmo

// Painters: background mode, clip exclusion and visibility, regions from
// rectangle data, masked blits and reading bitmaps out in DIB layout.
namespace velmo {

int SetBkMode(HDC Dc, int Mode) {
    if (Mode != TRANSPARENT && Mode != OPAQUE) return 0;
    return WithDc(Dc, 0, [&](TMemoryDc& D) { return std::exchange(D.Now.BkMode, Mode); });
}

int GetBkMode(HDC Dc) {
    return WithDc(Dc, 0, [](TMemoryDc& D) { return D.Now.BkMode; });
}

int ExcludeClipRect(HDC Dc, int Left, int Top, int Right, int Bottom) {
    return CombineClipRect(Dc, Left, Top, Right, Bottom, RGN_DIFF);
}

BOOL RectVisible(HDC Dc, const RECT* Rect) {
    if (!Rect) return 0;
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    TMemoryDc* D = R.FindDc(Dc);
    if (!D) return 0;
    TBitmap* B = TargetOf(R, *D);
    if (!B) return 0;
    TRegion Area = Drawable(*D, *B);
    const int64_t Dx = D->ShiftX(), Dy = D->ShiftY();
    Area.Combine(Area,
                 TRegion(Rect->left + Dx, Rect->top + Dy, Rect->right + Dx, Rect->bottom + Dy),
                 RGN_AND);
    return Area.Type() != NULLREGION;
}

HRGN ExtCreateRegion(const void* Transform, DWORD Count, const void* Data) {
    // Transformed regions are not made: every caller passes none.
    if (Transform || !Data || Count < sizeof(RGNDATAHEADER)) return nullptr;
    RGNDATAHEADER Header;
    std::memcpy(&Header, Data, sizeof Header);
    if (Header.dwSize != sizeof(RGNDATAHEADER) || Header.iType != 1) return nullptr;
    // The rectangles must lie within the bytes the caller vouches for.
    if (uint64_t(Header.nCount) > (uint64_t(Count) - sizeof Header) / sizeof(RECT)) return nullptr;
    const auto* Bytes = static_cast<const uint8_t*>(Data) + sizeof Header;
    std::vector<pixman_box32_t> Boxes;
    Boxes.reserve(Header.nCount);
    for (DWORD I = 0; I < Header.nCount; ++I) {
        RECT Rc;
        std::memcpy(&Rc, Bytes + size_t(I) * sizeof(RECT), sizeof Rc);
        int64_t L = ClampRegion(Rc.left), T = ClampRegion(Rc.top), Ri = ClampRegion(Rc.right),
                B = ClampRegion(Rc.bottom);
        if (L > Ri) std::swap(L, Ri);
        if (T > B) std::swap(T, B);
        if (L == Ri || T == B) continue;
        Boxes.push_back({int32_t(L), int32_t(T), int32_t(Ri), int32_t(B)});
    }
    auto O = std::make_unique<TGdiObject>();
    O->Kind = TObjectKind::Region;
    O->Region = std::make_unique<TRegion>();
    if (!Boxes.empty() &&
        !pixman_region32_init_rects(O->Region->Get(), Boxes.data(), int(Boxes.size())))
        return nullptr;
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    return ToHandle(R.Add(std::move(O)));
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
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    TGdiObject* O = R.FindObject(Bitmap);
    if (!R.FindDc(Dc) || !O || O->Kind != TObjectKind::Bitmap) return 0;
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
