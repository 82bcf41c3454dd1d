#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "comm/Buff.h"
#include "comm/PortDevice.h"
#include "comm/Task.h"

namespace qx {

// One serial port: opened with a settings text, written in the background
// from its own transmit buffer, read without waiting. Nothing here blocks.
class cmcComm {
public:
    static constexpr int kOutputChunk = 1024;  // the most handed to the system at once

    cmcComm();
    ~cmcComm();
    cmcComm(const cmcComm&) = delete;
    cmcComm& operator=(const cmcComm&) = delete;

    // Fails at once when already open. On failure error() tells why.
    bool open(const std::string& path, const std::string& settings);
    void close();
    bool isOpen() const { return open_; }

    // Queues the bytes and starts the writer; nothing when closed.
    void write(const std::uint8_t* bytes, std::int32_t n);
    // What has arrived, at most `max` bytes, at once; 0 when closed.
    std::int32_t read(std::uint8_t* buffer, std::int32_t max);
    std::int32_t inputWaiting();
    std::int32_t outputWaiting();
    // Output waiting plus what the writer has not handed over yet.
    std::int32_t outputPending();
    // The system took fewer bytes than asked and gave up, or the device went
    // away (an adapter unplugged) while in use.
    bool writeFailed() const { return writeFailed_; }

    const std::string& path() const { return path_; }
    const LineSettings& settings() const { return settings_; }
    PortError error() const { return error_; }
    // The system's words for the error.
    const std::string& errorText() const { return errorText_; }

private:
    static void writerStep(void* self, cmcTask* task);
    void writerStep();
    void deviceLost();

    std::unique_ptr<PortDevice> device_;
    bool open_ = false;
    std::string path_;
    LineSettings settings_;
    PortError error_ = PortError::None;
    std::string errorText_;
    bool writeFailed_ = false;
    cmcBuff transmit_;
    TaskPtr writer_;
    std::uint32_t stalledSince_ = 0;
    bool stalled_ = false;
};

}  // namespace qx
