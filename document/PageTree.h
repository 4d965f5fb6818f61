// The pages of one document: page look-up by number in the /Pages tree (with
// a flat-tree shortcut and a cache of pages found), the selected page with its
// content layers and the content writer bound to the last layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/Objects.h"
#include "core/Rectangle.h"
#include "core/Structure.h"
#include "document/FontBase.h"
#include "document/ImageBase.h"
#include "document/EngineServices.h"
#include "document/PageServices.h"
#include "document/PageTreeNode.h"

namespace velmo {

using TPDFPageAccessEvent = std::function<void(TPDFDictionary* Page)>;
using TPDFDecryptEvent = std::function<void(int32_t ObjNum, int32_t GenNum)>;
using TPDFDeleteObjEvent = std::function<void(int32_t ObjNum, int32_t GenNum)>;

// A kid reference and the pages node whose /Kids holds it.
struct TPageNode {
    TPDFIndRef* Page = nullptr;
    TPDFDictionary* Parent = nullptr;
};

class TPDFPageTree : public TObject, public TPDFLinkBuilder {
public:
    // The lists are the document's and are not owned.
    TPDFPageTree(TPDFDictionary* APages, std::vector<std::unique_ptr<TObject>>* AImages,
                 std::vector<std::unique_ptr<TObject>>* AImageLists,
                 std::vector<std::unique_ptr<TObject>>* ATextLists,
                 std::vector<TObject*>* AIncludedFonts, bool DeferFirstLayer,
                 const TPDFEngineServices& AServices);
    ~TPDFPageTree() override;
    TPDFPageTree(const TPDFPageTree&) = delete;
    TPDFPageTree& operator=(const TPDFPageTree&) = delete;

    // ---- Fields ----
    int32_t PageObjNum = 0;
    int32_t PageGenNum = 0;
    double DefaultPageWidth = 612;
    double DefaultPageHeight = 792;
    TPDFIndRef* FPagePointer = nullptr;
    TPDFArray* FPagePointerArray = nullptr;
    int32_t FLayer = 0;
    TPDFStructure* FStructure = nullptr;
    // The services of the document (not owned).
    const TPDFEngineServices* FServices = nullptr;
    TPDFDictionary* FPagesDict = nullptr;
    int32_t FPage = 0;
    TPDFDictionary* FParentNode = nullptr;
    TPDFDictionary* FPageDict = nullptr;
    std::vector<TPDFStream*> FPageContent;
    std::unique_ptr<TPDFPainterBase> FPainter;
    TPDFPageAccessEvent OnPageAccess;
    TPDFDecryptEvent OnDecrypt;
    TPDFDeleteObjEvent OnDeleteObj;
    bool FCanDraw = false;
    std::vector<std::unique_ptr<TObject>>* FImages;
    std::vector<std::unique_ptr<TObject>>* FImageLists;
    std::vector<std::unique_ptr<TObject>>* FTextLists;
    std::vector<TObject*>* FIncludedFonts;
    double FPageWidth = 0;
    double FPageHeight = 0;
    bool FUseUnsafeLayers = false;
    std::unique_ptr<TPDFAnnotsBase> FAnnots;
    bool LayersCombined = false;
    bool GotPageWidth = false;
    bool GotPageHeight = false;
    TFindPageEvent OnFindPage;
    std::unique_ptr<TPDFFontCollectionBase> RenderFontCol;
    std::unique_ptr<TPDFFontCollectionBase> TextExtractFontCol;
    TObject* FRenderer = nullptr;  // kept between calls by the library interface; not owned
    // An empty bitmap holding the pixel storage of the last page drawn to a
    // stream, handed to the next page's renderer so that its page needs no
    // fresh memory (a bitmap sized from empty is cleared as a new one is).
    // A page tree is used by one thread at a time, as its document is.
    TBitmap FSparePixels;

    // ---- Properties ----
    int32_t Page() const { return FPage; }
    TPDFDictionary* ThisPage() const { return FPageDict; }
    bool CanDraw() const { return FCanDraw; }
    int32_t Layer() const { return FLayer; }
    bool UseUnsafeLayers() const { return FUseUnsafeLayers; }
    void SetUseUnsafeLayers(bool Value) { FUseUnsafeLayers = Value; }
    TPDFPainterBase* Painter() const { return FPainter.get(); }
    TPDFAnnotsBase* Annots() const { return FAnnots.get(); }
    TPDFFontCollectionBase* RRenderFontCol() const { return RenderFontCol.get(); }

