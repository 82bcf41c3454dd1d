/*
 * Tests the menu operations against a fake screen, with the message box answers and the save
 * dialog's path scripted in advance. Each test gets an untitled Lmr image built from the texts in
 * `overlay`, and `edit` marks it modified. The tests check what the title, the message boxes, the
 * files written, the recent list and the `Settings` fields show after each operation.
 */
#include "app/AppItemOperations.h"

#include <gtest/gtest.h>

#include "app/ImageSet.h"
#include "app/ModelController.h"
#include "app/Settings.h"
#include "image/FixedPlaces.h"
#include "overlay/GTex.h"
#include "support/FakeScreen.h"
#include "support/TempDir.h"

namespace qx {
namespace {

// The menu operations on the shipped factory data, with message boxes
// answered from a script.
class AppItemOperationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The texts are given their lines before the model is chosen, so they are in place when
        // `changeModel` and `newImage` run.
        texts.setLineSource(&overlay);
        models.changeModel(ModelKind::Lmr, false);
        models.newImage();
    }

    // Counts the title updates the fake screen has recorded since it was made, including the one
    // `SetUp`'s `newImage` causes.
    int titleChanges() const { return static_cast<int>(screen.callsOf("title").size()); }

    // Adds one to a byte of the main image, so the set reads as modified and each call stores a
    // different value there.
    void edit() { images.main().SetByte(0x16D18, images.main().GetByte(0x16D18) + 1); }

    test::TempDir dir;
    // Sections start with a `#` key line; a section of several lines, such as the overflow error,
    // shows them joined by newlines in its box.
    std::vector<std::string> overlay = {"#GI_Sys_AppTitle",
                                        "QX",
                                        "#GI_AppMess_ChangeModel",
                                        "Change?",
                                        "#GI_Mess_Confirm_WriteFile",
                                        "Save changes to %s?",
                                        "#",
                                        "#GI_Mess_Confirm_WriteAnother",
                                        "Save before reopening?",
                                        "#",
                                        "#GI_AppMess_ChErr_Overflow",
                                        "No room.",
                                        "Nothing added.",
                                        "#GI_Sys_LockoutNewerData",
                                        "0",
                                        "#GI_App_InitialFile",
                                        "Initial_Lmr.dat",
                                        "Initial_LmrLtr.dat",
                                        "Initial_LmrP25.dat",
                                        "Initial_Pmr.dat",
                                        "Initial_PmrZ.dat",
                                        "Initial_Lmr_Mob.dat",
                                        "Initial_LmrLtr_Mob.dat",
                                        "Initial_LmrP25_Mob.dat",
                                        "Initial_Pmr_Mob.dat",
                                        "Initial_PmrZ_Mob.dat",
                                        "#End_Of_Ovl"};
    cmcGTex texts;
    test::FakeScreen screen;
    // Declared after `texts` and `screen` and before `models` and `ops`: members are built in
    // declaration order, and each later one is handed the earlier ones.
    ImageSet images{place::kImageSize, &screen.frame, &texts};
    ModelController models{images, texts, screen};
    Settings settings;
    AppItemOperations ops{images, models, texts, screen, settings};
    // The path the fake save dialog returns; left empty, the dialog counts as cancelled.
    std::string& savePath = screen.savePath;
};

TEST_F(AppItemOperationsTest, ModifiedStateFollowsTheImages) {
    // The third call changes nothing, so the title count stays at two: the title is only rewritten
    // when the modified state changes.
    ops.updateModified();
    EXPECT_FALSE(images.isModified());
    edit();
    ops.updateModified();
    EXPECT_TRUE(images.isModified());
    EXPECT_EQ(titleChanges(), 2);  // the new image, then the change
    EXPECT_EQ(screen.title, "Untitled * - QX");
    ops.updateModified();
    EXPECT_EQ(titleChanges(), 2);
}

TEST_F(AppItemOperationsTest, UnsavedChangesAreAskedAboutBeforeNew) {
    edit();
    const struct {
        MsgAnswer answer;
        bool replaced;
        bool saved;
    } cases[] = {
        {MsgAnswer::Cancel, false, false},
        {MsgAnswer::No, true, false},
        {MsgAnswer::Yes, true, true},
    };
    // Cancel keeps the edited image, No replaces it without writing, and Yes writes it to
    // `savePath` and then replaces it.
    for (const auto& c : cases) {
        edit();
        ops.updateModified();
        savePath = dir.file("saved.dat");
        // Removes the file a previous case wrote, so an empty read means this case wrote nothing.
        std::remove(savePath.c_str());
        screen.boxes.clear();
        screen.answer(c.answer);
        ops.newFile();
        ASSERT_EQ(screen.boxes.size(), 1u);
        EXPECT_EQ(screen.boxes[0].text, "Save changes to Untitled?");
        EXPECT_EQ(screen.boxes[0].buttons, MsgButtons::YesNoCancel);
        EXPECT_EQ(images.isModified(), !c.replaced);
        EXPECT_EQ(ops.currentPath().empty(), true);  // a new image is untitled
        EXPECT_EQ(!test::readFile(savePath).empty(), c.saved);
    }
    screen.boxes.clear();
    // The last case left a fresh, unmodified image, so there is nothing to ask about.
    ops.newFile();  // nothing to lose: no question
    EXPECT_TRUE(screen.boxes.empty());
}

