#include "sheets/Refresh.h"

#include "comm/BusMessages.h"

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

std::optional<RefreshRequest> redrawRequest(int type, std::int32_t first) {
    // Cell type 0 is a record's: a title would make the record masks select nothing.
    switch (type) {
        case busmsg::kRedrawAll:
            return RefreshRequest{kRefreshAll, CellRef::temporary(0, kNoItem, 0)};
        case busmsg::kRedrawItem:
            return RefreshRequest{kRefreshColumn, CellRef::temporary(0, first, 0)};
        case busmsg::kRedrawRecord:
            return RefreshRequest{kRefreshRow, CellRef::temporary(0, kNoItem, first)};
        case busmsg::kRedrawAtOrAbove:
            return RefreshRequest{kRefreshBelow, CellRef::temporary(0, kNoItem, first)};
        default:
            break;
    }
    return std::nullopt;
}

}  // namespace qx
