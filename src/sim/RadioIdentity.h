#pragma once

#include <cstdint>
#include <optional>

namespace qx::sim {

// The identity block the virtual radio sends in its E1 reply: 64 identity
// bytes, byte 0 holding that count. The bytes not named here are 0.
namespace identity {
inline constexpr int kLength = 64;
inline constexpr int kCount = 0;
inline constexpr int kBandEdge = 34;
inline constexpr int kDataRevision = 35;
inline constexpr int kKindBits = 51;
inline constexpr std::uint8_t kHandHeldBit = 0x04;
inline constexpr int kUsedEnd = 56;  // four ASCII hexadecimal digits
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
};

}  // namespace qx::sim
