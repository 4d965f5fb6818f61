// Converts one enhanced metafile (EMF) into the content stream of a form
// XObject. The records are walked in file order over a small model of the
// Windows device context (mapping mode, window and viewport, world
// transform, current position, selected pen, brush and font, colours,
// modes, saved levels); lines, shapes and text stay vector operators, and
// only the bitmaps inside the picture become image objects. A WMF reaches
// the converter only after it was played into an EMF.
//
// The handlers are spread over files by what they draw: MetafileFrame.cpp
// (the frame, the dispatch, transforms and saved levels), MetafileShapes.cpp
// (paths, shapes, clipping, gradients), MetafileText.cpp (fonts and text),
// MetafileBitmaps.cpp (bitmap records), MetafileObjects.cpp (pens, brushes
// and the object table) and MetafileImages.cpp (image objects that hold a
// metafile).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "content/Painter.h"
#include "core/Objects.h"
#include "core/Structure.h"
#include "core/XForm.h"
#include "platform/gdi/Graphics.h"
#include "velmopdf/Errors.h"

namespace velmo {

class TBitmap;
class TMemoryStream;
class TPDFFontBase;
class TPDFImage;
class TPDFPatternBase;
struct TPDFEngineServices;

// The platform's transform record: (x, y) maps to
// (x·eM11 + y·eM21 + eDx, x·eM12 + y·eM22 + eDy). Stored and multiplied in
// 32-bit floats, as metafile transforms are: XFormProduct (core/XForm.h)
// multiplies two of them in float arithmetic.
struct TEmfXForm {
    float eM11 = 1, eM12 = 0, eM21 = 0, eM22 = 1, eDx = 0, eDy = 0;
    bool operator==(const TEmfXForm&) const = default;
};

// The mapping state of the converter.
struct TEmfTransform {
    int32_t Mode = 1;          // mapping mode, 1 to 8
    TEmfXForm InitXform;       // reference pixels to the 2-unit frame space
    TEmfXForm TransXForm;      // the metafile's world transform
    TEmfXForm PdfXForm;        // 2-unit space to the form's thousandths, y up
    int32_t WinOrgX = 0, WinOrgY = 0, WinExtX = 1, WinExtY = 1;
    int32_t PortOrgX = 0, PortOrgY = 0, PortExtX = 1, PortExtY = 1;
    bool operator==(const TEmfTransform&) const = default;
};

// ---- The object table: one typed entry per metafile handle ----
struct TEmfPen {
    enum TKind : uint8_t { pkNone, pkSimple, pkPattern } Kind = pkNone;
    std::string ColorLine;  // the painter's line-colour line
    double Width = 0;       // form thousandths
    TColor Color = 0;       // $00BBGGRR
    std::string Dash;       // numbers separated by spaces; empty: solid
    int32_t Cap = 1;        // 0 butt, 1 round, 2 square
    int32_t Join = 1;       // 0 miter, 1 round, 2 bevel
    std::string PatternName;
};
struct TEmfBrush {
    enum TKind : uint8_t { bkNone, bkPlain, bkPattern } Kind = bkNone;
    std::string ColorLine;  // the painter's fill-colour line
    TColor Color = 0xFFFFFF;
    std::string PatternName;
};
struct TEmfFontEntry {
    std::string Name;  // the face with its style mark, as fonts are looked up
    bool Embed = false;  // the font's program is embedded
    bool Underline = false, StrikeOut = false;
    int32_t Height = 0;   // lfHeight
    int32_t CharSet = 1;  // lfCharSet
    int32_t Angle = 0;    // |lfEscapement|, tenths of a degree
    double Scaling = 100;  // horizontal scaling, percent
};
using TEmfObject = std::variant<TEmfPen, TEmfBrush, TEmfFontEntry>;

// One level saved by EMR_SAVEDC.
struct TEmfSavedLevel {
    TEmfTransform Trans;
    double XPos = 0, YPos = 0;      // current position, form units
    int32_t WXPos = 0, WYPos = 0;   // current position, logical units
    int32_t ClipLevels = 0;         // clip levels open when the level was saved
    std::string PainterState;       // the painter's state string
};

// Thrown by a record read that reaches outside its record: the dispatch
// abandons that record and goes on with the next one.
class EEmfRecord : public EVelmoError {
public:
    explicit EEmfRecord(const std::string& Message) : EVelmoError(Message, ekDamagedData) {}
};

// Bounds-checked little-endian fields of one record.
class TEmfFields {
public:
    explicit TEmfFields(std::string_view Bytes) : FBytes(Bytes) {}
    size_t Size() const { return FBytes.size(); }
    uint32_t Type() const { return U32(0); }
    uint8_t U8(size_t At) const;
    uint16_t U16(size_t At) const;
    int16_t I16(size_t At) const { return int16_t(U16(At)); }
    uint32_t U32(size_t At) const;
    int32_t I32(size_t At) const { return int32_t(U32(At)); }
    float F32(size_t At) const;
    // Count items of Width bytes from At, all inside the record; throws
    // otherwise (also when the product overflows).
    std::string_view Span(size_t At, uint64_t Count, size_t Width) const;
    std::string_view Bytes() const { return FBytes; }

private:
    void Need(size_t At, size_t N) const;
    std::string_view FBytes;
};

class TPDFMetafile : public TObject {
public:
    TPDFMetafile(TPDFStructure* AStructure, std::vector<TObject*>* AFonts,
                 std::vector<std::unique_ptr<TObject>>* ABitmaps,
                 std::vector<std::unique_ptr<TObject>>* AGSs,
                 std::vector<std::unique_ptr<TObject>>* APatterns);
    ~TPDFMetafile() override;
    TPDFMetafile(const TPDFMetafile&) = delete;
    TPDFMetafile& operator=(const TPDFMetafile&) = delete;

