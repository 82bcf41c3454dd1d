// The sheet's cursor and row ranges: how the current cell moves, which rows a
// range covers, and what the sheet lights while it does.
#include "sheets/SheetView.h"

#include <algorithm>

#include "comm/EvMan.h"

namespace qx {

// Scans every row of the column and keeps the selectable one closest to `row`; a tie keeps the
// earlier row because only a strictly smaller distance replaces it (from row 5 with rows 3 and 7
// selectable, 3 wins). Returns -1 when the column has none.
int SheetView::nearestInColumn(int col, int row) const {
    int best = -1;
    for (int r = 0; r < rowCount(); ++r) {
        if (selectable(col, r) && (best < 0 || std::abs(r - row) < std::abs(best - row))) best = r;
    }
    return best;
}

int SheetView::nearestInRow(int row, int col) const {
    int best = -1;
    for (int c = 0; c < colCount(); ++c) {
        if (selectable(c, row) && (best < 0 || std::abs(c - col) < std::abs(best - col))) best = c;
    }
    return best;
}

// Walks one column at a time in `dir`. Past an edge it fails unless `wrap`, which jumps to the
// other end; reaching the starting column again also fails, so a row with no other selectable cell
// cannot loop forever.
bool SheetView::stepHorizontal(CellPos& at, int dir, bool wrap) const {
    const int start = at.col;
    int c = at.col;
    while (true) {
        c += dir;
        if (c < 0 || c >= colCount()) {
            if (!wrap) return false;
            c = c < 0 ? colCount() - 1 : 0;
        }
        if (c == start) return false;  // a full circle
        if (selectable(c, at.row)) {
            at.col = c;
            return true;
        }
        // A column with no selectable cell in this row is still entered, at its cell nearest the
        // remembered row, so crossing a gap lands near where the cursor was heading, not at the
        // top.
        if (const int r = nearestInColumn(c, remembered_.row); r >= 0) {
            at = {c, r};
            return true;
        }
    }
}

// The vertical twin of stepHorizontal: rows in `dir`, and a row without a selectable cell in this
// column is entered at the cell nearest the remembered column.
bool SheetView::stepVertical(CellPos& at, int dir, bool wrap) const {
    const int start = at.row;
    int r = at.row;
    while (true) {
        r += dir;
        if (r < 0 || r >= rowCount()) {
            if (!wrap) return false;
            r = r < 0 ? rowCount() - 1 : 0;
        }
        if (r == start) return false;
        if (selectable(at.col, r)) {
            at.row = r;
            return true;
        }
        if (const int c = nearestInRow(r, remembered_.col); c >= 0) {
            at = {c, r};
            return true;
        }
    }
}

// When both `dx` and `dy` are set, only `dx` is used. Steps stop at the first one that finds no
// cell, so `dx` = 5 with two cells left moves two.
DispatchOutcome SheetView::moveCursor(int dx, int dy, bool extend) {
    DispatchOutcome out;
    if (!hasCursor()) return out;
    CellPos target = current_;
    const CellPos rememberedBefore = remembered_;
    if (dx != 0) {
        const int dir = dx > 0 ? 1 : -1;
        // Wrapping only for single steps in a choice window without scroll bars, where the whole
        // grid is in sight; page moves never wrap.
        const bool wrap = choiceMode() && !scrollBars_ && std::abs(dx) == 1;
        for (int i = 0; i < std::abs(dx) && stepHorizontal(target, dir, wrap); ++i)
            remembered_.col = target.col;
    } else if (dy != 0) {
        const int dir = dy > 0 ? 1 : -1;
        const bool wrap = choiceMode() && !scrollBars_ && std::abs(dy) == 1;
        for (int i = 0; i < std::abs(dy) && stepVertical(target, dir, wrap); ++i)
            remembered_.row = target.row;
    }
    // Nothing moved or the target is refused: the remembered row and column go back, so a failed
    // move does not change where later moves aim.
    if (target == current_) {
        remembered_ = rememberedBefore;
        return out;
    }
    if (!canSelect(target.col, target.row, extend)) {
        remembered_ = rememberedBefore;
        return out;
    }
    makeCurrent(target, extend, out);
    return out;
}

// `rangeChanged` is set when a range was lit before or after, so the view also repaints a
// highlight that is just being cleared.
void SheetView::makeCurrent(CellPos at, bool extend, DispatchOutcome& out) {
    const CellPos old = current_;
    current_ = at;
    out.cursorMoved |= old != at;
    if (old != at) refreshEditMenu();
    out.scrollLeft |= at.col <= firstSelectable_.col;
    out.scrollTop |= at.row <= firstSelectable_.row;
    const bool hadRange = rangeHighlighted();
    updateRange(old.row, extend);
    out.rangeChanged |= hadRange || rangeHighlighted();
}

// A range only grows with Shift under a multi-select style or an already lit range, outside a
// delete, and when both rows may join; anything else re-anchors on the new cell and clears the
// range.
void SheetView::updateRange(int oldRow, bool extend) {
    const bool mode = layout_.style().multiSelect != MultiSelect::None || rangeHighlighted();
    const bool extension = extend && mode && !deleting_ && oldRow >= 0 && mayJoin(oldRow) &&
                           mayJoin(current_.row) && anchor_.valid();
    if (!extension) {
        anchor_ = current_;
        clearRange();
        return;
    }
    // Rebuilt from scratch each time: anchor (2,1) and current (0,4) light columns 0..2 of rows
    // 1..4.
    std::fill(flags_.begin(), flags_.end(), 0);
    const int left = std::min(anchor_.col, current_.col);
    const int right = std::max(anchor_.col, current_.col);
    const int top = std::min(anchor_.row, current_.row);
    const int bottom = std::max(anchor_.row, current_.row);
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c)
            flags(c, r) |= kInRange;
    rangeState_ |= kRangeOn;
    markLines();
}

