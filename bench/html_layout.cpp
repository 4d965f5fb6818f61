// Marked-up text and a long table of HTML cells laid out through the public
// library class.
//   bench_html_layout flow <output.pdf>
//     flows a generated marked-up text, box after box, one box a letter
//     page, through DrawHTMLTextBox and the text it hands back, until the
//     text is done (about 500 pages), and saves the PDF
//   bench_html_layout pango <output.txt>
//     writes the same text as Pango markup: the same words, the same bold,
//     italic and colour spans, one line a paragraph
//   bench_html_layout table <output.pdf>
//     fills a table of 10,000 rows (plain and marked-up cells, automatic
//     heights) and draws it across A4 pages with DrawTableRows, each page
//     starting at the row after GetTableLastDrawnRow, and saves the PDF
// bench/html_layout.sh times `flow` against pango-view on the Pango markup,
// and `table` on its own.
//
// The text is Helvetica at 10 points (the four standard Helvetica faces for
// plain, bold, italic and bold italic) in a 468-point box 648 points high,
// left-aligned paragraphs of common words with a span of some style every
// few words. A paragraph gap of half a line separates the paragraphs; the
// Pango text has a half-size empty line there.
#include <algorithm>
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

constexpr double kPageW = 612, kPageH = 792, kMargin = 72;
constexpr double kBoxW = kPageW - 2 * kMargin, kBoxH = kPageH - 2 * kMargin;
constexpr double kSize = 10;
// Enough paragraphs for about 500 pages of the box above.
constexpr int kParagraphs = 4660;
constexpr int kTableRows = 10000;
constexpr int kPageLimit = 100000;  // a stuck flow ends rather than runs on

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

const char* const kColours[] = {"#C02020", "#1060A0", "#208030", "#806000", "#7020A0"};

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

// The text in both markups, built side by side from the same choices.
struct TTexts {
    std::string Html, Pango;
    size_t Words = 0;
};

TTexts MakeTexts(int Paragraphs) {
    const std::vector<std::string_view> Vocab = Vocabulary();
    TRandom R;
    TTexts T;
    auto Both = [&T](std::string_view H, std::string_view P) {
        T.Html += H;
        T.Pango += P;
    };
    for (int Par = 0; Par < Paragraphs; ++Par) {
        Both("<p>", Par ? "<span size=\"5120\"> </span>\n" : "");
        const uint32_t Count = 40 + R.Below(80);
        for (uint32_t W = 0; W < Count;) {
            if (W) Both(" ", " ");
            // Every eighth word or so opens a span of one to four words.
            const uint32_t Style = R.Below(8) == 0 ? 1 + R.Below(4) : 0;
            const uint32_t Span = Style ? std::min(Count - W, 1 + R.Below(4)) : 1;
            std::string Words;
            for (uint32_t K = 0; K < Span; ++K, ++W) {
                if (K) Words += ' ';
                Words += Vocab[R.Below(uint32_t(Vocab.size()))];
            }
            T.Words += Span;
            switch (Style) {
                case 0: Both(Words, Words); break;
                case 1: Both("<b>" + Words + "</b>", "<b>" + Words + "</b>"); break;
                case 2: Both("<i>" + Words + "</i>", "<i>" + Words + "</i>"); break;
                case 3: Both("<b><i>" + Words + "</i></b>", "<b><i>" + Words + "</i></b>"); break;
                default: {
                    const char* C = kColours[R.Below(5)];
                    Both(std::string("<font color=") + C + ">" + Words + "</font>",
                         std::string("<span foreground=\"") + C + "\">" + Words + "</span>");
                }
            }
        }
        Both(".</p>", ".\n");
    }
    return T;
}

std::u16string Wide(const std::string& S) { return std::u16string(S.begin(), S.end()); }

void UseHelvetica(velmo::TVelmoPDF& Lib) {
    Lib.SetHTMLNormalFont(u"", Lib.AddStandardFont(4));
    Lib.SetHTMLBoldFont(u"", Lib.AddStandardFont(5));
    Lib.SetHTMLItalicFont(u"", Lib.AddStandardFont(6));
    Lib.SetHTMLBoldItalicFont(u"", Lib.AddStandardFont(7));
    Lib.SetTextSize(kSize);
}

