// One PDF document in memory: the loaded file (its source, held once), the
// object store, the table of indirect objects with a sorted index, the
// trailer, the page tree, and the lists later features keep.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/Diagnostics.h"
#include "core/Objects.h"
#include "core/Structure.h"
#include "document/CapturedPage.h"
#include "document/CatalogSettings.h"
#include "document/ColorResources.h"
#include "document/DocumentStyles.h"
#include "document/ExtractionOptions.h"
#include "document/FontBase.h"
#include "document/FormBase.h"
#include "document/IndObj.h"
#include "document/OptionalContent.h"
#include "document/RenderSettings.h"
#include "document/Security.h"
#include "document/TableBase.h"

namespace velmo {

class TPDFPageTree;
class TPDFImageBase;
struct TPDFEngineServices;
class TKorbexPDFLibraryXMP;
class TPDFSecurityHandler;
class TStream;

enum TVPLLoadResult : uint8_t { lrOkay, lrWrongPassword, lrError };
enum TPDFStorageMode : uint8_t { smString, smStream, smCompressedStream };

// One row of the cross-reference table.
struct TPDFXRefEntry {
    int32_t ObjNum = 0;
    int32_t GenNum = 0;
    int64_t ObjPos = 0;
    bool InUse = false;
    int32_t ObjStrNum = 0;
    int32_t ObjStrIndex = 0;
    bool Compact = false;
};

// Percentage progress.
using TVelmoPDFProgressEvent = std::function<void(int32_t Percent)>;

// An owning list of engine objects of later subsystems (fonts, images, ...).
using TPDFOwnedList = std::vector<std::unique_ptr<TObject>>;

class TPDFDocument : public TObject {
public:
    // Services: what the layers above lend this document (not owned; it must
    // outlive the document). Nil: the base classes serve, which draw,
    // extract and convert nothing.
    // Services are what the layers above lend (renderer, fonts, images,
    // form); they outlive the document.
    explicit TPDFDocument(const TPDFEngineServices& Services);
    ~TPDFDocument() override;
    TPDFDocument(const TPDFDocument&) = delete;
    TPDFDocument& operator=(const TPDFDocument&) = delete;

    // ---- Loading ----
    // A file that cannot be opened raises (std::runtime_error).
    TVPLLoadResult LoadFromFile(const std::u16string& FileName, const std::u16string& Password);
    TVPLLoadResult LoadFromString(std::string Source, const std::u16string& Password);
    // Loads from bytes other documents may hold too: they are read in place,
    // never copied or changed, and kept alive as long as this document
    // reads them. LoadFromStream does the same for a TSharedBytesStream.
    TVPLLoadResult LoadFromShared(std::shared_ptr<const std::string> Source,
                                  const std::u16string& Password);
    TVPLLoadResult LoadFromStream(TStream& InStream, const std::u16string& Password);
    // Saves the document into memory, frees everything and loads the saved
    // text again with the password accepted before. Needs a temporary file
    // name (spooled objects are read back from it). False when there is none,
    // when the save gives nothing (the document is then left as it was) or
    // when the saved text does not load.
    bool Reload();

    // ---- Life cycle ----
    void Initialize();
    void Reset();
    bool CreateBlank();

    // ---- Indirect-object table ----
    TPDFIndObj* FindObj(int32_t ObjNum, int32_t GenNum) const;
    TPDFIndObj* AddIndObj(TPDFObject* Obj, bool Rebuild);
    TPDFIndRef* NewObjRef(TPDFObject* AObj);
    TPDFIndRef* NewEmptyDictRef();
    int32_t CreateNewObject();
    int32_t NewStream(std::string_view D, std::string S);
    void ReserveIndObj(int32_t Count);
    void ReplaceObj(int32_t ObjNum, int32_t GenNum, TPDFObject* NewObject);
    int32_t GetObjCount() const { return static_cast<int32_t>(FIndObjList.size()); }
    int32_t ObjCount() const { return GetObjCount(); }
    TPDFIndObj* IndObj(int32_t Index) const { return FIndObjList[static_cast<size_t>(Index)].get(); }
    void Compact();
    void CheckObjects();
    void BuildIndObjList();
    void RebuildIndex();
    void IndObjLookup(TObject* Sender, int32_t ObjNum, int32_t GenNum, TPDFObject*& Obj);
    void NewIndObj(TObject* Sender, TPDFObject* Obj, int32_t& ObjNum, int32_t& GenNum);
    void DecryptObj(int32_t ObjNum, int32_t GenNum);
    void DeleteObj(int32_t ObjNum, int32_t GenNum);
    std::string GetObjectSource(int32_t ObjNum);
    void SetObjectSource(int32_t ObjNum, std::string_view NewObjectSource);
    bool GetObjectDecodeError(int32_t ObjNum);
    std::string GetRawSource(TPDFIndObj* IndObj);
    // The text of a compact object inside its object stream's decoded data
    // (a view, valid while the document lives); False when the slot is
    // missing or damaged.
    bool GetCompactSlot(TPDFIndObj* IndObj, std::string_view& Slot);
    // Where a raw scan of the source finds the header "ObjNum GenNum obj"
    // (the last one in the file); -1 when it finds none. The scan runs once,
    // when an object cannot be read where the cross-reference data puts it.
    int64_t RawObjectPosition(int32_t ObjNum, int32_t GenNum);
    // An object the cross-reference data does not list (a damaged table)
    // but whose header the raw scan finds: added to the object list.
    TPDFIndObj* RecoverUnlistedObj(int32_t ObjNum, int32_t GenNum);

    // ---- Catalog, pages and information ----
    TPDFDictionary* GetRootDict();
    TPDFDictionary* RootDict() { return GetRootDict(); }
    TPDFDictionary* GetPagesDict();
    TPDFDictionary* PagesDict() { return GetPagesDict(); }
    int32_t GetPageCount();
    int32_t PageCount() { return GetPageCount(); }
    TPDFDictionary* GetInfoDict();
    TPDFDictionary* InfoDict() { return GetInfoDict(); }
    std::string GetRawInfo(std::string_view Key);
    std::u16string GetInfo(std::string_view Key);
    void SetRawInfo(std::string_view Key, std::string_view Value, TPDFStorageMode Mode);
    void SetInfo(std::string_view Key, std::u16string_view Value, TPDFStorageMode Mode);
    void SetVersion(std::string Value);
    void SetOldFormat();

