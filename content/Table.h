// Tables of HTML-formatted cells: a grid with per-cell borders, paddings,
// backgrounds, text sizes, colours and alignments, merged areas, fixed
// column widths and rows either fixed or measured from their content, drawn
// a range of rows at a time through the painter's HTML, shape and path
// operations.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/TableBase.h"

namespace velmo {

class TPDFPainter;

enum TPDFTableCellAlignment : int32_t {
    caTopLeft = 0,
    caTopCenter,
    caTopRight,
    caMiddleLeft,
    caMiddleCenter,
    caMiddleRight,
    caBottomLeft,
    caBottomCenter,
    caBottomRight,
};

// A colour of none, 3 (red, green, blue) or 4 (C, M, Y, K) components, kept
// in place so that a cell allocates nothing for its colours.
struct TPDFTableColor {
    int32_t Count = 0;
    std::array<double, 4> C{};
    static TPDFTableColor RGB(double R, double G, double B) { return {3, {R, G, B, 0}}; }
    static TPDFTableColor CMYK(double Cy, double M, double Y, double K) {
        return {4, {Cy, M, Y, K}};
    }
    // Component I (1 to 4), 0 when the colour has fewer.
    double Component(int32_t I) const { return I >= 1 && I <= Count ? C[I - 1] : 0; }
};

struct TPDFTableBorder {
    double Width = 0;
    TPDFTableColor Color;
    double Padding = 0;  // space between this border and the cell's text
};

// Borders are indexed 1 left, 2 top, 3 right, 4 bottom; the arrays below hold
// them at 0 to 3.
struct TPDFTableCell {
    TPDFTableCellAlignment Alignment = caTopLeft;
    std::array<TPDFTableBorder, 4> Borders;
    TPDFTableColor BackgroundColor;
    std::u16string HTMLText;
    double MeasuredHeight = 0;
    // Where the cell (its whole merged area) was last drawn.
    double DrawnLeft = 0, DrawnTop = 0, DrawnWidth = 0, DrawnHeight = 0;
    // Extent of a merged area, kept in its upper-left cell.
    int32_t ColumnSpan = 1, RowSpan = 1;
    // Inside another cell's merged area: not drawn.
    bool IgnoreMerge = false;
    double TextSize = 0;  // 0 leaves the HTML default
    TPDFTableColor TextColor;

    static TPDFTableCell New();
};

class TPDFTable : public TPDFTableBase {
public:
    // RowCount x ColumnCount new cells when both are above 0, otherwise an
    // empty table on which every range operation fails.
    TPDFTable(int32_t RowCount, int32_t ColumnCount);

    int32_t GetRowCount() const { return static_cast<int32_t>(FCells.size()); }
    int32_t GetColumnCount() const { return static_cast<int32_t>(FColumnWidths.size()); }
    double GetTotalWidth() const;
    int32_t GetLastDrawnRow() const { return FLastDrawnRow; }

    // Ranges are 1-based and inclusive; an invalid range (or border index
    // outside 0 to 4, 0 meaning all four) gives False and changes nothing.
    bool SetCellContent(int32_t RowNumber, int32_t ColumnNumber, std::u16string_view HTMLText);
    bool SetColumnWidth(int32_t FirstColumn, int32_t LastColumn, double NewWidth);
    bool SetRowHeight(int32_t FirstRow, int32_t LastRow, double NewHeight);
    bool SetCellAlignment(int32_t FirstRow, int32_t FirstColumn, int32_t LastRow,
                          int32_t LastColumn, int32_t NewCellAlignment);
    bool SetTextSize(int32_t FirstRow, int32_t FirstColumn, int32_t LastRow, int32_t LastColumn,
                     double NewTextSize);
    bool SetTextColor(int32_t FirstRow, int32_t FirstColumn, int32_t LastRow, int32_t LastColumn,
                      double Red, double Green, double Blue);
    bool SetTextColorCMYK(int32_t FirstRow, int32_t FirstColumn, int32_t LastRow,
                          int32_t LastColumn, double C, double M, double Y, double K);
    bool SetBackgroundColor(int32_t FirstRow, int32_t FirstColumn, int32_t LastRow,
                            int32_t LastColumn, double Red, double Green, double Blue);
    bool SetBackgroundColorCMYK(int32_t FirstRow, int32_t FirstColumn, int32_t LastRow,
                                int32_t LastColumn, double C, double M, double Y, double K);
    bool SetBorderColor(int32_t FirstRow, int32_t FirstColumn, int32_t LastRow, int32_t LastColumn,
                        int32_t BorderIndex, double Red, double Green, double Blue);
    bool SetBorderColorCMYK(int32_t FirstRow, int32_t FirstColumn, int32_t LastRow,
                            int32_t LastColumn, int32_t BorderIndex, double C, double M, double Y,
                            double K);
    bool SetBorderWidth(int32_t FirstRow, int32_t FirstColumn, int32_t LastRow, int32_t LastColumn,
                        int32_t BorderIndex, double NewWidth);
    bool SetBorderPadding(int32_t FirstRow, int32_t FirstColumn, int32_t LastRow,
                          int32_t LastColumn, int32_t BorderIndex, double NewPadding);
    bool SetTableBorderColor(int32_t BorderIndex, double Red, double Green, double Blue);
    bool SetTableBorderColorCMYK(int32_t BorderIndex, double C, double M, double Y, double K);
    bool SetTableBorderWidth(int32_t BorderIndex, double NewWidth);
    void SetThinBorders(bool NewThinBorders, double Red, double Green, double Blue);
    void SetThinBordersCMYK(bool NewThinBorders, double C, double M, double Y, double K);
    bool MergeCells(int32_t FirstRow, int32_t FirstColumn, int32_t LastRow, int32_t LastColumn);

