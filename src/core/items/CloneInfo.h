#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "image/Kinds.h"

namespace qx {

class cmcGTex;

// The texts of the clone information window, read from the identity block
// the controller kept from the radio's last identity. Before any identity
// read (an empty block) every cell is empty.
void cloneInfoText(int item, std::span<const std::uint8_t> block, ModelKind modelKind,
                   cmcGTex& texts, std::string& out);

// The serial number as the radio stores it ("%04X%02X%06X"); empty before
// an identity read.
std::string cloneInfoSerialText(std::span<const std::uint8_t> block);

// The serial number as the clone information window shows it: the stored
// hexadecimal parts in decimal, 4, 2 and 5 digits ("12340100482"); a serial
// not in the usual form as stored.
std::string cloneInfoSerialShown(std::span<const std::uint8_t> block);

// The other way: the stored form of a shown serial number of 11 digits;
// nothing for any other text.
std::optional<std::string> cloneInfoSerialStored(std::string_view shown);

// The shown serial number `k` after `first`: its last five digits count on,
// so that the stored form stays what a radio holds. A `first` not of 11
// characters comes back as it is; one counted past 99999, empty.
std::string cloneInfoSerialAfter(const std::string& first, int k);

}  // namespace qx
