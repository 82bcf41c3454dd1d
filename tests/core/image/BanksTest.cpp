/*
 * Tests the bank tables of an image at fixed offsets: per-bank channel counts, two bit flags per
 * bank, per-group repeater counts, and the mapping between banks and consecutive channel slots.
 * Counts are set through the setters, then both the raw bytes and the lookups built on them are
 * checked. Out-of-range bank numbers read as empty and write nothing. The last tests drive
 * banks::Editor over factory images of every model kind.
 */
#include "image/Banks.h"

#include <gtest/gtest.h>

#include <functional>

#include "image/Eeprom.h"
#include "image/FieldCodecs.h"
#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"
#include "support/Images.h"

namespace qx {
namespace {

class BanksTest : public ::testing::Test {
protected:
    BanksTest() : image(place::kImageSize) {}
    std::uint8_t* bytes() { return image.bytes(); }

    // Receive frequency (record A) or LTR receive group (record C) of a slot.
    void useChannel(int slot, bool conventional) {
        // Record A holds a 4-byte big-endian frequency every 30 bytes, and record C holds a group
        // byte every 6 bytes. Writing either one makes usedInBank count the slot.
        if (conventional)
            codec::writeBe(bytes() + 0x0FF80 + 30 * slot, 4, 146520000);
        else
            bytes()[0x208C0 + 6 * slot] = 5;
    }