    // ---- Events ----
    void PainterChange(TObject* Sender);
    void Decrypt();

    // ---- Pages by number ----
    // Root /Count (0 when missing or negative); resizes the known-pages cache.
    int32_t PageCount();
    TPDFDictionary* GetPage(int32_t PageNum);
    // Entry k-1 is what GetPage(k) gives, for k = 1..PageCount(): one walk
    // of a tree whose counts agree with its pages, else page by page.
    std::vector<TPDFDictionary*> PagesInOrder();
    void SetPage(int32_t A);
    void SetPageCount(int32_t NewPageCount);
    TPDFArray* KidsArray();
    void ForgetPages();

    // ---- Page references ----
    TPDFIndRef* PageRef();
    TPDFIndRef* GetPageRef(int32_t PageNumber);
    TPDFIndRef* CreatePageRef(int32_t PageNum);
    int32_t FindPage(TPDFIndRef* PageRef);

    // ---- Content writer ----
    // Stores what was drawn since the last flush into the selected layer
    // (only while CanDraw). Drawing marks the layer; the page tree flushes
    // before it changes page or layer, reads a layer and before a save.
    // When the layer still holds what the last flush stored and the writer
    // only added to its buffer since, only the added bytes are copied, so a
    // flush after every drawing call costs what that call drew, not the page.
    void FlushPainter();
    // Bytes FlushPainter has copied into layers so far.
    uint64_t FlushedBytes() const { return FFlushedBytes; }

    // ---- Page size and boxes ----
    double PageWidth();
    double PageHeight() override;
    void SetPageWidth(double Value);
    void SetPageHeight(double Value);
    void SetCropBox(double Left, double Top, double Width, double Height);
    void SetPageBoxProperties(std::string_view BoxName, double Left, double Top, double Width,
                              double Height);
    double PageBoxProperties(std::string_view BoxName, TPDFDimension Dimension);
    int32_t HasPageBox(std::string_view BoxName);
    int32_t RemovePageBox(std::string_view BoxName);
    double UserUnit();
    void SetUserUnit(double Value);
    int32_t GetViewPortCount();
    TPDFDictionary* GetViewPort(int32_t Index);
    int32_t GetLGIDictCount();
    std::string GetLGIDictContent(int32_t Index);
    bool AddLGIDict(std::string_view DictContent);
    bool DeleteLGIDict(int32_t Index);
    void SetThumb(TPDFIndRef* ImageRef);

    // ---- Resources ----
    TPDFDictionary* Resources();
    void UseFont(TPDFFontBase* Font);
    // A font resource under its name (the font's FName and FIndRef).
    void UseFont(std::string_view FontName, TPDFIndRef* FontIndRef);
    // The image under /XObject, with the images its content draws.
    void UseImage(TPDFImageBase* Image);
    bool ReplaceImage(TPDFImageBase* OriginalImage, TPDFImageBase* NewImage);
    // Form fields in the page's /Annots (the field's FFieldRef and the
    // dictionary it came from, FSourceDict).
    void UseField(TPDFIndRef* FieldRef);
    void ReleaseField(TPDFIndRef* FieldRef, TPDFDictionary* SourceDict);
    void ReleaseFieldFromPage(TPDFIndRef* FieldRef, TPDFDictionary* SourceDict,
                              TPDFIndRef* PageRef);
    void UseXObject(std::string_view XOName, TPDFIndRef* XObjectRef);
    void UseGS(std::string_view GSName, TPDFObject* GS, TPDFDictionary* AResources);
    void UseColorSpace(std::string_view CSName, TPDFObject* CS);
    void UsePattern(std::string_view CSName, TPDFObject* CS);
    void UseShading(std::string_view CSName, TPDFObject* CS);
    std::string UseOCG(TPDFIndRef* OCGRef);
    void CloneResources(bool AllBoxes);
    std::string FindColorSpaces(int32_t Options);
    void RemoveUnsharedResources(int32_t StartPage, int32_t Count);

