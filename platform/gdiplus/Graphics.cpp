// Graphics, paths, pens, brushes, regions and matrices; image drawing is in
// GraphicsImages.cpp, fonts and driver strings in GraphicsText.cpp.
//
// Every call checks its handles against the live objects of their kind and
// refuses NaN, infinite values and singular matrices with InvalidParameter
// before anything reaches the rasteriser. Deleting removes a handle from the
// live table before the object is freed, so a second delete gives a status.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/gdiplus/ClipPixels.h"
#include "platform/gdiplus/Coverage.h"
#include "platform/gdiplus/GraphicsCore.h"
#include "platform/gdiplus/GraphicsInternal.h"
#include "platform/gdiplus/TargetWindow.h"

namespace velmo::gdiplus {

using namespace graphicsimpl;

TClipItem::~TClipItem() {
    std::shared_ptr<const TClipItem> Next = std::move(Prev);
    while (Next && Next.use_count() == 1) Next = std::move(Next->Prev);
}

bool IsAxisRectangle(const TDevicePath& P, double& L, double& T, double& R, double& B) {
    const size_t N = P.Types.size();
    if (P.XY.size() != 2 * N || N < 4) return false;
    if ((P.Types[0] & PathPointTypePathTypeMask) != PathPointTypeStart) return false;
    // The corners: a point repeating the one before it adds nothing, nor
    // does a last one back on the first.
    double X[5], Y[5];
    size_t Corners = 0;
    for (size_t I = 0; I < N; ++I) {
        if (I > 0 && (P.Types[I] & PathPointTypePathTypeMask) != PathPointTypeLine) return false;
        const double PX = P.XY[2 * I], PY = P.XY[2 * I + 1];
        if (Corners > 0 && PX == X[Corners - 1] && PY == Y[Corners - 1]) continue;
        if (Corners == 5) return false;
        X[Corners] = PX, Y[Corners] = PY;
        ++Corners;
    }
    if (Corners == 5 && X[4] == X[0] && Y[4] == Y[0]) Corners = 4;
    if (Corners != 4) return false;
    const bool Across = Y[0] == Y[1] && X[1] == X[2] && Y[2] == Y[3] && X[3] == X[0];
    const bool Down = X[0] == X[1] && Y[1] == Y[2] && X[2] == X[3] && Y[3] == Y[0];
    if (!Across && !Down) return false;
    L = std::min(X[0], X[2]), R = std::max(X[0], X[2]);
    T = std::min(Y[0], Y[2]), B = std::max(Y[0], Y[2]);
    return true;
}

}  // namespace velmo::gdiplus

namespace velmo {

void GpRegion::Add(gdiplus::TDevicePath P) {
    Add(std::make_shared<const gdiplus::TDevicePath>(std::move(P)));
}

void GpRegion::Add(std::shared_ptr<const gdiplus::TDevicePath> P) {
    auto Item = std::make_shared<gdiplus::TClipItem>();
    gdiplus::TClipItem& I = *Item;
    I.Path = std::move(P);
    I.Prev = Last;
    const gdiplus::TClipItem* Before = Last.get();
    I.Count = Before ? Before->Count + 1 : 1;
    const std::vector<double>& XY = I.Path->XY;
    if (XY.size() < 2) {
        I.Void = true;
    } else {
        I.L = I.R = XY[0], I.T = I.B = XY[1];
        for (size_t K = 0; K + 1 < XY.size(); K += 2) {
            I.L = std::min(I.L, XY[K]), I.R = std::max(I.R, XY[K]);
            I.T = std::min(I.T, XY[K + 1]), I.B = std::max(I.B, XY[K + 1]);
        }
    }
    double RL = 0, RT = 0, RR = 0, RB = 0;
    I.Rect = !I.Void && gdiplus::IsAxisRectangle(*I.Path, RL, RT, RR, RB);
    I.Shape = I.Rect ? (Before ? Before->Shape : nullptr) : Item.get();
    I.ShapeCount = (Before ? Before->ShapeCount : 0) + (I.Rect ? 0 : 1);
    I.ShapePoints = (Before ? Before->ShapePoints : 0) + (I.Rect ? 0 : I.Path->Types.size());
    if (Before) {
        I.Void = I.Void || Before->Void;
        if (!I.Void) {
            I.L = std::max(I.L, Before->L), I.T = std::max(I.T, Before->T);
            I.R = std::min(I.R, Before->R), I.B = std::min(I.B, Before->B);
        }
        I.HasRect = Before->HasRect;
        I.RL = Before->RL, I.RT = Before->RT, I.RR = Before->RR, I.RB = Before->RB;
    }
    if (I.Rect) {
        if (I.HasRect) {
            I.RL = std::max(I.RL, RL), I.RT = std::max(I.RT, RT);
            I.RR = std::min(I.RR, RR), I.RB = std::min(I.RB, RB);
        } else {
            I.HasRect = true;
            I.RL = RL, I.RT = RT, I.RR = RR, I.RB = RB;
        }
    }
    Last = std::move(Item);
}

std::vector<const gdiplus::TDevicePath*> GpRegion::Items() const {
    std::vector<const gdiplus::TDevicePath*> List(Count());
    size_t K = List.size();
    for (const gdiplus::TClipItem* I = Last.get(); I && K > 0; I = I->Prev.get())
        List[--K] = I->Path.get();
    return List;
}

std::vector<const gdiplus::TDevicePath*> GpRegion::ShapeItems() const {
    std::vector<const gdiplus::TDevicePath*> List;
    for (const gdiplus::TClipItem* I = Last ? Last->Shape : nullptr; I; I = I->PrevShape())
        List.push_back(I->Path.get());
    std::reverse(List.begin(), List.end());
    return List;
}

}  // namespace velmo

