// The fonts of an existing document that a render pass or a text extraction
// meets: one analysed entry per font, found again by object number, with the
// CMap list the composite fonts share, the split of shown strings into codes
// and the Unicode text of codes.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/CMap.h"
#include "core/Encodings.h"
#include "core/NumberLists.h"
#include "core/Objects.h"
#include "document/FontBase.h"
#include "document/PageServices.h"
#include "fonts/CMapResources.h"
#include "fonts/FontRasterizer.h"
#include "fonts/Type3Rasterizer.h"

namespace velmo {

class TGlyphCache;

// Values over intervals of 32-bit codes in which the first definition of a
// code wins: a later interval only fills the codes no earlier one covered.
// Adding and looking up take logarithmic time (amortised), whatever the
// order or overlap of the intervals, so hostile width arrays and ToUnicode
// ranges cannot make filling quadratic. V needs ==: a stretch added right
// after one of the same value joins it.
template <class V>
class TPDFIntervalMap {
public:
    // Gives Value to every code of First..Last that has none yet; nothing
    // when Last < First.
    void Add(std::uint32_t First, std::uint32_t Last, const V& Value) {
        if (Last < First) return;
        std::uint64_t cur = First;
        // Walk the gaps of First..Last between the covered runs.
        auto it = FCovered.upper_bound(First);
        if (it != FCovered.begin()) {
            auto prev = std::prev(it);
            if (prev->second >= First) cur = std::uint64_t(prev->second) + 1;
        }
        while (cur <= Last) {
            auto next = FCovered.lower_bound(std::uint32_t(cur));
            const bool inside = next != FCovered.end() && next->first <= Last;
            const std::uint64_t gapEnd = inside ? std::uint64_t(next->first) - 1 : Last;
            if (cur <= gapEnd) {
                // A stretch that goes on where the one before it ends with
                // the same value lengthens it: a width array that gives
                // each CID of a run the same width takes one piece.
                auto before = FPieces.lower_bound(std::uint32_t(cur));
                if (before != FPieces.begin() &&
                    std::uint64_t(std::prev(before)->second.Last) + 1 == cur &&
                    std::prev(before)->second.Value == Value)
                    std::prev(before)->second.Last = std::uint32_t(gapEnd);
                else
                    FPieces.emplace(std::uint32_t(cur), Piece{std::uint32_t(gapEnd), Value});
            }
            if (!inside) break;
            cur = std::uint64_t(next->second) + 1;
        }
        Cover(First, Last);
    }

    // The value of Code; nullptr when no interval holds it.
    const V* Find(std::uint32_t Code) const {
        auto it = FPieces.upper_bound(Code);
        if (it == FPieces.begin()) return nullptr;
        --it;
        return Code <= it->second.Last ? &it->second.Value : nullptr;
    }

    bool Empty() const { return FPieces.empty(); }
    // Number of disjoint stretches holding one value each.
    std::size_t PieceCount() const { return FPieces.size(); }
    void Clear() {
        FPieces.clear();
        FCovered.clear();
    }

private:
    struct Piece {
        std::uint32_t Last;
        V Value;
    };

    // Merges First..Last into the covered runs (runs that touch are joined).
    void Cover(std::uint32_t First, std::uint32_t Last) {
        std::uint32_t lo = First, hi = Last;
        auto it = FCovered.upper_bound(First);
        if (it != FCovered.begin()) {
            auto prev = std::prev(it);
            if (std::uint64_t(prev->second) + 1 >= First) it = prev;
        }
        while (it != FCovered.end() && std::uint64_t(it->first) <= std::uint64_t(hi) + 1) {
            lo = std::min(lo, it->first);
            hi = std::max(hi, it->second);
            it = FCovered.erase(it);
        }
        FCovered.emplace(lo, hi);
    }

