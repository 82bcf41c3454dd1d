/*
 * Shows and edits a 5-tone code packed as eight 4-bit digits in a 32-bit field, with the end digit
 * 15 closing the code. On commit, formatFiveTone parses the typed text into a new code, and for
 * receive codes a mark byte, and writes both fields. It then always rebuilds the shown text with
 * fiveToneText and uses the key to decide whether to open the editor.
 */
#include "formats/FiveTone.h"

#include <algorithm>

#include "formats/TextNumbers.h"

namespace qx {
namespace {

constexpr char kAlphabet[] = "0123456789ABCDE*";

// Digit j sits at shift 28 - 4j, so j=0 is the top nibble and j=7 the bottom. For 0x12FFFFFF,
// digits 0, 1 and 2 are 1, 2 and 15.
int digitAt(std::uint32_t code, int j) {
    return static_cast<int>((code >> (28 - 4 * j)) & 0xF);
}

// Clears nibble j and puts in the low 4 bits of digit; the other nibbles are kept.
std::uint32_t withDigit(std::uint32_t code, int j, int digit) {
    const int shift = 28 - 4 * j;
    return (code & ~(std::uint32_t{0xF} << shift)) |
           (static_cast<std::uint32_t>(digit & 0xF) << shift);
}

bool opensEditor(char c) {
    return textnum::isHexDigit(c) || c == '*' || c == 'G' || c == 'g' || c == '#' || c == '+';
}

}  // namespace

// Walks the digits in byte pairs and stops at the first end digit. 0x12FFFFFF gives 2, a first
// digit of 15 gives 0, and a code with no 15 gives 8.
int fiveToneLength(std::uint32_t code) {
    int n = 0;
    for (int byte = 0; byte < 4; ++byte) {
        if (digitAt(code, 2 * byte) == kFiveToneEnd) break;
        ++n;
        if (digitAt(code, 2 * byte + 1) == kFiveToneEnd) break;
        ++n;
    }
    return n;
}

void fiveToneText(std::string& out, std::uint32_t code, int marks, int repeatDigit) {
    const int n = fiveToneLength(code);
    out.resize(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j) {
        const int d = digitAt(code, j);
        char c = kAlphabet[d];
        // A mark wins over the repeat digit. An unmarked digit whose value equals the repeat digit
        // shows '*', whichever character was typed for it.
        if ((marks >> (7 - j)) & 1)
            c = '+';
        else if (d == repeatDigit)
            c = '*';
        out[static_cast<std::size_t>(j)] = c;
    }
}

bool formatFiveTone(CellContext& ctx, FieldAccess& fa, const FiveToneParams& p) {
    // A maxDigits outside 0..8 is clamped to that range.
    const int maxDigits = std::clamp(p.maxDigits, 0, kFiveToneMaxDigits);
    const int repeat = static_cast<int>(fa.value(p.repeatField) & 0xF);
    auto code = static_cast<std::uint32_t>(fa.value(p.codeField));
    // Transmit codes use marks 0, and their markField is the code field itself, so marks are never
    // written for them.
    int marks = p.receive ? static_cast<int>(fa.value(p.markField) & 0xFF) : 0;
    bool changed = false;

    if (ctx.committing()) {
        ctx.why.clear();
        std::uint32_t typedCode = code;
        int typedMarks = 0;
        int j = 0;
        const std::string_view text = textnum::trim(ctx.typed);
        for (std::size_t i = 0; i < text.size() && ctx.why.empty(); ++i) {
            // Lower-case letters are folded to upper case, so 'a'..'e' and 'g' are accepted as
            // well.
            const char c = text[i] >= 'a' && text[i] <= 'z' ? char(text[i] - 'a' + 'A') : text[i];
            int digit;
            // Only A..E count as letters here; F is the end digit and falls through as a stray
            // character.
            if (textnum::isDigit(c) || (c >= 'A' && c <= 'E')) {
                digit = textnum::hexValue(c);
            } else if (c == '*' || c == 'G') {
                digit = repeat;
            } else if (c == '+' && p.receive) {
                digit = 0;
                typedMarks |= 0x80 >> j;
            } else {
                ctx.why = textnum::strayCharacter(text, i, "5-tone digit");
                break;
            }
            // This check comes after the character is classified, so a stray character is reported
            // before too many digits. With maxDigits 5, the sixth valid character is refused.
            if (j == maxDigits) {
                ctx.why = textnum::tooManyDigits(static_cast<std::size_t>(maxDigits));
                break;
            }
            typedCode = withDigit(typedCode, j++, digit);
        }
        // Every position after the code ends, so that no old digit shows
        // through when fewer than 8 digits are allowed. An empty text changes
        // nothing: it is taken back only where the cell shows no code either.
        const bool read = ctx.why.empty() && (j > 0 || (text.empty() && fiveToneLength(code) == 0));
        if (read) {
            for (int k = j; k < kFiveToneMaxDigits; ++k)
                typedCode = withDigit(typedCode, k, kFiveToneEnd);
            // Marks count toward changed only for receive codes.
            changed = typedCode != code || (p.receive && typedMarks != marks);
            code = typedCode;
            fa.setValue(p.codeField, code);
            if (p.receive) {
                marks = typedMarks;
                fa.setValue(p.markField, marks);
            }
        }
        ctx.judge(read, changed);
    }

    fiveToneText(ctx.text, code, marks, repeat);
    ctx.selectAll();
    const int key = ctx.key;
    // Enter, Space and Backspace open the editor on the shown text. Any digit, '*', 'G', '#' or
    // '+' opens it with that character typed.
    if (key == kKeyEnter || key == kKeySpace || key == kKeyBackspace)
        ctx.beginEdit = true;
    else if (opensEditor(ctx.keyChar()))
        ctx.editWith(ctx.keyChar());
    return changed;
}

}  // namespace qx
