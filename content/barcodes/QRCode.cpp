#include "content/barcodes/QRCode.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/Unicode.h"

namespace velmo {

namespace {

// Level L's two format bits.
constexpr int kLevelLBits = 1;

// Alignment pattern centres, one row per version from 2 (version 1 has none).
constexpr uint8_t kCenters[39][7] = {
    {6, 18},
    {6, 22},
    {6, 26},
    {6, 30},
    {6, 34},
    {6, 22, 38},
    {6, 24, 42},
    {6, 26, 46},
    {6, 28, 50},
    {6, 30, 54},
    {6, 32, 58},
    {6, 34, 62},
    {6, 26, 46, 66},
    {6, 26, 48, 70},
    {6, 26, 50, 74},
    {6, 30, 54, 78},
    {6, 30, 56, 82},
    {6, 30, 58, 86},
    {6, 34, 62, 90},
    {6, 28, 50, 72, 94},
    {6, 26, 50, 74, 98},
    {6, 30, 54, 78, 102},
    {6, 28, 54, 80, 106},
    {6, 32, 58, 84, 110},
    {6, 30, 58, 86, 114},
    {6, 34, 62, 90, 118},
    {6, 26, 50, 74, 98, 122},
    {6, 30, 54, 78, 102, 126},
    {6, 26, 52, 78, 104, 130},
    {6, 30, 56, 82, 108, 134},
    {6, 34, 60, 86, 112, 138},
    {6, 30, 58, 86, 114, 142},
    {6, 34, 62, 90, 118, 146},
    {6, 30, 54, 78, 102, 126, 150},
    {6, 24, 50, 76, 102, 128, 154},
    {6, 28, 54, 80, 106, 132, 158},
    {6, 32, 58, 84, 110, 136, 162},
    {6, 26, 54, 82, 110, 138, 166},
    {6, 30, 58, 86, 114, 142, 170},
};

// Level L per version: total codewords, correction codewords per block, and
// the two block groups (count, data codewords).
struct TVersionRow {
    int Total, ECPerBlock, Count1, Data1, Count2, Data2;
};
constexpr TVersionRow kVersions[40] = {
    {26, 7, 1, 19, 0, 0},        {44, 10, 1, 34, 0, 0},       {70, 15, 1, 55, 0, 0},
    {100, 20, 1, 80, 0, 0},      {134, 26, 1, 108, 0, 0},     {172, 18, 2, 68, 0, 0},
    {196, 20, 2, 78, 0, 0},      {242, 24, 2, 97, 0, 0},      {292, 30, 2, 116, 0, 0},
    {346, 18, 2, 68, 2, 69},     {404, 20, 4, 81, 0, 0},      {466, 24, 2, 92, 2, 93},
    {532, 26, 4, 107, 0, 0},     {581, 30, 3, 115, 1, 116},   {655, 22, 5, 87, 1, 88},
    {733, 24, 5, 98, 1, 99},     {815, 28, 1, 107, 5, 108},   {901, 30, 5, 120, 1, 121},
    {991, 28, 3, 113, 4, 114},   {1085, 28, 3, 107, 5, 108},  {1156, 28, 4, 116, 4, 117},
    {1258, 28, 2, 111, 7, 112},  {1364, 30, 4, 121, 5, 122},  {1474, 30, 6, 117, 4, 118},
    {1588, 26, 8, 106, 4, 107},  {1706, 28, 10, 114, 2, 115}, {1828, 30, 8, 122, 4, 123},
    {1921, 30, 3, 117, 10, 118}, {2051, 30, 7, 116, 7, 117},  {2185, 30, 5, 115, 10, 116},
    {2323, 30, 13, 115, 3, 116}, {2465, 30, 17, 115, 0, 0},   {2611, 30, 17, 115, 1, 116},
    {2761, 30, 13, 115, 6, 116}, {2876, 30, 12, 121, 7, 122}, {3034, 30, 6, 121, 14, 122},
    {3196, 30, 17, 122, 4, 123}, {3362, 30, 4, 122, 18, 123}, {3532, 30, 20, 117, 4, 118},
    {3706, 30, 19, 118, 6, 119},
};

const std::array<TVersion, 40>& Versions() {
    static const std::array<TVersion, 40> table = [] {
        std::array<TVersion, 40> t;
        for (int i = 0; i < 40; ++i) {
            const TVersionRow& r = kVersions[i];
            TVersion& v = t[i];
            v.VersionNumber = i + 1;
            v.TotalCodewords = r.Total;
            v.ECBlocks.ECCodewordsPerBlock = r.ECPerBlock;
            v.ECBlocks.Groups = {TECB{r.Count1, r.Data1}, TECB{r.Count2, r.Data2}};
            if (i > 0) {
                const uint8_t* c = kCenters[i - 1];
                size_t n = 0;
                while (n < 7 && c[n] != 0) ++n;
                v.AlignmentPatternCenters = std::span<const uint8_t>(c, n);
            }
        }
        return t;
    }();
    return table;
}

// Value of an alphanumeric-mode character, or -1.
int AlphanumericCode(char16_t C) {
    if (C >= u'0' && C <= u'9') return C - u'0';
    if (C >= u'A' && C <= u'Z') return C - u'A' + 10;
    switch (C) {
        case u' ':
            return 36;
        case u'$':
            return 37;
        case u'%':
            return 38;
        case u'*':
            return 39;
        case u'+':
            return 40;
        case u'-':
            return 41;
        case u'.':
            return 42;
        case u'/':
            return 43;
        case u':':
            return 44;
        default:
            return -1;
    }
}

bool IsDigitUnit(char16_t C) { return C >= u'0' && C <= u'9'; }

// Highest set bit's position plus one.
int BitLength(uint32_t Value) {
    int n = 0;
    while (Value != 0) {
        ++n;
        Value >>= 1;
    }
    return n;
}

// Value followed by the remainder of Value * x^(degree) over the generator.
int BCHCode(int Value, int Poly) {
    const int polyBits = BitLength(uint32_t(Poly));
    uint32_t rem = uint32_t(Value) << (polyBits - 1);
    const uint32_t full = rem;
    while (BitLength(rem) >= polyBits) rem ^= uint32_t(Poly) << (BitLength(rem) - polyBits);
    return int(full | rem);
}

void EmbedPositionDetectionPattern(TByteMatrix& M, int X0, int Y0) {
    for (int dy = 0; dy < 7; ++dy)
        for (int dx = 0; dx < 7; ++dx) {
            int ring = std::max(std::abs(dx - 3), std::abs(dy - 3));
            M.Set(X0 + dx, Y0 + dy, ring == 2 ? 0 : 1);
        }
}

void EmbedBasicPatterns(const TVersion& Version, TByteMatrix& M) {
    const int n = M.Width();
    // Position detection patterns with their light separators.
    EmbedPositionDetectionPattern(M, 0, 0);
    EmbedPositionDetectionPattern(M, n - 7, 0);
    EmbedPositionDetectionPattern(M, 0, n - 7);
    for (int i = 0; i < 8; ++i) {
        M.Set(i, 7, 0);
        M.Set(n - 1 - i, 7, 0);
        M.Set(i, n - 8, 0);
        M.Set(7, i, 0);
        M.Set(n - 8, i, 0);
        M.Set(7, n - 1 - i, 0);
    }
    // The dark module beside the lower format copy.
    M.Set(8, n - 8, 1);
    // Alignment patterns, except where a finder pattern already sits.
    for (uint8_t cy : Version.AlignmentPatternCenters)
        for (uint8_t cx : Version.AlignmentPatternCenters) {
            if (M.Get(cx, cy) != -1) continue;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    M.Set(cx + dx, cy + dy, std::max(std::abs(dx), std::abs(dy)) == 1 ? 0 : 1);
        }
    // Timing patterns: dark at even positions.
    for (int i = 8; i < n - 8; ++i) {
        uint8_t bit = (i + 1) % 2;
        if (M.Get(i, 6) == -1) M.Set(i, 6, bit);
        if (M.Get(6, i) == -1) M.Set(6, i, bit);
    }
}

// Format bit i (least significant first) of the copy around the upper left
// finder pattern, as (column, row).
constexpr int kTypeInfoCoordinates[15][2] = {
    {8, 0}, {8, 1}, {8, 2}, {8, 3}, {8, 4}, {8, 5}, {8, 7}, {8, 8},
    {7, 8}, {5, 8}, {4, 8}, {3, 8}, {2, 8}, {1, 8}, {0, 8},
};

void EmbedTypeInfo(int MaskPattern, TByteMatrix& M) {
    const int n = M.Width();
    const int bits = TMatrixUtil::FormatInformation(MaskPattern);
    for (int i = 0; i < 15; ++i) {
        uint8_t bit = (bits >> i) & 1;
        M.Set(kTypeInfoCoordinates[i][0], kTypeInfoCoordinates[i][1], bit);
        if (i < 8)
            M.Set(n - 1 - i, 8, bit);
        else
            M.Set(8, n - 7 + (i - 8), bit);
    }
}

void MaybeEmbedVersionInfo(int Version, TByteMatrix& M) {
    if (Version < 7) return;
    const int n = M.Width();
    const int bits = TMatrixUtil::VersionInformation(Version);
    int k = 0;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 3; ++j, ++k) {
            uint8_t bit = (bits >> k) & 1;
            M.Set(i, n - 11 + j, bit);  // lower left
            M.Set(n - 11 + j, i, bit);  // upper right
        }
}

// Places the codewords' bits in the two-column zigzag from the lower right;
// modules left over carry 0. False when bits remain.
bool EmbedDataBits(std::span<const uint8_t> Codewords, int MaskPattern, TByteMatrix& M) {
    const int n = M.Width();
    const size_t numBits = Codewords.size() * 8;
    size_t bitIndex = 0;
    int direction = -1;
    int y = n - 1;
    for (int x = n - 1; x > 0; x -= 2) {
        if (x == 6) x = 5;  // the vertical timing pattern
        for (; y >= 0 && y < n; y += direction)
            for (int i = 0; i < 2; ++i) {
                const int xx = x - i;
                if (M.Get(xx, y) != -1) continue;
                bool bit = false;
                if (bitIndex < numBits) {
                    bit = (Codewords[bitIndex / 8] >> (7 - bitIndex % 8)) & 1;
                    ++bitIndex;
                }
                if (TMaskUtil::GetDataMaskBit(MaskPattern, xx, y)) bit = !bit;
                M.Set(xx, y, bit ? 1 : 0);
            }
        direction = -direction;
        y += direction;
    }
    return bitIndex == numBits;
}

}  // namespace

