// The document of the direct-access mode: every object comes on demand
// through the reader, and every object the document creates or changes goes
// into a table of changed objects, written later as an incremental update.
// It covers the objects, the catalog, the information dictionary and the
// page tree (SmartDocument.cpp), the page operations, boxes and content
// streams (SmartPages.cpp) and the operations across the whole file
// (SmartWholeFile.cpp), capture and drawing (SmartCapture.cpp), form
// fields, outlines and usage rights (SmartForms.cpp); text, images and
// rendering (SmartRender.cpp) read a page through the renderer without
// building a page tree.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/NumberLists.h"
#include "core/Rectangle.h"
#include "document/CatalogSettings.h"
#include "document/ExtractionOptions.h"
#include "document/OptionalContent.h"

namespace velmo {

struct TPDFEngineServices;
struct HDC__;

class TPDFStructure;
class TPDFObject;
class TPDFDictionary;
class TPDFArray;
class TPDFIndRef;
class TPDFStream;
class TPDFFormBase;
class TPDFFontCollection;
class TPDFImageList;
class TPDFTextListBase;
class TPDFTextFunnelBase;
class TPDFFontCollection;
class TPDFRenderer;
class TVPLPrinter;
class TBitmap;
class TVelmoPDFStringList;
class TStream;
class TSmartPDFReader;
enum TSmartRewrite : uint8_t;
class TSmartPDFInfo;
class TSmartPDFWriter;
struct TGDIPlusSettings;

// The catalog's page modes and layouts, as the in-memory document names them.
using TPDFDAPageMode = TPDFPageMode;
using TPDFDAPageLayout = TPDFPageLayout;

// Size and rotation of one page, in points and degrees.
struct TPDFPageInfo {
    double Width = 0;
    double Height = 0;
    double Rotate = 0;
};
using TPDFPageInfoList = std::vector<TPDFPageInfo>;

class TSmartPDFDocument {
public:
    // Reads the catalog and the form. The owner sets SmartInfo right after
    // construction, before any other call. The reader is not owned and must
    // outlive the document. Services (not owned, nil: the base classes
    // serve) gives the form, the page text without rendering and the image
    // codecs; it must outlive the document too.
    TSmartPDFDocument(TSmartPDFReader& Reader, const TPDFEngineServices* Services);
    ~TSmartPDFDocument();
    TSmartPDFDocument(const TSmartPDFDocument&) = delete;
    TSmartPDFDocument& operator=(const TSmartPDFDocument&) = delete;

    // ---- Objects and the changed-object table ----
    // The changed version when the number is in the table (with Structure:
    // a copy parsed into it, unless it is a stream); otherwise the reader's
    // parse into Structure, or its cached object when Structure is nil.
    TPDFObject* GetObject(int32_t ObjectNumber, TPDFStructure* Structure);
    int32_t GetGenNum(int32_t ObjectNumber) const;
    // The larger of the highest number the file uses (free numbers at the
    // top of its table not counted) and the highest number changed.
    int32_t ObjectCount() const;
    // The numbers up to ObjectCount() that a walk over every object visits,
    // ascending: those of the reader's walk and of the objects changed or
    // added. 0 after the last; NextNumber(0) is the first.
    int32_t NextNumber(int32_t Num);
    int32_t LSObjectCount() const;
    std::string Status() const;
    // Obj becomes the new version of object ObjNum (replacing an earlier
    // entry of that number, else appended). Numbers outside 1 to the row
    // limit of a cross-reference table are refused.
    void UpdateObject(int32_t ObjNum, TPDFObject* Obj);
    // The number AddNewObject gives next: the first after ObjectCount that
    // no reference in the file names.
    int32_t NewObjectNumber();
    // Obj as a new object numbered NewObjectNumber(), generation 0; a new
    // reference to it. Nil when the numbers are exhausted.
    TPDFIndRef* AddNewObject(TPDFObject* Obj);
    // Whether the number is in the table; its entry (nil when not).
    bool IsChanged(int32_t ObjNum) const;
    TPDFObject* ChangedObject(int32_t ObjNum) const;
    int32_t ChangedCount() const { return static_cast<int32_t>(FNewObjNums.size()); }
    // What a rewrite of the whole file does with number ObjNum, read as
    // Parsed through GetObject: the reader's rule (TSmartPDFReader::
    // RewriteOf), except that a changed object is never lost, and that the
    // encryption dictionary PartialDecrypt took out of use is left out.
    TSmartRewrite RewriteOf(int32_t ObjNum, const TPDFObject* Parsed);
    // The reader's cached object, changes ignored.
    TPDFObject* FindObject(TPDFIndRef* Ref);
    // GetObject(Ref's number, nil): changes seen. While a text, image or
    // render call runs, parsed once into the call's scratch store instead.
    TPDFObject* DirectFindObject(TPDFIndRef* Ref);
    // The reader's parse into the scratch structure of the render or
    // extraction in progress; nil outside one.
    TPDFObject* FindTempObject(TPDFIndRef* Ref);
    // Writes every changed object, in the order first changed, with the
    // reader's generation for an object the file has and 0 for a new one;
    // returns the newest trailer with /Size and /Prev set for the update.
    TPDFDictionary* WriteNewObjects(TSmartPDFWriter& Writer);

