#pragma once

#include <cstdint>
#include <optional>

#include "items/ItemEvent.h"
#include "overlay/Cell.h"

namespace qx {

// Whether a refresh mask returned for the event cell asks to redraw `other`.
// The grid walks its visible cells with it after every event.
bool refreshSelects(int mask, const CellRef& eventCell, const CellRef& other);
inline bool refreshSelects(int mask, const CellRef& eventCell, const Cell& other) {
    return refreshSelects(mask, eventCell, CellRef::of(other));
}

// The cells a refresh mask names, from the cell the event went to.
struct RefreshRequest {
    int mask = 0;
    CellRef cell;
};

// The refresh a redraw message asks for, its first argument naming the item
// or record; none for other messages.
std::optional<RefreshRequest> redrawRequest(int type, std::int32_t first);

}  // namespace qx