    // Insert before Position (1 to the count + 1) and return the new count;
    // a count of 0 or less changes nothing and returns the current count. A
    // request the table cannot hold (more than kMaxTableCells cells, a bad
    // position, or memory refused) gives 0 and changes nothing.
    int32_t InsertRows(int32_t Position, int32_t NewRowCount);
    int32_t InsertColumns(int32_t Position, int32_t NewColumnCount);

    // Draws on the current page of Doc's page tree.
    double DrawTableRows(double Left, double Top, double Height, int32_t FirstRow, int32_t LastRow,
                         TPDFDocument* Doc) override;
    // The same with the painter given.
    double DrawTableRows(double Left, double Top, double Height, int32_t FirstRow, int32_t LastRow,
                         TPDFPainter& Painter);

    // One cell value by tag; 0 or empty for a missing cell or unknown tag.
    double GetCellDblProperty(int32_t RowNumber, int32_t ColumnNumber, int32_t Tag) const;
    int32_t GetCellIntProperty(int32_t RowNumber, int32_t ColumnNumber, int32_t Tag) const;
    std::u16string GetCellStrProperty(int32_t RowNumber, int32_t ColumnNumber, int32_t Tag) const;

    // The cell's font prefix (size and colour as a font tag, or nothing) and
    // its whole markup: alignment paragraph, font prefix, text.
    static std::u16string FontPrefix(const TPDFTableCell& Cell);
    static std::u16string CellMarkup(const TPDFTableCell& Cell);

    // The heights drawing uses, empty until measured.
    const std::vector<double>& MeasuredRowHeights() const { return FMeasuredRowHeights; }

private:
    std::vector<std::vector<TPDFTableCell>> FCells;
    std::vector<double> FColumnWidths;
    std::vector<double> FRowHeights;
    std::vector<double> FMeasuredRowHeights;
    std::array<TPDFTableBorder, 4> FTableBorders;
    int32_t FLastDrawnRow = 0;
    bool FThinBorders = false;
    TPDFTableColor FThinBorderColor;

    void ResetTableBorders();
    bool RangeValid(int32_t FirstRow, int32_t FirstColumn, int32_t LastRow,
                    int32_t LastColumn) const;
    template <class F>
    bool ForRange(int32_t FirstRow, int32_t FirstColumn, int32_t LastRow, int32_t LastColumn,
                  F&& Apply);
    template <class F>
    bool ForBorders(int32_t FirstRow, int32_t FirstColumn, int32_t LastRow, int32_t LastColumn,
                    int32_t BorderIndex, F&& Apply);
    const TPDFTableCell* Cell(int32_t RowNumber, int32_t ColumnNumber) const;
    void MeasureRows(TPDFPainter& Painter);
    void DrawRow(TPDFPainter& Painter, int32_t Row, double Left, double Top);
    void DrawTableBorders(TPDFPainter& Painter, double Left, double Top, double DrawnHeight);
};

}  // namespace velmo
