// The entropy decoders of JBIG2 streams and the reader they take their
// bits from: the MQ arithmetic decoder with the integer and symbol-ID
// procedures, the Huffman decoder with the standard tables and the tables
// of code-table segments. Reads past the end of the data give zeros (0xFF
// fill for the arithmetic decoder) and are counted, so that a caller can stop
// a region or dictionary that runs on past its data.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmo {

using TJBIG2ByteArray = std::vector<uint8_t>;

namespace jbig2 {

// The adaptive statistics of one set of contexts: per context the state
// index * 2 + the more probable symbol, all 0 when created or reset.
class TArithmeticDecoderStats {
public:
    TArithmeticDecoderStats() = default;
    explicit TArithmeticDecoderStats(size_t contextSize) : codingContextTable(contextSize, 0) {}
    void reset() { std::fill(codingContextTable.begin(), codingContextTable.end(), uint8_t(0)); }
    // Resized to N contexts and reset.
    void reset(size_t N) {
        if (codingContextTable.size() != N) codingContextTable.assign(N, 0);
        else reset();
    }
    TArithmeticDecoderStats copy() const { return *this; }
    // Takes the first min(both sizes) entries of Stats.
    void overwrite(const TArithmeticDecoderStats& Stats) {
        const size_t N = std::min(codingContextTable.size(), Stats.codingContextTable.size());
        std::copy_n(Stats.codingContextTable.begin(), N, codingContextTable.begin());
    }
    size_t getContextSize() const { return codingContextTable.size(); }
    int getContextCodingTableValue(size_t Index) const { return codingContextTable[Index]; }
    void setContextCodingTableValue(size_t Index, int Value) { codingContextTable[Index] = uint8_t(Value); }
    uint8_t& operator[](size_t Cx) { return codingContextTable[Cx]; }

private:
    // One byte per context: 47 states times 2 fit, and the generic region's
    // 65536 contexts stay small enough to copy when a dictionary keeps them.
    std::vector<uint8_t> codingContextTable;
};

// The MQ arithmetic decoder and the integer procedures.
class TArithmeticDecoder {
public:
    TArithmeticDecoder(const uint8_t* Data, size_t Size) : FData(Data), FSize(Size) {}
    void start(size_t Pos);
    // Context entries hold state index * 2 + the more probable symbol.
    int decodeBit(uint8_t& Cx);
    // Integer decoding with 512 contexts; false for the out-of-band value.
    bool decodeInt(TArithmeticDecoderStats& Stats, int32_t& Value);
    // Symbol identifiers of CodeLen bits with 2^(CodeLen + 1) contexts.
    uint32_t decodeIAID(TArithmeticDecoderStats& Stats, int CodeLen);
    // Bytes of fill taken at a marker or beyond the end of the data.
    size_t PastEnd() const { return FPastEnd; }
    // Position just after the bytes read so far.
    size_t Position() const { return FPos; }

private:
    void ByteIn();
    uint8_t ByteAt(size_t I) {
        if (I < FSize) return FData[I];
        return 0xFF;
    }
    const uint8_t* FData;
    size_t FSize;
    size_t FPos = 0;
    size_t FPastEnd = 0;
    uint32_t FCHigh = 0, FCLow = 0, FA = 0;
    int FCt = 0;
};


// Bits and bytes of the segment data, most significant bit first; reads
// past the end give zeros and are counted.
class TStreamReader {
public:
    TStreamReader(const uint8_t* Data, size_t Size) : FData(Data), FSize(Size) {}
    size_t Size() const { return FSize; }
    const uint8_t* Data() const { return FData; }
    size_t bytePointer() const { return FPos; }
    void setBytePointer(size_t P) {
        FPos = std::min(P, FSize + 64);
        FBit = 0;
    }
    bool bufferOverrun() const { return FOverrun; }
    size_t PastEnd() const { return FPastEnd; }
    uint8_t readByte() {
        FBit = 0;
        if (FPos >= FSize) {
            FOverrun = true;
            return 0;
        }
        return FData[FPos++];
    }
    uint32_t readUInt32() {
        uint32_t V = 0;
        for (int I = 0; I < 4; ++I) V = V << 8 | readByte();
        return V;
    }
    uint16_t readUInt16() {
        const uint16_t H = readByte();
        return uint16_t(H << 8 | readByte());
    }
    int readBit() {
        if (FPos >= FSize) {
            FOverrun = true;
            ++FPastEnd;
            if (++FBit == 8) FBit = 0, ++FPos;
            return 0;
        }
        const int B = (FData[FPos] >> (7 - FBit)) & 1;
        if (++FBit == 8) FBit = 0, ++FPos;
        return B;
    }
    uint32_t readBits(int N) {
        uint32_t V = 0;
        for (int I = 0; I < N; ++I) V = V << 1 | uint32_t(readBit());
        return V;
    }
    void consumeRemainingBits() {
        if (FBit) FBit = 0, ++FPos;
    }
    bool isExhausted() const { return FPastEnd > 64; }

private:
    const uint8_t* FData;
    size_t FSize;
    size_t FPos = 0;
    int FBit = 0;
    bool FOverrun = false;
    size_t FPastEnd = 0;
};


// One line of a Huffman table.
struct THuffmanTable {
    int64_t val;
    int prefixLen;
    int rangeLen;
    int Kind;  // 0 normal, 1 lower range, 2 out-of-band
    // The canonical code, assigned when a decoder is built from the lines.
    uint32_t prefix = 0;
};

class THuffmanDecoder {
public:
    THuffmanDecoder() = default;
    explicit THuffmanDecoder(const std::vector<THuffmanTable>& Lines) { Build(Lines); }
    bool Empty() const { return FNodes.size() <= 1; }
    // False for the out-of-band value.
    bool decodeInt(TStreamReader& R, int64_t& Value) const {
        int32_t N = 0;
        for (int Depth = 0; Depth < 40; ++Depth) {
            const TNode& Node = FNodes[size_t(N)];
            if (Node.Line >= 0) {
                const THuffmanTable& L = FLines[size_t(Node.Line)];
                if (L.Kind == 2) return false;
                const int64_t Off = R.readBits(L.rangeLen);
                Value = L.Kind == 1 ? L.val - Off : L.val + Off;
                return true;
            }
            const int32_t Next = FNodes[size_t(N)].Child[R.readBit()];
            if (Next < 0) {
                // No code of the table: read as out-of-band.
                return false;
            }
            N = Next;
        }
        return false;
    }

private:
    struct TNode {
        int32_t Child[2] = {-1, -1};
        int32_t Line = -1;
    };
    void Build(const std::vector<THuffmanTable>& Lines) {
        FLines = Lines;
        FNodes.assign(1, TNode{});
        int LenMax = 0;
        for (const THuffmanTable& L : Lines) LenMax = std::max(LenMax, L.prefixLen);
        std::vector<uint32_t> Count(size_t(LenMax) + 1, 0);
        for (const THuffmanTable& L : Lines) ++Count[size_t(L.prefixLen)];
        Count[0] = 0;
        uint32_t First = 0;
        for (int Len = 1; Len <= LenMax; ++Len) {
            First = (First + Count[size_t(Len) - 1]) << 1;
            uint32_t Code = First;
            for (size_t I = 0; I < Lines.size(); ++I) {
                if (Lines[I].prefixLen != Len) continue;
                FLines[I].prefix = Code;
                Insert(Code++, Len, int32_t(I));
            }
        }
    }
    void Insert(uint32_t Code, int Len, int32_t Line) {
        if (Len > 32) return;
        int32_t N = 0;
        for (int B = Len - 1; B >= 0; --B) {
            if (FNodes[size_t(N)].Line >= 0) return;  // a prefix is taken
            const int Bit = int((Code >> B) & 1);
            if (FNodes[size_t(N)].Child[Bit] < 0) {
                FNodes[size_t(N)].Child[Bit] = int32_t(FNodes.size());
                FNodes.push_back(TNode{});
            }
            N = FNodes[size_t(N)].Child[Bit];
        }
        if (FNodes[size_t(N)].Child[0] < 0 && FNodes[size_t(N)].Child[1] < 0) FNodes[size_t(N)].Line = Line;
    }
    std::vector<THuffmanTable> FLines;
    std::vector<TNode> FNodes;
};


// The standard tables B.1 to B.15: lines in table order (lower and upper
// range lines and out-of-band last), codes assigned from the lengths.
const THuffmanDecoder& StandardTable(int N);

// A code-table segment's lines; false when its data run out.
bool ReadCodeTable(TStreamReader& R, std::vector<THuffmanTable>& Lines);

}  // namespace jbig2

}  // namespace velmo
