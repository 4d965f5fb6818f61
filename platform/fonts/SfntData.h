// Fields and tables of sfnt font data (TrueType, OpenType and their
// collections), read within the bytes given: font files come from anywhere.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::platform::sfnt {

// Big-endian fields; a field that does not lie wholly inside Data reads 0.
inline uint16_t U16(std::string_view Data, uint64_t At) {
    return At + 2 > Data.size() ? 0 : uint16_t(uint8_t(Data[At]) << 8 | uint8_t(Data[At + 1]));
}
inline int16_t S16(std::string_view Data, uint64_t At) { return int16_t(U16(Data, At)); }
inline uint32_t U32(std::string_view Data, uint64_t At) {
    return At + 4 > Data.size() ? 0 : uint32_t(U16(Data, At)) << 16 | U16(Data, At + 2);
}

// The version tags of one face's table directory: TrueType outlines (1.0 or
// "true") or CFF ("OTTO").
inline bool IsSfnt(uint32_t Magic) {
    return Magic == 0x00010000 || Magic == 0x74727565 /* true */ || Magic == 0x4F54544F /* OTTO */;
}

// The table Tag of the face whose table directory starts at Face (table
// offsets count from the start of File, also in collections); empty when
// the face has none or the table does not lie wholly inside File.
inline std::string_view FaceTable(std::string_view File, uint64_t Face, const char (&Tag)[5]) {
    if (Face + 12 > File.size()) return {};
    const uint32_t Count = U16(File, Face + 4);
    for (uint32_t I = 0; I < Count; ++I) {
        const uint64_t Entry = Face + 12 + uint64_t(I) * 16;
        if (Entry + 16 > File.size()) return {};
        if (File.compare(size_t(Entry), 4, Tag) != 0) continue;
        const uint64_t Offset = U32(File, Entry + 8), Length = U32(File, Entry + 12);
        if (Offset + Length > File.size()) return {};
        return File.substr(size_t(Offset), size_t(Length));
    }
    return {};
}

// The face whose table directory starts at Face as a font file of its own:
// its tables copied behind a new table directory whose offsets count from
// the copy's start, sorted by tag, each padded to four bytes. A font file of
// one face embeds the face alone, not the whole collection around it.
// Entries that do not lie wholly inside File, and a tag given twice, are
// left out; empty when nothing is left or the tables would come to more
// bytes than File holds (a hostile directory naming one table many times).
inline std::string StandaloneFace(std::string_view File, uint64_t Face) {
    if (Face + 12 > File.size()) return {};
    struct TEntry {
        std::string_view Tag;
        uint32_t Sum;
        std::string_view Data;
    };
    std::vector<TEntry> Tables;
    const uint32_t Count = U16(File, Face + 4);
    uint64_t Total = 0;
    for (uint32_t I = 0; I < Count; ++I) {
        const uint64_t Entry = Face + 12 + uint64_t(I) * 16;
        if (Entry + 16 > File.size()) break;
        const uint64_t Offset = U32(File, Entry + 8), Length = U32(File, Entry + 12);
        if (Offset + Length > File.size()) continue;
        Tables.push_back({File.substr(size_t(Entry), 4), U32(File, Entry + 4),
                          File.substr(size_t(Offset), size_t(Length))});
        Total += (Length + 3) & ~uint64_t(3);
        if (Total > File.size()) return {};
    }
    std::stable_sort(Tables.begin(), Tables.end(),
                     [](const TEntry& A, const TEntry& B) { return A.Tag < B.Tag; });
    Tables.erase(std::unique(Tables.begin(), Tables.end(),
                             [](const TEntry& A, const TEntry& B) { return A.Tag == B.Tag; }),
                 Tables.end());
    if (Tables.empty()) return {};
    auto Put16 = [](std::string& Out, uint32_t V) {
        Out += char(V >> 8 & 0xFF);
        Out += char(V & 0xFF);
    };
    auto Put32 = [&Put16](std::string& Out, uint32_t V) {
        Put16(Out, V >> 16);
        Put16(Out, V & 0xFFFF);
    };
    const uint32_t N = uint32_t(Tables.size());
    uint32_t Selector = 0;
    while ((2u << Selector) <= N) ++Selector;
    const uint32_t Range = 16u << Selector;
    std::string Out;
    Out.reserve(size_t(12 + 16 * uint64_t(N) + Total));
    Out.append(File.substr(size_t(Face), 4));
    Put16(Out, N);
    Put16(Out, Range);
    Put16(Out, Selector);
    Put16(Out, N * 16 - Range);
    uint64_t At = 12 + 16 * uint64_t(N);
    for (const TEntry& T : Tables) {
        Out.append(T.Tag);
        Put32(Out, T.Sum);
        Put32(Out, uint32_t(At));
        Put32(Out, uint32_t(T.Data.size()));
        At += (T.Data.size() + 3) & ~size_t(3);
    }
    for (const TEntry& T : Tables) {
        Out.append(T.Data);
        Out.append((4 - T.Data.size() % 4) % 4, '\0');
    }
    return Out;
}

}  // namespace velmo::platform::sfnt
