// Tables through the public class: refused sizes, IDs that name a table only
// in its own document, the setters read back through the cell properties,
// pagination that always comes to the end of the table, and the caller's
// units and origin on the way in and out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "api/VelmoPDFImpl.h"
#include "content/Painter.h"
#include "document/PageTree.h"

namespace velmo {
namespace {

constexpr int32_t kMaxInt = std::numeric_limits<int32_t>::max();

TPDFPainter& TablePainterOf(TVelmoPDFImpl& Lib) {
    return *dynamic_cast<TPDFPainter*>(Lib.FSelDoc->PageTree()->Painter());
}

class TTableProbe : public TVelmoPDFImpl {
public:
    using TVelmoPDFImpl::FindTable;
};

// ---------------------------------------------------------------------------
// Making tables

TEST(ApiTables, CreationRefusesCountsOutOfRange) {
    struct TCase {
        int32_t Rows, Columns;
    } Cases[] = {
        {0, 1},       {1, 0},          {-1, 5},      {5, -3},
        {0, 0},       {kMaxInt, 1},    {1, kMaxInt}, {kMaxInt, kMaxInt},
        {5000, 5000}, {16'000'001, 1}, {4001, 4000}, {-kMaxInt - 1, -1},
    };
    for (const TCase& C : Cases) {
        TVelmoPDFImpl Lib;
        EXPECT_EQ(Lib.CreateTable(C.Rows, C.Columns), 0) << C.Rows << " x " << C.Columns;
        EXPECT_TRUE(Lib.FSelDoc->FTables.empty()) << C.Rows << " x " << C.Columns;
    }
    TVelmoPDFImpl Lib;
    const int32_t ID = Lib.CreateTable(3, 4);
    ASSERT_NE(ID, 0);
    EXPECT_EQ(Lib.GetTableRowCount(ID), 3);
    EXPECT_EQ(Lib.GetTableColumnCount(ID), 4);
    EXPECT_NE(Lib.CreateTable(3, 4), ID);  // every table its own ID
    EXPECT_EQ(Lib.FSelDoc->FTables.size(), 2u);
}

TEST(ApiTables, InsertingChecksPositionAndCount) {
    // clang-format off
    struct TCase {
        const char* Name;
        std::function<int32_t(TVelmoPDFImpl&, int32_t)> Call;
        int32_t Result, Rows, Columns;  // on a table of 3 rows and 2 columns
    } Cases[] = {
        {"rows at the top", [](TVelmoPDFImpl& L, int32_t T) { return L.InsertTableRows(T, 1, 2); }, 5, 5, 2},
        {"rows at count + 1", [](TVelmoPDFImpl& L, int32_t T) { return L.InsertTableRows(T, 4, 1); }, 4, 4, 2},
        {"rows at count + 2", [](TVelmoPDFImpl& L, int32_t T) { return L.InsertTableRows(T, 5, 1); }, 0, 3, 2},
        {"rows at 0", [](TVelmoPDFImpl& L, int32_t T) { return L.InsertTableRows(T, 0, 1); }, 0, 3, 2},
        {"no rows", [](TVelmoPDFImpl& L, int32_t T) { return L.InsertTableRows(T, 1, 0); }, 0, 3, 2},
        {"fewer rows", [](TVelmoPDFImpl& L, int32_t T) { return L.InsertTableRows(T, 1, -4); }, 0, 3, 2},
        {"rows past the cap", [](TVelmoPDFImpl& L, int32_t T) { return L.InsertTableRows(T, 2, kMaxInt); }, 0, 3, 2},
        {"rows to the cap", [](TVelmoPDFImpl& L, int32_t T) { return L.InsertTableRows(T, 2, 8'000'000); }, 0, 3, 2},
        {"columns at count + 1", [](TVelmoPDFImpl& L, int32_t T) { return L.InsertTableColumns(T, 3, 2); }, 4, 3, 4},
        {"columns at count + 2", [](TVelmoPDFImpl& L, int32_t T) { return L.InsertTableColumns(T, 4, 1); }, 0, 3, 2},
        {"no columns", [](TVelmoPDFImpl& L, int32_t T) { return L.InsertTableColumns(T, 1, 0); }, 0, 3, 2},
        {"columns past the cap", [](TVelmoPDFImpl& L, int32_t T) { return L.InsertTableColumns(T, 1, kMaxInt); }, 0, 3, 2},
        {"appended rows", [](TVelmoPDFImpl& L, int32_t T) { return L.AppendTableRows(T, 3); }, 6, 6, 2},
        {"no appended rows", [](TVelmoPDFImpl& L, int32_t T) { return L.AppendTableRows(T, 0); }, 0, 3, 2},
        {"appended columns", [](TVelmoPDFImpl& L, int32_t T) { return L.AppendTableColumns(T, 1); }, 3, 3, 3},
        {"appended columns past the cap", [](TVelmoPDFImpl& L, int32_t T) { return L.AppendTableColumns(T, kMaxInt); }, 0, 3, 2},
    };
    // clang-format on
    for (const TCase& C : Cases) {
        TVelmoPDFImpl Lib;
        const int32_t ID = Lib.CreateTable(3, 2);
        ASSERT_NE(ID, 0);
        Lib.SetTableCellContent(ID, 3, 2, u"last");
        EXPECT_EQ(C.Call(Lib, ID), C.Result) << C.Name;
        EXPECT_EQ(Lib.GetTableRowCount(ID), C.Rows) << C.Name;
        EXPECT_EQ(Lib.GetTableColumnCount(ID), C.Columns) << C.Name;
    }
    // Rows inserted above move the cells down with their content.
    TVelmoPDFImpl Lib;
    const int32_t ID = Lib.CreateTable(3, 2);
    Lib.SetTableCellContent(ID, 3, 2, u"last");
    ASSERT_EQ(Lib.InsertTableRows(ID, 2, 2), 5);
    EXPECT_EQ(Lib.GetTableCellStrProperty(ID, 5, 2, 301), u"last");
    EXPECT_EQ(Lib.GetTableCellStrProperty(ID, 3, 2, 301), u"");
}

// ---------------------------------------------------------------------------
// IDs

// Every table method, called with ID; true when its result is the refusal
// (0, 0.0 or an empty string).
std::vector<std::pair<const char*, std::function<bool(TVelmoPDFImpl&, int32_t)>>> AllTableMethods() {
    // clang-format off
    return {
        {"GetTableRowCount", [](TVelmoPDFImpl& L, int32_t T) { return L.GetTableRowCount(T) == 0; }},
        {"GetTableColumnCount", [](TVelmoPDFImpl& L, int32_t T) { return L.GetTableColumnCount(T) == 0; }},
        {"InsertTableRows", [](TVelmoPDFImpl& L, int32_t T) { return L.InsertTableRows(T, 1, 1) == 0; }},
        {"InsertTableColumns", [](TVelmoPDFImpl& L, int32_t T) { return L.InsertTableColumns(T, 1, 1) == 0; }},
        {"AppendTableRows", [](TVelmoPDFImpl& L, int32_t T) { return L.AppendTableRows(T, 1) == 0; }},
        {"AppendTableColumns", [](TVelmoPDFImpl& L, int32_t T) { return L.AppendTableColumns(T, 1) == 0; }},
        {"SetTableCellContent", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableCellContent(T, 1, 1, u"x") == 0; }},
        {"MergeTableCells", [](TVelmoPDFImpl& L, int32_t T) { return L.MergeTableCells(T, 1, 1, 2, 2) == 0; }},
        {"SetTableCellAlignment", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableCellAlignment(T, 1, 1, 1, 1, 4) == 0; }},
        {"SetTableCellBackgroundColor", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableCellBackgroundColor(T, 1, 1, 1, 1, 1, 0, 0) == 0; }},
        {"SetTableCellBackgroundColorCMYK", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableCellBackgroundColorCMYK(T, 1, 1, 1, 1, 1, 0, 0, 0) == 0; }},
        {"SetTableCellTextColor", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableCellTextColor(T, 1, 1, 1, 1, 1, 0, 0) == 0; }},
        {"SetTableCellTextColorCMYK", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableCellTextColorCMYK(T, 1, 1, 1, 1, 1, 0, 0, 0) == 0; }},
        {"SetTableCellTextSize", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableCellTextSize(T, 1, 1, 1, 1, 9) == 0; }},
        {"SetTableCellBorderColor", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableCellBorderColor(T, 1, 1, 1, 1, 0, 1, 0, 0) == 0; }},
        {"SetTableCellBorderColorCMYK", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableCellBorderColorCMYK(T, 1, 1, 1, 1, 0, 1, 0, 0, 0) == 0; }},
        {"SetTableCellBorderWidth", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableCellBorderWidth(T, 1, 1, 1, 1, 0, 2) == 0; }},
        {"SetTableCellPadding", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableCellPadding(T, 1, 1, 1, 1, 0, 2) == 0; }},
        {"SetTableColumnWidth", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableColumnWidth(T, 1, 2, 50) == 0; }},
        {"SetTableRowHeight", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableRowHeight(T, 1, 2, 20) == 0; }},
        {"SetTableBorderColor", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableBorderColor(T, 0, 1, 0, 0) == 0; }},
        {"SetTableBorderColorCMYK", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableBorderColorCMYK(T, 0, 1, 0, 0, 0) == 0; }},
        {"SetTableBorderWidth", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableBorderWidth(T, 0, 2) == 0; }},
        {"SetTableThinBorders", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableThinBorders(T, 1, 1, 0, 0) == 0; }},
        {"SetTableThinBordersCMYK", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableThinBordersCMYK(T, 1, 1, 0, 0, 0) == 0; }},
        {"DrawTableRows", [](TVelmoPDFImpl& L, int32_t T) { return L.DrawTableRows(T, 50, 700, 500, 1, 0) == 0; }},
        {"GetTableLastDrawnRow", [](TVelmoPDFImpl& L, int32_t T) { return L.GetTableLastDrawnRow(T) == 0; }},
        {"GetTableCellDblProperty", [](TVelmoPDFImpl& L, int32_t T) { return L.GetTableCellDblProperty(T, 1, 1, 134) == 0; }},
        {"GetTableCellIntProperty", [](TVelmoPDFImpl& L, int32_t T) { return L.GetTableCellIntProperty(T, 1, 1, 202) == 0; }},
        {"GetTableCellStrProperty", [](TVelmoPDFImpl& L, int32_t T) { return L.GetTableCellStrProperty(T, 1, 1, 301).empty(); }},
    };
    // clang-format on
}

