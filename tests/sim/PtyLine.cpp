/*
 * Connects the program's side of the tests to a terminal device named by path, as a Line. The
 * constructor opens it non-blocking and, if its attributes can be read, sets raw mode at 38400
 * baud. send and receive then loop in 100 ms poll slices, each bounded by the kGuard deadline. If
 * the open fails, fd_ stays negative and both calls return at once: send writes nothing and
 * receive returns an empty buffer.
 */
#include "PtyLine.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace qx::sim::test {
namespace {

// Only a failure guard: a sound exchange ends long before it.
constexpr auto kGuard = std::chrono::seconds(30);

}  // namespace

PtyLine::PtyLine(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios tio{};
    if (fd_ >= 0 && ::tcgetattr(fd_, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::cfsetspeed(&tio, B38400);
        ::tcsetattr(fd_, TCSANOW, &tio);
    }
}

PtyLine::~PtyLine() {
    if (fd_ >= 0) ::close(fd_);
}

void PtyLine::send(std::span<const std::uint8_t> bytes) {
    const auto deadline = std::chrono::steady_clock::now() + kGuard;
    std::size_t done = 0;
    while (fd_ >= 0 && done < bytes.size() && std::chrono::steady_clock::now() < deadline) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += std::size_t(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return;
        } else {
            pollfd p = {fd_, POLLOUT, 0};
            ::poll(&p, 1, 100);
        }
    }
}

Bytes PtyLine::receive(const std::function<bool(const Bytes&)>& enough) {
    Bytes got;
    const auto deadline = std::chrono::steady_clock::now() + kGuard;
    std::uint8_t buffer[4096];
    while (fd_ >= 0 && !enough(got) && std::chrono::steady_clock::now() < deadline) {
        pollfd p = {fd_, POLLIN, 0};
        // A poll timeout, read error or zero-byte read just loops again, until enough holds or the
        // guard expires.
        if (::poll(&p, 1, 100) <= 0) continue;
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n > 0) got.insert(got.end(), buffer, buffer + n);
    }
    return got;
}

}  // namespace qx::sim::test
