#include "image/ModelCheck.h"

#include <cstring>

#include "image/FixedPlaces.h"

namespace qx {
namespace {

bool makerTextAt(const cmcEeprom& image, std::int64_t address) {
    if (!image.contains(address) || !image.contains(address + place::kMakerTextLength - 1))
        return false;
    return std::memcmp(image.bytes() + address, place::kMakerTextValue, place::kMakerTextLength) ==
           0;
}

}  // namespace

bool modelCheck(const cmcEeprom& image, bool strict) {
    if (image.size() < place::kEepromSize) return false;
    if (image.GetByte(place::kRadioId) != place::kRadioIdHigh ||
        image.GetByte(place::kRadioId + 1) != place::kRadioIdLow)
        return false;
    if (image.GetByte(place::kFormatByte) != 1) return false;
    if (image.GetByte(place::kDataRevision) > place::kMaxDataRevision) return false;
    if (!strict) return true;
    if (!makerTextAt(image, place::kMakerText)) return false;
    if (image.GetWord(place::kModelCode) != place::kModelCodeValue) return false;
    // The closing copy of the maker text stands just before the end mark of
    // the packed blocks; a wild end mark must fail the check, not the program.
    std::int64_t closing =
        image.GetWord(place::kPackedEndMark) - image.GetWord(place::kPackedStart) + 0x01F8;
    return makerTextAt(image, closing);
}

}  // namespace qx
