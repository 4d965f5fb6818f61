// Tables of HTML cells: markup of a cell, setters and their checks, cell
// properties, measured and fixed rows, merged areas, borders, inserting,
// and drawing a range of rows page by page.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "content/Image.h"
#include "content/Table.h"
#include "core/Unicode.h"
#include "document/Document.h"
#include "document/PageTree.h"
#include "tests/content/TextFonts.h"
#include "tests/support/EngineServices.h"

namespace velmo {
namespace {

using TTableFixture = THtmlBoxPainter;

TEST(TableLayout, CellMarkup) {
    struct TCase {
        TPDFTableCellAlignment Alignment;
        double Size;
        TPDFTableColor Color;
        const char16_t* Markup;
    };
    const TCase Cases[] = {
        {caTopLeft, 0, {}, u"x"},
        {caMiddleCenter, 0, {}, u"<p align=center>x"},
        {caBottomRight, 0, {}, u"<p align=right>x"},
        {caTopLeft, 12, {}, u"<font size=12pt>x"},
        {caTopLeft, 10.5, {}, u"<font size=10.5pt>x"},
        {caTopLeft, 8.256, {}, u"<font size=8.26pt>x"},
        {caTopLeft, -3, {}, u"x"},
        // 0.5 x 255 = 127.5 rounds to the even 128.
        {caTopLeft, 0, TPDFTableColor::RGB(1, 0.5, 0), u"<font color=#FF8000>x"},
        {caTopCenter, 9, TPDFTableColor::CMYK(0, 0.1, 1, 0.2),
         u"<p align=center><font size=9pt color=001AFF33>x"},
    };
    for (const TCase& C : Cases) {
        TPDFTableCell Cell = TPDFTableCell::New();
        Cell.Alignment = C.Alignment;
        Cell.TextSize = C.Size;
        Cell.TextColor = C.Color;
        Cell.HTMLText = u"x";
        EXPECT_EQ(WideToUTF8(TPDFTable::CellMarkup(Cell)), WideToUTF8(C.Markup));
    }
}

TEST(TableLayout, SettersCheckTheirArguments) {
    TPDFTable T(3, 2);
    struct TCase {
        const char* What;
        bool Result;
    };
    const TCase Cases[] = {
        {"range rows reversed", T.SetTextSize(2, 1, 1, 1, 9)},
        {"row 0", T.SetTextSize(0, 1, 1, 1, 9)},
        {"column past the end", T.SetTextSize(1, 1, 1, 3, 9)},
        {"text colour 1.5", T.SetTextColor(1, 1, 1, 1, 1.5, 0, 0)},
        {"text colour negative", T.SetTextColorCMYK(1, 1, 1, 1, 0, -0.1, 0, 0)},
        {"alignment 9", T.SetCellAlignment(1, 1, 1, 1, 9)},
        {"alignment -1", T.SetCellAlignment(1, 1, 1, 1, -1)},
        {"border index 5", T.SetBorderWidth(1, 1, 1, 1, 5, 3)},
        {"table border index -1", T.SetTableBorderWidth(-1, 3)},
        {"content of a missing cell", T.SetCellContent(4, 1, u"x")},
        {"widths reversed", T.SetColumnWidth(2, 1, 10)},
        {"heights past the end", T.SetRowHeight(1, 4, 10)},
        {"merge past the end", T.MergeCells(1, 1, 4, 1)},
    };
    for (const TCase& C : Cases) EXPECT_FALSE(C.Result) << C.What;
    for (int32_t Tag : {105, 110, 137}) EXPECT_EQ(T.GetCellDblProperty(1, 1, Tag), Tag == 137);
    EXPECT_EQ(T.GetCellIntProperty(1, 1, 201), caTopLeft);
    EXPECT_EQ(T.GetCellIntProperty(1, 1, 205), 0);

    // Background colours are stored unchecked; an RGB one has no fourth part.
    EXPECT_TRUE(T.SetBackgroundColor(1, 1, 3, 2, 1.5, 0.25, 0.5));
    EXPECT_EQ(T.GetCellDblProperty(3, 2, 106), 1.5);
    EXPECT_EQ(T.GetCellDblProperty(3, 2, 108), 0.5);
    EXPECT_EQ(T.GetCellDblProperty(3, 2, 109), 0);
    EXPECT_EQ(T.GetCellIntProperty(3, 2, 204), 3);
    EXPECT_TRUE(T.SetTextColorCMYK(2, 2, 2, 2, 0.1, 0.2, 0.3, 0.4));
    EXPECT_EQ(T.GetCellDblProperty(2, 2, 113), 0.4);
    EXPECT_EQ(T.GetCellIntProperty(2, 2, 205), 4);

    // Border index 0 sets all four borders of every cell of the range.
    EXPECT_TRUE(T.SetBorderWidth(1, 1, 2, 2, 0, 3));
    EXPECT_TRUE(T.SetBorderColorCMYK(1, 1, 1, 1, 3, 0.1, 0.2, 0.3, 0.4));
    EXPECT_TRUE(T.SetBorderPadding(2, 2, 2, 2, 4, 7));
    for (int32_t Tag = 134; Tag <= 137; ++Tag) {
        EXPECT_EQ(T.GetCellDblProperty(2, 1, Tag), 3) << Tag;
        EXPECT_EQ(T.GetCellDblProperty(3, 1, Tag), 1) << Tag;
    }
    EXPECT_EQ(T.GetCellDblProperty(1, 1, 116), 0.1);  // component 1 of border 3
    EXPECT_EQ(T.GetCellDblProperty(1, 1, 128), 0.4);  // component 4 of border 3
    EXPECT_EQ(T.GetCellDblProperty(1, 1, 126), 0);    // border 1 is RGB
    EXPECT_EQ(T.GetCellDblProperty(1, 1, 114), 0.5);
    EXPECT_EQ(T.GetCellDblProperty(1, 1, 115 + 8), 0.5);
    EXPECT_EQ(T.GetCellIntProperty(1, 1, 208), 4);
    EXPECT_EQ(T.GetCellIntProperty(1, 1, 209), 3);
    EXPECT_EQ(T.GetCellDblProperty(2, 2, 133), 7);
    EXPECT_EQ(T.GetCellDblProperty(2, 2, 130), 2);

    EXPECT_TRUE(T.SetCellContent(3, 2, u"<b>hi</b>"));
    EXPECT_EQ(T.GetCellStrProperty(3, 2, 301), u"<b>hi</b>");
    EXPECT_EQ(T.GetCellStrProperty(3, 2, 300), u"");
    // Missing cells and unlisted tags read as nothing.
    EXPECT_EQ(T.GetCellDblProperty(4, 1, 106), 0);
    EXPECT_EQ(T.GetCellDblProperty(1, 0, 134), 0);
    EXPECT_EQ(T.GetCellIntProperty(1, 3, 202), 0);
    EXPECT_EQ(T.GetCellDblProperty(1, 1, 138), 0);
    EXPECT_EQ(T.GetCellIntProperty(1, 1, 210), 0);

    // An empty table refuses every range.
    TPDFTable E(0, 4);
    EXPECT_EQ(E.GetRowCount(), 0);
    EXPECT_EQ(E.GetColumnCount(), 0);
    EXPECT_FALSE(E.SetBackgroundColor(1, 1, 1, 1, 0, 0, 0));
    EXPECT_FALSE(E.MergeCells(1, 1, 1, 1));
}

// One cell of 100 with paddings 2 and one line of text: the row is the text
// height plus both paddings, and the page gets background, text and the
// four borders of the cell, then the table's outer borders.
TEST(TableLayout, OneCellDrawn) {
    TTableFixture F;
    TPDFTable T(1, 1);
    T.SetColumnWidth(1, 1, 100);
    T.SetCellContent(1, 1, u"ab");
    T.SetBackgroundColor(1, 1, 1, 1, 1, 0, 0);
    EXPECT_DOUBLE_EQ(T.DrawTableRows(10, 700, 500, 1, 0, F.Q.P), 14);
    EXPECT_EQ(T.GetLastDrawnRow(), 1);
    const std::string Quad = "h\nf\n";
    EXPECT_EQ(F.Take(),
              "1 0 0 rg\n10.5 686.5 99 13 re\nf\n"
              "/F1 10 Tf\n0 0 0 rg\n100 Tz\n0 Ts\n0 Tc 0 Tw\nBT\n1 0 0 1 12 688 Tm\n(ab)Tj\nET\n"
              "0.5 0.5 0.5 rg\n10 700 m\n10 686 l\n11 687 l\n11 699 l\n" +
                  Quad + "0.5 0.5 0.5 rg\n10 700 m\n110 700 l\n109 699 l\n11 699 l\n" + Quad +
                  "0.8 0.8 0.8 rg\n110 700 m\n110 686 l\n109 687 l\n109 699 l\n" + Quad +
                  "0.8 0.8 0.8 rg\n10 686 m\n110 686 l\n109 687 l\n11 687 l\n" + Quad +
                  "0.8 0.8 0.8 rg\n10 700 m\n10 686 l\n9 685 l\n9 701 l\n" + Quad +
                  "0.8 0.8 0.8 rg\n10 700 m\n110 700 l\n111 701 l\n9 701 l\n" + Quad +
                  "0.5 0.5 0.5 rg\n110 700 m\n110 686 l\n111 685 l\n111 701 l\n" + Quad +
                  "0.5 0.5 0.5 rg\n10 686 m\n110 686 l\n111 685 l\n9 685 l\n" + Quad);
    EXPECT_EQ(T.GetCellDblProperty(1, 1, 101), 10);
    EXPECT_EQ(T.GetCellDblProperty(1, 1, 102), 700);
    EXPECT_EQ(T.GetCellDblProperty(1, 1, 103), 100);
    EXPECT_EQ(T.GetCellDblProperty(1, 1, 104), 14);
}

// Rows measure the text height with descent plus both paddings; a fixed
// row keeps its height; a new table (no widths) measures every row 0.
TEST(TableLayout, MeasuredRows) {
    TTableFixture F;
    TBoxFont D("FD");
    D.FBound = {0, 800, 1000, -200};
    F.Q.P.SetHTMLNormalFont(&D);
    TPDFTable T(3, 2);
    T.SetColumnWidth(1, 2, 100);
    T.SetCellContent(1, 1, u"ab");
    T.SetCellContent(1, 2, u"<font size=20pt>cd</font>");
    T.SetCellContent(2, 2, u"aa bb cc dd ee ff gg hh ii jj kk");  // 55 wide: two lines
    T.SetRowHeight(3, 3, 33);
    T.SetCellContent(3, 1, u"ignored for the height");
    T.DrawTableRows(0, 800, 800, 1, 0, F.Q.P);
    const std::vector<double>& H = T.MeasuredRowHeights();
    ASSERT_EQ(H.size(), 3u);
    EXPECT_DOUBLE_EQ(H[0],
                     F.Q.P.GetHTMLTextHeightWithDescent(96, u"<font size=20pt>cd</font>") + 4);
    EXPECT_DOUBLE_EQ(H[1],
                     F.Q.P.GetHTMLTextHeightWithDescent(96, T.GetCellStrProperty(2, 2, 301)) + 4);
    EXPECT_EQ(H[2], 33);
    EXPECT_EQ(T.GetCellDblProperty(3, 1, 104), 33);

    TPDFTable New(4, 3);
    EXPECT_EQ(New.DrawTableRows(0, 800, 800, 1, 0, F.Q.P), 0);
    EXPECT_EQ(New.MeasuredRowHeights(), std::vector<double>(4, 0.0));
}

// Rows that do not fit are left for the next call; rows of no height count
// as drawn, so paginating from the last row drawn comes to the end.
TEST(TableLayout, Pagination) {
    TTableFixture F;
    TPDFTable T(7, 1);
    T.SetColumnWidth(1, 1, 100);
    for (int32_t R = 1; R <= 5; ++R) T.SetCellContent(R, 1, u"row");  // 14 each; 6, 7 empty
    T.SetCellContent(4, 1, u"");
    // Without text or paddings a row measures 0.
    T.SetBorderPadding(4, 1, 4, 1, 0, 0);
    T.SetBorderPadding(6, 1, 7, 1, 0, 0);
    T.SetRowHeight(5, 5, 20);
    EXPECT_DOUBLE_EQ(T.DrawTableRows(0, 700, 30, 1, 0, F.Q.P), 28);
    EXPECT_EQ(T.GetLastDrawnRow(), 2);
    EXPECT_EQ(T.GetCellDblProperty(2, 1, 102), 686);
    F.Take();
    // Row 3 (14), row 4 passed over (0), row 5 (20) does not fit in 30.
    EXPECT_DOUBLE_EQ(T.DrawTableRows(0, 700, 30, 3, 0, F.Q.P), 14);
    EXPECT_EQ(T.GetLastDrawnRow(), 4);
    EXPECT_EQ(T.GetCellDblProperty(3, 1, 102), 700);
    // Row 5 then the trailing empty rows 6 and 7.
    EXPECT_DOUBLE_EQ(T.DrawTableRows(0, 700, 30, 5, 0, F.Q.P), 20);
    EXPECT_EQ(T.GetLastDrawnRow(), 7);

    // The caller's loop ends.
    int32_t Calls = 0;
    for (int32_t Next = 1; Next <= T.GetRowCount() && Calls < 20; ++Calls) {
        T.DrawTableRows(0, 700, 30, Next, 0, F.Q.P);
        Next = T.GetLastDrawnRow() + 1;
    }
    EXPECT_EQ(Calls, 3);

    // A first row that does not fit gives 0 and keeps the last row drawn;
    // only the outer borders are drawn, around a height of 0.
    F.Take();
    EXPECT_EQ(T.DrawTableRows(0, 700, 19, 5, 0, F.Q.P), 0);
    EXPECT_EQ(T.GetLastDrawnRow(), 7);
    const std::string Out = F.Take();
    EXPECT_EQ(Occurrences(Out, "h\nf\n"), 4u);
    EXPECT_EQ(Occurrences(Out, "BT"), 0u);
    EXPECT_NE(Out.find("0 700 m\n0 700 l\n-1 699 l\n-1 701 l\n"), std::string::npos) << Out;

    // Rows outside the table draw nothing at all.
    for (auto [First, Last] : {std::pair{0, 0}, {8, 0}, {3, 2}, {1, 8}})
        EXPECT_EQ(T.DrawTableRows(0, 700, 300, First, Last, F.Q.P), 0);
    EXPECT_EQ(F.Take(), "");
    EXPECT_EQ(T.DrawTableRows(0, 700, 300, 1, 0, nullptr), 0);
}

TEST(TableLayout, MergedAreas) {
    TTableFixture F;
    TPDFTable T(3, 3);
    T.SetColumnWidth(1, 3, 50);
    T.SetCellContent(1, 1, u"aa bb cc dd ee ff gg hh");  // 8 lines in 46
    T.SetCellContent(3, 1, u"x");
    EXPECT_TRUE(T.MergeCells(1, 1, 2, 2));
    EXPECT_EQ(T.GetCellIntProperty(1, 1, 202), 2);
    EXPECT_EQ(T.GetCellIntProperty(1, 1, 203), 2);
    T.DrawTableRows(0, 700, 700, 1, 0, F.Q.P);
    // The two automatic rows share what the merged text lacks.
    const double Need = F.Q.P.GetHTMLTextHeightWithDescent(96, T.GetCellStrProperty(1, 1, 301)) + 4;
    EXPECT_EQ(Need, 24);
    const std::vector<double>& H = T.MeasuredRowHeights();
    EXPECT_DOUBLE_EQ(H[0], 12);
    EXPECT_DOUBLE_EQ(H[1], 12);
    EXPECT_DOUBLE_EQ(H[2], 14);
    EXPECT_EQ(T.GetCellDblProperty(1, 1, 103), 100);
    EXPECT_EQ(T.GetCellDblProperty(1, 1, 104), 24);
    for (auto [R, C] : {std::pair{1, 2}, {2, 1}, {2, 2}}) {
        EXPECT_EQ(T.GetCellDblProperty(R, C, 103), 0);
        EXPECT_EQ(T.GetCellDblProperty(R, C, 101), 0);
    }
    EXPECT_EQ(T.GetCellDblProperty(2, 3, 103), 50);

    // Thin borders: each drawn cell its left and top hairline, the table its
    // right and bottom ones.
    F.Take();
    TPDFTable Thin(2, 2);
    Thin.SetColumnWidth(1, 2, 50);
    Thin.SetRowHeight(1, 2, 10);
    Thin.MergeCells(1, 1, 2, 2);
    Thin.SetThinBordersCMYK(true, 0, 0, 0, 1);
    EXPECT_EQ(Thin.DrawTableRows(0, 700, 700, 1, 0, F.Q.P), 20);
    const std::string Out = F.Take();
    EXPECT_EQ(Occurrences(Out, "\nS\n"), 4u) << Out;
    EXPECT_EQ(Occurrences(Out, "\nf\n"), 0u) << Out;
    EXPECT_NE(Out.find("0 0 0 1 K"), std::string::npos) << Out;
    EXPECT_NE(Out.find("0 700 m\n0 680 l\n"), std::string::npos) << Out;
    EXPECT_NE(Out.find("100 700 m\n100 680 l\n"), std::string::npos) << Out;
}

// Middle and bottom cells are placed by the text's measured height.
TEST(TableLayout, VerticalAlignment) {
    struct TCase {
        int32_t Alignment;
        const char* Tm;
    };
    const TCase Cases[] = {
        {caTopLeft, "1 0 0 1 2 688 Tm"},
        {caMiddleCenter, "1 0 0 1 45 673 Tm"},
        {caBottomRight, "1 0 0 1 88 658 Tm"},
    };
    for (const TCase& C : Cases) {
        TTableFixture F;
        TPDFTable T(1, 2);
        T.SetColumnWidth(1, 2, 100);
        T.SetCellContent(1, 1, u"ab");
        T.SetCellContent(1, 2, u"1<br>2<br>3<br>4");  // 40 high
        EXPECT_TRUE(T.SetCellAlignment(1, 1, 1, 1, C.Alignment));
        EXPECT_EQ(T.DrawTableRows(0, 700, 700, 1, 0, F.Q.P), 44);
        const std::string Out = F.Take();
        EXPECT_NE(Out.find(C.Tm), std::string::npos) << C.Alignment << Out;
    }
}

TEST(TableLayout, InsertRowsAndColumns) {
    TPDFTable T(3, 2);
    for (int32_t R = 1; R <= 3; ++R) T.SetCellContent(R, 1, UTF8ToWide(std::to_string(R)));
    T.SetBackgroundColor(2, 1, 2, 2, 1, 0, 0);
    T.SetRowHeight(2, 2, 15);
    T.SetTableBorderWidth(0, 5);
    EXPECT_EQ(T.InsertRows(2, 1), 4);
    EXPECT_EQ(T.GetCellStrProperty(2, 1, 301), u"");
    EXPECT_EQ(T.GetCellIntProperty(2, 1, 204), 0);
    EXPECT_EQ(T.GetCellDblProperty(2, 1, 134), 1);
    EXPECT_EQ(T.GetCellStrProperty(3, 1, 301), u"2");
    EXPECT_EQ(T.GetCellIntProperty(3, 1, 204), 3);
    EXPECT_EQ(T.GetCellStrProperty(4, 1, 301), u"3");
    EXPECT_EQ(T.InsertColumns(1, 2), 4);
    EXPECT_EQ(T.GetCellStrProperty(4, 3, 301), u"3");
    EXPECT_EQ(T.InsertColumns(5, 1), 5);  // appended
    EXPECT_EQ(T.InsertRows(2, 0), 4);
    EXPECT_EQ(T.InsertColumns(2, -3), 5);
    EXPECT_EQ(T.InsertRows(6, 1), 0);  // past the end
    EXPECT_EQ(T.InsertRows(0, 1), 0);

    // Counts beyond the cell cap, or overflowing 32 bits, give 0 and change
    // nothing.
    struct TCase {
        bool Rows;
        int32_t Count;
    };
    const TCase Cases[] = {
        {true, INT32_MAX}, {true, 3'200'000}, {false, 4'000'000}, {false, INT32_MAX}};
    for (const TCase& C : Cases) {
        EXPECT_EQ(C.Rows ? T.InsertRows(1, C.Count) : T.InsertColumns(1, C.Count), 0) << C.Count;
        EXPECT_EQ(T.GetRowCount(), 4);
        EXPECT_EQ(T.GetColumnCount(), 5);
    }
    // Rows of an empty table hold no cells.
    TPDFTable E(0, 0);
    EXPECT_EQ(E.InsertRows(1, 3), 3);
    EXPECT_EQ(E.GetColumnCount(), 0);
}

// The document makes its tables through the factory the content writer
// installs, and they draw on its current page.
TEST(TableLayout, ThroughTheDocument) {
    TPDFDocument Doc{*vpltest::EngineServices()};
    Doc.CreateBlank();
    auto* T = dynamic_cast<TPDFTable*>(Doc.CreateTable(2, 3));
    ASSERT_NE(T, nullptr);
    EXPECT_EQ(T->GetRowCount(), 2);
    EXPECT_EQ(T->GetColumnCount(), 3);
    T->SetColumnWidth(1, 3, 1);  // too narrow for text
    T->SetRowHeight(1, 2, 10);
    T->SetBackgroundColorCMYK(1, 1, 2, 3, 0, 1, 0, 0);
    EXPECT_EQ(Doc.DrawTableRows(T, 10, 700, 500, 1, 0), 20);
    auto* P = dynamic_cast<TPDFPainter*>(Doc.PageTree()->Painter());
    ASSERT_NE(P, nullptr);
    EXPECT_EQ(Occurrences(P->FSourceStream, " re\n"), 6u);
    EXPECT_NE(P->FSourceStream.find("0 1 0 0 k"), std::string::npos);
    EXPECT_EQ(Doc.CreateTable(5000, 5000), nullptr);
}

}  // namespace
}  // namespace velmo
