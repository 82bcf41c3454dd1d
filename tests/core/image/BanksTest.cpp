#include "image/Banks.h"

#include <gtest/gtest.h>

#include "image/Eeprom.h"
#include "image/FieldCodecs.h"
#include "image/FixedPlaces.h"

namespace qx {
namespace {

class BanksTest : public ::testing::Test {
protected:
    BanksTest() : image(place::kImageSize) {}
    std::uint8_t* bytes() { return image.bytes(); }

    // Receive frequency (record A) or LTR receive group (record C) of a slot.
    void useChannel(int slot, bool conventional) {
        if (conventional)
            codec::writeBe(bytes() + 0x0FF80 + 30 * slot, 4, 146520000);
        else
            bytes()[0x208C0 + 6 * slot] = 5;
    }

    cmcEeprom image;
};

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

}  // namespace
}  // namespace qx
