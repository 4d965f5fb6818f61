// Velmo PDF: the engine's public class.
//
// One TVelmoPDF holds a list of open documents (one of them selected, with a
// selected page, font and image), names every engine object it hands out by
// a plain integer ID (0x58000000 + n; 0 is never an ID), converts the
// caller's units and origin to points and records the code of the last
// failure. Results are 1 for success and 0 for failure unless a method says
// otherwise; indexes and page numbers are 1-based. A method that can fail
// with a code clears the code on entry and sets it on failure; LastErrorCode
// reads and clears it (the codes are listed in the README, "Using the
// library"). No exception leaves the class: a method that cannot go on
// gives its failure value (0, 0.0, empty, null) with its own code where it
// has one, else 903 for a file or stream that cannot be opened, made, read
// or written, 902 for want of memory (or a size beyond what the engine will
// hold), and 901 for anything else; want of memory is always 902, and a
// run-time library that cannot be loaded always 901. A stream of the
// caller's that fails (raises, or moves fewer bytes than asked) gives 401
// for an input and 403 for an output where the method reads or writes
// files with those codes (LoadFromStream, MergeStreams, DAOpenFromStream,
// DASaveToStream, DASaveCopyToStream), else 903. The whole list, method by
// method, is tools/api-fallbacks.txt.
//
// Text, file names and passwords are UTF-16 (std::u16string); byte strings
// (PDF source, file contents) are std::string. A file name holding a NUL
// names no file: every method fails on it as on a file it cannot open or
// make. One object is used by one thread at a time; separate objects may be
// used on separate threads.
//
// This header needs nothing but the standard library and <velmopdf/Stream.h>.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "velmopdf/Stream.h"

namespace velmo {

// Opaque handles: a device context the library made (GetCanvasDC) or the
// caller's window layer made, and a printer object of the printing layer.
struct HDC__;
using HDC = HDC__*;
class TPrinter;

// Progress of long file operations, 0 to 100.
using TVelmoPDFProgressEvent = std::function<void(int32_t Percent)>;
// A progress message of rendering or printing: the window value, message
// and data set by SetRenderOptions 6, 7 and 8, and the progress value.
using TVelmoPDFProgressMessageEvent =
    std::function<void(intptr_t Window, uint32_t Message, uintptr_t WParam, intptr_t LParam)>;

class TVelmoPDFImpl;

// ---- Named values ----
// The methods take and return plain int32_t codes; these constants name them.

// Standard fonts (AddStandardFont): the 14 faces every reader has; never
// embedded.
inline constexpr int32_t kStdFontCourier = 0;
inline constexpr int32_t kStdFontCourierBold = 1;
inline constexpr int32_t kStdFontCourierBoldOblique = 2;
inline constexpr int32_t kStdFontCourierOblique = 3;
inline constexpr int32_t kStdFontHelvetica = 4;
inline constexpr int32_t kStdFontHelveticaBold = 5;
inline constexpr int32_t kStdFontHelveticaBoldOblique = 6;
inline constexpr int32_t kStdFontHelveticaOblique = 7;
inline constexpr int32_t kStdFontTimesRoman = 8;
inline constexpr int32_t kStdFontTimesBold = 9;
inline constexpr int32_t kStdFontTimesItalic = 10;
inline constexpr int32_t kStdFontTimesBoldItalic = 11;
inline constexpr int32_t kStdFontSymbol = 12;
inline constexpr int32_t kStdFontZapfDingbats = 13;

// Embed values of AddTrueTypeFont: reference the installed font only, embed
// it, or embed it even where its licence flags ask not to.
inline constexpr int32_t kEmbedNone = 0;
inline constexpr int32_t kEmbedFont = 1;
inline constexpr int32_t kEmbedForce = 2;

// Measurement units (SetMeasurementUnits); any other value means points.
inline constexpr int32_t kUnitsPoints = 0;
inline constexpr int32_t kUnitsMillimetres = 1;
inline constexpr int32_t kUnitsInches = 2;

// Origins (SetOrigin): the page corner coordinates are measured from;
// any other value means bottom left.
inline constexpr int32_t kOriginBottomLeft = 0;
inline constexpr int32_t kOriginTopLeft = 1;
inline constexpr int32_t kOriginTopRight = 2;
inline constexpr int32_t kOriginBottomRight = 3;

// Linear barcode kinds (DrawBarcode, GetBarcodeWidth).
inline constexpr int32_t kBarcodeCode39 = 1;
inline constexpr int32_t kBarcodeEAN13 = 2;
inline constexpr int32_t kBarcodeCode128 = 3;
inline constexpr int32_t kBarcodePOSTNET = 4;
inline constexpr int32_t kBarcodeInterleaved2of5 = 5;
// Barcode options: Code 39, Code 128 and POSTNET take only 0; EAN-13 and
// Interleaved 2 of 5 take 0..3, where for Interleaved 2 of 5 options 1 and 3
// expect an odd digit count and append the check digit. Adding
// kBarcodeOptionBarWidthReduction (10) to any option narrows the bars.
inline constexpr int32_t kBarcodeOptionNone = 0;
inline constexpr int32_t kBarcodeOptionCheckDigit = 1;
inline constexpr int32_t kBarcodeOptionBarWidthReduction = 10;

// Formats of RenderPageToFile, RenderPageToStream, RenderPageToString and
// RenderDocumentToFile.
inline constexpr int32_t kRenderBMP = 0;
inline constexpr int32_t kRenderJPEG = 1;
inline constexpr int32_t kRenderWMF = 2;
inline constexpr int32_t kRenderEMF = 3;
inline constexpr int32_t kRenderEPS = 4;
inline constexpr int32_t kRenderPNG = 5;
inline constexpr int32_t kRenderGIF = 6;
inline constexpr int32_t kRenderTIFF = 7;
inline constexpr int32_t kRenderEMFPlus = 8;
inline constexpr int32_t kRenderHTML5Canvas = 9;
inline constexpr int32_t kRenderTIFFG4 = 10;

// Renderers (SelectRenderer, SelectedRenderer).
inline constexpr int32_t kRendererDefault = 1;
inline constexpr int32_t kRendererCairo = 2;
inline constexpr int32_t kRendererExternal = 3;

// Option IDs of SetRenderOptions. The flags take 0 or 1; the three progress
// options store a window handle, message number and data (result 0).
inline constexpr int32_t kRenderOptionFormFields = 1;
inline constexpr int32_t kRenderOptionAnnotations = 2;
inline constexpr int32_t kRenderOptionFormFieldsOnly = 3;
inline constexpr int32_t kRenderOptionGammaCorrection = 4;
inline constexpr int32_t kRenderOptionIgnoreICCProfiles = 5;
inline constexpr int32_t kRenderOptionProgressWindow = 6;
inline constexpr int32_t kRenderOptionProgressMessage = 7;
inline constexpr int32_t kRenderOptionProgressData = 8;
inline constexpr int32_t kRenderOptionPathCombineMode = 9;
inline constexpr int32_t kRenderOptionDirectFonts = 10;

// Option IDs of SetGDIPlusOptions, with the values each accepts.
inline constexpr int32_t kGDIPlusOptionUse = 0;                       // 0, 1
inline constexpr int32_t kGDIPlusOptionSmoothing = 1;                 // 0, 1
inline constexpr int32_t kGDIPlusOptionAccurateInterpolation = 2;     // 0, 1
inline constexpr int32_t kGDIPlusOptionSmoothImages = 3;              // 0, 1
inline constexpr int32_t kGDIPlusOptionProcessNullPath = 4;           // 0, 1
inline constexpr int32_t kGDIPlusOptionMonoThreshold = 5;             // 0..255
inline constexpr int32_t kGDIPlusOptionAllowPiggyBack = 6;            // 0, 1
inline constexpr int32_t kGDIPlusOptionStartup = 7;                   // 0..2
inline constexpr int32_t kGDIPlusOptionSuppressBackgroundThread = 8;  // 0, 1
inline constexpr int32_t kGDIPlusOptionEnhanceThinLines = 9;          // 0..10
inline constexpr int32_t kGDIPlusOptionSmoothingMode = 10;            // 1..4
inline constexpr int32_t kGDIPlusOptionInterpolationMode = 11;        // 1..7
inline constexpr int32_t kGDIPlusOptionPixelOffsetMode = 12;          // 1..4

// Options of AddImageFromFile and the other image loaders. They choose how a
// PNG file's alpha channel and 16-bit samples are taken; for a TIFF file the
// option is the page to load (0 and 1 the first); JPEG, BMP and GIF files
// load the same whatever the option. kImageOptionRenderSettings (-1), for
// AddImageFromFile only, also copies the SetGDIPlusOptions settings into
// the document's image settings.
inline constexpr int32_t kImageOptionRenderSettings = -1;
inline constexpr int32_t kImageOptionDefault = 0;        // alpha dropped
inline constexpr int32_t kImageOptionAlphaOnly = 1;      // the alpha as a gray image
inline constexpr int32_t kImageOptionSoftMask = 2;       // soft mask, alpha 8-bit
inline constexpr int32_t kImageOption8Bit = 3;           // alpha dropped, 8-bit
inline constexpr int32_t kImageOptionAlphaOnly8Bit = 4;  // the alpha alone, 8-bit
inline constexpr int32_t kImageOptionSoftMask8Bit = 5;   // soft mask, all 8-bit
inline constexpr int32_t kImageOptionSoftMask16Bit = 6;  // soft mask, all depths kept
inline constexpr int32_t kImageOptionICCProfile = 7;     // with the file's ICC profile

// Options of GetPageText. kTextOptionLines (7) gives plain text in reading
// order, one line per text line, the form a text-conversion tool prints;
// kTextOptionRaw (8) the same text without layout. 0..2 read the content
// streams in drawing order; 3..6 give comma-separated records of text
// blocks (4 and 6 split words, 5 and 6 add character widths).
inline constexpr int32_t kTextOptionPlain = 0;
inline constexpr int32_t kTextOptionPlainSame = 1;  // treated as 0
inline constexpr int32_t kTextOptionPerOperator = 2;
inline constexpr int32_t kTextOptionBlocks = 3;
inline constexpr int32_t kTextOptionWords = 4;
inline constexpr int32_t kTextOptionBlocksWidths = 5;
inline constexpr int32_t kTextOptionWordsWidths = 6;
inline constexpr int32_t kTextOptionLines = 7;
inline constexpr int32_t kTextOptionRaw = 8;

// Text alignment (SetTextAlign); other values mean left.
inline constexpr int32_t kAlignLeft = 0;
inline constexpr int32_t kAlignCenter = 1;
inline constexpr int32_t kAlignRight = 2;
inline constexpr int32_t kAlignJustified = 3;
inline constexpr int32_t kAlignForceJustified = 4;
inline constexpr int32_t kAlignLastJustified = 5;

// Underline styles (SetTextUnderline) and highlight styles (SetTextHighlight).
inline constexpr int32_t kUnderlineNone = 0;
inline constexpr int32_t kUnderlineSingle = 1;
inline constexpr int32_t kUnderlineDouble = 2;
inline constexpr int32_t kUnderlineStrikeout = 3;
inline constexpr int32_t kUnderlineOver = 4;
inline constexpr int32_t kHighlightNone = 0;
inline constexpr int32_t kHighlightSquare = 1;
inline constexpr int32_t kHighlightRounded = 2;

// Vertical placement in DrawTextBox and its forms; the FirstLine values
// keep only the first line. FitTextBox takes the first three, plus
// kFitTextNoWordCut and kFitTextMayGrow.
inline constexpr int32_t kTextBoxMiddle = 0;
inline constexpr int32_t kTextBoxTop = 1;
inline constexpr int32_t kTextBoxBottom = 2;
inline constexpr int32_t kTextBoxFirstLineMiddle = 3;
inline constexpr int32_t kTextBoxFirstLineTop = 4;
inline constexpr int32_t kTextBoxFirstLineBottom = 5;
inline constexpr int32_t kFitTextNoWordCut = 100;
inline constexpr int32_t kFitTextMayGrow = 1000;

// Option IDs of SetTextExtractionOptions (each 0 or 1).
inline constexpr int32_t kTextExtractIgnoreFont = 1;
inline constexpr int32_t kTextExtractIgnoreColor = 2;
inline constexpr int32_t kTextExtractIgnoreBlocks = 3;
inline constexpr int32_t kTextExtractOutputCMYK = 4;
inline constexpr int32_t kTextExtractSortBlocks = 5;
inline constexpr int32_t kTextExtractIgnoreDescenders = 6;
inline constexpr int32_t kTextExtractIgnoreOverlaps = 7;
inline constexpr int32_t kTextExtractIgnoreDuplicates = 8;
inline constexpr int32_t kTextExtractSplitOnDoubleSpace = 9;
inline constexpr int32_t kTextExtractTrimCharsOutsideArea = 10;
inline constexpr int32_t kTextExtractSpecialMatch = 11;
inline constexpr int32_t kTextExtractIgnoreRotated = 12;
inline constexpr int32_t kTextExtractTrimWhitespace = 13;
inline constexpr int32_t kTextExtractOutputNonAscii = 14;
inline constexpr int32_t kTextExtractRemoveUnderscoreLines = 15;

// Destination types (DestType of NewDestination, SetDestProperties,
// the open action, outline and file link methods; GetDestType) and the
// value keys of GetDestValue and SetDestValue. Zooms are in percent.
inline constexpr int32_t kDestXYZ = 1;  // left, top, zoom
inline constexpr int32_t kDestFit = 2;
inline constexpr int32_t kDestFitH = 3;  // top
inline constexpr int32_t kDestFitV = 4;  // left
inline constexpr int32_t kDestFitR = 5;  // left, bottom, right, top
inline constexpr int32_t kDestFitB = 6;
inline constexpr int32_t kDestFitBH = 7;  // top
inline constexpr int32_t kDestFitBV = 8;  // left
inline constexpr int32_t kDestValueLeft = 1;
inline constexpr int32_t kDestValueTop = 2;
inline constexpr int32_t kDestValueBottom = 3;
inline constexpr int32_t kDestValueRight = 4;
inline constexpr int32_t kDestValueZoom = 5;

// Information keys (GetInformation, SetInformation).
inline constexpr int32_t kInfoVersion = 0;
inline constexpr int32_t kInfoAuthor = 1;
inline constexpr int32_t kInfoTitle = 2;
inline constexpr int32_t kInfoSubject = 3;
inline constexpr int32_t kInfoKeywords = 4;
inline constexpr int32_t kInfoCreator = 5;
inline constexpr int32_t kInfoProducer = 6;
inline constexpr int32_t kInfoCreationDate = 7;
inline constexpr int32_t kInfoModDate = 8;
inline constexpr int32_t kInfoXMPSubject = 9;  // set only

// Page boxes (GetPageBox, HasPageBox, SetPageBox, RemovePageBox) and their
// dimensions (GetPageBox).
inline constexpr int32_t kBoxMedia = 1;
inline constexpr int32_t kBoxCrop = 2;
inline constexpr int32_t kBoxBleed = 3;
inline constexpr int32_t kBoxTrim = 4;
inline constexpr int32_t kBoxArt = 5;
inline constexpr int32_t kDimensionLeft = 0;
inline constexpr int32_t kDimensionTop = 1;
inline constexpr int32_t kDimensionWidth = 2;
inline constexpr int32_t kDimensionHeight = 3;
inline constexpr int32_t kDimensionRight = 4;
inline constexpr int32_t kDimensionBottom = 5;

// Form field types (GetFormFieldType, NewFormField, NewChildFormField).
inline constexpr int32_t kFieldUnknown = 0;
inline constexpr int32_t kFieldText = 1;
inline constexpr int32_t kFieldPushButton = 2;
inline constexpr int32_t kFieldCheckBox = 3;
inline constexpr int32_t kFieldRadioButton = 4;
inline constexpr int32_t kFieldChoice = 5;
inline constexpr int32_t kFieldSignature = 6;
inline constexpr int32_t kFieldParent = 7;  // only groups its kids

// Table cell alignments (SetTableCellAlignment) and border numbers.
inline constexpr int32_t kCellTopLeft = 0;
inline constexpr int32_t kCellTopCenter = 1;
inline constexpr int32_t kCellTopRight = 2;
inline constexpr int32_t kCellMiddleLeft = 3;
inline constexpr int32_t kCellMiddleCenter = 4;
inline constexpr int32_t kCellMiddleRight = 5;
inline constexpr int32_t kCellBottomLeft = 6;
inline constexpr int32_t kCellBottomCenter = 7;
inline constexpr int32_t kCellBottomRight = 8;
inline constexpr int32_t kBorderAll = 0;
inline constexpr int32_t kBorderLeft = 1;
inline constexpr int32_t kBorderTop = 2;
inline constexpr int32_t kBorderRight = 3;
inline constexpr int32_t kBorderBottom = 4;

// Error codes read with LastErrorCode (0: no error).
inline constexpr int32_t kErrorNone = 0;
inline constexpr int32_t kErrorEncryptStrength = 101;     // Encrypt: strength outside 0..4
inline constexpr int32_t kErrorEncryptPermissions = 102;  // Encrypt: not from EncodePermissions
inline constexpr int32_t kErrorAlreadyEncrypted = 103;
inline constexpr int32_t kErrorEncryptFailed = 104;
inline constexpr int32_t kErrorInformationKey = 202;     // key outside 0..9
inline constexpr int32_t kErrorBarcodeOption = 301;      // kind and option do not go together
inline constexpr int32_t kErrorBarcodeCharacter = 302;   // a character the kind cannot encode
inline constexpr int32_t kErrorBarcodeCheckDigit = 303;  // wrong check digit
inline constexpr int32_t kErrorInputFile = 401;          // input not opened or loaded
inline constexpr int32_t kErrorReplaceOutput = 402;      // existing output not replaced
inline constexpr int32_t kErrorWriteOutput = 403;        // output not created or written
inline constexpr int32_t kErrorPassword = 404;
inline constexpr int32_t kErrorNotEncrypted = 405;            // DecryptFile
inline constexpr int32_t kErrorFileEncrypted = 406;           // EncryptFile
inline constexpr int32_t kErrorFileEncryptStrength = 407;     // EncryptFile
inline constexpr int32_t kErrorFileEncryptPermissions = 408;  // EncryptFile
inline constexpr int32_t kErrorNotPDF = 409;
inline constexpr int32_t kErrorMergeInputEncrypted = 410;
inline constexpr int32_t kErrorFileMissing = 411;
inline constexpr int32_t kErrorNoPages = 412;     // range selects no page / copy failed
inline constexpr int32_t kErrorFileHandle = 501;  // direct-access handle not valid
inline constexpr int32_t kErrorPDFAMode = 601;
inline constexpr int32_t kErrorMissingGlyphs = 701;  // drawn as spaces
inline constexpr int32_t kErrorInternal = 901;
inline constexpr int32_t kErrorOutOfMemory = 902;
inline constexpr int32_t kErrorFileAccess = 903;
inline constexpr int32_t kErrorDateOrEmpty = 999;  // bad date, or nothing saved

class TVelmoPDF {
public:
    static constexpr int32_t IDBase = 0x58000000;
    static constexpr int32_t IDIndexMask = 0x07FFFFFF;
    // A new object holds one blank document (one 612 x 792 point page),
    // selected with its page 1, in points from the bottom left corner.
    TVelmoPDF();
    ~TVelmoPDF();
    TVelmoPDF(const TVelmoPDF&) = delete;
    TVelmoPDF& operator=(const TVelmoPDF&) = delete;

    // ---- Core ----
    // Code of the last failure (0: none, see kError*); reading it clears it.
    int32_t LastErrorCode();
    // The library's version, "11.14"; clears the error code.
    std::u16string LibraryVersion();
    // The full version, "11.14.1.0"; clears the error code.
    std::u16string LibraryVersionEx();
    // Number of open documents (always at least 1).
    int32_t DocumentCount();
    // ID of open document Index (1..DocumentCount), else 0. A document keeps
    // one ID for its life.
    int32_t GetDocumentID(int32_t Index);
    // ID of the selected document.
    int32_t SelectedDocument();
    // Units of lengths and coordinates for the selected document (kUnits*;
    // any other value means points). Units and origin belong to the document:
    // selecting another brings its own. Always 1.
    int32_t SetMeasurementUnits(int32_t MeasurementUnits);
    // Custom units: NewScale points per unit for the selected document. 1.
    int32_t SetScale(double NewScale);
    // Multiplies the size of the selected document's unit by MultScaleBy. 1.
    int32_t MultiplyScale(double MultScaleBy);
    // The page corner coordinates are measured from (kOrigin*); values
    // outside 0..3 mean bottom left. X mirrors across the selected page's
    // width for origins 2 and 3, Y across its height for 1 and 2; lengths
    // never mirror. 1.
    int32_t SetOrigin(int32_t Origin);
    // The selected document's origin (kOrigin*).
    int32_t GetOrigin();
    // Decimal places (2..8) of numbers the selected document writes; 0 and
    // nothing changed outside that range.
    int32_t SetPrecision(int32_t NewPrecision);
    // Decode mode 1..3 for documents made or loaded from now on; 0 outside.
    int32_t SetDecodeMode(int32_t NewDecodeMode);
    // Folder for temporary files; 0 (and the old folder kept) when it does not
    // exist or a file cannot be written and read back there.
    int32_t SetTempPath(const std::u16string& NewPath);
    // The temporary folder, ending in a separator, or empty.
    std::u16string GetTempPath();
    // 1 when a file can be written to and read back from the temporary folder.
    int32_t TestTempPath();
    // A scratch file the selected document uses while it re-encodes its
    // objects (an existing file of that name is replaced); 1 when made.
    int32_t SetTempFile(const std::u16string& FileName);
    // Number of objects in the selected document.
    int32_t GetObjectCount();
    // Highest object number of the selected document.
    int32_t GetMaxObjectNumber();
    // PDF source of object ObjectNumber of the selected document.
    std::string GetObjectToString(int32_t ObjectNumber);
    // Replaces object ObjectNumber (1..GetMaxObjectNumber, else 0) by the PDF
    // source given.
    int32_t SetObjectFromString(int32_t ObjectNumber, const std::string& Source);
    // Number of a new empty object in the selected document.
    int32_t CreateNewObject();
    // Checks and repairs the selected document's object table. 1.
    int32_t CheckObjects();
    // 1 when object ObjectNumber failed to decode, else 0.
    int32_t GetObjectDecodeError(int32_t ObjectNumber);
    // Number of items of a string list made by a method that returns one; 0
    // for an ID that names no string list.
    int32_t GetStringListCount(int32_t StringListID);
    // Item ItemIndex (1..count) of a string list, else empty.
    std::u16string GetStringListItem(int32_t StringListID, int32_t ItemIndex);
    // Frees a string list; 1, or 0 when the ID names none.
    int32_t ReleaseStringList(int32_t StringListID);