    std::map<std::uint32_t, Piece> FPieces;           // first code → stretch
    std::map<std::uint32_t, std::uint32_t> FCovered;  // disjoint runs, first → last
};

// Widths of the CIDs of a composite font, in thousandths of the text space
// unit: intervals of CIDs and the default width. The first width given to a
// CID wins, and so does the first default.
class TPDFCIDWidths {
public:
    void AddRange(std::uint32_t FirstCID, std::uint32_t LastCID, std::int32_t Width) {
        FRanges.Add(FirstCID, LastCID, Width);
    }
    void AddDefault(std::int32_t Width) {
        if (!FDefault) FDefault = Width;
    }
    // The width given to CID; empty when none was.
    std::optional<std::int32_t> Width(std::uint32_t CID) const {
        if (const std::int32_t* w = FRanges.Find(CID)) return *w;
        return std::nullopt;
    }
    std::optional<std::int32_t> Default() const { return FDefault; }
    bool Empty() const { return FRanges.Empty() && !FDefault; }

private:
    TPDFIntervalMap<std::int32_t> FRanges;
    std::optional<std::int32_t> FDefault;
};

// The ranges of a font's ToUnicode CMap with an index that finds, for a
// code, the first range holding it.
class TPDFDisplayRanges {
public:
    void Assign(TPDFCMap Ranges);
    const TPDFCMap& Ranges() const { return FRanges; }
    bool Empty() const { return FRanges.empty(); }
    // The first range with StartCode <= Code <= EndCode; nullptr when none.
    const TPDFCMapEntry* Find(std::uint32_t Code) const;

private:
    TPDFCMap FRanges;
    TPDFIntervalMap<std::uint32_t> FIndex;  // code → index in FRanges
};

// Type 1 (PFB or PFA text, or the three parts of a font stream) and CFF
// programs (bare or OpenType) are read by a loader, the Type 1 decoder's
// unless the collection is given another. The loader returns null when the
// program does not load, and may replace Encoding (the font's glyph names so
// far) by the program's own encoding. StreamDict is the font stream's
// dictionary, when the program came from one; Find resolves references met
// in it.
enum class TPDFProgramKind { Type1, CFF };
using TPDFProgramLoader = std::function<std::unique_ptr<TPDFFontRasterizer>(
    TPDFProgramKind Kind, std::string Data, TPDFDictionary* StreamDict,
    const TPDFFindObjectEvent& Find, TPDFCharsetNames& Encoding)>;
// The Type 1 decoder as such a loader.
std::unique_ptr<TPDFFontRasterizer> LoadType1Program(TPDFProgramKind Kind, std::string Data,
                                                     TPDFDictionary* StreamDict,
                                                     const TPDFFindObjectEvent& Find,
                                                     TPDFCharsetNames& Encoding);

// The format of an embedded font program by its first bytes: documents
// label programs wrongly (a TrueType program as CFF data), and the program
// is read as what it is.
enum class TPDFProgramFormat { Unknown, TrueType, OpenTypeCFF, CFF, Type1 };
TPDFProgramFormat SniffFontProgram(std::string_view Data);

// One analysed font of a document.
class TPDFFontCollectionData {
public:
    TPDFFontCollectionData();
    TPDFFontCollectionData(const TPDFFontCollectionData&) = delete;
    TPDFFontCollectionData& operator=(const TPDFFontCollectionData&) = delete;

    // Object number of the font's reference; 0 for a direct dictionary.
    std::int32_t ObjNum = 0;
    // Advance of each one-byte code, thousandths of the text space unit.
    std::array<double, 256> Widths{};
    std::int32_t DW2_v = 880, DW2_w1 = -1000;
    std::string FontName;
    std::unique_ptr<TPDFFontRasterizer> Rasterizer;
    // Glyph name of each one-byte code.
    TPDFCharsetNames Encoding;
    // A symbolic TrueType font with /Differences: the names they give codes
    // (empty for the others), for codes its program holds under no code.
    std::unique_ptr<TPDFCharsetNames> DifferenceNames;
    bool IsComposite = false;
    // Widths of a composite font's CIDs; nil for simple fonts.
    std::unique_ptr<TPDFCIDWidths> CIDWidths;
    double Ascent = 0, Descent = 0;
    TPDFFontBound Bound;
    // Unicode text of each one-byte code.
    std::array<std::u16string, 256> DisplayCSW;
    // Ranges of the font's ToUnicode CMap.
    TPDFDisplayRanges DisplayCS2;
    std::int32_t FirstChar = 0, LastChar = 0;
    // CID to glyph index, or for non-embedded CJK fonts a shared CID to
    // Unicode table; nil when neither. Owned only with HasOwnCIDToGIDMap.
    const TVPLWordPairList* CIDToGIDMap = nullptr;
    bool HasOwnCIDToGIDMap = false;
    bool EncodingBuiltIn = false;
    // CMap id of a composite font's encoding CMap; -1 when none.
    std::int32_t GIDToCIDMap = -1;
    std::unique_ptr<TKorbexPDFLibraryCMap> ToUnicodeMap;
    // The CID-to-Unicode table of the Adobe collection whose UCS2 CMap the
    // ToUnicode map uses (/Adobe-Korea1-UCS2 usecmap): it answers for the
    // codes the map leaves out, each read as a CID. Shared, never owned;
    // nil when the map uses none.
    const TVPLWordPairList* ToUnicodeParent = nullptr;
    bool SingleByteCMap = false;
    // What a composite font's codes stand for where its ToUnicode map says
    // nothing: the CID-to-Unicode table of its character collection
    // (shared, never owned; nil for a collection without one), and under a
    // predefined Unicode CMap the form in which the codes spell their
    // characters themselves.
    const TVPLWordPairList* CIDToUnicode = nullptr;
    enum TUnicodeCodes : std::uint8_t { ucNone, ucUTF16, ucUTF8, ucUTF32 } UnicodeCodes = ucNone;
    std::string CIDEncoding;
    // The writing mode of an embedded CMap (0 or 1); -1 for a named CMap,
    // whose name tells it.
    std::int8_t WMode = -1;
    // Glyphs advance down a column: a named CMap ending in -V, or an
    // embedded CMap of writing mode 1.
    bool VerticalWriting() const {
        if (WMode >= 0) return WMode == 1;
        return CIDEncoding.size() >= 2 &&
               CIDEncoding.compare(CIDEncoding.size() - 2, 2, "-V") == 0;
    }
    // Registry-Ordering-Supplement of a descendant font; empty for simple fonts.
    std::string CIDSystemInfo;
    bool AdobeGIDType0 = false;
    TPDFEncodingVector Enc = peStandard;
    std::string Panose;
    bool Embedded = false;
    bool Subsetted = false;
    // The kind of embedded program the analysis found (whether or not it
    // loaded): none, a TrueType (FontFile2), Type 1 (FontFile) or CFF
    // (FontFile3, or CFF data in FontFile2) program.
    enum TProgram : std::uint8_t { fpNone, fpTrueType, fpType1, fpCFF } Program = fpNone;
    std::string SubType;