    // Converts the EMF in Emf, Width × Height pixels (only the ratio
    // counts), and replaces the content of OutStream (when given) with the
    // compressed result. The content always ends with every level it opened
    // closed. False, with nothing converted, when the picture has no size:
    // Width or Height not above 0, or a header whose frame or reference
    // device is empty.
    bool Process(std::string_view Emf, int32_t Width, int32_t Height, TPDFStream* OutStream);
    // The content Process wrote, before compression.
    const std::string& Content() const { return FContent; }
    // The fonts text was drawn with.
    const std::unordered_set<const TPDFFontBase*>& DrawnFonts() const { return FDrawnFonts; }

    // ---- Properties ----
    bool FEnhanced = false;
    bool FEmbedFonts = false;
    bool FCompressFonts = false;
    bool FRecompressImages = false;
    std::string FNoEmbedFontList;  // "<VPLNoEmbedFont>" + face + "</VPLNoEmbedFont>" each
    std::string FPatternBrushName;
    // The services of the document being written to (not owned): its
    // pattern and font makers. Nil: no patterns, fonts of the base class.
    const TPDFEngineServices* FServices = nullptr;

    // ---- Coordinates ----
    double MapX(double X, double Y) const { return X * eM11 + Y * eM21 + eDx; }
    double MapY(double X, double Y) const { return X * eM12 + Y * eM22 + eDy; }
    double MapWidth(double W) const { return W * eM11; }
    double MapHeight(double H) const { return -H * eM22; }
    double DeviceMapX(double X, double Y) const { return X * eM11b + Y * eM21b + eDxb; }
    double DeviceMapY(double X, double Y) const { return X * eM12b + Y * eM22b + eDyb; }
    // Recomputes both transforms from FTrans; false (nothing changed) when a
    // window extent of 0 would divide by zero.
    bool UpdateTransform();
    void ApplyMapMode(int32_t Mode);
    static TColor ColorRefToRGB(uint32_t C);

    // ---- Shapes helpers ----
    static double PointAngle(double CenterX, double CenterY, double X, double Y);
    static double NormalizeAngle(double A);

    // ---- Text helpers ----
    // Puts a run holding Hebrew characters into visual order; Advances (may
    // be empty) move with their characters.
    static void ReorderRightToLeft(std::u16string& Text, std::vector<double>& Advances);

    // ---- Objects helpers ----
    // The 8 × 8 one-bit bitmap of a hatch style.
    static std::unique_ptr<TBitmap> HatchBitmap(int32_t Style);

    // ---- The device-context model (read by tests) ----
    TPDFStructure* FStructure;
    std::vector<TObject*>* FIncludedFonts;                     // not owned
    std::unordered_set<const TPDFFontBase*> FDrawnFonts;
    std::vector<std::unique_ptr<TObject>>* FIncludedBitmaps;   // not owned
    std::vector<std::unique_ptr<TObject>>* FIncludedGS;        // not owned
    std::vector<std::unique_ptr<TObject>>* FIncludedPatterns;  // not owned
    std::unordered_map<uint32_t, TEmfObject> FObjects;         // by metafile handle
    std::vector<TEmfSavedLevel> FSaved;
    std::vector<std::string> FWinFonts;  // installed faces: families and "Family Style" names
    std::unique_ptr<TPDFPainter> FPainter;

