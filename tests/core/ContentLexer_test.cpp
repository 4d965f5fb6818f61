// The shared content-stream tokenizer: token kinds, malformed input, the
// readings of its three users, and inline image data.
#include "core/ContentLexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/PdfLexer.h"

namespace velmo {
namespace {

using K = TPDFTokenKind;

struct TTok {
    std::string Text;
    K Kind;
    bool operator==(const TTok&) const = default;
};

void PrintTo(const TTok& T, std::ostream* Os) {
    *Os << "{\"" << T.Text << "\", " << int(T.Kind) << "}";
}

std::vector<TTok> Lex(std::string_view Source, TPDFContentSyntax Syntax = kRenderSyntax) {
    TPDFContentLexer L(Source, Syntax);
    std::vector<TTok> Out;
    for (;;) {
        const TPDFContentToken T = L.Next();
        if (T.AtEnd()) {
            EXPECT_EQ(T.Kind, K::tkEnd);
            break;
        }
        // Every token is a slice of the source at its offset.
        EXPECT_EQ(T.Text.data(), Source.data() + T.Offset);
        Out.push_back({std::string(T.Text), T.Kind});
    }
    return Out;
}

TEST(ContentLexer, TokenKindsAndMalformedTokens) {
    struct TCase {
        std::string Source;
        std::vector<TTok> Tokens;
    };
    const TCase Cases[] = {
        {"q 1 0 0 1 50 50 cm/Im1 Do Q",
         {{"q", K::tkOperator},
          {"1", K::tkNumber},
          {"0", K::tkNumber},
          {"0", K::tkNumber},
          {"1", K::tkNumber},
          {"50", K::tkNumber},
          {"50", K::tkNumber},
          {"cm", K::tkOperator},
          {"/Im1", K::tkName},
          {"Do", K::tkOperator},
          {"Q", K::tkOperator}}},
        // Numbers as written; reading their value is the caller's.
        {"-.5 1.2.3 + 7.",
         {{"-.5", K::tkNumber}, {"1.2.3", K::tkNumber}, {"+", K::tkNumber}, {"7.", K::tkNumber}}},
        // Names keep their #xx escapes; "}" and ")" do not end a word.
        {"/A#20B/C /a}b /x)",
         {{"/A#20B", K::tkName}, {"/C", K::tkName}, {"/a}b", K::tkName}, {"/x)", K::tkName}}},
        // Nested and escaped parentheses, an escaped backslash.
        {"(a(b)c)Tj (a\\)b)Tj (a\\\\)b",
         {{"(a(b)c)", K::tkString},
          {"Tj", K::tkOperator},
          {"(a\\)b)", K::tkString},
          {"Tj", K::tkOperator},
          {"(a\\\\)", K::tkString},
          {"b", K::tkOperator}}},
        // Unterminated strings run to the end of the source.
        {"(abc", {{"(abc", K::tkString}}},
        {"((a) b", {{"((a) b", K::tkString}}},
        {"(a\\", {{"(a\\", K::tkString}}},
        {"<48 65>Tj <4142",
         {{"<48 65>", K::tkHexString}, {"Tj", K::tkOperator}, {"<4142", K::tkHexString}}},
        {"[(a)-20(b)]TJ",
         {{"[", K::tkArrayOpen},
          {"(a)", K::tkString},
          {"-20", K::tkNumber},
          {"(b)", K::tkString},
          {"]", K::tkArrayClose},
          {"TJ", K::tkOperator}}},
        {"(x)'(y)\"",
         {{"(x)", K::tkString}, {"'", K::tkOperator}, {"(y)", K::tkString}, {"\"", K::tkOperator}}},
        // A lone ">" or ")" neither stalls nor vanishes.
        {"a > ) b>",
         {{"a", K::tkOperator}, {">", K::tkOperator}, {")", K::tkOperator}, {"b>", K::tkOperator}}},
        // Comments run to the end of their line and end a word.
        {"1 0 m% 5 5 l\r10 10 l %f",
         {{"1", K::tkNumber},
          {"0", K::tkNumber},
          {"m", K::tkOperator},
          {"10", K::tkNumber},
          {"10", K::tkNumber},
          {"l", K::tkOperator}}},
        // A dictionary is one token up to its balancing ">>": nested
        // dictionaries, hexadecimal strings and strings holding ">>" inside.
        {"/P<</A<</B 1>>>>BDC",
         {{"/P", K::tkName}, {"<</A<</B 1>>>>", K::tkDictionary}, {"BDC", K::tkOperator}}},
        {"<</Alt <41>>>BDC", {{"<</Alt <41>>>", K::tkDictionary}, {"BDC", K::tkOperator}}},
        {"<</S (a>>b\\))>>BDC", {{"<</S (a>>b\\))>>", K::tkDictionary}, {"BDC", K::tkOperator}}},
        {"<</A 1", {{"<</A 1", K::tkDictionary}}},
        {"<", {{"<", K::tkHexString}}},
        {std::string(" \t\r\n\f\0", 6), {}},
        {std::string("q\0Q", 3), {{"q", K::tkOperator}, {"Q", K::tkOperator}}},
    };
    for (const TCase& C : Cases) EXPECT_EQ(Lex(C.Source), C.Tokens) << C.Source;
}

TEST(ContentLexer, TheOtherReadings) {
    struct TCase {
        TPDFContentSyntax Syntax;
        std::string Source;
        std::vector<std::string> Tokens;
    };
    const TCase Cases[] = {
        // The content processors see a dictionary's entries, and comment
        // words as tokens (they copy them into their rewrites).
        {kProcessorSyntax, "<</MCID 3>>BDC", {"<<", "/MCID", "3>>BDC"}},
        {kProcessorSyntax, "a>>b >> >", {"a>>b", ">>", ">"}},
        {kProcessorSyntax, "q % x\nQ", {"q", "%", "x", "Q"}},
        {kProcessorSyntax, "1%2", {"1%2"}},
        // The text extractor: "<" always opens a hexadecimal string, "'" is
        // an ordinary byte.
        {kTextSyntax, "<</A 1>>BDC", {"<</A 1>", ">BDC"}},
        {kTextSyntax, "(x)'abc", {"(x)", "'abc"}},
        {kTextSyntax, "(x)'", {"(x)", "'"}},
    };
    for (const TCase& C : Cases) {
        std::vector<std::string> Got;
        for (const TTok& T : Lex(C.Source, C.Syntax)) Got.push_back(T.Text);
        EXPECT_EQ(Got, C.Tokens) << C.Source;
    }
}

TEST(ContentLexer, InlineImageDataIsPassedOver) {
    struct TCase {
        std::string Source;
        std::string Skipped;  // what SkipInlineImage passes over after BI
        std::string After;    // the next token
    };
    const TCase Cases[] = {
        // "EI" inside the data counts only between white space.
        {"BI /W 2 /H 1 ID aEIb EIx\nEI Q", " /W 2 /H 1 ID aEIb EIx\nEI", "Q"},
        {"BI /W 1 ID \xff EI", " /W 1 ID \xff EI", ""},
        // No end: the rest of the source goes.
        {"BI /W 1 ID Q q", " /W 1 ID Q q", ""},
        {"BI", "", ""},
    };
    for (const TCase& C : Cases) {
        TPDFContentLexer L(C.Source);
        ASSERT_EQ(L.NextText(), "BI");
        EXPECT_EQ(L.SkipInlineImage(), C.Skipped) << C.Source;
        EXPECT_EQ(L.NextText(), C.After) << C.Source;
    }
    // A caller that decoded the image goes on where its parser stopped.
    const std::string Source = "BI /W 1 ID x EI 0 g";
    TPDFContentLexer L(Source);
    ASSERT_EQ(L.NextText(), "BI");
    EXPECT_EQ(L.Position(), 2u);
    L.Seek(Source.find("EI") + 2);
    EXPECT_EQ(L.NextText(), "0");
    L.Seek(Source.size() + 10);
    EXPECT_TRUE(L.AtEnd());
    EXPECT_EQ(L.Next().Kind, K::tkEnd);
}

TEST(ContentLexer, HostileNestingIsOnePass) {
    // Deep nesting is counted, not recursed into: no stack is used up.
    const std::string Dicts(400000, '<');
    EXPECT_EQ(Lex(Dicts), (std::vector<TTok>{{Dicts, K::tkDictionary}}));
    const std::string Parens = std::string(400000, '(') + " x";
    EXPECT_EQ(Lex(Parens), (std::vector<TTok>{{Parens, K::tkString}}));
}

TEST(PdfLexer, ByteClasses) {
    std::string White, Delim, PS, Word;
    for (int I = 0; I < 256; ++I) {
        const char C = char(I);
        if (IsPDFWhitespace(C)) White += C;
        if (IsPDFDelimiter(C)) Delim += C;
        if (IsPSDelimiter(C)) PS += C;
        if (EndsContentWord(C) && !IsPDFWhitespace(C)) Word += C;
        EXPECT_EQ(IsPDFRegular(C), !IsPDFWhitespace(C) && !IsPDFDelimiter(C)) << I;
    }
    EXPECT_EQ(White, std::string("\0\t\n\f\r ", 6));
    EXPECT_EQ(Delim, "%()/<>[]{");
    EXPECT_EQ(PS, "%()/<>[]{}");
    EXPECT_EQ(Word, "(/<[]");
}

}  // namespace
}  // namespace velmo
