// The device-context registry: DCs and their life cycle, selecting objects,
// stock and bitmap objects, deleting objects, saved states, recorders and
// origins. Text state, brushes and pens, blits, regions and drawing are in
// the other DC*.cpp files.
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
    std::shared_ptr<TGdiObject> O;
    {
        TRegistry& R = Registry();
        std::lock_guard<std::mutex> Guard(R.Lock);
        O = R.ShareObject(Bitmap);
        if (!O || O->Kind != TObjectKind::Bitmap) return false;
    }
    TPaintLocks Hold(O.get());
    if (!Hold.Live()) return false;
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
    std::shared_ptr<TGdiObject> O;
    {
        TRegistry& R = Registry();
        std::lock_guard<std::mutex> Guard(R.Lock);
        O = R.ShareObject(Bitmap);
        if (!O || O->Kind != TObjectKind::Bitmap || !O->External) return;
        const uintptr_t H = reinterpret_cast<uintptr_t>(Bitmap);
        for (auto& [Handle, D] : R.Dcs)
            if (D->Bitmap == H) D->Bitmap = R.DefaultBitmap;
        R.Objects.erase(H);
    }
    // A paint that found the bitmap before it left the table may still be
    // drawing: the owner may free the pixels only once it has ended, and
    // none may start after.
    TPaintLocks Hold(O.get());
    O->Detached = true;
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

bool SetDcRecorder(HDC Dc, std::shared_ptr<TDcRecorder> Recorder) {
    return WithDc(Dc, false, [&](TMemoryDc& D) {
        D.Recorder = std::move(Recorder);
        return true;
    });
}

std::shared_ptr<TDcRecorder> GetDcRecorder(HDC Dc) {
    return WithDc(Dc, std::shared_ptr<TDcRecorder>(), [](TMemoryDc& D) { return D.Recorder; });
}

bool SetDcAttachment(HDC Dc, std::shared_ptr<TDcAttachment> Attachment) {
    return WithDc(Dc, false, [&](TMemoryDc& D) {
        D.Attachment = std::move(Attachment);
        return true;
    });
}

std::shared_ptr<TDcAttachment> GetDcAttachment(HDC Dc) {
    return WithDc(Dc, std::shared_ptr<TDcAttachment>(), [](TMemoryDc& D) { return D.Attachment; });
}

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