    // ---- Documents ----
    // Adds a blank document (version 1.4, one 612 x 792 point page), selects it
    // and its page 1; its ID, 0 on failure.
    int32_t NewDocument();
    // Opens a PDF file as a new selected document (page 1 current); 1 or 0.
    // Sets 401 for every failure: a missing or unreadable file, a damaged
    // one and a wrong password alike (LoadFromStream and LoadFromString tell
    // 404 apart; DAOpenFile also 409 and 411). A file in which no page tree
    // is found fails too (a file cut before its catalog, a page tree that
    // cannot be read), except one whose catalog names none: it opens
    // without pages. The previously selected document stays selected on
    // failure.
    int32_t LoadFromFile(const std::u16string& FileName, const std::u16string& Password);
    // As LoadFromFile from the stream's bytes; 401 when the data cannot be
    // read, 404 for a wrong password.
    int32_t LoadFromStream(TStream& InStream, const std::u16string& Password);
    // As LoadFromStream from a string of PDF bytes (401, 404).
    int32_t LoadFromString(const std::string& Source, const std::u16string& Password);
    // Writes the selected document to a file; 1, or 0 without an error code
    // when it cannot write. Every save drops the font selection and stamps
    // ModDate with the current time unless it was set through SetInformation.
    int32_t SaveToFile(const std::u16string& FileName);
    // The selected document's file bytes (as SaveToFile); empty with 999 when
    // nothing was produced.
    std::string SaveToString();
    // Writes the bytes of SaveToString at the stream's position (not rewound);
    // 1 when bytes were produced; a stream that cannot take them 0 with 903.
    int32_t SaveToStream(TStream& OutStream);
    // Appends the selected document's changes to the existing file as an
    // incremental update; 1, or 0 without an error code. The update refers to
    // unchanged objects by the offsets of the file the document was loaded
    // from, so FileName should be that file. A document whose offsets do not
    // describe its file (its cross-reference table was rebuilt because the
    // file was damaged, or bytes before its header were skipped) or that was
    // not loaded from a file is not appended: the whole document is written
    // as SaveToFile writes it, replacing FileName, and the file's old bytes
    // are not kept as the start of the new one (a signature made over them
    // no longer covers a prefix of the file).
    int32_t AppendToFile(const std::u16string& FileName);
    // The original file bytes AppendToString appends to. 1.
    int32_t SetAppendInputFromString(const std::string& Source);
    // An incremental update of the selected document after the bytes set by
    // SetAppendInputFromString. For a document whose offsets do not describe
    // its file (see AppendToFile) mode 1 gives an empty string and the other
    // modes the whole document as SaveToString writes it.
    std::string AppendToString(int32_t AppendMode);
    // Makes the document DocumentID the selected one; 0 for an unknown ID.
    int32_t SelectDocument(int32_t DocumentID);
    // Closes a document; 1, 0 for an unknown ID. Removing the selected one
    // selects the previous document (the next when it was first); removing the
    // only one leaves a new blank document selected.
    int32_t RemoveDocument(int32_t DocumentID);
    // Appends the pages of another open document to the selected one and
    // closes the other; 0 for the selected document's own ID or an unknown one.
    // The selected document takes the higher of the two versions.
    int32_t MergeDocument(int32_t DocumentID);
    // Replaces the selected document by a new one holding PageCount pages from
    // StartPage (clipped to the last page); 412 and 0 when no page is copied.
    int32_t ExtractPages(int32_t StartPage, int32_t PageCount);
    // As ExtractPages for a range list such as "1-3,7": pages ascending, each
    // once ("3,1,1" gives 1 and 3); characters the list syntax does not know
    // are dropped ("1,x,2" is pages 1 and 2). 412 and 0 when no page is copied.
    int32_t ExtractPageRanges(const std::u16string& RangeList);

    // ---- Document properties ----
    // Information keys: 0 the version, 1 Author, 2 Title, 3 Subject, 4
    // Keywords, 5 Creator, 6 Producer, 7 CreationDate, 8 ModDate (both read
    // completed to the full date form; error 999 when that fails), 9 the XMP
    // dc:subject (set only; error 202 for a key outside 0 … 9).
    // An information entry (kInfo*) of the selected document; clears the
    // error code.
    std::u16string GetInformation(int32_t Key);
    // Sets an information entry (kInfo*); 0 with 202 for a key outside 0..9.
    // A ModDate set here is kept by later saves.
    int32_t SetInformation(int32_t Key, const std::u16string& NewValue);
    // Custom entries: standard keys (and any leading part of one, and the
    // empty key) are refused with an empty result or 0. Location 1 is the
    // information dictionary, 2 the catalog; Options 1 stores catalog data
    // as a stream, 2 as a compressed stream, else as a string.
    std::u16string GetCustomInformation(const std::u16string& Key);
    // Sets a custom information entry; 0 for a standard key.
    int32_t SetCustomInformation(const std::u16string& Key, const std::u16string& NewValue);
    // Removes a custom information entry. 1.
    int32_t RemoveCustomInformation(const std::u16string& Key);
    // The custom keys of Location 1 (information) or 2 (catalog); else empty.
    std::u16string GetCustomKeys(int32_t Location);
    // A custom catalog entry; empty for a standard catalog key.
    std::u16string GetCatalogInformation(const std::u16string& Key);
    // Sets a custom catalog entry; 0 for a standard catalog key.
    int32_t SetCatalogInformation(const std::u16string& Key, const std::u16string& NewValue);
    // Raw bytes of a custom entry of Location 1 or 2; empty otherwise.
    std::string RetrieveCustomDataToString(const std::string& Key, int32_t Location);
    // Stores raw bytes under a custom key of Location 1 or 2 (Options as
    // above); 0 for a standard key or another location.
    int32_t StoreCustomDataFromString(const std::string& Key, const std::string& NewValue,
                                      int32_t Location, int32_t Options);
    // Writes through a temporary file that takes the name only when whole.
    int32_t RetrieveCustomDataToFile(const std::u16string& Key, const std::u16string& FileName,
                                     int32_t Location);
    // As StoreCustomDataFromString with a file's bytes; 0 for a missing file.
    int32_t StoreCustomDataFromFile(const std::u16string& Key, const std::u16string& FileName,
                                    int32_t Location, int32_t Options);
    // Comment lines written after the file header. 1.
    int32_t SetHeaderCommentsFromString(const std::string& Source);
    // The selected document's XMP metadata.
    std::u16string GetDocumentMetadata();
    // Replaces the selected document's XMP metadata. 1.
    int32_t SetDocumentMetadata(const std::u16string& XMP);
    // Part 0 or 1 of the document's file identifier.
    std::u16string GetDocumentIdentifier(int32_t Part, int32_t Options);
    // A list of the selected document's resources.
    std::u16string GetDocumentResourceList();
    // File name the selected document was loaded from (LoadFromFile).
    std::u16string GetDocumentFileName();
    // Size in bytes of the file the selected document was loaded from.
    int64_t GetDocumentFileSize();
    // 1 when the document was rebuilt while loading.
    int32_t GetDocumentRepaired();
    // 1 when the loaded file is linearized; clears the error code.
    int32_t IsLinearized();
    // 1 when the document is tagged.
    int32_t IsTaggedPDF();
    // Options 1 … 16 (HideToolbar … NumCopies) with their value numbers.
    int32_t SetViewerPreferences(int32_t Option, int32_t NewValue);
    // The value of a viewer preference option (as SetViewerPreferences).
    int32_t GetViewerPreferences(int32_t Option);
    // Layouts 4 and 5 raise a version below 1.5 to 1.5.
    // Page layout on opening: 0 single page, 1 one column, 2 two columns
    // left, 3 two columns right, 4 two pages left, 5 two pages right, 6 none;
    // other values mean 0.
    int32_t SetPageLayout(int32_t NewPageLayout);
    // The page layout (as SetPageLayout).
    int32_t GetPageLayout();
    // Page mode on opening: 0 none, 1 outlines, 2 thumbnails, 3 full screen,
    // 4 optional content, 5 attachments; other values mean 0.
    int32_t SetPageMode(int32_t NewPageMode);
    // The page mode (as SetPageMode).
    int32_t GetPageMode();
    // Items 100 … 199; mode 1 switches one on, 0 off.
    int32_t SetCompatibility(int32_t CompatibilityItem, int32_t CompatibilityMode);
    // Only mode 2, on a document not loaded from a file: adds the output
    // intent.
    int32_t SetPDFAMode(int32_t NewMode);

    // ---- Pages ----
    // Number of pages of the selected document.
    int32_t PageCount();
    // Number of the selected page (1-based).
    int32_t SelectedPage();
    // Selects the page drawing and page methods work on; 1, or 0 without an
    // error code for a number outside 1..PageCount. The selected font and text
    // size carry over.
    int32_t SelectPage(int32_t PageNumber);
    // Appends a page the size of the selected one and selects it; the new page
    // number, 0 on failure.
    int32_t NewPage();
    // Appends PageCount (1..99999) pages the size of the selected one; the new
    // page count, 0 on failure.
    int32_t NewPages(int32_t PageCount);
    // Inserts PageCount (1..9999) pages the size of the selected one at
    // StartPage; the new page count, 0 on failure.
    int32_t InsertPages(int32_t StartPage, int32_t PageCount);
    // Appends copies of pages StartPage..EndPage RepeatCount times; 0 unless
    // 1 <= StartPage <= EndPage <= PageCount.
    int32_t ClonePages(int32_t StartPage, int32_t EndPage, int32_t RepeatCount);
    // Deletes PageCount pages from StartPage (clipped to the last page); the
    // last page always survives. The new page count, 0 when nothing could be
    // deleted. Selects page 1 and unlinks outlines from the deleted pages.
    int32_t DeletePages(int32_t StartPage, int32_t PageCount);
    // Moves the selected page to NewPosition (1..PageCount, not its own
    // number, else 0). 1.
    int32_t MovePage(int32_t NewPosition);
    // Takes the selected page out of the page list (its objects stay in the
    // file) and selects the page before it; 0 for a one-page document.
    int32_t HidePage();
    // Width of the selected page in units.
    double PageWidth();
    // Height of the selected page in units.
    double PageHeight();
    // Sets the selected page's media and crop box to this size in units; 0 and
    // nothing changed when the size cannot be stored.
    int32_t SetPageDimensions(double NewPageWidth, double NewPageHeight);
    // Sizes the selected page by paper name ("A4", "Letter", "Ledger"...; case
    // does not matter; " Landscape" turns it); 0 for an unknown name.
    int32_t SetPageSize(const std::u16string& PaperName);
    // The selected page's user unit, 1.0 when it has none.
    double GetPageUserUnit();
    // Sets the selected page's user unit, 1 <= UserUnit < 75000, else 0.
    int32_t SetPageUserUnit(double UserUnit);
    // Sets the selected page's rotation in degrees; 0 for an angle that is not
    // a multiple of 90.
    int32_t RotatePage(int32_t PageRotation);
    // The selected page's rotation in degrees.
    int32_t PageRotation();
    // Sets the selected page's crop box (units and origin). 1.
    int32_t SetCropBox(double Left, double Top, double Width, double Height);
    // One dimension (kDimension*) of a page box (kBox*) of the selected page,
    // in units from the origin; 0 for a box outside 1..5 or a dimension
    // outside 0..5.
    double GetPageBox(int32_t BoxType, int32_t Dimension);
    // 1 when the selected page has the box (kBox*), else 0.
    int32_t HasPageBox(int32_t BoxType);
    // Sets a page box (kBox*) of the selected page; 0 for a box outside 1..5.
    int32_t SetPageBox(int32_t BoxType, double Left, double Top, double Width, double Height);
    // Removes a page box (kBoxCrop..kBoxArt; the media box stays, 0).
    int32_t RemovePageBox(int32_t BoxType);
    // The selected image becomes the selected page's thumbnail; 0 without one.
    int32_t SetPageThumbnail();
    // Gives the selected page a transparency group: CS 1 DeviceRGB, 2
    // DeviceCMYK (else 0); Isolate and Knockout 1 switch those flags on.
    int32_t SetPageTransparencyGroup(int32_t CS, int32_t Isolate, int32_t Knockout);
    // Names of the colour spaces the selected page uses.
    std::u16string GetPageColorSpaces(int32_t Options);
    // Rebuilds the page tree as a balanced tree; Options must be 0.
    int32_t BalancePageTree(int32_t Options);
    // Appends pages of another open document by range list ("1-3,7"; ascending,
    // each once; unknown characters dropped); 412 and 0 when none is copied.
    int32_t CopyPageRanges(int32_t DocumentID, const std::u16string& RangeList);
    // As CopyPageRanges; Options 1 keeps the list's order and repeats.
    int32_t CopyPageRangesEx(int32_t DocumentID, const std::u16string& RangeList, int32_t Options);
    // Turns page Page into a captured page to draw elsewhere and removes it
    // from the page list; its ID, 0 for a one-page document or a page out of
    // range.
    int32_t CapturePage(int32_t Page);
    // As CapturePage, with capture options.
    int32_t CapturePageEx(int32_t Page, int32_t Options);
    // Draws a captured page of the selected document into the box on the
    // selected page; 1 or 0.
    int32_t DrawCapturedPage(int32_t CaptureID, double Left, double Top, double Width,
                             double Height);
    // Draws a captured page with its bottom left corner at (Left, Bottom),
    // rotated by Angle degrees about it; 1 or 0.
    int32_t DrawRotatedCapturedPage(int32_t CaptureID, double Left, double Bottom, double Width,
                                    double Height, double Angle);
    // Draws a captured page through a matrix given in points (not converted).
    int32_t DrawCapturedPageMatrix(int32_t CaptureID, double M11, double M12, double M21,
                                   double M22, double MDX, double MDY);
    // Puts a captured page into an optional content group; 1 or 0.
    int32_t SetCapturedPageOptional(int32_t CaptureID, int32_t OptionalContentGroupID);
    // Gives a captured page a transparency group (CS 1 RGB, 2 CMYK; else 0).
    int32_t SetCapturedPageTransparencyGroup(int32_t CaptureID, int32_t CS, int32_t Isolate,
                                             int32_t Knockout);

    // ---- Fonts (selection) ----
    // Selects a font of the selected document for drawing at 12 points; 0 and
    // nothing changed for an ID that names no font of the selected document.
    int32_t SelectFont(int32_t FontID);
    // ID of the selected font, 0 when none.
    int32_t SelectedFont();

    // ---- Fonts ----
    // Adds one of the 14 standard fonts (kStdFont*; never embedded) to the
    // selected document and selects it at 12 points; its ID, 0 outside 0..13.
    int32_t AddStandardFont(int32_t StandardFontID);
    // Adds an installed TrueType font by family name and selects it; Embed
    // kEmbedNone references it, kEmbedFont embeds it, kEmbedForce embeds it
    // even against its licence flags. A style suffix " [Bold]", " [Italic]" or
    // " [BoldItalic]" is cut off first; 0 for a family that is not installed.
    int32_t AddTrueTypeFont(const std::u16string& FontName, int32_t Embed);
    // Adds and embeds a Type 1 font from a font file and selects it; its ID,
    // 0 when the file cannot be read.
    int32_t AddType1Font(const std::u16string& FileName);
    // Adds and embeds a TrueType or OpenType (CFF) font from a file that need
    // not be installed, and selects it; its ID, 0 when the file is missing or
    // unreadable.
    int32_t AddTrueTypeFontFromFile(const std::u16string& FileName);
    // As AddTrueTypeFontFromFile; Options must be 0.
    int32_t AddOpenTypeFontFromFile(const std::u16string& FileName, int32_t Options);
    // Adds an embedded subset of an installed font holding only the distinct
    // characters of SubsetChars (at most 255) and selects it; CharsetIndex 1..19
    // (1 ANSI, 3 symbol, 16 East European, 17 Russian...); 0 for a family that
    // is not installed (style suffix cut off as in AddTrueTypeFont).
    int32_t AddSubsettedFont(const std::u16string& FontName, int32_t CharsetIndex,
                             const std::u16string& SubsetChars);
    // Adds an embedded TrueType subset of an installed font that can grow
    // later (UpdateTrueTypeSubsettedFont) and selects it; Options 0..5. 0 for
    // a family that is not installed (style suffix cut off first).
    int32_t AddTrueTypeSubsettedFont(const std::u16string& FontName,
                                     const std::u16string& SubsetChars, int32_t Options);
    // Adds characters to the selected growing subset and rebuilds it. Always 0.
    int32_t UpdateTrueTypeSubsettedFont(const std::u16string& SubsetChars);
    // Adds one of eight predefined CJK fonts (1..8, else 0) and selects it.
    int32_t AddCJKFont(int32_t CJKFontID);
    // Reads the fonts of a loaded document into its font list (composite fonts
    // are counted but not added); the count found.
    int32_t FindFonts();
    // Replaces the fonts of every page and of the form as Options say. 1.
    int32_t ReplaceFonts(int32_t Options);
    // Whether the font programs embedded from now on in the selected
    // document are Flate-compressed: 1 compresses, 0 stores them as they
    // are. Compression is off by default, so a whole TrueType font embedded
    // without CompressFonts(1) keeps its full file size in the output.
    // Fonts added before the call keep their form. 1, or 0 for any other
    // value of Compress.
    int32_t CompressFonts(int32_t Compress);
    // Number of fonts of the selected document.
    int32_t FontCount();
    // ID of font Index (1..FontCount), else 0.
    int32_t GetFontID(int32_t Index);
    // Name of the selected font; empty without one.
    std::u16string FontName();
    // Resource name the selected font has in content streams.
    std::u16string FontReference();
    // Family name of the selected font.
    std::u16string FontFamily();
    // Kind of the selected font: 1 unknown, 2 standard, 3 TrueType referenced,
    // 4 TrueType embedded, 5 packaged, 6 Type 1, 7 subset, 8 Type 3, 9 Type 1
    // CID, 10 TrueType CID, 11 CJK; 0 without a font.
    int32_t FontType();
    // Byte length of the selected TrueType font's embedded program, else 0.
    int32_t FontSize();
    // 1 when the selected font is embedded.
    int32_t GetFontIsEmbedded();
    // 1 when the selected font is a subset.
    int32_t GetFontIsSubsetted();
    // Object number of the selected font's dictionary.
    int32_t GetFontObjectNumber();
    // 1 when a descriptor flag of the selected font is set: 1 FixedPitch, 2
    // Serif, 3 Symbolic, 4 Script, 5 Italic, 6 AllCap, 7 SmallCap, 8 ForceBold.
    int32_t GetFontFlags(int32_t FontFlagItemID);
    // Sets the selected font's descriptor flags (non-zero sets; Symbolic 0
    // writes Nonsymbolic). 1.
    int32_t SetFontFlags(int32_t Fixed, int32_t Serif, int32_t Symbolic, int32_t Script,
                         int32_t Italic, int32_t AllCap, int32_t SmallCap, int32_t ForceBold);
    // A metric of the selected font in font units: 1 ascent, 2 descent, 3
    // internal leading, 4 external leading, 5 height, 6 average width.
    int32_t GetFontMetrics(int32_t MetricType);
    // Encoding of the selected font: 0 or 5 none, 1 MacRoman, 2 WinAnsi, 4
    // MacExpert; other values 0 and nothing changed.
    int32_t SetFontEncoding(int32_t Encoding);
    // The selected font's encoding: 1 MacRoman, 2 WinAnsi, 3 MacExpert, 5
    // none, 0 other or no font.
    int32_t GetFontEncoding();
    // The characters of an encoding in ascending order; only 2 (WinAnsi, 216
    // characters) gives any.
    std::u16string GetUnicodeCharactersFromEncoding(int32_t Encoding);
    // Width of a character code of the selected font, in thousandths of the
    // text size.
    int32_t CharWidth(int32_t CharCode);
    // Sets the selected font's width of a character code (thousandths). 1.
    int32_t SetCharWidth(int32_t CharCode, int32_t NewWidth);
    // Kerning of a pair of exactly two characters in the selected font; 0 for
    // none or another length.
    int32_t GetKerning(const std::u16string& CharPair);
    // Sets the kerning of a two-character pair in the selected font; 0 for
    // another length.
    int32_t SetKerning(const std::u16string& CharPair, int32_t Adjustment);
    // 1 when the selected font has kerning pairs.
    int32_t FontHasKerning();
    // 0 load kerning pairs but do not apply them, 1 apply them, 2 do not load
    // them for later fonts; other values 0.
    int32_t UseKerning(int32_t Kern);
    // Writes the selected font's program to a file; 1 or 0.
    int32_t SaveFontToFile(const std::u16string& FileName);
    // 1 when any page of the selected document has font resources.
    int32_t HasFontResources();
    // 1 when page PageNumber has font resources.
    int32_t PageHasFontResources(int32_t PageNumber);
    // Sorted family names of the installed fonts of a character set index
    // (1..19, else empty); Options 0 quoted and comma-separated, 1 one a line.
    std::u16string GetInstalledFontsByCharset(int32_t CharsetIndex, int32_t Options);
    // As GetInstalledFontsByCharset for a code page (1252, 1250, 932...);
    // empty for an unlisted one.
    std::u16string GetInstalledFontsByCodePage(int32_t CodePage, int32_t Options);
    // Adds a font name that pages imported from a canvas reference instead of
    // embedding; 0 when it is already listed.
    int32_t NoEmbedFontListAdd(const std::u16string& FontName);
    // Number of names in the no-embed list.
    int32_t NoEmbedFontListCount();
    // Name Index (1..count) of the no-embed list, else empty.
    std::u16string NoEmbedFontListGet(int32_t Index);
    // Removes name Index (1..count) of the no-embed list; 0 outside.
    int32_t NoEmbedFontListRemoveIndex(int32_t Index);
    // Removes a name of the no-embed list; 0 when absent.
    int32_t NoEmbedFontListRemoveName(const std::u16string& FontName);
    // Empties the no-embed list. 1.
    int32_t NoEmbedFontListRemoveAll();

