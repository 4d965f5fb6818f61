// The text measure decides every text-extraction verdict against the peers,
// so its word splitting and counting are pinned down here.
#include "tests/support/TextAgreement.h"

#include <gtest/gtest.h>

using namespace vpltest;

namespace {

TTextWords W(std::initializer_list<const char32_t*> Words) {
    TTextWords Out;
    for (const char32_t* X : Words) Out.emplace_back(X);
    return Out;
}

}  // namespace

TEST(TextAgreement, SplitsAtUnicodeWhiteSpaceAfterExpandingLigatures) {
    struct Case {
        std::string Utf8;
        TTextWords Words;
    };
    const Case Cases[] = {
        {"", {}},
        {" \t\r\n\f\v", {}},
        {"one  two\nthree", W({U"one", U"two", U"three"})},
        // No-break space, ideographic space, next line, line separator.
        {"a\xC2\xA0"
         "b\xE3\x80\x80"
         "c\xC2\x85"
         "d\xE2\x80\xA8"
         "e",
         W({U"a", U"b", U"c", U"d", U"e"})},
        // A zero-width space is no white space.
        {"a\xE2\x80\x8B"
         "b",
         W({U"a\u200Bb"})},
        // U+FB01, U+FB03 and U+FB06 inside words.
        {"\xEF\xAC\x81nd o\xEF\xAC\x83"
         "ce \xEF\xAC\x86op",
         W({U"find", U"office", U"stop"})},
        // Broken UTF-8: a lone continuation byte and a cut sequence.
        {"x\x80y \xE2\x82", W({U"x\uFFFDy", U"\uFFFD"})},
    };
    for (const Case& C : Cases) EXPECT_EQ(TextWords(C.Utf8), C.Words) << C.Utf8;
    // The same from UTF-16, with a character beyond the BMP and a lone
    // surrogate.
    EXPECT_EQ(TextWords(std::u16string_view(u"\uFB02ow \U0001D400x\u3000\xD800")),
              W({U"flow", U"\U0001D400x", U"\uFFFD"}));
}

TEST(TextAgreement, CountsSharedWordsWithMultiplicity) {
    struct Case {
        const char* A;
        const char* B;
        double Agreement;
    };
    const Case Cases[] = {
        {"", "", 1.0},
        {"word", "", 0.0},
        {"a b c", "c b a", 1.0},              // order does not count
        {"a a b", "a b b", 2.0 * 2 / 6},      // one a and one b in common
        {"the the the", "the", 2.0 * 1 / 4},  // multiplicity, not presence
        {"a b c d", "a b c e", 2.0 * 3 / 8},
        {"Word", "word", 0.0},  // case counts
        {"\xEF\xAC\x80"
         "ect",
         "ffect", 1.0},
    };
    for (const Case& C : Cases)
        EXPECT_DOUBLE_EQ(WordAgreement(TextWords(C.A), TextWords(C.B)), C.Agreement)
            << C.A << " | " << C.B;
    EXPECT_EQ(SharedWords(TextWords("x a a b"), TextWords("a b b a a")), 3);
}

TEST(TextAgreement, PageAgreesAtTheThresholdAgainstEitherPeer) {
    const TTextWords Ten = TextWords("a b c d e f g h i j");
    const TTextWords EightShared = TextWords("a b c d e f g h x y");  // 0.8
    const TTextWords NineShared = TextWords("a b c d e f g h i x");   // 0.9 exactly
    const TTextWords Nine = TextWords("a b c d e f g h i");           // 18 / 19
    EXPECT_FALSE(JudgeText(Ten, &EightShared, nullptr).agrees);
    EXPECT_TRUE(JudgeText(Ten, &NineShared, nullptr).agrees);
    const TTextVerdict V = JudgeText(Ten, &EightShared, &Nine);
    EXPECT_TRUE(V.agrees);
    EXPECT_DOUBLE_EQ(V.vsPdftotext, 0.8);
    EXPECT_DOUBLE_EQ(V.vsMutool, 18.0 / 19);
    // Without any peer's text a page never agrees.
    const TTextVerdict None = JudgeText(Ten, nullptr, nullptr);
    EXPECT_FALSE(None.agrees);
    EXPECT_EQ(None.vsPdftotext, -1);
}
