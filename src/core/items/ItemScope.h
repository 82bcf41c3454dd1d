#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "formats/CtcssList.h"
#include "image/FieldAccess.h"
#include "items/ItemEvent.h"
#include "items/ItemTable.h"
#include "items/RadioSettings.h"
#include "items/SheetContext.h"

namespace qx {

class AppOperations;
class RecordStore;
class SelectionLists;
class cmcEeprom;
class cmcEvMan;
class cmcGTex;

// What every family of items works with: the image and the texts, the lists
// whose windows cells open, the application's operations, the bus, and the
// scratch of one call, kept so that its storage is reused from call to call.
// A query asked while a call is running gets a scope of its own, with scratch
// of its own: the caller's records stay loaded.
class ItemScope {
public:
    ItemScope(cmcEeprom& image, cmcGTex& texts, SelectionLists& lists, SheetContext& sheets,
              AppOperations& app, cmcEvMan* bus);
    // The scope of the queries `outer` asks: the same image, texts and
    // read-once values, scratch of its own.
    struct Nested {};
    ItemScope(Nested, ItemScope& outer);
    ItemScope(const ItemScope&) = delete;
    ItemScope& operator=(const ItemScope&) = delete;

    cmcEeprom& image;
    cmcGTex& texts;
    SelectionLists& lists;
    SheetContext& sheets;
    AppOperations& app;
    cmcEvMan* bus;
    // The record of the cell a call is for, and of the cell a choice window
    // was opened for.
    FieldAccess fa;
    FieldAccess parentFa;
    // The edit clipboard, which decides whether Paste is offered; none: never.
    const RecordStore* editClipboard = nullptr;
    // What another cell shows, asked while a call is running (the checks
    // look at the items they watch); answered in a nested scope.
    std::function<void(const CellRef& cell, ItemAnswer& answer)> nestedQuery;
    // The answer those nested queries reuse.
    ItemAnswer nested;

    // Read once from the text table.
    const std::string& offText();
    std::int64_t unitIdMax();
    const CtcssList& ctcss();
    std::int64_t mskGroupAddress() const;

private:
    struct ReadOnce {
        std::optional<std::string> offText;
        std::optional<std::int64_t> unitIdMax;
        std::optional<CtcssList> ctcss;
    };
    ReadOnce own_;
    // The outermost scope's: read once for all nested scopes.
    ReadOnce& readOnce_;
};

// One call of the item handler, as every family receives it.
struct ItemCall {
    const CellRef& cell;
    ItemEvent event;
    ItemAnswer& out;
    ItemScope& scope;
    ModelKind kind = ModelKind::Lmr;
    ModelFamily family = ModelFamily::Lmr;     // the family of `kind`
    RecordKind recordKind = RecordKind::None;  // the kind the cell's record is loaded with
    RecordRange range;  // the bank or repeater group of a channel or repeater cell

    bool mobile() const { return isMobile(kind); }
    // The item handler runs these around every family: the answer becomes
    // the format's context for this call's event, and afterwards carries the
    // handler's result code and the reason of a refusal no family gave.
    void prepare();
    void finish();
    // A cell that shows a value nobody types here, and why a text is refused.
    void noInput(std::string_view shown, Refusal why = Refusal::ReadOnly);
    // The list a form offers on this model variant.
    std::string_view listFor(const setting::FormSpec& form) const;
    // A value the radio takes as unused: shown blank (the editor opens
    // empty), and an empty text stores it. True when the call is answered
    // here; `value` then holds what is stored.
    bool unusedValue(std::int64_t& value, std::int64_t unused, bool& changed);
    // Shows and edits one value in an integer form; true when it changed.
    bool editValue(const setting::FormSpec& form, int item, std::int64_t& value, std::int64_t lo,
                   std::int64_t hi);
};

// The families of items, each in a file of its own.
namespace items {

// What a cell shows where it has no value to show.
inline constexpr std::string_view kNoValue = "----";
void notYetItem(ItemCall& call);
void captionItem(ItemCall& call);
void popupEntryItem(ItemCall& call);
void editingEntryItem(ItemCall& call);
void menuItem(ItemCall& call);
void checkItem(ItemCall& call);
void settingItem(ItemCall& call);
void fieldItem(ItemCall& call);
void ownItem(ItemCall& call);
void choiceMarkItem(ItemCall& call);
void channelItem(ItemCall& call);
void bankItem(ItemCall& call);
void repeaterItem(ItemCall& call);

// The cell of a blank channel, or of the new-channel row, that takes the
// first value when `cell` is another; -1 when `cell` takes a value now.
int firstValueCell(ItemCall& call, const CellRef& cell);
// Every cell a check item watches that carries the check's mark, in the
// order checked: the check's row and the cell; `visit` returns false when it
// wants no more of that row.
using HitVisit = std::function<bool(const CheckRow& row, const CellRef& cell)>;
void visitCheckHits(ItemScope& s, ModelFamily family, int item, int bank, const HitVisit& visit);

// A key on a channel or repeater cell that cannot take a value yet goes to
// the cell that can (a jump and a re-delivery); false when it can.
bool redirectToFirstValue(ItemCall& call);
}  // namespace items

}  // namespace qx
