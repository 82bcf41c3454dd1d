/*
 * Moves sheet contents to and from the tab-separated text that spreadsheets exchange.
 * tabtext::join and tabtext::split handle quoting and line ends. copySheetText reads what the
 * current cell or the highlighted rows show. pasteSheetText splits the text and types each value
 * into the cell under it through typeIntoCell, inside one edit-history action. On a sheet whose
 * last row takes new records, every line past that row lands on it, addressed to the record one
 * past the owner's range, until the bank or group is full.
 */
#include "sheets/SheetClipboard.h"

#include <algorithm>

#include "formats/TextNumbers.h"
#include "image/Banks.h"
#include "image/Eeprom.h"
#include "items/ChannelBanks.h"
#include "overlay/NameTable.h"
#include "sheets/CellWords.h"
#include "sheets/HeadlessSheet.h"
#include "sheets/ItemHandler.h"
#include "sheets/SetCells.h"
#include "sheets/SheetView.h"

namespace qx {
namespace tabtext {

std::string join(const Rows& rows, std::string_view lineEnd) {
    std::string out;
    auto add = [&out](std::string_view cell) {
        // A cell is quoted only when it holds a tab, CR, LF or quote. Inside the quotes each quote
        // is doubled, so a"b is written as "a""b".
        if (cell.find_first_of("\t\r\n\"") == std::string_view::npos) {
            out += cell;
            return;
        }
        out += '"';
        for (char c : cell) {
            if (c == '"') out += '"';
            out += c;
        }
        out += '"';
    };
    // A text of one row with one cell is written with no line end, as the bare value.
    const bool single = rows.size() == 1 && rows.front().size() == 1;
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c > 0) out += '\t';
            add(row[c]);
        }
        if (!single) out += lineEnd;
    }
    return out;
}

Rows split(std::string_view text) {
    Rows rows;
    // Empty text gives no rows at all, not one empty row.
    if (text.empty()) return rows;
    std::vector<std::string> row;
    std::string cell;
    std::size_t i = 0;
    const std::size_t n = text.size();
    // Closes the pending cell into the row and the row into the result. Both are cleared so they
    // can be reused.
    auto endRow = [&] {
        row.push_back(std::move(cell));
        cell.clear();
        rows.push_back(std::move(row));
        row.clear();
    };
    while (i < n) {
        // A quote opens a quoted cell only at the cell's start.
        if (text[i] == '"' && cell.empty()) {
            ++i;
            while (i < n) {
                if (text[i] == '"') {
                    // A doubled quote inside a quoted cell stands for one quote character.
                    if (i + 1 < n && text[i + 1] == '"') {
                        cell += '"';
                        i += 2;
                        continue;
                    }
                    // Closing quote. Characters after it, up to the next tab or line end, join the
                    // same cell. A quote left unclosed takes the rest of the text.
                    ++i;
                    break;
                }
                cell += text[i++];
            }
            continue;
        }
        const char c = text[i++];
        if (c == '\t') {
            row.push_back(std::move(cell));
            cell.clear();
        } else if (c == '\r' || c == '\n') {
            // CR followed by LF counts as a single line end.
            if (c == '\r' && i < n && text[i] == '\n') ++i;
            endRow();
        } else {
            cell += c;
        }
    }
    // Example: "a\tb\r\nc" gives rows {a,b} and {c}. "a\tb\r\n" gives only {a,b}, because the
    // trailing line end already closed that row.
    const char last = text.back();
    if (last != '\n' && last != '\r') endRow();
    return rows;
}

}  // namespace tabtext

