#include "sheets/Refresh.h"

namespace qx {

bool refreshSelects(int mask, const CellRef& e, const CellRef& o) {
    const bool sameType = o.cellType == e.cellType;
    const bool sameItem = o.item == e.item;
    // Labels and borders only follow their cell type or item.
    if (o.item == kNoItem)
        return ((mask & kRefreshCellType) && sameType) || ((mask & kRefreshColumn) && sameItem);
    // A title cell has no row: row-wise bits select nothing.
    const bool rows = e.cellType != kTitleCellType;
    const int d = o.record - e.record;
    return ((mask & kRefreshCell) && sameItem && d == 0) ||
           ((mask & kRefreshCellType) && sameType) || ((mask & kRefreshColumn) && sameItem) ||
           ((mask & kRefreshRow) && rows && d == 0) ||
           ((mask & kRefreshNeighbours) && sameType && d >= -1 && d <= 1) || (mask & kRefreshAll) ||
           ((mask & kRefreshBelow) && rows && d >= 0) || ((mask & kRefreshAbove) && rows && d <= 0);
}

}  // namespace qx