// ---------------------------------------------------------------- modes

int ModeIndicator(TMode Mode) {
    switch (Mode) {
        case TMode::qmTerminator:
            return 0x0;
        case TMode::qmNumeric:
            return 0x1;
        case TMode::qmAlphanumeric:
            return 0x2;
        case TMode::qmStructuredAppend:
            return 0x3;
        case TMode::qmByte:
            return 0x4;
        case TMode::qmFNC1FirstPosition:
            return 0x5;
        case TMode::qmECI:
            return 0x7;
        case TMode::qmKanji:
            return 0x8;
        case TMode::qmFNC1SecondPosition:
            return 0x9;
        case TMode::qmHanzi:
            return 0xD;
    }
    return 0;
}

int CharacterCountBits(TMode Mode, int Version) {
    const int range = Version <= 9 ? 0 : Version <= 26 ? 1 : 2;
    static constexpr int numeric[3] = {10, 12, 14};
    static constexpr int alphanumeric[3] = {9, 11, 13};
    static constexpr int byte[3] = {8, 16, 16};
    static constexpr int kanji[3] = {8, 10, 12};
    switch (Mode) {
        case TMode::qmNumeric:
            return numeric[range];
        case TMode::qmAlphanumeric:
            return alphanumeric[range];
        case TMode::qmByte:
            return byte[range];
        case TMode::qmKanji:
        case TMode::qmHanzi:
            return kanji[range];
        default:
            return 0;
    }
}

