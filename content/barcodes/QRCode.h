// QR code symbols (model 2, error correction level L): a UTF-16 text becomes
// one numeric, alphanumeric or byte segment, the smallest version that holds
// it, Reed-Solomon codewords per block and the module matrix of the mask with
// the lowest penalty. Plain code: the painter scales the matrix itself.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace velmo {

enum class TMode : uint8_t {
    qmTerminator,
    qmNumeric,
    qmAlphanumeric,
    qmStructuredAppend,
    qmByte,
    qmECI,
    qmKanji,
    qmFNC1FirstPosition,
    qmFNC1SecondPosition,
    qmHanzi
};

// The 4-bit mode indicator.
int ModeIndicator(TMode Mode);
// Bits of the character count for a symbol of that version (1 to 40).
int CharacterCountBits(TMode Mode, int Version);

// Cells (X, Y) = (column, row): 0 light, 1 dark, 255 not yet set.
class TByteMatrix {
public:
    TByteMatrix() = default;
    TByteMatrix(int Width, int Height);

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    bool Empty() const { return FBytes.empty(); }
    // The cell's value; an unset cell reads -1.
    int Get(int X, int Y) const {
        uint8_t v = FBytes[size_t(Y) * FWidth + X];
        return v == 255 ? -1 : v;
    }
    bool IsDark(int X, int Y) const { return FBytes[size_t(Y) * FWidth + X] == 1; }
    void Set(int X, int Y, uint8_t Value) { FBytes[size_t(Y) * FWidth + X] = Value; }
    void Clear(uint8_t Value);
    // Rows top down, FWidth bytes a row.
    std::span<const uint8_t> Bytes() const { return FBytes; }

private:
    std::vector<uint8_t> FBytes;
    int FWidth = 0;
    int FHeight = 0;
};

// Bits appended most significant first; bit i lives in word i / 32.
class TBitArray {
public:
    void Reserve(int NumBits) { FBits.reserve((size_t(NumBits) + 31) / 32); }
    int Size() const { return FSize; }
    int SizeInBytes() const { return (FSize + 7) / 8; }
    bool Get(int I) const { return (FBits[size_t(I) / 32] >> (I & 31)) & 1; }
    void AppendBit(bool Bit);
    // The low NumBits bits of Value (0 to 32), most significant first.
    void AppendBits(uint32_t Value, int NumBits);
    // Eight bits a byte, the first bit into the most significant position.
    std::vector<uint8_t> ToBytes() const;

private:
    std::vector<uint32_t> FBits;
    int FSize = 0;
};

// Count blocks of DataCodewords data codewords each.
struct TECB {
    int Count = 0;
    int DataCodewords = 0;
};

// The blocks of one error correction level.
struct TECBlocks {
    int ECCodewordsPerBlock = 0;
    std::array<TECB, 2> Groups{};

    int NumBlocks() const { return Groups[0].Count + Groups[1].Count; }
    int TotalDataCodewords() const {
        return Groups[0].Count * Groups[0].DataCodewords +
               Groups[1].Count * Groups[1].DataCodewords;
    }
    int TotalECCodewords() const { return ECCodewordsPerBlock * NumBlocks(); }
};

// One symbol version. Only level L is kept: nothing builds another level.
struct TVersion {
    int VersionNumber = 0;
    int TotalCodewords = 0;
    TECBlocks ECBlocks;  // level L
    std::span<const uint8_t> AlignmentPatternCenters;

    int DimensionForVersion() const { return 17 + 4 * VersionNumber; }
    int ECCodewords() const { return ECBlocks.TotalECCodewords(); }
    int DataCodewords() const { return TotalCodewords - ECCodewords(); }

    // The version of that number (1 to 40), or nullptr.
    static const TVersion* GetVersionForNumber(int VersionNum);
    // The first version whose data codewords hold (NumInputBits + 7) / 8
    // bytes, or nullptr.
    static const TVersion* ChooseVersion(int NumInputBits);
};

// GF(256) with the primitive polynomial 285 (x^8 + x^4 + x^3 + x^2 + 1).
class TGenericGF {
public:
    static const TGenericGF& QRCodeField256();
    int Exp(int A) const { return FExpTable[A]; }
    int Log(int A) const { return FLogTable[A]; }
    int Multiply(int A, int B) const {
        if (A == 0 || B == 0) return 0;
        return FExpTable[(FLogTable[A] + FLogTable[B]) % 255];
    }

private:
    TGenericGF();
    std::array<uint8_t, 256> FExpTable{};
    std::array<uint8_t, 256> FLogTable{};
};