    // ---- Text state, drawing and measuring ----
    // Lengths and positions are in the caller's units and origin; sizes,
    // rise, scaling, dashes and underline settings in points. A character
    // the selected font cannot draw is drawn and measured as a space, and
    // the drawing or measuring call sets error code 701.
    int32_t SetTextSize(double TextSize);
    // The current text size in points.
    double GetTextSize();
    // Text colour, RGB components 0..1 (also the underline colour). 1.
    int32_t SetTextColor(double Red, double Green, double Blue);
    // Text colour in CMYK 0..1; 601 and 0 in PDF/A modes 1 and 2.
    int32_t SetTextColorCMYK(double C, double M, double Y, double K);
    // Text colour as a tint (0..1) of a separation of the selected document
    // (AddSeparationColor); 0 for an unknown name, 601 and 0 in PDF/A 1 and 2.
    int32_t SetTextColorSep(const std::u16string& ColorName, double Tint);
    // Fills text with a shading made by a New*Shader method; 0 for an unknown
    // name, 601 and 0 in PDF/A modes 1 and 2.
    int32_t SetTextShader(const std::u16string& ShaderName);
    // Text rendering mode 0..7 (0 fill, 1 stroke, 2 both, 3 invisible, 4..7
    // the same adding to the clip); other values mean 0. 1.
    int32_t SetTextMode(int32_t TextMode);
    // Alignment (kAlign*: 0 left, 1 centre, 2 right, 3 justified, 4 force
    // justified, 5 last line justified); other values mean left. 1.
    int32_t SetTextAlign(int32_t TextAlign);
    // Extra space between lines of box and wrapped text, in units. 1.
    int32_t SetTextSpacing(double Spacing);
    // Extra space after each word space, in units. 1.
    int32_t SetTextWordSpacing(double WordSpacing);
    // Extra space after each character, in units. 1.
    int32_t SetTextCharSpacing(double CharSpacing);
    // Horizontal text scaling in percent (100 normal). 1.
    int32_t SetTextScaling(double ScalePercentage);
    // Baseline rise in points (not converted). 1.
    int32_t SetTextRise(double Rise);
    // Underline style (kUnderline*: 0 none, 1 single, 2 double, 3 strikeout,
    // 4 over); other values mean none. 1.
    int32_t SetTextUnderline(int32_t Underline);
    // Underline colour, RGB 0..1. 1.
    int32_t SetTextUnderlineColor(double Red, double Green, double Blue);
    // Underline colour in CMYK; 601 and 0 in PDF/A modes 1 and 2.
    int32_t SetTextUnderlineColorCMYK(double C, double M, double Y, double K);
    // Underline colour as a separation tint; 0 for an unknown name, 601 in
    // PDF/A modes 1 and 2.
    int32_t SetTextUnderlineColorSep(const std::u16string& ColorName, double Tint);
    // Dashed underline, on and off lengths in points (clears a custom dash). 1.
    int32_t SetTextUnderlineDash(double DashOn, double DashOff);
    // Underline dash pattern ("3 2 1 2") and phase, in points. 1.
    int32_t SetTextUnderlineCustomDash(const std::u16string& DashPattern, double DashPhase);
    // Underline line width in points. 1.
    int32_t SetTextUnderlineWidth(double UnderlineWidth);
    // Distance of the underline from the baseline in points. 1.
    int32_t SetTextUnderlineDistance(double UnderlineDistance);
    // Highlight behind drawn text (kHighlight*: 0 none, 1 square, 2
    // rounded); other values mean none. 1.
    int32_t SetTextHighlight(int32_t Highlight);
    // Highlight colour, RGB 0..1. 1.
    int32_t SetTextHighlightColor(double Red, double Green, double Blue);
    // Highlight colour in CMYK; 601 and 0 in PDF/A modes 1 and 2.
    int32_t SetTextHighlightColorCMYK(double C, double M, double Y, double K);
    // Highlight colour as a separation tint; 0 for an unknown name, 601 in
    // PDF/A modes 1 and 2.
    int32_t SetTextHighlightColorSep(const std::u16string& ColorName, double Tint);
    // Resets spacing, scaling, rise, underline and highlight. 1.
    int32_t ClearTextFormatting();
    // Stores the current font and text state under a name. 1.
    int32_t SaveStyle(const std::u16string& StyleName);
    // Restores a saved style; 0 for an unknown name.
    int32_t ApplyStyle(const std::u16string& StyleName);
    // Removes a saved style; 0 for an unknown name.
    int32_t RemoveStyle(const std::u16string& StyleName);
    // Line separator of box and wrapped text (CR LF in a new document). 1.
    int32_t SetBreakString(const std::u16string& NewBreakString);
    // Draws one line of text at the point in the current font, size, colour
    // and alignment; adds Helvetica when no font is selected. 1 (also for an
    // empty text, which draws nothing).
    int32_t DrawText(double XPos, double YPos, const std::u16string& Text);
    // Draws each character Spacing units after the previous one's start. 1.
    int32_t DrawSpacedText(double XPos, double YPos, double Spacing, const std::u16string& Text);
    // Draws one line per Delimiter-separated piece of Text, downwards. 1.
    int32_t DrawMultiLineText(double XPos, double YPos, const std::u16string& Delimiter,
                              const std::u16string& Text);
    // Draws Text wrapped to Width from the point; 0 when Width cannot hold one
    // "W" of the current font.
    int32_t DrawWrappedText(double XPos, double YPos, double Width, const std::u16string& Text);
    // Draws text rotated by Angle degrees (0..360, else 0) about the point; 0
    // for an empty text.
    int32_t DrawRotatedText(double XPos, double YPos, double Angle, const std::u16string& Text);
    // As DrawMultiLineText rotated by Angle (0..360, else 0); 0 for an empty
    // text.
    int32_t DrawRotatedMultiLineText(double XPos, double YPos, double Angle,
                                     const std::u16string& Delimiter, const std::u16string& Text);
    // Draws Text wrapped into the box: Options 0 middle, 1 top, 2 bottom
    // (kTextBox*), lines below the box dropped; 3..5 the same keeping only the
    // first line. The number of lines drawn; 0 for Options outside 0..5 or a
    // box narrower than one "W".
    int32_t DrawTextBox(double Left, double Top, double Width, double Height,
                        const std::u16string& Text, int32_t Options);
    // As DrawTextBox with the box rotated by Angle degrees about its top left
    // corner.
    int32_t DrawRotatedTextBox(double Left, double Top, double Width, double Height, double Angle,
                               const std::u16string& Text, int32_t Options);
    // Border 1 a rectangle, 2 a rounded one of corner Radius points; DrawOptions
    // 0 outline, 1 fill, 2 both.
    int32_t DrawRotatedTextBoxEx(double Left, double Top, double Width, double Height,
                                 double Angle, const std::u16string& Text, int32_t Options,
                                 int32_t Border, double Radius, int32_t DrawOptions);
    // As DrawTextBox with the box placed by a matrix in points (not
    // converted).
    int32_t DrawTextBoxMatrix(double Width, double Height, const std::u16string& Text,
                              int32_t Options, double M11, double M12, double M21, double M22,
                              double MDX, double MDY);
    // Draws Text in the box at the largest size that fits, then restores the
    // size. Options 0..2 (kTextBoxMiddle..kTextBoxBottom) place it as
    // DrawTextBox; add kFitTextNoWordCut (100) so that no word is cut,
    // kFitTextMayGrow (1000) to let the size grow above the current one;
    // else 0.
    int32_t FitTextBox(double Left, double Top, double Width, double Height,
                       const std::u16string& Text, int32_t Options);
    // As FitTextBox with the box rotated by Angle degrees.
    int32_t FitRotatedTextBox(double Left, double Top, double Width, double Height, double Angle,
                              const std::u16string& Text, int32_t Options);
    // Draws text along a circle of Radius around the point starting at Angle
    // degrees; DrawOptions 1 runs it the other way (0..1, else 0); 0 for an
    // empty text.
    int32_t DrawTextArc(double XPos, double YPos, double Radius, double Angle,
                        const std::u16string& Text, int32_t DrawOptions);
    // Draws text where the last drawn text ended, left aligned. 1.
    int32_t AppendText(const std::u16string& Text);
    // Moves the append point right by RelativeSpace times the text height. 1.
    int32_t AppendSpace(double RelativeSpace);
    // Width of a text in the current font and size, in units; clears the
    // error code and sets 701 when a character had to be measured as a space.
    double GetTextWidth(const std::u16string& Text);
    // Height of the current font's bounding box at the current size, in units.
    double GetTextHeight();
    // Ascent of the current font at the current size, in units.
    double GetTextAscent();
    // Descent of the current font at the current size, in units.
    double GetTextDescent();
    // An edge of the font bounding box at the current size, in units: Edge 1
    // left, 2 top, 3 right, 4 bottom; other values 0.
    double GetTextBound(int32_t Edge);
    // The lines Text wraps into at Width, joined by Delimiter; empty when
    // Width cannot hold more than one "W".
    std::u16string GetWrappedText(double Width, const std::u16string& Delimiter,
                                  const std::u16string& Text);
    // As GetWrappedText, keeping the break string between lines.
    std::u16string GetWrappedTextBreakString(double Width, const std::u16string& Delimiter,
                                             const std::u16string& Text);
    // Height the text takes wrapped to Width, in units; 0 for too narrow a
    // width.
    double GetWrappedTextHeight(double Width, const std::u16string& Text);
    // Number of lines the text wraps into at Width; 0 for too narrow a width.
    int32_t GetWrappedTextLineCount(double Width, const std::u16string& Text);

    // ---- HTML text ----
    // The four fonts the markup switches between; the first one chosen in a
    // document fills all four. FontSet has no effect.
    // Font of plain text in markup (a font of the selected document, else 0).
    int32_t SetHTMLNormalFont(const std::u16string& FontSet, int32_t FontID);
    // Font of bold text in markup.
    int32_t SetHTMLBoldFont(const std::u16string& FontSet, int32_t FontID);
    // Font of italic text in markup.
    int32_t SetHTMLItalicFont(const std::u16string& FontSet, int32_t FontID);
    // Font of bold italic text in markup.
    int32_t SetHTMLBoldItalicFont(const std::u16string& FontSet, int32_t FontID);
    // Positions and widths in the caller's units and origin; the matrix in
    // points, unconverted. The box forms return the text that did not fit.
    // None of them changes the painter's plain-text state.
    // Draws marked-up text from (Left, Top) wrapped at Width; 0 for a Width of
    // 0 or below.
    int32_t DrawHTMLText(double Left, double Top, double Width, const std::u16string& HTMLText);
    // As DrawHTMLText keeping to Height; the text that did not fit.
    std::u16string DrawHTMLTextBox(double Left, double Top, double Width, double Height,
                                   const std::u16string& HTMLText);
    // As DrawHTMLText placed by a matrix in points.
    int32_t DrawHTMLTextMatrix(double Width, const std::u16string& HTMLText, double M11,
                               double M12, double M21, double M22, double MDX, double MDY);
    // As DrawHTMLTextBox placed by a matrix in points.
    std::u16string DrawHTMLTextBoxMatrix(double Width, double Height,
                                         const std::u16string& HTMLText, double M11, double M12,
                                         double M21, double M22, double MDX, double MDY);
    // Height of marked-up text wrapped at Width, in units; 0 for an empty text
    // or a Width of 0 or below.
    double GetHTMLTextHeight(double Width, const std::u16string& HTMLText);
    // Width of the widest line of marked-up text wrapped at MaxWidth, in units.
    double GetHTMLTextWidth(double MaxWidth, const std::u16string& HTMLText);
    // Number of lines marked-up text takes wrapped at Width.
    int32_t GetHTMLTextLineCount(double Width, const std::u16string& HTMLText);

    // ---- Barcodes ----
    // Each draws on the selected page with the painter state put back
    // afterwards; the bars are black unless the host chose a fill colour.
    // Draws a linear barcode (kBarcode*) filling the box on the selected page,
    // in the fill colour (black when none was chosen). Options per kind as
    // kBarcodeOption* says; a text ending in "/RC", "/RA" or "/RU" is turned
    // clockwise, anticlockwise or upside down. 1, or 0 with 301 for a kind and
    // option that do not go together, 302 or 303 for a bad EAN-13 text, and no
    // code for a text of the wrong length or characters.
    int32_t DrawBarcode(double Left, double Top, double Width, double Height,
                        const std::u16string& Text, int32_t Barcode, int32_t Options);
    // The width of a linear symbol whose narrowest element is NominalWidth,
    // in NominalWidth's units; 0.0 for a refused text or kind.
    double GetBarcodeWidth(double NominalWidth, const std::u16string& Text, int32_t Barcode);
    // Draws a PDF417 symbol with its top left corner at the point, 2-point
    // modules and automatic rows, columns and error level; Options is the
    // orientation 0..3, else 0. 1 when the text could be encoded.
    int32_t DrawPDF417Symbol(double Left, double Top, const std::u16string& Text,
                             int32_t Options);
    // As DrawPDF417Symbol with fixed columns and rows (0 automatic), error
    // level (-1 automatic), module size in units and height to width ratio.
    int32_t DrawPDF417SymbolEx(double Left, double Top, const std::u16string& Text,
                               int32_t Options, int32_t FixedColumns, int32_t FixedRows,
                               int32_t ErrorLevel, double ModuleSize, double HeightWidthRatio);
    // Draws a Data Matrix symbol; Encoding must be 1, SymbolSize 0..29 (0
    // automatic), Options mod 100 the orientation 0..3; else 0. 1.
    int32_t DrawDataMatrixSymbol(double Left, double Top, double ModuleSize,
                                 const std::u16string& Text, int32_t Encoding, int32_t SymbolSize,
                                 int32_t Options);
    // Draws a QR code SymbolSize units wide; EncodeOptions 0..5, DrawOptions
    // 0..3, else 0. 1 when drawn.
    int32_t DrawQRCode(double Left, double Top, double SymbolSize, const std::u16string& Text,
                       int32_t EncodeOptions, int32_t DrawOptions);
    // Draws a 4-state postal barcode from its digits with the bar sizes
    // given; Options 10 and above narrow the bars. 1 when drawn; clears the
    // error code.
    int32_t DrawIntelligentMailBarcode(double Left, double Top, double BarWidth,
                                       double FullBarHeight, double TrackerHeight,
                                       double SpaceWidth, const std::u16string& BarcodeData,
                                       int32_t Options);

    // ---- Images ----
    // Adds an image file (JPEG, PNG, BMP, GIF, TIFF, WMF, EMF) to the selected
    // document and selects it; Options are kImageOption* (for TIFF the page
    // number). Its ID, or 0 without an error code when the file is missing or
    // not an image; the previously selected image then stays selected.
    int32_t AddImageFromFile(const std::u16string& FileName, int32_t Options);
    // As AddImageFromFile from a stream's bytes (read from its start).
    int32_t AddImageFromStream(TStream& InStream, int32_t Options);
    // As AddImageFromFile from a string of file bytes.
    int32_t AddImageFromString(const std::string& Source, int32_t Options);
    // As AddImageFromFile from DataLength bytes at Offset of a file.
    int32_t AddImageFromFileOffset(const std::u16string& FileName, int32_t Offset,
                                   int32_t DataLength, int32_t Options);
    // Adds an image from raw sample data with the dictionary values given
    // (ColorSpace "DeviceRGB"..., Filter, Decode array text) and selects it;
    // its ID, 0 on failure.
    int32_t AddImageDirectFromString(const std::string& Source, int32_t Width, int32_t Height,
                                     int32_t BitsPerComponent, const std::u16string& ColorSpace,
                                     const std::u16string& Filter, const std::u16string& Decode,
                                     int32_t Interpolate);
    // Number of images in the selected document's image list.
    int32_t ImageCount();
    // ID of image Index (1..ImageCount), else 0.
    int32_t GetImageID(int32_t Index);
    // Selects an image of the selected document; 0 and nothing changed for an
    // ID that names none.
    int32_t SelectImage(int32_t ImageID);
    // ID of the selected image, 0 when none.
    int32_t SelectedImage();
    // Width of the selected image in pixels; 0 without one.
    int32_t ImageWidth();
    // Height of the selected image in pixels; 0 without one.
    int32_t ImageHeight();
    // Format of the selected image: 1 JPEG, 2 BMP, 3 TIFF, 4 PNG, 5 WMF, 6 EMF,
    // 7 GIF; 0 unknown or none.
    int32_t ImageType();
    // Fill colour recorded for the selected image.
    int32_t ImageFillColor();
    // Horizontal resolution of the selected image, in ImageResolutionUnits.
    int32_t ImageHorizontalResolution();
    // Vertical resolution of the selected image.
    int32_t ImageVerticalResolution();
    // Units of the resolutions: 0 none, 1 per centimetre, 2 per inch.
    int32_t ImageResolutionUnits();
    // Sets the selected image's resolutions and units; 0 without an image.
    int32_t SetImageResolution(int32_t Horizontal, int32_t Vertical, int32_t Units);
    // Number of pages of an image file (a TIFF may hold several; 0 for a missing
    // file or unknown data).
    int32_t GetImagePageCount(const std::u16string& FileName);
    // As GetImagePageCount for file bytes.
    int32_t GetImagePageCountFromString(const std::string& Source);
    // Draws the selected image filling the box with its top left corner at
    // (Left, Top) on the selected page; 0 without an image.
    int32_t DrawImage(double Left, double Top, double Width, double Height);
    // Draws the selected image at (Left, Top), Scale points per pixel.
    int32_t DrawScaledImage(double Left, double Top, double Scale);
    // Draws the selected image with its bottom left corner at (Left, Bottom),
    // rotated by Angle degrees about it.
    int32_t DrawRotatedImage(double Left, double Bottom, double Width, double Height, double Angle);
    // Draws the selected image through a matrix in points (not converted).
    int32_t DrawImageMatrix(double M11, double M12, double M21, double M22, double MDX, double MDY);
    // Draws the selected image as large as fits the box, keeping its shape;
    // HAlign 0 left, 1 centre, 2 right; VAlign 0 top, 1 middle, 2 bottom;
    // Rotate 0..3 (none, 90, -90, 180 degrees); else 0.
    int32_t FitImage(double Left, double Top, double Width, double Height, int32_t HAlign,
                     int32_t VAlign, int32_t Rotate);
    // Masks the selected image's pixels in an RGB range (components 0..1). 1.
    int32_t SetImageMask(double FromRed, double FromGreen, double FromBlue, double ToRed,
                         double ToGreen, double ToBlue);
    // Masks the selected image's pixels in a CMYK range. 1.
    int32_t SetImageMaskCMYK(double FromC, double FromM, double FromY, double FromK, double ToC,
                             double ToM, double ToY, double ToK);
    // Makes the selected image a stencil mask (MaskType 1 or 2, else 0).
    int32_t SetImageAsMask(int32_t MaskType);
    // Uses another image as the selected image's mask (its mask type 1 hard,
    // 2 soft); 1 or 0.
    int32_t SetImageMaskFromImage(int32_t ImageID);
    // Inverts the selected image's samples; Reset 1 undoes it.
    int32_t ReverseImage(int32_t Reset);
    // Puts the selected image into an optional content group; 0 for an ID that
    // names no group.
    int32_t SetImageOptional(int32_t OptionalContentGroupID);
    // Replaces an image by an invisible 1 x 1 image everywhere it is drawn.
    int32_t ClearImage(int32_t ImageID);
    // Makes the selected page show NewImageID where it showed the original.
    int32_t ReplaceImage(int32_t OriginalImageID, int32_t NewImageID);
    // Drops an image from the document's list (it stays in the file).
    int32_t ReleaseImage(int32_t ImageID);
    // Whether images added from now on are compressed (0 or 1, else 0).
    int32_t CompressImages(int32_t Compress);
    // Writes the selected image's stored data to a file; 1, or 0 without an
    // image or when the file cannot be made.
    int32_t SaveImageToFile(const std::u16string& FileName);
    // Writes the selected image's stored data to a stream.
    int32_t SaveImageToStream(TStream& OutStream);
    // The selected image's stored data; empty without an image.
    std::string SaveImageToString();
    // How FindImages looks: 1 page resources, 2 every image object, 3 and 4
    // the same searching fully; else 0.
    int32_t SetFindImagesMode(int32_t NewFindImagesMode);
    // Adds the images a loaded document holds to its image list; the count
    // added.
    int32_t FindImages();
    // ID of a new list of the images the selected page shows (with
    // placement), read with GetImageListItem*. A page without images gets an
    // empty list; 0 only when no list could be made.
    int32_t GetPageImageList(int32_t Options);
    // Number of items of an image list; 0 for an ID that names none.
    int32_t GetImageListCount(int32_t ImageListID);
    // An integer property of item ImageIndex of an image list: 400 the form
    // of its data (1 JPEG, 2 BMP, 3 TIFF, 4 PNG; an image kept in no file
    // form is given as a BMP), 401 width and 402 height in pixels, 403 bits
    // per pixel, 404 the colour space (1 gray or stencil, 2 RGB, 3 CMYK), 405
    // the ID of a new image of the selected document made from the item's
    // image (a new one at each call), 406 the same but made once and given
    // again while it lives, 407 the image's object number (0 for an inline
    // image). 0 for any other ID or an unknown list or item.
    int32_t GetImageListItemIntProperty(int32_t ImageListID, int32_t ImageIndex,
                                        int32_t PropertyID);
    // Where an image list item lands, in units from the origin: 501 and 502
    // the x and y of the image's top left corner, 503 and 504 its top right,
    // 505 and 506 its bottom right, 507 and 508 its bottom left (the image's
    // own corners, turned as drawn); 0 for any other ID.
    double GetImageListItemDblProperty(int32_t ImageListID, int32_t ImageIndex, int32_t PropertyID);
    // The data of an image list item in the form property 400 names (a BMP's
    // resolution set from its size on the page); empty for an ID that names
    // no list.
    std::string GetImageListItemDataToString(int32_t ImageListID, int32_t ImageIndex,
                                             int32_t Options);
    // Writes an image list item's data to a file; 0 when it has none.
    int32_t SaveImageListItemDataToFile(int32_t ImageListID, int32_t ImageIndex, int32_t Options,
                                        const std::u16string& ImageFileName);
    // A description of an image list item's format: Options 1 in words
    // ("640x480 24-bit Flate RGB"), any other value as fields
    // ("W:640;H:480;BPC:8;CS:RGB;C:Flate;"); empty for an inline image.
    std::u16string GetImageListItemFormatDesc(int32_t ImageListID, int32_t ImageIndex,
                                              int32_t Options);
    // Frees an image list; 1 when it existed.
    int32_t ReleaseImageList(int32_t ImageListID);

