/*
 * Puts into words what a cell accepts and why it refused a text, for any item family.
 * refusalReason is the entry point. It uses canned text for each Refusal, or the cell's own detail
 * when one was given. For a form refusal it calls accepted, which picks the row of the item's
 * family: setting, field, own or channel. describe then words the row's FormSpec. captionsOf
 * supplies the choice captions that the handler's selection lists offer for the item. acceptedForm
 * and itemSummary reuse the same wording without captions, for listings.
 */
#include "sheets/CellWords.h"

#include <cstdio>

#include "formats/FormatTables.h"
#include "formats/SelectionLists.h"
#include "formats/TextNumbers.h"
#include "items/ChannelItems.h"
#include "items/EepromView.h"
#include "items/ItemTable.h"
#include "items/RadioSettings.h"
#include "overlay/Names.h"
#include "sheets/ItemHandler.h"

namespace qx {
namespace {

// Both ends are inclusive as worded: bounds(1, 8) gives "from 1 to 8".
std::string bounds(std::int64_t lo, std::int64_t hi) {
    return "from " + std::to_string(lo) + " to " + std::to_string(hi);
}

// The captions of a choice list, as its window offers them.
std::string captionsOf(ItemHandler& handler, int item) {
    // An item with no choice list yields an empty string, and callers then fall back to naming the
    // list itself instead of its captions.
    const std::string_view list = handler.choiceList(item);
    if (list.empty()) return {};
    std::string out;
    int n = 0;
    // Captions that are blank after trimming are skipped and do not count. After twelve shown
    // captions, a thirteenth non-blank one adds ", ..." and ends the list, so fourteen choices
    // read as twelve captions and ", ...".
    constexpr int kShown = 12;
    const auto choices = handler.lists().choices(list, item);
    for (const SelectionChoice& c : choices) {
        const std::string_view caption = textnum::trim(c.caption);
        if (caption.empty()) continue;
        if (n == kShown) {
            out += ", ...";
            break;
        }
        if (n++ > 0) out += ", ";
        out += caption;
    }
    return out;
}

// Words a FormSpec by its form. Choice forms prefer the captions passed in. The numeric forms take
// their bounds from the spec itself, except FixedPoint, Timer and MinSec, which look up a separate
// spec by item id.
std::string describe(const setting::FormSpec& f, int item, const std::string& captions = {}) {
    using setting::Form;
    const auto id = static_cast<item::Id>(item);
    switch (f.form) {
        case Form::List:
        case Form::KeyFunction:
        case Form::DialFunction:
            if (!captions.empty()) return "one of " + captions;
            return "a choice of " + std::string(f.list) +
                   (f.listAlt.empty() ? "" : " or " + std::string(f.listAlt));
        case Form::Number:
            return "a number " + bounds(f.minimum, f.maximum);
        case Form::FourDigits:
            return "a number of four digits " + bounds(f.minimum, f.maximum);
        case Form::Hex:
            return "a hexadecimal number of " + std::to_string(f.digits) + " digits";
        case Form::FixedPoint:
            // The spec's shown count sets the decimals of both ends, so shown 1 with bounds 0.5
            // and 25 gives "from 0.5 to 25.0".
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
                // Timer bounds are stored in units, not seconds: unitsPerSecond 10 with minimum 5
                // and maximum 2550 reads "seconds from 0.500 to 255.000". Those words end with the
                // "off" choice when the spec allows it. snprintf cuts the text to the 64-byte
                // buffer.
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
            return captions.empty() ? "a decode code 1-32 or a choice"
                                    : "a decode code 1-32 or one of " + captions;
        case Form::FiveToneRx:
        case Form::FiveToneTx:
            return "a 5-tone code";
        case Form::Dtmf:
            return "DTMF digits 0-9, A-D, * and #";
        case Form::Tone:
            return "a CTCSS tone (such as 100.0), a DTCS code (such as 023N or 754I) or Off";
    }
    // Reached when a FixedPoint, Timer or MinSec item has no spec of its own.
    return "a value";
}

// What a channel, bank or repeater cell takes, by the rule of its row.
std::string describeChannel(const items::ChannelRow& row, const std::string& captions) {
    using items::ChannelRule;
    // Channel rows are worded by their rule first, since the rule, not the form, decides what the
    // cell parses. The transmit frequency and transmit tone cells also take "<-" to copy the
    // receive value.
    switch (row.rule) {
        case ChannelRule::Frequency:
        case ChannelRule::RepeaterFrequency:
            return row.field == FieldId::Mch_FreqT || row.field == FieldId::Rpt_FreqT
                       ? "a frequency in MHz (such as 151.625), or \"<-\" for the receive "
                         "frequency"
                       : "a frequency in MHz (such as 151.625)";
        case ChannelRule::Tone:
            return describe(setting::of(setting::Form::Tone), row.item) +
                   (row.field == FieldId::Mch_CTone_T ? ", or \"<-\" for the receive tone" : "");
        case ChannelRule::Text:
        case ChannelRule::BankText:
        case ChannelRule::RepeaterText:
            return "printable text of up to 12 characters";
        case ChannelRule::ScanLists:
            return "the scan lists as the cell shows them, such as 1_3_5______ (lists 1 to 9, 0 "
                   "and Z)";
        case ChannelRule::Members:
            return "the codes as the cell shows them, such as 1_3_____ (codes 1 to " +
                   std::to_string(row.form.digits) + (row.form.digits >= 10 ? ", 10 as 0)" : ")");
        case ChannelRule::GroupRxId:
        case ChannelRule::GroupTxId:
            return "a group ID from 1 to 250";
        case ChannelRule::HomeRepeater:
            return "a repeater number from 1 to 20";
        case ChannelRule::ReceiveNac:
            return "a hexadecimal NAC of 3 digits";
        case ChannelRule::UnitDec:
            return "a number from 0 to the largest unit id";
        case ChannelRule::BankSize:
            return "a number of channels";
        default:
            break;
    }
    // A row whose rule has no wording of its own falls back to its form. This happens only for a
    // list, a hex value or a number with distinct bounds; a form whose minimum equals its maximum
    // has no range worth telling.
    if (row.form.form == setting::Form::List || row.form.form == setting::Form::Hex ||
        row.form.minimum != row.form.maximum)
        return describe(row.form, row.item, captions);
    return "the value its sheet shows";
}

// Rules not listed here, and any row of the own family without a typed form, read as taking no
// typed text.
std::string describeOwn(const items::OwnRow& row) {
    using items::OwnRule;
    switch (row.rule) {
        case OwnRule::MskGroupAddress:
        case OwnRule::MskIdGroupAddress:
            return "an address of four digits from 0 to 4095";
        case OwnRule::UserToneEncode:
        case OwnRule::UserToneDecode:
        case OwnRule::TwoToneReceive:
            return describe(setting::of(setting::Form::FixedPoint), row.item);
        case OwnRule::CharacterPattern:
            return "the pattern's rows in hexadecimal, two digits a row, or its dots as 0 and 1";
        case OwnRule::EepromByte:
            return "a hexadecimal byte from 00 to FF";
        default:
            return "no typed text";
    }
}

// Looks the item up by family and words its row. For settings, bounds that depend on other values
// are checked first, in this order, and win over the row's form.
std::string accepted(int item, const std::string& captions) {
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
            std::string form = describe(row.form, item, captions);
            // The search keeps "off" from being named twice, since a Timer form with an off choice
            // already ends with it.
            if ((row.rules & setting::kOffAtZero) && form.find("\"off\"") == std::string::npos)
                form += ", or \"off\"";
            return form;
        }
        case items::Family::Field: {
            const setting::FormSpec& form = items::fieldRows()[e.row].form;
            if (form.upToUnitId) return "a number from 1 to the largest unit id";
            return describe(form, item, captions);
        }
        case items::Family::Own:
            return describeOwn(items::ownRows()[e.row]);
        case items::Family::Channel:
            return describeChannel(items::channelRows()[e.row], captions);
        default:
            return "no typed text";
    }
}

}  // namespace

