// The content-stream tokenizer shared by the page interpreter, the Type 3
// glyph rasterizer and the forms library's content processors. It cuts a
// content (page contents, a form XObject, a glyph procedure) into tokens;
// what a token means is up to the caller, which keeps its own handling of
// operators. Works in place: every token is a slice of the source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/PdfLexer.h"

namespace velmo {

enum class TPDFTokenKind : uint8_t {
    tkEnd,         // no token left: the text is empty
    tkNumber,      // a word starting with a digit, '+', '-' or '.' ("1.2.3" too)
    tkName,        // "/..." up to the end of the word, #xx escapes left as written
    tkString,      // "(...)" with balanced parentheses, or to the end of the source
    tkHexString,   // "<...>", or to the end of the source
    tkDictionary,  // dtWhole: "<< ... >>" as one token, nested dictionaries inside
    tkDictOpen,    // dtBrackets: "<<"
    tkDictClose,   // dtBrackets: ">>"
    tkArrayOpen,   // "["
    tkArrayClose,  // "]"
    tkOperator     // any other word: operators, true/false/null, stray ")" or ">"
};

// How "<<" reads.
enum class TPDFDictTokens : uint8_t {
    // "<<" up to its balancing ">>" is one token (strings and hexadecimal
    // strings inside are passed over). A dictionary without its end runs to
    // the end of the source.
    dtWhole,
    // "<<" and ">>" are tokens of their own, the entries between them too.
    dtBrackets,
    // "<" always opens a hexadecimal string, "<<" included; ">" is an
    // ordinary byte.
    dtNone
};

// The syntax of the readers that share the tokenizer. They differ only in
// these points; everything else (white space, strings, hexadecimal strings,
// words) is read alike.
struct TPDFContentSyntax {
    // '%' starts a comment up to the end of its line, which is skipped like
    // white space, and ends a word. Otherwise '%' is an ordinary byte.
    bool SkipComments = true;
    TPDFDictTokens Dicts = TPDFDictTokens::dtWhole;
    // "'" (next line and show) is a token of its own, also directly before
    // a word. Otherwise it starts an ordinary word.
    bool QuoteAlone = true;
};

// The interpreter's reading; the Type 3 rasterizer reads glyph procedures
// the same way.
inline constexpr TPDFContentSyntax kRenderSyntax{true, TPDFDictTokens::dtWhole, true};
// The content-stream processors: they hand every token, comment words
// included, on to a rewrite, and see a dictionary's entries one by one.
inline constexpr TPDFContentSyntax kProcessorSyntax{false, TPDFDictTokens::dtBrackets, true};
// The simple text extractor.
inline constexpr TPDFContentSyntax kTextSyntax{false, TPDFDictTokens::dtNone, false};

struct TPDFContentToken {
    std::string_view Text;  // a slice of the source; empty at the end
    size_t Offset = 0;      // where Text starts in the source, 0-based
    TPDFTokenKind Kind = TPDFTokenKind::tkEnd;

    bool AtEnd() const { return Text.empty(); }
};

class TPDFContentLexer {
public:
    TPDFContentLexer() = default;
    explicit TPDFContentLexer(std::string_view Source, TPDFContentSyntax Syntax = kRenderSyntax)
        : FText(Source), FSyntax(Syntax), FWordEnd(WordEndMask(Syntax)) {}

    // Starts over at Pos of Source, which must outlive the tokens.
    void Reset(std::string_view Source, size_t Pos = 0) {
        FText = Source;
        FPos = Pos < Source.size() ? Pos : Source.size();
    }

    std::string_view Source() const { return FText; }
    const TPDFContentSyntax& Syntax() const { return FSyntax; }
    // 0-based offset of the next byte to read.
    size_t Position() const { return FPos; }
    // Goes on reading at Pos (clamped to the end of the source), as after
    // an inline image whose end the caller found.
    void Seek(size_t Pos) { FPos = Pos < FText.size() ? Pos : FText.size(); }
    bool AtEnd() const { return FPos >= FText.size(); }

