#include "items/ItemScope.h"

#include "algorithm"
#include "formats/FixedPoint.h"
#include "formats/FormatTables.h"
#include "formats/Identifiers.h"
#include "formats/TextNumbers.h"
#include "image/Eeprom.h"
#include "items/AppOperations.h"
#include "items/CharacterPattern.h"
#include "items/CloneInfo.h"
#include "items/EepromView.h"
#include "items/ItemTable.h"

namespace qx::items {

using setting::Form;

namespace {

constexpr std::string_view kNoValue = "----";

// A decode window edge: f x percent / 100 to the nearest stored unit.
std::int64_t windowEdge(std::int64_t f, int percent) {
    return (f * percent + 50) / 100;
}

void characterPattern(ItemCall& call, FieldId field);

}  // namespace

void ownItem(ItemCall& call) {
    ItemScope& s = call.scope;
    ItemAnswer& out = call.out;
    const items::OwnRow& row = items::ownRows()[items::entryOf(call.cell.item).row];
    const int record = call.cell.record;
    switch (row.rule) {
        case items::OwnRule::MskGroupAddress: {
            if (record == 1) return call.noInput("4095 (No Edit)");
            std::int64_t g = s.mskGroupAddress();
            const bool changed = formatDecimalId(out, g, {4, 0, setting::kMskLastAddress});
            if (changed) {
                s.image.SetWord(setting::kMskGroupAddress, static_cast<int>(g));
                out.refresh |= kRefreshAll;
            }
            return;
        }
        case items::OwnRule::MskIndividualRange: {
            const std::int64_t g = s.mskGroupAddress();
            if (g == 0) return call.noInput(kNoValue);
            if (record == 0) return call.noInput("0000 (No Edit)");
            if (record != 1) return call.noInput("error");
            textnum::assignFormat(out.text, "%04lld (No Edit)", static_cast<long long>(g - 1));
            return;
        }
        case items::OwnRule::MskIdGroupAddress: {
            if (!s.fa.hasRecord() || !s.fa.has(row.field))
                return call.noInput(kNoValue, Refusal::NotOnModel);
            std::int64_t v = s.fa.value(row.field);
            if (formatDecimalId(out, v, {4, 0, setting::kMskLastAddress})) {
                s.fa.setValue(row.field, v);
                s.fa.storeAndReload();
                out.refresh |= kRefreshCell;
            }
            const std::int64_t g = s.mskGroupAddress();
            // Entry 0 is the own individual address, the others group addresses.
            if (record == 0 ? v >= g : v < g) {
                out.marks |= kMarkError;
                out.markerPosition = 1;
            }
            return;
        }
        case items::OwnRule::UserToneEncode:
        case items::OwnRule::UserToneDecode:
        case items::OwnRule::TwoToneReceive: {
            if (!s.fa.hasRecord() || !s.fa.has(row.field))
                return call.noInput(kNoValue, Refusal::NotOnModel);
            if (row.rule == items::OwnRule::TwoToneReceive && record == 0)
                return call.noInput(kNoValue);
            const FixedPointSpec* spec = findFixedPoint(row.item);
            if (!spec) return notYetItem(call);
            std::int64_t f = s.fa.value(row.field);
            // A tone never set holds 0, below every tone the cell takes.
            bool cleared = false;
            if (call.unusedValue(f, 0, cleared)) {
                if (cleared) {
                    s.fa.setValue(row.field, 0);
                    s.fa.storeAndReload();
                    out.refresh |= kRefreshRow;
                }
                return;
            }
            if (formatFixedPoint(out, f, *spec)) {
                s.fa.setValue(row.field, f);
                if (row.rule == items::OwnRule::UserToneEncode) {
                    s.fa.setValue(FieldId::UTone_Dec_Low,
                                  std::max<std::int64_t>(windowEdge(f, 97), 4000));
                    s.fa.setValue(FieldId::UTone_Dec_High,
                                  std::min<std::int64_t>(windowEdge(f, 103), 30000));
                    out.refresh |= kRefreshRow;
                } else if (row.rule == items::OwnRule::TwoToneReceive) {
                    const bool first = row.field == FieldId::N2T_RxFreq_1st;
                    s.fa.setValue(first ? FieldId::K13_DecLow1 : FieldId::K13_DecLow2,
                                  windowEdge(f, 97));
                    s.fa.setValue(first ? FieldId::K13_DecHigh1 : FieldId::K13_DecHigh2,
                                  windowEdge(f, 103));
                    out.refresh |= kRefreshRow;
                } else {
                    out.refresh |= kRefreshRow;  // both window cells carry the marker
                }
                s.fa.storeAndReload();
            }
            if (row.rule == items::OwnRule::UserToneDecode &&
                s.fa.value(FieldId::UTone_Dec_High) < s.fa.value(FieldId::UTone_Dec_Low))
                out.marks |= kMarkWarning;
            return;
        }
        case items::OwnRule::DtmfChannelLabel: {
            const bool labelled = !isPmrFamily(call.family);
            if (record == 0) return call.noInput("Autodial");
            if (labelled && record == 6) return call.noInput("Emergency");
            if (labelled && record == 7) return call.noInput("Log/ID");
            textnum::assignFormat(out.text, "%d", record + 1);
            out.refusal = Refusal::ReadOnly;
            return;
        }
        case items::OwnRule::RecordNumber:
            textnum::assignFormat(out.text, "%d",
                                  record + (call.cell.item == item::CL_Misc_ChNo_1Base ? 1 : 0));
            out.refusal = Refusal::ReadOnly;
            return;
        case items::OwnRule::CloneInfo:
            out.refusal = Refusal::ReadOnly;
            // Read-only: what the radio said of itself.
            cloneInfoText(call.cell.item, s.app.identityBlock(), s.app.radioKind(), s.texts,
                          out.text);
            out.caretStart = 0;
            out.caretLength = static_cast<int>(out.text.size());
            return;
        case items::OwnRule::NoSuchDisplay:
            return call.noInput(kNoValue, Refusal::NotOnModel);
        case items::OwnRule::CharacterPattern:
            return characterPattern(call, row.field);
        case items::OwnRule::EepromAddress:
            return eepromAddressItem(call);
        case items::OwnRule::EepromByte:
            return eepromByteItem(call);
    }
}

namespace {

// The pattern is drawn in its own editor, which Enter opens; the cell shows
// the rows in hexadecimal, which can be typed as well, and takes the
// editor's dots back as a commit.
void characterPattern(ItemCall& call, FieldId field) {
    ItemScope& s = call.scope;
    if (!s.fa.hasRecord() || !s.fa.has(field)) return call.noInput(kNoValue, Refusal::NotOnModel);
    const CharacterPatternSize size = characterPatternSize(s.image, call.mobile());
    const ItemEvent& e = call.event;
    ItemAnswer& out = call.out;
    if (e.kind == CallKind::Commit) {
        std::string stored = s.fa.text(field);
        if (!storePatternText(stored, e.input, size)) {
            out.verdict = Verdict::Refused;
            out.refusal = Refusal::Form;
        } else if (stored == s.fa.text(field)) {
            out.verdict = Verdict::Unchanged;
        } else {
            out.verdict = Verdict::Taken;
            s.fa.setText(field, stored);
            s.fa.storeAndReload();
            out.refresh |= kRefreshCell;
        }
    }
    patternHex(out.text, s.fa.text(field), size);
    patternPicture(out.picture.dots, out.picture.width, out.picture.height, s.fa.text(field), size);
    out.caretStart = 0;
    out.caretLength = static_cast<int>(out.text.size());
    if (!e.grid || e.kind != CallKind::Plain || e.command != 0) return;
    if (e.code == ev::kEnter) {
        s.app.openCharacterEditor({call.cell.record, size, patternDigits(s.fa.text(field), size)});
    } else if (e.code > ev::kSpace && e.code <= ev::kLastCharacter &&
               textnum::hexValue(static_cast<char>(e.code)) >= 0) {
        out.editWith(static_cast<char>(e.code));
    }
}

}  // namespace

}  // namespace qx::items
