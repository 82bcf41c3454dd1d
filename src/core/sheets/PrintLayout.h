#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "overlay/SheetLayout.h"
#include "sheets/SheetView.h"

namespace qx {

class cmcGTex;

// Paper margins in millimetres, as the overlay writes them: "left,top,right,bottom".
struct PrintMargins {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const PrintMargins&) const = default;
};
// Each field trimmed and read as a whole number; a missing one is 0.
PrintMargins parseMargins(std::string_view line);

// The printable rectangle of a page of `width` x `height` printer pixels at
// `dpi` dots per inch (both directions) inside the margins.
PixelRect pageRectangle(int width, int height, int dpi, const PrintMargins& margins);

// Pixels of a font of `points` at `dpi`: the character height a printer font
// of that size has.
int pointsToPixels(int points, int dpi);

// Where the frame of a page goes: the title line and a rule at the top, a
// rule and the maker line at the bottom, and the grid area between them.
// `fontHeight` is the frame font's line height in pixels.
struct PageFrame {
    int fontHeight = 0;
    int gap = 0;        // the unit of the rules' thickness and the spaces around them
    int titleTop = 0;   // top line: the print title at the left, the program at the right
    int makerTop = 0;   // bottom line: the maker at the right
    int textRight = 0;  // right-aligned texts end here
    PixelRect topRule;
    PixelRect bottomRule;
    PixelRect grid;
    bool operator==(const PageFrame&) const = default;
};
PageFrame pageFrame(const PixelRect& page, int fontHeight);

// A run of columns or rows, both ends included.
struct PrintSpan {
    int first = 0;
    int last = -1;
    int count() const { return last - first + 1; }
    bool operator==(const PrintSpan&) const = default;
};

// Column blocks after the `fixed` columns that fit `areaWidth` together with
// the fixed columns. A block ends only before a column where `breakBefore`
// allows it; one that cannot end in time runs on to the next place it may.
// Every block has at least one column; none when only fixed columns exist.
std::vector<PrintSpan> cutColumns(const std::vector<int>& widths, int fixed,
                                  const std::vector<bool>& breakBefore, int areaWidth);
// Row blocks after the `fixed` rows that fit `areaHeight` with them; at
// least one row each.
std::vector<PrintSpan> cutRows(const std::vector<int>& heights, int fixed, int areaHeight);

// Where a sheet may be cut between columns: before a column none of whose
// fixed-row cells is joined to its left neighbour.
std::vector<bool> columnBreaks(const SheetLayout& sheet);

// Fixed columns (rows) plus the block, in pixels.
int blockWidth(const SheetLayout& sheet, const PrintSpan& cols);
int blockHeight(const SheetLayout& sheet, const PrintSpan& rows);

// The font height a block of `width` x `height` prints at in an area of
// `areaWidth` x `areaHeight` when it does not fit at `fontHeight`: smaller
// by the worse of the two ratios. None when the block fits. Heights keep
// their sign (negative: the characters' own height).
std::optional<int> shrunkFontHeight(int fontHeight, int width, int height, int areaWidth,
                                    int areaHeight);

// Whether a sheet's pages are turned across: the sheet is wider than tall.
bool printsAcross(const SheetLayout& sheet);

// How many times a block may shrink the font; after that it prints as it is.
inline constexpr int kMaxShrinks = 3;

// The title line of a sheet's pages. A bank's channel sheet: "Bank 3: Name"
// and the SmarTrunk mark when the bank is one; a repeater site's sheet:
// "Repeaters 5" (sites counted from 1); any other: its title bar's text, or
// its layout key when it has none.
struct PrintTitleSource {
    int bank = -1;  // counted from 0; -1: not a channel sheet
    std::string bankName;
    bool smarTrunk = false;
    int site = -1;
};
std::string printTitle(cmcGTex& texts, const SheetLayout& sheet, std::string_view key,
                       const PrintTitleSource& source);

// One sheet onto paper, with the toolkit's drawing supplied: `build` lays the
// sheet out for the printer at a font height (and keeps it until the next
// build), `page` starts a page and draws the frame and the block's cells, and
// `stop` tells that the sheet must end (marked NoPrint, or the job cancelled).
struct SheetPrinting {
    std::function<const SheetLayout&(int fontHeight)> build;
    std::function<void(const SheetLayout&, const PrintSpan& cols, const PrintSpan& rows)> page;
    std::function<bool(const SheetLayout&)> stop;
};

// Cuts the sheet into blocks that fit `area` (the grid area of a page),
// shrinking the font where a block does not fit, and prints each block as a
// page: rows of blocks top to bottom, each left to right. A block is cut when
// its page comes, from the sheet as laid out by then, so the blocks after a
// shrink take what fits at the smaller font. Returns the pages.
int printSheetPages(SheetPrinting& printing, int fontHeight, const PixelRect& area);

}  // namespace qx
