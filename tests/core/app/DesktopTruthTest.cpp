// What the desktop program's controller tells the user is what is true: the
// title names the image being edited whatever other file is read beside it,
// a file that could not be used is named with the system's reason or the
// line it is damaged at, and every text of the status line can be read again.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "app/ArchiveRecords.h"
#include "app/FileCommands.h"
#include "app/FileMessages.h"
#include "app/Fleet.h"
#include "app/FleetTable.h"
#include "app/ImageCompare.h"
#include "app/Main.h"
#include "app/MessageLog.h"
#include "comm/BusMessages.h"
#include "comm/ManualClock.h"
#include "image/FileResult.h"
#include "overlay/Names.h"
#include "support/FakeScreen.h"
#include "support/Images.h"
#include "support/TempDir.h"

namespace qx {
namespace {

class Desktop : public ::testing::Test {
protected:
    Desktop() { controller.start(); }

    // A value typed into the common settings: the image is modified.
    void edit(int seconds) {
        ItemAnswer a;
        controller.doc.cells().event(CellRef::temporary(kNoCellType, item::CL_Comm_Tot_Timer, 0),
                                     ItemEvent::commit(std::to_string(seconds)), a);
        controller.doc.commands().updateModified();
    }
    // The factory image of the variant with one setting changed, as a file
    // beside the open image.
    std::string otherFile(const std::string& name) {
        cmcEeprom copy = controller.doc.image();
        const std::string path = dir.file(name);
        EXPECT_EQ(saveMainImage(path, copy, controller.doc.initialImage(), controller.kind()),
                  kFileOk);
        return path;
    }

