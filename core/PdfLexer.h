// The byte classes of PDF syntax, defined once: white space, delimiters and
// regular characters, and the sets built on them that end a word in the
// readers of object syntax, content streams and PostScript font programs.
// One 256-entry table and constexpr functions: cheap to include anywhere.
// On them sit the token readers: the scans shared by every reader (strings,
// hexadecimal strings, words), the object-syntax lexer the object parser
// reads with (core/Parser.cpp), and the calculator functions' tokens. The
// content-stream tokenizer (core/ContentLexer.h) is built on the same scans.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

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

// White space that ends no line (00, 09, 0C, 20): what may stand between
// the "stream" keyword and the end of line that starts the data.
constexpr bool IsPDFBlank(char C) {
    return (pdflex::ClassOf(C) & (pdflex::kWhite | pdflex::kEndOfLine)) == pdflex::kWhite;
}

// A byte a written name must escape as #xx besides the bytes outside
// 21..7E: the delimiters, both braces (so PostScript readers see the same
// name) and '#' itself.
constexpr bool NeedsNameEscape(char C) { return IsPSDelimiter(C) || C == '#'; }

constexpr bool IsDecimalDigit(char C) { return (pdflex::ClassOf(C) & pdflex::kDecimal) != 0; }

constexpr bool IsHexDigit(char C) { return (pdflex::ClassOf(C) & pdflex::kHex) != 0; }

