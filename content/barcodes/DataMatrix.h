// Data Matrix (ECC 200) symbols: text to data codewords (ASCII, or C40 when
// that is shorter), the symbol size, pads, Reed-Solomon correction per
// interleaved block, the diagonal codeword placement and the finder and
// alignment patterns. The result is a module matrix; drawing it is the
// painter's business, which takes its geometry from TDataMatrixLayout.
//
// Data that does not fit the chosen size (or the largest one) is refused:
// a symbol holding only part of the text would read back as something else.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

enum TPDFDataMatrixEncoding : int { deASCII };

// Rows x columns; ordered by non-decreasing data capacity.
enum TPDFDataMatrixSymbolSize : int {
    ssAuto,
    ss10x10,
    ss12x12,
    ss8x18,
    ss14x14,
    ss8x32,
    ss16x16,
    ss12x26,
    ss18x18,
    ss20x20,
    ss12x36,
    ss22x22,
    ss16x36,
    ss24x24,
    ss26x26,
    ss16x48,
    ss32x32,
    ss36x36,
    ss40x40,
    ss44x44,
    ss48x48,
    ss52x52,
    ss64x64,
    ss72x72,
    ss80x80,
    ss88x88,
    ss96x96,
    ss104x104,
    ss120x120,
    ss132x132,
    ss144x144,
};

// The attributes of one symbol size.
struct TDataMatrixSizeInfo {
    int16_t Rows, Cols;        // modules of the symbol
    int16_t DataCount;         // data codewords
    int16_t ErrorCount;        // correction codewords over all blocks
    int16_t Interleave;        // interleaved blocks
    int16_t MapRows, MapCols;  // the placement matrix
    int16_t Regions;           // data regions: 1, 2, 4, 16 or 36
};

// The attributes of Size (ss10x10 .. ss144x144); nullptr for any other value.
const TDataMatrixSizeInfo* DataMatrixSizeInfo(int Size);

// Reed-Solomon correction codewords over GF(256) with the field polynomial
// x^8 + x^5 + x^3 + x^2 + 1; the generator for n codewords is the product of
// (x - 2^i) for i = 1 to n.
class TReedSolomon {
public:
    static constexpr int MaxErrorCount = 68;

    // ErrorCount from 1 to MaxErrorCount (clamped).
    TReedSolomon(int DataCount, int ErrorCount);

    // The ErrorCount correction codewords of the first DataCount bytes of
    // Source (missing bytes count as 0), highest-degree coefficient first.
    std::string GenerateECCCodes(std::string_view Source) const;
    // The same, written to Out (at least ErrorCount bytes) without allocating.
    void GenerateECCCodes(std::span<const uint8_t> Source, std::span<uint8_t> Out) const;

    int ErrorCount() const { return FErrorCount; }

    // Field arithmetic, shared with tests that check syndromes.
    static uint8_t Multiply(uint8_t A, uint8_t B);
    static uint8_t Power(int Exponent);  // 2^Exponent

private:
    int FDataCount;
    int FErrorCount;
    uint8_t FGenPoly[MaxErrorCount + 1] = {};  // lowest degree first, leading 1 last
};

// The diagonal placement of codewords into the NRow x NCol mapping matrix,
// bit 1 of a codeword (the first placed) being its most significant bit.
class TECC200MappingMatrix {
public:
    // Places Source, cut or extended with zero bytes to NRow x NCol / 8
    // codewords rounded up. Sizes below 6 x 6 or above 144 x 144 give an
    // empty matrix.
    void CreateMatrix(int Rows, int Cols, std::string_view Source);
    // Row and Col from 0; False outside the matrix.
    bool GetBit(int Row, int Col) const;

    int NRow = 0;
    int NCol = 0;

private:
    void Module(int Row, int Col, int Chr, int Bit);
    void Utah(int Row, int Col, int Chr);
    void Corner1(int Chr);
    void Corner2(int Chr);
    void Corner3(int Chr);
    void Corner4(int Chr);

    std::string_view FSource;
    std::vector<uint8_t> FBits;  // 0 free, 1 light, 2 dark
};

// A module matrix with a light margin of one module on every side.
class TPDF2DBarcode {
public:
    // Rows and columns of the pattern, margin included; 0 when there is none.
    int Rows() const { return FRows; }
    int Cols() const { return FCols; }
    // Row and Col from 1 over the pattern with its margin; False outside it.
    bool GetModule(int Row, int Col) const;

protected:
    void ClearPattern(int Rows, int Cols);
    void SetModule(int Row, int Col, bool Dark);  // from 0, margin included

    std::vector<uint8_t> FPattern;  // row by row, 1 for dark
    int FRows = 0;
    int FCols = 0;
};

class TPDFDataMatrix : public TPDF2DBarcode {
public:
    // Encodes Data at SymbolSize (ssAuto: the smallest size that holds it).
    // False when the data does not fit that size, or any size, or SymbolSize
    // is not a size; the pattern is then empty (Rows and Cols 0).
    bool Encode(std::string_view Data);

    TPDFDataMatrixSymbolSize SymbolSize = ssAuto;
    TPDFDataMatrixEncoding Encoding = deASCII;
    // True after Encode chose the size itself.
    bool IsAuto = false;

    // The size the last successful Encode used; ssAuto after a refusal.
    TPDFDataMatrixSymbolSize UsedSize() const { return FUsedSize; }
    // Codewords the text took, before the pads.
    int MessageCount() const { return FMessageCount; }
    // Data codewords with pads, then the correction codewords interleaved
    // round-robin over the blocks: the order they are placed in.
    const std::string& Codewords() const { return FData; }

private:
    void EncodeCodewords(std::string_view Data);
    bool SelectSize();
    void BuildPattern();

    std::string FData;
    int FMessageCount = 0;
    TPDFDataMatrixSymbolSize FUsedSize = ssAuto;
};

// Where a pattern is drawn: Left/Top is the top left corner of the pattern
// (its margin included) in page space (y up), ModuleSize the side of one
// module. Options: Options mod 100 is the orientation (0 upright, 1 a quarter
// turn anticlockwise, 2 a half turn, 3 a quarter turn clockwise; any other
// value draws upright) and Options div 100 the quiet zone in modules, at
// least 1 (the pattern's own margin).
struct TDataMatrixLayout {
    TDataMatrixLayout(double Left, double Top, double ModuleSize, int Rows, int Cols, int Options);

    struct TRect {
        double X, Y, W, H;  // lower-left corner, width, height
    };
    // The white background, quiet zone included.
    TRect Background() const;
    // The square of the module at pattern row R and column C (from 0).
    TRect Module(int R, int C) const;

    double Left, Top, ModuleSize;
    int Rows, Cols;
    int Orientation;  // 0 to 3
    int Extra;        // quiet-zone modules beyond the pattern's margin
};

}  // namespace velmo