namespace {

std::string shownText(SheetView& view, int col, int row, ItemAnswer& answer) {
    const Cell& cell = view.cell(col, row);
    // A cell with no item shows its layout text. Any other cell is asked through the view, so the
    // copy holds the trimmed text the sheet displays.
    if (cell.item >= kNoItem) return std::string(textnum::trim(cell.text));
    view.query(col, row, answer);
    return std::string(textnum::trim(answer.text));
}

// The columns from `from` on where any of rows top..bottom has a cell that
// takes the cursor.
std::vector<int> selectableColumns(const SheetView& view, int from, int top, int bottom) {
    std::vector<int> cols;
    // A column is listed once as soon as any row in top..bottom can take the cursor there; the
    // break moves on to the next column.
    for (int c = std::max(from, 0); c < view.colCount(); ++c)
        for (int r = top; r <= bottom; ++r)
            if (view.cell(c, r).selectable()) {
                cols.push_back(c);
                break;
            }
    return cols;
}

// The records of the bank (or repeater group) that a cell of the sheet
// belongs to.
RecordRange ownerOf(const SheetView& view, ItemHandler& handler, int col, int row) {
    return ownerRange(handler.image(), handler.sheetContext(), view.cellRef(col, row));
}

// Whether the bank (or repeater group) takes one more record: asked before a
// row goes to the new row, so that a full bank ends the paste with one word
// instead of refusing every row after it.
bool roomForOne(const cmcEeprom& image, int cellType, const RecordRange& range) {
    return cellType == cell::CT_Rpt ? banks::roomForRepeaters(image, range.number)
                                    : banks::roomForChannels(image, range.number);
}

// Counts the non-blank values from index `from` on. This is how clipped values are totalled when a
// line, or part of it, is left out.
int valuesIn(const std::vector<std::string>& row, std::size_t from = 0) {
    int n = 0;
    for (std::size_t i = from; i < row.size(); ++i)
        if (!textnum::trim(row[i]).empty()) ++n;
    return n;
}

}  // namespace

std::string copySheetText(SheetView& view, std::string_view lineEnd) {
    const CellPos at = view.current();
    // Without a current cell the copy is empty. Without highlighted rows it is the current cell's
    // text alone.
    if (!at.valid()) return {};
    ItemAnswer answer;
    tabtext::Rows rows;
    if (!view.rangeHighlighted()) {
        rows.push_back({shownText(view, at.col, at.row, answer)});
        return tabtext::join(rows, lineEnd);
    }
    // The block runs between the anchor row and the current row, in either order. In a listed
    // column, a row's unselectable cell gives an empty field, which keeps the columns aligned.
    const int top = std::min(view.anchor().row, at.row);
    const int bottom = std::max(view.anchor().row, at.row);
    const std::vector<int> cols = selectableColumns(view, 0, top, bottom);
    for (int r = top; r <= bottom; ++r) {
        std::vector<std::string>& row = rows.emplace_back();
        for (int c : cols)
            row.push_back(view.cell(c, r).selectable() ? shownText(view, c, r, answer)
                                                       : std::string());
    }
    return tabtext::join(rows, lineEnd);
}

std::string PasteRefusal::text() const {
    // When the sheet has no name for the cell, the pasted column number names it. Without a typed
    // value the reason follows the name directly; otherwise refusalMessage words it.
    const std::string named = cell.empty() ? "column " + std::to_string(column) : cell;
    return "row " + std::to_string(row) + ", " +
           (typed.empty() ? named + ": " + reason : refusalMessage(named, typed, reason));
}

std::string PasteResult::report() const {
    std::string out;
    for (const PasteRefusal& r : refused)
        out += r.text() + "\n";
    // The stop notice and the clipped count follow all refusal lines. The text stays empty when
    // nothing was refused or left out.
    if (!stopped.empty()) out += stopped + "\n";
    if (clipped > 0)
        out += std::to_string(clipped) + (clipped == 1 ? " value lay" : " values lay") +
               " beyond the end of the sheet and " + (clipped == 1 ? "was" : "were") +
               " left out.\n";
    return out;
}