// ---------------------------------------------------------------- containers

TByteMatrix::TByteMatrix(int Width, int Height)
    : FBytes(size_t(std::max(Width, 0)) * size_t(std::max(Height, 0)), 255),
      FWidth(std::max(Width, 0)),
      FHeight(std::max(Height, 0)) {}

void TByteMatrix::Clear(uint8_t Value) { std::fill(FBytes.begin(), FBytes.end(), Value); }

void TBitArray::AppendBit(bool Bit) {
    if (size_t(FSize) / 32 >= FBits.size()) FBits.push_back(0);
    if (Bit) FBits[size_t(FSize) / 32] |= uint32_t(1) << (FSize & 31);
    ++FSize;
}

void TBitArray::AppendBits(uint32_t Value, int NumBits) {
    for (int i = NumBits - 1; i >= 0; --i) AppendBit((Value >> i) & 1);
}

std::vector<uint8_t> TBitArray::ToBytes() const {
    std::vector<uint8_t> out(size_t(SizeInBytes()), 0);
    for (int i = 0; i < FSize; ++i)
        if (Get(i)) out[size_t(i) / 8] |= uint8_t(0x80 >> (i % 8));
    return out;
}

// ---------------------------------------------------------------- versions

const TVersion* TVersion::GetVersionForNumber(int VersionNum) {
    if (VersionNum < 1 || VersionNum > 40) return nullptr;
    return &Versions()[size_t(VersionNum - 1)];
}

