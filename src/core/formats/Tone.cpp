/*
 * Shows, reads and steps a CTCSS or DTCS tone setting held in a FieldAccess record. parseTone
 * reads typed text as a DTCS code or a CTCSS tone, and toneEntry and toneOfEntry map settings to
 * and from the tone selection list. formatTone runs the cell: it takes a list choice, typed text
 * or a step key, writes the tone back and lets a paired transmit tone follow the receive tone. It
 * then draws the text and opens the editor, the list or typing. Choosing the list's DTCS entry
 * sets no tone; it opens the editor for a code.
 */
#include "formats/Tone.h"

#include "formats/ListChoice.h"
#include "formats/TextNumbers.h"

namespace qx {
namespace {

bool isDtcs(const ToneSetting& t) {
    return t.on && t.dtcs;
}

bool isOctal(char c) {
    return c >= '0' && c <= '7';
}

// Steps through the tone list; the DTCS entry needs a code and is passed over.
int stepEntry(SelectionLists& lists, int item, int entry, int direction) {
    int next = lists.step(kToneList, item, entry, direction);
    // A step that lands on the DTCS entry steps once more in the same direction, so Space and
    // Backspace never stop on it.
    if (next == kToneEntryDtcs) next = lists.step(kToneList, item, next, direction);
    return next;
}

}  // namespace

void dtcsText(std::string& out, const ToneSetting& tone) {
    // The code keeps 9 bits, three octal digits: code 19 shows as "023N", or "023i" when inverted.
    const int code = tone.dtcsCode & 0x1FF;
    textnum::assignFormat(out, "%d%d%d%c", code >> 6, (code >> 3) & 7, code & 7,
                          tone.inverted ? 'i' : 'N');
}

int toneEntry(const ToneSetting& tone) {
    return tone.on ? tone.tone : kToneEntryOff;
}

ToneSetting toneOfEntry(int entry) {
    ToneSetting t;
    if (entry != kToneEntryOff) {
        t.on = true;
        // Only the low 8 bits of the entry become the tone number; kToneEntryOff leaves the
        // ToneSetting as default-constructed.
        t.tone = entry & 0xFF;
    }
    return t;
}

std::optional<ToneSetting> parseTone(std::string_view typed, const CtcssList& ctcss) {
    std::string text = textnum::upper(textnum::trim(typed));
    // A CTCSS tone may end with its unit.
    if (text.size() > 2 && text.ends_with("HZ"))
        text = std::string(textnum::trim(std::string_view(text).substr(0, text.size() - 2)));
    // The unit is stripped before the DTCS check, so "023 Hz" also reads as DTCS code 19; a text
    // of only "HZ" stays whole and goes to the CTCSS list.
    if ((text.size() == 3 || text.size() == 4) && isOctal(text[0]) && isOctal(text[1]) &&
        isOctal(text[2]) && (text.size() == 3 || text[3] == 'I' || text[3] == 'N')) {
        ToneSetting t;
        t.on = true;
        t.dtcs = true;
        t.inverted = text.size() == 4 && text[3] == 'I';
        // "023" gives 0×64 + 2×8 + 3 = 19.
        t.dtcsCode = (text[0] - '0') * 64 + (text[1] - '0') * 8 + (text[2] - '0');
        return t;
    }
    const int number = ctcss.match(text);
    if (number < 0) return std::nullopt;
    return toneOfEntry(number);
}

bool formatTone(CellContext& ctx, FieldAccess& fa, const ToneParams& p, const CtcssList& ctcss,
                SelectionLists& lists) {
    const FieldId field = p.receive ? p.receiveField : p.transmitField;
    const ToneSetting before = fa.tone(field);
    // Every path below edits the copy `tone`; the field is written only when it differs from
    // `before`.
    ToneSetting tone = before;
    bool wantsDtcs = false;

    if (ctx.choiceFrom(kToneList)) {
        if (ctx.choiceValue == kToneEntryDtcs) {
            wantsDtcs = true;
        } else {
            // An entry the item does not offer is refused and leaves the tone as it was.
            const bool listed = lists.contains(kToneList, p.item, ctx.choiceValue);
            if (listed) tone = toneOfEntry(ctx.choiceValue);
            ctx.judge(listed, !(tone == before));
        }
    } else if (ctx.committing()) {
        std::optional<ToneSetting> typed = parseTone(ctx.typed, ctcss);
        const std::string_view text = textnum::trim(ctx.typed);
        // On the paired transmit cell, typing the "<-" it shows copies the receive tone.
        if (!typed && !p.receive && p.paired && text == "<-") {
            // "<-" is what the cell shows for the receive tone.
            typed = fa.tone(p.receiveField);
        } else if (!typed) {
            // A caption of the choice window ("Off"), as the cell shows it.
            const auto entry = exactChoice(text, lists.choices(kToneList, p.item));
            if (entry && *entry != kToneEntryDtcs) typed = toneOfEntry(*entry);
        }
        if (typed) tone = *typed;
        ctx.judge(typed.has_value(), !(tone == before));
    } else if (ctx.key == kKeySpace || ctx.key == kKeyBackspace) {
        const int direction = ctx.key == kKeySpace ? 1 : -1;
        // On a DTCS tone both keys only flip the inversion; the code stays.
        if (isDtcs(tone)) {
            tone.inverted = !tone.inverted;
        } else {
            const int next = stepEntry(lists, p.item, toneEntry(tone), direction);
            if (next != kToneEntryDtcs) tone = toneOfEntry(next);
        }
    }

    const bool changed = !(tone == before);
    if (changed) {
        fa.setTone(field, tone);
        // The transmit tone follows only while it still equalled the old receive tone, so a
        // transmit tone set apart keeps its own value.
        if (p.receive && p.paired && fa.tone(p.transmitField) == before)
            fa.setTone(p.transmitField, tone);
    }

    if (isDtcs(tone)) {
        dtcsText(ctx.text, tone);
        ctx.selectAll();
    } else {
        ctx.show(lists.caption(kToneList, p.item, toneEntry(tone)));
    }
    ctx.mark = kMarkNormal;
    // Because tone.on is required, an off transmit tone shows its own caption even when the
    // receive tone is off too.
    if (!p.receive && p.paired && tone.on && tone == fa.tone(p.receiveField)) {
        ctx.show("<-");
        ctx.mark = kMarkSame;
    }

    if (wantsDtcs) {
        // Choosing "DTCS" asks for a code: the editor opens on the current one.
        std::string code;
        // `tone` is still the stored tone here, so the editor opens empty unless that tone was
        // already DTCS.
        if (isDtcs(tone)) dtcsText(code, tone);
        ctx.editText(code);
    } else if (ctx.key == kKeyEnter) {
        ctx.showList(kToneList);
    } else if (textnum::isDigit(ctx.keyChar())) {
        ctx.editWith(ctx.keyChar());
    }
    return changed;
}

}  // namespace qx
