// The application controller as the desktop program holds it, driven on the
// manual clock with a radio on a fake line.
#include "app/Main.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "app/ArchiveCommands.h"
#include "app/ArchiveRecords.h"
#include "app/ArchiveVersions.h"
#include "app/FileCommands.h"
#include "comm/IdentityBlock.h"
#include "comm/ManualClock.h"
#include "common/Paths.h"
#include "image/FieldAccess.h"
#include "image/FileResult.h"
#include "image/MemoryMap.h"
#include "overlay/ItemIds.h"
#include "overlay/Names.h"
#include "sheets/HeadlessSheet.h"
#include "sim/RadioMemory.h"
#include "sim/RadioProtocol.h"
#include "support/CloneRun.h"
#include "support/FakePort.h"
#include "support/FakeScreen.h"
#include "support/Images.h"
#include "support/KindNames.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"

namespace qx {
namespace {

// The user's data folder, the archive's among them, in a folder of the test's
// own from before the controller is made.
struct DataHome {
    explicit DataHome(const std::string& path) { setenv("XDG_DATA_HOME", path.c_str(), 1); }
    ~DataHome() { unsetenv("XDG_DATA_HOME"); }
};

class IndMainTest : public ::testing::Test {
protected:
    IndMainTest() {
        cmcEeprom memory;
        EXPECT_EQ(sim::loadRadioMemory(QX_TEST_BIN_DIR "/sample.dat", memory), kFileOk);
        radio.emplace(memory);
        line.onWrite = [this](test::FakeLine& l, const std::vector<std::uint8_t>& bytes) {
            radio->receive(bytes);
            l.feed(radio->transmitAll());
        };
        controller.start();
    }

    int read() {
        return test::runClone(clock, controller.clone, controller.cloneCommands,
                              [&](auto done) { return controller.cloneCommands.cloneRead(done); });
    }
    int write() {
        return test::runClone(clock, controller.clone, controller.cloneCommands,
                              [&](auto done) { return controller.cloneCommands.cloneWrite(done); });
    }

