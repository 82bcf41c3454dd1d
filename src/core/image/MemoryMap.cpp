/*
 * Moves the radio data between two areas of one image: the EEPROM area, where blocks lie packed
 * one after another from 0x0200 and a table (the PTBL) gives each block's id, record size, record
 * count and address, and the working area, where each block has fixed slots. Reading goes through
 * readPtbl, which first copies the stored table into the working PTBL slots; packImage reuses
 * those slots to build the table it writes behind the blocks. The channels of bank 127 are stored
 * as their own blocks 4 and 5 but share the working channel slots with banks 0-126. A repack is
 * therefore needed after unpacking them.
 */
#include "image/MemoryMap.h"

#include <algorithm>
#include <cstring>

#include "common/Fatal.h"
#include "image/Banks.h"
#include "image/BlockTable.h"
#include "image/FixedPlaces.h"

namespace qx {
namespace {

using namespace place;

constexpr std::int32_t kEepromEnd = place::kEepromSize;  // nothing is placed beyond it

// Copies n bytes inside the image; a source or target not wholly inside its
// area (a wild PTBL address, say) copies nothing rather than reading past it.
bool copyBytes(cmcEeprom& image, std::int32_t from, std::int32_t to, std::int32_t n,
               std::int32_t fromLimit, std::int32_t toLimit) {
    // Nothing to copy counts as success, so empty blocks never make a caller stop.
    if (n <= 0) return true;
    // Example: from 0xFF70 with n 30 against limit 0xFF80 ends at 0xFF8E, past the limit, so
    // false.
    if (from < 0 || to < 0 || from + n > fromLimit || to + n > toLimit) return false;
    // memmove, since source and target lie in the same buffer.
    std::memmove(image.bytes() + to, image.bytes() + from, size_t(n));
    return true;
}

struct PtblEntry {
    int id, recordSize, count;
    // Stored addresses are relative to the stored packed start; readPtbl rebases them so they
    // index the image directly.
    std::int32_t address;  // in the image: stored address - start + 0x0200
};

// The working copy of the PTBL, read from the EEPROM area; empty when the
// descriptor is missing.
std::vector<PtblEntry> readPtbl(cmcEeprom& image) {
    std::vector<PtblEntry> entries;
    const int start = image.GetWord(place::kPackedStart);
    // The descriptor must start with the word 1, high byte first, as packImage writes it.
    if (image.GetByte(kPtblDescriptor) != 0x00 || image.GetByte(kPtblDescriptor + 1) != 0x01)
        return entries;
    // Count and entry size are capped to the working PTBL; a shorter stored entry leaves the rest
    // of its working slot unchanged.
    int n = std::min(image.GetWord(kPtblDescriptor + 4), kPtblMaxEntries);
    const int entrySize = std::min(image.GetWord(kPtblDescriptor + 2), kPtblEntrySize);
    const std::int32_t table = image.GetWord(kPtblDescriptor + 6) - start + kPackedStartValue;
    for (int i = 0; i < n; ++i) {
        std::int32_t from = table + i * entrySize;
        // A failed copy is ignored; that working entry keeps its earlier bytes.
        copyBytes(image, from, kWorkPtbl + i * kPtblEntrySize, entrySize, kEepromEnd,
                  place::kImageSize);
    }
    for (int i = 0; i < n; ++i) {
        std::int32_t e = kWorkPtbl + i * kPtblEntrySize;
        entries.push_back({image.GetWord(e), image.GetWord(e + 2), image.GetWord(e + 4),
                           image.GetWord(e + 6) - start + kPackedStartValue});
    }
    return entries;
}

// Linear search; the first entry with the id wins.
const PtblEntry* findEntry(const std::vector<PtblEntry>& entries, int id) {
    for (const PtblEntry& e : entries)
        if (e.id == id) return &e;
    return nullptr;
}

// Copies up to `capacity` stored records into working slots from `firstSlot`,
// each cut or padded to the working record size. Returns the records copied.
int copyRecords(cmcEeprom& image, const PtblEntry& e, int workSize, std::int32_t work,
                int firstSlot, int capacity) {
    // Example: count 600, capacity 512, firstSlot 0 gives 512 records. The source steps by the
    // stored record size, the target by the working size, so a longer stored record is cut and a
    // shorter one leaves the slot's tail as it was.
    const int records = std::min(e.count, capacity - firstSlot);
    const int perRecord = std::min(e.recordSize, workSize);
    int done = 0;
    // Stops at the first copy that falls outside its area.
    for (; done < records; ++done) {
        if (!copyBytes(image, e.address + done * e.recordSize, work + (firstSlot + done) * workSize,
                       perRecord, kEepromEnd, place::kImageSize))
            break;
    }
    return done;
}

}  // namespace

namespace {

// Returns true when the image carried the channels of bank 127 (blocks 4 and
// 5), after which both areas must be brought to agree by packing.
bool unpackBlocks(cmcEeprom& image) {
    const std::vector<PtblEntry> entries = readPtbl(image);
    if (entries.empty()) return false;
    for (const BlockDef& b : blockTable()) {
        // Blocks 4 and 5 are handled below, after the other channels, because their slots depend
        // on those counts.
        if (b.count == BlockCount::Bank127 || b.initialOnly) continue;
        if (const PtblEntry* e = findEntry(entries, b.id))
            copyRecords(image, *e, b.recordSize, b.work, 0, blockCapacity(b));
    }

    const PtblEntry* a = findEntry(entries, 2);
    const PtblEntry* bRec = findEntry(entries, 3);
    const PtblEntry* a127 = findEntry(entries, 4);
    const PtblEntry* b127 = findEntry(entries, 5);
    // All four channel blocks are needed; otherwise bank 127 is left as the generic loop left it.
    if (!a || !bRec || !a127 || !b127) return false;
    // Channels of banks 0-126 and of bank 127 share the 512 slots; a radio
    // image claiming more keeps what fits.
    const int firstA = std::min(a->count, kChannelSlots);
    const int firstB = std::min(bRec->count, kChannelSlots);
    // 30 and 22 bytes are the two halves of a channel, matching how packImage splits them.
    copyRecords(image, *a127, 30, kChannelsA, firstA, kChannelSlots);
    copyRecords(image, *b127, 22, kChannelsB, firstB, kChannelSlots);

    // "In use" does not depend on the family, so any channel kind tells.
    const int count127 = std::max(std::min(a127->count, kChannelSlots - firstA),
                                  lastUsedInBank(image.bytes(), 127, RecordKind::LmrChannel));
    setBankCount(image.bytes(), 127, count127);
    return true;
}

}  // namespace

void unpackImage(cmcEeprom& image, ModelKind kind) {
    // Repacking in File mode; an overflow result is not acted on here.
    if (unpackBlocks(image)) packImage(image, kind, PackMode::File);
}

void expandTemplate(cmcEeprom& image) {
    const std::vector<PtblEntry> entries = readPtbl(image);
    if (entries.empty()) return;
    for (const BlockDef& b : blockTable()) {
        const PtblEntry* e = findEntry(entries, b.id);
        if (!e) continue;
        switch (b.tmpl) {
            // Channel blocks get no template records.
            case BlockTemplate::WithChannels:
                break;
            case BlockTemplate::RecordByRecord:
                copyRecords(image, *e, b.recordSize, b.work, 0, blockCapacity(b));
                break;
            // One run of tableCount records is copied as it stands.
            case BlockTemplate::Copied:
                copyBytes(image, e->address, b.work, b.recordSize * b.tableCount, kEepromEnd,
                          place::kImageSize);
                break;
            case BlockTemplate::Repeated:
                // Needs a stored first record; Factory packing guarantees at least one.
                if (e->count < 1) break;
                for (int slot = 0; slot < b.tableCount; ++slot)
                    copyBytes(image, e->address, b.work + slot * b.recordSize,
                              std::min(e->recordSize, b.recordSize), kEepromEnd, place::kImageSize);
                break;
        }
    }
}

bool setPackedByte(cmcEeprom& image, ModelKind kind, std::int32_t address, std::uint8_t value) {
    // Working on a scratch copy leaves `image` untouched when packing overflows.
    cmcEeprom scratch;
    scratch.copyFrom(image);
    if (packImage(scratch, kind, PackMode::File)) return false;
    scratch.SetByte(address, value);
    // Unpacking carries the changed byte back into the working area.
    unpackImage(scratch, kind);
    image.copyFrom(scratch);
    return true;
}

std::int32_t packedEnd(const cmcEeprom& image) {
    return image.GetWord(place::kPackedEndMark);
}

std::int32_t usedEnd(const cmcEeprom& image) {
    // Example: end 0x1234 gives 0x123F; never past the last EEPROM byte.
    return std::min(packedEnd(image) | 0x000F, place::kEepromSize - 1);
}

std::int32_t sentEnd(const cmcEeprom& image) {
    // Example: end 0x1234 gives 0x127F.
    return std::min(packedEnd(image) | 0x007F, place::kEepromSize - 1);
}

std::int32_t freeEepromBytes(const cmcEeprom& image) {
    // Clamped at 0 when a wild end mark lies past the EEPROM area.
    return std::max(place::kEepromSize - packedEnd(image), 0);
}

bool packImage(cmcEeprom& image, ModelKind kind, PackMode mode) {
    const std::int32_t start = kPackedStartValue;
    image.SetWord(place::kPackedStart, start);
    // Offset from start of the next free EEPROM byte.
    std::int32_t b = 0;
    bool overflow = false;
    int entries = 0;
    // Every id is kept, even past the table's capacity, for the duplicate check.
    std::vector<int> ids;

    const int c127 = bankCount(image.bytes(), 127);
    // Banks 0-126 hold slots 0..c-1; bank 127 follows from c.
    const int c = std::min(firstSlot(image.bytes(), 127), kChannelSlots);
    const bool factory = mode == PackMode::Factory;

    // Entries beyond the capacity are counted but not written, so the size check below can refuse
    // the image.
    auto addEntry = [&](int id, int size, int records, std::int32_t address) {
        if (entries < kPtblMaxEntries) {
            const std::int32_t e = kWorkPtbl + entries * kPtblEntrySize;
            image.SetWord(e, id);
            image.SetWord(e + 2, size);
            image.SetWord(e + 4, records);
            image.SetWord(e + 6, address);
        }
        ids.push_back(id);
        ++entries;
    };
    // Whether len more bytes still end inside the EEPROM area.
    auto fits = [&](std::int32_t len) { return start + b + len <= kEepromEnd; };

    // The block table's order is the packed order.
    for (const BlockDef& blk : blockTable()) {
        if (overflow) break;
        if (!blockApplies(blk, kind)) continue;
        if (blk.initialOnly && !factory) continue;
        if (blk.id == 5) continue;  // placed together with block 4
        if (blk.id == 4) {
            // Only a radio write with the fill bit fills every free slot after c.
            const bool fillAll =
                (image.GetByte(kFillBank127) & kFillBank127Bit) && mode == PackMode::Radio;
            // An empty bank 127 without the fill bit gets no blocks 4 and 5, only its end mark.
            if (c127 == 0 && !(image.GetByte(kFillBank127) & kFillBank127Bit)) {
                image.SetWord(kBank127End, start + b);
                continue;
            }
            // Example: c 500 and c127 8 give m 8; with fillAll, 12, then shrunk until it fits.
            int m = fillAll ? kChannelSlots - c : std::min(c127, kChannelSlots - c);
            if (fillAll)
                while (m > 0 && !fits(52 * m))
                    --m;
            // Dropping channels of bank 127 silently would lose them.
            if (!fits(52 * m) || m < std::min(c127, kChannelSlots - c)) {
                overflow = true;
                break;
            }
            // Block 4 takes the 30-byte halves of slots c onward, block 5 the 22-byte halves right
            // behind them.
            addEntry(4, 30, m, start + b);
            copyBytes(image, kChannelsA + 30 * c, start + b, 30 * m, place::kImageSize, kEepromEnd);
            b += 30 * m;
            addEntry(5, 22, m, start + b);
            copyBytes(image, kChannelsB + 22 * c, start + b, 22 * m, place::kImageSize, kEepromEnd);
            b += 22 * m;
            image.SetWord(kBank127End, start + b);
            continue;
        }

        int records = blk.tableCount;
        switch (blk.count) {
            case BlockCount::Channels0to126:
                records = c;
                break;
            case BlockCount::RepeaterSum:
                records = std::min(firstRepeater(image.bytes(), kBanks), kRepeaterSlots);
                break;
            case BlockCount::AllChannels:
                records = std::min(c + c127, kChannelSlots);
                break;
            default:
                break;
        }
        // At least one record, so expandTemplate has a first record to repeat.
        if (factory && blk.count != BlockCount::Fixed) records = std::max(records, 1);
        const std::int32_t len = blk.recordSize * records;
        // On overflow no table or end mark is written.
        if (!fits(len)) {
            overflow = true;
            break;
        }
        copyBytes(image, blk.work, start + b, len, place::kImageSize, kEepromEnd);
        addEntry(blk.id, blk.recordSize, records, start + b);
        b += len;
    }

    for (size_t i = 0; i < ids.size(); ++i)
        for (size_t j = i + 1; j < ids.size(); ++j)
            if (ids[i] == ids[j])
                fatal(
                    "### BoobyTrap ###\nError Detect in Static2Dynaimc Sequence.\n\n"
                    "Duplicate PTBL-ID : '" +
                    std::to_string(ids[i]) + "'");

    if (overflow) return true;
    // The PTBL and the closing maker text must fit as well.
    if (entries > kPtblMaxEntries || !fits(kPtblEntrySize * entries + place::kMakerTextLength))
        return true;  // an image without its table or closing text is no image

    // The descriptor readPtbl checks: the word 1, entry size, entry count, table address.
    image.SetWord(kPtblDescriptor, 1);
    image.SetWord(kPtblDescriptor + 2, kPtblEntrySize);
    image.SetWord(kPtblDescriptor + 4, entries);
    image.SetWord(kPtblDescriptor + 6, start + b);
    copyBytes(image, kWorkPtbl, start + b, kPtblEntrySize * entries, place::kImageSize, kEepromEnd);
    b += kPtblEntrySize * entries;
    // The closing maker text is what modelCheck's strict check looks for just before the end mark.
    image.writeBlock(start + b, reinterpret_cast<const std::uint8_t*>(place::kMakerTextValue),
                     place::kMakerTextLength);
    b += place::kMakerTextLength;
    // End mark: the address behind the maker text.
    image.SetWord(place::kPackedEndMark, start + b);
    // false means everything fit.
    return false;
}

namespace {

// In the order recognition tests them: the first bit set decides.
struct VariantBit {
    ModelFamily family;
    std::uint8_t bit;
};
// Order matters: with bits 0x30 both PmrZ and LmrP25 are set, and PmrZ wins. Lmr has no bit.
constexpr VariantBit kFamilyBits[] = {
    {ModelFamily::PmrZ, 0x20},
    {ModelFamily::Pmr, 0x40},
    {ModelFamily::LmrP25, 0x10},
    {ModelFamily::LmrLtr, 0x01},
};

}  // namespace

ModelKind detectKind(cmcEeprom& image) {
    // Not packed again here: that needs the kind being found.
    unpackBlocks(image);
    // A set bit means hand-held. Example: PmrZ without the bit gives 5 - 1 + 5 = 9, PmrZ_Mob.
    const bool handHeld = image.GetByte(kHandHeldByte) & kHandHeldBit;
    const std::uint8_t bits = image.GetByte(kVariantBits);
    ModelFamily family = ModelFamily::Lmr;
    for (const VariantBit& v : kFamilyBits)
        if (bits & v.bit) {
            family = v.family;
            break;
        }
    return modelKindOf(family, !handHeld);
}

std::uint8_t variantBitOf(ModelFamily family) {
    for (const VariantBit& v : kFamilyBits)
        if (v.family == family) return v.bit;
    // Lmr is not in the table, so it gets 0.
    return 0;
}

}  // namespace qx