    // ---- Rendering pages to files, streams, device contexts and memory ----
    // Options: 0 BMP, 1 JPEG, 2 WMF, 3 EMF, 4 EPS, 5 PNG, 6 GIF, 7 TIFF,
    // 8 EMF+, 9 HTML5 canvas, 10 CCITT Group 4 TIFF.
    // Renders pages StartPage..EndPage (swapped when reversed, clipped to the
    // document) in format Options (kRender*) at DPI, one file a page: "%p" in
    // FileName becomes the page number as four digits, else the number goes
    // before the extension. 1 (also with no pages); 0 when a page could not
    // be drawn or written (its file stays, empty or short; LastRenderError
    // names the first such page).
    int32_t RenderDocumentToFile(double DPI, int32_t StartPage, int32_t EndPage, int32_t Options,
                                 const std::u16string& FileName);
    // Renders a page in format Options (kRender*) at DPI to a file. The page
    // is clamped to 1..PageCount. 1; 2 when the file cannot be created; 0 for
    // a format outside 0..10, a DPI of 0 or below or a document without pages
    // (no file is made), and 0 when the page cannot be drawn or written: the
    // file made first stays, empty or short, and LastRenderError says why.
    // A page with more pixels than a bitmap may hold (about 268 million; a
    // Letter page above about 1700 dpi) is not drawn: 0, the file stays
    // empty. Without the drawing libraries (libcairo, libpixman) no page but
    // an EPS one is drawn: 0 with error 901, and no file is made.
    int32_t RenderPageToFile(double DPI, int32_t Page, int32_t Options,
                             const std::u16string& FileName);
    // As RenderPageToFile into a stream at its position (no PNG transparency);
    // a stream that cannot take the picture 0 with 903. Clears the code.
    int32_t RenderPageToStream(double DPI, int32_t Page, int32_t Options, TStream& Target);
    // As RenderPageToStream, returning the bytes; empty on failure.
    std::string RenderPageToString(double DPI, int32_t Page, int32_t Options);
    // Draws a page on a device context at the offset of SetRenderDCOffset.
    int32_t RenderPageToDC(double DPI, int32_t Page, HDC DC);
    // As RenderPageToDC, limited to rectangles "left top width height ...".
    int32_t RenderPageToDCClip(double DPI, int32_t Page, HDC DC, const std::string& Clip);
    // Renders a page into the caller's Width x Height pixel buffer with 24 or
    // 32 bits per pixel (else 0); only the external renderer library fills it.
    int32_t RenderPageToMemory(double DPI, int32_t Page, void* Target, int32_t Width,
                               int32_t Height, int32_t BitsPerPixel);
    // Renders a page range list ("1-3,5") into one TIFF file; ImageOptions 0
    // or 1 and OutputOptions 0, else 0; 0 for an empty list.
    int32_t RenderAsMultipageTIFFToFile(double DPI, const std::u16string& PageRanges,
                                        int32_t ImageOptions, int32_t OutputOptions,
                                        const std::u16string& FileName);
    // Text of the render problems of the last page rendered; a page with
    // problems is still written as far as it was drawn.
    std::u16string LastRenderError() const;
    // Keeps one renderer for the selected document for repeated device-context
    // drawing. 1.
    int32_t CreateRenderer();
    // Frees the renderer CreateRenderer made. 1.
    int32_t DestroyRenderer();
    // Multiplies every render's DPI by NewScale. 1.
    int32_t SetRenderScale(double NewScale);
    // The factor set by SetRenderScale.
    double GetRenderScale() const;
    // JPEG quality of rendered pages, clamped to 1..100 (75 by default). 1.
    int32_t SetJPEGQuality(int32_t Quality);
    // Makes this colour (bytes 0..255) transparent in PNG files rendered to
    // files. 1.
    int32_t SetPNGTransparencyColor(int32_t RedByte, int32_t GreenByte, int32_t BlueByte);
    // The page box a render shows, 1..5 as kBox* (default kBoxCrop); else 0.
    int32_t SetRenderCropType(int32_t NewCropType);
    // Pixel offset of RenderPageToDC on the device context. 1.
    int32_t SetRenderDCOffset(int32_t NewOffsetX, int32_t NewOffsetY);
    // Whether RenderPageToDC erases the area first (non-zero erases). 1.
    int32_t SetRenderDCErasePage(int32_t NewErasePage);
    // Drawing library file to use; 0 when the file does not exist.
    int32_t SetGDIPlusFileName(const std::u16string& DLLFileName);
    // Sets a drawing setting (kGDIPlusOption*, each with its range); 1 when
    // stored, 0 for an unknown ID or a value out of range.
    int32_t SetGDIPlusOptions(int32_t OptionID, int32_t NewValue);
    // Sets a render option (kRenderOption*): the flags take 0 or 1 (result 1,
    // 0 otherwise); the progress window, message and data store any value and
    // return 0. Unknown IDs give 0.
    int32_t SetRenderOptions(int32_t OptionID, int32_t NewValue);
    // Path of the cairo library for kRendererCairo; 0 when it cannot be
    // loaded.
    int32_t SetCairoFileName(const std::u16string& FileName);
    // Path of the external renderer library for kRendererExternal; 0 when it
    // cannot be loaded.
    int32_t SetKPLRFileName(const std::u16string& FileName);
    // Chooses the renderer (kRenderer*); returns RendererID for 1..3, else 0
    // with the built-in renderer chosen.
    int32_t SelectRenderer(int32_t RendererID);
    // The chosen renderer (kRenderer*).
    int32_t SelectedRenderer() const;

    // ---- Printing ----
    // Options: the word PrintOptions returns (page scaling, auto-rotate and
    // centre, title number).
    // Prints pages StartPage..EndPage (clipped to the document) of the
    // selected document on a printer by name; 0 for an unknown printer.
    int32_t PrintDocument(const std::u16string& PrinterName, int32_t StartPage, int32_t EndPage,
                          int32_t Options);
    // As PrintDocument, the printer's output written to a file.
    int32_t PrintDocumentToFile(const std::u16string& PrinterName, int32_t StartPage,
                                int32_t EndPage, int32_t Options, const std::u16string& FileName);
    // As PrintDocument on a printer object (CurrentPrinter).
    int32_t PrintDocumentToPrinterObject(TPrinter* APrinter, int32_t StartPage, int32_t EndPage,
                                         int32_t Options);
    // As PrintDocument for a page-range text: "All", "Odd", "Even", a range
    // list ("1-3,5"), or "Odd"/"Even" before a range list.
    int32_t PrintPages(const std::u16string& PrinterName, const std::u16string& PageRanges,
                       int32_t Options);
    // As PrintPages, the printer's output written to a file.
    int32_t PrintPagesToFile(const std::u16string& PrinterName, const std::u16string& PageRanges,
                             int32_t Options, const std::u16string& FileName);
    // As PrintPages on a printer object.
    int32_t PrintPagesToPrinterObject(TPrinter* APrinter, const std::u16string& PageRanges,
                                      int32_t Options);
    // Makes the Options word of the print methods: PageScaling 0 none, 1 fit to
    // paper, 2 shrink large pages; AutoRotateCenter non-zero turns and centres
    // pages; Title names the print job.
    int32_t PrintOptions(int32_t PageScaling, int32_t AutoRotateCenter, const std::u16string& Title);
    // A bitmap of page PreviewPage as the printer would print it, no larger
    // than MaxDimension pixels; empty for an unknown printer.
    std::string GetPrintPreviewBitmapToString(const std::u16string& PrinterName,
                                              int32_t PreviewPage, int32_t PrintOptions,
                                              int32_t MaxDimension, int32_t PreviewOptions);
    // Gives this object a printer object of its own (Options must be 0). 1.
    int32_t NewInternalPrinterObject(int32_t Options);
    // Printer names, each in double quotes, separated by commas.
    std::u16string GetPrinterNames();
    // As GetPrinterNames from a fresh look at the system's printers.
    std::u16string GetLatestPrinterNames();
    // The system's default printer.
    std::u16string GetDefaultPrinterName();
    // The paper bins of a printer.
    std::u16string GetPrinterBins(const std::u16string& PrinterName);
    // The media types of a printer.
    std::u16string GetPrinterMediaTypes(const std::u16string& PrinterName);
    // The device settings of a printer as bytes.
    std::string GetPrinterDevModeToString(const std::u16string& PrinterName);
    // Device settings (from GetPrinterDevModeToString) applied to custom
    // printers when printing. 1.
    int32_t SetPrinterDevModeFromString(const std::string& Source);
    // Name of a new custom printer over an existing one, to change settings
    // with SetupCustomPrinter and print to by that name; empty for an unknown
    // printer.
    std::u16string NewCustomPrinter(const std::u16string& OriginalPrinterName);
    // Changes a setting of a custom printer; 0 for an unknown name.
    int32_t SetupCustomPrinter(const std::u16string& CustomPrinterName, int32_t Setting,
                               int32_t NewValue);
    // Print job status: 100/101 stop/start tracking jobs, 102 whether tracked,
    // 103/104 start jobs paused or not, 105 whether paused; 200-207, 300-314
    // and 401-403 query the last tracked job (0 when not tracked).
    int32_t RequestPrinterStatus(int32_t StatusCommand);
    // Sets the print mode when Mode is above 0; returns the current mode.
    int32_t PrintMode(int32_t Mode);
    // The printer object printing uses: the internal one, else the
    // process's.
    TPrinter* CurrentPrinter();

    // ---- Tables ----
    // Tables of HTML cells in the selected document; an ID is accepted only
    // while that document is selected. Rows, columns and border numbers are
    // 1-based (border 0: all four); lengths in the caller's units except the
    // text size, in points. Results are 1 or 0 (0.0, empty) for an unknown
    // table, a cell or range outside it, or a count below 1.
    int32_t CreateTable(int32_t RowCount, int32_t ColumnCount);
    // Number of rows; 0 for an unknown table.
    int32_t GetTableRowCount(int32_t TableID);
    // Number of columns; 0 for an unknown table.
    int32_t GetTableColumnCount(int32_t TableID);
    // The new row or column count.
    int32_t InsertTableRows(int32_t TableID, int32_t Position, int32_t NewRowCount);
    // Inserts NewColumnCount (1 and above) columns at Position (1..columns +
    // 1); else 0.
    int32_t InsertTableColumns(int32_t TableID, int32_t Position, int32_t NewColumnCount);
    // Adds NewRowCount (1 and above) rows after the last; else 0.
    int32_t AppendTableRows(int32_t TableID, int32_t NewRowCount);
    // Adds NewColumnCount (1 and above) columns after the last; else 0.
    int32_t AppendTableColumns(int32_t TableID, int32_t NewColumnCount);
    // The cell's text, in the markup of DrawHTMLText; 0 for no such cell.
    int32_t SetTableCellContent(int32_t TableID, int32_t RowNumber, int32_t ColumnNumber,
                                const std::u16string& HTMLText);
    // Merges the range into one cell spanning its rows and columns; 1 or 0.
    int32_t MergeTableCells(int32_t TableID, int32_t FirstRow, int32_t FirstColumn,
                            int32_t LastRow, int32_t LastColumn);
    // Alignment (kCell*, 0..8) of every cell of the range; 1 or 0.
    int32_t SetTableCellAlignment(int32_t TableID, int32_t FirstRow, int32_t FirstColumn,
                                  int32_t LastRow, int32_t LastColumn, int32_t NewCellAlignment);
    // Background colour (RGB 0..1) of every cell of the range; 1 or 0.
    int32_t SetTableCellBackgroundColor(int32_t TableID, int32_t FirstRow, int32_t FirstColumn,
                                        int32_t LastRow, int32_t LastColumn, double Red,
                                        double Green, double Blue);
    // Background colour (CMYK) of every cell of the range; 1 or 0.
    int32_t SetTableCellBackgroundColorCMYK(int32_t TableID, int32_t FirstRow,
                                            int32_t FirstColumn, int32_t LastRow,
                                            int32_t LastColumn, double C, double M, double Y,
                                            double K);
    // Text colour (RGB) of every cell of the range; 1 or 0.
    int32_t SetTableCellTextColor(int32_t TableID, int32_t FirstRow, int32_t FirstColumn,
                                  int32_t LastRow, int32_t LastColumn, double Red, double Green,
                                  double Blue);
    // Text colour (CMYK) of every cell of the range; 1 or 0.
    int32_t SetTableCellTextColorCMYK(int32_t TableID, int32_t FirstRow, int32_t FirstColumn,
                                      int32_t LastRow, int32_t LastColumn, double C, double M,
                                      double Y, double K);
    // Text size in points of every cell of the range; 1 or 0.
    int32_t SetTableCellTextSize(int32_t TableID, int32_t FirstRow, int32_t FirstColumn,
                                 int32_t LastRow, int32_t LastColumn, double NewTextSize);
    // Colour of border BorderIndex (kBorder*; 0 all four) of every cell of the
    // range; 1 or 0.
    int32_t SetTableCellBorderColor(int32_t TableID, int32_t FirstRow, int32_t FirstColumn,
                                    int32_t LastRow, int32_t LastColumn, int32_t BorderIndex,
                                    double Red, double Green, double Blue);
    // As SetTableCellBorderColor in CMYK.
    int32_t SetTableCellBorderColorCMYK(int32_t TableID, int32_t FirstRow, int32_t FirstColumn,
                                        int32_t LastRow, int32_t LastColumn, int32_t BorderIndex,
                                        double C, double M, double Y, double K);
    // Width in units of border BorderIndex (kBorder*) of the range's cells.
    int32_t SetTableCellBorderWidth(int32_t TableID, int32_t FirstRow, int32_t FirstColumn,
                                    int32_t LastRow, int32_t LastColumn, int32_t BorderIndex,
                                    double NewWidth);
    // Padding in units on side BorderIndex (kBorder*) of the range's cells.
    int32_t SetTableCellPadding(int32_t TableID, int32_t FirstRow, int32_t FirstColumn,
                                int32_t LastRow, int32_t LastColumn, int32_t BorderIndex,
                                double NewPadding);
    // Width in units of columns FirstColumn..LastColumn; 1 or 0.
    int32_t SetTableColumnWidth(int32_t TableID, int32_t FirstColumn, int32_t LastColumn,
                                double NewWidth);
    // Height in units of rows FirstRow..LastRow; 1 or 0.
    int32_t SetTableRowHeight(int32_t TableID, int32_t FirstRow, int32_t LastRow,
                              double NewHeight);
    // Colour of the table's outer border BorderIndex (kBorder*); 1 or 0.
    int32_t SetTableBorderColor(int32_t TableID, int32_t BorderIndex, double Red, double Green,
                                double Blue);
    // As SetTableBorderColor in CMYK.
    int32_t SetTableBorderColorCMYK(int32_t TableID, int32_t BorderIndex, double C, double M,
                                    double Y, double K);
    // Width in units of the table's outer border BorderIndex (kBorder*); 1 or
    // 0.
    int32_t SetTableBorderWidth(int32_t TableID, int32_t BorderIndex, double NewWidth);
    // ThinBorders 1 draws every cell border as a thin line of the colour, 0
    // switches that off; other values 0.
    int32_t SetTableThinBorders(int32_t TableID, int32_t ThinBorders, double Red, double Green,
                                double Blue);
    // As SetTableThinBorders in CMYK.
    int32_t SetTableThinBordersCMYK(int32_t TableID, int32_t ThinBorders, double C, double M,
                                    double Y, double K);
    // Draws rows FirstRow to LastRow (below 1: the last row) on the selected
    // page, the table's top-left corner at Left, Top, while each row still
    // fits within Height; the height drawn, 0 when not even the first row
    // fits. GetTableLastDrawnRow then names the last row drawn.
    // Draws rows from FirstRow downwards from (Left, Top) while they fit in
    // Height, up to LastRow (below 1: the last row); the height drawn in units,
    // 0 for an unknown table. GetTableLastDrawnRow tells where to go on.
    double DrawTableRows(int32_t TableID, double Left, double Top, double Height,
                         int32_t FirstRow, int32_t LastRow);
    // The last row the latest DrawTableRows drew.
    int32_t GetTableLastDrawnRow(int32_t TableID);
    // A number of a cell by tag: 101..104 left, top, width, height where it
    // was last drawn (units and origin), 105 text size, 106..113 colour
    // components, 130..137 padding and border widths.
    double GetTableCellDblProperty(int32_t TableID, int32_t RowNumber, int32_t ColumnNumber,
                                   int32_t Tag);
    // An integer of a cell by tag: 201 alignment, 202 row span, 203 column
    // span, 204..209 colour component counts; 0 for an unknown tag or cell.
    int32_t GetTableCellIntProperty(int32_t TableID, int32_t RowNumber, int32_t ColumnNumber,
                                    int32_t Tag);
    // A text of a cell by tag: 301 its content; empty for an unknown tag.
    std::u16string GetTableCellStrProperty(int32_t TableID, int32_t RowNumber,
                                           int32_t ColumnNumber, int32_t Tag);

    // ---- Colour resources: separations, states, shaders, patterns ----
    // Separation colours: the name goes through 8-bit text; in PDF/A modes
    // 1 and 2 they are refused with error 601. Options is not used.
    int32_t AddSeparationColor(const std::u16string& ColorName, double C, double M, double Y,
                               double K, int32_t Options);
    // Fill colour as a tint (0..1) of a separation; 0 for an unknown name.
    int32_t SetFillColorSep(const std::u16string& ColorName, double Tint);
    // Line colour as a tint of a separation; 0 for an unknown name.
    int32_t SetLineColorSep(const std::u16string& ColorName, double Tint);
    // Transparency 0..100 (the state's opacity is 100 minus it), blend mode
    // 0..15, overprint flags and mode 0 or 1; anything else gives 0.
    int32_t SetTransparency(int32_t Transparency);
    // Blend mode 0..15 of later drawing (0 normal); else 0.
    int32_t SetBlendMode(int32_t BlendMode);
    // Overprint of strokes and other painting (0 or 1) and mode; else 0.
    int32_t SetOverprint(int32_t StrokingOverprint, int32_t OtherOverprint,
                         int32_t OverprintMode);
    // Points in the document's units and origin, colour components 0..1;
    // Extend 1 extends the shading past both points. 0 when the name is
    // taken.
    int32_t NewRGBAxialShader(const std::u16string& ShaderName, double StartX, double StartY,
                              double StartRed, double StartGreen, double StartBlue, double EndX,
                              double EndY, double EndRed, double EndGreen, double EndBlue,
                              int32_t Extend);
    // Fills with a named shading; 0 for an unknown name.
    int32_t SetFillShader(const std::u16string& ShaderName);
    // Strokes with a named shading; 0 for an unknown name.
    int32_t SetLineShader(const std::u16string& ShaderName);
    // A tiling pattern whose cell is a page captured from the selected
    // document; 0 when the name is taken, the capture is not the selected
    // document's or the pattern cannot be made.
    int32_t NewTilingPatternFromCapturedPage(const std::u16string& PatternName,
                                             int32_t CaptureID);
    // Fills with a named tiling pattern; 0 for an unknown name.
    int32_t SetFillTilingPattern(const std::u16string& PatternName);
    // The matrix is taken as given (points).
    int32_t SetTilingPatternMatrix(const std::u16string& PatternName, double M11, double M12,
                                   double M21, double M22, double MDX, double MDY);
    // The ID of a new PostScript XObject holding PS (8-bit text, trimmed,
    // with a line feed).
    int32_t NewPostScriptXObject(const std::u16string& PS);
    // Draws a PostScript XObject of the selected document; 0 for any other ID.
    int32_t DrawPostScriptXObject(int32_t PSRef);

    // ---- Scripts and page labels ----
    // Scripts are stored by the JavaScript mode (0 text strings, 1 streams,
    // 2 compressed streams); triggers are checked exactly: page scripts O
    // and C, document scripts WC, WS, DS, WP and DP. Refusals give 0.
    int32_t SetJavaScriptMode(int32_t JSMode);
    // JavaScript run when the selected page opens ("O") or closes ("C"); other
    // triggers 0.
    int32_t PageJavaScriptAction(const std::u16string& ActionType,
                                 const std::u16string& JavaScript);
    // The selected page's script for a trigger ("O", "C").
    std::u16string GetPageJavaScript(const std::u16string& ActionType);
    // JavaScript of a document trigger: "WC" will close, "WS" will save, "DS"
    // did save, "WP" will print, "DP" did print; other triggers 0.
    int32_t DocJavaScriptAction(const std::u16string& ActionType, const std::u16string& JavaScript);
    // The document's script for a trigger.
    std::u16string GetDocJavaScript(const std::u16string& ActionType);
    // Adds a named document-level script; 0 for an empty name.
    int32_t AddGlobalJavaScript(const std::u16string& PackageName,
                                const std::u16string& JavaScript);
    // The document-level script of a name.
    std::u16string GetGlobalJavaScript(const std::u16string& PackageName);
    // Removes a document-level script; 0 for an empty or unknown name.
    int32_t RemoveGlobalJavaScript(const std::u16string& PackageName);
    // Number of document-level scripts.
    int32_t GlobalJavaScriptCount();
    // Name of document-level script Index.
    std::u16string GlobalJavaScriptPackageName(int32_t Index);
    // JavaScript run on opening; 1 or 0.
    int32_t SetOpenActionJavaScript(const std::u16string& JavaScript);
    // The open action's script.
    std::u16string GetOpenActionJavaScript();
    // Style: 0 the prefix alone, 1 decimal, 2 upper-case Roman, 3 lower-case
    // Roman, 4 upper-case letters, 5 lower-case letters; others give 0.
    int32_t AddPageLabels(int32_t Start, int32_t Style, int32_t Offset,
                          const std::u16string& Prefix);
    // The label of page Page.
    std::u16string GetPageLabel(int32_t Page);
    // Removes all page labels. 1.
    int32_t ClearPageLabels();

