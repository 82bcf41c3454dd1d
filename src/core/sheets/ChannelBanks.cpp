/*
 * Keeps the bank channels and group repeaters of a memory image in order when records are added or
 * removed, and says whether more fit. Room checks combine the slot counts with the free bytes of
 * two packed areas, A and B, read from words the packer left in the image. Channel records move
 * through two cmcFieldAccess cursors over the same bytes, so each record keeps its marks and scan
 * lists while the bank flags stay with the slot. Repeater records are moved as raw 10-byte blocks.
 * The grow and shrink calls move the records first and then rewrite the bank count. bankRange,
 * repeaterGroupRange and ownerRange turn that bookkeeping into the record range a sheet shows.
 */
#include "sheets/ChannelBanks.h"

#include <algorithm>
#include <cstring>

#include "image/Banks.h"
#include "image/BlockTable.h"
#include "image/Eeprom.h"
#include "image/FieldAccess.h"
#include "image/FixedPlaces.h"

namespace qx::banks {

namespace {

// Packed bytes one record needs in each area.
struct Cost {
    // Bytes of area A taken by one record; the strictness flag below decides whether equal room is
    // enough.
    int a;
    bool aStrict;  // area A must keep more than the cost (a channel), or any byte (a repeater)
    int b;
};

// A channel costs 30 bytes of area A, or 58 in the last bank, plus 58 of area B. A repeater costs
// 10 of area B and nothing of area A, but its strict flag still needs at least one free byte
// there.
Cost costOf(Room room, int bank) {
    switch (room) {
        case Room::Channel:
            return {bank == kLastBank ? 58 : 30, true, 58};
        case Room::Repeater:
            return {0, true, 10};
        case Room::Other:
            break;
    }
    return {0, false, 0};
}

std::uint8_t* bytesOf(const cmcEeprom& image) {
    // Field access reads through a writable pointer; nothing is stored here.
    return const_cast<std::uint8_t*>(image.bytes());
}

// Copies the record of `from` into slot `to`; the bank flags stay with the
// slot's bank, the marks and scan lists go with the channel.
void moveRecord(cmcFieldAccess& src, cmcFieldAccess& dst, int kind, int from, int to) {
    // Both records are loaded before anything is written, so the destination's bank flags are read
    // from the slot as it was.
    src.load(kind, from);
    dst.load(kind, to);
    const std::int64_t flagA = dst.value(FieldId::Mch_BankFlagA);
    const std::int64_t flagB = dst.value(FieldId::Mch_BankFlagB);
    dst.setValues(src.values());
    dst.setValue(FieldId::Mch_BankFlagA, flagA);
    dst.setValue(FieldId::Mch_BankFlagB, flagB);
    dst.store();
}

// The blank comes from the same slot of the initial image when there is one, else from a
// default-built value set. Either way the slot keeps its own bank flags.
void blankRecord(cmcFieldAccess& dst, const cmcEeprom* initial, int kind, int slot) {
    dst.load(kind, slot);
    const std::int64_t flagA = dst.value(FieldId::Mch_BankFlagA);
    const std::int64_t flagB = dst.value(FieldId::Mch_BankFlagB);
    if (initial) {
        cmcFieldAccess factory(bytesOf(*initial));
        factory.load(kind, slot);
        dst.setValues(factory.values());
    } else {
        cmcFieldAccess::Values cleared;
        dst.setValues(cleared);
    }
    // A blank channel is nobody's priority or skip channel; a mark this slot
    // held has already moved with its channel.
    dst.setValue(FieldId::Mch_Mark0, 0);
    dst.setValue(FieldId::Mch_Mark1, 0);
    dst.setValue(FieldId::Mch_Mark2, 0);
    dst.setValue(FieldId::Mch_BankFlagA, flagA);
    dst.setValue(FieldId::Mch_BankFlagB, flagB);
    dst.store();
}

}  // namespace

// The end words come from the image as last packed, so the result can be negative once the data
// outgrows the EEPROM.
int freeA(const cmcEeprom& image) {
    return place::kEepromSize - image.GetWord(place::kBank127End);
}

int freeB(const cmcEeprom& image) {
    return place::kEepromSize - image.GetWord(place::kPackedEndMark);
}

bool fits(const cmcEeprom& image, Room room, int bank, int n) {
    const Cost c = costOf(room, bank);
    const int a = freeA(image);
    const int b = freeB(image);
    if (room == Room::Other) return b >= 0;
    // A channel in bank 5 with 60 bytes free in A needs more than 60 for two records (30 × 2), so
    // n = 2 fails while n = 1 fits if B holds 58. Room::Other asks only that area B has not run
    // over.
    return (c.aStrict ? a > c.a * n : a >= c.a * n) && b >= c.b * n;
}

int channelsInAllBanks(const cmcEeprom& image) {
    return firstSlot(image.bytes(), kBanks);
}

bool roomForChannel(const cmcEeprom& image, int bank) {
    return channelsInAllBanks(image) < kChannelSlots && fits(image, Room::Channel, bank, 1);
}

bool roomForRepeater(const cmcEeprom& image, int group) {
    return firstRepeater(image.bytes(), kBanks) < kRepeaterSlots &&
           repeaterGroupCount(image.bytes(), group) < kMaxRepeatersInGroup &&
           fits(image, Room::Repeater, group, 1);
}

// Tries the largest count the free slots allow and steps down until the packed areas take it. n =
// 0 fits as long as A has a byte and B is not negative; otherwise the result is -1.
int roomInBank(const cmcEeprom& image, int bank) {
    for (int n = kChannelSlots - channelsInAllBanks(image); n >= 0; --n)
        if (fits(image, Room::Channel, bank, n)) return n;
    return -1;
}

int usedChannels(const cmcEeprom& image, int kind) {
    cmcFieldAccess fa(bytesOf(image));
    int used = 0;
    for (int s = 0; s < kChannelSlots; ++s) {
        fa.load(kind, s);
        used += fa.inUse() ? 1 : 0;
    }
    return used;
}

bool blankChannel(const cmcEeprom& image, int kind, int slot) {
    cmcFieldAccess fa(bytesOf(image));
    fa.load(kind, slot);
    // A slot without a record on this model counts as blank.
    if (!fa.hasRecord()) return true;
    return !fa.inUse() && fa.value(FieldId::Mch_Mark0) == 0 && fa.value(FieldId::Mch_Mark1) == 0 &&
           fa.value(FieldId::Mch_Mark2) == 0;
}

int trailingBlanks(const cmcEeprom& image, int kind, int bank) {
    const int first = firstSlot(image.bytes(), bank);
    int n = 0;
    // Walks back from the bank's last channel and stops at the first that is in use or marked; an
    // empty bank gives 0.
    for (int s = first + bankCount(image.bytes(), bank) - 1; s >= first; --s) {
        if (!blankChannel(image, kind, s)) break;
        ++n;
    }
    return n;
}

void insertChannel(cmcEeprom& image, const cmcEeprom* initial, int kind, int position) {
    insertChannels(image, initial, kind, position, 1);
}

void insertChannels(cmcEeprom& image, const cmcEeprom* initial, int kind, int position, int n) {
    // Out-of-range positions and non-positive counts change nothing; a count running past the last
    // slot is cut to the slots left.
    if (position < 0 || position >= kChannelSlots || n <= 0) return;
    n = std::min(n, kChannelSlots - position);
    cmcFieldAccess src(image.bytes());
    cmcFieldAccess dst(image.bytes());
    // Only the channels of the banks move: the slots behind them belong to no
    // bank and are neither saved nor shown, so shifting them would only cost
    // time (a paste of hundreds of rows adds one channel at a time).
    const int used = std::max(channelsInAllBanks(image), position);
    const int last = std::min(kChannelSlots - 1, used + n - 1);
    // The walk runs from the top down, so each source is read before it is overwritten. With 10
    // channels in all banks and two inserted at slot 4, slots 9…4 move to 11…6 and slots 4 and 5
    // are blanked. Slots 10 and 11 are written though no bank held them.
    for (int s = last; s >= position + n; --s)
        moveRecord(src, dst, kind, s - n, s);
    for (int s = position; s < position + n; ++s)
        blankRecord(dst, initial, kind, s);
}

void deleteChannel(cmcEeprom& image, const cmcEeprom* initial, int kind, int position) {
    deleteChannels(image, initial, kind, position, 1);
}

void deleteChannels(cmcEeprom& image, const cmcEeprom* initial, int kind, int position, int n) {
    if (position < 0 || position >= kChannelSlots || n <= 0) return;
    n = std::min(n, kChannelSlots - position);
    cmcFieldAccess src(image.bytes());
    cmcFieldAccess dst(image.bytes());
    // The channels that go take their marks with them.
    for (int s = position; s < position + n; ++s) {
        dst.load(kind, s);
        for (FieldId mark : {FieldId::Mch_Mark0, FieldId::Mch_Mark1, FieldId::Mch_Mark2})
            dst.setValue(mark, 0);
        dst.store();
    }
    // Every slot above the gap moves down by n, up to the last slot, and the top n slots are then
    // blanked from the initial image.
    for (int s = position; s + n < kChannelSlots; ++s)
        moveRecord(src, dst, kind, s + n, s);
    for (int s = kChannelSlots - n; s < kChannelSlots; ++s)
        blankRecord(dst, initial, kind, s);
}

void growBank(cmcEeprom& image, const cmcEeprom* initial, int kind, int bank, int n) {
    const int count = bankCount(image.bytes(), bank);
    // The new channels go right behind the bank's last one. The count is written only after the
    // insert, which reads the old counts through channelsInAllBanks.
    const int position = firstSlot(image.bytes(), bank) + count;
    insertChannels(image, initial, kind, position, n);
    setBankCount(image.bytes(), bank, count + n);
}

void shrinkBank(cmcEeprom& image, const cmcEeprom* initial, int kind, int bank, int n) {
    const int count = bankCount(image.bytes(), bank);
    // A request larger than the bank removes the whole bank, and an empty bank or a count of 0
    // changes nothing.
    n = std::min(n, count);
    if (n <= 0) return;
    deleteChannels(image, initial, kind, firstSlot(image.bytes(), bank) + count - n, n);
    setBankCount(image.bytes(), bank, count - n);
}

namespace {
constexpr std::int32_t kRepeaters = blockWork(43);
constexpr int kRepeaterBytes = 10;
}  // namespace

void insertRepeater(cmcEeprom& image, const cmcEeprom* initial, int position) {
    constexpr int kBytes = kRepeaterBytes;
    if (position < 0 || position >= kRepeaterSlots) return;
    std::uint8_t* base = image.bytes() + kRepeaters;
    // memmove because source and target overlap. The record in the last slot is dropped, and the
    // opened slot is filled from the same slot of the initial image, or zeroed.
    std::memmove(base + (position + 1) * kBytes, base + position * kBytes,
                 static_cast<std::size_t>((kRepeaterSlots - 1 - position) * kBytes));
    std::uint8_t* blank = base + position * kBytes;
    if (initial)
        std::memcpy(blank, initial->bytes() + kRepeaters + position * kBytes, kBytes);
    else
        std::memset(blank, 0, kBytes);
}

void deleteRepeater(cmcEeprom& image, const cmcEeprom* initial, int position) {
    constexpr int kBytes = kRepeaterBytes;
    if (position < 0 || position >= kRepeaterSlots) return;
    std::uint8_t* base = image.bytes() + kRepeaters;
    std::memmove(base + position * kBytes, base + (position + 1) * kBytes,
                 static_cast<std::size_t>((kRepeaterSlots - 1 - position) * kBytes));
    // Byte offset of the last slot's record inside the repeater block.
    constexpr int kLast = (kRepeaterSlots - 1) * kBytes;
    if (initial)
        std::memcpy(base + kLast, initial->bytes() + kRepeaters + kLast, kBytes);
    else
        std::memset(base + kLast, 0, kBytes);
}

}  // namespace qx::banks

