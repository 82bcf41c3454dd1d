#pragma once

#include <cstdint>

namespace qx {

// The numbered messages of the notification bus, in one table: every sender
// and listener names them from here, so two parts of the program cannot
// disagree on what a number means.
namespace busmsg {
inline constexpr std::uint8_t kClosing = 1;      // a window closes; popups it owns close
inline constexpr std::uint8_t kPortChanged = 2;  // the selected port or a window state changed
inline constexpr std::uint8_t kAboutBox = 3;
inline constexpr std::uint8_t kStatus = 4;  // text: the status line's text
// The maker's debug windows and compare.
inline constexpr std::uint8_t kFreeDebugWindow = 5;
inline constexpr std::uint8_t kEepromWindow = 6;
inline constexpr std::uint8_t kDebugCompare = 7;
inline constexpr std::uint8_t kTakeReference = 8;  // the compare's reference := the main image
inline constexpr std::uint8_t kMenuStates = 9;
inline constexpr std::uint8_t kClearSubmenu = 10;    // first: the menu entry's item
inline constexpr std::uint8_t kRebuildSubmenu = 11;  // first: the entry's item; text: the section
// Query, text: a popup section. The sheet whose Edit menu came from it
// replies with its current cell.
inline constexpr std::uint8_t kQueryCurrentCell = 12;
inline constexpr std::uint8_t kRedrawAll = 13;
inline constexpr std::uint8_t kRedrawCellType = 14;
inline constexpr std::uint8_t kRedrawItem = 15;
inline constexpr std::uint8_t kRedrawRecord = 16;
inline constexpr std::uint8_t kRedrawAtOrBelow = 17;
inline constexpr std::uint8_t kRedrawAtOrAbove = 18;
inline constexpr std::uint8_t kCellChanged = 19;
inline constexpr std::uint8_t kToolStates = 20;
inline constexpr std::uint8_t kFinishEdits = 21;  // editors commit, popups hand back and close
inline constexpr std::uint8_t kTreeRefreshed = 23;
// The tree is built again: after a load, a clone read, a model change or a
// change of the bank selection mode.
inline constexpr std::uint8_t kTreeRebuild = 25;
// Queries: the open channel sheet answers the bank query, the repeater set
// window the group query, each with its four numbers as data.
inline constexpr std::uint8_t kQueryCurrentBank = 30;
inline constexpr std::uint8_t kSheetsChanged = 31;  // tree and sheet titles
inline constexpr std::uint8_t kQueryCurrentGroup = 32;
inline constexpr std::uint8_t kRecordAdded = 33;      // first: bank or group; second: the slot
inline constexpr std::uint8_t kRecordRemoved = 34;    // first: bank or group; second: the slot
inline constexpr std::uint8_t kBankDataChanged = 35;  // a bank's icons and channels
inline constexpr std::uint8_t kBankNameChanged = 36;
inline constexpr std::uint8_t kBankRowChanged = 37;
}  // namespace busmsg

}  // namespace qx
