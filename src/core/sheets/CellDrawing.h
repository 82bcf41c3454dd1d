#pragma once

#include <array>

#include "items/ItemEvent.h"
#include "overlay/Cell.h"

namespace qx {

// How one cell is painted, on screen or on paper: the toolkit fills and
// writes what this says.
struct CellLook {
    Color background = clWindow;
    // False when the surface is white already: paper is.
    bool fillBackground = true;
    Color ink = clWindowText;
    bool rule = false;  // a one-pixel rule along the bottom edge
    Color ruleColor = clGray;
};

// Dark cells on paper, where colours would not print.
inline constexpr Color kPrintDark = 0x00606060u;

struct CellState {
    bool highlighted = false;  // current, in the range or on a lit line
    bool active = false;       // the grid has the focus, or is a choice window
    bool editing = false;      // the in-place editor covers the cell
    bool printing = false;
};

CellLook cellLook(const Cell& cell, const Font& font, const ItemAnswer& answer,
                  const CellState& state);

// Text placement inside a cell of [left, right) x [top, bottom); `margin` is
// the sheet's unit of insets.
int textTop(Align vertical, int top, int bottom, int textHeight, int margin);
int lineLeft(Align horizontal, int left, int right, int lineWidth, int margin);

// The left edge of a warning or error marker of `size` at the item's marker
// position (0: 1 for right-aligned cells, 3 otherwise); `textRight` is where
// the text ends.
int markerLeft(int position, Align horizontal, int left, int right, int textRight, int size);

// A check mark filling most of a w x h cell, centred on its square part:
// six corners relative to the cell's top left.
struct CellPoint {
    int x = 0;
    int y = 0;
    bool operator==(const CellPoint&) const = default;
};
std::array<CellPoint, 6> checkMarkPolygon(int w, int h);

}  // namespace qx
