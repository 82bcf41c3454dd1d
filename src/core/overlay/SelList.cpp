/*
 * Builds each selection list from a "_Cells" section once per list key and item, and keeps it in a
 * name-keyed table for the rest of the run. build keeps only the cells of the asked item. It sorts
 * one copy by value for lookups and one by grid position for stepping.
 */
#include "overlay/SelList.h"

#include <algorithm>
#include <memory>

#include "overlay/CellParser.h"
#include "overlay/GTex.h"

namespace qx {

// The stable sort kept reading order among equal values, so lower_bound lands on the first of
// them.
const Choice* SelList::find(int value) const {
    auto it = std::lower_bound(byValue.begin(), byValue.end(), value,
                               [](const Choice& c, int v) { return c.value < v; });
    return it != byValue.end() && it->value == value ? &*it : nullptr;
}

cmcFCache::cmcFCache(cmcGTex& texts, CellParser& parser) : texts_(texts), parser_(parser) {}

const SelList& cmcFCache::list(std::string_view listKey, int item) {
    // The cache key is "listKey#item", e.g. "Modes#12", so one section yields a separate list per
    // item.
    key_.assign(listKey);
    key_ += '#';
    key_ += std::to_string(item);
    if (const SelList* l = lists_.object(key_)) return *l;
    auto built = std::make_unique<SelList>(build(listKey, item));
    // The table owns the list on the heap and the shown table has no removal, so the returned
    // reference lasts as long as the cache.
    return *lists_.insert(key_, std::move(built)).value;
}

const std::string& cmcFCache::caption(std::string_view listKey, int item, int value) {
    return caption(list(listKey, item), value);
}

const std::string& cmcFCache::caption(const SelList& list, int value) {
    static const std::string error = "error";
    const Choice* c = list.find(value);
    return c ? c->caption : error;
}

int cmcFCache::step(std::string_view listKey, int item, int value, int direction) {
    const auto& choices = list(listKey, item).byPosition;
    const int n = static_cast<int>(choices.size());
    if (n == 0) return value;
    auto it = std::find_if(choices.begin(), choices.end(),
                           [&](const Choice& c) { return c.value == value; });
    int at;
    if (it == choices.end()) {
        at = direction >= 0 ? 0 : n - 1;
    } else {
        at = static_cast<int>(it - choices.begin()) + direction;
        // Wraps both ways: with 3 choices, stepping back from position 0 gives -1, and ((-1 % 3) +
        // 3) % 3 = 2.
        at = ((at % n) + n) % n;
    }
    return choices[at].value;
}

SelList cmcFCache::build(std::string_view listKey, int item) {
    SelList list;
    const std::string cellsKey = std::string(listKey) + "_Cells";
    // One Counters serves every line of the section.
    Counters counters{};
    Cell cell;
    for (int n = 0;; ++n) {
        const std::string line = texts_.text(cellsKey, n);
        if (!line.empty() && line[0] == '#') break;
        // Every line before "#" counts as a row, even one with no choice for this item.
        ++list.rowCount;
        std::string_view rest = line;
        int col = 0;
        for (; !rest.empty(); ++col) {
            // Cells of other items are parsed too, to advance `rest` and the counters; `cell` is
            // reused for each of them.
            rest = parser_.parseNextCell(rest, cell, nullptr, &counters);
            if (cell.item != item) continue;
            list.byValue.push_back(
                {n, col, cell.index, cell.argument.empty() ? cell.text : cell.argument});
        }
        list.colCount = std::max(list.colCount, col);
    }
    list.byPosition = list.byValue;
    std::stable_sort(list.byValue.begin(), list.byValue.end(),
                     [](const Choice& a, const Choice& b) { return a.value < b.value; });
    std::stable_sort(list.byPosition.begin(), list.byPosition.end(),
                     [](const Choice& a, const Choice& b) {
                         return a.col != b.col ? a.col < b.col : a.row < b.row;
                     });
    return list;
}

}  // namespace qx