class TReedSolomonEncoder {
public:
    explicit TReedSolomonEncoder(const TGenericGF& Field) : FField(Field) {}
    // The last ECBytes entries of ToEncode receive the correction codewords
    // of the entries before them. False when ECBytes does not fit.
    bool Encode(std::span<uint8_t> ToEncode, int ECBytes);

private:
    // (x - a^0)(x - a^1)...(x - a^(Degree-1)), highest power first.
    const std::vector<uint8_t>& BuildGenerator(int Degree);

    const TGenericGF& FField;
    std::vector<std::vector<uint8_t>> FCachedGenerators;  // by degree
};

// The encoder's result. Numbers stay -1 until a symbol is built.
struct TQRCode {
    TMode Mode = TMode::qmTerminator;
    int Version = -1;
    int MatrixWidth = -1;
    int MaskPattern = -1;
    int NumTotalBytes = -1;
    int NumDataBytes = -1;
    int NumECBytes = -1;
    int NumRSBlocks = -1;
    // The codewords in the order they are placed: data interleaved over the
    // blocks, then the correction codewords the same way.
    std::vector<uint8_t> Codewords;
    TByteMatrix Matrix;  // empty until built
};

class TMaskUtil {
public:
    // The mask condition for column X, row Y.
    static bool GetDataMaskBit(int MaskPattern, int X, int Y);
    // Runs of five or more equal modules in rows and columns.
    static int ApplyMaskPenaltyRule1(const TByteMatrix& Matrix);
    // 2 x 2 blocks of equal modules.
    static int ApplyMaskPenaltyRule2(const TByteMatrix& Matrix);
    // Finder-like 1:1:3:1:1 runs with four light modules on one side.
    static int ApplyMaskPenaltyRule3(const TByteMatrix& Matrix);
    // 1 when the dark share is below 25 % or above 75 %, else 0.
    static int ApplyMaskPenaltyRule4(const TByteMatrix& Matrix);
    static int CalculateMaskPenalty(const TByteMatrix& Matrix);
};

class TMatrixUtil {
public:
    // Builds the whole symbol into Matrix (resized for the version when it
    // differs): function patterns, format and version information, then the
    // codewords' bits in the zigzag under the mask. False for a mask outside
    // 0 to 7 or codewords that do not fit the free modules.
    static bool BuildMatrix(std::span<const uint8_t> Codewords, const TVersion& Version,
                            int MaskPattern, TByteMatrix& Matrix);
    // The 15 format bits of level L with that mask.
    static int FormatInformation(int MaskPattern);
    // The 18 version information bits (version 7 and above).
    static int VersionInformation(int Version);
};

class TEncoder {
public:
    // Encodes Text under EncodeOptions (0 automatic, 1 numeric,
    // 2 alphanumeric, 3 bytes of ISO-8859-1, 4 UTF-8 with the byte-order mark,
    // 5 UTF-8 without it). False, and no matrix, when the text does not fit
    // version 40 or the encoder meets an inconsistency of its own.
    bool EncodeText(std::u16string_view Text, int EncodeOptions, TQRCode& QRCode);
    bool EncoderError() const { return FEncoderError; }

    // The steps, each false on an inconsistency (nothing is appended then).
    // The count of characters (bytes in byte mode) in the version's width.
    static bool AppendLengthInfo(int NumLetters, int Version, TMode Mode, TBitArray& Bits);
    // Terminator, byte alignment and pad bytes up to NumDataBytes.
    static bool TerminateBits(int NumDataBytes, TBitArray& Bits);
    // Splits the data codewords into the blocks, adds each block's correction
    // codewords and interleaves them; Result receives NumTotalBytes bytes.
    static bool InterleaveWithECBytes(std::span<const uint8_t> DataBytes, int NumTotalBytes,
                                      const TECBlocks& Blocks, std::vector<uint8_t>& Result);

private:
    bool FEncoderError = false;
};

// The module matrix of Text (empty when no symbol was built).
bool QRCodeToMatrix(std::u16string_view Text, int EncodeOptions, TByteMatrix& Matrix);

}  // namespace velmo
