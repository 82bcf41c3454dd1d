/*
 * Checks refreshSelects case by case: for a refresh mask, the cell whose event asked for it and
 * some other cell, whether that other cell is picked. The cases cover one mask per row of the
 * table, some of them against a title source, a label with kNoItem and a cell of another type.
 * Each case pairs a cell the mask should pick with one it should not.
 */
#include <gtest/gtest.h>

#include "overlay/ItemIds.h"
#include "sheets/Refresh.h"

namespace qx {
namespace {

TEST(Refresh, MaskBitsSelectTheCellsTheyName) {
    const CellRef event = CellRef::temporary(cell::CT_UserTone, item::CL_UTone_Encode, 5);
    const CellRef title = CellRef::temporary(kTitleCellType, item::CL_UTone_Encode, 5);
    const CellRef self = event;
    const CellRef rowMate = CellRef::temporary(cell::CT_UserTone, item::CL_UTone_Dec_Low, 5);
    const CellRef next = CellRef::temporary(cell::CT_UserTone, item::CL_UTone_Dec_Low, 6);
    const CellRef column = CellRef::temporary(cell::CT_UserTone, item::CL_UTone_Encode, 9);
    // A different cell type and record 2, so it is outside the event's cell type and lies above
    // record 5.
    const CellRef above = CellRef::temporary(cell::CT_Null, item::CL_Comm_Tot_Timer, 2);
    // A label of the event's own type with kNoItem: All, Row and the record masks pass it by, and
    // only CellType picks it.
    const CellRef label = CellRef::temporary(cell::CT_UserTone, kNoItem, 5);
    const struct {
        int mask;
        const CellRef& from;
        const CellRef& other;
        bool selected;
    } cases[] = {
        {kRefreshCell, event, self, true},          {kRefreshCell, event, rowMate, false},
        {kRefreshCellType, event, column, true},    {kRefreshCellType, event, above, false},
        {kRefreshColumn, event, column, true},      {kRefreshColumn, event, next, false},
        {kRefreshRow, event, rowMate, true},        {kRefreshRow, event, next, false},
        {kRefreshRow, title, rowMate, false},       {kRefreshNeighbours, event, next, true},
        {kRefreshNeighbours, event, column, false}, {kRefreshAll, event, above, true},
        {kRefreshAll, event, label, false},         {kRefreshCellType, event, label, true},
        {kRefreshBelow, event, next, true},         {kRefreshBelow, event, above, false},
        {kRefreshAbove, event, above, true},        {kRefreshAbove, title, above, false},
        {kRefreshRow, event, label, false},
    };
    // A failing case prints its mask and the other cell's item and record, since the table has no
    // case names.
    for (const auto& c : cases)
        EXPECT_EQ(refreshSelects(c.mask, c.from, c.other), c.selected)
            << c.mask << " item " << c.other.item << " record " << c.other.record;
}

}  // namespace
}  // namespace qx
