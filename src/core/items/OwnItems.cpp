#include "items/ItemScope.h"

#include <algorithm>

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

namespace {

bool onModel(ItemCall& call, const OwnRow& row) {
    const FieldAccess& fa = call.scope.fa;
    if (fa.hasRecord() && fa.has(row.field)) return true;
    call.noInput(kNoValue, Refusal::NotOnModel);
    return false;
}

// A decode window edge: f x percent / 100 to the nearest stored unit.
std::int64_t windowEdge(std::int64_t f, int percent) {
    return (f * percent + 50) / 100;
}

// Entry 0 is the MSK group address, typed here; entry 1 the highest
// address, fixed.
void mskGroupAddress(ItemCall& call, const OwnRow&) {
    ItemScope& s = call.scope;
    if (call.cell.record == 1) return call.noInput("4095 (No Edit)");
    std::int64_t g = s.mskGroupAddress();
    if (!formatDecimalId(call.out, g, {4, 0, setting::kMskLastAddress})) return;
    s.image.SetWord(setting::kMskGroupAddress, static_cast<int>(g));
    call.out.refresh |= kRefreshAll;
}

// The individual addresses run from 0 to the one below the group address.
void mskIndividualRange(ItemCall& call, const OwnRow&) {
    const std::int64_t g = call.scope.mskGroupAddress();
    const int record = call.cell.record;
    if (g == 0) return call.noInput(kNoValue);
    if (record == 0) return call.noInput("0000 (No Edit)");
    if (record != 1) return call.noInput("error");
    textnum::assignFormat(call.out.text, "%04lld (No Edit)", static_cast<long long>(g - 1));
}

// Entry 0 is the own individual address, the others group addresses: each
// on its side of the group address.
void mskIdGroupAddress(ItemCall& call, const OwnRow& row) {
    ItemScope& s = call.scope;
    ItemAnswer& out = call.out;
    if (!onModel(call, row)) return;
    std::int64_t v = s.fa.value(row.field);
    if (formatDecimalId(out, v, {4, 0, setting::kMskLastAddress})) {
        s.fa.setValue(row.field, v);
        s.fa.storeAndReload();
        out.refresh |= kRefreshCell;
    }
    const std::int64_t g = s.mskGroupAddress();
    if (call.cell.record == 0 ? v >= g : v < g) {
        out.marks |= kMarkError;
        out.markerPosition = 1;
    }
}

// A tone in its fixed-point form; a tone never set holds 0, below every
// tone the cell takes. `typed` sets what follows a typed tone. False when the
// cell shows no tone of its own (not on the model, or blank).
template <typename Typed>
bool toneValue(ItemCall& call, const OwnRow& row, Typed typed) {
    ItemScope& s = call.scope;
    ItemAnswer& out = call.out;
    const FixedPointSpec* spec = findFixedPoint(row.item);
    if (!spec) {
        notYetItem(call);
        return false;
    }
    std::int64_t f = s.fa.value(row.field);
    bool cleared = false;
    if (call.unusedValue(f, 0, cleared)) {
        if (cleared) {
            s.fa.setValue(row.field, 0);
            s.fa.storeAndReload();
            out.refresh |= kRefreshRow;
        }
        return false;
    }
    if (formatFixedPoint(out, f, *spec)) {
        s.fa.setValue(row.field, f);
        typed(f);
        s.fa.storeAndReload();
        out.refresh |= kRefreshRow;  // the window cells follow, or carry the marker
    }
    return true;
}

// The decode window follows the encode tone, within 40.00 to 300.00 Hz.
void userToneEncode(ItemCall& call, const OwnRow& row) {
    FieldAccess& fa = call.scope.fa;
    if (!onModel(call, row)) return;
    toneValue(call, row, [&](std::int64_t f) {
        fa.setValue(FieldId::UTone_Dec_Low, std::max<std::int64_t>(windowEdge(f, 97), 4000));
        fa.setValue(FieldId::UTone_Dec_High, std::min<std::int64_t>(windowEdge(f, 103), 30000));
    });
}

// A window whose high edge is below its low one is marked.
void userToneDecode(ItemCall& call, const OwnRow& row) {
    const FieldAccess& fa = call.scope.fa;
    if (!onModel(call, row) || !toneValue(call, row, [](std::int64_t) {})) return;
    if (fa.value(FieldId::UTone_Dec_High) < fa.value(FieldId::UTone_Dec_Low))
        call.out.marks |= kMarkWarning;
}

// Entry 0 is the "none" of the channels' 2-tone choice; each tone of the
// others carries its decode window along.
void twoToneReceive(ItemCall& call, const OwnRow& row) {
    FieldAccess& fa = call.scope.fa;
    if (!onModel(call, row)) return;
    if (call.cell.record == 0) return call.noInput(kNoValue);
    const bool first = row.field == FieldId::N2T_RxFreq_1st;
    toneValue(call, row, [&](std::int64_t f) {
        fa.setValue(first ? FieldId::K13_DecLow1 : FieldId::K13_DecLow2, windowEdge(f, 97));
        fa.setValue(first ? FieldId::K13_DecHigh1 : FieldId::K13_DecHigh2, windowEdge(f, 103));
    });
}

void dtmfChannelLabel(ItemCall& call, const OwnRow&) {
    const bool labelled = !isPmrFamily(call.family);
    const int record = call.cell.record;
    if (record == 0) return call.noInput("Autodial");
    if (labelled && record == 6) return call.noInput("Emergency");
    if (labelled && record == 7) return call.noInput("Log/ID");
    textnum::assignFormat(call.out.text, "%d", record + 1);
    call.out.refusal = Refusal::ReadOnly;
}

void recordNumber(ItemCall& call, const OwnRow&) {
    const int base = call.cell.item == item::CL_Misc_ChNo_1Base ? 1 : 0;
    textnum::assignFormat(call.out.text, "%d", call.cell.record + base);
    call.out.refusal = Refusal::ReadOnly;
}

// Read-only: what the radio said of itself.
void cloneInfo(ItemCall& call, const OwnRow&) {
    ItemScope& s = call.scope;
    ItemAnswer& out = call.out;
    out.refusal = Refusal::ReadOnly;
    cloneInfoText(call.cell.item, s.app.identityBlock(), s.app.radioKind(), s.texts, out.text);
    out.selectAll();
}

void noSuchDisplay(ItemCall& call, const OwnRow&) {
    call.noInput(kNoValue, Refusal::NotOnModel);
}

// The pattern is drawn in its own editor, which Enter opens; the cell shows
// the rows in hexadecimal, which can be typed as well, and takes the
// editor's dots back as a commit.
void characterPattern(ItemCall& call, const OwnRow& row) {
    ItemScope& s = call.scope;
    const FieldId field = row.field;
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

void eepromAddress(ItemCall& call, const OwnRow&) {
    eepromAddressItem(call);
}

void eepromByte(ItemCall& call, const OwnRow&) {
    eepromByteItem(call);
}

// The rules of their own, each beside its function, in the order of the rules.
using OwnAnswer = void (*)(ItemCall&, const OwnRow&);
constexpr RuleRow<OwnRule, OwnAnswer> kOwnRules[] = {
    {OwnRule::MskGroupAddress, mskGroupAddress},
    {OwnRule::MskIndividualRange, mskIndividualRange},
    {OwnRule::MskIdGroupAddress, mskIdGroupAddress},
    {OwnRule::UserToneEncode, userToneEncode},
    {OwnRule::UserToneDecode, userToneDecode},
    {OwnRule::TwoToneReceive, twoToneReceive},
    {OwnRule::DtmfChannelLabel, dtmfChannelLabel},
    {OwnRule::RecordNumber, recordNumber},
    {OwnRule::CloneInfo, cloneInfo},
    {OwnRule::CharacterPattern, characterPattern},
    {OwnRule::NoSuchDisplay, noSuchDisplay},
    {OwnRule::EepromAddress, eepromAddress},
    {OwnRule::EepromByte, eepromByte},
};
static_assert(inRuleOrder(kOwnRules));
static_assert(std::size(kOwnRules) == static_cast<std::size_t>(OwnRule::EepromByte) + 1);

}  // namespace

void ownItem(ItemCall& call) {
    const OwnRow& row = ownRows()[entryOf(call.cell.item).row];
    kOwnRules[static_cast<std::size_t>(row.rule)].answer(call, row);
}

}  // namespace qx::items
