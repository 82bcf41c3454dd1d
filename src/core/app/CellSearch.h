#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/TextNumbers.h"

namespace qx {

class Document;
class ModelTree;

// What the user looks for, ready to be held against many cells. Letter case
// does not count, and a number finds any number of the same value: 151.625
// finds 151.625000, 67 finds 67.0.
class FindText {
public:
    explicit FindText(std::string_view text);
    bool empty() const { return text_.empty(); }
    const std::string& text() const { return text_; }
    // Whether a cell showing `shown` holds it.
    bool matches(std::string_view shown) const;

private:
    std::string text_;                        // trimmed
    std::optional<textnum::Decimal> number_;  // the text is a number, without trailing zeros
};

// A sheet the search went through, in the order of the model tree.
struct SearchedSheet {
    std::string descriptor;  // the tree node's sheet, as it opens it
    std::string caption;     // the tree node's caption
    int bank = -1;           // the bank a channel sheet shows; -1 for other sheets
};

// A cell that shows what was looked for.
struct CellHit {
    std::size_t sheet = 0;  // in CellSearch::sheets()
    int col = -1;
    int row = -1;
    int item = -1;
    int record = 0;
    std::string text;  // what the cell shows
    std::string cell;  // the cell as its sheet names it: "Rx (MHz), 1-  5", "Squelch level"
};

// Where the cursor stands: the open sheet's descriptor and its current cell.
struct FindPlace {
    std::string sheet;
    int col = -1;
    int row = -1;
};

// Find: every cell that can take the cursor, on every sheet the model tree
// holds (a bank's channel sheet once for each bank with channels), whose
// text holds what was looked for; a setting also when its caption does. The
// hits are what the cells show as the grid and the printer ask them, in a
// stable order: sheet by sheet in tree order, each top to bottom and left to
// right. A bank's new row shows no record and is never a hit.
class CellSearch {
public:
    CellSearch(Document& doc, const ModelTree& tree, std::string_view text);

    const FindText& text() const { return text_; }
    const std::vector<SearchedSheet>& sheets() const { return sheets_; }
    const std::vector<CellHit>& hits() const { return hits_; }
    const SearchedSheet& sheetOf(const CellHit& hit) const { return sheets_[hit.sheet]; }

    // The first hit after `from` (before it, `backwards`), going round from
    // the last hit to the first and back; from a sheet the search did not
    // go through, the first (last) hit. -1 when there is none.
    int step(const FindPlace& from, bool backwards = false) const;
    // The hit at the cell `at` stands on; -1 when it is none.
    int indexOf(const FindPlace& at) const;

private:
    int sheetIndex(const std::string& descriptor) const;

    FindText text_;
    std::vector<SearchedSheet> sheets_;
    std::vector<CellHit> hits_;
};

}  // namespace qx
