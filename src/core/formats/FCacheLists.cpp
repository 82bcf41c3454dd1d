/*
 * Adapts the cache's selection lists to the SelectionLists interface. entryOf works out once per
 * list name which entry item's cells hold the choices. entryFor and caption use that answer, and
 * fall back to the showing item when neither entry item has cells. choices copies a list's cells
 * into a vector kept per SelList address, so a later call returns the same span without copying
 * again.
 */
#include "formats/FCacheLists.h"

#include "overlay/ItemIds.h"
#include "overlay/SelList.h"

namespace qx {

FCacheSelectionLists::FCacheSelectionLists(cmcFCache& cache) : cache_(cache) {}

const FCacheSelectionLists::Entry& FCacheSelectionLists::entryOf(std::string_view list) {
    // The transparent hash and equal_to<> let a string_view be looked up directly; a std::string
    // is built only when a list is first stored.
    auto known = entryItem_.find(list);
    if (known == entryItem_.end()) {
        Entry entry;
        // Flex0 is tried before FlexMark, and the first with any cells wins. When neither has
        // cells, item stays -1 and shared stays null, and that answer is cached too, so the cache
        // is not probed again.
        for (int candidate : {int(item::Flex0), int(item::FlexMark)}) {
            const SelList& cells = cache_.list(list, candidate);
            if (!cells.byPosition.empty()) {
                entry = {candidate, &cells};
                break;
            }
        }
        // The returned reference stays valid after later inserts, because an unordered_map keeps
        // its elements in place when it rehashes.
        known = entryItem_.emplace(std::string(list), entry).first;
    }
    return known->second;
}

int FCacheSelectionLists::entryFor(std::string_view list, int item) {
    const Entry& entry = entryOf(list);
    return entry.item >= 0 ? entry.item : item;
}

std::span<const SelectionChoice> FCacheSelectionLists::choices(std::string_view list, int item) {
    const SelList& source = cache_.list(list, entryFor(list, item));
    // The vector is filled only when this SelList address is new; later calls reuse it.
    auto [it, added] = choices_.try_emplace(&source);
    if (added) {
        it->second.reserve(source.byPosition.size());
        for (const Choice& c : source.byPosition)
            it->second.push_back({c.value, c.caption});
    }
    return it->second;
}

std::string_view FCacheSelectionLists::caption(std::string_view list, int item, int value) {
    const Entry& entry = entryOf(list);
    if (entry.shared) return cmcFCache::caption(*entry.shared, value);
    return cache_.caption(list, item, value);
}

int FCacheSelectionLists::step(std::string_view list, int item, int value, int direction) {
    // The cache moves by any distance; callers here mean one choice either way.
    return cache_.step(list, entryFor(list, item), value, direction > 0 ? 1 : -1);
}

}  // namespace qx
