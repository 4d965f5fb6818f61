// The objects behind the facade's drawing handles (graphics, paths, pens,
// brushes, matrices, regions, image attributes) and the device interface
// through which a graphics draws.
//
// Coordinates: world coordinates go through the world transform and the
// page-unit scale into device coordinates, in which pixel (i, j) has its
// centre at (i, j) (the library's default pixel offset). The raster device
// adds half a pixel when rasterising, unless the graphics' pixel offset mode
// puts centres at half-integers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdiplus/Internal.h"

namespace velmo::gdiplus {

// An affine matrix in the row-vector convention:
// (x, y) -> (x·M11 + y·M21 + Dx, x·M12 + y·M22 + Dy).
struct TGpXForm {
    double M11 = 1, M12 = 0, M21 = 0, M22 = 1, Dx = 0, Dy = 0;

    double Det() const { return M11 * M22 - M12 * M21; }
    bool Finite() const;
    // Singular or not finite: refused by every call that takes a matrix.
    bool Invertible() const;
    TGpXForm Inverse() const;  // only for invertible matrices
    void Apply(double X, double Y, double& OutX, double& OutY) const {
        OutX = X * M11 + Y * M21 + Dx;
        OutY = X * M12 + Y * M22 + Dy;
    }
    TGpXForm Linear() const { return {M11, M12, M21, M22, 0, 0}; }
};

// A followed by B.
TGpXForm Multiply(const TGpXForm& A, const TGpXForm& B);

// A path in device coordinates: X, Y pairs and the library's point types.
struct TDevicePath {
    std::vector<double> XY;
    std::vector<uint8_t> Types;
    GpFillMode Fill = FillModeAlternate;
};

}  // namespace velmo::gdiplus

namespace velmo {

struct GpMatrix {
    gdiplus::TGpXForm X;
};

struct GpPath {
    std::vector<GpPointF> Points;
    std::vector<uint8_t> Types;
    GpFillMode Fill = FillModeAlternate;
    // The next point starts a new figure.
    bool StartFigure = true;
    // The path in device coordinates under DeviceFor, made by the first
    // operation that needs it and shared by the next ones (a fill, its
    // stroke and a clip of one path transform it once); every change of
    // the path drops it.
    mutable std::shared_ptr<const gdiplus::TDevicePath> Device;
    mutable gdiplus::TGpXForm DeviceFor;
    void Changed() { Device.reset(); }
};

}  // namespace velmo

namespace velmo::gdiplus {

// One item of a clip: its device path, linked to the items intersected
// before it. Items are shared, never changed, so a region is copied (every
// saved graphics state copies the clip) by one pointer, and what a paint
// needs of the whole chain is worked out once, when the item is added.
struct TClipItem : std::enable_shared_from_this<TClipItem> {
    TClipItem() = default;
    TClipItem(const TClipItem&) = delete;
    TClipItem& operator=(const TClipItem&) = delete;
    // Unlinks the chain a link at a time: a chain of many thousand clips
    // must not be freed by as deep a recursion.
    ~TClipItem();

    // Shared with the path it was made from, never copied.
    std::shared_ptr<const TDevicePath> Path;
    mutable std::shared_ptr<const TClipItem> Prev;
    size_t Count = 1;  // items in the chain up to this one
    size_t ShapeCount = 0;  // of them, the items that are not rectangles
    size_t ShapePoints = 0;  // the points of those items' paths
    // Whether Path is one axis-aligned rectangle, (RL, RT) - (RR, RB).
    bool Rect = false;
    // The bounds of the chain: the intersection of its items' point
    // bounds; Void when an item has no points.
    double L = 0, T = 0, R = 0, B = 0;
    bool Void = false;
    // The intersection of the chain's rectangles (HasRect when it holds
    // any), and the nearest item, this one or before, that is not one.
    bool HasRect = false;
    double RL = 0, RT = 0, RR = 0, RB = 0;
    const TClipItem* Shape = nullptr;
    // The item that is not a rectangle nearest before this one (or null).
    const TClipItem* PrevShape() const { return Prev ? Prev->Shape : nullptr; }
};

// The coverage of the clip shapes of a chain up to one of them, kept so that
// a deep chain of shapes is not clipped item by item again for every paint
// under it: a new shape clips the kept coverage of the one before it, so
// painting under n nested shapes costs linear work in n, not quadratic.
// Pixel (0, 0) of Bits is target pixel (X0, Y0); outside, the coverage is 0.
struct TClipMask {
    std::shared_ptr<const TClipItem> Item;
    bool AntiAlias = false;
    double Shift = 0;
    // The device pixels of the target it was made for.
    int TargetX0 = 0, TargetY0 = 0, TargetWidth = 0, TargetHeight = 0;
    int X0 = 0, Y0 = 0, Width = 0, Height = 0, Stride = 0;
    std::vector<uint8_t> Bits;
    uint64_t Used = 0;
};

// The masks one graphics keeps, the least recently used dropped first.
struct TClipMasks {
    std::vector<TClipMask> Entries;
    uint64_t Tick = 0;
    // Shapes in a chain below which a paint clips by the paths themselves,
    // as cairo intersects them (the few clips of an ordinary page).
    static constexpr size_t MinShapes = 4;
    // Points of a chain's shapes from which a paint takes their kept
    // coverage however few they are: a long clip path is not laid again
    // for every paint under it.
    static constexpr size_t MinShapePoints = 1024;
    static constexpr size_t MaxEntries = 8;
    static constexpr int64_t MaxBytes = int64_t(96) << 20;
};

// Whether P fills exactly one axis-aligned rectangle (its corners in L, T,
// R, B); such an item clips as a rectangle.
bool IsAxisRectangle(const TDevicePath& P, double& L, double& T, double& R, double& B);

}  // namespace velmo::gdiplus