// A 2 x 2 table with a width, content and one drawing, so that every
// method has something to answer when its ID is accepted.
int32_t MakeUsedTable(TVelmoPDFImpl& Lib) {
    const int32_t ID = Lib.CreateTable(2, 2);
    Lib.SetTableColumnWidth(ID, 1, 2, 100);
    Lib.SetTableCellContent(ID, 1, 1, u"cell");
    Lib.DrawTableRows(ID, 50, 700, 500, 1, 0);
    return ID;
}

TEST(ApiTables, IDsNameTablesOfTheSelectedDocumentOnly) {
    for (const auto& [Name, Refused] : AllTableMethods()) {
        TTableProbe Lib;
        const int32_t Doc1 = Lib.SelectedDocument();
        const int32_t ID = MakeUsedTable(Lib);
        ASSERT_NE(ID, 0);
        // Not the table's document: refused, and the table is left alone.
        Lib.NewDocument();
        const int32_t Doc2 = Lib.SelectedDocument();
        EXPECT_TRUE(Refused(Lib, ID)) << Name << " in another document";
        EXPECT_EQ(Lib.FSelDoc->FTables.size(), 0u) << Name;
        // Not a table at all: another kind of ID, a forged number, no ID.
        for (int32_t Other : {Doc1, Lib.AddStandardFont(4), ID + 1, 0, -1})
            EXPECT_TRUE(Refused(Lib, Other)) << Name << " with " << Other;
        // Back in its own document the same ID works.
        Lib.SelectDocument(Doc1);
        EXPECT_FALSE(Refused(Lib, ID)) << Name << " in its own document";
        // Its document removed: the ID names nothing any more.
        Lib.RemoveDocument(Doc1);
        Lib.SelectDocument(Doc2);
        EXPECT_EQ(Lib.FindTable(ID), nullptr) << Name;
        EXPECT_TRUE(Refused(Lib, ID)) << Name << " after its document went";
    }
}