    test::TempDir dir;
    DataHome home{dir.path()};
    ManualClock clock;
    TimerHostScope host{clock};
    test::FakeLine line;
    std::optional<sim::RadioProtocol> radio;
    test::FakeScreen screen;
    Settings settings;
    indMain controller{screen, settings};
};

TEST_F(IndMainTest, StartsOnTheSettingsVariantWithATreeAndACaption) {
    EXPECT_EQ(numberOf(controller.kind()), settings.modelType);
    ASSERT_TRUE(controller.tree);
    EXPECT_NE(controller.tree->findSheet("GI_Sheet_Common"), nullptr);
    EXPECT_EQ(controller.doc.caption(), "Untitled - " + controller.texts.text("GI_Sys_AppTitle"));
}

TEST_F(IndMainTest, EveryReadIsKeptAsReceivedAndListedAmongRecentFiles) {
    ASSERT_EQ(read(), 0);
    const std::string kept = controller.lastBackup();
    ASSERT_EQ(kept.rfind(dir.path() + "/qx-r4410/reads/", 0), 0u) << kept;
    EXPECT_NE(kept.find("_Lmr"), std::string::npos);
    cmcEeprom backup;
    ASSERT_EQ(openCloneFile(kept, backup, false), kFileOk);
    EXPECT_EQ(std::memcmp(backup.bytes(), controller.cloneCommands.receivedImage().bytes(),
                          place::kEepromSize),
              0);
    EXPECT_EQ(controller.doc.commands().recentFile(0), kept);
}

TEST_F(IndMainTest, AWriteTellsWhatItChangesAgainstTheKeptReadOfThatRadio) {
    // Where no archive answers, the reads kept here tell what the radio holds.
    controller.cloneCommands.archive = nullptr;
    ASSERT_EQ(read(), 0);
    const std::string kept = controller.lastBackup();
    // The serial number in the form the clone information shows it.
    const std::string serial = serialNumberShown(controller.cloneCommands.identityBlock());
    ASSERT_EQ(serial, "12340100482");
    EXPECT_NE(kept.find("_Lmr_" + serial + ".dat"), std::string::npos) << kept;
    EXPECT_EQ(CloneCommands::keptReadOf(serial), kept);
    ASSERT_TRUE(typeIntoCell(controller.doc.cells(),
                             CellRef::temporary(kTitleCellType, item::CL_Comm_Tot_Timer, 0), "120")
                    .taken);

    // Show changes opens the comparison and writes nothing.
    const cmcEeprom radioBefore = radio->memory();
    screen.choose("Show changes");
    EXPECT_EQ(write(), -1);
    ASSERT_EQ(screen.questions.size(), 1u);
    const test::FakeScreen::Question& q = screen.questions.back();
    EXPECT_EQ(q.buttons, (std::vector<std::string>{"Write", "Show changes", "Cancel"}));
    EXPECT_EQ(q.buttons[std::size_t(q.defaultButton)], "Write");
    EXPECT_EQ(q.buttons[std::size_t(q.escapeButton)], "Cancel");
    EXPECT_NE(
        q.text.find("1 setting changes against the read of this radio kept in " + fileNameOf(kept)),
        std::string::npos)
        << q.text;
    EXPECT_EQ(screen.callsOf("comparison"), std::vector<std::string>{"comparison " + kept});
    EXPECT_TRUE(radio->memory().equals(radioBefore));

    // Write writes what its words say, and opens nothing.
    screen.choose("Write");
    EXPECT_EQ(write(), 0);
    EXPECT_EQ(screen.questions.size(), 2u);
    EXPECT_EQ(screen.callsOf("comparison").size(), 1u);
    EXPECT_FALSE(radio->memory().equals(radioBefore));

    // Without a read of it, the confirmation says so.
    std::filesystem::remove(kept);
    screen.boxes.clear();
    screen.answer(MsgAnswer::Cancel);
    EXPECT_EQ(write(), -1);
    ASSERT_FALSE(screen.boxes.empty());
    EXPECT_EQ(screen.boxes.back().buttons, MsgButtons::OkCancel);
    EXPECT_NE(screen.boxes.back().text.find("No read of this radio (serial number " + serial),
              std::string::npos)
        << screen.boxes.back().text;
}

// What another program or bench did to the radio since: the archive's newest
// version of it, whoever made it, is what a write is told against; and the
// count is the one the archive's history then shows for that write.
TEST_F(IndMainTest, AWriteIsToldAgainstTheRadiosNewestVersionInTheArchive) {
    controller.archive.waitLonger(std::chrono::seconds(30));
    const auto settle = [&](const std::function<bool()>& done) {
        return test::waitFor([&] {
            clock.advance(10);
            return done();
        });
    };
    ASSERT_EQ(read(), 0);
    const std::string serial = "12340100482";
    // The read names its radio: in the title, on the status line, in the
    // messages with the archive's version.
    EXPECT_EQ(screen.title.rfind("Radio " + serial + " (read ", 0), 0u) << screen.title;
    ASSERT_TRUE(settle([&] { return controller.cloneCommands.linesTold().size() == 1; }));
    const std::string readLine = "Read " + serial + " (Lmr) on ttyUSB0: archive version 1";
    EXPECT_EQ(controller.cloneCommands.linesTold().back(), readLine);
    EXPECT_EQ(screen.status, readLine);

    // Another bench restores an older programming meanwhile: the radio now
    // holds another timer, and the archive says so.
    cmcEeprom restored = radio->memory();
    auto store = openStore(controller.archive.location());
    ASSERT_TRUE(store) << store.status.message;
    ASSERT_TRUE(typeIntoCell(controller.doc.cells(),
                             CellRef::temporary(kTitleCellType, item::CL_Comm_Tot_Timer, 0), "90")
                    .taken);
    const std::string elsewhere = dir.file("elsewhere.dat");
    ASSERT_TRUE(controller.doc.save(elsewhere, Tell::Nobody));
    ASSERT_EQ(openCloneFile(elsewhere, restored, false), kFileOk);
    Version other = cloneVersion(VersionKind::Written, serial, "/dev/ttyUSB1", restored);
    other.bench = "B";
    ASSERT_TRUE(store.value->record(other));
    radio->setMemory(restored);

    // The open image, back to what was read but for a second setting.
    ASSERT_TRUE(typeIntoCell(controller.doc.cells(),
                             CellRef::temporary(kTitleCellType, item::CL_Comm_Tot_Timer, 0), "120")
                    .taken);
    screen.choose("Cancel");
    EXPECT_EQ(write(), -1);
    ASSERT_FALSE(screen.questions.empty());
    const std::string asked = screen.questions.back().text;
    const std::string against = " against what was written at ";
    const std::size_t at = asked.find(against);
    ASSERT_NE(at, std::string::npos) << asked;
    EXPECT_NE(asked.find(" on bench B."), std::string::npos) << asked;
    const std::size_t countAt = asked.rfind("\n", at) + 1;
    const int told = std::stoi(asked.substr(countAt));
    EXPECT_GE(told, 1) << asked;

    screen.choose("Write");
    ASSERT_EQ(write(), 0);
    ASSERT_TRUE(settle([&] { return controller.cloneCommands.linesTold().size() == 2; }));
    EXPECT_EQ(controller.cloneCommands.linesTold().back(),
              "Wrote " + serial + " (Lmr) on ttyUSB0: archive version 3");
    const auto history = historyWithChanges(*store.value, serial, [&] {
        return std::make_unique<Document>(controller.texts, screen, settings);
    });
    ASSERT_TRUE(history) << history.status.message;
    ASSERT_EQ(history.value.size(), 3u);
    EXPECT_EQ(history.value.back().changes, told) << "the count the confirmation gave";

    // A radio the archive says holds another variant is asked about, Cancel
    // the default, whoever made that version.
    Version pmrZ = cloneVersion(VersionKind::Read, serial, "/dev/ttyUSB1",
                                test::factoryImage(ModelKind::PmrZ));
    pmrZ.bench = "B";
    ASSERT_TRUE(store.value->record(pmrZ));
    const cmcEeprom before = radio->memory();
    EXPECT_EQ(write(), -1);
    const test::FakeScreen::Question& q = screen.questions.back();
    EXPECT_EQ(q.text.rfind("This radio holds a PmrZ image (what was read at ", 0), 0u) << q.text;
    EXPECT_EQ(q.buttons[std::size_t(q.defaultButton)], "Cancel");
    EXPECT_TRUE(radio->memory().equals(before));
}

// An image whose radio is known goes into another radio only when the user
// says so; Cancel is the default and writes nothing. An archived version
// taken back is its radio's as a read is.
TEST_F(IndMainTest, AnotherRadiosProgrammingIsAskedAboutBeforeItIsWritten) {
    controller.archive.waitLonger(std::chrono::seconds(30));
    ASSERT_EQ(read(), 0);
    sim::RadioIdentity other;
    other.serial = "04D2010001E3";  // shown as 12340100483
    radio->setIdentity(other);
    const cmcEeprom before = radio->memory();
    const std::string question =
        "This is radio 12340100482's programming; the radio on the port is 12340100483. Write it "
        "anyway?";
    EXPECT_EQ(write(), -1);
    ASSERT_EQ(screen.questions.size(), 1u);
    const test::FakeScreen::Question& q = screen.questions.back();
    EXPECT_EQ(q.text, question);
    EXPECT_EQ(q.buttons, (std::vector<std::string>{"Write anyway", "Cancel"}));
    EXPECT_EQ(q.buttons[std::size_t(q.defaultButton)], "Cancel");
    EXPECT_TRUE(screen.boxes.empty()) << "nothing more asked";
    EXPECT_EQ(controller.cloneCommands.declined(), CloneCommands::Declined::OtherRadio);
    EXPECT_EQ(radio->activity().writesStarted, 0);

    screen.choose("Write anyway");
    EXPECT_EQ(write(), 0);
    EXPECT_FALSE(radio->memory().equals(before));

    // Version 1 of the first radio, taken from the archive to be written.
    const cmcEeprom written = radio->memory();
    bool opened = false;
    ArchiveCall call = writeArchivedVersion(controller.doc, controller.archive, "12340100482", 1,
                                            [&](bool o) { opened = o; });
    ASSERT_TRUE(test::waitFor([&] {
        clock.advance(10);
        return opened && !controller.cloneCommands.busy();
    }));
    EXPECT_EQ(controller.doc.origin().serial, "12340100482");
    EXPECT_EQ(screen.questions.size(), 3u);
    EXPECT_EQ(screen.questions.back().text, question);
    EXPECT_TRUE(radio->memory().equals(written)) << "Cancel writes nothing";
}

TEST_F(IndMainTest, AReadDoesNotDependOnItsBackup) {
    // The data folder is a file: nothing can be kept there.
    test::writeFile(dir.file("blocked"), "");
    setenv("XDG_DATA_HOME", dir.file("blocked").c_str(), 1);
    ASSERT_EQ(read(), 0);
    EXPECT_TRUE(controller.lastBackup().empty());
    EXPECT_EQ(controller.doc.image().GetByte(0x10A), 0x55) << "the image was read all the same";
}

TEST_F(IndMainTest, PopupCommandsShareOneEditClipboardThatOutlivesTheModel) {
    FieldAccess fa(controller.doc.image().bytes());
    fa.load(RecordKind::UserTone, 2);
    fa.setValue(FieldId::UTone_Encode, 1234);
    fa.store();
    ItemAnswer answer;
    const auto tone = [](int record) {
        return CellRef::temporary(cell::CT_UserTone, item::CL_UTone_Encode, record);
    };
    controller.doc.cells().event(tone(2), ItemEvent::popup(item::CL_PMenu_Copy), answer);
    EXPECT_TRUE(controller.doc.copiedRecords().holds(RecordKind::UserTone));
    EXPECT_TRUE(answer.reselect);

    controller.doc.changeModel(ModelKind::Pmr, false);
    const CellRef parent = tone(5);
    controller.doc.cells().query(CellRef::temporary(cell::CT_PopupMenu, item::CL_PMenu_Paste, 0),
                                 answer, &parent);
    EXPECT_FALSE(answer.state & kStateDisabled);
    controller.doc.cells().event(tone(5), ItemEvent::popup(item::CL_PMenu_Paste), answer);
    fa.rebind(controller.doc.image().bytes());
    fa.load(RecordKind::UserTone, 5);
    EXPECT_EQ(fa.value(FieldId::UTone_Encode), 1234);
    ASSERT_EQ(screen.boxes.size(), 1u);
    EXPECT_EQ(screen.boxes[0].text, controller.texts.message("GI_AppMess_Conv_Overwrite"));
}

// A file named at start is the image the program opens with: the same bytes,
// variant and path as opening it afterwards, one tree, nothing left queued
// to build another, and no question about the factory image it replaces.
TEST_F(IndMainTest, AFileNamedAtStartOpensInPlaceOfTheFactoryImage) {
    const std::string sample = QX_TEST_BIN_DIR "/sample.dat";
    ASSERT_TRUE(controller.doc.commands().openPath(sample));
    clock.advance(100);

    test::FakeScreen startScreen;
    Settings startSettings;
    startSettings.modelType = (numberOf(controller.kind()) + 1) % kModelKindCount;
    indMain started{startScreen, startSettings};
    started.start(sample);
    EXPECT_TRUE(startScreen.boxes.empty());
    EXPECT_EQ(started.kind(), controller.kind());
    EXPECT_TRUE(started.doc.image().equals(controller.doc.image()));
    EXPECT_EQ(started.doc.commands().currentPath(), sample);
    EXPECT_EQ(started.doc.caption(), "sample.dat - " + started.texts.text("GI_Sys_AppTitle"));
    ASSERT_TRUE(started.tree);
    const ModelTree* tree = started.tree.get();
    clock.advance(100);
    EXPECT_EQ(started.tree.get(), tree) << "the tree was built a second time";
}

TEST_F(IndMainTest, AFileThatCannotBeOpenedAtStartLeavesTheFactoryImageAndSaysWhy) {
    test::FakeScreen startScreen;
    Settings startSettings;
    startSettings.modelType = 2;
    indMain started{startScreen, startSettings};
    started.start(dir.file("missing.dat"));
    ASSERT_EQ(startScreen.boxes.size(), 1u);
    EXPECT_EQ(started.kind(), ModelKind::LmrP25);
    EXPECT_EQ(started.doc.caption(), "Untitled - " + started.texts.text("GI_Sys_AppTitle"));
    EXPECT_TRUE(started.tree);
}

}  // namespace
}  // namespace qx
