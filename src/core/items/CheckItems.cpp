#include "items/ItemScope.h"

#include "image/Banks.h"
#include "image/Eeprom.h"
#include "items/ItemTable.h"

namespace qx::items {

using setting::Form;

void visitCheckHits(ItemScope& s, ModelFamily family, int item, int bank, const HitVisit& visit) {
    ItemAnswer& nested = s.nested;
    for (const CheckRow& row : checkRows()) {
        if (row.item != item || !inFamilies(row.families, family)) continue;
        int first = 0;
        int count = row.entries;
        if (row.scope == CheckScope::BankChannels) {
            first = firstSlot(s.image.bytes(), bank);
            count = bankCount(s.image.bytes(), bank);
        }
        bool more = true;
        for (int r = first; r < first + count && more; ++r) {
            for (item::Id watched : row.watched) {
                if (watched == item::CL_Null || !more) break;
                const CellRef cell = CellRef::temporary(row.cellType, watched, r, bank);
                s.nestedQuery(cell, nested);
                if (nested.marks & row.watchedMark) more = visit(row, cell);
            }
        }
    }
}

// A check item asks the watched items of a set of records, each on a
// temporary cell record, and carries their marks: the first mark of a row is
// enough.
void checkItem(ItemCall& call) {
    call.out.text.assign(call.cell.caption());
    // A bank check is asked with the bank as the entry's record number.
    const int bank = call.cell.bank != CellRef::kBankFromSheet ? call.cell.bank : call.cell.record;
    visitCheckHits(call.scope, call.family, call.cell.item, bank,
                   [&](const CheckRow& row, const CellRef&) {
                       call.out.marks |= row.ownMark;
                       return false;
                   });
}

}  // namespace qx::items
