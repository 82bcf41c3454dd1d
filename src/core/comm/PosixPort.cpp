/*
 * Implements PortDevice over a POSIX terminal device and supplies the factory that hands these
 * out. open() acquires and configures the device step by step and closes it again if any step
 * fails. read, write and the queue queries return -1 and keep the system's error text when the
 * device fails. parseLineSettings turns settings text into LineSettings.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "comm/PortDevice.h"

namespace qx {
namespace {

speed_t speedOf(std::int32_t baud) {
    switch (baud) {
        case 1200:
            return B1200;
        case 2400:
            return B2400;
        case 4800:
            return B4800;
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        default:
            return B0;
    }
}

PortError errorOf(int err) {
    switch (err) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return PortError::NotFound;
        case EACCES:
        case EPERM:
            return PortError::Permission;
        // A device that is in use, or a request that would have had to wait, reads as Busy.
        case EBUSY:
        case EWOULDBLOCK:
            return PortError::Busy;
        case ENOTTY:
            return PortError::NotSerial;
        default:
            return PortError::Other;
    }
}

// Errors that mean the device itself is gone, not just that a request was refused. queue() reports
// failure only for these.
bool isDeviceGone(int err) {
    return err == EIO || err == ENXIO || err == ENODEV || err == EBADF;
}

class PosixPort : public PortDevice {
public:
    ~PosixPort() override { close(); }

    PortError open(const std::string& path, const LineSettings& s) override {
        close();
        // O_NONBLOCK lets open() return without waiting on modem lines and makes read() and
        // write() return at once. O_NOCTTY keeps the port from becoming the controlling terminal.
        fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) return fail(errno);
        // Another program holding the device (a terminal program, a second
        // copy of this one) must not get half of the radio's bytes.
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) return failAndClose(EBUSY);
        struct termios t {};
        if (::tcgetattr(fd_, &t) != 0) return failAndClose(errno);
        ::ioctl(fd_, TIOCEXCL);
        ::cfmakeraw(&t);
        // The attributes are already raw at this point, so the radio's bytes pass through
        // untranslated. A baud rate outside the table fails as a settings error before anything is
        // applied.
        const speed_t speed = speedOf(s.baud);
        if (speed == B0 || ::cfsetispeed(&t, speed) != 0 || ::cfsetospeed(&t, speed) != 0) {
            errorText_ = "unsupported baud rate " + std::to_string(s.baud);
            close();
            return PortError::Settings;
        }
        t.c_cflag &= ~(CSIZE | CSTOPB | PARENB | CRTSCTS);
        static const tcflag_t sizes[] = {CS5, CS5, CS6, CS7, CS8};
        // dataBits is clamped to 4..8 and shifted down to index from 0, so 7 picks CS7 and 4
        // shares CS5. CLOCAL ignores the modem status lines, and CREAD enables the receiver.
        t.c_cflag |= sizes[std::clamp(s.dataBits, 4, 8) - 4] | CLOCAL | CREAD;
        if (s.stopBits != 0) t.c_cflag |= CSTOPB;  // one and a half is not offered here
        t.c_iflag &= ~(IXON | IXOFF | IXANY);
        if (s.parityCheck) t.c_iflag |= INPCK;
        // With VMIN and VTIME both 0, a read returns at once with whatever has arrived.
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
        if (::tcsetattr(fd_, TCSANOW, &t) != 0) {
            // errno is saved before close(), because close() could change it.
            const int err = errno;
            close();
            errorText_ = std::strerror(err);
            return PortError::Settings;
        }
        // DTR off, RTS on; a pseudo-terminal has no modem lines, which is fine.
        int dtr = TIOCM_DTR, rts = TIOCM_RTS;
        ::ioctl(fd_, TIOCMBIC, &dtr);
        ::ioctl(fd_, TIOCMBIS, &rts);
        return PortError::None;
    }

    void close() override {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    void purge() override {
        if (fd_ >= 0) ::tcflush(fd_, TCIOFLUSH);
    }

    int read(std::uint8_t* buffer, int max) override {
        if (fd_ < 0) return -1;
        if (max <= 0) return 0;
        ssize_t n = ::read(fd_, buffer, size_t(max));
        if (n > 0) return int(n);
        // EAGAIN and EINTR mean no data yet, not a failure. Any other error marks the device as
        // failed.
        if (n < 0 && errno != EAGAIN && errno != EINTR) return failIo(errno);
        // Nothing read: either nothing came, or the device hung up (an
        // adapter pulled out), which only the poll flags tell apart.
        struct pollfd p = {fd_, POLLIN, 0};
        if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
            return failIo(EIO);
        return 0;
    }

    int write(const std::uint8_t* bytes, int n) override {
        if (fd_ < 0) return -1;
        ssize_t done = ::write(fd_, bytes, size_t(n));
        if (done >= 0) return int(done);
        // Reporting 0 when the queue is full lets the caller send the rest later.
        return (errno == EAGAIN || errno == EINTR) ? 0 : failIo(errno);
    }

    int inputWaiting() override { return queue(TIOCINQ); }
    int outputWaiting() override { return queue(TIOCOUTQ); }
    std::string lastErrorText() const override { return errorText_; }

private:
    int queue(unsigned long request) {
        if (fd_ < 0) return -1;
        int n = 0;
        // A refused request that leaves the device in place reads as an empty queue. Only a device
        // that is gone returns -1.
        if (::ioctl(fd_, request, &n) != 0) return isDeviceGone(errno) ? failIo(errno) : 0;
        return n;
    }

    int failIo(int err) {
        errorText_ = std::strerror(err);
        return -1;
    }

    PortError fail(int err) {
        errorText_ = std::strerror(err);
        return errorOf(err);
    }

    PortError failAndClose(int err) {
        PortError e = fail(err);
        close();
        return e;
    }

    int fd_ = -1;
    std::string errorText_;
};

}  // namespace

std::unique_ptr<PortDevice> makePosixPortDevice() {
    return std::make_unique<PosixPort>();
}

PortDeviceFactory& portDeviceFactory() {
    // Built once, on first use. Tests assign a different factory through the returned reference,
    // and later callers get that one.
    static PortDeviceFactory factory = makePosixPortDevice;
    return factory;
}

LineSettings parseLineSettings(const std::string& text) {
    std::string fields[4];
    int field = 0;
    // Splits at commas into at most four fields. Text after a fourth comma is ignored, and missing
    // fields stay empty, so "9600" alone gives 4 data bits.
    for (size_t i = 0; i < text.size() && field < 4; ++i) {
        if (text[i] == ',') {
            ++field;
        } else {
            fields[field] += text[i];
        }
    }
    LineSettings s;
    s.baud = std::atoi(fields[0].c_str());
    const char p = fields[1].empty() ? 0 : fields[1][0];
    s.parityCheck = p == 'M' || p == 'O' || p == 'm' || p == 'o';
    s.dataBits = std::clamp(std::atoi(fields[2].c_str()), 4, 8);
    // For "9600,O,7,2" the result is baud 9600, parity check on, 7 data bits and stopBits 2. Any
    // text other than "1.5" or "2" means one stop bit.
    s.stopBits = fields[3] == "1.5" ? 1 : fields[3] == "2" ? 2 : 0;
    return s;
}

}  // namespace qx
