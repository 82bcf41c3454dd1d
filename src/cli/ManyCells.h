#pragma once

#include <string>
#include <vector>

#include "app/ItemAddress.h"

namespace qx::cli {

struct Session;

// qxr set's ITEM@FROM..TO=TEXT: the text typed into the cell of every record
// of the range, as Edit > Set selected types it. Each cell that refused it,
// or the range when it names no cells, goes to `refused`; the counts of the
// cells taken and refused are told on standard error.
void setCellRange(Session& s, const ItemPlacements& placed, const std::string& name,
                  const std::string& text, std::vector<std::string>& refused);

}  // namespace qx::cli
