/*
 * Reads, steps and shows decimal and hexadecimal identifier cells held as a 64-bit value. Each
 * format function first takes a committed typed text and reports it through ctx.judge, then
 * handles keys, then rewrites the shown text with all of it selected, and finally decides from the
 * key whether an editor opens. A decimal is refused outside its bounds and steps with space and
 * backspace. A hex value is clamped into its bounds, or refused when refuseOutside is set. Both
 * return whether the value changed.
 */
#include "formats/Identifiers.h"

#include <algorithm>
#include <string>

#include "formats/TextNumbers.h"

namespace qx {
namespace {

// Whether every character of the trimmed text is a hexadecimal digit; when
// not, `why` tells the first that is none.
bool readHex(std::string_view text, std::string& why) {
    // An empty text is refused with `why` left as it was.
    if (text.empty()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (textnum::isHexDigit(text[i])) continue;
        why = textnum::strayCharacter(text, i, "hexadecimal digit");
        return false;
    }
    return true;
}

}  // namespace

bool formatDecimalId(CellContext& ctx, std::int64_t& value, const DecimalIdParams& p) {
    bool changed = false;
    if (ctx.committing()) {
        // The second reader flag follows whether the lower bound is negative, as ListChoice passes
        // true where captions may be negative.
        const auto number = textnum::readNumber(ctx.typed, {{}, p.minimum < 0}, &ctx.why);
        bool read = false;
        if (number) {
            const std::int64_t v = textnum::roundScaled(*number, 0);
            // The rounded value must lie within the bounds; unlike the hex cell nothing is
            // clamped, so the cell keeps its old value when this fails.
            if (v >= p.minimum && v <= p.maximum) {
                changed = v != value;
                value = v;
                read = true;
            }
        }
        ctx.judge(read, changed);
    }
    if (ctx.key == kKeySpace) {
        // With minimum 1, maximum 999 and value 999, space gives 1 when wrapping and stays at 999
        // otherwise; backspace mirrors this at the lower bound.
        value = value + 1 > p.maximum ? (p.wrap ? p.minimum : p.maximum) : value + 1;
        changed = true;
    } else if (ctx.key == kKeyBackspace) {
        value = value - 1 < p.minimum ? (p.wrap ? p.maximum : p.minimum) : value - 1;
        changed = true;
    }
    // The width is clamped to 0..20 characters; width 3 and value 7 show as "007".
    if (p.noPadding)
        textnum::assignFormat(ctx.text, "%lld", static_cast<long long>(value));
    else
        textnum::assignFormat(ctx.text, "%0*lld", std::clamp(p.width, 0, 20),
                              static_cast<long long>(value));
    ctx.selectAll();
    // A digit, or '-' when negatives are allowed, opens the editor with that character typed;
    // Enter edits the shown text.
    if (ctx.key == kKeyEnter)
        ctx.beginEdit = true;
    else if (textnum::isDigit(ctx.keyChar()) || (ctx.key == '-' && p.minimum < 0))
        ctx.editWith(ctx.keyChar());
    return changed;
}

bool formatHexId(CellContext& ctx, std::int64_t& value, const HexIdParams& p) {
    // The shown width is held to 1..15 hexadecimal digits.
    const int digits = std::clamp(p.digits, 1, 15);
    bool changed = false;
    if (ctx.committing()) {
        const std::string_view text = textnum::trim(ctx.typed);
        bool read = readHex(text, ctx.why);
        if (read) {
            // Beyond 15 digits the value only grows past every bound.
            std::int64_t v = 0;
            // Once v reaches 2^56 it stays there, so v * 16 + 15 stays below 2^61 and never
            // overflows.
            for (char c : text)
                v = v >= std::int64_t{1} << 56 ? v : v * 16 + textnum::hexValue(c);
            // With bounds 0..0xFF, a typed "1FF" is refused here, or otherwise becomes 0xFF with
            // ctx.limited set.
            if (p.refuseOutside) read = v >= p.minimum && v <= p.maximum;
            if (read) {
                const std::int64_t in = std::clamp(v, p.minimum, p.maximum);
                ctx.limited = in != v;
                changed = in != value;
                value = in;
            }
        }
        ctx.judge(read, changed);
    }
    // Zero-padded upper-case hexadecimal; with 4 digits, 42 shows as "002A".
    textnum::assignFormat(ctx.text, "%0*llX", digits, static_cast<unsigned long long>(value));
    ctx.selectAll();
    const int key = ctx.key;
    // A hex cell has no stepping: Enter, space and backspace all begin editing the shown text.
    if (key == kKeyEnter || key == kKeySpace || key == kKeyBackspace)
        ctx.beginEdit = true;
    else if (textnum::isHexDigit(ctx.keyChar()))
        ctx.editWith(ctx.keyChar());
    return changed;
}

}  // namespace qx