namespace velmo {

// Infinite, empty, or the intersection of the filled areas of its items.
struct GpRegion {
    bool Infinite = true;
    bool Empty = false;
    // The last item added; it leads back to the first.
    std::shared_ptr<const gdiplus::TClipItem> Last;

    size_t Count() const { return Last ? Last->Count : 0; }
    // Intersects the region's items with P.
    void Add(gdiplus::TDevicePath P);
    void Add(std::shared_ptr<const gdiplus::TDevicePath> P);
    // The items, first added first.
    std::vector<const gdiplus::TDevicePath*> Items() const;
    // The items that are not rectangles, first added first.
    std::vector<const gdiplus::TDevicePath*> ShapeItems() const;
};

enum class TGpBrushKind { Solid, LineGradient, Texture };

struct TGpStop {
    GpARGB Color = 0;
    double Position = 0;
};

struct GpBrush {
    TGpBrushKind Kind = TGpBrushKind::Solid;
    GpARGB Color = 0;
    // Line gradient: colour bands perpendicular to Point1 → Point2 in brush
    // space, Stops ascending from 0 to 1.
    GpPointF Point1, Point2;
    std::vector<TGpStop> Stops;
    GpWrapMode Wrap = WrapModeTile;
    // Brush space to world space.
    gdiplus::TGpXForm Transform;
    // Texture: the image area, premultiplied ARGB, rows top first: a copy
    // of its own (Texture), or pixels it took over (Adopted keeps them
    // alive, AdoptedPixels and AdoptedStride place them).
    int TextureWidth = 0, TextureHeight = 0;
    std::vector<uint32_t> Texture;
    std::shared_ptr<void> Adopted;
    const uint32_t* AdoptedPixels = nullptr;
    int AdoptedStride = 0;
    // A clamped texture on a raster target: the device pixel its brush
    // space is counted from (SetTextureOrigin), in whole pixels.
    int OriginX = 0, OriginY = 0;
    const uint32_t* TexturePixels() const {
        return AdoptedPixels != nullptr ? AdoptedPixels : Texture.data();
    }
    // Pixels from one row to the next.
    int TextureStride() const { return AdoptedPixels != nullptr ? AdoptedStride : TextureWidth; }
    bool HasTexture() const {
        return AdoptedPixels != nullptr ||
               Texture.size() >= size_t(TextureWidth) * size_t(TextureHeight);
    }
};
struct GpSolidFill : GpBrush {};
struct GpLineGradient : GpBrush {};
struct GpTexture : GpBrush {};

struct GpPen {
    GpARGB Color = 0;
    // A pen made from a brush paints with its own copy of it.
    std::shared_ptr<const GpBrush> Brush;
    double Width = 1;
    GpUnit Unit = UnitWorld;
    // In pen widths; empty for a solid line.
    std::vector<double> Dashes;
    double DashOffset = 0;
    GpLineJoin Join = LineJoinMiter;
    GpLineCap StartCap = LineCapFlat, EndCap = LineCapFlat;
    GpDashCap DashCap = DashCapFlat;
    double MiterLimit = 10;
    gdiplus::TGpXForm Transform;
};

struct GpImageAttributes {
    bool KeyEnabled = false;
    GpARGB KeyLow = 0, KeyHigh = 0;
    bool MatrixEnabled = false;
    GpColorMatrix Matrix;
};

}  // namespace velmo

