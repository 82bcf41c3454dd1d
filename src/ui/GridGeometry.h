#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

#include "overlay/SheetLayout.h"
#include "sheets/SheetView.h"
#include "ui/CellPainting.h"

namespace qx::ui {

// Where the cells of a sheet lie in a scrolled view: the fixed columns and
// rows stay where they are, the others move by the scroll offset, and the
// sheet's title bar stands above them all.
class GridGeometry {
public:
    void build(const SheetLayout& sheet);

    QRect cellRect(int col, int row, QPoint scroll) const;
    // `span` cells from (col, row) on to the right.
    QRect spanRect(int col, int row, int span, QPoint scroll) const;
    // Invalid outside the cells.
    CellPos cellAt(QPoint p, QPoint scroll) const;
    // The scrolled cells in a view of `view` (the fixed ones are always in view).
    CellSpan visibleSpan(QSize view, QPoint scroll) const;
    // The whole grid, title included.
    QSize fullSize() const { return {colX_.back(), title_ + rowY_.back()}; }
    int fixedWidth() const { return colX_[static_cast<std::size_t>(fixedCols_)]; }
    // From the top, title included.
    int fixedHeight() const { return title_ + rowY_[static_cast<std::size_t>(fixedRows_)]; }
    int titleHeight() const { return title_; }
    // The scroll offsets that put a scrolled column or row first in view.
    int scrollForCol(int col) const { return at(colX_, col) - at(colX_, fixedCols_); }
    int scrollForRow(int row) const { return at(rowY_, row) - at(rowY_, fixedRows_); }

    // Which ways a point of a view of `view` lies outside the scrolled
    // cells, as bits: towards those a drag scrolls.
    enum Side { kLeft = 1, kRight = 2, kUp = 4, kDown = 8 };
    int outside(QPoint p, QSize view) const;
    // The nearest point on the scrolled cells in view.
    QPoint clampedToCells(QPoint p, QSize view) const;

    // Columns `first`..`last` and rows likewise, as the view shows them.
    void colLanes(int first, int last, QPoint scroll, CellLanes& out) const;
    void rowLanes(int first, int last, QPoint scroll, CellLanes& out) const;

private:
    static int at(const std::vector<int>& v, int i) { return v[static_cast<std::size_t>(i)]; }

    // Left edge of each column and top of each row, unscrolled; one past the end.
    std::vector<int> colX_{0};
    std::vector<int> rowY_{0};
    int fixedCols_ = 0;
    int fixedRows_ = 0;
    int title_ = 0;
};

}  // namespace qx::ui