const TVersion* TVersion::ChooseVersion(int NumInputBits) {
    const int64_t bytes = (int64_t(NumInputBits) + 7) / 8;
    for (const TVersion& v : Versions())
        if (v.DataCodewords() >= bytes) return &v;
    return nullptr;
}

// ---------------------------------------------------------------- Reed-Solomon

TGenericGF::TGenericGF() {
    int x = 1;
    for (int i = 0; i < 256; ++i) {
        FExpTable[size_t(i)] = uint8_t(x);
        x <<= 1;
        if (x >= 256) x ^= 285;
    }
    for (int i = 0; i < 255; ++i) FLogTable[FExpTable[size_t(i)]] = uint8_t(i);
}

const TGenericGF& TGenericGF::QRCodeField256() {
    static const TGenericGF field;
    return field;
}

const std::vector<uint8_t>& TReedSolomonEncoder::BuildGenerator(int Degree) {
    if (FCachedGenerators.size() <= size_t(Degree)) FCachedGenerators.resize(size_t(Degree) + 1);
    std::vector<uint8_t>& g = FCachedGenerators[size_t(Degree)];
    if (!g.empty()) return g;
    g.assign(size_t(Degree) + 1, 0);
    g[0] = 1;
    // Multiply by (x + a^i) in place, highest power first.
    for (int i = 0; i < Degree; ++i) {
        const int a = FField.Exp(i);
        for (int j = i + 1; j >= 1; --j)
            g[size_t(j)] = uint8_t(g[size_t(j)] ^ FField.Multiply(g[size_t(j - 1)], a));
    }
    return g;
}

