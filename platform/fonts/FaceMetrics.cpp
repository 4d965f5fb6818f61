// Text metrics, glyph indices, widths and kerning pairs of a face, computed
// from its tables the way the platform reports them for a font whose em is
// 1000 pixels.
#include <ft2build.h>
#include <sys/stat.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>
#include <tuple>

#include "platform/fonts/FreeTypeLibrary.h"
#include "platform/fonts/PlatformFonts.h"
#include "platform/fonts/SfntData.h"
#include "platform/text/CodePages.h"

namespace velmo::platform {

namespace {

constexpr uint16_t kMissing = 0xFFFF;
// Pairs kept of all kern subtables together: a format 0 subtable holds at
// most 65,535, and the faces that kern most keep a few thousand.
constexpr size_t kMaxKernPairs = size_t(1) << 20;
constexpr size_t kMaxCachedFaces = 64;

// A table of the face, or empty when the face has none or it lies outside
// the data.
struct TFaceData {
    const uint8_t* Data = nullptr;
    size_t Size = 0;
    uint32_t Offset = 0;  // of the table directory

    uint32_t U32(uint64_t At) const {
        if (At + 4 > Size) return 0;
        const uint8_t* P = Data + At;
        return uint32_t(P[0]) << 24 | uint32_t(P[1]) << 16 | uint32_t(P[2]) << 8 | P[3];
    }
    uint16_t U16(uint64_t At) const {
        return At + 2 > Size ? 0 : uint16_t(Data[At] << 8 | Data[At + 1]);
    }
    std::string_view Table(const char (&Tag)[5]) const {
        const uint32_t Want = uint32_t(uint8_t(Tag[0])) << 24 | uint32_t(uint8_t(Tag[1])) << 16 |
                              uint32_t(uint8_t(Tag[2])) << 8 | uint32_t(uint8_t(Tag[3]));
        const uint32_t Count = U16(uint64_t(Offset) + 4);
        for (uint32_t I = 0; I < Count; ++I) {
            const uint64_t At = uint64_t(Offset) + 12 + uint64_t(I) * 16;
            if (At + 16 > Size) break;
            if (U32(At) != Want) continue;
            const uint64_t Start = U32(At + 8), Length = U32(At + 12);
            if (Start > Size) return {};
            return {reinterpret_cast<const char*>(Data) + Start,
                    size_t(std::min<uint64_t>(Length, Size - Start))};
        }
        return {};
    }
};

// Fields read within their table: beyond its end they read as 0.
using sfnt::IsSfnt;
using sfnt::S16;
using sfnt::U16;
using sfnt::U32;

bool LocateFace(TFaceData& F, int FaceIndex) {
    if (FaceIndex < 0 || F.Size < 12) return false;
    const uint32_t Magic = F.U32(0);
    if (Magic == 0x74746366 /* ttcf */) {
        if (uint32_t(FaceIndex) >= F.U32(8)) return false;
        F.Offset = F.U32(12 + uint64_t(FaceIndex) * 4);
    } else if (FaceIndex != 0) {
        return false;
    }
    return uint64_t(F.Offset) + 12 <= F.Size && IsSfnt(F.U32(F.Offset));
}

struct TFreeType {
    FT_Library Library = nullptr;
    FT_Face Face = nullptr;
    ~TFreeType() {
        if (Face) vfreetype::FT_Done_Face(Face);
        if (Library) vfreetype::FT_Done_FreeType(Library);
    }
};

// The subtable codes are looked up in, as FreeType offers them.
FT_CharMap FindCharMap(FT_Face Face, int Platform, int Encoding) {
    for (int I = 0; I < Face->num_charmaps; ++I) {
        FT_CharMap M = Face->charmaps[I];
        if (M->platform_id == Platform && (Encoding < 0 || M->encoding_id == Encoding)) return M;
    }
    return nullptr;
}

struct TFaceKey {
    std::string File;
    int64_t Size = 0, MTime = 0, MTimeNs = 0;
    int FaceIndex = 0;
    auto Tie() const { return std::tie(File, Size, MTime, MTimeNs, FaceIndex); }
    bool operator<(const TFaceKey& O) const { return Tie() < O.Tie(); }
};

struct TFaceCache {
    std::mutex Lock;
    std::map<TFaceKey, std::shared_ptr<const TFaceMetrics>> Faces;
};

TFaceCache& FaceCache() {
    // Never destroyed: users may still hold faces at exit.
    static TFaceCache* C = new TFaceCache;
    return *C;
}

std::shared_ptr<const TFaceMetrics> DCMetrics(HDC Dc, TPlatformFont& Font) {
    TResolvedFont R;
    if (!GetDCFont(Dc, Font) || !ResolvePlatformFont(Font, R)) return nullptr;
    return TFaceMetrics::ForFile(R.File, R.FaceIndex);
}

}  // namespace

uint32_t CharsetCodePage(int CharSet) {
    switch (CharSet) {
        case 2:
            return 0 /* symbol: no page */;
        case 128:
            return 932;
        case 129:
            return 949;
        case 130:
            return 1361;
        case 134:
            return 936;
        case 136:
            return 950;
        case 161:
            return 1253;
        case 162:
            return 1254;
        case 163:
            return 1258;
        case 177:
            return 1255;
        case 178:
            return 1256;
        case 186:
            return 1257;
        case 204:
            return 1251;
        case 222:
            return 874;
        case 238:
            return 1250;
        case 255:
            return 437;
        default:
            return 1252;
    }
}

std::shared_ptr<const TFaceMetrics> TFaceMetrics::FromData(const uint8_t* Data, size_t Size,
                                                           int FaceIndex) {
    TFaceData F{Data, Size};
    if (!Data || !LocateFace(F, FaceIndex)) return nullptr;
    std::shared_ptr<TFaceMetrics> M(new TFaceMetrics);

    const std::string_view Head = F.Table("head");
    M->FUnitsPerEm = U16(Head, 18) ? U16(Head, 18) : 1000;
    for (int I = 0; I < 4; ++I) M->FBox[I] = S16(Head, 36 + 2 * size_t(I));

    const std::string_view Hhea = F.Table("hhea");
    M->FHheaAscender = S16(Hhea, 4);
    M->FHheaDescender = S16(Hhea, 6);
    M->FLineGap = S16(Hhea, 8);
    M->FAdvanceMax = U16(Hhea, 10);

    const std::string_view OS2 = F.Table("OS/2");
    M->FHasOS2 = !OS2.empty();
    M->FAvgWidth = S16(OS2, 2);
    M->FTypoAscender = S16(OS2, 68);
    M->FTypoDescender = S16(OS2, 70);
    M->FWinAscent = U16(OS2, 74);
    M->FWinDescent = U16(OS2, 76);

    const std::string_view Post = F.Table("post");
    M->FItalicAngle = int32_t(U32(Post, 4));
    M->FFixedPitch = U32(Post, 12) != 0;

    // Advances: the last long metric's for the glyphs beyond them.
    const std::string_view Hmtx = F.Table("hmtx");
    const uint32_t Glyphs = U16(F.Table("maxp"), 4);
    const uint32_t Long = U16(Hhea, 34);
    M->FAdvances.resize(Glyphs);
    for (uint32_t G = 0; G < Glyphs && Long; ++G)
        M->FAdvances[G] = U16(Hmtx, size_t(std::min(G, Long - 1)) * 4);

    // Kerning: the horizontal format 0 subtables of the table's first
    // version (the one with 16-bit header fields); minimum and cross-stream
    // subtables hold no kerning amounts.
    const std::string_view Kern = F.Table("kern");
    if (U16(Kern, 0) == 0) {
        const uint32_t Tables = U16(Kern, 2);
        size_t At = 4;
        for (uint32_t I = 0; I < Tables && At + 6 <= Kern.size(); ++I) {
            const uint16_t Length = U16(Kern, At + 2), Coverage = U16(Kern, At + 4);
            if ((Coverage >> 8) == 0 && (Coverage & 7) == 1) {
                // The pairs are read up to the table's end: large subtables
                // overflow their 16-bit length.
                const uint32_t Pairs = U16(Kern, At + 6);
                size_t P = At + 14;
                for (uint32_t K = 0; K < Pairs && P + 6 <= Kern.size(); ++K, P += 6) {
                    if (M->FKerns.size() >= kMaxKernPairs) break;
                    M->FKerns.push_back({U16(Kern, P), U16(Kern, P + 2), S16(Kern, P + 4)});
                }
            }
            if (Length < 6 || M->FKerns.size() >= kMaxKernPairs) break;
            At += Length;
        }
    }

    // Glyph indices of every UTF-16 unit, through FreeType's cmap readers.
    M->FGlyphs.assign(0x10000, kMissing);
    TFreeType FT;
    if (vfreetype::FT_Init_FreeType(&FT.Library) == 0 &&
        vfreetype::FT_New_Memory_Face(FT.Library, Data, FT_Long(std::min<size_t>(Size, LONG_MAX)),
                                      FT_Long(FaceIndex), &FT.Face) == 0) {
        FT_CharMap Map = FindCharMap(FT.Face, 3, 1);
        M->FSymbol = !Map && FindCharMap(FT.Face, 3, 0);
        if (M->FSymbol) Map = FindCharMap(FT.Face, 3, 0);
        if (!Map) Map = FindCharMap(FT.Face, 3, 10);
        if (!Map) Map = FindCharMap(FT.Face, 0, -1);
        if (Map && vfreetype::FT_Set_Charmap(FT.Face, Map) == 0) {
            for (uint32_t C = 0; C < 0x10000; ++C) {
                FT_UInt G = vfreetype::FT_Get_Char_Index(FT.Face, C);
                if (G == 0 && M->FSymbol && C <= 0xFF)
                    G = vfreetype::FT_Get_Char_Index(FT.Face, 0xF000 + C);
                if (G != 0 && G < kMissing) M->FGlyphs[C] = uint16_t(G);
            }
        }
    }
    return M;
}

std::shared_ptr<const TFaceMetrics> TFaceMetrics::ForFile(const std::string& File, int FaceIndex) {
    struct stat St;
    if (::stat(File.c_str(), &St) != 0 || !S_ISREG(St.st_mode)) return nullptr;
    TFaceKey Key{File, St.st_size, St.st_mtim.tv_sec, St.st_mtim.tv_nsec, FaceIndex};
    TFaceCache& C = FaceCache();
    {
        std::lock_guard<std::mutex> Guard(C.Lock);
        if (auto It = C.Faces.find(Key); It != C.Faces.end()) return It->second;
    }
    // The metrics hold copies of what they need: the file is mapped only
    // while they are made, so a file added for a while is not kept.
    const auto Mapped = MapFontFileUncached(File);
    if (!Mapped) return nullptr;
    auto M = FromData(Mapped->Data, Mapped->Size, FaceIndex);
    if (!M) return nullptr;
    std::lock_guard<std::mutex> Guard(C.Lock);
    if (C.Faces.size() >= kMaxCachedFaces) C.Faces.clear();
    // A second caller that read the same face meanwhile shares the first.
    return C.Faces.emplace(std::move(Key), std::move(M)).first->second;
}

int32_t TFaceMetrics::Scale(int64_t FontUnits) const {
    return int32_t(std::llround(double(FontUnits) * 1000.0 / double(FUnitsPerEm)));
}

uint16_t TFaceMetrics::GlyphOfByte(unsigned char Code, uint32_t CodePage) const {
    if (FSymbol) return FGlyphs[Code];
    char16_t C = 0;
    return CodePageCharToWide(CodePage, Code, C) ? FGlyphs[C] : kMissing;
}

int32_t TFaceMetrics::GlyphWidth(uint16_t Glyph) const {
    if (Glyph == kMissing) Glyph = 0;
    return Glyph < FAdvances.size() ? Scale(FAdvances[Glyph]) : 0;
}

void TFaceMetrics::OutlineTextMetrics(int CharSet, bool ByteCodes, OUTLINETEXTMETRICW& Out) const {
    Out = OUTLINETEXTMETRICW{};
    Out.otmrcFontBox.left = Scale(FBox[0]);
    Out.otmrcFontBox.bottom = Scale(FBox[1]);
    Out.otmrcFontBox.right = Scale(FBox[2]);
    Out.otmrcFontBox.top = Scale(FBox[3]);
    // Without OS/2 the hhea values stand for both pairs.
    const int64_t WinAscent = FHasOS2 ? FWinAscent : FHheaAscender;
    const int64_t WinDescent = FHasOS2 ? FWinDescent : -int64_t(FHheaDescender);
    Out.otmAscent = Scale(FHasOS2 ? FTypoAscender : FHheaAscender);
    Out.otmDescent = Scale(FHasOS2 ? FTypoDescender : FHheaDescender);
    Out.otmItalicAngle = int32_t(int64_t(FItalicAngle) * 10 / 65536);
    Out.otmEMSquare = FUnitsPerEm;
    Out.tmAscent = Scale(WinAscent);
    Out.tmDescent = Scale(WinDescent);
    Out.tmHeight = Out.tmAscent + Out.tmDescent;
    Out.tmInternalLeading = Out.tmHeight - 1000;
    const int64_t Gap =
        int64_t(FLineGap) - ((WinAscent + WinDescent) - (int64_t(FHheaAscender) - FHheaDescender));
    Out.tmExternalLeading = Scale(std::max<int64_t>(0, Gap));
    Out.tmAveCharWidth = Scale(FAvgWidth);
    Out.tmMaxCharWidth = Scale(FAdvanceMax);
    Out.tmPitchAndFamily = FFixedPitch ? 0 : TMPF_FIXED_PITCH;
    Out.tmCharSet = FSymbol ? SYMBOL_CHARSET : uint8_t(CharSet == 1 ? 0 : CharSet);
    const uint32_t CodePage = CharsetCodePage(CharSet);
    int First = -1, Last = -1;
    for (int Code = 32; Code <= 255; ++Code)
        if (GlyphOfByte(static_cast<unsigned char>(Code), CodePage) != kMissing) {
            if (First < 0) First = Code;
            Last = Code;
        }
    if (First < 0) return;
    const auto Char = [&](int Code) -> uint16_t {
        char16_t C = char16_t(Code);
        if (!ByteCodes && !FSymbol)
            CodePageCharToWide(CodePage, static_cast<unsigned char>(Code), C);
        return C;
    };
    Out.tmFirstChar = Char(First);
    Out.tmLastChar = Char(Last);
}

std::vector<KERNINGPAIR> TFaceMetrics::KerningPairs(uint32_t CodePage) const {
    std::vector<KERNINGPAIR> Out;
    if (FKerns.empty()) return Out;
    std::vector<int16_t> CodeOf(0x10000, -1);
    for (int Code = 255; Code >= 0; --Code) {
        const uint16_t G = GlyphOfByte(static_cast<unsigned char>(Code), CodePage);
        if (G != kMissing) CodeOf[G] = int16_t(Code);
    }
    for (const TKern& K : FKerns) {
        const int16_t A = CodeOf[K.Left], B = CodeOf[K.Right];
        if (A >= 0 && B >= 0) Out.push_back({uint16_t(A), uint16_t(B), Scale(K.Value)});
    }
    return Out;
}

// ---------------------------------------------------------------------------

namespace {

uint32_t OutlineMetrics(HDC Dc, uint32_t Size, OUTLINETEXTMETRICW* Metrics, bool ByteCodes) {
    TPlatformFont Font;
    const auto M = DCMetrics(Dc, Font);
    if (!M) return 0;
    if (!Metrics) return sizeof(OUTLINETEXTMETRICW);
    if (Size < sizeof(OUTLINETEXTMETRICW)) return 0;
    M->OutlineTextMetrics(Font.CharSet, ByteCodes, *Metrics);
    return sizeof(OUTLINETEXTMETRICW);
}

bool CharWidths(HDC Dc, uint32_t First, uint32_t Last, int32_t* Widths) {
    TPlatformFont Font;
    if (First > Last || Last > 0xFFFF || !Widths) return false;
    const auto M = DCMetrics(Dc, Font);
    if (!M) return false;
    for (uint32_t C = First; C <= Last; ++C)
        Widths[C - First] = M->GlyphWidth(M->GlyphIndices()[C]);
    return true;
}

}  // namespace

uint32_t GetOutlineTextMetricsA(HDC Dc, uint32_t Size, OUTLINETEXTMETRICA* Metrics) {
    return OutlineMetrics(Dc, Size, Metrics, true);
}

uint32_t GetOutlineTextMetricsW(HDC Dc, uint32_t Size, OUTLINETEXTMETRICW* Metrics) {
    return OutlineMetrics(Dc, Size, Metrics, false);
}

uint32_t GetGlyphIndicesA(HDC Dc, const char* Text, int Count, uint16_t* Indices, uint32_t Flags) {
    TPlatformFont Font;
    if (Count < 0 || (Count > 0 && (!Text || !Indices))) return GDI_ERROR;
    const auto M = DCMetrics(Dc, Font);
    if (!M) return GDI_ERROR;
    const uint32_t CodePage = CharsetCodePage(Font.CharSet);
    const uint16_t Missing = Flags & GGI_MARK_NONEXISTING_GLYPHS ? kMissing : 0;
    for (int I = 0; I < Count; ++I) {
        const uint16_t G = M->GlyphOfByte(static_cast<unsigned char>(Text[I]), CodePage);
        Indices[I] = G == kMissing ? Missing : G;
    }
    return uint32_t(Count);
}

uint32_t GetGlyphIndicesW(HDC Dc, const char16_t* Text, int Count, uint16_t* Indices,
                          uint32_t Flags) {
    TPlatformFont Font;
    if (Count < 0 || (Count > 0 && (!Text || !Indices))) return GDI_ERROR;
    const auto M = DCMetrics(Dc, Font);
    if (!M) return GDI_ERROR;
    const uint16_t Missing = Flags & GGI_MARK_NONEXISTING_GLYPHS ? kMissing : 0;
    for (int I = 0; I < Count; ++I) {
        const uint16_t G = M->GlyphIndices()[Text[I]];
        Indices[I] = G == kMissing ? Missing : G;
    }
    return uint32_t(Count);
}

bool GetCharWidthW(HDC Dc, uint32_t First, uint32_t Last, int32_t* Widths) {
    return CharWidths(Dc, First, Last, Widths);
}

bool GetCharWidth32W(HDC Dc, uint32_t First, uint32_t Last, int32_t* Widths) {
    return CharWidths(Dc, First, Last, Widths);
}

uint32_t GetKerningPairs(HDC Dc, uint32_t Count, KERNINGPAIR* Pairs) {
    TPlatformFont Font;
    const auto M = DCMetrics(Dc, Font);
    if (!M) return 0;
    const std::vector<KERNINGPAIR> All = M->KerningPairs(CharsetCodePage(Font.CharSet));
    if (!Pairs || Count == 0) return uint32_t(All.size());
    const size_t N = std::min<size_t>(Count, All.size());
    std::copy_n(All.begin(), N, Pairs);
    return uint32_t(N);
}

}  // namespace velmo::platform
