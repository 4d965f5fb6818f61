// The built-in CJK fonts: one Japanese and three Korean CID fonts in four
// styles each, written as a Type0 font over a CIDFontType0 descendant that
// viewers take from their own font collections.
#include "fonts/CJKFonts.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <vector>

#include "core/Flate.h"
#include "core/FontConst.h"
#include "core/StringHelpers.h"
#include "core/Structure.h"
#include "fonts/CMapResources.h"
#include "fonts/Font.h"

namespace velmo {

namespace {

struct TCJKFontRow {
    const char* FontName;
    const char* Encoding;  // the predefined Unicode CMap
    const char* Ordering;
    int32_t Supplement;
    int32_t Ascent, CapHeight, Descent, Flags;
    std::array<int32_t, 4> BBox;  // llx lly urx ury
    std::array<uint8_t, 12> Panose;
    // Position of the font's code-width table in the built-in width data;
    // its W array follows it.
    size_t WidthData;
};

// Rows by (font ID - 1) / 4.
// clang-format off
constexpr std::array<TCJKFontRow, 4> kCJKFontRows = {{
    {"HeiseiKakuGo-W5", "UniJIS-UCS2-H", "Japan1", 4, 752, 737, -221, 4, {-92, -250, 1010, 922},
     {0x08, 0x01, 0x02, 0x0B, 0x06, 0, 0, 0, 0, 0, 0, 0}, 0},
    {"HYGoThic-Medium", "UniKS-UCS2-H", "Korea1", 1, 880, 880, -120, 4, {-6, -145, 1003, 880},
     {0x08, 0x01, 0x02, 0x0B, 0x06, 0, 0, 0, 0, 0, 0, 0}, 2},
    {"HYSMyeongJo-Medium", "UniKS-UCS2-H", "Korea1", 1, 880, 880, -120, 6, {0, -148, 1001, 880},
     {0x01, 0x05, 0x02, 0x02, 0x06, 0, 0, 0, 0, 0, 0, 0}, 2},
    {"HYSMyeongJoStd-Medium", "UniKS-UCS2-H", "Korea1", 1, 880, 880, -120, 6,
     {0, -148, 1001, 880}, {0x01, 0x05, 0x00, 0x00, 0x06, 0, 0, 0, 0, 0, 0, 0}, 2},
}};
// clang-format on

const TCJKFontRow* CJKFontRow(int32_t CJKFontID) {
    if (CJKFontID < 1 || CJKFontID > 16) return nullptr;
    return &kCJKFontRows[size_t((CJKFontID - 1) / 4)];
}

const TCJKFontRow* CJKFontRowByName(std::string_view FontName) {
    for (const TCJKFontRow& R : kCJKFontRows)
        if (FontName == R.FontName) return &R;
    return nullptr;
}

// The style suffix: the remainder keeps the sign of the ID, and a negative
// one gives no style.
const char* CJKStyleSuffix(int32_t CJKFontID) {
    switch (CJKFontID % 4) {
        case 2:
            return ",Bold";
        case 3:
            return ",BoldItalic";
        case 0:
            return ",Italic";
        default:
            return "";
    }
}

// Widths by CID of a W array's text ("c [w …]" lists and "c1 c2 w"
// ranges); -1 for a CID without width. Reading stops at the first item
// that fits neither form.
std::vector<int32_t> CJKWidthsByCID(std::string_view Text) {
    std::vector<int32_t> ByCID(65536, -1);
    size_t P = 0;
    auto SkipSpace = [&] {
        while (P < Text.size() && std::isspace(uint8_t(Text[P]))) ++P;
    };
    auto Number = [&](int64_t& V) {
        SkipSpace();
        const size_t B = P;
        if (P < Text.size() && Text[P] == '-') ++P;
        while (P < Text.size() && std::isdigit(uint8_t(Text[P])) && P - B < 9) ++P;
        if (P == B || (P == B + 1 && Text[B] == '-')) return false;
        V = StrToIntDefA(Text.substr(B, P - B), 0);
        return true;
    };
    auto Punct = [&](char C) {
        SkipSpace();
        if (P < Text.size() && Text[P] == C) {
            ++P;
            return true;
        }
        return false;
    };
    auto Set = [&](int64_t CID, int64_t W) {
        if (CID >= 0 && CID < 65536) ByCID[size_t(CID)] = int32_t(W);
    };
    if (!Punct('[')) return ByCID;
    for (int64_t First = 0; Number(First);) {
        if (Punct('[')) {
            int64_t W = 0;
            for (int64_t C = First; Number(W); ++C) Set(C, W);
            if (!Punct(']')) break;
            continue;
        }
        int64_t Last = 0, W = 0;
        if (!Number(Last) || !Number(W)) break;
        for (int64_t C = std::max<int64_t>(First, 0); C <= Last && C < 65536; ++C) Set(C, W);
    }
    return ByCID;
}

// The code-width table of a font from the CID widths of its W array: every
// character the encoding CMap maps takes the width of its CID; widths of
// 1000 are left out, as the table's readers give 1000 for a missing width.
std::string CJKDerivedWidthTable(std::string_view WText, std::string_view Encoding) {
    const std::vector<int32_t> ByCID = CJKWidthsByCID(WText);
    TPDFCMapResources Resources;
    const int Id = Resources.GetCMAP(Encoding);
    if (Id < 0) return {};
    std::vector<uint16_t> ByChar(65536, 0);
    std::array<bool, 256> Used{};
    for (uint32_t U = 0; U < 65536; ++U) {
        const int CID = Resources.ResourceCMapGetValue(Id, U);
        if (CID < 0 || CID >= 65536) continue;
        const int32_t W = ByCID[size_t(CID)];
        if (W < 0 || W == 1000) continue;
        ByChar[U] = uint16_t(std::min<int32_t>(W, 0xFFFF));
        if (ByChar[U] != 0) Used[U >> 8] = true;
    }
    std::string Table;
    for (uint32_t H = 0; H < 256; ++H) {
        if (!Used[H]) continue;
        Table += char(H);
        for (uint32_t L = 0; L < 256; ++L) {
            const uint16_t W = ByChar[H << 8 | L];
            Table += char(W >> 8);
            Table += char(W & 0xFF);
        }
    }
    return Table;
}

// The W array text of a font; empty when it has none.
std::string CJKWArrayText(const TCJKFontRow& Row) {
    return FlateDecompress(CJKWidthData()[Row.WidthData + 1]);
}

}  // namespace

const std::string& CJKCodeWidthTable(std::string_view FontName) {
    // One table per row, in the order of the rows; built together once.
    static const std::array<std::string, 4> Tables = [] {
        std::array<std::string, 4> T;
        for (size_t I = 0; I < kCJKFontRows.size(); ++I) {
            const TCJKFontRow& Row = kCJKFontRows[I];
            // A table of its own serves as it is; otherwise it comes from the
            // font's W array.
            T[I] = FlateDecompress(CJKWidthData()[Row.WidthData]);
            if (T[I].empty()) {
                const std::string W = CJKWArrayText(Row);
                if (!W.empty()) T[I] = CJKDerivedWidthTable(W, Row.Encoding);
            }
        }
        return T;
    }();
    static const std::string None;
    const TCJKFontRow* Row = CJKFontRowByName(FontName);
    return Row ? Tables[size_t(Row - kCJKFontRows.data())] : None;
}

bool TPDFFont::NewCJKFont(int32_t CJKFontID) {
    const TCJKFontRow* Row = CJKFontRow(CJKFontID);
    const std::string Style = CJKStyleSuffix(CJKFontID);
    const std::string Encoding = Row ? Row->Encoding : "";
    if (Row) FFontName = Row->FontName;
    const std::string Name = FFontName;

    FFontDict = FStructure->NewDictionary();
    FIndRef = Register(FFontDict);
    FFontDict->Add("Type", FStructure->NewCommonName("Font"));
    TPDFDictionary* Descendant = FStructure->NewDictionary();
    FFontDict->Add("DescendantFonts", FStructure->NewArray({Register(Descendant)}));
    FFontDict->Add("BaseFont", FStructure->NewName(Name + "-" + Encoding + Style));
    FFontDict->Add("Subtype", FStructure->NewCommonName("Type0"));
    FFontDict->Add("Encoding", FStructure->NewName(Encoding));

    Descendant->Add("Type", FStructure->NewCommonName("Font"));
    Descendant->Add("DW", FStructure->NewNumeric(1000));
    TPDFDictionary* SystemInfo = FStructure->NewDictionary();
    if (Row) {
        SystemInfo->Add("Supplement", FStructure->NewNumeric(Row->Supplement));
        SystemInfo->Add("Ordering", FStructure->NewString(Row->Ordering, smLiteral));
        SystemInfo->Add("Registry", FStructure->NewString("Adobe", smLiteral));
    }
    Descendant->Add("CIDSystemInfo", SystemInfo);
    TPDFDictionary* Descriptor = FStructure->NewDictionary();
    Descendant->Add("FontDescriptor", Register(Descriptor));
    Descendant->Add("BaseFont", FStructure->NewName(Name + Style));
    Descendant->Add("Subtype", FStructure->NewCommonName("CIDFontType0"));
    const std::string WText = Row ? CJKWArrayText(*Row) : std::string();
    if (!WText.empty()) Descendant->Add("W", FStructure->Decode(WText));

    Descriptor->Add("Type", FStructure->NewCommonName("FontDescriptor"));
    Descriptor->Add("FontName", FStructure->NewName(Name + Style));
    Descriptor->Add("ItalicAngle", FStructure->NewNumeric(0));
    Descriptor->Add("StemV",
                    FStructure->NewNumeric(Style.find("Bold") != std::string::npos ? 140 : 80));
    Descriptor->Add("XHeight", FStructure->NewNumeric(553));
    TPDFDictionary* StyleDict = FStructure->NewDictionary();
    std::string Panose;
    if (Row) Panose.assign(Row->Panose.begin(), Row->Panose.end());
    StyleDict->Add("Panose", FStructure->NewString(Panose, smHex));
    Descriptor->Add("Style", StyleDict);
    Descriptor->Add("Ascent", FStructure->NewNumeric(Row ? Row->Ascent : 0));
    Descriptor->Add("CapHeight", FStructure->NewNumeric(Row ? Row->CapHeight : 0));
    Descriptor->Add("Descent", FStructure->NewNumeric(Row ? Row->Descent : 0));
    Descriptor->Add("Flags", FStructure->NewNumeric(Row ? Row->Flags : 0));
    const std::array<int32_t, 4> BBox = Row ? Row->BBox : std::array<int32_t, 4>{};
    Descriptor->Add("FontBBox", FStructure->NewIntArray({BBox[0], BBox[1], BBox[2], BBox[3]}));

    FCIDWidths = Row ? CJKCodeWidthTable(Row->FontName) : std::string();
    // The same metrics for every font, as measured text expects them.
    FAscent = 880;
    FDescent = -120;
    FBound = {-92, 922, 1010, -250};
    FFontType = ftCJK;
    FEncodingCMap->SetIdentityMapping();
    return true;
}

}  // namespace velmo
