// The page tree owns a content writer, two font collections and an
// annotation list of subsystems built above this one. The page tree needs only
// their construction, Clear, Source and the few calls below, so it holds them
// through these base classes; the content writer, font and annotation
// libraries derive their full classes from them and lend their makers
// through the engine services (document/EngineServices.h). Without them the
// base classes themselves serve.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Diagnostics.h"
#include "core/Glyphs.h"
#include "core/Objects.h"
#include "document/OptionalContent.h"
#include "platform/files/Stream.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Graphics.h"
#include "platform/gdi/WindowMessages.h"

namespace velmo {

class TPDFPageTree;
class TPDFFontBase;

// Two strings kept together (an HTML tag and the tag it stands for).
struct TStringPair {
    std::string S1, S2;
    bool operator==(const TStringPair&) const = default;
};
// The render settings record; the renderer library defines it. The page tree
// only hands it on (a nil record: the receiver's defaults).
struct TGDIPlusSettings;

using TNotifyEvent = std::function<void(TObject* Sender)>;
// Page number of a page reference; 0 when not found.
using TFindPageEvent = std::function<int32_t(TPDFIndRef* PageRef)>;

// Text layout settings of the content writer; named text styles of the
// document hold them too.
enum TPDFAlignment : uint8_t {
    paLeft,
    paCenter,
    paRight,
    paJustified,
    paForceJustified,
    paLastJustified
};
enum TPDFUnderlineStyle : uint8_t { usNone, usSingle, usDouble, usStrikeout, usOver };
enum TPDFHighlightStyle : uint8_t { hsNone, hsSquare, hsRounded };

// What HTML text drawn on a page asks of the page tree that owns the
// painter: the page height and link annotations over runs of text. (X, Y) is
// the top-left corner of the area. The page tree implements it; a painter
// whose parent does not makes no links.
class TPDFLinkBuilder {
public:
    virtual ~TPDFLinkBuilder() = default;
    virtual double PageHeight() = 0;
    virtual void AddLinkToWeb(double X, double Y, double W, double H, std::string_view Link,
                              int32_t Options) = 0;
    virtual void AddLinkToPage(double X, double Y, double W, double H, int32_t Page,
                               double Position, int32_t Options) = 0;
    virtual void AddLinkToLocalFile(double X, double Y, double W, double H,
                                    std::u16string_view FileName, int32_t Options) = 0;
};

// Content writer bound to the selected page's last layer.
class TPDFPainterBase : public TObject {
public:
    explicit TPDFPainterBase(TObject* Parent) : FParent(Parent) {}

    TObject* FParent;
    // Decimal places of the numbers written.
    int32_t PDFPrecNum = 4;
    // Fired after every drawing operation (and by Clear).
    TNotifyEvent OnChange;

    // The content so far, with a line feed appended unless it ends in one.
    virtual std::string GetSource() const;
    // The buffer becomes Value, plus a blank when Value is not empty and does
    // not end in one; does not fire OnChange.
    virtual void SetSource(std::string_view Value);
    // Empties the buffer and resets the drawing state, then fires OnChange.
    virtual void Clear();

    // The buffer itself (GetSource without the closing line feed).
    const std::string& Buffer() const { return FContent; }
    // How many leading bytes of the buffer are the same as at the last
    // MarkSettled. Drawing only appends; an edit that takes the buffer back
    // (Clear, SetSource, a text object reopened) lowers this to where the
    // buffer was cut, so a holder of a copy made at MarkSettled has to copy
    // only what lies beyond.
    size_t SettledPrefix() const { return std::min(FSettled, FContent.size()); }
    void MarkSettled() { FSettled = FContent.size(); }

    // The four fonts of HTML-formatted text and its tag equivalences; the
    // content writer stores them, this base ignores them.
    virtual void SetHTMLNormalFont(TPDFFontBase* Font) {}
    virtual void SetHTMLBoldFont(TPDFFontBase* Font) {}
    virtual void SetHTMLItalicFont(TPDFFontBase* Font) {}
    virtual void SetHTMLBoldItalicFont(TPDFFontBase* Font) {}
    virtual void SetHTMLTagEquivalent(std::string_view NewTag, std::string_view ExistingTag) {}

