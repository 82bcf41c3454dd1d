#include "image/Prepare.h"

#include <cstring>

#include "image/BlockTable.h"
#include "image/Layout.h"
#include "image/MemoryMap.h"

namespace qx {
namespace {

using namespace mapplace;

void copyFromInitial(cmcEeprom& image, const cmcEeprom& initial, std::int32_t from,
                     std::int32_t to) {
    for (std::int32_t a = from; a <= to; ++a)
        image.SetByte(a, initial.GetByte(a));
}

void capCounts(cmcEeprom& image, std::int32_t base, int width, int limit) {
    int total = 0;
    for (int g = 0; g < 128; ++g) {
        const std::int32_t a = base + g * width;
        int n = width == 2 ? image.GetByte(a) * 256 + image.GetByte(a + 1) : image.GetByte(a);
        if (total + n > limit) {
            n = 0;
            image.SetByte(a, 0);
            if (width == 2) image.SetByte(a + 1, 0);
        }
        total += n;
    }
}

// Stable: equal keys keep their order, as the radio expects.
void sortIndex(cmcEeprom& image, std::int32_t index, int count, std::int32_t records,
               int recordSize, int keyBytes) {
    auto key = [&](int r) {
        std::uint32_t k = 0;
        for (int i = 0; i < keyBytes; ++i)
            k = k << 8 | image.GetByte(records + r * recordSize + i);
        return k;
    };
    std::vector<int> order(size_t(count), 0);
    for (int i = 0; i < count; ++i)
        order[size_t(i)] = i;
    for (int pass = 0; pass < count; ++pass)
        for (int i = 0; i + 1 < count; ++i)
            if (key(order[size_t(i + 1)]) < key(order[size_t(i)]))
                std::swap(order[size_t(i)], order[size_t(i + 1)]);
    for (int i = 0; i < count; ++i)
        image.SetByte(index + i, std::uint8_t(order[size_t(i)]));
}

void printableText(cmcEeprom& image, std::int32_t address, int length) {
    for (int i = 0; i < length; ++i) {
        std::uint8_t c = image.GetByte(address + i);
        if (c < 32 || c > 126) image.SetByte(address + i, ' ');
    }
}

}  // namespace

bool prepareImage(cmcEeprom& image, const cmcEeprom& initial, int kind, PrepareMode mode) {
    if (mode == PrepareMode::UnpackFirst) unpackImage(image, kind);

    // 1. The maker's header values.
    copyFromInitial(image, initial, 0x0000, 0x0003);
    copyFromInitial(image, initial, 0x0008, 0x000A);
    copyFromInitial(image, initial, layout::kMakerText, layout::kModelCode + 1);
    std::uint8_t hh = image.GetByte(kHandHeldByte);
    image.SetByte(kHandHeldByte,
                  std::uint8_t(isHandHeldKind(kind) ? hh | kHandHeldBit : hh & ~kHandHeldBit));
    copyFromInitial(image, initial, kVariantBits, kVariantBits + 1);

    // 3. Counts that would run past the slots are dropped.
    capCounts(image, kBankCounts, 2, kChannelSlots);
    capCounts(image, kRepeaterCounts, 1, kRepeaterSlots);

    // 4. The sorted indexes of the digital identities.
    const BlockDef* ind = findBlock(34);
    const BlockDef* grp = findBlock(35);
    sortIndex(image, findBlock(38)->work, ind->tableCount, ind->work, ind->recordSize, 4);
    sortIndex(image, findBlock(39)->work, grp->tableCount, grp->work, grp->recordSize, 2);

    // 5. Comments as printable text.
    printableText(image, layout::kCloneComment1, layout::kCloneCommentLength);
    printableText(image, layout::kCloneComment2, layout::kCloneCommentLength);

    // 6. The newer-data marker is cleared; the byte behind it is the maker's.
    image.SetByte(kNewerDataMarker, 0);
    image.SetByte(kNewerDataMarker + 1, initial.GetByte(kNewerDataMarker + 1));

    if (mode == PrepareMode::PackAfter) return packImage(image, kind, PackMode::File);
    return false;
}

bool hasNewerDataMarker(const cmcEeprom& image) {
    cmcEeprom copy(image);
    unpackImage(copy, kKindLmr);
    return copy.GetByte(kNewerDataMarker) != 0;
}

}  // namespace qx
