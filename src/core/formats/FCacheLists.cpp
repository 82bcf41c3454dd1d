#include "formats/FCacheLists.h"

#include "overlay/ItemIds.h"
#include "overlay/SelList.h"

namespace qx {

FCacheSelectionLists::FCacheSelectionLists(cmcFCache& cache) : cache_(cache) {}

int FCacheSelectionLists::entryFor(std::string_view list, int item) {
    auto known = entryItem_.find(list);
    if (known == entryItem_.end()) {
        int entry = -1;
        for (int candidate : {int(item::Flex0), int(item::FlexMark)}) {
            if (!cache_.list(list, candidate).byPosition.empty()) {
                entry = candidate;
                break;
            }
        }
        known = entryItem_.emplace(std::string(list), entry).first;
    }
    return known->second >= 0 ? known->second : item;
}

std::span<const SelectionChoice> FCacheSelectionLists::choices(std::string_view list, int item) {
    const cmcSelList& source = cache_.list(list, entryFor(list, item));
    auto [it, added] = choices_.try_emplace(&source);
    if (added) {
        it->second.reserve(source.byPosition.size());
        for (const cmcChoice& c : source.byPosition)
            it->second.push_back({c.value, c.caption});
    }
    return it->second;
}

std::string_view FCacheSelectionLists::caption(std::string_view list, int item, int value) {
    return cache_.caption(list, entryFor(list, item), value);
}

int FCacheSelectionLists::step(std::string_view list, int item, int value, int direction) {
    // The cache moves by any distance; callers here mean one choice either way.
    return cache_.step(list, entryFor(list, item), value, direction > 0 ? 1 : -1);
}

}  // namespace qx