    // Pages in document order and page numbers from references.
    TPDFDictionary* FirstPage();
    TPDFDictionary* FirstPageFrom(TPDFDictionary* Start);
    TPDFDictionary* NextPage(TPDFDictionary* Start);
    // Each page once, in the order the tree lists them (the walk of
    // FirstPage and NextPage made once).
    void ForEachPageInOrder(const std::function<void(TPDFDictionary*)>& Fn);
    TPDFObject* GetPageInheritedValue(TPDFDictionary* Start, std::string_view Key);
    int32_t FindPage(TPDFIndRef* PageRef);
    int32_t GetPageFromRef(TPDFIndRef* Ref);

    // ---- Images (DocumentImages.cpp) ----
    // A new image named "VelmoPDFIm" + a unique id from an image file; nil
    // when the file is no image the engine builds.
    TPDFImageBase* NewImageFromStream(TStream& InStream, int32_t Options, int32_t Compress);
    // An EMF or placeable WMF file as a form XObject (GeneralOptions 0, or 2
    // with its bitmaps recompressed) or a bitmap (1); nil on failure.
    TPDFImageBase* NewEMFFromStream(TStream& InStream, int32_t FontOptions,
                                    int32_t GeneralOptions);
    TPDFImageBase* NewImageDirectFromString(const std::string& Source, int32_t Width,
                                            int32_t Height, int32_t BitsPerComponent,
                                            const std::u16string& ColorSpace,
                                            const std::u16string& Filter,
                                            const std::u16string& Decode, bool Interpolate);
    void AddImageFromStream(TPDFStream* ImageStream, int32_t ObjNum, int32_t GenNum,
                            bool FullConvert);
    int32_t FindImagesMode1(bool FullConvert);
    int32_t FindImagesMode2(bool FullConvert);
    int32_t ImageCount() const { return static_cast<int32_t>(FImages.size()); }
    TPDFImageBase* Image(int32_t Index) const;
    bool IsImage(const TObject* AImage) const;
    bool IsImageList(const TObject* ImageList) const;
    bool IsTextList(const TObject* TextList) const;
    bool ReleaseImage(const TObject* AImage);
    bool ReleaseImageList(const TObject* ImageList);
    bool ReleaseTextList(const TObject* TextList);

    // ---- Fonts (DocumentFonts.cpp) ----
    // New fonts named "VelmoPDFF" + a unique id; nil when the loader fails.
    TPDFFontBase* NewStdFont(TPDFStdFont StdFont);
    TPDFFontBase* NewTrueTypeFont(std::string_view FontName, bool Embed, bool Force,
                                  bool LoadKernPairs);
    TPDFFontBase* NewTrueTypeFontFromStream(TStream& Source);
    TPDFFontBase* NewType1Font(std::u16string_view FileName);
    TPDFFontBase* NewSubsettedFont(std::string_view FontName, int32_t CharSet,
                                   std::u16string_view SubsetChars);
    TPDFFontBase* NewSubsettedTrueTypeFont(std::u16string_view FontName,
                                           std::u16string_view SubsetChars, int32_t Options);
    TPDFFontBase* NewOpenTypeFont(TStream& Source);
    TPDFFontBase* NewCJKFont(int32_t CJKFontID);
    // A standard font named by its four-letter code for the form; an id
    // outside 0 … 13 gives Helvetica.
    TPDFIndRef* StandardFont(int32_t StandardFontID);
    TPDFFontBase* Font(int32_t Index) const;
    int32_t FindFonts();
    void ReplaceFonts(int32_t Options);
    bool HasFontResources(int32_t PageNumber);
    void AddDefaultHTMLFonts();
    void SetHTMLFonts();
    void SetHTMLFont(std::string_view FontSet, int32_t Index, TPDFFontBase* AFont);
    TPDFFontBase* GetHTMLFont(int32_t Index) const;
    bool SetHTMLOption(std::string_view OptionName, std::string_view OptionValue);
    int32_t FontCount() const { return static_cast<int32_t>(FFonts.size()); }
    bool IsFont(const TObject* Font) const;
    // True when a font of the list has an indirect reference to ObjNum GenNum.
    bool FontExists(int32_t ObjNum, int32_t GenNum) const;
    // The save's preparation: every font updates its subset.
    void UpdateFontSubsets();
    void SetNoEmbedFontList(const std::vector<std::string>& FontList);
    void ClearNoEmbedFontList() { FNoEmbedFontList.clear(); }

    // ---- Text styles, separation colours and shaders (DocumentStyles.cpp) ----
    // Index of the style named Style (case-sensitive); -1 when there is none.
    int32_t FindStyle(std::string_view Style) const;
    // Keeps the current settings of the page's content writer under the
    // name: a style of that name is overwritten where it stands, else one is
    // appended. Nothing happens without a page to read them from.
    void SaveStyle(std::string_view Style);
    // Gives the page's content writer the style's settings; False, changing
    // nothing, when there is no such style. A style kept while no font was
    // selected, or whose font the document no longer holds, leaves the
    // writer's font and size as they are.
    bool ApplyStyle(std::string_view Style);
    // False when there is no such style; later styles move down by one.
    bool RemoveStyle(std::string_view Style);
    // The separation colour of that colourant name into Color; False, with
    // Color's name left different from ColorName, when there is none.
    bool FindSeparation(std::string_view ColorName, TPDFSeparationColor& Color) const;
    // The shading pattern registered under that name; nil when none.
    TPDFShader* FindShader(std::string_view ShaderName) const;