    // ---- Catalog and information ----
    bool HasCatalogEntry(std::string_view EntryName) const;
    // The information entry as text; in an encrypted file deciphered on the
    // way and left stored as it was.
    std::u16string GetInformation(std::string_view Key);
    bool SetInformation(std::string_view Key, std::u16string_view NewValue);
    bool SetPageMode(TPDFDAPageMode NewMode);
    bool SetPageLayout(TPDFDAPageLayout NewLayout);
    // The groups of optional content and whether the default view shows
    // them, read once, as the in-memory document lists them. The list's
    // references are the document's own and live as long as it does.
    TVPLOCGStateList GetViewOCGList() const;

    // ---- Page tree ----
    int32_t PageCount();
    // Sets the /Count of every Pages node to the pages found below it
    // (recording the nodes it changes) and returns the pages found: a file
    // written afterwards lists, wherever it counts, the pages it holds.
    int32_t RepairPageTree();
    // The numbers of the page tree's own objects (its root, its nodes and
    // their /Kids arrays, its pages) that the file holds but that cannot be
    // read, as the last walk of the tree met them, ascending. The walk
    // passes over them, so the pages they hold are in no count: a copy that
    // wrote them as null would lose those pages without a word.
    const std::vector<int32_t>& LostTreeObjects() const { return FLostTreeObjects; }
    // The root's /Kids; its holder is recorded as changed.
    TPDFArray* PageKids();
    TPDFIndRef* FindPage(int32_t Page);
    TPDFIndRef* GetNextPageRef(int32_t Page, TPDFIndRef* PrevRef);
    TPDFIndRef* LocatePage(int32_t Page);
    TPDFDictionary* GetPageDict(int32_t Page);
    TPDFDictionary* GetRefDict(TPDFIndRef* Ref);
    bool IsPage(TPDFIndRef* Ref);
    void GetPageInfo(TPDFPageInfoList& PageInfoList);
    double GetPageWidth(TPDFIndRef* PageRef);
    double GetPageHeight(TPDFIndRef* PageRef);
    int32_t GetPageRotation(TPDFIndRef* PageRef);
    // Key of Dict or of its nearest ancestor, as stored; the ancestors
    // climbed to are recorded as changed.
    TPDFObject* GetInheritedValue(TPDFDictionary* Dict, std::string_view Key);
    // The same climb, nothing recorded.
    TPDFObject* ReadInheritedValue(TPDFDictionary* Dict, std::string_view Key);
    // Name of the page or of its nearest ancestor, a reference resolved.
    TPDFObject* GetPageInheritedValue(TPDFIndRef* PageRef, std::string_view Name);

