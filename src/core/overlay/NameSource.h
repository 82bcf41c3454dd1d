#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "overlay/NameTable.h"

namespace qx {

// The item and cell-type lists in the form kept in the repository
// (tools/names/items.txt, tools/names/cell_types.txt), and the C++ sources
// generated from them. The generator tool writes the sources; a test renders
// them again and compares, so the checked-in table cannot drift from its list.
struct NameLists {
    std::vector<std::string> items;
    std::vector<std::string> cellTypes;
    std::vector<CellTypeRecord> records;  // per cell type
};

// Lines "id name" (items) and "id name kind" (cell types); "#" starts a comment
// line. Ids must run from 0 without gaps, names must be unique across both
// lists. Returns false and says why on any fault.
bool parseNameLists(std::string_view itemsText, std::string_view cellTypesText, NameLists& out,
                    std::string& error);

std::string renderNameTable(const NameLists& lists);  // src/core/overlay/NameTable.cpp
std::string renderItemIds(const NameLists& lists);    // src/core/overlay/ItemIds.h

}  // namespace qx
