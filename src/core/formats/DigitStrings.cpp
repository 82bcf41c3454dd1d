/*
 * Formats cells that hold fixed-width hexadecimal digits: a word of n nibbles in one integer, a
 * code of one digit per byte, and a single digit 0-E or 0-F. Each format reads a committed text,
 * through typedDigits or its own one-character test, judges it, then rewrites `text` from the
 * stored value and answers the key pressed. Letters are accepted as digits only when `letters` is
 * set; otherwise only 0-9 are.
 */
#include "formats/DigitStrings.h"

#include <algorithm>

#include "common/HexDigit.h"
#include "formats/TextNumbers.h"

namespace qx {
namespace {

bool accepted(char c, bool letters) {
    return textnum::isDigit(c) || (letters && textnum::isHexDigit(c));
}

// Keys of the digit formats: space, backspace and Enter open the editor on
// the value, an accepted digit opens it with that digit.
void digitKeys(CellContext& ctx, bool letters) {
    const int key = ctx.key;
    if (key == kKeyEnter || key == kKeySpace || key == kKeyBackspace)
        ctx.beginEdit = true;
    else if (accepted(ctx.keyChar(), letters))
        ctx.editWith(ctx.keyChar());
}

}  // namespace

std::optional<std::string> typedDigits(std::string_view typed, std::size_t n, bool letters,
                                       std::string* why) {
    const std::string_view text = textnum::trim(typed);
    if (text.empty()) return std::nullopt;
    std::string reason;
    // The scan stops at the first stray character, so `why` names that one.
    for (std::size_t i = 0; i < text.size() && reason.empty(); ++i)
        if (!accepted(text[i], letters))
            reason = textnum::strayCharacter(text, i, letters ? "hexadecimal digit" : "digit");
    // Length is checked after the characters, so a text with both faults is refused for its stray
    // character.
    if (reason.empty() && text.size() > n) reason = textnum::tooManyDigits(n);
    if (!reason.empty()) {
        if (why) *why = std::move(reason);
        return std::nullopt;
    }
    // Padding on the left: with n 4, "2A" becomes "002A".
    std::string digits(n - text.size(), '0');
    digits += text;
    return digits;
}

void hexWordText(std::string& out, std::int64_t value, int n) {
    out.resize(static_cast<std::size_t>(n));
    // Nibble i comes from shift 4*(n-1-i): with n 4 and value 0x12AB, i 0 takes bits 12-15 and
    // gives "1".
    for (int i = 0; i < n; ++i)
        out[static_cast<std::size_t>(i)] = hexDigitChar((value >> (4 * (n - 1 - i))) & 0xF);
}

bool formatHexWord(CellContext& ctx, std::int64_t& value, int n, bool letters) {
    // At most 8 nibbles, so the word read back fits in 32 bits.
    n = std::clamp(n, 1, 8);
    bool changed = false;
    if (ctx.committing()) {
        const auto digits = typedDigits(ctx.typed, static_cast<std::size_t>(n), letters, &ctx.why);
        if (digits) {
            std::int64_t v = 0;
            for (char c : *digits)
                v = v * 16 + textnum::hexValue(c);
            changed = v != value;
            value = v;
        }
        ctx.judge(digits.has_value(), changed);
    }
    hexWordText(ctx.text, value, n);
    ctx.selectAll();
    digitKeys(ctx, letters);
    return changed;
}

bool formatDigitCode(CellContext& ctx, std::span<std::uint8_t> digits, bool letters) {
    bool changed = false;
    if (ctx.committing()) {
        const auto typed = typedDigits(ctx.typed, digits.size(), letters, &ctx.why);
        if (typed) {
            for (std::size_t i = 0; i < digits.size(); ++i) {
                const auto v = static_cast<std::uint8_t>(textnum::hexValue((*typed)[i]));
                // Every element is written; changed turns true at the first that differs.
                changed = changed || v != digits[i];
                digits[i] = v;
            }
        }
        ctx.judge(typed.has_value(), changed);
    }
    ctx.text.resize(digits.size());
    for (std::size_t i = 0; i < digits.size(); ++i)
        ctx.text[i] = hexDigitChar(digits[i]);
    ctx.selectAll();
    digitKeys(ctx, letters);
    return changed;
}

bool formatSingleDigit(CellContext& ctx, std::int64_t& value, bool allowF) {
    // Without F the highest digit is E, 14.
    const int highest = allowF ? 15 : 14;
    bool changed = false;
    if (ctx.committing()) {
        const std::string_view typed = textnum::trim(ctx.typed);
        // Only a text of exactly one character is read; anything else, or a value above highest,
        // fails the range test.
        const int v = typed.size() == 1 ? textnum::hexValue(typed.front()) : -1;
        const bool read = v >= 0 && v <= highest;
        if (read) {
            changed = v != value;
            value = v;
        }
        ctx.judge(read, changed);
        // judge does not touch `why`, so a longer text gets its reason here.
        if (typed.size() > 1) ctx.why = textnum::tooManyDigits(1);
    }
    // A stored value outside 0-15 shows as an empty cell.
    if (value >= 0 && value <= 15)
        ctx.text.assign(1, hexDigitChar(value));
    else
        ctx.text.clear();
    ctx.selectAll();
    const int key = ctx.key;
    // The same keys as digitKeys, but a typed digit must also lie within 0..highest.
    if (key == kKeyEnter || key == kKeySpace || key == kKeyBackspace) {
        ctx.beginEdit = true;
    } else {
        const int v = textnum::hexValue(ctx.keyChar());
        if (v >= 0 && v <= highest) ctx.editWith(ctx.keyChar());
    }
    return changed;
}

}  // namespace qx
