// Installed TrueType fonts as simple fonts, each referenced and embedded, one
// line each on a page written with the fonts' codes. qpdf, pdffonts and
// pdftotext read the file back; the widths are checked against FreeType's
// advances, the descriptors and the kerning pairs against the faces' tables
// as fontTools reads them, and the embedded programs against the font files
// the platform layer opened.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <tuple>

#include "api/VelmoPDFImpl.h"
#include "content/Painter.h"
#include "document/PageTree.h"
#include "fonts/Font.h"
#include "platform/fonts/PlatformFonts.h"
#include "tests/fonts/FreeTypeHandles.h"
#include FT_ADVANCES_H
#include "tests/api/EmbeddedFontChecks.h"
#include "tests/support/TestSupport.h"

namespace velmo {
namespace truetype_oracle {
namespace {

namespace fs = std::filesystem;

// fontTools' reading of one face (its metrics, its symbol and pitch flags
// and its kerning pairs by the lowest Windows-1252 code of each glyph), or
// the characters of the code pages' byte codes.
const char* const kFontToolsScript = R"PY(
import sys
from fontTools.ttLib import TTFont

if sys.argv[1] == "codepages":
    for page in sys.argv[2:]:
        for code in range(256):
            try:
                ch = bytes([code]).decode("cp" + page)
            except UnicodeDecodeError:
                continue
            print("map", page, code, ord(ch))
    sys.exit(0)

font = TTFont(sys.argv[2], fontNumber=int(sys.argv[3]), lazy=True)
head, os2, hhea, post = font["head"], font["OS/2"], font["hhea"], font["post"]
print("upem", head.unitsPerEm)
print("bbox", head.xMin, head.yMin, head.xMax, head.yMax)
print("typo", os2.sTypoAscender, os2.sTypoDescender)
print("winascent", os2.usWinAscent)
print("avgwidth", os2.xAvgCharWidth)
print("advancemax", hhea.advanceWidthMax)
print("italic", repr(float(post.italicAngle)))
print("fixed", 1 if post.isFixedPitch else 0)
cmap = font["cmap"]
unicode = cmap.getcmap(3, 1)
print("symbol", 1 if cmap.getcmap(3, 0) is not None and unicode is None else 0)
print("glyphs", font["maxp"].numGlyphs)
print("family", font["name"].getDebugName(1).replace(" ", "_"))
if "kern" in font and unicode is not None:
    first = {}
    for code in range(256):
        try:
            ch = bytes([code]).decode("cp1252")
        except UnicodeDecodeError:
            continue
        glyph = unicode.cmap.get(ord(ch))
        if glyph is not None and glyph not in first:
            first[glyph] = code
    for table in font["kern"].kernTables:
        if getattr(table, "format", None) != 0:
            continue
        print("kerntable", len(table.kernTable))
        for (left, right), value in table.kernTable.items():
            if left in first and right in first:
                print("kern", first[left], first[right], value)
)PY";

struct TFaceFacts {
    int64_t Upem = 0;
    int64_t Box[4] = {0, 0, 0, 0};
    int64_t TypoAscender = 0, TypoDescender = 0, WinAscent = 0, AvgWidth = 0, AdvanceMax = 0;
    double ItalicAngle = 0;
    bool Fixed = false, Symbol = false;
    long Glyphs = 0;
    std::string Family;
    size_t KernTablePairs = 0;  // format 0 pairs, before mapping to codes
    // First code, second code, value in font units.
    std::vector<std::tuple<int, int, int64_t>> Kern;
};

std::optional<TFaceFacts> ReadFaceFacts(const fs::path& Script, const std::string& File, int Index,
                                        std::string& Error) {
    const auto R = vpltest::RunCommand(
        {"/usr/bin/python3", Script.string(), "face", File, std::to_string(Index)});
    if (R.exitCode != 0) {
        Error = R.err;
        return std::nullopt;
    }
    TFaceFacts F;
    std::istringstream In(R.out);
    std::string Line;
    while (std::getline(In, Line)) {
        std::istringstream L(Line);
        std::string Key;
        L >> Key;
        if (Key == "upem")
            L >> F.Upem;
        else if (Key == "bbox")
            L >> F.Box[0] >> F.Box[1] >> F.Box[2] >> F.Box[3];
        else if (Key == "typo")
            L >> F.TypoAscender >> F.TypoDescender;
        else if (Key == "winascent")
            L >> F.WinAscent;
        else if (Key == "avgwidth")
            L >> F.AvgWidth;
        else if (Key == "advancemax")
            L >> F.AdvanceMax;
        else if (Key == "italic")
            L >> F.ItalicAngle;
        else if (Key == "fixed") {
            int V = 0;
            L >> V;
            F.Fixed = V != 0;
        } else if (Key == "symbol") {
            int V = 0;
            L >> V;
            F.Symbol = V != 0;
        } else if (Key == "glyphs")
            L >> F.Glyphs;
        else if (Key == "family")
            L >> F.Family;
        else if (Key == "kerntable") {
            size_t N = 0;
            L >> N;
            F.KernTablePairs += N;
        } else if (Key == "kern") {
            int A = 0, B = 0;
            int64_t V = 0;
            L >> A >> B >> V;
            F.Kern.emplace_back(A, B, V);
        }
    }
    if (F.Upem <= 0) {
        Error = "no units per em in: " + R.out;
        return std::nullopt;
    }
    return F;
}

// Font units at 1000 units a em, rounded half away from zero.
int64_t Scaled(int64_t Units, int64_t Upem) {
    return std::llround(double(Units) * 1000.0 / double(Upem));
}

// ---- The file as qpdf shows it ----

std::string ShowObject(const fs::path& File, int Obj) {
    const auto R =
        vpltest::RunCommand({"qpdf", "--show-object=" + std::to_string(Obj), File.string()});
    return R.exitCode == 0 ? R.out : std::string();
}

std::optional<std::string> StreamData(const fs::path& File, int Obj) {
    const auto R = vpltest::RunCommand(
        {"qpdf", "--show-object=" + std::to_string(Obj), "--filtered-stream-data", File.string()});
    if (R.exitCode != 0) return std::nullopt;
    return R.out;
}

// The object number a dictionary entry refers to.
std::optional<int> RefOf(const std::string& Text, const std::string& Key) {
    std::smatch M;
    if (std::regex_search(Text, M, std::regex("/" + Key + " (\\d+) \\d+ R")))
        return std::stoi(M[1]);
    return std::nullopt;
}

std::optional<double> NumberOf(const std::string& Text, const std::string& Key) {
    std::smatch M;
    if (std::regex_search(Text, M, std::regex("/" + Key + " (-?[0-9]*\\.?[0-9]+)(?=[\\s/>])")))
        return std::stod(M[1]);
    return std::nullopt;
}

std::string NameOf(const std::string& Text, const std::string& Key) {
    std::smatch M;
    if (std::regex_search(Text, M, std::regex("/" + Key + " /([^\\s/<>\\[\\]()]+)"))) return M[1];
    return {};
}

// The numbers of an array entry, given in place or through a reference.
std::vector<double> ArrayOf(const fs::path& File, const std::string& Text, const std::string& Key) {
    std::string Body;
    std::smatch M;
    if (std::regex_search(Text, M, std::regex("/" + Key + " \\[([^\\]]*)\\]"))) {
        Body = M[1];
    } else if (auto Ref = RefOf(Text, Key)) {
        const std::string Obj = ShowObject(File, *Ref);
        if (std::regex_search(Obj, M, std::regex("^\\s*\\[([^\\]]*)\\]"))) Body = M[1];
    }
    std::vector<double> Out;
    std::istringstream In(Body);
    double V = 0;
    while (In >> V) Out.push_back(V);
    return Out;
}

// ---- Font files ----

uint32_t BE32(std::string_view D, size_t At) {
    if (At + 4 > D.size()) return 0;
    return uint32_t(uint8_t(D[At])) << 24 | uint32_t(uint8_t(D[At + 1])) << 16 |
           uint32_t(uint8_t(D[At + 2])) << 8 | uint32_t(uint8_t(D[At + 3]));
}

// The tables of face Index of an sfnt font or collection, by tag.
std::map<std::string, std::string_view> SfntTables(std::string_view D, int Index) {
    std::map<std::string, std::string_view> Out;
    size_t Dir = 0;
    if (D.substr(0, 4) == "ttcf") {
        if (uint32_t(Index) >= BE32(D, 8)) return Out;
        Dir = BE32(D, 12 + 4 * size_t(Index));
    }
    if (Dir + 12 > D.size()) return Out;
    const size_t Count = size_t(uint8_t(D[Dir + 4])) << 8 | uint8_t(D[Dir + 5]);
    for (size_t I = 0; I < Count; ++I) {
        const size_t Rec = Dir + 12 + 16 * I;
        if (Rec + 16 > D.size()) break;
        const uint64_t Offset = BE32(D, Rec + 8), Length = BE32(D, Rec + 12);
        if (Offset + Length > D.size()) continue;
        Out[std::string(D.substr(Rec, 4))] = D.substr(size_t(Offset), size_t(Length));
    }
    return Out;
}

// A glyph's outline in font units: points, tags and contour ends.
std::string OutlineOf(FT_Face Face, FT_UInt Glyph) {
    if (FT_Load_Glyph(Face, Glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING)) return "unloadable";
    const FT_Outline& O = Face->glyph->outline;
    std::ostringstream S;
    S << O.n_contours << ':' << O.n_points << ':';
    for (int I = 0; I < O.n_points; ++I)
        S << O.points[I].x << ',' << O.points[I].y << ',' << int(O.tags[I] & 3) << ' ';
    for (int I = 0; I < O.n_contours; ++I) S << O.contours[I] << ' ';
    return S.str();
}

// ---- The page ----

struct TLineSpec {
    const char* Request;  // the name given to AddTrueTypeFont
    int32_t Embed;
    const char* Family;  // with the style and character set: what the platform layer is asked
    bool Bold, Italic;
    int CharSet;
    int CodePage;  // of the byte codes' characters; 0: a symbol font's own codes
    const char16_t* Text;
    const char* BaseFont;
    const char* FaceFamily;  // the face's own family name, spaces as '_'
    // What a text extractor gives back, when not the text itself.
    const char16_t* Extracted = nullptr;
};

constexpr const char16_t* kLatin = u"W\u20AC\u00DF\u00C4\u0153\u2030z";
// The glyphs the symbol font draws for "abgWS", as an extractor names them
// when it knows the font only by its name (its Omega read as the Ohm sign).
constexpr const char16_t* kSymbolGlyphs = u"\u03B1\u03B2\u03B3\u2126\u03A3";

// Each face referenced, then embedded; and two code pages of one face.
const std::vector<TLineSpec>& Lines() {
    static const std::vector<TLineSpec> L = [] {
        const TLineSpec Faces[] = {
            {"Arial", 0, "Arial", false, false, 1, 1252, kLatin, "Arial", "Liberation_Sans"},
            {"Times New Roman [Bold]", 0, "Times New Roman", true, false, 1, 1252, kLatin,
             "TimesNewRoman,Bold", "Liberation_Serif"},
            {"Courier New", 0, "Courier New", false, false, 1, 1252, kLatin, "CourierNew",
             "Liberation_Mono"},
            {"Arial [Italic]", 0, "Arial", false, true, 1, 1252, kLatin, "Arial,Italic",
             "Liberation_Sans"},
            {"Symbol", 0, "Symbol", false, false, 1, 0, u"abgWS", "Symbol", "Standard_Symbols_PS",
             kSymbolGlyphs},
            {"WenQuanYi Zen Hei Mono", 0, "WenQuanYi Zen Hei Mono", false, false, 1, 1252, kLatin,
             "WenQuanYiZenHeiMono", "WenQuanYi_Zen_Hei_Mono"},
        };
        std::vector<TLineSpec> Out;
        for (const TLineSpec& F : Faces)
            for (int32_t Embed : {0, 1}) {
                Out.push_back(F);
                Out.back().Embed = Embed;
                // Without an encoding or a ToUnicode map, the embedded
                // symbol font's codes come back as they are.
                if (Embed == 1 && Out.back().CodePage == 0) Out.back().Extracted = nullptr;
            }
        Out.push_back({"Arial {1251}", 1, "Arial", false, false, 204, 1251,
                       u"\u0410\u0411\u0412 \u041F\u0440\u0438\u0432\u0435\u0442 \u0401\u0451",
                       "Arial", "Liberation_Sans"});
        Out.push_back({"Arial {1253}", 0, "Arial", false, false, 161, 1253,
                       u"\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1 \u03A9\u03A3", "Arial",
                       "Liberation_Sans"});
        return Out;
    }();
    return L;
}

std::u16string Ascii16(const std::string& S) { return std::u16string(S.begin(), S.end()); }
std::string Ascii8(const std::u16string& S) { return std::string(S.begin(), S.end()); }

// What a line of the page is made with.
struct TWritten {
    TPDFFont* Font = nullptr;
    std::string Resource;
    std::string Codes;
    platform::TResolvedFont Face;
};

TEST(oracle, truetype_fonts) {
    for (const char* Tool : {"qpdf", "pdffonts", "pdftotext"}) VPL_REQUIRE_TOOL(Tool);
    vpltest::TempDir Dir;
    const fs::path Script = Dir / "face_facts.py";
    vpltest::WriteFile(Script, kFontToolsScript);
    const auto Pages = vpltest::RunCommand(
        {"/usr/bin/python3", Script.string(), "codepages", "1252", "1251", "1253"});
    if (Pages.exitCode != 0)
        VPL_SKIP_MISSING("/usr/bin/python3 with fontTools (python3-fonttools) gives no answer: " +
                         vpltest::OneLine(Pages.err));
    // Character of each byte code by code page; -1 where the page has none.
    std::map<int, std::vector<int>> CodeChar;
    {
        std::istringstream In(Pages.out);
        std::string Tag;
        int Page = 0, Code = 0, Char = 0;
        while (In >> Tag >> Page >> Code >> Char) {
            auto& Row = CodeChar[Page];
            Row.resize(256, -1);
            Row[size_t(Code)] = Char;
        }
    }
    ASSERT_EQ(CodeChar.size(), 3u) << Pages.out;

    // ---- Writing ----
    const fs::path File = Dir / "truetype.pdf";
    TVelmoPDFImpl Lib;
    std::vector<TWritten> Written;
    std::vector<int32_t> Ids;
    std::string Content;
    for (size_t I = 0; I < Lines().size(); ++I) {
        const TLineSpec& S = Lines()[I];
        SCOPED_TRACE(std::string(S.Request) + " embed " + std::to_string(S.Embed));
        Ids.push_back(Lib.AddTrueTypeFont(Ascii16(S.Request), S.Embed));
        ASSERT_NE(Ids.back(), 0);
        TWritten W;
        W.Font = dynamic_cast<TPDFFont*>(Lib.FSelDoc->Font(Lib.FSelDoc->FontCount() - 1));
        ASSERT_NE(W.Font, nullptr);
        W.Resource = Ascii8(Lib.FontReference());
        W.Codes = W.Font->GetCharacterCodes(S.Text);
        ASSERT_EQ(W.Codes.size(), std::u16string_view(S.Text).size());
        platform::TPlatformFont Want;
        Want.Family = S.Family;
        Want.Bold = S.Bold;
        Want.Italic = S.Italic;
        Want.CharSet = S.CharSet;
        ASSERT_TRUE(platform::ResolvePlatformFont(Want, W.Face));
        Content += "BT\n/" + W.Resource + " 12 Tf\n1 0 0 1 40 " +
                   std::to_string(770 - 52 * int(I)) + " Tm\n" + fontcheck::HexStringOf(W.Codes) + " Tj\nET\n";
        Written.push_back(std::move(W));
    }
    ASSERT_TRUE(fontcheck::SaveWithPageContent(Lib, Content, File));

    const auto Check = vpltest::RunCommand({"qpdf", "--check", File.string()});
    EXPECT_EQ(Check.exitCode, 0) << Check.out << Check.err;
    EXPECT_EQ(Check.err, "");

    // The font dictionaries by the page's resource names.
    const auto PageList = vpltest::QpdfPages(File);
    ASSERT_EQ(PageList.pages, 1);
    std::string Resources = ShowObject(File, PageList.objects[0]);
    if (auto R = RefOf(Resources, "Resources")) Resources += ShowObject(File, *R);
    if (auto R = RefOf(Resources, "Font")) Resources += ShowObject(File, *R);
    std::vector<int> FontObj;
    for (const TWritten& W : Written) {
        const auto Obj = RefOf(Resources, W.Resource);
        ASSERT_TRUE(Obj) << W.Resource << " not among the page's fonts: " << Resources;
        FontObj.push_back(*Obj);
    }

    // ---- pdffonts: simple TrueType fonts, embedded as asked, whole ----
    const auto Rows = vpltest::PdffontsRows(File, false);
    for (size_t I = 0; I < Lines().size(); ++I) {
        const TLineSpec& S = Lines()[I];
        SCOPED_TRACE(std::string(S.Request) + " embed " + std::to_string(S.Embed));
        const auto Row = Rows.find(FontObj[I]);
        ASSERT_NE(Row, Rows.end()) << "object " << FontObj[I];
        EXPECT_EQ(Row->second.Name, S.BaseFont);
        EXPECT_EQ(Row->second.Type, "TrueType");
        EXPECT_EQ(Row->second.Embedded, S.Embed == 1);
        EXPECT_FALSE(Row->second.Subset);
    }

    // ---- pdftotext: every line's text, top to bottom ----
    const auto Text = vpltest::RunCommand({"pdftotext", "-layout", File.string(), "-"});
    ASSERT_EQ(Text.exitCode, 0) << Text.err;
    std::vector<std::string> TextLines;
    {
        std::istringstream In(Text.out);
        std::string L;
        while (std::getline(In, L)) {
            L = std::regex_replace(L, std::regex("\\s+"), " ");
            L = std::regex_replace(L, std::regex("^ | $|\f"), "");
            if (!L.empty()) TextLines.push_back(L);
        }
    }
    ASSERT_EQ(TextLines.size(), Lines().size()) << Text.out;
    for (size_t I = 0; I < Lines().size(); ++I)
        EXPECT_EQ(TextLines[I],
                  fontcheck::Utf8Of(Lines()[I].Extracted ? Lines()[I].Extracted : Lines()[I].Text))
            << Lines()[I].Request << " embed " << Lines()[I].Embed;

    // ---- Widths, descriptor, kerning and program of each font ----
    velmo::test::TFreeType FT;
    ASSERT_NE(FT.Lib, nullptr);
    std::map<std::string, std::string> FileData;  // font files by path
    std::map<std::pair<std::string, int>, TFaceFacts> Facts;
    size_t WidthsCompared = 0, KernCompared = 0, TablesCompared = 0;
    for (size_t I = 0; I < Lines().size(); ++I) {
        const TLineSpec& S = Lines()[I];
        const TWritten& W = Written[I];
        SCOPED_TRACE(std::string(S.Request) + " embed " + std::to_string(S.Embed) + ", " +
                     W.Face.File + " face " + std::to_string(W.Face.FaceIndex));

        if (!FileData.count(W.Face.File)) {
            const auto Mapped = platform::MapFontFile(W.Face.File);
            ASSERT_TRUE(Mapped && Mapped->Data);
            FileData[W.Face.File].assign(reinterpret_cast<const char*>(Mapped->Data), Mapped->Size);
        }
        const std::string& Data = FileData[W.Face.File];
        const auto Key = std::make_pair(W.Face.File, W.Face.FaceIndex);
        if (!Facts.count(Key)) {
            // A font file of the process alone (the built-in symbol font) is
            // handed to fontTools as a copy.
            std::string Path = W.Face.File;
            if (Path.rfind("/proc/self/", 0) == 0) {
                Path = (Dir / ("face" + std::to_string(I) + ".ttf")).string();
                vpltest::WriteFile(Path, Data);
            }
            std::string Error;
            const auto F = ReadFaceFacts(Script, Path, W.Face.FaceIndex, Error);
            ASSERT_TRUE(F) << Error;
            Facts[Key] = *F;
        }
        const TFaceFacts& Face = Facts[Key];
        EXPECT_EQ(Face.Family, S.FaceFamily);

        const std::string Dict = ShowObject(File, FontObj[I]);
        ASSERT_FALSE(Dict.empty());
        EXPECT_EQ(NameOf(Dict, "Subtype"), "TrueType");
        EXPECT_EQ(NameOf(Dict, "BaseFont"), S.BaseFont);

        // Widths: FreeType's advance of each code's character (a symbol
        // face's codes through its symbol cmap), at 1000 units a em.
        velmo::test::TFace Ft(FT.Lib, Data, W.Face.FaceIndex);
        ASSERT_NE(Ft.Face, nullptr);
        ASSERT_EQ(int64_t(Ft.Face->units_per_EM), Face.Upem);
        ASSERT_EQ(FT_Select_Charmap(Ft.Face,
                                    S.CodePage == 0 ? FT_ENCODING_MS_SYMBOL : FT_ENCODING_UNICODE),
                  0);
        const auto First = NumberOf(Dict, "FirstChar"), Last = NumberOf(Dict, "LastChar");
        ASSERT_TRUE(First && Last) << Dict;
        ASSERT_TRUE(*First >= 0 && *First <= *Last && *Last <= 255) << Dict;
        const std::vector<double> Widths = ArrayOf(File, Dict, "Widths");
        ASSERT_EQ(Widths.size(), size_t(*Last - *First + 1)) << Dict;
        auto WidthOfCode = [&](int Code) -> std::optional<double> {
            if (Code < *First || Code > *Last) return std::nullopt;
            return Widths[size_t(Code - int(*First))];
        };
        int Compared = 0;
        for (int Code = int(*First); Code <= int(*Last); ++Code) {
            FT_ULong Char = 0;
            if (S.CodePage == 0) {
                Char = 0xF000 + Code;
            } else {
                const int C = CodeChar[S.CodePage][size_t(Code)];
                if (C < 0) continue;
                Char = FT_ULong(C);
            }
            FT_Fixed Advance = 0;
            ASSERT_EQ(FT_Get_Advance(Ft.Face, FT_Get_Char_Index(Ft.Face, Char), FT_LOAD_NO_SCALE,
                                     &Advance),
                      0);
            EXPECT_EQ(*WidthOfCode(Code), double(Scaled(Advance, Face.Upem)))
                << "code " << Code << " U+" << std::hex << Char;
            ++Compared;
        }
        EXPECT_GT(Compared, 150);
        WidthsCompared += size_t(Compared);
        // The font's own widths of the line's characters are those of their codes.
        const std::u16string_view Chars = S.Text;
        for (size_t K = 0; K < Chars.size(); ++K) {
            const auto Wd = WidthOfCode(uint8_t(W.Codes[K]));
            ASSERT_TRUE(Wd) << "code " << int(uint8_t(W.Codes[K])) << " outside the widths";
            EXPECT_EQ(double(W.Font->CharWidth(Chars[K])), *Wd)
                << "U+" << std::hex << int(Chars[K]);
        }

        // The descriptor, from the face's tables.
        const auto DescRef = RefOf(Dict, "FontDescriptor");
        ASSERT_TRUE(DescRef) << Dict;
        const std::string Desc = ShowObject(File, *DescRef);
        const std::vector<double> Box = ArrayOf(File, Desc, "FontBBox");
        ASSERT_EQ(Box.size(), 4u) << Desc;
        for (int K = 0; K < 4; ++K)
            EXPECT_EQ(Box[size_t(K)], double(Scaled(Face.Box[K], Face.Upem))) << "FontBBox " << K;
        const int64_t Italic = int64_t(std::trunc(Face.ItalicAngle * 10)) / 10;
        const std::pair<const char*, int64_t> Want[] = {
            {"Ascent", Scaled(Face.TypoAscender, Face.Upem)},
            {"Descent", -std::abs(Scaled(Face.TypoDescender, Face.Upem))},
            {"CapHeight", Scaled(Face.WinAscent, Face.Upem)},
            {"ItalicAngle", Italic},
            {"AvgWidth", Scaled(Face.AvgWidth, Face.Upem)},
            {"MaxWidth", Scaled(Face.AdvanceMax, Face.Upem)},
            {"Flags", (Face.Symbol ? 4 : 32) + (Face.Fixed ? 1 : 0)},
        };
        for (const auto& [Entry, Value] : Want) {
            const auto Got = NumberOf(Desc, Entry);
            ASSERT_TRUE(Got) << Entry << " missing: " << Desc;
            EXPECT_EQ(*Got, double(Value)) << Entry;
        }

        // The program: the whole file, or a face of a collection made a
        // font of its own.
        const auto Program = RefOf(Desc, "FontFile2");
        EXPECT_EQ(bool(Program), S.Embed == 1) << Desc;
        if (Program) {
            const auto Embedded = StreamData(File, *Program);
            ASSERT_TRUE(Embedded);
            if (Data.substr(0, 4) != "ttcf") {
                EXPECT_TRUE(*Embedded == Data)
                    << "FontFile2 of " << Embedded->size() << " bytes, the file " << Data.size();
            } else {
                const auto Own = SfntTables(*Embedded, 0);
                const auto Theirs = SfntTables(Data, W.Face.FaceIndex);
                std::set<std::string> OwnTags, TheirTags;
                for (const auto& [Tag, Bytes] : Own) OwnTags.insert(Tag);
                for (const auto& [Tag, Bytes] : Theirs) TheirTags.insert(Tag);
                EXPECT_EQ(OwnTags, TheirTags);
                for (const auto& [Tag, Bytes] : Theirs) {
                    const auto It = Own.find(Tag);
                    if (It == Own.end()) continue;
                    ++TablesCompared;
                    EXPECT_TRUE(It->second == Bytes)
                        << "table " << Tag << ": " << It->second.size() << " bytes embedded, "
                        << Bytes.size() << " in the face";
                }
                velmo::test::TFace Alone(FT.Lib, *Embedded, 0);
                ASSERT_NE(Alone.Face, nullptr);
                EXPECT_EQ(Alone.Face->num_faces, 1);
                EXPECT_EQ(Alone.Face->num_glyphs, Ft.Face->num_glyphs);
                EXPECT_EQ(long(Alone.Face->num_glyphs), Face.Glyphs);
                const FT_UInt N = FT_UInt(Ft.Face->num_glyphs);
                std::vector<FT_UInt> Samples = {1, N / 3, N / 2, N - 1};
                for (FT_ULong C : {FT_ULong('A'), FT_ULong(0x20AC), FT_ULong(0x4E2D)})
                    Samples.push_back(FT_Get_Char_Index(Ft.Face, C));
                for (FT_UInt G : Samples)
                    EXPECT_EQ(OutlineOf(Alone.Face, G), OutlineOf(Ft.Face, G)) << "glyph " << G;
            }
        }

        // Kerning of the Latin face: the kern table's pairs by byte code.
        if (std::string_view(S.Request) == "Arial") {
            std::vector<std::pair<uint32_t, int32_t>> Expected, Got;
            for (const auto& [A, B, V] : Face.Kern)
                Expected.emplace_back(uint32_t(A) * 65536 + uint32_t(B),
                                      int32_t(-Scaled(V, Face.Upem)));
            for (const TPDFKernPair& K : W.Font->KernPairs) Got.emplace_back(K.Match, K.Adjust);
            std::sort(Expected.begin(), Expected.end());
            std::sort(Got.begin(), Got.end());
            // Most of the face's pairs are between glyphs no byte code reaches.
            EXPECT_GT(Face.KernTablePairs, 800u);
            EXPECT_GT(Expected.size(), 80u);
            EXPECT_EQ(Got.size(), Expected.size());
            std::vector<std::pair<uint32_t, int32_t>> Missing, Extra;
            std::set_difference(Expected.begin(), Expected.end(), Got.begin(), Got.end(),
                                std::back_inserter(Missing));
            std::set_difference(Got.begin(), Got.end(), Expected.begin(), Expected.end(),
                                std::back_inserter(Extra));
            auto Listed = [](const std::vector<std::pair<uint32_t, int32_t>>& V) {
                std::string Out;
                for (size_t K = 0; K < V.size() && K < 12; ++K)
                    Out += " " + std::to_string(V[K].first >> 16) + "/" +
                           std::to_string(V[K].first & 0xFFFF) + ":" + std::to_string(V[K].second);
                return Out;
            };
            EXPECT_TRUE(Missing.empty()) << Missing.size() << " pairs missing:" << Listed(Missing);
            EXPECT_TRUE(Extra.empty()) << Extra.size() << " pairs too many:" << Listed(Extra);
            KernCompared += Expected.size();
            // The same through the interface, which takes a pair as the
            // pairs are kept: by code.
            ASSERT_EQ(Lib.SelectFont(Ids[I]), 1);
            for (const auto& [A, B, V] : Face.Kern) {
                EXPECT_EQ(Lib.GetKerning({char16_t(A), char16_t(B)}),
                          int32_t(-Scaled(V, Face.Upem)))
                    << "codes " << A << ' ' << B;
            }
        }
    }

    // The Cyrillic font measures a character by its code.
    const size_t Cyrillic = Lines().size() - 2;
    ASSERT_EQ(Lines()[Cyrillic].CodePage, 1251);
    const std::vector<double> CyrWidths =
        ArrayOf(File, ShowObject(File, FontObj[Cyrillic]), "Widths");
    const auto CyrFirst = NumberOf(ShowObject(File, FontObj[Cyrillic]), "FirstChar");
    ASSERT_TRUE(CyrFirst && *CyrFirst <= 192 && size_t(192 - *CyrFirst) < CyrWidths.size());
    EXPECT_EQ(double(Written[Cyrillic].Font->CharWidth(0x0410)),
              CyrWidths[size_t(192 - *CyrFirst)]);
    std::printf("%zu lines, %zu widths, %zu kerning pairs, %zu tables of a collection face\n",
                Lines().size(), WidthsCompared, KernCompared, TablesCompared);
}

}  // namespace
}  // namespace truetype_oracle
}  // namespace velmo
