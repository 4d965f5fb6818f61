// Soft-mask layers of the GDI+ and cairo models: drawing under a soft mask
// goes to a transparent layer, laid onto the page through the mask when the
// mask ends.
#include <algorithm>
#include <cmath>

#include "platform/gdiplus/TargetWindow.h"
#include "render/BlendModes.h"
#include "render/Picasso.h"

namespace velmo {

namespace {

const cairo_user_data_key_t MaskBytesKey{};

void FreeMaskBytes(void* P) { delete static_cast<std::vector<uint8_t>*>(P); }

}  // namespace

bool TPDFPicasso::BeginMaskLayer(int32_t W, int32_t H, int32_t X0, int32_t Y0) {
    return FDevice->BeginMaskLayer(W, H, X0, Y0);
}

void TPDFPicasso::EndMaskLayer(const std::vector<uint8_t>& Mask) {
    FDevice->EndMaskLayer(Mask, nullptr, 0);
}

void TPDFPicasso::EndMaskLayer(const std::vector<uint8_t>& Mask, const RECT& Box, uint8_t Outside) {
    FDevice->EndMaskLayer(Mask, &Box, Outside);
}

void TGDIPlusPicassoDevice::EndMaskLayer(const std::vector<uint8_t>& Mask, const RECT* Box,
                                         uint8_t Outside) {
    (void)Outside;  // nothing was drawn outside the box where it is not 0
    FLastMaskBox = RECT{};
    if (FMaskLayers.empty()) return;
    std::unique_ptr<TMaskLayer> L = std::move(FMaskLayers.back());
    FMaskLayers.pop_back();
    GpGraphics* Layer = FGraphics;
    FGraphics = L->Saved;
    // The layer's clip is the state's clip: it goes back to the page.
    GpRegion* Clip = nullptr;
    if (Gdip()->GdipCreateRegion(&Clip) == gsOk && Clip != nullptr) {
        if (Gdip()->GdipGetClip(Layer, Clip) != gsOk) {
            Gdip()->GdipDeleteRegion(Clip);
            Clip = nullptr;
        }
    }
    Gdip()->GdipDeleteGraphics(Layer);
    // The pixels laid on, in the layer's own pixels: the mask's box within
    // the layer, else all of it.
    const int64_t BoxL = Box ? int64_t(Box->left) - L->OX : 0;
    const int64_t BoxT = Box ? int64_t(Box->top) - L->OY : 0;
    const int32_t X0 = Box ? int32_t(std::clamp<int64_t>(BoxL, 0, L->Width)) : 0;
    const int32_t Y0 = Box ? int32_t(std::clamp<int64_t>(BoxT, 0, L->Height)) : 0;
    const int32_t X1 =
        Box ? int32_t(std::clamp<int64_t>(int64_t(Box->right) - L->OX, X0, L->Width)) : L->Width;
    const int32_t Y1 =
        Box ? int32_t(std::clamp<int64_t>(int64_t(Box->bottom) - L->OY, Y0, L->Height)) : L->Height;
    const size_t MaskWidth = Box ? size_t(std::max(Box->right - Box->left, 0)) : size_t(L->Width);
    const size_t W = size_t(std::max(L->Width, 1));
    int32_t MinX = L->Width, MinY = L->Height, MaxX = -1, MaxY = -1;
    for (int32_t Y = Y0; Y < Y1; ++Y) {
        uint32_t* Row = L->Pixels.data() + size_t(Y) * W;
        const size_t MaskRow = size_t(Y - BoxT) * MaskWidth;
        for (int32_t X = X0; X < X1; ++X) {
            uint32_t& P = Row[X];
            if (P == 0) continue;
            const size_t I = MaskRow + size_t(X - BoxL);
            const uint32_t M = I < Mask.size() ? Mask[I] : 0;
            if (M != 255) {
                uint32_t Out = 0;
                for (int Shift = 0; Shift < 32; Shift += 8)
                    Out |= (((P >> Shift) & 0xFF) * M + 127) / 255 << Shift;
                P = Out;
                if (P == 0) continue;
            }
            MinX = std::min(MinX, X);
            MaxX = std::max(MaxX, X);
            MinY = std::min(MinY, Y);
            MaxY = std::max(MaxY, Y);
        }
    }
    if (MaxX >= 0)
        FLastMaskBox = RECT{MinX + L->OX, MinY + L->OY, MaxX + 1 + L->OX, MaxY + 1 + L->OY};
    // The layer is laid on pixel for pixel, whatever the page's clip.
    GpRegion* Everything = nullptr;
    if (Gdip()->GdipCreateRegion(&Everything) == gsOk && Everything != nullptr) {
        Gdip()->GdipSetClipRegion(FGraphics, Everything, CombineModeReplace);
        Gdip()->GdipDeleteRegion(Everything);
    }
    Gdip()->GdipSetInterpolationMode(FGraphics, InterpolationModeNearestNeighbor);
    Gdip()->GdipSetPixelOffsetMode(FGraphics, PixelOffsetModeHalf);
    if (X0 == 0 && Y0 == 0 && X1 == L->Width && Y1 == L->Height) {
        Gdip()->GdipDrawImageRectI(FGraphics, reinterpret_cast<GpImage*>(L->Bitmap), L->OX, L->OY,
                                   L->Width, L->Height);
    } else if (X1 > X0 && Y1 > Y0) {
        // The box's pixels seen as an image of their own, drawn where they
        // lie: read in place, not copied.
        GpBitmap* View = nullptr;
        uint32_t* First = L->Pixels.data() + size_t(Y0) * W + size_t(X0);
        if (Gdip()->GdipCreateBitmapFromScan0(X1 - X0, Y1 - Y0, int32_t(W * 4),
                                              PixelFormat32bppPARGB,
                                              reinterpret_cast<uint8_t*>(First), &View) == gsOk &&
            View != nullptr) {
            Gdip()->GdipDrawImageRectI(FGraphics, reinterpret_cast<GpImage*>(View), L->OX + X0,
                                       L->OY + Y0, X1 - X0, Y1 - Y0);
            Gdip()->GdipDisposeImage(reinterpret_cast<GpImage*>(View));
        }
    }
    SetTextMode();
    if (Clip != nullptr) {
        Gdip()->GdipSetClipRegion(FGraphics, Clip, CombineModeReplace);
        Gdip()->GdipDeleteRegion(Clip);
    }
    Gdip()->GdipDisposeImage(reinterpret_cast<GpImage*>(L->Bitmap));
    if (L->Boxed) GiveBackLayer(std::move(L->Pixels));
}

bool TPDFPicasso::BeginBlendLayer(int32_t W, int32_t H) { return FDevice->BeginBlendLayer(W, H); }

namespace {

// A device coordinate as a pixel index within 0 … Limit.
int32_t PixelBound(double V, int32_t Limit) {
    return std::isnan(V) ? 0 : int32_t(std::clamp(V, 0.0, double(Limit)));
}

}  // namespace

bool TPDFPicasso::BeginKnockoutObject(int32_t W, int32_t H, double L, double T, double Rt, double B,
                                      bool Group) {
    return FDevice->BeginKnockoutObject(W, H, L, T, Rt, B, Group);
}

bool TPDFPicasso::BeginBoxedLayer(int32_t W, int32_t H, double L, double T, double Rt, double B,
                                  bool Group) {
    return FDevice->BeginBoxedLayer(W, H, L, T, Rt, B, Group);
}

void TPDFPicasso::EndBlendLayer(TPDFBlendMode Mode, double Alpha, TBitmap* Page, double ObjectAlpha,
                                double L, double T, double Rt, double B) {
    FDevice->EndBlendLayer(Mode, Alpha, Page, ObjectAlpha, L, T, Rt, B);
}

bool TPDFPicasso::BeginKnockout(TBitmap* Page, bool Transparent) {
    return FDevice->BeginKnockout(Page, Transparent);
}

void TPDFPicasso::EndKnockout() { FDevice->EndKnockout(); }

void TGDIPlusPicassoDevice::EndKnockout() {
    if (!FKnockouts.empty()) FKnockouts.pop_back();
}

bool TPDFPicasso::DrawStencilWithFillPattern(double ULX, double ULY, double URX, double URY,
                                             double LLX, double LLY, const TBitmap& BM) {
    if (FFillPattern == nullptr || BM.Empty() || BM.PixelFormat() != pf32bit) return false;
    if (!FDevice->ComposesLayersOnBitmap() && !FDevice->ComposesLayersInLibrary()) return false;
    const double LRX = URX + LLX - ULX, LRY = URY + LLY - ULY;
    for (double V : {ULX, ULY, URX, URY, LLX, LLY, LRX, LRY})
        if (!std::isfinite(V)) return true;
    // The visible clip bounds what is drawn, so the layer never exceeds the
    // page.
    double CX0 = 0, CY0 = 0, CX1 = 0, CY1 = 0;
    if (!FDevice->VisibleClipBounds(CX0, CY0, CX1, CY1)) return false;
    const double PX0 = std::min({ULX, URX, LLX, LRX}), PX1 = std::max({ULX, URX, LLX, LRX});
    const double PY0 = std::min({ULY, URY, LLY, LRY}), PY1 = std::max({ULY, URY, LLY, LRY});
    const double BX0 = std::max({PX0, CX0, 0.0}), BY0 = std::max({PY0, CY0, 0.0});
    const double BX1 = std::min(PX1, CX1), BY1 = std::min(PY1, CY1);
    if (!(BX1 > BX0 && BY1 > BY0)) return true;  // nothing of it is visible
    const int32_t W = int32_t(std::ceil(BX1)), H = int32_t(std::ceil(BY1));
    const int32_t X0 = int32_t(std::floor(BX0)), Y0 = int32_t(std::floor(BY0));
    if (W <= 0 || H <= 0 || int64_t(W) * H > TBitmap::MaxPixels) return false;

    // The stencil's coverage of each device pixel: the image square's
    // (u, v) of a device point through the inverse of its placement,
    // sampled on a grid fine enough that no stencil pixel is skipped when
    // the image is drawn smaller than it is.
    const double AX = URX - ULX, AY = URY - ULY;    // along a row
    const double BXv = LLX - ULX, BYv = LLY - ULY;  // down the rows
    const double Det = AX * BYv - AY * BXv;
    if (!std::isfinite(Det) || std::fabs(Det) < 1e-12) return true;
    const int32_t IW = BM.Width(), IH = BM.Height();
    const double PerPixelX = IW / std::max(std::hypot(AX, AY), 1e-9);
    const double PerPixelY = IH / std::max(std::hypot(BXv, BYv), 1e-9);
    const int32_t N = std::clamp(int32_t(std::ceil(std::max(PerPixelX, PerPixelY))), 1, 4);
    // The coverage of the box's pixels only, which the layer holds.
    const int32_t BW = W - X0;
    std::vector<uint8_t> Coverage;
    try {
        Coverage.assign(size_t(BW) * size_t(H - Y0), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int32_t Y = Y0; Y < H; ++Y)
        for (int32_t X = X0; X < W; ++X) {
            int32_t Sum = 0;
            for (int32_t SY = 0; SY < N; ++SY)
                for (int32_t SX = 0; SX < N; ++SX) {
                    const double DX = X + (SX + 0.5) / N - ULX, DY = Y + (SY + 0.5) / N - ULY;
                    const double U = (DX * BYv - DY * BXv) / Det;
                    const double V = (AX * DY - AY * DX) / Det;
                    if (!(U >= 0 && U < 1 && V >= 0 && V < 1)) continue;
                    const int32_t I = std::min(int32_t(U * IW), IW - 1);
                    const int32_t J = std::min(int32_t(V * IH), IH - 1);
                    Sum += BM.ScanLine(J)[4 * I + 3];
                }
            Coverage[size_t(Y - Y0) * size_t(BW) + size_t(X - X0)] =
                uint8_t((Sum + N * N / 2) / (N * N));
        }

    // The pattern fills the image's area on a layer laid on through the
    // coverage; the path lies in device pixels.
    if (!BeginMaskLayer(W, H, X0, Y0)) return false;
    BeginPath();
    MoveTo(ULX, ULY);
    AddLineToPath(URX, URY);
    AddLineToPath(LRX, LRY);
    AddLineToPath(LLX, LLY);
    ClosePath();
    FillPath();
    EndMaskLayer(Coverage, RECT{X0, Y0, W, H}, 0);
    return true;
}

// ---------------------------------------------------------------------------
// Layers per model

void TCairoPicassoDevice::EndMaskGroup(int32_t W, int32_t H, const std::vector<uint8_t>& Mask) {
    if (!FCairoDLL) return;
    TCairoDLL& C = *FCairoDLL;
    C.cairo_pop_group_to_source(FCairoHandle);
    // The mask as an 8-bit alpha surface, rows padded to cairo's stride.
    const int32_t Stride = (W + 3) & ~3;
    auto Bytes = std::make_unique<std::vector<uint8_t>>(size_t(Stride) * size_t(H), 0);
    for (int32_t Y = 0; Y < H; ++Y) {
        const size_t From = size_t(Y) * size_t(W);
        if (From >= Mask.size()) break;
        const size_t N = std::min(size_t(W), Mask.size() - From);
        std::copy_n(Mask.begin() + std::ptrdiff_t(From), N,
                    Bytes->begin() + std::ptrdiff_t(size_t(Y) * size_t(Stride)));
    }
    cairo_surface_t* Surface =
        C.cairo_image_surface_create_for_data(Bytes->data(), CAIRO_FORMAT_A8, W, H, Stride);
    if (Surface == nullptr) return;
    if (C.cairo_surface_status(Surface) != CAIRO_STATUS_SUCCESS ||
        C.cairo_surface_set_user_data(Surface, &MaskBytesKey, Bytes.get(), FreeMaskBytes) !=
            CAIRO_STATUS_SUCCESS) {
        C.cairo_surface_destroy(Surface);
        return;
    }
    Bytes.release();
    // The group and the mask both lie in device pixels.
    C.cairo_save(FCairoHandle);
    C.cairo_identity_matrix(FCairoHandle);
    C.cairo_set_operator(FCairoHandle, CAIRO_OPERATOR_OVER);
    C.cairo_mask_surface(FCairoHandle, Surface, 0, 0);
    C.cairo_restore(FCairoHandle);
    C.cairo_surface_destroy(Surface);
}

bool TCairoPicassoDevice::BeginMaskLayer(int32_t W, int32_t H, int32_t, int32_t) {
    // A cairo group: it saves the context's state, which the mask's end
    // gives back, so the mask must end before the state it was set in.
    if (FCairoHandle == nullptr || !FCairoDLL || FCairoDLL->cairo_push_group == nullptr ||
        FCairoDLL->cairo_image_surface_create_for_data == nullptr || W <= 0 || H <= 0 ||
        int64_t(W) * H > TBitmap::MaxPixels || Canvas.MaskLayerCount() >= 16)
        return false;
    FCairoDLL->cairo_push_group(FCairoHandle);
    Canvas.PushLibraryMaskLayer(W, H);
    return true;
}

void TPDFPicasso::PushLibraryMaskLayer(int32_t W, int32_t H) {
    if (TCairoPicassoDevice* D = CairoDevice()) D->PushMaskGroup(W, H);
}

void TCairoPicassoDevice::EndMaskLayer(const std::vector<uint8_t>& Mask, const RECT* Box,
                                       uint8_t Outside) {
    if (FMaskGroups.empty()) return;
    const TMaskGroup Group = FMaskGroups.back();
    FMaskGroups.pop_back();
    if (Box == nullptr) {
        EndMaskGroup(Group.Width, Group.Height, Mask);
        return;
    }
    // The library's group covers the whole layer: so does its mask.
    const int32_t W = Group.Width, H = Group.Height;
    if (W <= 0 || H <= 0) return;
    std::vector<uint8_t> Whole(size_t(W) * size_t(H), Outside);
    const int32_t BoxWidth = std::max(Box->right - Box->left, 0);
    const int32_t X0 = std::clamp<int32_t>(Box->left, 0, W);
    const int32_t X1 = std::clamp<int32_t>(Box->right, X0, W);
    for (int32_t Y = std::max<int32_t>(Box->top, 0); Y < std::min<int32_t>(Box->bottom, H); ++Y) {
        const size_t From = size_t(Y - Box->top) * size_t(BoxWidth) + size_t(X0 - Box->left);
        if (X1 <= X0 || From + size_t(X1 - X0) > Mask.size()) continue;
        std::copy_n(Mask.begin() + std::ptrdiff_t(From), X1 - X0,
                    Whole.begin() + std::ptrdiff_t(size_t(Y) * size_t(W) + size_t(X0)));
    }
    EndMaskGroup(W, H, Whole);
}

bool TGDIPlusPicassoDevice::BeginMaskLayer(int32_t W, int32_t H, int32_t X0, int32_t Y0) {
    if (FGraphics == nullptr || !Canvas.GDIPlus() || W <= 0 || H <= 0 ||
        int64_t(W) * H > TBitmap::MaxPixels || FMaskLayers.size() >= 16)
        return false;
    // The layer holds the device pixels (X0, Y0) … (W, H), at least one.
    X0 = std::clamp(X0, 0, W - 1);
    Y0 = std::clamp(Y0, 0, H - 1);
    auto L = std::make_unique<TMaskLayer>();
    L->OX = X0;
    L->OY = Y0;
    L->Width = W - X0;
    L->Height = H - Y0;
    try {
        // A spare large enough is used again: a page-sized layer taken
        // fresh would have every page of it faulted in.
        const size_t Count = size_t(L->Width) * size_t(L->Height);
        if (FSpareLayer.capacity() >= Count) {
            L->Pixels = std::move(FSpareLayer);
            FSpareLayer.clear();
        }
        L->Pixels.assign(Count, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (Canvas.GDIPlus()->GdipCreateBitmapFromScan0(
            L->Width, L->Height, L->Width * 4, PixelFormat32bppPARGB,
            reinterpret_cast<uint8_t*>(L->Pixels.data()), &L->Bitmap) != gsOk ||
        L->Bitmap == nullptr)
        return false;
    GpGraphics* G = nullptr;
    if (Canvas.GDIPlus()->GdipGetImageGraphicsContext(reinterpret_cast<GpImage*>(L->Bitmap), &G) !=
            gsOk ||
        G == nullptr) {
        Canvas.GDIPlus()->GdipDisposeImage(reinterpret_cast<GpImage*>(L->Bitmap));
        return false;
    }
    // Drawn as on a layer of W × H from the page's corner.
    if ((X0 != 0 || Y0 != 0) && gdiplus::SetTargetWindow(G, X0, Y0, W, H) != gsOk) {
        Canvas.GDIPlus()->GdipDeleteGraphics(G);
        Canvas.GDIPlus()->GdipDisposeImage(reinterpret_cast<GpImage*>(L->Bitmap));
        return false;
    }
    // The layer starts with the page's clip.
    GpRegion* Clip = nullptr;
    if (Canvas.GDIPlus()->GdipCreateRegion(&Clip) == gsOk && Clip != nullptr) {
        if (Canvas.GDIPlus()->GdipGetClip(FGraphics, Clip) == gsOk)
            Canvas.GDIPlus()->GdipSetClipRegion(G, Clip, CombineModeReplace);
        Canvas.GDIPlus()->GdipDeleteRegion(Clip);
    }
    L->Saved = FGraphics;
    FGraphics = G;
    SetTextMode();
    Canvas.GDIPlus()->GdipSetPageUnit(FGraphics, UnitPixel);
    FMaskLayers.push_back(std::move(L));
    return true;
}

bool TGDIPlusPicassoDevice::BeginBlendLayer(int32_t W, int32_t H) {
    return BeginMaskLayer(W, H, 0, 0);
}

bool TGDIPlusPicassoDevice::TakeMaskLayer(std::vector<uint32_t>& Pixels) {
    if (FMaskLayers.size() != 1 || FMaskLayers.back()->Boxed || FMaskLayers.back()->OX != 0 ||
        FMaskLayers.back()->OY != 0 || !FKnockouts.empty())
        return false;
    std::unique_ptr<TMaskLayer> Top = std::move(FMaskLayers.back());
    FMaskLayers.pop_back();
    Canvas.GDIPlus()->GdipDeleteGraphics(FGraphics);
    FGraphics = Top->Saved;
    Canvas.GDIPlus()->GdipDisposeImage(reinterpret_cast<GpImage*>(Top->Bitmap));
    FLastClipRegion = nullptr;
    FNeedClipRegion = true;
    Pixels = std::move(Top->Pixels);
    return true;
}

bool TGDIPlusPicassoDevice::BeginKnockoutObject(int32_t W, int32_t H, double L, double T, double Rt,
                                                double B, bool Group) {
    return KnockoutActive() && BeginBoxedLayer(W, H, L, T, Rt, B, Group);
}

void TGDIPlusPicassoDevice::GiveBackLayer(std::vector<uint32_t> Pixels) {
    // The larger of the two is kept: boxes of one page are mostly alike.
    if (Pixels.capacity() > FSpareLayer.capacity()) FSpareLayer = std::move(Pixels);
}

bool TGDIPlusPicassoDevice::BeginBoxedLayer(int32_t W, int32_t H, double L, double T, double Rt,
                                            double B, bool Group) {
    if (FGraphics == nullptr || !Canvas.GDIPlus() || W <= 0 || H <= 0 ||
        int64_t(W) * H > TBitmap::MaxPixels || FMaskLayers.size() >= 16)
        return false;
    if (!std::isfinite(L) || !std::isfinite(T) || !std::isfinite(Rt) || !std::isfinite(B))
        return false;
    // Two pixels wider than the object on every side: antialiasing and a
    // half-pixel offset stay inside, and the clip below lies a pixel within.
    auto L2 = std::make_unique<TMaskLayer>();
    TMaskLayer& Ly = *L2;
    Ly.X0 = PixelBound(std::floor(L) - 2, W), Ly.X1 = PixelBound(std::ceil(Rt) + 2, W);
    Ly.Y0 = PixelBound(std::floor(T) - 2, H), Ly.Y1 = PixelBound(std::ceil(B) + 2, H);
    if (Ly.X1 - Ly.X0 < 3 || Ly.Y1 - Ly.Y0 < 3) return false;
    // The layer holds the box's pixels only: pixel (0, 0) is the box's
    // corner.
    const int32_t BW = Ly.X1 - Ly.X0, BH = Ly.Y1 - Ly.Y0;
    try {
        Ly.Pixels = std::move(FSpareLayer);
        FSpareLayer.clear();
        Ly.Pixels.assign(size_t(BW) * size_t(BH), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    Ly.Boxed = true;
    Ly.Group = Group;
    Ly.Knockout = KnockoutActive();
    Ly.Width = BW;
    Ly.Height = BH;
    Ly.OX = Ly.X0;
    Ly.OY = Ly.Y0;
    auto GiveBack = [this, &Ly] {
        GiveBackLayer(std::move(Ly.Pixels));
        return false;
    };
    if (Canvas.GDIPlus()->GdipCreateBitmapFromScan0(BW, BH, BW * 4, PixelFormat32bppPARGB,
                                                    reinterpret_cast<uint8_t*>(Ly.Pixels.data()),
                                                    &Ly.Bitmap) != gsOk ||
        Ly.Bitmap == nullptr)
        return GiveBack();
    GpGraphics* G = nullptr;
    if (Canvas.GDIPlus()->GdipGetImageGraphicsContext(reinterpret_cast<GpImage*>(Ly.Bitmap), &G) !=
            gsOk ||
        G == nullptr) {
        Canvas.GDIPlus()->GdipDisposeImage(reinterpret_cast<GpImage*>(Ly.Bitmap));
        return GiveBack();
    }
    auto Drop = [&] {
        Canvas.GDIPlus()->GdipDeleteGraphics(G);
        Canvas.GDIPlus()->GdipDisposeImage(reinterpret_cast<GpImage*>(Ly.Bitmap));
        return GiveBack();
    };
    // Drawn in the page's device pixels, as on a layer of the page's size.
    if (gdiplus::SetTargetWindow(G, Ly.OX, Ly.OY, W, H) != gsOk) return Drop();
    // The page's clip, within the box.
    GpRegion* Clip = nullptr;
    if (Canvas.GDIPlus()->GdipCreateRegion(&Clip) == gsOk && Clip != nullptr) {
        if (Canvas.GDIPlus()->GdipGetClip(FGraphics, Clip) == gsOk)
            Canvas.GDIPlus()->GdipSetClipRegion(G, Clip, CombineModeReplace);
        Canvas.GDIPlus()->GdipDeleteRegion(Clip);
    }
    GpPath* Box = nullptr;
    bool Clipped = false;
    if (Canvas.GDIPlus()->GdipCreatePath(FillModeWinding, &Box) == gsOk && Box != nullptr) {
        GpREAL X0 = GpREAL(Ly.X0 + 1), Y0 = GpREAL(Ly.Y0 + 1);
        GpREAL X1 = GpREAL(Ly.X1 - 1), Y1 = GpREAL(Ly.Y1 - 1);
        if (!Ly.Knockout) {
            // A box cut by the page's edge keeps the edge's pixels.
            if (Ly.X0 == 0) X0 = -1;
            if (Ly.Y0 == 0) Y0 = -1;
            if (Ly.X1 == W) X1 = GpREAL(W + 1);
            if (Ly.Y1 == H) Y1 = GpREAL(H + 1);
        }
        Canvas.GDIPlus()->GdipStartPathFigure(Box);
        Canvas.GDIPlus()->GdipAddPathLine(Box, X0, Y0, X1, Y0);
        Canvas.GDIPlus()->GdipAddPathLine(Box, X1, Y0, X1, Y1);
        Canvas.GDIPlus()->GdipAddPathLine(Box, X1, Y1, X0, Y1);
        Canvas.GDIPlus()->GdipClosePathFigure(Box);
        Clipped = Canvas.GDIPlus()->GdipSetClipPath(G, Box, CombineModeIntersect) == gsOk;
        Canvas.GDIPlus()->GdipDeletePath(Box);
    }
    // Drawing outside the box would be lost to the layer.
    if (!Clipped) return Drop();
    Ly.Saved = FGraphics;
    FGraphics = G;
    SetTextMode();
    Canvas.GDIPlus()->GdipSetPageUnit(FGraphics, UnitPixel);
    // Clip snapshots taken from now on are the layer's, box included.
    FLastClipRegion = nullptr;
    FNeedClipRegion = true;
    FMaskLayers.push_back(std::move(L2));
    return true;
}

void TGDIPlusPicassoDevice::EndBlendLayer(TPDFBlendMode Mode, double Alpha, TBitmap* Page,
                                          double ObjectAlpha, double L, double T, double Rt,
                                          double B) {
    if (FMaskLayers.empty()) return;
    std::unique_ptr<TMaskLayer> Top = std::move(FMaskLayers.back());
    FMaskLayers.pop_back();
    GpGraphics* Layer = FGraphics;
    FGraphics = Top->Saved;
    if (!Top->Boxed) {
        // The layer's clip is the state's clip: it goes back to what lies
        // beneath. A boxed layer's clip is the box's; what lies beneath
        // received every clip set meanwhile.
        GpRegion* Clip = nullptr;
        if (Canvas.GDIPlus()->GdipCreateRegion(&Clip) == gsOk && Clip != nullptr) {
            if (Canvas.GDIPlus()->GdipGetClip(Layer, Clip) == gsOk)
                Canvas.GDIPlus()->GdipSetClipRegion(FGraphics, Clip, CombineModeReplace);
            Canvas.GDIPlus()->GdipDeleteRegion(Clip);
        }
    }
    Canvas.GDIPlus()->GdipDeleteGraphics(Layer);
    Canvas.GDIPlus()->GdipDisposeImage(reinterpret_cast<GpImage*>(Top->Bitmap));
    if (Top->Boxed) {
        // A snapshot of the layer's clip holds its box: none is kept.
        FLastClipRegion = nullptr;
        FNeedClipRegion = true;
    }
    // A boxed layer's pixels are kept for the next one.
    struct TGiveBack {
        TGDIPlusPicassoDevice& P;
        TMaskLayer& Ly;
        ~TGiveBack() {
            if (Ly.Boxed) P.GiveBackLayer(std::move(Ly.Pixels));
        }
    } GiveBack{*this, *Top};

    const double A = std::isfinite(Alpha) ? std::clamp(Alpha, 0.0, 1.0) : 1.0;
    if (A <= 0) return;
    // Beneath lies the next layer down (premultiplied like this one) or
    // the page's opaque bitmap; the layer's pixels lie on it one to one.
    TMaskLayer* Below = FMaskLayers.empty() ? nullptr : FMaskLayers.back().get();
    if (Below == nullptr &&
        (Page == nullptr || (Page->PixelFormat() != pf24bit && Page->PixelFormat() != pf32bit)))
        return;
    // The device pixels both layers hold (the page's from its corner).
    const int32_t LX0 = std::max(Top->OX, Below ? Below->OX : 0);
    const int32_t LY0 = std::max(Top->OY, Below ? Below->OY : 0);
    const int32_t LX1 =
        std::min(Top->OX + Top->Width, Below ? Below->OX + Below->Width : Page->Width());
    const int32_t LY1 =
        std::min(Top->OY + Top->Height, Below ? Below->OY + Below->Height : Page->Height());
    if (LX1 <= LX0 || LY1 <= LY0) return;
    auto Bound = [](double V, int32_t Lo, int32_t Hi) {
        return std::isnan(V) ? Lo : int32_t(std::clamp(V, double(Lo), double(Hi)));
    };
    // The box, a pixel wider for antialiasing, within the layers; a boxed
    // layer outside a knock-out group is composed where a page-sized layer
    // would be, within its box, which the layers hold no more of. Nothing
    // was drawn outside a knock-out object's own box.
    int32_t X0 = LX0, X1 = LX1, Y0 = LY0, Y1 = LY1;
    if (!(Top->Boxed && Top->Knockout)) {
        X0 = Bound(std::floor(L) - 1, LX0, LX1), X1 = Bound(std::ceil(Rt) + 1, LX0, LX1);
        Y0 = Bound(std::floor(T) - 1, LY0, LY1), Y1 = Bound(std::ceil(B) + 1, LY0, LY1);
        if (X1 <= X0 || Y1 <= Y0) return;
    }
    // Device pixel (X0, Y) in each layer.
    auto SrcRow = [&](int32_t Y) {
        return Top->Pixels.data() + size_t(Y - Top->OY) * size_t(Top->Width) + size_t(X0 - Top->OX);
    };
    auto DstRow = [&](int32_t Y) {
        return Below->Pixels.data() + size_t(Y - Below->OY) * size_t(Below->Width) +
               size_t(X0 - Below->OX);
    };
    const int32_t Step = Below ? 4 : Page->PixelFormat() == pf32bit ? 4 : 3;
    constexpr double K = 1.0 / 255;
    const TKnockout* KO = KnockoutActive() ? &FKnockouts.back() : nullptr;
    double Shape = std::isfinite(ObjectAlpha) ? std::clamp(ObjectAlpha, 0.0, 1.0) : 1.0;
    if (KO != nullptr && ObjectAlpha < 0) {
        // A group's opacity: the largest alpha it left.
        uint32_t Most = 0;
        for (int32_t Y = Y0; Y < Y1; ++Y) {
            const uint32_t* Src = SrcRow(Y);
            for (int32_t I = 0; I < X1 - X0; ++I) Most = std::max(Most, Src[I] >> 24);
        }
        Shape = Most * K * A;
    }
    auto Byte = [](double V) { return uint32_t(std::lround(std::clamp(V, 0.0, 1.0) * 255)); };
    for (int32_t Y = Y0; Y < Y1; ++Y) {
        // Src and Dst start at device pixel X0, Row at the page's column 0.
        const uint32_t* Src = SrcRow(Y);
        uint32_t* Dst = Below ? DstRow(Y) : nullptr;
        uint8_t* Row = Below ? nullptr : Page->ScanLine(Y);
        for (int32_t X = X0; X < X1; ++X) {
            const uint32_t S = Src[X - X0];
            if (S == 0) continue;
            // Pixels are B, G, R, A from the lowest byte up.
            double As = (S >> 24 & 0xFF) * K * A;
            double Cs[3] = {(S >> 16 & 0xFF) * K * A, (S >> 8 & 0xFF) * K * A, (S & 0xFF) * K * A};
            double Cb[3], Ab = 1;
            if (Dst) {
                const uint32_t U = Dst[X - X0];
                Ab = (U >> 24 & 0xFF) * K;
                Cb[0] = (U >> 16 & 0xFF) * K, Cb[1] = (U >> 8 & 0xFF) * K, Cb[2] = (U & 0xFF) * K;
            } else {
                const uint8_t* P = Row + size_t(X) * size_t(Step);
                Cb[0] = P[2] * K, Cb[1] = P[1] * K, Cb[2] = P[0] * K;
            }
            double Out[3], OutAlpha;
            const int32_t KX = KO ? X - KO->X0 : -1, KY = KO ? Y - KO->Y0 : -1;
            if (KO != nullptr && KX >= 0 && KY >= 0 && KX < KO->Width && KY < KO->Height) {
                // The object's shape is its coverage: its alpha without the
                // opacity it was drawn with. Under the shape the object is
                // composed onto the group's backdrop, and that replaces what
                // the group's earlier objects left there.
                const double Cover = Shape > 0 ? std::min(1.0, As / Shape) : 1.0;
                double B0[3] = {0, 0, 0}, A0 = 0;
                if (!KO->Transparent) {
                    const uint32_t U = KO->Backdrop[size_t(KY) * size_t(KO->Width) + size_t(KX)];
                    A0 = (U >> 24 & 0xFF) * K;
                    B0[0] = (U >> 16 & 0xFF) * K, B0[1] = (U >> 8 & 0xFF) * K;
                    B0[2] = (U & 0xFF) * K;
                }
                if (Cover > 0) {
                    for (double& C : Cs) C /= Cover;
                    As /= Cover;
                }
                double Over[3], OverAlpha;
                BlendPremultiplied(Mode, B0, A0, Cs, As, Over, OverAlpha);
                for (int I = 0; I < 3; ++I) Out[I] = Cb[I] + Cover * (Over[I] - Cb[I]);
                OutAlpha = Ab + Cover * (OverAlpha - Ab);
                // The page is opaque: a transparent backdrop's result lies
                // on the paper.
                if (Dst == nullptr && OutAlpha < 1)
                    for (double& C : Out) C += 1 - OutAlpha;
            } else {
                BlendPremultiplied(Mode, Cb, Ab, Cs, As, Out, OutAlpha);
            }
            if (Dst) {
                Dst[X - X0] =
                    Byte(OutAlpha) << 24 | Byte(Out[0]) << 16 | Byte(Out[1]) << 8 | Byte(Out[2]);
            } else {
                uint8_t* P = Row + size_t(X) * size_t(Step);
                P[2] = uint8_t(Byte(Out[0])), P[1] = uint8_t(Byte(Out[1])),
                P[0] = uint8_t(Byte(Out[2]));
            }
        }
    }
}

bool TGDIPlusPicassoDevice::BeginKnockout(TBitmap* Page, bool Transparent) {
    if (FGraphics == nullptr || !Canvas.GDIPlus() || FKnockouts.size() >= 16) return false;
    TKnockout KO;
    KO.Depth = FMaskLayers.size();
    KO.Transparent = Transparent;
    TMaskLayer* Target = FMaskLayers.empty() ? nullptr : FMaskLayers.back().get();
    if (Target == nullptr &&
        (Page == nullptr || (Page->PixelFormat() != pf24bit && Page->PixelFormat() != pf32bit)))
        return false;
    // The device pixels the target holds.
    const int32_t TX0 = Target ? Target->OX : 0, TY0 = Target ? Target->OY : 0;
    const int32_t W = Target ? Target->Width : Page->Width();
    const int32_t H = Target ? Target->Height : Page->Height();
    // Only what lies within the visible clip can be drawn on.
    GpRectF CB{};
    if (Canvas.GDIPlus()->GdipGetVisibleClipBounds(FGraphics, &CB) != gsOk) return false;
    KO.X0 = TX0 + PixelBound(std::floor(double(CB.X)) - 1 - TX0, W);
    KO.Y0 = TY0 + PixelBound(std::floor(double(CB.Y)) - 1 - TY0, H);
    KO.Width = TX0 + PixelBound(std::ceil(double(CB.X) + CB.Width) + 1 - TX0, W) - KO.X0;
    KO.Height = TY0 + PixelBound(std::ceil(double(CB.Y) + CB.Height) + 1 - TY0, H) - KO.Y0;
    if (!Transparent) {
        try {
            KO.Backdrop.resize(size_t(KO.Width) * size_t(KO.Height));
        } catch (const std::bad_alloc&) {
            return false;
        }
        const size_t Step = Target ? 4 : Page->PixelFormat() == pf32bit ? 4 : 3;
        for (int32_t Y = 0; Y < KO.Height; ++Y) {
            uint32_t* Out = KO.Backdrop.data() + size_t(Y) * size_t(KO.Width);
            if (Target) {
                const uint32_t* In = Target->Pixels.data() + size_t(KO.Y0 - TY0 + Y) * size_t(W) +
                                     size_t(KO.X0 - TX0);
                std::copy_n(In, KO.Width, Out);
                continue;
            }
            const uint8_t* P = Page->ScanLine(KO.Y0 + Y) + size_t(KO.X0) * Step;
            for (int32_t X = 0; X < KO.Width; ++X, P += Step)
                Out[X] = 0xFF000000u | uint32_t(P[2]) << 16 | uint32_t(P[1]) << 8 | P[0];
        }
    }
    FKnockouts.push_back(std::move(KO));
    return true;
}

bool TGDIPlusPicassoDevice::VisibleClipBounds(double& X0, double& Y0, double& X1,
                                              double& Y1) const {
    GpRectF CB{};
    if (FGraphics == nullptr || !Canvas.GDIPlus() ||
        Canvas.GDIPlus()->GdipGetVisibleClipBounds(FGraphics, &CB) != gsOk)
        return false;
    X0 = CB.X;
    Y0 = CB.Y;
    X1 = double(CB.X) + CB.Width;
    Y1 = double(CB.Y) + CB.Height;
    return true;
}

bool TCairoPicassoDevice::VisibleClipBounds(double& X0, double& Y0, double& X1, double& Y1) const {
    if (FCairoHandle == nullptr || !FCairoDLL || FCairoDLL->cairo_clip_extents == nullptr)
        return false;
    FCairoDLL->cairo_clip_extents(FCairoHandle, &X0, &Y0, &X1, &Y1);
    return true;
}

}  // namespace velmo
