#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "image/Eeprom.h"
#include "sim/Fault.h"
#include "sim/PseudoTerminal.h"
#include "sim/RadioIdentity.h"
#include "sim/RadioProtocol.h"

namespace qx::sim {

// A radio on a pseudo-terminal: a program opens devicePath() as its serial
// port and clones with it as with a radio on a cable. The protocol runs in a
// thread of its own; every accessor here may be called from any thread while
// it runs, and faults, identity and memory may be changed between operations.
class VirtualRadio {
public:
    // A radio whose memory is all zero.
    VirtualRadio();
    explicit VirtualRadio(const cmcEeprom& memory);
    ~VirtualRadio();
    VirtualRadio(const VirtualRadio&) = delete;
    VirtualRadio& operator=(const VirtualRadio&) = delete;

    // Opens a new pseudo-terminal and serves it. False, with the reason in
    // `error`, when the system gives none. Starting a running radio does nothing.
    bool start(std::string* error = nullptr);
    // Ends the thread and closes the pseudo-terminal; returns once both are done.
    void stop();
    bool running() const;
    // The device to open as the serial port; empty while not running.
    std::string devicePath() const;

    // Bytes in both directions take as long as a line of `baud` (10 bits a
    // byte) would take; 0 turns pacing off. The speed frames of the program
    // do not change it.
    void setPace(int baud) { pace_ = baud > 0 ? baud : 0; }
    int pace() const { return pace_; }

    void setFault(Fault fault, std::int32_t address = kFaultHalfWay);
    void setIdentity(const RadioIdentity& identity);
    RadioIdentity identity() const;
    void setMemory(const cmcEeprom& memory);
    // A copy: what a clone write left there, for instance.
    cmcEeprom memory() const;
    RadioActivity activity() const;
    std::vector<std::string> takeNotes();

    // Anything else of the protocol, under the radio's lock.
    template <typename F>
    auto withProtocol(F&& f) {
        std::lock_guard<std::mutex> lock(mutex_);
        return f(protocol_);
    }

private:
    void serve();

    mutable std::mutex mutex_;  // guards protocol_
    RadioProtocol protocol_;
    std::atomic<int> pace_{0};

    PseudoTerminal pty_;
    std::string path_;  // for readers on other threads; set while stopped
    std::thread thread_;
    int wake_[2] = {-1, -1};
};

// The serial number of an identity as the clone information window shows it.
std::string serialShown(const RadioIdentity& id);

// Radios serving one memory side by side, one for each serial number (its
// stored form, successiveSerialNumbers'), each on its own pseudo-terminal and
// thread, set up by `setUp` (if any) before it starts. Stops at the first that
// cannot start, with `error` saying why; the ones started are returned.
std::vector<std::unique_ptr<VirtualRadio>> startRadios(
    const cmcEeprom& memory, const std::vector<std::string>& serials, std::string& error,
    const std::function<void(VirtualRadio&)>& setUp = {});

}  // namespace qx::sim
