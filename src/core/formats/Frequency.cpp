/*
 * Parses, snaps and shows radio frequencies held in hertz, and runs the frequency cells of a
 * record that has receive and transmit fields. Typed megahertz go through readMegahertz for bounds
 * and, optionally, exactness. parseFrequency then refuses zero and rounds up onto the 2.5 or 3.125
 * kHz grid. formatFrequency writes the receive or transmit field, may derive transmit from
 * receive, and inhibits a channel left at 0. It then shows an empty cell, "<-" or the number, and
 * opens the editor according to the key.
 */
#include "formats/Frequency.h"

#include <algorithm>

#include "formats/TextNumbers.h"

namespace qx {
namespace {

using textnum::refuse;

constexpr std::int64_t kMHz = 1000000;
constexpr textnum::NumberForm kMegahertz{"MHz", false};

// A typed number that is zero, as a cell holding no frequency shows it.
bool readsAsZero(std::string_view typed) {
    const auto d = textnum::readNumber(typed, kMegahertz);
    // Huge numbers are excluded, so only a number that is really zero counts.
    return d && !d->huge && d->digits == 0;
}

// "799.99995": the highest frequency as a person writes it.
std::string highestMegahertz() {
    std::string text;
    frequencyText(text, codec::kMaxFrequency);
    // Trailing zeros come off, then the point if no decimals are left; the integer part before the
    // point stops the trimming.
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}

}  // namespace

std::optional<std::int64_t> snapToGrid(std::int64_t hz) {
    // tolerance becomes the largest power of ten, up to 100000, that divides hz. That is roughly
    // how far the typed digits leave the value open. For 145012000 it is 1000.
    std::int64_t tolerance = 1;
    while (tolerance < 100000 && hz % (tolerance * 10) == 0)
        tolerance *= 10;
    // Starts at hz rounded down to 100 kHz, which is a multiple of 625, and takes the first grid
    // point at or above hz within the tolerance. 145012000 snaps to 145012500. 145012345 has
    // tolerance 1, is not itself on the grid, and gives nullopt.
    for (std::int64_t c = hz / 100000 * 100000; c <= hz + tolerance - 1; c += 625) {
        if (c >= hz && (c % 2500 == 0 || c % 3125 == 0)) return c;
    }
    return std::nullopt;
}

std::optional<std::int64_t> readMegahertz(std::string_view typed, std::string* why, bool exact) {
    const auto number = textnum::readNumber(typed, kMegahertz, why);
    if (!number) return std::nullopt;
    if (exact && !number->huge) {
        textnum::Decimal d = *number;
        // In exact mode, any digit past the sixth decimal must be 0: "145.0000000" passes, but
        // "145.0000001" is refused.
        for (; d.scale > 6; --d.scale, d.digits /= 10)
            if (d.digits % 10 != 0) {
                refuse(why, "a fraction of a hertz (more than six decimals)");
                return std::nullopt;
            }
    }
    // A huge number saturates, so it fails the upper bound below.
    const std::int64_t hz = number->huge ? textnum::kSaturated : textnum::roundScaled(*number, 6);
    if (hz > codec::kMaxFrequency) {
        refuse(why, "above " + highestMegahertz() + " MHz");
        return std::nullopt;
    }
    return hz;
}

std::optional<std::int64_t> parseFrequency(std::string_view typed, std::string* why) {
    const auto hz = readMegahertz(typed, why);
    if (!hz) return std::nullopt;
    if (*hz == 0) {
        refuse(why, std::string(kZeroFrequency));
        return std::nullopt;
    }
    const auto snapped = snapToGrid(*hz);
    if (!snapped) {
        refuse(why, "not on the 2.5 / 3.125 kHz grid");
        return std::nullopt;
    }
    // Rounding up onto the grid can pass the maximum, so the result is capped.
    return std::min(*snapped, codec::kMaxFrequency);
}

void frequencyText(std::string& out, std::int64_t hz) {
    hz = std::clamp<std::int64_t>(hz, 0, codec::kMaxFrequency);
    // For example, 145012500 shows as "145.012500".
    textnum::assignFormat(out, "%d.%06d", static_cast<int>(hz / kMHz), static_cast<int>(hz % kMHz));
}

std::int64_t duplexOffset(Duplex duplex, std::int64_t receiveHz) {
    if (duplex == Duplex::None) return 0;
    // Any duplex other than None gives 5 MHz below 470 MHz and 3 MHz from 470 MHz up.
    return receiveHz < 470000000 ? 5000000 : 3000000;
}

bool formatFrequency(CellContext& ctx, FieldAccess& fa, const FrequencyParams& p) {
    bool changed = false;
    if (ctx.committing()) {
        const std::int64_t oldRx = fa.value(p.receiveField);
        const std::int64_t oldTx = fa.value(p.transmitField);
        std::optional<std::int64_t> hz;
        // "<-" is what a transmit cell shows for the receive frequency.
        if (!p.receive && oldRx != 0 && textnum::trim(ctx.typed) == "<-")
            hz = oldRx;
        else
            hz = parseFrequency(ctx.typed, &ctx.why);
        // No frequency is set to 0 by typing, but a cell that holds 0 takes
        // its own text back.
        const bool ownZero = !hz && (p.receive ? oldRx : oldTx) == 0 && readsAsZero(ctx.typed);
        // Accepting zero for a cell that already holds 0 means clearing the refusal parseFrequency
        // gave for it.
        if (ownZero) ctx.why.clear();
        if (hz) {
            if (!p.receive) {
                changed = *hz != oldTx;
                fa.setValue(p.transmitField, *hz);
            } else {
                changed = *hz != oldRx;
                fa.setValue(p.receiveField, *hz);
                // When the record is not in use, transmit is set to receive plus the duplex
                // offset, snapped and capped, and the change counts even if the values match.
                // Otherwise a transmit frequency that equalled the old receive follows the new
                // one. That only happens when receive changed, so changed already covers it.
                if (!fa.inUse()) {
                    const std::int64_t tx = *hz + duplexOffset(p.duplex, *hz);
                    fa.setValue(p.transmitField,
                                std::min(snapToGrid(tx).value_or(tx), codec::kMaxFrequency));
                    changed = true;
                } else if (oldTx == oldRx) {
                    fa.setValue(p.transmitField, *hz);
                }
            }
        }
        // A channel whose receive frequency stays 0 is inhibited, whichever
        // of its values the text was; a refused text changes nothing.
        if ((hz || ownZero) && p.channel && fa.value(p.receiveField) == 0 &&
            fa.value(FieldId::Mch_Inh) == 0) {
            fa.setValue(FieldId::Mch_Inh, 1);
            changed = true;
        }
        ctx.judge(hz.has_value() || ownZero, changed);
    }

    const std::int64_t rx = fa.value(p.receiveField);
    const std::int64_t own = fa.value(p.receive ? p.receiveField : p.transmitField);
    // A receive frequency of 0 blanks both cells, even a transmit cell whose own field is nonzero.
    if (rx == 0) {
        ctx.show("");
        ctx.mark = 0;
    } else if (!p.receive && own == rx) {
        ctx.show("<-");
        ctx.mark = kMarkSame;
    } else {
        frequencyText(ctx.text, own);
        ctx.selectAll();
        ctx.mark = kMarkNormal;
    }
    if (!ctx.keyPressed()) return changed;

    // The editor always opens on the number, also where "<-" is shown.
    std::string number;
    // number stays empty when there is no receive frequency, so the editor opens blank.
    if (rx != 0) frequencyText(number, own);
    const int key = ctx.key;
    if (key == kKeyEnter || key == kKeySpace || key == kKeyBackspace) {
        ctx.editText(number);
    } else if (key == '.') {
        // With no number shown, '.' opens the editor on "." alone; otherwise the caret goes just
        // after the decimal point.
        const auto dot = number.find('.');
        if (dot == std::string::npos)
            ctx.editTextAt(".", 1);
        else
            ctx.editTextAt(number, static_cast<int>(dot) + 1);
    } else if (key == '=' && !p.receive) {
        // '=' on a transmit cell opens the editor filled with the receive frequency.
        std::string receive;
        if (rx != 0) frequencyText(receive, rx);
        ctx.editText(receive);
    } else if (textnum::isDigit(ctx.keyChar())) {
        ctx.editWith(static_cast<char>(key));
    }
    return changed;
}

}  // namespace qx
