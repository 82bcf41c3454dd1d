#pragma once

#include <cstdint>
#include <string>

#include "image/CloneFile.h"
#include "image/Eeprom.h"
#include "image/Kinds.h"

namespace qx {

class cmcGTex;

// Header values of the clone data files this program writes, and the map
// revision it writes and the first one it refuses.
namespace clonefile {
inline constexpr std::uint32_t kModelCode = 0x5513;
inline constexpr std::uint32_t kExtraCode = 0x0000;
inline constexpr std::uint32_t kExtraCodeAlt = 0x0100;
inline constexpr std::int32_t kMapRevision = 5;
inline constexpr std::int32_t kMapRevisionLimit = 6;
}  // namespace clonefile

// The application's header check (model code 0x5513; extra code 0 or 0x0100)
// and map revision check (below 6) on a file object, with this program's
// header values.
void configureAppFile(FileImage& file);

// Whether the overlay says data of a newer radio version are locked out.
bool newerDataLockedOut(cmcGTex& texts);

// The comment text at one of the two comment places, each byte outside
// 32..126 taken as a blank.
std::string cloneCommentField(const cmcEeprom& image, std::int32_t address);

// What a successful open learned besides the image.
struct OpenedFile {
    std::uint32_t modelCode = 0;
    std::uint32_t extraCode = 0;
    std::int32_t mapRevision = -1;
};

// Reads a clone data file with every check of File Open into `scratch`, which
// is resized to the image size and zeroed first: the reader's, the model
// check, the newer-data lock-out (when enabled) and the coverage. On a
// non-zero result the caller shows the message for it; `scratch` then holds
// nothing of use. `systemError` receives the system's reason (an errno value)
// when the file could not be opened or read, else 0; `line` the line of a
// damaged file the read stopped at, else 0.
int openCloneFile(const std::string& path, cmcEeprom& scratch, bool lockoutNewerData,
                  OpenedFile* info = nullptr, int* systemError = nullptr, int* line = nullptr);

// The comment line stored with a file: the two comment texts of the working
// area, each byte outside 32..126 taken as a blank, trimmed as a technician
// typed them.
std::string cloneFileComment(const cmcEeprom& image);

// File Save of the main image: prepares it for leaving the program (maker
// values from the initial image of `kind`, derived values, packing) and writes
// it. Data that do not fit are refused with code 10 and nothing is written.
int saveMainImage(const std::string& path, cmcEeprom& main, const cmcEeprom& initial,
                  ModelKind kind, int* systemError = nullptr);

// Writes the EEPROM area of `image` as a clone data file (header, comment, map
// revision 5, the whole EEPROM area). The old file survives any failure;
// `systemError` receives the system's reason for it (an errno value), else 0.
int saveCloneFile(const std::string& path, cmcEeprom& image, int* systemError = nullptr);

}  // namespace qx
