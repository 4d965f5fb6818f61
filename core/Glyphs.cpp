#include "core/Glyphs.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "core/Flate.h"
#include "core/FontConst.h"
#include "core/StringHelpers.h"
#include "core/StringList.h"
#include "platform/fonts/FontCatalog.h"
#include "platform/fonts/FontResources.h"
#include "resources/Resources.h"

namespace velmo {

namespace {

constexpr std::size_t kGlyphListIndexSize = ('z' - 'A' + 1) * 3;

struct GlyphListTables {
    std::string_view Bytes;  // the built-in resource, read in place
    // Where each entry of Bytes starts (its length byte), in the order of
    // the names and, among equal names, of the list: a few bytes an entry
    // where a hash map of the names took some fifty.
    std::vector<std::uint32_t> ByName;
    // First standard glyph (0-based) per Unicode value; -1 for none.
    std::unordered_map<std::uint16_t, int> LatinByUnicode;
    std::unordered_map<std::uint16_t, int> SymbolByUnicode;
};

std::string_view EntryName(std::string_view Bytes, std::uint32_t At) {
    return std::string_view(Bytes.data() + At + 1, static_cast<unsigned char>(Bytes[At]));
}

const GlyphListTables& Tables() {
    static const GlyphListTables tables = [] {
        GlyphListTables t;
        t.Bytes = Resources::Get(Resources::kGlyphList);
        const std::string_view b = t.Bytes;
        std::size_t pos = kGlyphListIndexSize;
        while (b.size() >= kGlyphListIndexSize && pos < b.size()) {
            std::size_t len = static_cast<unsigned char>(b[pos]);
            if (len == 0 || pos + 1 + len + 2 > b.size()) break;
            t.ByName.push_back(static_cast<std::uint32_t>(pos));
            pos += 1 + len + 2;
        }
        t.ByName.shrink_to_fit();
        // The resource generator writes the entries in the byte order of
        // their names (tools/resgen), so the positions are sorted as read;
        // of equal names, the first counts.
        for (int i = 0; i < kStandardGlyphCount; ++i)
            t.LatinByUnicode.emplace(StandardGlyphUnicodes[i], i);
        for (int i = 0; i < kSymbolGlyphCount; ++i)
            t.SymbolByUnicode.emplace(SymbolEncodingTable[i].Unicode, i);
        return t;
    }();
    return tables;
}

// "C" followed only by decimal digits, read as a 32-bit integer. A run of
// digits beyond that range is no number: the name then converts as any other.
bool CodeGlyphName(std::string_view Name, std::uint16_t& Value) {
    if (Name.size() < 2 || Name[0] != 'C') return false;
    std::int32_t v = 0;
    std::string_view digits = Name.substr(1);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (ec != std::errc() || end != digits.data() + digits.size()) return false;
    Value = static_cast<std::uint16_t>(v);
    return true;
}

int SymbolGlyphIndex(std::string_view Name) {
    static const std::unordered_map<std::string_view, int> byName = [] {
        std::unordered_map<std::string_view, int> m;
        for (int i = 0; i < kSymbolGlyphCount; ++i) m.emplace(SymbolEncodingTable[i].Name, i);
        return m;
    }();
    auto it = byName.find(Name);
    return it == byName.end() ? -1 : it->second;
}

}  // namespace

std::string_view GlyphList() { return Tables().Bytes; }

std::uint16_t GlyphNameToUnicode(std::string_view Name) {
    if (Name.empty()) return 0;
    std::uint16_t code = 0;
    if (CodeGlyphName(Name, code)) return code;
    if (Name[0] < 'A' || Name[0] > 'z') return 0;
    const GlyphListTables& t = Tables();
    auto it = std::lower_bound(
        t.ByName.begin(), t.ByName.end(), Name,
        [&t](std::uint32_t At, std::string_view N) { return EntryName(t.Bytes, At) < N; });
    if (it == t.ByName.end() || EntryName(t.Bytes, *it) != Name) return 0;
    const std::size_t value = *it + 1 + Name.size();
    return static_cast<std::uint16_t>(static_cast<unsigned char>(t.Bytes[value]) |
                                      static_cast<unsigned char>(t.Bytes[value + 1]) << 8);
}

std::array<std::u16string, 256> GlyphNamesToUnicode(const TPDFCharsetNames& Names) {
    std::array<std::u16string, 256> result;
    for (int i = 0; i < 256; ++i)
        result[i] = std::u16string(1, static_cast<char16_t>(GlyphNameToUnicode(Names[i])));
    return result;
}

std::array<std::string, 256> GlyphNamesToWinAnsi(const TPDFCharsetNames& Names) {
    std::array<std::string, 256> result;
    for (int i = 0; i < 256; ++i) {
        std::uint8_t b = UnicodeToWinAnsi(GlyphNameToUnicode(Names[i]));
        std::string_view name = Names[i];
        if (b == 0 && name.substr(0, 4) == "CID:") {
            // Text after "CID:" that is no 32-bit integer leaves the code 0.
            constexpr std::int64_t kBad = std::numeric_limits<std::int64_t>::min();
            std::int64_t v = StrToInt64DefA(name.substr(4), kBad);
            if (v >= std::numeric_limits<std::int32_t>::min() &&
                v <= std::numeric_limits<std::int32_t>::max())
                b = static_cast<std::uint8_t>(v);
        }
        result[i] = std::string(1, static_cast<char>(b));
    }
    return result;
}

std::uint8_t UnicodeToWinAnsi(std::uint16_t U) {
    const auto& m = Tables().LatinByUnicode;
    auto it = m.find(U);
    if (it == m.end()) return 0;
    int code = StandardLatinCharSet[it->second].WinAnsi;
    return code < 0 ? 0 : static_cast<std::uint8_t>(code);
}

std::string UnicodeToGlyphName(std::uint16_t U) {
    const auto& t = Tables();
    if (auto it = t.LatinByUnicode.find(U); it != t.LatinByUnicode.end())
        return StandardLatinCharSet[it->second].Name;
    if (auto it = t.SymbolByUnicode.find(U); it != t.SymbolByUnicode.end())
        return SymbolEncodingTable[it->second].Name;
    return {};
}

int GetStandardGlyphNumber(std::string_view Name) {
    // The set is stored in ascending byte order of the names.
    const TStandardGlyph* first = StandardLatinCharSet;
    const TStandardGlyph* last = StandardLatinCharSet + kStandardGlyphCount;
    const TStandardGlyph* it = std::lower_bound(
        first, last, Name,
        [](const TStandardGlyph& g, std::string_view n) { return std::string_view(g.Name) < n; });
    if (it == last || std::string_view(it->Name) != Name) return 0;
    return static_cast<int>(it - first) + 1;
}

void GetStandardFontWidths(int FontIndex, const TPDFCharsetNames& Names,
                           std::array<double, 256>& Widths) {
    if (FontIndex >= 1 && FontIndex <= 12) {
        for (int i = 0; i < 256; ++i) {
            int n = GetStandardGlyphNumber(Names[i]);
            Widths[i] = n > 0 ? StandardFontWidths[FontIndex - 1][n - 1] : kMissingGlyphWidth;
        }
    } else if (FontIndex == 13) {
        for (int i = 0; i < 256; ++i) {
            int n = SymbolGlyphIndex(Names[i]);
            Widths[i] = n >= 0 ? SymbolEncodingTable[n].Width : kMissingGlyphWidth;
        }
    } else if (FontIndex == 14) {
        for (int code = 32; code <= 254; ++code) Widths[code] = DingbatsFontWidths[code - 32];
    }
}

std::string GetDingbatsFontData() {
    static const std::string_view compressed = Resources::Get(Resources::kDingbatsFont);
    return FlateDecompress(compressed);
}

namespace {

struct FontFamilyCache {
    std::mutex Lock;
    // The lists of one set. Callers hold a list without owning it, so a list
    // made out of date by a font file added or taken back stays where it is
    // for the life of the cache; a rebuilt list equal to an earlier one is
    // handed out again, which keeps their number to the distinct lists seen.
    struct Slot {
        TVelmoPDFStringList* Current = nullptr;
        uint64_t Generation = 0;
        std::vector<std::unique_ptr<TVelmoPDFStringList>> Made;
    };
    std::map<int, Slot> Lists;
    // Lists made from families a caller gave: no font file changes them,
    // so they are made afresh on each call and an equal earlier one is
    // handed out again.
    std::map<int, Slot> GivenLists;
};

FontFamilyCache& FamilyCache() {
    static FontFamilyCache cache;
    return cache;
}

// Longest face name the platform hands out.
constexpr std::size_t kFaceNameSize = 32;

bool SameList(const TVelmoPDFStringList& A, const TVelmoPDFStringList& B) {
    if (A.Count() != B.Count()) return false;
    for (int i = 0; i < A.Count(); ++i)
        if (A.Get(i) != B.Get(i)) return false;
    return true;
}

void ReleaseLocked(FontFamilyCache& cache) {
    // Last made first.
    for (auto* lists : {&cache.Lists, &cache.GivenLists}) {
        while (!lists->empty()) {
            auto& made = std::prev(lists->end())->second.Made;
            while (!made.empty()) made.pop_back();
            lists->erase(std::prev(lists->end()));
        }
    }
}

}  // namespace

TVelmoPDFStringList* GetFontFamiliesByCharset(int CharSet, const TFontFamilySource* Given) {
    const bool given = Given != nullptr && *Given;
    FontFamilyCache& cache = FamilyCache();
    std::lock_guard<std::mutex> lock(cache.Lock);
    auto& slot = given ? cache.GivenLists[CharSet] : cache.Lists[CharSet];
    const uint64_t generation = given ? 0 : platform::FontResourceGeneration();
    if (!given && slot.Current && slot.Generation == generation) return slot.Current;
    auto list = std::make_unique<TVelmoPDFStringList>();
    std::string previous;
    bool first = true;
    std::vector<std::string> families =
        given ? (*Given)(CharSet) : platform::EnumFontFamiliesByCharset(CharSet);
    for (std::string& family : families) {
        if (family.size() > kFaceNameSize) family.resize(kFaceNameSize);
        if (family.empty() || family[0] == '@')  // vertical fonts
            continue;
        if (!first && list->CompareStrings(family, previous) == 0) continue;
        list->Add(family);
        previous = family;
        first = false;
    }
    list->Sort();
    slot.Generation = generation;
    for (auto it = slot.Made.rbegin(); it != slot.Made.rend(); ++it)
        if (SameList(**it, *list)) {
            slot.Current = it->get();
            return slot.Current;
        }
    slot.Made.push_back(std::move(list));
    slot.Current = slot.Made.back().get();
    return slot.Current;
}

bool FontFamilyListed(int CharSet, std::string_view Family, const TFontFamilySource* Given) {
    auto SameNoCase = [](std::string_view A, std::string_view B) {
        return A.size() == B.size() &&
               std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) {
                   return std::tolower(static_cast<unsigned char>(X)) ==
                          std::tolower(static_cast<unsigned char>(Y));
               });
    };
    // Given lists stand for a system of their own.
    const bool given = Given != nullptr && *Given;
    if (CharSet == 1 && !given) {
        for (const std::string& Name : platform::BuiltinFontFamilies())
            if (SameNoCase(Name, Family)) return true;
    }
    TVelmoPDFStringList* List = GetFontFamiliesByCharset(CharSet, Given);
    if (List == nullptr) return false;
    for (int32_t I = 0; I < List->Count(); ++I)
        if (SameNoCase(List->Strings(I), Family)) return true;
    return false;
}

void ReleaseFontFamilies() {
    FontFamilyCache& cache = FamilyCache();
    std::lock_guard<std::mutex> lock(cache.Lock);
    ReleaseLocked(cache);
}

}  // namespace velmo
