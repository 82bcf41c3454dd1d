#pragma once

#include <cstdint>
#include <vector>

#include "image/FixedPlaces.h"

namespace qx {

// Inclusive image addresses. A list ends at its last pair or at the first pair
// whose end is below its start, whichever comes first.
struct CloneRange {
    std::int32_t start;
    std::int32_t end;
};
using CloneRangeList = std::vector<CloneRange>;

// Files hold exactly the EEPROM area.
inline CloneRangeList fileRangeList() {
    return {{0x0000, place::kEepromSize - 1}};
}

}  // namespace qx
