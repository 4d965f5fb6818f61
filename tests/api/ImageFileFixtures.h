// Small BMP, TIFF and GIF files made in the tests, byte by byte.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vpltest {

inline void PutLE(std::string& S, uint32_t V, int Bytes) {
    for (int I = 0; I < Bytes; ++I) S.push_back(char((V >> (8 * I)) & 0xFF));
}

// Rows padded to four bytes each.
inline std::string PadRows(const std::vector<std::string>& Rows) {
    std::string S;
    for (std::string R : Rows) {
        while (R.size() % 4) R.push_back('\0');
        S += R;
    }
    return S;
}

// A BMP file: Height negative for rows stored top first; Pal as 0xRRGGBB;
// Pixels the rows as stored. Core: the 12-byte header.
inline std::string BmpFile(int32_t W, int32_t H, uint16_t Bits, const std::vector<uint32_t>& Pal,
                           const std::string& Pixels, uint32_t PPM = 0, bool Core = false) {
    const uint32_t HeaderSize = Core ? 12 : 40;
    const uint32_t PalBytes = uint32_t(Pal.size()) * (Core ? 3 : 4);
    const uint32_t Offset = 14 + HeaderSize + PalBytes;
    std::string S = "BM";
    PutLE(S, Offset + uint32_t(Pixels.size()), 4);
    PutLE(S, 0, 4);
    PutLE(S, Offset, 4);
    PutLE(S, HeaderSize, 4);
    if (Core) {
        PutLE(S, uint32_t(W), 2);
        PutLE(S, uint32_t(H), 2);
        PutLE(S, 1, 2);
        PutLE(S, Bits, 2);
    } else {
        PutLE(S, uint32_t(W), 4);
        PutLE(S, uint32_t(H), 4);
        PutLE(S, 1, 2);
        PutLE(S, Bits, 2);
        PutLE(S, 0, 4);
        PutLE(S, uint32_t(Pixels.size()), 4);
        PutLE(S, PPM, 4);
        PutLE(S, PPM, 4);
        PutLE(S, uint32_t(Pal.size()), 4);
        PutLE(S, 0, 4);
    }
    for (uint32_t C : Pal) {
        S.push_back(char(C & 0xFF));
        S.push_back(char((C >> 8) & 0xFF));
        S.push_back(char((C >> 16) & 0xFF));
        if (!Core) S.push_back('\0');
    }
    return S + Pixels;
}

struct TTiffEntry {
    uint16_t Tag;
    uint16_t Type;  // 3 SHORT, 4 LONG, 5 RATIONAL (values in pairs), 7 UNDEFINED (bytes)
    std::vector<uint32_t> V;
};

struct TTiffPageSpec {
    std::vector<TTiffEntry> Tags;
    std::vector<std::string> Strips;
    bool Tiles = false;
};

// A TIFF file of the pages given; their strip offsets and counts are
// added. Loop: the last directory points back to the first.
inline std::string TiffFile(const std::vector<TTiffPageSpec>& Pages, bool BigEndian = false,
                            bool Loop = false) {
    std::string S = BigEndian ? "MM" : "II";
    auto Put = [&](std::string& Out, uint32_t V, int Bytes) {
        if (!BigEndian) return PutLE(Out, V, Bytes);
        for (int I = Bytes - 1; I >= 0; --I) Out.push_back(char((V >> (8 * I)) & 0xFF));
    };
    auto Patch = [&](size_t At, uint32_t V) {
        std::string T;
        Put(T, V, 4);
        S.replace(At, 4, T);
    };
    Put(S, 42, 2);
    Put(S, 0, 4);
    size_t PointerAt = 4;
    uint32_t First = 0;
    for (const TTiffPageSpec& P : Pages) {
        std::vector<uint32_t> Offsets, Counts;
        for (const std::string& Strip : P.Strips) {
            Offsets.push_back(uint32_t(S.size()));
            Counts.push_back(uint32_t(Strip.size()));
            S += Strip;
        }
        std::map<uint16_t, TTiffEntry> Tags;
        for (const TTiffEntry& E : P.Tags) Tags[E.Tag] = E;
        Tags[P.Tiles ? 324 : 273] = {uint16_t(P.Tiles ? 324 : 273), 4, Offsets};
        Tags[P.Tiles ? 325 : 279] = {uint16_t(P.Tiles ? 325 : 279), 4, Counts};
        // Values that do not fit an entry go before the directory.
        std::map<uint16_t, uint32_t> At;
        auto Size = [](const TTiffEntry& E) {
            const size_t Unit = E.Type == 3 ? 2 : E.Type == 7 ? 1 : 4;
            return Unit * E.V.size();
        };
        for (auto& [Tag, E] : Tags) {
            if (Size(E) <= 4) continue;
            while (S.size() % 2) S.push_back('\0');
            At[Tag] = uint32_t(S.size());
            for (uint32_t V : E.V) Put(S, V, E.Type == 3 ? 2 : E.Type == 7 ? 1 : 4);
        }
        while (S.size() % 2) S.push_back('\0');
        const uint32_t IFD = uint32_t(S.size());
        if (!First) First = IFD;
        Patch(PointerAt, IFD);
        Put(S, uint32_t(Tags.size()), 2);
        for (auto& [Tag, E] : Tags) {
            Put(S, Tag, 2);
            Put(S, E.Type, 2);
            Put(S, uint32_t(E.Type == 5 ? E.V.size() / 2 : E.V.size()), 4);
            if (Size(E) > 4) {
                Put(S, At[Tag], 4);
            } else {
                std::string V;
                for (uint32_t X : E.V) Put(V, X, E.Type == 3 ? 2 : E.Type == 7 ? 1 : 4);
                V.resize(4, '\0');
                S += V;
            }
        }
        PointerAt = S.size();
        Put(S, 0, 4);
    }
    if (Loop && First) Patch(PointerAt, First);
    return S;
}

// The usual tags of a page: size, bits, compression, photometric,
// samples, rows per strip (0: left out).
inline std::vector<TTiffEntry> TiffTags(uint32_t W, uint32_t H, uint32_t Bits, uint32_t Compression,
                                        uint32_t Photometric, uint32_t Samples = 1,
                                        uint32_t RowsPerStrip = 0) {
    std::vector<TTiffEntry> T = {{256, 4, {W}},           {257, 4, {H}},
                                 {258, 3, std::vector<uint32_t>(Samples, Bits)},
                                 {259, 3, {Compression}}, {262, 3, {Photometric}},
                                 {277, 3, {Samples}}};
    if (RowsPerStrip) T.push_back({278, 4, {RowsPerStrip}});
    return T;
}

// A GIF of one red pixel (the palette's second entry black).
inline std::string OneRedPixelGif() {
    return std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\x00\x00\x00\x00\x00"
                       ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                       35);
}

}  // namespace vpltest