// ---------------------------------------------------------------------------
// Setters read back

TEST(ApiTables, SettersReadBackThroughCellProperties) {
    enum TKind { kDbl, kInt };
    // clang-format off
    struct TCase {
        const char* Name;
        std::function<int32_t(TVelmoPDFImpl&, int32_t)> Set;
        int32_t Result;
        int32_t Row, Column, Tag;
        TKind Kind;
        double Expected;
    } Cases[] = {
        {"background RGB", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableCellBackgroundColor(T, 1, 1, 2, 2, 0.2, 0.4, 0.6); }, 1, 2, 2, 107, kDbl, 0.4},
        {"background RGB count", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableCellBackgroundColor(T, 1, 1, 2, 2, 0.2, 0.4, 0.6); }, 1, 2, 2, 204, kInt, 3},
        {"background CMYK", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableCellBackgroundColorCMYK(T, 2, 1, 2, 1, 0.1, 0.2, 0.3, 0.9); }, 1, 2, 1, 109, kDbl, 0.9},
        {"background CMYK count", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableCellBackgroundColorCMYK(T, 2, 1, 2, 1, 0.1, 0.2, 0.3, 0.9); }, 1, 2, 1, 204, kInt, 4},
        {"background outside the range", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableCellBackgroundColor(T, 2, 2, 2, 2, 1, 0, 0); }, 1, 1, 1, 204, kInt, 0},
        {"background past the table", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableCellBackgroundColor(T, 1, 1, 4, 2, 1, 0, 0); }, 0, 1, 1, 204, kInt, 0},
        {"text RGB", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableCellTextColor(T, 1, 2, 1, 2, 0, 0.5, 1); }, 1, 1, 2, 111, kDbl, 0.5},
        {"text CMYK count", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableCellTextColorCMYK(T, 1, 2, 1, 2, 0, 0.5, 1, 0); }, 1, 1, 2, 205, kInt, 4},
        {"text size in points", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableCellTextSize(T, 1, 1, 3, 2, 14.5); }, 1, 3, 2, 105, kDbl, 14.5},
        {"text size NaN", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableCellTextSize(T, 1, 1, 3, 2, std::nan("")); }, 0, 3, 2, 105, kDbl, 0},
        {"border 2 colour", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableCellBorderColor(T, 1, 1, 1, 1, 2, 0.25, 0.5, 0.75); }, 1, 1, 1, 114 + 4 * 2 + 1, kDbl, 0.75},
        {"border 4 CMYK K", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableCellBorderColorCMYK(T, 1, 1, 1, 1, 4, 0, 0, 0, 0.6); }, 1, 1, 1, 114 + 4 * 3 + 3, kDbl, 0.6},
        {"border 4 CMYK count", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableCellBorderColorCMYK(T, 1, 1, 1, 1, 4, 0, 0, 0, 0.6); }, 1, 1, 1, 209, kInt, 4},
        {"border 4 CMYK leaves border 1", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableCellBorderColorCMYK(T, 1, 1, 1, 1, 4, 0, 0, 0, 0.6); }, 1, 1, 1, 206, kInt, 3},
        {"all borders' colours", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableCellBorderColorCMYK(T, 1, 1, 1, 1, 0, 0, 0, 0, 1); }, 1, 1, 1, 207, kInt, 4},
        {"border 5 refused", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableCellBorderColor(T, 1, 1, 1, 1, 5, 1, 0, 0); }, 0, 1, 1, 114 + 4 * 1 + 0, kDbl, 0.5},
        {"border -1 refused", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableCellBorderWidth(T, 1, 1, 1, 1, -1, 4); }, 0, 1, 1, 134, kDbl, 1},
        {"border 3 width", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableCellBorderWidth(T, 1, 1, 3, 2, 3, 2.5); }, 1, 3, 2, 136, kDbl, 2.5},
        {"border 3 width leaves border 1", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableCellBorderWidth(T, 1, 1, 3, 2, 3, 2.5); }, 1, 3, 2, 134, kDbl, 1},
        {"infinite border width", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableCellBorderWidth(T, 1, 1, 1, 1, 0, INFINITY); }, 0, 1, 1, 134, kDbl, 1},
        {"all paddings", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableCellPadding(T, 2, 2, 2, 2, 0, 6); }, 1, 2, 2, 133, kDbl, 6},
        {"padding 1", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableCellPadding(T, 2, 2, 2, 2, 1, 6); }, 1, 2, 2, 131, kDbl, 2},
        {"alignment", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableCellAlignment(T, 1, 1, 3, 2, 8); }, 1, 2, 1, 201, kInt, 8},
        {"alignment 9 refused", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableCellAlignment(T, 1, 1, 3, 2, 9); }, 0, 2, 1, 201, kInt, 0},
        {"merged rows", [](TVelmoPDFImpl& L, int32_t T) { return L.MergeTableCells(T, 1, 1, 2, 1); }, 1, 1, 1, 202, kInt, 2},
        {"merged columns", [](TVelmoPDFImpl& L, int32_t T) { return L.MergeTableCells(T, 2, 1, 3, 2); }, 1, 2, 1, 203, kInt, 2},
        {"merge reversed", [](TVelmoPDFImpl& L, int32_t T) { return L.MergeTableCells(T, 2, 2, 1, 1); }, 0, 1, 1, 202, kInt, 1},
        {"unknown tag", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableCellTextSize(T, 1, 1, 1, 1, 9); }, 1, 1, 1, 138, kDbl, 0},
        {"cell outside the table", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableCellTextSize(T, 1, 1, 1, 1, 9); }, 1, 4, 1, 134, kDbl, 0},
        {"column 0", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableCellTextSize(T, 1, 1, 1, 1, 9); }, 1, 1, 0, 202, kInt, 0},
        {"thin borders off", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableThinBorders(T, 0, 1, 0, 0); }, 1, 1, 1, 201, kInt, 0},
        {"thin borders 2 refused", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableThinBordersCMYK(T, 2, 1, 0, 0, 0); }, 0, 1, 1, 201, kInt, 0},
        {"table border 4", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableBorderColor(T, 4, 1, 0, 0); }, 1, 1, 1, 201, kInt, 0},
        {"table border 5 refused", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableBorderColorCMYK(T, 5, 1, 0, 0, 0); }, 0, 1, 1, 201, kInt, 0},
        {"table border width", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableBorderWidth(T, 0, 3); }, 1, 1, 1, 201, kInt, 0},
        {"table border width NaN", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableBorderWidth(T, 0, std::nan("")); }, 0, 1, 1, 201, kInt, 0},
        {"column width past the table", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableColumnWidth(T, 1, 3, 10); }, 0, 1, 1, 201, kInt, 0},
        {"row height past the table", [](TVelmoPDFImpl& L, int32_t T) { return L.SetTableRowHeight(T, 0, 2, 10); }, 0, 1, 1, 201, kInt, 0},
    };
    // clang-format on
    for (const TCase& C : Cases) {
        TVelmoPDFImpl Lib;
        const int32_t ID = Lib.CreateTable(3, 2);
        ASSERT_NE(ID, 0);
        EXPECT_EQ(C.Set(Lib, ID), C.Result) << C.Name;
        if (C.Kind == kDbl)
            EXPECT_DOUBLE_EQ(Lib.GetTableCellDblProperty(ID, C.Row, C.Column, C.Tag), C.Expected)
                << C.Name;
        else
            EXPECT_EQ(Lib.GetTableCellIntProperty(ID, C.Row, C.Column, C.Tag),
                      static_cast<int32_t>(C.Expected))
                << C.Name;
    }
}

