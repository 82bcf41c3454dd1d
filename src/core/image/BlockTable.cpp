/*
 * Checks at compile time that the fixed places and record sizes named elsewhere match the block
 * table, and answers run-time questions about that table. Blocks are looked up by id, tested
 * against a model kind's family, and given the record limit that unpacking uses.
 */
#include "image/BlockTable.h"

#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"

namespace qx {

// Fixed places named elsewhere must agree with the block table.
static_assert(blockWork(9) == place::kCloneComment1);
// The second comment place must sit directly after the first, one comment length further on,
// inside block 9's working area.
static_assert(blockWork(9) + place::kCloneCommentLength == place::kCloneComment2);
static_assert(blockWork(21) == place::kNewerDataMarker);
static_assert(blockWork(40) == place::kRepeaterCounts);
static_assert(blockWork(2) == place::kChannelsA && blockWork(3) == place::kChannelsB);
static_assert(blockWork(45) == place::kChannelsC && blockWork(15) == place::kScanMaps);
static_assert(blockWork(7) == place::kMark0);
static_assert(blockWork(13) == place::kGroupNames && blockWork(42) == place::kGroupRecords);
static_assert(blockWork(43) == place::kRepeaterRecords);
static_assert(blockRecordSize(2) == place::kChannelABytes &&
              blockRecordSize(3) == place::kChannelBBytes &&
              blockRecordSize(45) == place::kChannelCBytes);
static_assert(blockRecordSize(15) == place::kScanMapBytes);
static_assert(blockRecordSize(13) == place::kGroupNameBytes &&
              blockRecordSize(42) == place::kGroupRecordBytes &&
              blockRecordSize(43) == place::kRepeaterRecordBytes);

std::span<const BlockDef> blockTable() {
    return kBlockTable;
}

// Linear search in packing order; the first entry with the id wins, and an unknown id gives
// nullptr.
const BlockDef* findBlock(int id) {
    for (const BlockDef& b : kBlockTable)
        if (b.id == id) return &b;
    return nullptr;
}

// Any variants value other than the two single-family ones, kAllVariants included, applies to
// every model kind.
bool blockApplies(const BlockDef& block, ModelKind kind) {
    switch (block.variants) {
        case kLmrLtrOnly:
            return familyOf(kind) == ModelFamily::LmrLtr;
        case kLmrP25Only:
            return familyOf(kind) == ModelFamily::LmrP25;
        default:
            return true;
    }
}

// For Fixed blocks this is the packed record count; for the others it is the number of working
// slots, so more records than that cannot be kept.
int blockCapacity(const BlockDef& block) {
    return block.tableCount;
}

}  // namespace qx
