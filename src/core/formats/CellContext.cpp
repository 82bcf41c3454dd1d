#include "formats/CellContext.h"

namespace qx {

// Out of line: inlined with a literal argument, g++ 12 reports a false
// overlap in std::string::assign.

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
    caretStart = caret;
    caretLength = 0;
    beginEdit = true;
}

void CellContext::editWith(char c) {
    text.assign(1, c);
    caretStart = 1;
    caretLength = 0;
    beginEdit = true;
}

}  // namespace qx
