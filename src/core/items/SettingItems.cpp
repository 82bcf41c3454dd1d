#include "items/ItemScope.h"

#include "common/TextCase.h"
#include "formats/DigitStrings.h"
#include "formats/TextFormat.h"
#include "formats/TextNumbers.h"
#include "image/Eeprom.h"
#include "items/ItemTable.h"

namespace qx::items {

using namespace setting;

namespace {

// The place of a user tone timing entry: the cell's record picks the entry,
// the common entry has places of its own. False, the cell answered, when the
// entry has no value of the row.
bool entryPlace(ItemCall& call, const Row& row, Place& place) {
    const int entry = call.cell.record;
    if (entry == kUserToneCommonEntry) {
        if (row.form.form == Form::ToneLength) {
            call.noInput(kNoValue);
            return false;
        }
        place.address =
            row.item == item::CL_UTone_TonePeriod ? kUserToneCommonPeriod : kUserToneCommonNotone;
        return true;
    }
    if (entry >= 0 && entry < kUserToneTimedEntries) {
        place.address += entry;
        return true;
    }
    // Each timing table holds nine entries; the byte past them is the next
    // table's (or the user CTCSS tone's), never this entry's.
    call.noInput(kNoValue);
    return false;
}

bool textSetting(ItemCall& call, const Row& row, const Place& place) {
    std::uint8_t* bytes = call.scope.image.bytes() + place.address;
    return formatText(call.out, std::span<std::uint8_t>(bytes, place.bytes),
                      (row.rules & kPrintableText) ? TextCharset::Printable : TextCharset::Display);
}

// Six digits, two a byte, the first in the high half.
bool passwordSetting(ItemCall& call, const Row&, const Place& place) {
    cmcEeprom& image = call.scope.image;
    std::uint8_t digits[6];
    for (int i = 0; i < 6; ++i) {
        const std::uint8_t b = image.GetByte(place.address + i / 2);
        digits[i] = static_cast<std::uint8_t>(i % 2 ? b & 0x0F : b >> 4);
    }
    if (!formatDigitCode(call.out, digits, false)) return false;
    for (int i = 0; i < 3; ++i)
        image.SetByte(place.address + i,
                      static_cast<std::uint8_t>(digits[2 * i] << 4 | (digits[2 * i + 1] & 0x0F)));
    return true;
}

// The value as the cell shows it, from the bits the row's rules spread it over.
std::int64_t shownValue(const cmcEeprom& image, const Row& row, const Place& place) {
    std::int64_t v = read(image, place);
    if (row.rules & kLevelBit6) v = (v & 0x0F) + ((image.GetByte(place.address) & 0x40) ? 100 : 0);
    if (row.rules & kPowerSwitch)
        v += (image.GetByte(kPowerSwitchHigh) & kPowerSwitchHighBit) ? 2 : 0;
    if (row.rules & kRotaryBits) v *= 2;
    if ((row.rules & kZeroAsOne) && v == 0) v = 1;
    return v;
}

// A shown value stored back where shownValue read it from.
void storeShown(cmcEeprom& image, const Row& row, const Place& place, std::int64_t v) {
    if ((row.rules & kZeroAsOne) && v == 0) v = 1;
    if (row.rules & kRotaryBits) v /= 2;
    if (row.rules & kPowerSwitch) {
        const std::uint8_t high = image.GetByte(kPowerSwitchHigh);
        image.SetByte(kPowerSwitchHigh,
                      static_cast<std::uint8_t>(v & 2 ? high | kPowerSwitchHighBit
                                                      : high & ~kPowerSwitchHighBit));
        v &= 1;
    }
    if (!(row.rules & kLevelBit6)) return write(image, place, v);
    const std::uint8_t b = image.GetByte(place.address);
    image.SetByte(place.address,
                  static_cast<std::uint8_t>((b & 0xB0) | (v % 100 & 0x0F) | (v >= 100 ? 0x40 : 0)));
}

// The bounds of a number, some of which follow other values.
std::pair<std::int64_t, std::int64_t> bounds(ItemScope& s, const Row& row) {
    std::int64_t lo = row.form.minimum;
    std::int64_t hi = row.form.maximum;
    if (row.rules & kUnitIdBounds) {
        lo = 1;
        hi = s.unitIdMax();
    }
    if (row.rules & kUpToEncMax)
        hi = read(s.image, rows()[entryOf(item::CL_Digi_Ind_Op_Enc_Max).row].place);
    if (row.rules & kFromEncMin) {
        lo = read(s.image, rows()[entryOf(item::CL_Digi_Ind_Op_Enc_Min).row].place);
        hi = s.unitIdMax();
    }
    return {lo, hi};
}

bool numberSetting(ItemCall& call, const Row& row, const Place& place) {
    ItemScope& s = call.scope;
    ItemAnswer& out = call.out;
    std::int64_t v = shownValue(s.image, row, place);
    const auto [lo, hi] = bounds(s, row);
    const std::int64_t before = v;
    const bool changed = call.editValue(row.form, row.item, v, lo, hi) && v != before;
    if ((row.rules & kOffAtZero) && v == 0 && out.key == 0) out.show(s.offText());
    if (changed) storeShown(s.image, row, place, v);
    if ((row.rules & kErrorFromGroup) && v >= s.mskGroupAddress()) out.marks |= kMarkError;
    return changed;
}

}  // namespace

void settingItem(ItemCall& call) {
    ItemScope& s = call.scope;
    ItemAnswer& out = call.out;
    const Row& row = rows()[entryOf(call.cell.item).row];
    if (!inFamilies(row.families, call.family)) return call.noInput(kNoValue, Refusal::NotOnModel);
    Place place = row.place;
    if ((row.rules & kUserToneEntry) && !entryPlace(call, row, place)) return;

    // A value shown as the off text ("Off" for 0) is typed back as that text.
    if ((row.rules & kOffAtZero) && out.committing() &&
        equalsIgnoringCase(textnum::trim(out.typed), s.offText()))
        out.typed = "0";
    const bool changed = row.form.form == Form::Text       ? textSetting(call, row, place)
                         : row.form.form == Form::Password ? passwordSetting(call, row, place)
                                                           : numberSetting(call, row, place);
    if ((row.rules & kGreyWhileGlobalOff) && !(s.image.GetByte(kP25Config) & kP25GlobalBit))
        out.color = ItemColor::Grey;
    if (changed) out.refresh |= (row.rules & kRedrawAll) ? kRefreshAll : kRefreshCell;
}

}  // namespace qx::items
