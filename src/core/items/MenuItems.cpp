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
    const auto [first, last] = FieldAccess::indexRange(kind);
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

namespace {

void checkedIf(ItemCall& call, bool on) {
    if (on) call.out.state |= kStateChecked;
}

// What a main-menu entry shows (state) and what Enter on it does (run); none
// where the entry has no such part.
using MenuStep = void (*)(ItemCall&);
struct MenuAnswer {
    MenuStep state = nullptr;
    MenuStep run = nullptr;
};

void printCurrentState(ItemCall& call) {
    if (!call.scope.app.canPrintCurrent()) call.out.state |= kStateDisabled;
}

// An entry of the recent files: hidden beyond the first while there is no file.
void recentState(ItemCall& call) {
    ItemAnswer& out = call.out;
    const int record = call.cell.record;
    const std::string path = call.scope.app.recentFile(record);
    if (path.empty()) {
        out.state |= kStateDisabled;
        if (record != 0) out.state |= kStateHidden;
        return;
    }
    textnum::assignFormat(out.text, "&%d %s", record + 1, path.c_str());
    out.state |= kStateCaptionChanged;
}

// The maker's debug commands exist in maker mode only.
void debugState(ItemCall& call) {
    if (!hasDebugCommand(call.cell.item) || !call.scope.app.makerMode())
        call.out.state |= kStateHidden | kStateDisabled;
}

// An Edit menu left without entries gets the placeholder entry.
void editTopState(ItemCall& call) {
    ItemScope& s = call.scope;
    if (s.bus && s.app.editMenuEntries() == 0)
        s.bus->sendText(busmsg::kRebuildSubmenu, item::CL_Menu_Edit_Top, 0, kEmptyEditMenu);
}

// The windows are the desktop's; the controller hears them asked for.
void debugRun(ItemCall& call) {
    ItemScope& s = call.scope;
    if (s.bus && s.app.makerMode()) raiseDebugCommand(*s.bus, call.cell.item);
}

// The main-menu actions, each beside its functions, in the order of the actions.
constexpr RuleRow<MenuAction, MenuAnswer> kMenuActions[] = {
    {MenuAction::New, {nullptr, [](ItemCall& c) { c.scope.app.newFile(); }}},
    {MenuAction::Open, {nullptr, [](ItemCall& c) { c.scope.app.openFile(); }}},
    {MenuAction::Save,
     {nullptr,
      [](ItemCall& c) {
          AppOperations& app = c.scope.app;
          app.isUntitled() ? app.saveAs() : app.save();
      }}},
    {MenuAction::SaveAs, {nullptr, [](ItemCall& c) { c.scope.app.saveAs(); }}},
    {MenuAction::PrintCurrent,
     {printCurrentState,
      [](ItemCall& c) {
          if (c.scope.app.canPrintCurrent()) c.scope.app.print(false);
      }}},
    {MenuAction::PrintAll, {nullptr, [](ItemCall& c) { c.scope.app.print(true); }}},
    {MenuAction::Recent,
     {recentState,
      [](ItemCall& c) {
          if (!c.scope.app.recentFile(c.cell.record).empty())
              c.scope.app.openRecentFile(c.cell.record);
      }}},
    {MenuAction::Exit, {nullptr, [](ItemCall& c) { c.scope.app.exit(); }}},
    {MenuAction::EditTop, {editTopState, nullptr}},
    {MenuAction::FontSize,
     {[](ItemCall& c) { checkedIf(c, c.cell.record == c.scope.app.fontSizeIndex()); },
      [](ItemCall& c) { c.scope.app.applyFontSize(c.cell.record); }}},
    {MenuAction::ToolBar,
     {[](ItemCall& c) { checkedIf(c, c.scope.app.toolBarVisible()); },
      [](ItemCall& c) { c.scope.app.toggleToolBar(); }}},
    {MenuAction::PortCom,
     {[](ItemCall& c) { checkedIf(c, c.cell.record == c.scope.app.port()); },
      [](ItemCall& c) { c.scope.app.selectPort(c.cell.record); }}},
    {MenuAction::PortUsb,
     {[](ItemCall& c) { checkedIf(c, c.scope.app.port() > 4); },
      [](ItemCall& c) { c.scope.app.usbPortNotice(); }}},
    {MenuAction::SpeedHigh,
     {[](ItemCall& c) { checkedIf(c, c.cell.record == c.scope.app.speedHigh()); },
      [](ItemCall& c) { c.scope.app.setSpeedHigh(c.cell.record); }}},
    {MenuAction::CloneRead, {nullptr, [](ItemCall& c) { c.scope.app.cloneRead(); }}},
    {MenuAction::CloneWrite, {nullptr, [](ItemCall& c) { c.scope.app.cloneWrite(); }}},
    {MenuAction::CloneInfo, {nullptr, [](ItemCall& c) { c.scope.app.cloneInformation(); }}},
    {MenuAction::Model,
     {[](ItemCall& c) { checkedIf(c, modelOfItem(c.cell.item) == c.kind); },
      [](ItemCall& c) { c.scope.app.changeModel(modelOfItem(c.cell.item), true); }}},
    {MenuAction::About, {nullptr, [](ItemCall& c) { c.scope.app.about(); }}},
    {MenuAction::HelpContents, {nullptr, [](ItemCall& c) { c.scope.app.showHelpContents(); }}},
    {MenuAction::Debug, {debugState, debugRun}},
    {MenuAction::CallSheet,
     {nullptr, [](ItemCall& c) { c.scope.app.openSheet(c.cell.argument()); }}},
};
static_assert(inRuleOrder(kMenuActions));
static_assert(std::size(kMenuActions) == static_cast<std::size_t>(MenuAction::CallSheet) + 1);

}  // namespace

void menuItem(ItemCall& call) {
    const MenuRow& row = menuRows()[entryOf(call.cell.item).row];
    const MenuAnswer& answer = kMenuActions[static_cast<std::size_t>(row.action)].answer;
    call.out.text.assign(call.cell.caption());
    if (answer.state) answer.state(call);
    if (call.event.code != ev::kEnter || call.event.command != 0) return;
    if (answer.run) answer.run(call);
}

}  // namespace qx::items
