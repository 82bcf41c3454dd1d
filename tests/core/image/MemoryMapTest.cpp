/*
 * Tests how the working area is packed into the EEPROM area and unpacked again, how images are
 * prepared, and how the variant is detected. Helpers read the packed block table (PTBL) through
 * its descriptor and build working areas of random bytes whose bank and repeater counts add up.
 * Tests call packImage, which returns true on overflow, copy only the EEPROM area into a fresh
 * image, unpack it and compare block by block. Prepare tests run prepareImage against an initial
 * image and check which bytes come from which image. Fixed seeds make every failing round
 * reproducible.
 */
#include "image/MemoryMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "image/BlockTable.h"
#include "image/FieldAccess.h"
#include "image/FixedPlaces.h"
#include "image/Prepare.h"
#include "support/KindNames.h"

namespace qx {
namespace {

using namespace place;

// One PTBL entry as ptbl reads it: block id, record size in bytes, record count and packed
// address.
struct Entry {
    int id, size, count, address;
};

// The descriptor holds the entry count at offset 4 and the table address at offset 6. Entries are
// 10 bytes apart, and only their first four words are read.
std::vector<Entry> ptbl(const cmcEeprom& image) {
    std::vector<Entry> out;
    const int at = image.GetWord(kPtblDescriptor + 6);
    for (int i = 0; i < image.GetWord(kPtblDescriptor + 4); ++i) {
        const int e = at + 10 * i;
        out.push_back(
            {image.GetWord(e), image.GetWord(e + 2), image.GetWord(e + 4), image.GetWord(e + 6)});
    }
    return out;
}

// Linear search returning a pointer into t, or nullptr when the id is absent. The pointer stays
// valid only while t is alive and unchanged.
const Entry* entryOf(const std::vector<Entry>& t, int id) {
    for (const Entry& e : t)
        if (e.id == id) return &e;
    return nullptr;
}

// A working area full of random bytes with bank and repeater counts that fit.
cmcEeprom randomImage(std::mt19937& rng, int channels, int repeaters) {
    cmcEeprom image(place::kImageSize);
    for (std::int32_t a = 0; a < place::kImageSize; ++a)
        image.SetByte(a, std::uint8_t(rng()));
    // Zeroing the 128 word bank counts and 128 byte repeater counts makes the totals drawn below
    // exact.
    for (int g = 0; g < 128; ++g)
        image.SetWord(place::kBankCounts + 2 * g, 0);
    for (int g = 0; g < 128; ++g)
        image.SetByte(place::kRepeaterCounts + g, 0);
    for (int left = channels; left > 0;) {
        // Channels are handed out in chunks of 1 to 40 to random banks, so the bank counts always
        // add up to channels.
        int n = std::min(left, int(rng() % 40) + 1);
        int g = int(rng() % 128);
        image.SetWord(place::kBankCounts + 2 * g, image.GetWord(place::kBankCounts + 2 * g) + n);
        left -= n;
    }
    for (int left = repeaters; left > 0;) {
        int g = int(rng() % 128);
        // The 255 cap keeps each byte count from wrapping. n is 0 for a full group, and the loop
        // then draws another group.
        int n =
            std::min({left, int(rng() % 20) + 1, 255 - image.GetByte(place::kRepeaterCounts + g)});
        image.SetByte(place::kRepeaterCounts + g,
                      std::uint8_t(image.GetByte(place::kRepeaterCounts + g) + n));
        left -= n;
    }
    // Clears only the fill-bank-127 bit, leaving the rest of that byte random.
    image.SetByte(kFillBank127, image.GetByte(kFillBank127) & ~kFillBank127Bit);
    return image;
}

TEST(BlockTable, WorkingPlacesAreDisjointAndInsideTheWorkingArea) {
    // The PTBL working copy takes 500 bytes. Together with every block's working table it must
    // tile kWorkStart to kImageSize exactly, each span ending where the next begins.
    std::vector<std::pair<std::int32_t, std::int32_t>> spans = {{kWorkPtbl, kWorkPtbl + 500}};
    for (const BlockDef& b : blockTable())
        if (b.work) spans.push_back({b.work, b.work + b.recordSize * b.tableCount});
    std::sort(spans.begin(), spans.end());
    EXPECT_EQ(spans.front().first, place::kWorkStart);
    EXPECT_EQ(spans.back().second, place::kImageSize);
    for (size_t i = 1; i < spans.size(); ++i)
        EXPECT_EQ(spans[i - 1].second, spans[i].first) << std::hex << spans[i].first;
}

TEST(Pack, EmptyBanksStillPlaceTheChannelBlocks) {
    for (bool fillBit : {false, true}) {
        cmcEeprom image(place::kImageSize);
        if (fillBit) image.SetByte(kFillBank127, kFillBank127Bit);
        // An empty image packs without overflow, with or without the fill bit.
        ASSERT_FALSE(packImage(image, ModelKind::Lmr, PackMode::File));
        auto t = ptbl(image);
        ASSERT_TRUE(entryOf(t, 2) && entryOf(t, 3));
        EXPECT_EQ(entryOf(t, 2)->count, 0);
        EXPECT_EQ(entryOf(t, 3)->count, 0);
        // With block 2 empty, block 3 starts 16+704+32+256+128+128+96 = 1360 bytes later.
        EXPECT_EQ(entryOf(t, 2)->address,
                  entryOf(t, 3)->address - 16 - 704 - 32 - 256 - 128 - 128 - 96);
        // Every bank count is zero here, so blocks 4 and 5 appear only when the fill bit asks for
        // them.
        EXPECT_EQ(entryOf(t, 4) != nullptr, fillBit);
        EXPECT_EQ(entryOf(t, 5) != nullptr, fillBit);
        EXPECT_EQ(entryOf(t, 40), nullptr);  // LTR blocks only for LTR sets
        EXPECT_EQ(entryOf(t, 23), nullptr);
        // Contiguous from 0x0200 in table order, PTBL behind, closing text last.
        int at = 0x0200;
        // Each entry must start where the previous entry's size times count ends, beginning at
        // 0x0200.
        for (const Entry& e : t) {
            EXPECT_EQ(e.address, at) << e.id;
            at += e.size * e.count;
        }
        EXPECT_EQ(image.GetWord(kPtblDescriptor + 6), at);
        const int end = image.GetWord(place::kPackedEndMark);
        // The end mark lies past the PTBL (10 bytes per entry) plus the 8-byte closing text, which
        // must be the last 8 bytes.
        EXPECT_EQ(end, at + 10 * int(t.size()) + 8);
        EXPECT_EQ(0, std::memcmp(image.bytes() + end - 8, "TARN Inc", 8));
        EXPECT_EQ(image.GetWord(place::kPackedStart), 0x0200);
    }
}

TEST(Pack, BlocksOfEachVariant) {
    struct Case {
        ModelKind kind;
        bool ltr, p25;
    } cases[] = {{ModelKind::Lmr, false, false},       {ModelKind::LmrLtr, true, false},
                 {ModelKind::LmrP25, false, true},     {ModelKind::PmrZ_Mob, false, false},
                 {ModelKind::LmrLtr_Mob, true, false}, {ModelKind::LmrP25_Mob, false, true}};
    for (const Case& c : cases) {
        cmcEeprom image(place::kImageSize);
        // Factory mode packs block 23, and it packs one record of each repeated block even though
        // the image is empty.
        ASSERT_FALSE(packImage(image, c.kind, PackMode::Factory));
        auto t = ptbl(image);
        EXPECT_EQ(entryOf(t, 43) != nullptr, c.ltr) << c.kind;
        EXPECT_EQ(entryOf(t, 48) != nullptr, c.p25) << c.kind;
        // An initial data file keeps one record of every repeated block.
        EXPECT_EQ(entryOf(t, 2)->count, 1);
        EXPECT_NE(entryOf(t, 23), nullptr) << "only initial data files carry block 23";
        if (c.ltr) {
            EXPECT_EQ(entryOf(t, 43)->count, 1);
        }
    }
}

TEST(PackUnpack, ReproduceTheWorkingAreaOfEveryPackedBlock) {
    std::mt19937 rng(4410);
    for (ModelKind kind : allModelKinds()) {
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " round " << round);
            const int channels = int(rng() % 513);
            // Repeaters are drawn only for families with LTR groups; for the rest the repeater
            // total stays 0.
            const int repeaters = hasLtrGroups(familyOf(kind)) ? int(rng() % 800) : 0;
            cmcEeprom image = randomImage(rng, channels, repeaters);
            ASSERT_FALSE(packImage(image, kind, PackMode::File));

            cmcEeprom back(place::kImageSize);
            // Only the EEPROM area is copied. The working area of back therefore starts zeroed,
            // and every byte compared below must come from unpacking.
            std::memcpy(back.bytes(), image.bytes(), place::kEepromSize);
            unpackImage(back, kind);

            for (const BlockDef& b : blockTable()) {
                // Blocks with no working place, initial-only blocks and blocks that do not apply
                // to this kind are skipped.
                if (!b.work || b.initialOnly || !blockApplies(b, kind)) continue;
                // The compared length follows each block's count rule: channel blocks use the
                // channels drawn, the repeater block uses the repeater total, and other blocks use
                // tableCount records.
                int records = b.tableCount;
                if (b.count == BlockCount::Channels0to126 || b.count == BlockCount::AllChannels)
                    records = channels;
                if (b.count == BlockCount::RepeaterSum) records = repeaters;
                const size_t n = size_t(b.recordSize * records);
                EXPECT_EQ(0, std::memcmp(back.bytes() + b.work, image.bytes() + b.work, n))
                    << "block " << b.id;
            }
            // Unpacking must also leave back's EEPROM area byte-identical to the packed original.
            EXPECT_EQ(0, std::memcmp(back.bytes(), image.bytes(), place::kEepromSize))
                << "packing the unpacked image again gives the same EEPROM area";
        }
    }
}

