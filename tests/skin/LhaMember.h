// A member of a level-0 LHA archive of method "-lh1-", whose bit stream is
// the one our skin coder writes: lhasa reads it, which gives the codec's
// tests and bench an independent decoder.
#pragma once

#include <cstdint>
#include <string>

namespace velmo {
namespace lhamember {

// CRC-16 of the original bytes (reflected polynomial 0xA001, from 0).
inline uint16_t Crc16(const std::string& Data) {
    uint16_t Crc = 0;
    for (unsigned char C : Data) {
        Crc ^= C;
        for (int I = 0; I < 8; ++I)
            Crc = (Crc & 1) ? uint16_t((Crc >> 1) ^ 0xA001) : uint16_t(Crc >> 1);
    }
    return Crc;
}

inline void Put16(std::string& Out, uint32_t V) {
    Out.push_back(char(V & 0xFF));
    Out.push_back(char((V >> 8) & 0xFF));
}

inline void Put32(std::string& Out, uint32_t V) {
    Put16(Out, V & 0xFFFF);
    Put16(Out, V >> 16);
}

// Header size, checksum of the header bytes after those two, method, packed
// and original sizes, DOS time, attribute, level, name, the CRC of Data;
// then Stream, the coded form of Data. A 0 byte after the last member ends
// an archive.
inline std::string LhaMember(const std::string& Name, const std::string& Data,
                             const std::string& Stream) {
    std::string H = "-lh1-";
    Put32(H, uint32_t(Stream.size()));
    Put32(H, uint32_t(Data.size()));
    Put16(H, 0x6000);  // 12:00:00
    Put16(H, 0x5A21);  // 2025-01-01
    H.push_back(char(0x20));
    H.push_back(char(0));
    H.push_back(char(Name.size()));
    H += Name;
    Put16(H, Crc16(Data));
    unsigned Sum = 0;
    for (unsigned char C : H) Sum += C;
    std::string Out;
    Out.push_back(char(H.size()));
    Out.push_back(char(Sum & 0xFF));
    return Out + H + Stream;
}

}  // namespace lhamember
}  // namespace velmo