namespace velmo::gdiplus {

namespace {

// The path in device coordinates under M, transformed once for every
// operation that asks for it under the same matrix.
std::shared_ptr<const TDevicePath> DeviceOf(const GpPath& P, const TGpXForm& M) {
    const TGpXForm& F = P.DeviceFor;
    if (P.Device && F.M11 == M.M11 && F.M12 == M.M12 && F.M21 == M.M21 && F.M22 == M.M22 &&
        F.Dx == M.Dx && F.Dy == M.Dy)
        return P.Device;
    P.Device = std::make_shared<const TDevicePath>(ToDevice(P, M));
    P.DeviceFor = M;
    return P.Device;
}

TGPStatus AddPoint(GpPath* Path, GpREAL X, GpREAL Y, uint8_t Type) {
    Path->Changed();
    try {
        Path->Points.push_back({X, Y});
        Path->Types.push_back(Type);
    } catch (const std::bad_alloc&) {
        return gsOutOfMemory;
    }
    return gsOk;
}

// Brush space is fixed by transforms the caller sets; they must stay
// invertible.
TGPStatus SetTransform(TGpXForm& Target, const TGpXForm& Value) {
    if (!Value.Invertible()) return gsInvalidParameter;
    Target = Value;
    return gsOk;
}

TGPStatus Combine(TGpXForm& Target, const TGpXForm& M, GpMatrixOrder Order) {
    if (Order != MatrixOrderPrepend && Order != MatrixOrderAppend) return gsInvalidParameter;
    if (!M.Invertible()) return gsInvalidParameter;
    return SetTransform(Target,
                        Order == MatrixOrderPrepend ? Multiply(M, Target) : Multiply(Target, M));
}

bool ValidCap(GpLineCap Cap) { return Cap >= LineCapFlat && Cap <= LineCapTriangle; }

// Bounds of a cubic Bézier's extent along one axis.
void CubicRange(double P0, double P1, double P2, double P3, double& Lo, double& Hi) {
    Lo = std::min(Lo, std::min(P0, P3));
    Hi = std::max(Hi, std::max(P0, P3));
    // Derivative roots: a t² + b t + c = 0.
    const double A = -P0 + 3 * P1 - 3 * P2 + P3, B = 2 * (P0 - 2 * P1 + P2), C = P1 - P0;
    auto At = [&](double T) {
        if (T > 0 && T < 1) {
            const double U = 1 - T;
            const double V =
                U * U * U * P0 + 3 * U * U * T * P1 + 3 * U * T * T * P2 + T * T * T * P3;
            Lo = std::min(Lo, V), Hi = std::max(Hi, V);
        }
    };
    if (std::fabs(A) < 1e-12) {
        if (std::fabs(B) > 1e-12) At(-C / B);
        return;
    }
    const double D = B * B - 4 * A * C;
    if (D < 0) return;
    const double S = std::sqrt(D);
    At((-B + S) / (2 * A));
    At((-B - S) / (2 * A));
}

}  // namespace

bool GraphicsResolution(GpGraphics* Graphics, GpREAL& DpiX, GpREAL& DpiY) {
    if (!LiveGraphics(Graphics)) return false;
    double X = 96, Y = 96;
    Graphics->Device->Resolution(X, Y);
    DpiX = GpREAL(X), DpiY = GpREAL(Y);
    return true;
}

// ---- Graphics ----

namespace {

// A metafile being recorded into a caller's stream. Freeing it (disposing
// of the image) ends the recording and writes the metafile at the stream's
// position; graphics still made on it then draw nothing.
struct TGpRecordedMetafile : GpImage {
    GpIStream* Stream = nullptr;  // one reference held
    std::unique_ptr<TGpRecording> Recording;
    // No graphics was made on it: nothing is written.
    bool Used = false;

    ~TGpRecordedMetafile() override {
        if (Recording && Stream && Used) {
            const std::string Bytes = Recording->Finish();
            size_t At = 0;
            while (At < Bytes.size()) {
                const uint32_t Part = uint32_t(std::min<size_t>(Bytes.size() - At, 1u << 30));
                uint32_t Done = 0;
                if (Stream->Write(Bytes.data() + At, Part, &Done) < 0 || Done == 0) break;
                At += Done;
            }
        }
        if (Stream) Stream->Release();
    }
};

}  // namespace

TGPStatus GdipCreateFromHDC(HDC Dc, GpGraphics** Graphics) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!Graphics) return gsInvalidParameter;
    if (!WithDcTarget(Dc, [](TBitmap&, const pixman_region32*) {})) return gsInvalidParameter;
    GpGraphics* G = Register<GpGraphics>(TGpKind::Graphics);
    if (!G) return gsOutOfMemory;
    G->Device = NewDcDevice(Dc);
    *Graphics = G;
    return gsOk;
}

TGPStatus GdipGetImageGraphicsContext(GpImage* Image, GpGraphics** Graphics) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!Graphics || !IsLive(Image, TGpKind::Image)) return gsInvalidParameter;
    if (auto* M = dynamic_cast<TGpRecordedMetafile*>(Image)) {
        GpGraphics* G = Register<GpGraphics>(TGpKind::Graphics);
        if (!G) return gsOutOfMemory;
        G->Device = M->Recording->NewDevice();
        M->Used = true;
        *Graphics = G;
        return gsOk;
    }
    if (Image->IsMetafile) return gsNotImplemented;
    auto* B = dynamic_cast<GpBitmap*>(Image);
    if (!B) return gsInvalidParameter;
    // As the platform: no graphics on indexed formats.
    if (B->Format != PixelFormat24bppRGB && B->Format != PixelFormat32bppRGB &&
        B->Format != PixelFormat32bppARGB && B->Format != PixelFormat32bppPARGB)
        return gsOutOfMemory;
    GpGraphics* G = Register<GpGraphics>(TGpKind::Graphics);
    if (!G) return gsOutOfMemory;
    G->Device = NewBitmapDevice(B);
    *Graphics = G;
    return gsOk;
}

TGPStatus GdipDeleteGraphics(GpGraphics* Graphics) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!RemoveLive(Graphics, TGpKind::Graphics)) return gsInvalidParameter;
    delete Graphics;
    return gsOk;
}

TGPStatus GdipSetSmoothingMode(GpGraphics* Graphics, GpSmoothingMode Mode) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!LiveGraphics(Graphics) || Mode < SmoothingModeDefault || Mode > 5)
        return gsInvalidParameter;
    Graphics->Smoothing = Mode;
    return gsOk;
}

TGPStatus GdipSetPixelOffsetMode(GpGraphics* Graphics, GpPixelOffsetMode Mode) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!LiveGraphics(Graphics) || Mode < PixelOffsetModeDefault || Mode > PixelOffsetModeHalf)
        return gsInvalidParameter;
    Graphics->PixelOffset = Mode;
    return gsOk;
}

TGPStatus GdipSetInterpolationMode(GpGraphics* Graphics, GpInterpolationMode Mode) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!LiveGraphics(Graphics) || Mode < InterpolationModeDefault ||
        Mode > InterpolationModeHighQualityBicubic)
        return gsInvalidParameter;
    Graphics->Interpolation = Mode;
    return gsOk;
}

