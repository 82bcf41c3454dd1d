// The memory map on radio data it cannot trust: a factory image of one model
// variant with any bytes of its EEPROM area overwritten, unpacked and
// prepared as File Open does, then prepared and packed as File Save does.
// A pack that reports no overflow must be stable: unpacking what it packed
// and packing again gives the same bytes.
#include <array>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "app/FileCommands.h"
#include "common/Paths.h"
#include "image/CloneFile.h"
#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"
#include "image/Prepare.h"

namespace {

using namespace qx;

// The factory data of a variant, read once: the packed file as the radio
// holds it, and the expanded initial image the program prepares with.
struct Factory {
    cmcEeprom packed;
    cmcEeprom initial;
};

const Factory& factory(ModelKind kind) {
    static std::array<std::unique_ptr<Factory>, kModelKindCount> cache;
    auto& slot = cache[std::size_t(numberOf(kind))];
    if (!slot) {
        slot = std::make_unique<Factory>();
        slot->packed.resize(place::kImageSize);
        FileImage file;
        file.setModelCode(clonefile::kModelCode);
        file.setExtraCode(clonefile::kExtraCode);
        file.setMapRevisionCheck([](std::int32_t) { return true; });
        file.attach(slot->packed);
        const std::string path =
            dataFilePath(std::string("Initial_") + kindShortName(kind) + ".dat");
        if (file.read(path) != 0) {
            std::fprintf(stderr, "cannot read the factory data %s\n", path.c_str());
            std::abort();
        }
        slot->initial = slot->packed;
        expandTemplate(slot->initial);
    }
    return *slot;
}

bool sameEeprom(const cmcEeprom& a, const cmcEeprom& b) {
    for (std::int32_t i = 0; i < place::kEepromSize; ++i)
        if (a.GetByte(i) != b.GetByte(i)) return false;
    return true;
}

}  // namespace

// Input: the model kind, then runs of (address high, address low, length,
// bytes) written into the EEPROM area.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::fatalIsFinding();
    fuzz::Bytes in(data, size);
    const ModelKind kind = allModelKinds()[in.byte() % kModelKindCount];
    const Factory& f = factory(kind);
    cmcEeprom image(f.packed);
    while (!in.empty()) {
        const std::int32_t at = in.word() % place::kEepromSize;
        const std::string_view run = in.take(in.byte());
        for (std::size_t i = 0; i < run.size() && at + std::int32_t(i) < place::kEepromSize; ++i)
            image.SetByte(at + std::int32_t(i), std::uint8_t(run[i]));
    }

    const int detected = numberOf(detectKind(image));
    FUZZ_CHECK(detected >= 0 && detected < kModelKindCount);
    prepareImage(image, f.initial, kind, PrepareMode::UnpackFirst);
    if (prepareImage(image, f.initial, kind, PrepareMode::PackAfter)) return 0;

    FUZZ_CHECK(!hasNewerDataMarker(image));
    FUZZ_CHECK(packedEnd(image) <= place::kEepromSize);
    cmcEeprom again(image);
    unpackImage(again, kind);
    FUZZ_CHECK(!packImage(again, kind, PackMode::File));
    FUZZ_CHECK(sameEeprom(again, image));
    return 0;
}
