#include "items/ItemScope.h"

#include "image/Banks.h"
#include "image/Eeprom.h"
#include "items/ItemTable.h"

namespace qx::items {

using setting::Form;

// A check item asks the watched items of a set of records, each on a
// temporary cell record, and carries their marks.
void checkItem(ItemCall& call) {
    ItemScope& s = call.scope;
    call.out.text.assign(call.cell.caption());
    const int item = call.cell.item;
    // A bank check is asked with the bank as the entry's record number.
    const int bank = call.cell.bank != CellRef::kBankFromSheet ? call.cell.bank : call.cell.record;
    ItemAnswer& nested = s.nested;
    for (const items::CheckRow& row : items::checkRows()) {
        if (row.item != item || !inFamilies(row.families, call.family)) continue;
        int first = 0;
        int count = row.entries;
        if (row.scope == items::CheckScope::BankChannels) {
            first = firstSlot(s.image.bytes(), bank);
            count = bankCount(s.image.bytes(), bank);
        }
        bool found = false;
        for (int r = first; r < first + count && !found; ++r) {
            for (item::Id watched : row.watched) {
                if (watched == item::CL_Null) break;
                s.nestedQuery(CellRef::temporary(row.cellType, watched, r, bank), nested);
                if (nested.marks & row.watchedMark) {
                    found = true;
                    break;
                }
            }
        }
        if (found) call.out.marks |= row.ownMark;
    }
    // The nested queries used the scratch field access: the check's own
    // record kind is 0, so nothing of it is lost.
}

}  // namespace qx::items
