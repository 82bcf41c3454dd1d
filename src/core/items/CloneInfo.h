#pragma once

#include <cstdint>
#include <span>
#include <string>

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

}  // namespace qx
