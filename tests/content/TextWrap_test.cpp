// Blocks of lines: the line breaker against a breaker that measures every
// candidate afresh, the wrapped-text questions, and the content of blocks.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "content/Painter.h"
#include "tests/content/TextFonts.h"

namespace velmo {
namespace {

// Every character 1000 wide but the space (250) and "i" (300); codes are
// the low bytes.
class TBlockFont : public TPDFFontBase {
public:
    TBlockFont() : TPDFFontBase(nullptr, "F1") { FBound = {0, 1000, 1000, 0}; }
    int32_t CharWidth(int32_t C) override {
        if (C == 160) C = 32;
        return C == ' ' ? 250 : C == 'i' ? 300 : 1000;
    }
    std::string GetCharacterCodes(std::u16string_view Text) override {
        std::string Out;
        for (char16_t C : Text) Out += char(C & 0xFF);
        return Out;
    }
};

// The line breaker as words and candidates define it, measuring each
// candidate from scratch.
void ReferenceBreak(TPDFPainter& P, std::u16string Rest, std::u16string_view Break, double Width,
                    std::vector<std::u16string>& Lines, TPDFTextBlockFlags& Flags) {
    Lines.clear();
    Flags.clear();
    std::u16string Line, Spaces;
    auto Add = [&](const std::u16string& L, bool Forced, bool Cut) {
        Lines.push_back(L);
        Flags.push_back({TPDFPainter::CountWideWords(L), Forced, Cut});
    };
    auto Drawn = [&](const std::u16string& S) {
        return P.WideTextWidth(S) - P.FTextScaling / 100 * P.FTextCharSpacing;
    };
    while (!Rest.empty()) {
        std::u16string Candidate = Line, Word;
        if (!Break.empty() && Rest.compare(0, Break.size(), Break) == 0) {
            Word = std::u16string(Break);
            Rest.erase(0, Break.size());
        } else {
            size_t K = 0;
            while (K < Rest.size() && Rest[K] == u' ') ++K;
            Spaces.append(K, u' ');
            Rest.erase(0, K);
            size_t B = Rest.find(u' ');
            const size_t Semi = Rest.size() > 1 ? Rest.find(u';', 1) : std::u16string::npos;
            if (Semi != std::u16string::npos && (B == std::u16string::npos || Semi + 1 < B)) B = Semi + 1;
            size_t End = B;
            if (!Break.empty()) End = std::min(End, Rest.find(Break));
            if (End == std::u16string::npos) End = Rest.size();
            Word = Rest.substr(0, End);
            Rest.erase(0, End);
        }
        if (Word == Break) {
            Add(Line, true, false);
            Line.clear();
            continue;
        }
        if (!Candidate.empty()) Candidate += Spaces;
        Candidate += Word;
        if (Candidate.size() >= 2 && Drawn(Candidate) > Width) {
            if (!Line.empty()) {
                Add(Line, false, false);
                Rest = Word + Rest;
                Line.clear();
            } else {
                while (Word.size() > 1) {
                    Rest.insert(Rest.begin(), Word.back());
                    Word.pop_back();
                    if (Drawn(Word) <= Width) break;
                }
                Add(Word, false, true);
                Line.clear();
            }
        } else {
            Line = Candidate;
        }
        Spaces.clear();
    }
    if (!Line.empty()) Add(Line, false, false);
}

TEST(TextWrap, BreakerAgreesWithMeasuringEveryCandidate) {
    TBlockFont F;
    std::mt19937 Rng(7);
    const char16_t Alphabet[] = u"aiW ;|\u00A0i  a";
    int Lines = 0;
    for (int Round = 0; Round < 600; ++Round) {
        TPDFPainter P(nullptr);
        P.SelectFont(&F, 10);
        P.FTextCharSpacing = Round % 3 == 0 ? 0.5 : 0;
        P.FTextWordSpacing = Round % 5 == 0 ? 2 : 0;
        P.FTextScaling = Round % 7 == 0 ? 80 : 100;
        std::u16string Text;
        const size_t Len = Rng() % 60;
        for (size_t K = 0; K < Len; ++K) Text += Alphabet[Rng() % (std::size(Alphabet) - 1)];
        const std::u16string Break = Round % 4 == 0 ? u"" : Round % 4 == 1 ? u"|" : u"||";
        const double Width = double(Rng() % 80) - 5;
        std::vector<std::u16string> Got, Want;
        TPDFTextBlockFlags GotFlags, WantFlags;
        P.BreakWideText(Text, Got, GotFlags, Break, Width);
        ReferenceBreak(P, Text, Break, Width, Want, WantFlags);
        ASSERT_EQ(Got, Want) << Round;
        ASSERT_EQ(GotFlags.size(), WantFlags.size());
        for (size_t I = 0; I < Got.size(); ++I) {
            EXPECT_EQ(GotFlags[I].WordCount, WantFlags[I].WordCount) << Round << " " << I;
            EXPECT_EQ(GotFlags[I].ForcedBreak, WantFlags[I].ForcedBreak) << Round << " " << I;
            EXPECT_EQ(GotFlags[I].WordBreak, WantFlags[I].WordBreak) << Round << " " << I;
        }
        Lines += int(Got.size());
    }
    EXPECT_GT(Lines, 1000);
}

TEST(TextWrap, Lines) {
    TBlockFont F;
    TPDFPainter P(nullptr);
    P.SelectFont(&F, 10);
    struct TCase {
        std::u16string Text, Break;
        double Width;
        std::vector<std::u16string> Lines;
        std::vector<int> Words;  // word count, then 1 forced / 2 cut added as tens
    };
    // "one" and "two" are 30 wide, a space 2.5: "one two" is 62.5.
    const TCase Cases[] = {
        {u"one two three", u"", 62.5, {u"one two", u"three"}, {2, 1}},
        {u"aaa|bbb", u"|", 100, {u"aaa", u"bbb"}, {11, 1}},
        {u"a||b", u"|", 100, {u"a", u"", u"b"}, {11, 10, 1}},
        {u"WWWWWW", u"", 30, {u"WWW", u"WWW"}, {21, 1}},
        {u"abc;def", u"", 50, {u"abc;", u"def"}, {1, 1}},
        {u"a  b", u"", 100, {u"a  b"}, {3}},
        {u"one   two", u"", 35, {u"one", u"two"}, {1, 1}},
        {u"x", u"", -1, {u"x"}, {1}},
        {u"", u"|", 100, {}, {}},
        // A leading byte-order mark and a lone surrogate stay as they are.
        {u"\uFEFFab \xD800", u"", 100, {u"\uFEFFab \xD800"}, {2}},
    };
    for (const TCase& C : Cases) {
        std::vector<std::u16string> Lines;
        TPDFTextBlockFlags Flags;
        P.BreakWideText(C.Text, Lines, Flags, C.Break, C.Width);
        EXPECT_EQ(Lines, C.Lines);
        std::vector<int> Words;
        for (const TPDFLineFlags& L : Flags)
            Words.push_back(L.WordCount + 10 * L.ForcedBreak + 20 * L.WordBreak);
        EXPECT_EQ(Words, C.Words);
    }
    EXPECT_EQ(P.GetWrappedWideTextBreakString(100, u"aaa|bbb", u"\r\n", u"|"), u"aaa|\r\nbbb\r\n");
    EXPECT_EQ(P.GetWrappedWideText(100, u"aaa|bbb", u"\r\n", u"|"), u"aaa\r\nbbb\r\n");
    P.FTextSpacing = 2;
    F.FBound = {0, 1200, 1000, 0};
    EXPECT_DOUBLE_EQ(P.GetWrappedWideTextHeight(30, u"one two six", u""), 40);
    EXPECT_EQ(P.GetWrappedWideTextHeight(30, u"", u""), 0);
    EXPECT_EQ(P.GetWrappedWideTextLineCount(30, u"one two six", u""), 3);
}

int Count(const std::string& S, const std::string& What) {
    int N = 0;
    for (size_t At = 0; (At = S.find(What, At)) != std::string::npos; At += What.size()) ++N;
    return N;
}

TEST(TextWrap, Blocks) {
    TBlockFont F;
    {
        TPDFPainter P(nullptr);
        P.PDFPrecNum = 4;
        P.SelectFont(&F, 10);
        P.DrawWrappedWideText(100, 700, 62.5, u"one two three four five", u"");
        const std::string& S = P.FSourceStream;
        EXPECT_EQ(Count(S, "'\n"), P.GetWrappedWideTextLineCount(62.5, u"one two three four five", u""));
        // First baseline 0.21875 of a line below the top: the Tm starts a
        // line above it.
        EXPECT_NE(S.find("1 0 0 1 100 707.8125 Tm\n10 TL\n(one two)'\n"), std::string::npos) << S;
        EXPECT_NE(S.find("0 Tw 0 Tc\nBT"), std::string::npos) << "wrapped blocks: rise, then spacing";
    }
    {
        // Justified: every line but the last stretched to the width.
        TPDFPainter P(nullptr);
        P.PDFPrecNum = 4;
        P.SelectFont(&F, 10);
        P.FTextAlign = paJustified;
        P.DrawWrappedWideText(0, 700, 70, u"one two three", u"");
        EXPECT_NE(P.FSourceStream.find("7.5 Tw\n(one two)'\n0 Tw\n(three)'\n"), std::string::npos)
            << P.FSourceStream;
        EXPECT_FALSE(P.FontSpacingChanged);
    }
    {
        // Right-aligned in the column: every line ends at its right edge.
        TPDFPainter P(nullptr);
        P.PDFPrecNum = 4;
        P.SelectFont(&F, 10);
        P.FTextAlign = paRight;
        P.DrawWrappedWideText(100, 700, 200, u"one two three four five six seven", u"");
        const std::string& S = P.FSourceStream;
        // "one two three four five" is 193 wide, "six seven" 75.5.
        EXPECT_NE(S.find("1 0 0 1 107 "), std::string::npos) << S;
        EXPECT_NE(S.find("1 0 0 1 224.5 "), std::string::npos) << S;
        EXPECT_EQ(Count(S, " Tm\n"), 2);
    }
    {
        // Multi-line: the empty line between two break strings takes a pitch
        // and gets no decoration.
        TPDFPainter P(nullptr);
        P.PDFPrecNum = 4;
        P.SelectFont(&F, 10);
        P.FTextUnderline = usSingle;
        P.DrawMultiLineWideText(0, 500, u"\r\n", u"ab\r\n\r\ncd", 0);
        EXPECT_EQ(Count(P.FSourceStream, " l S\n"), 2);
        EXPECT_NE(P.FSourceStream.find("0 498.75 m"), std::string::npos);
        EXPECT_NE(P.FSourceStream.find("0 478.75 m"), std::string::npos);
        EXPECT_NE(P.FSourceStream.find("0 Tw 0 Tc\n0 Ts\n"), std::string::npos)
            << "multi-line blocks write the spacing line before the rise";
    }
    {
        // Two-byte codes get no word spacing from Tw: a stretched line moves
        // to the next line and writes each space's adjustment after its code.
        TBoxFont Two("F2", true);  // every character 500, the size 10
        TPDFPainter P(nullptr);
        P.PDFPrecNum = 4;
        P.SelectFont(&Two, 10);
        P.FTextAlign = paJustified;
        P.DrawWrappedWideText(0, 700, 25, u"ab c d", u"");
        // "ab c" is 20 wide: 5 to spread over one gap, 500 thousandths.
        EXPECT_NE(P.FSourceStream.find(std::string("T*\n[(\0a\0b\0 )-500(\0c)]TJ\n", 24)),
                  std::string::npos)
            << P.FSourceStream;
        EXPECT_NE(P.FSourceStream.find(std::string("(\0d)'\n", 6)), std::string::npos)
            << "the last line keeps the painter's spacing";
        EXPECT_EQ(P.FSourceStream.find(" Tw\n"), std::string::npos);
    }
    {
        // Text scaled to nothing has no width to stretch: no spacing is
        // computed from it.
        TPDFPainter P(nullptr);
        P.PDFPrecNum = 4;
        P.SelectFont(&F, 10);
        P.SetTextScaling(0);
        P.FTextAlign = paForceJustified;
        P.DrawMultiLineWideText(0, 500, u"\n", u"ab cd\nef", 100);
        EXPECT_EQ(Count(P.FSourceStream, "Tw\n"), 0) << P.FSourceStream;
        EXPECT_EQ(Count(P.FSourceStream, "Tc\n"), 1) << P.FSourceStream;
    }
    {
        // A box of no width or height draws nothing, before its "q".
        TPDFPainter P(nullptr);
        P.SelectFont(&F, 10);
        P.DrawMultiLineWideTextMatrix(0, 10, u"\n", u"a", 1, 0, 0, 1, 0, 0);
        P.DrawMultiLineWideTextMatrix(10, 0, u"\n", u"a", 1, 0, 0, 1, 0, 0);
        EXPECT_EQ(P.FSourceStream, "");
        P.DrawMultiLineWideTextMatrix(100, 20, u"\n", u"a", 200, 0, 0, 100, 50, 60);
        EXPECT_EQ(P.FSourceStream.rfind("q\n", 0), 0u);
        // The inverse size keeps its digits: the box is as wide as asked.
        P.DrawMultiLineWideTextMatrix(260, 80, u"\n", u"a", 260, 0, 0, 80, 0, 0);
        EXPECT_NE(P.FSourceStream.find("0.003846153846 0 0 0.0125 0 0 cm"), std::string::npos)
            << P.FSourceStream;
        EXPECT_EQ(P.FSourceStream.find("nan"), std::string::npos);
    }
}

}  // namespace
}  // namespace velmo
