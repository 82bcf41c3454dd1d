#include "items/ItemScope.h"

#include "comm/BusMessages.h"
#include "comm/EvMan.h"
#include "formats/TextNumbers.h"
#include "image/FieldAccess.h"
#include "items/AppOperations.h"
#include "items/ChannelBanks.h"
#include "items/ItemTable.h"
#include "items/RecordStore.h"
#include "overlay/Names.h"

namespace qx::items {

using setting::Form;

namespace {

// The model menu offers the variants in their order.
static_assert(item::CL_Model_ZephPmr_Mob - item::CL_Model_Lmr == kModelKindCount - 1);

ModelKind modelOfItem(int item) {
    return modelKindFromNumber(item - item::CL_Model_Lmr);
}

constexpr const char* kEmptyEditMenu = "GI_PMenu_NoItem";

// Whether a debug menu entry has a command: not those whose command is not
// known (CL_Menu_Debug_CorrectComp, CL_Menu_Debug_25kCheckComp).
bool hasDebugCommand(int item) {
    return item == item::CL_Menu_Debug_Compare || item == item::CL_Menu_Debug_Window ||
           item == item::CL_Menu_Debug_EeWindow;
}

// Asks for the window of a debug menu entry; the windows are the desktop's.
void raiseDebugCommand(cmcEvMan& bus, int item) {
    switch (item) {
        case item::CL_Menu_Debug_Compare:
            return bus.send(busmsg::kDebugCompare);
        case item::CL_Menu_Debug_Window:
            return bus.send(busmsg::kFreeDebugWindow);
        case item::CL_Menu_Debug_EeWindow:
            return bus.send(busmsg::kEepromWindow);
        default:
            return;
    }
}

// Whether the popup or Edit menu entry `command` (copy to insert) is offered
// greyed for the cell it would act on. `owner` is the bank of a channel cell
// or the group of a repeater cell; `held` whether the edit clipboard holds
// the cell's record kind.
bool entryDisabled(int command, int cellType, RecordKind kind, int record, const RecordRange& owner,
                   bool held) {
    const bool sheetRows = isChannelCell(cellType) || cellType == cell::CT_Rpt;
    const bool newRow = sheetRows && owner.outside(record);
    const bool codeEntry0 =
        (cellType == cell::CT_RX_Code || cellType == cell::CT_2Tone_Code) && record == 0;
    const bool lastStatusMessage = cellType == cell::CT_MSK_Msg_Status && record == 23;
    const auto [first, last] = cmcFieldAccess::indexRange(kind);
    if (command == item::CL_PMenu_Insert) return false;
    // A cell that reads no record has nothing to copy or move.
    if (kind == RecordKind::None || newRow || codeEntry0) return true;
    switch (command) {
        case item::CL_PMenu_Copy:
        case item::CL_PMenu_Clear:
        case item::CL_PMenu_Delete:
            return lastStatusMessage;
        case item::CL_PMenu_Paste:
            return !held;
        case item::CL_PMenu_CarryUp:
            return record <= first || record > last || (sheetRows && record == owner.first);
        case item::CL_PMenu_CarryDown:
            return record < first || record >= last || (sheetRows && record == owner.last);
        default:
            return false;
    }
}

}  // namespace

void notYetItem(ItemCall& call) {
    textnum::assignFormat(call.out.text, "%d *Yet*", call.cell.item);
}

void captionItem(ItemCall& call) {
    call.out.text.assign(call.cell.caption());
}

void popupEntryItem(ItemCall& call) {
    ItemScope& s = call.scope;
    call.out.text.assign(call.cell.caption());
    // The placeholder of an empty Edit menu is never a command, and shows
    // only while it is the menu's one entry.
    if (call.cell.item == item::CL_PMenu_NoItem) {
        call.out.state |= kStateDisabled;
        if (s.app.editMenuEntries() != 1) call.out.state |= kStateHidden;
    }
}

// Copy to insert as entries of the popup or Edit menu: offered for the cell
// the menu was opened for.
void editingEntryItem(ItemCall& call) {
    ItemScope& s = call.scope;
    call.out.text.assign(call.cell.caption());
    const CellRef* parent = call.event.parent;
    // Without the cell a menu was opened for there is no record to act on.
    if (!parent) {
        call.out.state |= kStateDisabled;
        return;
    }
    const RecordKind kind = recordKindOfCellType(parent->cellType, call.family);
    const RecordRange owner = ownerRange(s.image, s.sheets, *parent);
    const bool held = s.editClipboard && s.editClipboard->holds(kind);
    if (entryDisabled(call.cell.item, parent->cellType, kind, parent->record, owner, held))
        call.out.state |= kStateDisabled;
}

void menuItem(ItemCall& call) {
    ItemScope& s = call.scope;
    ItemAnswer& out = call.out;
    using items::MenuAction;
    const items::MenuRow& row = items::menuRows()[items::entryOf(call.cell.item).row];
    const int record = call.cell.record;
    out.text.assign(call.cell.caption());
    auto checkedIf = [&](bool on) {
        if (on) out.state |= kStateChecked;
    };
    switch (row.action) {
        case MenuAction::PrintCurrent:
            if (!s.app.canPrintCurrent()) out.state |= kStateDisabled;
            break;
        case MenuAction::Recent: {
            const std::string path = s.app.recentFile(record);
            if (path.empty()) {
                out.state |= kStateDisabled;
                if (record != 0) out.state |= kStateHidden;
            } else {
                textnum::assignFormat(out.text, "&%d %s", record + 1, path.c_str());
                out.state |= kStateCaptionChanged;
            }
            break;
        }
        case MenuAction::FontSize:
            checkedIf(record == s.app.fontSizeIndex());
            break;
        case MenuAction::ToolBar:
            checkedIf(s.app.toolBarVisible());
            break;
        case MenuAction::PortCom:
            checkedIf(record == s.app.port());
            break;
        case MenuAction::PortUsb:
            checkedIf(s.app.port() > 4);
            break;
        case MenuAction::SpeedHigh:
            checkedIf(record == s.app.speedHigh());
            break;
        case MenuAction::Model:
            checkedIf(modelOfItem(call.cell.item) == call.kind);
            break;
        case MenuAction::Debug:
            // The maker's debug commands exist in maker mode only.
            if (!hasDebugCommand(call.cell.item) || !s.app.makerMode())
                out.state |= kStateHidden | kStateDisabled;
            break;
        case MenuAction::EditTop:
            // An Edit menu left without entries gets the placeholder entry.
            if (s.bus && s.app.editMenuEntries() == 0)
                s.bus->sendText(busmsg::kRebuildSubmenu, item::CL_Menu_Edit_Top, 0, kEmptyEditMenu);
            break;
        default:
            break;
    }
    if (call.event.code != ev::kEnter || call.event.command != 0) return;

    switch (row.action) {
        case MenuAction::New:
            return s.app.newFile();
        case MenuAction::Open:
            return s.app.openFile();
        case MenuAction::Save:
            return s.app.isUntitled() ? s.app.saveAs() : s.app.save();
        case MenuAction::SaveAs:
            return s.app.saveAs();
        case MenuAction::PrintCurrent:
            if (s.app.canPrintCurrent()) s.app.print(false);
            return;
        case MenuAction::PrintAll:
            return s.app.print(true);
        case MenuAction::Recent:
            if (!s.app.recentFile(record).empty()) s.app.openRecentFile(record);
            return;
        case MenuAction::Exit:
            return s.app.exit();
        case MenuAction::FontSize:
            return s.app.applyFontSize(record);
        case MenuAction::ToolBar:
            return s.app.toggleToolBar();
        case MenuAction::PortCom:
            return s.app.selectPort(record);
        case MenuAction::PortUsb:
            return s.app.usbPortNotice();
        case MenuAction::SpeedHigh:
            return s.app.setSpeedHigh(record);
        case MenuAction::CloneRead:
            return s.app.cloneRead();
        case MenuAction::CloneWrite:
            return s.app.cloneWrite();
        case MenuAction::CloneInfo:
            return s.app.cloneInformation();
        case MenuAction::Model:
            return s.app.changeModel(modelOfItem(call.cell.item), true);
        case MenuAction::About:
            return s.app.about();
        case MenuAction::HelpContents:
            return s.app.showHelpContents();
        case MenuAction::CallSheet:
            return s.app.openSheet(call.cell.argument());
        case MenuAction::Debug:
            // The windows are the desktop's; the controller hears them asked for.
            if (s.bus && s.app.makerMode()) raiseDebugCommand(*s.bus, call.cell.item);
            return;
        case MenuAction::EditTop:
            return;
    }
}

}  // namespace qx::items
