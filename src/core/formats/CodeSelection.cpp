/*
 * Formats a cell that holds a decode code 1-32 or another entry of a selection list, reading picks
 * from two choice windows, typed text, and the space and backspace keys. Picking entry
 * kCodeEntryCodes of the selection list changes nothing and instead opens the list of codes. Picks
 * and captions are checked against SelectionLists for the item. The shown text is the number for a
 * code, else the selection list's caption for the value.
 */
#include "formats/CodeSelection.h"

#include <algorithm>

#include "common/TextCase.h"
#include "formats/ListChoice.h"
#include "formats/TextNumbers.h"

namespace qx {
namespace {

bool isCode(std::int64_t v) {
    return v >= 1 && v <= kMaxCode;
}

}  // namespace

bool formatCodeSelection(CellContext& ctx, std::int64_t& value, int item, SelectionLists& lists) {
    const std::int64_t before = value;
    bool codesWanted = false;
    if (ctx.choiceFrom(kCodeSelectionList)) {
        // Entry 1 leads into the code list and is no value: it only sets codesWanted, so the
        // verdict stays None.
        if (ctx.choiceValue == kCodeEntryCodes) {
            codesWanted = true;
        } else {
            const bool listed = lists.contains(kCodeSelectionList, item, ctx.choiceValue);
            if (listed) value = ctx.choiceValue;
            ctx.judge(listed, value != before);
        }
    } else if (ctx.choiceFrom(kCodeList)) {
        const bool listed = lists.contains(kCodeList, item, ctx.choiceValue);
        if (listed) value = ctx.choiceValue;
        ctx.judge(listed, value != before);
    } else if (ctx.committing()) {
        const std::string_view text = textnum::trim(ctx.typed);
        // A text that begins as a number is read as one, or refused with
        // what is wrong with it; any other is a caption.
        const bool numeric =
            !text.empty() && (textnum::isDigit(text[0]) || text[0] == '.' || text[0] == '-');
        bool read = true;
        // Both "off" and its short form "of" set 0, the off entry.
        if (equalsIgnoringCase(text, "off") || equalsIgnoringCase(text, "of")) {
            value = 0;
        } else if (numeric) {
            const auto number = textnum::readNumber(text, {}, &ctx.why);
            read = number.has_value();
            if (read) {
                const std::int64_t typed = textnum::roundScaled(*number, 0);
                // Out-of-range numbers are brought into 0-32 and flagged as limited: 40 becomes
                // 32, -3 becomes 0.
                value = std::clamp<std::int64_t>(typed, 0, kMaxCode);
                ctx.limited = value != typed;
            }
        } else if (const auto v = exactChoice(text, lists.choices(kCodeSelectionList, item));
                   v && *v != kCodeEntryCodes) {
            // A caption of the choice window, as the cell shows it.
            value = *v;
        } else {
            read = false;
        }
        ctx.judge(read, value != before);
    } else if (ctx.key == kKeySpace || ctx.key == kKeyBackspace) {
        const int direction = ctx.key == kKeySpace ? 1 : -1;
        // The clamp keeps the int cast in range for the list lookup.
        const int current = static_cast<int>(std::clamp<std::int64_t>(value, -1, 0xFFFF));
        int next = lists.step(kCodeSelectionList, item, current, direction);
        // Stepping onto entry 1 takes a second step past it; if that still lands on it, the value
        // stays as it was.
        if (next == kCodeEntryCodes) next = lists.step(kCodeSelectionList, item, next, direction);
        if (next != kCodeEntryCodes) value = next;
    }

    // Values 1-32 show as digits; 0 and any other value show the selection list's caption, looked
    // up with the value clamped to -1..0xFFFF.
    if (isCode(value))
        textnum::assignFormat(ctx.text, "%d", static_cast<int>(value));
    else
        ctx.text.assign(
            lists.caption(kCodeSelectionList, item,
                          static_cast<int>(std::clamp<std::int64_t>(value, -1, 0xFFFF))));
    ctx.selectAll();

    // Enter opens the selection list, or the code list after a pick of entry 1; a digit or 'o'
    // opens the editor with that character so typing can go on, e.g. to "off".
    if (codesWanted || ctx.key == kKeyEnter)
        ctx.showList(codesWanted ? kCodeList : kCodeSelectionList);
    else if (textnum::isDigit(ctx.keyChar()) || ctx.key == 'o' || ctx.key == 'O')
        ctx.editWith(ctx.keyChar());
    return value != before;
}

}  // namespace qx