    // ---- Page operations, boxes and content streams (SmartPages.cpp) ----
    TPDFIndRef* NewPage();
    void NewPages(int32_t PageCount);
    void AddPages(int32_t ObjNum, int32_t GenNum, int32_t Count);
    void SetPagesParent(int32_t ObjNum, int32_t GenNum);
    // False, with nothing changed, when the page is not among its parent's
    // kids.
    bool HidePage(TPDFIndRef* PageRef);
    void AdjustPageCount(TPDFIndRef* PageNodeRef, int32_t Change);
    bool MovePage(TPDFIndRef* PageRef, TPDFIndRef* TargetPageRef, bool Before);
    void SetPageSize(TPDFIndRef* Page, double PntWidth, double PntHeight);
    bool SetPageRotation(TPDFIndRef* PageRef, int32_t Angle, int32_t Options);
    // BoxIndex: 1 MediaBox, 2 CropBox, 3 BleedBox, 4 TrimBox, 5 ArtBox.
    void SetPageBox(TPDFIndRef* Page, int32_t BoxIndex, double X1, double Y1, double X2, double Y2);
    bool HasPageBox(TPDFIndRef* Page, int32_t BoxIndex);
    double GetPageBox(TPDFIndRef* Page, int32_t BoxIndex, TPDFDimension Dimension);
    int32_t GetAnnotationCount(TPDFIndRef* PageRef);
    void FixPages();
    int32_t ContentStreamCount(TPDFIndRef* PageRef);
    int32_t NewLayer(TPDFIndRef* PageRef);
    bool MoveLayer(TPDFIndRef* PageRef, int32_t FromLayer, int32_t ToLayer);
    bool SetContentStream(TPDFIndRef* PageRef, int32_t Index, std::string_view Source);
    void ClearContents(TPDFIndRef* PageRef);
    // Structure nil: a scratch store that ends with the call.
    std::string GetPageContents(TPDFIndRef* PageRef, TPDFStructure* Structure);
    std::string GetEncodedPageContents(TPDFIndRef* PageRef, TPDFStructure* Structure);
    std::string GetPageDXPageHash1(TPDFIndRef* PageRef);

    // ---- Whole-file operations (SmartWholeFile.cpp) ----
    void ExtractObjects(const std::vector<int32_t>& PageList, bool IgnoreOutlines);
    int32_t ExtractObjectCount() const;
    // ExtractIndex 1-based.
    int32_t GetExtractObjectNumber(int32_t ExtractIndex) const;
    int32_t GetEncryptionDictObjNum();
    bool EmbedFileStreams(const std::u16string& RootPath);
    bool SearchForFilter(std::string_view FilterName, bool StopOnFirst);
    void PartialDecrypt();
    void SetFileID();
    TPDFDictionary* GetPageResources(TPDFIndRef* PageRef);
    // List and Searched hold references as written ("n g R").
    void GetReferencedObjects(TPDFDictionary* Resources, TVelmoPDFStringList& List,
                              TVelmoPDFStringList& Searched);
    void GetReferencedObjects(TPDFIndRef* Ref, TVelmoPDFStringList& List,
                              TVelmoPDFStringList& Searched);

    // ---- Capture and drawing ----
    TPDFIndRef* CapturePage(TPDFIndRef* PageRef, int32_t Options);
    void DrawCapturedPage(TPDFIndRef* DestPage, TPDFIndRef* XObjectRef, double PntLeft,
                          double PntBottom, double PntWidth, double PntHeight);
    void DrawRotatedCapturedPage(TPDFIndRef* DestPage, TPDFIndRef* XObjectRef, double PntLeft,
                                 double PntBottom, double PntWidth, double PntHeight, double Angle);
    // The page's own /XObject resource name for the XObject, entered as
    // "VelmoPDFCap" plus the next free number when the page has none yet
    // (a page that inherits its resources first gets its own copy of
    // them); empty when the page does not resolve.
    std::string UseXObject(TPDFIndRef* XObjectRef, TPDFIndRef* PageRef);
    // The XObject's /BBox when it is an array, else nil.
    TPDFArray* XObjectBBox(TPDFIndRef* XObjectRef);

