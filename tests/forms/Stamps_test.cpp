// The standard stamp pictures: their content format, frame, colours and
// box, and the choice of picture by name.
#include "forms/Stamps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "document/StampHook.h"

namespace velmo {
namespace {

// Content lines between CR LF ends; the text after the last one is Tail.
std::vector<std::string> SplitLines(const std::string& Content, std::string& Tail) {
    std::vector<std::string> Lines;
    size_t Pos = 0;
    for (;;) {
        const size_t End = Content.find("\r\n", Pos);
        if (End == std::string::npos) break;
        Lines.push_back(Content.substr(Pos, End - Pos));
        Pos = End + 2;
    }
    Tail = Content.substr(Pos);
    return Lines;
}

std::vector<std::string> Words(const std::string& Line) {
    std::istringstream In(Line);
    std::vector<std::string> W;
    for (std::string S; In >> S;) W.push_back(S);
    return W;
}

// A coordinate with exactly four decimals as ten-thousandths.
std::optional<int64_t> Units(const std::string& S) {
    const size_t Dot = S.find('.');
    if (Dot == std::string::npos || S.size() - Dot != 5 || Dot == 0) return std::nullopt;
    int64_t V = 0;
    bool Negative = false;
    for (size_t I = 0; I < S.size(); ++I) {
        if (I == Dot) continue;
        if (I == 0 && S[I] == '-') {
            Negative = true;
            continue;
        }
        if (S[I] < '0' || S[I] > '9') return std::nullopt;
        V = V * 10 + (S[I] - '0');
    }
    return Negative ? -V : V;
}

std::string FromUnits(int64_t V) {
    const bool Negative = V < 0;
    if (Negative) V = -V;
    std::string Frac = std::to_string(V % 10000);
    Frac.insert(0, 4 - Frac.size(), '0');
    return (Negative ? "-" : "") + std::to_string(V / 10000) + "." + Frac;
}

// The line with every coordinate pair moved by (DX, DY) ten-thousandths.
std::string Shifted(const std::string& Line, int64_t DX, int64_t DY) {
    std::vector<std::string> W = Words(Line);
    std::string Out;
    for (size_t I = 0; I + 1 < W.size(); ++I) {
        const std::optional<int64_t> V = Units(W[I]);
        if (!V) return "bad number " + W[I];
        Out += FromUnits(*V + (I % 2 == 0 ? DX : DY)) + " ";
    }
    return Out + W.back();
}

// The frame of the coloured pass, one operator a line; the shadow pass has
// the same frame moved by (+0.5561, -0.5157).
const std::vector<std::string> kFrame = {
    "6.3111 29.7026 m",
    "113.0613 31.7523 l",
    "116.2054 31.8127 118.8269 29.2799 118.8876 26.1249 c",
    "119.2113 9.2582 l",
    "119.2720 6.1033 116.7494 3.4719 113.6055 3.4115 c",
    "6.8553 1.3618 l",
    "3.7111 1.3014 1.0896 3.8339 1.0290 6.9891 c",
    "0.7053 23.8555 l",
    "0.6446 27.0108 3.1669 29.6422 6.3111 29.7026 c",
    "h",
    "8.0161 27.6009 m",
    "111.1368 29.5809 l",
    "114.1384 29.6385 116.1839 27.4833 116.2352 24.8037 c",
    "116.5105 10.4766 l",
    "116.5618 7.7970 114.5999 5.5650 111.5989 5.5071 c",
    "8.4781 3.5271 l",
    "5.4771 3.4696 3.7327 5.6299 3.6811 8.3103 c",
    "3.4061 22.6372 l",
    "3.3545 25.3176 5.0145 27.5431 8.0161 27.6009 c",
    "f*",
};
constexpr int64_t kShadowDX = 5561, kShadowDY = -5157;

struct TStampCase {
    const char* Name;
    const char* Colour;
    int Lines;  // of words
};

const TStampCase kStamps[] = {
    {"Approved", "0.25 0.95 0.00", 1},       {"Experimental", "0.00 0.50 1.00", 1},
    {"NotApproved", "1.00 0.00 0.00", 1},    {"AsIs", "1.00 0.00 0.00", 1},
    {"Expired", "1.00 0.00 0.00", 1},        {"NotForPublicRelease", "1.00 0.00 0.00", 2},
    {"Confidential", "1.00 0.00 0.00", 1},   {"Final", "1.00 0.00 0.00", 1},
    {"Sold", "0.00 0.50 1.00", 1},           {"Departmental", "0.00 0.50 1.00", 1},
    {"ForComment", "0.25 0.95 0.00", 1},     {"TopSecret", "1.00 0.00 0.00", 1},
    {"Draft", "1.00 0.00 0.00", 1},          {"ForPublicRelease", "0.25 0.95 0.00", 2},
};

TEST(Stamps, EveryPictureKeepsTheContentFormat) {
    ASSERT_EQ(std::size(kStamps), kStandardStampNames.size());
    for (size_t N = 0; N < std::size(kStamps); ++N) {
        const TStampCase& S = kStamps[N];
        SCOPED_TRACE(S.Name);
        EXPECT_EQ(kStandardStampNames[N], S.Name);
        const std::string Content = GetStampAppearanceContent(S.Name);
        ASSERT_FALSE(Content.empty());
        std::string Tail;
        const std::vector<std::string> Lines = SplitLines(Content, Tail);
        ASSERT_GT(Lines.size(), 3u);
        EXPECT_EQ(Lines.front(), "1.00000 0.00000 0.00000 1.00000 0.0000 0.0000 cm");
        EXPECT_EQ(Lines.back(), "f*");
        EXPECT_EQ(Tail, " ");

        std::vector<size_t> ColourLines;
        int Fills = 0;
        for (size_t I = 0; I < Lines.size(); ++I) {
            const std::string& L = Lines[I];
            ASSERT_EQ(L.find_first_of("\r\n"), std::string::npos) << "line " << I;
            const std::vector<std::string> W = Words(L);
            ASSERT_FALSE(W.empty()) << "line " << I;
            const std::string& Op = W.back();
            const size_t Operands = W.size() - 1;
            if (Op == "cm") {
                EXPECT_EQ(I, 0u) << "a second transform at line " << I;
            } else if (Op == "rg") {
                ASSERT_EQ(Operands, 3u) << L;
                for (size_t K = 0; K < 3; ++K)
                    EXPECT_TRUE(W[K].size() == 4 && W[K][1] == '.') << "colour " << L;
                ColourLines.push_back(I);
            } else if (Op == "h" || Op == "f*") {
                EXPECT_EQ(Operands, 0u) << L;
                Fills += Op == "f*";
            } else if (Op == "m" || Op == "l" || Op == "c") {
                ASSERT_EQ(Operands, Op == "c" ? 6u : 2u) << L;
                for (size_t K = 0; K < Operands; ++K) {
                    const std::optional<int64_t> V = Units(W[K]);
                    ASSERT_TRUE(V.has_value()) << L;
                    const int64_t Limit = K % 2 == 0 ? 1200000 : 330000;
                    EXPECT_TRUE(*V >= 0 && *V <= Limit) << "outside the box: " << L;
                }
            } else {
                ADD_FAILURE() << "operator " << Op << " at line " << I;
            }
        }
        // Two passes (shadow, then colour), each filling the frame and then
        // each line of words.
        ASSERT_EQ(ColourLines.size(), 2u);
        EXPECT_EQ(Lines[ColourLines[0]], "0.80 0.80 0.80 rg");
        EXPECT_EQ(Lines[ColourLines[1]], std::string(S.Colour) + " rg");
        EXPECT_EQ(Fills, 2 * (1 + S.Lines));

        const std::vector<std::string> Shadow(Lines.begin() + ColourLines[0] + 1,
                                              Lines.begin() + ColourLines[1]);
        const std::vector<std::string> Colour(Lines.begin() + ColourLines[1] + 1, Lines.end());
        ASSERT_GT(Colour.size(), kFrame.size() + 1);
        EXPECT_EQ(std::vector<std::string>(Colour.begin(), Colour.begin() + kFrame.size()),
                  kFrame);
        // The shadow is the coloured drawing moved exactly, frame and words.
        ASSERT_EQ(Shadow.size(), Colour.size());
        EXPECT_EQ(Shadow.front(), "6.8672 29.1869 m");
        for (size_t I = 0; I < Colour.size(); ++I)
            ASSERT_EQ(Shadow[I], Shifted(Colour[I], kShadowDX, kShadowDY)) << "line " << I;
    }
}

TEST(Stamps, UnmatchedNamesGiveDraft) {
    const std::string Draft = GetStampAppearanceContent("Draft");
    ASSERT_FALSE(Draft.empty());
    EXPECT_EQ(GetStampAppearanceContent("draft"), Draft);
    EXPECT_EQ(GetStampAppearanceContent("Stamped"), Draft);
    EXPECT_EQ(GetStampAppearanceContent(""), Draft);
    EXPECT_EQ(GetStampAppearanceContent(std::string("Draft\0", 6)), Draft);
    // Every standard name gives a picture of its own.
    std::set<std::string> Seen;
    for (std::string_view Name : kStandardStampNames)
        EXPECT_TRUE(Seen.insert(GetStampAppearanceContent(Name)).second) << Name;
}

}  // namespace
}  // namespace velmo