TEST_F(AppItemOperationsTest, SaveOpenAndRecentFiles) {
    edit();
    const int stored = images.main().GetByte(0x16D18);
    // `savePath` is still empty here, so the save-as dialog is cancelled and the image stays
    // untitled.
    ops.save();  // untitled: save as, cancelled
    EXPECT_TRUE(ops.isUntitled());
    savePath = dir.file("a.dat");
    ops.save();
    EXPECT_EQ(ops.currentPath(), savePath);
    EXPECT_FALSE(images.isModified());
    EXPECT_TRUE(ops.saveTo(dir.file("b.dat")));
    EXPECT_TRUE(ops.saveTo(dir.file("A.DAT")));
    // The newest file comes first, and "A.DAT" has taken the place of "a.dat": paths differing
    // only in letter case count as one entry.
    EXPECT_EQ(ops.recentFiles(), (std::vector<std::string>{dir.file("A.DAT"), dir.file("b.dat")}));
    // One list: the one the settings keep between runs.
    ASSERT_EQ(settings.recent.count(), 2);
    EXPECT_EQ(settings.recent.path(0), dir.file("A.DAT"));

    edit();
    // Declines saving the new edit, so opening b.dat brings back the value saved before it.
    screen.answer(MsgAnswer::No);
    EXPECT_TRUE(ops.openPath(dir.file("b.dat")));
    EXPECT_EQ(images.main().GetByte(0x16D18), stored);
    EXPECT_FALSE(images.isModified());
    EXPECT_EQ(ops.recentFile(0), dir.file("b.dat"));
    // An index past the end of the list gives an empty string.
    EXPECT_EQ(ops.recentFile(5), "");
}

// A port the user named by its path is none of the numbered ones, which no
// longer show as chosen; choosing a numbered one again does.
TEST_F(AppItemOperationsTest, APortChosenByItsPathIsNoNumberedPort) {
    ops.selectPort(2);
    EXPECT_EQ(ops.port(), 2);
    ops.selectPortPath("/dev/serial/by-id/usb-Cable_A1-if00-port0");
    EXPECT_EQ(settings.port, "/dev/serial/by-id/usb-Cable_A1-if00-port0");
    EXPECT_EQ(ops.port(), 0);
    ops.selectPort(3);
    EXPECT_EQ(ops.port(), 3);
}

TEST_F(AppItemOperationsTest, ModelChangeAsksAndStartsAnUntitledImage) {
    savePath = dir.file("c.dat");
    ops.saveAs();
    screen.answer(MsgAnswer::Cancel);
    // Cancelling the question keeps both the model and the saved file's title.
    ops.changeModel(ModelKind::Pmr, true);
    EXPECT_EQ(ops.modelKind(), ModelKind::Lmr);
    EXPECT_FALSE(ops.isUntitled());
    // The question is asked again although the image was just saved; with no scripted answer left,
    // this call goes through to Pmr and a new untitled image.
    ops.changeModel(ModelKind::Pmr, true);
    EXPECT_EQ(ops.modelKind(), ModelKind::Pmr);
    EXPECT_TRUE(ops.isUntitled());
    EXPECT_EQ(screen.boxes.size(), 2u);
}

TEST_F(AppItemOperationsTest, SettingsAndWindowsOfTheShell) {
    screen.calls.clear();
    ops.toggleToolBar();
    ops.applyFontSize(2);
    ops.openSheet("GI_Sheet_Common");
    ops.selectPort(6);
    ops.setSpeedHigh(1);
    // Choosing the port and the speed only change settings, so they add no screen calls.
    EXPECT_EQ(screen.calls,
              (std::vector<std::string>{"toolbar off", "font 2", "sheet GI_Sheet_Common"}));
    EXPECT_FALSE(ops.toolBarVisible());
    EXPECT_EQ(ops.fontSizeIndex(), 2);
    EXPECT_EQ(ops.port(), 6);
    EXPECT_EQ(ops.speedHigh(), 1);
    // The menus change the settings themselves: nothing to copy back at the end.
    EXPECT_FALSE(settings.toolbarVisible);
    EXPECT_EQ(settings.fontPercent, 2);
    EXPECT_EQ(settings.portNumber, 6);
    // Port number 6 maps to the device "/dev/ttyUSB5".
    EXPECT_EQ(settings.port, "/dev/ttyUSB5");
    ops.setSpeedHigh(0);
    EXPECT_FALSE(settings.highSpeed);
    settings.fontPercent = 130;
    EXPECT_EQ(ops.fontSizeIndex(), 130) << "read, not mirrored";
    EXPECT_FALSE(ops.canPrintCurrent());  // no sheet open
    ops.print(true);                      // no desktop: nothing happens
    ops.cloneRead();                      // no clone commands: nothing happens
    EXPECT_EQ(screen.callsOf("print all").size(), 1u);
}

// Channel items take blank records from the factory data and show their
// refusals in error boxes under the program's title.
TEST_F(AppItemOperationsTest, ChannelItemsGetTheFactoryDataAndErrorBoxes) {
    // Returns the address of the set's own initial image, not of a copy.
    EXPECT_EQ(ops.initialImage(), &images.initial());
    ops.errorMessage("GI_AppMess_ChErr_Overflow");
    ASSERT_EQ(screen.boxes.size(), 1u);
    EXPECT_EQ(screen.boxes[0].caption, "QX");
    // The caption comes from the `GI_Sys_AppTitle` section and the text joins the two lines of the
    // overflow section.
    EXPECT_EQ(screen.boxes[0].text, "No room.\nNothing added.");
    EXPECT_EQ(screen.boxes[0].icon, MsgIcon::Error);
    EXPECT_EQ(screen.boxes[0].buttons, MsgButtons::Ok);
}

}  // namespace
}  // namespace qx
