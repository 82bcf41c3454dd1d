#pragma once

#include <string>

#include "image/Eeprom.h"
#include "image/Kinds.h"

namespace qx::sim {

// The memory of a radio from a clone data file, checked as File Open checks
// it (newer data are welcome: a radio may hold them). Returns the file result
// code; `memory` holds nothing of use unless it is 0. `systemError` receives
// the system's reason (an errno value) when the file could not be read.
int loadRadioMemory(const std::string& path, cmcEeprom& memory, int* systemError = nullptr);

// The memory of a new radio of a model variant: its initial data file,
// expanded and packed as the program packs an image for a file.
int loadFactoryMemory(ModelKind kind, cmcEeprom& memory);

// Where the initial data file of a variant is looked for.
std::string factoryFilePath(ModelKind kind);

}  // namespace qx::sim
