/*
 * Keeps selection lists in memory, keyed by list name and item, so formats under test read fixed
 * choices. add replaces a key's entries and rebuilds the matching SelectionChoice vector, and
 * choices returns a span over that vector, or an empty span for a name and item never added.
 */
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "formats/SelectionLists.h"

namespace qx::test {

// Selection lists held in memory, in the order given.
class FakeLists : public SelectionLists {
public:
    struct Entry {
        int value;
        std::string caption;
    };

    void add(std::string list, int item, std::vector<Entry> entries) {
        auto& slot = lists_[{std::move(list), item}];
        slot.entries = std::move(entries);
        // Clearing first makes a second add for the same key replace its choices rather than
        // append to them.
        slot.choices.clear();
        for (const Entry& e : slot.entries)
            slot.choices.push_back({e.value, e.caption});
    }

    std::span<const SelectionChoice> choices(std::string_view list, int item) override {
        const auto it = lists_.find({std::string(list), item});
        if (it == lists_.end()) return {};
        return it->second.choices;
    }

private:
    struct List {
        std::vector<Entry> entries;
        std::vector<SelectionChoice> choices;
    };
    std::map<std::pair<std::string, int>, List> lists_;
};

}  // namespace qx::test
