#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sheets/SheetView.h"

namespace qx {

class ItemHandler;
class SheetLayout;

// A sheet whose last row is where a new channel or repeater goes (its record
// cells lie beyond the records of their bank or repeater group): the column
// of a cell of that row that takes the cursor; -1 for any other sheet.
int newRecordColumn(const SheetLayout& layout, ItemHandler& handler);

// The cells a value set on the sheet now goes to: with rows highlighted,
// every cell of the highlighted block that takes a value, row by row and
// left to right; else the current cell. A bank's new row is never part of
// it: one value typed there adds a channel, which a value set on many cells
// must not do once for each.
std::vector<CellPos> selectedCells(SheetView& view, ItemHandler& handler);

// The cells a value goes to, in words for the user: "the Rx (MHz) cells
// of 3 rows" for one column, else "the 5 highlighted cells".
std::string selectionName(SheetView& view, const std::vector<CellPos>& cells);

struct CellSetRefusal {
    CellPos at;
    std::string cell;    // as the sheet names it: "Rx (MHz), 1-  5"
    std::string reason;  // why, in the user's words
    // "CELL: REASON", as the in-place editor tells a refusal.
    std::string text() const;
};

struct CellSetResult {
    int taken = 0;    // cells that took the value, or showed it already
    int limited = 0;  // of those, cells that took the nearest value in bounds
    std::vector<CellSetRefusal> refused;
    bool complete() const { return refused.empty(); }
    // "12 cells taken, 2 refused"
    std::string counts() const;
    // The counts, then the first `named` refusals and how many more there
    // are: "12 cells taken, 2 refused: CELL: REASON; CELL: REASON".
    std::string summary(std::size_t named = 3) const;
};

// Types `text` into each of `cells` of the sheet as the in-place editor
// commits it (the path one typed value and the paste take), as one action
// of the edit history. A cell that refuses it keeps its value and is named;
// the others still take it.
CellSetResult setCells(SheetView& view, ItemHandler& handler, const std::vector<CellPos>& cells,
                       std::string_view text);

}  // namespace qx
