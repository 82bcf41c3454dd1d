/*
 * Turns a radio's memory into what the archive keeps and back into a clone data file. Every record
 * starts from keptMemory's cut of the memory. Model and channel names are read from a separate
 * unpacked copy, so the record's image stays the raw kept bytes. cloneVersion builds on
 * versionOfMemory and stamps the record last. heldMessage and versionTitle only word things for
 * the user.
 */
#include "app/ArchiveRecords.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "app/ChannelCsv.h"
#include "app/FileCommands.h"
#include "comm/SerialDevices.h"
#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"

namespace qx {

std::vector<std::uint8_t> keptMemory(const cmcEeprom& memory) {
    // The smaller of the memory's size and kEepromSize: a shorter memory keeps all it has, and a
    // longer one loses everything past kEepromSize.
    const std::int32_t size = std::min(memory.size(), place::kEepromSize);
    return std::vector<std::uint8_t>(memory.bytes(), memory.bytes() + size);
}

Version versionOfMemory(VersionKind kind, const std::string& serial, const cmcEeprom& memory) {
    Version v;
    v.kind = kind;
    v.serial = serial;
    v.image = keptMemory(memory);
    const std::int32_t size = std::int32_t(v.image.size());
    // The names are read where the sheets read them: in the memory unpacked
    // as an opened file is.
    cmcEeprom unpacked(place::kImageSize);
    // Bytes past the kept ones read as 0xFF in the copy, so a short memory is unpacked as if the
    // rest were blank rather than zero.
    unpacked.fill(0xFF);
    unpacked.writeBlock(0, memory.bytes(), size);
    // The kind is detected on the packed bytes before unpackImage, which needs it.
    const ModelKind held = detectKind(unpacked);
    unpackImage(unpacked, held);
    v.model = kindShortName(held);
    v.channelNames = channelNameList(unpacked, held);
    return v;
}

Version cloneVersion(VersionKind kind, const std::string& serial, const std::string& port,
                     const cmcEeprom& memory, int resultCode, const std::string& resultMessage) {
    Version v = versionOfMemory(kind, serial, memory);
    v.port = stablePortName(port);
    v.resultCode = resultCode;
    v.resultMessage = resultMessage;
    // Stamped only after every field is set.
    stampHere(v);
    return v;
}

std::string heldMessage(const std::string& serial, const ArchiveStatus& held, ArchiveTime now) {
    std::string since;
    if (held.heldSince) {
        // Its age tells a bench at work from one that went away mid-write.
        const std::time_t at = std::chrono::system_clock::to_time_t(*held.heldSince);
        std::tm local{};
        localtime_r(&at, &local);
        char clock[16];
        std::strftime(clock, sizeof clock, "%H:%M", &local);
        // Whole minutes, truncated: 0 gives "less than a minute", 45 gives "45 minutes", and 150
        // gives "2 hours" because of integer division.
        const auto minutes =
            std::chrono::duration_cast<std::chrono::minutes>(now - *held.heldSince).count();
        since = std::string(" since ") + clock + " (" +
                (minutes < 1     ? std::string("less than a minute")
                 : minutes < 120 ? std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes")
                                 : std::to_string(minutes / 60) + " hours") +
                ")";
    }
    // An empty holder is worded as "of another user" instead of a quoted bench name.
    return "The radio " + serial + " is being written at the bench " +
           (held.holder.empty() ? std::string("of another user") : "\"" + held.holder + "\"") +
           since + "; it was not written. Write it when that bench is done.";
}

int saveVersionFile(const std::string& path, std::span<const std::uint8_t> image,
                    int* systemError) {
    cmcEeprom memory(place::kImageSize);
    memory.fill(0xFF);
    // As in versionOfMemory, an image longer than kEepromSize is cut there, and the rest of the
    // full-size memory stays 0xFF.
    memory.writeBlock(0, image.data(),
                      std::min<std::int64_t>(std::int64_t(image.size()), place::kEepromSize));
    // The file's comment line is read from the memory unpacked; the data
    // lines are the memory alone.
    unpackImage(memory, detectKind(memory));
    // Returns saveCloneFile's result code, and passes systemError straight to it.
    return saveCloneFile(path, memory, systemError);
}

std::string versionTitle(const std::string& serial, int number) {
    // Example: serial "" and number 1 give "no serial #1".
    return (serial.empty() ? std::string("no serial") : serial) + " #" + std::to_string(number);
}

}  // namespace qx
