// The termios port on real devices of this machine: a pseudo-terminal pair
// made here, a regular file, a path that does not exist.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include "comm/PortDevice.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"

namespace qx {
namespace {

using test::waitFor;

// Opens the master side of a pseudo-terminal without blocking and unlocks it. path names the
// terminal end the port under test opens, and closing master makes that end vanish.
struct Pty {
    Pty() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        ::grantpt(master);
        ::unlockpt(master);
        path = ::ptsname(master);
    }
    ~Pty() { ::close(master); }
    int master;
    std::string path;
};

TEST(PosixPort, TalksOverAPseudoTerminal) {
    Pty pty;
    auto port = makePosixPortDevice();
    ASSERT_EQ(port->open(pty.path, parseLineSettings("38400,N,8,1")), PortError::None);
    const std::uint8_t out[] = {0xFE, 0xFE, 0x0A, 0x0D, 0xFD};  // raw: no line-end translation
    ASSERT_EQ(port->write(out, 5), 5);
    std::uint8_t got[8] = {};
    int n = 0;
    EXPECT_TRUE(waitFor([&] {
        // The master is non-blocking, so this polls and gathers bytes as they arrive until all
        // five are in.
        const ssize_t r = ::read(pty.master, got + n, size_t(8 - n));
        if (r > 0) n += int(r);
        return n >= 5;
    }));
    EXPECT_EQ(std::vector<std::uint8_t>(got, got + 5), std::vector<std::uint8_t>(out, out + 5));

    std::uint8_t buffer[16];
    EXPECT_EQ(port->read(buffer, 16), 0) << "nothing waits, nothing blocks";
    // Control bytes that a terminal with flow control or line editing would act on must arrive
    // exactly as written.
    ASSERT_EQ(::write(pty.master, "\x11\x13\x7f", 3), 3);
    EXPECT_TRUE(waitFor([&] { return port->inputWaiting() >= 3; }));
    EXPECT_EQ(port->read(buffer, 16), 3);
    EXPECT_EQ(buffer[0], 0x11) << "no software flow control eats XON";
}

TEST(PosixPort, FailuresTellWhy) {
    Pty pty;
    auto first = makePosixPortDevice();
    ASSERT_EQ(first->open(pty.path, parseLineSettings("9600,N,8,1")), PortError::None);
    auto second = makePosixPortDevice();
    // The first device holds the terminal, so a second open of the same path is refused as busy
    // until it closes.
    EXPECT_EQ(second->open(pty.path, parseLineSettings("9600,N,8,1")), PortError::Busy);
    first->close();
    EXPECT_EQ(second->open(pty.path, parseLineSettings("9600,N,8,1")), PortError::None);

    test::TempDir dir;
    test::writeFile(dir.file("plain"), "x");
    auto port = makePosixPortDevice();
    // With default settings, a missing path reports not found and leaves an error text, and a
    // regular file is reported as not serial.
    EXPECT_EQ(port->open(dir.file("missing"), {}), PortError::NotFound);
    EXPECT_FALSE(port->lastErrorText().empty());
    EXPECT_EQ(port->open(dir.file("plain"), {}), PortError::NotSerial);
    EXPECT_EQ(port->open(pty.path, parseLineSettings("12345,N,8,1")), PortError::Busy)
        << "still held by the second device";
    second->close();
    // Once free, the same path fails on the baud rate 12345, so being busy is reported ahead of
    // bad settings.
    EXPECT_EQ(port->open(pty.path, parseLineSettings("12345,N,8,1")), PortError::Settings);
}

TEST(PosixPort, AVanishedDeviceReadsAsLost) {
    auto pty = std::make_unique<Pty>();
    auto port = makePosixPortDevice();
    ASSERT_EQ(port->open(pty->path, parseLineSettings("9600,N,8,1")), PortError::None);
    pty.reset();  // the other end goes away, as an unplugged adapter does
    std::uint8_t buffer[4];
    int r = 0;
    // Polls until read returns something other than 0; a vanished device gives -1 rather than 0.
    EXPECT_TRUE(waitFor([&] { return (r = port->read(buffer, 4)) != 0; }));
    EXPECT_EQ(r, -1);
}

}  // namespace
}  // namespace qx
