// The Differences arrays of code-page TrueType fonts and their ToUnicode
// maps, checked against the C library's own conversion of each byte.
#include "fonts/CodePageDifferences.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/Glyphs.h"
#include "core/Structure.h"

namespace velmo {
namespace {

// The character of one byte of a code page by the C library, none for an
// unassigned byte; each byte on its own, the converter flushed after it.
std::optional<char32_t> ByteCharacter(int CodePage, int Byte) {
    std::string from = "CP" + std::to_string(CodePage);
    iconv_t cd = iconv_open("UTF-32LE", from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        ADD_FAILURE() << "no converter for " << from;
        return std::nullopt;
    }
    char in = static_cast<char>(Byte);
    char* inPtr = &in;
    size_t inLeft = 1;
    unsigned char out[32] = {};
    char* outPtr = reinterpret_cast<char*>(out);
    size_t outLeft = sizeof out;
    size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    if (r != static_cast<size_t>(-1)) r = iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1) || sizeof out - outLeft != 4) return std::nullopt;
    return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
}

// The (code, name) entries of a Differences text, in the order written.
std::vector<std::pair<int, std::string>> Entries(std::string_view Text) {
    std::vector<std::pair<int, std::string>> entries;
    TPDFStructure S;
    auto* array = ObjAs<TPDFArray>(S.Decode(Text));
    if (!array) {
        ADD_FAILURE() << "not an array: " << Text;
        return entries;
    }
    int code = 0;
    for (int32_t i = 0; i < array->Count(); ++i) {
        TPDFObject* item = array->GetItem(i);
        if (auto* n = ObjAs<TPDFNumeric>(item))
            code = n->AsInteger();
        else if (auto* name = ObjAs<TPDFName>(item))
            entries.emplace_back(code++, name->Name());
        else
            ADD_FAILURE() << "neither number nor name in " << Text;
    }
    return entries;
}

std::string Hex4(char32_t C) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(C));
    return buf;
}

struct PageCase {
    int CodePage;
    // Which codes the text names: every code First..Last but Skipped, or
    // (Differing) those the code page gives another character than
    // Windows-1252 does, plus Stated. The fixed texts of 1252, 1254 and 1258
    // follow the same rule.
    int First, Last, Skipped;
    bool Differing;
    std::set<int> Stated;
};

const PageCase kPages[] = {
    {437, 128, 255, -1, false, {}},
    {850, 128, 255, -1, false, {}},
    {852, 128, 255, 170, false, {}},
    {874, 161, 247, -1, false, {}},
    {1250, 128, 255, -1, false, {}},
    {1251, 128, 255, -1, true, {149, 153, 160}},
    {1252, 128, 255, -1, true, {128, 142, 149, 153, 158, 160}},
    {1253, 128, 255, -1, true, {128, 149, 153, 160}},
    {1254, 128, 255, -1, true, {128, 149, 153, 160}},
    {1255, 128, 255, -1, true, {128, 149, 153, 160}},
    {1256, 128, 255, -1, false, {}},
    {1257, 128, 255, -1, true, {128, 149, 153, 160}},
    {1258, 128, 255, -1, true, {128, 149, 153, 160}},
};

class CodePageDifferencesPage : public ::testing::TestWithParam<PageCase> {};