    // ---- Outlines, destinations and actions ----
    // Outline items, destinations and actions are named by IDs of their own
    // kinds. An item removed through this class, and everything of a closed
    // document, resolves to nothing; positions are in the caller's units and
    // origin. Zooms are percentages; a DestType lies in 1 (XYZ) … 8 (FitBV).
    // An item, destination or link to a page the document does not have is
    // refused with 0 and adds nothing.
    int32_t NewOutline(int32_t Parent, const std::u16string& Title, int32_t DestPage,
                       double DestPosition);
    // As NewOutline without a destination or action.
    int32_t NewStaticOutline(int32_t Parent, const std::u16string& Title);
    // Number of outline items of the selected document.
    int32_t OutlineCount();
    // ID of outline item Index, 0 when none.
    int32_t GetOutlineID(int32_t Index);
    // ID of the first top-level outline item, 0 when none.
    int32_t GetFirstOutline();
    // ID of the item's first child; 0 for none or a bad ID.
    int32_t GetFirstChildOutline(int32_t OutlineID);
    // ID of the item's next sibling; 0 for none or a bad ID.
    int32_t GetNextOutline(int32_t OutlineID);
    // ID of the item's previous sibling; 0 for none or a bad ID.
    int32_t GetPrevOutline(int32_t OutlineID);
    // ID of the item's parent; 0 for a top-level item or a bad ID.
    int32_t GetParentOutline(int32_t OutlineID);
    // Title of an outline item.
    std::u16string OutlineTitle(int32_t OutlineID);
    // Sets an outline item's title. 1.
    int32_t SetOutlineTitle(int32_t OutlineID, const std::u16string& NewTitle);
    // Colour of an outline item's title, RGB 0..1. 1.
    int32_t SetOutlineColor(int32_t OutlineID, double Red, double Green, double Blue);
    // Component ColorComponent of an outline item's colour.
    double GetOutlineColor(int32_t OutlineID, int32_t ColorComponent);
    // Italic (SetItalic 1) and bold (SetBold 1) title. 1.
    int32_t SetOutlineStyle(int32_t OutlineID, int32_t SetItalic, int32_t SetBold);
    // 1 for italic plus 2 for bold.
    int32_t GetOutlineStyle(int32_t OutlineID);
    // Shows the item's children. 1.
    int32_t OpenOutline(int32_t OutlineID);
    // Hides the item's children. 1.
    int32_t CloseOutline(int32_t OutlineID);
    // Removes an outline item; 1 when removed.
    int32_t RemoveOutline(int32_t OutlineID);
    // Moves an item after SiblingID; 0 for a bad or equal ID.
    int32_t MoveOutlineAfter(int32_t OutlineID, int32_t SiblingID);
    // Moves an item before SiblingID; 0 for a bad or equal ID.
    int32_t MoveOutlineBefore(int32_t OutlineID, int32_t SiblingID);
    // 1 when both IDs name the same outline object.
    int32_t CompareOutlines(int32_t FirstOutlineID, int32_t SecondOutlineID);
    // Object number of an outline item.
    int32_t GetOutlineObjectNumber(int32_t OutlineID);
    // Outline targets. A page that does not exist leaves the item unchanged
    // (result 0). Zooms above 1600 are written as XYZ views.
    int32_t SetOutlineDestination(int32_t OutlineID, int32_t DestPage, double DestPosition);
    // As SetOutlineDestination with Zoom: percent 0..6400, -1 fit the page,
    // -2 fit its width; else 0.
    int32_t SetOutlineDestinationZoom(int32_t OutlineID, int32_t DestPage, double DestPosition,
                                      int32_t Zoom);
    // The item goes to a view of type DestType (kDest*) with Zoom 0..6400
    // and the rectangle in units; else 0.
    int32_t SetOutlineDestinationFull(int32_t OutlineID, int32_t DestPage, int32_t Zoom,
                                      int32_t DestType, double Left, double Top, double Right,
                                      double Bottom);
    // The four positions are points of the other file's page, not converted.
    int32_t SetOutlineRemoteDestination(int32_t OutlineID, const std::u16string& FileName,
                                        int32_t OpenPage, int32_t Zoom, int32_t DestType,
                                        double PntLeft, double PntTop, double PntRight,
                                        double PntBottom, int32_t NewWindow);
    // The item goes to a named destination. 1.
    int32_t SetOutlineNamedDestination(int32_t OutlineID, const std::u16string& DestName);
    // The item runs JavaScript. 1.
    int32_t SetOutlineJavaScript(int32_t OutlineID, const std::u16string& JavaScript);
    // The JavaScript of the item's action.
    std::u16string GetOutlineJavaScript(int32_t OutlineID);
    // The item opens a web address. 1.
    int32_t SetOutlineWebLink(int32_t OutlineID, const std::u16string& Link);
    // The web address of the item's action.
    std::u16string GetOutlineWebLink(int32_t OutlineID);
    // The item launches a file. 1.
    int32_t SetOutlineOpenFile(int32_t OutlineID, const std::u16string& FileName);
    // The file of the item's launch action.
    std::u16string GetOutlineOpenFile(int32_t OutlineID);
    // ID of the item's destination, 0 when none.
    int32_t GetOutlineDest(int32_t OutlineID);
    // ID of the item's action, 0 when none.
    int32_t GetOutlineActionID(int32_t OutlineID);
    // Gives the item its own copy of an action it shares. 1.
    int32_t CloneOutlineAction(int32_t OutlineID);
    // Page the item goes to, 0 when none.
    int32_t GetOutlinePage(int32_t OutlineID);
    // Destinations. A destination ID names an array, or a name, string or
    // dictionary that leads to one; GetDestPage, GetDestType, GetDestValue,
    // SetDestValue and SetDestProperties also take action and outline IDs.
    int32_t NewDestination(int32_t DestPage, int32_t Zoom, int32_t DestType, double Left,
                           double Top, double Right, double Bottom);
    // Enters a destination under a name; 1 or 0.
    int32_t NewNamedDestination(const std::u16string& DestName, int32_t DestID);
    // ID of the destination of a name, 0 when none.
    int32_t GetNamedDestination(const std::u16string& DestName);
    // The name when a destination ID names a named one; else empty.
    std::u16string GetDestName(int32_t DestID);
    // Only reads: a number as the first item counts pages from 0 (of the
    // other file, for a remote destination).
    int32_t GetDestPage(int32_t DestID);
    // Type of a destination (kDest*), 0 when unknown.
    int32_t GetDestType(int32_t DestID);
    // ValueKey (kDestValue*) 1 left, 2 top, 3 bottom, 4 right, 5 zoom
    // (percent).
    double GetDestValue(int32_t DestID, int32_t ValueKey);
    // Writes a value of a destination (kDestValue*); 0 when its type lacks it.
    int32_t SetDestValue(int32_t DestID, int32_t ValueKey, double NewValue);
    // Rebuilds the array after its page; the positions are points.
    int32_t SetDestProperties(int32_t DestID, int32_t Zoom, int32_t DestType, double Left,
                              double Top, double Right, double Bottom);
    // ID of the destination of annotation Index of the selected page.
    int32_t GetAnnotDest(int32_t Index);
    // Actions.
    std::u16string GetActionType(int32_t ActionID);
    // ID of an action's destination, 0 when none.
    int32_t GetActionDest(int32_t ActionID);
    // The address (URI or file name) an action points to.
    std::u16string GetActionURL(int32_t ActionID);
    // Makes the file an action points to a web address. 1.
    int32_t SetActionURL(int32_t ActionID, const std::u16string& NewURL);
    // ID of the action of annotation Index of the selected page.
    int32_t GetAnnotActionID(int32_t Index);
    // Open action and page actions. The selected page stays selected.
    int32_t SetOpenActionDestination(int32_t OpenPage, int32_t Zoom);
    // Opens the document at a view of type DestType (kDest*), Zoom 0..6400,
    // the rectangle in units; else 0.
    int32_t SetOpenActionDestinationFull(int32_t OpenPage, int32_t Zoom, int32_t DestType,
                                         double Left, double Top, double Right, double Bottom);
    // ID of the open action's destination, 0 when none.
    int32_t GetOpenActionDestination();
    // A viewer menu command (by name) run on opening; 1 or 0.
    int32_t SetOpenActionMenu(const std::u16string& MenuItem);
    // A viewer menu command run when the selected page opens; 1 or 0.
    int32_t SetPageActionMenu(const std::u16string& MenuItem);
    // 1 when an open action was removed.
    int32_t RemoveOpenAction();

    // ---- Annotation builders ----
    // Each adds an annotation to the selected page over the area whose
    // top-left corner is Left, Top (caller's units and origin); results are
    // 1, or 0 when a check refuses. Link Options bit 0 draws a border. File
    // links name the file by its filespec string (the relative
    // forms relative to the folder of the document's source file); a
    // DestType lies in 1 (XYZ) .. 8 (FitBV), a Zoom is a percentage.
    // A link to page Page of this document, the view placed at Position
    // (units from the origin). The link box is written with the caller's
    // corners as given, not reordered. A page the document lacks adds nothing
    // and gives 0 (a link that leads nowhere is refused, not reported made).
    int32_t AddLinkToPage(double Left, double Top, double Width, double Height, int32_t Page,
                          double Position, int32_t Options);
    // A link to a destination made by NewDestination; 0 when DestID names
    // none.
    int32_t AddLinkToDestination(double Left, double Top, double Width, double Height,
                                 int32_t DestID, int32_t Options);
    // A link that opens a web address. 1.
    int32_t AddLinkToWeb(double Left, double Top, double Width, double Height,
                         const std::u16string& Link, int32_t Options);
    // A link that runs JavaScript (stored as SetJavaScriptMode says). 1.
    int32_t AddLinkToJavaScript(double Left, double Top, double Width, double Height,
                                const std::u16string& JavaScript, int32_t Options);
    // A link to page Page (1 and above, else 0) of another PDF file; NewWindow
    // 1 opens it in a new window.
    int32_t AddLinkToFile(double Left, double Top, double Width, double Height,
                          const std::u16string& FileName, int32_t Page, double Position,
                          int32_t NewWindow, int32_t Options);
    // As AddLinkToFile with the file named relative to the folder of the
    // selected document's source file.
    int32_t AddRelativeLinkToFile(double Left, double Top, double Width, double Height,
                                  const std::u16string& FileName, int32_t Page, double Position,
                                  int32_t NewWindow, int32_t Options);
    // A link to a named destination of another PDF file; 0 for an empty name.
    int32_t AddLinkToFileDest(double Left, double Top, double Width, double Height,
                              const std::u16string& FileName, const std::u16string& NamedDest,
                              double Position, int32_t NewWindow, int32_t Options);
    // As AddLinkToFileDest, the file named relative to the source's folder.
    int32_t AddRelativeLinkToFileDest(double Left, double Top, double Width, double Height,
                                      const std::u16string& FileName,
                                      const std::u16string& NamedDest, double Position,
                                      int32_t NewWindow, int32_t Options);
    // A link to page DestPage (1 and above, else 0) of another PDF file with
    // a view: DestType (kDest*), Zoom in percent, the view rectangle in units.
    int32_t AddLinkToFileEx(double Left, double Top, double Width, double Height,
                            const std::u16string& FileName, int32_t DestPage, int32_t NewWindow,
                            int32_t Options, int32_t Zoom, int32_t DestType, double DestLeft,
                            double DestTop, double DestRight, double DestBottom);
    // As AddLinkToFileEx, the file named relative to the source's folder.
    int32_t AddRelativeLinkToFileEx(double Left, double Top, double Width, double Height,
                                    const std::u16string& FileName, int32_t DestPage,
                                    int32_t NewWindow, int32_t Options, int32_t Zoom,
                                    int32_t DestType, double DestLeft, double DestTop,
                                    double DestRight, double DestBottom);
    // A link that launches a file.
    int32_t AddLinkToLocalFile(double Left, double Top, double Width, double Height,
                               const std::u16string& FileName, int32_t Options);
    // As AddLinkToLocalFile, the file named relative to the source's folder.
    int32_t AddRelativeLinkToLocalFile(double Left, double Top, double Width, double Height,
                                       const std::u16string& FileName, int32_t Options);
    // The document's base address of relative web links.
    int32_t SetBaseURL(const std::u16string& NewBaseURL);
    // The document's base address of relative web links.
    std::u16string GetBaseURL();
    // A note (Text annotation) at (Left, Top) with a pop-up box; AnnotType
    // the icon: 0 Note, 1 Comment, 2 Help, 3 Insert, 4 Key, 5 NewParagraph, 6
    // Paragraph; Open 1 shows the pop-up open.
    int32_t AddNoteAnnotation(double Left, double Top, int32_t AnnotType, double PopupLeft,
                              double PopupTop, double PopupWidth, double PopupHeight,
                              const std::u16string& Title, const std::u16string& Contents,
                              double Red, double Green, double Blue, int32_t Open);
    // A standard rubber stamp Width wide and Width x 33 / 120 high (Height is
    // not used): StampType 0 Approved, 1 Experimental, 2 NotApproved, 3 AsIs,
    // 4 Expired, 5 NotForPublicRelease, 6 Confidential, 7 Final, 8 Sold, 9
    // Departmental, 10 ForComment, 11 TopSecret, 12 Draft, 13
    // ForPublicRelease; other values draw Approved.
    int32_t AddStampAnnotation(double Left, double Top, double Width, double Height,
                               int32_t StampType, const std::u16string& Title,
                               const std::u16string& Contents, double Red, double Green,
                               double Blue, int32_t Options);
    // 0, adding nothing, when the file holds no image the library reads.
    int32_t AddStampAnnotationFromImage(double Left, double Top, double Width, double Height,
                                        const std::u16string& FileName,
                                        const std::u16string& Title,
                                        const std::u16string& Contents, double Red,
                                        double Green, double Blue, int32_t Options);
    // A stamp showing an image of the document; 1 or 0.
    int32_t AddStampAnnotationFromImageID(double Left, double Top, double Width, double Height,
                                          int32_t ImageID, const std::u16string& Title,
                                          const std::u16string& Contents, double Red,
                                          double Green, double Blue, int32_t Options);
    // An Angle that is no multiple of 90 adds nothing (result 1).
    int32_t AddFreeTextAnnotation(double Left, double Top, double Width, double Height,
                                  const std::u16string& Text, int32_t Angle, int32_t Options);
    // As AddFreeTextAnnotation with a transparency in percent.
    int32_t AddFreeTextAnnotationEx(double Left, double Top, double Width, double Height,
                                    const std::u16string& Text, int32_t Angle, int32_t Options,
                                    int32_t Transparency);
    // Markup over the box: 1 highlight, 2 underline, 3 squiggly, 4 strikeout;
    // else 0.
    int32_t AddTextMarkupAnnotation(int32_t MarkupType, double Left, double Top, double Width,
                                    double Height);
    // 0 when the file does not exist or cannot be read.
    int32_t AddSVGAnnotationFromFile(double Left, double Top, double Width, double Height,
                                     const std::u16string& FileName, int32_t Options);
    // An annotation playing a Flash file; 0 when the file is missing.
    int32_t AddSWFAnnotationFromFile(double Left, double Top, double Width, double Height,
                                     const std::u16string& FileName, const std::u16string& Title,
                                     int32_t Options);
    // A 3D annotation from a U3D file; 0 when the file is missing.
    int32_t AddU3DAnnotationFromFile(double Left, double Top, double Width, double Height,
                                     const std::u16string& FileName, int32_t Options);

    // ---- Embedded files ----
    // Files of the selected document's /Names /EmbeddedFiles, 1-based. A
    // filespec made here is handed out as an ID; titles are stored as
    // PDF text strings. Refusals give 0 or an empty value and change nothing.
    // AddEmbeddedFile and EmbedFile store FileName as it is given, folders
    // included, as the attachment's file name (/UF, and /F in the ANSI code
    // page), which every reader of the document shows: a full local path
    // tells where the file was taken from. SetEmbeddedFileStrProperty with
    // tag 1 renames it afterwards (to the name without its folders, say).
    int32_t AddEmbeddedFile(const std::u16string& FileName, const std::u16string& MIMEType);
    // Lists a file made by AddEmbeddedFile in the document's attachments under
    // Title; 0 for an empty title or an ID that names no file.
    int32_t AddFileAttachment(const std::u16string& Title, int32_t EmbeddedFileID);
    // AddEmbeddedFile and AddFileAttachment in one; 0 for an empty title or a
    // missing file. FileName is stored as given, as by AddEmbeddedFile.
    int32_t EmbedFile(const std::u16string& Title, const std::u16string& FileName,
                      const std::u16string& MIMEType);
    // Number of the document's attached files.
    int32_t EmbeddedFileCount();
    // ID of attached file Index, 0 when none.
    int32_t GetEmbeddedFileID(int32_t Index);
    // Tags 1 file name, 2 MIME type, 3 creation date, 4 modification date
    // (the dates as stored, PDF date text), 5 title, 7 description; empty for
    // any other tag, an entry the file lacks or an Index outside
    // 1..EmbeddedFileCount.
    std::u16string GetEmbeddedFileStrProperty(int32_t Index, int32_t Tag);
    // Integer tags 5 and 6: the size in bytes the file's parameters record;
    // 0 for any other tag or when none is recorded.
    int64_t GetEmbeddedFileIntProperty(int32_t Index, int32_t Tag);
    // Writes text tag 1, 2, 3, 4, 5 or 7 of attached file Index; 1 or 0. 0
    // also when a file name, title or description equals the current one,
    // when the title is another file's, and for a MIME type or date the file
    // lacks (those are replaced, never added). Tag 1 replaces the file name
    // readers show (the /UF and /F the file has), as for hiding the folders
    // AddEmbeddedFile stored.
    int32_t SetEmbeddedFileStrProperty(int32_t Index, int32_t Tag, const std::u16string& NewValue);
    // The bytes of attached file Index; empty when none.
    std::string GetEmbeddedFileContentToString(int32_t Index);
    // 0, writing nothing, for empty content.
    int32_t GetEmbeddedFileContentToStream(int32_t Index, TStream& OutStream);
    // Writes the file through a temporary file that then replaces FileName;
    // 1 when bytes were written. Empty content leaves an empty file and 0.
    int32_t GetEmbeddedFileContentToFile(int32_t Index, const std::u16string& FileName);
    // Removes attached file Index; 1 when it existed.
    int32_t RemoveEmbeddedFile(int32_t Index);
    // A FileAttachment annotation on the selected page for an embedded file
    // made by AddEmbeddedFile (or listed by GetEmbeddedFileID).
    int32_t AddLinkToEmbeddedFile(double Left, double Top, double Width, double Height,
                                  int32_t EmbeddedFileID, const std::u16string& Title,
                                  const std::u16string& Contents, int32_t IconType,
                                  int32_t Transparency);

    // ---- XFA form data ----
    // Names of XFA fields are dotted (form1[0].#subform[0].TextField1[0]) or
    // the "/"-joined names GetXFAFormFieldNames lists. Every method gives 0
    // or an empty string when the selected document has no form.
    // A name "getxfa:<packet>" reads the XML of that packet ("datasets",
    // "template"); any other name reads the field's value ("|" between the
    // values of a field holding several).
    std::u16string GetXFAFormFieldValue(const std::u16string& XFAFieldName);
    // A name "setxfa:<packet>" replaces that packet by NewValue and gives 1;
    // any other name sets the field's value: 1 when the data is valid.
    int32_t SetXFAFormFieldValue(const std::u16string& XFAFieldName,
                                 const std::u16string& NewValue);
    // BorderWidth in the caller's units; 0 or less hides the border.
    int32_t SetXFAFormFieldBorderWidth(const std::u16string& XFAFieldName, double BorderWidth);
    // NewAccess 1 nonInteractive, 2 open, 3 protected, 4 readOnly; else 0.
    int32_t SetXFAFormFieldAccess(const std::u16string& XFAFieldName, int32_t NewAccess);
    // Components 0 … 1.
    int32_t SetXFAFormFieldBorderColor(const std::u16string& XFAFieldName, double Red, double Green,
                                       double Blue);
    // NewPresence 1 visible, 2 invisible, 3 hidden; else 0.
    int32_t SetXFAFormFieldBorderPresence(const std::u16string& XFAFieldName, int32_t NewPresence);
    // Every field name, each followed by Delimiter.
    std::u16string GetXFAFormFieldNames(const std::u16string& Delimiter);
    // The field names as first listed for the selected document (kept until
    // it is closed); Index is 1-based.
    int32_t GetXFAFormFieldCount();
    // Name Index of that list; empty outside it.
    std::u16string GetXFAFormFieldName(int32_t Index);
    // The whole XFA as one XML text.
    std::string GetXFAToString(int32_t Options);
    // Source becomes the form's only XFA stream; 1.
    int32_t SetXFAFromString(const std::string& Source, int32_t Options);
    // Removes the form's XFA, and the catalog's /NeedsRendering,
    // /StructTreeRoot and /Extensions; 1.
    int32_t RemoveXFAEntries(int32_t Options);

    // ---- Annotations of the selected page ----
    // Index is 1-based in the page's /Annots. Positions and lengths are in
    // the caller's units and origin except the quadrilateral points, which
    // read as stored.
    int32_t AnnotationCount();
    // Property tags of annotations. Text: 101 subtype, 102 /Contents, 103
    // /NM, 104 /M (modification date), 110 /T (the author; not read for
    // links, pop-ups, widgets and the other kinds that show none), 127
    // /Subj, 140 /OverlayText, 112 the action kind (/S), 111 the URI of a
    // URI action, 113 a launch action's /Win file, 114 and 129 a launch
    // action's file (/F and /UF), 115 and 130 the other file of a remote
    // go-to (/F and /UF), 134 the script of a JavaScript action, 118 the
    // colour space of /C ("Gray", "RGB" or "CMYK"). Integer: 109 the flags
    // (/F), 116 the page of a remote go-to (1-based), 128 the index of the
    // annotation this one replies to (/IRT; 0 when not on the page), 131 the
    // page a go-to link leads to, 133 the action's /NewWindow (1 true, 2
    // false, 0 absent). Number: 105..108 left, top, width and height of
    // /Rect in units from the origin (its corners in either order), 132 the
    // border width in units (/BS, 1 when it gives none), 119 the gray,
    // 120..122 the RGB and 123..126 the CMYK components of /C.
    // An integer property (by tag) of annotation Index of the selected page; 0
    // for a tag it lacks or an index outside 1..AnnotationCount.
    int32_t GetAnnotIntProperty(int32_t Index, int32_t Tag);
    // A number property (by tag) of annotation Index; 105..108 (left, top,
    // width, height) in units from the origin; 0 for a tag it lacks.
    double GetAnnotDblProperty(int32_t Index, int32_t Tag);
    // A text property (by tag) of annotation Index; empty for a tag it lacks.
    std::u16string GetAnnotStrProperty(int32_t Index, int32_t Tag);
    // Writes an integer property: 109 the flags, 116 the page of a remote
    // go-to that has a destination array, 131 the page (1..PageCount) a go-to
    // link leads to; 1, or 0 for any other tag or nothing to write to.
    int32_t SetAnnotIntProperty(int32_t Index, int32_t Tag, int32_t NewValue);
    // Writes one of 105..108 in units from the origin: 105 and 106 move the
    // box keeping its size, 107 and 108 resize it from its left and top; 1,
    // or 0 for any other tag.
    int32_t SetAnnotDblProperty(int32_t Index, int32_t Tag, double NewValue);
    // Writes a text property: 102, 103, 110 and 127 as read; 111 makes the
    // action a URI action, 113, 114 and 129 a launch action, 115 and 130 a
    // remote go-to; 134 turns the annotation's action into a JavaScript
    // action. 1, or 0 for any other tag (and for 134 without an action).
    int32_t SetAnnotStrProperty(int32_t Index, int32_t Tag, const std::u16string& NewValue);
    // Sets the annotation's text (dropping its rich text); 0 for no such
    // annotation.
    int32_t SetAnnotContents(int32_t Index, const std::u16string& NewContents);
    // Moves and sizes annotation Index (units and origin); 0 for none.
    int32_t SetAnnotRect(int32_t Index, double Left, double Top, double Width, double Height);
    // Colour of annotation Index, RGB 0..1; 1 or 0.
    int32_t SetAnnotBorderColor(int32_t Index, double Red, double Green, double Blue);
    // Style 0 solid, 1 dashed, 2 beveled, 3 inset, 4 underline; others 0.
    int32_t SetAnnotBorderStyle(int32_t Index, double Width, int32_t Style, double DashOn,
                                double DashOff);
    // Transparency is a percentage: /CA becomes Transparency / 100.
    int32_t SetMarkupAnnotStyle(int32_t Index, double Red, double Green, double Blue,
                                double Transparency);
    // Number of quadrilaterals of a markup annotation.
    int32_t GetAnnotQuadCount(int32_t Index);
    // A stored quadrilateral coordinate, in points.
    double GetAnnotQuadPoints(int32_t Index, int32_t QuadNumber, int32_t PointNumber);
    // Sets quadrilateral QuadNumber (1 and above, else 0) from four points in
    // units from the origin.
    int32_t SetAnnotQuadPoints(int32_t Index, int32_t QuadNumber, double X1, double Y1, double X2,
                               double Y2, double X3, double Y3, double X4, double Y4);
    // Puts annotation Index into an optional content group; 1 or 0.
    int32_t SetAnnotOptional(int32_t Index, int32_t OptionalContentGroupID);
    // Deletes annotation Index of the selected page; 1 or 0.
    int32_t DeleteAnnotation(int32_t Index);
    // 1 when entries were removed, else 0.
    int32_t CheckPageAnnots();
    // A sound annotation's sound as a WAVE file image.
    std::string GetAnnotSoundToString(int32_t Index, int32_t Options);
    // Writes a sound annotation's sound to a WAVE file; 0 when there is none.
    int32_t GetAnnotSoundToFile(int32_t Index, int32_t Options,
                                const std::u16string& SoundFileName);
    // File name of a file attachment annotation.
    std::u16string GetAnnotEmbeddedFileName(int32_t Index, int32_t Options);
    // The bytes of a file attachment annotation's file.
    std::string GetAnnotEmbeddedFileToString(int32_t Index, int32_t Options);
    // Writes a file attachment annotation's file; 0 when it has none.
    int32_t GetAnnotEmbeddedFileToFile(int32_t Index, int32_t Options,
                                       const std::u16string& FileName);
    // Draws the annotation's normal appearance into the page content and
    // removes the annotation; 0 (nothing changed) for the widget of a
    // top-level form field, a hidden annotation, or one without a normal
    // appearance stream other than a Link or Popup.
    int32_t FlattenAnnot(int32_t Index, int32_t Options);

