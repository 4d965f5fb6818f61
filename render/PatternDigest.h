// The digest of a pattern or shading that the device canvas paints with:
// what kind of paint it gives, the pattern matrix, the geometry, the colour
// stops of an axial gradient, the shading for our own rasteriser and, for a
// tiling cell, one rendered cell image. The renderer's pattern cache owns
// the digests; a canvas only points at them while they are its fill or
// stroke.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/ColorManager.h"
#include "core/Objects.h"
#include "core/XForm.h"
#include "platform/files/Stream.h"
#include "render/ColorSpaces.h"
#include "render/Functions.h"
#include "render/ShadingRaster.h"

namespace velmo {

// Parts of cells drawn on demand (TVPLPattern::FDrawCellPart) that the
// patterns of one renderer keep for the fills after: a fill next to the
// last one of its pattern, or the same fill again, takes its pixels from
// here. The parts of all those patterns together hold at most kPixels
// pixels, the part used longest ago going first: each pattern keeping its
// own made a page of many large cells hold one page-sized part for each.
// kPixels holds one whole A4 or Letter page at 72 dpi: room for two, as
// before, kept a second page of pixels that a page of many page-sized
// cells, each painted once, never used again.
class TCellPartShelf {
public:
    static constexpr size_t kPixels = size_t(1) << 19;
    struct TPart {
        uint64_t Key = 0;  // the pattern's FCellPartKey
        int32_t X = 0, Y = 0, W = 0, H = 0;
        // Shared with the fills that use them as they are.
        std::shared_ptr<const std::vector<uint32_t>> Pixels;
    };
    // The part of Key that holds pixels X … X + W, Y … Y + H, or null.
    const TPart* Find(uint64_t Key, int32_t X, int32_t Y, int32_t W, int32_t H);
    // Keeps Part (of at most kPixels pixels) in place of Key's part before,
    // giving up the parts used longest ago that no longer fit.
    void Keep(TPart Part);
    void Clear() {
        FParts.clear();
        FSpare = {};
    }
    size_t KeptPixels() const;
    // A part too large to keep, or one no longer kept, lends its storage
    // to the next part drawn once its fill lets it go: a page-sized buffer
    // taken fresh for every fill would have each of its pages faulted in
    // again. TakeSpare gives the storage (empty) for Count pixels, when it
    // holds them; for a part that may be kept, only when it is not much
    // larger than that. GiveBack keeps the larger of what it holds and
    // Pixels.
    // A shelf that does not recycle (Recycles false) gives and keeps none.
    std::vector<uint32_t> TakeSpare(size_t Count, bool MayBeKept) {
        if (FSpare.capacity() < Count || (MayBeKept && FSpare.capacity() / 2 > Count)) return {};
        return std::move(FSpare);
    }
    void GiveBack(std::vector<uint32_t>&& Pixels) {
        if (Recycles && Pixels.capacity() > FSpare.capacity()) {
            FSpare = std::move(Pixels);
            FSpare.clear();
        }
    }

    bool Recycles = true;
    void StopRecycling() {
        Recycles = false;
        FSpare = {};
    }

private:
    std::vector<TPart> FParts;  // used longest ago first
    std::vector<uint32_t> FSpare;
};

// The paint a digest gives the canvas.
enum TVPLPatternType : uint8_t { ptUnknown, ptAxial, ptRadial, ptColorTile };
// The PDF pattern type behind it.
enum TVPLPDFPatternType : uint8_t { ptNone, ptTiling, ptShading };
// Who paints it: the renderer library gets raw shading data.
enum TVPLPatternModel : uint8_t { pmUnknownModel, pmKPLRModel };

struct TVPLPatternStop {
    double Red = 0, Green = 0, Blue = 0;  // each 0 … 1
};

// Most stops sampled from one (sub)function whose pieces are not linear.
inline constexpr int32_t kCurvedRampStops = 64;

// The longest side of a tile of one step: a larger step is drawn coarser
// rather than as a huge bitmap.
inline constexpr double kMaxTileSide = 4096;

// The tile of one step from a cell's pixels (PW × PH, drawn over W × H of
// pattern space from the box's lower left corner, steps XStep × YStep): a
// step wider or taller than the cell leaves the rest of the tile
// transparent, so the gaps between cells stay unpainted. Row 0 is the top of
// the step.
void ExpandCellToStep(const std::vector<uint32_t>& Cell, int32_t PW, int32_t PH, double W,
                      double H, double XStep, double YStep, std::vector<uint32_t>& Out,
                      int32_t& OW, int32_t& OH);

class TVPLPattern {
public:
    explicit TVPLPattern(TPDFColorManager* ColorManager = nullptr)
        : FColorManager(ColorManager) {}

