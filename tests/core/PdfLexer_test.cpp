// The object-syntax lexer the object parser reads with, the scans it shares
// with the content tokenizer, and the calculator functions' tokens.
#include "core/PdfLexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Objects.h"
#include "core/Structure.h"

namespace velmo {
namespace {

using OT = TPDFObjectToken;

TEST(ObjectLexer, WhatStartsAtThePosition) {
    const struct {
        std::string_view Source;
        OT Kind;
    } Cases[] = {
        {"<</A 1>>", OT::otDictOpen},
        {"<<>", OT::otHexString},  // "<<" needs two more bytes after it
        {"<<", OT::otHexString},
        {"<", OT::otNone},
        {"[1]", OT::otArrayOpen},
        {"[", OT::otNone},  // nor does "[" as the last byte start an array
        {"(", OT::otNone},
        {"()", OT::otString},
        {"/", OT::otNone},
        {"/A", OT::otName},
        {"true", OT::otTrue},
        {"true]", OT::otTrue},
        {"true}", OT::otNone},  // "}" continues a word in object syntax
        {"truex", OT::otNone},
        {"false/", OT::otFalse},
        {"null%", OT::otNull},
        {"-1", OT::otNumber},
        {".5", OT::otNumber},
        {"7", OT::otNumber},
        {"+5", OT::otNumber},
        {"+", OT::otNumber},
        {"R", OT::otNone},
        {">>", OT::otNone},
        {"]", OT::otNone},
        {"", OT::otNone},
    };
    for (const auto& C : Cases) {
        const TPDFObjectLexer L(C.Source, 0);
        EXPECT_EQ(L.Peek(), C.Kind) << C.Source;
    }
}

TEST(ObjectLexer, FillerStopsBeforeTheLastByte) {
    const struct {
        std::string_view Source;
        size_t End;
    } Cases[] = {
        {"  x", 2},
        {"   ", 2},
        {std::string_view("\0\t\n\f\r 1", 7), 6},
        {"% a\r\n%b\n 1", 9},
        {"% c\n", 3},
        {"%x", 2},
        {"", 0},
    };
    for (const auto& C : Cases) {
        TPDFObjectLexer L(C.Source, 0);
        L.SkipFiller();
        EXPECT_EQ(L.Position(), C.End) << C.Source;
    }
}

TEST(ObjectLexer, NumbersAndReferenceTails) {
    const struct {
        std::string_view Source;
        std::string_view Number;
        bool Dot, HasE;
        bool Reference;
        std::string_view Gen;
        size_t End;
    } Cases[] = {
        {"12 0 R", "12", false, false, true, "0", 6},
        {"12 0 RG", "12", false, false, true, "0", 6},
        {"1 % c\r 0\nR", "1", false, false, true, "0", 10},
        {"1 2.5 R", "1", false, false, true, "2.5", 7},
        {"1 0 obj", "1", false, false, false, "", 1},
        {"1 0", "1", false, false, false, "", 1},
        {"1.2.3", "1.2", true, false, false, "", 3},
        {"1E-2 ", "1E-2", false, true, false, "", 4},
        {"1.2E3.4", "1.2E3.4", true, true, false, "", 7},
        {"1e3", "1", false, false, false, "", 1},
        {"-", "-", false, false, false, "", 1},
        {"+.5", "+.5", true, false, false, "", 3},
        {"+1 0 R", "+1", false, false, true, "0", 6},
        {"+-1", "+", false, false, false, "", 1},
        {"++1", "+", false, false, false, "", 1},
        {"+1E+2", "+1E", false, true, false, "", 3},
    };
    for (const auto& C : Cases) {
        TPDFObjectLexer L(C.Source, 0);
        ASSERT_EQ(L.Peek(), OT::otNumber) << C.Source;
        bool Dot = true, HasE = true;
        EXPECT_EQ(L.Number(Dot, HasE), C.Number) << C.Source;
        EXPECT_EQ(Dot, C.Dot) << C.Source;
        EXPECT_EQ(HasE, C.HasE) << C.Source;
        std::string_view Gen;
        bool GenDot = false;
        const bool Reference = !Dot && L.ReferenceTail(Gen, GenDot);
        EXPECT_EQ(Reference, C.Reference) << C.Source;
        if (Reference) {
            EXPECT_EQ(Gen, C.Gen) << C.Source;
        }
        EXPECT_EQ(L.Position(), C.End) << C.Source;
    }
}

TEST(ObjectLexer, StringsAndNames) {
    const struct {
        std::string_view Source;
        bool Read;
        std::string_view Text;
        size_t End;
    } Cases[] = {
        {"(a(b)c) x", true, "a(b)c", 7},
        {"(a\\)b)", true, "a\\)b", 6},
        {"(a\\\\)b)", true, "a\\\\", 5},
        // An escape needs two bytes after its backslash: here ")" closes.
        {"(a\\)", true, "a\\", 4},
        {"(a(b)", false, "", 0},  // no ")" for the first "(": nothing read
        {"<41 42>x", true, "41 42", 7},
        {"<>", true, "", 2},
        {"<414", true, "41", 4},  // no ">": to the end, less the last byte
        {"/A#20B/C", true, "A#20B", 6},
        {"/A}(", true, "A}", 3},
        {"/A\f", true, "A", 2},
    };
    for (const auto& C : Cases) {
        TPDFObjectLexer L(C.Source, 0);
        std::string_view Text;
        bool Read = true;
        switch (L.Peek()) {
            case OT::otString:
                Read = L.LiteralString(Text);
                break;
            case OT::otHexString:
                Text = L.HexString();
                break;
            case OT::otName:
                Text = L.Name();
                break;
            default:
                ADD_FAILURE() << C.Source;
                continue;
        }
        EXPECT_EQ(Read, C.Read) << C.Source;
        EXPECT_EQ(Text, C.Text) << C.Source;
        EXPECT_EQ(L.Position(), C.End) << C.Source;
    }
}

TEST(ObjectLexer, StrayWordsButNotTheFileStructure) {
    const struct {
        std::string_view Source;
        bool Skipped;
        size_t End;
    } Cases[] = {
        {"foo /B", true, 3},      {"R]", true, 1},   {"1e300>>", true, 5},    {"endobj", false, 0},
        {"stream\r\n", false, 0}, {"obj", false, 0}, {"startxref", false, 0}, {"objx", true, 4},
        {"/A", false, 0},         {"", false, 0},
    };
    for (const auto& C : Cases) {
        TPDFObjectLexer L(C.Source, 0);
        EXPECT_EQ(L.SkipStrayWord(), C.Skipped) << C.Source;
        EXPECT_EQ(L.Position(), C.End) << C.Source;
    }
}

// Every byte a name may hold is written so that the reader gives the same
// name back: what the writer escapes and what ends a name agree.
TEST(ObjectLexer, WrittenNamesReadBack) {
    for (int I = 1; I < 256; ++I) {
        const std::string Value = std::string("a") + char(I) + "b";
        TPDFStructure S;
        std::string Written;
        S.NewName(Value)->OutputTo(Written);
        Written += "/next";
        TPDFObject* O = S.Decode(Written);
        ASSERT_EQ(O->SpyType, TPDFName::Tag) << I;
        EXPECT_EQ(static_cast<TPDFName*>(O)->Name(), Value) << I;
    }
}

// Every byte written into a literal string reads back as itself, through
// the object parser and through the content strings' decoder: the writer
// and both readers take their escapes from the one table.
TEST(PdfLexer, WrittenLiteralStringsReadBack) {
    std::string All;
    for (int I = 0; I < 256; ++I) All += char(I);
    std::string Written;
    pdflex::AppendLiteralString(Written, All);
    // Only the bytes with an escape letter gain a backslash.
    EXPECT_EQ(Written.size(), All.size() + 2 + 8);
    EXPECT_EQ(Written.find('\r'), std::string::npos);
    EXPECT_EQ(TPDFStructure::DecodeString(Written), All);
    TPDFStructure S;
    std::string FromObject;
    S.NewString(All, smLiteral)->OutputTo(FromObject);
    EXPECT_EQ(FromObject, Written);
    TPDFObject* O = S.Decode(Written + " ");
    ASSERT_EQ(O->SpyType, TPDFString::Tag);
    EXPECT_EQ(static_cast<TPDFString*>(O)->AsString(), All);
}

// The two readers of literal strings differ where a string is written
// outside the escapes: the object parser reads every end of line as a line
// feed and keeps the backslash of an unknown escape; the content strings'
// decoder keeps a carriage return and drops that backslash.
TEST(PdfLexer, LiteralStringReadersOutsideTheEscapes) {
    const struct {
        std::string_view Source;
        std::string_view ObjectValue, ContentValue;
    } Cases[] = {
        {"(a\rb\nc\td\be\ff)", "a\nb\nc\td\be\ff", "a\rb\nc\td\be\ff"},
        {"(a\r\nb)", "a\nb", "a\r\nb"},
        {"(a\\rb\\nc\\td\\be\\ff)", "a\rb\nc\td\be\ff", "a\rb\nc\td\be\ff"},
        {"(a\\\r\nb\\\nc\\\rd)", "abcd", "abcd"},
        {"(\\q\\1\\\\)", "\\q\x01\\", "q\x01\\"},
    };
    for (const auto& C : Cases) {
        EXPECT_EQ(TPDFStructure::DecodeString(C.Source), C.ContentValue) << C.Source;
        TPDFStructure S;
        TPDFObject* O = S.Decode(std::string(C.Source) + " ");
        ASSERT_EQ(O->SpyType, TPDFString::Tag) << C.Source;
        EXPECT_EQ(static_cast<TPDFString*>(O)->AsString(), C.ObjectValue) << C.Source;
    }
}

TEST(PdfLexer, EscapeLettersBothWays) {
    const std::string_view Letters = "nrtbf()\\", Bytes = "\n\r\t\b\f()\\";
    for (size_t I = 0; I < Letters.size(); ++I) {
        char B = 0;
        EXPECT_TRUE(pdflex::EscapedByte(Letters[I], B)) << Letters[I];
        EXPECT_EQ(B, Bytes[I]) << Letters[I];
        EXPECT_EQ(pdflex::EscapeLetter(Bytes[I]), Letters[I]) << Letters[I];
    }
    char B = 0;
    EXPECT_FALSE(pdflex::EscapedByte('a', B));
    EXPECT_FALSE(pdflex::EscapedByte('0', B));
    EXPECT_EQ(pdflex::EscapeLetter('n'), 0);
    EXPECT_EQ(pdflex::EscapeLetter('\0'), 0);
}

TEST(PdfLexer, LineEndsAndWhiteSpaceRuns) {
    EXPECT_EQ(pdflex::LineEndLength("a\r\nb", 1), 2u);
    EXPECT_EQ(pdflex::LineEndLength("a\rb", 1), 1u);
    EXPECT_EQ(pdflex::LineEndLength("a\n\rb", 1), 1u);
    EXPECT_EQ(pdflex::LineEndLength("a\r", 1), 1u);
    EXPECT_EQ(pdflex::LineEndLength("a\r", 0), 0u);
    EXPECT_EQ(pdflex::LineEndLength("a", 1), 0u);
    EXPECT_EQ(pdflex::WhitespaceEnd(std::string_view("a \0\f\tb", 6), 1), 5u);
    EXPECT_EQ(pdflex::WhitespaceEnd("a  ", 1), 3u);
    EXPECT_EQ(pdflex::NextWhitespace("obj(x) y", 0), 6u);
    EXPECT_EQ(pdflex::NextWhitespace("objx", 0), 4u);
}

TEST(PdfLexer, SharedScansEndWhereTheTokenEnds) {
    // From just after the opening byte.
    EXPECT_EQ(pdflex::LiteralStringEnd("(a(b)\\)c) d", 1), 9u);
    EXPECT_EQ(pdflex::LiteralStringEnd("(a\\", 1), 3u);
    EXPECT_EQ(pdflex::LiteralStringEnd("((a)", 1), 4u);
    EXPECT_EQ(pdflex::HexStringEnd("<4142> d", 1), 6u);
    EXPECT_EQ(pdflex::HexStringEnd("<41", 1), 3u);
    EXPECT_EQ(pdflex::WordEnd("/ab}c/d", 1), 5u);
    EXPECT_EQ(pdflex::WordEnd("1.5%c", 0), 3u);
    EXPECT_EQ(pdflex::WordEnd(std::string_view("a\0b", 3), 0), 1u);
}

TEST(PdfLexer, StreamDataStartsAfterTheKeywordsEndOfLine) {
    constexpr size_t npos = std::string_view::npos;
    const struct {
        std::string_view Text;
        size_t Start;
    } Cases[] = {
        {"stream\r\nxy", 8},   {"stream\nxy", 7},
        {"stream\rxy", 7},     {"stream\n\nxy", 7},  // the second line feed is data
        {"stream\r\r\nxy", 7}, {std::string_view("stream \t\f\0\r\nxy", 14), 12},
        {"stream", npos},      {"stream  ", npos},
        {"streamxy", npos},    {"stream x\n", npos},
    };
    for (const auto& C : Cases) EXPECT_EQ(pdflex::StreamDataStart(C.Text, 6), C.Start) << C.Text;
}

TEST(PdfLexer, BlankIsWhiteSpaceThatEndsNoLine) {
    std::string Blank;
    for (int I = 0; I < 256; ++I)
        if (IsPDFBlank(char(I))) Blank += char(I);
    EXPECT_EQ(Blank, std::string("\0\t\f ", 4));
}

TEST(CalculatorTokens, BracesStandAloneOtherDelimitersStayInWords) {
    const struct {
        std::string_view Source;
        std::vector<std::string_view> Tokens;
    } Cases[] = {
        {"{1 2 add}", {"{", "1", "2", "add", "}"}},
        {"{dup 0.5 gt{pop 1}if}", {"{", "dup", "0.5", "gt", "{", "pop", "1", "}", "if", "}"}},
        {std::string_view("\f{\0x\r\ny\t}", 9), {"{", "x", "y", "}"}},
        {"{a/b(c)[d]<e>%f}", {"{", "a/b(c)[d]<e>%f", "}"}},
        {"", {}},
        {" \n ", {}},
    };
    for (const auto& C : Cases) {
        std::vector<std::string_view> Tokens;
        size_t Pos = 0;
        for (std::string_view T; !(T = pdflex::NextCalculatorToken(C.Source, Pos)).empty();)
            Tokens.push_back(T);
        EXPECT_EQ(Tokens, C.Tokens) << C.Source;
        EXPECT_EQ(Pos, C.Source.size()) << C.Source;
    }
}

}  // namespace
}  // namespace velmo
