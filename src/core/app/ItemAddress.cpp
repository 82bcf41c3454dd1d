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
#include "sheets/RepeaterSet.h"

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
                found[cell.item] = {d.key, cell.cellType, d.kind};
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

bool namesCellRange(const std::string& spec) {
    const std::size_t at = spec.find('@');
    return at != std::string::npos && spec.find("..", at) != std::string::npos;
}

std::optional<CellRange> cellRangeNamed(Document& doc, const ItemPlacements& placed,
                                        const std::string& spec, std::string& error) {
    const std::size_t at = spec.find('@');
    const std::size_t dots = at == std::string::npos ? at : spec.find("..", at);
    if (dots == std::string::npos) {
        error = "'" + spec + "' is no range of records: ITEM@FROM..TO";
        return std::nullopt;
    }
    const std::string name = spec.substr(0, at);
    const std::string from = spec.substr(at + 1, dots - at - 1);
    const std::string to = spec.substr(dots + 2);
    for (const std::string& end : {from, to})
        if (end.ends_with("-new")) {
            error = "'" + spec + "': a range names records there are; BANK-new adds one alone";
            return std::nullopt;
        }
    const std::optional<CellRef> first = cellNamed(doc, placed, name + "@" + from, error);
    if (!first) return std::nullopt;
    const std::optional<CellRef> last = cellNamed(doc, placed, name + "@" + to, error);
    if (!last) return std::nullopt;

    // The bank (or repeater group) each end lies in, as its sheet shows it.
    const std::uint8_t* image = doc.image().bytes();
    const bool channel = isChannelCell(first->cellType);
    const bool repeater = first->cellType == cell::CT_Rpt;
    const auto ownerOf = [&](const CellRef& c) {
        if (c.bank != CellRef::kBankFromSheet) return c.bank;
        return channel ? bankOfSlot(image, c.record) : groupOfRepeater(image, c.record);
    };
    int bank = -1;
    if (channel || repeater) {
        for (const CellRef& end : {*first, *last})
            if (ownerOf(end) == kNoBank) {
                error = "'" + spec + "': no " + (channel ? "bank" : "repeater site") +
                        " holds record " + std::to_string(end.record);
                return std::nullopt;
            }
        bank = ownerOf(*first);
        if (ownerOf(*last) != bank) {
            error =
                "'" + spec + "': a range lies within one " + (channel ? "bank" : "repeater site");
            return std::nullopt;
        }
    }
    cmcSheetDescriptor sheet;
    if (auto p = placed.find(first->item); p != placed.end())
        sheet = parseSheetDescriptor(p->second.kind.empty()
                                         ? p->second.sheet
                                         : "[" + p->second.kind + "]" + p->second.sheet);
    else if (repeater)
        sheet = parseSheetDescriptor(RepeaterSet::kLayout);
    CellRange range{doc.buildSheet(sheet, bank), {}};
    const int low = std::min(first->record, last->record);
    const int high = std::max(first->record, last->record);
    for (int record = low; record <= high; ++record) {
        int col = 0;
        int row = 0;
        if (sheet.key.empty() || !range.layout.findSelectable(first->item, record, col, row)) {
            error = "'" + spec + "': no cell that takes a value shows record " +
                    std::to_string(record) + " of " + name;
            return std::nullopt;
        }
        range.cells.push_back({col, row});
    }
    return range;
}

std::string unknownItemMessage(const std::string& name) {
    return "'" + name + "' names no item";
}

}  // namespace qx
