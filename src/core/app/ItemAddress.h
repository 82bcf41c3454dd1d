#pragma once

#include <map>
#include <optional>
#include <string>

#include "items/ItemEvent.h"
#include "overlay/ItemIds.h"

namespace qx {

class Document;

// Where an item is placed: the first sheet of the tree (and the channel
// sheet of the model) that shows it, with the cell type it is shown with.
struct ItemPlacement {
    std::string sheet;
    int cellType = kTitleCellType;
};
using ItemPlacements = std::map<int, ItemPlacement>;

// Every item the document's sheets show, by item.
ItemPlacements itemPlacements(Document& doc);

// ITEM[@RECORD]: the cell a user names, with the cell type its sheet shows it
// with. RECORD is a record number, or BANK-PLACE (BANK-new) for a channel or
// repeater as its sheet numbers it. Nothing, with `error` in the user's
// words, when the name or the record names no cell. A record alone moves the
// document's open bank (or repeater group) to the one that holds it.
std::optional<CellRef> cellNamed(Document& doc, const ItemPlacements& placed,
                                 const std::string& spec, std::string& error);

// What is said of a name that names no item, in every program; each adds
// where its user finds the names.
std::string unknownItemMessage(const std::string& name);

}  // namespace qx
