#pragma once

#include <QIcon>

namespace qx::ui {

// The window's fixed pictures, drawn as SVG and built into the program. The
// overlay data refers to them by index.
inline constexpr int kTreeIconCount = 12;
inline constexpr int kToolbarIconCount = 13;

// Tree pictures 10 and 11 are marks painted over another picture's
// bottom-right corner.
inline constexpr int kTreeMarkWarning = 10;
inline constexpr int kTreeMarkError = 11;

// A tree picture: 0 the radio, 1 a folder, 2 and 3 a settings sheet closed
// and open, 4..9 banks (empty or holding channels, plain, flag A, flag B),
// 10 and 11 the warning and error marks. A null icon for any other index.
QIcon treeIcon(int index);

// A toolbar picture: 0..2 new, open, save (the desktop theme's own first),
// 3..6 serial port 1..4, 7..9 read from, write to and about the radio,
// 10..12 the pattern editor's pen, fill and slider. A null icon otherwise.
QIcon toolbarIcon(int index);

// The program's own icon.
QIcon appIcon();

// The base picture at size x size with a warning or error mark painted over
// it; the base unchanged for an index that is not a mark.
QIcon withMark(const QIcon& base, int markIndex, int size);

}  // namespace qx::ui
