#pragma once

#include <cstdint>
#include <span>

namespace qx {

// How many records of a block are packed.
enum class BlockCount {
    Fixed,           // the table's count
    Channels0to126,  // the channels of banks 0-126
    Bank127,         // the channels of bank 127 (blocks 4 and 5)
    RepeaterSum,     // the sum of the 128 repeater group counts
    AllChannels,     // the channels of every bank
};

// How template expansion fills a block of an initial image.
enum class BlockTemplate {
    Repeated,        // the first stored record goes into every slot
    Copied,          // record size x count bytes taken as they stand
    RecordByRecord,  // as unpack does
    WithChannels,    // placed with blocks 2 and 3 (blocks 4 and 5)
};

enum BlockVariants : unsigned {
    kAllVariants = 0,
    kLmrLtrOnly = 1,
    kLmrP25Only = 2,
};

// One radio block: how it is packed into the EEPROM area and where its
// records live in the working area.
struct BlockDef {
    int id;
    int recordSize;
    BlockCount count;
    int tableCount;     // records for Fixed; the number of working slots otherwise
    std::int32_t work;  // working address of the first record; 0 for blocks 4 and 5
    unsigned variants;  // BlockVariants
    BlockTemplate tmpl;
    // Carried only by initial data files: never packed into, nor unpacked
    // from, the data of a radio or a saved file.
    bool initialOnly = false;
};

// The blocks in packing order (the PTBL itself, id 1, is not listed).
std::span<const BlockDef> blockTable();
const BlockDef* findBlock(int id);

// Whether a block is packed for a model kind.
bool blockApplies(const BlockDef& block, int kind);

// Records kept at most when unpacking.
int blockCapacity(const BlockDef& block);

// Fixed working-area places of the memory map.
namespace mapplace {
inline constexpr std::int32_t kBank127End = 0x0110;  // EEPROM: behind blocks 4 and 5
inline constexpr std::int32_t kPtblDescriptor = 0x0120;
inline constexpr std::int32_t kPackedStartValue = 0x0200;
inline constexpr std::int32_t kWorkPtbl = 0x21678;  // 50 entries of 10 bytes
inline constexpr int kPtblEntrySize = 10;
inline constexpr int kPtblMaxEntries = 50;
inline constexpr std::int32_t kBankCounts = 0x16D6C;   // 128 x 16-bit
inline constexpr std::int32_t kFillBank127 = 0x16D4C;  // bit 6
inline constexpr std::uint8_t kFillBank127Bit = 0x40;
inline constexpr std::int32_t kVariantBits = 0x16E82;
inline constexpr std::int32_t kNewerDataMarker = 0x17FE8;
inline constexpr std::int32_t kRepeaterCounts = 0x1A03C;  // 128 x 8-bit
inline constexpr int kChannelSlots = 512;
inline constexpr int kRepeaterSlots = 2560;
inline constexpr std::int32_t kChannelsA = 0x0FF80;  // block 2, 30 bytes a channel
inline constexpr std::int32_t kChannelsB = 0x140D0;  // block 3, 22 bytes a channel
inline constexpr std::int32_t kHandHeldByte = 0x000C;
inline constexpr std::uint8_t kHandHeldBit = 0x20;
}  // namespace mapplace

}  // namespace qx
