// Installed fonts behind the font objects of device contexts: a font's
// attributes resolved by fontconfig to a TrueType or OpenType file and face,
// the font-data call over the mapped file, outline text metrics, and glyph
// outlines in the native record format, read through FreeType.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/DC.h"

namespace velmo::platform {

// The font a device context holds: family (UTF-8), style, character set and
// em height in pixels.
struct TPlatformFont {
    std::string Family;
    bool Bold = false;
    bool Italic = false;
    int CharSet = 1;  // DEFAULT_CHARSET
    int Size = 16;
};

// The installed font fontconfig chose. The synthetic flags are set when the
// style asked for is not the face's own (a regular face standing for bold,
// an upright one for italic).
struct TResolvedFont {
    std::string File;
    int FaceIndex = 0;
    bool SyntheticBold = false;
    bool SyntheticOblique = false;
    // A file added for the process for a while: read it without keeping it
    // in the process's map of installed files.
    bool Added = false;
};

// Resolves Font by family, weight, slant and the character set's language to
// the best TrueType or OpenType face (Type 1 and bitmap files are passed
// over: they have no font data to give). A face added for the process comes
// first; the built-in families (FontCatalog.h) answer next, without
// fontconfig; then fontconfig chooses, and each answer is kept for the
// process. False when none is installed or fontconfig cannot be initialised.
bool ResolvePlatformFont(const TPlatformFont& Font, TResolvedFont& Out);

// The first face of fontconfig's sorted list for Font that holds CodePoint
// (the face a character missing in Font's own face is drawn with). Not
// cached: callers keep what they found. False when no installed face has it.
bool ResolvePlatformFontFor(const TPlatformFont& Font, char32_t CodePoint, TResolvedFont& Out);

// The font selected into Dc as a record; false when Dc holds none.
bool GetDCFont(HDC Dc, TPlatformFont& Out);

// The bytes of an installed font file, mapped once per process for each
// (file, size, modification time) and shared; nullptr when the file cannot
// be opened, is empty or is 2 GiB or more.
struct TMappedFontFile {
    const uint8_t* Data = nullptr;
    size_t Size = 0;
    ~TMappedFontFile();
};
std::shared_ptr<const TMappedFontFile> MapFontFile(const std::string& File);
// The same mapping for a caller's file, kept only while the result is held:
// files added for a while (and often deleted after) must not stay mapped for
// the life of the process.
std::shared_ptr<const TMappedFontFile> MapFontFileUncached(const std::string& File);

// The face's own data: the file from the face's table directory to its end,
// built once per process for each (file, face index, size, modification
// time) and shared by every user; nullptr when the file is not an sfnt
// font or collection or has no such face.
std::shared_ptr<const std::string> GetFaceData(const std::string& File, int FaceIndex);

constexpr uint32_t GDI_ERROR = 0xFFFFFFFF;
// The tag of a font collection, as the font-data call takes tags: the four
// characters in file order read as a little-endian number.
constexpr uint32_t FontTag(const char (&T)[5]) {
    return uint32_t(uint8_t(T[0])) | uint32_t(uint8_t(T[1])) << 8 | uint32_t(uint8_t(T[2])) << 16 |
           uint32_t(uint8_t(T[3])) << 24;
}
constexpr uint32_t TTCF_TAG = FontTag("ttcf");

// Font data of the font selected into Dc. Table 0: the face's data (see
// GetFaceData); TTCF_TAG: the whole collection file when the face comes from
// one, else GDI_ERROR; any other tag: that table of the face. Copies up to
// Size bytes from Offset into Buffer and returns the count; with a null
// Buffer or a Size of 0 returns the bytes available from Offset. GDI_ERROR
// for a DC without an installed font, a missing table or an Offset beyond
// the data.
uint32_t GetFontData(HDC Dc, uint32_t Table, uint32_t Offset, void* Buffer, uint32_t Size);

// The outline text metrics fields the font code reads. tmFirstChar and
// tmLastChar are byte codes from the A call, their characters from the W
// call.
struct OUTLINETEXTMETRICW {
    int32_t tmHeight = 0, tmAscent = 0, tmDescent = 0;
    int32_t tmInternalLeading = 0, tmExternalLeading = 0;
    int32_t tmAveCharWidth = 0, tmMaxCharWidth = 0;
    uint16_t tmFirstChar = 0, tmLastChar = 0;
    uint8_t tmPitchAndFamily = 0, tmCharSet = 0;
    RECT otmrcFontBox;
    int32_t otmAscent = 0, otmDescent = 0;
    int32_t otmItalicAngle = 0;  // tenths of a degree
    uint32_t otmEMSquare = 0;
};

using OUTLINETEXTMETRICA = OUTLINETEXTMETRICW;

// Set in tmPitchAndFamily for a variable-pitch font (the name is the
// platform's, though the bit means the opposite).
constexpr uint8_t TMPF_FIXED_PITCH = 1;
constexpr uint8_t SYMBOL_CHARSET = 2;
constexpr uint32_t GGI_MARK_NONEXISTING_GLYPHS = 1;

struct KERNINGPAIR {
    uint16_t wFirst = 0, wSecond = 0;
    int32_t iKernAmount = 0;
};

// The code page of a font character set: the ANSI page for the ANSI and
// default sets (and any set without a page of its own), the OEM page 437 for
// the OEM set, 0 for the symbol set.
uint32_t CharsetCodePage(int CharSet);

// What the metric calls read from one face, at one em = 1000 units (the
// em height of a 750-point font on the 96 pixels-per-inch screen): values
// in font units scaled by 1000 / unitsPerEm and rounded, unitsPerEm 0
// counting as 1000. Every field is read within its table; a missing table
// or a field beyond a table's end reads as 0. A face with a (3,0) cmap and
// no (3,1) is a symbol face: its codes are looked up in (3,0), as the code
// and then, for codes up to FF, as F000 + code. Other faces use (3,1), else
// (3,10), else a Unicode-platform subtable.
class TFaceMetrics {
public:
    // Face FaceIndex of a font file or collection in Data (read during the
    // call only). Nullptr when Data holds no such sfnt face.
    static std::shared_ptr<const TFaceMetrics> FromData(const uint8_t* Data, size_t Size,
                                                        int FaceIndex);
    // The same for an installed file, made once per (file, size,
    // modification time, face) and shared.
    static std::shared_ptr<const TFaceMetrics> ForFile(const std::string& File, int FaceIndex);

