// Playback of a placeable WMF into an EMF: the WMF's records in file order,
// each written as the EMF record that draws the same on the 96-DPI
// reference device.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "platform/metafile/Metafile.h"
#include "platform/metafile/MetafileReader.h"
#include "platform/metafile/MetafileRecords.h"
#include "platform/text/AnsiCodePage.h"

namespace velmo::metafile {

namespace {

namespace emr {
enum : uint32_t {
    SETWINDOWEXTEX = 9,
    SETWINDOWORGEX = 10,
    SETVIEWPORTEXTEX = 11,
    SETVIEWPORTORGEX = 12,
    SETPIXELV = 15,
    SETMAPPERFLAGS = 16,
    SETMAPMODE = 17,
    SETBKMODE = 18,
    SETPOLYFILLMODE = 19,
    SETROP2 = 20,
    SETSTRETCHBLTMODE = 21,
    SETTEXTALIGN = 22,
    SETTEXTCOLOR = 24,
    SETBKCOLOR = 25,
    OFFSETCLIPRGN = 26,
    MOVETOEX = 27,
    EXCLUDECLIPRECT = 29,
    INTERSECTCLIPRECT = 30,
    SCALEWINDOWEXTEX = 32,
    SAVEDC = 33,
    RESTOREDC = 34,
    SELECTOBJECT = 37,
    CREATEPEN = 38,
    CREATEBRUSHINDIRECT = 39,
    DELETEOBJECT = 40,
    ELLIPSE = 42,
    RECTANGLE = 43,
    ROUNDRECT = 44,
    ARC = 45,
    CHORD = 46,
    PIE = 47,
    SELECTPALETTE = 48,
    CREATEPALETTE = 49,
    REALIZEPALETTE = 52,
    EXTFLOODFILL = 53,
    LINETO = 54,
    FILLRGN = 71,
    FRAMERGN = 72,
    INVERTRGN = 73,
    PAINTRGN = 74,
    EXTSELECTCLIPRGN = 75,
    BITBLT = 76,
    STRETCHDIBITS = 81,
    EXTCREATEFONTINDIRECTW = 82,
    EXTTEXTOUTW = 84,
    POLYGON16 = 86,
    POLYLINE16 = 87,
    POLYPOLYGON16 = 91,
    CREATEMONOBRUSH = 93,
    CREATEDIBPATTERNBRUSHPT = 94,
    SETLAYOUT = 115,
};
}  // namespace emr

namespace wmf {
enum : uint16_t {
    EOF_ = 0x0000,
    REALIZEPALETTE = 0x0035,
    SETPALENTRIES = 0x0037,
    SAVEDC = 0x001E,
    CREATEPALETTE = 0x00F7,
    SETBKMODE = 0x0102,
    SETMAPMODE = 0x0103,
    SETROP2 = 0x0104,
    SETRELABS = 0x0105,
    SETPOLYFILLMODE = 0x0106,
    SETSTRETCHBLTMODE = 0x0107,
    SETTEXTCHAREXTRA = 0x0108,
    RESTOREDC = 0x0127,
    INVERTREGION = 0x012A,
    PAINTREGION = 0x012B,
    SELECTCLIPREGION = 0x012C,
    SELECTOBJECT = 0x012D,
    SETTEXTALIGN = 0x012E,
    RESIZEPALETTE = 0x0139,
    DIBCREATEPATTERNBRUSH = 0x0142,
    SETLAYOUT = 0x0149,
    DELETEOBJECT = 0x01F0,
    CREATEPATTERNBRUSH = 0x01F9,
    SETBKCOLOR = 0x0201,
    SETTEXTCOLOR = 0x0209,
    SETTEXTJUSTIFICATION = 0x020A,
    SETWINDOWORG = 0x020B,
    SETWINDOWEXT = 0x020C,
    SETVIEWPORTORG = 0x020D,
    SETVIEWPORTEXT = 0x020E,
    OFFSETWINDOWORG = 0x020F,
    OFFSETVIEWPORTORG = 0x0211,
    LINETO = 0x0213,
    MOVETO = 0x0214,
    OFFSETCLIPRGN = 0x0220,
    FILLREGION = 0x0228,
    SETMAPPERFLAGS = 0x0231,
    SELECTPALETTE = 0x0234,
    CREATEPENINDIRECT = 0x02FA,
    CREATEFONTINDIRECT = 0x02FB,
    CREATEBRUSHINDIRECT = 0x02FC,
    POLYGON = 0x0324,
    POLYLINE = 0x0325,
    SCALEWINDOWEXT = 0x0410,
    SCALEVIEWPORTEXT = 0x0412,
    EXCLUDECLIPRECT = 0x0415,
    INTERSECTCLIPRECT = 0x0416,
    ELLIPSE = 0x0418,
    FLOODFILL = 0x0419,
    RECTANGLE = 0x041B,
    SETPIXEL = 0x041F,
    FRAMEREGION = 0x0429,
    ANIMATEPALETTE = 0x0436,
    TEXTOUT = 0x0521,
    POLYPOLYGON = 0x0538,
    EXTFLOODFILL = 0x0548,
    ROUNDRECT = 0x061C,
    PATBLT = 0x061D,
    ESCAPE = 0x0626,
    CREATEREGION = 0x06FF,
    ARC = 0x0817,
    PIE = 0x081A,
    CHORD = 0x0830,
    BITBLT = 0x0922,
    DIBBITBLT = 0x0940,
    EXTTEXTOUT = 0x0A32,
    STRETCHBLT = 0x0B23,
    DIBSTRETCHBLT = 0x0B41,
    SETDIBTODEV = 0x0D33,
    STRETCHDIB = 0x0F43,
};
}  // namespace wmf

constexpr uint32_t MappingAnisotropic = 8;

int32_t Clamp32(int64_t V) { return int32_t(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX)); }

// A WMF region object: its rectangles in logical units.
struct TRect32 {
    int32_t L, T, R, B;
};

// What occupies a WMF object slot.
struct TSlot {
    enum TKind : uint8_t { skFree, skObject, skPalette, skRegion, skEmpty } Kind = skFree;
    std::vector<TRect32> Rects;  // skRegion
};

// The window of the WMF's logical space, as records set it.
struct TWindow {
    int32_t OrgX = 0, OrgY = 0, ExtX = 1, ExtY = 1;
};

// A packed DIB (BITMAPINFO followed by its bits) split into the header with
// its colour table and the bits; false when even the header is cut off.
bool SplitPackedDib(std::string_view Dib, uint32_t Usage, std::string_view& Info,
                    std::string_view& Bits) {
    TByteReader R(Dib);
    const uint32_t Size = R.U32();
    if (R.Failed()) return false;
    uint64_t Colors = 0, Entry = Usage == 1 ? 2 : 4, InfoExtra = 0;
    if (Size == 12) {
        R.Skip(6);
        const uint16_t Count = R.U16();
        if (Count <= 8) Colors = uint64_t(1) << Count;
        if (Usage != 1) Entry = 3;
    } else if (Size >= 40) {
        R.Skip(10);
        const uint16_t Count = R.U16();
        const uint32_t Compression = R.U32();
        R.Skip(12);
        const uint32_t Used = R.U32();
        if (Count <= 8)
            Colors =
                Used != 0 ? std::min<uint64_t>(Used, uint64_t(1) << Count) : uint64_t(1) << Count;
        else
            Colors = std::min<uint64_t>(Used, 1u << 16);
        // The colour masks follow a 40-byte header with bit fields.
        if (Size == 40 && (Compression == 3 || Compression == 6)) {
            const uint64_t Masks = Compression == 3 ? 3 : 4;
            InfoExtra = Masks * 4;
        }
    } else {
        return false;
    }
    if (R.Failed()) return false;
    const uint64_t InfoSize = uint64_t(Size) + InfoExtra + Colors * Entry;
    if (InfoSize > Dib.size()) return false;
    Info = Dib.substr(0, size_t(InfoSize));
    Bits = Dib.substr(size_t(InfoSize));
    return true;
}

// A device-dependent bitmap of the 16-bit format as a DIB: 1-bit bitmaps
// clear bits black and set bits white, 24-bit ones as they are. False for
// other depths or when the rows are cut off.
bool DibOfBitmap16(TByteReader& R, std::string& Info, std::string& Bits, bool PointerField) {
    R.U16();  // type
    const int16_t W = R.I16(), H = R.I16();
    const uint16_t WidthBytes = R.U16();
    const uint8_t Planes = R.U8(), BitsPixel = R.U8();
    if (PointerField) R.Skip(4);
    if (R.Failed() || W <= 0 || H <= 0 || Planes != 1 || (BitsPixel != 1 && BitsPixel != 24))
        return false;
    const size_t MinRow = (size_t(W) * BitsPixel + 7) / 8;
    if (WidthBytes < MinRow) return false;
    const std::string_view Src = R.Take(size_t(WidthBytes) * size_t(H));
    if (R.Failed()) return false;
    const size_t Row = (MinRow + 3) & ~size_t(3);
    Bits.assign(Row * size_t(H), '\0');
    for (int Y = 0; Y < H; ++Y)  // DIB rows bottom first
        std::memcpy(Bits.data() + Row * size_t(H - 1 - Y), Src.data() + size_t(Y) * WidthBytes,
                    MinRow);
    TByteWriter B;
    B.U32(40);
    B.I32(W);
    B.I32(H);
    B.U16(1);
    B.U16(BitsPixel);
    B.U32(0);
    B.U32(uint32_t(Bits.size()));
    B.I32(3780);
    B.I32(3780);
    B.U32(BitsPixel == 1 ? 2 : 0);
    B.U32(0);
    if (BitsPixel == 1) {
        B.U32(0x000000);
        B.U32(0xFFFFFF);
    }
    Info = std::move(B.Data());
    return true;
}

class TWmfPlayback {
public:
    std::string Play(std::string_view Data);

private:
    void Handle(const TWmfRecord& Rec);
    void Emit(uint32_t Type, TByteWriter& P) {
        FOutBytes += P.Size() + 8;
        FEmf->Record(Type, P.Data());
    }
    void Emit(uint32_t Type) {
        TByteWriter P;
        Emit(Type, P);
    }
    void EmitValue(uint32_t Type, uint32_t V) {
        TByteWriter P;
        P.U32(V);
        Emit(Type, P);
    }
    void EmitPoint(uint32_t Type, int32_t X, int32_t Y) {
        TByteWriter P;
        P.I32(X);
        P.I32(Y);
        Emit(Type, P);
    }
    static void EmptyBounds(TByteWriter& P) {
        P.I32(0);
        P.I32(0);
        P.I32(-1);
        P.I32(-1);
    }
    // The lowest free slot, taken; -1 when all 65,536 are in use.
    int32_t NewSlot(TSlot::TKind Kind);
    void FreeSlot(uint16_t Slot);
    TSlot* Slot(uint16_t Index) {
        return Index < FSlots.size() && FSlots[Index].Kind != TSlot::skFree ? &FSlots[Index]
                                                                            : nullptr;
    }
    static uint32_t HandleOf(uint16_t Slot) { return uint32_t(Slot) + 1; }
    void SetWindowOrg(int32_t X, int32_t Y);
    void SetWindowExt(int32_t X, int32_t Y);
    // The region data of a region's rectangles; Device maps them through
    // the window to device pixels (clip regions are in device units).
    std::string RegionData(const std::vector<TRect32>& Rects, bool Device) const;
    void Blt(const TWmfRecord& Rec, bool Stretch, bool Dib);
    void StretchDib(int32_t XDst, int32_t YDst, int32_t CxDst, int32_t CyDst, int32_t XSrc,
                    int32_t YSrc, int32_t CxSrc, int32_t CySrc, uint32_t Rop, uint32_t Usage,
                    std::string_view Info, std::string_view Bits);
    void PatBlt(int32_t X, int32_t Y, int32_t Cx, int32_t Cy, uint32_t Rop);
    void Text(int32_t X, int32_t Y, uint32_t Options, const int16_t* Box, std::string_view Bytes,
              const std::vector<int32_t>& Dx);

