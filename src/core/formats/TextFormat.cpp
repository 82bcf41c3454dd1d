/*
 * Converts fixed-width text fields between stored bytes, the shown text and typed text. Typed text
 * stores printable ASCII cut or padded with spaces to the field width. In the Display charset,
 * Enter opens a popup instead; its edit form writes '%' as "%%" and other codes of 127 and above
 * as '%' and two hex digits, and textFromEditForm reads that back. Both formatText overloads store
 * on commit or typing, and store a popup result too. They then show the stored bytes without
 * trailing blanks and let handleKey choose how an editor opens: one writes a byte span, the other
 * a field through FieldAccess.
 */
#include "formats/TextFormat.h"

#include <algorithm>

#include "common/HexDigit.h"
#include "formats/TextNumbers.h"

namespace qx {
namespace {

bool printable(char c) {
    // Printable means ASCII 32..126; the shown and typed forms keep only these.
    return c >= 32 && c <= 126;
}

bool wantsParse(const CellContext& ctx) {
    // Typing stores as well, so the field follows each keystroke; only a commit or popup result is
    // judged.
    return ctx.mode == CellMode::Commit || ctx.mode == CellMode::Typing;
}

constexpr std::size_t kMaxEntryCodes = 255;

bool displayable(unsigned char c) {
    // Codes below 32 end the popup's text; every code from 32 up can be stored.
    return c >= 32;
}

// The stored codes the popup opens on: up to the first code that is not
// displayable, without the padding.
std::string entryCodes(std::string_view stored) {
    std::size_t n = 0;
    // "AB", code 1, "CD" gives "AB", and "HI   " gives "HI".
    while (n < stored.size() && displayable(static_cast<unsigned char>(stored[n])))
        ++n;
    while (n > 0 && stored[n - 1] == ' ')
        --n;
    return std::string(stored.substr(0, n));
}

// The popup's edit text as n stored bytes: codes kept, a code the radio
// cannot show (only "%XX" makes one) stored as a space, padded with spaces.
std::string entryStored(std::string_view edit, std::size_t n) {
    // The decoded text is cut or padded to n bytes; a "%01" becomes a space.
    std::string out = textFromEditForm(edit);
    out.resize(n, ' ');
    for (char& c : out)
        if (!displayable(static_cast<unsigned char>(c))) c = ' ';
    return out;
}

void handleKey(CellContext& ctx, TextCharset charset, std::string_view stored) {
    if (ctx.key == kKeyEnter && charset == TextCharset::Display) {
        ctx.openTextEntry = true;
        ctx.entryText = entryCodes(stored);
        // The popup may hold as many codes as the field has bytes.
        ctx.editLimit = static_cast<int>(stored.size());
    } else if (ctx.key == kKeyEnter || ctx.key == kKeySpace || ctx.key == kKeyBackspace) {
        ctx.beginEdit = true;  // on the text just shown, all of it selected
    } else if (ctx.keyChar() != 0) {
        ctx.editWith(ctx.keyChar());
    }
}

}  // namespace

std::string textEditForm(std::string_view codes) {
    std::string out;
    out.reserve(codes.size());
    for (char ch : codes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '%') {
            // '%' is doubled so that a literal "%" is never read back as the start of a code.
            out += "%%";
        } else if (printable(ch)) {
            out += ch;
        } else if (displayable(c)) {
            out += '%';
            out += hexDigitChar(c >> 4);
            out += hexDigitChar(c);
        } else {
            // Everything from the first code below 32 on is left out.
            break;
        }
    }
    return out;
}

std::string textFromEditForm(std::string_view edit) {
    std::string out;
    // The result holds at most 255 codes.
    for (std::size_t i = 0; i < edit.size() && out.size() < kMaxEntryCodes; ++i) {
        if (edit[i] == '%' && i + 1 < edit.size() && edit[i + 1] == '%') {
            out += '%';
            ++i;
        } else if (edit[i] == '%' && i + 2 < edit.size() && hexDigitValue(edit[i + 1]) >= 0 &&
                   hexDigitValue(edit[i + 2]) >= 0) {
            out += static_cast<char>(hexDigitValue(edit[i + 1]) * 16 + hexDigitValue(edit[i + 2]));
            i += 2;
        } else {
            out += edit[i];
        }
    }
    return out;
}

void textShown(std::string& out, std::string_view stored) {
    out.assign(stored);
    std::replace_if(
        out.begin(), out.end(), [](char c) { return !printable(c); }, ' ');
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
}

std::string textStored(std::string_view typed, std::size_t n) {
    std::string out(n, ' ');
    for (std::size_t i = 0; i < n && i < typed.size(); ++i)
        out[i] = printable(typed[i]) ? typed[i] : ' ';
    return out;
}

bool formatText(CellContext& ctx, std::span<std::uint8_t> bytes, TextCharset charset) {
    bool changed = false;
    // A popup result counts only for the Display charset.
    const bool fromPopup = ctx.textEntryResult() && charset == TextCharset::Display;
    if (wantsParse(ctx) || fromPopup) {
        const std::string stored =
            fromPopup ? entryStored(ctx.typed, bytes.size()) : textStored(ctx.typed, bytes.size());
        changed =
            !std::equal(bytes.begin(), bytes.end(), stored.begin(),
                        [](std::uint8_t b, char c) { return b == static_cast<std::uint8_t>(c); });
        std::copy(stored.begin(), stored.end(), bytes.begin());
        if (ctx.committing() || fromPopup) ctx.judge(true, changed);
    }
    const std::string_view now(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    textShown(ctx.text, now);
    ctx.selectAll();
    handleKey(ctx, charset, now);
    return changed;
}

bool formatText(CellContext& ctx, FieldAccess& fa, FieldId field, std::size_t n,
                TextCharset charset) {
    bool changed = false;
    const bool fromPopup = ctx.textEntryResult() && charset == TextCharset::Display;
    if (wantsParse(ctx) || fromPopup) {
        std::string stored = fromPopup ? entryStored(ctx.typed, n) : textStored(ctx.typed, n);
        // The whole padded text is compared with the field, so padding alone can count as a
        // change.
        if (stored != fa.text(field)) {
            fa.setText(field, stored);
            changed = true;
        }
        if (ctx.committing() || fromPopup) ctx.judge(true, changed);
    }
    const std::string& now = fa.text(field);
    textShown(ctx.text, now);
    ctx.selectAll();
    handleKey(ctx, charset, now);
    return changed;
}

}  // namespace qx