TEST(ApiTables, CellTextReadBack) {
    TVelmoPDFImpl Lib;
    const int32_t ID = Lib.CreateTable(2, 2);
    const std::u16string Markup = u"<b>bold</b> \u00e9t\u00e9";
    EXPECT_EQ(Lib.SetTableCellContent(ID, 2, 1, Markup), 1);
    EXPECT_EQ(Lib.GetTableCellStrProperty(ID, 2, 1, 301), Markup);
    EXPECT_EQ(Lib.GetTableCellStrProperty(ID, 2, 1, 300), u"");
    EXPECT_EQ(Lib.SetTableCellContent(ID, 3, 1, Markup), 0);
    EXPECT_EQ(Lib.SetTableCellContent(ID, 1, 0, Markup), 0);
    EXPECT_EQ(Lib.GetTableCellStrProperty(ID, 0, 1, 301), u"");
}

// ---------------------------------------------------------------------------
// Pagination

// Rows 1 to Filled hold a line of text; the rows after them are empty and
// without padding, so they measure 0.
int32_t MakePaginatedTable(TVelmoPDFImpl& Lib, int32_t Filled, int32_t Empty) {
    const int32_t ID = Lib.CreateTable(Filled + Empty, 2);
    Lib.SetTableColumnWidth(ID, 1, 2, 200);
    for (int32_t R = 1; R <= Filled; ++R)
        Lib.SetTableCellContent(ID, R, 1, u"Row " + std::u16string(1, u'A' + R % 26));
    if (Empty > 0) Lib.SetTableCellPadding(ID, Filled + 1, 1, Filled + Empty, 2, 0, 0);
    return ID;
}

