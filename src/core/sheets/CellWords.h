#pragma once

#include <string>
#include <string_view>

#include "items/ItemEvent.h"

// What cells take and why they refuse, in the words of the one who types:
// the command-line tool, the paste and the grid all tell a refusal so.
namespace qx {

class ItemHandler;

// Why a cell refused a text: "it takes a frequency in MHz (such as
// 151.625)", "it takes one of Off, On", "the item is not used on this model
// variant", ... A choice is named by the captions its window offers.
std::string refusalReason(ItemHandler& handler, const CellRef& cell, Refusal why);

// What a value typed beyond a cell's bounds became: "limited to 400.0".
std::string limitedNote(std::string_view shown);

// What a cell of this item accepts, in words: "a number from 1 to 8",
// "a choice of GI_Sheet_Sel_Misc_OnOff", ...
std::string acceptedForm(int item);

// One line about an item for a listing of items: its family, where its
// value lives and what it accepts, e.g.
// "setting 0x16D18 byte: seconds from 0 to 255".
std::string itemSummary(int item);

}  // namespace qx