    test::TempDir dir;
    ManualClock clock;
    TimerHostScope host{clock};
    test::FakeScreen screen;
    Settings settings;
    indMain controller{screen, settings};
};

// The title and its modified mark are the open image's: reading a kept read,
// a compared file or a fleet template beside it changes neither.
TEST_F(Desktop, FilesReadBesideTheOpenImageLeaveTheTitleAlone) {
    ASSERT_TRUE(controller.doc.commands().saveTo(dir.file("open.dat")));
    const std::string kept = otherFile("kept-read.dat");
    edit(120);
    const std::string title = screen.title;
    ASSERT_EQ(title, controller.doc.caption());
    ASSERT_NE(title.find("open.dat *"), std::string::npos) << title;
    const std::size_t titles = screen.callsOf("title").size();

    // The write confirmation's count and the clone information's comparison.
    const auto memoryOf = [](const std::string& path) {
        cmcEeprom image;
        EXPECT_EQ(openCloneFile(path, image, false), kFileOk);
        return keptMemory(image);
    };
    const WriteBaseline from{memoryOf(kept), "the read kept", "kept-read.dat", kept};
    EXPECT_GE(controller.cloneCommands.countChanges(from, memoryOf(otherFile("edited.dat"))), 1);
    EXPECT_GE(settingsChangedFrom(kept, controller.doc), 1);
    // A fleet's plan opens its template as a document of its own.
    std::vector<FleetProblem> problems;
    const FleetTable table = parseFleetTable("serial,mch_text@0\n*,UNIT {n}\n", problems);
    ASSERT_TRUE(problems.empty());
    EXPECT_EQ(planFleet(controller.texts, controller.shell, settings, kept, table, problems).size(),
              1u);

    EXPECT_EQ(screen.callsOf("title").size(), titles) << screen.callsOf("title").back();
    EXPECT_EQ(screen.title, title);
    EXPECT_EQ(controller.doc.caption(), title);
    EXPECT_TRUE(controller.doc.isModified());
    EXPECT_EQ(controller.doc.path(), dir.file("open.dat"));
}

TEST(FileMessages, NameTheFileTheLineAndTheSystemsReason) {
    test::FakeScreen screen;
    Settings settings;
    ManualClock clock;
    TimerHostScope host{clock};
    indMain app(screen, settings);
    cmcGTex& texts = app.texts;
    const std::string headline = texts.message("GI_Mess_FileErr_Headline");
    struct {
        FileProblem problem;
        std::vector<std::string> has;
        std::vector<std::string> hasNot;
    } cases[] = {
        {{kFileErrOpen, "/media/stick/north.dat", EROFS, 0},
         {headline, texts.message("GI_Mess_FileErr_FileOpen"), "File: /media/stick/north.dat",
          "Reason: Read-only file system"},
         {"Line"}},
        {{kFileErrFormat, "/srv/radios/engine 7.dat", 0, 17},
         {texts.message("GI_Mess_FileErr_Format"), "File: /srv/radios/engine 7.dat", "Line: 17"},
         {"Reason"}},
        {{kFileErrModel, "", 0, 0}, {texts.message("GI_Mess_FileErr_Model")}, {"File", "Line"}},
    };
    for (const auto& c : cases) {
        const std::string text = fileProblemMessage(texts, c.problem);
        for (const std::string& want : c.has)
            EXPECT_NE(text.find(want), std::string::npos) << want << " in\n" << text;
        for (const std::string& not_ : c.hasNot)
            EXPECT_EQ(text.find(not_), std::string::npos) << not_ << " in\n" << text;
    }
    EXPECT_EQ(fileProblemMessage(texts, {}), "");
    EXPECT_EQ(fileResultMessage(texts, kFileErrModel),
              fileProblemMessage(texts, {kFileErrModel, "", 0, 0}));
}

// File Save and File Open say which file failed and why, and a failure
// leaves the image, its name and its modified mark as they were.
TEST_F(Desktop, SaveAndOpenFailuresNameTheFileAndTheReason) {
    edit(90);
    const std::string title = screen.title;
    const std::string gone = dir.file("no such folder/north.dat");
    EXPECT_FALSE(controller.doc.commands().saveTo(gone));
    ASSERT_EQ(screen.boxes.size(), 1u);
    EXPECT_NE(screen.boxes[0].text.find("File: " + gone), std::string::npos)
        << screen.boxes[0].text;
    EXPECT_NE(screen.boxes[0].text.find(std::strerror(ENOENT)), std::string::npos)
        << screen.boxes[0].text;

    std::string damaged = test::cloneFileText(test::validImage());
    const std::size_t fifth = [&] {
        std::size_t at = 0;
        for (int i = 0; i < 4; ++i)
            at = damaged.find('\n', at) + 1;
        return at;
    }();
    damaged[fifth + 7] = 'G';  // a letter among the hexadecimal digits
    test::writeFile(dir.file("damaged.dat"), damaged);
    screen.answer(MsgAnswer::No);  // the changes need not be saved
    EXPECT_FALSE(controller.doc.commands().openPath(dir.file("damaged.dat")));
    ASSERT_EQ(screen.boxes.size(), 3u);
    const std::string& box = screen.boxes.back().text;
    EXPECT_NE(box.find("File: " + dir.file("damaged.dat")), std::string::npos) << box;
    EXPECT_NE(box.find("Line: 5"), std::string::npos) << box;
    EXPECT_EQ(screen.title, title);
    EXPECT_TRUE(controller.doc.isModified());
}

TEST(MessageLog, KeepsEveryTextTheStatusLineShowed) {
    int clock = 0;
    MessageLog log([&clock] { return "10:00:0" + std::to_string(clock++); });
    int told = 0;
    log.added = [&told] { ++told; };
    log.add("Saved to /srv/north.dat", {});
    log.add("", {});  // the line cleared
    log.add("Rx (MHz), 1-  2: it takes 136.000000 to 174.000000", StatusColours::notice());
    ASSERT_EQ(log.entries().size(), 2u);
    EXPECT_EQ(told, 2);
    EXPECT_EQ(log.entries()[0].time, "10:00:00");
    EXPECT_EQ(log.entries()[0].text, "Saved to /srv/north.dat");
    EXPECT_FALSE(log.entries()[0].notice);
    EXPECT_EQ(log.entries()[1].time, "10:00:01");
    EXPECT_TRUE(log.entries()[1].notice);
    for (std::size_t i = 0; i < MessageLog::kLimit; ++i)
        log.add("more", {});
    EXPECT_EQ(log.entries().size(), MessageLog::kLimit);
    EXPECT_EQ(log.entries().front().text, "more") << "the oldest go first";

    // A box that tells is a message; a question is none.
    MessageLog boxes([] { return "10:01:00"; });
    boxes.addBox("12 channels added.", MsgIcon::Information, MsgButtons::Ok);
    boxes.addBox("Not every value of the paste was taken", MsgIcon::Warning, MsgButtons::Ok);
    boxes.addBox("Save the changes?", MsgIcon::Warning, MsgButtons::YesNoCancel);
    ASSERT_EQ(boxes.entries().size(), 2u);
    EXPECT_FALSE(boxes.entries()[0].notice);
    EXPECT_TRUE(boxes.entries()[1].notice);
}

// Whatever reaches the status line is in the shell's log, whether it came on
// the bus or from a command: a save and a reference taken each say so.
TEST_F(Desktop, TheStatusLineSaysWhatASaveAndAReferenceDidAndKeepsIt) {
    const std::string path = dir.file("north.dat");
    ASSERT_TRUE(controller.doc.commands().saveTo(path));
    EXPECT_EQ(screen.status, "Saved to " + path);
    controller.bus.send(busmsg::kTakeReference);
    EXPECT_NE(screen.status.find("Reference taken"), std::string::npos) << screen.status;
    const StatusColours notice = StatusColours::notice();
    controller.bus.sendText(busmsg::kStatus, notice.text, notice.background, "Refused here");
    controller.bus.sendText(busmsg::kStatus, StatusColours::kSystem, StatusColours::kSystem, "");
    std::vector<std::string> texts;
    for (const LoggedMessage& m : controller.shell.messages.entries())
        texts.push_back(m.text + (m.notice ? " (notice)" : ""));
    ASSERT_EQ(texts.size(), 3u) << "the line cleared is no message";
    EXPECT_EQ(texts[0], "Saved to " + path);
    EXPECT_EQ(texts[1].rfind("Reference taken", 0), 0u) << texts[1];
    EXPECT_EQ(texts[2], "Refused here (notice)");
}

}  // namespace
}  // namespace qx
