#include "content/barcodes/DataMatrix.h"

#include <algorithm>
#include <array>

namespace velmo {

namespace {

// Rows, columns, data codewords, correction codewords, interleaved blocks,
// mapping rows and columns, data regions; indexed by size ordinal - 1.
constexpr TDataMatrixSizeInfo DmSizeTable[] = {
    {10, 10, 3, 5, 1, 8, 8, 1},
    {12, 12, 5, 7, 1, 10, 10, 1},
    {8, 18, 5, 7, 1, 6, 16, 1},
    {14, 14, 8, 10, 1, 12, 12, 1},
    {8, 32, 10, 11, 1, 6, 28, 2},
    {16, 16, 12, 12, 1, 14, 14, 1},
    {12, 26, 16, 14, 1, 10, 24, 1},
    {18, 18, 18, 14, 1, 16, 16, 1},
    {20, 20, 22, 18, 1, 18, 18, 1},
    {12, 36, 22, 18, 1, 10, 32, 2},
    {22, 22, 30, 20, 1, 20, 20, 1},
    {16, 36, 32, 24, 1, 14, 32, 2},
    {24, 24, 36, 24, 1, 22, 22, 1},
    {26, 26, 44, 28, 1, 24, 24, 1},
    {16, 48, 49, 28, 1, 14, 44, 2},
    {32, 32, 62, 36, 1, 28, 28, 4},
    {36, 36, 86, 42, 1, 32, 32, 4},
    {40, 40, 114, 48, 1, 36, 36, 4},
    {44, 44, 144, 56, 1, 40, 40, 4},
    {48, 48, 174, 68, 1, 44, 44, 4},
    {52, 52, 204, 84, 2, 48, 48, 4},
    {64, 64, 280, 112, 2, 56, 56, 16},
    {72, 72, 368, 144, 4, 64, 64, 16},
    {80, 80, 456, 192, 4, 72, 72, 16},
    {88, 88, 576, 224, 4, 80, 80, 16},
    {96, 96, 696, 272, 4, 88, 88, 16},
    {104, 104, 816, 336, 6, 96, 96, 16},
    {120, 120, 1050, 408, 6, 108, 108, 36},
    {132, 132, 1304, 496, 8, 120, 120, 36},
    {144, 144, 1558, 620, 10, 132, 132, 36},
};
constexpr int DmSizeCount = int(std::size(DmSizeTable));
constexpr int DmMaxDataCount = 1558;
// The longest block of data codewords.
constexpr int DmMaxBlockData = [] {
    int m = 0;
    for (const auto& s : DmSizeTable)
        m = std::max(m, (s.DataCount + s.Interleave - 1) / s.Interleave);
    return m;
}();

// Codeword values of the two encodations.
constexpr uint8_t DmPad = 129;
constexpr uint8_t DmDigitPair = 130;
constexpr uint8_t DmLatchC40 = 230;
constexpr uint8_t DmUpperShift = 235;
constexpr uint8_t DmUnlatch = 254;

struct TDmGaloisField {
    uint8_t Log[256] = {};
    uint8_t ALog[255] = {};
    TDmGaloisField() {
        int v = 1;
        for (int i = 0; i < 255; ++i) {
            ALog[i] = uint8_t(v);
            Log[v] = uint8_t(i);
            v <<= 1;
            if (v & 0x100) v ^= 301;
        }
    }
};

const TDmGaloisField& DmField() {
    static const TDmGaloisField f;
    return f;
}

int DmC40Value(uint8_t B) {
    if (B == ' ') return 3;
    if (B >= '0' && B <= '9') return B - '0' + 4;
    if (B >= 'A' && B <= 'Z') return B - 'A' + 14;
    return -1;
}

bool DmIsDigit(uint8_t B) { return B >= '0' && B <= '9'; }

}  // namespace

const TDataMatrixSizeInfo* DataMatrixSizeInfo(int Size) {
    if (Size < 1 || Size > DmSizeCount) return nullptr;
    return &DmSizeTable[Size - 1];
}

// ---- Reed-Solomon ------------------------------------------------------------

uint8_t TReedSolomon::Multiply(uint8_t A, uint8_t B) {
    if (A == 0 || B == 0) return 0;
    const auto& f = DmField();
    return f.ALog[(f.Log[A] + f.Log[B]) % 255];
}

uint8_t TReedSolomon::Power(int Exponent) {
    int e = Exponent % 255;
    if (e < 0) e += 255;
    return DmField().ALog[e];
}

TReedSolomon::TReedSolomon(int DataCount, int ErrorCount)
    : FDataCount(std::max(DataCount, 0)), FErrorCount(std::clamp(ErrorCount, 1, MaxErrorCount)) {
    // Multiply out (x + 2^1)(x + 2^2)...(x + 2^n); subtraction is addition.
    FGenPoly[0] = 1;
    for (int i = 1; i <= FErrorCount; ++i) {
        uint8_t root = Power(i);
        FGenPoly[i] = FGenPoly[i - 1];
        for (int j = i - 1; j >= 1; --j)
            FGenPoly[j] = FGenPoly[j - 1] ^ Multiply(FGenPoly[j], root);
        FGenPoly[0] = Multiply(FGenPoly[0], root);
    }
}

void TReedSolomon::GenerateECCCodes(std::span<const uint8_t> Source, std::span<uint8_t> Out) const {
    const int n = FErrorCount;
    uint8_t rem[MaxErrorCount] = {};  // rem[n - 1] is the highest degree
    for (int i = 0; i < FDataCount; ++i) {
        uint8_t d = size_t(i) < Source.size() ? Source[size_t(i)] : 0;
        uint8_t fb = d ^ rem[n - 1];
        for (int j = n - 1; j >= 1; --j) rem[j] = rem[j - 1] ^ Multiply(fb, FGenPoly[j]);
        rem[0] = Multiply(fb, FGenPoly[0]);
    }
    for (int j = 0; j < n && size_t(j) < Out.size(); ++j) Out[size_t(j)] = rem[n - 1 - j];
}

std::string TReedSolomon::GenerateECCCodes(std::string_view Source) const {
    std::string out(size_t(FErrorCount), '\0');
    GenerateECCCodes(std::span(reinterpret_cast<const uint8_t*>(Source.data()), Source.size()),
                     std::span(reinterpret_cast<uint8_t*>(out.data()), out.size()));
    return out;
}

// ---- Placement ---------------------------------------------------------------

void TECC200MappingMatrix::Module(int Row, int Col, int Chr, int Bit) {
    // Modules beyond an edge wrap to the opposite one, shifted to keep the
    // shape's diagonal.
    if (Row < 0) {
        Row += NRow;
        Col += 4 - ((NRow + 4) % 8);
    }
    if (Col < 0) {
        Col += NCol;
        Row += 4 - ((NCol + 4) % 8);
    }
    if (Row < 0 || Row >= NRow || Col < 0 || Col >= NCol) return;
    uint8_t cw = size_t(Chr - 1) < FSource.size() ? uint8_t(FSource[size_t(Chr - 1)]) : 0;
    bool dark = (cw >> (8 - Bit)) & 1;
    FBits[size_t(Row) * size_t(NCol) + size_t(Col)] = dark ? 2 : 1;
}

void TECC200MappingMatrix::Utah(int Row, int Col, int Chr) {
    Module(Row - 2, Col - 2, Chr, 1);
    Module(Row - 2, Col - 1, Chr, 2);
    Module(Row - 1, Col - 2, Chr, 3);
    Module(Row - 1, Col - 1, Chr, 4);
    Module(Row - 1, Col, Chr, 5);
    Module(Row, Col - 2, Chr, 6);
    Module(Row, Col - 1, Chr, 7);
    Module(Row, Col, Chr, 8);
}

void TECC200MappingMatrix::Corner1(int Chr) {
    Module(NRow - 1, 0, Chr, 1);
    Module(NRow - 1, 1, Chr, 2);
    Module(NRow - 1, 2, Chr, 3);
    Module(0, NCol - 2, Chr, 4);
    Module(0, NCol - 1, Chr, 5);
    Module(1, NCol - 1, Chr, 6);
    Module(2, NCol - 1, Chr, 7);
    Module(3, NCol - 1, Chr, 8);
}

void TECC200MappingMatrix::Corner2(int Chr) {
    Module(NRow - 3, 0, Chr, 1);
    Module(NRow - 2, 0, Chr, 2);
    Module(NRow - 1, 0, Chr, 3);
    Module(0, NCol - 4, Chr, 4);
    Module(0, NCol - 3, Chr, 5);
    Module(0, NCol - 2, Chr, 6);
    Module(0, NCol - 1, Chr, 7);
    Module(1, NCol - 1, Chr, 8);
}

void TECC200MappingMatrix::Corner3(int Chr) {
    Module(NRow - 3, 0, Chr, 1);
    Module(NRow - 2, 0, Chr, 2);
    Module(NRow - 1, 0, Chr, 3);
    Module(0, NCol - 2, Chr, 4);
    Module(0, NCol - 1, Chr, 5);
    Module(1, NCol - 1, Chr, 6);
    Module(2, NCol - 1, Chr, 7);
    Module(3, NCol - 1, Chr, 8);
}

void TECC200MappingMatrix::Corner4(int Chr) {
    Module(NRow - 1, 0, Chr, 1);
    Module(NRow - 1, NCol - 1, Chr, 2);
    Module(0, NCol - 3, Chr, 3);
    Module(0, NCol - 2, Chr, 4);
    Module(0, NCol - 1, Chr, 5);
    Module(1, NCol - 3, Chr, 6);
    Module(1, NCol - 2, Chr, 7);
    Module(1, NCol - 1, Chr, 8);
}

void TECC200MappingMatrix::CreateMatrix(int Rows, int Cols, std::string_view Source) {
    FBits.clear();
    NRow = NCol = 0;
    if (Rows < 6 || Cols < 6 || Rows > 144 || Cols > 144) return;
    NRow = Rows;
    NCol = Cols;
    FBits.assign(size_t(NRow) * size_t(NCol), 0);
    FSource = Source;
    auto isFree = [&](int r, int c) { return FBits[size_t(r) * size_t(NCol) + size_t(c)] == 0; };

    // The diagonal walk: up and right, then down and left, placing a utah
    // shape at every free position and a corner shape where the walk meets
    // the lower left corner in one of four ways.
    int chr = 1, row = 4, col = 0;
    do {
        if (row == NRow && col == 0) Corner1(chr++);
        if (row == NRow - 2 && col == 0 && NCol % 4 != 0) Corner2(chr++);
        if (row == NRow - 2 && col == 0 && NCol % 8 == 4) Corner3(chr++);
        if (row == NRow + 4 && col == 2 && NCol % 8 == 0) Corner4(chr++);
        do {
            if (row < NRow && col >= 0 && isFree(row, col)) Utah(row, col, chr++);
            row -= 2;
            col += 2;
        } while (row >= 0 && col < NCol);
        row += 1;
        col += 3;
        do {
            if (row >= 0 && col < NCol && isFree(row, col)) Utah(row, col, chr++);
            row += 2;
            col -= 2;
        } while (row < NRow && col >= 0);
        row += 3;
        col += 1;
    } while (row < NRow || col < NCol);

    // An untouched lower right corner holds a fixed pattern.
    if (isFree(NRow - 1, NCol - 1)) {
        FBits[size_t(NRow) * size_t(NCol) - 1] = 2;
        FBits[size_t(NRow - 1) * size_t(NCol) - 2] = 2;
    }
    FSource = {};
}

bool TECC200MappingMatrix::GetBit(int Row, int Col) const {
    if (Row < 0 || Row >= NRow || Col < 0 || Col >= NCol) return false;
    return FBits[size_t(Row) * size_t(NCol) + size_t(Col)] == 2;
}

// ---- Module pattern ----------------------------------------------------------

bool TPDF2DBarcode::GetModule(int Row, int Col) const {
    if (Row < 1 || Row > FRows || Col < 1 || Col > FCols) return false;
    return FPattern[size_t(Row - 1) * size_t(FCols) + size_t(Col - 1)] != 0;
}

void TPDF2DBarcode::ClearPattern(int Rows, int Cols) {
    FRows = Rows;
    FCols = Cols;
    FPattern.assign(size_t(Rows) * size_t(Cols), 0);
}

void TPDF2DBarcode::SetModule(int Row, int Col, bool Dark) {
    FPattern[size_t(Row) * size_t(FCols) + size_t(Col)] = Dark ? 1 : 0;
}

// ---- Data Matrix -------------------------------------------------------------

void TPDFDataMatrix::EncodeCodewords(std::string_view Data) {
    auto byte = [&](size_t i) { return uint8_t(Data[i]); };
    const size_t n = Data.size();

    // ASCII: digit pairs in one codeword, bytes above 127 behind an upper shift.
    FData.clear();
    bool c40Set = true;
    for (size_t i = 0; i < n; ++i) {
        uint8_t b = byte(i);
        if (DmC40Value(b) < 0) c40Set = false;
        if (DmIsDigit(b) && i + 1 < n && DmIsDigit(byte(i + 1))) {
            FData += char(DmDigitPair + (b - '0') * 10 + (byte(i + 1) - '0'));
            ++i;
        } else if (b >= 128) {
            FData += char(DmUpperShift);
            FData += char(b - 127);
        } else {
            FData += char(b + 1);
        }
    }
    if (!c40Set || n == 0) return;

    // C40: three values in two codewords. One or two bytes left over go
    // after an unlatch in ASCII; the unlatch is written once, either before
    // that tail or, when the data ends in C40, at the end. A second unlatch
    // in ASCII would be an invalid codeword.
    const size_t groups = n / 3, tail = n % 3;
    const size_t c40Length = 1 + 2 * groups + 1 + tail + 1;
    if (c40Length >= FData.size()) return;
    std::string& c40 = FData;
    c40.clear();
    c40 += char(DmLatchC40);
    for (size_t g = 0; g < groups; ++g) {
        int v = 1600 * DmC40Value(byte(3 * g)) + 40 * DmC40Value(byte(3 * g + 1)) +
                DmC40Value(byte(3 * g + 2)) + 1;
        c40 += char(v / 256);
        c40 += char(v % 256);
    }
    c40 += char(DmUnlatch);
    for (size_t i = 3 * groups; i < n; ++i) c40 += char(byte(i) + 1);
    c40 += char(DmPad);
}

bool TPDFDataMatrix::SelectSize() {
    const int n = int(FData.size());
    int size = SymbolSize;
    IsAuto = size == ssAuto;
    if (IsAuto) {
        size = 0;
        for (int s = 1; s <= DmSizeCount && size == 0; ++s)
            if (DmSizeTable[s - 1].DataCount >= n) size = s;
    }
    const TDataMatrixSizeInfo* info = DataMatrixSizeInfo(size);
    // Cutting the codewords would leave a symbol that reads as other data,
    // possibly with half a digit pair or C40 triple.
    if (!info || info->DataCount < n) return false;
    FUsedSize = TPDFDataMatrixSymbolSize(size);

    // The first pad is 129; later ones are scrambled by their position so
    // that long pad runs do not form patterns.
    const int capacity = info->DataCount;
    FData.reserve(size_t(capacity + info->ErrorCount));
    if (n < capacity) FData += char(DmPad);
    for (int p = n + 2; p <= capacity; ++p) {
        int r = (149 * p) % 253 + 1;
        int v = DmPad + r;
        if (v > 254) v -= 254;
        FData += char(v);
    }
    return true;
}

void TPDFDataMatrix::BuildPattern() {
    const TDataMatrixSizeInfo& info = DmSizeTable[FUsedSize - 1];
    const int dataCount = info.DataCount, blocks = info.Interleave;
    const int blockErrors = info.ErrorCount / blocks;

    // Correction codewords per block, the data dealt round-robin.
    FData.resize(size_t(dataCount + info.ErrorCount));
    auto* cw = reinterpret_cast<uint8_t*>(FData.data());
    std::array<uint8_t, DmMaxBlockData> blockData;
    std::array<uint8_t, TReedSolomon::MaxErrorCount> blockEcc;
    for (int b = 0; b < blocks; ++b) {
        int count = 0;
        for (int i = b; i < dataCount; i += blocks) blockData[size_t(count++)] = cw[i];
        TReedSolomon rs(count, blockErrors);
        rs.GenerateECCCodes(std::span(blockData.data(), size_t(count)), blockEcc);
        for (int j = 0; j < blockErrors; ++j) cw[dataCount + j * blocks + b] = blockEcc[size_t(j)];
    }

    TECC200MappingMatrix map;
    map.CreateMatrix(info.MapRows, info.MapCols, FData);

    // Regions side by side and stacked, each framed by its finder or
    // alignment lines: solid left and bottom, alternating top and right.
    int across = 1, down = 1;
    switch (info.Regions) {
        case 2:
            across = 2;
            break;
        case 4:
            across = down = 2;
            break;
        case 16:
            across = down = 4;
            break;
        case 36:
            across = down = 6;
            break;
    }
    const int rh = info.MapRows / down, rw = info.MapCols / across;
    ClearPattern(info.Rows + 2, info.Cols + 2);
    for (int by = 0; by < down; ++by) {
        for (int bx = 0; bx < across; ++bx) {
            const int r0 = by * (rh + 2), c0 = bx * (rw + 2);
            for (int r = r0; r < r0 + rh + 2; ++r) {
                SetModule(r + 1, c0 + 1, true);
                SetModule(r + 1, c0 + rw + 2, r % 2 == 1);
            }
            for (int c = c0; c < c0 + rw + 2; ++c) {
                SetModule(r0 + 1, c + 1, c % 2 == 0);
                SetModule(r0 + rh + 2, c + 1, true);
            }
            for (int r = 0; r < rh; ++r)
                for (int c = 0; c < rw; ++c)
                    SetModule(r0 + r + 2, c0 + c + 2, map.GetBit(by * rh + r, bx * rw + c));
        }
    }
}

bool TPDFDataMatrix::Encode(std::string_view Data) {
    FData.clear();
    FMessageCount = 0;
    FUsedSize = ssAuto;
    IsAuto = SymbolSize == ssAuto;
    ClearPattern(0, 0);
    // Every encodation needs at least one codeword per two bytes.
    if (Data.size() > size_t(2 * DmMaxDataCount)) return false;
    EncodeCodewords(Data);
    FMessageCount = int(FData.size());
    if (!SelectSize()) {
        FData.clear();
        FUsedSize = ssAuto;
        return false;
    }
    BuildPattern();
    return true;
}

// ---- Layout ------------------------------------------------------------------

TDataMatrixLayout::TDataMatrixLayout(double Left, double Top, double ModuleSize, int Rows, int Cols,
                                     int Options)
    : Left(Left), Top(Top), ModuleSize(ModuleSize), Rows(Rows), Cols(Cols) {
    Orientation = Options % 100;
    if (Orientation < 0 || Orientation > 3) Orientation = 0;
    Extra = std::max(Options / 100 - 1, 0);
}

TDataMatrixLayout::TRect TDataMatrixLayout::Background() const {
    const double m = ModuleSize, q = Extra;
    const bool turned = Orientation == 1 || Orientation == 3;
    const double down = turned ? Cols : Rows, across = turned ? Rows : Cols;
    return {Left - q * m, Top - (q + down) * m, (across + 2 * q) * m, (down + 2 * q) * m};
}

TDataMatrixLayout::TRect TDataMatrixLayout::Module(int R, int C) const {
    const double m = ModuleSize;
    switch (Orientation) {
        case 1:
            return {Left + R * m, Top - Cols * m + C * m, m, m};
        case 2:
            return {Left + (Cols - 1 - C) * m, Top - Rows * m + R * m, m, m};
        case 3:
            return {Left + (Rows - 1 - R) * m, Top - (C + 1) * m, m, m};
        default:
            return {Left + C * m, Top - (R + 1) * m, m, m};
    }
}

}  // namespace velmo
