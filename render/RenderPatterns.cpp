// Pattern and shading look-up for the interpreter: the renderer's pattern
// cache, and the tiling cells drawn by a second renderer.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "render/ContentRun.h"
#include "render/PageDevice.h"
#include "render/Picasso.h"
#include "render/SoftMask.h"

namespace velmo {

namespace {

// The components of an uncoloured cell's colour on the operand stack, in
// the pattern space's base ("Pattern[DeviceRGB]"); the base is guessed from
// their count when it is not a device space.
std::string UncolouredColor(TPDFRenderer::TContentRun& Run, std::vector<double>& Values) {
    std::string Base;
    const std::string_view CS = Run.PatternCS;
    const size_t Open = CS.find('['), Close = CS.find(']');
    if (Open != std::string_view::npos && Close != std::string_view::npos && Close > Open)
        Base = std::string(CS.substr(Open + 1, Close - Open - 1));
    size_t Count = Base == "DeviceRGB" ? 3 : Base == "DeviceCMYK" ? 4 : Base == "DeviceGray" ? 1 : 0;
    if (Count == 0) {
        Count = std::min<size_t>(Run.Operands.size(), 4);
        if (Count == 2) Count = 1;
        Base = Count == 4 ? "DeviceCMYK" : Count == 3 ? "DeviceRGB" : "DeviceGray";
    }
    Count = std::min(Count, Run.Operands.size());
    Values.assign(Count, 0);
    for (size_t I = 0; I < Count; ++I) {
        double V = 0;
        ParseNumberInto(Run.Operands[Run.Operands.size() - Count + I], V);
        Values[I] = std::isfinite(V) ? V : 0;
    }
    return Base;
}

// A step tile of more pixels than this, and at least kSparseStepRatio
// times its cell's, is not made: the cell is kept alone and placed at each
// step a fill reaches. Smaller tiles repeat faster than cells are placed.
constexpr double kPlacedCellMinTilePixels = 256.0 * 256.0;
constexpr double kSparseStepRatio = 4;

// Whether a cell of PW × PH pixels (drawn over W × H of pattern space) is
// kept alone rather than as the tile of one step: the step is far larger
// (or a step tile would be drawn coarser than the cell).
bool KeepsCellAlone(const TVPLPattern& Pattern, int32_t PW, int32_t PH, double W, double H) {
    const double SX = std::max(1.0, Pattern.FXStep / W), SY = std::max(1.0, Pattern.FYStep / H);
    const double TW = std::max(1.0, std::round(PW * SX)), TH = std::max(1.0, std::round(PH * SY));
    // Placed cells of a step only a little larger than the cell, in either
    // direction, would meet at seams the tile does not have.
    const bool Gaps = TW > PW && TH > PH;
    const double CellPixels = double(PW) * double(PH);
    return Gaps &&
           ((TW * TH > kPlacedCellMinTilePixels && TW * TH >= kSparseStepRatio * CellPixels) ||
            std::max(TW, TH) > kMaxTileSide);
}

// A cell kept alone of more pixels than this is not drawn whole: each fill
// draws the part of it that it shows.
constexpr double kWholeCellMaxPixels = 256.0 * 256.0;

// The tile of one step from the cell's pixels (PW × PH, drawn over W × H of
// pattern space), or the cell alone when the step is far larger.
void TileOfOneStep(TVPLPattern& Pattern, std::vector<uint32_t>& Cell, int32_t PW, int32_t PH,
                   double W, double H) {
    if (KeepsCellAlone(Pattern, PW, PH, W, H)) {
        Pattern.FTilePixels = std::move(Cell);
        Pattern.FTilePixelWidth = PW;
        Pattern.FTilePixelHeight = PH;
        Pattern.FTileIsCell = true;
        Pattern.FTileCellWidth = W;
        Pattern.FTileCellHeight = H;
        return;
    }
    ExpandCellToStep(Cell, PW, PH, W, H, Pattern.FXStep, Pattern.FYStep, Pattern.FTilePixels,
                     Pattern.FTilePixelWidth, Pattern.FTilePixelHeight);
}

// A cell drawn finer than the device is averaged down to OW × OH pixels,
// as the device samples an image: thin lines keep their weight in grey
// rather than falling on or between the texture's samples. Straight ARGB in
// and out; colours are averaged by their coverage.
void AverageCellDown(std::vector<uint32_t>& Cell, int32_t& PW, int32_t& PH, int32_t OW,
                     int32_t OH) {
    std::vector<uint32_t> Out(size_t(OW) * size_t(OH));
    for (int32_t Y = 0; Y < OH; ++Y) {
        const int32_t Y0 = int32_t(int64_t(Y) * PH / OH), Y1 = int32_t(int64_t(Y + 1) * PH / OH);
        for (int32_t X = 0; X < OW; ++X) {
            const int32_t X0 = int32_t(int64_t(X) * PW / OW),
                          X1 = int32_t(int64_t(X + 1) * PW / OW);
            uint64_t A = 0, C[3] = {};
            for (int32_t SY = Y0; SY < std::max(Y1, Y0 + 1); ++SY)
                for (int32_t SX = X0; SX < std::max(X1, X0 + 1); ++SX) {
                    const uint32_t P = Cell[size_t(SY) * size_t(PW) + size_t(SX)];
                    const uint32_t PA = P >> 24;
                    A += PA;
                    for (int K = 0; K < 3; ++K) C[K] += uint64_t(P >> (16 - 8 * K) & 0xFF) * PA;
                }
            const uint64_t N = uint64_t(std::max(Y1 - Y0, 1)) * uint64_t(std::max(X1 - X0, 1));
            uint32_t P = uint32_t((A + N / 2) / N) << 24;
            if (A > 0)
                for (int K = 0; K < 3; ++K) P |= uint32_t(std::min<uint64_t>(255, C[K] / A)) << (16 - 8 * K);
            Out[size_t(Y) * size_t(OW) + size_t(X)] = P;
        }
    }
    Cell = std::move(Out);
    PW = OW;
    PH = OH;
}

// One row of a bitmap as colours (0x00BBGGRR), read from the scan line
// of a 24- or 32-bit bitmap, pixel by pixel from a palette one.
void ReadRow(const TBitmap& B, int32_t Y, std::vector<TColor>& Row) {
    const int32_t W = B.Width();
    Row.resize(size_t(std::max(W, 0)));
    const TPixelFormat F = B.PixelFormat();
    if (F == pf24bit || F == pf32bit) {
        const uint8_t* In = B.ScanLine(Y);
        const size_t Step = F == pf24bit ? 3 : 4;
        for (int32_t X = 0; X < W; ++X, In += Step) Row[size_t(X)] = RGB(In[2], In[1], In[0]);
        return;
    }
    for (int32_t X = 0; X < W; ++X) Row[size_t(X)] = B.GetPixel(X, Y);
}

// The cell's pixels as straight ARGB from its drawings over white and over
// black (of one size): transparent where the cell paints nothing.
bool CellFromBackdrops(const TBitmap& OnWhite, const TBitmap& OnBlack,
                       std::vector<uint32_t>& Cell) {
    const int32_t PW = OnWhite.Width(), PH = OnWhite.Height();
    if (PW <= 0 || PH <= 0 || OnBlack.Width() != PW || OnBlack.Height() != PH) return false;
    Cell.assign(size_t(PW) * size_t(PH), 0);
    std::vector<TColor> WhiteRow, BlackRow;
    for (int32_t Y = 0; Y < PH; ++Y) {
        ReadRow(OnWhite, Y, WhiteRow);
        ReadRow(OnBlack, Y, BlackRow);
        uint32_t* Out = Cell.data() + size_t(Y) * size_t(PW);
        for (int32_t X = 0; X < PW; ++X) {
            const TColor B = BlackRow[size_t(X)];
            const int Alpha = AlphaOverBackdrops(WhiteRow[size_t(X)], B);
            uint32_t P = uint32_t(Alpha) << 24;
            if (Alpha > 0)
                for (int Shift = 0; Shift <= 16; Shift += 8) {
                    const int C = std::min(255, int((B >> Shift) & 0xFF) * 255 / Alpha);
                    P |= uint32_t(C) << (16 - Shift);
                }
            Out[X] = P;
        }
    }
    return true;
}

}  // namespace

const TVPLPattern* TPDFRenderer::FindPattern(TContentRun& Run, std::string_view Name) {
    if (const TVPLPattern* Preset = PresetPattern(Name)) return Preset;
    if (Run.Resources == nullptr || Name.size() < 2) return nullptr;
    const std::string_view Key = Name.substr(1);
    TPDFObject* Entry = nullptr;
    if (TPDFDictionary* P = Run.SubDict(Run.Resources, "Pattern"))
        Entry = P->FindValueByKeyName(Key, false);
    if (Entry == nullptr)
        if (TPDFDictionary* S = Run.SubDict(Run.Resources, "Shading"))
            Entry = S->FindValueByKeyName(Key, false);
    if (Entry == nullptr) return nullptr;
    TPDFIndRef* Ref = ObjAs<TPDFIndRef>(Entry);
    TPDFObject* Value = Run.Resolve(Entry);
    TPDFStream* Stream = ObjAs<TPDFStream>(Value);
    TPDFDictionary* Source = Stream ? Stream->FDictionary : ObjAs<TPDFDictionary>(Value);
    if (Source == nullptr) return nullptr;

    if (auto It = FPatternIndex.find(Source); It != FPatternIndex.end()) return It->second;

    // Text extraction and the image list have no device: a cell would be
    // drawn for nothing, so its content is not even read, and an uncoloured
    // cell is one pattern whatever colour it is chosen with.
    const bool Device = Run.PageDevice.ReadsPatternCells();
    auto Make = [&] {
        auto P = std::make_unique<TVPLPattern>(FColorManager.get());
        P->FOnFindObject = OnFindObject;
        P->FOnDecrypt = OnDecrypt;
        P->FOnEncrypt = OnEncrypt;
        if (Run.DrawsThroughLibrary()) P->UseRendererModel();
        P->FShadingDigests = &FShadingDigests;
        P->Populate(Source, Device ? Stream : nullptr, Ref);
        P->FShadingDigests = nullptr;
        return P;
    };
    // The shape of a tiling pattern met before: a cache hit needs no new
    // digest (which decodes the cell's content).
    std::unique_ptr<TVPLPattern> Pattern;
    auto Shape = FTileShapes.find(Source);
    if (Shape == FTileShapes.end()) {
        Pattern = Make();
        TTileShape New;
        New.Matrix = Pattern->FMatrix;
        New.W = std::min(Pattern->FXStep, Pattern->FBBox[2] - Pattern->FBBox[0]);
        New.H = std::min(Pattern->FYStep, Pattern->FBBox[3] - Pattern->FBBox[1]);
        // A cell or step of no size, or not finite, paints nothing.
        New.Empty = !(New.W > 0) || !(New.H > 0) || !std::isfinite(New.W) ||
                    !std::isfinite(New.H) || !(Pattern->FXStep > 0) || !(Pattern->FYStep > 0);
        New.Drawn = Pattern->FPatternType == ptColorTile && Stream != nullptr &&
                    !Run.DrawsThroughLibrary() && Run.PageDevice.DrawsPatternCells();
        New.Uncoloured = Pattern->FPaintType == 2 && !Run.DrawsThroughLibrary() && Device;
        if (!New.Drawn && !New.Uncoloured) {
            TVPLPattern* Result = Pattern.get();
            FPatterns.push_back(std::move(Pattern));
            FPatternIndex[Source] = Result;
            return Result;
        }
        Shape = FTileShapes.emplace(Source, New).first;
    }
    const TTileShape Cell = Shape->second;

    // A drawn cell depends on its dictionary, on its size in device pixels
    // where it is chosen and, for an uncoloured cell, on the colour: a cell
    // used again with all three alike is taken from the cache.
    const double W = Cell.W, H = Cell.H;
    TPDFXForm M = Cell.Matrix;
    TryMultiplyXForm(Cell.Matrix, Run.PatternBase, M);
    const double Det = std::fabs(M.eM11 * M.eM22 - M.eM12 * M.eM21);
    // A whole number of pixels across the cell, so that a cell that meets
    // the pixel grid is not resampled.
    double Pixels = 0;
    // The same across without the tile's limit: cells larger than it at
    // different scales are cached apart.
    double DevicePixels = 0;
    if (Cell.Drawn && !Cell.Empty && std::isfinite(Det) && Det > 0) {
        Pixels = std::clamp(std::nearbyint(W * std::sqrt(Det)), 1.0, kMaxTileSide);
        DevicePixels = std::clamp(std::nearbyint(W * std::sqrt(Det)), 1.0, kMaxDeviceSide);
    }
    std::string Base;
    std::vector<double> Values;
    if (Cell.Uncoloured) Base = UncolouredColor(Run, Values);
    std::string CacheKey = std::to_string(reinterpret_cast<uintptr_t>(Source)) + ":" +
                      std::to_string(int64_t(DevicePixels));
    if (Cell.Uncoloured) {
        CacheKey += ":" + Base;
        for (double V : Values) (CacheKey += ' ') += std::to_string(std::lround(V * 1000));
    }
    if (auto It = FTileIndex.find(CacheKey); It != FTileIndex.end()) {
        It->second.LastUse = ++FTileCacheClock;
        return It->second.Pattern;
    }

    if (!Pattern) Pattern = Make();
    if (Cell.Uncoloured) Pattern->SetColorComponents(Base, Values);
    if (!Cell.Drawn) {
        // Not drawn here (EPS, no device): the digest keeps the colour only.
    } else if (Cell.Empty) {
        Pattern->FPatternType = ptUnknown;
    } else {
        // The cell is drawn at about the device's resolution of pattern
        // space where it is chosen. A cell in pattern units far larger than
        // points asks for a resolution well below one pixel per inch.
        double CellDPI = FDPI;
        if (Pixels > 0) CellDPI = std::min(72 * Pixels / W * (1 - 1e-9), 2400.0);
        if (!(CellDPI > 0) || !std::isfinite(CellDPI)) CellDPI = FDPI;
        int32_t DW = int32_t(Pixels);
        int32_t DH = int32_t(std::clamp(std::nearbyint(Pixels * H / W), 1.0, kMaxTileSide));
        // A cell kept alone that the fills draw in parts (see below) is
        // drawn at the device's resolution up to the tile's limit, beyond
        // what a source drawn whole may take: a fill draws only the part
        // it shows, and the cell's pixels then fall one for one on the
        // device's. Larger still, the parts would be drawn at sizes that
        // cost more time and memory than the cell's detail is worth.
        double SideCap = kSourceMaxSide;
        if (DevicePixels > 0) {
            double Scale = 1, DrawnDPI = 0;
            int32_t PW = 0, PH = 0;
            const double SavedDPI = FDPI;
            FDPI = CellDPI;
            const bool Sized = SourceBitmapSize(W, H, DrawnDPI, Scale, PW, PH);
            FDPI = SavedDPI;
            const double FullH = std::nearbyint(DevicePixels * H / W);
            const bool Finer = PW >= 2 * DW && PH >= 2 * DH;
            if (Sized && !Finer && KeepsCellAlone(*Pattern, PW, PH, W, H) &&
                double(PW) * double(PH) > kWholeCellMaxPixels && DevicePixels > PW &&
                DevicePixels <= kMaxTileSide && FullH >= 1 && FullH <= kMaxTileSide) {
                CellDPI = 72 * DevicePixels / W * (1 - 1e-9);
                SideCap = kMaxTileSide;
                DW = int32_t(DevicePixels);
                DH = int32_t(FullH);
            }
        }
        // Drawn on a transparent layer, or where the model has none over
        // white and over black, the cell shows where it paints and how
        // opaquely: the tile is transparent elsewhere.
        const TColor CellColor = Pattern->FUncoloredPatternColor;
        const bool Uncoloured = Cell.Uncoloured;
        const double BX = Pattern->FBBox[0], BY = Pattern->FBBox[1];
        auto Draw = [this, Stream, Ref, BX, BY, W, H, CellDPI, SideCap, CellColor, Uncoloured](
                        const TSourceWindow* Window, double& Scale, std::vector<uint32_t>& Out,
                        int32_t& OW, int32_t& OH) {
            const double SavedDPI = FDPI, SavedSide = FSourceMaxSide;
            FDPI = CellDPI;
            FSourceMaxSide = SideCap;
            const TColor White = 0xFFFFFF, Black = 0;
            const TColor* Colour = Uncoloured ? &CellColor : nullptr;
            ++FPatternCellRenders;
            if (RenderSourceToCell(Stream, Ref, BX, BY, W, H, Scale, Colour, Out, OW, OH,
                                   Window)) {
                FDPI = SavedDPI;
                FSourceMaxSide = SavedSide;
                FLargestCellBitmap = std::max(FLargestCellBitmap, int64_t(OW) * OH);
                return true;
            }
            TBitmap OnWhite, OnBlack;
            RenderSourceToBitmap(Stream, Ref, BX, BY, W, H, Scale, Colour, &White, OnWhite,
                                 Window);
            RenderSourceToBitmap(Stream, Ref, BX, BY, W, H, Scale, Colour, &Black, OnBlack,
                                 Window);
            FDPI = SavedDPI;
            FSourceMaxSide = SavedSide;
            OW = OnWhite.Width();
            OH = OnWhite.Height();
            FLargestCellBitmap = std::max(FLargestCellBitmap, int64_t(OW) * OH);
            return CellFromBackdrops(OnWhite, OnBlack, Out);
        };
        // A large cell kept alone is drawn by the fills, each over the part
        // it shows, when its pixels are the ones drawn whole would have: not
        // averaged down from a finer drawing.
        double Scale = 1, DrawnDPI = 0;
        int32_t PW = 0, PH = 0;
        const double SavedDPI = FDPI, SavedSide = FSourceMaxSide;
        FDPI = CellDPI;
        FSourceMaxSide = SideCap;
        const bool Sized = SourceBitmapSize(W, H, DrawnDPI, Scale, PW, PH);
        FDPI = SavedDPI;
        FSourceMaxSide = SavedSide;
        // Likewise a large tile of one step (the cell with the gaps of its
        // step), when it is the cell's pixels as they are.
        const bool Alone = Sized && KeepsCellAlone(*Pattern, PW, PH, W, H);
        int32_t TW = PW, TH = PH;
        bool Deferred = Sized && !(DW > 0 && PW >= 2 * DW && PH >= 2 * DH);
        if (Deferred && !Alone) {
            const double SX = std::max(1.0, Pattern->FXStep / W);
            const double SY = std::max(1.0, Pattern->FYStep / H);
            const double STW = std::max(1.0, std::round(PW * SX));
            const double STH = std::max(1.0, std::round(PH * SY));
            Deferred = std::max(STW, STH) <= kMaxTileSide;
            if (Deferred) TW = int32_t(STW), TH = int32_t(STH);
        }
        if (Deferred && double(TW) * double(TH) > kWholeCellMaxPixels) {
            Pattern->FTileScale = Scale;
            Pattern->FTileIsCell = Alone;
            Pattern->FTilePixelWidth = TW;
            Pattern->FTilePixelHeight = TH;
            Pattern->FTileCellWidth = W;
            Pattern->FTileCellHeight = H;
            if (!FCellParts) {
                FCellParts = std::make_shared<TCellPartShelf>();
                // Cells that draw large cells of their own: storage kept
                // for later cells at any level lies beside the levels'
                // own, and patterns nested many levels deep then have the
                // allocator fault fresh pages in over and over. Only
                // cells of one level use their storage again.
                FCellParts->Recycles = FSourceLayer == nullptr;
                if (std::shared_ptr<TCellPartShelf> Outer = FOuterCellParts.lock())
                    Outer->StopRecycling();
            }
            Pattern->FCellPartShelf = FCellParts;
            Pattern->FCellPartKey = ++FCellPartKeys;
            // Tile pixels X … X + WW, Y … Y + WH: the cell fills the
            // lowest PH rows and the first PW columns, the rest is gap.
            Pattern->FDrawCellPart = [Draw, PW, PH, TW, TH](int32_t X, int32_t Y, int32_t WW,
                                                            int32_t WH,
                                                            std::vector<uint32_t>& Out) {
                if (X < 0 || Y < 0 || WW <= 0 || WH <= 0 || X > TW - WW || Y > TH - WH)
                    return false;
                const int32_t Top = TH - PH;
                const int32_t CX1 = std::min(X + WW, PW), CY1 = std::min(Y + WH, TH) - Top;
                const int32_t CX = std::min(X, PW), CY = std::max(Y, Top) - Top;
                if (CX1 <= CX || CY1 <= CY) {
                    Out.assign(size_t(WW) * size_t(WH), 0);
                    return true;
                }
                // The part drawn starts on a multiple of 16 pixels of the
                // cell, so that whatever the drawing anchors to its
                // bitmap's corner (a dither, say) falls as drawn whole.
                constexpr int32_t kAlign = 16;
                const int32_t AX = CX / kAlign * kAlign, AY = CY / kAlign * kAlign;
                const TSourceWindow Window{AX, AY, CX1 - AX, CY1 - AY};
                double Scale = 1;
                int32_t OW = 0, OH = 0;
                // Drawn in the storage handed in, when there is any.
                std::vector<uint32_t> Part = std::move(Out);
                Out.clear();
                if (!Draw(&Window, Scale, Part, OW, OH) || OW != Window.W || OH != Window.H)
                    return false;
                if (CX == X && CY + Top == Y && CX1 == X + WW && CY1 + Top == Y + WH) {
                    // A part within the cell: its rows move to the front of
                    // the window's own pixels, each to a place no later than
                    // its own and before the next row's.
                    for (int32_t Row = CY; Row < CY1; ++Row) {
                        const uint32_t* From =
                            Part.data() + size_t(Row - AY) * size_t(OW) + size_t(CX - AX);
                        std::memmove(Part.data() + size_t(Row - CY) * size_t(WW), From,
                                     size_t(WW) * sizeof(uint32_t));
                    }
                    Part.resize(size_t(WW) * size_t(WH));
                    Out = std::move(Part);
                    return true;
                }
                Out.assign(size_t(WW) * size_t(WH), 0);
                for (int32_t Row = CY; Row < CY1; ++Row)
                    std::copy_n(Part.data() + size_t(Row - AY) * size_t(OW) + size_t(CX - AX),
                                size_t(CX1 - CX),
                                Out.data() + size_t(Row + Top - Y) * size_t(WW) + size_t(CX - X));
                return true;
            };
        } else {
            std::vector<uint32_t> Pixels;
            int32_t CW = 0, CH = 0;
            const bool Drawn = Draw(nullptr, Scale, Pixels, CW, CH);
            Pattern->FTileScale = Scale;
            if (Drawn) {
                if (DW > 0 && CW >= 2 * DW && CH >= 2 * DH) AverageCellDown(Pixels, CW, CH, DW, DH);
                TileOfOneStep(*Pattern, Pixels, CW, CH, W, H);
            }
        }
    }

    const size_t TilePixels = Pattern->FTilePixels.size();
    TrimTileCache(TilePixels);
    TVPLPattern* Result = Pattern.get();
    FPatterns.push_back(std::move(Pattern));
    FTileIndex[CacheKey] = TTileCacheEntry{Result, ++FTileCacheClock, TilePixels};
    FTileCachePixels += TilePixels;
    return Result;
}

void TPDFRenderer::TrimTileCache(size_t Incoming) {
    if (FTileCachePixels + Incoming <= FTileCachePixelCap) return;
    // What a content state (saved ones included) or the device still holds
    // is painted again later, so it stays.
    std::unordered_set<const TVPLPattern*> Held;
    auto Hold = [&](const TPDFGraphicsState& S) {
        Held.insert(S.FillPattern);
        Held.insert(S.StrokePattern);
    };
    for (const TContentRun* Run : FLiveRuns) {
        Hold(Run->GS);
        for (const TPDFGraphicsState& S : Run->States) Hold(S);
    }
    Hold(FInitialState);
    if (Picasso) {
        Held.insert(Picasso->FillPattern());
        Held.insert(Picasso->StrokePattern());
    }
    std::vector<std::pair<uint64_t, std::string>> ByAge;
    ByAge.reserve(FTileIndex.size());
    for (const auto& [Key, Entry] : FTileIndex)
        if (!Held.contains(Entry.Pattern)) ByAge.emplace_back(Entry.LastUse, Key);
    std::sort(ByAge.begin(), ByAge.end());
    for (const auto& [Use, Key] : ByAge) {
        if (FTileCachePixels + Incoming <= FTileCachePixelCap) break;
        auto It = FTileIndex.find(Key);
        TVPLPattern* Gone = It->second.Pattern;
        FTileCachePixels -= It->second.Pixels;
        FTileIndex.erase(It);
        std::erase_if(FPatterns, [&](const auto& P) { return P.get() == Gone; });
    }
}

void TPDFRenderer::RenderPatternTile(TContentRun& Run, const TVPLPattern* Pattern,
                                     std::string_view Name) {
    // The other destinations drew their cell when the pattern was found.
    if (Run.DrawsThroughLibrary()) RenderLibraryPatternTile(Run, Pattern, Name);
}

}  // namespace velmo
