#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qx::sim {

// The identity block the virtual radio sends in its E1 reply: 76 identity
// bytes, byte 0 holding that count. The bytes not named here are 0. Kept
// apart from the program's own table on purpose, so that a slip in either
// shows up when the two talk.
namespace identity {
inline constexpr int kLength = 76;
inline constexpr int kCount = 0;
inline constexpr int kComment1 = 1;  // 16 characters each
inline constexpr int kComment2 = 17;
inline constexpr int kFirmware = 33;  // major.minor as two nibbles
inline constexpr int kBandEdge = 34;
inline constexpr int kDataRevision = 35;
inline constexpr int kSerial = 36;    // 12 characters
inline constexpr int kChecksum = 48;  // high byte first
inline constexpr int kBuild = 50;     // version, keypad, over-voltage
inline constexpr int kKindBits = 51;
inline constexpr std::uint8_t kHandHeldBit = 0x04;
inline constexpr int kOptionUnits = 52;
inline constexpr int kUsedEnd = 56;  // four ASCII hexadecimal digits
inline constexpr int kOptions = 60;  // 4 bytes per unit: revision characters, code
}  // namespace identity

// What the radio says about itself. Unset values follow the memory, so that
// after a write the radio reports what it now holds.
struct RadioIdentity {
    std::uint16_t modelCode = 0x5513;
    std::uint16_t secondValue = 0;
    std::uint8_t bandEdge = 0;
    // Unset: the memory's data revision byte (0x0108).
    std::optional<std::uint8_t> dataRevision;
    // Unset: the kind of set the memory was loaded as.
    std::optional<bool> handHeld;
    // Unset: the memory's end mark of the packed block area (0x0112-0x0113).
    std::optional<std::uint16_t> usedEnd;
    // What the clone information window shows.
    std::string comment1 = "VIRTUAL RADIO";
    std::string comment2 = "NO HARDWARE";
    std::uint8_t firmware = 0x12;  // 1.2
    std::string serial = "04D2010001E2";
    std::uint16_t checksum = 0x5A3C;
    std::uint8_t build = 0x05;  // export version, keypad
    std::uint8_t optionUnits = 0x01;
};

}  // namespace qx::sim
