#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/Eeprom.h"
#include "image/Kinds.h"

namespace qx {

// How pack places the blocks whose record count follows the data (channels,
// repeaters): as many as are in use, or for an initial data file at least one,
// so that the first record can be repeated into every slot when the file is
// expanded.
enum class PackMode { File, Radio, Factory };

// Working area -> EEPROM area for the blocks of `kind`, with the PTBL, the
// closing maker text and the end marks. Returns true when the blocks did not
// fit; the image must then not be saved or sent.
bool packImage(cmcEeprom& image, ModelKind kind, PackMode mode);

// EEPROM area -> working area, honouring the stored record sizes and counts.
// When the image carries bank-127 channels it is packed again at once for
// `kind`, so both areas agree.
void unpackImage(cmcEeprom& image, ModelKind kind);

// One byte of the EEPROM area, where the working area packs for `kind` now;
// the working area follows it. A working area too full to pack cannot take
// it: false, and nothing changes.
bool setPackedByte(cmcEeprom& image, ModelKind kind, std::int32_t address, std::uint8_t value);

// The end of the packed blocks (the address behind the closing maker text),
// and the EEPROM bytes left behind it.
std::int32_t packedEnd(const cmcEeprom& image);
std::int32_t freeEepromBytes(const cmcEeprom& image);

// The last address of the memory a radio holding the packed `image` uses:
// the packed blocks, to the end of their 16-byte line. A read receives no
// more; above it the radio's memory is unused, whatever it holds.
std::int32_t usedEnd(const cmcEeprom& image);
// The last address a write of the packed `image` sends: its used memory,
// filled out to the radio's 128-byte write block. Past the used end that is
// padding; the rest of the EEPROM area is never sent.
std::int32_t sentEnd(const cmcEeprom& image);

// Fills the working area of an initial image: the first stored record of the
// repeated blocks goes into every slot.
void expandTemplate(cmcEeprom& image);

// The bit of the variant byte at 0x16E82 that marks a family; 0 for Lmr, which
// has none.
std::uint8_t variantBitOf(ModelFamily family);

// The model kind the data says it is: the hand-held bit and the first variant
// bit set (ZephPmr, Pmr, LmrP25, LmrLtr in that order; none: Lmr). Unpacks the
// image first.
ModelKind detectKind(cmcEeprom& image);

}  // namespace qx
