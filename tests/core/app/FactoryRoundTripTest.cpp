// Pack followed by unpack must give back every packed block of a prepared
// image, for every variant, after the kind of edits a technician makes.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "app/FileCommands.h"
#include "image/Banks.h"
#include "image/BlockTable.h"
#include "image/FieldAccess.h"
#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"
#include "image/Prepare.h"
#include "support/Images.h"

namespace qx {
namespace {

using test::factoryImage;

// Clears every bank, gives a random 0 to 399 channels to random banks in chunks of 1 to 30, and
// fills each channel's fields. For families with LTR groups it then hands out up to 599 repeaters
// in chunks of 0 to 19 and sets each one's receive frequency.
void randomEdits(std::mt19937& rng, cmcEeprom& image, ModelKind kind) {
    std::uint8_t* bytes = image.bytes();
    for (int g = 0; g < kBanks; ++g)
        setBankCount(bytes, g, 0);
    int channels = int(rng() % 400);
    for (int left = channels; left > 0;) {
        // n is capped by left, so the bank counts add up to exactly channels: with 5 left and a
        // draw of 29, n is min(5, 30) = 5.
        const int g = int(rng() % kBanks), n = std::min(left, int(rng() % 30) + 1);
        setBankCount(bytes, g, bankCount(bytes, g) + n);
        left -= n;
    }
    FieldAccess fa(bytes);
    // The slots 0 to channels-1 are the ones the bank counts just made in use.
    for (int slot = 0; slot < channels; ++slot) {
        fa.load(channelRecordKind(familyOf(kind)), slot);
        // Base 136000000 plus a multiple of 6250 below 40000 steps, at most 385993750.
        fa.setValue(FieldId::Mch_FreqR, 136000000 + std::int64_t(rng() % 40000) * 6250);
        fa.setValue(FieldId::Mch_FreqT, 136000000 + std::int64_t(rng() % 40000) * 6250);
        fa.setText(FieldId::Mch_Text, "CH" + std::to_string(slot));
        fa.setTone(FieldId::Mch_CTone_R,
                   {true, bool(rng() % 2), false, int(rng() % 50), int(rng() % 512)});
        fa.setValue(FieldId::Mch_Scan_Inc, rng() % 2);
        fa.store();
    }
    if (hasLtrGroups(familyOf(kind))) {
        int repeaters = int(rng() % 600);
        // The loop stops after the last bank even if repeaters remain, so fewer than drawn may be
        // assigned.
        for (int g = 0; g < kBanks && repeaters > 0; ++g) {
            const int n = std::min(repeaters, int(rng() % 20));
            setRepeaterGroupCount(bytes, g, n);
            repeaters -= n;
        }
        for (int r = 0; r < firstRepeater(bytes, kBanks); ++r) {
            fa.load(RecordKind::Repeater, r);
            fa.setValue(FieldId::Rpt_FreqR, 450000000 + std::int64_t(rng() % 1000) * 12500);
            fa.store();
        }
    }
}

// Blocks one behind the other from 0x0200 in table order, the PTBL right
// behind them, the closing maker text just before the end mark.
void expectConsistentPackedArea(const cmcEeprom& image, ModelKind kind) {
    // Words 4 and 6 of the PTBL descriptor hold the entry count and the table's address.
    const int count = image.GetWord(place::kPtblDescriptor + 4);
    const int table = image.GetWord(place::kPtblDescriptor + 6);
    int at = 0x0200;
    size_t order = 0;
    const auto blocks = blockTable();
    for (int i = 0; i < count; ++i) {
        // Each entry is 10 bytes: the id at 0, two words at 2 and 4 whose product is the block
        // length, and the block's address at 6.
        const int e = table + 10 * i;
        const int id = image.GetWord(e);
        // order only moves forward, so ids must come in blockTable order, though blocks may be
        // skipped.
        while (order < blocks.size() && blocks[order].id != id)
            ++order;
        ASSERT_LT(order, blocks.size()) << "block " << id << " out of table order";
        EXPECT_TRUE(blockApplies(blocks[order], kind)) << id;
        EXPECT_EQ(image.GetWord(e + 6), at) << "block " << id;
        // An entry with 3 and 16 adds 48 bytes, so a block at 0x0200 puts the next one at 0x0230.
        at += image.GetWord(e + 2) * image.GetWord(e + 4);
    }
    EXPECT_EQ(table, at);
    const int end = image.GetWord(place::kPackedEndMark);
    // The end mark lies 8 bytes past the table, which leaves room for the 8-byte maker text.
    EXPECT_EQ(end, table + 10 * count + 8);
    EXPECT_EQ(0, std::memcmp(image.bytes() + end - 8, "TARN Inc", 8));
}

TEST(FactoryRoundTrip, NewImagesHaveAConsistentPackedArea) {
    for (ModelKind kind : allModelKinds()) {
        SCOPED_TRACE(kindShortName(kind));
        const cmcEeprom initial = factoryImage(kind);
        cmcEeprom image(initial);
        ASSERT_FALSE(packImage(image, kind, PackMode::File));
        expectConsistentPackedArea(image, kind);
        ASSERT_FALSE(prepareImage(image, initial, kind, PrepareMode::PackAfter));
        expectConsistentPackedArea(image, kind);
    }
}

TEST(FactoryRoundTrip, PackThenUnpackGivesBackEveryPackedBlock) {
    // A fixed seed makes every round's edits the same on each run.
    std::mt19937 rng(20261212);
    for (ModelKind kind : allModelKinds()) {
        const cmcEeprom initial = factoryImage(kind);
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(testing::Message() << kindShortName(kind) << " round " << round);
            cmcEeprom image(initial);
            randomEdits(rng, image, kind);
            ASSERT_FALSE(prepareImage(image, initial, kind, PrepareMode::PackAfter));
            expectConsistentPackedArea(image, kind);

            cmcEeprom back(initial);
            // Starts from the factory image, then takes all kEepromSize packed bytes before
            // unpacking.
            std::memcpy(back.bytes(), image.bytes(), place::kEepromSize);
            unpackImage(back, kind);
            const std::uint8_t* bytes = image.bytes();
            for (const BlockDef& b : blockTable()) {
                // Only blocks with a work address that apply to this kind and are not initial-only
                // are compared.
                if (!b.work || b.initialOnly || !blockApplies(b, kind)) continue;
                // Fixed blocks use their table count; channel and repeater blocks use the counts
                // the edits set.
                int records = b.tableCount;
                if (b.count == BlockCount::Channels0to126 || b.count == BlockCount::AllChannels)
                    records = firstSlot(bytes, kBanks);
                if (b.count == BlockCount::RepeaterSum) records = firstRepeater(bytes, kBanks);
                EXPECT_EQ(0, std::memcmp(back.bytes() + b.work, bytes + b.work,
                                         size_t(b.recordSize * records)))
                    << "block " << b.id;
            }
            // The unpacked image must still be detected as the kind it was packed for.
            EXPECT_EQ(detectKind(back), kind);
        }
    }
}

}  // namespace
}  // namespace qx
