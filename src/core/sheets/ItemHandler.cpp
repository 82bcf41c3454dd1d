/*
 * Sends every query and event on a cell to the function of the item's family through a table.
 * Before that, it loads the cell's record into the scope's field access and gives popup commands
 * and blank-record redirection the first chance to answer. event wraps each acting event in a
 * history action, and joins the step of a key that opened the in-place editor with the commit that
 * follows it. Queries nested inside a family's answer run in deeper scopes made on demand, so the
 * asking scope's loaded record stays as it was. Acting events restart the delayed data check and
 * update the modified state.
 */
#include "sheets/ItemHandler.h"

#include <iterator>

#include "comm/IdentityBlock.h"
#include "formats/CodeSelection.h"
#include "formats/TextNumbers.h"
#include "formats/Tone.h"
#include "image/Eeprom.h"
#include "image/MemoryMap.h"
#include "items/AppOperations.h"
#include "items/ChannelBanks.h"
#include "items/ChannelItems.h"
#include "items/ItemTable.h"
#include "overlay/GTex.h"
#include "overlay/Names.h"

namespace qx {

using items::Family;
using setting::Form;
using setting::FormSpec;

namespace {

constexpr int kCommandEdit = item::CL_PMenu_Edit;
constexpr int kCommandHelp = item::CL_PMenu_Help;
constexpr int kCommandWinCopy = item::CL_PMenu_WinCopy;

// Every family answers its items through one function, in the order of the
// families.
using FamilyFunction = void (*)(ItemCall&);
// Indexed by the item's family value, so the order must follow the families. The static_assert
// checks only that the count matches.
constexpr FamilyFunction kFamilies[] = {
    items::notYetItem,        // None
    items::captionItem,       // Caption
    items::choiceMarkItem,    // ChoiceMark
    items::popupEntryItem,    // PopupEntry
    items::menuItem,          // Menu
    items::checkItem,         // Check
    items::settingItem,       // Setting
    items::fieldItem,         // Field
    items::ownItem,           // Own
    items::channelItem,       // Channel
    items::editingEntryItem,  // Editing
};
static_assert(std::size(kFamilies) == static_cast<std::size_t>(Family::Editing) + 1);

}  // namespace

ItemHandler::ItemHandler(cmcEeprom& image, cmcGTex& texts, SelectionLists& lists,
                         SheetContext& sheets, AppOperations& app, cmcEvMan* bus)
    : scope_(image, texts, lists, sheets, app, bus),
      delayedCheck_([this] { scope_.app.runDataCheck(); }),
      history_(image) {
    // Queries nested inside an answer in the outer scope go to depth 1.
    askFrom(0, scope_);
}

void ItemHandler::askFrom(std::size_t depth, ItemScope& scope) {
    // Each depth's nested query answers in the scope one deeper than its own, so a query asked
    // while another is still answering never reuses that scope's record or scratch. It passes on
    // the asker's edit clipboard and runs as a plain query outside the grid.
    scope.nestedQuery = [this, depth, &scope](const CellRef& cell, ItemAnswer& answer) {
        ItemScope& inner = nestedScope(depth + 1);
        inner.editClipboard = scope.editClipboard;
        ItemEvent e;
        e.grid = false;
        handle(inner, cell, e, answer);
    };
}

ItemScope& ItemHandler::nestedScope(std::size_t depth) {
    // Scopes are made one by one down to the depth asked for, each from the one above it. With
    // none made yet, depth 2 makes depth 1 from scope_, then depth 2 from depth 1. unique_ptr
    // keeps each scope's address fixed as the vector grows, which the lambdas' references rely on.
    while (nestedScopes_.size() < depth) {
        ItemScope& outer = nestedScopes_.empty() ? scope_ : *nestedScopes_.back();
        nestedScopes_.push_back(std::make_unique<ItemScope>(ItemScope::Nested{}, outer));
        askFrom(nestedScopes_.size(), *nestedScopes_.back());
    }
    return *nestedScopes_[depth - 1];
}

ModelFamily ItemHandler::channelFamily() const {
    return familyOf(scope_.app.modelKind());
}

bool ItemHandler::mobile() const {
    return isMobile(scope_.app.modelKind());
}

void ItemHandler::query(const CellRef& cell, ItemAnswer& answer, const CellRef* parent) {
    ItemEvent e;
    e.grid = false;
    e.parent = parent;
    handle(cell, e, answer);
}

int ItemHandler::event(const CellRef& cell, const ItemEvent& event, ItemAnswer& answer) {
    // Events that do not act, and events arriving while an action is already open, make no step of
    // their own here; the open action records them.
    if (!event.acts()) return handle(cell, event, answer);
    if (history_.acting()) return handle(cell, event, answer);
    // A key that changed the image and opened the in-place editor, and the
    // text committed from that editor, are one thing the user did.
    const bool sameCell = cell.cellType == editorCell_.cellType && cell.item == editorCell_.item &&
                          cell.record == editorCell_.record;
    // Only a commit on the very cell the editor was opened for joins the editor's step.
    // editorStep_ is cleared on every acting event, so a commit arriving after some other action
    // joins nothing.
    const std::uint64_t joinTo = event.kind == CallKind::Commit && sameCell ? editorStep_ : 0;
    editorStep_ = 0;
    const std::uint64_t before = history_.lastStep();
    int result = 0;
    {
        const EditHistory::Action action(history_);
        result = handle(cell, event, answer);
    }
    // A step was recorded only if the image changed. For example, a key records step 7 and opens
    // the editor, and the commit records step 8; joinLast(7) merges them into one step under the
    // next number, 9.
    const bool stepped = history_.lastStep() != before;
    if (stepped && joinTo != 0) history_.joinLast(joinTo);
    if (stepped && result == kResultEditor) {
        editorStep_ = history_.lastStep();
        editorCell_ = CellRef::temporary(cell.cellType, cell.item, cell.record);
    }
    return result;
}

std::uint8_t ItemHandler::checkMarks(const Cell& cell, int record, int bank) {
    return checkMarks(cell.cellType, cell.item, record, bank);
}

std::uint8_t ItemHandler::checkMarks(int cellType, int item, int record, int bank) {
    ItemAnswer answer;
    query(CellRef::temporary(cellType, item, record, bank), answer);
    // Only the warning and error bits of the marks are passed on.
    return answer.marks & (kMarkWarning | kMarkError);
}

std::vector<CheckHit> ItemHandler::checkHits(int checkItem, int bank) {
    std::vector<CheckHit> hits;
    items::visitCheckHits(
        scope_, familyOf(scope_.app.modelKind()), checkItem, bank,
        [&](const items::CheckRow& row, const CellRef& cell) {
            // A hit counts as an error when the row's own mark carries the error bit.
            hits.push_back({cell, (row.ownMark & kMarkError) != 0, scope_.texts.message(row.why)});
            return true;
        });
    return hits;
}

int ItemHandler::handle(ItemScope& scope, const CellRef& cell, const ItemEvent& event,
                        ItemAnswer& answer) {
    answer.reset();
    const ModelKind kind = scope.app.modelKind();
    ItemCall call{cell, event, answer, scope, kind, familyOf(kind), RecordKind::None, {}};
    // Fatal for a cell type outside 0-29.
    call.recordKind = recordKindOfCellType(cell.cellType, call.family);
    // Only channel and repeater cells need to know where their records stand.
    call.range = ownerRange(scope.image, scope.sheets, cell);

    // A reading keeps the outermost scope's record from query to query.
    FieldAccess& fa = scope.fa;
    const bool outermost = &scope == &scope_;
    // During a Reading, a plain query in the outermost scope, with no command, keeps the record
    // loaded by the previous query when that record has the same kind and index. Any other call
    // rebinds to the image and reloads. Because recordKept_ takes this call's flag, one event in
    // between makes the next query reload.
    const bool query = outermost && reading_ > 0 && event.kind == CallKind::Plain &&
                       event.code == ev::kQuery && event.command == 0;
    const bool kept = query && recordKept_ && call.recordKind != RecordKind::None &&
                      fa.kind() == call.recordKind && fa.index() == cell.record;
    if (!kept) {
        fa.rebind(scope.image.bytes());
        if (call.recordKind != RecordKind::None) fa.load(call.recordKind, cell.record);
    }
    if (outermost) recordKept_ = query;

    answer.jumpCellType = cell.cellType;
    answer.jumpItem = cell.item;
    answer.jumpRecord = cell.record;
    // A second click acts as Enter. The Edit command also becomes Enter, with its command cleared.
    if (call.event.code == ev::kSecondClick) call.event.code = ev::kEnter;
    if (call.event.command == kCommandEdit) {
        call.event.command = 0;
        call.event.code = ev::kEnter;
    }

    const bool recordCell = cell.cellType == cell::CT_Mch || cell.cellType == cell::CT_Rpt;
    bool handled = popupCommand(call);
    // Key and character events on channel and repeater cells that no popup command answered go to
    // the blank-record hook, or without one to the redirection to the first value.
    if (!handled && recordCell && call.event.code <= ev::kLastCharacter)
        handled = blankRecord_ ? blankRecord_(cell, call.event, call.range, answer)
                               : items::redirectToFirstValue(call);
    if (!handled) {
        call.prepare();
        kFamilies[static_cast<std::size_t>(items::entryOf(cell.item).family)](call);
        call.finish();
    }

    // A text or a pick that no value took is refused; one that opened a
    // window or the editor is not judged yet.
    if (call.event.kind != CallKind::Plain && answer.verdict == Verdict::None &&
        answer.result == kResultNone) {
        answer.verdict = Verdict::Refused;
        if (answer.refusal == Refusal::None) answer.refusal = Refusal::NoValue;
    }
    if (answer.verdict != Verdict::Refused) answer.refusal = Refusal::None;

    if (fa.changed()) answer.refresh |= kRefreshRow;
    if (call.event.acts()) {
        delayedCheck_.restart();
        scope_.app.updateModified();
    }
    return answer.result;
}

bool ItemHandler::popupCommand(ItemCall& call) {
    const int command = call.event.command;
    AppOperations& app = scope_.app;
    // Commands up to Edit are left to the families. Every other command is answered here, even one
    // that does nothing, so no family ever sees it.
    if (command <= kCommandEdit) return false;
    if (command >= item::CL_PMenu_Copy && command <= item::CL_PMenu_Insert) {
        if (editCommand_) {
            int first = 0;
            int last = 0;
            // Channel and repeater cells bound the command by their bank or repeater group; other
            // records by their kind's whole index range.
            if (isChannelCell(call.cell.cellType) || call.cell.cellType == cell::CT_Rpt) {
                first = call.range.first;
                last = call.range.last;
            } else {
                std::tie(first, last) = FieldAccess::indexRange(call.recordKind);
            }
            editCommand_(command, call.recordKind, first, last, call.cell, call.event, call.out);
            // The record may have moved or gone: the cell shows what is there now.
            if (call.recordKind != RecordKind::None)
                call.scope.fa.load(call.recordKind, call.cell.record);
        }
    } else if (command == kCommandHelp) {
        app.showItemHelp(itemHelpName(call.cell.item, scope_.image, call.kind, scope_.lists));
    } else if (command == kCommandWinCopy && call.cell.item == item::CL_CloneInfo_Esn) {
        // As the cell shows it: the one form the program names a radio by.
        const std::string shown = serialNumberShown(app.identityBlock());
        // Nothing is copied when the serial number shows as empty.
        if (!shown.empty()) app.copyToClipboard(shown);
    }
    return true;
}

std::string_view ItemHandler::choiceList(int item) {
    const items::Entry& e = items::entryOf(item);
    const FormSpec* form = nullptr;
    // Only Setting, Field and Channel items have a form; any other family has no list.
    if (e.family == Family::Setting)
        form = &setting::rows()[e.row].form;
    else if (e.family == Family::Field)
        form = &items::fieldRows()[e.row].form;
    else if (e.family == Family::Channel)
        form = &items::channelRows()[e.row].form;
    if (!form) return {};
    switch (form->form) {
        case Form::List:
        case Form::KeyFunction:
        case Form::DialFunction: {
            // A throwaway call on a title cell at record 0 asks listFor which list this model
            // uses; its answer is not read.
            const CellRef cell = CellRef::temporary(kTitleCellType, item, 0);
            ItemAnswer unused;
            const ModelKind kind = scope_.app.modelKind();
            ItemCall call{cell, {}, unused, scope_, kind, familyOf(kind), RecordKind::None, {}};
            return call.listFor(*form);
        }
        case Form::Tone:
            return kToneList;
        case Form::CodeSelection:
            return kCodeSelectionList;
        default:
            return {};
    }
}

}  // namespace qx
