#pragma once

#include <cstdint>

#include "image/Banks.h"
#include "items/ItemEvent.h"
#include "items/SheetContext.h"

namespace qx {

class cmcEeprom;
class cmcEvMan;

// The channels of a bank, or the repeaters of a repeater group, as the open
// channel sheet or repeater window tells the item handler.
RecordRange bankRange(const cmcEeprom& image, int bank);
RecordRange repeaterGroupRange(const cmcEeprom& image, int group);
// The bank of a channel cell's record, or the repeater group of a repeater
// cell's: the one the cell names, else the one the open sheet shows (a sheet
// being printed is not the one on screen). Empty for any other cell.
RecordRange ownerRange(const cmcEeprom& image, SheetContext& sheets, const CellRef& cell);

// Tells the tree, the sheet titles and the open sheets what a change of the
// banks or repeater groups moved, so that each shows the records anew.
void announce(cmcEvMan* bus, const banks::Change& change);
}  // namespace qx