    TVPLPatternModel FModel = pmUnknownModel;
    TPDFDictionary* FSource = nullptr;  // the cache key
    TPDFFindObjectEvent FOnFindObject;
    TPDFCryptStreamEvent FOnDecrypt, FOnEncrypt;
    TVPLPatternType FPatternType = ptUnknown;
    TVPLPDFPatternType FPDFPatternType = ptNone;
    // The pattern matrix a … f.
    TPDFXForm FMatrix = IdentityXForm;
    TPDFColorManager* FColorManager = nullptr;  // not owned
    // Decoded data of the pattern or shading stream.
    std::string FDecodeStream;
    // Axial: x0, y0, x1, y1; radial: x0, y0, r0, x1, y1, r1.
    std::array<double, 6> FCoords{};
    std::array<double, 4> FDomain{0, 1, 0, 1};
    // Extension before the start and beyond the end.
    std::array<bool, 2> FExtend{};
    // Colours sampled along the gradient, evenly spaced from start to end.
    std::vector<TVPLPatternStop> FStops;
    // Tiling cell, or shading bounds (0, 0, -1, -1: none).
    std::array<double, 4> FBBox{0, 0, -1, -1};
    double FXStep = 0, FYStep = 0;
    // One rendered tile as an encoded image (tiling cells); not owned by
    // the canvas.
    std::shared_ptr<TStream> FTileImageData;
    // Scale from tile pixels to pattern space.
    double FTileScale = 1.0;
    // The same cell as straight ARGB pixels (0xAARRGGBB), transparent where
    // the cell paints nothing; used before FTileImageData when present.
    std::vector<uint32_t> FTilePixels;
    int32_t FTilePixelWidth = 0, FTilePixelHeight = 0;
    // FTilePixels hold one cell, FTileCellWidth × FTileCellHeight of
    // pattern space from the box's lower left corner, rather than one whole
    // step: a step far larger than its cell is painted by placing the cell
    // at every step rather than by a tile mostly empty.
    bool FTileIsCell = false;
    double FTileCellWidth = 0, FTileCellHeight = 0;
    // A cell too large to keep drawn whole: FTilePixels stay empty,
    // FTilePixelWidth × FTilePixelHeight is the whole cell's size, and this
    // draws pixels X … X + W, Y … Y + H of it (as FTilePixels would hold
    // them) when a fill needs them.
    using TDrawCellPart = std::function<bool(int32_t X, int32_t Y, int32_t W, int32_t H,
                                             std::vector<uint32_t>& Out)>;
    TDrawCellPart FDrawCellPart;
    // Where the parts FDrawCellPart draws are kept, shared by the patterns
    // of one renderer, and this pattern's key there (copies of a pattern
    // draw the same parts and share it); without a shelf the pattern keeps
    // the part drawn last itself.
    std::shared_ptr<TCellPartShelf> FCellPartShelf;
    uint64_t FCellPartKey = 0;
    int32_t FShadingType = 0;
    std::shared_ptr<TPDFFunction> FPDFFunction;
    TPDFRGBColor FBackColor;
    std::vector<double> FBackgroundArray;
    bool FHasBackground = false;
    std::shared_ptr<TPDFDeviceNColorSpace> FDeviceNColorSpace;
    std::shared_ptr<TPDFSeparationColorSpace> FSeparationColorSpace;
    int32_t FColorComponents = 0;
    int32_t FBitsPerCoordinate = 0, FBitsPerComponent = 0, FBitsPerFlag = 0,
            FVerticesPerRow = 0;
    std::vector<double> FDecodeArray;
    int32_t FTilingType = 0, FPaintType = 0;
    // Renderer-library cell: FTileWidth × FTileHeight pixels of 4 bytes.
    std::vector<uint8_t> FTileRenderBuf;
    TPDFXForm FShadingMatrix = IdentityXForm;
    int32_t FTileWidth = 0, FTileHeight = 0;
    TColor FUncoloredPatternColor = 0;
    std::string FUncoloredPatternCS;
    // The shading as our rasteriser draws it (every type, default models);
    // null when the shading cannot be drawn.
    std::shared_ptr<TVPLShading> FShading;
    // Shadings read before, by their dictionary: a shading that many
    // patterns share (each with its own matrix) is read, its functions
    // built and its colours sampled once. Used by Populate only; null:
    // every digest reads its own.
    std::unordered_map<const TPDFDictionary*, std::shared_ptr<const TVPLPattern>>*
        FShadingDigests = nullptr;