    // ---- Form fields ----
    // Offset: the number added to each object number of a file appended
    // after this one's objects.
    bool HasFields() const;
    // A form dictionary of its own number when the catalog has none.
    void AddAcroForm();
    // The form's /Fields and /CO arrays, an empty one added when the key is
    // missing; nil without a form or when the value is no array.
    TPDFArray* GetFieldsArray();
    TPDFArray* GetCOArray();
    // Appends the references of SourceFields and SourceCO, shifted by
    // Offset, to this form's arrays; the form, and an array that is an
    // object of its own, are recorded.
    void AddFields(TPDFArray* SourceFields, TPDFArray* SourceCO, int32_t Offset,
                   bool NeedAppearances);
    // The form's /DR /Font dictionary, nil when absent.
    TPDFDictionary* AcroFormFonts();
    // Adds each font reference of FontDictionary, shifted by Offset, under
    // its name unless this form already has that name; the object that
    // holds the change is recorded.
    void AddFieldFonts(TPDFDictionary* FontDictionary, int32_t Offset);
    bool FormNeedAppearances();
    // The full name: the parents' names and the field's own /T, joined by
    // dots (a field without /T adds an empty part). The look-ups of
    // fields by name and the list of signatures use it too.
    std::u16string GetFieldName(TPDFIndRef* FieldRef);
    // The field's inherited /V as text when it is a string.
    std::u16string GetFieldValue(TPDFIndRef* FieldRef);

    // ---- Outlines ----
    bool HasOutline();
    TPDFIndRef* GetOutlineRef();
    TPDFDictionary* GetOutlineDict();
    TPDFIndRef* GetNamedOutlineRef(std::string_view Key);
    TPDFDictionary* GetNamedOutlineDict(std::string_view Key);
    // The catalog's /Outlines becomes OutlineRef shifted by Offset.
    void SetOutline(TPDFIndRef* OutlineRef, int32_t Offset);
    // The root's /First and each /Next after it, as new references owned
    // by the document; a repeated item ends the chain.
    void GetTopLevelOutlines(std::vector<TPDFIndRef*>& List);
    // Each item of List with a /Parent reference gets that parent.
    void SetOutlineParent(const std::vector<TPDFIndRef*>& List, int32_t NewParentObjNum,
                          int32_t NewParentGenNum);
    // Links the top-level items of Source, a file appended with Offset,
    // after this document's own. Both need an outline root.
    void AppendOutline(TSmartPDFDocument& Source, int32_t Offset);

    // ---- Usage rights ----
    // Deletes /UR and /UR3 from the catalog's /Perms; false without one.
    bool RemoveUsageRights();

    // ---- Text ----
    std::u16string ExtractPageText(TPDFIndRef* PageRef, int32_t Options,
                                   const TVPLExtractionOptions& ExtractOptions);
    // Options 3 and 4 only: a list for the caller; nil when none is made.
    std::unique_ptr<TPDFTextListBase> GetPageTextList(TPDFIndRef* PageRef, int32_t Options,
                                                      const TVPLExtractionOptions& ExtractOptions);
    // Feeds the page's text into the caller's funnel (not owned), which
    // keeps its own options and page size.
    void ExtractPageTextToFunnel(TPDFIndRef* PageRef, TPDFTextFunnelBase* Funnel);

    // ---- Images ----
    // Owned by the document until released.
    TPDFImageList* GetPageImages(TPDFIndRef* PageRef);
    bool HasImageList(const TPDFImageList* ImageList) const;
    bool ReleaseImageList(TPDFImageList* ImageList);
    int32_t GetImageListCount(TPDFImageList* ImageList);
    std::string GetImageData(TPDFImageList* ImageList, int32_t ImageIndex);
    int32_t GetImageIntProperty(TPDFImageList* ImageList, int32_t ImageIndex, int32_t PropertyID);
    double GetImageDblProperty(TPDFImageList* ImageList, int32_t ImageIndex, int32_t PropertyID);
    // A scanned page's only image without decoding it: a CCITT image as a
    // TIFF file of its stored data (its size in ImageWidth and
    // ImageHeight), "Flate" for a Flate image, else empty.
    std::string FastGetPageImageData(TPDFIndRef* PageRef, int32_t& ImageWidth,
                                     int32_t& ImageHeight);