    // ---- Colour spaces, shadings, tiling patterns and graphics states (ColorResources.cpp) ----
    // Each registry makes its object once per key and names it by a prefix
    // and a unique id; a second request for the same key reuses the first
    // object. The registries are emptied with the document's store.
    // A separation colour space over DeviceCMYK whose full tint is C M Y K
    // (/Separation /ColorName /DeviceCMYK with a type 2 function); False,
    // changing nothing, when the colourant name is registered already.
    bool AddSeparationColor(std::string_view ColorName, double C, double M, double Y, double K);
    // The colour-space name under Key of Dict (references followed): a
    // name's text, or for [/ICCBased stream] the stream's /Alternate name;
    // empty for anything else.
    std::string GetColorSpace(TPDFDictionary* Dict, std::string_view Key);
    // An axial shading pattern from the start colour at the start point to
    // the end colour at the end point (components as PDF takes them, 0 to
    // 1, not clamped), extended past both ends when Extend; nil when the
    // name is registered already.
    TPDFRGBAxialShader* NewRGBAxialShader(std::string_view ShaderName, double StartX,
                                          double StartY, double StartRed, double StartGreen,
                                          double StartBlue, double EndX, double EndY,
                                          double EndRed, double EndGreen, double EndBlue,
                                          bool Extend);
    bool HasShader(std::string_view ShaderName) const;
    // A coloured tiling pattern of the form XObject, one cell per /BBox.
    // Nil when the name is registered already; nil also when the XObject
    // has no usable /BBox or its dictionary cannot be copied, and then the
    // name stays registered without a pattern object.
    TPDFTilingPattern* NewTilingPattern(std::string_view TilingPatternName,
                                        TPDFStream* XObjectStream);
    bool HasTilingPattern(std::string_view TilingPatternName) const;
    // Nil when absent; an entry without a pattern object is returned too.
    TPDFTilingPattern* FindTilingPattern(std::string_view TilingPatternName) const;
    // The graphics state of that opacity (TransPer percent), blend mode or
    // overprint combination is entered in the current page's /ExtGState
    // resources and set by the page's content writer.
    void AddTransparency(int32_t TransPer);
    void AddBlendMode(TPDFBlendMode BlendMode);
    void AddOverprint(bool StrokingOverprint, bool OtherOverprint, int32_t OverprintMode);
    // A compressed stream of PostScript (/Subtype /PS) as a new object.
    TPDFIndRef* NewPostScriptXObject(std::string_view PS);
    // Empties the registries below; called when the store is cleared.
    void ClearColorResources();
    std::vector<std::unique_ptr<TPDFTilingPattern>> FTilingPatterns;
    std::vector<TPDFTransparencyGS> FTransparencyList;
    std::vector<TPDFBlendModeGS> FBlendModeList;
    std::vector<TPDFOverprintGS> FOverprintList;
    // Positions in the lists above and in FSeparationColors and FShaders by
    // key. The separation and shader indexes are rebuilt when their list
    // changed behind them.
    std::unordered_map<std::string, size_t> FSeparationIndex, FShaderIndex, FTilingPatternIndex,
        FOverprintIndex;
    std::unordered_map<int32_t, size_t> FTransparencyIndex;

    // ---- Tables (DocumentTables.cpp) ----
    // A new table of that many rows and columns, kept until the document is
    // freed; nil when a count is below 1, the cells would number more than
    // kMaxTableCells, no table factory is installed, or the table cannot be
    // made (memory included).
    TPDFTableBase* CreateTable(int32_t RowCount, int32_t ColumnCount);
    // Table when it is one of this document's tables, else nil.
    TPDFTableBase* FindTable(const TPDFTableBase* Table) const;
    // Has Table draw rows FirstRow to LastRow on the current page (see
    // TPDFTableBase::DrawTableRows); the height used, 0 for a nil table.
    double DrawTableRows(TPDFTableBase* Table, double Left, double Top, double Height,
                         int32_t FirstRow, int32_t LastRow);

    // ---- Name trees (NameTrees.cpp) ----
    // The dictionary under Key of the catalog's /Names (references followed
    // at both steps); nil when either is missing or no dictionary. Creates
    // nothing.
    TPDFDictionary* GetNamesSubtree(std::string_view Key);

    // ---- Embedded files (EmbeddedFiles.cpp) ----
    // Files are listed in the catalog's /Names /EmbeddedFiles name tree under
    // a title and addressed by a 1-based Index into its keys in leaf order.
    // An Index outside 1..EmbeddedFileCount makes getters answer empty, 0 or
    // nil and setters False or nothing.
    // Reads the whole file (at most kMaxEmbeddedFileSize bytes), then makes
    // its embedded-file stream (Flate-compressed; an empty file gives empty
    // data without a filter) and a filespec for it, and returns
    // a reference to the filespec. Nil, adding nothing, when the file
    // cannot be opened, read whole or its times read, or is too large.
    TPDFIndRef* MakeEmbeddedFileSpec(const std::u16string& FileName, std::string_view MIMEType);
    // Lists a filespec under Title (its bytes as given), making
    // /Names and /EmbeddedFiles where missing; False for a nil reference or
    // a title already present.
    bool AttachFile(std::string_view Title, TPDFIndRef* EmbeddedFile);
    int32_t EmbeddedFileCount();
    // True when Title (its bytes) is a key of the tree.
    bool HasEmbeddedFileTitle(std::string_view Title);
    // The reference stored under the Index-th title; nil when that value is
    // no reference.
    TPDFIndRef* GetEmbeddedFile(int32_t Index);
    // The Index-th file's embedded stream (nil when there is none) with its
    // file name (/UF as text, else /F from the ANSI code page), title and
    // description.
    TPDFStream* GetEmbeddedFileStream(int32_t Index, std::u16string& FileName,
                                      std::u16string& Title, std::u16string& Description);
    // Tags: 1 file name, 2 MIME type (/Subtype), 3 /Params /CreationDate,
    // 4 /Params /ModDate, 5 title, 7 description; others read empty.
    std::u16string GetEmbeddedFileStrProperty(int32_t Index, int32_t Tag);
    // Tags 5 and 6: /Params /Size; others 0.
    int64_t GetEmbeddedFileIntProperty(int32_t Index, int32_t Tag);
    // Tags 1, 5, 7: False when NewValue equals the current value, else the
    // setter below (tag 5: its result). Tags 2, 3, 4 replace an existing
    // /Subtype name or date string only. Other tags: False.
    bool SetEmbeddedFileStrProperty(int32_t Index, int32_t Tag, std::u16string_view NewValue);
    // /F takes the characters up to U+00FF as bytes, /UF the text string;
    // each only where present.
    void SetEmbeddedFileName(int32_t Index, std::u16string_view NewFileName);
    // Lists the file under the new title (a PDF text string) and drops the
    // old key. False, changing nothing, when another entry already has that
    // title (as bytes or as text) or the value is no reference.
    bool SetEmbeddedTitle(int32_t Index, std::u16string_view NewTitle);
    // Replaces a /Desc string, or adds one when there is no /Desc.
    void SetEmbeddedDescription(int32_t Index, std::u16string_view NewDescription);
    // The file's bytes, every filter undone; empty without a stream.
    std::string GetEmbeddedFileContentToString(int32_t Index);
    // Empties the file's stream and deletes its key; False when the Index-th
    // key is missing. The objects stay in the object table.
    bool RemoveEmbeddedFile(int32_t Index);
    // Largest file MakeEmbeddedFileSpec takes: what a stream decoder gives
    // back at most, so every embedded file can be read again.
    static constexpr int64_t kMaxEmbeddedFileSize = int64_t{1} << 30;