int Flow(const char* Out) {
    const TTexts T = MakeTexts(kParagraphs);
    velmo::TVelmoPDF Lib;
    Lib.SetPageDimensions(kPageW, kPageH);
    UseHelvetica(Lib);
    std::u16string Rest = Wide(T.Html);
    int Pages = 1;
    for (;;) {
        std::u16string Next = Lib.DrawHTMLTextBox(kMargin, kPageH - kMargin, kBoxW, kBoxH, Rest);
        if (Next.empty()) break;
        if (Next.size() >= Rest.size() || Pages == kPageLimit) {
            std::fprintf(stderr, "the flow stopped moving on page %d\n", Pages);
            return 1;
        }
        Rest = std::move(Next);
        Lib.NewPage();
        Lib.SetPageDimensions(kPageW, kPageH);
        Lib.SetTextSize(kSize);
        ++Pages;
    }
    std::fprintf(stderr, "%d pages, %d paragraphs, %zu words\n", Pages, kParagraphs, T.Words);
    return Lib.SaveToFile(velmo::FileSystemNameToWide(Out)) == 1 ? 0 : 1;
}

int Pango(const char* Out) {
    const TTexts T = MakeTexts(kParagraphs);
    std::ofstream F(Out, std::ios::binary);
    F << T.Pango;
    return F ? 0 : 1;
}

// Four columns on A4: the row number, a marked-up item name, a plain
// description of one to three lines, and a marked-up note.
int Table(const char* Out) {
    const std::vector<std::string_view> Vocab = Vocabulary();
    TRandom R;
    velmo::TVelmoPDF Lib;
    constexpr double kA4W = 595, kA4H = 842, kSide = 40;
    Lib.SetPageDimensions(kA4W, kA4H);
    UseHelvetica(Lib);
    const int32_t ID = Lib.CreateTable(kTableRows, 4);
    if (!ID) return 1;
    Lib.SetTableColumnWidth(ID, 1, 1, 50);
    Lib.SetTableColumnWidth(ID, 2, 2, 140);
    Lib.SetTableColumnWidth(ID, 3, 3, 235);
    Lib.SetTableColumnWidth(ID, 4, 4, 90);
    auto Words = [&](uint32_t N) {
        std::string S;
        for (uint32_t K = 0; K < N; ++K) {
            if (K) S += ' ';
            S += Vocab[R.Below(uint32_t(Vocab.size()))];
        }
        return S;
    };
    for (int32_t Row = 1; Row <= kTableRows; ++Row) {
        Lib.SetTableCellContent(ID, Row, 1, Wide(std::to_string(Row)));
        Lib.SetTableCellContent(
            ID, Row, 2,
            Wide("<b>" + Words(1 + R.Below(2)) + "</b> <font color=" + kColours[R.Below(5)] +
                 ">" + Words(1 + R.Below(3)) + "</font>"));
        Lib.SetTableCellContent(ID, Row, 3, Wide(Words(4 + R.Below(30))));
        Lib.SetTableCellContent(ID, Row, 4,
                                Wide("<i>" + Words(1 + R.Below(3)) + "</i> " +
                                     std::to_string(R.Below(10000))));
    }
    int Pages = 1;
    for (int32_t Row = 1; Row <= kTableRows;) {
        if (Pages > 1) {
            Lib.NewPage();
            Lib.SetPageDimensions(kA4W, kA4H);
        }
        Lib.DrawTableRows(ID, kSide, kA4H - kSide, kA4H - 2 * kSide, Row, 0);
        const int32_t Last = Lib.GetTableLastDrawnRow(ID);
        if (Last < Row || Pages == kPageLimit) {
            std::fprintf(stderr, "the table stopped at row %d\n", Row);
            return 1;
        }
        Row = Last + 1;
        if (Row <= kTableRows) ++Pages;
    }
    std::fprintf(stderr, "%d rows on %d pages\n", kTableRows, Pages);
    return Lib.SaveToFile(velmo::FileSystemNameToWide(Out)) == 1 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "flow") == 0) return Flow(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "pango") == 0) return Pango(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "table") == 0) return Table(argv[2]);
    std::fprintf(stderr, "usage: %s flow <output.pdf> | pango <output.txt> | table <output.pdf>\n",
                 argv[0]);
    return 2;
}
