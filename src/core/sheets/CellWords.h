#pragma once

#include <string>
#include <string_view>

#include "items/ItemEvent.h"

// What cells take and why they refuse, in the words of the one who types:
// the command-line tool, the paste and the grid all tell a refusal so.
namespace qx {

class ItemHandler;

// Why a cell refused a text: what the cell found wrong with it, when it said
// ("'l' is not a digit", "not on the 2.5 / 3.125 kHz grid"), else the form
// it takes ("it takes a frequency in MHz (such as 151.625)", "it takes one
// of Off, On") or why it takes none now ("the item is not used on this model
// variant", ...). A choice is named by the captions its window offers.
// `detail` is the answer's `why`.
std::string refusalReason(ItemHandler& handler, const CellRef& cell, Refusal why,
                          std::string_view detail = {});

// A refusal as every program tells it: "Rx (MHz), 1-  2: refused
// "151.1234": not on the 2.5 / 3.125 kHz grid". Without a cell name it
// starts at "refused".
std::string refusalMessage(std::string_view cellName, std::string_view typed,
                           std::string_view reason);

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
