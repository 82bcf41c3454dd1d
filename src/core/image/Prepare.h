#pragma once

#include "image/Eeprom.h"
#include "image/Kinds.h"

namespace qx {

enum class PrepareMode {
    UnpackFirst,  // data just came in (File Open, clone read)
    PackAfter,    // data are about to leave (File Save, clone write)
};

// Puts the maker's values back from the model's initial image and recomputes
// what is derived from other settings, so nothing inconsistent leaves the
// program. Returns true when packing (mode PackAfter) overflowed.
bool prepareImage(cmcEeprom& image, const cmcEeprom& initial, ModelKind kind, PrepareMode mode);

// Whether the data carry the marker of a newer radio version that this
// program must not edit. Works on a copy; `image` is not changed.
bool hasNewerDataMarker(const cmcEeprom& image);

}  // namespace qx
