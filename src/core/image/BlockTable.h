#pragma once

#include <cstdint>
#include <span>

#include "image/Banks.h"
#include "image/Kinds.h"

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

namespace blockdefs {
using C = BlockCount;
using T = BlockTemplate;

// clang-format off
// The blocks in packing order (the PTBL itself, id 1, is not listed).
inline constexpr BlockDef kBlockTable[] = {
    // id  size  count              slots  working   variants     template
    {  2,  30, C::Channels0to126,   512, 0x0FF80, kAllVariants, T::Repeated},
    {  7,  16, C::Fixed,              1, 0x13B80, kAllVariants, T::Copied},
    { 15,  64, C::Fixed,             11, 0x13B90, kAllVariants, T::Copied},
    {  6,  32, C::Fixed,              1, 0x13FB0, kAllVariants, T::Copied},
    { 47,   2, C::Fixed,            128, 0x13FD0, kAllVariants, T::Repeated},
    { 18,   4, C::Fixed,             32, 0x13E50, kAllVariants, T::RecordByRecord},
    { 27,   4, C::Fixed,             32, 0x13ED0, kAllVariants, T::Repeated},
    { 32,  12, C::Fixed,              8, 0x13F50, kAllVariants, T::Repeated},
    {  4,  30, C::Bank127,          512, 0,       kAllVariants, T::WithChannels},
    {  5,  22, C::Bank127,          512, 0,       kAllVariants, T::WithChannels},
    {  3,  22, C::Channels0to126,   512, 0x140D0, kAllVariants, T::Repeated},
    {  8, 438, C::Fixed,              1, 0x16CD0, kAllVariants, T::Copied},
    { 10,  24, C::Fixed,             16, 0x16EA6, kAllVariants, T::Repeated},
    { 11,  49, C::Fixed,             16, 0x17026, kAllVariants, T::Repeated},
    { 14,   4, C::Fixed,             40, 0x179B6, kAllVariants, T::Repeated},
    { 16,  28, C::Fixed,             11, 0x17A56, kAllVariants, T::Copied},
    { 24,  16, C::Fixed,              1, 0x18302, kAllVariants, T::Copied},
    { 25,  16, C::Fixed,              1, 0x182F2, kAllVariants, T::Copied},
    { 26,   8, C::Fixed,              1, 0x1812A, kAllVariants, T::Copied},
    { 29,  32, C::Fixed,              8, 0x1802A, kAllVariants, T::Copied},
    { 30,  16, C::Fixed,             24, 0x18312, kAllVariants, T::Copied},
    { 31,  16, C::Fixed,             24, 0x18492, kAllVariants, T::Copied},
    { 34,  16, C::Fixed,            100, 0x18622, kAllVariants, T::Repeated},
    { 35,  14, C::Fixed,            250, 0x18C62, kAllVariants, T::Repeated},
    { 37,  48, C::Fixed,              1, 0x19A0E, kAllVariants, T::Copied},
    { 38, 100, C::Fixed,              1, 0x19A3E, kAllVariants, T::Copied},
    { 39, 250, C::Fixed,              1, 0x19B42, kAllVariants, T::Copied},
    { 36,   4, C::Fixed,             40, 0x19AA2, kAllVariants, T::Repeated},
    {  9,  32, C::Fixed,              1, 0x16E86, kAllVariants, T::Copied},
    { 12, 128, C::Fixed,              1, 0x17336, kAllVariants, T::Copied},
    { 13,  12, C::Fixed,            128, 0x173B6, kAllVariants, T::Repeated},
    { 17,  37, C::Fixed,              8, 0x17B8A, kAllVariants, T::RecordByRecord},
    { 19,  14, C::Fixed,             32, 0x17CB2, kAllVariants, T::RecordByRecord},
    { 20,  34, C::Fixed,             11, 0x17E72, kAllVariants, T::RecordByRecord},
    { 21,   8, C::Fixed,              1, 0x17FE8, kAllVariants, T::Copied},
    { 22,  24, C::Fixed,              2, 0x17FF0, kAllVariants, T::RecordByRecord},
    { 23,  10, C::Fixed,              1, 0x18020, kAllVariants, T::Copied, true},
    { 28,  14, C::Fixed,             32, 0x18132, kAllVariants, T::Repeated},
    { 33,   2, C::Fixed,              8, 0x18612, kAllVariants, T::Repeated},
    { 40, 128, C::Fixed,              1, 0x1A03C, kLmrLtrOnly,  T::Copied},
    { 41,   4, C::Fixed,              1, 0x1A0BC, kLmrLtrOnly,  T::Copied},
    { 42,   8, C::Fixed,            128, 0x1A0C0, kLmrLtrOnly,  T::Repeated},
    { 43,  10, C::RepeaterSum,     2560, 0x1A4C0, kLmrLtrOnly,  T::Repeated},
    { 45,   6, C::AllChannels,      512, 0x208C0, kLmrLtrOnly,  T::Repeated},
    { 46,  44, C::Fixed,             10, 0x214C0, kLmrLtrOnly,  T::RecordByRecord},
    { 48,  16, C::Fixed,             32, 0x19C3C, kLmrP25Only,  T::Copied},
    { 49,  16, C::Fixed,             32, 0x19E3C, kLmrP25Only,  T::Copied},
};
// clang-format on
}  // namespace blockdefs
using blockdefs::kBlockTable;

std::span<const BlockDef> blockTable();

// The working address of a block's first record, for tables built at compile
// time; 0 for an unknown id.
constexpr std::int32_t blockWork(int id) {
    for (const BlockDef& b : kBlockTable)
        if (b.id == id) return b.work;
    return 0;
}
// The record size of a block, the same way; 0 for an unknown id.
constexpr int blockRecordSize(int id) {
    for (const BlockDef& b : kBlockTable)
        if (b.id == id) return b.recordSize;
    return 0;
}
const BlockDef* findBlock(int id);

// Whether a block is packed for a model kind.
bool blockApplies(const BlockDef& block, ModelKind kind);

// Records kept at most when unpacking.
int blockCapacity(const BlockDef& block);

}  // namespace qx
