#include "items/ItemScope.h"

#include "algorithm"
#include "comm/BusMessages.h"
#include "comm/EvMan.h"
#include "formats/Identifiers.h"
#include "formats/TextFormat.h"
#include "formats/TextNumbers.h"
#include "image/BankEditor.h"
#include "image/Banks.h"
#include "image/Eeprom.h"
#include "image/FixedPlaces.h"
#include "items/AppOperations.h"
#include "items/ChannelBanks.h"
#include "items/ChannelCells.h"

namespace qx::items {

using setting::Form;

namespace {
constexpr int kBankCountMax = 0xFFFF;
}  // namespace

void bankItem(ItemCall& call) {
    ItemScope& s = call.scope;
    ItemAnswer& out = call.out;
    const CellRef& cell = call.cell;
    const ItemEvent& event = call.event;
    const ChannelRow& row = rowOf(cell.item);
    const int bank = cell.record;
    const bool isBank = bank >= 0 && bank <= banks::kLastBank;
    const RecordKind channels = channelRecordKind(call.family);
    std::uint8_t* bytes = s.image.bytes();
    switch (row.rule) {
        case ChannelRule::BankSize: {
            if (bank == kTotalsRow) {
                textnum::assignFormat(out.text, "%d", banks::channelsInAllBanks(s.image));
                return;
            }
            if (!isBank) return showOnly(out, "");
            const int count = bankCount(bytes, bank);
            std::int64_t wanted = count;
            bool changed = false;
            if (out.key == kKeySpace || out.key == kKeyBackspace) {
                const banks::CountRange range = banks::countRange(s.image, channels, bank);
                wanted = out.key == kKeySpace ? std::min(count + 1, range.high)
                                              : std::max(count - 1, range.low);
                const int key = out.key;
                out.key = 0;
                std::int64_t shown = wanted;
                formatDecimalId(out, shown, {0, 0, kChannelSlots, true, false});
                out.key = key;
                changed = wanted != count;
            } else {
                // Typed counts beyond the bounds are taken as typed, so that
                // the refusal can say why.
                changed = formatDecimalId(out, wanted, {0, 0, kBankCountMax, true, false}) &&
                          wanted != count;
            }
            if (changed) {
                using Limit = banks::Editor::Limit;
                const banks::Editor::Resize resized =
                    banks::Editor(s.image, s.app.initialImage(), call.kind)
                        .resizeBank(bank, wanted);
                if (resized.limit == Limit::Room) s.app.errorMessage(kOverflow);
                if (resized.limit == Limit::NoChannels) s.app.errorMessage(kNoChannels);
                if (resized.limit == Limit::NotBlank) s.app.errorMessage(kNotBlank);
                if (resized.change.changed()) out.refresh |= kRefreshColumn | kRefreshAll;
                announce(s.bus, resized.change);
                std::int64_t shown = resized.count;
                out.mode = CellMode::Display;
                out.key = 0;
                formatDecimalId(out, shown, {0, 0, kChannelSlots, true, false});
            }
            return;
        }
        case ChannelRule::BankText: {
            if (!isBank || !s.fa.hasRecord()) return showOnly(out, "");
            if (formatText(out, s.fa, FieldId::K15_Text, kNameBytes)) {
                s.fa.storeAndReload();
                out.refresh |= kRefreshCell;
                if (s.bus)
                    s.bus->sendText(busmsg::kBankNameChanged, bank, 0,
                                    textnum::trim(s.fa.text(FieldId::K15_Text)));
            }
            return;
        }
        case ChannelRule::BankSmarTrunk:
        case ChannelRule::BankGroup: {
            if (!isBank) return showOnly(out, kNoValue);
            const bool group = row.rule == ChannelRule::BankGroup;
            std::int64_t v = group ? bankFlagB(bytes, bank) : bankFlagA(bytes, bank);
            const std::int64_t before = v;
            if (call.editValue(row.form, cell.item, v, 0, 1) && v != before) {
                if (group)
                    setBankFlagB(bytes, bank, v != 0);
                else
                    setBankFlagA(bytes, bank, v != 0);
                out.refresh |= kRefreshAll;
                if (s.bus) s.bus->send(busmsg::kBankDataChanged, bank, 0);
            }
            return;
        }
        case ChannelRule::BankRepeaters:
            if (!isBank || !bankFlagB(bytes, bank)) {
                out.color = ItemColor::Grey;
                return showOnly(out, kNotGroupBank);
            }
            if (bankCount(bytes, bank) > 0)
                textnum::assignFormat(out.text, "%2d", repeaterGroupCount(bytes, bank));
            if (event.grid && event.code == ev::kEnter && event.kind == CallKind::Plain)
                s.app.openRepeaterGroup(bank);
            return;
        case ChannelRule::BankAreaBit: {
            if (!isBank || !bankFlagB(bytes, bank)) {
                out.color = ItemColor::Grey;
                return showOnly(out, kNotGroupBank);
            }
            std::int64_t v = groupAreaBit(bytes, bank) ? 1 : 0;
            const std::int64_t before = v;
            if (call.editValue(row.form, cell.item, v, 0, 1) && v != before) {
                setGroupAreaBit(bytes, bank, v != 0);
                out.refresh |= kRefreshCell;
            }
            return;
        }
        case ChannelRule::BankUsed: {
            int n = 0;
            if (isBank) {
                n = usedInBank(bytes, bank, channels);
            } else {
                int used = 0;
                for (int b = 0; b < kBanks; ++b)
                    used += usedInBank(bytes, b, channels);
                n = used;
                if (bank > kTotalsRow)
                    n = std::max(banks::roomInBank(s.image, bank - kTotalsRow - 1), 0) +
                        banks::channelsInAllBanks(s.image) - used;
            }
            textnum::assignFormat(out.text, "%d", n);
            return;
        }
        case ChannelRule::UsedTotal:
            textnum::assignFormat(out.text, "%d", banks::usedChannels(s.image, channels));
            return;
        case ChannelRule::UsedLeft:
            textnum::assignFormat(out.text, "%d",
                                  kChannelSlots - banks::usedChannels(s.image, channels));
            return;
        case ChannelRule::UsedQty:
            // The image keeps no free bank-selection mode: the count stays out.
            return showOnly(out, kNotGroupBank);
        case ChannelRule::SelBankFree: {
            // Shown as the image's mode (fixed); a pick is announced, not stored.
            std::int64_t v = 0;
            if (call.editValue(row.form, cell.item, v, 0, 1) && v != 0) {
                out.refresh |= kRefreshAll;
                if (s.bus) {
                    s.bus->send(busmsg::kTreeRebuild, static_cast<int>(v), 0);
                    s.bus->send(busmsg::kRedrawAll);
                }
            }
            return;
        }
        case ChannelRule::FixedNon:
            return showOnly(out, "Non");
        case ChannelRule::QuarterPillar:
            // Drawn by the sheet as a bar; the cell has no text.
            return showOnly(out, "");
        default:
            return showOnly(out, kNoValue);
    }
}

}  // namespace qx::items