    // ---- Page labels (PageLabels.cpp) ----
    // Starts a labelling range at page Start (1-based), replacing one that
    // starts there: Style is the numbering (D, R, r, A, a; empty: the prefix
    // alone), Offset the number of the first page when above 0. A tree whose
    // root has /Kids is first flattened into the root's /Nums.
    void AddPageLabelEntry(int32_t Start, std::string_view Style, int32_t Offset,
                           std::u16string_view Prefix);
    void ClearPageLabels();
    // The label of page Page (1-based): the page number in decimal without
    // labels, empty before the first range. Numbers below 1, and numerals
    // that would be longer than 256 characters, are written in decimal.
    std::u16string GetPageLabel(int32_t Page);

    // ---- Document JavaScript (DocJavaScript.cpp) ----
    // New scripts are stored by FJavaScriptMode; a script that replaces
    // another keeps the stored kind (string or stream). A package whose
    // name-tree value is a direct action dictionary is treated like one
    // behind a reference.
    bool SetOpenActionJavaScript(std::u16string_view JavaScript);
    std::u16string GetOpenActionJavaScript();
    // ActionType is the key under the catalog's /AA (WC, WS, DS, WP, DP).
    bool DocJavaScriptAction(std::string_view ActionType, std::u16string_view JavaScript);
    std::u16string GetDocJavaScript(std::string_view ActionType);
    void AddGlobalJavaScript(std::u16string_view PackageName, std::u16string_view JavaScript);
    std::u16string GetGlobalJavaScript(std::u16string_view PackageName);
    int32_t GlobalJavaScriptCount();
    // 1-based, in the tree's leaf order; empty out of range.
    std::u16string GlobalJavaScriptPackageName(int32_t Index);
    // True when the package existed; every pair of that name is removed.
    bool RemoveGlobalJavaScript(std::u16string_view PackageName);
    // A new /JS value by FJavaScriptMode: a text string, or a reference to a
    // new text stream (Flate-compressed in smCompressedStream).
    TPDFObject* NewJavaScriptValue(std::u16string_view JavaScript);
    // Puts new text into an existing /JS value (followed), keeping its kind:
    // a string stays a string, a stream is compressed exactly in
    // smCompressedStream. False, changing nothing, for any other value.
    bool SetJavaScriptText(TPDFObject* JS, std::u16string_view JavaScript);
    // The text of a /JS value (followed): a string's text, a stream's
    // decoded text; empty for anything else.
    static std::u16string JavaScriptText(TPDFObject* JS);

    // ---- Destinations and actions (Destinations.cpp) ----
    // A new destination array [TargetPage fit...] by DestType (1 XYZ, 2 Fit,
    // 3 FitH, 4 FitV, 5 FitR, 6 FitB, 7 FitBH, 8 FitBV; any other: the page
    // alone); Zoom is a percentage written as Zoom/100. With CreateReference
    // the array also becomes a new indirect object. TargetPage is placed as
    // given (a page reference or a number).
    TPDFArray* CreateDestination(TPDFObject* TargetPage, int32_t Zoom, int32_t DestType,
                                 double Left, double Top, double Right, double Bottom,
                                 bool CreateReference);
    bool NewNamedDestination(std::string_view DestName, TPDFArray* Dest);
    TPDFObject* GetNamedDestination(std::string_view DestName);
    std::string GetDestName(TPDFArray* Dest);
    bool SetOpenActionDestination(int32_t Page, int32_t Zoom);
    bool SetOpenActionDestinationFull(int32_t Page, int32_t Zoom, int32_t DestType, double Left,
                                      double Top, double Right, double Bottom);
    TPDFArray* GetOpenActionDestination();
    bool SetOpenActionMenu(std::string_view MenuItem);
    bool RemoveOpenAction();
    bool SetPageActionMenu(std::string_view MenuItem);
    TPDFObject* GetOutlineDest(TPDFIndRef* OutlineRef);
    TPDFDictionary* GetOutlineAction(TPDFIndRef* OutlineRef);
    TPDFArray* GetAnnotDest(TPDFIndRef* AnnotRef);

    // ---- Outlines (Outlines.cpp) ----
    // A nil reference, or one naming no dictionary, makes each operation do
    // nothing and answer nil, empty, 0 or False.
    TPDFIndRef* NewOutline(TPDFIndRef* ParentRef, std::u16string_view Title, int32_t DestPage,
                           double DestPosition);
    TPDFIndRef* NewStaticOutline(TPDFIndRef* ParentRef, std::u16string_view Title);
    bool RemoveOutline(TPDFIndRef* OutlineRef);
    // False, changing nothing, when SiblingRef is OutlineRef or lies in its
    // subtree.
    bool MoveOutline(TPDFIndRef* OutlineRef, TPDFIndRef* SiblingRef, bool Before);
    TPDFIndRef* FirstOutline();
    TPDFIndRef* FirstChildOutline(TPDFIndRef* OutlineRef);
    TPDFIndRef* NextOutline(TPDFIndRef* OutlineRef);
    TPDFIndRef* PrevOutline(TPDFIndRef* OutlineRef);
    TPDFIndRef* ParentOutline(TPDFIndRef* OutlineRef);
    int32_t OutlineCount();
    // 1-based position in the pre-order walk; nil outside 1 … OutlineCount.
    TPDFIndRef* GetOutlineFromIndex(int32_t Index);
    std::u16string OutlineTitle(TPDFIndRef* OutlineRef);
    void SetOutlineTitle(TPDFIndRef* OutlineRef, std::u16string_view NewTitle);
    void SetOutlineColor(TPDFIndRef* OutlineRef, double Red, double Green, double Blue);
    double GetOutlineColor(TPDFIndRef* OutlineRef, int32_t ColorComponent);
    void SetOutlineStyle(TPDFIndRef* OutlineRef, bool Italic, bool Bold);
    bool OutlineIsBold(TPDFIndRef* OutlineRef);
    bool OutlineIsItalic(TPDFIndRef* OutlineRef);
    void OpenOutline(TPDFIndRef* OutlineRef);
    void CloseOutline(TPDFIndRef* OutlineRef);
    // Drops the cached pre-order list; every change of the tree calls it.
    void OutlineListChanged();
    // The catalog's /Outlines reference: a root typed /Outline is renamed
    // /Outlines; a root written directly in the catalog becomes an object of
    // its own with its items; a missing or foreign-typed root is replaced by
    // a new empty one.
    TPDFIndRef* GetOutlinesRoot();
    // Items of the pre-order walk by object and generation number, built on
    // first use after a change.
    std::vector<std::pair<int32_t, int32_t>> FOutlineList;
    bool FOutlineListBuilt = false;
    // One reference per item handed out, so an item keeps one identity; the
    // references are held by no container and live as long as the store.
    std::unordered_map<uint64_t, TPDFIndRef*> FOutlineRefs;
    TPDFIndRef* OutlineRefOf(int32_t ObjNum, int32_t GenNum);

