// Tables drawn through the public class and read back by the usual tools.
// A long table of mixed HTML cells is paginated on A4 from the last row
// drawn: pdftotext gives every cell's words once, in order, and its word
// boxes lie inside the cells the table reports and inside each page's
// height. A table of merged areas, backgrounds, thick borders of four
// colours, every alignment and thin borders is rendered at 288 DPI and its
// pixels probed at points computed from the layout; the page agrees with a
// peer's render. Trailing empty rows end the pagination, and a row taller
// than the page gives 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "api/VelmoPDFImpl.h"
#include "content/Painter.h"
#include "document/PageTree.h"
#include "tests/support/RenderSupport.h"
#include "tests/support/TestSupport.h"

namespace velmo {
namespace tablesoracle {
namespace {

std::u16string Wide(const std::string& S) { return std::u16string(S.begin(), S.end()); }

std::vector<std::string> Tokens(const std::string& S) {
    std::vector<std::string> T;
    std::string Cur;
    for (char C : S) {
        if (C == ' ' || C == '\n' || C == '\r' || C == '\t' || C == '\f') {
            if (!Cur.empty()) T.push_back(Cur);
            Cur.clear();
        } else {
            Cur += C;
        }
    }
    if (!Cur.empty()) T.push_back(Cur);
    return T;
}

// A word of pdftotext -bbox, y from the top of the page.
struct TWordBox {
    double X0, Y0, X1, Y1;
    std::string Text;
};

// The words of every page, pages 1-based.
std::map<int, std::vector<TWordBox>> BboxWords(const std::filesystem::path& File) {
    const auto R = vpltest::RunCommand({"pdftotext", "-bbox", File.string(), "-"});
    EXPECT_EQ(R.exitCode, 0) << R.err;
    std::map<int, std::vector<TWordBox>> Pages;
    static const std::regex Item(
        R"re(<page |<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
    int Page = 0;
    for (auto It = std::sregex_iterator(R.out.begin(), R.out.end(), Item);
         It != std::sregex_iterator(); ++It) {
        if ((*It)[1].length() == 0) {
            Pages[++Page];
            continue;
        }
        Pages[Page].push_back({std::stod((*It)[1]), std::stod((*It)[2]), std::stod((*It)[3]),
                               std::stod((*It)[4]), (*It)[5]});
    }
    return Pages;
}

TPDFPainter& PainterOf(TVelmoPDFImpl& Lib) {
    return *dynamic_cast<TPDFPainter*>(Lib.FSelDoc->PageTree()->Painter());
}

void UseHelvetica(TVelmoPDFImpl& Lib) {
    ASSERT_EQ(Lib.SetHTMLNormalFont(u"", Lib.AddStandardFont(4)), 1);
    ASSERT_EQ(Lib.SetHTMLBoldFont(u"", Lib.AddStandardFont(5)), 1);
    ASSERT_EQ(Lib.SetHTMLItalicFont(u"", Lib.AddStandardFont(6)), 1);
    ASSERT_EQ(Lib.SetHTMLBoldItalicFont(u"", Lib.AddStandardFont(7)), 1);
    ASSERT_EQ(Lib.SetTextSize(10), 1);
}

// ---------------------------------------------------------------------------
// The long table

constexpr int32_t kRows = 200, kEmptyRows = 3, kColumns = 3;
constexpr double kColumnWidths[kColumns] = {70, 300, 140};
constexpr double kLeft = 42, kTop = 800, kHeight = 740, kPadding = 5;
constexpr double kGeometry = 1e-6;  // the table's own sums
constexpr double kEdge = 0.5;       // pdftotext's boxes against the table's

// The cells' markup and, for each cell, its words in reading order; every
// word is unique in the table.
struct TCellSource {
    std::u16string Markup;
    std::vector<std::string> Words;
};

class TTableGenerator {
public:
    std::vector<std::vector<TCellSource>> Make() {
        std::vector<std::vector<TCellSource>> Rows(kRows, std::vector<TCellSource>(kColumns));
        for (int32_t R = 0; R < kRows; ++R) {
            Rows[R][0] = Label();
            Rows[R][1] = Mixed(1 + int(Next() % 40));
            Rows[R][2] = Short();
        }
        return Rows;
    }

private:
    uint32_t FSeed = 4711;
    int FSerial = 0;

    uint32_t Next() {
        FSeed = FSeed * 1103515245u + 12345u;
        return (FSeed >> 16) & 0x7FFF;
    }
    std::string Word() {
        static const char* const Syllables[] = {"ka", "lo",  "mer", "tin", "vos", "ra", "pel",
                                                "du", "sen", "fa",  "gor", "bi",  "nu", "wex"};
        std::string W;
        for (int I = 1 + int(Next() % 2); I >= 0; --I) W += Syllables[Next() % 14];
        return W + std::to_string(++FSerial);
    }
    std::string Words(int N, TCellSource& C) {
        std::string S;
        for (int I = 0; I < N; ++I) {
            C.Words.push_back(Word());
            S += C.Words.back() + (I + 1 < N ? " " : "");
        }
        return S;
    }
    // One short bold word, never wider than its column.
    TCellSource Label() {
        static const char* const Syllables[] = {"ka", "lo", "tin", "vos", "du", "sen", "bi"};
        TCellSource C;
        C.Words.push_back(Syllables[Next() % 7] + std::to_string(++FSerial));
        C.Markup = Wide("<b>" + C.Words.back() + "</b>");
        return C;
    }
    // Runs of plain words, bold, italic, coloured and underlined words and line
    // breaks, N words in all. The space between two runs is written inside
    // the first run: a space standing alone between two tags is no text.
    TCellSource Mixed(int N) {
        TCellSource C;
        std::string S;
        static const char* const Styles[][2] = {
            {"<b>", "</b>"},
            {"<i>", "</i>"},
            {"<font color=#C03>", "</font>"},
            {"<font color=darkblue>", "</font>"},
            {"<font color=00C0FF20>", "</font>"},
            {"<u>", "</u>"},
            {"<b><i>", "</i></b>"},
            {"", ""},
            {"", ""},
        };
        while (N > 0) {
            const int Run = std::min(N, 1 + int(Next() % 6));
            N -= Run;
            const auto& Style = Styles[Next() % 9];
            const bool Break = N > 0 && Next() % 4 == 0;
            S += Style[0] + Words(Run, C) + (N > 0 && !Break ? " " : "") + Style[1];
            if (Break) S += "<br>";
        }
        C.Markup = Wide(S);
        return C;
    }
    TCellSource Short() {
        TCellSource C;
        const int N = 1 + int(Next() % 5);
        std::string S;
        for (int I = 0; I < N; ++I) {
            C.Words.push_back(Word());
            S += (I == 0 ? "" : I % 2 ? "<br>" : " ") + C.Words.back();
        }
        C.Markup = Wide(S);
        return C;
    }
};

// Where a cell was drawn, as the table reports it (points, y up).
struct TCellGeometry {
    double Left = 0, Top = 0, Width = 0, Height = 0;
};

struct TPageRun {
    int32_t First = 0, Last = 0;
    double Drawn = 0;
};

TEST(oracle, tables_paginated) {
    for (const char* Tool : {"qpdf", "pdftotext"}) VPL_REQUIRE_TOOL(Tool);
    const auto Start = std::chrono::steady_clock::now();
    vpltest::TempDir Dir;
    const auto File = Dir / "tables_paginated.pdf";

    const auto Source = TTableGenerator().Make();
    TVelmoPDFImpl Lib;
    ASSERT_EQ(Lib.SetPageSize(u"A4"), 1);
    const double PageHeight = Lib.PageHeight();
    UseHelvetica(Lib);

    const int32_t Rows = kRows + kEmptyRows;
    const int32_t ID = Lib.CreateTable(Rows, kColumns);
    ASSERT_NE(ID, 0);
    for (int32_t C = 1; C <= kColumns; ++C)
        ASSERT_EQ(Lib.SetTableColumnWidth(ID, C, C, kColumnWidths[C - 1]), 1);
    ASSERT_EQ(Lib.SetTableCellPadding(ID, 1, 1, kRows, kColumns, 0, kPadding), 1);
    // The trailing rows hold nothing and have no padding: they measure 0.
    ASSERT_EQ(Lib.SetTableCellPadding(ID, kRows + 1, 1, Rows, kColumns, 0, 0), 1);
    ASSERT_EQ(Lib.SetTableCellAlignment(ID, 1, 3, kRows, 3, 2), 1);  // top right
    for (int32_t R = 1; R <= kRows; ++R) {
        for (int32_t C = 1; C <= kColumns; ++C)
            ASSERT_EQ(Lib.SetTableCellContent(ID, R, C, Source[R - 1][C - 1].Markup), 1);
        if (R % 7 == 0) {
            ASSERT_EQ(Lib.SetTableCellTextSize(ID, R, 1, R, kColumns, 12), 1);
        }
        if (R % 5 == 0) {
            ASSERT_EQ(Lib.SetTableCellTextColor(ID, R, 3, R, 3, 0, 0.4, 0), 1);
        }
    }

    // Paginated from the last row drawn until the table ends.
    std::vector<TPageRun> Runs;
    std::vector<std::vector<TCellGeometry>> Cells(Rows + 1,
                                                  std::vector<TCellGeometry>(kColumns + 1));
    for (int32_t Row = 1; Row <= Rows;) {
        ASSERT_LT(Runs.size(), 40u) << "the pagination never ends";
        if (!Runs.empty()) {
            ASSERT_GT(Lib.NewPage(), 0);
        }
        const double Drawn = Lib.DrawTableRows(ID, kLeft, kTop, kHeight, Row, 0);
        const int32_t Last = Lib.GetTableLastDrawnRow(ID);
        ASSERT_GE(Last, Row) << "no row drawn from row " << Row;
        ASSERT_LE(Last, Rows);
        EXPECT_GT(Drawn, 0);
        EXPECT_LE(Drawn, kHeight + kGeometry);
        for (int32_t R = Row; R <= Last; ++R)
            for (int32_t C = 1; C <= kColumns; ++C)
                Cells[R][C] = {Lib.GetTableCellDblProperty(ID, R, C, 101),
                               Lib.GetTableCellDblProperty(ID, R, C, 102),
                               Lib.GetTableCellDblProperty(ID, R, C, 103),
                               Lib.GetTableCellDblProperty(ID, R, C, 104)};
        Runs.push_back({Row, Last, Drawn});
        Row = Last + 1;
    }
    const int Pages = int(Runs.size());
    EXPECT_GE(Pages, 4);
    // The empty rows were taken with the last rows of text, on no page of
    // their own.
    EXPECT_LE(Runs.back().First, kRows);
    ASSERT_EQ(Lib.SaveToFile(File.u16string()), 1);

    // The table's own account of each page: rows stacked from the top,
    // columns side by side, and nothing below the height given; the first
    // row left for the next page would not have fitted.
    for (int P = 0; P < Pages; ++P) {
        SCOPED_TRACE("page " + std::to_string(P + 1));
        const TPageRun& Run = Runs[P];
        double Pen = kTop;
        for (int32_t R = Run.First; R <= std::min(Run.Last, kRows); ++R) {
            double X = kLeft;
            for (int32_t C = 1; C <= kColumns; ++C) {
                const TCellGeometry& G = Cells[R][C];
                EXPECT_NEAR(G.Left, X, kGeometry) << "row " << R << " column " << C;
                EXPECT_NEAR(G.Top, Pen, kGeometry) << "row " << R << " column " << C;
                EXPECT_NEAR(G.Width, kColumnWidths[C - 1], kGeometry);
                EXPECT_NEAR(G.Height, Cells[R][1].Height, kGeometry) << "row " << R;
                X += kColumnWidths[C - 1];
            }
            EXPECT_GT(Cells[R][1].Height, 2 * kPadding) << "row " << R;
            Pen -= Cells[R][1].Height;
            EXPECT_GE(Pen, kTop - kHeight - kGeometry) << "row " << R;
        }
        EXPECT_NEAR(Run.Drawn, kTop - Pen, kGeometry);
        if (P + 1 < Pages) {
            EXPECT_GT(Run.Drawn + Cells[Run.Last + 1][1].Height, kHeight)
                << "row " << Run.Last + 1 << " would have fitted";
        }
    }
    // The empty rows are counted: the last page ends at the table's end.
    EXPECT_EQ(Runs.back().Last, Rows);

    const auto Check = vpltest::RunCommand({"qpdf", "--check", File.string()});
    EXPECT_EQ(Check.exitCode, 0) << Check.out << Check.err;

    // Where each word belongs.
    struct TOwner {
        int32_t Row, Column;
        size_t Index;
    };
    std::map<std::string, TOwner> Owners;
    for (int32_t R = 1; R <= kRows; ++R)
        for (int32_t C = 1; C <= kColumns; ++C) {
            const auto& Words = Source[R - 1][C - 1].Words;
            for (size_t I = 0; I < Words.size(); ++I) Owners[Words[I]] = {R, C, I};
        }

    // The text read in page layout: every word once; row after row; and
    // within a cell, its words in order.
    {
        SCOPED_TRACE("pdftotext -layout");
        const auto R = vpltest::RunCommand({"pdftotext", "-layout", File.string(), "-"});
        ASSERT_EQ(R.exitCode, 0) << R.err;
        const auto T = Tokens(R.out);
        std::map<std::string, int> Seen;
        std::vector<std::vector<std::vector<std::string>>> Read(
            kRows + 1, std::vector<std::vector<std::string>>(kColumns + 1));
        std::vector<size_t> FirstAt(kRows + 1, T.size()), LastAt(kRows + 1, 0);
        int Strangers = 0;
        for (size_t I = 0; I < T.size(); ++I) {
            const auto It = Owners.find(T[I]);
            if (It == Owners.end()) {
                if (++Strangers <= 5) ADD_FAILURE() << "token not in the table: \"" << T[I] << "\"";
                continue;
            }
            ++Seen[T[I]];
            const TOwner& O = It->second;
            Read[O.Row][O.Column].push_back(T[I]);
            FirstAt[O.Row] = std::min(FirstAt[O.Row], I);
            LastAt[O.Row] = std::max(LastAt[O.Row], I);
        }
        EXPECT_EQ(Strangers, 0);
        int Wrong = 0;
        for (const auto& [Word, Owner] : Owners)
            if (Seen[Word] != 1 && ++Wrong <= 5)
                ADD_FAILURE() << "\"" << Word << "\" of row " << Owner.Row << " read " << Seen[Word]
                              << " times";
        for (int32_t R = 1; R <= kRows; ++R) {
            for (int32_t C = 1; C <= kColumns; ++C)
                EXPECT_EQ(Read[R][C], Source[R - 1][C - 1].Words) << "row " << R << " column " << C;
            if (R > 1) {
                EXPECT_LT(LastAt[R - 1], FirstAt[R]) << "row " << R << " read too early";
            }
        }
    }

    // The word boxes: each word inside its cell as the cell properties give
    // it, on the page that drew its row; left-aligned cells start at the
    // left padding and right-aligned ones end at the right padding.
    {
        SCOPED_TRACE("pdftotext -bbox");
        const auto Boxes = BboxWords(File);
        ASSERT_EQ(int(Boxes.size()), Pages);
        std::vector<std::vector<double>> MinX(kRows + 1, std::vector<double>(kColumns + 1, 1e9)),
            MaxX(kRows + 1, std::vector<double>(kColumns + 1, -1e9));
        std::vector<double> Lowest(kRows + 1, -1e9);
        int Wrong = 0;
        for (const auto& [Page, Words] : Boxes) {
            EXPECT_FALSE(Words.empty()) << "page " << Page;
            const TPageRun& Run = Runs[Page - 1];
            for (const TWordBox& W : Words) {
                const auto It = Owners.find(W.Text);
                if (It == Owners.end()) continue;  // reported above
                const TOwner& O = It->second;
                const TCellGeometry& G = Cells[O.Row][O.Column];
                const double Top = PageHeight - G.Top, Bottom = Top + G.Height;
                const bool OnPage = O.Row >= Run.First && O.Row <= Run.Last;
                const bool Inside =
                    W.X0 >= G.Left + kPadding - kEdge &&
                    W.X1 <= G.Left + G.Width - kPadding + kEdge && W.Y0 >= Top + kPadding - kEdge &&
                    W.Y1 <= Bottom - kPadding + kEdge && W.Y0 >= PageHeight - kTop - kEdge &&
                    W.Y1 <= PageHeight - (kTop - kHeight) + kEdge;
                if ((!OnPage || !Inside) && ++Wrong <= 5)
                    ADD_FAILURE() << "\"" << W.Text << "\" of row " << O.Row << " column "
                                  << O.Column << " at " << W.X0 << ", " << W.Y0 << " - " << W.X1
                                  << ", " << W.Y1 << " on page " << Page << "; the cell is at "
                                  << G.Left << ", " << Top << " - " << G.Left + G.Width << ", "
                                  << Bottom << " on page " << (OnPage ? Page : -1);
                MinX[O.Row][O.Column] = std::min(MinX[O.Row][O.Column], W.X0);
                MaxX[O.Row][O.Column] = std::max(MaxX[O.Row][O.Column], W.X1);
                Lowest[O.Row] = std::max(Lowest[O.Row], W.Y1 - Bottom);
            }
        }
        EXPECT_EQ(Wrong, 0) << "words outside their cells";
        for (int32_t R = 1; R <= kRows; ++R) {
            for (int32_t C = 1; C <= 2; ++C)
                EXPECT_NEAR(MinX[R][C], Cells[R][C].Left + kPadding, kEdge)
                    << "row " << R << " column " << C;
            EXPECT_NEAR(MaxX[R][3], Cells[R][3].Left + Cells[R][3].Width - kPadding, kEdge)
                << "row " << R;
        }
        // Each row is as high as its highest cell: in every row the lowest
        // word box ends the same small distance above the bottom padding
        // (the line's depth below pdftotext's box, which differs a little by
        // font and size).
        const auto [Least, Most] = std::minmax_element(Lowest.begin() + 1, Lowest.end());
        EXPECT_LT(*Most - *Least, 0.75)
            << "rows " << Least - Lowest.begin() << " and " << Most - Lowest.begin();
        EXPECT_GT(*Least, -kPadding - 3);
        EXPECT_LE(*Most, -kPadding + kEdge);
    }

    const double Seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    EXPECT_LT(Seconds, 20);
}

// ---------------------------------------------------------------------------
// Rows that do not fit

TEST(oracle, tables_row_taller_than_the_page) {
    VPL_REQUIRE_TOOL("pdftotext");
    vpltest::TempDir Dir;
    const auto File = Dir / "tables_tall_rows.pdf";
    TVelmoPDFImpl Lib;
    ASSERT_EQ(Lib.SetPageSize(u"A4"), 1);
    UseHelvetica(Lib);
    const double PageHeight = Lib.PageHeight();

    // Row 2 is fixed taller than the page; row 4's text is measured taller.
    const int32_t ID = Lib.CreateTable(5, 2);
    ASSERT_EQ(Lib.SetTableColumnWidth(ID, 1, 2, 200), 1);
    const std::u16string Cells[5] = {u"first", u"second", u"third", u"", u"fifth"};
    for (int32_t R = 1; R <= 5; ++R) ASSERT_EQ(Lib.SetTableCellContent(ID, R, 1, Cells[R - 1]), 1);
    std::u16string Tall = u"fourth";
    for (int I = 0; I < 90; ++I) Tall += u"<br>line" + Wide(std::to_string(I));
    ASSERT_EQ(Lib.SetTableCellContent(ID, 4, 2, Tall), 1);
    ASSERT_EQ(Lib.SetTableRowHeight(ID, 2, 2, PageHeight + 10), 1);

    struct TStep {
        int32_t FirstRow;
        bool Draws;
        int32_t LastDrawn;
    } Steps[] = {{1, true, 1}, {2, false, 1}, {3, true, 3}, {4, false, 3}, {5, true, 5}};
    for (const TStep& S : Steps) {
        SCOPED_TRACE("from row " + std::to_string(S.FirstRow));
        if (S.FirstRow > 1) {
            ASSERT_GT(Lib.NewPage(), 0);
        }
        const double Drawn =
            Lib.DrawTableRows(ID, 50, PageHeight - 20, PageHeight - 40, S.FirstRow, S.FirstRow);
        if (S.Draws) {
            EXPECT_GT(Drawn, 0);
        } else {
            EXPECT_EQ(Drawn, 0);
        }
        EXPECT_EQ(Lib.GetTableLastDrawnRow(ID), S.LastDrawn);
    }
    ASSERT_EQ(Lib.SaveToFile(File.u16string()), 1);
    // The pages of the rows that gave 0 hold no text.
    const auto Boxes = BboxWords(File);
    ASSERT_EQ(Boxes.size(), 5u);
    const char* const Expected[5] = {"first", "", "third", "", "fifth"};
    for (int P = 1; P <= 5; ++P) {
        std::string Text;
        for (const TWordBox& W : Boxes.at(P)) Text += W.Text;
        EXPECT_EQ(Text, Expected[P - 1]) << "page " << P;
    }
}

// ---------------------------------------------------------------------------
// Colours, borders and alignments in pixels

struct TRgb {
    int R, G, B;
};

TRgb FromUnit(double R, double G, double B) {
    return {int(std::lround(R * 255)), int(std::lround(G * 255)), int(std::lround(B * 255))};
}

// Reads a binary PPM as pdftoppm writes it.
bool ReadPpm(const std::filesystem::path& File, vpltest::TRgbRaster& Out) {
    std::ifstream In(File, std::ios::binary);
    std::string Magic;
    int W = 0, H = 0, Max = 0;
    if (!(In >> Magic >> W >> H >> Max) || Magic != "P6" || Max != 255 || W <= 0 || H <= 0)
        return false;
    In.get();
    Out = vpltest::TRgbRaster(W, H);
    In.read(reinterpret_cast<char*>(Out.rgb.data()), std::streamsize(Out.rgb.size()));
    return bool(In);
}

constexpr int kProbeDpi = 288;
constexpr int kColourTolerance = 2;

class TProbe {
public:
    TProbe(const vpltest::TRgbRaster& Raster, double PageHeight)
        : FRaster(Raster), FPageHeight(PageHeight) {}

    // The pixel under the point (points, y up).
    TRgb At(double X, double Y) const {
        const int PX = int(std::floor(X * kProbeDpi / 72)),
                  PY = int(std::floor((FPageHeight - Y) * kProbeDpi / 72));
        if (PX < 0 || PY < 0 || PX >= FRaster.width || PY >= FRaster.height) return {-1, -1, -1};
        const uint8_t* P = FRaster.Pixel(PX, PY);
        return {P[0], P[1], P[2]};
    }
    static int Distance(TRgb A, TRgb B) {
        return std::max({std::abs(A.R - B.R), std::abs(A.G - B.G), std::abs(A.B - B.B)});
    }
    // The pixel nearest in colour to Want among those within Reach pixels of
    // the point along the axis given (a hairline lands on one pixel row or
    // column, which rounding may put next to the computed one).
    TRgb NearestAlong(double X, double Y, bool Horizontal, int Reach, TRgb Want) const {
        TRgb Best = At(X, Y);
        for (int D = -Reach; D <= Reach; ++D) {
            const double Step = D * 72.0 / kProbeDpi;
            const TRgb C = Horizontal ? At(X + Step, Y) : At(X, Y + Step);
            if (Distance(C, Want) < Distance(Best, Want)) Best = C;
        }
        return Best;
    }

private:
    const vpltest::TRgbRaster& FRaster;
    double FPageHeight;
};

std::string Describe(TRgb C) {
    return "(" + std::to_string(C.R) + ", " + std::to_string(C.G) + ", " + std::to_string(C.B) +
           ")";
}

// A colour as the table takes it: RGB or CMYK.
struct TFill {
    bool CMYK;
    double V[4];
};

TEST(oracle, tables_colours_and_borders) {
    for (const char* Tool : {"pdftoppm", "pdftotext"}) VPL_REQUIRE_TOOL(Tool);
    vpltest::TempDir Dir;
    const auto File = Dir / "tables_colours.pdf";
    TVelmoPDFImpl Lib;
    ASSERT_EQ(Lib.SetPageSize(u"A4"), 1);
    UseHelvetica(Lib);
    const double PageHeight = Lib.PageHeight();

    // A bordered table: 4 x 4 cells of 100 x 50 points with three merged
    // areas, backgrounds in RGB and CMYK, cell borders of four colours and
    // outer borders of four more.
    constexpr double L1 = 80, T1 = 780, CW = 100, RH = 50, Pad = 10;
    const int32_t Bordered = Lib.CreateTable(4, 4);
    ASSERT_NE(Bordered, 0);
    ASSERT_EQ(Lib.SetTableColumnWidth(Bordered, 1, 4, CW), 1);
    ASSERT_EQ(Lib.SetTableRowHeight(Bordered, 1, 4, RH), 1);
    ASSERT_EQ(Lib.MergeTableCells(Bordered, 1, 1, 1, 2), 1);
    ASSERT_EQ(Lib.MergeTableCells(Bordered, 2, 4, 4, 4), 1);
    ASSERT_EQ(Lib.MergeTableCells(Bordered, 3, 1, 4, 2), 1);
    ASSERT_EQ(Lib.SetTableCellPadding(Bordered, 1, 1, 4, 4, 0, Pad), 1);
    ASSERT_EQ(Lib.SetTableCellBorderWidth(Bordered, 1, 1, 4, 4, 0, 5), 1);
    const TFill BorderColours[4] = {{false, {0.85, 0.1, 0.1}},
                                    {false, {0.1, 0.6, 0.2}},
                                    {false, {0.1, 0.2, 0.85}},
                                    {false, {0.95, 0.55, 0.05}}};
    for (int32_t B = 1; B <= 4; ++B) {
        const double* V = BorderColours[B - 1].V;
        ASSERT_EQ(Lib.SetTableCellBorderColor(Bordered, 1, 1, 4, 4, B, V[0], V[1], V[2]), 1);
    }
    // One cell with four different widths, so that no side takes another's.
    const double OddWidths[4] = {3, 6, 9, 12};
    for (int32_t B = 1; B <= 4; ++B)
        ASSERT_EQ(Lib.SetTableCellBorderWidth(Bordered, 2, 3, 2, 3, B, OddWidths[B - 1]), 1);
    const TFill TableBorderColours[4] = {{false, {0.5, 0, 0.5}},
                                         {true, {0.9, 0.1, 0, 0.2}},
                                         {false, {0, 0.5, 0.5}},
                                         {false, {0.3, 0.3, 0.3}}};
    constexpr double OuterWidth = 8;
    ASSERT_EQ(Lib.SetTableBorderWidth(Bordered, 0, OuterWidth), 1);
    for (int32_t B = 1; B <= 4; ++B) {
        const TFill& F = TableBorderColours[B - 1];
        ASSERT_EQ(F.CMYK ? Lib.SetTableBorderColorCMYK(Bordered, B, F.V[0], F.V[1], F.V[2], F.V[3])
                         : Lib.SetTableBorderColor(Bordered, B, F.V[0], F.V[1], F.V[2]),
                  1);
    }

    // The cells drawn (upper-left cells of merged areas), with their
    // backgrounds and alignments: every alignment once.
    struct TCell {
        int32_t Row, Column, RowSpan, ColumnSpan;
        bool HasBackground;
        TFill Background;
        int32_t Alignment;
    };
    const TCell Drawn[] = {
        {1, 1, 1, 2, true, {false, {0.95, 0.85, 0.2}}, 0},
        {1, 3, 1, 1, true, {true, {0.6, 0, 0.2, 0}}, 1},
        {1, 4, 1, 1, true, {false, {0.2, 0.6, 0.8}}, 2},
        {2, 1, 1, 1, true, {true, {0, 0.5, 0.4, 0.1}}, 3},
        {2, 2, 1, 1, true, {false, {0.6, 0.9, 0.6}}, 4},
        {2, 3, 1, 1, false, {}, 5},
        {2, 4, 3, 1, true, {true, {0.3, 0.3, 0, 0.1}}, 6},
        {3, 1, 2, 2, true, {false, {0.85, 0.75, 0.95}}, 7},
        {3, 3, 1, 1, true, {true, {0, 0, 0.6, 0.2}}, 8},
        {4, 3, 1, 1, true, {false, {1, 0.8, 0.8}}, 4},
    };
    for (const TCell& C : Drawn) {
        ASSERT_EQ(
            Lib.SetTableCellAlignment(Bordered, C.Row, C.Column, C.Row, C.Column, C.Alignment), 1);
        ASSERT_EQ(Lib.SetTableCellContent(
                      Bordered, C.Row, C.Column,
                      u"<b>Ag" + Wide(std::to_string(C.Row * 10 + C.Column)) + u"</b>"),
                  1);
        if (!C.HasBackground) continue;
        const double* V = C.Background.V;
        ASSERT_EQ(C.Background.CMYK
                      ? Lib.SetTableCellBackgroundColorCMYK(Bordered, C.Row, C.Column, C.Row,
                                                            C.Column, V[0], V[1], V[2], V[3])
                      : Lib.SetTableCellBackgroundColor(Bordered, C.Row, C.Column, C.Row, C.Column,
                                                        V[0], V[1], V[2]),
                  1);
    }
    ASSERT_NEAR(Lib.DrawTableRows(Bordered, L1, T1, 300, 1, 0), 4 * RH, 1e-9);
    ASSERT_EQ(Lib.GetTableLastDrawnRow(Bordered), 4);

    // A table of thin borders: 3 x 3 cells of 90 x 40 points, the upper left
    // four merged, one background.
    constexpr double L2 = 80, T2 = 520, CW2 = 90, RH2 = 40;
    const TRgb Thin = FromUnit(0.9, 0.1, 0.5);
    const int32_t Hairlined = Lib.CreateTable(3, 3);
    ASSERT_NE(Hairlined, 0);
    ASSERT_EQ(Lib.SetTableColumnWidth(Hairlined, 1, 3, CW2), 1);
    ASSERT_EQ(Lib.SetTableRowHeight(Hairlined, 1, 3, RH2), 1);
    ASSERT_EQ(Lib.MergeTableCells(Hairlined, 1, 1, 2, 2), 1);
    ASSERT_EQ(Lib.SetTableThinBorders(Hairlined, 1, 0.9, 0.1, 0.5), 1);
    ASSERT_EQ(Lib.SetTableCellBackgroundColor(Hairlined, 3, 3, 3, 3, 0.7, 0.9, 1), 1);
    ASSERT_NEAR(Lib.DrawTableRows(Hairlined, L2, T2, 200, 1, 0), 3 * RH2, 1e-9);

    // Plain rectangles of every CMYK fill the tables use, drawn with the
    // painter for reference: the renderer's CMYK conversion is the same for
    // both.
    std::vector<TFill> CMYKFills;
    for (const TCell& C : Drawn)
        if (C.HasBackground && C.Background.CMYK) CMYKFills.push_back(C.Background);
    for (const TFill& F : TableBorderColours)
        if (F.CMYK) CMYKFills.push_back(F);
    constexpr double RefTop = 340, RefWidth = 60, RefHeight = 40;
    auto RefLeft = [](size_t I) { return 80 + 80 * double(I); };
    TPDFPainter& Painter = PainterOf(Lib);
    for (size_t I = 0; I < CMYKFills.size(); ++I) {
        const double* V = CMYKFills[I].V;
        Painter.SetFillColor(V[0], V[1], V[2], V[3]);
        Painter.Rectangle(RefLeft(I), RefTop, RefWidth, RefHeight, true, false);
    }
    ASSERT_EQ(Lib.SaveToFile(File.u16string()), 1);

    // Our layout as the cell properties report it.
    struct TBox {
        double L, T, W, H;
    };
    auto CellBox = [&](int32_t Table, int32_t R, int32_t C) {
        return TBox{Lib.GetTableCellDblProperty(Table, R, C, 101),
                    Lib.GetTableCellDblProperty(Table, R, C, 102),
                    Lib.GetTableCellDblProperty(Table, R, C, 103),
                    Lib.GetTableCellDblProperty(Table, R, C, 104)};
    };
    for (const TCell& C : Drawn) {
        const TBox B = CellBox(Bordered, C.Row, C.Column);
        EXPECT_EQ(B.L, L1 + CW * (C.Column - 1));
        EXPECT_EQ(B.T, T1 - RH * (C.Row - 1));
        EXPECT_EQ(B.W, CW * C.ColumnSpan);
        EXPECT_EQ(B.H, RH * C.RowSpan);
    }
    EXPECT_EQ(CellBox(Bordered, 4, 2).W, 0) << "a merged-away cell";

    // The text of each alignment where its alignment puts it: horizontally
    // against the paddings or centred between them; vertically, the word
    // box's offset from the top padding is the same for the top-aligned
    // cells, the same less the free height for the bottom-aligned ones (the
    // same text, so the same height m), and half the free height for the
    // middle ones.
    const auto Boxes = BboxWords(File);
    ASSERT_EQ(Boxes.size(), 1u);
    const std::vector<TWordBox>& Words = Boxes.begin()->second;
    struct TPlaced {
        const TCell* Cell;
        double Offset, Free;  // word top below the top padding; the cell's inner height
    };
    std::vector<TPlaced> Placed;
    for (const TCell& C : Drawn) {
        const std::string Text = "Ag" + std::to_string(C.Row * 10 + C.Column);
        SCOPED_TRACE(Text + " aligned " + std::to_string(C.Alignment));
        const auto W = std::find_if(Words.begin(), Words.end(),
                                    [&](const TWordBox& B) { return B.Text == Text; });
        ASSERT_NE(W, Words.end());
        const TBox B = CellBox(Bordered, C.Row, C.Column);
        const double Left = B.L + Pad, Right = B.L + B.W - Pad;
        switch (C.Alignment % 3) {
            case 0:
                EXPECT_NEAR(W->X0, Left, kEdge);
                break;
            case 1:
                EXPECT_NEAR((W->X0 + W->X1) / 2, (Left + Right) / 2, kEdge);
                break;
            default:
                EXPECT_NEAR(W->X1, Right, kEdge);
                break;
        }
        Placed.push_back({&C, W->Y0 - (PageHeight - B.T + Pad), B.H - 2 * Pad});
    }
    double TopOffset = 0, TextHeight = 0;
    for (const TPlaced& P : Placed) {
        if (P.Cell->Alignment / 3 == 0) TopOffset = P.Offset;
        if (P.Cell->Alignment / 3 == 2) TextHeight = P.Free - (P.Offset - TopOffset);
    }
    EXPECT_GT(TextHeight, 8);
    EXPECT_LT(TextHeight, 16);
    for (const TPlaced& P : Placed) {
        const double Want = P.Cell->Alignment / 3 == 0   ? 0
                            : P.Cell->Alignment / 3 == 1 ? (P.Free - TextHeight) / 2
                                                         : P.Free - TextHeight;
        EXPECT_NEAR(P.Offset - TopOffset, Want, 0.1)
            << "cell (" << P.Cell->Row << ", " << P.Cell->Column << ") aligned "
            << P.Cell->Alignment;
    }

    // The page at 288 DPI.
    vpltest::TRgbRaster Raster;
    {
        const auto Prefix = Dir / "probe";
        const auto R =
            vpltest::RunCommand({"pdftoppm", "-r", std::to_string(kProbeDpi), "-f", "1", "-l", "1",
                                 "-singlefile", File.string(), Prefix.string()});
        ASSERT_EQ(R.exitCode, 0) << R.err;
        ASSERT_TRUE(ReadPpm(Dir / "probe.ppm", Raster));
    }
    const TProbe Probe(Raster, PageHeight);
    auto Expect = [&](const std::string& What, double X, double Y, TRgb Want) {
        const TRgb Got = Probe.At(X, Y);
        EXPECT_LE(TProbe::Distance(Got, Want), kColourTolerance)
            << What << " at " << X << ", " << Y << ": " << Describe(Got) << " for "
            << Describe(Want);
    };
    auto Reference = [&](const TFill& F) {
        for (size_t I = 0; I < CMYKFills.size(); ++I)
            if (std::equal(F.V, F.V + 4, CMYKFills[I].V))
                return Probe.At(RefLeft(I) + RefWidth / 2, RefTop - RefHeight / 2);
        ADD_FAILURE() << "no reference rectangle";
        return TRgb{-1, -1, -1};
    };
    auto Colour = [&](const TFill& F) {
        return F.CMYK ? Reference(F) : FromUnit(F.V[0], F.V[1], F.V[2]);
    };
    const TRgb White{255, 255, 255};
    // Clear of every word's box by Margin points.
    auto ClearOfText = [&](double X, double Y, double Margin) {
        const double YT = PageHeight - Y;
        for (const TWordBox& W : Words)
            if (X > W.X0 - Margin && X < W.X1 + Margin && YT > W.Y0 - Margin && YT < W.Y1 + Margin)
                return false;
        return true;
    };

    for (const TCell& C : Drawn) {
        const std::string Name =
            "cell (" + std::to_string(C.Row) + ", " + std::to_string(C.Column) + ")";
        const TBox B = CellBox(Bordered, C.Row, C.Column);
        double Wd[4];
        for (int32_t I = 0; I < 4; ++I)
            Wd[I] = Lib.GetTableCellDblProperty(Bordered, C.Row, C.Column, 134 + I);
        // The middle of each border band, away from the mitred corners.
        Expect(Name + " left border", B.L + Wd[0] / 2, B.T - B.H / 2, Colour(BorderColours[0]));
        Expect(Name + " top border", B.L + B.W / 2, B.T - Wd[1] / 2, Colour(BorderColours[1]));
        Expect(Name + " right border", B.L + B.W - Wd[2] / 2, B.T - B.H / 2,
               Colour(BorderColours[2]));
        Expect(Name + " bottom border", B.L + B.W / 2, B.T - B.H + Wd[3] / 2,
               Colour(BorderColours[3]));
        // The background 2 points inside the borders, at the corners the
        // text leaves free.
        const TRgb Fill = C.HasBackground ? Colour(C.Background) : White;
        int Probed = 0;
        for (const double X : {B.L + Wd[0] + 2, B.L + B.W - Wd[2] - 2})
            for (const double Y : {B.T - Wd[1] - 2, B.T - B.H + Wd[3] + 2})
                if (ClearOfText(X, Y, 2)) {
                    Expect(Name + " background", X, Y, Fill);
                    ++Probed;
                }
        EXPECT_GE(Probed, 2) << Name;
    }
    // The outer borders, outside the table, and the white beyond them.
    const double R1 = L1 + 4 * CW, B1 = T1 - 4 * RH, Half = OuterWidth / 2;
    Expect("outer left border", L1 - Half, (T1 + B1) / 2, Colour(TableBorderColours[0]));
    Expect("outer top border", (L1 + R1) / 2, T1 + Half, Colour(TableBorderColours[1]));
    Expect("outer right border", R1 + Half, (T1 + B1) / 2, Colour(TableBorderColours[2]));
    Expect("outer bottom border", (L1 + R1) / 2, B1 - Half, Colour(TableBorderColours[3]));
    for (const auto& [X, Y] : {std::pair{L1 - 20, (T1 + B1) / 2}, std::pair{(L1 + R1) / 2, T1 + 20},
                               std::pair{R1 + 20, (T1 + B1) / 2}, std::pair{(L1 + R1) / 2, B1 - 20},
                               std::pair{L1 - OuterWidth - 2, T1 + OuterWidth + 2}})
        Expect("outside the bordered table", X, Y, White);

    // Thin borders: each cell's left and top hairline, the table's right and
    // bottom ones, none inside the merged area.
    const double R2 = L2 + 3 * CW2, B2 = T2 - 3 * RH2;
    auto ExpectLine = [&](const std::string& What, double X, double Y, bool Vertical) {
        const TRgb Got = Probe.NearestAlong(X, Y, Vertical, 2, Thin);
        EXPECT_LE(TProbe::Distance(Got, Thin), kColourTolerance)
            << What << " at " << X << ", " << Y << ": " << Describe(Got);
    };
    struct THairCell {
        int32_t Row, Column, RowSpan, ColumnSpan;
    } HairCells[] = {{1, 1, 2, 2}, {1, 3, 1, 1}, {2, 3, 1, 1},
                     {3, 1, 1, 1}, {3, 2, 1, 1}, {3, 3, 1, 1}};
    for (const THairCell& C : HairCells) {
        const std::string Name =
            "thin cell (" + std::to_string(C.Row) + ", " + std::to_string(C.Column) + ")";
        const TBox B = CellBox(Hairlined, C.Row, C.Column);
        EXPECT_EQ(B.W, CW2 * C.ColumnSpan) << Name;
        EXPECT_EQ(B.H, RH2 * C.RowSpan) << Name;
        ExpectLine(Name + " left line", B.L, B.T - B.H / 2, true);
        ExpectLine(Name + " top line", B.L + B.W / 2, B.T, false);
    }
    ExpectLine("thin table right line", R2, (T2 + B2) / 2, true);
    ExpectLine("thin table bottom line", (L2 + R2) / 2, B2, false);
    Expect("thin background", R2 - CW2 / 2, B2 + RH2 / 2, FromUnit(0.7, 0.9, 1));
    for (const auto& [X, Y] : {std::pair{L2 + CW2, T2 - RH2 / 2}, std::pair{L2 + CW2 / 2, T2 - RH2},
                               std::pair{L2 + CW2, T2 - RH2}})
        Expect("inside the merged area", X, Y, White);
    for (const auto& [X, Y] : {std::pair{L2 - 5, (T2 + B2) / 2}, std::pair{R2 + 5, (T2 + B2) / 2},
                               std::pair{(L2 + R2) / 2, T2 + 5}, std::pair{(L2 + R2) / 2, B2 - 5}})
        Expect("outside the thin table", X, Y, White);

    // The page agrees with a peer's render.
    vpltest::TRenderCache Cache;
    vpltest::ExpectPageAgreesWithPeers(Cache, File, 72, "tables_colours");
}

}  // namespace
}  // namespace tablesoracle
}  // namespace velmo
