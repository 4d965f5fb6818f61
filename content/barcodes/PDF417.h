// PDF417 stacked symbols: text, numeric and byte compaction of a byte string,
// Reed-Solomon error correction over GF(929), the row and column layout and
// the module image of the rows.
//
// EncodePDF417 is the encoder proper and reports its codewords and its bit
// image; TPDF417BarcodeVCL owns one encoding with its one-bit images, and
// TKorbexPDFLibraryPDF417 hands the module matrix out for drawing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DC.h"

namespace velmo {

// What one encoding works on and what it gives back.
struct TPDF417EncoderState {
    // Layout flags.
    static constexpr int lfFixedRect = 1;
    static constexpr int lfFixedColumns = 2;
    static constexpr int lfFixedRows = 4;
    static constexpr int lfErrorLevel = 16;

    // Longest text accepted, in bytes; and the most codewords of a symbol.
    static constexpr size_t MaxTextBytes = 5420;
    static constexpr int MaxCodewords = 928;

    // In.
    int Options = 0;
    std::string_view Text;
    int ErrorLevel = 0;
    int Columns = 0;  // data columns, 1 to 30
    int Rows = 0;     // 3 to 90
    double AspectRatio = 0.5;
    int YHeight = 3;  // row height in modules assumed by the automatic layout

    // Out. Codewords: the length descriptor, the data, the filling and the
    // correction codewords, in symbol order. Bits: Rows rows of BitRowBytes
    // bytes each, the leftmost module in the high bit, a set bit dark.
    std::vector<int> Codewords;
    int DataCodewords = 0;  // length descriptor and filling included
    std::vector<uint8_t> Bits;
    int BitRowBytes = 0;
    int BitColumns = 0;  // row width in modules: 17 × Columns + 69
    int Error = 0;       // 0 none, 1 text too big
};

// Runs the encoder over State's text, options and shape. False (Error 1)
// for a text over MaxTextBytes or data over 926 codewords; then nothing is
// rendered.
bool EncodePDF417(TPDF417EncoderState& State);

enum TPDF417Option { poAutoErrorLevel = 1, poFixedColumn = 2, poFixedRow = 4 };
using TPDF417Options = int;  // a set of TPDF417Option bits

// The owner of one text's symbol: its settings, the module image (one pixel
// per module, one pixel row per symbol row, black dark) and its scaled copy.
class TPDF417BarcodeVCL {
public:
    // Sets the defaults and encodes the default text.
    TPDF417BarcodeVCL();
    ~TPDF417BarcodeVCL();

    const std::string& Text() const { return FText; }
    // Stores the text (bytes) and re-encodes.
    void SetText(std::string Text);
    bool TextTooBig() const { return FTextTooBig; }

    int ErrorLevel() const { return FErrorLevel; }
    // Outside 0 to 8 becomes 0; re-encodes.
    void SetErrorLevel(int Value);
    int FixedColumn() const { return FFixedColumn; }
    int FixedRow() const { return FFixedRow; }
    // Negative becomes 0; re-encodes while the matching option is set.
    void SetFixedColumn(int Value);
    void SetFixedRow(int Value);
    TPDF417Options Options() const { return FOptions; }
    void SetOptions(TPDF417Options Value);
    int LineHeight() const { return FLineHeight; }
    // Outside 1 to 10 becomes 3.
    void SetLineHeight(int Value);
    int DotSize() const { return FDotSize; }
    // Below 1 becomes 1.
    void SetDotSize(int Value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value) { FAutoSize = Value; }

    // The module image.
    const TBitmap& MemoryBitmap() const { return FMemoryBitmap; }
    // The image scaled by DotSize across and LineHeight × DotSize down.
    const TBitmap& GetBitmap();
    // The image is always the encoder's: assigning one does nothing.
    void SetBitmap(const TBitmap&) {}

    // Copies the module image to a device context, X, Y its top left. Each
    // module takes Zoom × DotSize device pixels across and that times
    // LineHeight down; with AutoZoom, Zoom is the context's pixels per inch
    // / 100 per axis, rounded, at least 1. DrawToRect draws at the
    // rectangle's top left, clipped to the rectangle.
    void DrawTo(HDC DC, int X, int Y, int Zoom, bool AutoZoom);
    void DrawToRect(HDC DC, const RECT& R, int Zoom, bool AutoZoom);

    // Encodes the text again into the module image.
    void UpdateBitmap();

private:
    friend class TKorbexPDFLibraryPDF417;
    struct TDeferred {};
    // The defaults without an encoding, for an owner that sets the text next.
    explicit TPDF417BarcodeVCL(TDeferred);
    void DrawScaled(HDC DC, int X, int Y, int Zoom, bool AutoZoom, const RECT* Clip);

    std::string FText = "PDF417 BARCODE";
    bool FTextTooBig = false;
    int FErrorLevel = 3;
    bool FAutoSize = true;
    TPDF417Options FOptions = poAutoErrorLevel;
    int FFixedColumn = 0;
    int FFixedRow = 0;
    int FLineHeight = 3;
    int FDotSize = 1;
    TBitmap FMemoryBitmap;
    TBitmap FBitmap;
    bool FBitmapStale = true;
};

// A PDF417 symbol as a matrix of modules.
class TKorbexPDFLibraryPDF417 {
public:
    TKorbexPDFLibraryPDF417() = default;

    int Rows() const { return FRows; }
    int Cols() const { return FCols; }
    int FixedCols() const { return FFixedCols; }
    void SetFixedCols(int Value) { FFixedCols = Value; }
    int FixedRows() const { return FFixedRows; }
    void SetFixedRows(int Value) { FFixedRows = Value; }
    // Below 0 asks for the automatic level.
    int ErrorLevel() const { return FErrorLevel; }
    void SetErrorLevel(int Value) { FErrorLevel = Value; }

    // Encodes Source (through the ANSI code page). False when the text is
    // too big; the matrix then stays as it was.
    bool Encode(std::u16string_view Source);
    // 1-based; True for a dark module, False outside the matrix.
    bool GetModule(int Row, int Col) const;
    // Rows × Cols modules, row by row: 0 dark, 1 light.
    const std::vector<uint8_t>& Data() const { return FData; }

private:
    int FRows = 0;
    int FCols = 0;
    std::vector<uint8_t> FData;
    int FFixedCols = 0;
    int FFixedRows = 0;
    int FErrorLevel = 8;
};

}  // namespace velmo