    // ---- Page label ranges read once (PageLabels.cpp) ----
    // The ranges of the label tree as values, read on the first label asked
    // for and dropped by every label change, load and reset, so that the
    // labels of all pages cost one walk of the tree.
    struct TPageLabelRange {
        int64_t Start = 0;  // 0-based index of the range's first page
        bool Valid = false;  // the value is a label dictionary
        std::string Style;
        std::u16string Prefix;
        int64_t First = 1;  // /St
    };
    void PageLabelsChanged();
    std::vector<TPageLabelRange> FPageLabelRanges;
    bool FPageLabelRangesRead = false;
    bool FHasPageLabels = false;

    // ---- Outline targets (OutlineTargets.cpp) ----
    // The destination setters answer False, leaving the item unchanged, when
    // the page does not exist.
    bool SetOutlineDest(TPDFIndRef* OutlineRef, int32_t DestPage, double DestPosition,
                        int32_t Zoom);
    bool SetOutlineDestFull(TPDFIndRef* OutlineRef, int32_t DestPage, int32_t Zoom,
                            int32_t DestType, double Left, double Top, double Right,
                            double Bottom);
    void SetOutlineNamedDest(TPDFIndRef* OutlineRef, std::string_view DestName);
    void SetOutlineJS(TPDFIndRef* OutlineRef, std::u16string_view JavaScript);
    std::u16string GetOutlineJS(TPDFIndRef* OutlineRef);
    void SetOutlineWebLink(TPDFIndRef* OutlineRef, std::string_view Link);
    std::string GetOutlineWebLink(TPDFIndRef* OutlineRef);
    void SetOutlineOpenFile(TPDFIndRef* OutlineRef, std::string_view FileName);
    std::string GetOutlineOpenFile(TPDFIndRef* OutlineRef);
    void SetOutlineRemoteDestination(TPDFIndRef* OutlineRef, std::string_view FileName,
                                     int32_t OpenPage, int32_t Zoom, int32_t DestType,
                                     double Left, double Top, double Right, double Bottom,
                                     bool NewWindow);
    int32_t GetOutlinePage(TPDFIndRef* OutlineRef);
    void CloneOutlineAction(TPDFIndRef* OutlineRef);
    // Drops the item's destination or go-to action when it points at one of
    // the pages (object numbers of page references).
    void UnlinkOutlineFromPageList(TPDFIndRef* OutlineRef,
                                   const std::unordered_set<int32_t>& PageObjNums);

    // ---- Interactive form (FormHooks.cpp) ----
    // True when the document has a form object. The first call after the
    // form was last searched for looks up the catalog's /AcroForm (or the
    // mis-cased /Acroform, which is renamed) and, when it is a dictionary,
    // replaces the form object by one loaded from it; a form made earlier
    // stays when none is found.
    bool HasFormData();
    // Searches for the form again.
    bool ReloadFormData();
    void ResetForm();
    // Gives a catalog without a form dictionary of its own an empty one
    // (<< /Fields [] >> as a new object); the next HasFormData loads it.
    void NewAcroForm();
    // Drops /UR and /UR3 from the catalog's /Perms, and /Perms when that
    // leaves it empty; False when there is no /Perms dictionary.
    bool RemoveUsageRights();
    TPDFFormBase* AcroForm() const { return FAcroForm.get(); }

    // ---- Optional content (OptionalContent.cpp) ----
    // A nil or non-dictionary group makes setters answer False and getters
    // their empty value (visible and printable for the state getters).
    TPDFIndRef* NewOCG(std::u16string_view GroupName);
    int32_t OCGCount();
    // The 1-based Index-th element of /OCGs when it is a reference.
    TPDFIndRef* OCGRef(int32_t Index);
    std::u16string OCGName(TPDFIndRef* OCGRef);
    bool SetOCGName(TPDFIndRef* OCGRef, std::u16string_view NewName);
    bool DeleteOCG(TPDFIndRef* OCGRef);
    // Key "Print" reads the group's print usage; any other key the view
    // state of the default configuration and its auto states (which adds an
    // empty /AS to a configuration without one).
    bool GetOCGState(TPDFIndRef* OCGRef, std::string_view Key);
    bool GetOCGVisible(TPDFIndRef* OCGRef) { return GetOCGState(OCGRef, "View"); }
    bool GetOCGPrintable(TPDFIndRef* OCGRef) { return GetOCGState(OCGRef, "Print"); }
    bool SetOCGVisible(TPDFIndRef* OCGRef, bool Visible);
    // 1 printable, 2 no print setting of its own, anything else not printable.
    bool SetOCGPrintable(TPDFIndRef* OCGRef, int32_t Printable);
    bool SetOCGUsage(TPDFIndRef* OCGRef, std::string_view Key, std::string_view Value);
    bool RemoveOCGUsage(TPDFIndRef* OCGRef, std::string_view Key);
    bool SetOCGAutoState(TPDFIndRef* OCGRef, std::string_view Key, bool Include);
    // One entry per /OCGs element, in order.
    TVPLOCGStateList GetViewOCGList();
    TVPLOCGStateList GetPrintOCGList();
    // Configuration 1 is /D, 2 and up the elements of /Configs.
    int32_t GetOptionalContentConfigCount();
    TPDFDictionary* GetOptionalContentConfigDict(int32_t ConfigID);
    // 1 on, 2 off, 3 unchanged; 0 when the configuration does not exist.
    int32_t GetOptionalContentConfigState(int32_t ConfigID, TPDFIndRef* OCGRef);
    bool SetOptionalContentConfigState(int32_t ConfigID, TPDFIndRef* OCGRef, int32_t NewState);
    bool GetOptionalContentConfigLocked(int32_t ConfigID, TPDFIndRef* OCGRef);
    bool SetOptionalContentConfigLocked(int32_t ConfigID, TPDFIndRef* OCGRef, bool Locked);
    // Appends the items of an /Order array (nested arrays one level deeper;
    // arrays already being walked, and nesting past kMaxObjectDepth, are
    // skipped).
    void BuildOptionalContentConfigOrderArray(TPDFArray* Source, TPDFOCGConfigOrderItems& ItemList,
                                              int32_t Level);
    int32_t GetOptionalContentConfigOrderCount(int32_t ConfigID);
    int32_t GetOptionalContentConfigOrderItemType(int32_t ConfigID, int32_t ItemIndex);
    std::u16string GetOptionalContentConfigOrderItemLabel(int32_t ConfigID, int32_t ItemIndex);
    TPDFIndRef* GetOptionalContentConfigOrderItemOCG(int32_t ConfigID, int32_t ItemIndex);
    int32_t GetOptionalContentConfigOrderItemLevel(int32_t ConfigID, int32_t ItemIndex);

