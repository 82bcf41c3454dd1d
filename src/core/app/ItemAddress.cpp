#include "app/ItemAddress.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/Document.h"
#include "image/Banks.h"
#include "items/ChannelBanks.h"
#include "items/ChannelItems.h"
#include "items/ItemTable.h"
#include "overlay/SheetDescriptor.h"
#include "sheets/HeadlessSheet.h"
#include "sheets/ModelTree.h"

namespace qx {

ItemPlacements itemPlacements(Document& doc) {
    ItemPlacements found;
    std::vector<std::string> sheets;
    std::unique_ptr<ModelTree> tree = doc.buildTree(false);
    tree->forEach([&](const ModelTreeNode& n) {
        if (n.sheet.key.empty()) return;
        const std::string text =
            n.sheet.kind.empty() ? n.sheet.key : "[" + n.sheet.kind + "]" + n.sheet.key;
        if (std::find(sheets.begin(), sheets.end(), text) == sheets.end()) sheets.push_back(text);
    });
    for (const std::string& name : sheets) {
        const cmcSheetDescriptor d = parseSheetDescriptor(name);
        const HeadlessSheet sheet(d.key, doc.texts, doc.parser, doc.sheet(d, 0).options);
        const cmcSheetLayout& layout = sheet.layout();
        for (int r = 0; r < layout.rowCount(); ++r)
            for (int c = 0; c < layout.colCount(); ++c) {
                const cmcCell& cell = layout.cell(c, r);
                if (cell.item < 0 || cell.item >= kNoItem || found.count(cell.item)) continue;
                found[cell.item] = {d.key, cell.cellType};
            }
    }
    return found;
}

std::optional<CellRef> cellNamed(Document& doc, const ItemPlacements& placed,
                                 const std::string& spec, std::string& error) {
    const std::size_t at = spec.find('@');
    const std::string name = spec.substr(0, at);
    const std::optional<int> item = findItemByName(name);
    if (!item) {
        error = unknownItemMessage(name);
        return std::nullopt;
    }
    auto p = placed.find(*item);
    int cellType = p == placed.end() ? cell::CT_Null : p->second.cellType;
    // An item no sheet of the tree shows (the repeater window's) has the
    // cell type of its own records.
    const items::Entry& entry = items::entryOf(*item);
    if (p == placed.end() && entry.family == items::Family::Channel)
        cellType = items::cellTypeOf(items::channelRows()[entry.row]);
    const bool records = isChannelCell(cellType) || cellType == cell::CT_Rpt;
    const cmcEeprom& image = doc.image();

    const std::string r = at == std::string::npos ? "0" : spec.substr(at + 1);
    const std::size_t dash = r.find('-');
    if (records && dash != std::string::npos) {
        // BANK-POSITION as the channel sheet numbers its rows ("2-  5"), both
        // from 1, or BANK-new for the bank's new row; for a repeater, its
        // site and place.
        char* end = nullptr;
        const long bank = std::strtol(r.c_str(), &end, 10);
        const std::string at2 = r.substr(dash + 1);
        if (end != r.c_str() + dash || bank < 1 || bank > kBanks) {
            error = "'" + spec + "': the bank before '-' is a number from 1 to " +
                    std::to_string(kBanks);
            return std::nullopt;
        }
        const RecordRange range = cellType == cell::CT_Rpt
                                      ? repeaterGroupRange(image, static_cast<int>(bank) - 1)
                                      : bankRange(image, static_cast<int>(bank) - 1);
        int record = range.first + range.count;
        if (at2 != "new") {
            const long position = std::strtol(at2.c_str(), &end, 10);
            if (at2.empty() || *end || position < 1 || position > range.count) {
                error = "'" + spec + "': " +
                        (range.count == 0 ? "the bank holds no record yet (BANK-new adds one)"
                                          : "the place after '-' is a number from 1 to " +
                                                std::to_string(range.count) + ", or new");
                return std::nullopt;
            }
            record = range.first + static_cast<int>(position) - 1;
        }
        return CellRef::temporary(cellType, *item, record, static_cast<int>(bank) - 1);
    }
    char* end = nullptr;
    const long n = std::strtol(r.c_str(), &end, 10);
    if (r.empty() || *end || n < 0 || n > 65535) {
        error = "'" + spec + "': the record after '@' must be a number" +
                (records ? std::string(", or BANK-PLACE (BANK-new for a new one)") : "");
        return std::nullopt;
    }
    const int record = static_cast<int>(n);
    // A channel is asked for within its own bank, as its channel sheet shows
    // it, and a repeater within its own group; a record no bank holds is
    // where a new channel would go.
    if (isChannelCell(cellType))
        doc.sheets.bank = bankOfSlot(image.bytes(), record);
    else if (cellType == cell::CT_Rpt)
        doc.sheets.group = groupOfRepeater(image.bytes(), record);
    return CellRef::temporary(cellType, *item, record);
}

std::string unknownItemMessage(const std::string& name) {
    return "'" + name + "' names no item";
}

}  // namespace qx
