#include "app/ArchiveRecords.h"

#include <algorithm>

#include "app/ChannelCsv.h"
#include "app/FileCommands.h"
#include "comm/SerialDevices.h"
#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"

namespace qx {

std::vector<std::uint8_t> keptMemory(const cmcEeprom& memory) {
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
    unpacked.fill(0xFF);
    unpacked.writeBlock(0, memory.bytes(), size);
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
    stampHere(v);
    return v;
}

std::string newestVersionOf(Recorder& recorder, const std::string& serial) {
    if (serial.empty()) return {};
    Store* store = recorder.store();
    if (!store) return {};
    const auto history = store->history(serial);
    if (!history || history.value.empty()) return {};
    // Numbered in the order taken; the newest is the latest in time.
    const auto newest = std::max_element(
        history.value.begin(), history.value.end(),
        [](const HistoryEntry& a, const HistoryEntry& b) { return a.time < b.time; });
    return newest->id;
}

Archived<RadioLock> lockForWrite(Recorder& recorder, const std::string& serial) {
    Archived<RadioLock> out;
    if (serial.empty()) return out;
    Store* store = recorder.store();
    if (!store) return out;
    Archived<RadioLock> lock = store->lockRadio(serial, benchName());
    if (lock || lock.status.failure == ArchiveFailure::Held) return lock;
    return out;
}

std::string heldMessage(const std::string& serial, const ArchiveStatus& held) {
    return "The radio " + serial + " is being written at the bench " +
           (held.holder.empty() ? std::string("of another user") : "\"" + held.holder + "\"") +
           "; it was not written. Write it when that bench is done.";
}

std::string recordNotice(const RecordOutcome& outcome, const char* what) {
    using Kept = RecordOutcome::Kept;
    // A server's own message runs over lines; a notice is one.
    std::string why;
    for (const char c : outcome.message)
        if (c != '\n' && c != '\t')
            why += c;
        else if (!why.empty() && why.back() != ' ')
            why += ' ';
    switch (outcome.kept) {
        case Kept::Stored:
        case Kept::AlreadyStored:
            return {};
        case Kept::Spooled:
            return std::string("The archive did not take the ") + what + " now (" + why + ").";
        case Kept::Refused:
            return std::string("The archive refused the ") + what + ": " + why;
        case Kept::Lost:
            return std::string("The ") + what + " could not be kept in the archive: " + why;
    }
    return {};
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
