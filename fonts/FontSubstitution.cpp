#include "fonts/FontSubstitution.h"

#include <array>
#include <cctype>

#include "core/CMap.h"
#include "core/FontConst.h"
#include "core/Glyphs.h"
#include "core/StringList.h"
#include "platform/fonts/FontCatalog.h"

namespace velmo {

namespace {

std::string Compact(std::string_view Family) {
    std::string C;
    for (char Ch : Family)
        if (Ch != ' ' && Ch != '-') C.push_back(Ch);
    return C;
}

void ReplaceAll(std::string& S, std::string_view From, std::string_view To) {
    for (size_t P = S.find(From); P != std::string::npos; P = S.find(From, P + To.size()))
        S.replace(P, From.size(), To);
}

// True when Family is installed for character set Charset (its list
// compared without case).
bool Installed(int Charset, std::string_view Family, const TFontFamilySource* Families) {
    return FontFamilyListed(Charset, Family, Families);
}

bool StartsWith(std::string_view S, std::string_view P) { return S.substr(0, P.size()) == P; }

// The Dingbats font's built-in encoding from code 32 on, one glyph name per
// code separated by spaces; "." marks a code without a glyph.
constexpr std::string_view kDingbatsEncoding =
    "space a1 a2 a202 a3 a4 a5 a119 a118 a117 a11 a12 a13 a14 a15 a16 a105 a17 a18 a19 a20 a21 "
    "a22 a23 a24 a25 a26 a27 a28 a6 a7 a8 a9 a10 a29 a30 a31 a32 a33 a34 a35 a36 a37 a38 a39 "
    "a40 a41 a42 a43 a44 a45 a46 a47 a48 a49 a50 a51 a52 a53 a54 a55 a56 a57 a58 a59 a60 a61 "
    "a62 a63 a64 a65 a66 a67 a68 a69 a70 a71 a72 a73 a74 a203 a75 a204 a76 a77 a78 a79 a81 a82 "
    "a83 a84 a97 a98 a99 a100 . a89 a90 a93 a94 a91 a92 a205 a85 a206 a86 a87 a88 a95 a96 . . "
    ". . . . . . . . . . . . . . . . . a101 a102 a103 a104 a106 a107 a108 a112 a111 a110 a109 "
    "a120 a121 a122 a123 a124 a125 a126 a127 a128 a129 a130 a131 a132 a133 a134 a135 a136 a137 "
    "a138 a139 a140 a141 a142 a143 a144 a145 a146 a147 a148 a149 a150 a151 a152 a153 a154 a155 "
    "a156 a157 a158 a159 a160 a161 a163 a164 a196 a165 a192 a166 a167 a168 a169 a170 a171 a172 "
    "a173 a162 a174 a175 a176 a177 a178 a179 a193 a180 a199 a181 a200 a182 . a201 a183 a184 "
    "a197 a185 a194 a198 a186 a195 a187 a188 a189 a190 a191 . ";

// The URW families standing in for the standard fonts of rows 1 … 12, and
// the style of each row.
struct TStandardFace {
    const char* Family;
    bool Bold, Italic;
};
constexpr std::array<TStandardFace, 12> kStandardFaces = {{
    {"Nimbus Mono PS", false, false},
    {"Nimbus Mono PS", true, false},
    {"Nimbus Mono PS", true, true},
    {"Nimbus Mono PS", false, true},
    {"Nimbus Sans", false, false},
    {"Nimbus Sans", true, false},
    {"Nimbus Sans", true, true},
    {"Nimbus Sans", false, true},
    {"Nimbus Roman", false, false},
    {"Nimbus Roman", true, false},
    {"Nimbus Roman", false, true},
    {"Nimbus Roman", true, true},
}};
constexpr const char* kNarrowSansFamily = "Nimbus Sans Narrow";

}  // namespace

std::string StandardFontKey(std::string_view BaseFont) {
    std::string N(BaseFont);
    if (N.size() > 7 && N[6] == '+') {
        bool Tag = true;
        for (int I = 0; I < 6; ++I) Tag = Tag && N[size_t(I)] >= 'A' && N[size_t(I)] <= 'Z';
        if (Tag) N.erase(0, 7);
    }
    if (N.ends_with("MT")) N.resize(N.size() - 2);
    if (const size_t P = N.find("MT-"); P != std::string::npos) N.erase(P, 3);
    return N;
}

bool StandardFontFace(std::string_view BaseFont, platform::TPlatformFont& Font,
                      const TFontFamilySource* Families) {
    const std::string N = StandardFontKey(BaseFont);
    TStandardFace Face{};
    // The narrow sans is no row of the table: its name and the style words
    // after it.
    bool Narrow = false;
    for (std::string_view Prefix :
         {"Helvetica-Narrow", "HelveticaNarrow", "Helvetica,Narrow", "ArialNarrow", "Arial-Narrow"})
        if (N.starts_with(Prefix)) {
            const std::string_view Rest = std::string_view(N).substr(Prefix.size());
            Face = {kNarrowSansFamily, Rest.find("Bold") != std::string_view::npos,
                    Rest.find("Oblique") != std::string_view::npos ||
                        Rest.find("Italic") != std::string_view::npos};
            Narrow = true;
            break;
        }
    if (!Narrow) {
        const int Row = StandardFontRow(N);
        if (Row < 1 || Row > int(kStandardFaces.size())) return false;
        Face = kStandardFaces[size_t(Row - 1)];
    }
    if (!Installed(1, Face.Family, Families)) return false;
    Font.Family = Face.Family;
    Font.Bold = Face.Bold;
    Font.Italic = Face.Italic;
    return true;
}

void GetDingbatsEncodingNames(TPDFCharsetNames& Names) {
    for (std::string& Name : Names) Name = ".notdef";
    size_t Code = 32;
    for (size_t P = 0; P < kDingbatsEncoding.size() && Code < Names.size(); ++Code) {
        const size_t E = kDingbatsEncoding.find(' ', P);
        const std::string_view Word = kDingbatsEncoding.substr(P, E - P);
        if (Word != ".") Names[Code] = std::string(Word);
        if (E == std::string_view::npos) break;
        P = E + 1;
    }
}

std::string StandardFontName(int Row) {
    if (Row < 1 || Row > int(StandardFontAliases.size())) return {};
    return StandardFontAliases[size_t(Row - 1)].StandsFor;
}

void MatchSystemFont(platform::TPlatformFont& Font, std::string_view BaseFont, int32_t Flags,
                     const TFontFamilySource* Families) {
    std::string N(BaseFont);
    if (N.ends_with("MT")) N.resize(N.size() - 2);
    if (const size_t P = N.find("MT-"); P != std::string::npos) N.erase(P, 3);
    if (N.size() > 7 && N[6] == '+') {
        bool Tag = true;
        for (int I = 0; I < 6; ++I) Tag = Tag && N[size_t(I)] >= 'A' && N[size_t(I)] <= 'Z';
        if (Tag) N.erase(0, 7);
    }
    if (const int Row = StandardFontRow(N); Row > 0) N = StandardFontName(Row);
    if (const size_t P = N.find('+'); P != std::string::npos) N.resize(P);
    for (auto [From, To] : {std::pair{"-Bold", ",Bold"},
                            {"-Medium", ",Bold"},
                            {"-Italic", ",Italic"},
                            {"-It", ",Italic"},
                            {"-Oblique", ",Italic"},
                            {"-BoldItalic", ",BoldItalic"},
                            {"-BoldOblique", ",BoldItalic"}})
        if (N.ends_with(From)) ReplaceAll(N, From, To);
    ReplaceAll(N, ",Bold,Bold", ",Bold");
    std::erase(N, '-');
    bool Bold = false, Italic = false;
    if (N.ends_with(",Bold")) {
        N.resize(N.size() - 5);
        Bold = true;
    }
    if (N.ends_with(",Italic")) {
        N.resize(N.size() - 7);
        Italic = true;
    }
    if (N.ends_with(",BoldItalic")) {
        N.resize(N.size() - 11);
        Bold = Italic = true;
    }

    // The built-in symbol font by its own name is what the search below
    // finds, known without listing the installed fonts.
    if (N == platform::kBuiltinSymbolFamily && !Bold && !Italic && Installed(1, N, Families)) {
        Font.Family = N;
        Font.Bold = Font.Italic = false;
        return;
    }
    if (!N.empty()) {
        TVelmoPDFStringList* List = GetFontFamiliesByCharset(1, Families);
        const int32_t Count = List ? List->Count() : 0;
        auto Search = [&](auto&& Accept) -> bool {
            for (int32_t I = 0; I < Count; ++I) {
                const std::string& Family = List->Strings(I);
                if (Family.empty() || Family[0] != N[0]) continue;
                if (Accept(Family)) {
                    Font.Family = Family;
                    return true;
                }
            }
            return false;
        };
        bool Found = false;
        if (Bold || Italic)
            Found = Search([&](const std::string& F) {
                const std::string C = Compact(F);
                return (Bold && C == N + "Bold") || (Italic && C == N + "Italic");
            });
        if (!Found)
            Found = Search([&](const std::string& F) {
                if (F == N || Compact(F) == N) return true;
                if (F + "Italic" == N) {
                    Italic = true;
                    return true;
                }
                return false;
            });
        if (!Found && N.ends_with("Regular")) {
            N.resize(N.size() - 7);
            if (!N.empty())
                Found = Search([&](const std::string& F) { return F == N || Compact(F) == N; });
        }
        if (Found) {
            Font.Bold = Bold;
            Font.Italic = Italic;
            return;
        }
    }
    Font.Family = "Arial";
    if (Flags & 1) Font.Family = "Courier New";
    if (Flags & 2) Font.Family = "Times New Roman";
    if (Flags & 64) Font.Italic = true;
}

TCIDTableChoice SelectCIDToUnicodeTable(TPDFCMapResources& CMaps, std::string_view Encoding,
                                        std::string_view CIDSystemInfo) {
    TCIDTableChoice R;
    R.CMapId = CMaps.GetCMAP(Encoding);
    int CodePage = 0;
    const std::string Starred = std::string(1, '*').append(Encoding).append(1, '*');
    constexpr std::string_view kJapanese =
        "*H*V*78-H*78-V*EUC-H*EUC-V*78-EUC-H*78-EUC-V*Ext-H*Ext-V*NWP-H*NWP-V*Add-H*Add-V*"
        "Hankaku*Hiragana*Katakana*Roman*WP-Symbol*";
    auto Has = [&](std::string_view T) { return Encoding.find(T) != std::string_view::npos; };
    if (Has("JIS") || Has("RKSJ") || kJapanese.find(Starred) != std::string_view::npos) {
        CodePage = 932;
    } else if (Has("GB")) {
        CodePage = 936;
    } else if (Has("KSC") || Has("UniKS")) {
        CodePage = 949;
    } else if (Has("B5") || Has("CNS")) {
        CodePage = 950;
    } else if (StartsWith(Encoding, "Identity-")) {
        if (StartsWith(CIDSystemInfo, "Adobe-Japan1-"))
            CodePage = 932;
        else if (StartsWith(CIDSystemInfo, "Adobe-GB1-"))
            CodePage = 936;
        else if (StartsWith(CIDSystemInfo, "Adobe-Korea1-"))
            CodePage = 949;
        else if (StartsWith(CIDSystemInfo, "Adobe-CNS1-"))
            CodePage = 950;
    }
    switch (CodePage) {
        case 932:
            R.CharSet = 128;
            break;
        case 936:
            R.CharSet = 134;
            break;
        case 949:
            R.CharSet = 129;
            break;
        case 950:
            R.CharSet = 136;
            break;
        default:
            return R;
    }
    try {
        R.Table = GetCIDToUnicodeTable(CodePage);
    } catch (const std::exception&) {
        R.Table = nullptr;
    }
    return R;
}

uint16_t SubstituteFaceCharacter(uint16_t CID, uint16_t Unicode) {
    if (CID == 1 && Unicode == 0x00A0) return 0x0020;
    if (CID == 633 && Unicode == 0x2003) return 0x3000;
    return Unicode;
}

std::string ChooseCJKFace(std::string_view BaseFont, std::string_view Panose, int32_t Flags,
                          bool TrueTypeFlavour, int& Charset) {
    struct TRule {
        const char* Prefix;
        const char* Face;
    };
    if (TrueTypeFlavour) {
        if (StartsWith(BaseFont, "HGPSoeiKakugothicUB") ||
            StartsWith(BaseFont, "HGSSoeiKakugothicUB"))
            return (Flags & 14) == 14 ? "MS PMincho" : "MS PGothic";
        if (StartsWith(BaseFont, "MS-Mincho")) {
            Charset = 128;
            return "MS Mincho";
        }
        static constexpr TRule kRules[] = {
            {"HGPGothicE", "MS PGothic"},
            {"HGSSoeiKakupoptai", "MS PGothic"},
            {"SimSun", "SimSun"},
            {"HYSMyeongJo", "SimSun"},
            {"HGPSoeiKakupoptai", "MS PMincho"},
            {"YentiEGP-Medium-SJIS", "MS PGothic"},
            {"HGPSoeiPresenceEB", "MS PMincho"},
            {"MS-PGothic", "MS PGothic"},
            {"MS-Gothic", "MS Gothic"},
            {"Century", "MS Gothic"},
            {"ＭＳＰ明朝", "MS PMincho"},
            {"ＭＳ明朝", "MS Mincho"},
            {"ＭＳＰゴシック", "MS PGothic"},
            {"ＭＳゴシック", "MS Gothic"},
            {"ＭＳＰ 明朝", "MS PMincho"},
            {"ＭＳ 明朝", "MS Mincho"},
            {"ＭＳＰ ゴシック", "MS PGothic"},
            {"ＭＳ ゴシック", "MS Gothic"},
            {"Meiryo", "MS PGothic"},
            {"細明體", "MingLiu"},
            {"新細明體", "PMingLiu"},
            {"標楷體", "DFKai-SB"},
            {"宋體", "SimSun"},
            {"新宋體", "NSimSun"},
            {"RodinPlus-DB", "MS PGothic"},
            {"MatissePlus-DB", "MS PGothic"},
            {"MatissePlus-M", "MS PGothic"},
            {"MatissePlus-B", "MS PGothic"},
            {"HGMaruGothicMPRO", "MS PMincho"},
            {"DFKaiShu-SB-Estd-BF", "DFKai-SB"},
            {"PMingLiU", "PMingLiU"},
        };
        for (const TRule& R : kRules)
            if (StartsWith(BaseFont, R.Prefix)) return R.Face;
    } else {
        static constexpr TRule kRules[] = {
            {"HeiseiKakuGo-W5", "MS Gothic"},      {"HYGoThic", "Dotum"},
            {"STSongStd-Light-Acro", "MS Mincho"}, {"AdobeSongStd-Light", "MS PMincho"},
            {"AdobeMingStd-Light", "MS Mincho"},   {"KozMinPr6N", "MS PMincho"},
            {"KozGoPr6N", "MS PGothic"},           {"GothicBBB", "MS PGothic"},
            {"Ryumin-Light", "MS Mincho"},         {"RodinPlus-DB", "MS PGothic"},
            {"MatissePlus-DB", "MS PMincho"},      {"MatissePlus-M", "MS PMincho"},
            {"MatissePlus-B", "MS Mincho"},
        };
        for (const TRule& R : kRules)
            if (StartsWith(BaseFont, R.Prefix)) return R.Face;
    }
    if (!Panose.empty()) {
        auto At = [&](size_t I) { return I < Panose.size() ? uint8_t(Panose[I]) : 0; };
        const uint8_t A = At(0), B = At(1), D = At(3);
        if (A == 2 && B == 11 && D == 9) return "MS PGothic";
        if (A == 2 && B == 11 && D == 0) return "MS Gothic";
        if (A == 2 && B == 2 && D == 9) return "MS PMincho";
        return "MS Mincho";
    }
    const bool Fixed = Flags & 1, Serif = Flags & 2, Symbolic = Flags & 4, Script = Flags & 8;
    if (Fixed) {
        if (Serif) return TrueTypeFlavour ? "MS Mincho" : "MS PMincho";
        if (Symbolic) return TrueTypeFlavour ? "MS Gothic" : "MS PGothic";
        if (Script) return TrueTypeFlavour ? "MS Mincho" : "MS PMincho";
        return "MS Mincho";
    }
    if ((Flags & 14) == 14 || Serif || Script) return TrueTypeFlavour ? "MS PMincho" : "MS Mincho";
    if (Symbolic) return TrueTypeFlavour ? "MS PGothic" : "MS Gothic";
    if (TrueTypeFlavour && !BaseFont.empty()) return std::string(BaseFont);
    return "MS Mincho";
}

void SetupCJKSystemFont(platform::TPlatformFont& Font, std::string_view BaseFont, int Charset,
                        std::string_view Face, const TFontFamilySource* Families) {
    if (BaseFont.ends_with(",BoldItalic")) {
        Font.Bold = Font.Italic = true;
    } else if (BaseFont.ends_with(",Bold")) {
        Font.Bold = true;
    } else if (BaseFont.ends_with(",Italic")) {
        Font.Italic = true;
    }
    Font.CharSet = Charset;
    if (Installed(Charset, Face, Families)) {
        Font.Family = std::string(Face);
        return;
    }
    struct TNative {
        const char* Latin;
        const char* Native;
        const char* Spaced;
    };
    static constexpr TNative kNative[] = {
        {"MS PMincho", "ＭＳＰ明朝", "ＭＳ Ｐ明朝"},
        {"MS Mincho", "ＭＳ明朝", "ＭＳ 明朝"},
        {"MS PGothic", "ＭＳＰゴシック", "ＭＳ Ｐゴシック"},
        {"MS Gothic", "ＭＳゴシック", "ＭＳ ゴシック"},
        {"PMingLiu", "新細明體", nullptr},
        {"MingLiu", "細明體", nullptr},
        {"DFKai-SB", "標楷體", nullptr},
        {"NSimSun", "新宋體", nullptr},
        {"SimSun", "宋體", nullptr},
    };
    for (const TNative& N : kNative) {
        if (!StartsWith(Face, N.Latin)) continue;
        if (Installed(Charset, N.Native, Families)) {
            Font.Family = N.Native;
            return;
        }
        if (N.Spaced && Installed(Charset, N.Spaced, Families)) {
            Font.Family = N.Spaced;
            return;
        }
        break;
    }
    TVelmoPDFStringList* List = GetFontFamiliesByCharset(Charset, Families);
    if (List != nullptr && List->Count() > 0) {
        MatchSystemFont(Font, Face, 0, Families);
        Font.CharSet = Charset;
    }
}

}  // namespace velmo