    bool IsSymbol() const { return FSymbol; }
    // The glyph of each UTF-16 unit, 0xFFFF for a missing one; 65,536
    // entries.
    const std::vector<uint16_t>& GlyphIndices() const { return FGlyphs; }
    // The glyph of a byte code: symbol faces look the code up directly,
    // others its character in CodePage. 0xFFFF when missing.
    uint16_t GlyphOfByte(unsigned char Code, uint32_t CodePage) const;
    // Advance of a glyph; glyph 0's for a missing one (0xFFFF).
    int32_t GlyphWidth(uint16_t Glyph) const;
    // The outline text metrics for a font asked for with CharSet; with
    // ByteCodes tmFirstChar and tmLastChar are codes, else characters.
    void OutlineTextMetrics(int CharSet, bool ByteCodes, OUTLINETEXTMETRICW& Out) const;
    // The horizontal format 0 pairs of the kern table between glyphs that
    // byte codes of CodePage reach (each glyph by its lowest code), in the
    // table's order.
    std::vector<KERNINGPAIR> KerningPairs(uint32_t CodePage) const;

private:
    TFaceMetrics() = default;
    int32_t Scale(int64_t FontUnits) const;

    uint32_t FUnitsPerEm = 1000;
    int32_t FBox[4] = {0, 0, 0, 0};  // xMin, yMin, xMax, yMax
    int32_t FHheaAscender = 0, FHheaDescender = 0, FLineGap = 0, FAdvanceMax = 0;
    bool FHasOS2 = false;
    int32_t FAvgWidth = 0, FTypoAscender = 0, FTypoDescender = 0;
    int32_t FWinAscent = 0, FWinDescent = 0;
    int32_t FItalicAngle = 0;  // 16.16 degrees
    bool FFixedPitch = false;
    bool FSymbol = false;
    std::vector<uint16_t> FGlyphs;
    std::vector<uint16_t> FAdvances;  // per glyph, font units
    struct TKern {
        uint16_t Left, Right;
        int16_t Value;
    };
    std::vector<TKern> FKerns;
};

// The calls on the font selected into Dc, through its face's TFaceMetrics
// and the code page of the font's character set.
// Fills Metrics (when Size holds the record) and returns the record's size;
// with a null Metrics only the size. 0 for a DC without an installed font.
uint32_t GetOutlineTextMetricsA(HDC Dc, uint32_t Size, OUTLINETEXTMETRICA* Metrics);
uint32_t GetOutlineTextMetricsW(HDC Dc, uint32_t Size, OUTLINETEXTMETRICW* Metrics);
// Glyph indices of Count bytes (A) or UTF-16 units (W); a missing glyph
// gives 0xFFFF with GGI_MARK_NONEXISTING_GLYPHS, else 0. Returns Count,
// GDI_ERROR on failure.
uint32_t GetGlyphIndicesA(HDC Dc, const char* Text, int Count, uint16_t* Indices, uint32_t Flags);
uint32_t GetGlyphIndicesW(HDC Dc, const char16_t* Text, int Count, uint16_t* Indices,
                          uint32_t Flags);
// Advances of the UTF-16 characters First to Last into Widths (Last −
// First + 1 entries). False for a DC without an installed font or
// First > Last.
bool GetCharWidthW(HDC Dc, uint32_t First, uint32_t Last, int32_t* Widths);
bool GetCharWidth32W(HDC Dc, uint32_t First, uint32_t Last, int32_t* Widths);
// With a null Pairs or a Count of 0 the number of pairs; else copies up to
// Count pairs and returns how many. 0 on failure.
uint32_t GetKerningPairs(HDC Dc, uint32_t Count, KERNINGPAIR* Pairs);

// Glyph-outline records, in the native TrueType layout: per contour a
// header {cb (bytes of the contour, header included), type 24, start point}
// then records {type, count, points}, points as 16.16 fixed values.
// TT_PRIM_CSPLINE records hold cubic segments of CFF faces, three points
// each (two controls and the end).
constexpr uint32_t TT_POLYGON_TYPE = 24;
constexpr uint16_t TT_PRIM_LINE = 1;
constexpr uint16_t TT_PRIM_QSPLINE = 2;
constexpr uint16_t TT_PRIM_CSPLINE = 3;
constexpr uint32_t GGO_NATIVE = 2;
constexpr uint32_t GGO_GLYPH_INDEX = 0x80;

struct GLYPHMETRICS {
    uint32_t gmBlackBoxX = 0, gmBlackBoxY = 0;
    POINT gmptGlyphOrigin;
    int16_t gmCellIncX = 0, gmCellIncY = 0;
};

// The outline of character Char (a UTF-16 unit; with GGO_GLYPH_INDEX a glyph
// index) of the font selected into Dc, unhinted, at the font's em height in
// pixels, y growing upwards, without a transform. Symbol fonts also find
// 0xF000 + Char. Format must be GGO_NATIVE. Returns the byte count of the
// records (with a null Buffer or a Size of 0 only the count), 0 for a glyph
// without contours, GDI_ERROR on failure or when Size is too small. Metrics
// receives the advance in pixels.
uint32_t GetGlyphOutlineW(HDC Dc, uint32_t Char, uint32_t Format, GLYPHMETRICS* Metrics,
                          uint32_t Size, void* Buffer);

// One FreeType face of an installed font, for outlines at the font's em
// height. Used by one thread at a time.
class TOutlineFace {
public:
    // Nullptr when the font resolves to no file FreeType can open.
    static std::unique_ptr<TOutlineFace> Open(const TPlatformFont& Font);
    ~TOutlineFace();
    TOutlineFace(const TOutlineFace&) = delete;
    TOutlineFace& operator=(const TOutlineFace&) = delete;

    // The records of GetGlyphOutlineW for Char into Out (empty for a glyph
    // without contours) and the advance in pixels. False when the glyph
    // cannot be loaded.
    bool NativeOutline(uint32_t Char, bool GlyphIndex, std::string& Out, int16_t& Advance);
    int GlyphCount() const;
    const TResolvedFont& Resolved() const { return FResolved; }

private:
    TOutlineFace() = default;
    struct TState;
    std::unique_ptr<TState> FState;
    TResolvedFont FResolved;
};

// Horizontal pixels per inch of the screen.
int ScreenPixelsPerInch();

}  // namespace velmo::platform
