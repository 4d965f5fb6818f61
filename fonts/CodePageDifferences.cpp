#include "fonts/CodePageDifferences.h"

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "core/FontConst.h"
#include "core/Glyphs.h"
#include "core/Objects.h"
#include "core/StringHelpers.h"
#include "platform/text/AnsiCodePage.h"
#include "platform/text/CodePages.h"

namespace velmo {

namespace {

constexpr std::string_view kDifferences1252 =
    "[ 128 /Euro 142 /Zcaron 149 /bullet 153 /trademark 158 /zcaron 160 /space ]";
constexpr std::string_view kDifferences1254 =
    "[ 128 /Euro 149 /bullet 153 /trademark 160 /space 208 /Gbreve 221 /Idotaccent /Scedilla "
    "240 /gbreve 253 /dotlessi /scedilla ]";
constexpr std::string_view kDifferences1258 =
    "[ 128 /Euro 149 /bullet 153 /trademark 160 /space 195 /Abreve 204 /gravecomb 208 /Dcroat "
    "210 /hookabovecomb 213 /Ohorn 221 /Uhorn /tildecomb 227 /abreve 236 /acutecomb 240 "
    "/dcroat 242 /dotbelowcomb 245 /ohorn 253 /uhorn /dong ]";

// How the made texts choose their codes.
enum class TCodeChoice {
    AllFrom128,      // every code 128..255
    AllButOne,       // every code 128..255 except Skipped
    Range,           // every code First..Last
    DiffersWinAnsi,  // the codes whose character is not Windows-1252's
};

struct TMadePage {
    int32_t CodePage;
    TCodeChoice Choice;
    int First = 128, Last = 255, Skipped = -1;
    // Entries stated whatever the code page's characters are.
    bool StatesEuro = false, StatesBulletTrademarkSpace = false;
};

constexpr std::array<TMadePage, 10> kMadePages = {{
    {437, TCodeChoice::AllFrom128},
    {850, TCodeChoice::AllFrom128},
    {852, TCodeChoice::AllButOne, 128, 255, 170},
    {874, TCodeChoice::Range, 161, 247},
    {1250, TCodeChoice::AllFrom128},
    {1251, TCodeChoice::DiffersWinAnsi, 128, 255, -1, false, true},
    {1253, TCodeChoice::DiffersWinAnsi, 128, 255, -1, true, true},
    {1255, TCodeChoice::DiffersWinAnsi, 128, 255, -1, true, true},
    {1256, TCodeChoice::AllFrom128},
    {1257, TCodeChoice::DiffersWinAnsi, 128, 255, -1, true, true},
}};

// The character of each byte of a single-byte code page; no value for a
// byte the code page leaves unassigned. Empty when the system cannot
// convert the code page.
using TByteTable = std::array<std::optional<char32_t>, 256>;

std::optional<TByteTable> MakeByteTable(int32_t CodePage) {
    if (CodePage < 0 || !IsKnownCodePage(uint32_t(CodePage))) return std::nullopt;
    TByteTable table;
    for (int b = 0; b < 256; ++b)
        if (char16_t c = 0;
            CodePageCharToWide(uint32_t(CodePage), static_cast<unsigned char>(b), c))
            table[b] = c;
    return table;
}

// The glyph-list name of each Unicode value the list has: the standard Latin
// name where there is one, else an afii name (the names older readers know
// for Cyrillic, Hebrew and Arabic), else the shortest name, the first in
// byte order among equals. Only names that convert back to the same value
// are taken.
const std::unordered_map<char16_t, std::string>& NamesByUnicode() {
    static const std::unordered_map<char16_t, std::string> names = [] {
        std::unordered_map<char16_t, std::string> m;
        auto better = [](const std::string& a, std::string_view b) {
            bool afiiA = a.starts_with("afii"), afiiB = b.starts_with("afii");
            if (afiiA != afiiB) return afiiB;
            if (a.size() != b.size()) return b.size() < a.size();
            return b < a;
        };
        // The list: a 58-entry index of 3-byte positions, then entries of
        // name length, name and a 16-bit little-endian value.
        const std::string_view list = GlyphList();
        constexpr size_t kIndexSize = ('z' - 'A' + 1) * 3;
        size_t pos = kIndexSize;
        while (list.size() >= kIndexSize && pos < list.size()) {
            size_t len = static_cast<unsigned char>(list[pos]);
            if (len == 0 || pos + 1 + len + 2 > list.size()) break;
            std::string_view name(list.data() + pos + 1, len);
            auto value =
                static_cast<char16_t>(static_cast<unsigned char>(list[pos + 1 + len]) |
                                      static_cast<unsigned char>(list[pos + 2 + len]) << 8);
            pos += 1 + len + 2;
            if (value == 0 || GlyphNameToUnicode(name) != value) continue;
            auto [it, added] = m.try_emplace(value, name);
            if (!added && better(it->second, name)) it->second = name;
        }
        // Backwards, so the first standard glyph of a value wins.
        for (int i = kStandardGlyphCount - 1; i >= 0; --i) {
            std::string_view name = StandardLatinCharSet[i].Name;
            if (GlyphNameToUnicode(name) == StandardGlyphUnicodes[i])
                m[StandardGlyphUnicodes[i]] = name;
        }
        return m;
    }();
    return names;
}

// The name a made text gives a character; "space" for none and for the
// no-break space, which fonts and text treat as a space.
std::string CharacterGlyphName(std::optional<char32_t> C) {
    if (!C || *C == 0x00A0 || *C > 0xFFFF) return "space";
    const auto& names = NamesByUnicode();
    if (auto it = names.find(static_cast<char16_t>(*C)); it != names.end()) return it->second;
    // A few characters (two of Windows-1256) have no glyph-list name.
    return "uni" + IntToHexA(*C, 4);
}

std::string MakeDifferences(const TMadePage& Page) {
    std::optional<TByteTable> table = MakeByteTable(Page.CodePage);
    if (!table) return {};
    std::map<int, std::string> entries;
    if (Page.Choice == TCodeChoice::DiffersWinAnsi) {
        // A code the code page leaves unassigned keeps WinAnsi's glyph: text
        // converted to the code page never holds it.
        for (int code = 128; code <= 255; ++code) {
            std::optional<char32_t> c = (*table)[code];
            if (c && *c != AnsiCharToWide(static_cast<unsigned char>(code)))
                entries[code] = CharacterGlyphName(c);
        }
        if (Page.StatesEuro) entries[128] = "Euro";
        if (Page.StatesBulletTrademarkSpace) {
            entries[149] = "bullet";
            entries[153] = "trademark";
            entries[160] = "space";
        }
    } else {
        for (int code = Page.First; code <= Page.Last; ++code)
            if (code != Page.Skipped) entries[code] = CharacterGlyphName((*table)[code]);
    }
    std::string text = "[ ";
    int next = -1;
    for (const auto& [code, name] : entries) {
        if (code != next) text += std::to_string(code) + ' ';
        text += '/' + name + ' ';
        next = code + 1;
    }
    return text + ']';
}

// The value a bfchar line gives a name.
uint16_t DifferencesNameValue(std::string_view Name) {
    uint16_t u = GlyphNameToUnicode(Name);
    if (u != 0 || Name.size() != 7 || !Name.starts_with("uni")) return u;
    uint16_t v = 0;
    for (char c : Name.substr(3)) {
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) return 0;
        v = static_cast<uint16_t>(v << 4 | d);
    }
    return v;
}

}  // namespace

