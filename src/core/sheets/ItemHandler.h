#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "items/ItemEvent.h"
#include "items/ItemScope.h"
#include "items/SheetContext.h"
#include "sheets/CellChecker.h"
#include "sheets/DelayedCheck.h"
#include "sheets/EditHistory.h"

namespace qx {

class AppOperations;
class RecordStore;
class SelectionLists;
class cmcEeprom;
class cmcEvMan;
class cmcGTex;

// All behaviour of items, behind two calls: a query for what a cell shows and
// an event for what the user did to it. The desktop grid's paint path, the
// printer and the command-line tool call the same two. A query never opens a
// window and never changes the image; a screenful of them allocates nothing
// once the answer's text has grown to its size. The handler only dispatches:
// each family of items answers in a file of its own, through the scope they
// share.
class ItemHandler {
public:
    ItemHandler(cmcEeprom& image, cmcGTex& texts, SelectionLists& lists, SheetContext& sheets,
                AppOperations& app, cmcEvMan* bus = nullptr);
    ItemHandler(const ItemHandler&) = delete;
    ItemHandler& operator=(const ItemHandler&) = delete;

    // Event code 0: text, state flags, marks and colour. `parent` is the cell
    // a choice window or popup was opened for, when the queried cell is one
    // of its entries.
    void query(const CellRef& cell, ItemAnswer& answer, const CellRef* parent = nullptr);
    // Any other event; returns the result code (also in the answer).
    int event(const CellRef& cell, const ItemEvent& event, ItemAnswer& answer);

    // For the warning check list: the warning and error marks of one cell
    // record held in `bank`.
    std::uint8_t checkMarks(int cellType, int item, int record, int bank);
    std::uint8_t checkMarks(const Cell& cell, int record, int bank);
    // Every cell a check item's marks come from, with the check's text: the
    // channels of `bank` for the channel check, the item's entries otherwise.
    std::vector<CheckHit> checkHits(int checkItem, int bank);

    // The channel sheet's blank-record redirection: called for channel and
    // repeater cells on events up to 127 without a popup command; returning
    // true answers the event instead of the item. `range` is the bank (or
    // repeater group) of the cell. Without a hook the channel items' own
    // redirection runs.
    using BlankRecordHook = std::function<bool(const CellRef& cell, const ItemEvent& event,
                                               const RecordRange& range, ItemAnswer& answer)>;
    void setBlankRecordHook(BlankRecordHook hook) { blankRecord_ = std::move(hook); }

    // The editing commands of the popup menu (copy to insert) on records
    // first..last of `kind`; they answer through `out` (re-select, jump,
    // refresh).
    using EditCommandHook =
        std::function<void(int command, RecordKind kind, int first, int last, const CellRef& cell,
                           const ItemEvent& event, ItemAnswer& out)>;
    void setEditCommandHook(EditCommandHook hook) { editCommand_ = std::move(hook); }
    // The edit clipboard, which decides whether Paste is offered; none: never.
    void setEditClipboard(const RecordStore* clipboard) { scope_.editClipboard = clipboard; }

    DelayedCheck& delayedCheck() { return delayedCheck_; }
    // Every acting event is a user action of its own unless a caller holds an
    // action open around it.
    EditHistory& history() { return history_; }
    cmcEeprom& image() { return scope_.image; }
    cmcEvMan* bus() { return scope_.bus; }
    // Where the open sheets stand, as the channel cells see it.
    SheetContext& sheetContext() { return scope_.sheets; }
    // The lists whose choice windows cells open.
    SelectionLists& lists() { return scope_.lists; }
    // What the families answer through, its scratch included.
    ItemScope& scope() { return scope_; }

    // The list whose choice window a cell of `item` opens on this model
    // variant; empty for a cell without one.
    std::string_view choiceList(int item);

    // The channel family of the current model and whether it is a mobile set.
    ModelFamily channelFamily() const;
    bool mobile() const;

    // While one lives, its holder only queries and nothing else changes the
    // image: a record's decoded fields are kept from one query to the next
    // of the same record, so that asking every cell of a row decodes the
    // record once, not once a cell.
    class Reading {
    public:
        explicit Reading(ItemHandler& handler) : handler_(handler) { ++handler_.reading_; }
        ~Reading() {
            if (--handler_.reading_ == 0) handler_.recordKept_ = false;
        }
        Reading(const Reading&) = delete;
        Reading& operator=(const Reading&) = delete;

    private:
        ItemHandler& handler_;
    };

private:
    int handle(const CellRef& cell, const ItemEvent& event, ItemAnswer& answer) {
        return handle(scope_, cell, event, answer);
    }
    int handle(ItemScope& scope, const CellRef& cell, const ItemEvent& event, ItemAnswer& answer);
    bool popupCommand(ItemCall& call);
    // Nested queries answer in the scope one deeper than their asker's.
    void askFrom(std::size_t depth, ItemScope& scope);
    ItemScope& nestedScope(std::size_t depth);

    ItemScope scope_;
    // The scopes of nested queries, depth 1 first, made when first asked.
    std::vector<std::unique_ptr<ItemScope>> nestedScopes_;
    DelayedCheck delayedCheck_;
    EditHistory history_;
    // The step a key made that opened the in-place editor: the commit joins it.
    std::uint64_t editorStep_ = 0;
    CellRef editorCell_;
    BlankRecordHook blankRecord_;
    EditCommandHook editCommand_;
    int reading_ = 0;
    // The record loaded by the last query of a reading is still the image's.
    bool recordKept_ = false;
};

}  // namespace qx
