// The line engine of HTML text: breaking, justification, soft hyphens,
// measuring results, link areas, and layout that always ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/HTMLRender.h"
#include "core/Unicode.h"
#include "tests/content/TextFonts.h"

namespace velmo {
namespace {

using TLayoutFixture = THtmlBoxPainter;

// One space spreads by character spacing, two by word spacing, none not at
// all (box fonts: every character 5 wide at size 10).
TEST(HtmlLayout, JustifiedLines) {
    struct TCase {
        const char16_t* Markup;
        const char* Run;
    };
    const TCase Cases[] = {
        {u"<p align=\"forcejustified\">ab cd</p>", "15 Tc 0 Tw\nBT\n1 0 0 1 10 690 Tm\n(ab cd)Tj\n"},
        {u"<p align=\"forcejustified\">ab cd ef</p>",
         "0 Tc 30 Tw\nBT\n1 0 0 1 10 690 Tm\n[(ab cd ef)]TJ\n"},
        {u"<p align=\"forcejustified\">abcd</p>", "0 Tc 0 Tw\nBT\n1 0 0 1 10 690 Tm\n(abcd)Tj\n"},
    };
    for (const TCase& C : Cases) {
        TLayoutFixture F;
        F.Q.P.DrawHTMLText(10, 700, 100, C.Markup);
        EXPECT_EQ(F.Take(), std::string("/F1 10 Tf\n0 0 0 rg\n100 Tz\n0 Ts\n") + C.Run + "ET\n")
            << WideToUTF8(C.Markup);
    }
    // Plain justified text leaves its last line left-aligned.
    TLayoutFixture F;
    F.Q.P.DrawHTMLText(10, 700, 100, u"<p align=\"justified\">ab cd</p>");
    EXPECT_NE(F.Take().find("0 Tc 0 Tw"), std::string::npos);
}

// White space alone between two tags separates their words; at the start of
// a line it is dropped as any leading space is.
TEST(HtmlLayout, LoneSpaceBetweenTagsSeparatesWords) {
    struct TCase {
        const char16_t* Markup;
        double Width;  // of the text in box units (5 per character)
    };
    const TCase Cases[] = {
        {u"<b>aa</b> <i>bb</i>", 25},
        {u"<b>aa</b><i>bb</i>", 20},
        {u"<b> </b>aa", 10},
        {u"aa<br> <b>bb</b>", 10},
    };
    for (const TCase& C : Cases) {
        TLayoutFixture F;
        EXPECT_DOUBLE_EQ(F.Q.P.GetHTMLTextWidth(100, C.Markup), C.Width) << WideToUTF8(C.Markup);
    }
}

TEST(HtmlLayout, MeasuringResults) {
    TLayoutFixture F;
    TPDFPainter& P = F.Q.P;
    EXPECT_DOUBLE_EQ(P.GetHTMLTextHeight(500, u"Hello world"), 10);
    EXPECT_EQ(P.GetHTMLTextLineCount(500, u"Hello world"), 1);
    EXPECT_DOUBLE_EQ(P.GetHTMLTextWidth(500, u"Hello world"), 55);
    // Four words of 10 in a line of 25: two lines.
    EXPECT_EQ(P.GetHTMLTextLineCount(25, u"aa bb cc dd"), 2);
    EXPECT_DOUBLE_EQ(P.GetHTMLTextWidth(25, u"aa bb cc dd"), 25);
    // Later paragraphs add half the size; two br make a blank line.
    EXPECT_DOUBLE_EQ(P.GetHTMLTextHeight(500, u"<p>a</p><p>b</p>"), 25);
    EXPECT_DOUBLE_EQ(P.GetHTMLTextHeight(500, u"a<br><br>b"), 30);
    EXPECT_TRUE(F.Take().empty()) << "measuring writes nothing";

    // The descent of the last line counts only when it holds text.
    TBoxFont D("FD");
    D.FBound = {0, 800, 1000, -200};
    P.SetHTMLNormalFont(&D);
    const double H = P.GetHTMLTextHeight(500, u"<p>para</p><br>");
    EXPECT_DOUBLE_EQ(P.GetHTMLTextHeightWithDescent(500, u"<p>para</p><br>"), H);
    EXPECT_DOUBLE_EQ(P.GetHTMLTextHeightWithDescent(500, u"<p>para</p>"),
                     P.GetHTMLTextHeight(500, u"<p>para</p>") + 2);
}

TEST(HtmlLayout, WordsCutToFit) {
    TLayoutFixture F;
    // A word of 8 characters (40) in a line of 22: four lines of 4, 4 chars.
    F.Q.P.DrawHTMLText(0, 100, 22, u"abcdefgh");
    std::string S = F.Take();
    EXPECT_NE(S.find("(abcd)Tj"), std::string::npos) << S;
    EXPECT_NE(S.find("(efgh)Tj"), std::string::npos) << S;
    EXPECT_EQ(Occurrences(S, "-)Tj"), 0u);

    // Soft hyphen at a line end adds "-", in the middle of a line none.
    F.Q.P.DrawHTMLText(0, 100, 12, u"aa bb<uztnsbr hyphen=\"true\">cc");
    S = F.Take();
    EXPECT_NE(S.find("(bb-)Tj"), std::string::npos) << S;
    F.Q.P.DrawHTMLText(0, 100, 300, u"aaaa bb<uztnsbr hyphen=\"true\">cc");
    S = F.Take();
    EXPECT_EQ(S.find("-)Tj"), std::string::npos) << S;
}

// The hyphen a line gets at a soft hyphen stays inside the line: a part
// that fits only without its hyphen moves to the next line, whole.
TEST(HtmlLayout, SoftHyphenStaysInsideTheLine) {
    struct TCase {
        double Width;
        const char* Run;  // drawn text
        double Widest;
    };
    const TCase Cases[] = {
        {30, "bb-)Tj", 30},  // "aa bb-" is exactly 30
        {27, "(bb)Tj", 20},  // "aa bb" fits, "aa bb-" would not
    };
    const std::u16string Markup = u"aa bb<uztnsbr hyphen=\"true\">cc";
    for (const TCase& C : Cases) {
        TLayoutFixture F;
        EXPECT_DOUBLE_EQ(F.Q.P.GetHTMLTextWidth(C.Width, Markup), C.Widest) << C.Width;
        EXPECT_EQ(F.Q.P.GetHTMLTextLineCount(C.Width, Markup), 2) << C.Width;
        F.Q.P.DrawHTMLText(0, 100, C.Width, Markup);
        const std::string S = F.Take();
        EXPECT_NE(S.find(C.Run), std::string::npos) << C.Width << "\n" << S;
        EXPECT_EQ(Occurrences(S, "-)Tj"), C.Widest == C.Width ? 1u : 0u) << S;
    }
}

// Without a height limit a character wider than the line takes a line of its
// own and layout goes on; in a box it is drawn and the rest continues.
TEST(HtmlLayout, CharacterWiderThanTheLine) {
    TLayoutFixture F;
    F.Q.P.DrawHTMLText(0, 100, 3, u"abc de");
    const std::string S = F.Take();
    for (const char* C : {"(a)Tj", "(b)Tj", "(c)Tj", "(d)Tj", "(e)Tj"})
        EXPECT_NE(S.find(C), std::string::npos) << C << "\n" << S;
    EXPECT_EQ(F.Q.P.GetHTMLTextLineCount(3, u"abc de"), 5);
    EXPECT_DOUBLE_EQ(F.Q.P.GetHTMLTextHeight(3, u"abc de"), 50);

    const std::u16string Extra = F.Q.P.DrawHTMLTextBox(0, 100, 3, 80, u"abc de");
    EXPECT_NE(F.Take().find("(a)Tj"), std::string::npos);
    const std::string E = WideToUTF8(Extra);
    EXPECT_EQ(E.substr(E.find("</stack>") + 8), "bc de ");

    // Widths below one character, zero and negative all come to an end.
    for (double W : {0.5, 0.0, -10.0}) {
        EXPECT_EQ(F.Q.P.GetHTMLTextLineCount(W, u"ab cd"), 4) << W;
        std::u16string Rest = u"ab cd";
        int Boxes = 0;
        while (!Rest.empty() && Boxes < 20) {
            Rest = F.Q.P.DrawHTMLTextBox(0, 100, W, 15, Rest);
            ++Boxes;
        }
        EXPECT_TRUE(Rest.empty()) << W;
    }
}

// A page tree that records the link areas asked of it.
struct TRecordingLinks : TObject, TPDFLinkBuilder {
    std::vector<std::string> Calls;
    double PageHeight() override { return 842; }
    void AddLinkToWeb(double X, double Y, double W, double H, std::string_view Link,
                      int32_t) override {
        Calls.push_back("web " + Num(X, Y, W, H) + std::string(Link));
    }
    void AddLinkToPage(double X, double Y, double W, double H, int32_t Page, double Position,
                       int32_t) override {
        Calls.push_back("page " + Num(X, Y, W, H) + std::to_string(Page) + " " +
                        std::to_string(int(Position)));
    }
    void AddLinkToLocalFile(double X, double Y, double W, double H, std::u16string_view Name,
                            int32_t) override {
        Calls.push_back("file " + Num(X, Y, W, H) + WideToUTF8(Name));
    }
    static std::string Num(double X, double Y, double W, double H) {
        return std::to_string(int(X)) + " " + std::to_string(int(Y)) + " " +
               std::to_string(int(W)) + " " + std::to_string(int(H)) + " ";
    }
};

TEST(HtmlLayout, LinkAreas) {
    struct TCase {
        const char16_t* Markup;
        std::vector<std::string> Calls;
    };
    const TCase Cases[] = {
        {u"go <a href=\"https://x.org/A\">hh</a>", {"web 15 700 10 10 https://x.org/A"}},
        {u"<a href=\"page:3\">p</a>", {"page 0 700 5 10 3 842"}},
        {u"<a href=\"page:3,100\">p</a>", {"page 0 700 5 10 3 100"}},
        {u"<a href=\"page:0\">p</a>", {}},
        {u"<a href=\"file:///tmp/\u00e9\">f</a>", {"file 0 700 5 10 tmp/\u00e9"}},
        {u"<a href=\"file:a%20b\">f</a>", {"file 0 700 5 10 a%20b"}},
        {u"<a href=\"mailto:x@y\">m</a>", {}},
        // One link per block of the linked text, each one line high.
        {u"<a href=\"http://w\">aaaa bbbb</a>",
         {"web 0 700 20 10 http://w", "web 0 690 20 10 http://w"}},
    };
    for (const TCase& C : Cases) {
        TRecordingLinks Tree;
        TLayoutFixture F;
        F.Q.P.SetParent(&Tree);
        F.Q.P.DrawHTMLText(0, 700, 30, C.Markup);
        EXPECT_EQ(Tree.Calls, C.Calls) << WideToUTF8(C.Markup);
        // Measuring makes no links.
        Tree.Calls.clear();
        F.Q.P.GetHTMLTextHeight(30, C.Markup);
        EXPECT_TRUE(Tree.Calls.empty());
    }
}

TEST(HtmlLayout, ListMarkers) {
    TLayoutFixture F;
    F.Q.P.DrawHTMLText(0, 700, 300, u"<ol><li>a</li><li>b</li></ol><ul><li>c</li></ul>");
    const std::string S = F.Take();
    // Markers stand left of the indented item text.
    EXPECT_NE(S.find("1 0 0 1 16.6667 690 Tm\n(a)Tj\n1 0 0 1 1.6667 690 Tm\n(1.)Tj"),
              std::string::npos) << S;
    EXPECT_NE(S.find("(2.)Tj"), std::string::npos);
    EXPECT_EQ(Occurrences(S, ")Tj"), 6u) << S;
}

}  // namespace
}  // namespace velmo
