// What the document needs of a table. The tables themselves are built by
// the content writer's TPDFTable, which derives from this class and installs
// its factory here; the document makes each table, keeps it until the
// document is freed, answers whether a table is one of its own, and has it
// draw rows on its current page.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/Objects.h"

namespace velmo {

class TPDFDocument;

// Cells one table may hold at most. A request beyond it (counts multiplied
// in 64 bits) is refused rather than attempted.
inline constexpr int64_t kMaxTableCells = 16'000'000;

// True when a table of RowCount rows and ColumnCount columns may be made:
// both counts at least 1 and their product within kMaxTableCells. Neither
// the product nor a caller's sum of counts can overflow before the check.
constexpr bool TableCellsAllowed(int64_t RowCount, int64_t ColumnCount) {
    return RowCount >= 1 && ColumnCount >= 1 && RowCount <= kMaxTableCells &&
           ColumnCount <= kMaxTableCells && RowCount * ColumnCount <= kMaxTableCells;
}

class TPDFTableBase : public TObject {
public:
    TPDFTableBase() = default;
    ~TPDFTableBase() override = default;
    TPDFTableBase(const TPDFTableBase&) = delete;
    TPDFTableBase& operator=(const TPDFTableBase&) = delete;

    // Draws rows FirstRow (1-based) to LastRow (below 1: the last row) on
    // Doc's current page, the table's top-left corner at (Left, Top),
    // stopping before the first row that would end below Top - Height.
    // Returns the height used and remembers the last row drawn.
    virtual double DrawTableRows(double Left, double Top, double Height, int32_t FirstRow,
                                 int32_t LastRow, TPDFDocument* Doc) = 0;
};

// The content writer's table maker, lent through the engine services;
// without it the document
// makes no tables. The factory is only asked for sizes TableCellsAllowed
// accepts; it may refuse (nil) or fail to allocate.
using TPDFTableFactory =
    std::function<std::unique_ptr<TPDFTableBase>(int32_t RowCount, int32_t ColumnCount)>;

}  // namespace velmo
