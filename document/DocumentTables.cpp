// The tables a document owns: made through the content writer's factory,
// kept until the document is freed, and drawn on the current page.
#include <new>
#include <stdexcept>

#include "document/Document.h"
#include "document/EngineServices.h"
#include "document/TableBase.h"
#include "core/ScopeGuard.h"

namespace velmo {

TPDFTableBase* TPDFDocument::CreateTable(int32_t RowCount, int32_t ColumnCount) {
    if (!TableCellsAllowed(RowCount, ColumnCount)) return nullptr;
    if (!FServices || !FServices->NewTable) return nullptr;
    const TPDFTableFactory& Factory = FServices->NewTable;
    // A table too large for the memory there is, is no table; the failed
    // allocation does not reach the caller.
    try {
        std::unique_ptr<TPDFTableBase> Table = Factory(RowCount, ColumnCount);
        if (!Table) return nullptr;
        TPDFTableBase* Made = Table.get();
        FTableIndex.insert(Made);
        TOnUnwind unindex([&] { FTableIndex.erase(Made); });
        FTables.push_back(std::move(Table));
        return Made;
    } catch (const std::bad_alloc&) {
        return nullptr;
    } catch (const std::length_error&) {
        return nullptr;
    }
}

TPDFTableBase* TPDFDocument::FindTable(const TPDFTableBase* Table) const {
    // Only the address is compared: a caller's handle may name a table of
    // another document or none at all.
    const auto It = FTableIndex.find(Table);
    return It != FTableIndex.end() ? const_cast<TPDFTableBase*>(*It) : nullptr;
}

double TPDFDocument::DrawTableRows(TPDFTableBase* Table, double Left, double Top, double Height,
                                   int32_t FirstRow, int32_t LastRow) {
    if (!Table) return 0;
    return Table->DrawTableRows(Left, Top, Height, FirstRow, LastRow, this);
}

}  // namespace velmo