TEST(Unpack, StoredSizesAndCountsAreHonoured) {
    cmcEeprom image(place::kImageSize);
    const BlockDef* b10 = findBlock(10);
    // Fills block 10's 16 records of 24 bytes with 0x11 before packing.
    for (int i = 0; i < 24 * 16; ++i)
        image.SetByte(b10->work + i, 0x11);
    ASSERT_FALSE(packImage(image, ModelKind::Lmr, PackMode::File));
    // Rewrite the table so that block 10 says 20 bytes a record.
    const int at = image.GetWord(kPtblDescriptor + 6);
    for (int i = 0; i < image.GetWord(kPtblDescriptor + 4); ++i)
        if (image.GetWord(at + 10 * i) == 10) image.SetWord(at + 10 * i + 2, 20);

    // Refilling with 0xEE shows which bytes unpack writes: the first 20 of each 24-byte record
    // become 0x11, and the last 4 keep 0xEE.
    for (int i = 0; i < 24 * 16; ++i)
        image.SetByte(b10->work + i, 0xEE);
    unpackImage(image, ModelKind::Lmr);
    for (int r = 0; r < 16; ++r)
        for (int i = 0; i < 24; ++i) {
            const std::int32_t a = b10->work + 24 * r + i;
            ASSERT_EQ(image.GetByte(a), i < 20 ? 0x11 : 0xEE) << r << " " << i;
        }

    // Without a PTBL descriptor nothing changes.
    cmcEeprom bare(place::kImageSize);
    // A byte in the working area makes the whole-image comparison catch a write anywhere.
    bare.SetByte(0x17000, 0x42);
    cmcEeprom before(bare);
    unpackImage(bare, ModelKind::Lmr);
    EXPECT_TRUE(bare.equals(before));
}

