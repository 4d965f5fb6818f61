// The device canvas's parts that only the two run-time libraries use: cairo
// pattern sources and layer surfaces for transparency groups, and the
// pattern and shading set-up of the renderer library.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "render/Picasso.h"

namespace velmo {

// Calls of cairo from its device: a missing export is skipped rather than
// called.
#define VPL_DEV_CAIRO(Name, ...) \
    if (FCairoDLL && FCairoDLL->Name) FCairoDLL->Name(__VA_ARGS__)

namespace {

double Unit(uint32_t Color, int Shift) { return ((Color >> Shift) & 0xFF) / 255.0; }

}  // namespace

// ---------------------------------------------------------------------------
// cairo pattern paint

void TPDFPicasso::SetupCairoPattern(const TVPLPattern* Pattern, bool Stroke) {
    FDevice->SetupPattern(Pattern, Stroke);
}

namespace {

const cairo_user_data_key_t ShadingPixelsKey{};

void FreeShadingPixels(void* P) { delete static_cast<std::vector<uint32_t>*>(P); }

}  // namespace

void TCairoPicassoDevice::CairoImageSource(const TVPLShading& Shading, const TPDFXForm& ToDevice,
                                   double Alpha) {
    TCairoDLL& C = *FCairoDLL;
    // Nothing is painted unless the image becomes the source.
    C.cairo_set_source_rgba(FCairoHandle, 0, 0, 0, 0);
    if (C.cairo_image_surface_create_for_data == nullptr ||
        C.cairo_surface_set_user_data == nullptr)
        return;
    // Paths reach cairo in device pixels, so the clip's extents are device
    // pixels too; the surface bounds them in any case.
    double X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
    C.cairo_clip_extents(FCairoHandle, &X0, &Y0, &X1, &Y1);
    if (FCairoSurface != nullptr) {
        const int W = C.cairo_image_surface_get_width(FCairoSurface);
        const int H = C.cairo_image_surface_get_height(FCairoSurface);
        if (W > 0 && H > 0) {
            X0 = std::max(X0, 0.0), Y0 = std::max(Y0, 0.0);
            X1 = std::min(X1, double(W)), Y1 = std::min(Y1, double(H));
        }
    }
    TShadingImage Img;
    if (!RasteriseShadingOver(Shading, ToDevice, X0, Y0, X1, Y1, Alpha, Img)) return;
    // cairo's pixels are premultiplied.
    auto Pixels = std::make_unique<std::vector<uint32_t>>(std::move(Img.ARGB));
    for (uint32_t& P : *Pixels) {
        const uint32_t A = P >> 24;
        if (A == 255) continue;
        auto Mul = [A](uint32_t V) { return (V * A + 127) / 255; };
        P = (A << 24) | (Mul((P >> 16) & 0xFF) << 16) | (Mul((P >> 8) & 0xFF) << 8) | Mul(P & 0xFF);
    }
    cairo_surface_t* Surface =
        C.cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(Pixels->data()),
                                              CAIRO_FORMAT_ARGB32, Img.W, Img.H, Img.W * 4);
    if (Surface == nullptr) return;
    if (C.cairo_surface_status(Surface) != CAIRO_STATUS_SUCCESS ||
        C.cairo_surface_set_user_data(Surface, &ShadingPixelsKey, Pixels.get(),
                                      FreeShadingPixels) != CAIRO_STATUS_SUCCESS) {
        C.cairo_surface_destroy(Surface);
        return;
    }
    // The surface owns the pixels now and lives as long as a source uses it.
    Pixels.release();
    C.cairo_set_source_surface(FCairoHandle, Surface, Img.X0, Img.Y0);
    C.cairo_surface_destroy(Surface);
}