    // ---- Catalog settings (CatalogSettings.cpp) ----
    // The setters that answer False do so only when there is no catalog.
    bool SetPageMode(TPDFPageMode NewMode);
    // The catalog's own /PageMode name; pmUseNone for anything else.
    TPDFPageMode GetPageMode();
    bool SetPageLayout(TPDFPageLayout NewLayout);
    TPDFPageLayout GetPageLayout();
    // Key set to a Boolean, a name or a number in the catalog's viewer
    // preferences (written where they are, also behind a reference; a new
    // direct dictionary when there is none).
    bool SetBoolViewerPreferences(std::string_view Key, bool Value);
    bool SetNameViewerPreferences(std::string_view Key, std::string_view Value);
    bool SetNumberViewerPreferences(std::string_view Key, int32_t Value);
    TPDFObject* GetViewerPreferences(std::string_view Key);
    // A string's bytes or a stream's decoded data; empty for anything else.
    std::string GetRawCatalogInfo(std::string_view Key);
    std::u16string GetCatalogInfo(std::string_view Key);
    // Nothing on an encrypted document; an empty value deletes the entry.
    void SetRawCatalogInfo(std::string_view Key, std::string_view Value, TPDFStorageMode Mode);
    void SetCatalogInfo(std::string_view Key, std::u16string_view ValueW, TPDFStorageMode Mode);
    // "Key", for each key outside the standard list, in order; the catalog's
    // list keeps its last comma, the information list drops it.
    std::string GetCatalogKeys();
    std::string GetInfoKeys();
    void RemoveInfo(std::string_view Key);
    void SetMarkInfo(bool NewMarkInfo);
    bool IsTaggedPDF();
    // Item Part (0 or 1) of the file identifier: its bytes, or with Options
    // 1 upper-case hexadecimal; empty otherwise.
    std::string GetDocID(int32_t Part, int32_t Options);
    // Only a decimal unsigned integer is taken; False when the text is none.
    bool SetExtensionLevel(std::string_view ExtensionLevel);
    // Raises the version to MinVer ("d.d") when it is lower.
    void SetMinimumVersion(std::string_view MinVer);
    void SetBaseURL(std::string_view NewBaseURL);
    std::string GetBaseURL();
    void SetHeaderComments(std::string_view Source) { FHeaderComments.assign(Source); }
    // /Tabs of the current page; the setter answers 0 without a page or
    // when /Tabs is there but no name.
    std::string GetTabOrderMode();
    int32_t SetTabOrderMode(std::string_view Value);
    void SetUseUnsafeLayers(bool Value);
    // Defined in OutputIntents.cpp. One output intent embedding the built-in
    // sRGB profile replaces all others (the argument is not used).
    void AddOutputIntent(std::string_view ColorSpace);
    // The keys of every page's own resources, each once (compared without
    // case), each followed by CR LF.
    std::string GetResourceList();

    // ---- XMP metadata (DocumentXMP.cpp) ----
    std::string GetMetadata();
    void SetMetadata(std::string_view NewXMP);
    std::u16string GetXMPInformation(std::u16string_view Key, std::u16string_view Delimiter);
    // Only "dc:subject" is accepted.
    bool SetXMPInformation(std::u16string_view Key, std::u16string_view Value,
                           std::u16string_view Delimiter);
    // The XMP property that an Info entry mirrors gets the same value.
    void MirrorInfoToXMP(std::string_view Key, std::u16string_view Value);
    bool SetPDFAMode(int32_t NewMode);
    // The XMP object, made (from the catalog's packet) when missing.
    TKorbexPDFLibraryXMP* NeedXMP();
    // Called by the save before writing: /Metadata gets the current packet.
    void StoreXMP();


    // ---- Saving and appending ----
    bool SaveToStream(TStream& Stream, bool AppendMode);
    bool SaveToFile(const std::u16string& FileName);
    std::string SaveToString();
    bool AppendToFile(const std::u16string& FileName);
    std::string AppendToString(int32_t AppendMode, const std::string& InputString);
    bool Compress();
    void CompressPage(int32_t PageNumber);

    // ---- Page operations on the selected page and the whole tree ----
    bool RotatePage(int32_t PageRotation);
    int32_t PageRotation();
    void BalancePageTree();
    void FixPageResources();
    bool RemoveSharedLayers();

    // ---- Merge, page copy and page capture (MergeCopy.cpp, CapturePage.cpp) ----
    // Appends every page of Next (as one subtree under this document's page
    // tree root) with all of Next's objects, object N numbered N + the
    // highest number in use here; numbers Next leaves unused stay unused.
    // Next's form fields, calculation order and form fonts join this
    // document's form. Next itself is left as it was. False, changing
    // nothing, when either page tree root is no object of its own, this
    // root has no /Kids array, Next is this document, or the highest number
    // would pass kMaxObjectNumber.
    bool Merge(TPDFDocument* Next);
    // Appends copies of the source pages PageRanges names (within 1 ... the
    // source's page count; SortList and AllowDuplicates as for
    // ParsePageRangeList) after the last page, and deletes the page that
    // was last before (the caller's placeholder). Only the objects the
    // copied pages reach are copied; references to source pages that are
    // not copied become null. The source's copied pages get their inherited
    // boxes, rotation and resources written into them. False, changing
    // nothing, when the list names no page.
    bool CopyPagesFromDoc(TPDFDocument* SourceDoc, std::string_view PageRanges, bool SortList,
                          bool AllowDuplicates);
    // The selected page's content as a new form XObject cut to the box of
    // Options (1 CropBox, 2 BleedBox, 3 TrimBox, 4 ArtBox, else MediaBox);
    // the page keeps one empty content stream. Nil, leaving the page's
    // content where it is, when there is no page or the box is no array of
    // four numbers. The capture belongs to the document.
    TPDFCapturedPage* CapturePage(int32_t Options);
    bool HasCapturedPage(const TPDFCapturedPage* Capture) const;
    // The highest object number a saved file may use.
    static constexpr int32_t kMaxObjectNumber = 8388607;

