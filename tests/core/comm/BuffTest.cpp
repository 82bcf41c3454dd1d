/*
 * Tests cmcBuff, a byte buffer with a length, a capacity, a fill byte and a consumed offset at its
 * front. Growing allocates the new length plus a quarter of the old one. Shrinking keeps the
 * storage, and bytes that come back into range take the fill byte. popFront reads from the front
 * and compacts the storage once more than 4096 bytes have been consumed. Reaching an element
 * outside the live bytes is fatal, and copies and moves stay independent of each other.
 */
#include <gtest/gtest.h>

#include <vector>

#include "comm/Buff.h"
#include "support/FatalTrap.h"

namespace qx {
namespace {

std::vector<std::uint8_t> bytesOf(const cmcBuff& b) {
    // view() spans only the live bytes, those past the consumed front and within the length.
    return {b.view().begin(), b.view().end()};
}

TEST(BuffTest, GrowsByAQuarterOfTheOldLengthAndShrinkKeepsCapacity) {
    struct Case {
        std::int32_t from, to, capacity;
    } cases[] = {
        {0, 0, 1},      // fresh: one byte of storage
        {0, 1, 1},      // fits
        {0, 2, 2},      // max(2 + 0 / 4, 1)
        {8, 9, 11},     // 9 + 8 / 4
        {100, 40, 100}  // shrinking keeps the storage
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        cmcBuff b;
        b.setLength(c.from);
        if (c.from > 1) b.compact();  // exactly `from` bytes of storage
        b.setLength(c.to);
        EXPECT_EQ(b.length(), c.to);
        EXPECT_EQ(b.capacity(), c.capacity);
    }
}

TEST(BuffTest, GrownBytesHoldTheFillByteAlsoAfterShrinking) {
    cmcBuff b;
    b.setFillByte(0xAA);
    const std::uint8_t head[] = {1, 2, 3, 4};
    b.assign(head, 4);
    b.setLength(6);
    EXPECT_EQ(bytesOf(b), (std::vector<std::uint8_t>{1, 2, 3, 4, 0xAA, 0xAA}));
    b.setLength(2);
    b.setLength(5);  // within capacity: the old 3 and 4 must not come back
    EXPECT_EQ(bytesOf(b), (std::vector<std::uint8_t>{1, 2, 0xAA, 0xAA, 0xAA}));
    b.clear();
    EXPECT_EQ(b.length(), 0);
    // Unlike a shrinking setLength, clear goes back to one byte of storage, the same as a fresh
    // buffer.
    EXPECT_EQ(b.capacity(), 1);
}

TEST(BuffTest, AppendAssignAndFill) {
    cmcBuff b;
    b.append(0x01);
    const std::uint8_t two[] = {0x02, 0x03};
    b.append(two, 2);
    b.appendRepeated(0xFF, 3);
    EXPECT_EQ(bytesOf(b), (std::vector<std::uint8_t>{1, 2, 3, 0xFF, 0xFF, 0xFF}));

    b.append(b);  // its own bytes, while growing replaces the storage
    // Six bytes appended to themselves make twelve, and the copy begins at index 6 with the first
    // byte, 1.
    EXPECT_EQ(b.length(), 12);
    EXPECT_EQ(b.at(6), 1);
    EXPECT_EQ(b.at(11), 0xFF);

    cmcBuff c;
    // assign copies the bytes, so filling b below leaves c's twelve bytes untouched.
    c.assign(b);
    b.fill(0x55);
    EXPECT_EQ(c.length(), 12);
    EXPECT_EQ(c.at(0), 1);
    EXPECT_EQ(bytesOf(b), std::vector<std::uint8_t>(12, 0x55));
    c.at(0) = 9;
    EXPECT_EQ(c.at(0), 9);
}

TEST(BuffTest, ElementOutsideLiveBytesIsFatal) {
    cmcBuff b;
    b.appendRepeated(7, 3);
    const cmcBuff& cb = b;
    EXPECT_FATAL(b.at(3), "Out of cmcBuff element !");
    EXPECT_FATAL(b.at(-1), "Out of cmcBuff element !");
    EXPECT_FATAL(cb.at(3), "Out of cmcBuff element !");
    // The pop moves the front, so only two live bytes remain and index 2 falls outside them.
    b.popFront();
    EXPECT_FATAL(b.at(2), "Out of cmcBuff element !");
}

TEST(BuffTest, PopFromEmptyGivesMinusOne) {
    cmcBuff b;
    // A popped byte comes back as 0 to 255, as 0xFF gives 255 below, so -1 cannot be mistaken for
    // data.
    EXPECT_EQ(b.popFront(), -1);
    b.append(0xFF);
    EXPECT_EQ(b.popFront(), 0xFF);
    EXPECT_EQ(b.popFront(), -1);
    EXPECT_EQ(b.length(), 0);
}

TEST(BuffTest, PoppingCompactsOncePast4096ConsumedBytes) {
    // Each position gets its own byte, so a byte shifted by the compaction shows up against its
    // index.
    auto pattern = [](int i) { return static_cast<std::uint8_t>(i * 7 + i / 256); };
    cmcBuff b;
    for (int i = 0; i < 6000; ++i)
        b.append(pattern(i));

    int compactions = 0;
    std::int32_t before = b.consumed();
    for (int i = 0; i < 5000; ++i) {
        ASSERT_EQ(b.popFront(), pattern(i)) << i;
        // consumed() only drops when the buffer compacts, which is how the loop spots it.
        if (b.consumed() < before) {
            ++compactions;
            EXPECT_EQ(i + 1, 4097);
            // 6000 bytes minus 4097 popped leaves 1903 live bytes.
            EXPECT_EQ(b.capacity(), 6000 - 4097);  // exactly the live bytes
        }
        before = b.consumed();
    }
    EXPECT_EQ(compactions, 1);
    // 5000 - 4097 = 903 bytes have been popped since the compaction.
    EXPECT_EQ(b.consumed(), 5000 - 4097);
    ASSERT_EQ(b.length(), 1000);
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(b.at(i), pattern(5000 + i)) << i;
}

TEST(BuffTest, CopiesAndMovesAreIndependent) {
    cmcBuff a;
    a.appendRepeated(3, 4);
    a.popFront();
    // After the pop, a has three live bytes; both the copy and the move start from those.
    cmcBuff copy(a);
    cmcBuff moved(std::move(a));
    copy.at(0) = 9;
    EXPECT_EQ(bytesOf(moved), std::vector<std::uint8_t>(3, 3));
    EXPECT_EQ(a.length(), 0);  // moved from: empty and usable
    a.append(1);
    EXPECT_EQ(a.at(0), 1);
}

}  // namespace
}  // namespace qx