namespace pdflex {

// Past the run of regular bytes (no white space, no delimiter) from Pos: the
// end of a name, a number or a keyword in object syntax.
constexpr size_t WordEnd(std::string_view Text, size_t Pos) {
    while (Pos < Text.size() && IsPDFRegular(Text[Pos])) ++Pos;
    return Pos;
}

// From just after the "(" of a literal string: past its balancing ")", or
// the end of Text. A backslash makes the next byte ordinary.
constexpr size_t LiteralStringEnd(std::string_view Text, size_t Pos) {
    size_t Depth = 1;
    while (Pos < Text.size()) {
        const char D = Text[Pos++];
        if (D == '\\') {
            if (Pos < Text.size()) ++Pos;
        } else if (D == '(') {
            ++Depth;
        } else if (D == ')') {
            if (--Depth == 0) break;
        }
    }
    return Pos;
}

// From just after the "<" of a hexadecimal string: past its ">", or the end
// of Text.
constexpr size_t HexStringEnd(std::string_view Text, size_t Pos) {
    while (Pos < Text.size() && Text[Pos] != '>') ++Pos;
    return Pos < Text.size() ? Pos + 1 : Pos;
}

// From just after a "stream" keyword: the first byte of the stream's data,
// past blanks and the end of line (CR LF, LF or a lone CR) that must follow
// the keyword; npos where no end of line follows.
constexpr size_t StreamDataStart(std::string_view Text, size_t Pos) {
    while (Pos < Text.size() && IsPDFBlank(Text[Pos])) ++Pos;
    if (Pos >= Text.size() || !IsPDFEndOfLine(Text[Pos])) return std::string_view::npos;
    if (Text[Pos] == '\r' && Pos + 1 < Text.size() && Text[Pos + 1] == '\n') ++Pos;
    return Pos + 1;
}

// Past the run of white space from Pos.
constexpr size_t WhitespaceEnd(std::string_view Text, size_t Pos) {
    while (Pos < Text.size() && IsPDFWhitespace(Text[Pos])) ++Pos;
    return Pos;
}

// The first white space byte from Pos, or the end of Text.
constexpr size_t NextWhitespace(std::string_view Text, size_t Pos) {
    while (Pos < Text.size() && !IsPDFWhitespace(Text[Pos])) ++Pos;
    return Pos;
}

// The length of the end of line at Pos: 2 for CR LF, 1 for a lone CR or
// LF, 0 where no line ends.
constexpr size_t LineEndLength(std::string_view Text, size_t Pos) {
    if (Pos >= Text.size() || !IsPDFEndOfLine(Text[Pos])) return 0;
    return Text[Pos] == '\r' && Pos + 1 < Text.size() && Text[Pos + 1] == '\n' ? 2 : 1;
}

// The escapes of a literal string that stand for one byte: \n \r \t \b
// \f, and \( \) \\ for those bytes themselves. Octal escapes and the
// escaped end of line are the readers' own.
inline constexpr std::pair<char, char> kLiteralEscapes[] = {{'n', '\n'}, {'r', '\r'}, {'t', '\t'},
                                                            {'b', '\b'}, {'f', '\f'}, {'(', '('},
                                                            {')', ')'},  {'\\', '\\'}};

// The byte that the escape letter after a backslash stands for; false for
// a letter that is no such escape.
constexpr bool EscapedByte(char Letter, char& Byte) {
    for (const auto& [L, B] : kLiteralEscapes)
        if (L == Letter) {
            Byte = B;
            return true;
        }
    return false;
}

constexpr std::array<char, 256> MakeEscapeLetters() {
    std::array<char, 256> T{};
    for (const auto& [L, B] : kLiteralEscapes) T[static_cast<unsigned char>(B)] = L;
    return T;
}

inline constexpr std::array<char, 256> kEscapeLetters = MakeEscapeLetters();

// The letter a written literal string escapes Byte with, after a
// backslash; 0 for a byte written as it is.
constexpr char EscapeLetter(char Byte) { return kEscapeLetters[static_cast<unsigned char>(Byte)]; }

// Appends Bytes as a literal string, parentheses included: every byte that
// has an escape letter is escaped, the rest are written as they are.
void AppendLiteralString(std::string& Out, std::string_view Bytes);

// The words of the file's structure around objects: an object's text ends
// where one of them stands.
constexpr bool IsStructureKeyword(std::string_view Word) {
    for (std::string_view K :
         {"obj", "endobj", "stream", "endstream", "xref", "trailer", "startxref"})
        if (Word == K) return true;
    return false;
}

// The next token of a PostScript calculator function's text from Pos: a
// brace alone, or a run up to white space or a brace (other delimiters stay
// inside a word there). Empty at the end of the text.
constexpr std::string_view NextCalculatorToken(std::string_view Text, size_t& Pos) {
    while (Pos < Text.size() && IsPDFWhitespace(Text[Pos])) ++Pos;
    if (Pos >= Text.size()) return {};
    const size_t Start = Pos;
    if (Text[Pos] == '{' || Text[Pos] == '}') return Text.substr(Pos++, 1);
    while (Pos < Text.size() && !IsPDFWhitespace(Text[Pos]) && Text[Pos] != '{' && Text[Pos] != '}')
        ++Pos;
    return Text.substr(Start, Pos - Start);
}

}  // namespace pdflex

// What starts at the object lexer's position.
enum class TPDFObjectToken : uint8_t {
    otNone,       // no object: the end, a stray byte, a word, ">>" or "]"
    otDictOpen,   // "<<"
    otArrayOpen,  // "["
    otTrue,       // the keywords, each ending at white space, a delimiter
    otFalse,      //   or the end
    otNull,
    otNumber,     // a digit, "+", "-" or "."; may turn out to be "n g R"
    otString,     // "("
    otHexString,  // "<"
    otName        // "/"
};

// The lexer of object syntax over text held in memory: it tells what token
// starts at its position and reads it; building objects is the parser's.
// In place: every text it returns is a slice of the source.
//
// Its reading is the one objects have always been read with, and each
// quirk below changes what a damaged file yields, so none is tidied away:
// - a token needs room after its first byte ("[" and "(" as the last byte
//   start nothing, "<<" needs two more bytes after it);
// - white space is never read past the last byte of the source;
// - in a literal string a backslash escapes only "(", ")" and "\" with two
//   bytes left after it, and a string without its ")" is no object;
// - a hexadecimal string without its ">" runs to the last byte, which is
//   left out.
class TPDFObjectLexer {
public:
    TPDFObjectLexer(std::string_view Source, size_t Pos)
        : FSrc(Source), FLen(Source.size()), FPos(Pos) {}