    int32_t FFillMode = 1;
    TColor FFillColor = 0xFFFFFF;
    int32_t FTextMode = 0;
    bool FHasFill = false;
    bool FHasPen = false;
    bool FInPath = false;
    bool FPathStarted = false;
    double FXPos = 0, FYPos = 0;
    int32_t WFXPos = 0, WFYPos = 0;
    int32_t FArcDirection = 1;
    int32_t FBkMode = 1;
    TColor FBkColor = 0xFFFFFF;
    TColor FTextColor = 0;
    int32_t FTextAlign = 0;
    int32_t FStateCounter = 0;
    int32_t FIcmMode = 2;  // kept; bitmaps get no colour management
    TPDFFontBase* FSelFont = nullptr;
    bool FFntUnderLine = false, FFntStrikeOut = false;
    int32_t FFntCharSet = 1;
    double FFntSize = 0;
    int32_t FFntAngle = 0;
    double FFntTextScaling = 100;
    int32_t FHorzRes = 0, FVertRes = 0, FHorzSize = 0, FVertSize = 0;
    TEmfTransform FTrans;
    double FMiterLimit = 10;
    bool FForceUFI = false;
    uint32_t FSelectedPenHandle = 0, FSelectedBrushHandle = 0, FSelectedFontHandle = 0;
    // The full transform (logical units to form units) and the device one.
    float eM11 = 1, eM12 = 0, eM21 = 0, eM22 = 1, eDx = 0, eDy = 0;
    float eM11b = 1, eM12b = 0, eM21b = 0, eM22b = 1, eDxb = 0, eDyb = 0;

    // Handles one record; any error abandons it (what it changed before the
    // error stays). Public so that tests can feed records one by one after
    // BeginProcess.
    void HandleRecord(std::string_view Record);
    // Process without the records: the state of a fresh conversion; false
    // when Width or Height is not above 0.
    bool BeginProcess(int32_t Width, int32_t Height);
    // Closes what the records left open and finishes the fonts.
    void EndProcess();

    // ======== Frame (MetafileFrame.cpp) ========
    void DoHeader(const TEmfFields& R);
    void DoTransformRecord(const TEmfFields& R);
    void DoStateRecord(const TEmfFields& R);
    void DoSaveDC();
    void DoRestoreDC(const TEmfFields& R);
    // While FStateCounter > 0: decrease it and write "Q". With KeepState the
    // painter's state string is taken before each "Q" and set after it.
    void CloseClipLevels(bool KeepState);

    // ======== Shapes (MetafileShapes.cpp) ========
    void DoPathBracket(const TEmfFields& R);
    void DoMoveTo(const TEmfFields& R);
    void DoLineTo(const TEmfFields& R);
    void DoPoly(const TEmfFields& R);
    void DoPolyPoly(const TEmfFields& R);
    void DoPolyDraw(const TEmfFields& R);
    void DoRectangle(const TEmfFields& R);
    void DoRoundRect(const TEmfFields& R);
    void DoEllipse(const TEmfFields& R);
    void DoArc(const TEmfFields& R);
    void DoAngleArc(const TEmfFields& R);
    void DoSetPixel(const TEmfFields& R);
    void DoFillRgn(const TEmfFields& R);
    void DoIntersectClipRect(const TEmfFields& R);
    void DoExtSelectClipRgn(const TEmfFields& R);
    void DoSelectClipPath(const TEmfFields& R);
    void DoGradientFill(const TEmfFields& R);
    // DrawPathEvenOdd under the alternate fill mode, DrawPath otherwise.
    void PaintByFillMode(bool Fill, bool Outline);
    // A corner of a gradient triangle, or a point of its walk: logical
    // position and the colour components 0..255 as real numbers.
    struct TGradientVertex {
        double X = 0, Y = 0, Red = 0, Green = 0, Blue = 0;
    };
    // Fills the triangle with squares one logical unit apart, or further
    // apart so that at most MaxSquares are written.
    void FillGradientTriangle(TGradientVertex V0, TGradientVertex V1, TGradientVertex V2,
                              int64_t MaxSquares);
    // One square of a gradient triangle, Step logical units wide and
    // widened by one unit on every side, in the colour of P.
    void PlotGradientPixel(const TGradientVertex& P, double Step);
    // Bands, squares and rows the gradient fills of this conversion went
    // through: past a budget every further gradient is drawn coarser, so a
    // picture cannot make its content or its conversion time grow without
    // bound.
    int64_t FGradientWork = 0;

