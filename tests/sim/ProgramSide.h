#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "image/Eeprom.h"
#include "image/Kinds.h"

namespace qx::sim::test {

// The program's side of the clone protocol, written here from the protocol's
// rules on its own, so that the radio is checked against them and not
// against the program's driver.

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint16_t kModel = 0x5513;

// FE FE EE EF, command, body, FD, after `preamble` extra FE bytes.
Bytes programFrame(std::uint8_t command, std::span<const std::uint8_t> body, int preamble = 0);
// E0, E2 or E3 with a model code and the second value 0.
Bytes commandFrame(std::uint8_t command, std::uint16_t model = kModel, int preamble = 0);
// The three E8 frames of a speed script (the port settings in between are the
// program's business).
Bytes speedScript(bool write);
// An E4 frame with an upper-case record and its checksum.
Bytes dataFrame(std::int32_t address, std::span<const std::uint8_t> data);
Bytes endFrame(int frames);

// The memory a radio of `kind` holds when it leaves the factory.
cmcEeprom factoryMemory(ModelKind kind);
// Where the packed channel data of `m` ends: the last address a clone reads.
std::int32_t endMark(const cmcEeprom& m);
// Whether addresses from..to (inclusive) hold the same bytes in both.
bool sameBytes(const cmcEeprom& a, const cmcEeprom& b, std::int32_t from, std::int32_t to);

// What the program makes of the radio's bytes: its error code (0, or 5 when
// the awaited answer is not among them) and what it took in.
struct IdentityOutcome {
    int code = 5;
    std::uint16_t model = 0;
    Bytes identity;
};
IdentityOutcome checkIdentity(std::span<const std::uint8_t> wire);

struct ReadOutcome {
    int code = 5;
    int frames = 0;  // data frames accepted
    cmcEeprom image;
};
// `end` is the last address the program asked for (from 0).
ReadOutcome checkRead(std::span<const std::uint8_t> wire, std::int32_t end);

// A line to a radio. receive() returns what came once `enough` holds for the
// bytes so far, or what came before a guard expired.
class Line {
public:
    virtual ~Line() = default;
    virtual void send(std::span<const std::uint8_t> bytes) = 0;
    virtual Bytes receive(const std::function<bool(const Bytes&)>& enough) = 0;
};

// Stop conditions for receive().
bool hasByte(const Bytes& b);
bool hasFrame(const Bytes& b);     // a 0xFD
bool hasEndFrame(const Bytes& b);  // a complete E5 frame

IdentityOutcome identityRead(Line& line, int preamble = 0);
ReadOutcome cloneRead(Line& line, std::int32_t end, int preamble = 0);

struct WriteOutcome {
    int code = 5;
    int readyBytes = 0;
    int frames = 0;
};
// Writes `start`-`end` of the image as the program does: up to eight frames a
// batch, waiting for a ready byte after E3 and at every multiple of 128.
WriteOutcome cloneWrite(Line& line, const cmcEeprom& image, std::int32_t start, std::int32_t end);

}  // namespace qx::sim::test
