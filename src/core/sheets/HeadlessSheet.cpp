#include "sheets/HeadlessSheet.h"

#include <cctype>
#include <cstdio>

#include "common/TextCase.h"
#include "formats/FormatTables.h"
#include "formats/SelectionLists.h"
#include "formats/TextNumbers.h"
#include "image/Eeprom.h"
#include "overlay/ImageConditions.h"
#include "overlay/NameTable.h"
#include "overlay/Names.h"
#include "sheets/ChannelItems.h"
#include "sheets/ItemHandler.h"
#include "sheets/ItemTable.h"
#include "sheets/RadioSettings.h"

namespace qx {
namespace {

std::string_view withoutPrefix(std::string_view name) {
    constexpr std::string_view prefix = "CL_";
    if (name.size() > prefix.size() && equalsIgnoringCase(name.substr(0, prefix.size()), prefix))
        return name.substr(prefix.size());
    return name;
}

std::string bounds(std::int64_t lo, std::int64_t hi) {
    return "from " + std::to_string(lo) + " to " + std::to_string(hi);
}

std::string describe(const setting::FormSpec& f, int item) {
    using setting::Form;
    const auto id = static_cast<item::Id>(item);
    switch (f.form) {
        case Form::List:
        case Form::KeyFunction:
        case Form::DialFunction:
            return "a choice of " + std::string(f.list) +
                   (f.listAlt.empty() ? "" : " or " + std::string(f.listAlt));
        case Form::Number:
            return "a number " + bounds(f.minimum, f.maximum);
        case Form::FourDigits:
            return "a number of four digits " + bounds(f.minimum, f.maximum);
        case Form::Hex:
            return "a hexadecimal number of " + std::to_string(f.digits) + " digits";
        case Form::FixedPoint:
            if (const FixedPointSpec* s = findFixedPoint(id)) {
                char text[64];
                std::snprintf(text, sizeof text, "a decimal number from %.*f to %.*f", s->shown,
                              s->minimum, s->shown, s->maximum);
                return text;
            }
            break;
        case Form::Timer:
            if (const TimerSpec* s = findTimer(id)) {
                char text[64];
                const double u = s->unitsPerSecond;
                std::snprintf(text, sizeof text, "seconds from %.3f to %.3f%s", s->minimum / u,
                              s->maximum / u, s->off ? ", or \"off\"" : "");
                return text;
            }
            break;
        case Form::MinSec:
            if (const MinSecSpec* s = findMinSec(id))
                return "minutes and seconds \"mm:ss\" from " + std::to_string(s->minSeconds) +
                       " s to " + std::to_string(s->maxSeconds) + " s";
            break;
        case Form::Text:
            return "printable text";
        case Form::Password:
            return "six digits";
        case Form::SpecialTone:
            return f.allowF ? "one digit 0-9 or A-F" : "one digit 0-9 or A-E";
        case Form::ToneLength:
            return "a tone length in seconds from 0.010 to 2.789";
        case Form::CodeSelection:
            return "a decode code 1-32 or a choice";
        case Form::FiveToneRx:
        case Form::FiveToneTx:
            return "a 5-tone code";
        case Form::Dtmf:
            return "DTMF digits 0-9, A-D, * and #";
        case Form::Tone:
            return "a CTCSS tone or a DTCS code";
    }
    return "a value";
}

std::string refusal(const CellRef& cell, std::string_view text) {
    return std::string(itemName(cell.item)) + " record " + std::to_string(cell.record) +
           " refused \"" + std::string(text) + "\": it takes " + acceptedForm(cell.item);
}

}  // namespace

HeadlessSheet::HeadlessSheet(std::string_view key, cmcGTex& texts, cmcCellParser& parser,
                             const cmcSheetOptions& options)
    : layout_(buildSheet(key, texts, parser, options)) {}

HeadlessSheet HeadlessSheet::forVariant(std::string_view key, cmcGTex& texts, cmcCellParser& parser,
                                        int modelKind, const cmcEeprom& image, SheetKind kind) {
    const cmcImageConditions conditions(modelKind, image);
    cmcFixedPitchMeasure measure;
    cmcSheetOptions options;
    options.kind = kind;
    options.conditions = &conditions;
    options.measure = &measure;
    return HeadlessSheet(key, texts, parser, options);
}

void HeadlessSheet::query(ItemHandler& handler, int col, int row, ItemAnswer& answer) const {
    const cmcCell& c = layout_.cell(col, row);
    if (c.item == kNoItem) {
        answer.reset();
        answer.text.assign(c.text);
        return;
    }
    handler.query(CellRef::in(layout_, c), answer);
}

std::optional<int> findItemByName(std::string_view name) {
    const std::string_view wanted = withoutPrefix(name);
    for (int id = 0; id < kItemCount; ++id) {
        const std::string_view n = kItemNames[id];
        if (equalsIgnoringCase(n, name) || equalsIgnoringCase(withoutPrefix(n), wanted)) return id;
    }
    return std::nullopt;
}

std::string acceptedForm(int item) {
    const items::Entry& e = items::entryOf(item);
    switch (e.family) {
        case items::Family::Setting: {
            const setting::Row& row = setting::rows()[e.row];
            // Bounds that follow other values.
            if (row.rules & setting::kUnitIdBounds)
                return "a number from 1 to the largest unit id (\"GI_AppUnitIdMax\")";
            if (row.rules & setting::kUpToEncMax)
                return "a number from 0 to the encryption id maximum";
            if (row.rules & setting::kFromEncMin)
                return "a number from the encryption id minimum to the largest unit id";
            return describe(row.form, item);
        }
        case items::Family::Field: {
            const setting::FormSpec& form = items::fieldRows()[e.row].form;
            if (form.upToUnitId) return "a number from 1 to the largest unit id";
            return describe(form, item);
        }
        case items::Family::Own:
            return "the value its sheet shows";
        case items::Family::Channel: {
            const items::ChannelRow& row = items::channelRows()[e.row];
            if (row.form.form == setting::Form::List || row.form.form == setting::Form::Text ||
                row.form.form == setting::Form::Hex)
                return describe(row.form, item);
            return "the value its sheet shows";
        }
        default:
            return "no typed text";
    }
}

std::string itemSummary(int item) {
    const items::Entry& e = items::entryOf(item);
    std::string s = items::familyName(e.family);
    if (e.family == items::Family::Setting) {
        const setting::Place& p = setting::rows()[e.row].place;
        char where[48];
        if (p.width == 0)
            std::snprintf(where, sizeof where, " 0x%05X, %d bytes", p.address, p.bytes);
        else if (p.width == 1)
            std::snprintf(where, sizeof where, " 0x%05X bit %d", p.address, p.shift);
        else if (p.width < 8)
            std::snprintf(where, sizeof where, " 0x%05X bits %d-%d", p.address, p.shift,
                          p.shift + p.width - 1);
        else
            std::snprintf(where, sizeof where, " 0x%05X %s", p.address,
                          p.bytes == 1   ? (p.isSigned ? "signed byte" : "byte")
                          : p.bytes == 2 ? "16-bit"
                                         : "32-bit");
        s += where;
    } else if (e.family == items::Family::Field) {
        s += " ";
        s += fields::nameOf(items::fieldRows()[e.row].field);
    }
    if (e.family == items::Family::Setting || e.family == items::Family::Field)
        s += ": " + acceptedForm(item);
    return s;
}

TypedResult typeIntoCell(ItemHandler& handler, const CellRef& cell, std::string_view text) {
    // The key that opens the editor may already change the image (a new
    // channel): with the commit it is one thing the user did.
    const EditHistory::Action action(handler.history());
    // A key on the new row of a bank or repeater group adds a blank record
    // before the text is looked at: a refused text must not leave it behind.
    std::optional<cmcEeprom> beforeNewRow;
    const bool channel = isChannelCell(cell.cellType);
    if ((channel && handler.sheetContext().currentBank().outside(cell.record)) ||
        (cell.cellType == cell::CT_Rpt &&
         handler.sheetContext().currentGroup().outside(cell.record)))
        beforeNewRow = handler.image();
    TypedResult result;
    ItemAnswer answer;
    handler.query(cell, answer);
    const std::string before = answer.text;
    const items::Family family = items::entryOf(cell.item).family;
    // Only values take text: a key on a command would run it.
    if (family != items::Family::Setting && family != items::Family::Field &&
        family != items::Family::Own && family != items::Family::Channel) {
        result.shown = before;
        result.message = refusal(cell, text);
        return result;
    }

    // The editor opens on the first character, as the grid opens it on a key.
    const int first = text.empty() ? 0 : static_cast<unsigned char>(text.front());
    bool opens = false;
    if (first > ev::kSpace && first <= ev::kLastCharacter)
        opens = handler.event(cell, ItemEvent::key(first), answer) == kResultEditor;
    if (!opens) opens = handler.event(cell, ItemEvent::key(ev::kEnter), answer) == kResultEditor;

    const std::string_view typed = textnum::trim(text);
    if (opens) {
        handler.event(cell, ItemEvent::commit(text), answer);
    } else if (handler.event(cell, ItemEvent::key(ev::kEnter), answer) == kResultWindow &&
               !answer.openList.empty()) {
        // A cell that offers a choice window takes the caption of one of its
        // choices, as picking it there would ("Off" for a tone).
        const std::string list(answer.openList);
        for (const SelectionChoice& c : handler.lists().choices(list, cell.item)) {
            if (equalsIgnoringCase(textnum::trim(c.caption), typed)) {
                handler.event(cell, ItemEvent::choice(list, c.value), answer);
                opens = true;
                break;
            }
        }
    }
    if (opens) {
        handler.query(cell, answer);
        result.shown = answer.text;
        const std::string_view shown = textnum::trim(result.shown);
        // Taken when the value moved, or already was what was typed.
        result.taken = result.shown != before || equalsIgnoringCase(typed, shown);
    } else {
        result.shown = before;
    }
    if (!result.taken) {
        result.message = refusal(cell, text);
        if (beforeNewRow) handler.image().copyFrom(*beforeNewRow);
    }
    return result;
}

}  // namespace qx
