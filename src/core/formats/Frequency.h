#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "formats/CellContext.h"
#include "image/FieldAccess.h"

namespace qx {

inline constexpr std::int64_t kMaxTypedFrequency = 799999999;

// The nearest frequency at or above f on the 2.5 kHz or 3.125 kHz channel
// grid, within the tolerance that the last typed digit gives (f's largest
// power-of-ten divisor up to 100 kHz). Empty when there is none.
std::optional<std::int64_t> snapToGrid(std::int64_t hz);

// Parses typed megahertz; empty when the text is refused. `limited`, when
// given, tells whether the typed frequency lay beyond the highest one.
std::optional<std::int64_t> parseFrequency(std::string_view typed, bool* limited = nullptr);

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
bool formatFrequency(CellContext& ctx, cmcFieldAccess& fa, const FrequencyParams& p);

}  // namespace qx