TEST(Pack, OverflowIsReportedAndTheEndMarkKept) {
    std::mt19937 rng(7);
    // 512 channels and 2560 repeaters in an LTR variant do not fit. packImage returns true and
    // leaves the end mark as it was.
    cmcEeprom image = randomImage(rng, 512, 2560);
    image.SetWord(place::kPackedEndMark, 0x1234);
    EXPECT_TRUE(packImage(image, ModelKind::LmrLtr, PackMode::File));
    EXPECT_EQ(image.GetWord(place::kPackedEndMark), 0x1234);
}

TEST(Pack, Bank127ChannelsTravelInBlocks4And5) {
    cmcEeprom image(place::kImageSize);
    // Bank 3 holds 5 channels and bank 127 holds 2, so slots 0-4 belong to bank 3 and slots 5-6 to
    // bank 127. A records are 30 bytes and B records 22.
    image.SetWord(place::kBankCounts + 2 * 3, 5);
    image.SetWord(place::kBankCounts + 2 * 127, 2);
    for (int slot = 0; slot < 7; ++slot) {
        image.SetByte(kChannelsA + 30 * slot + 3, std::uint8_t(slot + 1));  // in use
        image.SetByte(kChannelsB + 22 * slot, std::uint8_t(0xA0 + slot));
    }
    ASSERT_FALSE(packImage(image, ModelKind::Lmr, PackMode::File));
    auto t = ptbl(image);
    // Bank 127's channels leave block 2 for blocks 4 and 5 even with the fill bit clear. Block 4's
    // first record is slot 5 (byte 3 is 6), and block 5's second record is slot 6 (0xA6).
    EXPECT_EQ(entryOf(t, 2)->count, 5);
    EXPECT_EQ(entryOf(t, 4)->count, 2);
    EXPECT_EQ(image.GetByte(entryOf(t, 4)->address + 3), 6);
    EXPECT_EQ(image.GetByte(entryOf(t, 5)->address + 22), 0xA6);
    // kBank127End points just past block 5's two 22-byte records.
    EXPECT_EQ(image.GetWord(kBank127End), entryOf(t, 5)->address + 44);

    cmcEeprom back(place::kImageSize);
    std::memcpy(back.bytes(), image.bytes(), place::kEepromSize);
    unpackImage(back, ModelKind::Lmr);
    // Unpacking restores bank 127's count and puts slot 6 back in its place.
    EXPECT_EQ(back.GetWord(place::kBankCounts + 2 * 127), 2);
    EXPECT_EQ(back.GetByte(kChannelsA + 30 * 6 + 3), 7);
}

