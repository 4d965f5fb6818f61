// The forms library's content tokenizer and the graphics-state balancer
// built on it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/PageServices.h"
#include "forms/ContentTokenizer.h"
#include "forms/StackBalancer.h"
#include "tests/support/EngineServices.h"

namespace velmo {
namespace {

std::vector<std::string> Tokens(std::string_view Source) {
    TPDFContentStreamProcessor P(0);
    std::vector<std::string> Out;
    P.OnProcessToken = [&](std::string_view Tok) { Out.emplace_back(Tok); };
    P.Process(Source);
    return Out;
}

TEST(ContentStreams, Tokenizer) {
    using V = std::vector<std::string>;
    struct Case {
        std::string source;
        V tokens;  // the closing empty token included
    };
    const Case cases[] = {
        {"q 1 0 0 1 50 50 cm/Im1 Do Q",
         {"q", "1", "0", "0", "1", "50", "50", "cm", "/Im1", "Do", "Q", ""}},
        {"(a\\)b) Tj", {"(a\\)b)", "Tj", ""}},
        {"(a(b)c)Tj", {"(a(b)c)", "Tj", ""}},
        {"/F1/F2 12 Tf", {"/F1", "/F2", "12", "Tf", ""}},
        {"<</MCID 3>>BDC", {"<<", "/MCID", "3>>BDC", ""}},
        {"<48 65>Tj", {"<48 65>", "Tj", ""}},
        {"[(a)-20(b)]TJ", {"[", "(a)", "-20", "(b)", "]", "TJ", ""}},
        {"(x)'", {"(x)", "'", ""}},
        // The last character directly after a token that ended at it is a
        // token of its own.
        {"q (a)Q", {"q", "(a)", "Q", ""}},
        {"[1 2]", {"[", "1", "2", "]", ""}},
        {"<41>Q", {"<41>", "Q", ""}},
        {"Q", {"Q", ""}},
        // A lone ">" neither stalls nor ends a token.
        {"a > b>", {"a", ">", "b>", ""}},
        {">", {">", ""}},
        // Unterminated strings run to the end.
        {"(abc", {"(abc", ""}},
        {"(a\\", {"(a\\", ""}},
        {"<4142", {"<4142", ""}},
        {" \t\r\n\f", {""}},
        {std::string("q\0Q", 3), {"q", "Q", ""}},
    };
    for (const Case& c : cases) EXPECT_EQ(Tokens(c.source), c.tokens) << c.source;
    EXPECT_TRUE(Tokens("").empty());
}

TEST(ContentStreams, InlineImageIsOneToken) {
    // The image bytes hold "Q" and "q": they belong to the image.
    const std::string Source = "q BI /W 2 /H 1 /BPC 8 /CS /G ID Qq EI Q";
    EXPECT_EQ(Tokens(Source),
              (std::vector<std::string>{"q", "BI", "/W 2 /H 1 /BPC 8 /CS /G ID Qq EI", "Q", ""}));
    // Without an end the image runs to the end of the text.
    EXPECT_EQ(Tokens("q BI /W 2 /H 1 Q"), (std::vector<std::string>{"q", "BI", "/W 2 /H 1 Q", ""}));
    EXPECT_EQ(Tokens("BI"), (std::vector<std::string>{"BI", ""}));
}

TEST(ContentStreams, BalancerCounts) {
    struct Case {
        const char* source;
        int64_t saves, restores, unmatched;
        const char* prefix;
        const char* suffix;
    };
    const Case cases[] = {
        {"q q Q", 2, 1, 0, "", " Q"},
        {"Q", 0, 1, 1, "q ", ""},
        {"q Q", 1, 1, 0, "", ""},
        {"", 0, 0, 0, "", ""},
        // A restore without a save pops nothing of the content: the save
        // after it stays open.
        {"Q q", 1, 1, 1, "q ", " Q"},
        {"Q Q q q q Q", 3, 3, 2, "q q ", " Q Q"},
        // The final restore after a string is counted.
        {"q (a)Q", 1, 1, 0, "", ""},
        {"q [1 2]0 d Q", 1, 1, 0, "", ""},
        // Operators inside strings and images, and longer words, are not.
        {"q (q Q Q) Tj /Q Qq qQ BI /W 1 /H 1 /BPC 8 /CS /G ID Q EI Q", 1, 1, 0, "", ""},
    };
    for (const Case& c : cases) {
        TPDFContentStreamStackBalancer B(0);
        B.Process(c.source);
        EXPECT_EQ(B.FSaveStateCount, c.saves) << c.source;
        EXPECT_EQ(B.FRestoreStateCount, c.restores) << c.source;
        EXPECT_EQ(B.FUnmatchedRestoreCount, c.unmatched) << c.source;
        EXPECT_EQ(B.GetBalancingPrefix(), c.prefix) << c.source;
        EXPECT_EQ(B.GetBalancingSuffix(), c.suffix) << c.source;
    }
}

TEST(ContentStreams, BalancerIsInstalledForTheLayersBelow) {
    std::unique_ptr<TPDFContentStreamStackBalancerBase> B = NewPageStackBalancer(vpltest::EngineServices());
    B->Process("Q q q (x)Q");
    EXPECT_EQ(B->FSaveStateCount, 2);
    EXPECT_EQ(B->FRestoreStateCount, 2);
    EXPECT_EQ(B->GetBalancingPrefix(), "q ");
    EXPECT_EQ(B->GetBalancingSuffix(), " Q");
}

}  // namespace
}  // namespace velmo
