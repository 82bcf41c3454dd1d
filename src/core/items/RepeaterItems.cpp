/*
 * Answers the cells of the repeater site sheet. repeaterItem sorts a cell by its row's rule into
 * the row number, the group name, the group's area bit, a new row past the group, or a repeater
 * field. repeaterValue shows and edits one field of the repeater record that s.fa holds. After any
 * change it stores and reloads that record and flags which cells must redraw.
 */
#include "items/ItemScope.h"

#include "formats/Frequency.h"
#include "formats/TextFormat.h"
#include "formats/TextNumbers.h"
#include "image/Eeprom.h"
#include "image/FixedPlaces.h"
#include "items/ChannelCells.h"
#include "overlay/GTex.h"

namespace qx::items {

using setting::Form;

void repeaterItem(ItemCall& call) {
    ItemScope& s = call.scope;
    ItemAnswer& out = call.out;
    const CellRef& cell = call.cell;
    const RecordRange& range = call.range;
    const ChannelRow& row = rowOf(cell.item);
    // The range's number is the group. The name and area-bit branches check it against
    // 0..banks::kLastBank before using it as an index.
    const int group = range.number;
    if (row.rule == ChannelRule::RepeaterNumber) {
        // The site sheet has a row for every repeater a group can hold: only
        // the one after the last repeater is the new row.
        if (range.outside(cell.record))
            return cell.record == range.first + std::max(range.count, 0) ? showNewRow(out, s.texts)
                                                                         : showOnly(out, "");
        // Rows count from 1 within the group. With first 40 and count 3, records 40-42 show "  1"
        // to "  3", record 43 is the new row and 44 on are blank. A count of 0 or less puts the
        // new row at `first`.
        textnum::assignFormat(out.text, "%3d", cell.record - range.first + 1);
        out.refusal = Refusal::ReadOnly;
        return;
    }
    if (row.rule == ChannelRule::RepeaterText) {
        if (group < 0 || group > banks::kLastBank) return showOnly(out, "");
        // Group names are kNameBytes each from place::kGroupNames, so group n's name starts n x
        // kNameBytes further on.
        std::uint8_t* name = s.image.bytes() + place::kGroupNames + kNameBytes * group;
        // formatText works on the image bytes in place; a changed name asks for the whole column
        // to redraw.
        if (formatText(out, std::span<std::uint8_t>(name, kNameBytes)))
            out.refresh |= kRefreshColumn;
        return;
    }
    // Records up to first + count, the new row included, show the bit; those below it stay blank.
    if (row.rule == ChannelRule::RepeaterAreaBit) {
        // Shown beside the group's repeaters and its new row, not the rows below.
        if (group < 0 || group > banks::kLastBank || cell.record > range.first + range.count)
            return showOnly(out, "");
        std::string text;
        // The text is entry 1 of kAreaTexts when the group's area bit is set, else entry 0.
        s.texts.tryText(kAreaTexts, groupAreaBit(s.image.bytes(), group) ? 1 : 0, text);
        return showOnly(out, text);
    }
    // Records past the group go to newRecord; the group's own records go to repeaterValue.
    if (range.outside(cell.record)) return newRecord(call);
    repeaterValue(call, cell);
}

bool repeaterValue(ItemCall& call, const CellRef& cell) {
    ItemScope& s = call.scope;
    ItemAnswer& out = call.out;
    const ItemEvent& event = call.event;
    const ChannelRow& row = rowOf(cell.item);
    if (!s.fa.hasRecord()) {
        showOnly(out, kNoValue);
        out.refusal = Refusal::NotOnModel;
        return false;
    }
    // A receive frequency of 0 marks the repeater blank. A call that does not act shows it empty.
    // A non-plain call on any cell but the receive frequency is turned away.
    if (s.fa.value(FieldId::Rpt_FreqR) == 0) {
        if (!event.acts()) return nothingStored(out, "");
        // A blank repeater takes its receive frequency first.
        if (event.kind != CallKind::Plain && cell.item != item::CL_Rpt_FreqR)
            return firstValueFirst(out);
    }

    bool changed = false;
    int redraw = kRefreshCell;
    switch (row.rule) {
        case ChannelRule::RepeaterFrequency: {
            const bool receive = row.field == FieldId::Rpt_FreqR;
            changed = formatFrequency(out, s.fa, FrequencyParams::repeaterCell(receive));
            // A changed receive frequency redraws every cell, since it decides whether the others
            // count as blank.
            if (receive) redraw = kRefreshAll;
            break;
        }
        case ChannelRule::RepeaterField: {
            std::int64_t v = s.fa.value(row.field);
            const std::int64_t before = v;
            // A value re-entered unchanged is not stored; the list runs 0 to 1.
            changed = call.editValue(row.form, cell.item, v, 0, 1) && v != before;
            if (changed) s.fa.setValue(row.field, v);
            break;
        }
        case ChannelRule::RepeaterPower: {
            // The same codec::powerLevel call maps the stored field to the shown level 0-3 and the
            // edited level back.
            std::int64_t v = codec::powerLevel(s.fa.value(row.field));
            const std::int64_t before = v;
            changed = call.editValue(row.form, cell.item, v, 0, 3) && v != before;
            if (changed) s.fa.setValue(row.field, codec::powerLevel(v));
            break;
        }
        case ChannelRule::RepeaterMark: {
            // Offered at its first entry; picking the second marks the repeater.
            std::int64_t v = 0;
            // v starts at 0, so the list opens on its first entry and only picking entry 1 counts.
            // Nothing here clears the mark.
            changed = call.editValue(row.form, cell.item, v, 0, 1) && v == 1;
            if (changed) {
                s.fa.setValue(FieldId::Rpt_Atr, 1);
                redraw = kRefreshAll;
            }
            // A marked repeater shows "H", except while a key is pressed.
            if (s.fa.value(FieldId::Rpt_Atr) != 0 && !out.keyPressed()) out.show("H");
            break;
        }
        default:
            break;
    }
    if (changed) {
        // Stored before reloading, so s.fa holds the written record for the cells drawn next.
        s.fa.storeAndReload();
        out.refresh |= redraw;
    }
    return changed;
}

}  // namespace qx::items
