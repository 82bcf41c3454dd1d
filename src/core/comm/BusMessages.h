#pragma once

#include <cstdint>

namespace qx {

// The numbered messages of the notification bus, in one table: every sender
// and listener names them from here, so two parts of the program cannot
// disagree on what a number means. Each has a sender and a listener in the
// program; a number nobody sends or nobody hears is not kept here.
namespace busmsg {
inline constexpr std::uint8_t kClosing = 1;  // first: the sheet that closes; what it filled goes
inline constexpr std::uint8_t kPortChanged = 2;  // first: 1 a port was chosen, 0 its speed
inline constexpr std::uint8_t kAboutBox = 3;
// text: the status line's text; first and second: its text and background
// colours (StatusColours).
inline constexpr std::uint8_t kStatus = 4;
// The maker's debug windows and compare.
inline constexpr std::uint8_t kFreeDebugWindow = 5;
inline constexpr std::uint8_t kEepromWindow = 6;
inline constexpr std::uint8_t kDebugCompare = 7;
inline constexpr std::uint8_t kTakeReference = 8;  // the compare's reference := the main image
inline constexpr std::uint8_t kMenuStates = 9;
inline constexpr std::uint8_t kClearSubmenu = 10;  // first: the menu entry's item
// First: the menu entry's item; second: the sheet that fills it; text: the
// popup section its entries come from.
inline constexpr std::uint8_t kRebuildSubmenu = 11;
// Query, text: a popup section. The sheet whose Edit menu came from it
// replies with its current cell.
inline constexpr std::uint8_t kQueryCurrentCell = 12;
inline constexpr std::uint8_t kRedrawAll = 13;
inline constexpr std::uint8_t kRedrawItem = 15;  // first: the item whose cells redraw
inline constexpr std::uint8_t kRedrawRecord = 16;
inline constexpr std::uint8_t kRedrawAtOrAbove = 18;
inline constexpr std::uint8_t kToolStates = 20;
inline constexpr std::uint8_t kFinishEdits = 21;  // editors commit, popups hand back and close
// The tree is built again: after a load, a clone read, a model change or a
// change of the bank selection mode.
inline constexpr std::uint8_t kTreeRebuild = 25;
// Queries: the open channel sheet answers the bank query, the repeater set
// window the group query, each with its four numbers as data.
inline constexpr std::uint8_t kQueryCurrentBank = 30;
inline constexpr std::uint8_t kSheetsChanged = 31;  // tree and sheet titles
inline constexpr std::uint8_t kQueryCurrentGroup = 32;
inline constexpr std::uint8_t kBankDataChanged = 35;  // a bank's icons and channels
inline constexpr std::uint8_t kBankNameChanged = 36;
inline constexpr std::uint8_t kBankRowChanged = 37;
}  // namespace busmsg

}  // namespace qx
