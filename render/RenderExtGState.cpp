// The gs operator: a named graphics-state parameter dictionary copied into
// the graphics state. Soft masks are drawn by the renderer library through
// its groups, by the default and cairo models through layers, and on
// destinations that cannot composite as images of the masked areas.
#include <array>
#include <cmath>
#include <string>

#include "render/RenderServices.h"
#include "render/BlendModes.h"
#include "render/ContentRun.h"
#include "render/PageDevice.h"
#include "render/SoftMask.h"

namespace velmo {

void TPDFRenderer::SetExtGState(TContentRun& Run, std::string_view Name) {
    TPDFDictionary* States = Run.SubDict(Run.Resources, "ExtGState");
    if (States == nullptr || Name.size() < 2) return;
    auto* D = ObjAs<TPDFDictionary>(Run.Resolve(States->FindValueByKeyName(Name.substr(1), false)));
    if (D == nullptr) return;
    if (TPDFObject* Type = D->FindValueByKeyName("Type", false)) {
        auto* N = ObjAs<TPDFName>(Run.Resolve(Type));
        if (N == nullptr || N->FValue != "ExtGState") return;
    }
    TPDFGraphicsState& GS = Run.GS;
    auto Number = [&](std::string_view Key, double& Out) {
        auto* N = ObjAs<TPDFNumeric>(Run.Resolve(D->FindValueByKeyName(Key, false)));
        if (N == nullptr || !std::isfinite(N->AsDouble())) return false;
        Out = N->AsDouble();
        return true;
    };
    double V;
    if (Number("LW", V)) GS.LineWidth = V;
    if (Number("LC", V)) GS.LineCap = int32_t(std::clamp(std::nearbyint(V), -1e6, 1e6));
    if (Number("LJ", V)) GS.LineJoin = int32_t(std::clamp(std::nearbyint(V), -1e6, 1e6));
    if (Number("ML", V)) GS.MiterLimit = V;

    if (auto* F = ObjAs<TPDFArray>(Run.Resolve(D->FindValueByKeyName("Font", false)));
        F && F->GetCount() == 2) {
        auto* Ref = ObjAs<TPDFIndRef>(F->GetItem(0));
        auto* Size = ObjAs<TPDFNumeric>(Run.Resolve(F->GetItem(1)));
        if (Ref && Size && std::isfinite(Size->AsDouble())) {
            GS.TextFont = std::to_string(Ref->ObjNum) + " " + std::to_string(Ref->GenNum) + " R";
            GS.TextSize = Size->AsDouble();
            SelectFont(Run);
        }
    }

    if (auto* Dash = ObjAs<TPDFArray>(Run.Resolve(D->FindValueByKeyName("D", false)))) {
        GS.DashArray.clear();
        if (auto* A = ObjAs<TPDFArray>(Run.Resolve(Dash->GetItem(0)))) {
            // A dash array is a handful of numbers; a longer one is cut.
            const int32_t Count = std::min<int32_t>(A->GetCount(), 1024);
            for (int32_t I = 0; I < Count; ++I) {
                auto* N = ObjAs<TPDFNumeric>(Run.Resolve(A->GetItem(I)));
                const double X = N ? N->AsDouble() : 0;
                GS.DashArray.push_back(std::isfinite(X) ? X : 0);
            }
        }
        if (auto* P = ObjAs<TPDFNumeric>(Run.Resolve(Dash->GetItem(1)));
            P && std::isfinite(P->AsDouble()))
            GS.DashPhase = P->AsDouble();
        // The library keeps its dash in doubles, set at once.
        if (Run.DrawsThroughLibrary() && Picasso)
            Picasso->SetLineDashDouble(GS.DashArray, GS.DashPhase);
    }

    TPDFObject* Mask = Run.Resolve(D->FindValueByKeyName("SMask", false));
    if (ObjAs<TPDFName>(Mask)) {
        GS.Softmask = false;
        if (Run.DrawsThroughLibrary())
            ClearLibrarySoftmask(Run);
        else
            Run.LiftMasks();
    } else if (auto* MD = ObjAs<TPDFDictionary>(Mask)) {
        GS.Softmask = true;
        if (Run.DrawsThroughLibrary())
            RenderSoftMaskGroup(Run, MD);
        else
            Run.PageDevice.SoftMask(Run, MD);
    }

    if (Number("CA", V)) GS.StrokeAlpha = V;
    if (Number("ca", V)) GS.FillAlpha = V;
    // /BM names one mode, or lists modes in order of preference: the first
    // one known is taken. The non-separable modes are drawn by the models
    // that blend (the renderer library, cairo and the default model's
    // layers); elsewhere they are left out as every other mode is.
    TPDFObject* BM = Run.Resolve(D->FindValueByKeyName("BM", false));
    auto Take = [&](TPDFObject* O) {
        auto* N = ObjAs<TPDFName>(Run.Resolve(O));
        TPDFBlendMode Mode;
        if (N == nullptr || !BlendModeOfName(N->FValue, Mode)) return false;
        GS.BlendMode = Mode;
        return true;
    };
    if (auto* A = ObjAs<TPDFArray>(BM)) {
        // A list of modes is short; a longer one is cut.
        const int32_t Count = std::min<int32_t>(A->GetCount(), 64);
        for (int32_t I = 0; I < Count; ++I)
            if (Take(A->GetItem(I))) break;
    } else if (BM != nullptr) {
        Take(BM);
    }
}

}  // namespace velmo

