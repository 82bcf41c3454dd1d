/*
 * Converts fixed-point values between stored integers in units of 10^-stored and text with
 * spec.shown decimals. It also runs a fixed-point cell: on commit it parses the typed text onto
 * the step grid within the bounds, then shows the value. After that it handles the key: '.', spin
 * stepping that wraps around, Enter or Space to edit, and digits or '-'.
 */
#include "formats/FixedPoint.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "formats/TextNumbers.h"

namespace qx {
namespace {

// Rounded typed values are clamped to ±(2^30 - 2) before the step grid and the bounds apply.
constexpr std::int64_t kLimit = (std::int64_t{1} << 30) - 2;

std::int64_t toUnits(double shown, int stored) {
    // Rounding rather than truncating keeps, for example, 2.55 at stored 2 as 255 rather than 254.
    return std::llround(shown * static_cast<double>(textnum::pow10(stored)));
}

}  // namespace

std::int64_t fixedPointMinimum(const FixedPointSpec& spec) {
    return toUnits(spec.minimum, spec.stored);
}

std::int64_t fixedPointMaximum(const FixedPointSpec& spec) {
    return toUnits(spec.maximum, spec.stored);
}

void fixedPointText(std::string& out, std::int64_t value, const FixedPointSpec& spec) {
    const std::int64_t unit = textnum::pow10(spec.stored);
    // whole truncates toward zero and fraction is taken unsigned. So value -5 at stored 2, shown 2
    // gives whole 0 and fraction 5, and the sign must come from value itself.
    const std::int64_t whole = value / unit;
    std::int64_t fraction = std::llabs(value % unit);
    // Rescales the fraction from stored to shown decimals. Stored 4, shown 6 multiplies by 100;
    // stored 3, shown 2 divides by 10 and drops the last digit.
    if (spec.shown >= spec.stored)
        fraction *= textnum::pow10(spec.shown - spec.stored);
    else
        fraction /= textnum::pow10(spec.stored - spec.shown);
    char integer[24];
    std::snprintf(integer, sizeof integer, "%s%lld", value < 0 ? "-" : "",
                  static_cast<long long>(std::llabs(whole)));
    textnum::assignFormat(out, "%3s.%0*lld", integer, spec.shown, static_cast<long long>(fraction));
}

std::optional<std::int64_t> parseFixedPoint(std::string_view typed, const FixedPointSpec& spec,
                                            bool* limited, std::string* why) {
    const auto number = textnum::readNumber(typed, {spec.unit, spec.minimum < 0}, why);
    if (!number) return std::nullopt;
    std::int64_t v = std::clamp(textnum::roundScaled(*number, spec.stored), -kLimit, kLimit);
    // Snaps toward zero onto the step grid: with step 25000, 1234567 becomes 1225000. A negative v
    // has a negative remainder, so it also moves toward zero.
    if (spec.step > 1) v -= v % spec.step;
    const std::int64_t in = std::clamp(v, fixedPointMinimum(spec), fixedPointMaximum(spec));
    // limited compares against the snapped value, so only the clamp to the bounds sets it, not the
    // step grid.
    if (limited) *limited = in != v;
    return in;
}

bool formatFixedPoint(CellContext& ctx, std::int64_t& value, const FixedPointSpec& spec) {
    bool changed = false;
    if (ctx.committing()) {
        const auto v = parseFixedPoint(ctx.typed, spec, &ctx.limited, &ctx.why);
        if (v) {
            changed = *v != value;
            value = *v;
        }
        ctx.judge(v.has_value(), changed);
    }
    fixedPointText(ctx.text, value, spec);
    ctx.selectAll();
    if (!ctx.keyPressed()) return changed;

    const std::int64_t lo = fixedPointMinimum(spec);
    const std::int64_t hi = fixedPointMaximum(spec);
    const int key = ctx.key;
    if (key == '.') {
        const std::string shown(textnum::trim(ctx.text));
        // Opens the editor with the caret just after the decimal point.
        ctx.editTextAt(shown, static_cast<int>(shown.find('.')) + 1);
    } else if (spec.spin && key == kKeySpace) {
        // Stepping wraps: past hi it goes to lo, and below lo to hi. Without spin, Space falls
        // through and opens the editor instead.
        value = value + spec.step > hi ? lo : value + spec.step;
        changed = true;
    } else if (spec.spin && key == kKeyBackspace) {
        value = value - spec.step < lo ? hi : value - spec.step;
        changed = true;
    } else if (key == kKeyEnter || key == kKeySpace) {
        const std::string shown(textnum::trim(ctx.text));
        ctx.editText(shown);
    } else if (textnum::isDigit(ctx.keyChar()) || key == '-') {
        ctx.editWith(static_cast<char>(key));
    }
    // The text is rebuilt because a step changed the value after it was first shown.
    if (changed) {
        fixedPointText(ctx.text, value, spec);
        ctx.selectAll();
    }
    return changed;
}

}  // namespace qx
