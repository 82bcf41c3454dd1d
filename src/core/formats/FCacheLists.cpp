#include "formats/FCacheLists.h"

#include "overlay/SelList.h"

namespace qx {

FCacheSelectionLists::FCacheSelectionLists(cmcFCache& cache) : cache_(cache) {}

std::span<const SelectionChoice> FCacheSelectionLists::choices(std::string_view list, int item) {
    const cmcSelList& source = cache_.list(list, item);
    auto [it, added] = choices_.try_emplace(&source);
    if (added) {
        it->second.reserve(source.byPosition.size());
        for (const cmcChoice& c : source.byPosition)
            it->second.push_back({c.value, c.caption});
    }
    return it->second;
}

std::string_view FCacheSelectionLists::caption(std::string_view list, int item, int value) {
    return cache_.caption(list, item, value);
}

int FCacheSelectionLists::step(std::string_view list, int item, int value, int direction) {
    // The cache moves by any distance; callers here mean one choice either way.
    return cache_.step(list, item, value, direction > 0 ? 1 : -1);
}

}  // namespace qx
