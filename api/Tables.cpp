// Tables of HTML cells through the public class: IDs that name a table only
// while its document is selected, lengths in the caller's units and origin,
// and rows drawn inside the same bracket as other HTML text, so that cell
// text never inherits the host's plain-text state.
#include <cmath>
#include <initializer_list>
#include <string>

#include "api/HtmlStateGuard.h"
#include "api/VelmoPDFImpl.h"
#include "content/Painter.h"
#include "content/Table.h"

namespace velmo {

namespace {

// Lengths that may reach the layout: a non-finite one would only carry NaN
// or infinity into every measure after it.
bool FiniteLengths(std::initializer_list<double> Values) {
    for (double V : Values)
        if (!std::isfinite(V)) return false;
    return true;
}

bool ScaledTag(int32_t Tag) { return (Tag >= 101 && Tag <= 104) || (Tag >= 130 && Tag <= 137); }

}  // namespace

TPDFTable* TVelmoPDFImpl::FindTable(int32_t TableID) const {
    auto* Base = static_cast<TPDFTableBase*>(IDToObject(TableID, TVPLIDKind::idTable));
    // The document is asked before the object is touched: an ID of another
    // document's table names nothing here.
    if (Base == nullptr || FSelDoc->FindTable(Base) == nullptr) return nullptr;
    return dynamic_cast<TPDFTable*>(Base);
}

// ---------------------------------------------------------------------------
// Making and sizing

int32_t TVelmoPDFImpl::CreateTable(int32_t RowCount, int32_t ColumnCount) {
    TPDFTableBase* Table = FSelDoc->CreateTable(RowCount, ColumnCount);
    return Table ? ObjectToID(Table, TVPLIDKind::idTable, FSelDoc) : 0;
}

int32_t TVelmoPDFImpl::GetTableRowCount(int32_t TableID) {
    const TPDFTable* T = FindTable(TableID);
    return T ? T->GetRowCount() : 0;
}

int32_t TVelmoPDFImpl::GetTableColumnCount(int32_t TableID) {
    const TPDFTable* T = FindTable(TableID);
    return T ? T->GetColumnCount() : 0;
}

int32_t TVelmoPDFImpl::InsertTableRows(int32_t TableID, int32_t Position, int32_t NewRowCount) {
    TPDFTable* T = FindTable(TableID);
    if (T == nullptr || NewRowCount < 1 || Position < 1 || Position > T->GetRowCount() + 1)
        return 0;
    return T->InsertRows(Position, NewRowCount);
}

int32_t TVelmoPDFImpl::InsertTableColumns(int32_t TableID, int32_t Position, int32_t NewColumnCount) {
    TPDFTable* T = FindTable(TableID);
    if (T == nullptr || NewColumnCount < 1 || Position < 1 || Position > T->GetColumnCount() + 1)
        return 0;
    return T->InsertColumns(Position, NewColumnCount);
}

int32_t TVelmoPDFImpl::AppendTableRows(int32_t TableID, int32_t NewRowCount) {
    const TPDFTable* T = FindTable(TableID);
    return T ? InsertTableRows(TableID, T->GetRowCount() + 1, NewRowCount) : 0;
}

int32_t TVelmoPDFImpl::AppendTableColumns(int32_t TableID, int32_t NewColumnCount) {
    const TPDFTable* T = FindTable(TableID);
    return T ? InsertTableColumns(TableID, T->GetColumnCount() + 1, NewColumnCount) : 0;
}

int32_t TVelmoPDFImpl::SetTableColumnWidth(int32_t TableID, int32_t FirstColumn, int32_t LastColumn,
                                       double NewWidth) {
    TPDFTable* T = FindTable(TableID);
    if (T == nullptr || !FiniteLengths({NewWidth})) return 0;
    return T->SetColumnWidth(FirstColumn, LastColumn, UnitsToPoints(NewWidth)) ? 1 : 0;
}

int32_t TVelmoPDFImpl::SetTableRowHeight(int32_t TableID, int32_t FirstRow, int32_t LastRow,
                                     double NewHeight) {
    TPDFTable* T = FindTable(TableID);
    if (T == nullptr || !FiniteLengths({NewHeight})) return 0;
    return T->SetRowHeight(FirstRow, LastRow, UnitsToPoints(NewHeight)) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Cells

int32_t TVelmoPDFImpl::SetTableCellContent(int32_t TableID, int32_t RowNumber, int32_t ColumnNumber,
                                       const std::u16string& HTMLText) {
    TPDFTable* T = FindTable(TableID);
    return T && T->SetCellContent(RowNumber, ColumnNumber, HTMLText) ? 1 : 0;
}

int32_t TVelmoPDFImpl::MergeTableCells(int32_t TableID, int32_t FirstRow, int32_t FirstColumn,
                                   int32_t LastRow, int32_t LastColumn) {
    TPDFTable* T = FindTable(TableID);
    return T && T->MergeCells(FirstRow, FirstColumn, LastRow, LastColumn) ? 1 : 0;
}

int32_t TVelmoPDFImpl::SetTableCellAlignment(int32_t TableID, int32_t FirstRow, int32_t FirstColumn,
                                         int32_t LastRow, int32_t LastColumn,
                                         int32_t NewCellAlignment) {
    TPDFTable* T = FindTable(TableID);
    return T && T->SetCellAlignment(FirstRow, FirstColumn, LastRow, LastColumn, NewCellAlignment)
               ? 1
               : 0;
}

int32_t TVelmoPDFImpl::SetTableCellBackgroundColor(int32_t TableID, int32_t FirstRow,
                                               int32_t FirstColumn, int32_t LastRow,
                                               int32_t LastColumn, double Red, double Green,
                                               double Blue) {
    TPDFTable* T = FindTable(TableID);
    return T && T->SetBackgroundColor(FirstRow, FirstColumn, LastRow, LastColumn, Red, Green, Blue)
               ? 1
               : 0;
}

int32_t TVelmoPDFImpl::SetTableCellBackgroundColorCMYK(int32_t TableID, int32_t FirstRow,
                                                   int32_t FirstColumn, int32_t LastRow,
                                                   int32_t LastColumn, double C, double M, double Y,
                                                   double K) {
    TPDFTable* T = FindTable(TableID);
    return T && T->SetBackgroundColorCMYK(FirstRow, FirstColumn, LastRow, LastColumn, C, M, Y, K)
               ? 1
               : 0;
}

int32_t TVelmoPDFImpl::SetTableCellTextColor(int32_t TableID, int32_t FirstRow, int32_t FirstColumn,
                                         int32_t LastRow, int32_t LastColumn, double Red,
                                         double Green, double Blue) {
    TPDFTable* T = FindTable(TableID);
    return T && T->SetTextColor(FirstRow, FirstColumn, LastRow, LastColumn, Red, Green, Blue) ? 1
                                                                                              : 0;
}

int32_t TVelmoPDFImpl::SetTableCellTextColorCMYK(int32_t TableID, int32_t FirstRow, int32_t FirstColumn,
                                             int32_t LastRow, int32_t LastColumn, double C,
                                             double M, double Y, double K) {
    TPDFTable* T = FindTable(TableID);
    return T && T->SetTextColorCMYK(FirstRow, FirstColumn, LastRow, LastColumn, C, M, Y, K) ? 1 : 0;
}

int32_t TVelmoPDFImpl::SetTableCellTextSize(int32_t TableID, int32_t FirstRow, int32_t FirstColumn,
                                        int32_t LastRow, int32_t LastColumn, double NewTextSize) {
    TPDFTable* T = FindTable(TableID);
    if (T == nullptr || !FiniteLengths({NewTextSize})) return 0;
    return T->SetTextSize(FirstRow, FirstColumn, LastRow, LastColumn, NewTextSize) ? 1 : 0;
}

int32_t TVelmoPDFImpl::SetTableCellBorderColor(int32_t TableID, int32_t FirstRow, int32_t FirstColumn,
                                           int32_t LastRow, int32_t LastColumn, int32_t BorderIndex,
                                           double Red, double Green, double Blue) {
    TPDFTable* T = FindTable(TableID);
    return T && T->SetBorderColor(FirstRow, FirstColumn, LastRow, LastColumn, BorderIndex, Red,
                                  Green, Blue)
               ? 1
               : 0;
}

int32_t TVelmoPDFImpl::SetTableCellBorderColorCMYK(int32_t TableID, int32_t FirstRow,
                                               int32_t FirstColumn, int32_t LastRow,
                                               int32_t LastColumn, int32_t BorderIndex, double C,
                                               double M, double Y, double K) {
    TPDFTable* T = FindTable(TableID);
    return T && T->SetBorderColorCMYK(FirstRow, FirstColumn, LastRow, LastColumn, BorderIndex, C, M,
                                      Y, K)
               ? 1
               : 0;
}

int32_t TVelmoPDFImpl::SetTableCellBorderWidth(int32_t TableID, int32_t FirstRow, int32_t FirstColumn,
                                           int32_t LastRow, int32_t LastColumn, int32_t BorderIndex,
                                           double NewWidth) {
    TPDFTable* T = FindTable(TableID);
    if (T == nullptr || !FiniteLengths({NewWidth})) return 0;
    return T->SetBorderWidth(FirstRow, FirstColumn, LastRow, LastColumn, BorderIndex,
                             UnitsToPoints(NewWidth))
               ? 1
               : 0;
}

int32_t TVelmoPDFImpl::SetTableCellPadding(int32_t TableID, int32_t FirstRow, int32_t FirstColumn,
                                       int32_t LastRow, int32_t LastColumn, int32_t BorderIndex,
                                       double NewPadding) {
    TPDFTable* T = FindTable(TableID);
    if (T == nullptr || !FiniteLengths({NewPadding})) return 0;
    return T->SetBorderPadding(FirstRow, FirstColumn, LastRow, LastColumn, BorderIndex,
                               UnitsToPoints(NewPadding))
               ? 1
               : 0;
}

// ---------------------------------------------------------------------------
// The table's own borders

int32_t TVelmoPDFImpl::SetTableBorderColor(int32_t TableID, int32_t BorderIndex, double Red,
                                       double Green, double Blue) {
    TPDFTable* T = FindTable(TableID);
    return T && T->SetTableBorderColor(BorderIndex, Red, Green, Blue) ? 1 : 0;
}

int32_t TVelmoPDFImpl::SetTableBorderColorCMYK(int32_t TableID, int32_t BorderIndex, double C, double M,
                                           double Y, double K) {
    TPDFTable* T = FindTable(TableID);
    return T && T->SetTableBorderColorCMYK(BorderIndex, C, M, Y, K) ? 1 : 0;
}

int32_t TVelmoPDFImpl::SetTableBorderWidth(int32_t TableID, int32_t BorderIndex, double NewWidth) {
    TPDFTable* T = FindTable(TableID);
    if (T == nullptr || !FiniteLengths({NewWidth})) return 0;
    return T->SetTableBorderWidth(BorderIndex, UnitsToPoints(NewWidth)) ? 1 : 0;
}

int32_t TVelmoPDFImpl::SetTableThinBorders(int32_t TableID, int32_t ThinBorders, double Red,
                                       double Green, double Blue) {
    TPDFTable* T = FindTable(TableID);
    if (T == nullptr || (ThinBorders != 0 && ThinBorders != 1)) return 0;
    T->SetThinBorders(ThinBorders == 1, Red, Green, Blue);
    return 1;
}

int32_t TVelmoPDFImpl::SetTableThinBordersCMYK(int32_t TableID, int32_t ThinBorders, double C, double M,
                                           double Y, double K) {
    TPDFTable* T = FindTable(TableID);
    if (T == nullptr || (ThinBorders != 0 && ThinBorders != 1)) return 0;
    T->SetThinBordersCMYK(ThinBorders == 1, C, M, Y, K);
    return 1;
}

// ---------------------------------------------------------------------------
// Drawing

double TVelmoPDFImpl::DrawTableRows(int32_t TableID, double Left, double Top, double Height,
                                int32_t FirstRow, int32_t LastRow) {
    TPDFTable* T = FindTable(TableID);
    if (T == nullptr || !FiniteLengths({Left, Top, Height})) return 0;
    EnsureFont();
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    double Drawn = 0;
    {
        THTMLStateGuard Guard(*P, true);
        FSelDoc->SetHTMLFonts();
        Drawn = FSelDoc->DrawTableRows(T, XToPoints(Left), YToPoints(Top), UnitsToPoints(Height),
                                       FirstRow, LastRow);
    }
    return HasCompatibility(100) ? Drawn : Drawn * FSelDoc->FScale;
}

int32_t TVelmoPDFImpl::GetTableLastDrawnRow(int32_t TableID) {
    const TPDFTable* T = FindTable(TableID);
    return T ? T->GetLastDrawnRow() : 0;
}

// ---------------------------------------------------------------------------
// Cell properties

double TVelmoPDFImpl::GetTableCellDblProperty(int32_t TableID, int32_t RowNumber, int32_t ColumnNumber,
                                          int32_t Tag) {
    const TPDFTable* T = FindTable(TableID);
    // A missing cell gives 0, not a position mirrored from 0.
    if (T == nullptr || RowNumber < 1 || RowNumber > T->GetRowCount() || ColumnNumber < 1 ||
        ColumnNumber > T->GetColumnCount())
        return 0;
    double V = T->GetCellDblProperty(RowNumber, ColumnNumber, Tag);
    if (ScaledTag(Tag)) V *= FSelDoc->FScale;
    const int32_t Origin = FSelDoc->FOrigin;
    if (Tag == 101 && (Origin == 2 || Origin == 3)) V = PageWidth() - V;
    if (Tag == 102 && (Origin == 1 || Origin == 2)) V = PageHeight() - V;
    return V;
}

int32_t TVelmoPDFImpl::GetTableCellIntProperty(int32_t TableID, int32_t RowNumber, int32_t ColumnNumber,
                                           int32_t Tag) {
    const TPDFTable* T = FindTable(TableID);
    return T ? T->GetCellIntProperty(RowNumber, ColumnNumber, Tag) : 0;
}

std::u16string TVelmoPDFImpl::GetTableCellStrProperty(int32_t TableID, int32_t RowNumber,
                                                  int32_t ColumnNumber, int32_t Tag) {
    const TPDFTable* T = FindTable(TableID);
    return T ? T->GetCellStrProperty(RowNumber, ColumnNumber, Tag) : std::u16string();
}

}  // namespace velmo
