#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sheets/CellChecker.h"

namespace qx::test {

// The item handler's checks answered by the entry's sheet descriptor (no
// answer: nothing found); remembers every question.
struct FakeChecker : CellChecker {
    struct Call {
        int item;
        std::string argument;
        int requestIndex;
    };
    std::map<std::string, std::uint32_t> answers;
    std::vector<Call> calls;

    std::uint32_t checkCell(const Cell& entry, int requestIndex) override {
        calls.push_back({entry.item, entry.argument, requestIndex});
        auto it = answers.find(entry.argument);
        return it == answers.end() ? 0 : it->second;
    }
};

}  // namespace qx::test