    // The text state and line settings a named text style of the document
    // saves and gives back. Colours and dashes travel as the operator texts
    // the content writer keeps. This base holds no state: its getters answer
    // nothing (no font, empty texts, zeros) and its setters do nothing.
    virtual TPDFFontBase* SelFont() const { return nullptr; }
    virtual double TextSize() const { return 0; }
    virtual const std::string& TextColor() const { return NoText(); }
    virtual TPDFAlignment TextAlign() const { return paLeft; }
    virtual double TextScaling() const { return 100; }
    virtual double TextCharSpacing() const { return 0; }
    virtual double TextWordSpacing() const { return 0; }
    virtual double TextSpacing() const { return 0; }
    virtual TPDFHighlightStyle TextHighlight() const { return hsNone; }
    virtual TPDFUnderlineStyle TextUnderline() const { return usNone; }
    virtual const std::string& HighlightColor() const { return NoText(); }
    virtual const std::string& UnderlineColor() const { return NoText(); }
    virtual double TextUnderlineDashOn() const { return 0; }
    virtual double TextUnderlineDashOff() const { return 0; }
    virtual int32_t GetTextMode() const { return 0; }
    virtual const std::string& LineColor() const { return NoText(); }
    virtual double GetLineWidth() const { return 0; }
    virtual const std::string& LineDash() const { return NoText(); }
    virtual double TextRise() const { return 0; }
    virtual double UnderlineWidth() const { return 0; }
    virtual double UnderlineDistance() const { return 0; }
    virtual bool UseKerning() const { return false; }
    virtual const std::string& TextUnderlineCustomDash() const { return NoText(); }

    // Font is used at Size points (a size not above 0 becomes 1); a nil font
    // changes nothing.
    virtual void SelectFont(TPDFFontBase* Font, double Size) {}
    virtual void SetTextColor(std::string_view FontColor) {}
    virtual void SetTextAlign(TPDFAlignment Value) {}
    virtual void SetTextScaling(double Scaling) {}
    virtual void SetTextCharSpacing(double CharSpacing) {}
    virtual void SetTextWordSpacing(double WordSpacing) {}
    virtual void SetTextSpacing(double Spacing) {}
    virtual void SetTextHighlight(TPDFHighlightStyle Value) {}
    virtual void SetTextUnderline(TPDFUnderlineStyle Value) {}
    virtual void SetHighlightColor(std::string_view NewColor) {}
    virtual void SetUnderlineColor(std::string_view NewColor) {}
    virtual void SetUnderlineDash(double DashOn, double DashOff) {}
    // Modes outside 0..7 become 0.
    virtual void SetTextMode(int32_t Mode) {}
    virtual void SetLineColor(std::string_view ALineColor) {}
    virtual void SetLineWidth(double Width) {}
    virtual void SetLineDash(std::string_view ALineDash) {}
    virtual void SetTextRise(double Rise) {}
    virtual void SetUnderlineWidth(double NewWidth) {}
    virtual void SetUnderlineDistance(double NewDistance) {}
    virtual void SetUseKerning(bool Value) {}
    virtual void SetUnderlineCustomDashFull(std::string_view DashPattern) {}

    // ---- What the free-text annotation builder draws with ----
    // It reads the page painter's colours and line settings and lays out the
    // box text with a scratch painter. This base answers nothing and draws
    // nothing.
    virtual const std::string& FillColor() const { return NoText(); }
    // The line-width operators written before strokes ("w" and the cap,
    // join and miter lines that go with it).
    virtual const std::string& LineWidthOperators() const { return NoText(); }
    // The last RGB text colour as "#rrggbb"; empty before one was set.
    virtual const std::string& TextColorHex() const { return NoText(); }
    virtual double TextAscent() const { return 0; }
    virtual double TextDescent() const { return 0; }
    // The text and graphics state as a string, and back.
    virtual std::string GetState() const { return {}; }
    virtual void SetState(std::string_view NewState) {}
    // q and Q.
    virtual void SaveState() {}
    virtual void LoadState() {}
    // Turns what follows by Angle degrees about the origin, then moves it by
    // the offsets.
    virtual void Rotate(double XOffset, double YOffset, double Angle) {}
    // Text wrapped to the column from XPos to XPos + Width, first baseline
    // at YPos; BreakString ends lines where the text holds it.
    virtual void DrawWrappedWideText(double XPos, double YPos, double Width,
                                     std::u16string_view Text, std::u16string_view BreakString) {}
    virtual void Rectangle(double Left, double Top, double Width, double Height, bool Fill,
                           bool Outline) {}