TEST(Variant, DetectedFromTheHandHeldAndVariantBits) {
    struct Case {
        bool handHeld;
        std::uint8_t bits;
        ModelKind kind;
    } cases[] = {{true, 0x00, ModelKind::Lmr},         {true, 0x01, ModelKind::LmrLtr},
                 {true, 0x10, ModelKind::LmrP25},      {true, 0x40, ModelKind::Pmr},
                 {true, 0x20, ModelKind::PmrZ},        {true, 0x60, ModelKind::PmrZ},
                 {true, 0x11, ModelKind::LmrP25},      {false, 0x00, ModelKind::Lmr_Mob},
                 {false, 0x01, ModelKind::LmrLtr_Mob}, {false, 0x30, ModelKind::PmrZ_Mob},
                 {false, 0x41, ModelKind::Pmr_Mob},    {true, 0x8E, ModelKind::Lmr}};
    // The cases imply a precedence. 0x20 beats 0x40 and 0x10, 0x10 beats 0x01, and 0x40 beats
    // 0x01. Bits 0x80 and 0x0E are ignored.
    for (const Case& c : cases) {
        cmcEeprom image(place::kImageSize);
        image.SetByte(kVariantBits, c.bits);
        ASSERT_FALSE(packImage(image, ModelKind::Lmr, PackMode::File));
        // Because the variant bits are cleared after packing, detectKind must take them from the
        // packed copy. The hand-held bit, set afterwards, still decides between the hand-held and
        // mobile sets.
        image.SetByte(kVariantBits, 0);  // the packed copy must be what counts
        image.SetByte(kHandHeldByte, c.handHeld ? kHandHeldBit : 0);
        EXPECT_EQ(detectKind(image), c.kind) << int(c.bits);
    }
    for (ModelKind k : allModelKinds())
        EXPECT_EQ(kindFromShortName(kindShortName(k)), k);
    EXPECT_EQ(kindFromShortName("pmrz_mob"), ModelKind::PmrZ_Mob);
    EXPECT_EQ(kindFromShortName("Zeph"), std::nullopt);
}

