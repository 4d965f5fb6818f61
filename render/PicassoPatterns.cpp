// GDI+ brushes of pattern paint: a line gradient for an axial ramp and a
// texture for a rendered coloured tile.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/gdiplus/Coverage.h"
#include "platform/gdiplus/GraphicsCore.h"
#include "render/Picasso.h"

namespace velmo {

namespace {

// A colour component 0 … 1 as a byte; outside that range it is clamped and
// NaN counts as 0, so a stray value never spills into the next channel.
GpARGB ComponentByte(double V) {
    if (!(V >= 0)) V = 0;
    if (V > 1) V = 1;
    return static_cast<GpARGB>(std::nearbyint(V * 255));
}

GpARGB OpaqueStop(const TVPLPattern& Pattern, int Index) {
    return 0xFF000000u | (ComponentByte(Pattern.GetRGB(0, Index)) << 16) |
           (ComponentByte(Pattern.GetRGB(1, Index)) << 8) | ComponentByte(Pattern.GetRGB(2, Index));
}

GpTexture* ClampTexture(TKVPLGDIPlus* G, uint32_t* Pixels, int32_t W, int32_t H, int32_t X,
                        int32_t Y, int32_t TW, int32_t TH, GpWrapMode Wrap = WrapModeClamp);
GpTexture* SharedTexture(TKVPLGDIPlus* G, const std::shared_ptr<std::vector<uint32_t>>& Pixels,
                         bool& Premultiplied, int32_t W, int32_t H, int32_t X, int32_t Y,
                         int32_t TW, int32_t TH, GpWrapMode Wrap = WrapModeClamp);

// Device pixels an extended ramp end pads over: more than any page.
constexpr double kPadLength = 65536;

bool Finite(const TPDFDoublePoint& P) { return std::isfinite(P.X) && std::isfinite(P.Y); }

}  // namespace

GpBrush* TGDIPlusPicassoDevice::CreatePatternBrush(const TVPLPattern* Pattern, bool Stroke) {
    if (Pattern == nullptr || !Gdip() || Gdip()->GDIPlusStatus != gpReady) return nullptr;
    switch (Pattern->FPatternType) {
        case ptAxial: {
            const int32_t N = Pattern->GetRGBCount();
            if (N <= 0) return nullptr;
            const TPDFXForm M = Canvas.PatternToDevice(Stroke);
            TPDFDoublePoint Start, End;
            TransformPoint(M, {Pattern->GetCoords(0), Pattern->GetCoords(1)}, Start);
            TransformPoint(M, {Pattern->GetCoords(2), Pattern->GetCoords(3)}, End);
            if (!Finite(Start) || !Finite(End)) return nullptr;
            std::vector<GpARGB> Colors(static_cast<size_t>(N));
            std::vector<GpREAL> Positions(static_cast<size_t>(N));
            for (int32_t I = 0; I < N; ++I) {
                Colors[size_t(I)] = OpaqueStop(*Pattern, I);
                // One stop is its colour at both ends of the axis.
                Positions[size_t(I)] = N > 1 ? GpREAL(I) / GpREAL(N - 1) : 0;
            }
            // A line brush repeats its ramp beyond the axis: an extended end
            // instead gets its colour over a stretch longer than any page,
            // and an end that does not extend is cut off where the brush is
            // used.
            const double Len = std::hypot(End.X - Start.X, End.Y - Start.Y);
            const double PadA = Pattern->GetExtend(0) && Len > 0 ? kPadLength : 0;
            const double PadB = Pattern->GetExtend(1) && Len > 0 ? kPadLength : 0;
            if (PadA > 0 || PadB > 0) {
                const double UX = (End.X - Start.X) / Len, UY = (End.Y - Start.Y) / Len;
                const double Total = PadA + Len + PadB;
                for (GpREAL& P : Positions) P = GpREAL((PadA + double(P) * Len) / Total);
                if (PadA > 0) {
                    Colors.insert(Colors.begin(), Colors.front());
                    Positions.insert(Positions.begin(), 0);
                }
                if (PadB > 0) {
                    Colors.push_back(Colors.back());
                    Positions.push_back(1);
                }
                Start = {Start.X - UX * PadA, Start.Y - UY * PadA};
                End = {End.X + UX * PadB, End.Y + UY * PadB};
            }
            const int32_t Count = int32_t(Colors.size());
            const GpPointF P1{GpREAL(Start.X), GpREAL(Start.Y)};
            const GpPointF P2{GpREAL(End.X), GpREAL(End.Y)};
            GpLineGradient* Brush = nullptr;
            if (Gdip()->GdipCreateLineBrush(&P1, &P2, Colors.front(), Colors.back(), WrapModeTile,
                                            &Brush) != gsOk)
                return nullptr;
            if (Brush != nullptr && Count > 2)
                Gdip()->GdipSetLinePresetBlend(Brush, Colors.data(), Positions.data(), Count);
            return reinterpret_cast<GpBrush*>(Brush);
        }
        case ptColorTile: {
            const bool HasSpace =
                Stroke ? Canvas.HasPatternSpace(true) : Canvas.HasPatternSpace(false);
            if (Pattern->FTileIsCell && HasSpace) return CreatePlacedCellBrush(Pattern, Stroke);
            if (HasSpace && Pattern->FTilePixels.empty() && Pattern->FDrawCellPart) {
                GpBrush* Part = nullptr;
                if (CreateTilePartBrush(Pattern, Stroke, Part)) return Part;
            }
            GpImage* Image = nullptr;
            GpTexture* Brush = nullptr;
            uint32_t W = 0, H = 0;
            if (Pattern->HasTilePixels()) {
                int32_t PW = 0, PH = 0;
                std::vector<uint32_t> Pixels;
                Pattern->StepTile(Pixels, PW, PH);
                if (PW <= 0 || PH <= 0 || Pixels.size() != size_t(PW) * size_t(PH))
                    return nullptr;
                // The texture takes the tile over rather than copy it, and
                // its storage serves the next tile drawn once the brush goes.
                bool Premultiplied = false;
                Brush = SharedTexture(Gdip(), Pattern->LendBack(std::move(Pixels)), Premultiplied,
                                      PW, PH, 0, 0, PW, PH, WrapModeTile);
                if (Brush == nullptr) return nullptr;
                W = uint32_t(PW);
                H = uint32_t(PH);
            } else {
                if (!Pattern->FTileImageData) return nullptr;
                TStream& Tile = *Pattern->FTileImageData;
                // The digest outlives many fills: each one reads the tile
                // from its start.
                Tile.Seek(0, soBeginning);
                auto* Adapter = new TImageBytesStreamAdapter(Tile);
                const TGPStatus Loaded = Gdip()->GdipLoadImageFromStream(Adapter, &Image);
                Adapter->Release();
                if (Loaded != gsOk || Image == nullptr) return nullptr;
                if (Gdip()->GdipGetImageWidth(Image, &W) != gsOk ||
                    Gdip()->GdipGetImageHeight(Image, &H) != gsOk ||
                    Gdip()->GdipCreateTexture2(Image, WrapModeTile, 0, 0, GpREAL(W), GpREAL(H),
                                               &Brush) != gsOk)
                    Brush = nullptr;
            }
            if (Brush != nullptr) {
                // Tile pixels map onto one step (its top left corner first),
                // the step into pattern space, and pattern space onto the
                // device. A rendered tile is one step whole, gaps beyond the
                // cell included; else it is the cell cut to the step.
                const bool Rendered = Pattern->HasTilePixels();
                const double BW = Pattern->FBBox[2] - Pattern->FBBox[0];
                const double BH = Pattern->FBBox[3] - Pattern->FBBox[1];
                const double CW = Rendered ? Pattern->FXStep : std::min(Pattern->FXStep, BW);
                const double CH = Rendered ? Pattern->FYStep : std::min(Pattern->FYStep, BH);
                TPDFXForm T;
                if (HasSpace && CW > 0 && CH > 0) {
                    const TPDFXForm Cell{CW / W, 0, 0, -CH / H, Pattern->FBBox[0],
                                         Pattern->FBBox[1] + CH};
                    MultiplyXForm(T, Cell, Canvas.PatternToDevice(Stroke));
                } else {
                    const double F = Pattern->GetMatrix(5);
                    T = {Pattern->GetMatrix(0),
                         Pattern->GetMatrix(1),
                         Pattern->GetMatrix(2),
                         Pattern->GetMatrix(3),
                         Pattern->GetMatrix(4),
                         Canvas.PageHeight() > 0 ? Canvas.PageHeight() - F : F};
                }
                GpMatrix* Matrix = nullptr;
                if (std::isfinite(T.eM11) && std::isfinite(T.eM12) && std::isfinite(T.eM21) &&
                    std::isfinite(T.eM22) && std::isfinite(T.eDx) && std::isfinite(T.eDy) &&
                    Gdip()->GdipCreateMatrix2(GpREAL(T.eM11), GpREAL(T.eM12), GpREAL(T.eM21),
                                              GpREAL(T.eM22), GpREAL(T.eDx), GpREAL(T.eDy),
                                              &Matrix) == gsOk &&
                    Matrix != nullptr) {
                    Gdip()->GdipSetTextureTransform(Brush, Matrix);
                    if (!HasSpace && Pattern->FTileScale != 1.0)
                        Gdip()->GdipScaleTextureTransform(Brush, GpREAL(Pattern->FTileScale),
                                                          GpREAL(Pattern->FTileScale),
                                                          MatrixOrderPrepend);
                    Gdip()->GdipDeleteMatrix(Matrix);
                }
            }
            if (Image != nullptr) Gdip()->GdipDisposeImage(Image);
            return reinterpret_cast<GpBrush*>(Brush);
        }
        default:
            return nullptr;
    }
}

TPDFXForm TPDFPicasso::PatternToDevice(bool Stroke) const {
    if (Stroke ? FHasStrokePatternSpace : FHasFillPatternSpace)
        return Stroke ? FStrokePatternSpace : FFillPatternSpace;
    const TVPLPattern* P = Stroke ? FStrokePattern : FFillPattern;
    TPDFXForm M;
    MultiplyXForm(M, P ? P->FMatrix : IdentityXForm, FCurrentXForm);
    return M;
}

namespace {

bool Invert(const TPDFXForm& M, TPDFXForm& R) {
    const double Det = M.eM11 * M.eM22 - M.eM12 * M.eM21;
    if (!std::isfinite(Det) || std::fabs(Det) < 1e-300) return false;
    R = {M.eM22 / Det, -M.eM12 / Det, -M.eM21 / Det, M.eM11 / Det,
         (M.eM21 * M.eDy - M.eM22 * M.eDx) / Det, (M.eM12 * M.eDx - M.eM11 * M.eDy) / Det};
    return std::isfinite(R.eM11) && std::isfinite(R.eM12) && std::isfinite(R.eM21) &&
           std::isfinite(R.eM22) && std::isfinite(R.eDx) && std::isfinite(R.eDy);
}

// Most cells placed for one fill; beyond it the fill takes the step tile.
constexpr double kMaxPlacedCells = 1 << 16;

// Texture pixels beyond those a fill's pixel centres map to that its
// filter may still read.
constexpr double kSampleMargin = 3;

// A texture of the rectangle X, Y, TW, TH of W x H straight ARGB pixels,
// clamped at its edges (or wrapped as Wrap says); nullptr when one cannot
// be made. The texture keeps a copy of its own: the pixels are only lent.
GpTexture* ClampTexture(TKVPLGDIPlus* G, uint32_t* Pixels, int32_t W, int32_t H, int32_t X,
                        int32_t Y, int32_t TW, int32_t TH, GpWrapMode Wrap) {
    GpBitmap* Image = nullptr;
    if (G->GdipCreateBitmapFromScan0(W, H, W * 4, PixelFormat32bppARGB,
                                     reinterpret_cast<uint8_t*>(Pixels), &Image) != gsOk ||
        Image == nullptr)
        return nullptr;
    GpTexture* Texture = nullptr;
    const TGPStatus Made =
        G->GdipCreateTexture2(reinterpret_cast<GpImage*>(Image), Wrap, GpREAL(X), GpREAL(Y),
                              GpREAL(TW), GpREAL(TH), &Texture);
    G->GdipDisposeImage(reinterpret_cast<GpImage*>(Image));
    return Made == gsOk ? Texture : nullptr;
}

// A texture of the rectangle X, Y, TW, TH of W x H ARGB pixels (straight
// unless Premultiplied), clamped at its edges, that shares Pixels instead
// of copying them where the library can take pixels over: a page-sized
// image is then not held twice. The texture premultiplies the pixels in
// place the first time (Premultiplied is then set) and keeps its share
// until it goes. Elsewhere a copy as ClampTexture makes, which straight
// pixels need (nullptr for premultiplied ones). Wrap: as ClampTexture's.
GpTexture* SharedTexture(TKVPLGDIPlus* G, const std::shared_ptr<std::vector<uint32_t>>& Pixels,
                         bool& Premultiplied, int32_t W, int32_t H, int32_t X, int32_t Y,
                         int32_t TW, int32_t TH, GpWrapMode Wrap) {
    if (!Pixels || Pixels->size() != size_t(W) * size_t(H)) return nullptr;
    // The library reads the rectangle where it lies: it must lie within
    // the pixels (ClampTexture's bitmap refuses one that does not).
    const bool Inside = X >= 0 && Y >= 0 && TW > 0 && TH > 0 && int64_t(X) + TW <= W &&
                        int64_t(Y) + TH <= H;
    if (G->VplGdipCreateTextureFromPixels != nullptr && Inside) {
        using TShare = std::shared_ptr<std::vector<uint32_t>>;
        auto* Share = new (std::nothrow) TShare(Pixels);
        GpTexture* Texture = nullptr;
        if (Share != nullptr &&
            G->VplGdipCreateTextureFromPixels(
                Pixels->data(), W, X, Y, TW, TH, Premultiplied, Wrap,
                [](void* Context) { delete static_cast<TShare*>(Context); }, Share,
                &Texture) == gsOk &&
            Texture != nullptr) {
            // Only the rectangle is premultiplied: the whole image when it
            // is all of it.
            if (X == 0 && Y == 0 && TW == W && TH == H) Premultiplied = true;
            return Texture;
        }
        delete Share;
    }
    if (Premultiplied) return nullptr;
    return ClampTexture(G, Pixels->data(), W, H, X, Y, TW, TH, Wrap);
}

// SharedTexture of pixels no one else holds.
GpTexture* OwnTexture(TKVPLGDIPlus* G, std::vector<uint32_t>&& Pixels, int32_t W, int32_t H,
                      int32_t X, int32_t Y, int32_t TW, int32_t TH) {
    std::shared_ptr<std::vector<uint32_t>> Shared;
    try {
        Shared = std::make_shared<std::vector<uint32_t>>(std::move(Pixels));
    } catch (const std::bad_alloc&) {
        return ClampTexture(G, Pixels.data(), W, H, X, Y, TW, TH);
    }
    bool Premultiplied = false;
    return SharedTexture(G, Shared, Premultiplied, W, H, X, Y, TW, TH);
}

// Puts the texture's pixel (0, 0) at device pixel (DX, DY).
bool TranslateTexture(TKVPLGDIPlus* G, GpTexture* Texture, double DX, double DY) {
    GpMatrix* Matrix = nullptr;
    if (G->GdipCreateMatrix2(1, 0, 0, 1, GpREAL(DX), GpREAL(DY), &Matrix) != gsOk ||
        Matrix == nullptr)
        return false;
    G->GdipSetTextureTransform(Texture, Matrix);
    G->GdipDeleteMatrix(Matrix);
    return true;
}

// Whether T maps the pixels of an image Extent pixels a side one for one
// onto whole device pixels, image pixel (0, 0) onto (DX, DY): each pixel
// centre then samples one image pixel whole, and a copy gives what the
// filter would to well within a level. Sample positions may be off by
// kCopySlack pixels at the image's far edge.
constexpr double kCopySlack = 1.0 / 1024;

bool WholePixelPlace(const TPDFXForm& T, double Extent, int32_t& DX, int32_t& DY) {
    const double RX = std::nearbyint(T.eDx), RY = std::nearbyint(T.eDy);
    if (!(std::fabs(T.eM11 - 1) * Extent < kCopySlack) ||
        !(std::fabs(T.eM22 - 1) * Extent < kCopySlack) ||
        !(std::fabs(T.eM12) * Extent < kCopySlack) || !(std::fabs(T.eM21) * Extent < kCopySlack) ||
        !(std::fabs(T.eDx - RX) < kCopySlack) || !(std::fabs(T.eDy - RY) < kCopySlack) ||
        !(std::fabs(RX) < 1e9) || !(std::fabs(RY) < 1e9))
        return false;
    DX = int32_t(RX);
    DY = int32_t(RY);
    return true;
}

}  // namespace

bool TGDIPlusPicassoDevice::PaintBox(bool Stroke, int32_t& X0, int32_t& Y0, int32_t& W,
                                     int32_t& H) {
    GpRectF PB{}, CB{};
    if (Gdip()->GdipGetVisibleClipBounds(FGraphics, &CB) != gsOk) return false;
    // A stroke reaches beyond its path by the pen, joins and caps: it gets
    // the whole visible clip.
    if (Stroke)
        PB = CB;
    else if (FPath == nullptr ||
             Gdip()->GdipGetPathWorldBounds(FPath, &PB, nullptr, nullptr) != gsOk)
        return false;
    // The visible clip lies on the device, so the box is never larger than
    // the page.
    const double L = std::max(PB.X, CB.X), T = std::max(PB.Y, CB.Y);
    const double R = std::min(PB.X + PB.Width, CB.X + CB.Width);
    const double B = std::min(PB.Y + PB.Height, CB.Y + CB.Height);
    if (!(R > L) || !(B > T) || std::fabs(L) > 1e9 || std::fabs(T) > 1e9 || std::fabs(R) > 1e9 ||
        std::fabs(B) > 1e9)
        return false;
    X0 = int32_t(std::floor(L));
    Y0 = int32_t(std::floor(T));
    W = int32_t(std::ceil(R)) - X0;
    H = int32_t(std::ceil(B)) - Y0;
    return W > 0 && H > 0;
}

bool TGDIPlusPicassoDevice::CreateTilePartBrush(const TVPLPattern* Pattern, bool Stroke,
                                                GpBrush*& Brush) {
    Brush = nullptr;
    const int32_t TW = Pattern->FTilePixelWidth, TH = Pattern->FTilePixelHeight;
    const double CW = Pattern->FXStep, CH = Pattern->FYStep;
    if (TW <= 0 || TH <= 0 || !(CW > 0) || !(CH > 0)) return false;
    int32_t X0 = 0, Y0 = 0, W = 0, H = 0;
    if (!PaintBox(Stroke, X0, Y0, W, H)) return false;
    // The repeating tile's pixels onto one step, the step into pattern
    // space, pattern space onto the device: as the whole tile is placed.
    const TPDFXForm Step{CW / TW, 0, 0, -CH / TH, Pattern->FBBox[0], Pattern->FBBox[1] + CH};
    TPDFXForm T, Back;
    MultiplyXForm(T, Step, Canvas.PatternToDevice(Stroke));
    if (!Invert(T, Back)) return false;
    // The tile pixels, unwrapped, that the box's pixels sample (a pixel
    // more each side of the box).
    double U0 = 1e300, V0 = 1e300, U1 = -1e300, V1 = -1e300;
    for (int K = 0; K < 4; ++K) {
        TPDFDoublePoint Q;
        TransformPoint(Back, {K & 1 ? X0 + W + 1.0 : X0 - 1.0, K & 2 ? Y0 + H + 1.0 : Y0 - 1.0}, Q);
        U0 = std::min(U0, Q.X), U1 = std::max(U1, Q.X);
        V0 = std::min(V0, Q.Y), V1 = std::max(V1, Q.Y);
    }
    U0 = std::floor(U0 - kSampleMargin), V0 = std::floor(V0 - kSampleMargin);
    U1 = std::ceil(U1 + kSampleMargin), V1 = std::ceil(V1 + kSampleMargin);
    // A box that spans a period takes the whole tile; so does one too far
    // out for its place to be exact in the texture's transform.
    constexpr double kFar = 1 << 22;
    if (!(std::fabs(U0) < kFar) || !(std::fabs(V0) < kFar) || !(std::fabs(U1) < kFar) ||
        !(std::fabs(V1) < kFar) || U1 - U0 >= TW || V1 - V0 >= TH)
        return false;
    const int32_t IU0 = int32_t(U0), IV0 = int32_t(V0);
    const int32_t SW = int32_t(U1) - IU0, SH = int32_t(V1) - IV0;
    // The part in pieces of at most one period each way.
    auto FloorDiv = [](int32_t A, int32_t B) { return A >= 0 ? A / B : -((-A + B - 1) / B); };
    std::vector<uint32_t> Pixels(size_t(SW) * size_t(SH)), Piece;
    for (int32_t A = IU0; A < IU0 + SW;) {
        const int32_t KX = FloorDiv(A, TW);
        const int32_t AE = std::min(IU0 + SW, (KX + 1) * TW);
        for (int32_t B = IV0; B < IV0 + SH;) {
            const int32_t KY = FloorDiv(B, TH);
            const int32_t BE = std::min(IV0 + SH, (KY + 1) * TH);
            if (!Pattern->TilePart(A - KX * TW, B - KY * TH, AE - A, BE - B, Piece)) return true;
            for (int32_t Row = 0; Row < BE - B; ++Row)
                std::copy_n(Piece.data() + size_t(Row) * size_t(AE - A), size_t(AE - A),
                            Pixels.data() + size_t(B - IV0 + Row) * size_t(SW) + size_t(A - IU0));
            B = BE;
        }
        A = AE;
    }
    Piece = {};
    GpTexture* Texture = OwnTexture(Gdip(), std::move(Pixels), SW, SH, 0, 0, SW, SH);
    if (Texture == nullptr) return true;
    // The whole tile's transform, then the part's pixel (0, 0) moved to
    // tile pixel (IU0, IV0): each sample reads what it read of the tile.
    GpMatrix* Matrix = nullptr;
    GpMatrix* Offset = nullptr;
    bool Placed = false;
    if (std::isfinite(T.eM11) && std::isfinite(T.eM12) && std::isfinite(T.eM21) &&
        std::isfinite(T.eM22) && std::isfinite(T.eDx) && std::isfinite(T.eDy) &&
        Gdip()->GdipCreateMatrix2(GpREAL(T.eM11), GpREAL(T.eM12), GpREAL(T.eM21),
                                  GpREAL(T.eM22), GpREAL(T.eDx), GpREAL(T.eDy),
                                  &Matrix) == gsOk &&
        Matrix != nullptr &&
        Gdip()->GdipCreateMatrix2(1, 0, 0, 1, GpREAL(IU0), GpREAL(IV0), &Offset) == gsOk &&
        Offset != nullptr)
        Placed = Gdip()->GdipSetTextureTransform(Texture, Matrix) == gsOk &&
                 Gdip()->GdipMultiplyTextureTransform(Texture, Offset, MatrixOrderPrepend) == gsOk;
    if (Matrix != nullptr) Gdip()->GdipDeleteMatrix(Matrix);
    if (Offset != nullptr) Gdip()->GdipDeleteMatrix(Offset);
    if (!Placed) {
        Gdip()->GdipDeleteBrush(reinterpret_cast<GpBrush*>(Texture));
        return true;
    }
    Brush = reinterpret_cast<GpBrush*>(Texture);
    return true;
}

namespace {

// One step's cell in a box's pixels: where it goes (T maps cell pixels to
// box pixels) and the part of the box it can reach, one pixel more each
// side for the filter.
struct TCellPlace {
    TPDFXForm T;
    double L, Tp, R, B;
};

// Gap: the box lies between the steps' cells.
enum class TPlacing { Failed, Gap, TooMany, Done };

// The steps whose cell reaches the box X0, Y0, W x H of device pixels,
// given the pattern space on the device.
TPlacing PlaceCells(const TVPLPattern& Pattern, const TPDFXForm& ToDevice, int32_t X0, int32_t Y0,
                    int32_t W, int32_t H, std::vector<TCellPlace>& Places) {
    const int32_t PW = Pattern.FTilePixelWidth, PH = Pattern.FTilePixelHeight;
    const double CW = Pattern.FTileCellWidth, CH = Pattern.FTileCellHeight;
    const double XStep = Pattern.FXStep, YStep = Pattern.FYStep;
    const double BX = Pattern.FBBox[0], BY = Pattern.FBBox[1];
    TPDFXForm Inv;
    if (!Invert(ToDevice, Inv)) return TPlacing::Failed;
    // The steps whose cell can reach the box: the box, a pixel wider for
    // the filter, in pattern space.
    double PX0 = 1e300, PY0 = 1e300, PX1 = -1e300, PY1 = -1e300;
    for (int K = 0; K < 4; ++K) {
        TPDFDoublePoint Q;
        TransformPoint(Inv, {K & 1 ? X0 + W + 1.0 : X0 - 1.0, K & 2 ? Y0 + H + 1.0 : Y0 - 1.0}, Q);
        PX0 = std::min(PX0, Q.X), PX1 = std::max(PX1, Q.X);
        PY0 = std::min(PY0, Q.Y), PY1 = std::max(PY1, Q.Y);
    }
    const double I0 = std::ceil((PX0 - BX - CW) / XStep), I1 = std::floor((PX1 - BX) / XStep);
    const double J0 = std::ceil((PY0 - BY - CH) / YStep), J1 = std::floor((PY1 - BY) / YStep);
    if (!std::isfinite(I0) || !std::isfinite(I1) || !std::isfinite(J0) || !std::isfinite(J1))
        return TPlacing::Failed;
    Places.clear();
    if (I1 < I0 || J1 < J0) return TPlacing::Gap;
    if ((I1 - I0 + 1) * (J1 - J0 + 1) > kMaxPlacedCells) return TPlacing::TooMany;
    const TPDFXForm Shift{1, 0, 0, 1, -double(X0), -double(Y0)};
    for (double J = J0; J <= J1; ++J)
        for (double I = I0; I <= I1; ++I) {
            const double CX = BX + I * XStep, CY = BY + J * YStep;
            const TPDFXForm Place{CW / PW, 0, 0, -CH / PH, CX, CY + CH};
            TPDFXForm M, T;
            MultiplyXForm(M, Place, ToDevice);
            MultiplyXForm(T, M, Shift);
            double L = 1e300, Tp = 1e300, R = -1e300, B = -1e300;
            for (int K = 0; K < 4; ++K) {
                TPDFDoublePoint Q;
                TransformPoint(T, {K & 1 ? double(PW) : 0.0, K & 2 ? double(PH) : 0.0}, Q);
                L = std::min(L, Q.X), R = std::max(R, Q.X);
                Tp = std::min(Tp, Q.Y), B = std::max(B, Q.Y);
            }
            L = std::max(std::floor(L) - 1, 0.0), Tp = std::max(std::floor(Tp) - 1, 0.0);
            R = std::min(std::ceil(R) + 1, double(W)), B = std::min(std::ceil(B) + 1, double(H));
            if (!(R > L) || !(B > Tp)) continue;
            Places.push_back({T, L, Tp, R, B});
        }
    return TPlacing::Done;
}

// Whether a drawn cell of the pattern can be placed at all (its sizes and
// steps are usable).
bool PlaceableCell(const TVPLPattern& Pattern) {
    const int32_t PW = Pattern.FTilePixelWidth, PH = Pattern.FTilePixelHeight;
    const bool Held = !Pattern.FTilePixels.empty();
    return PW > 0 && PH > 0 &&
           (Held ? Pattern.FTilePixels.size() == size_t(PW) * size_t(PH)
                 : bool(Pattern.FDrawCellPart)) &&
           Pattern.FTileCellWidth > 0 && Pattern.FTileCellHeight > 0 && Pattern.FXStep > 0 &&
           Pattern.FYStep > 0;
}

// Pixels of a fill's box from which a single cell drawn for it is drawn and
// laid a band of rows at a time, and the pixels of such a band.
constexpr int64_t kCellBandsFrom = int64_t(1) << 20;
constexpr int64_t kCellBandPixels = int64_t(1) << 18;

}  // namespace

bool TGDIPlusPicassoDevice::SamplesAsABox() {
    if (FGraphics == nullptr || Gdip()->GDIPlusStatus != gpReady ||
        Gdip()->GdipFillPath != &gdiplus::GdipFillPath)
        return false;
    // A graphics made as the box's is, over a pixel.
    GpBitmap* Probe = nullptr;
    GpGraphics* G = nullptr;
    bool Alike = false;
    if (Gdip()->GdipCreateBitmapFromScan0(1, 1, 0, PixelFormat32bppPARGB, nullptr, &Probe) ==
            gsOk &&
        Probe != nullptr &&
        Gdip()->GdipGetImageGraphicsContext(reinterpret_cast<GpImage*>(Probe), &G) == gsOk &&
        G != nullptr) {
        ApplyTextModeTo(G);
        Alike = gdiplus::SampleAlike(FGraphics, G);
    }
    if (G != nullptr) Gdip()->GdipDeleteGraphics(G);
    if (Probe != nullptr) Gdip()->GdipDisposeImage(reinterpret_cast<GpImage*>(Probe));
    return Alike;
}

GpBrush* TGDIPlusPicassoDevice::CreatePlacedCellBrush(const TVPLPattern* Pattern, bool Stroke) {
    const int32_t PW = Pattern->FTilePixelWidth, PH = Pattern->FTilePixelHeight;
    const bool Held = !Pattern->FTilePixels.empty();
    if (!PlaceableCell(*Pattern)) return nullptr;
    int32_t X0 = 0, Y0 = 0, W = 0, H = 0;
    if (!PaintBox(Stroke, X0, Y0, W, H)) return nullptr;
    const TPDFXForm ToDevice = Canvas.PatternToDevice(Stroke);
    std::vector<TCellPlace> Places;
    const TPlacing Placing = PlaceCells(*Pattern, ToDevice, X0, Y0, W, H, Places);
    if (Placing == TPlacing::Failed || Placing == TPlacing::Gap) return nullptr;
    if (Placing == TPlacing::TooMany) {
        // So many steps meet the box that the tile of one step serves
        // better: the same brush without the cell alone.
        TVPLPattern Tile = *Pattern;
        Tile.StepTile(Tile.FTilePixels, Tile.FTilePixelWidth, Tile.FTilePixelHeight);
        Tile.FTileIsCell = false;
        return CreatePatternBrush(&Tile, Stroke);
    }
    using TPlace = TCellPlace;
    // The cell's pixels those parts sample: all of them when they are
    // held, else the part of the cell they show (with a margin for the
    // filter), drawn now.
    int32_t SX0 = 0, SY0 = 0, SW = PW, SH = PH;
    if (!Held && !Places.empty()) {
        double U0 = 1e300, V0 = 1e300, U1 = -1e300, V1 = -1e300;
        for (const TPlace& P : Places) {
            TPDFXForm Back;
            if (!Invert(P.T, Back)) return nullptr;
            for (int K = 0; K < 4; ++K) {
                TPDFDoublePoint Q;
                TransformPoint(Back, {K & 1 ? P.R : P.L, K & 2 ? P.B : P.Tp}, Q);
                U0 = std::min(U0, Q.X), U1 = std::max(U1, Q.X);
                V0 = std::min(V0, Q.Y), V1 = std::max(V1, Q.Y);
            }
        }
        U0 = std::clamp(std::floor(U0 - kSampleMargin), 0.0, double(PW));
        V0 = std::clamp(std::floor(V0 - kSampleMargin), 0.0, double(PH));
        U1 = std::clamp(std::ceil(U1 + kSampleMargin), 0.0, double(PW));
        V1 = std::clamp(std::ceil(V1 + kSampleMargin), 0.0, double(PH));
        if (!std::isfinite(U0) || !std::isfinite(V0) || !std::isfinite(U1) ||
            !std::isfinite(V1) || !(U1 > U0) || !(V1 > V0))
            return nullptr;
        SX0 = int32_t(U0);
        SY0 = int32_t(V0);
        SW = int32_t(U1) - SX0;
        SH = int32_t(V1) - SY0;
    }
    // The cell as a texture transparent beyond its edges. The pixels are
    // only read here (each texture keeps a copy of its own): a part kept
    // for later fills is shared, not copied.
    std::shared_ptr<const std::vector<uint32_t>> CellPart;
    if (Held || !Places.empty()) {
        CellPart = Pattern->SharedTilePart(SX0, SY0, SW, SH);
        if (!CellPart) return nullptr;
    } else {
        // A box no cell reaches draws none.
        SW = SH = 1;
        CellPart = std::make_shared<const std::vector<uint32_t>>(1, 0u);
    }
    // The bitmaps below borrow the pixels for reading only.
    uint32_t* CellPixels = const_cast<uint32_t*>(CellPart->data());
    // Cells that land one for one on whole device pixels are copied, not
    // sampled: the box takes each cell's pixels as they are, and a single
    // cell is its own texture, without a second image of cell or box.
    std::vector<std::array<int32_t, 2>> Offsets;
    if (!Places.empty()) {
        Offsets.reserve(Places.size());
        std::vector<int32_t> Xs, Ys;
        for (const TPlace& P : Places) {
            int32_t DX = 0, DY = 0;
            if (!WholePixelPlace(P.T, double(std::max(PW, PH)), DX, DY)) break;
            Offsets.push_back({DX, DY});
            Xs.push_back(DX);
            Ys.push_back(DY);
        }
        // Steps, kept in whole pixels, that bring cells closer than their
        // size would have them overlap, where the device composes them:
        // those are sampled.
        auto Apart = [](std::vector<int32_t>& V, int32_t Size) {
            std::sort(V.begin(), V.end());
            V.erase(std::unique(V.begin(), V.end()), V.end());
            for (size_t I = 1; I < V.size(); ++I)
                if (int64_t(V[I]) - V[I - 1] < Size) return false;
            return true;
        };
        if (Offsets.size() != Places.size() || !Apart(Xs, PW) || !Apart(Ys, PH)) Offsets.clear();
    }
    if (!Offsets.empty()) {
        // Box pixels X … X1, Y … Y1 that place K takes from the cell part:
        // within its reach, the box and the part.
        auto Span = [&](size_t K, int32_t& X, int32_t& Y, int32_t& X1, int32_t& Y1) {
            const TPlace& P = Places[K];
            const int32_t OX = Offsets[K][0] + SX0, OY = Offsets[K][1] + SY0;
            X = std::max(int32_t(P.L), OX), X1 = std::min(int32_t(P.R), OX + SW);
            Y = std::max(int32_t(P.Tp), OY), Y1 = std::min(int32_t(P.B), OY + SH);
            return X1 > X && Y1 > Y;
        };
        // The texture reads straight pixels and keeps them premultiplied,
        // as it keeps a sampled box; its pixel (0, 0) goes to (DX, DY).
        auto Placed = [&](GpTexture* Brush, double DX, double DY) -> GpBrush* {
            if (Brush == nullptr) return nullptr;
            if (!TranslateTexture(Gdip(), Brush, DX, DY)) {
                Gdip()->GdipDeleteBrush(reinterpret_cast<GpBrush*>(Brush));
                return nullptr;
            }
            return reinterpret_cast<GpBrush*>(Brush);
        };
        int32_t X = 0, Y = 0, X1 = 0, Y1 = 0;
        if (Offsets.size() == 1 && Span(0, X, Y, X1, Y1)) {
            const int32_t OX = Offsets[0][0] + SX0, OY = Offsets[0][1] + SY0;
            GpTexture* Brush = nullptr;
            if (CellPart.use_count() == 1) {
                // A part drawn for this fill alone (the vector is never
                // const): the texture takes it over.
                bool Premultiplied = false;
                Brush = SharedTexture(Gdip(),
                                      std::const_pointer_cast<std::vector<uint32_t>>(CellPart),
                                      Premultiplied, SW, SH, X - OX, Y - OY, X1 - X, Y1 - Y);
                CellPart.reset();
            } else {
                Brush = ClampTexture(Gdip(), CellPixels, SW, SH, X - OX, Y - OY, X1 - X, Y1 - Y);
            }
            return Placed(Brush, double(X0 + X), double(Y0 + Y));
        }
        std::vector<uint32_t> BoxPixels(size_t(W) * size_t(H), 0);
        for (size_t K = 0; K < Offsets.size(); ++K) {
            if (!Span(K, X, Y, X1, Y1)) continue;
            const int32_t OX = Offsets[K][0] + SX0, OY = Offsets[K][1] + SY0;
            for (int32_t Row = Y; Row < Y1; ++Row)
                std::copy_n(CellPixels + size_t(Row - OY) * size_t(SW) + size_t(X - OX),
                            size_t(X1 - X), BoxPixels.data() + size_t(Row) * size_t(W) + size_t(X));
        }
        CellPart.reset();
        return Placed(OwnTexture(Gdip(), std::move(BoxPixels), W, H, 0, 0, W, H), double(X0),
                      double(Y0));
    }
    // One cell whose reach holds the whole box: the box's image would take
    // every pixel of it from the cell, sampled as the fill then samples the
    // cell itself where the box is laid from its pixel (0, 0) on. The fill
    // takes the cell at once, without a second and a third page-sized image
    // (the box and the texture's copy of it).
    if (Places.size() == 1 && Places[0].L == 0 && Places[0].Tp == 0 && Places[0].R == W &&
        Places[0].B == H && SamplesAsABox()) {
        const TPDFXForm& T = Places[0].T;
        GpTexture* Cell = nullptr;
        if (CellPart.use_count() == 1) {
            bool Premultiplied = false;
            Cell = SharedTexture(Gdip(), std::const_pointer_cast<std::vector<uint32_t>>(CellPart),
                                 Premultiplied, SW, SH, 0, 0, SW, SH);
        } else {
            Cell = ClampTexture(Gdip(), CellPixels, SW, SH, 0, 0, SW, SH);
        }
        CellPart.reset();
        if (Cell == nullptr) return nullptr;
        // The box's sequence of transforms, so that each sample lies where
        // the box's own did.
        GpMatrix* Matrix = nullptr;
        GpMatrix* PartOffset = nullptr;
        bool Placed =
            Gdip()->GdipCreateMatrix2(GpREAL(T.eM11), GpREAL(T.eM12), GpREAL(T.eM21),
                                      GpREAL(T.eM22), GpREAL(T.eDx), GpREAL(T.eDy),
                                      &Matrix) == gsOk &&
            Matrix != nullptr && Gdip()->GdipSetTextureTransform(Cell, Matrix) == gsOk;
        if (Placed && (SX0 != 0 || SY0 != 0))
            Placed = Gdip()->GdipCreateMatrix2(1, 0, 0, 1, GpREAL(SX0), GpREAL(SY0),
                                               &PartOffset) == gsOk &&
                     PartOffset != nullptr &&
                     Gdip()->GdipMultiplyTextureTransform(Cell, PartOffset, MatrixOrderPrepend) ==
                         gsOk;
        if (Matrix != nullptr) Gdip()->GdipDeleteMatrix(Matrix);
        if (PartOffset != nullptr) Gdip()->GdipDeleteMatrix(PartOffset);
        if (!Placed || !gdiplus::SetTextureOrigin(Cell, X0, Y0)) {
            Gdip()->GdipDeleteBrush(reinterpret_cast<GpBrush*>(Cell));
            return nullptr;
        }
        return reinterpret_cast<GpBrush*>(Cell);
    }
    GpBitmap* CellImage = nullptr;
    if (Gdip()->GdipCreateBitmapFromScan0(SW, SH, SW * 4, PixelFormat32bppARGB,
                                          reinterpret_cast<uint8_t*>(CellPixels),
                                          &CellImage) != gsOk ||
        CellImage == nullptr)
        return nullptr;
    GpTexture* Cell = nullptr;
    const TGPStatus Made = Gdip()->GdipCreateTexture2(
        reinterpret_cast<GpImage*>(CellImage), WrapModeClamp, 0, 0, GpREAL(SW), GpREAL(SH), &Cell);
    CellPart.reset();
    Gdip()->GdipDisposeImage(reinterpret_cast<GpImage*>(CellImage));
    if (Made != gsOk || Cell == nullptr) return nullptr;
    // The box's own image, the cells placed in it with the device's
    // sampling, then handed over as a texture on whole device pixels.
    GpBitmap* Box = nullptr;
    GpGraphics* G = nullptr;
    GpPath* Rect = nullptr;
    GpBrush* Result = nullptr;
    if (Gdip()->GdipCreateBitmapFromScan0(W, H, 0, PixelFormat32bppPARGB, nullptr, &Box) == gsOk &&
        Box != nullptr &&
        Gdip()->GdipGetImageGraphicsContext(reinterpret_cast<GpImage*>(Box), &G) == gsOk &&
        G != nullptr && Gdip()->GdipCreatePath(FillModeWinding, &Rect) == gsOk && Rect != nullptr) {
        ApplyTextModeTo(G);
        // The part's pixel (0, 0) is the cell's (SX0, SY0).
        GpMatrix* PartOffset = nullptr;
        if ((SX0 != 0 || SY0 != 0) &&
            (Gdip()->GdipCreateMatrix2(1, 0, 0, 1, GpREAL(SX0), GpREAL(SY0), &PartOffset) != gsOk ||
             PartOffset == nullptr))
            PartOffset = nullptr;
        for (const TPlace& P : Places) {
            const TPDFXForm& T = P.T;
            const double L = P.L, Tp = P.Tp, R = P.R, B = P.B;
            GpMatrix* Matrix = nullptr;
            if (Gdip()->GdipCreateMatrix2(GpREAL(T.eM11), GpREAL(T.eM12), GpREAL(T.eM21),
                                          GpREAL(T.eM22), GpREAL(T.eDx), GpREAL(T.eDy),
                                          &Matrix) != gsOk ||
                Matrix == nullptr)
                continue;
            Gdip()->GdipSetTextureTransform(Cell, Matrix);
            Gdip()->GdipDeleteMatrix(Matrix);
            if (PartOffset != nullptr)
                Gdip()->GdipMultiplyTextureTransform(Cell, PartOffset, MatrixOrderPrepend);
            Gdip()->GdipDeletePath(Rect);
            Rect = nullptr;
            if (Gdip()->GdipCreatePath(FillModeWinding, &Rect) != gsOk || Rect == nullptr)
                break;
            Gdip()->GdipAddPathLine(Rect, GpREAL(L), GpREAL(Tp), GpREAL(R), GpREAL(Tp));
            Gdip()->GdipAddPathLine(Rect, GpREAL(R), GpREAL(Tp), GpREAL(R), GpREAL(B));
            Gdip()->GdipAddPathLine(Rect, GpREAL(R), GpREAL(B), GpREAL(L), GpREAL(B));
            Gdip()->GdipClosePathFigure(Rect);
            Gdip()->GdipFillPath(G, reinterpret_cast<GpBrush*>(Cell), Rect);
        }
        if (PartOffset != nullptr) Gdip()->GdipDeleteMatrix(PartOffset);
        Gdip()->GdipDeleteGraphics(G);
        G = nullptr;
        GpTexture* Brush = nullptr;
        GpMatrix* Matrix = nullptr;
        if (Gdip()->GdipCreateTexture2(reinterpret_cast<GpImage*>(Box), WrapModeClamp, 0, 0,
                                       GpREAL(W), GpREAL(H), &Brush) == gsOk &&
            Brush != nullptr) {
            if (Gdip()->GdipCreateMatrix2(1, 0, 0, 1, GpREAL(X0), GpREAL(Y0), &Matrix) == gsOk &&
                Matrix != nullptr) {
                Gdip()->GdipSetTextureTransform(Brush, Matrix);
                Gdip()->GdipDeleteMatrix(Matrix);
            }
            Result = reinterpret_cast<GpBrush*>(Brush);
        }
    }
    if (G != nullptr) Gdip()->GdipDeleteGraphics(G);
    if (Rect != nullptr) Gdip()->GdipDeletePath(Rect);
    if (Box != nullptr) Gdip()->GdipDisposeImage(reinterpret_cast<GpImage*>(Box));
    Gdip()->GdipDeleteBrush(reinterpret_cast<GpBrush*>(Cell));
    return Result;
}

GpBrush* TGDIPlusPicassoDevice::CreateShadingBrush(const TVPLPattern* Pattern, bool Stroke) {
    if (Pattern == nullptr || !Pattern->FShading || FPath == nullptr) return nullptr;
    GpRectF PB{}, CB{};
    if (Gdip()->GdipGetVisibleClipBounds(FGraphics, &CB) != gsOk) return nullptr;
    if (Gdip()->GdipGetPathWorldBounds(FPath, &PB, nullptr, nullptr) != gsOk) return nullptr;
    if (Stroke) {
        // A stroke reaches beyond its path by half the pen, more at miter
        // joins and square caps. Each glyph of stroked text is its own
        // path: an image of the whole clip per glyph made such pages crawl.
        const TPDFXForm& T = Canvas.CurrentXForm();
        const double Norm = std::sqrt(T.eM11 * T.eM11 + T.eM12 * T.eM12 + T.eM21 * T.eM21 +
                                      T.eM22 * T.eM22);
        const double Width = std::max(
            Canvas.Settings().IsPrinting ? Canvas.LineWidth() : Canvas.LineWidth() * Norm, 1.0);
        const double Reach = 0.5 * Width * std::max(Canvas.MiterLimit(), 1.5) + 2;
        if (std::isfinite(Reach) && Reach < 1e6) {
            PB.X -= GpREAL(Reach);
            PB.Y -= GpREAL(Reach);
            PB.Width += GpREAL(2 * Reach);
            PB.Height += GpREAL(2 * Reach);
        } else {
            PB = CB;
        }
    }
    // The visible clip lies on the device, so the image is never larger
    // than the page.
    const double X0 = std::max(PB.X, CB.X), Y0 = std::max(PB.Y, CB.Y);
    const double X1 = std::min(PB.X + PB.Width, CB.X + CB.Width);
    const double Y1 = std::min(PB.Y + PB.Height, CB.Y + CB.Height);
    const TPDFXForm ToDevice = Canvas.PatternToDevice(Stroke);
    const double Alpha = Stroke ? Canvas.StrokeAlpha() : Canvas.FillAlpha();
    TShadingImageMemo& Memo = FShadingMemo;
    const TPDFXForm& M = Memo.ToDevice;
    // Exact equality of every input: the image is then the one the
    // rasteriser would draw again.
    const bool Same = Memo.Shading == Pattern->FShading && M.eM11 == ToDevice.eM11 &&
                      M.eM12 == ToDevice.eM12 && M.eM21 == ToDevice.eM21 &&
                      M.eM22 == ToDevice.eM22 && M.eDx == ToDevice.eDx && M.eDy == ToDevice.eDy &&
                      Memo.X0 == X0 && Memo.Y0 == Y0 && Memo.X1 == X1 && Memo.Y1 == Y1 &&
                      Memo.Alpha == Alpha;
    if (!Same) {
        Memo = TShadingImageMemo{};
        Memo.Drawn = RasteriseShadingOver(*Pattern->FShading, ToDevice, X0, Y0, X1, Y1, Alpha,
                                          Memo.Image);
        if (Memo.Drawn)
            Memo.Pixels = std::make_shared<std::vector<uint32_t>>(std::move(Memo.Image.ARGB));
        Memo.Shading = Pattern->FShading;
        Memo.ToDevice = ToDevice;
        Memo.X0 = X0, Memo.Y0 = Y0, Memo.X1 = X1, Memo.Y1 = Y1, Memo.Alpha = Alpha;
    }
    if (!Memo.Drawn) return nullptr;
    const TShadingImage& Img = Memo.Image;
    const int32_t IX0 = Img.X0, IY0 = Img.Y0, W = Img.W, H = Img.H;
    // The texture shares the pixels where the library lets it, else copies
    // them.
    GpTexture* Brush =
        SharedTexture(Gdip(), Memo.Pixels, Memo.Premultiplied, W, H, 0, 0, W, H);
    if (Brush != nullptr) TranslateTexture(Gdip(), Brush, IX0, IY0);
    // A large image is not kept: where the texture copies it, holding it
    // beside the copy would add its size to the page's peak memory.
    if (int64_t(W) * H > MaxKeptShadingPixels) Memo = TShadingImageMemo{};
    return reinterpret_cast<GpBrush*>(Brush);
}

namespace {

// The rectangle Path (a path of our own facade) is when it is one on the
// world's axes: a single figure of lines through four corners (a point
// repeated counts once, as a line's start is its last one's end); false
// otherwise.
bool AxisRectangle(const GpPath& Path, double& L, double& T, double& R, double& B) {
    const size_t Count = Path.Points.size();
    if (Count < 4 || Path.Types.size() != Count) return false;
    if ((Path.Types[0] & PathPointTypePathTypeMask) != PathPointTypeStart) return false;
    GpPointF Corners[4];
    size_t Corner = 0;
    for (size_t I = 0; I < Count; ++I) {
        if (I > 0 && (Path.Types[I] & PathPointTypePathTypeMask) != PathPointTypeLine) return false;
        const GpPointF& P = Path.Points[I];
        if (Corner > 0 && P.X == Corners[Corner - 1].X && P.Y == Corners[Corner - 1].Y) continue;
        if (Corner == 4) {
            // Only the way back to the first corner may follow.
            if (P.X != Corners[0].X || P.Y != Corners[0].Y || I + 1 != Count) return false;
            continue;
        }
        Corners[Corner++] = P;
    }
    if (Corner != 4) return false;
    L = R = Corners[0].X, T = B = Corners[0].Y;
    for (size_t I = 0; I < 4; ++I) {
        const GpPointF& P = Corners[I];
        const GpPointF& Q = Corners[(I + 1) % 4];
        // Each side runs along an axis, and the sides take turns.
        if ((P.X == Q.X) == (P.Y == Q.Y)) return false;
        if (I > 0 && (P.X == Q.X) == (Corners[I - 1].X == P.X)) return false;
        L = std::min(L, double(P.X)), R = std::max(R, double(P.X));
        T = std::min(T, double(P.Y)), B = std::max(B, double(P.Y));
    }
    return std::isfinite(L) && std::isfinite(T) && std::isfinite(R) && std::isfinite(B) && R > L &&
           B > T;
}

}  // namespace

bool TGDIPlusPicassoDevice::FillPlacedCellInBands() {
    const TVPLPattern* Pattern = Canvas.FillPattern();
    if (Pattern == nullptr || FPath == nullptr || FGraphics == nullptr || !Gdip() ||
        Gdip()->GDIPlusStatus != gpReady || Gdip()->GdipFillPath != &gdiplus::GdipFillPath ||
        Canvas.Settings().IsPrinting)
        return false;
    if (Pattern->FPatternType != ptColorTile || (Pattern->FShading && Canvas.HasPatternSpace(false)) ||
        !Pattern->FTileIsCell || !Canvas.HasPatternSpace(false) || !Pattern->FTilePixels.empty() ||
        !PlaceableCell(*Pattern))
        return false;
    // A large box that takes one cell, laid on whole device pixels: the
    // cell drawn whole would be as large as the box.
    int32_t X0 = 0, Y0 = 0, W = 0, H = 0;
    if (!PaintBox(false, X0, Y0, W, H) || int64_t(W) * H < kCellBandsFrom) return false;
    std::vector<TCellPlace> Places;
    int32_t DX = 0, DY = 0;
    if (PlaceCells(*Pattern, Canvas.PatternToDevice(false), X0, Y0, W, H, Places) !=
            TPlacing::Done ||
        Places.size() != 1 ||
        !WholePixelPlace(Places[0].T,
                         double(std::max(Pattern->FTilePixelWidth, Pattern->FTilePixelHeight)), DX,
                         DY))
        return false;
    // The fill of a rectangle on the device's axes under a clip of
    // rectangles covers each row of pixels by what the row holds of them
    // alone: filled a band of rows at a time, every pixel gets the coverage
    // and the cell's pixel it gets in one fill. The cell is drawn a band at
    // a time as well (drawing a part of it gives the pixels of the whole).
    double L = 0, T = 0, R = 0, B = 0;
    gdiplus::TGpXForm World;
    bool AntiAlias = false, HalfPixelCentres = false;
    if (!AxisRectangle(*FPath, L, T, R, B) ||
        !gdiplus::CoverageState(FGraphics, World, AntiAlias, HalfPixelCentres) ||
        !gdiplus::CoverageClipRectangles(FGraphics) ||
        !gdiplus::CoverageRasterOver(FGraphics) || World.M11 != 1 || World.M12 != 0 ||
        World.M21 != 0 || World.M22 != 1 || World.Dx != 0 || World.Dy != 0)
        return false;
    // Pixel row Y spans Y - Shift to Y + 1 - Shift of the world.
    const double Shift = HalfPixelCentres ? 0.0 : 0.5;
    const double Row0 = std::floor(T + Shift), Row1 = std::ceil(B + Shift);
    const double Rows = double(std::max<int64_t>(16, kCellBandPixels / W));
    // Every band's path is made before any is filled: a path that cannot
    // be made leaves the fill to be drawn whole, never a part of it.
    std::vector<GpPath*> Bands;
    bool Made = true;
    for (double Row = Row0; Made && Row < Row1; Row += Rows) {
        const double Top = std::max(T, Row - Shift), Bottom = std::min(B, Row + Rows - Shift);
        if (!(Bottom > Top)) continue;
        GpPath* Band = nullptr;
        Made = Gdip()->GdipCreatePath(FillModeWinding, &Band) == gsOk && Band != nullptr;
        if (!Made) break;
        Bands.push_back(Band);
        Made = Gdip()->GdipAddPathLine(Band, GpREAL(L), GpREAL(Top), GpREAL(R), GpREAL(Top)) ==
                   gsOk &&
               Gdip()->GdipAddPathLine(Band, GpREAL(R), GpREAL(Top), GpREAL(R), GpREAL(Bottom)) ==
                   gsOk &&
               Gdip()->GdipAddPathLine(Band, GpREAL(R), GpREAL(Bottom), GpREAL(L),
                                       GpREAL(Bottom)) == gsOk &&
               Gdip()->GdipClosePathFigure(Band) == gsOk;
    }
    GpPath* Whole = FPath;
    for (GpPath* Band : Bands) {
        if (Made) {
            FPath = Band;
            if (GpBrush* Brush = CreateGDIPlusBrush()) {
                GDIPlusFillWith(Brush);
                Gdip()->GdipDeleteBrush(Brush);
            }
        }
        Gdip()->GdipDeletePath(Band);
    }
    FPath = Whole;
    return Made;
}

void TGDIPlusPicassoDevice::GDIPlusFillWith(GpBrush* Brush) {
    const TVPLPattern* P = Canvas.FillPattern();
    if (P != nullptr && P->FHasBackground && !Canvas.FillForShading()) {
        GpSolidFill* Back = nullptr;
        const GpARGB C =
            (GpARGB(std::lround(std::clamp(Canvas.FillAlpha(), 0.0, 1.0) * 255)) << 24) |
            (ComponentByte(P->FBackColor.Red) << 16) | (ComponentByte(P->FBackColor.Green) << 8) |
            ComponentByte(P->FBackColor.Blue);
        if (Gdip()->GdipCreateSolidFill(C, &Back) == gsOk && Back != nullptr) {
            Gdip()->GdipFillPath(FGraphics, reinterpret_cast<GpBrush*>(Back), FPath);
            Gdip()->GdipDeleteBrush(reinterpret_cast<GpBrush*>(Back));
        }
    }
    // A line brush pads both ends; an end without extension is cut off
    // half a pixel beyond the axis end.
    const bool Band = P != nullptr && P->FPatternType == ptAxial &&
                      !(P->FShading && Canvas.HasPatternSpace(false)) &&
                      !(P->GetExtend(0) && P->GetExtend(1));
    GpRegion* Saved = nullptr;
    GpPath* Strip = nullptr;
    if (Band) {
        const TPDFXForm M = Canvas.PatternToDevice(false);
        TPDFDoublePoint S, E;
        TransformPoint(M, {P->GetCoords(0), P->GetCoords(1)}, S);
        TransformPoint(M, {P->GetCoords(2), P->GetCoords(3)}, E);
        const double L = std::hypot(E.X - S.X, E.Y - S.Y);
        if (L > 0 && std::isfinite(L)) {
            const double UX = (E.X - S.X) / L, UY = (E.Y - S.Y) / L;
            const double Far = 1e6;
            const double A = P->GetExtend(0) ? Far : 0.5, B = P->GetExtend(1) ? Far : 0.5;
            const double SX = S.X - UX * A, SY = S.Y - UY * A, EX = E.X + UX * B, EY = E.Y + UY * B;
            const double NX = -UY * Far, NY = UX * Far;
            if (Gdip()->GdipCreateRegion(&Saved) == gsOk && Saved != nullptr &&
                Gdip()->GdipGetClip(FGraphics, Saved) == gsOk &&
                Gdip()->GdipCreatePath(FillModeWinding, &Strip) == gsOk && Strip != nullptr) {
                Gdip()->GdipStartPathFigure(Strip);
                Gdip()->GdipAddPathLine(Strip, GpREAL(SX + NX), GpREAL(SY + NY), GpREAL(EX + NX),
                                        GpREAL(EY + NY));
                Gdip()->GdipAddPathLine(Strip, GpREAL(EX + NX), GpREAL(EY + NY), GpREAL(EX - NX),
                                        GpREAL(EY - NY));
                Gdip()->GdipAddPathLine(Strip, GpREAL(EX - NX), GpREAL(EY - NY), GpREAL(SX - NX),
                                        GpREAL(SY - NY));
                Gdip()->GdipClosePathFigure(Strip);
                Gdip()->GdipSetClipPath(FGraphics, Strip, CombineModeIntersect);
            }
        }
    }
    Gdip()->GdipFillPath(FGraphics, Brush, FPath);
    if (Strip != nullptr) {
        Gdip()->GdipSetClipRegion(FGraphics, Saved, CombineModeReplace);
        Gdip()->GdipDeletePath(Strip);
    }
    if (Saved != nullptr) Gdip()->GdipDeleteRegion(Saved);
}

}  // namespace velmo
