/*
 * Answers the cells whose values are fields of a loaded record, picking a format by the form of
 * the cell's row in the field table. A cell is refused when no record is loaded or the record
 * lacks the field. Otherwise fieldItem hands the value to the text, DTMF, 5-tone or tone format,
 * or to the scope's generic editValue. Any change is stored and the record reloaded before the
 * cell is asked to redraw.
 */
#include "items/ItemScope.h"

#include "formats/DtmfDigits.h"
#include "formats/FiveTone.h"
#include "formats/TextFormat.h"
#include "formats/Tone.h"
#include "image/FieldLayout.h"
#include "items/ItemTable.h"

namespace qx::items {

using setting::Form;

namespace {

// The text width is the sum of the byte counts of all the field's pieces. For example, pieces of 8
// and 4 bytes give 12. A field the record kind does not define gives 0.
int textBytes(RecordKind kind, FieldId field) {
    const fields::FieldDef* f = fields::findField(kind, field);
    if (!f) return 0;
    int n = 0;
    for (int i = 0; i < f->pieceCount; ++i)
        n += f->pieces[static_cast<std::size_t>(i)].bytes;
    return n;
}

}  // namespace

void fieldItem(ItemCall& call) {
    ItemScope& s = call.scope;
    ItemAnswer& out = call.out;
    const items::FieldRow& row = items::fieldRows()[items::entryOf(call.cell.item).row];
    if (!s.fa.hasRecord() || !s.fa.has(row.field))
        return call.noInput(kNoValue, Refusal::NotOnModel);
    // Entry 0 of the 2-tone codes is the "none" of the channels' 2-tone
    // choice: it has no values of its own (its period bytes are the no-tone
    // timer's).
    if (call.recordKind == RecordKind::TwoToneCode && call.cell.record == 0)
        return call.noInput(kNoValue);
    bool changed = false;
    switch (row.form.form) {
        case Form::Text:
            changed = formatText(out, s.fa, row.field,
                                 static_cast<std::size_t>(textBytes(call.recordKind, row.field)));
            break;
        case Form::Dtmf: {
            DtmfParams p;
            p.digitsField = row.field;
            // Only the decode code has a count field of its own; every other DTMF row counts its
            // digits in Dtmf_ChNo_Count.
            p.countField = row.field == FieldId::Dtmf_Decode_Code ? FieldId::Dtmf_Decode_Code_Count
                                                                  : FieldId::Dtmf_ChNo_Count;
            changed = formatDtmf(out, s.fa, p);
            break;
        }
        case Form::FiveToneRx:
            changed = formatFiveTone(out, s.fa, FiveToneParams::receiveCode(kFiveToneMaxDigits));
            break;
        case Form::FiveToneTx:
            changed = formatFiveTone(out, s.fa, FiveToneParams::transmitCode(kFiveToneMaxDigits));
            break;
        case Form::Tone:
            changed =
                formatTone(out, s.fa, ToneParams::single(row.field, row.item), s.ctcss(), s.lists);
            break;
        default: {
            std::int64_t v = s.fa.value(row.field);
            // Rows bounded by the unit id take their upper limit from the overlay through
            // unitIdMax, not from the form's own maximum.
            const std::int64_t hi = row.form.upToUnitId ? s.unitIdMax() : row.form.maximum;
            changed = call.editValue(row.form, row.item, v, row.form.minimum, hi);
            // The field is written back only when editValue reports a change.
            if (changed) s.fa.setValue(row.field, v);
            break;
        }
    }
    if (changed) {
        // The record is stored and then reloaded, so later cells read the stored value. Only this
        // cell is redrawn.
        s.fa.storeAndReload();
        call.out.refresh |= kRefreshCell;
    }
}

}  // namespace qx::items