TEST(Prepare, CountsIndexesMarkerAndHeader) {
    cmcEeprom initial(place::kImageSize);
    // The initial image supplies the closing text at 0x0100, byte 0, the byte after the marker and
    // the variant bits. Each is later expected to be copied into the working image.
    std::memcpy(initial.bytes() + 0x0100, "TARN Inc", 8);
    initial.SetByte(0x0000, 0x55);
    initial.SetByte(kNewerDataMarker + 1, 0x77);
    initial.SetByte(kVariantBits, 0x01);

    cmcEeprom image(place::kImageSize);
    // Banks 0-2 hold 300, 300 and 212 channels. The expected result keeps 300 and 212, together
    // 512, and empties bank 1.
    image.SetWord(place::kBankCounts, 300);
    image.SetWord(place::kBankCounts + 2, 300);
    image.SetWord(place::kBankCounts + 4, 212);
    // Repeater counts add up to 255 + 127 × 20 = 2795. Afterwards the sum must be at most 2560 and
    // group 127 must be empty.
    image.SetByte(place::kRepeaterCounts, 255);
    for (int g = 1; g < 128; ++g)
        image.SetByte(place::kRepeaterCounts + g, 20);
    const BlockDef* ind = findBlock(34);
    // Block 34 records are 16 bytes long. Byte 3 of records 0-2 becomes 5, 3, 3 and the rest get
    // 10 + r, giving the expected index bytes 1, 2, 0, 3 in block 38.
    for (int r = 0; r < 100; ++r)
        image.SetByte(ind->work + 16 * r + 3, std::uint8_t(10 + r));
    image.SetByte(ind->work + 3, 5);
    image.SetByte(ind->work + 16 + 3, 3);
    image.SetByte(ind->work + 32 + 3, 3);
    image.SetByte(kNewerDataMarker, 1);
    image.SetByte(place::kCloneComment1, 0x07);
    image.SetByte(kHandHeldByte, 0xFF);

    // prepareImage, like packImage, returns false when it succeeds.
    EXPECT_FALSE(prepareImage(image, initial, ModelKind::Lmr_Mob, PrepareMode::PackAfter));
    EXPECT_EQ(image.GetWord(place::kBankCounts), 300);
    EXPECT_EQ(image.GetWord(place::kBankCounts + 2), 0);
    EXPECT_EQ(image.GetWord(place::kBankCounts + 4), 212);
    int repeaters = 0;
    for (int g = 0; g < 128; ++g)
        repeaters += image.GetByte(place::kRepeaterCounts + g);
    EXPECT_LE(repeaters, 2560);
    EXPECT_EQ(image.GetByte(place::kRepeaterCounts + 127), 0);
    const std::int32_t index = findBlock(38)->work;
    EXPECT_EQ(image.GetByte(index), 1);
    EXPECT_EQ(image.GetByte(index + 1), 2);
    EXPECT_EQ(image.GetByte(index + 2), 0);
    EXPECT_EQ(image.GetByte(index + 3), 3);
    EXPECT_EQ(image.GetByte(kNewerDataMarker), 0);
    EXPECT_EQ(image.GetByte(kNewerDataMarker + 1), 0x77);
    // The 0x07 in the clone comment becomes a space.
    EXPECT_EQ(image.GetByte(place::kCloneComment1), ' ');
    // Lmr_Mob is mobile, so only the hand-held bit is cleared and the other bits of 0xFF stay.
    EXPECT_EQ(image.GetByte(kHandHeldByte), 0xFF & ~kHandHeldBit);
    EXPECT_EQ(image.GetByte(0x0000), 0x55);
    EXPECT_EQ(image.GetByte(kVariantBits), 0x01);
}

TEST(Prepare, NewerDataMarkerIsSeenThroughTheEepromArea) {
    cmcEeprom image(place::kImageSize);
    image.SetByte(kNewerDataMarker, 1);
    ASSERT_FALSE(packImage(image, ModelKind::Lmr, PackMode::File));
    image.SetByte(kNewerDataMarker, 0);
    // The check reads the packed EEPROM area instead of the working byte, and leaves the image
    // unchanged.
    EXPECT_TRUE(hasNewerDataMarker(image));
    EXPECT_EQ(image.GetByte(kNewerDataMarker), 0) << "the check works on a copy";
}

}  // namespace
}  // namespace qx

