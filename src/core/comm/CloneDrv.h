#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "comm/Buff.h"
#include "comm/Comm.h"
#include "comm/Task.h"
#include "comm/Tick.h"
#include "image/CloneRange.h"
#include "image/Eeprom.h"

namespace qx {

// Error codes of a clone operation; 0 is success.
enum CloneError : int {
    kCloneOk = 0,
    kCloneErrPort = 2,         // the port could not be opened or configured
    kCloneErrTimeout = 5,      // no answer in time
    kCloneErrFrame = 6,        // malformed, unexpected or corrupt frame; refusal
    kCloneErrCount = 7,        // end frame count differs
    kCloneErrIncomplete = 8,   // addresses missing, or no read handler
    kCloneErrAddress = 9,      // address outside the image or the requested ranges
    kCloneErrNotWritten = 10,  // the radio did not confirm the write
    kCloneErrModel = 11,       // another model answered, or a malformed identity
    kCloneErrRevision = 14,    // the radio's data are newer than supported
    kCloneErrCheck = 15,       // the received image fails the model check
    kCloneErrLocked = 16,      // the received image is locked out as newer data
    kCloneErrLine = 17,        // the port failed while in use
    kCloneErrCancelled = 18,   // the user stopped it, at a safe point
};

enum CloneOperation : int { kOpIdentity = 1, kOpRead = 2, kOpWrite = 3 };

// The outcome of one operation, handed to its completion.
struct CloneResult {
    int operation = 0;
    int error = kCloneErrPort;
    std::uint16_t firstValue = 0;
    std::uint16_t secondValue = 0;
    std::vector<std::uint8_t> identity;  // bytes after the identity values
    cmcEeprom image;                     // received data, or the data sent
    std::vector<std::uint8_t> bitmap;    // bit k set when address k was received
    // Which port and why it failed, for the messages of codes 2 and 17.
    std::string port;
    PortError portError = PortError::None;
    std::string portErrorText;
};

// Runs one clone operation at a time over a serial port as a timed state
// machine on a 10 ms task, without ever blocking.
class cmcCloneDrv {
public:
    using Completion = std::function<void(CloneResult& result)>;

    enum State : int {
        kIdle = 0,
        kStart = 2,
        kScript = 3,
        kOpenFinal = 4,
        kSendIdentity = 5,
        kReceiveIdentity = 6,
        kSendRead = 7,
        kReceiveData = 8,
        kSendWrite = 9,
        kWaitReady = 10,
        kSendData = 11,
        kWaitReadyPoint = 12,
        kSendEnd = 13,
        kReceiveResult = 14,
        kDrain = 15,
        kFinish = 16,
    };

    cmcCloneDrv();
    ~cmcCloneDrv();
    cmcCloneDrv(const cmcCloneDrv&) = delete;
    cmcCloneDrv& operator=(const cmcCloneDrv&) = delete;

    void setIdentityValues(std::uint16_t modelCode, std::uint16_t second);
    void setImageSize(std::int32_t n) { imageSize_ = n; }
    void setPort(const std::string& path, const std::string& finalSettings);
    void setCommandPreamble(int n) { commandPreamble_ = n; }
    void setDataPreambles(int n) { dataPreambleFirst_ = dataPreambleLater_ = n; }
    void setSpeedScript(const std::string& text) { script_ = text; }
    // No operation of this radio family checks an echo of the bytes sent, so
    // the driver offers no echo check.
    void setOptions(bool countInEndFrame, bool waitForReady);
    // Values of 0 or below keep the previous ones.
    void setReadyPeriod(int block, int offset);
    void setGeneralTimeout(int ms);
    void setReadyTimeout(int ms);

    bool busy() const { return state_ != kIdle; }
    // Stops the running operation at its next safe point, with code 18: a
    // read or identity read once no frame is half sent (nothing of the radio
    // changes), a write before its next data frame goes out (the radio keeps
    // the `dataCount()` bytes it took, and its old memory beyond them). A
    // write whose data are all out runs on to the radio's result.
    void cancel() {
        if (busy()) cancelRequested_ = true;
    }
    // Each is refused (false) while busy.
    bool startIdentityRead(Completion completion);
    bool startCloneRead(const CloneRangeList& ranges, Completion completion);
    bool startCloneWrite(const cmcEeprom& image, const CloneRangeList& ranges,
                         Completion completion);

    int state() const { return state_; }
    std::int32_t dataCount() const { return dataCount_; }
    std::int32_t frameCount() const { return frameCount_; }
    std::int64_t byteCount() const { return byteCount_; }
    cmcComm& port() { return port_; }

    // Time-outs in ms.
    static constexpr int kDefaultGeneral = 1000, kDefaultScript = 1000, kDefaultEndReply = 2000,
                         kDefaultIdentityReply = 1000, kDefaultReady = 1000;
    static constexpr int kFlushMs = 100;

private:
    static void tick(void* self, cmcTask* task);
    void tick();
    void step();
    bool start(int operation, Completion completion);

    void stateScript();
    void stateOpenFinal();
    void sendCommand(std::uint8_t command);
    void stateReceiveIdentity();
    void stateReceiveData();
    void stateWaitReady(int onReady);
    void stateSendData();
    void stateSendEnd();
    void stateReceiveResult();
    void stateDrain();

    // A port just (re)opened waits 100 ms, then drops what came meanwhile.
    // True while that is going on.
    bool flushing();
    bool reopen(const std::string& settings);
    void fail(int code, int next = kDrain);
    void readChunk();
    bool assembleFrameA(std::vector<std::uint8_t>& frame);
    // A whole frame, or stay in the state without progress.
    bool awaitFrameA(std::vector<std::uint8_t>& frame);
    void checkDataFrame();
    void sendBytes(const std::vector<std::uint8_t>& bytes);
    void complete();

    // Settings.
    std::uint16_t modelCode_ = 0;
    std::uint16_t secondValue_ = 0;
    std::int32_t imageSize_ = 1;
    std::string portPath_;
    std::string finalSettings_ = "9600,n,8,1";
    int commandPreamble_ = 0;
    int dataPreambleLater_ = 0, dataPreambleFirst_ = 0;
    bool countInEndFrame_ = true;
    bool waitForReady_ = true;
    int readyBlock_ = 0, readyOffset_ = 0;
    int generalTimeout_ = kDefaultGeneral, scriptTimeout_ = kDefaultScript,
        endReplyTimeout_ = kDefaultEndReply, identityReplyTimeout_ = kDefaultIdentityReply,
        readyTimeout_ = kDefaultReady;
    std::string script_;

    // The running operation.
    cmcComm port_;
    cmcBuff receive_;
    cmcBuff frame_;
    std::int32_t frameCount_ = 0;
    std::int64_t byteCount_ = 0;
    std::int32_t dataCount_ = 0;
    CloneRangeList ranges_;
    bool hasRanges_ = false;
    size_t rangeIndex_ = 0;
    std::int32_t address_ = 0;
    bool firstDataFrame_ = true;
    std::unique_ptr<CloneResult> result_;
    Completion completion_;
    int state_ = kIdle;
    int next_ = kIdle;
    bool progress_ = false;
    cmcTick deadline_;
    cmcTick flush_;
    bool flushPending_ = false;
    bool cancelRequested_ = false;
    TaskPtr task_;
};

// The speed script of the radio family: brings radio and port to the agreed
// speed, at 38400 baud (high) or 9600 baud.
std::string cloneSpeedScript(std::uint16_t modelCode, bool highSpeed, bool write);

}  // namespace qx
