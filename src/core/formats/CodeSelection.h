#pragma once

#include <cstdint>
#include <string_view>

#include "formats/CellContext.h"
#include "formats/SelectionLists.h"

namespace qx {

// A decode code 1-32, or another choice (0 is off) of the selection list;
// entry 1 of that list leads to the list of the codes.
inline constexpr std::string_view kCodeSelectionList = "GI_Sheet_Sel_RxC_AbcSel";
inline constexpr std::string_view kCodeList = "GI_Sheet_Sel_RxC_AbcCode";
inline constexpr int kCodeEntryCodes = 1;
inline constexpr std::int64_t kMaxCode = 32;

bool formatCodeSelection(CellContext& ctx, std::int64_t& value, int item, SelectionLists& lists);

}  // namespace qx
