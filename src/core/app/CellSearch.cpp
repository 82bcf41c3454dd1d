/*
 * Finds every cell on a model tree's sheets whose shown text contains the search text, ignoring
 * case, or shows the same number. FindText trims the search text and, when it is a plain decimal,
 * keeps its canonical value as well. CellSearch lists the sheets and walks them once in its
 * constructor, collecting hits in sheet, row, then column order. step and indexOf then locate
 * places among those hits, where a place is given by a sheet descriptor, a row and a column.
 */
#include "app/CellSearch.h"

#include <optional>
#include <tuple>

#include "app/Document.h"
#include "common/TextCase.h"
#include "image/Banks.h"
#include "overlay/NameTable.h"
#include "sheets/ItemHandler.h"
#include "sheets/ModelTree.h"
#include "sheets/SetCells.h"
#include "sheets/SheetView.h"

namespace qx {
namespace {

// The same value always has the same digits: 151.625000 as 151.625.
textnum::Decimal canonical(textnum::Decimal d) {
    // Trailing zeros after the point are dropped: 151.625000 (digits 151625000, scale 6) becomes
    // digits 151625, scale 3.
    while (d.scale > 0 && d.digits % 10 == 0) {
        d.digits /= 10;
        --d.scale;
    }
    if (d.digits == 0) d.scale = 0;
    return d;
}

// A text of digits with at most one point among them, and a digit at least.
bool isPlainNumber(std::string_view text) {
    // "12.5" and "12." pass; "1.2.3", "." and "-3" do not.
    bool digit = false;
    bool point = false;
    for (char c : text) {
        if (textnum::isDigit(c)) {
            digit = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digit;
}

bool sameValue(const textnum::Decimal& a, const textnum::Decimal& b) {
    // A huge value never equals anything, not even another huge one.
    return !a.huge && !b.huge && a.digits == b.digits && a.scale == b.scale;
}

}  // namespace

FindText::FindText(std::string_view text) : text_(textnum::trim(text)) {
    // Only a plain number gets a numeric form: "CH 5" is matched as text alone.
    if (isPlainNumber(text_))
        if (const auto d = textnum::readDecimal(text_)) number_ = canonical(*d);
}

bool FindText::matches(std::string_view shown) const {
    // An empty search text finds nothing.
    if (text_.empty()) return false;
    // The text test comes first; the numeric test also finds "151.625" when searching "151.6250",
    // since both become digits 151625, scale 3.
    if (containsIgnoringCase(shown, text_)) return true;
    if (!number_) return false;
    // Each number the cell shows: a run of digits that does not continue one
    // before it.
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (!textnum::isDigit(shown[i])) continue;
        // Reading starts only where a number begins. In "151.625" that is the '1' alone, so "625"
        // is not read as a number of its own.
        if (i > 0 && (textnum::isDigit(shown[i - 1]) || shown[i - 1] == '.')) continue;
        if (const auto d = textnum::readDecimal(shown.substr(i));
            d && sameValue(canonical(*d), *number_))
            return true;
    }
    return false;
}

CellSearch::CellSearch(Document& doc, const ModelTree& tree, std::string_view text) : text_(text) {
    std::vector<SheetDescriptor> walk;
    tree.forEach([&](const ModelTreeNode& node) {
        // Nodes without a sheet key are skipped, and so is a descriptor already listed (case
        // ignored). sheets_ is filled even for an empty search so that sheetIndex still works.
        if (node.sheet.key.empty() || sheetIndex(node.sheet.text) >= 0) return;
        sheets_.push_back({node.sheet.text, node.caption, node.bank()});
        walk.push_back(node.sheet);
    });
    if (text_.empty()) return;

    ItemHandler& handler = doc.cells();
    const ItemHandler::Reading reading(handler);
    HandlerItems items(handler);
    ItemAnswer answer;
    for (std::size_t s = 0; s < walk.size(); ++s) {
        const SheetDescriptor& d = walk[s];
        // A bank without channels shows its new row alone.
        if (d.bank() >= 0 && bankCount(doc.image().bytes(), d.bank()) == 0) continue;
        const SheetLayout layout = doc.buildSheet(d);
        SheetView view(layout, items);
        // When the sheet has a new-record column, its last row is the new row and is never
        // searched.
        const int newRow = newRecordColumn(layout, handler) >= 0 ? layout.rowCount() - 1 : -1;
        for (int r = 0; r < layout.rowCount(); ++r) {
            if (r == newRow) continue;
            for (int c = 0; c < layout.colCount(); ++c) {
                const Cell& cell = layout.cell(c, r);
                // Only selectable cells whose item lies in [0, kNoItem) are queried.
                if (!cell.selectable() || cell.item < 0 || cell.item >= kNoItem) continue;
                const CellRef ref = CellRef::in(layout, cell);
                handler.query(ref, answer);
                const std::string_view shown = textnum::trim(answer.text);
                bool hit = text_.matches(shown);
                // A setting is found by its caption too; a record's cells are
                // not, or a column's caption would find every record.
                if (!hit && !isChannelCell(cell.cellType) && cell.cellType != cell::CT_Rpt) {
                    bool caption = false;
                    // A row label counts only when rowLabel marks it as a caption.
                    const std::string label = view.rowLabel(c, r, &caption);
                    hit = caption && text_.matches(label);
                }
                if (!hit) continue;
                hits_.push_back({.sheet = s,
                                 .col = c,
                                 .row = r,
                                 .item = cell.item,
                                 .record = cell.index,
                                 .text = std::string(shown),
                                 .cell = view.cellName(c, r)});
            }
        }
    }
}

int CellSearch::sheetIndex(const std::string& descriptor) const {
    for (std::size_t i = 0; i < sheets_.size(); ++i)
        if (equalsIgnoringCase(sheets_[i].descriptor, descriptor)) return static_cast<int>(i);
    return -1;
}

int CellSearch::step(const FindPlace& from, bool backwards) const {
    if (hits_.empty()) return -1;
    const int last = static_cast<int>(hits_.size()) - 1;
    const int sheet = sheetIndex(from.sheet);
    // A place on an unknown sheet starts from the first hit going forward, or from the last going
    // backwards.
    if (sheet < 0) return backwards ? last : 0;
    // Tuples compare by sheet, then row, then column, the order hits were collected in. The first
    // hit past here is next, and the search wraps to the other end when none lies beyond.
    const auto here = std::make_tuple(sheet, from.row, from.col);
    const auto place = [&](const CellHit& h) {
        return std::make_tuple(static_cast<int>(h.sheet), h.row, h.col);
    };
    if (backwards) {
        for (int i = last; i >= 0; --i)
            if (place(hits_[static_cast<std::size_t>(i)]) < here) return i;
        return last;
    }
    for (int i = 0; i <= last; ++i)
        if (place(hits_[static_cast<std::size_t>(i)]) > here) return i;
    return 0;
}

int CellSearch::indexOf(const FindPlace& at) const {
    const int sheet = sheetIndex(at.sheet);
    for (std::size_t i = 0; i < hits_.size(); ++i) {
        const CellHit& h = hits_[i];
        // An unknown sheet gives -1, which matches no hit, so indexOf returns -1; it also returns
        // -1 when no hit sits exactly at the place.
        if (static_cast<int>(h.sheet) == sheet && h.col == at.col && h.row == at.row)
            return static_cast<int>(i);
    }
    return -1;
}

}  // namespace qx
