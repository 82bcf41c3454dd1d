/*
 * Checks that modelCheck accepts a known valid test image and how single-byte changes affect its
 * plain and strict modes. Each case writes one byte into a fresh copy of the valid image, so no
 * case sees another's change. The table shows bytes that fail both modes, bytes that fail only
 * strict mode, and bytes that change neither. A final check shows an image of 100 bytes fails
 * plain mode.
 */
#include "image/ModelCheck.h"

#include <gtest/gtest.h>

#include "image/Eeprom.h"
#include "support/Images.h"

namespace qx {
namespace {

TEST(ModelCheck, PlainAndStrict) {
    struct Case {
        const char* what;
        std::int32_t address;
        std::uint8_t value;
        bool plain, strict;
    } cases[] = {
        {"valid image", 0x0000, 0x55, true, true},
        {"other radio id", 0x0001, 0x22, false, false},
        {"format byte not 1", 0x0002, 2, false, false},
        {"data revision 6", 0x0108, 6, false, false},
        {"data revision 0", 0x0108, 0, true, true},
        {"maker text", 0x0103, 'X', true, false},
        {"model code", 0x010B, 0x14, true, false},
        {"closing maker text", 0x1234 - 1, 'x', true, false},
        {"end mark far off", 0x0112, 0x01, true, false},  // closing text sought before 0x0200
    };
    // Each case gets its own image, so the expected pair depends on that one byte only.
    for (const Case& c : cases) {
        cmcEeprom image = test::validImage();
        image.SetByte(c.address, c.value);
        EXPECT_EQ(modelCheck(image, false), c.plain) << c.what;
        EXPECT_EQ(modelCheck(image, true), c.strict) << c.what;
    }
    cmcEeprom tooSmall(100);
    EXPECT_FALSE(modelCheck(tooSmall, false));
}

}  // namespace
}  // namespace qx