    // The next token with its kind and offset.
    TPDFContentToken Next() {
        TPDFContentToken T;
        T.Text = Scan(T.Kind);
        T.Offset = static_cast<size_t>(T.Text.data() - FText.data());
        if (T.Text.empty()) T.Offset = FPos;
        return T;
    }

    // The next token's text only; empty at the end.
    std::string_view NextText() {
        TPDFTokenKind K;
        return Scan(K);
    }

    // After a "BI" token, for a caller that does not decode the image:
    // passes over its dictionary and data to just after the first "EI"
    // that stands between white space (or ends the source), and returns
    // what was passed over. Without such an "EI" the rest of the source
    // goes. Linear in the bytes passed over.
    std::string_view SkipInlineImage();

    // Whether C ends a word in this syntax.
    bool EndsWord(char C) const { return (pdflex::ClassOf(C) & FWordEnd) != 0; }

private:
    static constexpr uint8_t WordEndMask(const TPDFContentSyntax& Syntax) {
        return static_cast<uint8_t>(pdflex::kContentWordEnd |
                                    (Syntax.SkipComments ? pdflex::kPercent : 0));
    }
    std::string_view Scan(TPDFTokenKind& Kind);
    // From just after "<<": past the balancing ">>", or the end.
    void SkipDictionary();

    std::string_view FText;
    size_t FPos = 0;
    TPDFContentSyntax FSyntax = kRenderSyntax;
    uint8_t FWordEnd = WordEndMask(kRenderSyntax);
};

// ---- inline --------------------------------------------------------------

inline std::string_view TPDFContentLexer::Scan(TPDFTokenKind& Kind) {
    const size_t Len = FText.size();
    const char* const Text = FText.data();
    for (;;) {
        while (FPos < Len && IsPDFWhitespace(Text[FPos])) ++FPos;
        if (FPos < Len && Text[FPos] == '%' && FSyntax.SkipComments) {
            while (FPos < Len && !IsPDFEndOfLine(Text[FPos])) ++FPos;
            continue;
        }
        break;
    }
    if (FPos >= Len) {
        Kind = TPDFTokenKind::tkEnd;
        return {};
    }
    const size_t Start = FPos;
    const char C = Text[FPos++];
    switch (C) {
        case '(':
            FPos = pdflex::LiteralStringEnd(FText, FPos);
            Kind = TPDFTokenKind::tkString;
            break;
        case '<':
            if (FPos < Len && Text[FPos] == '<' && FSyntax.Dicts != TPDFDictTokens::dtNone) {
                ++FPos;
                if (FSyntax.Dicts == TPDFDictTokens::dtWhole) {
                    SkipDictionary();
                    Kind = TPDFTokenKind::tkDictionary;
                } else {
                    Kind = TPDFTokenKind::tkDictOpen;
                }
            } else {
                FPos = pdflex::HexStringEnd(FText, FPos);
                Kind = TPDFTokenKind::tkHexString;
            }
            break;
        case '[':
            Kind = TPDFTokenKind::tkArrayOpen;
            break;
        case ']':
            Kind = TPDFTokenKind::tkArrayClose;
            break;
        case '>':
            if (FSyntax.Dicts == TPDFDictTokens::dtBrackets && FPos < Len && Text[FPos] == '>') {
                ++FPos;
                Kind = TPDFTokenKind::tkDictClose;
                break;
            }
            [[fallthrough]];
        default:
            if (C == '\'' && FSyntax.QuoteAlone) {
                Kind = TPDFTokenKind::tkOperator;
                break;
            }
            while (FPos < Len && !EndsWord(Text[FPos])) ++FPos;
            Kind = C == '/' ? TPDFTokenKind::tkName
                   : (IsDecimalDigit(C) || C == '-' || C == '+' || C == '.')
                       ? TPDFTokenKind::tkNumber
                       : TPDFTokenKind::tkOperator;
            break;
    }
    return FText.substr(Start, FPos - Start);
}

}  // namespace velmo
