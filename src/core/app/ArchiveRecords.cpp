#include "app/ArchiveRecords.h"

#include <algorithm>

#include "app/ChannelCsv.h"
#include "app/FileCommands.h"
#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"

namespace qx {

Version versionOfMemory(VersionKind kind, const std::string& serial, const cmcEeprom& memory) {
    Version v;
    v.kind = kind;
    v.serial = serial;
    const std::int32_t size = std::min(memory.size(), place::kEepromSize);
    v.image.assign(memory.bytes(), memory.bytes() + size);
    // The names are read where the sheets read them: in the memory unpacked
    // as an opened file is.
    cmcEeprom unpacked(place::kImageSize);
    unpacked.fill(0xFF);
    unpacked.writeBlock(0, memory.bytes(), size);
    const ModelKind held = detectKind(unpacked);
    unpackImage(unpacked, held);
    v.model = kindShortName(held);
    v.channelNames = channelNameList(unpacked, held);
    return v;
}

int saveVersionFile(const std::string& path, std::span<const std::uint8_t> image,
                    int* systemError) {
    cmcEeprom memory(place::kImageSize);
    memory.fill(0xFF);
    memory.writeBlock(0, image.data(),
                      std::min<std::int64_t>(std::int64_t(image.size()), place::kEepromSize));
    // The file's comment line is read from the memory unpacked; the data
    // lines are the memory alone.
    unpackImage(memory, detectKind(memory));
    return saveCloneFile(path, memory, systemError);
}

std::string versionTitle(const std::string& serial, int number) {
    return (serial.empty() ? std::string("no serial") : serial) + " #" + std::to_string(number);
}

}  // namespace qx
