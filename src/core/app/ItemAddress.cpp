/*
 * Turns item specs typed by the user ("ITEM", "ITEM@RECORD", "ITEM@BANK-PLACE", "ITEM@FROM..TO")
 * into cell references on the document's sheets, and names them back. itemPlacements is built
 * first and passed to the other functions; it maps each item to the first sheet that shows it.
 * cellRangeNamed parses each end of a range through cellNamed, then finds every record's cell on
 * that one sheet. Failures return nullopt and leave the reason in `error`.
 */
#include "app/ItemAddress.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/Document.h"
#include "image/Banks.h"
#include "items/ChannelBanks.h"
#include "overlay/Names.h"
#include "overlay/SheetDescriptor.h"
#include "sheets/HeadlessSheet.h"
#include "sheets/ModelTree.h"
#include "sheets/RepeaterSet.h"
#include "sheets/SheetView.h"

namespace qx {
namespace {

// Which records the banks (or repeater groups) hold, for a record that none
// does.
std::string heldRecords(const cmcEeprom& image, bool channels, int record) {
    // Counts records across every bank or group, so the text numbers them as one run: banks
    // holding 3 and 2 channels give total 5, "records 0 to 4".
    int total = 0;
    for (int g = 0; g < kBanks; ++g)
        total += channels ? bankCount(image.bytes(), g) : repeaterGroupCount(image.bytes(), g);
    const std::string what = channels ? "channel" : "repeater";
    std::string text = "no " + std::string(channels ? "bank" : "repeater group") +
                       " holds record " + std::to_string(record) + "; ";
    if (total == 0) return text + "there is no " + what + " yet (BANK-new adds one)";
    if (total == 1) return text + "the only " + what + " is record 0";
    return text + "the " + what + "s are records 0 to " + std::to_string(total - 1) +
           " (BANK-new adds one)";
}

}  // namespace

// The first sheet that places an item wins: tree sheets come before the extra sheets that maker
// mode opens, and within a sheet the scan goes row by row.
ItemPlacements itemPlacements(Document& doc) {
    ItemPlacements found;
    // The tree's sheets first, then what maker mode and the windows add.
    std::vector<std::string> sheets;
    auto add = [&](const SheetDescriptor& d) {
        if (d.key.empty()) return;
        // The kind prefix keeps the same key under two kinds as two sheets; the text is
        // deduplicated before any sheet is built.
        const std::string text = d.kind.empty() ? d.key : "[" + d.kind + "]" + d.key;
        if (std::find(sheets.begin(), sheets.end(), text) == sheets.end()) sheets.push_back(text);
    };
    doc.buildTree(false)->forEach([&](const ModelTreeNode& n) { add(n.sheet); });
    for (const Document::OpenableSheet& o : doc.openableSheets(true))
        add(o.sheet);
    for (const std::string& name : sheets) {
        const SheetDescriptor d = parseSheetDescriptor(name);
        // Each sheet is laid out with the options of its bank-0 instance; only the item-to-sheet
        // mapping is kept.
        const HeadlessSheet sheet(d.key, doc.texts(), doc.parser(), doc.sheet(d, 0).options);
        const SheetLayout& layout = sheet.layout();
        for (int r = 0; r < layout.rowCount(); ++r)
            for (int c = 0; c < layout.colCount(); ++c) {
                const Cell& cell = layout.cell(c, r);
                // Cells with a negative item or kNoItem and above hold no item; an item already
                // found keeps its earlier sheet.
                if (cell.item < 0 || cell.item >= kNoItem || found.count(cell.item)) continue;
                found[cell.item] = {d.key, cell.cellType, name};
            }
    }
    return found;
}

std::optional<CellRef> cellNamed(Document& doc, const ItemPlacements& placed,
                                 const std::string& spec, std::string& error) {
    // Without '@', `at` is npos, so the name is the whole spec and the record defaults to "0".
    const std::size_t at = spec.find('@');
    const std::string name = spec.substr(0, at);
    const std::optional<int> item = findItemByName(name);
    if (!item) {
        error = unknownItemMessage(name);
        return std::nullopt;
    }
    // An item no sheet places has nothing to show: what it would answer
    // is no value of the radio.
    auto p = placed.find(*item);
    if (p == placed.end()) {
        error = "'" + name +
                "' is on no sheet of this model variant (qxr items lists those that "
                "are)";
        return std::nullopt;
    }
    const int cellType = p->second.cellType;
    const bool records = isChannelCell(cellType) || cellType == cell::CT_Rpt;
    const cmcEeprom& image = doc.image();

    const std::string r = at == std::string::npos ? "0" : spec.substr(at + 1);
    const std::size_t dash = r.find('-');
    // The dash form applies only to channel and repeater items; for any other item a '-' falls
    // through to the number parse, which rejects it because `*end` is not the terminator.
    if (records && dash != std::string::npos) {
        // BANK-POSITION as the channel sheet numbers its rows ("2-  5"), both
        // from 1, or BANK-new for the bank's new row; for a repeater, its
        // site and place.
        char* end = nullptr;
        const long bank = std::strtol(r.c_str(), &end, 10);
        const std::string at2 = r.substr(dash + 1);
        // The bank number must end exactly at the dash. "2-  5": bank 2, then strtol skips the
        // spaces and reads place 5.
        if (end != r.c_str() + dash || bank < 1 || bank > kBanks) {
            error = "'" + spec + "': the bank before '-' is a number from 1 to " +
                    std::to_string(kBanks);
            return std::nullopt;
        }
        const RecordRange range = cellType == cell::CT_Rpt
                                      ? repeaterGroupRange(image, static_cast<int>(bank) - 1)
                                      : bankRange(image, static_cast<int>(bank) - 1);
        // "new" means one past the bank's last record. A bank with first 10 and count 6 gives 16,
        // while "2-5" gives 10 + 5 - 1 = 14.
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
        // This form carries its bank (0-based), taken from what was typed; the plain record form
        // below passes none, so the bank is worked out from the image.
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
    // it, and a repeater within its own group. A record none holds is no
    // cell: a value typed there would go to another record.
    if (records) {
        const bool channel = isChannelCell(cellType);
        const int holder =
            channel ? bankOfSlot(image.bytes(), record) : groupOfRepeater(image.bytes(), record);
        if (holder == kNoBank) {
            error = "'" + spec + "': " + heldRecords(image, channel, record);
            return std::nullopt;
        }
        // Side effect: before the reference is returned, the document opens the bank or group that
        // holds the record.
        channel ? doc.openBank(holder) : doc.openGroup(holder);
    }
    return CellRef::temporary(cellType, *item, record);
}

// The title is the sheet view's name for the cell, found on the item's sheet built for its bank
// (bank 0 when the record has none). Without a descriptor, a selectable cell or a name, it falls
// back to "item@record".
std::string cellTitle(Document& doc, const ItemPlacements& placed, const CellRef& cell) {
    const auto p = placed.find(cell.item);
    const std::string descriptor = p == placed.end() ? std::string() : p->second.descriptor;
    const cmcEeprom& image = doc.image();
    int bank = cell.bank;
    // A reference without its own bank gets the bank or group that the image assigns to its
    // record.
    if (bank == CellRef::kBankFromSheet && isChannelCell(cell.cellType))
        bank = bankOfSlot(image.bytes(), cell.record);
    else if (bank == CellRef::kBankFromSheet && cell.cellType == cell::CT_Rpt)
        bank = groupOfRepeater(image.bytes(), cell.record);
    if (!descriptor.empty()) {
        const SheetLayout layout =
            doc.buildSheet(parseSheetDescriptor(descriptor), bank == kNoBank ? 0 : bank);
        int col = 0, row = 0;
        if (layout.findSelectable(cell.item, cell.record, col, row)) {
            HandlerItems items(doc.cells());
            SheetView view(layout, items);
            const std::string name = view.cellName(col, row);
            if (!name.empty()) return name;
        }
    }
    return std::string(itemName(cell.item)) + "@" + std::to_string(cell.record);
}

// Only ".." after '@' marks a range, so an item name containing ".." is not mistaken for one.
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
    // A "-new" end is refused because it names a record that does not exist yet.
    for (const std::string& end : {from, to})
        if (end.ends_with("-new")) {
            error = "'" + spec + "': a range names records there are; BANK-new adds one alone";
            return std::nullopt;
        }
    // Each end goes through cellNamed with its own error text; this may also open that end's bank
    // on the document.
    const std::optional<CellRef> first = cellNamed(doc, placed, name + "@" + from, error);
    if (!first) return std::nullopt;
    const std::optional<CellRef> last = cellNamed(doc, placed, name + "@" + to, error);
    if (!last) return std::nullopt;

    // The bank (or repeater group) each end lies in, as its sheet shows it.
    const std::uint8_t* image = doc.image().bytes();
    const bool channel = isChannelCell(first->cellType);
    const bool repeater = first->cellType == cell::CT_Rpt;
    // A BANK-PLACE end carries its bank; a plain record's owner comes from the image.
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
        // Both ends must share one bank or group: "2-5..3-1" is refused.
        if (ownerOf(*last) != bank) {
            error =
                "'" + spec + "': a range lies within one " + (channel ? "bank" : "repeater site");
            return std::nullopt;
        }
    }
    // The item's own sheet is used, else the repeater layout; any other item is left with an empty
    // key, and the loop below rejects it.
    SheetDescriptor sheet;
    if (auto p = placed.find(first->item); p != placed.end())
        sheet = parseSheetDescriptor(p->second.descriptor);
    else if (repeater)
        sheet = parseSheetDescriptor(RepeaterSet::kLayout);
    CellRange range{doc.buildSheet(sheet, bank), {}};
    // The ends may come in either order: "@7..3" still lists records 3 to 7, low to high, one cell
    // each.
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

// Accepts only one to three digits, so signs, spaces and longer numbers never reach bankOfNumber;
// a kNoBank answer from it becomes the error.
std::optional<int> bankNamed(std::string_view number, std::string& error) {
    const bool digits = !number.empty() && number.size() <= 3 &&
                        number.find_first_not_of("0123456789") == std::string_view::npos;
    const int bank =
        digits ? bankOfNumber(std::strtol(std::string(number).c_str(), nullptr, 10)) : kNoBank;
    if (bank != kNoBank) return bank;
    error = "'" + std::string(number) + "' is no bank 1-" + std::to_string(kBanks);
    return std::nullopt;
}

}  // namespace qx
