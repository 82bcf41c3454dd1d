// Help asked on a cell reaches the shell as the context number of its topic
// in the shipped help overlay; a programmable key's topic is the one of the
// function assigned to it now, not the key's own.
#include "items/ItemHelp.h"

#include <gtest/gtest.h>

#include "app/Main.h"
#include "comm/ManualClock.h"
#include "overlay/ItemIds.h"
#include "support/FakeScreen.h"

namespace qx {
namespace {

TEST(ItemHelp, AProgrammableKeyOpensTheTopicOfItsFunction) {
    ManualClock clock;
    TimerHostScope host(clock);
    test::FakeScreen screen;
    Settings settings;
    indMain controller(screen, settings);
    controller.start();
    const auto help = [&](int item) {
        ItemAnswer a;
        screen.calls.clear();
        controller.doc.cells().event(CellRef::temporary(kNoCellType, item, 0),
                                     ItemEvent::popup(item::CL_PMenu_Help), a);
        return screen.callsOf("help");
    };
    using Calls = std::vector<std::string>;

    // P0 of an LMR set: function 5 is "Scan", 3 is "Light" in its list.
    EXPECT_EQ(controller.help.helpContext(kItemTopics, "CL_KDisp_Key_Conv_P0"), 0)
        << "the key has no topic of its own";
    const struct {
        int function;
        const char* caption;
    } cases[] = {{5, "Scan"}, {3, "Light"}};
    for (const auto& c : cases) {
        controller.doc.image().SetByte(0x16D26, static_cast<std::uint8_t>(c.function));
        const int context = controller.help.helpContext(kKeyFunctionTopics, c.caption);
        EXPECT_GT(context, 0) << c.caption;
        EXPECT_EQ(help(item::CL_KDisp_Key_Conv_P0), Calls{"help " + std::to_string(context)});
    }

    const int timer = controller.help.helpContext(kItemTopics, "CL_Comm_Tot_Timer");
    ASSERT_GT(timer, 0);
    EXPECT_EQ(help(item::CL_Comm_Tot_Timer), Calls{"help " + std::to_string(timer)});
}

}  // namespace
}  // namespace qx
