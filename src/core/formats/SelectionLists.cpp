/*
 * Gives default answers built on choices(): membership, caption by value, and wrapping steps. Each
 * answer searches the list in order, so when values repeat the first choice with a value counts.
 */
#include "formats/SelectionLists.h"

#include <algorithm>

namespace qx {

bool SelectionLists::contains(std::string_view list, int item, int value) {
    const auto all = choices(list, item);
    return std::any_of(all.begin(), all.end(),
                       [&](const SelectionChoice& c) { return c.value == value; });
}

std::string_view SelectionLists::caption(std::string_view list, int item, int value) {
    const auto all = choices(list, item);
    const auto it = std::find_if(all.begin(), all.end(),
                                 [&](const SelectionChoice& c) { return c.value == value; });
    return it == all.end() ? std::string_view("error") : it->caption;
}

int SelectionLists::step(std::string_view list, int item, int value, int direction) {
    const auto all = choices(list, item);
    const int n = static_cast<int>(all.size());
    if (n == 0) return value;
    const auto it = std::find_if(all.begin(), all.end(),
                                 [&](const SelectionChoice& c) { return c.value == value; });
    // A value that is not listed steps to either end, by direction.
    if (it == all.end()) return direction > 0 ? all.front().value : all.back().value;
    const int at = static_cast<int>(it - all.begin());
    // The modulo folds negative indices back into range: with 3 choices at index 0, a backward
    // step gives ((0 - 1) % 3 + 3) % 3 = 2. Only the sign of direction counts.
    return all[static_cast<std::size_t>(((at + (direction > 0 ? 1 : -1)) % n + n) % n)].value;
}

}  // namespace qx
