#pragma once

#include <cstdint>

#include "sheets/ItemEvent.h"
#include "sheets/SheetContext.h"

namespace qx {

class cmcEeprom;

// Bookkeeping of the channels of the banks and of the repeaters of the
// repeater groups in a full memory image: capacity, blank channels, and the
// moving of records when one is added or removed.
namespace banks {

inline constexpr int kMaxRepeatersInGroup = 20;
inline constexpr int kLastBank = 127;

// What asks for room: the packed data of a channel of banks 0-126 is smaller
// than of bank 127, a repeater's smaller still.
enum class Room : std::uint8_t { Channel, Repeater, Other };

// The EEPROM bytes left behind the bank-127 channel blocks (area A) and
// behind the closing maker text (area B), as the packer last recorded them.
int freeA(const cmcEeprom& image);
int freeB(const cmcEeprom& image);

// Whether n more records of the kind fit into the packed data.
bool fits(const cmcEeprom& image, Room room, int bank, int n);

// Whether one more channel fits into `bank`, or one more repeater into
// repeater group `group`: a free slot, room in the group, and room in the
// packed data.
bool roomForChannel(const cmcEeprom& image, int bank);
bool roomForRepeater(const cmcEeprom& image, int group);
// Channels in all banks together.
int channelsInAllBanks(const cmcEeprom& image);
// The most channels that can still be added to `bank` (-1 when none).
int roomInBank(const cmcEeprom& image, int bank);

// Used channel records among all 512 slots, loaded with `kind` (1-5).
int usedChannels(const cmcEeprom& image, int kind);

// A channel that is not in use and carries no priority or skip mark.
bool blankChannel(const cmcEeprom& image, int kind, int slot);
// Blank channels at the end of the bank, counted from its last channel.
int trailingBlanks(const cmcEeprom& image, int kind, int bank);

// The channels of the banks from `position` on move one slot up and slot
// `position` becomes the blank record of the same slot of `initial` (a
// cleared record when there is none); the marks move with their channels.
// Slots behind every bank's channels are left as they are. The bank counts
// are left to the caller, who changes them after the call.
void insertChannel(cmcEeprom& image, const cmcEeprom* initial, int kind, int position);
// The same for n channels at once: every channel behind moves only once.
void insertChannels(cmcEeprom& image, const cmcEeprom* initial, int kind, int position, int n);
// Slots position to 510 take the record above them, slot 511 becomes blank.
void deleteChannel(cmcEeprom& image, const cmcEeprom* initial, int kind, int position);
void deleteChannels(cmcEeprom& image, const cmcEeprom* initial, int kind, int position, int n);

// The bank grows by one blank channel at its end (at slot 0 when it and
// every bank before it are empty), or loses the last channel.
void growBank(cmcEeprom& image, const cmcEeprom* initial, int kind, int bank, int n = 1);
void shrinkBank(cmcEeprom& image, const cmcEeprom* initial, int kind, int bank, int n = 1);

// The repeater records (10 bytes each) move the same way; the group data
// stays with the groups.
void insertRepeater(cmcEeprom& image, const cmcEeprom* initial, int position);
// Repeaters position + 1 to 2559 move down one place; the last slot becomes blank.
void deleteRepeater(cmcEeprom& image, const cmcEeprom* initial, int position);

}  // namespace banks

// The channels of a bank, or the repeaters of a repeater group, as the open
// channel sheet or repeater window tells the item handler.
RecordRange bankRange(const cmcEeprom& image, int bank);
RecordRange repeaterGroupRange(const cmcEeprom& image, int group);
// The bank of a channel cell's record, or the repeater group of a repeater
// cell's: the one the cell names, else the one the open sheet shows (a sheet
// being printed is not the one on screen). Empty for any other cell.
RecordRange ownerRange(const cmcEeprom& image, SheetContext& sheets, const CellRef& cell);
}  // namespace qx
