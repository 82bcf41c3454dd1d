#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "items/ItemEvent.h"
#include "overlay/ItemIds.h"
#include "overlay/SheetLayout.h"
#include "sheets/SheetView.h"

namespace qx {

class Document;

// Where an item is placed: the first sheet that shows it, of the tree, then
// of maker mode and the windows (every sheet a user can open), with the cell
// type it is shown with.
struct ItemPlacement {
    std::string sheet;  // the layout key
    int cellType = kTitleCellType;
    // The sheet as the tree opens it ("[St_ChBank]GI_Sheet_Mch_Lmr"),
    // without a bank: a channel sheet stands for every bank.
    std::string descriptor;
};
using ItemPlacements = std::map<int, ItemPlacement>;

// Every item the document's sheets show, by item.
ItemPlacements itemPlacements(Document& doc);

// ITEM[@RECORD]: the cell a user names, with the cell type its sheet shows it
// with. RECORD is a record number, or BANK-PLACE (BANK-new) for a channel or
// repeater as its sheet numbers it. Nothing, with `error` in the user's
// words, when the name or the record names no cell: an item no sheet of the
// model variant places, a channel or repeater record no bank or group holds. A record
// alone moves the document's open bank (or repeater group) to the one that
// holds it.
std::optional<CellRef> cellNamed(Document& doc, const ItemPlacements& placed,
                                 const std::string& spec, std::string& error);

// A cell as the sheet that shows it names it, in the words of the grid's
// status line, the paste and the checks: "Rx (MHz), 1-  2", "Time-out timer
// (s)". A cell its sheet does not lay out goes by the item and its record.
std::string cellTitle(Document& doc, const ItemPlacements& placed, const CellRef& cell);

// Whether a cell name names a range of records: ITEM@FROM..TO.
bool namesCellRange(const std::string& spec);

// The cells of a range of records on the sheet that shows them, laid out
// for their bank (or repeater group).
struct CellRange {
    SheetLayout layout;
    std::vector<CellPos> cells;
};

// ITEM@FROM..TO: the cells of records FROM to TO, each end named as
// cellNamed takes a record (a slot, or BANK-PLACE; BANK-new adds a record
// and ends no range). The records lie in one bank (or repeater group), and
// a cell of the item's sheet shows every one. Nothing, with `error` in the
// user's words, otherwise.
std::optional<CellRange> cellRangeNamed(Document& doc, const ItemPlacements& placed,
                                        const std::string& spec, std::string& error);

// A bank as a user names it, by its number from 1 as the sheets count banks:
// the bank (from 0). Nothing, with `error` in the user's words, for any other
// text.
std::optional<int> bankNamed(std::string_view number, std::string& error);

// What is said of a name that names no item, in every program; each adds
// where its user finds the names.
std::string unknownItemMessage(const std::string& name);

}  // namespace qx
