// What the oracles of written fonts read back from a saved file through
// qpdf and pdffonts: the fonts a page names, their dictionaries, widths and
// embedded programs, and the comparison of an embedded glyph with the glyph
// of the font file it came from.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "content/Painter.h"
#include "document/PageTree.h"
#include "tests/fonts/FreeTypeOutlines.h"
#include "tests/support/TestSupport.h"

namespace velmo::fontcheck {

// UTF-8 of UTF-16 text.
inline std::string Utf8Of(std::u16string_view S) {
    std::string Out;
    for (size_t I = 0; I < S.size(); ++I) {
        uint32_t C = S[I];
        if (C >= 0xD800 && C < 0xDC00 && I + 1 < S.size() && S[I + 1] >= 0xDC00 &&
            S[I + 1] < 0xE000)
            C = 0x10000 + ((C - 0xD800) << 10) + (S[++I] - 0xDC00);
        if (C < 0x80) {
            Out += char(C);
        } else if (C < 0x800) {
            Out += char(0xC0 | (C >> 6));
            Out += char(0x80 | (C & 0x3F));
        } else if (C < 0x10000) {
            Out += char(0xE0 | (C >> 12));
            Out += char(0x80 | ((C >> 6) & 0x3F));
            Out += char(0x80 | (C & 0x3F));
        } else {
            Out += char(0xF0 | (C >> 18));
            Out += char(0x80 | ((C >> 12) & 0x3F));
            Out += char(0x80 | ((C >> 6) & 0x3F));
            Out += char(0x80 | (C & 0x3F));
        }
    }
    return Out;
}

// "U+01FB" of a character, for failure messages.
inline std::string CharLabel(char16_t C) {
    char B[12];
    std::snprintf(B, sizeof B, "U+%04X", unsigned(C));
    return B;
}

// A content-stream hex string of the bytes.
inline std::string HexStringOf(std::string_view Bytes) {
    static const char* D = "0123456789ABCDEF";
    std::string S = "<";
    for (unsigned char C : Bytes) {
        S += D[C >> 4];
        S += D[C & 15];
    }
    return S + ">";
}

// A text line of the page content: font Resource at 12 points from (40, Y).
inline std::string TextLine(const std::string& Resource, int Y, std::string_view Codes) {
    return "BT\n/" + Resource + " 12 Tf\n1 0 0 1 40 " + std::to_string(Y) + " Tm\n" +
           HexStringOf(Codes) + " Tj\nET\n";
}

// Puts Content on the selected page of Lib as it stands and saves the
// document to File. Raw content tells nobody: the page learns of it as of
// any drawing.
inline bool SaveWithPageContent(TVelmoPDFImpl& Lib, const std::string& Content,
                                const std::filesystem::path& File) {
    auto* P = dynamic_cast<TPDFPainter*>(Lib.FSelDoc->PageTree()->Painter());
    if (P == nullptr) return false;
    P->Add(Content, '\n');
    if (P->OnChange) P->OnChange(P);
    return Lib.SaveToFile(File.u16string()) == 1;
}

// The lines pdftotext gives for the file, empty ones and page breaks left out.
inline std::vector<std::string> ExtractedLines(const std::filesystem::path& File,
                                               std::string& Error) {
    std::vector<std::string> Lines;
    const auto R = vpltest::RunCommand({"pdftotext", "-enc", "UTF-8", File.string(), "-"});
    if (R.exitCode != 0) {
        Error = "pdftotext: " + R.err;
        return Lines;
    }
    std::istringstream In(R.out);
    std::string L;
    while (std::getline(In, L)) {
        while (!L.empty() && (L.back() == '\f' || L.back() == ' ' || L.back() == '\r'))
            L.pop_back();
        while (!L.empty() && L.front() == '\f') L.erase(0, 1);
        if (!L.empty()) Lines.push_back(L);
    }
    return Lines;
}

// One row of pdffonts' listing, the "uni" column included.
struct TListedFont {
    std::string Name, Type, Encoding;
    bool Emb = false, Sub = false, Uni = false;
};

// pdffonts' rows by the font dictionary's object number.
inline std::map<int, TListedFont> ListedFonts(const std::filesystem::path& File,
                                              std::string& Listing) {
    std::map<int, TListedFont> Rows;
    const auto R = vpltest::RunCommand({"pdffonts", File.string()});
    Listing = R.out + R.err;
    if (R.exitCode != 0) return Rows;
    // Names may hold spaces; the types are pdffonts' own words.
    const std::regex Row(
        R"(^(.*?)\s+((?:CID )?(?:Type 0C?|Type 1C?|Type 3|TrueType)(?: \(OT\))?|unknown))"
        R"(\s+(\S+)\s+(yes|no)\s+(yes|no)\s+(yes|no)\s+(\d+)\s+\d+\s*$)");
    std::istringstream In(R.out);
    for (std::string Line; std::getline(In, Line);) {
        std::smatch M;
        if (!std::regex_match(Line, M, Row)) continue;
        TListedFont F;
        F.Name = M[1];
        F.Type = M[2];
        F.Encoding = M[3];
        F.Emb = M[4] == "yes";
        F.Sub = M[5] == "yes";
        F.Uni = M[6] == "yes";
        Rows[std::atoi(M[7].str().c_str())] = F;
    }
    return Rows;
}

// Objects of one saved file as qpdf shows them.
class TQpdfObjects {
public:
    explicit TQpdfObjects(std::filesystem::path File) : File_(std::move(File)) {}

