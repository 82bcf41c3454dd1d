/*
 * Finds which cells of an open sheet one value goes to, names that selection for the user, and
 * types the value into each cell through typeIntoCell, the commit path the in-place editor uses.
 * selectedCells asks newRecordColumn for a bank's or repeater group's growing last row and keeps
 * it out. setCells then queries each cell, counts those already showing the text, types into the
 * rest and gathers refusals under the sheet's own cell names. CellSetResult turns the counts and
 * refusals into status text.
 */
#include "sheets/SetCells.h"

#include <algorithm>

#include "formats/TextNumbers.h"
#include "items/ChannelBanks.h"
#include "overlay/NameTable.h"
#include "sheets/EditHistory.h"
#include "sheets/HeadlessSheet.h"
#include "sheets/ItemHandler.h"

namespace qx {

// Only the layout's last row is searched. The first selectable channel or repeater cell from the
// left whose index lies outside its owner's current range marks the new-record row. A layout with
// no rows, or no such cell, gives -1.
int newRecordColumn(const SheetLayout& layout, ItemHandler& handler) {
    const int last = layout.rowCount() - 1;
    if (last < 0) return -1;
    for (int c = 0; c < layout.colCount(); ++c) {
        const Cell& cell = layout.cell(c, last);
        if (!cell.selectable()) continue;
        if ((cell.cellType == cell::CT_Mch || cell.cellType == cell::CT_Rpt) &&
            ownerRange(handler.image(), handler.sheetContext(), CellRef::in(layout, cell))
                .outside(cell.index))
            return c;
    }
    return -1;
}

namespace {

// A value goes only to a selectable cell bound to an item number below kNoItem, which leaves out
// captions and fixed text.
bool takesValue(const Cell& cell) {
    return cell.selectable() && cell.item >= 0 && cell.item < kNoItem;
}

}  // namespace

std::vector<CellPos> selectedCells(SheetView& view, ItemHandler& handler) {
    std::vector<CellPos> cells;
    const SheetLayout& layout = view.layout();
    // -1 matches no row, so on sheets without a new-record row every row stays eligible.
    const int newRow = newRecordColumn(layout, handler) >= 0 ? layout.rowCount() - 1 : -1;
    if (!view.rangeHighlighted()) {
        const CellPos at = view.current();
        if (at.valid() && at.row != newRow && takesValue(view.cell(at.col, at.row)))
            cells.push_back(at);
        return cells;
    }
    // Rows form the outer loop, so cells come out row by row and left to right. view.inRange
    // decides what belongs to the highlighted block.
    for (int r = 0; r < view.rowCount(); ++r) {
        if (r == newRow) continue;
        for (int c = 0; c < view.colCount(); ++c)
            if (view.inRange(c, r) && takesValue(view.cell(c, r))) cells.push_back({c, r});
    }
    return cells;
}

std::string selectionName(SheetView& view, const std::vector<CellPos>& cells) {
    // Example: cells in column 2 of rows 4 to 6 under the caption "Rx (MHz)" give "the Rx (MHz)
    // cells of 3 rows". Add one cell in column 3 and the result becomes "the 4 highlighted cells".
    const std::string n = std::to_string(cells.size());
    if (cells.empty()) return "no cell";
    if (cells.size() == 1) return view.cellName(cells[0].col, cells[0].row);
    const bool oneColumn = std::all_of(cells.begin(), cells.end(),
                                       [&](const CellPos& c) { return c.col == cells[0].col; });
    const std::string caption =
        oneColumn ? view.columnCaption(cells[0].col, cells[0].row) : std::string();
    if (caption.empty()) return "the " + n + " highlighted cells";
    return "the " + caption + " cells of " + n + " rows";
}

std::string CellSetRefusal::text() const {
    return cell.empty() ? reason : cell + ": " + reason;
}

std::string CellSetResult::counts() const {
    std::string s = std::to_string(taken) + (taken == 1 ? " cell" : " cells") + " taken";
    // Example: taken 12, limited 2 and two refusals give "12 cells taken (2 limited to their
    // bounds), 2 refused".
    if (limited > 0) s += " (" + std::to_string(limited) + " limited to their bounds)";
    return s + ", " + std::to_string(refused.size()) + " refused";
}

std::string CellSetResult::summary(std::size_t named) const {
    std::string s = counts();
    // With named = 3 and five refusals, three are listed and "; and 2 more" follows. With named =
    // 0 only the counts appear.
    const std::size_t shown = std::min(named, refused.size());
    for (std::size_t i = 0; i < shown; ++i)
        s += (i == 0 ? ": " : "; ") + refused[i].text();
    if (shown > 0 && refused.size() > shown)
        s += "; and " + std::to_string(refused.size() - shown) + " more";
    return s;
}

CellSetResult setCells(SheetView& view, ItemHandler& handler, const std::vector<CellPos>& cells,
                       std::string_view text) {
    CellSetResult result;
    // Held for the whole loop, so the change to every cell joins one action of the edit history.
    const EditHistory::Action action(handler.history());
    // Trimmed only for comparing with what the cell shows. typeIntoCell still receives the text as
    // given.
    const std::string_view value = textnum::trim(text);
    ItemAnswer answer;
    for (const CellPos& at : cells) {
        // Each position is checked again here, so a cell that takes no value is refused by name
        // rather than typed into.
        if (!takesValue(view.cell(at.col, at.row))) {
            result.refused.push_back(
                {at, view.cellName(at.col, at.row), "this cell takes no value"});
            continue;
        }
        const CellRef ref = view.cellRef(at.col, at.row);
        // A cell already showing the text counts as taken, as the paste
        // counts it, and is left alone.
        handler.query(ref, answer);
        if (textnum::trim(answer.text) == value) {
            ++result.taken;
            continue;
        }
        const TypedResult typed = typeIntoCell(handler, ref, text);
        // A value clamped to the cell's bounds still counts as taken; limited records how many
        // were clamped.
        if (typed.taken) {
            ++result.taken;
            if (typed.limited) ++result.limited;
            continue;
        }
        result.refused.push_back({at, view.cellName(at.col, at.row), typed.reason});
    }
    return result;
}

}  // namespace qx
