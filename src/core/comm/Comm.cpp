/*
 * Wraps one serial port device: `open` parses the settings text and purges the device, `write`
 * queues bytes in `transmit_`, and a writer task drains that buffer in chunks of at most
 * `kOutputChunk`. `read` takes only what is already waiting. A device error in `read` or the
 * writer goes through `deviceLost`, which sets `writeFailed_`, drops the queue and stops the
 * writer, while `close` stops the writer and resets every flag.
 */
#include "comm/Comm.h"

#include <algorithm>

#include "comm/TimerHost.h"

namespace qx {
namespace {

constexpr std::int32_t kWriterInterval = 10;
// A write may wait this long plus its bytes' time on the line before the
// port counts as failed.
constexpr std::uint32_t kWriteTimeoutMs = 3000;

}  // namespace

cmcComm::cmcComm() : writer_(cmcTask::create()) {
    writer_->setCallback(&cmcComm::writerStep, this);
}

cmcComm::~cmcComm() {
    close();
}

bool cmcComm::open(const std::string& path, const std::string& settings) {
    if (open_) return false;
    path_ = path;
    writeFailed_ = false;
    settings_ = parseLineSettings(settings);
    // Each open gets a fresh device, reset again on failure, so `device_` is null whenever the
    // port is not open.
    device_ = portDeviceFactory()();
    error_ = device_->open(path, settings_);
    errorText_ = device_->lastErrorText();
    if (error_ != PortError::None) {
        device_.reset();
        return false;
    }
    device_->purge();
    open_ = true;
    return true;
}

void cmcComm::close() {
    writer_->setInterval(-1);
    if (device_) device_->close();
    device_.reset();
    open_ = false;
    transmit_.clear();
    writeFailed_ = false;
    stalled_ = false;
}

void cmcComm::write(const std::uint8_t* bytes, std::int32_t n) {
    if (!open_ || n <= 0) return;
    // The writer is stopped, fed, then set to tick at 1 ms, and one step runs at once so small
    // writes leave without waiting for a tick.
    writer_->setInterval(-1);
    transmit_.append(bytes, n);
    writer_->setInterval(1);
    writerStep();
}

std::int32_t cmcComm::read(std::uint8_t* buffer, std::int32_t max) {
    if (!open_) return 0;
    const int waiting = device_->inputWaiting();
    // A negative count means the device went away; the port is marked lost and the read yields 0.
    if (waiting < 0) {
        deviceLost();
        return 0;
    }
    const int n = device_->read(buffer, std::min<std::int32_t>(max, waiting));
    if (n < 0) {
        deviceLost();
        return 0;
    }
    return n;
}

std::int32_t cmcComm::inputWaiting() {
    if (!open_) return 0;
    return std::max(device_->inputWaiting(), 0);
}

std::int32_t cmcComm::outputWaiting() {
    if (!open_) return 0;
    return std::max(device_->outputWaiting(), 0);
}

std::int32_t cmcComm::outputPending() {
    return outputWaiting() + transmit_.length();
}

void cmcComm::deviceLost() {
    writeFailed_ = true;
    error_ = PortError::Lost;
    errorText_ = device_ ? device_->lastErrorText() : std::string();
    transmit_.clear();
    writer_->setInterval(-1);
}

void cmcComm::writerStep(void* self, cmcTask*) {
    static_cast<cmcComm*>(self)->writerStep();
}

void cmcComm::writerStep() {
    if (!open_ || transmit_.empty()) {
        writer_->setInterval(-1);
        return;
    }
    const int queued = device_->outputWaiting();
    if (queued < 0) return deviceLost();
    // Bytes are handed over only when the system's queue is empty, so it never holds more than one
    // chunk.
    if (queued == 0) {
        const std::int32_t n = std::min(transmit_.length(), std::int32_t(kOutputChunk));
        const int done = device_->write(transmit_.data(), n);
        if (done < 0) return deviceLost();
        for (int i = 0; i < done; ++i)
            transmit_.popFront();
        if (done > 0) stalled_ = false;
    }
    if (transmit_.empty()) {
        writer_->setInterval(-1);
        return;
    }
    // Bytes the system does not take: a line that never drains is a failed
    // write, as a synchronous write with its time-out would report.
    const std::uint32_t now = TimerHost::current().tickCount();
    // `stalled_` is cleared whenever the system takes bytes, so the clock starts on the first pass
    // that leaves bytes queued.
    if (!stalled_) {
        stalled_ = true;
        stalledSince_ = now;
    } else {
        // At 9600 baud, `perByte` is 100000 / 9600 = 10 in integer division, so the limit is 3000
        // + 10 × 1024 = 13240 ticks. The `max` guards a zero baud.
        const std::uint32_t perByte = 100000u / std::uint32_t(std::max(settings_.baud, 1));
        if (now - stalledSince_ > kWriteTimeoutMs + perByte * kOutputChunk) {
            writeFailed_ = true;
            writer_->setInterval(-1);
            return;
        }
    }
    writer_->setInterval(kWriterInterval);
}

}  // namespace qx