    // ---- Link annotations (PageLinks.cpp) ----
    // Each adds a Link annotation to the selected page's /Annots (a new
    // direct array replaces an entry that is no array), registered as a new
    // object. (X, Y) is the top-left corner of the area in page units, so
    // /Rect is [X Y X+W Y-H]; Options bit 0 draws a border of width 1. Nothing
    // is done without a selected page or a way to register new objects.
    void AddLinkToWeb(double X, double Y, double W, double H, std::string_view Link,
                      int32_t Options) override;
    // Jumps to the top Position of page Page (1-based) of this document;
    // nothing is done when that page does not exist.
    void AddLinkToPage(double X, double Y, double W, double H, int32_t Page, double Position,
                       int32_t Options) override;
    // Launches FileName; Options bit 1 opens it in a new window.
    void AddLinkToLocalFile(double X, double Y, double W, double H, std::u16string_view FileName,
                            int32_t Options) override;

    // ---- File attachment annotations (AttachmentLink.cpp) ----
    // A FileAttachment annotation over [X Y-H X+W Y] on the selected page for
    // the filespec EFS (the same reference object), with /Contents
    // and /T. IconType 0, 3, 4, 5 use the viewer's icons (none, Graph,
    // Paperclip, Tag) at opacity 1 - Transparency/100; 1 draws a floppy
    // disk, 6 a white square, any other value nothing, through an appearance
    // of its own. Nothing is done without a selected page, a way to register
    // new objects, or EFS.
    void AddLinkToEmbeddedFile(double X, double Y, double W, double H, TPDFIndRef* EFS,
                               std::u16string_view Title, std::u16string_view Contents,
                               int32_t IconType, int32_t Transparency);

    // ---- Content layers ----
    int32_t LayerCount() const { return static_cast<int32_t>(FPageContent.size()); }
    void SetLayer(int32_t N);
    int32_t NewLayer();
    bool MoveLayer(int32_t FromPos, int32_t ToPos);
    bool DeleteLayer();
    bool CombineLayers();
    void Compress();
    std::string ExtractContent();
    void SetContent(std::string S);
    bool VelmoPDFLayer();
    void SetPageTransparencyGroup(std::string_view CS, bool IsolateFlag, bool KnockoutFlag);

    // ---- Tree editing ----
    void NewPages(int32_t StartPos, int32_t Count, double NewPageWidth, double NewPageHeight);
    void DeletePages(int32_t StartPage, int32_t Count);
    void MovePage(int32_t OldPosition, int32_t NewPosition);
    void HidePage();
    void ClonePages(int32_t StartPage, int32_t EndPage, int32_t RepeatCount);