bool TReedSolomonEncoder::Encode(std::span<uint8_t> ToEncode, int ECBytes) {
    if (ECBytes <= 0 || size_t(ECBytes) >= ToEncode.size() || ToEncode.size() > 255) return false;
    const std::vector<uint8_t>& g = BuildGenerator(ECBytes);
    const size_t dataLen = ToEncode.size() - size_t(ECBytes);
    std::span<uint8_t> rem = ToEncode.subspan(dataLen);
    std::fill(rem.begin(), rem.end(), 0);
    for (size_t i = 0; i < dataLen; ++i) {
        const int factor = ToEncode[i] ^ rem[0];
        std::copy(rem.begin() + 1, rem.end(), rem.begin());
        rem.back() = 0;
        if (factor != 0)
            for (size_t j = 0; j < rem.size(); ++j)
                rem[j] = uint8_t(rem[j] ^ FField.Multiply(g[j + 1], factor));
    }
    return true;
}

// ---------------------------------------------------------------- masks

bool TMaskUtil::GetDataMaskBit(int MaskPattern, int X, int Y) {
    switch (MaskPattern) {
        case 0:
            return (Y + X) % 2 == 0;
        case 1:
            return Y % 2 == 0;
        case 2:
            return X % 3 == 0;
        case 3:
            return (Y + X) % 3 == 0;
        case 4:
            return (Y / 2 + X / 3) % 2 == 0;
        case 5:
            return (Y * X) % 2 + (Y * X) % 3 == 0;
        case 6:
            return ((Y * X) % 2 + (Y * X) % 3) % 2 == 0;
        case 7:
            return ((Y * X) % 3 + (Y + X) % 2) % 2 == 0;
        default:
            return false;
    }
}

int TMaskUtil::ApplyMaskPenaltyRule1(const TByteMatrix& M) {
    int penalty = 0;
    for (int pass = 0; pass < 2; ++pass) {
        const bool rows = pass == 0;
        const int lines = rows ? M.Height() : M.Width();
        const int len = rows ? M.Width() : M.Height();
        for (int a = 0; a < lines; ++a) {
            int run = 0;
            int prev = -2;
            for (int b = 0; b < len; ++b) {
                const int v = rows ? M.Get(b, a) : M.Get(a, b);
                if (v == prev) {
                    ++run;
                } else {
                    if (run >= 5) penalty += run - 2;
                    run = 1;
                    prev = v;
                }
            }
            if (run >= 5) penalty += run - 2;
        }
    }
    return penalty;
}

int TMaskUtil::ApplyMaskPenaltyRule2(const TByteMatrix& M) {
    int penalty = 0;
    for (int y = 0; y + 1 < M.Height(); ++y)
        for (int x = 0; x + 1 < M.Width(); ++x) {
            const int v = M.Get(x, y);
            if (v == M.Get(x + 1, y) && v == M.Get(x, y + 1) && v == M.Get(x + 1, y + 1))
                penalty += 3;
        }
    return penalty;
}

int TMaskUtil::ApplyMaskPenaltyRule3(const TByteMatrix& M) {
    static constexpr uint8_t pattern[7] = {1, 0, 1, 1, 1, 0, 1};
    int penalty = 0;
    for (int pass = 0; pass < 2; ++pass) {
        const bool rows = pass == 0;
        const int lines = rows ? M.Height() : M.Width();
        const int len = rows ? M.Width() : M.Height();
        auto at = [&](int a, int b) { return rows ? M.Get(b, a) : M.Get(a, b); };
        auto light = [&](int a, int from, int to) {  // [from, to) inside the line
            if (from < 0 || to > len) return false;
            for (int b = from; b < to; ++b)
                if (at(a, b) != 0) return false;
            return true;
        };
        for (int a = 0; a < lines; ++a)
            for (int b = 0; b + 7 <= len; ++b) {
                bool match = true;
                for (int k = 0; k < 7 && match; ++k) match = at(a, b + k) == pattern[k];
                if (match && (light(a, b - 4, b) || light(a, b + 7, b + 11))) penalty += 40;
            }
    }
    return penalty;
}

