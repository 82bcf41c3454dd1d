/*
 * Holds what item handlers share and runs the shared steps around each call. ItemScope keeps the
 * image, texts, lists and application. It also caches three text-table values in a ReadOnce that
 * nested scopes share, so a value is read once however deep the queries go. prepare turns the
 * event into the format's context before a family runs, and finish copies out the result and a
 * default refusal afterwards. Between those two calls, families use noInput, listFor, unusedValue
 * and editValue; editValue sends an integer value to the format its form names.
 */
#include "items/ItemScope.h"

#include "formats/CodeSelection.h"
#include "formats/DigitStrings.h"
#include "formats/FixedPoint.h"
#include "formats/FormatTables.h"
#include "formats/Identifiers.h"
#include "formats/ListChoice.h"
#include "formats/MinSec.h"
#include "formats/ScaledLength.h"
#include "formats/TextNumbers.h"
#include "formats/Timer.h"
#include "image/Eeprom.h"
#include "overlay/GTex.h"

namespace qx {

using setting::Form;
using setting::FormSpec;

namespace {
constexpr const char* kUnitIdMaxKey = "GI_AppUnitIdMax";
}  // namespace

ItemScope::ItemScope(cmcEeprom& image_, cmcGTex& texts_, SelectionLists& lists_,
                     SheetContext& sheets_, AppOperations& app_, cmcEvMan* bus_)
    : image(image_),
      texts(texts_),
      lists(lists_),
      sheets(sheets_),
      app(app_),
      bus(bus_),
      readOnce_(own_) {}

ItemScope::ItemScope(Nested, ItemScope& outer)
    : image(outer.image),
      texts(outer.texts),
      lists(outer.lists),
      sheets(outer.sheets),
      app(outer.app),
      bus(outer.bus),
      editClipboard(outer.editClipboard),
      readOnce_(outer.readOnce_) {}

const std::string& ItemScope::offText() {
    std::optional<std::string>& held = readOnce_.offText;
    if (!held) held = texts.text(kTimerOffKey);
    return *held;
}

std::int64_t ItemScope::unitIdMax() {
    std::optional<std::int64_t>& held = readOnce_.unitIdMax;
    if (!held) {
        std::string text;
        std::int64_t v = 0;
        // When the key is missing, the text is not a decimal, or the number rounds to 0 or less, v
        // stays 0 and the fallback applies. For example, "65535" gives 65535.
        if (texts.tryText(kUnitIdMaxKey, 0, text)) {
            if (const auto d = textnum::readDecimal(textnum::trim(text)))
                v = textnum::roundScaled(*d, 0);
        }
        // Without the overlay's number every 24-bit id is allowed.
        held = v > 0 ? v : 0xFFFFFF;
    }
    return *held;
}

const CtcssList& ItemScope::ctcss() {
    std::optional<CtcssList>& held = readOnce_.ctcss;
    if (!held) held = CtcssList::load(texts);
    return *held;
}

std::int64_t ItemScope::mskGroupAddress() const {
    // This is read from the image on every call and is not cached, since the image can change.
    return image.GetWord(setting::kMskGroupAddress);
}

void ItemCall::prepare() {
    CellContext& c = out;
    // The answer is reused from call to call, so every input field is cleared first; nothing from
    // the last event carries over.
    c.mode = CellMode::Display;
    c.typed = {};
    c.key = 0;
    c.choice = false;
    c.choiceList = {};
    c.choiceValue = 0;
    if (event.kind == CallKind::Commit) {
        c.commit(event.input);
    } else if (event.kind == CallKind::Choice) {
        c.choice = true;
        c.choiceList = event.choiceList;
        c.choiceValue = event.choiceValue;
        // A text-entry popup hands back its edit text as the input of a choice.
        c.typed = event.input;
    } else if (event.grid && event.command == 0 && event.code > 0 &&
               event.code <= ev::kLastCharacter) {
        c.key = event.code;
    }
}

void ItemCall::finish() {
    out.result = out.CellContext::result();
    // A refusal for which no family gave a reason is reported as a text of the wrong form.
    if (out.verdict == Verdict::Refused && out.refusal == Refusal::None)
        out.refusal = Refusal::Form;
}

void ItemCall::noInput(std::string_view shown, Refusal why) {
    out.refusal = why;
    out.text.assign(shown);
    out.caretStart = 0;
    // The caret covers the whole shown text.
    out.caretLength = static_cast<int>(out.text.size());
}

std::string_view ItemCall::listFor(const FormSpec& form) const {
    using setting::ListBy;
    switch (form.listBy) {
        case ListBy::Single:
            return form.list;
        case ListBy::HandHeld:
            return mobile() ? form.list : form.listAlt;
        case ListBy::P25:
            return family == ModelFamily::LmrP25 ? form.listAlt : form.list;
        case ListBy::Pmr:
            return isPmrFamily(family) ? form.listAlt : form.list;
    }
    // This is reached only by a listBy value outside the cases above.
    return form.list;
}

bool ItemCall::unusedValue(std::int64_t& value, std::int64_t unused, bool& changed) {
    CellContext& c = out;
    changed = false;
    // A negative unused value means the form has none.
    if (unused < 0) return false;
    if (c.committing()) {
        // A non-empty text goes on to the form's own format. An empty text stores the unused value
        // and is accepted.
        if (!textnum::trim(c.typed).empty()) return false;
        changed = value != unused;
        value = unused;
        c.judge(true, changed);
        c.show("");
        return true;
    }
    if (value != unused) return false;
    c.show("");
    // A key starts the value afresh: the editor opens empty or on the key.
    if (c.key == kKeyEnter)
        c.editText("");
    else if (c.keyChar() != 0)
        c.editWith(c.keyChar());
    // Space and Backspace are passed on to the format to step from the stored value. Any other
    // event on the unused value is answered here.
    return c.key != kKeySpace && c.key != kKeyBackspace;
}

bool ItemCall::editValue(const FormSpec& form, int item, std::int64_t& value, std::int64_t lo,
                         std::int64_t hi) {
    CellContext& c = out;
    bool cleared = false;
    if (unusedValue(value, form.unused, cleared)) return cleared;
    SelectionLists& lists = scope.lists;
    const auto id = static_cast<item::Id>(item);
    switch (form.form) {
        case Form::List:
        case Form::KeyFunction:
        case Form::DialFunction:
            return formatListChoice(c, value, {listFor(form), item, ListMatch::Caption}, lists);
        case Form::Number:
        case Form::FourDigits: {
            const DecimalIdParams p{form.form == Form::FourDigits ? 4 : 0, lo, hi,
                                    form.form == Form::Number, form.wrap};
            // Stored units are scaled to shown units. For example, times 5, per 1 and value 3
            // shows 15.
            std::int64_t shown = value * form.times / form.per;
            if (form.times > 1 && (c.key == kKeySpace || c.key == kKeyBackspace)) {
                // Steps of one stored unit: the shown grid is coarser than one.
                const std::int64_t slo = lo / form.times;
                const std::int64_t shi = hi / form.times;
                std::int64_t v = value + (c.key == kKeySpace ? 1 : -1);
                if (v > shi) v = form.wrap ? slo : shi;
                if (v < slo) v = form.wrap ? shi : slo;
                // The key is held back while formatting, so the format only shows the stepped
                // value and does not step it again. It is restored afterwards.
                const int key = c.key;
                c.key = 0;
                shown = v * form.times;
                formatDecimalId(c, shown, p);
                c.key = key;
                const bool changed = v != value;
                value = v;
                return changed;
            }
            const bool changed = formatDecimalId(c, shown, p);
            // The value is scaled back with rounding. For example, shown 17, per 1, times 5 gives
            // (17 + 2) / 5 = 3.
            if (changed) value = (shown * form.per + form.times / 2) / form.times;
            return changed;
        }
        case Form::Hex:
            return formatHexId(c, value, {lo, hi, form.digits});
        case Form::FixedPoint:
            if (const FixedPointSpec* spec = findFixedPoint(id))
                return formatFixedPoint(c, value, *spec);
            break;
        case Form::Timer:
            if (const TimerSpec* spec = findTimer(id))
                return formatTimer(c, value, *spec,
                                   spec->off ? scope.offText() : std::string_view());
            break;
        case Form::MinSec:
            if (const MinSecSpec* spec = findMinSec(id)) return formatMinSec(c, value, *spec);
            break;
        case Form::SpecialTone:
            return formatSingleDigit(c, value, form.allowF);
        case Form::ToneLength: {
            auto stored = static_cast<std::uint8_t>(value);
            const bool changed = formatScaledLength(c, stored);
            value = stored;
            return changed;
        }
        case Form::CodeSelection:
            return formatCodeSelection(c, value, item, lists);
        default:
            break;
    }
    // A form with no matching spec, or one not handled above, shows the item number with a marker
    // and reports no change.
    textnum::assignFormat(c.text, "%d *Yet*", item);
    return false;
}

}  // namespace qx
