// A font resource of a document: the objects written for it, the metrics
// text layout needs and the mapping from the characters of a text to the
// code bytes a content stream carries for them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/CMap.h"
#include "core/StringList.h"
#include "document/FontBase.h"

namespace velmo {

class TPDFDictionary;

struct TPDFKernPair {
    uint32_t Match = 0;  // first code * 65536 + second code
    int32_t Adjust = 0;  // thousandths; positive moves the second glyph towards the first
};

using TWidthsArray = std::vector<int32_t>;

enum TKernSupport : uint8_t { ksLoadNoUse, ksLoadAndUse, ksNoLoad };

// Widths by 16-bit character code; sorted once after additions, then
// answered by binary search.
class TVelmoPDFWidthLookup : public TObject {
public:
    void AddWidth(uint16_t CharacterCode, int32_t Width);
    // 0 for a code that has no entry.
    int32_t GetWidth(uint16_t CharacterCode);
    void Sort();
    int32_t CodeCount() const { return FCodeCount; }

private:
    int32_t FCodeCount = 0;
    std::vector<uint16_t> FCharacterCodes;
    std::vector<int32_t> FWidths;
    bool FSorted = false;
};

// One row of the metrics of the standard 14 fonts (thousandths).
struct TStandardFontMetrics {
    int32_t Llx, Lly, Urx, Ury, Ascent, Descent;
    int32_t InternalLeading, ExternalLeading, Height, AveCharWidth, AscentTM, DescentTM;
};
// Rows 1 … 14 at indexes 0 … 13 (Courier … ZapfDingbats).
extern const std::array<TStandardFontMetrics, 14> StandardFontMetrics;

// Widths of the codes 24 … 255 (entry code - 24) of standard font FontIndex
// (1 … 14) by the encoding column 0 Standard, 1 MacRoman, 2 WinAnsi, 3
// PDFDoc; all 0 for another index.
void FillStandardFontWidths(int32_t EncodingColumn, TWidthsArray& Widths, int32_t FontIndex);
// Widths of the codes 32 … 254 of Symbol (13) or ZapfDingbats (14).
void SetSymbolicWidths(TWidthsArray& Widths, int32_t FontIndex);

class TPDFFont : public TPDFFontBase {
public:
    TPDFFont(TPDFStructure* AStructure, std::string_view AName);
    ~TPDFFont() override;

    std::string FCIDWidths;  // CJK code widths: blocks of 513 bytes
    TWidthsArray Widths;     // entry 0 belongs to FirstChar (CID fonts: to CID 0)
    int32_t FirstChar = 0;
    int32_t LastChar = 0;
    TPDFDictionary* FFontDict = nullptr;  // belongs to the structure
    std::unique_ptr<TVelmoPDFCaseSensitiveStringList> FToUnicodeSource, FToUnicodeTarget;
    std::vector<TPDFKernPair> KernPairs;
    std::unique_ptr<TKorbexPDFLibraryCMap> FEncodingCMap;
    std::unique_ptr<TVelmoPDFWidthLookup> FWidthLookup;
    std::vector<uint16_t> FGIDToCID;
    std::string FCIDSystemInfo;
    bool FAutoUpdate = false;
    bool FNeedsUpdate = false;
    int32_t FOriginalOptions = 0;
    int32_t FOriginalCharset = 0;
    std::vector<uint8_t> FCharsUsed;
    std::vector<uint16_t> CIDKeepCodes;
    std::vector<uint16_t> GIDCodes;

    int32_t InitChar() const { return FirstChar; }

    // ---- Loaders ----
    void NewStandardFont(std::string_view BaseFont, int32_t FontIndex) override;
    void PopulateFromIndRef(TPDFIndRef* IndRef) override;
    bool SaveToFile(const std::u16string& FileName) override;
    // TrueType fonts of installed fonts and of font files.
    bool NewTrueTypeFont(std::string_view BaseFont, bool Embed, bool Force,
                         bool LoadKernPairs) override;
    bool NewSubsettedTrueTypeFont(std::string_view FontName, std::u16string_view SubsetChars,
                                  int32_t Options, bool Update, int32_t Charset,
                                  bool Embed) override;
    bool NewTrueTypeFontFromStream(TStream& Source) override;
    bool NewOpenTypeFont(TStream& Source) override;
    // Built-in CJK fonts (IDs 1 … 16) and embedded fonts of font-pack files.
    bool NewCJKFont(int32_t CJKFontID) override;
    bool NewPackagedFont(std::u16string_view FontPack) override;
    void AddToSubset(std::u16string_view S, bool UpdateWidths) override;
    void UpdateSubsettedFont(bool UpdateFontDescriptor) override;
    // Type 3 subsets whose glyphs fill installed fonts' outlines.
    bool NewSubsettedFont(std::string_view FontName, int32_t CharSet,
                          std::u16string_view SubsetChars, bool Scaled) override;
    // An embedded Type 1 font from a PFM file and the PFB file beside it.
    bool NewType1Font(std::u16string_view FileName) override;

