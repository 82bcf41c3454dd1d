/*
 * Converts a tone length between its stored byte and thousandths of a second, reads typed seconds,
 * and edits the byte in a cell. A byte times 10.9375, rounded, gives thousandths; the way back
 * multiplies by about 1/10.9375 and keeps the low 8 bits. Space and backspace step by one byte's
 * worth and wrap at the bounds.
 */
#include "formats/ScaledLength.h"

#include <algorithm>
#include <cmath>

#include "formats/TextNumbers.h"

namespace qx {
namespace {

constexpr double kScale = 10.9375;
constexpr double kInverse = 0.0914285714285714;
constexpr std::int64_t kStep = 11;

}  // namespace

std::int64_t lengthThousandths(std::uint8_t stored) {
    // Byte 1 gives 11 and byte 255 gives 2789 (2789.06 rounded); byte 0 gives 0, below kLengthMin.
    return std::llround(stored * kScale);
}

std::uint8_t lengthByte(std::int64_t thousandths) {
    // 2789 gives 254.99, rounded to 255; 10 gives 0.91, rounded to 1.
    return static_cast<std::uint8_t>(std::llround(static_cast<double>(thousandths) * kInverse) &
                                     0xFF);
}

void lengthText(std::string& out, std::uint8_t stored) {
    const std::int64_t t = lengthThousandths(stored);
    // 2789 shows as "  2.789" and 11 as "  0.011".
    textnum::assignFormat(out, "%3lld.%03lld", static_cast<long long>(t / 1000),
                          static_cast<long long>(t % 1000));
}

std::optional<std::int64_t> parseLength(std::string_view typed, bool* limited, std::string* why) {
    const auto number = textnum::readNumber(typed, {"s", false}, why);
    if (!number) return std::nullopt;
    // The number is rounded to three decimals, giving thousandths, then clamped to 10..2789.
    const std::int64_t v = textnum::roundScaled(*number, 3);
    const std::int64_t in = std::clamp(v, kLengthMin, kLengthMax);
    if (limited) *limited = in != v;
    return in;
}

bool formatScaledLength(CellContext& ctx, std::uint8_t& stored) {
    const std::uint8_t before = stored;
    if (ctx.committing()) {
        const auto t = parseLength(ctx.typed, &ctx.limited, &ctx.why);
        if (t) stored = lengthByte(*t);
        ctx.judge(t.has_value(), stored != before);
    }
    if (ctx.key == kKeySpace || ctx.key == kKeyBackspace) {
        // An 11-thousandths step is about one byte. Byte 1 (11) stepped back gives 0, which wraps
        // to 2789 and stores as byte 255.
        std::int64_t t = lengthThousandths(stored) + (ctx.key == kKeySpace ? kStep : -kStep);
        if (t < kLengthMin) t = kLengthMax;
        if (t > kLengthMax) t = kLengthMin;
        stored = lengthByte(t);
    }
    lengthText(ctx.text, stored);
    ctx.selectAll();
    if (ctx.key == kKeyEnter) {
        const std::string shown(textnum::trim(ctx.text));
        ctx.editText(shown);
    } else if (textnum::isDigit(ctx.keyChar()) || ctx.key == '.') {
        ctx.editWith(ctx.keyChar());
    }
    return stored != before;
}

}  // namespace qx
