#include "fonts/FontCollection.h"
#include "fonts/Type1Decoder.h"

#include <algorithm>
#include <utility>

#include "core/Flate.h"
#include "core/Glyphs.h"
#include "resources/Resources.h"

namespace velmo {

namespace {

// The Latin ligatures U+FB00 .. U+FB06 by their letters: page text spells
// them out, as other readers do, so that "ﬁnd" is found as "find". The
// long s of U+FB05 is written as the s it is read as.
constexpr std::u16string_view kLigatureLetters[] = {u"ff",  u"fi", u"fl", u"ffi",
                                                    u"ffl", u"st", u"st"};

bool IsLigature(char16_t C) { return C >= 0xFB00 && C <= 0xFB06; }

std::u16string WithoutLigatures(std::u16string Text) {
    if (std::none_of(Text.begin(), Text.end(), IsLigature)) return Text;
    std::u16string Out;
    Out.reserve(Text.size() + 4);
    for (char16_t C : Text) {
        if (IsLigature(C))
            Out += kLigatureLetters[C - 0xFB00];
        else
            Out += C;
    }
    return Out;
}

// Appends a code point as UTF-16; false (nothing appended) for a surrogate,
// NUL or a value beyond Unicode.
bool AppendCodePoint(std::u16string& Out, std::uint32_t CP) {
    if (CP == 0 || CP > 0x10FFFF || (CP >= 0xD800 && CP <= 0xDFFF)) return false;
    if (CP < 0x10000) {
        Out += static_cast<char16_t>(CP);
    } else {
        Out += static_cast<char16_t>(0xD800 + ((CP - 0x10000) >> 10));
        Out += static_cast<char16_t>(0xDC00 + ((CP - 0x10000) & 0x3FF));
    }
    return true;
}

bool HexDigits(std::string_view Digits, std::uint32_t& Value) {
    if (Digits.empty() || Digits.size() > 8) return false;
    Value = 0;
    for (char C : Digits) {
        int D;
        if (C >= '0' && C <= '9')
            D = C - '0';
        else if (C >= 'A' && C <= 'F')
            D = C - 'A' + 10;
        else if (C >= 'a' && C <= 'f')
            D = C - 'a' + 10;
        else
            return false;
        Value = Value << 4 | std::uint32_t(D);
    }
    return true;
}

// The characters of a glyph name by the usual naming rules: a suffix after
// "." is dropped, parts joined by "_" are read one by one (a ligature's
// letters), and a part is a glyph list name, "uni" with one or more groups
// of four hexadecimal digits, or "u" with four to six. Empty when no part
// gives a character.
std::u16string GlyphNameText(std::string_view Name) {
    Name = Name.substr(0, Name.find('.'));
    std::u16string Out;
    while (!Name.empty()) {
        const std::size_t End = Name.find('_');
        const std::string_view Part = Name.substr(0, End);
        Name = End == std::string_view::npos ? std::string_view() : Name.substr(End + 1);
        if (Part.empty()) continue;
        if (const std::uint16_t U = GlyphNameToUnicode(Part); U >= 0x20) {
            Out += char16_t(U);
            continue;
        }
        std::uint32_t V = 0;
        if (Part.size() > 3 && Part.substr(0, 3) == "uni" && (Part.size() - 3) % 4 == 0) {
            std::u16string Units;
            bool Ok = true;
            for (std::size_t I = 3; I < Part.size() && Ok; I += 4)
                Ok = HexDigits(Part.substr(I, 4), V) && AppendCodePoint(Units, V);
            if (Ok) {
                Out += Units;
                continue;
            }
        }
        if (Part.size() >= 5 && Part.size() <= 7 && Part[0] == 'u' && HexDigits(Part.substr(1), V))
            AppendCodePoint(Out, V);
    }
    return Out;
}

// The text of a code shown under a Unicode CMap: the code spells its own
// character in the CMap's form. Empty when it spells none.
std::u16string UnicodeCodeText(std::uint32_t Code, int Size,
                               TPDFFontCollectionData::TUnicodeCodes Form) {
    std::u16string Out;
    switch (Form) {
        case TPDFFontCollectionData::ucUTF16:
            if (Code > 0xFFFF) {
                const std::uint32_t Hi = Code >> 16, Lo = Code & 0xFFFF;
                if (Hi >= 0xD800 && Hi <= 0xDBFF && Lo >= 0xDC00 && Lo <= 0xDFFF)
                    AppendCodePoint(Out, 0x10000 + ((Hi - 0xD800) << 10) + (Lo - 0xDC00));
            } else {
                AppendCodePoint(Out, Code);
            }
            break;
        case TPDFFontCollectionData::ucUTF32:
            AppendCodePoint(Out, Code);
            break;
        case TPDFFontCollectionData::ucUTF8: {
            int N = Size;
            if (N <= 0) N = Code > 0xFFFFFF ? 4 : Code > 0xFFFF ? 3 : Code > 0xFF ? 2 : 1;
            if (N > 4) break;
            unsigned char B[4];
            for (int I = 0; I < N; ++I)
                B[I] = static_cast<unsigned char>(Code >> (8 * (N - 1 - I)));
            std::uint32_t CP = 0;
            const int Lead = B[0] < 0x80    ? 1
                             : B[0] >= 0xF0 ? 4
                             : B[0] >= 0xE0 ? 3
                             : B[0] >= 0xC0 ? 2
                                            : 0;
            if (Lead != N) break;
            CP = N == 1 ? B[0] : B[0] & (0x7F >> N);
            bool Ok = true;
            for (int I = 1; I < N; ++I) {
                Ok = Ok && (B[I] & 0xC0) == 0x80;
                CP = CP << 6 | (B[I] & 0x3F);
            }
            if (Ok) AppendCodePoint(Out, CP);
            break;
        }
        case TPDFFontCollectionData::ucNone:
            break;
    }
    return Out;
}

// The value beyond U+FFFF that a character collection's CID-to-Unicode
// table (as GetCIDToUnicodeTable gives it) holds for CID; 0 when none. The
// 16-bit tables keep 0 there; these values are read from their own
// resources once, on first use.
std::uint32_t WideCIDValue(const TVPLWordPairList* Table, std::uint16_t CID) {
    static constexpr int kCodePages[4] = {932, 936, 949, 950};
    using TWideValues = std::vector<std::pair<std::uint16_t, std::uint32_t>>;
    static const std::array<TWideValues, 4> Values = [] {
        std::array<TWideValues, 4> V;
        for (int I = 0; I < 4; ++I) {
            std::string Data;
            try {
                if (auto R = Resources::Find(Resources::kCIDToUnicodeWideBase + kCodePages[I]))
                    Data = FlateDecompress(*R);
            } catch (const std::exception&) {
                Data.clear();
            }
            for (std::size_t P = 0; P + 6 <= Data.size(); P += 6) {
                auto Byte = [&](std::size_t K) { return std::uint32_t(std::uint8_t(Data[P + K])); };
                V[I].emplace_back(std::uint16_t(Byte(0) | Byte(1) << 8),
                                  Byte(2) | Byte(3) << 8 | Byte(4) << 16 | Byte(5) << 24);
            }
            std::sort(V[I].begin(), V[I].end());
        }
        return V;
    }();
    for (int I = 0; I < 4; ++I) {
        const TVPLWordPairList* Own = nullptr;
        try {
            Own = GetCIDToUnicodeTable(kCodePages[I]);
        } catch (const std::exception&) {
            Own = nullptr;
        }
        if (Own != Table) continue;
        const auto It = std::lower_bound(Values[I].begin(), Values[I].end(),
                                         std::make_pair(CID, std::uint32_t(0)));
        return It != Values[I].end() && It->first == CID ? It->second : 0;
    }
    return 0;
}

// The character a CID-to-Unicode table gives CID (one beyond 16 bits read
// from the table's wide values); empty for none and for U+FFFD.
std::u16string CIDText(const TVPLWordPairList* Table, std::uint16_t CID) {
    std::u16string T;
    std::uint16_t U = 0;
    if (CID > 0 && Table->Lookup(CID, U) && U != 0xFFFD && !AppendCodePoint(T, U) && U == 0)
        AppendCodePoint(T, WideCIDValue(Table, CID));
    return T;
}

// The text a ToUnicode map gives a code of Size bytes (an identity map
// gives the code as one unit): an entry written with codes of that length
// first, so that a map that mixes one-byte and two-byte codes keeps <20>
// and <0020> apart. Empty when the map does not list the code.
std::u16string ListedToUnicodeText(const TKorbexPDFLibraryCMap& Map, std::uint32_t Code, int Size) {
    std::array<std::uint16_t, 4> Units{};
    std::u16string T;
    if (Map.GetValue(Code, Units, Size) < 0) return T;
    if (Units[0] == 0 && Units[1] == 0 && Units[2] == 0 && Units[3] == 0) {
        if (Code <= 0xFFFF) T = std::u16string(1, char16_t(Code));
        return T;
    }
    for (std::uint16_t U : Units)
        if (U != 0) T.push_back(char16_t(U));
    return T;
}

}  // namespace

// ---- TPDFDisplayRanges -------------------------------------------------------------

void TPDFDisplayRanges::Assign(TPDFCMap Ranges) {
    FRanges = std::move(Ranges);
    FIndex.Clear();
    for (std::size_t i = 0; i < FRanges.size(); ++i)
        FIndex.Add(FRanges[i].StartCode, FRanges[i].EndCode, static_cast<std::uint32_t>(i));
}

const TPDFCMapEntry* TPDFDisplayRanges::Find(std::uint32_t Code) const {
    const std::uint32_t* i = FIndex.Find(Code);
    return i ? &FRanges[*i] : nullptr;
}

// ---- TPDFFontCollectionData -----------------------------------------------------

TPDFFontCollectionData::TPDFFontCollectionData() {
    GetEncodingGlyphNames(peStandard, Encoding);
    ResolvedGlyphs.fill(kUnresolved);
}

void TPDFFontCollectionData::SetOwnCIDToGIDMap(std::unique_ptr<TVPLWordPairList> Map) {
    FOwnCIDToGIDMap = std::move(Map);
    CIDToGIDMap = FOwnCIDToGIDMap.get();
    HasOwnCIDToGIDMap = CIDToGIDMap != nullptr;
}

// ---- TPDFFontCollection ------------------------------------------------------------

TPDFFontCollection::~TPDFFontCollection() = default;

TPDFObject* TPDFFontCollection::FindObject(TPDFObject* RefOrObj) const {
    TPDFIndRef* ref = ObjAs<TPDFIndRef>(RefOrObj);
    if (!ref) return RefOrObj;
    if (FOnFindObject) return FOnFindObject(ref);
    return ref->Obj();
}

TPDFFontCollectionData* TPDFFontCollection::AddFontData(
    std::unique_ptr<TPDFFontCollectionData> Entry) {
    if (!Entry) return nullptr;
    FFontData.push_back(std::move(Entry));
    return FFontData.back().get();
}

void TPDFFontCollection::RebuildMap() {
    for (; FMapped < FFontData.size(); ++FMapped)
        FMap.try_emplace(FFontData[FMapped]->ObjNum, FMapped);
}

void TPDFFontCollection::GetFontData(TPDFIndRef* Ref) {
    if (!Ref) return;
    RebuildMap();
    if (auto it = FMap.find(Ref->ObjNum); it != FMap.end()) {
        FFoundFontData = FFontData[it->second].get();
        return;
    }
    const std::size_t before = FFontData.size();
    AnalyseFont(Ref, nullptr);
    if (FFontData.size() == before) return;
    FFontData.back()->ObjNum = Ref->ObjNum;
    TPDFFontCollectionData* last = FFontData.back().get();
    RebuildMap();
    FFoundFontData = last;
}

void TPDFFontCollection::FastGetFontData(std::int32_t ObjNum) {
    if (auto it = FMap.find(ObjNum); it != FMap.end()) FFoundFontData = FFontData[it->second].get();
}

void TPDFFontCollection::GetFontDataFromDict(TPDFDictionary* Dict) {
    AnalyseFont(Dict, nullptr);
    if (!FFontData.empty()) FFoundFontData = FFontData.back().get();
}

void TPDFFontCollection::GetCodeList(std::string_view Text, TCMapCodeList& CodeList,
                                     std::vector<std::uint8_t>* Sizes) const {
    CodeList.clear();
    if (Sizes) Sizes->clear();
    if (Text.empty() || !FFoundFontData) return;
    // A descendant font without /CIDSystemInfo still has the codes of the
    // encoding CMap its parent names: byte pairs only when there is none.
    if (FFoundFontData->CIDSystemInfo.empty() &&
        FCMaps.CMap(FFoundFontData->GIDToCIDMap) == nullptr) {
        CodeList.reserve(Text.size() / 2);
        for (std::size_t i = 0; i + 1 < Text.size(); i += 2) {
            CodeList.push_back(std::uint32_t(static_cast<unsigned char>(Text[i])) << 8 |
                               static_cast<unsigned char>(Text[i + 1]));
            if (Sizes) Sizes->push_back(2);
        }
        return;
    }
    if (!FCMaps.ResourceCMapCodeSplit(FFoundFontData->GIDToCIDMap, Text, CodeList, Sizes)) {
        CodeList.clear();
        if (Sizes) Sizes->clear();
    }
}

std::u16string TPDFFontCollection::GetWideMap(std::int64_t CharCode) const {
    const TPDFFontCollectionData* font = FFoundFontData;
    if (!font) return {};
    if (font->IsComposite) {
        if (font->DisplayCS2.Empty()) {
            if (font->CIDSystemInfo.empty()) return {};
            return std::u16string(1, static_cast<char16_t>(CharCode & 0xFFFF));
        }
        if (CharCode < 0 || CharCode > 0xFFFF) return {};
        // A text of several units advances only its last unit along the
        // range: "ffi" stays a ligature and never becomes "ggj".
        const TPDFCMapEntry* range = font->DisplayCS2.Find(std::uint32_t(CharCode));
        return range ? CMapEntryText(*range, std::uint32_t(CharCode)) : std::u16string();
    }
    if (CharCode < 0 || CharCode > 255) return {};
    const std::u16string& text = font->DisplayCSW[std::size_t(CharCode)];
    if (text.empty() || (text.size() == 1 && text[0] == 0))
        return std::u16string(1, static_cast<char16_t>(CharCode));
    return text;
}

std::u16string TPDFFontCollection::PageText(std::uint32_t Code, int CodeSize) const {
    const TPDFFontCollectionData* font = FFoundFontData;
    if (!font) return {};
    std::u16string T;
    if (font->ToUnicodeMap)
        T = ListedToUnicodeText(*font->ToUnicodeMap, Code, font->IsComposite ? CodeSize : 1);
    // What the ToUnicode map leaves out (in either reading of it), the
    // collection's UCS2 CMap that it uses gives.
    if (T.empty() && font->ToUnicodeParent && Code <= 0xFFFF && !font->DisplayCS2.Find(Code))
        T = CIDText(font->ToUnicodeParent, std::uint16_t(Code));
    if (font->IsComposite) {
        if (T.empty() && Code <= 0xFFFF)
            if (const TPDFCMapEntry* range = font->DisplayCS2.Find(Code))
                T = CMapEntryText(*range, Code);
        // The collection's character for the code's CID comes before the
        // code of a Unicode CMap: a private-use code stands for the
        // character its CID has.
        if (T.empty() && font->CIDToUnicode) {
            const int CID = font->GIDToCIDMap != -1
                                ? FCMaps.ResourceCMapGetValue(font->GIDToCIDMap, Code, CodeSize)
                                : static_cast<int>(Code);
            if (CID > 0 && CID <= 0xFFFF) T = CIDText(font->CIDToUnicode, std::uint16_t(CID));
        }
        if (T.empty() && font->UnicodeCodes != TPDFFontCollectionData::ucNone)
            T = UnicodeCodeText(Code, CodeSize, font->UnicodeCodes);
        return WithoutLigatures(std::move(T));
    }
    if (Code > 255) return {};
    if (T.empty()) {
        const std::u16string& D = font->DisplayCSW[Code];
        if (!D.empty() && !(D.size() == 1 && D[0] == 0)) T = D;
    }
    if (T.empty()) T = GlyphNameText(font->Encoding[Code]);
    if (T.empty() && font->DifferenceNames) T = GlyphNameText((*font->DifferenceNames)[Code]);
    // A code whose name says nothing reads as itself, as before; below the
    // blank that would be a control character, so it reads as nothing.
    if (T.empty() && Code >= 0x20) T = std::u16string(1, static_cast<char16_t>(Code));
    return WithoutLigatures(std::move(T));
}

}  // namespace velmo