    // The object's text ("<< /Type /Font ... >>"); empty when qpdf fails.
    std::string Show(int Object) const {
        const auto R = vpltest::RunCommand(
            {"qpdf", "--show-object=" + std::to_string(Object), File_.string()});
        return R.exitCode == 0 || R.exitCode == 3 ? R.out : std::string();
    }
    // The decoded data of a stream object.
    std::string StreamData(int Object) const {
        const auto R = vpltest::RunCommand({"qpdf", "--show-object=" + std::to_string(Object),
                                            "--filtered-stream-data", File_.string()});
        return R.exitCode == 0 || R.exitCode == 3 ? R.out : std::string();
    }
    // The object number Key refers to in Dict ("/Key 12 0 R"), or the first
    // reference of its array ("/Key [ 12 0 R ]"); 0 when it is neither.
    static int Reference(const std::string& Dict, const std::string& Key) {
        std::smatch M;
        const std::regex Ref("/" + Key + R"(\s*\[?\s*(\d+)\s+\d+\s+R)");
        return std::regex_search(Dict, M, Ref) ? std::atoi(M[1].str().c_str()) : 0;
    }
    // The name value of Key in Dict ("/Subtype /Type0" gives "Type0").
    static std::string Name(const std::string& Dict, const std::string& Key) {
        std::smatch M;
        const std::regex N("/" + Key + R"(\s*/([^\s/\[\]<>()]+))");
        return std::regex_search(Dict, M, N) ? M[1].str() : std::string();
    }
    // The text of the array or dictionary that Key holds in Dict, followed
    // through a reference; empty when Dict has no such entry.
    std::string Value(const std::string& Dict, const std::string& Key) const {
        std::smatch M;
        const std::regex At("/" + Key + R"((?=[\s\[<]))");
        if (!std::regex_search(Dict, M, At)) return {};
        size_t P = size_t(M.position(0) + M.length(0));
        while (P < Dict.size() && std::isspace(uint8_t(Dict[P]))) ++P;
        if (P < Dict.size() && std::isdigit(uint8_t(Dict[P]))) {
            std::smatch R;
            const std::string Rest = Dict.substr(P);
            if (std::regex_search(Rest, R, std::regex(R"(^(\d+)\s+\d+\s+R)")))
                return Show(std::atoi(R[1].str().c_str()));
            return {};
        }
        if (P >= Dict.size()) return {};
        const char Open = Dict[P];
        if (Open != '[' && Open != '<') return {};
        const char Close = Open == '[' ? ']' : '>';
        int Depth = 0;
        for (size_t E = P; E < Dict.size(); ++E) {
            if (Dict[E] == Open) ++Depth;
            if (Dict[E] == Close && --Depth == 0) return Dict.substr(P, E - P + 1);
        }
        return {};
    }
    // The page's font resources: resource name → font dictionary object.
    std::map<std::string, int> PageFonts(int Page) const {
        std::map<std::string, int> Fonts;
        std::string Resources = Value(Show(Page), "Resources");
        const std::string FontDict = Value(Resources, "Font");
        const std::regex Entry(R"(/([^\s/\[\]<>()]+)\s+(\d+)\s+\d+\s+R)");
        for (auto It = std::sregex_iterator(FontDict.begin(), FontDict.end(), Entry);
             It != std::sregex_iterator(); ++It)
            Fonts[(*It)[1].str()] = std::atoi((*It)[2].str().c_str());
        return Fonts;
    }
    // A W array's widths by CID: "c [w1 w2 …]" lists and "c1 c2 w" ranges.
    static std::map<uint32_t, double> Widths(const std::string& W) {
        std::map<uint32_t, double> Out;
        std::vector<std::string> T;
        for (size_t I = 0; I < W.size();) {
            const char C = W[I];
            if (C == '[' || C == ']') {
                T.emplace_back(1, C);
                ++I;
            } else if (std::isspace(uint8_t(C))) {
                ++I;
            } else {
                size_t E = I;
                while (E < W.size() && !std::isspace(uint8_t(W[E])) && W[E] != '[' && W[E] != ']')
                    ++E;
                T.push_back(W.substr(I, E - I));
                I = E;
            }
        }
        // Drop the outer brackets.
        if (T.size() >= 2 && T.front() == "[" && T.back() == "]") T = {T.begin() + 1, T.end() - 1};
        for (size_t I = 0; I < T.size();) {
            const uint32_t First = uint32_t(std::stoul(T[I]));
            if (I + 1 < T.size() && T[I + 1] == "[") {
                size_t K = I + 2;
                for (uint32_t C = First; K < T.size() && T[K] != "]"; ++K, ++C)
                    Out[C] = std::stod(T[K]);
                I = K + 1;
            } else if (I + 2 < T.size()) {
                const uint32_t Last = uint32_t(std::stoul(T[I + 1]));
                const double V = std::stod(T[I + 2]);
                for (uint32_t C = First; C <= Last && C - First < 0x10000; ++C) Out[C] = V;
                I += 3;
            } else {
                break;
            }
        }
        return Out;
    }

private:
    std::filesystem::path File_;
};

// Empty when glyph EmbeddedGlyph of Embedded has the outline of glyph
// OriginalGlyph of Original as FreeType reads them, else what differs.
// FreeType moves TrueType outlines by their side bearing's difference from
// xMin, which a subsetter may have recomputed; that move is taken out.
inline std::string GlyphDifference(FT_Face Original, FT_UInt OriginalGlyph, FT_Face Embedded,
                                   FT_UInt EmbeddedGlyph) {
    test::TDecomposed Want, Got;
    if (!test::DecomposeGlyph(Original, OriginalGlyph, Want))
        return "FreeType cannot load glyph " + std::to_string(OriginalGlyph) + " of the file";
    if (!test::DecomposeGlyph(Embedded, EmbeddedGlyph, Got))
        return "FreeType cannot load glyph " + std::to_string(EmbeddedGlyph) +
               " of the embedded program";
    const double DX = test::FreeTypeSideBearingShift(Original, OriginalGlyph) -
                      test::FreeTypeSideBearingShift(Embedded, EmbeddedGlyph);
    if (test::SameOutlineMoved(Got.Calls, Want.Calls, DX)) return {};
    return "embedded glyph " + std::to_string(EmbeddedGlyph) + ": " +
           test::DecomposedText(Got.Calls).substr(0, 300) + "\n file's glyph " +
           std::to_string(OriginalGlyph) + ": " + test::DecomposedText(Want.Calls).substr(0, 300);
}

// Glyph G's advance in thousandths of an em, unrounded.
inline double Advance1000(FT_Face Face, FT_UInt G) {
    FT_Fixed A = 0;
    if (FT_Get_Advance(Face, G, FT_LOAD_NO_SCALE, &A) != 0) return -1;
    return double(A) * 1000.0 / Face->units_per_EM;
}

// True when Width is Exact rounded to a whole number; at exactly half way
// either neighbour counts.
inline bool RoundedWidth(double Width, double Exact) {
    const double Floor = std::floor(Exact);
    if (Exact - Floor == 0.5) return Width == Floor || Width == Floor + 1;
    return Width == std::round(Exact);
}

// True when glyph G of Face is a composite TrueType glyph.
inline bool CompositeGlyph(FT_Face Face, FT_UInt G) {
    return FT_Load_Glyph(Face, G, FT_LOAD_NO_SCALE | FT_LOAD_NO_RECURSE) == 0 &&
           Face->glyph->format == FT_GLYPH_FORMAT_COMPOSITE;
}

// The file fontconfig gives for a family name.
inline std::string MatchedFontFile(const std::string& Family) {
    const auto R = vpltest::RunCommand({"fc-match", "-f", "%{file}", Family});
    return R.exitCode == 0 ? R.out : std::string();
}

}  // namespace velmo::fontcheck
