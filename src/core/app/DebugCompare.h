#pragma once

#include <string>

namespace qx {

class cmcEeprom;

// The maker's compare of the image with its reference copy: "Not match size !"
// when the two differ in size, else one line "%04X : %02X -> %02X" (address,
// the reference's byte, the image's byte) for every byte that differs, in
// address order, each ended by a newline; empty when none differs.
std::string debugCompareText(const cmcEeprom& reference, const cmcEeprom& image);

}  // namespace qx
