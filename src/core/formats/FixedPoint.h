#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/CellContext.h"
#include "formats/FormatTables.h"

namespace qx {

// The bounds of a fixed-point item in stored units.
std::int64_t fixedPointMinimum(const FixedPointSpec& spec);
std::int64_t fixedPointMaximum(const FixedPointSpec& spec);

// "%3d.%0<b>d"; a negative value keeps its minus sign when its integer part is 0.
void fixedPointText(std::string& out, std::int64_t value, const FixedPointSpec& spec);

// The typed value on the step grid within the bounds; it may end with the
// item's unit, and be negative only where the bounds are. Empty when refused,
// with the reason in `why`. `limited`, when given, tells whether the typed
// number lay beyond the bounds.
std::optional<std::int64_t> parseFixedPoint(std::string_view typed, const FixedPointSpec& spec,
                                            bool* limited = nullptr, std::string* why = nullptr);

bool formatFixedPoint(CellContext& ctx, std::int64_t& value, const FixedPointSpec& spec);

}  // namespace qx
