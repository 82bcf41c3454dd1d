#pragma once

#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formats/SelectionLists.h"

namespace qx {

class cmcFCache;
struct cmcSelList;

// The overlay's selection lists as the list-based formats see them. Choices
// come in the order of the list window (column, then row), the same order
// stepping walks, so that matching typed text agrees with what is shown.
// Captions and steps go straight to the cache; the choice arrays are built
// once per list and item and kept, so a cell shown again allocates nothing.
class FCacheSelectionLists : public SelectionLists {
public:
    explicit FCacheSelectionLists(cmcFCache& cache);

    std::span<const SelectionChoice> choices(std::string_view list, int item) override;
    std::string_view caption(std::string_view list, int item, int value) override;
    int step(std::string_view list, int item, int value, int direction) override;

private:
    cmcFCache& cache_;
    // Keyed by the cache's list, whose address stays put for the cache's life.
    std::unordered_map<const cmcSelList*, std::vector<SelectionChoice>> choices_;
};

}  // namespace qx
