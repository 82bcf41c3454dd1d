/*
 * Picks a value from a named selection list, shows the caption of the chosen value, and matches
 * typed text to a choice. Typed text is trimmed and upper-cased. It is then matched by caption,
 * where a whole caption wins over the first caption that begins with the text, or by the choice
 * whose leading number lies nearest. formatListChoice takes, in this order of precedence, a pick
 * from the shown list, a committed text, or a space or backspace step. All choices, captions and
 * steps come from the SelectionLists passed in.
 */
#include "formats/ListChoice.h"

#include <algorithm>
#include <cmath>

#include "formats/TextNumbers.h"

namespace qx {
namespace {

double numberOf(const textnum::Decimal& d) {
    // The scale is capped at 18 so pow10 stays within 64 bits; digits 125 at scale 1 give 12.5.
    const double v =
        static_cast<double>(d.digits) / static_cast<double>(textnum::pow10(std::min(d.scale, 18)));
    return d.negative ? -v : v;
}

// A caption that does not begin with a number counts as 0, so that "Off"
// answers a typed "of".
double captionNumber(std::string_view caption) {
    const auto d = textnum::readDecimal(textnum::trim(caption));
    return d ? numberOf(*d) : 0.0;
}

std::optional<int> byWholeCaption(std::string_view wanted,
                                  std::span<const SelectionChoice> choices) {
    for (const SelectionChoice& c : choices)
        if (textnum::upper(textnum::trim(c.caption)) == wanted) return c.value;
    return std::nullopt;
}

// The caption typed whole wins over one that merely begins with the text, so
// that every caption picks itself.
std::optional<int> byCaption(std::string_view wanted, std::span<const SelectionChoice> choices) {
    if (const auto v = byWholeCaption(wanted, choices)) return v;
    for (const SelectionChoice& c : choices) {
        const std::string caption = textnum::upper(textnum::trim(c.caption));
        // True only when the caption begins with `wanted`; the first such choice in list order
        // wins, and a text longer than the caption never matches.
        if (caption.compare(0, wanted.size(), wanted) == 0) return c.value;
    }
    return std::nullopt;
}

std::optional<int> byNumber(std::string_view wanted, std::span<const SelectionChoice> choices) {
    double target;
    // Both spellings stand for 0, since number cells open their editor on 'o' as well as on
    // digits.
    if (wanted == "OF" || wanted == "OFF") {
        target = 0;
    } else {
        // Captions may be negative numbers (levels in dB).
        const auto d = textnum::readNumber(wanted, {{}, true});
        // A number too large to read picks nothing.
        if (!d || d->huge) return std::nullopt;
        target = numberOf(*d);
    }
    std::optional<int> best;
    double bestDistance = 0;
    for (const SelectionChoice& c : choices) {
        const double distance = std::fabs(captionNumber(c.caption) - target);
        // The strict comparison keeps the earliest of equally near choices: target 5 among
        // captions "0" and "10" picks "0". No choices give no pick.
        if (!best || distance < bestDistance) {
            best = c.value;
            bestDistance = distance;
        }
    }
    return best;
}

bool opensEditor(char c, ListMatch match) {
    // Number cells open the editor only on a digit or 'o'; other cells open it on any character.
    if (match == ListMatch::Number) return textnum::isDigit(c) || c == 'o' || c == 'O';
    return c != 0;
}

}  // namespace

std::optional<int> matchChoice(std::string_view typed, std::span<const SelectionChoice> choices,
                               ListMatch match) {
    const std::string wanted = textnum::upper(textnum::trim(typed));
    if (wanted.empty()) return std::nullopt;
    switch (match) {
        case ListMatch::Number:
            return byNumber(wanted, choices);
        case ListMatch::Caption:
            return byCaption(wanted, choices);
        case ListMatch::CaptionOrNumber:
            // A single character picks nothing here, though formatListChoice still retries it as a
            // caption.
            if (wanted.size() < 2) return std::nullopt;
            if (const auto v = byCaption(wanted, choices)) return v;
            return byNumber(wanted, choices);
    }
    return std::nullopt;
}

std::optional<int> exactChoice(std::string_view typed, std::span<const SelectionChoice> choices) {
    const std::string wanted = textnum::upper(textnum::trim(typed));
    if (wanted.empty()) return std::nullopt;
    return byWholeCaption(wanted, choices);
}

bool formatListChoice(CellContext& ctx, std::int64_t& value, const ListChoiceParams& p,
                      SelectionLists& lists) {
    const std::int64_t before = value;
    // The value is clamped into the int range before the lists look it up.
    const int current = static_cast<int>(std::clamp<std::int64_t>(value, -0x7FFFFFFF, 0x7FFFFFFF));
    if (ctx.choiceFrom(p.list)) {
        // A pick is taken only when the list holds its value; otherwise the value stays and the
        // pick is judged refused.
        const bool listed = lists.contains(p.list, p.item, ctx.choiceValue);
        if (listed) value = ctx.choiceValue;
        ctx.judge(listed, value != before);
    } else if (ctx.committing()) {
        // The editor opens on a typed character in the match the cell uses;
        // a text typed whole may also be the caption the cell shows.
        auto v = matchChoice(ctx.typed, lists.choices(p.list, p.item), p.match);
        if (!v && p.match != ListMatch::Caption)
            v = matchChoice(ctx.typed, lists.choices(p.list, p.item), ListMatch::Caption);
        if (v) value = *v;
        ctx.judge(v.has_value(), value != before);
    } else if (ctx.key == kKeySpace || ctx.key == kKeyBackspace) {
        // A value that is no choice steps to the first choice forward or the last backward.
        value = lists.step(p.list, p.item, current, ctx.key == kKeySpace ? 1 : -1);
    }

    // A value that is no choice shows the caption "error".
    ctx.show(
        lists.caption(p.list, p.item,
                      static_cast<int>(std::clamp<std::int64_t>(value, -0x7FFFFFFF, 0x7FFFFFFF))));
    if (ctx.key == kKeyEnter) {
        ctx.showList(p.list);
    } else if (opensEditor(ctx.keyChar(), p.match)) {
        ctx.editWith(ctx.keyChar());
        // A typed number may be at most kListEditLimit characters long.
        if (p.match == ListMatch::Number) ctx.editLimit = kListEditLimit;
    }
    // Landing on the value already held reports no change.
    return value != before;
}

}  // namespace qx