    // What the rasterizer resolved each code's glyph to
    // (TPDFFontRasterizer::ResolveGlyph), filled by the renderer the first
    // time a code is shown; kUnresolved until then. NotdefCodes: the codes
    // resolved so far whose glyph name is ".notdef". Composite fonts keep
    // the same per glyph number below 65536, in blocks of 256 numbers made
    // when a number of the block is first shown: a page shows few of a
    // font's numbers, and one flat table would cost 256 KB a font.
    // ResolvedFor is the rasterizer the answers came from.
    static constexpr std::int32_t kUnresolved = -3;
    std::array<std::int32_t, 256> ResolvedGlyphs;
    std::bitset<256> NotdefCodes;
    class TGlyphIdMemo {
    public:
        // The answer for Glyph (below 65536), kUnresolved until one is stored.
        std::int32_t& operator[](std::uint32_t Glyph) {
            if (FBlocks.empty()) FBlocks.resize(256);
            std::unique_ptr<std::array<std::int32_t, 256>>& Block = FBlocks[(Glyph >> 8) & 0xFF];
            if (!Block) {
                Block = std::make_unique<std::array<std::int32_t, 256>>();
                Block->fill(kUnresolved);
            }
            return (*Block)[Glyph & 0xFF];
        }
        void clear() { FBlocks.clear(); }

    private:
        std::vector<std::unique_ptr<std::array<std::int32_t, 256>>> FBlocks;
    };
    TGlyphIdMemo ResolvedGlyphIds;
    const TPDFFontRasterizer* ResolvedFor = nullptr;
    // Forgets the answers when the rasterizer is not the one they came from.
    void CheckResolvedGlyphs() {
        if (ResolvedFor == Rasterizer.get()) return;
        ResolvedFor = Rasterizer.get();
        ResolvedGlyphs.fill(kUnresolved);
        NotdefCodes.reset();
        ResolvedGlyphIds.clear();
    }

    // Makes Map the entry's own CID to glyph table.
    void SetOwnCIDToGIDMap(std::unique_ptr<TVPLWordPairList> Map);

private:
    std::unique_ptr<TVPLWordPairList> FOwnCIDToGIDMap;
};

class TPDFFontCollection : public TPDFFontCollectionBase {
public:
    TPDFFontCollection() = default;
    TPDFFontCollection(const TPDFFontCollection&) = delete;
    TPDFFontCollection& operator=(const TPDFFontCollection&) = delete;
    ~TPDFFontCollection() override;

    TPDFFindObjectEvent FOnFindObject;
    TPDFCryptStreamEvent FOnDecrypt;
    TPDFCryptStreamEvent FOnEncrypt;
    // Set by the renderer before each render: True for a text-extraction pass.
    bool FUsingTextFunnel = false;
    // Set to True by the renderer when its settings ask for installed fonts
    // drawn directly; never cleared by it.
    bool FDirectFonts = false;
    // Reads embedded Type 1 and CFF programs; left empty, such fonts are
    // drawn with an installed face.
    TPDFProgramLoader FProgramLoader = LoadType1Program;
    // Handed to every Type 3 font analysed: reads the inline images of its
    // glyph procedures. The image decoder sits above this library; whoever
    // makes the collection lends it.
    TPDFType3InlineImageParser FType3InlineImageParser;
    // The device masks of this collection's glyphs, made by the first
    // renderer that draws with it and shared by every later one: masks are
    // keyed by the rasterizers this collection keeps, so they stay good for
    // every page of the document.
    std::shared_ptr<TGlyphCache> FGlyphMasks;

