// What the graphics sources share: the graphics object, and the handle
// checks and transforms their calls begin with.
#pragma once

#include <cmath>
#include <memory>
#include <new>

#include "platform/gdiplus/GraphicsCore.h"

namespace velmo {

struct GpGraphics {
    std::unique_ptr<gdiplus::TGpDevice> Device;
    GpSmoothingMode Smoothing = SmoothingModeDefault;
    GpPixelOffsetMode PixelOffset = PixelOffsetModeDefault;
    GpInterpolationMode Interpolation = InterpolationModeBilinear;
    GpCompositingMode Compositing = CompositingModeSourceOver;
    GpCompositingQuality Quality = 0;
    GpUnit PageUnit = UnitDisplay;
    gdiplus::TGpXForm World;
    GpRegion Clip;
    gdiplus::TClipMasks ClipMasks;
};

}  // namespace velmo

namespace velmo::gdiplus::graphicsimpl {

inline bool Finite(double V) { return std::isfinite(V); }
template <class... T>
bool Finite(double V, T... Rest) {
    return std::isfinite(V) && Finite(Rest...);
}

inline bool LiveGraphics(GpGraphics* G) { return IsLive(G, TGpKind::Graphics); }
inline bool LivePath(const GpPath* P) { return IsLive(P, TGpKind::Path); }
inline bool LiveBrush(const GpBrush* B) { return IsLive(B, TGpKind::Brush); }
inline bool LivePen(const GpPen* P) { return IsLive(P, TGpKind::Pen); }
inline bool LiveMatrix(const GpMatrix* M) { return IsLive(M, TGpKind::Matrix); }
inline bool LiveRegion(const GpRegion* R) { return IsLive(R, TGpKind::Region); }

// Allocates an object and registers it; nullptr when memory or the table
// runs out.
template <class T, class Base = T>
T* Register(TGpKind Kind) {
    T* Object = new (std::nothrow) T;
    if (!Object) return nullptr;
    if (!AddLive(static_cast<Base*>(Object), Kind)) {
        delete Object;
        return nullptr;
    }
    return Object;
}

// Units per device pixel of a page unit at a resolution.
inline double PixelsPerUnit(GpUnit Unit, double Dpi) {
    switch (Unit) {
        case UnitPoint:
            return Dpi / 72;
        case UnitInch:
            return Dpi;
        case UnitDocument:
            return Dpi / 300;
        case UnitMillimeter:
            return Dpi / 25.4;
        default:
            return 1;
    }
}

inline TGpXForm PageScale(GpGraphics& G) {
    double Dx = 96, Dy = 96;
    G.Device->Resolution(Dx, Dy);
    if (!(Dx > 0) || !Finite(Dx)) Dx = 96;
    if (!(Dy > 0) || !Finite(Dy)) Dy = 96;
    return {PixelsPerUnit(G.PageUnit, Dx), 0, 0, PixelsPerUnit(G.PageUnit, Dy), 0, 0};
}

inline TGpXForm WorldToDevice(GpGraphics& G) { return Multiply(G.World, PageScale(G)); }

inline TDevicePath ToDevice(const GpPath& P, const TGpXForm& M) {
    TDevicePath D;
    D.Fill = P.Fill;
    D.Types = P.Types;
    D.XY.resize(P.Points.size() * 2);
    for (size_t I = 0; I < P.Points.size(); ++I)
        M.Apply(P.Points[I].X, P.Points[I].Y, D.XY[2 * I], D.XY[2 * I + 1]);
    return D;
}

inline TGpDrawState StateOf(GpGraphics& G) {
    TGpDrawState S;
    S.AntiAlias = G.Smoothing == SmoothingModeAntiAlias ||
                  G.Smoothing == SmoothingModeHighQuality || G.Smoothing == 5;
    S.HalfPixelCentres =
        G.PixelOffset == PixelOffsetModeHalf || G.PixelOffset == PixelOffsetModeHighQuality;
    S.Interpolation = G.Interpolation;
    S.SourceCopy = G.Compositing == CompositingModeSourceCopy;
    S.Clip = &G.Clip;
    S.Masks = &G.ClipMasks;
    return S;
}

}  // namespace velmo::gdiplus::graphicsimpl
