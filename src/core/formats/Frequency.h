#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/CellContext.h"
#include "image/FieldAccess.h"

namespace qx {

// The nearest frequency at or above f on the 2.5 kHz or 3.125 kHz channel
// grid, within the tolerance that the last typed digit gives (f's largest
// power-of-ten divisor up to 100 kHz). Empty when there is none.
std::optional<std::int64_t> snapToGrid(std::int64_t hz);

// Typed megahertz to the hertz, as the strict number reader takes them with
// "MHz" as their unit, up to the highest frequency a record holds. A
// fraction of a hertz is rounded to the nearest, or refused when `exact`.
// Empty when refused, with the reason in `why`.
std::optional<std::int64_t> readMegahertz(std::string_view typed, std::string* why = nullptr,
                                          bool exact = false);

// Why a frequency of 0 is refused where one is wanted.
inline constexpr std::string_view kZeroFrequency = "0 MHz is no frequency";

// A typed frequency of a cell: megahertz above 0, on the channel grid.
// Empty when refused, with the reason in `why` ("not on the 2.5 / 3.125 kHz
// grid", "above 799.99995 MHz", "'l' is not a digit", ...).
std::optional<std::int64_t> parseFrequency(std::string_view typed, std::string* why = nullptr);

// "%d.%06d" megahertz of a value clamped to 0..kMaxFrequency.
void frequencyText(std::string& out, std::int64_t hz);

// Transmit frequency of a record put into use: the receive frequency plus the
// offset of a repeater pair.
enum class Duplex : unsigned char { None, Repeater };

std::int64_t duplexOffset(Duplex duplex, std::int64_t receiveHz);

struct FrequencyParams {
    FieldId receiveField = FieldId::Mch_FreqR;
    FieldId transmitField = FieldId::Mch_FreqT;
    bool receive = true;  // which of the two the cell shows
    Duplex duplex = Duplex::None;
    bool channel = true;  // a channel record: inhibited while it has no receive frequency

    static FrequencyParams channelCell(bool receive) {
        return {FieldId::Mch_FreqR, FieldId::Mch_FreqT, receive, Duplex::None, true};
    }
    static FrequencyParams repeaterCell(bool receive) {
        return {FieldId::Rpt_FreqR, FieldId::Rpt_FreqT, receive, Duplex::Repeater, false};
    }
};

// Receive or transmit frequency of the record loaded in `fa`. On true the
// caller stores the record.
bool formatFrequency(CellContext& ctx, FieldAccess& fa, const FrequencyParams& p);

}  // namespace qx
