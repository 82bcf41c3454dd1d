#pragma once

namespace qx {

inline constexpr int kItemCount = 780;
inline constexpr int kNoItem = kItemCount;
inline constexpr int kCellTypeCount = 29;
inline constexpr int kNoCellType = kCellTypeCount;
// Record kind of the cell types whose records are memory channels: the channel
// family of the current model variant.
inline constexpr int kRecordKindFamily = -1;

// Generated from tools/names/*.txt by tools/gen_names (NameTable.cpp).
extern const char* const kItemNames[kItemCount];
extern const char* const kCellTypeNames[kCellTypeCount];
extern const int kCellTypeRecordKinds[kCellTypeCount];

}  // namespace qx
