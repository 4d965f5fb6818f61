// HTML text through the painter: styles, exact content of small cases, the
// continuation state written when a box overflows and read back, and
// hostile state blocks and attribute values.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "content/HTMLRender.h"
#include "core/Unicode.h"
#include "tests/content/TextFonts.h"

namespace velmo {
namespace {

// Four box fonts (every character 500 thousandths wide, lines as high as the
// size) set as the HTML fonts of a quiet painter.
struct THTMLFixture {
    TBoxFont N{"F1"}, B{"F2"}, I{"F3"}, BI{"F4"};
    TQuietPainter Q{&N, 12};
    THTMLFixture() {
        Q.P.SetHTMLNormalFont(&N);
        Q.P.SetHTMLBoldFont(&B);
        Q.P.SetHTMLItalicFont(&I);
        Q.P.SetHTMLBoldItalicFont(&BI);
    }
    std::string Take() {
        std::string S = Q.P.FSourceStream;
        Q.P.FSourceStream.clear();
        return S;
    }
};

constexpr const char* RunHead = "0 0 0 rg\n100 Tz\n0 Ts\n0 Tc 0 Tw\nBT\n";

TEST(HtmlRenderer, ExactContentOfSmallCases) {
    struct TCase {
        const char16_t* Markup;
        std::string Content;
    };
    const std::string H = RunHead;
    const TCase Cases[] = {
        {u"Hello world", "/F1 10 Tf\n" + H + "1 0 0 1 10 690 Tm\n(Hello world)Tj\nET\n"},
        // The space before the bold word ends the first block, the one after
        // it begins the third.
        {u"a <b>bold</b> word", "/F1 10 Tf\n" + H + "1 0 0 1 10 690 Tm\n(a )Tj\nET\n/F2 10 Tf\n" +
                                    H + "1 0 0 1 20 690 Tm\n(bold)Tj\nET\n/F1 10 Tf\n" + H +
                                    "1 0 0 1 40 690 Tm\n( word)Tj\nET\n"},
        {u"<font size=\"12pt\" color=\"#FF0000\">Red</font>",
         "/F1 12 Tf\n1 0 0 rg\n100 Tz\n0 Ts\n0 Tc 0 Tw\nBT\n1 0 0 1 10 688 Tm\n(Red)Tj\nET\n"},
    };
    for (const TCase& C : Cases) {
        THTMLFixture F;
        F.Q.P.DrawHTMLText(10, 700, 500, C.Markup);
        EXPECT_EQ(F.Take(), C.Content) << WideToUTF8(C.Markup);
    }
}

TEST(HtmlRenderer, FontsOfNestedStyles) {
    THTMLFixture F;
    // b then i, i then b, b inside b: the font of the innermost word.
    struct TCase {
        const char16_t* Markup;
        const char* Font;
    };
    const TCase Cases[] = {
        {u"<b><i>x</i></b>", "/F4 "}, {u"<i><b>x</b></i>", "/F4 "}, {u"<b><b>x</b></b>", "/F2 "},
        {u"<b><b>y</b>x</b>", "/F2 "}, {u"<b>y</b></b></b>x", "/F1 "},
    };
    for (const TCase& C : Cases) {
        F.Q.P.DrawHTMLText(0, 100, 500, C.Markup);
        const std::string S = F.Take();
        const size_t X = S.rfind("(x)");
        ASSERT_NE(X, std::string::npos) << WideToUTF8(C.Markup);
        EXPECT_EQ(S.substr(S.rfind("/F", X), 4), C.Font) << WideToUTF8(C.Markup) << S;
    }
}

TEST(HtmlRenderer, ColourValues) {
    struct TCase {
        const char* Attr;
        const char* Line;
    };
    const TCase Cases[] = {
        {"#FF0000", "1 0 0 rg"}, {"#ff0000", "1 0 0 rg"}, {"Red", "1 0 0 rg"},
        {"FF0000", "0 0 0 rg"},  {"grey", "0 0 0 rg"},    {"00FF00FF", "0 1 0 1 k"},
    };
    for (const TCase& C : Cases) {
        THTMLFixture F;
        const std::string M = std::string("<font color=\"") + C.Attr + "\">x</font>";
        F.Q.P.DrawHTMLText(0, 100, 500, UTF8ToWide(M));
        EXPECT_NE(F.Take().find(C.Line), std::string::npos) << C.Attr;
    }
    EXPECT_EQ(ResolveHTMLColor(" LightGrey "), "##D3D3D3");
    EXPECT_EQ(ResolveHTMLColor("lightgray"), "lightgray");
}

TEST(HtmlRenderer, FontSizesAndModes) {
    struct TCase {
        const char16_t* Markup;
        const char* Expect;
    };
    const TCase Cases[] = {
        {u"<font size=3>x</font>", "/F1 8 Tf"},
        {u"<font size=\"12pt\">x</font>", "/F1 12 Tf"},
        {u"<font size=12>x</font>", "/F1 26 Tf"},
        {u"<font mode=3>x</font>", "3 Tr"},
    };
    for (const TCase& C : Cases) {
        THTMLFixture F;
        F.Q.P.DrawHTMLText(0, 100, 500, C.Markup);
        EXPECT_NE(F.Take().find(C.Expect), std::string::npos) << WideToUTF8(C.Markup);
    }
    THTMLFixture F;
    F.Q.P.DrawHTMLText(0, 100, 500, u"<font mode=9>x</font>");
    EXPECT_EQ(F.Q.P.GetTextMode(), 0);
}

// The continuation text carries fonts, sizes, colours, underline and
// alignment; an ordered list starts again at 1.
TEST(HtmlRenderer, ContinuationRoundTrip) {
    THTMLFixture F;
    const std::u16string Markup =
        u"<ol><li>one</li><li>two</li><li><b><font size=\"12pt\" color=\"red\">"
        u"<u style=\"double\">three</u></font></b></li><li>four</li></ol>";
    std::u16string Extra = F.Q.P.DrawHTMLTextBox(10, 700, 100, 25, Markup);
    const std::string First = F.Take();
    EXPECT_NE(First.find("(1.)Tj"), std::string::npos);
    EXPECT_NE(First.find("(2.)Tj"), std::string::npos);
    char Handle[9];
    std::snprintf(Handle, sizeof Handle, "%08X", unsigned(F.N.Serial()));
    const std::string ExpectedState =
        std::string("<stack><!--00000001") + Handle + "00000010##000000        N00000000LO--></stack>";
    EXPECT_EQ(WideToUTF8(Extra), ExpectedState + "<b><font size=\"12pt\" color=\"red\"><u "
                                                 "style=\"double\">three</u></font></b></li><li>four</li></ol>");

    // Stopped inside the styled word: the state holds all five items, the
    // colour name in its resolved form.
    THTMLFixture G;
    Extra = G.Q.P.DrawHTMLTextBox(10, 700, 100, 25,
                                  u"<p align=\"right\"><b><font size=\"12pt\" color=\"red\">"
                                  u"<u style=\"double\">aa bb cc dd ee ff gg hh ii jj kk ll mm "
                                  u"nn oo pp</u></font></b></p>");
    G.Take();
    const std::string E = WideToUTF8(Extra);
    std::snprintf(Handle, sizeof Handle, "%08X", unsigned(G.B.Serial()));
    EXPECT_NE(E.find(std::string(Handle) + "00000012##FF0000        D00000000R"), std::string::npos) << E;
    const std::u16string Rest = G.Q.P.DrawHTMLTextBox(10, 700, 100, 200, Extra);
    EXPECT_TRUE(Rest.empty());
    const std::string Second = G.Take();
    EXPECT_EQ(Second.find("/F2 12 Tf\n1 0 0 rg"), 0u) << Second;
    // The right alignment came back: the first line (84 wide) ends at the
    // box's right edge.
    EXPECT_NE(Second.find("1 0 0 1 26 688 Tm\n(kk ll mm nn oo)Tj"), std::string::npos) << Second;

    // The list continues with its marker counting from 1 again.
    THTMLFixture L;
    Extra = L.Q.P.DrawHTMLTextBox(10, 700, 100, 25, Markup);
    L.Take();
    EXPECT_TRUE(L.Q.P.DrawHTMLTextBox(10, 700, 100, 200, Extra).empty());
    const std::string Cont = L.Take();
    EXPECT_NE(Cont.find("(three)Tj"), std::string::npos);
    EXPECT_NE(Cont.find("(1.)Tj"), std::string::npos) << Cont;
    EXPECT_EQ(Cont.find("(3.)Tj"), std::string::npos);
}

// Boxes one line high, each continuation fed back: the state carried keeps
// its two items (base and bold) instead of gaining one a box, and the text
// comes to an end, also when a box fills up on its last element.
TEST(HtmlRenderer, ContinuationsComeToAnEnd) {
    THTMLFixture F;
    std::u16string Text = u"<b>aa bb cc</b>";
    int Boxes = 0;
    while (!Text.empty() && Boxes < 10) {
        Text = F.Q.P.DrawHTMLTextBox(0, 700, 12, 5, Text);
        ++Boxes;
        if (!Text.empty()) {
            EXPECT_EQ(WideToUTF8(Text).substr(0, 19), "<stack><!--00000002");
        }
    }
    EXPECT_LE(Boxes, 5);  // at most one a markup element
    EXPECT_TRUE(Text.empty());
    F.Take();
    // A box filled up on the closing tag that ends the text continues nothing.
    const std::u16string Rest = F.Q.P.DrawHTMLTextBox(0, 700, 12, 5, u"x</p>");
    EXPECT_EQ(WideToUTF8(Rest).substr(Rest.size() - 4), "</p>");
    EXPECT_TRUE(F.Q.P.DrawHTMLTextBox(0, 700, 12, 5, Rest).empty());
}

// A state block in caller markup is untrusted: its font handles name only
// fonts of the document and its count never exceeds what the text holds.
TEST(HtmlRenderer, ForgedStateBlock) {
    THTMLFixture F;
    TBoxFont Stranger("FX");
    char Handle[9];
    std::snprintf(Handle, sizeof Handle, "%08X", unsigned(Stranger.Serial()));
    struct TCase {
        std::string Handle;
        const char* Font;
    };
    std::snprintf(Handle, sizeof Handle, "%08X", unsigned(Stranger.Serial()));
    const std::string StrangerHandle = Handle;
    std::snprintf(Handle, sizeof Handle, "%08X", unsigned(F.I.Serial()));
    const TCase Cases[] = {
        {"DEADBEEF", "/F1 14 Tf"},           // names no font
        {StrangerHandle, "/F1 14 Tf"},       // a live font of no concern here
        {Handle, "/F3 14 Tf"},               // one of the document's fonts
        {"XYZ", "/F1 10 Tf"},                // not even an item
    };
    for (const TCase& C : Cases) {
        const std::string M = "<stack><!--00000001" + C.Handle +
                              "00000014##000000        N00000000LN--></stack>word";
        F.Q.P.DrawHTMLText(0, 100, 500, UTF8ToWide(M));
        const std::string S = F.Take();
        EXPECT_EQ(S.find(C.Font), 0u) << C.Handle << "\n" << S;
    }
    // A count of 99999999 over a short text reads what is there and stops.
    F.Q.P.DrawHTMLText(0, 100, 500, u"<stack><!--99999999--></stack>word");
    EXPECT_NE(F.Take().find("(word)Tj"), std::string::npos);
    std::u16string Many = u"<stack><!--99999999";
    for (int K = 0; K < 50; ++K) Many += u"0000000000000009##000000        U00000000";
    Many += u"LN--></stack>word";
    EXPECT_DOUBLE_EQ(F.Q.P.GetHTMLTextHeight(500, Many), 9);
}

// Sizes and spacings from markup stay finite; nothing written is NaN or
// infinite.
TEST(HtmlRenderer, HugeValuesStayFinite) {
    const char16_t* Cases[] = {
        u"<font size=\"1e308pt\">x</font> y",
        u"<font size=999999999999999999999999999999>x</font>",
        u"<p spacing=\"99999999999999999999999999999999999pt\">x<br>y</p>",
        u"<font size=99999999999999999><sup>x</sup></font>",
    };
    for (const char16_t* M : Cases) {
        THTMLFixture F;
        const double H = F.Q.P.GetHTMLTextHeight(100, M);
        EXPECT_TRUE(std::isfinite(H)) << WideToUTF8(M);
        EXPECT_TRUE(std::isfinite(F.Q.P.GetHTMLTextWidth(100, M)));
        F.Q.P.DrawHTMLText(0, 100, 100, M);
        const std::string S = F.Take();
        EXPECT_EQ(S.find("inf"), std::string::npos) << S;
        EXPECT_EQ(S.find("nan"), std::string::npos) << S;
        const std::u16string E = F.Q.P.DrawHTMLTextBox(0, 100, 100, 50, M);
        EXPECT_EQ(WideToUTF8(E).find("inf"), std::string::npos);
    }
}

}  // namespace
}  // namespace velmo
