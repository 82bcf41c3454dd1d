/*
 * Turns typed and stored texts into exact decimal numbers, and builds the short texts and refusal
 * messages the value formats show. readNumber checks a whole typed text against a NumberForm and
 * passes only the number part on to readDecimal. readDecimal keeps up to 18 significant digits as
 * an integer and a power-of-ten scale. roundScaled then brings that Decimal to a cell's integer
 * units, rounding and saturating at kSaturated. When a text is refused, refuseTail, strayCharacter
 * and quotedCharacter word the reason through refuse.
 */
#include "formats/TextNumbers.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include "common/HexDigit.h"
#include "common/TextCase.h"

namespace qx::textnum {
namespace {

// Significant digits kept while reading; more than this in the integer part
// makes the number huge.
constexpr int kMaxDigits = 18;

// Bytes 0-32 and DEL count as trimmed; the unsigned cast keeps bytes 0x80 and above, such as UTF-8
// sequences, from comparing as negative and being trimmed.
bool isTrimmed(char c) {
    return static_cast<unsigned char>(c) <= ' ' || c == 0x7F;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Why the text after a number is not the cell's unit: the first character
// that has no place there.
void refuseTail(std::string_view tail, bool afterBlank, bool anyDigit, const NumberForm& form,
                std::string* why) {
    // The checks run in order: a digit or '.' after a blank means a split number ("146 52");
    // letters and blanks after digits mean a wrong unit ("2.5sec" with unit "s"); a comma gets its
    // own hint; anything else is named as a stray character. The tail never starts with a blank,
    // since readNumber skips blanks before calling.
    const char c = tail.front();
    if (afterBlank && (isDigit(c) || c == '.')) {
        refuse(why, "a blank inside the number");
    } else if (anyDigit && !form.unit.empty() && std::all_of(tail.begin(), tail.end(), [](char x) {
                   return isLetter(x) || isBlank(x);
               })) {
        refuse(why, "the unit is " + std::string(form.unit) + ", not '" + std::string(tail) + "'");
    } else if (c == ',') {
        refuse(why, "',' is not a digit (the decimal point is '.')");
    } else {
        refuse(why, strayCharacter(tail, 0));
    }
}

}  // namespace

std::string_view trim(std::string_view text) {
    while (!text.empty() && isTrimmed(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isTrimmed(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c) {
    return hexValue(c) >= 0;
}

int hexValue(char c) {
    return hexDigitValue(c);
}

std::optional<Decimal> readDecimal(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    Decimal d;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) d.negative = text[i++] == '-';
    int kept = 0;
    bool any = false;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        any = true;
        // Leading zeros of the integer part are skipped, so they do not count toward the kept
        // digits.
        if (kept == 0 && text[i] == '0') continue;
        // Eighteen kept digits hold `digits` below 10^18, which fits int64; each further integer
        // digit only marks the number huge.
        if (kept == kMaxDigits) {
            d.huge = true;
            continue;
        }
        d.digits = d.digits * 10 + (text[i] - '0');
        ++kept;
    }
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && isDigit(text[i]); ++i) {
            any = true;
            // Fraction digits past the kept ones are dropped, not rounded; zeros right after the
            // point still raise the scale without counting as kept, so "0.0012" gives digits 12,
            // scale 4.
            if (d.huge || kept == kMaxDigits) continue;
            d.digits = d.digits * 10 + (text[i] - '0');
            ++d.scale;
            if (d.digits != 0) ++kept;
        }
    }
    if (!any) return std::nullopt;
    return d;
}

std::optional<Decimal> readNumber(std::string_view typed, const NumberForm& form,
                                  std::string* why) {
    const std::string_view t = trim(typed);
    // A text without a digit gets no reason of its own (an empty one, a
    // word): the form the cell takes tells what is wanted.
    if (std::none_of(t.begin(), t.end(), isDigit)) return std::nullopt;
    std::size_t end = 0;
    const bool minus = !t.empty() && t[0] == '-';
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) ++end;
    bool anyDigit = false;
    bool point = false;
    // `end` passes digits and at most one '.' and stops at the first other character; a sign at
    // index 0 was already passed.
    for (; end < t.size(); ++end) {
        if (isDigit(t[end])) {
            anyDigit = true;
        } else if (t[end] == '.' && !point) {
            point = true;
        } else if (t[end] == '.') {
            refuse(why, "a second decimal point");
            return std::nullopt;
        } else {
            break;
        }
    }
    std::size_t tail = end;
    while (tail < t.size() && isBlank(t[tail]))
        ++tail;
    const std::string_view rest = t.substr(tail);
    // After the blanks, what follows the number must be the whole unit in any letter case: "146.52
    // mhz" with unit "MHz" leaves rest "mhz" and passes.
    if (!rest.empty() && !(!form.unit.empty() && equalsIgnoringCase(rest, form.unit))) {
        refuseTail(rest, tail > end, anyDigit, form, why);
        return std::nullopt;
    }
    if (minus && !form.negative) {
        refuse(why, "a negative value");
        return std::nullopt;
    }
    // The sign stays in the text readDecimal reads, so it sets `negative`; "5." and ".5" both
    // read, each having a digit.
    return readDecimal(t.substr(0, end));
}

