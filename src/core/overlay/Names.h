#pragma once

#include <string_view>

#include "overlay/NameTable.h"

namespace qx {

// The overlay's names for items (CL_...) and cell types (CT_...), turned into
// ids through one hash table filled per name set on first use. An unknown name
// is a fault of the overlay and ends the process.

// 29 for an empty name; fatal "Cannot use the specified category.\n'%s'".
int cellTypeOfName(std::string_view name);
// 780 for an empty name; fatal "Cannot use the specified cell.\n'%s'".
int itemIdOfName(std::string_view name);

// The name of an id; empty outside 0-779 (0-28).
std::string_view itemName(int id);
std::string_view cellTypeName(int id);

// The record kind whose records a cell of this type indexes (0: none); for
// the memory-channel types the channel family of the current model variant.
// Fatal "Unknown Cell Category. (%d)" outside 0-29.
RecordKind recordKindOfCellType(int cellType, ModelFamily channelFamily);

}  // namespace qx
