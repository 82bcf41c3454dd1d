/*
 * Drives a clone transfer with a radio over a serial port as a state machine stepped by a periodic
 * task. A start call resets the CloneResult and counters and arms the task; each tick runs step,
 * which dispatches on state_, lets the handler choose next_ and report whether it made progress,
 * and restarts or expires the deadline. The script stage reopens the port with each parenthesised
 * setting and sends the hex text between them; the final settings then carry the command frame,
 * followed by frame reception for identity and read, or batched data frames with optional ready
 * waits for write. Every path ends in complete, which closes the port and hands the result to the
 * completion.
 */
#include "comm/CloneDrv.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "comm/HexText.h"
#include "common/HexDigit.h"

namespace qx {
namespace {

constexpr int kTickMs = 10;
constexpr int kReadChunk = 256;
constexpr int kMaxFrameA = 520;
constexpr int kMaxFrameB = 521;
// step compacts receive_ once more than this many bytes have been consumed from its front.
constexpr int kCompactAbove = 4096;
// stateSendData builds at most this many frames in one tick.
constexpr int kBatchFrames = 8;
constexpr std::uint8_t kPreamble = 0xFE, kEnd = 0xFD, kReady = 0xFB, kRefused = 0xFA;
constexpr char kMakerText[] = "Tarn Inc.";
constexpr int kMakerTextLength = 9;

// Only upper-case hex digits count; a lower-case letter gives -1 and so fails the frame it is in.
int upperHexValue(std::uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// True when both nibbles are 0 to 9: 0x42 passes, 0x4A does not.
bool decimalDigits(std::uint8_t b) {
    return (b >> 4) <= 9 && (b & 0xF) <= 9;
}

// Returns hex text: preamble times "FE", then the fixed head and the command as two hex digits.
// Example: preamble 2 and command 0x12 give FEFEFEFEEEEF12.
std::string frameHead(int preamble, std::uint8_t command) {
    std::string s(size_t(preamble) * 2, 'F');
    for (size_t i = 1; i < s.size(); i += 2)
        s[i] = 'E';
    char head[16];
    std::snprintf(head, sizeof head, "FEFEEEEF%02X", command);
    return s + head;
}

}  // namespace

// Joins three parts: the frame at 38400 baud, then at 9600 the frame whose last byte carries the
// write flag, then c when highSpeed is set or a again otherwise. fe20 holds twenty FE byte pairs
// as text; stateScript reads each parenthesised group as port settings.
std::string cloneSpeedScript(std::uint16_t modelCode, bool highSpeed, bool write) {
    const std::string fe20 = "FEFEFEFEFEFEFEFEFEFEFEFEFEFEFEFEFEFEFEFE";
    char a[128], b[128], c[128];
    std::snprintf(a, sizeof a, "(38400,N,8,1)%s EEEF E8 %04X%04X 01 %02X%02X FD", fe20.c_str(),
                  modelCode, 0, 0x32, 0x37);
    std::snprintf(b, sizeof b, "FEFE EEEF E8 %04X%04X 55 %02X%02X FD", modelCode, 0, 0x30,
                  write ? 0x31 : 0x30);
    std::snprintf(c, sizeof c, "(9600,N,8,1)%s EEEF E8 %04X%04X 01 %02X%02X FD", fe20.c_str(),
                  modelCode, 0, 0x30, 0x39);
    return std::string(a) + "(9600,N,8,1)" + b + (highSpeed ? c : a);
}

// The callback is bound here, but the task only ticks once start sets its interval.
cmcCloneDrv::cmcCloneDrv() : task_(cmcTask::create()) {
    task_->setCallback(&cmcCloneDrv::tick, this);
}

cmcCloneDrv::~cmcCloneDrv() = default;

void cmcCloneDrv::setIdentityValues(std::uint16_t modelCode, std::uint16_t second) {
    modelCode_ = modelCode;
    secondValue_ = second;
}

void cmcCloneDrv::setPort(const std::string& path, const std::string& finalSettings) {
    portPath_ = path;
    finalSettings_ = finalSettings;
}

void cmcCloneDrv::setOptions(bool countInEndFrame, bool waitForReady) {
    countInEndFrame_ = countInEndFrame;
    waitForReady_ = waitForReady;
}

// Zero or negative values keep the current setting, as in the two timeout setters below.
void cmcCloneDrv::setReadyPeriod(int block, int offset) {
    if (block > 0) readyBlock_ = block;
    if (offset > 0) readyOffset_ = offset;
}

void cmcCloneDrv::setGeneralTimeout(int ms) {
    if (ms > 0) generalTimeout_ = ms;
}

void cmcCloneDrv::setReadyTimeout(int ms) {
    if (ms > 0) readyTimeout_ = ms;
}

bool cmcCloneDrv::startIdentityRead(Completion completion) {
    if (busy()) return false;
    // Identity reads carry no ranges, so an end frame is not checked against any.
    hasRanges_ = false;
    ranges_.clear();
    return start(kOpIdentity, std::move(completion));
}

bool cmcCloneDrv::startCloneRead(const CloneRangeList& ranges, Completion completion) {
    if (busy()) return false;
    ranges_ = ranges;
    hasRanges_ = true;
    return start(kOpRead, std::move(completion));
}

bool cmcCloneDrv::startCloneWrite(const cmcEeprom& image, const CloneRangeList& ranges,
                                  Completion completion) {
    if (busy()) return false;
    ranges_ = ranges;
    hasRanges_ = true;
    if (!start(kOpWrite, std::move(completion))) return false;
    // Copied after start because start replaces result_; the write cursor begins at the first
    // range's start, or 0 with no ranges.
    result_->image.copyFrom(image);
    rangeIndex_ = 0;
    address_ = ranges_.empty() ? 0 : ranges_[0].start;
    return true;
}

// The error starts as kCloneErrPort, so a run that reaches no outcome reports a port failure.
// Counters, frame buffers and flags are reset so nothing from an earlier run leaks into this one.
bool cmcCloneDrv::start(int operation, Completion completion) {
    result_ = std::make_unique<CloneResult>();
    result_->operation = operation;
    result_->error = kCloneErrPort;
    result_->firstValue = modelCode_;
    result_->secondValue = secondValue_;
    result_->image.resize(imageSize_);
    result_->port = portPath_;
    completion_ = std::move(completion);
    frameCount_ = 0;
    byteCount_ = 0;
    dataCount_ = 0;
    firstDataFrame_ = true;
    flushPending_ = false;
    cancelRequested_ = false;
    receive_.clear();
    frame_.clear();
    state_ = kStart;
    deadline_.start(generalTimeout_);
    task_->setInterval(kTickMs);
    return true;
}

void cmcCloneDrv::tick(void* self, cmcTask*) {
    static_cast<cmcCloneDrv*>(self)->tick();
}

void cmcCloneDrv::tick() {
    // Between steps no frame is being built; once the line has sent what it
    // holds, stopping leaves the radio with whole frames only.
    if (cancelRequested_ && state_ != kIdle && state_ != kFinish && state_ < kSendEnd &&
        port_.outputPending() == 0) {
        result_->error = kCloneErrCancelled;
        state_ = kFinish;
    }
    if (state_ != kIdle && state_ != kFinish) {
        const int before = state_;
        step();
        // The radio is ready again: the next frames go out now rather than a
        // tick later, which would idle the line for up to 10 ms at every
        // ready point of a write.
        if ((before == kWaitReady || before == kWaitReadyPoint) && state_ == kSendData) step();
    }
    // A failed write ends the operation with a line error whatever state it was in.
    if (state_ != kIdle && state_ != kFinish && port_.writeFailed()) {
        result_->error = kCloneErrLine;
        state_ = kFinish;
    }
    if (state_ == kFinish) complete();
    // complete leaves the state kIdle, so the task stops in the same tick that finished the
    // operation.
    if (state_ == kIdle) task_->setInterval(-1);
}

void cmcCloneDrv::complete() {
    // Keeps an error recorded earlier, for instance by reopen, over the port's current one.
    if (result_ && result_->portError == PortError::None && port_.error() != PortError::None) {
        result_->portError = port_.error();
        result_->portErrorText = port_.errorText();
    }
    port_.close();
    state_ = kIdle;
    // Result and completion are moved out and the members cleared before the callback runs, so the
    // driver is already idle and reset when the completion sees the result.
    std::unique_ptr<CloneResult> result = std::move(result_);
    Completion completion = std::move(completion_);
    completion_ = nullptr;
    receive_.clear();
    frame_.clear();
    if (completion && result) completion(*result);
}

void cmcCloneDrv::step() {
    // A handler that sets nothing advances to the next state in order; waiting handlers set next_
    // = state_ and progress_ = false.
    next_ = state_ + 1;
    progress_ = true;
    // Sampled before the handler runs, so a handler that makes progress in this tick still
    // restarts the deadline instead of timing out.
    const bool expired = deadline_.remaining() == 0;

    switch (state_) {
        case kStart:
            break;
        case kScript:
            stateScript();
            break;
        case kOpenFinal:
            stateOpenFinal();
            break;
        case kSendIdentity:
            sendCommand(0xE0);
            break;
        case kReceiveIdentity:
            stateReceiveIdentity();
            break;
        case kSendRead:
            sendCommand(0xE2);
            break;
        case kReceiveData:
            stateReceiveData();
            break;
        case kSendWrite:
            sendCommand(0xE3);
            if (!waitForReady_) next_ = kSendData;
            break;
        case kWaitReady:
            stateWaitReady(kSendData);
            break;
        case kSendData:
            stateSendData();
            break;
        case kWaitReadyPoint:
            stateWaitReady(kSendData);
            break;
        case kSendEnd:
            stateSendEnd();
            break;
        case kReceiveResult:
            stateReceiveResult();
            break;
        case kDrain:
            stateDrain();
            break;
        default:
            next_ = kFinish;
            break;
    }

    if (next_ != state_) progress_ = true;
    // The deadline is restarted for the state being entered, with the longer per-state timeouts
    // for the script, the identity reply, the first ready byte and the write result.
    if (progress_) {
        int ms = generalTimeout_;
        if (next_ == kScript && !script_.empty()) ms = scriptTimeout_;
        if (next_ == kReceiveIdentity) ms = identityReplyTimeout_;
        if (next_ == kWaitReady) ms = readyTimeout_;
        if (next_ == kReceiveResult) ms = endReplyTimeout_;
        deadline_.start(ms);
    } else if (expired) {
        result_->error = kCloneErrTimeout;
        // A port that never drains must still end the operation.
        next_ = state_ == kDrain ? kFinish : kDrain;
        deadline_.start(generalTimeout_);
    }
    if (receive_.consumed() > kCompactAbove) receive_.compact();
    state_ = next_;
}

void cmcCloneDrv::fail(int code, int next) {
    result_->error = code;
    next_ = next;
}

// Reopening arms a kFlushMs timer; until it runs out, flushing keeps the caller waiting.
bool cmcCloneDrv::reopen(const std::string& settings) {
    port_.close();
    if (!port_.open(portPath_, settings)) {
        result_->portError = port_.error();
        result_->portErrorText = port_.errorText();
        return false;
    }
    flush_.start(kFlushMs);
    flushPending_ = true;
    return true;
}

// True while the flush timer runs; once it has run out, reads and discards waiting input, at most
// 65535 bytes, so bytes that arrived around the reopen are not parsed as a reply.
bool cmcCloneDrv::flushing() {
    if (!flushPending_) return false;
    if (flush_.remaining() > 0) return true;
    flushPending_ = false;
    std::uint8_t b;
    for (int i = 0; i < 65535 && port_.inputWaiting() > 0; ++i)
        port_.read(&b, 1);
    return false;
}

// Consumes the script one piece per tick: a piece starting with '(' up to ')' is port settings,
// anything else up to the next '(' is hex text sent as bytes. Example: "(9600,N,8,1)FEFE" reopens
// at 9600 on one tick, waits out the flush, then sends two bytes. The state is kept until the
// script is empty, output has drained and no flush is pending.
void cmcCloneDrv::stateScript() {
    if (flushing()) {
        next_ = kScript;
        return;
    }
    if (!script_.empty()) {
        size_t length;
        if (script_[0] == '(') {
            const size_t close = script_.find(')');
            // An unclosed '(' takes the rest of the script as settings.
            length = close == std::string::npos ? script_.size() : close + 1;
            std::string settings =
                script_.substr(1, close == std::string::npos ? std::string::npos : close - 1);
            script_.erase(0, length);
            if (!reopen(settings)) {
                // The rest of the script is dropped, since it was meant for the port that failed
                // to open.
                script_.clear();
                fail(kCloneErrPort);
                return;
            }
        } else {
            const size_t open = script_.find('(');
            length = open == std::string::npos ? script_.size() : open;
            sendBytes(hexTextToBytes(std::string_view(script_).substr(0, length)));
            script_.erase(0, length);
        }
    }
    if (!script_.empty() || port_.outputPending() > 0 || flushPending_) next_ = kScript;
}

void cmcCloneDrv::stateOpenFinal() {
    // The first call reopens with the final settings; later calls only wait out the flush before
    // picking the command state for the operation.
    if (!flushPending_) {
        if (!reopen(finalSettings_)) return fail(kCloneErrPort);
    }
    if (flushing()) {
        next_ = kOpenFinal;
        return;
    }
    const int op = result_->operation;
    next_ = op == kOpIdentity ? kSendIdentity : op == kOpRead ? kSendRead : kSendWrite;
}

void cmcCloneDrv::sendBytes(const std::vector<std::uint8_t>& bytes) {
    port_.write(bytes.data(), std::int32_t(bytes.size()));
    byteCount_ += std::int64_t(bytes.size());
}

void cmcCloneDrv::sendCommand(std::uint8_t command) {
    char body[16];
    // Model code and second value follow as four hex digits each: 0x1234 and 0 give 12340000FD.
    // frame_ is cleared so reception starts on an empty frame.
    std::snprintf(body, sizeof body, "%04X%04XFD", modelCode_, secondValue_);
    sendBytes(hexTextToBytes(frameHead(commandPreamble_, command) + body));
    frame_.clear();
}

void cmcCloneDrv::readChunk() {
    std::uint8_t chunk[kReadChunk];
    // Up to 256 bytes per call; byteCount_ counts bytes in both directions.
    const std::int32_t n = port_.read(chunk, kReadChunk);
    if (n > 0) {
        receive_.append(chunk, n);
        byteCount_ += n;
    }
}

// Bytes before a preamble are skipped, and each preamble restarts the frame. Scanning goes on
// after an end byte, so a later whole frame in the same chunk replaces an earlier one. An overlong
// frame yields the single byte 0x00, which neither reply check accepts.
bool cmcCloneDrv::assembleFrameA(std::vector<std::uint8_t>& frame) {
    readChunk();
    bool complete = false;
    while (!receive_.empty()) {
        const std::uint8_t b = std::uint8_t(receive_.popFront());
        if (frame_.length() > kMaxFrameA) {
            frame_.clear();
            frame.assign(1, 0x00);
            return true;
        }
        if (b == kPreamble) {
            frame_.clear();
            frame_.append(b);
        } else if (frame_.empty()) {
            continue;
        } else if (b == kEnd) {
            frame.assign(frame_.data(), frame_.data() + frame_.length());
            frame_.clear();
            complete = true;
        } else {
            frame_.append(b);
        }
    }
    return complete;
}

bool cmcCloneDrv::awaitFrameA(std::vector<std::uint8_t>& frame) {
    if (!assembleFrameA(frame)) {
        // No whole frame: stay and report no progress, so the deadline keeps running.
        next_ = state_;
        progress_ = false;
        return false;
    }
    next_ = kDrain;
    return true;
}

void cmcCloneDrv::stateReceiveIdentity() {
    std::vector<std::uint8_t> f;
    if (!awaitFrameA(f)) return;
    // Bytes 4 to 7 must each be two decimal digits: 0x12 0x34 0x00 0x01 give firstValue 0x1234 and
    // secondValue 0x0001, and the bytes after index 7 become the identity.
    const bool ok = f.size() > 7 && f[0] == 0xFE && f[1] == 0xEF && f[2] == 0xEE && f[3] == 0xE1 &&
                    decimalDigits(f[4]) && decimalDigits(f[5]) && decimalDigits(f[6]) &&
                    decimalDigits(f[7]);
    if (!ok) return fail(kCloneErrFrame);
    result_->firstValue = std::uint16_t(f[4] << 8 | f[5]);
    result_->secondValue = std::uint16_t(f[6] << 8 | f[7]);
    result_->identity.assign(f.begin() + 8, f.end());
    result_->error = kCloneOk;
}

void cmcCloneDrv::stateReceiveData() {
    next_ = kReceiveData;
    progress_ = false;
    readChunk();
    // Stops as soon as next_ changes, by a failure or by the end frame, leaving any later bytes in
    // receive_.
    while (!receive_.empty() && next_ == kReceiveData) {
        const std::uint8_t b = std::uint8_t(receive_.popFront());
        if (b == kPreamble) {
            frame_.clear();
            frame_.append(b);
        } else if (frame_.empty()) {
            continue;
        } else if (b == kEnd) {
            checkDataFrame();
        } else {
            frame_.append(b);
            if (frame_.length() > kMaxFrameB) fail(kCloneErrFrame);
        }
    }
}

// frame_ holds the frame without its end byte; its body after the four head bytes is checked by
// its fourth byte.
void cmcCloneDrv::checkDataFrame() {
    const std::uint8_t* f = frame_.data();
    const std::int32_t length = frame_.length();
    if (length < 12 || length > 522 || f[0] != 0xFE || f[1] != 0xEF || f[2] != 0xEE)
        return fail(kCloneErrFrame);
    const std::uint8_t* body = f + 4;
    const std::int32_t chars = length - 4;

    if (f[3] == 0xE4) {
        // Character counts of 2 or 3 modulo 4 are rejected; a single trailing character must be a
        // hex digit but is otherwise ignored.
        if (chars % 4 > 1) return fail(kCloneErrFrame);
        std::vector<std::uint8_t> record;
        for (std::int32_t i = 0; i + 1 < chars; i += 2) {
            const int hi = upperHexValue(body[i]), lo = upperHexValue(body[i + 1]);
            if (hi < 0 || lo < 0) return fail(kCloneErrFrame);
            record.push_back(std::uint8_t(hi << 4 | lo));
        }
        if (chars % 2 != 0 && upperHexValue(body[chars - 1]) < 0) return fail(kCloneErrFrame);
        if (record.size() < 4) return fail(kCloneErrFrame);
        // The decoded record is address high, address low, count n, n data bytes and a checksum,
        // so it must be n + 4 bytes long.
        const std::int32_t n = record[2];
        if (std::int32_t(record.size()) != n + 4) return fail(kCloneErrFrame);
        unsigned sum = 0;
        for (std::uint8_t v : record)
            sum += v;
        // All record bytes must sum to 0 modulo 256: address 0x0010, n 2 and data 01 02 sum to
        // 0x15, so the checksum is 0xEB.
        if (sum % 256 != 0) return fail(kCloneErrFrame);
        const std::int32_t address = record[0] << 8 | record[1];
        if (address + n > result_->image.size()) return fail(kCloneErrAddress);
        result_->image.writeBlock(address, record.data() + 3, n);
        std::vector<std::uint8_t>& bits = result_->bitmap;
        // The bitmap grows to cover the frame; bit a % 8 of byte a / 8 is set for each address
        // received.
        if (bits.size() < size_t(address + n + 7) / 8) bits.resize(size_t(address + n + 7) / 8, 0);
        for (std::int32_t a = address; a < address + n; ++a)
            bits[size_t(a) / 8] |= 1u << (a % 8);
        dataCount_ += n;
        ++frameCount_;
        frame_.clear();
        progress_ = true;  // restarts the deadline
        return;
    }
    if (f[3] == 0xE5) {
        // The body must be the maker text plus two hex digits of the frame count; a wrong length
        // or text is a frame error, wrong digits a count error.
        const bool maker =
            chars >= kMakerTextLength && std::memcmp(body, kMakerText, kMakerTextLength) == 0;
        char count[3] = {hexDigitChar(frameCount_ >> 4), hexDigitChar(frameCount_), 0};
        const bool countOk = chars == kMakerTextLength + 2 &&
                             body[kMakerTextLength] == std::uint8_t(count[0]) &&
                             body[kMakerTextLength + 1] == std::uint8_t(count[1]);
        if (!maker || chars != kMakerTextLength + 2) return fail(kCloneErrFrame);
        if (!countOk) return fail(kCloneErrCount);
        frame_.clear();
        next_ = kDrain;
        if (!hasRanges_) {
            result_->error = kCloneOk;
            return;
        }
        // Every address of the ranges, and nothing else.
        const size_t length = size_t(imageSize_ + 7) / 8;
        std::vector<std::uint8_t> expected(length, 0);
        for (const CloneRange& r : ranges_) {
            if (r.end < r.start) break;
            for (std::int32_t a = std::max(r.start, 0); a <= r.end && a < imageSize_; ++a)
                expected[size_t(a) / 8] |= 1u << (a % 8);
        }
        const std::vector<std::uint8_t>& got = result_->bitmap;
        if (got.size() > length) return fail(kCloneErrAddress);
        bool missing = false;
        for (size_t i = 0; i < length; ++i) {
            const std::uint8_t g = i < got.size() ? got[i] : 0;
            // Any received bit not expected is an address error; any expected bit not received
            // makes the read incomplete.
            if (g & ~expected[i]) return fail(kCloneErrAddress);
            if (expected[i] & ~g) missing = true;
        }
        result_->error = missing ? kCloneErrIncomplete : kCloneOk;
        return;
    }
    fail(kCloneErrFrame);
}

// Looks at one byte per tick: ready moves on, refused fails with a frame error, and anything else,
// or -1 for no byte, is dropped while waiting goes on under the deadline.
void cmcCloneDrv::stateWaitReady(int onReady) {
    readChunk();
    const int b = receive_.popFront();
    if (b == kReady) {
        next_ = onReady;
        return;
    }
    next_ = state_;
    progress_ = false;
    if (b == kRefused) fail(kCloneErrFrame);
}

// Appends up to eight frames per tick to frame_, which holds frames not yet written. They are
// written while the port's pending output is at most four times the held bytes, and held back
// otherwise.
void cmcCloneDrv::stateSendData() {
    next_ = kSendData;
    progress_ = false;
    const cmcEeprom& image = result_->image;
    for (int iteration = 0; iteration < kBatchFrames; ++iteration) {
        // The list ends at its last range or at a range whose end is before its start.
        const bool terminator =
            rangeIndex_ >= ranges_.size() || ranges_[rangeIndex_].end < ranges_[rangeIndex_].start;
        if (terminator) {
            // Frames held back while the port was busy still have to go.
            if (!frame_.empty() && port_.outputPending() <= 4 * frame_.length()) {
                byteCount_ += frame_.length();
                port_.write(frame_.data(), frame_.length());
                frame_.clear();
                progress_ = true;
            }
            if (port_.outputPending() == 0 && frame_.empty()) next_ = kSendEnd;
            return;
        }
        const CloneRange& range = ranges_[rangeIndex_];
        if (address_ > range.end) {
            ++rangeIndex_;
            if (rangeIndex_ < ranges_.size()) address_ = ranges_[rangeIndex_].start;
            continue;
        }
        // Frames stop at 16-byte boundaries: address 0x1C with range end 0x40 gives n = 4, then
        // 16-byte frames from 0x20 on.
        std::int32_t n = 16 - address_ % 16;
        n = std::min(n, range.end - address_ + 1);
        const int preamble = firstDataFrame_ ? dataPreambleFirst_ : dataPreambleLater_;
        firstDataFrame_ = false;
        std::string text = frameHead(preamble, 0xE4);
        char head[8];
        std::snprintf(head, sizeof head, "%04X%02X", unsigned(address_) & 0xFFFF, unsigned(n));
        unsigned sum = unsigned(address_ & 0xFF) + unsigned((address_ >> 8) & 0xFF) + unsigned(n);
        std::string record = head;
        for (std::int32_t i = 0; i < n; ++i) {
            // Addresses outside the image are sent as 0.
            const std::uint8_t v = image.contains(address_ + i) ? image.GetByte(address_ + i) : 0;
            sum += v;
            record += hexDigitChar(v >> 4);
            record += hexDigitChar(v);
        }
        // The two's complement of the sum makes the whole record sum to 0 modulo 256, the rule
        // checkDataFrame enforces on reads.
        const std::uint8_t check = std::uint8_t(-int(sum & 0xFF));
        record += hexDigitChar(check >> 4);
        record += hexDigitChar(check);
        // The record travels as ASCII text, the frame bytes around it as bytes.
        std::vector<std::uint8_t> bytes = hexTextToBytes(text);
        bytes.insert(bytes.end(), record.begin(), record.end());
        bytes.push_back(kEnd);
        frame_.append(bytes.data(), std::int32_t(bytes.size()));
        ++frameCount_;
        address_ += n;
        dataCount_ += n;
        progress_ = true;

        const bool keep = frame_.empty() || port_.outputPending() > 4 * frame_.length();
        if (!keep) {
            byteCount_ += frame_.length();
            port_.write(frame_.data(), frame_.length());
            frame_.clear();
        }
        // A ready point falls where the next address lands on readyOffset_ within each
        // readyBlock_; with block 0x100 and offset 0 the driver waits for the ready byte after
        // every frame ending at a 0x100 boundary.
        if (readyBlock_ > 0 && address_ != range.start && address_ % readyBlock_ == readyOffset_) {
            next_ = kWaitReadyPoint;
            return;
        }
        // Frames are held back, so the batch stops until the port drains.
        if (keep) return;
    }
}

void cmcCloneDrv::stateSendEnd() {
    // The end frame carries the maker text and, when countInEndFrame_ is set, the frame count as
    // two hex digits.
    std::vector<std::uint8_t> bytes = hexTextToBytes("FEFEEEEFE5");
    bytes.insert(bytes.end(), kMakerText, kMakerText + kMakerTextLength);
    if (countInEndFrame_) {
        bytes.push_back(std::uint8_t(hexDigitChar(frameCount_ >> 4)));
        bytes.push_back(std::uint8_t(hexDigitChar(frameCount_)));
    }
    bytes.push_back(kEnd);
    sendBytes(bytes);
    frame_.clear();
}

void cmcCloneDrv::stateReceiveResult() {
    std::vector<std::uint8_t> f;
    if (!awaitFrameA(f)) return;
    const std::uint8_t ok[] = {0xFE, 0xEF, 0xEE, 0xE6, 0x00};
    // Only the exact five-byte acknowledgement counts as success; any other whole frame means the
    // radio did not take the write.
    result_->error =
        f.size() == 5 && std::equal(f.begin(), f.end(), ok) ? kCloneOk : kCloneErrNotWritten;
}

void cmcCloneDrv::stateDrain() {
    // Waits until output has drained; a port that never drains is ended by the timeout in step.
    if (port_.isOpen() && port_.outputPending() > 0) {
        next_ = kDrain;
        progress_ = false;
    }
}

}  // namespace qx