    // ---- Form fields ----
    // Fields are named by their 1-based index in the form's field list, or
    // by a kid index: 0x55000000 + field index × 256 + kid number (1..255)
    // names a widget of that field's /Kids through a temporary field object.
    // Without a form every method answers 0, 0.0 or an empty string.
    static constexpr int32_t KidIndexBase = 0x55000000;
    // Number of fields of the selected document's form (a field with widget
    // kids counts once); 0 without a form.
    int32_t FormFieldCount();
    // Index of the first field whose full title ("parent.child") equals Title
    // exactly, case included; equal titles are allowed and the first is found.
    // 0 when none.
    int32_t FindFormFieldByTitle(const std::u16string& Title);
    // Number of widget kids of a field.
    int32_t GetFormFieldKidCount(int32_t Index);
    // The kid index (KidIndexBase + Index x 256 + KidIndex) of kid KidIndex
    // (1..kid count) of a field; 0 outside.
    int32_t GetFormFieldKidTempIndex(int32_t Index, int32_t KidIndex);
    // 1 when the field has a parent field.
    int32_t FormFieldHasParent(int32_t Index);
    // Object number of the field's dictionary.
    int32_t GetFormFieldObjectNumber(int32_t Index);
    // Annotation Index of the selected page: 0 not a top-level widget, 1 a
    // field of the form, 2 a widget the form does not know.
    int32_t IsAnnotFormField(int32_t Index);
    // Adds a widget of the selected page the form does not know
    // (IsAnnotFormField 2) to the form; 1 when attached.
    int32_t AttachAnnotToForm(int32_t Index);
    // Full title of a field ("parent.child"); for a kid index, a radio
    // button's state name or a text kid's title with its number.
    std::u16string GetFormFieldTitle(int32_t Index);
    // The field's own partial title.
    std::u16string GetFormFieldChildTitle(int32_t Index);
    // Sets the field's own partial title. 1.
    int32_t SetFormFieldChildTitle(int32_t Index, const std::u16string& NewTitle);
    // Sets the field's partial title. 1.
    int32_t SetFormFieldTitle(int32_t Index, const std::u16string& NewTitle);
    // Kind of field (kField*); 0 for an unknown index.
    int32_t GetFormFieldType(int32_t Index);
    // The field's value as text.
    std::u16string GetFormFieldValue(int32_t Index);
    // Sets a field's value; 1, 0 (nothing written, no error code) for an
    // unknown index or without a form. A check box given a state its appearance
    // lacks takes that name as its value and shows Off. The field is drawn with
    // its new value only after UpdateAppearanceStream or SetNeedAppearances(0);
    // until then readers build the appearance.
    int32_t SetFormFieldValue(int32_t Index, const std::u16string& NewValue);
    // Value of the first field whose full title equals Title; empty when none.
    std::u16string GetFormFieldValueByTitle(const std::u16string& Title);
    // Sets the value of every field whose full title equals Title (as
    // SetFormFieldValue); 1 when at least one was set, 0 for an unknown title.
    int32_t SetFormFieldValueByTitle(const std::u16string& Title, const std::u16string& NewValue);
    // The field's default value.
    std::u16string GetFormFieldDefaultValue(int32_t Index);
    // Sets the field's default value. 1.
    int32_t SetFormFieldDefaultValue(int32_t Index, const std::u16string& NewDefaultValue);
    // The field's tool tip.
    std::u16string GetFormFieldDescription(int32_t Index);
    // Sets the field's tool tip. 1.
    int32_t SetFormFieldDescription(int32_t Index, const std::u16string& NewDescription);
    // A rich text entry of the field ("RV", "DS"...).
    std::u16string GetFormFieldRichTextString(int32_t Index, const std::u16string& Key);
    // Sets a rich text entry of the field. 1.
    int32_t SetFormFieldRichTextString(int32_t Index, const std::u16string& Key,
                                       const std::u16string& NewValue);
    // Number of a check box's or radio button's state names, or a choice
    // field's options.
    int32_t GetFormFieldSubCount(int32_t Index);
    // State name or option value SubIndex (1-based); empty outside.
    std::u16string GetFormFieldSubName(int32_t Index, int32_t SubIndex);
    // Display text of option SubIndex of a choice field.
    std::u16string GetFormFieldSubDisplayName(int32_t Index, int32_t SubIndex);
    // The field flags (inherited from the parent when the field has none).
    int32_t GetFormFieldFlags(int32_t Index);
    // Sets the field flags on the field itself. 1.
    int32_t SetFormFieldFlags(int32_t Index, int32_t NewFlags);
    // 1 when the field is read-only (inherited flags included).
    int32_t GetFormFieldReadOnly(int32_t Index);
    // 1 when the field is required.
    int32_t GetFormFieldRequired(int32_t Index);
    // 1 when the field is not exported.
    int32_t GetFormFieldNoExport(int32_t Index);
    // Non-zero makes the field read-only, 0 clears it. 1.
    int32_t SetFormFieldReadOnly(int32_t Index, int32_t ReadOnly);
    // Non-zero makes the field required, 0 clears it. 1.
    int32_t SetFormFieldRequired(int32_t Index, int32_t Required);
    // Non-zero keeps the field out of exports, 0 clears it. 1.
    int32_t SetFormFieldNoExport(int32_t Index, int32_t NoExport);
    // ValueKey 1 multi-line, 2 password, 3 file select, 4 no spell check,
    // 5 no scroll, 6 comb.
    int32_t GetFormFieldTextFlags(int32_t Index, int32_t ValueKey);
    // Sets (1) or clears the five text flags of a text field and clears Comb;
    // other kinds unchanged. 1.
    int32_t SetFormFieldTextFlags(int32_t Index, int32_t Multiline, int32_t Password,
                                  int32_t FileSelect, int32_t DoNotSpellCheck,
                                  int32_t DoNotScroll);
    // 1 when the text field is a comb field.
    int32_t GetFormFieldComb(int32_t Index);
    // Comb 1 makes the text field a comb field, other values clear it. 1.
    int32_t SetFormFieldComb(int32_t Index, int32_t Comb);
    // Maximum text length, 0 when none.
    int32_t GetFormFieldMaxLen(int32_t Index);
    // Sets the maximum text length; 0 for a negative one.
    int32_t SetFormFieldMaxLen(int32_t Index, int32_t NewMaxLen);
    // 1 list, 2 combo, 3 multi-select list, 4 editable combo; 0 for other
    // fields.
    int32_t GetFormFieldChoiceType(int32_t Index);
    // Sets a choice field's kind (1..4 as GetFormFieldChoiceType); 0 for other
    // values or fields.
    int32_t SetFormFieldChoiceType(int32_t Index, int32_t ChoiceType);
    // The widget's annotation flags.
    int32_t GetFormFieldAnnotFlags(int32_t Index);
    // Sets the widget's annotation flags. 1.
    int32_t SetFormFieldAnnotFlags(int32_t Index, int32_t NewFlags);
    // 1 unless the widget is hidden or not viewable.
    int32_t GetFormFieldVisible(int32_t Index);
    // Visible 1 shows the widget, other values hide it; printing unchanged. 1.
    int32_t SetFormFieldVisible(int32_t Index, int32_t Visible);
    // 1 when the widget prints and is not hidden.
    int32_t GetFormFieldPrintable(int32_t Index);
    // Printable 1 makes the widget print, other values not. 1.
    int32_t SetFormFieldPrintable(int32_t Index, int32_t Printable);
    // Edge 0 left, 1 top, 2 width, 3 height (kDimensionLeft..kDimensionHeight),
    // in the caller's units and origin.
    double GetFormFieldBound(int32_t Index, int32_t Edge);
    // Moves and sizes the widget (units and origin). 1.
    int32_t SetFormFieldBounds(int32_t Index, double Left, double Top, double Width,
                               double Height);
    // Page number the widget is on (found from the pages when the field does
    // not say); the selected page stays.
    int32_t GetFormFieldPage(int32_t Index);
    // Moves the widget to page NewPage; 0 for a page that does not exist (the
    // widget then belongs to no page).
    int32_t SetFormFieldPage(int32_t Index, int32_t NewPage);
    // Position of the widget among its page's annotations; 0 when absent.
    int32_t GetFormFieldTabOrder(int32_t Index);
    // Moves the widget to position Order among its page's annotations; 0
    // outside 1..annotation count.
    int32_t SetFormFieldTabOrder(int32_t Index, int32_t Order);
    // The field's place among the fields of its page's /Annots: Options 0
    // counts the kids of one radio group or text field once, 1 every widget.
    int32_t GetFormFieldTabOrderEx(int32_t Index, int32_t Options);
    // Tab order of the selected page ("R" rows, "C" columns, "S" structure);
    // empty when unset.
    std::u16string GetTabOrderMode();
    // Sets the selected page's tab order ("R", "C", "S"). 1.
    int32_t SetTabOrderMode(const std::u16string& Mode);
    // Places the field at Order in the form's calculation order. 1.
    int32_t SetFormFieldCalcOrder(int32_t Index, int32_t Order);
    // Adds a JavaScript action to the field under a trigger ("K", "F", "V",
    // "C", "E", "X", "D", "U", "Fo", "Bl"). 1.
    int32_t FormFieldJavaScriptAction(int32_t Index, const std::u16string& ActionType,
                                      const std::u16string& JavaScript);
    // The JavaScript of the field's action under a trigger.
    std::u16string GetFormFieldJavaScript(int32_t Index, const std::u16string& ActionType);
    // Adds a web link action to the field under a trigger. 1.
    int32_t FormFieldWebLinkAction(int32_t Index, const std::u16string& ActionType,
                                   const std::u16string& Link);
    // The address of the field's web link action under a trigger.
    std::u16string GetFormFieldWebLink(int32_t Index, const std::u16string& ActionType);
    // Adds a submit-form action to Link under a trigger, default flags. 1.
    int32_t SetFormFieldSubmitAction(int32_t Index, const std::u16string& ActionType,
                                     const std::u16string& Link);
    // As SetFormFieldSubmitAction with the submit flags given. 1.
    int32_t SetFormFieldSubmitActionEx(int32_t Index, const std::u16string& ActionType,
                                       const std::u16string& Link, int32_t Flags);
    // The target of the field's submit action under a trigger.
    std::u16string GetFormFieldSubmitActionString(int32_t Index, const std::u16string& ActionType);
    // Adds a reset-form action under a trigger. 1.
    int32_t SetFormFieldResetAction(int32_t Index, const std::u16string& ActionType);
    // ID of the field's action under a trigger, 0 when none.
    int32_t GetFormFieldActionID(int32_t Index, const std::u16string& TriggerEvent);
    // Creating and removing fields. FieldType (kField*) 1 text, 2 push
    // button, 3 check box, 4 radio button, 5 choice, 6 signature, 7 parent.
    int32_t NewFormField(const std::u16string& Title, int32_t FieldType);
    // A new field of FieldType (kField*) as a kid of field Index; its index,
    // 0 on failure.
    int32_t NewChildFormField(int32_t Index, const std::u16string& Title, int32_t FieldType);
    // A radio button field: adds a widget kid with the state SubName; its kid
    // index.
    int32_t AddFormFieldSub(int32_t Index, const std::u16string& SubName);
    // Adds an option (export value, display text) to a choice field. Always 0.
    int32_t AddFormFieldChoiceSub(int32_t Index, const std::u16string& SubName,
                                  const std::u16string& DisplayName);
    // Replaces option SubIndex of a choice field; 1 or 0.
    int32_t SetFormFieldChoiceSub(int32_t Index, int32_t SubIndex, const std::u16string& SubName,
                                  const std::u16string& DisplayName);
    // Removes an option of a choice field by export value; 1 or 0.
    int32_t RemoveFormFieldChoiceSub(int32_t Index, const std::u16string& SubName);
    // Removes a field and its widget from its page; for a kid index, removes
    // the kid from its parent and returns 0.
    int32_t DeleteFormField(int32_t Index);
    // A form that has no /NeedAppearances entry gets /NeedAppearances true
    // at the first change of one of its fields: readers then build the
    // fields' appearances themselves, and this class does not rebuild them.
    // SetNeedAppearances(0) makes every later change of a field rebuild its
    // appearance here (UpdateAppearanceStream builds one at once), and
    // readers show what was built.
    int32_t SetNeedAppearances(int32_t NewValue);
    // Fonts and text of fields.
    int32_t GetFormFontCount();
    // Name of form font FontIndex (1..GetFormFontCount).
    std::u16string GetFormFontName(int32_t FontIndex);
    // Adds a font of the selected document to the form's fonts (making a form
    // when there is none); 0 for an ID that names no font.
    int32_t AddFormFont(int32_t FontID);
    // The field's text uses form font FontIndex (1..GetFormFontCount, else 0).
    int32_t SetFormFieldFont(int32_t Index, int32_t FontIndex);
    // The field's text uses a standard font (kStdFont*, else 0).
    int32_t SetFormFieldStandardFont(int32_t Index, int32_t StandardFontID);
    // Name of the font of the field's text.
    std::u16string GetFormFieldFontName(int32_t Index);
    // Text size of the field in points.
    double GetFormFieldTextSize(int32_t Index);
    // Text size of the field in points (not converted). 1.
    int32_t SetFormFieldTextSize(int32_t Index, double NewTextSize);
    // Component ColorComponent (1..3) of the field's text colour; else 0.
    double GetFormFieldColor(int32_t Index, int32_t ColorComponent);
    // Text colour of the field, each RGB component 0..1, else 0.
    int32_t SetFormFieldColor(int32_t Index, double Red, double Green, double Blue);
    // Text colour of the field in CMYK, each 0..1, else 0.
    int32_t SetFormFieldColorCMYK(int32_t Index, double C, double M, double Y, double K);
    // Text colour of the field as a separation tint; 0 for an unknown name.
    int32_t SetFormFieldColorSep(int32_t Index, const std::u16string& ColorName, double Tint);
    // Text alignment: kAlignLeft, kAlignCenter or kAlignRight (0..3 taken,
    // else 0).
    int32_t SetFormFieldAlignment(int32_t Index, int32_t Alignment);
    // Text alignment (0 left, 1 centre, 2 right).
    int32_t GetFormFieldAlignment(int32_t Index);
    // Colours and borders of widgets.
    int32_t SetFormFieldBackgroundColor(int32_t Index, double Red, double Green, double Blue);
    // Widget background colour in CMYK. 1.
    int32_t SetFormFieldBackgroundColorCMYK(int32_t Index, double C, double M, double Y, double K);
    // Widget background colour as a gray level 0..1. 1.
    int32_t SetFormFieldBackgroundColorGray(int32_t Index, double G);
    // Widget background as a separation tint; 0 for an unknown name.
    int32_t SetFormFieldBackgroundColorSep(int32_t Index, const std::u16string& ColorName,
                                           double Tint);
    // Removes the widget background colour. 1.
    int32_t RemoveFormFieldBackgroundColor(int32_t Index);
    // Component ColorComponent (1..4) of the widget background; else 0.
    double GetFormFieldBackgroundColor(int32_t Index, int32_t ColorComponent);
    // Number of background colour components: 0 none, 1 gray, 3 RGB, 4 CMYK.
    int32_t GetFormFieldBackgroundColorType(int32_t Index);
    // Widget border colour, RGB 0..1. 1.
    int32_t SetFormFieldBorderColor(int32_t Index, double Red, double Green, double Blue);
    // Widget border colour in CMYK. 1.
    int32_t SetFormFieldBorderColorCMYK(int32_t Index, double C, double M, double Y, double K);
    // Widget border colour as a gray level. 1.
    int32_t SetFormFieldBorderColorGray(int32_t Index, double G);
    // Widget border as a separation tint; 0 for an unknown name.
    int32_t SetFormFieldBorderColorSep(int32_t Index, const std::u16string& ColorName,
                                       double Tint);
    // Removes the widget border colour. 1.
    int32_t RemoveFormFieldBorderColor(int32_t Index);
    // Component ColorComponent (1..4) of the widget border colour.
    double GetFormFieldBorderColor(int32_t Index, int32_t ColorComponent);
    // Number of border colour components: 0 none, 1 gray, 3 RGB, 4 CMYK.
    int32_t GetFormFieldBorderColorType(int32_t Index);
    // Style 0 solid, 1 dashed, 2 beveled, 3 inset, 4 underline (others solid).
    int32_t SetFormFieldBorderStyle(int32_t Index, double Width, int32_t Style, double DashOn,
                                    double DashOff);
    // Border style: 1 dashed, 2 beveled, 3 inset, 4 underline, 0 solid/none.
    int32_t GetFormFieldBorderStyle(int32_t Index);
    // PropKey 1 width, 2 dash on, 3 dash off.
    double GetFormFieldBorderProperty(int32_t Index, int32_t PropKey);
    // Look when clicked: 0 none, 1 invert, 2 outline, 3 push; other values
    // 0. 1.
    int32_t SetFormFieldHighlightMode(int32_t Index, int32_t NewMode);
    // Captions, icons, check marks and appearance streams.
    int32_t SetFormFieldCaption(int32_t Index, const std::u16string& NewCaption);
    // The widget's normal caption.
    std::u16string GetFormFieldCaption(int32_t Index);
    // A caption: StringType 1 normal, 2 rollover, 3 down; else empty.
    std::u16string GetFormFieldCaptionEx(int32_t Index, int32_t StringType);
    // A push button's icon from a captured page: IconType 0 normal, 1
    // rollover, 2 down; else 0.
    int32_t SetFormFieldIcon(int32_t Index, int32_t IconType, int32_t CaptureID);
    // Icon layout: Placement 0..6, Scale 0..3, ScaleType 0..1, shifts 0..100
    // percent (out-of-range values become the nearest allowed or 0).
    int32_t SetFormFieldIconStyle(int32_t Index, int32_t Placement, int32_t Scale,
                                  int32_t ScaleType, int32_t HorizontalShift,
                                  int32_t VerticalShift);
    // Mark of a check box or radio button: CheckStyle 0 cross, 1 check, 2
    // circle, 3 XP check, 4 XP radio, 5 diamond, 6 square, 7 star, 8 none;
    // Position 0 left, 1 centre, 2 right; else 0. Rebuilds the on and Off
    // appearances.
    int32_t SetFormFieldCheckStyle(int32_t Index, int32_t CheckStyle, int32_t Position);
    // 8 (no style) when no field is found.
    int32_t GetFormFieldCheckStyle(int32_t Index);
    // Rotation of the widget's content, a multiple of 90 degrees; else 0.
    int32_t SetFormFieldRotation(int32_t Index, int32_t Angle);
    // Rotation of the widget's content in degrees.
    int32_t GetFormFieldRotation(int32_t Index);
    // Shows an image of the selected document in a signature field; 0 for an
    // ID that names no image.
    int32_t SetFormFieldSignatureImage(int32_t Index, int32_t ImageID, int32_t Options);
    // Puts the widget into an optional content group; 0 for an unknown group.
    int32_t SetFormFieldOptional(int32_t Index, int32_t OptionalContentGroupID);
    // Builds the field's appearance from its value and style now, so that it
    // is drawn with its value whatever the reader does. 1.
    int32_t UpdateAppearanceStream(int32_t Index);
    // Removes the appearance of the field and its kids. 1.
    int32_t RemoveAppearanceStream(int32_t Index);
    // Flattening: the field's appearance drawn into its page's content and
    // the field removed. UpdateAndFlattenFormField first brings the
    // appearances of text, push-button and choice fields up to date.
    int32_t FlattenFormField(int32_t Index);
    // As FlattenFormField after bringing the appearance up to date.
    int32_t UpdateAndFlattenFormField(int32_t Index);

