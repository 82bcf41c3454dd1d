#pragma once

#include "image/Kinds.h"

namespace qx {

inline constexpr int kItemCount = 780;
inline constexpr int kNoItem = kItemCount;
inline constexpr int kCellTypeCount = 29;
inline constexpr int kNoCellType = kCellTypeCount;
// The record kind a cell type's index addresses; the memory-channel types
// instead load the channel kind of the current model variant's family.
struct CellTypeRecord {
    RecordKind kind = RecordKind::None;
    bool channel = false;
};
inline constexpr CellTypeRecord kChannelOfFamily{RecordKind::None, true};

// Generated from tools/names/*.txt by tools/gen_names (NameTable.cpp).
extern const char* const kItemNames[kItemCount];
extern const char* const kCellTypeNames[kCellTypeCount];
extern const CellTypeRecord kCellTypeRecords[kCellTypeCount];

}  // namespace qx
