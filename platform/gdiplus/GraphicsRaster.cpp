// The raster devices: cairo rasterises each operation into an A8 coverage
// mask over the clip ∩ the operation's extents, band by band, and pixman
// composites the source through that mask onto the target's rows in place.
#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "platform/gdi/CairoLibrary.h"
#include "platform/gdi/PixmanLibrary.h"
#include "platform/gdiplus/ClipPixels.h"
#include "platform/gdiplus/Coverage.h"
#include "platform/gdiplus/GraphicsCore.h"

namespace velmo::gdiplus {

namespace {

std::atomic<int64_t> Faults{0};

void Check(cairo_t* Cr) {
    if (vcairo::cairo_status(Cr) != CAIRO_STATUS_SUCCESS) ++Faults;
}

// cairo keeps coordinates in 24.8 fixed point; everything handed to it stays
// well inside that range.
constexpr double CoordLimit = double(1 << 22);
double Clamp(double V) { return std::isfinite(V) ? std::clamp(V, -CoordLimit, CoordLimit) : 0.0; }

// Mask pixels rasterised at a time. (A band's edges cut the shape's edges
// where cairo steps them: the coverage there depends on where bands start,
// so their size stays as it is.)
constexpr int64_t BandPixels = int64_t(1) << 20;
// Pixels of a band laid on a 32-bit copy at a time (an image drawn onto
// 24-bit pixels): the copy stays a quarter of a megabyte where a page-wide
// band held megabytes. Every row is composed on its own, so the rows laid
// at a time do not change a pixel.
constexpr int64_t WidenPixels = int64_t(1) << 16;

struct TRect {
    int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
    bool Empty() const { return X1 <= X0 || Y1 <= Y0; }
    void Intersect(const TRect& O) {
        X0 = std::max(X0, O.X0), Y0 = std::max(Y0, O.Y0);
        X1 = std::min(X1, O.X1), Y1 = std::min(Y1, O.Y1);
    }
    TRect Moved(int DX, int DY) const { return {X0 + DX, Y0 + DY, X1 + DX, Y1 + DY}; }
};

// The pixels of a target: direct (pixman reads and writes Bits) or through
// premultiplied rows read and written whole. A target may hold only a
// window of the device plane: target pixel (0, 0) is then device pixel
// (OX, OY) of a PlaneWidth x PlaneHeight plane. Every paint is worked out
// over the plane, as on a target of the plane's size, band by band alike,
// and only the window's pixels are written: they come out as that target's.
struct TPixels {
    int Width = 0, Height = 0;
    int OX = 0, OY = 0;
    int PlaneWidth = -1, PlaneHeight = -1;  // below 0: the target's own size
    pixman_format_code_t Format = PIXMAN_a8r8g8b8;
    uint8_t* Bits = nullptr;
    int Stride = 0;
    std::function<void(int, uint32_t*)> Read;
    std::function<void(int, const uint32_t*)> Write;
    // The device's own clip in target pixels; null: none.
    const pixman_region32_t* Clip = nullptr;
    // The device pixels the target holds, and those of its plane.
    TRect Bounds() const { return {OX, OY, OX + Width, OY + Height}; }
    TRect Plane() const {
        return PlaneWidth < 0 ? Bounds() : TRect{0, 0, PlaneWidth, PlaneHeight};
    }
};

// Integer bounds of device points grown by Pad (and half a pixel of shift),
// cut to the int range.
TRect BoundsOf(const std::vector<double>& XY, double Pad) {
    if (XY.empty()) return {};
    double L = XY[0], T = XY[1], R = XY[0], B = XY[1];
    for (size_t I = 0; I + 1 < XY.size(); I += 2) {
        L = std::min(L, XY[I]), R = std::max(R, XY[I]);
        T = std::min(T, XY[I + 1]), B = std::max(B, XY[I + 1]);
    }
    auto Cut = [](double V) { return int(std::clamp(V, -CoordLimit, CoordLimit)); };
    return {Cut(std::floor(L - Pad)), Cut(std::floor(T - Pad)), Cut(std::ceil(R + Pad)),
            Cut(std::ceil(B + Pad))};
}

void AppendPath(cairo_t* Cr, const TDevicePath& P, double Ox, double Oy) {
    const size_t N = std::min(P.Types.size(), P.XY.size() / 2);
    auto X = [&](size_t I) { return Clamp(P.XY[2 * I] + Ox); };
    auto Y = [&](size_t I) { return Clamp(P.XY[2 * I + 1] + Oy); };
    for (size_t I = 0; I < N; ++I) {
        const uint8_t Kind = P.Types[I] & PathPointTypePathTypeMask;
        if (Kind == PathPointTypeStart) {
            vcairo::cairo_move_to(Cr, X(I), Y(I));
        } else if (Kind == PathPointTypeBezier && I + 2 < N) {
            vcairo::cairo_curve_to(Cr, X(I), Y(I), X(I + 1), Y(I + 1), X(I + 2), Y(I + 2));
            I += 2;
        } else {
            vcairo::cairo_line_to(Cr, X(I), Y(I));
        }
        if (P.Types[I] & PathPointTypeCloseSubpath) vcairo::cairo_close_path(Cr);
    }
}

// cairo cuts a filled or stroked polygon to a single clip box only when the
// shape's whole-pixel extents reach past the box's; within them it
// rasterises up to the box's whole pixels, and a box edge that falls between
// pixels is lost: the shape is drawn unclipped up to the next whole pixel.
// This adds a flat figure off the surface, further out than Reach (how far
// a stroke's ink may lie from its path, in device pixels), under whatever
// matrix Cr has: the extents then always reach past the box and the shape is
// cut to it. The figure itself adds no coverage: its edges are flat, and its
// ink, if stroked, stays off the surface. A pen too wide to place it within
// the coordinates cairo holds gets none.
void ReachPastTheClip(cairo_t* Cr, double Reach) {
    if (!(Reach >= 0 && Reach < CoordLimit / 4)) return;
    const double At = -(Reach + 2);
    double X0 = At, Y0 = At, X1 = At - 1, Y1 = At;
    vcairo::cairo_device_to_user(Cr, &X0, &Y0);
    vcairo::cairo_device_to_user(Cr, &X1, &Y1);
    vcairo::cairo_move_to(Cr, X0, Y0);
    vcairo::cairo_line_to(Cr, X1, Y1);
}

// Adds the cap shape at end point (Ex, Ey) pointing along unit (Dx, Dy), in
// user space of half-width H.
void AddCap(cairo_t* Cr, int Cap, double Ex, double Ey, double Dx, double Dy, double H) {
    const double Nx = -Dy * H, Ny = Dx * H;
    switch (Cap) {
        case LineCapSquare:
            vcairo::cairo_move_to(Cr, Ex + Nx, Ey + Ny);
            vcairo::cairo_line_to(Cr, Ex + Nx + Dx * H, Ey + Ny + Dy * H);
            vcairo::cairo_line_to(Cr, Ex - Nx + Dx * H, Ey - Ny + Dy * H);
            vcairo::cairo_line_to(Cr, Ex - Nx, Ey - Ny);
            vcairo::cairo_close_path(Cr);
            break;
        case LineCapRound:
            vcairo::cairo_new_sub_path(Cr);
            vcairo::cairo_arc(Cr, Ex, Ey, H, 0, 2 * M_PI);
            vcairo::cairo_close_path(Cr);
            break;
        case LineCapTriangle:
            vcairo::cairo_move_to(Cr, Ex + Nx, Ey + Ny);
            vcairo::cairo_line_to(Cr, Ex + Dx * H, Ey + Dy * H);
            vcairo::cairo_line_to(Cr, Ex - Nx, Ey - Ny);
            vcairo::cairo_close_path(Cr);
            break;
        default:
            break;
    }
}

// The caps of the open figures of P (device coordinates offset by Ox, Oy),
// drawn under the current (pen) matrix.
void AddCaps(cairo_t* Cr, const TDevicePath& P, double Ox, double Oy, const GpPen& Pen, double H) {
    const size_t N = std::min(P.Types.size(), P.XY.size() / 2);
    size_t Begin = 0;
    while (Begin < N) {
        size_t End = Begin + 1;
        while (End < N && (P.Types[End] & PathPointTypePathTypeMask) != PathPointTypeStart) ++End;
        const bool Closed = (P.Types[End - 1] & PathPointTypeCloseSubpath) != 0;
        if (!Closed && End - Begin >= 2) {
            auto User = [&](size_t I, double& X, double& Y) {
                X = Clamp(P.XY[2 * I] + Ox), Y = Clamp(P.XY[2 * I + 1] + Oy);
                vcairo::cairo_device_to_user(Cr, &X, &Y);
            };
            auto Direction = [&](size_t From, bool Forward, int Cap) {
                double Ex, Ey;
                User(From, Ex, Ey);
                for (size_t K = 1; K < End - Begin; ++K) {
                    const size_t I = Forward ? From + K : From - K;
                    double X, Y;
                    User(I, X, Y);
                    const double L = std::hypot(Ex - X, Ey - Y);
                    if (L > 1e-9) {
                        AddCap(Cr, Cap, Ex, Ey, (Ex - X) / L, (Ey - Y) / L, H);
                        return;
                    }
                }
            };
            Direction(Begin, true, Pen.StartCap);
            Direction(End - 1, false, Pen.EndCap);
        }
        Begin = End;
    }
}

cairo_line_cap_t CairoCap(int Cap) {
    switch (Cap) {
        case LineCapSquare:
            return CAIRO_LINE_CAP_SQUARE;
        case LineCapRound:
            return CAIRO_LINE_CAP_ROUND;
        default:
            return CAIRO_LINE_CAP_BUTT;
    }
}

// Strokes P; Clipped: under a clip cairo must cut the stroke (and its own
// caps) to.
void StrokeInto(cairo_t* Cr, const TDevicePath& P, double Ox, double Oy, const TGpStroke& S,
                bool Clipped) {
    const GpPen& Pen = *S.Pen;
    TGpXForm L = S.PenToDevice.Linear();
    double Det = std::fabs(L.Det());
    if (!L.Finite() || !(Det > 1e-12) || !std::isfinite(Det)) L = TGpXForm{}, Det = 1;
    const double Scale = std::sqrt(Det);
    double W = Pen.Width;
    // Never thinner than one device pixel.
    if (!(W * Scale >= 1)) W = 1 / Scale;

    AppendPath(Cr, P, Ox, Oy);  // identity matrix: device coordinates
    // The caps of a lone segment reach less than the pen's width from it,
    // on the widest axis of the pen's matrix (within its Frobenius norm).
    const double Reach =
        W * std::sqrt(L.M11 * L.M11 + L.M12 * L.M12 + L.M21 * L.M21 + L.M22 * L.M22);
    if (Clipped) ReachPastTheClip(Cr, Reach);
    cairo_matrix_t M;
    vcairo::cairo_matrix_init(&M, L.M11, L.M12, L.M21, L.M22, 0, 0);
    vcairo::cairo_set_matrix(Cr, &M);
    vcairo::cairo_set_line_width(Cr, W);
    switch (Pen.Join) {
        case LineJoinBevel:
            vcairo::cairo_set_line_join(Cr, CAIRO_LINE_JOIN_BEVEL);
            break;
        case LineJoinRound:
            vcairo::cairo_set_line_join(Cr, CAIRO_LINE_JOIN_ROUND);
            break;
        default:
            vcairo::cairo_set_line_join(Cr, CAIRO_LINE_JOIN_MITER);
    }
    vcairo::cairo_set_miter_limit(Cr, std::max(1.0, Pen.MiterLimit));
    const bool Dashed = !Pen.Dashes.empty();
    bool OwnCaps = false;
    if (Dashed) {
        std::vector<double> D(Pen.Dashes.size());
        double Sum = 0;
        for (size_t I = 0; I < D.size(); ++I) Sum += D[I] = Pen.Dashes[I] * W;
        double Offset = std::fmod(Pen.DashOffset * W, Sum);
        if (Offset < 0) Offset += Sum;
        vcairo::cairo_set_dash(Cr, D.data(), int(D.size()), Offset);
        vcairo::cairo_set_line_cap(
            Cr, Pen.DashCap == DashCapRound ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
        OwnCaps = Pen.StartCap != LineCapFlat || Pen.EndCap != LineCapFlat;
    } else if (Pen.StartCap == Pen.EndCap && Pen.StartCap != LineCapTriangle) {
        vcairo::cairo_set_line_cap(Cr, CairoCap(Pen.StartCap));
    } else {
        vcairo::cairo_set_line_cap(Cr, CAIRO_LINE_CAP_BUTT);
        OwnCaps = true;
    }
    vcairo::cairo_stroke(Cr);
    Check(Cr);
    if (OwnCaps) {
        vcairo::cairo_set_fill_rule(Cr, CAIRO_FILL_RULE_WINDING);
        AddCaps(Cr, P, Ox, Oy, Pen, W / 2);
        if (Clipped) ReachPastTheClip(Cr, 0);
        vcairo::cairo_fill(Cr);
        Check(Cr);
    }
    vcairo::cairo_identity_matrix(Cr);
}

pixman_filter_t FilterOf(GpInterpolationMode Mode) {
    switch (Mode) {
        case InterpolationModeNearestNeighbor:
            return PIXMAN_FILTER_NEAREST;
        case InterpolationModeBicubic:
        case InterpolationModeHighQuality:
        case InterpolationModeHighQualityBicubic:
            return PIXMAN_FILTER_BEST;
        default:
            return PIXMAN_FILTER_BILINEAR;
    }
}

uint32_t Premultiplied(GpARGB C) {
    const uint32_t A = C >> 24;
    auto P = [A](uint32_t V) { return (V * A + 127) / 255; };
    return (A << 24) | (P((C >> 16) & 0xFF) << 16) | (P((C >> 8) & 0xFF) << 8) | P(C & 0xFF);
}

pixman_color_t ColorOf(uint32_t C) {
    auto E = [](uint32_t V) { return uint16_t(V * 257); };
    return {E((C >> 16) & 0xFF), E((C >> 8) & 0xFF), E(C & 0xFF), E(C >> 24)};
}

// Sets on Image the transform from target pixel space to the space ToDevice
// maps from, that space counted from target pixel (OX, OY); false when it
// does not fit pixman's fixed point. The whole pixels of the origin are
// taken off in fixed point: pixel (x, y) then samples to the last bit
// where pixel (x - OX, y - OY) of a target at the origin does.
bool SetSourceTransform(pixman_image_t* Image, const TGpXForm& ToDevice, double Shift, int OX = 0,
                        int OY = 0) {
    if (!ToDevice.Invertible()) return false;
    const TGpXForm Back = Multiply(TGpXForm{1, 0, 0, 1, -Shift, -Shift}, ToDevice.Inverse());
    pixman_f_transform F;
    F.m[0][0] = Back.M11, F.m[0][1] = Back.M21, F.m[0][2] = Back.Dx;
    F.m[1][0] = Back.M12, F.m[1][1] = Back.M22, F.m[1][2] = Back.Dy;
    F.m[2][0] = 0, F.m[2][1] = 0, F.m[2][2] = 1;
    pixman_transform T;
    if (!vpixman::pixman_transform_from_pixman_f_transform(&T, &F)) return false;
    for (int Row = 0; Row < 2 && (OX != 0 || OY != 0); ++Row) {
        const int64_t Moved = int64_t(T.matrix[Row][2]) - int64_t(T.matrix[Row][0]) * OX -
                              int64_t(T.matrix[Row][1]) * OY;
        if (Moved < INT32_MIN || Moved > INT32_MAX) return false;
        T.matrix[Row][2] = pixman_fixed_t(Moved);
    }
    return vpixman::pixman_image_set_transform(Image, &T) != 0;
}

struct TImageRef {
    pixman_image_t* P = nullptr;
    ~TImageRef() {
        if (P) vpixman::pixman_image_unref(P);
    }
};

// A tiled texture's sample positions over the device pixels of Area, in
// texture pixels (pixman's transform Back, taken at the pixel centres):
// the least and greatest of each coordinate.
void TextureRange(const TGpXForm& Back, const TRect& Area, double& U0, double& U1, double& V0,
                  double& V1) {
    U0 = V0 = INFINITY, U1 = V1 = -INFINITY;
    for (int K = 0; K < 4; ++K) {
        double U, V;
        Back.Apply((K & 1 ? Area.X1 : Area.X0) + 0.5, (K & 2 ? Area.Y1 : Area.Y0) + 0.5, U, V);
        U0 = std::min(U0, U), U1 = std::max(U1, U), V0 = std::min(V0, V), V1 = std::max(V1, V);
    }
}

// Texture pixels a tiled texture is widened to, per side, before a paint
// samples it; and the most a widened texture may hold.
constexpr int TileSpan = 256;
constexpr int64_t MaxWidenedPixels = int64_t(512) * 512;

// A tiled texture as pixman samples it over Area: pixman finds the place of
// a sample in a repeating image by stepping one image width at a time, so
// a small tile far from the origin costs a step per repetition for every
// pixel. The transform is moved by whole periods to put Area's samples
// next to the origin, and a tile smaller than the area it covers is
// repeated into a wider one; either leaves every sample where it was.
pixman_image_t* MakeTiledTexture(const GpBrush& B, const TGpXForm& ToDevice, double Shift,
                                 const TRect& Area, pixman_filter_t Filter) {
    const int TW = B.TextureWidth, TH = B.TextureHeight;
    if (!ToDevice.Invertible()) return nullptr;
    TGpXForm Back = Multiply(TGpXForm{1, 0, 0, 1, -Shift, -Shift}, ToDevice.Inverse());
    double U0, U1, V0, V1;
    TextureRange(Back, Area, U0, U1, V0, V1);
    int KX = 1, KY = 1;
    if (std::isfinite(U0) && std::isfinite(U1) && std::isfinite(V0) && std::isfinite(V1)) {
        const double DU = std::floor(U0 / TW) * TW, DV = std::floor(V0 / TH) * TH;
        if (std::fabs(DU) < 1e15 && std::fabs(DV) < 1e15) {
            // Whole periods: pixman's sample grid is unchanged.
            Back.Dx -= DU, Back.Dy -= DV;
            U1 -= DU, V1 -= DV;
        }
        if (TW < TileSpan)
            KX = int(
                std::clamp(std::ceil(std::min(U1, double(TileSpan)) / TW), 1.0, double(TileSpan)));
        if (TH < TileSpan)
            KY = int(
                std::clamp(std::ceil(std::min(V1, double(TileSpan)) / TH), 1.0, double(TileSpan)));
        if (int64_t(TW) * KX * int64_t(TH) * KY > MaxWidenedPixels) KX = KY = 1;
    }
    pixman_image_t* I = nullptr;
    if (KX > 1 || KY > 1) {
        const int WW = TW * KX, WH = TH * KY;
        auto* Wide = new (std::nothrow) std::vector<uint32_t>();
        try {
            if (Wide) Wide->resize(size_t(WW) * size_t(WH));
        } catch (const std::bad_alloc&) {
            delete Wide;
            Wide = nullptr;
        }
        if (Wide) {
            for (int Y = 0; Y < WH; ++Y) {
                const uint32_t* From =
                    B.TexturePixels() + size_t(Y % TH) * size_t(B.TextureStride());
                uint32_t* To = Wide->data() + size_t(Y) * size_t(WW);
                for (int K = 0; K < KX; ++K) std::memcpy(To + size_t(K) * TW, From, size_t(TW) * 4);
            }
            I = vpixman::pixman_image_create_bits(PIXMAN_a8r8g8b8, WW, WH, Wide->data(), WW * 4);
            if (I)
                vpixman::pixman_image_set_destroy_function(
                    I,
                    [](pixman_image_t*, void* Data) {
                        delete static_cast<std::vector<uint32_t>*>(Data);
                    },
                    Wide);
            else
                delete Wide;
        }
    }
    if (!I)
        I = vpixman::pixman_image_create_bits(PIXMAN_a8r8g8b8, TW, TH,
                                              const_cast<uint32_t*>(B.TexturePixels()),
                                              B.TextureStride() * 4);
    if (!I) return nullptr;
    vpixman::pixman_image_set_repeat(I, PIXMAN_REPEAT_NORMAL);
    vpixman::pixman_image_set_filter(I, Filter, nullptr, 0);
    pixman_f_transform F;
    F.m[0][0] = Back.M11, F.m[0][1] = Back.M21, F.m[0][2] = Back.Dx;
    F.m[1][0] = Back.M12, F.m[1][1] = Back.M22, F.m[1][2] = Back.Dy;
    F.m[2][0] = 0, F.m[2][1] = 0, F.m[2][2] = 1;
    pixman_transform T;
    if (!vpixman::pixman_transform_from_pixman_f_transform(&T, &F) ||
        !vpixman::pixman_image_set_transform(I, &T)) {
        vpixman::pixman_image_unref(I);
        return nullptr;
    }
    return I;
}

// The source as a pixman image in target pixel space; null when there is
// nothing to draw (a mapping out of range). Area: the target pixels the
// paint reaches (null: not known).
pixman_image_t* MakeSource(const TGpSource& S, const TGpDrawState& State, double Shift,
                           const TRect* Area = nullptr) {
    if (S.Image) {
        const bool Indexed = S.ImageBits == TGpImageBits::Indexed8;
        if (Indexed && (!S.Palette || S.ImageStride <= 0)) return nullptr;
        const pixman_format_code_t Format = S.ImageBits == TGpImageBits::BGR24    ? PIXMAN_r8g8b8
                                            : S.ImageBits == TGpImageBits::XRGB32 ? PIXMAN_x8r8g8b8
                                            : Indexed                             ? PIXMAN_c8
                                                                                  : PIXMAN_a8r8g8b8;
        // An indexed image is read through its colours, which pixman takes
        // already premultiplied, as the 32-bit pixels are.
        std::unique_ptr<pixman_indexed_t> Colours;
        if (Indexed) {
            try {
                Colours = std::make_unique<pixman_indexed_t>();
            } catch (const std::bad_alloc&) {
                return nullptr;
            }
            Colours->color = 1;
            std::memcpy(Colours->rgba, S.Palette, sizeof Colours->rgba);
        }
        pixman_image_t* I = vpixman::pixman_image_create_bits(
            Format, S.ImageWidth, S.ImageHeight, static_cast<uint32_t*>(const_cast<void*>(S.Image)),
            S.ImageStride > 0 ? S.ImageStride : S.ImageWidth * 4);
        if (!I) return nullptr;
        if (Colours) {
            vpixman::pixman_image_set_indexed(I, Colours.get());
            vpixman::pixman_image_set_destroy_function(
                I, [](pixman_image_t*, void* Data) { delete static_cast<pixman_indexed_t*>(Data); },
                Colours.release());
        }
        vpixman::pixman_image_set_repeat(I, PIXMAN_REPEAT_PAD);
        vpixman::pixman_image_set_filter(I, FilterOf(State.Interpolation), nullptr, 0);
        if (!SetSourceTransform(I, S.ImageToDevice, Shift)) {
            vpixman::pixman_image_unref(I);
            return nullptr;
        }
        return I;
    }
    if (!S.Brush || S.Brush->Kind == TGpBrushKind::Solid) {
        const pixman_color_t C = ColorOf(Premultiplied(S.Brush ? S.Brush->Color : S.Color));
        return vpixman::pixman_image_create_solid_fill(&C);
    }
    const GpBrush& B = *S.Brush;
    const TGpXForm ToDevice = Multiply(B.Transform, S.WorldToDevice);
    pixman_image_t* I = nullptr;
    if (B.Kind == TGpBrushKind::LineGradient) {
        std::vector<pixman_gradient_stop_t> Stops;
        for (const TGpStop& Stop : B.Stops)
            Stops.push_back({pixman_double_to_fixed(Stop.Position), ColorOf(Stop.Color)});
        pixman_point_fixed_t P1{pixman_double_to_fixed(Clamp(B.Point1.X)),
                                pixman_double_to_fixed(Clamp(B.Point1.Y))};
        pixman_point_fixed_t P2{pixman_double_to_fixed(Clamp(B.Point2.X)),
                                pixman_double_to_fixed(Clamp(B.Point2.Y))};
        I = vpixman::pixman_image_create_linear_gradient(&P1, &P2, Stops.data(), int(Stops.size()));
        if (!I) return nullptr;
        vpixman::pixman_image_set_repeat(I, B.Wrap == WrapModeTile    ? PIXMAN_REPEAT_NORMAL
                                            : B.Wrap == WrapModeClamp ? PIXMAN_REPEAT_PAD
                                                                      : PIXMAN_REPEAT_REFLECT);
    } else if (B.Wrap == WrapModeTile && Area && !Area->Empty() && B.TextureWidth > 0 &&
               B.TextureHeight > 0 && B.HasTexture()) {
        return MakeTiledTexture(B, ToDevice, Shift, *Area, FilterOf(State.Interpolation));
    } else {
        I = vpixman::pixman_image_create_bits(PIXMAN_a8r8g8b8, B.TextureWidth, B.TextureHeight,
                                              const_cast<uint32_t*>(B.TexturePixels()),
                                              B.TextureStride() * 4);
        if (!I) return nullptr;
        vpixman::pixman_image_set_repeat(I, B.Wrap == WrapModeTile    ? PIXMAN_REPEAT_NORMAL
                                            : B.Wrap == WrapModeClamp ? PIXMAN_REPEAT_NONE
                                                                      : PIXMAN_REPEAT_REFLECT);
        vpixman::pixman_image_set_filter(I, FilterOf(State.Interpolation), nullptr, 0);
    }
    const bool Origin = B.Kind == TGpBrushKind::Texture && B.Wrap == WrapModeClamp;
    if (!SetSourceTransform(I, ToDevice, Shift, Origin ? B.OriginX : 0, Origin ? B.OriginY : 0)) {
        vpixman::pixman_image_unref(I);
        return nullptr;
    }
    return I;
}

// What to rasterise: a fill of Path, a stroke of it, or everything (Path null).
struct TShape {
    const TDevicePath* Path = nullptr;
    const TGpStroke* Stroke = nullptr;
};

// Clips Cr to the rectangle (L, T) - (R, B) in its device space, as a path:
// cairo keeps it as a box and cuts each filled polygon to it.
void ClipToRectangle(cairo_t* Cr, double L, double T, double R, double B) {
    vcairo::cairo_new_path(Cr);
    vcairo::cairo_move_to(Cr, L, T);
    vcairo::cairo_line_to(Cr, R, T);
    vcairo::cairo_line_to(Cr, R, B);
    vcairo::cairo_line_to(Cr, L, B);
    vcairo::cairo_close_path(Cr);
    vcairo::cairo_clip(Cr);
    Check(Cr);
}

// An A8 surface of W x H and a context drawing on it as every coverage
// here is drawn (the same tolerance, anti-aliased or not); false, with
// nothing left to free, when cairo refuses the surface. The surface lies
// over the caller's zeroed rows (Stride the A8 stride for W) when Data is
// given, else over cairo's own.
bool NewCoverageSurface(int W, int H, bool AntiAlias, cairo_surface_t*& Surface, cairo_t*& Cr,
                        uint8_t* Data = nullptr, int Stride = 0) {
    Surface = Data ? vcairo::cairo_image_surface_create_for_data(Data, CAIRO_FORMAT_A8, W, H,
                                                                 Stride)
                   : vcairo::cairo_image_surface_create(CAIRO_FORMAT_A8, W, H);
    if (vcairo::cairo_surface_status(Surface) != CAIRO_STATUS_SUCCESS) {
        vcairo::cairo_surface_destroy(Surface);
        Surface = nullptr;
        Cr = nullptr;
        return false;
    }
    Cr = vcairo::cairo_create(Surface);
    vcairo::cairo_set_antialias(Cr, AntiAlias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    vcairo::cairo_set_tolerance(Cr, 0.1);
    return true;
}

// The box of target pixels a paint covers whole and alone, when it is one:
// a fill of one axis-aligned rectangle whose edges lie on pixel edges,
// under no clip but such rectangles (and a device clip of one rectangle,
// which the paint's area lies in already). Its coverage would be 255 on
// the box and 0 elsewhere, in either anti-aliasing: the paint needs no
// mask, and a mask of 255 takes the source as it is. A gradient is left
// out: it is laid from its area's first column.
bool WholePixelBox(const TGpDrawState& State, const TShape& Shape, const TGpSource& Source,
                   const TPixels& T, double Shift, TRect& Box) {
    if (!Shape.Path || Shape.Stroke) return false;
    if (Source.Brush && Source.Brush->Kind == TGpBrushKind::LineGradient) return false;
    if (T.Clip && vpixman::pixman_region32_n_rects(const_cast<pixman_region32_t*>(T.Clip)) != 1)
        return false;
    double L, Tp, R, B;
    if (!IsAxisRectangle(*Shape.Path, L, Tp, R, B)) return false;
    auto Whole = [Shift](double V, int& Out) {
        V += Shift;
        if (!(std::fabs(V) < CoordLimit) || V != std::floor(V)) return false;
        Out = int(V);
        return true;
    };
    if (!Whole(L, Box.X0) || !Whole(Tp, Box.Y0) || !Whole(R, Box.X1) || !Whole(B, Box.Y1))
        return false;
    if (State.Clip && !State.Clip->Infinite && State.Clip->Last) {
        const TClipItem& Chain = *State.Clip->Last;
        if (Chain.Shape != nullptr || !Chain.HasRect) return false;
        TRect C;
        if (!Whole(Chain.RL, C.X0) || !Whole(Chain.RT, C.Y0) || !Whole(Chain.RR, C.X1) ||
            !Whole(Chain.RB, C.Y1))
            return false;
        Box.Intersect(C);
    }
    return true;
}

// Renders the coverage of Shape within the clip into an A8 surface whose
// pixel (0, 0) is target pixel (X0, Y0).
cairo_surface_t* RenderMask(const TGpDrawState& State, const TShape& Shape, int X0, int Y0, int W,
                            int H, double Shift, bool ShapesMasked) {
    cairo_surface_t* Surface = nullptr;
    cairo_t* Cr = nullptr;
    if (!NewCoverageSurface(W, H, State.AntiAlias, Surface, Cr)) return nullptr;
    const double Ox = Shift - X0, Oy = Shift - Y0;
    bool Clipped = false;
    if (State.Clip && !State.Clip->Infinite && State.Clip->Last) {
        // The clip's rectangles as their one intersection (cairo keeps
        // rectangular clips as boxes and intersects them alike), then each
        // other item as a path.
        const TClipItem& Chain = *State.Clip->Last;
        if (Chain.HasRect) {
            ClipToRectangle(Cr, Chain.RL + Ox, Chain.RT + Oy, Chain.RR + Ox, Chain.RB + Oy);
            Clipped = true;
        }
        // A deep chain's shapes come as their kept coverage instead.
        std::vector<const TDevicePath*> Shapes;
        if (!ShapesMasked) Shapes = State.Clip->ShapeItems();
        for (const TDevicePath* Item : Shapes) {
            vcairo::cairo_new_path(Cr);
            AppendPath(Cr, *Item, Ox, Oy);
            vcairo::cairo_set_fill_rule(Cr, Item->Fill == FillModeWinding
                                                ? CAIRO_FILL_RULE_WINDING
                                                : CAIRO_FILL_RULE_EVEN_ODD);
            vcairo::cairo_clip(Cr);
            Check(Cr);
            // A shape cairo finds to be one rectangle is a box as well.
            Clipped = true;
        }
    }
    vcairo::cairo_new_path(Cr);
    vcairo::cairo_set_source_rgba(Cr, 0, 0, 0, 1);
    if (!Shape.Path) {
        vcairo::cairo_paint(Cr);
    } else if (Shape.Stroke) {
        StrokeInto(Cr, *Shape.Path, Ox, Oy, *Shape.Stroke, Clipped);
    } else {
        AppendPath(Cr, *Shape.Path, Ox, Oy);
        if (Clipped) ReachPastTheClip(Cr, 0);
        vcairo::cairo_set_fill_rule(Cr, Shape.Path->Fill == FillModeWinding
                                            ? CAIRO_FILL_RULE_WINDING
                                            : CAIRO_FILL_RULE_EVEN_ODD);
        vcairo::cairo_fill(Cr);
    }
    Check(Cr);
    vcairo::cairo_destroy(Cr);
    vcairo::cairo_surface_flush(Surface);
    return Surface;
}

// Zeroes the mask of the device pixels (X0, Y0) … (X0 + W, Y0 + H) outside
// the device's own clip.
void ApplyDeviceClip(const TPixels& T, uint8_t* Mask, int Stride, int X0, int Y0, int W, int H) {
    if (!T.Clip) return;
    X0 -= T.OX, Y0 -= T.OY;
    pixman_region32_t Band, Outside;
    vpixman::pixman_region32_init_rect(&Band, X0, Y0, unsigned(W), unsigned(H));
    vpixman::pixman_region32_init(&Outside);
    vpixman::pixman_region32_subtract(&Outside, &Band, const_cast<pixman_region32_t*>(T.Clip));
    int N = 0;
    const pixman_box32_t* Boxes = vpixman::pixman_region32_rectangles(&Outside, &N);
    for (int I = 0; I < N; ++I)
        for (int Y = Boxes[I].y1; Y < Boxes[I].y2; ++Y)
            std::memset(Mask + size_t(Y - Y0) * size_t(Stride) + (Boxes[I].x1 - X0), 0,
                        size_t(Boxes[I].x2 - Boxes[I].x1));
    vpixman::pixman_region32_fini(&Outside);
    vpixman::pixman_region32_fini(&Band);
}

// Mask pixel (MX, MY) lies under source pixel (X, Y) and target pixel
// (DstX, DstY).
void Composite(pixman_image_t* Src, pixman_image_t* Mask, pixman_image_t* Dst, bool Copy, int X,
               int Y, int DstX, int DstY, int W, int H, int MX = 0, int MY = 0) {
    if (Copy) {
        // Replace within the shape, blend at anti-aliased edges: clear the
        // covered part, then add the source through the same coverage.
        const pixman_color_t White{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
        pixman_image_t* Solid = vpixman::pixman_image_create_solid_fill(&White);
        vpixman::pixman_image_composite32(PIXMAN_OP_OUT_REVERSE, Solid, Mask, Dst, 0, 0, MX, MY,
                                          DstX, DstY, W, H);
        vpixman::pixman_image_unref(Solid);
        vpixman::pixman_image_composite32(PIXMAN_OP_ADD, Src, Mask, Dst, X, Y, MX, MY, DstX, DstY,
                                          W, H);
    } else {
        vpixman::pixman_image_composite32(PIXMAN_OP_OVER, Src, Mask, Dst, X, Y, MX, MY, DstX, DstY,
                                          W, H);
    }
}

// Each of the four bytes of X times A / 255, rounded as pixman rounds it.
inline uint32_t ScaleBytes(uint32_t X, uint32_t A) {
    uint32_t RB = (X & 0xFF00FFu) * A + 0x800080u;
    RB = ((RB + ((RB >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
    uint32_t AG = ((X >> 8) & 0xFF00FFu) * A + 0x800080u;
    AG = (AG + ((AG >> 8) & 0xFF00FFu)) & 0xFF00FF00u;
    return RB | AG;
}

// Whether BlendSolidMask serves a target of Format.
bool BlendsDirectly(pixman_format_code_t Format) {
    return Format == PIXMAN_r8g8b8 || Format == PIXMAN_x8r8g8b8 || Format == PIXMAN_a8r8g8b8;
}

// The blends of one premultiplied colour over the pixels it meets, kept
// for all the masks of one paint (the glyphs of a show, the bands of a
// fill): the blends over the first pixel value met (the paper under a line
// of text) by coverage, and the last one made (a translucent fill over a
// plain area meets the same coverage on the same pixel all along). A
// blend depends on the colour, the pixel and the coverage only, so what
// one mask found serves the next.
class TSolidBlend {
public:
    explicit TSolidBlend(uint32_t Colour) : FColour(Colour) {}
    uint32_t Colour() const { return FColour; }
    // The pixel In under coverage A (no coverage leaves it as it is).
    uint32_t Over(uint32_t In, uint32_t A) {
        if (In == FBase && FKnown[A]) return FOverBase[A];
        return Other(In, A);
    }

private:
    uint32_t Other(uint32_t In, uint32_t A) {
        if (!FHaveBase) FBase = In, FHaveBase = true;
        if (In == FBase) {
            FOverBase[A] = Blend(In, A), FKnown[A] = true;
            return FOverBase[A];
        }
        if (A == 0) return In;
        if (A != FLastA || In != FLastIn) FLastA = A, FLastIn = In, FLastOut = Blend(In, A);
        return FLastOut;
    }
    uint32_t Blend(uint32_t In, uint32_t A) const {
        if (A == 0) return In;
        const uint32_t S = A == 255 ? FColour : ScaleBytes(FColour, A);
        return ScaleBytes(In, 255 - (S >> 24)) + S;
    }
    uint32_t FColour;
    bool FHaveBase = false;
    uint32_t FBase = 0;
    bool FKnown[256] = {};
    uint32_t FOverBase[256];
    uint32_t FLastA = 0, FLastIn = 0, FLastOut = 0;
};

// Lays the colour of Blend through the W x H coverage Mask onto the pixels
// from (X, Y) of T (a format BlendsDirectly serves), by the arithmetic of
// pixman's OVER of a solid colour through an a8 mask: the same bytes,
// without making a pixman image of each glyph's mask, which costs a small
// glyph more than its blending. pixman holds each byte of the sum at 255;
// a premultiplied colour never reaches past it (each of its channels is at
// most its alpha A, the target's share at most 255 - A), so the bytes are
// added as one number.
template <bool Packed>
void BlendSolidRows(uint8_t* Bits, int Stride, TSolidBlend& Blend, const uint8_t* Mask,
                    int MaskStride, int X, int Y, int W, int H) {
    constexpr size_t Bpp = Packed ? 3 : 4;
    const uint32_t Colour = Blend.Colour();
    auto Lay = [&Blend](uint8_t* D, uint32_t A) {
        uint32_t In;
        if constexpr (Packed)
            In = uint32_t(D[0]) | uint32_t(D[1]) << 8 | uint32_t(D[2]) << 16;
        else
            std::memcpy(&In, D, 4);
        const uint32_t Out = Blend.Over(In, A);
        if constexpr (Packed) {
            D[0] = uint8_t(Out), D[1] = uint8_t(Out >> 8), D[2] = uint8_t(Out >> 16);
        } else {
            std::memcpy(D, &Out, 4);
        }
    };
    // Eight pixels at a time: eight without coverage are skipped, eight of
    // whole coverage under an opaque colour (the inside of a filled area)
    // are copied, any others blended one by one, each pixel the same steps
    // whatever its coverage: a glyph's coverage changes from pixel to
    // pixel, and a branch on it costs more than the step it saves.
    const bool Opaque = (Colour >> 24) == 255;
    constexpr int Group = 8;
    uint8_t Run[Group * Bpp];
    if (Opaque)
        for (int K = 0; K < Group; ++K) std::memcpy(Run + size_t(K) * Bpp, &Colour, Bpp);
    for (int Row = 0; Row < H; ++Row) {
        const uint8_t* M = Mask + size_t(Row) * size_t(MaskStride);
        uint8_t* D = Bits + size_t(Y + Row) * size_t(Stride) + size_t(X) * Bpp;
        int Col = 0;
        for (; Col + Group <= W; Col += Group, D += sizeof Run) {
            uint64_t Eight;
            std::memcpy(&Eight, M + Col, 8);
            if (Eight == 0) continue;
            if (Opaque && Eight == ~uint64_t(0)) {
                std::memcpy(D, Run, sizeof Run);
                continue;
            }
            for (int K = 0; K < Group; ++K) Lay(D + size_t(K) * Bpp, M[Col + K]);
        }
        for (; Col < W; ++Col, D += Bpp) Lay(D, M[Col]);
    }
}

void BlendSolidMask(const TPixels& T, TSolidBlend& Blend, const uint8_t* Mask, int MaskStride,
                    int X, int Y, int W, int H) {
    if (Blend.Colour() == 0) return;
    if (T.Format == PIXMAN_r8g8b8)
        BlendSolidRows<true>(T.Bits, T.Stride, Blend, Mask, MaskStride, X, Y, W, H);
    else
        BlendSolidRows<false>(T.Bits, T.Stride, Blend, Mask, MaskStride, X, Y, W, H);
}

// The pixels of a target that the coverage of clip item I can reach: its
// chain's bounds grown as a paint grows them, within the target's device
// pixels Target.
TRect MaskArea(const TClipItem& I, double Shift, const TRect& Target) {
    if (I.Void) return {};
    const double Pad = Shift + 1;
    auto Cut = [](double V) { return int(std::clamp(V, -CoordLimit, CoordLimit)); };
    TRect A{Cut(std::floor(I.L - Pad)), Cut(std::floor(I.T - Pad)), Cut(std::ceil(I.R + Pad)),
            Cut(std::ceil(I.B + Pad))};
    A.Intersect(Target);
    if (A.Empty()) return {};
    return A;
}

// Makes the coverage of the chain's shapes up to Item: that of From (the
// mask of a shape before it; null: full coverage) clipped by Apply, the
// shapes after From up to Item, first added first. Null when the mask
// would be too large to keep.
TClipMask* BuildClipMask(TClipMasks& Masks, const TClipItem& Item, const TClipMask* From,
                         const std::vector<const TClipItem*>& Apply, bool AntiAlias, double Shift,
                         const TRect& Target) {
    const TRect A = MaskArea(Item, Shift, Target);
    TClipMask M;
    M.Item = Item.shared_from_this();
    M.AntiAlias = AntiAlias, M.Shift = Shift;
    M.TargetX0 = Target.X0, M.TargetY0 = Target.Y0;
    M.TargetWidth = Target.X1 - Target.X0, M.TargetHeight = Target.Y1 - Target.Y0;
    M.X0 = A.X0, M.Y0 = A.Y0, M.Width = A.X1 - A.X0, M.Height = A.Y1 - A.Y0;
    if (M.Width > 0 && M.Height > 0) {
        M.Stride = vcairo::cairo_format_stride_for_width(CAIRO_FORMAT_A8, M.Width);
        const int64_t Bytes = int64_t(M.Stride) * M.Height;
        if (M.Stride <= 0 || Bytes > TClipMasks::MaxBytes / 2) return nullptr;
        try {
            M.Bits.assign(size_t(Bytes), 0);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        cairo_surface_t* Surface = vcairo::cairo_image_surface_create_for_data(
            M.Bits.data(), CAIRO_FORMAT_A8, M.Width, M.Height, M.Stride);
        cairo_t* Cr = vcairo::cairo_create(Surface);
        // Clipped as RenderMask clips a paint.
        vcairo::cairo_set_antialias(Cr, AntiAlias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
        vcairo::cairo_set_tolerance(Cr, 0.1);
        const double Ox = Shift - M.X0, Oy = Shift - M.Y0;
        for (const TClipItem* I : Apply) {
            vcairo::cairo_new_path(Cr);
            AppendPath(Cr, *I->Path, Ox, Oy);
            vcairo::cairo_set_fill_rule(Cr, I->Path->Fill == FillModeWinding
                                                ? CAIRO_FILL_RULE_WINDING
                                                : CAIRO_FILL_RULE_EVEN_ODD);
            vcairo::cairo_clip(Cr);
            Check(Cr);
        }
        vcairo::cairo_new_path(Cr);
        cairo_surface_t* Before = nullptr;
        if (From && From->Width > 0 && From->Height > 0) {
            Before = vcairo::cairo_image_surface_create_for_data(
                const_cast<uint8_t*>(From->Bits.data()), CAIRO_FORMAT_A8, From->Width, From->Height,
                From->Stride);
            vcairo::cairo_set_source_surface(Cr, Before, From->X0 - M.X0, From->Y0 - M.Y0);
        } else if (!From) {
            vcairo::cairo_set_source_rgba(Cr, 0, 0, 0, 1);
        }
        // An empty mask before leaves nothing to paint.
        if (Before || !From) vcairo::cairo_paint(Cr);
        Check(Cr);
        vcairo::cairo_destroy(Cr);
        vcairo::cairo_surface_flush(Surface);
        vcairo::cairo_surface_destroy(Surface);
        if (Before) vcairo::cairo_surface_destroy(Before);
    }
    // Room for the new mask: the least recently used go first.
    int64_t Total = int64_t(M.Bits.size());
    for (const TClipMask& E : Masks.Entries) Total += int64_t(E.Bits.size());
    while (!Masks.Entries.empty() &&
           (Masks.Entries.size() >= TClipMasks::MaxEntries || Total > TClipMasks::MaxBytes)) {
        auto Oldest = std::min_element(
            Masks.Entries.begin(), Masks.Entries.end(),
            [](const TClipMask& A, const TClipMask& B) { return A.Used < B.Used; });
        Total -= int64_t(Oldest->Bits.size());
        Masks.Entries.erase(Oldest);
    }
    M.Used = ++Masks.Tick;
    Masks.Entries.push_back(std::move(M));
    return &Masks.Entries.back();
}

// The kept coverage of the chain's shapes up to Shape, made from the nearest
// shape before it that has one. When more than one shape lies between,
// the mask of the shape just before Shape is made and kept first: clips
// made and dropped again under one parent (q … W n … Q) each start from
// the parent's. Null when a mask cannot be kept; the paint then clips by
// the paths.
const TClipMask* ChainMask(TClipMasks& Masks, const TClipItem& Shape, bool AntiAlias, double Shift,
                           const TRect& Target) {
    auto Find = [&](const TClipItem* I) -> TClipMask* {
        for (TClipMask& E : Masks.Entries)
            if (E.Item.get() == I && E.AntiAlias == AntiAlias && E.Shift == Shift &&
                E.TargetX0 == Target.X0 && E.TargetY0 == Target.Y0 &&
                E.TargetWidth == Target.X1 - Target.X0 && E.TargetHeight == Target.Y1 - Target.Y0)
                return &E;
        return nullptr;
    };
    if (TClipMask* E = Find(&Shape)) {
        E->Used = ++Masks.Tick;
        return E;
    }
    // Shape and the shapes before it that have no mask, last first.
    std::vector<const TClipItem*> Pending{&Shape};
    const TClipMask* From = nullptr;
    for (const TClipItem* I = Shape.PrevShape(); I; I = I->PrevShape()) {
        if ((From = Find(I))) break;
        Pending.push_back(I);
    }
    if (Pending.size() > 1) {
        std::vector<const TClipItem*> Apply(Pending.rbegin(), Pending.rend() - 1);
        From = BuildClipMask(Masks, *Pending[1], From, Apply, AntiAlias, Shift, Target);
        if (!From) return nullptr;
    }
    return BuildClipMask(Masks, Shape, From, {&Shape}, AntiAlias, Shift, Target);
}

TGPStatus RasterPaint(TPixels& T, const TGpDrawState& State, const TShape& Shape,
                      const TGpSource& Source, bool Copy) {
    if (T.Width <= 0 || T.Height <= 0) return gsOk;
    if (State.Clip && State.Clip->Empty) return gsOk;
    const double Shift = State.HalfPixelCentres ? 0.0 : 0.5;
    TRect Area = T.Plane();
    if (T.Clip) {
        const pixman_box32_t* E =
            vpixman::pixman_region32_extents(const_cast<pixman_region32_t*>(T.Clip));
        Area.Intersect(TRect{E->x1, E->y1, E->x2, E->y2}.Moved(T.OX, T.OY));
    }
    if (State.Clip && !State.Clip->Infinite && State.Clip->Last) {
        // The chain's bounds are the intersection of its items' bounds:
        // the whole-pixel rounding of each item's gives the same area.
        const TClipItem& Chain = *State.Clip->Last;
        if (Chain.Void) return gsOk;
        // Rectangles that do not overlap leave nothing to paint.
        if (Chain.HasRect && !(Chain.RR > Chain.RL && Chain.RB > Chain.RT)) return gsOk;
        const double Pad = Shift + 1;
        auto Cut = [](double V) { return int(std::clamp(V, -CoordLimit, CoordLimit)); };
        Area.Intersect({Cut(std::floor(Chain.L - Pad)), Cut(std::floor(Chain.T - Pad)),
                        Cut(std::ceil(Chain.R + Pad)), Cut(std::ceil(Chain.B + Pad))});
    }
    if (Shape.Path) {
        double Pad = Shift + 1;
        // A stroke's reach past its path in widths: at most half of one
        // times the miter limit; without miters, and with caps that reach
        // no further than a square one (half a width times the square root
        // of 2), one width is more than it reaches.
        double Widths = 0, Close = 0;
        if (Shape.Stroke) {
            const GpPen& Pen = *Shape.Stroke->Pen;
            const TGpXForm& L = Shape.Stroke->PenToDevice;
            const double Norm =
                std::fabs(L.M11) + std::fabs(L.M12) + std::fabs(L.M21) + std::fabs(L.M22);
            const double Width = std::max(1.0, Pen.Width * Norm);
            Widths = std::min(CoordLimit, Width * std::max(2.0, Pen.MiterLimit));
            const bool Plain = (Pen.Join == LineJoinRound || Pen.Join == LineJoinBevel) &&
                               Pen.StartCap <= LineCapTriangle && Pen.EndCap <= LineCapTriangle &&
                               !Source.Image &&
                               (!Source.Brush || Source.Brush->Kind == TGpBrushKind::Solid);
            // The width the stroke is drawn with: never under one device
            // pixel, as StrokeInto widens it.
            const TGpXForm Linear = L.Linear();
            const double Det = std::fabs(Linear.Det());
            if (Plain && Linear.Finite() && Det > 1e-12 && std::isfinite(Det)) {
                const double Scale = std::sqrt(Det);
                const double Drawn = Pen.Width * Scale >= 1 ? Pen.Width : 1 / Scale;
                Close = std::min(CoordLimit, std::max(1.0, Drawn * Norm));
            }
            Pad += Widths + 2;
        }
        TRect Reach = Area;
        Reach.Intersect(BoundsOf(Shape.Path->XY, Pad));
        // A stroke drawn in one band on the area the miter bound gives is
        // drawn on the closer one: its coverage there is the same (the
        // mask moves by whole pixels) and it had none beyond. Where the
        // area takes several bands, their cuts would move: kept as it is.
        if (Close > 0 && Close < Widths && !Reach.Empty()) {
            const int64_t Rows = Reach.Y1 - Reach.Y0;
            const int64_t RowWidth =
                T.Bits != nullptr ? Reach.X1 - Reach.X0 : T.Plane().X1 - T.Plane().X0;
            if (Rows <= BandPixels / std::max<int64_t>(1, RowWidth)) {
                Reach = Area;
                Reach.Intersect(BoundsOf(Shape.Path->XY, Shift + 1 + Close + 2));
            }
        }
        Area = Reach;
    }
    if (Area.Empty()) return gsOk;
    if (TRect Out = Area; Out.Intersect(T.Bounds()), Out.Empty()) return gsOk;

    // An image read in place from the target's own pixels (a bitmap drawn
    // onto itself) is read from a copy made first.
    TGpSource Own;
    std::vector<uint32_t> OwnPixels;
    const TGpSource* S = &Source;
    if (Source.Image && T.Bits && Source.ImageWidth > 0 && Source.ImageHeight > 0) {
        const int SStride = Source.ImageStride > 0 ? Source.ImageStride : Source.ImageWidth * 4;
        const auto* SB = static_cast<const uint8_t*>(Source.Image);
        const uint8_t* SEnd = SB + size_t(SStride) * size_t(Source.ImageHeight);
        const uint8_t* TEnd = T.Bits + size_t(T.Stride) * size_t(T.Height);
        if (SB < TEnd && T.Bits < SEnd) {
            try {
                OwnPixels.resize(size_t(Source.ImageWidth) * size_t(Source.ImageHeight));
            } catch (const std::bad_alloc&) {
                return gsOutOfMemory;
            }
            for (int Y = 0; Y < Source.ImageHeight; ++Y) {
                const uint8_t* R = SB + size_t(SStride) * size_t(Y);
                uint32_t* O = OwnPixels.data() + size_t(Y) * size_t(Source.ImageWidth);
                for (int X = 0; X < Source.ImageWidth; ++X) {
                    if (Source.ImageBits == TGpImageBits::Indexed8)
                        O[X] = Source.Palette ? Source.Palette[R[X]] : 0;
                    else if (Source.ImageBits == TGpImageBits::BGR24)
                        O[X] = 0xFF000000u | (uint32_t(R[3 * X + 2]) << 16) |
                               (uint32_t(R[3 * X + 1]) << 8) | R[3 * X];
                    else
                        std::memcpy(&O[X], R + 4 * X, 4);
                    if (Source.ImageBits == TGpImageBits::XRGB32) O[X] |= 0xFF000000u;
                }
            }
            Own = Source;
            Own.Image = OwnPixels.data();
            Own.ImageStride = 0;
            Own.ImageBits = TGpImageBits::PARGB32;
            S = &Own;
        }
    }
    // Under a deep chain of shapes, or shapes of long paths, the paint
    // takes their kept coverage.
    const TClipMask* ClipMask = nullptr;
    if (State.Masks && State.Clip && !State.Clip->Infinite && State.Clip->Last &&
        State.Clip->Last->Shape &&
        (State.Clip->Last->ShapeCount >= TClipMasks::MinShapes ||
         State.Clip->Last->ShapePoints >= TClipMasks::MinShapePoints)) {
        ClipMask =
            ChainMask(*State.Masks, *State.Clip->Last->Shape, State.AntiAlias, Shift, T.Plane());
        if (ClipMask) {
            Area.Intersect({ClipMask->X0, ClipMask->Y0, ClipMask->X0 + ClipMask->Width,
                            ClipMask->Y0 + ClipMask->Height});
            if (Area.Empty()) return gsOk;
        }
    }
    // A solid colour laid over 24- or 32-bit pixels is blended here: no
    // pixman image of the source or the target is made for it.
    const bool Blend = T.Bits != nullptr && !Copy && BlendsDirectly(T.Format) && !S->Image &&
                       (!S->Brush || S->Brush->Kind == TGpBrushKind::Solid);
    TImageRef Src;
    if (!Blend) {
        Src.P = MakeSource(*S, State, Shift, &Area);
        if (!Src.P) return gsOk;
    }
    TImageRef Kept;
    if (ClipMask) {
        Kept.P = vpixman::pixman_image_create_bits(
            PIXMAN_a8, ClipMask->Width, ClipMask->Height,
            reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(ClipMask->Bits.data())),
            ClipMask->Stride);
        if (!Kept.P) return gsOutOfMemory;
    }

    // The pixels written: the window's part of the area (of the box, when
    // the paint covers one whole).
    TRect Out = Area;
    Out.Intersect(T.Bounds());
    TRect Box;
    const bool Boxed = !Kept.P && WholePixelBox(State, Shape, *S, T, Shift, Box);
    if (Boxed) Out.Intersect(Box);
    if (Out.Empty()) return gsOk;
    // The coverage of a box's pixels: one row of 255, read for every row.
    std::vector<uint8_t> Full;
    if (Boxed) Full.assign(size_t(Out.X1 - Out.X0), 255);
    const int W = Area.X1 - Area.X0;
    const bool Direct = T.Bits != nullptr;
    const int64_t RowWidth = Direct ? W : T.Plane().X1 - T.Plane().X0;
    const int BandH =
        int(std::clamp<int64_t>(BandPixels / std::max<int64_t>(1, RowWidth), 1, Area.Y1 - Area.Y0));
    TImageRef Dst;
    std::vector<uint32_t> Rows;
    // The copy of a band's window that every pixel of it is copied into
    // before it is read need not be cleared first (a page-wide band of an
    // image or texture fill cleared megabytes for nothing).
    std::unique_ptr<uint32_t[]> Uncleared;
    uint32_t* RowsData = nullptr;
    // pixman has few fast paths onto 24-bit pixels: a sampled source (an
    // image, a texture or a gradient) is laid onto a 32-bit copy of the
    // band's pixels, which go back afterwards. The pixels come out the same.
    // pixman steps a gradient along each row from the row's first pixel:
    // a window that starts within the area's rows is laid the same way,
    // on a copy of the whole rows, so its pixels come out as on the plane.
    const bool Spread = Direct && Out.X0 != Area.X0 && S->Brush &&
                        S->Brush->Kind == TGpBrushKind::LineGradient;
    const bool Widen = (Direct && T.Format == PIXMAN_r8g8b8 &&
                        (S->Image || (S->Brush && S->Brush->Kind != TGpBrushKind::Solid))) ||
                       Spread;
    // The columns laid on a copy.
    const int SX0 = Spread ? Area.X0 : Out.X0, SW = Spread ? W : Out.X1 - Out.X0;
    TSolidBlend Solid(Premultiplied(S->Brush ? S->Brush->Color : S->Color));
    // Rows of a band laid on the copy at a time.
    const int WidenH = int(std::clamp<int64_t>(WidenPixels / std::max(1, SW), 1, BandH));
    if (Widen) {
        try {
            // Without Spread the window is the copy's whole width.
            if (Spread)
                Rows.resize(size_t(W) * size_t(WidenH));
            else
                Uncleared.reset(new uint32_t[size_t(W) * size_t(WidenH)]);
        } catch (const std::bad_alloc&) {
            return gsOutOfMemory;
        }
    }
    if (Direct) {
        if (!Blend) {
            Dst.P = vpixman::pixman_image_create_bits(T.Format, T.Width, T.Height,
                                                      reinterpret_cast<uint32_t*>(T.Bits), T.Stride);
            if (!Dst.P) return gsOutOfMemory;
        }
    } else {
        try {
            Rows.resize(size_t(T.Width) * size_t(BandH));
        } catch (const std::bad_alloc&) {
            return gsOutOfMemory;
        }
    }
    RowsData = Uncleared ? Uncleared.get() : Rows.data();
    for (int Y0 = Area.Y0; Y0 < Area.Y1; Y0 += BandH) {
        const int H = std::min(BandH, Area.Y1 - Y0);
        // The band's rows within the window, and the mask pixel of the
        // first one written.
        const int RY0 = std::max(Y0, Out.Y0), RY1 = std::min(Y0 + H, Out.Y1);
        if (RY1 <= RY0) continue;
        const int OW = Out.X1 - Out.X0, RH = RY1 - RY0;
        int MX = Out.X0 - Area.X0, MY = RY0 - Y0;
        cairo_surface_t* Surface = nullptr;
        pixman_image_t* Mask = nullptr;
        uint8_t* MaskBits = Full.data();
        int MaskStride = 0;
        if (Boxed) {
            MX = MY = 0;
        } else {
            Surface = RenderMask(State, Shape, Area.X0, Y0, W, H, Shift, Kept.P != nullptr);
            if (!Surface) return gsOutOfMemory;
            MaskBits = vcairo::cairo_image_surface_get_data(Surface);
            MaskStride = vcairo::cairo_image_surface_get_stride(Surface);
            ApplyDeviceClip(T, MaskBits, MaskStride, Area.X0, Y0, W, H);
            Mask = vpixman::pixman_image_create_bits(
                PIXMAN_a8, W, H, reinterpret_cast<uint32_t*>(MaskBits), MaskStride);
            if (!Mask) {
                vcairo::cairo_surface_destroy(Surface);
                return gsOutOfMemory;
            }
        }
        if (Kept.P)
            vpixman::pixman_image_composite32(PIXMAN_OP_IN, Kept.P, nullptr, Mask,
                                              Area.X0 - ClipMask->X0, Y0 - ClipMask->Y0, 0, 0, 0, 0,
                                              W, H);
        for (int WY0 = 0; Widen && WY0 < RH; WY0 += WidenH) {
            // The window's pixels of the rows, at their columns of the copy
            // (the rest of it stays as it is: only the window goes back).
            const int Bpp = T.Format == PIXMAN_r8g8b8 ? 3 : 4;
            const size_t At = size_t(Out.X0 - SX0);
            const int WH = std::min(WidenH, RH - WY0), WRY0 = RY0 + WY0;
            for (int Y = 0; Y < WH; ++Y) {
                const uint8_t* In = T.Bits + size_t(WRY0 - T.OY + Y) * size_t(T.Stride) +
                                    size_t(Out.X0 - T.OX) * size_t(Bpp);
                uint32_t* Row = RowsData + size_t(Y) * size_t(SW) + At;
                for (int X = 0; X < OW; ++X, In += Bpp) {
                    if (Bpp == 4) {
                        std::memcpy(&Row[X], In, 4);
                        if (T.Format == PIXMAN_x8r8g8b8) Row[X] |= 0xFF000000u;
                    } else {
                        Row[X] = 0xFF000000u | uint32_t(In[0]) | uint32_t(In[1]) << 8 |
                                 uint32_t(In[2]) << 16;
                    }
                }
            }
            pixman_image_t* Band =
                vpixman::pixman_image_create_bits(PIXMAN_a8r8g8b8, SW, WH, RowsData, SW * 4);
            if (Band) {
                Composite(Src.P, Mask, Band, Copy, SX0, WRY0, 0, 0, SW, WH, SX0 - Area.X0,
                          MY + WY0);
                vpixman::pixman_image_unref(Band);
            }
            for (int Y = 0; Y < WH; ++Y) {
                uint8_t* Row = T.Bits + size_t(WRY0 - T.OY + Y) * size_t(T.Stride) +
                               size_t(Out.X0 - T.OX) * size_t(Bpp);
                const uint32_t* In = RowsData + size_t(Y) * size_t(SW) + At;
                for (int X = 0; X < OW; ++X, Row += Bpp) {
                    if (Bpp == 4) {
                        std::memcpy(Row, &In[X], 4);
                        continue;
                    }
                    Row[0] = uint8_t(In[X]);
                    Row[1] = uint8_t(In[X] >> 8);
                    Row[2] = uint8_t(In[X] >> 16);
                }
            }
        }
        if (Widen) {
            // Laid above, a slice of rows at a time.
        } else if (Blend) {
            BlendSolidMask(T, Solid, MaskBits + size_t(MY) * size_t(MaskStride) + size_t(MX),
                           MaskStride, Out.X0 - T.OX, RY0 - T.OY, OW, RH);
        } else if (Direct) {
            Composite(Src.P, Mask, Dst.P, Copy, Out.X0, RY0, Out.X0 - T.OX, RY0 - T.OY, OW, RH, MX,
                      MY);
        } else {
            const int Row0 = RY0 - T.OY;
            for (int Y = 0; Y < RH; ++Y)
                T.Read(Row0 + Y, RowsData + size_t(Y) * size_t(T.Width));
            pixman_image_t* Band = vpixman::pixman_image_create_bits(PIXMAN_a8r8g8b8, T.Width, RH,
                                                                     RowsData, T.Width * 4);
            if (Band) {
                Composite(Src.P, Mask, Band, Copy, Out.X0, RY0, Out.X0 - T.OX, 0, OW, RH, MX, MY);
                vpixman::pixman_image_unref(Band);
            }
            for (int Y = 0; Y < RH; ++Y)
                T.Write(Row0 + Y, RowsData + size_t(Y) * size_t(T.Width));
        }
        if (Mask) vpixman::pixman_image_unref(Mask);
        if (Surface) vcairo::cairo_surface_destroy(Surface);
    }
    return gsOk;
}

// The coverage a fill under a clip rectangle takes of the pixels the
// rectangle's edges cut: a fill cuts its polygon to the rectangle, so where
// the filled shape covers a pixel whole it gets the rectangle's own
// coverage there. The rectangle crosses every pixel of one edge at the same
// place, so the coverage of an edge's pixels is the same all along it: it
// is rasterised once, on a window of at most 3 x 3 pixels that holds the
// first and the last column and row the rectangle reaches and one between,
// each edge at its own place in its pixel, by the same clip and fill a
// paint makes.
struct TClipEdges {
    TRect Reach;        // the pixels the rectangle reaches, within the target
    int C0 = 0, C1 = 0;  // the first and last column it reaches (maybe outside)
    int R0 = 0, R1 = 0;  // the first and last row
    uint8_t Cover[3][3] = {};  // by row and column kind: first, between, last

    int Col(int X) const { return X == C1 ? std::min(C1 - C0, 2) : std::min(X - C0, 1); }
    int Row(int Y) const { return Y == R1 ? std::min(R1 - R0, 2) : std::min(Y - R0, 1); }
    // Whether every pixel of A (within Reach) is covered whole.
    bool Whole(const TRect& A) const {
        for (int R = Row(A.Y0); R <= Row(A.Y1 - 1); ++R)
            for (int C = Col(A.X0); C <= Col(A.X1 - 1); ++C)
                if (Cover[R][C] != 255) return false;
        return true;
    }
    // Multiplies the pixels of Mask (target pixel (X0, Y0) first, all within
    // Reach) by the coverage, rounded as pixman's IN rounds.
    void Apply(uint8_t* Mask, int Stride, int X0, int Y0, int W, int H) const {
        auto Times = [](uint8_t& V, unsigned C) {
            const unsigned P = unsigned(V) * C + 128;
            V = uint8_t((P + (P >> 8)) >> 8);
        };
        for (int Y = 0; Y < H; ++Y) {
            uint8_t* Line = Mask + size_t(Y) * size_t(Stride);
            const uint8_t* Cov = Cover[Row(Y0 + Y)];
            if (Cov[1] == 255) {
                // A row the rectangle spans whole but for its first and
                // last columns.
                for (int X : {C0, C1})
                    if (X >= X0 && X < X0 + W && Cov[Col(X)] != 255)
                        Times(Line[X - X0], Cov[Col(X)]);
                continue;
            }
            for (int X = 0; X < W; ++X) Times(Line[X], Cov[Col(X0 + X)]);
        }
    }
};

// The edges of Chain's clip rectangle on a target holding the device pixels
// Target; false when they are not finite or cannot be rasterised.
bool MakeClipEdges(const TClipItem& Chain, bool AntiAlias, double Shift, const TRect& Target,
                   TClipEdges& Out) {
    Out = TClipEdges{};
    if (!std::isfinite(Chain.RL) || !std::isfinite(Chain.RT) || !std::isfinite(Chain.RR) ||
        !std::isfinite(Chain.RB))
        return false;
    // Pixel space. An edge outside the target cuts none of its pixels: it is
    // moved to just outside, where cairo's fixed point holds it.
    double PL = Chain.RL + Shift, PT = Chain.RT + Shift;
    double PR = Chain.RR + Shift, PB = Chain.RB + Shift;
    const bool CutL = PL > Target.X0 - 1, CutT = PT > Target.Y0 - 1;
    const bool CutR = PR < Target.X1 + 1, CutB = PB < Target.Y1 + 1;
    if (!CutL) PL = Target.X0 - 1;
    if (!CutT) PT = Target.Y0 - 1;
    if (!CutR) PR = Target.X1 + 1;
    if (!CutB) PB = Target.Y1 + 1;
    if (!(PR > PL && PB > PT)) return true;  // reaches no pixel
    Out.C0 = int(std::floor(PL)), Out.C1 = int(std::ceil(PR)) - 1;
    Out.R0 = int(std::floor(PT)), Out.R1 = int(std::ceil(PB)) - 1;
    Out.Reach = {Out.C0, Out.R0, Out.C1 + 1, Out.R1 + 1};
    Out.Reach.Intersect(Target);
    if (Out.Reach.Empty()) return true;
    // Window column 0 is column C0 and its last column C1 (row alike): each
    // edge lands where a paint whose area starts at its column puts it.
    const int WW = std::min(Out.C1 - Out.C0, 2) + 1, WH = std::min(Out.R1 - Out.R0, 2) + 1;
    const int LastX = Out.C1 - (WW - 1), LastY = Out.R1 - (WH - 1);
    const double L = CutL ? Chain.RL + (Shift - Out.C0) : PL - Out.C0;
    const double T = CutT ? Chain.RT + (Shift - Out.R0) : PT - Out.R0;
    const double R = CutR ? Chain.RR + (Shift - LastX) : PR - LastX;
    const double B = CutB ? Chain.RB + (Shift - LastY) : PB - LastY;
    cairo_surface_t* Surface = nullptr;
    cairo_t* Cr = nullptr;
    if (!NewCoverageSurface(WW, WH, AntiAlias, Surface, Cr)) return false;
    ClipToRectangle(Cr, L, T, R, B);
    // A shape over the whole window that is no rectangle, so that it is
    // filled as a glyph's outline is: its polygon cut to the clip's box.
    vcairo::cairo_new_path(Cr);
    vcairo::cairo_move_to(Cr, -4, -4);
    vcairo::cairo_line_to(Cr, 16, -4);
    vcairo::cairo_line_to(Cr, -4, 16);
    vcairo::cairo_close_path(Cr);
    vcairo::cairo_set_source_rgba(Cr, 0, 0, 0, 1);
    vcairo::cairo_fill(Cr);
    const bool Done = vcairo::cairo_status(Cr) == CAIRO_STATUS_SUCCESS;
    Check(Cr);
    vcairo::cairo_destroy(Cr);
    vcairo::cairo_surface_flush(Surface);
    const uint8_t* Bits = vcairo::cairo_image_surface_get_data(Surface);
    const int Stride = vcairo::cairo_image_surface_get_stride(Surface);
    for (int Y = 0; Y < WH; ++Y)
        for (int X = 0; X < WW; ++X) Out.Cover[Y][X] = Bits[size_t(Y) * size_t(Stride) + size_t(X)];
    vcairo::cairo_surface_destroy(Surface);
    return Done;
}

// The clip's shapes as laying a mask meets them. Where no shape's outline
// comes near a mask's pixels, each pixel lies wholly inside or wholly
// outside every shape, and a fill under the clip gives it the coverage of
// no clip or of none: the mask is laid as it is, or not at all. A mask that
// an outline crosses is left to its caller, to be filled as a path.
class TClipShapes {
public:
    // Most segments of all shapes taken together: past that, testing every
    // mask against them would cost more than the fills it saves.
    static constexpr size_t MaxSegments = 4096;

    // False when the shapes are too many or too large, or not finite.
    bool Make(const std::vector<const TDevicePath*>& Items) {
        for (const TDevicePath* P : Items) {
            TShape S;
            S.Begin = FSegs.size();
            S.Winding = P->Fill == FillModeWinding;
            const size_t N = std::min(P->Types.size(), P->XY.size() / 2);
            for (double V : P->XY)
                if (!std::isfinite(V) || std::fabs(V) > CoordLimit / 2) return false;
            // As AppendPath hands the outline to cairo, every figure closed;
            // a figure goes on from where the one closed before it began.
            if (N > 0 && (P->Types[0] & PathPointTypePathTypeMask) != PathPointTypeStart)
                return false;
            double SX = 0, SY = 0, X = 0, Y = 0;
            auto Close = [&] {
                if (X != SX || Y != SY)
                    Add(X, Y, SX, SY, std::min(X, SX), std::min(Y, SY), std::max(X, SX),
                        std::max(Y, SY));
                X = SX, Y = SY;
            };
            for (size_t I = 0; I < N; ++I) {
                const uint8_t Kind = P->Types[I] & PathPointTypePathTypeMask;
                const double PX = P->XY[2 * I], PY = P->XY[2 * I + 1];
                if (Kind == PathPointTypeStart) {
                    Close();
                    SX = X = PX, SY = Y = PY;
                } else if (Kind == PathPointTypeBezier && I + 2 < N) {
                    // The chord stands for the curve, which stays within its
                    // control points' bounds.
                    const double EX = P->XY[2 * I + 4], EY = P->XY[2 * I + 5];
                    Add(X, Y, EX, EY, std::min({X, PX, P->XY[2 * I + 2], EX}),
                        std::min({Y, PY, P->XY[2 * I + 3], EY}),
                        std::max({X, PX, P->XY[2 * I + 2], EX}),
                        std::max({Y, PY, P->XY[2 * I + 3], EY}), true);
                    X = EX, Y = EY;
                    I += 2;
                } else {
                    Add(X, Y, PX, PY, std::min(X, PX), std::min(Y, PY), std::max(X, PX),
                        std::max(Y, PY));
                    X = PX, Y = PY;
                }
                if (P->Types[I] & PathPointTypeCloseSubpath) Close();
                if (FSegs.size() > MaxSegments) return false;
            }
            Close();
            S.End = FSegs.size();
            S.L = S.T = INFINITY, S.R = S.B = -INFINITY;
            for (size_t K = S.Begin; K < S.End; ++K) {
                S.L = std::min(S.L, FSegs[K].L), S.T = std::min(S.T, FSegs[K].T);
                S.R = std::max(S.R, FSegs[K].R), S.B = std::max(S.B, FSegs[K].B);
            }
            FShapes.push_back(S);
        }
        return true;
    }

    enum class TWhere { Inside, Outside, Crossed };

    // Where the device rectangle (L, T) - (R, B) lies.
    TWhere Locate(double L, double T, double R, double B) const {
        // A little wider: cairo rounds the outline to its fixed point.
        constexpr double Margin = 1.0 / 64;
        L -= Margin, T -= Margin, R += Margin, B += Margin;
        auto Meets = [&](double SL, double ST, double SR, double SB) {
            return SL <= R && SR >= L && ST <= B && SB >= T;
        };
        for (const TShape& S : FShapes)
            if (S.End == S.Begin || !Meets(S.L, S.T, S.R, S.B)) return TWhere::Outside;
        for (const TSeg& G : FSegs) {
            if (!Meets(G.L, G.T, G.R, G.B)) continue;
            if (G.Curve) return TWhere::Crossed;
            // A line meets the rectangle unless all four corners lie on one
            // side of it.
            int Above = 0, Below = 0;
            for (int K = 0; K < 4; ++K) {
                const double CX = K & 1 ? R : L, CY = K & 2 ? B : T;
                const double Side = (G.X1 - G.X0) * (CY - G.Y0) - (CX - G.X0) * (G.Y1 - G.Y0);
                Above += Side > 0, Below += Side < 0;
            }
            if (Above < 4 && Below < 4) return TWhere::Crossed;
        }
        // No outline within: the centre tells for the whole rectangle.
        const double CX = (L + R) / 2, CY = (T + B) / 2;
        for (const TShape& S : FShapes) {
            int Winding = 0;
            for (size_t K = S.Begin; K < S.End; ++K) {
                const TSeg& G = FSegs[K];
                const double Side = (G.X1 - G.X0) * (CY - G.Y0) - (CX - G.X0) * (G.Y1 - G.Y0);
                if (G.Y0 <= CY) {
                    if (G.Y1 > CY && Side > 0) ++Winding;
                } else if (G.Y1 <= CY && Side < 0) {
                    --Winding;
                }
            }
            if (S.Winding ? Winding == 0 : Winding % 2 == 0) return TWhere::Outside;
        }
        return TWhere::Inside;
    }

private:
    struct TSeg {
        double X0, Y0, X1, Y1;  // the line, or a curve's chord
        double L, T, R, B;      // the bounds of the line or the curve's control points
        bool Curve;
    };
    struct TShape {
        size_t Begin = 0, End = 0;
        bool Winding = false;
        double L = 0, T = 0, R = 0, B = 0;
    };
    void Add(double X0, double Y0, double X1, double Y1, double L, double T, double R, double B,
             bool Curve = false) {
        FSegs.push_back({X0, Y0, X1, Y1, L, T, R, B, Curve});
    }
    std::vector<TSeg> FSegs;
    std::vector<TShape> FShapes;
};

// Paints coverage masks, each moved by its place, onto pixels read and
// written in place. The clip may hold rectangles only, and their
// intersection must fall on whole pixels unless ClipEdges lets the masks be
// cut at its edges (TClipEdges). A clip of other shapes needs Left, which
// receives the masks its outlines cross, unpainted (TClipShapes).
// Otherwise gsNotImplemented, and nothing is painted.
TGPStatus CoveragePaint(TPixels& T, const TGpDrawState& State, const TGpPlacedCoverage* Masks,
                        size_t Count, const TGpSource& Source, bool ClipEdges,
                        std::vector<size_t>* Left) {
    if (!T.Bits || Source.Image || (Source.Brush && Source.Brush->Kind != TGpBrushKind::Solid))
        return gsNotImplemented;
    if (State.Clip && State.Clip->Empty) return gsOk;
    const double Shift = State.HalfPixelCentres ? 0.0 : 0.5;
    TRect Bounds = T.Plane();
    if (T.Clip) {
        const pixman_box32_t* E =
            vpixman::pixman_region32_extents(const_cast<pixman_region32_t*>(T.Clip));
        Bounds.Intersect(TRect{E->x1, E->y1, E->x2, E->y2}.Moved(T.OX, T.OY));
    }
    TClipEdges Edges;
    bool Cut = false;  // the clip's edges cut pixels: masks take Edges
    TClipShapes Shapes;
    bool Shaped = false;  // the clip holds other shapes: masks take Shapes
    if (State.Clip && !State.Clip->Infinite && State.Clip->Last) {
        const TClipItem& Chain = *State.Clip->Last;
        if (Chain.Shape) {
            if (!Left || !Shapes.Make(State.Clip->ShapeItems())) return gsNotImplemented;
            Shaped = true;
        }
        if (Chain.Void) return gsOk;
        if (!Chain.HasRect) {
            // Shapes only: no rectangle to keep to.
        } else if (!(Chain.RR > Chain.RL && Chain.RB > Chain.RT)) {
            return gsOk;
        } else if (TGpPixelBox Box; ClipRectPixels(Chain.RL - Bounds.X0, Chain.RT - Bounds.Y0,
                                                   Chain.RR - Bounds.X0, Chain.RB - Bounds.Y0,
                                                   Shift, Bounds.X1 - Bounds.X0,
                                                   Bounds.Y1 - Bounds.Y0, Box)) {
            Bounds.Intersect(TRect{Box.X0, Box.Y0, Box.X1, Box.Y1}.Moved(Bounds.X0, Bounds.Y0));
        } else {
            if (!ClipEdges || !MakeClipEdges(Chain, State.AntiAlias, Shift, T.Plane(), Edges))
                return gsNotImplemented;
            Cut = true;
            Bounds.Intersect(Edges.Reach);
        }
    }
    if (Bounds.Empty() || Count == 0) return gsOk;
    // A colour laid over 24- or 32-bit pixels is blended here; a copy, or
    // another format, goes through pixman.
    const bool Direct = !State.SourceCopy && BlendsDirectly(T.Format);
    TSolidBlend Solid(Premultiplied(Source.Brush ? Source.Brush->Color : Source.Color));
    TImageRef Src, Dst;
    if (!Direct) {
        Src.P = MakeSource(Source, State, Shift);
        if (!Src.P) return gsOk;
        Dst.P = vpixman::pixman_image_create_bits(T.Format, T.Width, T.Height,
                                                  reinterpret_cast<uint32_t*>(T.Bits), T.Stride);
        if (!Dst.P) return gsOutOfMemory;
    }
    std::vector<uint8_t> Part;
    for (size_t I = 0; I < Count; ++I) {
        const TGpCoverage& Mask = *Masks[I].Mask;
        const int64_t MX0 = int64_t(Mask.X) + Masks[I].X, MY0 = int64_t(Mask.Y) + Masks[I].Y;
        if (Mask.Width <= 0 || Mask.Height <= 0 || MX0 < -int64_t(CoordLimit) ||
            MX0 > int64_t(CoordLimit) || MY0 < -int64_t(CoordLimit) || MY0 > int64_t(CoordLimit))
            continue;
        TRect Area{int(MX0), int(MY0), int(MX0) + Mask.Width, int(MY0) + Mask.Height};
        Area.Intersect(Bounds);
        if (Area.Empty()) continue;
        if (Shaped) {
            // The pixels of Area in device coordinates.
            const TClipShapes::TWhere Where = Shapes.Locate(
                Area.X0 - Shift, Area.Y0 - Shift, Area.X1 - Shift, Area.Y1 - Shift);
            if (Where == TClipShapes::TWhere::Outside) continue;
            if (Where == TClipShapes::TWhere::Crossed) {
                Left->push_back(I);
                continue;
            }
        }
        const int W = Area.X1 - Area.X0, H = Area.Y1 - Area.Y0;
        const uint8_t* From =
            Mask.Bits.data() + size_t(Area.Y0 - MY0) * size_t(Mask.Stride) + size_t(Area.X0 - MX0);
        int Stride = Mask.Stride;
        const bool Whole = Area.X0 == MX0 && Area.Y0 == MY0 && W == Mask.Width && H == Mask.Height;
        const bool OnEdge = Cut && !Edges.Whole(Area);
        if (T.Clip || !Whole || OnEdge) {
            // The painted part on a copy of its own, cut at the clip's edges
            // and zeroed outside the device's own clip: the mask itself is
            // kept for the next time.
            Stride = (W + 3) & ~3;
            Part.assign(size_t(Stride) * size_t(H), 0);
            for (int Y = 0; Y < H; ++Y)
                std::memcpy(Part.data() + size_t(Y) * size_t(Stride),
                            From + size_t(Y) * size_t(Mask.Stride), size_t(W));
            if (OnEdge) Edges.Apply(Part.data(), Stride, Area.X0, Area.Y0, W, H);
            ApplyDeviceClip(T, Part.data(), Stride, Area.X0, Area.Y0, W, H);
            From = Part.data();
        }
        // Only the window's part is written.
        TRect Out = Area;
        Out.Intersect(T.Bounds());
        if (Out.Empty()) continue;
        if (Direct) {
            BlendSolidMask(T, Solid,
                           From + size_t(Out.Y0 - Area.Y0) * size_t(Stride) + size_t(Out.X0 - Area.X0),
                           Stride, Out.X0 - T.OX, Out.Y0 - T.OY, Out.X1 - Out.X0, Out.Y1 - Out.Y0);
            continue;
        }
        TImageRef M;
        M.P = vpixman::pixman_image_create_bits(
            PIXMAN_a8, W, H, reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(From)), Stride);
        if (!M.P) return gsOutOfMemory;
        Composite(Src.P, M.P, Dst.P, State.SourceCopy, Out.X0, Out.Y0, Out.X0 - T.OX,
                  Out.Y0 - T.OY, Out.X1 - Out.X0, Out.Y1 - Out.Y0, Out.X0 - Area.X0,
                  Out.Y0 - Area.Y0);
    }
    return gsOk;
}

// Fills Pixels from a platform bitmap.
void Describe(TBitmap& B, const pixman_region32_t* Clip, TPixels& P) {
    P.Width = B.Width();
    P.Height = B.Height();
    P.Clip = Clip;
    P.Stride = int(B.BytesPerScanLine());
    if (B.Empty()) return;
    if (B.PixelFormat() == pf24bit || B.PixelFormat() == pf32bit) {
        P.Format = B.PixelFormat() == pf24bit ? PIXMAN_r8g8b8 : PIXMAN_x8r8g8b8;
        P.Bits = B.ScanLine(0);
        return;
    }
    // Palette formats go through premultiplied rows; written pixels take the
    // nearest palette entry, untouched ones keep their index.
    P.Read = [&B](int Y, uint32_t* Out) {
        for (int X = 0; X < B.Width(); ++X) {
            const uint32_t C = uint32_t(B.GetPixel(X, Y));
            Out[X] = 0xFF000000u | ((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF);
        }
    };
    P.Write = [&B](int Y, const uint32_t* In) {
        for (int X = 0; X < B.Width(); ++X) {
            const uint32_t C = uint32_t(B.GetPixel(X, Y));
            const uint32_t Was =
                0xFF000000u | ((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF);
            if (In[X] != Was)
                B.SetPixel(
                    X, Y,
                    TColor(((In[X] >> 16) & 0xFF) | (In[X] & 0xFF00) | ((In[X] & 0xFF) << 16)));
        }
    };
}

class TDcDevice : public TGpDevice {
public:
    bool Raster() const override { return true; }
    explicit TDcDevice(HDC Dc) : FDc(Dc) {}
    void Resolution(double& DpiX, double& DpiY) override { DpiX = DpiY = 96; }
    bool Size(int& Width, int& Height) override {
        return WithDcTarget(FDc, [&](TBitmap& B, const pixman_region32*) {
            Width = B.Width(), Height = B.Height();
        });
    }
    bool ClipBox(int& X0, int& Y0, int& X1, int& Y1) override {
        return WithDcTarget(FDc, [&](TBitmap& B, const pixman_region32* Clip) {
            X0 = 0, Y0 = 0, X1 = B.Width(), Y1 = B.Height();
            if (Clip) {
                const pixman_box32_t* E =
                    vpixman::pixman_region32_extents(const_cast<pixman_region32_t*>(Clip));
                X0 = std::max(X0, E->x1), Y0 = std::max(Y0, E->y1);
                X1 = std::min(X1, E->x2), Y1 = std::min(Y1, E->y2);
            }
        });
    }
    TGPStatus Paint(const TGpDrawState& State, const TDevicePath& Path, const TGpStroke* Stroke,
                    const TGpSource& Source) override {
        return Run(State, TShape{&Path, Stroke}, Source, State.SourceCopy);
    }
    TGPStatus Clear(const TGpDrawState& State, GpARGB Color) override {
        TGpSource Source;
        Source.Color = Color;
        return Run(State, TShape{}, Source, true);
    }
    TGPStatus PaintCoverage(const TGpDrawState& State, const TGpPlacedCoverage* Masks, size_t Count,
                            const TGpSource& Source, bool ClipEdges,
                            std::vector<size_t>* Left) override {
        TGPStatus Status = gsOk;
        if (!WithDcTarget(FDc, [&](TBitmap& B, const pixman_region32* Clip) {
                TPixels P;
                Describe(B, Clip, P);
                Status = CoveragePaint(P, State, Masks, Count, Source, ClipEdges, Left);
            }))
            return gsInvalidParameter;
        return Status;
    }

private:
    TGPStatus Run(const TGpDrawState& State, const TShape& Shape, const TGpSource& Source,
                  bool Copy) {
        TGPStatus Status = gsOk;
        if (!WithDcTarget(FDc, [&](TBitmap& B, const pixman_region32* Clip) {
                TPixels P;
                Describe(B, Clip, P);
                Status = RasterPaint(P, State, Shape, Source, Copy);
            }))
            return gsInvalidParameter;
        return Status;
    }
    HDC FDc;
};

class TBitmapDevice : public TGpDevice {
public:
    bool Raster() const override { return true; }
    explicit TBitmapDevice(GpBitmap* Bitmap) : FBitmap(Bitmap) {}
    void Resolution(double& DpiX, double& DpiY) override {
        DpiX = DpiY = 96;
        if (Live()) DpiX = FBitmap->DpiX, DpiY = FBitmap->DpiY;
    }
    bool Size(int& Width, int& Height) override {
        if (!Live()) return false;
        Width = FBitmap->Width, Height = FBitmap->Height;
        return true;
    }
    bool PlaneSize(int& Width, int& Height) override {
        if (!Size(Width, Height)) return false;
        if (FPlaneW >= 0) Width = FPlaneW, Height = FPlaneH;
        return true;
    }
    bool SetWindow(int X, int Y, int PlaneWidth, int PlaneHeight) override {
        int W = 0, H = 0;
        if (!Size(W, H) || X < 0 || Y < 0 || int64_t(X) + W > PlaneWidth ||
            int64_t(Y) + H > PlaneHeight || PlaneWidth > int(CoordLimit) ||
            PlaneHeight > int(CoordLimit))
            return false;
        FOX = X, FOY = Y, FPlaneW = PlaneWidth, FPlaneH = PlaneHeight;
        return true;
    }
    // Drawing is worked out over the whole plane.
    bool ClipBox(int& X0, int& Y0, int& X1, int& Y1) override {
        X0 = Y0 = 0;
        return PlaneSize(X1, Y1);
    }
    TGPStatus Paint(const TGpDrawState& State, const TDevicePath& Path, const TGpStroke* Stroke,
                    const TGpSource& Source) override {
        return Run(State, TShape{&Path, Stroke}, Source, State.SourceCopy);
    }
    TGPStatus Clear(const TGpDrawState& State, GpARGB Color) override {
        TGpSource Source;
        Source.Color = Color;
        return Run(State, TShape{}, Source, true);
    }

    TGPStatus PaintCoverage(const TGpDrawState& State, const TGpPlacedCoverage* Masks, size_t Count,
                            const TGpSource& Source, bool ClipEdges,
                            std::vector<size_t>* Left) override {
        if (!Live()) return gsInvalidParameter;
        TPixels P;
        Describe(P);
        return CoveragePaint(P, State, Masks, Count, Source, ClipEdges, Left);
    }

private:
    bool Live() const { return IsLive(static_cast<GpImage*>(FBitmap), TGpKind::Image); }
    TGPStatus Run(const TGpDrawState& State, const TShape& Shape, const TGpSource& Source,
                  bool Copy) {
        if (!Live()) return gsInvalidParameter;
        TPixels P;
        Describe(P);
        return RasterPaint(P, State, Shape, Source, Copy);
    }
    void Describe(TPixels& P) {
        GpBitmap& B = *FBitmap;
        P.Width = B.Width, P.Height = B.Height;
        P.OX = FOX, P.OY = FOY;
        P.PlaneWidth = FPlaneW, P.PlaneHeight = FPlaneH;
        const bool Aligned = B.Stride > 0 && B.Stride % 4 == 0 && B.Stride <= INT32_MAX &&
                             reinterpret_cast<uintptr_t>(B.Scan0) % 4 == 0;
        if (Aligned && B.Format == PixelFormat24bppRGB)
            P.Format = PIXMAN_r8g8b8;
        else if (Aligned && B.Format == PixelFormat32bppRGB)
            P.Format = PIXMAN_x8r8g8b8;
        else if (Aligned && B.Format == PixelFormat32bppPARGB)
            P.Format = PIXMAN_a8r8g8b8;
        else
            P.Format = PIXMAN_a1;  // not direct
        if (P.Format != PIXMAN_a1) {
            P.Bits = B.Scan0;
            P.Stride = int(B.Stride);
        } else {
            P.Read = [&B](int Y, uint32_t* Out) { ReadRowPARGB(B, Y, Out); };
            P.Write = [&B](int Y, const uint32_t* In) { WriteRowPARGB(B, Y, In); };
        }
    }
    GpBitmap* FBitmap;
    // The window of the plane the bitmap holds (no plane: the bitmap is
    // the plane).
    int FOX = 0, FOY = 0, FPlaneW = -1, FPlaneH = -1;
};

}  // namespace

bool ClipRectPixels(double L, double T, double R, double B, double Shift, int Width, int Height,
                    TGpPixelBox& Out) {
    Out = {};
    if (!std::isfinite(L) || !std::isfinite(T) || !std::isfinite(R) || !std::isfinite(B))
        return false;
    // Pixel space, where pixel (X, Y) is the square (X, Y) - (X + 1, Y + 1),
    // cut to the target: what lies outside it keeps or drops nothing.
    const double W = std::max(Width, 0), H = std::max(Height, 0);
    const double PL = std::clamp(L + Shift, 0.0, W), PR = std::clamp(R + Shift, 0.0, W);
    const double PT = std::clamp(T + Shift, 0.0, H), PB = std::clamp(B + Shift, 0.0, H);
    if (PR <= PL || PB <= PT) return true;  // keeps no pixel of the target
    for (double V : {PL, PT, PR, PB})
        if (V != std::floor(V)) return false;
    Out = {int(PL), int(PT), int(PR), int(PB)};
    return true;
}

bool RasterizeCoverage(const TDevicePath& P, bool AntiAlias, bool HalfPixelCentres,
                       TGpCoverage& Out, int64_t MaxPixels) {
    for (double V : P.XY)
        if (!std::isfinite(V) || std::fabs(V) > CoordLimit / 2) return false;
    const double Shift = HalfPixelCentres ? 0.0 : 0.5;
    // The same area a fill of P would rasterise.
    const TRect Area = P.XY.empty() ? TRect{} : BoundsOf(P.XY, Shift + 1);
    const int W = std::max(0, Area.X1 - Area.X0), H = std::max(0, Area.Y1 - Area.Y0);
    if (int64_t(W) * H > MaxPixels) return false;
    Out = TGpCoverage{};
    Out.X = Area.X0, Out.Y = Area.Y0;
    if (W == 0 || H == 0) return true;
    // Drawn as RenderMask draws a fill: same tolerance, same offsets. The
    // mask's rows are laid out as cairo lays out an A8 image (rows of whole
    // 32-bit words), so cairo draws into them directly: no image of its own
    // to make, copy and free for every glyph.
    Out.Stride = (W + 3) & ~3;
    Out.Bits.assign(size_t(Out.Stride) * size_t(H), 0);
    cairo_surface_t* Surface = nullptr;
    cairo_t* Cr = nullptr;
    if (!NewCoverageSurface(W, H, AntiAlias, Surface, Cr, Out.Bits.data(), Out.Stride)) {
        Out = TGpCoverage{};
        return false;
    }
    vcairo::cairo_set_source_rgba(Cr, 0, 0, 0, 1);
    AppendPath(Cr, P, Shift - Area.X0, Shift - Area.Y0);
    vcairo::cairo_set_fill_rule(
        Cr, P.Fill == FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    vcairo::cairo_fill(Cr);
    Check(Cr);
    vcairo::cairo_destroy(Cr);
    vcairo::cairo_surface_flush(Surface);
    vcairo::cairo_surface_destroy(Surface);
    Out.Width = W, Out.Height = H;
    return true;
}

bool TGpXForm::Finite() const {
    return std::isfinite(M11) && std::isfinite(M12) && std::isfinite(M21) && std::isfinite(M22) &&
           std::isfinite(Dx) && std::isfinite(Dy);
}

bool TGpXForm::Invertible() const {
    const double D = Det();
    return Finite() && std::isfinite(D) && D != 0 && std::isfinite(1 / D);
}

TGpXForm TGpXForm::Inverse() const {
    const double D = Det();
    TGpXForm R;
    R.M11 = M22 / D, R.M12 = -M12 / D, R.M21 = -M21 / D, R.M22 = M11 / D;
    R.Dx = -(Dx * R.M11 + Dy * R.M21);
    R.Dy = -(Dx * R.M12 + Dy * R.M22);
    return R;
}

TGpXForm Multiply(const TGpXForm& A, const TGpXForm& B) {
    TGpXForm R;
    R.M11 = A.M11 * B.M11 + A.M12 * B.M21;
    R.M12 = A.M11 * B.M12 + A.M12 * B.M22;
    R.M21 = A.M21 * B.M11 + A.M22 * B.M21;
    R.M22 = A.M21 * B.M12 + A.M22 * B.M22;
    R.Dx = A.Dx * B.M11 + A.Dy * B.M21 + B.Dx;
    R.Dy = A.Dx * B.M12 + A.Dy * B.M22 + B.Dy;
    return R;
}

std::shared_ptr<TGpDcRecording> DcRecording(HDC Dc) {
    return std::dynamic_pointer_cast<TGpDcRecording>(GetDcAttachment(Dc));
}

std::unique_ptr<TGpDevice> NewDcDevice(HDC Dc) {
    if (const auto Recording = DcRecording(Dc))
        if (auto Device = Recording->NewDevice(Dc)) return Device;
    return std::make_unique<TDcDevice>(Dc);
}

std::unique_ptr<TGpDevice> NewRasterDcDevice(HDC Dc) { return std::make_unique<TDcDevice>(Dc); }
std::unique_ptr<TGpDevice> NewBitmapDevice(GpBitmap* Bitmap) {
    return std::make_unique<TBitmapDevice>(Bitmap);
}

int64_t CairoFaults() { return Faults.load(); }

}  // namespace velmo::gdiplus
