/*
 * Converts between grid cells and pixel positions. build turns the sheet's column widths and row
 * heights into running edge offsets, and every other method reads only those edges, the frozen
 * leading columns and rows, and the title band height. They place cells, find the cell under a
 * point and find the scrolled cells in view. build must run before any other method, and again
 * whenever the sheet's sizes change.
 */
#include "ui/GridGeometry.h"

#include <algorithm>

namespace qx::ui {

// Each edge list starts at 0 and holds one more entry than there are cells; widths 30 and 50 give
// 0, 30, 80, so column c covers colX_[c] up to colX_[c+1].
void GridGeometry::build(const SheetLayout& sheet) {
    colX_.assign(1, 0);
    for (int c = 0; c < sheet.colCount(); ++c)
        colX_.push_back(colX_.back() + sheet.colWidth(c));
    rowY_.assign(1, 0);
    for (int r = 0; r < sheet.rowCount(); ++r)
        rowY_.push_back(rowY_.back() + sheet.rowHeight(r));
    fixedCols_ = sheet.fixedCols();
    fixedRows_ = sheet.fixedRows();
    title_ = sheet.titleHeight();
}

QRect GridGeometry::cellRect(int col, int row, QPoint scroll) const {
    int x = at(colX_, col);
    int y = title_ + at(rowY_, row);
    // Only cells past the frozen ones move with the scroll offset.
    if (col >= fixedCols_) x -= scroll.x();
    if (row >= fixedRows_) y -= scroll.y();
    return {x, y, at(colX_, col + 1) - at(colX_, col), at(rowY_, row + 1) - at(rowY_, row)};
}

QRect GridGeometry::spanRect(int col, int row, int span, QPoint scroll) const {
    QRect r = cellRect(col, row, scroll);
    r.setRight(cellRect(col + span - 1, row, scroll).right());
    return r;
}

CellPos GridGeometry::cellAt(QPoint p, QPoint scroll) const {
    if (p.y() < title_ || p.x() < 0) return {};
    int x = p.x();
    int y = p.y() - title_;
    // y has already lost the title band, so it is compared with the frozen height less that band.
    if (x >= fixedWidth()) x += scroll.x();
    if (y >= fixedHeight() - title_) y += scroll.y();
    // upper_bound minus one finds the last edge not above x; with edges 0, 30, 80, x = 30 gives
    // column 1 and x = 80 gives 2, which is then rejected as past the last cell.
    const auto col = std::upper_bound(colX_.begin(), colX_.end(), x) - colX_.begin() - 1;
    const auto row = std::upper_bound(rowY_.begin(), rowY_.end(), y) - rowY_.begin() - 1;
    const auto cols = static_cast<std::ptrdiff_t>(colX_.size()) - 1;
    const auto rows = static_cast<std::ptrdiff_t>(rowY_.size()) - 1;
    if (col < 0 || col >= cols || row < 0 || row >= rows) return {};
    return {static_cast<int>(col), static_cast<int>(row)};
}

CellSpan GridGeometry::visibleSpan(QSize view, QPoint scroll) const {
    const int left = scroll.x() + fixedWidth();
    const int right = scroll.x() + view.width();
    const int top = scroll.y() + fixedHeight() - title_;
    const int bottom = scroll.y() + view.height() - title_;
    auto index = [](const std::vector<int>& edges, int v) {
        return static_cast<int>(std::upper_bound(edges.begin(), edges.end(), v) - edges.begin()) -
               1;
    };
    CellSpan s;
    s.left = std::max(fixedCols_, index(colX_, left));
    // colX_.size() - 2 is the last column index, which keeps a view wider than the sheet in range.
    s.right = std::min(static_cast<int>(colX_.size()) - 2, index(colX_, right));
    s.top = std::max(fixedRows_, index(rowY_, top));
    s.bottom = std::min(static_cast<int>(rowY_.size()) - 2, index(rowY_, bottom));
    return s;
}

// The result is a bitwise OR, so a point past a corner sets two sides.
int GridGeometry::outside(QPoint p, QSize view) const {
    int sides = 0;
    if (p.x() < fixedWidth()) sides |= kLeft;
    if (p.x() >= view.width()) sides |= kRight;
    if (p.y() < fixedHeight()) sides |= kUp;
    if (p.y() >= view.height()) sides |= kDown;
    return sides;
}

QPoint GridGeometry::clampedToCells(QPoint p, QSize view) const {
    const int fw = fixedWidth();
    const int fh = fixedHeight();
    // std::max keeps the upper bound from falling below the frozen edge when the view is smaller
    // than the frozen area.
    return {std::clamp(p.x(), fw, std::max(fw, view.width() - 1)),
            std::clamp(p.y(), fh, std::max(fh, view.height() - 1))};
}

void GridGeometry::colLanes(int first, int last, QPoint scroll, CellLanes& out) const {
    // An empty range still clears the lanes, starting them at 0.
    out.clear(first <= last ? cellRect(first, 0, scroll).left() : 0);
    for (int c = first; c <= last; ++c)
        out.add(c, at(colX_, c + 1) - at(colX_, c));
}

void GridGeometry::rowLanes(int first, int last, QPoint scroll, CellLanes& out) const {
    out.clear(first <= last ? cellRect(0, first, scroll).top() : 0);
    for (int r = first; r <= last; ++r)
        out.add(r, at(rowY_, r + 1) - at(rowY_, r));
}

}  // namespace qx::ui
