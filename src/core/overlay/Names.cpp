#include "overlay/Names.h"

#include <string>

#include "common/Fatal.h"
#include "overlay/Hash.h"

namespace qx {
namespace {

// One table for both name sets; a set is entered on the first lookup of its
// kind. Cell types carry a tag in their value so that neither lookup accepts a
// name of the other set: a cell type of 126 would index past every table.
constexpr std::int32_t kCellTypeTag = 0x10000;

struct Registry {
    cmcHash table{kDefaultHashBuckets};
    bool cellTypesIn = false;
    bool itemsIn = false;

    void enterCellTypes() {
        if (cellTypesIn) return;
        cellTypesIn = true;
        for (int i = 0; i < kCellTypeCount; ++i)
            table.insert(kCellTypeNames[i], kCellTypeTag + i);
    }
    void enterItems() {
        if (itemsIn) return;
        itemsIn = true;
        for (int i = 0; i < kItemCount; ++i)
            table.insert(kItemNames[i], i);
    }
};

Registry& registry() {
    static Registry r;
    return r;
}

[[noreturn]] void unknownName(const char* text, std::string_view name) {
    fatal(std::string(text) + "\n'" + std::string(name) + "'");
}

}  // namespace

int cellTypeOfName(std::string_view name) {
    Registry& r = registry();
    r.enterCellTypes();
    if (name.empty()) return kNoCellType;
    const auto* e = r.table.find(name);
    if (e && e->value >= kCellTypeTag) return e->value - kCellTypeTag;
    unknownName("Cannot use the specified category.", name);
}

int itemIdOfName(std::string_view name) {
    Registry& r = registry();
    r.enterItems();
    if (name.empty()) return kNoItem;
    const auto* e = r.table.find(name);
    if (e && e->value < kCellTypeTag) return e->value;
    unknownName("Cannot use the specified cell.", name);
}

std::string_view itemName(int id) {
    return id >= 0 && id < kItemCount ? kItemNames[id] : "";
}

std::string_view cellTypeName(int id) {
    return id >= 0 && id < kCellTypeCount ? kCellTypeNames[id] : "";
}

RecordKind recordKindOfCellType(int cellType, ModelFamily channelFamily) {
    if (cellType < 0 || cellType > kNoCellType)
        fatal("Unknown Cell Category. (" + std::to_string(cellType) + ")");
    if (cellType == kNoCellType) return RecordKind::None;
    const CellTypeRecord& r = kCellTypeRecords[cellType];
    return r.channel ? channelRecordKind(channelFamily) : r.kind;
}

}  // namespace qx