TGPStatus GdipSetCompositingMode(GpGraphics* Graphics, GpCompositingMode Mode) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!LiveGraphics(Graphics) ||
        (Mode != CompositingModeSourceOver && Mode != CompositingModeSourceCopy))
        return gsInvalidParameter;
    Graphics->Compositing = Mode;
    return gsOk;
}

TGPStatus GdipSetCompositingQuality(GpGraphics* Graphics, GpCompositingQuality Quality) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!LiveGraphics(Graphics) || Quality < 0 || Quality > 4) return gsInvalidParameter;
    Graphics->Quality = Quality;
    return gsOk;
}

TGPStatus GdipSetPageUnit(GpGraphics* Graphics, GpUnit Unit) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!LiveGraphics(Graphics) || Unit < UnitDisplay || Unit > UnitMillimeter)
        return gsInvalidParameter;
    Graphics->PageUnit = Unit;
    return gsOk;
}

TGPStatus GdipSetWorldTransform(GpGraphics* Graphics, GpMatrix* Matrix) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!LiveGraphics(Graphics) || !LiveMatrix(Matrix)) return gsInvalidParameter;
    return SetTransform(Graphics->World, Matrix->X);
}

TGPStatus GdipGraphicsClear(GpGraphics* Graphics, GpARGB Color) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!LiveGraphics(Graphics)) return gsInvalidParameter;
    return Graphics->Device->Clear(StateOf(*Graphics), Color);
}

TGPStatus GdipGetVisibleClipBounds(GpGraphics* Graphics, GpRectF* Rect) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!LiveGraphics(Graphics) || !Rect) return gsInvalidParameter;
    int X0, Y0, X1, Y1;
    if (!Graphics->Device->ClipBox(X0, Y0, X1, Y1)) return gsInvalidParameter;
    double L = X0, T = Y0, R = X1, B = Y1;
    const GpRegion& C = Graphics->Clip;
    if (C.Empty) R = L, B = T;
    if (!C.Infinite && C.Last) {
        const gdiplus::TClipItem& I = *C.Last;
        if (I.Void)
            R = L, B = T;
        else
            L = std::max(L, I.L), T = std::max(T, I.T), R = std::min(R, I.R), B = std::min(B, I.B);
    }
    if (R < L) R = L;
    if (B < T) B = T;
    // Back into world units: the bounds of the corners.
    const TGpXForm Back = WorldToDevice(*Graphics).Inverse();
    double WL = INFINITY, WT = INFINITY, WR = -INFINITY, WB = -INFINITY;
    const double Corners[4][2] = {{L, T}, {R, T}, {L, B}, {R, B}};
    for (const auto& Corner : Corners) {
        double X, Y;
        Back.Apply(Corner[0], Corner[1], X, Y);
        WL = std::min(WL, X), WR = std::max(WR, X), WT = std::min(WT, Y), WB = std::max(WB, Y);
    }
    *Rect = GpRectF{GpREAL(WL), GpREAL(WT), GpREAL(WR - WL), GpREAL(WB - WT)};
    return gsOk;
}

// ---- Regions and clipping ----

TGPStatus GdipCreateRegion(GpRegion** Region) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!Region) return gsInvalidParameter;
    GpRegion* R = Register<GpRegion>(TGpKind::Region);
    if (!R) return gsOutOfMemory;
    *Region = R;
    return gsOk;
}

TGPStatus GdipDeleteRegion(GpRegion* Region) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!RemoveLive(Region, TGpKind::Region)) return gsInvalidParameter;
    delete Region;
    return gsOk;
}

TGPStatus GdipGetClip(GpGraphics* Graphics, GpRegion* Region) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!LiveGraphics(Graphics) || !LiveRegion(Region)) return gsInvalidParameter;
    try {
        *Region = Graphics->Clip;
    } catch (const std::bad_alloc&) {
        return gsOutOfMemory;
    }
    return gsOk;
}

namespace {

TGPStatus CombineClip(GpRegion& Clip, const GpRegion& With, GpCombineMode Mode) {
    try {
        if (Mode == CombineModeReplace) {
            Clip = With;
            return gsOk;
        }
        if (Mode != CombineModeIntersect) {
            return Mode >= CombineModeUnion && Mode <= CombineModeComplement ? gsNotImplemented
                                                                             : gsInvalidParameter;
        }
        if (With.Empty) {
            Clip = GpRegion{false, true, {}};
        } else if (!With.Infinite && !Clip.Empty) {
            Clip.Infinite = false;
            if (!Clip.Last) {
                Clip.Last = With.Last;
            } else {
                // The items of With, first added first, their paths shared.
                std::vector<const TClipItem*> Chain;
                for (const TClipItem* I = With.Last.get(); I; I = I->Prev.get()) Chain.push_back(I);
                for (auto I = Chain.rbegin(); I != Chain.rend(); ++I) Clip.Add((*I)->Path);
            }
        }
    } catch (const std::bad_alloc&) {
        return gsOutOfMemory;
    }
    return gsOk;
}

}  // namespace

TGPStatus GdipSetClipRegion(GpGraphics* Graphics, GpRegion* Region, GpCombineMode Mode) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!LiveGraphics(Graphics) || !LiveRegion(Region)) return gsInvalidParameter;
    if (Region == &Graphics->Clip) return gsOk;
    const GpRegion Copy = *Region;
    return CombineClip(Graphics->Clip, Copy, Mode);
}

TGPStatus GdipSetClipPath(GpGraphics* Graphics, GpPath* Path, GpCombineMode Mode) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!LiveGraphics(Graphics) || !LivePath(Path)) return gsInvalidParameter;
    GpRegion R;
    R.Infinite = false;
    if (Path->Points.empty()) {
        R.Empty = true;
    } else {
        try {
            R.Add(DeviceOf(*Path, WorldToDevice(*Graphics)));
        } catch (const std::bad_alloc&) {
            return gsOutOfMemory;
        }
    }
    return CombineClip(Graphics->Clip, R, Mode);
}

// ---- Paths ----

TGPStatus GdipCreatePath(GpFillMode Mode, GpPath** Path) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!Path || (Mode != FillModeAlternate && Mode != FillModeWinding)) return gsInvalidParameter;
    GpPath* P = Register<GpPath>(TGpKind::Path);
    if (!P) return gsOutOfMemory;
    P->Fill = Mode;
    *Path = P;
    return gsOk;
}

