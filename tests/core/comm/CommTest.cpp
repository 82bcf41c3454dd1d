/*
 * Checks the serial port layer against a fake line and a manual clock. It covers how line settings
 * text is parsed, how port numbers and names become device paths, and how cmcComm opens, reads,
 * writes in pieces and reports failures. Timers run only when the test advances the clock, so each
 * handover the writer makes can be counted step by step.
 */
#include "comm/Comm.h"

#include <gtest/gtest.h>

#include "comm/ManualClock.h"
#include "comm/PortName.h"
#include "support/FakePort.h"

namespace qx {
namespace {

TEST(LineSettings, ParsedAsTheRadioToolsAlwaysHave) {
    // Stop bits are expected as a code, not a count: 1 gives 0, 1.5 gives 1 and 2 gives 2. Data
    // bits of 9 come out as 8 and 3 as 4, and a bare baud rate gives 4 data bits, no parity check
    // and stop code 0.
    struct Case {
        const char* text;
        int baud;
        bool parity;
        int dataBits, stopBits;
    } cases[] = {
        {"9600,n,8,1", 9600, false, 8, 0},  {"9600,N,8,1", 9600, false, 8, 0},
        {"38400,O,7,2", 38400, true, 7, 2}, {"38400,m,8,1.5", 38400, true, 8, 1},
        {"9600,e,9,1", 9600, false, 8, 0},  {"9600,n,3,1", 9600, false, 4, 0},
        {"4800", 4800, false, 4, 0},
    };
    for (const Case& c : cases) {
        LineSettings s = parseLineSettings(c.text);
        EXPECT_EQ(s.baud, c.baud) << c.text;
        EXPECT_EQ(s.parityCheck, c.parity) << c.text;
        EXPECT_EQ(s.dataBits, c.dataBits) << c.text;
        EXPECT_EQ(s.stopBits, c.stopBits) << c.text;
    }
}

TEST(PortName, NumbersNameUsbAdaptersAndPathsStayPaths) {
    // A number n names /dev/ttyUSB with n - 1, so 1 gives ttyUSB0; a COM name is mapped the same
    // way by its number, and anything starting with a slash is returned unchanged.
    EXPECT_EQ(portPathForNumber(1), "/dev/ttyUSB0");
    EXPECT_EQ(portPathForNumber(12), "/dev/ttyUSB11");
    EXPECT_EQ(portPathFromArgument("7"), "/dev/ttyUSB6");
    EXPECT_EQ(portPathFromArgument("COM3"), "/dev/ttyUSB2");
    EXPECT_EQ(portPathFromArgument("/dev/serial/by-id/usb-cable"), "/dev/serial/by-id/usb-cable");
    EXPECT_EQ(portPathFromArgument("/dev/pts/4"), "/dev/pts/4");
}

// Members are built in the order written, so the clock and its timer host exist before the port
// and are destroyed after it.
class CommTest : public ::testing::Test {
protected:
    ManualClock clock;
    TimerHostScope host{clock};
    test::FakeLine line;
    cmcComm port;
};

TEST_F(CommTest, WriterHandsAtMost1024BytesAndOnlyToAnEmptyQueue) {
    ASSERT_TRUE(port.open("/dev/ttyUSB0", "9600,n,8,1"));
    EXPECT_FALSE(port.open("/dev/ttyUSB0", "9600,n,8,1")) << "already open";
    line.outputQueue = 0;
    // Each handover leaves 500 bytes in the system queue until the test empties it, which is what
    // holds back the next piece.
    line.onWrite = [](test::FakeLine& l, const std::vector<std::uint8_t>&) { l.outputQueue = 500; };
    std::vector<std::uint8_t> data(3000, 0x42);
    port.write(data.data(), 3000);
    ASSERT_EQ(line.writes.size(), 1u);
    EXPECT_EQ(line.writes[0].size(), 1024u);
    // 500 bytes still in the system queue plus 3000 - 1024 = 1976 bytes not yet handed over.
    EXPECT_EQ(port.outputPending(), 500 + 1976);

    clock.advance(50);
    EXPECT_EQ(line.writes.size(), 1u) << "waits while the system queue holds bytes";
    line.outputQueue = 0;
    clock.advance(10);
    ASSERT_EQ(line.writes.size(), 2u);
    EXPECT_EQ(line.writes[1].size(), 1024u);
    line.outputQueue = 0;
    clock.advance(10);
    ASSERT_EQ(line.writes.size(), 3u);
    // 3000 - 2 * 1024 = 952 bytes remain for the last piece.
    EXPECT_EQ(line.writes[2].size(), 952u);
    line.outputQueue = 0;
    clock.advance(100);
    EXPECT_EQ(line.writes.size(), 3u);
    EXPECT_FALSE(port.writeFailed());
}

TEST_F(CommTest, ReadsWhatWaitsWithoutWaiting) {
    std::uint8_t buffer[256];
    EXPECT_EQ(port.read(buffer, 256), 0) << "closed";
    std::uint8_t b = 1;
    port.write(&b, 1);
    EXPECT_TRUE(line.sent.empty()) << "writing to a closed port does nothing";

    ASSERT_TRUE(port.open("/dev/ttyUSB0", "38400,N,8,1"));
    EXPECT_EQ(port.read(buffer, 256), 0);
    line.feed(std::vector<std::uint8_t>(10, 7));
    EXPECT_EQ(port.read(buffer, 256), 10);
    line.feed(std::vector<std::uint8_t>(300, 7));
    // A read never returns more than the buffer holds, even when more has arrived.
    EXPECT_EQ(port.read(buffer, 256), 256);
}

TEST_F(CommTest, OpenFailuresAndALostDeviceAreReported) {
    line.openResult = PortError::Permission;
    EXPECT_FALSE(port.open("/dev/ttyUSB0", "9600,n,8,1"));
    EXPECT_EQ(port.error(), PortError::Permission);
    EXPECT_FALSE(port.isOpen());

    line.openResult = PortError::None;
    ASSERT_TRUE(port.open("/dev/ttyUSB0", "9600,n,8,1"));
    line.failed = true;
    std::uint8_t buffer[16];
    // A failed line reads as nothing and marks both the write state and the error as lost.
    EXPECT_EQ(port.read(buffer, 16), 0);
    EXPECT_TRUE(port.writeFailed());
    EXPECT_EQ(port.error(), PortError::Lost);
}

TEST_F(CommTest, ALineThatNeverDrainsFailsTheWrite) {
    ASSERT_TRUE(port.open("/dev/ttyUSB0", "9600,n,8,1"));
    line.outputQueue = 10;  // the system never takes anything
    std::uint8_t b[4] = {1, 2, 3, 4};
    port.write(b, 4);
    // With the system queue never emptying, the writer gives up within 20000 clock units and
    // reports the write as failed.
    clock.advance(20000);
    EXPECT_TRUE(port.writeFailed());
}

}  // namespace
}  // namespace qx
