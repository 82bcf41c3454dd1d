/*
 * Checks cmcEeprom, a sized byte image with bounded block copies, big-endian words and fatal byte
 * access outside the image. resize always zeroes the bytes, an empty image ignores writes and
 * reads, and byte access outside the image ends the process with status 3 and a message.
 */
#include "image/Eeprom.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/FatalTrap.h"

namespace qx {
namespace {

TEST(Eeprom, ResizeAlwaysClears) {
    cmcEeprom image(32);
    image.fill(0xAB);
    // Even a resize to the same size clears the contents.
    image.resize(32);
    for (int a = 0; a < 32; ++a)
        EXPECT_EQ(image.GetByte(a), 0) << a;
    image.fill(0xAB);
    image.resize(40);
    EXPECT_EQ(image.size(), 40);
    EXPECT_EQ(image.GetByte(39), 0);
}

TEST(Eeprom, EmptyImageIgnoresEverything) {
    cmcEeprom image(8);
    image.resize(0);
    EXPECT_EQ(image.size(), 0);
    EXPECT_EQ(image.bytes(), nullptr);
    image.fill(1);
    std::uint8_t b = 7;
    // With no bytes the block calls do nothing, and b keeps 7.
    image.writeBlock(0, &b, 1);
    image.readBlock(0, &b, 1);
    EXPECT_EQ(b, 7);
    for (long a : {-1L, 0L, 1L})
        EXPECT_FALSE(image.contains(a));
    EXPECT_TRUE(image.equals(cmcEeprom()));
}

TEST(Eeprom, BlockGuards) {
    struct Case {
        long address;
        long n;
        bool copies;
    } cases[] = {
        {0, 16, true},  {12, 4, true},  {13, 4, false},  // ends exactly at / one past the end
        {-1, 2, false}, {16, 1, false}, {4, 0, false},  {4, -1, false},
    };
    for (const Case& c : cases) {
        cmcEeprom image(16);
        std::vector<std::uint8_t> in(16, 0x5A), out(16, 0);
        image.writeBlock(c.address, in.data(), c.n);
        // Only the first byte of the span is checked, since a refused block copies nothing at all.
        const bool written = c.address >= 0 && c.address < 16 && image.GetByte(c.address) == 0x5A;
        EXPECT_EQ(written, c.copies) << c.address << "+" << c.n;
        image.fill(0x33);
        image.readBlock(c.address, out.data(), c.n);
        // out starts at zero, so 0x33 in out[0] shows that the read copied.
        EXPECT_EQ(out[0] == 0x33, c.copies) << c.address << "+" << c.n;
    }
}

TEST(Eeprom, CopyAndEquality) {
    cmcEeprom a(4), b(5);
    EXPECT_FALSE(a.equals(b));  // a prefix of the other is still different
    b.copyFrom(a);
    EXPECT_TRUE(a.equals(b));
    b.SetByte(3, 1);
    EXPECT_FALSE(a.equals(b));
    cmcEeprom c = b;  // copies own their bytes
    b.SetByte(3, 2);
    EXPECT_EQ(c.GetByte(3), 1);
}

TEST(Eeprom, WordsAreStoredHighByteFirst) {
    cmcEeprom image(16);
    image.SetWord(2, 0x5513);
    EXPECT_EQ(image.GetByte(2), 0x55);
    EXPECT_EQ(image.GetByte(3), 0x13);
    EXPECT_EQ(image.GetWord(2), 0x5513);
    // GetWord(15) needs bytes 15 and 16 and fails in GetByte, so words are read through byte
    // access.
    EXPECT_FATAL(image.GetWord(15), "Out of EEPROM image address (GetByte).");
}

TEST(Eeprom, OutOfImageIsFatal) {
    cmcEeprom image(16);
    EXPECT_FATAL(image.GetByte(16), "Out of EEPROM image address (GetByte).");
    EXPECT_FATAL(image.GetByte(-1), "Out of EEPROM image address (GetByte).");
    EXPECT_FATAL(image.SetByte(16, 0), "Out of EEPROM image address (SetByte).");
}

TEST(EepromDeathTest, FatalEndsTheProcessWithStatus3) {
    EXPECT_EXIT(
        {
            cmcEeprom image(4);
            image.GetByte(4);
        },
        ::testing::ExitedWithCode(3), "Out of EEPROM image address \\(GetByte\\)\\.");
}

}  // namespace
}  // namespace qx