TGPStatus GdipCreatePath2(const GpPointF* Points, const uint8_t* Types, int32_t Count,
                          GpFillMode Mode, GpPath** Path) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!Path || Count < 0 || (Count > 0 && (!Points || !Types)) ||
        (Mode != FillModeAlternate && Mode != FillModeWinding))
        return gsInvalidParameter;
    // Every figure begins with a start point; Bézier points come in threes.
    int Run = 0;
    for (int32_t I = 0; I < Count; ++I) {
        const uint8_t Kind = Types[I] & PathPointTypePathTypeMask;
        if (!Finite(Points[I].X, Points[I].Y)) return gsInvalidParameter;
        if (I == 0 && Kind != PathPointTypeStart) return gsInvalidParameter;
        if (Kind == PathPointTypeBezier) {
            ++Run;
        } else {
            if (Run % 3 != 0) return gsInvalidParameter;
            Run = 0;
            if (Kind != PathPointTypeStart && Kind != PathPointTypeLine) return gsInvalidParameter;
        }
        if (Types[I] & PathPointTypeCloseSubpath) {
            if (Run % 3 != 0) return gsInvalidParameter;
            Run = 0;
        }
    }
    if (Run % 3 != 0) return gsInvalidParameter;
    GpPath* P = Register<GpPath>(TGpKind::Path);
    if (!P) return gsOutOfMemory;
    try {
        P->Points.assign(Points, Points + Count);
        P->Types.assign(Types, Types + Count);
    } catch (const std::bad_alloc&) {
        RemoveLive(P, TGpKind::Path);
        delete P;
        return gsOutOfMemory;
    }
    P->Fill = Mode;
    P->StartFigure = Count == 0 || (Types[Count - 1] & PathPointTypeCloseSubpath) != 0;
    *Path = P;
    return gsOk;
}

TGPStatus GdipDeletePath(GpPath* Path) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!RemoveLive(Path, TGpKind::Path)) return gsInvalidParameter;
    delete Path;
    return gsOk;
}

TGPStatus GdipAddPathLine(GpPath* Path, GpREAL X1, GpREAL Y1, GpREAL X2, GpREAL Y2) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!LivePath(Path) || !Finite(X1, Y1, X2, Y2)) return gsInvalidParameter;
    TGPStatus S =
        AddPoint(Path, X1, Y1, Path->StartFigure ? PathPointTypeStart : PathPointTypeLine);
    if (S == gsOk) S = AddPoint(Path, X2, Y2, PathPointTypeLine);
    if (S == gsOk) Path->StartFigure = false;
    return S;
}

TGPStatus GdipAddPathBezier(GpPath* Path, GpREAL X1, GpREAL Y1, GpREAL X2, GpREAL Y2, GpREAL X3,
                            GpREAL Y3, GpREAL X4, GpREAL Y4) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!LivePath(Path) || !Finite(X1, Y1, X2, Y2, X3, Y3, X4, Y4)) return gsInvalidParameter;
    const size_t Before = Path->Points.size();
    TGPStatus S =
        AddPoint(Path, X1, Y1, Path->StartFigure ? PathPointTypeStart : PathPointTypeLine);
    if (S == gsOk) S = AddPoint(Path, X2, Y2, PathPointTypeBezier);
    if (S == gsOk) S = AddPoint(Path, X3, Y3, PathPointTypeBezier);
    if (S == gsOk) S = AddPoint(Path, X4, Y4, PathPointTypeBezier);
    if (S != gsOk) {
        Path->Points.resize(Before);
        Path->Types.resize(Before);
        Path->Changed();
        return S;
    }
    Path->StartFigure = false;
    return gsOk;
}

TGPStatus GdipStartPathFigure(GpPath* Path) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!LivePath(Path)) return gsInvalidParameter;
    Path->StartFigure = true;
    return gsOk;
}

TGPStatus GdipClosePathFigure(GpPath* Path) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!LivePath(Path)) return gsInvalidParameter;
    if (!Path->Types.empty() && !Path->StartFigure) {
        Path->Types.back() |= PathPointTypeCloseSubpath;
        Path->Changed();
    }
    Path->StartFigure = true;
    return gsOk;
}

TGPStatus GdipSetPathFillMode(GpPath* Path, GpFillMode Mode) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!LivePath(Path) || (Mode != FillModeAlternate && Mode != FillModeWinding))
        return gsInvalidParameter;
    Path->Fill = Mode;
    Path->Changed();
    return gsOk;
}

TGPStatus GdipGetPointCount(GpPath* Path, int32_t* Count) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!LivePath(Path) || !Count) return gsInvalidParameter;
    *Count = int32_t(std::min<size_t>(Path->Points.size(), INT32_MAX));
    return gsOk;
}

TGPStatus GdipGetPathWorldBounds(GpPath* Path, GpRectF* Bounds, const GpMatrix* Matrix,
                                 const GpPen* Pen) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!LivePath(Path) || !Bounds || (Matrix && !LiveMatrix(Matrix)) || (Pen && !LivePen(Pen)))
        return gsInvalidParameter;
    if (Path->Points.empty()) {
        *Bounds = GpRectF{};
        return gsOk;
    }
    const TGpXForm M = Matrix ? Matrix->X : TGpXForm{};
    if (!M.Finite()) return gsInvalidParameter;
    const TDevicePath D = ToDevice(*Path, M);
    const size_t N = D.Types.size();
    double L = INFINITY, T = INFINITY, R = -INFINITY, B = -INFINITY;
    for (size_t I = 0; I < N; ++I) {
        const bool Curve =
            (D.Types[I] & PathPointTypePathTypeMask) == PathPointTypeBezier && I > 0 && I + 2 < N;
        if (Curve) {
            CubicRange(D.XY[2 * I - 2], D.XY[2 * I], D.XY[2 * I + 2], D.XY[2 * I + 4], L, R);
            CubicRange(D.XY[2 * I - 1], D.XY[2 * I + 1], D.XY[2 * I + 3], D.XY[2 * I + 5], T, B);
            I += 2;
        } else {
            L = std::min(L, D.XY[2 * I]), R = std::max(R, D.XY[2 * I]);
            T = std::min(T, D.XY[2 * I + 1]), B = std::max(B, D.XY[2 * I + 1]);
        }
    }
    if (Pen) {
        // Half the pen's width, through its transform, on every side.
        const TGpXForm& P = Pen->Transform;
        const double Scale = std::max(std::hypot(P.M11, P.M12), std::hypot(P.M21, P.M22));
        const double Half = Pen->Width * Scale / 2;
        L -= Half, T -= Half, R += Half, B += Half;
    }
    *Bounds = GpRectF{GpREAL(L), GpREAL(T), GpREAL(R - L), GpREAL(B - T)};
    return gsOk;
}

