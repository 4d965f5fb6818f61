// Fields and tables of sfnt font data (TrueType, OpenType and their
// collections), read within the bytes given: font files come from anywhere.
#pragma once

#include <cstdint>
#include <string_view>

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

}  // namespace velmo::platform::sfnt
