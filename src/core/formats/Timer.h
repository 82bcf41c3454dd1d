#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/CellContext.h"
#include "formats/FormatTables.h"

namespace qx {

// The overlay text that a timer shows for 0 where its item allows "off".
inline constexpr const char* kTimerOffKey = "GI_AppInd_TimerOff";

// Seconds with three decimals, trailing zeros trimmed as the item asks; with
// `offText` non-empty, 0 shows it instead.
void timerText(std::string& out, std::int64_t value, const TimerSpec& spec,
               std::string_view offText);

// The typed value: seconds, which may end with the unit "s", or the word
// "off" (also "of") for 0. Empty when refused, with the reason in `why`.
// `limited`, when given, tells whether the typed time lay beyond the bounds.
std::optional<std::int64_t> parseTimer(std::string_view typed, const TimerSpec& spec,
                                       bool* limited = nullptr, std::string* why = nullptr);

// `offText` is the text of "GI_AppInd_TimerOff".
bool formatTimer(CellContext& ctx, std::int64_t& value, const TimerSpec& spec,
                 std::string_view offText);

}  // namespace qx