TGPStatus GdipFillPath(GpGraphics* Graphics, GpBrush* Brush, GpPath* Path) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!LiveGraphics(Graphics) || !LiveBrush(Brush) || !LivePath(Path)) return gsInvalidParameter;
    if (Path->Points.empty()) return gsOk;
    TGpSource Source;
    Source.Brush = Brush;
    Source.WorldToDevice = WorldToDevice(*Graphics);
    std::shared_ptr<const TDevicePath> D;
    try {
        D = DeviceOf(*Path, Source.WorldToDevice);
    } catch (const std::bad_alloc&) {
        return gsOutOfMemory;
    }
    return Graphics->Device->Paint(StateOf(*Graphics), *D, nullptr, Source);
}

bool CoverageState(GpGraphics* Graphics, TGpXForm& WorldToDevice, bool& AntiAlias,
                   bool& HalfPixelCentres) {
    if (!Started() || !LiveGraphics(Graphics)) return false;
    const TGpDrawState S = StateOf(*Graphics);
    WorldToDevice = gdiplus::WorldToDevice(*Graphics);
    AntiAlias = S.AntiAlias;
    HalfPixelCentres = S.HalfPixelCentres;
    return true;
}

bool CoverageRasterOver(GpGraphics* Graphics) {
    return Started() && LiveGraphics(Graphics) && Graphics->Device &&
           Graphics->Device->Raster() && !StateOf(*Graphics).SourceCopy;
}

bool SetTextureOrigin(GpTexture* Texture, int X, int Y) {
    if (!Started() || !LiveBrush(Texture) || Texture->Kind != TGpBrushKind::Texture ||
        Texture->Wrap != WrapModeClamp)
        return false;
    Texture->OriginX = X;
    Texture->OriginY = Y;
    return true;
}

bool SampleAlike(GpGraphics* A, GpGraphics* B) {
    if (!Started() || !LiveGraphics(A) || !LiveGraphics(B) || !A->Device || !B->Device ||
        !A->Device->Raster() || !B->Device->Raster())
        return false;
    const TGpDrawState SA = StateOf(*A), SB = StateOf(*B);
    const TGpXForm WA = gdiplus::WorldToDevice(*A), WB = gdiplus::WorldToDevice(*B);
    return SA.HalfPixelCentres == SB.HalfPixelCentres && SA.Interpolation == SB.Interpolation &&
           WA.M11 == WB.M11 && WA.M12 == WB.M12 && WA.M21 == WB.M21 && WA.M22 == WB.M22 &&
           WA.Dx == WB.Dx && WA.Dy == WB.Dy;
}

namespace {

// The clip's rectangle when the answer of a mask test depends on where its
// edges lie; otherwise nullptr with the answer in Answer: yes for no clip
// or one that keeps nothing, no for a clip shape or a graphics not alive.
const TClipItem* ClipRectangleToTest(GpGraphics* Graphics, bool& Answer) {
    Answer = false;
    if (!Started() || !LiveGraphics(Graphics)) return nullptr;
    const GpRegion& C = Graphics->Clip;
    Answer = true;
    if (C.Infinite || C.Empty || !C.Last) return nullptr;
    const TClipItem& I = *C.Last;
    if (I.Shape) {
        Answer = false;
        return nullptr;
    }
    if (I.Void || !(I.RR > I.RL && I.RB > I.RT)) return nullptr;
    return &I;
}

}  // namespace

bool CoverageClipPlain(GpGraphics* Graphics) {
    bool Answer = false;
    const TClipItem* Rect = ClipRectangleToTest(Graphics, Answer);
    if (!Rect) return Answer;
    const TClipItem& I = *Rect;
    int Width = 0, Height = 0;
    if (!Graphics->Device->PlaneSize(Width, Height)) return false;
    const double Shift = StateOf(*Graphics).HalfPixelCentres ? 0.0 : 0.5;
    TGpPixelBox Box;
    return ClipRectPixels(I.RL, I.RT, I.RR, I.RB, Shift, Width, Height, Box);
}

bool CoverageClipRectangles(GpGraphics* Graphics) {
    bool Answer = false;
    const TClipItem* Rect = ClipRectangleToTest(Graphics, Answer);
    if (!Rect) return Answer;
    const TClipItem& I = *Rect;
    return std::isfinite(I.RL) && std::isfinite(I.RT) && std::isfinite(I.RR) &&
           std::isfinite(I.RB);
}

bool CoverageClipShapes(GpGraphics* Graphics) {
    if (!Started() || !LiveGraphics(Graphics)) return false;
    const GpRegion& C = Graphics->Clip;
    if (C.Infinite || C.Empty || !C.Last || !C.Last->Shape) return CoverageClipRectangles(Graphics);
    // Every mask is tested against every segment of the shapes.
    constexpr size_t MaxShapePoints = 4096;
    const TClipItem& I = *C.Last;
    return I.ShapePoints <= MaxShapePoints &&
           (!I.HasRect || !(I.RR > I.RL && I.RB > I.RT) ||
            (std::isfinite(I.RL) && std::isfinite(I.RT) && std::isfinite(I.RR) &&
             std::isfinite(I.RB)));
}

TGPStatus SetTargetWindow(GpGraphics* Graphics, int32_t X, int32_t Y, int32_t PlaneWidth,
                          int32_t PlaneHeight) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!LiveGraphics(Graphics)) return gsInvalidParameter;
    return Graphics->Device->SetWindow(X, Y, PlaneWidth, PlaneHeight) ? gsOk : gsInvalidParameter;
}

TGPStatus FillCoverages(GpGraphics* Graphics, GpBrush* Brush, const TGpPlacedCoverage* Masks,
                        size_t Count, bool ClipEdges, std::vector<size_t>* Left) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!LiveGraphics(Graphics) || !LiveBrush(Brush) || (Count > 0 && !Masks))
        return gsInvalidParameter;
    if (Brush->Kind != TGpBrushKind::Solid) return gsNotImplemented;
    for (size_t I = 0; I < Count; ++I) {
        const TGpCoverage* M = Masks[I].Mask;
        if (!M || M->Width < 0 || M->Height < 0 || M->Stride < M->Width ||
            M->Bits.size() < size_t(M->Stride) * size_t(M->Height))
            return gsInvalidParameter;
    }
    TGpSource Source;
    Source.Brush = Brush;
    Source.WorldToDevice = WorldToDevice(*Graphics);
    return Graphics->Device->PaintCoverage(StateOf(*Graphics), Masks, Count, Source, ClipEdges,
                                           Left);
}

