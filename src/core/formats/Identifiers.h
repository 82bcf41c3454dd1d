#pragma once

#include <cstdint>
#include <string_view>

#include "formats/CellContext.h"

namespace qx {

struct DecimalIdParams {
    int width = 0;  // padded on the left with "0" to this many characters
    std::int64_t minimum = 0;
    std::int64_t maximum = 0;
    bool noPadding = false;
    bool wrap = true;  // space and backspace past a bound continue at the other
};

// Decimal numbers and addresses; typed values outside the bounds are refused.
bool formatDecimalId(CellContext& ctx, std::int64_t& value, const DecimalIdParams& p);

struct HexIdParams {
    std::int64_t minimum = 0;
    std::int64_t maximum = 0;
    int digits = 4;
    // A typed value outside the bounds is refused instead of limited: where
    // the nearest value is no value the user meant (a raw byte).
    bool refuseOutside = false;
};

// Hexadecimal identifiers; typed values are clamped into the bounds, or
// refused outside them.
bool formatHexId(CellContext& ctx, std::int64_t& value, const HexIdParams& p);

}  // namespace qx
