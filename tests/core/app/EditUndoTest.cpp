// Undo and redo as the desktop program's controller runs them: the modified
// flag follows the bytes, loading another image ends the history, a channel
// plan is one step, and a paste tells what it could not take.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "app/Main.h"
#include "comm/ManualClock.h"
#include "image/Banks.h"
#include "overlay/Names.h"
#include "sheets/HeadlessSheet.h"
#include "sheets/SheetView.h"
#include "support/FakeScreen.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

namespace qx {
namespace {

class EditUndo : public ::testing::Test {
protected:
    EditUndo() { controller.start(); }

    void tot(int seconds) {
        ItemAnswer a;
        controller.doc.cells().event(CellRef::temporary(kNoCellType, item::CL_Comm_Tot_Timer, 0),
                                     ItemEvent::commit(std::to_string(seconds)), a);
    }
    bool modified() { return controller.doc.caption().find(" *") != std::string::npos; }

    test::TempDir dir;
    ManualClock clock;
    TimerHostScope host{clock};
    test::FakeScreen screen;
    Settings settings;
    indMain controller{screen, settings};
};

TEST_F(EditUndo, TheModifiedFlagFollowsUndoAndRedoAcrossASave) {
    EXPECT_FALSE(controller.doc.canUndo());
    tot(60);
    EXPECT_TRUE(modified());
    ASSERT_TRUE(controller.doc.commands().saveTo(dir.path() + "/a.dat"));
    EXPECT_FALSE(modified());
    tot(90);
    EXPECT_TRUE(modified());

    ASSERT_TRUE(controller.doc.undo());
    EXPECT_FALSE(modified()) << "back at the saved bytes";
    ASSERT_TRUE(controller.doc.undo());
    EXPECT_TRUE(modified()) << "before the save";
    EXPECT_FALSE(controller.doc.undo());
    ASSERT_TRUE(controller.doc.redo());
    EXPECT_FALSE(modified());
    ASSERT_TRUE(controller.doc.redo());
    EXPECT_TRUE(modified());
    EXPECT_FALSE(controller.doc.redo());
}

TEST_F(EditUndo, LoadingAnotherImageEndsTheHistoryAndRecordsNoStep) {
    tot(60);
    ASSERT_TRUE(controller.doc.commands().saveTo(dir.path() + "/a.dat"));
    tot(90);
    ASSERT_TRUE(controller.doc.canUndo());
    screen.script.push_back(MsgAnswer::No);  // keep no changes
    ASSERT_TRUE(controller.doc.commands().openPath(dir.path() + "/a.dat"));
    EXPECT_FALSE(controller.doc.canUndo());
    EXPECT_FALSE(controller.doc.canRedo());

    // File > New from the menu is an action of the handler that replaces the
    // image: nothing of it can be undone onto the new one.
    tot(120);
    ASSERT_TRUE(controller.doc.undo());
    ASSERT_TRUE(controller.doc.canRedo());
    screen.script.push_back(MsgAnswer::No);
    ItemAnswer a;
    ItemEvent enter = ItemEvent::key(ev::kEnter);
    enter.grid = false;
    controller.doc.cells().event(CellRef::temporary(kNoCellType, item::CL_Menu_File_New, 0), enter,
                                 a);
    EXPECT_FALSE(controller.doc.canUndo());
    EXPECT_FALSE(controller.doc.canRedo());
}

TEST_F(EditUndo, AChannelPlanIsOneStepAndARefusedPlanNone) {
    const auto rebuilt = [&] { return screen.callsOf("tree").size(); };
    const cmcEeprom before = controller.doc.image();
    const CsvImportResult r = controller.doc.importChannelPlan(
        "Location,Frequency\r\n1,146.520000\r\n2,147.000000\r\n3,148.000000\r\n", {.bank = 2});
    ASSERT_TRUE(r.ok()) << r.failure;
    EXPECT_EQ(bankCount(controller.doc.image().bytes(), 2), 3);
    EXPECT_EQ(controller.doc.cells().history().undoCount(), 1U);

    ASSERT_TRUE(controller.doc.undo());
    EXPECT_TRUE(controller.doc.image().equals(before));
    EXPECT_FALSE(modified());
    screen.calls.clear();
    clock.advance(50);
    EXPECT_GE(rebuilt(), 1u) << "the tree follows the bank sizes";

    const CsvImportResult refused = controller.doc.importChannelPlan("Name\r\nx\r\n", {.bank = 2});
    EXPECT_FALSE(refused.ok());
    EXPECT_TRUE(controller.doc.canRedo()) << "a refused plan made no step";
}

TEST_F(EditUndo, ChannelPlanFilesGoInAndOutWithEveryRefusedRowNamed) {
    const std::string plan = dir.file("plan.csv");
    test::writeFile(plan, "Location,Frequency\r\n1,146.520000\r\n2,lots\r\n3,147.000000\r\n");
    EXPECT_TRUE(controller.doc.importChannelPlanFile(plan, {.bank = 3}));
    EXPECT_EQ(bankCount(controller.doc.image().bytes(), 3), 2);
    ASSERT_EQ(screen.boxes.size(), 1U);
    EXPECT_EQ(screen.boxes[0].icon, MsgIcon::Warning);
    EXPECT_NE(screen.boxes[0].text.find("2 channels were added"), std::string::npos);
    EXPECT_NE(screen.boxes[0].text.find("line 3: Frequency:"), std::string::npos)
        << screen.boxes[0].text;
    EXPECT_EQ(controller.doc.cells().history().undoCount(), 1U) << "one step for the file";
    const test::TempDir other;
    const std::string one = other.file("one.csv");
    test::writeFile(one, "Location,Frequency\r\n1,146.540000\r\n");
    screen.boxes.clear();
    EXPECT_TRUE(controller.doc.importChannelPlanFile(one, {.bank = 4}));
    ASSERT_EQ(screen.boxes.size(), 1U);
    EXPECT_NE(screen.boxes[0].text.find("1 channel was added"), std::string::npos);
    controller.doc.undo();
    screen.boxes.clear();

    // What goes out reads back: bank 3's two channels.
    const std::string out = dir.file("out.csv");
    ASSERT_TRUE(controller.doc.exportChannelPlanFile(out, 3));
    EXPECT_NE(test::readFile(out).find("147.000000"), std::string::npos);

    // Failures say so and change nothing: a missing plan, a plan that cannot
    // be written (the disk fills up half-way), a plan without the columns it
    // needs.
    screen.boxes.clear();
    const cmcEeprom before = controller.doc.image();
    EXPECT_FALSE(controller.doc.importChannelPlanFile(dir.file("missing.csv"), {.bank = 3}));
    setBankCount(controller.doc.image().bytes(), 3, 0);  // what would go out now differs
    {
        const test::FileSizeLimit smallDisk(16);
        EXPECT_FALSE(controller.doc.exportChannelPlanFile(out, 3));
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2)
        << "no temporary file is left beside the plans";
    controller.doc.image().copyFrom(before);
    test::writeFile(plan, "Name\r\nx\r\n");
    EXPECT_FALSE(controller.doc.importChannelPlanFile(plan, {.bank = 3}));
    ASSERT_EQ(screen.boxes.size(), 3U);
    for (const auto& box : screen.boxes)
        EXPECT_EQ(box.icon, MsgIcon::Error) << box.text;
    EXPECT_TRUE(controller.doc.image().equals(before));
    EXPECT_NE(test::readFile(out).find("146.520000"), std::string::npos)
        << "the earlier export stays";
}

// The file dialogs open where the user last took or put a file: an image
// opened or saved, a plan read or written. A file that failed leaves them.
TEST_F(EditUndo, EveryFileUsedLeadsTheFileDialogsToItsFolder) {
    const test::TempDir images, plans, out;
    EXPECT_EQ(settings.currentDirectory, "");
    ASSERT_TRUE(controller.doc.commands().saveTo(images.file("a.dat")));
    EXPECT_EQ(settings.currentDirectory, images.path());
    ASSERT_TRUE(controller.doc.exportChannelPlanFile(plans.file("plan.csv"), -1));
    EXPECT_EQ(settings.currentDirectory, plans.path());
    ASSERT_TRUE(controller.doc.commands().openPath(images.file("a.dat")));
    EXPECT_EQ(settings.currentDirectory, images.path());
    test::writeFile(out.file("one.csv"), "Location,Frequency\r\n1,146.540000\r\n");
    ASSERT_TRUE(controller.doc.importChannelPlanFile(out.file("one.csv"), {.bank = 4}));
    EXPECT_EQ(settings.currentDirectory, out.path());

    screen.answer(MsgAnswer::No);  // the changes need not be saved
    EXPECT_FALSE(controller.doc.commands().openPath(plans.file("missing.dat")));
    EXPECT_FALSE(controller.doc.exportChannelPlanFile(plans.file("gone/plan.csv"), -1));
    EXPECT_FALSE(controller.doc.importChannelPlanFile(plans.file("missing.csv"), {.bank = 4}));
    EXPECT_FALSE(controller.doc.commands().saveTo(plans.file("gone/b.dat")));
    EXPECT_EQ(settings.currentDirectory, out.path());
}

// An export from a bank's sheet asks whether that bank alone or every bank
// goes out; elsewhere every bank does, unasked.
TEST_F(EditUndo, AChannelPlanExportAsksWhichBanks) {
    EXPECT_EQ(controller.doc.planExportBanks(-1, ""), -1);
    EXPECT_TRUE(screen.questions.empty());
    const struct {
        const char* button;
        int banks;
    } cases[] = {{"This bank", 5}, {"Every bank", -1}, {"Cancel", Document::kNoExport}};
    for (const auto& c : cases) {
        screen.questions.clear();
        screen.choose(c.button);
        EXPECT_EQ(controller.doc.planExportBanks(5, "Fire ground"), c.banks);
        ASSERT_EQ(screen.questions.size(), 1u);
        const test::FakeScreen::Question& q = screen.questions[0];
        // The buttons say which banks go out; Escape exports nothing.
        EXPECT_EQ(q.buttons, (std::vector<std::string>{"This bank", "Every bank", "Cancel"}));
        EXPECT_EQ(q.buttons[std::size_t(q.escapeButton)], "Cancel");
        EXPECT_NE(q.text.find("Fire ground"), std::string::npos) << q.text;
        EXPECT_EQ(q.text.find("Yes"), std::string::npos) << "no button is called Yes: " << q.text;
    }
}

// An export replaces the plan and nothing else, as it was: a file of any other
// name beside it is the user's; a plan that cannot be written says why.
TEST_F(EditUndo, AChannelPlanExportTouchesOnlyThePlan) {
    const std::string out = dir.file("PLAN.csv"), mine = out + ".part";
    test::writeFile(out, "old plan\r\n");
    ::chmod(out.c_str(), 0600);
    test::writeFile(mine, "the user's own\r\n");
    ::chmod(mine.c_str(), 0444);

    ASSERT_TRUE(controller.doc.exportChannelPlanFile(out, -1));
    EXPECT_EQ(test::readFile(out).rfind("Location,Name,Frequency", 0), 0u);
    const auto mode = [](const std::string& p) { return std::filesystem::status(p).permissions(); };
    using std::filesystem::perms;
    EXPECT_EQ(mode(out), perms::owner_read | perms::owner_write);
    EXPECT_EQ(test::readFile(mine), "the user's own\r\n");
    EXPECT_EQ(mode(mine), perms::owner_read | perms::group_read | perms::others_read);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
    EXPECT_TRUE(screen.boxes.empty());

    EXPECT_FALSE(controller.doc.exportChannelPlanFile(dir.file("gone/PLAN.csv"), -1));
    ASSERT_EQ(screen.boxes.size(), 1u);
    EXPECT_EQ(screen.boxes[0].icon, MsgIcon::Error);
    EXPECT_NE(screen.boxes[0].text.find("PLAN.csv"), std::string::npos) << screen.boxes[0].text;
    EXPECT_NE(screen.boxes[0].text.find("No such file or directory"), std::string::npos)
        << screen.boxes[0].text;
}

TEST_F(EditUndo, APasteTellsEveryRefusedCellInOneBoxAndKeepsTheGoodOnes) {
    const HeadlessSheet sheet =
        HeadlessSheet::forVariant("GI_Sheet_Common", controller.texts, controller.doc.parser(),
                                  controller.kind(), controller.doc.image());
    HandlerItems items(controller.doc.cells());
    SheetView view(sheet.layout(), items);
    int col = -1;
    int row = -1;
    ASSERT_TRUE(sheet.layout().findSelectable(item::CL_Comm_Tot_Timer, 0, col, row));
    ASSERT_TRUE(view.select(col, row, false));
    const PasteResult r = controller.doc.pasteText(view, "45\r\nsoon\r\n");
    EXPECT_EQ(r.taken, 1);
    ASSERT_EQ(screen.boxes.size(), 1U);
    EXPECT_NE(screen.boxes[0].text.find("row 2, Penalty timer (s): refused \"soon\": it takes "
                                        "seconds from 0.000 to 255.000, or \"off\""),
              std::string::npos)
        << screen.boxes[0].text;
    EXPECT_EQ(controller.doc.cells().history().undoCount(), 1U);
    ASSERT_TRUE(controller.doc.undo());
    EXPECT_FALSE(modified());
}

}  // namespace
}  // namespace qx