    // ---- Graphics states the document selects ----
    // Writes "/GSName gs": the document's transparency, blend-mode and
    // overprint states are set through it.
    virtual void SetGS(std::string_view GSName) {}

protected:
    void Changed() {
        if (OnChange) OnChange(this);
    }
    static const std::string& NoText() {
        static const std::string Empty;
        return Empty;
    }
    // Every member that shortens or replaces FContent calls this with the
    // length it left standing before it writes anything new.
    void CutBack(size_t Length) { FSettled = std::min(FSettled, Length); }
    std::string FContent;

private:
    size_t FSettled = 0;
};

// Fonts analysed for rendering or text extraction.
class TPDFFontCollectionBase : public TObject {
public:
    // The collection builds glyph rasterizers while it analyses fonts.
    bool FInstallFonts = false;
    // The installed families fonts without a program are matched against
    // (not owned; nil or empty: the platform's font catalogue).
    const TFontFamilySource* FFontFamilies = nullptr;
};

// Annotation list of the selected page.
class TPDFAnnotsBase : public TObject {
public:
    TFindPageEvent OnFindPage;
    // Binds the list to the page's /Annots array (not owned), dropping what
    // was analysed of the previous one.
    virtual void Attach(TPDFArray* AAnnots) { FAnnots = AAnnots; }
    // Binds it to no array.
    virtual void Clear() { FAnnots = nullptr; }
    TPDFArray* Annots() const { return FAnnots; }

    // ---- One annotation of the bound array (AnnotsBase.cpp) ----
    // Index is 0-based in the bound /Annots array.
    // The dictionary item Index is or refers to; nil outside the array or
    // when the item is no dictionary.
    TPDFDictionary* GetAnnotDict(int32_t Index) const;
    // The annotation's /Dest (a reference followed), of any kind; nil when
    // it has none.
    TPDFObject* GetAnnotDest(int32_t Index) const;
    // The annotation's /A (a reference followed) when it is a dictionary.
    TPDFDictionary* GetAnnotAction(int32_t Index) const;

