#include "forms/TextFunnel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "render/RenderServices.h"
#include "tests/support/EngineServices.h"

namespace velmo {
namespace {

constexpr double kCharWidth = 6;

struct TRun {
    std::u16string Text;
    double X = 0, Y = 0;
    double Size = 12;
    std::string Font = "F1";
    std::string Color = "#000000";
    TPDFXForm Matrix = IdentityXForm;
};

// A run of characters kCharWidth apart in a text space that is page space
// unless the run carries a matrix.
void Add(TPDFTextFunnel& F, const TRun& R) {
    std::vector<double> Offsets;
    for (size_t j = 0; j < R.Text.size(); ++j) Offsets.push_back(R.X + kCharWidth * j);
    if (Offsets.empty()) Offsets.push_back(R.X);
    F.AddText(R.Matrix, R.Text, TPDFTextColor{R.Color, {0, 0, 0}}, R.Font, R.Size, R.X, R.Y,
              kCharWidth * R.Text.size(), R.Size, Offsets);
}

std::vector<std::u16string> Texts(const TPDFTextFunnel& F) {
    std::vector<std::u16string> T;
    for (int32_t i = 0; i < F.BlockCount(); ++i) T.push_back(F.GetBlock(i).Text);
    return T;
}

using Strings = std::vector<std::u16string>;

TEST(TextFunnel, RunsJoinAtTheEndAcrossAGapWithABlankOrStaySplit) {
    {
        TPDFTextFunnel F;
        Add(F, {u"Hel", 100, 700});
        Add(F, {u"lo", 118, 700});
        ASSERT_EQ(Texts(F), Strings{u"Hello"});
        const TPDFTextFunnelBlock B = F.GetBlock(0);
        EXPECT_EQ(B.DXoffsets, (std::vector<double>{100, 106, 112, 118, 124}));
        EXPECT_EQ(B.P1.X, 100);
        EXPECT_EQ(B.P2.X, 130);
        EXPECT_EQ(B.P3.Y, 712);
        EXPECT_EQ(B.FontName, "F1");
        EXPECT_EQ(B.MatDump, "1001");
        EXPECT_EQ(B.TextSize, 12);
    }
    {
        // 3 points is below the word-gap limit of 12 at size 12: one block
        // with a blank placed at the first run's old right edge.
        TPDFTextFunnel F;
        Add(F, {u"Hel", 100, 700});
        Add(F, {u"lo", 121, 700});
        ASSERT_EQ(Texts(F), Strings{u"Hel lo"});
        EXPECT_EQ(F.GetBlock(0).DXoffsets, (std::vector<double>{100, 106, 112, 118, 121, 127}));
        EXPECT_EQ(F.GetBlock(0).P2.X, 133);
    }
    {
        TPDFTextFunnel F;
        F.FSplitWords = true;
        Add(F, {u"Hel", 100, 700});
        Add(F, {u"lo", 121, 700});
        EXPECT_EQ(Texts(F), (Strings{u"Hel", u"lo"}));
    }
    {
        // A gap beyond the limit starts a new block.
        TPDFTextFunnel F;
        Add(F, {u"Hel", 100, 700});
        Add(F, {u"lo", 130.5, 700});
        EXPECT_EQ(Texts(F), (Strings{u"Hel", u"lo"}));
    }
}

TEST(TextFunnel, TinyGapJoinsWithoutBlank) {
    // 1.5 points: past the adjacency limit of 1.2, below 15 % of the gap limit.
    for (bool Split : {false, true}) {
        TPDFTextFunnel F;
        F.FSplitWords = Split;
        Add(F, {u"ab", 100, 700});
        Add(F, {u"cd", 113.5, 700});
        ASSERT_EQ(Texts(F), Strings{u"abcd"}) << Split;
        const std::vector<double> Want = Split ? std::vector<double>{100, 106, 112, 119.5}
                                               : std::vector<double>{100, 106, 113.5, 119.5};
        EXPECT_EQ(F.GetBlock(0).DXoffsets, Want) << Split;
    }
}

TEST(TextFunnel, StyleDecidesWhichBlocksARunMayJoin) {
    struct Case {
        const char* Name;
        TRun Second;
        bool IgnoreFont, IgnoreColor, IgnoreBlocks;
        size_t Blocks;
    };
    const TPDFXForm Scaled{2, 0, 0, 2, 0, 0};
    const Case Cases[] = {
        {"other font", {u"x", 112.5, 700, 12, "F2"}, false, false, false, 2},
        {"other font, ignored", {u"x", 112.5, 700, 12, "F2"}, true, false, false, 1},
        {"other colour", {u"x", 112.5, 700, 12, "F1", "#FF0000"}, false, false, false, 2},
        {"other colour, ignored", {u"x", 112.5, 700, 12, "F1", "#FF0000"}, false, true, false, 1},
        {"other transform",
         {u"x", 56.25, 350, 12, "F1", "#000000", Scaled},
         false,
         false,
         false,
         2},
        {"other transform, ignored",
         {u"x", 56.25, 350, 12, "F1", "#000000", Scaled},
         false,
         false,
         true,
         1},
    };
    for (const Case& C : Cases) {
        TPDFTextFunnel F;
        F.FIgnoreFont = C.IgnoreFont;
        F.FIgnoreColor = C.IgnoreColor;
        F.FIgnoreBlocks = C.IgnoreBlocks;
        Add(F, {u"ab", 100, 700});
        Add(F, C.Second);
        EXPECT_EQ(static_cast<size_t>(F.BlockCount()), C.Blocks) << C.Name;
        if (C.Blocks == 1) {
            EXPECT_EQ(F.GetBlock(0).Text, u"abx") << C.Name;
        }
    }
}

TEST(TextFunnel, PlainTextWordsGoOnAcrossStyles) {
    for (const bool Across : {false, true}) {
        SCOPED_TRACE(Across);
        // A number whose glyphs change font: each glyph starts where the
        // last one ended.
        TPDFTextFunnel F;
        F.SetWordsAcrossStyles(Across);
        Add(F, {u"Value", 100, 700, 12, "F1"});
        Add(F, {u" 0", 130, 700, 12, "F2"});
        Add(F, {u".", 142, 700, 12, "F1"});
        Add(F, {u"2", 148, 700, 12, "F2"});
        EXPECT_EQ(Texts(F), (Across ? Strings{u"Value 0.2"} : Strings{u"Value", u" 0 2", u"."}));
        // The glyph right after the last text joins it, not an earlier
        // block of its own style a word gap away.
        TPDFTextFunnel G;
        G.SetWordsAcrossStyles(Across);
        Add(G, {u"ab", 100, 700, 12, "F1"});
        G.SetNextMatch(false);
        Add(G, {u"0", 116, 700, 12, "F2", "#FF0000"});
        Add(G, {u".", 122, 700, 12, "F1"});
        EXPECT_EQ(Texts(G), (Across ? Strings{u"ab", u"0."} : Strings{u"ab .", u"0"}));
    }
    // Across a gap wider than a glyph's spacing styles still part blocks.
    TPDFTextFunnel F;
    F.SetWordsAcrossStyles(true);
    Add(F, {u"ab", 100, 700, 12, "F1"});
    Add(F, {u"x", 115, 700, 12, "F2"});
    EXPECT_EQ(Texts(F), (Strings{u"ab", u"x"}));
}

TEST(TextFunnel, PlainTextExponentsAndIndexesJoinTheirWord) {
    // "10" at size 12 ends at x 112 on the box bottom 700 (top 712); then
    // "7" at size 8 at X, Y, and "s" where the "7" ends, on the first line.
    struct TShift {
        const char* Name;
        double X, Y;
        Strings Plain;  // text alone: styles ignored, or words across styles
    };
    const TShift Cases[] = {
        {"raised", 112, 705, {u"107s"}},
        {"lowered", 112, 696, {u"107s"}},
        {"slightly overlapping", 111.5, 705, {u"107s"}},
        // A gap a blank would fill, or a run above the line: other text.
        {"a gap away", 116, 705, {u"10 s", u"7"}},
        {"above the line", 112, 713, {u"10 s", u"7"}},
    };
    for (const TShift& C : Cases) {
        for (const int Mode : {0, 1, 2}) {
            SCOPED_TRACE(std::string(C.Name) + " mode " + std::to_string(Mode));
            TPDFTextFunnel F;
            if (Mode == 1) F.FIgnoreFont = F.FIgnoreColor = F.FIgnoreBlocks = true;
            if (Mode == 2) F.SetWordsAcrossStyles(true);
            Add(F, {u"10", 100, 700, 12});
            Add(F, {u"7", C.X, C.Y, 8});
            Add(F, {u"s", C.X + kCharWidth, 700, 12});
            // Blocks that keep their style keep the exponent apart.
            EXPECT_EQ(Texts(F), (Mode == 0 ? Strings{u"10 s", u"7"} : C.Plain));
        }
    }
}

TEST(TextFunnel, RunsBackOverWordsAlreadyReadJoinTheBlockInPlainTextAfterABlank) {
    // "ab cd" at x 100 (characters 6 wide, the blank at 112) ends at 130;
    // then a run on exactly its baseline starting at X, inside that span.
    // Styled blocks append it as it comes; plain text keeps a run that
    // starts back before the last character a word of its own.
    struct TBack {
        const char* Name;
        double X;
        Strings Record;  // styled blocks
        Strings Plain;   // text alone
    };
    const TBack Cases[] = {
        // Back over the last character (an accent, a kerning step): one word.
        {"over the last character", 125, {u"ab cd^"}, {u"ab cd^"}},
        {"at the last character's start", 124, {u"ab cd^"}, {u"ab cd^"}},
        // Back over the words: an operator drawn after the letters of a
        // formula, in the gap between them.
        {"in the gap between the words", 112.5, {u"ab cd^"}, {u"ab cd ^"}},
        {"over the first word", 101, {u"ab cd^"}, {u"ab cd ^"}},
    };
    for (const TBack& C : Cases) {
        for (const int Mode : {0, 1, 2}) {
            SCOPED_TRACE(std::string(C.Name) + " mode " + std::to_string(Mode));
            TPDFTextFunnel F;
            if (Mode == 1) F.FIgnoreFont = F.FIgnoreColor = F.FIgnoreBlocks = true;
            if (Mode == 2) F.SetWordsAcrossStyles(true);
            Add(F, {u"ab", 100, 700});
            Add(F, {u"cd", 118, 700});
            Add(F, {u"^", C.X, 700});
            EXPECT_EQ(Texts(F), Mode == 0 ? C.Record : C.Plain);
        }
    }
}

TEST(TextFunnel, TextDrawnAgainOverItselfComesOutOnceWithItsWordsWhole) {
    // Text drawn again over itself: bold made by drawing each letter or word
    // two to four times a fraction of a point apart, a shadow, a word drawn
    // a letter at a time and then again at the same places in another font
    // and colour. Each word must come out whole, never with a letter twice
    // or with the copy's letters joined to the first drawing ("guestt"
    // "gues"). A copy in the same font, colour and transform adds nothing;
    // in others it stays a word of its own, whatever the options ignore.
    struct TCopies {
        const char* Name;
        std::vector<TRun> Runs;
        Strings Styled;  // blocks that keep their style
        Strings Plain;   // styles ignored, or words across styles
    };
    auto Join = [](std::initializer_list<std::vector<TRun>> Parts) {
        std::vector<TRun> All;
        for (const auto& P : Parts) All.insert(All.end(), P.begin(), P.end());
        return All;
    };
    // A word as one run "gues" and a "t" set 0.3 back by a kerning step.
    auto Kerned = [](const char16_t* Head, const char16_t* Tail, double X, double Y) {
        const double Width = kCharWidth * std::u16string_view(Head).size();
        return std::vector<TRun>{{Head, X, Y}, {Tail, X + Width - 0.3, Y}};
    };
    // A word a letter per run, each letter drawn at every offset in turn
    // (Each) or the whole word drawn at each offset in turn.
    struct TAt {
        double DX, DY;
    };
    auto Letters = [](std::u16string_view Word, std::initializer_list<TAt> At, bool Each,
                      const char* Font = "F1", const char* Color = "#000000") {
        std::vector<TRun> Runs;
        auto Letter = [&](size_t j, TAt A) {
            Runs.push_back({std::u16string(1, Word[j]), 100 + kCharWidth * j + A.DX, 700 + A.DY,
                            12, Font, Color});
        };
        if (Each) {
            for (size_t j = 0; j < Word.size(); ++j)
                for (TAt A : At) Letter(j, A);
        } else {
            for (TAt A : At)
                for (size_t j = 0; j < Word.size(); ++j) Letter(j, A);
        }
        return Runs;
    };
    const TCopies Cases[] = {
        {"a word drawn again 0.5 to the right",
         Join({Kerned(u"gues", u"t", 100, 700), Kerned(u"gues", u"t", 100.5, 700)}),
         {u"guest"},
         {u"guest"}},
        {"the copy first, 0.5 to the right",
         Join({Kerned(u"gues", u"t", 100.5, 700), Kerned(u"gues", u"t", 100, 700)}),
         {u"guest"},
         {u"guest"}},
        {"four copies 0.3 apart on two baselines",
         Join({Kerned(u"tes", u"t", 100, 700), Kerned(u"tes", u"t", 100.3, 700),
               Kerned(u"tes", u"t", 100, 700.3), Kerned(u"tes", u"t", 100.3, 700.3)}),
         {u"test"},
         {u"test"}},
        {"a line drawn again 0.25 to the right", {{u"Hello world", 100, 700},
                                                  {u"Hello world", 100.25, 700}},
         {u"Hello world"},
         {u"Hello world"}},
        {"each letter twice, 0.2 apart",
         Letters(u"test", {{0, 0}, {0.2, 0}}, true),
         {u"test"},
         {u"test"}},
        {"each letter three times, 0.1 apart",
         Letters(u"test", {{0, 0}, {0.1, 0}, {0.2, 0}}, true),
         {u"test"},
         {u"test"}},
        {"each letter four times, 0.3 across and up",
         Letters(u"test", {{0, 0}, {0.3, 0}, {0, 0.3}, {0.3, 0.3}}, true),
         {u"test"},
         {u"test"}},
        {"a letter per run, the word again 0.2 to the right",
         Letters(u"guest", {{0, 0}, {0.2, 0}}, false),
         {u"guest"},
         {u"guest"}},
        {"a letter per run, the word again in another font and colour",
         Join({Letters(u"guest", {{0, 0}}, false, "F1", "#FF0000"),
               Letters(u"guest", {{0, 0}}, false, "F2", "#00FF00")}),
         {u"guest", u"guest"},
         {u"guest", u"guest"}},
        // What is not drawn over itself stays.
        {"a double letter", Letters(u"tt", {{0, 0}}, false), {u"tt"}, {u"tt"}},
        {"the same word right after it", {{u"ha", 100, 700}, {u"ha", 112, 700}},
         {u"haha"},
         {u"haha"}},
        {"the same letter a fifth of the size on", Letters(u"t", {{0, 0}, {2.4, 0}}, false),
         {u"tt"},
         {u"tt"}},
        {"the same word on the next line", {{u"ab", 100, 700}, {u"ab", 100, 686}},
         {u"ab", u"ab"},
         {u"ab", u"ab"}},
    };
    for (const TCopies& C : Cases) {
        for (const int Mode : {0, 1, 2}) {
            SCOPED_TRACE(std::string(C.Name) + " mode " + std::to_string(Mode));
            TPDFTextFunnel F;
            if (Mode == 1) F.FIgnoreFont = F.FIgnoreColor = F.FIgnoreBlocks = true;
            if (Mode == 2) F.SetWordsAcrossStyles(true);
            for (const TRun& R : C.Runs) Add(F, R);
            // Across styles blocks keep their styles: a copy in another
            // font is a block of its own.
            EXPECT_EQ(Texts(F), Mode == 1 ? C.Plain : C.Styled);
        }
    }
    // A run that must not join the text before it still starts its block.
    TPDFTextFunnel F;
    Add(F, {u"ab", 100, 700});
    F.SetNextMatch(false);
    Add(F, {u"ab", 100.2, 700});
    EXPECT_EQ(Texts(F), (Strings{u"ab", u"ab"}));
}

TEST(TextFunnel, OptionsChangedBetweenRunsApplyToEarlierBlocks) {
    TPDFTextFunnel F;
    Add(F, {u"ab", 100, 700, 12, "F1"});
    Add(F, {u"cd", 100, 600, 12, "F2"});
    F.FIgnoreFont = true;
    Add(F, {u"x", 112, 700, 12, "F3"});
    EXPECT_EQ(Texts(F), (Strings{u"abx", u"cd"}));
}

TEST(TextFunnel, SetNextMatchFalseStartsOneNewBlock) {
    TPDFTextFunnel F;
    Add(F, {u"ab", 100, 700});
    F.SetNextMatch(false);
    Add(F, {u"cd", 112, 700});
    Add(F, {u"ef", 124, 700});
    EXPECT_EQ(Texts(F), (Strings{u"ab", u"cdef"}));
    // The flag survives a dropped run and is spent by the next kept one.
    F.FRemoveUnderscoreLines = true;
    F.SetNextMatch(false);
    Add(F, {u"__", 136, 700});
    Add(F, {u"gh", 136, 700});
    Add(F, {u"ij", 148, 700});
    EXPECT_EQ(Texts(F), (Strings{u"ab", u"cdef", u"ghij"}));
}

TEST(TextFunnel, FirstCandidateInCreationOrderWins) {
    // Both block ends lie within reach of the run; the older block wins even
    // though the younger one is nearer and its end lies in another region.
    TPDFTextFunnel F;
    Add(F, {u"ab", 83.9, 700});  // ends at 95.9
    F.SetNextMatch(false);
    Add(F, {u"cd", 84.6, 700.5});  // ends at 96.6, younger
    Add(F, {u"x", 96.5, 700.4});
    EXPECT_EQ(Texts(F), (Strings{u"abx", u"cd"}));

    // A run starting inside a block's baseline span on exactly its line is
    // adjacent to it, however far from its end.
    TPDFTextFunnel G;
    Add(G, {u"Hello", 100, 700});
    Add(G, {u"y", 110, 700.001});
    Add(G, {u"x", 110, 700});
    EXPECT_EQ(Texts(G), (Strings{u"Hellox", u"y"}));
}

TEST(TextFunnel, SpecialMatchLooksOnlyAtTheLastBlock) {
    for (bool Special : {false, true}) {
        TPDFTextFunnel F;
        F.FSpecialMatch = Special;
        Add(F, {u"ab", 100, 700});
        Add(F, {u"cd", 100, 600});
        Add(F, {u"e", 112, 700});
        EXPECT_EQ(Texts(F), Special ? (Strings{u"ab", u"cd", u"e"}) : (Strings{u"abe", u"cd"}));
    }
}

TEST(TextFunnel, TrimWhitespaceCutsBlanksAndDropsBlankRuns) {
    TPDFTextFunnel F;
    F.FTrimWhitespace = true;
    Add(F, {u"  ab ", 100, 700});
    Add(F, {u"   ", 200, 700});
    ASSERT_EQ(Texts(F), Strings{u"ab"});
    const TPDFTextFunnelBlock B = F.GetBlock(0);
    EXPECT_EQ(B.P1.X, 112);
    EXPECT_EQ(B.P2.X, 124);
    EXPECT_EQ(B.DXoffsets, (std::vector<double>{112, 118}));
    // Trailing characters kept: the width runs to the run's end.
    Add(F, {u" cd", 300, 700});
    EXPECT_EQ(F.GetBlock(1).P1.X, 306);
    EXPECT_EQ(F.GetBlock(1).P2.X, 318);
}

TEST(TextFunnel, AreaKeepsRunsByStartOrCutsCharacters) {
    struct Case {
        const char* Name;
        bool Trim;
        TRun Run;
        Strings Want;
    };
    // Area x 0..150, y 600..800.
    const Case Cases[] = {
        {"crossing right edge, whole", false, {u"ABCDEFGH", 120, 700}, {u"ABCDEFGH"}},
        {"crossing right edge, cut", true, {u"ABCDEFGH", 120, 700}, {u"ABCDE"}},
        {"start outside", false, {u"ABCD", 160, 700}, {}},
        {"start outside, cut", true, {u"ABCD", 160, 700}, {}},
        {"crossing left edge, whole", false, {u"ABCD", -4, 700}, {}},
        {"crossing left edge, cut", true, {u"ABCD", -4, 700}, {u"BCD"}},
        {"on the top edge", false, {u"AB", 10, 800}, {u"AB"}},
        {"on the top edge, cut", true, {u"AB", 10, 800}, {}},
        {"below", false, {u"AB", 10, 599}, {}},
    };
    for (const Case& C : Cases) {
        TPDFTextFunnel F;
        F.SetArea(0, 800, 150, 200);
        F.FTrimCharsOutsideArea = C.Trim;
        Add(F, C.Run);
        EXPECT_EQ(Texts(F), C.Want) << C.Name;
        if (C.Want == Strings{u"ABCDE"}) {
            EXPECT_EQ(F.GetBlock(0).P2.X, 150);  // up to the next character's start
            EXPECT_EQ(F.GetBlock(0).DXoffsets.back(), 144);
        }
        if (C.Want == Strings{u"BCD"}) {
            EXPECT_EQ(F.GetBlock(0).P1.X, 2);
        }
    }
}

TEST(TextFunnel, IgnoreRotatedDropsClockwiseTextOnly) {
    const double Pi = std::acos(-1.0);
    struct Case {
        double Degrees;
        bool Kept;
    };
    const Case Cases[] = {{0, true},     {10, true},   {90, true},  {-0.2, true},
                          {-0.3, false}, {-10, false}, {-90, false}};
    for (const Case& C : Cases) {
        const double R = C.Degrees * Pi / 180;
        TPDFTextFunnel F;
        F.FIgnoreRotated = true;
        TRun Run{u"ab", 0, 0};
        Run.Matrix = {std::cos(R), std::sin(R), -std::sin(R), std::cos(R), 100, 700};
        Add(F, Run);
        EXPECT_EQ(F.BlockCount(), C.Kept ? 1 : 0) << C.Degrees;
    }
    // Without the option every rotation is kept.
    TPDFTextFunnel F;
    TRun Run{u"ab", 0, 0};
    Run.Matrix = {0, -1, 1, 0, 100, 700};
    Add(F, Run);
    EXPECT_EQ(F.BlockCount(), 1);
}

TEST(TextFunnel, RunsDownAColumnJoinByTheirGapAlongIt) {
    // Runs in a frame turned a quarter clockwise, as a column of vertical
    // writing is laid: text-space x goes down the page from y 700, y goes
    // right from x 100. "ab" ends 12 points down; "cd" starts Down points
    // further and Across points off the column's side, in a frame moved
    // right by Shift.
    struct Case {
        const char* Name;
        double Down, Across, Shift;
        Strings Want;
    };
    const Case Cases[] = {
        {"adjacent", 0, 0, 0, {u"abcd"}},
        {"tiny gap", 1.5, 0, 0, {u"abcd"}},
        {"word gap", 3, 0, 0, {u"ab cd"}},
        {"beyond the gap limit", 13, 0, 0, {u"ab", u"cd"}},
        {"back up the column within a gap", -3, 0, 0, {u"ab cd"}},
        {"off the column's side by a descent", 0, 3, 0, {u"abcd"}},
        {"the next column, level with the end", 0, 0, -10, {u"ab", u"cd"}},
    };
    for (const Case& C : Cases) {
        TPDFTextFunnel F;
        TRun First{u"ab", 0, 0};
        First.Matrix = {0, -1, 1, 0, 100, 700};
        TRun Second{u"cd", 12 + C.Down, C.Across};
        Second.Matrix = {0, -1, 1, 0, 100 + C.Shift, 700};
        Add(F, First);
        Add(F, Second);
        EXPECT_EQ(Texts(F), C.Want) << C.Name;
    }
    // Across styles, plain text goes on down the column as it goes on
    // along a line.
    TPDFTextFunnel F;
    F.SetWordsAcrossStyles(true);
    TRun First{u"ab", 0, 0};
    First.Matrix = {0, -1, 1, 0, 100, 700};
    TRun Second{u"cd", 13, 2};
    Second.Matrix = First.Matrix;
    Second.Font = "F2";
    Add(F, First);
    Add(F, Second);
    EXPECT_EQ(Texts(F), Strings{u"abcd"});
}

TEST(TextFunnel, OverlapsDropRunsOverEarlierBlocks) {
    for (bool Duplicates : {false, true}) {
        TPDFTextFunnel F;
        F.FIgnoreOverlaps = true;
        F.FIgnoreDuplicates = Duplicates;
        F.SetNextMatch(false);
        Add(F, {u"Hello", 100, 700});
        F.SetNextMatch(false);
        Add(F, {u"Hello", 101, 700.5});  // fake bold: same text over it
        F.SetNextMatch(false);
        Add(F, {u"World", 101, 700.5});
        Add(F, {u" ", 300, 700});
        EXPECT_EQ(Texts(F), Duplicates ? (Strings{u"Hello", u"World"}) : (Strings{u"Hello"}))
            << Duplicates;
    }
}

TEST(TextFunnel, ClearKeepsOptionsAndImagesAreKept) {
    TPDFTextFunnel F;
    F.FSplitWords = true;
    F.SetArea(0, 800, 600, 800);
    Add(F, {u"ab", 100, 700});
    F.AddImage({"/Im1", "5 0 R", {1, 2}, {3, 4}, {5, 6}, {7, 8}});
    EXPECT_EQ(F.ImageCount(), 1);
    EXPECT_EQ(F.GetImage(0).XObjectObjRef, "5 0 R");
    EXPECT_EQ(F.GetImage(1).XObjectName, "");
    F.Clear();
    EXPECT_EQ(F.BlockCount(), 0);
    EXPECT_EQ(F.ImageCount(), 0);
    EXPECT_TRUE(F.FSplitWords);
    EXPECT_TRUE(F.FHasArea);
    EXPECT_EQ(F.FAreaBottom, 0);
    Add(F, {u"ab", 100, 700});
    Add(F, {u"cd", 112, 700});
    EXPECT_EQ(Texts(F), Strings{u"abcd"});
    EXPECT_EQ(F.GetBlock(5).Text, u"");
    EXPECT_EQ(F.TextBlock(0), nullptr);
}

TEST(TextFunnel, FewerOffsetsThanCharactersStayInBounds) {
    TPDFTextFunnel F;
    const double Offsets[] = {100};
    F.AddText(IdentityXForm, u"abc", {"#000000", {0, 0, 0}}, "F1", 12, 100, 700, 18, 12, Offsets);
    ASSERT_EQ(F.BlockCount(), 1);
    EXPECT_EQ(F.GetBlock(0).DXoffsets, (std::vector<double>{100, 100, 100}));
}

TEST(TextFunnel, RenderersGetACollectingFunnelFromTheServices) {
    std::unique_ptr<TPDFTextFunnelBase> Made = NewTextFunnel(vpltest::RenderServices().get());
    EXPECT_NE(dynamic_cast<TPDFTextFunnel*>(Made.get()), nullptr);
}

TEST(TextFunnel, FactoryMakesCollectingFunnelsOnceGiven) {
    TPDFRenderServices Services;
    std::unique_ptr<TPDFTextFunnelBase> Base = NewTextFunnel(&Services);
    ASSERT_NE(Base, nullptr);
    EXPECT_EQ(dynamic_cast<TPDFTextFunnel*>(Base.get()), nullptr);
    // The bare funnel keeps its options and drops what it is given.
    Base->FSplitWords = true;
    Base->AddText(IdentityXForm, u"ab", {}, "F1", 12, 0, 0, 12, 12, std::vector<double>{0, 6});
    Base->SetNextMatch(false);
    EXPECT_FALSE(Base->FMatch);
    EXPECT_TRUE(Base->SplitWords());

    Services.NewTextFunnel = vpltest::RenderServices()->NewTextFunnel;
    std::unique_ptr<TPDFTextFunnelBase> Made = NewTextFunnel(&Services);
    auto* Funnel = dynamic_cast<TPDFTextFunnel*>(Made.get());
    ASSERT_NE(Funnel, nullptr);
    Made->AddText(IdentityXForm, u"ab", {"#000000", {0, 0, 0}}, "F1", 12, 0, 0, 12, 12,
                  std::vector<double>{0, 6});
    EXPECT_EQ(Funnel->BlockCount(), 1);
}

// The rule of joining written plainly: every block is looked at in creation
// order, and a run whose every character lies within a tenth of its size of
// the same character collected in its font is a copy that adds nothing. The
// funnel must give the same blocks with its indexes.
Strings Reference(const std::vector<TRun>& Runs, double WordGap) {
    struct B {
        std::u16string Text;
        std::string Font;
        double X1, X2, Y2;
    };
    struct C {
        double X, Y;
        char16_t Char;
        std::string Font;
        size_t Block;
    };
    std::vector<B> Blocks;
    std::vector<C> Chars;
    for (const TRun& R : Runs) {
        const double SX = R.X, SY = R.Y;
        const double Width = kCharWidth * R.Text.size();
        auto Collected = [&](size_t j) {
            for (const C& K : Chars)
                if (K.Char == R.Text[j] && K.Font == R.Font &&
                    std::hypot(K.X - (SX + kCharWidth * j), K.Y - SY) < R.Size / 10)
                    return true;
            return false;
        };
        bool Copy = !Blocks.empty() && !R.Text.empty();
        for (size_t j = 0; j < R.Text.size() && Copy; ++j) Copy = Collected(j);
        if (Copy) continue;
        // Whether the run's first character is block k's drawn again, in
        // any font: the run does not join k as starting inside its span.
        auto DrawnOver = [&](size_t k) {
            for (const C& K : Chars)
                if (K.Block == k && !R.Text.empty() && K.Char == R.Text[0] &&
                    std::hypot(K.X - SX, K.Y - SY) < R.Size / 10)
                    return true;
            return false;
        };
        int Found = -1;
        bool Blank = false;
        for (size_t k = 0; k < Blocks.size() && Found < 0; ++k) {
            const B& K = Blocks[k];
            double D = std::hypot(K.X2 - SX, K.Y2 - SY);
            if (K.X1 < SX && SX < K.X2 && SY == K.Y2 && !DrawnOver(k)) D = 0;
            if (K.Font == R.Font && D < R.Size / 10) Found = static_cast<int>(k);
        }
        for (size_t k = 0; k < Blocks.size() && Found < 0; ++k) {
            const B& K = Blocks[k];
            const double D = std::hypot(K.X2 - SX, K.Y2 - SY);
            const double Limit = R.Size * WordGap / 0.7;
            if (K.Font == R.Font && std::fabs(K.Y2 - SY) < 2 && D < Limit) {
                Found = static_cast<int>(k);
                Blank = !(D < Limit * 0.15);
            }
        }
        const size_t Into = Found >= 0 ? static_cast<size_t>(Found) : Blocks.size();
        if (Found >= 0) {
            B& K = Blocks[Into];
            K.Text += (Blank ? u" " : u"") + R.Text;
            K.X2 = SX + Width;
            K.Y2 = SY;
        } else {
            Blocks.push_back({R.Text, R.Font, SX, SX + Width, SY});
        }
        for (size_t j = 0; j < R.Text.size(); ++j)
            Chars.push_back({SX + kCharWidth * j, SY, R.Text[j], R.Font, Into});
    }
    Strings T;
    for (const B& K : Blocks) T.push_back(K.Text);
    return T;
}

TEST(TextFunnel, IndexedJoiningEqualsTheRuleOverEveryBlock) {
    std::mt19937 Rng(18);
    for (int Round = 0; Round < 20; ++Round) {
        // Dense runs on a small page: ends crowd the same regions, lines lie
        // less than 2 points apart, some runs start inside earlier blocks.
        std::uniform_real_distribution<double> PX(0, 120), Size(4, 40);
        std::uniform_int_distribution<int> Line(0, 40), Len(1, 4), Font(0, 2), Snap(0, 3);
        std::vector<TRun> Runs;
        for (int i = 0; i < 400; ++i) {
            TRun R;
            R.Text =
                std::u16string(static_cast<size_t>(Len(Rng)), u'a' + static_cast<char16_t>(i % 26));
            R.Size = Round % 2 ? 12 : Size(Rng);
            R.Font = "F" + std::to_string(Font(Rng));
            R.Y = Line(Rng) * 1.5;
            R.X = std::round(PX(Rng) * 4) / 4;
            if (Snap(Rng) == 0 && !Runs.empty()) {
                // Start at an earlier run's end, nearly or exactly.
                const TRun& P = Runs[static_cast<size_t>(Rng() % Runs.size())];
                R.X = P.X + kCharWidth * P.Text.size() + (Rng() % 3) * 0.5;
                R.Y = P.Y;
            }
            Runs.push_back(R);
        }
        const double WordGap = Round % 3 == 0 ? 2.5 : 0.7;
        TPDFTextFunnel F;
        F.FWordGap = WordGap;
        for (const TRun& R : Runs) Add(F, R);
        ASSERT_EQ(Texts(F), Reference(Runs, WordGap)) << "round " << Round;
    }
}

TEST(TextFunnel, JoiningStaysLinearOverManyBlocks) {
    // 100,000 runs on 1,000 lines: two adjacent runs make a word, words are
    // 3 points apart. Split into words there are 50,000 blocks; a scan of
    // every block per run would take billions of steps.
    for (bool Split : {true, false}) {
        TPDFTextFunnel F;
        F.FSplitWords = Split;
        for (int Line = 0; Line < 1000; ++Line) {
            const double Y = 10000 - 10.0 * Line;
            for (int Word = 0; Word < 50; ++Word) {
                const double X = 15.0 * Word;
                Add(F, {u"a", X, Y});
                Add(F, {u"b", X + kCharWidth, Y});
            }
        }
        if (Split) {
            ASSERT_EQ(F.BlockCount(), 50000);
            EXPECT_EQ(F.GetBlock(0).Text, u"ab");
            EXPECT_EQ(F.GetBlock(49999).Text, u"ab");
            EXPECT_EQ(F.GetBlock(49999).P1.X, 15.0 * 49);
            EXPECT_EQ(F.GetBlock(49999).P1.Y, 10000 - 10.0 * 999);
        } else {
            ASSERT_EQ(F.BlockCount(), 1000);
            std::u16string Want = u"ab";
            for (int Word = 1; Word < 50; ++Word) Want += u" ab";
            EXPECT_EQ(F.GetBlock(0).Text, Want);
            EXPECT_EQ(F.GetBlock(999).Text, Want);
            EXPECT_EQ(F.GetBlock(999).DXoffsets.size(), Want.size());
        }
    }
}

}  // namespace
}  // namespace velmo
