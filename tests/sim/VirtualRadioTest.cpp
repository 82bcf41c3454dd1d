/*
 * Exercises VirtualRadio in-process: it serves an image over a pseudo-terminal that PtyLine opens,
 * and the program-side helpers run identity reads, clone reads and clone writes against it. The
 * tests check the bytes that come back or land in radio.memory() and the activity counters. They
 * also check faults and a new identity set between operations, and pacing changed mid-run. Finally
 * they check that stop() and the destructor return while the line is full.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ProgramSide.h"
#include "PtyLine.h"
#include "image/FileResult.h"
#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"
#include "sim/RadioMemory.h"
#include "sim/VirtualRadio.h"
#include "support/Images.h"

namespace qx::sim {
namespace {

using namespace test;

// Each operation opens the port afresh, as the program does.
TEST(VirtualRadio, ClonesOverAPseudoTerminal) {
    const cmcEeprom memory = factoryMemory(ModelKind::Lmr);
    VirtualRadio radio(memory);
    std::string error;
    ASSERT_TRUE(radio.start(&error)) << error;
    const std::string path = radio.devicePath();
    // rfind at position 0 tests for a prefix: the device must be a pseudo-terminal under
    // /dev/pts/.
    EXPECT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
    // Reads end on the last byte of a 16-byte block: an end mark of 0x1234 gives 0x123F.
    const std::int32_t readEnd = endMark(memory) | 0x0F;

    {
        PtyLine line(path);
        ASSERT_TRUE(line.isOpen());
        line.send(speedScript(false));
        const IdentityOutcome id = identityRead(line, 48);
        ASSERT_EQ(id.code, 0);
        EXPECT_EQ(id.identity[51], 0x04);
    }
    {
        PtyLine line(path);
        const ReadOutcome r = cloneRead(line, readEnd, 48);
        ASSERT_EQ(r.code, 0);
        EXPECT_TRUE(sameBytes(r.image, memory, 0, readEnd));
    }

    cmcEeprom image = memory;
    // Every address from 0x0300 to 0x03FF gets a new byte, so a write that drops any of them shows
    // in the comparisons below.
    for (std::int32_t a = 0x0300; a < 0x0400; ++a)
        image.SetByte(a, std::uint8_t(a * 13));
    const std::int32_t writeEnd = endMark(image) | 0x7F;
    {
        PtyLine line(path);
        line.send(speedScript(true));
        const WriteOutcome w = cloneWrite(line, image, 0x0100, writeEnd);
        ASSERT_EQ(w.code, 0);
        // One ready byte per 128-byte block plus one: ending at 0x07FF, (0x0800 - 0x0100) / 128 =
        // 14 blocks, so 15.
        EXPECT_EQ(w.readyBytes, 1 + (writeEnd + 1 - 0x0100) / 128);
    }
    // The whole memory must now equal the written image, including the range below 0x0100 the
    // write did not send.
    EXPECT_TRUE(sameBytes(radio.memory(), image, 0, place::kEepromSize - 1));
    {
        PtyLine line(path);
        const ReadOutcome r = cloneRead(line, readEnd);
        ASSERT_EQ(r.code, 0);
        EXPECT_TRUE(sameBytes(r.image, image, 0, readEnd));
    }
    // The counters cover the whole test: one identity read, both clone reads and the one write,
    // with the speed frames from the two speedScript sends.
    const RadioActivity a = radio.activity();
    EXPECT_EQ(a.identityReads, 1);
    EXPECT_EQ(a.readsFinished, 2);
    EXPECT_EQ(a.writesKept, 1);
    EXPECT_EQ(a.speedFrames, 6);

    // After stop() the radio reports not running and has no device path.
    radio.stop();
    EXPECT_FALSE(radio.running());
    EXPECT_TRUE(radio.devicePath().empty());
}

TEST(VirtualRadio, FaultsAndIdentityChangeBetweenOperations) {
    VirtualRadio radio(factoryMemory(ModelKind::Pmr_Mob));
    ASSERT_TRUE(radio.start());
    PtyLine line(radio.devicePath());
    IdentityOutcome id = identityRead(line);
    ASSERT_EQ(id.code, 0);
    EXPECT_EQ(id.identity[51], 0x00);

    // Faults take effect on the next operation over the same open line; Fault::None clears them.
    radio.setFault(Fault::NewerRevision);
    EXPECT_EQ(identityRead(line).code, 14);
    radio.setFault(Fault::None);
    // A default identity with only bandEdge changed; the next identity read must show it at byte
    // 34.
    RadioIdentity identity;
    identity.bandEdge = 7;
    radio.setIdentity(identity);
    id = identityRead(line);
    EXPECT_EQ(id.code, 0);
    EXPECT_EQ(id.identity[34], 7);
    EXPECT_EQ(radio.identity().bandEdge, 7);

    // A bad-checksum fault at 0x0100 fails the clone read that reaches that address; the read's
    // end comes from the radio's protocol, and the failure leaves notes to take.
    radio.setFault(Fault::BadChecksum, 0x0100);
    EXPECT_EQ(
        cloneRead(line, radio.withProtocol([](RadioProtocol& p) { return p.readEnd(); })).code, 6);
    EXPECT_FALSE(radio.takeNotes().empty());
}

// Pacing changes only the time taken, which a test does not measure.
TEST(VirtualRadio, PacedLineCarriesEverything) {
    const cmcEeprom memory = qx::test::validImage();
    VirtualRadio radio(memory);
    // The pace can change between operations on the same open line.
    radio.setPace(9600);
    ASSERT_TRUE(radio.start());
    PtyLine line(radio.devicePath());
    EXPECT_EQ(identityRead(line).code, 0);

    radio.setPace(2'000'000);
    const std::int32_t end = endMark(memory) | 0x0F;
    const ReadOutcome r = cloneRead(line, end, 48);
    ASSERT_EQ(r.code, 0);
    EXPECT_TRUE(sameBytes(r.image, memory, 0, end));
    cmcEeprom image = memory;
    // One changed byte is enough to show that the paced write arrived.
    image.SetByte(0x0200, 0x5A);
    EXPECT_EQ(cloneWrite(line, image, 0x0100, endMark(image) | 0x7F).code, 0);
    EXPECT_EQ(radio.memory().GetByte(0x0200), 0x5A);
}

// A program that stops reading leaves the radio with a full line; neither
// stop() nor the destructor may hang on it.
TEST(VirtualRadio, StopsWhileTheProgramIsNotReading) {
    RadioIdentity whole;
    // A large used end makes the radio's answer long enough to fill the line while nothing reads
    // it.
    whole.usedEnd = 0xFF7F;
    {
        VirtualRadio radio(factoryMemory(ModelKind::Lmr));
        radio.setIdentity(whole);
        ASSERT_TRUE(radio.start());
        PtyLine line(radio.devicePath());
        // Receiving the first byte shows the radio has begun answering; after that the test stops
        // reading.
        line.send(commandFrame(0xE2));
        EXPECT_FALSE(line.receive(hasByte).empty());
        radio.stop();
        EXPECT_FALSE(radio.running());

        // Started again: a new line, served from the start.
        ASSERT_TRUE(radio.start());
        PtyLine again(radio.devicePath());
        EXPECT_EQ(identityRead(again).code, 0);
    }
    // This radio is left in the same state and only its destructor stops it, as the scope ends.
    VirtualRadio radio(factoryMemory(ModelKind::Lmr));
    radio.setIdentity(whole);
    ASSERT_TRUE(radio.start());
    PtyLine line(radio.devicePath());
    line.send(commandFrame(0xE2));
    EXPECT_FALSE(line.receive(hasByte).empty());
    // The destructor stops it.
}

}  // namespace
}  // namespace qx::sim