    // The current font; nil before any font was selected.
    TPDFFontCollectionData* FoundFontData() const { return FFoundFontData; }
    // Makes an entry of this collection current again (the renderer keeps
    // the entries of fonts given as direct dictionaries, which have no
    // object number to find them by).
    void SetFoundFontData(TPDFFontCollectionData* Data) { FFoundFontData = Data; }

    // Makes the font of Ref current, analysing it on first use.
    void GetFontData(TPDFIndRef* Ref);
    // Makes the analysed font with that object number current again;
    // nothing when none has it.
    void FastGetFontData(std::int32_t ObjNum);
    // Analyses a font dictionary given directly (every call appends a new
    // entry, object number 0) and makes the new entry current.
    void GetFontDataFromDict(TPDFDictionary* Dict);
    // Appends exactly one entry for one font, whatever its dictionary holds.
    // ParentDict is the composite font whose descendant RefOrDict is, else
    // nil. A failure while the font's data is read (a filter, a program)
    // gives the font the installed face of its name and is noted in
    // AnalysisErrors.
    void AnalyseFont(TPDFObject* RefOrDict, TPDFDictionary* ParentDict);
    struct TAnalysisError {
        std::int32_t ObjNum;
        std::string Message;
    };
    const std::vector<TAnalysisError>& AnalysisErrors() const { return FAnalysisErrors; }

    // The codes of a string shown with the current font, split by its
    // encoding CMap (no CMap: no codes); byte pairs, first byte high, for a
    // font with neither a character collection nor a CMap. Sizes, when
    // given, receives the number of bytes of each code.
    void GetCodeList(std::string_view Text, TCMapCodeList& CodeList,
                     std::vector<std::uint8_t>* Sizes = nullptr) const;
    // The Unicode text of a code of the current font.
    std::u16string GetWideMap(std::int64_t CharCode) const;
    // The text a code of the current font gives extracted page text, code
    // by code: the ToUnicode map's text where the map lists the code; else
    // for a composite font its CID's character in the collection's table,
    // or the code itself under a Unicode CMap; else for a simple font
    // the character of its glyph name (also in the uniXXXX, uXXXX, suffixed
    // and "_"-joined forms), or the code itself from 32 on. Ligatures come
    // out as their letters. Empty when nothing gives the code a character
    // (a composite font's caller may still ask GetWideMap). CodeSize is the
    // number of bytes the code was shown with, 0 when not known.
    std::u16string PageText(std::uint32_t Code, int CodeSize = 0) const;

    // The CMap list of the collection.
    TPDFCMapResources& CMaps() { return FCMaps; }
    const TPDFCMapResources& CMaps() const { return FCMaps; }
    int ResourceCMapGetValue(int CMapId, std::uint32_t Code, int CodeSize = 0) const {
        return FCMaps.ResourceCMapGetValue(CMapId, Code, CodeSize);
    }

    std::size_t FontDataCount() const { return FFontData.size(); }
    TPDFFontCollectionData* FontData(std::size_t Index) const {
        return Index < FFontData.size() ? FFontData[Index].get() : nullptr;
    }
    // Appends Entry as analysed (used by the analysis) and returns it.
    TPDFFontCollectionData* AddFontData(std::unique_ptr<TPDFFontCollectionData> Entry);

    // Ref's object through OnFindObject when assigned, else through Ref
    // itself; an object that is not a reference is its own answer.
    TPDFObject* FindObject(TPDFObject* RefOrObj) const;

private:
    void AnalyseFontEntry(TPDFObject* RefOrDict, TPDFDictionary* ParentDict);
    std::vector<TAnalysisError> FAnalysisErrors;
    // Adds the entries appended since the last rebuild to the object number
    // index; the first entry of a number keeps it.
    void RebuildMap();

    std::vector<std::unique_ptr<TPDFFontCollectionData>> FFontData;
    std::unordered_map<std::int32_t, std::size_t> FMap;  // object number → entry index
    std::size_t FMapped = 0;                             // entries already in FMap
    TPDFFontCollectionData* FFoundFontData = nullptr;
    TPDFCMapResources FCMaps;
};

}  // namespace velmo
