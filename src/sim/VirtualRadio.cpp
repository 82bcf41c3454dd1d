#include "sim/VirtualRadio.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "comm/IdentityBlock.h"
#include "sim/LinePacer.h"

namespace qx::sim {
namespace {

using Clock = LinePacer::Clock;

constexpr std::size_t kUnpacedChunk = 4096;
// Without a program on the line the master may report a hang-up at once;
// looking again this often keeps the thread from spinning.
constexpr int kHangUpRetryMs = 20;

int millisUntil(Clock::time_point t, Clock::time_point now) {
    if (t <= now) return 0;
    // Rounded up, so that a wait never ends just before its time.
    return int(std::chrono::ceil<std::chrono::milliseconds>(t - now).count());
}

}  // namespace

VirtualRadio::VirtualRadio() = default;

VirtualRadio::VirtualRadio(const cmcEeprom& memory) : protocol_(memory) {}

VirtualRadio::~VirtualRadio() {
    stop();
}

bool VirtualRadio::start(std::string* error) {
    if (thread_.joinable()) return true;
    if (!pty_.open(error)) return false;
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (error) *error = std::string("pipe: ") + std::strerror(errno);
        pty_.close();
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        protocol_.reset();
        path_ = pty_.devicePath();
    }
    thread_ = std::thread([this] { serve(); });
    return true;
}

void VirtualRadio::stop() {
    if (!thread_.joinable()) return;
    const char byte = 0;
    while (::write(wake_[1], &byte, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
    ::close(wake_[0]);
    ::close(wake_[1]);
    wake_[0] = wake_[1] = -1;
    pty_.close();
    std::lock_guard<std::mutex> lock(mutex_);
    path_.clear();
}

bool VirtualRadio::running() const {
    return thread_.joinable();
}

std::string VirtualRadio::devicePath() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return path_;
}

void VirtualRadio::setFault(Fault fault, std::int32_t address) {
    std::lock_guard<std::mutex> lock(mutex_);
    protocol_.setFault(fault, address);
}

void VirtualRadio::setIdentity(const RadioIdentity& identity) {
    std::lock_guard<std::mutex> lock(mutex_);
    protocol_.setIdentity(identity);
}

RadioIdentity VirtualRadio::identity() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return protocol_.identity();
}

void VirtualRadio::setMemory(const cmcEeprom& memory) {
    std::lock_guard<std::mutex> lock(mutex_);
    protocol_.setMemory(memory);
}

cmcEeprom VirtualRadio::memory() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return protocol_.memory();
}

RadioActivity VirtualRadio::activity() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return protocol_.activity();
}

std::vector<std::string> VirtualRadio::takeNotes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return protocol_.takeNotes();
}

// Bytes read from the line reach the protocol when their wire time is over,
// and the radio's bytes reach the line when theirs is: with pacing on, each
// direction carries at most one 10 ms chunk at a time, so the program's own
// output backs up in its port as on a real cable.
void VirtualRadio::serve() {
    const int fd = pty_.masterFd();
    LinePacer rx, tx;
    std::vector<std::uint8_t> rxHeld, txHeld;
    Clock::time_point rxDue, txDue;
    std::size_t txDone = 0;
    bool txBusy = false;
    std::vector<std::uint8_t> buffer(kUnpacedChunk);

    for (;;) {
        const int baud = pace_;
        rx.setBaud(baud);
        tx.setBaud(baud);
        Clock::time_point now = Clock::now();

        if (!rxHeld.empty() && now >= rxDue) {
            std::lock_guard<std::mutex> lock(mutex_);
            protocol_.receive(rxHeld);
            rxHeld.clear();
        }
        if (txHeld.empty()) {
            txDone = 0;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                protocol_.transmit(txHeld, tx.chunk(kUnpacedChunk));
            }
            // Output that was ready when the last chunk went follows it at once.
            if (!txHeld.empty()) txDue = tx.occupy(now, txHeld.size(), txBusy);
            txBusy = !txHeld.empty();
        }

        pollfd fds[2] = {{fd, 0, 0}, {wake_[0], POLLIN, 0}};
        int timeout = -1;
        if (rxHeld.empty())
            fds[0].events |= POLLIN;
        else
            timeout = millisUntil(rxDue, now);
        if (!txHeld.empty()) {
            if (now >= txDue)
                fds[0].events |= POLLOUT;
            else
                timeout = timeout < 0 ? millisUntil(txDue, now)
                                      : std::min(timeout, millisUntil(txDue, now));
        }
        const Clock::time_point polled = Clock::now();
        if (::poll(fds, 2, timeout) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[1].revents) break;
        now = Clock::now();

        if (fds[0].revents & POLLIN) {
            const std::size_t want = std::min(buffer.size(), rx.chunk(kUnpacedChunk));
            const ssize_t n = ::read(fd, buffer.data(), want);
            if (n > 0) {
                rxHeld.assign(buffer.begin(), buffer.begin() + n);
                // Bytes that were waiting when the radio looked were on the
                // line back to back; bytes it had to wait for came after a pause.
                const bool waiting = now - polled < std::chrono::milliseconds(1);
                rxDue = rx.occupy(now, std::size_t(n), waiting);
            }
        }
        if (fds[0].revents & POLLOUT) {
            const ssize_t n = ::write(fd, txHeld.data() + txDone, txHeld.size() - txDone);
            if (n > 0) txDone += std::size_t(n);
            if (txDone >= txHeld.size()) txHeld.clear();
        }
        if ((fds[0].revents & (POLLHUP | POLLERR)) && !(fds[0].revents & (POLLIN | POLLOUT))) {
            pollfd wake = {wake_[0], POLLIN, 0};
            if (::poll(&wake, 1, kHangUpRetryMs) > 0) break;
        }
    }
}

std::string serialShown(const RadioIdentity& id) {
    namespace block = qx::identity;
    std::vector<std::uint8_t> bytes(block::kBlockSize, 0);
    for (std::size_t i = 0; i < id.serial.size() && i < std::size_t(block::kSerialNumberLength);
         ++i)
        bytes[std::size_t(block::kBlockHeader + block::kSerialNumber) + i] =
            std::uint8_t(id.serial[i]);
    return serialNumberShown(bytes);
}

std::vector<std::unique_ptr<VirtualRadio>> startRadios(
    const cmcEeprom& memory, const std::vector<std::string>& serials, std::string& error,
    const std::function<void(VirtualRadio&)>& setUp) {
    std::vector<std::unique_ptr<VirtualRadio>> radios;
    for (const std::string& serial : serials) {
        auto radio = std::make_unique<VirtualRadio>(memory);
        RadioIdentity id = radio->identity();
        id.serial = serial;
        radio->setIdentity(id);
        if (setUp) setUp(*radio);
        if (!radio->start(&error)) break;
        radios.push_back(std::move(radio));
    }
    return radios;
}

}  // namespace qx::sim
