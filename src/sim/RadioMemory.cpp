#include "sim/RadioMemory.h"

#include <cerrno>
#include <fstream>
#include <vector>

#include "common/HexDigit.h"
#include "common/Paths.h"
#include "image/FileResult.h"
#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"

namespace qx::sim {
namespace {

// The radio takes a file on its own, plain terms rather than through the
// program's File Open, so that a mistake there shows up as a disagreement
// between the two instead of being shared by both.
constexpr std::uint16_t kModelCode = 0x5513;

bool hexByte(const std::string& s, std::size_t at, std::uint8_t& out) {
    const int hi = hexDigitValue(s[at]);
    const int lo = hexDigitValue(s[at + 1]);
    if (hi < 0 || lo < 0) return false;
    out = static_cast<std::uint8_t>(hi * 16 + lo);
    return true;
}

// Every byte of the EEPROM area, exactly once, from "AAAANNDD..." lines
// behind an 8-digit header line; "#" lines are comments.
int readPlain(std::istream& in, std::vector<std::uint8_t>& eeprom) {
    std::vector<bool> seen(place::kEepromSize, false);
    std::string line;
    bool header = true;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '#') continue;
        if (header) {
            std::uint8_t b[4];
            if (line.size() != 8) return kFileErrFormat;
            for (int i = 0; i < 4; ++i)
                if (!hexByte(line, 2 * i, b[i])) return kFileErrFormat;
            if ((b[0] << 8 | b[1]) != kModelCode) return kFileErrModel;
            header = false;
            continue;
        }
        std::uint8_t a0, a1, count;
        if (line.size() < 6 || !hexByte(line, 0, a0) || !hexByte(line, 2, a1) ||
            !hexByte(line, 4, count) || line.size() != 6 + 2u * count)
            return kFileErrFormat;
        const int address = a0 << 8 | a1;
        if (address + count > place::kEepromSize) return kFileErrData;
        for (int i = 0; i < count; ++i) {
            std::uint8_t value;
            if (!hexByte(line, 6 + 2 * i, value)) return kFileErrFormat;
            if (seen[address + i]) return kFileErrData;
            seen[address + i] = true;
            eeprom[address + i] = value;
        }
    }
    if (header) return kFileErrFormat;
    for (bool s : seen)
        if (!s) return kFileErrCoverage;
    return kFileOk;
}

}  // namespace

int loadRadioMemory(const std::string& path, cmcEeprom& memory, int* systemError) {
    if (systemError) *systemError = 0;
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (systemError) *systemError = errno;
        return kFileErrOpen;
    }
    std::vector<std::uint8_t> eeprom(place::kEepromSize, 0);
    if (int code = readPlain(in, eeprom)) {
        // A folder opens as a stream but reads nothing.
        if (systemError && in.bad()) *systemError = errno;
        return code;
    }
    memory.resize(place::kImageSize);
    memory.writeBlock(0, eeprom.data(), place::kEepromSize);
    return kFileOk;
}

std::string factoryFilePath(ModelKind kind) {
    return dataFilePath(std::string("Initial_") + kindShortName(kind) + ".dat");
}

int loadFactoryMemory(ModelKind kind, cmcEeprom& memory) {
    if (int code = loadRadioMemory(factoryFilePath(kind), memory)) return code;
    expandTemplate(memory);
    return packImage(memory, kind, PackMode::File) ? kFileErrOverflow : kFileOk;
}

}  // namespace qx::sim