std::string quotedCharacter(std::string_view text, std::size_t at) {
    if (at >= text.size()) return "''";
    std::size_t n = 1;
    // A lead byte 0xC0 or above takes the continuation bytes (10xxxxxx) that follow it; any other
    // byte is quoted alone.
    if (static_cast<unsigned char>(text[at]) >= 0xC0)
        while (at + n < text.size() && (static_cast<unsigned char>(text[at + n]) & 0xC0) == 0x80)
            ++n;
    return "'" + std::string(text.substr(at, n)) + "'";
}

std::string strayCharacter(std::string_view text, std::size_t at, std::string_view what) {
    if (at < text.size() && isBlank(text[at])) return "a blank inside the number";
    return quotedCharacter(text, at) + " is not a " + std::string(what);
}

std::string tooManyDigits(std::size_t most) {
    return "more than " + std::to_string(most) + (most == 1 ? " digit" : " digits");
}

std::int64_t pow10(int n) {
    // Exact for n up to 18; 10^19 is beyond int64.
    std::int64_t p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

std::int64_t roundScaled(const Decimal& d, int pow10Exp) {
    std::int64_t magnitude;
    if (d.huge) {
        magnitude = kSaturated;
    } else {
        // shift is the power of ten the digits must still be multiplied by: 146.521 (digits
        // 146521, scale 3) at pow10Exp 6 gives shift 3 and 146521000.
        const int shift = pow10Exp - d.scale;
        if (shift >= 0) {
            magnitude = d.digits;
            // Multiplying only while at most kSaturated/10 keeps the product at or below
            // kSaturated.
            for (int i = 0; i < shift && magnitude != kSaturated; ++i)
                magnitude = magnitude > kSaturated / 10 ? kSaturated : magnitude * 10;
        } else if (-shift > kMaxDigits) {
            magnitude = 0;
        } else {
            const std::int64_t div = pow10(-shift);
            magnitude = d.digits / div;
            // Rounding half up on the magnitude, with the sign applied after, rounds half away
            // from zero: 0.15 at pow10Exp 1 gives 15/10 = 1, remainder 5, 2×5 ≥ 10, so 2; -0.15
            // gives -2.
            if (2 * (d.digits % div) >= div) ++magnitude;
        }
    }
    return d.negative ? -magnitude : magnitude;
}

std::optional<std::int64_t> readCount(std::string_view text) {
    std::int64_t v = 0;
    for (char c : text) {
        // A sign or blank refuses the text like any other non-digit.
        if (!isDigit(c)) return std::nullopt;
        // Once saturated the count stays there: multiplying on would overflow.
        v = v > (kSaturated - (c - '0')) / 10 ? kSaturated : v * 10 + (c - '0');
    }
    return v;
}

void assignFormat(std::string& out, const char* format, ...) {
    // Short texts (a cell's value) are made without allocating; a message
    // with a long file name in it is made whole, never cut.
    char buffer[64];
    va_list args;
    va_start(args, format);
    va_list again;
    // vsnprintf uses up the va_list, so a copy is kept for the second pass when the text outgrows
    // the buffer.
    va_copy(again, args);
    // n is the full length the text needs, without its NUL, even when the buffer cut it short; it
    // is negative only on an encoding error.
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) {
        out.clear();
    } else if (static_cast<std::size_t>(n) < sizeof buffer) {
        out.assign(buffer, static_cast<std::size_t>(n));
    } else {
        out.resize(static_cast<std::size_t>(n));
        // A std::string keeps a NUL slot past size(), so n + 1 bytes fit.
        std::vsnprintf(out.data(), static_cast<std::size_t>(n) + 1, format, again);
    }
    va_end(again);
}

}  // namespace qx::textnum