TGPStatus GdipDrawPath(GpGraphics* Graphics, GpPen* Pen, GpPath* Path) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!LiveGraphics(Graphics) || !LivePen(Pen) || !LivePath(Path)) return gsInvalidParameter;
    if (Path->Points.empty()) return gsOk;
    TGpSource Source;
    Source.Color = Pen->Color;
    Source.Brush = Pen->Brush.get();
    Source.WorldToDevice = WorldToDevice(*Graphics);
    TGpStroke Stroke;
    Stroke.Pen = Pen;
    if (Pen->Unit == UnitWorld) {
        Stroke.PenToDevice = Multiply(Pen->Transform.Linear(), Source.WorldToDevice.Linear());
    } else {
        double Dx = 96, Dy = 96;
        Graphics->Device->Resolution(Dx, Dy);
        Stroke.PenToDevice = Multiply(
            Pen->Transform.Linear(),
            TGpXForm{PixelsPerUnit(Pen->Unit, Dx), 0, 0, PixelsPerUnit(Pen->Unit, Dy), 0, 0});
    }
    std::shared_ptr<const TDevicePath> D;
    try {
        D = DeviceOf(*Path, Source.WorldToDevice);
    } catch (const std::bad_alloc&) {
        return gsOutOfMemory;
    }
    return Graphics->Device->Paint(StateOf(*Graphics), *D, &Stroke, Source);
}

// ---- Brushes ----

TGPStatus GdipCreateSolidFill(GpARGB Color, GpSolidFill** Brush) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!Brush) return gsInvalidParameter;
    GpSolidFill* B = Register<GpSolidFill, GpBrush>(TGpKind::Brush);
    if (!B) return gsOutOfMemory;
    B->Kind = TGpBrushKind::Solid;
    B->Color = Color;
    *Brush = B;
    return gsOk;
}

TGPStatus GdipCreateLineBrush(const GpPointF* Point1, const GpPointF* Point2, GpARGB Color1,
                              GpARGB Color2, GpWrapMode Wrap, GpLineGradient** Brush) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!Point1 || !Point2 || !Brush || !Finite(Point1->X, Point1->Y, Point2->X, Point2->Y) ||
        Wrap < WrapModeTile || Wrap > WrapModeTileFlipXY)
        return gsInvalidParameter;
    if (Point1->X == Point2->X && Point1->Y == Point2->Y) return gsInvalidParameter;
    GpLineGradient* B = Register<GpLineGradient, GpBrush>(TGpKind::Brush);
    if (!B) return gsOutOfMemory;
    B->Kind = TGpBrushKind::LineGradient;
    B->Point1 = *Point1;
    B->Point2 = *Point2;
    B->Wrap = Wrap;
    B->Stops = {{Color1, 0}, {Color2, 1}};
    *Brush = B;
    return gsOk;
}

TGPStatus GdipSetLinePresetBlend(GpLineGradient* Brush, const GpARGB* Blend,
                                 const GpREAL* Positions, int32_t Count) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!LiveBrush(Brush) || Brush->Kind != TGpBrushKind::LineGradient || !Blend || !Positions ||
        Count < 2)
        return gsInvalidParameter;
    // Positions run from 0 to 1 without going back.
    if (Positions[0] != 0 || Positions[Count - 1] != 1) return gsInvalidParameter;
    for (int32_t I = 0; I < Count; ++I)
        if (!Finite(Positions[I]) || (I > 0 && Positions[I] < Positions[I - 1]))
            return gsInvalidParameter;
    try {
        std::vector<TGpStop> Stops(static_cast<size_t>(Count));
        for (int32_t I = 0; I < Count; ++I) Stops[size_t(I)] = {Blend[I], Positions[I]};
        Brush->Stops = std::move(Stops);
    } catch (const std::bad_alloc&) {
        return gsOutOfMemory;
    }
    return gsOk;
}

TGPStatus GdipSetLineTransform(GpLineGradient* Brush, const GpMatrix* Matrix) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!LiveBrush(Brush) || Brush->Kind != TGpBrushKind::LineGradient || !LiveMatrix(Matrix))
        return gsInvalidParameter;
    return SetTransform(Brush->Transform, Matrix->X);
}

TGPStatus GdipCreateTexture2(GpImage* Image, GpWrapMode Wrap, GpREAL X, GpREAL Y, GpREAL Width,
                             GpREAL Height, GpTexture** Texture) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!Texture || !IsLive(Image, TGpKind::Image) || !Finite(X, Y, Width, Height) ||
        Wrap < WrapModeTile || Wrap > WrapModeClamp)
        return gsInvalidParameter;
    auto* Bitmap = dynamic_cast<GpBitmap*>(Image);
    if (!Bitmap || Image->IsMetafile) return gsNotImplemented;
    const double X0 = std::nearbyint(X), Y0 = std::nearbyint(Y);
    const double W = std::nearbyint(Width), H = std::nearbyint(Height);
    if (X0 < 0 || Y0 < 0 || W < 1 || H < 1 || X0 + W > Bitmap->Width || Y0 + H > Bitmap->Height)
        return gsInvalidParameter;
    GpTexture* B = Register<GpTexture, GpBrush>(TGpKind::Brush);
    if (!B) return gsOutOfMemory;
    B->Kind = TGpBrushKind::Texture;
    B->Wrap = Wrap;
    B->TextureWidth = int(W);
    B->TextureHeight = int(H);
    try {
        // The brush keeps its own copy: the image may change or go. Each
        // row is appended as it is read, so a page-sized texture is not
        // cleared first.
        std::vector<uint32_t> Row(size_t(Bitmap->Width));
        B->Texture.clear();
        B->Texture.reserve(size_t(W) * size_t(H));
        for (int Y1 = 0; Y1 < int(H); ++Y1) {
            ReadRowPARGB(*Bitmap, int(Y0) + Y1, Row.data());
            B->Texture.insert(B->Texture.end(), Row.begin() + ptrdiff_t(X0),
                              Row.begin() + ptrdiff_t(X0) + ptrdiff_t(W));
        }
    } catch (const std::bad_alloc&) {
        RemoveLive(static_cast<GpBrush*>(B), TGpKind::Brush);
        delete B;
        return gsOutOfMemory;
    }
    *Texture = B;
    return gsOk;
}