    // ---- The annotation list of the forms library ----
    // What the page tree and the library interface call; the forms library
    // derives the list that does the work. This base counts the bound
    // array's items and otherwise reads and writes nothing: numbers 0,
    // texts and objects empty, setters False.
    // Items of the bound array, 0 without one.
    virtual int32_t Count() const { return FAnnots ? FAnnots->Count() : 0; }
    // Item Index when it is stored as a reference, else nil.
    virtual TPDFIndRef* GetAnnotRef(int32_t Index) const { return nullptr; }
    // /Rect when it is an array, of whatever size.
    virtual TPDFArray* GetAnnotRect(int32_t Index) const { return nullptr; }
    // /Subtype of an annotation whose /Type is missing or /Annot.
    virtual std::string AnnotSubtype(int32_t Index) const { return {}; }
    // The dictionary's /Parent is stored as a reference.
    virtual bool AnnotHasParent(int32_t Index) const { return false; }
    // Reads annotation Index into tagged properties, kept until another
    // index is analysed, the list is bound again or a setter resets them.
    virtual void AnalyseAnnot(int32_t Index) {}
    virtual int32_t GetIntegerProp(int32_t Tag) const { return 0; }
    virtual double GetDoubleProp(int32_t Tag) const { return 0; }
    virtual std::u16string GetStringProp(int32_t Tag) const { return {}; }
    virtual int32_t GetRotation(int32_t Index) const { return 0; }
    virtual void SetRotation(int32_t Index, int32_t NewRotation) {}
    virtual int32_t GetAnnotQuadCount(int32_t Index) const { return 0; }
    // PointNumber 1..8: X1, Y1 .. X4, Y4 of quad QuadNumber (1-based).
    virtual double GetAnnotQuadPoints(int32_t Index, int32_t QuadNumber,
                                      int32_t PointNumber) const {
        return 0;
    }
    virtual void SetAnnotQuadPoints(int32_t Index, int32_t QuadNumber, double X1, double Y1,
                                    double X2, double Y2, double X3, double Y3, double X4,
                                    double Y4) {}
    // /Rect [Left, Top - Height, Left + Width, Top].
    virtual bool SetRect(int32_t Index, double Left, double Top, double Width, double Height) {
        return false;
    }
    virtual bool SetDoubleProp(int32_t Index, int32_t Tag, double NewValue) { return false; }
    virtual bool SetIntegerProp(int32_t Index, int32_t Tag, int32_t NewValue) { return false; }
    virtual bool SetIndRefProp(int32_t Index, int32_t Tag, TPDFIndRef* NewValue) { return false; }
    virtual bool SetStringProp(int32_t Index, int32_t Tag, std::u16string_view NewValue) {
        return false;
    }
    virtual bool SetBorderColor(int32_t Index, double Red, double Green, double Blue) {
        return false;
    }
    virtual bool SetBorderColorCMYK(int32_t Index, double C, double M, double Y, double K) {
        return false;
    }
    virtual bool SetBorderStyle(int32_t Index, double Width, std::string_view Style,
                                double DashOn, double DashOff) {
        return false;
    }
    virtual bool SetMarkupAnnotStyle(int32_t Index, double Red, double Green, double Blue,
                                     double Transparency) {
        return false;
    }
    virtual bool SetContents(int32_t Index, std::string_view C) { return false; }
    virtual bool SetOCG(int32_t Index, TPDFIndRef* OCGRef) { return false; }
    // Options 0: the decoded sound stream; 1: a RIFF/WAVE file of it.
    virtual std::string GetSound(int32_t Index, int32_t Options) { return {}; }
    virtual std::u16string GetEmbeddedFileName(int32_t Index) const { return {}; }
    virtual std::string GetFile(int32_t Index) { return {}; }

protected:
    TPDFArray* FAnnots = nullptr;
};

// ---- Rendering ----

enum TPDFRenderDest : uint8_t {
    rdBitmap,
    rdWMF,
    rdEMF,
    rdEPS,
    rdPrinter,
    rdTextFunnel,
    rdImageList,
    rdEMFPlus,
    rdDeviceContext,
    rdHTML5,
    rdCairo,
    rdCairoBitmap,
    rdKPLR,
    rdKPLRBitmap,
    rdKPLRPrinter,
    rdKPLRMemory
};

enum TPDFPageScaling : uint8_t { psNone, psFitToPaper, psShrinkLargePages };

struct TPDFPrintOptions {
    TPDFPageScaling PageScaling = psNone;
    bool AutoRotateCenter = false;
    bool AutoRotateCenter180 = false;
};

// A rectangle of device pixels (right and bottom exclusive).
struct TKPLRPrinterBBox {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};
using TPrinterBBoxArray = std::vector<TKPLRPrinterBBox>;

// A print job as the page tree sees it: its resolution and its pages.
class TVPLPrinterBase : public TObject {
public:
    // Dots per inch of the printer canvas.
    virtual int32_t GetDPI() { return 72; }
    // Ends the current printer page and starts the next.
    virtual void NewPage() {}
};

// The list of images met while rendering to rdImageList; the document's
// image lists own it.
class TPDFImageListBase : public TObject {};

// Where the settings record sends progress messages (no window: none).
struct TPDFProgressTarget {
    HWND Window = nullptr;
    int32_t Message = 0;
    int32_t Data = 0;
    std::shared_ptr<const TWindowMessageEvent> Handler = nullptr;
};

// The page renderer as the page tree drives it: the fields set before
// Render, the targets, and what is read back afterwards. The renderer library
// derives the real renderer; without it this base renders nothing and
// reports that in FErrorDesc.
class TPDFRendererBase : public TObject {
public:
    // FontCollection is the caller's and is not owned.
    explicit TPDFRendererBase(TPDFFontCollectionBase* FontCollection) : FFontCol(FontCollection) {}