    // ---- Diagnostics ----
    std::string IndObjects() const;
    std::u16string IndObjSummary();

    // ---- Temporary spooling file ----
    bool SetTempFileName(const std::u16string& FN);
    bool HasTempFile() const { return !FTempFileName.empty(); }
    std::u16string TempFileName() const { return FTempFileName; }
    void StoreData(int32_t ObjNum, std::string_view Data);
    std::string GetData(int32_t ObjNum);
    // Opens or closes the temporary file for the passes that spool objects.
    bool OpenTempFile();
    void CloseTempFile();

    // ---- Properties ----
    std::string_view Source() const { return FSource; }
    TPDFStructure* Structure() const { return FStructure.get(); }
    const TPDFDiagnostics& Diagnostics() const { return FDiagnostics; }
    const TPDFEngineServices* Services() const { return FServices; }
    TPDFDictionary* Trailer() const { return FTrailer; }
    TPDFPageTree* PageTree() const { return FPageTree.get(); }
    const std::string& Version() const { return FVersion; }
    bool Changed() const { return FChanged; }
    bool Linearized() const { return FLinearized; }
    bool Repaired() const { return FRepaired; }
    bool NoPagesDict() const { return FNoPagesDict; }
    int32_t MaxObjNum() const { return FMaxObjNum; }
    int32_t DecodeMode() const { return FDecodeMode; }
    void SetDecodeMode(int32_t Value) { FDecodeMode = Value; }
    int32_t PDFAMode() const { return FPDFAMode; }
    bool IsUserPassword() const { return FIsUserPassword; }
    bool IsOwnerPassword() const { return FIsOwnerPassword; }

    // ---- Standard security handler (SecurityHooks.cpp) ----
    // The handler holds the encryption state; the operations below answer
    // through it and keep the password flags of this class in step.
    TPDFSecurityHandler& Security();
    bool CheckUserPassword(const std::u16string& Password);
    bool CheckOwnerPassword(const std::u16string& Password);
    TPDFArray* GetID();
    bool CanDecrypt();
    bool HasUserPassword();
    bool HasOwnerPassword();
    int32_t EncryptionStrength();
    int32_t EncryptionAlgorithm();
    bool EncryptionAcroX();
    TPDFEncrypted GetEncrypted();
    TPDFEncrypted Encrypted() { return GetEncrypted(); }
    uint32_t PermissionsKey();
    bool Encrypt(const std::string& Owner, const std::string& User,
                 TPDFEncryptionStrength Strength, TPDFPermissions Perm,
                 TPDFExtraPermissions ExtraPerm);
    bool Decrypt();
    std::string EncryptionFingerprint();
    bool EncryptWithFingerprint(const std::string& Fingerprint);
    std::unique_ptr<TPDFSecurityHost> FSecurityHost;
    std::unique_ptr<TPDFSecurityHandler> FSecurity;

    // ---- Fields ----
    std::unordered_set<int32_t> XRefObjLoaded;  // numbers taken from cross-reference data
    std::unordered_set<int32_t> XRefFreed;      // numbers listed free and never in use
    // Numbers a newer revision lists as free: entries of older revisions
    // for them are not used (the object was deleted). The frees of the
    // revision being read wait in XRefRevisionFrees until it ends, so a
    // hybrid file's classic entries do not hide its stream's entries.
    std::unordered_set<int32_t> XRefDeleted;
    std::vector<int32_t> XRefRevisionFrees;
    bool FSaving = false;  // no object joins the list while a save walks it
    std::vector<TPDFXRefEntry> XRefTable;
    int32_t XRefTableIndex = 0;
    int32_t IndexCount = 0;
    std::vector<std::string> HTMLEquivalentTags;
    int64_t FLastDataPos = 0;
    int64_t FXRefPos = -1;
    // Where the bytes after the end mark of the cross-reference data read
    // begin in the source; -1 when none was read.
    int64_t FXRefEnd = -1;
    std::vector<int64_t> XRefPosList;
    std::vector<std::unique_ptr<TPDFObjectStream>> FObjectStreams;
    std::vector<std::string> FNoEmbedFontList;
    std::vector<TObject*> FIncludedFonts;  // not owned
    bool FChanged = false;
    bool FUserModDate = false;
    std::string FVersion;
    // The loaded file's bytes, read in place: all of FSourceBytes, or its
    // part from the header on when a load had to drop leading bytes.
    std::shared_ptr<const std::string> FSourceBytes;
    std::string_view FSource;
    std::unique_ptr<TPDFStructure> FStructure;
    const TPDFEngineServices* FServices = nullptr;
    std::vector<std::unique_ptr<TPDFIndObj>> FIndObjList;
    std::vector<int32_t> FIndObjIndex;  // object numbers, ascending
    std::vector<int32_t> FIndObjKey;    // list index of each FIndObjIndex entry
    // Objects the raw scan recovered since the index was last sorted.
    std::unordered_map<int32_t, int32_t> FRecoveredKey;
    TPDFDictionary* FTrailer = nullptr;
    std::unique_ptr<TPDFPageTree> FPageTree;
    TPDFOwnedList FImages, FImageLists, FTextLists, FFonts;
    std::u16string FPassword;
    bool FIsUserPassword = false;
    bool FIsOwnerPassword = false;
    bool FOwnerPasswordBlank = false;
    bool FUserPasswordBlank = false;
    bool FLinearized = false;
    bool FHasDefaultHTMLFonts = false;
    std::array<TPDFFontBase*, 4> HTMLFont{};  // slots 1 … 4 at 0 … 3; not owned
    std::unique_ptr<TPDFFormBase> FAcroForm;    // nil: no form
    double FScale = 1.0;
    int32_t FOrigin = 0;
    int32_t FCompressImages = 0, FCompressFonts = 0, FUseExistingFonts = 0;
    // Render settings handed to images rasterised through the renderer
    // (image Options -1).
    TGDIPlusSettings ImageGDIPlusSettings;
    std::u16string FTempFileName;
    std::FILE* FMainFS = nullptr;
    TPDFStorageMode FJavaScriptMode = smString;
    bool FUseUnsafeLayers = false;
    bool FNoPagesDict = false;
    int32_t FMaxObjNum = 0;
    std::string FHeaderComments;
    bool FormSearched = false;
    std::vector<TObject*> FLastImageFontList;  // not owned
    int32_t FPDFAMode = 0;
    bool FPDFAModePossible = true;
    int32_t FDecodeMode = 2;
    TPDFOwnedList CapturedPages;
    // Named text styles, in the order they were made.
    std::vector<TPDFStyle> FStyles;
    // Tables made for this document, in the order they were made, and the
    // same tables for look-ups by address.
    std::vector<std::unique_ptr<TPDFTableBase>> FTables;
    std::unordered_set<const TPDFTableBase*> FTableIndex;
    // Separation colours and shading patterns made for this document.
    std::vector<TPDFSeparationColor> FSeparationColors;
    std::vector<std::unique_ptr<TPDFShader>> FShaders;
    std::unique_ptr<TKorbexPDFLibraryXMP> XMP;  // nil until first needed
    // Set when the file's own structure was mended: saving then writes the
    // file anew rather than appending to it. Each mend is also recorded in
    // FDiagnostics.
    bool FRepaired = false;
    // What was mended or passed over since the last load began: repairs,
    // objects that could not be read, content a page could not draw.
    TPDFDiagnostics FDiagnostics;
    // Records a mend of the file's structure and sets FRepaired.
    void NoteRepair(std::string Text, TVPLErrorKind Code = ekDamagedData, int32_t ObjNum = 0,
                    int64_t Offset = -1) {
        FRepaired = true;
        FDiagnostics.Add(Code, std::move(Text), ObjNum, Offset);
    }
    TVelmoPDFProgressEvent FOnProgress;
    std::u16string BreakString = u"\r\n";
    // The form's XFA field names, one per item, as the library interface
    // first listed them; empty until then.
    std::vector<std::string> XFAFormFields;
    std::u16string SourceFileName;
    uint64_t SourceFileSize = 0;
    TVPLExtractionOptions TextExtractOptions;
    // The source was read after dropping bytes before its header, so file
    // offsets and source offsets differ.
    bool FSourceShifted = false;

