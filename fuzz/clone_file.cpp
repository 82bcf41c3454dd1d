// The clone data file reader on any file content. A failed read leaves the
// image exactly as it was; a successful one changes only bytes the file
// carried, and with ranges it has carried exactly them.
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "app/FileCommands.h"
#include "image/CloneFile.h"
#include "image/FileResult.h"
#include "image/FixedPlaces.h"

namespace {

using namespace qx;

// The reader wants a path; a memory file spares the disk at every input.
const std::string& memoryFile(int& fd) {
    static int file = -1;
    static std::string path;
    if (file < 0) {
        file = ::memfd_create("clone-file", 0);
        FUZZ_CHECK(file >= 0);
        path = "/proc/self/fd/" + std::to_string(file);
    }
    fd = file;
    return path;
}

cmcEeprom patterned(std::int32_t size) {
    cmcEeprom image(size);
    for (std::int32_t a = 0; a < size; ++a)
        image.SetByte(a, std::uint8_t(a * 13 + (a >> 8)));
    return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::fatalIsFinding();
    int fd;
    const std::string& path = memoryFile(fd);
    FUZZ_CHECK(::ftruncate(fd, 0) == 0);
    FUZZ_CHECK(::pwrite(fd, data, size, 0) == ssize_t(size));

    // A patterned image the size of the EEPROM area and one of a whole image,
    // so that addresses near both ends matter; the last byte picks, as the
    // first ones must make a header.
    const bool small = size > 0 && (data[size - 1] & 1);
    static const cmcEeprom patterns[2] = {patterned(place::kImageSize),
                                          patterned(place::kEepromSize)};
    cmcEeprom image(patterns[small]);
    const cmcEeprom before(image);

    FileImage file;
    file.setModelCode(clonefile::kModelCode);
    file.setExtraCode(clonefile::kExtraCode);
    file.setMapRevisionCheck([](std::int32_t r) { return r < clonefile::kMapRevisionLimit; });
    file.attach(image);
    const CloneRangeList ranges = fileRangeList();
    const bool withRanges = size > 0 && (data[size - 1] & 2);
    const int code = file.read(path, withRanges ? &ranges : nullptr);

    FUZZ_CHECK(code >= kFileOk && code <= kFileErrOverflow);
    if (code != kFileOk) {
        FUZZ_CHECK(image.equals(before));
        return 0;
    }
    for (std::int32_t a = 0; a < image.size(); ++a)
        if (image.GetByte(a) != before.GetByte(a)) FUZZ_CHECK(file.covered(a));
    if (withRanges) {
        for (std::int32_t a = 0; a < image.size(); ++a)
            FUZZ_CHECK(file.covered(a) == (a < place::kEepromSize));
    }
    return 0;
}
