#include "items/ItemScope.h"

#include <algorithm>

#include "comm/BusMessages.h"
#include "comm/EvMan.h"
#include "formats/Identifiers.h"
#include "formats/TextFormat.h"
#include "formats/TextNumbers.h"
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

// The bank of a bank operation row (its record); the rows past the last
// bank are the totals.
bool isBank(int bank) {
    return bank >= 0 && bank <= banks::kLastBank;
}

// The bank's count becomes the one typed or stepped to, within what fits
// and what is blank; the message says why it is not the one asked for.
void resizeBank(ItemCall& call, int bank, std::int64_t wanted) {
    ItemScope& s = call.scope;
    ItemAnswer& out = call.out;
    using Limit = banks::Editor::Limit;
    const banks::Editor::Resize resized =
        banks::Editor(s.image, s.app.initialImage(), call.kind).resizeBank(bank, wanted);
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

void bankSize(ItemCall& call, const ChannelRow&, int bank) {
    ItemScope& s = call.scope;
    ItemAnswer& out = call.out;
    if (bank == kTotalsRow)
        return textnum::assignFormat(out.text, "%d", banks::channelsInAllBanks(s.image));
    if (!isBank(bank)) return showOnly(out, "");
    const int count = bankCount(s.image.bytes(), bank);
    std::int64_t wanted = count;
    bool changed = false;
    if (out.key == kKeySpace || out.key == kKeyBackspace) {
        const banks::CountRange range =
            banks::countRange(s.image, channelRecordKind(call.family), bank);
        wanted =
            out.key == kKeySpace ? std::min(count + 1, range.high) : std::max(count - 1, range.low);
        const int key = out.key;
        out.key = 0;
        std::int64_t shown = wanted;
        formatDecimalId(out, shown, {0, 0, kChannelSlots, true, false});
        out.key = key;
        changed = wanted != count;
    } else {
        // Typed counts beyond the bounds are taken as typed, so that the
        // refusal can say why.
        changed =
            formatDecimalId(out, wanted, {0, 0, kBankCountMax, true, false}) && wanted != count;
    }
    if (changed) resizeBank(call, bank, wanted);
}

void bankText(ItemCall& call, const ChannelRow&, int bank) {
    ItemScope& s = call.scope;
    ItemAnswer& out = call.out;
    if (!isBank(bank) || !s.fa.hasRecord()) return showOnly(out, "");
    if (!formatText(out, s.fa, FieldId::K15_Text, kNameBytes)) return;
    s.fa.storeAndReload();
    out.refresh |= kRefreshCell;
    if (s.bus)
        s.bus->sendText(busmsg::kBankNameChanged, bank, 0,
                        textnum::trim(s.fa.text(FieldId::K15_Text)));
}

// The SmarTrunk flag (A) and the LTR group flag (B) of the bank.
void bankFlag(ItemCall& call, const ChannelRow& row, int bank) {
    ItemScope& s = call.scope;
    if (!isBank(bank)) return showOnly(call.out, kNoValue);
    std::uint8_t* bytes = s.image.bytes();
    const bool group = row.rule == ChannelRule::BankGroup;
    std::int64_t v = group ? bankFlagB(bytes, bank) : bankFlagA(bytes, bank);
    const std::int64_t before = v;
    if (!call.editValue(row.form, row.item, v, 0, 1) || v == before) return;
    if (group)
        setBankFlagB(bytes, bank, v != 0);
    else
        setBankFlagA(bytes, bank, v != 0);
    call.out.refresh |= kRefreshAll;
    if (s.bus) s.bus->send(busmsg::kBankDataChanged, bank, 0);
}

// A group bank's cells that other banks do without; false when the bank has none.
bool groupBankCell(ItemCall& call, int bank) {
    if (isBank(bank) && bankFlagB(call.scope.image.bytes(), bank)) return true;
    call.out.color = ItemColor::Grey;
    showOnly(call.out, kNotGroupBank);
    return false;
}

void bankRepeaters(ItemCall& call, const ChannelRow&, int bank) {
    ItemScope& s = call.scope;
    if (!groupBankCell(call, bank)) return;
    const std::uint8_t* bytes = s.image.bytes();
    if (bankCount(bytes, bank) > 0)
        textnum::assignFormat(call.out.text, "%2d", repeaterGroupCount(bytes, bank));
    const ItemEvent& event = call.event;
    if (event.grid && event.code == ev::kEnter && event.kind == CallKind::Plain)
        s.app.openRepeaterGroup(bank);
}

void bankAreaBit(ItemCall& call, const ChannelRow& row, int bank) {
    if (!groupBankCell(call, bank)) return;
    std::uint8_t* bytes = call.scope.image.bytes();
    std::int64_t v = groupAreaBit(bytes, bank) ? 1 : 0;
    const std::int64_t before = v;
    if (!call.editValue(row.form, row.item, v, 0, 1) || v == before) return;
    setGroupAreaBit(bytes, bank, v != 0);
    call.out.refresh |= kRefreshCell;
}

// Used channels of the bank, or of all banks on the totals row; the rows
// below it count the channels bank (row - kTotalsRow - 1) could still add to
// the unused ones.
void bankUsed(ItemCall& call, const ChannelRow&, int bank) {
    ItemScope& s = call.scope;
    std::uint8_t* bytes = s.image.bytes();
    const RecordKind channels = channelRecordKind(call.family);
    int n = 0;
    if (isBank(bank)) {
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
    textnum::assignFormat(call.out.text, "%d", n);
}

void usedTotal(ItemCall& call, const ChannelRow&, int) {
    const int used = banks::usedChannels(call.scope.image, channelRecordKind(call.family));
    textnum::assignFormat(call.out.text, "%d", used);
}

void usedLeft(ItemCall& call, const ChannelRow&, int) {
    const int used = banks::usedChannels(call.scope.image, channelRecordKind(call.family));
    textnum::assignFormat(call.out.text, "%d", kChannelSlots - used);
}

// The image keeps no free bank-selection mode: the count stays out.
void usedQty(ItemCall& call, const ChannelRow&, int) {
    showOnly(call.out, kNotGroupBank);
}

// Shown as the image's mode (fixed); a pick is announced, not stored.
void selBankFree(ItemCall& call, const ChannelRow& row, int) {
    ItemScope& s = call.scope;
    std::int64_t v = 0;
    if (!call.editValue(row.form, row.item, v, 0, 1) || v == 0) return;
    call.out.refresh |= kRefreshAll;
    if (s.bus) {
        s.bus->send(busmsg::kTreeRebuild, static_cast<int>(v), 0);
        s.bus->send(busmsg::kRedrawAll);
    }
}

void fixedNon(ItemCall& call, const ChannelRow&, int) {
    showOnly(call.out, "Non");
}

// Drawn by the sheet as a bar; the cell has no text.
void quarterPillar(ItemCall& call, const ChannelRow&, int) {
    showOnly(call.out, "");
}

// The rules of the bank operation sheet, each beside its function, in the
// order of the rules from BankSize on; the record is the bank.
using BankRule = void (*)(ItemCall&, const ChannelRow&, int bank);
constexpr ChannelRule kFirstBankRule = ChannelRule::BankSize;
constexpr RuleRow<ChannelRule, BankRule> kBankRules[] = {
    {ChannelRule::BankSize, bankSize},           {ChannelRule::BankText, bankText},
    {ChannelRule::BankSmarTrunk, bankFlag},      {ChannelRule::BankGroup, bankFlag},
    {ChannelRule::BankRepeaters, bankRepeaters}, {ChannelRule::BankUsed, bankUsed},
    {ChannelRule::BankAreaBit, bankAreaBit},     {ChannelRule::UsedTotal, usedTotal},
    {ChannelRule::UsedLeft, usedLeft},           {ChannelRule::UsedQty, usedQty},
    {ChannelRule::SelBankFree, selBankFree},     {ChannelRule::FixedNon, fixedNon},
    {ChannelRule::QuarterPillar, quarterPillar},
};
static_assert(inRuleOrder(kBankRules, kFirstBankRule));
static_assert(std::size(kBankRules) == static_cast<std::size_t>(ChannelRule::RepeaterNumber) -
                                           static_cast<std::size_t>(kFirstBankRule));

}  // namespace

void bankItem(ItemCall& call) {
    const ChannelRow& row = rowOf(call.cell.item);
    const auto at = static_cast<std::size_t>(row.rule) - static_cast<std::size_t>(kFirstBankRule);
    if (at >= std::size(kBankRules)) return showOnly(call.out, kNoValue);
    kBankRules[at].answer(call, row, call.cell.record);
}

}  // namespace qx::items
