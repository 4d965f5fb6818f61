// Region objects and the clip region of a DC.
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

// A region given in device pixels, moved to bitmap pixels.
TRegion ToBitmap(const TMemoryDc& D, const TRegion& Device) {
    TRegion Out = Device;
    if (D.OrgX || D.OrgY) vpixman::pixman_region32_translate(Out.Get(), D.OrgX, D.OrgY);
    return Out;
}

void WriteBox(const TRegion& Region, RECT* Box) {
    if (!Box) return;
    const pixman_box32_t* E = vpixman::pixman_region32_extents(Region.Mut());
    if (vpixman::pixman_region32_not_empty(Region.Mut()))
        *Box = RECT{E->x1, E->y1, E->x2, E->y2};
    else
        *Box = RECT{};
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
    if (vpixman::pixman_region32_not_empty(G->Mut())) {
        const pixman_box32_t* E = vpixman::pixman_region32_extents(G->Mut());
        // A move that would carry the region beyond the coordinate range
        // fails and leaves it in place.
        if (int64_t(E->x1) + Dx < -RegionLimit || int64_t(E->x2) + Dx > RegionLimit ||
            int64_t(E->y1) + Dy < -RegionLimit || int64_t(E->y2) + Dy > RegionLimit)
            return ERROR;
        vpixman::pixman_region32_translate(G->Get(), Dx, Dy);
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
    const pixman_box32_t* B = vpixman::pixman_region32_rectangles(G->Mut(), &N);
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
    TDrawView View;
    {
        TRegistry& R = Registry();
        std::lock_guard<std::mutex> Guard(R.Lock);
        TMemoryDc* D = R.FindDc(Dc);
        if (!D || !TakeView(R, *D, View, false)) return false;
    }
    TPaintLocks Hold(View.Target.get());
    if (!Hold.Live()) return false;
    TBitmap& B = View.Pixels();
    if (View.Dc.System) {
        const TRegion Area = Drawable(View.Dc, B);
        Body(B, Area.Get());
        return true;
    }
    Body(B, View.Dc.Now.Clip ? View.Dc.Now.Clip->Get() : nullptr);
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
    if (D->ShiftX() || D->ShiftY())
        vpixman::pixman_region32_translate(Area.Get(), -D->ShiftX(), -D->ShiftY());
    WriteBox(Area, Box);
    return Area.Type();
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
        !vpixman::pixman_region32_init_rects(O->Region->Get(), Boxes.data(), int(Boxes.size())))
        return nullptr;
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    return ToHandle(R.Add(std::move(O)));
}

}  // namespace velmo
