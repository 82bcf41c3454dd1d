/*
 * Builds EEPROM images for tests: a synthetic one written byte by byte, and ones read from clone
 * data files and expanded. It also turns an image's EEPROM area back into clone file text.
 */
#include "support/Images.h"

#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

#include "app/FileCommands.h"
#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"

namespace qx::test {

cmcEeprom validImage() {
    cmcEeprom image(place::kImageSize);
    // The pattern changes with each address, e.g. address 257 gets (1799 + 1) & 0xFF = 8. The
    // fixed bytes below then overwrite their own addresses.
    for (std::int32_t a = 0; a < place::kEepromSize; ++a)
        image.SetByte(a, std::uint8_t((a * 7 + (a >> 8)) & 0xFF));
    image.SetByte(0x0000, 0x55);
    image.SetByte(0x0001, 0x21);
    image.SetByte(0x0002, 1);
    std::memcpy(image.bytes() + 0x0100, "TARN Inc", 8);
    image.SetByte(0x0108, 5);
    image.SetByte(0x010A, 0x55);
    image.SetByte(0x010B, 0x13);
    image.SetByte(0x0112, 0x12);  // end mark 0x1234
    image.SetByte(0x0113, 0x34);
    image.SetByte(0x0114, 0x02);  // start 0x0200
    image.SetByte(0x0115, 0x00);
    // The same 8 bytes again, placed to end just before the end mark address, at 0x122C through
    // 0x1233.
    std::memcpy(image.bytes() + 0x1234 - 8, "TARN Inc", 8);
    return image;
}

cmcEeprom openedImage(const std::string& path) {
    cmcEeprom image;
    // EXPECT_EQ rather than an assertion, so a failed open is reported but the image is still
    // expanded and returned.
    EXPECT_EQ(openCloneFile(path, image, true), 0) << path;
    expandTemplate(image);
    return image;
}

cmcEeprom factoryImage(ModelKind kind) {
    return openedImage(std::string(QX_SOURCE_DIR "/data/Initial_") + kindShortName(kind) + ".dat");
}

std::string cloneFileText(const cmcEeprom& image, const std::string& mapRevisionLine) {
    std::string text = "55130000\r\n#Comment=test\r\n" + mapRevisionLine + "\r\n";
    char buf[8];
    for (std::int32_t a = 0; a < place::kEepromSize; a += 16) {
        // Each line holds the address as four hex digits followed by 10, then sixteen bytes of two
        // hex digits each. For example, address 0x0020 starts "002010".
        std::snprintf(buf, sizeof buf, "%04X10", unsigned(a));
        text += buf;
        for (int i = 0; i < 16; ++i) {
            std::snprintf(buf, sizeof buf, "%02X", image.GetByte(a + i));
            text += buf;
        }
        text += "\r\n";
    }
    return text;
}

}  // namespace qx::test
