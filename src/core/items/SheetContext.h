#pragma once

#include <cstdint>

#include "comm/BusMessages.h"

namespace qx {

class cmcEvMan;

// The records of the open channel sheet's bank or of the open repeater
// group: all zero when no such sheet is open.
struct RecordRange {
    std::int32_t number = 0;
    std::int32_t first = 0;
    std::int32_t last = 0;
    std::int32_t count = 0;

    bool empty() const { return count <= 0; }
    // A record above the last one, or any record of an empty range, lies
    // outside: it is where a new record would go.
    bool outside(int record) const { return empty() || record > last; }
};

// What the open sheets tell the item handler about where the user is.
class SheetContext {
public:
    virtual ~SheetContext() = default;
    virtual RecordRange currentBank() = 0;
    virtual RecordRange currentGroup() = 0;
};

class BusSheetContext : public SheetContext {
public:
    explicit BusSheetContext(cmcEvMan& bus) : bus_(bus) {}
    RecordRange currentBank() override { return ask(busmsg::kQueryCurrentBank); }
    RecordRange currentGroup() override { return ask(busmsg::kQueryCurrentGroup); }

    // For a sheet answering one of the queries.
    static void reply(cmcEvMan& bus, const RecordRange& range);

private:
    RecordRange ask(std::uint8_t type);
    cmcEvMan& bus_;
};

// No sheet open: every range is empty.
class NoSheetContext : public SheetContext {
public:
    RecordRange currentBank() override { return {}; }
    RecordRange currentGroup() override { return {}; }
};

}  // namespace qx