// Line style only: every row holding an in-range cell is lit across all its non-fixed columns.
void SheetView::markLines() {
    if (layout_.style().multiSelect != MultiSelect::Line) return;
    const int fixed = layout_.fixedCols();
    for (int r = 0; r < rowCount(); ++r) {
        bool marked = false;
        for (int c = 0; c < colCount() && !marked; ++c)
            marked = flags(c, r) & kInRange;
        if (!marked) continue;
        for (int c = fixed; c < colCount(); ++c)
            flags(c, r) |= kOnLine;
    }
}

void SheetView::clearRange() {
    if (rangeHighlighted()) std::fill(flags_.begin(), flags_.end(), 0);
    rangeState_ &= ~kRangeOn;
}

// Returned low first, whichever way the range was dragged.
std::pair<int, int> SheetView::rangeRecords() const {
    const int fixed = layout_.fixedCols();
    const int a = layout_.cell(fixed, anchor_.row).index;
    const int b = layout_.cell(fixed, current_.row).index;
    return {std::min(a, b), std::max(a, b)};
}

// Lights every cell of the current cell's item whose index lies in `low`..`high`, anywhere in the
// grid. If no cell holds the far index, the anchor stays on the current cell.
void SheetView::reselect(int low, int high) {
    std::fill(flags_.begin(), flags_.end(), 0);
    const Cell& here = layout_.cell(current_.col, current_.row);
    // The end away from the cursor anchors the range, so Shift grows it on.
    const int far = here.index == low ? high : low;
    anchor_ = current_;
    for (int r = 0; r < rowCount(); ++r) {
        for (int c = 0; c < colCount(); ++c) {
            const Cell& x = layout_.cell(c, r);
            if (x.item != here.item || x.index < low || x.index > high) continue;
            flags(c, r) |= kInRange;
            if (x.index == far) anchor_ = {c, r};
        }
    }
    rangeState_ |= kRangeOn;
    markLines();
}

}  // namespace qx
