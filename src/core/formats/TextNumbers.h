#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// Small text and number helpers shared by the value formats. Parsing is exact
// decimal arithmetic, so a typed 146.521 is 146521000 Hz and never 146520999.
namespace qx::textnum {

// Without leading and trailing spaces and control characters.
std::string_view trim(std::string_view text);
std::string upper(std::string_view text);

bool isDigit(char c);
bool isHexDigit(char c);
// 0-15 for a hexadecimal digit of either case, -1 otherwise.
int hexValue(char c);

// A decimal number: ±digits / 10^scale. `huge` when the integer part had more
// digits than are kept; the value then stands for "beyond any bound".
struct Decimal {
    bool negative = false;
    std::int64_t digits = 0;
    int scale = 0;
    bool huge = false;
};

// Reads the number at the start of `text` (leading spaces, an optional sign,
// digits, an optional "." and digits) and ignores what follows. Empty when no
// digit is found. For texts of the program's own files (captions, overlay
// numbers); what a person types goes through readNumber.
std::optional<Decimal> readDecimal(std::string_view text);

// What a typed number may hold besides its digits and one decimal point.
struct NumberForm {
    // The unit word the number may end with, in any letter case, with or
    // without a blank before it ("146.52 MHz", "2.5s"); empty for none.
    std::string_view unit;
    // The cell holds negative values: a leading minus sign is allowed.
    bool negative = false;
};

// A typed number, read strictly: blanks around it, an optional sign, digits
// with at most one decimal point, then the form's unit. Nothing is dropped or
// guessed: any other character refuses the whole text, and `why`, when given,
// says what is wrong in the words of the one who typed it ("'l' is not a
// digit", "a second decimal point", "a negative value", ...); a text without
// a digit (empty, a word) gets none, the form the cell takes says what is
// wanted.
std::optional<Decimal> readNumber(std::string_view typed, const NumberForm& form,
                                  std::string* why = nullptr);

// The character of `text` that starts at `at`, whole (all bytes of a UTF-8
// sequence), quoted for a refusal: "'l'".
std::string quotedCharacter(std::string_view text, std::size_t at);

// Why the character at `at` has no place in a typed number or code: "a blank
// inside the number", or "'x' is not a " and `what` ("digit", "DTMF digit").
std::string strayCharacter(std::string_view text, std::size_t at, std::string_view what = "digit");

// Why a code of at most `most` digits is refused: "more than 6 digits".
std::string tooManyDigits(std::size_t most);

inline constexpr std::int64_t kSaturated = 4'000'000'000'000'000'000;

// value x 10^pow10 rounded half away from zero; saturates at ±kSaturated.
std::int64_t roundScaled(const Decimal& d, int pow10);

// A non-negative integer read from all of `text` (digits only); empty text is 0.
// Empty when a character is not a digit.
std::optional<std::int64_t> readCount(std::string_view text);

std::int64_t pow10(int n);

// Formatted output without the heap for short texts.
void assignFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A typed text refused: `reason` into `why` (when asked for), and false.
inline bool refuse(std::string* why, std::string reason) {
    if (why) *why = std::move(reason);
    return false;
}

}  // namespace qx::textnum
