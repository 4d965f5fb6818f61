#include "content/Table.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>

#include "content/Painter.h"
#include "core/StringHelpers.h"
#include "core/Unicode.h"
#include "document/Document.h"
#include "document/PageTree.h"

namespace velmo {

namespace {

constexpr int32_t kLeft = 0, kTop = 1, kRight = 2, kBottom = 3;

// Positions are compared in thousandths, so that sums of row heights that
// differ only by rounding still fit.
double Thousandths(double V) { return std::nearbyint(V * 1000); }

bool InUnit(double V) { return V >= 0 && V <= 1; }

std::string HexByte(double V) {
    return IntToHexA(static_cast<int64_t>(std::nearbyint(V * 255)), 2);
}

void SetFill(TPDFPainter& P, const TPDFTableColor& C) {
    if (C.Count == 3)
        P.SetFillColor(C.C[0], C.C[1], C.C[2]);
    else if (C.Count == 4)
        P.SetFillColor(C.C[0], C.C[1], C.C[2], C.C[3]);
}

void SetLine(TPDFPainter& P, const TPDFTableColor& C) {
    if (C.Count == 3)
        P.SetLineColor(C.C[0], C.C[1], C.C[2]);
    else if (C.Count == 4)
        P.SetLineColor(C.C[0], C.C[1], C.C[2], C.C[3]);
}

bool HasColor(const TPDFTableColor& C) { return C.Count == 3 || C.Count == 4; }

void FillQuad(TPDFPainter& P, double X1, double Y1, double X2, double Y2, double X3, double Y3,
              double X4, double Y4) {
    P.StartPath(X1, Y1);
    P.AddLineToPath(X2, Y2);
    P.AddLineToPath(X3, Y3);
    P.AddLineToPath(X4, Y4);
    P.ClosePath();
    P.DrawPath(true, false);
}

void StrokeLine(TPDFPainter& P, double X1, double Y1, double X2, double Y2) {
    P.StartPath(X1, Y1);
    P.AddLineToPath(X2, Y2);
    P.DrawPath(false, true);
}

}  // namespace

TPDFTableCell TPDFTableCell::New() {
    TPDFTableCell Cell;
    for (int32_t I = 0; I < 4; ++I) {
        Cell.Borders[I].Width = 1;
        Cell.Borders[I].Padding = 2;
        const double Grey = I == kLeft || I == kTop ? 0.5 : 0.8;
        Cell.Borders[I].Color = TPDFTableColor::RGB(Grey, Grey, Grey);
    }
    return Cell;
}

TPDFTable::TPDFTable(int32_t RowCount, int32_t ColumnCount) {
    ResetTableBorders();
    if (RowCount <= 0 || ColumnCount <= 0) return;
    FColumnWidths.assign(ColumnCount, 0);
    FRowHeights.assign(RowCount, 0);
    FCells.assign(RowCount, std::vector<TPDFTableCell>(ColumnCount, TPDFTableCell::New()));
}

void TPDFTable::ResetTableBorders() {
    for (int32_t I = 0; I < 4; ++I) {
        FTableBorders[I].Width = 1;
        FTableBorders[I].Padding = 0;
        const double Grey = I == kLeft || I == kTop ? 0.8 : 0.5;
        FTableBorders[I].Color = TPDFTableColor::RGB(Grey, Grey, Grey);
    }
}

double TPDFTable::GetTotalWidth() const {
    double W = 0;
    for (double C : FColumnWidths) W += C;
    return W;
}

bool TPDFTable::RangeValid(int32_t FirstRow, int32_t FirstColumn, int32_t LastRow,
                           int32_t LastColumn) const {
    return FirstRow >= 1 && FirstColumn >= 1 && LastRow <= GetRowCount() &&
           LastColumn <= GetColumnCount() && LastRow >= FirstRow && LastColumn >= FirstColumn;
}

template <class F>
bool TPDFTable::ForRange(int32_t FirstRow, int32_t FirstColumn, int32_t LastRow, int32_t LastColumn,
                         F&& Apply) {
    if (!RangeValid(FirstRow, FirstColumn, LastRow, LastColumn)) return false;
    for (int32_t R = FirstRow - 1; R < LastRow; ++R)
        for (int32_t C = FirstColumn - 1; C < LastColumn; ++C) Apply(FCells[R][C]);
    return true;
}

template <class F>
bool TPDFTable::ForBorders(int32_t FirstRow, int32_t FirstColumn, int32_t LastRow,
                           int32_t LastColumn, int32_t BorderIndex, F&& Apply) {
    if (BorderIndex < 0 || BorderIndex > 4) return false;
    const int32_t From = BorderIndex == 0 ? 0 : BorderIndex - 1;
    const int32_t To = BorderIndex == 0 ? 3 : BorderIndex - 1;
    return ForRange(FirstRow, FirstColumn, LastRow, LastColumn, [&](TPDFTableCell& Cell) {
        for (int32_t I = From; I <= To; ++I) Apply(Cell.Borders[I]);
    });
}

const TPDFTableCell* TPDFTable::Cell(int32_t RowNumber, int32_t ColumnNumber) const {
    if (RowNumber < 1 || RowNumber > GetRowCount() || ColumnNumber < 1 ||
        ColumnNumber > GetColumnCount())
        return nullptr;
    return &FCells[RowNumber - 1][ColumnNumber - 1];
}

// ---- Setters ---------------------------------------------------------------------------

bool TPDFTable::SetCellContent(int32_t RowNumber, int32_t ColumnNumber,
                               std::u16string_view HTMLText) {
    FMeasuredRowHeights.clear();
    if (!Cell(RowNumber, ColumnNumber)) return false;
    FCells[RowNumber - 1][ColumnNumber - 1].HTMLText = HTMLText;
    return true;
}

bool TPDFTable::SetColumnWidth(int32_t FirstColumn, int32_t LastColumn, double NewWidth) {
    FMeasuredRowHeights.clear();
    if (FirstColumn < 1 || LastColumn < FirstColumn || LastColumn > GetColumnCount()) return false;
    std::fill(FColumnWidths.begin() + (FirstColumn - 1), FColumnWidths.begin() + LastColumn,
              NewWidth);
    return true;
}

bool TPDFTable::SetRowHeight(int32_t FirstRow, int32_t LastRow, double NewHeight) {
    FMeasuredRowHeights.clear();
    if (FirstRow < 1 || LastRow < FirstRow || LastRow > GetRowCount()) return false;
    std::fill(FRowHeights.begin() + (FirstRow - 1), FRowHeights.begin() + LastRow, NewHeight);
    return true;
}

bool TPDFTable::SetCellAlignment(int32_t FirstRow, int32_t FirstColumn, int32_t LastRow,
                                 int32_t LastColumn, int32_t NewCellAlignment) {
    if (NewCellAlignment < caTopLeft || NewCellAlignment > caBottomRight) return false;
    return ForRange(FirstRow, FirstColumn, LastRow, LastColumn, [&](TPDFTableCell& Cell) {
        Cell.Alignment = static_cast<TPDFTableCellAlignment>(NewCellAlignment);
    });
}

bool TPDFTable::SetTextSize(int32_t FirstRow, int32_t FirstColumn, int32_t LastRow,
                            int32_t LastColumn, double NewTextSize) {
    return ForRange(FirstRow, FirstColumn, LastRow, LastColumn,
                    [&](TPDFTableCell& Cell) { Cell.TextSize = NewTextSize; });
}

bool TPDFTable::SetTextColor(int32_t FirstRow, int32_t FirstColumn, int32_t LastRow,
                             int32_t LastColumn, double Red, double Green, double Blue) {
    if (!InUnit(Red) || !InUnit(Green) || !InUnit(Blue)) return false;
    const TPDFTableColor Color = TPDFTableColor::RGB(Red, Green, Blue);
    return ForRange(FirstRow, FirstColumn, LastRow, LastColumn,
                    [&](TPDFTableCell& Cell) { Cell.TextColor = Color; });
}

bool TPDFTable::SetTextColorCMYK(int32_t FirstRow, int32_t FirstColumn, int32_t LastRow,
                                 int32_t LastColumn, double C, double M, double Y, double K) {
    if (!InUnit(C) || !InUnit(M) || !InUnit(Y) || !InUnit(K)) return false;
    const TPDFTableColor Color = TPDFTableColor::CMYK(C, M, Y, K);
    return ForRange(FirstRow, FirstColumn, LastRow, LastColumn,
                    [&](TPDFTableCell& Cell) { Cell.TextColor = Color; });
}

bool TPDFTable::SetBackgroundColor(int32_t FirstRow, int32_t FirstColumn, int32_t LastRow,
                                   int32_t LastColumn, double Red, double Green, double Blue) {
    const TPDFTableColor Color = TPDFTableColor::RGB(Red, Green, Blue);
    return ForRange(FirstRow, FirstColumn, LastRow, LastColumn,
                    [&](TPDFTableCell& Cell) { Cell.BackgroundColor = Color; });
}

bool TPDFTable::SetBackgroundColorCMYK(int32_t FirstRow, int32_t FirstColumn, int32_t LastRow,
                                       int32_t LastColumn, double C, double M, double Y, double K) {
    const TPDFTableColor Color = TPDFTableColor::CMYK(C, M, Y, K);
    return ForRange(FirstRow, FirstColumn, LastRow, LastColumn,
                    [&](TPDFTableCell& Cell) { Cell.BackgroundColor = Color; });
}

bool TPDFTable::SetBorderColor(int32_t FirstRow, int32_t FirstColumn, int32_t LastRow,
                               int32_t LastColumn, int32_t BorderIndex, double Red, double Green,
                               double Blue) {
    const TPDFTableColor Color = TPDFTableColor::RGB(Red, Green, Blue);
    return ForBorders(FirstRow, FirstColumn, LastRow, LastColumn, BorderIndex,
                      [&](TPDFTableBorder& B) { B.Color = Color; });
}

bool TPDFTable::SetBorderColorCMYK(int32_t FirstRow, int32_t FirstColumn, int32_t LastRow,
                                   int32_t LastColumn, int32_t BorderIndex, double C, double M,
                                   double Y, double K) {
    const TPDFTableColor Color = TPDFTableColor::CMYK(C, M, Y, K);
    return ForBorders(FirstRow, FirstColumn, LastRow, LastColumn, BorderIndex,
                      [&](TPDFTableBorder& B) { B.Color = Color; });
}

bool TPDFTable::SetBorderWidth(int32_t FirstRow, int32_t FirstColumn, int32_t LastRow,
                               int32_t LastColumn, int32_t BorderIndex, double NewWidth) {
    return ForBorders(FirstRow, FirstColumn, LastRow, LastColumn, BorderIndex,
                      [&](TPDFTableBorder& B) { B.Width = NewWidth; });
}

bool TPDFTable::SetBorderPadding(int32_t FirstRow, int32_t FirstColumn, int32_t LastRow,
                                 int32_t LastColumn, int32_t BorderIndex, double NewPadding) {
    return ForBorders(FirstRow, FirstColumn, LastRow, LastColumn, BorderIndex,
                      [&](TPDFTableBorder& B) { B.Padding = NewPadding; });
}

bool TPDFTable::SetTableBorderColor(int32_t BorderIndex, double Red, double Green, double Blue) {
    if (BorderIndex < 0 || BorderIndex > 4) return false;
    for (int32_t I = 0; I < 4; ++I)
        if (BorderIndex == 0 || BorderIndex == I + 1)
            FTableBorders[I].Color = TPDFTableColor::RGB(Red, Green, Blue);
    return true;
}

bool TPDFTable::SetTableBorderColorCMYK(int32_t BorderIndex, double C, double M, double Y,
                                        double K) {
    if (BorderIndex < 0 || BorderIndex > 4) return false;
    for (int32_t I = 0; I < 4; ++I)
        if (BorderIndex == 0 || BorderIndex == I + 1)
            FTableBorders[I].Color = TPDFTableColor::CMYK(C, M, Y, K);
    return true;
}

bool TPDFTable::SetTableBorderWidth(int32_t BorderIndex, double NewWidth) {
    if (BorderIndex < 0 || BorderIndex > 4) return false;
    for (int32_t I = 0; I < 4; ++I)
        if (BorderIndex == 0 || BorderIndex == I + 1) FTableBorders[I].Width = NewWidth;
    return true;
}

void TPDFTable::SetThinBorders(bool NewThinBorders, double Red, double Green, double Blue) {
    FThinBorders = NewThinBorders;
    FThinBorderColor = TPDFTableColor::RGB(Red, Green, Blue);
}

void TPDFTable::SetThinBordersCMYK(bool NewThinBorders, double C, double M, double Y, double K) {
    FThinBorders = NewThinBorders;
    FThinBorderColor = TPDFTableColor::CMYK(C, M, Y, K);
}

bool TPDFTable::MergeCells(int32_t FirstRow, int32_t FirstColumn, int32_t LastRow,
                           int32_t LastColumn) {
    if (!RangeValid(FirstRow, FirstColumn, LastRow, LastColumn)) return false;
    const int32_t R0 = FirstRow - 1, C0 = FirstColumn - 1;
    TPDFTableCell& First = FCells[R0][C0];
    // Release the earlier area; spans inserted rows or columns widened may
    // reach past the table.
    const int32_t OldLastRow = std::min<int64_t>(int64_t(R0) + First.RowSpan, GetRowCount());
    const int32_t OldLastColumn =
        std::min<int64_t>(int64_t(C0) + First.ColumnSpan, GetColumnCount());
    for (int32_t R = R0; R < OldLastRow; ++R)
        for (int32_t C = C0; C < OldLastColumn; ++C)
            if (R != R0 || C != C0) FCells[R][C].IgnoreMerge = false;
    First.RowSpan = LastRow - FirstRow + 1;
    First.ColumnSpan = LastColumn - FirstColumn + 1;
    for (int32_t R = R0; R < LastRow; ++R)
        for (int32_t C = C0; C < LastColumn; ++C)
            if (R != R0 || C != C0) FCells[R][C].IgnoreMerge = true;
    return true;
}

// ---- Inserting -------------------------------------------------------------------------

// The new cells are made before anything moves, and the containers are
// reserved in full, so a refused allocation leaves the table as it was.
int32_t TPDFTable::InsertRows(int32_t Position, int32_t NewRowCount) {
    if (NewRowCount <= 0) return GetRowCount();
    if (Position < 1 || Position > GetRowCount() + 1) return 0;
    const int64_t Rows = int64_t(GetRowCount()) + NewRowCount;
    if (!TableCellsAllowed(Rows, std::max(GetColumnCount(), 1))) return 0;
    try {
        std::vector<std::vector<TPDFTableCell>> Added(
            NewRowCount, std::vector<TPDFTableCell>(GetColumnCount(), TPDFTableCell::New()));
        FCells.reserve(Rows);
        FRowHeights.reserve(Rows);
        FCells.insert(FCells.begin() + (Position - 1), std::make_move_iterator(Added.begin()),
                      std::make_move_iterator(Added.end()));
        FRowHeights.insert(FRowHeights.begin() + (Position - 1), NewRowCount, 0.0);
    } catch (const std::bad_alloc&) {
        return 0;
    } catch (const std::length_error&) {
        return 0;
    }
    FMeasuredRowHeights.clear();
    ResetTableBorders();
    return GetRowCount();
}

int32_t TPDFTable::InsertColumns(int32_t Position, int32_t NewColumnCount) {
    if (NewColumnCount <= 0) return GetColumnCount();
    if (Position < 1 || Position > GetColumnCount() + 1) return 0;
    const int64_t Columns = int64_t(GetColumnCount()) + NewColumnCount;
    if (!TableCellsAllowed(std::max(GetRowCount(), 1), Columns)) return 0;
    try {
        const std::vector<TPDFTableCell> Fresh(NewColumnCount, TPDFTableCell::New());
        std::vector<std::vector<TPDFTableCell>> Added(FCells.size(), Fresh);
        FColumnWidths.reserve(Columns);
        for (std::vector<TPDFTableCell>& Row : FCells) Row.reserve(Columns);
        for (size_t R = 0; R < FCells.size(); ++R)
            FCells[R].insert(FCells[R].begin() + (Position - 1),
                             std::make_move_iterator(Added[R].begin()),
                             std::make_move_iterator(Added[R].end()));
        FColumnWidths.insert(FColumnWidths.begin() + (Position - 1), NewColumnCount, 0.0);
    } catch (const std::bad_alloc&) {
        return 0;
    } catch (const std::length_error&) {
        return 0;
    }
    FMeasuredRowHeights.clear();
    ResetTableBorders();
    return GetColumnCount();
}

// ---- Markup ----------------------------------------------------------------------------

std::u16string TPDFTable::FontPrefix(const TPDFTableCell& Cell) {
    std::string P;
    if (Cell.TextSize > 0) P = "<font size=" + FormatNumber(Cell.TextSize, 2) + "pt";
    std::string Color;
    const TPDFTableColor& T = Cell.TextColor;
    if (T.Count == 3)
        Color = std::string(1, '#').append(HexByte(T.C[0])).append(HexByte(T.C[1])).append(
            HexByte(T.C[2]));
    else if (T.Count == 4)
        Color = HexByte(T.C[0]) + HexByte(T.C[1]) + HexByte(T.C[2]) + HexByte(T.C[3]);
    if (!Color.empty()) {
        if (P.empty()) P = "<font";
        P += " color=" + Color;
    }
    if (!P.empty()) P += ">";
    return UTF8ToWide(P);
}

std::u16string TPDFTable::CellMarkup(const TPDFTableCell& Cell) {
    std::u16string M;
    switch (Cell.Alignment) {
        case caTopCenter:
        case caMiddleCenter:
        case caBottomCenter:
            M = u"<p align=center>";
            break;
        case caTopRight:
        case caMiddleRight:
        case caBottomRight:
            M = u"<p align=right>";
            break;
        default:
            break;
    }
    M += FontPrefix(Cell);
    M += Cell.HTMLText;
    return M;
}

// ---- Measuring -------------------------------------------------------------------------

// Each cell is measured once; a cell spanning rows then spreads the height
// it lacks evenly over the measured rows it covers.
void TPDFTable::MeasureRows(TPDFPainter& Painter) {
    const int32_t Rows = GetRowCount(), Columns = GetColumnCount();
    FMeasuredRowHeights.assign(Rows, 0);
    for (int32_t R = 0; R < Rows; ++R) {
        std::vector<TPDFTableCell>& Row = FCells[R];
        if (FRowHeights[R] != 0) {
            FMeasuredRowHeights[R] = FRowHeights[R];
            for (TPDFTableCell& Cell : Row) Cell.MeasuredHeight = 0;
            continue;
        }
        double Height = 0;
        for (int32_t C = 0; C < Columns; ++C) {
            TPDFTableCell& Cell = Row[C];
            if (Cell.IgnoreMerge) continue;
            const int64_t End =
                std::min<int64_t>(int64_t(C) + std::max(Cell.ColumnSpan, 1), Columns);
            double W = 0;
            for (int64_t I = C; I < End; ++I) W += FColumnWidths[I];
            W -= Cell.Borders[kLeft].Padding + Cell.Borders[kRight].Padding;
            double H = 0;
            if (W > 1) {
                Cell.MeasuredHeight = Painter.GetHTMLTextHeightWithDescent(W, CellMarkup(Cell));
                H = Cell.MeasuredHeight + Cell.Borders[kTop].Padding +
                    Cell.Borders[kBottom].Padding;
            }
            if (Cell.RowSpan == 1) Height = std::max(Height, H);
        }
        FMeasuredRowHeights[R] = Height;
    }
    // A cell of one row already counts in its row, or measured nothing (no
    // width): only cells that span rows can lack height here.
    for (int32_t R = 0; R < Rows; ++R) {
        for (const TPDFTableCell& Cell : FCells[R]) {
            if (Cell.RowSpan <= 1) continue;
            const double Need =
                Cell.MeasuredHeight + Cell.Borders[kTop].Padding + Cell.Borders[kBottom].Padding;
            const int64_t End = std::min<int64_t>(int64_t(R) + Cell.RowSpan, Rows);
            double Sum = 0;
            int64_t Collected = 0;
            for (int64_t I = R; I < End; ++I)
                if (FRowHeights[I] == 0) {
                    Sum += FMeasuredRowHeights[I];
                    ++Collected;
                }
            if (Need - Sum > 0 && Collected > 0) {
                const double Grow = (Need - Sum) / static_cast<double>(Collected);
                for (int64_t I = R; I < End; ++I)
                    if (FRowHeights[I] == 0) FMeasuredRowHeights[I] += Grow;
            }
        }
    }
}

// ---- Drawing ---------------------------------------------------------------------------

double TPDFTable::DrawTableRows(double Left, double Top, double Height, int32_t FirstRow,
                                int32_t LastRow, TPDFDocument* Doc) {
    if (!Doc || !Doc->PageTree()) return 0;
    auto* Painter = dynamic_cast<TPDFPainter*>(Doc->PageTree()->Painter());
    if (!Painter) return 0;
    return DrawTableRows(Left, Top, Height, FirstRow, LastRow, *Painter);
}

double TPDFTable::DrawTableRows(double Left, double Top, double Height, int32_t FirstRow,
                                int32_t LastRow, TPDFPainter& Painter) {
    if (FMeasuredRowHeights.size() != FCells.size()) MeasureRows(Painter);
    if (LastRow < 1) LastRow = GetRowCount();
    if (FirstRow < 1 || LastRow > GetRowCount() || FirstRow > LastRow) return 0;
    const double Bottom = Thousandths(Top - Height);
    double Pen = Top, Drawn = 0, Result = 0;
    for (int32_t A = FirstRow; A <= LastRow && Thousandths(Pen) >= Bottom; ++A) {
        const double H = FMeasuredRowHeights[A - 1];
        if (Thousandths(Pen - H) < Bottom) break;
        // A row of no height is passed over but counts as drawn, so that a
        // caller going on from the last row drawn comes to the table's end.
        FLastDrawnRow = A;
        if (H > 0) {
            DrawRow(Painter, A - 1, Left, Pen);
            Pen -= H;
            Result = Top - Pen;
            Drawn += H;
        }
    }
    DrawTableBorders(Painter, Left, Top, Drawn);
    return Result;
}

void TPDFTable::DrawRow(TPDFPainter& Painter, int32_t Row, double Left, double Top) {
    const int32_t Rows = GetRowCount(), Columns = GetColumnCount();
    double X = Left;
    const double T = Top;
    for (int32_t C = 0; C < Columns; X += FColumnWidths[C], ++C) {
        TPDFTableCell& Cell = FCells[Row][C];
        if (Cell.IgnoreMerge) {
            Cell.DrawnLeft = Cell.DrawnTop = Cell.DrawnWidth = Cell.DrawnHeight = 0;
            continue;
        }
        const double L = X;
        double W = 0, H = 0;
        const int64_t EndC = std::min<int64_t>(int64_t(C) + std::max(Cell.ColumnSpan, 0), Columns);
        for (int64_t I = C; I < EndC; ++I) W += FColumnWidths[I];
        const int64_t EndR = std::min<int64_t>(int64_t(Row) + std::max(Cell.RowSpan, 0), Rows);
        for (int64_t I = Row; I < EndR; ++I) H += FMeasuredRowHeights[I];
        Cell.DrawnLeft = L;
        Cell.DrawnTop = T;
        Cell.DrawnWidth = W;
        Cell.DrawnHeight = H;
        const double wl = Cell.Borders[kLeft].Width, wt = Cell.Borders[kTop].Width,
                     wr = Cell.Borders[kRight].Width, wb = Cell.Borders[kBottom].Width;
        const double pl = Cell.Borders[kLeft].Padding, pt = Cell.Borders[kTop].Padding,
                     pr = Cell.Borders[kRight].Padding, pb = Cell.Borders[kBottom].Padding;

        if (HasColor(Cell.BackgroundColor)) {
            SetFill(Painter, Cell.BackgroundColor);
            Painter.Rectangle(L + wl / 2, T - wt / 2, W - wl / 2 - wr / 2, H - wt / 2 - wb / 2,
                              true, false);
        }

        const double TW = W - pl - pr;
        if (TW > 1) {
            double V = 0;
            const bool Middle = Cell.Alignment >= caMiddleLeft && Cell.Alignment <= caMiddleRight;
            const bool Low = Cell.Alignment >= caBottomLeft;
            if (Middle || Low) {
                double M = Cell.MeasuredHeight;
                if (M == 0)
                    M = Painter.GetHTMLLimitedTextHeight(TW, FMeasuredRowHeights[Row] - pt - pb,
                                                         FontPrefix(Cell) + Cell.HTMLText);
                V = H - pt - pb - M;
                if (Middle) V /= 2;
            }
            const std::u16string Markup = CellMarkup(Cell);
            if (FRowHeights[Row] == 0)
                Painter.DrawHTMLText(L + pl, T - pt - V, TW, Markup);
            else  // what does not fit a fixed-height cell is not drawn
                Painter.DrawHTMLTextBox(L + pl, T - pt - V, TW, H - pt - pb, Markup);
        }

        if (FThinBorders) {
            Painter.SetLineWidth(0);
            SetLine(Painter, FThinBorderColor);
            StrokeLine(Painter, L, T, L, T - H);
            StrokeLine(Painter, L, T, L + W, T);
            continue;
        }
        const TPDFTableBorder* B = Cell.Borders.data();
        auto Draws = [](const TPDFTableBorder& Border) {
            return Border.Width > 0 && HasColor(Border.Color);
        };
        if (Draws(B[kLeft])) {
            SetFill(Painter, B[kLeft].Color);
            FillQuad(Painter, L, T, L, T - H, L + wl, T - H + wb, L + wl, T - wt);
        }
        if (Draws(B[kTop])) {
            SetFill(Painter, B[kTop].Color);
            FillQuad(Painter, L, T, L + W, T, L + W - wr, T - wt, L + wl, T - wt);
        }
        if (Draws(B[kRight])) {
            SetFill(Painter, B[kRight].Color);
            FillQuad(Painter, L + W, T, L + W, T - H, L + W - wr, T - H + wb, L + W - wr, T - wt);
        }
        if (Draws(B[kBottom])) {
            SetFill(Painter, B[kBottom].Color);
            FillQuad(Painter, L, T - H, L + W, T - H, L + W - wr, T - H + wb, L + wl, T - H + wb);
        }
    }
}

void TPDFTable::DrawTableBorders(TPDFPainter& Painter, double X0, double Y0, double TH) {
    const double TW = GetTotalWidth();
    if (FThinBorders) {
        Painter.SetLineWidth(0);
        SetLine(Painter, FThinBorderColor);
        StrokeLine(Painter, X0 + TW, Y0, X0 + TW, Y0 - TH);
        StrokeLine(Painter, X0, Y0 - TH, X0 + TW, Y0 - TH);
        return;
    }
    const TPDFTableBorder* B = FTableBorders.data();
    const double T1 = B[kLeft].Width, T2 = B[kTop].Width, T3 = B[kRight].Width,
                 T4 = B[kBottom].Width;
    auto Draws = [](const TPDFTableBorder& Border) {
        return Border.Width > 0 && HasColor(Border.Color);
    };
    if (Draws(B[kLeft])) {
        SetFill(Painter, B[kLeft].Color);
        FillQuad(Painter, X0, Y0, X0, Y0 - TH, X0 - T1, Y0 - TH - T4, X0 - T1, Y0 + T2);
    }
    if (Draws(B[kTop])) {
        SetFill(Painter, B[kTop].Color);
        FillQuad(Painter, X0, Y0, X0 + TW, Y0, X0 + TW + T3, Y0 + T2, X0 - T1, Y0 + T2);
    }
    if (Draws(B[kRight])) {
        SetFill(Painter, B[kRight].Color);
        FillQuad(Painter, X0 + TW, Y0, X0 + TW, Y0 - TH, X0 + TW + T3, Y0 - TH - T4, X0 + TW + T3,
                 Y0 + T2);
    }
    if (Draws(B[kBottom])) {
        SetFill(Painter, B[kBottom].Color);
        FillQuad(Painter, X0, Y0 - TH, X0 + TW, Y0 - TH, X0 + TW + T3, Y0 - TH - T4, X0 - T1,
                 Y0 - TH - T4);
    }
}

// ---- Properties ------------------------------------------------------------------------

double TPDFTable::GetCellDblProperty(int32_t RowNumber, int32_t ColumnNumber, int32_t Tag) const {
    const TPDFTableCell* C = Cell(RowNumber, ColumnNumber);
    if (!C) return 0;
    switch (Tag) {
        case 101:
            return C->DrawnLeft;
        case 102:
            return C->DrawnTop;
        case 103:
            return C->DrawnWidth;
        case 104:
            return C->DrawnHeight;
        case 105:
            return C->TextSize;
        default:
            break;
    }
    if (Tag >= 106 && Tag <= 109) return C->BackgroundColor.Component(Tag - 105);
    if (Tag >= 110 && Tag <= 113) return C->TextColor.Component(Tag - 109);
    if (Tag >= 114 && Tag <= 129) {
        const int32_t Component = (Tag - 114) / 4 + 1, Border = (Tag - 114) % 4;
        return C->Borders[Border].Color.Component(Component);
    }
    if (Tag >= 130 && Tag <= 133) return C->Borders[Tag - 130].Padding;
    if (Tag >= 134 && Tag <= 137) return C->Borders[Tag - 134].Width;
    return 0;
}

int32_t TPDFTable::GetCellIntProperty(int32_t RowNumber, int32_t ColumnNumber, int32_t Tag) const {
    const TPDFTableCell* C = Cell(RowNumber, ColumnNumber);
    if (!C) return 0;
    switch (Tag) {
        case 201:
            return C->Alignment;
        case 202:
            return C->RowSpan;
        case 203:
            return C->ColumnSpan;
        case 204:
            return C->BackgroundColor.Count;
        case 205:
            return C->TextColor.Count;
        default:
            break;
    }
    if (Tag >= 206 && Tag <= 209) return C->Borders[Tag - 206].Color.Count;
    return 0;
}

std::u16string TPDFTable::GetCellStrProperty(int32_t RowNumber, int32_t ColumnNumber,
                                             int32_t Tag) const {
    const TPDFTableCell* C = Cell(RowNumber, ColumnNumber);
    if (!C || Tag != 301) return {};
    return C->HTMLText;
}

}  // namespace velmo