    // ---- Encodings ----
    void BuildSimpleEncoding(std::string_view EncodingName, TPDFArray* Differences);
    void BuildIdentityByteEncoding();

    // ---- Text to codes ----
    bool CharacterExists(char16_t C) const;
    std::string GetCharacterCodes(std::u16string_view Text) override;
    std::u16string FixWideText(std::u16string_view Source) override;
    std::string FixText(std::string_view Source) const;
    std::string GetSubsetString(std::u16string_view Input);
    uint16_t GetGIDToCID(int32_t GID) const override;

    // ---- Widths, kerning, flags, entries ----
    int32_t CharWidth(int32_t AChar) override;
    void SetCharWidth(int32_t AChar, int32_t NewWidth);
    int32_t GetKernAmount(char16_t C1, char16_t C2) const override;
    // An embedded simple TrueType font hands the characters its one-byte
    // encoding cannot reach, and its program draws, to a composite font
    // over the same program; every other character stays with this font.
    TPDFFontBase* FontFor(char16_t C) override;
    void SetKernAmount(char16_t C1, char16_t C2, int32_t Amount);
    bool HasKernData() const { return !KernPairs.empty(); }
    void SetFlags(bool Fixed, bool Serif, bool Symbolic, bool Script, bool Italic, bool AllCap,
                  bool SmallCap, bool ForceBold);
    int32_t GetFlags(int32_t FontFlagItemID);
    void SetEncoding(std::string_view EncodingName);
    std::string GetEncoding() const;
    void SetName(std::string_view Name);
    int32_t FontSize();
    int32_t GetFontIsSubsetted() const { return FIsSubsetted ? 1 : 0; }
    int32_t GetFontIsEmbedded() const { return FIsEmbedded ? 1 : 0; }

private:
    friend class TWideCompanionFont;
    struct TSubsetState;
    struct TWideFallback;
    // What an embedded simple TrueType font keeps of its program to draw
    // characters beyond its encoding; nullptr for every other font.
    std::shared_ptr<TWideFallback> FWide;
    // The advance (thousandths) of C drawn through FWide; -1 when the
    // program has no glyph for it or C is one of this font's own codes.
    int32_t WideAdvance(char16_t C) const;
    void KeepWideFallback(std::string_view Program, int32_t DescriptorNum, int32_t DescriptorGen);
    void UpdateWideFallback();
    // What a subset keeps of its platform font between builds.
    std::shared_ptr<TSubsetState> FSubsetState;
    bool NewFontFromStream(TStream& Source, bool CFF);
    // References resolved through OnFindObject when assigned, else through
    // themselves; a chain of references is followed a bounded number of times.
    TPDFObject* Resolve(TPDFObject* O) const;
    TPDFObject* Value(TPDFDictionary* D, std::string_view Key) const;
    TPDFDictionary* Descriptor() const;
    // Decoded stream data with the crypt hooks around it when reached
    // through a reference; raises what decoding raises.
    std::string ReadStream(TPDFStream* S, TPDFIndRef* Ref) const;
    TPDFIndRef* Register(TPDFObject* Obj);
    // The body of PopulateFromIndRef, which catches what it raises.
    void ReadFontDictionary(TPDFIndRef* IndRef);
    int32_t FindKernPair(uint32_t Match) const;

    // Index of KernPairs by Match (first pair of each key), rebuilt when the
    // list changed length behind its back.
    mutable std::unordered_map<uint32_t, int32_t> FKernIndex;
    mutable size_t FKernIndexed = 0;
};

}  // namespace velmo