TEST(ApiTables, PaginationComesToTheEnd) {
    struct TCase {
        int32_t Filled, Empty;
    } Cases[] = {{60, 0}, {60, 5}, {1, 3}, {0, 4}, {45, 1}};
    constexpr double kTop = 800, kHeight = 700;
    for (const TCase& C : Cases) {
        TVelmoPDFImpl Lib;
        const int32_t ID = MakePaginatedTable(Lib, C.Filled, C.Empty);
        const int32_t Rows = C.Filled + C.Empty;
        int32_t Row = 1, Pages = 0, Drawn = 0;
        std::vector<int32_t> Seen(Rows + 1, 0);
        while (Row <= Rows && Pages < 50) {
            if (Pages > 0) Lib.NewPage();
            ++Pages;
            const double H = Lib.DrawTableRows(ID, 50, kTop, kHeight, Row, 0);
            const int32_t Last = Lib.GetTableLastDrawnRow(ID);
            ASSERT_GE(Last, Row) << C.Filled << "+" << C.Empty << " stuck at row " << Row;
            EXPECT_LE(H, kHeight);
            for (int32_t R = Row; R <= Last; ++R) {
                ++Seen[R];
                if (R > C.Filled) continue;
                const double T = Lib.GetTableCellDblProperty(ID, R, 1, 102);
                const double RH = Lib.GetTableCellDblProperty(ID, R, 1, 104);
                EXPECT_GT(RH, 0) << "row " << R;
                EXPECT_LE(T, kTop + 1e-9) << "row " << R;
                EXPECT_GE(T - RH, kTop - kHeight - 1e-6) << "row " << R;
                Drawn = R;
            }
            Row = Last + 1;
        }
        EXPECT_EQ(Row, Rows + 1) << C.Filled << "+" << C.Empty;
        EXPECT_EQ(Drawn, C.Filled);
        for (int32_t R = 1; R <= Rows; ++R) EXPECT_EQ(Seen[R], 1) << "row " << R;
        if (C.Filled == 60) {
            EXPECT_GE(Pages, 2) << "the text needs more than one page";
        }
    }
}