namespace velmo::gdiplus {

// What a drawing operation paints with.
// How the pixels of an image source are stored: premultiplied ARGB words,
// opaque blue-green-red bytes, or opaque words whose top byte is unused.
// Indexed8: one byte a pixel, an index into Palette.
enum class TGpImageBits { PARGB32, BGR24, XRGB32, Indexed8 };

struct TGpSource {
    const GpBrush* Brush = nullptr;  // null: Color
    GpARGB Color = 0;
    // An image: premultiplied ARGB pixels, drawn with ImageToDevice mapping
    // image pixel space onto device space. Rows are ImageStride bytes apart
    // (0: ImageWidth * 4); ImageBits says how a pixel is stored, so that a
    // bitmap's own rows are read in place rather than copied.
    const void* Image = nullptr;
    int ImageWidth = 0, ImageHeight = 0;
    int ImageStride = 0;
    TGpImageBits ImageBits = TGpImageBits::PARGB32;
    // Indexed8: the 256 premultiplied colours the indexes stand for.
    const uint32_t* Palette = nullptr;
    TGpXForm ImageToDevice;
    // Brush space (world space for brushes) to device space.
    TGpXForm WorldToDevice;
};

// How a stroke is drawn: the pen, and the matrix that maps pen space to
// device space (its translation unused).
struct TGpStroke {
    const GpPen* Pen = nullptr;
    TGpXForm PenToDevice;
};

// The state an operation is drawn under.
struct TGpDrawState {
    bool AntiAlias = false;
    bool HalfPixelCentres = false;
    GpInterpolationMode Interpolation = InterpolationModeBilinear;
    bool SourceCopy = false;
    const GpRegion* Clip = nullptr;
    // Where coverage of deep clip chains is kept (null: nowhere).
    TClipMasks* Masks = nullptr;
};

struct TGpCoverage;
struct TGpPlacedCoverage;

// A drawing target. The raster devices draw at once into their pixels; a
// recording device may keep the operations instead.
class TGpDevice {
public:
    virtual ~TGpDevice() = default;
    virtual void Resolution(double& DpiX, double& DpiY) = 0;
    // The size of the target in pixels; false when the target is gone.
    virtual bool Size(int& Width, int& Height) = 0;
    // The size of the device plane drawn on: the target's, unless it holds
    // a window of a larger plane.
    virtual bool PlaneSize(int& Width, int& Height) { return Size(Width, Height); }
    // Makes the target the window of a PlaneWidth x PlaneHeight device
    // plane whose device pixel (X, Y) is target pixel (0, 0): drawing is
    // worked out as on a target of the plane's size, and only the window's
    // pixels are kept. False when the target cannot hold a window, or the
    // window does not lie within the plane.
    virtual bool SetWindow(int X, int Y, int PlaneWidth, int PlaneHeight) {
        (void)X, (void)Y, (void)PlaneWidth, (void)PlaneHeight;
        return false;
    }
    // Whether the device draws into pixels at once (a raster), rather than
    // keeping the operations.
    virtual bool Raster() const { return false; }
    // The bounds of the device's own clip (a DC's clip region) within the
    // target (a window's plane); false when the target is gone.
    virtual bool ClipBox(int& X0, int& Y0, int& X1, int& Y1) = 0;
    // Fills Path (or strokes it, when Stroke is given) with Source.
    virtual TGPStatus Paint(const TGpDrawState& State, const TDevicePath& Path,
                            const TGpStroke* Stroke, const TGpSource& Source) = 0;
    // Sets every pixel within the clip to Color.
    virtual TGPStatus Clear(const TGpDrawState& State, GpARGB Color) = 0;
    // Paints coverage masks (Coverage.h), each moved by its place, with
    // Source; gsNotImplemented, and nothing painted, when this device or
    // the state asks for the paths. ClipEdges and Left: as FillCoverages
    // takes them.
    virtual TGPStatus PaintCoverage(const TGpDrawState& State, const TGpPlacedCoverage* Masks,
                                    size_t Count, const TGpSource& Source, bool ClipEdges,
                                    std::vector<size_t>* Left) {
        (void)State, (void)Masks, (void)Count, (void)Source, (void)ClipEdges, (void)Left;
        return gsNotImplemented;
    }
};

// The device of a Graphics made on Dc: the one its recording attachment
// makes (TGpDcRecording below), else a raster device.
std::unique_ptr<TGpDevice> NewDcDevice(HDC Dc);
// The raster device of a DC, recorder or not.
std::unique_ptr<TGpDevice> NewRasterDcDevice(HDC Dc);
// Bitmap must be a live 24bppRGB, 32bppRGB, 32bppARGB or 32bppPARGB image.
std::unique_ptr<TGpDevice> NewBitmapDevice(GpBitmap* Bitmap);

// A metafile being recorded: graphics made on it draw through NewDevice;
// Finish ends the recording and returns the metafile's bytes (devices made
// earlier then draw nothing).
class TGpRecording {
public:
    virtual ~TGpRecording() = default;
    virtual std::unique_ptr<TGpDevice> NewDevice() = 0;
    virtual std::string Finish() = 0;
};

// How GDI+ drawing is recorded for a DC, kept on the DC (SetDcAttachment)
// by whoever makes it record; the facade lies below the metafile layer that
// writes the records and learns the way from each DC it is given. A DC
// without one draws pixels and is no reference for recordings.
class TGpDcRecording : public TDcAttachment {
public:
    // The device of a Graphics made on Dc; null draws as on any DC.
    virtual std::unique_ptr<TGpDevice> NewDevice(HDC Dc) = 0;
    // A new EMF+ recording of a frame of Width × Height pixels that has the
    // DC as its reference; null when the DC makes none.
    virtual std::unique_ptr<TGpRecording> NewRecording(int Width, int Height) = 0;
};

// The recording attachment of Dc; null when it has none.
std::shared_ptr<TGpDcRecording> DcRecording(HDC Dc);

// Times a cairo context was found in an error state after an operation
// (a fault of the facade: its inputs are checked before they reach cairo).
int64_t CairoFaults();

}  // namespace velmo::gdiplus