    cmcEeprom image;
};

// Counts are 2-byte big-endian entries from 0x16D6C, so bank 2 is at +4 and bank 127 at +254,
// which is 0x16E6A. With counts 3, 5 and 2 in banks 0, 2 and 127, the slots run 0..2, 3..7 and
// 8..9. firstSlot clamps below 0 to 0 and past 127 to the total of 10, and bankOfSlot gives
// kNoBank outside 0..9.
TEST_F(BanksTest, SlotsFollowTheBanksInOrder) {
    setBankCount(bytes(), 0, 3);
    setBankCount(bytes(), 2, 5);
    setBankCount(bytes(), 127, 2);
    EXPECT_EQ(codec::readBe(bytes() + 0x16D6C + 2 * 2, 2), 5u);
    EXPECT_EQ(codec::readBe(bytes() + 0x16E6A, 2), 2u);

    const struct {
        int g, first;
    } firsts[] = {{-1, 0}, {0, 0}, {1, 3}, {2, 3}, {3, 8}, {127, 8}, {128, 10}, {500, 10}};
    for (const auto& c : firsts)
        EXPECT_EQ(firstSlot(bytes(), c.g), c.first) << c.g;

    const struct {
        int slot, bank;
    } owners[] = {{-1, kNoBank}, {0, 0}, {2, 0}, {3, 2}, {7, 2}, {8, 127}, {9, 127}, {10, kNoBank}};
    for (const auto& c : owners)
        EXPECT_EQ(bankOfSlot(bytes(), c.slot), c.bank) << c.slot;
}

// After a fill with 0xFF, an in-range count reads raw as 0xFFFF, while banks -1, 128 and 1000 read
// as 0 and false. Writes to such banks leave every byte alone. 70000 saturates at 0xFFFF, and a
// negative repeater count becomes 0.
TEST_F(BanksTest, CountsOutsideTheBanks) {
    image.fill(0xFF);
    EXPECT_EQ(bankCount(bytes(), 0), 0xFFFF);
    for (int g : {-1, 128, 1000}) {
        EXPECT_EQ(bankCount(bytes(), g), 0);
        EXPECT_EQ(repeaterGroupCount(bytes(), g), 0);
        EXPECT_FALSE(bankFlagA(bytes(), g));
        EXPECT_FALSE(bankFlagB(bytes(), g));
    }
    const cmcEeprom before = image;
    setBankCount(bytes(), 128, 1);
    setBankFlagA(bytes(), -1, false);
    setRepeaterGroupCount(bytes(), 128, 1);
    EXPECT_TRUE(image.equals(before));

    setBankCount(bytes(), 1, 70000);
    EXPECT_EQ(bankCount(bytes(), 1), 0xFFFF);
    setRepeaterGroupCount(bytes(), 1, -4);
    EXPECT_EQ(repeaterGroupCount(bytes(), 1), 0);
}

// Bank g uses byte g / 8 and bit 7 - g % 8. So bank 9 is byte 1 with mask 0x40, and bank 127 is
// byte 15 with mask 0x01.
TEST_F(BanksTest, BankFlagsMostSignificantBitFirst) {
    setBankFlagA(bytes(), 9, true);
    setBankFlagB(bytes(), 127, true);
    EXPECT_EQ(bytes()[0x16CE4 + 1], 0x40);
    EXPECT_EQ(bytes()[0x16E6C + 15], 0x01);
    EXPECT_TRUE(bankFlagA(bytes(), 9));
    EXPECT_FALSE(bankFlagA(bytes(), 8));
    EXPECT_TRUE(bankFlagB(bytes(), 127));
    setBankFlagA(bytes(), 9, false);
    EXPECT_EQ(bytes()[0x16CE4 + 1], 0x00);
}

// There is one count byte per group from 0x1A03C. Repeaters are numbered across groups: with 20 in
// group 0, none in group 1 and 3 in group 2, group 2 holds 20..22 and repeater 23 belongs to no
// group.
TEST_F(BanksTest, RepeaterGroups) {
    setRepeaterGroupCount(bytes(), 0, 20);
    setRepeaterGroupCount(bytes(), 2, 3);
    EXPECT_EQ(bytes()[0x1A03C + 2], 3);
    EXPECT_EQ(firstRepeater(bytes(), 2), 20);
    EXPECT_EQ(firstRepeater(bytes(), 3), 23);
    EXPECT_EQ(groupOfRepeater(bytes(), 19), 0);
    EXPECT_EQ(groupOfRepeater(bytes(), 20), 2);
    EXPECT_EQ(groupOfRepeater(bytes(), 23), kNoBank);
}

// Slots 3 and 6 are used, and lastUsedInBank gives the 1-based position 4 of slot 6 within the
// bank. Slot 8, with only the inhibit bit set, does not count. Empty banks, bank -1 and
// RecordKind::None all give 0.
TEST_F(BanksTest, UsedChannelsOfABank) {
    setBankCount(bytes(), 0, 3);
    setBankCount(bytes(), 1, 6);  // slots 3..8
    useChannel(3, true);
    useChannel(6, false);              // in use by its LTR group data alone
    bytes()[0x0FF80 + 30 * 8] = 0x80;  // inhibit flag only: not in use

    const struct {
        int g;
        RecordKind kind;
        int used, last;
    } cases[] = {{1, RecordKind::LmrChannel, 2, 4},  {1, RecordKind::PmrZChannel, 2, 4},
                 {0, RecordKind::LmrChannel, 0, 0},  {2, RecordKind::LmrChannel, 0, 0},
                 {-1, RecordKind::LmrChannel, 0, 0}, {1, RecordKind::None, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(usedInBank(bytes(), c.g, c.kind), c.used) << c.g << "/" << recordKindName(c.kind);
        EXPECT_EQ(lastUsedInBank(bytes(), c.g, c.kind), c.last)
            << c.g << "/" << recordKindName(c.kind);
    }
}

// With every byte 0x11, only slots 510 and 511 of bank 1 count as used, so slots from 512 on never
// do.
TEST_F(BanksTest, SlotsBeyondTheChannelsAreNeverUsed) {
    image.fill(0x11);  // every record looks programmed, also behind slot 511
    for (int g = 0; g < kBanks; ++g)
        setBankCount(bytes(), g, 0);
    setBankCount(bytes(), 0, 510);
    setBankCount(bytes(), 1, 10);  // slots 510..519
    EXPECT_EQ(usedInBank(bytes(), 1, RecordKind::LmrLtrChannel), 2);
    EXPECT_EQ(lastUsedInBank(bytes(), 1, RecordKind::LmrLtrChannel), 2);
    EXPECT_EQ(usedInBank(bytes(), 0, RecordKind::LmrLtrChannel), 510);
}

using banks::Change;
using banks::Editor;
using What = Change::What;

// Every operation leaves the packed data as packing for the model kind makes
// it, so that the room the next one asks about is the room this one left.
// Bank 127 packs into blocks of its own, repeaters only on some kinds.
TEST(BankOperations, EveryOperationPacksForTheModelKind) {
    struct Case {
        const char* name;
        std::function<Change(Editor&, cmcEeprom&)> run;
        What what;
        int records;
    };
    // Recomputed from the current image, since a case's earlier calls can move where a bank
    // starts.
    const auto slot = [](const cmcEeprom& image, int bank, int position) {
        return firstSlot(image.bytes(), bank) + position;
    };
    const Case cases[] = {
        {"add a channel", [](Editor& e, cmcEeprom&) { return e.addChannel(3); },
         What::ChannelsAdded, 1},
        {"add a channel to the last bank",
         [](Editor& e, cmcEeprom&) { return e.addChannel(banks::kLastBank); }, What::ChannelsAdded,
         1},
        {"add a repeater", [](Editor& e, cmcEeprom&) { return e.addRepeater(3); },
         What::RepeatersAdded, 1},
        {"insert channels",
         [&](Editor& e, cmcEeprom& image) { return e.insertChannels(0, slot(image, 0, 0), 3); },
         What::ChannelsAdded, 3},
        {"delete channels",
         [&](Editor& e, cmcEeprom& image) {
             e.insertChannels(0, slot(image, 0, 0), 3);
             return e.deleteChannels(0, slot(image, 0, 1), 2);
         },
         What::ChannelsRemoved, 2},
        {"delete repeaters",
         [&](Editor& e, cmcEeprom& image) {
             e.insertRepeaters(2, firstRepeater(image.bytes(), 2), 4);
             return e.deleteRepeaters(2, firstRepeater(image.bytes(), 2), 3);
         },
         What::RepeatersRemoved, 3},
        {"carry banks",
         [](Editor& e, cmcEeprom&) {
             e.addChannel(5);
             // The carry reports BanksSwapped with a record count of 0.
             return e.carryBanks(4, 5, -1);
         },
         What::BanksSwapped, 0},
        {"resize a bank", [](Editor& e, cmcEeprom&) { return e.resizeBank(7, 4).change; },
         What::ChannelsAdded, 4},
        {"clear banks",
         [](Editor& e, cmcEeprom&) {
             e.resizeBank(1, 2);
             e.resizeBank(9, 3);
             const int banks[] = {1, 9};
             return e.clearBanks(banks);
         },
         What::ChannelsRemoved, 5},
    };
    for (const ModelKind kind : allModelKinds()) {
        const cmcEeprom initial = test::factoryImage(kind);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " on " + kindShortName(kind));
            cmcEeprom image = initial;
            Editor edit(image, &initial, kind);
            const Change change = c.run(edit, image);
            EXPECT_EQ(change.what, c.what);
            EXPECT_EQ(change.records, c.records);
            EXPECT_FALSE(image.equals(initial));
            EXPECT_TRUE(edit.fits());
            cmcEeprom repacked = image;
            // A second packing must return false and alter nothing, which shows the editor had
            // already packed for this kind.
            ASSERT_FALSE(packImage(repacked, kind, PackMode::File));
            EXPECT_TRUE(repacked.equals(image)) << "the packed data lags behind the change";
        }
    }
}

// Records come one at a time while they fit: the rest are left out, the
// resize is held at the room and the message's reason is given.
TEST(BankOperations, OperationsStopAtTheRoom) {
    const ModelKind kind = ModelKind::Lmr;
    const cmcEeprom initial = test::factoryImage(kind);
    cmcEeprom image = initial;
    Editor edit(image, &initial, kind);
    // room is what bank 0 can still take in the Lmr factory image, and the test needs at least
    // one.
    const int room = banks::roomInBank(image, 0);
    ASSERT_GT(room, 0);

    const Change added = edit.insertChannels(0, firstSlot(image.bytes(), 0), room + 2);
    EXPECT_EQ(added.records, room);
    EXPECT_EQ(bankCount(image.bytes(), 0), room);
    EXPECT_FALSE(edit.addChannel(0).changed());
    // After bank 0 takes the room, even the last bank accepts no channel.
    EXPECT_FALSE(edit.addChannel(banks::kLastBank).changed());

    const struct {
        long long wanted;
        int count;
        Editor::Limit limit;
    } resizes[] = {
        {room + 1, room, Editor::Limit::Room},
        {room - 1, room - 1, Editor::Limit::None},
        {-1, 0, Editor::Limit::NoChannels},
    };
    // Each resize starts from the previous count: room + 1 is held at room, room - 1 then shrinks
    // the bank by one, and -1 empties it.
    for (const auto& r : resizes) {
        const Editor::Resize resized = edit.resizeBank(0, r.wanted);
        EXPECT_EQ(resized.count, r.count) << r.wanted;
        EXPECT_EQ(bankCount(image.bytes(), 0), r.count) << r.wanted;
        EXPECT_EQ(resized.limit, r.limit) << r.wanted;
    }
}

}  // namespace
}  // namespace qx