    // ======== Text (MetafileText.cpp) ========
    void DoExtCreateFont(const TEmfFields& R);
    void DoSetTextColor(const TEmfFields& R);
    void DoSetTextAlign(const TEmfFields& R);
    void DoExtTextOut(const TEmfFields& R);
    void DoPolyTextOut(const TEmfFields& R);
    void DoSmallTextOut(const TEmfFields& R);
    void SelectFontEntry(uint32_t Handle, const TEmfFontEntry& Entry);
    void SelectStockFont(int32_t Index, uint32_t Handle);
    TPDFFontBase* FindOrCreateFont(const std::string& Name, bool Bold, bool Italic, double Size);
    // The faces installed: family names and "Family Style" full names.
    static std::vector<std::string> InstalledFaceNames();
    // Draws one run at the logical point (X, Y), or at the device point
    // when UseDeviceTransform, with the advances (form units) when given.
    void DrawTextRun(int32_t X, int32_t Y, bool UseDeviceTransform,
                     std::span<const double> Advances, const std::u16string& Text);
    // Whether a face of FWinFonts has this name, case aside.
    bool FaceInstalled(std::string_view Name);

private:
    // Look-ups over FWinFonts and FIncludedFonts by name,
    // brought up to date from the lists' tails when used (the lists only
    // grow during a conversion; one that shrank is indexed again).
    struct TFontSlots {
        size_t First = 0, Last = 0;
    };
    struct TTextIndex {
        const std::vector<std::string>* Faces = nullptr;
        size_t FaceCount = SIZE_MAX;
        std::unordered_set<std::string> LowerFaces;
        size_t FontCount = 0;
        // Keyed by FontKey: a font is reused only by a picture that embeds
        // its fonts as it does.
        std::unordered_map<std::string, size_t> FontByName;        // FFontName: first
        std::unordered_map<std::string, TFontSlots> FontByEither;  // FFontName or FFontFamily
    } FTextIndex;
    void IndexFonts();
    // The default font of the text records, made when none is selected;
    // null when not even it can be had.
    TPDFFontBase* TextFont();
    // The painter's font size for the selected font: |MapWidth(size)|.
    double PainterFontSize() const;
    // Whether a new font of this name is embedded: as the picture's fonts
    // are, unless the name, or its face without the style mark, is on the
    // no-embed list.
    bool EmbedFace(const std::string& Name) const;

public:

    // ======== Bitmaps (MetafileBitmaps.cpp) ========
    void DoBitmapRecord(const TEmfFields& R);
    // A BMP file of the record's DIB cropped at the source rectangle; empty
    // when the record has no bitmap or it cannot be decoded.
    std::string RecordBitmapToBMP(const TEmfFields& R, int32_t XSrc, int32_t YSrc,
                                  int32_t SrcWidth, int32_t SrcHeight, uint32_t InfoOffset,
                                  uint32_t BitsOffset, uint32_t InfoSize);
    // The record's DIB realised unchanged; null when it cannot be.
    std::unique_ptr<TBitmap> DIBToBitmap(const TEmfFields& R, uint32_t InfoOffset,
                                         uint32_t InfoSize, uint32_t BitsOffset);

    // ======== Objects (MetafileObjects.cpp) ========
    void DoCreatePen(const TEmfFields& R);
    void DoExtCreatePen(const TEmfFields& R);
    void DoCreateBrushIndirect(const TEmfFields& R);
    void DoCreatePatternBrush(const TEmfFields& R);
    void DoSelectObject(const TEmfFields& R);
    void DoDeleteObject(const TEmfFields& R);
    void SelectObjectByHandle(uint32_t Handle);
    void SelectStockObject(int32_t Index, uint32_t Handle);
    // A new pattern of the bitmap, named "VPLP" + a unique id, appended to
    // FIncludedPatterns; null when no pattern factory is installed.
    TPDFPatternBase* NewPattern(uint32_t Handle, std::unique_ptr<TBitmap> Bitmap);
    // The variant of the named pattern for the current text colour: the
    // colour joins the pattern's colours unless it is there already, and the
    // result is Name + "_" + its position. Empty when no pattern of this
    // conversion has the name. Once the variants of the conversion reach
    // their pixel budget, a new colour is drawn with the first variant.
    std::string PatternVariant(const std::string& Name);
    // Pixels of all pattern variants together (each is written as a pattern
    // object of the bitmap's size) beyond which no new variant is made.
    static constexpr uint64_t MaxPatternVariantPixels = uint64_t(1) << 26;

private:
    // A pattern by name: its place in FIncludedPatterns and the positions of
    // its colours, so that neither needs a search.
    struct TPatternSlot {
        size_t Index = 0;
        std::unordered_map<TColor, size_t> Variants;
        size_t Learnt = 0;  // entries of the pattern's colours Variants knows
    };
    TPDFPatternBase* FindPattern(const std::string& Name, TPatternSlot*& Slot);
    std::unordered_map<std::string, TPatternSlot> FPatternSlots;
    uint64_t FPatternVariantPixels = 0;

public:

private:
    std::string FContent;
};

}  // namespace velmo
