// The byte classes of PDF syntax, defined once: white space, delimiters and
// regular characters, and the sets built on them that end a word in the
// readers of object syntax, content streams and PostScript font programs.
// One 256-entry table and constexpr functions: cheap to include anywhere.
#pragma once

#include <array>
#include <cstdint>

namespace velmo {

namespace pdflex {

enum : uint8_t {
    // 00 (NUL), 09 (tab), 0A (line feed), 0C (form feed), 0D (carriage
    // return), 20 (space).
    kWhite = 1,
    // ( ) < > [ ] / % {  -- in object syntax the closing brace is an
    // ordinary byte: it ends no name and no keyword ("/A}" is the name A}).
    kDelimiter = 2,
    // The closing brace, a delimiter of PostScript procedures only.
    kCloseBrace = 4,
    // ( / < [ ]  -- with white space, the bytes that end a word (an
    // operator, a number or a name) in a content stream. ")", ">", "{" and
    // "}" stay inside a word there, as content readers have always read it.
    kContentWordEnd = 8,
    kEndOfLine = 16,  // 0A, 0D
    kDecimal = 32,    // 0-9
    kHex = 64,        // 0-9, a-f, A-F
    kPercent = 128,   // '%', which ends a word where it starts a comment
};

constexpr std::array<uint8_t, 256> MakeCharClasses() {
    std::array<uint8_t, 256> T{};
    for (unsigned char C : {0x00, 0x09, 0x0A, 0x0C, 0x0D, 0x20}) T[C] |= kWhite | kContentWordEnd;
    for (unsigned char C : {'(', ')', '<', '>', '[', ']', '/', '%', '{'}) T[C] |= kDelimiter;
    T[static_cast<unsigned char>('}')] |= kCloseBrace;
    for (unsigned char C : {'(', '/', '<', '[', ']'}) T[C] |= kContentWordEnd;
    T[static_cast<unsigned char>('%')] |= kPercent;
    T[0x0A] |= kEndOfLine;
    T[0x0D] |= kEndOfLine;
    for (int C = '0'; C <= '9'; ++C) T[C] |= kDecimal | kHex;
    for (int C = 'a'; C <= 'f'; ++C) T[C] |= kHex;
    for (int C = 'A'; C <= 'F'; ++C) T[C] |= kHex;
    return T;
}

inline constexpr std::array<uint8_t, 256> kCharClasses = MakeCharClasses();

constexpr uint8_t ClassOf(char C) { return kCharClasses[static_cast<unsigned char>(C)]; }

}  // namespace pdflex

// 00, 09, 0A, 0C, 0D, 20: the same six bytes in object syntax, content
// streams, CMaps and PostScript font programs.
constexpr bool IsPDFWhitespace(char C) { return (pdflex::ClassOf(C) & pdflex::kWhite) != 0; }

// ( ) < > [ ] / % {  -- the closing brace is not a delimiter.
constexpr bool IsPDFDelimiter(char C) { return (pdflex::ClassOf(C) & pdflex::kDelimiter) != 0; }

// Neither white space nor a delimiter: a byte that continues a name, a
// number or a keyword of object syntax.
constexpr bool IsPDFRegular(char C) {
    return (pdflex::ClassOf(C) & (pdflex::kWhite | pdflex::kDelimiter)) == 0;
}

// PostScript (Type 1 font programs) reads the closing brace as a delimiter
// as well: it closes a procedure, also right after a name ("/a}").
constexpr bool IsPSDelimiter(char C) {
    return (pdflex::ClassOf(C) & (pdflex::kDelimiter | pdflex::kCloseBrace)) != 0;
}

// White space or one of ( / < [ ]: the end of a word in a content stream.
constexpr bool EndsContentWord(char C) {
    return (pdflex::ClassOf(C) & pdflex::kContentWordEnd) != 0;
}

constexpr bool IsPDFEndOfLine(char C) { return (pdflex::ClassOf(C) & pdflex::kEndOfLine) != 0; }

constexpr bool IsDecimalDigit(char C) { return (pdflex::ClassOf(C) & pdflex::kDecimal) != 0; }

constexpr bool IsHexDigit(char C) { return (pdflex::ClassOf(C) & pdflex::kHex) != 0; }

}  // namespace velmo