void TCairoPicassoDevice::CairoTileSource(const TVPLPattern& Pattern, bool Stroke, double Alpha) {
    TCairoDLL& C = *FCairoDLL;
    C.cairo_set_source_rgba(FCairoHandle, 0, 0, 0, 0);
    // A cell kept alone repeats here as the tile of its whole step.
    auto Pixels = std::make_unique<std::vector<uint32_t>>();
    int32_t W = 0, H = 0;
    Pattern.StepTile(*Pixels, W, H);
    if (W <= 0 || H <= 0 || Pixels->size() != size_t(W) * size_t(H) ||
        C.cairo_image_surface_create_for_data == nullptr ||
        C.cairo_surface_set_user_data == nullptr || C.cairo_pattern_create_for_surface == nullptr ||
        C.cairo_pattern_destroy == nullptr)
        return;
    // The rendered tile is one step whole, row 0 at the top of the step:
    // tile pixels to pattern space, then pattern space to the device.
    const double CW = Pattern.FXStep, CH = Pattern.FYStep;
    if (!(CW > 0) || !(CH > 0)) return;
    const TPDFXForm Cell{CW / W, 0, 0, -CH / H, Pattern.FBBox[0], Pattern.FBBox[1] + CH};
    TPDFXForm T;
    MultiplyXForm(T, Cell, Canvas.PatternToDevice(Stroke));
    cairo_matrix_t M{T.eM11, T.eM12, T.eM21, T.eM22, T.eDx, T.eDy};
    if (!std::isfinite(M.xx) || !std::isfinite(M.yx) || !std::isfinite(M.xy) ||
        !std::isfinite(M.yy) || !std::isfinite(M.x0) || !std::isfinite(M.y0) ||
        C.cairo_matrix_invert(&M) != CAIRO_STATUS_SUCCESS)
        return;
    // cairo's pixels are premultiplied; the paint's alpha goes in too.
    const double A0 = std::clamp(Alpha, 0.0, 1.0);
    for (uint32_t& P : *Pixels) {
        const double A = (P >> 24) * A0;
        auto Mul = [A](uint32_t V) { return uint32_t(std::lround(V * A / 255)); };
        P = uint32_t(std::lround(A)) << 24 | Mul((P >> 16) & 0xFF) << 16 |
            Mul((P >> 8) & 0xFF) << 8 | Mul(P & 0xFF);
    }
    cairo_surface_t* Surface = C.cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(Pixels->data()), CAIRO_FORMAT_ARGB32, W, H, W * 4);
    if (Surface == nullptr) return;
    if (C.cairo_surface_status(Surface) != CAIRO_STATUS_SUCCESS ||
        C.cairo_surface_set_user_data(Surface, &ShadingPixelsKey, Pixels.get(),
                                      FreeShadingPixels) != CAIRO_STATUS_SUCCESS) {
        C.cairo_surface_destroy(Surface);
        return;
    }
    Pixels.release();
    cairo_pattern_t* Source = C.cairo_pattern_create_for_surface(Surface);
    C.cairo_surface_destroy(Surface);
    if (Source == nullptr) return;
    C.cairo_pattern_set_extend(Source, CAIRO_EXTEND_REPEAT);
    C.cairo_pattern_set_matrix(Source, &M);
    C.cairo_set_source(FCairoHandle, Source);
    C.cairo_pattern_destroy(Source);
}

double TCairoPicassoDevice::CairoLineWidth() const {
    // Paths reach cairo in device pixels, the width in user units: scale it
    // as the GDI+ pen transform does, and give width 0 the thinnest line.
    const double W = Canvas.LineWidth() * Canvas.TransformScale();
    return std::isfinite(W) && W > 0 ? W : 1.0;
}

void TCairoPicassoDevice::CairoSource(bool Stroke) {
    const TVPLPattern* Pattern = Stroke ? Canvas.StrokePattern() : Canvas.FillPattern();
    const uint32_t Color = Stroke ? Canvas.StrokeColor() : Canvas.FillColor();
    // A pattern that gives no paint (an empty digest) paints nothing.
    if (Pattern != nullptr)
        SetupPattern(Pattern, Stroke);
    else
        VPL_DEV_CAIRO(cairo_set_source_rgba, FCairoHandle, Unit(Color, 0), Unit(Color, 8),
                  Unit(Color, 16), Stroke ? Canvas.StrokeAlpha() : Canvas.FillAlpha());
}

// ---------------------------------------------------------------------------
// cairo layers

void TPDFPicasso::NewCairoSurface(TPicassoLayer& Old, TPicassoLayer& New, bool OnlyAlpha) {
    Old = FDevice->CurrentLayer();
    New = FDevice->NewLayerSurface(OnlyAlpha);
}

void TPDFPicasso::SelectCairoSurface(TPicassoLayer Layer) { FDevice->SelectSurface(Layer); }

void TPDFPicasso::RemoveCairoSurface(TPicassoLayer Layer) { FDevice->RemoveSurface(Layer); }

void TPDFPicasso::SetCairoBackdrop(TPicassoLayer Punch, TPicassoLayer Backdrop, bool Isolate) {
    FDevice->SetBackdrop(Punch, Backdrop, Isolate);
}

void TPDFPicasso::CancelCairoBackdrop(TPicassoLayer Layer) {
    if (TCairoPicassoDevice* D = CairoDevice()) D->CancelBackdrop(Layer);
}