    // ---- Vector drawing and the metafile canvas ----
    // Positions are in the caller's units and origin, lengths in the
    // caller's units, angles in degrees. Draw and path options: 0 outline,
    // 1 fill, 2 fill and outline, anything else builds the shape without
    // painting it; arcs take 3 for fill, outline and close.
    int32_t StartPath(double StartX, double StartY);
    // Starts a new piece of the path at the point.
    int32_t MovePath(double NewX, double NewY);
    // Adds a line from the current point to the point.
    int32_t AddLineToPath(double EndX, double EndY);
    // Adds a cubic Bezier curve through two control points to the end point.
    int32_t AddCurveToPath(double CtAX, double CtAY, double CtBX, double CtBY, double EndX,
                           double EndY);
    // 0 for an angle of 0.
    int32_t AddArcToPath(double CenterX, double CenterY, double TotalAngle);
    // Adds a rectangle to the path.
    int32_t AddBoxToPath(double Left, double Top, double Width, double Height);
    // Closes the current piece of the path.
    int32_t ClosePath();
    // Paints the path (nonzero winding) as PathOptions says: 0 outline, 1
    // fill, 2 fill and outline, other values end it unpainted.
    int32_t DrawPath(int32_t PathOptions);
    // As DrawPath with the even-odd rule.
    int32_t DrawPathEvenOdd(int32_t PathOptions);
    // Clips later drawing to the path (nonzero winding).
    int32_t SetClippingPath();
    // Clips later drawing to the path (even-odd rule).
    int32_t SetClippingPathEvenOdd();
    // Draws a line in the line colour and width.
    int32_t DrawLine(double StartX, double StartY, double EndX, double EndY);
    // Draws a rectangle (DrawOptions as above).
    int32_t DrawBox(double Left, double Top, double Width, double Height, int32_t DrawOptions);
    // Draws a rectangle turned by Angle degrees about (Left, Bottom).
    int32_t DrawRotatedBox(double Left, double Bottom, double Width, double Height, double Angle,
                           int32_t DrawOptions);
    // Draws a rectangle with corners of Radius.
    int32_t DrawRoundedBox(double Left, double Top, double Width, double Height, double Radius,
                           int32_t DrawOptions);
    // Draws a rounded rectangle turned by Angle degrees about (Left, Bottom).
    int32_t DrawRoundedRotatedBox(double Left, double Bottom, double Width, double Height,
                                  double Radius, double Angle, int32_t DrawOptions);
    // Draws a circle around the point.
    int32_t DrawCircle(double XPos, double YPos, double Radius, int32_t DrawOptions);
    // Draws an ellipse of Width and Height centred on the point.
    int32_t DrawEllipse(double XPos, double YPos, double Width, double Height, int32_t DrawOptions);
    // 0 when the angles lie more than a full turn apart.
    // Draws an arc from StartAngle to EndAngle degrees; Pie 1 joins the ends
    // to the centre; DrawOptions 0 outline, 1 fill, 2 both, 3 both, closed.
    int32_t DrawArc(double XPos, double YPos, double Radius, double StartAngle, double EndAngle,
                    int32_t Pie, int32_t DrawOptions);
    // As DrawArc on an ellipse of Width and Height.
    int32_t DrawEllipticArc(double XPos, double YPos, double Width, double Height,
                            double StartAngle, double EndAngle, int32_t Pie, int32_t DrawOptions);
    // The CMYK setters are refused with error 601 in PDF/A modes 1 and 2.
    // Fill colour, RGB 0..1 (also used for barcodes). 1.
    int32_t SetFillColor(double Red, double Green, double Blue);
    // Fill colour in CMYK; 601 and 0 in PDF/A modes 1 and 2.
    int32_t SetFillColorCMYK(double C, double M, double Y, double K);
    // Line colour, RGB 0..1. 1.
    int32_t SetLineColor(double Red, double Green, double Blue);
    // Line colour in CMYK. 1.
    int32_t SetLineColorCMYK(double C, double M, double Y, double K);
    // Line width in units. 1.
    int32_t SetLineWidth(double LineWidth);
    // Line cap 0 butt, 1 round, 2 projecting square (0..3 taken; else 0).
    int32_t SetLineCap(int32_t LineCap);
    // Line join 0 mitre, 1 round, 2 bevel (0..3 taken; else 0).
    int32_t SetLineJoin(int32_t LineJoin);
    // A solid line when either length is below 0.1 point.
    int32_t SetLineDash(double DashOn, double DashOff);
    // The dash array's numbers as written (points).
    int32_t SetLineDashEx(const std::u16string& DashValues);
    // Comma-separated lengths up to the first that is not above 0; 0 when
    // there is none.
    int32_t SetCustomLineDash(const std::u16string& DashPattern, double DashPhase);
    // Saves the graphics state (colours, widths, clip).
    int32_t SaveState();
    // Restores the graphics state SaveState saved.
    int32_t LoadState();
    // A device context recording on a square metafile of side
    // max(CanvasWidth, CanvasHeight) pixels; whatever was recording before
    // is dropped. Null for a size not above 0.
    HDC GetCanvasDC(int32_t CanvasWidth, int32_t CanvasHeight);
    // As GetCanvasDC, made compatible with ReferenceDC.
    HDC GetCanvasDCEx(int32_t CanvasWidth, int32_t CanvasHeight, HDC ReferenceDC);
    // Ends the recording and places it on a new document's page
    // (LoadFromCanvasDC) or a new page of the selected one, sized by the
    // canvas size asked for at DPI, the square picture at its top. 0,
    // changing nothing, without a recording or for a DPI not above 0.
    int32_t LoadFromCanvasDC(double DPI, int32_t Options);
    // As LoadFromCanvasDC onto a new page of the selected document.
    int32_t NewPageFromCanvasDC(double DPI, int32_t Options);
    // An EMF or placeable WMF as a new image, selected; its ID or 0.
    int32_t ImportEMFFromFile(const std::u16string& FileName, int32_t FontOptions,
                              int32_t GeneralOptions);
    // As ImportEMFFromFile from a stream.
    int32_t ImportEMFFromStream(TStream& InStream, int32_t FontOptions, int32_t GeneralOptions);

    // ---- Optional content and geospatial dictionaries ----
    // Groups of the selected document are named by group IDs (one per
    // group); configurations by their number, 1 the default. A group ID of
    // another document, or of a deleted group, resolves to nothing: the
    // methods then answer 0 or empty and change nothing. No method here
    // touches the error code.
    int32_t NewOptionalContentGroup(const std::u16string& GroupName);
    // Number of optional content groups (layers) of the selected document.
    int32_t OptionalContentGroupCount();
    // ID of group Index, 0 for a bad index.
    int32_t GetOptionalContentGroupID(int32_t Index);
    // Name of a group.
    std::u16string GetOptionalContentGroupName(int32_t OptionalContentGroupID);
    // Renames a group; 1 or 0.
    int32_t SetOptionalContentGroupName(int32_t OptionalContentGroupID,
                                        const std::u16string& NewGroupName);
    // Visible 1 shows the group by default, other values hide it; 1 or 0.
    int32_t SetOptionalContentGroupVisible(int32_t OptionalContentGroupID, int32_t Visible);
    // 1 when the group is shown by default.
    int32_t GetOptionalContentGroupVisible(int32_t OptionalContentGroupID);
    // Printable 1 prints, 2 drops the group's own print setting, others
    // do not print.
    int32_t SetOptionalContentGroupPrintable(int32_t OptionalContentGroupID, int32_t Printable);
    // 1 when the group prints.
    int32_t GetOptionalContentGroupPrintable(int32_t OptionalContentGroupID);
    // Deletes a group; 1 or 0.
    int32_t DeleteOptionalContentGroup(int32_t OptionalContentGroupID);
    // Number of optional content configurations.
    int32_t GetOptionalContentConfigCount();
    // States: 1 on, 2 off, 3 unchanged.
    int32_t GetOptionalContentConfigState(int32_t OptionalContentConfigID,
                                          int32_t OptionalContentGroupID);
    // State of a group in a configuration (NewState 1..3, else 0).
    int32_t SetOptionalContentConfigState(int32_t OptionalContentConfigID,
                                          int32_t OptionalContentGroupID, int32_t NewState);
    // 1 when a group is locked in a configuration.
    int32_t GetOptionalContentConfigLocked(int32_t OptionalContentConfigID,
                                           int32_t OptionalContentGroupID);
    // Locks (1) or unlocks a group in a configuration; 1 or 0.
    int32_t SetOptionalContentConfigLocked(int32_t OptionalContentConfigID,
                                           int32_t OptionalContentGroupID, int32_t NewLocked);
    // Number of items in a configuration's display order.
    int32_t GetOptionalContentConfigOrderCount(int32_t OptionalContentConfigID);
    // Group ID of display order item ItemIndex.
    int32_t GetOptionalContentConfigOrderItemID(int32_t OptionalContentConfigID, int32_t ItemIndex);
    // Label of display order item ItemIndex.
    std::u16string GetOptionalContentConfigOrderItemLabel(int32_t OptionalContentConfigID,
                                                          int32_t ItemIndex);
    // Nesting level of display order item ItemIndex.
    int32_t GetOptionalContentConfigOrderItemLevel(int32_t OptionalContentConfigID,
                                                   int32_t ItemIndex);
    // 0 other, 1 group, 2 label.
    int32_t GetOptionalContentConfigOrderItemType(int32_t OptionalContentConfigID,
                                                  int32_t ItemIndex);
    // Dictionary IDs: the selected image's /Measure or /PtData (made when
    // missing; 0 without a selected image), the selected page's viewports
    // and the viewports' own /Measure and /PtData (0 when absent). The same
    // dictionary keeps one ID.
    int32_t GetImageMeasureDict();
    // ID of the selected image's point data dictionary; 0 without one.
    int32_t GetImagePtDataDict();
    // Number of viewports of the selected page.
    int32_t GetPageViewPortCount();
    // ID of viewport Index of the selected page.
    int32_t GetPageViewPortID(int32_t Index);
    // Name of a viewport.
    std::u16string GetViewPortName(int32_t ViewPortID);
    // The viewport's /BBox as stored (points, not the caller's units):
    // Dimension 0 left, 1 top, 2 width, 3 height, 4 right, 5 bottom
    // (kDimension*), else 0.
    double GetViewPortBBox(int32_t ViewPortID, int32_t Dimension);
    // ID of a viewport's measure dictionary, 0 when none.
    int32_t GetViewPortMeasureDict(int32_t ViewPortID);
    // ID of a viewport's point data dictionary, 0 when none.
    int32_t GetViewPortPtDataDict(int32_t ViewPortID);
    // Measure dictionaries: coordinate system 1 rectilinear, 2 geospatial;
    // the bounds and point arrays (1-based items, counts 0..65536); the
    // units (UnitIndex 1 linear, 2 area, 3 angular); the coordinate-system
    // dictionaries, made when missing.
    int32_t SetMeasureDictCoordinateSystem(int32_t MeasureDictID, int32_t CoordinateSystemID);
    // Coordinate system of a measure dictionary.
    int32_t GetMeasureDictCoordinateSystem(int32_t MeasureDictID);
    // Number of entries of a measure dictionary's bounds array.
    int32_t SetMeasureDictBoundsCount(int32_t MeasureDictID, int32_t NewCount);
    // Number of entries of a measure dictionary's bounds array.
    int32_t GetMeasureDictBoundsCount(int32_t MeasureDictID);
    // Sets bounds entry ItemIndex (1-based).
    int32_t SetMeasureDictBoundsItem(int32_t MeasureDictID, int32_t ItemIndex, double NewValue);
    // Bounds entry ItemIndex (1-based).
    double GetMeasureDictBoundsItem(int32_t MeasureDictID, int32_t ItemIndex);
    // Number of entries of the geographic points array.
    int32_t SetMeasureDictGPTSCount(int32_t MeasureDictID, int32_t NewCount);
    // Number of entries of the geographic points array.
    int32_t GetMeasureDictGPTSCount(int32_t MeasureDictID);
    // Sets geographic points entry ItemIndex (1-based).
    int32_t SetMeasureDictGPTSItem(int32_t MeasureDictID, int32_t ItemIndex, double NewValue);
    // Geographic points entry ItemIndex (1-based).
    double GetMeasureDictGPTSItem(int32_t MeasureDictID, int32_t ItemIndex);
    // Number of entries of the local points array.
    int32_t SetMeasureDictLPTSCount(int32_t MeasureDictID, int32_t NewCount);
    // Number of entries of the local points array.
    int32_t GetMeasureDictLPTSCount(int32_t MeasureDictID);
    // Sets local points entry ItemIndex (1-based).
    int32_t SetMeasureDictLPTSItem(int32_t MeasureDictID, int32_t ItemIndex, double NewValue);
    // Local points entry ItemIndex (1-based).
    double GetMeasureDictLPTSItem(int32_t MeasureDictID, int32_t ItemIndex);
    // Preferred linear, area and angular display units.
    int32_t SetMeasureDictPDU(int32_t MeasureDictID, int32_t LinearUnit, int32_t AreaUnit,
                              int32_t AngularUnit);
    // Preferred display unit UnitIndex (1 linear, 2 area, 3 angular).
    int32_t GetMeasureDictPDU(int32_t MeasureDictID, int32_t UnitIndex);
    // ID of the geographic coordinate system dictionary.
    int32_t GetMeasureDictGCSDict(int32_t MeasureDictID);
    // ID of the display coordinate system dictionary.
    int32_t GetMeasureDictDCSDict(int32_t MeasureDictID);
    // Coordinate-system dictionaries: type 1 GEOGCS, 2 PROJCS.
    int32_t GetCSDictEPSG(int32_t CSDictID);
    // Sets a coordinate system's EPSG code.
    int32_t SetCSDictEPSG(int32_t CSDictID, int32_t NewEPSG);
    // A coordinate system's well-known text.
    std::u16string GetCSDictWKT(int32_t CSDictID);
    // Sets a coordinate system's well-known text.
    int32_t SetCSDictWKT(int32_t CSDictID, const std::u16string& NewWKT);
    // Type of a coordinate system dictionary.
    int32_t GetCSDictType(int32_t CSDictID);
    // Sets the type of a coordinate system dictionary.
    int32_t SetCSDictType(int32_t CSDictID, int32_t NewDictType);
    // The selected page's LGI dictionaries (1-based), as PDF text in the
    // ANSI code page.
    int32_t AddLGIDictToPage(const std::u16string& DictContent);
    // Number of geospatial (LGI) dictionaries of the selected page.
    int32_t GetPageLGIDictCount();
    // LGI dictionary DictIndex (1-based) as text.
    std::u16string GetPageLGIDictContent(int32_t DictIndex);
    // Deletes LGI dictionary DictIndex; 1 or 0.
    int32_t DeletePageLGIDict(int32_t DictIndex);

    // ---- Content streams of the selected page ----
    // Streams are numbered 1..ContentStreamCount; the painter draws into the
    // current one. Content is read and written decoded, as byte strings.
    int32_t ContentStreamCount();
    // Makes content stream NewIndex of the selected page the one drawing goes
    // to; 1 when it became current.
    int32_t SelectContentStream(int32_t NewIndex);
    // Appends an empty content stream to the selected page and makes it
    // current; its number, 0 on failure.
    int32_t NewContentStream();
    // Moves a content stream of the selected page; 1 or 0.
    int32_t MoveContentStream(int32_t FromPosition, int32_t ToPosition);
    // Deletes the current content stream; 0 when the page has only one.
    int32_t DeleteContentStream();
    // Joins the selected page's content streams into one; 1 or 0.
    int32_t CombineContentStreams();
    // The current content stream, decoded.
    std::string GetContentStreamToString();
    // Replaces the current content stream. 1.
    int32_t SetContentStreamFromString(const std::string& Source);
    // All streams joined by one blank.
    std::string GetPageContentToString();
    // Replaces all of the selected page's content by one stream. 1.
    int32_t SetPageContentFromString(const std::string& Source);
    // 1 when drawing may go to the current content stream.
    int32_t EditableContentStream();
    // 1 when the current content stream was made by this library.
    int32_t ContentStreamSafe();
    // Whether drawing may go to content streams made elsewhere (0 or 1, else
    // 0).
    int32_t UseUnsafeContentStreams(int32_t SafetyLevel);
    // Gives each page its own copy of content streams pages share; 0 for an
    // encrypted document.
    int32_t RemoveSharedContentStreams();
    // Wraps the current content stream in a saved graphics state. 1.
    int32_t EncapsulateContentStream();
    // Wraps the current stream in a saved state, with a save before it for
    // every restore that has none and a restore after it for every save
    // left open.
    int32_t BalanceContentStream();
    // Puts the current content stream into an optional content group; 0 for
    // an unknown group.
    int32_t SetContentStreamOptional(int32_t OptionalContentGroupID);
    // Numbers are written in plain decimal with up to 15 significant digits.
    int32_t AddPageMatrix(double XScale, double YScale, double XOffset, double YOffset);
    // The number of replacements; the page ends with one stream.
    int32_t ReplaceTag(const std::u16string& Tag, const std::u16string& NewValue);
    // Every page's streams; 0 when compressing failed. The selected page
    // stays selected.
    int32_t CompressContent();
    // Compresses the selected page's content streams. 1.
    int32_t CompressPage();
    // Starts a batch of drawing on the selected page (ended by EndPageUpdate).
    int32_t BeginPageUpdate();
    // Ends a batch started by BeginPageUpdate. 1.
    int32_t EndPageUpdate();
    // Options 0..3 (1 and 3 balance the content's saves and restores):
    // the rotation and crop box offset go into the content, the page gets
    // /Rotate 0 and five boxes at the origin, and its annotations move and
    // turn with it.
    int32_t NormalizePage(int32_t NormalizeOptions);

    // ---- Text extraction ----
    // The selected page's text: options 0 and 1 (the same here) and 2 read
    // the content streams; 3..8 render the page into a text funnel: CSV
    // records for 3..6 (4 and 6 split words, 5 and 6 add character widths),
    // text lines for 7 (font, colour, blocks and descenders ignored), raw
    // text for 8. Empty for any other value. For plain text in reading
    // order, as a text-conversion tool prints it, use kTextOptionLines (7)
    // or kTextOptionRaw (8) (kTextOption*). Clears the error code.
    std::u16string GetPageText(int32_t ExtractOptions);
    // A text-block list of the selected page (options 3, or 4 to split
    // words), kept by the selected document; its ID, 0 when none was made.
    int32_t ExtractPageTextBlocks(int32_t ExtractOptions);
    // The blocks of a list, 1-based. Bounds, character widths and block
    // records come in the document's units and origin; a bound or width
    // index outside the list gives -1 as it is.
    int32_t GetTextBlockCount(int32_t TextBlockListID);
    // Text of block Index; empty when the ID names no text-block list.
    std::u16string GetTextBlockText(int32_t TextBlockListID, int32_t Index);
    // Font name of block Index.
    std::u16string GetTextBlockFontName(int32_t TextBlockListID, int32_t Index);
    // Font size of block Index.
    double GetTextBlockFontSize(int32_t TextBlockListID, int32_t Index);
    // Colour type of block Index.
    int32_t GetTextBlockColorType(int32_t TextBlockListID, int32_t Index);
    // Component ColorComponent of block Index's colour.
    double GetTextBlockColor(int32_t TextBlockListID, int32_t Index, int32_t ColorComponent);
    // Corner coordinate of block Index: BoundIndex 1..8 the four corners as x,
    // y pairs, in units from the origin; -1 outside the ranges.
    double GetTextBlockBound(int32_t TextBlockListID, int32_t Index, int32_t BoundIndex);
    // Width of character CharIndex of block Index, in units.
    double GetTextBlockCharWidth(int32_t TextBlockListID, int32_t Index, int32_t CharIndex);
    // Block Index as one record of fourteen lines, each ended by CR LF but
    // the last: "CNT:" and the length of the text in UTF-16 units, "FNT:"
    // the font name, "SIZ:" the font size (at most 2 decimals), "CLR:" the
    // colour in hexadecimal (#RRGGBB, or CCMMYYKK where CMYK is kept), then
    // "TX1:", "TY1:" ... "TX4:", "TY4:" the four corners in the document's
    // units and origin (at most 4 decimals), "WID:" the character widths as
    // the list holds them, not scaled to units, separated by "," (at most 4
    // decimals), and "TXT:" followed by the text itself (which may hold line
    // breaks of its own). Empty for an ID that names no list or an Index
    // outside 1..GetTextBlockCount.
    std::u16string GetTextBlockAsString(int32_t TextBlockListID, int32_t Index);
    // Frees a text-block list; 1 when it existed.
    int32_t ReleaseTextBlocks(int32_t TextBlockListID);
    // Divides the selected page's content into a graphics stream and a text
    // stream after it, both compressed; drawing goes on in the text stream.
    // Each split about doubles the content: 0, with the page's streams
    // joined into one, for content above 8 MiB.
    int32_t SplitPageText(int32_t Options);
    // The selected document's extraction options. Options 1..15
    // (kTextExtract*) take 0 or 1; an area of zero width or height switches
    // the area off (result 2); scaling needs Options 0 and both factors at
    // least 1. Sets the gap that separates words.
    int32_t SetTextExtractionWordGap(double NewWordGap);
    // Sets extraction option OptionID (kTextExtract*) to 0 or 1; else 0.
    int32_t SetTextExtractionOptions(int32_t OptionID, int32_t NewValue);
    // Limits extraction to an area (units and origin); 2 when a zero width or
    // height switches the area off.
    int32_t SetTextExtractionArea(double Left, double Top, double Width, double Height);
    // Scale factors of the text funnel; Options must be 0 and both factors at
    // least 1, else 0.
    int32_t SetTextExtractionScaling(int32_t Options, double Horizontal, double Vertical);
    // Media box, crop box and rotation of each page in the range, in points:
    // Options 1 as nine little-endian doubles a page, 2 as a line of
    // tab-separated numbers a page ending in CR LF; empty otherwise.
    std::string GetPageMetricsToString(int32_t StartPage, int32_t EndPage, int32_t Options);

    // ---- Progress ----
    // Called with 0..100 as the file operations that report progress go on:
    // the merges (MergeFiles, MergeStreams, MergeFileList,
    // MergeFileListFast), EncryptFile, DecryptFile, ExtractFilePages and
    // ExtractFilePagesEx, and the direct-access saves (DASaveAsFile,
    // DASaveToStream, DASaveCopyToStream). Loading, saving, compressing and
    // the other methods report none. An empty handler stops the calls.
    void SetOnProgress(TVelmoPDFProgressEvent Handler);
    // Rendering and printing send their progress as window messages to the
    // window named by SetRenderOptions 6, and only when one is named. A
    // program with the engine's window layer receives them in that window;
    // this handler, when set, receives them instead (so a program without
    // windows names any non-zero value and sets a handler).
    void SetOnProgressMessage(TVelmoPDFProgressMessageEvent Handler);

