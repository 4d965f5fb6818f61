// The cmap table of a parsed TrueType program as raw bytes: which subtables
// its header lists and whether a subtable keeps the format rules. The tests
// that compare cmap readings use it to tell a fault of ours from a subtable
// that different readers read differently.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "fonts/TrueTypeParser.h"

namespace velmo::test {

inline uint32_t CmapU16(std::string_view D, size_t At) {
    return At + 2 <= D.size() ? uint32_t(uint8_t(D[At]) << 8 | uint8_t(D[At + 1])) : 0;
}

// The bytes of the cmap table, empty when the font has none or it lies
// outside the data.
inline std::string_view CmapBytes(const TPDFTrueTypeParser& P) {
    const int32_t T = P.FindTable("cmap");
    if (T < 0 || !P.Data()) return {};
    const auto& E = P.TableDirectory()[size_t(T)];
    const std::string_view D = *P.Data();
    if (E.offset >= D.size()) return {};
    return D.substr(E.offset, std::min<size_t>(E.length, D.size() - E.offset));
}

// True when the cmap table's header lists a subtable of these IDs.
inline bool ListsSubtable(const TPDFTrueTypeParser& P, uint32_t Platform, uint32_t Encoding) {
    const std::string_view T = CmapBytes(P);
    const uint32_t Count = CmapU16(T, 2);
    for (uint32_t K = 0; K < Count && 4 + 8 * size_t(K) + 4 <= T.size(); ++K)
        if (CmapU16(T, 4 + 8 * K) == Platform && CmapU16(T, 6 + 8 * K) == Encoding) return true;
    return false;
}

// Why a subtable breaks the cmap rules, empty when it keeps them: such a
// subtable is read differently by different readers.
inline std::string MalformedReason(const TPDFTrueTypeParser& P, const TPDFTTEncodingRecord& R) {
    const std::string_view T = CmapBytes(P);
    if (R.offset + 4 > T.size()) return "subtable outside the cmap table";
    const uint32_t Format = CmapU16(T, R.offset);
    if (Format == 0 || Format == 4 || Format == 6) {
        const uint32_t Length = CmapU16(T, R.offset + 2);
        if (R.offset + Length > T.size()) return "subtable longer than the cmap table";
    }
    if (Format != 4) return {};
    const size_t Base = R.offset;
    const uint32_t SegX2 = CmapU16(T, Base + 6);
    if (SegX2 % 2) return "odd segCountX2";
    const uint32_t SegCount = SegX2 / 2;
    const size_t Length = CmapU16(T, Base + 2);
    const size_t ArrayEnd = Base + 16 + 8 * size_t(SegCount);
    if (ArrayEnd > Base + Length || ArrayEnd > T.size()) return "segment arrays past the subtable";
    uint32_t Previous = 0;
    for (uint32_t S = 0; S < SegCount; ++S) {
        const uint32_t End = CmapU16(T, Base + 14 + 2 * S);
        const uint32_t Start = CmapU16(T, Base + 16 + 2 * SegCount + 2 * S);
        if (Start > End) return "segment start after its end";
        if (S > 0 && Start <= Previous) return "segments not ascending or overlapping";
        Previous = End;
        const size_t RangeAt = Base + 16 + 6 * size_t(SegCount) + 2 * S;
        const uint32_t RangeOffset = CmapU16(T, RangeAt);
        if (RangeOffset != 0 && End != 0xFFFF) {
            if (RangeOffset % 2) return "odd idRangeOffset";
            const size_t Last = RangeAt + RangeOffset + 2 * size_t(End - Start) + 2;
            if (Last > Base + Length || Last > T.size()) return "idRangeOffset past the subtable";
        }
    }
    if (SegCount == 0 || CmapU16(T, Base + 14 + 2 * (SegCount - 1)) != 0xFFFF)
        return "last segment does not end at FFFF";
    return {};
}

}  // namespace velmo::test
