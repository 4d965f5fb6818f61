// What the device-context sources share: the registry of DCs and GDI
// objects with their state, regions, pixel values and brush painting.
// The DC sources take these names in with a using-directive; they stay
// out of namespace velmo itself so that they cannot meet another library's
// helpers of the same name.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/gdi/DC.h"
#include "platform/gdi/PixmanLibrary.h"

namespace velmo::dcimpl {

enum class TObjectKind { Bitmap, Brush, Pen, Region, Font };

// Coordinates of regions are kept within ±2^27 so that no sum or extent
// overflows 32 bits.
inline constexpr int64_t RegionLimit = int64_t(1) << 27;

inline int64_t ClampRegion(int64_t V) { return std::clamp(V, -RegionLimit, RegionLimit); }

// An owned pixman region.
class TRegion {
public:
    TRegion() { vpixman::pixman_region32_init(&FR); }
    TRegion(int64_t L, int64_t T, int64_t R, int64_t B) {
        L = ClampRegion(L), T = ClampRegion(T), R = ClampRegion(R), B = ClampRegion(B);
        if (L > R) std::swap(L, R);
        if (T > B) std::swap(T, B);
        vpixman::pixman_region32_init_rect(&FR, int(L), int(T), unsigned(R - L), unsigned(B - T));
    }
    TRegion(const TRegion& O) {
        vpixman::pixman_region32_init(&FR);
        vpixman::pixman_region32_copy(&FR, const_cast<pixman_region32_t*>(&O.FR));
    }
    TRegion& operator=(const TRegion& O) {
        if (this != &O) vpixman::pixman_region32_copy(&FR, const_cast<pixman_region32_t*>(&O.FR));
        return *this;
    }
    ~TRegion() { vpixman::pixman_region32_fini(&FR); }

    pixman_region32_t* Get() { return &FR; }
    const pixman_region32_t* Get() const { return &FR; }
    pixman_region32_t* Mut() const { return const_cast<pixman_region32_t*>(&FR); }