namespace velmo {

void TPDFRenderer::ApplySoftMask(TContentRun& Run, TPDFDictionary* MaskDict) {
    // The default model on a bitmap and the cairo model draw through layers.
    const bool Layers =
        Picasso &&
        ((Picasso->Device().ComposesLayersOnBitmap() && Run.PageDevice.Target().BitmapPage) ||
         (Picasso->Device().ComposesLayersInLibrary() && Run.PageDevice.Target().Cairo));
    // Elsewhere the masked drawing becomes an image (MaskImages.cpp).
    const bool Imaged = !Layers && ImagesSoftMasks();
    if (!Run.Visible || (!Layers && !Imaged) || FCanvasRecorder != nullptr) return;
    TVPLSoftmask Mask(FColorManager.get());
    Mask.OnFindObject = OnFindObject;
    Mask.Populate(MaskDict);
    TPDFObject* Entry = MaskDict->FindValueByKeyName("G", false);
    TPDFIndRef* Ref = ObjAs<TPDFIndRef>(Entry);
    auto* G = ObjAs<TPDFStream>(Run.Resolve(Entry));
    if (G == nullptr || G->FDictionary == nullptr) return;
    TPDFDictionary* GD = G->FDictionary;
    if (!Run.StreamVisible(GD)) return;
    // A box of fewer than four numbers gives no clip.
    double Box[4];
    const bool HasBox =
        Run.Numbers(ObjAs<TPDFArray>(Run.Resolve(GD->FindValueByKeyName("BBox", false))), 4, Box);
    TPDFXForm Mat = CanvasMat;
    double M[6];
    if (auto* MA = ObjAs<TPDFArray>(Run.Resolve(GD->FindValueByKeyName("Matrix", false)));
        MA && MA->GetCount() == 6 && Run.Numbers(MA, 6, M)) {
        if (!TryMultiplyXForm({M[0], M[1], M[2], M[3], M[4], M[5]}, CanvasMat, Mat)) return;
    }
    if (Imaged) {
        // The bitmap model's pass makes the mask and its image; a page it
        // cannot hold as a layer gets none there either.
        if (FMaxX <= 0 || FMaxY <= 0 || int64_t(FMaxX) * FMaxY > TBitmap::MaxPixels) return;
        Run.EndMasks(Run.States.size());
        Run.Masks.push_back({Run.States.size(), {}, true, Run.Resources, Run.Pos});
        ++FImagedMasks;
        return;
    }
    // The backdrop of a luminosity mask, in the group's colour space.
    TColor Backdrop = 0;
    if (Mask.SoftmaskType() == ptLuminosity && Mask.GetBCLength() > 0) {
        std::string CS = "DeviceRGB";
        if (auto* Group = Run.SubDict(GD, "Group")) {
            TPDFObject* CSO = Run.Resolve(Group->FindValueByKeyName("CS", false));
            if (auto* N = ObjAs<TPDFName>(CSO)) {
                CS = N->FValue;
            } else if (auto* A = ObjAs<TPDFArray>(CSO)) {
                if (auto* S = ObjAs<TPDFStream>(Run.Resolve(A->GetItem(1))); S && S->FDictionary) {
                    if (auto* Alt = ObjAs<TPDFName>(
                            Run.Resolve(S->FDictionary->FindValueByKeyName("Alternate", false))))
                        CS = Alt->FValue;
                    else if (auto* N2 = ObjAs<TPDFNumeric>(
                                 Run.Resolve(S->FDictionary->FindValueByKeyName("N", false))))
                        CS = N2->AsDouble() == 1   ? "DeviceGray"
                             : N2->AsDouble() == 4 ? "DeviceCMYK"
                                                   : "DeviceRGB";
                }
            }
        }
        TPDFColorManager* CM = FColorManager.get();
        if (CS == "DeviceRGB" && Mask.GetBCLength() >= 3) {
            TPDFRGBColor C{Mask.GetBCArray(0), Mask.GetBCArray(1), Mask.GetBCArray(2)};
            Backdrop = CM->RGB2Color(C);
        } else if (CS == "DeviceCMYK" && Mask.GetBCLength() >= 4) {
            TPDFCMYKColor C{Mask.GetBCArray(0), Mask.GetBCArray(1), Mask.GetBCArray(2),
                            Mask.GetBCArray(3)};
            TPDFRGBColor RGB = CM->CMYK2RGB(C);
            Backdrop = CM->RGB2Color(RGB);
        } else if (CS == "DeviceGray") {
            const double V = std::clamp(Mask.GetBCArray(0), 0.0, 1.0);
            Backdrop = TColor(std::lround(V * 255)) * 0x010101;
        }
    }
    // The transfer function as a table of the 256 mask levels; a function
    // that fails leaves the identity.
    uint8_t Transfer[256];
    for (int I = 0; I < 256; ++I) Transfer[I] = uint8_t(I);
    if (Mask.PDFFunction() != nullptr) {
        try {
            for (int I = 0; I < 256; ++I) {
                const double X = I / 255.0;
                const double Y = Mask.GetFunctionValue(std::span<const double>(&X, 1));
                Transfer[I] = uint8_t(std::lround(std::clamp(std::isfinite(Y) ? Y : 0, 0.0, 1.0) * 255));
            }
        } catch (const std::exception&) {
            for (int I = 0; I < 256; ++I) Transfer[I] = uint8_t(I);
        }
    }
    const int32_t W = FMaxX, H = FMaxY;
    // Two pixels around a box of device coordinates take in its
    // antialiased edge.
    auto PixelBox = [W, H](double X0, double Y0, double X1, double Y1) {
        auto Bound = [](double V, int32_t Limit) {
            return std::isnan(V) ? 0 : int32_t(std::clamp(V, 0.0, double(Limit)));
        };
        return RECT{Bound(std::floor(X0) - 2, W), Bound(std::floor(Y0) - 2, H),
                    Bound(std::ceil(X1) + 2, W), Bound(std::ceil(Y1) + 2, H)};
    };
    const RECT Page{0, 0, W, H};
    // What is drawn under the mask stays within the clip in force now (a
    // box in device pixels on the default model's bitmap).
    RECT ClipBox = Page;
    double CX0 = 0, CY0 = 0, CX1 = 0, CY1 = 0;
    const bool WholePage = FRenderServices && FRenderServices->WholePageSoftMasks;
    if (!WholePage && Picasso->Device().ComposesLayersOnBitmap() &&
        Picasso->VisibleClipBounds(CX0, CY0, CX1, CY1))
        ClipBox = PixelBox(CX0, CY0, CX1, CY1);
    // The group draws nothing outside its box: there the mask is what the
    // backdrop alone gives, the same for every pixel.
    RECT GroupBox = Page;
    if (!WholePage && HasBox) {
        double X0 = INFINITY, Y0 = INFINITY, X1 = -INFINITY, Y1 = -INFINITY;
        bool Finite = true;
        for (const TPDFDoublePoint& P : {TPDFDoublePoint{Box[0], Box[1]},
                                         {Box[0], Box[3]},
                                         {Box[2], Box[3]},
                                         {Box[2], Box[1]}}) {
            TPDFDoublePoint Q;
            TransformPoint(Mat, P, Q);
            Finite = Finite && std::isfinite(Q.X) && std::isfinite(Q.Y);
            X0 = std::min(X0, Q.X), X1 = std::max(X1, Q.X);
            Y0 = std::min(Y0, Q.Y), Y1 = std::max(Y1, Q.Y);
        }
        if (Finite) GroupBox = PixelBox(X0, Y0, X1, Y1);
    }
    // Only the pixels of the group's box within the clip are read from the
    // group's drawing: it is drawn as far right and down as they reach, on
    // the device's own pixels, so that it comes out as drawn whole (over
    // one pixel, that the drawing still fails where it would, when they
    // are none).
    const POINT Extent{std::max<int32_t>(1, std::min(ClipBox.right, GroupBox.right)),
                       std::max<int32_t>(1, std::min(ClipBox.bottom, GroupBox.bottom))};
    const int32_t WW = std::min(W, int32_t(Extent.x)), WH = std::min(H, int32_t(Extent.y));
    const TColor FirstBackground =
        Mask.SoftmaskType() == ptLuminosity ? Backdrop : TColor(0xFFFFFF);
    TBitmap First;
    if (!RenderGroupBitmap(Run, G, Ref, Mat, HasBox ? Box : nullptr, FirstBackground, First,
                           &Extent) ||
        First.Width() != WW || First.Height() != WH)
        return;
    // The group's alpha: drawn over white and over black, a pixel covered
    // with alpha a differs between the two by (1 - a) · 255.
    TBitmap Second;
    if (Mask.SoftmaskType() != ptLuminosity &&
        (!RenderGroupBitmap(Run, G, Ref, Mat, HasBox ? Box : nullptr, 0, Second, &Extent) ||
         Second.Width() != WW || Second.Height() != WH))
        return;
    FLargestMaskBitmap = std::max(FLargestMaskBitmap, int64_t(WW) * WH);
    auto LevelOf = [&](TColor OnFirst, TColor OnSecond) -> uint8_t {
        if (Mask.SoftmaskType() == ptLuminosity) {
            const double L = 0.3 * (OnFirst & 0xFF) + 0.59 * ((OnFirst >> 8) & 0xFF) +
                             0.11 * ((OnFirst >> 16) & 0xFF);
            return Transfer[std::clamp<long>(std::lround(L), 0, 255)];
        }
        return Transfer[AlphaOverBackdrops(OnFirst, OnSecond)];
    };
    auto Level = [&](int32_t X, int32_t Y) -> uint8_t {
        return LevelOf(First.GetPixel(X, Y),
                       Mask.SoftmaskType() == ptLuminosity ? TColor(0) : Second.GetPixel(X, Y));
    };
    auto Inside = [](const RECT& R, int32_t X, int32_t Y) {
        return X >= R.left && X < R.right && Y >= R.top && Y < R.bottom;
    };
    // A pixel outside the group's box, if the page has one, holds only the
    // backgrounds the group was drawn over.
    uint8_t Outside = 0;
    for (const POINT& P : {POINT{0, 0}, POINT{W - 1, 0}, POINT{0, H - 1}, POINT{W - 1, H - 1}})
        if (!Inside(GroupBox, P.x, P.y)) {
            Outside = LevelOf(FirstBackground, 0);
            break;
        }
    // Where the mask is 0 nothing shows: only the group's box counts.
    RECT MaskBox = ClipBox;
    if (Outside == 0) {
        MaskBox.left = std::max(MaskBox.left, GroupBox.left);
        MaskBox.top = std::max(MaskBox.top, GroupBox.top);
        MaskBox.right = std::min(MaskBox.right, GroupBox.right);
        MaskBox.bottom = std::min(MaskBox.bottom, GroupBox.bottom);
    }
    MaskBox.right = std::max(MaskBox.right, MaskBox.left);
    MaskBox.bottom = std::max(MaskBox.bottom, MaskBox.top);
    const int32_t BW = MaskBox.right - MaskBox.left, BH = MaskBox.bottom - MaskBox.top;
    std::vector<uint8_t> Coverage(size_t(BW) * size_t(BH), Outside);
    for (int32_t Y = std::max(MaskBox.top, GroupBox.top);
         Y < std::min(MaskBox.bottom, GroupBox.bottom); ++Y) {
        uint8_t* Row = Coverage.data() + size_t(Y - MaskBox.top) * size_t(BW);
        for (int32_t X = std::max(MaskBox.left, GroupBox.left);
             X < std::min(MaskBox.right, GroupBox.right); ++X)
            Row[X - MaskBox.left] = Level(X, Y);
    }
    // A mask set again at the same level replaces the one before.
    Run.EndMasks(Run.States.size());
    // The bitmap model lays the layer on within the box alone: the layer
    // holds only the box's pixels, drawn on in the device's own.
    int32_t LW = W, LH = H, LX = 0, LY = 0;
    if (Picasso->Device().ComposesLayersOnBitmap()) {
        LW = std::clamp<int32_t>(MaskBox.right, 1, W);
        LH = std::clamp<int32_t>(MaskBox.bottom, 1, H);
        LX = std::clamp<int32_t>(MaskBox.left, 0, LW - 1);
        LY = std::clamp<int32_t>(MaskBox.top, 0, LH - 1);
    }
    if (!Picasso->BeginMaskLayer(LW, LH, LX, LY)) return;
    FLargestMaskLayer = std::max(FLargestMaskLayer, int64_t(LW - LX) * (LH - LY));
    TContentRun::TMaskInForce InForce{Run.States.size(), std::move(Coverage), false, Run.Resources,
                                      Run.Pos};
    InForce.Boxed = true;
    InForce.Box = MaskBox;
    InForce.Outside = Outside;
    Run.Masks.push_back(std::move(InForce));
}

}  // namespace velmo
