/*
 * Carries a record range over the event bus as four 32-bit integers in the order number, first,
 * last, count. reply packs them and ask unpacks them in the same order.
 */
#include "items/SheetContext.h"

#include <cstring>

#include "comm/EvMan.h"

namespace qx {

void BusSheetContext::reply(cmcEvMan& bus, const RecordRange& range) {
    const std::int32_t data[4] = {range.number, range.first, range.last, range.count};
    bus.replyData(data, sizeof data);
}

RecordRange BusSheetContext::ask(std::uint8_t type) {
    const cmcEvAns* answer = bus_.query(type);
    RecordRange range;
    // A missing or short answer leaves the range all zero, which reads as empty.
    if (!answer || answer->dataLength() < static_cast<std::int32_t>(4 * sizeof(std::int32_t)))
        return range;
    std::int32_t data[4];
    std::memcpy(data, answer->data(), sizeof data);
    range.number = data[0];
    range.first = data[1];
    range.last = data[2];
    range.count = data[3];
    return range;
}

}  // namespace qx
