#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "archive/Store.h"
#include "image/Eeprom.h"

namespace qx {

// The bytes of a radio's memory a clone data file keeps (0x0000 up to the
// end of the memory exchanged): what the archive keeps of an image.
std::vector<std::uint8_t> keptMemory(const cmcEeprom& memory);

// The archive's record of a radio's memory: the bytes a clone data file
// keeps (0x0000 up to the end of the memory exchanged), the variant they
// hold and their channel names, for the radio of `serial` (its shown form;
// empty for a radio that told none). Id, time, bench, user and program are
// filled when stamped.
Version versionOfMemory(VersionKind kind, const std::string& serial, const cmcEeprom& memory);

// What a clone command keeps of a radio's memory: the record above, with the
// port the radio was on (its stable name), the clone's result and the radio's
// version before a write (`replaces`), stamped now.
Version cloneVersion(VersionKind kind, const std::string& serial, const std::string& port,
                     const cmcEeprom& memory, int resultCode = 0,
                     const std::string& resultMessage = {});

// The refusal of a write of a radio another bench writes, in the user's
// words: which bench, and since when (as of `now`) where the archive says.
std::string heldMessage(const std::string& serial, const ArchiveStatus& held,
                        ArchiveTime now = archiveNow());

// A kept version as a clone data file: its bytes are the file's data, byte
// for byte. The file result code.
int saveVersionFile(const std::string& path, std::span<const std::uint8_t> image,
                    int* systemError = nullptr);

// How a version taken from the archive names itself until saved:
// "12340100482 #3", or "no serial #1".
std::string versionTitle(const std::string& serial, int number);

}  // namespace qx
