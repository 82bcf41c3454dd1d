#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Small text and number helpers shared by the value formats. Parsing is exact
// decimal arithmetic, so a typed 146.521 is 146521000 Hz and never 146520999.
namespace qx::textnum {

// The characters of `text` that `allowed` contains, in order, at most `limit`.
std::string keepOnly(std::string_view text, std::string_view allowed,
                     std::size_t limit = std::string_view::npos);

// Without leading and trailing spaces and control characters.
std::string_view trim(std::string_view text);
std::string upper(std::string_view text);

bool isDigit(char c);
bool isHexDigit(char c);
// 0-15 for a hexadecimal digit of either case, -1 otherwise.
int hexValue(char c);
// Whether `text` begins with "of" in any case: the "off" word of timers and lists.
bool startsWithOff(std::string_view text);

// A decimal number: ±digits / 10^scale. `huge` when the integer part had more
// digits than are kept; the value then stands for "beyond any bound".
struct Decimal {
    bool negative = false;
    std::int64_t digits = 0;
    int scale = 0;
    bool huge = false;
};

// Reads the number at the start of `text` (leading spaces, an optional sign,
// digits, an optional "." and digits). Empty when no digit is found.
std::optional<Decimal> readDecimal(std::string_view text);

inline constexpr std::int64_t kSaturated = 4'000'000'000'000'000'000;

// value x 10^pow10 rounded half away from zero; saturates at ±kSaturated.
std::int64_t roundScaled(const Decimal& d, int pow10);

// A non-negative integer read from all of `text` (digits only); empty text is 0.
// Empty when a character is not a digit.
std::optional<std::int64_t> readCount(std::string_view text);

std::int64_t pow10(int n);

// Formatted output without the heap for short texts.
void assignFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace qx::textnum
