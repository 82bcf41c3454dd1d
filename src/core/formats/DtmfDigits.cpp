/*
 * Formats a DTMF code kept in two fields reached through FieldAccess: a digit string and a count
 * of the digits in use. A commit writes the typed digits over the start of the stored string,
 * zeros the rest up to maxDigits and sets the count. The shown text is the first `count` stored
 * digits mapped through kDtmfAlphabet.
 */
#include "formats/DtmfDigits.h"

#include <algorithm>

#include "common/HexDigit.h"
#include "formats/TextNumbers.h"

namespace qx {

int dtmfDigitValue(char c) {
    // '*' and '#' take 14 and 15, the places of "E" and "F"; other characters go by their hex
    // value.
    if (c == '*') return 14;
    if (c == '#') return 15;
    return textnum::hexValue(c);
}

bool formatDtmf(CellContext& ctx, FieldAccess& fa, const DtmfParams& p) {
    const int maxDigits = std::clamp(p.maxDigits, 0, kDtmfMaxDigits);
    bool changed = false;
    if (ctx.committing()) {
        ctx.why.clear();
        const std::string_view text = textnum::trim(ctx.typed);
        std::string digits = fa.text(p.digitsField);
        // Padding to kDtmfMaxDigits keeps every index below maxDigits in range however short the
        // stored text is.
        digits.resize(kDtmfMaxDigits, '0');
        int count = 0;
        for (std::size_t i = 0; i < text.size() && ctx.why.empty(); ++i) {
            const int v = dtmfDigitValue(text[i]);
            if (v < 0)
                ctx.why = textnum::strayCharacter(text, i, "DTMF digit");
            else if (count == maxDigits)
                ctx.why = textnum::tooManyDigits(static_cast<std::size_t>(maxDigits));
            else
                digits[static_cast<std::size_t>(count++)] = hexDigitChar(v);
        }
        // An empty text changes nothing: it is taken back only where the
        // cell shows no code either.
        const bool read =
            ctx.why.empty() && (count > 0 || (text.empty() && fa.value(p.countField) == 0));
        if (read) {
            // Only positions from count up to maxDigits are zeroed; those past maxDigits keep
            // their stored digits or the '0' padding.
            std::fill(digits.begin() + count, digits.begin() + maxDigits, '0');
            changed = digits != fa.text(p.digitsField) || fa.value(p.countField) != count;
            fa.setText(p.digitsField, digits);
            fa.setValue(p.countField, count);
        }
        ctx.judge(read, changed);
    }

    const std::string& digits = fa.text(p.digitsField);
    // The count is clamped to 0..min(maxDigits, stored length), so a bad stored count never reads
    // past the text.
    const auto count = static_cast<std::size_t>(std::clamp<std::int64_t>(
        fa.value(p.countField), 0, std::min<int>(maxDigits, int(digits.size()))));
    ctx.text.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        ctx.text[i] =
            kDtmfAlphabet[static_cast<std::size_t>(std::max(textnum::hexValue(digits[i]), 0))];
    ctx.selectAll();

    const int key = ctx.key;
    if (key == kKeyEnter || key == kKeySpace || key == kKeyBackspace)
        ctx.beginEdit = true;
    else if (dtmfDigitValue(ctx.keyChar()) >= 0)
        ctx.editWith(ctx.keyChar());
    return changed;
}

}  // namespace qx
