#pragma once

#include <string>

#include "image/Eeprom.h"
#include "image/Kinds.h"
#include "support/KindNames.h"

namespace qx::test {

// A full-size image that passes the strict model check: identity, maker text
// twice, data revision 5, a patterned EEPROM area.
cmcEeprom validImage();

// A clone data file opened with every check and expanded, as the program
// holds it; the shipped factory image of a model kind in particular.
cmcEeprom openedImage(const std::string& path);
cmcEeprom factoryImage(ModelKind kind);

// The clone data file text of the EEPROM area of `image`, as the writer makes it.
std::string cloneFileText(const cmcEeprom& image, const std::string& mapRevisionLine = "#MapRev=5");

}  // namespace qx::test