    // ---- Set before Render ----
    double FDPI = 0;
    TPDFDictionary* FPageDict = nullptr;  // nil draws no page
    TPDFRenderDest FDestination = rdBitmap;
    int32_t FCropType = 2;  // 1 media, 2 crop, 3 bleed, 4 trim, 5 art box
    TVPLOCGStateList FOCGStateList;
    TPDFImageListBase* FImageList = nullptr;  // not owned
    TPDFPrintOptions FPrintOptions;
    TVPLPrinterBase* FVPLPrinter = nullptr;  // not owned
    std::u16string FKPLRFileName;
    TPDFFontCollectionBase* FFontCol = nullptr;

    // ---- Targets (stored only; the destination says which is used) ----
    TStream* FEMFPlusTarget = nullptr;
    TStream* FHTML5Target = nullptr;
    HDC FDeviceContextTarget = nullptr;
    bool FDeviceContextErasePage = false;
    int32_t FDeviceContextOffsetX = 0, FDeviceContextOffsetY = 0;
    HDC FCairoTarget = nullptr;
    std::u16string FCairoFileName;
    bool FCairoErasePage = false;
    int32_t FCairoOffsetX = 0, FCairoOffsetY = 0;
    HDC FKPLRTarget = nullptr;
    void* FKPLRMemoryTarget = nullptr;
    int32_t FKPLRMemoryWidth = 0, FKPLRMemoryHeight = 0, FKPLRMemoryBitsPerPixel = 0;
    bool FKPLRErasePage = false;
    int32_t FKPLROffsetX = 0, FKPLROffsetY = 0;
    // Initial clip of device-context renders, device pixels.
    TPrinterBBoxArray FClipBBoxArray;

    // ---- Read after Render ----
    TBitmap FBitmap;         // 24 bits per pixel; the bitmap destinations' page
    std::string FErrorDesc;  // empty after a clean render
    // Nothing of the page could be drawn: no device of its size could be
    // made, or the drawing library is missing. FBitmap is then a 1 x 1
    // stand-in, no picture of the page, and FErrorDesc says why.
    bool FDeviceFailed = false;

    // A problem the page's content met and passed over: the first becomes
    // the error text, and every one goes to the document's diagnostics list.
    void NoteRenderProblem(std::string Text, TVPLErrorKind Code = ekDamagedData, int32_t ObjNum = 0);
    // The same for a caught exception; its kind and object are recorded.
    void NoteRenderProblem(const std::exception& E, std::string Text);
    // The document's diagnostics list (nil without a page).
    TPDFDiagnostics* Diagnostics() const;

    // Draws FPageDict into FDestination at FDPI. Never raises for page
    // content: what goes wrong is described in FErrorDesc.
    virtual void Render();
    // Frees what was cached from the previous page.
    virtual void ClearCachedResources() {}
    // Copies the settings record in (nil: keeps the current settings).
    virtual void SetGDIPlusSettings(const TGDIPlusSettings* Settings) {}
    // Progress window, message and data of the settings in use.
    virtual TPDFProgressTarget ProgressTarget() const { return {}; }
    // Replaces the renderer's own text funnel by the caller's (not owned).
    virtual void SetTextFunnel(TObject* Funnel) {}
    // Page size in points for the funnel's layout outputs.
    virtual void SetFunnelPageSize(double PageWidth, double PageHeight) {}

    // Writers of the vector destinations: the metafile of rdWMF and rdEMF,
    // the EPS document of rdEPS. Nothing is written without them.
    virtual void SaveMetafileToStream(TStream& Target) {}
    virtual void SaveEPSToStream(TStream& Target) {}

    // Text outputs of the funnel after an rdTextFunnel render: a new text
    // list (the caller owns it; nil when there is none), CSV rows, raw text,
    // and the text lines after adjacency marking.
    virtual std::unique_ptr<TObject> FunnelTextList() { return nullptr; }
    virtual std::u16string FunnelCSV() { return {}; }
    virtual std::u16string FunnelRawText() { return {}; }
    virtual std::u16string FunnelTextLines() { return {}; }

