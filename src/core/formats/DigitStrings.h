#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "formats/CellContext.h"

namespace qx {

// Fixed-width strings of hexadecimal digits: a word of n nibbles, or n digits
// held one per element (passwords).

// The typed digits (letters only when allowed), at most n, padded on the
// left with "0" to n; blanks around them are dropped. Empty when refused: no
// digit, another character, more than n digits; `why` tells which.
std::optional<std::string> typedDigits(std::string_view typed, std::size_t n, bool letters,
                                       std::string* why = nullptr);

// Word of n (1-8) nibbles, most significant first.
void hexWordText(std::string& out, std::int64_t value, int n);
bool formatHexWord(CellContext& ctx, std::int64_t& value, int n, bool letters);

// One digit value (0-15) per element.
bool formatDigitCode(CellContext& ctx, std::span<std::uint8_t> digits, bool letters);

// A special 5-tone digit: 0-9, "A"-"E" and, where allowed, "F".
bool formatSingleDigit(CellContext& ctx, std::int64_t& value, bool allowF);

}  // namespace qx