// Why a cell refused a text, in the words of the one who typed it.
std::string refusalReason(ItemHandler& handler, const CellRef& cell, Refusal why,
                          std::string_view detail) {
    // For these three refusals, a cell that said what it found wrong is quoted as it said it. Only
    // without such a detail does the text fall back to the general wording below.
    const bool told = why == Refusal::Form || why == Refusal::None || why == Refusal::Inactive;
    if (told && !detail.empty()) return std::string(detail);
    std::string reason;
    switch (why) {
        case Refusal::NotOnModel:
            reason = "the item is not used on this model variant";
            break;
        case Refusal::ReadOnly:
            reason = "the cell shows a value that is not typed";
            break;
        case Refusal::FirstValue:
            reason = cell.cellType == cell::CT_Rpt
                         ? "a new or blank repeater takes its receive frequency first"
                         : "a new or blank channel takes its receive frequency (in a group bank "
                           "its receive group ID) first";
            break;
        case Refusal::NoRoom:
            // EEPROM view bytes fail for lack of packed space, not for a full bank or group, so
            // they get their own wording.
            if (isEepromViewByte(cell.item)) {
                reason =
                    "the channels and lists no longer fit into the EEPROM area, so no byte "
                    "of it can be typed";
                break;
            }
            reason = cell.cellType == cell::CT_Rpt
                         ? "no other repeater fits into the group"
                         : "no other channel fits into the bank or the radio's memory";
            break;
        case Refusal::NoValue:
            reason = "it takes no typed text";
            break;
        case Refusal::Inactive:
            reason = "it takes no value while the setting it follows is off";
            break;
        case Refusal::Form:
        case Refusal::None:
            // Only here are the handler's captions fetched, so the other refusals never query the
            // selection lists.
            reason = "it takes " + accepted(cell.item, captionsOf(handler, cell.item));
            break;
    }
    return reason;
}

// With cell name "Tx", typed "abc" and reason "it takes six digits", the message reads: Tx:
// refused "abc": it takes six digits.
std::string refusalMessage(std::string_view cellName, std::string_view typed,
                           std::string_view reason) {
    std::string text;
    if (!cellName.empty()) {
        text += cellName;
        text += ": ";
    }
    text += "refused \"";
    text += typed;
    text += "\": ";
    text += reason;
    return text;
}

std::string limitedNote(std::string_view shown) {
    return "limited to " + std::string(textnum::trim(shown));
}

std::string acceptedForm(int item) {
    return accepted(item, {});
}

// Starts with the family name. Settings add where their value lives and fields add their field
// name; only these two families add what they accept, after a colon.
std::string itemSummary(int item) {
    const items::Entry& e = items::entryOf(item);
    std::string s = items::familyName(e.family);
    if (e.family == items::Family::Setting) {
        const setting::Place& p = setting::rows()[e.row].place;
        char where[48];
        // The address always has at least five hex digits. A width of 0 means whole bytes and 1 a
        // single bit. Below 8 it is a bit range: shift 2 with width 3 reads "bits 2-4". From 8 up,
        // the byte count decides between byte, 16-bit and 32-bit.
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

}  // namespace qx
