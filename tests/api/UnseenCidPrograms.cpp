// Composite fonts whose descendant is a CIDFontType0 carrying a program of
// another kind than a bare CFF one: an OpenType font with CFF outlines and
// a CID-to-GID map stream, and a Type 1 program in hexadecimal text whose
// encoding array names the glyphs of the CIDs.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/Flate.h"
#include "tests/api/UnseenFaultClasses.h"
#include "tests/fonts/CffWriter.h"
#include "tests/fonts/SfntWriter.h"
#include "tests/fonts/Type1CffFixtures.h"
#include "tests/render/FaultClassFixtures.h"
#include "tests/support/RenderSupport.h"

namespace vpltest::unseen {

namespace {

using velmo::test::BE16;
using vpltest::faultclass::FixtureStream;

// The outline of glyph K (1 on) as relative line steps from (60, 0): bars,
// steps and wedges of sizes that tell every glyph apart at 72 DPI.
std::string ShapeSteps(int K) {
    const int W = 150 + 80 * (K % 4), H = 400 + 55 * K;
    const std::string Ws = std::to_string(W), Hs = std::to_string(H);
    switch (K % 3) {
        case 0:  // bar
            return Ws + " 0 rlineto 0 " + Hs + " rlineto -" + Ws + " 0 rlineto";
        case 1:  // wedge
            return Ws + " 0 rlineto -" + std::to_string(W / 2) + " " + Hs + " rlineto";
        default:  // step
            return Ws + " 0 rlineto 0 " + std::to_string(H / 2) + " rlineto -" +
                   std::to_string(W / 2) + " 0 rlineto 0 " + std::to_string(H - H / 2) +
                   " rlineto -" + std::to_string(W - W / 2) + " 0 rlineto";
    }
}

// Type 2 charstrings of glyphs 0 (an empty .notdef) to Count - 1, each with
// its advance as the first operand and a horizontal stem hint, as the
// subsetters write them.
std::vector<std::string> Type2Glyphs(int Count, int Advance) {
    const std::string A = std::to_string(Advance);
    std::vector<std::string> Out = {A + " endchar"};
    for (int K = 1; K < Count; ++K)
        Out.push_back(A + " 0 40 hstem 60 0 rmoveto " + ShapeSteps(K) + " endchar");
    return Out;
}

std::string ToUnicodeCMap(const std::vector<std::pair<uint16_t, char16_t>>& Map) {
    auto Hex4 = [](uint32_t V) {
        static const char D[] = "0123456789ABCDEF";
        std::string S = "<";
        for (int K = 12; K >= 0; K -= 4) S += D[(V >> K) & 15];
        return S + ">";
    };
    std::string B =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo << "
        "/Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n/CMapName /Adobe-Identity-UCS "
        "def\n/CMapType 2 def\n1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n" +
        std::to_string(Map.size()) + " beginbfchar\n";
    for (const auto& [Code, U] : Map) B += Hex4(Code) + " " + Hex4(U) + "\n";
    return B + "endbfchar\nendcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

std::string Compressed(const std::string& Keys, const std::string& Data) {
    return FixtureStream(Keys + " /Filter /FlateDecode", velmo::FlateCompress(Data));
}

// The letters of "Definition" and the CIDs a producer gave them (the glyph
// numbers of the whole font it subset), in the order of the subset's
// glyphs 1 to 7.
const char16_t kLetters[] =
    u"Defint"
    u"o";
const uint16_t kCids[] = {36, 9, 5, 2, 11, 14, 7};
const int kWord[] = {0, 1, 2, 3, 4, 3, 5, 3, 6, 4};  // D e f i n i t i o n

// "Definition" shown by CID through /Identity-H.
std::string DefinitionCodes() {
    std::string S = "<";
    for (int L : kWord) {
        static const char D[] = "0123456789ABCDEF";
        for (int K = 12; K >= 0; K -= 4) S += D[(kCids[L] >> K) & 15];
    }
    return S + ">";
}

// An OpenType font with CFF outlines as a subsetter writes it: the CFF
// table and the tables a text face needs, in tag order, glyphs 1 to 7 the
// letters of "Definition" and 8 to 11 accented letters the text does not
// use.
std::string SubsetOpenType(const std::string& Cff) {
    using namespace velmo::test;
    std::map<uint16_t, uint16_t> Cmap;
    for (int K = 0; K < 7; ++K) Cmap[uint16_t(kLetters[K])] = uint16_t(K + 1);
    Cmap[0xFC] = 8, Cmap[0xE3] = 9, Cmap[0xCD] = 10, Cmap[0x2021] = 11;
    // OS/2 version 3: metrics and classes, zero ranges, vendor NONE.
    std::string Os2 = BE16(3) + BE16(560) + BE16(400) + BE16(5) + BE16(0) + std::string(48, '\0') +
                      "NONE" + BE16(0x40) + BE16(0x44) + BE16(0x2021) + BE16(800) +
                      BE16(uint16_t(-200)) + BE16(100) + BE16(900) + BE16(200) +
                      std::string(8, '\0') + BE16(500) + BE16(700) + BE16(0) + BE16(0x20) + BE16(1);
    TSfntWriter W;
    W.AddTable("CFF ", Cff);
    W.AddTable("OS/2", Os2);
    W.AddTable("cmap", CmapTable({{3, 1, CmapFormat4(Cmap)}}));
    W.AddTable("head", HeadTable(1000, 0));
    W.AddTable("hhea", HheaTable(12));
    W.AddTable("hmtx", HmtxTable(std::vector<uint16_t>(12, 600)));
    W.AddTable("maxp", MaxpTable(12));
    W.AddTable("name", NameTable({{3, 1, 0x409, 1, u"Subset Sans"},
                                  {3, 1, 0x409, 2, u"Regular"},
                                  {3, 1, 0x409, 6, u"SubsetSans-Regular"}}));
    W.AddTable("post", PostTableVersion(0x00030000));
    return W.Build(0x4F54544F);
}

// Composite fonts over a CIDFontType0 whose /FontFile3 is an OpenType font
// (/Subtype /OpenType) with CFF outlines and whose /CIDToGIDMap stream takes
// the CIDs of "Definition" to the subset's glyphs. /F1's CFF table is
// name-keyed; /F2's is CID-keyed, its charset numbering the glyphs in
// order (glyph k is CID k), so that the CIDs shown reach no glyph but
// through the map.
std::string OpenTypeCffMapStreamPdf() {
    velmo::test::TCffProgram NameKeyed;
    NameKeyed.CharStrings = Type2Glyphs(12, 600);
    NameKeyed.Names = {"D", "e",         "f",      "i",      "n",        "t",
                       "o", "udieresis", "atilde", "Iacute", "daggerdbl"};
    velmo::test::TCffProgram CidKeyed;
    CidKeyed.CharStrings = Type2Glyphs(12, 600);
    CidKeyed.Cid = true;
    CidKeyed.FDMatrices = {""};
    std::string Map(2 * 37, '\0');
    for (int K = 0; K < 7; ++K) {
        Map[2 * kCids[K]] = 0;
        Map[2 * kCids[K] + 1] = char(K + 1);
    }
    std::vector<std::pair<uint16_t, char16_t>> Uni;
    for (int K = 0; K < 7; ++K) Uni.push_back({kCids[K], kLetters[K]});
    const std::string W = "/W [2 [600] 5 [600] 7 [600] 9 [600] 11 [600] 14 [600] 36 [600]]";
    auto Font = [&](int First, const std::string& Base, const std::string& Cff) {
        auto Ref = [&](int K) { return std::to_string(First + K) + " 0 R"; };
        return std::vector<std::string>{
            "<< /Type /Font /Subtype /Type0 /BaseFont /" + Base +
                " /Encoding /Identity-H /DescendantFonts [" + Ref(1) + "] /ToUnicode " + Ref(5) +
                " >>",
            "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /" + Base +
                " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
                "/FontDescriptor " +
                Ref(2) + " /DW 1000 " + W + " /CIDToGIDMap " + Ref(3) + " >>",
            "<< /Type /FontDescriptor /FontName /" + Base +
                " /Flags 32 /FontBBox [0 -200 1000 900] /ItalicAngle 0 /Ascent 800 /Descent -200 "
                "/CapHeight 700 /StemV 80 /FontFile3 " +
                Ref(4) + " >>",
            Compressed("", Map),
            Compressed("/Subtype /OpenType", SubsetOpenType(Cff.empty() ? NameKeyed.Build() : Cff)),
            Compressed("", ToUnicodeCMap(Uni)),
        };
    };
    std::vector<std::string> Objects = Font(5, "QWERTY+SubsetSans-Regular", "");
    for (std::string& O : Font(11, "ASDFGH+SubsetSans-Regular", CidKeyed.Build()))
        Objects.push_back(std::move(O));
    const std::string Codes = DefinitionCodes();
    return vpltest::OnePagePdf(
        "/MediaBox [0 0 300 120]", "/Font << /F1 5 0 R /F2 11 0 R >>",
        "BT /F1 36 Tf 10 70 Td " + Codes + " Tj ET\nBT /F2 36 Tf 10 15 Td " + Codes + " Tj ET\n",
        Objects);
}

// The letters of "Оглавление" in a Cyrillic Type 1 font: glyph names
// (uni041E for the capital, afii numbers for the rest), in the order of
// both its encoding array (codes 1 to 8) and its CharStrings (glyphs 1 to
// 8, after .notdef): the CIDs shown are codes and glyph indexes at once.
struct TCyrillicGlyph {
    const char* Name;
    char16_t Letter;
};
const TCyrillicGlyph kCyrillic[] = {
    {"uni041E", u'О'},   {"afii10068", u'г'}, {"afii10077", u'л'}, {"afii10065", u'а'},
    {"afii10067", u'в'}, {"afii10070", u'е'}, {"afii10079", u'н'}, {"afii10074", u'и'},
};
const int kContents[] = {0, 1, 2, 3, 4, 2, 5, 6, 7, 5};  // Оглавление

// A Type 1 program as a PFA file holds it, with lines ending in Eol: clear
// text with a FontInfo dictionary and the encoding array, the encrypted
// part as lines of hexadecimal text, the zeros and cleartomark. Length1
// stops right after "eexec", so that its line end opens the hexadecimal
// text that Length2 counts.
velmo::test::TFontFileStream CyrillicPfa(const std::string& Eol) {
    std::vector<std::pair<std::string, std::string>> Glyphs = {{".notdef", "0 500 hsbw endchar"}};
    for (int K = 0; K < 8; ++K)
        Glyphs.push_back({kCyrillic[K].Name,
                          "0 600 hsbw 60 0 rmoveto " + ShapeSteps(K + 1) + " closepath endchar"});
    velmo::test::TType1Portions P =
        velmo::test::MakeType1Program(Glyphs, velmo::test::StandardSubrs());
    std::string Encoding = "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n";
    for (int K = 0; K < 8; ++K)
        Encoding += "dup " + std::to_string(K + 1) + " /" + kCyrillic[K].Name + " put\n";
    Encoding += "readonly def\n";
    const std::string Info =
        "/FontInfo 9 dict dup begin\n/version (001.000) readonly def\n/Notice (Test font) "
        "readonly def\n/FullName (Cyril Serif) readonly def\n/FamilyName (Cyril Serif) readonly "
        "def\n/Weight (Regular) readonly def\n/ItalicAngle 0 def\n/isFixedPitch false "
        "def\n/UnderlinePosition -100 def\n/UnderlineThickness 50 def\nend readonly def\n";
    const std::string Old = "/Encoding StandardEncoding def\n";
    P.Clear.replace(P.Clear.find(Old), Old.size(), Info + Encoding);
    P.Clear.replace(P.Clear.find("BuiltTest def"), 13, "ABCDEF+CyrilSerif-Regular def");
    auto Lines = [&](std::string T) {
        for (size_t At = T.find('\n'); At != std::string::npos; At = T.find('\n', At + Eol.size()))
            T.replace(At, 1, Eol);
        return T;
    };
    const std::string Clear = Lines(P.Clear);
    const size_t Length1 = Clear.rfind("eexec") + 5;
    const std::string Hex = Clear.substr(Length1) + Lines(velmo::test::HexLines(P.Encrypted));
    const std::string Trailer = Lines(P.Trailer);
    velmo::test::TFontFileStream S;
    S.Data = Clear.substr(0, Length1) + Hex + Trailer;
    S.Length1 = Length1, S.Length2 = Hex.size(), S.Length3 = Trailer.size();
    return S;
}

// Composite fonts (/Identity-H) over a CIDFontType0 whose /FontFile is the
// PFA program above, lines ending in CR LF for /F1 and in LF for /F2, both
// showing "Оглавление" by CID.
std::string Type1PfaCidPdf() {
    auto Font = [&](int First, const std::string& Eol) {
        auto Ref = [&](int K) { return std::to_string(First + K) + " 0 R"; };
        const velmo::test::TFontFileStream S = CyrillicPfa(Eol);
        std::vector<std::pair<uint16_t, char16_t>> Uni;
        for (int K = 0; K < 8; ++K) Uni.push_back({uint16_t(K + 1), kCyrillic[K].Letter});
        return std::vector<std::string>{
            "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+CyrilSerif-Regular /Encoding "
            "/Identity-H /DescendantFonts [" +
                Ref(1) + "] /ToUnicode " + Ref(4) + " >>",
            "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /ABCDEF+CyrilSerif-Regular "
            "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
            "/FontDescriptor " +
                Ref(2) + " /DW 1000 /W [1 [600 600 600 600 600 600 600 600]] >>",
            "<< /Type /FontDescriptor /FontName /ABCDEF+CyrilSerif-Regular /Flags 34 /FontBBox "
            "[0 -200 1000 900] /ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 "
            "/FontFile " +
                Ref(3) + " >>",
            Compressed("/Length1 " + std::to_string(S.Length1) + " /Length2 " +
                           std::to_string(S.Length2) + " /Length3 " + std::to_string(S.Length3),
                       S.Data),
            Compressed("", ToUnicodeCMap(Uni)),
        };
    };
    std::vector<std::string> Objects = Font(5, "\r\n");
    for (std::string& O : Font(10, "\n")) Objects.push_back(std::move(O));
    std::string Codes = "<";
    for (int L : kContents) Codes += "000" + std::to_string(L + 1);
    Codes += ">";
    return vpltest::OnePagePdf(
        "/MediaBox [0 0 300 120]", "/Font << /F1 5 0 R /F2 10 0 R >>",
        "BT /F1 36 Tf 10 70 Td " + Codes + " Tj ET\nBT /F2 36 Tf 10 15 Td " + Codes + " Tj ET\n",
        Objects);
}

}  // namespace

std::vector<TUnseenPage> CidProgramPages() {
    return {
        {"cid-type0-opentype-cff-map-stream", OpenTypeCffMapStreamPdf(), TJudge::Both, {}, {}},
        {"cid-type0-type1-pfa", Type1PfaCidPdf(), TJudge::Mutool, {}, {}},
    };
}

}  // namespace vpltest::unseen
