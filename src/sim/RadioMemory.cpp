#include "sim/RadioMemory.h"

#include "app/FileCommands.h"
#include "common/Paths.h"
#include "image/FileResult.h"
#include "image/MemoryMap.h"

namespace qx::sim {

int loadRadioMemory(const std::string& path, cmcEeprom& memory, int* systemError) {
    return openCloneFile(path, memory, false, nullptr, systemError);
}

std::string factoryFilePath(int kind) {
    return dataFilePath(std::string("Initial_") + kindShortName(validKind(kind)) + ".dat");
}

int loadFactoryMemory(int kind, cmcEeprom& memory) {
    kind = validKind(kind);
    if (int code = openCloneFile(factoryFilePath(kind), memory, false)) return code;
    expandTemplate(memory);
    return packImage(memory, kind, PackMode::File) ? kFileErrOverflow : kFileOk;
}

}  // namespace qx::sim
