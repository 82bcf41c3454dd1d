/*
 * Out-of-line members of CellContext that reset it between calls and fill `text` with the caret or
 * selection the in-place editor opens with.
 */
#include "formats/CellContext.h"

namespace qx {

// Out of line: inlined with a literal argument, g++ 12 reports a false
// overlap in std::string::assign.

void CellContext::clear() {
    mode = CellMode::Display;
    typed = {};
    key = 0;
    choice = false;
    choiceList = {};
    choiceValue = 0;
    text.clear();
    caretStart = caretLength = 0;
    mark = 0;
    beginEdit = false;
    editLimit = 0;
    openList = {};
    openBitField = false;
    openTextEntry = false;
    verdict = Verdict::None;
    why.clear();
    limited = false;
}

void CellContext::show(std::string_view shown) {
    text.assign(shown);
    selectAll();
}

void CellContext::editText(std::string_view shown) {
    show(shown);
    beginEdit = true;
}

void CellContext::editTextAt(std::string_view shown, int caret) {
    show(shown);
    // caretLength 0 leaves nothing selected, so the caret simply sits at `caret`.
    caretStart = caret;
    caretLength = 0;
    beginEdit = true;
}

void CellContext::editWith(char c) {
    text.assign(1, c);
    // The caret goes after the single character, so the user's next keys follow it.
    caretStart = 1;
    caretLength = 0;
    beginEdit = true;
}

}  // namespace qx
