/*
 * Shows and reads timer values kept as integer units (spec.unitsPerSecond per second). timerText
 * draws units as seconds with three decimals, and parseTimer turns a typed time or "off" into
 * units clamped to the spec's bounds. formatTimer runs a cell with both: a commit is parsed and
 * judged before the text is redrawn, and Space and Backspace then step the value with wraparound.
 */
#include "formats/Timer.h"

#include <algorithm>

#include "common/TextCase.h"
#include "formats/TextNumbers.h"

namespace qx {

void timerText(std::string& out, std::int64_t value, const TimerSpec& spec,
               std::string_view offText) {
    if (value == 0 && !offText.empty()) {
        out.assign(offText);
        return;
    }
    // A unitsPerSecond below 1 counts as 1, so nothing divides by zero. The thousandths are
    // truncated: 3 units at 20 per second give 3000/20 = 150, shown "  0.150".
    const std::int64_t u = std::max(spec.unitsPerSecond, 1);
    textnum::assignFormat(out, "%3lld.%03lld", static_cast<long long>(value / u),
                          static_cast<long long>((value * 1000 / u) % 1000));
    // Up to spec.trim trailing zeros go, and the point with them once every decimal is gone: trim
    // 4 turns "  1.000" into "  1"; trim 2 turns "  0.150" into "  0.15".
    for (int i = 0; i < spec.trim && !out.empty(); ++i) {
        const char last = out.back();
        if (last != '0' && last != '.') break;
        out.pop_back();
        if (last == '.') break;
    }
}

std::optional<std::int64_t> parseTimer(std::string_view typed, const TimerSpec& spec, bool* limited,
                                       std::string* why) {
    const std::string_view word = textnum::trim(typed);
    if (equalsIgnoringCase(word, "off") || equalsIgnoringCase(word, "of"))
        return std::clamp<std::int64_t>(0, spec.minimum, spec.maximum);
    auto number = textnum::readNumber(typed, {"s", false}, why);
    if (!number) return std::nullopt;
    // Decimals past the ninth change nothing below; a day of seconds is
    // beyond every timer.
    for (; number->scale > 9; --number->scale)
        number->digits /= 10;
    if (number->huge || number->digits / textnum::pow10(number->scale) > 86400) {
        if (limited) *limited = true;
        return spec.maximum;
    }
    // (number + 0.0005) x units, truncated: the half thousandth absorbs the
    // rounding of texts such as 0.15 s in twentieths.
    const int scale = std::max(number->scale, 4);
    const std::int64_t n =
        number->digits * textnum::pow10(scale - number->scale) + 5 * textnum::pow10(scale - 4);
    // With 3 units per second, "0.333" gives 3330 at scale 4, plus 5 is 3335, times 3 is 10005,
    // over 10^4 is 1; the text shown for 1 unit reads back as 1, where 9990/10^4 would give 0.
    const std::int64_t v = n * std::max(spec.unitsPerSecond, 1) / textnum::pow10(scale);
    const std::int64_t in = std::clamp(v, spec.minimum, spec.maximum);
    if (limited) *limited = in != v;
    return in;
}

bool formatTimer(CellContext& ctx, std::int64_t& value, const TimerSpec& spec,
                 std::string_view offText) {
    bool changed = false;
    if (ctx.committing()) {
        const auto v = parseTimer(ctx.typed, spec, &ctx.limited, &ctx.why);
        if (v) {
            changed = *v != value;
            value = *v;
        }
        ctx.judge(v.has_value(), changed);
    }
    // A key press shows the number, so that the editor opens on it.
    const std::string_view off = spec.off && !ctx.keyPressed() ? offText : std::string_view();
    timerText(ctx.text, value, spec, off);
    ctx.selectAll();
    if (!ctx.keyPressed()) return changed;

    const int key = ctx.key;
    if (key == kKeySpace) {
        // Space and Backspace step one unit and wrap: past maximum comes minimum, below minimum
        // comes maximum.
        value = value + 1 > spec.maximum ? spec.minimum : value + 1;
        changed = true;
    } else if (key == kKeyBackspace) {
        value = value - 1 < spec.minimum ? spec.maximum : value - 1;
        changed = true;
    } else if (key == kKeyEnter) {
        // timerText pads the seconds to three places, so the editor gets the text without its
        // leading spaces.
        const std::string shown(textnum::trim(ctx.text));
        ctx.editText(shown);
    } else if (textnum::isDigit(ctx.keyChar()) || key == '.' || key == 'o' || key == 'O') {
        ctx.editWith(static_cast<char>(key));
    }
    if (changed) {
        timerText(ctx.text, value, spec, off);
        ctx.selectAll();
    }
    return changed;
}

}  // namespace qx