    // ---- Rendering ----
    void RenderPageToStream(TPDFIndRef* PageRef, int32_t Options, double DPI, int32_t JPEGQuality,
                            const TGDIPlusSettings* GDIPlusSettings, TStream& Target,
                            std::string& RenderError, const TVPLOCGStateList& OCGStateList);
    std::string RenderPageToString(TPDFIndRef* PageRef, int32_t Options, double DPI,
                                   int32_t JPEGQuality, const TGDIPlusSettings* GDIPlusSettings,
                                   std::string& RenderError, const TVPLOCGStateList& OCGStateList);
    void RenderPageToKPLRStream(TPDFIndRef* PageRef, int32_t Options, double DPI,
                                int32_t JPEGQuality, const std::u16string& KPLRFileName,
                                TStream& Target, std::string& RenderError,
                                const TVPLOCGStateList& OCGStateList);
    void RenderPageToDC(TPDFIndRef* PageRef, double DPI, int32_t JPEGQuality,
                        const TGDIPlusSettings* GDIPlusSettings, HDC__* TargetDC,
                        std::string& RenderError, int32_t RenderCropType, int32_t OffsetX,
                        int32_t OffsetY, bool ErasePage, const TVPLOCGStateList& OCGStateList);
    void RenderPageToCairoDC(TPDFIndRef* PageRef, double DPI, int32_t JPEGQuality,
                             const std::u16string& CairoFileName, HDC__* TargetDC,
                             std::string& RenderError, int32_t RenderCropType, int32_t OffsetX,
                             int32_t OffsetY, bool ErasePage, const TVPLOCGStateList& OCGStateList);
    void RenderPageToKPLRDC(TPDFIndRef* PageRef, double DPI, int32_t JPEGQuality,
                            const std::u16string& KPLRFileName, HDC__* TargetDC,
                            std::string& RenderError, int32_t RenderCropType, int32_t OffsetX,
                            int32_t OffsetY, bool ErasePage, const TVPLOCGStateList& OCGStateList);
    // Pages StartPage to EndPage (those the document has) on the caller's
    // print job, at the printer's resolution. Options: low four bits 1 fit
    // to paper, 2 shrink large pages; bit 16 turns and centres.
    void RenderPageToPrinter(TVPLPrinter* VPLPrinter, int32_t StartPage, int32_t EndPage,
                             int32_t Options, const TGDIPlusSettings* GDIPlusSettings);
    // The area whose top-left corner is (Left, Top) in points, y up, into
    // BM. The page's /CropBox is that area only while the render runs.
    void RenderPageAreaToBitmap(TPDFIndRef* PageRef, double Left, double Top, double Width,
                                double Height, double DPI, TBitmap& BM,
                                const TGDIPlusSettings* GDIPlusSettings, std::string& RenderError,
                                const TVPLOCGStateList& OCGStateList);
    // The renderer's stream handlers in an encrypted file: a stream read
    // for its content is deciphered with its object's key just before use
    // and enciphered again right after (objects in object streams are
    // plain already).
    void RendererDecrypt(TPDFStream* Source, TPDFIndRef* Ref);
    void RendererEncrypt(TPDFStream* Source, TPDFIndRef* Ref);