    std::string_view Source() const { return FSrc; }
    // 0-based offset of the next byte to read.
    size_t Position() const { return FPos; }
    void Seek(size_t Pos) { FPos = Pos; }

    // Passes over white space and comments.
    void SkipFiller() {
        for (;;) {
            const size_t Start = FPos;
            while (FPos + 1 < FLen && IsPDFWhitespace(FSrc[FPos])) ++FPos;
            while (FPos + 1 < FLen && FSrc[FPos] == '%') {
                while (FPos < FLen && !IsPDFEndOfLine(FSrc[FPos])) ++FPos;
            }
            if (FPos == Start) return;
        }
    }

    TPDFObjectToken Peek() const {
        if (FPos >= FLen) return TPDFObjectToken::otNone;
        const char C = FSrc[FPos];
        const size_t Left = FLen - FPos;
        if (C == '<' && Left >= 4 && FSrc[FPos + 1] == '<') return TPDFObjectToken::otDictOpen;
        if (C == '[' && Left >= 2) return TPDFObjectToken::otArrayOpen;
        if (C == 't' && KeywordAt("true")) return TPDFObjectToken::otTrue;
        if (C == 'f' && KeywordAt("false")) return TPDFObjectToken::otFalse;
        if (C == 'n' && KeywordAt("null")) return TPDFObjectToken::otNull;
        if (C == '-' || C == '+' || C == '.' || IsDecimalDigit(C)) return TPDFObjectToken::otNumber;
        if (C == '(' && Left >= 2) return TPDFObjectToken::otString;
        if (C == '<' && Left >= 2) return TPDFObjectToken::otHexString;
        if (C == '/' && Left >= 2) return TPDFObjectToken::otName;
        return TPDFObjectToken::otNone;
    }

    // Reads the token Peek() gave: "<<", "[" or a keyword.
    void TakeDictOpen() { FPos += 2; }
    void TakeArrayOpen() { FPos += 1; }
    void TakeKeyword(TPDFObjectToken Kind) { FPos += Kind == TPDFObjectToken::otFalse ? 5 : 4; }

    // Reads ">>" or "]" if it stands at the position.
    void TakeDictClose() {
        if (FPos + 1 < FLen && FSrc[FPos] == '>' && FSrc[FPos + 1] == '>') FPos += 2;
    }
    void TakeArrayClose() {
        if (AtArrayClose()) ++FPos;
    }
    bool AtArrayClose() const { return FPos < FLen && FSrc[FPos] == ']'; }

    // Whether a word goes on at the position: a number run into letters
    // ("1e300") is one word and no number.
    bool InWord() const { return FPos < FLen && IsPDFRegular(FSrc[FPos]); }

    // Passes over a word that is no object, unless it is a word of the
    // file's structure: an object left open must end at "endobj" or
    // "stream", not run on into the next object. False where nothing was
    // passed over.
    bool SkipStrayWord() {
        const size_t End = pdflex::WordEnd(FSrc, FPos);
        if (End == FPos || pdflex::IsStructureKeyword(FSrc.substr(FPos, End - FPos))) return false;
        FPos = End;
        return true;
    }

    // 'R' bytes from the position to the first ']': the references an array
    // holds, at most. Only a sizing hint, so the look is bounded.
    int32_t CountReferencesAhead() const {
        constexpr size_t kWindow = 64 * 1024;
        const size_t End = FLen - FPos < kWindow ? FLen : FPos + kWindow;
        int32_t Count = 0;
        for (size_t I = FPos; I < End && FSrc[I] != ']'; ++I)
            if (FSrc[I] == 'R') ++Count;
        return Count;
    }