int TMaskUtil::ApplyMaskPenaltyRule4(const TByteMatrix& M) {
    int64_t dark = 0;
    for (uint8_t v : M.Bytes()) dark += v == 1;
    const int64_t total = int64_t(M.Width()) * M.Height();
    // |share - 50 %| / 50 % rounded half to even: exactly 25 % or 75 % is 0.
    return dark * 4 < total || dark * 4 > total * 3 ? 1 : 0;
}

int TMaskUtil::CalculateMaskPenalty(const TByteMatrix& M) {
    return ApplyMaskPenaltyRule1(M) + ApplyMaskPenaltyRule2(M) + ApplyMaskPenaltyRule3(M) +
           ApplyMaskPenaltyRule4(M);
}

// ---------------------------------------------------------------- matrix

int TMatrixUtil::FormatInformation(int MaskPattern) {
    return BCHCode((kLevelLBits << 3) | (MaskPattern & 7), 0x537) ^ 0x5412;
}

int TMatrixUtil::VersionInformation(int Version) { return BCHCode(Version, 0x1F25); }

bool TMatrixUtil::BuildMatrix(std::span<const uint8_t> Codewords, const TVersion& Version,
                              int MaskPattern, TByteMatrix& Matrix) {
    if (MaskPattern < 0 || MaskPattern > 7) return false;
    const int n = Version.DimensionForVersion();
    if (Matrix.Width() != n || Matrix.Height() != n) Matrix = TByteMatrix(n, n);
    Matrix.Clear(255);
    EmbedBasicPatterns(Version, Matrix);
    EmbedTypeInfo(MaskPattern, Matrix);
    MaybeEmbedVersionInfo(Version.VersionNumber, Matrix);
    return EmbedDataBits(Codewords, MaskPattern, Matrix);
}

// ---------------------------------------------------------------- encoder

bool TEncoder::AppendLengthInfo(int NumLetters, int Version, TMode Mode, TBitArray& Bits) {
    const int width = CharacterCountBits(Mode, Version);
    if (width == 0 || NumLetters < 0 || NumLetters >= (1 << width)) return false;
    Bits.AppendBits(uint32_t(NumLetters), width);
    return true;
}

bool TEncoder::TerminateBits(int NumDataBytes, TBitArray& Bits) {
    const int64_t capacity = int64_t(NumDataBytes) * 8;
    if (NumDataBytes < 0 || Bits.Size() > capacity) return false;
    for (int i = 0; i < 4 && Bits.Size() < capacity; ++i) Bits.AppendBit(false);
    while (Bits.Size() % 8 != 0) Bits.AppendBit(false);
    for (int i = 0; Bits.Size() < capacity; ++i) Bits.AppendBits(i % 2 == 0 ? 236 : 17, 8);
    return Bits.Size() == capacity;
}

