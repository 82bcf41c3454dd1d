#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formats/SelectionLists.h"

namespace qx {

class cmcFCache;
struct SelList;

// The overlay's selection lists as the list-based formats see them. Choices
// come in the order of the list window (column, then row), the same order
// stepping walks, so that matching typed text agrees with what is shown.
// Captions and steps go straight to the cache; the choice arrays are built
// once per list and item and kept, so a cell shown again allocates nothing.
//
// The choices of a shipped list are cells of the entry items `Flex0` (or
// `FlexMark` for the channel lists that carry markers), whatever item shows
// the list; a list whose cells name the showing item itself is read with that
// item. So every item that uses a list finds its choices, and one list serves
// all the items that show it.
class FCacheSelectionLists : public SelectionLists {
public:
    explicit FCacheSelectionLists(cmcFCache& cache);

    std::span<const SelectionChoice> choices(std::string_view list, int item) override;
    std::string_view caption(std::string_view list, int item, int value) override;
    int step(std::string_view list, int item, int value, int direction) override;

private:
    // The item whose cells are the list's choices.
    int entryFor(std::string_view list, int item);

    cmcFCache& cache_;
    // Keyed by the cache's list, whose address stays put for the cache's life.
    std::unordered_map<const SelList*, std::vector<SelectionChoice>> choices_;
    // The entry item each list's cells name, found on first use, and then
    // its choices, which serve every item that shows the list; looked up
    // without building a key, since every shown cell asks.
    struct Entry {
        int item = -1;  // -1: the list's cells name the showing item
        const SelList* shared = nullptr;
    };
    const Entry& entryOf(std::string_view list);
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const {
            return std::hash<std::string_view>{}(key);
        }
    };
    std::unordered_map<std::string, Entry, KeyHash, std::equal_to<>> entryItem_;
};

}  // namespace qx
