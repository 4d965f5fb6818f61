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
using TJBIG2SmallintArray = std::vector<int16_t>;
using TJBIG2IntegerArray = std::vector<int32_t>;

namespace jbig2 {

// Bits and bytes of the segment data, most significant bit first; reads
// past the end give zeros and are counted.
class TStreamReader {
public:
    TStreamReader() = default;
    TStreamReader(const uint8_t* Data, size_t Size) : FData(Data), FSize(Size) {}
    size_t Size() const { return FSize; }
    const uint8_t* Data() const { return FData; }
    size_t bytePointer() const { return FPos; }
    // The next bit within the current byte, 7 first.
    int bitPointer() const { return 7 - FBit; }
    void setBytePointer(size_t P) {
        FPos = std::min(P, FSize + 64);
        FBit = 0;
    }
    // Moves by Amount bytes, never before the start of the data.
    void movePointer(int64_t Amount) {
        setBytePointer(Amount < 0 && size_t(-Amount) > FPos ? 0 : size_t(int64_t(FPos) + Amount));
    }
    bool isFinished() const { return FPos >= FSize; }
    bool bufferOverrun() const { return BufferOverrun; }
    size_t PastEnd() const { return FPastEnd; }
    uint8_t readByte() {
        FBit = 0;
        if (FPos >= FSize) {
            BufferOverrun = true;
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
            BufferOverrun = true;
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
    bool BufferOverrun = false;

private:
    const uint8_t* FData = nullptr;
    size_t FSize = 0;
    size_t FPos = 0;
    int FBit = 0;  // bits of the current byte taken
    size_t FPastEnd = 0;
};

// An integer decoded from the stream; booleanResult is false for the
// out-of-band value. Huffman lines add up to 32 range bits to their base,
// so the value is kept wider than 32 bits and sizes built from it cannot
// wrap.
struct TDecodeIntResult {
    int64_t intResult = 0;
    bool booleanResult = false;
};

// The adaptive statistics of one set of contexts: per context the state
// index * 2 + the more probable symbol, all 0 when created or reset.
class TArithmeticDecoderStats {
public:
    TArithmeticDecoderStats() = default;
    explicit TArithmeticDecoderStats(size_t contextSize) : codingContextTable(contextSize, 0) {}
    void reset() { std::fill(codingContextTable.begin(), codingContextTable.end(), uint8_t(0)); }
    // Resized to N contexts and reset.
    void reset(size_t N) {
        if (codingContextTable.size() != N)
            codingContextTable.assign(N, 0);
        else
            reset();
    }
    TArithmeticDecoderStats copy() const { return *this; }
    // Takes the first min(both sizes) entries of Stats.
    void overwrite(const TArithmeticDecoderStats& Stats) {
        const size_t N = std::min(codingContextTable.size(), Stats.codingContextTable.size());
        std::copy_n(Stats.codingContextTable.begin(), N, codingContextTable.begin());
    }
    size_t getContextSize() const { return codingContextTable.size(); }
    int getContextCodingTableValue(size_t Index) const { return codingContextTable[Index]; }
    void setContextCodingTableValue(size_t Index, int Value) {
        codingContextTable[Index] = uint8_t(Value);
    }
    uint8_t& operator[](size_t Cx) { return codingContextTable[Cx]; }

private:
    // One byte per context: 47 states times 2 fit, and the generic region's
    // 65536 contexts stay small enough to copy when a dictionary keeps them.
    std::vector<uint8_t> codingContextTable;
};

// Context counts of the generic templates 0 to 3 and the refinement
// templates 0 and 1.
inline size_t GenericContextCount(int Template) {
    return size_t(1) << (Template == 0 ? 16 : Template == 1 ? 13 : 10);
}
inline size_t RefinementContextCount(int Template) {
    return size_t(1) << (Template == 0 ? 13 : 10);
}

// Statistics for a template: Previous's entries when it has that many
// contexts, else all reset.
inline void resetStats(TArithmeticDecoderStats& Stats, size_t Contexts,
                       const TArithmeticDecoderStats* Previous) {
    if (Previous && Previous->getContextSize() == Contexts) {
        if (Stats.getContextSize() == Contexts)
            Stats.overwrite(*Previous);
        else
            Stats = Previous->copy();
    } else {
        Stats.reset(Contexts);
    }
}

// The statistics of the integer procedures of one dictionary or region.
struct TIntStats {
    TArithmeticDecoderStats iadhStats{512}, iadwStats{512}, iaexStats{512}, iaaiStats{512},
        iadtStats{512}, iaitStats{512}, iafsStats{512}, iadsStats{512}, iardxStats{512},
        iardyStats{512}, iardwStats{512}, iardhStats{512}, iariStats{512}, iaidStats{2};
    int CodeLen = 0;
    explicit TIntStats(int ACodeLen) { resetIntStats(ACodeLen); }
    void resetIntStats(int SymbolCodeLength) {
        for (TArithmeticDecoderStats* S :
             {&iadhStats, &iadwStats, &iaexStats, &iaaiStats, &iadtStats, &iaitStats, &iafsStats,
              &iadsStats, &iardxStats, &iardyStats, &iardwStats, &iardhStats, &iariStats})
            S->reset();
        iaidStats.reset(size_t(1) << (SymbolCodeLength + 1));
        CodeLen = SymbolCodeLength;
    }
};

// The MQ arithmetic decoder, the integer procedures and the statistics
// the regions and dictionaries of a segment decode with.
class TArithmeticDecoder : public TIntStats {
public:
    // A decoder over the data of reader, started where the reader stands.
    explicit TArithmeticDecoder(TStreamReader& Reader) : TIntStats(0), reader(&Reader) {}
    TArithmeticDecoder(const uint8_t* Data, size_t Size) : TIntStats(0), FData(Data), FSize(Size) {}
    // Starts at the reader's byte.
    void start() {
        FData = reader->Data();
        FSize = reader->Size();
        start(reader->bytePointer());
    }
    void start(size_t Pos);
    // Context entries hold state index * 2 + the more probable symbol.
    int decodeBit(uint8_t& Cx);
    // Integer decoding with 512 contexts; false for the out-of-band value.
    bool decodeInt(TArithmeticDecoderStats& Stats, int32_t& Value);
    TDecodeIntResult decodeInt(TArithmeticDecoderStats& Stats) {
        int32_t V = 0;
        TDecodeIntResult R;
        R.booleanResult = decodeInt(Stats, V);
        R.intResult = V;
        return R;
    }
    // Symbol identifiers of CodeLen bits with 2^(CodeLen + 1) contexts.
    uint32_t decodeIAID(TArithmeticDecoderStats& Stats, int CodeLen);
    // The generic statistics for a template, carried on from
    // previousStats when it has as many contexts, else all reset.
    void resetGenericStats(int Template, const TArithmeticDecoderStats* previousStats) {
        resetStats(genericRegionStats, GenericContextCount(Template), previousStats);
    }
    void resetRefinementStats(int Template, const TArithmeticDecoderStats* previousStats) {
        resetStats(refinementRegionStats, RefinementContextCount(Template), previousStats);
    }
    // Bytes of fill taken at a marker or beyond the end of the data.
    size_t PastEnd() const { return FPastEnd; }
    // Decisions made since the first byte of fill was taken: on a fill of
    // ones a context that has learnt its symbol yields thousands of them
    // for each byte, so the bytes alone do not measure the work done.
    uint64_t FillDecisions() const { return FFillDecisions; }
    // Decisions made on fill by every region this decoder has decoded, the
    // one under way included.
    uint64_t StreamFillDecisions() const { return FEarlierFillDecisions + FFillDecisions; }
    // Whether the decoder, since it was last started, looked at a byte past
    // the end of its data: coded data that end without their marker run on
    // into whatever follows them. Cleared by ForgetRunOn as well.
    bool RanOn() const { return FRanOn; }
    void ForgetRunOn() { FRanOn = false; }
    // Bytes of coded data from where the decoder started to the end.
    size_t CodedSize() const { return FSize > FStart ? FSize - FStart : 0; }
    // Position just after the bytes read so far.
    size_t Position() const { return FPos; }

    TStreamReader* reader = nullptr;
    TArithmeticDecoderStats genericRegionStats{2}, refinementRegionStats{2};

private:
    void ByteIn();
    uint8_t ByteAt(size_t I) {
        if (I < FSize) return FData[I];
        return 0xFF;
    }
    const uint8_t* FData = nullptr;
    size_t FSize = 0;
    size_t FPos = 0;
    size_t FStart = 0;
    size_t FPastEnd = 0;
    bool FRanOn = false;
    uint64_t FFillDecisions = 0;
    uint64_t FEarlierFillDecisions = 0;
    // The code register c in two 16-bit halves, which keep the carry out
    // of the low half cheap to test; the interval a; the bits left in the
    // low half before the next byte is taken.
    uint32_t FCHigh = 0, FCLow = 0, a = 0;
    int counter = 0;
};

// One line of a Huffman table: a value of val + rangeLen bits, or for the
// lower-range line (rangeLen -3) val - 32 bits; rangeLen -2 is the
// out-of-band line and -1 ends the table.
struct THuffmanTable {
    int64_t val = 0;
    int prefixLen = 0;
    int rangeLen = 0;
    // The canonical code, assigned when the table is built.
    uint32_t prefix = 0;
};
constexpr int HuffmanEndOfTable = -1;
constexpr int HuffmanOutOfBand = -2;
constexpr int HuffmanLowerRange = -3;

// A built table: its lines in code order, ending with the end-of-table
// line, and a binary tree over their codes for decoding.
class THuffmanTableArray {
public:
    THuffmanTableArray() = default;
    bool Empty() const { return FNodes.size() <= 1; }
    const std::vector<THuffmanTable>& Lines() const { return FLines; }
    // False for the out-of-band value, or for bits that are no code of the
    // table.
    bool decodeInt(TStreamReader& R, int64_t& Value) const {
        int32_t N = 0;
        for (int Depth = 0; Depth < 40; ++Depth) {
            const TNode& Node = FNodes[size_t(N)];
            if (Node.Line >= 0) {
                const THuffmanTable& L = FLines[size_t(Node.Line)];
                if (L.rangeLen == HuffmanOutOfBand) return false;
                if (L.rangeLen == HuffmanLowerRange) {
                    Value = L.val - int64_t(R.readBits(32));
                    return true;
                }
                Value = L.val + int64_t(R.readBits(L.rangeLen));
                return true;
            }
            const int32_t Next = FNodes[size_t(N)].Child[R.readBit()];
            if (Next < 0) return false;
            N = Next;
        }
        return false;
    }

private:
    friend class THuffmanDecoder;
    struct TNode {
        int32_t Child[2] = {-1, -1};
        int32_t Line = -1;
    };
    void Insert(uint32_t Code, int Len, int32_t Line);
    std::vector<THuffmanTable> FLines;
    std::vector<TNode> FNodes = std::vector<TNode>(1);
};

// Huffman decoding from the reader of the segment.
class THuffmanDecoder {
public:
    THuffmanDecoder() = default;
    explicit THuffmanDecoder(TStreamReader& Reader) : reader(&Reader) {}
    // The lines of Table[0 .. Length) with a code length, ordered by it
    // (equal lengths keep their order), given canonical codes.
    static THuffmanTableArray buildTable(const std::vector<THuffmanTable>& Table, size_t Length);
    TDecodeIntResult decodeInt(const THuffmanTableArray& Table) {
        TDecodeIntResult R;
        R.booleanResult = Table.decodeInt(*reader, R.intResult);
        return R;
    }
    int readBit() { return reader->readBit(); }
    uint32_t readBits(int N) { return reader->readBits(N); }
    void consumeRemainingBits() { reader->consumeRemainingBits(); }
    TStreamReader* reader = nullptr;
};

// The standard tables B.1 to B.15.
const THuffmanTableArray& StandardTable(int N);

// A code-table segment's lines; false when its data run out.
bool ReadCodeTable(TStreamReader& R, std::vector<THuffmanTable>& Lines);

}  // namespace jbig2

}  // namespace velmo
