#pragma once

#include <memory>
#include <set>
#include <utility>

#include "overlay/SheetDescriptor.h"

namespace qx {

class Document;

// The cells of one sheet that show another value than the image did when it
// was last saved or read: what the user changed since. The grid marks them;
// a record added since is marked whole. The saved image is answered by a
// document of its own on the same texts, compared as File > Compare with
// compares.
class ChangedCells {
public:
    explicit ChangedCells(Document& doc);
    ~ChangedCells();
    ChangedCells(const ChangedCells&) = delete;
    ChangedCells& operator=(const ChangedCells&) = delete;

    // Compares the cells of sheet `d` (of `bank`, for a channel or repeater
    // site sheet) with the saved image; unmarks all when the image is the
    // saved one.
    void update(const SheetDescriptor& d, int bank);
    void clear();

    // Whether the cell at `col`, `row` of the sheet last updated is changed.
    bool at(int col, int row) const { return rows_.count(row) > 0 || cells_.count({col, row}) > 0; }
    bool empty() const { return cells_.empty() && rows_.empty(); }

private:
    Document& doc_;
    std::unique_ptr<Document> saved_;
    std::set<std::pair<int, int>> cells_;
    std::set<int> rows_;  // records added since
};

}  // namespace qx