TGPStatus VplGdipCreateTextureFromPixels(uint32_t* Pixels, int32_t Stride, int32_t X, int32_t Y,
                                         int32_t Width, int32_t Height, bool Premultiplied,
                                         GpWrapMode Wrap, void (*Release)(void* Context),
                                         void* Context, GpTexture** Texture) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!Texture || !Pixels || !Release || X < 0 || Y < 0 || Width < 1 || Height < 1 ||
        Stride < 1 || int64_t(X) + Width > Stride ||
        int64_t(Width) * Height > GpBitmap::MaxPixels || Wrap < WrapModeTile ||
        Wrap > WrapModeClamp)
        return gsInvalidParameter;
    GpTexture* B = Register<GpTexture, GpBrush>(TGpKind::Brush);
    if (!B) return gsOutOfMemory;
    // The pixels go back to their owner when the last copy of the brush
    // goes; made before anything is taken, so a failure takes nothing.
    struct TAdoptedPixels {
        TAdoptedPixels(void (*R)(void*), void* C) : Release(R), Context(C) {}
        TAdoptedPixels(const TAdoptedPixels&) = delete;
        TAdoptedPixels& operator=(const TAdoptedPixels&) = delete;
        ~TAdoptedPixels() { Release(Context); }
        void (*Release)(void*);
        void* Context;
    };
    try {
        B->Adopted = std::make_shared<TAdoptedPixels>(Release, Context);
    } catch (const std::bad_alloc&) {
        RemoveLive(static_cast<GpBrush*>(B), TGpKind::Brush);
        delete B;
        return gsOutOfMemory;
    }
    B->Kind = TGpBrushKind::Texture;
    B->Wrap = Wrap;
    B->TextureWidth = Width;
    B->TextureHeight = Height;
    uint32_t* First = Pixels + size_t(Y) * size_t(Stride) + size_t(X);
    if (!Premultiplied)
        for (int32_t Row = 0; Row < Height; ++Row)
            PremultiplyInPlace(First + size_t(Row) * size_t(Stride), size_t(Width));
    B->AdoptedPixels = First;
    B->AdoptedStride = Stride;
    *Texture = B;
    return gsOk;
}

TGPStatus GdipSetTextureTransform(GpTexture* Texture, const GpMatrix* Matrix) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!LiveBrush(Texture) || Texture->Kind != TGpBrushKind::Texture || !LiveMatrix(Matrix))
        return gsInvalidParameter;
    return SetTransform(Texture->Transform, Matrix->X);
}

TGPStatus GdipMultiplyTextureTransform(GpTexture* Texture, const GpMatrix* Matrix,
                                       GpMatrixOrder Order) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!LiveBrush(Texture) || Texture->Kind != TGpBrushKind::Texture || !LiveMatrix(Matrix))
        return gsInvalidParameter;
    return Combine(Texture->Transform, Matrix->X, Order);
}

TGPStatus GdipScaleTextureTransform(GpTexture* Texture, GpREAL Sx, GpREAL Sy, GpMatrixOrder Order) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!LiveBrush(Texture) || Texture->Kind != TGpBrushKind::Texture) return gsInvalidParameter;
    return Combine(Texture->Transform, TGpXForm{Sx, 0, 0, Sy, 0, 0}, Order);
}

TGPStatus GdipDeleteBrush(GpBrush* Brush) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!RemoveLive(Brush, TGpKind::Brush)) return gsInvalidParameter;
    delete Brush;
    return gsOk;
}

// ---- Pens ----

TGPStatus GdipCreatePen1(GpARGB Color, GpREAL Width, GpUnit Unit, GpPen** Pen) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!Pen || !Finite(Width) || Width < 0 || Unit == UnitDisplay || Unit < UnitWorld ||
        Unit > UnitMillimeter)
        return gsInvalidParameter;
    GpPen* P = Register<GpPen>(TGpKind::Pen);
    if (!P) return gsOutOfMemory;
    P->Color = Color;
    P->Width = Width;
    P->Unit = Unit;
    *Pen = P;
    return gsOk;
}

TGPStatus GdipCreatePen2(GpBrush* Brush, GpREAL Width, GpUnit Unit, GpPen** Pen) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!LiveBrush(Brush)) return gsInvalidParameter;
    std::shared_ptr<const GpBrush> Copy;
    try {
        // A texture's pixels never change once made: the brush and the
        // pen's copy of it share them rather than hold a page-sized
        // texture twice.
        if (Brush->Kind == TGpBrushKind::Texture && Brush->AdoptedPixels == nullptr &&
            !Brush->Texture.empty()) {
            auto Held = std::make_shared<std::vector<uint32_t>>(std::move(Brush->Texture));
            Brush->Texture.clear();
            Brush->AdoptedPixels = Held->data();
            Brush->AdoptedStride = Brush->TextureWidth;
            Brush->Adopted = std::move(Held);
        }
        Copy = std::make_shared<const GpBrush>(*Brush);
    } catch (const std::bad_alloc&) {
        return gsOutOfMemory;
    }
    const TGPStatus Status = GdipCreatePen1(Brush->Color, Width, Unit, Pen);
    if (Status == gsOk) (*Pen)->Brush = std::move(Copy);
    return Status;
}

TGPStatus GdipDeletePen(GpPen* Pen) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!RemoveLive(Pen, TGpKind::Pen)) return gsInvalidParameter;
    delete Pen;
    return gsOk;
}

TGPStatus GdipSetPenDashArray(GpPen* Pen, const GpREAL* Dash, int32_t Count) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!LivePen(Pen) || !Dash || Count <= 0) return gsInvalidParameter;
    double Sum = 0;
    for (int32_t I = 0; I < Count; ++I) {
        if (!Finite(Dash[I]) || Dash[I] < 0) return gsInvalidParameter;
        Sum += Dash[I];
    }
    if (!(Sum > 0) || !Finite(Sum)) return gsInvalidParameter;
    try {
        Pen->Dashes.assign(Dash, Dash + Count);
    } catch (const std::bad_alloc&) {
        return gsOutOfMemory;
    }
    return gsOk;
}

TGPStatus GdipSetPenDashOffset(GpPen* Pen, GpREAL Offset) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!LivePen(Pen) || !Finite(Offset)) return gsInvalidParameter;
    Pen->DashOffset = Offset;
    return gsOk;
}