    // ---- Rendering and text (PageRender.cpp) ----
    // Each call makes its own renderer over RenderFontCol (text: over
    // TextExtractFontCol) and frees it before returning; page numbers are
    // not checked (a page outside the tree renders without a page). A nil
    // settings record leaves the renderer's defaults. Options picks the
    // output: 0 BMP, 1 JPEG, 2 WMF, 3 EMF, 4 EPS, 5 PNG, 6 GIF, 7 TIFF,
    // 8 EMF+, 9 HTML5, 10 Group 4 TIFF; any other value renders and writes
    // nothing. RenderError receives the renderer's error text of each page.
    //
    // One file per page from StartPage to EndPage: every "%p" of FileName
    // becomes the page number in at least four digits; without "%p" the
    // number goes in front of the extension of the file-name part (at the
    // end when it has none). A file that cannot be created raises
    // (EFCreateError); files of earlier pages stay written.
    bool RenderPageToFile(double DPI, int32_t StartPage, int32_t EndPage, int32_t Options,
                          int32_t JPEGQuality, const std::u16string& FileName,
                          const TGDIPlusSettings* GDIPlusSettings, bool HasPNGTransparency,
                          TColor PNGTransparencyColor, std::string& RenderError,
                          const TVPLOCGStateList& OCGStateList,
                          const std::u16string& CairoFileName = {},
                          const std::u16string& KPLRFileName = {});
    bool RenderPageToCairoFile(double DPI, int32_t StartPage, int32_t EndPage, int32_t Options,
                               int32_t JPEGQuality, const std::u16string& CairoFileName,
                               const std::u16string& FileName, bool HasPNGTransparency,
                               TColor PNGTransparencyColor, std::string& RenderError,
                               const TVPLOCGStateList& OCGStateList);
    bool RenderPageToKPLRFile(double DPI, int32_t StartPage, int32_t EndPage, int32_t Options,
                              int32_t JPEGQuality, const std::u16string& KPLRFileName,
                              const std::u16string& FileName,
                              const TGDIPlusSettings* GDIPlusSettings, bool HasPNGTransparency,
                              TColor PNGTransparencyColor, std::string& RenderError,
                              const TVPLOCGStateList& OCGStateList);
    // One page written at the current position of Target (not rewound).
    bool RenderPageToStream(double DPI, int32_t Page, int32_t Options, int32_t JPEGQuality,
                            const TGDIPlusSettings* GDIPlusSettings, TStream& Target,
                            std::string& RenderError, int32_t RenderCropType,
                            const TVPLOCGStateList& OCGStateList);
    bool RenderPageToCairoStream(double DPI, int32_t Page, int32_t Options, int32_t JPEGQuality,
                                 const std::u16string& CairoFileName, TStream& Target,
                                 std::string& RenderError, int32_t RenderCropType,
                                 const TVPLOCGStateList& OCGStateList);
    bool RenderPageToKPLRStream(double DPI, int32_t Page, int32_t Options, int32_t JPEGQuality,
                                const TGDIPlusSettings* GDIPlusSettings,
                                const std::u16string& KPLRFileName, TStream& Target,
                                std::string& RenderError, int32_t RenderCropType,
                                const TVPLOCGStateList& OCGStateList);
    bool RenderPageToKPLRMemory(double DPI, int32_t Page, int32_t JPEGQuality,
                                const TGDIPlusSettings* GDIPlusSettings,
                                const std::u16string& KPLRFileName, void* Target, int32_t Width,
                                int32_t Height, int32_t BitsPerPixel, std::string& RenderError,
                                int32_t RenderCropType, const TVPLOCGStateList& OCGStateList);
    // Clip: integers separated by blanks, taken four at a time (left, top,
    // width, height) as the initial clip; a trailing incomplete group is
    // ignored and a malformed number raises std::invalid_argument.
    bool RenderPageToDC(double DPI, int32_t Page, int32_t JPEGQuality,
                        const TGDIPlusSettings* GDIPlusSettings, HDC TargetDC,
                        std::string& RenderError, int32_t RenderCropType, int32_t OffsetX,
                        int32_t OffsetY, bool ErasePage, const TVPLOCGStateList& OCGStateList,
                        std::string_view Clip);
    bool RenderPageToCairoDC(double DPI, int32_t Page, int32_t JPEGQuality,
                             const std::u16string& CairoFileName, HDC TargetDC,
                             std::string& RenderError, int32_t RenderCropType, int32_t OffsetX,
                             int32_t OffsetY, bool ErasePage, const TVPLOCGStateList& OCGStateList);
    // Reuses the kept renderer (FRenderer) when it is still unset (DPI -1)
    // or was set up for the same page, resolution and library.
    bool RenderPageToKPLRDC(double DPI, int32_t Page, int32_t JPEGQuality,
                            const TGDIPlusSettings* GDIPlusSettings,
                            const std::u16string& KPLRFileName, HDC TargetDC,
                            std::string& RenderError, int32_t RenderCropType, int32_t OffsetX,
                            int32_t OffsetY, bool ErasePage, const TVPLOCGStateList& OCGStateList,
                            std::string_view Clip);
    // Prints StartPage..EndPage, or the pages of PageRanges: "All", "Odd",
    // "Even", "Odd" or "Even" before a range list (its odd or even pages), or
    // a range list such as "1,3-5". Options bits 0-3 give the page scaling
    // (1 fit to paper, 2 shrink large pages), bit 4 auto-rotate-and-centre.
    // Progress goes to the settings' progress window: 1050 before the first
    // page, then the percentage done after each.
    bool RenderPageToPrinter(TVPLPrinterBase* VPLPrinter, int32_t StartPage, int32_t EndPage,
                             int32_t Options, const TGDIPlusSettings* GDIPlusSettings,
                             const TVPLOCGStateList& OCGStateList,
                             const std::u16string& KPLRFileName = {});
    bool RenderPageToPrinter(TVPLPrinterBase* VPLPrinter, std::u16string_view PageRanges,
                             int32_t Options, const TGDIPlusSettings* GDIPlusSettings,
                             const TVPLOCGStateList& OCGStateList,
                             const std::u16string& KPLRFileName = {});
    // The page numbers PageRanges names, in print order.
    std::vector<int32_t> PrintPageList(std::u16string_view PageRanges);