    // ---- Signature fields (SmartSignFields.cpp) ----
    // A new field object listed in the form's /Fields (a form dictionary of
    // its own number is made when the catalog has none), named FieldName;
    // nil when /Fields is not an array or no number is left.
    TPDFIndRef* AddNewField(const std::u16string& FieldName);
    // A signature field with its widget on the page; its object number, 0
    // when none could be made.
    int32_t AddSignatureField(const std::u16string& FieldName, TPDFIndRef* PageRef);
    // Appends FieldRef to the page's /Annots.
    void LinkFieldToPage(TPDFIndRef* PageRef, TPDFIndRef* FieldRef);
    // The first top-level field with that full name (GetFieldName); nil
    // when none.
    TPDFIndRef* FindFieldRef(const std::u16string& FieldName);
    bool HasSignatureField(const std::u16string& FieldName);
    // 0 when there is no such field (or, for the value, no value object).
    int32_t GetSignatureObjectNumber(const std::u16string& FieldName);
    int32_t GetSignatureValueObjectNumber(const std::u16string& FieldName);
    // Clears List, then adds the full name (UTF-8) of every top-level
    // signature field, with a reference to it as the item's object (owned
    // by the document).
    void GetSignatures(TVelmoPDFStringList& List);
    // From the field's signature value dictionary: 0 /Contents, 1 /Cert (raw
    // bytes), 2 /Filter, 3 /SubFilter (names without the slash), 11 to 14
    // the /ByteRange numbers in decimal; empty otherwise.
    std::string GetSignatureValue(TPDFIndRef* FieldRef, int32_t ValueKey);
    // /Rect [Left, Top - Height, Left + Width, Top].
    void SetSignatureBounds(const std::u16string& FieldName, double Left, double Top, double Width,
                            double Height);
    // The form's /SigFlags; nothing without a form dictionary.
    void SetSignatureFlags(int32_t NewFlags);
    // NewDict, the written text of a dictionary, becomes a new object and
    // the field's /V. In an encrypted file its strings are encrypted, except
    // the signature's /Contents and /ByteRange, which are patched in plain
    // after the file is written.
    void SetSignatureValue(const std::u16string& FieldName, std::string_view NewDict);
    // The field's appearance: the image (imported from the bytes of an image
    // file) drawn over the field's rectangle.
    void SetSignatureImage(const std::u16string& FieldName, const std::string& ImageData,
                           int32_t ImageOptions);

    // ---- Properties ----
    TPDFDictionary* PagesDict() const { return FPagesDict; }
    TPDFDictionary* RootDict() const { return FRootDict; }
    TPDFIndRef* RootRef() const { return FRootRef; }
    TPDFIndRef* PagesRef() const { return FPagesRef; }
    TPDFDictionary* InfoDict() const { return FInfoDict; }
    TPDFIndRef* InfoRef() const { return FInfoRef; }
    TPDFDictionary* AcroFormDict() const { return FAcroFormDict; }
    TPDFIndRef* AcroFormRef() const { return FAcroFormRef; }
    TPDFFormBase* AcroForm() const { return FAcroForm.get(); }
    TPDFArray* FieldsArray() { return GetFieldsArray(); }
    TPDFArray* COArray() { return GetCOArray(); }
    TSmartPDFInfo* SmartInfo() const { return FSmartInfo; }
    // Also gives a form dictionary moved out of the catalog at opening the
    // key of its new number in an encrypted file.
    void SetSmartInfo(TSmartPDFInfo* Info);
    TPDFStructure* ReaderStructure() const { return FLocalStructure.get(); }
    TSmartPDFReader& Reader() const { return FReader; }
    bool UserModDate() const { return FUserModDate; }
    void SetUserModDate(bool Value) { FUserModDate = Value; }
    const std::function<void(int32_t Percent)>& OnProgress() const { return FOnProgress; }
    void SetOnProgress(std::function<void(int32_t Percent)> Handler) {
        FOnProgress = std::move(Handler);
    }

