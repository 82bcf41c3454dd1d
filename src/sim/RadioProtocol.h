#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "image/Eeprom.h"
#include "sim/Fault.h"
#include "sim/RadioIdentity.h"

namespace qx::sim {

// What the radio has been asked to do, for tests and for the console.
struct RadioActivity {
    int speedFrames = 0;    // E8 frames heard
    int identityReads = 0;  // E1 replies sent
    int readsStarted = 0;
    int readsFinished = 0;  // end frame handed to the line
    int dataFrames = 0;     // data frames handed to the line, every read's
    int writesStarted = 0;
    int writesKept = 0;  // confirmed with E6 00 and kept in memory
    int refusals = 0;    // 0xFA sent, or a write answered as not written
    // Every frame heard except data frames, from the address bytes to the
    // byte before 0xFD; the latest 64.
    std::vector<std::vector<std::uint8_t>> commands;
};

// The radio's side of the clone protocol as a pure state machine: bytes from
// the program go in through receive(), the radio's bytes come out through
// transmit(). No time and no I/O, so every exchange can be tested byte by byte.
//
// A clone read is produced lazily as the line takes it, so a new command can
// cut it short: any E8, E0, E2 or E3 frame ends what the radio was doing and
// drops what it had not handed out yet.
class RadioProtocol {
public:
    // A radio whose memory is all zero.
    RadioProtocol();
    explicit RadioProtocol(const cmcEeprom& memory);

    // Copied into an image of the full size. Also fixes the radio's kind
    // (hand-held or mobile) from the data, unless the identity says it.
    void setMemory(const cmcEeprom& memory);
    const cmcEeprom& memory() const { return memory_; }

    void setIdentity(const RadioIdentity& identity) { identity_ = identity; }
    const RadioIdentity& identity() const { return identity_; }

    // A fault strikes once per operation, at the first frame (read) or ready
    // point (write; 0 is the one after E3) at or above `address`.
    void setFault(Fault fault, std::int32_t address = kFaultHalfWay);
    Fault fault() const { return fault_; }
    std::int32_t faultAddress() const;

    // A new line: whatever was going on, and any half-heard frame, is forgotten.
    void reset();

    void receive(std::span<const std::uint8_t> bytes);
    // Moves up to `max` of the bytes the radio sends next to the end of `out`
    // and returns how many. A ready byte counts as seen by the program once it
    // has been handed out here.
    std::size_t transmit(std::vector<std::uint8_t>& out, std::size_t max);
    std::vector<std::uint8_t> transmitAll();
    bool hasOutput() const;

    // The identity bytes of the next E1 reply, faults included.
    std::vector<std::uint8_t> identityBytes() const;
    std::uint16_t usedEnd() const;
    // The last address a clone read sends: the used end with its low four bits
    // set, never beyond the EEPROM area.
    std::int32_t readEnd() const;

    const RadioActivity& activity() const { return activity_; }
    // One line per finished step or complaint, oldest first; emptied.
    std::vector<std::string> takeNotes();

private:
    enum class Mode { Idle, Reading, Writing, Quiet };

    void handleFrame();
    void abortOperation();
    bool addressedToUs(std::span<const std::uint8_t> body, const char* what);
    void sendFrame(std::uint8_t command, std::span<const std::uint8_t> body);
    std::vector<std::uint8_t> frameBytes(std::uint8_t command,
                                         std::span<const std::uint8_t> body) const;
    void sendIdentity();

    void startRead();
    void readStep();
    std::vector<std::uint8_t> dataFrame(std::int32_t address, std::int32_t n,
                                        int checksumError = 0) const;
    void sendData(std::int32_t address, std::int32_t n, int checksumError = 0);
    void sendReadEnd();

    void startWrite();
    void writeRecord(std::span<const std::uint8_t> body);
    void readyPoint(std::int32_t address);
    void endWrite(std::span<const std::uint8_t> body);
    void refuse(const std::string& why);
    void answerWrite(std::uint8_t result);

    bool strikes(std::int32_t address) const;
    void note(std::string text);

    cmcEeprom memory_;
    bool memoryHandHeld_ = true;
    RadioIdentity identity_;
    Fault fault_ = Fault::None;
    std::int32_t faultAddress_ = kFaultHalfWay;
    bool struck_ = false;

    std::vector<std::uint8_t> frame_;  // since the last 0xFE
    bool inFrame_ = false;
    std::deque<std::uint8_t> out_;
    Mode mode_ = Mode::Idle;

    // clone read
    std::int32_t readAddress_ = 0;
    std::int32_t readLast_ = 0;
    int framesSent_ = 0;
    bool lowerCase_ = false;

    // clone write
    std::vector<std::uint8_t> staging_;
    int framesReceived_ = 0;
    std::int32_t writeLow_ = 0, writeHigh_ = -1;
    bool clearToSend_ = false;  // the program may send data
    bool readyQueued_ = false;  // a ready byte waits in out_

    RadioActivity activity_;
    std::vector<std::string> notes_;
};

}  // namespace qx::sim
