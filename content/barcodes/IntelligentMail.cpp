#include "content/barcodes/IntelligentMail.h"

#include <array>

namespace velmo {

namespace {

// The 13-bit characters with exactly N bits set, in the order the codewords
// index them: walking the values upward, a value and its bit reversal go in
// as a pair from the bottom; a value that is its own reversal goes in from
// the top down.
template <size_t Size>
std::array<uint16_t, Size> BuildCharacterTable(int N) {
    std::array<uint16_t, Size> T{};
    size_t Low = 0, High = Size - 1;
    for (uint32_t V = 0; V < 8192; ++V) {
        if (__builtin_popcount(V) != N) continue;
        uint32_t R = 0;
        for (int b = 0; b < 13; ++b)
            if (V & (1u << b)) R |= 1u << (12 - b);
        if (R < V) continue;
        if (R == V) {
            T[High--] = uint16_t(V);
        } else {
            T[Low++] = uint16_t(V);
            T[Low++] = uint16_t(R);
        }
    }
    return T;
}

constexpr size_t Table5of13Size = 1287;
constexpr size_t Table2of13Size = 78;

const std::array<uint16_t, Table5of13Size>& Table5of13() {
    static const auto T = BuildCharacterTable<Table5of13Size>(5);
    return T;
}
const std::array<uint16_t, Table2of13Size>& Table2of13() {
    static const auto T = BuildCharacterTable<Table2of13Size>(2);
    return T;
}

// For each bar from the left: the character (A-J) and bit of its descender,
// then those of its ascender.
struct TMailBarBits {
    char DescChar;
    uint8_t DescBit;
    char AscChar;
    uint8_t AscBit;
};

constexpr TMailBarBits MailBarMap[65] = {
    {'H', 2, 'E', 3},  {'B', 10, 'A', 0},  {'J', 12, 'C', 8}, {'F', 5, 'G', 11}, {'I', 9, 'D', 1},
    {'A', 1, 'F', 12}, {'C', 5, 'B', 8},   {'E', 4, 'J', 11}, {'G', 3, 'I', 10}, {'D', 9, 'H', 6},
    {'F', 11, 'B', 4}, {'I', 5, 'C', 12},  {'J', 10, 'A', 2}, {'H', 1, 'G', 7},  {'D', 6, 'E', 9},
    {'A', 3, 'I', 6},  {'G', 4, 'C', 7},   {'B', 1, 'J', 9},  {'H', 10, 'F', 2}, {'E', 0, 'D', 8},
    {'G', 2, 'A', 4},  {'I', 11, 'B', 0},  {'J', 8, 'D', 12}, {'C', 6, 'H', 7},  {'F', 1, 'E', 10},
    {'B', 12, 'G', 9}, {'H', 3, 'I', 0},   {'F', 8, 'J', 7},  {'E', 6, 'C', 10}, {'D', 4, 'A', 5},
    {'I', 4, 'F', 7},  {'H', 11, 'B', 9},  {'G', 0, 'J', 6},  {'A', 6, 'E', 8},  {'C', 1, 'D', 2},
    {'F', 9, 'I', 12}, {'E', 11, 'G', 1},  {'J', 5, 'H', 4},  {'D', 3, 'B', 2},  {'A', 7, 'C', 0},
    {'B', 3, 'E', 1},  {'G', 10, 'D', 5},  {'I', 7, 'J', 4},  {'C', 11, 'F', 6}, {'A', 8, 'H', 12},
    {'E', 2, 'I', 1},  {'F', 10, 'D', 0},  {'J', 3, 'A', 9},  {'G', 5, 'C', 4},  {'H', 8, 'B', 7},
    {'F', 0, 'E', 5},  {'C', 3, 'A', 10},  {'G', 12, 'J', 2}, {'D', 11, 'B', 6}, {'I', 8, 'H', 9},
    {'F', 4, 'A', 11}, {'B', 5, 'C', 2},   {'J', 1, 'E', 12}, {'I', 3, 'G', 6},  {'H', 0, 'D', 7},
    {'E', 7, 'H', 5},  {'A', 12, 'B', 11}, {'C', 9, 'J', 0},  {'G', 8, 'F', 3},  {'D', 10, 'I', 2},
};

// The 11-bit frame check sequence over the value's 13 bytes, most
// significant first; the first byte counts with its low 6 bits only.
uint32_t MailFrameCheck(TIntelligentMailValue Value) {
    uint8_t Bytes[13];
    for (int i = 12; i >= 0; --i) {
        Bytes[i] = uint8_t(Value & 0xFF);
        Value >>= 8;
    }
    constexpr uint32_t Generator = 0xF35;
    uint32_t Fcs = 0x7FF;
    auto Feed = [&](uint32_t Data, int Bits) {
        for (int b = 0; b < Bits; ++b) {
            Fcs = ((Fcs ^ Data) & 0x400) ? (Fcs << 1) ^ Generator : Fcs << 1;
            Fcs &= 0x7FF;
            Data <<= 1;
        }
    };
    Feed(uint32_t(Bytes[0]) << 5, 6);
    for (int i = 1; i < 13; ++i) Feed(uint32_t(Bytes[i]) << 3, 8);
    return Fcs;
}

bool IsMailDigit(char16_t C) { return C >= u'0' && C <= u'9'; }

}  // namespace

bool IntelligentMailBinaryValue(std::u16string_view Source, TIntelligentMailValue& Value) {
    Value = 0;
    const size_t Len = Source.size();
    if (Len != 20 && Len != 25 && Len != 29 && Len != 31) return false;
    for (char16_t C : Source)
        if (!IsMailDigit(C)) return false;
    if (Source[1] > u'4') return false;

    uint64_t Routing = 0;
    for (size_t i = 20; i < Len; ++i) Routing = Routing * 10 + uint64_t(Source[i] - u'0');
    switch (Len) {
        case 25:
            Routing += 1;
            break;
        case 29:
            Routing += 100001;
            break;
        case 31:
            Routing += 1000100001;
            break;
        default:
            break;
    }
    // At most about 5.05e30, inside the 13 bytes the check sequence reads.
    TIntelligentMailValue V = Routing;
    V = V * 10 + uint32_t(Source[0] - u'0');
    V = V * 5 + uint32_t(Source[1] - u'0');
    for (size_t i = 2; i < 20; ++i) V = V * 10 + uint32_t(Source[i] - u'0');
    Value = V;
    return true;
}

TOneCodeBars::TOneCodeBars(std::u16string_view Source) {
    TIntelligentMailValue V;
    if (!IntelligentMailBinaryValue(Source, V)) return;
    const uint32_t Fcs = MailFrameCheck(V);

    // Codewords A (0) to J (9): J by 636, I down to B by 1365, A the rest.
    uint32_t Codewords[10];
    Codewords[9] = uint32_t(V % 636);
    V /= 636;
    for (int i = 8; i >= 1; --i) {
        Codewords[i] = uint32_t(V % 1365);
        V /= 1365;
    }
    Codewords[0] = uint32_t(V);  // below 659 for every accepted input
    Codewords[9] *= 2;
    if (Fcs & 0x400) Codewords[0] += 659;

    uint32_t Characters[10];
    for (int i = 0; i < 10; ++i) {
        const uint32_t C = Codewords[i];
        Characters[i] = C < Table5of13Size ? Table5of13()[C] : Table2of13()[C - Table5of13Size];
        if (Fcs & (1u << i)) Characters[i] = ~Characters[i] & 0x1FFF;
    }

    FEncoded.resize(65);
    for (size_t i = 0; i < 65; ++i) {
        const TMailBarBits& M = MailBarMap[i];
        const bool Desc = (Characters[M.DescChar - 'A'] >> M.DescBit) & 1;
        const bool Asc = (Characters[M.AscChar - 'A'] >> M.AscBit) & 1;
        FEncoded[i] = Desc ? (Asc ? u'F' : u'D') : (Asc ? u'A' : u'T');
    }
}

TIntelligentMailBarExtent IntelligentMailBarExtent(char16_t Letter, double Base,
                                                   double FullBarHeight, double TrackerHeight) {
    const double E = (FullBarHeight - TrackerHeight) / 2;
    switch (Letter) {
        case u'F':
            return {Base, FullBarHeight};
        case u'A':
            return {Base + E, TrackerHeight + E};
        case u'D':
            return {Base, TrackerHeight + E};
        default:
            return {Base + E, TrackerHeight};
    }
}

}  // namespace velmo
