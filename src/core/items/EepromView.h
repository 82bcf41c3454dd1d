#pragma once

#include <cstdint>

namespace qx {

struct ItemCall;

// The maker's EEPROM view: the EEPROM area of the image as rows of 16 bytes,
// an address column and one column a byte, each byte typed in hexadecimal.
inline constexpr int kEepromViewColumns = 16;

// The image address of byte `column` (0-15) of row `record`; -1 outside the
// EEPROM area.
std::int32_t eepromViewAddress(int record, int column);

// Whether an item is a byte column of the view.
bool isEepromViewByte(int item);

namespace items {
// The address cell of a row.
void eepromAddressItem(ItemCall& call);
// A byte cell. The EEPROM area holds the working area packed, and a save packs
// it again: a typed byte is made part of the working area at once (pack, the
// byte, unpack), so that it is what the sheets show and what a save keeps.
void eepromByteItem(ItemCall& call);
}  // namespace items

}  // namespace qx
