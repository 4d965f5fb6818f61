// What stands behind the public class: its state and every operation. The
// public class forwards each of its methods to the method of the same name
// here; those declarations are made from the public header at build time
// (VelmoPDFMethods.inc), so the two cannot drift apart. The helpers and the
// state the operations share are declared below, and white-box tests reach
// them through this class.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/Objects.h"
#include "core/StringList.h"
#include "document/Document.h"
#include "document/EngineServices.h"
#include "document/PageServices.h"
#include "render/Printing.h"
#include "render/RenderServices.h"
#include "velmopdf/VelmoPDF.h"

namespace velmo {

class TPDFImageBase;
class TPDFImage;
class TPDFPainter;
class TPDFTable;
class TPDFImageList;
class TPDFTextFunnelBase;
class TPDFTextListBase;
class TStream;
class TSmartPDFLink;

// What an ID names. Look-ups compare the kind recorded with the slot, so an
// ID of one kind never reaches code that expects another.
enum class TVPLIDKind : uint8_t {
    idNone,
    idDocument,
    idFont,
    idImage,
    idCapturedPage,
    idStringList,
    idImageList,
    idTextBlocks,
    idOCG,  // the reference of an optional content group
    idTable,
    idOutline,      // the reference of an outline item
    idDestination,  // a destination array
    idAction,       // an action dictionary
    idEmbeddedFile,  // the reference of an embedded file's filespec
    idDictionary,    // a viewport, measure, point-data or coordinate-system dictionary
    idReference,     // a reference to an object of the document (PostScript XObjects)
    idDAFile,        // a file open for direct access
    idDAPage,        // the reference of a page of such a file
    idDACapture,     // the reference of a page captured in such a file
    idAnalysis,      // the facts gathered about a file on disk
    idSignProcess,   // a sign process
};

// One entry of the object-ID table. Slots are never reused; when the object
// dies its slot is emptied, so an ID handed out earlier resolves to nothing
// and a new object (even at the same address) gets a new slot.
struct TVPLIDSlot {
    void* Obj = nullptr;
    TVPLIDKind Kind = TVPLIDKind::idNone;
    TPDFDocument* Owner = nullptr;  // the document that owns the object, if any
};

// Where FitImage draws: the painter call (0 upright, else a rotated draw at
// Angle degrees about Left, Bottom) and its box in points.
struct TVPLImagePlacement {
    bool Rotated = false;
    double Left = 0, TopOrBottom = 0, Width = 0, Height = 0, Angle = 0;
};

// Placement of a W x H pixel image (resolutions HDPI, VDPI) fitted into the
// box L, T, BoxW, BoxH (points, Y up) by FitImage's alignment and rotation.
// False for an alignment outside 0..2, a rotation outside 0..3 or an empty
// image.
bool FitImagePlacement(int32_t W, int32_t H, int32_t HDPI, int32_t VDPI, double L, double T,
                       double BoxW, double BoxH, int32_t HAlign, int32_t VAlign, int32_t Rotate,
                       TVPLImagePlacement& Out);

// A page image can be made at this resolution (dots per inch after the
// render scale: finite and above 0) in this format (0 BMP ... 10 CCITT
// group 4 TIFF). Anything else is refused before a file is made, so a
// request nobody can fill never reports success over an empty file.
bool PageImageRequestValid(double ScaledDPI, int32_t Format);

// Paper size by name (upper-case, optional "LANDSCAPE"), in points; False
// when the name is not known.
bool PaperSizeByName(const std::u16string& PaperName, double& Width, double& Height);

// Installed family names joined for the library interface: Options 0 gives
// each name in double quotes (backslashes doubled, quotes escaped) separated
// by commas, Options 1 each name followed by CR LF, anything else nothing.
std::u16string JoinInstalledFontNames(const std::vector<std::u16string>& Names, int32_t Options);

class TVelmoPDFImpl {
public:
    // The public methods.
#include "api/VelmoPDFMethods.inc"

    static constexpr int32_t IDBase = TVelmoPDF::IDBase;
    static constexpr int32_t IDIndexMask = TVelmoPDF::IDIndexMask;

    TVelmoPDFImpl();
    ~TVelmoPDFImpl();
    TVelmoPDFImpl(const TVelmoPDFImpl&) = delete;
    TVelmoPDFImpl& operator=(const TVelmoPDFImpl&) = delete;