    // One-entry cache of the last page FindPage found; a page taken out of
    // the tree resets LastPage to -1.
    int32_t LastPage = 0;
    TPDFIndRef* LastPageRef = nullptr;
    // Object numbers ExtractObjects collected, each once, in order reached.
    TVelmoPDFIntegerList2 ExtractList;


private:
    void LoadCatalog();
    void LoadAcroForm();
    // Page count of a kid of a Pages node (fetched into Scratch) and
    // whether it is a single page.
    int32_t KidPageCount(TPDFIndRef* Ref, TPDFStructure& Scratch, bool& Leaf);
    // Pages found by walking the tree from its root; Repair sets each
    // node's /Count to the pages found below it.
    int64_t CountTreePages(bool Repair);
    // The kids array of a Pages node (object NodeNum, 0 when written in
    // place), parsed into Scratch; a /Kids that names one kid instead of
    // listing it becomes a list of that kid.
    TPDFArray* NodeKids(TPDFDictionary* Node, int32_t NodeNum, TPDFStructure& Scratch);
    // Adds ObjNum to FLostTreeObjects when reading it gives nothing while
    // the file holds it (and it was not changed since).
    void NoteLostTreeObject(int32_t ObjNum);
    // Whether a dictionary of the page tree (object Num, 0 when written in
    // place) is a node rather than a page; what it names is parsed into
    // Scratch.
    bool IsTreeNode(TPDFDictionary* D, int32_t Num, TPDFStructure& Scratch);
    // The object Obj names when it is a reference (through the document),
    // else Obj.
    TPDFObject* Resolve(TPDFObject* Obj);
    // The same with the referenced object parsed into Scratch.
    TPDFObject* ResolveInto(TPDFObject* Obj, TPDFStructure& Scratch);
    TPDFObject* InheritedValue(TPDFDictionary* Dict, std::string_view Key, bool Record);
    // Records what holds Holder's Key for a change to that value: the
    // object the value names when it is a reference, else Holder itself
    // under HolderNum.
    void RecordHolder(TPDFDictionary* Holder, int32_t HolderNum, std::string_view Key);
    bool EncryptedFile() const;
    // Encrypted, and the trailer to be written still names the encryption.
    bool WritesEncrypted() const;
    // Generation an object is written with: the file's for an object it
    // holds, 0 for a new number.
    int32_t WriteGeneration(int32_t ObjNum) const;
    void RecordCatalog();
    // Removes Key from the catalog and, unless Name is empty, sets it to
    // the name; false without a catalog.
    bool SetCatalogName(std::string_view Key, std::string_view Name);
    double PageBoxSide(TPDFIndRef* PageRef, bool Width);
    // The /Kids array of node NodeNum, for stepping to the next page.
    TPDFArray* StepKids(int32_t NodeNum);
    // Each stream object in number order, read into Scratch (cleared before
    // each); Visit answers false to stop.
    void EachStreamObject(
        const std::function<bool(int32_t ObjNum, TPDFDictionary* Dict, TPDFStructure& Scratch)>& Visit);
    // ListedPages: object numbers of the pages kept, sorted.
    void AddExtractObject(int32_t ObjNum, const std::vector<int32_t>& ListedPages);
    // Key of the dictionary Ref names or of its nearest ancestor, as
    // stored, with the number and generation of the object holding it;
    // nothing recorded, a /Parent loop ends the climb.
    TPDFObject* HeldInheritedValue(TPDFIndRef* Ref, std::string_view Key, int32_t& HolderNum,
                                   int32_t& HolderGen);
    // A copy of Src, which object FromNum FromGen holds, parsed into S for
    // object ToNum: in a file that stays encrypted its strings take ToNum's
    // key.
    TPDFObject* CopyForObject(TPDFObject* Src, TPDFStructure* S, int32_t FromNum, int32_t FromGen,
                              int32_t ToNum);
    // Data stored uncompressed in stream ObjNum, enciphered with its key
    // in a file that stays encrypted.
    void StoreStreamData(int32_t ObjNum, TPDFStream* Stream, std::string Data);
    // A new empty content stream appended to the page's /Contents, its
    // holder recorded; nil when /Contents has another form.
    TPDFStream* AppendContentStream(TPDFIndRef* PageRef, int32_t& StreamNum);
    // Appends to Target a reference shifted by Offset for each reference
    // of Source; false when nothing was added.
    static bool AddShiftedRefs(TPDFArray* Target, TPDFArray* Source, int32_t Offset);
    // The form's array under Key, an empty direct one added when missing.
    TPDFArray* FormArray(std::string_view Key);
    // The text of a string value that object Num Gen holds (a reference
    // read through the reader, its own object then the holder); in an
    // encrypted file deciphered on a copy. Empty for other values.
    std::u16string TextOfHeld(TPDFObject* Value, int32_t Num, int32_t Gen);
    // The font collection and the renderer of one call, pointed at the
    // document (SmartRender.cpp).
    std::unique_ptr<TPDFFontCollection> NewCallFonts(bool ForText);
    std::unique_ptr<TPDFRenderer> NewCallRenderer(TPDFFontCollection& Fonts,
                                                  TPDFDictionary* PageDict);
    // One render of a page at DPI with the view's layers: the call's
    // scratch store, fonts and renderer (given GDIPlusSettings unless nil),
    // the renderer handed to Draw, which sets its destination and renders.
    void RenderCallPage(TPDFIndRef* PageRef, double DPI, const TGDIPlusSettings* GDIPlusSettings,
                        const TVPLOCGStateList& OCGStateList,
                        const std::function<void(TPDFRenderer&)>& Draw);
    // The renderer of a text pass into its own funnel, rendered; nil when
    // the page does not resolve or holds no content.
    std::unique_ptr<TPDFRenderer> RenderTextPass(TPDFIndRef* PageRef, int32_t Options,
                                                 const TVPLExtractionOptions& ExtractOptions,
                                                 TPDFFontCollection& Fonts);

