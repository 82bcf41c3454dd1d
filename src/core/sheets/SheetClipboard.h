#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qx {

class ItemHandler;
class SheetView;

// The text spreadsheets exchange through the clipboard: cells separated by
// tabs, rows by line ends; a cell is quoted only when it holds a tab, a line
// end or a quote, a quote inside doubled.
namespace tabtext {
using Rows = std::vector<std::vector<std::string>>;
// Every row ends with `lineEnd`, except a single cell, which is the text alone.
std::string join(const Rows& rows, std::string_view lineEnd = "\r\n");
// CRLF, LF or CR line ends; a last line end ends the last row, not a row of
// its own.
Rows split(std::string_view text);
}  // namespace tabtext

// What the open sheet shows of the highlighted rows (every column with a cell
// that can take the cursor), or of the current cell, as tab-separated text.
std::string copySheetText(SheetView& view, std::string_view lineEnd = "\r\n");

struct PasteRefusal {
    int row = 0;  // of the pasted text, from 1
    int column = 0;
    std::string cell;    // the cell as the sheet shows it: "Rx (MHz), 1-  5"
    std::string typed;   // the value as pasted
    std::string reason;  // why, in the user's words
    // "row R, CELL: refused "TYPED": REASON"
    std::string text() const;
};

struct PasteResult {
    int taken = 0;  // values typed and taken, or already shown
    std::vector<PasteRefusal> refused;
    int clipped = 0;      // values beyond the last row or column, left out
    std::string stopped;  // why the rows after some row were left out
    bool complete() const { return refused.empty() && clipped == 0; }
    // One line for each refusal, then what was left out; empty when complete.
    std::string report() const;
};

// Types tab-separated text into the sheet from its current cell on, value by
// value, each into its cell as the in-place editor takes it: the values of a
// row go to the columns that can take the cursor, left to right, the rows
// downwards. On a sheet that grows by its last row (channels, repeaters) the
// rows beyond it are added there. A cell that refuses its value keeps its own
// and is reported; the rest of the paste goes on. The whole paste is one
// action of the edit history.
PasteResult pasteSheetText(SheetView& view, ItemHandler& handler, std::string_view text);

}  // namespace qx
