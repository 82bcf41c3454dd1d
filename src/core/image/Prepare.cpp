#include "image/Prepare.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "image/BlockTable.h"
#include "image/FieldAccess.h"
#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"

namespace qx {
namespace {

using namespace place;

void copyFromInitial(cmcEeprom& image, const cmcEeprom& initial, std::int32_t from,
                     std::int32_t to) {
    for (std::int32_t a = from; a <= to; ++a)
        image.SetByte(a, initial.GetByte(a));
}

// Walking the counts with a running total, every count that would take the
// total past the slots is dropped.
template <typename Get, typename Set>
void capCounts(std::uint8_t* bytes, int limit, Get count, Set setCount) {
    int total = 0;
    for (int g = 0; g < kBanks; ++g) {
        int n = count(bytes, g);
        if (total + n > limit) {
            n = 0;
            setCount(bytes, g, 0);
        }
        total += n;
    }
}

// Stable: equal keys keep their order, as the radio expects.
void sortIndex(cmcEeprom& image, std::int32_t index, int count, std::int32_t records,
               int recordSize, int keyBytes) {
    // Each key is read once: the table is sorted at every file open.
    std::vector<std::pair<std::uint32_t, int>> order(static_cast<std::size_t>(count));
    for (int r = 0; r < count; ++r) {
        std::uint32_t k = 0;
        for (int i = 0; i < keyBytes; ++i)
            k = k << 8 | image.GetByte(records + r * recordSize + i);
        order[size_t(r)] = {k, r};
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (int i = 0; i < count; ++i)
        image.SetByte(index + i, std::uint8_t(order[size_t(i)].second));
}

// A span of a block's record that takes the initial image's bytes.
struct RecordSpan {
    int block;
    int offset, length;  // inside the record; length -1 for the whole record
};

void copySpan(cmcEeprom& image, const cmcEeprom& initial, const RecordSpan& span, int record) {
    const BlockDef* b = findBlock(span.block);
    const int length = span.length < 0 ? b->recordSize : span.length;
    const std::int32_t at = b->work + b->recordSize * record + span.offset;
    image.writeBlock(at, initial.bytes() + at, length);
}

// Every byte and bit that field access does not manage takes the initial
// image's value; what it manages keeps the user's value.
void normaliseRecords(cmcEeprom& image, const cmcEeprom& initial, ModelKind kind) {
    const ModelFamily family = familyOf(kind);
    const bool pmr = isPmrFamily(family);
    FieldAccess fa(image.bytes());

    // Unused channels become the initial image's records.
    for (int slot = 0; slot < kChannelSlots; ++slot) {
        fa.load(channelRecordKind(family), slot);
        const bool used = fa.inUse();
        copySpan(image, initial, {2, 0, -1}, slot);
        copySpan(image, initial, {3, 0, -1}, slot);
        if (used) fa.store();
    }

    struct Normalised {
        RecordKind kind;
        int first, last;
        RecordSpan spans[2];
        int recordOffset;  // record = index - recordOffset
    };
    // Block 20 holds 5-tone entries on PMR sets and 2-tone entries otherwise.
    const RecordKind block20 = pmr ? RecordKind::FiveToneRxCode : RecordKind::TwoToneCode;
    const Normalised lists[] = {
        {RecordKind::CtcssTonePair, 0, 39, {{14, 0, -1}, {0, 0, 0}}, 0},
        {RecordKind::ScanList, 0, 10, {{16, 24, 2}, {0, 0, 0}}, 0},
        {RecordKind::DtmfMemory, 0, 7, {{17, 0, -1}, {0, 0, 0}}, 0},
        {block20, 0, 10, {{20, 0, -1}, {0, 0, 0}}, 0},
        {RecordKind::DtmfDecode, 0, 9, {{46, 0, -1}, {0, 0, 0}}, 0},
    };
    for (const Normalised& n : lists) {
        for (int i = n.first; i <= n.last; ++i) {
            fa.load(n.kind, i);
            if (!fa.hasRecord()) continue;
            for (const RecordSpan& span : n.spans)
                if (span.block) copySpan(image, initial, span, i - n.recordOffset);
            fa.store();
        }
    }

    const BlockDef* b19 = findBlock(19);
    for (int r = 0; r < b19->tableCount; ++r) {
        if (pmr) {
            fa.load(RecordKind::FiveToneTxCode, r);
            copySpan(image, initial, {18, 0, -1}, r);
            copySpan(image, initial, {19, 0, -1}, r);
            fa.store();
        } else {
            const std::int32_t at = b19->work + b19->recordSize * r + 13;
            image.SetByte(at,
                          std::uint8_t((image.GetByte(at) & ~0x10) | (initial.GetByte(at) & 0x10)));
        }
    }
}

void printableText(cmcEeprom& image, std::int32_t address, int length) {
    for (int i = 0; i < length; ++i) {
        std::uint8_t c = image.GetByte(address + i);
        if (c < 32 || c > 126) image.SetByte(address + i, ' ');
    }
}

}  // namespace

bool prepareImage(cmcEeprom& image, const cmcEeprom& initial, ModelKind kind, PrepareMode mode) {
    if (mode == PrepareMode::UnpackFirst) unpackImage(image, kind);

    // 1. The maker's header values.
    copyFromInitial(image, initial, 0x0000, 0x0003);
    copyFromInitial(image, initial, 0x0008, 0x000A);
    copyFromInitial(image, initial, place::kMakerText, place::kModelCode + 1);
    std::uint8_t hh = image.GetByte(kHandHeldByte);
    image.SetByte(kHandHeldByte,
                  std::uint8_t(isHandHeld(kind) ? hh | kHandHeldBit : hh & ~kHandHeldBit));
    copyFromInitial(image, initial, kVariantBits, kVariantBits + 1);

    // 2. Bits the program does not manage are the maker's.
    normaliseRecords(image, initial, kind);

    // 3. Counts that would run past the slots are dropped.
    capCounts(image.bytes(), kChannelSlots, bankCount, setBankCount);
    capCounts(image.bytes(), kRepeaterSlots, repeaterGroupCount, setRepeaterGroupCount);

    // 4. The sorted indexes of the digital identities.
    const BlockDef* ind = findBlock(34);
    const BlockDef* grp = findBlock(35);
    sortIndex(image, findBlock(38)->work, ind->tableCount, ind->work, ind->recordSize, 4);
    sortIndex(image, findBlock(39)->work, grp->tableCount, grp->work, grp->recordSize, 2);

    // 5. Comments as printable text.
    printableText(image, place::kCloneComment1, place::kCloneCommentLength);
    printableText(image, place::kCloneComment2, place::kCloneCommentLength);

    // 6. The newer-data marker is cleared; the byte behind it is the maker's.
    image.SetByte(kNewerDataMarker, 0);
    image.SetByte(kNewerDataMarker + 1, initial.GetByte(kNewerDataMarker + 1));

    if (mode == PrepareMode::PackAfter) return packImage(image, kind, PackMode::File);
    return false;
}

bool hasNewerDataMarker(const cmcEeprom& image) {
    cmcEeprom copy(image);
    unpackImage(copy, ModelKind::Lmr);
    return copy.GetByte(kNewerDataMarker) != 0;
}

}  // namespace qx