    std::unique_ptr<TPDFStructure> FLocalStructure;
    TPDFDictionary* FRootDict = nullptr;
    TPDFIndRef* FRootRef = nullptr;
    // The default view's states, once they have been read.
    mutable std::optional<TVPLOCGStateList> FViewOCGs;
    TPDFDictionary* FInfoDict = nullptr;
    TPDFIndRef* FInfoRef = nullptr;
    TPDFIndRef* FPagesRef = nullptr;
    TPDFDictionary* FPagesDict = nullptr;
    TPDFIndRef* FAcroFormRef = nullptr;
    TPDFDictionary* FAcroFormDict = nullptr;
    TSmartPDFReader& FReader;
    // The changed-object table: the new version of each object and its
    // number, in insertion order, with the position of each number.
    std::vector<TPDFObject*> FNewObjects;
    std::vector<int32_t> FNewObjNums;
    std::unordered_map<int32_t, size_t> FNewObjIndex;
    std::set<int32_t> FNewObjSorted;
    int32_t FMaxNewObjNum = 0;
    // The encryption dictionary of a file PartialDecrypt deciphered.
    int32_t FDroppedEncryptNum = 0;
    TSmartPDFInfo* FSmartInfo = nullptr;
    TPDFDictionary* FLastPageNode = nullptr;
    TPDFIndRef* FLastPageNodeRef = nullptr;
    TPDFIndRef* FNodeRef = nullptr;  // the search's own copy of a node's numbers
    // Where the last page found sits among the kids of node FHintNode.
    int32_t FHintNode = 0;
    int32_t FHintIndex = -1;
    // The pages the walk found, and the root and its /Count when it ran.
    int32_t FWalkedPages = -1;
    TPDFDictionary* FWalkedRoot = nullptr;
    int32_t FWalkedStated = 0;
    std::vector<int32_t> FLostTreeObjects;
    // Nodes whose /Count the last walk found missing or wrong: the /Count
    // it read and the pages it found below them. A search by page
    // number takes the pages found while the /Count is still the one read.
    std::unordered_map<int32_t, std::pair<int64_t, int64_t>> FMiscounted;
    // The node and kids array of the last step, and the changed-table
    // entries of their numbers when they were taken.
    TPDFDictionary* FStepNode = nullptr;
    int32_t FStepNodeNum = 0;
    TPDFObject* FStepNodeChanged = nullptr;
    TPDFArray* FStepKids = nullptr;
    int32_t FStepKidsNum = 0;
    TPDFObject* FStepKidsChanged = nullptr;
    std::function<void(int32_t Percent)> FOnProgress;
    TPDFStructure* FTempStruct = nullptr;
    // While a text, image or render call runs: the objects it looked up,
    // parsed into its scratch store, so that they go with the call instead
    // of piling up in the reader's store page after page.
    std::unordered_map<int32_t, TPDFObject*>* FCallObjects = nullptr;
    std::unique_ptr<TPDFFontCollection> FFontCol;
    std::vector<std::unique_ptr<TPDFImageList>> FImageListArray;
    std::unique_ptr<TPDFFormBase> FAcroForm;
    const TPDFEngineServices* FServices = nullptr;
    bool FUserModDate = false;
    bool FFormMoved = false;     // a direct form dictionary was given a number
    bool FHookedReader = false;  // the reader's references resolve through us
};

}  // namespace velmo
