#include "items/ItemScope.h"

#include "common/TextCase.h"
#include "formats/DigitStrings.h"
#include "formats/TextFormat.h"
#include "formats/TextNumbers.h"
#include "image/Eeprom.h"
#include "items/ItemTable.h"

namespace qx::items {

using setting::Form;

namespace {
constexpr std::string_view kNoValue = "----";
}  // namespace

void settingItem(ItemCall& call) {
    ItemScope& s = call.scope;
    ItemAnswer& out = call.out;
    using namespace setting;
    const Row& row = rows()[items::entryOf(call.cell.item).row];
    if (!inFamilies(row.families, call.family)) return call.noInput(kNoValue, Refusal::NotOnModel);

    Place place = row.place;
    if (row.rules & kUserToneEntry) {
        const int entry = call.cell.record;
        if (entry == kUserToneCommonEntry) {
            if (row.form.form == Form::ToneLength) return call.noInput(kNoValue);
            place.address = row.item == item::CL_UTone_TonePeriod ? kUserToneCommonPeriod
                                                                  : kUserToneCommonNotone;
        } else if (entry >= 0 && entry < kUserToneTimedEntries) {
            place.address += entry;
        } else {
            // Each timing table holds nine entries; the byte past them is the
            // next table's (or the user CTCSS tone's), never this entry's.
            return call.noInput(kNoValue);
        }
    }

    // A value shown as the off text ("Off" for 0) is typed back as that text.
    if ((row.rules & kOffAtZero) && out.committing() &&
        equalsIgnoringCase(textnum::trim(out.typed), s.offText()))
        out.typed = "0";
    bool changed = false;
    if (row.form.form == Form::Text) {
        std::uint8_t* bytes = s.image.bytes() + place.address;
        changed = formatText(
            out, std::span<std::uint8_t>(bytes, place.bytes),
            (row.rules & kPrintableText) ? TextCharset::Printable : TextCharset::Display);
    } else if (row.form.form == Form::Password) {
        std::uint8_t digits[6];
        for (int i = 0; i < 6; ++i) {
            const std::uint8_t b = s.image.GetByte(place.address + i / 2);
            digits[i] = static_cast<std::uint8_t>(i % 2 ? b & 0x0F : b >> 4);
        }
        changed = formatDigitCode(out, digits, false);
        if (changed)
            for (int i = 0; i < 3; ++i)
                s.image.SetByte(
                    place.address + i,
                    static_cast<std::uint8_t>(digits[2 * i] << 4 | (digits[2 * i + 1] & 0x0F)));
    } else {
        std::int64_t v = read(s.image, place);
        if (row.rules & kLevelBit6)
            v = (v & 0x0F) + ((s.image.GetByte(place.address) & 0x40) ? 100 : 0);
        if (row.rules & kPowerSwitch)
            v += (s.image.GetByte(kPowerSwitchHigh) & kPowerSwitchHighBit) ? 2 : 0;
        if (row.rules & kRotaryBits) v *= 2;
        if ((row.rules & kZeroAsOne) && v == 0) v = 1;

        std::int64_t lo = row.form.minimum;
        std::int64_t hi = row.form.maximum;
        if (row.rules & kUnitIdBounds) {
            lo = 1;
            hi = s.unitIdMax();
        }
        if (row.rules & kUpToEncMax)
            hi = read(s.image, rows()[items::entryOf(item::CL_Digi_Ind_Op_Enc_Max).row].place);
        if (row.rules & kFromEncMin) {
            lo = read(s.image, rows()[items::entryOf(item::CL_Digi_Ind_Op_Enc_Min).row].place);
            hi = s.unitIdMax();
        }
        const std::int64_t before = v;
        changed = call.editValue(row.form, row.item, v, lo, hi) && v != before;
        if ((row.rules & kOffAtZero) && v == 0 && out.key == 0) out.show(s.offText());
        if (changed) {
            if ((row.rules & kZeroAsOne) && v == 0) v = 1;
            if (row.rules & kRotaryBits) v /= 2;
            if (row.rules & kPowerSwitch) {
                const std::uint8_t high = s.image.GetByte(kPowerSwitchHigh);
                s.image.SetByte(kPowerSwitchHigh,
                                static_cast<std::uint8_t>(v & 2 ? high | kPowerSwitchHighBit
                                                                : high & ~kPowerSwitchHighBit));
                v &= 1;
            }
            if (row.rules & kLevelBit6) {
                const std::uint8_t b = s.image.GetByte(place.address);
                s.image.SetByte(place.address,
                                static_cast<std::uint8_t>((b & 0xB0) | (v % 100 & 0x0F) |
                                                          (v >= 100 ? 0x40 : 0)));
            } else {
                write(s.image, place, v);
            }
        }
        if ((row.rules & kErrorFromGroup) && v >= s.mskGroupAddress()) call.out.marks |= kMarkError;
    }
    if ((row.rules & kGreyWhileGlobalOff) && !(s.image.GetByte(kP25Config) & kP25GlobalBit))
        call.out.color = ItemColor::Grey;
    if (changed) call.out.refresh |= (row.rules & kRedrawAll) ? kRefreshAll : kRefreshCell;
}

}  // namespace qx::items
