// Brush and pen objects: solid, hatched and pattern brushes, cosmetic and
// geometric pens with their dashes, and the brush origin.
#include "platform/gdi/DC.h"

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

#include "platform/gdi/DCInternal.h"

namespace velmo {

using namespace dcimpl;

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
    std::shared_ptr<TGdiObject> O;
    {
        TRegistry& R = Registry();
        std::lock_guard<std::mutex> Guard(R.Lock);
        O = R.ShareObject(Bitmap);
        if (!O || O->Kind != TObjectKind::Bitmap) return nullptr;
    }
    TBitmap Tile;
    {
        TPaintLocks Hold(O.get());
        if (!Hold.Live()) return nullptr;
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

}  // namespace velmo
