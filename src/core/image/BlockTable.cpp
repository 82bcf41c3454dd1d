#include "image/BlockTable.h"

#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"

namespace qx {

// Fixed places named elsewhere must agree with the block table.
static_assert(blockWork(9) == place::kCloneComment1);
static_assert(blockWork(9) + place::kCloneCommentLength == place::kCloneComment2);
static_assert(blockWork(21) == place::kNewerDataMarker);
static_assert(blockWork(40) == place::kRepeaterCounts);

std::span<const BlockDef> blockTable() {
    return kBlockTable;
}

const BlockDef* findBlock(int id) {
    for (const BlockDef& b : kBlockTable)
        if (b.id == id) return &b;
    return nullptr;
}

bool blockApplies(const BlockDef& block, int kind) {
    switch (block.variants) {
        case kLmrLtrOnly:
            return familyOfKind(kind) == kFamilyLmrLtr;
        case kLmrP25Only:
            return familyOfKind(kind) == kFamilyLmrP25;
        default:
            return true;
    }
}

int blockCapacity(const BlockDef& block) {
    return block.tableCount;
}

}  // namespace qx