TGPStatus GdipSetPenLineJoin(GpPen* Pen, GpLineJoin Join) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!LivePen(Pen) || Join < LineJoinMiter || Join > LineJoinMiterClipped)
        return gsInvalidParameter;
    Pen->Join = Join;
    return gsOk;
}

TGPStatus GdipSetPenStartCap(GpPen* Pen, GpLineCap Cap) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!LivePen(Pen) || !ValidCap(Cap)) return gsInvalidParameter;
    Pen->StartCap = Cap;
    return gsOk;
}

TGPStatus GdipSetPenEndCap(GpPen* Pen, GpLineCap Cap) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!LivePen(Pen) || !ValidCap(Cap)) return gsInvalidParameter;
    Pen->EndCap = Cap;
    return gsOk;
}

TGPStatus GdipSetPenMiterLimit(GpPen* Pen, GpREAL Limit) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!LivePen(Pen) || !Finite(Limit)) return gsInvalidParameter;
    Pen->MiterLimit = std::max<double>(1, Limit);
    return gsOk;
}

TGPStatus GdipSetPenDashCap197819(GpPen* Pen, GpDashCap Cap) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!LivePen(Pen) || (Cap != DashCapFlat && Cap != DashCapRound && Cap != DashCapTriangle))
        return gsInvalidParameter;
    Pen->DashCap = Cap;
    return gsOk;
}

TGPStatus GdipSetPenTransform(GpPen* Pen, GpMatrix* Matrix) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!LivePen(Pen) || !LiveMatrix(Matrix)) return gsInvalidParameter;
    return SetTransform(Pen->Transform, Matrix->X);
}

TGPStatus GdipGetPenTransform(GpPen* Pen, GpMatrix* Matrix) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!LivePen(Pen) || !LiveMatrix(Matrix)) return gsInvalidParameter;
    Matrix->X = Pen->Transform;
    return gsOk;
}

TGPStatus GdipResetPenTransform(GpPen* Pen) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!LivePen(Pen)) return gsInvalidParameter;
    Pen->Transform = TGpXForm{};
    return gsOk;
}

TGPStatus GdipScalePenTransform(GpPen* Pen, GpREAL Sx, GpREAL Sy, GpMatrixOrder Order) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!LivePen(Pen)) return gsInvalidParameter;
    return Combine(Pen->Transform, TGpXForm{Sx, 0, 0, Sy, 0, 0}, Order);
}

// ---- Matrices ----

TGPStatus GdipCreateMatrix2(GpREAL M11, GpREAL M12, GpREAL M21, GpREAL M22, GpREAL Dx, GpREAL Dy,
                            GpMatrix** Matrix) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!Matrix || !Finite(M11, M12, M21, M22, Dx, Dy)) return gsInvalidParameter;
    GpMatrix* M = Register<GpMatrix>(TGpKind::Matrix);
    if (!M) return gsOutOfMemory;
    M->X = TGpXForm{M11, M12, M21, M22, Dx, Dy};
    *Matrix = M;
    return gsOk;
}

TGPStatus GdipDeleteMatrix(GpMatrix* Matrix) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!RemoveLive(Matrix, TGpKind::Matrix)) return gsInvalidParameter;
    delete Matrix;
    return gsOk;
}

TGPStatus GdipGetMatrixElements(const GpMatrix* Matrix, GpREAL* Elements) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!LiveMatrix(Matrix) || !Elements) return gsInvalidParameter;
    const TGpXForm& X = Matrix->X;
    const double E[6] = {X.M11, X.M12, X.M21, X.M22, X.Dx, X.Dy};
    for (int I = 0; I < 6; ++I) Elements[I] = GpREAL(E[I]);
    return gsOk;
}

TGPStatus GdipSetMatrixElements(GpMatrix* Matrix, GpREAL M11, GpREAL M12, GpREAL M21, GpREAL M22,
                                GpREAL Dx, GpREAL Dy) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!LiveMatrix(Matrix) || !Finite(M11, M12, M21, M22, Dx, Dy)) return gsInvalidParameter;
    Matrix->X = TGpXForm{M11, M12, M21, M22, Dx, Dy};
    return gsOk;
}

TGPStatus GdipInvertMatrix(GpMatrix* Matrix) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!LiveMatrix(Matrix) || !Matrix->X.Invertible()) return gsInvalidParameter;
    const TGpXForm R = Matrix->X.Inverse();
    if (!R.Finite()) return gsInvalidParameter;
    Matrix->X = R;
    return gsOk;
}

// ---- Left for later ----

TGPStatus GdipRecordMetafileFileName(const GpWCHAR* FileName, HDC ReferenceDc, GpEmfType Type,
                                     const GpRectF* FrameRect, GpMetafileFrameUnit FrameUnit,
                                     const GpWCHAR* Description, GpMetafile** Metafile) {
    if (!Started()) return gsGdiplusNotInitialized;
    return gsNotImplemented;
}

// Only EMF+-only recordings (type 4) of a frame in pixels are made, and
// only with a reference DC that says how (its TGpDcRecording): the records
// are the published EMF+ format, written by the metafile layer.
TGPStatus GdipRecordMetafileStream(GpIStream* Stream, HDC ReferenceDc, GpEmfType Type,
                                   const GpRectF* FrameRect, GpMetafileFrameUnit FrameUnit,
                                   const GpWCHAR* Description, GpMetafile** Metafile) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!Stream || !FrameRect || !Metafile) return gsInvalidParameter;
    const auto Recording = DcRecording(ReferenceDc);
    if (!Recording || Type != 4 || FrameUnit != UnitPixel) return gsNotImplemented;
    const double W = std::nearbyint(double(FrameRect->Width)),
                 H = std::nearbyint(double(FrameRect->Height));
    if (!std::isfinite(W) || !std::isfinite(H) || W < 1 || H < 1 || W > 1e6 || H > 1e6 ||
        W * H > double(GpBitmap::MaxPixels))
        return gsInvalidParameter;
    auto M = std::make_unique<TGpRecordedMetafile>();
    M->IsMetafile = true;
    M->Recording = Recording->NewRecording(int(W), int(H));
    if (!M->Recording) return gsOutOfMemory;
    if (!AddLive(static_cast<GpImage*>(M.get()), TGpKind::Image)) return gsOutOfMemory;
    Stream->AddRef();
    M->Stream = Stream;
    *Metafile = reinterpret_cast<GpMetafile*>(static_cast<GpImage*>(M.release()));
    return gsOk;
}

}  // namespace velmo::gdiplus