// Every name is the glyph of the byte's character in the code page, or space
// for a byte the code page leaves unassigned (and for the no-break space).
// Only the two 1256 characters the glyph list lacks are named by value.
TEST_P(CodePageDifferencesPage, NamesAreTheCodePagesCharacters) {
    const PageCase& p = GetParam();
    std::string_view text = CodePageDifferences(p.CodePage);
    ASSERT_FALSE(text.empty());
    EXPECT_TRUE(text.starts_with("[ ") && text.ends_with(" ]")) << text;
    std::set<int> named;
    int previous = -1;
    for (const auto& [code, name] : Entries(text)) {
        SCOPED_TRACE(std::to_string(p.CodePage) + " code " + std::to_string(code) + " /" + name);
        EXPECT_GT(code, previous);
        previous = code;
        named.insert(code);
        std::optional<char32_t> c = ByteCharacter(p.CodePage, code);
        if (name == "space") {
            EXPECT_TRUE(!c || *c == 0x20 || *c == 0xA0) << Hex4(*c);
        } else if (name.starts_with("uni")) {
            ASSERT_TRUE(c);
            EXPECT_EQ(name, "uni" + Hex4(*c));
            EXPECT_EQ(GlyphNameToUnicode(name), 0);
            EXPECT_TRUE(p.CodePage == 1256 && (code == 152 || code == 170));
        } else {
            ASSERT_TRUE(c) << "named, but unassigned";
            EXPECT_EQ(Hex4(GlyphNameToUnicode(name)), Hex4(*c));
        }
    }
    std::set<int> expected = p.Stated;
    for (int code = p.First; code <= p.Last; ++code) {
        if (code == p.Skipped) continue;
        std::optional<char32_t> c = ByteCharacter(p.CodePage, code);
        if (!p.Differing || (c && c != ByteCharacter(1252, code))) expected.insert(code);
    }
    EXPECT_EQ(named, expected);
}

INSTANTIATE_TEST_SUITE_P(CodePageDifferences, CodePageDifferencesPage, ::testing::ValuesIn(kPages),
                         [](const auto& info) { return std::to_string(info.param.CodePage); });

TEST(CodePageDifferences, FixedTextsAsGiven) {
    EXPECT_EQ(CodePageDifferences(1252),
              "[ 128 /Euro 142 /Zcaron 149 /bullet 153 /trademark 158 /zcaron 160 /space ]");
    EXPECT_EQ(CodePageDifferences(1254),
              "[ 128 /Euro 149 /bullet 153 /trademark 160 /space 208 /Gbreve 221 /Idotaccent "
              "/Scedilla 240 /gbreve 253 /dotlessi /scedilla ]");
    EXPECT_EQ(CodePageDifferences(1258),
              "[ 128 /Euro 149 /bullet 153 /trademark 160 /space 195 /Abreve 204 /gravecomb 208 "
              "/Dcroat 210 /hookabovecomb 213 /Ohorn 221 /Uhorn /tildecomb 227 /abreve 236 "
              "/acutecomb 240 /dcroat 242 /dotbelowcomb 245 /ohorn 253 /uhorn /dong ]");
}

TEST(CodePageDifferences, NoTextForOtherCodePages) {
    for (int cp : {0, -1, 1, 932, 936, 949, 950, 1361, 1259, 65001, 437000})
        EXPECT_TRUE(CodePageDifferences(cp).empty()) << cp;
}

// Where the glyph list has several names for a character, the made texts use
// the standard Latin name, else the afii name, else the shortest (the first
// in byte order among equals).
TEST(CodePageDifferences, NameChoice) {
    struct Case {
        int CodePage, Code;
        const char* Name;
    };
    const Case cases[] = {
        {1251, 192, "afii10017"}, {1251, 185, "afii61352"},    {1255, 224, "afii57664"},
        {1256, 199, "afii57415"}, {874, 161, "kokaithai"},     {437, 196, "SF100000"},
        {437, 179, "SF110000"},   {437, 176, "ltshade"},       {437, 254, "filledbox"},
        {437, 244, "integraltp"}, {437, 169, "revlogicalnot"}, {437, 250, "periodcentered"},
        {850, 238, "macron"},     {1250, 175, "Zdot"},         {1250, 208, "Dcroat"},
        {1253, 128, "Euro"},      {1253, 242, "sigma1"},       {1253, 236, "mugreek"},
        {1257, 170, "Rcedilla"},  {1251, 136, "Euro"},         {437, 255, "space"},
        {1250, 129, "space"},
    };
    for (const Case& c : cases) {
        std::map<int, std::string> byCode;
        for (auto& [code, name] : Entries(CodePageDifferences(c.CodePage))) byCode[code] = name;
        EXPECT_EQ(byCode[c.Code], c.Name) << c.CodePage << " code " << c.Code;
    }
}

