#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/CellContext.h"
#include "formats/FormatTables.h"

namespace qx {

// "%2d:%02d" of a value in units of spec.unitSeconds.
void minSecText(std::string& out, std::int64_t value, const MinSecSpec& spec);

// "mm:ss" (at most 5 characters, either part may be left out), or minutes
// alone, which may end with "min"; rounded to the unit. Empty when refused,
// with the reason in `why`. `limited`, when given, tells whether the typed
// time lay beyond the bounds.
std::optional<std::int64_t> parseMinSec(std::string_view typed, const MinSecSpec& spec,
                                        bool* limited = nullptr, std::string* why = nullptr);

bool formatMinSec(CellContext& ctx, std::int64_t& value, const MinSecSpec& spec);

}  // namespace qx
