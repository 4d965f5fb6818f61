#include "platform/text/CodePages.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include "platform/text/AnsiCodePage.h"

namespace velmo::code_pages_test {
namespace {

// The C library's character of Byte, read as the first of the two
// characters of Byte followed by a space (no page takes a space as a
// trail byte, so a lead byte gives no pair); -1 for none.
int IconvChar(const char* Converter, unsigned char Byte) {
    iconv_t Cd = iconv_open("UTF-16LE", Converter);
    if (Cd == reinterpret_cast<iconv_t>(-1)) return -2;
    char In[2] = {static_cast<char>(Byte), ' '};
    char Out[16];
    char* InP = In;
    char* OutP = Out;
    size_t InLeft = 2, OutLeft = sizeof Out;
    const bool Ok = iconv(Cd, &InP, &InLeft, &OutP, &OutLeft) != static_cast<size_t>(-1) &&
                    iconv(Cd, nullptr, nullptr, &OutP, &OutLeft) != static_cast<size_t>(-1);
    iconv_close(Cd);
    if (!Ok || sizeof Out - OutLeft != 4 || Out[2] != ' ' || Out[3] != 0) return -1;
    const int C = static_cast<unsigned char>(Out[0]) | static_cast<unsigned char>(Out[1]) << 8;
    return C >= 0xD800 && C < 0xE000 ? -1 : C;
}

TEST(CodePages, EveryByteAsTheCLibraryConvertsIt) {
    const std::pair<uint32_t, const char*> Pages[] = {
        {437, "IBM437"},      {850, "IBM850"},  {852, "IBM852"},  {874, "CP874"},
        {932, "WINDOWS-31J"}, {936, "GBK"},     {949, "UHC"},     {950, "BIG5"},
        {1250, "CP1250"},     {1251, "CP1251"}, {1253, "CP1253"}, {1254, "CP1254"},
        {1255, "CP1255"},     {1256, "CP1256"}, {1257, "CP1257"}, {1258, "CP1258"},
        {1361, "JOHAB"},
    };
    for (auto [Page, Converter] : Pages) {
        ASSERT_TRUE(IsKnownCodePage(Page)) << Page;
        int Assigned = 0;
        for (int B = 0; B < 256; ++B) {
            const int Ref = IconvChar(Converter, static_cast<unsigned char>(B));
            ASSERT_NE(Ref, -2) << Converter;
            char16_t C = 0;
            const bool Has = CodePageCharToWide(Page, static_cast<unsigned char>(B), C);
            EXPECT_EQ(Has ? int(C) : -1, Ref) << Page << " byte " << B;
            Assigned += Has;
        }
        EXPECT_GE(Assigned, 128) << Page;
    }
}

TEST(CodePages, AnsiPageKeepsItsOwnTable) {
    for (uint32_t Page : {0u, 1252u})
        for (int B = 0; B < 256; ++B) {
            char16_t C = 0;
            ASSERT_TRUE(CodePageCharToWide(Page, static_cast<unsigned char>(B), C));
            EXPECT_EQ(C, AnsiCharToWide(static_cast<unsigned char>(B))) << B;
        }
}

TEST(CodePages, KnownCharactersAndLeadBytes) {
    struct TCase {
        uint32_t Page;
        unsigned char Byte;
        int Char;  // -1: no character
    };
    const TCase Cases[] = {
        {437, 0xB0, 0x2591},  {850, 0x9B, 0x00F8},  {852, 0xA5, 0x0105},  {874, 0xA1, 0x0E01},
        {1250, 0x8A, 0x0160}, {1251, 0xC0, 0x0410}, {1253, 0xC1, 0x0391}, {1254, 0xD0, 0x011E},
        {1255, 0xE0, 0x05D0}, {1256, 0xC7, 0x0627}, {1257, 0xC0, 0x0104}, {1258, 0xC3, 0x0102},
        {932, 0x41, 'A'},     {932, 0xB1, 0xFF71},  {932, 0x81, -1},      {932, 0xE0, -1},
        {936, 0x81, -1},      {936, 0x41, 'A'},     {949, 0xB0, -1},      {950, 0xA4, -1},
        {1361, 0x84, -1},     {1253, 0xAA, -1},     {1252, 0x81, 0x0081}, {65001, 0x41, -1},
        {1200, 0x41, -1},
    };
    for (const TCase& C : Cases) {
        char16_t Got = 0;
        const bool Has = CodePageCharToWide(C.Page, C.Byte, Got);
        EXPECT_EQ(Has ? int(Got) : -1, C.Char) << C.Page << " byte " << int(C.Byte);
        const char In[2] = {static_cast<char>(C.Byte), 0};
        char16_t Out = 0;
        EXPECT_EQ(MultiByteToWideChar(C.Page, 0, In, 1, &Out, 1), C.Char < 0 ? 0 : 1);
        if (C.Char >= 0) {
            EXPECT_EQ(Out, C.Char);
        }
    }
}

TEST(CodePages, MultiByteToWideCharCountsAndFills) {
    char16_t Out[4] = {0, 0, 0, 0};
    // One byte up to its NUL into one character: the character is written,
    // the NUL does not fit.
    EXPECT_EQ(MultiByteToWideChar(1251, 0, "\xC0", -1, Out, 1), 0);
    EXPECT_EQ(Out[0], 0x410);
    EXPECT_EQ(MultiByteToWideChar(1251, 0, "\xC0", -1, Out, 2), 2);
    EXPECT_EQ(Out[1], 0);
    EXPECT_EQ(MultiByteToWideChar(1251, 0, "\xC0\xC1", -1, nullptr, 0), 3);
    EXPECT_EQ(MultiByteToWideChar(1251, 0, "\xC0\xC1", 2, Out, 4), 2);
    EXPECT_EQ(Out[1], 0x411);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "\x80", 1, Out, 1), 1);
    EXPECT_EQ(Out[0], 0x20AC);
    // A lead byte alone, an empty or absent input.
    EXPECT_EQ(MultiByteToWideChar(932, 0, "\x82", -1, Out, 2), 0);
    EXPECT_EQ(MultiByteToWideChar(932, 0, "A\x82", 2, nullptr, 0), 0);
    EXPECT_EQ(MultiByteToWideChar(1251, 0, "", 0, Out, 1), 0);
    EXPECT_EQ(MultiByteToWideChar(1251, 0, nullptr, 1, Out, 1), 0);
}

}  // namespace
}  // namespace velmo::code_pages_test
