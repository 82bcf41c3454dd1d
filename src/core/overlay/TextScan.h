#pragma once

#include <cstdint>
#include <limits>
#include <string_view>

#include "common/Utf8.h"

namespace qx::scan {

inline bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

inline std::string_view skipBlanks(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && isBlank(s[i]))
        ++i;
    return s.substr(i);
}

inline std::string_view trimBlanks(std::string_view s) {
    s = skipBlanks(s);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

inline bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A decimal number as the overlay writes it: leading blanks, an optional sign,
// digits; anything after them is left. No digits reads as 0; values beyond 32
// bits stop growing instead of overflowing. `used` tells how many characters
// the number took (0 when there was none).
inline std::int32_t decimal(std::string_view s, std::size_t* used = nullptr) {
    std::size_t i = 0;
    while (i < s.size() && isBlank(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    const std::size_t firstDigit = i;
    std::int64_t v = 0;
    while (i < s.size() && isDigit(s[i])) {
        if (v <= std::numeric_limits<std::int32_t>::max()) v = v * 10 + (s[i] - '0');
        ++i;
    }
    if (used) *used = i > firstDigit ? i : 0;
    if (negative) v = -v;
    if (v > std::numeric_limits<std::int32_t>::max()) v = std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min()) v = std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

// Width in bytes of the character at s[i].
inline std::size_t charWidth(std::string_view s, std::size_t i) {
    return utf8Width(s, i);
}

}  // namespace qx::scan
