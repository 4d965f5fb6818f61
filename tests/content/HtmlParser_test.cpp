// The markup reader: exact element lists (tag names, attribute strings,
// words with their empty words, positions) for the awkward corners of
// markup, the state block at the start, the tag equivalents, and markup
// shaped to make a careless reader slow.
#include "content/HTMLParser.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "core/Unicode.h"

namespace velmo {
namespace {

// "T<pos> name [attr|attr]" or "W<pos> [word|word]", words as UTF-8.
std::string Describe(const THTMLElement& E) {
    std::string S;
    if (auto* T = dynamic_cast<const THTMLTag*>(&E)) {
        S = "T" + std::to_string(E.Position) + " " + T->TagType + " [";
        for (int32_t I = 0; I < T->Attributes.Count(); ++I)
            S += (I ? "|" : "") + T->Attributes.Get(I);
    } else {
        auto& W = dynamic_cast<const THTMLWords&>(E);
        S = "W" + std::to_string(E.Position) + " [";
        for (size_t I = 0; I < W.Words.size(); ++I) S += (I ? "|" : "") + WideToUTF8(W.Words[I]);
    }
    return S + "]";
}

std::vector<std::string> DescribeAll(const THTMLParser& P) {
    std::vector<std::string> D;
    for (auto& E : P.Elements) D.push_back(Describe(*E));
    return D;
}

std::vector<std::string> ParseAll(std::u16string_view Markup) {
    THTMLParser P;
    P.Init();
    P.Parse(Markup);
    EXPECT_TRUE(P.IsWide);
    return DescribeAll(P);
}

struct TParseCase {
    const char* Name;
    std::u16string Markup;
    std::vector<std::string> Expected;
};

const TParseCase ParseCases[] = {
    // Splitting and positions (counted in the source, entities undecoded).
    {"EmptyInput", u"", {"W0 []"}},
    {"PlainWords", u"one two", {"W0 [one|two]"}},
    {"EndsWithTag", u"a<b>", {"W0 [a]", "T1 b []"}},
    {"AdjacentTags", u"<b><i>x</i></b>", {"T0 b []", "T3 i []", "W6 [x]", "T7 /i []", "T11 /b []"}},
    {"PositionsAfterEntities", u"&lt;&gt;<b>", {"W0 [<>]", "T8 b []"}},
    // Unbalanced brackets.
    {"StrayGreaterBeforeTag", u"a>b<b>c", {"W0 [a>b]", "T3 b []", "W6 [c]"}},
    {"StrayGreaterWithoutTag", u"a > b", {"W0 [a|>|b]"}},
    {"LessWithoutGreater", u"x <b y", {"W0 [x|<b|y]"}},
    {"LessWithoutGreaterAfterTag", u"<i>x<b", {"T0 i []", "W3 [x<b]"}},
    {"TagAfterStrayGreater", u"> <b>", {"W0 [>|]", "T2 b []"}},
    // Entities: three, exactly as written.
    {"Entities", u"a&lt;b&gt;c&nbsp;d", {"W0 [a<b>c\u00A0d]"}},
    {"OtherEntitiesStay", u"&amp; &LT; &nbsp", {"W0 [&amp;|&LT;|&nbsp]"}},
    // White space.
    {"TwoSpaces", u"a  b", {"W0 [a|b]"}},
    {"ThreeSpaces", u"a   b", {"W0 [a||b]"}},
    {"FourSpaces", u"a    b", {"W0 [a||b]"}},
    {"EdgeSpaces", u" a  b ", {"W0 [|a|b|]"}},
    {"LoneSpace", u"<b> </b>", {"T0 b []", "W3 []", "T4 /b []"}},
    {"TabLineFeedReturn", u"a\tb\nc\rd\r\ne", {"W0 [a|b|c|d||e]"}},
    {"SpacesAroundTags", u"a <b>b</b> c", {"W0 [a|]", "T2 b []", "W5 [b]", "T6 /b []", "W10 [|c]"}},
    // Tag names and attributes.
    {"FontInCapitals",
     u"<FONT SIZE=3 COLOR=\"#FF0000\">x</FONT>",
     {"T0 font [size=3|color=\"#ff0000\"]", "W29 [x]", "T30 /font []"}},
    {"LinkKeepsCase", u"<A HREF=\"Http://X.org/P\">", {"T0 a [HREF=\"Http://X.org/P\"]"}},
    {"QuotedValueWithSpace",
     u"<font face=\"Times New\" size=2>",
     {"T0 font [face=\"times new\"|size=2]"}},
    {"ExtraSpacesBetweenAttributes",
     u"<font  size=3   color=red >",
     {"T0 font [size=3|color=red]"}},
    {"BreakWithSlash", u"<br/>", {"T0 br []"}},
    {"BreakWithSpaceAndSlash", u"<BR />", {"T0 br []"}},
    {"ClosingTagWithSpace", u"</b >", {"T0 /b []"}},
    {"TabDoesNotSeparate", u"<font size=3\tcolor=red>", {"T0 font [size=3\tcolor=red]"}},
    {"WordBeforeUnquotedValue", u"<font a b=1 c>", {"T0 font [a|b=1]"}},
    {"WordBeforeQuotedValue", u"<font a b=\"1 2\" c>", {"T0 font [a b=\"1 2\"]"}},
    {"QuoteNotRightAfterEquals", u"<font a=x\"y b=2>", {"T0 font [a=x\"y|b=2]"}},
    {"EmptyTag", u"<>x", {"T0  []", "W2 [x]"}},
    // A quote that never closes takes the rest of the tag.
    {"UnclosedQuote", u"<font color=\"red size=3>x", {"T0 font [color=\"red size=3]", "W24 [x]"}},
    {"UnclosedQuoteAfterAttribute",
     u"<font size=3 color=\"red >",
     {"T0 font [size=3|color=\"red]"}},
    // Tags with characters above U+00FF are read as UTF-8.
    {"WideAttribute", u"<a title=\"\u4E2D\u00E9\">", {"T0 a [title=\"\u4E2D\u00E9\"]"}},
    {"WideWords", u"\u4E2D \u00E9", {"W0 [\u4E2D|\u00E9]"}},
    // The state block is skipped only at the very start.
    {"StateBlock", u"<stack><!--00000000LN--></stack><b>x", {"T0 b []", "W3 [x]"}},
    {"StateBlockUnended", u"<stack><!--00000001 <b>x</b>", {}},
    {"StateBlockNotFirst",
     u"x<stack><!--y</stack>",
     {"W0 [x]", "T1 stack []", "T8 !--y</stack []"}},
};

TEST(HtmlParser, GivesExactElements) {
    for (const auto& C : ParseCases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(ParseAll(C.Markup), C.Expected);
    }
}

TEST(HtmlParser, EntitiesGiveOneWordOfSevenCharacters) {
    THTMLParser P;
    P.Parse(u"a&lt;b&gt;c&nbsp;d");
    ASSERT_EQ(P.Elements.size(), 1u);
    auto& W = dynamic_cast<THTMLWords&>(*P.Elements[0]).Words;
    ASSERT_EQ(W.size(), 1u);
    EXPECT_EQ(W[0], u"a<b>c\u00A0d");
}

TEST(HtmlParser, InputTextIsTheMarkupAfterTheStateBlock) {
    THTMLParser P;
    P.Parse(u"<stack><!--x--></stack>rest <b>");
    EXPECT_EQ(P.HTMLTextInput, u"rest <b>");
    P.Init();
    P.Parse(u"<stack><!--x");
    EXPECT_TRUE(P.Elements.empty());
    EXPECT_EQ(P.HTMLTextInput, u"");
    P.Parse(u"plain");
    EXPECT_EQ(P.HTMLTextInput, u"plain");
}

TEST(HtmlParser, InitEmptiesAndParseAppends) {
    THTMLParser P;
    P.Parse(u"<b>x");
    P.Parse(u"y");
    EXPECT_EQ(DescribeAll(P), (std::vector<std::string>{"T0 b []", "W3 [x]", "W0 [y]"}));
    P.Init();
    EXPECT_TRUE(P.Elements.empty());
    P.Parse(u"z");
    EXPECT_EQ(DescribeAll(P), (std::vector<std::string>{"W0 [z]"}));
}

TEST(HtmlParser, OutputWritesElementsBack) {
    THTMLParser P;
    P.Parse(u"<FONT  size=3 color=\"Red\"> a  \u00E9 </font>");
    ASSERT_EQ(P.Elements.size(), 3u);
    EXPECT_EQ(P.Elements[0]->Output(), "<font size=3 color=\"red\">");
    EXPECT_EQ(P.Elements[1]->Output(), " a \xC3\xA9 ");
    EXPECT_EQ(P.Elements[2]->Output(), "</font>");
}

struct TEquivalentCase {
    const char* Name;
    std::vector<TStringPair> Pairs;
    std::u16string Markup;
    std::vector<std::string> Expected;
};

const TEquivalentCase EquivalentCases[] = {
    {"NameAndAttributes",
     {{"h1", "font:size=20pt:color=#FF0000"}, {"/h1", "/font"}},
     u"<h1 x=1>T</h1>",
     {"T0 font [x=1|size=20pt|color=#FF0000]", "W8 [T]", "T9 /font []"}},
    {"NameOnly", {{"strong", "b"}}, u"<strong>", {"T0 b []"}},
    {"ExactBytes", {{"H1", "b"}}, u"<h1>h1", {"T0 h1 []", "W4 [h1]"}},
    {"LaterPairRewritesEarlierResult",
     {{"x", "y:a=1"}, {"y", "z:b=2"}},
     u"<x>",
     {"T0 z [a=1|b=2]"}},
    {"EarlierPairNotRevisited", {{"y", "z"}, {"x", "y"}}, u"<x><y>", {"T0 y []", "T3 z []"}},
    {"SameNameTwice", {{"b", "b:k=1"}, {"b", "b:k=2"}}, u"<b>", {"T0 b [k=1|k=2]"}},
    {"NoPairs", {}, u"<b>x", {"T0 b []", "W3 [x]"}},
};

TEST(HtmlParser, TagEquivalentsRewriteTags) {
    for (const auto& C : EquivalentCases) {
        SCOPED_TRACE(C.Name);
        THTMLParser P;
        P.Parse(C.Markup);
        P.ApplyTagEquivalents(C.Pairs);
        EXPECT_EQ(DescribeAll(P), C.Expected);
    }
}

// Reading in steps, as the renderer does when a box may fill up early, gives
// exactly the elements of one Parse, equivalents applied, however the steps
// fall: one element at a time, a few at a time, or past the end.
TEST(HtmlParser, ReadingInStepsGivesTheSameElements) {
    auto Stepwise = [](std::u16string_view Markup, std::span<const TStringPair> Pairs,
                       size_t Step) {
        THTMLParser P;
        P.Start(Markup);
        for (size_t Count = Step; !P.Done(); Count += Step) {
            const size_t Before = P.Elements.size();
            P.ReadMore(Count, Pairs);
            // Each step reads up to its count and no further.
            EXPECT_TRUE(P.Done() || P.Elements.size() == Count);
            EXPECT_GE(P.Elements.size(), Before);
        }
        P.ReadMore(P.Elements.size() + 5, Pairs);  // nothing left: nothing changes
        return DescribeAll(P);
    };
    for (size_t Step : {1u, 2u, 3u, 1000u}) {
        for (const auto& C : ParseCases) {
            SCOPED_TRACE(std::string(C.Name) + " in steps of " + std::to_string(Step));
            EXPECT_EQ(Stepwise(C.Markup, {}, Step), C.Expected);
        }
        for (const auto& C : EquivalentCases) {
            SCOPED_TRACE(std::string(C.Name) + " in steps of " + std::to_string(Step));
            EXPECT_EQ(Stepwise(C.Markup, C.Pairs, Step), C.Expected);
        }
    }
    // A state block and a long mixed text, against Parse.
    std::u16string Long = u"<stack><!--00000000LN--></stack>";
    for (int I = 0; I < 300; ++I)
        Long += u"<p align=center>a <b>b&lt;</b>  c<br/><font color=red>d </font>e>f <x";
    THTMLParser Whole;
    Whole.Parse(Long);
    const std::vector<TStringPair> Pairs = {{"b", "i:k=1"}, {"i", "u"}, {"br", "p"}};
    Whole.ApplyTagEquivalents(Pairs);
    for (size_t Step : {1u, 7u, 64u}) EXPECT_EQ(Stepwise(Long, Pairs, Step), DescribeAll(Whole));
}

// Shapes that make a reader that searches the rest of the text again for
// every element, or every attribute, take quadratic time. Each finishes at
// once here; a quadratic reader would take minutes.
TEST(HtmlParser, HostileMarkupStaysLinear) {
    constexpr size_t N = 200000;
    {
        // Many words without "=" before one valued attribute at the end.
        std::u16string M = u"<font ";
        for (size_t I = 0; I < N; ++I) M += u"a ";
        M += u"b=1>";
        THTMLParser P;
        P.Parse(M);
        ASSERT_EQ(P.Elements.size(), 1u);
        auto& T = dynamic_cast<THTMLTag&>(*P.Elements[0]);
        EXPECT_EQ(T.Attributes.Count(), static_cast<int32_t>(N + 1));
        EXPECT_EQ(T.Attributes.Get(static_cast<int32_t>(N)), "b=1");
    }
    {
        // Many valued attributes with one quote far at the end.
        std::u16string M = u"<font ";
        for (size_t I = 0; I < N; ++I) M += u"a=1 ";
        M += u"q=\"x\">";
        THTMLParser P;
        P.Parse(M);
        auto& T = dynamic_cast<THTMLTag&>(*P.Elements[0]);
        EXPECT_EQ(T.Attributes.Count(), static_cast<int32_t>(N + 1));
        EXPECT_EQ(T.Attributes.Get(static_cast<int32_t>(N)), "q=\"x\"");
    }
    {
        // Many tags and stray brackets with the next ">" far away.
        std::u16string M;
        for (size_t I = 0; I < N; ++I) M += u"x<";
        M += u">";
        for (size_t I = 0; I < N; ++I) M += u"<b>y";
        THTMLParser P;
        P.Parse(M);
        EXPECT_EQ(P.Elements.size(), 2 * N + 2);
        EXPECT_EQ(Describe(*P.Elements[0]), "W0 [x]");
    }
    {
        // One long run of spaces and entities.
        std::u16string M(N, u' ');
        for (size_t I = 0; I < N; ++I) M += u"&lt;";
        THTMLParser P;
        P.Parse(M);
        auto& W = dynamic_cast<THTMLWords&>(*P.Elements[0]).Words;
        ASSERT_EQ(W.size(), N / 2 + 1);
        EXPECT_EQ(W.back(), std::u16string(N, u'<'));
    }
    {
        // Equivalents against many tags.
        std::vector<TStringPair> Pairs;
        for (int I = 0; I < 1000; ++I) Pairs.push_back({"t" + std::to_string(I), "u"});
        Pairs.push_back({"b", "c:k=1"});
        std::u16string M;
        for (size_t I = 0; I < N; ++I) M += u"<b>";
        THTMLParser P;
        P.Parse(M);
        P.ApplyTagEquivalents(Pairs);
        EXPECT_EQ(Describe(*P.Elements.back()), "T" + std::to_string(3 * (N - 1)) + " c [k=1]");
    }
}

}  // namespace
}  // namespace velmo
