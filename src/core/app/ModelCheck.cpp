#include "app/ModelCheck.h"

#include <cstring>

#include "image/Layout.h"

namespace qx {
namespace {

bool makerTextAt(const cmcEeprom& image, std::int64_t address) {
    if (!image.contains(address) || !image.contains(address + layout::kMakerTextLength - 1))
        return false;
    return std::memcmp(image.bytes() + address, layout::kMakerTextValue,
                       layout::kMakerTextLength) == 0;
}

}  // namespace

bool modelCheck(const cmcEeprom& image, bool strict) {
    if (image.size() < layout::kEepromSize) return false;
    if (image.GetByte(layout::kRadioId) != layout::kRadioIdHigh ||
        image.GetByte(layout::kRadioId + 1) != layout::kRadioIdLow)
        return false;
    if (image.GetByte(layout::kFormatByte) != 1) return false;
    if (image.GetByte(layout::kDataRevision) > layout::kMaxDataRevision) return false;
    if (!strict) return true;
    if (!makerTextAt(image, layout::kMakerText)) return false;
    if (image.GetWord(layout::kModelCode) != layout::kModelCodeValue) return false;
    // The closing copy of the maker text stands just before the end mark of
    // the packed blocks; a wild end mark must fail the check, not the program.
    std::int64_t closing =
        image.GetWord(layout::kPackedEndMark) - image.GetWord(layout::kPackedStart) + 0x01F8;
    return makerTextAt(image, closing);
}

}  // namespace qx
