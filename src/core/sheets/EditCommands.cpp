/*
 * Runs the sheet's edit commands (copy, paste, move up or down, clear, delete and insert) on the
 * image's records, once attach has hooked it into an ItemHandler. Each call turns the cell and
 * event into a Target holding the record bounds and the highlighted rows, dispatches on the
 * command id, and writes the selection, jump and refresh requests into the ItemAnswer. Changes go
 * through a banks::Editor that is built afresh for each command, questions go through a message
 * box, and status lines and redraws are sent on the bus only when there is one. Channel and
 * repeater cells take their bounds from the owning bank or group rather than from the bounds
 * passed in.
 */
#include "sheets/EditCommands.h"

#include <algorithm>
#include <utility>

#include "comm/BusMessages.h"
#include "comm/EvMan.h"
#include "common/Screen.h"
#include "image/Banks.h"
#include "image/Eeprom.h"
#include "image/FieldAccess.h"
#include "items/AppOperations.h"
#include "items/ChannelBanks.h"
#include "overlay/GTex.h"
#include "overlay/ItemIds.h"
#include "overlay/Names.h"
#include "sheets/ItemHandler.h"
#include "sheets/SheetView.h"

namespace qx {

namespace {

constexpr const char* kTitle = "GI_Sys_AppTitle";
constexpr const char* kAskOverwrite = "GI_AppMess_Conv_Overwrite";
constexpr const char* kAskClear = "GI_AppMess_Conv_Clear";
constexpr const char* kAskDelete = "GI_AppMess_Conv_Delete";
constexpr const char* kPriorityChannel = "GI_AppMess_ChErr_DelPrio";
constexpr const char* kOverflow = "GI_AppMess_ChErr_Overflow";
constexpr const char* kCopied = "GI_AppMess_S_Copy";
constexpr const char* kPasted = "GI_AppMess_S_Paste";
constexpr const char* kCleared = "GI_AppMess_S_Clear";
constexpr const char* kDeleted = "GI_AppMess_S_Delete";
constexpr const char* kInserted = "GI_AppMess_S_Insert";

// Clear, delete and insert are for kinds whose attribute has bit 0.
constexpr int kMayResize = 1;
}  // namespace

// One command's records: the bounds it may touch and the rows it acts on.
struct EditCommands::Target {
    RecordKind kind = RecordKind::None;
    int cellType = 0;
    int record = 0;
    bool channels = false;
    bool repeaters = false;
    RecordRange owner;  // bank or group of channel and repeater cells
    bool ownerValid = true;
    // The defaults give empty bounds, so inside() is false until they are set.
    int low = 0;  // bounds; empty when high < low
    int high = -1;
    int rangeLow = 0;  // the highlighted rows, or the cell's record alone
    int rangeHigh = 0;