bool TEncoder::InterleaveWithECBytes(std::span<const uint8_t> DataBytes, int NumTotalBytes,
                                     const TECBlocks& Blocks, std::vector<uint8_t>& Result) {
    const int ec = Blocks.ECCodewordsPerBlock;
    const int numBlocks = Blocks.NumBlocks();
    int maxData = 0;
    for (const TECB& g : Blocks.Groups) {
        if (g.Count < 0 || (g.Count > 0 && g.DataCodewords <= 0)) return false;
        if (g.Count > 0) maxData = std::max(maxData, g.DataCodewords);
    }
    if (numBlocks <= 0 || ec <= 0 || maxData + ec > 255 ||
        size_t(Blocks.TotalDataCodewords()) != DataBytes.size() ||
        int64_t(DataBytes.size()) + int64_t(ec) * numBlocks != NumTotalBytes)
        return false;

    // Each block's correction codewords, block after block.
    std::vector<uint8_t> ecBytes(size_t(ec) * size_t(numBlocks));
    std::vector<uint8_t> work(size_t(maxData + ec));
    TReedSolomonEncoder rs(TGenericGF::QRCodeField256());
    std::vector<int> starts;
    starts.reserve(size_t(numBlocks));
    std::vector<int> lengths;
    lengths.reserve(size_t(numBlocks));
    size_t offset = 0;
    for (const TECB& g : Blocks.Groups)
        for (int b = 0; b < g.Count; ++b) {
            const size_t len = size_t(g.DataCodewords);
            std::copy_n(DataBytes.begin() + offset, len, work.begin());
            std::span<uint8_t> block(work.data(), len + size_t(ec));
            if (!rs.Encode(block, ec)) return false;
            std::copy(block.begin() + len, block.end(),
                      ecBytes.begin() + ptrdiff_t(starts.size()) * ec);
            starts.push_back(int(offset));
            lengths.push_back(int(len));
            offset += len;
        }

    Result.clear();
    Result.reserve(size_t(NumTotalBytes));
    for (int i = 0; i < maxData; ++i)
        for (int b = 0; b < numBlocks; ++b)
            if (i < lengths[size_t(b)]) Result.push_back(DataBytes[size_t(starts[size_t(b)] + i)]);
    for (int i = 0; i < ec; ++i)
        for (int b = 0; b < numBlocks; ++b)
            Result.push_back(ecBytes[size_t(b) * size_t(ec) + size_t(i)]);
    return int64_t(Result.size()) == NumTotalBytes;
}