    TEmfWriter* FEmf = nullptr;
    size_t FOutBytes = 0, FOutCap = 0;
    std::vector<TSlot> FSlots;
    std::set<uint16_t> FFreed;  // freed slots below FSlots.size()
    TWindow FWindow;
    std::vector<TWindow> FSavedWindows;
    int32_t FDevW = 1, FDevH = 1;  // the viewport: the picture in device pixels
    uint32_t FHandles = 1;
};

int32_t TWmfPlayback::NewSlot(TSlot::TKind Kind) {
    uint16_t Index;
    if (!FFreed.empty()) {
        Index = *FFreed.begin();
        FFreed.erase(FFreed.begin());
    } else {
        if (FSlots.size() > 0xFFFF) return -1;
        Index = uint16_t(FSlots.size());
        FSlots.emplace_back();
    }
    FSlots[Index].Kind = Kind;
    FHandles = std::max(FHandles, HandleOf(Index) + 1);
    return Index;
}

void TWmfPlayback::FreeSlot(uint16_t Index) {
    FSlots[Index] = TSlot{};
    FFreed.insert(Index);
}

void TWmfPlayback::SetWindowOrg(int32_t X, int32_t Y) {
    FWindow.OrgX = X, FWindow.OrgY = Y;
    EmitPoint(emr::SETWINDOWORGEX, X, Y);
}

void TWmfPlayback::SetWindowExt(int32_t X, int32_t Y) {
    // A zero extent maps nothing; the window stays as it was.
    if (X == 0 || Y == 0) return;
    FWindow.ExtX = X, FWindow.ExtY = Y;
    EmitPoint(emr::SETWINDOWEXTEX, X, Y);
}

std::string TWmfPlayback::RegionData(const std::vector<TRect32>& Rects, bool Device) const {
    auto MapX = [&](int32_t X) -> int32_t {
        if (!Device) return X;
        const double V = std::nearbyint((double(X) - FWindow.OrgX) * FDevW / FWindow.ExtX);
        return int32_t(std::clamp(V, -1.0e9, 1.0e9));
    };
    auto MapY = [&](int32_t Y) -> int32_t {
        if (!Device) return Y;
        const double V = std::nearbyint((double(Y) - FWindow.OrgY) * FDevH / FWindow.ExtY);
        return int32_t(std::clamp(V, -1.0e9, 1.0e9));
    };
    TByteWriter B;
    std::vector<TRect32> Out;
    Out.reserve(Rects.size());
    TRect32 Box{0, 0, 0, 0};
    for (const TRect32& R : Rects) {
        TRect32 M{MapX(R.L), MapY(R.T), MapX(R.R), MapY(R.B)};
        if (M.L > M.R) std::swap(M.L, M.R);
        if (M.T > M.B) std::swap(M.T, M.B);
        if (Out.empty())
            Box = M;
        else
            Box = {std::min(Box.L, M.L), std::min(Box.T, M.T), std::max(Box.R, M.R),
                   std::max(Box.B, M.B)};
        Out.push_back(M);
    }
    B.U32(32);
    B.U32(1);  // RDH_RECTANGLES
    B.U32(uint32_t(Out.size()));
    B.U32(uint32_t(Out.size() * 16));
    B.I32(Box.L), B.I32(Box.T), B.I32(Box.R), B.I32(Box.B);
    for (const TRect32& R : Out) B.I32(R.L), B.I32(R.T), B.I32(R.R), B.I32(R.B);
    return std::move(B.Data());
}

void TWmfPlayback::StretchDib(int32_t XDst, int32_t YDst, int32_t CxDst, int32_t CyDst,
                              int32_t XSrc, int32_t YSrc, int32_t CxSrc, int32_t CySrc,
                              uint32_t Rop, uint32_t Usage, std::string_view Info,
                              std::string_view Bits) {
    TByteWriter P;
    EmptyBounds(P);
    P.I32(XDst), P.I32(YDst), P.I32(XSrc), P.I32(YSrc), P.I32(CxSrc), P.I32(CySrc);
    const size_t InfoPadded = (Info.size() + 3) & ~size_t(3);
    P.U32(80);
    P.U32(uint32_t(Info.size()));
    P.U32(uint32_t(80 + InfoPadded));
    P.U32(uint32_t(Bits.size()));
    P.U32(Usage);
    P.U32(Rop);
    P.I32(CxDst), P.I32(CyDst);
    P.Bytes(Info);
    P.Pad4();
    P.Bytes(Bits);
    Emit(emr::STRETCHDIBITS, P);
}

void TWmfPlayback::PatBlt(int32_t X, int32_t Y, int32_t Cx, int32_t Cy, uint32_t Rop) {
    TByteWriter P;
    EmptyBounds(P);
    P.I32(X), P.I32(Y), P.I32(Cx), P.I32(Cy);
    P.U32(Rop);
    P.I32(0), P.I32(0);
    for (float F : {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}) P.F32(F);
    P.U32(0);                              // background colour
    P.U32(0);                              // usage
    for (int I = 0; I < 4; ++I) P.U32(0);  // no bitmap
    Emit(emr::BITBLT, P);
}

// The blts: BITBLT and STRETCHBLT carry a 16-bit device bitmap, the DIB
// kinds a packed DIB; a record without a bitmap paints by raster operation
// only (it has one reserved word more in its fixed part).
void TWmfPlayback::Blt(const TWmfRecord& Rec, bool Stretch, bool Dib) {
    TByteReader R(Rec.Params);
    const uint32_t Rop = R.U32();
    int32_t SrcH, SrcW, YSrc, XSrc, DstH, DstW, YDst, XDst;
    const bool NoBitmap = Rec.Bytes.size() / 2 == size_t(Rec.Function >> 8) + 3;
    if (Stretch) {
        SrcH = R.I16(), SrcW = R.I16(), YSrc = R.I16(), XSrc = R.I16();
        if (NoBitmap) R.Skip(2);
        DstH = R.I16(), DstW = R.I16(), YDst = R.I16(), XDst = R.I16();
    } else {
        YSrc = R.I16(), XSrc = R.I16();
        if (NoBitmap) R.Skip(2);
        DstH = SrcH = R.I16(), DstW = SrcW = R.I16(), YDst = R.I16(), XDst = R.I16();
    }
    if (R.Failed()) return;
    if (NoBitmap) return PatBlt(XDst, YDst, DstW, DstH, Rop);
    if (Dib) {
        std::string_view Info, Bits;
        if (!SplitPackedDib(Rec.Params.substr(R.Pos()), 0, Info, Bits)) return;
        return StretchDib(XDst, YDst, DstW, DstH, XSrc, YSrc, SrcW, SrcH, Rop, 0, Info, Bits);
    }
    std::string Info, Bits;
    if (!DibOfBitmap16(R, Info, Bits, false)) return;
    StretchDib(XDst, YDst, DstW, DstH, XSrc, YSrc, SrcW, SrcH, Rop, 0, Info, Bits);
}

void TWmfPlayback::Text(int32_t X, int32_t Y, uint32_t Options, const int16_t* Box,
                        std::string_view Bytes, const std::vector<int32_t>& Dx) {
    const std::u16string W = AnsiToWide(Bytes);
    const size_t StringBytes = (W.size() * 2 + 3) & ~size_t(3);
    TByteWriter P;
    EmptyBounds(P);
    P.U32(1);  // GM_COMPATIBLE
    P.F32(1.0f);
    P.F32(1.0f);
    P.I32(X), P.I32(Y);
    P.U32(uint32_t(W.size()));
    P.U32(76);  // the string right after the fixed part
    P.U32(Options);
    for (int I = 0; I < 4; ++I) P.I32(Box ? Box[I] : 0);
    P.U32(Dx.empty() ? 0 : uint32_t(76 + StringBytes));
    for (char16_t C : W) P.U16(uint16_t(C));
    P.Pad4();
    for (int32_t D : Dx) P.I32(D);
    Emit(emr::EXTTEXTOUTW, P);
}

void TWmfPlayback::Handle(const TWmfRecord& Rec) {
    TByteReader R(Rec.Params);
    const size_t N = Rec.Params.size();
    switch (Rec.Function) {
        // ---- State ----
        case wmf::SETBKCOLOR: {
            const uint32_t C = R.U32();
            if (!R.Failed()) EmitValue(emr::SETBKCOLOR, C);
            break;
        }
        case wmf::SETTEXTCOLOR: {
            const uint32_t C = R.U32();
            if (!R.Failed()) EmitValue(emr::SETTEXTCOLOR, C);
            break;
        }
        case wmf::SETBKMODE:
        case wmf::SETPOLYFILLMODE:
        case wmf::SETROP2:
        case wmf::SETSTRETCHBLTMODE:
        case wmf::SETTEXTALIGN:
        case wmf::SETLAYOUT: {
            const uint16_t V = R.U16();
            if (R.Failed()) break;
            const uint32_t Type = Rec.Function == wmf::SETBKMODE           ? emr::SETBKMODE
                                  : Rec.Function == wmf::SETPOLYFILLMODE   ? emr::SETPOLYFILLMODE
                                  : Rec.Function == wmf::SETROP2           ? emr::SETROP2
                                  : Rec.Function == wmf::SETSTRETCHBLTMODE ? emr::SETSTRETCHBLTMODE
                                  : Rec.Function == wmf::SETTEXTALIGN      ? emr::SETTEXTALIGN
                                                                           : emr::SETLAYOUT;
            EmitValue(Type, V);
            break;
        }
        case wmf::SETMAPPERFLAGS: {
            const uint32_t V = R.U32();
            if (!R.Failed()) EmitValue(emr::SETMAPPERFLAGS, V);
            break;
        }
        case wmf::SAVEDC:
            FSavedWindows.push_back(FWindow);
            Emit(emr::SAVEDC);
            break;
        case wmf::RESTOREDC: {
            const int16_t Rel = R.I16();
            if (R.Failed()) break;
            // Relative levels back, or the absolute level counted from 1.
            const int64_t Depth = int64_t(FSavedWindows.size());
            const int64_t Back = Rel < 0 ? -int64_t(Rel) : Depth - Rel + 1;
            if (Back >= 1 && Back <= Depth) {
                FWindow = FSavedWindows[size_t(Depth - Back)];
                FSavedWindows.resize(size_t(Depth - Back));
            }
            EmitValue(emr::RESTOREDC, uint32_t(int32_t(Rel)));
            break;
        }

        // ---- Window: the viewport is the picture's frame ----
        case wmf::SETWINDOWORG: {
            const int16_t Y = R.I16(), X = R.I16();
            if (!R.Failed()) SetWindowOrg(X, Y);
            break;
        }
        case wmf::SETWINDOWEXT: {
            const int16_t Y = R.I16(), X = R.I16();
            if (!R.Failed()) SetWindowExt(X, Y);
            break;
        }
        case wmf::OFFSETWINDOWORG: {
            const int16_t Y = R.I16(), X = R.I16();
            if (!R.Failed())
                SetWindowOrg(Clamp32(int64_t(FWindow.OrgX) + X),
                             Clamp32(int64_t(FWindow.OrgY) + Y));
            break;
        }
        case wmf::SCALEWINDOWEXT: {
            const int16_t YDenom = R.I16(), YNum = R.I16(), XDenom = R.I16(), XNum = R.I16();
            if (R.Failed() || XDenom == 0 || YDenom == 0) break;
            const int64_t X = int64_t(FWindow.ExtX) * XNum / XDenom;
            const int64_t Y = int64_t(FWindow.ExtY) * YNum / YDenom;
            if (X == 0 || Y == 0) break;
            FWindow.ExtX = Clamp32(X), FWindow.ExtY = Clamp32(Y);
            TByteWriter P;
            P.I32(XNum), P.I32(XDenom), P.I32(YNum), P.I32(YDenom);
            Emit(emr::SCALEWINDOWEXTEX, P);
            break;
        }
        case wmf::SETMAPMODE:
        case wmf::SETVIEWPORTORG:
        case wmf::SETVIEWPORTEXT:
        case wmf::OFFSETVIEWPORTORG:
        case wmf::SCALEVIEWPORTEXT:
            // The placeable box fixes where the picture lies: the mapping
            // stays MM_ANISOTROPIC onto the frame, and only the window moves.
            break;

        // ---- Objects ----
        case wmf::CREATEPENINDIRECT: {
            const uint16_t Style = R.U16();
            const int16_t Width = R.I16();
            R.I16();
            const uint32_t Color = R.U32();
            const int32_t S = NewSlot(R.Failed() ? TSlot::skEmpty : TSlot::skObject);
            if (S < 0 || R.Failed()) break;
            TByteWriter P;
            P.U32(HandleOf(uint16_t(S)));
            P.U32(Style);
            P.I32(Width < 0 ? -int32_t(Width) : Width);
            P.I32(0);
            P.U32(Color);
            Emit(emr::CREATEPEN, P);
            break;
        }
        case wmf::CREATEBRUSHINDIRECT: {
            const uint16_t Style = R.U16();
            const uint32_t Color = R.U32();
            const uint16_t Hatch = R.U16();
            const int32_t S = NewSlot(R.Failed() ? TSlot::skEmpty : TSlot::skObject);
            if (S < 0 || R.Failed()) break;
            TByteWriter P;
            P.U32(HandleOf(uint16_t(S)));
            // A pattern style without its bitmap paints as a solid brush.
            P.U32(Style == 3 || Style == 5 || Style == 6 ? 0 : Style);
            P.U32(Color);
            P.U32(Hatch);
            Emit(emr::CREATEBRUSHINDIRECT, P);
            break;
        }
        case wmf::CREATEFONTINDIRECT: {
            const int16_t Height = R.I16(), Width = R.I16(), Esc = R.I16(), Orient = R.I16(),
                          Weight = R.I16();
            const std::string_view Flags = R.Take(8);
            const int32_t S = NewSlot(R.Failed() ? TSlot::skEmpty : TSlot::skObject);
            if (S < 0 || R.Failed()) break;
            std::string_view Face = Rec.Params.substr(std::min<size_t>(18, N));
            Face = Face.substr(0, std::min<size_t>(Face.size(), 32));
            Face = Face.substr(0, std::min(Face.find('\0'), Face.size()));
            std::u16string Name = AnsiToWide(Face);
            if (Name.size() > 31) Name.resize(31);
            TByteWriter P;
            P.U32(HandleOf(uint16_t(S)));
            P.I32(Height), P.I32(Width), P.I32(Esc), P.I32(Orient), P.I32(Weight);
            P.Bytes(Flags);
            for (size_t I = 0; I < 32; ++I) P.U16(I < Name.size() ? uint16_t(Name[I]) : 0);
            Emit(emr::EXTCREATEFONTINDIRECTW, P);
            break;
        }
        case wmf::DIBCREATEPATTERNBRUSH: {
            const uint16_t Style = R.U16();
            // A BS_PATTERN brush takes its DIB's colours as they are.
            const uint16_t Usage = Style == 3 ? 0 : R.U16();
            std::string_view InfoV, BitsV;
            const bool Ok = N >= 4 && SplitPackedDib(Rec.Params.substr(4), Usage, InfoV, BitsV);
            const int32_t S = NewSlot(Ok ? TSlot::skObject : TSlot::skEmpty);
            if (S < 0 || !Ok) break;
            TByteWriter P;
            P.U32(HandleOf(uint16_t(S)));
            P.U32(Usage);
            const size_t InfoPadded = (InfoV.size() + 3) & ~size_t(3);
            P.U32(32);
            P.U32(uint32_t(InfoV.size()));
            P.U32(uint32_t(32 + InfoPadded));
            P.U32(uint32_t(BitsV.size()));
            P.Bytes(InfoV);
            P.Pad4();
            P.Bytes(BitsV);
            Emit(emr::CREATEDIBPATTERNBRUSHPT, P);
            break;
        }
        case wmf::CREATEPATTERNBRUSH: {
            std::string Info, Bits;
            // The bitmap's header (with its unused bits pointer) and 18
            // reserved bytes come before the pattern's rows.
            TByteReader Head(Rec.Params);
            Head.Skip(9);
            const uint8_t BitsPixel = Head.U8();
            std::string Header(Rec.Params.substr(0, std::min<size_t>(N, 14)));
            std::string Joined = Header + std::string(Rec.Params.substr(std::min<size_t>(N, 32)));
            TByteReader J(Joined);
            const bool Ok = !Head.Failed() && N >= 32 && DibOfBitmap16(J, Info, Bits, true);
            const int32_t S = NewSlot(Ok ? TSlot::skObject : TSlot::skEmpty);
            if (S < 0 || !Ok) break;
            TByteWriter P;
            P.U32(HandleOf(uint16_t(S)));
            P.U32(0);
            P.U32(32);
            P.U32(uint32_t(Info.size()));
            P.U32(uint32_t(32 + Info.size()));
            P.U32(uint32_t(Bits.size()));
            P.Bytes(Info);
            P.Bytes(Bits);
            Emit(BitsPixel == 1 ? emr::CREATEMONOBRUSH : emr::CREATEDIBPATTERNBRUSHPT, P);
            break;
        }
        case wmf::CREATEPALETTE: {
            R.U16();  // start
            const uint16_t Count = R.U16();
            const std::string_view Entries = R.Take(size_t(Count) * 4);
            const int32_t S = NewSlot(R.Failed() ? TSlot::skEmpty : TSlot::skPalette);
            if (S < 0 || R.Failed()) break;
            TByteWriter P;
            P.U32(HandleOf(uint16_t(S)));
            P.U16(0x0300);
            P.U16(Count);
            P.Bytes(Entries);
            Emit(emr::CREATEPALETTE, P);
            break;
        }
        case wmf::CREATEREGION: {
            R.Skip(10);
            const uint16_t Scans = R.U16();
            R.Skip(2);
            const int16_t BL = R.I16(), BT = R.I16(), BR = R.I16(), BB = R.I16();
            std::vector<TRect32> Rects;
            bool Ok = !R.Failed();
            for (uint16_t I = 0; Ok && I < Scans; ++I) {
                const uint16_t Count = R.U16();
                const int16_t Top = R.I16(), Bottom = R.I16();
                if (Count % 2 || !R.Has(size_t(Count) * 2 + 2)) {
                    Ok = false;
                    break;
                }
                for (uint16_t K = 0; K < Count; K += 2) {
                    const int16_t L = R.I16(), Rr = R.I16();
                    Rects.push_back({L, Top, Rr, Bottom});
                }
                R.U16();
                Ok = !R.Failed();
            }
            if (Ok && Scans == 0 && BR > BL && BB > BT) Rects.push_back({BL, BT, BR, BB});
            const int32_t S = NewSlot(Ok ? TSlot::skRegion : TSlot::skEmpty);
            if (S >= 0 && Ok) FSlots[size_t(S)].Rects = std::move(Rects);
            break;
        }
        case wmf::SELECTOBJECT:
        case wmf::SELECTCLIPREGION: {
            const uint16_t I = R.U16();
            if (R.Failed()) break;
            TSlot* S = Slot(I);
            if (S && S->Kind == TSlot::skRegion) {
                // A region selected is the new clip region.
                const std::string Data = RegionData(S->Rects, true);
                TByteWriter P;
                P.U32(uint32_t(Data.size()));
                P.U32(RGN_COPY);
                P.Bytes(Data);
                Emit(emr::EXTSELECTCLIPRGN, P);
            } else if (Rec.Function == wmf::SELECTCLIPREGION) {
                TByteWriter P;  // no region: no clipping
                P.U32(0);
                P.U32(RGN_COPY);
                Emit(emr::EXTSELECTCLIPRGN, P);
            } else if (S && S->Kind == TSlot::skObject) {
                EmitValue(emr::SELECTOBJECT, HandleOf(I));
            }
            break;
        }
        case wmf::SELECTPALETTE: {
            const uint16_t I = R.U16();
            if (TSlot* S = R.Failed() ? nullptr : Slot(I); S && S->Kind == TSlot::skPalette)
                EmitValue(emr::SELECTPALETTE, HandleOf(I));
            break;
        }
        case wmf::REALIZEPALETTE:
            Emit(emr::REALIZEPALETTE);
            break;
        case wmf::DELETEOBJECT: {
            const uint16_t I = R.U16();
            TSlot* S = R.Failed() ? nullptr : Slot(I);
            if (!S) break;
            if (S->Kind == TSlot::skObject || S->Kind == TSlot::skPalette)
                EmitValue(emr::DELETEOBJECT, HandleOf(I));
            FreeSlot(I);
            break;
        }

        // ---- Lines and shapes ----
        case wmf::MOVETO:
        case wmf::LINETO: {
            const int16_t Y = R.I16(), X = R.I16();
            if (!R.Failed())
                EmitPoint(Rec.Function == wmf::MOVETO ? emr::MOVETOEX : emr::LINETO, X, Y);
            break;
        }
        case wmf::SETPIXEL: {
            const uint32_t C = R.U32();
            const int16_t Y = R.I16(), X = R.I16();
            if (R.Failed()) break;
            TByteWriter P;
            P.I32(X), P.I32(Y), P.U32(C);
            Emit(emr::SETPIXELV, P);
            break;
        }
        case wmf::POLYGON:
        case wmf::POLYLINE: {
            const uint16_t Count = R.U16();
            const std::string_view Pts = R.Take(size_t(Count) * 4);
            if (R.Failed()) break;
            TByteReader Q(Pts);
            int16_t X0 = INT16_MAX, Y0 = INT16_MAX, X1 = INT16_MIN, Y1 = INT16_MIN;
            for (uint16_t I = 0; I < Count; ++I) {
                const int16_t X = Q.I16(), Y = Q.I16();
                X0 = std::min(X0, X), Y0 = std::min(Y0, Y), X1 = std::max(X1, X),
                Y1 = std::max(Y1, Y);
            }
            TByteWriter P;
            if (Count == 0)
                EmptyBounds(P);
            else
                P.I32(X0), P.I32(Y0), P.I32(X1), P.I32(Y1);
            P.U32(Count);
            P.Bytes(Pts);
            Emit(Rec.Function == wmf::POLYGON ? emr::POLYGON16 : emr::POLYLINE16, P);
            break;
        }
        case wmf::POLYPOLYGON: {
            const uint16_t Polys = R.U16();
            const std::string_view Counts = R.Take(size_t(Polys) * 2);
            if (R.Failed()) break;
            TByteReader C(Counts);
            uint64_t Total = 0;
            for (uint16_t I = 0; I < Polys; ++I) Total += C.U16();
            const std::string_view Pts = R.Take(size_t(Total) * 4);
            if (R.Failed()) break;
            TByteWriter P;
            EmptyBounds(P);
            P.U32(Polys);
            P.U32(uint32_t(Total));
            TByteReader C2(Counts);
            for (uint16_t I = 0; I < Polys; ++I) P.U32(C2.U16());
            P.Bytes(Pts);
            Emit(emr::POLYPOLYGON16, P);
            break;
        }
        case wmf::RECTANGLE:
        case wmf::ELLIPSE: {
            const int16_t B = R.I16(), Rr = R.I16(), T = R.I16(), L = R.I16();
            if (R.Failed()) break;
            TByteWriter P;
            P.I32(L), P.I32(T), P.I32(Rr), P.I32(B);
            Emit(Rec.Function == wmf::RECTANGLE ? emr::RECTANGLE : emr::ELLIPSE, P);
            break;
        }
        case wmf::ROUNDRECT: {
            const int16_t H = R.I16(), W = R.I16(), B = R.I16(), Rr = R.I16(), T = R.I16(),
                          L = R.I16();
            if (R.Failed()) break;
            TByteWriter P;
            P.I32(L), P.I32(T), P.I32(Rr), P.I32(B), P.I32(W), P.I32(H);
            Emit(emr::ROUNDRECT, P);
            break;
        }
        case wmf::ARC:
        case wmf::CHORD:
        case wmf::PIE: {
            const int16_t YE = R.I16(), XE = R.I16(), YS = R.I16(), XS = R.I16(), B = R.I16(),
                          Rr = R.I16(), T = R.I16(), L = R.I16();
            if (R.Failed()) break;
            TByteWriter P;
            P.I32(L), P.I32(T), P.I32(Rr), P.I32(B), P.I32(XS), P.I32(YS), P.I32(XE), P.I32(YE);
            Emit(Rec.Function == wmf::ARC     ? emr::ARC
                 : Rec.Function == wmf::CHORD ? emr::CHORD
                                              : emr::PIE,
                 P);
            break;
        }
        case wmf::FLOODFILL:
        case wmf::EXTFLOODFILL: {
            const uint16_t Mode = Rec.Function == wmf::EXTFLOODFILL ? R.U16() : 0;
            const uint32_t C = R.U32();
            const int16_t Y = R.I16(), X = R.I16();
            if (R.Failed()) break;
            TByteWriter P;
            P.I32(X), P.I32(Y), P.U32(C), P.U32(Mode);
            Emit(emr::EXTFLOODFILL, P);
            break;
        }

        // ---- Clipping and regions ----
        case wmf::INTERSECTCLIPRECT:
        case wmf::EXCLUDECLIPRECT: {
            const int16_t B = R.I16(), Rr = R.I16(), T = R.I16(), L = R.I16();
            if (R.Failed()) break;
            TByteWriter P;
            P.I32(L), P.I32(T), P.I32(Rr), P.I32(B);
            Emit(Rec.Function == wmf::INTERSECTCLIPRECT ? emr::INTERSECTCLIPRECT
                                                        : emr::EXCLUDECLIPRECT,
                 P);
            break;
        }
        case wmf::OFFSETCLIPRGN: {
            const int16_t Y = R.I16(), X = R.I16();
            if (!R.Failed()) EmitPoint(emr::OFFSETCLIPRGN, X, Y);
            break;
        }
        case wmf::FILLREGION:
        case wmf::FRAMEREGION: {
            const uint16_t Region = R.U16(), Brush = R.U16();
            int16_t H = 0, W = 0;
            if (Rec.Function == wmf::FRAMEREGION) H = R.I16(), W = R.I16();
            if (R.Failed()) break;
            TSlot* Rg = Slot(Region);
            TSlot* Br = Slot(Brush);
            if (!Rg || Rg->Kind != TSlot::skRegion || !Br || Br->Kind != TSlot::skObject) break;
            const std::string Data = RegionData(Rg->Rects, false);
            TByteWriter P;
            EmptyBounds(P);
            P.U32(uint32_t(Data.size()));
            P.U32(HandleOf(Brush));
            if (Rec.Function == wmf::FRAMEREGION) P.I32(W), P.I32(H);
            P.Bytes(Data);
            Emit(Rec.Function == wmf::FILLREGION ? emr::FILLRGN : emr::FRAMERGN, P);
            break;
        }
        case wmf::INVERTREGION:
        case wmf::PAINTREGION: {
            const uint16_t Region = R.U16();
            TSlot* Rg = R.Failed() ? nullptr : Slot(Region);
            if (!Rg || Rg->Kind != TSlot::skRegion) break;
            const std::string Data = RegionData(Rg->Rects, false);
            TByteWriter P;
            EmptyBounds(P);
            P.U32(uint32_t(Data.size()));
            P.Bytes(Data);
            Emit(Rec.Function == wmf::INVERTREGION ? emr::INVERTRGN : emr::PAINTRGN, P);
            break;
        }

        // ---- Bitmaps ----
        case wmf::PATBLT: {
            const uint32_t Rop = R.U32();
            const int16_t H = R.I16(), W = R.I16(), Y = R.I16(), X = R.I16();
            if (!R.Failed()) PatBlt(X, Y, W, H, Rop);
            break;
        }
        case wmf::BITBLT:
            Blt(Rec, false, false);
            break;
        case wmf::STRETCHBLT:
            Blt(Rec, true, false);
            break;
        case wmf::DIBBITBLT:
            Blt(Rec, false, true);
            break;
        case wmf::DIBSTRETCHBLT:
            Blt(Rec, true, true);
            break;
        case wmf::STRETCHDIB: {
            const uint32_t Rop = R.U32();
            const uint16_t Usage = R.U16();
            const int16_t SrcH = R.I16(), SrcW = R.I16(), YSrc = R.I16(), XSrc = R.I16(),
                          DstH = R.I16(), DstW = R.I16(), YDst = R.I16(), XDst = R.I16();
            std::string_view Info, Bits;
            if (R.Failed() || !SplitPackedDib(Rec.Params.substr(R.Pos()), Usage, Info, Bits)) break;
            StretchDib(XDst, YDst, DstW, DstH, XSrc, YSrc, SrcW, SrcH, Rop, Usage, Info, Bits);
            break;
        }
        case wmf::SETDIBTODEV: {
            const uint16_t Usage = R.U16();
            R.U16();  // scan count
            const uint16_t Start = R.U16();
            const int16_t YDib = R.I16(), XDib = R.I16(), H = R.I16(), W = R.I16(), YDst = R.I16(),
                          XDst = R.I16();
            std::string_view Info, Bits;
            if (R.Failed() || !SplitPackedDib(Rec.Params.substr(R.Pos()), Usage, Info, Bits)) break;
            // The bits hold the scans from Start on.
            StretchDib(XDst, YDst, W, H, XDib, int32_t(YDib) - Start, W, H, SRCCOPY, Usage, Info,
                       Bits);
            break;
        }

        // ---- Text ----
        case wmf::TEXTOUT: {
            const uint16_t Len = R.U16();
            const std::string_view S = R.Take(Len);
            R.Skip(Len % 2);
            const int16_t Y = R.I16(), X = R.I16();
            if (!R.Failed()) Text(X, Y, 0, nullptr, S, {});
            break;
        }
        case wmf::EXTTEXTOUT: {
            const int16_t Y = R.I16(), X = R.I16();
            const uint16_t Len = R.U16(), Opts = R.U16();
            int16_t Box[4] = {0, 0, 0, 0};
            if (Opts & 0x0006)  // ETO_OPAQUE or ETO_CLIPPED: the rectangle
                for (int16_t& V : Box) V = R.I16();
            const std::string_view S = R.Take(Len);
            R.Skip(Len % 2);
            if (R.Failed()) break;
            std::vector<int32_t> Dx;
            if (R.Has(size_t(Len) * 2)) {
                Dx.reserve(Len);
                for (uint16_t I = 0; I < Len; ++I) Dx.push_back(R.I16());
            }
            Text(X, Y, Opts, (Opts & 0x0006) ? Box : nullptr, S, Dx);
            break;
        }

        default:
            // End, escapes, palette animation, text extra and justification,
            // relative/absolute mode: nothing an EMF draws differently.
            break;
    }
}

std::string TWmfPlayback::Play(std::string_view Data) {
    TMetafileInfo Info;
    if (Data.size() < 22 || DetectMetafile(Data) != TMetafileKind::Wmf ||
        !ReadMetafileInfo(Data, Info) || Info.WmfInch == 0)
        return {};
    const int32_t BoxW = int32_t(Info.WmfBox[2]) - Info.WmfBox[0];
    const int32_t BoxH = int32_t(Info.WmfBox[3]) - Info.WmfBox[1];
    if (BoxW <= 0 || BoxH <= 0) return {};
    const double Inch = Info.WmfInch;
    FDevW = std::max<int32_t>(1, int32_t(std::lround(BoxW * 96.0 / Inch)));
    FDevH = std::max<int32_t>(1, int32_t(std::lround(BoxH * 96.0 / Inch)));
    TEmfWriter W(FDevW, FDevH);
    FEmf = &W;
    // The frame is the box in 0.01 mm, right and bottom included.
    W.SetFrame(0, 0, int32_t(std::lround(BoxW * 2540.0 / Inch)) - 1,
               int32_t(std::lround(BoxH * 2540.0 / Inch)) - 1);
    W.GrowBounds(0, 0, FDevW - 1, FDevH - 1);
    // What the playback writes is bounded: a region of many rectangles
    // filled again and again would otherwise grow without end.
    FOutCap = std::max<size_t>(size_t(16) << 20, Data.size() * 16);
    EmitValue(emr::SETMAPMODE, MappingAnisotropic);
    SetWindowOrg(Info.WmfBox[0], Info.WmfBox[1]);
    SetWindowExt(BoxW, BoxH);
    EmitPoint(emr::SETVIEWPORTORGEX, 0, 0);
    EmitPoint(emr::SETVIEWPORTEXTEX, FDevW, FDevH);
    EnumerateWmf(Data, [this](const TWmfRecord& Rec) {
        Handle(Rec);
        return FOutBytes <= FOutCap;
    });
    W.ReserveHandles(FHandles);
    return W.Finish();
}

}  // namespace

std::string PlayWmfToEmf(std::string_view Wmf) { return TWmfPlayback().Play(Wmf); }

}  // namespace velmo::metafile
