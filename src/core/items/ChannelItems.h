#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "image/FieldLayout.h"
#include "items/RadioSettings.h"
#include "overlay/ItemIds.h"

// The items of the memory channel sheets, the bank operation sheet and the
// repeater sheet. Most of them edit one field of the channel record through
// one value format, so they are rows of a table; the rest follow a rule of
// their own.
namespace qx::items {

enum class ChannelRule : std::uint8_t {
    Field,      // one field of the channel record through the row's form
    Number,     // "%d-%3d": bank and position, "New" on the new-channel row
    Attribute,  // priority A, B and skip/home marks as one list value
    Frequency,  // receive or transmit frequency (the row's field tells which)
    Tone,       // receive or transmit tone, transmit following receive
    Text,       // the channel name
    Power,      // transmit power, bits 0 taken as the highest
    ScanLists,  // membership of the 11 scan lists
    Members,    // a set of codes 1..n (the form's digits), shown and typed as a member set
    GroupRxId,  // never 0
    GroupTxId,
    HomeRepeater,
    ReceiveNac,
    UnitDec,
    // bank operation sheet
    BankSize,
    BankText,
    BankSmarTrunk,
    BankGroup,
    BankRepeaters,
    BankUsed,
    BankAreaBit,
    UsedTotal,
    UsedLeft,
    UsedQty,
    SelBankFree,
    FixedNon,
    QuarterPillar,
    // repeater sheet
    RepeaterNumber,
    RepeaterFrequency,
    RepeaterField,
    RepeaterText,
    RepeaterAreaBit,
    RepeaterMark,
    RepeaterPower,
};

// When a channel cell is drawn grey, or shows "----" instead of its value.
enum class ChannelShade : std::uint8_t {
    None,
    DigitalMode3,  // grey in digital mode 3
    DigitalMode2Or3,
    Analogue,   // grey in digital mode 0 (the digital cells)
    TxInhibit,  // grey while transmit is inhibited
    FiveTone,   // "----" on MSK sets while MSK signalling is on
    Msk,        // "----" on MSK sets while MSK signalling is off
    Scrambler,  // "----" while scrambling is off, or the scrambler type is 1
};

struct ChannelRow {
    item::Id item;
    ChannelRule rule;
    FieldId field;
    setting::FormSpec form;
    ChannelShade shade = ChannelShade::None;
    // The transmit field that follows this receive field: it takes each new
    // value while it held the same as the receive field.
    std::optional<FieldId> follower = std::nullopt;
};
std::span<const ChannelRow> channelRows();

// The cell type an item of these sheets is shown with: a repeater cell, a
// bank operation cell or a channel cell.
int cellTypeOf(const ChannelRow& row);

// The mark (warning or error) a choice of a channel item gets while the
// channel uses MSK signalling: in the cell and in its choice window alike.
std::uint8_t mskChoiceMark(int item, std::int64_t value);

// Conventional cells of a channel, which a group bank does without, and the
// LTR group cells, which other banks do without.
bool conventionalCell(int item);
bool groupCell(int item);

}  // namespace qx::items
