#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/CellContext.h"

namespace qx {

// A tone length stored as a byte of 10.9375 thousandths each, shown in
// thousandths from 0.010 to 2.789.
inline constexpr std::int64_t kLengthMin = 10;
inline constexpr std::int64_t kLengthMax = 2789;

std::int64_t lengthThousandths(std::uint8_t stored);
std::uint8_t lengthByte(std::int64_t thousandths);
void lengthText(std::string& out, std::uint8_t stored);
// Thousandths within the bounds, typed as seconds that may end with "s";
// empty when refused, with the reason in `why`. `limited`, when given, tells
// whether the typed length lay beyond the bounds.
std::optional<std::int64_t> parseLength(std::string_view typed, bool* limited = nullptr,
                                        std::string* why = nullptr);

bool formatScaledLength(CellContext& ctx, std::uint8_t& stored);

}  // namespace qx
