// A small writer of printer font metrics (PFM) files for tests: the fixed
// header, the extent table, the face name and the extended metrics, laid out
// with their offsets as a PostScript printer driver's files have them. The
// metrics come from plain data or from an AFM file. Also the field offsets,
// so that a test can spoil a file it wrote.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/FontConst.h"

namespace velmo::test {

// Offsets of the fields a reader looks at.
namespace pfm {
inline constexpr size_t kVersion = 0, kSize = 2, kType = 66, kPoints = 68, kItalic = 80,
                        kCharSet = 85, kPitchAndFamily = 90, kAvgWidth = 91, kMaxWidth = 93,
                        kFirstChar = 95, kLastChar = 96, kFace = 105, kExtMetrics = 119,
                        kExtentTable = 123, kHeaderSize = 147;
// Offsets inside the extended metrics.
inline constexpr size_t kEtmCapHeight = 14, kEtmLowerCaseAscent = 18, kEtmLowerCaseDescent = 20,
                        kEtmSlant = 22, kEtmSize = 52;
// Font families of the pitch-and-family byte.
inline constexpr uint8_t kRoman = 0x10, kSwiss = 0x20, kModern = 0x30, kScript = 0x40,
                         kDecorative = 0x50;
inline constexpr uint8_t kAnsiCharSet = 0, kSymbolCharSet = 2;
}  // namespace pfm

struct TPfmMetrics {
    std::string FaceName;
    uint16_t Version = 0x0100;
    uint16_t Type = 0x0081;
    uint16_t Points = 10;
    uint16_t Ascent = 0, InternalLeading = 0, ExternalLeading = 0;
    uint8_t Italic = 0;
    uint16_t Weight = 400;
    uint8_t CharSet = pfm::kAnsiCharSet;
    uint8_t PitchAndFamily = pfm::kSwiss | 1;  // low bit: variable pitch
    uint16_t AvgWidth = 0, MaxWidth = 0;
    uint8_t FirstChar = 32, LastChar = 255;
    int16_t CapHeight = 0, XHeight = 0, LowerCaseAscent = 0, LowerCaseDescent = 0, Slant = 0;
    std::vector<uint16_t> Extents;  // FirstChar … LastChar
};

inline void PutLE16(std::string& S, size_t At, uint32_t V) {
    if (S.size() < At + 2) S.resize(At + 2, '\0');
    S[At] = char(V & 0xFF);
    S[At + 1] = char(V >> 8 & 0xFF);
}
inline void PutLE32(std::string& S, size_t At, uint32_t V) {
    PutLE16(S, At, V & 0xFFFF);
    PutLE16(S, At + 2, V >> 16);
}

// Header, extent table, device name, face name, extended metrics, in that
// order; dfSize is the file's size.
inline std::string WritePfm(const TPfmMetrics& M) {
    std::string S(pfm::kHeaderSize, '\0');
    PutLE16(S, pfm::kVersion, M.Version);
    const std::string_view Copyright = "Test metrics";
    S.replace(6, Copyright.size(), Copyright);
    PutLE16(S, pfm::kType, M.Type);
    PutLE16(S, pfm::kPoints, M.Points);
    PutLE16(S, 70, 300);
    PutLE16(S, 72, 300);
    PutLE16(S, 74, M.Ascent);
    PutLE16(S, 76, M.InternalLeading);
    PutLE16(S, 78, M.ExternalLeading);
    S[pfm::kItalic] = char(M.Italic);
    PutLE16(S, 83, M.Weight);
    S[pfm::kCharSet] = char(M.CharSet);
    PutLE16(S, 88, M.Ascent + M.InternalLeading);
    S[pfm::kPitchAndFamily] = char(M.PitchAndFamily);
    PutLE16(S, pfm::kAvgWidth, M.AvgWidth);
    PutLE16(S, pfm::kMaxWidth, M.MaxWidth);
    S[pfm::kFirstChar] = char(M.FirstChar);
    S[pfm::kLastChar] = char(M.LastChar);
    S[97] = char(M.CharSet == pfm::kSymbolCharSet ? 0 : 149 - M.FirstChar);  // default char
    S[98] = char(32 - M.FirstChar);                                          // break char
    PutLE16(S, 117, 30);                                                     // dfSizeFields

    PutLE32(S, pfm::kExtentTable, uint32_t(S.size()));
    for (uint16_t W : M.Extents) S += std::string{char(W & 0xFF), char(W >> 8)};
    PutLE32(S, 101, uint32_t(S.size()));  // dfDevice
    S += std::string("PostScript", 11);
    PutLE32(S, pfm::kFace, uint32_t(S.size()));
    S += M.FaceName;
    S += '\0';
    const size_t Etm = S.size();
    PutLE32(S, pfm::kExtMetrics, uint32_t(Etm));
    S.resize(Etm + pfm::kEtmSize, '\0');
    PutLE16(S, Etm, pfm::kEtmSize);
    PutLE16(S, Etm + 2, 240);   // point size in twentieths
    PutLE16(S, Etm + 6, 1000);  // master height
    PutLE16(S, Etm + 8, 3);
    PutLE16(S, Etm + 10, 1000);
    PutLE16(S, Etm + 12, 1000);  // master units
    PutLE16(S, Etm + pfm::kEtmCapHeight, uint16_t(M.CapHeight));
    PutLE16(S, Etm + 16, uint16_t(M.XHeight));
    PutLE16(S, Etm + pfm::kEtmLowerCaseAscent, uint16_t(M.LowerCaseAscent));
    PutLE16(S, Etm + pfm::kEtmLowerCaseDescent, uint16_t(M.LowerCaseDescent));
    PutLE16(S, Etm + pfm::kEtmSlant, uint16_t(M.Slant));
    PutLE32(S, pfm::kSize, uint32_t(S.size()));
    return S;
}

// What a test needs of an AFM file.
struct TAfmFont {
    std::string FontName, FamilyName, EncodingScheme;
    double ItalicAngle = 0;
    bool FixedPitch = false;
    int CapHeight = 0, XHeight = 0, Ascender = 0, Descender = 0;
    std::array<int, 4> FontBBox{};
    std::map<int, int> WidthByCode;          // the built-in encoding's codes
    std::map<std::string, int> WidthByName;  // every glyph
    std::map<std::string, std::array<int, 4>> BoxByName;