TEST(ApiTables, RowTallerThanTheSpaceGivesZero) {
    TVelmoPDFImpl Lib;
    const int32_t ID = MakePaginatedTable(Lib, 3, 0);
    ASSERT_EQ(Lib.SetTableRowHeight(ID, 2, 2, 900), 1);
    const double First = Lib.DrawTableRows(ID, 50, 800, 700, 1, 0);
    EXPECT_GT(First, 0);
    EXPECT_EQ(Lib.GetTableLastDrawnRow(ID), 1);
    // The row alone does not fit either: nothing is drawn, the last row
    // drawn stays where it was, and the caller can tell from the 0.
    EXPECT_EQ(Lib.DrawTableRows(ID, 50, 800, 700, 2, 0), 0);
    EXPECT_EQ(Lib.GetTableLastDrawnRow(ID), 1);
    // Bad row ranges draw nothing.
    for (auto [FirstRow, LastRow] :
         {std::pair{0, 3}, std::pair{4, 0}, std::pair{3, 2}, std::pair{1, 4}})
        EXPECT_EQ(Lib.DrawTableRows(ID, 50, 800, 700, FirstRow, LastRow), 0)
            << FirstRow << ".." << LastRow;
    // Positions that are not numbers are refused before anything is drawn.
    const std::string Before = TablePainterOf(Lib).FSourceStream;
    EXPECT_EQ(Lib.DrawTableRows(ID, std::nan(""), 800, 700, 1, 0), 0);
    EXPECT_EQ(Lib.DrawTableRows(ID, 50, INFINITY, 700, 1, 0), 0);
    EXPECT_EQ(Lib.DrawTableRows(ID, 50, 800, -INFINITY, 1, 0), 0);
    EXPECT_EQ(TablePainterOf(Lib).FSourceStream, Before);
}

TEST(ApiTables, DrawingLeavesThePlainTextStateAlone) {
    TVelmoPDFImpl Lib;
    Lib.SelectFont(Lib.AddStandardFont(0));
    Lib.SetTextSize(17);
    Lib.SetTextColor(1, 0, 0);
    Lib.SetTextUnderline(2);
    const std::string Before = TablePainterOf(Lib).GetState();
    const int32_t ID = MakePaginatedTable(Lib, 4, 0);
    Lib.SetTableCellContent(ID, 1, 2, u"<b>bold</b> <font size=30 color=blue>big</font>");
    EXPECT_GT(Lib.DrawTableRows(ID, 50, 800, 700, 1, 0), 0);
    EXPECT_EQ(TablePainterOf(Lib).GetState(), Before);
}

