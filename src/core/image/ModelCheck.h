#pragma once

#include "image/Eeprom.h"

namespace qx {

// Whether an image from outside (a file, the radio) holds this radio family's
// data. File Open uses the plain check; clone read the strict one, which also
// wants the maker text at its two places and the model code.
bool modelCheck(const cmcEeprom& image, bool strict);

}  // namespace qx