    void SetCairoTarget(std::u16string_view CairoFileName, HDC Target, bool ErasePage,
                        int32_t OffsetX, int32_t OffsetY);
    void SetKPLRTarget(std::u16string_view KPLRFileName, HDC Target, bool ErasePage,
                       int32_t OffsetX, int32_t OffsetY);
    void SetKPLRMemoryTarget(std::u16string_view KPLRFileName, void* Target, int32_t Width,
                             int32_t Height, int32_t BitsPerPixel, bool ErasePage, int32_t OffsetX,
                             int32_t OffsetY);
    void SetDeviceContextTarget(HDC Target, bool ErasePage, int32_t OffsetX, int32_t OffsetY);
    void SetEMFPlusTarget(TStream* Target) { FEMFPlusTarget = Target; }
    void SetHTML5Target(TStream* Target) { FHTML5Target = Target; }
    // Appends {Left, Top, Left + Width, Top + Height} (clamped to 32 bits).
    void AddToInitialClip(int32_t ClipLeft, int32_t ClipTop, int32_t ClipWidth, int32_t ClipHeight);
    void ClearInitialClip() { FClipBBoxArray.clear(); }
};

// The simple text extractor over a decoded content stream and the page's
// resources; without the text library it extracts nothing.
class TPDFExtractorBase : public TObject {
public:
    // Resolves indirect references; when not set a reference resolves
    // itself. Direct access sets it.
    TPDFFindObjectEvent OnFindObject;
    // Which optional content is shown (the document's view states, as for
    // rendering): text in content it hides is left out. Empty: all shown.
    TVPLOCGStateList FOCGStateList;
    virtual std::u16string ExtractTextW(std::string_view S, int32_t Options) { return {}; }
};

// Splits a content stream into its non-text operators and its text objects.
// Without the text library everything stays in the graphics part.
class TPDFContentStreamTextSplitterBase : public TObject {
public:
    virtual void Process(std::string_view Source) {
        FGraphicsStream.assign(Source);
        FTextStream.clear();
    }
    std::string FGraphicsStream;
    std::string FTextStream;
};

// ---- Graphics-state balancing of content streams ----
// Counts the saves (q) and restores (Q) of a content stream so that the
// library interface can wrap the content and close what it leaves open.
// The forms library lends the counter; without it nothing is counted.
class TPDFContentStreamStackBalancerBase : public TObject {
public:
    virtual void Process(std::string_view Source) {}
    // Saves and restores met, and restores met while no save was open.
    int64_t FSaveStateCount = 0;
    int64_t FRestoreStateCount = 0;
    int64_t FUnmatchedRestoreCount = 0;
    // States still open at the end of the content.
    int64_t FOpenStateCount = 0;
    // " Q" for every state left open.
    std::string GetBalancingSuffix() const {
        std::string R;
        for (int64_t I = 0; I < FOpenStateCount; ++I) R += " Q";
        return R;
    }
    // "q " for every restore without a save, to go before the content.
    std::string GetBalancingPrefix() const {
        std::string R;
        for (int64_t I = 0; I < FUnmatchedRestoreCount; ++I) R += "q ";
        return R;
    }
};

// Writers of rendered pages that the image codecs lend through the engine
// services: JPEG (quality 1..100, DPI as the density), GIF, TIFF and Group 4
// TIFF (a nil settings record: the defaults). Without a writer the page's
// file stays empty.
struct TPDFPageWriterHooks {
    std::function<void(const TBitmap& Bitmap, TStream& Target, int32_t Quality, int32_t DPI)>
        WriteJPEG;
    std::function<void(const TBitmap& Bitmap, TStream& Target)> WriteGIF;
    std::function<void(const TBitmap& Bitmap, TStream& Target, const TGDIPlusSettings* Settings,
                       double DPI)>
        WriteTIFF;
    std::function<void(const TBitmap& Bitmap, TStream& Target, const TGDIPlusSettings* Settings,
                       double DPI)>
        WriteG4TIFF;
};

}  // namespace velmo
