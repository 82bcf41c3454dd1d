#include "formats/TextNumbers.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include "common/HexDigit.h"

namespace qx::textnum {
namespace {

// Significant digits kept while reading; more than this in the integer part
// makes the number huge.
constexpr int kMaxDigits = 18;

bool isTrimmed(char c) {
    return static_cast<unsigned char>(c) <= ' ' || c == 0x7F;
}

}  // namespace

std::string keepOnly(std::string_view text, std::string_view allowed, std::size_t limit) {
    std::string out;
    for (char c : text) {
        if (out.size() >= limit) break;
        if (allowed.find(c) != std::string_view::npos) out += c;
    }
    return out;
}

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

bool startsWithOff(std::string_view text) {
    return text.size() >= 2 && (text[0] == 'o' || text[0] == 'O') &&
           (text[1] == 'f' || text[1] == 'F');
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
        if (kept == 0 && text[i] == '0') continue;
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
            if (d.huge || kept == kMaxDigits) continue;
            d.digits = d.digits * 10 + (text[i] - '0');
            ++d.scale;
            if (d.digits != 0) ++kept;
        }
    }
    if (!any) return std::nullopt;
    return d;
}

std::int64_t pow10(int n) {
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
        const int shift = pow10Exp - d.scale;
        if (shift >= 0) {
            magnitude = d.digits;
            for (int i = 0; i < shift && magnitude != kSaturated; ++i)
                magnitude = magnitude > kSaturated / 10 ? kSaturated : magnitude * 10;
        } else if (-shift > kMaxDigits) {
            magnitude = 0;
        } else {
            const std::int64_t div = pow10(-shift);
            magnitude = d.digits / div;
            if (2 * (d.digits % div) >= div) ++magnitude;
        }
    }
    return d.negative ? -magnitude : magnitude;
}

std::optional<std::int64_t> readCount(std::string_view text) {
    std::int64_t v = 0;
    for (char c : text) {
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
    va_copy(again, args);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) {
        out.clear();
    } else if (static_cast<std::size_t>(n) < sizeof buffer) {
        out.assign(buffer, static_cast<std::size_t>(n));
    } else {
        out.resize(static_cast<std::size_t>(n));
        std::vsnprintf(out.data(), static_cast<std::size_t>(n) + 1, format, again);
    }
    va_end(again);
}

}  // namespace qx::textnum