    // The code column "kind" of tools/api-fallbacks.txt: the code follows
    // what was raised.
    static constexpr int32_t kCodeByKind = -1;
    // Called from within a catch block of the public class's forwarders:
    // records the exception being handled as the method's table says. Code
    // is the code of a failure of the engine (kCodeByKind: by its kind,
    // kErrorNone: none); ReadCode and WriteCode those of the caller's stream
    // failing to be read or written. Want of memory is 902 and a run-time
    // library that cannot be loaded 901, whatever the method.
    void NoteEscapedException(int32_t Code, int32_t ReadCode, int32_t WriteCode) noexcept;

protected:
    // What the navigation IDs of one document need: the objects handed out
    // are held by Keeper (an array of the document's store that nothing
    // else refers to), so none is freed while its ID may still be asked
    // for; one reference per outline item, by object number.
    struct TVPLNavObjects {
        int32_t DocID = 0;
        TPDFArray* Keeper = nullptr;
        std::unordered_set<const TPDFObject*> Kept;
        std::unordered_map<int32_t, TPDFIndRef*> OutlineRefs;
    };
    TVPLNavObjects& NavObjects();
    void KeepNavObject(TPDFObject* Obj);
    int32_t OutlineToID(TPDFIndRef* DocRef);
    int32_t DestToID(TPDFObject* Dest);
    int32_t ActionToID(TPDFDictionary* Action);
    // The outline item an ID names in the selected document; nil else.
    TPDFIndRef* FindOutlineRef(int32_t ID);
    TPDFDictionary* FindActionDict(int32_t ID);
    // The destination array an ID leads to (see NewDestination); nil else.
    TPDFArray* FindDestArray(int32_t ID);
    TPDFArray* DestArrayOf(TPDFObject* Obj);
    int32_t DestPageOf(TPDFArray* Dest);
    // Forgets the ID of Old when an operation put Now in its place.
    void ForgetReplaced(TPDFObject* Old, TPDFObject* Now);
    template <class TSet>
    int32_t ReplaceOutlineTarget(int32_t OutlineID, TSet&& Set);
    // Selects page Page again after the document moved through its pages,
    // with the selected font registered there and at TextSize points.
    void RestoreSelectedPage(int32_t Page, double TextSize);
    std::unordered_map<const TPDFDocument*, TVPLNavObjects> FNavObjects;

public:

    static constexpr int32_t KidIndexBase = TVelmoPDF::KidIndexBase;

protected:
    friend class TSelectedPageKeeper;
    // The selected document's form; nil without one.
    TPDFFormBase* SelForm();
    // The field a field index or kid index names; a temporary kid field is
    // handed over in Temp, whose owner frees it. Nil when none.
    TPDFFieldBase* FindField(int32_t Index, std::unique_ptr<TPDFFieldBase>& Temp);
    // The field of the form list at a field index (1..count) only.
    TPDFFieldBase* FindListField(int32_t Index);
    // Runs Set on the field a field index or kid index names; 1 when there
    // is one, else 0.
    template <class TSet>
    int32_t WithFormField(int32_t Index, TSet&& Set);
    // The field's page: its own (from /P), else the first page whose
    // /Annots lists the field, which the field then keeps; 0 when none.
    int32_t FieldPageNumber(TPDFFieldBase* F);
    // The form, made when there is none (with the default font when
    // WithFont); nil when no form can be made.
    TPDFFormBase* MakeForm(bool WithFont);
    void GiveFormDefaultFont(TPDFFormBase* Form);
    // The separation colour named ColorName entered in the form's /DR; its
    // resource name in CSName. False when the document has none.
    bool UseFormSeparation(const std::u16string& ColorName, std::string& CSName);
    // Removes the widgets of F (and of its kids) from their pages' /Annots.
    void ReleaseFieldWidgets(TPDFFieldBase* F);
    int32_t FlattenField(int32_t Index, bool UpdateFirst);
    void StampAppearance(TPDFFieldBase* F, TPDFIndRef* AppearanceRef);

protected:
    // Frees the recording canvas (which completes its metafile) and then
    // the metafile.
    void CloseMetafileCanvas();
    // The recording canvas's pages: the recording ends and becomes an
    // image drawn on a new document's first page or on a new page.
    int32_t PlaceCanvasPicture(double DPI, int32_t Options, bool InNewDocument);

public:
    // The recorder of GetCanvasDC: the metafile and its recording canvas
    // (the canvas is declared after the metafile, so it is freed first and
    // completes the metafile it writes to), and the size asked for.
    std::unique_ptr<TMetafile> FMetafile;
    std::unique_ptr<TMetafileCanvas> FMetafileCanvas;
    int32_t FMetafileWidth = 0;
    int32_t FMetafileHeight = 0;

protected:
    // The ID of a group of the selected document: one reference of our own
    // per group, kept alive with the navigation objects, so the ID stays
    // the same whichever array the group was found in.
    int32_t OCGToID(const TPDFIndRef* GroupRef);
    // The group an ID names when it belongs to the selected document.
    TPDFIndRef* FindSelOCG(int32_t ID);
    // The ID of a dictionary of the selected document, which is kept alive
    // while its ID may be asked for; 0 for nil.
    int32_t DictToID(TPDFDictionary* Dict);
    // The dictionary an ID names when it belongs to the selected document.
    TPDFDictionary* FindGeoDict(int32_t ID);
    // Our group references by document ID and object number.
    std::unordered_map<uint64_t, TPDFIndRef*> FOCGRefs;

protected:
    // The text-block list an ID names while an open document holds it.
    TPDFTextListBase* FindTextBlocks(int32_t ID) const;
    // A new text funnel with the selected document's origin and scale, the
    // selected page's size and Options (the area when it has one).
    std::unique_ptr<TPDFTextFunnelBase> NewPageTextFunnel(const TVPLExtractionOptions& Options,
                                                          bool ForPageText);

public:

    // ---- Unit and origin conversion (the selected document's) ----
    double UnitsToPoints(double V) const;
    double XToPoints(double X);
    double YToPoints(double Y);

    // ---- ID table ----
    // The ID of Obj, registering it on first sight; 0 for nil.
    int32_t ObjectToID(void* Obj, TVPLIDKind Kind, TPDFDocument* Owner = nullptr);
    // The live object of a valid ID of the given kind, else nil.
    void* IDToObject(int32_t ID, TVPLIDKind Kind) const;
    // Registers a runtime string list (owned from now on) and gives its ID.
    int32_t AddStringList(std::unique_ptr<TVelmoPDFStringList> List);

protected:
    // Progress of the current step of a long operation (0..100).
    void SubProgress(int32_t Percent);
    void ProgressDone();

    TPDFDocument* FindDocument(int32_t ID) const;
    TPDFImageBase* FindImage(int32_t ID) const;
    // The page image list of ID when the selected document holds it.
    TPDFImageList* FindImageList(int32_t ID) const;
    // The image of ID when the selected document holds it.
    TPDFImageBase* FindDocImage(int32_t ID) const;
    // The optional content group an ID names; nil for any other ID.
    TPDFIndRef* FindOCGRef(int32_t ID) const;
    TPDFImage* SelImage() const;
    TPDFPainter* Painter() const;
    // Enters a captured page's form in the selected page's resources and
    // draws it with Draw; 1 when drawn, 0 for an unknown capture or a failure.
    int32_t DrawCapture(int32_t CaptureID,
                        const std::function<void(TPDFPainter&, TPDFCapturedPage&)>& Draw);
    TPDFPainter* PrepareImageDraw();
    // Empties the slots of an object that is about to be freed.
    void ForgetObject(const void* Obj);
    // Empties the slots of a document and of everything it owns.
    void ForgetDocument(TPDFDocument* Doc);

