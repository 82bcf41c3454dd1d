/*
 * Plays the radio's side of the clone protocol on bytes from the program. receive assembles frames
 * between preamble and end bytes, and handleFrame dispatches them. Every reply is queued in out_
 * and leaves only through transmit, which also builds clone-read frames on demand. A clone write
 * stages data in a copy of the EEPROM area and waits for a ready byte every 128 bytes; it copies
 * into memory only when the end frame checks out. A staged fault strikes once per operation at the
 * first frame or ready point at or past its address, and each step adds a note and counts in
 * activity_.
 */
#include "sim/RadioProtocol.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "comm/HexText.h"
#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"

namespace qx::sim {
namespace {

constexpr std::uint8_t kPreamble = 0xFE;
constexpr std::uint8_t kEnd = 0xFD;
// Frames in must start with kToRadio; replies carry the reversed pair, so the radio drops its own
// echoed frames.
constexpr std::uint8_t kToRadio[] = {0xEE, 0xEF};
constexpr std::uint8_t kToProgram[] = {0xEF, 0xEE};
constexpr std::uint8_t kSpeed = 0xE8, kIdentityRequest = 0xE0, kIdentityReply = 0xE1,
                       kReadStart = 0xE2, kWriteStart = 0xE3, kData = 0xE4, kEndOfData = 0xE5,
                       kWriteResult = 0xE6;
constexpr std::uint8_t kReady = 0xFB, kRefused = 0xFA;

constexpr std::string_view kMakerText = "Tarn Inc.";
constexpr std::string_view kMisspeltMakerText = "Tarn Inc,";
// Read frames never cross a 16-byte line, and a write refuses frames that do.
constexpr std::int32_t kFrameBytes = 16;
// In a clone write a ready byte follows each 128 bytes; the default fault address is rounded down
// to this size.
constexpr std::int32_t kReadyBlock = 128;
constexpr std::int32_t kOutsideAddress = 0xFFF0;
// Longer than any frame of the protocol: line noise, dropped.
constexpr std::size_t kMaxFrame = 600;
// The most recent non-data command frames kept in activity_.
constexpr std::size_t kCommandLog = 64;
// Past this many notes, the oldest is dropped.
constexpr std::size_t kNoteLimit = 256;

// Masks to 16 bits, so -1 gives "FFFF".
std::string hex4(std::int32_t v) {
    char s[8];
    std::snprintf(s, sizeof s, "%04X", unsigned(v) & 0xFFFFu);
    return s;
}

// Lower-case letters give -1, so decodeStrict rejects them.
int digit(std::uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The program writes upper-case digits only; anything else is a corrupt frame.
bool decodeStrict(std::span<const std::uint8_t> text, std::vector<std::uint8_t>& bytes) {
    // An odd count of digits cannot form whole bytes.
    if (text.size() % 2 != 0) return false;
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int hi = digit(text[i]), lo = digit(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes.push_back(std::uint8_t(hi << 4 | lo));
    }
    return true;
}

// LineDropped belongs to both groups and strikes in whichever operation reaches the fault address
// first.
bool isReadFault(Fault f) {
    switch (f) {
        case Fault::BadChecksum:
        case Fault::LowerCaseDigits:
        case Fault::OddByteCount:
        case Fault::MissingData:
        case Fault::AddressOutside:
        case Fault::LineDropped:
            return true;
        default:
            return false;
    }
}

bool isWriteFault(Fault f) {
    return f == Fault::Refusal || f == Fault::NoReady || f == Fault::LineDropped;
}

}  // namespace

// Starts from a memory of the image size.
RadioProtocol::RadioProtocol() : RadioProtocol(cmcEeprom(place::kImageSize)) {}

RadioProtocol::RadioProtocol(const cmcEeprom& memory) {
    setMemory(memory);
}

void RadioProtocol::setMemory(const cmcEeprom& memory) {
    // A memory of another size is copied as far as it goes; the rest of memory_ is whatever resize
    // left there.
    if (memory.size() == place::kImageSize) {
        memory_.copyFrom(memory);
    } else {
        memory_.resize(place::kImageSize);
        const std::int32_t n = std::min(memory.size(), place::kImageSize);
        if (n > 0) memory_.writeBlock(0, memory.bytes(), n);
    }
    // Finding the kind unpacks, which must not touch the radio's own bytes.
    cmcEeprom scratch(memory_);
    // Used for the identity's kind bit when identity_.handHeld is unset.
    memoryHandHeld_ = isHandHeld(detectKind(scratch));
}

void RadioProtocol::setFault(Fault fault, std::int32_t address) {
    fault_ = fault;
    faultAddress_ = address;
}

std::int32_t RadioProtocol::faultAddress() const {
    if (faultAddress_ >= 0) return faultAddress_;
    // With used end 0x0A37, readEnd is 0x0A3F; (0x0A40 / 2) = 0x0520, rounded down to 128 gives
    // 0x0500. Alignment lets write faults meet a ready point exactly.
    return ((readEnd() + 1) / 2) & ~(kReadyBlock - 1);
}

bool RadioProtocol::strikes(std::int32_t address) const {
    // The first frame or ready point at or past the address takes the fault; struck_ keeps it to
    // one per operation until abortOperation clears it.
    return !struck_ && address >= faultAddress();
}

std::uint16_t RadioProtocol::usedEnd() const {
    if (identity_.usedEnd) return *identity_.usedEnd;
    return std::uint16_t(packedEnd(memory_));
}

std::int32_t RadioProtocol::readEnd() const {
    // Rounded up to the end of its 16-byte line and capped at the last EEPROM byte: 0x0A37 gives
    // 0x0A3F.
    return std::min<std::int32_t>(usedEnd() | 0x000F, place::kEepromSize - 1);
}

std::vector<std::uint8_t> RadioProtocol::identityBytes() const {
    std::vector<std::uint8_t> id(identity::kLength, 0);
    id[identity::kCount] = identity::kLength;
    id[identity::kBandEdge] = identity_.bandEdge;
    std::uint8_t revision = identity_.dataRevision.value_or(memory_.GetByte(place::kDataRevision));
    // NewerRevision raises the revision to at least 6 and leaves a higher one as it is.
    if (fault_ == Fault::NewerRevision) revision = std::max<std::uint8_t>(revision, 6);
    id[identity::kDataRevision] = revision;
    if (identity_.handHeld.value_or(memoryHandHeld_))
        id[identity::kKindBits] |= identity::kHandHeldBit;
    // The used end goes in as four ASCII upper-case hexadecimal digits.
    const std::string end = hex4(usedEnd());
    std::copy(end.begin(), end.end(), id.begin() + identity::kUsedEnd);
    // Pads short text with spaces and cuts long text at length.
    auto put = [&id](int at, const std::string& text, std::size_t length) {
        for (std::size_t i = 0; i < length; ++i)
            id[std::size_t(at) + i] = std::uint8_t(i < text.size() ? text[i] : ' ');
    };
    put(identity::kComment1, identity_.comment1, 16);
    put(identity::kComment2, identity_.comment2, 16);
    put(identity::kSerial, identity_.serial, 12);
    id[identity::kFirmware] = identity_.firmware;
    id[identity::kChecksum] = std::uint8_t(identity_.checksum >> 8);
    id[identity::kChecksum + 1] = std::uint8_t(identity_.checksum);
    id[identity::kBuild] = identity_.build;
    id[identity::kOptionUnits] = identity_.optionUnits;
    for (int unit = 0; unit < 4; ++unit) {
        // Each set bit among the low four of optionUnits fills one 4-byte entry; unit 2 gives '1',
        // '2', 0x10, 0x03.
        if (!(identity_.optionUnits & (1 << unit))) continue;
        const std::size_t at = std::size_t(identity::kOptions + 4 * unit);
        id[at] = '1';
        id[at + 1] = std::uint8_t('0' + unit);
        id[at + 2] = 0x10;
        id[at + 3] = std::uint8_t(0x01 + unit);
    }
    return id;
}

std::vector<std::string> RadioProtocol::takeNotes() {
    std::vector<std::string> notes;
    // Swapping hands over the notes and leaves the list empty.
    notes.swap(notes_);
    return notes;
}

void RadioProtocol::note(std::string text) {
    if (notes_.size() >= kNoteLimit) notes_.erase(notes_.begin());
    notes_.push_back(std::move(text));
}

// ---- bytes in ----

void RadioProtocol::reset() {
    abortOperation();
    // A frame half received is dropped as well as the operation.
    frame_.clear();
    inFrame_ = false;
}

void RadioProtocol::receive(std::span<const std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) {
        // A preamble restarts the frame anywhere, so the doubled preamble of a frame and a frame
        // cut short by a new one both work.
        if (b == kPreamble) {
            frame_.clear();
            inFrame_ = true;
        } else if (!inFrame_) {
            continue;
        } else if (b == kEnd) {
            inFrame_ = false;
            handleFrame();
            frame_.clear();
        } else if (frame_.size() >= kMaxFrame) {
            inFrame_ = false;
            frame_.clear();
        } else {
            frame_.push_back(b);
        }
    }
}

void RadioProtocol::handleFrame() {
    // Needs the address pair and a command byte.
    if (frame_.size() < 3 || !std::equal(std::begin(kToRadio), std::end(kToRadio), frame_.begin()))
        return;  // not for the radio: its own echo or noise
    const std::uint8_t command = frame_[2];
    const std::span<const std::uint8_t> body(frame_.data() + 3, frame_.size() - 3);
    // Data frames are not logged, so a clone write does not push out the command history.
    if (command != kData) {
        if (activity_.commands.size() >= kCommandLog)
            activity_.commands.erase(activity_.commands.begin());
        activity_.commands.push_back(frame_);
    }
    // Under Silence commands are still logged, but nothing is answered and any operation ends.
    if (fault_ == Fault::Silence) {
        abortOperation();
        return;
    }
    switch (command) {
        // Speed frames are only counted; no reply goes out.
        case kSpeed:
            abortOperation();
            ++activity_.speedFrames;
            break;
        case kIdentityRequest:
            abortOperation();
            sendIdentity();
            break;
        case kReadStart:
            abortOperation();
            if (addressedToUs(body, "clone read")) startRead();
            break;
        case kWriteStart:
            abortOperation();
            if (addressedToUs(body, "clone write")) startWrite();
            break;
        case kData:
            // In Quiet, after a refusal or a dropped line, stray data frames are ignored without a
            // note.
            if (mode_ == Mode::Writing)
                writeRecord(body);
            else if (mode_ != Mode::Quiet)
                note("data frame outside a clone write ignored");
            break;
        case kEndOfData:
            if (mode_ == Mode::Writing)
                endWrite(body);
            else if (mode_ != Mode::Quiet)
                note("end frame outside a clone write ignored");
            break;
        // An unknown command leaves any running operation alone.
        default: {
            char s[48];
            std::snprintf(s, sizeof s, "unknown command %02X ignored", command);
            note(s);
        }
    }
}

// A new command ends whatever was going on; the program has given up on it.
void RadioProtocol::abortOperation() {
    if (mode_ == Mode::Reading)
        note("clone read abandoned at " + hex4(readAddress_));
    else if (mode_ == Mode::Writing)
        note("clone write abandoned after " + std::to_string(framesReceived_) + " frames");
    mode_ = Mode::Idle;
    // Pending output is dropped too, so a read half sent stops at once.
    out_.clear();
    readyQueued_ = false;
    clearToSend_ = false;
    struck_ = false;
    lowerCase_ = false;
}

bool RadioProtocol::addressedToUs(std::span<const std::uint8_t> body, const char* what) {
    // The first two body bytes hold the model code, high byte first.
    if (body.size() >= 2 && (body[0] << 8 | body[1]) == identity_.modelCode) return true;
    note(std::string(what) + " for another model ignored");
    return false;
}

// ---- bytes out ----

std::vector<std::uint8_t> RadioProtocol::frameBytes(std::uint8_t command,
                                                    std::span<const std::uint8_t> body) const {
    // Two preambles, the reply address pair, the command, the body and the end byte: body size
    // plus 6.
    std::vector<std::uint8_t> f(body.size() + 6);
    f[0] = f[1] = kPreamble;
    f[2] = kToProgram[0];
    f[3] = kToProgram[1];
    f[4] = command;
    std::copy(body.begin(), body.end(), f.begin() + 5);
    f.back() = kEnd;
    return f;
}

void RadioProtocol::sendFrame(std::uint8_t command, std::span<const std::uint8_t> body) {
    const std::vector<std::uint8_t> f = frameBytes(command, body);
    out_.insert(out_.end(), f.begin(), f.end());
}

std::size_t RadioProtocol::transmit(std::vector<std::uint8_t>& out, std::size_t max) {
    // Read frames are built only as output is pulled, topping up until max bytes are queued or the
    // read ends; readStep leaves Reading at the end frame or a dropped line.
    while (mode_ == Mode::Reading && out_.size() < max)
        readStep();
    const std::size_t n = std::min(max, out_.size());
    out.insert(out.end(), out_.begin(), out_.begin() + std::ptrdiff_t(n));
    out_.erase(out_.begin(), out_.begin() + std::ptrdiff_t(n));
    // A write may go on only once the queue, ready byte included, has fully left; data arriving
    // earlier is refused.
    if (out_.empty() && readyQueued_) {
        readyQueued_ = false;
        clearToSend_ = true;
    }
    return n;
}

std::vector<std::uint8_t> RadioProtocol::transmitAll() {
    std::vector<std::uint8_t> out;
    // In a clone read this builds the whole read at once.
    transmit(out, SIZE_MAX);
    return out;
}

bool RadioProtocol::hasOutput() const {
    // A read counts as output even with an empty queue, since more frames can still be built.
    return !out_.empty() || mode_ == Mode::Reading;
}

void RadioProtocol::sendIdentity() {
    std::uint16_t model = identity_.modelCode;
    // Another model of the family: still two decimal digits per byte.
    if (fault_ == Fault::OtherModel) model ^= 0x0001;
    // Model and second value go high byte first, ahead of the identity block.
    std::vector<std::uint8_t> body = {std::uint8_t(model >> 8), std::uint8_t(model),
                                      std::uint8_t(identity_.secondValue >> 8),
                                      std::uint8_t(identity_.secondValue)};
    const std::vector<std::uint8_t> id = identityBytes();
    body.insert(body.end(), id.begin(), id.end());
    sendFrame(kIdentityReply, body);
    ++activity_.identityReads;
    note("identity read: model " + hex4(model) + ", data revision " +
         std::to_string(id[identity::kDataRevision]) + ", " +
         (id[identity::kKindBits] & identity::kHandHeldBit ? "hand-held" : "mobile") +
         ", used memory to " + hex4(usedEnd()));
}

// ---- clone read ----

void RadioProtocol::startRead() {
    mode_ = Mode::Reading;
    readAddress_ = 0;
    readLast_ = readEnd();
    framesSent_ = 0;
    ++activity_.readsStarted;
}

std::vector<std::uint8_t> RadioProtocol::dataFrame(std::int32_t address, std::int32_t n,
                                                   int checksumError) const {
    // Address high and low, count, data, then a checksum making all bytes sum to 0 modulo 256:
    // data summing to 0x37 gives 0xC9, or 0xCA with checksumError 1.
    std::vector<std::uint8_t> record = {std::uint8_t(address >> 8), std::uint8_t(address),
                                        std::uint8_t(n)};
    for (std::int32_t i = 0; i < n; ++i)
        record.push_back(memory_.GetByte(address + i));
    std::uint8_t sum = 0;
    for (std::uint8_t b : record)
        sum = std::uint8_t(sum + b);
    record.push_back(std::uint8_t(-sum + checksumError));
    std::string text = bytesToHexText(record);
    // Only the letters change; digits are the same in either case.
    if (lowerCase_)
        std::transform(text.begin(), text.end(), text.begin(),
                       [](char c) { return c >= 'A' && c <= 'F' ? char(c - 'A' + 'a') : c; });
    return frameBytes(kData, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

void RadioProtocol::sendData(std::int32_t address, std::int32_t n, int checksumError) {
    const std::vector<std::uint8_t> f = dataFrame(address, n, checksumError);
    out_.insert(out_.end(), f.begin(), f.end());
    ++framesSent_;
    ++activity_.dataFrames;
}

void RadioProtocol::readStep() {
    if (readAddress_ > readLast_) {
        sendReadEnd();
        return;
    }
    const std::int32_t a = readAddress_;
    // A frame runs to the end of the current 16-byte line and no further than readLast_; from 0
    // every frame is a whole line.
    const std::int32_t n = std::min(kFrameBytes - a % kFrameBytes, readLast_ - a + 1);
    readAddress_ += n;
    // The frame's start address decides whether a read fault strikes.
    const Fault f = isReadFault(fault_) && strikes(a) ? fault_ : Fault::None;
    if (f != Fault::None) struck_ = true;
    const std::string at = std::string(faultName(f)) + ": ";
    switch (f) {
        case Fault::BadChecksum:
            note(at + "wrong checksum in the frame for " + hex4(a));
            sendData(a, n, 1);
            return;
        case Fault::LowerCaseDigits:
            note(at + "lower-case digits from the frame for " + hex4(a) + " on");
            lowerCase_ = true;
            break;
        case Fault::OddByteCount:
            if (n < 2) {
                struck_ = false;  // a single byte cannot be split; the next frame can
                break;
            }
            note(at + "the frame for " + hex4(a) + " split into " + std::to_string(n - 1) +
                 " + 1 bytes");
            // Both parts count in framesSent_, so the end count includes the split frame twice.
            sendData(a, n - 1);
            sendData(a + n - 1, 1);
            return;
        case Fault::MissingData:
            note(at + "the frame for " + hex4(a) + " left out");
            // The address moves on but nothing is sent or counted, so the end count agrees with
            // what arrived.
            return;
        case Fault::AddressOutside:
            note(at + "an extra frame for " + hex4(kOutsideAddress) + " before " + hex4(a));
            // The extra frame is counted and comes before the regular one, which still follows.
            sendData(kOutsideAddress, kFrameBytes);
            break;
        case Fault::LineDropped: {
            note(at + "line dropped in the frame for " + hex4(a));
            const std::vector<std::uint8_t> frame = dataFrame(a, n);
            // Only the first half of the frame's bytes is queued; Quiet then stops transmit from
            // building more, and no end frame follows until a new command starts something.
            out_.insert(out_.end(), frame.begin(),
                        frame.begin() + std::ptrdiff_t(frame.size() / 2));
            mode_ = Mode::Quiet;
            return;
        }
        default:
            break;
    }
    sendData(a, n);
}

void RadioProtocol::sendReadEnd() {
    int count = framesSent_;
    std::string_view maker = kMakerText;
    if (fault_ == Fault::WrongEndCount) {
        ++count;
        note("wrong-end-count: end frame counts " + std::to_string(count) + " frames");
    } else if (fault_ == Fault::MisspeltEndText) {
        maker = kMisspeltMakerText;
        note("misspelt-end: end frame says \"" + std::string(maker) + "\"");
    }
    char digits[4];
    // The count goes as two upper-case digits of its low byte: 300 frames give "2C".
    std::snprintf(digits, sizeof digits, "%02X", unsigned(count) & 0xFFu);
    std::string body = std::string(maker) + digits;
    sendFrame(kEndOfData, {reinterpret_cast<const std::uint8_t*>(body.data()), body.size()});
    mode_ = Mode::Idle;
    ++activity_.readsFinished;
    note("clone read: sent 0000-" + hex4(readLast_) + " in " + std::to_string(framesSent_) +
         " frames");
}

// ---- clone write ----

void RadioProtocol::startWrite() {
    mode_ = Mode::Writing;
    // Staging starts as the current EEPROM bytes, so bytes no frame writes keep their values;
    // writeLow_ above writeHigh_ marks nothing written.
    staging_.assign(memory_.bytes(), memory_.bytes() + place::kEepromSize);
    framesReceived_ = 0;
    writeLow_ = place::kEepromSize;
    writeHigh_ = -1;
    ++activity_.writesStarted;
    // The first ready byte goes out before any data.
    readyPoint(0);
}

void RadioProtocol::readyPoint(std::int32_t address) {
    const Fault f = isWriteFault(fault_) && strikes(address) ? fault_ : Fault::None;
    if (f != Fault::None) struck_ = true;
    const std::string at = std::string(faultName(f)) + ": ";
    switch (f) {
        case Fault::Refusal:
            note(at + "0xFA at " + hex4(address));
            refuse("refused at " + hex4(address));
            return;
        case Fault::NoReady:
            note(at + "no ready byte at " + hex4(address));
            // No ready byte is queued and clearToSend_ stays false, so the next data frame is
            // refused.
            clearToSend_ = false;
            return;
        case Fault::LineDropped:
            note(at + "line dropped at " + hex4(address));
            mode_ = Mode::Quiet;
            return;
        default:
            break;
    }
    out_.push_back(kReady);
    // clearToSend_ turns true only when transmit has drained this byte.
    readyQueued_ = true;
    clearToSend_ = false;
}

void RadioProtocol::refuse(const std::string& why) {
    // Output already queued stays ahead of the refusal byte.
    out_.push_back(kRefused);
    mode_ = Mode::Quiet;
    readyQueued_ = false;
    clearToSend_ = false;
    ++activity_.refusals;
    note("clone write refused: " + why);
}

void RadioProtocol::writeRecord(std::span<const std::uint8_t> body) {
    // Its buffer holds one block: data before the ready byte would overrun it.
    if (!clearToSend_) return refuse("a data frame came before the ready byte");
    std::vector<std::uint8_t> record;
    if (!decodeStrict(body, record))
        return refuse("a data frame that is not upper-case hexadecimal digits");
    // A record is address (2), count, data and checksum, so it holds count + 4 bytes.
    if (record.size() < 4 || record.size() != std::size_t(record[2]) + 4)
        return refuse("a data frame whose byte count does not match");
    const std::int32_t address = record[0] << 8 | record[1];
    const std::int32_t n = record[2];
    std::uint8_t sum = 0;
    for (std::uint8_t b : record)
        sum = std::uint8_t(sum + b);
    // All bytes, checksum included, must sum to 0 modulo 256.
    if (sum != 0) return refuse("bad checksum in the frame for " + hex4(address));
    if (n == 0) return refuse("an empty data frame for " + hex4(address));
    if (address + n > place::kEepromSize)
        return refuse("data for " + hex4(address) + " outside the EEPROM area");
    // Address 0x001A with 8 bytes ends at 0x0021, in the next line, and is refused.
    if (address / kFrameBytes != (address + n - 1) / kFrameBytes)
        return refuse("the frame for " + hex4(address) + " crosses a 16-byte line");
    std::copy(record.begin() + 3, record.begin() + 3 + n, staging_.begin() + address);
    ++framesReceived_;
    writeLow_ = std::min(writeLow_, address);
    writeHigh_ = std::max(writeHigh_, address + n - 1);
    // A frame ending exactly on a 128-byte boundary, such as 16 bytes at 0x0070, ends at 0x0080
    // and brings the next ready point. Between boundaries clearToSend_ stays true.
    if ((address + n) % kReadyBlock == 0) readyPoint(address + n);
}

void RadioProtocol::answerWrite(std::uint8_t result) {
    const std::uint8_t body[] = {result};
    sendFrame(kWriteResult, body);
    mode_ = Mode::Idle;
}

void RadioProtocol::endWrite(std::span<const std::uint8_t> body) {
    const std::string text(body.begin(), body.end());
    char digits[4];
    std::snprintf(digits, sizeof digits, "%02X", unsigned(framesReceived_) & 0xFFu);
    std::string problem;
    // Checked in order: ready byte sent, maker text at the start, then the rest exactly the frame
    // count in two upper-case digits. NotConfirmed comes last.
    if (!clearToSend_)
        problem = "the end frame came before the ready byte";
    else if (text.substr(0, kMakerText.size()) != kMakerText)
        problem = "the end frame does not carry the maker text";
    else if (text.substr(kMakerText.size()) != digits)
        problem = "the end frame counts \"" + text.substr(kMakerText.size()) + "\", " +
                  std::to_string(framesReceived_) + " frames came";
    else if (fault_ == Fault::NotConfirmed)
        problem = "not-confirmed";
    // On any problem memory is left untouched and the staged bytes are only dropped at the next
    // start.
    if (!problem.empty()) {
        ++activity_.refusals;
        note("clone write not kept: " + problem);
        answerWrite(0x01);
        return;
    }
    // Only the EEPROM area is replaced; image bytes beyond it stay.
    std::copy(staging_.begin(), staging_.end(), memory_.bytes());
    ++activity_.writesKept;
    note("clone write: stored " +
         (writeHigh_ < 0 ? std::string("nothing") : hex4(writeLow_) + "-" + hex4(writeHigh_)) +
         " in " + std::to_string(framesReceived_) + " frames, kept");
    answerWrite(0x00);
}

}  // namespace qx::sim
