// qxr find, and qxr set on a range of records: the desktop's Find and Set
// selected through the same core functions.
#include "cli/ManyCells.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/CellSearch.h"
#include "cli/Json.h"
#include "cli/Session.h"
#include "cli/Text.h"
#include "image/Banks.h"
#include "overlay/Names.h"
#include "sheets/ModelTree.h"
#include "sheets/SetCells.h"

namespace qx::cli {

// Reads operands 0 and 1 without checking them, so the command's option table must require both.
// An empty search text is a usage error, found before the file is opened.
int runFind(Context& ctx) {
    const std::string& path = ctx.args.operands[0];
    const std::string& wanted = ctx.args.operands[1];
    if (FindText(wanted).empty()) return usageError(ctx.command, "TEXT holds nothing to find");
    Session s(ctx);
    if (int code = s.open(path)) return code;
    // The search walks the model tree of the open document, so the file has to be open before the
    // tree is built.
    const std::unique_ptr<ModelTree> tree = s.doc.buildTree(false);
    const CellSearch search(s.doc, *tree, wanted);
    const bool json = ctx.args.has("json");
    std::vector<std::vector<std::string>> rows;
    Json hits = Json::array();
    // Each hit goes either into the JSON array or into a table row, never both. The address lets a
    // script pass the same name straight to get or set.
    for (const CellHit& hit : search.hits()) {
        const SearchedSheet& sheet = search.sheetOf(hit);
        // As get and set name the cell: a script finds, then sets.
        const std::string address =
            std::string(itemName(hit.item)) + "@" + std::to_string(hit.record);
        // A negative sheet bank means the sheet has no bank, so JSON shows a null bank instead of
        // a number.
        if (json)
            hits.add(Json::object()
                         .set("sheet", oneLine(sheet.descriptor))
                         .set("sheet_caption", oneLine(sheet.caption))
                         .set("bank", sheet.bank >= 0 ? Json(bankNumber(sheet.bank)) : Json())
                         .set("cell", oneLine(hit.cell))
                         .set("text", oneLine(hit.text))
                         .set("address", address));
        else
            rows.push_back({oneLine(sheet.caption), oneLine(hit.cell), oneLine(hit.text), address});
    }
    // Finding nothing is not an error: the note goes to standard error and the exit code stays 0.
    // With --json an empty hits array is still printed; the table form prints nothing.
    if (search.hits().empty())
        std::fprintf(stderr, "qxr: no cell shows \"%s\"\n", escapedText(wanted).c_str());
    if (json)
        printJson(Json::object()
                      .set("file", path)
                      .set("text", search.text().text())
                      .set("hits", std::move(hits)));
    else if (!rows.empty())
        printTable(rows, false);
    return 0;
}

// If the name does not resolve to a range, one refusal covers the whole range and no cell is
// touched. A range that resolves is set cell by cell, and each refusal is added separately.
void setCellRange(Session& s, const ItemPlacements& placed, const std::string& name,
                  const std::string& text, std::vector<std::string>& refused) {
    std::string error;
    const std::optional<CellRange> range = cellRangeNamed(s.doc, placed, name, error);
    if (!range) {
        refused.push_back(cellError(name, error));
        return;
    }
    // The view is built over the range's layout and the document's own cells, so setCells types
    // into the live document that runSet saves later.
    HandlerItems items(s.doc.cells());
    SheetView view(range->layout, items);
    const CellSetResult r = setCells(view, s.doc.cells(), range->cells, text);
    // Each message names the refused cell and repeats the text, so runSet can list them all before
    // deciding to save nothing.
    for (const CellSetRefusal& x : r.refused)
        refused.push_back(x.cell + ": \"" + text + "\" refused: " + x.reason);
    // The taken and refused counts are printed even when some cells refused, so the user sees how
    // far the range got.
    std::fprintf(stderr, "qxr: %s: %s\n", escapedText(name).c_str(), r.counts().c_str());
}

}  // namespace qx::cli