TEST(CodePageDifferences, MadeOnceForAllThreads) {
    std::vector<std::string> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = std::string(CodePageDifferences(1257)); });
    for (auto& t : threads) t.join();
    for (const std::string& s : seen) EXPECT_EQ(s, seen[0]);
    EXPECT_EQ(CodePageDifferences(1257).data(), CodePageDifferences(1257).data());
}

constexpr std::string_view kCMapHead =
    "/CIDInit /ProcSet findresource begin\r\n12 dict begin\r\nbegincmap\r\n/CIDSystemInfo\r\n"
    "<< /Registry (Adobe)\r\n/Ordering ()\r\n/Supplement 0\r\n>> def\r\n"
    "/CMapName /Adobe--000 def\r\n/CMapType 2 def\r\n1 begincodespacerange\r\n<00> <FF>\r\n"
    "endcodespacerange\r\n";
constexpr std::string_view kCMapTail =
    "\r\nendbfchar\r\nendcmap\r\nCMapName currentdict /CMap defineresource pop\r\nend\r\nend\r\n";

TEST(CodePageDifferences, ToUnicodeOf1254) {
    TPDFStructure S;
    auto* array = ObjAs<TPDFArray>(S.Decode(CodePageDifferences(1254)));
    ASSERT_TRUE(array);
    EXPECT_EQ(BuildDifferencesToUnicode("WinAnsiEncoding", array),
              std::string(kCMapHead) +
                  "10 beginbfchar\r\n"
                  "<80> <20AC>\r\n<95> <2022>\r\n<99> <2122>\r\n<A0> <0020>\r\n"
                  "<D0> <011E>\r\n<DD> <0130>\r\n<DE> <015E>\r\n<F0> <011F>\r\n"
                  "<FD> <0131>\r\n<FE> <015F>\r\n" +
                  std::string(kCMapTail));
}

TEST(CodePageDifferences, ToUnicodeLines) {
    struct Case {
        const char* Array;
        const char* Lines;  // between "beginbfchar" and the closing blank line
    };
    const Case cases[] = {
        {"[ ]", "0 beginbfchar\r\n"},
        {"[ /A /B ]", "2 beginbfchar\r\n<00> <0041>\r\n<01> <0042>\r\n"},
        {"[ 65 /a 10 /space /notaglyphname ]",
         "3 beginbfchar\r\n<41> <0061>\r\n<0A> <0020>\r\n<0B> <0000>\r\n"},
        // Strings, arrays and dictionaries are passed over without moving the code.
        {"[ 200 (x) /Euro [ 1 ] << >> /bullet ]",
         "2 beginbfchar\r\n<C8> <20AC>\r\n<C9> <2022>\r\n"},
        {"[ 152 /uni06A9 /uni06be /uniXYZW /uni06A9A ]",
         "4 beginbfchar\r\n<98> <06A9>\r\n<99> <0000>\r\n<9A> <0000>\r\n<9B> <0000>\r\n"},
        // A number names the code as it is; later codes carry on from it.
        {"[ 255 /A /B ]", "2 beginbfchar\r\n<FF> <0041>\r\n<100> <0042>\r\n"},
        // Codes at the ends of the 32-bit range neither wrap nor fail.
        {"[ -1 /A 2147483647 /B /C ]",
         "3 beginbfchar\r\n<FFFFFFFF> <0041>\r\n<7FFFFFFF> <0042>\r\n<80000000> <0043>\r\n"},
    };
    for (const Case& c : cases) {
        TPDFStructure S;
        auto* array = ObjAs<TPDFArray>(S.Decode(c.Array));
        ASSERT_TRUE(array) << c.Array;
        EXPECT_EQ(BuildDifferencesToUnicode("", array),
                  std::string(kCMapHead) + c.Lines + std::string(kCMapTail))
            << c.Array;
    }
    EXPECT_EQ(BuildDifferencesToUnicode("", nullptr),
              std::string(kCMapHead) + "0 beginbfchar\r\n" + std::string(kCMapTail));
}

}  // namespace
}  // namespace velmo
