#pragma once

#include "items/ItemEvent.h"

namespace qx {

// Whether a refresh mask returned for the event cell asks to redraw `other`.
// The grid walks its visible cells with it after every event.
bool refreshSelects(int mask, const CellRef& eventCell, const CellRef& other);

}  // namespace qx