    // A new blank document with the library's information entries.
    std::unique_ptr<TPDFDocument> MakeBlankDocument();
    // Appends a document, selects it and gives its ID.
    int32_t AddDocument(std::unique_ptr<TPDFDocument> Doc);
    int32_t LoadDocument(TStream* InStream, const std::string* Source,
                         const std::u16string& Password, TPDFDocument** Loaded);
    double PainterTextSize();
    void ReselectFont(double Size);
    // Text methods: Helvetica at 12 points when no font is selected or the
    // document has none; the text without what the selected font lacks
    // (separators kept); the narrowest box that holds one character, in the
    // caller's units (0 without a font).
    void EnsureFont();
    // Runs Draw on the selected page's painter with the painter state saved
    // and put back (also when Draw raises) and the default black fill while
    // the host has chosen no fill colour for that painter; 0 without a page.
    template <class TDraw>
    int32_t WithBarcodePainter(TDraw Draw);
    std::u16string FixWideText(std::u16string_view Text);
    std::u16string FixWideTextKeepBreaks(std::u16string_view Text, std::u16string_view Separator);
    double MinTextBoxWidth();
    // A box's options lie in 0..5 and its width holds one character.
    bool BoxAccepted(int32_t Options, double Width);
    // The painter's text width in the caller's units, without touching the
    // error code.
    double MeasureText(std::u16string_view Text);
    // PDF/A modes 1 and 2 forbid CMYK, separation and shading colours:
    // records error 601 and answers True there.
    bool ColorForbiddenByPDFA();
    // The separation colour named ColorName, entered in the page's colour
    // spaces; False (nothing entered) when the document has none of that
    // name.
    bool UseSeparation(const std::u16string& ColorName, TPDFSeparationColor& Color);
    // Gives a font just made its ID and selects it; 0 for a nil font.
    int32_t RegisterNewFont(TPDFFontBase* Font);
    void PrepareSave();
    // The selected document's image import; nil when the data is not an
    // image the engine reads.
    TPDFImageBase* ImportImage(TStream& InStream, int32_t Options);
    int32_t AddImage(TStream& InStream, int32_t Options);
    // HTML text: slot 1..4 of the selected document's HTML fonts set to the
    // font FontID names when the document holds it.
    int32_t SetHTMLFontSlot(const std::u16string& FontSet, int32_t FontID, int32_t Slot);
    // Runs Call(painter) inside the HTML bracket: a font ensured, the
    // painter's state saved, reset (and for drawing its text formatting
    // cleared), the HTML fonts installed, and the state put back on every
    // way out. Empty text and a missing painter give Empty.
    template <typename TResult, typename TCall>
    TResult WithHTMLBracket(bool Drawing, const std::u16string& HTMLText, TResult Empty,
                            TCall&& Call);
    // True when compatibility item Item is switched on.
    bool HasCompatibility(int32_t Item) const;
    // Tables: the table TableID names when the selected document holds it.
    TPDFTable* FindTable(int32_t TableID) const;

public:
    // ---- Fields ----
    // What this object lends the documents, page trees and renderers it
    // makes. Declared first so that it outlives them.
    std::unique_ptr<TPDFEngineServices> FServices;
    // The renderers' share of them, which this object's own text funnels
    // come from too.
    std::shared_ptr<TPDFRenderServices> FRenderServices;
    std::vector<std::unique_ptr<TPDFDocument>> FDocs;
    TPDFDocument* FSelDoc = nullptr;
    TPDFImageBase* FSelImage = nullptr;
    TObject* FSelFont = nullptr;
    // 0 load kerning pairs but do not use them, 1 load and use, 2 do not load.
    int32_t FKernSupport = 0;
    // Font names never embedded by the canvas import (ASCII case folded).
    std::vector<std::string> FNoEmbedFontList;
    int32_t FLastErrorCode = 0;
    std::vector<std::unique_ptr<TVelmoPDFStringList>> FAnalysisInfo;
    std::u16string FTempPath;
    TVelmoPDFProgressEvent FOnProgress;
    double FSubProgressScale = 1.0;
    int32_t FSubProgressOffset = 0;
    int32_t FSubProgressPiece = 1;
    int32_t FSubProgressCount = 1;
    int32_t FLastProgress = 0;
    std::string FLastRenderError;
    int32_t FJPEGQuality = 75;
    std::string FCompatibility;
    TVPLExtractionOptions FDATextExtractOptions;
    int32_t FRenderDCOffsetX = 0;
    int32_t FRenderDCOffsetY = 0;
    bool FRenderDCErasePage = true;
    double FRenderScale = 1.0;
    int32_t FFindImagesMode = 1;
    int32_t FRenderCropType = 2;
    std::vector<std::unique_ptr<TVelmoPDFStringList>> FStringLists;
    std::vector<TVPLIDSlot> FIntCasts;
    std::string FAppendInput;
    int32_t FDefaultDecodeMode = 2;
    bool FNeedCoUninit = false;
    std::u16string FCairoFileName;
    bool FUseCairo = false;
    std::u16string FKPLRFileName;
    bool FUseKPLR = false;
    uint32_t PNGTransparencyColor = 0xFFFFFF;
    bool HasPNGTransparency = false;
    // Drawing settings copied into every renderer.
    std::unique_ptr<TGDIPlusSettings> FGDIPlusSettings;
    // Printing state.
    std::unique_ptr<TPrinter> FPrinter;
    std::vector<std::pair<std::string, std::unique_ptr<TPDFCustomPrinter>>> FCustomPrinters;
    std::vector<std::string> FPrintTitles;
    std::string FPrinterDevMode;
    std::u16string FPrintToFile;
    bool FPrintPreview = false;
    int32_t FPrintPreviewMaxDimension = 0;
    std::string FPrintPreviewBitmapData;
    bool FPrinterStatusNeeded = false, FPrinterStartPaused = false;
    int32_t FPrinterJobID = 0;
    std::string FPrinterJobPrinterName;
    // The persistent renderers CreateRenderer made, by document.
    std::unordered_map<const TPDFDocument*, std::unique_ptr<TPDFRendererBase>> FRenderers;

private:
    // Live objects to their slot: ObjectToID in constant time.
    std::unordered_map<const void*, uint32_t> FSlotOf;

protected:
    // The open files and their text-block lists; made on first use.
    struct TVPLDAState;
    struct TVPLDAFile;
    struct TVPLDAStateFree {
        void operator()(TVPLDAState* State) const;
    };
    TVPLDAState& DA();
    TVPLDAFile* FindDAFile(int32_t FileHandle);
    // The page a page reference ID of this file names, when it is a page.
    TPDFIndRef* FindDAPage(TVPLDAFile& File, int32_t PageRef);
    // The ID of an object of the file; it resolves until the file closes.
    int32_t DAObjectID(TVPLDAFile& File, void* Obj, TVPLIDKind Kind);
    // Kept, when given, is the stream Link reads: it lives as long as the
    // open file.
    int32_t DAOpen(std::unique_ptr<TSmartPDFLink> Link, bool ReadOnly,
                   std::unique_ptr<TStream> Kept = nullptr);
    void DAClose(TVPLDAFile* File);
    // The whole file with the changes, object by object, onto Out; an
    // object the file holds that cannot be read is written as null, except
    // the catalog and the root of the page tree: then TLostObject is raised
    // and the output is dropped.
    void DAWriteWholeFile(TVPLDAFile& File, TStream& Out, std::string_view Version);
    TPDFTextListBase* FindDATextBlocks(int32_t ID);