    void UseRendererModel() { FModel = pmKPLRModel; }
    // Read for the renderer library, which takes the shading's raw data
    // instead of a digest of its colours.
    bool ForRendererLibrary() const { return FModel == pmKPLRModel; }
    // Reads a pattern dictionary, or a shading dictionary, with the stream
    // it belongs to (null for a dictionary object) and the reference it
    // was reached through (null when direct).
    void Populate(TPDFDictionary* Source, TPDFStream* Stream, TPDFIndRef* StreamRef);
    // Gives an uncoloured tiling cell its colour.
    void SetColorComponents(const std::string& CS, std::span<const double> Values);
    // Colours for the renderer library's call-backs; Result is left as it
    // is for an unknown component count.
    void GetColor(std::span<const double> FunctionOutput, TPDFRGBColor& Result);
    void GetFunctionColor(std::span<const double> FunctionInput, TPDFRGBColor& Result);

    // Value I (0 … 5) of the pattern matrix; 0 outside.
    double GetMatrix(int I) const;
    double GetShadingMatrix(int I) const;
    // Coordinate I (0 … 5); 0 outside.
    double GetCoords(int I) const;
    double GetBBox(int I) const;
    double GetDomain(int I) const;
    int32_t GetRGBCount() const { return static_cast<int32_t>(FStops.size()); }
    // Part 0, 1, 2 (red, green, blue) of stop Index; 0 outside.
    double GetRGB(int Part, int Index) const;
    // 1 when the gradient extends at end I (0 start, 1 end), else 0.
    int32_t GetExtend(int I) const;
    // 0: XStep, 1: YStep, any other index 1.
    double GetStep(int I) const;
    const double* GetDecodeArray() const {
        return FDecodeArray.empty() ? nullptr : FDecodeArray.data();
    }
    int32_t GetDecodeLength() const { return int32_t(FDecodeArray.size()); }
    bool HasBackColor() const { return FHasBackground; }
    int32_t GetTilingType() const { return FTilingType; }
    int32_t GetPaintType() const { return FPaintType; }

    // The tile of one whole step, row 0 at the top of the step: the pixels
    // as they are, or the cell at the bottom left of a tile left
    // transparent elsewhere (at most kMaxTileSide a side, the cell drawn
    // coarser when the step is larger).
    void StepTile(std::vector<uint32_t>& Out, int32_t& W, int32_t& H) const;
    // Whether the tile's pixels are held or drawn on demand.
    bool HasTilePixels() const { return !FTilePixels.empty() || FDrawCellPart != nullptr; }
    // Pixels X … X + W, Y … Y + H of the tile (within its size) into Out,
    // W × H: copied from the held pixels, or from the part drawn last when
    // it holds them, else drawn (and kept as the part drawn last).
    bool TilePart(int32_t X, int32_t Y, int32_t W, int32_t H, std::vector<uint32_t>& Out) const;
    // The same pixels, null when TilePart fails; a part drawn for this
    // call and kept, or one kept that is exactly this part, is shared
    // rather than copied. The vector itself is never const: a caller that
    // holds the only reference may take it over.
    std::shared_ptr<const std::vector<uint32_t>> SharedTilePart(int32_t X, int32_t Y, int32_t W,
                                                                int32_t H) const;
    // Pixels in a vector of their own whose storage, once the last holder
    // lets it go, is lent to the next cell or tile drawn (the shelf keeps
    // it): a page-sized buffer is then not taken fresh for every fill.
    std::shared_ptr<std::vector<uint32_t>> LendBack(std::vector<uint32_t>&& Pixels) const;

    // The stops a colour ramp samples from a function: its own count for
    // piecewise-linear functions, kCurvedRampStops for each curved piece.
    static int32_t RampStops(TPDFFunction& F);

private:
    // The part of a cell drawn last (FDrawCellPart): a fill next to the
    // last one, or the same fill again, takes its pixels from here. Parts
    // of more pixels than kKeptCellPartPixels are not kept.
    static constexpr size_t kKeptCellPartPixels = size_t(1) << 20;
    struct TCellPart {
        int32_t X = 0, Y = 0, W = 0, H = 0;
        std::vector<uint32_t> Pixels;
    };
    mutable std::shared_ptr<TCellPart> FLastCellPart;
    TPDFObject* Resolve(TPDFObject* O) const;
    void ReadTiling(TPDFDictionary* D);
    void ReadShading(TPDFDictionary* D);
    void ReadRendererShading(TPDFDictionary* D);
    // The shading read by ReadShading from FShadingDigests (true), and kept
    // there after reading.
    bool SharedShading(const TPDFDictionary* D);
    void KeepShading(const TPDFDictionary* D);
    // Components of a shading colour space and, in ToRGB, the conversion
    // of its values (and, in ToRGBRun, of runs of them where that is
    // cheaper); 0 when the space is not known.
    int32_t ShadingSpace(
        TPDFObject* Space, bool AllowGray, std::function<uint32_t(const double*, int32_t)>* ToRGB,
        std::function<void(const double*, int32_t, int32_t, uint32_t*)>* ToRGBRun = nullptr);
};

}  // namespace velmo
