#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/Eeprom.h"

namespace qx {

// Model kinds 0-9: five families as hand-held sets, then the same five as
// mobile sets.
enum ModelKind : int {
    kKindLmr = 0,
    kKindLmrLtr = 1,
    kKindLmrP25 = 2,
    kKindPmr = 3,
    kKindZephPmr = 4,
    kKindLmrMob = 5,
    kKindLmrLtrMob = 6,
    kKindLmrP25Mob = 7,
    kKindPmrMob = 8,
    kKindZephPmrMob = 9,
};
inline constexpr int kModelKindCount = 10;

// Family numbers, also the record kind of a channel for field access.
enum ModelFamily : int {
    kFamilyLmr = 1,
    kFamilyLmrLtr = 2,
    kFamilyLmrP25 = 3,
    kFamilyPmr = 4,
    kFamilyZephPmr = 5,
};

// A stored kind outside 0-9 counts as 0.
inline int validKind(int kind) {
    return kind >= 0 && kind < kModelKindCount ? kind : 0;
}
inline int familyOfKind(int kind) {
    kind = validKind(kind);
    return kind < 5 ? kind + 1 : kind - 4;
}
inline bool isHandHeldKind(int kind) {
    return validKind(kind) < 5;
}
// "Lmr", "LmrLtr", "LmrP25", "Pmr", "PmrZ", then the same with "_Mob".
const char* kindShortName(int kind);
// -1 when the name is none of the short names (case-insensitive).
int kindFromShortName(const std::string& name);

// How pack places the blocks whose record count follows the data (channels,
// repeaters): as many as are in use, or for an initial data file at least one,
// so that the first record can be repeated into every slot when the file is
// expanded.
enum class PackMode { File, Radio, Factory };

// Working area -> EEPROM area for the blocks of `kind`, with the PTBL, the
// closing maker text and the end marks. Returns true when the blocks did not
// fit; the image must then not be saved or sent.
bool packImage(cmcEeprom& image, int kind, PackMode mode);

// EEPROM area -> working area, honouring the stored record sizes and counts.
// When the image carries bank-127 channels it is packed again at once for
// `kind`, so both areas agree.
void unpackImage(cmcEeprom& image, int kind);

// The end of the packed blocks (the address behind the closing maker text),
// and the EEPROM bytes left behind it.
std::int32_t packedEnd(const cmcEeprom& image);
std::int32_t freeEepromBytes(const cmcEeprom& image);

// Fills the working area of an initial image: the first stored record of the
// repeated blocks goes into every slot.
void expandTemplate(cmcEeprom& image);

// The model kind the data says it is: the hand-held bit and the first variant
// bit set (ZephPmr, Pmr, LmrP25, LmrLtr in that order; none: Lmr). Unpacks the
// image first.
int detectKind(cmcEeprom& image);

}  // namespace qx