// ---------------------------------------------------------------------------
// Units and origin

TEST(ApiTables, UnitsAndOrigin) {
    constexpr double kMM = 72 / 25.4;
    struct TCase {
        int32_t Units, Origin;
        const char* Compatibility;
        double Top;          // in the caller's units, from the origin's edge
        double Result;       // the height DrawTableRows returns
        double Left2, Top2;  // cell (2, 2): left and top as read back
    } Cases[] = {
        // Millimetres: three rows of 10 mm, columns of 50 mm at 20 mm.
        {1, 1, "", 30, 30, 70, 40},
        {1, 0, "", 250, 30, 70, 240},
        {1, 2, "", 30, 30, -30, 40},
        {1, 3, "", 250, 30, -30, 240},
        // The compatibility item gives the height in points.
        {1, 1, "[100]", 30, 30 * kMM, 70, 40},
        {1, 1, "[1000]", 30, 30, 70, 40},
    };
    for (const TCase& C : Cases) {
        TVelmoPDFImpl Lib;
        Lib.FCompatibility = C.Compatibility;
        ASSERT_EQ(Lib.SetMeasurementUnits(C.Units), 1);
        ASSERT_EQ(Lib.SetOrigin(C.Origin), 1);
        const int32_t ID = Lib.CreateTable(3, 2);
        ASSERT_EQ(Lib.SetTableColumnWidth(ID, 1, 2, 50), 1);
        ASSERT_EQ(Lib.SetTableRowHeight(ID, 1, 3, 10), 1);
        ASSERT_EQ(Lib.SetTableCellBorderWidth(ID, 2, 2, 2, 2, 0, 0.5), 1);
        ASSERT_EQ(Lib.SetTableCellPadding(ID, 2, 2, 2, 2, 4, 1.5), 1);
        ASSERT_EQ(Lib.SetTableBorderWidth(ID, 0, 0.25), 1);
        ASSERT_EQ(Lib.SetTableCellTextSize(ID, 2, 2, 2, 2, 12), 1);
        Lib.SetTableCellContent(ID, 2, 2, u"text");
        const std::string Tag = std::string(C.Compatibility) + " units " + std::to_string(C.Units) +
                                " origin " + std::to_string(C.Origin);
        EXPECT_NEAR(Lib.DrawTableRows(ID, 20, C.Top, 100, 1, 0), C.Result, 1e-6) << Tag;
        EXPECT_EQ(Lib.GetTableLastDrawnRow(ID), 3) << Tag;
        EXPECT_NEAR(Lib.GetTableCellDblProperty(ID, 2, 2, 101), C.Left2, 1e-6) << Tag;
        EXPECT_NEAR(Lib.GetTableCellDblProperty(ID, 2, 2, 102), C.Top2, 1e-6) << Tag;
        EXPECT_NEAR(Lib.GetTableCellDblProperty(ID, 2, 2, 103), 50, 1e-6) << Tag;
        EXPECT_NEAR(Lib.GetTableCellDblProperty(ID, 2, 2, 104), 10, 1e-6) << Tag;
        EXPECT_NEAR(Lib.GetTableCellDblProperty(ID, 2, 2, 134), 0.5, 1e-9) << Tag;
        EXPECT_NEAR(Lib.GetTableCellDblProperty(ID, 2, 2, 133), 1.5, 1e-9) << Tag;
        EXPECT_NEAR(Lib.GetTableCellDblProperty(ID, 2, 2, 130), 2 / kMM, 1e-9) << Tag;
        // The text size is in points whatever the units.
        EXPECT_DOUBLE_EQ(Lib.GetTableCellDblProperty(ID, 2, 2, 105), 12) << Tag;
        // The height given is in the caller's units too: 25 mm takes two rows.
        EXPECT_NEAR(Lib.DrawTableRows(ID, 20, C.Top, 25, 1, 0), C.Result * 2 / 3, 1e-6) << Tag;
        EXPECT_EQ(Lib.GetTableLastDrawnRow(ID), 2) << Tag;
    }
}

}  // namespace
}  // namespace velmo