    int Type() const {
        const int N = vpixman::pixman_region32_n_rects(Mut());
        return N == 0 ? NULLREGION : N == 1 ? SIMPLEREGION : COMPLEXREGION;
    }
    bool Contains(int X, int Y) const {
        return vpixman::pixman_region32_contains_point(Mut(), X, Y, nullptr) != 0;
    }
    // Whether the region combines with A by Mode into this one; false for an
    // unknown mode.
    bool Combine(const TRegion& A, const TRegion& B, int Mode) {
        TRegion Out;
        switch (Mode) {
            case RGN_AND:
                vpixman::pixman_region32_intersect(Out.Get(), A.Mut(), B.Mut());
                break;
            case RGN_OR:
                vpixman::pixman_region32_union(Out.Get(), A.Mut(), B.Mut());
                break;
            case RGN_XOR: {
                TRegion Both, Either;
                vpixman::pixman_region32_intersect(Both.Get(), A.Mut(), B.Mut());
                vpixman::pixman_region32_union(Either.Get(), A.Mut(), B.Mut());
                vpixman::pixman_region32_subtract(Out.Get(), Either.Get(), Both.Get());
                break;
            }
            case RGN_DIFF:
                vpixman::pixman_region32_subtract(Out.Get(), A.Mut(), B.Mut());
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

    // Bitmaps: held while the pixels are read or written (see the lock
    // order at TRegistry). Detached is set under it when an attached bitmap
    // is let go: the pixels are the owner's again and no paint may touch
    // them.
    std::mutex PaintLock;
    bool Detached = false;
    // Brushes: guards Realised, which fills on several threads may share.
    std::mutex CacheLock;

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

// What drawing reads of a DC: a paint copies it under the registry lock and
// then works from the copy.
struct TDcState {
    TDcSettings Now;
    // A window DC: device (0, 0) lies at (OrgX, OrgY) of the bitmap, and
    // nothing outside System (bitmap pixels) is ever touched.
    int OrgX = 0, OrgY = 0;
    std::optional<TRegion> System;
    int ShiftX() const { return OrgX + Now.ViewX; }
    int ShiftY() const { return OrgY + Now.ViewY; }
    std::shared_ptr<TDcRecorder> Recorder;
};

struct TMemoryDc : TDcState {
    uintptr_t Bitmap = 0;
    std::vector<TDcSettings> Saved;
    TPathState PathState = TPathState::None;
    std::vector<TPathElement> Path;
    std::shared_ptr<TDcAttachment> Attachment;
};

// Every live DC and object by handle value. Values only grow, so a handle
// that was freed never names a later object.
//
// Locks. The registry lock guards the tables and every DC's state; it is
// held only to find, add or delete, to change a DC's state, and to copy
// what a drawing call needs (TDrawView). The drawing itself, rasterising
// and writing pixels, runs under the paint lock of the target bitmap
// object alone, so DCs over different bitmaps draw at the same time on
// different threads; two threads drawing into one bitmap take turns. The
// objects a paint uses are held by shared pointers, so deleting a DC or
// object meanwhile frees nothing under it. An attached bitmap's owner frees
// its pixels, so letting one go waits for the paint on it to end.
//
// Order: paint locks first, then a brush's cache lock, then the registry
// lock (or a recorder's own lock); a lock is never taken while one later in
// this order is held. So the registry lock is never held while waiting for
// a paint lock, and nothing is waited for while it is held. A call that
// needs several bitmaps (a blit's target, source and mask) takes their
// paint locks together in address order (TPaintLocks); a paint lock is
// never taken while another one is already held.
struct TRegistry {
    std::mutex Lock;
    uintptr_t Next = 0x10000;
    std::unordered_map<uintptr_t, std::unique_ptr<TMemoryDc>> Dcs;
    std::unordered_map<uintptr_t, std::shared_ptr<TGdiObject>> Objects;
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
    // The object of a handle, kept alive by the caller past the lock.
    std::shared_ptr<TGdiObject> ShareObject(uintptr_t H) {
        auto It = Objects.find(H);
        return It == Objects.end() ? nullptr : It->second;
    }
    std::shared_ptr<TGdiObject> ShareObject(HGDIOBJ H) {
        return ShareObject(reinterpret_cast<uintptr_t>(H));
    }
};

inline TRegistry& Registry() {
    // Never destroyed, so handles stay checkable during process exit.
    static TRegistry* R = new TRegistry;
    return *R;
}

inline HGDIOBJ ToHandle(uintptr_t H) { return reinterpret_cast<HGDIOBJ>(H); }

// Pixel values: palette formats hold the index; 24- and 32-bit formats hold
// B | G << 8 | R << 16 (| A << 24), the byte order of the row.
inline uint32_t ReadValue(const TBitmap& B, int X, int Y) {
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

inline void WriteValue(TBitmap& B, int X, int Y, uint32_t V) {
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

inline bool IsIndexed(const TBitmap& B) { return B.BitsPerPixel() <= 8; }

// COLORREF ($00BBGGRR) to the packed B | G << 8 | R << 16 form and back.
inline uint32_t Packed(COLORREF C) {
    return ((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF);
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

// The 8 × 8 hatch tiles, a byte per row with the leftmost pixel in the high
// bit. The diagonal cross is the union of the two diagonals.
inline constexpr uint8_t HatchRows[6][8] = {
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
    TBrushPaint(TGdiObject& Brush, const TDcState& D, const TBitmap& Target) {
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
            std::lock_guard<std::mutex> Cache(Brush.CacheLock);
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

// Hands the clip region of a recording DC to its recorder.
inline void RecordClip(TMemoryDc& D) {
    if (!D.Recorder) return;
    if (!D.Now.Clip) {
        D.Recorder->ClipChanged(nullptr);
        return;
    }
    int N = 0;
    const pixman_box32_t* Boxes = vpixman::pixman_region32_rectangles(D.Now.Clip->Mut(), &N);
    std::vector<RECT> Rects(size_t(std::max(N, 0)));
    for (int I = 0; I < N; ++I)
        Rects[size_t(I)] = RECT{Boxes[I].x1, Boxes[I].y1, Boxes[I].x2, Boxes[I].y2};
    D.Recorder->ClipChanged(&Rects);
}

// Runs Change on a live DC's settings under the lock; Failure otherwise.
template <typename T, typename F>
T WithDc(HDC Dc, T Failure, F Change) {
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    TMemoryDc* D = R.FindDc(Dc);
    return D ? Change(*D) : Failure;
}

inline TRegion* FindRegion(TRegistry& R, HRGN H) {
    TGdiObject* O = R.FindObject(H);
    return O && O->Kind == TObjectKind::Region ? O->Region.get() : nullptr;
}

inline TBitmap* TargetOf(TRegistry& R, TMemoryDc& D) {
    TGdiObject* O = R.FindObject(D.Bitmap);
    return O ? &O->Pixels() : nullptr;
}

// The pixels a drawing call may touch: the clip region within the bitmap.
inline TRegion Drawable(const TDcState& D, const TBitmap& B) {
    TRegion Area(0, 0, B.Width(), B.Height());
    if (D.System) Area.Combine(Area, *D.System, RGN_AND);
    if (D.Now.Clip) Area.Combine(Area, *D.Now.Clip, RGN_AND);
    return Area;
}

// A drawing call's copy of its DC: the state it draws with and the objects
// selected, shared so that they outlive the call whatever other threads do
// to the DC meanwhile. Taken under the registry lock (TakeView), drawn with
// under the target's paint lock.
struct TDrawView {
    TDcState Dc;
    std::shared_ptr<TGdiObject> Target, Brush, Pen;
    TBitmap& Pixels() const { return Target->Pixels(); }
};

// Copies D for drawing into its bitmap, with its brush and pen when
// WithTools; false when the bitmap is gone. Under the registry lock.
inline bool TakeView(TRegistry& R, const TMemoryDc& D, TDrawView& View, bool WithTools = true) {
    View.Dc = D;
    View.Target = R.ShareObject(D.Bitmap);
    if (WithTools) {
        View.Brush = R.ShareObject(D.Now.Brush);
        View.Pen = R.ShareObject(D.Now.Pen);
    }
    return View.Target != nullptr;
}

// Holds the paint locks of up to three bitmap objects (nulls and repeats
// count once), taken in address order so that calls locking the same
// bitmaps in another order cannot deadlock. Never taken under the registry
// lock.
class TPaintLocks {
public:
    explicit TPaintLocks(TGdiObject* A, TGdiObject* B = nullptr, TGdiObject* C = nullptr) {
        const std::less<TGdiObject*> Before;
        for (TGdiObject* O : {A, B, C}) {
            if (!O) continue;
            // Inserted in address order, a repeat left out.
            int At = 0;
            while (At < FCount && Before(FHeld[At], O)) ++At;
            if (At < FCount && FHeld[At] == O) continue;
            for (int I = FCount; I > At; --I) FHeld[I] = FHeld[I - 1];
            FHeld[At] = O;
            ++FCount;
        }
        for (int I = 0; I < FCount; ++I) FHeld[I]->PaintLock.lock();
    }
    ~TPaintLocks() {
        for (int I = FCount; I-- > 0;) FHeld[I]->PaintLock.unlock();
    }
    TPaintLocks(const TPaintLocks&) = delete;
    TPaintLocks& operator=(const TPaintLocks&) = delete;
    // False when one of the bitmaps was let go by its owner: nothing may be
    // drawn or read then.
    bool Live() const {
        for (int I = 0; I < FCount; ++I)
            if (FHeld[I]->Detached) return false;
        return true;
    }

private:
    TGdiObject* FHeld[3] = {};
    int FCount = 0;
};

}  // namespace velmo::dcimpl
