/*
 * Lists the bytes where an image differs from its reference; a size mismatch returns a fixed
 * notice before any byte is read.
 */
#include "app/DebugCompare.h"

#include <cstdio>

#include "image/Eeprom.h"

namespace qx {

std::string debugCompareText(const cmcEeprom& reference, const cmcEeprom& image) {
    if (reference.size() != image.size()) return "Not match size !";
    std::string out;
    const std::uint8_t* a = reference.bytes();
    const std::uint8_t* b = image.bytes();
    char line[32];
    for (std::int32_t i = 0; i < image.size(); ++i) {
        if (a[i] == b[i]) continue;
        // A byte at 0x1A0 that went from 0x05 to 0xFF gives "01A0 : 05 -> FF".
        std::snprintf(line, sizeof line, "%04X : %02X -> %02X\n", static_cast<unsigned>(i),
                      static_cast<unsigned>(a[i]), static_cast<unsigned>(b[i]));
        out += line;
    }
    return out;
}

}  // namespace qx
