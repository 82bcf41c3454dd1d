#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace qx::sim {

// The failures the virtual radio can stage. Each one changes exactly the
// behaviour it names; everything else stays as a sound radio does it.
enum class Fault {
    None,
    Silence,          // answers nothing at all
    OtherModel,       // the identity reply names model 0x5512
    NewerRevision,    // the identity reply says data revision 6
    BadChecksum,      // read: one data frame with a wrong checksum
    LowerCaseDigits,  // read: data frames in lower-case digits from the fault address on
    OddByteCount,     // read: one 16-byte frame sent as 15 + 1 bytes
    WrongEndCount,    // read: the end frame counts one frame more than were sent
    MisspeltEndText,  // read: the end frame says "Tarn Inc,"
    MissingData,      // read: one data frame left out, the end count agreeing
    AddressOutside,   // read: one extra frame for 0xFFF0-0xFFFF, beyond the EEPROM area
    Refusal,          // write: 0xFA instead of a ready byte
    NoReady,          // write: a ready byte withheld
    NotConfirmed,     // write: E6 answers 01 and nothing is kept
    LineDropped,      // read or write: half a frame, then silence for the rest of it
};

// Where a fault strikes by default: about half-way through the used memory.
inline constexpr std::int32_t kFaultHalfWay = -1;

// Whether the fault strikes at an address (a data frame or a ready point);
// the others change one reply wherever it falls.
bool faultHasAddress(Fault fault);

// Names for command lines: "none", "silence", "other-model", ...
std::string_view faultName(Fault fault);
std::optional<Fault> faultFromName(std::string_view name);
std::span<const Fault> allFaults();

}  // namespace qx::sim