    bool inside(int r) const { return r >= low && r <= high; }
    // The rows clamped to the bounds; empty when first > second.
    std::pair<int, int> clamped() const {
        // Rows 3 to 9 within bounds 5 to 7 give (5, 7); rows lying wholly outside the bounds give
        // first greater than second.
        return {std::max(rangeLow, low), std::min(rangeHigh, high)};
    }
};

EditCommands::EditCommands(cmcEeprom& image, cmcGTex& texts, Screen& screen, AppOperations& app,
                           SheetContext& sheets, RecordStore& clipboard, cmcEvMan* bus)
    : image_(image),
      texts_(texts),
      screen_(screen),
      app_(app),
      sheets_(sheets),
      clipboard_(clipboard),
      bus_(bus) {}

void EditCommands::attach(ItemHandler& handler) {
    handler.setEditClipboard(&clipboard_);
    // The hook captures this, so this object has to outlive the handler's use of the hook.
    handler.setEditCommandHook(
        [this](int command, RecordKind kind, int first, int last, const CellRef& cell,
               const ItemEvent& event,
               ItemAnswer& out) { run(command, kind, first, last, cell, event, out); });
}

EditCommands::Target EditCommands::target(RecordKind kind, int first, int last, const CellRef& cell,
                                          const ItemEvent& event) {
    Target t;
    t.kind = kind;
    t.cellType = cell.cellType;
    t.record = cell.record;
    t.channels = isChannelCell(cell.cellType);
    t.repeaters = cell.cellType == cell::CT_Rpt;
    t.low = first;
    t.high = last;
    if (t.channels || t.repeaters) {
        // The sheet's own numbers: an empty bank has no record to act on,
        // whatever the bounds say.
        t.owner = ownerRange(image_, sheets_, cell);
        t.low = t.owner.first;
        // For an empty owner, high = first - 1, so inside() rejects every record.
        t.high = t.owner.empty() ? t.owner.first - 1 : t.owner.last;
        t.ownerValid = t.owner.number >= 0 && t.owner.number < kBanks;
        // A bank or group number outside 0 to kBanks - 1 empties the bounds as well.
        if (!t.ownerValid) t.high = t.low - 1;
    }
    // Without a range in the event, the rows are the cell's record alone; a range given backwards
    // is put in order.
    t.rangeLow = t.rangeHigh = cell.record;
    if (event.range) {
        t.rangeLow = std::min(event.rangeLow, event.rangeHigh);
        t.rangeHigh = std::max(event.rangeLow, event.rangeHigh);
    }
    return t;
}

void EditCommands::run(int command, RecordKind kind, int first, int last, const CellRef& cell,
                       const ItemEvent& event, ItemAnswer& out) {
    if (kind == RecordKind::None) return;
    const Target t = target(kind, first, last, cell, event);
    switch (command) {
        case item::CL_PMenu_Copy:
            return copy(t, out);
        case item::CL_PMenu_Paste:
            return paste(t, out);
        case item::CL_PMenu_CarryUp:
        case item::CL_PMenu_CarryDown: {
            const int step = command == item::CL_PMenu_CarryUp ? -1 : 1;
            // The bank table moves whole banks rather than single records.
            if (cell.cellType == cell::CT_BankOp) return carryBanks(t, step, out);
            return carry(t, step, out);
        }
        case item::CL_PMenu_Clear:
            return clear(t, out);
        case item::CL_PMenu_Delete:
            return remove(t, out);
        case item::CL_PMenu_Insert:
            return insert(t, out);
        default:
            return;
    }
}

void EditCommands::copy(const Target& t, ItemAnswer& out) {
    // Copy needs the cell's record inside the bounds and takes only the highlighted rows that lie
    // within them.
    if (!t.inside(t.record)) return;
    const auto [a, b] = t.clamped();
    clipboard_.copy(image_, t.kind, a, b - a + 1);
    out.reselect = true;
    out.reselectLow = a;
    out.reselectHigh = b;
    status(kCopied);
}

// Always at the cell's record, whatever rows are highlighted.
void EditCommands::paste(const Target& t, ItemAnswer& out) {
    const int d = t.record;
    if (!t.inside(d) || !clipboard_.holds(t.kind)) return;
    // The paste stops at the upper bound: 5 records on the clipboard, d = 8 and high 10 paste 3.
    const int n = std::min(clipboard_.count(), t.high - d + 1);
    if (n <= 0) return;
    // The question is asked only when a record about to be overwritten is in use.
    if (anyInUse(t.kind, d, d + n - 1) && !confirm(kAskOverwrite)) return;
    bankEditor().apply([&] {
        clipboard_.paste(image_, t.kind, d, n);
        return true;
    });
    // One record is redrawn alone; more than one redraws everything.
    if (n == 1)
        send(busmsg::kRedrawRecord, d);
    else
        send(busmsg::kRedrawAll);
    out.reselect = true;
    out.reselectLow = d;
    out.reselectHigh = d + n - 1;
    status(kPasted);
}

// The rows move one place; the record beside them takes the place they left.
void EditCommands::carry(const Target& t, int step, ItemAnswer& out) {
    if (!t.inside(t.record)) return;
    const auto [e, d] = t.clamped();
    // Rows already at the bound they would move toward stay where they are.
    if (e > d || (step > 0 && d >= t.high) || (step < 0 && e <= t.low)) return;
    bankEditor().apply([&] {
        RecordStore neighbour;
        RecordStore rows;
        // The neighbour is saved before the rows overwrite it. With rows 3 to 4 and step +1, old 5
        // is saved, old 3 and 4 go to 4 and 5, and old 5 lands at 3.
        neighbour.copy(image_, t.kind, step > 0 ? d + 1 : e - 1, 1);
        rows.copy(image_, t.kind, e, d - e + 1);
        rows.paste(image_, t.kind, e + step, d - e + 1, RecordStore::Paste::Move);
        neighbour.paste(image_, t.kind, step > 0 ? e : d, 1, RecordStore::Paste::Move);
        return true;
    });
    out.refresh |= kRefreshAll;
    out.reselect = true;
    out.reselectLow = e + step;
    out.reselectHigh = d + step;
    out.jump = true;
    // The jump goes to the leading edge of the moved rows.
    out.jumpRecord = step > 0 ? d + step : e + step;
}

// On the bank table a bank moves with everything it holds: its channels,
// its repeater group, its name and its modes.
void EditCommands::carryBanks(const Target& t, int step, ItemAnswer& out) {
    if (!t.inside(t.record)) return;
    const auto [k1, k2] = t.clamped();
    if (k1 > k2 || (step < 0 && k1 <= t.low) || (step > 0 && k2 >= t.high)) return;
    announce(bus_, bankEditor().carryBanks(k1, k2, step));
    out.refresh |= kRefreshAll;
    out.reselect = true;
    out.reselectLow = k1 + step;
    out.reselectHigh = k2 + step;
    out.jump = true;
    out.jumpRecord = step > 0 ? k2 + step : k1 + step;
}

// Back to the factory data, the marks of the slots kept.
void EditCommands::clear(const Target& t, ItemAnswer& out) {
    (void)out;
    // Only kinds carrying the kMayResize attribute bit can be cleared.
    if (!(FieldAccess::kindAttribute(t.kind) & kMayResize) || !t.inside(t.record)) return;
    const auto [a, b] = t.clamped();
    if (a > b || !confirm(kAskClear)) return;
    bankEditor().apply([&] {
        // Blank records come from the factory image when there is one, so the rows return to its
        // data.
        blanks(t.kind, a, b - a + 1).paste(image_, t.kind, a, b - a + 1);
        return true;
    });
    // Each cleared record is redrawn on its own.
    for (int r = a; r <= b; ++r)
        send(busmsg::kRedrawRecord, r);
    status(kCleared);
}

void EditCommands::remove(const Target& t, ItemAnswer& out) {
    if (!(FieldAccess::kindAttribute(t.kind) & kMayResize) || !t.inside(t.record)) return;
    const auto [d, end] = t.clamped();
    if (d > end) return;
    // Deletion starts at the lower of the first clamped row and the cell's record and covers n
    // records.
    const int p = std::min(d, t.record);
    const int n = end - d + 1;
    if (t.channels) {
        // Checked before asking: the answer would change nothing.
        FieldAccess fa(image_.bytes());
        for (int r = p; r < p + n; ++r) {
            fa.load(t.kind, r);
            // A mark on any one of the channels stops the whole delete with an error message.
            if (fa.value(FieldId::Mch_Mark0) != 0 || fa.value(FieldId::Mch_Mark1) != 0) {
                app_.errorMessage(kPriorityChannel);
                return;
            }
        }
    }
    if (anyInUse(t.kind, p, p + n - 1) && !confirm(kAskDelete)) return;

    banks::Editor edit = bankEditor();
    // Channel and repeater deletions go through the bank editor, and the change it reports is
    // announced on the bus.
    if (t.channels) {
        announce(bus_, edit.deleteChannels(t.owner.number, p, n));
    } else if (t.repeaters) {
        announce(bus_, edit.deleteRepeaters(t.owner.number, p, n));
    } else {
        // A table of fixed length: the records behind close up and blank
        // records fill its end.
        edit.apply([&] {
            // High 9, p 3 and n 2: records 5 to 9 move to 3 to 7, and 8 to 9 become blank.
            const int behind = t.high - (p + n) + 1;
            RecordStore rest;
            rest.copy(image_, t.kind, p + n, behind);
            rest.paste(image_, t.kind, p, behind);
            blanks(t.kind, t.high - n + 1, n).paste(image_, t.kind, t.high - n + 1, n);
            return true;
        });
    }
    out.jump = true;
    out.jumpRecord = d;
    send(busmsg::kRedrawAll);
    status(kDeleted);
}

void EditCommands::insert(const Target& t, ItemAnswer& out) {
    // The cell's record need not be inside the bounds here; ownerValid stays true for kinds
    // without an owner.
    if (!(FieldAccess::kindAttribute(t.kind) & kMayResize) || !t.ownerValid) return;
    // The count is taken from the unclamped rows.
    const int n = t.rangeHigh - t.rangeLow + 1;
    const int at = std::min(t.rangeLow, t.record);
    if (t.channels)
        insertChannels(t, at, n, out);
    else if (t.repeaters)
        insertRepeaters(t, at, n, out);
    else
        insertRecords(t, at, n, out);
}

void EditCommands::insertChannels(const Target& t, int at, int n, ItemAnswer& out) {
    const int bank = t.owner.number;
    // Blank channels go into the bank, at the latest right behind its last.
    const int p = std::clamp(at, t.owner.first, t.owner.first + std::max(t.owner.count, 0));
    insertedRecords(bankEditor().insertChannels(bank, p, n), p, n, out);
}

void EditCommands::insertRepeaters(const Target& t, int at, int n, ItemAnswer& out) {
    const int group = t.owner.number;
    const int p = std::clamp(at, t.owner.first, t.owner.first + std::max(t.owner.count, 0));
    insertedRecords(bankEditor().insertRepeaters(group, p, n), p, n, out);
}

// The records that came at `at` are shown and selected; those that did not
// fit get the message that says so.
void EditCommands::insertedRecords(const banks::Change& added, int at, int n, ItemAnswer& out) {
    // When fewer records fit than asked for, the overflow message is shown; if none fit, nothing
    // else happens.
    if (added.records < n) app_.errorMessage(kOverflow);
    if (added.records == 0) return;
    announce(bus_, added);
    send(busmsg::kRedrawAll);
    out.reselect = true;
    out.reselectLow = at;
    out.reselectHigh = at + added.records - 1;
    status(kInserted);
}

// A table of fixed length takes a blank record only while its last record
// is free: nothing anybody set falls off its end.
void EditCommands::insertRecords(const Target& t, int at, int n, ItemAnswer& out) {
    if (!t.inside(at)) return;
    int inserted = 0;
    bankEditor().apply([&] {
        for (; inserted < n; ++inserted) {
            // Each shift drops the table's last record, so it has to be free first; inserting
            // stops at the first one that is not.
            if (!freeRecord(t.kind, t.high)) {
                app_.errorMessage(kOverflow);
                break;
            }
            RecordStore rest;
            // Records at to high - 1 move up one place and a blank record fills at; repeating this
            // stacks the blanks at the same place.
            rest.copy(image_, t.kind, at, t.high - at);
            rest.paste(image_, t.kind, at + 1, t.high - at);
            blanks(t.kind, at, 1).paste(image_, t.kind, at, 1);
        }
        return inserted > 0;
    });
    if (inserted == 0) return;
    send(busmsg::kRedrawAll);
    out.reselect = true;
    out.reselectLow = at;
    out.reselectHigh = at + inserted - 1;
    status(kInserted);
}

RecordStore EditCommands::blanks(RecordKind kind, int start, int count) {
    RecordStore s;
    if (const cmcEeprom* initial = app_.initialImage())
        s.copy(*initial, kind, start, count);
    else
        s.copyCleared(kind, start, count);
    return s;
}

// Not in use, or no different from the factory's: losing it loses nothing.
bool EditCommands::freeRecord(RecordKind kind, int index) {
    FieldAccess fa(image_.bytes());
    fa.load(kind, index);
    // An in-use record counts as free only when its ints, texts and tones all equal the factory
    // image's; with no factory image it never does.
    if (!fa.inUse()) return true;
    if (!app_.initialImage()) return false;
    FieldAccess blank(const_cast<std::uint8_t*>(app_.initialImage()->bytes()));
    blank.load(kind, index);
    const FieldAccess::Values& a = fa.values();
    const FieldAccess::Values& b = blank.values();
    return a.ints == b.ints && a.texts == b.texts && a.tones == b.tones;
}

bool EditCommands::anyInUse(RecordKind kind, int low, int high) {
    FieldAccess fa(image_.bytes());
    for (int r = low; r <= high; ++r) {
        fa.load(kind, r);
        if (fa.inUse()) return true;
    }
    return false;
}

bool EditCommands::confirm(const char* key) {
    // Only an OK answer counts as consent.
    return screen_.messageBox(texts_.text(kTitle), texts_.message(key), MsgIcon::Warning,
                              MsgButtons::OkCancel) == MsgAnswer::Ok;
}

void EditCommands::status(const char* key) {
    if (bus_)
        bus_->sendText(busmsg::kStatus, StatusColours::kSystem, StatusColours::kSystem,
                       texts_.text(key));
}

void EditCommands::send(int type, int first, int second) {
    if (bus_) bus_->send(static_cast<std::uint8_t>(type), first, second);
}

// Capacity and the counts the packed data records follow every change.
banks::Editor EditCommands::bankEditor() {
    // Built per call with the app's factory image and model kind.
    return banks::Editor(image_, app_.initialImage(), app_.modelKind());
}

}  // namespace qx
