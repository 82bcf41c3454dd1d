#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "image/Banks.h"
#include "items/ChannelItems.h"
#include "items/ItemScope.h"
#include "items/ItemTable.h"
#include "overlay/GTex.h"

// What the channel, bank and repeater families share: the texts their cells
// show when they show no value, and how a key reaches the new row.
namespace qx::items {

inline constexpr std::string_view kNotGroupBank = "---";
inline constexpr const char* kNewChannelTitle = "GI_NewChTitle";
inline constexpr const char* kAreaTexts = "GI_AreaSetBit_Bar";
inline constexpr const char* kOverflow = "GI_AppMess_ChErr_Overflow";
inline constexpr const char* kNoChannels = "GI_AppMess_ChErr_NoCh";
inline constexpr const char* kNotBlank = "GI_AppMess_ChErr_NotBlank";
// The bank operation sheet's rows past the last bank: the totals.
inline constexpr int kTotalsRow = banks::kLastBank + 1;
inline constexpr int kNameBytes = 12;

inline void showOnly(ItemAnswer& out, std::string_view shown) {
    out.text.assign(shown);
    out.caretStart = 0;
    out.caretLength = static_cast<int>(out.text.size());
}

inline bool nothingStored(ItemAnswer& out, std::string_view shown) {
    showOnly(out, shown);
    return false;
}

// A value committed to a blank record's other cells before its first one.
inline bool firstValueFirst(ItemAnswer& out) {
    nothingStored(out, "");
    out.refusal = Refusal::FirstValue;
    return false;
}

// The caption of the new-channel row.
inline void showNewRow(ItemAnswer& out, cmcGTex& texts) {
    std::string title;
    texts.tryText(kNewChannelTitle, 0, title);
    showOnly(out, title);
}

inline const ChannelRow& rowOf(int item) {
    return channelRows()[entryOf(item).row];
}

// The keys that start a value on the new-channel row.
inline bool addKey(const ItemEvent& e) {
    if (e.kind != CallKind::Plain || e.command != 0) return false;
    const int c = e.code;
    return c == ev::kSpace || c == ev::kBackspace || c == ev::kEnter || c == '.' ||
           (c >= '0' && c <= '9');
}

// The new row of a bank or repeater group: a value adds the record, which
// stays only when the value is taken.
void newRecord(ItemCall& call);
// One value of a repeater in its group; true when it stored a change.
bool repeaterValue(ItemCall& call, const CellRef& cell);

}  // namespace qx::items
