#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "formats/CellContext.h"
#include "formats/CtcssList.h"
#include "image/Banks.h"
#include "image/FieldAccess.h"
#include "sheets/DelayedCheck.h"
#include "sheets/EditHistory.h"
#include "sheets/ItemEvent.h"
#include "sheets/ItemTable.h"
#include "sheets/SheetContext.h"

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
// once the answer's text has grown to its size.
// The decimal form "%02d%05ld" of a serial number text whose first 12
// characters are hexadecimal digits, read as "%02X%06X" (maker code and
// serial); none otherwise.
std::optional<std::string> serialNumberForClipboard(std::string_view stored);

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
    std::uint8_t checkMarks(const cmcCell& cell, int record, int bank);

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
        std::function<void(int command, int kind, int first, int last, const CellRef& cell,
                           const ItemEvent& event, ItemAnswer& out)>;
    void setEditCommandHook(EditCommandHook hook) { editCommand_ = std::move(hook); }
    // The edit clipboard, which decides whether Paste is offered; none: never.
    void setEditClipboard(const RecordStore* clipboard) { editClipboard_ = clipboard; }

    DelayedCheck& delayedCheck() { return delayedCheck_; }
    // Every acting event is a user action of its own unless a caller holds an
    // action open around it.
    EditHistory& history() { return history_; }
    cmcEeprom& image() { return image_; }
    // Where the open sheets stand, as the channel cells see it.
    SheetContext& sheetContext() { return sheets_; }
    // The lists whose choice windows cells open.
    SelectionLists& lists() { return lists_; }

    // The list whose choice window a cell of `item` opens on this model
    // variant; empty for a cell without one.
    std::string_view choiceList(int item);

    // The channel family (1-5) of the current model and whether it is a mobile set.
    int channelFamily() const;
    bool mobile() const;

private:
    struct Call;

    int handle(const CellRef& cell, const ItemEvent& event, ItemAnswer& answer);
    void prepareContext(const ItemEvent& event);
    void finishContext(ItemAnswer& answer);
    bool popupCommand(Call& call);
    void dispatch(Call& call);
    void notYet(Call& call);
    void caption(Call& call);
    void choiceMark(Call& call);
    void popupEntry(Call& call);
    void editingEntry(Call& call);
    void menu(Call& call);
    void check(Call& call);
    void settingItem(Call& call);
    void fieldItem(Call& call);
    void ownItem(Call& call);
    // A cell that shows a value nobody types here, and why a text is refused.
    void noInput(Call& call, std::string_view shown, Refusal why = Refusal::ReadOnly);
    void characterPattern(Call& call, FieldId field);

    // Channel, bank and repeater items (ChannelItems.cpp).
    void channelItem(const CellRef& cell, const ItemEvent& event, ItemAnswer& out,
                     RecordRange range);
    bool channelRedirect(const CellRef& cell, const ItemEvent& event, const RecordRange& range,
                         ItemAnswer& out);
    int firstValueCell(const CellRef& cell, const RecordRange& range);
    bool addRecord(const CellRef& cell, RecordRange& range, banks::Change& added);
    void newRecord(const CellRef& cell, const ItemEvent& event, ItemAnswer& out, RecordRange range);
    bool channelValue(const CellRef& cell, const ItemEvent& event, ItemAnswer& out,
                      const RecordRange& range);
    bool repeaterValue(const CellRef& cell, const ItemEvent& event, ItemAnswer& out);
    void bankItem(const CellRef& cell, const ItemEvent& event, ItemAnswer& out);
    void repeaterItem(const CellRef& cell, const ItemEvent& event, ItemAnswer& out,
                      RecordRange range);
    void channelError(std::string_view key);

    // Shows and edits one value in an integer form; true when it changed.
    bool editValue(const setting::FormSpec& form, int item, std::int64_t& value, std::int64_t lo,
                   std::int64_t hi);
    std::string_view listFor(const setting::FormSpec& form) const;

    const std::string& offText();
    std::int64_t unitIdMax();
    const CtcssList& ctcss();
    std::int64_t mskGroupAddress() const;

    cmcEeprom& image_;
    cmcGTex& texts_;
    SelectionLists& lists_;
    SheetContext& sheets_;
    AppOperations& app_;
    cmcEvMan* bus_;
    DelayedCheck delayedCheck_;
    EditHistory history_;
    // The step a key made that opened the in-place editor: the commit joins it.
    std::uint64_t editorStep_ = 0;
    CellRef editorCell_;
    BlankRecordHook blankRecord_;
    EditCommandHook editCommand_;
    const RecordStore* editClipboard_ = nullptr;

    // Scratch of one call, kept so that its storage is reused.
    cmcFieldAccess fa_;
    cmcFieldAccess parentFa_;
    CellContext ctx_;
    ItemAnswer nested_;
    int kind_ = 0;  // the model kind of the running call

    // Read once from the text table.
    std::optional<std::string> offText_;
    std::optional<std::int64_t> unitIdMax_;
    std::optional<CtcssList> ctcss_;
};

}  // namespace qx