    // Reads a number: a sign, point or digit, then digits, at most one point
    // ("1.2.3" ends at the second point) and 'E'; a second sign ends it
    // ("+-1" reads "+"). With an 'E' the token also takes '-' and further
    // points ("1E-2", "1.2E3.4"). Dot and HasE tell what it held.
    std::string_view Number(bool& Dot, bool& HasE) {
        const size_t Start = FPos;
        size_t I = Start + 1;
        Dot = FSrc[Start] == '.';
        HasE = false;
        while (I < FLen) {
            const char C = FSrc[I];
            if (IsDecimalDigit(C)) {
                ++I;
            } else if (C == 'E') {
                HasE = true;
                ++I;
            } else if (C == '.' && !Dot) {
                Dot = true;
                ++I;
            } else {
                break;
            }
        }
        if (HasE) {
            I = Start + 1;
            while (I < FLen) {
                const char C = FSrc[I];
                if (IsDecimalDigit(C) || C == 'E' || C == '-' || C == '.') {
                    if (C == '.') Dot = true;
                    ++I;
                } else {
                    break;
                }
            }
        }
        FPos = I;
        return FSrc.substr(Start, I - Start);
    }

    // After an integer: reads " g R" if it follows (the generation digits,
    // with at most one point, go to Gen; GenDot tells whether it had one).
    // Otherwise the position stays and the result is false.
    bool ReferenceTail(std::string_view& Gen, bool& GenDot) {
        const size_t After = FPos;
        SkipFiller();
        if (FPos < FLen && IsDecimalDigit(FSrc[FPos])) {
            size_t J = FPos;
            GenDot = false;
            while (J < FLen && (IsDecimalDigit(FSrc[J]) || (FSrc[J] == '.' && !GenDot))) {
                if (FSrc[J] == '.') GenDot = true;
                ++J;
            }
            Gen = FSrc.substr(FPos, J - FPos);
            FPos = J;
            SkipFiller();
            if (FPos < FLen && FSrc[FPos] == 'R') {
                ++FPos;
                return true;
            }
        }
        FPos = After;
        return false;
    }

    // Reads a literal string; Inner is the text between its parentheses,
    // escapes as written. False (and nothing read) without its ")".
    bool LiteralString(std::string_view& Inner) {
        size_t I = FPos + 1;
        int64_t Nesting = 1;
        while (I < FLen) {
            const char C = FSrc[I];
            if (C == '\\') {
                if (FLen - I - 1 >= 2) {
                    const char E = FSrc[I + 1];
                    if (E == '(' || E == ')' || E == '\\') {
                        I += 2;
                        continue;
                    }
                }
            } else if (C == '(') {
                ++Nesting;
            } else if (C == ')') {
                if (--Nesting == 0) break;
            }
            ++I;
        }
        if (Nesting > 0) return false;
        Inner = FSrc.substr(FPos + 1, I - FPos - 1);
        FPos = I + 1;
        return true;
    }

    // Reads a hexadecimal string; the text between "<" and ">" as written.
    std::string_view HexString() {
        const size_t End = pdflex::HexStringEnd(FSrc, FPos + 1);
        const size_t TextEnd = FSrc[End - 1] == '>' ? End - 1 : FLen - 1;
        const std::string_view Text = FSrc.substr(FPos + 1, TextEnd - (FPos + 1));
        FPos = End;
        return Text;
    }

    // Reads a name; its text after the "/", #xx escapes as written.
    std::string_view Name() {
        const size_t End = pdflex::WordEnd(FSrc, FPos + 1);
        const std::string_view Text = FSrc.substr(FPos + 1, End - FPos - 1);
        FPos = End;
        return Text;
    }

private:
    bool KeywordAt(std::string_view Word) const {
        if (FSrc.compare(FPos, Word.size(), Word) != 0) return false;
        const size_t After = FPos + Word.size();
        return After == FLen || !IsPDFRegular(FSrc[After]);
    }

    std::string_view FSrc;
    size_t FLen;
    size_t FPos;
};

}  // namespace velmo