PasteResult pasteSheetText(SheetView& view, ItemHandler& handler, std::string_view text) {
    PasteResult result;
    const CellPos start = view.current();
    const tabtext::Rows lines = tabtext::split(text);
    // An empty result comes back, with no history action opened, when there is no current cell, no
    // parsed rows or an empty sheet.
    if (!start.valid() || lines.empty() || view.rowCount() == 0) return result;

    const EditHistory::Action action(handler.history());
    const int lastRow = view.rowCount() - 1;
    // growing is the new-record column and grows is that cell's type. grows is 0 when the sheet
    // has no new row, and it also picks which room check applies.
    const int growing = newRecordColumn(view.layout(), handler);
    const int grows = growing < 0 ? 0 : view.cell(growing, lastRow).cellType;
    const int lastLine = start.row + static_cast<int>(lines.size()) - 1;
    // The columns start at the current cell's column. They are judged over the pasted rows that
    // lie on the sheet: start row 3 with 5 lines on a sheet whose last row is 5 checks rows 3 to
    // 5.
    const std::vector<int> cols =
        selectableColumns(view, start.col, start.row, std::min(lastLine, lastRow));
    ItemAnswer answer;

    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::vector<std::string>& line = lines[i];
        const int row = start.row + static_cast<int>(i);
        const int lineNo = static_cast<int>(i) + 1;
        // On a sheet that cannot grow, every value of a line past the last row is only counted as
        // clipped.
        if (row > lastRow && !grows) {
            result.clipped += valuesIn(line);
            continue;
        }
        // On a growing sheet, every line past the last row reuses the cells of the last layout
        // row.
        const int layoutRow = std::min(row, lastRow);
        // On the new row every line goes to the record that is new now.
        int record = -1;
        if (grows && layoutRow == lastRow) {
            // The owner's range is read again for each line, so the record number follows whatever
            // records earlier lines added.
            const RecordRange range = ownerOf(view, handler, growing, lastRow);
            // A blank line needs no room. When the owner is full, this line and all later ones are
            // counted as clipped, and the paste ends with one notice.
            if (valuesIn(line) > 0 && !roomForOne(handler.image(), grows, range)) {
                result.stopped = "row " + std::to_string(lineNo) +
                                 ": there is no room for another record; the rows from it "
                                 "on were left out.";
                for (std::size_t j = i; j < lines.size(); ++j)
                    result.clipped += valuesIn(lines[j]);
                break;
            }
            record = range.first + range.count;
        }
        // Example: a line of 6 values with 4 usable columns counts its non-blank values at indexes
        // 4 and 5 as clipped.
        if (line.size() > cols.size()) result.clipped += valuesIn(line, cols.size());

        // A value a row takes only once another is in (a blank channel takes
        // its frequency first) gets a second try after the rest of the row.
        std::vector<std::size_t> retry;
        std::vector<PasteRefusal> refusedNow;
        // Returns true when the value was taken, was already shown, or is blank on a cell that
        // takes nothing. A refusal is recorded only on the last try, so a first failure leaves no
        // trace if the retry succeeds.
        auto typeOne = [&](std::size_t k, bool last) {
            const Cell& cell = view.cell(cols[k], layoutRow);
            const int column = static_cast<int>(k) + 1;
            const std::string_view value = textnum::trim(line[k]);
            if (!cell.selectable() || cell.item >= kNoItem) {
                if (value.empty()) return true;
                if (last)
                    refusedNow.push_back({lineNo, column, view.cellName(cols[k], layoutRow),
                                          std::string(value), "this cell takes no value"});
                return false;
            }
            CellRef ref = view.cellRef(cols[k], layoutRow);
            // On the new row the cell is redirected to the record that is new now, not the one the
            // layout cell names.
            if (record >= 0) ref.record = record;
            handler.query(ref, answer);
            // A cell already showing the value counts as taken and is left untouched.
            if (textnum::trim(answer.text) == value) {
                ++result.taken;
                return true;
            }
            TypedResult typed = typeIntoCell(handler, ref, line[k]);
            if (typed.taken) {
                ++result.taken;
                return true;
            }
            if (last)
                refusedNow.push_back({lineNo, column, view.cellName(cols[k], layoutRow),
                                      std::string(value), typed.reason});
            return false;
        };
        const std::size_t n = std::min(line.size(), cols.size());
        // First pass, left to right. Cells that fail are queued for a second try once the rest of
        // the row is in.
        for (std::size_t k = 0; k < n; ++k)
            if (!typeOne(k, false)) retry.push_back(k);
        for (std::size_t k : retry)
            typeOne(k, true);
        // Retried refusals arrive in retry order. Sorting by column restores left-to-right order
        // within the line.
        std::sort(refusedNow.begin(), refusedNow.end(),
                  [](const PasteRefusal& a, const PasteRefusal& b) { return a.column < b.column; });
        for (PasteRefusal& r : refusedNow)
            result.refused.push_back(std::move(r));
    }
    return result;
}

}  // namespace qx