    // Nesting of object parses that reach other objects (lengths, object
    // streams); deeper chains parse as null.
    int32_t FDecodeDepth = 0;
    static constexpr int32_t MaxDecodeDepth = 64;
    // Rows taken from cross-reference data at most.
    static constexpr int32_t kMaxXRefRows = int32_t{1} << 23;

private:
    // Fonts an image conversion made pass to the document's own list, and
    // become the list the next image may reuse.
    void AdoptImageFonts();
    // Takes the fonts a picture's conversion made and drew nothing with out
    // of FIncludedFonts and frees them, with the objects they wrote (those
    // numbered above HighestBefore, the highest number before the
    // conversion): a font no text uses is not written.
    void DropUnusedImageFonts(TPDFImageBase& Image, int32_t HighestBefore);
    // Loading steps. LoadSource takes the bytes every load reads in place
    // and the size the file is reported to have.
    TVPLLoadResult LoadSource(std::shared_ptr<const std::string> Source, uint64_t FileSize,
                              const std::u16string& Password);
    TVPLLoadResult LoadSequence(const std::u16string& Password);
    TVPLLoadResult LoadDocument(const std::u16string& Password);
    bool CheckHeader();
    bool ReadCrossReference();
    void Repair();
    // A table that read but ends before the file does: when objects written
    // after the end mark it was found from redefine objects it lists, or the
    // page tree names objects it lacks or holds fewer pages than its /Count,
    // the objects a scan finds join the table (those written later replace
    // the table's) and saving writes the file anew. True when they joined.
    bool JoinObjectsPastTable();
    // Whether the catalog's page tree, walked through the table's objects
    // alone, names an object the table lacks or holds fewer pages than the
    // root's /Count.
    bool PageTreeLeavesTable();
    // Rows for the objects of the object streams among the plain rows Rows
    // of XRefTable (objects the scan found): a number without a row gets
    // one, and a number with one the stream's row where Replace holds.
    void IndexScannedObjectStreams(const std::vector<size_t>& Rows,
                                   std::unordered_map<int32_t, size_t>& RowOf,
                                   const std::function<bool(int32_t Num)>& Replace);
    // A file without a trailer keyword: its last cross-reference stream's
    // dictionary becomes the trailer.
    void AdoptXRefStreamTrailer();
    // A stream dictionary that describes an object stream.
    static bool IsObjectStreamDict(TPDFDictionary* D);
    // Object headers of the raw scan: (number, generation) to position.
    void SetRawIndex(const class TVPLRawAnalyser& Analyser);
    // The page tree root of a damaged file: the catalog named by the
    // trailer, else one found among the objects; an empty tree stands in
    // when the file has none.
    TPDFDictionary* FindPageTreeRoot();
    TPDFDictionary* PagesOfCatalog(TPDFDictionary* Catalog);
    // A pages node among the objects: the last one without /Parent, else
    // the last one; nil when none.
    TPDFDictionary* FindPagesNode();
    void XRefItem(int32_t O, int64_t N, int32_t G, char T);
    void XRefTrailer(const std::string& Trailer);
    void XRefRead(int64_t Pos);
    void AddXRefRow(const TPDFXRefEntry& Row);
    void NewPageTree(TPDFDictionary* APages, bool DeferFirstLayer = false);
    void CheckLinearized();
    // Encrypted files: tries the empty and the given password; True when the
    // given one opens the document. Provided by the security handler.
    bool OpenEncrypted(const std::u16string& Password);
    // Saving: an update may be appended only when the loaded offsets still
    // describe the file; encryption of the objects written.
    bool OffsetsMatchSource() const;
    bool SaveEncrypts();
    int32_t EncryptDictObjNum();

    // A new indirect object numbered ObjNum, which lies above every number
    // in use: appended to the list and the sorted index in constant time.
    TPDFIndObj* AppendIndObjAt(int32_t ObjNum, TPDFObject* Obj);
    int32_t FHighestObjNum = 0;  // highest number in the object list
    std::unique_ptr<std::unordered_map<uint64_t, int64_t>> FRawIndex;
    int32_t FRawMaxObjNum = -1;  // highest usable header number; -1 before the scan
    // The highest object number written in the source (one scan, cached).
    int32_t RawMaxObjNum();
    // Numbers that references in the source name, up to a reach past its
    // highest object (one scan, cached): a new object given a number a
    // dangling reference names would become what that reference meant.
    const std::vector<bool>& NamedObjNums();
    std::vector<bool> FNamedObjNums;
    bool FNamedScanned = false;
    // The highest number a reference of the source names, within reach.
    int32_t HighestNamedObjNum();
};

}  // namespace velmo
