// Sets 200 letter pages of justified paragraphs through the public library
// class: Times-Roman at 10 points on 12, a 6-inch column with 1-inch
// margins, every other paragraph a wrapped block and the rest boxes of the
// paragraph's height, a paragraph that does not fit starting a new page.
// The paragraphs cycle through a fixed pool of a few thousand words of
// English-like text made by a seeded generator, so every run sets the same
// text. bench/text_layout.sh times it against groff -ms on the same
// paragraphs, which the second form writes.
//   bench_text_layout <output.pdf>     sets the pages and saves them
//   bench_text_layout --ms <out.ms>    writes the paragraphs those pages
//                                      hold as -ms input
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <velmopdf/VelmoPDF.h>
#include "platform/files/WideFile.h"

namespace {

constexpr int kPages = 200;
constexpr double kPageW = 612, kPageH = 792, kMargin = 72;
constexpr double kColumn = kPageW - 2 * kMargin;
constexpr double kSize = 10, kLeading = 12, kParaGap = 3.6;
constexpr size_t kPoolWords = 5000;

// The vocabulary, common words and a few long ones, split at the spaces.
constexpr std::string_view kWordText =
    "the of and to in a is that for it as was with be by on not he this are or his "
    "from at which but have an had they you were their one all we can her has there "
    "been if more when will would who so no river morning village garden letter "
    "window evening journey question history mountain harbour station library "
    "account summer winter council market country answer children weather building "
    "distance silence moment season quietly slowly already perhaps together against "
    "between through without before after under across toward remember consider "
    "describe discover continue believe explain follow carry gather wonder return "
    "finish measure ordinary careful different important possible several certain "
    "narrow distant familiar pleasant simple heavy bright old new small large long "
    "early late people time year way day man woman house road water light table "
    "paper story found made said took came went gave kept left turned walked watched "
    "opened reached understanding arrangement particularly information neighbourhood";

std::vector<std::string_view> Vocabulary() {
    std::vector<std::string_view> Out;
    for (size_t From = 0; From < kWordText.size();) {
        size_t End = kWordText.find(' ', From);
        if (End == std::string_view::npos) End = kWordText.size();
        Out.push_back(kWordText.substr(From, End - From));
        From = End + 1;
    }
    return Out;
}

// A small seeded generator, the same on every machine.
struct TRandom {
    uint64_t S = 0x9E3779B97F4A7C15ull;
    uint32_t Next() {
        S ^= S << 13;
        S ^= S >> 7;
        S ^= S << 17;
        return uint32_t(S >> 11);
    }
    uint32_t Below(uint32_t N) { return Next() % N; }
};

// Paragraphs of three to eight sentences of five to eighteen words, with a
// comma now and then, until the pool holds kPoolWords words.
std::vector<std::string> MakeParagraphs(size_t& Total) {
    const std::vector<std::string_view> Vocab = Vocabulary();
    TRandom R;
    std::vector<std::string> Out;
    Total = 0;
    while (Total < kPoolWords) {
        std::string P;
        const uint32_t Sentences = 3 + R.Below(6);
        for (uint32_t S = 0; S < Sentences; ++S) {
            const uint32_t Count = 5 + R.Below(14);
            for (uint32_t W = 0; W < Count; ++W) {
                std::string Word(Vocab[R.Below(uint32_t(Vocab.size()))]);
                if (W == 0) {
                    Word[0] = char(Word[0] - 'a' + 'A');
                    if (!P.empty()) P += ' ';
                } else {
                    P += ' ';
                }
                P += Word;
                if (W + 1 < Count && W > 1 && R.Below(9) == 0) P += ',';
            }
            P += '.';
            Total += Count;
        }
        Out.push_back(std::move(P));
    }
    return Out;
}

std::u16string Wide(const std::string& S) { return std::u16string(S.begin(), S.end()); }

// Each new page starts with the default text state: the paragraphs' font,
// size, leading and alignment are set again on it.
void SetTextState(velmo::TVelmoPDF& Lib, int32_t Font) {
    Lib.SelectFont(Font);
    Lib.SetTextSize(kSize);
    Lib.SetTextSpacing(kLeading - Lib.GetTextHeight());
    Lib.SetTextAlign(3);  // justified
}

// Sets kPages pages of paragraphs, cycling through Pool, and returns the
// number of paragraphs set.
size_t SetPages(velmo::TVelmoPDF& Lib, const std::vector<std::u16string>& Pool) {
    Lib.NewDocument();
    Lib.SetPageDimensions(kPageW, kPageH);
    const int32_t Font = Lib.AddStandardFont(8);  // Times-Roman
    SetTextState(Lib, Font);
    int Page = 1;
    double Y = kPageH - kMargin;
    size_t Set = 0;
    for (;; ++Set) {
        const std::u16string& Text = Pool[Set % Pool.size()];
        const double H = Lib.GetWrappedTextHeight(kColumn, Text);
        if (Y - H < kMargin && Y < kPageH - kMargin) {
            if (Page == kPages) break;
            Lib.NewPage();
            Lib.SetPageDimensions(kPageW, kPageH);
            SetTextState(Lib, Font);
            ++Page;
            Y = kPageH - kMargin;
        }
        if (Set % 2 == 0)
            Lib.DrawWrappedText(kMargin, Y, kColumn, Text);
        else
            Lib.DrawTextBox(kMargin, Y, kColumn, H, Text, 1);
        Y -= H + kParaGap;
    }
    return Set;
}

}  // namespace

int main(int argc, char** argv) {
    const bool Ms = argc == 3 && std::strcmp(argv[1], "--ms") == 0;
    if (argc != 2 && !Ms) {
        std::fprintf(stderr, "usage: %s <output.pdf> | --ms <output.ms>\n", argv[0]);
        return 2;
    }
    size_t Words = 0;
    const std::vector<std::string> Paragraphs = MakeParagraphs(Words);
    std::vector<std::u16string> Pool;
    for (const auto& P : Paragraphs) Pool.push_back(Wide(P));

    velmo::TVelmoPDF Lib;
    const size_t Set = SetPages(Lib, Pool);
    if (!Ms) return Lib.SaveToFile(velmo::FileSystemNameToWide(argv[1])) == 1 ? 0 : 1;

    // The same geometry for groff: 10 on 12, 1-inch margins and offset, a
    // 6-inch line, no hyphenation (the library does not hyphenate).
    std::ofstream Out(argv[2], std::ios::binary);
    Out << ".nr PS 10\n.nr VS 12\n.nr PO 1i\n.nr LL 6i\n.nr HM 1i\n.nr FM 1i\n.nr HY 0\n";
    for (size_t I = 0; I < Set; ++I) Out << ".PP\n" << Paragraphs[I % Paragraphs.size()] << '\n';
    std::fprintf(stderr, "%zu paragraphs of a pool of %zu (%zu words)\n", Set, Paragraphs.size(),
                 Words);
    return Out ? 0 : 1;
}