bool TEncoder::EncodeText(std::u16string_view Text, int EncodeOptions, TQRCode& QRCode) {
    FEncoderError = false;
    QRCode = TQRCode();

    // The mode, and for automatic choice the byte option.
    int option = EncodeOptions;
    if (option == 0) {
        if (Text.empty())
            option = 4;
        else if (std::all_of(Text.begin(), Text.end(), IsDigitUnit))
            option = 1;
        else if (std::all_of(Text.begin(), Text.end(),
                             [](char16_t c) { return AlphanumericCode(c) >= 0; }))
            option = 2;
        else if (std::all_of(Text.begin(), Text.end(), [](char16_t c) { return c < 256; }))
            option = 3;
        else
            option = 4;
    }
    const TMode mode = option == 1   ? TMode::qmNumeric
                       : option == 2 ? TMode::qmAlphanumeric
                                     : TMode::qmByte;
    // The most data bits version 40 holds; used to refuse long texts before
    // any of their data is built.
    const int64_t maxBits = int64_t(Versions().back().DataCodewords()) * 8;

    // Characters the mode carries; the others are dropped.
    int64_t numLetters = 0;
    int64_t dataBits = 0;
    std::string bytes;
    if (mode == TMode::qmNumeric) {
        numLetters = std::count_if(Text.begin(), Text.end(), IsDigitUnit);
        static constexpr int tail[3] = {0, 4, 7};
        dataBits = numLetters / 3 * 10 + tail[numLetters % 3];
    } else if (mode == TMode::qmAlphanumeric) {
        numLetters = std::count_if(Text.begin(), Text.end(),
                                   [](char16_t c) { return AlphanumericCode(c) >= 0; });
        dataBits = numLetters / 2 * 11 + (numLetters % 2) * 6;
    } else if (option == 3) {
        numLetters = std::count_if(Text.begin(), Text.end(), [](char16_t c) { return c < 256; });
        if (numLetters * 8 <= maxBits) {
            bytes.reserve(size_t(numLetters));
            for (char16_t c : Text)
                if (c < 256) bytes.push_back(char(c));
        }
        dataBits = numLetters * 8;
    } else if (option == 4 || option == 5) {
        // Nearly every UTF-16 unit gives at least one byte (a leading mark or
        // a length tag gives none), so a much longer text cannot fit.
        if (int64_t(Text.size()) > maxBits / 8 + 16) return false;
        if (option == 4) bytes = "\xEF\xBB\xBF";
        bytes += WideToUTF8(Text);
        numLetters = int64_t(bytes.size());
        dataBits = numLetters * 8;
    }
    if (dataBits > maxBits) return false;

    // The version: first with the count width of version 1, then again with
    // the width of the version that gave.
    const int headerBits1 = 4 + CharacterCountBits(mode, 1);
    const TVersion* version = TVersion::ChooseVersion(int(headerBits1 + dataBits));
    if (version == nullptr) return false;
    const int headerBits2 = 4 + CharacterCountBits(mode, version->VersionNumber);
    version = TVersion::ChooseVersion(int(headerBits2 + dataBits));
    if (version == nullptr) return false;

    const int numDataBytes = version->DataCodewords();
    TBitArray bits;
    bits.Reserve(numDataBytes * 8);
    bits.AppendBits(uint32_t(ModeIndicator(mode)), 4);
    if (!AppendLengthInfo(int(numLetters), version->VersionNumber, mode, bits)) {
        FEncoderError = true;
        return false;
    }
    if (mode == TMode::qmNumeric) {
        int group = 0, count = 0;
        for (char16_t c : Text) {
            if (!IsDigitUnit(c)) continue;
            group = group * 10 + (c - u'0');
            if (++count == 3) {
                bits.AppendBits(uint32_t(group), 10);
                group = count = 0;
            }
        }
        if (count > 0) bits.AppendBits(uint32_t(group), count == 2 ? 7 : 4);
    } else if (mode == TMode::qmAlphanumeric) {
        int first = -1;
        for (char16_t c : Text) {
            const int code = AlphanumericCode(c);
            if (code < 0) continue;
            if (first < 0) {
                first = code;
            } else {
                bits.AppendBits(uint32_t(first * 45 + code), 11);
                first = -1;
            }
        }
        if (first >= 0) bits.AppendBits(uint32_t(first), 6);
    } else {
        for (char b : bytes) bits.AppendBits(uint8_t(b), 8);
    }
    if (!TerminateBits(numDataBytes, bits)) {
        FEncoderError = true;
        return false;
    }
    const std::vector<uint8_t> dataBytes = bits.ToBytes();
    std::vector<uint8_t> codewords;
    if (!InterleaveWithECBytes(dataBytes, version->TotalCodewords, version->ECBlocks, codewords)) {
        FEncoderError = true;
        return false;
    }

    // The mask of lowest penalty, the first on a tie; one matrix serves every
    // trial and the result.
    TByteMatrix matrix;
    int bestMask = -1;
    int bestPenalty = 0;
    for (int mask = 0; mask < 8; ++mask) {
        if (!TMatrixUtil::BuildMatrix(codewords, *version, mask, matrix)) {
            FEncoderError = true;
            return false;
        }
        const int penalty = TMaskUtil::CalculateMaskPenalty(matrix);
        if (bestMask < 0 || penalty < bestPenalty) {
            bestMask = mask;
            bestPenalty = penalty;
        }
    }
    if (!TMatrixUtil::BuildMatrix(codewords, *version, bestMask, matrix)) {
        FEncoderError = true;
        return false;
    }

    QRCode.Mode = mode;
    QRCode.Version = version->VersionNumber;
    QRCode.MatrixWidth = version->DimensionForVersion();
    QRCode.MaskPattern = bestMask;
    QRCode.NumTotalBytes = version->TotalCodewords;
    QRCode.NumDataBytes = numDataBytes;
    QRCode.NumECBytes = version->ECCodewords();
    QRCode.NumRSBlocks = version->ECBlocks.NumBlocks();
    QRCode.Codewords = std::move(codewords);
    QRCode.Matrix = std::move(matrix);
    return true;
}

bool QRCodeToMatrix(std::u16string_view Text, int EncodeOptions, TByteMatrix& Matrix) {
    TEncoder encoder;
    TQRCode code;
    if (!encoder.EncodeText(Text, EncodeOptions, code)) {
        Matrix = TByteMatrix();
        return false;
    }
    Matrix = std::move(code.Matrix);
    return true;
}

}  // namespace velmo