    std::unique_ptr<TVPLDAState, TVPLDAStateFree> FDAState;

protected:
    struct TVPLFileList {
        std::string Name;  // the ANSI code page
        std::unique_ptr<TVelmoPDFStringList> Files;  // UTF-8
    };
    // The list of that name (ASCII case folded); nil when none.
    TVelmoPDFStringList* FindFileList(std::string_view Name);
    // Writes OutputFileName through a temporary file; the result is 1, or 0
    // with FLastErrorCode set (Write's own code, else 402 or 403). Write
    // returns false, with its code set, to leave no file.
    int32_t WriteOutputFile(const std::u16string& OutputFileName,
                            const std::function<bool(TStream&)>& Write);
    // Copies a file to the output through a temporary file; true when the
    // copy has the source's size, else false with FLastErrorCode set: 401
    // for a source that cannot be read, else as WriteOutputFile.
    bool CopyFileToOutput(const std::u16string& Source, const std::u16string& Output);
    // Keeps a text-block list with those of the direct-access files and
    // gives its ID; 0 for nil.
    int32_t AddDATextBlocks(std::unique_ptr<TPDFTextListBase> List);

    std::vector<TVPLFileList> FFileLists;

    // ---- Encryption and signatures (Security.cpp) ----

protected:
    struct TVPLSignProcess;
    struct TVPLSignState;
    struct TVPLSignStateFree {
        void operator()(TVPLSignState* State) const;
    };
    TVPLSignProcess* FindSignProcess(int32_t SignProcessID);
    int32_t AddSignProcess(std::unique_ptr<TVPLSignProcess> Process);
    std::unique_ptr<TVPLSignState, TVPLSignStateFree> FSignState;

};

// A caller's 1-based index as a 0-based one; anything below 1 becomes -1,
// which no list holds (and the lowest index does not overflow).
inline int32_t ZeroBased(int32_t Index) { return Index < 1 ? -1 : Index - 1; }

// The library banner written into new documents' Producer and Creator.
extern const char* const VelmoPDFBanner;

}  // namespace velmo
