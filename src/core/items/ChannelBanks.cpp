/*
 * Works out which span of channel or repeater records a bank or repeater group holds, and tells
 * listeners on the event bus what a bank edit moved. bankRange and repeaterGroupRange read each
 * owner's first slot and count from the image bytes and pass them to rangeOf. ownerRange picks one
 * of these, or the range the open sheet reports, depending on the cell. announce runs after a
 * banks::Editor change and sends the matching bus messages.
 */
#include "items/ChannelBanks.h"

#include <algorithm>

#include "comm/BusMessages.h"
#include "comm/EvMan.h"
#include "image/Banks.h"
#include "image/Eeprom.h"

namespace qx {

namespace {

RecordRange rangeOf(int number, int first, int count) {
    // The last record is first + count - 1, held at 0 or above: first 10, count 3 gives records
    // 10..12.
    return RecordRange{number, first, std::max(first + count - 1, 0), count};
}

}  // namespace

RecordRange bankRange(const cmcEeprom& image, int bank) {
    return rangeOf(bank, firstSlot(image.bytes(), bank), bankCount(image.bytes(), bank));
}

RecordRange repeaterGroupRange(const cmcEeprom& image, int group) {
    return rangeOf(group, firstRepeater(image.bytes(), group),
                   repeaterGroupCount(image.bytes(), group));
}

RecordRange ownerRange(const cmcEeprom& image, SheetContext& sheets, const CellRef& cell) {
    // kBankFromSheet means the cell names no owner, so the owner comes from the sheet context.
    const bool named = cell.bank != CellRef::kBankFromSheet;
    if (isChannelCell(cell.cellType))
        return named ? bankRange(image, cell.bank) : sheets.currentBank();
    if (cell.cellType == cell::CT_Rpt)
        return named ? repeaterGroupRange(image, cell.bank) : sheets.currentGroup();
    return {};
}

void announce(cmcEvMan* bus, const banks::Change& change) {
    using What = banks::Change::What;
    // A null bus or an empty change sends nothing.
    if (!bus || !change.changed()) return;
    const int owner = change.owner;
    const int at = change.first;
    switch (change.what) {
        case What::ChannelsAdded:
        case What::RepeatersAdded:
            bus->send(busmsg::kSheetsChanged, owner, at);
            break;
        case What::ChannelsRemoved:
        case What::RepeatersRemoved:
            bus->send(busmsg::kSheetsChanged, owner, at);
            bus->send(busmsg::kRedrawAtOrAbove, at);
            break;
        // A swap sends one bank-data message, then a row message for each bank from owner through
        // lastOwner, and skips the message after the switch.
        case What::BanksSwapped:
            bus->send(busmsg::kBankDataChanged, owner);
            for (int bank = owner; bank <= change.lastOwner; ++bank)
                bus->send(busmsg::kBankRowChanged, bank);
            return;
        case What::None:
            return;
    }
    // A bank's channels changed: its node in the tree and its row on the
    // bank table.
    if (change.what == What::ChannelsAdded || change.what == What::ChannelsRemoved)
        bus->send(busmsg::kBankDataChanged, owner, at);
}

}  // namespace qx