namespace qx {

RecordRange bankRange(const cmcEeprom& image, int bank) {
    RecordRange r;
    r.number = bank;
    r.first = firstSlot(image.bytes(), bank);
    r.count = bankCount(image.bytes(), bank);
    // For an empty bank, last is first - 1 (first 5 gives last 4) except at slot 0, where it is
    // clamped to 0. Callers need the count to tell an empty range.
    r.last = std::max(r.first + r.count - 1, 0);
    return r;
}

RecordRange repeaterGroupRange(const cmcEeprom& image, int group) {
    RecordRange r;
    r.number = group;
    r.first = firstRepeater(image.bytes(), group);
    r.count = repeaterGroupCount(image.bytes(), group);
    r.last = std::max(r.first + r.count - 1, 0);
    return r;
}

RecordRange ownerRange(const cmcEeprom& image, SheetContext& sheets, const CellRef& cell) {
    // kBankFromSheet means the cell names no bank, so the open sheet's bank or group is used; this
    // matters when printing a sheet that is not on screen.
    const bool named = cell.bank != CellRef::kBankFromSheet;
    if (isChannelCell(cell.cellType))
        return named ? bankRange(image, cell.bank) : sheets.currentBank();
    if (cell.cellType == cell::CT_Rpt)
        return named ? repeaterGroupRange(image, cell.bank) : sheets.currentGroup();
    return {};
}

}  // namespace qx
