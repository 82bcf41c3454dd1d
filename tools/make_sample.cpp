// Writes the sample clone data file shipped for trying the program: a radio
// of this family with its identity in place and an empty packed-block area.
#include <cstdio>
#include <cstring>

#include "app/FileCommands.h"
#include "image/Layout.h"

using namespace qx;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample OUTPUT\n");
        return 64;
    }
    cmcEeprom image(layout::kImageSize);
    image.fill(0xFF);  // erased EEPROM reads as all ones
    for (std::int32_t a = layout::kWorkStart; a < layout::kImageSize; ++a)
        image.SetByte(a, 0);

    image.SetByte(layout::kRadioId, layout::kRadioIdHigh);
    image.SetByte(layout::kRadioId + 1, layout::kRadioIdLow);
    image.SetByte(layout::kFormatByte, 1);
    image.writeBlock(layout::kMakerText,
                     reinterpret_cast<const std::uint8_t*>(layout::kMakerTextValue),
                     layout::kMakerTextLength);
    image.SetByte(layout::kDataRevision, layout::kMaxDataRevision);
    image.SetByte(layout::kModelCode, layout::kModelCodeValue >> 8);
    image.SetByte(layout::kModelCode + 1, layout::kModelCodeValue & 0xFF);

    // No blocks yet: the closing maker text alone, its end mark right behind it.
    const std::int32_t start = 0x0200;
    const std::int32_t end = start + layout::kMakerTextLength;
    image.writeBlock(start, reinterpret_cast<const std::uint8_t*>(layout::kMakerTextValue),
                     layout::kMakerTextLength);
    image.SetByte(layout::kPackedStart, start >> 8);
    image.SetByte(layout::kPackedStart + 1, start & 0xFF);
    image.SetByte(layout::kPackedEndMark, end >> 8);
    image.SetByte(layout::kPackedEndMark + 1, end & 0xFF);

    const char comment1[] = "Sample radio    ";
    const char comment2[] = " for QX-R4410   ";
    image.writeBlock(layout::kCloneComment1, reinterpret_cast<const std::uint8_t*>(comment1),
                     layout::kCloneCommentLength);
    image.writeBlock(layout::kCloneComment2, reinterpret_cast<const std::uint8_t*>(comment2),
                     layout::kCloneCommentLength);

    int code = saveCloneFile(argv[1], image);
    if (code != 0) std::fprintf(stderr, "make_sample: writing %s failed (%d)\n", argv[1], code);
    return code;
}
