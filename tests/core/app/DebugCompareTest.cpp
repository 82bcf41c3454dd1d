// The maker's debug compare and the debug menu that asks for it.
#include "app/DebugCompare.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/Main.h"
#include "comm/BusMessages.h"
#include "comm/ManualClock.h"
#include "image/Eeprom.h"
#include "items/ItemEvent.h"
#include "overlay/ItemIds.h"
#include "support/FakeScreen.h"

namespace qx {
namespace {

// Each line gives the address, then the reference byte and the image byte. Lines come in address
// order, not in the order the bytes were set. Addresses take four hex digits and more when needed.
// Identical images give an empty text.
TEST(DebugCompare, ListsEveryDifferingByteInAddressOrderOrTellsASizeMismatch) {
    cmcEeprom reference(0x20000);
    cmcEeprom image(0x20000);
    EXPECT_EQ(debugCompareText(reference, image), "");
    image.SetByte(0x1ABCD, 0x7F);  // the working area, past four digits
    image.SetByte(0x0000, 0x55);
    reference.SetByte(0x00FF, 0xA0);
    EXPECT_EQ(debugCompareText(reference, image),
              "0000 : 00 -> 55\n"
              "00FF : A0 -> 00\n"
              "1ABCD : 00 -> 7F\n");
    // A size that differs by only one byte gives the mismatch text instead of a list.
    const cmcEeprom shorter(0x1FFFF);
    EXPECT_EQ(debugCompareText(shorter, image), "Not match size !");
}

// The constructor starts the controller and subscribes to the bus, so heard records every message
// type sent. The destructor unsubscribes, so the bus is never left holding this fixture.
class DebugMenu : public ::testing::Test {
protected:
    DebugMenu() {
        controller.start();
        controller.bus.registerListener(&DebugMenu::onBus, this);
    }
    ~DebugMenu() override { controller.bus.unregisterListener(&DebugMenu::onBus, this); }
    static void onBus(void* self, const BusMessage& m) {
        static_cast<DebugMenu*>(self)->heard.push_back(m.type());
    }

    // The menu entry's state, after Enter on it.
    std::uint8_t click(int item) {
        // The query fills the answer before the Enter event updates it. The returned state lets
        // callers test the hidden bit.
        const CellRef entry = CellRef::temporary(kTitleCellType, item, 0);
        ItemAnswer a;
        controller.doc.cells().query(entry, a);
        controller.doc.cells().event(entry, ItemEvent::key(ev::kEnter), a);
        return a.state;
    }

    // Members are built in declaration order, so the clock and its host scope exist before the
    // controller and outlive it.
    ManualClock clock;
    TimerHostScope host{clock};
    test::FakeScreen screen;
    Settings settings;
    indMain controller{screen, settings};
    std::vector<int> heard;
};

TEST_F(DebugMenu, IsTheMakersAndAsksForTheWindowsOnTheBus) {
    struct Case {
        int item;
        int message;  // 0: the entry has no command
    };
    const Case cases[] = {
        {item::CL_Menu_Debug_Compare, busmsg::kDebugCompare},
        {item::CL_Menu_Debug_Window, busmsg::kFreeDebugWindow},
        {item::CL_Menu_Debug_EeWindow, busmsg::kEepromWindow},
        {item::CL_Menu_Debug_CorrectComp, 0},
        {item::CL_Menu_Debug_25kCheckComp, 0},
    };
    // Outside maker mode every entry is hidden and sends nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_TRUE(click(c.item) & kStateHidden) << "outside maker mode";
    }
    EXPECT_TRUE(heard.empty());
    // In maker mode each entry with a command shows and sends exactly one message. The two comp
    // entries stay hidden and silent.
    ASSERT_TRUE(controller.openMakerMode());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        heard.clear();
        const std::uint8_t state = click(c.item);
        EXPECT_EQ((state & kStateHidden) != 0, c.message == 0);
        EXPECT_EQ(heard, c.message ? std::vector<int>{c.message} : std::vector<int>{});
    }
}

// The reference starts as the factory data and becomes the image when the
// maker takes it: the next compare starts from there.
TEST_F(DebugMenu, TheReferenceIsTheFactoryDataUntilTheMakerTakesTheImage) {
    cmcEeprom& image = controller.doc.image();
    EXPECT_TRUE(controller.doc.referenceImage().equals(controller.doc.initialImage()));
    // XOR with 0xFF flips every bit, so the byte surely differs from the reference.
    image.SetByte(0x0040, static_cast<std::uint8_t>(image.GetByte(0x0040) ^ 0xFF));
    EXPECT_NE(debugCompareText(controller.doc.referenceImage(), image), "");
    // Taking the reference copies the edited image, so the next compare finds nothing.
    controller.bus.send(busmsg::kTakeReference);
    EXPECT_EQ(debugCompareText(controller.doc.referenceImage(), image), "");
}

}  // namespace
}  // namespace qx