void TCairoPicassoDevice::CancelBackdrop(TPicassoLayer Layer) {
    FCairoHasBackdrop = false;
    FCairoKnockClear = false;
    FCairoKnockX = FCairoKnockY = 0;
    FCairoPunchSurface = FCairoBackdropSurface = nullptr;
    FCairoPunchContext = FCairoBackdropContext = nullptr;
    SelectSurface(Layer);
}

bool TPDFPicasso::BeginCairoKnockout(bool Transparent) {
    return FDevice->BeginLayerKnockout(Transparent);
}

void TPDFPicasso::EndCairoKnockout() {
    if (TCairoPicassoDevice* D = CairoDevice()) D->EndLayerKnockout();
}

void TCairoPicassoDevice::EndLayerKnockout() {
    if (FCairoKnockouts.empty() || !FCairoDLL) return;
    const TCairoKnockout K = FCairoKnockouts.back();
    FCairoKnockouts.pop_back();
    TCairoDLL& C = *FCairoDLL;
    C.cairo_destroy(K.PunchContext);
    C.cairo_surface_destroy(K.Punch);
    if (K.Backdrop != nullptr) C.cairo_surface_destroy(K.Backdrop);
    FCairoHasBackdrop = K.OuterOn;
    FCairoKnockClear = K.OuterClear;
    FCairoPunchSurface = K.OuterPunch;
    FCairoBackdropSurface = K.OuterBackdrop;
    FCairoPunchContext = K.OuterPunchContext;
    FCairoBackdropContext = K.OuterBackdropContext;
    FCairoKnockX = K.OuterX;
    FCairoKnockY = K.OuterY;
}

void TPDFPicasso::CairoClearPunchSurface() { FDevice->ClearPunchSurface(); }

void TCairoPicassoDevice::CairoKnockOut(bool Fill, bool Stroke) {
    CairoKnockOutAs(Canvas.FillMode(), Fill, Stroke);
}

