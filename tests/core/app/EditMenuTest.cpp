// The main window's Edit menu as the controller keeps it: filled by the sheet
// with the focus from the popup section of its current cell, its states asked
// for that cell through the sheet, emptied when the sheet goes, and given its
// placeholder when the menu's own item finds it empty.
#include "app/EditMenu.h"

#include <gtest/gtest.h>

#include "app/Main.h"
#include "comm/ManualClock.h"
#include "overlay/ItemIds.h"
#include "sheets/SheetView.h"
#include "support/FakeScreen.h"

namespace qx {
namespace {

using Calls = std::vector<std::string>;

class EditMenuTest : public ::testing::Test {
protected:
    EditMenuTest() { controller.start(); }

    // The state flags an entry of the menu shows now; -1 when it has none.
    int state(int item) {
        for (const OutlineNode& n : controller.editMenu.entries()) {
            if (n.cell.item != item) continue;
            ItemAnswer a;
            controller.editMenu.query(n.cell, a);
            return a.state & (kStateDisabled | kStateHidden);
        }
        return -1;
    }

    ManualClock clock;
    TimerHostScope host{clock};
    test::FakeScreen screen;
    Settings settings;
    indMain controller{screen, settings};
    EditMenu& menu = controller.editMenu;
};

TEST_F(EditMenuTest, TheSheetWithTheFocusFillsItAndItsCurrentCellDecidesTheStates) {
    const SheetLayout layout = controller.doc.buildSheet(parseSheetDescriptor("GI_Sheet_ScanList"));
    HandlerItems items(controller.doc.cells());
    int sheet = 0;
    {
        SheetView view(layout, items);
        view.attachBus(controller.bus, {});
        sheet = view.id();
        view.moveCursor(0, 0);
        EXPECT_TRUE(menu.section().empty()) << "no sheet has the focus";

        screen.calls.clear();
        view.setFocused(true);
        EXPECT_EQ(screen.callsOf("edit menu"), Calls{"edit menu GI_PMenu_Record"});
        EXPECT_EQ(menu.owner(), sheet);
        ASSERT_EQ(view.cellRef(view.current().col, view.current().row).record, 0);
        EXPECT_EQ(state(item::CL_PMenu_CarryUp), kStateDisabled) << "the first list";
        EXPECT_EQ(state(item::CL_PMenu_CarryDown), 0);
        EXPECT_EQ(state(item::CL_PMenu_Paste), kStateDisabled) << "nothing copied";

        // Another cell of the same section: the same entries, its own states.
        screen.calls.clear();
        view.moveCursor(0, 1);
        EXPECT_TRUE(screen.callsOf("edit menu").empty());
        EXPECT_EQ(state(item::CL_PMenu_CarryUp), 0);

        // The menu's own item leaves a filled menu as it is.
        ItemAnswer a;
        controller.doc.cells().query(CellRef::temporary(kNoCellType, item::CL_Menu_Edit_Top, 0), a);
        EXPECT_EQ(menu.section(), "GI_PMenu_Record");
        screen.calls.clear();
    }
    // The sheet went: its entries would act on nothing.
    EXPECT_EQ(screen.callsOf("edit menu"), Calls{"edit menu "});
    EXPECT_EQ(screen.callsOf("sheet closed"), Calls{"sheet closed " + std::to_string(sheet)});
    EXPECT_EQ(menu.entryCount(), 0);

    // Asked about an empty menu, the menu's item fills in the placeholder:
    // one entry, shown but never a command, for no sheet.
    ItemAnswer a;
    controller.doc.cells().query(CellRef::temporary(kNoCellType, item::CL_Menu_Edit_Top, 0), a);
    EXPECT_EQ(menu.section(), "GI_PMenu_NoItem");
    EXPECT_EQ(menu.owner(), 0);
    EXPECT_EQ(menu.entryCount(), 1);
    EXPECT_EQ(state(item::CL_PMenu_NoItem), kStateDisabled);
}

TEST_F(EditMenuTest, ASheetLosingTheFocusTakesItsEntriesAlong) {
    const SheetLayout layout = controller.doc.buildSheet(parseSheetDescriptor("GI_Sheet_Common"));
    HandlerItems items(controller.doc.cells());
    SheetView view(layout, items);
    view.attachBus(controller.bus, {});
    view.setFocused(true);
    EXPECT_EQ(menu.section(), "GI_PMenu_Setting");
    view.setFocused(false);
    EXPECT_TRUE(menu.section().empty());
    // A sheet that closes does not empty a menu another one filled.
    {
        SheetView other(layout, items);
        other.attachBus(controller.bus, {});
        view.setFocused(true);
    }
    EXPECT_EQ(menu.owner(), view.id());
    view.detachBus();
}

}  // namespace
}  // namespace qx