namespace qx {
namespace {

TEST(Prepare, RecordsKeepWhatFieldAccessManagesAndTakeTheRestFromTheInitialImage) {
    using namespace place;
    cmcEeprom initial(place::kImageSize);
    for (int slot = 0; slot < 512; ++slot) {
        // Marks byte 13 of every A record and byte 4 of every B record in the initial image, so
        // the test can see where those bytes end up.
        initial.SetByte(kChannelsA + 30 * slot + 13, 0x5A);  // a byte no field covers
        initial.SetByte(kChannelsB + 22 * slot + 4, 0xA5);
    }
    const BlockDef* b19 = findBlock(19);
    initial.SetByte(b19->work + 13, 0x10);

    cmcEeprom image(place::kImageSize);
    setBankCount(image.bytes(), 0, 2);
    // FieldAccess edits a loaded record: load selects the kind and slot, the setters change it,
    // and store writes it back before prepareImage runs.
    FieldAccess ch(image.bytes());
    ch.load(RecordKind::LmrChannel, 0);
    ch.setValue(FieldId::Mch_FreqR, 146520000);
    ch.setText(FieldId::Mch_Text, "CALL");
    ch.store();
    // Slot 0 gets 0x01 in byte 13. Slot 1 gets 0x02 and a text byte that preparation must
    // overwrite.
    image.SetByte(kChannelsA + 13, 0x01);
    image.SetByte(kChannelsA + 30 + 13, 0x02);  // slot 1 is not in use
    image.SetByte(kChannelsA + 30 + 14, 'X');
    image.SetByte(b19->work + 13, 0xEF);

    prepareImage(image, initial, ModelKind::Lmr, PrepareMode::PackAfter);
    ch.load(RecordKind::LmrChannel, 0);
    EXPECT_EQ(ch.value(FieldId::Mch_FreqR), 146520000);
    // Stored text comes back padded with spaces to 12 bytes.
    EXPECT_EQ(ch.text(FieldId::Mch_Text), "CALL        ");
    EXPECT_EQ(image.GetByte(kChannelsA + 13), 0x5A);
    EXPECT_EQ(image.GetByte(kChannelsB + 4), 0xA5);
    // Slot 1's whole 30-byte A record must equal the initial image's.
    for (int i = 0; i < 30; ++i)
        ASSERT_EQ(image.GetByte(kChannelsA + 30 + i), initial.GetByte(kChannelsA + 30 + i)) << i;
    // Image 0xEF combined with the initial image's bit 4 (0x10) gives 0xFF.
    EXPECT_EQ(image.GetByte(b19->work + 13), 0xFF) << "only bit 4 comes from the initial image";
}

}  // namespace
}  // namespace qx

namespace qx {
namespace {

// Data from a file or a radio is not to be trusted: whatever its PTBL says,
// the memory map stays inside the image and keeps going.
TEST(MemoryMap, AnyEepromContentIsHandledSafely) {
    using namespace place;
    std::mt19937 rng(61);
    const cmcEeprom initial(place::kImageSize);
    for (int round = 0; round < 60; ++round) {
        cmcEeprom image(place::kImageSize);
        // Only the EEPROM area is randomised; the working area starts zeroed.
        for (std::int32_t a = 0; a < place::kEepromSize; ++a)
            image.SetByte(a, std::uint8_t(rng()));
        // A descriptor that is found, pointing anywhere, with up to 50 entries
        // of any size, count and address.
        image.SetByte(kPtblDescriptor, 0);
        image.SetByte(kPtblDescriptor + 1, 1);
        image.SetByte(kPtblDescriptor + 5, std::uint8_t(rng() % 60));
        // Odd rounds point the table into 0x0200-0x11FF. Up to ten of its entries get ids of real
        // blocks, so lookups hit them, while their other words stay random.
        if (round % 2) {
            const int table = 0x0200 + int(rng() % 0xF000);
            image.SetByte(kPtblDescriptor + 6, std::uint8_t(table >> 8));
            image.SetByte(kPtblDescriptor + 7, std::uint8_t(table));
            for (int e = 0; e < 10; ++e) {
                const std::int32_t at = table + 10 * e;
                if (at + 10 > place::kEepromSize) break;
                image.SetByte(at, 0);
                image.SetByte(at + 1, std::uint8_t(blockTable()[rng() % blockTable().size()].id));
            }
        }
        // Whatever the content, detectKind must return a variant numbered 0 to kModelKindCount -
        // 1.
        const ModelKind kind = detectKind(image);
        EXPECT_GE(numberOf(kind), 0);
        EXPECT_LT(numberOf(kind), kModelKindCount);
        // Unpacks first, then packs. Whenever packing succeeds, the newer-data marker must end up
        // clear.
        prepareImage(image, initial, kind, PrepareMode::UnpackFirst);
        if (!prepareImage(image, initial, kind, PrepareMode::PackAfter)) {
            EXPECT_FALSE(hasNewerDataMarker(image)) << "preparation clears the marker";
        }
    }
}

}  // namespace
}  // namespace qx