std::string_view CodePageDifferences(int32_t CodePage) {
    switch (CodePage) {
        case 1252:
            return kDifferences1252;
        case 1254:
            return kDifferences1254;
        case 1258:
            return kDifferences1258;
        default:
            break;
    }
    static std::array<std::once_flag, kMadePages.size()> once;
    static std::array<std::string, kMadePages.size()> texts;
    for (size_t i = 0; i < kMadePages.size(); ++i) {
        if (kMadePages[i].CodePage != CodePage) continue;
        std::call_once(once[i], [i] { texts[i] = MakeDifferences(kMadePages[i]); });
        return texts[i];
    }
    return {};
}

std::string BuildDifferencesToUnicode(std::string_view /*EncodingName*/,
                                      const TPDFArray* Differences) {
    std::string lines;
    int64_t n = 0;
    // 64 bits: a code advanced past the 32-bit range must not wrap.
    int64_t code = 0;
    if (Differences) {
        for (int32_t i = 0; i < Differences->Count(); ++i) {
            const TPDFObject* item = Differences->GetItem(i);
            if (!item) continue;
            if (item->SpyType == TPDFNumeric::Tag) {
                code = static_cast<const TPDFNumeric*>(item)->AsInteger();
            } else if (item->SpyType == TPDFName::Tag) {
                lines +=
                    '<' + IntToHexA(code, 2) + "> <" +
                    IntToHexA(DifferencesNameValue(static_cast<const TPDFName*>(item)->Name()), 4) +
                    ">\r\n";
                ++code;
                ++n;
            }
        }
    }
    std::string cmap =
        "/CIDInit /ProcSet findresource begin\r\n"
        "12 dict begin\r\n"
        "begincmap\r\n"
        "/CIDSystemInfo\r\n"
        "<< /Registry (Adobe)\r\n"
        "/Ordering ()\r\n"
        "/Supplement 0\r\n"
        ">> def\r\n"
        "/CMapName /Adobe--000 def\r\n"
        "/CMapType 2 def\r\n"
        "1 begincodespacerange\r\n"
        "<00> <FF>\r\n"
        "endcodespacerange\r\n";
    cmap += std::to_string(n) + " beginbfchar\r\n";
    cmap += lines;
    cmap +=
        "\r\n"
        "endbfchar\r\n"
        "endcmap\r\n"
        "CMapName currentdict /CMap defineresource pop\r\n"
        "end\r\n"
        "end\r\n";
    return cmap;
}

}  // namespace velmo
