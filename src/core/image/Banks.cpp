/*
 * Keeps the bookkeeping of banks and repeater groups in a memory image. The per-bank channel
 * counts and per-group repeater counts stored in the image decide which run of slots each bank or
 * group owns, so a bank's first slot is always recomputed as the sum of the counts before it. The
 * banks:: steps shift whole runs of slots (three channel record tables plus scan-list bits, or
 * repeater records), refill the freed slots from the factory image or with zeros, rewrite marks
 * that hold slot numbers, adjust the counts and return a Change. The room checks compare the free
 * bytes recorded by the last pack against fixed per-record costs. Editor wraps the steps so that
 * each user operation checks room first and repacks after, which keeps fits_ and the recorded ends
 * true for the next check.
 */
#include "image/Banks.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "image/Eeprom.h"
#include "image/FieldAccess.h"
#include "image/FieldCodecs.h"
#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"

namespace qx {

namespace {

// Banks and repeater groups share this index range, so one check guards both count tables.
bool validBank(int g) {
    return g >= 0 && g < kBanks;
}

// First index whose run of `count(g)` slots contains s, or kNoBank.
template <typename Count>
int ownerOf(int s, Count count) {
    // Without this check slot -1 would be placed in bank 0 whenever bank 0's count is positive.
    if (s < 0) return kNoBank;
    int first = 0;
    for (int g = 0; g < kBanks; ++g) {
        const int n = count(g);
        // Empty runs are skipped because s < first + 0 is false. With counts 3, 0, 2 and all later
        // counts 0, slots 0-2 go to index 0, slots 3-4 go to index 2, and slot 5 gets kNoBank.
        if (s < first + n) return g;
        first += n;
    }
    return kNoBank;
}

// g is capped at kBanks, so a g above 127 sums all counts and a g of 0 or less sums none; callers
// pass kBanks to get the total.
template <typename Count>
int sumBefore(int g, Count count) {
    int sum = 0;
    for (int i = 0; i < std::min(g, kBanks); ++i)
        sum += count(i);
    return sum;
}

// used counts the in-use slots; last is the 1-based position within the bank of the last in-use
// slot, 0 when none.
struct Usage {
    int used = 0;
    int last = 0;
};

// One walk over the bank fills both results, so usedInBank and lastUsedInBank share the same scan.
Usage usage(std::uint8_t* image, int g, RecordKind channelKind) {
    Usage u;
    if (!validBank(g)) return u;
    const int first = firstSlot(image, g);
    // The run is cut at kChannelSlots: with first 510 and count 5, only 2 slots are read. If first
    // is already 512 or more, n is not positive and nothing is loaded.
    const int n = std::min(bankCount(image, g), kChannelSlots - first);
    FieldAccess channel(image);
    for (int pos = 0; pos < n; ++pos) {
        channel.load(channelKind, first + pos);
        if (channel.inUse()) {
            ++u.used;
            u.last = pos + 1;
        }
    }
    return u;
}

}  // namespace

int bankCount(const std::uint8_t* image, int g) {
    if (!validBank(g)) return 0;
    // Read in place: finding a slot's bank sums these for every slot.
    const std::uint8_t* count = image + place::kBankCounts + 2 * g;
    // Each count is two bytes, high byte first: the bytes 0x01, 0x2C give 300.
    return count[0] << 8 | count[1];
}

// Out-of-range counts are clamped rather than wrapped, so -3 stores 0 and 70000 stores 65535.
void setBankCount(std::uint8_t* image, int g, int n) {
    if (validBank(g))
        codec::writeBe(image + place::kBankCounts + 2 * g, 2,
                       static_cast<std::uint32_t>(std::clamp(n, 0, 0xFFFF)));
}

// Recomputed from the counts on every call, so it always agrees with the current counts, at the
// cost of a loop over up to 128 banks.
int firstSlot(const std::uint8_t* image, int g) {
    return sumBefore(g, [image](int i) { return bankCount(image, i); });
}

int bankOfSlot(const std::uint8_t* image, int s) {
    return ownerOf(s, [image](int g) { return bankCount(image, g); });
}

bool bankFlagA(const std::uint8_t* image, int g) {
    return validBank(g) && codec::bitmapBit(image + place::kBankFlagsA, g);
}

void setBankFlagA(std::uint8_t* image, int g, bool on) {
    if (validBank(g)) codec::setBitmapBit(image + place::kBankFlagsA, g, on);
}

bool groupAreaBit(const std::uint8_t* image, int g) {
    return validBank(g) &&
           (image[place::kGroupRecords + place::kGroupRecordBytes * g + place::kGroupAreaByte] &
            place::kGroupAreaBit) != 0;
}

void setGroupAreaBit(std::uint8_t* image, int g, bool on) {
    if (!validBank(g)) return;
    std::uint8_t& b =
        image[place::kGroupRecords + place::kGroupRecordBytes * g + place::kGroupAreaByte];
    // Only kGroupAreaBit changes; the other bits of that byte are kept.
    b = static_cast<std::uint8_t>(on ? b | place::kGroupAreaBit : b & ~place::kGroupAreaBit);
}

bool bankFlagB(const std::uint8_t* image, int g) {
    return validBank(g) && codec::bitmapBit(image + place::kBankFlagsB, g);
}

void setBankFlagB(std::uint8_t* image, int g, bool on) {
    if (validBank(g)) codec::setBitmapBit(image + place::kBankFlagsB, g, on);
}

int repeaterGroupCount(const std::uint8_t* image, int g) {
    // Repeater counts are one byte per group, unlike the two-byte bank counts.
    return validBank(g) ? image[place::kRepeaterCounts + g] : 0;
}

void setRepeaterGroupCount(std::uint8_t* image, int g, int n) {
    if (validBank(g))
        image[place::kRepeaterCounts + g] = static_cast<std::uint8_t>(std::clamp(n, 0, 0xFF));
}

int firstRepeater(const std::uint8_t* image, int g) {
    return sumBefore(g, [image](int i) { return repeaterGroupCount(image, i); });
}

int groupOfRepeater(const std::uint8_t* image, int r) {
    return ownerOf(r, [image](int g) { return repeaterGroupCount(image, g); });
}

int usedInBank(std::uint8_t* image, int g, RecordKind channelKind) {
    return usage(image, g, channelKind).used;
}

int lastUsedInBank(std::uint8_t* image, int g, RecordKind channelKind) {
    return usage(image, g, channelKind).last;
}

namespace banks {

namespace {

// The records of a channel slot, one table each.
struct SlotTable {
    // Byte offset of the table in the image; a slot's record starts at base + bytes * slot.
    std::int32_t base;
    int bytes;
};
// Each channel slot has one record in each of these three tables. Moving, blanking or rotating a
// slot must touch all three to keep them aligned.
constexpr SlotTable kChannelTables[] = {
    {place::kChannelsA, place::kChannelABytes},
    {place::kChannelsB, place::kChannelBBytes},
    {place::kChannelsC, place::kChannelCBytes},
};
// Each of these places holds a channel slot number as two bytes, high byte first; moveMarks
// rewrites them when slots shift.
constexpr std::int32_t kMarkPlaces[] = {place::kMark0, place::kMark1, place::kMark2};

std::uint8_t* bytesOf(const cmcEeprom& image) {
    // Field access reads through a writable pointer; nothing is stored here.
    return const_cast<std::uint8_t*>(image.bytes());
}

// Each scan map is kScanMapBytes long and has one bit per channel slot; map selects which one.
bool scanBit(const std::uint8_t* bytes, int map, int slot) {
    return codec::bitmapBit(bytes + place::kScanMaps + place::kScanMapBytes * map, slot);
}

void setScanBit(std::uint8_t* bytes, int map, int slot, bool on) {
    codec::setBitmapBit(bytes + place::kScanMaps + place::kScanMapBytes * map, slot, on);
}

// Slots from..from+count-1 go to to..to+count-1, overlapping or not.
void moveChannelSlots(std::uint8_t* bytes, int to, int from, int count) {
    if (count <= 0 || to == from) return;
    // memmove allows the source and destination ranges to overlap, whether the move is up or down.
    for (const SlotTable& t : kChannelTables)
        std::memmove(bytes + t.base + t.bytes * to, bytes + t.base + t.bytes * from,
                     static_cast<std::size_t>(t.bytes * count));
    // Scan bits are single bits, not whole bytes, so they are buffered first and then written
    // back. This keeps overlapping moves correct in either direction.
    std::vector<bool> bits(static_cast<std::size_t>(count));
    for (int m = 0; m < place::kScanMapCount; ++m) {
        for (int i = 0; i < count; ++i)
            bits[static_cast<std::size_t>(i)] = scanBit(bytes, m, from + i);
        for (int i = 0; i < count; ++i)
            setScanBit(bytes, m, to + i, bits[static_cast<std::size_t>(i)]);
    }
}

// The factory's records of the same slots, scan list bits included.
void blankChannelSlots(std::uint8_t* bytes, const cmcEeprom* initial, int from, int count) {
    for (const SlotTable& t : kChannelTables) {
        std::uint8_t* at = bytes + t.base + t.bytes * from;
        const auto n = static_cast<std::size_t>(t.bytes * count);
        // With no factory image the records become zeros.
        if (initial)
            std::memcpy(at, initial->bytes() + t.base + t.bytes * from, n);
        else
            std::memset(at, 0, n);
    }
    // Scan bits follow the same rule: each slot gets its factory bit, or a cleared bit.
    for (int m = 0; m < place::kScanMapCount; ++m)
        for (int s = from; s < from + count; ++s)
            setScanBit(bytes, m, s, initial && scanBit(initial->bytes(), m, s));
}

// Marks hold the slot of their channel; `to` says where a slot's channel
// went, -1 when it is gone. A mark on no channel slot is left as it is.
template <typename To>
void moveMarks(std::uint8_t* bytes, To to) {
    for (std::int32_t at : kMarkPlaces) {
        const auto slot = static_cast<int>(codec::readBe(bytes + at, 2));
        if (slot >= kChannelSlots) continue;
        const int now = to(slot);
        if (now == slot) continue;
        if (now >= 0) {
            codec::writeBe(bytes + at, 2, static_cast<std::uint32_t>(now));
            continue;
        }
        // A mark whose channel is gone gets kNoMarkedSlot. The third mark also has its enable bit
        // cleared, so it is not left enabled without a slot.
        codec::writeBe(bytes + at, 2, place::kNoMarkedSlot);
        if (at == place::kMark2) bytes[place::kMark2Enable] &= ~place::kMark2EnableBit;
    }
}

// Returned by reference so callers can adjust the group's mark in place. insertRepeaters and
// deleteRepeaters treat it as a 1-based position within the group, with 0 for none.
std::uint8_t& groupMark(std::uint8_t* bytes, int group) {
    return bytes[place::kGroupRecords + place::kGroupRecordBytes * group + place::kGroupMarkByte];
}

// Repeaters have a single record table and no scan bits, so one memmove moves everything.
void moveRepeaterSlots(std::uint8_t* bytes, int to, int from, int count) {
    if (count <= 0 || to == from) return;
    constexpr int kBytes = place::kRepeaterRecordBytes;
    std::memmove(bytes + place::kRepeaterRecords + kBytes * to,
                 bytes + place::kRepeaterRecords + kBytes * from,
                 static_cast<std::size_t>(kBytes * count));
}

void blankRepeaterSlots(std::uint8_t* bytes, const cmcEeprom* initial, int from, int count) {
    constexpr int kBytes = place::kRepeaterRecordBytes;
    std::uint8_t* at = bytes + place::kRepeaterRecords + kBytes * from;
    const auto n = static_cast<std::size_t>(kBytes * count);
    if (initial)
        std::memcpy(at, initial->bytes() + place::kRepeaterRecords + kBytes * from, n);
    else
        std::memset(at, 0, n);
}

// Exchanges two N-byte blocks through a buffer on the stack.
template <std::size_t N>
void swapBytes(std::uint8_t* bytes, std::int32_t a, std::int32_t b) {
    std::uint8_t keep[N];
    std::memcpy(keep, bytes + a, N);
    std::memmove(bytes + a, bytes + b, N);
    std::memcpy(bytes + b, keep, N);
}

// lastOwner starts equal to owner; only swapBanks sets it apart.
Change change(Change::What what, int owner, int first, int records) {
    Change c;
    c.what = what;
    c.owner = owner;
    c.lastOwner = owner;
    c.first = first;
    c.records = records;
    return c;
}

}  // namespace

// Keeps the lowest owner and first slot and the highest lastOwner, and adds up the records. The
// What of the first real change stays. Example: one channel added at slot 40 of bank 2, then one
// at slot 41, gives first 40 and records 2.
void Change::merge(const Change& other) {
    if (!other.changed()) return;
    if (!changed()) {
        *this = other;
        return;
    }
    owner = std::min(owner, other.owner);
    lastOwner = std::max(lastOwner, other.lastOwner);
    first = std::min(first, other.first);
    records += other.records;
}

int channelsInAllBanks(const cmcEeprom& image) {
    // The min caps the total at the slot count even if the stored counts add up to more.
    return std::min(firstSlot(image.bytes(), kBanks), kChannelSlots);
}

int repeatersInAllGroups(const cmcEeprom& image) {
    return std::min(firstRepeater(image.bytes(), kBanks), kRepeaterSlots);
}

Change insertChannels(cmcEeprom& image, const cmcEeprom* initial, int bank, int position, int n) {
    if (!validBank(bank)) return {};
    std::uint8_t* bytes = image.bytes();
    // n is limited to the free slots: with 510 channels in all, a request for 5 becomes 2.
    n = std::min(n, kChannelSlots - channelsInAllBanks(image));
    if (n <= 0) return {};
    const int first = firstSlot(bytes, bank);
    const int count = bankCount(bytes, bank);
    // A position before the bank goes to its first slot; a position after it goes right behind its
    // last.
    const int p = std::clamp(position, first, first + count);
    // Everything from p upward moves up by n. The top n slots drop off, and because n was limited
    // to the free slots, they lie behind every bank's run.
    moveChannelSlots(bytes, p + n, p, kChannelSlots - n - p);
    blankChannelSlots(bytes, initial, p, n);
    // Marks on slots at or above p move up by n together with their channels.
    moveMarks(bytes, [&](int s) { return s >= p ? s + n : s; });
    // Only this bank's count grows; later banks start n slots later because firstSlot sums the
    // counts.
    setBankCount(bytes, bank, count + n);
    return change(Change::What::ChannelsAdded, bank, p, n);
}

Change appendChannels(cmcEeprom& image, const cmcEeprom* initial, int bank, int n) {
    if (!validBank(bank)) return {};
    const std::uint8_t* bytes = image.bytes();
    // Asks for the slot just past the bank's last, which the clamp in insertChannels accepts.
    return insertChannels(image, initial, bank, firstSlot(bytes, bank) + bankCount(bytes, bank), n);
}

Change deleteChannels(cmcEeprom& image, const cmcEeprom* initial, int bank, int position, int n) {
    if (!validBank(bank)) return {};
    std::uint8_t* bytes = image.bytes();
    const int first = firstSlot(bytes, bank);
    const int count = bankCount(bytes, bank);
    // The cap keeps deletion inside the real slots when a bank's run reaches past slot 511.
    const int end = std::min(first + count, kChannelSlots);
    // Unlike insertion, a position outside the bank is not clamped; it changes nothing.
    if (position < first || position >= end) return {};
    const int p = position;
    n = std::min(n, end - p);
    if (n <= 0) return {};
    // Marks are fixed first. Marks below p stay, marks in p..p+n-1 are dropped, and marks above
    // move down by n. With p 10 and n 3, a mark on 11 is dropped and a mark on 15 becomes 12.
    moveMarks(bytes, [&](int s) { return s < p ? s : s < p + n ? -1 : s - n; });
    moveChannelSlots(bytes, p, p + n, kChannelSlots - n - p);
    // The top n slots, emptied by the shift, get blank records.
    blankChannelSlots(bytes, initial, kChannelSlots - n, n);
    setBankCount(bytes, bank, count - n);
    return change(Change::What::ChannelsRemoved, bank, p, n);
}

Change shrinkBank(cmcEeprom& image, const cmcEeprom* initial, int bank, int n) {
    const std::uint8_t* bytes = image.bytes();
    // An invalid bank reads as count 0, so n becomes 0 and nothing happens.
    const int count = bankCount(bytes, bank);
    n = std::min(n, count);
    if (n <= 0) return {};
    // Starts at the first of the bank's last n channels; an n above the count removes the whole
    // bank.
    return deleteChannels(image, initial, bank, firstSlot(bytes, bank) + count - n, n);
}

Change clearBank(cmcEeprom& image, const cmcEeprom* initial, int bank) {
    return shrinkBank(image, initial, bank, bankCount(image.bytes(), bank));
}

Change swapBanks(cmcEeprom& image, int lower) {
    const int upper = lower + 1;
    if (!validBank(lower) || !validBank(upper)) return {};
    std::uint8_t* bytes = image.bytes();

    // The channel blocks change places through a copy of both.
    const int first = firstSlot(bytes, lower);
    const int nLower = bankCount(bytes, lower);
    const int nUpper = bankCount(bytes, upper);
    // When the two banks' combined run reaches past the last slot, the channels and counts stay as
    // they are. The group records, names and flags below are still swapped.
    if (first + nLower + nUpper <= kChannelSlots) {
        const int n = nLower + nUpper;
        for (const SlotTable& t : kChannelTables) {
            std::uint8_t* at = bytes + t.base + t.bytes * first;
            // Rotating moves the lower bank's records behind the upper bank's. With first 10,
            // nLower 2 and nUpper 3, old slots 12-14 go to 10-12 and old slots 10-11 go to 13-14.
            std::rotate(at, at + t.bytes * nLower, at + t.bytes * n);
        }
        for (int m = 0; m < place::kScanMapCount; ++m) {
            std::vector<bool> bits(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i)
                bits[static_cast<std::size_t>(i)] = scanBit(bytes, m, first + i);
            // The same rotation for every scan map, so each bit stays with its record.
            std::rotate(bits.begin(), bits.begin() + nLower, bits.end());
            for (int i = 0; i < n; ++i)
                setScanBit(bytes, m, first + i, bits[static_cast<std::size_t>(i)]);
        }
        // This matches the rotation: old lower-bank slots move up by nUpper, old upper-bank slots
        // move down by nLower, and marks outside the run stay.
        moveMarks(bytes, [&](int s) {
            if (s < first || s >= first + n) return s;
            return s < first + nLower ? s + nUpper : s - nLower;
        });
        // After the count swap, the upper bank starts at first + nUpper, which is where its old
        // lower-bank channels now sit.
        setBankCount(bytes, lower, nUpper);
        setBankCount(bytes, upper, nLower);
    }

    // The repeaters likewise; a group's record (with its marked repeater's
    // place) and name go with its repeaters.
    const int rFirst = firstRepeater(bytes, lower);
    const int rLower = repeaterGroupCount(bytes, lower);
    const int rUpper = repeaterGroupCount(bytes, upper);
    // The same guard as for the channels, against the repeater slot count.
    if (rFirst + rLower + rUpper <= kRepeaterSlots) {
        constexpr int kBytes = place::kRepeaterRecordBytes;
        std::uint8_t* r = bytes + place::kRepeaterRecords + kBytes * rFirst;
        std::rotate(r, r + kBytes * rLower, r + kBytes * (rLower + rUpper));
        setRepeaterGroupCount(bytes, lower, rUpper);
        setRepeaterGroupCount(bytes, upper, rLower);
    }
    // Group records and names sit at fixed per-group places, so they are exchanged whether or not
    // the repeaters moved.
    swapBytes<place::kGroupRecordBytes>(bytes,
                                        place::kGroupRecords + place::kGroupRecordBytes * lower,
                                        place::kGroupRecords + place::kGroupRecordBytes * upper);
    swapBytes<place::kGroupNameBytes>(bytes, place::kGroupNames + place::kGroupNameBytes * lower,
                                      place::kGroupNames + place::kGroupNameBytes * upper);
    // The flags are exchanged through a temporary for each bitmap.
    const bool flagA = bankFlagA(bytes, lower);
    setBankFlagA(bytes, lower, bankFlagA(bytes, upper));
    setBankFlagA(bytes, upper, flagA);
    const bool flagB = bankFlagB(bytes, lower);
    setBankFlagB(bytes, lower, bankFlagB(bytes, upper));
    setBankFlagB(bytes, upper, flagB);

    // records is 0 because nothing came or went; first is the lower bank's first channel slot.
    Change c = change(Change::What::BanksSwapped, lower, first, 0);
    c.lastOwner = upper;
    return c;
}

Change insertRepeaters(cmcEeprom& image, const cmcEeprom* initial, int group, int position, int n) {
    if (!validBank(group)) return {};
    std::uint8_t* bytes = image.bytes();
    const int count = repeaterGroupCount(bytes, group);
    // n is the smallest of the request, the group's remaining room under its cap of 20, and the
    // free repeater slots. With a group count of 18, at most 2 fit.
    n = std::min({n, kMaxRepeatersInGroup - count, kRepeaterSlots - repeatersInAllGroups(image)});
    if (n <= 0) return {};
    const int first = firstRepeater(bytes, group);
    const int p = std::clamp(position, first, first + count);
    moveRepeaterSlots(bytes, p + n, p, kRepeaterSlots - n - p);
    blankRepeaterSlots(bytes, initial, p, n);
    std::uint8_t& mark = groupMark(bytes, group);
    // With first 100 and p 102 the insert place is 3. A mark of 3 or more moves up by n; a mark of
    // 2 stays, and 0 stays 0.
    if (mark != 0 && mark >= p - first + 1) mark = static_cast<std::uint8_t>(mark + n);
    setRepeaterGroupCount(bytes, group, count + n);
    return change(Change::What::RepeatersAdded, group, p, n);
}

Change appendRepeaters(cmcEeprom& image, const cmcEeprom* initial, int group, int n) {
    if (!validBank(group)) return {};
    const std::uint8_t* bytes = image.bytes();
    return insertRepeaters(image, initial, group,
                           firstRepeater(bytes, group) + repeaterGroupCount(bytes, group), n);
}

Change deleteRepeaters(cmcEeprom& image, const cmcEeprom* initial, int group, int position, int n) {
    if (!validBank(group)) return {};
    std::uint8_t* bytes = image.bytes();
    const int first = firstRepeater(bytes, group);
    const int count = repeaterGroupCount(bytes, group);
    const int end = std::min(first + count, kRepeaterSlots);
    if (position < first || position >= end) return {};
    const int p = position;
    n = std::min(n, end - p);
    if (n <= 0) return {};
    // The group's mark stays on its repeater, or goes with it.
    std::uint8_t& mark = groupMark(bytes, group);
    // The 1-based place of the first deleted repeater. With first 100, p 103 and n 2, places 4 and
    // 5 go: a mark of 5 becomes 0 and a mark of 7 becomes 5.
    const int placeInGroup = p - first + 1;
    if (mark >= placeInGroup && mark < placeInGroup + n)
        mark = 0;
    else if (mark >= placeInGroup + n)
        mark = static_cast<std::uint8_t>(mark - n);
    // The mark is adjusted before the records shift. Repeaters behind the deleted ones move down,
    // and the top n slots get blank records.
    moveRepeaterSlots(bytes, p, p + n, kRepeaterSlots - n - p);
    blankRepeaterSlots(bytes, initial, kRepeaterSlots - n, n);
    setRepeaterGroupCount(bytes, group, count - n);
    return change(Change::What::RepeatersRemoved, group, p, n);
}

int freeA(const cmcEeprom& image) {
    // The difference between kEepromSize and the end position the last pack stored in the image.
    return place::kEepromSize - image.GetWord(place::kBank127End);
}

int freeB(const cmcEeprom& image) {
    return place::kEepromSize - image.GetWord(place::kPackedEndMark);
}

bool packedRoom(const cmcEeprom& image, const Records& more) {
    const PackedCost channel = packedCost(Record::Channel);
    const PackedCost last = packedCost(Record::LastBankChannel);
    const PackedCost repeater = packedCost(Record::Repeater);
    // Costs are summed per area. For example, 2 channels and 1 repeater need area A above 60 and
    // area B at least 126.
    const int a =
        channel.a * more.channels + last.a * more.lastBankChannels + repeater.a * more.repeaters;
    const int b =
        channel.b * more.channels + last.b * more.lastBankChannels + repeater.b * more.repeaters;
    // Area A must stay strictly above its need, while area B only has to reach it, as PackedCost
    // states.
    return freeA(image) > a && freeB(image) >= b;
}

namespace {
// Channels of the last bank have their own cost, so they are counted apart.
Records channelsIn(int bank, int n) {
    Records r;
    (bank == kLastBank ? r.lastBankChannels : r.channels) = n;
    return r;
}
}  // namespace

bool roomForChannels(const cmcEeprom& image, int bank, int n) {
    return validBank(bank) && channelsInAllBanks(image) + n <= kChannelSlots &&
           packedRoom(image, channelsIn(bank, n));
}

bool roomForRepeaters(const cmcEeprom& image, int group, int n) {
    Records r;
    r.repeaters = n;
    return validBank(group) && repeatersInAllGroups(image) + n <= kRepeaterSlots &&
           repeaterGroupCount(image.bytes(), group) + n <= kMaxRepeatersInGroup &&
           packedRoom(image, r);
}

int roomInBank(const cmcEeprom& image, int bank) {
    // Starts from the most channels the free slots allow and steps down until the packed data
    // takes them. It returns -1 only when n = 0 also fails, which happens when freeA is 0 or less.
    for (int n = kChannelSlots - channelsInAllBanks(image); n >= 0; --n)
        if (packedRoom(image, channelsIn(bank, n))) return n;
    return -1;
}

int roomInGroup(const cmcEeprom& image, int group) {
    // Starts at the smaller of the group's and the total's free slots and steps down until
    // roomForRepeaters agrees. A start that is already negative ends as 0.
    int n = std::min(kMaxRepeatersInGroup - repeaterGroupCount(image.bytes(), group),
                     kRepeaterSlots - repeatersInAllGroups(image));
    while (n > 0 && !roomForRepeaters(image, group, n))
        --n;
    return std::max(n, 0);
}

int usedChannels(const cmcEeprom& image, RecordKind channelKind) {
    FieldAccess fa(bytesOf(image));
    int used = 0;
    // Every slot is scanned, whether it lies in a bank or not.
    for (int s = 0; s < kChannelSlots; ++s) {
        fa.load(channelKind, s);
        used += fa.inUse() ? 1 : 0;
    }
    return used;
}

bool blankChannel(const cmcEeprom& image, RecordKind channelKind, int slot) {
    FieldAccess fa(bytesOf(image));
    fa.load(channelKind, slot);
    // A slot with no record of this kind counts as blank.
    if (!fa.hasRecord()) return true;
    return !fa.inUse() && fa.value(FieldId::Mch_Mark0) == 0 && fa.value(FieldId::Mch_Mark1) == 0 &&
           fa.value(FieldId::Mch_Mark2) == 0;
}

int trailingBlanks(const cmcEeprom& image, RecordKind channelKind, int bank) {
    const int first = firstSlot(image.bytes(), bank);
    int n = 0;
    // Walks back from the bank's last slot and stops at the first channel that is not blank.
    // Statuses used, blank, used, blank, blank give 2.
    for (int s = first + bankCount(image.bytes(), bank) - 1; s >= first; --s) {
        if (!blankChannel(image, channelKind, s)) break;
        ++n;
    }
    return n;
}

CountRange countRange(const cmcEeprom& image, RecordKind channelKind, int bank) {
    const int count = bankCount(image.bytes(), bank);
    // low drops only the trailing blanks. high adds roomInBank, with -1 read as 0, so high is
    // never below the count.
    return {count - trailingBlanks(image, channelKind, bank),
            count + std::max(roomInBank(image, bank), 0)};
}

Editor::Editor(cmcEeprom& image, const cmcEeprom* initial, ModelKind kind)
    : image_(image), initial_(initial), kind_(kind) {}

void Editor::pack() {
    // fits_ is set to the negation of what packImage returns for this model kind in file mode.
    fits_ = !packImage(image_, kind_, PackMode::File);
}

Change Editor::packed(const Change& change) {
    // Packs even when the change is empty, so a step that did nothing still refreshes fits_.
    pack();
    return change;
}

Change Editor::addChannel(int bank) {
    // Room is judged on the ends recorded by the previous pack, before the step is taken.
    if (!roomForChannels(image_, bank)) return {};
    return packed(appendChannels(image_, initial_, bank));
}

Change Editor::addRepeater(int group) {
    if (!roomForRepeaters(image_, group)) return {};
    return packed(appendRepeaters(image_, initial_, group));
}

Change Editor::insertChannels(int bank, int position, int n) {
    Change added;
    // One record per pass, so each room check sees what the previous pack left; the loop stops at
    // the first record that does not fit. Each new blank lands at the same position, ahead of the
    // ones before it.
    for (int i = 0; i < n && roomForChannels(image_, bank); ++i)
        added.merge(packed(banks::insertChannels(image_, initial_, bank, position, 1)));
    return added;
}

Change Editor::insertRepeaters(int group, int position, int n) {
    Change added;
    for (int i = 0; i < n && roomForRepeaters(image_, group); ++i)
        added.merge(packed(banks::insertRepeaters(image_, initial_, group, position, 1)));
    return added;
}

// The delete steps need no room check; the pack afterwards updates the recorded ends.
Change Editor::deleteChannels(int bank, int position, int n) {
    return packed(banks::deleteChannels(image_, initial_, bank, position, n));
}

Change Editor::deleteRepeaters(int group, int position, int n) {
    return packed(banks::deleteRepeaters(image_, initial_, group, position, n));
}

Change Editor::carryBanks(int first, int last, int step) {
    Change moved;
    // Each bank of the run changes places with the one beside it, the one
    // nearest that neighbour first.
    if (step < 0)
        for (int k = first; k <= last; ++k)
            moved.merge(swapBanks(image_, k - 1));
    else
        for (int k = last; k >= first; --k)
            moved.merge(swapBanks(image_, k));
    // One pack covers the whole run of swaps.
    return packed(moved);
}

Change Editor::clearBanks(std::span<const int> banks) {
    Change emptied;
    // Banks are cleared in the order given. The merged change spans the lowest and highest bank
    // touched.
    for (int g : banks)
        emptied.merge(clearBank(image_, initial_, g));
    // Packs once, and only if some bank had channels.
    if (emptied.changed()) pack();
    return emptied;
}

Editor::Resize Editor::resizeBank(int bank, long long wanted) {
    const int count = bankCount(image_.bytes(), bank);
    const CountRange range = countRange(image_, channelRecordKind(familyOf(kind_)), bank);
    Resize r;
    // wanted is long long so out-of-range requests are clamped before the cast. With range 4..10,
    // a request of 12 gives 10 with Room, -1 gives 4 with NoChannels, and 2 gives 4 with NotBlank.
    if (wanted > range.high) {
        r.limit = Limit::Room;
        wanted = range.high;
    } else if (wanted < range.low) {
        r.limit = wanted < 0 ? Limit::NoChannels : Limit::NotBlank;
        wanted = range.low;
    }
    const int n = static_cast<int>(wanted);
    // Only the difference is added at the bank's end or taken from it; when n equals count,
    // r.change stays empty.
    if (n > count) r.change = appendChannels(image_, initial_, bank, n - count);
    if (n < count) r.change = shrinkBank(image_, initial_, bank, count - n);
    // Packs even when the count is unchanged, so fits_ is refreshed.
    pack();
    r.count = n;
    return r;
}

}  // namespace banks

}  // namespace qx