    // Text of the selected page: a text list (ExtractOptions 3 or 4 only; the
    // document's text lists own it), the text in the form the options ask,
    // and the split of the page into a graphics and a text layer. Funnel,
    // when given, replaces the renderer's own and stays the caller's.
    // OCGStates says which optional content is shown (the document's view
    // states, as for rendering): text in hidden content is left out.
    TObject* GetTextList(int32_t ExtractOptions, TObject* Funnel,
                         const TVPLOCGStateList& OCGStates = {});
    std::u16string ExtractText(int32_t ExtractOptions, TObject* Funnel,
                               const TVPLOCGStateList& OCGStates = {});
    // False when the layers cannot be combined or the combined content is
    // larger than kMaxSplitContent bytes (the page then keeps it as one
    // layer): each of the two layers is about as long as the content, so
    // every split doubles the page, and a page split again and again would
    // grow without bound.
    static constexpr size_t kMaxSplitContent = size_t(8) << 20;
    bool SplitPageText(int32_t Options);
    // The images of the selected page, in a list the document's image lists
    // own.
    TPDFImageListBase* GetImageList();

    // ---- Page scripts (PageScripts.cpp) ----
    // The JavaScript action of the selected page's event ActionType (the
    // key under its /AA: O opened, C closed): a text string with AsString,
    // else a reference to a new text stream, Flate-compressed with Compress.
    // Nothing is done without a selected page or a way to register objects.
    void PageActionJavaScript(std::string_view ActionType, std::u16string_view JavaScript,
                              bool AsString, bool Compress);
    // The script of that event (references followed); empty when any step
    // is missing or of another kind.
    std::u16string GetPageJavaScript(std::string_view ActionType);

    // ---- Annotation builders (PageLinks.cpp, MarkupAnnots.cpp,
    // FreeTextAnnots.cpp, RichMediaAnnots.cpp) ----
    // Every builder adds to the selected page's /Annots as the link builders
    // above do, and does nothing without a selected page or a way to register
    // new objects. (X, Y) is the top-left corner of the area in page units.
    //
    // A link running JavaScript: a text string with AsString, else a
    // reference to a new text stream, Flate-compressed with Compress.
    void AddLinkToJavaScript(double X, double Y, double W, double H,
                             std::u16string_view JavaScript, int32_t Options, bool AsString,
                             bool Compress);
    // Links into another PDF file: page Page (1-based) at the top Position;
    // page DestPage (1-based) with the view of DestType (1 XYZ with Zoom in
    // percent, 2 Fit, 3 FitH, 4 FitV, 5 FitR, 6 FitB, 7 FitBH, 8 FitBV; any
    // other value names the page alone); or the named destination NamedDest
    // (Position is not written).
    void AddLinkToFile(double X, double Y, double W, double H, std::u16string_view FileName,
                       int32_t Page, double Position, bool NewWindow, int32_t Options);
    void AddLinkToFileEx(double X, double Y, double W, double H, std::u16string_view FileName,
                         int32_t DestPage, int32_t Zoom, int32_t DestType, double DestLeft,
                         double DestTop, double DestRight, double DestBottom, bool NewWindow,
                         int32_t Options);
    void AddLinkToFileDest(double X, double Y, double W, double H, std::u16string_view FileName,
                           std::u16string_view NamedDest, double Position, bool NewWindow,
                           int32_t Options);
    // A link whose /Dest is Dest: a reference when Dest is an object of its
    // own, else a copy. Nothing is done for a nil Dest.
    void AddLinkToDestination(double X, double Y, double W, double H, TPDFArray* Dest,
                              int32_t Options);
    // FileName as a PDF filespec string: with an empty
    // AbsolutePath its absolute form (C:\d\a.pdf becomes /C/d/a.pdf, other
    // names unchanged); else written relative to AbsolutePath's folder, or
    // in the absolute form when they differ from the first character on. An
    // AbsolutePath without a folder separator has an empty folder (nothing
    // in common); an empty FileName gives an empty result.
    static std::u16string ConvertToFileSpecString(std::u16string_view FileName,
                                                  std::u16string_view AbsolutePath);

