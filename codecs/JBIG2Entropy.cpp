#include "codecs/JBIG2Entropy.h"

#include <algorithm>

namespace velmo::jbig2 {

namespace {

struct TQe {
    uint16_t Qe;
    uint8_t NMPS, NLPS, Switch;
};

constexpr TQe QeTable[47] = {
    {0x5601, 1, 1, 1},   {0x3401, 2, 6, 0},   {0x1801, 3, 9, 0},   {0x0AC1, 4, 12, 0},
    {0x0521, 5, 29, 0},  {0x0221, 38, 33, 0}, {0x5601, 7, 6, 1},   {0x5401, 8, 14, 0},
    {0x4801, 9, 14, 0},  {0x3801, 10, 14, 0}, {0x3001, 11, 17, 0}, {0x2401, 12, 18, 0},
    {0x1C01, 13, 20, 0}, {0x1601, 29, 21, 0}, {0x5601, 15, 14, 1}, {0x5401, 16, 14, 0},
    {0x5101, 17, 15, 0}, {0x4801, 18, 16, 0}, {0x3801, 19, 17, 0}, {0x3401, 20, 18, 0},
    {0x3001, 21, 19, 0}, {0x2801, 22, 19, 0}, {0x2401, 23, 20, 0}, {0x2201, 24, 21, 0},
    {0x1C01, 25, 22, 0}, {0x1801, 26, 23, 0}, {0x1601, 27, 24, 0}, {0x1401, 28, 25, 0},
    {0x1201, 29, 26, 0}, {0x1101, 30, 27, 0}, {0x0AC1, 31, 28, 0}, {0x09C1, 32, 29, 0},
    {0x08A1, 33, 30, 0}, {0x0521, 34, 31, 0}, {0x0441, 35, 32, 0}, {0x02A1, 36, 33, 0},
    {0x0221, 37, 34, 0}, {0x0141, 38, 35, 0}, {0x0111, 39, 36, 0}, {0x0085, 40, 37, 0},
    {0x0049, 41, 38, 0}, {0x0025, 42, 39, 0}, {0x0015, 43, 40, 0}, {0x0009, 44, 41, 0},
    {0x0005, 45, 42, 0}, {0x0001, 45, 43, 0}, {0x5601, 46, 46, 0}};

}  // namespace

void TArithmeticDecoder::ByteIn() {
    // The byte last taken and the one after it.
    const uint8_t buffer0 = ByteAt(FPos), buffer1 = ByteAt(FPos + 1);
    if (buffer0 == 0xFF) {
        if (buffer1 > 0x8F) {
            // A marker (or the end of the data): ones from here on.
            FCLow += 0xFF00;
            counter = 8;
            ++FPastEnd;
        } else {
            ++FPos;
            FCLow += uint32_t(buffer1) << 9;
            counter = 7;
        }
    } else {
        ++FPos;
        if (FPos >= FSize) ++FPastEnd;
        FCLow += uint32_t(buffer1) << 8;
        counter = 8;
    }
    // The byte after the one now taken is looked at next.
    if (FPos + 1 >= FSize) FRanOn = true;
    if (FCLow > 0xFFFF) {
        FCHigh += FCLow >> 16;
        FCLow &= 0xFFFF;
    }
}

void TArithmeticDecoder::start(size_t Pos) {
    FPos = FStart = Pos;
    FPastEnd = 0;
    FRanOn = Pos + 1 >= FSize;
    FEarlierFillDecisions += FFillDecisions;
    FFillDecisions = 0;
    FCHigh = ByteAt(FPos);
    FCLow = 0;
    ByteIn();
    FCHigh = ((FCHigh << 7) & 0xFFFF) | ((FCLow >> 9) & 0x7F);
    FCLow = (FCLow << 7) & 0xFFFF;
    counter -= 7;
    a = 0x8000;
}

int TArithmeticDecoder::decodeBit(uint8_t& Cx) {
    FFillDecisions += FPastEnd != 0;
    int Index = Cx >> 1;
    int MPS = Cx & 1;
    const TQe& Q = QeTable[Index];
    a -= Q.Qe;
    int D;
    if (FCHigh < Q.Qe) {
        if (a < Q.Qe) {
            a = Q.Qe;
            D = MPS;
            Index = Q.NMPS;
        } else {
            a = Q.Qe;
            D = 1 ^ MPS;
            if (Q.Switch) MPS = D;
            Index = Q.NLPS;
        }
    } else {
        FCHigh -= Q.Qe;
        if (a & 0x8000) return MPS;
        if (a < Q.Qe) {
            D = 1 ^ MPS;
            if (Q.Switch) MPS = D;
            Index = Q.NLPS;
        } else {
            D = MPS;
            Index = Q.NMPS;
        }
    }
    do {
        if (counter == 0) ByteIn();
        a <<= 1;
        FCHigh = ((FCHigh << 1) & 0xFFFF) | ((FCLow >> 15) & 1);
        FCLow = (FCLow << 1) & 0xFFFF;
        --counter;
    } while ((a & 0x8000) == 0);
    Cx = uint8_t(Index << 1 | MPS);
    return D;
}

bool TArithmeticDecoder::decodeInt(TArithmeticDecoderStats& Stats, int32_t& Value) {
    uint32_t previous = 1;
    auto Bit = [&]() {
        const int B = decodeBit(Stats[previous & 511]);
        previous = previous < 256 ? (previous << 1 | uint32_t(B))
                                  : (((previous << 1 | uint32_t(B)) & 511) | 256);
        return B;
    };
    const int S = Bit();
    int Bits;
    uint32_t Offset;
    if (!Bit()) {
        Bits = 2, Offset = 0;
    } else if (!Bit()) {
        Bits = 4, Offset = 4;
    } else if (!Bit()) {
        Bits = 6, Offset = 20;
    } else if (!Bit()) {
        Bits = 8, Offset = 84;
    } else if (!Bit()) {
        Bits = 12, Offset = 340;
    } else {
        Bits = 32, Offset = 4436;
    }
    uint32_t V = 0;
    for (int I = 0; I < Bits; ++I) V = V << 1 | uint32_t(Bit());
    V += Offset;
    if (S && V == 0) return false;
    // Values beyond 32 bits wrap; they are nonsense either way.
    Value = S ? int32_t(0u - V) : int32_t(V);
    return true;
}

uint32_t TArithmeticDecoder::decodeIAID(TArithmeticDecoderStats& Stats, int CodeLen) {
    uint32_t previous = 1;
    for (int I = 0; I < CodeLen; ++I)
        previous = previous << 1 | uint32_t(decodeBit(Stats[previous]));
    return previous - (uint32_t(1) << CodeLen);
}

THuffmanTableArray THuffmanDecoder::buildTable(const std::vector<THuffmanTable>& Table,
                                               size_t Length) {
    THuffmanTableArray T;
    Length = std::min(Length, Table.size());
    for (size_t I = 0; I < Length; ++I)
        if (Table[I].prefixLen > 0) T.FLines.push_back(Table[I]);
    std::stable_sort(
        T.FLines.begin(), T.FLines.end(),
        [](const THuffmanTable& A, const THuffmanTable& B) { return A.prefixLen < B.prefixLen; });
    // Canonical codes: each line's code is the previous one plus one,
    // widened by the growth in length. Codes of more than 32 bits are never
    // matched.
    uint32_t Prefix = 0;
    for (size_t I = 0; I < T.FLines.size(); ++I) {
        THuffmanTable& L = T.FLines[I];
        if (I > 0) {
            const int Grow = L.prefixLen - T.FLines[I - 1].prefixLen;
            Prefix = Grow >= 32 ? 0 : (Prefix + 1) << Grow;
        }
        L.prefix = Prefix;
        T.Insert(Prefix, L.prefixLen, int32_t(I));
    }
    T.FLines.push_back({0, 0, HuffmanEndOfTable, 0});
    return T;
}

void THuffmanTableArray::Insert(uint32_t Code, int Len, int32_t Line) {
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
    if (FNodes[size_t(N)].Child[0] < 0 && FNodes[size_t(N)].Child[1] < 0)
        FNodes[size_t(N)].Line = Line;
}

const THuffmanTableArray& StandardTable(int N) {
    static const std::vector<THuffmanTable> Lines[15] = {
        {{0, 1, 4}, {16, 2, 8}, {272, 3, 16}, {65808, 3, 32}},
        {{0, 1, 0},
         {1, 2, 0},
         {2, 3, 0},
         {3, 4, 3},
         {11, 5, 6},
         {75, 6, 32},
         {0, 6, HuffmanOutOfBand}},
        {{-256, 8, 8},
         {0, 1, 0},
         {1, 2, 0},
         {2, 3, 0},
         {3, 4, 3},
         {11, 5, 6},
         {-257, 8, HuffmanLowerRange},
         {75, 7, 32},
         {0, 6, HuffmanOutOfBand}},
        {{1, 1, 0}, {2, 2, 0}, {3, 3, 0}, {4, 4, 3}, {12, 5, 6}, {76, 5, 32}},
        {{-255, 7, 8},
         {1, 1, 0},
         {2, 2, 0},
         {3, 3, 0},
         {4, 4, 3},
         {12, 5, 6},
         {-256, 7, HuffmanLowerRange},
         {76, 6, 32}},
        {{-2048, 5, 10},
         {-1024, 4, 9},
         {-512, 4, 8},
         {-256, 4, 7},
         {-128, 5, 6},
         {-64, 5, 5},
         {-32, 4, 5},
         {0, 2, 7},
         {128, 3, 7},
         {256, 3, 8},
         {512, 4, 9},
         {1024, 4, 10},
         {-2049, 6, HuffmanLowerRange},
         {2048, 6, 32}},
        {{-1024, 4, 9},
         {-512, 3, 8},
         {-256, 4, 7},
         {-128, 5, 6},
         {-64, 5, 5},
         {-32, 4, 5},
         {0, 4, 5},
         {32, 5, 5},
         {64, 5, 6},
         {128, 4, 7},
         {256, 3, 8},
         {512, 3, 9},
         {1024, 3, 10},
         {-1025, 5, HuffmanLowerRange},
         {2048, 5, 32}},
        {{-15, 8, 3},
         {-7, 9, 1},
         {-5, 8, 1},
         {-3, 9, 0},
         {-2, 7, 0},
         {-1, 4, 0},
         {0, 2, 1},
         {2, 5, 0},
         {3, 6, 0},
         {4, 3, 4},
         {20, 6, 1},
         {22, 4, 4},
         {38, 4, 5},
         {70, 5, 6},
         {134, 5, 7},
         {262, 6, 7},
         {390, 7, 8},
         {646, 6, 10},
         {-16, 9, HuffmanLowerRange},
         {1670, 9, 32},
         {0, 2, HuffmanOutOfBand}},
        {{-31, 8, 4},   {-15, 9, 2},
         {-11, 8, 2},   {-7, 9, 1},
         {-5, 7, 1},    {-3, 4, 1},
         {-1, 3, 1},    {1, 3, 1},
         {3, 5, 1},     {5, 6, 1},
         {7, 3, 5},     {39, 6, 2},
         {43, 4, 5},    {75, 4, 6},
         {139, 5, 7},   {267, 5, 8},
         {523, 6, 8},   {779, 7, 9},
         {1291, 6, 11}, {-32, 9, HuffmanLowerRange},
         {3339, 9, 32}, {0, 2, HuffmanOutOfBand}},
        {{-21, 7, 4},
         {-5, 8, 0},
         {-4, 7, 0},
         {-3, 5, 0},
         {-2, 2, 2},
         {2, 5, 0},
         {3, 6, 0},
         {4, 7, 0},
         {5, 8, 0},
         {6, 2, 6},
         {70, 5, 5},
         {102, 6, 5},
         {134, 6, 6},
         {198, 6, 7},
         {326, 6, 8},
         {582, 6, 9},
         {1094, 6, 10},
         {2118, 7, 11},
         {-22, 8, HuffmanLowerRange},
         {4166, 8, 32},
         {0, 2, HuffmanOutOfBand}},
        {{1, 1, 0},
         {2, 2, 1},
         {4, 4, 0},
         {5, 4, 1},
         {7, 5, 1},
         {9, 5, 2},
         {13, 6, 2},
         {17, 7, 2},
         {21, 7, 3},
         {29, 7, 4},
         {45, 7, 5},
         {77, 7, 6},
         {141, 7, 32}},
        {{1, 1, 0},
         {2, 2, 0},
         {3, 3, 1},
         {5, 5, 0},
         {6, 5, 1},
         {8, 6, 1},
         {10, 7, 0},
         {11, 7, 1},
         {13, 7, 2},
         {17, 7, 3},
         {25, 7, 4},
         {41, 8, 5},
         {73, 8, 32}},
        {{1, 1, 0},
         {2, 3, 0},
         {3, 4, 0},
         {4, 5, 0},
         {5, 4, 1},
         {7, 3, 3},
         {15, 6, 1},
         {17, 6, 2},
         {21, 6, 3},
         {29, 6, 4},
         {45, 6, 5},
         {77, 7, 6},
         {141, 7, 32}},
        {{-2, 3, 0}, {-1, 3, 0}, {0, 1, 0}, {1, 3, 0}, {2, 3, 0}},
        {{-24, 7, 4},
         {-8, 6, 2},
         {-4, 5, 1},
         {-2, 4, 0},
         {-1, 3, 0},
         {0, 1, 0},
         {1, 3, 0},
         {2, 4, 0},
         {3, 5, 1},
         {5, 6, 2},
         {9, 7, 4},
         {-25, 7, HuffmanLowerRange},
         {25, 7, 32}},
    };
    static const std::vector<THuffmanTableArray> Tables = [] {
        std::vector<THuffmanTableArray> T;
        for (const auto& L : Lines) T.push_back(THuffmanDecoder::buildTable(L, L.size()));
        return T;
    }();
    return Tables[size_t(N - 1)];
}

// A code-table segment's lines.
bool ReadCodeTable(TStreamReader& R, std::vector<THuffmanTable>& Lines) {
    const uint8_t Flags = R.readByte();
    const bool HasOOB = Flags & 1;
    const int PS = ((Flags >> 1) & 7) + 1;
    const int RS = ((Flags >> 4) & 7) + 1;
    const int64_t Low = int32_t(R.readUInt32());
    const int64_t High = int32_t(R.readUInt32());
    if (R.bufferOverrun() || High < Low) return false;
    int64_t Cur = Low;
    while (Cur < High) {
        const int PL = int(R.readBits(PS));
        const int RL = int(R.readBits(RS));
        if (R.isExhausted() || Lines.size() > 65536 || RL > 32) return false;
        Lines.push_back({Cur, PL, RL});
        Cur += int64_t(1) << RL;
    }
    Lines.push_back({Low - 1, int(R.readBits(PS)), HuffmanLowerRange});
    Lines.push_back({High, int(R.readBits(PS)), 32});
    if (HasOOB) Lines.push_back({0, int(R.readBits(PS)), HuffmanOutOfBand});
    return !R.isExhausted();
}

}  // namespace velmo::jbig2