void TCairoPicassoDevice::CairoKnockOutAs(TPDFFillMode Mode, bool Fill, bool Stroke) {
    if (!FCairoHasBackdrop || FCairoPunchContext == nullptr || FCairoHandle == nullptr ||
        FCairoPunchSurface == nullptr || (!FCairoKnockClear && FCairoBackdropSurface == nullptr))
        return;
    TCairoDLL& C = *FCairoDLL;
    cairo_t* PC = FCairoPunchContext;
    C.cairo_set_fill_rule(
        PC, Mode == pfAlternate ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    if (Stroke) C.cairo_set_line_width(PC, CairoLineWidth());
    // The box of the object's shape, within the clip and the punch surface:
    // the step costs the object's area, not the page's.
    const double SX0 = FCairoKnockX, SY0 = FCairoKnockY;
    const double SX1 = SX0 + C.cairo_image_surface_get_width(FCairoPunchSurface);
    const double SY1 = SY0 + C.cairo_image_surface_get_height(FCairoPunchSurface);
    double X0 = SX0, Y0 = SY0, X1 = SX1, Y1 = SY1;
    const bool Measured = (!Fill || C.cairo_fill_extents) && (!Stroke || C.cairo_stroke_extents);
    if (Measured) {
        double L = INFINITY, T = INFINITY, R = -INFINITY, B = -INFINITY;
        auto Add = [&](void (*Extents)(cairo_t*, double*, double*, double*, double*)) {
            double A = 0, Bt = 0, Cc = 0, D = 0;
            Extents(PC, &A, &Bt, &Cc, &D);
            if (Cc > A && D > Bt)
                L = std::min(L, A), T = std::min(T, Bt), R = std::max(R, Cc), B = std::max(B, D);
        };
        if (Fill) Add(C.cairo_fill_extents);
        if (Stroke) Add(C.cairo_stroke_extents);
        double CX0 = 0, CY0 = 0, CX1 = 0, CY1 = 0;
        C.cairo_clip_extents(FCairoHandle, &CX0, &CY0, &CX1, &CY1);
        X0 = std::max({std::floor(L) - 1, CX0, SX0}), Y0 = std::max({std::floor(T) - 1, CY0, SY0});
        X1 = std::min({std::ceil(R) + 1, CX1, SX1}), Y1 = std::min({std::ceil(B) + 1, CY1, SY1});
        X0 = std::floor(X0), Y0 = std::floor(Y0), X1 = std::ceil(X1), Y1 = std::ceil(Y1);
    }
    if (!(X1 > X0 && Y1 > Y0)) {
        C.cairo_new_path(PC);
        return;
    }
    // The shape on the punch surface.
    C.cairo_set_operator(PC, CAIRO_OPERATOR_SOURCE);
    C.cairo_set_source_rgba(PC, 0, 0, 0, 1);
    if (Fill && Stroke) {
        C.cairo_fill_preserve(PC);
        C.cairo_stroke(PC);
    } else if (Stroke) {
        C.cairo_stroke(PC);
    } else {
        C.cairo_fill(PC);
    }
    // Under the shape the backdrop replaces what the group's earlier
    // objects drew, transparent parts of it included. The mask must not
    // consume the path the paint is about to use.
    cairo_surface_t* Mask = FCairoPunchSurface;
    double MX = SX0, MY = SY0;
    cairo_surface_t* Part = nullptr;
    if (C.cairo_surface_create_for_rectangle) {
        Part = C.cairo_surface_create_for_rectangle(FCairoPunchSurface, X0 - SX0, Y0 - SY0, X1 - X0,
                                                    Y1 - Y0);
        if (Part != nullptr && C.cairo_surface_status(Part) == CAIRO_STATUS_SUCCESS) {
            Mask = Part;
            MX = X0, MY = Y0;
        }
    }
    C.cairo_save(FCairoHandle);
    C.cairo_identity_matrix(FCairoHandle);
    if (FCairoKnockClear) {
        C.cairo_set_operator(FCairoHandle, CAIRO_OPERATOR_CLEAR);
    } else {
        C.cairo_set_operator(FCairoHandle, CAIRO_OPERATOR_SOURCE);
        C.cairo_set_source_surface(FCairoHandle, FCairoBackdropSurface, SX0, SY0);
    }
    C.cairo_mask_surface(FCairoHandle, Mask, MX, MY);
    C.cairo_restore(FCairoHandle);
    if (Part != nullptr) C.cairo_surface_destroy(Part);
    // The punch surface is transparent again within the box.
    C.cairo_set_source_rgba(PC, 0, 0, 0, 0);
    C.cairo_rectangle(PC, X0, Y0, X1 - X0, Y1 - Y0);
    C.cairo_fill(PC);
}

void TCairoPicassoDevice::CairoKnockOutImage() {
    if (!FCairoHasBackdrop || FCairoPunchContext == nullptr) return;
    const TPDFXForm& T = Canvas.CurrentXForm();
    TCairoDLL& C = *FCairoDLL;
    C.cairo_new_path(FCairoPunchContext);
    C.cairo_move_to(FCairoPunchContext, T.eDx, T.eDy);
    C.cairo_line_to(FCairoPunchContext, T.eM11 + T.eDx, T.eM12 + T.eDy);
    C.cairo_line_to(FCairoPunchContext, T.eM11 + T.eM21 + T.eDx, T.eM12 + T.eM22 + T.eDy);
    C.cairo_line_to(FCairoPunchContext, T.eM21 + T.eDx, T.eM22 + T.eDy);
    C.cairo_close_path(FCairoPunchContext);
    // The unit square knocks out by the winding rule, whatever the fill's.
    CairoKnockOutAs(pfWinding, true, false);
}

void TPDFPicasso::DrawIsolatedCairoSurface(TPicassoLayer Punch, TPicassoLayer Layer) {
    FDevice->DrawIsolatedSurface(Punch, Layer);
}
void TPDFPicasso::BeginGroup() { FDevice->BeginGroup(); }

void TPDFPicasso::EndGroup(double Alpha, TPDFBlendMode BlendMode) {
    FDevice->EndGroup(Alpha, BlendMode);
}

// ---------------------------------------------------------------------------
// Renderer-library pattern paint

void TPDFPicasso::SetupKPLRPattern(const TVPLPattern* const* PatternP, int32_t Stroke) {
    FDevice->SetupLibraryPattern(PatternP, Stroke);
}

void TPDFPicasso::DrawShading() { FDevice->DrawShading(); }

// ---------------------------------------------------------------------------
// The libraries' devices

// Only the renderer library's device calls its library.
#define VPL_DEV_KPLR(Name, ...) \
    if (FLibrary && FLibrary->Name) FLibrary->Name(__VA_ARGS__)

void TCairoPicassoDevice::SetupPattern(const TVPLPattern* Pattern, bool Stroke) {
    if (Pattern == nullptr || FCairoHandle == nullptr) return;
    const double Alpha = Stroke ? Canvas.StrokeAlpha() : Canvas.FillAlpha();
    const TPDFXForm M = Canvas.PatternToDevice(Stroke);
    if (Pattern->FShading) {
        CairoImageSource(*Pattern->FShading, M, Alpha);
        return;
    }
    const int32_t N = Pattern->GetRGBCount();
    if ((Pattern->FPatternType == ptAxial || Pattern->FPatternType == ptRadial) && N > 0) {
        // A ramp without its shading: the same rasteriser over its stops,
        // which pads exactly the ends that extend (a cairo gradient pads
        // both or neither).
        TVPLShading Ramp;
        Ramp.ShadingType = Pattern->FPatternType == ptAxial ? 2 : 3;
        Ramp.Components = 3;
        for (size_t I = 0; I < 6; ++I) Ramp.Coords[I] = Pattern->GetCoords(int32_t(I));
        Ramp.Extend = {Pattern->GetExtend(0) != 0, Pattern->GetExtend(1) != 0};
        for (int32_t I = 0; I < N; ++I)
            Ramp.Ramp.push_back(
                uint32_t(std::lround(std::clamp(Pattern->GetRGB(0, I), 0.0, 1.0) * 255)) << 16 |
                uint32_t(std::lround(std::clamp(Pattern->GetRGB(1, I), 0.0, 1.0) * 255)) << 8 |
                uint32_t(std::lround(std::clamp(Pattern->GetRGB(2, I), 0.0, 1.0) * 255)));
        Ramp.ToRGB = [](const double*, int32_t) { return 0u; };
        CairoImageSource(Ramp, M, Alpha);
        return;
    }
    if (Pattern->FPatternType == ptColorTile) {
        CairoTileSource(*Pattern, Stroke, Alpha);
        return;
    }
    // Anything else paints nothing: keeping the previous source would fill
    // the shape with whatever colour came before.
    FCairoDLL->cairo_set_source_rgba(FCairoHandle, 0, 0, 0, 0);
}

// A layer of the cairo model: a surface and the context that draws on it.
struct TPicassoLayerRecord {
    cairo_surface_t* Surface = nullptr;
    cairo_t* Context = nullptr;
};

TCairoPicassoDevice::TCairoPicassoDevice(TPDFPicasso& Canvas) : TPicassoDevice(Canvas) {}

TCairoPicassoDevice::~TCairoPicassoDevice() = default;

TPicassoLayer TCairoPicassoDevice::RecordOf(cairo_surface_t* Surface, cairo_t* Context) {
    if (Surface == nullptr || Context == nullptr) return nullptr;
    for (const auto& L : FLayers)
        if (L->Surface == Surface && L->Context == Context) return L.get();
    FLayers.push_back(std::make_unique<TPicassoLayerRecord>(TPicassoLayerRecord{Surface, Context}));
    return FLayers.back().get();
}

TPicassoLayer TCairoPicassoDevice::CurrentLayer() {
    return RecordOf(FCairoSurface, FCairoHandle);
}

void TCairoPicassoDevice::SelectSurface(TPicassoLayer Layer) {
    if (Layer == nullptr || Layer->Surface == nullptr || Layer->Context == nullptr) return;
    FCairoSurface = Layer->Surface;
    FCairoHandle = Layer->Context;
}

void TCairoPicassoDevice::RemoveSurface(TPicassoLayer Layer) {
    if (Layer == nullptr) return;
    if (Layer->Context != nullptr) VPL_DEV_CAIRO(cairo_destroy, Layer->Context);
    if (Layer->Surface != nullptr) VPL_DEV_CAIRO(cairo_surface_destroy, Layer->Surface);
    std::erase_if(FLayers, [Layer](const auto& L) { return L.get() == Layer; });
}

void TCairoPicassoDevice::SetBackdrop(TPicassoLayer Punch, TPicassoLayer Backdrop, bool Isolate) {
    if (Punch == nullptr || Backdrop == nullptr || Punch->Surface == nullptr ||
        Backdrop->Surface == nullptr || Punch->Context == nullptr || Backdrop->Context == nullptr)
        return;
    cairo_surface_t* PunchSurface = Punch->Surface;
    cairo_surface_t* BackdropSurface = Backdrop->Surface;
    cairo_t* PunchContext = Punch->Context;
    cairo_t* BackdropContext = Backdrop->Context;
    FCairoHasBackdrop = true;
    // An isolated group's backdrop is transparent: the knock-out step
    // clears instead of copying.
    FCairoKnockClear = Isolate;
    FCairoKnockX = FCairoKnockY = 0;
    if (!Isolate) {
        // Inside a pushed group (a page that blends, an isolated group) the
        // backdrop is what that group holds.
        cairo_surface_t* Target = FCairoSurface;
        if (FCairoDLL->cairo_get_group_target && FCairoHandle)
            if (cairo_surface_t* G = FCairoDLL->cairo_get_group_target(FCairoHandle))
                Target = G;
        FCairoDLL->cairo_set_source_surface(BackdropContext, Target, 0, 0);
        FCairoDLL->cairo_paint(BackdropContext);
    }
    FCairoPunchSurface = PunchSurface;
    FCairoBackdropSurface = BackdropSurface;
    FCairoPunchContext = PunchContext;
    FCairoBackdropContext = BackdropContext;
    ClearPunchSurface();
}

bool TCairoPicassoDevice::BeginLayerKnockout(bool Transparent) {
    if (FCairoHandle == nullptr || FCairoSurface == nullptr || !FCairoDLL ||
        FCairoKnockouts.size() >= 16)
        return false;
    TCairoDLL& C = *FCairoDLL;
    // The group draws nowhere outside the clip: the layers cover its box.
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    C.cairo_clip_extents(FCairoHandle, &X1, &Y1, &X2, &Y2);
    const int PW = C.cairo_image_surface_get_width(FCairoSurface);
    const int PH = C.cairo_image_surface_get_height(FCairoSurface);
    auto Bound = [](double V, int Limit) {
        return std::isnan(V) ? 0 : int32_t(std::clamp(V, 0.0, double(std::max(Limit, 0))));
    };
    const int32_t BX0 = Bound(std::floor(X1), PW), BY0 = Bound(std::floor(Y1), PH);
    const int32_t BX1 = Bound(std::ceil(X2), PW), BY1 = Bound(std::ceil(Y2), PH);
    if (BX1 <= BX0 || BY1 <= BY0) return false;
    const int W = BX1 - BX0, H = BY1 - BY0;
    auto Made = [&C](cairo_surface_t* S) {
        return S != nullptr && C.cairo_surface_status(S) == CAIRO_STATUS_SUCCESS;
    };
    TCairoKnockout K;
    K.Punch = C.cairo_surface_create_similar(FCairoSurface, CAIRO_CONTENT_ALPHA, W, H);
    if (!Transparent)
        K.Backdrop =
            C.cairo_surface_create_similar(FCairoSurface, CAIRO_CONTENT_COLOR_ALPHA, W, H);
    if (Made(K.Punch)) K.PunchContext = C.cairo_create(K.Punch);
    if (!Made(K.Punch) || (!Transparent && !Made(K.Backdrop)) || K.PunchContext == nullptr ||
        C.cairo_status(K.PunchContext) != CAIRO_STATUS_SUCCESS) {
        if (K.PunchContext != nullptr) C.cairo_destroy(K.PunchContext);
        if (K.Punch != nullptr) C.cairo_surface_destroy(K.Punch);
        if (K.Backdrop != nullptr) C.cairo_surface_destroy(K.Backdrop);
        return false;
    }
    // The punch context takes page coordinates.
    const cairo_matrix_t Shift{1, 0, 0, 1, -double(BX0), -double(BY0)};
    C.cairo_set_matrix(K.PunchContext, &Shift);
    C.cairo_set_operator(K.PunchContext, CAIRO_OPERATOR_SOURCE);
    if (!Transparent) {
        // What the target holds within the box now; inside a pushed group
        // (a page that blends) the target is that group.
        cairo_surface_t* Target = FCairoSurface;
        if (C.cairo_get_group_target)
            if (cairo_surface_t* G = C.cairo_get_group_target(FCairoHandle)) Target = G;
        if (cairo_t* BC = C.cairo_create(K.Backdrop)) {
            C.cairo_set_operator(BC, CAIRO_OPERATOR_SOURCE);
            C.cairo_set_source_surface(BC, Target, -double(BX0), -double(BY0));
            C.cairo_paint(BC);
            C.cairo_destroy(BC);
        }
    }
    K.OuterOn = FCairoHasBackdrop;
    K.OuterClear = FCairoKnockClear;
    K.OuterPunch = FCairoPunchSurface;
    K.OuterBackdrop = FCairoBackdropSurface;
    K.OuterPunchContext = FCairoPunchContext;
    K.OuterBackdropContext = FCairoBackdropContext;
    K.OuterX = FCairoKnockX;
    K.OuterY = FCairoKnockY;
    FCairoHasBackdrop = true;
    FCairoKnockClear = Transparent;
    FCairoPunchSurface = K.Punch;
    FCairoBackdropSurface = K.Backdrop;
    FCairoPunchContext = K.PunchContext;
    FCairoBackdropContext = nullptr;
    FCairoKnockX = BX0;
    FCairoKnockY = BY0;
    FCairoKnockouts.push_back(K);
    return true;
}

void TCairoPicassoDevice::ClearPunchSurface() {
    if (FCairoPunchContext == nullptr) return;
    FCairoDLL->cairo_set_source_rgba(FCairoPunchContext, 0, 0, 0, 0);
    FCairoDLL->cairo_set_operator(FCairoPunchContext, CAIRO_OPERATOR_SOURCE);
    FCairoDLL->cairo_paint(FCairoPunchContext);
}

void TCairoPicassoDevice::DrawIsolatedSurface(TPicassoLayer Punch, TPicassoLayer Layer) {
    if (FCairoHandle == nullptr || Punch == nullptr || Layer == nullptr ||
        Punch->Surface == nullptr || Layer->Surface == nullptr)
        return;
    cairo_surface_t* PunchSurface = Punch->Surface;
    cairo_surface_t* LayerSurface = Layer->Surface;
    FCairoDLL->cairo_set_source_rgba(FCairoHandle, 1, 1, 1, 1);
    FCairoDLL->cairo_mask_surface(FCairoHandle, PunchSurface, 0, 0);
    FCairoDLL->cairo_set_source_surface(FCairoHandle, LayerSurface, 0, 0);
    FCairoDLL->cairo_mask_surface(FCairoHandle, PunchSurface, 0, 0);
}

void TCairoPicassoDevice::BeginGroup() {
    VPL_DEV_CAIRO(cairo_push_group, FCairoHandle);
    // The objects of a group pushed inside a knock-out group do not knock
    // out: they lie on the group's own layer.
    FCairoGroupKnockout.push_back(FCairoHasBackdrop);
    FCairoHasBackdrop = false;
}

void TCairoPicassoDevice::EndGroup(double Alpha, TPDFBlendMode BlendMode) {
    if (!FCairoGroupKnockout.empty()) {
        FCairoHasBackdrop = FCairoGroupKnockout.back();
        FCairoGroupKnockout.pop_back();
    }
    VPL_DEV_CAIRO(cairo_pop_group_to_source, FCairoHandle);
    VPL_DEV_CAIRO(cairo_set_operator, FCairoHandle, TCairoDLL::GetBlendMode(BlendMode));
    VPL_DEV_CAIRO(cairo_paint_with_alpha, FCairoHandle, std::isfinite(Alpha) ? Alpha : 1.0);
}

void TRendererPicassoDevice::Source(bool Stroke) {
    const TVPLPattern* Pattern = Stroke ? Canvas.StrokePattern() : Canvas.FillPattern();
    if (Pattern != nullptr && Pattern->FPDFPatternType != ptNone) {
        SetupLibraryPattern(Canvas.PatternSlot(Stroke), Stroke ? 1 : 0);
        return;
    }
    const uint32_t C = Stroke ? Canvas.StrokeColor() : Canvas.FillColor();
    if (Stroke) {
        VPL_DEV_KPLR(KPLR_set_stroke_rgba, FHandle, Unit(C, 0), Unit(C, 8), Unit(C, 16));
    } else {
        VPL_DEV_KPLR(KPLR_set_fill_rgba, FHandle, Unit(C, 0), Unit(C, 8), Unit(C, 16));
    }
}

void TRendererPicassoDevice::SetupLibraryPattern(const TVPLPattern* const* PatternP,
                                                 int32_t Stroke) {
    if (PatternP == nullptr || *PatternP == nullptr) return;
    const TVPLPattern& P = **PatternP;
    PKPLR_renderer_t H = FHandle;
    const int32_t S = Stroke;
    auto& L = *FLibrary;
    const bool ValidBox = P.GetBBox(2) > P.GetBBox(0) && P.GetBBox(3) > P.GetBBox(1);
    auto M = [&P](int I) { return P.GetMatrix(I); };
    switch (P.FPDFPatternType) {
        case ptTiling:
            L.KPLR_pattern_init(H, S, int32_t(P.FPDFPatternType));
            L.KPLR_pattern_set_matrix(H, S, M(0), M(1), M(2), M(3), M(4), M(5));
            L.KPLR_pattern_set_bBox(H, S, ValidBox ? 1 : 0, P.GetBBox(0), P.GetBBox(1),
                                    P.GetBBox(2), P.GetBBox(3));
            L.KPLR_pattern_set_stepX(H, S, P.GetStep(0));
            L.KPLR_pattern_set_stepY(H, S, P.GetStep(1));
            L.KPLR_pattern_set_tilingType(H, S, P.GetTilingType());
            L.KPLR_pattern_set_paintType(H, S, P.GetPaintType());
            // The library only reads the buffer.
            L.KPLR_pattern_set_tile_buffer(
                H, S,
                const_cast<uint8_t*>(P.FTileRenderBuf.empty() ? nullptr : P.FTileRenderBuf.data()));
            L.KPLR_pattern_set_tile_size(H, S, P.FTileWidth, P.FTileHeight);
            break;
        case ptShading: {
            L.KPLR_pattern_set_matrix(H, S, M(0), M(1), M(2), M(3), M(4), M(5));
            if (P.FShadingType < 1 || P.FShadingType > 7) break;
            L.KPLR_pattern_init(H, S, int32_t(P.FPDFPatternType));
            L.KPLR_shading_init(H, S, P.FShadingType);
            if (P.HasBackColor())
                L.KPLR_shading_set_background_color(H, S, P.FBackColor.Red, P.FBackColor.Green,
                                                    P.FBackColor.Blue);
            L.KPLR_shading_set_bBox(H, S, ValidBox ? 1 : 0, P.GetBBox(0), P.GetBBox(1),
                                    P.GetBBox(2), P.GetBBox(3));
            L.KPLR_shading_set_domain(H, S, P.GetDomain(0), P.GetDomain(1), P.GetDomain(2),
                                      P.GetDomain(3));
            L.KPLR_shading_set_coords(H, S, P.GetCoords(0), P.GetCoords(1), P.GetCoords(2),
                                      P.GetCoords(3), P.GetCoords(4), P.GetCoords(5));
            L.KPLR_shading_set_matrix(H, S, M(0), M(1), M(2), M(3), M(4), M(5));
            L.KPLR_shading_set_shading_matrix(H, S, P.GetShadingMatrix(0), P.GetShadingMatrix(1),
                                              P.GetShadingMatrix(2), P.GetShadingMatrix(3),
                                              P.GetShadingMatrix(4), P.GetShadingMatrix(5));
            L.KPLR_shading_set_extend(H, S, P.GetExtend(0), P.GetExtend(1));
            L.KPLR_shading_set_function(H, S, ShadingFunctionCallback,
                                        const_cast<TVPLPattern**>(PatternP));
            L.KPLR_shading_set_color_components(H, S, P.FColorComponents);
            if (P.FShadingType >= 4) {
                L.KPLR_shading_set_bitsPerCoordinate(H, S, P.FBitsPerCoordinate);
                L.KPLR_shading_set_bitsPerComponent(H, S, P.FBitsPerComponent);
                L.KPLR_shading_set_bitsPerFlag(H, S, P.FBitsPerFlag);
                L.KPLR_shading_set_verticesPerRow(H, S, P.FVerticesPerRow);
                L.KPLR_shading_set_decode(H, S, P.GetDecodeArray(), P.GetDecodeLength());
                const size_t Length = std::min<size_t>(P.FDecodeStream.size(), INT32_MAX);
                L.KPLR_shading_set_stream(H, S,
                                          reinterpret_cast<const uint8_t*>(P.FDecodeStream.data()),
                                          int32_t(Length));
            }
            break;
        }
        default:
            break;
    }
}

void TRendererPicassoDevice::DrawShading() {
    if (Canvas.FillPattern() == nullptr || Canvas.FillPattern()->FPDFPatternType != ptShading) return;
    Prepare();
    VPL_DEV_KPLR(KPLR_set_operator, FHandle,
                 TKorbexPDFLibraryKPLR::GetBlendMode(Canvas.BlendMode()));
    VPL_DEV_KPLR(KPLR_set_fill_alpha, FHandle, Canvas.FillAlpha());
    SetupLibraryPattern(Canvas.PatternSlot(false), 0);
    VPL_DEV_KPLR(KPLR_draw_shading, FHandle);
}

TPicassoLayer TCairoPicassoDevice::NewLayerSurface(bool OnlyAlpha) {
    if (FCairoSurface == nullptr) return nullptr;
    // As large as the surface it is made for, so that nothing of a group is
    // cut on a large page.
    int W = FCairoDLL->cairo_image_surface_get_width(FCairoSurface);
    int H = FCairoDLL->cairo_image_surface_get_height(FCairoSurface);
    if (W <= 0 || H <= 0) W = H = 1;
    cairo_surface_t* NewSurface = FCairoDLL->cairo_surface_create_similar(
        FCairoSurface, OnlyAlpha ? CAIRO_CONTENT_ALPHA : CAIRO_CONTENT_COLOR_ALPHA, W, H);
    if (NewSurface == nullptr) return nullptr;
    cairo_t* NewContext = FCairoDLL->cairo_create(NewSurface);
    if (NewContext == nullptr) {
        // The surface is handed out alone, so that it can be removed.
        FLayers.push_back(
            std::make_unique<TPicassoLayerRecord>(TPicassoLayerRecord{NewSurface, nullptr}));
        return FLayers.back().get();
    }
    const TPicassoLayer Layer = RecordOf(NewSurface, NewContext);
    SelectSurface(Layer);
    return Layer;
}

}  // namespace velmo