    // ---- Direct-access files ----
    // Files read object by object and left on disk: a file handle names an
    // open file, a page reference ID one of its pages. Sizes and coordinates
    // are in points with the origin at the bottom left, whatever the selected
    // document's units. A handle or ID that does not resolve gives 0, 0.0 or
    // an empty result. Opening failures set 401 (cannot open), 404 (wrong
    // password), 409 (damaged structure) or 411 (no such file). A file
    // whose root is no catalog still opens, with one page, and saves its
    // objects as they are.
    int32_t DAOpenFile(const std::u16string& InputFileName, const std::u16string& Password);
    // As DAOpenFile, the file opened for reading only.
    int32_t DAOpenFileReadOnly(const std::u16string& InputFileName,
                               const std::u16string& Password);
    // The stream must stay open until the handle is closed. A stream that
    // cannot be read: 0 with 401.
    int32_t DAOpenFromStream(TStream& InStream, const std::u16string& Password);
    // Closes a direct-access file handle without saving. 1.
    int32_t DACloseFile(int32_t FileHandle);
    // A whole new file, written through a temporary file that replaces the
    // output once complete; 501 for a bad handle, 402 when an existing
    // output cannot be replaced, 403 when the output cannot be written. An
    // object of the file that cannot be read is written as null, but for
    // the catalog and the root of the page tree: then 409 and nothing is
    // written. A catalog the open found past the file's table (where a
    // damaged trailer names it) is written with the objects it reaches
    // there. The handle is closed after a success.
    int32_t DASaveAsFile(int32_t FileHandle, const std::u16string& OutputFileName);
    // As DASaveAsFile into a stream; closes the handle.
    int32_t DASaveToStream(int32_t FileHandle, TStream& OutStream);
    // As DASaveToStream, the handle staying open.
    int32_t DASaveCopyToStream(int32_t FileHandle, TStream& OutStream);
    // Appends the changes to the file as an update and closes the handle: 1;
    // 2 for a file opened for reading only, 3 for a file with data before
    // its header (both leave the handle open).
    int32_t DAAppendFile(int32_t FileHandle);
    // Offset of the header when data comes before it, else 0.
    int32_t DAShiftedHeader(int32_t FileHandle);
    // Page count of a direct-access file.
    int32_t DAGetPageCount(int32_t FileHandle);
    // Page reference ID of page Page; 0 when there is no such page.
    int32_t DAFindPage(int32_t FileHandle, int32_t Page);
    // Appends a page; its page reference ID.
    int32_t DANewPage(int32_t FileHandle);
    // The new page count; 0, adding none, for more than 99999 pages.
    int32_t DANewPages(int32_t FileHandle, int32_t PageCount);
    // Takes a page out of the page tree. 1.
    int32_t DAHidePage(int32_t FileHandle, int32_t PageRef);
    // Options 0 puts the page before the target, any other value after it.
    int32_t DAMovePage(int32_t FileHandle, int32_t PageRef, int32_t TargetPageRef,
                       int32_t Options);
    // Width of a page in points.
    double DAGetPageWidth(int32_t FileHandle, int32_t PageRef);
    // Height of a page in points.
    double DAGetPageHeight(int32_t FileHandle, int32_t PageRef);
    // Sets a page's size in points. 1.
    int32_t DASetPageSize(int32_t FileHandle, int32_t PageRef, double PntWidth, double PntHeight);
    // A page's rotation in degrees.
    int32_t DAPageRotation(int32_t FileHandle, int32_t PageRef);
    // Angle a multiple of 90.
    int32_t DARotatePage(int32_t FileHandle, int32_t PageRef, int32_t Angle, int32_t Options);
    // Boxes 1..5 (kBox*: media, crop, bleed, trim, art), dimensions 0..5
    // (kDimension*: left, top, width, height, right, bottom).
    double DAGetPageBox(int32_t FileHandle, int32_t PageRef, int32_t BoxIndex, int32_t Dimension);
    // 1 when a page has box BoxIndex (kBox*); 0 outside 1..5.
    int32_t DAHasPageBox(int32_t FileHandle, int32_t PageRef, int32_t BoxIndex);
    // Sets box BoxIndex (kBox*) of a page from two corners in points; 0
    // outside 1..5.
    int32_t DASetPageBox(int32_t FileHandle, int32_t PageRef, int32_t BoxIndex, double X1,
                         double Y1, double X2, double Y2);
    // Turns a page's content into a captured page; its capture ID.
    int32_t DACapturePage(int32_t FileHandle, int32_t PageRef);
    // As DACapturePage with capture options.
    int32_t DACapturePageEx(int32_t FileHandle, int32_t PageRef, int32_t Options);
    // Draws a captured page on page DestPageRef, in points from the bottom
    // left corner. 1.
    int32_t DADrawCapturedPage(int32_t FileHandle, int32_t DACaptureID, int32_t DestPageRef,
                               double PntLeft, double PntBottom, double PntWidth,
                               double PntHeight);
    // As DADrawCapturedPage turned by Angle degrees about (PntLeft,
    // PntBottom). 1.
    int32_t DADrawRotatedCapturedPage(int32_t FileHandle, int32_t DACaptureID,
                                      int32_t DestPageRef, double PntLeft, double PntBottom,
                                      double PntWidth, double PntHeight, double Angle);
    // The rotation and crop box offset go into the content (a saved state
    // with the matrices as the first stream, its restore as the last), the
    // page gets /Rotate 0 and five boxes at the origin. 0, with the page
    // unchanged, for a page without a usable crop box or one whose
    // contents cannot take a new stream. NormalizeOptions is not used.
    int32_t DANormalizePage(int32_t FileHandle, int32_t PageRef, int32_t NormalizeOptions);
    // Number of annotations of a page.
    int32_t DAGetAnnotationCount(int32_t FileHandle, int32_t PageRef);
    // The page's decoded content streams, one blank between two.
    std::string DAGetPageContentToString(int32_t FileHandle, int32_t PageRef);
    // "CreationDate" and "ModDate" are completed to the full date form; 999
    // when that fails.
    std::u16string DAGetInformation(int32_t FileHandle, const std::u16string& Key);
    // Setting "ModDate" keeps saves from stamping the current time.
    int32_t DASetInformation(int32_t FileHandle, const std::u16string& Key,
                             const std::u16string& NewValue);
    // Number of objects of a direct-access file.
    int32_t DAGetObjectCount(int32_t FileHandle);
    // Object ObjectNumber as PDF text; empty when unreadable.
    std::string DAGetObjectToString(int32_t FileHandle, int32_t ObjectNumber);
    // Number of form fields, 0 without a form.
    int32_t DAGetFormFieldCount(int32_t FileHandle);
    // Title of field FieldIndex (1..count).
    std::u16string DAGetFormFieldTitle(int32_t FileHandle, int32_t FieldIndex);
    // Value of field FieldIndex (1..count).
    std::u16string DAGetFormFieldValue(int32_t FileHandle, int32_t FieldIndex);
    // Modes 0..5 and layouts 0..6 as the in-memory setters take them.
    int32_t DASetPageMode(int32_t FileHandle, int32_t NewMode);
    // Page layout on opening (as SetPageLayout); 1 or 0.
    int32_t DASetPageLayout(int32_t FileHandle, int32_t NewLayout);
    // Removes usage rights signatures; 1 or 0.
    int32_t DARemoveUsageRights(int32_t FileHandle);
    // Embeds the files the document refers to, found under RootPath. 1.
    int32_t DAEmbedFileStreams(int32_t FileHandle, const std::u16string& RootPath);
    // ID of a list of a page's images.
    int32_t DAGetPageImageList(int32_t FileHandle, int32_t PageRef);
    // Number of items of an image list.
    int32_t DAGetImageListCount(int32_t FileHandle, int32_t ImageListID);
    // An integer property of an image list item (as
    // GetImageListItemIntProperty).
    int32_t DAGetImageIntProperty(int32_t FileHandle, int32_t ImageListID, int32_t ImageIndex,
                                  int32_t PropertyID);
    // A number property of an image list item.
    double DAGetImageDblProperty(int32_t FileHandle, int32_t ImageListID, int32_t ImageIndex,
                                 int32_t PropertyID);
    // The data of an image list item.
    std::string DAGetImageDataToString(int32_t FileHandle, int32_t ImageListID,
                                       int32_t ImageIndex);
    // Writes an image list item's data to a new file; 0 when there is none.
    int32_t DASaveImageDataToFile(int32_t FileHandle, int32_t ImageListID, int32_t ImageIndex,
                                  const std::u16string& ImageFileName);
    // Frees an image list; 1 or 0.
    int32_t DAReleaseImageList(int32_t FileHandle, int32_t ImageListID);
    // The outcome of rendering is read from the last render error.
    std::string DARenderPageToString(int32_t FileHandle, int32_t PageRef, int32_t Options,
                                     double DPI);
    // Renders a page (format Options, kRender*) at DPI into a stream. 1.
    int32_t DARenderPageToStream(int32_t FileHandle, int32_t PageRef, int32_t Options,
                                 double DPI, TStream& Target);
    // 2 when the file cannot be made.
    int32_t DARenderPageToFile(int32_t FileHandle, int32_t PageRef, int32_t Options, double DPI,
                               const std::u16string& FileName);
    // Draws a page on a device context. 1.
    int32_t DARenderPageToDC(int32_t FileHandle, int32_t PageRef, double DPI, HDC DC);
    // Extraction options of the direct-access files (in points).
    int32_t DASetTextExtractionWordGap(double NewWordGap);
    // Text extraction option of the direct-access methods (kTextExtract*, 0
    // or 1); else 0.
    int32_t DASetTextExtractionOptions(int32_t OptionID, int32_t NewValue);
    // Area the direct-access extraction keeps to, in points; 2 when a zero
    // width or height switches it off.
    int32_t DASetTextExtractionArea(double Left, double Top, double Width, double Height);
    // Scaling of the direct-access extraction: Options 0, both factors at
    // least 1; else 0.
    int32_t DASetTextExtractionScaling(int32_t Options, double Horizontal, double Vertical);
    // Text of a page (Options as GetPageText).
    std::u16string DAExtractPageText(int32_t FileHandle, int32_t PageRef, int32_t Options);
    // ID of a text block list of a page, 0 when none is made.
    int32_t DAExtractPageTextBlocks(int32_t FileHandle, int32_t PageRef, int32_t ExtractOptions);
    // Text-block lists of the direct-access files; they outlive the file.
    int32_t DAGetTextBlockCount(int32_t TextBlockListID);
    // Text of block Index of a list.
    std::u16string DAGetTextBlockText(int32_t TextBlockListID, int32_t Index);
    // Font name of block Index.
    std::u16string DAGetTextBlockFontName(int32_t TextBlockListID, int32_t Index);
    // Font size of block Index.
    double DAGetTextBlockFontSize(int32_t TextBlockListID, int32_t Index);
    // Corner coordinate BoundIndex (1..8) of block Index, in points.
    double DAGetTextBlockBound(int32_t TextBlockListID, int32_t Index, int32_t BoundIndex);
    // Width of character CharIndex of block Index.
    double DAGetTextBlockCharWidth(int32_t TextBlockListID, int32_t Index, int32_t CharIndex);
    // Colour component of block Index.
    double DAGetTextBlockColor(int32_t TextBlockListID, int32_t Index, int32_t ColorComponent);
    // Colour type of block Index.
    int32_t DAGetTextBlockColorType(int32_t TextBlockListID, int32_t Index);
    // Block Index as the record GetTextBlockAsString gives, its corners in
    // points from the bottom-left corner of the page.
    std::u16string DAGetTextBlockAsString(int32_t TextBlockListID, int32_t Index);
    // Frees a text block list; 1 or 0.
    int32_t DAReleaseTextBlocks(int32_t TextBlockListID);

    // ---- Merging files ----
    // Files merged object by object without loading them: the objects of
    // each further file are numbered after those of the files before it.
    // The merged form holds every file's fields and the form fonts they
    // name (of a font name two files give, the first file's).
    // Outputs are written through a temporary file in the output's folder
    // that takes the output's name only once complete: a failure leaves an
    // existing output as it was and makes no file. An object an input
    // holds that cannot be read (one of an object stream that does not
    // decode) is written as null, as readers take a reference to nothing;
    // when it is a part of the page tree (its root, a node, a kids array, a
    // page), whose pages would be lost, the input is refused as damaged.
    // Codes: 401 an input cannot be opened, 402 an existing output cannot
    // be replaced, 403 the output cannot be written, 409 a damaged input
    // (no catalog or page tree, or a part of the tree that cannot be read),
    // 410 an encrypted input.
    int32_t MergeFiles(const std::u16string& FirstFileName, const std::u16string& SecondFileName,
                       const std::u16string& OutputFileName);
    // Does not clear the error code.
    int32_t MergeStreams(TStream& FirstStream, TStream& SecondStream, TStream& OutputStream);
    // Named lists of file names; names match without regard to case.
    int32_t AddToFileList(const std::u16string& ListName, const std::u16string& FileName);
    // Empties a named file list.
    int32_t ClearFileList(const std::u16string& ListName);
    // Number of files in a named file list.
    int32_t FileListCount(const std::u16string& ListName);
    // File Index of a named file list.
    std::u16string FileListItem(const std::u16string& ListName, int32_t Index);
    // By pairs through temporary files: the number of files merged. When a
    // later file cannot be merged the result is the number merged before
    // it, no output is written, and LastErrorCode gives the failed merge's
    // code (as MergeFiles). A one-file list is copied (1); an unknown or
    // empty list gives 0. An existing output that may not be written gives
    // 0 with 402 before anything is merged; an output that cannot be
    // written, 0 with 403 (401 when a one-file list's file cannot be read).
    int32_t MergeFileList(const std::u16string& ListName, const std::u16string& OutputFileName);
    // In one pass: the number of files merged, at least two, else 0; the
    // list ListName + "Result" gets one message per input file. An object
    // an accepted file holds that cannot be read is left out of the first
    // file's objects and written as null among a further file's; a file a
    // part of whose page tree cannot be read is not accepted ("File is
    // corrupt"). 403 when the output cannot be written; 401 when an
    // accepted input cannot be opened again to be written, 409 when it
    // reads otherwise than when it was accepted.
    int32_t MergeFileListFast(const std::u16string& ListName,
                              const std::u16string& OutputFileName);

    // ---- Extraction and inspection of files ----
    // Pages of a file in a new file with a flat page tree in range order.
    // Options 1: header 1.7; any Options other than 0: a cross-reference
    // stream; Options 2: the form, extensions and permissions left out.
    // 412 and no file when the range selects no page; 404 and no file when
    // an encrypted input's password is not accepted (the output opens with
    // the input's passwords).
    int32_t ExtractFilePagesEx(const std::u16string& InputFileName, const std::u16string& Password,
                               const std::u16string& OutputFileName,
                               const std::u16string& RangeList, int32_t Options);
    // As ExtractFilePagesEx with Options 0: pages of a range list ("1-3,5")
    // of a PDF file copied to a new file; 1, or 0 with a code.
    int32_t ExtractFilePages(const std::u16string& InputFileName, const std::u16string& Password,
                             const std::u16string& OutputFileName,
                             const std::u16string& RangeList);
    // 44 facts about a file, items 0..43; 0 on failure.
    int32_t AnalyseFile(const std::u16string& InputFileName, const std::u16string& Password);
    // Item AnalysisItem (0..43) of an analysis made by AnalyseFile; empty for
    // an unknown ID or item.
    std::u16string GetAnalysisInfo(int32_t AnalysisID, int32_t AnalysisItem);
    // Frees an analysis; 0 for an unknown ID.
    int32_t DeleteAnalysis(int32_t AnalysisID);
    // The content streams of page Page of a PDF file; empty on failure.
    std::string ExtractFilePageContentToString(const std::u16string& InputFileName,
                                               const std::u16string& Password, int32_t Page);
    // The text of page Page of a PDF file (Options as GetPageText); empty on
    // failure.
    std::u16string ExtractFilePageText(const std::u16string& InputFileName,
                                       const std::u16string& Password, int32_t Page,
                                       int32_t Options);
    // A text-block list read with the direct-access text-block methods.
    int32_t ExtractFilePageTextBlocks(const std::u16string& InputFileName,
                                      const std::u16string& Password, int32_t Page,
                                      int32_t Options);
    // The XMP metadata of a PDF file; empty on failure.
    std::u16string GetFileMetadata(const std::u16string& InputFileName,
                                   const std::u16string& Password);
    // ComplianceTest 1: the PDF/A-1b check; a string list of its findings,
    // 0 when there are none. An input that cannot be opened gives 0 and
    // error 903.
    int32_t CheckFileCompliance(const std::u16string& InputFileName,
                                const std::u16string& Password, int32_t ComplianceTest,
                                int32_t Options);
    // 1 done, 2 no input, 3 unreadable input, 4 wrong password, 5 the output
    // could not be written, 0 anything else (a TransformType other than 1
    // or 2 among them).
    int32_t TransformFile(const std::u16string& InputFileName, const std::u16string& Password,
                          const std::u16string& OutputFileName, int32_t TransformType,
                          int32_t Options);
    // Writes a linearized copy of a PDF file; results as TransformFile, no
    // error code.
    int32_t LinearizeFile(const std::u16string& InputFileName, const std::u16string& Password,
                          const std::u16string& OutputFileName, int32_t Options);
    // Bits 0..7: print, copy, change, add notes, fill fields, copy for
    // accessibility, assemble, print at full quality (an argument of 1
    // sets its bit); bits 16..23: the flag byte XOR $CD.
    int32_t EncodePermissions(int32_t CanPrint, int32_t CanCopy, int32_t CanChange,
                              int32_t CanAddNotes, int32_t CanFillFields, int32_t CanCopyAccess,
                              int32_t CanAssemble, int32_t CanPrintFull);
    // Strength 0 RC4 40-bit (security handler revision 2), 1 RC4 128-bit
    // (revision 3), 2 AES 128-bit (revision 4), 3 AES 256-bit (revision 5,
    // deprecated: its password check is weak and fast to guess; for readers
    // that know nothing newer), 4 AES 256-bit (revision 6: use it for new
    // files). Takes effect when the document is saved.
    int32_t Encrypt(const std::u16string& Owner, const std::u16string& User, int32_t Strength,
                    int32_t Permissions);
    // 0 not encrypted, 1 encrypted, 2 encrypted with an unknown method.
    int32_t EncryptionStatus();
    // Key length in bits of the selected document's encryption.
    int32_t EncryptionStrength();
    // Encryption algorithm of the selected document (2 AES).
    int32_t EncryptionAlgorithm();
    // A permission or security fact of the selected document by item number;
    // clears the error code. Items: 0 encrypted (1 yes, 0 no); 1 a user
    // password set, 2 an owner password set, 11 opened with the user
    // password, 12 opened with the owner password (3 yes, 2 no); 3 printing
    // (4 allowed, 10 at low resolution only, 5 not allowed); 4 changing, 5
    // copying, 6 adding notes, 7 filling fields, 8 copying for accessibility,
    // 9 assembling (6 allowed, 5 not; 7..9 are not allowed under 40-bit
    // RC4); 10 the method (7 RC4 40-bit, 8 RC4 128-bit, 14 RC4 of another
    // length, 12 AES 128, 13 AES 256, 15 AES 256 revision 6, 11 other); 13
    // the key length in bits for RC4 of another length, else 0. An unknown
    // item gives 11. A document that is not encrypted answers as one that
    // allows everything (0 for item 0, 2 for the passwords, 4 for printing,
    // 6 for items 4..9, 11 for item 10, 0 for item 13); one encrypted with an
    // unknown method answers 9 for every item.
    int32_t SecurityInfo(int32_t SecurityItem);
    // Whether Password opens the encrypted document: 0 no, 1 as user, 2 as
    // owner, 3 both; 0 for a document that is not encrypted.
    int32_t CheckPassword(const std::u16string& Password);
    // Removes the selected document's encryption; 1 or 0.
    int32_t Decrypt();
    // Removes usage rights signatures from the selected document; 1 or 0.
    int32_t RemoveUsageRights();
    // Encrypts with the settings of a fingerprint from
    // GetEncryptionFingerprint; 103 and 0 for a document already encrypted.
    int32_t EncryptWithFingerprint(const std::u16string& Fingerprint);
    // The selected document's encryption settings as hex text.
    std::u16string GetEncryptionFingerprint();
    // Writes an encrypted copy of a PDF file; 1, or 0 with 401..408 (406 the
    // input is encrypted, 407 a strength outside 0..4, 408 a permission value
    // not from EncodePermissions). Strengths and revisions as Encrypt.
    int32_t EncryptFile(const std::u16string& InputFileName, const std::u16string& OutputFileName,
                        const std::u16string& Owner, const std::u16string& User, int32_t Strength,
                        int32_t Permissions);
    // Writes a decrypted copy of a PDF file; 1, or 0 with 401..405 (404 wrong
    // password, 405 the input is not encrypted).
    int32_t DecryptFile(const std::u16string& InputFileName, const std::u16string& OutputFileName,
                        const std::u16string& Password);
    // 1 signed; 0 an unexpected failure; 2 the input not found, 3 not
    // readable (or, signing in place, not writable), 4 not opened as a PDF
    // (a wrong password); 5 the PFX file not found, 6 not readable, 7 a wrong
    // PFX password, 8 not a PFX file, 9 no certificate with a private key in
    // it; 10 the output names the input or the update could not be written,
    // 11 the signature could not be applied, 12 an empty field name. Sets no
    // error code. An empty OutputFileName signs the input in place. On a
    // failure (10, 11) an output file this call made is removed, and a file
    // signed in place is cut back to its old length, never removed. The
    // signature is sub-filter "adbe.pkcs7.detached": a PKCS #7 message whose
    // signed attributes hold the SHA-256 digest of the byte ranges.
    int32_t SignFile(const std::u16string& InputFileName, const std::u16string& OpenPassword,
                     const std::u16string& SignatureFieldName,
                     const std::u16string& OutputFileName, const std::u16string& PFXFileName,
                     const std::u16string& PFXPassword, const std::u16string& Reason,
                     const std::u16string& Location, const std::u16string& ContactInfo);
    // Sign processes: the settings are collected, then an End call signs.
    // A process stays (with its result and byte range) until released. The
    // streams handed in stay the caller's and must outlive the process's
    // use of them. Each SetSignProcess* setter gives 1, or 0 for an ID that
    // names no signing process. A signing process for a PDF file; its ID, 0
    // when the file does not exist.
    int32_t NewSignProcessFromFile(const std::u16string& InputFile, const std::u16string& Password);
    // A signing process for a PDF in a stream (kept alive by the caller until
    // the process ends); its ID.
    int32_t NewSignProcessFromStream(TStream& InputStream, const std::u16string& Password);
    // A signing process for PDF bytes; its ID.
    int32_t NewSignProcessFromString(const std::string& Source, const std::u16string& Password);
    // Signature field the process signs (made when missing). 1.
    int32_t SetSignProcessField(int32_t SignProcessID, const std::u16string& SignatureFieldName);
    // Reason, location and contact of the signature. 1.
    int32_t SetSignProcessInfo(int32_t SignProcessID, const std::u16string& Reason,
                               const std::u16string& Location, const std::u16string& ContactInfo);
    // The certificate and key file (PKCS #12) and its password. 1.
    int32_t SetSignProcessPFXFromFile(int32_t SignProcessID, const std::u16string& PFXFileName,
                                      const std::u16string& PFXPassword);
    // An image shown in the signature field. 1.
    int32_t SetSignProcessFieldImageFromFile(int32_t SignProcessID,
                                             const std::u16string& ImageFileName, int32_t Options);
    // Stored as given, without unit or origin conversion.
    int32_t SetSignProcessFieldBounds(int32_t SignProcessID, double Left, double Top, double Width,
                                      double Height);
    // Page of a new signature field. 1.
    int32_t SetSignProcessFieldPage(int32_t SignProcessID, int32_t SignaturePage);
    // 2 "adbe.pkcs7.detached" (the default): a detached PKCS #7 message
    // with signed attributes and a SHA-256 digest. 1 "adbe.pkcs7.sha1": the
    // SHA-1 digest of the byte ranges embedded in the message and signed
    // with SHA-1, only for readers that need it (SHA-1 is broken for
    // collisions). Other values change nothing (result 0). With pass-through
    // the dictionary names the sub-filter set here or by the custom setter,
    // and the outside signer chooses the digest.
    int32_t SetSignProcessSubFilter(int32_t SignProcessID, int32_t SubFilter);
    // A sub-filter name written as given. 1.
    int32_t SetSignProcessCustomSubFilter(int32_t SignProcessID, const std::u16string& SubFilterStr);
    // 1 the user's key set, 2 the machine's; 0 for other values.
    int32_t SetSignProcessKeyset(int32_t SignProcessID, int32_t KeysetID);
    // No key: /Contents keeps room for SignatureLength bytes, all zeros, for
    // a signature made outside over the byte range the process reports.
    int32_t SetSignProcessPassthrough(int32_t SignProcessID, int32_t SignatureLength);
    // Signs and writes the result to a file; always 0: read the outcome with
    // GetSignProcessResult.
    int32_t EndSignProcessToFile(int32_t SignProcessID, const std::u16string& OutputFile);
    // Signs and writes the result to a stream; 0 (see GetSignProcessResult).
    int32_t EndSignProcessToStream(int32_t SignProcessID, TStream& OutputStream);
    // Signs and returns the signed file's bytes; empty when signing failed
    // (see GetSignProcessResult).
    std::string EndSignProcessToString(int32_t SignProcessID);
    // Outcome of a signing process's End call, coded as SignFile's results
    // (10: the output could not be written); 0 before an End call and for
    // an unknown ID.
    int32_t GetSignProcessResult(int32_t SignProcessID);
    // Positions 1-4: the low 32 bits of the byte range's entries, 5-8 their
    // high 32 bits; 0 without pass-through.
    int32_t GetSignProcessByteRange(int32_t SignProcessID, int32_t ArrayPosition);
    // Frees a signing process. 1.
    int32_t ReleaseSignProcess(int32_t SignProcessID);

private:
    std::unique_ptr<TVelmoPDFImpl> FImpl;
};

}  // namespace velmo
