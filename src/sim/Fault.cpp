/*
 * Maps each staged fault to its command-line name and back through one table, and lists the faults
 * in that table's order. The table's size is written out, so a new fault needs the count raised
 * along with its row. allFaults takes its array from the same table at compile time.
 */
#include "sim/Fault.h"

#include <array>
#include <utility>

namespace qx::sim {
namespace {

constexpr std::array<std::pair<Fault, std::string_view>, 15> kNames = {{
    {Fault::None, "none"},
    {Fault::Silence, "silence"},
    {Fault::OtherModel, "other-model"},
    {Fault::NewerRevision, "newer-revision"},
    {Fault::BadChecksum, "bad-checksum"},
    {Fault::LowerCaseDigits, "lower-case"},
    {Fault::OddByteCount, "odd-count"},
    {Fault::WrongEndCount, "wrong-end-count"},
    {Fault::MisspeltEndText, "misspelt-end"},
    {Fault::MissingData, "missing-data"},
    {Fault::AddressOutside, "address-outside"},
    {Fault::Refusal, "refusal"},
    {Fault::NoReady, "no-ready"},
    {Fault::NotConfirmed, "not-confirmed"},
    {Fault::LineDropped, "line-dropped"},
}};

constexpr std::array<Fault, kNames.size()> kFaults = [] {
    std::array<Fault, kNames.size()> faults{};
    for (std::size_t i = 0; i < kNames.size(); ++i)
        faults[i] = kNames[i].first;
    return faults;
}();

}  // namespace

// True for the read faults that hit one data frame, the two write faults at a ready point and a
// dropped line. Silence, None, the identity faults, the end-frame faults and NotConfirmed give
// false.
bool faultHasAddress(Fault fault) {
    switch (fault) {
        case Fault::BadChecksum:
        case Fault::LowerCaseDigits:
        case Fault::OddByteCount:
        case Fault::MissingData:
        case Fault::AddressOutside:
        case Fault::Refusal:
        case Fault::NoReady:
        case Fault::LineDropped:
            return true;
        default:
            return false;
    }
}

std::string_view faultName(Fault fault) {
    for (const auto& [f, name] : kNames)
        if (f == fault) return name;
    // A fault missing from the table is named "none".
    return "none";
}

std::optional<Fault> faultFromName(std::string_view name) {
    for (const auto& [f, n] : kNames)
        if (n == name) return f;
    return std::nullopt;
}

std::span<const Fault> allFaults() {
    return kFaults;
}

}  // namespace qx::sim