    // A sticky note with its pop-up. AnnotType picks the icon (0 Note,
    // 1 Comment, 2 Help, 3 Insert, 4 Key, 5 NewParagraph, 6 Paragraph; 100
    // more: the same without a modification date; others Note).
    void AddNoteAnnotation(double X, double Y, int32_t AnnotType, double PopupX, double PopupY,
                           double PopupWidth, double PopupHeight, std::u16string_view Title,
                           std::u16string_view Contents, double ColorR, double ColorG,
                           double ColorB, bool Open);
    // A standard stamp (StampType 0..13, others 0), Width wide and Width x
    // 33/120 high; Height and Options are not used. True when it was added.
    bool AddStampAnnotation(double X, double Y, double Width, double Height, int32_t StampType,
                            std::u16string_view Title, std::u16string_view Contents,
                            double ColorR, double ColorG, double ColorB, int32_t Options);
    // A stamp drawing an image: made from the bytes of an image file, or an
    // image of the document. False, adding nothing, when there is no image.
    bool AddStampAnnotationFromImage(double X, double Y, double Width, double Height,
                                     std::string_view ImageData, int32_t ImageOptions,
                                     std::u16string_view Title, std::u16string_view Contents,
                                     double ColorR, double ColorG, double ColorB,
                                     int32_t Options);
    bool AddStampAnnotationFromImageID(double X, double Y, double Width, double Height,
                                       TPDFImageBase* PDFImage, int32_t ImageOptions,
                                       std::u16string_view Title, std::u16string_view Contents,
                                       double ColorR, double ColorG, double ColorB,
                                       int32_t Options);
    // MarkupType 1 Highlight, 2 Underline, 3 Squiggly, 4 StrikeOut; other
    // types are refused (False, nothing added).
    bool AddTextMarkupAnnotation(double X, double Y, double W, double H, int32_t MarkupType);

    // A free-text box drawn with the page painter's text state, colours,
    // line width and dash. Options 0 text only, 1 on a filled box, 2 on a
    // filled and outlined box. Angle turns the text (90, 180, 270).
    // Transparency is a percentage (0 opaque), limited to 0..100.
    void AddFreeTextAnnotation(double X, double Y, double Width, double Height,
                               std::u16string_view Text, int32_t Options, int32_t Angle);
    void AddFreeTextAnnotationEx(double X, double Y, double Width, double Height,
                                 std::u16string_view Text, int32_t Options, int32_t Angle,
                                 int32_t Transparency);

