/*
 * Builds the cell grid of a sheet that has no window through buildSheet, and answers each cell
 * through the item handler, or with the cell's own text when it holds no item. Two free helpers
 * sit beside it: findItemByName looks an item up by its name, and typeIntoCell commits text to a
 * cell through the handler's event inside one history action, then asks the cell again for the
 * text it now shows.
 */
#include "sheets/HeadlessSheet.h"

#include <cctype>
#include <cstdio>

#include "common/TextCase.h"
#include "formats/FormatTables.h"
#include "formats/SelectionLists.h"
#include "formats/TextNumbers.h"
#include "image/Eeprom.h"
#include "items/ChannelItems.h"
#include "items/ItemTable.h"
#include "items/RadioSettings.h"
#include "overlay/ImageConditions.h"
#include "overlay/NameTable.h"
#include "overlay/Names.h"
#include "sheets/CellWords.h"
#include "sheets/EditHistory.h"
#include "sheets/ItemHandler.h"

namespace qx {
namespace {

std::string_view withoutPrefix(std::string_view name) {
    constexpr std::string_view prefix = "CL_";
    // The prefix is stripped in any letter case, and only when something follows it: "cl_Power"
    // gives "Power", while "CL_" alone stays as it is.
    if (name.size() > prefix.size() && equalsIgnoringCase(name.substr(0, prefix.size()), prefix))
        return name.substr(prefix.size());
    return name;
}

}  // namespace

HeadlessSheet::HeadlessSheet(std::string_view key, cmcGTex& texts, CellParser& parser,
                             const SheetOptions& options)
    : layout_(buildSheet(key, texts, parser, options)) {}

HeadlessSheet HeadlessSheet::forVariant(std::string_view key, cmcGTex& texts, CellParser& parser,
                                        ModelKind modelKind, const cmcEeprom& image,
                                        SheetKind kind) {
    // options holds the addresses of these locals, so they are valid only for the constructor call
    // below, which builds the layout.
    const ImageConditions conditions(modelKind, image);
    FixedPitchMeasure measure;
    SheetOptions options;
    options.kind = kind;
    options.conditions = &conditions;
    options.measure = &measure;
    return HeadlessSheet(key, texts, parser, options);
}

void HeadlessSheet::query(ItemHandler& handler, int col, int row, ItemAnswer& answer) const {
    const Cell& c = layout_.cell(col, row);
    if (c.item == kNoItem) {
        answer.reset();
        answer.text.assign(c.text);
        return;
    }
    handler.query(CellRef::in(layout_, c), answer);
}

std::optional<int> findItemByName(std::string_view name) {
    const std::string_view wanted = withoutPrefix(name);
    // The first item wins whose name equals the given one as written, or equals it once both lose
    // their prefix: "Power" finds "CL_Power".
    for (int id = 0; id < kItemCount; ++id) {
        const std::string_view n = kItemNames[id];
        if (equalsIgnoringCase(n, name) || equalsIgnoringCase(withoutPrefix(n), wanted)) return id;
    }
    return std::nullopt;
}

TypedResult typeIntoCell(ItemHandler& handler, const CellRef& cell, std::string_view text) {
    // A record added on the new row and the value typed into it are one
    // thing the user did.
    const EditHistory::Action action(handler.history());
    TypedResult result;
    ItemAnswer answer;
    const items::Family family = items::entryOf(cell.item).family;
    // Only values take text: a key on a command would run it.
    const bool value = family == items::Family::Setting || family == items::Family::Field ||
                       family == items::Family::Own || family == items::Family::Channel;
    Refusal why = Refusal::NoValue;
    // Only these families receive the text; any other family is refused without the handler being
    // called.
    if (value) {
        handler.event(cell, ItemEvent::commit(text), answer);
        // A value that gave no verdict counts as refused.
        result.verdict = answer.verdict == Verdict::None ? Verdict::Refused : answer.verdict;
        why = answer.refusal;
    } else {
        result.verdict = Verdict::Refused;
    }
    result.taken = result.verdict != Verdict::Refused;
    // A refusal that carries no reason of its own is reported as a refusal of the text's form.
    if (!result.taken) result.refusal = why == Refusal::None ? Refusal::Form : why;
    result.limited = result.taken && answer.limited;
    if (!result.taken) result.reason = refusalReason(handler, cell, why, answer.why);
    // The answer is asked again after the commit, so `shown` is the cell's text as the image now
    // holds it. limited was read before this query replaces the answer.
    handler.query(cell, answer);
    result.shown = answer.text;
    return result;
}

}  // namespace qx