    bool Symbolic() const { return EncodingScheme == "FontSpecific"; }
};

inline TAfmFont ParseAfm(const std::string& Text) {
    TAfmFont F;
    std::istringstream In(Text);
    for (std::string Line; std::getline(In, Line);) {
        if (!Line.empty() && Line.back() == '\r') Line.pop_back();
        std::istringstream L(Line);
        std::string Key;
        L >> Key;
        if (Key == "FontName") {
            L >> F.FontName;
        } else if (Key == "FamilyName") {
            std::getline(L >> std::ws, F.FamilyName);
        } else if (Key == "EncodingScheme") {
            L >> F.EncodingScheme;
        } else if (Key == "ItalicAngle") {
            L >> F.ItalicAngle;
        } else if (Key == "IsFixedPitch") {
            std::string V;
            L >> V;
            F.FixedPitch = V == "true";
        } else if (Key == "CapHeight") {
            L >> F.CapHeight;
        } else if (Key == "XHeight") {
            L >> F.XHeight;
        } else if (Key == "Ascender") {
            L >> F.Ascender;
        } else if (Key == "Descender") {
            L >> F.Descender;
        } else if (Key == "FontBBox") {
            L >> F.FontBBox[0] >> F.FontBBox[1] >> F.FontBBox[2] >> F.FontBBox[3];
        } else if (Key == "C") {
            // C code ; WX width ; N name ; B llx lly urx ury ;
            int Code = -1, Width = 0;
            std::string Name;
            std::array<int, 4> Box{};
            L >> Code;
            for (std::string Item; std::getline(L, Item, ';');) {
                std::istringstream I(Item);
                std::string K;
                I >> K;
                if (K == "WX")
                    I >> Width;
                else if (K == "N")
                    I >> Name;
                else if (K == "B")
                    I >> Box[0] >> Box[1] >> Box[2] >> Box[3];
            }
            if (Code >= 0 && Code <= 255) F.WidthByCode[Code] = Width;
            if (!Name.empty()) {
                F.WidthByName[Name] = Width;
                F.BoxByName[Name] = Box;
            }
        }
    }
    return F;
}

// The glyph name WinAnsiEncoding gives each code; empty for unused codes.
// The no-break space and the soft hyphen are drawn with the space and the
// hyphen.
inline const std::array<std::string, 256>& WinAnsiGlyphNames() {
    static const std::array<std::string, 256> Names = [] {
        std::array<std::string, 256> N;
        for (const TStandardGlyph& G : StandardLatinCharSet)
            if (G.WinAnsi >= 0 && G.WinAnsi <= 255) N[size_t(G.WinAnsi)] = G.Name;
        N[0xA0] = "space";
        N[0xAD] = "hyphen";
        return N;
    }();
    return Names;
}

// The width of each code 0 … 255 as a PFM of the font gives it: a text
// font's WinAnsi glyphs, a symbolic font's built-in codes; 0 for a code the
// font has no glyph for.
inline std::array<int, 256> AfmCodeWidths(const TAfmFont& F) {
    std::array<int, 256> W{};
    for (int C = 0; C < 256; ++C) {
        if (F.Symbolic()) {
            const auto It = F.WidthByCode.find(C);
            if (It != F.WidthByCode.end()) W[size_t(C)] = It->second;
        } else if (const std::string& Name = WinAnsiGlyphNames()[size_t(C)]; !Name.empty()) {
            const auto It = F.WidthByName.find(Name);
            if (It != F.WidthByName.end()) W[size_t(C)] = It->second;
        }
    }
    return W;
}

// The metrics of a PFM for the font of an AFM file, codes 32 … 255, with
// the family (pfm::kRoman …) given; a fixed-pitch font is always modern.
// An AFM without ascender or descender takes them from the glyphs d and p.
inline TPfmMetrics PfmMetricsFromAfm(const TAfmFont& F, uint8_t Family) {
    TPfmMetrics M;
    M.FaceName = F.FamilyName.empty() ? F.FontName : F.FamilyName;
    M.CharSet = F.Symbolic() ? pfm::kSymbolCharSet : pfm::kAnsiCharSet;
    M.PitchAndFamily = F.FixedPitch ? pfm::kModern : uint8_t(Family | 1);
    M.Italic = F.ItalicAngle != 0 ? 1 : 0;
    M.FirstChar = 32;
    M.LastChar = 255;
    const std::array<int, 256> W = AfmCodeWidths(F);
    long Sum = 0, Count = 0;
    int Max = 0;
    for (int C = M.FirstChar; C <= M.LastChar; ++C) {
        M.Extents.push_back(uint16_t(W[size_t(C)]));
        if (W[size_t(C)] > 0) {
            Sum += W[size_t(C)];
            ++Count;
        }
        Max = std::max(Max, W[size_t(C)]);
    }
    M.AvgWidth = uint16_t(Count ? Sum / Count : 0);
    M.MaxWidth = uint16_t(Max);
    M.Ascent = uint16_t(std::max(0, F.FontBBox[3]));
    M.InternalLeading = uint16_t(std::max(0, F.FontBBox[3] - F.FontBBox[1] - 1000));
    M.CapHeight = int16_t(F.CapHeight);
    M.XHeight = int16_t(F.XHeight);
    int Ascender = F.Ascender, Descender = F.Descender;
    if (Ascender == 0)
        if (const auto It = F.BoxByName.find("d"); It != F.BoxByName.end())
            Ascender = It->second[3];
    if (Descender == 0)
        if (const auto It = F.BoxByName.find("p"); It != F.BoxByName.end())
            Descender = It->second[1];
    M.LowerCaseAscent = int16_t(Ascender);
    M.LowerCaseDescent = int16_t(std::abs(Descender));
    M.Slant = int16_t(std::lround(F.ItalicAngle * 10));
    return M;
}

}  // namespace velmo::test