    // Media embedded from Source, read from its position to its end.
    void AddSVGAnnotation(double X, double Y, double W, double H, TStream& Source,
                          std::string_view Title, int32_t Options);
    // Options 1 plays on mouse entry, 2 on a click, others when the page
    // shows.
    void AddSWFAnnotation(double X, double Y, double W, double H, TStream& Source,
                          std::u16string_view Title, std::string_view FileNameString,
                          int32_t Options);
    // Options bit 0: interactive.
    void AddU3DAnnotation(double X, double Y, double W, double H, TStream& Source,
                          std::string_view Title, int32_t Options);
    // ---- The selected page's annotation list (PageAnnots.cpp) ----
    // Removes entry Index (0-based) of the page's /Annots and binds the
    // annotation list to the array again; removing the last entry removes
    // /Annots and clears the list. False, with nothing removed, for an
    // index outside the array or a page without an /Annots array. The
    // annotation object itself stays in the document.
    bool DeleteAnnotation(int32_t Index);
    // Drops from the page's /Annots every reference to a dictionary whose
    // /Type is not Annot or that has no /Rect array; other entries stay.
    // True when entries were removed.
    bool CheckPageAnnots();

private:
    void LoadDefaultPageSize();
    // |item To - item From| of the selected page's media box (Default, read
    // after the defaults are loaded, when there is none).
    double MediaBoxExtent(int32_t From, int32_t To, const double& Default);
    TPDFObject* FindInheritedEntry(TPDFDictionary* Dict, std::string_view Key);
    void RegisterResource(std::string_view Category, std::string_view Name, TPDFObject* Value,
                          TPDFDictionary* Res);
    TPDFArray* LocatePage(int32_t N, TPDFDictionary*& Parent, int32_t& Index);
    void AdjustPageCount(TPDFDictionary* Node, int32_t Delta);
    void ClonePage(int32_t PageNum);
    bool FPainterDirty = false;
    // The layer the last flush stored into, the stamp its data had after
    // that, and the length of the writer's buffer it then held.
    TPDFStream* FFlushedLayer = nullptr;
    uint64_t FFlushedStamp = 0;
    size_t FFlushedLength = 0;
    uint64_t FFlushedBytes = 0;
    // A deferred first layer becomes an object (and the page's /Contents)
    // once anything is written into it.
    void CommitPendingLayer();
    void UseImageLevel(TPDFImageBase* Image, int Depth);
    void ReleaseFieldFrom(TPDFDictionary* Page, TPDFIndRef* FieldRef, TPDFDictionary* SourceDict);
    TPDFStream* NewEngineLayer(bool Marked);
    TPDFIndRef* Register(TPDFObject* Obj);
    // The known-pages cache: entry n-1 is page n's dictionary (or nil); its
    // length is the last PageCount, but only pages walked are stored.
    std::unordered_map<int32_t, TPDFDictionary*> FKnownPages;
    // A page without /Contents selected while deferring gets an engine layer
    // that becomes an indirect object (and the page's /Contents) only when
    // something is written into it.
    bool FDeferLayer = false;
    TPDFStream* FPendingLayer = nullptr;
    int32_t FKnownPagesLength = 0;
};

// ---- The page writers by output format (PageRender.cpp) ----
// Options: 0 BMP, 1 JPEG, 2 WMF, 3 EMF, 4 EPS, 5 PNG, 6 GIF, 7 TIFF, 8 EMF+
// (written while rendering), 9 HTML5 canvas (likewise), 10 Group 4 TIFF;
// any other value renders a bitmap and writes nothing.

// How the writers of one caller behave.
struct TPageWriterOptions {
    int32_t JPEGQuality = 0;
    int32_t JPEGDPI = 0;
    bool HasPNGTransparency = false;
    TColor PNGTransparencyColor = 0;
    bool WriteTIFF = true;
    const TGDIPlusSettings* TIFFSettings = nullptr;
    // The page writers of the document's services; nil: only the built-in
    // formats are written.
    const TPDFPageWriterHooks* Writers = nullptr;
};

// The renderer's destination for Options; NoLibrary: the built-in back
// ends draw (a bitmap for the raster formats), else the destination set
// for the renderer library stays for them.
void SetPageWriterDestination(TPDFRendererBase& R, int32_t Options, bool NoLibrary);
// The stream the renderer itself writes into for Options 8 and 9.
void SetPageWriterTargets(TPDFRendererBase& R, int32_t Options, TStream* Target);
// Writes the rendered page in the format of Options at Target's position;
// false, with the reason in RenderError, when a writer refused it.
bool WriteStreamPage(TPDFRendererBase& R, int32_t Options, double DPI, TStream& Target,
                     const TPageWriterOptions& W, std::string& RenderError);
// Renders R's page into Target in the format of Options: the destination
// (see SetPageWriterDestination), the renderer's own targets, the render
// (its message in RenderError), then the writer; false as WriteStreamPage.
bool RenderStreamPage(TPDFRendererBase& R, int32_t Options, bool NoLibrary, double DPI,
                      TStream& Target, const TPageWriterOptions& W, std::string& RenderError);

// Writes Trunc(DPI x 1000 / 25.4) (pixels per metre) as the horizontal and
// vertical resolution of the BMP file that begins at Start in Target, when
// at least 48 bytes follow Start; the position is left at the end.
void PatchBMPResolution(TStream& Target, int64_t Start, double DPI);
// Trunc(DPI x 1000 / 25.4) within 32 bits, 0 for a DPI not finite: the
// resolution a BMP page is written with.
int32_t BMPPixelsPerMeter(double DPI);

// The file name of one page: see RenderPageToFile.
std::u16string PageFileName(const std::u16string& FileName, int32_t Page);

// The file name a link target names by its bytes: UTF-8 when the bytes are
// valid UTF-8, else one character per byte.
std::u16string FileLinkName(std::string_view Bytes);

// "Pages" for a node of a page tree, "Page" for a page (IsPageTreeNode).
std::string PageNodeKind(TPDFDictionary* Node);

// Checks the page tree under Root in one iterative walk and repairs what a
// damaged file gets wrong, so that page numbers and /Count agree: a
// dictionary is a node or a page as IsPageTreeNode says; kids that are not
// dictionaries, a node listed below itself (a loop) and a node below the
// root that holds no page are dropped, the kids around them kept; a page or
// a node listed twice elsewhere becomes a copy of its own; direct kids
// become objects; /Type and every node's /Count are set to what the walk
// found, and a page loses a /Kids entry. A
// root that is a page itself gets a node above it (Root and the catalog's
// /Pages then name that node). New objects are registered through the
// store's OnNewIndObj. True when anything was changed.
bool RepairPageTree(TPDFStructure& Store, TPDFDictionary* Catalog, TPDFDictionary*& Root);

}  // namespace velmo
